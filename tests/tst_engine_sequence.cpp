// Frame sequences: which pictures a folder or a pattern names, and their
// export, a file per frame in a folder per output, as each frame alone
// would be exported.
#include "engine/canvas/CanvasOutputImages.h"
#include "engine/covering/CoveringExport.h"
#include "engine/export/ExportFolder.h"
#include "engine/export/ParallelExport.h"
#include "engine/picture/FrameSequence.h"
#include "support/EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>

namespace {

// Frame n: the pattern picture with a marker moved by n, so that no two
// frames are alike.
QImage Frame(int i_Number, const QSize& i_Size = QSize(60, 40))
{
    // The marker sits in the middle row, at column i_Number modulo the width: frame 12 at 60 x 40
    // has it at (12, 20). Numbers a whole width apart, such as 1 and 61, would give the same
    // picture, so the tests keep their numbers below the width.
    QImage image = TestSupport::MakePatternImage(i_Size.width(), i_Size.height());
    image.setPixel(i_Number % i_Size.width(), i_Size.height() / 2, qRgb(255, 0, 255));
    return image;
}

// Gives null both when Find() refuses the source and when the first frame cannot be loaded, so
// callers check the pointer before using it. Only the first frame is loaded here: a damaged later
// frame still yields a sequence and shows itself in the export.
std::shared_ptr<FrameSequence> Sequence(const QString& i_Source, std::optional<int> i_First = std::nullopt,
                                        std::optional<int> i_Last = std::nullopt)
{
    QString problem;
    std::optional<FrameSequence> found = FrameSequence::Find(i_Source, i_First, i_Last, &problem);
    if (!found)
        return nullptr;
    auto sequence = std::make_shared<FrameSequence>(std::move(*found));
    if (!sequence->loadFirst().ok())
        return nullptr;
    return sequence;
}

// The numbers fit the default picture of Frame(): two outputs of 32 less the 4 between them are 60
// wide, and one row is 40 high. The outputs' names come from the prefix, the column and the row,
// so they are wall_0_0 and wall_1_0. Tests that turn the outputs or ask for masks change the
// returned copy.
Covering::Setup Wall()
{
    Covering::Setup setup;
    setup.columns = 2;
    setup.rows = 1;
    setup.outputSize = QSize(32, 40);
    setup.horizontal.values[0] = 4;
    setup.prefix = QStringLiteral("wall");
    return setup;
}

// A manifest that is missing or is not JSON gives an empty object, so a caller's comparison fails
// on the absent value rather than needing a check of its own.
QJsonObject ReadManifest(const QString& i_Folder)
{
    QFile file(QDir(i_Folder).filePath(QStringLiteral("manifest.json")));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A file that cannot be opened gives an empty array, the same as an empty file. Two missing files
// therefore compare equal, and a test has to establish by other means that the files exist.
QByteArray Bytes(const QString& i_Path)
{
    QFile file(i_Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A sink of one file for all frames, as a clip's is: written through the
// folder's open file, its frame count filled in at the start once known, in
// place only at commit. Fails its frame i_FailAt (a number), if given.
class ClipSink : public OutputSink
{
public:
    // A failing frame is matched by its number, and the tests number their frames from 1, so 0 for
    // i_FailAt means that no frame fails.
    ClipSink(const ExportFolder& i_Folder, int i_FailAt)
        : m_Folder(i_Folder)
        , m_FailAt(i_FailAt)
    {
    }

    ExportError open(const SinkFormat& i_Format) override
    {
        ExportError error;
        // The file is opened once for the output and takes the format's bare name, so wall_1_0
        // becomes wall_1_0.clip at the top of the folder, with no folder per output.
        m_File = m_Folder.open(i_Format.name + QStringLiteral(".clip"), &error);
        // Four bytes are held free for the frame count, which is not known until commit(). Their
        // number has to match the padding there, or the count would run into the first frame's
        // pixels.
        if (m_File)
            m_File->device().write(QByteArray(4, '\0'));
        return error;
    }
    ExportError append(const OutputFrame& i_Frame, QString* o_Written) override
    {
        // No file is in place after a frame, so no path is reported here; commit() reports it.
        // That is what leaves the report's written files empty when the sinks are aborted.
        o_Written->clear();
        // The failure comes before a byte of this frame is written, but the frames before it are
        // already in the open file, so an abort has something to discard.
        if (i_Frame.number == m_FailAt)
            return ExportError::Write(m_File->path(), QStringLiteral("No space left on device"));
        // The frame is fetched in bands of at most 16 rows, the last one taking what is left: a
        // height of 40 gives 16, 16 and 8, and the turned output's 32 gives two of 16.
        for (int first = 0; first < i_Frame.size.height(); first += 16) {
            QImage band;
            const ExportError error = i_Frame.bands(first, qMin(16, i_Frame.size.height() - first), &band);
            if (error.failed())
                return error;
            // Rows are written one by one, width times 4 bytes each, so that padding at the end of
            // a scan line would not reach the file. The size check in the test relies on this, and
            // on bands of four bytes a pixel.
            for (int y = 0; y < band.height(); ++y)
                m_File->device().write(reinterpret_cast<const char*>(band.constScanLine(y)), band.width() * 4);
        }
        // Counted only after the last band, so a frame that broke off is not part of the count.
        ++m_Frames;
        return ExportError();
    }
    ExportError commit(QString* o_Written) override
    {
        QIODevice& device = m_File->device();
        // The end is noted before seeking back, because writing the count moves the position to
        // byte 4. Three frames give "0003"; the four places hold counts up to 9999. The position
        // is then returned to the end, where append() had left it.
        const qint64 end = device.size();
        device.seek(0);
        device.write(QByteArray::number(m_Frames).rightJustified(4, '0'));
        device.seek(end);
        *o_Written = m_File->path();
        return m_File->commit();
    }
    void abort() override { m_File->abort(); }

private:
    // Held by reference, so the folder has to outlive the sink.
    const ExportFolder& m_Folder;
    int m_FailAt;
    std::unique_ptr<ExportFolder::File> m_File;
    int m_Frames = 0;
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table. The export tests write their frames to a temporary folder, export them
// to another, and check the report as well as what is really on disk. The folders belong to the
// test function, so no test sees another's files.
class TestEngineSequence : public QObject
{
    Q_OBJECT

private slots:
    // A folder's numbered pictures or a pattern's, in the order of their
    // numbers; what is not a frame of it is left out, and what cannot be
    // told apart refused.
    void findsTheFrames_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("source"); // relative to the folder; empty: the folder
        QTest::addColumn<QString>("range");  // "first-last" or empty
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("problem"); // a part of it, for a refusal

        // The numbers are listed out of order, and two names carry no number, so the expected 2,
        // 9, 10 shows both the sorting and the leaving out.
        const QStringList shots{"shot_00010.png", "shot_00002.png", "shot_00009.png", "notes.txt", "shot.png"};
        QTest::newRow("folder, in number order") << shots << QString() << QString() << QList<int>{2, 9, 10} << QString();
        QTest::newRow("pattern") << shots << "shot_%05d.png" << QString() << QList<int>{2, 9, 10} << QString();
        // Three digits would write 2 as 002, so none of the five-digit names fits.
        QTest::newRow("pattern of another width matches nothing")
            << shots << "shot_%03d.png" << QString() << QList<int>() << "No picture matches";
        // An unpadded number has one spelling: f01.png is not what the pattern writes for 1 and is
        // left out instead of clashing with f1.png. Having f10.png come after f2.png shows that
        // the order is by number and not by text.
        QTest::newRow("unpadded pattern") << QStringList{"f1.png", "f2.png", "f10.png", "f01.png"} << "f%d.png"
                                          << QString() << QList<int>{1, 2, 10} << QString();
        // Both ends belong to the range, and an end need not be a frame itself: no picture is
        // numbered 3, yet 9 and 10 are kept.
        QTest::newRow("range") << shots << QString() << "3-10" << QList<int>{9, 10} << QString();
        QTest::newRow("range keeping nothing") << shots << QString() << "11-20" << QList<int>() << "numbered from 11 to 20";
        QTest::newRow("two sequences in the folder")
            << QStringList{"a_1.png", "a_2.png", "b_1.png"} << QString() << QString() << QList<int>()
            << "more than one sequence";
        // Given the folder instead of a pattern, both spellings count as the number 1, and the
        // search refuses rather than choosing one.
        QTest::newRow("one number twice") << QStringList{"f_1.png", "f_01.png"} << QString() << QString()
                                          << QList<int>() << "carry the number 1";
        QTest::newRow("no numbered pictures") << QStringList{"notes.txt", "shot.png"} << QString() << QString()
                                              << QList<int>() << "holds no numbered pictures";
        // The named file exists, but a single picture is not a sequence, so the name is refused
        // all the same.
        QTest::newRow("neither folder nor pattern")
            << QStringList{"a_1.png"} << "a_1.png" << QString() << QList<int>() << "neither a folder nor a pattern";
    }

    void findsTheFrames()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, source);
        QFETCH(QString, range);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        for (const QString& name : files) {
            // The files stay empty: finding goes by names and does not read the pictures, so no
            // image is needed here.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Its name fits the shot_ frames, so taking folders for frames would add 77 to the
        // expected numbers.
        QVERIFY(QDir(dir.path()).mkdir("shot_00077.png")); // a folder is no frame
        std::optional<int> first;
        std::optional<int> last;
        if (!range.isEmpty()) {
            // The text "3-10" splits at the dash into 3 and 10. An empty range leaves both ends
            // unset, which keeps all the frames.
            first = range.section('-', 0, 0).toInt();
            last = range.section('-', 1, 1).toInt();
        }
        QString said;
        const std::optional<FrameSequence> found =
            FrameSequence::Find(source.isEmpty() ? dir.path() : dir.filePath(source), first, last, &said);
        // A row with an empty problem expects a sequence and one with a text expects a refusal, so
        // one comparison covers both before the paths part.
        QCOMPARE(bool(found), problem.isEmpty());
        if (!found) {
            QVERIFY2(said.contains(problem), qPrintable(said));
            return;
        }
        QList<int> seen;
        for (int i = 0; i < found->count(); ++i) {
            seen.append(found->number(i));
            QCOMPARE(QFileInfo(found->path(i)).dir(), QDir(dir.path()));
        }
        QCOMPARE(seen, numbers);
    }

    // Each output gets a folder holding a file per frame, each the file the
    // still export of that frame gives, byte for byte; masks once; the
    // manifest names the folders and the frames.
    void sequenceFilesAreThoseOfEachFrameAlone_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("masks");
        QTest::newRow("unturned") << 0 << false;
        QTest::newRow("turned 90, masks") << 90 << true;
        QTest::newRow("turned 270") << 270 << false;
    }

    void sequenceFilesAreThoseOfEachFrameAlone()
    {
        QFETCH(int, rotation);
        QFETCH(bool, masks);
        QTemporaryDir in;
        QTemporaryDir out;
        // The gap between 8 and 12 tells numbers from positions: the third frame has to be
        // exported as 12, not as 3 or 9.
        const QList<int> numbers{7, 8, 12};
        for (int number : numbers)
            TestSupport::SaveImage(in.path(), QStringLiteral("clip_%1.png").arg(number, 4, 10, QLatin1Char('0')),
                                   Frame(number));
        const std::shared_ptr<FrameSequence> sequence = Sequence(in.path());
        QVERIFY(sequence);
        Covering::Setup setup = Wall();
        setup.outputRotation = rotation;
        setup.blend.enabled = masks;
        setup.blend.masks = masks;
        setup.picturePath = sequence->path(0);
        const ParallelExport::Request request = Covering::ExportRequest(setup, sequence, out.path());
        // Two outputs of three frames make 6 files. With masks there is one more per output, not
        // per frame, so 8. The manifest is not counted.
        QCOMPARE(ParallelExport::FileCount(request), 2 * numbers.size() + (masks ? 2 : 0));
        const ExportReport report = ParallelExport::Export(request);
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        QCOMPARE(report.writtenFiles.size(), ParallelExport::FileCount(request));
        QCOMPARE(report.framesComplete, numbers.size());

        QStringList expectedTop{"manifest.json", "wall_0_0", "wall_1_0"};
        if (masks)
            expectedTop << "wall_0_0_mask.png" << "wall_1_0_mask.png";
        // The masks were appended at the end, while entryList() sorts by name and puts
        // wall_0_0_mask.png before wall_1_0. Hidden entries are listed too, so that a leftover
        // working file would show.
        expectedTop.sort();
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), expectedTop);
        for (int number : numbers) {
            // A still export uses the same names for any frame, such as wall_0_0.png, so each
            // frame gets a fresh folder.
            QTemporaryDir still;
            Covering::Setup stillSetup = setup;
            stillSetup.picturePath = sequence->path(numbers.indexOf(number));
            // The still export is handed the picture from memory while the sequence reads it from
            // its file, so the comparison covers the loading as well.
            QVERIFY(ParallelExport::Export(Covering::ExportRequest(stillSetup, Frame(number), still.path())).succeeded());
            for (const QString& name : {QStringLiteral("wall_0_0"), QStringLiteral("wall_1_0")}) {
                // The name fills both %1 places and the number is padded to five digits whatever
                // the input's padding: clip_0007.png becomes wall_0_0/wall_0_0_00007.png.
                const QString file = QStringLiteral("%1/%1_%2.png").arg(name).arg(number, 5, 10, QLatin1Char('0'));
                QVERIFY2(QFile::exists(out.filePath(file)), qPrintable(file));
                QCOMPARE(Bytes(out.filePath(file)), Bytes(QDir(still.path()).filePath(name + ".png")));
                // The one mask of the sequence is compared with the mask of each frame's still
                // export, which holds because a mask does not depend on the picture.
                if (masks)
                    QCOMPARE(Bytes(out.filePath(name + "_mask.png")), Bytes(QDir(still.path()).filePath(name + "_mask.png")));
            }
        }
        const QJsonObject manifest = ReadManifest(out.path());
        // The count is of the frames there are, 3, and not of the span from 7 to 12, which would
        // be 6.
        QCOMPARE(manifest.value("frames").toObject(),
                 (QJsonObject{{"first", 7}, {"last", 12}, {"count", 3}}));
        // For a sequence the manifest names the source folder, although the setup's picturePath
        // was the first frame's file.
        QCOMPARE(manifest.value("picture").toObject().value("path").toString(), in.path());
        const QJsonArray files = manifest.value("files").toArray();
        QCOMPARE(files.size(), masks ? 4 : 2);
        const QJsonObject first = files.at(0).toObject();
        QCOMPARE(first.value("folder").toString(), QStringLiteral("wall_0_0"));
        // One entry stands for all frames of an output, so its name is a pattern and not a file. A
        // mask's entry follows its output's, hence index 1 below, and has no folder because the
        // mask lies beside the manifest.
        QCOMPARE(first.value("name").toString(), QStringLiteral("wall_0_0_%05d.png"));
        if (masks) {
            QCOMPARE(files.at(1).toObject().value("name").toString(), QStringLiteral("wall_0_0_mask.png"));
            QVERIFY(!files.at(1).toObject().contains("folder"));
        }
    }

    // The canvas page's outputs alike, named by their labels.
    void canvasSequence()
    {
        QTemporaryDir in;
        QTemporaryDir out;
        for (int number : {1, 2})
            TestSupport::SaveImage(in.path(), QStringLiteral("f_%1.png").arg(number), Frame(number));
        // The sequence is found by a pattern here, where most export tests pass the folder.
        const std::shared_ptr<FrameSequence> sequence = Sequence(in.filePath("f_%d.png"));
        QVERIFY(sequence);
        Canvas::Setup setup;
        setup.screen = QSize(60, 40);
        setup.prefix = QStringLiteral("show");
        setup.picturePath = sequence->path(0);
        Canvas::Output left;
        left.label = QStringLiteral("left");
        left.rect = QRect(0, 0, 30, 40);
        left.rotation = 180;
        // Copied from left, so label, rectangle and rotation are set again below. The two
        // rectangles split the 60 columns at 30 without overlap, and turning by 180 keeps the left
        // one's size.
        Canvas::Output right = left;
        right.label = QStringLiteral("right");
        right.rect = QRect(30, 0, 30, 40);
        right.rotation = 0;
        setup.outputs = {left, right};
        const ExportReport report = ParallelExport::Export(Canvas::ExportRequest(setup, sequence, out.path()));
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        for (int number : {1, 2}) {
            QTemporaryDir still;
            QVERIFY(ParallelExport::Export(Canvas::ExportRequest(setup, Frame(number), still.path())).succeeded());
            for (const QString& name : {QStringLiteral("show_left"), QStringLiteral("show_right")}) {
                QCOMPARE(Bytes(out.filePath(QStringLiteral("%1/%1_%2.png").arg(name).arg(number, 5, 10, QLatin1Char('0')))),
                         Bytes(QDir(still.path()).filePath(name + ".png")));
            }
        }
        QCOMPARE(ReadManifest(out.path()).value("frames").toObject().value("count").toInt(), 2);
    }

    // A frame that cannot be read or is not the first frame's size stops
    // the export there: the frames before it are written, none after it,
    // and no manifest describes the incomplete set.
    void badFrameStopsTheExport_data()
    {
        QTest::addColumn<bool>("damaged"); // else of another size
        QTest::newRow("another size") << false;
        QTest::newRow("not a picture") << true;
    }

    void badFrameStopsTheExport()
    {
        QFETCH(bool, damaged);
        QTemporaryDir in;
        QTemporaryDir out;
        // Frame 4 is the bad one, with good frames on both sides: 1 to 3 have to be written, and 5
        // and 6 would show if the export carried on.
        for (int number = 1; number <= 6; ++number) {
            const QString name = QStringLiteral("f_%1.png").arg(number);
            if (number != 4) {
                TestSupport::SaveImage(in.path(), name, Frame(number));
            } else if (damaged) {
                QFile file(in.filePath(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("not a picture at all");
            } else {
                // One column more than the first frame is enough to be refused; the picture is not
                // scaled to fit.
                TestSupport::SaveImage(in.path(), name, Frame(number, QSize(61, 40)));
            }
        }
        const std::shared_ptr<FrameSequence> sequence = Sequence(in.path());
        QVERIFY(sequence);
        Covering::Setup setup = Wall();
        setup.picturePath = sequence->path(0);
        const ExportReport report = ParallelExport::Export(Covering::ExportRequest(setup, sequence, out.path()));
        QVERIFY(!report.succeeded());
        QVERIFY(!report.cancelled);
        // The stop is given as the frame's number, 4, and not its position, 3. Three frames before
        // it with two outputs each make the 6 written files.
        QCOMPARE(report.stoppedAtFrame, 4);
        QCOMPARE(report.framesComplete, 3);
        QCOMPARE(report.writtenFiles.size(), 6);
        // Frames 4 to 6 are not listed as skipped, unlike after a cancel; the single problem
        // stands for the stop.
        QVERIFY(report.skippedFiles.isEmpty());
        QCOMPARE(report.problems().size(), 1);
        const QString said = report.problems().first();
        QVERIFY2(said.startsWith(QStringLiteral("Frame 4 of the sequence (%1)").arg(in.filePath("f_4.png"))), qPrintable(said));
        QVERIFY2(said.contains(damaged ? "could not be loaded" : "is 61 x 40 pixels, not the 60 x 40 of the first frame"),
                 qPrintable(said));
        QCOMPARE(QDir(out.filePath("wall_0_0")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"wall_0_0_00001.png", "wall_0_0_00002.png", "wall_0_0_00003.png"}));
        QVERIFY(!QFile::exists(out.filePath("manifest.json")));
    }

    // Resumed, the files in place are kept as they are and only the missing
    // ones made; a frame none of whose files is missing is not even read.
    void resumeMakesOnlyTheMissingFiles()
    {
        QTemporaryDir in;
        QTemporaryDir out;
        for (int number = 1; number <= 3; ++number)
            TestSupport::SaveImage(in.path(), QStringLiteral("f_%1.png").arg(number), Frame(number));
        Covering::Setup setup = Wall();
        std::shared_ptr<FrameSequence> sequence = Sequence(in.path());
        QVERIFY(sequence);
        setup.picturePath = sequence->path(0);
        QVERIFY(ParallelExport::Export(Covering::ExportRequest(setup, sequence, out.path())).succeeded());
        // Kept before the file is removed, to show that the resumed export makes the same bytes
        // again.
        const QByteArray whole = Bytes(out.filePath("wall_1_0/wall_1_0_00003.png"));
        // A stopped export: a file missing, another left under its own name
        // by a kill; frame 2 unreadable now, but all its files are in place.
        QVERIFY(QFile::remove(out.filePath("wall_1_0/wall_1_0_00003.png")));
        // Removed so that the manifest read at the end can only be the resumed export's.
        QVERIFY(QFile::remove(out.filePath("manifest.json")));
        // The text is no PNG at all: a file counts as present by being there, not by what it
        // holds, and has to survive unchanged.
        QFile planted(out.filePath("wall_0_0/wall_0_0_00001.png"));
        QVERIFY(planted.open(QIODevice::WriteOnly | QIODevice::Truncate));
        planted.write("kept as it is");
        planted.close();
        QFile damaged(in.filePath("f_2.png"));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("damaged");
        damaged.close();

        ParallelExport::Request request = Covering::ExportRequest(setup, sequence, out.path());
        request.resume = true;
        const ExportReport report = ParallelExport::Export(request);
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        // Of the 6 files one was removed, so one is written and 5 are kept, the planted one among
        // them.
        QCOMPARE(report.writtenFiles, QStringList{out.filePath("wall_1_0/wall_1_0_00003.png")});
        QCOMPARE(report.keptFiles.size(), 5);
        QCOMPARE(Bytes(out.filePath("wall_1_0/wall_1_0_00003.png")), whole);
        QCOMPARE(Bytes(out.filePath("wall_0_0/wall_0_0_00001.png")), QByteArray("kept as it is"));
        // The manifest counts the whole sequence, not just the one frame that was made now.
        QCOMPARE(ReadManifest(out.path()).value("frames").toObject().value("count").toInt(), 3);
    }

    // A link planted under an output's folder name is not written through:
    // that output fails, and the sequence stops.
    void linkUnderAnOutputsFolderName()
    {
        QTemporaryDir in;
        QTemporaryDir out;
        QTemporaryDir elsewhere;
        for (int number = 1; number <= 2; ++number)
            TestSupport::SaveImage(in.path(), QStringLiteral("f_%1.png").arg(number), Frame(number));
        QVERIFY(QFile::link(elsewhere.path(), out.filePath("wall_1_0")));
        const std::shared_ptr<FrameSequence> sequence = Sequence(in.path());
        Covering::Setup setup = Wall();
        setup.picturePath = sequence->path(0);
        const ExportReport report = ParallelExport::Export(Covering::ExportRequest(setup, sequence, out.path()));
        QVERIFY(!report.succeeded());
        QVERIFY(!report.failedFiles.isEmpty());
        // The failure names the output's folder itself, since no file inside it could be begun.
        QCOMPARE(report.failedFiles.first().path, out.filePath("wall_1_0"));
        QVERIFY(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        QVERIFY(!QFile::exists(out.filePath("manifest.json")));
    }
    // Sinks that bring their files into place only at their commit (a clip
    // per output) are all committed once every output succeeded, or all
    // aborted when one fails: then no file of the export is at a final name.
    void sinksCommitTogetherOrNotAtAll_data()
    {
        QTest::addColumn<int>("failAt"); // frame number output 1 fails at; 0: none
        QTest::newRow("all succeed") << 0;
        // Failing at frame 2 means that output 1 already holds frame 1 in its open file, so
        // leaving nothing behind takes a real abort.
        QTest::newRow("one output fails a frame") << 2;
    }

    void sinksCommitTogetherOrNotAtAll()
    {
        QFETCH(int, failAt);
        QTemporaryDir in;
        QTemporaryDir out;
        for (int number = 1; number <= 3; ++number)
            TestSupport::SaveImage(in.path(), QStringLiteral("f_%1.png").arg(number), Frame(number));
        const std::shared_ptr<FrameSequence> sequence = Sequence(in.path());
        Covering::Setup setup = Wall();
        setup.outputRotation = 90;
        setup.picturePath = sequence->path(0);
        ParallelExport::Request request = Covering::ExportRequest(setup, sequence, out.path());
        // The factory gets the output's index, and only output 1, wall_1_0, is told to fail. The
        // number is captured by value, so the factory does not depend on this function's variable.
        request.sinks = [failAt](const ExportFolder& i_Folder, int i_Output) {
            return std::make_unique<ClipSink>(i_Folder, i_Output == 1 ? failAt : 0);
        };
        const ExportReport report = ParallelExport::Export(request);
        // Listed before the two cases part, with hidden entries, so that a working file left by an
        // aborted sink would be seen.
        const QStringList left = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (failAt == 0) {
            QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
            QCOMPARE(report.writtenFiles, (QStringList{out.filePath("wall_0_0.clip"), out.filePath("wall_1_0.clip")}));
            QCOMPARE(left, (QStringList{"manifest.json", "wall_0_0.clip", "wall_1_0.clip"}));
            // Each frame's bands as the cut makes them, turned: 40 x 32.
            const QByteArray clip = Bytes(out.filePath("wall_1_0.clip"));
            QCOMPARE(clip.left(4), QByteArray("0003"));
            // Four bytes of count and three frames of 40 x 32 pixels at 4 bytes make 4 + 15360 =
            // 15364.
            QCOMPARE(clip.size(), 4 + 3 * 40 * 32 * 4);
            return;
        }
        QVERIFY(!report.succeeded());
        // Output 0 was aborted because of its neighbour, and does not count as failed itself.
        QCOMPARE(report.failedFiles.size(), 1);
        QCOMPARE(report.failedFiles.first().path, out.filePath("wall_1_0.clip"));
        QCOMPARE(report.failedFiles.first().reason, QStringLiteral("No space left on device"));
        QVERIFY(report.writtenFiles.isEmpty());
        QCOMPARE(left, QStringList());
    }
    // A cancel stops a sequence between files: the files made stay, the
    // rest are listed as not attempted, and no manifest is written.
    void cancelStopsBetweenFiles()
    {
        QTemporaryDir in;
        QTemporaryDir out;
        for (int number = 1; number <= 6; ++number)
            TestSupport::SaveImage(in.path(), QStringLiteral("f_%1.png").arg(number), Frame(number));
        const std::shared_ptr<FrameSequence> sequence = Sequence(in.path());
        Covering::Setup setup = Wall();
        setup.picturePath = sequence->path(0);
        ParallelExport::Request request = Covering::ExportRequest(setup, sequence, out.path());
        ProgressToken progress;
        // Atomic because the callback may run on the pool's threads.
        std::atomic<int> started{0};
        // The third file to start asks for the cancel.
        request.outputStarts = [&](int) {
            if (++started == 3)
                progress.cancel.store(true);
        };
        // On one thread the files start one after the other, so what the
        // cancel leaves is known.
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        const ExportReport report = ParallelExport::Export(request, &progress);
        // Put back before the first check: a failing QVERIFY returns from the function, and the
        // pool is shared by the whole process, so later tests would stay on one thread.
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        QVERIFY(report.cancelled);
        QVERIFY(!report.succeeded());
        // The order is frame by frame, and output by output within a frame. The third file, the
        // one that asked for the cancel, is still finished; the cancel takes hold before the
        // fourth.
        QCOMPARE(report.writtenFiles, (QStringList{out.filePath("wall_0_0/wall_0_0_00001.png"),
                                                   out.filePath("wall_1_0/wall_1_0_00001.png"),
                                                   out.filePath("wall_0_0/wall_0_0_00002.png")}));
        // Six frames of two outputs are 12 files, less the 3 written.
        QCOMPARE(report.skippedFiles.size(), 9);
        for (const QString& path : report.writtenFiles)
            QVERIFY2(QFile::exists(path), qPrintable(path));
        for (const QString& path : report.skippedFiles)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        QVERIFY(!QFile::exists(out.filePath("manifest.json")));
        QVERIFY(report.problems().last().startsWith(QStringLiteral("The export was cancelled. These files were written:")));
    }
};

QTEST_GUILESS_MAIN(TestEngineSequence)
#include "tst_engine_sequence.moc"

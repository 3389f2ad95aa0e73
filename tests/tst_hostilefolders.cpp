// Exports into folders that others share, by the window and by
// slicora-export run as real programs: a planted link, the picture itself in
// the folder, names too long, a second export, a kill, a full disk.
#include "covering/CoveringFixture.h"
#include "engine/export/ParallelExport.h"
#include "engine/platform/UsableProcessors.h"
#include "shell/MainWindow.h"
#include "support/ConfigurationRoots.h"
#include "support/ExporterProcess.h"
#include "support/LockHolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <sched.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

using TestSupport::ExporterProcess;
using TestSupport::ExporterRun;

// Creates the file or empties an existing one, and follows a link at i_Path. The checks return
// from this function only: after a failure the test is marked as failed, but the caller goes on.
void WriteBytes(const QString& i_Path, const QByteArray& i_Bytes)
{
    QFile file(i_Path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(i_Bytes), qint64(i_Bytes.size()));
}

// A file that is missing or cannot be opened gives an empty array, just as an empty file does, so
// a caller that must tell these apart has to check for the file itself.
QByteArray ReadBytes(const QString& i_Path)
{
    QFile file(i_Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and System bring in dot files such as the lock file and links that lead nowhere, so a
// comparison with the result notices leftovers of any kind. Sorting by name lets callers compare
// it with a plain list.
QStringList AllEntries(const QString& i_Folder)
{
    return QDir(i_Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Name);
}

// The names begin with a dot, so without QDir::Hidden the pattern would match nothing.
QStringList Temporaries(const QString& i_Folder)
{
    return QDir(i_Folder).entryList({QStringLiteral(".slicora-*.tmp")}, QDir::Files | QDir::Hidden);
}

// Hands the path back so that a test can write the file and keep its name in one const
// declaration.
QString WriteConfiguration(const QString& i_Path, const QJsonObject& i_Root)
{
    WriteBytes(i_Path, QJsonDocument(i_Root).toJson());
    return i_Path;
}

// Pixels that PNG cannot squeeze, so writing takes a while.
QImage NoisePicture(int i_Width, int i_Height, quint32 i_Seed)
{
    QImage image(i_Width, i_Height, QImage::Format_RGB32);
    // The same seed gives the same pixels in every run, and different seeds give the tests
    // pictures they can tell apart.
    QRandomGenerator random(i_Seed);
    // Format_RGB32 has four bytes per pixel, so a scan line can be filled as 32-bit values. The
    // low 24 random bits become the colour and the top byte is set to 0xff: 0x12345678 is stored
    // as 0xff345678.
    for (int y = 0; y < i_Height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < i_Width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

// What one export by the window left behind. The defaults are also what comes back when the window
// did not appear or the configuration did not load, so a test that expects a refusal has to look
// at the boxes as well as at saved.
struct WindowExport
{
    bool saved = false;
    QStringList boxes;
    int foldersOpened = 0;
    QString prefixField;
};

// The File menu's load of i_Config, then the page's "Save image(s) as
// PNG..." after the folder dialog.
WindowExport ExportInWindow(const QString& i_Config, bool i_Canvas, const QString& i_Folder)
{
    WindowExport result;
    // Declared before the window, so it is in place for the whole of the window's life and is
    // destroyed after it.
    TestSupport::UrlRecorder folderOpened{{QStringLiteral("file")}};
    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return result;
    // Made before the load, so a message raised by reading the configuration ends up in the result
    // too.
    TestSupport::MessageBoxCatcher boxes;
    if (!window.LoadConfigurationFile(i_Config))
        return result;
    // Both branches are cast to QWidget* because the two page classes do not convert to each
    // other, and the conditional needs one common type.
    QWidget* page = i_Canvas ? static_cast<QWidget*>(window.findChild<PAGE_CANVAS_OPTION*>())
                             : static_cast<QWidget*>(window.findChild<PAGE_COVERING_OPTION*>());
    // Read between the load and the export, so it is the prefix as the configuration filled it in.
    result.prefixField = page->findChild<QLineEdit*>(QStringLiteral("lineEditBaseName"))->text();
    result.saved = i_Canvas ? window.findChild<PAGE_CANVAS_OPTION*>()->SaveOutputImages(i_Folder)
                            : window.findChild<PAGE_COVERING_OPTION*>()->SaveOutputImages(i_Folder);
    result.boxes = boxes.texts();
    result.foldersOpened = folderOpened.urls.size();
    return result;
}

} // namespace

// The tests compare what an export says, by exit status, error text or message boxes, with what
// the folder holds afterwards. Where the folder is compared through AllEntries, a lock file or a
// partial file left behind fails the test just as a missing image does.
class TestHostileFolders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The window's exports run inside this test process, so they need this preparation.
    // slicora-export is started as a process of its own.
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    // Both programs refuse before writing anything, in the same words.
    void refusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<bool>("canvas");
        QTest::addColumn<QString>("problem");
        // Four problems on two pages make eight rows. The page's name is put into the row's title
        // by addRow's printf-style format, which is why it is a const char*.
        for (const bool canvas : {false, true}) {
            const char* page = canvas ? "canvas" : "covering";
            QTest::addRow("%s: the picture is in the folder under an output's name", page) << canvas << "picture";
            QTest::addRow("%s: the picture reaches the folder through a link", page) << canvas << "picture link";
            QTest::addRow("%s: a file name past 255 bytes", page) << canvas << "long name";
            QTest::addRow("%s: a prefix past the field's 32 characters", page) << canvas << "long prefix";
        }
    }

    void refusedBeforeAnythingIsWritten()
    {
        QFETCH(bool, canvas);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        QString prefix = QStringLiteral("wall");
        // The covering set-up makes four files, 0_0 to 1_1. The clash is put on 1_0, so a check of
        // the first file's name alone would not find it.
        const QString outputName = canvas ? QStringLiteral("wall_A.png") : QStringLiteral("wall_1_0.png");
        QString picture = dir.filePath("stage.png");
        QString message;
        if (problem == "picture" || problem == "picture link") {
            // The picture always lies in the export folder under an output's name. Either the
            // configuration names it there directly, or it names stage.png outside the folder,
            // which is a link to it.
            const QString inFolder = QDir(out).filePath(outputName);
            TestSupport::SaveImage(out, outputName, TestSupport::MakePatternImage(40, 30));
            if (problem == "picture")
                picture = inFolder;
            else
                QVERIFY(QFile::link(inFolder, picture));
            // The first path is the one the configuration gives, the second the file that would be
            // overwritten. In the link case they differ, and the message has to show the link's
            // own path, not its target.
            message = QStringLiteral("The picture %1 would be replaced by the file %2 of this export. Choose another "
                                     "folder or prefix. No image was saved.")
                          .arg(picture, inFolder);
        } else if (problem == "long name") {
            // An empty prefix takes the picture's name, which makes each
            // page's first file name 256 bytes long.
            prefix.clear();
            // For the canvas page 250 characters and the 6 of "_A.png" make 256; for the covering
            // page 248 and the 8 of "_0_0.png" do. The picture's own name, with ".png", has 254 or
            // 252 bytes and so can still be created.
            const QString base(canvas ? 250 : 248, QLatin1Char('p'));
            picture = dir.filePath(base + QStringLiteral(".png"));
            message = QStringLiteral("The file name \"%1\" would be 256 bytes long, more than the 255 bytes a file "
                                     "name may have. Choose a shorter prefix or label. No image was saved.")
                          .arg(base + (canvas ? QStringLiteral("_A.png") : QStringLiteral("_0_0.png")));
        } else {
            // The prefix is 8 characters too long for the field, while a name like this prefix
            // with "_0_0.png" has just 48 bytes. The refusal therefore comes from the prefix limit
            // and not from the file name limit.
            prefix = QString(40, 'x');
            message = QStringLiteral("The output filename prefix \"%1\" has 40 characters, more than the 32 a prefix "
                                     "may have. No image was saved.")
                          .arg(prefix);
        }
        // The two cases with a picture in the folder have made it already, and exists() follows
        // the link. Only the two cases about long names create their picture here.
        if (!QFileInfo::exists(picture))
            TestSupport::SaveImage(QFileInfo(picture).path(), QFileInfo(picture).fileName(),
                                   TestSupport::MakePatternImage(40, 30));
        const QByteArray pictureBytes = ReadBytes(picture);
        const QString config = WriteConfiguration(
            dir.filePath("set-up.dat"),
            canvas ? TestSupport::CanvasRoot(picture, {TestSupport::CanvasOutput(0, "A", {0, 0, 200, 420})},
                                             {{"OutputFilePrefix", prefix}})
                   : TestSupport::CoveringRoot(picture, {{"OutputFilePrefix", prefix}}));
        // Taken after the picture was placed and before either program runs, so the same list is
        // right for both: it holds the picture in the clash cases and is empty in the others.
        const QStringList before = AllEntries(out);

        // Both programs get the same configuration and folder, one after the other. As the first
        // must write nothing, the second meets the folder in the same state.
        const WindowExport window = ExportInWindow(config, canvas, out);
        const ExporterRun batch =
            TestSupport::RunExporter({canvas ? "--canvas" : "--covering", config, out});

        QVERIFY(!window.saved);
        QCOMPARE(window.boxes, QStringList{message});
        QCOMPARE(window.foldersOpened, 0);
        // The field shows all 40 characters. Had it cut the prefix to 32, the export would have
        // gone ahead under names the configuration did not ask for.
        if (problem == "long prefix")
            QCOMPARE(window.prefixField, prefix);
        QCOMPARE(batch.exitCode, 1);
        // absoluteFilePath() does not resolve links, so in the link case the line begins with the
        // link's path, as the message itself does.
        QCOMPARE(batch.err, QStringLiteral("slicora-export: %1: %2\n").arg(QFileInfo(picture).absoluteFilePath(), message));
        // Hidden entries count here, so a refused export must not leave its lock file in the
        // folder either.
        QCOMPARE(AllEntries(out), before);
        QCOMPARE(ReadBytes(picture), pictureBytes);
    }

    // Links planted under the files' names are replaced, what they point to
    // stays, and every file gets the user's umask, not a mode of its own or
    // the link target's.
    void plantedLinksAndTheUmask_data()
    {
        QTest::addColumn<bool>("canvas");
        QTest::addColumn<bool>("batch");
        for (const bool canvas : {false, true}) {
            for (const bool batch : {false, true}) {
                QTest::addRow("%s, %s", canvas ? "canvas" : "covering", batch ? "slicora-export" : "window")
                    << canvas << batch;
            }
        }
    }

    void plantedLinksAndTheUmask()
    {
        QFETCH(bool, canvas);
        QFETCH(bool, batch);
        QTemporaryDir dir;
        // The link targets lie in a folder of their own, away from the export, so a change to one
        // of them can only have come through a link.
        QTemporaryDir victims;
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        const QString picture = TestSupport::SaveImage(dir.path(), "stage.png", TestSupport::MakePatternImage(40, 30));
        const QString image = canvas ? QStringLiteral("wall_A.png") : QStringLiteral("wall_0_0.png");
        // On the covering page one of the four images gets a link and the other three are new
        // files, so the check of the modes further down covers replaced and newly made files
        // alike.
        for (const QString& name : {QStringLiteral("manifest.json"), image}) {
            const QString victim = victims.filePath(name + QStringLiteral(".victim"));
            WriteBytes(victim, "must stay");
            // This is mode 0707, which differs from the expected 0640 for owner, group and others
            // alike, so a mode taken over from the link's target would show.
            QVERIFY(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
            QVERIFY(QFile::link(victim, QDir(out).filePath(name)));
        }
        const QString config = WriteConfiguration(
            dir.filePath("set-up.dat"),
            canvas ? TestSupport::CanvasRoot(picture, {TestSupport::CanvasOutput(0, "A", {0, 0, 200, 420})},
                                             {{"OutputFilePrefix", "wall"}})
                   : TestSupport::CoveringRoot(picture, {{"OutputFilePrefix", "wall"}}));

        // With umask 027 a file asked for as 0666 becomes 0666 & ~027 = 0640. The umask belongs to
        // the whole process and is inherited by slicora-export, so it is set only around the
        // export, after the test's own files are made.
        const mode_t previous = ::umask(027);
        // The outcome is kept and checked later: a QVERIFY that failed at this point would return
        // before the old umask is back, and the tests that follow would run with the wrong one.
        bool written = false;
        if (batch)
            written = TestSupport::RunExporter({canvas ? "--canvas" : "--covering", config, out}).exitCode == 0;
        else
            written = ExportInWindow(config, canvas, out).saved;
        ::umask(previous);

        QVERIFY(written);
        for (const QString& name : {QStringLiteral("manifest.json"), image}) {
            const QString victim = victims.filePath(name + QStringLiteral(".victim"));
            QCOMPARE(ReadBytes(victim), QByteArray("must stay"));
            // isFile() follows links and would accept the planted one, so isSymLink() has to be
            // asked as well.
            const QFileInfo file(QDir(out).filePath(name));
            QVERIFY2(!file.isSymLink() && file.isFile(), qPrintable(name));
        }
        QVERIFY(QJsonDocument::fromJson(ReadBytes(QDir(out).filePath("manifest.json"))).isObject());
        // This is 0640 in Qt's flags. QFile::permissions() reports the rights of the current user
        // beside those of the owner, and as the user owns these files both sets are expected.
        const QFile::Permissions expected = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
            | QFile::ReadGroup;
        for (const QString& name : QDir(out).entryList(QDir::Files))
            QCOMPARE(QFile::permissions(QDir(out).filePath(name)), expected);
    }

    // With several pictures each gets a folder of OUTDIR, made in OUTDIR as
    // the run opened it: a link planted under a picture's folder name is
    // refused for that picture, and nothing is written through it; the other
    // pictures are sliced.
    void pictureFoldersAreNeverLinks()
    {
        QTemporaryDir dir;
        QTemporaryDir victim;
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        // The link leads to a real, writable folder, so an export that followed it would succeed
        // and leave its files in victim.
        QVERIFY(QFile::link(victim.path(), QDir(out).filePath("stage")));
        const QString stage = TestSupport::SaveImage(dir.path(), "stage.png", TestSupport::MakePatternImage(40, 30));
        const QString act = TestSupport::SaveImage(dir.path(), "act1.png", TestSupport::MakePatternImage(40, 30));
        const QString config = WriteConfiguration(dir.filePath("set-up.dat"), TestSupport::CoveringRoot(stage));

        // The folder names come from the pictures' base names, "stage" and "act1". The picture
        // that must fail goes first, so the run has to carry on after a failure to reach the
        // second.
        const ExporterRun ended = TestSupport::RunExporter({"-i", stage, "-i", act, config, out});

        // One picture refused is enough for exit status 1, even though the other was sliced.
        QCOMPARE(ended.exitCode, 1);
        QCOMPARE(ended.err, QStringLiteral("slicora-export: %1: The folder %2 could not be made: nothing was written.\n")
                                .arg(stage, QDir(out).filePath("stage")));
        QVERIFY(AllEntries(victim.path()).isEmpty());
        // The link is left as it was: it is neither followed nor replaced by a folder.
        QVERIFY(QFileInfo(QDir(out).filePath("stage")).isSymLink());
        QCOMPARE(AllEntries(QDir(out).filePath("act1")),
                 (QStringList{"act1_0_0.png", "act1_0_1.png", "act1_1_0.png", "act1_1_1.png", "manifest.json"}));
    }

    // Runs alternating two pictures into one folder, all at once: each waits
    // for the one before, so the folder ends with one picture's files and the
    // manifest naming that picture.
    void exportsIntoOneFolderDoNotMix()
    {
        QTemporaryDir dir;
        QStringList pictures;
        QMap<QString, QMap<QString, QByteArray>> alone; // picture -> file -> bytes, each exported alone
        for (int i = 0; i < 2; ++i) {
            pictures.append(TestSupport::SaveImage(dir.path(), QStringLiteral("picture%1.png").arg(i),
                                                   NoisePicture(512, 512, quint32(i + 1))));
        }
        // The configuration names no picture, each run gets its own by -i. The common prefix
        // "wall" gives both pictures the same file names, so the runs overwrite each other's files
        // and a mixture can be seen.
        const QString config = WriteConfiguration(
            dir.filePath("set-up.dat"),
            TestSupport::CoveringRoot(QString(), {{"OutputFilePrefix", "wall"}, {"ScreenW", "4"},
                                                  {"OutputW", "512"}, {"OutputH", "512"}}));
        for (const QString& picture : qAsConst(pictures)) {
            // Each picture is first exported alone, into a folder named after it, to have the
            // right bytes for every file name.
            const QString folder = dir.filePath(QFileInfo(picture).baseName());
            QCOMPARE(TestSupport::RunExporter({"-i", picture, config, folder}).exitCode, 0);
            for (const QString& name : QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files))
                alone[picture].insert(name, ReadBytes(QDir(folder).filePath(name)));
            QCOMPARE(alone[picture].size(), 8);
        }

        // The folder is not made beforehand, so the runs started together also compete to create
        // it.
        const QString out = dir.filePath("shared");
        std::vector<std::unique_ptr<ExporterProcess>> runs;
        for (int i = 0; i < 8; ++i) {
            // Held by pointer, so the process objects stay where they are in memory when the
            // vector grows.
            runs.push_back(std::make_unique<ExporterProcess>());
            // Runs 0, 2, 4 and 6 export the first picture, the others the second. All are started
            // before the first one is waited for, otherwise they would simply run in turn.
            runs.back()->start({"-i", pictures.at(i % 2), config, out});
        }
        for (const auto& run : runs) {
            const ExporterRun ended = run->finish();
            QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
        }

        const QJsonObject manifest = QJsonDocument::fromJson(ReadBytes(QDir(out).filePath("manifest.json"))).object();
        // Which run gets the lock last is not fixed, so the picture to compare with is taken from
        // the manifest.
        const QString named = manifest.value("picture").toObject().value("path").toString();
        QVERIFY2(pictures.contains(named), qPrintable(named));
        QStringList mixed;
        // Collects all differing files before failing, so the message shows how far the two sets
        // were mixed.
        for (auto it = alone[named].cbegin(); it != alone[named].cend(); ++it) {
            if (ReadBytes(QDir(out).filePath(it.key())) != it.value())
                mixed.append(it.key());
        }
        QVERIFY2(mixed.isEmpty(), qPrintable(QStringLiteral("not of %1: %2").arg(named, mixed.join(", "))));
        // Eight images and the manifest: the last run must have removed the lock file, and no
        // partial file may be left.
        QCOMPARE(AllEntries(out).size(), 9);
    }

    // slicora-export waits for another export's lock, its progress line on
    // the terminal saying so and naming the holder, and a stop signal ends
    // the wait cleanly.
    void secondExportWaitsAndSaysSo_data()
    {
        QTest::addColumn<int>("stopSignal"); // 0: the other export ends
        QTest::addRow("until the other export ends") << 0;
        QTest::addRow("stopped by SIGTERM") << int(SIGTERM);
        QTest::addRow("stopped by SIGINT") << int(SIGINT);
    }

    void secondExportWaitsAndSaysSo()
    {
        QFETCH(int, stopSignal);
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        const QString picture = TestSupport::SaveImage(dir.path(), "stage.png", TestSupport::MakePatternImage(40, 30));
        const QString config = WriteConfiguration(dir.filePath("set-up.dat"), TestSupport::CoveringRoot(picture));
        TestSupport::LockHolder other(out);
        // The run is started only once the lock is held. Otherwise it could take the lock first
        // and finish without waiting.
        QVERIFY(other.waitUntilLocked());

        ExporterProcess run(true);
        run.start({config, out});
        // The lock is released, or the signal sent, only after the terminal shows the wait, so the
        // run is known to be waiting at that moment. The expected words come from the engine's own
        // WaitingText with the holder's name.
        QTRY_VERIFY_WITH_TIMEOUT(run.terminalText().contains(QStringLiteral("[1/1] stage.png: ")
                                                             + ParallelExport::WaitingText(other.holderText())),
                                 60000);
        // Nothing but the other export's lock file may be there: a waiting export has not yet
        // touched the folder.
        QCOMPARE(AllEntries(out), QStringList{".slicora.lock"});
        if (stopSignal == 0)
            other.release();
        else
            QVERIFY(run.signalRunning(stopSignal));
        const ExporterRun ended = run.finish();

        if (stopSignal == 0) {
            QCOMPARE(ended.exitCode, 0);
            // The lock file is gone as well once the second export has finished.
            QCOMPARE(AllEntries(out), (QStringList{"manifest.json", "stage_0_0.png", "stage_0_1.png",
                                                   "stage_1_0.png", "stage_1_1.png"}));
            return;
        }
        // Ended by the signal, as a shell expects, after saying what it did.
        QCOMPARE(ended.signal, stopSignal);
        QVERIFY2(ended.err.contains(QStringLiteral("slicora-export: %1: The export was cancelled. No file was written.")
                                        .arg(picture)),
                 qPrintable(ended.err));
        QVERIFY(ended.out.endsWith(QStringLiteral("Sliced 0 of 1 picture: 0 files written into %1.\n").arg(out)));
        // The lock file stays, since the other export still holds it: a cancelled wait must not
        // remove a lock that is not its own.
        QCOMPARE(AllEntries(out), QStringList{".slicora.lock"});
    }

    // With --wait, slicora-export waits that long at most for another
    // export's lock, then refuses the picture naming the holder, with exit
    // status 5 (clear of slicora-slurm's 10 to 13 and 130); the remaining
    // pictures are still tried, each waiting as long.
    void waitEndsAfterTheGivenSeconds_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addRow("--wait 0") << 0;
        QTest::addRow("--wait 1") << 1;
    }

    void waitEndsAfterTheGivenSeconds()
    {
        QFETCH(int, seconds);
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        const QString picture = TestSupport::SaveImage(dir.path(), "stage.png", TestSupport::MakePatternImage(40, 30));
        const QString config = WriteConfiguration(dir.filePath("set-up.dat"), TestSupport::CoveringRoot(picture));
        // Not released in this test, so the run can end only by its own time limit.
        TestSupport::LockHolder other(out);
        QVERIFY(other.waitUntilLocked());

        QElapsedTimer timer;
        // Started before the process, so the measured time includes the program's start. It can
        // therefore serve only as a lower bound: at least 1000 ms for one second, while for zero
        // seconds the check always holds.
        timer.start();
        const ExporterRun ended =
            TestSupport::RunExporter({QStringLiteral("--wait"), QString::number(seconds), config, out});
        const qint64 took = timer.elapsed();

        QCOMPARE(ended.exitCode, 5);
        QVERIFY2(took >= seconds * 1000, qPrintable(QString::number(took)));
        // The message takes the singular for 1 and the plural for 0. The picture, the folder and
        // the holder must all be named.
        QCOMPARE(ended.err, QStringLiteral("slicora-export: %1: The folder %2 was still held by another export, %3, "
                                           "after %4 of waiting. No image was saved.\n")
                                .arg(picture, out, other.holderText(),
                                     seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("0 seconds")));
        QCOMPARE(ended.out, QStringLiteral("Sliced 0 of 1 picture: 0 files written into %1.\n").arg(out));
        QCOMPARE(AllEntries(out), QStringList{".slicora.lock"});
    }

    // The window's export waits too, its progress dialog saying so and
    // naming the holder; Cancel ends the wait as a cancel, "Stop waiting"
    // with the holder named.
    void windowWaitsAndCanBeCancelled_data()
    {
        QTest::addColumn<QString>("end"); // "release", "cancel" or "stop waiting"
        QTest::addRow("until the other export ends") << "release";
        QTest::addRow("cancelled while waiting") << "cancel";
        QTest::addRow("stopped waiting") << "stop waiting";
    }

    void windowWaitsAndCanBeCancelled()
    {
        QFETCH(QString, end);
        // True for "stop waiting" as well as for "cancel", which is why the checks at the end ask
        // for "stop waiting" first.
        const bool cancel = end != "release";
        CoveringFixture::Page p(QSize(40, 30));
        p.page.RefreshResult();
        QTemporaryDir out;
        TestSupport::LockHolder other(out.path());
        QVERIFY(other.waitUntilLocked());
        TestSupport::UrlRecorder folderOpened{{QStringLiteral("file")}};

        // Polls until the dialog shows the wait, then acts once.
        bool seen = false;
        // SaveOutputImages returns only when the export has ended, so the dialog has to be worked
        // from a timer that fires while that call is running.
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = p.page.findChild<QProgressDialog*>();
            // Ticks before the dialog shows exactly the waiting text do nothing, and neither do
            // ticks after the one that acted.
            if (seen || !dialog || !dialog->isVisible()
                || dialog->labelText() != ParallelExport::WaitingText(other.holderText()))
                return;
            auto* stop = dialog->findChild<QPushButton*>(QStringLiteral("stopWaiting"));
            if (!stop || !stop->isVisible())
                return;
            // Set before the click, so that a tick arriving while the click is handled does not
            // act a second time.
            seen = true;
            // The lock file begins with a dot and is not listed without QDir::Hidden, so the list
            // is empty although the folder is locked.
            QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
            // Beside Cancel, inside the dialog.
            QVERIFY(dialog->rect().contains(stop->geometry()));
            // Without a name, findChild gives the first push button it finds, which is taken as
            // Cancel here. "Stop waiting" has its own object name and must end to the left of it,
            // at the same height.
            QVERIFY(stop->geometry().right() < dialog->findChild<QPushButton*>()->geometry().left());
            QCOMPARE(stop->y(), dialog->findChild<QPushButton*>()->y());
            if (end == "cancel")
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            else if (end == "stop waiting")
                QTest::mouseClick(stop, Qt::LeftButton);
            else
                other.release();
        });
        driver.start();
        TestSupport::MessageBoxCatcher boxes;
        const bool saved = p.page.SaveOutputImages(out.path());
        driver.stop();

        // Without this, an export that ignored the lock would pass the "release" case, as its
        // files and return value would be the same.
        QVERIFY(seen);
        QCOMPARE(saved, !cancel);
        if (end == "stop waiting") {
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The folder %1 was held by another export, %2, when "
                                                               "the wait for it was stopped. No image was saved.")
                                                    .arg(out.path(), other.holderText())});
            QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
            QVERIFY(folderOpened.urls.isEmpty());
        } else if (cancel) {
            QCOMPARE(boxes.texts(), QStringList{"The export was cancelled. No file was written."});
            QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
            QVERIFY(folderOpened.urls.isEmpty());
        } else {
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
            QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{"manifest.json", "picture_0_0.png"}));
            // The folder is opened once, and only for the export that wrote its files; the two
            // ended waits open nothing.
            QCOMPARE(folderOpened.urls, QList<QUrl>{QUrl::fromLocalFile(out.path())});
        }
    }

    // A SIGKILL part way through: the old manifest is gone already, so the
    // folder says its set is incomplete, every image there is whole, and the
    // next export removes the partial files the kill left.
    void killedExportIsCleanedUpByTheNext()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        // Four outputs of 2048 by 2048 from a noise picture keep the second run writing long
        // enough for the kill to land in the middle.
        const QString picture = TestSupport::SaveImage(dir.path(), "stage.png", NoisePicture(1024, 1024, 7));
        const QString config = WriteConfiguration(
            dir.filePath("set-up.dat"),
            TestSupport::CoveringRoot(picture, {{"OutputW", "2048"}, {"OutputH", "2048"}}));
        // A complete first export, so that there is an old manifest to go missing and there are
        // old images to compare with.
        QCOMPARE(TestSupport::RunExporter({config, out}).exitCode, 0);
        QVERIFY(QFileInfo::exists(QDir(out).filePath("manifest.json")));
        QMap<QString, QByteArray> earlier;
        for (const QString& name : QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files))
            earlier.insert(name, ReadBytes(QDir(out).filePath(name)));

        ExporterProcess run;
        // The other quality changes how the PNG files are compressed but not their pixels, so a
        // rewritten image may differ in bytes from the earlier one and still be right.
        run.start({"--quality", "50", config, out});
        // Killed as soon as a file is being written.
        while (Temporaries(out).isEmpty() && run.state() == QProcess::Running)
            QTest::qWait(1);
        // The loop above also ends when the run does. In that case there is nothing left to
        // signal, and the test fails here instead of waiting for ever.
        QVERIFY2(run.signalRunning(SIGKILL), "the export ended before it could be killed");
        QCOMPARE(run.finish().signal, SIGKILL);

        QVERIFY(!QFileInfo::exists(QDir(out).filePath("manifest.json")));
        for (auto it = earlier.cbegin(); it != earlier.cend(); ++it) {
            // The earlier file, or a whole new one of the same pixels.
            const QByteArray now = ReadBytes(QDir(out).filePath(it.key()));
            // The bytes are compared first, and the images are decoded only if those differ. A
            // file cut off by the kill would match in neither way.
            QVERIFY2(now == it.value() || QImage::fromData(now) == QImage::fromData(it.value()), qPrintable(it.key()));
        }
        // Only reported, not checked, because the number depends on the moment the kill arrives.
        qInfo("partial files left by the kill: %d", int(Temporaries(out).size()));

        // That this run ends with status 0 also shows that the lock of a killed export does not
        // keep the next one out.
        QCOMPARE(TestSupport::RunExporter({config, out}).exitCode, 0);
        QVERIFY(Temporaries(out).isEmpty());
        QCOMPARE(AllEntries(out), (QStringList{"manifest.json", "stage_0_0.png", "stage_0_1.png", "stage_1_0.png",
                                               "stage_1_1.png"}));
    }

    // SIGTERM while files are written: those being written are finished,
    // no other is started, no manifest describes the unfinished set, and the
    // program ends by the signal after saying which files it wrote.
    void stoppedWhileWritingFinishesItsFiles()
    {
        // Must equal ScreenW times ScreenH in the configuration below, 6 x 6 = 36.
        const int outputs = 36;
        if (UsableProcessors() >= outputs)
            QSKIP("every output is written at once on this machine: none is left to stop");
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        const QString picture = TestSupport::SaveImage(dir.path(), "stage.png", NoisePicture(1024, 1024, 11));
        const QString config = WriteConfiguration(
            dir.filePath("set-up.dat"),
            TestSupport::CoveringRoot(picture, {{"ScreenW", "6"}, {"ScreenH", "6"}, {"OutputW", "1024"},
                                                {"OutputH", "1024"}}));
        // On one processor and at the slowest quality the export lasts
        // seconds however loaded the machine is, so the stop lands while
        // files are being written.
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        QVERIFY(sched_getaffinity(0, sizeof(allowed), &allowed) == 0);
        int cpu = 0;
        // Finds the first processor this process may run on: with 4 and 5 allowed it stops at 4.
        // Processor 0 cannot be taken for granted, as a container may leave it out. The loop ends
        // because a running process has at least one.
        while (!CPU_ISSET(cpu, &allowed))
            ++cpu;
        ExporterProcess run;
        // taskset starts slicora-export bound to that single processor, with the arguments in the
        // last list.
        run.startWrapped(QStringLiteral("taskset"), {QStringLiteral("-c"), QString::number(cpu)},
                         {QStringLiteral("--quality"), QStringLiteral("50"), config, out});
        while (Temporaries(out).isEmpty() && run.state() == QProcess::Running)
            QTest::qWait(1);
        QVERIFY2(run.signalRunning(SIGTERM), "the export ended before it could be stopped");
        const ExporterRun ended = run.finish();

        QCOMPARE(ended.signal, int(SIGTERM));
        // Unlike after SIGKILL, no partial file may be left, because the files being written are
        // finished before the program ends.
        QVERIFY(Temporaries(out).isEmpty());
        QVERIFY(!QFileInfo::exists(QDir(out).filePath("manifest.json")));
        const QStringList written = QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        // At least one file and at most 35: the stop came after the writing began and before the
        // set was complete.
        QVERIFY(!written.isEmpty() && written.size() < outputs);
        QStringList lines;
        for (const QString& name : written) {
            // An image that cannot be read is null and has the size 0 x 0, so this checks more
            // than the file's presence.
            QCOMPARE(QImage(QDir(out).filePath(name)).size(), QSize(1024, 1024));
            lines.append(QDir(out).filePath(name));
        }
        QVERIFY2(ended.err.contains(QStringLiteral("The export was cancelled. These files were written:")),
                 qPrintable(ended.err));
        // The message gives each written file a line of its own, indented by two spaces.
        for (const QString& path : qAsConst(lines))
            QVERIFY2(ended.err.contains(QStringLiteral("\n  ") + path), qPrintable(path));
    }

    // A real full disk (a small file system of a mount namespace of its
    // own): the system's words with each file, never the encoder's.
    void fullDiskSaysNoSpaceLeft()
    {
        QProcess probe;
        // Tries the same kind of namespace with a command that does nothing. Where unshare is not
        // installed or the system refuses it, the test is skipped and not failed.
        probe.start(QStringLiteral("unshare"), {"--user", "--map-root-user", "--mount", "true"});
        if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("mount namespaces are not available to this user");
        QTemporaryDir dir;
        // The space in the name also tests the quoting in the shell command below.
        const QString out = dir.filePath("small disk");
        QVERIFY(QDir().mkpath(out));
        // Four outputs of 400 by 300 pixels hold 4 x 360,000 = 1,440,000 bytes of colour, against
        // a disk of 256 x 1024 = 262,144. Noise keeps the compression from making up the
        // difference.
        const QString picture = TestSupport::SaveImage(dir.path(), "stage.png", NoisePicture(400, 300, 3));
        const QString config = WriteConfiguration(dir.filePath("set-up.dat"),
                                                  TestSupport::CoveringRoot(picture, {{"OutputW", "400"},
                                                                                      {"OutputH", "300"}}));

        ExporterProcess run;
        // sh takes the first argument after its script as $0, which is the folder to mount on, and
        // the rest as "$@", the exporter with its own arguments. exec puts the exporter in the
        // shell's place, so the exit status is its own. The mount exists only in the new
        // namespace.
        run.startWrapped(QStringLiteral("unshare"),
                         {"--user", "--map-root-user", "--mount", "sh", "-c",
                          "mount -t tmpfs -o size=256k slicora \"$0\" && exec \"$@\"", out},
                         {config, out});
        const ExporterRun ended = run.finish();

        QCOMPARE(ended.exitCode, 1);
        QVERIFY2(!ended.err.contains(QStringLiteral("libpng")), qPrintable(ended.err));
        const QStringList lines = ended.err.split('\n', Qt::SkipEmptyParts);
        // A heading and at least one file. How many files still fit is not fixed, so their number
        // is not checked.
        QVERIFY2(lines.size() >= 2, qPrintable(ended.err));
        QCOMPARE(lines.first(),
                 QStringLiteral("slicora-export: %1: These files could not be written:").arg(picture));
        for (const QString& line : lines.mid(1)) {
            QVERIFY2(line.startsWith(QStringLiteral("  ") + out + QLatin1Char('/'))
                         && line.endsWith(QStringLiteral(": No space left on device")),
                     qPrintable(line));
        }
    }

    // A prefix from a file longer than the field takes is shown whole; once
    // the user has shortened it, the field's limit holds again.
    void longPrefixFieldShortenedByTheUser()
    {
        CoveringFixture::Page p(QSize(40, 30));
        QJsonObject root = TestSupport::CoveringRoot(p.picturePath, {{"OutputFilePrefix", QString(40, 'x')}});
        p.page.ReadConfiguration(root);
        auto* field = p.control<QLineEdit>("lineEditBaseName");
        // QLineEdit cuts text that is set beyond its maximum length, so 40 characters here mean
        // that reading the configuration did not apply the limit of 32.
        QCOMPARE(field->text(), QString(40, 'x'));
        field->setFocus();
        // The cursor goes into the middle, so that a jump to either end would be noticed. Eight
        // deletions from 20 leave it at 12 and the text at 40 - 8 = 32 characters.
        field->setCursorPosition(20);
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString(32, 'x'));
        // Bringing the limit back must not move the cursor while the user is typing.
        QCOMPARE(field->cursorPosition(), 12);
        // The field is full again at 32 characters, so none of the four typed letters may get in.
        QTest::keyClicks(field, QStringLiteral("more"));
        QCOMPARE(field->text(), QString(32, 'x'));
    }
};

// Gives the program a main() that builds the application object the window tests need and then
// runs the slots of the class above.
QTEST_MAIN(TestHostileFolders)
#include "tst_hostilefolders.moc"

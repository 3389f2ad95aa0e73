// slicora-export, run as a program on small set-ups saved by the window.
#include "cli/PictureFolders.h"
#include "engine/export/ParallelExport.h"
#include "shell/MainWindow.h"
#include "support/ConfigurationRoots.h"
#include "support/ExporterProcess.h"
#include "support/HostilePictures.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

using FileContents = QMap<QString, QByteArray>; // file name -> bytes
using StringMap = QMap<QString, QString>;

using Run = TestSupport::ExporterRun;
using TestSupport::CanvasOutput;
using TestSupport::CanvasRoot;
using TestSupport::CoveringRoot;
using TestSupport::RunExporter;

// Maps the names of the files directly in i_Folder to their bytes. Subfolders and hidden files are
// not listed. A file that cannot be opened is left out, so it shows up later as a missing name in
// Difference. A folder that does not exist gives an empty map, so two missing folders would
// compare as equal; callers therefore check the expected side for something they know must be
// there.
FileContents ReadFolder(const QString& i_Folder)
{
    FileContents contents;
    for (const QFileInfo& info : QDir(i_Folder).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            contents.insert(info.fileName(), file.readAll());
    }
    return contents;
}

// Empty when both folders hold the same files with the same bytes;
// otherwise what differs, for the failure message.
QString Difference(const FileContents& i_Actual, const FileContents& i_Expected)
{
    // QMap keeps its keys sorted, so this compares the sets of names whatever order the files were
    // read in. Past this point both maps hold the same keys, and value() below cannot fall back to
    // an empty array for a missing file.
    if (i_Actual.keys() != i_Expected.keys()) {
        return QStringLiteral("files %1, expected %2")
            .arg(i_Actual.keys().join(", "), i_Expected.keys().join(", "));
    }
    for (auto it = i_Expected.cbegin(); it != i_Expected.cend(); ++it) {
        if (i_Actual.value(it.key()) != it.value()) {
            QString text = QStringLiteral("%1 differs").arg(it.key());
            // JSON is readable, so both texts go into the message. For other files, the PNGs above
            // all, only the name is given, as their bytes would tell nothing in a test log. The
            // first difference ends the search.
            if (it.key().endsWith(".json"))
                text += ":\n" + QString::fromUtf8(i_Actual.value(it.key())) + "\nexpected:\n" + QString::fromUtf8(it.value());
            return text;
        }
    }
    return QString();
}

// Every file under i_Folder, by its path relative to it.
FileContents ReadTree(const QString& i_Folder)
{
    FileContents contents;
    // QDir::Hidden makes a leftover hidden file count as a difference as well. Folders are not
    // listed themselves, so an empty one goes unnoticed here; the sequence test counts the folders
    // separately with Subfolders.
    QDirIterator files(i_Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            contents.insert(QDir(i_Folder).relativeFilePath(path), file.readAll());
    }
    return contents;
}

QStringList Subfolders(const QString& i_Folder)
{
    // The order is by name with capitals before small letters, so "Stage-2" comes before "stage".
    // Expected lists have to be written in that order.
    return QDir(i_Folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Replaces whatever i_Path held. The file is closed when the function returns, so a program
// started afterwards reads the complete text. A QVERIFY that fails in a helper like this one
// leaves just the helper: the failure is recorded, but the calling test goes on to its next
// statement.
void WriteText(const QString& i_Path, const QByteArray& i_Text)
{
    QFile file(i_Path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(i_Text);
}

QByteArray Json(const QJsonObject& i_Root)
{
    // QJsonObject writes its keys in sorted order, so equal objects give equal text. The tests
    // also rely on the keys standing in quotes here when they search this text for a member.
    return QJsonDocument(i_Root).toJson();
}

// A hand-made set-up goes through the window's load and save, so the file
// the program reads is one the pages wrote themselves.
void SaveThroughWindow(const QJsonObject& i_Root, const QString& i_Config)
{
    // The draft lies beside the final file under a name of its own, so the window reads one file
    // and writes another. It is removed at the end, leaving just the file the window saved.
    const QString draft = i_Config + QStringLiteral(".draft");
    WriteText(draft, Json(i_Root));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The catcher has to exist before the load, so that a box raised by the load or by the save is
    // noted. Any box fails the test with its text as the message, because a set-up the window
    // complained about is not the one the test meant to save.
    TestSupport::MessageBoxCatcher boxes;
    QVERIFY(window.LoadConfigurationFile(draft));
    QVERIFY(window.SaveConfigurationFile(i_Config));
    QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.texts().join('\n')));
    QFile::remove(draft);
}

// What the window writes for that file: loaded through the File menu's code,
// then the page's "Save image(s) as PNG..." after the folder dialog.
void ExportThroughWindow(const QString& i_Config, bool i_Canvas, const QString& i_Folder)
{
    // The folder is made here, since SaveOutputImages is called directly with it and no folder
    // dialog runs that would have offered an existing one.
    QVERIFY(QDir().mkpath(i_Folder));
    // Records the addresses of scheme "file" that are opened while it lives. It is created ahead
    // of the window so that it is in place for the whole export; the last check of the function
    // then demands exactly one such opening, the one for the finished export.
    TestSupport::UrlRecorder folderOpened{{QStringLiteral("file")}};
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TestSupport::MessageBoxCatcher boxes;
    QVERIFY(window.LoadConfigurationFile(i_Config));
    // Both pages live in the same window, and the loaded file sets up the one asked for here. The
    // flag has to agree with the --canvas or --covering the test later gives the program, or two
    // different pages would be compared.
    if (i_Canvas)
        QVERIFY(window.findChild<PAGE_CANVAS_OPTION*>()->SaveOutputImages(i_Folder));
    else
        QVERIFY(window.findChild<PAGE_COVERING_OPTION*>()->SaveOutputImages(i_Folder));
    QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.texts().join('\n')));
    QCOMPARE(folderOpened.urls.size(), 1);
}

// The lines the program prints on standard output for these files: the
// images in writing order, which the manifest keeps, then the manifest.
QString WrittenLines(const QString& i_Folder, const FileContents& i_Files)
{
    QString lines;
    // A JSON array keeps its order, unlike the sorted map i_Files, which is why the names are
    // taken from the manifest and not from the keys. Without a readable manifest the array is
    // empty, and the result is the manifest's line alone.
    const QJsonArray entries =
        QJsonDocument::fromJson(i_Files.value(QStringLiteral("manifest.json"))).object().value("files").toArray();
    for (const QJsonValue& entry : entries) {
        // For a folder /t/out and an entry named stage_0_0.png this adds the line
        // "/t/out/stage_0_0.png", in the separators of the platform, as the program prints it.
        lines += QDir::toNativeSeparators(i_Folder + QLatin1Char('/') + entry.toObject().value("name").toString())
            + QLatin1Char('\n');
    }
    return lines + QDir::toNativeSeparators(i_Folder + QStringLiteral("/manifest.json")) + QLatin1Char('\n');
}

// Whether process i_Process has i_Path open, as its descriptors say.
bool HasOpen(qint64 i_Process, const QString& i_Path)
{
    // The links under /proc hold resolved paths. A temporary folder reached through a symbolic
    // link would never match them by its plain name, so the path is resolved first. The file has
    // to exist for that.
    const QString canonical = QFileInfo(i_Path).canonicalFilePath();
    // On Linux this folder holds one symbolic link for each open descriptor of the process. When
    // the process has ended the folder is gone, the listing is empty and the answer is false, so a
    // caller that waits on this must also watch for the end of the process.
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(i_Process));
    for (const QFileInfo& descriptor : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (descriptor.symLinkTarget() == canonical)
            return true;
    }
    return false;
}

} // namespace

// QTest stores the values of a data column by their meta type, which addColumn<StringMap> and
// QFETCH need. The macro specialises a Qt template, so it has to stand at global scope, outside
// the unnamed namespace where the alias is declared.
Q_DECLARE_METATYPE(StringMap)

class TestBatchExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this slot once, before the first test, so the preparation holds for every window
    // the tests make.
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    // Rows for sameFilesAsTheWindow. The covering set-ups give their values as text, "1" or "-5",
    // while the canvas ones use JSON booleans and numbers; a new row has to follow the form of its
    // page. The placeholder is needed because the picture's folder is made anew for each row,
    // after this function has run.
    void sameFilesAsTheWindow_data()
    {
        QTest::addColumn<bool>("canvas");
        QTest::addColumn<QJsonObject>("setUp"); // "%PICTURE%" stands for the picture's path
        const QString picture = QStringLiteral("%PICTURE%");
        // A positive covering is an overlap and a negative one a gap: the columns overlap by 6 and
        // then by 4 pixels, while the rows are 5 pixels apart. The typed prefix replaces the
        // picture's name in the file names.
        QTest::addRow("covering, fullscreen 3 x 2 with overlaps and a gap, typed prefix")
            << false
            << CoveringRoot(picture, {{"ScreenW", "3"}, {"CoveringHorizontal1", "6"}, {"CoveringHorizontal2", "4"},
                                      {"CoveringVertical1", "-5"}, {"OutputFilePrefix", "wall"}});
        QTest::addRow("covering, one to one centred on transparent, cropped")
            << false
            << CoveringRoot(picture, {{"IsFullScreen", "0"}, {"IsOriginalSize", "1"},
                                      {"IsColorBackground", "0"}, {"IsTransparentBackground", "1"},
                                      {"IsCropped", "1"}, {"CropLeft", "7"}, {"CropBottom", "5"}});
        QTest::addRow("covering, custom size at a custom position, quality 50")
            << false
            << CoveringRoot(picture, {{"IsFullScreen", "0"}, {"IsCustomSize", "1"}, {"CustomSizeWidth", "50"},
                                      {"CustomSizeHeight", "33"}, {"IsCentered", "0"}, {"IsCustomPosition", "1"},
                                      {"CustomPosWidth", "25"}, {"CustomPosHeight", "-4"},
                                      {"PictureQuality", "50"}});
        QTest::addRow("covering, 2 x 2 blended with masks and a black level")
            << false
            << CoveringRoot(picture, {{"ScreenW", "2"}, {"ScreenH", "2"}, {"CoveringHorizontal1", "12"},
                                      {"CoveringVertical1", "9"}, {"IsBlendEnabled", "1"}, {"BlendCurve", "smooth"},
                                      {"BlendGamma", "2.4"}, {"BlendBlackLevel", "10"},
                                      {"IsBlendMaskWritten", "1"}});
        // The two outputs touch without overlapping: "Left" spans 0 to 200 and "Right" starts at
        // 200. No prefix is typed, so the file names come from the picture, whose name
        // stage.v1.png has a second full stop in it.
        QTest::addRow("canvas, two outputs, picture name as prefix")
            << true
            << CanvasRoot(picture, {CanvasOutput(0, "Left", {0, 0, 200, 420}),
                                    CanvasOutput(1, "Right", {200, 0, 200, 420})});
        // The picture is 97 x 61 and is placed at 30, 25 without scaling, so it ends at 127, 86 at
        // most. The output "Off" starts at 300, 300 and holds nothing of it: both programs must
        // agree on an output of background alone too.
        QTest::addRow("canvas, one to one at a position on transparent, cropped, typed prefix")
            << true
            << CanvasRoot(picture,
                          {CanvasOutput(0, "Output 1", {10, 20, 64, 36}), CanvasOutput(1, "Off", {300, 300, 50, 50})},
                          {{"IsFullScreen", false}, {"IsOriginalSize", true}, {"IsCentered", false},
                           {"IsCustomPosition", true}, {"CustomPosWidth", 30}, {"CustomPosHeight", 25},
                           {"IsColorBackground", false}, {"IsTransparentBackground", true}, {"IsCropped", true},
                           {"CropLeft", 3}, {"CropTop", 2}, {"OutputFilePrefix", "Stage"}});
        QTest::addRow("covering, fit on 2 x 2 with overlaps, panels turned a quarter")
            << false
            << CoveringRoot(picture, {{"ScreenW", "2"}, {"ScreenH", "2"}, {"CoveringHorizontal1", "6"},
                                      {"IsFullScreen", "0"}, {"IsFit", "1"}, {"OutputRotation", "90"}});
        QTest::addRow("covering, fill cropped, panels upside down")
            << false
            << CoveringRoot(picture, {{"ScreenW", "3"}, {"IsFullScreen", "0"}, {"IsFill", "1"},
                                      {"IsCropped", "1"}, {"CropLeft", "20"}, {"OutputRotation", "180"}});
        // On the canvas a turn belongs to a single output, so it goes into that output's object;
        // the covering page has one OutputRotation for all its panels.
        QJsonObject turned = CanvasOutput(1, "Right", {200, 0, 200, 420});
        turned.insert("Rotation", 270);
        QTest::addRow("canvas, fill, one output turned")
            << true
            << CanvasRoot(picture, {CanvasOutput(0, "Left", {0, 0, 200, 420}), turned},
                          {{"IsFullScreen", false}, {"IsFill", true}});
        QTest::addRow("canvas, fit placed by hand")
            << true
            << CanvasRoot(picture, {CanvasOutput(0, "Left", {0, 0, 200, 420}), CanvasOutput(1, "Right", {200, 0, 200, 420})},
                          {{"IsFullScreen", false}, {"IsFit", true}, {"IsCentered", false},
                           {"IsCustomPosition", true}, {"CustomPosWidth", 0}, {"CustomPosHeight", 12}});
    }

    // Byte for byte, manifest included.
    void sameFilesAsTheWindow()
    {
        // The window's export is the reference. The set-up is saved by the window, exported by the
        // window into one folder and by the program into another, and then the files, their
        // resolution, the standard output and the exit status are compared.
        QFETCH(bool, canvas);
        QFETCH(QJsonObject, setUp);
        QTemporaryDir dir;
        QImage picture = TestSupport::MakePatternImage(97, 61);
        // One pixel gets an alpha of 99 where 255 is opaque, and a colour that stands apart from
        // its neighbours, so the slices are compared on more than the regular pattern.
        picture.setPixel(40, 30, qRgba(200, 100, 50, 99));
        const QString picturePath = TestSupport::SaveImage(dir.path(), QStringLiteral("stage.v1.png"), picture);
        const QString config = dir.filePath(QStringLiteral("wall.dat"));
        // The placeholder is replaced in the JSON text, which is then parsed again. The path goes
        // in unescaped, so it must hold no quotation mark or backslash; otherwise the text would
        // no longer parse and an empty set-up would be saved.
        SaveThroughWindow(QJsonDocument::fromJson(Json(setUp).replace("%PICTURE%", picturePath.toUtf8())).object(),
                          config);
        const QString expected = dir.filePath(QStringLiteral("window"));
        ExportThroughWindow(config, canvas, expected);

        // None of these nested folders exists yet: the program has to make the whole chain by
        // itself, whereas the window was given a folder made beforehand.
        const QString out = dir.filePath(QStringLiteral("out/made/by/the/program"));
        const Run run = RunExporter({canvas ? "--canvas" : "--covering", config, out});
        // Standard error is compared before the status, so that a failing run shows the program's
        // own words in the log and not just a number.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const FileContents files = ReadFolder(expected);
        // Guards the comparison below: if the window had written nothing, a program that also
        // wrote nothing would pass as equal.
        QVERIFY(files.contains(QStringLiteral("manifest.json")));
        // A turn in the set-up reached the files through the window's own save.
        const bool turns = setUp.contains("OutputRotation") || Json(setUp).contains("\"Rotation\"");
        // The manifest must speak of a rotation exactly when the set-up has one. The quotation
        // marks in the search for "Rotation" keep it from matching inside "OutputRotation", which
        // the first condition deals with.
        QCOMPARE(files.value(QStringLiteral("manifest.json")).contains("\"rotation\""), turns);
        // This screen is not of 96 dots per inch, the files are.
        QVERIFY(QImage(1, 1, QImage::Format_ARGB32).dotsPerMeterX() != ParallelExport::kDotsPerMeter);
        // 96 dots per inch are about 3780 dots per metre, and the 144 that main sets are about
        // 5669. An image that took over the screen's resolution would therefore fail here, even if
        // the window and the program made the same mistake together.
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (it.key().endsWith(QStringLiteral(".png"))) {
                const QImage image = QImage::fromData(it.value());
                QCOMPARE(image.dotsPerMeterX(), ParallelExport::kDotsPerMeter);
                QCOMPARE(image.dotsPerMeterY(), ParallelExport::kDotsPerMeter);
            }
        }
        // The first call decides and the second gives the message, which names the first file that
        // differs.
        QVERIFY2(Difference(ReadFolder(out), files).isEmpty(), qPrintable(Difference(ReadFolder(out), files)));
        // The number of files includes the manifest: a grid of 3 x 2 without masks gives 6 images
        // and is reported as 7 files. The lines come from the window's manifest but carry the
        // program's folder.
        QCOMPARE(run.out, WrittenLines(out, files)
                              + QStringLiteral("Sliced 1 of 1 picture: %1 files written into %2.\n")
                                    .arg(files.size())
                                    .arg(QDir::toNativeSeparators(out)));
    }

    // Gaps set with both "All" buttons survive the saved file.
    void allCoveringsReachTheProgram()
    {
        QTemporaryDir dir;
        const QString picturePath = TestSupport::SaveImage(dir.path(), QStringLiteral("stage.png"),
                                                           TestSupport::MakePatternImage(97, 61));
        const QString config = dir.filePath(QStringLiteral("wall.dat"));
        {
            // The block ends the window's life before the program starts, so the program can get
            // the values from the saved file alone.
            MainWindow window;
            auto* page = window.findChild<PAGE_COVERING_OPTION*>();
            TestSupport::MessageBoxCatcher boxes;
            page->ReadConfiguration(CoveringRoot(picturePath, {}));
            // Both buttons are clicked before their boxes are set, so the values are typed while
            // the buttons' choice is already in force. The set-up is read straight into the page
            // first, without a file, as it holds no coverings of its own.
            for (const char* name : {"pushButtonCoveringHorizontal", "pushButtonCoveringVertical"})
                page->findChild<QPushButton*>(QLatin1String(name))->click();
            page->findChild<QSpinBox*>(QStringLiteral("spinBoxCoveringHorizontal_X"))->setValue(-6);
            page->findChild<QSpinBox*>(QStringLiteral("spinBoxCoveringVertical_X"))->setValue(4);
            QVERIFY(window.SaveConfigurationFile(config));
            QVERIFY(boxes.seen().isEmpty());
        }
        const QString out = dir.filePath(QStringLiteral("out"));
        const Run run = RunExporter({"--covering", config, out});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject manifest =
            QJsonDocument::fromJson(ReadFolder(out).value(QStringLiteral("manifest.json"))).object();
        // The grid is 2 x 2 with outputs of 40 x 30. The horizontal value -6 is a gap and widens
        // the screen to 2 * 40 + 6 = 86; the vertical value 4 is an overlap and lowers it to 2 *
        // 30 - 4 = 56. Had a value been lost in the file, the size would be 80 or 60.
        QCOMPARE(manifest.value("screen").toObject(), (QJsonObject{{"width", 86}, {"height", 56}}));
    }

    void severalPictures_data()
    {
        QTest::addColumn<bool>("canvas");
        QTest::addRow("covering") << false;
        QTest::addRow("canvas") << true;
    }

    // Each picture in a folder of its own, named after it, with its own
    // manifest; the same files the window writes for that picture.
    void severalPictures()
    {
        QFETCH(bool, canvas);
        QTemporaryDir dir;
        // Two subfolders are needed because the first two pictures are to have base names that are
        // equal but for case, as pictures gathered from several folders may.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")) && QDir(dir.path()).mkpath(QStringLiteral("b")));
        const QStringList pictures{
            TestSupport::SaveImage(dir.filePath("a"), "stage.png", TestSupport::MakePatternImage(80, 60)),
            TestSupport::SaveImage(dir.filePath("b"), "Stage.final.png", TestSupport::MakePatternImage(64, 48)),
            TestSupport::SaveImage(dir.path(), "wall.png", TestSupport::MakePatternImage(50, 90)),
        };
        // The picture saved in the set-up. Pictures given with --image take its place, so no
        // folder named "own" may appear in the output.
        const QString own = TestSupport::SaveImage(dir.path(), "own.png", TestSupport::MakePatternImage(10, 10));
        const QJsonObject setUp = canvas ? CanvasRoot(own, {CanvasOutput(0, "A", {0, 0, 150, 100}),
                                                            CanvasOutput(1, "B", {150, 100, 250, 320})})
                                         : CoveringRoot(own, {{"CoveringHorizontal1", "5"}});
        const QString config = dir.filePath(QStringLiteral("wall.dat"));
        SaveThroughWindow(setUp, config);

        const QString out = dir.filePath(QStringLiteral("out"));
        // The long and the short form of the option are mixed on purpose of the check: both add to
        // one list, and the order on the command line is the order of the pictures.
        const Run run = RunExporter({canvas ? "--canvas" : "--covering", "--image", pictures.at(0), "--image",
                                     pictures.at(1), "-i", pictures.at(2), config, out});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // The folders in the order of the pictures. The base name ends at the first full stop, so
        // Stage.final.png gives "Stage"; that equals "stage" when case is ignored and becomes
        // "Stage-2". The next line lists the same folders sorted by name.
        const QStringList folders{"stage", "Stage-2", "wall"};
        QCOMPARE(Subfolders(out), (QStringList{"Stage-2", "stage", "wall"}));
        // With several pictures nothing is written directly into the output folder, not even a
        // common manifest.
        QVERIFY(ReadFolder(out).isEmpty());
        QString lines;
        int fileCount = 0;
        for (int i = 0; i < pictures.size(); ++i) {
            // The window's export of the same set-up with that picture.
            QJsonObject root = QJsonDocument::fromJson([&] {
                QFile file(config);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            }()).object();
            if (canvas) {
                // A QJsonObject taken out of another is a copy, so the changed page has to be put
                // back into the root. The covering page has its PicturePath at the root itself.
                QJsonObject page = root.value("CanvasPage").toObject();
                page.insert("PicturePath", pictures.at(i));
                root.insert("CanvasPage", page);
            } else {
                root.insert("PicturePath", pictures.at(i));
            }
            const QString single = dir.filePath(QStringLiteral("single%1.dat").arg(i));
            WriteText(single, Json(root));
            const QString expected = dir.filePath(QStringLiteral("window/%1").arg(i));
            ExportThroughWindow(single, canvas, expected);
            const FileContents files = ReadFolder(expected);
            const FileContents made = ReadFolder(QDir(out).filePath(folders.at(i)));
            QVERIFY2(Difference(made, files).isEmpty(), qPrintable(Difference(made, files)));
            // Makes sure that the reference really is of this picture. Had the window kept
            // own.png, the comparison would be against the wrong export.
            QVERIFY(QJsonDocument::fromJson(files.value("manifest.json"))
                        .object()
                        .value("picture")
                        .toObject()
                        .value("path")
                        .toString()
                    == pictures.at(i));
            lines += WrittenLines(QDir(out).filePath(folders.at(i)), files);
            fileCount += files.size();
        }
        // The three pictures share one summary line, and the count takes in their three manifests:
        // (4 + 1) * 3 = 15 files for the covering grid of 2 x 2 and (2 + 1) * 3 = 9 for the canvas
        // with two outputs.
        QCOMPARE(run.out, lines + QStringLiteral("Sliced 3 of 3 pictures: %1 files written into %2.\n")
                                      .arg(fileCount)
                                      .arg(QDir::toNativeSeparators(out)));
    }

    void sequenceSameFilesAsTheWindow_data()
    {
        QTest::addColumn<bool>("canvas");
        QTest::addColumn<QJsonObject>("setUp"); // "%PICTURE%" stands for the first frame's path
        const QString picture = QStringLiteral("%PICTURE%");
        QTest::addRow("covering, 2 x 2 blended with masks, turned a quarter")
            << false
            << CoveringRoot(picture, {{"ScreenW", "2"}, {"ScreenH", "2"}, {"CoveringHorizontal1", "12"},
                                      {"IsBlendEnabled", "1"}, {"IsBlendMaskWritten", "1"},
                                      {"OutputRotation", "90"}, {"OutputFilePrefix", "wall"}});
        QJsonObject turned = CanvasOutput(1, "Right", {200, 0, 200, 420});
        turned.insert("Rotation", 270);
        QTest::addRow("canvas, one output turned")
            << true << CanvasRoot(picture, {CanvasOutput(0, "Left", {0, 0, 200, 420}), turned});
    }

    // "Load image sequence..." and the export in the window write the files
    // slicora-export --sequence writes, byte for byte, manifest included: a
    // folder per output, a file per frame.
    void sequenceSameFilesAsTheWindow()
    {
        QFETCH(bool, canvas);
        QFETCH(QJsonObject, setUp);
        QTemporaryDir dir;
        const QString frames = dir.filePath(QStringLiteral("frames"));
        QVERIFY(QDir().mkpath(frames));
        // The numbers have a hole between 4 and 9, so a sequence may not be taken for an unbroken
        // count. The changed pixel lies at the column of the frame's number, which makes the three
        // frames differ: swapped or repeated frames would show in the bytes.
        for (int number : {3, 4, 9}) {
            QImage frame = TestSupport::MakePatternImage(97, 61);
            frame.setPixel(number, 30, qRgba(200, 100, 50, 99));
            // The number is padded with zeros to four digits, so 3 gives shot_0003.png, the name
            // the set-up refers to as its picture.
            TestSupport::SaveImage(frames, QStringLiteral("shot_%1.png").arg(number, 4, 10, QLatin1Char('0')), frame);
        }
        const QString first = QDir(frames).filePath(QStringLiteral("shot_0003.png"));
        const QString config = dir.filePath(QStringLiteral("wall.dat"));
        SaveThroughWindow(QJsonDocument::fromJson(Json(setUp).replace("%PICTURE%", first.toUtf8())).object(), config);

        const QString expected = dir.filePath(QStringLiteral("window"));
        QVERIFY(QDir().mkpath(expected));
        {
            TestSupport::UrlRecorder folderOpened{{QStringLiteral("file")}};
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            TestSupport::MessageBoxCatcher boxes;
            QVERIFY(window.LoadConfigurationFile(config));
            if (canvas) {
                auto* page = window.findChild<PAGE_CANVAS_OPTION*>();
                // The sequence is opened after the configuration is loaded, because it takes the
                // place of the single picture named there. The label then has to report three
                // frames, which proves that the page holds the folder's frames and not just the
                // first one.
                QVERIFY(page->OpenSequence(frames));
                QCOMPARE(page->findChild<QLabel*>("labelImageSizeSource")->text(), QStringLiteral("97 x 61, 3 frames"));
                QVERIFY(page->SaveOutputImages(expected));
            } else {
                auto* page = window.findChild<PAGE_COVERING_OPTION*>();
                QVERIFY(page->OpenSequence(frames));
                QCOMPARE(page->findChild<QLabel*>("labelImageSize")->text(), QStringLiteral("97 x 61, 3 frames"));
                // The covering page is refreshed before it saves, so that its result belongs to
                // the sequence just opened. The canvas branch above saves without this step.
                page->RefreshResult();
                QVERIFY(page->SaveOutputImages(expected));
            }
            QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.texts().join('\n')));
            QCOMPARE(folderOpened.urls.size(), 1);
        }

        const QString out = dir.filePath(QStringLiteral("out"));
        const Run run = RunExporter({canvas ? "--canvas" : "--covering", "--sequence", frames, config, out});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // ReadTree and not ReadFolder, because the frames lie one level down, in a folder for each
        // output. With ReadFolder the comparison would see little more than the manifest.
        const FileContents files = ReadTree(expected);
        const FileContents made = ReadTree(out);
        QVERIFY2(Difference(made, files).isEmpty(), qPrintable(Difference(made, files)));
        const int outputs = canvas ? 2 : 4;
        QCOMPARE(Subfolders(out).size(), outputs);
        // Two canvas outputs give 2 * 3 + 1 = 7 files. The covering grid gives 4 * 3 images, 4
        // masks and the manifest, 17 in all: a mask is the same for every frame and is written
        // once per output.
        QCOMPARE(files.size(), outputs * 3 + (canvas ? 0 : 4) + 1);
        const QJsonObject manifest = QJsonDocument::fromJson(files.value("manifest.json")).object();
        // "last" is the number of the last frame and "count" is how many there are, so with the
        // frames 3, 4 and 9 they differ: 9 against 3.
        QCOMPARE(manifest.value("frames").toObject(), (QJsonObject{{"first", 3}, {"last", 9}, {"count", 3}}));
        QCOMPARE(manifest.value("picture").toObject().value("path").toString(), frames);
        QVERIFY(run.out.endsWith(QStringLiteral("Sliced 3 of 3 frames: %1 files written into %2.\n")
                                     .arg(files.size())
                                     .arg(QDir::toNativeSeparators(out))));
    }

    // A pattern and a range pick the frames; a frame of another size stops
    // the run with the status of a picture that cannot be loaded, the
    // frames before it written; --resume makes only what is missing.
    void sequenceFramesStopAndResume()
    {
        QTemporaryDir dir;
        const QString frames = dir.filePath(QStringLiteral("frames"));
        QVERIFY(QDir().mkpath(frames));
        // Frame 4 is made one pixel wider than the others, the smallest deviation there can be,
        // and it lies inside the chosen range with a good frame after it.
        for (int number = 1; number <= 5; ++number)
            TestSupport::SaveImage(frames, QStringLiteral("f%1.png").arg(number),
                                   TestSupport::MakePatternImage(number == 4 ? 41 : 40, 30));
        const QString config = dir.filePath(QStringLiteral("wall.dat"));
        SaveThroughWindow(CoveringRoot(QDir(frames).filePath("f1.png"), {{"ScreenW", "2"}, {"ScreenH", "1"}, {"OutputFilePrefix", "w"}}),
                          config);
        const QString out = dir.filePath(QStringLiteral("out"));
        // %d stands for the frame's number. QString::arg leaves it alone, since its own markers
        // are a per cent sign followed by a digit, so the pattern can be put into the expected
        // message as it is.
        const QString pattern = QDir(frames).filePath(QStringLiteral("f%d.png"));

        Run run = RunExporter({"--sequence", pattern, "--frames", "2-5", config, out});
        // The status is 4 even though files were written: a frame that does not fit counts as a
        // picture that cannot be loaded.
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.err, QStringLiteral("slicora-export: %1: Frame 4 of the sequence (%2) is 41 x 30 pixels, not "
                                         "the 40 x 30 of the first frame. The export stopped there; the frames "
                                         "before it were written.\n")
                              .arg(QDir::toNativeSeparators(pattern), QDir::toNativeSeparators(QDir(frames).filePath("f4.png"))));
        // Frames 2 and 3 for both outputs, numbered with five digits. Frame 1 is outside the
        // range, frame 5 was never reached, and there is no manifest because the export did not
        // come to its end.
        QCOMPARE(ReadTree(out).keys().join(", "), (QStringList{"w_0_0/w_0_0_00002.png", "w_0_0/w_0_0_00003.png",
                                                    "w_1_0/w_1_0_00002.png", "w_1_0/w_1_0_00003.png"}).join(", "));
        // The range 2-5 holds 4 frames, of which 2 were finished; with two outputs that makes 4
        // files.
        QVERIFY(run.out.endsWith(QStringLiteral("Sliced 2 of 4 frames: 4 files written into %1.\n")
                                     .arg(QDir::toNativeSeparators(out))));

        TestSupport::SaveImage(frames, QStringLiteral("f4.png"), TestSupport::MakePatternImage(40, 30));
        // The state after the stopped run, taken before the second run starts. The loop further
        // down checks that these files still have the same bytes after resuming.
        const FileContents before = ReadTree(out);
        run = RunExporter({"--sequence", pattern, "--frames", "2-5", "--resume", config, out});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const FileContents after = ReadTree(out);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        // Four frames for two outputs and the manifest, which is written now that the range is
        // complete: 4 * 2 + 1 = 9.
        QCOMPARE(after.size(), 4 * 2 + 1);
        // Just the files made by this run are listed and counted, frame by frame: frames 4 and 5
        // for both outputs, then the manifest, 5 in all. The frames count differently: those found
        // from the earlier run belong to the 4 of 4.
        QCOMPARE(run.out, QStringLiteral("%1\n%2\n%3\n%4\n%5\nSliced 4 of 4 frames: 5 files written into %6.\n")
                              .arg(QDir::toNativeSeparators(out + "/w_0_0/w_0_0_00004.png"),
                                   QDir::toNativeSeparators(out + "/w_1_0/w_1_0_00004.png"),
                                   QDir::toNativeSeparators(out + "/w_0_0/w_0_0_00005.png"),
                                   QDir::toNativeSeparators(out + "/w_1_0/w_1_0_00005.png"),
                                   QDir::toNativeSeparators(out + "/manifest.json"),
                                   QDir::toNativeSeparators(out)));
    }

    void quality_data()
    {
        QTest::addColumn<bool>("canvas");
        QTest::addColumn<int>("quality");
        QTest::addRow("covering at 50") << false << 50;
        QTest::addRow("covering at 100") << false << 100;
        QTest::addRow("canvas at 50") << true << 50;
        QTest::addRow("canvas at 73") << true << 73;
    }

    // --quality replaces the saved quality: the files are those the window
    // writes with the slider there, and they differ from the saved one's.
    void quality()
    {
        QFETCH(bool, canvas);
        QFETCH(int, quality);
        QTemporaryDir dir;
        const QString picture =
            TestSupport::SaveImage(dir.path(), "stage.png", TestSupport::MakePatternImage(120, 80));
        const QJsonArray outputs{CanvasOutput(0, "A", {0, 0, 400, 420})};
        // The saved quality must differ from the one given on the command line, or the test could
        // not tell whether the option had any effect. For a quality of 100 it is 60, for the
        // others 100.
        const int saved = quality == 100 ? 60 : 100;
        const QString config = dir.filePath("saved.dat");
        const QString withQuality = dir.filePath("quality.dat");
        if (canvas) {
            SaveThroughWindow(CanvasRoot(picture, outputs, {{"PictureQuality", saved}}), config);
            // Two set-ups that differ in the quality alone: the program gets the first with
            // --quality, and the window exports the second as the reference. The window's export
            // of the first shows what an ignored option would have written.
            SaveThroughWindow(CanvasRoot(picture, outputs, {{"PictureQuality", quality}}), withQuality);
        } else {
            SaveThroughWindow(CoveringRoot(picture, {{"PictureQuality", QString::number(saved)}}), config);
            SaveThroughWindow(CoveringRoot(picture, {{"PictureQuality", QString::number(quality)}}), withQuality);
        }
        ExportThroughWindow(withQuality, canvas, dir.filePath("window"));
        ExportThroughWindow(config, canvas, dir.filePath("saved"));

        const QString out = dir.filePath("out");
        const Run run = RunExporter({canvas ? "--canvas" : "--covering", "--quality", QString::number(quality),
                                     config, out});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const FileContents files = ReadFolder(out);
        const FileContents window = ReadFolder(dir.filePath("window"));
        QVERIFY2(Difference(files, window).isEmpty(), qPrintable(Difference(files, window)));
        const FileContents savedFiles = ReadFolder(dir.filePath("saved"));
        // Covering files are named by column and row, canvas files by the output's label.
        const QString image = canvas ? "stage_A.png" : "stage_0_0.png";
        // The files differ in their bytes, yet decode to the same pixels: for a PNG the quality
        // changes how tightly it is packed and not what it shows. Both checks are needed, since
        // the first alone would also accept a damaged picture.
        QVERIFY(files.value(image) != savedFiles.value(image));
        QCOMPARE(QImage::fromData(files.value(image)), QImage::fromData(savedFiles.value(image)));
    }

    void blendOverride_data()
    {
        QTest::addColumn<QString>("saved");   // IsBlendEnabled of the saved set-up
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected"); // IsBlendEnabled of the set-up whose files the program writes
        QTest::addRow("--blend turns it on") << "0" << "--blend" << "1";
        QTest::addRow("--no-blend turns it off") << "1" << "--no-blend" << "0";
        // Here the option agrees with the saved switch, so nothing may change; blendOverride
        // expects equal files for this row and different ones for the two above.
        QTest::addRow("--blend keeps it on") << "1" << "--blend" << "1";
    }

    // The option replaces the saved switch and keeps the blend's other
    // values: the files are those the window writes with the box so.
    void blendOverride()
    {
        QFETCH(QString, saved);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString picture =
            TestSupport::SaveImage(dir.path(), "stage.png", TestSupport::MakePatternImage(120, 80));
        // Builds the set-up with everything but the blend switch fixed. The curve, exponent and
        // black level are given with the blend off as well, so that --blend has saved values to
        // bring into use.
        const auto root = [&](const QString& i_Enabled) {
            return CoveringRoot(picture, {{"ScreenW", "3"}, {"CoveringHorizontal1", "30"}, {"CoveringHorizontal2", "20"},
                                          {"IsBlendEnabled", i_Enabled}, {"BlendCurve", "power"},
                                          {"BlendExponent", "3.0"}, {"BlendBlackLevel", "4"}});
        };
        const QString config = dir.filePath("saved.dat");
        const QString asExpected = dir.filePath("expected.dat");
        SaveThroughWindow(root(saved), config);
        SaveThroughWindow(root(expected), asExpected);
        ExportThroughWindow(asExpected, false, dir.filePath("window"));
        ExportThroughWindow(config, false, dir.filePath("saved"));

        const QString out = dir.filePath("out");
        // Neither --covering nor --canvas is given: the program takes the covering page by
        // default.
        const Run run = RunExporter({option, config, out});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const FileContents files = ReadFolder(out);
        const FileContents window = ReadFolder(dir.filePath("window"));
        QVERIFY2(Difference(files, window).isEmpty(), qPrintable(Difference(files, window)));
        const bool changed = saved != expected;
        // stage_1_0.png is the middle one of three columns. It overlaps its neighbours by 30
        // pixels on one side and 20 on the other, so switching the blend has to change it.
        QCOMPARE(files.value("stage_1_0.png") != ReadFolder(dir.filePath("saved")).value("stage_1_0.png"), changed);
    }

    void changedOnReading_data()
    {
        QTest::addColumn<bool>("pattern");
        QTest::addColumn<StringMap>("members"); // of the file
        QTest::addColumn<StringMap>("asRead");  // of a file the page reads as it is
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("files");
        const StringMap grid{{"ScreenW", "8"}, {"ScreenH", "8"}, {"OutputW", "10"}, {"OutputH", "10"},
                             {"CoveringVertical1", "2"}};
        // The page holds at most 12 columns and rows together, so 8 columns leave 12 - 8 = 4 rows.
        // The columns stay and the rows give way.
        StringMap gridAsRead = grid;
        gridAsRead.insert("ScreenH", "4");
        const QString reduced = QStringLiteral(
            "The configuration's covering grid of 8 x 8 outputs is more than the page can hold (at most 8 columns, "
            "8 rows and 12 columns and rows together), so it was read as 8 x 4.");
        // 8 outputs of 100 pixels covering 1000 at each seam had a screen of
        // no width and were written as background only.
        StringMap coverings{{"ScreenW", "8"}, {"ScreenH", "1"}, {"OutputW", "100"}, {"OutputH", "100"}};
        StringMap coveringsAsRead = coverings;
        // 8 outputs have 7 seams. A covering has to be less than the output's width of 100, so
        // 1000 is read as 99, and the screen is then 8 * 100 - 7 * 99 = 107 pixels wide.
        for (int seam = 1; seam <= 7; ++seam) {
            coverings.insert(QStringLiteral("CoveringHorizontal%1").arg(seam), "1000");
            coveringsAsRead.insert(QStringLiteral("CoveringHorizontal%1").arg(seam), "99");
        }
        const QString lowered = QStringLiteral(
            "The configuration's coverings between columns (seams 1, 2, 3, 4, 5, 6 and 7, up to 1000 pixels) are "
            "more than the page can hold (less than the outputs' width of 100 pixels), so they were read as 99 "
            "pixels.");
        for (const bool pattern : {false, true}) {
            const char* mode = pattern ? "test patterns" : "picture";
            // The last column counts the manifest: 8 * 4 + 1 = 33 files here and 8 + 1 = 9 for the
            // row of outputs below. Both cases run with a picture and with test patterns, since
            // the two ways must treat the set-up alike.
            QTest::addRow("grid of 8 x 8, %s", mode) << pattern << grid << gridAsRead << reduced << 33;
            QTest::addRow("coverings of 1000 on outputs of 100, %s", mode)
                << pattern << coverings << coveringsAsRead << lowered << 9;
        }
    }

    // A saved grid of more outputs than the page holds, or coverings of an
    // output's width, are written as the page reads them, and the run says
    // so: on standard error, in the manifest and by its status. A set-up the
    // page holds gives a manifest without it.
    void changedOnReading()
    {
        QFETCH(bool, pattern);
        QFETCH(StringMap, members);
        QFETCH(StringMap, asRead);
        QFETCH(QString, warning);
        QFETCH(int, files);
        QTemporaryDir dir;
        const QString picture =
            TestSupport::SaveImage(dir.path(), "stage.png", TestSupport::MakePatternImage(80, 40));
        const QString config = dir.filePath("wall.dat");
        // Written directly and not through SaveThroughWindow: the page would lower the values on
        // loading, and the saved file would no longer hold what this test is about.
        WriteText(config, Json(CoveringRoot(picture, members)));
        WriteText(dir.filePath("read.dat"), Json(CoveringRoot(picture, asRead)));
        const QStringList options = pattern ? QStringList{"--pattern"} : QStringList();

        // The reference is the program itself, run on the values the page is expected to arrive
        // at. It must finish without a word and with status 0, which also shows that these values
        // are within the page's bounds.
        const Run expected = RunExporter(options + QStringList{dir.filePath("read.dat"), dir.filePath("expected")});
        QCOMPARE(expected.err, QString());
        QCOMPARE(expected.exitCode, 0);
        const Run run = RunExporter(options + QStringList{config, dir.filePath("out")});
        // With a picture, the message starts with the picture it concerns. Test patterns have
        // none, so the warning follows the program's name directly.
        const QString context = pattern ? QString() : QDir::toNativeSeparators(picture) + QStringLiteral(": ");
        QCOMPARE(run.err, QStringLiteral("slicora-export: ") + context + warning + QLatin1Char('\n'));
        // The status is 1 although every file was written: a script that looks at nothing but the
        // status still learns that the set-up was changed.
        QCOMPARE(run.exitCode, 1);

        FileContents written = ReadFolder(dir.filePath("out"));
        FileContents asExpected = ReadFolder(dir.filePath("expected"));
        QCOMPARE(written.size(), files);
        // take() removes the manifests from both maps, as they are meant to differ in the warning.
        // The images left over must be equal byte for byte.
        QJsonObject manifest = QJsonDocument::fromJson(written.take("manifest.json")).object();
        const QJsonObject expectedManifest = QJsonDocument::fromJson(asExpected.take("manifest.json")).object();
        QVERIFY2(Difference(written, asExpected).isEmpty(), qPrintable(Difference(written, asExpected)));
        QVERIFY(!expectedManifest.contains("warnings"));
        // Taking the warning out leaves a manifest that must equal the reference in everything
        // else. This works because neither manifest may hold anything that depends on the
        // configuration's file name or the output folder.
        QCOMPARE(manifest.take("warnings"), QJsonValue(QJsonArray{warning}));
        QCOMPARE(manifest, expectedManifest);
    }

    // The signals are stored as plain int, since that is the type the column and QFETCH name.
    void stopWhileThePictureLoads_data()
    {
        QTest::addColumn<int>("stopSignal");
        QTest::addRow("SIGTERM") << int(SIGTERM);
        QTest::addRow("SIGINT") << int(SIGINT);
    }

    // A stop signal while the picture loads ends the run by that signal at
    // once, having written nothing: a decoder that works a long while without
    // reading (here through a hundred scans over a large frame, each of a
    // few bytes) is not waited for.
    void stopWhileThePictureLoads()
    {
        if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
            QSKIP("which files a process has open is not known here");
        QFETCH(int, stopSignal);
        QTemporaryDir dir;
        const QString picture = dir.filePath("stage.jpg");
        // 100 scans are the most the program accepts; the row "picture of too many scans" in
        // errors_data shows 101 being refused. One more here and the picture would be turned away
        // at once, with nothing left to interrupt.
        const QByteArray scans = TestPictures::JpegWithScans(TestSupport::MakePatternImage(64, 64), 100);
        // Just the size in the frame header is changed, to 12000 x 12000. The file stays small and
        // is read quickly, but each scan has to pass over a frame of 144 million pixels, which
        // keeps the decoder busy without further reading.
        QVERIFY(HostilePictures::WriteFile(picture, HostilePictures::WithFrameSize(scans, 12000, 12000)));
        const QString config = dir.filePath("wall.dat");
        // Written without the window, which would otherwise have to deal with this slow picture
        // first.
        WriteText(config, Json(CoveringRoot(picture)));
        const QString out = dir.filePath("out");

        TestSupport::ExporterProcess run;
        run.start({config, out});
        // Its load has begun once the picture is open, and lasts seconds.
        QTRY_VERIFY_WITH_TIMEOUT(HasOpen(run.processId(), picture) || run.state() != QProcess::Running, 60000);
        QVERIFY2(run.signalRunning(stopSignal), "the export ended before it could be stopped");
        const Run ended = run.finish();

        // The process must die of the signal itself and not leave with a status of its own, so
        // that a calling shell sees an interrupted program.
        QCOMPARE(ended.signal, stopSignal);
        QCOMPARE(ended.err, QStringLiteral("slicora-export: %1: The export was stopped while the picture loaded. No "
                                           "file was written.\n")
                                .arg(picture));
        QVERIFY(ended.out.endsWith(QStringLiteral("Sliced 0 of 1 picture: 0 files written into %1.\n").arg(out)));
        // Hidden entries are included, so a temporary file left behind would fail the test. An
        // output folder that was never made lists as empty and passes as well.
        QVERIFY(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    void errors_data()
    {
        // %DIR% is the test's folder; a good covering set-up is at
        // %DIR%/wall.dat with its picture %DIR%/stage.png, a canvas one at
        // %DIR%/canvas.dat; %DIR%/note.txt is a text file.
        QTest::addColumn<QStringList>("arguments");
        // This text is both a description and a key: errors() compares it, mostly by its
        // beginning, to decide what to put into the folder. A new row needs a matching branch
        // there, or its preparation is silently left out.
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("errorLines"); // %DIR% as above
        QTest::addColumn<QStringList>("written");   // files in %DIR%/out
        QTest::addColumn<bool>("tried");            // a picture was sliced, so a summary follows

        // arg() fills in %1 and leaves %DIR% alone, as a letter follows its per cent sign.
        // errors() replaces that later, when the folder is known.
        const QString cannotOpen = "slicora-export: The configuration file %DIR%/%1 could not be opened.";
        QTest::addRow("missing configuration")
            << QStringList{"%DIR%/missing.dat", "%DIR%/out"} << "" << 3 << QStringList{cannotOpen.arg("missing.dat")}
            << QStringList() << false;
        QTest::addRow("configuration is a folder")
            << QStringList{"%DIR%/folder.dat", "%DIR%/out"} << "folder.dat is a folder" << 3
            << QStringList{cannotOpen.arg("folder.dat")} << QStringList() << false;
        QTest::addRow("configuration is not JSON")
            << QStringList{"%DIR%/note.txt", "%DIR%/out"} << "" << 3
            << QStringList{"slicora-export: The file %DIR%/note.txt is not a configuration file: illegal value at "
                           "byte 1."}
            << QStringList() << false;
        QTest::addRow("configuration root is an array")
            << QStringList{"%DIR%/array.dat", "%DIR%/out"} << "array.dat is an array" << 3
            << QStringList{"slicora-export: The file %DIR%/array.dat is not a configuration file: it does not "
                           "hold a JSON object."}
            << QStringList() << false;
        // From here on the configuration itself is readable, so the summary is printed and the
        // status is 4 for the picture. The further lines of a message are indented by two blanks,
        // which marks them as belonging to the line above.
        QTest::addRow("saved picture is gone")
            << QStringList{"%DIR%/wall.dat", "%DIR%/out"} << "picture removed" << 4
            << QStringList{"slicora-export: %DIR%/stage.png: Error while loading image file in Covering menu.",
                           "  The file %DIR%/stage.png does not exist."}
            << QStringList() << true;
        QTest::addRow("canvas picture is gone")
            << QStringList{"--canvas", "%DIR%/canvas.dat", "%DIR%/out"} << "picture removed" << 4
            << QStringList{"slicora-export: %DIR%/stage.png: Error while loading image file in Canvas menu.",
                           "  The file %DIR%/stage.png does not exist."}
            << QStringList() << true;
        QTest::addRow("picture that is not one")
            << QStringList{"--image", "%DIR%/note.txt", "%DIR%/wall.dat", "%DIR%/out"} << "" << 4
            << QStringList{"slicora-export: %DIR%/note.txt: Error while loading image file in Covering menu.",
                           "  The file %DIR%/note.txt is not a picture that NV Slicora can read."}
            << QStringList() << true;
        // One scan above the limit of 100, so this row marks the upper side of the bound that
        // stopWhileThePictureLoads stays just within.
        QTest::addRow("picture of too many scans")
            << QStringList{"--image", "%DIR%/scans.jpg", "%DIR%/wall.dat", "%DIR%/out"} << "scans.jpg of 101 scans"
            << 4
            << QStringList{"slicora-export: %DIR%/scans.jpg: Error while loading image file in Covering menu.",
                           "  The file %DIR%/scans.jpg was not loaded.",
                           "  The picture is a JPEG of more than 100 scans, which no camera or program writes; "
                           "decoding it could take minutes."}
            << QStringList() << true;
        // The decoder's own words are the reason, never a line of their own.
        QTest::addRow("png cut short")
            << QStringList{"--image", "%DIR%/cut.png", "%DIR%/wall.dat", "%DIR%/out"} << "cut.png cut short" << 4
            << QStringList{"slicora-export: %DIR%/cut.png: Error while loading image file in Covering menu.",
                           "  The file %DIR%/cut.png is damaged or cut short. The decoder reports \"Read Error\"."}
            << QStringList() << true;
        QTest::addRow("canvas jpeg cut short")
            << QStringList{"--canvas", "--image", "%DIR%/cut.jpg", "%DIR%/canvas.dat", "%DIR%/out"}
            << "cut.jpg cut short" << 4
            << QStringList{"slicora-export: %DIR%/cut.jpg: Error while loading image file in Canvas menu.",
                           "  The file %DIR%/cut.jpg is damaged or cut short. The decoder reports \"Corrupt JPEG "
                           "data: premature end of data segment\"."}
            << QStringList() << true;
        // wall.dat is a covering set-up and is read here for the canvas page, which finds no
        // picture in it. The status is 4, but there was nothing to slice, so no summary follows.
        QTest::addRow("no picture named")
            << QStringList{"--canvas", "%DIR%/wall.dat", "%DIR%/out"} << "" << 4
            << QStringList{"slicora-export: The configuration %DIR%/wall.dat names no picture for the canvas page: "
                           "give one with --image."}
            << QStringList() << false;
        // A folder cannot be made below a regular file whatever rights the user has, so this fails
        // for an administrator too.
        QTest::addRow("output folder under a file")
            << QStringList{"%DIR%/wall.dat", "%DIR%/note.txt/out"} << "" << 1
            << QStringList{"slicora-export: %DIR%/stage.png: The folder %DIR%/note.txt/out could not be made: "
                           "nothing was written."}
            << QStringList() << true;
        QTest::addRow("a file where the output folder should be")
            << QStringList{"%DIR%/wall.dat", "%DIR%/note.txt"} << "" << 1
            << QStringList{"slicora-export: %DIR%/stage.png: The folder %DIR%/note.txt could not be made: "
                           "nothing was written."}
            << QStringList() << true;
        // A folder that bears the name of an output file makes just that one file fail. The other
        // three and the manifest are still written, yet the picture does not count as sliced: the
        // summary reads 0 of 1 picture with 4 files.
        QTest::addRow("one file cannot be written")
            << QStringList{"%DIR%/wall.dat", "%DIR%/out"} << "folder in the way of stage_1_0.png" << 1
            << QStringList{"slicora-export: %DIR%/stage.png: These files could not be written:",
                           "  %DIR%/out/stage_1_0.png: Is a directory"}
            << QStringList{"manifest.json", "stage_0_0.png", "stage_0_1.png", "stage_1_1.png"} << true;
        QTest::addRow("refused prefix")
            << QStringList{"%DIR%/prefix.dat", "%DIR%/out"} << "prefix.dat with prefix ../up" << 1
            << QStringList{"slicora-export: %DIR%/stage.png: The output filename prefix \"../up\" may only contain "
                           "letters, digits, underscores, hyphens, full stops and blanks. No image was saved."}
            << QStringList() << true;
        // The refused output is skipped and the other one is still exported, with a manifest. The
        // status of 1 tells that the result is not complete.
        QTest::addRow("refused label")
            << QStringList{"--canvas", "%DIR%/label.dat", "%DIR%/out"} << "label.dat with labels a/b and ok" << 1
            << QStringList{"slicora-export: %DIR%/stage.png: Output \"a/b\" was not loaded: its label may only hold "
                           "up to 16 letters, digits, underscores, hyphens, full stops and blanks."}
            << QStringList{"manifest.json", "stage_ok.png"} << true;
        QTest::addRow("canvas without outputs")
            << QStringList{"--canvas", "%DIR%/empty.dat", "%DIR%/out"} << "empty.dat without outputs" << 1
            << QStringList{"slicora-export: %DIR%/stage.png: The canvas page of this configuration has no outputs: "
                           "nothing was written."}
            << QStringList() << true;
    }

    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, prepare);
        QFETCH(int, exitCode);
        QFETCH(QStringList, errorLines);
        QFETCH(QStringList, written);
        QFETCH(bool, tried);
        QTemporaryDir dir;
        const QString picture =
            TestSupport::SaveImage(dir.path(), "stage.png", TestSupport::MakePatternImage(40, 30));
        // One line of text that is neither JSON nor a picture, so the same file serves as a bad
        // configuration, a bad picture and a file where a folder is wanted.
        WriteText(dir.filePath("note.txt"), "ScreenW=4\n");
        WriteText(dir.filePath("wall.dat"), Json(CoveringRoot(picture, {})));
        WriteText(dir.filePath("canvas.dat"), Json(CanvasRoot(picture, {CanvasOutput(0, "A", {0, 0, 40, 30})})));
        // Runs after the good files are in place, so a branch can remove or add to them. An empty
        // text matches no branch and leaves the folder as it is.
        if (prepare.startsWith("folder.dat"))
            QVERIFY(QDir(dir.path()).mkdir("folder.dat"));
        else if (prepare.startsWith("array.dat"))
            WriteText(dir.filePath("array.dat"), "[1, 2]");
        else if (prepare == "picture removed")
            QVERIFY(QFile::remove(picture));
        else if (prepare.startsWith("folder in the way"))
            QVERIFY(QDir(dir.path()).mkpath("out/stage_1_0.png"));
        else if (prepare.startsWith("prefix.dat"))
            WriteText(dir.filePath("prefix.dat"), Json(CoveringRoot(picture, {{"OutputFilePrefix", "../up"}})));
        else if (prepare.startsWith("label.dat"))
            WriteText(dir.filePath("label.dat"), Json(CanvasRoot(picture, {CanvasOutput(0, "a/b", {0, 0, 40, 30}),
                                                                           CanvasOutput(1, "ok", {0, 0, 40, 30})})));
        else if (prepare.endsWith("cut short")) {
            // The first word is the file's name: "cut.png cut short" gives cut.png, whose ending
            // then chooses the format to encode in.
            const QString name = prepare.section(' ', 0, 0);
            const QByteArray whole = HostilePictures::Encoded(TestSupport::MakePatternImage(400, 300),
                                                              name.endsWith("png") ? "PNG" : "JPEG");
            // Half of the file keeps the header, so the decoder recognises the format and starts,
            // and then runs out of data in the middle of the picture.
            WriteText(dir.filePath(name), whole.left(whole.size() / 2));
        }
        else if (prepare.startsWith("scans.jpg"))
            QVERIFY(HostilePictures::WriteFile(dir.filePath("scans.jpg"),
                                               TestPictures::JpegWithScans(TestSupport::MakePatternImage(16, 16), 101)));
        else if (prepare.startsWith("empty.dat"))
            WriteText(dir.filePath("empty.dat"), Json(CanvasRoot(picture, {})));

        QStringList expanded;
        for (const QString& argument : arguments)
            expanded.append(QString(argument).replace("%DIR%", dir.path()));
        const Run run = RunExporter(expanded);
        QCOMPARE(run.exitCode, exitCode);
        const QString native = QDir::toNativeSeparators(dir.path());
        QCOMPARE(run.err, errorLines.join('\n').replace("%DIR%", native) + '\n');
        // Files alone are listed, so the folder standing in the way of stage_1_0.png does not
        // appear. Where the output folder was never made, the list is empty, as such rows expect.
        QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files, QDir::Name), written);
        // The summary comes once the configuration is read, and counts only
        // what was written.
        if (tried) {
            // The rows that reach this point have the output folder as their last argument, which
            // is why it can be taken from there. None of them completes its picture, so the
            // summary begins with 0 of 1 even where files were written.
            QVERIFY2(run.out.endsWith(QStringLiteral("Sliced 0 of 1 picture: %1 written into %2.\n")
                                          .arg(written.isEmpty() ? QStringLiteral("0 files")
                                                                 : QStringLiteral("%1 files").arg(written.size()))
                                          .arg(QDir::toNativeSeparators(expanded.last()))),
                     qPrintable(run.out));
        } else {
            QCOMPARE(run.out, QString());
        }
    }

    // The rows use the bare names wall.dat and out, which usageErrors turns into paths in its own
    // folder. Other names, such as frames or a.png, stay as they are and need not exist, because
    // the command line is refused before they are looked at.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addRow("nothing") << QStringList() << "A configuration file and an output folder are needed.";
        QTest::addRow("no output folder") << QStringList{"wall.dat"}
                                          << "A configuration file and an output folder are needed.";
        QTest::addRow("one argument too many")
            << QStringList{"wall.dat", "out", "more"}
            << "Only a configuration file and an output folder may follow the options; unexpected: more.";
        QTest::addRow("both pages") << QStringList{"--covering", "--canvas", "wall.dat", "out"}
                                    << "--covering and --canvas cannot be given together.";
        // 49 and 101 lie just outside the accepted range of 50 to 100. The rows also vary the way
        // the value is given: after a blank, after an equals sign and with the short option -q.
        QTest::addRow("quality below the slider")
            << QStringList{"--quality", "49", "wall.dat", "out"}
            << "--quality takes a whole number from 50 to 100, not \"49\".";
        QTest::addRow("quality above the slider")
            << QStringList{"--quality=101", "wall.dat", "out"}
            << "--quality takes a whole number from 50 to 100, not \"101\".";
        QTest::addRow("quality not a number") << QStringList{"-q", "high", "wall.dat", "out"}
                                              << "--quality takes a whole number from 50 to 100, not \"high\".";
        QTest::addRow("quality twice") << QStringList{"-q", "60", "-q", "70", "wall.dat", "out"}
                                       << "--quality may be given once.";
        QTest::addRow("wait not a number") << QStringList{"--wait", "long", "wall.dat", "out"}
                                           << "--wait takes a whole number of seconds, 0 or more, not \"long\".";
        // The value is joined with an equals sign because a separate "-1" would look like an
        // option of its own to the parser.
        QTest::addRow("wait below 0") << QStringList{"--wait=-1", "wall.dat", "out"}
                                      << "--wait takes a whole number of seconds, 0 or more, not \"-1\".";
        QTest::addRow("image without a picture") << QStringList{"wall.dat", "out", "--image"}
                                                 << "Missing value after '--image'.";
        QTest::addRow("unknown option") << QStringList{"--colour", "wall.dat", "out"} << "Unknown option 'colour'.";
        QTest::addRow("blend both ways") << QStringList{"--blend", "--no-blend", "wall.dat", "out"}
                                         << "--blend and --no-blend cannot be given together.";
        QTest::addRow("blend on the canvas") << QStringList{"--canvas", "--blend", "wall.dat", "out"}
                                             << "--blend and --no-blend apply to the covering page only, not to "
                                                "--canvas.";
        QTest::addRow("sequence and an image") << QStringList{"--sequence", "frames", "-i", "a.png", "wall.dat", "out"}
                                               << "--sequence and --image cannot be given together.";
        QTest::addRow("sequence of patterns") << QStringList{"--pattern", "--sequence", "frames", "wall.dat", "out"}
                                              << "--pattern writes no picture: --sequence cannot be given with it.";
        QTest::addRow("frames without a sequence") << QStringList{"--frames", "1-5", "wall.dat", "out"}
                                                   << "--frames needs a video: give one with --video, or a "
                                                      "configuration whose covering page slices one.";
        QTest::addRow("frames backwards") << QStringList{"--sequence", "frames", "--frames", "5-1", "wall.dat", "out"}
                                          << "--frames takes the first and last frame's numbers, such as 1-120, not "
                                             "\"5-1\".";
        QTest::addRow("frames not a range") << QStringList{"--sequence", "frames", "--frames", "7", "wall.dat", "out"}
                                            << "--frames takes the first and last frame's numbers, such as 1-120, not "
                                               "\"7\".";
        QTest::addRow("resume without a sequence") << QStringList{"--resume", "wall.dat", "out"}
                                                   << "--resume needs --sequence.";
        QTest::addRow("blend of patterns") << QStringList{"--pattern", "--no-blend", "wall.dat", "out"}
                                           << "--pattern writes no picture to blend: --blend and --no-blend cannot "
                                              "be given with it.";
    }

    // Refused before anything is read or made.
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QStringList inDir;
        // Just these two arguments are paths of the test, so they alone move into the temporary
        // folder; the error messages can then be compared with the other arguments word for word.
        for (const QString& argument : arguments)
            inDir.append(argument == "out" || argument == "wall.dat" ? dir.filePath(argument) : argument);
        // The configuration exists and is valid JSON, so a status of 2 comes from the command line
        // and not from a file that is missing or unreadable.
        WriteText(dir.filePath("wall.dat"), "{}");
        const Run run = RunExporter(inDir);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, QStringLiteral("slicora-export: %1\nTry 'slicora-export --help' for more information.\n")
                              .arg(error));
        QCOMPARE(run.out, QString());
        // The refusal must come before the output folder is made.
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));
    }

    void help()
    {
        const Run run = RunExporter({"--help"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QVERIFY(run.out.startsWith("Usage: slicora-export [--covering | --canvas] [--image PICTURE]... "
                                   "[--quality N] [--blend | --no-blend] [--wait SECONDS] CONFIG.dat OUTDIR\n"));
        // Checks for the presence of the options, limits and exit statuses without fixing the
        // layout of the whole text. The missing piece itself is the failure message.
        for (const char* mention :
             {"--covering", "--canvas", "--image <PICTURE>", "--quality <N>", "50 to 100", "manifest.json", "--blend",
              "--no-blend",
              "\"stage-2\"", "Exit status:", "  0  every file was written", "  1  a file could not be written",
              "  2  the command line is wrong", "  3  the configuration file cannot be read",
              "  4  a picture cannot be loaded", "--wait <SECONDS>", "  5  another export held the output folder"})
            QVERIFY2(run.out.contains(QLatin1String(mention)), mention);
    }

    // The paths are worked on as text, so none of these pictures has to exist. The names must come
    // out in the order of the pictures and must differ from one another even when case is ignored.
    void pictureFolderNames_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QStringList>("folders");
        QTest::addRow("distinct") << QStringList{"/a/stage.png", "/a/wall.jpg"} << QStringList{"stage", "wall"};
        QTest::addRow("same base name in two folders")
            << QStringList{"/a/stage.png", "/b/stage.v2.jpg", "/c/stage.png"}
            << QStringList{"stage", "stage-2", "stage-3"};
        // The comparison ignores case, as some file systems do, but a name keeps the case of its
        // own picture: the second becomes "stage-2" and not "Stage-2".
        QTest::addRow("names differing in case only") << QStringList{"/a/Stage.png", "/b/stage.png"}
                                                       << QStringList{"Stage", "stage-2"};
        // The third picture wants "stage", which is taken, then "stage-2", which the second
        // picture has by its own name, and so gets "stage-3". A plain count of equal base names
        // would have given "stage-2" twice.
        QTest::addRow("a picture named like a made-up folder")
            << QStringList{"/a/stage.png", "/a/stage-2.png", "/b/stage.png"}
            << QStringList{"stage", "stage-2", "stage-3"};
        // Nothing stands before the first full stop in either name, so the base name is empty and
        // "picture" is used in its place. The number is then added as for any other name.
        QTest::addRow("no base name") << QStringList{"/a/.png", "/b/.hidden.png"}
                                      << QStringList{"picture", "picture-2"};
        // A name that holds %1 must not be used as a template for QString::arg, which would put
        // the number in place of the marker instead of at the end.
        QTest::addRow("a per cent sign and digit in the name") << QStringList{"/a/act%1.png", "/b/act%1.png"}
                                                               << QStringList{"act%1", "act%1-2"};
    }

    void pictureFolderNames()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QStringList, folders);
        QCOMPARE(BatchExport::PictureFolderNames(pictures), folders);
    }
};

// The window's files must not depend on the screen: the test's screen is
// given a resolution other than 96 dots per inch (the program's children
// inherit it too).
int main(int argc, char** argv)
{
    // Has to be set before QApplication is made, as Qt takes the screen's resolution from it when
    // it starts. That is why the test has its own main: the usual QTEST_MAIN leaves no room ahead
    // of the application object.
    qputenv("QT_FONT_DPI", "144");
    QApplication app(argc, argv);
    TestBatchExport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_batchexport.moc"

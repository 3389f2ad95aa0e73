// "Save test patterns..." on both pages and slicora-export --pattern: the same
// files from the same set-up, on every run, marked as patterns.
#include "canvaspage/PageDriver.h"
#include "covering/CoveringFixture.h"
#include "engine/configuration/ConfigurationFile.h"
#include "support/ExporterProcess.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

namespace {

using CanvasDriver = CanvasTest::BasicPageDriver<PAGE_CANVAS_OPTION>;

// Writes i_Root as wall.dat into i_Dir, replacing an earlier one, and returns its path. The file
// is closed when the function returns, so the batch process started later reads it whole.
QString SaveRoot(const QString& i_Dir, const QJsonObject& i_Root)
{
    const QString path = QDir(i_Dir).filePath(QStringLiteral("wall.dat"));
    QFile file(path);
    // qFatal ends the whole program, since a helper that returns a value cannot use QVERIFY.
    if (!file.open(QIODevice::WriteOnly) || file.write(ConfigurationFile::Serialize(i_Root)) < 0)
        qFatal("configuration not written");
    return path;
}

// Every file of i_Folder by name, with its bytes' digest.
QMap<QString, QByteArray> Digests(const QString& i_Folder)
{
    // A QMap keeps its keys sorted, so keys() can be compared with a sorted list of names whatever
    // order the folder gives.
    QMap<QString, QByteArray> digests;
    for (const QFileInfo& file : QDir(i_Folder).entryInfoList(QDir::Files)) {
        QFile read(file.filePath());
        if (!read.open(QIODevice::ReadOnly))
            qFatal("file not read");
        digests.insert(file.fileName(), QCryptographicHash::hash(read.readAll(), QCryptographicHash::Sha256));
    }
    return digests;
}

// A missing or unreadable manifest gives an empty object. Its list of files is then empty as well,
// and the caller's check of the number of entries fails.
QJsonObject ReadManifest(const QString& i_Folder)
{
    QFile file(QDir(i_Folder).filePath(QStringLiteral("manifest.json")));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The batch tool writes i_Configuration's patterns into i_Folder, twice the
// same, and the window's files in i_WindowFolder are those files.
void CompareWithBatch(const QStringList& i_Page, const QString& i_Configuration, const QString& i_WindowFolder,
                      const QStringList& i_Images)
{
    QTemporaryDir first;
    QTemporaryDir second;
    for (const QString& folder : {first.path(), second.path()}) {
        // i_Page holds the option that selects the page and may be empty; the tool then has to
        // find the covering page without being told.
        const TestSupport::ExporterRun run =
            TestSupport::RunExporter(i_Page + QStringList{QStringLiteral("--pattern"), i_Configuration, folder});
        // A failed check leaves only this helper. The calling test is marked as failed but goes on
        // with its next line.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }
    const QMap<QString, QByteArray> window = Digests(i_WindowFolder);
    QStringList expected = i_Images;
    expected.append(QStringLiteral("manifest.json"));
    expected.sort();
    QCOMPARE(window.keys(), expected);
    // Names and digests are compared together, so a missing file, an extra one or a single
    // different byte fails here.
    QCOMPARE(Digests(first.path()), window);
    QCOMPARE(Digests(second.path()), window);

    // No two outputs get the same file.
    QSet<QByteArray> distinct;
    // Equal digests fall together in the set: if two of six images were the same, it would hold
    // five.
    for (const QString& image : i_Images)
        distinct.insert(window.value(image));
    QCOMPARE(distinct.size(), i_Images.size());

    const QJsonArray files = ReadManifest(i_WindowFolder).value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), i_Images.size());
    for (const QJsonValue& file : files) {
        QCOMPARE(file.toObject().value(QStringLiteral("content")).toString(), QStringLiteral("pattern"));
        // isNull() is true only for a null that is written in the manifest. A missing key gives an
        // undefined value and fails, so the entry has to be there.
        QVERIFY(file.toObject().value(QStringLiteral("pictureRect")).isNull());
    }
}

} // namespace

// The comparing tests go the same way: change a page's configuration as JSON, let the window write
// its patterns, write the configuration out again and hand that to the batch tool. It is the
// page's own state that is saved, not the JSON fed in, so both sides work from what the page
// really made of it.
class TestPatternExport : public QObject
{
    Q_OBJECT
    TestSupport::UrlRecorder m_Urls{{QStringLiteral("file")}};

private slots:
    void initTestCase() { TestSupport::IsolateUserSettings(); }

    // 3 x 2 outputs with an overlap, a gap and a vertical overlap.
    void coveringWindowAndBatchAgree()
    {
        CoveringFixture::Page p(QSize(90, 40));
        QJsonObject root;
        // Starting from the page's own configuration keeps valid values for the keys that are not
        // replaced below.
        p.page.WriteConfiguration(root);
        root.insert(QStringLiteral("ScreenW"), QStringLiteral("3"));
        root.insert(QStringLiteral("ScreenH"), QStringLiteral("2"));
        root.insert(QStringLiteral("OutputW"), QStringLiteral("320"));
        root.insert(QStringLiteral("OutputH"), QStringLiteral("180"));
        // An overlap is positive and a gap negative: the three columns cover 3 x 320 - 40 + 20 =
        // 940 pixels, the two rows 2 x 180 - 30 = 330.
        root.insert(QStringLiteral("CoveringHorizontal1"), QStringLiteral("40"));
        root.insert(QStringLiteral("CoveringHorizontal2"), QStringLiteral("-20"));
        root.insert(QStringLiteral("CoveringVertical1"), QStringLiteral("30"));
        root.insert(QStringLiteral("OutputFilePrefix"), QStringLiteral("wall"));
        p.page.ReadConfiguration(root);
        QVERIFY(p.control<QPushButton>("pushButtonSavePatterns")->isEnabled());

        QTemporaryDir window;
        // Has to be in place before the saving, to catch a message box that would otherwise wait
        // for a click.
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(p.page.SaveTestPatterns(window.path()));
        QVERIFY(boxes.seen().isEmpty());
        QJsonObject saved;
        p.page.WriteConfiguration(saved);
        // The first number in a name is the column and the second the row, both from 0:
        // wall_2_1.png is the third column of the second row.
        CompareWithBatch({QStringLiteral("--covering")}, SaveRoot(p.dir.path(), saved), window.path(),
                         {"wall_0_0.png", "wall_0_1.png", "wall_1_0.png", "wall_1_1.png", "wall_2_0.png",
                          "wall_2_1.png"});
    }

    // The batch tool reads the seams without the picture: a configuration
    // whose picture has gone gives the same patterns.
    void coveringWithoutPicture()
    {
        CoveringFixture::Page p(QSize(90, 40));
        QJsonObject root;
        p.page.WriteConfiguration(root);
        root.insert(QStringLiteral("ScreenW"), QStringLiteral("2"));
        root.insert(QStringLiteral("OutputW"), QStringLiteral("300"));
        root.insert(QStringLiteral("OutputH"), QStringLiteral("200"));
        root.insert(QStringLiteral("CoveringHorizontal1"), QStringLiteral("60"));
        p.page.ReadConfiguration(root);
        QTemporaryDir window;
        QVERIFY(p.page.SaveTestPatterns(window.path()));
        QJsonObject saved;
        p.page.WriteConfiguration(saved);
        // Removed after the window has written its files and before the batch tool runs, so only
        // the tool has to do without the picture.
        QVERIFY(QFile::remove(p.picturePath));
        CompareWithBatch({}, SaveRoot(p.dir.path(), saved), window.path(), {"picture_0_0.png", "picture_1_0.png"});
        // Two outputs of 300 that share 60 pixels: 2 x 300 - 60 = 540.
        QCOMPARE(ReadManifest(window.path()).value(QStringLiteral("screen")).toObject().value(QStringLiteral("width")).toInt(),
                 540);
    }

    void canvasWindowAndBatchAgree()
    {
        CanvasDriver driver;
        QVERIFY(driver.exposed());
        QVERIFY(driver.loadPicture(64, 48));
        QPushButton* button = driver.child<QPushButton>("pushButtonSavePatterns");
        // A picture alone does not enable the button here; it takes the outputs that the
        // configuration below brings.
        QVERIFY(!button->isEnabled());
        QJsonObject root;
        driver.page.WriteConfiguration(root);
        // This is a copy of the nested object. It has to be inserted into the root again below, or
        // the changes would be lost.
        QJsonObject canvas = root.value(QStringLiteral("CanvasPage")).toObject();
        canvas.insert(QStringLiteral("ScreenH"), 1600);
        canvas.insert(QStringLiteral("ScreenV"), 700);
        canvas.insert(QStringLiteral("OutputFilePrefix"), QStringLiteral("led"));
        // On a canvas of 1600 x 700 the first two rectangles share the columns 600 to 699. The
        // second ends at 1100 and the third starts at 1130, which leaves a gap of 30, and the
        // third reaches the right edge at 1130 + 470 = 1600.
        const QRect rects[] = {{0, 0, 700, 500}, {600, 50, 500, 400}, {1130, 0, 470, 700}};
        QJsonArray outputs;
        for (int i = 0; i < 3; ++i) {
            outputs.append(QJsonObject{{QStringLiteral("ID"), i},
                                       {QStringLiteral("Label"), QStringLiteral("Out %1").arg(i + 1)},
                                       {QStringLiteral("Color"), QStringLiteral("#ff0000")},
                                       {QStringLiteral("PosX"), rects[i].x()},
                                       {QStringLiteral("PosY"), rects[i].y()},
                                       {QStringLiteral("Width"), rects[i].width()},
                                       {QStringLiteral("Height"), rects[i].height()}});
        }
        canvas.insert(QStringLiteral("OutputCount"), 3);
        canvas.insert(QStringLiteral("Outputs"), outputs);
        root.insert(QStringLiteral("CanvasPage"), canvas);
        driver.page.ReadConfiguration(root);
        QCOMPARE(driver.page.GetOutputCount(), 3);
        QVERIFY(button->isEnabled());

        QTemporaryDir window;
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(driver.page.SaveTestPatterns(window.path()));
        QVERIFY(boxes.seen().isEmpty());
        QJsonObject saved;
        driver.page.WriteConfiguration(saved);
        // The file names are made from the prefix and the output's label, not from its ID, which
        // starts at 0.
        CompareWithBatch({QStringLiteral("--canvas")}, SaveRoot(driver.dir.path(), saved), window.path(),
                         {"led_Out 1.png", "led_Out 2.png", "led_Out 3.png"});
    }

    // A prefix the export refuses is refused for the patterns too, and said.
    void refusedPrefix()
    {
        CoveringFixture::Page p;
        QVERIFY(p.control<QPushButton>("pushButtonSavePatterns")->isEnabled());
        // Only a configuration gets such a prefix past the field.
        QJsonObject root;
        p.page.WriteConfiguration(root);
        root.insert(QStringLiteral("OutputFilePrefix"), QStringLiteral("../b"));
        p.page.ReadConfiguration(root);
        QTemporaryDir out;
        TestSupport::MessageBoxCatcher boxes;
        // A refusal shows in three places: the return value, one message that quotes the prefix,
        // and a folder without files.
        QVERIFY(!p.page.SaveTestPatterns(out.path()));
        QCOMPARE(boxes.seen().size(), 1);
        QVERIFY(boxes.seen().first().text.contains(QStringLiteral("\"../b\"")));
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
    }

    void batchRefusesPatternWithImage()
    {
        // Neither x.png nor c.dat is created: the expected answer is about the two options that
        // exclude each other, not about missing files.
        const TestSupport::ExporterRun run = TestSupport::RunExporter(
            {QStringLiteral("--pattern"), QStringLiteral("--image"), QStringLiteral("x.png"), QStringLiteral("c.dat"),
             QStringLiteral("out")});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("--pattern writes no picture")), qPrintable(run.err));
    }
};

QTEST_MAIN(TestPatternExport)
#include "tst_patternexport.moc"

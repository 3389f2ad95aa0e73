// manifest.json beside the images of both pages' exports.
#include "canvaspage/PageDriver.h"
#include "covering/CoveringFixture.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Gives a rectangle the four-member form in which entries are compared. Screen rectangles arrive
// as QRect and convert to QRectF on the call, so whole and fractional rectangles share this one
// path.
QJsonValue Rect(const QRectF& i_Rect)
{
    return QJsonObject{{"x", i_Rect.x()}, {"y", i_Rect.y()}, {"width", i_Rect.width()}, {"height", i_Rect.height()}};
}

// Stands for an output that shows nothing of the picture. It is a null QRectF, which the two entry
// builders below turn into a JSON null.
const QRectF kNoPicture;

// Expected entry for one file of the covering page. Without a picture the key stays and its value
// is null: comparing objects compares their keys too, so an entry lacking "pictureRect" would not
// match.
QJsonObject CoveringEntry(const QString& i_Name, int i_Column, int i_Row, const QRect& i_Screen,
                          const QRectF& i_Picture)
{
    return {{"name", i_Name}, {"column", i_Column}, {"row", i_Row}, {"screenRect", Rect(i_Screen)},
            {"pictureRect", i_Picture.isNull() ? QJsonValue() : Rect(i_Picture)}};
}

// Same null rule as CoveringEntry, but a canvas output is identified by its label instead of a
// column and row.
QJsonObject CanvasEntry(const QString& i_Name, const QString& i_Label, const QRect& i_Screen,
                        const QRectF& i_Picture)
{
    return {{"name", i_Name}, {"label", i_Label}, {"screenRect", Rect(i_Screen)},
            {"pictureRect", i_Picture.isNull() ? QJsonValue() : Rect(i_Picture)}};
}

QJsonObject Crop(int i_Left, int i_Top, int i_Right, int i_Bottom)
{
    return {{"left", i_Left}, {"top", i_Top}, {"right", i_Right}, {"bottom", i_Bottom}};
}

// A file that cannot be opened gives an empty object, and so does content that is no JSON object.
// The caller's check of "mode" then fails against an empty string.
QJsonObject ReadManifest(const QString& i_Folder)
{
    QFile file(i_Folder + QStringLiteral("/manifest.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Prints the array for the failure message, since comparing two arrays with == yields only true or
// false.
QString Text(const QJsonValue& i_Value)
{
    return QString::fromUtf8(QJsonDocument(i_Value.toArray()).toJson());
}

// Builds a configuration for ReadConfiguration: a picture filling a 400 x 400 screen, changed by
// whatever i_Members holds.
QJsonObject CanvasPage(const QString& i_Picture, const QJsonArray& i_Outputs, const QJsonObject& i_Members)
{
    QJsonObject page{{"PicturePath", i_Picture}, {"ScreenH", 400}, {"ScreenV", 400}, {"IsFullScreen", true},
                     {"IsCentered", true}, {"IsColorBackground", true}, {"BackgroundColor", "#ffffff"},
                     {"PictureQuality", 100}, {"OutputFilePrefix", "wall"}, {"OutputCount", i_Outputs.size()},
                     {"Outputs", i_Outputs}};
    // Inserting under a key that exists replaces its value, so a row can switch a default off. The
    // one to one row has to do that for IsFullScreen and IsCentered, as each mode is a flag of its
    // own.
    for (auto it = i_Members.constBegin(); it != i_Members.constEnd(); ++it)
        page.insert(it.key(), it.value());
    return {{"CanvasPage", page}};
}

// The label also ends up in the file name: with the prefix "wall", label "A" is expected as
// wall_A.png.
QJsonObject Output(int i_ID, const QString& i_Label, const QRect& i_Rect)
{
    return {{"ID", i_ID}, {"Label", i_Label}, {"PosX", i_Rect.x()}, {"PosY", i_Rect.y()},
            {"Width", i_Rect.width()}, {"Height", i_Rect.height()}, {"Color", "#e31f1d"}};
}

} // namespace

class TestManifest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::IsolateUserSettings();
        RegisterTypeAliases();
    }

    // Expected picture rectangles are in pixels of the uncropped picture. First row: cropping 10
    // from both sides leaves 80 of 100 pixels, stretched over a screen of 60 + 60 - 20 = 100, so a
    // screen pixel is 0.8 picture pixels. The second output starts at 40, hence 10 + 40 * 0.8 =
    // 42, and is 60 * 0.8 = 48 wide.
    void covering_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("columns");
        // Pixels that the first two columns share; a negative number is a gap between them.
        QTest::addColumn<int>("covering");
        QTest::addColumn<bool>("originalSize");
        QTest::addColumn<int>("cropSides"); // cut off the left and the right
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QJsonArray>("files");
        // Outputs of 60 x 40 (fullscreen) or 40 x 30 (one to one).
        QTest::addRow("fullscreen, overlap of 20, cropped picture stretched back")
            << QSize(100, 40) << 2 << 20 << false << 10 << QSize(100, 40)
            << QJsonArray{CoveringEntry("picture_0_0.png", 0, 0, {0, 0, 60, 40}, {10, 0, 48, 40}),
                          CoveringEntry("picture_1_0.png", 1, 0, {40, 0, 60, 40}, {42, 0, 48, 40})};
        // The gap counts as screen: 60 + 30 + 60 = 150 pixels for 70 of the picture. The second
        // output starts at 90, so at 90 * 70 / 150 = 42, and the 14 picture pixels from 28 to 42
        // belong to no file.
        QTest::addRow("fullscreen, gap of 30: fractions of a picture pixel")
            << QSize(70, 40) << 2 << -30 << false << 0 << QSize(150, 40)
            << QJsonArray{CoveringEntry("picture_0_0.png", 0, 0, {0, 0, 60, 40}, {0, 0, 28, 40}),
                          CoveringEntry("picture_1_0.png", 1, 0, {90, 0, 60, 40}, {42, 0, 28, 40})};
        // Centred, the picture covers 45 to 75 across and 5 to 25 down, which lies wholly inside
        // the middle output (40 to 80). Its picture rectangle is therefore the whole picture, not
        // the output's 40 x 30.
        QTest::addRow("one to one centred, outputs beside the picture show none")
            << QSize(30, 20) << 3 << 0 << true << 0 << QSize(120, 30)
            << QJsonArray{CoveringEntry("picture_0_0.png", 0, 0, {0, 0, 40, 30}, kNoPicture),
                          CoveringEntry("picture_1_0.png", 1, 0, {40, 0, 40, 30}, {0, 0, 30, 20}),
                          CoveringEntry("picture_2_0.png", 2, 0, {80, 0, 40, 30}, kNoPicture)};
        // The screen is 90 wide, so 60 pixels show 60 * 100 / 90 = 66.666... of the picture. The
        // expected numbers pin the rounding to three decimals, because the comparison has no
        // tolerance.
        QTest::addRow("fullscreen, overlap of 30: thirds of a picture pixel")
            << QSize(100, 40) << 2 << 30 << false << 0 << QSize(90, 40)
            << QJsonArray{CoveringEntry("picture_0_0.png", 0, 0, {0, 0, 60, 40}, {0, 0, 66.667, 40}),
                          CoveringEntry("picture_1_0.png", 1, 0, {30, 0, 60, 40}, {33.333, 0, 66.667, 40})};
    }

    // Sets the page up through its controls, exports into an empty folder and compares the
    // manifest read back from disk, member by member, with the row.
    void covering()
    {
        QFETCH(QSize, picture);
        QFETCH(int, columns);
        QFETCH(int, covering);
        QFETCH(bool, originalSize);
        QFETCH(int, cropSides);
        QFETCH(QSize, screen);
        QFETCH(QJsonArray, files);
        CoveringFixture::Page p(picture);
        p.setValue("spinBoxScreenW", columns);
        p.setValue("spinBoxOutputWidth", originalSize ? 40 : 60);
        p.setValue("spinBoxOutputHeight", originalSize ? 30 : 40);
        p.setValue("spinBoxCoveringHorizontal1", covering);
        if (originalSize)
            p.click("originalSizeRadioButton");
        // Rows without a crop leave the check box alone; the manifest must still carry a crop of
        // four zeros.
        if (cropSides > 0) {
            p.click("checkBoxCropSource");
            p.setValue("spinBoxCropLeft", cropSides);
            p.setValue("spinBoxCropRight", cropSides);
        }
        p.page.RefreshResult();
        QTemporaryDir out;
        const ExportReport result = p.page.ExportOutputImages(out.path());
        QVERIFY(result.succeeded());
        QCOMPARE(result.manifestPath, out.filePath("manifest.json"));

        const QJsonObject manifest = ReadManifest(out.path());
        QCOMPARE(manifest.value("mode").toString(), QStringLiteral("covering"));
        QCOMPARE(manifest.value("screen").toObject(),
                 (QJsonObject{{"width", screen.width()}, {"height", screen.height()}}));
        // The size is that of the picture before cropping: 100 x 40 in the first row, though only
        // 80 columns are used.
        QCOMPARE(manifest.value("picture").toObject(),
                 (QJsonObject{{"path", p.picturePath}, {"width", picture.width()}, {"height", picture.height()}}));
        QCOMPARE(manifest.value("crop").toObject(), Crop(cropSides, 0, cropSides, 0));
        // Array comparison is ordered, so the files must also be listed column by column.
        QVERIFY2(manifest.value("files").toArray() == files, qPrintable(Text(manifest.value("files"))));
    }

    // In the first row 400 / 100 = 4 and 400 / 50 = 8 screen pixels make one picture pixel. Output
    // B at (300, 200) therefore starts at (75, 25), and its 100 x 200 pixels show 25 x 25.
    void canvas_data()
    {
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<QJsonArray>("outputs");
        QTest::addColumn<QJsonObject>("crop");
        QTest::addColumn<QJsonArray>("files");
        // A 100 x 50 picture on a 400 x 400 screen.
        QTest::addRow("fullscreen: four screen pixels across and eight down per picture pixel")
            << QJsonObject{}
            << QJsonArray{Output(0, "A", {0, 0, 100, 50}), Output(1, "B", {300, 200, 100, 200})}
            << Crop(0, 0, 0, 0)
            << QJsonArray{CanvasEntry("wall_A.png", "A", {0, 0, 100, 50}, {0, 0, 25, 6.25}),
                          CanvasEntry("wall_B.png", "B", {300, 200, 100, 200}, {75, 25, 25, 25})};
        // The crop leaves 90 x 45 pixels, shown from (50, 20) to (140, 65). Output A ends at (60,
        // 30) and so catches a 10 x 10 corner, which begins at (10, 5) of the uncropped picture.
        // "Beside" starts at 200, past the picture's right edge. Label "a/b" has no expected
        // entry.
        QTest::addRow("one to one at (50, 20), cropped; a refused label and a pictureless output")
            << QJsonObject{{"IsFullScreen", false}, {"IsOriginalSize", true}, {"IsCentered", false},
                           {"IsCustomPosition", true}, {"CustomPosWidth", 50}, {"CustomPosHeight", 20},
                           {"IsCropped", true}, {"CropLeft", 10}, {"CropTop", 5}}
            << QJsonArray{Output(0, "A", {0, 0, 60, 30}), Output(1, "a/b", {0, 0, 60, 30}),
                          Output(2, "Beside", {200, 100, 50, 50})}
            << Crop(10, 5, 0, 0)
            << QJsonArray{CanvasEntry("wall_A.png", "A", {0, 0, 60, 30}, {10, 5, 10, 10}),
                          CanvasEntry("wall_Beside.png", "Beside", {200, 100, 50, 50}, kNoPicture)};
    }

    void canvas()
    {
        QFETCH(QJsonObject, members);
        QFETCH(QJsonArray, outputs);
        QFETCH(QJsonObject, crop);
        QFETCH(QJsonArray, files);
        CanvasTest::PageDriver d;
        QVERIFY(d.exposed());
        const QString picture = d.savePicture("wall.png", TestSupport::MakePatternImage(100, 50));
        TestSupport::MessageBoxCatcher boxes; // the refused label's
        d.page.ReadConfiguration(CanvasPage(picture, outputs, members));
        // A refused label costs its whole output: the second row configures three and the page
        // keeps two.
        QCOMPARE(d.page.GetOutputCount(), files.size());
        QTemporaryDir out;
        const ExportReport report = d.page.ExportOutputImages(out.path());
        QCOMPARE(report.writtenFiles.size(), files.size());
        QCOMPARE(report.manifestPath, out.filePath("manifest.json"));

        const QJsonObject manifest = ReadManifest(out.path());
        QCOMPARE(manifest.value("mode").toString(), QStringLiteral("canvas"));
        QCOMPARE(manifest.value("screen").toObject(), (QJsonObject{{"width", 400}, {"height", 400}}));
        QCOMPARE(manifest.value("picture").toObject(),
                 (QJsonObject{{"path", picture}, {"width", 100}, {"height", 50}}));
        QCOMPARE(manifest.value("crop").toObject(), crop);
        QVERIFY2(manifest.value("files").toArray() == files, qPrintable(Text(manifest.value("files"))));
    }

    void failedWriteIsReportedLikeAnImage_data()
    {
        QTest::addColumn<bool>("canvas");
        QTest::addRow("covering") << false;
        QTest::addRow("canvas") << true;
    }

    // A folder in the manifest's place: the images are written, the box
    // names the manifest among the files that could not be written.
    void failedWriteIsReportedLikeAnImage()
    {
        QFETCH(bool, canvas);
        TestSupport::UrlRecorder urls{{QStringLiteral("file")}};
        QTemporaryDir out;
        QVERIFY(QDir(out.path()).mkdir("manifest.json"));
        TestSupport::MessageBoxCatcher boxes;
        QStringList images;
        if (canvas) {
            CanvasTest::PageDriver d;
            QVERIFY(d.start(64, 36, 1));
            // False although the image itself gets written: one failed manifest is enough to fail
            // the save.
            QVERIFY(!d.page.SaveOutputImages(out.path()));
            images = d.page.ExportOutputImages(out.path()).writtenFiles;
        } else {
            CoveringFixture::Page p(QSize(20, 10));
            p.page.RefreshResult();
            QVERIFY(!p.page.SaveOutputImages(out.path()));
            const ExportReport result = p.page.ExportOutputImages(out.path());
            // The manifest is the only failure listed, and manifestPath stays empty when nothing
            // was written there.
            QCOMPARE(TestSupport::FailedPaths(result), QStringList{out.filePath("manifest.json")});
            QVERIFY(result.manifestPath.isEmpty());
            images = result.writtenFiles;
        }
        QCOMPARE(images.size(), 1);
        QVERIFY(QFileInfo(images.first()).isFile());
        // Each branch exports twice, first with SaveOutputImages and then with ExportOutputImages,
        // yet a single box and a single file URL may appear in total.
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.texts().first(), QStringLiteral("These files could not be written:\n%1: Is a directory")
                                            .arg(QDir::toNativeSeparators(out.filePath("manifest.json"))));
        QCOMPARE(urls.urls.size(), 1);
    }
};

QTEST_MAIN(TestManifest)
#include "tst_manifest.moc"

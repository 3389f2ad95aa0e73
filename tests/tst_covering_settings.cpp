// The covering page's members in the configuration file.
#include "covering/CoveringFixture.h"
#include "pages/covering/LayoutItem.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>

using CoveringFixture::Page;

using ControlValues = QList<QPair<QByteArray, int>>;

namespace {

// What the main window does around reading a configuration.
void LoadLikeTheMainWindow(PAGE_COVERING_OPTION& i_Page, const QJsonObject& i_Config)
{
    // The steps run in this order in each test that uses the helper: the old result goes first,
    // then the values are read, and the size label and result are brought up to date from them.
    // The checks on labels, preview items and the working image depend on the last two calls.
    i_Page.ClearResultPreview();
    i_Page.ReadConfiguration(i_Config);
    i_Page.UpdateCoveringSizeLabel();
    i_Page.RefreshResult();
}

QJsonObject Written(PAGE_COVERING_OPTION& i_Page)
{
    // A fresh object is filled each time, so a member that the page leaves out is really absent
    // from the result, which the contains() checks rely on.
    QJsonObject config;
    i_Page.WriteConfiguration(config);
    return config;
}

} // namespace

// Tests the page's settings in both directions. Some tests set controls and look at the JSON that
// comes out, others read JSON and look at the controls, labels, message boxes and images. Most
// readings go through LoadLikeTheMainWindow(), and Written() gives the JSON of a page. Each test
// builds its own Page, so no state passes from one to the next.
class TestCoveringSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the settings are isolated before a page is
    // created.
    void initTestCase() { TestSupport::IsolateUserSettings(); }

    // Checks names, number and text form of the members, because a round trip alone would still
    // pass if reading and writing changed in the same way.
    void writtenMembers()
    {
        Page p(QSize(40, 20));
        p.page.setBackgroundColor(QColor(255, 128, 0));
        p.setValue("spinBoxScreenW", 2);
        p.setValue("spinBoxCoveringHorizontal1", -12);
        const QJsonObject config = Written(p.page);
        // The count includes PicturePath, which is present here because the picture file still
        // exists. Adding or dropping a member means changing this number.
        QCOMPARE(config.size(), 43);
        // Numbers and flags are written as strings too, such as "2" and "1". The "wrong types" row
        // of documents() shows what happens to plain JSON numbers on reading.
        for (auto it = config.begin(); it != config.end(); ++it)
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
        QCOMPARE(config.value("PicturePath").toString(), p.picturePath);
        QCOMPARE(config.value("ScreenW").toString(), QStringLiteral("2"));
        QCOMPARE(config.value("OutputW").toString(), QStringLiteral("1920"));
        QCOMPARE(config.value("IsFullScreen").toString(), QStringLiteral("1"));
        QCOMPARE(config.value("IsCustomSize").toString(), QStringLiteral("0"));
        QCOMPARE(config.value("BackgroundColor").toString(), QStringLiteral("#ff8000"));
        QCOMPARE(config.value("CoveringHorizontal1").toString(), QStringLiteral("-12"));
        QCOMPARE(config.value("CoveringVertical7").toString(), QStringLiteral("0"));
        QCOMPARE(config.value("OutputFilePrefix").toString(), QString());
        QCOMPARE(config.value("PictureQuality").toString(), QStringLiteral("100"));
        // The box for all seams is called spinBoxCoveringHorizontal_X, but its value is stored as
        // CoveringHorizontalAll, so the box's own suffix must not turn up as a member.
        QVERIFY(!config.contains("CoveringHorizontal_X"));
        QCOMPARE(config.value("CoveringHorizontalAll").toString(), QStringLiteral("0"));
        QCOMPARE(config.value("CoveringVerticalAll").toString(), QStringLiteral("0"));

        // A picture whose file has gone is not written.
        QVERIFY(QFile::remove(p.picturePath));
        // The same page wrote the path a moment ago, so the file's existence is looked up at the
        // time of writing.
        QVERIFY(!Written(p.page).contains("PicturePath"));
        Page empty;
        QVERIFY(!Written(empty.page).contains("PicturePath"));
    }

    void roundTrip()
    {
        // Gives nearly all settings a value other than the default, so that a member lost on the
        // way shows up as a difference on the second page.
        Page a(QSize(400, 300));
        a.click("checkBoxCropSource");
        a.setValue("spinBoxCropLeft", 10);
        a.setValue("spinBoxCropRight", 20);
        a.setValue("spinBoxCropTop", 5);
        a.click("customSizeRadioButton");
        a.click("customPosRadioButton");
        a.setValue("spinBoxCustomSizeWidth", 300);
        a.setValue("spinBoxCustomSizeHeight", 200);
        a.setValue("spinBoxCustomPosWidth", 3);
        a.setValue("spinBoxCustomPosHeight", 4);
        // The locker is pressed after both custom sizes are entered, so the values 300 and 200 do
        // not depend on what a locked pair does when one box changes.
        a.click("pushButtonLocker");
        a.setValue("spinBoxScreenW", 3);
        a.setValue("spinBoxScreenH", 2);
        a.setValue("spinBoxOutputWidth", 160);
        a.setValue("spinBoxOutputHeight", 90);
        a.setValue("spinBoxCoveringHorizontal1", 15);
        a.setValue("spinBoxCoveringHorizontal2", -7);
        a.setValue("spinBoxCoveringVertical1", 9);
        a.setValue("spinBoxCoveringHorizontal_X", 6);
        a.setValue("spinBoxCoveringVertical_X", -4);
        // Only the vertical direction is switched to one value for all seams. The horizontal one
        // keeps its separate seams, so both modes are covered by one document.
        a.click("pushButtonCoveringVertical");
        // The colour is set although transparency is chosen next, to show that it is kept while it
        // is not in use.
        a.page.setBackgroundColor(QColor(1, 2, 3));
        a.click("radioButtonTransparency");
        a.control<QSlider>("horizontalSliderQuality")->setValue(70);
        QTest::keyClicks(a.control<QLineEdit>("lineEditBaseName"), QStringLiteral("wall 2"));

        // Through the file's text, as saving and loading do.
        const QByteArray text = QJsonDocument(Written(a.page)).toJson(QJsonDocument::Indented);
        const QJsonObject config = QJsonDocument::fromJson(text).object();

        // The second page starts without a picture, so its image and values can only come from the
        // document.
        Page b;
        TestSupport::MessageBoxCatcher boxes;
        LoadLikeTheMainWindow(b.page, config);
        QVERIFY(boxes.seen().isEmpty());
        // Compares the whole object, so one differing, missing or extra member fails. The checks
        // after it cover what the page shows, which the document cannot tell.
        QCOMPARE(Written(b.page), config);

        // The crop of the 400 x 300 picture is applied: 400 - 10 - 20 = 370 wide and 300 - 5 = 295
        // high.
        QCOMPARE(b.page.WorkingImage().size(), QSize(370, 295));
        QVERIFY(b.page.IsTransparent());
        QVERIFY(!b.enabled("labelColor") && !b.enabled("toolButtonColor"));
        QCOMPARE(b.page.BackgroundColor(), QColor(1, 2, 3));
        QVERIFY(b.enabled("spinBoxCustomPosWidth") && b.enabled("pushButtonLocker"));
        QVERIFY(b.control<QPushButton>("pushButtonLocker")->isChecked());
        QVERIFY(!b.control<QComboBox>("comboBoxCoveringVertical")->isEnabled());
        // Index 7 is the page shown while one value serves all vertical seams, which is also why
        // the combo box for choosing a seam is disabled.
        QCOMPARE(b.control<QStackedWidget>("stackedWidgetCoveringVertical")->currentIndex(), 7);
        QVERIFY(b.control<QComboBox>("comboBoxCoveringHorizontal")->isEnabled());
        // Three columns of 160 and two rows of 90 give 480 x 180 before coverings are taken off.
        QCOMPARE(b.text("labelScreenPixelSize"), QStringLiteral("480 x 180"));
        // "All" is restored with its value.
        QCOMPARE(b.value("spinBoxCoveringHorizontal_X"), 6);
        // The width uses the separate seams, 480 - (15 - 7) = 472. The height uses the value for
        // all seams and not the 9 of seam 1, so 180 - (-4) = 184: a negative covering adds pixels.
        QCOMPARE(b.value("spinBoxCoveringVertical_X"), -4);
        QCOMPARE(b.text("labelScreenCovPixelSize"), QStringLiteral("472 x 184"));
        QCOMPARE(b.text("labelQuality"), QStringLiteral("Picture quality: 70%"));
        // The preview is rebuilt at once, as Refresh would.
        QCOMPARE(b.page.PreviewItems().size(), 3);
        // The picture is placed at 3, 4, so the corner pixel of the first output lies outside it.
        // It must be fully transparent and not the stored colour 1, 2, 3.
        QVERIFY(b.enabled("pushButtonSave"));
        QCOMPARE(b.page.OutputImages()[0][0].pixel(0, 0), qRgba(0, 0, 0, 0));
    }

    // Hand-written documents read into a page, and what the page shows then.
    void documents_data()
    {
        // JSON with ' for " to keep the table readable; $PICTURE stands for a
        // loadable picture's path, $NOTANIMAGE for a file that is no picture.
        QTest::addColumn<QByteArray>("json");
        // The clicks of clicksBefore are carried out ahead of the values in before, although the
        // columns stand the other way round.
        QTest::addColumn<bool>("withPicture"); // the page holds a picture before reading
        QTest::addColumn<ControlValues>("before");
        QTest::addColumn<QStringList>("clicksBefore");
        // Looked up by object name and read through the "value" property, so spin boxes and
        // sliders can share the column.
        QTest::addColumn<ControlValues>("values");
        QTest::addColumn<QStringList>("labels");  // "objectName=text"
        QTest::addColumn<QStringList>("enabled"); // "objectName=1" or "objectName=0"
        // Full texts in the order shown. An empty list means that no box may appear.
        QTest::addColumn<QStringList>("messages");

        // A number, an array, a boolean and an object are not converted. They end at the same
        // values as missing members: 1 for grid and outputs, 100 for quality and an empty file
        // name. The 3 columns set beforehand show that the old grid is not kept.
        QTest::addRow("wrong types")
            << QByteArray("{'ScreenW': 4, 'ScreenH': [2], 'OutputW': true, 'OutputH': {'v': '5'},"
                          " 'PictureQuality': 75, 'OutputFilePrefix': 12}")
            << false << ControlValues{{"spinBoxScreenW", 3}} << QStringList()
            << ControlValues{{"spinBoxScreenW", 1}, {"spinBoxScreenH", 1}, {"spinBoxOutputWidth", 1},
                             {"spinBoxOutputHeight", 1}, {"horizontalSliderQuality", 100}}
            << QStringList{"lineEditBaseName="} << QStringList() << QStringList();
        // Missing members do not all act alike. Grid, output size and quality go back to defaults,
        // while the picture stays loaded and cropping stays on, as the enabled crop box shows.
        QTest::addRow("empty document")
            << QByteArray("{}") << true << ControlValues{{"spinBoxCropLeft", 0}} << QStringList{"checkBoxCropSource"}
            << ControlValues{{"spinBoxScreenW", 1}, {"spinBoxOutputWidth", 1}, {"horizontalSliderQuality", 100}}
            << QStringList{"labelImageSize=40 x 20"} << QStringList{"spinBoxCropLeft=1"} << QStringList();
        // When the file does not exist, the page keeps its earlier 40 x 20 picture. Grid and
        // output size are still read, but crop and covering values and the switch for all seams
        // are not, so the width is 2 x 100 = 200 with nothing taken off.
        QTest::addRow("missing picture")
            << QByteArray("{'PicturePath': '/nonexistent/folder/gone.png', 'ScreenW': '2', 'CropLeft': '5',"
                          " 'IsCropped': '1', 'CoveringHorizontal1': '30', 'IsCoveringHorizontal': '1',"
                          " 'CoveringHorizontalAll': '30', 'OutputW': '100', 'OutputH': '100'}")
            << true << ControlValues() << QStringList()
            << ControlValues{{"spinBoxScreenW", 2}, {"spinBoxCropLeft", 0}, {"spinBoxCoveringHorizontal1", 0},
                             {"spinBoxCoveringHorizontal_X", 0}}
            << QStringList{"labelImageSize=40 x 20", "labelScreenCovPixelSize=200 x 100"}
            << QStringList{"checkBoxCropSource=1", "comboBoxCoveringHorizontal=1", "pushButtonSave=1"}
            << QStringList{"Error while loading image file in Covering menu."};
        // Here the file exists but cannot be decoded. Unlike with a missing file, the earlier
        // picture is gone, the size reads 0 x 0 and there is nothing to generate or save.
        QTest::addRow("picture that is not an image")
            << QByteArray("{'PicturePath': '$NOTANIMAGE', 'ScreenW': '2'}") << true << ControlValues()
            << QStringList() << ControlValues{{"spinBoxScreenW", 2}, {"spinBoxCropRight", 0}}
            << QStringList{"labelImageSize=0 x 0"} << QStringList{"pushButtonGenerate=0", "pushButtonSave=0"}
            << QStringList{"Error while loading image file in Covering menu."};
        // The columns are limited by the 6 rows already on the page: 12 - 6 = 6 instead of 8. The
        // rows are then set to 4, and no message is expected.
        QTest::addRow("8 x 4 into 4 x 6")
            << QByteArray("{'ScreenW': '8', 'ScreenH': '4'}") << false
            << ControlValues{{"spinBoxScreenW", 4}, {"spinBoxScreenH", 6}} << QStringList()
            << ControlValues{{"spinBoxScreenW", 6}, {"spinBoxScreenH", 4}} << QStringList() << QStringList()
            << QStringList();
        // The same document on a fresh page fits as it is, since 8 + 4 is exactly 12.
        QTest::addRow("8 x 4 into 1 x 1")
            << QByteArray("{'ScreenW': '8', 'ScreenH': '4'}") << false << ControlValues() << QStringList()
            << ControlValues{{"spinBoxScreenW", 8}, {"spinBoxScreenH", 4}} << QStringList() << QStringList()
            << QStringList();
        // The columns are taken first, so the rows give way: 12 - 8 = 4.
        QTest::addRow("8 x 8 into 1 x 1")
            << QByteArray("{'ScreenW': '8', 'ScreenH': '8'}") << false << ControlValues() << QStringList()
            << ControlValues{{"spinBoxScreenW", 8}, {"spinBoxScreenH", 4}} << QStringList() << QStringList()
            << QStringList{"The configuration's covering grid of 8 x 8 outputs is more than the page can hold (at "
                           "most 8 columns, 8 rows and 12 columns and rows together), so it was read as 8 x 4."};
        // The boxes go up to less than an output; the page says what it lowered.
        QTest::addRow("8 x 1 outputs of 100 with coverings of 1000")
            << QByteArray("{'PicturePath': '$PICTURE', 'ScreenW': '8', 'OutputW': '100', 'OutputH': '100',"
                          " 'CoveringHorizontal1': '1000', 'CoveringHorizontal2': '1000', 'CoveringHorizontal3':"
                          " '1000', 'CoveringHorizontal4': '1000', 'CoveringHorizontal5': '1000',"
                          " 'CoveringHorizontal6': '1000', 'CoveringHorizontal7': '1000'}")
            << false << ControlValues() << QStringList()
            << ControlValues{{"spinBoxCoveringHorizontal1", 99}, {"spinBoxCoveringHorizontal7", 99}}
            << QStringList{"labelScreenCovPixelSize=107 x 100"} << QStringList()
            << QStringList{"The configuration's coverings between columns (seams 1, 2, 3, 4, 5, 6 and 7, up to 1000 "
                           "pixels) are more than the page can hold (less than the outputs' width of 100 pixels), "
                           "so they were read as 99 pixels."};
        // Each pair is the value in the document and the value expected. One outside the slider's
        // range becomes 100 and not the nearest end, so 30 is not raised to the minimum.
        for (const auto& quality : {qMakePair(30, 100), qMakePair(120, 100), qMakePair(75, 75)}) {
            QTest::addRow("quality %d", quality.first)
                << QStringLiteral("{'PictureQuality': '%1'}").arg(quality.first).toUtf8() << false
                << ControlValues() << QStringList()
                << ControlValues{{"horizontalSliderQuality", quality.second}}
                << QStringList{QStringLiteral("labelQuality=Picture quality: %1%").arg(quality.second)}
                << QStringList() << QStringList();
        }
        // Transparency is chosen first, so the document has to switch the page back to a colour.
        // The colour itself is checked in documents() under this row's name.
        QTest::addRow("upper-case colour")
            << QByteArray("{'BackgroundColor': '#FF8000', 'IsColorBackground': '1'}") << false
            << ControlValues() << QStringList{"radioButtonTransparency"} << ControlValues()
            << QStringList() << QStringList{"labelColor=1", "toolButtonColor=1"} << QStringList();
        // Starts from custom size and position so that their controls are enabled, then expects
        // fullscreen to disable the locker, the size boxes and the choice of position.
        QTest::addRow("fullscreen and centred into custom size")
            << QByteArray("{'IsFullScreen': '1', 'IsCentered': '1'}") << false << ControlValues()
            << QStringList{"customSizeRadioButton", "customPosRadioButton"} << ControlValues() << QStringList()
            << QStringList{"pushButtonLocker=0", "spinBoxCustomSizeWidth=0", "spinBoxCustomSizeHeight=0",
                           "centeredRadioButton=0", "customPosRadioButton=0", "spinBoxCustomPosWidth=0",
                           "spinBoxCustomPosHeight=0"}
            << QStringList();
        // Fullscreen wins over a custom position in the same document: the position controls stay
        // disabled.
        QTest::addRow("custom position read into fullscreen")
            << QByteArray("{'IsFullScreen': '1', 'IsCustomPosition': '1'}") << false << ControlValues()
            << QStringList() << ControlValues() << QStringList()
            << QStringList{"customPosRadioButton=0", "spinBoxCustomPosWidth=0", "spinBoxCustomPosHeight=0"}
            << QStringList();
        // Text that is no valid int, such as 99999999999 or 1e3, ends at 1 for an output and 0 for
        // a covering. Valid numbers go to the nearest limit, so CropLeft stops at the picture's
        // width of 40, and spaces around a number are accepted. The height is 3 x 1 + 1000 = 1003.
        QTest::addRow("numbers out of range")
            << QByteArray("{'PicturePath': '$PICTURE', 'OutputW': '99999999999', 'OutputH': '-5',"
                          " 'CustomSizeWidth': '60000', 'ScreenH': '3', 'CoveringVertical1': '-5000',"
                          " 'CoveringVertical2': '1e3', 'IsCropped': '1', 'CropLeft': '100', 'CropRight': '-4',"
                          " 'CustomPosHeight': ' 12 '}")
            << false << ControlValues() << QStringList()
            << ControlValues{{"spinBoxOutputWidth", 1}, {"spinBoxOutputHeight", 1},
                             {"spinBoxCustomSizeWidth", 50000}, {"spinBoxCoveringVertical1", -1000},
                             {"spinBoxCoveringVertical2", 0}, {"spinBoxCropLeft", 40}, {"spinBoxCropRight", 0},
                             {"spinBoxCustomPosHeight", 12}}
            << QStringList{"labelScreenCovPixelSize=1 x 1003"} << QStringList() << QStringList();
        // The document turns on one value for all seams without giving it. The fresh page's 0 is
        // used, so the width stays 300, and the 30 of seam 1 is kept in its box without effect.
        QTest::addRow("all coverings restored")
            << QByteArray("{'PicturePath': '$PICTURE', 'ScreenW': '3', 'IsCoveringHorizontal': '1',"
                          " 'CoveringHorizontal1': '30', 'OutputW': '100', 'OutputH': '100'}")
            << false << ControlValues() << QStringList() << ControlValues{{"spinBoxCoveringHorizontal1", 30}}
            << QStringList{"labelScreenCovPixelSize=300 x 100"}
            << QStringList{"comboBoxCoveringHorizontal=0"} << QStringList();
        // Two column seams of -40 give 300 + 80 = 380, and one row seam of 25 gives 200 - 25 =
        // 175.
        QTest::addRow("all coverings restored with their values")
            << QByteArray("{'PicturePath': '$PICTURE', 'ScreenW': '3', 'ScreenH': '2', 'OutputW': '100',"
                          " 'OutputH': '100', 'IsCoveringHorizontal': '1', 'IsCoveringVertical': '1',"
                          " 'CoveringHorizontal1': '30', 'CoveringHorizontalAll': '-40',"
                          " 'CoveringVerticalAll': '25'}")
            << false << ControlValues() << QStringList()
            << ControlValues{{"spinBoxCoveringHorizontal1", 30}, {"spinBoxCoveringHorizontal_X", -40},
                             {"spinBoxCoveringVertical_X", 25}}
            << QStringList{"labelScreenCovPixelSize=380 x 175"} << QStringList() << QStringList();
        // Without CoveringHorizontalAll, the 12 entered before reading stays and applies to both
        // seams: 300 - 2 x 12 = 276.
        QTest::addRow("all values of older files keep the boxes")
            << QByteArray("{'PicturePath': '$PICTURE', 'ScreenW': '3', 'OutputW': '100', 'OutputH': '100',"
                          " 'IsCoveringHorizontal': '1'}")
            << false << ControlValues{{"spinBoxScreenW", 2}, {"spinBoxCoveringHorizontal_X", 12}} << QStringList()
            << ControlValues{{"spinBoxCoveringHorizontal_X", 12}}
            << QStringList{"labelScreenCovPixelSize=276 x 100"} << QStringList() << QStringList();
    }
    void documents()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, withPicture);
        QFETCH(ControlValues, before);
        QFETCH(QStringList, clicksBefore);
        QFETCH(ControlValues, values);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, messages);

        Page p(withPicture ? QSize(40, 20) : QSize());
        // Saved under another name than the page's own picture, so a row can load a file that the
        // page does not hold yet.
        const QString picture = CoveringFixture::SavePicture(p.dir, QStringLiteral("other.png"),
                                                             TestSupport::MakePatternImage(40, 20));
        // The .png ending makes the name look right, so loading has to fail on the content.
        const QString notAnImage = p.dir.filePath(QStringLiteral("text.png"));
        {
            // The inner block closes the file, and so flushes it, before the page tries to read
            // it.
            QFile file(notAnImage);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        }
        for (const QString& name : clicksBefore)
            p.click(name.toLatin1().constData());
        for (const auto& value : before)
            p.setValue(value.first.constData(), value.second);

        // Quotes are replaced before the paths go in, so an apostrophe in the temporary folder's
        // name is left alone.
        json.replace('\'', '"');
        json.replace("$PICTURE", picture.toUtf8());
        json.replace("$NOTANIMAGE", notAnImage.toUtf8());
        QJsonParseError error;
        const QJsonObject config = QJsonDocument::fromJson(json, &error).object();
        // A mistyped row would otherwise parse to an empty object and quietly test the empty
        // document instead.
        QCOMPARE(error.error, QJsonParseError::NoError);

        // Created after the clicks and values above, so it collects only the boxes that reading
        // brings up.
        TestSupport::MessageBoxCatcher boxes;
        LoadLikeTheMainWindow(p.page, config);
        QCOMPARE(boxes.texts(), messages);

        for (const auto& value : values) {
            const QObject* control = p.page.findChild<QObject*>(QLatin1String(value.first));
            // Stops at a misspelt object name with that name as the message, instead of using a
            // null pointer on the next line.
            QVERIFY2(control, value.first.constData());
            QCOMPARE(control->property("value").toInt(), value.second);
        }
        for (const QString& label : labels) {
            const QString name = label.section(QLatin1Char('='), 0, 0);
            const QObject* control = p.page.findChild<QObject*>(name);
            QVERIFY2(control, qPrintable(name));
            // Everything after the first equals sign is the expected text, so it may hold further
            // ones, and "lineEditBaseName=" expects an empty text.
            QCOMPARE(control->property("text").toString(), label.section(QLatin1Char('='), 1));
        }
        for (const QString& state : enabled) {
            const QString name = state.section(QLatin1Char('='), 0, 0);
            QCOMPARE(CoveringFixture::Control<QWidget>(&p.page, name.toLatin1().constData())->isEnabled(),
                     state.endsWith(QLatin1String("=1")));
        }
        // This is tied to the row's name: renaming the row in documents_data() would skip these
        // checks without a failure.
        if (QTest::currentDataTag() == QByteArrayLiteral("upper-case colour")) {
            QCOMPARE(p.page.BackgroundColor(), QColor(255, 128, 0));
            QCOMPARE(p.control<QLabel>("labelColor")->styleSheet(),
                     QStringLiteral("QLabel { background-color : rgb(255, 128, 0); }"));
            QVERIFY(!p.page.IsTransparent());
        }
    }

    // The grid is read before the picture, and told first, as a warning.
    void reducedGridIsToldBeforeThePicture()
    {
        Page p;
        const QJsonObject config{{"ScreenW", "5"}, {"ScreenH", "9"},
                                 {"PicturePath", p.dir.filePath(QStringLiteral("gone.png"))}};
        TestSupport::MessageBoxCatcher boxes;
        LoadLikeTheMainWindow(p.page, config);
        // Five columns leave room for 12 - 5 = 7 rows, which is fewer than the 8 that rows may
        // reach on their own.
        QCOMPARE(p.value("spinBoxScreenW"), 5);
        QCOMPARE(p.value("spinBoxScreenH"), 7);
        QCOMPARE(boxes.seen().size(), 2);
        QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Warning);
        // Only the end is compared, which leaves the opening words free. The full text of such a
        // message is compared in the "8 x 8 into 1 x 1" row.
        QVERIFY(boxes.seen().at(0).text.endsWith(QLatin1String("5 x 9 outputs is more than the page can hold (at "
                                                              "most 8 columns, 8 rows and 12 columns and rows "
                                                              "together), so it was read as 5 x 7.")));
        QCOMPARE(boxes.seen().at(0).textFormat, Qt::PlainText);
        QCOMPARE(boxes.seen().at(1).icon, QMessageBox::Warning);
        QVERIFY(boxes.seen().at(1).text.startsWith(QLatin1String("Error while loading image file in Covering menu.")));
    }

    // Crop values read with cropping off are kept in their boxes but cut
    // nothing until cropping is turned on.
    void cropValuesWhileCroppingIsOff()
    {
        Page p(QSize(40, 20));
        QJsonObject config;
        config.insert(QStringLiteral("PicturePath"), p.picturePath);
        config.insert(QStringLiteral("IsCropped"), QStringLiteral("0"));
        config.insert(QStringLiteral("CropLeft"), QStringLiteral("10"));
        config.insert(QStringLiteral("CropTop"), QStringLiteral("4"));
        LoadLikeTheMainWindow(p.page, config);
        QCOMPARE(p.value("spinBoxCropLeft"), 10);
        QCOMPARE(p.value("spinBoxCropTop"), 4);
        QVERIFY(!p.enabled("spinBoxCropLeft"));
        // The picture keeps its full size although the boxes hold 10 and 4.
        QCOMPARE(p.page.WorkingImage().size(), QSize(40, 20));
        const QJsonObject written = Written(p.page);
        QCOMPARE(written.value("IsCropped").toString(), QStringLiteral("0"));
        // The unused value is written back as well, so loading and saving with cropping off does
        // not lose it.
        QCOMPARE(written.value("CropLeft").toString(), QStringLiteral("10"));

        p.click("checkBoxCropSource");
        p.page.RefreshResult();
        QCOMPARE(p.page.WorkingImage().size(), QSize(30, 16));
        // The size, 40 - 10 by 20 - 4, would be the same for a cut from the wrong side. Comparing
        // the pixels shows that the left and top edges were removed.
        QCOMPARE(p.page.WorkingImage(), TestSupport::MakePatternImage(40, 20).copy(10, 4, 30, 16));
    }

    void colourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        QTest::addRow("lower case") << QStringLiteral("#00ff7f") << QColor(0, 255, 127);
        QTest::addRow("colour name") << QStringLiteral("navy") << QColor(0, 0, 128);
        // White is the colour of a fresh page, so it stands for "unchanged" in this row and the
        // next.
        QTest::addRow("not a colour keeps the colour") << QStringLiteral("banana") << QColor(Qt::white);
        QTest::addRow("empty keeps the colour") << QString() << QColor(Qt::white);
        // Qt reads eight digits as alpha, red, green and blue, so the leading 80 is the alpha. The
        // expected colour is opaque, and QColor's comparison includes alpha.
        QTest::addRow("alpha is dropped") << QStringLiteral("#80ff0000") << QColor(255, 0, 0);
    }
    void colourTexts()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        Page p;
        QJsonObject config;
        config.insert(QStringLiteral("BackgroundColor"), text);
        // Reading alone is enough here, because the colour is asked from the page and not from a
        // label or the result.
        p.page.ReadConfiguration(config);
        QCOMPARE(p.page.BackgroundColor(), expected);
        // The colour is written in the form #rrggbb whatever the form it was read in, so "navy"
        // comes back as "#000080".
        QCOMPARE(Written(p.page).value("BackgroundColor").toString(), expected.name());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestCoveringSettings)
#include "tst_covering_settings.moc"

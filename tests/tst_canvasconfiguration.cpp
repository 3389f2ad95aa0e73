/*
 * Checks that the canvas page can store its state as JSON and take it back, and how it treats
 * documents it did not write itself. One test sets up a page through its controls, writes it, and
 * reads the result into a second page. A table of hand-written documents then covers limits, wrong
 * types, missing pictures and refused outputs, with each row naming just the results it cares
 * about. The last test stores a page without a picture and reads it into a page that has outputs.
 * State is compared in several places at once, since the page, its buttons, its spin boxes and the
 * scene items each show the same outputs.
 */
#include "canvaspage/PageDriver.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

using CanvasTest::PageDriver;

namespace {

// Renders an icon at a fixed size and pixel format, so that two icons can be compared by their
// pixels; QIcon has no comparison of its own.
QImage IconImage(const QIcon& i_Icon)
{
    return i_Icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QColor SwatchColor(const PageDriver& d)
{
    // Reads one pixel a little way in from the corner of the swatch. Building a QColor from a
    // plain pixel value ignores alpha, so the result is opaque.
    return QColor(d.child<QLabel>("labelColor")->pixmap(Qt::ReturnByValue).toImage().pixel(5, 5));
}

QJsonObject Parse(const QByteArray& i_Text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(i_Text, &error);
    // A syntax error yields an empty object, which a page would read without complaint. The
    // warning tells why the row then fails.
    if (error.error != QJsonParseError::NoError)
        qWarning("bad test document: %s", qPrintable(error.errorString()));
    return document.object();
}

// Test documents are written with single quotes to keep them readable.
QByteArray Doc(const char* i_Text)
{
    // Every single quote is replaced, so no value in a test document can contain an apostrophe.
    return QByteArray(i_Text).replace('\'', '"');
}

// Gives JSON text for an array of i_Count valid outputs, to be pasted into a document. Each ID
// equals its position, as the reader demands, and the labels differ: entry 3 is O3 at x = 3.
QByteArray Outputs(int i_Count)
{
    QJsonArray outputs;
    for (int i = 0; i < i_Count; ++i)
        outputs.append(QJsonObject{{"ID", i}, {"Label", QStringLiteral("O%1").arg(i)}, {"PosX", i},
                                   {"PosY", 0}, {"Width", 10}, {"Height", 10}, {"Color", "#e31f1d"}});
    return QJsonDocument(outputs).toJson(QJsonDocument::Compact);
}

} // namespace

class TestCanvasConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests, so the settings are isolated before the first page is
    // built.
    void initTestCase()
    {
        TestSupport::IsolateUserSettings();
        RegisterTypeAliases();
    }

    // Writes a page with as many values as possible moved off their defaults, then checks the
    // stored JSON, the restored page and a second writing. Page a is gone before page b reads, so
    // nothing but the JSON and the picture file can carry the state across.
    void roundTrip()
    {
        QJsonObject saved;
        QImage screen;
        // Declared outside the inner block because page b loads the picture from the stored path
        // again, after page a has been destroyed.
        QTemporaryDir pictures;
        const QString picture =
            TestSupport::SaveImage(pictures.path(), QStringLiteral("wall.png"), TestSupport::MakePatternImage(1000, 500));
        {
            PageDriver a;
            QVERIFY(a.exposed());
            QVERIFY(a.page.LoadSourceImage(picture));
            a.child<QSpinBox>("spinBoxScreenSizeH")->setValue(1600);
            a.child<QSpinBox>("spinBoxScreenSizeV")->setValue(900);
            // Cropping is switched on before its four values are entered, as a user would have to
            // do it.
            a.click("checkBoxCropSource");
            a.child<QSpinBox>("spinBoxCropLeft")->setValue(10);
            a.child<QSpinBox>("spinBoxCropRight")->setValue(20);
            a.child<QSpinBox>("spinBoxCropTop")->setValue(5);
            a.child<QSpinBox>("spinBoxCropBottom")->setValue(6);
            a.click("originalSizeRadioButton");
            a.click("customPosRadioButton");
            a.child<QSpinBox>("spinBoxCustomPosX")->setValue(30);
            a.child<QSpinBox>("spinBoxCustomPosY")->setValue(40);
            a.click("radioButtonTransparency");
            a.child<QSlider>("horizontalSliderQuality")->setValue(70);
            a.child<QLineEdit>("lineEditBaseName")->setText(QStringLiteral("Stage"));
            a.add(QStringLiteral("Left"));
            a.add(QStringLiteral("Right"));
            // Near the right edge with a narrow width: restored one value at
            // a time against the cascade's width it would not come back.
            QList<QSpinBox*> left = a.settingsBoxes(0);
            // The width goes first because the position is limited by the size. With a width of
            // 533, as the second output has, x could reach no more than 1600 - 533 = 1067; with
            // 100 it can reach 1500. In the same way y is set to 0 before the height takes the
            // full 900.
            left.at(2)->setValue(100);
            left.at(0)->setValue(1500);
            left.at(1)->setValue(0);
            left.at(3)->setValue(900);
            // Selects the second output, so that the stored index is 1 and can't be mistaken for a
            // default of 0.
            QTest::mouseClick(a.buttons().at(1), Qt::LeftButton);
            QCOMPARE(a.page.GetOutputRect(0), QRect(1500, 0, 100, 900));
            // Text typed for an output not yet added is part of the state too and comes back as
            // OutputLabel.
            a.typeLabel(QStringLiteral("Next one"));

            QJsonObject root{{"Version", "1.0"}};
            a.page.WriteConfiguration(root);
            // Passing through text and back makes the comparison work on what a file would hold,
            // not on the object in memory.
            saved = QJsonDocument::fromJson(QJsonDocument(root).toJson()).object();
            screen = a.page.GetScreenImage();
        }

        const QJsonObject object = saved.value("CanvasPage").toObject();
        QCOMPARE(saved.value("Version").toString(), QStringLiteral("1.0"));
        // Checks the JSON types as well as the presence of the keys: a missing key or a number
        // stored as a string fails, and the message names the key.
        for (const char* key : {"ScreenH", "ScreenV", "CustomSizeWidth", "CustomSizeHeight", "CustomPosWidth",
                                "CustomPosHeight", "PictureQuality", "CropLeft", "CropRight", "CropTop", "CropBottom",
                                "OutputCount", "OutputIndexSelected"})
            QVERIFY2(object.value(QLatin1String(key)).isDouble(), key);
        for (const char* key : {"IsFullScreen", "IsOriginalSize", "IsCustomSize", "IsImgSizeLocked", "IsCentered",
                                "IsCustomPosition", "IsColorBackground", "IsTransparentBackground", "IsCropped"})
            QVERIFY2(object.value(QLatin1String(key)).isBool(), key);
        QCOMPARE(object.value("PicturePath").toString(), picture);
        QCOMPARE(object.value("BackgroundColor").toString(), QStringLiteral("#ffffff"));
        QCOMPARE(object.value("OutputLabel").toString(), QStringLiteral("Next one"));
        QCOMPARE(object.value("OutputIndexSelected").toInt(), 1);
        // The second output was never touched, so it keeps the place and size it was created with;
        // 533 x 300 is a third of the 1600 x 900 screen. The label shows that selecting it and
        // typing the next label did not rename it.
        QCOMPARE(object.value("Outputs").toArray().at(1).toObject(),
                 QJsonObject({{"ID", 1}, {"Label", "Right"}, {"PosX", 319}, {"PosY", 86}, {"Width", 533},
                              {"Height", 300}, {"Color", "#2f4895"}}));

        PageDriver b;
        QVERIFY(b.exposed());
        b.page.ReadConfiguration(saved);
        QCOMPARE(b.page.GetOutputCount(), 2);
        QCOMPARE(b.page.GetOutputLabel(0), QStringLiteral("Left"));
        QCOMPARE(b.page.GetOutputLabel(1), QStringLiteral("Right"));
        QCOMPARE(b.page.GetOutputColor(0), QColor("#e31f1d"));
        QCOMPARE(b.page.GetOutputColor(1), QColor("#2f4895"));
        // The rectangle is checked in the page and in the scene item, because either could be
        // restored without the other.
        QCOMPARE(b.page.GetOutputRect(0), QRect(1500, 0, 100, 900));
        QCOMPARE(b.itemRect(0), QRect(1500, 0, 100, 900));
        QCOMPARE(b.page.GetOutputRect(1), QRect(319, 86, 533, 300));
        QCOMPARE(b.page.GetSelectedOutputIndex(), 1);
        QVERIFY(b.buttons().at(1)->isChecked());
        QVERIFY(b.child<QRadioButton>("originalSizeRadioButton")->isChecked());
        QVERIFY(b.child<QRadioButton>("customPosRadioButton")->isChecked());
        QVERIFY(b.child<QRadioButton>("radioButtonTransparency")->isChecked());
        QVERIFY(b.child<QCheckBox>("checkBoxCropSource")->isChecked());
        QCOMPARE(b.child<QSpinBox>("spinBoxCropBottom")->value(), 6);
        QCOMPARE(b.child<QLabel>("labelQuality")->text(), QStringLiteral("Picture quality: 70%"));
        QCOMPARE(b.child<QLineEdit>("lineEditBaseName")->text(), QStringLiteral("Stage"));
        // Compares the rendered screen pixel by pixel, which covers the joint effect of crop,
        // size, position and background.
        QCOMPARE(b.page.GetScreenImage(), screen);
        QVERIFY(b.child<QWidget>("pushButtonSave")->isEnabled());

        QJsonObject again;
        b.page.WriteConfiguration(again);
        // A second writing must give the same object, which also covers the stored values not
        // checked one by one above.
        QCOMPARE(again.value("CanvasPage").toObject(), object);
    }

    void handWritten_data()
    {
        // The page starts with a 1000 x 500 picture shown one to one, the
        // right crop at 900 and one output, Output 1. @PIC@ is that picture,
        // @MISSING@ a path where there is none.
        QTest::addColumn<QByteArray>("document");
        // Maps the name of a check to its expected value; handWritten() knows the names. A row
        // lists only what it is about, and whatever it leaves out is not checked.
        QTest::addColumn<QVariantMap>("expected");

        // Missing numbers read as 0 and are then raised by the controls, the screen to 400 and the
        // quality to 50. Without a stored picture path the reading ends early, so the right crop
        // of 900 and Output 1 survive and no message appears.
        QTest::addRow("empty object: limits raise zeros, no picture stops before the outputs")
            << Doc("{'CanvasPage': {}}")
            << QVariantMap{{"screen", QSize(400, 400)}, {"quality", 50}, {"sizeMode", "originalSizeRadioButton"},
                           {"labels", QStringList{"Output 1"}}, {"crop", QVariantList{0, 900, 0, 0}},
                           {"picture", QString()}, {"messages", QStringList()}, {"label", QString()}};
        // An array converts to an empty object, so the result matches the row above.
        QTest::addRow("member that is no object reads as empty")
            << Doc("{'CanvasPage': [1, 2]}")
            << QVariantMap{{"screen", QSize(400, 400)}, {"labels", QStringList{"Output 1"}}};
        // Two things are mixed here. Integers out of range are clamped: 100 becomes 400, 300
        // becomes 100, -5 becomes 0 and 70000 becomes 50000. Values that are no integer count as
        // 0: 1e12 does not fit an int and so ends at the lower limit of 400, while '12' and 12.5
        // give 0. 'yes' is no boolean, so the custom size stays off.
        QTest::addRow("values go through the controls' limits")
            << Doc("{'CanvasPage': {'ScreenH': 100, 'ScreenV': 1e12, 'PictureQuality': 300,"
                   " 'CustomSizeWidth': -5, 'CustomSizeHeight': 70000, 'CustomPosWidth': '12',"
                   " 'CustomPosHeight': 12.5, 'IsCustomSize': 'yes'}}")
            << QVariantMap{{"screen", QSize(400, 400)}, {"quality", 100}, {"customSize", QSize(0, 50000)},
                           {"customPos", QPoint(0, 0)}, {"sizeMode", "originalSizeRadioButton"}};
        // Unlike a document without a path, a path that can't be loaded empties the page: Output 1
        // goes, the right crop falls from 900 to 0 and the stored left crop of 10 is not applied.
        // One message is shown and no output can be added.
        QTest::addRow("stored picture missing: outputs go, crop set to 0 first")
            << Doc("{'CanvasPage': {'PicturePath': '@MISSING@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'OutputCount': 1, 'Outputs': [{'ID': 0, 'Label': 'X'}],"
                   " 'IsCropped': true, 'CropLeft': 10}}")
            << QVariantMap{{"labels", QStringList()}, {"crop", QVariantList{0, 0, 0, 0}}, {"picture", QString()},
                           {"messages", QStringList{"Error while loading image file in Canvas menu."}},
                           {"addEnabled", false}};
        // The left crop is set while the right one is still 900, so of the 1000 pixels only 100
        // are left and 200 becomes 100. The right crop then drops to its stored 100. The order of
        // these two steps decides the result.
        QTest::addRow("crop clamped against the values set so far; size mode kept when no flag is set")
            << Doc("{'CanvasPage': {'PicturePath': '@PIC@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'IsCropped': true, 'CropLeft': 200, 'CropRight': 100}}")
            << QVariantMap{{"crop", QVariantList{100, 100, 0, 0}}, {"sizeMode", "originalSizeRadioButton"},
                           {"labels", QStringList()}, {"picture", "@PIC@"}, {"addEnabled", true}};
        // The left crop of 100 just fits beside the old 900. The source view stays 1000 wide
        // instead of 800, since the values are stored but cropping is off.
        QTest::addRow("crop values kept but not applied while cropping is off")
            << Doc("{'CanvasPage': {'PicturePath': '@PIC@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'IsOriginalSize': true, 'IsCropped': false, 'CropLeft': 100, 'CropRight': 100}}")
            << QVariantMap{{"crop", QVariantList{100, 100, 0, 0}}, {"sourceWidth", 1000}};
        // At the limit of sixteen the add button is disabled as well. No selected index is stored,
        // so the first output is the current one.
        QTest::addRow("output count above sixteen stops at sixteen")
            << Doc("{'CanvasPage': {'PicturePath': '@PIC@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'OutputCount': 20, 'Outputs': @OUTPUTS20@}}")
            << QVariantMap{{"count", 16}, {"current", 0}, {"addEnabled", false}};
        // An entry counts only if its ID equals its position in the array. B has ID 5 at position
        // 1 and is dropped; C has ID 2 at position 2 and becomes output 1. The stored selection of
        // 2 refers to the old position, so it has to follow C to index 1.
        QTest::addRow("entries out of place are skipped, the rest numbered by position")
            << Doc("{'CanvasPage': {'PicturePath': '@PIC@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'OutputCount': 3, 'OutputIndexSelected': 2, 'Outputs': ["
                   " {'ID': 0, 'Label': 'A', 'PosX': 1, 'PosY': 2, 'Width': 30, 'Height': 40, 'Color': '#56ab36'},"
                   " {'ID': 5, 'Label': 'B', 'PosX': 1, 'PosY': 2, 'Width': 30, 'Height': 40},"
                   " {'ID': 2, 'Label': 'C', 'PosX': 100, 'PosY': 200, 'Width': 300, 'Height': 400, 'Color': '#e31f1d'}]}}")
            << QVariantMap{{"labels", QStringList{"A", "C"}}, {"ids", QVariantList{0, 1}}, {"current", 1},
                           {"rects", QVariantList{QRect(1, 2, 30, 40), QRect(100, 200, 300, 400)}},
                           {"colors", QStringList{"#56ab36", "#e31f1d"}}};
        // Four of six entries are refused: LEFT repeats Left in another case, one holds slashes,
        // 'seventeen letters' has 9 + 1 + 7 = 17 characters, and the last holds markup. The
        // reasons are joined into one message box. The %2 in the last label must appear as it
        // stands, not be taken for a placeholder of the message. The selection moves with Right
        // from position 4 to index 1.
        QTest::addRow("labels the export would refuse: those outputs are not made, told once")
            << Doc("{'CanvasPage': {'PicturePath': '@PIC@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'OutputCount': 6, 'OutputIndexSelected': 4, 'Outputs': ["
                   " {'ID': 0, 'Label': 'Left', 'PosX': 1, 'PosY': 2, 'Width': 30, 'Height': 40},"
                   " {'ID': 1, 'Label': 'LEFT'}, {'ID': 2, 'Label': '../../evil'},"
                   " {'ID': 3, 'Label': 'seventeen letters'},"
                   " {'ID': 4, 'Label': 'Right', 'PosX': 100, 'PosY': 200, 'Width': 300, 'Height': 400},"
                   " {'ID': 5, 'Label': '<b>%2</b>'}]}}")
            << QVariantMap{{"labels", QStringList{"Left", "Right"}}, {"ids", QVariantList{0, 1}}, {"current", 1},
                           {"rects", QVariantList{QRect(1, 2, 30, 40), QRect(100, 200, 300, 400)}},
                           {"messages", QStringList{
                               "Output \"LEFT\" was not loaded: output \"Left\" has that label already (case does "
                               "not count).\n\n"
                               "Output \"../../evil\" was not loaded: its label may only hold up to 16 letters, "
                               "digits, underscores, hyphens, full stops and blanks.\n\n"
                               "Output \"seventeen letters\" was not loaded: its label may only hold up to 16 "
                               "letters, digits, underscores, hyphens, full stops and blanks.\n\n"
                               "Output \"<b>%2</b>\" was not loaded: its label may only hold up to 16 letters, "
                               "digits, underscores, hyphens, full stops and blanks."}},
                           {"plainMessages", true}};
        // The label is 100000 characters long, yet the message quotes just the first 40 and three
        // dots, so the box keeps a usable size.
        QTest::addRow("a label of any length is quoted short")
            << Doc("{'CanvasPage': {'PicturePath': '@PIC@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'OutputCount': 1, 'Outputs': [{'ID': 0, 'Label': '@LONG@'}]}}")
            << QVariantMap{{"labels", QStringList()},
                           {"messages", QStringList{
                               "Output \"" + QString(40, QLatin1Char('x')) + "...\" was not loaded: its label may "
                               "only hold up to 16 letters, digits, underscores, hyphens, full stops and blanks."}}};
        // A holds the first colour, so B gets the next one that is free instead of the unreadable
        // one. The background keeps its white.
        QTest::addRow("invalid colours: output takes a free one, background stays")
            << Doc("{'CanvasPage': {'PicturePath': '@PIC@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'BackgroundColor': 'no colour', 'IsColorBackground': true,"
                   " 'OutputCount': 2, 'Outputs': [{'ID': 0, 'Label': 'A', 'Color': '#e31f1d'},"
                   " {'ID': 1, 'Label': 'B', 'Color': 'bogus'}]}}")
            << QVariantMap{{"colors", QStringList{"#e31f1d", "#2f4895"}}, {"background", "#ffffff"}};
        // The first two digits of an eight-digit colour are alpha, so 80 is dropped and pure red
        // remains. The corner pixel is background because the centred 1000 x 500 picture leaves a
        // margin of 460 on the left and 290 at the top.
        QTest::addRow("background colour with alpha is made opaque")
            << Doc("{'CanvasPage': {'PicturePath': '@PIC@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'IsOriginalSize': true, 'IsCentered': true, 'BackgroundColor': '#80ff0000',"
                   " 'IsColorBackground': true}}")
            << QVariantMap{{"background", "#ff0000"}, {"screenCorner", "#ffff0000"}};
        // Size comes before position. A keeps its width of 100 and moves to 1920 - 100 = 1820. B
        // gets the smallest size of 1 x 1 for 0 and -50, and its y of 'top' reads as 0. C fills
        // the whole screen, which leaves no place but 0, 0.
        QTest::addRow("rectangles outside the screen are held inside it")
            << Doc("{'CanvasPage': {'PicturePath': '@PIC@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'OutputCount': 3, 'Outputs': ["
                   " {'ID': 0, 'Label': 'A', 'PosX': 5000, 'PosY': 10, 'Width': 100, 'Height': 100},"
                   " {'ID': 1, 'Label': 'B', 'PosX': 10, 'PosY': 'top', 'Width': 0, 'Height': -50},"
                   " {'ID': 2, 'Label': 'C', 'PosX': 1900, 'PosY': 1000, 'Width': 1920, 'Height': 1080}]}}")
            << QVariantMap{{"rects", QVariantList{QRect(1820, 10, 100, 100), QRect(10, 0, 1, 1),
                                                  QRect(0, 0, 1920, 1080)}},
                           {"current", 0}};
        // Found by fuzzing: at the very edge there was no room for the one
        // pixel the size checks ask for, and they recursed until the stack ran out.
        QTest::addRow("output at the bottom right edge without a size gets one pixel inside")
            << Doc("{'CanvasPage': {'PicturePath': '@PIC@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'OutputCount': 1, 'Outputs': [{'ID': 0, 'Label': 'A', 'PosX': 1920, 'PosY': 1080}]}}")
            << QVariantMap{{"rects", QVariantList{QRect(1919, 1079, 1, 1)}}, {"current", 0}};
        // Restored radio buttons must also bring the dependent controls into line. A transparent
        // background disables the colour button while the stored colour is still taken over, and
        // the custom choices enable their boxes and the lock.
        QTest::addRow("colour, size and lock controls follow the restored choices")
            << Doc("{'CanvasPage': {'PicturePath': '@PIC@', 'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'IsTransparentBackground': true, 'BackgroundColor': '#123456',"
                   " 'IsCustomSize': true, 'CustomSizeWidth': 300, 'CustomSizeHeight': 200,"
                   " 'IsImgSizeLocked': true, 'IsCustomPosition': true}}")
            << QVariantMap{{"colorTool", false}, {"customEnabled", true}, {"lockClosed", true},
                           {"background", "#123456"}, {"customPosEnabled", true},
                           {"sizeMode", "customSizeRadioButton"}};
        // These choices are restored ahead of the point where a missing path ends the reading, so
        // they apply although Output 1 stays.
        QTest::addRow("the same without a picture")
            << Doc("{'CanvasPage': {'ScreenH': 1920, 'ScreenV': 1080,"
                   " 'IsTransparentBackground': true, 'IsCustomSize': true, 'IsImgSizeLocked': true,"
                   " 'IsCustomPosition': true, 'BackgroundColor': '#123456'}}")
            << QVariantMap{{"colorTool", false}, {"customEnabled", true}, {"lockClosed", true},
                           {"customPosEnabled", true}, {"background", "#123456"}, {"labels", QStringList{"Output 1"}}};
    }

    // Brings a page into a known state, lets it read the row's document and then runs the checks
    // named in the row. The starting state differs from the defaults on purpose, so that a value
    // left alone can be told from one that was reset.
    void handWritten()
    {
        QFETCH(QByteArray, document);
        QFETCH(QVariantMap, expected);
        PageDriver d;
        QVERIFY(d.start(1000, 500));
        // Kept from before the reading, because the page's own path may be changed or emptied by
        // it.
        const QString picture = d.page.GetPicturePath();
        d.click("originalSizeRadioButton");
        d.click("checkBoxCropSource");
        // A high right crop leaves just 100 pixels for the left one, which the crop rows depend
        // on.
        d.child<QSpinBox>("spinBoxCropRight")->setValue(900);
        d.click("pushButtonAddOutput");

        // The placeholders are filled in before parsing. The paths, the label and the array are
        // inserted as raw text, so the quotes around the strings come from the document while the
        // array stands without any.
        document.replace("@PIC@", picture.toUtf8());
        document.replace("@MISSING@", d.dir.filePath(QStringLiteral("moved away.png")).toUtf8());
        document.replace("@OUTPUTS20@", Outputs(20));
        document.replace("@LONG@", QByteArray(100000, 'x'));
        // Has to exist before the reading starts, as the message boxes appear during that call.
        TestSupport::MessageBoxCatcher catcher;
        d.page.ReadConfiguration(Parse(document));

        // The map is walked in the order of its keys, not in the order of the row. A failed
        // comparison leaves the function, so later keys are then not checked.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QString& key = it.key();
            const QVariant& value = it.value();
            if (key == "screen") {
                QCOMPARE(QSize(d.child<QSpinBox>("spinBoxScreenSizeH")->value(),
                               d.child<QSpinBox>("spinBoxScreenSizeV")->value()),
                         value.toSize());
            } else if (key == "quality") {
                QCOMPARE(d.child<QSlider>("horizontalSliderQuality")->value(), value.toInt());
            } else if (key == "sizeMode") {
                QVERIFY(d.child<QRadioButton>(qPrintable(value.toString()))->isChecked());
            } else if (key == "labels") {
                QStringList labels;
                for (int i = 0; i < d.page.GetOutputCount(); ++i)
                    labels.append(d.page.GetOutputLabel(i));
                QCOMPARE(labels, value.toStringList());
                // Buttons and scene items are counted as well, so an output removed from the page
                // but left on display is noticed.
                QCOMPARE(d.buttons().size(), labels.size());
                QCOMPARE(d.items().size(), labels.size());
                for (int i = 0; i < labels.size(); ++i)
                    QCOMPARE(d.buttons().at(i)->text(), labels.at(i));
            } else if (key == "count") {
                QCOMPARE(d.page.GetOutputCount(), value.toInt());
                QCOMPARE(d.items().size(), value.toInt());
            } else if (key == "ids") {
                // The number is held by button, settings and scene item separately, and all three
                // must be renumbered after a skipped entry.
                for (int i = 0; i < d.page.GetOutputCount(); ++i) {
                    QCOMPARE(d.buttons().at(i)->GetID(), value.toList().at(i).toInt());
                    QCOMPARE(d.settings(i)->GetID(), value.toList().at(i).toInt());
                    QCOMPARE(int(d.items().at(i)->GetID()), value.toList().at(i).toInt());
                }
            } else if (key == "rects") {
                const QVariantList rects = value.toList();
                QCOMPARE(d.page.GetOutputCount(), rects.size());
                for (int i = 0; i < rects.size(); ++i) {
                    // The same rectangle is read from the page, the scene item and the spin boxes,
                    // which could drift apart if one was clamped and the others were not.
                    QCOMPARE(d.page.GetOutputRect(i), rects.at(i).toRect());
                    QCOMPARE(d.itemRect(i), rects.at(i).toRect());
                    QCOMPARE(d.boxesRect(i), rects.at(i).toRect());
                }
            } else if (key == "colors") {
                QStringList colors;
                for (int i = 0; i < d.page.GetOutputCount(); ++i)
                    colors.append(d.page.GetOutputColor(i).name());
                QCOMPARE(colors, value.toStringList());
                for (int i = 0; i < colors.size(); ++i)
                    QCOMPARE(d.items().at(i)->GetBorderColor().name(), colors.at(i));
            } else if (key == "current") {
                QCOMPARE(d.page.GetSelectedOutputIndex(), value.toInt());
            } else if (key == "crop") {
                const QVariantList crop = value.toList();
                QCOMPARE(d.child<QSpinBox>("spinBoxCropLeft")->value(), crop.at(0).toInt());
                QCOMPARE(d.child<QSpinBox>("spinBoxCropRight")->value(), crop.at(1).toInt());
                QCOMPARE(d.child<QSpinBox>("spinBoxCropTop")->value(), crop.at(2).toInt());
                QCOMPARE(d.child<QSpinBox>("spinBoxCropBottom")->value(), crop.at(3).toInt());
            } else if (key == "sourceWidth") {
                QCOMPARE(d.child<QGraphicsView>("graphicsViewSource")->sceneRect().width(), value.toDouble());
            } else if (key == "picture") {
                // The expected value may hold the placeholder too, since the real path is not
                // known when the table is built.
                QCOMPARE(d.page.GetPicturePath(), value.toString() == "@PIC@" ? picture : value.toString());
            } else if (key == "messages") {
                QCOMPARE(catcher.texts(), value.toStringList());
            } else if (key == "plainMessages") {
                // Plain text makes a label such as <b>%2</b> appear literally instead of being
                // drawn as markup. The messages entry of the same row makes sure that there was a
                // box to look at.
                for (const TestSupport::SeenMessageBox& box : catcher.seen())
                    QCOMPARE(box.textFormat, Qt::PlainText);
            } else if (key == "label") {
                QCOMPARE(d.child<QLineEdit>("lineEditOutputLabel")->text(), value.toString());
            } else if (key == "addEnabled") {
                QCOMPARE(d.child<QWidget>("pushButtonAddOutput")->isEnabled(), value.toBool());
            } else if (key == "customSize") {
                QCOMPARE(QSize(d.child<QSpinBox>("spinBoxCustomSizeWidth")->value(),
                               d.child<QSpinBox>("spinBoxCustomSizeHeight")->value()),
                         value.toSize());
            } else if (key == "customPos") {
                QCOMPARE(QPoint(d.child<QSpinBox>("spinBoxCustomPosX")->value(),
                                d.child<QSpinBox>("spinBoxCustomPosY")->value()),
                         value.toPoint());
            } else if (key == "background") {
                QCOMPARE(SwatchColor(d).name(), value.toString());
            } else if (key == "screenCorner") {
                // Includes the alpha digits in the comparison, so a half transparent red would
                // fail.
                QCOMPARE(QColor::fromRgba(d.page.GetScreenImage().pixel(0, 0)).name(QColor::HexArgb),
                         value.toString());
            } else if (key == "colorTool") {
                QCOMPARE(d.child<QWidget>("toolButtonColor")->isEnabled(), value.toBool());
            } else if (key == "customEnabled") {
                QCOMPARE(d.child<QWidget>("spinBoxCustomSizeWidth")->isEnabled(), value.toBool());
                QCOMPARE(d.child<QWidget>("pushButtonLocker")->isEnabled(), value.toBool());
            } else if (key == "customPosEnabled") {
                QCOMPARE(d.child<QWidget>("spinBoxCustomPosX")->isEnabled(), value.toBool());
            } else if (key == "lockClosed") {
                QPushButton* locker = d.child<QPushButton>("pushButtonLocker");
                QCOMPARE(locker->isChecked(), value.toBool());
                const QString icon = value.toBool() ? ":/locker/locker-close.png" : ":/locker/locker-open.png";
                // The checked state and the picture on the button are separate, so a lock that is
                // closed but still drawn open fails here.
                QCOMPARE(IconImage(locker->icon()), IconImage(QIcon(icon)));
            } else {
                // A misspelt key in a row fails instead of passing without a check.
                QFAIL(qPrintable("unknown expectation " + key));
            }
        }
    }

    // A page without a picture has no outputs and stores neither a path nor a selected index.
    // Reading such an object must leave the two outputs of another page alone and show no message,
    // as a missing path is not a failed load.
    void noPictureStoredKeepsTheOutputs()
    {
        PageDriver a;
        QVERIFY(a.exposed());
        a.addOutputs(2); // disabled: no picture
        QJsonObject root;
        a.page.WriteConfiguration(root);
        QVERIFY(!root.value("CanvasPage").toObject().contains("PicturePath"));
        QVERIFY(!root.value("CanvasPage").toObject().contains("OutputIndexSelected"));
        QCOMPARE(root.value("CanvasPage").toObject().value("Outputs").toArray().size(), 0);

        PageDriver b;
        QVERIFY(b.exposed());
        QVERIFY(b.loadPicture(64, 36));
        b.addOutputs(2);
        TestSupport::MessageBoxCatcher catcher;
        b.page.ReadConfiguration(root);
        QVERIFY(catcher.seen().isEmpty());
        QCOMPARE(b.page.GetOutputCount(), 2);
    }
};

// The pages are made of widgets, so this test needs a full application object.
QTEST_MAIN(TestCanvasConfiguration)
#include "tst_canvasconfiguration.moc"

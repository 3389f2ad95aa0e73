/*
 * Drives the canvas page through its named widgets, the mouse and the keyboard, and checks that an
 * output's rectangle agrees in the page, in its graphics item and in its settings boxes. Tests
 * build a PageDriver of their own, so no page state passes from one to the next. A typical test
 * brings the page up, with a picture and outputs where it needs them, acts on a widget, then
 * compares the page's getters with what the widgets show. Functions ending in _data fill the table
 * of rows with which Qt Test runs the function of the same name.
 */
#include "canvaspage/PageDriver.h"
#include "engine/trace/Trace.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QGraphicsScene>
#include <QLabel>
#include <QSlider>

using CanvasTest::PageDriver;

namespace {

// The rectangle is wholly visible, with its aspect ratio, and fills the view
// in one direction.
bool WholeSceneInView(QGraphicsView* i_View, const QRectF& i_Rect)
{
    // The scene rectangle arrives as a polygon in whole view pixels, so the three checks below
    // need some slack for rounding.
    const QRect shown = i_View->mapFromScene(i_Rect).boundingRect();
    const QRect viewport = i_View->viewport()->rect();
    const bool inside = viewport.adjusted(-1, -1, 1, 1).contains(shown);
    // A picture fitted with its ratio kept touches the view in one direction and may leave a gap
    // in the other, so one match is enough. For example, 1920 x 1080 in a viewport of 800 x 600
    // shows as about 800 x 450: the width matches and the height need not.
    const bool fills = qAbs(shown.width() - viewport.width()) <= 6 || qAbs(shown.height() - viewport.height()) <= 6;
    // The cast keeps the division in floating point; as integers, 800 / 450 would be 1. A shown
    // height of 0 gives infinity or NaN, which fails the comparison instead of stopping the
    // program.
    const bool ratio = qAbs(double(shown.width()) / shown.height() - i_Rect.width() / i_Rect.height()) < 0.03;
    if (!(inside && fills && ratio))
        qWarning() << "shown" << shown << "in" << viewport;
    return inside && fills && ratio;
}

} // namespace

// Qt Test finds the tests among the private slots and runs them in the order of their declaration.
// A new test has to stand in this section to be run, and its table function needs the same name
// with _data added.
class TestCanvasPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so both settings are in place before a page
    // is constructed.
    void initTestCase()
    {
        TestSupport::IsolateUserSettings();
        RegisterTypeAliases();
    }

    // Pins what a page shows before it has a picture or an output. Other tests rest on these
    // defaults: the 1920 x 1080 screen explains the places they expect for new outputs, and the
    // minimum of 400 decides which half-typed sizes are valid values.
    void newPage()
    {
        PageDriver d;
        QVERIFY(d.exposed());
        QSpinBox* w = d.child<QSpinBox>("spinBoxScreenSizeH");
        QSpinBox* h = d.child<QSpinBox>("spinBoxScreenSizeV");
        QCOMPARE(w->value(), 1920);
        QCOMPARE(h->value(), 1080);
        QCOMPARE(w->minimum(), 400);
        QCOMPARE(h->minimum(), 400);
        QCOMPARE(w->maximum(), 32768);
        QCOMPARE(h->maximum(), 32768);
        QCOMPARE(d.child<QLineEdit>("lineEditOutputLabel")->text(), QStringLiteral("Output 1"));
        QVERIFY(d.child<QLabel>("labelOutputNameWarning")->isHidden());
        QCOMPARE(d.child<QLabel>("labelQuality")->text(), QStringLiteral("Picture quality: 100%"));
        QCOMPARE(d.child<QLabel>("labelImageSizeSource")->text(), QStringLiteral("0 x 0"));
        QCOMPARE(d.child<QPushButton>("pushButtonPosCenterLeft")->toolTip(), QStringLiteral("Middle left"));
        QCOMPARE(d.child<QPushButton>("pushButtonQuarterSize")->toolTip(),
                 QStringLiteral("Half of the screen width and height"));
        QVERIFY(!d.child<QPushButton>("pushButtonFullSize")->icon().isNull());
        QVERIFY(!d.child<QPushButton>("pushButtonLocker")->isEnabled());
        QVERIFY(!d.child<QWidget>("frameCropSettings")->isEnabled());
        QVERIFY(!d.child<QSpinBox>("spinBoxCustomPosX")->isEnabled());
        // Twice the 16 characters that an output label may have.
        QCOMPARE(d.child<QLineEdit>("lineEditBaseName")->maxLength(), 32);
        QVERIFY(WholeSceneInView(d.view(), QRectF(0, 0, 1920, 1080)));
    }

    // Both views must fit their contents again whenever the page is resized. The screen view shows
    // 3000 x 1080, since the height keeps its default, and the source view shows what the crop
    // leaves of the picture.
    void viewsFollowThePageSize()
    {
        PageDriver d;
        QVERIFY(d.start(1000, 500));
        // Taking 100 rows off the top of a picture of 500 rows leaves 400. The source view's scene
        // then starts at (0, 0) with the part that is left, hence the 1000 x 400 expected below.
        d.click("checkBoxCropSource");
        d.child<QSpinBox>("spinBoxCropTop")->setValue(100);
        d.child<QSpinBox>("spinBoxScreenSizeH")->setValue(3000);
        for (const QSize& size : {QSize(1600, 1000), QSize(1400, 760)}) {
            d.page.resize(size);
            // The window system may take part in resizing a window that is shown, so the size is
            // polled while events are processed. Checking the views before it has settled could
            // measure the old layout.
            QTRY_COMPARE(d.page.size(), size);
            QVERIFY(WholeSceneInView(d.view(), QRectF(0, 0, 3000, 1080)));
            QVERIFY(WholeSceneInView(d.child<QGraphicsView>("graphicsViewSource"), QRectF(0, 0, 1000, 400)));
        }
    }

    // The rows follow two rules. Adding and labelling need a picture and fewer than 16 outputs;
    // removing, resetting, quick placement and saving need at least one output.
    void enableState_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("removed");
        QTest::addColumn<bool>("listControls");
        QTest::addColumn<bool>("removeReset");
        QTest::addColumn<bool>("quickAndSave");
        QTest::addRow("no picture") << false << 0 << 0 << false << false << false;
        QTest::addRow("picture, no output") << true << 0 << 0 << true << false << false;
        QTest::addRow("one output") << true << 1 << 0 << true << true << true;
        QTest::addRow("fifteen outputs") << true << 15 << 0 << true << true << true;
        QTest::addRow("sixteen outputs") << true << 16 << 0 << false << true << true;
        // Removing one of sixteen must enable adding again, so the limit depends on the current
        // count and not on how many outputs were ever added.
        QTest::addRow("sixteen, one removed") << true << 16 << 1 << true << true << true;
        QTest::addRow("one, removed") << true << 1 << 1 << true << false << false;
    }

    void enableState()
    {
        QFETCH(bool, picture);
        QFETCH(int, outputs);
        QFETCH(int, removed);
        QFETCH(bool, listControls);
        QFETCH(bool, removeReset);
        QFETCH(bool, quickAndSave);
        PageDriver d;
        QVERIFY(d.exposed());
        if (picture)
            QVERIFY(d.loadPicture(64, 36));
        d.addOutputs(outputs);
        for (int i = 0; i < removed; ++i)
            d.click("pushButtonRemoveOutput");
        QCOMPARE(d.page.GetOutputCount(), outputs - removed);
        QCOMPARE(d.child<QWidget>("pushButtonAddOutput")->isEnabled(), listControls);
        QCOMPARE(d.child<QWidget>("lineEditOutputLabel")->isEnabled(), listControls);
        QCOMPARE(d.child<QWidget>("pushButtonRemoveOutput")->isEnabled(), removeReset);
        QCOMPARE(d.child<QWidget>("pushButtonOutputsReset")->isEnabled(), removeReset);
        // The message names the button, as a failure inside the loop would otherwise not tell
        // which of the six was wrong.
        for (const char* quick : {"pushButtonPosTopLeft", "pushButtonPosCenter", "pushButtonPosBottomRight",
                                  "pushButtonQuarterSize", "pushButtonFullSize", "pushButtonSave"})
            QVERIFY2(d.child<QWidget>(quick)->isEnabled() == quickAndSave, quick);
    }

    // An output starts at a third of the screen in both directions and moves on by a fixed step
    // for its index, with the group of sixteen centred. At 1920 x 1080 the step is 40, so the
    // group is 15 * 40 + 640 = 1240 wide and starts at (1920 - 1240) / 2 = 340. At 1280 x 720 the
    // width is 1280 / 3 = 426, the step 26 and the start (1280 - 816) / 2 = 232.
    void addPlacesTheCascade_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("first");
        QTest::addColumn<QRect>("sixteenth");
        // QRect counts its bottom right point as inside, so 940 to 1579 is 640 wide and 660 to
        // 1019 is 360 high.
        QTest::addRow("1920 x 1080") << QSize(1920, 1080) << QRect(340, 60, 640, 360)
                                     << QRect(QPoint(940, 660), QPoint(1579, 1019));
        QTest::addRow("1280 x 720") << QSize(1280, 720) << QRect(232, 45, 426, 240)
                                    << QRect(232 + 15 * 26, 45 + 15 * 26, 426, 240);
    }

    // Follows one added output through the places that show it: the page, the item, the button,
    // the settings page and the label field. It then fills the page up to sixteen to check the far
    // end of the cascade.
    void addPlacesTheCascade()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, first);
        QFETCH(QRect, sixteenth);
        PageDriver d;
        QVERIFY(d.start(64, 36));
        d.child<QSpinBox>("spinBoxScreenSizeH")->setValue(screen.width());
        d.child<QSpinBox>("spinBoxScreenSizeV")->setValue(screen.height());

        d.click("pushButtonAddOutput");
        QCOMPARE(d.page.GetOutputCount(), 1);
        QCOMPARE(d.page.GetOutputLabel(0), QStringLiteral("Output 1"));
        QCOMPARE(d.page.GetOutputColor(0), QColor("#e31f1d"));
        QCOMPARE(d.page.GetOutputRect(0), first);
        QCOMPARE(d.itemRect(0), first);
        // The field already offers the next free label, so that pressing Add again works without
        // typing.
        QCOMPARE(d.child<QLineEdit>("lineEditOutputLabel")->text(), QStringLiteral("Output 2"));
        QCOMPARE(d.page.GetSelectedOutputIndex(), 0);
        QVERIFY(d.buttons().at(0)->isChecked());
        QCOMPARE(d.buttons().at(0)->text(), QStringLiteral("Output 1"));
        QCOMPARE(d.child<QStackedWidget>("stackedWidgetOutputSettings")->currentWidget(), d.settings(0));
        QCOMPARE(d.items().at(0)->GetGrabbers().size(), 8);
        // The boxes go up to the screen's size whatever the output's position. Keeping the output
        // on the screen is therefore not left to these limits; settingsWidgetEditsAreClamped
        // checks it.
        QCOMPARE(d.settingsBoxes(0).at(0)->maximum(), screen.width());
        QCOMPARE(d.settingsBoxes(0).at(3)->maximum(), screen.height());

        d.addOutputs(15);
        QCOMPARE(d.page.GetOutputCount(), 16);
        QCOMPARE(d.page.GetOutputRect(15), sixteenth);
        QCOMPARE(d.page.GetOutputLabel(15), QStringLiteral("Output 16"));
        QCOMPARE(d.page.GetOutputColor(15), QColor("#8e0379"));
        QCOMPARE(d.page.GetSelectedOutputIndex(), 15);
        // The selected output lies above the others and is the one with grabbers. The first output
        // has lost both by now: its level is back at 0 and its grabbers are gone.
        QCOMPARE(d.items().at(15)->zValue(), std::numeric_limits<double>::max());
        QCOMPARE(d.items().at(0)->zValue(), 0.0);
        QVERIFY(d.items().at(0)->GetGrabbers().isEmpty());
    }

    // A refused label must leave the count and the selection as they were, and the warning has to
    // go away with the next label that is accepted.
    void takenLabelIsRefused()
    {
        PageDriver d;
        QVERIFY(d.start(64, 36, 2));
        d.add(QStringLiteral("Output 2"));
        QCOMPARE(d.page.GetOutputCount(), 2);
        QLabel* warning = d.child<QLabel>("labelOutputNameWarning");
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->text(), QStringLiteral("This output name already exists, it cannot be added."));
        QCOMPARE(d.page.GetSelectedOutputIndex(), 1);

        d.add(QStringLiteral("Left wall"));
        QVERIFY(warning->isHidden());
        QCOMPARE(d.page.GetOutputCount(), 3);
        QCOMPARE(d.page.GetOutputLabel(2), QStringLiteral("Left wall"));

        // An empty label is a label like any other: once.
        d.add(QString());
        // The first empty label is accepted as the fourth output; the second is a duplicate, so
        // the count stays at 4 and the warning returns.
        QCOMPARE(d.page.GetOutputCount(), 4);
        QCOMPARE(d.page.GetOutputLabel(3), QString());
        d.add(QString());
        QCOMPARE(d.page.GetOutputCount(), 4);
        QVERIFY(warning->isVisible());
    }

    // Add applies the export's rule to the label field, whether typed or
    // read from a configuration (which the field's validator never sees).
    void addAppliesTheExportRule_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("added"); // the new output's label; none when null
        QTest::addColumn<QString>("warning");
        const QString taken = QStringLiteral("This output name already exists, it cannot be added.");
        const QString characters = QStringLiteral("This output name may only hold up to 16 letters, digits, "
                                                  "underscores, hyphens, full stops and blanks, it cannot be added.");
        QTest::addRow("typed, differing only in case") << true << "LEFT" << QString() << taken;
        QTest::addRow("typed, free") << true << "Right" << "Right" << QString();
        QTest::addRow("read, differing only in case") << false << "Left" << QString() << taken;
        QTest::addRow("read, a way out of the folder") << false << "../../evil" << QString() << characters;
        // The label has 17 letters and the field holds 16, so the q is lost and the rest is added
        // without a warning.
        QTest::addRow("read, cut to the field's length") << false << "abcdefghijklmnopq" << "abcdefghijklmnop"
                                                         << QString();
    }
    // Both ways start with one output labelled left, put the row's label in the field and press
    // Add. Just the way the label reaches the field differs.
    void addAppliesTheExportRule()
    {
        QFETCH(bool, typed);
        QFETCH(QString, label);
        QFETCH(QString, added);
        QFETCH(QString, warning);
        PageDriver d;
        QVERIFY(d.start(64, 36));
        if (typed) {
            d.add(QStringLiteral("left"));
            d.typeLabel(label);
        } else {
            const QJsonObject output{{"ID", 0}, {"Label", "left"}, {"PosX", 0}, {"PosY", 0}, {"Width", 10},
                                     {"Height", 10}};
            // The path of the loaded picture is handed back in the configuration. Without a
            // picture the Add button is disabled, as enableState shows, and the click below would
            // add nothing.
            d.page.ReadConfiguration(QJsonObject{
                {"CanvasPage", QJsonObject{{"PicturePath", d.page.GetPicturePath()}, {"OutputCount", 1},
                                           {"Outputs", QJsonArray{output}}, {"OutputLabel", label}}}});
        }
        QCOMPARE(d.page.GetOutputCount(), 1);
        d.click("pushButtonAddOutput");
        QLabel* shown = d.child<QLabel>("labelOutputNameWarning");
        QCOMPARE(d.page.GetOutputCount(), added.isNull() ? 1 : 2);
        // Index 1 is asked for even when the label was refused and there is one output.
        // GetOutputLabel must then give an empty string for an index past the end.
        QCOMPARE(d.page.GetOutputLabel(1), added.isNull() ? QString() : added);
        QCOMPARE(shown->isVisible(), !warning.isEmpty());
        if (!warning.isEmpty())
            QCOMPARE(shown->text(), warning);
    }

    // Characters that are not allowed are dropped one at a time as they are typed, and the rest of
    // the text stays. Letters, digits, underscores, hyphens, full stops and blanks pass.
    void labelAndPrefixTakeOnlyFileNameCharacters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addRow("label, path separators dropped") << "lineEditOutputLabel" << "../a\\b/c" << "..abc";
        QTest::addRow("label, reserved characters dropped") << "lineEditOutputLabel" << "a:b*c?d\"e<f>|" << "abcdef";
        // The blank after top is the sixteenth character and is kept; the digits after it no
        // longer fit.
        QTest::addRow("label, at most 16") << "lineEditOutputLabel" << "Left_wall-2.top 12345" << "Left_wall-2.top ";
        QTest::addRow("prefix, path separators dropped") << "lineEditBaseName" << "/etc/x" << "etcx";
        QTest::addRow("prefix, allowed characters kept") << "lineEditBaseName" << "Show-2_a.b c" << "Show-2_a.b c";
    }

    void labelAndPrefixTakeOnlyFileNameCharacters()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        PageDriver d;
        QVERIFY(d.start(64, 36));
        QLineEdit* edit = d.child<QLineEdit>(qPrintable(field));
        edit->setFocus();
        edit->clear();
        // The text has to come in as key presses, because QLineEdit does not apply its validator
        // to text set by a program.
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), kept);
    }

    // Removing from the middle closes the gap in the numbering, while labels and places stay with
    // their outputs. The lists of buttons, settings pages and items must shrink together and carry
    // the same new ids, or a click would reach the wrong output.
    void removeRenumbersAndFreesTheColour()
    {
        PageDriver d;
        QVERIFY(d.start(64, 36, 3));
        QTest::mouseClick(d.buttons().at(1), Qt::LeftButton);
        QCOMPARE(d.page.GetSelectedOutputIndex(), 1);

        d.click("pushButtonRemoveOutput");
        QCOMPARE(d.page.GetOutputCount(), 2);
        QCOMPARE(d.buttons().size(), 2);
        QCOMPARE(d.items().size(), 2);
        QCOMPARE(d.page.GetOutputLabel(0), QStringLiteral("Output 1"));
        QCOMPARE(d.page.GetOutputLabel(1), QStringLiteral("Output 3"));
        // The former third output keeps its place, 340 + 2 * 40 and 60 + 2 * 40, although its
        // index is now 1.
        QCOMPARE(d.page.GetOutputRect(1), QRect(420, 140, 640, 360));
        for (int j = 0; j < 2; ++j) {
            QCOMPARE(d.buttons().at(j)->GetID(), j);
            QCOMPARE(d.settings(j)->GetID(), j);
            QCOMPARE(d.items().at(j)->GetID(), DWord(j));
        }
        QCOMPARE(d.page.GetSelectedOutputIndex(), 0);
        // The freed label is offered again: Output 1 and Output 3 are in use, so the first gap is
        // 2.
        QCOMPARE(d.child<QLineEdit>("lineEditOutputLabel")->text(), QStringLiteral("Output 2"));

        // The renumbered output answers to its new id.
        QTest::mouseClick(d.buttons().at(1), Qt::LeftButton);
        QCOMPARE(d.page.GetSelectedOutputIndex(), 1);
        QCOMPARE(d.child<QStackedWidget>("stackedWidgetOutputSettings")->currentWidget(), d.settings(1));

        d.click("pushButtonAddOutput");
        QCOMPARE(d.page.GetOutputLabel(2), QStringLiteral("Output 2"));
        QCOMPARE(d.page.GetOutputColor(2), QColor("#2f4895"));
        // The place follows the index and not the gap. The new output has index 2 and so lies
        // exactly on Output 3, which was moved from index 2 to 1 and kept its rectangle.
        QCOMPARE(d.page.GetOutputRect(2), QRect(420, 140, 640, 360));

        d.click("pushButtonOutputsReset");
        QCOMPARE(d.page.GetOutputCount(), 0);
        QVERIFY(d.buttons().isEmpty());
        QVERIFY(d.items().isEmpty());
        QCOMPARE(d.child<QStackedWidget>("stackedWidgetOutputSettings")->count(), 0);
        QCOMPARE(d.child<QLineEdit>("lineEditOutputLabel")->text(), QStringLiteral("Output 1"));
        d.click("pushButtonRemoveOutput"); // nothing to remove
        QCOMPARE(d.page.GetOutputCount(), 0);
    }

    // An output that still fits the new screen is left alone; one that reaches past an edge takes
    // the cascade place for its index. The two outputs are set up so that the first change of size
    // affects one of them and the second affects both.
    void screenSizeChangeRefitsOutputs()
    {
        PageDriver d;
        QVERIFY(d.start(64, 36, 2));
        QList<QSpinBox*> first = d.settingsBoxes(0);
        first.at(0)->setValue(1100); // covers 1100 to 1739
        QList<QSpinBox*> second = d.settingsBoxes(1);
        second.at(0)->setValue(100);
        QCOMPARE(d.page.GetOutputRect(0), QRect(1100, 60, 640, 360));

        d.child<QSpinBox>("spinBoxScreenSizeH")->setValue(1280);
        // The first output would end at 1100 + 640 = 1740, beyond 1280, so it is placed anew with
        // 1280 / 3 = 426 as its width. The second ends at 100 + 640 = 740 and keeps its rectangle.
        QCOMPARE(d.page.GetOutputRect(0), QRect(232, 60, 426, 360));
        QCOMPARE(d.itemRect(0), QRect(232, 60, 426, 360));
        QCOMPARE(d.page.GetOutputRect(1), QRect(100, 100, 640, 360));
        QCOMPARE(d.itemRect(1), QRect(100, 100, 640, 360));

        d.child<QSpinBox>("spinBoxScreenSizeV")->setValue(400);
        for (int i = 0; i < 2; ++i) {
            const QList<QSpinBox*> boxes = d.settingsBoxes(i);
            QCOMPARE(boxes.at(0)->maximum(), 1280);
            QCOMPARE(boxes.at(1)->maximum(), 400);
            QCOMPARE(boxes.at(2)->maximum(), 1280);
            QCOMPARE(boxes.at(3)->maximum(), 400);
        }
        // Neither fits 1280 x 400 any longer: both take their cascade places.
        QCOMPARE(d.page.GetOutputRect(0), QRect(232, 200 - (15 * 14 + 133) / 2, 426, 133));
        QCOMPARE(d.page.GetOutputRect(1), QRect(258, 214 - (15 * 14 + 133) / 2, 426, 133));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(d.itemRect(i), d.page.GetOutputRect(i));
            QCOMPARE(d.boxesRect(i), d.page.GetOutputRect(i));
        }
        QCOMPARE(d.page.GetScreenImage().size(), QSize(1280, 400));
    }

    // A size typed into a screen box counts once the typing is finished, so
    // the half-typed values on the way (768 on the way to 7680) move nothing.
    void typedScreenSizeAppliesWhenFinished_data()
    {
        QTest::addColumn<int>("finish"); // the key that ends the typing
        QTest::addColumn<QSize>("screen");
        QTest::addRow("Enter") << int(Qt::Key_Return) << QSize(7680, 1080);
        QTest::addRow("Tab to the next control") << int(Qt::Key_Tab) << QSize(7680, 1080);
        // The arrow key steps from the typed number and not from the last applied one, so 7680
        // becomes 7681 and is applied at once.
        QTest::addRow("arrow up") << int(Qt::Key_Up) << QSize(7681, 1080);
    }
    void typedScreenSizeAppliesWhenFinished()
    {
        QFETCH(int, finish);
        QFETCH(QSize, screen);
        PageDriver d;
        QVERIFY(d.start(64, 36, 2));
        // Keyboard focus needs an active window. Without it, the Tab row could not make the box
        // lose focus, which is what ends the typing there.
        QApplication::setActiveWindow(&d.page);
        QVERIFY(QTest::qWaitForWindowActive(&d.page));
        // At x = 1100 the first output ends at 1740, so an applied width of 768 would move it.
        // That makes its unchanged rectangle proof that no value on the way was used; 7 and 76 lie
        // below the box's minimum of 400 anyway.
        d.settingsBoxes(0).at(0)->setValue(1100);
        const QRect first = d.page.GetOutputRect(0);
        const QRect second = d.page.GetOutputRect(1);

        QSpinBox* width = d.child<QSpinBox>("spinBoxScreenSizeH");
        width->setFocus();
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("7680"));
        // The box already shows 7680 here, while the page still works with the old screen.
        QCOMPARE(d.page.GetScreenLayout().screen, QSize(1920, 1080));
        QCOMPARE(d.page.GetOutputRect(0), first);
        QTest::keyClick(width, Qt::Key(finish));
        QCOMPARE(d.page.GetScreenLayout().screen, screen);
        QCOMPARE(width->value(), screen.width());
        QCOMPARE(d.page.GetOutputRect(0), first);
        QCOMPARE(d.page.GetOutputRect(1), second);
        QCOMPARE(d.settingsBoxes(0).at(0)->maximum(), screen.width());
    }

    // Each output's item carries its label and the view's scale, from the
    // start and after every refit of the view: the screen's size and the
    // page's.
    void outputItemsFollowTheView()
    {
        PageDriver d;
        QVERIFY(d.start(64, 36));
        d.add(QStringLiteral("left"));
        d.add(QStringLiteral("right"));
        // A failed check in here leaves the lambda and not the test: Qt Test records the failure
        // and the steps after the call still run.
        const auto check = [&d](const char* i_When) {
            const qreal scale = d.view()->transform().m11();
            for (int i = 0; i < 2; ++i) {
                CLASS_SOURCE_ITEM* item = d.items().at(i);
                QVERIFY2(item->GetLabel() == d.page.GetOutputLabel(i), i_When);
                QVERIFY2(qFuzzyCompare(item->GetViewScale(), scale), i_When);
            }
            // The selected output's handles are at least 12 view pixels.
            const QList<CLASS_NV_GRABBER*> grabbers = d.items().at(1)->GetGrabbers();
            QVERIFY2(grabbers.size() == 8, i_When);
            // A handle is at least 30 scene units wide, but never under 12 view pixels. At a scale
            // of 0.5 the 30 units give 15 pixels; below 0.4 the 12 pixels take over. The tiny
            // margin allows for floating-point error.
            const qreal across = d.view()->transform().mapRect(grabbers.first()->sceneBoundingRect()).width();
            QVERIFY2(across >= 12 - 1e-6 && across >= 30 * scale - 1e-6, i_When);
        };
        check("added");
        QCOMPARE(d.items().at(0)->GetLabel(), QStringLiteral("left"));
        d.child<QSpinBox>("spinBoxScreenSizeH")->setValue(32768);
        d.child<QSpinBox>("spinBoxScreenSizeV")->setValue(32768);
        check("screen enlarged");
        // Makes sure that the screen really shrank the view into the range where the 12 pixels
        // decide: at 0.05, 30 units are 1.5 pixels.
        QVERIFY(d.view()->transform().m11() < 0.05);
        d.page.resize(d.page.width() - 300, d.page.height() - 200);
        check("page made smaller");
    }

    // The edited value gives way and the others stay. A position stops where the output meets the
    // screen's edge, 1920 - 640 = 1280 or 1080 - 360 = 720. A size stops at what is left from the
    // position, 1920 - 340 = 1580 or 1080 - 60 = 1020, and at 1 from below.
    void settingsWidgetEditsAreClamped_data()
    {
        QTest::addColumn<int>("box"); // 0 x, 1 y, 2 width, 3 height
        QTest::addColumn<int>("typed");
        QTest::addColumn<QRect>("expected");
        QTest::addRow("x inside") << 0 << 1000 << QRect(1000, 60, 640, 360);
        QTest::addRow("x past W - width") << 0 << 1500 << QRect(1280, 60, 640, 360);
        QTest::addRow("y past H - height") << 1 << 1000 << QRect(340, 720, 640, 360);
        QTest::addRow("width 0") << 2 << 0 << QRect(340, 60, 1, 360);
        QTest::addRow("width past W - x") << 2 << 1800 << QRect(340, 60, 1580, 360);
        QTest::addRow("height 0") << 3 << 0 << QRect(340, 60, 640, 1);
        QTest::addRow("height past H - y") << 3 << 1080 << QRect(340, 60, 640, 1020);
    }

    void settingsWidgetEditsAreClamped()
    {
        QFETCH(int, box);
        QFETCH(int, typed);
        QFETCH(QRect, expected);
        PageDriver d;
        QVERIFY(d.start(64, 36, 1));
        QSpinBox* spin = d.settingsBoxes(0).at(box);
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(typed));
        // Enter ends the typing, after which the box itself must show the clamped value, not the
        // typed one.
        QTest::keyClick(spin, Qt::Key_Enter);
        QCOMPARE(d.page.GetOutputRect(0), expected);
        QCOMPARE(d.itemRect(0), expected);
        QCOMPARE(d.boxesRect(0), expected);
    }

    // The steps build on each other: the rectangle that one drag leaves is where the next one
    // presses, so a changed step moves the points of those after it.
    void mouseEditsAreClamped()
    {
        PageDriver d;
        QVERIFY(d.start(64, 36, 1));
        d.click("pushButtonAddOutput");
        QCOMPARE(d.page.GetSelectedOutputIndex(), 1);

        // A press on the first output's body makes it current; dragging it
        // far to the right keeps it at W - width. The press is well clear of
        // the second output's grabbers (its corner at 380, 100), which cover
        // more of the scene the smaller the view.
        d.drag(QPointF(500, 80), QPointF(2740, 100));
        QCOMPARE(d.page.GetSelectedOutputIndex(), 0);
        QCOMPARE(d.page.GetOutputRect(0).x(), 1920 - 640);
        QCOMPARE(d.page.GetOutputRect(0).size(), QSize(640, 360));
        QCOMPARE(d.itemRect(0), d.page.GetOutputRect(0));
        QCOMPARE(d.boxesRect(0), d.page.GetOutputRect(0));
        QVERIFY(!d.items().at(0)->IsMoving());

        // The left edge's grabber dragged past the screen's left edge trims
        // the overhang: the right edge stays where it was.
        d.click("pushButtonPosTopLeft");
        QCOMPARE(d.page.GetOutputRect(0), QRect(0, 0, 640, 360));
        d.click("pushButtonPosCenter");
        const QRect before = d.page.GetOutputRect(0);
        QCOMPARE(before, QRect(640, 360, 640, 360));
        // The press is on the middle of the left edge, 180 being half the height. The right edge
        // stays at 640 + 640 = 1280, so with the left edge stopped at 0 the width becomes 1280 and
        // not 1580.
        d.drag(QPointF(before.left(), before.top() + 180), QPointF(-300, before.top() + 180));
        QCOMPARE(d.page.GetOutputRect(0), QRect(0, 360, 1280, 360));
        QCOMPARE(d.itemRect(0), QRect(0, 360, 1280, 360));
        QCOMPARE(d.boxesRect(0), QRect(0, 360, 1280, 360));
        QVERIFY(!d.items().at(0)->IsResizing());

        // The bottom-right grabber past the far corner stops at the screen.
        d.drag(QPointF(1280, 720), QPointF(2500, 1500));
        QCOMPARE(d.page.GetOutputRect(0), QRect(0, 360, 1920, 720));
        QCOMPARE(d.itemRect(0), QRect(0, 360, 1920, 720));
        QCOMPARE(d.boxesRect(0), QRect(0, 360, 1920, 720));
    }

    void quickPlacement_data()
    {
        // The edited output is 641 x 361 at (1000, 600): halves truncate.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QRect>("expected");
        // Half of the size is rounded down before it is taken from the middle: 960 - 641 / 2 = 960
        // - 320 = 640 and 540 - 180 = 360. Halving the free space instead would give 639 and 359.
        // Right and bottom need no halves: 1920 - 641 = 1279 and 1080 - 361 = 719.
        QTest::addRow("top left") << "pushButtonPosTopLeft" << QRect(0, 0, 641, 361);
        QTest::addRow("top center") << "pushButtonPosTopCenter" << QRect(640, 0, 641, 361);
        QTest::addRow("top right") << "pushButtonPosTopRight" << QRect(1279, 0, 641, 361);
        QTest::addRow("middle left") << "pushButtonPosCenterLeft" << QRect(0, 360, 641, 361);
        QTest::addRow("middle center") << "pushButtonPosCenter" << QRect(640, 360, 641, 361);
        QTest::addRow("middle right") << "pushButtonPosCenterRight" << QRect(1279, 360, 641, 361);
        QTest::addRow("bottom left") << "pushButtonPosBottomLeft" << QRect(0, 719, 641, 361);
        QTest::addRow("bottom center") << "pushButtonPosBottomCenter" << QRect(640, 719, 641, 361);
        QTest::addRow("bottom right") << "pushButtonPosBottomRight" << QRect(1279, 719, 641, 361);
        QTest::addRow("half of the screen") << "pushButtonQuarterSize" << QRect(0, 0, 960, 540);
        QTest::addRow("full height keeps x and width") << "pushButtonFullSizeV" << QRect(1000, 0, 641, 1080);
        QTest::addRow("full width keeps y and height") << "pushButtonFullSizeH" << QRect(0, 600, 1920, 361);
        QTest::addRow("full screen") << "pushButtonFullSize" << QRect(0, 0, 1920, 1080);
    }

    void quickPlacement()
    {
        QFETCH(QString, button);
        QFETCH(QRect, expected);
        PageDriver d;
        QVERIFY(d.start(64, 36, 2));
        const QList<QSpinBox*> boxes = d.settingsBoxes(1);
        boxes.at(2)->setValue(641);
        boxes.at(3)->setValue(361);
        boxes.at(0)->setValue(1000);
        boxes.at(1)->setValue(600);
        QCOMPARE(d.page.GetOutputRect(1), QRect(1000, 600, 641, 361));

        d.click(qPrintable(button));
        QCOMPARE(d.page.GetOutputRect(1), expected);
        QCOMPARE(d.itemRect(1), expected);
        QCOMPARE(d.boxesRect(1), expected);
        // The quick buttons act on the selected output, which is the second; the first must not
        // move with it.
        QCOMPARE(d.page.GetOutputRect(0), QRect(340, 60, 640, 360));
        // A body drag afterwards starts from the new place.
        const QPointF inside = QPointF(expected.topLeft()) + QPointF(200, 100);
        // A drag of no distance must change nothing. If the item still held its position from
        // before the button, the press and release would put the output back there.
        d.drag(inside, inside + QPointF(0, 0));
        QCOMPARE(d.page.GetOutputRect(1), expected);
    }

    // Values that the page cannot use must be reported in the trace and leave the program running.
    // The order of the calls matters, as the reports are compared as a list in the order they were
    // written.
    void impossibleIdsGoToTheTrace()
    {
        QTemporaryDir logs;
        QVERIFY(InitTrace(QStringLiteral("CanvasTest"), QStringLiteral("1"), QDir(logs.path())));
        QVERIFY(RestartTrace(false));
        PageDriver d;
        QVERIFY(d.exposed());
        // Five hex digits are not a colour that QColor knows, so reading this configuration gives
        // the first report.
        d.page.ReadConfiguration(QJsonObject{{"CanvasPage", QJsonObject{{"BackgroundColor", "#12345"}}}});
        QVERIFY(QMetaObject::invokeMethod(&d.page, "SLOT_ModifyScreenBackgroundMode", Q_ARG(int, 7)));
        QVERIFY(QMetaObject::invokeMethod(&d.page, "SLOT_ModifyImageSizeInScreenMode", Q_ARG(int, -1)));
        QVERIFY(QMetaObject::invokeMethod(&d.page, "SLOT_ModifyImagePositionInScreenMode", Q_ARG(int, 5)));
        QVERIFY(!d.child<QWidget>("toolButtonColor")->isEnabled());
        // The trace is ended before its file is read, so that the test looks at a finished log.
        DisableTrace();

        QFile log(TraceErrorFileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // The first group takes the name of the reporting function and the second the message. The
        // line number is matched but not captured, so edits to the page's source do not break the
        // test.
        const QRegularExpression line(QStringLiteral("\\]\\[M\\]PageCanvasOption (\\w+)\\(\\) Line \\d+ ([^\\n]+)\\n"));
        QStringList reports;
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            reports.append(match.captured(1) + QStringLiteral(": ") + match.captured(2));
        }
        QCOMPARE(reports, QStringList({"ModifyBackgroundScreenColor: The screen backgreound color is invalid",
                                       "SLOT_ModifyScreenBackgroundMode: The button id didn't manage",
                                       "SLOT_ModifyImageSizeInScreenMode: The button id didn't manage",
                                       "ComputeImagePosInScreen: The button id didn't manage"}));
    }
};

// The page is made of widgets, so the tests need the QApplication that this macro creates. The
// class is declared in a source file, which is why its moc output is included after it.
QTEST_MAIN(TestCanvasPage)
#include "tst_canvaspage.moc"

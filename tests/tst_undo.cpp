// Edit > Undo and Redo: each page's own history of set-ups, driven through
// the window's controls, menus and keys as a user drives them.
#include "canvas_items/ClassNvOutputSettingsWidget.h"
#include "pages/canvas/CanvasSteps.h"
#include "pages/covering/CoveringSteps.h"
#include "shell/MainWindow.h"
#include "support/DialogDriver.h"
#include "support/ShownWindow.h"
#include "support/TestSupport.h"
#include "support/WindowEdits.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// Drives the main window through its own controls and checks the undo history behind two pages,
// covering and canvas. A window test finds a control by object name, changes it, then compares
// three things that must agree: the page's set-up, the number of steps in its history, and the
// text and enabled state of the Edit menu's actions. Those actions follow the page shown, so a
// test shows the right page before it reads them. The step name tests at the end need no window
// and compare plain set-ups. The declarations here let both set-up types travel through QTest's
// data columns.
Q_DECLARE_METATYPE(Canvas::Setup)
Q_DECLARE_METATYPE(Covering::Setup)

using TestSupport::Click;
using TestSupport::Control;
using TestSupport::On;
using TestSupport::SetCombo;
using TestSupport::SetSlider;
using TestSupport::SetSpin;
using TestSupport::SetText;
using TestSupport::ShowPage;
using TestSupport::WindowEdit;

namespace {

// Adds the two Edit menu actions and a key press to the shared helper of the same name.
// Unqualified, the name means this struct in the tests below.
struct ShownWindow : TestSupport::ShownWindow
{
    // The action is looked up by object name at each call. If the name in the window's form
    // changes, findChild returns null and the tests that use it crash instead of failing with a
    // message.
    QAction* undo() const { return window.findChild<QAction*>(QStringLiteral("actionUndo")); }
    QAction* redo() const { return window.findChild<QAction*>(QStringLiteral("actionRedo")); }
    // A key pressed on the widget with the keyboard, the window active.
    void press(QWidget* i_Widget, Qt::Key i_Key, Qt::KeyboardModifiers i_Modifiers)
    {
        // A window shortcut is matched only while its window is active. Without this the key could
        // reach the box and still not trigger the Edit menu's action.
        QApplication::setActiveWindow(&window);
        QTest::keyClick(i_Widget, i_Key, i_Modifiers);
    }
};

// Types i_Text into a box that has the keyboard, as a user does, then Enter.
void Type(QSpinBox* i_Box, const QString& i_Text)
{
    // The old text is selected so that the first digit replaces it. Without that, typing 1280 into
    // a box that shows 1920 would insert digits into the old number. Return then ends the edit,
    // which is the point where the typing counts as finished.
    i_Box->setFocus();
    i_Box->selectAll();
    QTest::keyClicks(i_Box, i_Text);
    QTest::keyClick(i_Box, Qt::Key_Return);
}

} // namespace

// QTest runs the private slots one after another, and a slot whose name ends in _data supplies the
// rows for the test it is named after. Tests that need a window build it as a local, so each
// starts with new pages and new histories and can count steps from a known point.
class TestUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this once, ahead of the tests, so the preparation is done before the first main
    // window is built.
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    // Every kind of control of either page is a step named in the Edit menu;
    // undo shows the set-up before, redo the one after.
    void eachEditIsAStep_data()
    {
        // The page travels as an int and is cast back to On in the test, so the enum needs no
        // meta-type declaration here.
        QTest::addColumn<int>("page");
        // An edit is a callable that gets the window later. The row only describes the change; it
        // runs against the window that the test builds for that row.
        QTest::addColumn<WindowEdit>("edit");
        QTest::addColumn<QString>("name");
        const int covering = int(On::Covering);
        const int canvas = int(On::Canvas);
        QTest::addRow("covering columns") << covering << SetSpin(On::Covering, "spinBoxScreenW", 3)
                                          << "Change Screen Size";
        QTest::addRow("covering output width") << covering << SetSpin(On::Covering, "spinBoxOutputWidth", 1280)
                                               << "Change Outputs Size";
        QTest::addRow("covering all seams") << covering << Click(On::Covering, "pushButtonCoveringHorizontal")
                                            << "Use All for Horizontal Coverings";
        QTest::addRow("covering crop") << covering << Click(On::Covering, "checkBoxCropSource") << "Turn Cropping On";
        QTest::addRow("covering fit") << covering << Click(On::Covering, "fitRadioButton") << "Change Image Size";
        QTest::addRow("covering background") << covering << Click(On::Covering, "radioButtonTransparency")
                                             << "Change Background";
        QTest::addRow("covering turned panels") << covering << SetCombo(On::Covering, "comboBoxOutputRotation", 1)
                                                << "Turn Panels";
        QTest::addRow("covering quality") << covering << SetSlider(On::Covering, "horizontalSliderQuality", 70)
                                          << "Change Picture Quality";
        QTest::addRow("covering prefix") << covering << SetText(On::Covering, "lineEditBaseName", "show")
                                         << "Change Prefix";
        QTest::addRow("covering blend") << covering << Click(On::Covering, "checkBoxBlend") << "Change Edge Blending";
        QTest::addRow("canvas screen width") << canvas << SetSpin(On::Canvas, "spinBoxScreenSizeH", 3840)
                                             << "Change Screen Size";
        QTest::addRow("canvas fill") << canvas << Click(On::Canvas, "fillRadioButton") << "Change Image Size";
        QTest::addRow("canvas position") << canvas << Click(On::Canvas, "customPosRadioButton")
                                         << "Change Image Position";
        // The test adds one output before it runs the edit, so this click adds the second and the
        // step is named after Output 2. The rows that resize, move and delete rely on that first
        // output and are named after Output 1.
        QTest::addRow("canvas add output") << canvas << Click(On::Canvas, "pushButtonAddOutput") << "Add Output 2";
        QTest::addRow("canvas quick size") << canvas << Click(On::Canvas, "pushButtonFullSize") << "Resize Output 1";
        QTest::addRow("canvas quick place") << canvas << Click(On::Canvas, "pushButtonPosBottomRight")
                                            << "Move Output 1";
        QTest::addRow("canvas delete output") << canvas << Click(On::Canvas, "pushButtonRemoveOutput")
                                              << "Delete Output 1";
        QTest::addRow("canvas output label") << canvas << SetText(On::Canvas, "lineEditOutputLabel", "left")
                                             << "Change Output Name";
    }

    // Runs once for each row with a new window. The order matters: prepare both pages, show the
    // page, take the set-ups and the step count, make the edit, then go back and forward once.
    void eachEditIsAStep()
    {
        QFETCH(int, page);
        QFETCH(WindowEdit, edit);
        QFETCH(QString, name);
        ShownWindow w;
        QVERIFY(w.show());
        const On on = On(page);
        // Both pages with a picture, the canvas page with one output.
        QVERIFY(w.covering->OpenPicture(w.picture(QStringLiteral("wall.png"))));
        QVERIFY(w.canvas->OpenPicture(w.picture(QStringLiteral("wall.png"))));
        // Pictures and added outputs are steps themselves, so this preparation must come before
        // the count is taken below. The checks then ask for one step more than the count, not for
        // a fixed number.
        QTest::mouseClick(w.canvas->findChild<QPushButton*>("pushButtonAddOutput"), Qt::LeftButton);
        ShowPage(w.window, on);
        // Both pages' set-ups are kept, not only that of the page edited. The comparisons after
        // undo and redo then also show that the other page was left alone.
        const Covering::Setup coveringBefore = w.covering->GetSetup();
        const Canvas::Setup canvasBefore = w.canvas->GetSetup();
        const int steps = on == On::Covering ? w.covering->History().UndoCount() : w.canvas->History().UndoCount();

        edit(w.window);
        const Covering::Setup coveringAfter = w.covering->GetSetup();
        const Canvas::Setup canvasAfter = w.canvas->GetSetup();
        // Guards the row itself: an edit that sets the value a control already has would leave the
        // set-up as it was, and the comparison after undo would then prove nothing.
        QVERIFY(on == On::Covering ? coveringAfter != coveringBefore : canvasAfter != canvasBefore);
        QCOMPARE(on == On::Covering ? w.covering->History().UndoCount() : w.canvas->History().UndoCount(),
                 steps + 1);
        QVERIFY(w.undo()->isEnabled());
        QCOMPARE(w.undo()->text(), QStringLiteral("Undo ") + name);
        // The edit is the newest step, so there is nothing ahead of it to redo, whatever was done
        // in the preparation.
        QVERIFY(!w.redo()->isEnabled());

        w.undo()->trigger();
        QVERIFY(w.covering->GetSetup() == coveringBefore);
        QVERIFY(w.canvas->GetSetup() == canvasBefore);
        QCOMPARE(w.redo()->text(), QStringLiteral("Redo ") + name);
        // Redo must give the same set-up that the edit gave, compared as a whole, so a field that
        // undo restores but redo forgets is caught too.
        w.redo()->trigger();
        QVERIFY(w.covering->GetSetup() == coveringAfter);
        QVERIFY(w.canvas->GetSetup() == canvasAfter);
    }

    // The controls show what undo brings back, not only the set-up.
    void undoShowsTheSetupInTheControls()
    {
        ShownWindow w;
        QVERIFY(w.show());
        auto* columns = Control<QSpinBox>(w.window, On::Covering, "spinBoxScreenW");
        auto* all = Control<QPushButton>(w.window, On::Covering, "pushButtonCoveringHorizontal");
        auto* allValue = Control<QSpinBox>(w.window, On::Covering, "spinBoxCoveringHorizontal_X");
        // Three different controls give three steps: columns from 1 to 3, the button for all seams
        // from off to on, and its value from 0 to 240. Setting a value from code counts as a step
        // just as a click does.
        columns->setValue(3);
        all->click();
        allValue->setValue(240);
        QCOMPARE(w.covering->History().UndoCount(), 3);
        QCOMPARE(w.undo()->text(), QStringLiteral("Undo Change All Horizontal Coverings"));
        // Steps come back newest first. The first undo takes 240 back to 0 and must leave the
        // button checked; the second unchecks it; the third takes the columns from 3 to 1.
        w.undo()->trigger();
        QCOMPARE(allValue->value(), 0);
        QVERIFY(all->isChecked());
        w.undo()->trigger();
        QVERIFY(!all->isChecked());
        w.undo()->trigger();
        QCOMPARE(columns->value(), 1);
        // With no step left the action is disabled and its text is the bare word, without the name
        // of the step just undone.
        QVERIFY(!w.undo()->isEnabled());
        QCOMPARE(w.undo()->text(), QStringLiteral("Undo"));
        w.redo()->trigger();
        w.redo()->trigger();
        w.redo()->trigger();
        QCOMPARE(columns->value(), 3);
        QVERIFY(all->isChecked());
        QCOMPARE(allValue->value(), 240);
        // The controls and the set-up are checked apart: a box could show 240 while the set-up
        // behind it still held another number.
        QCOMPARE(w.covering->GetSetup().horizontal.all, 240);
    }

    // Typing a number is one step, once Enter ends it; typing into the same
    // box again later is another.
    void typingIsOneStep()
    {
        ShownWindow w;
        QVERIFY(w.show());
        auto* width = Control<QSpinBox>(w.window, On::Covering, "spinBoxOutputWidth");
        auto* height = Control<QSpinBox>(w.window, On::Covering, "spinBoxOutputHeight");
        // The four digits arrive as four key presses, yet the count must be 1. A history that took
        // a step for each key would fail here.
        Type(width, QStringLiteral("1280"));
        QCOMPARE(width->value(), 1280);
        QCOMPARE(w.covering->History().UndoCount(), 1);
        // The same box again, after Enter has closed the first edit, so the count goes to 2 and
        // the edits are not merged. The undos below rely on it: the width goes from 3840 to 1280,
        // and only then to 1920.
        Type(width, QStringLiteral("3840"));
        QCOMPARE(w.covering->History().UndoCount(), 2);
        Type(height, QStringLiteral("720"));
        QCOMPARE(w.covering->History().UndoCount(), 3);

        w.undo()->trigger();
        QCOMPARE(height->value(), 1080);
        w.undo()->trigger();
        QCOMPARE(width->value(), 1280);
        w.undo()->trigger();
        QCOMPARE(width->value(), 1920);
        QCOMPARE(w.covering->GetSetup().outputSize, QSize(1920, 1080));
    }

    // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y) are the window's, also while a
    // box has the keyboard: they take back steps, not only the box's text.
    void keysUndoFromABox_data()
    {
        // Key and modifiers are passed as ints and cast back to their Qt types where the key is
        // pressed.
        QTest::addColumn<int>("redoKey");
        QTest::addColumn<int>("redoModifiers");
        QTest::addRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::addRow("Ctrl+Y") << int(Qt::Key_Y) << int(Qt::ControlModifier);
    }

    void keysUndoFromABox()
    {
        QFETCH(int, redoKey);
        QFETCH(int, redoModifiers);
        ShownWindow w;
        QVERIFY(w.show());
        auto* columns = Control<QSpinBox>(w.window, On::Covering, "spinBoxScreenW");
        auto* width = Control<QSpinBox>(w.window, On::Covering, "spinBoxOutputWidth");
        // Two steps in two boxes, columns first and width second. The keyboard stays in the width
        // box, so the test can tell a step of the page from the box's own text undo.
        columns->setValue(4);
        Type(width, QStringLiteral("1280"));
        // The focus is what makes the test meaningful: a line edit has its own undo for Ctrl+Z,
        // and the key is sent to the very box that could take it.
        QVERIFY(width->hasFocus());
        w.press(width, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(width->value(), 1920);
        // The key goes to the width box again, but the columns must change, from 4 to 1. An undo
        // of the box's text could not do that.
        w.press(width, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(columns->value(), 1);
        // One redo brings back only the older step: the columns return to 4, while the width stays
        // 1920 because its step is still ahead.
        w.press(width, Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
        QCOMPARE(columns->value(), 4);
        QCOMPARE(width->value(), 1920);
    }

    // A drag of an output on the canvas is one step, named after the output.
    void dragIsOneStep()
    {
        ShownWindow w;
        QVERIFY(w.show());
        ShowPage(w.window, On::Canvas);
        QVERIFY(w.canvas->OpenPicture(w.picture(QStringLiteral("wall.png"), 1920, 1080)));
        auto* add = Control<QPushButton>(w.window, On::Canvas, "pushButtonAddOutput");
        // Each click adds a step, so the count is taken after the loop. The output dragged is the
        // third, at index 2, which is why the step is named after Output 3.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(w.canvas->GetOutputCount(), 3);
        const int steps = w.canvas->History().UndoCount();
        const QRect before = w.canvas->GetOutputRect(2);

        auto* view = Control<QGraphicsView>(w.window, On::Canvas, "graphicsViewScreen");
        QWidget* viewport = view->viewport();
        // Output rectangles are in scene coordinates and mouse events in viewport pixels, so both
        // ends of the drag are mapped through the view. Starting at the centre puts the press
        // inside the output.
        const QPoint from = view->mapFromScene(QPointF(before.center()));
        const QPoint to = view->mapFromScene(QPointF(before.center() + QPoint(300, 200)));
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        // The pointer travels in fifths of the way: over 100 pixels it would stop at 20, 40, 60,
        // 80 and 100. Several moves are needed to show that a drag is one step and not one for
        // each move.
        for (int step = 1; step <= 5; ++step) {
            const QPoint at = from + (to - from) * step / 5;
            // A move event has no button that caused it, so that argument is NoButton; the held
            // left button goes in the next one. Without it the move would not count as part of a
            // drag.
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        const QRect moved = w.canvas->GetOutputRect(2);
        // Only the fact that it moved is checked. Mapping to whole pixels rounds, so the distance
        // may differ from the 300 by 200 asked for. The rectangle reached is kept and redo is
        // compared with that.
        QVERIFY(moved.topLeft() != before.topLeft());
        QCOMPARE(w.canvas->History().UndoCount(), steps + 1);
        QCOMPARE(w.undo()->text(), QStringLiteral("Undo Move Output 3"));

        w.undo()->trigger();
        QCOMPARE(w.canvas->GetOutputRect(2), before);
        // The item and the settings boxes show it too.
        QCOMPARE(w.canvas->findChildren<CLASS_NV_OUTPUT_SETTINGS_WIDGET*>().size(), 3);
        w.redo()->trigger();
        QCOMPARE(w.canvas->GetOutputRect(2), moved);
    }

    // Each page has its own history; the Edit menu names the steps of the
    // page shown.
    void eachPageItsOwnHistory()
    {
        ShownWindow w;
        QVERIFY(w.show());
        // No page is shown explicitly first: the undo action already follows the covering page in
        // a new window.
        Control<QSpinBox>(w.window, On::Covering, "spinBoxScreenW")->setValue(2);
        QCOMPARE(w.undo()->text(), QStringLiteral("Undo Change Screen Size"));
        ShowPage(w.window, On::Canvas);
        QVERIFY(!w.undo()->isEnabled());
        Control<QLineEdit>(w.window, On::Canvas, "lineEditBaseName")->setText(QStringLiteral("wall"));
        QCOMPARE(w.undo()->text(), QStringLiteral("Undo Change Prefix"));
        ShowPage(w.window, On::Covering);
        QCOMPARE(w.undo()->text(), QStringLiteral("Undo Change Screen Size"));
        // Undo acts on the page shown only. The columns go back to 1, while the canvas page keeps
        // its prefix and, once shown again, still has its step to undo.
        w.undo()->trigger();
        QCOMPARE(w.covering->GetSetup().columns, 1);
        QCOMPARE(w.canvas->GetSetup().prefix, QStringLiteral("wall"));
        QVERIFY(!w.undo()->isEnabled());
        ShowPage(w.window, On::Canvas);
        QVERIFY(w.undo()->isEnabled());
    }

    // Loading a picture is a step: undo brings the picture before back, and
    // with none before, the page is without one again.
    void pictureLoadIsAStep_data()
    {
        QTest::addColumn<int>("page");
        QTest::addRow("covering") << int(On::Covering);
        QTest::addRow("canvas") << int(On::Canvas);
    }

    void pictureLoadIsAStep()
    {
        QFETCH(int, page);
        ShownWindow w;
        QVERIFY(w.show());
        const On on = On(page);
        ShowPage(w.window, on);
        // The two pictures differ in size, so the size label tells which one the page really
        // holds, not only which path it remembers.
        const QString first = w.picture(QStringLiteral("first.png"), 64, 36);
        const QString second = w.picture(QStringLiteral("second.png"), 40, 50);
        // These three helpers hide how the pages differ in opening a picture, giving its path and
        // naming the size label, so one sequence of checks serves both.
        auto open = [&](const QString& i_Path) {
            return on == On::Covering ? w.covering->OpenPicture(i_Path) : w.canvas->OpenPicture(i_Path);
        };
        auto path = [&] { return on == On::Covering ? w.covering->GetSetup().picturePath : w.canvas->GetPicturePath(); };
        auto size = [&] {
            const char* name = on == On::Covering ? "labelImageSize" : "labelImageSizeSource";
            return Control<QLabel>(w.window, on, name)->text();
        };
        QVERIFY(open(first));
        QVERIFY(open(second));
        QCOMPARE(w.undo()->text(), QStringLiteral("Undo Load Picture"));
        QCOMPARE(size(), QStringLiteral("40 x 50"));
        w.undo()->trigger();
        QCOMPARE(path(), first);
        QCOMPARE(size(), QStringLiteral("64 x 36"));
        // The first load was a step from an empty page, so this second undo ends with no picture:
        // an empty path and a size of 0 x 0.
        w.undo()->trigger();
        QCOMPARE(path(), QString());
        QCOMPARE(size(), QStringLiteral("0 x 0"));
        // Each page shows the lack of a picture in its own way. The covering page has a null
        // working image and nothing to refresh; the canvas page does not let an output be added.
        if (on == On::Covering) {
            QVERIFY(w.covering->WorkingImage().isNull());
            QVERIFY(!w.covering->CanRefresh());
        } else {
            QVERIFY(!Control<QPushButton>(w.window, on, "pushButtonAddOutput")->isEnabled());
        }
        w.redo()->trigger();
        w.redo()->trigger();
        QCOMPARE(path(), second);
        QCOMPARE(size(), QStringLiteral("40 x 50"));
        if (on == On::Covering) {
            QCOMPARE(w.covering->WorkingImage().size(), QSize(40, 50));
        } else {
            QVERIFY(Control<QPushButton>(w.window, on, "pushButtonAddOutput")->isEnabled());
        }
    }

    // Loading a configuration is one step of each page; back at the set-up
    // last saved, the title loses its unsaved mark, and regains it forward.
    void configurationLoadIsAStepAndTheMarkFollows()
    {
        ShownWindow w;
        QVERIFY(w.show());
        const QString setup = w.dir.filePath(QStringLiteral("show.dat"));
        Control<QSpinBox>(w.window, On::Covering, "spinBoxScreenW")->setValue(3);
        Control<QSpinBox>(w.window, On::Canvas, "spinBoxScreenSizeH")->setValue(3840);
        QVERIFY(w.window.SaveConfigurationFile(setup));
        {
            // A separate window loads the file first, so a file that cannot be read fails here and
            // not in the middle of the history checks. The block ends that window before the next
            // one is built.
            MainWindow reader;
            QVERIFY(reader.LoadConfigurationFile(setup));
        }
        ShownWindow fresh;
        QVERIFY(fresh.show());
        // This edit gives the window a step and a state of its own before the load. The load is
        // then step 2, and undoing it must bring back 2 rows and 1 column, not the defaults.
        Control<QSpinBox>(fresh.window, On::Covering, "spinBoxScreenH")->setValue(2);
        QVERIFY(fresh.window.LoadConfigurationFile(setup));
        QVERIFY(!fresh.window.isWindowModified());
        QCOMPARE(fresh.covering->GetSetup().columns, 3);
        QCOMPARE(fresh.undo()->text(), QStringLiteral("Undo Load Configuration"));
        QCOMPARE(fresh.covering->History().UndoCount(), 2);

        fresh.undo()->trigger();
        QCOMPARE(fresh.covering->GetSetup().columns, 1);
        QCOMPARE(fresh.covering->GetSetup().rows, 2);
        QVERIFY(fresh.window.isWindowModified());
        fresh.redo()->trigger();
        QVERIFY(!fresh.window.isWindowModified());

        // The canvas page's part of the file is a step of its own history.
        ShowPage(fresh.window, On::Canvas);
        QCOMPARE(fresh.undo()->text(), QStringLiteral("Undo Load Configuration"));
        // Undoing the load on the canvas page alone takes its width from 3840 to 1920 and leaves
        // the covering page at 3 columns. The mark still returns, as the window counts as saved
        // only while both pages match the file.
        fresh.undo()->trigger();
        QCOMPARE(fresh.canvas->GetSetup().screen.width(), 1920);
        QVERIFY(fresh.window.isWindowModified());
        QCOMPARE(fresh.covering->GetSetup().columns, 3);
        fresh.redo()->trigger();
        QVERIFY(!fresh.window.isWindowModified());

        // A change, then undone: back at the saved set-up, no mark.
        Control<QSpinBox>(fresh.window, On::Canvas, "spinBoxScreenSizeV")->setValue(1200);
        QVERIFY(fresh.window.isWindowModified());
        fresh.undo()->trigger();
        QVERIFY(!fresh.window.isWindowModified());
    }

    // A change after an undo leaves nothing to redo.
    void changeAfterUndoDropsRedo()
    {
        ShownWindow w;
        QVERIFY(w.show());
        auto* columns = Control<QSpinBox>(w.window, On::Covering, "spinBoxScreenW");
        // Two values set one after the other in the same box stay two steps, so one undo takes the
        // columns from 3 to 2 and leaves a step to redo.
        columns->setValue(2);
        columns->setValue(3);
        w.undo()->trigger();
        QVERIFY(w.redo()->isEnabled());
        Control<QSpinBox>(w.window, On::Covering, "spinBoxScreenH")->setValue(2);
        QVERIFY(!w.redo()->isEnabled());
        // The count is 2: columns to 2, then rows to 2. The undone step to 3 columns is gone, so
        // the next undo takes back the rows and keeps the 2 columns.
        QCOMPARE(w.covering->History().UndoCount(), 2);
        w.undo()->trigger();
        QCOMPARE(w.covering->GetSetup().columns, 2);
        QCOMPARE(w.covering->GetSetup().rows, 1);
    }

    // Undo back to the set-up of the preview shown makes it current again
    // (it is not dimmed, and the images can be saved without a Refresh).
    void undoBackToThePreviewShown()
    {
        ShownWindow w;
        QVERIFY(w.show());
        QVERIFY(w.covering->OpenPicture(w.picture(QStringLiteral("wall.png"))));
        // The preview must exist before the change below, since saving the images depends on a
        // preview that matches the set-up.
        w.covering->RefreshResult();
        QVERIFY(w.covering->CanSaveImages());
        Control<QSpinBox>(w.window, On::Covering, "spinBoxScreenW")->setValue(2);
        QVERIFY(!w.covering->CanSaveImages());
        // isVisibleTo asks whether the label would show if the page did, so the answer does not
        // depend on whether the page itself is on screen.
        QVERIFY(Control<QLabel>(w.window, On::Covering, "labelResultOutOfDate")->isVisibleTo(w.covering));
        w.undo()->trigger();
        QVERIFY(w.covering->CanSaveImages());
        // The preview matches the set-up again, so there is nothing to refresh. That shows the old
        // preview was recognised and not merely left enabled.
        QVERIFY(!w.covering->CanRefresh());
        QVERIFY(!Control<QLabel>(w.window, On::Covering, "labelResultOutOfDate")->isVisibleTo(w.covering));
    }

    // The history keeps earlier pictures up to its budget: past it, the
    // oldest steps are forgotten, so undo never holds more pictures than that.
    void historyKeepsPicturesToItsBudget()
    {
        ShownWindow w;
        QVERIFY(w.show());
        QStringList pictures;
        for (int i = 0; i < 4; ++i)
            pictures << w.picture(QStringLiteral("p%1.png").arg(i), 100, 100);
        // Room for one earlier picture of 100 x 100 (40 000 bytes).
        w.covering->History().SetPictureBudget(50000);
        // Four loads would make four steps. The last one holds p2, 40 000 bytes; holding p1 as
        // well would take 80 000, past the budget of 50 000. So only the newest step stays, and
        // undo leads to p2 and no further.
        for (const QString& picture : pictures)
            QVERIFY(w.covering->OpenPicture(picture));
        QCOMPARE(w.covering->History().UndoCount(), 1);
        w.undo()->trigger();
        QCOMPARE(w.covering->GetSetup().picturePath, pictures.at(2));
        QVERIFY(!w.undo()->isEnabled());
        // Steps that hold no other picture cost nothing of the budget.
        auto* columns = Control<QSpinBox>(w.window, On::Covering, "spinBoxScreenW");
        // The undo above left no steps behind, so these two edits make the count 2. The picture is
        // the same before and after each, and both steps are kept.
        columns->setValue(2);
        columns->setValue(3);
        QCOMPARE(w.covering->History().UndoCount(), 2);
    }

    // The steps' names, from the set-ups alone.
    void stepNames_data()
    {
        QTest::addColumn<Canvas::Setup>("before");
        QTest::addColumn<Canvas::Setup>("after");
        QTest::addColumn<QString>("name");
        // The base of the rows: two outputs of 100 by 100 side by side. The others are copies of
        // it, or of a copy, with a few fields changed, so a row's name follows from those fields.
        Canvas::Setup two;
        two.outputs = {Canvas::Output{QStringLiteral("left"), Qt::red, QRect(0, 0, 100, 100), 0},
                       Canvas::Output{QStringLiteral("right"), Qt::blue, QRect(100, 0, 100, 100), 0}};
        Canvas::Setup selected = two;
        selected.selectedOutput = 1;
        Canvas::Setup removed = two;
        removed.outputs.removeFirst();
        Canvas::Setup none = two;
        none.outputs.clear();
        Canvas::Setup turned = two;
        turned.outputs[1].rotation = 90;
        Canvas::Setup both = two;
        both.outputs[0].rect.moveLeft(10);
        both.outputs[1].rect.moveLeft(110);
        // Copied from the set-up with both outputs moved, so it differs from the base in the
        // outputs and in the screen size. The expected name shows that the screen size takes
        // precedence.
        Canvas::Setup screen = both;
        screen.screen = QSize(800, 600);
        Canvas::Setup typed = two;
        typed.nextLabel = QStringLiteral("floor");
        Canvas::Setup prefixAndQuality = two;
        prefixAndQuality.prefix = QStringLiteral("show");
        prefixAndQuality.quality = 60;
        // An empty name is expected here: a change of the selected output alone is not something
        // to name as a step.
        QTest::addRow("selection only") << two << selected << QString();
        QTest::addRow("delete the first") << two << removed << "Delete left";
        QTest::addRow("delete all") << two << none << "Delete All Outputs";
        QTest::addRow("add") << removed << two << "Add right";
        QTest::addRow("turn") << two << turned << "Turn right";
        QTest::addRow("two outputs moved") << two << both << "Change Outputs";
        QTest::addRow("screen size moves outputs") << two << screen << "Change Screen Size";
        QTest::addRow("label field") << two << typed << "Change Output Name";
        // Prefix and quality have no common name, so a change of both gets the general one.
        QTest::addRow("two things") << two << prefixAndQuality << "Change Set-up";
    }

    void stepNames()
    {
        QFETCH(Canvas::Setup, before);
        QFETCH(Canvas::Setup, after);
        QFETCH(QString, name);
        QCOMPARE(CanvasSteps::Name(before, after), name);
    }

    void coveringStepNames_data()
    {
        QTest::addColumn<Covering::Setup>("after");
        QTest::addColumn<QString>("name");
        Covering::Setup seam;
        // The index counts from 0 and the name from 1, so the value at index 2 is called Covering
        // 3.
        seam.horizontal.values[2] = -40;
        Covering::Setup vertical;
        vertical.vertical.all = 12;
        Covering::Setup position;
        position.customPosition = QPoint(3, 4);
        Covering::Setup limit;
        limit.cropLimit = QMargins(1, 1, 1, 1);
        Covering::Setup two;
        two.columns = 2;
        two.prefix = QStringLiteral("wall");
        QTest::addRow("one seam") << seam << "Change Horizontal Covering 3";
        QTest::addRow("vertical all") << vertical << "Change All Vertical Coverings";
        QTest::addRow("position") << position << "Change Image Position";
        QTest::addRow("crop limits") << limit << "Change Cropping";
        QTest::addRow("two things") << two << "Change Set-up";
    }

    void coveringStepNames()
    {
        QFETCH(Covering::Setup, after);
        QFETCH(QString, name);
        // The set-up before is a default one for each row, so a row needs only the set-up after
        // and differs from the default just in the fields it sets.
        QCOMPARE(CoveringSteps::Name(Covering::Setup(), after), name);
    }
};

// Builds the main function with an application object, which widgets need. The class has Q_OBJECT
// and is declared in a source file, so its generated moc code must be included after it, below.
QTEST_MAIN(TestUndo)
#include "tst_undo.moc"

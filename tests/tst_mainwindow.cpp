/*
 * Drives whole main windows through mode buttons, menus, shortcuts and file dialogs, then checks
 * the page shown, the files on disk and the title. Tests that press keys go through ActiveWindow,
 * whose press() makes the window active before the key is sent. A dialog driver has to exist
 * before the key that opens its dialog, because the dialog count and the written files are
 * compared as soon as the key press returns. The URL recorder likewise has to be there before the
 * action that opens an address. Saved set-ups are checked by loading them into a window and
 * reading a spin box, not by comparing their text.
 */
#include "covering/CoveringFixture.h"
#include "support/DialogDriver.h"
#include "shell/MainWindow.h"
#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QScreen>
#include <QWindow>
#include <QtTest>

namespace {

// The main window shown and active, so that its shortcuts answer keys.
struct ActiveWindow
{
    // Declared before the window, so it is destroyed after it: members go in reverse order, and
    // the folder outlives everything in the window that may use its files.
    QTemporaryDir dir;
    MainWindow window;
    // Both page pointers are looked up in the window above, so they have to stay below it. The
    // pages are the window's children and live as long as it does; nothing here is to be deleted.
    PAGE_COVERING_OPTION* covering = window.findChild<PAGE_COVERING_OPTION*>();
    PAGE_CANVAS_OPTION* canvas = window.findChild<PAGE_CANVAS_OPTION*>();

    // May be called again on a window already shown, since show() then changes nothing. Returns
    // false when the window has not become active before the wait runs out, so callers wrap it in
    // QVERIFY.
    bool activate()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // A key as the user presses it on the window; after a dialog closed, the
    // window is active again first, as it is for the user.
    bool press(Qt::Key i_Key, Qt::KeyboardModifiers i_Modifiers = Qt::NoModifier)
    {
        // No key is sent to an inactive window, where it would go unanswered and look like a
        // disabled entry. A true result means only that the key was sent, not that a shortcut took
        // it.
        if (!activate())
            return false;
        // The key goes to the window itself and not to the widget with the focus, so a spin box
        // being edited does not get it first.
        QTest::keyClick(&window, i_Key, i_Modifiers);
        return true;
    }

    // Gives null for a name that no action carries; the tests use the result without a check, so
    // the names have to match the window's object names.
    QAction* action(const char* i_Name) const { return window.findChild<QAction*>(QLatin1String(i_Name)); }

    // Writes a 64 x 36 pattern and returns its path. The base name matters: exported images start
    // with it, so wall.png leads to wall_0_0.png on the covering page and wall_left.png on the
    // canvas page.
    QString picture(const QString& i_Name = QStringLiteral("wall.png"))
    {
        return TestSupport::SaveImage(dir.path(), i_Name, TestSupport::MakePatternImage(64, 36));
    }

    // Goes through the button's click and not the stack's index, so that everything the window
    // does on a change of page, such as updating the menu entries, takes place.
    void showPage(const char* i_ModeButton)
    {
        QTest::mouseClick(window.findChild<QPushButton*>(QLatin1String(i_ModeButton)), Qt::LeftButton);
    }

    // Lists plain files only, sorted by name, so the result can be compared with a literal list;
    // subfolders do not appear.
    QStringList files(const QString& i_Folder) const
    {
        return QDir(i_Folder).entryList(QDir::Files, QDir::Name);
    }
};

// Answers each file dialog that opens with i_Path; counts them.
using FileDialogAnswer = TestSupport::DialogDriver<QFileDialog>;

// The path is captured by value because the driver outlives this call, and the reference might
// not.
FileDialogAnswer AnswerFileDialogs(const QString& i_Path)
{
    return FileDialogAnswer([i_Path](QFileDialog* dialog) { TestSupport::PickFile(dialog, i_Path); });
}

} // namespace

// A slot ending in _data fills the rows for the test of the same name, which then runs once for
// each row. Each test builds its own windows, so no widget state passes from one to the next and
// the tests do not depend on their order.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots, so the preparation is in place when the first
    // window is built.
    void initTestCase()
    {
        TestSupport::PrepareMainWindowTests();
    }

    // Fixes the order of the pages in the stack, covering at 0 and canvas at 1, on which the index
    // comparisons in the next tests rely.
    void startsOnCoveringPage()
    {
        MainWindow window;
        auto* stack = window.findChild<QStackedWidget*>("stackedWidgetGeneral");
        auto* covering = window.findChild<QPushButton*>("pushButtonCoveringMode");
        auto* canvas = window.findChild<QPushButton*>("pushButtonCanvasMode");
        QVERIFY(stack && covering && canvas);
        QCOMPARE(stack->count(), 2);
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(stack->currentWidget(), window.findChild<PAGE_COVERING_OPTION*>());
        QCOMPARE(stack->widget(1), window.findChild<PAGE_CANVAS_OPTION*>());
        QVERIFY(covering->isCheckable() && covering->isChecked());
        QVERIFY(canvas->isCheckable() && !canvas->isChecked());
        // windowTitle() returns the text as it was set, with Qt's [*] placeholder still in it. The
        // asterisk for unsaved changes appears only in the title given to the platform window,
        // which the saving tests read instead.
        QCOMPARE(window.windowTitle(), QStringLiteral("NV Slicora[*]"));
        QVERIFY(!window.isWindowModified());
        // Its size is tst_windowfit's.
        QVERIFY(window.screen()->availableGeometry().size().expandedTo(window.size())
                == window.screen()->availableGeometry().size());
    }

    void modeButtonsSwitchPages()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* stack = window.findChild<QStackedWidget*>("stackedWidgetGeneral");
        auto* covering = window.findChild<QPushButton*>("pushButtonCoveringMode");
        auto* canvas = window.findChild<QPushButton*>("pushButtonCanvasMode");

        QTest::mouseClick(canvas, Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(canvas->isChecked());
        QVERIFY(!covering->isChecked());

        // A second click on a checkable button would normally release it and leave neither mode
        // marked. The button of the page shown has to stay down.
        QTest::mouseClick(canvas, Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(canvas->isChecked());

        QTest::mouseClick(covering, Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), 0);
        QVERIFY(covering->isChecked() && !canvas->isChecked());
    }

    // Starts by moving to page 1, so that an unknown id wrongly taken as the first page would show
    // as a change. The ids tried are 2, one past the last page, and -1, below the first.
    void unknownModeIdChangesNothing()
    {
        MainWindow window;
        auto* stack = window.findChild<QStackedWidget*>("stackedWidgetGeneral");
        // Qt looks the slot up by name and argument type at run time and returns false when none
        // matches. The QVERIFY therefore tells an id that was ignored from a call that never
        // happened.
        QVERIFY(QMetaObject::invokeMethod(&window, "SLOT_ChangeMode", Q_ARG(SDWord, 1)));
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(QMetaObject::invokeMethod(&window, "SLOT_ChangeMode", Q_ARG(SDWord, 2)));
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(QMetaObject::invokeMethod(&window, "SLOT_ChangeMode", Q_ARG(SDWord, -1)));
        QCOMPARE(stack->currentIndex(), 1);
    }

    // The whole window, menu bar and dialogs included, is under the style sheet.
    void styleSheetAppliedToTheWindow()
    {
        MainWindow window;
        // A style sheet reaches a widget and its descendants. The menu bar lies outside the
        // central widget, so the rules have to be set on the window for it to be covered, and it
        // is the window's own sheet that is read below.
        QCOMPARE(window.centralWidget()->objectName(), QStringLiteral("mainWidget"));
        QVERIFY(window.styleSheet().contains(QStringLiteral("background-color: #191919")));
        QVERIFY(window.styleSheet().contains(QStringLiteral("padding-right: 9px 20000px 9px 9px;")));
        QVERIFY(window.styleSheet().contains(QStringLiteral("QMenuBar")));
    }

    void logoReleaseOpensHomePageEachTime()
    {
        // Created before the releases, so that it receives the addresses the window asks to open.
        TestSupport::UrlRecorder recorder;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* logo = window.findChild<QLabel*>("logoNV");
        QVERIFY(logo);
        QCOMPARE(logo->pixmap(Qt::ReturnByValue).size(), QSize(204, 32));
        // Only releases are sent, with no press before them, and the right button counts as the
        // left one does: two releases, two addresses.
        QTest::mouseRelease(logo, Qt::LeftButton);
        QTest::mouseRelease(logo, Qt::RightButton);
        QCOMPARE(recorder.urls.size(), 2);
        QVERIFY(recorder.urls.first().isValid());
    }

    void menusHoldTheirActions()
    {
        MainWindow window;
        auto* file = window.findChild<QMenu*>("menuFile");
        auto* edit = window.findChild<QMenu*>("menuEdit");
        auto* view = window.findChild<QMenu*>("menuView");
        auto* about = window.findChild<QMenu*>("menuAbout");
        QVERIFY(file && edit && view && about);
        // Separators are written as "-" in these lists, so one comparison covers the entries,
        // their order and their grouping.
        QStringList fileTexts, editTexts, aboutTexts;
        for (QAction* a : file->actions())
            fileTexts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        for (QAction* a : edit->actions())
            editTexts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        for (QAction* a : about->actions())
            aboutTexts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(fileTexts, (QStringList{"Load configuration...", "Open Recent", "Save configuration...",
                                         "Save configuration as...",
                                         "-", "Save image(s) as PNG...", "Export video...", "Refresh", "-", "Exit"}));
        QCOMPARE(editTexts, (QStringList{"Undo", "Redo"}));
        // A menu stands in the menu bar as its menuAction(), so comparing those actions checks
        // both which menus are there and their order from left to right.
        QCOMPARE(window.findChild<QMenuBar*>()->actions(),
                 (QList<QAction*>{file->menuAction(), edit->menuAction(), view->menuAction(), about->menuAction()}));
        QStringList viewTexts;
        for (QAction* a : view->actions())
            viewTexts << a->text();
        QCOMPARE(viewTexts, (QStringList{"Zoom to Fit", "Actual Pixels (100 %)"}));
        QCOMPARE(aboutTexts, (QStringList{"User guide", "-", "Check for Updates...", "Check for updates at start-up", "-",
                                          "About NV Slicora..."}));
    }

    // The shortcut column is used twice: parsed into a key sequence, and compared as the text the
    // user reads.
    void menusShowShortcuts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("shortcut");
        QTest::addRow("load configuration") << "actionLoadConfiguration" << "Ctrl+O";
        QTest::addRow("save configuration") << "actionSaveConfiguration" << "Ctrl+S";
        QTest::addRow("save configuration as") << "actionSaveConfigurationAs" << "Ctrl+Shift+S";
        QTest::addRow("save images") << "actionSaveImages" << "Ctrl+E";
        QTest::addRow("refresh") << "actionRefresh" << "F5";
        QTest::addRow("exit") << "actionQuitter" << "Ctrl+Q";
        QTest::addRow("undo") << "actionUndo" << "Ctrl+Z";
        QTest::addRow("redo") << "actionRedo" << "Ctrl+Shift+Z";
        QTest::addRow("zoom to fit") << "actionZoomFit" << "Ctrl+0";
        QTest::addRow("actual pixels") << "actionZoomActual" << "Ctrl+1";
    }

    // The menu draws an entry's shortcut as its native text, beside the entry.
    void menusShowShortcuts()
    {
        QFETCH(QString, action);
        QFETCH(QString, shortcut);
        MainWindow window;
        auto* entry = window.findChild<QAction*>(action);
        QVERIFY(entry);
        // An action can answer its shortcut without being in any menu, so finding it by name is
        // not enough; it has to be listed in File, Edit or View.
        QVERIFY(window.findChild<QMenu*>("menuFile")->actions().contains(entry)
                || window.findChild<QMenu*>("menuEdit")->actions().contains(entry)
                || window.findChild<QMenu*>("menuView")->actions().contains(entry));
        QCOMPARE(entry->shortcut(), QKeySequence(shortcut));
        // Holds where the native text is spelt like the portable one, as in Ctrl+O; macOS writes
        // the modifiers as symbols.
        QCOMPARE(entry->shortcut().toString(QKeySequence::NativeText), shortcut);
    }

    void loadAndSaveConfigurationByKeys()
    {
        ActiveWindow w;
        QVERIFY(w.activate());
        const QString saved = w.dir.filePath(QStringLiteral("show.dat"));
        w.covering->findChild<QSpinBox*>("spinBoxScreenW")->setValue(3);
        {
            // The driver lives only in this block. It is gone before the next one is created, so
            // each dialog is answered by one driver and each count starts at zero.
            FileDialogAnswer answer = AnswerFileDialogs(saved);
            QVERIFY(w.press(Qt::Key_S, Qt::ControlModifier));
            QCOMPARE(answer.count(), 1);
        }
        QVERIFY(QFile::exists(saved));

        // Moves the box away from the saved 3, so that finding 3 after Ctrl+O can only come from
        // the file.
        w.covering->findChild<QSpinBox*>("spinBoxScreenW")->setValue(1);
        {
            FileDialogAnswer answer = AnswerFileDialogs(saved);
            QVERIFY(w.press(Qt::Key_O, Qt::ControlModifier));
            QCOMPARE(answer.count(), 1);
        }
        QCOMPARE(w.covering->findChild<QSpinBox*>("spinBoxScreenW")->value(), 3);
        QCOMPARE(w.window.LastConfigurationDir(), w.dir.path());
    }

    // Ctrl+S saves into the file the title names without asking, and asks
    // only while there is none; Ctrl+Shift+S always asks. The title follows
    // the file written.
    void saveAndSaveAsByKeys_data()
    {
        // The first three columns set the scene and the last three are the outcome. An asterisk in
        // the title goes with an empty written column: those are the two cancelled rows, where the
        // change to the box stays unsaved.
        QTest::addColumn<QString>("titled");  // loaded first; empty: none
        QTest::addColumn<bool>("saveAs");     // Ctrl+Shift+S rather than Ctrl+S
        QTest::addColumn<QString>("answer");  // the save dialog's; empty: cancelled
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("written"); // the file holding the change; empty: none
        QTest::addColumn<QString>("title");
        QTest::addRow("save, no file yet") << QString() << false << "new.dat" << 1 << "new.dat"
                                           << "new.dat - NV Slicora";
        QTest::addRow("save, no file yet, cancelled") << QString() << false << QString() << 1 << QString()
                                                      << "NV Slicora*";
        // No dialog opens in this row, so its empty answer is never used.
        QTest::addRow("save into the titled file") << "show.dat" << false << QString() << 0 << "show.dat"
                                                   << "show.dat - NV Slicora";
        // A set-up opened under another name is saved under that name.
        QTest::addRow("save into a titled file not named .dat") << "show.setup" << false << QString() << 0
                                                                 << "show.setup" << "show.setup - NV Slicora";
        QTest::addRow("save as, no file yet") << QString() << true << "new.dat" << 1 << "new.dat"
                                              << "new.dat - NV Slicora";
        QTest::addRow("save as, titled") << "show.dat" << true << "other.dat" << 1 << "other.dat"
                                         << "other.dat - NV Slicora";
        QTest::addRow("save as, titled, cancelled") << "show.dat" << true << QString() << 1 << QString()
                                                    << "show.dat* - NV Slicora";
    }

    // Uses the column count as a marker for who wrote a file: 3 is the change made just before the
    // key, 1 is the value a new window starts with, and 0 stands for a file that is missing or
    // cannot be loaded.
    void saveAndSaveAsByKeys()
    {
        QFETCH(QString, titled);
        QFETCH(bool, saveAs);
        QFETCH(QString, answer);
        QFETCH(int, dialogs);
        QFETCH(QString, written);
        QFETCH(QString, title);
        ActiveWindow w;
        QVERIFY(w.activate());
        auto* columns = w.covering->findChild<QSpinBox*>("spinBoxScreenW");
        const QStringList files{"new.dat", "other.dat", "show.dat", "show.setup"};
        if (!titled.isEmpty()) {
            // Saved as first.dat and then renamed, so the row for show.setup does not depend on
            // how saving treats a name without .dat. Loading the renamed file is what makes it the
            // one in the title. It holds 1 column, as the box has not been touched yet.
            QVERIFY(w.window.SaveConfigurationFile(w.dir.filePath(QStringLiteral("first.dat"))));
            QVERIFY(QFile::rename(w.dir.filePath(QStringLiteral("first.dat")), w.dir.filePath(titled)));
            QVERIFY(w.window.LoadConfigurationFile(w.dir.filePath(titled)));
        }
        columns->setValue(3);

        int asked = 0;
        TestSupport::DialogDriver<QFileDialog> dialog([&](QFileDialog* i_Dialog) {
            ++asked;
            // A failed comparison returns from this lambda only, not from the test, though the
            // failure is still recorded. The check tells a save dialog from an opening one.
            QCOMPARE(i_Dialog->acceptMode(), QFileDialog::AcceptSave);
            if (answer.isEmpty())
                i_Dialog->reject();
            else
                TestSupport::PickFile(i_Dialog, w.dir.filePath(answer));
        });
        QVERIFY(w.press(Qt::Key_S, saveAs ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier));
        QCOMPARE(asked, dialogs);

        for (const QString& name : files) {
            const QString path = w.dir.filePath(name);
            // A separate window reads each file, so the window under test keeps its title and its
            // state for the comparison at the end.
            MainWindow reader;
            // The existence check comes first, so loading is not attempted on a missing file.
            const int saved = QFile::exists(path) && reader.LoadConfigurationFile(path)
                ? reader.findChild<PAGE_COVERING_OPTION*>()->findChild<QSpinBox*>("spinBoxScreenW")->value()
                : 0;
            // For "save as, titled", other.dat has to hold 3, show.dat its old 1, and the two
            // other names 0. When the written and the titled file are the same, the first
            // condition wins and 3 is expected.
            QVERIFY2(saved == (name == written ? 3 : name == titled ? 1 : 0), qPrintable(name));
        }
        // Nothing beside them, such as show.setup.dat.
        QStringList present = w.files(w.dir.path());
        // The renamed first.dat should be gone too, so with the four known names taken out nothing
        // may remain.
        for (const QString& name : files)
            present.removeAll(name);
        QCOMPARE(present, QStringList());
        // Read from the platform window, where [*] has already become an asterisk or nothing.
        QCOMPARE(w.window.windowHandle()->title(), title);
    }

    void exitByKey()
    {
        ActiveWindow w;
        QVERIFY(w.activate());
        // press() shows the window before it sends the key, so a window hidden afterwards was
        // closed by the key.
        QVERIFY(w.press(Qt::Key_Q, Qt::ControlModifier));
        QVERIFY(!w.window.isVisible());
    }

    // F5 and Ctrl+E follow the covering page's buttons: nothing happens
    // while a button is disabled, and what the button does when enabled.
    void refreshAndSaveImagesByKeysOnCoveringPage()
    {
        ActiveWindow w;
        QVERIFY(w.activate());
        auto* refresh = w.covering->findChild<QPushButton*>("pushButtonGenerate");
        auto* save = w.covering->findChild<QPushButton*>("pushButtonSave");
        const QString out = w.dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        // Stays in place for the whole test, so its count also proves the negative: still 0 after
        // the keys pressed with no picture, and 1 in total after the export.
        FileDialogAnswer answer = AnswerFileDialogs(out);
        TestSupport::UrlRecorder opened({QStringLiteral("file")});

        // No picture: neither button nor entry is enabled.
        QVERIFY(!refresh->isEnabled() && !w.action("actionRefresh")->isEnabled());
        QVERIFY(!save->isEnabled() && !w.action("actionSaveImages")->isEnabled());
        QVERIFY(w.press(Qt::Key_F5));
        QVERIFY(w.press(Qt::Key_E, Qt::ControlModifier));
        QCOMPARE(answer.count(), 0);

        QVERIFY(w.covering->OpenPicture(w.picture()));
        // A picture alone allows a refresh but no export, since there are no results yet. The
        // refresh swaps the two: it turns itself off and makes the images available.
        QVERIFY(refresh->isEnabled() && w.action("actionRefresh")->isEnabled());
        QVERIFY(!w.action("actionSaveImages")->isEnabled());
        QVERIFY(w.press(Qt::Key_F5));
        QVERIFY(!refresh->isEnabled() && !w.action("actionRefresh")->isEnabled());
        QVERIFY(save->isEnabled() && w.action("actionSaveImages")->isEnabled());
        // The wall starts as one column by one row, so the refresh yields a single output, the
        // wall_0_0.png found below.
        QVERIFY(w.covering->ExportManifest(QString()).files.size() == 1);

        QVERIFY(w.press(Qt::Key_E, Qt::ControlModifier));
        QCOMPARE(answer.count(), 1);
        QCOMPARE(w.files(out), (QStringList{"manifest.json", "wall_0_0.png"}));
        // The folder is opened once for the whole export, not once for each file.
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(out)});
    }

    // On the canvas page Ctrl+E saves that page's images; F5 belongs to the
    // covering page and does nothing there.
    void keysOnCanvasPage()
    {
        ActiveWindow w;
        QVERIFY(w.activate());
        // Gives the covering page something to refresh. F5 is then off because of the page shown,
        // not for want of a picture.
        QVERIFY(w.covering->OpenPicture(w.picture()));
        w.showPage("pushButtonCanvasMode");
        QVERIFY(!w.action("actionRefresh")->isEnabled());
        QVERIFY(!w.action("actionSaveImages")->isEnabled());
        QVERIFY(w.press(Qt::Key_F5));
        QVERIFY(w.covering->CanRefresh()); // untouched

        QVERIFY(w.canvas->OpenPicture(w.picture()));
        // The label has to be typed before the output is added; it becomes the end of the file
        // name, wall_left.png.
        w.canvas->findChild<QLineEdit*>("lineEditOutputLabel")->setText(QStringLiteral("left"));
        QTest::mouseClick(w.canvas->findChild<QPushButton*>("pushButtonAddOutput"), Qt::LeftButton);
        QVERIFY(w.action("actionSaveImages")->isEnabled());
        const QString out = w.dir.filePath(QStringLiteral("canvas"));
        QVERIFY(QDir().mkpath(out));
        TestSupport::UrlRecorder opened({QStringLiteral("file")});
        {
            FileDialogAnswer answer = AnswerFileDialogs(out);
            QVERIFY(w.press(Qt::Key_E, Qt::ControlModifier));
            QCOMPARE(answer.count(), 1);
        }
        QCOMPARE(w.files(out), (QStringList{"manifest.json", "wall_left.png"}));
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(out)});

        // Back on the covering page, the entries follow its buttons again.
        w.showPage("pushButtonCoveringMode");
        // The covering page still has its picture and was never refreshed, so Refresh is available
        // and there is nothing to save, whatever was exported from the canvas page.
        QVERIFY(w.action("actionRefresh")->isEnabled());
        QVERIFY(!w.action("actionSaveImages")->isEnabled());
    }

    // The canvas page's SOURCE view shows the whole picture, fitted, however
    // the set-up naming it was opened: from the command line (queued as the
    // window is first shown, before anything of it is laid out), or by
    // "Load configuration..." in a window that is up.
    void canvasSourceViewFitsAfterOpening_data()
    {
        QTest::addColumn<bool>("commandLine");
        QTest::addRow("command line") << true;
        QTest::addRow("load configuration") << false;
    }

    void canvasSourceViewFitsAfterOpening()
    {
        QFETCH(bool, commandLine);
        QTemporaryDir dir;
        const QString picture =
            TestSupport::SaveImage(dir.path(), QStringLiteral("stage.png"), TestSupport::MakePatternImage(1600, 900));
        const QString setup = dir.filePath(QStringLiteral("both.dat"));
        {
            // This window only produces the set-up naming the picture on both pages, and is
            // destroyed before the one under test is built.
            MainWindow writer;
            QVERIFY(writer.findChild<PAGE_COVERING_OPTION*>()->loadImage(picture));
            QVERIFY(writer.findChild<PAGE_CANVAS_OPTION*>()->LoadSourceImage(picture));
            QVERIFY(writer.SaveConfigurationFile(setup));
        }

        MainWindow window;
        window.show();
        // This branch does not wait for the window to be exposed. Waiting would process events and
        // lay the window out before the set-up is opened, and the early case would not be tried.
        if (commandLine) {
            // As the program's main() opens its arguments.
            QMetaObject::invokeMethod(
                &window, [&window, setup] { window.OpenFiles({setup}); }, Qt::QueuedConnection);
            // The queued call runs only when the event loop does, so this keeps processing events
            // until the window names the file.
            QTRY_COMPARE(window.ConfigurationFileName(), setup);
        } else {
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(window.LoadConfigurationFile(setup));
        }
        QTest::mouseClick(window.findChild<QPushButton*>("pushButtonCanvasMode"), Qt::LeftButton);
        // Delivers the layout requests posted by the change of page, so the view has its final
        // size before it is measured.
        QCoreApplication::sendPostedEvents();

        auto* view = window.findChild<PAGE_CANVAS_OPTION*>()->findChild<QGraphicsView*>("graphicsViewSource");
        QVERIFY(view && view->scene());
        QCOMPARE(view->sceneRect(), QRectF(0, 0, 1600, 900));
        const QRect room = view->viewport()->rect();
        // The scene's rectangle in the viewport's pixels, which makes it comparable with the
        // viewport's own rectangle.
        const QRect shown = view->mapFromScene(view->sceneRect()).boundingRect();
        const QString where = QStringLiteral("picture shown at %1,%2 %3 x %4 in a view of %5 x %6")
                                  .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                                  .arg(room.width()).arg(room.height());
        // In a view squeezed to almost nothing the checks below would hold for a picture nobody
        // could see.
        QVERIFY2(room.height() > 20, qPrintable(where));
        // Within the view, and as wide or as tall as it less the fitting's margins.
        QVERIFY2(room.adjusted(-1, -1, 1, 1).contains(shown), qPrintable(where));
        // The picture keeps its 16:9 shape, so only one direction can fill the view. In a view of
        // 406 x 300 it may be 400 x 225: 400 reaches 406 - 6, while 225 falls short of 294, and
        // one of the two is enough.
        QVERIFY2(shown.width() >= room.width() - 6 || shown.height() >= room.height() - 6, qPrintable(where));
    }

    // Triggers the action directly, so unlike the test by key it needs the window exposed but not
    // active.
    void exitClosesWindow()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* exit = window.findChild<QAction*>("actionQuitter");
        exit->trigger();
        QVERIFY(!window.isVisible());
    }
};

// Supplies main() with the application object. The moc output follows because a Q_OBJECT class
// defined in a .cpp file needs it included after the class.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

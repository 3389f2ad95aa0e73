/*
 * Drives a real, shown MainWindow through its controls and checks when it counts as changed, what
 * its title shows and what closing it does. Each test builds a ShownWindow of its own, so it
 * starts from default set-ups and an empty temporary folder. Edits go in as WindowEdit callables
 * or as clicks and keys, and the results are read back from the modified flag, the native title
 * and the saved files. Closing opens modal dialogs that block until answered, so a QuestionAnswer
 * or DialogDriver has to exist before close() is called.
 */
#include "canvas_items/ClassNvOutputSettingsWidget.h"
#include "shell/MainWindow.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"
#include "support/WindowEdits.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <functional>

using TestSupport::Click;
using TestSupport::Control;
using TestSupport::On;
using TestSupport::SetCombo;
using TestSupport::SetSlider;
using TestSupport::SetSpin;
using TestSupport::SetText;
using TestSupport::WindowEdit;

namespace {

// The title as the desktop shows it, the mark put in or left out.
QString ShownTitle(MainWindow& i_Window)
{
    // windowTitle() would return the text with Qt's "[*]" placeholder still in it; the native
    // window gets the finished title. That window exists only once the widget has been created
    // natively, hence the fallback text, which no expected title equals.
    return i_Window.windowHandle() ? i_Window.windowHandle()->title() : QStringLiteral("(no window)");
}

// Answers the unsaved-changes question with i_Answer, and any other box
// (a failed save's message) with its only button; records every text.
struct QuestionAnswer
{
    // The driver's callback keeps this object's address, so the object has to stay where it was
    // built for as long as boxes may open.
    explicit QuestionAnswer(QMessageBox::StandardButton i_Answer)
        : driver([this, i_Answer](QMessageBox* box) {
            // One entry goes into each of the three lists for each box, so the same index in
            // texts, buttons and styled speaks of the same box.
            texts.append(box->text());
            buttons.append(box->standardButtons());
            styled.append(box->windowTitle() == QStringLiteral("NV Slicora")
                          && box->textFormat() == Qt::PlainText
                          && box->styleSheet().contains(QStringLiteral("#191919")));
            // button() returns null when the box has no such standard button. Without the done()
            // in the other branch a failure message would stay open and close() would not return.
            if (QAbstractButton* button = box->button(i_Answer))
                button->click();
            else
                box->done(QMessageBox::Ok);
        })
    {
    }

    QStringList texts;
    QList<QMessageBox::StandardButtons> buttons;
    QList<bool> styled; // titled, plain text and in the window's style, as its other boxes
    // Declared last, so that the lists are constructed before the callback can fill them and are
    // destroyed only after the driver is gone.
    TestSupport::DialogDriver<QMessageBox> driver;
};

struct ShownWindow
{
    // Declared before the window, so the folder is removed only after the window that uses files
    // in it has been destroyed.
    QTemporaryDir dir;
    MainWindow window;

    bool show()
    {
        window.show();
        // Waiting for the exposure makes sure the native window exists, which ShownTitle() and the
        // visibility checks after closing depend on.
        return QTest::qWaitForWindowExposed(&window);
    }
    QString path(const QString& i_Name) const { return dir.filePath(i_Name); }
    // Raises the column count from its default of 1 to 2. The closing tests tell a saved change
    // from a dropped one by finding 2 or 1 in the file.
    void changeSomething() { SetSpin(On::Covering, "spinBoxScreenW", 2)(window); }
};

} // namespace

class TestUnsavedChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    void title_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("shown");
        QTest::addRow("fresh") << QString() << false << "NV Slicora";
        QTest::addRow("fresh, changed") << QString() << true << "NV Slicora*";
        QTest::addRow("saved") << "show.dat" << false << "show.dat - NV Slicora";
        // With a file the star belongs to the file name, not to the end of the title as in the
        // rows without one.
        QTest::addRow("saved, changed") << "show.dat" << true << "show.dat* - NV Slicora";
        // The name's own brackets are not taken for the mark.
        QTest::addRow("name with the mark's text") << "odd[*].dat" << false << "odd[*].dat - NV Slicora";
        // Qt reads "[*]" in a window title as the place for the star. The name must therefore keep
        // its own brackets and the star must come after ".dat"; a title that filled in the first
        // placeholder would begin with "odd*.dat".
        QTest::addRow("name with the mark's text, changed") << "odd[*].dat" << true << "odd[*].dat* - NV Slicora";
    }

    void title()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, changed);
        QFETCH(QString, shown);
        ShownWindow w;
        QVERIFY(w.show());
        // An empty name stands for a window that was never saved.
        if (!fileName.isEmpty()) {
            QVERIFY(w.window.SaveConfigurationFile(w.path(fileName)));
            QCOMPARE(w.window.ConfigurationFileName(), w.path(fileName));
        }
        // The change comes after the save, because saving makes the current set-up the one to
        // compare with and would clear the mark again.
        if (changed)
            w.changeSomething();
        QCOMPARE(w.window.isWindowModified(), changed);
        QCOMPARE(ShownTitle(w.window), shown);
    }

    // Each kind of control of either page marks the window; putting the
    // value back takes the mark away, as the set-ups are compared, not the
    // edits counted.
    void editsMarkTheWindow_data()
    {
        QTest::addColumn<WindowEdit>("edit");
        QTest::addColumn<WindowEdit>("undo");
        // Both pages have controls of the same object name, such as lineEditBaseName and
        // horizontalSliderQuality, so each edit has to say which page it means.
        const On covering = On::Covering;
        const On canvas = On::Canvas;
        // The undo value has to be the default of a fresh window, here 1 column. If a default
        // changes, the row's undo must change with it, or the window stays marked at the end.
        QTest::addRow("covering columns") << SetSpin(covering, "spinBoxScreenW", 3)
                                          << SetSpin(covering, "spinBoxScreenW", 1);
        QTest::addRow("covering output width") << SetSpin(covering, "spinBoxOutputWidth", 1280)
                                               << SetSpin(covering, "spinBoxOutputWidth", 1920);
        QTest::addRow("covering prefix") << SetText(covering, "lineEditBaseName", "show")
                                         << SetText(covering, "lineEditBaseName", "");
        QTest::addRow("covering quality") << SetSlider(covering, "horizontalSliderQuality", 70)
                                          << SetSlider(covering, "horizontalSliderQuality", 100);
        // Clicking a checked radio button does not uncheck it, so the undo clicks the other button
        // of the pair.
        QTest::addRow("covering background") << Click(covering, "radioButtonTransparency")
                                             << Click(covering, "radioButtonColor");
        // This button is a toggle: the second click takes back what the first did, so edit and
        // undo are the same.
        QTest::addRow("covering all seams") << Click(covering, "pushButtonCoveringHorizontal")
                                            << Click(covering, "pushButtonCoveringHorizontal");
        QTest::addRow("covering fit") << Click(covering, "fitRadioButton") << Click(covering, "fullscreenRadioButton");
        QTest::addRow("covering turned panels") << SetCombo(covering, "comboBoxOutputRotation", 1)
                                                << SetCombo(covering, "comboBoxOutputRotation", 0);
        QTest::addRow("canvas screen width") << SetSpin(canvas, "spinBoxScreenSizeH", 3840)
                                             << SetSpin(canvas, "spinBoxScreenSizeH", 1920);
        QTest::addRow("canvas prefix") << SetText(canvas, "lineEditBaseName", "wall")
                                       << SetText(canvas, "lineEditBaseName", "");
        QTest::addRow("canvas quality") << SetSlider(canvas, "horizontalSliderQuality", 60)
                                        << SetSlider(canvas, "horizontalSliderQuality", 100);
        QTest::addRow("canvas background") << Click(canvas, "radioButtonTransparency")
                                           << Click(canvas, "radioButtonColor");
        QTest::addRow("canvas fill") << Click(canvas, "fillRadioButton") << Click(canvas, "fullscreenRadioButton");
        // Unlike the prefixes, the label does not start empty; its undo has to write the default
        // text back.
        QTest::addRow("canvas output label") << SetText(canvas, "lineEditOutputLabel", "left")
                                             << SetText(canvas, "lineEditOutputLabel", "Output 1");
    }

    void editsMarkTheWindow()
    {
        QFETCH(WindowEdit, edit);
        QFETCH(WindowEdit, undo);
        ShownWindow w;
        QVERIFY(w.show());
        // Makes sure that the mark found after the edit comes from the edit and was not there from
        // the start.
        QVERIFY(!w.window.isWindowModified());
        edit(w.window);
        // The comparison of the set-ups and the flag behind the star are checked as a pair, since
        // a flag that is not refreshed after an edit would leave a right answer with a wrong
        // title.
        QVERIFY(w.window.HasUnsavedChanges());
        QVERIFY(w.window.isWindowModified());
        undo(w.window);
        QVERIFY(!w.window.HasUnsavedChanges());
        QVERIFY(!w.window.isWindowModified());
    }

    // Pictures and outputs too, on the canvas page whose edits go through
    // several paths.
    void canvasOutputsMarkTheWindow()
    {
        ShownWindow w;
        QVERIFY(w.show());
        auto* canvas = w.window.findChild<PAGE_CANVAS_OPTION*>();
        const QString picture =
            TestSupport::SaveImage(w.dir.path(), QStringLiteral("wall.png"), TestSupport::MakePatternImage(64, 36));
        QVERIFY(canvas->OpenPicture(picture));
        QVERIFY(w.window.isWindowModified());
        // A save follows each step so that the mark is gone before the next one. Without it the
        // flag would still be set from an earlier edit and the later checks would prove nothing.
        QVERIFY(w.window.SaveConfigurationFile(w.path(QStringLiteral("canvas.dat"))));
        QVERIFY(!w.window.isWindowModified());

        QTest::mouseClick(canvas->findChild<QPushButton*>("pushButtonAddOutput"), Qt::LeftButton);
        QCOMPARE(canvas->GetOutputCount(), 1);
        QVERIFY(w.window.isWindowModified());
        QVERIFY(w.window.SaveConfigurationFile(w.path(QStringLiteral("canvas.dat"))));
        QVERIFY(!w.window.isWindowModified());
        // The output's turn, chosen in its settings.
        auto* settings = canvas->findChild<CLASS_NV_OUTPUT_SETTINGS_WIDGET*>();
        QVERIFY(settings);
        // One key press moves the list on by one entry; the rotation of 90 checked next shows that
        // the key reached the output and not just the list.
        QTest::keyClick(settings->findChild<QComboBox*>(), Qt::Key_Down);
        QCOMPARE(canvas->GetSetup().outputs.at(0).rotation, 90);
        QVERIFY(w.window.isWindowModified());
        QVERIFY(w.window.SaveConfigurationFile(w.path(QStringLiteral("canvas.dat"))));
        QVERIFY(!w.window.isWindowModified());
        // A quick-size button sizes the selected output.
        const QRect added = canvas->GetOutputRect(0);
        // The rectangle was copied before the click. The test needs it to differ afterwards, as a
        // button that left the size alone would rightly leave the window unmarked.
        QTest::mouseClick(canvas->findChild<QPushButton*>("pushButtonFullSize"), Qt::LeftButton);
        QVERIFY(canvas->GetOutputRect(0) != added);
        QVERIFY(w.window.isWindowModified());
        QVERIFY(w.window.SaveConfigurationFile(w.path(QStringLiteral("canvas.dat"))));
        // The save just before makes the set-up with one output the saved one, so removing the
        // output is a change even though the canvas began without outputs.
        QTest::mouseClick(canvas->findChild<QPushButton*>("pushButtonOutputsReset"), Qt::LeftButton);
        QCOMPARE(canvas->GetOutputCount(), 0);
        QVERIFY(w.window.isWindowModified());
    }

    // A crop box's limit follows the order of the edits and is no part of
    // the file: a crop put back as it was leaves nothing to save.
    void cropPutBackLeavesNothingToSave()
    {
        ShownWindow w;
        QVERIFY(w.show());
        auto* covering = w.window.findChild<PAGE_COVERING_OPTION*>();
        QVERIFY(covering->OpenPicture(
            TestSupport::SaveImage(w.dir.path(), QStringLiteral("wall.png"), TestSupport::MakePatternImage(64, 36))));
        QVERIFY(w.window.SaveConfigurationFile(w.path(QStringLiteral("show.dat"))));
        // Reads the bytes at once, before the edits. A file that cannot be opened gives an empty
        // array, which then differs from the non-empty second file.
        const QByteArray saved = [&] {
            QFile file(w.path(QStringLiteral("show.dat")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        // The crop is switched on, moved to 10, moved back to 0 and switched off, so each value
        // ends as it began although the controls went through other states on the way.
        Click(On::Covering, "checkBoxCropSource")(w.window);
        SetSpin(On::Covering, "spinBoxCropLeft", 10)(w.window);
        QVERIFY(w.window.isWindowModified());
        SetSpin(On::Covering, "spinBoxCropLeft", 0)(w.window);
        Click(On::Covering, "checkBoxCropSource")(w.window);
        QVERIFY(!w.window.isWindowModified());
        // The file the window would write is the one it wrote.
        QVERIFY(w.window.SaveConfigurationFile(w.path(QStringLiteral("again.dat"))));
        QFile again(w.path(QStringLiteral("again.dat")));
        QVERIFY(again.open(QIODevice::ReadOnly));
        // The bytes are compared as well as the mark, so a value left behind by the crop would
        // show up here even if the window's own comparison overlooked it.
        QCOMPARE(again.readAll(), saved);
    }

    // Loading makes the file's set-up the saved one; a load that fails
    // changes neither the title nor the mark.
    void loadingTakesTheFileAsSaved()
    {
        ShownWindow w;
        QVERIFY(w.show());
        // This edit goes into first.dat; the row count set after the save does not. The load
        // further down must therefore bring the rows back from 2 to 1.
        w.changeSomething();
        const QString first = w.path(QStringLiteral("first.dat"));
        QVERIFY(w.window.SaveConfigurationFile(first));
        SetSpin(On::Covering, "spinBoxScreenH", 2)(w.window);
        QCOMPARE(ShownTitle(w.window), QStringLiteral("first.dat* - NV Slicora"));

        {
            // Answers the message of the failed load, which would otherwise block the test. The
            // block ends the catcher's life before the load that should succeed.
            TestSupport::MessageBoxCatcher boxes;
            QVERIFY(!w.window.LoadConfigurationFile(w.path(QStringLiteral("missing.dat"))));
            QCOMPARE(boxes.seen().size(), 1);
        }
        QCOMPARE(ShownTitle(w.window), QStringLiteral("first.dat* - NV Slicora"));

        QVERIFY(w.window.LoadConfigurationFile(first));
        QCOMPARE(Control<QSpinBox>(w.window, On::Covering, "spinBoxScreenH")->value(), 1);
        QCOMPARE(ShownTitle(w.window), QStringLiteral("first.dat - NV Slicora"));
        // Showing the other page changes nothing of either set-up.
        QTest::mouseClick(w.window.findChild<QPushButton*>("pushButtonCanvasMode"), Qt::LeftButton);
        // Both mode buttons are clicked, so the window ends on the page it is told to show last
        // and each page has been shown once since the load.
        QTest::mouseClick(w.window.findChild<QPushButton*>("pushButtonCoveringMode"), Qt::LeftButton);
        QVERIFY(!w.window.isWindowModified());
    }

    void closingWithoutChangesAsksNothing()
    {
        ShownWindow w;
        QVERIFY(w.show());
        // Cancel is the telling answer here: if the question did come up, it would keep the window
        // open and close() would return false.
        QuestionAnswer answer(QMessageBox::Cancel);
        QVERIFY(w.window.close());
        QCOMPARE(answer.texts, QStringList());
    }

    // The three answers, with and without a file to save to.
    void closingWithChanges_data()
    {
        QTest::addColumn<bool>("haveFile");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveAs"); // the save dialog's answer; empty: cancelled
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("savedColumns"); // in the file afterwards; 0: no file
        // The file is first saved with 1 column and the window then changed to 2. Saving therefore
        // leaves 2 in the file, while discarding or cancelling leaves 1.
        QTest::addRow("save into the file") << true << int(QMessageBox::Save) << QString() << true << 2;
        QTest::addRow("save, asked where") << false << int(QMessageBox::Save) << "new.dat" << true << 2;
        QTest::addRow("save, dialog cancelled") << false << int(QMessageBox::Save) << QString() << false << 0;
        QTest::addRow("discard") << true << int(QMessageBox::Discard) << QString() << true << 1;
        QTest::addRow("cancel") << true << int(QMessageBox::Cancel) << QString() << false << 1;
    }

    void closingWithChanges()
    {
        QFETCH(bool, haveFile);
        QFETCH(int, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, closed);
        QFETCH(int, savedColumns);
        ShownWindow w;
        QVERIFY(w.show());
        // In the row with the cancelled dialog both are missing and the path names no file; the
        // branch for 0 saved columns then looks at the folder instead of reading it.
        const QString file = w.path(haveFile ? QStringLiteral("show.dat") : saveAs);
        if (haveFile)
            QVERIFY(w.window.SaveConfigurationFile(file));
        w.changeSomething();

        // The braces matter: with round brackets this line would declare a function with a
        // parameter called answer.
        QuestionAnswer question{QMessageBox::StandardButton(answer)};
        int saveDialogs = 0;
        TestSupport::DialogDriver<QFileDialog> saveDialog([&](QFileDialog* dialog) {
            ++saveDialogs;
            if (saveAs.isEmpty())
                dialog->reject();
            else
                TestSupport::PickFile(dialog, file);
        });
        // close() runs the question and the save dialog inside the call and returns false when the
        // window refuses to close, so all answers are in by the next line.
        QCOMPARE(w.window.close(), closed);
        QCOMPARE(!w.window.isVisible(), closed);
        QCOMPARE(question.texts.size(), 1);
        QCOMPARE(question.buttons.first(), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QVERIFY(question.styled.first());
        QVERIFY2(question.texts.first().contains(QStringLiteral("not saved")), qPrintable(question.texts.first()));
        // The condition as a whole chooses between 1 and 0: a save dialog is expected once when
        // Save is chosen without a file, and not at all in the other rows.
        QCOMPARE(saveDialogs, !haveFile && answer == QMessageBox::Save ? 1 : 0);

        if (savedColumns == 0) {
            QVERIFY(!haveFile);
            QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files), QStringList());
        } else {
            // A second window loads the file, so the count comes from what was written and not
            // from the state of the window under test.
            MainWindow reader;
            QVERIFY(reader.LoadConfigurationFile(file));
            QCOMPARE(Control<QSpinBox>(reader, On::Covering, "spinBoxScreenW")->value(), savedColumns);
        }
        // Still open: the changes are still there and still marked.
        QCOMPARE(w.window.isWindowModified(), !closed || answer == QMessageBox::Discard);
    }

    // A save that fails keeps the window open, with its changes.
    void closingWhenTheSaveFails()
    {
        ShownWindow w;
        QVERIFY(w.show());
        const QString file = w.path(QStringLiteral("show.dat"));
        QVERIFY(w.window.SaveConfigurationFile(file));
        w.changeSomething();
        // The file's place is taken by a folder, which cannot be written as one.
        QVERIFY(QFile::remove(file));
        // A folder of the same name makes the write fail whatever rights the user running the test
        // has.
        QVERIFY(QDir().mkdir(file));

        QuestionAnswer question(QMessageBox::Save);
        QVERIFY(!w.window.close());
        QVERIFY(w.window.isVisible());
        // The first text is the question and the second the message about the failed save, which
        // has no Save button and is ended through done().
        QCOMPARE(question.texts.size(), 2);
        QVERIFY2(question.texts.at(1).contains(QDir::toNativeSeparators(file)), qPrintable(question.texts.at(1)));
        QVERIFY(w.window.isWindowModified());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestUnsavedChanges)
#include "tst_unsavedchanges.moc"

#include "shell/MainWindow.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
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

using WindowEdit = std::function<void(MainWindow&)>;
Q_DECLARE_METATYPE(WindowEdit)

namespace {

template <class T>
T* Control(MainWindow& i_Window, const char* i_Name)
{
    T* control = i_Window.findChild<T*>(QLatin1String(i_Name));
    if (!control)
        qFatal("no control named %s", i_Name);
    return control;
}

WindowEdit SetSpin(const char* i_Name, int i_Value)
{
    return [=](MainWindow& w) { Control<QSpinBox>(w, i_Name)->setValue(i_Value); };
}

WindowEdit SetSlider(const char* i_Name, int i_Value)
{
    return [=](MainWindow& w) { Control<QSlider>(w, i_Name)->setValue(i_Value); };
}

WindowEdit SetText(const char* i_Page, const char* i_Name, const QString& i_Text)
{
    return [=](MainWindow& w) {
        QWidget* page = w.findChild<QWidget*>(QLatin1String(i_Page));
        page->findChild<QLineEdit*>(QLatin1String(i_Name))->setText(i_Text);
    };
}

WindowEdit Click(const char* i_Name)
{
    return [=](MainWindow& w) { QTest::mouseClick(Control<QAbstractButton>(w, i_Name), Qt::LeftButton); };
}

// The title as the desktop shows it, the mark put in or left out.
QString ShownTitle(MainWindow& i_Window)
{
    return i_Window.windowHandle() ? i_Window.windowHandle()->title() : QStringLiteral("(no window)");
}

// Answers the unsaved-changes question with i_Answer, and any other box
// (a failed save's message) with its only button; records every text.
struct QuestionAnswer
{
    explicit QuestionAnswer(QMessageBox::StandardButton i_Answer)
        : driver([this, i_Answer](QMessageBox* box) {
            texts.append(box->text());
            buttons.append(box->standardButtons());
            if (QAbstractButton* button = box->button(i_Answer))
                button->click();
            else
                box->done(QMessageBox::Ok);
        })
    {
    }

    QStringList texts;
    QList<QMessageBox::StandardButtons> buttons;
    TestSupport::DialogDriver<QMessageBox> driver;
};

struct ShownWindow
{
    QTemporaryDir dir;
    MainWindow window;

    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    QString path(const QString& i_Name) const { return dir.filePath(i_Name); }
    void changeSomething() { Control<QSpinBox>(window, "spinBoxScreenW")->setValue(2); }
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
        QTest::addRow("saved, changed") << "show.dat" << true << "show.dat* - NV Slicora";
        // The name's own brackets are not taken for the mark.
        QTest::addRow("name with the mark's text") << "odd[*].dat" << false << "odd[*].dat - NV Slicora";
        QTest::addRow("name with the mark's text, changed") << "odd[*].dat" << true << "odd[*].dat* - NV Slicora";
    }

    void title()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, changed);
        QFETCH(QString, shown);
        ShownWindow w;
        QVERIFY(w.show());
        if (!fileName.isEmpty()) {
            QVERIFY(w.window.SaveConfigurationFile(w.path(fileName)));
            QCOMPARE(w.window.ConfigurationFileName(), w.path(fileName));
        }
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
        QTest::addRow("covering columns") << SetSpin("spinBoxScreenW", 3) << SetSpin("spinBoxScreenW", 1);
        QTest::addRow("covering output width")
            << SetSpin("spinBoxOutputWidth", 1280) << SetSpin("spinBoxOutputWidth", 1920);
        QTest::addRow("covering prefix") << SetText("PAGE_COVERING_OPTION", "lineEditBaseName", "show")
                                         << SetText("PAGE_COVERING_OPTION", "lineEditBaseName", "");
        QTest::addRow("covering quality") << SetSlider("horizontalSliderQuality", 70)
                                          << SetSlider("horizontalSliderQuality", 100);
        QTest::addRow("covering background") << Click("radioButtonTransparency") << Click("radioButtonColor");
        QTest::addRow("covering all seams") << Click("pushButtonCoveringHorizontal")
                                            << Click("pushButtonCoveringHorizontal");
        QTest::addRow("canvas screen width") << SetSpin("spinBoxScreenSizeH", 3840) << SetSpin("spinBoxScreenSizeH", 1920);
        QTest::addRow("canvas prefix") << SetText("PAGE_CANVAS_OPTION", "lineEditBaseName", "wall")
                                       << SetText("PAGE_CANVAS_OPTION", "lineEditBaseName", "");
        QTest::addRow("canvas output label") << SetText("PAGE_CANVAS_OPTION", "lineEditOutputLabel", "left")
                                             << SetText("PAGE_CANVAS_OPTION", "lineEditOutputLabel", "Output 1");
    }

    void editsMarkTheWindow()
    {
        QFETCH(WindowEdit, edit);
        QFETCH(WindowEdit, undo);
        ShownWindow w;
        QVERIFY(w.show());
        QVERIFY(!w.window.isWindowModified());
        edit(w.window);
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
        QVERIFY(w.window.SaveConfigurationFile(w.path(QStringLiteral("canvas.dat"))));
        QVERIFY(!w.window.isWindowModified());

        QTest::mouseClick(canvas->findChild<QPushButton*>("pushButtonAddOutput"), Qt::LeftButton);
        QCOMPARE(canvas->GetOutputCount(), 1);
        QVERIFY(w.window.isWindowModified());
        QVERIFY(w.window.SaveConfigurationFile(w.path(QStringLiteral("canvas.dat"))));
        QVERIFY(!w.window.isWindowModified());
        // A quick-size button sizes the selected output.
        const QRect added = canvas->GetOutputRect(0);
        QTest::mouseClick(canvas->findChild<QPushButton*>("pushButtonFullSize"), Qt::LeftButton);
        QVERIFY(canvas->GetOutputRect(0) != added);
        QVERIFY(w.window.isWindowModified());
        QVERIFY(w.window.SaveConfigurationFile(w.path(QStringLiteral("canvas.dat"))));
        QTest::mouseClick(canvas->findChild<QPushButton*>("pushButtonOutputsReset"), Qt::LeftButton);
        QCOMPARE(canvas->GetOutputCount(), 0);
        QVERIFY(w.window.isWindowModified());
    }

    // Loading makes the file's set-up the saved one; a load that fails
    // changes neither the title nor the mark.
    void loadingTakesTheFileAsSaved()
    {
        ShownWindow w;
        QVERIFY(w.show());
        w.changeSomething();
        const QString first = w.path(QStringLiteral("first.dat"));
        QVERIFY(w.window.SaveConfigurationFile(first));
        Control<QSpinBox>(w.window, "spinBoxScreenH")->setValue(2);
        QCOMPARE(ShownTitle(w.window), QStringLiteral("first.dat* - NV Slicora"));

        {
            TestSupport::MessageBoxCatcher boxes;
            QVERIFY(!w.window.LoadConfigurationFile(w.path(QStringLiteral("missing.dat"))));
            QCOMPARE(boxes.seen().size(), 1);
        }
        QCOMPARE(ShownTitle(w.window), QStringLiteral("first.dat* - NV Slicora"));

        QVERIFY(w.window.LoadConfigurationFile(first));
        QCOMPARE(Control<QSpinBox>(w.window, "spinBoxScreenH")->value(), 1);
        QCOMPARE(ShownTitle(w.window), QStringLiteral("first.dat - NV Slicora"));
    }

    void closingWithoutChangesAsksNothing()
    {
        ShownWindow w;
        QVERIFY(w.show());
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
        const QString file = w.path(haveFile ? QStringLiteral("show.dat") : saveAs);
        if (haveFile)
            QVERIFY(w.window.SaveConfigurationFile(file));
        w.changeSomething();

        QuestionAnswer question{QMessageBox::StandardButton(answer)};
        int saveDialogs = 0;
        TestSupport::DialogDriver<QFileDialog> saveDialog([&](QFileDialog* dialog) {
            ++saveDialogs;
            if (saveAs.isEmpty())
                dialog->reject();
            else
                TestSupport::PickFile(dialog, file);
        });
        QCOMPARE(w.window.close(), closed);
        QCOMPARE(!w.window.isVisible(), closed);
        QCOMPARE(question.texts.size(), 1);
        QCOMPARE(question.buttons.first(), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QVERIFY2(question.texts.first().contains(QStringLiteral("not saved")), qPrintable(question.texts.first()));
        QCOMPARE(saveDialogs, !haveFile && answer == QMessageBox::Save ? 1 : 0);

        if (savedColumns == 0) {
            QVERIFY(!haveFile);
            QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files), QStringList());
        } else {
            MainWindow reader;
            QVERIFY(reader.LoadConfigurationFile(file));
            QCOMPARE(Control<QSpinBox>(reader, "spinBoxScreenW")->value(), savedColumns);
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
        QVERIFY(QDir().mkdir(file));

        QuestionAnswer question(QMessageBox::Save);
        QVERIFY(!w.window.close());
        QVERIFY(w.window.isVisible());
        QCOMPARE(question.texts.size(), 2);
        QVERIFY2(question.texts.at(1).contains(QDir::toNativeSeparators(file)), qPrintable(question.texts.at(1)));
        QVERIFY(w.window.isWindowModified());
    }
};

QTEST_MAIN(TestUnsavedChanges)
#include "tst_unsavedchanges.moc"

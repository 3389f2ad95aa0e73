/*
 * Drives the main window's file dialogs through an automatic dialog handler and checks the folder
 * in which they open. A data table pairs a dialog with the settings key that should hold its
 * folder. For each row the test opens the dialog before any use, after a pick, and after the
 * picked folder is deleted. Every stage builds a new MainWindow, so a remembered folder has to
 * outlive the window that stored it. The settings are cleared at the start of a row, because pairs
 * of rows share one key.
 */
#include "shell/MainWindow.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"
#include "widgets/RememberedFolders.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

enum class Dialog { CoveringPicture, CanvasPicture, CoveringExport, CanvasExport, SaveConfiguration, LoadConfiguration };

// Exports stand apart because their pick is a folder, not a file, and because their start folder
// is known when nothing is remembered: that of the picture.
bool IsExport(Dialog i_Dialog)
{
    return i_Dialog == Dialog::CoveringExport || i_Dialog == Dialog::CanvasExport;
}

// What the user picks in folder i_Folder for that dialog.
QString Pick(Dialog i_Dialog, const QString& i_Folder)
{
    switch (i_Dialog) {
    case Dialog::CoveringPicture:
    case Dialog::CanvasPicture: return QDir(i_Folder).filePath(QStringLiteral("wall.png"));
    case Dialog::SaveConfiguration: return QDir(i_Folder).filePath(QStringLiteral("new.dat"));
    case Dialog::LoadConfiguration: return QDir(i_Folder).filePath(QStringLiteral("show.dat"));
    case Dialog::CoveringExport:
    case Dialog::CanvasExport: break;
    }
    return i_Folder;
}

bool MakeFolder(const QString& i_Folder)
{
    // Constructing the QFile touches no disk, so it may come before mkpath. The open must come
    // after it in the && chain, as QFile creates no missing folders.
    QFile configuration(QDir(i_Folder).filePath(QStringLiteral("show.dat")));
    return QDir().mkpath(i_Folder)
        && !TestSupport::SaveImage(i_Folder, QStringLiteral("wall.png"), TestSupport::MakePatternImage(64, 36)).isEmpty()
        && configuration.open(QIODevice::WriteOnly) && configuration.write("{\"Version\": \"1.0\"}") > 0;
}

// Opens that dialog in i_Window as the user does; for an export, with a
// picture of i_PictureFolder ready to write.
void OpenDialog(MainWindow& i_Window, Dialog i_Dialog, const QString& i_PictureFolder)
{
    // Callers set up their DialogDriver before this call, since the click or trigger below brings
    // the dialog up and the driver's count is read right afterwards.
    auto* covering = i_Window.findChild<PAGE_COVERING_OPTION*>();
    auto* canvas = i_Window.findChild<PAGE_CANVAS_OPTION*>();
    const QString picture = QDir(i_PictureFolder).filePath(QStringLiteral("wall.png"));
    switch (i_Dialog) {
    case Dialog::CoveringPicture: covering->findChild<QPushButton*>("pushButtonLoadImg")->click(); break;
    case Dialog::CanvasPicture: canvas->findChild<QPushButton*>("pushButtonLoadSource")->click(); break;
    case Dialog::CoveringExport:
        // On failure QVERIFY leaves this helper, not the test. The caller then notices, as its
        // dialog count is not 1.
        QVERIFY(covering->OpenPicture(picture));
        covering->RefreshResult();
        covering->findChild<QPushButton*>("pushButtonSave")->click();
        break;
    case Dialog::CanvasExport:
        QVERIFY(canvas->OpenPicture(picture));
        canvas->findChild<QPushButton*>("pushButtonAddOutput")->click();
        canvas->findChild<QPushButton*>("pushButtonSave")->click();
        break;
    case Dialog::SaveConfiguration: i_Window.findChild<QAction*>("actionSaveConfiguration")->trigger(); break;
    case Dialog::LoadConfiguration: i_Window.findChild<QAction*>("actionLoadConfiguration")->trigger(); break;
    }
}

// Where that dialog starts in a window of a new run; it is then cancelled.
QString StartOf(Dialog i_Dialog, const QString& i_PictureFolder)
{
    MainWindow window;
    QString start;
    TestSupport::DialogDriver<QFileDialog> driver([&](QFileDialog* dialog) {
        // The folder is read before reject(), while the dialog is still open.
        start = dialog->directory().absolutePath();
        dialog->reject();
    });
    OpenDialog(window, i_Dialog, i_PictureFolder);
    // The marker equals no absolute path, so a comparison with a folder fails when no dialog came
    // up, or more than one.
    return driver.count() == 1 ? start : QStringLiteral("(no dialog)");
}

} // namespace

// Lets QVariant carry the enum, which addColumn and QFETCH need. The macro has to stand at global
// scope, after the enum and before its first use.
Q_DECLARE_METATYPE(Dialog)

class TestRememberedFolders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    void eachDialogStartsWhereTheUserLastWas_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<QString>("key");
        QTest::addRow("covering picture") << Dialog::CoveringPicture << "Folders/Pictures";
        QTest::addRow("canvas picture") << Dialog::CanvasPicture << "Folders/Pictures";
        QTest::addRow("covering export") << Dialog::CoveringExport << "Folders/Exports";
        QTest::addRow("canvas export") << Dialog::CanvasExport << "Folders/Exports";
        QTest::addRow("save configuration") << Dialog::SaveConfiguration << "Folders/Configurations";
        QTest::addRow("load configuration") << Dialog::LoadConfiguration << "Folders/Configurations";
    }

    void eachDialogStartsWhereTheUserLastWas()
    {
        QFETCH(Dialog, dialog);
        QFETCH(QString, key);
        QTemporaryDir dir;
        // The user picks the first folder and an export's picture lies in the second, so the two
        // possible starts of an export can be told apart.
        const QString used = dir.filePath(QStringLiteral("used"));
        const QString pictures = dir.filePath(QStringLiteral("pictures"));
        QVERIFY(MakeFolder(used) && MakeFolder(pictures));
        // Without this, the canvas picture row would begin with the folder that the covering
        // picture row stored under Folders/Pictures.
        QSettings(QLatin1String(RememberedFolders::kOrganisation), QLatin1String(RememberedFolders::kApplication)).clear();

        // Before any use, the dialogs start where they always did: an
        // export beside the picture.
        if (IsExport(dialog))
            QCOMPARE(StartOf(dialog, pictures), pictures);
        else
            QVERIFY(StartOf(dialog, pictures) != used);

        {
            MainWindow window;
            TestSupport::MessageBoxCatcher boxes;
            TestSupport::DialogDriver<QFileDialog> driver(
                [&](QFileDialog* fileDialog) { TestSupport::PickFile(fileDialog, Pick(dialog, used)); });
            OpenDialog(window, dialog, pictures);
            QCOMPARE(driver.count(), 1);
            QCOMPARE(boxes.texts(), QStringList());
        }
        // Kept in the settings file, for the next run.
        {
            QSettings settings(QLatin1String(RememberedFolders::kOrganisation),
                               QLatin1String(RememberedFolders::kApplication));
            // Brings file and memory into step before the file is read directly.
            settings.sync();
            QFile file(settings.fileName());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The raw file is searched as well, because value() can answer from the memory that
            // QSettings objects share within a process.
            QVERIFY2(file.readAll().contains(used.toUtf8()), qPrintable(settings.fileName()));
            QCOMPARE(settings.value(key).toString(), used);
        }
        QCOMPARE(StartOf(dialog, pictures), used);

        // A folder that is gone is not offered.
        QVERIFY(QDir(used).removeRecursively());
        const QString start = StartOf(dialog, pictures);
        QVERIFY(start != used);
        if (IsExport(dialog))
            QCOMPARE(start, pictures);
    }

    // The settings are the test's own, never the user's.
    void settingsAreIsolated()
    {
        // Qt's test mode for standard paths uses a .qttest folder, so its name in the path shows
        // that the mode is on.
        const QString file =
            QSettings(QLatin1String(RememberedFolders::kOrganisation), QLatin1String(RememberedFolders::kApplication))
                .fileName();
        QVERIFY2(file.contains(QStringLiteral("/.qttest/")), qPrintable(file));
    }
};

QTEST_MAIN(TestRememberedFolders)
#include "tst_rememberedfolders.moc"

/*
 * Checks the status bar's report on the last export: its wording, its visibility, the folder its
 * button opens and when it is cleared. The wording is tested without a window, by giving hand-made
 * reports to ExportStatus::Text. The other tests build a MainWindow, open a small picture on one
 * of its pages, export into a temporary folder and then read the ExportStatus found in the status
 * bar. A UrlRecorder is made before the export, because a successful export opens the folder by
 * itself and that URL has to be recorded too.
 */
#include "shell/ExportStatus.h"
#include "shell/MainWindow.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// Lets QTest::addColumn and QFETCH carry the type in a QVariant. The macro has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ExportReport)
using WindowEdit = std::function<void(MainWindow&, const QString& i_Folder)>;
// The alias is needed here: written out, the function type has a comma in it, which the macro
// would read as a second argument.
Q_DECLARE_METATYPE(WindowEdit)

namespace {

// The paths are strings only, no file is made. Failed files are numbered under wall_9, apart from
// the written ones: Report(3, true, 1) has wall_0_0 to wall_2_0 written and wall_9_0 failed.
// Without i_Manifest the manifest path stays empty.
ExportReport Report(int i_Images, bool i_Manifest, int i_Failed = 0, bool i_Cancelled = false)
{
    ExportReport report;
    for (int i = 0; i < i_Images; ++i)
        report.writtenFiles.append(QStringLiteral("/srv/show/wall_%1_0.png").arg(i));
    for (int i = 0; i < i_Failed; ++i)
        report.failedFiles.append({QStringLiteral("/srv/show/wall_9_%1.png").arg(i), QStringLiteral("No space left on device")});
    if (i_Manifest)
        report.manifestPath = QStringLiteral("/srv/show/manifest.json");
    report.cancelled = i_Cancelled;
    return report;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the rows for the
// test of the same name, which then runs once per row.
class TestExportStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    void text_data()
    {
        QTest::addColumn<ExportReport>("report");
        QTest::addColumn<QString>("text");
        QTest::addRow("all written") << Report(4, true) << "4 images and manifest.json written into /srv/show.";
        QTest::addRow("one image") << Report(1, true) << "1 image and manifest.json written into /srv/show.";
        QTest::addRow("some failed")
            << Report(3, true, 1) << "3 images and manifest.json written into /srv/show. Some files were not written.";
        // No manifest path is set in this report, so the sentence must not mention manifest.json.
        QTest::addRow("cancelled")
            << Report(2, false, 0, true) << "2 images written into /srv/show. The export was cancelled.";
        // With nothing written the text is a single sentence: the two failed files add no second
        // one.
        QTest::addRow("nothing written") << Report(0, false, 2) << "No file was written into /srv/show.";
        // A video's outputs are clips and a sound file: files, not images.
        ExportReport clips = Report(0, true);
        // Replaces the empty list but keeps the manifest path from Report(0, true), so three names
        // count as "3 files".
        clips.writtenFiles = QStringList{"/srv/show/wall_0_0.mp4", "/srv/show/wall_1_0.mp4", "/srv/show/wall.m4a"};
        QTest::addRow("clips") << clips << "3 files and manifest.json written into /srv/show.";
        clips.writtenFiles = QStringList{"/srv/show/wall_0_0.mov"};
        QTest::addRow("one clip") << clips << "1 file and manifest.json written into /srv/show.";
    }

    void text()
    {
        QFETCH(ExportReport, report);
        QFETCH(QString, text);
        QCOMPARE(ExportStatus::Text(report, QStringLiteral("/srv/show")), text);
    }

    // Through the window's shortcut, on each page: the status bar tells what
    // went where, and its button opens that folder.
    void afterAnExport_data()
    {
        QTest::addColumn<bool>("canvas");
        QTest::addColumn<QString>("text");
        // The %1 stays open in the row, since the temporary folder has no path until the test
        // itself runs.
        QTest::addRow("covering") << false << "1 image and manifest.json written into %1.";
        QTest::addRow("canvas") << true << "2 images and manifest.json written into %1.";
    }

    void afterAnExport()
    {
        QFETCH(bool, canvas);
        QFETCH(QString, text);
        QTemporaryDir dir;
        MainWindow window;
        window.show();
        QApplication::setActiveWindow(&window);
        // Key presses reach a window's shortcuts only while it is active, so Ctrl+E below depends
        // on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QString picture =
            TestSupport::SaveImage(dir.path(), QStringLiteral("wall.png"), TestSupport::MakePatternImage(64, 36));
        auto* status = window.statusBar()->findChild<ExportStatus*>();
        QVERIFY(status);
        QVERIFY(!status->isVisible());

        if (canvas) {
            QTest::mouseClick(window.findChild<QPushButton*>("pushButtonCanvasMode"), Qt::LeftButton);
            auto* page = window.findChild<PAGE_CANVAS_OPTION*>();
            QVERIFY(page->OpenPicture(picture));
            // One output is added per pass, so the two labels account for the "2 images" of the
            // canvas row.
            for (const char* label : {"left", "right"}) {
                page->findChild<QLineEdit*>("lineEditOutputLabel")->setText(QLatin1String(label));
                QTest::mouseClick(page->findChild<QPushButton*>("pushButtonAddOutput"), Qt::LeftButton);
            }
        } else {
            auto* page = window.findChild<PAGE_COVERING_OPTION*>();
            QVERIFY(page->OpenPicture(picture));
            page->RefreshResult();
        }
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        TestSupport::UrlRecorder opened({QStringLiteral("file")});
        {
            // The driver has to exist before the key is pressed: the dialog opens and is answered
            // within keyClick, as the count checked right after it shows.
            TestSupport::DialogDriver<QFileDialog> answer(
                [&](QFileDialog* dialog) { TestSupport::PickFile(dialog, out); });
            QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
            QCOMPARE(answer.count(), 1);
        }
        QVERIFY(status->isVisible());
        QCOMPARE(status->findChild<QLabel*>("exportStatusText")->text(), text.arg(QDir::toNativeSeparators(out)));
        auto* open = status->findChild<QPushButton*>("exportStatusOpenFolder");
        QVERIFY(open->isVisible());
        // The folder was opened once after the export; the button opens it again.
        QCOMPARE(opened.urls.size(), 1);
        QTest::mouseClick(open, Qt::LeftButton);
        // The first URL comes from the export, the second from the click. The outer parentheses
        // keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(out), QUrl::fromLocalFile(out)}));
    }

    // The word on the last export goes once either page's set-up changes,
    // and stays for what changes neither.
    void clearedWhenTheSetupChanges_data()
    {
        QTest::addColumn<WindowEdit>("edit");
        QTest::addColumn<bool>("cleared");
        // The value must really change, as QSpinBox sends no signal when it is set to the value it
        // already has.
        QTest::addRow("covering outputs") << WindowEdit([](MainWindow& w, const QString&) {
            w.findChild<PAGE_COVERING_OPTION*>()->findChild<QSpinBox*>("spinBoxScreenW")->setValue(2);
        }) << true;
        QTest::addRow("covering prefix") << WindowEdit([](MainWindow& w, const QString&) {
            w.findChild<PAGE_COVERING_OPTION*>()->findChild<QLineEdit*>("lineEditBaseName")->setText("wall");
        }) << true;
        QTest::addRow("canvas screen") << WindowEdit([](MainWindow& w, const QString&) {
            w.findChild<PAGE_CANVAS_OPTION*>()->findChild<QSpinBox*>("spinBoxScreenSizeH")->setValue(3840);
        }) << true;
        // This row also switches the page, but the row "other page shown" proves that switching
        // alone clears nothing, so the clearing is due to the picture.
        QTest::addRow("canvas picture") << WindowEdit([](MainWindow& w, const QString& i_Folder) {
            QTest::mouseClick(w.findChild<QPushButton*>("pushButtonCanvasMode"), Qt::LeftButton);
            auto* canvas = w.findChild<PAGE_CANVAS_OPTION*>();
            QVERIFY(canvas->OpenPicture(QDir(i_Folder).filePath(QStringLiteral("wall.png"))));
        }) << true;
        QTest::addRow("other page shown") << WindowEdit([](MainWindow& w, const QString&) {
            QTest::mouseClick(w.findChild<QPushButton*>("pushButtonCanvasMode"), Qt::LeftButton);
        }) << false;
        QTest::addRow("configuration saved") << WindowEdit([](MainWindow& w, const QString& i_Folder) {
            // A check that fails in here leaves the lambda only. The test is marked as failed, yet
            // clearedWhenTheSetupChanges carries on after the edit.
            QVERIFY(w.SaveConfigurationFile(QDir(i_Folder).filePath(QStringLiteral("show.dat"))));
        }) << false;
    }

    void clearedWhenTheSetupChanges()
    {
        QFETCH(WindowEdit, edit);
        QFETCH(bool, cleared);
        QTemporaryDir dir;
        MainWindow window;
        window.show();
        // A child widget's isVisible() is true only while its window is shown, so the checks on
        // the status need the window up first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* page = window.findChild<PAGE_COVERING_OPTION*>();
        QVERIFY(page->OpenPicture(
            TestSupport::SaveImage(dir.path(), QStringLiteral("wall.png"), TestSupport::MakePatternImage(64, 36))));
        page->RefreshResult();
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        TestSupport::UrlRecorder opened({QStringLiteral("file")});
        QVERIFY(page->SaveOutputImages(out));
        auto* status = window.statusBar()->findChild<ExportStatus*>();
        auto* text = status->findChild<QLabel*>("exportStatusText");
        QVERIFY(status->isVisible());
        const QString said = text->text();
        // Makes sure there is a text to lose. With an empty one, the rows that expect it to stay
        // would prove nothing.
        QVERIFY(said.contains(QDir::toNativeSeparators(out)));

        edit(window, dir.path());
        QCOMPARE(status->isVisible(), !cleared);
        QCOMPARE(text->text(), cleared ? QString() : said);
        QCOMPARE(status->Folder(), cleared ? QString() : out);

        // The next export speaks again.
        if (page->CanSaveImages()) {
            // A second folder, so that Folder() can be told apart from what the first export left.
            const QString again = dir.filePath(QStringLiteral("again"));
            QVERIFY(QDir().mkpath(again));
            QVERIFY(page->SaveOutputImages(again));
            QVERIFY(status->isVisible());
            QCOMPARE(status->Folder(), again);
        }
    }

    // Nothing written: no folder to open.
    void afterAFailedExport()
    {
        QTemporaryDir dir;
        MainWindow window;
        auto* page = window.findChild<PAGE_COVERING_OPTION*>();
        QVERIFY(page->OpenPicture(
            TestSupport::SaveImage(dir.path(), QStringLiteral("wall.png"), TestSupport::MakePatternImage(64, 36))));
        page->RefreshResult();
        // The folder is not created, which is what makes the export fail.
        const QString missing = dir.filePath(QStringLiteral("gone"));
        TestSupport::UrlRecorder opened({QStringLiteral("file")});
        {
            TestSupport::MessageBoxCatcher boxes;
            QVERIFY(!page->SaveOutputImages(missing));
            QCOMPARE(boxes.seen().size(), 1);
        }
        auto* status = window.statusBar()->findChild<ExportStatus*>();
        QCOMPARE(status->findChild<QLabel*>("exportStatusText")->text(),
                 QStringLiteral("No file was written into %1.").arg(QDir::toNativeSeparators(missing)));
        // The window is not shown in this test, so isVisible() would be false in any case.
        // isHidden() tells whether the button itself is hidden.
        QVERIFY(status->findChild<QPushButton*>("exportStatusOpenFolder")->isHidden());
        QCOMPARE(opened.urls, QList<QUrl>());
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file and not in
// a header.
QTEST_MAIN(TestExportStatus)
#include "tst_exportstatus.moc"

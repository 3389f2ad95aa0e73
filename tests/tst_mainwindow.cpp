#include "shell/MainWindow.h"
#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::PrepareMainWindowTests();
    }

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
        QCOMPARE(window.windowTitle(), QStringLiteral("NV Slicora"));
        QCOMPARE(window.size(), QSize(1280, 800));
        QCOMPARE(window.minimumSize(), QSize(1280, 768));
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

        QTest::mouseClick(canvas, Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(canvas->isChecked());

        QTest::mouseClick(covering, Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), 0);
        QVERIFY(covering->isChecked() && !canvas->isChecked());
    }

    void unknownModeIdChangesNothing()
    {
        MainWindow window;
        auto* stack = window.findChild<QStackedWidget*>("stackedWidgetGeneral");
        QVERIFY(QMetaObject::invokeMethod(&window, "SLOT_ChangeMode", Q_ARG(SDWord, 1)));
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(QMetaObject::invokeMethod(&window, "SLOT_ChangeMode", Q_ARG(SDWord, 2)));
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(QMetaObject::invokeMethod(&window, "SLOT_ChangeMode", Q_ARG(SDWord, -1)));
        QCOMPARE(stack->currentIndex(), 1);
    }

    void styleSheetAppliedToCentralWidget()
    {
        MainWindow window;
        QWidget* central = window.centralWidget();
        QCOMPARE(central->objectName(), QStringLiteral("mainWidget"));
        QVERIFY(central->styleSheet().contains(QStringLiteral("background-color: #191919")));
        QVERIFY(central->styleSheet().contains(QStringLiteral("padding-right: 9px 20000px 9px 9px;")));
        QVERIFY(window.styleSheet().isEmpty()); // the menu bar stays unstyled
    }

    void logoReleaseOpensHomePageEachTime()
    {
        TestSupport::UrlRecorder recorder;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* logo = window.findChild<QLabel*>("logoNV");
        QVERIFY(logo);
        QCOMPARE(logo->pixmap(Qt::ReturnByValue).size(), QSize(204, 32));
        QTest::mouseRelease(logo, Qt::LeftButton);
        QTest::mouseRelease(logo, Qt::RightButton);
        QCOMPARE(recorder.urls.size(), 2);
        QVERIFY(recorder.urls.first().isValid());
    }

    void menusHoldTheirActions()
    {
        MainWindow window;
        auto* file = window.findChild<QMenu*>("menuFile");
        auto* about = window.findChild<QMenu*>("menuAbout");
        QVERIFY(file && about);
        QStringList fileTexts, aboutTexts;
        for (QAction* a : file->actions())
            fileTexts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        for (QAction* a : about->actions())
            aboutTexts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(fileTexts, (QStringList{"Load configuration...", "Save configuration...", "-", "Exit"}));
        QCOMPARE(aboutTexts, (QStringList{"Check for Updates...", "-", "About NV Slicora..."}));
    }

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

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

// The window on a screen too small for it, or at a large scale: it fits the
// screen's free area and its pages scroll. This test runs at a scale factor
// of 1.5, where the offscreen platform's 800 x 600 screen is 533 x 400.
#include "shell/MainWindow.h"
#include "shell/WindowFit.h"
#include "support/TestSupport.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

class TestWindowFit : public QObject
{
    Q_OBJECT

public:
    // Before the application is made: Qt reads the scale factor then.
    static void initMain() { qputenv("QT_SCALE_FACTOR", "1.5"); }

private Q_SLOTS:
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    void fit_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<bool>("maximized");
        // Logical pixels: a 1920 x 1080 screen with a 40-pixel panel.
        QTest::addRow("1920 x 1080") << QRect(0, 0, 1920, 1040) << QSize(1280, 800) << QSize(640, 400) << false;
        QTest::addRow("1920 x 1080 at 1.25") << QRect(0, 0, 1536, 832) << QSize(1536, 832) << QSize(640, 400)
                                             << true;
        QTest::addRow("1920 x 1080 at 1.5") << QRect(0, 0, 1280, 693) << QSize(1280, 693) << QSize(640, 400) << true;
        QTest::addRow("1366 x 768") << QRect(0, 24, 1366, 744) << QSize(1366, 744) << QSize(640, 400) << true;
        QTest::addRow("2560 x 1440 at 2") << QRect(0, 0, 1280, 700) << QSize(1280, 700) << QSize(640, 400) << true;
        QTest::addRow("800 x 600 at 1.5") << QRect(0, 0, 533, 400) << QSize(533, 400) << QSize(533, 360) << true;
        QTest::addRow("second screen") << QRect(1920, 0, 2560, 1400) << QSize(1280, 800) << QSize(640, 400) << false;
    }

    void fit()
    {
        QFETCH(QRect, available);
        const WindowFit fit = FitWindow(QSize(1280, 800), QSize(640, 400), available);
        QTEST(fit.size, "size");
        QTEST(fit.minimum, "minimum");
        QTEST(fit.maximized, "maximized");
    }

    // The window shown at 1.5 lies inside the screen's free area, and what
    // the pages hold is reached by scrolling them.
    void windowFitsAtScale()
    {
        QVERIFY(qFuzzyCompare(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.5));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(available.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3 x %4 on %5 x %6")
                                .arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())
                                .arg(available.width()).arg(available.height())));
        QVERIFY(window.minimumSize().width() <= available.width());
        QVERIFY(window.minimumSize().height() <= available.height());

        auto* pages = window.findChild<QScrollArea*>(QStringLiteral("scrollAreaPages"));
        QVERIFY(pages);
        QVERIFY(pages->verticalScrollBar()->isVisible());
        QVERIFY(pages->horizontalScrollBar()->isVisible());
        // The mode buttons stay in view; the last control of the covering
        // page comes into view when scrolled to.
        QVERIFY(window.findChild<QPushButton*>(QStringLiteral("pushButtonCanvasMode"))->visibleRegion().isEmpty() == false);
        auto* far = window.findChild<PAGE_COVERING_OPTION*>()->findChild<QPushButton*>(QStringLiteral("pushButtonSavePatterns"));
        QVERIFY(far);
        pages->ensureWidgetVisible(far);
        const QRect shown(far->mapTo(pages->viewport(), QPoint(0, 0)), far->size());
        QVERIFY(pages->viewport()->rect().contains(shown));
    }
};

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"

// Zoom and pan of the canvas view and the covering page's RESULT view, the
// pixels they show zoomed in, and "Show seams" over the result.
#include "pages/covering/LayoutItem.h"
#include "pages/covering/SeamOverlay.h"
#include "pages/covering/SeamZones.h"
#include "shell/MainWindow.h"
#include "support/ShownWindow.h"
#include "support/TestSupport.h"
#include "widgets/ViewZoom.h"

#include <QCheckBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QWheelEvent>
#include <QtTest>

// The test data table stores its columns by meta type, so this vector must be declared before
// addColumn, QFETCH or QTEST can use it.
Q_DECLARE_METATYPE(QVector<SeamZones::Zone>)

namespace {

// Sends the event straight to the viewport and returns once it is handled, so callers can check
// the view on the next line. Negative notches turn the wheel the other way.
void Wheel(QGraphicsView* i_View, const QPoint& i_At, int i_Notches)
{
    // Qt counts a wheel turn in eighths of a degree, and 120 is one usual notch. The pixel delta
    // stays empty, so only the angle delta tells how far to zoom; 100 notches arrive as one event
    // of 12000.
    QWheelEvent wheel(QPointF(i_At), QPointF(i_View->viewport()->mapToGlobal(i_At)), QPoint(),
                      QPoint(0, 120 * i_Notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(i_View->viewport(), &wheel);
}

// A whole drag made of a press, a single move and a release, all in viewport coordinates.
void Drag(QWidget* i_Viewport, Qt::MouseButton i_Button, const QPoint& i_From, const QPoint& i_To)
{
    // This constructor takes the global position from the real cursor, so only the local positions
    // describe the drag.
    QMouseEvent press(QEvent::MouseButtonPress, i_From, i_Button, i_Button, Qt::NoModifier);
    QApplication::sendEvent(i_Viewport, &press);
    // No button causes a move, so the held one is given only in the button state; without it the
    // move would look like hovering.
    QMouseEvent move(QEvent::MouseMove, i_To, Qt::NoButton, i_Button, Qt::NoModifier);
    QApplication::sendEvent(i_Viewport, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, i_To, i_Button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(i_Viewport, &release);
}

struct ShownWindow : TestSupport::ShownWindow
{
    bool show()
    {
        // Sized before showing, because the fitted scale and the fixed drag points in the tests
        // depend on how large the views are.
        window.resize(1280, 800);
        return TestSupport::ShownWindow::show();
    }
    void key(Qt::Key i_Key)
    {
        // Window shortcuts are matched against the active window, so it is made active before the
        // key is sent.
        QApplication::setActiveWindow(&window);
        QTest::keyClick(&window, i_Key, Qt::ControlModifier);
    }
    template <class T>
    T* child(QWidget* i_Page, const char* i_Name) const
    {
        // Searches all descendants of the page and gives null when none has both this type and
        // this object name.
        return i_Page->findChild<T*>(QLatin1String(i_Name));
    }
};

// The covering page with a 3 x 1 wall of 1920 x 1080 outputs, refreshed.
bool RefreshedWall(ShownWindow& w, int i_Horizontal, int i_Rows = 1, int i_Vertical = 0)
{
    // The picture has the size of the whole wall without seams: 5760 x 1080 for one row.
    if (!w.covering->OpenPicture(w.picture(QStringLiteral("stage.png"), 1920 * 3, 1080 * i_Rows)))
        return false;
    w.child<QSpinBox>(w.covering, "spinBoxScreenW")->setValue(3);
    w.child<QSpinBox>(w.covering, "spinBoxScreenH")->setValue(i_Rows);
    w.child<QPushButton>(w.covering, "pushButtonCoveringHorizontal")->click();
    // One value for the seams between columns: positive makes an overlap, negative a gap.
    w.child<QSpinBox>(w.covering, "spinBoxCoveringHorizontal_X")->setValue(i_Horizontal);
    // A seam between rows exists only from the second row on, so i_Vertical is ignored for a
    // single row.
    if (i_Rows > 1) {
        w.child<QPushButton>(w.covering, "pushButtonCoveringVertical")->click();
        w.child<QSpinBox>(w.covering, "spinBoxCoveringVertical_X")->setValue(i_Vertical);
    }
    // The page does not rebuild its preview when a value changes, so the refresh must follow all
    // the settings.
    w.covering->RefreshResult();
    return w.covering->CanSaveImages();
}

} // namespace

// Each test builds its own view or window, so none relies on what another left on screen. zones()
// needs no window and runs once for every row that zones_data() adds.
class TestViewZoom : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    // The wheel zooms about the pointer, the middle button pans, and the
    // zoom stays between a quarter of the fitted view and 32 pixels a pixel.
    void wheelZoomsAndButtonsPan()
    {
        // The width decides the fit: 800 / 4000 is at most 0.2, while 500 / 2000 would allow 0.25.
        // That is why the fitted scale is expected below 0.25.
        QGraphicsScene scene(0, 0, 4000, 2000);
        QGraphicsView view(&scene);
        view.resize(800, 500);
        ViewZoom zoom(&view, false);
        zoom.SetFitRect(scene.sceneRect());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(zoom.IsFitted());
        // Read only after the window is exposed, when the viewport has its final size. The later
        // limits are checked against it.
        const double fitted = view.transform().m11();
        QVERIFY(fitted < 0.25);

        // Where the scroll bars can keep it under the pointer.
        const QPoint at(600, 250);
        const QPointF under = view.mapToScene(at);
        Wheel(&view, at, 2);
        QVERIFY(!zoom.IsFitted());
        QCOMPARE(view.transform().m11(), fitted * ViewZoom::kWheelStep * ViewZoom::kWheelStep);
        // Scroll bars move in whole pixels, and near a scale of 0.2 one pixel covers about 5 scene
        // units, so an exact match cannot be asked for.
        QVERIFY(QLineF(view.mapToScene(at), under).length() < 10);

        // The middle button drags the view; the left one is the scene's here.
        const int before = view.horizontalScrollBar()->value();
        Drag(view.viewport(), Qt::MiddleButton, QPoint(400, 250), QPoint(300, 250));
        // Dragging 100 pixels to the left moves the content along, which raises the scroll value
        // by the same 100.
        QCOMPARE(view.horizontalScrollBar()->value(), before + 100);
        Drag(view.viewport(), Qt::LeftButton, QPoint(400, 250), QPoint(300, 250));
        QCOMPARE(view.horizontalScrollBar()->value(), before + 100);

        // Far more notches than needed, so the zoom must stop exactly at its limit instead of
        // overshooting.
        Wheel(&view, at, 100);
        QCOMPARE(zoom.Zoom(), ViewZoom::kMaxZoom);
        Wheel(&view, at, -100);
        const double least = view.transform().m11();
        QVERIFY(qAbs(least - fitted * ViewZoom::kMinFitShare) < fitted * ViewZoom::kMinFitShare * 0.05);
        // At the lower limit a further notch must change nothing.
        Wheel(&view, at, -1);
        QCOMPARE(view.transform().m11(), least);
        zoom.ShowActualSize();
        QCOMPARE(zoom.Zoom(), 1.0);
        zoom.Fit();
        QVERIFY(zoom.IsFitted());
        QCOMPARE(view.transform().m11(), fitted);
    }

    // Ctrl+1 shows the canvas pixel for pixel: the screen's own pixels over
    // the preview, those the export cuts. Ctrl+0 fits it again.
    void canvasAtActualPixels()
    {
        ShownWindow w;
        QVERIFY(w.show());
        QTest::mouseClick(w.window.findChild<QPushButton*>("pushButtonCanvasMode"), Qt::LeftButton);
        // The screen gets the picture's size before the picture is opened, so both are 3840 x
        // 2160.
        w.child<QSpinBox>(w.canvas, "spinBoxScreenSizeH")->setValue(3840);
        w.child<QSpinBox>(w.canvas, "spinBoxScreenSizeV")->setValue(2160);
        QVERIFY(w.canvas->OpenPicture(w.picture(QStringLiteral("stage.png"), 3840, 2160)));
        QTest::mouseClick(w.child<QPushButton>(w.canvas, "pushButtonAddOutput"), Qt::LeftButton);
        auto* view = w.child<QGraphicsView>(w.canvas, "graphicsViewScreen");
        QVERIFY(w.canvas->ScreenZoom().IsFitted());
        QVERIFY(!w.canvas->ScreenDetail().isVisible());
        const double fittedHandles = view->transform().m11();

        w.key(Qt::Key_1);
        QCOMPARE(w.canvas->ScreenZoom().Zoom(), 1.0);
        // The detail pixmap appears only after the event loop has run for a while, so this waits
        // instead of checking at once.
        QTRY_VERIFY(w.canvas->ScreenDetail().isVisible());
        // Position and size of the detail are both in screen pixels, so the rectangle can be cut
        // directly from the screen image.
        const QRect shown(w.canvas->ScreenDetail().pos().toPoint(), w.canvas->ScreenDetail().pixmap().size());
        QVERIFY(!shown.isEmpty());
        // QImage::copy fills whatever lies outside the image with blank pixels, so the comparison
        // below needs a rectangle wholly inside.
        QVERIFY(QRect(0, 0, 3840, 2160).contains(shown));
        // Images of different formats do not compare equal, and a pixmap's format depends on the
        // platform, so both sides are converted first.
        const QImage expected = w.canvas->GetScreenImage().copy(shown).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(w.canvas->ScreenDetail().pixmap().toImage().convertToFormat(QImage::Format_ARGB32), expected);
        // The output's handles follow the zoom, so they stay a size to grab.
        QVERIFY(view->transform().m11() > fittedHandles);

        // Panning shows another part, made once the view rests.
        Drag(view->viewport(), Qt::MiddleButton, QPoint(300, 200), QPoint(100, 50));
        QTRY_VERIFY(w.canvas->ScreenDetail().pos().toPoint() != shown.topLeft());

        w.key(Qt::Key_0);
        QVERIFY(w.canvas->ScreenZoom().IsFitted());
        QTRY_VERIFY(!w.canvas->ScreenDetail().isVisible());
    }

    // RESULT zoomed in past its cells shows the output images themselves;
    // the note of a stale preview stays over it.
    void resultAtActualPixels()
    {
        ShownWindow w;
        QVERIFY(w.show());
        QVERIFY(RefreshedWall(w, 240));
        auto* view = w.child<QGraphicsView>(w.covering, "graphicsViewResult");
        QVERIFY(w.covering->ResultZoom().IsFitted());
        QVERIFY(view->transform().m11() <= 1.0);

        w.key(Qt::Key_1);
        QCOMPARE(w.covering->ResultZoom().Zoom(), 1.0);
        const QList<QList<LayoutItem*>>& cells = w.covering->PreviewItems();
        // Cells are indexed by column, then row, so this is the middle output of the three.
        QTRY_VERIFY(cells.at(1).at(0)->HasDetail());
        // Only what is in view is held in full.
        QVERIFY(!cells.at(0).at(0)->HasDetail() || !cells.at(2).at(0)->HasDetail());

        // Left-dragging pans the result (nothing in it moves).
        const int before = view->horizontalScrollBar()->value();
        Drag(view->viewport(), Qt::LeftButton, QPoint(300, 100), QPoint(200, 100));
        QCOMPARE(view->horizontalScrollBar()->value(), before + 100);

        // Changing a setting without a refresh is what makes the preview stale.
        w.child<QSpinBox>(w.covering, "spinBoxOutputHeight")->setValue(720);
        QVERIFY(w.child<QLabel>(w.covering, "labelResultOutOfDate")->isVisibleTo(w.covering));
        w.key(Qt::Key_0);
        QVERIFY(w.covering->ResultZoom().IsFitted());
        QTRY_VERIFY(!cells.at(1).at(0)->HasDetail());
    }

    // "Show seams" shades each overlap inside the two outputs that share it,
    // as wide as it is (here 240 of 1920 pixels), labelled; it shows the
    // preview's seams until the next Refresh, and is remembered.
    void seamsOverTheResult()
    {
        {
            // The block destroys this window before the second one is built, so the second can
            // only know the check state from what was remembered.
            ShownWindow w;
            QVERIFY(w.show());
            QVERIFY(RefreshedWall(w, 240));
            auto* toggle = w.child<QCheckBox>(w.covering, "checkBoxShowSeams");
            QVERIFY(toggle && !toggle->isChecked());
            // Null stands for seams that are switched off.
            QVERIFY(!w.covering->SeamsShown());
            toggle->click();
            const SeamOverlay* seams = w.covering->SeamsShown();
            QVERIFY(seams);
            // Three columns have two seams, and an overlap is marked in both outputs that share
            // it: 2 x 2 = 4.
            QCOMPARE(seams->Zones().size(), 4);
            const LayoutItem* first = w.covering->PreviewItems().at(0).at(0);
            // PictureRect is relative to its item, so it is moved by the item's scene position to
            // compare with the zone rectangles. These follow the order of Zones().
            const QRectF picture = first->PictureRect().translated(first->scenePos());
            const QRectF right = seams->ZoneRects().at(0);
            QCOMPARE(seams->Zones().at(0).edge, Qt::RightEdge);
            QCOMPARE(SeamZones::Label(seams->Zones().at(0)), QStringLiteral("overlap 240 px"));
            QVERIFY(qAbs(right.right() - picture.right()) < 0.01);
            // The preview is scaled, so the width is checked as a share: 240 / 1920 is an eighth
            // of the picture's width.
            QVERIFY(qAbs(right.width() - picture.width() * 240 / 1920) < 0.01);
            QCOMPARE(right.height(), picture.height());

            w.child<QSpinBox>(w.covering, "spinBoxCoveringHorizontal_X")->setValue(-60);
            // The new value is -60, but the overlay must still describe the preview on show.
            QCOMPARE(SeamZones::Label(w.covering->SeamsShown()->Zones().at(0)), QStringLiteral("overlap 240 px"));
            w.covering->RefreshResult();
            // A gap belongs to neither output and is listed once per seam, so two seams give 2
            // zones.
            QCOMPARE(w.covering->SeamsShown()->Zones().size(), 2);
            QCOMPARE(SeamZones::Label(w.covering->SeamsShown()->Zones().at(0)), QStringLiteral("gap 60 px"));
            // A gap lies between the pictures of the two cells.
            const LayoutItem* left = w.covering->PreviewItems().at(0).at(0);
            const LayoutItem* next = w.covering->PreviewItems().at(1).at(0);
            const QRectF gap = w.covering->SeamsShown()->ZoneRects().at(0);
            QVERIFY(qAbs(gap.left() - left->PictureRect().translated(left->scenePos()).right()) < 0.01);
            QVERIFY(qAbs(gap.right() - next->PictureRect().translated(next->scenePos()).left()) < 0.01);
        }
        ShownWindow again;
        QVERIFY(again.show());
        QVERIFY(again.child<QCheckBox>(again.covering, "checkBoxShowSeams")->isChecked());
        QVERIFY(RefreshedWall(again, 100));
        // The remembered check mark alone brings the overlay up with the first result, without a
        // click.
        QVERIFY(again.covering->SeamsShown());
        // Leaves the box unchecked, the state the first window above expects to start with.
        again.child<QCheckBox>(again.covering, "checkBoxShowSeams")->click();
        QVERIFY(!again.covering->SeamsShown());
    }

    // Zones are written as column, row, edge, kind and size in pixels. The size is positive for
    // gaps too, since the kind carries the sign. Zones are compared in order, so an overlap lists
    // the left or upper output first.
    void zones_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<bool>("blend");
        QTest::addColumn<QVector<SeamZones::Zone>>("zones");
        using Z = SeamZones::Zone;
        const auto overlap = SeamZones::Kind::Overlap;
        const auto gap = SeamZones::Kind::Gap;
        const auto blend = SeamZones::Kind::Blend;
        // A single output has no neighbour, so the values of 100 must have no effect.
        QTest::addRow("one output") << 1 << 1 << 100 << 100 << false << QVector<Z>();
        QTest::addRow("seams of 0") << 3 << 2 << 0 << 0 << false << QVector<Z>();
        QTest::addRow("overlap in both outputs")
            << 2 << 1 << 240 << 0 << false
            << QVector<Z>{{0, 0, Qt::RightEdge, overlap, 240}, {1, 0, Qt::LeftEdge, overlap, 240}};
        // The gap is recorded only at the right edge of the output before it.
        QTest::addRow("gap once") << 2 << 1 << -40 << 0 << false << QVector<Z>{{0, 0, Qt::RightEdge, gap, 40}};
        QTest::addRow("rows") << 1 << 2 << 0 << 30 << false
                              << QVector<Z>{{0, 0, Qt::BottomEdge, overlap, 30}, {0, 1, Qt::TopEdge, overlap, 30}};
        QTest::addRow("blending") << 2 << 1 << 240 << 0 << true
                                  << QVector<Z>{{0, 0, Qt::RightEdge, blend, 240}, {1, 0, Qt::LeftEdge, blend, 240}};
        // Blending turns overlaps into blend zones, but a gap has no shared pixels and keeps its
        // kind.
        QTest::addRow("gaps are not blended") << 2 << 1 << -20 << 0 << true
                                              << QVector<Z>{{0, 0, Qt::RightEdge, gap, 20}};
    }

    void zones()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(bool, blend);
        Covering::Setup setup;
        setup.columns = columns;
        setup.rows = rows;
        // With useAll set, the one value in all applies to every seam in that direction.
        setup.horizontal.useAll = true;
        setup.horizontal.all = horizontal;
        setup.vertical.useAll = true;
        setup.vertical.all = vertical;
        setup.blend.enabled = blend;
        QTEST(SeamZones::Of(setup), "zones");
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestViewZoom)
#include "tst_viewzoom.moc"

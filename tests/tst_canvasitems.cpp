/*
 * Tests the canvas items by sending synthetic mouse and hover events through a real QGraphicsView
 * and by comparing exact pixels of rendered scenes. Interaction tests build a CanvasFixture,
 * select or press the source item, drag it or one of its handles, then check the geometry, the
 * state flags and the signals caught by QSignalSpy. Handles exist only while the item is selected,
 * so selection must come before anything that looks one up. Tests that send mouse input or grab
 * the view show the window first, while other painting tests render the scene straight into an
 * image. Pure helpers such as ResizeStep and ReadableTextColor are also called directly.
 */
#include "engine/canvas/CanvasGeometry.h"
#include "canvas_items/ClassNvGraphicsItemScreen.h"
#include "canvas_items/ClassSourceItem.h"
#include "canvas_items/GrabberGeometry.h"
#include "canvas_items/ItemPainting.h"
#include "support/TestSupport.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Opaque and far apart, so that a painted pixel can be matched exactly. The border colour is also
// the label tag's colour in the label tests.
const QColor kBorder(227, 31, 29);
const QColor kFill(20, 60, 200);

// A scene shown one to one in a view whose viewport origin is the scene origin,
// so that a drag of n viewport pixels is a drag of n scene pixels.
struct CanvasFixture
{
    // The scene must be declared before the view, which takes its address on construction.
    // Destruction runs the other way, so the view goes first and the scene then deletes the item
    // it owns.
    QGraphicsScene scene{0, 0, 1000, 700};
    QGraphicsView view{&scene};
    CLASS_SOURCE_ITEM* item = nullptr;

    // No frame, no scroll bars, top-left alignment and a view exactly as large as the scene
    // rectangle together make viewport and scene coordinates equal. Changing one of these shifts
    // the pixel positions the tests use.
    explicit CanvasFixture(const QPointF& i_Pos = QPointF(200, 150), qint64 i_Width = 300, qint64 i_Height = 200)
    {
        view.setFrameStyle(QFrame::NoFrame);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(1000, 700);
        item = new CLASS_SOURCE_ITEM(3, kBorder, kFill);
        scene.addItem(item);
        item->setPos(i_Pos);
        item->SetSize(i_Width, i_Height);
    }

    // Returns false if the window isn't exposed before the timeout, so callers wrap it in QVERIFY.
    bool show()
    {
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }

    // Shows the scene at i_Scale view pixels per scene pixel, as the canvas
    // page shows a screen larger or smaller than its view, and tells the item.
    void zoom(qreal i_Scale)
    {
        // The scene rectangle shrinks as the scale grows, so the scaled scene still fills the 1000
        // x 700 view and its origin stays at the top left: at scale 2 it is 500 x 350.
        scene.setSceneRect(0, 0, 1000 / i_Scale, 700 / i_Scale);
        view.setTransform(QTransform::fromScale(i_Scale, i_Scale));
        item->SetViewScale(i_Scale);
    }

    QImage shot() { return view.viewport()->grab().toImage(); }

    // A mouse move without a held button, as the window system sends it.
    void hover(const QPointF& i_ScenePoint)
    {
        sendMove(i_ScenePoint, Qt::NoButton);
    }

    // Rounds to whole view pixels, so at scales other than 1 a scene point doesn't survive the
    // round trip exactly.
    QPoint toView(const QPointF& i_ScenePoint) const { return view.mapFromScene(i_ScenePoint); }

    // The scene finds hovered items by the global position, so it must match.
    void sendMove(const QPointF& i_ScenePoint, Qt::MouseButtons i_Held)
    {
        const QPoint local = toView(i_ScenePoint);
        // A move carries no button of its own, only the set of buttons held. That set is what
        // separates a drag from a hover.
        QMouseEvent move(QEvent::MouseMove, local, view.viewport()->mapToGlobal(local), Qt::NoButton, i_Held,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }

    void press(const QPointF& i_ScenePoint, Qt::MouseButton i_Button = Qt::LeftButton)
    {
        QTest::mousePress(view.viewport(), i_Button, Qt::NoModifier, toView(i_ScenePoint));
    }

    void moveHeld(const QPointF& i_ScenePoint, Qt::MouseButtons i_Held = Qt::LeftButton)
    {
        sendMove(i_ScenePoint, i_Held);
    }

    void release(const QPointF& i_ScenePoint, Qt::MouseButton i_Button = Qt::LeftButton)
    {
        QTest::mouseRelease(view.viewport(), i_Button, Qt::NoModifier, toView(i_ScenePoint));
    }

    // Centre of a handle in scene coordinates.
    QPointF grabberCentre(int i_Number) const
    {
        // The item must be selected first, because the handle list is empty otherwise and at()
        // requires a valid index. Half the handle's size is added because its position is its
        // top-left corner.
        const CLASS_NV_GRABBER* grabber = item->GetGrabbers().at(i_Number);
        return grabber->scenePos() + QPointF(grabber->GetSize(), grabber->GetSize()) / 2;
    }

    // Answers the item's signal the way the canvas page does: whole pixels
    // written back through the setters.
    void writeBackLikeThePage()
    {
        // The item is both sender and context object, so the connection ends with the item and the
        // captured fixture pointer isn't used after that.
        QObject::connect(item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSourceSceneBoundingRectChange, item,
                         [this](DWord, QRectF rect) {
                             // The casts drop fractions toward zero, so 150.5 is written back as
                             // 150.
                             item->SetItemPos(static_cast<qint64>(rect.x()), static_cast<qint64>(rect.y()));
                             item->SetSize(static_cast<qint64>(rect.width()), static_cast<qint64>(rect.height()));
                         });
    }
};

// Uses the position and the set size rather than a bounding rectangle, since the outline is
// painted partly outside the edge and must not count.
QRectF ItemSceneRect(const CLASS_SOURCE_ITEM& i_Item)
{
    return QRectF(i_Item.pos(), QSizeF(i_Item.GetWidth(), i_Item.GetHeight()));
}

// The scales at which the canvas page shows these screens in its view when
// the window has its first size (a view of 1072 x 406 pixels).
constexpr qreal kScale1920 = 406.0 / 1080;
// Height is the tighter limit for each of these screens. For 7680 x 4320 the width would allow
// 1072 / 7680, about 0.14, but the height allows only 406 / 4320, about 0.094.
constexpr qreal kScale7680 = 406.0 / 4320;
constexpr qreal kScale32768 = 406.0 / 32768;

// The first and last column of i_Colour on row i_Y of i_Image between
// i_From and i_To, or (-1, -1).
QPair<int, int> ColourSpan(const QImage& i_Image, int i_Y, int i_From, int i_To, const QColor& i_Colour)
{
    // Both bounds are inclusive and must lie inside the image. Pixels of other colours between the
    // first and last match are ignored, so a span may have gaps, and blended edge pixels don't
    // match.
    QPair<int, int> span(-1, -1);
    for (int x = i_From; x <= i_To; ++x) {
        if (i_Image.pixelColor(x, i_Y) == i_Colour) {
            if (span.first < 0)
                span.first = x;
            span.second = x;
        }
    }
    return span;
}

// Draws one image pixel per scene unit with the scene rectangle's top left at (0, 0), without a
// view. The white fill makes unpainted places read as white.
QImage RenderScene(QGraphicsScene& i_Scene)
{
    QImage image(i_Scene.sceneRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    i_Scene.render(&painter, QRectF(QPointF(), image.size()), i_Scene.sceneRect());
    return image;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table of rows for
// the test of the same name. Tests build their own scene, so none depends on what another left
// behind.
class TestCanvasItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. QSignalSpy records arguments as QVariant, so parameter
    // types spelled through an alias must be registered before a spy can store them.
    void initTestCase() { RegisterTypeAliases(); }

    // Handles are numbered clockwise from the top left, so even numbers are corners and odd ones
    // edge middles. Each is 30 wide and centred on its anchor, hence the offset of 15: the right
    // edge at 301 gives 286, and the middle at 150 gives 135.
    void grabbersArePlacedOnCornersAndEdgeMiddles_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QPointF>("position");
        // 301 x 201: the halves truncate to 150 and 100.
        QTest::addRow("top-left") << 0 << QPointF(-15, -15);
        QTest::addRow("top middle") << 1 << QPointF(135, -15);
        QTest::addRow("top-right") << 2 << QPointF(286, -15);
        QTest::addRow("right middle") << 3 << QPointF(286, 85);
        QTest::addRow("bottom-right") << 4 << QPointF(286, 186);
        QTest::addRow("bottom middle") << 5 << QPointF(135, 186);
        QTest::addRow("bottom-left") << 6 << QPointF(-15, 186);
        QTest::addRow("left middle") << 7 << QPointF(-15, 85);
    }

    // Checks the placed handle and the GrabberPosition function against the same expected value,
    // so the two can't drift apart.
    void grabbersArePlacedOnCornersAndEdgeMiddles()
    {
        QFETCH(int, number);
        QFETCH(QPointF, position);
        CanvasFixture canvas(QPointF(10, 20), 301, 201);
        canvas.item->SetSelectedState(true);
        CLASS_NV_GRABBER* grabber = canvas.item->GetGrabbers().at(number);
        QCOMPARE(grabber->GetGrabberNumber(), QWord(number));
        QCOMPARE(grabber->parentItem(), canvas.item);
        QCOMPARE(grabber->pos(), position);
        QCOMPARE(GrabberPosition(QWord(number), 301, 201), position);
    }

    void selectionCreatesGrabbersOnceAndDeselectionDeletesThem()
    {
        CanvasFixture canvas;
        QVERIFY(canvas.item->GetGrabbers().isEmpty());
        QVERIFY(canvas.item->childItems().isEmpty());

        // Resizing an unselected item makes no handles; selecting it later
        // places them for the new size.
        canvas.item->SetSize(120, 80);
        QVERIFY(canvas.item->childItems().isEmpty());

        canvas.item->SetSelectedState(true);
        QVERIFY(canvas.item->GetSelectedState());
        const QList<CLASS_NV_GRABBER*> grabbers = canvas.item->GetGrabbers();
        QCOMPARE(grabbers.size(), 8);
        QCOMPARE(canvas.item->childItems().size(), 8);
        for (int i = 0; i < grabbers.size(); ++i)
            QCOMPARE(grabbers.at(i)->GetGrabberNumber(), QWord(i));
        // The bottom-right handle of a 120 x 80 item sits at 120 - 15 and 80 - 15.
        QCOMPARE(grabbers.at(4)->pos(), QPointF(105, 65));

        canvas.item->SetSize(200, 100);
        canvas.item->SetSelectedState(true);
        // Compares pointers, so selecting an already selected item must keep the same handle
        // objects and not build equal new ones.
        QCOMPARE(canvas.item->GetGrabbers(), grabbers);
        QCOMPARE(grabbers.at(4)->pos(), QPointF(185, 85));

        // Deselecting deletes the handles. The local list still holds their old addresses and must
        // not be dereferenced from here on.
        canvas.item->SetSelectedState(false);
        QVERIFY(!canvas.item->GetSelectedState());
        QVERIFY(canvas.item->GetGrabbers().isEmpty());
        QVERIFY(canvas.item->childItems().isEmpty());
        // Only the item itself is left, which shows that the handles were removed from the scene
        // and not merely detached from their parent.
        QCOMPARE(canvas.scene.items().size(), 1);
    }

    void leftPressOnBodySelectsAndReportsEveryTime()
    {
        CanvasFixture canvas;
        QVERIFY(canvas.show());
        QSignalSpy selected(canvas.item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSelectedStateChanged);
        QSignalSpy moved(canvas.item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSourceSceneBoundingRectChange);

        // A point well inside the body, which spans (200, 150) to (500, 350), and clear of the
        // places where handles appear.
        canvas.press(QPointF(300, 250));
        QVERIFY(canvas.item->IsMoving());
        QVERIFY(!canvas.item->IsResizing());
        QVERIFY(canvas.item->GetSelectedState());
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).value<DWord>(), DWord(3));
        QCOMPARE(selected.at(0).at(1).value<Bool>(), true);
        const QList<CLASS_NV_GRABBER*> grabbers = canvas.item->GetGrabbers();
        QCOMPARE(grabbers.size(), 8);
        canvas.release(QPointF(300, 250));
        QVERIFY(!canvas.item->IsMoving());

        // A second press keeps the handles it has and reports again.
        canvas.item->SetID(5);
        canvas.press(QPointF(310, 260));
        QCOMPARE(canvas.item->GetGrabbers(), grabbers);
        QCOMPARE(selected.size(), 2);
        // The signal carries the identifier current at the time of the press, so the change to 5
        // shows up here.
        QCOMPARE(selected.at(1).at(0).value<DWord>(), DWord(5));
        canvas.release(QPointF(310, 260));
        // Neither press moved the mouse, so no geometry change may be reported.
        QCOMPARE(moved.size(), 0);
    }

    void otherButtonsNeitherSelectNorDrag()
    {
        CanvasFixture canvas;
        QVERIFY(canvas.show());
        QSignalSpy selected(canvas.item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSelectedStateChanged);
        QSignalSpy moved(canvas.item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSourceSceneBoundingRectChange);

        canvas.press(QPointF(300, 250), Qt::RightButton);
        // The move exceeds any click jitter, so a drag started by the wrong button would show in
        // the position check below.
        canvas.moveHeld(QPointF(340, 290), Qt::RightButton);
        canvas.release(QPointF(340, 290), Qt::RightButton);

        QCOMPARE(selected.size(), 0);
        QCOMPARE(moved.size(), 0);
        QVERIFY(!canvas.item->GetSelectedState());
        QVERIFY(!canvas.item->IsMoving());
        QVERIFY(canvas.item->GetGrabbers().isEmpty());
        QCOMPARE(canvas.item->pos(), QPointF(200, 150));
    }

    // The press at (250, 180) is 50 right of and 30 below the item's corner. That offset must hold
    // throughout: the mouse at (260, 175) puts the item at (210, 145), and at (300, 240) it puts
    // it at (250, 210).
    void bodyDragKeepsThePressedPointUnderTheMouse()
    {
        CanvasFixture canvas;
        QVERIFY(canvas.show());
        // The fixture placed the item with setPos. This passes the same position through the
        // item's own setter, the one the page's write-back uses.
        canvas.item->SetItemPos(200, 150);
        QSignalSpy moved(canvas.item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSourceSceneBoundingRectChange);

        canvas.press(QPointF(250, 180));
        canvas.moveHeld(QPointF(260, 175));
        QCOMPARE(canvas.item->pos(), QPointF(210, 145));
        canvas.moveHeld(QPointF(300, 240));
        QCOMPARE(canvas.item->pos(), QPointF(250, 210));
        QVERIFY(canvas.item->IsMoving());
        canvas.release(QPointF(300, 240));
        QVERIFY(!canvas.item->IsMoving());

        // One report per move, none for the press or the release.
        QCOMPARE(moved.size(), 2);
        QCOMPARE(moved.at(0).at(0).value<DWord>(), DWord(3));
        QCOMPARE(moved.at(0).at(1).toRectF(), QRectF(210, 145, 300, 200));
        QCOMPARE(moved.at(1).at(1).toRectF(), QRectF(250, 210, 300, 200));
    }

    // A handle changes only the edges it touches. Dragging the top-left one by (20, 10) moves x
    // and y by that much and takes it off the size, so 300 x 200 at (200, 150) becomes 280 x 190
    // at (220, 160). The right and bottom edges stay at 500 and 350, which is also why a drag past
    // that corner ends at (499, 349) with size 1 x 1.
    void resizeThroughGrabber_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<int>("number");
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QRectF>("expected");

        // The item starts at `start` with 300 x 200; the drag is split into
        // `steps` equal moves, which must add up to the same result.
        const QPointF at(200, 150);
        QTest::addRow("top-left moves x and y") << at << 0 << QPoint(20, 10) << 1 << QRectF(220, 160, 280, 190);
        QTest::addRow("top middle moves y only") << at << 1 << QPoint(20, 10) << 1 << QRectF(200, 160, 300, 190);
        QTest::addRow("top-right moves y") << at << 2 << QPoint(20, 10) << 1 << QRectF(200, 160, 320, 190);
        QTest::addRow("right middle keeps position") << at << 3 << QPoint(20, 10) << 1 << QRectF(200, 150, 320, 200);
        QTest::addRow("bottom-right keeps position") << at << 4 << QPoint(20, 10) << 1 << QRectF(200, 150, 320, 210);
        QTest::addRow("bottom middle changes height") << at << 5 << QPoint(20, 10) << 1 << QRectF(200, 150, 300, 210);
        QTest::addRow("bottom-left moves x") << at << 6 << QPoint(20, 10) << 1 << QRectF(220, 150, 280, 210);
        QTest::addRow("left middle moves x") << at << 7 << QPoint(20, 10) << 1 << QRectF(220, 150, 280, 200);
        QTest::addRow("top-left outward grows") << at << 0 << QPoint(-30, -40) << 1 << QRectF(170, 110, 330, 240);
        QTest::addRow("steps add up") << at << 4 << QPoint(40, -60) << 4 << QRectF(200, 150, 340, 140);
        // Four moves of (-10, 15) each: the width grows by 40 to 340, the height shrinks by 60 to
        // 140, and the top left goes to (160, 210).
        QTest::addRow("steps add up on top-left") << at << 0 << QPoint(-40, 60) << 4 << QRectF(160, 210, 340, 140);
        // Past the opposite corner the size stops at 1 and that corner stays.
        QTest::addRow("top-left past bottom-right corner")
            << at << 0 << QPoint(400, 300) << 1 << QRectF(499, 349, 1, 1);
        QTest::addRow("bottom-right past top-left corner")
            << at << 4 << QPoint(-400, -300) << 1 << QRectF(200, 150, 1, 1);
        // Recomputed coordinates become whole; the others keep their value.
        QTest::addRow("left middle truncates y") << QPointF(200, 150.5) << 7 << QPoint(20, 10) << 1
                                                 << QRectF(220, 150, 280, 200);
        QTest::addRow("bottom-right leaves fractions") << QPointF(200.5, 150.5) << 4 << QPoint(20, 10) << 1
                                                       << QRectF(200.5, 150.5, 320, 210);
    }

    // Drives the whole path from a mouse press on a handle to the item's geometry and its signal.
    // Both spies are created after the selection, so they count only what the drag causes.
    void resizeThroughGrabber()
    {
        QFETCH(QPointF, start);
        QFETCH(int, number);
        QFETCH(QPoint, drag);
        QFETCH(int, steps);
        QFETCH(QRectF, expected);

        CanvasFixture canvas(start);
        QVERIFY(canvas.show());
        canvas.item->SetSelectedState(true);
        QSignalSpy changed(canvas.item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSourceSceneBoundingRectChange);
        QSignalSpy selected(canvas.item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSelectedStateChanged);

        // Taken once before the drag. The handle moves along with the edge, so asking for its
        // centre again between steps would change the target points.
        const QPointF from = canvas.grabberCentre(number);
        canvas.press(from);
        QVERIFY(canvas.item->IsResizing());
        QVERIFY(!canvas.item->IsMoving());
        // Each target is measured from the start, not from the previous step, so the last one is
        // exactly the full drag. The pressed handle keeps receiving moves even when the mouse is
        // no longer over it.
        for (int step = 1; step <= steps; ++step)
            canvas.moveHeld(from + QPointF(drag) * step / steps);
        QVERIFY(canvas.item->IsResizing());
        canvas.release(from + QPointF(drag));
        QVERIFY(!canvas.item->IsResizing());

        QCOMPARE(ItemSceneRect(*canvas.item), expected);
        // Every move reports once, and the release adds nothing.
        QCOMPARE(changed.size(), steps);
        QCOMPARE(changed.last().at(0).value<DWord>(), DWord(3));
        QCOMPARE(changed.last().at(1).toRectF(), expected);
        // Pressing a handle is not a selection, unlike a press on the body.
        QCOMPARE(selected.size(), 0);
        // The handles follow the new size.
        for (CLASS_NV_GRABBER* grabber : canvas.item->GetGrabbers())
            QCOMPARE(grabber->pos(), GrabberPosition(grabber->GetGrabberNumber(), canvas.item->GetWidth(),
                                                     canvas.item->GetHeight()));
    }

    // The event position minus the press position is cut toward zero before it is applied.
    // Rounding down instead would turn a move of -0.8 into a whole pixel and make the item creep.
    void resizeStepTruncatesDistances_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QPointF>("eventPos");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<QPointF>("position");

        // Pressed at (15, 15) on an item of 300 x 200 at (200, 150).
        QTest::addRow("less than a pixel right and up") << 4 << QPointF(15.9, 14.1) << qint64(300) << qint64(200)
                                                        << QPointF(200, 150);
        QTest::addRow("less than a pixel left and down")
            << 0 << QPointF(14.2, 15.8) << qint64(300) << qint64(200) << QPointF(200, 150);
        // The distances -2.5 and 2.9 become -2 and 2. On the top-left handle this gives width 300
        // + 2, height 200 - 2 and position (198, 152).
        QTest::addRow("fractions beyond a pixel") << 0 << QPointF(12.5, 17.9) << qint64(302) << qint64(198)
                                                  << QPointF(198, 152);
        // Valid numbers are 0 to 7; anything else must leave size and position as they were, even
        // with a distance of 25 pixels.
        QTest::addRow("unknown handle") << 8 << QPointF(40, 40) << qint64(300) << qint64(200) << QPointF(200, 150);
    }

    void resizeStepTruncatesDistances()
    {
        QFETCH(int, number);
        QFETCH(QPointF, eventPos);
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(QPointF, position);
        const s_ResizeResult result =
            ResizeStep(QWord(number), 300, 200, QPointF(200, 150), QPointF(15, 15), eventPos);
        QCOMPARE(result.width, width);
        QCOMPARE(result.height, height);
        QCOMPARE(result.position, position);
    }

    // Guards against a body drag that starts from a position remembered before the resize. With
    // the old (200, 150) the second drag would end at (210, 155) instead of (240, 175).
    void bodyDragAfterResizeStartsFromWrittenBackPosition()
    {
        CanvasFixture canvas;
        QVERIFY(canvas.show());
        canvas.item->SetItemPos(200, 150);
        canvas.writeBackLikeThePage();
        canvas.item->SetSelectedState(true);

        const QPointF from = canvas.grabberCentre(0);
        canvas.press(from);
        canvas.moveHeld(from + QPointF(30, 20));
        canvas.release(from + QPointF(30, 20));
        QCOMPARE(ItemSceneRect(*canvas.item), QRectF(230, 170, 270, 180));

        // Inside the body after the resize, which now spans (230, 170) to (500, 350).
        canvas.press(QPointF(300, 250));
        canvas.moveHeld(QPointF(310, 255));
        canvas.release(QPointF(310, 255));
        QCOMPARE(ItemSceneRect(*canvas.item), QRectF(240, 175, 270, 180));
    }

    // The event type travels as a plain int, so the table needs no registered type for it.
    void grabberEventsThatEndAResize_data()
    {
        QTest::addColumn<int>("eventType");
        QTest::addColumn<bool>("stillResizing");
        QTest::addRow("release") << int(QEvent::GraphicsSceneMouseRelease) << false;
        QTest::addRow("double click") << int(QEvent::GraphicsSceneMouseDoubleClick) << false;
        QTest::addRow("hover enter") << int(QEvent::GraphicsSceneHoverEnter) << true;
        QTest::addRow("hover move") << int(QEvent::GraphicsSceneHoverMove) << true;
        QTest::addRow("hover leave") << int(QEvent::GraphicsSceneHoverLeave) << true;
    }

    // Starts a resize with a real press, then hands a single event straight to the handle to see
    // whether that event alone ends it.
    void grabberEventsThatEndAResize()
    {
        QFETCH(int, eventType);
        QFETCH(bool, stillResizing);
        CanvasFixture canvas;
        QVERIFY(canvas.show());
        canvas.item->SetSelectedState(true);
        canvas.press(canvas.grabberCentre(3));
        QVERIFY(canvas.item->IsResizing());

        CLASS_NV_GRABBER* grabber = canvas.item->GetGrabbers().at(3);
        const auto type = QEvent::Type(eventType);
        // sendEvent doesn't take ownership, so the event is held here and freed when the test
        // ends.
        std::unique_ptr<QEvent> event;
        if (type == QEvent::GraphicsSceneMouseRelease || type == QEvent::GraphicsSceneMouseDoubleClick) {
            auto* mouse = new QGraphicsSceneMouseEvent(type);
            mouse->setButton(Qt::LeftButton);
            // The middle of the 30-pixel handle, where the press landed. The distance is zero, so
            // the geometry check below holds whether or not the handler applies a last step.
            mouse->setPos(QPointF(15, 15));
            event.reset(mouse);
        } else {
            event.reset(new QGraphicsSceneHoverEvent(type));
        }
        // Delivered directly to the handle, without the scene looking up what lies under the
        // mouse.
        canvas.scene.sendEvent(grabber, event.get());
        QCOMPARE(canvas.item->IsResizing(), stillResizing);
        QCOMPARE(ItemSceneRect(*canvas.item), QRectF(200, 150, 300, 200));
    }

    void grabberLightsUpUnderTheMouse()
    {
        CanvasFixture canvas;
        QVERIFY(canvas.show());
        canvas.item->SetSelectedState(true);
        CLASS_NV_GRABBER* grabber = canvas.item->GetGrabbers().at(2);
        QCOMPARE(grabber->GetFillColor(), QColor(0, 0, 0));
        QCOMPARE(grabber->GetOutlineColor(), QColor(168, 167, 166));

        // Puts the mouse on empty scene first, so that the next move really enters the handle and
        // triggers a hover enter.
        canvas.hover(QPointF(100, 100));
        canvas.hover(canvas.grabberCentre(2));
        QCOMPARE(grabber->GetFillColor(), QColor(219, 112, 0));
        QCOMPARE(grabber->GetOutlineColor(), QColor(0, 0, 0));
        QVERIFY(!canvas.item->IsResizing());

        canvas.hover(QPointF(100, 100));
        QCOMPARE(grabber->GetFillColor(), QColor(0, 0, 0));
        QCOMPARE(grabber->GetOutlineColor(), QColor(168, 167, 166));
    }

    void itemPaintsFilledRectangleWithThickOutline()
    {
        CanvasFixture canvas(QPointF(100, 100), 200, 100);
        const QImage image = RenderScene(canvas.scene);
        QCOMPARE(image.pixelColor(200, 150), kFill);
        // The 4-pixel pen is centred on the edge.
        QCOMPARE(image.pixelColor(98, 150), kBorder);
        // The left edge is at x = 100, so the 4-pixel pen covers columns 98 to 101; 97 is still
        // background and 102 already fill.
        QCOMPARE(image.pixelColor(101, 150), kBorder);
        QCOMPARE(image.pixelColor(102, 150), kFill);
        QCOMPARE(image.pixelColor(97, 150), QColor(Qt::white));
        // The bottom edge is at y = 200, and row 201 is the last one the pen covers.
        QCOMPARE(image.pixelColor(200, 201), kBorder);

        canvas.item->SetSelectedState(true);
        const QImage selected = RenderScene(canvas.scene);
        // Centre of the bottom-right handle, black inside a grey ring.
        QCOMPARE(selected.pixelColor(300, 200), QColor(0, 0, 0));
        // The handle centred on (300, 200) reaches 15 up, so row 185 is its top outline.
        QCOMPARE(selected.pixelColor(300, 185), QColor(168, 167, 166));
    }

    void grabbersKeepAVisibleSize_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("viewSize");
        // 30 screen pixels, or 12 view pixels when that would be fewer.
        QTest::addRow("screen smaller than the view") << 2.0 << 60.0;
        QTest::addRow("one to one") << 1.0 << 30.0;
        // 30 * 406 / 720 is about 16.9 view pixels, still above the minimum of 12, so the handle
        // keeps its plain size.
        QTest::addRow("1280 x 720") << 406.0 / 720 << 30 * 406.0 / 720;
        // 30 * 406 / 1080 is about 11.3, just under the minimum, so 12 applies from this screen
        // size on.
        QTest::addRow("1920 x 1080") << kScale1920 << 12.0;
        QTest::addRow("7680 x 4320") << kScale7680 << 12.0;
        QTest::addRow("32768 x 32768") << kScale32768 << 12.0;
    }

    void grabbersKeepAVisibleSize()
    {
        QFETCH(qreal, scale);
        QFETCH(qreal, viewSize);
        // Dividing by the scale keeps the item at roughly (100, 100) to (400, 300) in the view at
        // every zoom, up to the fraction the casts drop.
        CanvasFixture canvas(QPointF(100, 100) / scale, qint64(300 / scale), qint64(200 / scale));
        canvas.zoom(scale);
        canvas.item->SetSelectedState(true);
        const qint64 w = canvas.item->GetWidth(), h = canvas.item->GetHeight();
        // Listed in handle-number order, since the loop below indexes by that number. The integer
        // halves match the truncation used when handles are placed.
        const QPointF anchors[] = {{0, 0},         {qreal(w / 2), 0}, {qreal(w), 0}, {qreal(w), qreal(h / 2)},
                                   {qreal(w), qreal(h)}, {qreal(w / 2), qreal(h)}, {0, qreal(h)}, {0, qreal(h / 2)}};
        for (CLASS_NV_GRABBER* grabber : canvas.item->GetGrabbers()) {
            const QRectF onScreen = canvas.view.transform().mapRect(grabber->sceneBoundingRect());
            // A tolerance is needed because the size is divided by the scale and then multiplied
            // by it again.
            QVERIFY2(qAbs(onScreen.width() - viewSize) < 1e-6 && qAbs(onScreen.height() - viewSize) < 1e-6,
                     qPrintable(QString::number(onScreen.width())));
            // A larger handle must grow around its anchor and not away from it, so the centre is
            // compared, not the corner.
            QCOMPARE(grabber->sceneBoundingRect().center(), canvas.item->pos() + anchors[grabber->GetGrabberNumber()]);
        }

        // A new scale resizes the handles the item has.
        canvas.zoom(1.0);
        QCOMPARE(canvas.item->GetGrabbers().first()->sceneBoundingRect().width(), kGrabberSize);
    }

    // On a 32768 x 32768 screen a pixel of the view is 80 screen pixels: a
    // press a few view pixels off the corner still takes the handle.
    void grabberDragOnLargestScreen()
    {
        CanvasFixture canvas(QPointF(8000, 8000), 8000, 6000);
        canvas.zoom(kScale32768);
        canvas.writeBackLikeThePage();
        QVERIFY(canvas.show());
        canvas.item->SetSelectedState(true);

        QWidget* viewport = canvas.view.viewport();
        // The offset is in view pixels. A handle 12 view pixels wide reaches 6 from the corner, so
        // 4 still hits it, whereas 30 screen pixels would be less than half a view pixel here.
        const QPoint press = canvas.toView(QPointF(16000, 14000)) + QPoint(4, -4);
        const QPoint release = press + QPoint(40, 25);
        // The expected change comes from the view's own mapping of both points: 40 and 25 view
        // pixels are about 3228.4 and 2017.7 screen pixels, of which the item takes 3228 and 2017.
        const QPointF moved = canvas.view.mapToScene(release) - canvas.view.mapToScene(press);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, press);
        QVERIFY(canvas.item->IsResizing());
        // Sent by hand because the fixture's helpers take scene points, while this test needs
        // exact view pixels.
        QMouseEvent move(QEvent::MouseMove, release, viewport->mapToGlobal(release), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, release);
        QVERIFY(!canvas.item->IsResizing());
        QCOMPARE(ItemSceneRect(*canvas.item),
                 QRectF(8000, 8000, 8000 + qint64(moved.x()), 6000 + qint64(moved.y())));
    }

    void outlineKeepsAVisibleWidth_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("viewWidth");
        QTest::addRow("one to one") << 1.0 << 4;
        QTest::addRow("half") << 0.5 << 2;
        // 4 * 0.094 is about 0.4 view pixels, too thin to see, so the minimum of 2 applies. At
        // half scale the pen reaches exactly 2 by itself.
        QTest::addRow("7680 x 4320") << kScale7680 << 2;
        QTest::addRow("32768 x 32768") << kScale32768 << 2;
    }

    void outlineKeepsAVisibleWidth()
    {
        QFETCH(qreal, scale);
        QFETCH(int, viewWidth);
        CanvasFixture canvas(QPointF(100, 100) / scale, qint64(300 / scale), qint64(200 / scale));
        canvas.zoom(scale);
        QVERIFY(canvas.show());
        // Grabs the real view, because the outline's width depends on the view's scale and
        // RenderScene draws without one.
        const QImage shot = canvas.shot();
        // Across the left edge, a quarter of the way down.
        const QPair<int, int> span = ColourSpan(shot, 150, 90, 110, kBorder);
        QVERIFY(span.first >= 0);
        const int width = span.second - span.first + 1;
        // One extra pixel is allowed, since an edge that falls between pixels can touch one more
        // column.
        QVERIFY2(width >= viewWidth && width <= viewWidth + 1, qPrintable(QString::number(width)));
        QCOMPARE(shot.pixelColor(150, 150), kFill);
    }

    void labelDrawnAtOneSizeAtAnyZoom_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addRow("one to one") << 1.0;
        QTest::addRow("1920 x 1080") << kScale1920;
        QTest::addRow("32768 x 32768") << kScale32768;
    }

    // On a tag of the output's colour at the rectangle's centre, the same
    // number of view pixels high whatever the zoom, in a readable colour.
    void labelDrawnAtOneSizeAtAnyZoom()
    {
        QFETCH(qreal, scale);
        CanvasFixture canvas(QPointF(100, 100) / scale, qint64(300 / scale), qint64(200 / scale));
        canvas.item->SetLabel(QStringLiteral("left"));
        QCOMPARE(canvas.item->GetLabel(), QStringLiteral("left"));
        canvas.zoom(scale);
        QVERIFY(canvas.show());
        const QImage shot = canvas.shot();

        // The rectangle is (100, 100) to (400, 300) in the view; its centre
        // column, away from the outline, runs through the tag.
        int top = -1, bottom = -1;
        // Starts and ends 5 pixels inside the rectangle, so the outline, which has the tag's
        // colour, isn't taken for the tag.
        for (int y = 105; y < 296; ++y) {
            // Two columns are sampled because a letter may hide the tag's colour in one of them on
            // some rows.
            if (shot.pixelColor(250, y) == kBorder || shot.pixelColor(235, y) == kBorder) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        QVERIFY(top >= 0);
        QFont font;
        font.setPixelSize(kLabelPixelSize);
        font.setBold(true);
        // The expected height is built from the same bold font at the same pixel size plus 3
        // pixels, so the test follows whatever font the platform supplies.
        const qreal tagHeight = QFontMetricsF(font).height() + 3;
        QVERIFY2(qAbs((bottom - top + 1) - tagHeight) <= 1.5, qPrintable(QStringLiteral("%1 to %2").arg(top).arg(bottom)));
        QVERIFY(qAbs((top + bottom) / 2.0 - 200) <= 1.5);
        // Its text, white on the red tag.
        QCOMPARE(ReadableTextColor(kBorder), QColor(Qt::white));
        // Counts nearly white pixels, since smoothed letter edges blend with the red. The low
        // threshold below only asks that text is there, whatever its shape.
        int textPixels = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = 200; x < 300; ++x) {
                const QColor c = shot.pixelColor(x, y);
                textPixels += c.red() > 240 && c.green() > 240 && c.blue() > 240;
            }
        }
        QVERIFY(textPixels > 10);
        // The fill around the tag.
        QCOMPARE(shot.pixelColor(250, top - 3), kFill);
        QCOMPARE(shot.pixelColor(250, bottom + 3), kFill);
    }

    void labelStaysInsideItsRectangle()
    {
        // 24 x 200 at (200, 150): the tag's row is 250.
        CanvasFixture canvas(QPointF(200, 150), 24, 200);
        canvas.item->SetLabel(QStringLiteral("a label far wider than the output"));
        QVERIFY(canvas.show());
        const QImage shot = canvas.shot();
        // The tag covers the rectangle's width at its centre and stops at its
        // edges: beyond the outline (2 pixels outside) is the view's white.
        QCOMPARE(shot.pixelColor(212, 200), kFill);
        // The outline covers columns 198 to 201 and 222 to 225, which leaves 202 to 221 inside.
        // All 20 columns over 9 rows must differ from the fill, 180 pixels in total.
        int covered = 0;
        for (int y = 246; y <= 254; ++y) {
            for (int x = 202; x <= 221; ++x)
                covered += shot.pixelColor(x, y) != kFill;
        }
        QVERIFY2(covered == 9 * 20, qPrintable(QString::number(covered)));
        // Outline and tag share this colour, so the span must run exactly from the outline's first
        // column to its last. A tag sticking out would widen it.
        QCOMPARE(ColourSpan(shot, 250, 190, 234, kBorder), qMakePair(198, 225));
        for (const int x : {196, 197, 226, 227, 228}) {
            for (int y = 240; y < 260; ++y)
                QVERIFY2(shot.pixelColor(x, y) == QColor(Qt::white), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    }

    void labelTextReadsOnEveryOutputColour()
    {
        QList<QColor> colours = CanvasGeometry::OutputPalette();
        // Mid greys are the hard cases, because black and white text both lose contrast there; the
        // palette alone might not include them.
        colours << Qt::black << Qt::white << QColor(128, 128, 128) << QColor(119, 119, 119);
        for (const QColor& colour : qAsConst(colours)) {
            const QColor text = ReadableTextColor(colour);
            QVERIFY2(ContrastRatio(text, colour) >= 4.5, qPrintable(colour.name()));
        }
    }

    void screenItemFollowsItsPicture()
    {
        CLASS_NV_GRAPHICS_ITEM_SCREEN screen(QColor("#A8A7A6"));
        QVERIFY(screen.boundingRect().isEmpty());
        QVERIFY(screen.acceptHoverEvents());

        QGraphicsScene scene(0, 0, 200, 150);
        scene.addItem(&screen);
        screen.setPos(30, 20);
        const QImage picture = TestSupport::MakePatternImage(120, 90);
        screen.SetPixmap(QPixmap::fromImage(picture));
        // The rectangle is the picture's own size and starts at the item's origin, without room
        // for the outline.
        QCOMPARE(screen.boundingRect(), QRectF(0, 0, 120, 90));
        QCOMPARE(scene.itemsBoundingRect().size(), QSizeF(120, 90));

        const QImage image = RenderScene(scene);
        // Pixel for pixel from the item's origin, inside the outline.
        for (const QPoint& p : {QPoint(10, 10), QPoint(57, 33), QPoint(117, 87)})
            QCOMPARE(image.pixelColor(p + QPoint(30, 20)), picture.pixelColor(p));
        // The dashed outline along the top edge: a dash, then a gap.
        QCOMPARE(image.pixelColor(35, 19), QColor("#A8A7A6"));
        // The item's top edge is at y = 20, so row 19 lies just above the picture. Columns 35 and
        // 50 are 5 and 20 pixels along the edge.
        QCOMPARE(image.pixelColor(50, 19), QColor(Qt::white));

        // This pixmap's contents are uninitialised, which doesn't matter because only its size is
        // checked and it is never drawn.
        screen.SetPixmap(QPixmap(40, 25));
        QCOMPARE(screen.boundingRect(), QRectF(0, 0, 40, 25));
        screen.SetPixmap(QPixmap());
        QVERIFY(screen.boundingRect().isEmpty());
        // A scene deletes the items still in it when it is destroyed. This item lives on the
        // stack, so it has to be taken out first.
        scene.removeItem(&screen);
    }

    void screenItemStretchesAReducedPictureOverTheScreen()
    {
        CLASS_NV_GRAPHICS_ITEM_SCREEN screen(QColor("#A8A7A6"));
        QGraphicsScene scene(0, 0, 200, 150);
        scene.addItem(&screen);
        // Two flat halves at a quarter of the screen's resolution.
        QImage reduced(30, 20, QImage::Format_ARGB32);
        reduced.fill(qRgb(10, 120, 200));
        for (int y = 0; y < 20; ++y) {
            for (int x = 15; x < 30; ++x)
                reduced.setPixel(x, y, qRgb(230, 40, 40));
        }
        // The second argument sets the size shown, so the 30 x 20 picture is stretched by 4 and
        // the seam at column 15 lands at x = 60. The probes at 55 and 65 keep clear of it, where
        // smoothing could mix the colours.
        screen.SetPixmap(QPixmap::fromImage(reduced), QSize(120, 80));
        QCOMPARE(screen.boundingRect(), QRectF(0, 0, 120, 80));

        const QImage image = RenderScene(scene);
        for (const QPoint& p : {QPoint(10, 10), QPoint(55, 70)})
            QCOMPARE(image.pixelColor(p), QColor(10, 120, 200));
        for (const QPoint& p : {QPoint(65, 10), QPoint(115, 75)})
            QCOMPARE(image.pixelColor(p), QColor(230, 40, 40));
        scene.removeItem(&screen);
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The moc file is
// included after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestCanvasItems)
#include "tst_canvasitems.moc"

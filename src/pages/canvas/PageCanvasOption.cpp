// The canvas page's construction, its views and the screen size.
#include "pages/canvas/PageCanvasOption.h"

#include "canvas_items/ClassNvOutputSettingsWidget.h"
#include "canvas_items/ClassSourceItem.h"
#include "engine/canvas/CanvasEdits.h"
#include "engine/canvas/CanvasPlacement.h"
#include "engine/canvas/CanvasTrace.h"
#include "engine/export/FileNames.h"
#include "engine/trace/Trace.h"
#include "pages/canvas/CanvasSteps.h"
#include "widgets/EnabledWatch.h"
#include "widgets/VideoFrames.h"
#include "widgets/ViewZoom.h"

#include <QIcon>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>

namespace {

// How long the view must rest before its detail is made, and the most pixels
// the detail may have (a 4K view's worth at 100 %, more zoomed out).
constexpr int kDetailDelayMs = 80;
// This is 16,777,216 pixels: a visible part of 3840 x 2160 (8,294,400) is within it, one of 7680 x
// 4320 (33,177,600) is not.
constexpr qint64 kMaxDetailPixels = qint64(16) << 20;

} // namespace

// The controls get their ranges and connections first, then ShowSetup runs, and the history starts
// last, from the set-up and picture as they stand by then.
PAGE_CANVAS_OPTION::PAGE_CANVAS_OPTION(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
    , m_History(Canvas::Setup(), CanvasSteps::Name)
    , m_ScreenItem(QColor("#A8A7A6"))
{
    setupUi(this);
    InitButtonsIcons();
    // The first column scrolls on its own where the window is too low for
    // it, so the wall, its frame slider and the bar under it stay in view.
    // Its height is left out of the rows' sizes (else it would take height
    // from the wall's view), and its bar is always there, so the controls
    // and the thumbnail keep the width they have without it. A clip's long
    // read-out is cut at the column's edge (whole in its tip), not widening it.
    labelImageSizeSource->setMinimumWidth(1);
    scrollAreaSourceColumn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    scrollAreaSourceColumn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollAreaSourceColumn->setMinimumHeight(120);
    // The bar's width is added to what the contents need, since the bar would otherwise cover part
    // of them.
    scrollAreaSourceColumn->setFixedWidth(scrollAreaSourceColumnContents->minimumSizeHint().width()
                                          + scrollAreaSourceColumn->verticalScrollBar()->sizeHint().width());
    // The group is a member that also has a Qt parent. Members are destroyed before the QWidget
    // base deletes the page's children, so the group has left its parent by then and is not
    // deleted a second time.
    m_OutputButtonGroup.setParent(LayoutVBoxOutputButtons);

    // A label and the prefix end up in file names, so both fields take only
    // what may stand in one.
    const QRegularExpression fileNamePart(QString::fromLatin1(kFileNamePartPattern));
    // Each validator belongs to its field and goes with it. It judges typing; text set from code
    // is not held to it.
    lineEditOutputLabel->setValidator(new QRegularExpressionValidator(fileNamePart, lineEditOutputLabel));
    lineEditBaseName->setValidator(new QRegularExpressionValidator(fileNamePart, lineEditBaseName));
    // textChanged also fires for text set from code, unless the field's signals are blocked, where
    // textEdited would report typing alone.
    connect(lineEditOutputLabel, &QLineEdit::textChanged, this, [this](const QString& i_Text) {
        m_Setup.nextLabel = i_Text;
        NoteSetupChange();
    });
    connect(lineEditBaseName, &QLineEdit::textChanged, this, [this](const QString& i_Text) {
        m_Setup.prefix = i_Text;
        NoteSetupChange();
    });

    spinBoxScreenSizeH->setRange(Canvas::kMinScreenSide, Canvas::kMaxScreenSide);
    spinBoxScreenSizeV->setRange(Canvas::kMinScreenSide, Canvas::kMaxScreenSide);
    // A typed size counts once typing is finished (Enter, focus out; the
    // arrows and the wheel give whole values): on the way to 7680 the box
    // holds 768, and every output off such a screen would be moved.
    spinBoxScreenSizeH->setKeyboardTracking(false);
    spinBoxScreenSizeV->setKeyboardTracking(false);
    // Qt 5 has valueChanged for an int and for a string, so the one meant must be named.
    const auto spinValueChanged = qOverload<int>(&QSpinBox::valueChanged);
    // The slot takes no value and reads both boxes, so it serves a change of either.
    connect(spinBoxScreenSizeH, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeScreenSize);
    connect(spinBoxScreenSizeV, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeScreenSize);

    graphicsViewScreen->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    graphicsViewScreen->setScene(&m_ScreenScene);
    m_ScreenScene.addItem(&m_ScreenItem);
    // Items of equal z value are drawn in the order they were added, so the detail comes after the
    // preview in order to cover it.
    m_ScreenScene.addItem(&m_ScreenDetail);
    m_ScreenDetail.hide();
    // The left button drags outputs; the middle one pans.
    m_ScreenZoom = new ViewZoom(graphicsViewScreen, false);
    m_ScreenDetailTimer.setSingleShot(true);
    m_ScreenDetailTimer.setInterval(kDetailDelayMs);
    connect(&m_ScreenDetailTimer, &QTimer::timeout, this, &PAGE_CANVAS_OPTION::ShowScreenDetail);
    // The handles follow the zoom at once, the detail only when the view has rested: start() on a
    // running timer begins its 80 ms anew, so a run of wheel steps makes one detail, after the
    // last.
    connect(m_ScreenZoom, &ViewZoom::Changed, this, [this] {
        ScaleOutputHandles();
        m_ScreenDetailTimer.start();
    });

    graphicsViewSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsViewSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsViewSource->setScene(&m_SourceScene);
    m_SourceScene.addItem(&m_SourcePixmapItem);
    // A set-up read before the page was first shown fits the picture into a
    // view not laid out yet; the view's real size comes later, by itself.
    graphicsViewSource->viewport()->installEventFilter(this);

    // A spin box begins with the range 0 to 99 and clamps any value beyond it, so the ranges are
    // set here, ahead of ShowSetup.
    InitPictureControls();
    InitOutputControls();

    labelOutputNameWarning->hide();
    labelScreenImageWarning->hide();
    labelColor->setFixedSize(50, 25);
    ShowSetup();

    connect(new EnabledWatch(pushButtonSave), &EnabledWatch::EnabledChanged, this,
            &PAGE_CANVAS_OPTION::SaveImagesEnabledChanged);
    connect(new EnabledWatch(pushButtonExportVideo), &EnabledWatch::EnabledChanged, this,
            &PAGE_CANVAS_OPTION::ExportVideoEnabledChanged);
    m_Frames = new VideoFrames(videoFrameBar, m_Busy, this);
    connect(m_Frames, &VideoFrames::frameDecoded, this, &PAGE_CANVAS_OPTION::TakeFrame);
    m_History.Start(m_Setup, m_Picture);
}

PAGE_CANVAS_OPTION::~PAGE_CANVAS_OPTION() = default;

void PAGE_CANVAS_OPTION::InitButtonsIcons()
{
    const struct
    {
        QPushButton* button;
        const char* icon;
    } icons[] = {
        {pushButtonPosTopLeft, ":/icons/Icones_Options/pos-top-left.png"},
        {pushButtonPosTopCenter, ":/icons/Icones_Options/pos-top-center.png"},
        {pushButtonPosTopRight, ":/icons/Icones_Options/pos-top-right.png"},
        {pushButtonPosCenterLeft, ":/icons/Icones_Options/pos-center-left.png"},
        {pushButtonPosCenter, ":/icons/Icones_Options/pos-center.png"},
        {pushButtonPosCenterRight, ":/icons/Icones_Options/pos-center-right.png"},
        {pushButtonPosBottomLeft, ":/icons/Icones_Options/pos-bottom-left.png"},
        {pushButtonPosBottomCenter, ":/icons/Icones_Options/pos-bottom-center.png"},
        {pushButtonPosBottomRight, ":/icons/Icones_Options/pos-bottom-right.png"},
        {pushButtonQuarterSize, ":/icons/Icones_Options/quarter-size.png"},
        {pushButtonFullSizeV, ":/icons/Icones_Options/full-size-v.png"},
        {pushButtonFullSizeH, ":/icons/Icones_Options/full-size-h.png"},
        {pushButtonFullSize, ":/icons/Icones_Options/full-size.png"},
    };
    for (const auto& entry : icons)
        entry.button->setIcon(QIcon(QString::fromLatin1(entry.icon)));
}

// Fills the two button groups and gives each button its row number as id. The groups hand that
// number to the slots, so moving a row changes what its button sends.
void PAGE_CANVAS_OPTION::InitOutputControls()
{
    const struct
    {
        QPushButton* button;
        // QT_TR_NOOP only marks the text for translation; the tr() in the loops below looks it up.
        const char* toolTip;
    } positionButtons[] = {
        {pushButtonPosTopLeft, QT_TR_NOOP("Top left")},
        {pushButtonPosTopCenter, QT_TR_NOOP("Top center")},
        {pushButtonPosTopRight, QT_TR_NOOP("Top right")},
        {pushButtonPosCenterLeft, QT_TR_NOOP("Middle left")},
        {pushButtonPosCenter, QT_TR_NOOP("Middle center")},
        {pushButtonPosCenterRight, QT_TR_NOOP("Middle right")},
        {pushButtonPosBottomLeft, QT_TR_NOOP("Bottom left")},
        {pushButtonPosBottomCenter, QT_TR_NOOP("Bottom center")},
        {pushButtonPosBottomRight, QT_TR_NOOP("Bottom right")},
    },
      sizeButtons[] = {
          {pushButtonQuarterSize, QT_TR_NOOP("Half of the screen width and height")},
          {pushButtonFullSizeV, QT_TR_NOOP("Full screen height")},
          {pushButtonFullSizeH, QT_TR_NOOP("Full screen width")},
          {pushButtonFullSize, QT_TR_NOOP("Full screen")},
      };
    // The position buttons get 0 (top left) to 8 (bottom right), row by row, so the centre is 4.
    int id = 0;
    for (const auto& entry : positionButtons) {
        entry.button->setToolTip(tr(entry.toolTip));
        m_OutputPosButtonGroup.addButton(entry.button, id++);
    }
    // idClicked reports the user's clicks; checking a button from code does not come through here.
    connect(&m_OutputPosButtonGroup, &QButtonGroup::idClicked, this, &PAGE_CANVAS_OPTION::SLOT_ChangeCurrentOutputPos);
    // The sizes count from 0 again: their group is separate, so its ids cannot clash with those of
    // the positions.
    id = 0;
    for (const auto& entry : sizeButtons) {
        entry.button->setToolTip(tr(entry.toolTip));
        m_OutputSizeButtonGroup.addButton(entry.button, id++);
    }
    connect(&m_OutputSizeButtonGroup, &QButtonGroup::idClicked, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeCurrentOutputSize);
}

void PAGE_CANVAS_OPTION::InitPictureControls()
{
    const auto spinValueChanged = qOverload<int>(&QSpinBox::valueChanged);
    for (QSpinBox* crop : {spinBoxCropLeft, spinBoxCropTop, spinBoxCropRight, spinBoxCropBottom}) {
        // With the range 0 to 0 no crop can be entered until a wider range is set.
        crop->setRange(0, 0);
        connect(crop, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ModifyCropping);
    }

    // In these groups the id is the mode's own enum value, so it can be cast back to the mode and
    // the order in which the buttons are added does not matter.
    m_BackgroundButtonGroup.addButton(radioButtonColor, static_cast<int>(Canvas::Background::Colour));
    m_BackgroundButtonGroup.addButton(radioButtonTransparency, static_cast<int>(Canvas::Background::Transparent));
    connect(&m_BackgroundButtonGroup, &QButtonGroup::idClicked, this,
            &PAGE_CANVAS_OPTION::SLOT_ModifyScreenBackgroundMode);

    m_ImageSizeButtonGroup.addButton(fullscreenRadioButton, static_cast<int>(Canvas::SizeMode::Fullscreen));
    m_ImageSizeButtonGroup.addButton(originalSizeRadioButton, static_cast<int>(Canvas::SizeMode::OneToOne));
    m_ImageSizeButtonGroup.addButton(customSizeRadioButton, static_cast<int>(Canvas::SizeMode::Custom));
    m_ImageSizeButtonGroup.addButton(fitRadioButton, static_cast<int>(Canvas::SizeMode::Fit));
    m_ImageSizeButtonGroup.addButton(fillRadioButton, static_cast<int>(Canvas::SizeMode::Fill));
    spinBoxCustomSizeWidth->setRange(0, CanvasPlacement::kMaxCustomSize);
    spinBoxCustomSizeHeight->setRange(0, CanvasPlacement::kMaxCustomSize);
    connect(pushButtonLocker, &QPushButton::clicked, this, &PAGE_CANVAS_OPTION::SLOT_ChangeButtonLockerState);
    connect(&m_ImageSizeButtonGroup, &QButtonGroup::idClicked, this,
            &PAGE_CANVAS_OPTION::SLOT_ModifyImageSizeInScreenMode);
    connect(spinBoxCustomSizeWidth, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeImageSizeInScreen);
    connect(spinBoxCustomSizeHeight, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeImageSizeInScreen);

    m_ImagePositionButtonGroup.addButton(centeredRadioButton, static_cast<int>(Canvas::PositionMode::Centered));
    m_ImagePositionButtonGroup.addButton(customPosRadioButton, static_cast<int>(Canvas::PositionMode::Custom));
    // Positions share the upper bound of the custom size, and none below 0 can be entered.
    spinBoxCustomPosX->setRange(0, CanvasPlacement::kMaxCustomSize);
    spinBoxCustomPosY->setRange(0, CanvasPlacement::kMaxCustomSize);
    connect(&m_ImagePositionButtonGroup, &QButtonGroup::idClicked, this,
            &PAGE_CANVAS_OPTION::SLOT_ModifyImagePositionInScreenMode);
    connect(spinBoxCustomPosX, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeImagePositionInScreen);
    connect(spinBoxCustomPosY, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeImagePositionInScreen);

    horizontalSliderQuality->setRange(Canvas::kMinQuality, Canvas::kMaxQuality);
}

void PAGE_CANVAS_OPTION::TraceCanvasError(const char* i_Function, int i_Line, const QString& i_Message)
{
    TraceError(CanvasTraceText(i_Function, i_Line, i_Message), 0);
}

// To be called after a change to m_Setup. It does two separate things: it offers the state to the
// history, and it emits SetupChanged if the set-up differs from the one last announced.
void PAGE_CANVAS_OPTION::NoteSetupChange()
{
    // Comes before the test for equality because the picture and the flag for an edit under way
    // are handed over as well: a call after a drag has ended reaches the history even if the
    // set-up is the same. While m_ShowingHistory is set nothing is recorded, yet the change is
    // still announced.
    if (!m_ShowingHistory)
        m_History.Record(m_Setup, m_Picture, IsDraggingOutput() || EditHistory::IsEditing(this));
    if (m_Setup == m_AnnouncedSetup)
        return;
    // Stored before the signal goes out, so a listener that leads back here with the same set-up
    // is stopped by the test above instead of looping.
    m_AnnouncedSetup = m_Setup;
    emit SetupChanged();
}

bool PAGE_CANVAS_OPTION::IsDraggingOutput() const
{
    // Asks the items themselves each time, so there is no flag here to reset when a drag ends or
    // an item is removed.
    for (const CLASS_SOURCE_ITEM* item : m_OutputItems) {
        if (item->IsMoving() || item->IsResizing())
            return true;
    }
    return false;
}

void PAGE_CANVAS_OPTION::Undo()
{
    if (!m_History.CanUndo())
        return;
    // The history steps back first, and the page then shows the state it has arrived at.
    m_History.Undo();
    ShowHistoryState();
}

void PAGE_CANVAS_OPTION::Redo()
{
    if (!m_History.CanRedo())
        return;
    m_History.Redo();
    ShowHistoryState();
}

void PAGE_CANVAS_OPTION::FitScreenView()
{
    // One scene unit is one pixel of the screen, with the origin at its top left. Without a
    // rectangle of its own, a scene grows to hold its items, and one reaching over the edge would
    // change what is fitted.
    m_ScreenScene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(m_Setup.screen)));
    // Fitted again unless the user zoomed.
    m_ScreenZoom->SetFitRect(m_ScreenScene.sceneRect());
    // Fitting can change the view's scale, on which the size of the handles depends.
    ScaleOutputHandles();
}

void PAGE_CANVAS_OPTION::ScaleOutputHandles()
{
    // m11 is the view's horizontal scale: 0.25 when a screen 7680 wide is shown over 1920 units.
    for (CLASS_SOURCE_ITEM* item : qAsConst(m_OutputItems))
        item->SetViewScale(graphicsViewScreen->transform().m11());
}

// Covers the visible part of the preview with a piece rendered for that part alone, when the view
// is zoomed in beyond what the preview can show sharply. In every other case the preview is left
// to be seen by itself.
void PAGE_CANVAS_OPTION::ShowScreenDetail()
{
    // A call from elsewhere takes the place of one still waiting on the timer.
    m_ScreenDetailTimer.stop();
    // Preview pixels for each screen pixel: a preview 1920 wide of a screen 7680 wide gives 0.25,
    // and up to that zoom the preview has pixels enough. The 1.0 avoids a division by zero for a
    // screen without width.
    const double previewScale =
        m_Setup.screen.width() > 0 ? double(m_PreviewSize.width()) / m_Setup.screen.width() : 1.0;
    // toAlignedRect rounds outwards, so pixels seen only in part at the edges are included; the
    // intersection then cuts off what lies outside the screen.
    const QRect visible = m_ScreenZoom->VisibleSceneRect().toAlignedRect() & QRect(QPoint(0, 0), m_Setup.screen);
    if (m_Picture.isNull() || m_ScreenZoom->IsFitted() || m_ScreenZoom->Zoom() <= previewScale || visible.isEmpty()
        || qint64(visible.width()) * visible.height() > kMaxDetailPixels) {
        m_ScreenDetail.hide();
        // Hiding alone would keep the last detail in memory, up to 64 MiB at four bytes a pixel.
        m_ScreenDetail.setPixmap(QPixmap());
        return;
    }
    const QImage part = CanvasRendering::RenderScreenRect(m_ScreenPicture, m_ScreenLayout, visible);
    // An earlier detail may belong to another part of the screen, so it is hidden rather than left
    // showing.
    if (part.isNull()) {
        m_ScreenDetail.hide();
        return;
    }
    m_ScreenDetail.setPixmap(QPixmap::fromImage(part));
    // The rectangle is already in scene units, so its corner serves as the position without
    // conversion.
    m_ScreenDetail.setPos(visible.topLeft());
    m_ScreenDetail.show();
}

QSize PAGE_CANVAS_OPTION::PreviewSizeForView() const
{
    // The viewport's size is in logical units and the preview needs device pixels: 1200 x 800 at a
    // ratio of 2 asks for 2400 x 1600.
    const QSize available = graphicsViewScreen->viewport()->size() * graphicsViewScreen->devicePixelRatioF();
    return CanvasRendering::PreviewSize(m_Setup.screen, available);
}

// The view may have been given its real size only now, so the fit is done again. The preview is
// made anew only if that size calls for another one; showing the page again unchanged renders
// nothing.
void PAGE_CANVAS_OPTION::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FitScreenView();
    ShowColorSwatch(labelColor->size());
    if (PreviewSizeForView() != m_PreviewSize)
        RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitScreenView();
    // The preview is made for the view's size.
    if (PreviewSizeForView() != m_PreviewSize)
        RefreshScreenImage();
}

bool PAGE_CANVAS_OPTION::eventFilter(QObject* i_Watched, QEvent* i_Event)
{
    if (i_Watched == graphicsViewSource->viewport() && i_Event->type() == QEvent::Resize)
        FitSourceView();
    // The event is passed on, not consumed: returning true would keep the resize from the view
    // itself.
    return QWidget::eventFilter(i_Watched, i_Event);
}

void PAGE_CANVAS_OPTION::SLOT_ChangeScreenSize()
{
    // Changed first, because the ranges and rectangles below are taken from m_Setup.
    Canvas::SetScreen(m_Setup, QSize(spinBoxScreenSizeH->value(), spinBoxScreenSizeV->value()));
    // Widgets and outputs share their index, so widget i is shown the rectangle of output i.
    for (int i = 0; i < m_OutputSettingsWidgets.size(); ++i) {
        {
            // A range that moves a value would report an edit of an output
            // that is about to be shown anew.
            const QSignalBlocker blocker(m_OutputSettingsWidgets.at(i));
            m_OutputSettingsWidgets.at(i)->SetRanges(0, m_Setup.screen.width(), 0, m_Setup.screen.height(), 0,
                                                     m_Setup.screen.width(), 0, m_Setup.screen.height());
        }
        // The inner braces have ended the blocking by now, so it covers the change of ranges and
        // nothing after it.
        ShowOutputRect(i);
    }
    // Done once after the loop, when every output has been shown in its new place.
    RefreshScreenImage();
}

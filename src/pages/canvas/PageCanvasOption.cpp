#include "pages/canvas/PageCanvasOption.h"

#include "canvas_items/ClassNvOutputSettingsWidget.h"
#include "canvas_items/ClassNvPushOutputButton.h"
#include "canvas_items/ClassSourceItem.h"
#include "engine/canvas/CanvasGeometry.h"
#include "engine/canvas/CanvasManifest.h"
#include "engine/canvas/CanvasPlacement.h"
#include "engine/canvas/CanvasTrace.h"
#include "engine/export/FileNames.h"
#include "engine/picture/PictureLoader.h"
#include "engine/trace/Trace.h"
#include "widgets/EnabledWatch.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressDialog.h"
#include "widgets/WholeText.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QPixmap>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QUrl>

#include <limits>

namespace {

const QColor kOutputFillColor(0, 0, 0, 30);

const char* const kLabelTakenWarning = QT_TRANSLATE_NOOP("PAGE_CANVAS_OPTION",
                                                         "This output name already exists, it cannot be added.");
const char* const kLabelCharactersWarning = QT_TRANSLATE_NOOP(
    "PAGE_CANVAS_OPTION", "This output name may only hold up to %1 letters, digits, underscores, hyphens, "
                          "full stops and blanks, it cannot be added.");

// A label from a file as a message quotes it: a hand-edited one may be of
// any length.
QString QuotedLabel(const QString& i_Label)
{
    constexpr int kShown = 40;
    const QString shown = i_Label.size() > kShown ? i_Label.left(kShown) + QStringLiteral("...") : i_Label;
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// The longest side of the source view's pixmap.
constexpr int kSourcePreviewSide = 2048;

} // namespace

// Reports an impossible case with the place it was found at.
#define CANVAS_TRACE_ERROR(message) TraceCanvasError(__func__, __LINE__, message)

PAGE_CANVAS_OPTION::PAGE_CANVAS_OPTION(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
    , m_SourceScene()
    , m_SourcePixmapItem()
    , m_SourceImage()
    , m_CroppedSourceImage()
    , m_SourceImageWidth(0)
    , m_SourceImageHeight(0)
    , m_PicturePath()
    , m_ScreenScene()
    , m_ScreenItem(QColor("#A8A7A6"))
    , m_OutputItems()
    , m_ScreenPicture()
    , m_ScreenLayout()
    , m_PreviewSize()
    , m_ScreenWidth(1920)
    , m_ScreenHeight(1080)
    , m_ImageWidthInScreen(1920)
    , m_ImageHeightInScreen(1080)
    , m_BackgroundButtonGroup()
    , m_BackgroundColor(Qt::white)
    , m_ScreenBackgroundColor(Qt::white)
    , m_BackgroundMode(0)
    , m_ImageSizeButtonGroup()
    , m_ImageSizeMode(0)
    , m_ImagePositionButtonGroup()
    , m_ImagePositionMode(0)
    , m_ImagePosX(0)
    , m_ImagePosY(0)
    , m_OutputCount(0)
    , m_OutputButtons()
    , m_OutputButtonGroup()
    , m_OutputSettingsWidgets()
    , m_OutputColors()
    , m_OutputPosButtonGroup()
    , m_OutputSizeButtonGroup()
{
    setupUi(this);
    InitButtonsIcons();
    m_OutputButtonGroup.setParent(LayoutVBoxOutputButtons);

    // A label and the prefix end up in file names, so both fields take only
    // what may stand in one.
    const QRegularExpression fileNamePart(QString::fromLatin1(kFileNamePartPattern));
    lineEditOutputLabel->setValidator(new QRegularExpressionValidator(fileNamePart, lineEditOutputLabel));
    lineEditBaseName->setValidator(new QRegularExpressionValidator(fileNamePart, lineEditBaseName));

    spinBoxScreenSizeH->setValue(m_ScreenWidth);
    spinBoxScreenSizeV->setValue(m_ScreenHeight);
    spinBoxScreenSizeH->setMinimum(400);
    spinBoxScreenSizeV->setMinimum(400);
    // A typed size counts once typing is finished (Enter, focus out; the
    // arrows and the wheel give whole values): on the way to 7680 the box
    // holds 768, and every output off such a screen would be moved.
    spinBoxScreenSizeH->setKeyboardTracking(false);
    spinBoxScreenSizeV->setKeyboardTracking(false);
    const auto spinValueChanged = qOverload<int>(&QSpinBox::valueChanged);
    connect(spinBoxScreenSizeH, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeScreenSize);
    connect(spinBoxScreenSizeV, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeScreenSize);

    graphicsViewScreen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsViewScreen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsViewScreen->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    graphicsViewScreen->setScene(&m_ScreenScene);
    m_ScreenScene.addItem(&m_ScreenItem);

    graphicsViewSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsViewSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsViewSource->setScene(&m_SourceScene);
    m_SourceScene.addItem(&m_SourcePixmapItem);

    m_OutputColors = CanvasGeometry::OutputPalette();

    horizontalSliderQuality->setValue(100);
    UpdateButtonsState();
    lineEditOutputLabel->setText(GetDefaultOutputLabel());

    for (QSpinBox* crop : {spinBoxCropLeft, spinBoxCropTop, spinBoxCropRight, spinBoxCropBottom})
        crop->setRange(0, 0);
    frameCropSettings->setEnabled(false);
    for (QSpinBox* crop : {spinBoxCropLeft, spinBoxCropTop, spinBoxCropRight, spinBoxCropBottom})
        connect(crop, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ModifyCropping);

    m_BackgroundButtonGroup.addButton(radioButtonColor, 0);
    m_BackgroundButtonGroup.addButton(radioButtonTransparency, 1);
    labelColor->setFixedSize(50, 25);
    ShowColorSwatch(QSize(50, 25));
    toolButtonColor->setEnabled(true);
    connect(&m_BackgroundButtonGroup, &QButtonGroup::idClicked, this,
            &PAGE_CANVAS_OPTION::SLOT_ModifyScreenBackgroundMode);

    m_ImageSizeButtonGroup.addButton(fullscreenRadioButton, 0);
    m_ImageSizeButtonGroup.addButton(originalSizeRadioButton, 1);
    m_ImageSizeButtonGroup.addButton(customSizeRadioButton, 2);
    spinBoxCustomSizeWidth->setRange(0, CanvasPlacement::kMaxCustomSize);
    spinBoxCustomSizeHeight->setRange(0, CanvasPlacement::kMaxCustomSize);
    spinBoxCustomSizeWidth->setEnabled(false);
    spinBoxCustomSizeHeight->setEnabled(false);
    pushButtonLocker->setEnabled(false);
    pushButtonLocker->setIcon(QIcon(QStringLiteral(":/locker/locker-open.png")));
    pushButtonLocker->setChecked(false);
    connect(pushButtonLocker, &QPushButton::clicked, this, &PAGE_CANVAS_OPTION::SLOT_ChangeButtonLockerState);
    connect(&m_ImageSizeButtonGroup, &QButtonGroup::idClicked, this,
            &PAGE_CANVAS_OPTION::SLOT_ModifyImageSizeInScreenMode);
    connect(spinBoxCustomSizeWidth, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeImageSizeInScreen);
    connect(spinBoxCustomSizeHeight, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeImageSizeInScreen);

    m_ImagePositionButtonGroup.addButton(centeredRadioButton, 0);
    m_ImagePositionButtonGroup.addButton(customPosRadioButton, 1);
    spinBoxCustomPosX->setRange(0, CanvasPlacement::kMaxCustomSize);
    spinBoxCustomPosY->setRange(0, CanvasPlacement::kMaxCustomSize);
    spinBoxCustomPosX->setEnabled(false);
    spinBoxCustomPosY->setEnabled(false);
    connect(&m_ImagePositionButtonGroup, &QButtonGroup::idClicked, this,
            &PAGE_CANVAS_OPTION::SLOT_ModifyImagePositionInScreenMode);
    connect(spinBoxCustomPosX, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeImagePositionInScreen);
    connect(spinBoxCustomPosY, spinValueChanged, this, &PAGE_CANVAS_OPTION::SLOT_ChangeImagePositionInScreen);

    const struct
    {
        QPushButton* button;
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
    int id = 0;
    for (const auto& entry : positionButtons) {
        entry.button->setToolTip(tr(entry.toolTip));
        m_OutputPosButtonGroup.addButton(entry.button, id++);
    }
    connect(&m_OutputPosButtonGroup, &QButtonGroup::idClicked, this, &PAGE_CANVAS_OPTION::SLOT_ChangeCurrentOutputPos);
    id = 0;
    for (const auto& entry : sizeButtons) {
        entry.button->setToolTip(tr(entry.toolTip));
        m_OutputSizeButtonGroup.addButton(entry.button, id++);
    }
    connect(&m_OutputSizeButtonGroup, &QButtonGroup::idClicked, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeCurrentOutputSize);

    labelOutputNameWarning->hide();
    labelOutputNameWarning->setText(tr(kLabelTakenWarning));
    labelScreenImageWarning->hide();

    connect(new EnabledWatch(pushButtonSave), &EnabledWatch::EnabledChanged, this,
            &PAGE_CANVAS_OPTION::SaveImagesEnabledChanged);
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

void PAGE_CANVAS_OPTION::TraceCanvasError(const char* i_Function, int i_Line, const QString& i_Message)
{
    TraceError(CanvasTraceText(i_Function, i_Line, i_Message), 0);
}

// ---------------------------------------------------------------------------
// Page and views

void PAGE_CANVAS_OPTION::FitScreenView()
{
    m_ScreenScene.setSceneRect(0, 0, m_ScreenWidth, m_ScreenHeight);
    graphicsViewScreen->fitInView(m_ScreenScene.sceneRect(), Qt::KeepAspectRatio);
    for (CLASS_SOURCE_ITEM* item : qAsConst(m_OutputItems))
        item->SetViewScale(graphicsViewScreen->transform().m11());
}

QSize PAGE_CANVAS_OPTION::PreviewSizeForView() const
{
    const QSize available = graphicsViewScreen->viewport()->size() * graphicsViewScreen->devicePixelRatioF();
    return CanvasRendering::PreviewSize(QSize(m_ScreenWidth, m_ScreenHeight), available);
}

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
    graphicsViewSource->fitInView(m_SourceScene.sceneRect(), Qt::KeepAspectRatio);
    // The preview is made for the view's size.
    if (PreviewSizeForView() != m_PreviewSize)
        RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::SLOT_ChangeScreenSize()
{
    m_ScreenWidth = spinBoxScreenSizeH->value();
    m_ScreenHeight = spinBoxScreenSizeV->value();
    SLOT_ModifyImageSizeInScreenMode(m_ImageSizeMode);
    if (m_OutputCount == 0) {
        RefreshScreenImage();
        return;
    }
    for (int i = 0; i < m_OutputCount; ++i) {
        {
            // A range that moves a value would run the edit slots against an
            // output that is about to be placed anew.
            const QSignalBlocker blocker(m_OutputSettingsWidgets.at(i));
            m_OutputSettingsWidgets.at(i)->SetRanges(0, m_ScreenWidth, 0, m_ScreenHeight, 0, m_ScreenWidth, 0,
                                                     m_ScreenHeight);
        }
        PlaceOutput(i, ComputeOutputRect(i, true));
    }
    RefreshScreenImage();
}

// ---------------------------------------------------------------------------
// Outputs

bool PAGE_CANVAS_OPTION::IsValidOutputIndex(qint64 i_Index) const
{
    return i_Index >= 0 && i_Index < m_OutputCount && i_Index < m_OutputItems.size()
        && i_Index < m_OutputButtons.size() && i_Index < m_OutputSettingsWidgets.size();
}

// Labels that differ only in case count as the same: their files would
// replace each other.
bool PAGE_CANVAS_OPTION::IsOutputLabelUsed(const QString& i_Label) const
{
    return CanvasGeometry::TakenLabelIndex(i_Label, UsedOutputLabels()) >= 0;
}

QStringList PAGE_CANVAS_OPTION::UsedOutputLabels() const
{
    QStringList labels;
    for (const CLASS_NV_PUSH_OUTPUT_BUTTON* button : m_OutputButtons)
        labels.append(button->text());
    return labels;
}

bool PAGE_CANVAS_OPTION::IsOutputColorUsed(const QColor& i_Color) const
{
    return UsedOutputColors().contains(i_Color);
}

QList<QColor> PAGE_CANVAS_OPTION::UsedOutputColors() const
{
    QList<QColor> colors;
    for (const CLASS_SOURCE_ITEM* item : m_OutputItems)
        colors.append(item->GetBorderColor());
    return colors;
}

QString PAGE_CANVAS_OPTION::GetDefaultOutputLabel() const
{
    return CanvasGeometry::DefaultOutputLabel(UsedOutputLabels());
}

int PAGE_CANVAS_OPTION::GetSelectedOutputIndex() const
{
    for (int i = 0; i < m_OutputItems.size(); ++i) {
        if (m_OutputItems.at(i)->GetSelectedState())
            return i;
    }
    return -1;
}

QRect PAGE_CANVAS_OPTION::GetOutputRect(int i_Index) const
{
    if (!IsValidOutputIndex(i_Index))
        return QRect();
    const CLASS_NV_OUTPUT_SETTINGS_WIDGET* widget = m_OutputSettingsWidgets.at(i_Index);
    return QRect(widget->GetPosX(), widget->GetPosY(), widget->GetWidth(), widget->GetHeight());
}

QString PAGE_CANVAS_OPTION::GetOutputLabel(int i_Index) const
{
    return IsValidOutputIndex(i_Index) ? m_OutputButtons.at(i_Index)->text() : QString();
}

QColor PAGE_CANVAS_OPTION::GetOutputColor(int i_Index) const
{
    return IsValidOutputIndex(i_Index) ? m_OutputItems.at(i_Index)->GetBorderColor() : QColor();
}

void PAGE_CANVAS_OPTION::on_pushButtonAddOutput_clicked()
{
    labelOutputNameWarning->hide();
    if (m_OutputCount >= CanvasGeometry::kMaxOutputCount) {
        m_OutputCount = CanvasGeometry::kMaxOutputCount;
        UpdateButtonsState();
        return;
    }
    // The field's validator keeps typing to the export's rule, but its text
    // may also come from a configuration file.
    const QString label = lineEditOutputLabel->text();
    switch (CanvasGeometry::CheckOutputLabel(label, UsedOutputLabels())) {
    case CanvasGeometry::LabelProblem::None:
        break;
    case CanvasGeometry::LabelProblem::Taken:
        labelOutputNameWarning->setText(tr(kLabelTakenWarning));
        labelOutputNameWarning->show();
        return;
    case CanvasGeometry::LabelProblem::Characters:
        labelOutputNameWarning->setText(tr(kLabelCharactersWarning).arg(CanvasGeometry::kMaxLabelLength));
        labelOutputNameWarning->show();
        return;
    }
    const QColor color = CanvasGeometry::FirstFreeOutputColor(UsedOutputColors());
    CreateOutput(m_OutputCount, label, color, kOutputFillColor);
    SelectOutput(m_OutputCount);
    m_OutputCount += 1;
    lineEditOutputLabel->setText(GetDefaultOutputLabel());
    m_OutputCount = qMin(m_OutputCount, CanvasGeometry::kMaxOutputCount);
    UpdateButtonsState();
}

void PAGE_CANVAS_OPTION::CreateOutput(int i_ID, const QString& i_Label, const QColor& i_Color,
                                      const QColor& i_FillColor)
{
    // The spacer keeps the buttons packed at the top; it goes back after the
    // new button.
    for (int i = LayoutVBoxOutputButtons->count() - 1; i >= 0; --i) {
        if (LayoutVBoxOutputButtons->itemAt(i)->spacerItem())
            delete LayoutVBoxOutputButtons->takeAt(i);
    }
    auto* button = new CLASS_NV_PUSH_OUTPUT_BUTTON(i_ID, i_Color);
    m_OutputButtons.append(button);
    button->setText(i_Label);
    LayoutVBoxOutputButtons->addWidget(button);
    LayoutVBoxOutputButtons->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Fixed, QSizePolicy::Expanding));
    m_OutputButtonGroup.addButton(button, -1);
    connect(button, &CLASS_NV_PUSH_OUTPUT_BUTTON::SIGNAL_NVPushButtonOutputClicked, this,
            &PAGE_CANVAS_OPTION::SLOT_ClickOutputsButton);

    // The screen's own rectangle rather than the screen item's: the item has
    // no size while the screen is too large to be composed.
    const int x = 0, y = 0, width = m_ScreenWidth, height = m_ScreenHeight;
    auto* widget = new CLASS_NV_OUTPUT_SETTINGS_WIDGET(i_ID, i_Label, x, width, y, height, x, width, y, height,
                                                       QMargins(0, 0, 0, 0));
    m_OutputSettingsWidgets.append(widget);
    stackedWidgetOutputSettings->addWidget(widget);
    connect(widget, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SIGNAL_PosXValueChanged, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeOutputPosValue);
    connect(widget, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SIGNAL_PosYValueChanged, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeOutputPosValue);
    connect(widget, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SIGNAL_WidthValueChanged, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeOutputSizeValue);
    connect(widget, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SIGNAL_HeightValueChanged, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeOutputSizeValue);

    auto* item = new CLASS_SOURCE_ITEM(static_cast<DWord>(i_ID), i_Color, i_FillColor);
    item->SetLabel(i_Label);
    item->SetViewScale(graphicsViewScreen->transform().m11());
    m_OutputItems.append(item);
    m_ScreenScene.addItem(item);

    PlaceOutput(i_ID, ComputeOutputRect(i_ID, false));

    connect(item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSourceSceneBoundingRectChange, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeItemSourceSceneBoundingRect);
    connect(item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSelectedStateChanged, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeOutputItemSelectedState);
}

// Puts output i_ID at a rectangle that lies inside the screen. The settings
// widget's four values are written without running the edit slots: they would
// clamp each value against the others' old values one at a time and could move
// the output away from i_Rect.
void PAGE_CANVAS_OPTION::PlaceOutput(int i_ID, const QRect& i_Rect)
{
    if (i_ID < 0 || i_ID >= m_OutputItems.size() || i_ID >= m_OutputSettingsWidgets.size())
        return;
    CLASS_SOURCE_ITEM* item = m_OutputItems.at(i_ID);
    CLASS_NV_OUTPUT_SETTINGS_WIDGET* widget = m_OutputSettingsWidgets.at(i_ID);
    item->SetItemPos(i_Rect.left(), i_Rect.top());
    item->SetSize(i_Rect.width(), i_Rect.height());
    const QSignalBlocker blocker(widget);
    widget->SetValues(i_Rect.left(), i_Rect.top(), i_Rect.width(), i_Rect.height());
}

QRect PAGE_CANVAS_OPTION::ComputeOutputRect(int i_ID, bool i_KeepCurrentRect)
{
    if (i_KeepCurrentRect && i_ID >= 0 && i_ID < m_OutputItems.size())
        return CanvasGeometry::FittedOutputRect(m_OutputItems.at(i_ID)->sceneBoundingRect(), i_ID, m_ScreenWidth,
                                                m_ScreenHeight);
    return CanvasGeometry::CascadeOutputRect(i_ID, m_ScreenWidth, m_ScreenHeight);
}

void PAGE_CANVAS_OPTION::DeleteOutputObjects(int i_Index)
{
    delete m_OutputButtons.takeAt(i_Index);
    delete m_OutputSettingsWidgets.takeAt(i_Index);
    CLASS_SOURCE_ITEM* item = m_OutputItems.takeAt(i_Index);
    m_ScreenScene.removeItem(item);
    delete item;
}

void PAGE_CANVAS_OPTION::on_pushButtonRemoveOutput_clicked()
{
    const int index = GetSelectedOutputIndex();
    if (!IsValidOutputIndex(index))
        return;
    DeleteOutputObjects(index);
    m_OutputCount -= 1;
    for (int j = 0; j < m_OutputCount; ++j) {
        m_OutputButtons.at(j)->SetID(j);
        m_OutputSettingsWidgets.at(j)->SetID(j);
        m_OutputItems.at(j)->SetID(static_cast<DWord>(j));
    }
    lineEditOutputLabel->setText(GetDefaultOutputLabel());
    UpdateButtonsState();
    if (m_OutputCount > 0)
        SelectOutput(m_OutputButtons.first()->GetID());
}

void PAGE_CANVAS_OPTION::on_pushButtonOutputsReset_clicked()
{
    DeleteAllOutputs();
    lineEditOutputLabel->setText(GetDefaultOutputLabel());
    UpdateButtonsState();
}

void PAGE_CANVAS_OPTION::DeleteAllOutputs()
{
    while (!m_OutputItems.isEmpty() || !m_OutputButtons.isEmpty() || !m_OutputSettingsWidgets.isEmpty()) {
        if (!m_OutputButtons.isEmpty())
            delete m_OutputButtons.takeLast();
        if (!m_OutputSettingsWidgets.isEmpty())
            delete m_OutputSettingsWidgets.takeLast();
        if (!m_OutputItems.isEmpty()) {
            CLASS_SOURCE_ITEM* item = m_OutputItems.takeLast();
            m_ScreenScene.removeItem(item);
            delete item;
        }
    }
    m_OutputCount = 0;
}

void PAGE_CANVAS_OPTION::UnselectAllOutputs()
{
    for (CLASS_SOURCE_ITEM* item : qAsConst(m_OutputItems)) {
        item->setZValue(0);
        item->SetSelectedState(false);
    }
}

void PAGE_CANVAS_OPTION::SelectOutput(int i_Index)
{
    if (i_Index < 0 || i_Index >= m_OutputItems.size())
        return;
    UnselectAllOutputs();
    m_OutputButtons.at(i_Index)->setChecked(true);
    stackedWidgetOutputSettings->setCurrentWidget(m_OutputSettingsWidgets.at(i_Index));
    m_OutputItems.at(i_Index)->SetSelectedState(true);
    // Drawn over every other output.
    m_OutputItems.at(i_Index)->setZValue(std::numeric_limits<double>::max());
}

void PAGE_CANVAS_OPTION::SLOT_ClickOutputsButton(Bool, DWord i_ID)
{
    if (IsValidOutputIndex(i_ID))
        SelectOutput(static_cast<int>(i_ID));
}

void PAGE_CANVAS_OPTION::SLOT_ChangeOutputItemSelectedState(DWord i_ID, Bool i_ItemSelectedState)
{
    if (i_ItemSelectedState && IsValidOutputIndex(i_ID))
        SelectOutput(static_cast<int>(i_ID));
}

void PAGE_CANVAS_OPTION::SLOT_ChangeOutputPosValue(SDWord i_ID)
{
    ApplyTypedOutputRect(i_ID, false);
}

void PAGE_CANVAS_OPTION::SLOT_ChangeOutputSizeValue(SDWord i_ID)
{
    ApplyTypedOutputRect(i_ID, true);
}

// Moves (or resizes) output i_ID's item to what its settings widget shows, or
// writes back the one value that must be corrected first; the corrected value
// comes back here through the widget's signal.
void PAGE_CANVAS_OPTION::ApplyTypedOutputRect(SDWord i_ID, bool i_SizeChanged)
{
    if (!IsValidOutputIndex(i_ID))
        return;
    CLASS_SOURCE_ITEM* item = m_OutputItems.at(i_ID);
    if (item->IsMoving() || item->IsResizing())
        return; // the mouse is writing these values
    CLASS_NV_OUTPUT_SETTINGS_WIDGET* widget = m_OutputSettingsWidgets.at(i_ID);
    const QRect typed(widget->GetPosX(), widget->GetPosY(), widget->GetWidth(), widget->GetHeight());
    const CanvasGeometry::SettingsCorrection correction =
        i_SizeChanged ? CanvasGeometry::CorrectTypedSize(typed, m_ScreenWidth, m_ScreenHeight)
                      : CanvasGeometry::CorrectTypedPosition(typed, m_ScreenWidth, m_ScreenHeight);
    switch (correction.field) {
    case CanvasGeometry::SettingsCorrection::PosX:
        widget->SetPosX(correction.value);
        break;
    case CanvasGeometry::SettingsCorrection::PosY:
        widget->SetPosY(correction.value);
        break;
    case CanvasGeometry::SettingsCorrection::Width:
        widget->SetWidth(correction.value);
        break;
    case CanvasGeometry::SettingsCorrection::Height:
        widget->SetHeight(correction.value);
        break;
    case CanvasGeometry::SettingsCorrection::None:
        item->SetItemPos(typed.x(), typed.y());
        if (i_SizeChanged)
            item->SetSize(typed.width(), typed.height());
        break;
    }
}

void PAGE_CANVAS_OPTION::SLOT_ChangeItemSourceSceneBoundingRect(SDWord i_ID, QRectF i_NewBoundingRect)
{
    if (!IsValidOutputIndex(i_ID))
        return;
    CLASS_SOURCE_ITEM* item = m_OutputItems.at(i_ID);
    const bool bodyMoved = item->IsMoving() && !item->IsResizing();
    const QRect r = CanvasGeometry::ClampMouseRect(i_NewBoundingRect, bodyMoved, m_ScreenWidth, m_ScreenHeight);
    item->SetItemPos(r.x(), r.y());
    if (!bodyMoved)
        item->SetSize(r.width(), r.height());
    m_OutputSettingsWidgets.at(i_ID)->SetValues(r.x(), r.y(), r.width(), r.height());
}

void PAGE_CANVAS_OPTION::SLOT_ChangeCurrentOutputPos(int i_ButtonPosInScreenID)
{
    const int index = GetSelectedOutputIndex();
    if (!IsValidOutputIndex(index))
        return;
    CLASS_NV_OUTPUT_SETTINGS_WIDGET* widget = m_OutputSettingsWidgets.at(index);
    const int w = widget->GetWidth();
    const int h = widget->GetHeight();
    const QPoint p =
        CanvasGeometry::QuickOutputPosition(i_ButtonPosInScreenID, w, h, m_ScreenWidth, m_ScreenHeight);
    m_OutputItems.at(index)->setPos(p);
    widget->SetValues(p.x(), p.y(), w, h);
}

void PAGE_CANVAS_OPTION::SLOT_ChangeCurrentOutputSize(int i_ButtonSizeInScreenID)
{
    const int index = GetSelectedOutputIndex();
    if (!IsValidOutputIndex(index))
        return;
    CLASS_NV_OUTPUT_SETTINGS_WIDGET* widget = m_OutputSettingsWidgets.at(index);
    const QRect current(widget->GetPosX(), widget->GetPosY(), widget->GetWidth(), widget->GetHeight());
    const QRect r =
        CanvasGeometry::QuickOutputGeometry(i_ButtonSizeInScreenID, current, m_ScreenWidth, m_ScreenHeight);
    CLASS_SOURCE_ITEM* item = m_OutputItems.at(index);
    item->setPos(r.topLeft());
    item->SetSize(r.width(), r.height());
    widget->SetValues(r.x(), r.y(), r.width(), r.height());
}

void PAGE_CANVAS_OPTION::UpdateButtonsState()
{
    const bool pictureLoaded = !m_SourceImage.isNull();
    const bool hasOutputs = pictureLoaded && m_OutputCount > 0;
    const bool canAdd = pictureLoaded && m_OutputCount < CanvasGeometry::kMaxOutputCount;
    pushButtonAddOutput->setEnabled(canAdd);
    lineEditOutputLabel->setEnabled(canAdd);
    pushButtonRemoveOutput->setEnabled(hasOutputs);
    pushButtonOutputsReset->setEnabled(hasOutputs);
    // By name, not through the groups: construction runs this before the
    // buttons join their groups.
    for (QPushButton* button :
         {pushButtonPosTopLeft, pushButtonPosTopCenter, pushButtonPosTopRight, pushButtonPosCenterLeft,
          pushButtonPosCenter, pushButtonPosCenterRight, pushButtonPosBottomLeft, pushButtonPosBottomCenter,
          pushButtonPosBottomRight, pushButtonQuarterSize, pushButtonFullSizeV, pushButtonFullSizeH, pushButtonFullSize})
        button->setEnabled(hasOutputs);
    pushButtonSave->setEnabled(hasOutputs);
}

// ---------------------------------------------------------------------------
// Picture and its placement

QString PAGE_CANVAS_OPTION::AskPictureFile()
{
    return QFileDialog::getOpenFileName(this, tr("Load image"), QString(),
                                        tr("Images (*.png *.xpm *.jpg *.bmp *.jpeg *.pbm *.pgm *.ppm *.xbm)"));
}

void PAGE_CANVAS_OPTION::on_pushButtonLoadSource_clicked()
{
    const QString path = AskPictureFile();
    if (path.isEmpty())
        return;
    OpenPicture(path);
}

bool PAGE_CANVAS_OPTION::OpenPicture(const QString& i_FileName)
{
    if (LoadSourceImage(i_FileName))
        return true;
    // A cancelled load has nothing to say.
    if (!m_PictureLoadError.isEmpty())
        ShowPageMessageBox(this, QMessageBox::Information, m_PictureLoadError);
    return false;
}

bool PAGE_CANVAS_OPTION::LoadSourceImage(const QString& i_FileName)
{
    // The shared loader refuses what is not a regular file and pictures too
    // large to hold before decoding them. It runs behind a progress dialog,
    // so the window keeps repainting.
    PictureLoader::Result loaded = ProgressDialog::LoadPicture(this, i_FileName);
    m_PictureLoadError = PictureLoader::PageErrorText(tr("Error while loading image file in Canvas menu."), loaded);
    // A cancelled load leaves the page as it was.
    if (loaded.problem == PictureLoader::Problem::Cancelled)
        return false;
    // Held as the screen is composed from it, converted in place: the
    // cropped part and the screen picture then share its pixels.
    m_SourceImage = std::move(loaded.image);
    m_SourceImage.convertTo(QImage::Format_ARGB32);
    if (m_SourceImage.isNull()) {
        m_PicturePath.clear();
        m_SourceImageWidth = 0;
        m_SourceImageHeight = 0;
        labelImageSizeSource->setText(QStringLiteral("%1 x %2").arg(0).arg(0));
        return false;
    }

    m_PicturePath = i_FileName;
    m_SourceImageWidth = m_SourceImage.width();
    m_SourceImageHeight = m_SourceImage.height();
    spinBoxCropLeft->setRange(0, m_SourceImageWidth);
    spinBoxCropRight->setRange(0, m_SourceImageWidth);
    spinBoxCropTop->setRange(0, m_SourceImageHeight);
    spinBoxCropBottom->setRange(0, m_SourceImageHeight);
    on_checkBoxCropSource_stateChanged(checkBoxCropSource->checkState());
    m_SourceScene.setSceneRect(0, 0, m_SourceImageWidth, m_SourceImageHeight);
    graphicsViewSource->fitInView(m_SourceScene.sceneRect(), Qt::KeepAspectRatio);

    SLOT_ModifyScreenBackgroundMode(m_BackgroundMode);
    SLOT_ModifyImageSizeInScreenMode(m_ImageSizeMode);
    ComputeImagePosInScreen(m_ImagePositionMode);
    RefreshScreenImage();
    UpdateButtonsState();
    labelImageSizeSource->setText(QStringLiteral("%1 x %2").arg(m_SourceImageWidth).arg(m_SourceImageHeight));
    return true;
}

void PAGE_CANVAS_OPTION::CheckCropValue(int i_CropSide)
{
    // Sides 0 left, 1 top, 2 right, 3 bottom, each held against its opposite.
    QSpinBox* const sides[4] = {spinBoxCropLeft, spinBoxCropTop, spinBoxCropRight, spinBoxCropBottom};
    if (i_CropSide < 0 || i_CropSide > 3)
        return;
    QSpinBox* side = sides[i_CropSide];
    const QSpinBox* opposite = sides[(i_CropSide + 2) % 4];
    const int extent = i_CropSide % 2 == 0 ? m_SourceImageWidth : m_SourceImageHeight;
    side->setValue(CanvasPlacement::ClampCrop(side->value(), opposite->value(), extent));
}

void PAGE_CANVAS_OPTION::SLOT_ModifyCropping()
{
    const QObject* source = sender();
    const QString name = source ? source->objectName() : QString();
    if (name == spinBoxCropLeft->objectName())
        CheckCropValue(0);
    else if (name == spinBoxCropTop->objectName())
        CheckCropValue(1);
    else if (name == spinBoxCropRight->objectName())
        CheckCropValue(2);
    else if (name == spinBoxCropBottom->objectName())
        CheckCropValue(3);
    // The boxes keep their values while cropping is off (a configuration sets
    // them after the check box); they are applied only while it is on.
    if (checkBoxCropSource->isChecked())
        RefreshSourcePreview(spinBoxCropLeft->value(), spinBoxCropTop->value(), spinBoxCropRight->value(),
                             spinBoxCropBottom->value());
    else
        RefreshSourcePreview(0, 0, 0, 0);
    RefreshScreenImageAfterCrop();
}

// One to one means the cropped picture's own size, so that size follows the
// crop; in the other modes the size does not depend on it.
void PAGE_CANVAS_OPTION::RefreshScreenImageAfterCrop()
{
    if (m_ImageSizeMode == 1 && !m_SourceImage.isNull())
        SLOT_ModifyImageSizeInScreenMode(m_ImageSizeMode);
    else
        RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::on_checkBoxCropSource_stateChanged(int)
{
    for (int side = 0; side < 4; ++side)
        CheckCropValue(side);
    if (checkBoxCropSource->isChecked()) {
        frameCropSettings->setEnabled(true);
        RefreshSourcePreview(spinBoxCropLeft->value(), spinBoxCropTop->value(), spinBoxCropRight->value(),
                             spinBoxCropBottom->value());
    } else {
        frameCropSettings->setEnabled(false);
        RefreshSourcePreview(0, 0, 0, 0);
    }
    RefreshScreenImageAfterCrop();
}

void PAGE_CANVAS_OPTION::RefreshSourcePreview(int i_CropLeft, int i_CropTop, int i_CropRight, int i_CropBottom)
{
    if (m_SourceImage.isNull())
        return;
    if (i_CropLeft == 0 && i_CropTop == 0 && i_CropRight == 0 && i_CropBottom == 0)
        m_CroppedSourceImage = m_SourceImage;
    else
        m_CroppedSourceImage = PictureLoader::CroppedPart(
            m_SourceImage, QRect(i_CropLeft, i_CropTop, m_SourceImageWidth - i_CropRight - i_CropLeft,
                                 m_SourceImageHeight - i_CropBottom - i_CropTop));
    m_ScreenPicture = CanvasRendering::ScreenPicture(m_CroppedSourceImage);
    // The view fits the picture into a few hundred pixels; a pixmap of the
    // whole picture would hold a second copy of it. The reduced pixmap is
    // stretched back over the picture's own rectangle of the scene.
    QImage preview = m_CroppedSourceImage;
    if (preview.width() > kSourcePreviewSide || preview.height() > kSourcePreviewSide)
        preview = preview.scaled(kSourcePreviewSide, kSourcePreviewSide, Qt::KeepAspectRatio, Qt::FastTransformation);
    m_SourcePixmapItem.setPixmap(QPixmap::fromImage(preview));
    m_SourcePixmapItem.setTransform(
        QTransform::fromScale(preview.isNull() ? 1.0 : qreal(m_CroppedSourceImage.width()) / preview.width(),
                              preview.isNull() ? 1.0 : qreal(m_CroppedSourceImage.height()) / preview.height()));
    m_SourceScene.setSceneRect(0, 0, m_CroppedSourceImage.width(), m_CroppedSourceImage.height());
    graphicsViewSource->fitInView(m_SourceScene.sceneRect(), Qt::KeepAspectRatio);
}

void PAGE_CANVAS_OPTION::ResetCropValues()
{
    spinBoxCropLeft->setValue(0);
    spinBoxCropTop->setValue(0);
    spinBoxCropRight->setValue(0);
    spinBoxCropBottom->setValue(0);
}

void PAGE_CANVAS_OPTION::SLOT_ModifyImageSizeInScreenMode(int i_ButtonId)
{
    m_ImageSizeMode = i_ButtonId;
    bool customEnabled = false;
    switch (i_ButtonId) {
    case 0:
        m_ImageWidthInScreen = m_ScreenWidth;
        m_ImageHeightInScreen = m_ScreenHeight;
        break;
    case 1:
        if (!m_SourceImage.isNull()) {
            m_ImageWidthInScreen = m_CroppedSourceImage.width();
            m_ImageHeightInScreen = m_CroppedSourceImage.height();
        }
        break;
    case 2:
        m_ImageWidthInScreen = spinBoxCustomSizeWidth->value();
        m_ImageHeightInScreen = spinBoxCustomSizeHeight->value();
        customEnabled = true;
        break;
    default:
        CANVAS_TRACE_ERROR(QStringLiteral("The button id didn't manage"));
        break;
    }
    pushButtonLocker->setEnabled(customEnabled);
    spinBoxCustomSizeWidth->setEnabled(customEnabled);
    spinBoxCustomSizeHeight->setEnabled(customEnabled);
    ComputeImagePosInScreen(m_ImagePositionMode);
    RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::SLOT_ChangeButtonLockerState(Bool i_Checked)
{
    if (!i_Checked) {
        pushButtonLocker->setIcon(QIcon(QStringLiteral(":/locker/locker-open.png")));
        return;
    }
    pushButtonLocker->setIcon(QIcon(QStringLiteral(":/locker/locker-close.png")));
    const float ratio = CanvasPlacement::LockRatio(m_SourceImageWidth, m_SourceImageHeight);
    m_ImageWidthInScreen = spinBoxCustomSizeWidth->value();
    m_ImageHeightInScreen = CanvasPlacement::LockedHeight(m_ImageWidthInScreen, ratio, spinBoxCustomSizeHeight->value());
    spinBoxCustomSizeHeight->setValue(m_ImageHeightInScreen);
    ComputeImagePosInScreen(m_ImagePositionMode);
    RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::SLOT_ChangeImageSizeInScreen()
{
    if (pushButtonLocker->isChecked()) {
        const float ratio = CanvasPlacement::LockRatio(m_SourceImageWidth, m_SourceImageHeight);
        if (spinBoxCustomSizeWidth->hasFocus()) {
            m_ImageWidthInScreen = spinBoxCustomSizeWidth->value();
            m_ImageHeightInScreen =
                CanvasPlacement::LockedHeight(m_ImageWidthInScreen, ratio, spinBoxCustomSizeHeight->value());
            spinBoxCustomSizeHeight->setValue(m_ImageHeightInScreen);
        } else if (spinBoxCustomSizeHeight->hasFocus()) {
            m_ImageHeightInScreen = spinBoxCustomSizeHeight->value();
            m_ImageWidthInScreen =
                CanvasPlacement::LockedWidth(m_ImageHeightInScreen, ratio, spinBoxCustomSizeWidth->value());
            spinBoxCustomSizeWidth->setValue(m_ImageWidthInScreen);
        }
    } else {
        m_ImageWidthInScreen = spinBoxCustomSizeWidth->value();
        m_ImageHeightInScreen = spinBoxCustomSizeHeight->value();
    }
    ComputeImagePosInScreen(m_ImagePositionMode);
    RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::ComputeImagePosInScreen(int mode)
{
    switch (mode) {
    case 0: {
        const QPoint p = CanvasPlacement::CenteredImagePos(QSize(m_ScreenWidth, m_ScreenHeight),
                                                           QSize(m_ImageWidthInScreen, m_ImageHeightInScreen));
        m_ImagePosX = p.x();
        m_ImagePosY = p.y();
        spinBoxCustomPosX->setEnabled(false);
        spinBoxCustomPosY->setEnabled(false);
        break;
    }
    case 1:
        m_ImagePosX = spinBoxCustomPosX->value();
        m_ImagePosY = spinBoxCustomPosY->value();
        spinBoxCustomPosX->setEnabled(true);
        spinBoxCustomPosY->setEnabled(true);
        break;
    default:
        CANVAS_TRACE_ERROR(QStringLiteral("The button id didn't manage"));
        break;
    }
}

void PAGE_CANVAS_OPTION::SLOT_ModifyImagePositionInScreenMode(int i_ButtonId)
{
    m_ImagePositionMode = i_ButtonId;
    ComputeImagePosInScreen(i_ButtonId);
    RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::SLOT_ChangeImagePositionInScreen()
{
    ComputeImagePosInScreen(m_ImagePositionMode);
    RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::ShowColorSwatch(const QSize& i_Size)
{
    QPixmap swatch(i_Size.isEmpty() ? QSize(50, 25) : i_Size);
    swatch.fill(m_BackgroundColor);
    labelColor->setPixmap(swatch);
}

void PAGE_CANVAS_OPTION::ModifyBackgroundScreenColor(const QColor& color)
{
    if (!color.isValid()) {
        CANVAS_TRACE_ERROR(QStringLiteral("The screen backgreound color is invalid"));
        return;
    }
    // The colour dialog offers no alpha; one from a configuration file must
    // not make the outputs half-transparent while the swatch and the saved
    // text show the colour opaque.
    m_BackgroundColor = color;
    m_BackgroundColor.setAlpha(255);
    ShowColorSwatch(QSize(50, 25));
}

void PAGE_CANVAS_OPTION::SLOT_ModifyScreenBackgroundMode(int i_ButtonId)
{
    m_BackgroundMode = i_ButtonId;
    switch (i_ButtonId) {
    case 0:
        m_ScreenBackgroundColor = m_BackgroundColor;
        toolButtonColor->setEnabled(true);
        break;
    case 1:
        m_ScreenBackgroundColor = QColor(Qt::transparent);
        toolButtonColor->setEnabled(false);
        break;
    default:
        toolButtonColor->setEnabled(false);
        CANVAS_TRACE_ERROR(QStringLiteral("The button id didn't manage"));
        break;
    }
    RefreshScreenImage();
}

QColor PAGE_CANVAS_OPTION::AskBackgroundColor()
{
    return QColorDialog::getColor(Qt::white, this, QString());
}

void PAGE_CANVAS_OPTION::on_toolButtonColor_clicked()
{
    const QColor color = AskBackgroundColor();
    if (color.isValid()) {
        ModifyBackgroundScreenColor(color);
        SLOT_ModifyScreenBackgroundMode(m_BackgroundMode);
    }
    RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::RefreshScreenImage()
{
    if (m_SourceImage.isNull())
        return;
    m_ScreenLayout = {QSize(m_ScreenWidth, m_ScreenHeight), QSize(m_ImageWidthInScreen, m_ImageHeightInScreen),
                      QPoint(m_ImagePosX, m_ImagePosY), m_ScreenBackgroundColor};
    // Only as many pixels as the view shows: the whole screen may be larger
    // than one image can hold, and the export renders its own parts.
    m_PreviewSize = PreviewSizeForView();
    const QImage preview = CanvasRendering::RenderPreview(m_ScreenPicture, m_ScreenLayout, m_PreviewSize);
    if (preview.isNull()) {
        m_ScreenItem.SetPixmap(QPixmap());
        labelScreenImageWarning->setText(
            tr("There is not enough memory to show the screen of %1 x %2 pixels.").arg(m_ScreenWidth).arg(m_ScreenHeight));
        labelScreenImageWarning->show();
    } else {
        labelScreenImageWarning->hide();
        m_ScreenItem.SetPixmap(QPixmap::fromImage(preview), m_ScreenLayout.screen);
    }
    FitScreenView();
}

QImage PAGE_CANVAS_OPTION::GetScreenImage() const
{
    if (m_ScreenLayout.screen.isEmpty() || !CanvasPlacement::FitsComposedImageLimit(m_ScreenLayout.screen))
        return QImage();
    return CanvasRendering::RenderScreenRect(m_ScreenPicture, m_ScreenLayout,
                                             QRect(QPoint(0, 0), m_ScreenLayout.screen));
}

// ---------------------------------------------------------------------------
// Export

void PAGE_CANVAS_OPTION::on_horizontalSliderQuality_valueChanged(int value)
{
    labelQuality->setText(tr("Picture quality: %1%").arg(value));
}

QString PAGE_CANVAS_OPTION::AskOutputFolder()
{
    return QFileDialog::getExistingDirectory(
        this, tr("Select the folder where images will be saved"), QFileInfo(m_PicturePath).path(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks | QFileDialog::HideNameFilterDetails);
}

bool PAGE_CANVAS_OPTION::CanSaveImages() const
{
    return pushButtonSave->isEnabled();
}

void PAGE_CANVAS_OPTION::on_pushButtonSave_clicked()
{
    SaveImages();
}

void PAGE_CANVAS_OPTION::SaveImages()
{
    const QString folder = AskOutputFolder();
    if (folder.isEmpty())
        return;
    SaveOutputImages(folder);
}

QImage PAGE_CANVAS_OPTION::RenderOutputImage(const QImage& i_Picture, const CanvasRendering::ScreenLayout& i_Layout,
                                             const QRect& i_Rect) const
{
    return CanvasRendering::RenderScreenRect(i_Picture, i_Layout, i_Rect);
}

ParallelExport::Request PAGE_CANVAS_OPTION::PrepareExport(const QString& i_Folder) const
{
    ParallelExport::Request request;
    request.folder = i_Folder;
    if (m_ScreenLayout.screen.isEmpty()) {
        request.refusals.append(tr("The screen image of %1 x %2 pixels could not be composed: no image was saved.")
                                    .arg(m_ScreenWidth)
                                    .arg(m_ScreenHeight));
        return request;
    }
    QStringList labels;
    QList<QRect> rects;
    for (int i = 0; i < m_OutputCount && i < m_OutputButtons.size() && i < m_OutputItems.size(); ++i) {
        labels.append(m_OutputButtons.at(i)->text());
        rects.append(CanvasExport::CutRect(m_OutputItems.at(i)->sceneBoundingRect()));
    }
    const CanvasExport::OutputFilePlan plan =
        CanvasExport::PlanOutputFiles(lineEditBaseName->text(), PictureBaseName(m_PicturePath), labels);
    request.refusals = plan.problems;
    // The workers get their own copies of what the screen is composed of, so
    // nothing the page holds is read off the GUI thread.
    const QImage picture = m_ScreenPicture;
    const CanvasRendering::ScreenLayout layout = m_ScreenLayout;
    request.jobs = CanvasExport::MakeOutputJobs(plan, [this, picture, layout, rects](int i_Output) {
        return RenderOutputImage(picture, layout, rects.at(i_Output));
    });
    request.quality = horizontalSliderQuality->value();
    request.picturePath = m_PicturePath;
    request.manifest = ExportManifest(plan);
    return request;
}

ExportReport PAGE_CANVAS_OPTION::ExportOutputImages(const QString& i_Folder, ParallelExport::Progress* io_Progress) const
{
    return ParallelExport::Export(PrepareExport(i_Folder), io_Progress);
}

bool PAGE_CANVAS_OPTION::SaveOutputImages(const QString& i_Folder)
{
    const ParallelExport::Request request = PrepareExport(i_Folder);
    ExportReport report;
    if (request.jobs.isEmpty()) {
        report = ParallelExport::Export(request);
    } else {
        ParallelExport::Progress progress;
        report = ProgressDialog::Run(this, tr("Saving the output images..."), request.jobs.size(),
                                                       progress,
                                                       [&] { return ParallelExport::Export(request, &progress); });
    }
    const QStringList problems = report.problems();
    if (!problems.isEmpty())
        ShowPageMessageBox(this, QMessageBox::Warning, problems.join(QStringLiteral("\n\n")));
    if (!report.cancelled && !report.writtenFiles.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(i_Folder));
    return report.succeeded();
}

// ---------------------------------------------------------------------------
// Configuration

void PAGE_CANVAS_OPTION::WriteConfiguration(QJsonObject& io_Config)
{
    QJsonObject page;
    if (!m_PicturePath.isEmpty() && QFileInfo::exists(m_PicturePath))
        page.insert(QStringLiteral("PicturePath"), m_PicturePath);
    page.insert(QStringLiteral("IsCropped"), checkBoxCropSource->isChecked());
    page.insert(QStringLiteral("CropLeft"), spinBoxCropLeft->value());
    page.insert(QStringLiteral("CropRight"), spinBoxCropRight->value());
    page.insert(QStringLiteral("CropTop"), spinBoxCropTop->value());
    page.insert(QStringLiteral("CropBottom"), spinBoxCropBottom->value());
    page.insert(QStringLiteral("OutputCount"), m_OutputCount);

    QJsonArray outputs;
    for (int i = 0; i < m_OutputCount && IsValidOutputIndex(i); ++i) {
        const CLASS_NV_OUTPUT_SETTINGS_WIDGET* widget = m_OutputSettingsWidgets.at(i);
        QJsonObject output;
        output.insert(QStringLiteral("ID"), widget->GetID());
        output.insert(QStringLiteral("Label"), m_OutputButtons.at(i)->text());
        output.insert(QStringLiteral("PosX"), widget->GetPosX());
        output.insert(QStringLiteral("PosY"), widget->GetPosY());
        output.insert(QStringLiteral("Width"), widget->GetWidth());
        output.insert(QStringLiteral("Height"), widget->GetHeight());
        output.insert(QStringLiteral("Color"), m_OutputItems.at(i)->GetBorderColor().name());
        outputs.append(output);
        if (m_OutputButtons.at(i)->isChecked())
            page.insert(QStringLiteral("OutputIndexSelected"), i);
    }
    page.insert(QStringLiteral("Outputs"), outputs);
    page.insert(QStringLiteral("OutputLabel"), lineEditOutputLabel->text());
    page.insert(QStringLiteral("ScreenH"), spinBoxScreenSizeH->value());
    page.insert(QStringLiteral("ScreenV"), spinBoxScreenSizeV->value());
    page.insert(QStringLiteral("IsFullScreen"), fullscreenRadioButton->isChecked());
    page.insert(QStringLiteral("IsOriginalSize"), originalSizeRadioButton->isChecked());
    page.insert(QStringLiteral("IsCustomSize"), customSizeRadioButton->isChecked());
    page.insert(QStringLiteral("CustomSizeWidth"), spinBoxCustomSizeWidth->value());
    page.insert(QStringLiteral("CustomSizeHeight"), spinBoxCustomSizeHeight->value());
    page.insert(QStringLiteral("IsImgSizeLocked"), pushButtonLocker->isChecked());
    page.insert(QStringLiteral("IsCentered"), centeredRadioButton->isChecked());
    page.insert(QStringLiteral("IsCustomPosition"), customPosRadioButton->isChecked());
    page.insert(QStringLiteral("CustomPosWidth"), spinBoxCustomPosX->value());
    page.insert(QStringLiteral("CustomPosHeight"), spinBoxCustomPosY->value());
    page.insert(QStringLiteral("IsColorBackground"), radioButtonColor->isChecked());
    page.insert(QStringLiteral("BackgroundColor"), m_BackgroundColor.name());
    page.insert(QStringLiteral("IsTransparentBackground"), radioButtonTransparency->isChecked());
    page.insert(QStringLiteral("PictureQuality"), horizontalSliderQuality->value());
    page.insert(QStringLiteral("OutputFilePrefix"), lineEditBaseName->text());
    io_Config.insert(QStringLiteral("CanvasPage"), page);
}

void PAGE_CANVAS_OPTION::ApplyModeControls()
{
    // Without a picture the mode slots only set which controls are usable.
    SLOT_ModifyScreenBackgroundMode(m_BackgroundMode);
    SLOT_ModifyImageSizeInScreenMode(m_ImageSizeMode);
    SLOT_ModifyImagePositionInScreenMode(m_ImagePositionMode);
}

// Every value goes through its control, whose limits hold whatever a
// hand-edited file brings; a wrongly typed value reads as 0, false or "".
void PAGE_CANVAS_OPTION::ReadConfiguration(const QJsonObject& i_Config)
{
    const QJsonObject page = i_Config.value(QStringLiteral("CanvasPage")).toObject();
    const auto number = [&page](const char* i_Key) { return page.value(QLatin1String(i_Key)).toInt(); };
    const auto flag = [&page](const char* i_Key) { return page.value(QLatin1String(i_Key)).toBool(); };
    const auto text = [&page](const char* i_Key) { return page.value(QLatin1String(i_Key)).toString(); };

    spinBoxScreenSizeH->setValue(number("ScreenH"));
    spinBoxScreenSizeV->setValue(number("ScreenV"));
    fullscreenRadioButton->setChecked(flag("IsFullScreen"));
    originalSizeRadioButton->setChecked(flag("IsOriginalSize"));
    customSizeRadioButton->setChecked(flag("IsCustomSize"));
    spinBoxCustomSizeWidth->setValue(number("CustomSizeWidth"));
    spinBoxCustomSizeHeight->setValue(number("CustomSizeHeight"));
    pushButtonLocker->setChecked(flag("IsImgSizeLocked"));
    pushButtonLocker->setIcon(QIcon(pushButtonLocker->isChecked() ? QStringLiteral(":/locker/locker-close.png")
                                                                  : QStringLiteral(":/locker/locker-open.png")));
    centeredRadioButton->setChecked(flag("IsCentered"));
    customPosRadioButton->setChecked(flag("IsCustomPosition"));
    spinBoxCustomPosX->setValue(number("CustomPosWidth"));
    spinBoxCustomPosY->setValue(number("CustomPosHeight"));
    radioButtonColor->setChecked(flag("IsColorBackground"));
    const QColor background(text("BackgroundColor"));
    radioButtonTransparency->setChecked(flag("IsTransparentBackground"));
    horizontalSliderQuality->setValue(number("PictureQuality"));
    SetWholeText(lineEditBaseName, text("OutputFilePrefix"), kPrefixMaxLength);
    lineEditOutputLabel->setText(text("OutputLabel"));
    m_BackgroundMode = m_BackgroundButtonGroup.checkedId();
    m_ImageSizeMode = m_ImageSizeButtonGroup.checkedId();
    m_ImagePositionMode = m_ImagePositionButtonGroup.checkedId();
    // An invalid colour is reported and leaves the current one.
    ModifyBackgroundScreenColor(background);

    const QString picturePath = text("PicturePath");
    if (!LoadSourceImage(picturePath)) {
        ApplyModeControls();
        // A cancelled load keeps the picture and its outputs.
        if (picturePath.isEmpty() || m_PictureLoadError.isEmpty())
            return;
        ShowPageMessageBox(this, QMessageBox::Information, m_PictureLoadError);
        DeleteAllOutputs();
        ResetCropValues();
        UpdateButtonsState();
    } else {
        DeleteAllOutputs();
        ReadOutputs(page);
        UpdateButtonsState();
    }

    checkBoxCropSource->setChecked(flag("IsCropped"));
    spinBoxCropLeft->setValue(number("CropLeft"));
    spinBoxCropRight->setValue(number("CropRight"));
    spinBoxCropTop->setValue(number("CropTop"));
    spinBoxCropBottom->setValue(number("CropBottom"));
}

void PAGE_CANVAS_OPTION::ReadOutputs(const QJsonObject& i_Page)
{
    const int count = qMin(i_Page.value(QStringLiteral("OutputCount")).toInt(), CanvasGeometry::kMaxOutputCount);
    if (count <= 0)
        return;
    const QJsonArray outputs = i_Page.value(QStringLiteral("Outputs")).toArray();
    const int selected = i_Page.value(QStringLiteral("OutputIndexSelected")).toInt();
    int selectedPosition = -1;
    QStringList refused;
    for (int i = 0; i < count; ++i) {
        const QJsonObject output = outputs.at(i).toObject();
        // An entry out of place is skipped; the ones read are numbered by
        // position, as every output's id must be.
        if (output.value(QStringLiteral("ID")).toInt() != i)
            continue;
        // A label that Add would refuse would only be refused by the export.
        const QString label = output.value(QStringLiteral("Label")).toString();
        const QStringList used = UsedOutputLabels();
        switch (CanvasGeometry::CheckOutputLabel(label, used)) {
        case CanvasGeometry::LabelProblem::None:
            break;
        case CanvasGeometry::LabelProblem::Taken:
            refused.append(tr("Output %1 was not loaded: output %2 has that label already (case does not count).")
                               .arg(QuotedLabel(label),
                                    QuotedLabel(used.at(CanvasGeometry::TakenLabelIndex(label, used)))));
            continue;
        case CanvasGeometry::LabelProblem::Characters:
            refused.append(tr("Output %1 was not loaded: its label may only hold up to %2 letters, digits, "
                              "underscores, hyphens, full stops and blanks.")
                               .arg(QuotedLabel(label), QString::number(CanvasGeometry::kMaxLabelLength)));
            continue;
        }
        QColor color(output.value(QStringLiteral("Color")).toString());
        if (!color.isValid())
            color = CanvasGeometry::FirstFreeOutputColor(UsedOutputColors());
        const int position = m_OutputCount;
        CreateOutput(position, label, color, kOutputFillColor);
        m_OutputButtons.at(position)->setText(label);
        CLASS_NV_OUTPUT_SETTINGS_WIDGET* widget = m_OutputSettingsWidgets.at(position);
        {
            // The four values are checked together below; one at a time each
            // would be clamped against the cascade place's other values.
            const QSignalBlocker blocker(widget);
            // A saved output starts at least one pixel inside the screen. One
            // that a hand-edited file puts on the right or bottom edge leaves
            // no room for a pixel of width (or height), and the size checks
            // would set 1, then 0, then 1 again without end.
            widget->SetPosX(qMin(output.value(QStringLiteral("PosX")).toInt(), m_ScreenWidth - 1));
            widget->SetPosY(qMin(output.value(QStringLiteral("PosY")).toInt(), m_ScreenHeight - 1));
            widget->SetWidth(output.value(QStringLiteral("Width")).toInt());
            widget->SetHeight(output.value(QStringLiteral("Height")).toInt());
        }
        m_OutputCount += 1;
        SLOT_ChangeOutputPosValue(position);
        SLOT_ChangeOutputSizeValue(position);
        if (i == selected)
            selectedPosition = position;
    }
    if (selectedPosition >= 0)
        SelectOutput(selectedPosition);
    else if (m_OutputCount > 0)
        SelectOutput(0);
    if (!refused.isEmpty())
        ShowPageMessageBox(this, QMessageBox::Warning, refused.join(QStringLiteral("\n\n")));
}

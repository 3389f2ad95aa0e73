/*
 * Keeps the page's controls, its source picture and its undo history in step with one set-up,
 * m_Setup. A control's slot changes m_Setup, shows again what may have moved with it, and calls
 * setRefreshNeeded(), which switches the buttons, dims an old preview and ends in
 * noteSetupChange(), where the history records and SetupChanged() goes out. Pictures from files,
 * sequences and clips come in through takeLoaded(), later frames of a clip through takeFrame();
 * both drop the last Refresh. Undo and redo run the other way, from the history into the picture,
 * m_Setup and the controls, with m_ShowingHistory keeping that from being recorded.
 */
#include "pages/covering/PageCoveringOption.h"

#include "engine/covering/CoveringConfiguration.h"
#include "engine/export/FileNames.h"
#include "engine/picture/PictureLoader.h"
#include "pages/covering/CoveringSteps.h"
#include "pages/covering/LayoutItem.h"
#include "pages/covering/PanelSizeDialog.h"
#include "widgets/EnabledWatch.h"
#include "widgets/MessageBox.h"
#include "widgets/PageExport.h"
#include "widgets/ProgressDialog.h"
#include "widgets/RememberedFolders.h"
#include "widgets/StepNames.h"
#include "widgets/VideoFrames.h"
#include "widgets/WholeText.h"

#include <QColorDialog>
#include <QGraphicsScene>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace {

// Laid over an out-of-date preview: the window's background, most of the way.
const QColor kOutOfDateShade(0x19, 0x19, 0x19, 0xC0);

// Only the middle literal holds place markers, so the braces and the rest of the style sheet stay
// out of arg(). The colour (255, 128, 0) gives "QLabel { background-color : rgb(255, 128, 0); }";
// alpha is dropped.
QString SwatchStyleSheet(const QColor& i_Color)
{
    return QStringLiteral("QLabel { background-color : rgb(")
        + QStringLiteral("%1, %2, %3").arg(i_Color.red()).arg(i_Color.green()).arg(i_Color.blue())
        + QStringLiteral("); }");
}

} // namespace

PAGE_COVERING_OPTION::PAGE_COVERING_OPTION(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
    , m_History(Covering::Setup(), CoveringSteps::Name)
{
    setupUi(this);
    // ImgSizePosList() and ImgOnScreenSize() can be asked before the first Refresh, so the plan
    // starts with a table and a size of zero.
    m_RefreshPlan.placements = Covering::ZeroRecordTable();
    m_RefreshPlan.placedSize = QSize(0, 0);

    m_SourceScene = new QGraphicsScene(this);
    m_ResultScene = new QGraphicsScene(this);

    lineEditBaseName->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(kFileNamePartPattern)), this));
    // The prefix only names files and needs no Refresh, so this goes straight to noteSetupChange()
    // and leaves the buttons and the preview as they are.
    connect(lineEditBaseName, &QLineEdit::textChanged, this,
            [this](const QString& i_Text) {
                m_Setup.prefix = i_Text;
                noteSetupChange();
            });

    InitComboBoxCoveringHorizontal();
    InitComboBoxCoveringVertical();
    InitSpinBoxCoveringInfo();
    // The angle travels as item data: showPlacement() finds the entry by it and the activated slot
    // reads it back, so neither depends on the order of the entries.
    for (int degrees : {0, 90, 180, 270})
        comboBoxOutputRotation->addItem(QStringLiteral("%1\u00b0").arg(degrees), degrees);
    // Decimals come before the ranges because a double spin box rounds its limits to the decimals
    // it has when they are set.
    doubleSpinBoxBlendExponent->setDecimals(Covering::kBlendDecimals);
    doubleSpinBoxBlendGamma->setDecimals(Covering::kBlendDecimals);
    doubleSpinBoxBlendExponent->setRange(Covering::kMinBlendExponent, Covering::kMaxBlendExponent);
    doubleSpinBoxBlendGamma->setRange(Covering::kMinBlendGamma, Covering::kMaxBlendGamma);
    spinBoxBlendBlackLevel->setRange(0, Covering::kMaxBlendBlackLevel);
    showBlend();

    horizontalSliderQuality->setValue(m_Setup.quality);
    setUpResultView();
    UpdateCoveringSizeLabel();
    // With no picture yet this disables both Refresh and the image export. It runs before the
    // watches below are connected, so the starting state is not reported as a change.
    setRefreshNeeded(false);
    pushButtonLoadImg->setFocus();

    connect(new EnabledWatch(pushButtonGenerate), &EnabledWatch::EnabledChanged, this,
            &PAGE_COVERING_OPTION::RefreshEnabledChanged);
    connect(new EnabledWatch(pushButtonSave), &EnabledWatch::EnabledChanged, this,
            &PAGE_COVERING_OPTION::SaveImagesEnabledChanged);
    connect(new EnabledWatch(pushButtonExportVideo), &EnabledWatch::EnabledChanged, this,
            &PAGE_COVERING_OPTION::ExportVideoEnabledChanged);
    m_Frames = new VideoFrames(videoFrameBar, m_Busy, this);
    connect(m_Frames, &VideoFrames::frameDecoded, this, &PAGE_COVERING_OPTION::takeFrame);
    // Started last, so the history begins with the set-up as the initialised controls left it.
    m_History.Start(m_Setup, m_SourceImage);
}

PAGE_COVERING_OPTION::~PAGE_COVERING_OPTION()
{
    // The preview items live in the result scene's graphics widget; delete
    // them through their list first so nothing is deleted twice.
    ClearResultPreview();
    // The scenes are children of the page, but are deleted here while the page's members still
    // exist; a deleted child leaves its parent's list, so QWidget's destructor does not meet it
    // again.
    for (QGraphicsScene* scene : {m_SourceScene, m_ResultScene}) {
        deleteSceneItems(scene);
        delete scene;
    }
}

QString PAGE_COVERING_OPTION::askPictureFile()
{
    return RememberedFolders::AskPictureFile(this);
}

void PAGE_COVERING_OPTION::on_pushButtonLoadImg_clicked()
{
    const QString fileName = askPictureFile();
    if (fileName.isEmpty())
        return;
    OpenPicture(fileName);
}

// The folder is remembered before the load, so it counts even when the file turns out unreadable.
// False covers both a failure, which has been shown to the user, and a cancelled load, which has
// not.
bool PAGE_COVERING_OPTION::OpenPicture(const QString& i_FileName)
{
    RememberedFolders::RememberFileFolder(RememberedFolders::Kind::Pictures, i_FileName);
    if (loadImage(i_FileName))
        return true;
    // A cancelled load has nothing to say.
    if (!m_PictureLoadError.isEmpty())
        ShowPageMessageBox(this, QMessageBox::Warning, m_PictureLoadError.text, m_PictureLoadError.detail);
    return false;
}

bool PAGE_COVERING_OPTION::CanRefresh() const
{
    return pushButtonGenerate->isEnabled();
}

bool PAGE_COVERING_OPTION::CanSaveImages() const
{
    return pushButtonSave->isEnabled();
}

bool PAGE_COVERING_OPTION::loadImage(QString fileName)
{
    // A step also when the file is the one shown, read again.
    const EditHistory::Step step(m_History, StepNames::LoadPicture());
    // The shared loader refuses what is not a regular file and pictures too
    // large to hold before decoding them. It runs behind a progress dialog,
    // so the window keeps repainting; meanwhile nothing may refresh or export.
    PictureLoader::Result loaded;
    {
        // The inner scope lowers the flag before takeLoaded() runs, so the page is busy only while
        // the progress dialog is up.
        const BusyFlag busy(m_Busy);
        loaded = ProgressDialog::LoadPicture(this, fileName);
    }
    return takeLoaded(fileName, loaded);
}

void PAGE_COVERING_OPTION::on_pushButtonLoadSequence_clicked()
{
    const QString source = PageExport::AskSequence(this);
    if (!source.isEmpty())
        OpenSequence(source);
}

bool PAGE_COVERING_OPTION::OpenSequence(const QString& i_Source)
{
    const std::shared_ptr<FrameSequence> sequence = PageExport::OpenSequence(
        this, m_Busy, i_Source,
        [this](const QString& i_Path, const PictureLoader::Result& i_Loaded) { return takeLoaded(i_Path, i_Loaded); },
        m_PictureLoadError);
    // Null stands for a sequence that was not opened; m_Sequence then keeps the one loaded before.
    if (!sequence)
        return false;
    // The sequence is tied to its first frame by that picture's cache key. Once another picture is
    // held the keys differ, and the sequence no longer counts as the one shown.
    m_Sequence = {sequence, m_SourceImage.cacheKey()};
    // takeLoaded() has already shown a size, but before m_Sequence was set; this replaces it with
    // the read-out for the sequence.
    showSourceSize();
    return true;
}

void PAGE_COVERING_OPTION::on_pushButtonLoadVideo_clicked()
{
    const QString fileName = PageVideo::AskVideo(this);
    if (!fileName.isEmpty())
        OpenVideo(fileName);
}

bool PAGE_COVERING_OPTION::OpenVideo(const QString& i_FileName)
{
    // The clip's first frame takes the same path as a loaded picture, so the crop, the previews
    // and the buttons follow in the same way. The second callback lets open() fetch the picture
    // the page holds at the time of the call.
    const auto take = [this](const QString& i_Path, const PictureLoader::Result& i_Loaded) {
        return takeLoaded(i_Path, i_Loaded);
    };
    if (!m_Frames->open(this, m_History, i_FileName, take, [this] { return m_SourceImage; }))
        return false;
    // takePicture() has already called this while the frame was being taken; it is repeated once
    // open() has succeeded.
    showVideo();
    return true;
}

const PageVideo::Shown::Entry* PAGE_COVERING_OPTION::ShownVideo() const
{
    // The clip is looked up by the picture held rather than remembered separately, so after an
    // undo or a new load the answer follows m_SourceImage by itself.
    return m_Frames->find(m_SourceImage);
}

// A clip takes precedence; otherwise the text is that of the picture, with the sequence passed
// along if the picture is its frame.
void PAGE_COVERING_OPTION::showSourceSize()
{
    const PageVideo::Shown::Entry* video = ShownVideo();
    labelImageSize->setText(video ? PageVideo::SizeText(*video->clip)
                                  : PageExport::SizeText(pictureSize(), m_Sequence.shownWith(m_SourceImage)));
}

void PAGE_COVERING_OPTION::showVideo()
{
    const bool barChanged = m_Frames->show(m_SourceImage);
    showSourceSize();
    if (barChanged) {
        // The view's room changes with the slider: the picture fits it anew.
        groupBoxViewSource->layout()->activate();
        refresfSourcePreview();
    }
}

// Swaps the picture without going through takePicture() or ApplyLoadedPicture(), so the path, the
// crop and all other settings stay as they are. The last Refresh was of another frame and is
// dropped, so a new one is needed before exporting.
void PAGE_COVERING_OPTION::takeFrame(qint64 i_Frame, const QImage& i_Picture)
{
    // The same clip shown anew: no step, and undo comes back to this frame.
    m_History.ReplacePicture(m_SourceImage, i_Picture);
    // This and the call above find their entries by the old picture, so m_SourceImage may be
    // replaced only after both.
    m_Frames->taken(m_SourceImage, i_Picture, i_Frame);
    m_SourceImage = i_Picture;
    m_Refreshed.reset();
    m_OutputImages.reset();
    refresfSourcePreview();
    setRefreshNeeded(true);
}

// The common end of every load. Kept returns early with the page untouched, apart from the stored
// message. Cleared updates the page to having no picture but still returns false, so callers must
// not read false as "nothing changed".
bool PAGE_COVERING_OPTION::takeLoaded(const QString& fileName, const PictureLoader::Result& loaded)
{
    // Stored on every outcome, so a message from an earlier failure does not linger after a good
    // load.
    m_PictureLoadError = Covering::PictureLoadMessage(fileName, loaded);
    // A cancelled load leaves the page as it was, as a missing file does.
    const Covering::PictureChange change = Covering::ApplyLoadedPicture(m_Setup, fileName, loaded);
    if (change == Covering::PictureChange::Kept)
        return false;
    takePicture(change, loaded.image);
    showCrop();
    refresfSourcePreview();
    setRefreshNeeded(true);
    return change == Covering::PictureChange::Loaded;
}

// Sets the picture only; m_Setup belongs to the caller, since takeLoaded() has already changed it
// while showHistoryState() is about to. Anything but Loaded leaves a null image, whatever
// i_Picture holds.
void PAGE_COVERING_OPTION::takePicture(Covering::PictureChange i_Change, const QImage& i_Picture)
{
    if (i_Change == Covering::PictureChange::Kept)
        return;
    m_SourceImage = i_Change == Covering::PictureChange::Loaded ? i_Picture : QImage();
    // The last Refresh was of the picture before; holding it for the export
    // would hold two pictures.
    m_Refreshed.reset();
    // These images are rendered from the last Refresh on demand, so they must go with it or
    // OutputImages() could hand out the old picture's.
    m_OutputImages.reset();
    // Without a picture nothing could refresh the preview of the one before.
    if (i_Change == Covering::PictureChange::Cleared)
        ClearResultPreview();
    showVideo();
}

void PAGE_COVERING_OPTION::on_pushButtonGenerate_clicked()
{
    RefreshResult();
}

// ---------------------------------------------------------------------------
// The set-up shown in the controls

void PAGE_COVERING_OPTION::showValue(QSpinBox* io_Box, int i_Value)
{
    // Setting even an equal value would reformat the text and move the cursor of someone typing.
    if (io_Box->value() == i_Value)
        return;
    // Without the blocker the valueChanged slot would run and treat the shown value as an edit by
    // the user.
    const QSignalBlocker blocker(io_Box);
    io_Box->setValue(i_Value);
}

void PAGE_COVERING_OPTION::showMaximum(QSpinBox* io_Box, int i_Maximum)
{
    if (io_Box->maximum() == i_Maximum)
        return;
    // Lowering the maximum can cut the value as well: 80 under a new maximum of 50 becomes 50.
    // Blocked, that cut does not reach m_Setup, and showCrop() sets the proper value next.
    const QSignalBlocker blocker(io_Box);
    io_Box->setMaximum(i_Maximum);
}

void PAGE_COVERING_OPTION::showSetup()
{
    // m_Setup must be complete before this is called, because each helper reads its own part of
    // it. The order matters little between them, as they write controls and not the set-up.
    showGrid();
    showCrop();
    showPlacement();
    showBackground();
    showSwatch();
    showBlend();
    if (lineEditBaseName->text() != m_Setup.prefix)
        SetWholeText(lineEditBaseName, m_Setup.prefix, kPrefixMaxLength);
    horizontalSliderQuality->setValue(m_Setup.quality);
    refresfSourcePreview();
}

void PAGE_COVERING_OPTION::showCrop()
{
    {
        // The check box's slot calls showCrop() itself, so an unblocked setChecked() would come
        // back in here.
        const QSignalBlocker blocker(checkBoxCropSource);
        checkBoxCropSource->setChecked(m_Setup.cropping);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{
             labelCropLeft, labelCropRight, labelCropTop, labelCropBottom, spinBoxCropLeft,
             spinBoxCropRight, spinBoxCropTop, spinBoxCropBottom}) {
        widget->setEnabled(m_Setup.cropping);
    }
    // Pairs each box with its side, so that the limits and the values are read from the set-up by
    // the same key.
    const std::pair<QSpinBox*, Covering::CropSide> boxes[] = {{spinBoxCropLeft, Covering::CropSide::Left},
                                                              {spinBoxCropRight, Covering::CropSide::Right},
                                                              {spinBoxCropTop, Covering::CropSide::Top},
                                                              {spinBoxCropBottom, Covering::CropSide::Bottom}};
    // Limits first: a value is never cut by a limit it is about to leave.
    for (const auto& box : boxes)
        showMaximum(box.first, Covering::CropValue(m_Setup.cropLimit, box.second));
    for (const auto& box : boxes)
        showValue(box.first, Covering::CropValue(m_Setup.crop, box.second));
}

void PAGE_COVERING_OPTION::showPlacement()
{
    // Nothing needs blocking for the radio buttons, the locker and the rotation: their slots
    // listen to clicked and activated, which a program's setChecked() and setCurrentIndex() do not
    // send. Connecting them to toggled or currentIndexChanged instead would turn every showing
    // into an edit.
    switch (m_Setup.sizeMode) {
    case Covering::SizeMode::Fullscreen: fullscreenRadioButton->setChecked(true); break;
    case Covering::SizeMode::Original: originalSizeRadioButton->setChecked(true); break;
    case Covering::SizeMode::Custom: customSizeRadioButton->setChecked(true); break;
    case Covering::SizeMode::Fit: fitRadioButton->setChecked(true); break;
    case Covering::SizeMode::Fill: fillRadioButton->setChecked(true); break;
    }
    if (m_Setup.positionMode == Covering::PositionMode::Centered)
        centeredRadioButton->setChecked(true);
    else
        customPosRadioButton->setChecked(true);
    // The boxes are written in all modes, so a custom size or position that is not in use now is
    // still there when its mode is chosen.
    showValue(spinBoxCustomSizeWidth, m_Setup.customSize.width());
    showValue(spinBoxCustomSizeHeight, m_Setup.customSize.height());
    showValue(spinBoxCustomPosWidth, m_Setup.customPosition.x());
    showValue(spinBoxCustomPosHeight, m_Setup.customPosition.y());
    pushButtonLocker->setChecked(m_Setup.locked);
    // An angle that is not in the list gives index -1, which leaves the box without a selection.
    comboBoxOutputRotation->setCurrentIndex(comboBoxOutputRotation->findData(m_Setup.outputRotation));
    enableSizeControls();
}

void PAGE_COVERING_OPTION::showBackground()
{
    (m_Setup.transparent ? radioButtonTransparency : radioButtonColor)->setChecked(true);
    // The colour is kept while transparent is chosen; only its controls are greyed, so going back
    // restores it.
    toolButtonColor->setEnabled(!m_Setup.transparent);
    labelColor->setEnabled(!m_Setup.transparent);
}

void PAGE_COVERING_OPTION::showSwatch()
{
    labelColor->setStyleSheet(SwatchStyleSheet(m_Setup.background));
}

// ---------------------------------------------------------------------------
// Crop

void PAGE_COVERING_OPTION::on_checkBoxCropSource_stateChanged(int state)
{
    Covering::SetCropping(m_Setup, state == Qt::Checked, pictureSize());
    // Shows the state SetCropping() left, including any limits or values it changed, with the
    // boxes' signals held back.
    showCrop();
    refresfSourcePreview();
    setRefreshNeeded(true);
}

// All four crop boxes end here. The whole crop is shown again rather than only i_Side, so that
// whatever SetCrop() made of the value or of the other sides' limits appears in the boxes.
void PAGE_COVERING_OPTION::cropChanged(Covering::CropSide i_Side, int i_Crop)
{
    Covering::SetCrop(m_Setup, i_Side, i_Crop, pictureSize());
    showCrop();
    refresfSourcePreview();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxCropLeft_valueChanged(int arg1)
{
    cropChanged(Covering::CropSide::Left, arg1);
}

void PAGE_COVERING_OPTION::on_spinBoxCropRight_valueChanged(int arg1)
{
    cropChanged(Covering::CropSide::Right, arg1);
}

void PAGE_COVERING_OPTION::on_spinBoxCropTop_valueChanged(int arg1)
{
    cropChanged(Covering::CropSide::Top, arg1);
}

void PAGE_COVERING_OPTION::on_spinBoxCropBottom_valueChanged(int arg1)
{
    cropChanged(Covering::CropSide::Bottom, arg1);
}

// ---------------------------------------------------------------------------
// Size and position

// Fullscreen leaves nothing to size or place; 1:1, Fit and Fill may be
// placed; a custom size may be sized and placed. The position boxes follow
// their radio button.
void PAGE_COVERING_OPTION::enableSizeControls()
{
    // Fit with a custom position gives sizable false, placeable true and placed true: the position
    // boxes are open and the size boxes closed. Fullscreen with the same position closes them all,
    // but positionMode stays Custom, so leaving Fullscreen opens the position boxes again.
    const bool sizable = m_Setup.sizeMode == Covering::SizeMode::Custom;
    const bool placeable = m_Setup.sizeMode != Covering::SizeMode::Fullscreen;
    pushButtonLocker->setEnabled(sizable);
    spinBoxCustomSizeWidth->setEnabled(sizable);
    spinBoxCustomSizeHeight->setEnabled(sizable);
    centeredRadioButton->setEnabled(placeable);
    customPosRadioButton->setEnabled(placeable);
    const bool placed = placeable && m_Setup.positionMode == Covering::PositionMode::Custom;
    spinBoxCustomPosWidth->setEnabled(placed);
    spinBoxCustomPosHeight->setEnabled(placed);
}

// The size mode slots share this shape: take the mode, let enableSizeControls() derive what may be
// edited, then mark the preview out of date. The custom size and position are not touched by a
// change of mode.
void PAGE_COVERING_OPTION::on_fullscreenRadioButton_clicked(bool checked)
{
    if (checked)
        m_Setup.sizeMode = Covering::SizeMode::Fullscreen;
    enableSizeControls();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_originalSizeRadioButton_clicked(bool checked)
{
    if (checked)
        m_Setup.sizeMode = Covering::SizeMode::Original;
    enableSizeControls();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_customSizeRadioButton_clicked(bool checked)
{
    if (checked)
        m_Setup.sizeMode = Covering::SizeMode::Custom;
    enableSizeControls();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_fitRadioButton_clicked(bool checked)
{
    if (checked)
        m_Setup.sizeMode = Covering::SizeMode::Fit;
    enableSizeControls();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_fillRadioButton_clicked(bool checked)
{
    if (checked)
        m_Setup.sizeMode = Covering::SizeMode::Fill;
    enableSizeControls();
    setRefreshNeeded(true);
}

// The preview shows the screen as the audience sees it, so only the files
// change: the export needs a Refresh as for any other change.
void PAGE_COVERING_OPTION::on_comboBoxOutputRotation_activated(int index)
{
    // Passes the angle and not the index: the second entry gives 90, not 1.
    Covering::SetOutputRotation(m_Setup, comboBoxOutputRotation->itemData(index).toInt());
    setRefreshNeeded(true);
}

std::optional<Covering::BezelCoverings> PAGE_COVERING_OPTION::askBezelCoverings()
{
    // The dialog starts from the outputs' size and rotation as they are set now, and changes
    // nothing in m_Setup itself.
    PanelSizeDialog dialog(m_Setup.outputSize, m_Setup.outputRotation, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.coverings();
}

void PAGE_COVERING_OPTION::on_pushButtonPanelSize_clicked()
{
    const std::optional<Covering::BezelCoverings> coverings = askBezelCoverings();
    if (!coverings)
        return;
    // Opened only after the dialog was accepted, so cancelling leaves the history alone. The step
    // spans the changes below and carries its own name in place of one derived from the controls.
    const EditHistory::Step step(m_History, tr("Set Coverings from Panel Size"));
    Covering::ApplyBezelCoverings(m_Setup, *coverings);
    // The coverings changed behind the controls' back, so the grid and the size read-out have to
    // be brought up to date by hand.
    showGrid();
    UpdateCoveringSizeLabel();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_centeredRadioButton_clicked(bool checked)
{
    // The position boxes keep their numbers while centred; enableSizeControls() only closes them.
    if (checked)
        m_Setup.positionMode = Covering::PositionMode::Centered;
    enableSizeControls();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_customPosRadioButton_clicked(bool checked)
{
    if (checked)
        m_Setup.positionMode = Covering::PositionMode::Custom;
    enableSizeControls();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_pushButtonLocker_clicked(bool checked)
{
    Covering::SetLocked(m_Setup, checked, pictureSize());
    // Only the height is shown again, which relies on SetLocked() leaving the width alone.
    showValue(spinBoxCustomSizeHeight, m_Setup.customSize.height());
    setRefreshNeeded(true);
}

// Only the box the user types in drives the other; the box set by program
// must not set the first one back.
void PAGE_COVERING_OPTION::customSizeChanged(QSpinBox* i_Box, bool i_Width, int i_Value)
{
    // hasFocus() tells the core whether the user is at this box. A value that arrives without
    // focus is stored without being taken as the one that leads.
    if (i_Width)
        Covering::SetCustomWidth(m_Setup, i_Value, i_Box->hasFocus(), pictureSize());
    else
        Covering::SetCustomHeight(m_Setup, i_Value, i_Box->hasFocus(), pictureSize());
    // Both boxes are shown, as either may differ from m_Setup now. showValue() blocks their
    // signals, so updating the partner does not call this method again.
    showValue(spinBoxCustomSizeWidth, m_Setup.customSize.width());
    showValue(spinBoxCustomSizeHeight, m_Setup.customSize.height());
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxCustomSizeWidth_valueChanged(int arg1)
{
    customSizeChanged(spinBoxCustomSizeWidth, true, arg1);
}

void PAGE_COVERING_OPTION::on_spinBoxCustomSizeHeight_valueChanged(int arg1)
{
    customSizeChanged(spinBoxCustomSizeHeight, false, arg1);
}

void PAGE_COVERING_OPTION::on_spinBoxCustomPosWidth_valueChanged(int arg1)
{
    // The box named Width holds the horizontal position and the one named Height the vertical.
    Covering::SetCustomPositionX(m_Setup, arg1);
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxCustomPosHeight_valueChanged(int arg1)
{
    Covering::SetCustomPositionY(m_Setup, arg1);
    setRefreshNeeded(true);
}

// ---------------------------------------------------------------------------
// Background

void PAGE_COVERING_OPTION::on_radioButtonColor_clicked(bool checked)
{
    if (checked)
        m_Setup.transparent = false;
    showBackground();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_radioButtonTransparency_clicked(bool checked)
{
    if (checked)
        m_Setup.transparent = true;
    showBackground();
    setRefreshNeeded(true);
}

QColor PAGE_COVERING_OPTION::askBackgroundColor()
{
    // The dialog opens on white, not on the current background. Cancelling gives an invalid
    // colour, which the caller tests for.
    return QColorDialog::getColor(Qt::white, this);
}

void PAGE_COVERING_OPTION::on_toolButtonColor_clicked()
{
    const QColor color = askBackgroundColor();
    if (color.isValid())
        setBackgroundColor(color);
    setRefreshNeeded(true);
}

// Changes the set-up and the swatch but leaves the buttons and the preview's shade to the caller,
// as on_toolButtonColor_clicked() does with setRefreshNeeded(). An invalid colour changes nothing.
void PAGE_COVERING_OPTION::setBackgroundColor(QColor color)
{
    if (!color.isValid())
        return;
    Covering::SetBackgroundColor(m_Setup, color);
    showSwatch();
    noteSetupChange();
}

// Decides which of Refresh and the image export is open; the two are never enabled together. With
// no picture path both are closed, whatever the argument. Each call also passes the set-up on to
// the history, so m_Setup and m_SourceImage must be final by then.
void PAGE_COVERING_OPTION::setRefreshNeeded(bool isRefreshNeded)
{
    if (isRefreshNeded) {
        pushButtonGenerate->setEnabled(!m_Setup.picturePath.isEmpty());
        pushButtonSave->setEnabled(false);
    } else {
        pushButtonGenerate->setEnabled(false);
        pushButtonSave->setEnabled(!m_SourceImage.isNull() && !m_Setup.picturePath.isEmpty());
    }
    // Without preview items there is nothing to compare with, so neither the shade nor the note
    // appears.
    showResultOutOfDate(isRefreshNeded && !m_PreviewItems.isEmpty());
    enableVideoExport();
    noteSetupChange();
}

// A preview of settings changed since stays in view for comparison, dimmed
// under a note, so that it is not taken for what the export would write.
void PAGE_COVERING_OPTION::showResultOutOfDate(bool i_OutOfDate)
{
    // The foreground brush is painted over the items without altering them, so removing it brings
    // the preview back as it was. An alpha of 0xC0 is 192 of 255, which lets about a quarter of
    // the picture through.
    graphicsViewResult->setForegroundBrush(i_OutOfDate ? QBrush(kOutOfDateShade) : QBrush(Qt::NoBrush));
    labelResultOutOfDate->setVisible(i_OutOfDate);
}

void PAGE_COVERING_OPTION::noteSetupChange()
{
    // While a state of the history is being shown, the calls that end here must not record it as a
    // new edit. Recording comes before the comparison below because the picture may have changed
    // while the set-up stayed equal.
    if (!m_ShowingHistory)
        m_History.Record(m_Setup, m_SourceImage, EditHistory::IsEditing(this));
    if (m_Setup == m_AnnouncedSetup)
        return;
    // Stored before the signal, so a receiver that leads back here with the same set-up does not
    // set off another one.
    m_AnnouncedSetup = m_Setup;
    emit SetupChanged();
}

// ---------------------------------------------------------------------------
// Undo and redo

void PAGE_COVERING_OPTION::Undo()
{
    // A progress dialog runs its own event loop, so this can be called in the middle of a Refresh
    // or an export, which must not lose its picture or set-up.
    if (m_Busy || !m_History.CanUndo())
        return;
    m_History.Undo();
    showHistoryState();
}

void PAGE_COVERING_OPTION::Redo()
{
    // Guarded as in Undo(), for the same reason.
    if (m_Busy || !m_History.CanRedo())
        return;
    m_History.Redo();
    showHistoryState();
}

void PAGE_COVERING_OPTION::showHistoryState()
{
    // Stays up until the controls, the picture and the buttons all agree, since several of the
    // calls between reach noteSetupChange().
    m_ShowingHistory = true;
    const QImage& picture = m_History.Picture();
    // Copies of one image share a cache key, so a step that changed only settings skips
    // takePicture() and keeps the last Refresh, which lets previewShows() still find it.
    if (picture.cacheKey() != m_SourceImage.cacheKey())
        takePicture(picture.isNull() ? Covering::PictureChange::Cleared : Covering::PictureChange::Loaded, picture);
    m_Setup = m_History.Current();
    showSetup();
    UpdateCoveringSizeLabel();
    // Back at the set-up of the preview shown, it is up to date again.
    setRefreshNeeded(!previewShows(m_Setup));
    m_ShowingHistory = false;
    // The history is given the set-up as the controls left it before recording resumes below, so
    // an adjustment made while showing is not taken for an edit.
    m_History.Amend(m_Setup, m_SourceImage);
    noteSetupChange();
}

bool PAGE_COVERING_OPTION::previewShows(const Covering::Setup& i_Setup) const
{
    // The picture is compared by cache key and not by pixels, so the same file loaded again counts
    // as another picture.
    if (!m_Refreshed || m_PreviewItems.isEmpty() || m_Refreshed->picture.cacheKey() != m_SourceImage.cacheKey())
        return false;
    // Makes the fields that need no Refresh equal and compares the rest, so any other difference
    // counts. A quality of 90 against 80 still gives true, while another output rotation gives
    // false, although the preview looks the same, because the files differ.
    Covering::Setup refreshed = m_Refreshed->setup;
    refreshed.prefix = i_Setup.prefix;
    refreshed.quality = i_Setup.quality;
    refreshed.cropLimit = i_Setup.cropLimit;
    return refreshed == i_Setup;
}

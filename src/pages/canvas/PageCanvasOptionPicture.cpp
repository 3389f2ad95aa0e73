// The canvas page's picture: loading, crop, its size and place on the
// screen, the background, and the views of picture and screen.
#include "pages/canvas/PageCanvasOption.h"

#include "engine/canvas/CanvasConfiguration.h"
#include "engine/canvas/CanvasEdits.h"
#include "engine/canvas/CanvasOutputImages.h"
#include "engine/canvas/CanvasPlacement.h"
#include "engine/canvas/CanvasPlan.h"
#include "widgets/MessageBox.h"
#include "widgets/PageExport.h"
#include "widgets/ProgressDialog.h"
#include "widgets/RememberedFolders.h"
#include "widgets/StepNames.h"
#include "widgets/VideoFrames.h"

#include <QColorDialog>
#include <QIcon>
#include <QPixmap>
#include <QSignalBlocker>

namespace {

// The longest side of the source view's pixmap.
constexpr int kSourcePreviewSide = 2048;
} // namespace

// Reports an impossible case with the place it was found at.
#define CANVAS_TRACE_ERROR(message) TraceCanvasError(__func__, __LINE__, message)

// An empty path means no file was chosen, and the caller then loads nothing.
QString PAGE_CANVAS_OPTION::AskPictureFile()
{
    return RememberedFolders::AskPictureFile(this);
}

void PAGE_CANVAS_OPTION::on_pushButtonLoadSource_clicked()
{
    const QString path = AskPictureFile();
    if (path.isEmpty())
        return;
    OpenPicture(path);
}

// Returns whether the picture is now the page's. False covers both a failed and a cancelled load;
// m_PictureLoadError, which TakeLoaded sets on every load, tells the two apart.
bool PAGE_CANVAS_OPTION::OpenPicture(const QString& i_FileName)
{
    // The folder is remembered before the load, so a file that then fails to load has still moved
    // it.
    RememberedFolders::RememberFileFolder(RememberedFolders::Kind::Pictures, i_FileName);
    if (LoadSourceImage(i_FileName))
        return true;
    // A cancelled load has nothing to say.
    if (!m_PictureLoadError.isEmpty())
        ShowPageMessageBox(this, QMessageBox::Warning, m_PictureLoadError.text, m_PictureLoadError.detail);
    return false;
}

void PAGE_CANVAS_OPTION::on_pushButtonLoadSequence_clicked()
{
    const QString source = PageExport::AskSequence(this);
    if (!source.isEmpty())
        OpenSequence(source);
}

// The loaded picture comes in through TakeLoaded, as a single file's does, so crop, views and
// buttons are already up to date when the sequence is returned.
bool PAGE_CANVAS_OPTION::OpenSequence(const QString& i_Source)
{
    const std::shared_ptr<FrameSequence> sequence = PageExport::OpenSequence(
        this, m_Busy, i_Source,
        [this](const QString& i_Path, PictureLoader::Result i_Loaded) { return TakeLoaded(i_Path, std::move(i_Loaded)); },
        m_PictureLoadError);
    if (!sequence)
        return false;
    // The sequence is tied to the cache key of the picture just installed, so this has to follow
    // the load. Once another picture is installed the key no longer matches m_Picture.
    m_Sequence = {sequence, m_Picture.cacheKey()};
    // InstallPicture already wrote the size during the load, but m_Sequence was not yet set then,
    // so the text is written again.
    ShowSourceSize();
    return true;
}

void PAGE_CANVAS_OPTION::on_pushButtonLoadVideo_clicked()
{
    const QString path = PageVideo::AskVideo(this);
    if (!path.isEmpty())
        OpenVideo(path);
}

bool PAGE_CANVAS_OPTION::OpenVideo(const QString& i_FileName)
{
    const auto take = [this](const QString& i_Path, PictureLoader::Result i_Loaded) {
        return TakeLoaded(i_Path, std::move(i_Loaded));
    };
    // The last argument reads m_Picture at the moment it is called, not when open begins, because
    // take replaces the picture in between.
    if (!m_Frames->open(this, m_History, i_FileName, take, [this] { return m_Picture; }))
        return false;
    ShowVideo();
    return true;
}

// The entry is looked up by the picture now shown, so nothing has to be reset when a still picture
// takes a clip's place. The result is null when the picture belongs to no clip.
const PageVideo::Shown::Entry* PAGE_CANVAS_OPTION::ShownVideo() const
{
    return m_Frames->find(m_Picture);
}

void PAGE_CANVAS_OPTION::ShowSourceSize()
{
    // A video goes before a sequence: the sequence is asked about only when the picture has no
    // clip.
    const PageVideo::Shown::Entry* video = ShownVideo();
    labelImageSizeSource->setText(video ? PageVideo::SizeText(*video->clip)
                                        : PageExport::SizeText(m_Picture.size(), m_Sequence.shownWith(m_Picture)));
    // Cut at the column's edge rather than widening it; whole in the tip.
    labelImageSizeSource->setToolTip(labelImageSizeSource->text());
}

// Brings the clip's controls, the size text and the video export into line with m_Picture.
// InstallPicture and DropPicture both end here, so m_Picture must have its new value before the
// call.
void PAGE_CANVAS_OPTION::ShowVideo()
{
    // The canvas view refits itself as its room changes.
    m_Frames->show(m_Picture);
    ShowSourceSize();
    EnableVideoExport();
}

void PAGE_CANVAS_OPTION::TakeFrame(qint64 i_Frame, const QImage& i_Picture)
{
    // Taken as a loaded picture is; the same clip shown anew is no step, and
    // undo comes back to this frame.
    PictureLoader::Result frame;
    frame.image = i_Picture;
    // The set-up's own path is handed back in, since a frame comes from the source already open
    // and not from a new file.
    const QImage picture = Canvas::TakePicture(m_Setup, std::move(frame), m_Setup.picturePath);
    if (picture.isNull())
        return;
    // The history and the frames are both told of the old picture and the new one, so these calls
    // must come before InstallPicture overwrites m_Picture. InstallPicture also looks the new
    // picture up in m_Frames through ShowVideo, and would not find the frame if it were not yet
    // entered there.
    m_History.ReplacePicture(m_Picture, picture);
    m_Frames->taken(m_Picture, picture, i_Frame);
    InstallPicture(picture);
    RefreshSourcePreview();
    RefreshScreenImage();
}

bool PAGE_CANVAS_OPTION::LoadSourceImage(const QString& i_FileName)
{
    // A step also when the file is the one shown, read again.
    const EditHistory::Step step(m_History, StepNames::LoadPicture());
    // The shared loader refuses what is not a regular file and pictures too
    // large to hold before decoding them. It runs behind a progress dialog,
    // so the window keeps repainting.
    return TakeLoaded(i_FileName, ProgressDialog::LoadPicture(this, i_FileName));
}

// The common end of loading a file, a sequence or a video. A cancelled load changes nothing but
// the stored error, a load without a usable picture drops the current one, and a good load
// installs its picture and redraws everything that depends on it.
bool PAGE_CANVAS_OPTION::TakeLoaded(const QString& i_FileName, PictureLoader::Result loaded)
{
    // Worked out before the result is moved into TakePicture below, after which it can no longer
    // be read.
    m_PictureLoadError = Canvas::PictureLoadError(i_FileName, loaded);
    // A cancelled load leaves the page as it was.
    if (loaded.problem == PictureLoader::Problem::Cancelled)
        return false;
    const QImage picture = Canvas::TakePicture(m_Setup, std::move(loaded), i_FileName);
    if (picture.isNull()) {
        // A failed load does not fall back to the earlier picture: the page is left without one,
        // and the buttons are updated to match.
        DropPicture();
        UpdateButtonsState();
        return false;
    }
    InstallPicture(picture);
    // Follows InstallPicture, which sets the ranges of the crop boxes. With the old ranges a value
    // could be cut: a left crop of 150 would become 100 if the previous picture was 100 pixels
    // wide.
    ShowCrop();
    // This also renews m_ScreenPicture, from which RefreshScreenImage composes the screen, so the
    // two calls cannot change places.
    RefreshSourcePreview();
    RefreshScreenImage();
    UpdateButtonsState();
    return true;
}

// Makes the picture the page's own and fits the crop ranges to it. The crop values and both views
// are left to the caller, which has to bring them up to date afterwards.
void PAGE_CANVAS_OPTION::InstallPicture(const QImage& i_Picture)
{
    m_Picture = i_Picture;
    // A smaller range can force a box to a new value; without the blockers that change would be
    // signalled like an edit by the user.
    const QSignalBlocker left(spinBoxCropLeft), right(spinBoxCropRight), top(spinBoxCropTop),
        bottom(spinBoxCropBottom);
    spinBoxCropLeft->setRange(0, m_Picture.width());
    spinBoxCropRight->setRange(0, m_Picture.width());
    spinBoxCropTop->setRange(0, m_Picture.height());
    spinBoxCropBottom->setRange(0, m_Picture.height());
    ShowVideo();
}

// The screen shown stays as it was composed; only the picture goes.
void PAGE_CANVAS_OPTION::DropPicture()
{
    // Both refresh methods return early on a null picture, which is what leaves the last screen in
    // view. m_ScreenPicture and m_ScreenLayout are kept as well, so GetScreenImage can still
    // render that screen.
    m_Picture = QImage();
    ShowVideo();
}

// Writes the set-up's crop into the controls with their signals blocked, so it can be called from
// the crop slots without starting them again.
void PAGE_CANVAS_OPTION::ShowCrop()
{
    const QSignalBlocker checkBox(checkBoxCropSource);
    checkBoxCropSource->setChecked(m_Setup.cropped);
    frameCropSettings->setEnabled(m_Setup.cropped);
    // The order left, top, right, bottom gives each box the side number that Canvas::CropSide
    // takes, and must stay the same as in SLOT_ModifyCropping.
    QSpinBox* const sides[4] = {spinBoxCropLeft, spinBoxCropTop, spinBoxCropRight, spinBoxCropBottom};
    for (int side = 0; side < 4; ++side) {
        const QSignalBlocker blocker(sides[side]);
        sides[side]->setValue(Canvas::CropSide(m_Setup.crop, side));
    }
}

// One slot for the four crop boxes; sender() tells which one was edited. When it is none of them
// the margins stay as they are and the views are just redrawn.
void PAGE_CANVAS_OPTION::SLOT_ModifyCropping()
{
    // Sides 0 left, 1 top, 2 right, 3 bottom, each held against its opposite.
    QSpinBox* const sides[4] = {spinBoxCropLeft, spinBoxCropTop, spinBoxCropRight, spinBoxCropBottom};
    for (int side = 0; side < 4; ++side) {
        if (sender() != sides[side])
            continue;
        QMargins crop = m_Setup.crop;
        switch (side) {
        case 0: crop.setLeft(sides[side]->value()); break;
        case 1: crop.setTop(sides[side]->value()); break;
        case 2: crop.setRight(sides[side]->value()); break;
        default: crop.setBottom(sides[side]->value()); break;
        }
        Canvas::HoldCropSide(crop, side, m_Picture.size());
        m_Setup.crop = crop;
        // Holding the side may have changed the number typed, so the boxes are rewritten from the
        // set-up.
        ShowCrop();
    }
    // The boxes keep their values while cropping is off (a configuration sets
    // them after the check box); they are applied only while it is on.
    RefreshSourcePreview();
    RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::on_checkBoxCropSource_stateChanged(int)
{
    m_Setup.cropped = checkBoxCropSource->isChecked();
    // The margins stay in the set-up while cropping is off, so they are held to the present
    // picture's size before being shown again.
    Canvas::HoldCrop(m_Setup.crop, m_Picture.size());
    ShowCrop();
    RefreshSourcePreview();
    RefreshScreenImage();
}

// Renews m_ScreenPicture, the picture as the set-up crops it, along with the source view.
// RefreshScreenImage and GetScreenImage both read that member, so a change of picture or crop has
// to pass through here first.
void PAGE_CANVAS_OPTION::RefreshSourcePreview()
{
    if (m_Picture.isNull())
        return;
    m_ScreenPicture = Canvas::ScreenPicture(m_Setup, m_Picture);
    // The view fits the picture into a few hundred pixels; a pixmap of the
    // whole picture would hold a second copy of it. The reduced pixmap is
    // stretched back over the picture's own rectangle of the scene.
    QImage preview = m_ScreenPicture;
    // A picture of 8192 x 4096 becomes a preview of 2048 x 1024, which the transform below
    // enlarges by 4 in both directions.
    if (preview.width() > kSourcePreviewSide || preview.height() > kSourcePreviewSide)
        preview = preview.scaled(kSourcePreviewSide, kSourcePreviewSide, Qt::KeepAspectRatio, Qt::FastTransformation);
    m_SourcePixmapItem.setPixmap(QPixmap::fromImage(preview));
    // Each axis has its own factor because the reduced size is in whole pixels: 5000 x 3 shrinks
    // to 2048 x 1, which needs about 2.44 across and 3 down. The conversion to qreal keeps the
    // division from dropping the fraction.
    m_SourcePixmapItem.setTransform(
        QTransform::fromScale(preview.isNull() ? 1.0 : qreal(m_ScreenPicture.width()) / preview.width(),
                              preview.isNull() ? 1.0 : qreal(m_ScreenPicture.height()) / preview.height()));
    // The scene is measured in pixels of the full picture, not of the reduced preview.
    m_SourceScene.setSceneRect(0, 0, m_ScreenPicture.width(), m_ScreenPicture.height());
    FitSourceView();
}

void PAGE_CANVAS_OPTION::FitSourceView()
{
    graphicsViewSource->fitInView(m_SourceScene.sceneRect(), Qt::KeepAspectRatio);
}

// The controls of the size, position and background modes as the set-up
// has them.
void PAGE_CANVAS_OPTION::ShowPlacementControls()
{
    fullscreenRadioButton->setChecked(m_Setup.sizeMode == Canvas::SizeMode::Fullscreen);
    originalSizeRadioButton->setChecked(m_Setup.sizeMode == Canvas::SizeMode::OneToOne);
    customSizeRadioButton->setChecked(m_Setup.sizeMode == Canvas::SizeMode::Custom);
    fitRadioButton->setChecked(m_Setup.sizeMode == Canvas::SizeMode::Fit);
    fillRadioButton->setChecked(m_Setup.sizeMode == Canvas::SizeMode::Fill);
    const bool customSize = m_Setup.sizeMode == Canvas::SizeMode::Custom;
    {
        // Both boxes are blocked together: a slot started by the first would read the second's old
        // value back into the set-up.
        const QSignalBlocker width(spinBoxCustomSizeWidth), height(spinBoxCustomSizeHeight);
        spinBoxCustomSizeWidth->setValue(m_Setup.customSize.width());
        spinBoxCustomSizeHeight->setValue(m_Setup.customSize.height());
    }
    spinBoxCustomSizeWidth->setEnabled(customSize);
    spinBoxCustomSizeHeight->setEnabled(customSize);
    pushButtonLocker->setEnabled(customSize);
    pushButtonLocker->setChecked(m_Setup.sizeLocked);
    ShowLockIcon();

    centeredRadioButton->setChecked(m_Setup.positionMode == Canvas::PositionMode::Centered);
    customPosRadioButton->setChecked(m_Setup.positionMode == Canvas::PositionMode::Custom);
    const bool customPosition = m_Setup.positionMode == Canvas::PositionMode::Custom;
    {
        // Blocked as a pair for the same reason as the size boxes, since
        // SLOT_ChangeImagePositionInScreen reads both.
        const QSignalBlocker x(spinBoxCustomPosX), y(spinBoxCustomPosY);
        spinBoxCustomPosX->setValue(m_Setup.customPosition.x());
        spinBoxCustomPosY->setValue(m_Setup.customPosition.y());
    }
    spinBoxCustomPosX->setEnabled(customPosition);
    spinBoxCustomPosY->setEnabled(customPosition);

    radioButtonColor->setChecked(m_Setup.background == Canvas::Background::Colour);
    radioButtonTransparency->setChecked(m_Setup.background == Canvas::Background::Transparent);
    toolButtonColor->setEnabled(m_Setup.background == Canvas::Background::Colour);
    ShowColorSwatch(labelColor->size());
}

// The icon follows the set-up and not the button, so sizeLocked has to be set before this is
// called.
void PAGE_CANVAS_OPTION::ShowLockIcon()
{
    pushButtonLocker->setIcon(QIcon(m_Setup.sizeLocked ? QStringLiteral(":/locker/locker-close.png")
                                                       : QStringLiteral(":/locker/locker-open.png")));
}

// The button ids are the values of Canvas::SizeMode, so the ids given to the buttons must match
// that enumeration. An unknown id is traced and leaves the mode as it was.
void PAGE_CANVAS_OPTION::SLOT_ModifyImageSizeInScreenMode(int i_ButtonId)
{
    bool customEnabled = false;
    switch (i_ButtonId) {
    case static_cast<int>(Canvas::SizeMode::Fullscreen):
    case static_cast<int>(Canvas::SizeMode::OneToOne):
    case static_cast<int>(Canvas::SizeMode::Fit):
    case static_cast<int>(Canvas::SizeMode::Fill):
        m_Setup.sizeMode = static_cast<Canvas::SizeMode>(i_ButtonId);
        break;
    case static_cast<int>(Canvas::SizeMode::Custom):
        m_Setup.sizeMode = Canvas::SizeMode::Custom;
        customEnabled = true;
        break;
    default:
        CANVAS_TRACE_ERROR(QStringLiteral("The button id didn't manage"));
        break;
    }
    pushButtonLocker->setEnabled(customEnabled);
    spinBoxCustomSizeWidth->setEnabled(customEnabled);
    spinBoxCustomSizeHeight->setEnabled(customEnabled);
    RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::SLOT_ChangeButtonLockerState(Bool i_Checked)
{
    Canvas::SetSizeLocked(m_Setup, i_Checked, m_Picture.size());
    ShowLockIcon();
    NoteSetupChange();
    // Unlocking ends here with the change noted. Locking goes on to show the height the set-up now
    // holds and to redraw the screen.
    if (!i_Checked)
        return;
    {
        const QSignalBlocker blocker(spinBoxCustomSizeHeight);
        spinBoxCustomSizeHeight->setValue(m_Setup.customSize.height());
    }
    RefreshScreenImage();
}

// Keyboard focus decides which box leads. Without the lock, or when neither box has the focus,
// both values are taken as they stand.
void PAGE_CANVAS_OPTION::SLOT_ChangeImageSizeInScreen()
{
    // With the lock, the box being edited leads and the other follows.
    if (m_Setup.sizeLocked && spinBoxCustomSizeWidth->hasFocus()) {
        Canvas::SetLockedCustomWidth(m_Setup, spinBoxCustomSizeWidth->value(), m_Picture.size());
    } else if (m_Setup.sizeLocked && spinBoxCustomSizeHeight->hasFocus()) {
        Canvas::SetLockedCustomHeight(m_Setup, spinBoxCustomSizeHeight->value(), m_Picture.size());
    } else {
        m_Setup.customSize = QSize(spinBoxCustomSizeWidth->value(), spinBoxCustomSizeHeight->value());
    }
    {
        // The box that follows has a new value only in the set-up, so both are written back,
        // blocked so that this does not count as another edit.
        const QSignalBlocker width(spinBoxCustomSizeWidth), height(spinBoxCustomSizeHeight);
        spinBoxCustomSizeWidth->setValue(m_Setup.customSize.width());
        spinBoxCustomSizeHeight->setValue(m_Setup.customSize.height());
    }
    RefreshScreenImage();
}

// Sets the mode and enables the position boxes for a custom position, but draws nothing; the slot
// that calls it redraws the screen. An unknown mode leaves the set-up untouched.
void PAGE_CANVAS_OPTION::ComputeImagePosInScreen(int mode)
{
    switch (mode) {
    case static_cast<int>(Canvas::PositionMode::Centered):
    case static_cast<int>(Canvas::PositionMode::Custom): {
        m_Setup.positionMode = static_cast<Canvas::PositionMode>(mode);
        const bool custom = m_Setup.positionMode == Canvas::PositionMode::Custom;
        spinBoxCustomPosX->setEnabled(custom);
        spinBoxCustomPosY->setEnabled(custom);
        break;
    }
    default:
        CANVAS_TRACE_ERROR(QStringLiteral("The button id didn't manage"));
        break;
    }
}

void PAGE_CANVAS_OPTION::SLOT_ModifyImagePositionInScreenMode(int i_ButtonId)
{
    ComputeImagePosInScreen(i_ButtonId);
    RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::SLOT_ChangeImagePositionInScreen()
{
    m_Setup.customPosition = QPoint(spinBoxCustomPosX->value(), spinBoxCustomPosY->value());
    RefreshScreenImage();
}

void PAGE_CANVAS_OPTION::ShowColorSwatch(const QSize& i_Size)
{
    // An empty label size, as a label not yet laid out can have, would give a pixmap with nothing
    // to see, so 50 x 25 is used in its place.
    QPixmap swatch(i_Size.isEmpty() ? QSize(50, 25) : i_Size);
    swatch.fill(m_Setup.backgroundColor);
    labelColor->setPixmap(swatch);
}

// Stores the colour and shows it in the swatch, but does not redraw the screen; callers follow
// with RefreshScreenImage. An invalid colour is traced and the current one stays.
void PAGE_CANVAS_OPTION::ModifyBackgroundScreenColor(const QColor& color)
{
    if (!color.isValid()) {
        CANVAS_TRACE_ERROR(QStringLiteral("The screen backgreound color is invalid"));
        return;
    }
    // The colour dialog offers no alpha, and the screen's background is
    // opaque or transparent, never half.
    m_Setup.backgroundColor = color;
    m_Setup.backgroundColor.setAlpha(255);
    ShowColorSwatch(QSize(50, 25));
    NoteSetupChange();
}

// Going transparent leaves backgroundColor alone, so the same colour is back when the colour mode
// is chosen again.
void PAGE_CANVAS_OPTION::SLOT_ModifyScreenBackgroundMode(int i_ButtonId)
{
    switch (i_ButtonId) {
    case static_cast<int>(Canvas::Background::Colour):
        m_Setup.background = Canvas::Background::Colour;
        toolButtonColor->setEnabled(true);
        break;
    case static_cast<int>(Canvas::Background::Transparent):
        m_Setup.background = Canvas::Background::Transparent;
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
    // A cancelled dialog returns an invalid colour. It is stopped here because
    // ModifyBackgroundScreenColor would trace it as an error.
    if (color.isValid())
        ModifyBackgroundScreenColor(color);
    RefreshScreenImage();
}

// Every setting that alters the screen ends here, so the change is noted first, even when there is
// no picture to draw.
void PAGE_CANVAS_OPTION::RefreshScreenImage()
{
    NoteSetupChange();
    if (m_Picture.isNull())
        return;
    // The layout starts from the size of m_ScreenPicture, which is the cropped picture, and not
    // from m_Picture.
    m_ScreenLayout = Canvas::ScreenLayout(m_Setup, m_ScreenPicture.size());
    // Only as many pixels as the view shows: the whole screen may be larger
    // than one image can hold, and the export renders its own parts.
    m_PreviewSize = PreviewSizeForView();
    const QImage preview = CanvasRendering::RenderPreview(m_ScreenPicture, m_ScreenLayout, m_PreviewSize);
    // A null preview is taken as a lack of memory: the old screen is removed, so that it does not
    // pass for the new settings, and the warning names the size asked for.
    if (preview.isNull()) {
        m_ScreenItem.SetPixmap(QPixmap());
        labelScreenImageWarning->setText(tr("There is not enough memory to show the screen of %1 x %2 pixels.")
                                             .arg(m_Setup.screen.width())
                                             .arg(m_Setup.screen.height()));
        labelScreenImageWarning->show();
    } else {
        labelScreenImageWarning->hide();
        // The item is given the screen's full size beside the pixmap, as the preview may hold
        // fewer pixels than the screen.
        m_ScreenItem.SetPixmap(QPixmap::fromImage(preview), m_ScreenLayout.screen);
    }
    FitScreenView();
    ShowScreenDetail();
}

// Renders the whole screen at full size from the picture and layout of the last refresh, so
// settings changed since then are not in it. The image is null when there is no layout yet or the
// screen is over the limit for one composed image, and callers must expect that.
QImage PAGE_CANVAS_OPTION::GetScreenImage() const
{
    if (m_ScreenLayout.screen.isEmpty() || !CanvasPlacement::FitsComposedImageLimit(m_ScreenLayout.screen))
        return QImage();
    return CanvasRendering::RenderScreenRect(m_ScreenPicture, m_ScreenLayout,
                                             QRect(QPoint(0, 0), m_ScreenLayout.screen));
}

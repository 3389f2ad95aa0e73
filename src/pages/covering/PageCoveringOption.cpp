#include "pages/covering/PageCoveringOption.h"

#include "engine/export/FileNames.h"
#include "engine/picture/PictureLoader.h"
#include "pages/covering/LayoutItem.h"
#include "widgets/EnabledWatch.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressDialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

QString SwatchStyleSheet(const QColor& i_Color)
{
    return QStringLiteral("QLabel { background-color : rgb(")
        + QStringLiteral("%1, %2, %3").arg(i_Color.red()).arg(i_Color.green()).arg(i_Color.blue())
        + QStringLiteral("); }");
}

} // namespace

PAGE_COVERING_OPTION::PAGE_COVERING_OPTION(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
    , m_ImgSizePosList(Covering::ZeroRecordTable())
    , m_OutputImages(Covering::NullImageTable())
{
    setupUi(this);

    m_SourceScene = new QGraphicsScene(this);
    m_ResultScene = new QGraphicsScene(this);

    lineEditBaseName->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(kFileNamePartPattern)), this));

    InitComboBoxCoveringHorizontal();
    InitComboBoxCoveringVertical();
    InitSpinBoxCoveringInfo();
    m_IsAllCoveringH = false;
    m_IsAllCoveringV = false;

    horizontalSliderQuality->setValue(100);
    UpdateCoveringSizeLabel();
    setRefreshNeeded(false);
    pushButtonLoadImg->setFocus();

    connect(new EnabledWatch(pushButtonGenerate), &EnabledWatch::EnabledChanged, this,
            &PAGE_COVERING_OPTION::RefreshEnabledChanged);
    connect(new EnabledWatch(pushButtonSave), &EnabledWatch::EnabledChanged, this,
            &PAGE_COVERING_OPTION::SaveImagesEnabledChanged);
}

PAGE_COVERING_OPTION::~PAGE_COVERING_OPTION()
{
    // The preview items live in the result scene's graphics widget; delete
    // them through their list first so nothing is deleted twice.
    ClearResultPreview();
    for (QGraphicsScene* scene : {m_SourceScene, m_ResultScene}) {
        deleteSceneItems(scene);
        delete scene;
    }
}

QString PAGE_COVERING_OPTION::askPictureFile()
{
    return QFileDialog::getOpenFileName(
        this, tr("Load image"), QString(),
        tr("Images (*.png *.xpm *.jpg *.bmp *.jpeg *.pbm *.pgm *.ppm *.xbm)"));
}

void PAGE_COVERING_OPTION::on_pushButtonLoadImg_clicked()
{
    const QString fileName = askPictureFile();
    if (fileName.isEmpty())
        return;
    OpenPicture(fileName);
}

bool PAGE_COVERING_OPTION::OpenPicture(const QString& i_FileName)
{
    if (loadImage(i_FileName))
        return true;
    // A cancelled load has nothing to say.
    if (!m_PictureLoadError.isEmpty())
        ShowPageMessageBox(this, QMessageBox::Information, m_PictureLoadError);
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
    // The shared loader refuses what is not a regular file and pictures too
    // large to hold before decoding them. It runs behind a progress dialog,
    // so the window keeps repainting; meanwhile nothing may refresh or export.
    PictureLoader::Result loaded;
    {
        const BusyFlag busy(m_Busy);
        loaded = ProgressDialog::LoadPicture(this, fileName);
    }
    m_PictureLoadError = PictureLoader::PageErrorText(
        QStringLiteral("Error while loading image file in Covering menu."), loaded);
    // A cancelled load leaves the page as it was, as a missing file does.
    if (loaded.problem == PictureLoader::Problem::Missing || loaded.problem == PictureLoader::Problem::Cancelled)
        return false;

    if (loaded.ok()) {
        m_PicturePath = fileName;
        m_ImgW = loaded.image.width();
        m_ImgH = loaded.image.height();
        // Taken before the crop limits change: lowering them reruns the crop
        // slots, which must cut the new picture, not the previous one.
        m_SourceImage = loaded.image;
        spinBoxCropLeft->setMaximum(m_ImgW);
        spinBoxCropRight->setMaximum(m_ImgW);
        spinBoxCropTop->setMaximum(m_ImgH);
        spinBoxCropBottom->setMaximum(m_ImgH);
        refresfSourcePreview();
        labelImageSize->setText(QStringLiteral("%1 x %2").arg(m_ImgW).arg(m_ImgH));
        setRefreshNeeded(true);
        return true;
    }

    m_PicturePath.clear();
    m_ImgW = 0;
    m_ImgH = 0;
    spinBoxCropLeft->setMaximum(0);
    spinBoxCropRight->setMaximum(0);
    spinBoxCropTop->setMaximum(0);
    spinBoxCropBottom->setMaximum(0);
    refresfSourcePreview();
    labelImageSize->setText(QStringLiteral("%1 x %2").arg(0).arg(0));
    setRefreshNeeded(true);
    return false;
}

void PAGE_COVERING_OPTION::on_pushButtonGenerate_clicked()
{
    RefreshResult();
}

void PAGE_COVERING_OPTION::on_checkBoxCropSource_stateChanged(int state)
{
    const bool cropping = state == Qt::Checked;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             labelCropLeft, labelCropRight, labelCropTop, labelCropBottom, spinBoxCropLeft,
             spinBoxCropRight, spinBoxCropTop, spinBoxCropBottom}) {
        widget->setEnabled(cropping);
    }
    if (!cropping) {
        spinBoxCropLeft->setValue(0);
        spinBoxCropRight->setValue(0);
        spinBoxCropTop->setValue(0);
        spinBoxCropBottom->setValue(0);
    }
    applyCrop();
    setRefreshNeeded(true);
}

// The boxes keep their values while cropping is off (a configuration sets
// them after the check box); they cut the picture only while it is on.
void PAGE_COVERING_OPTION::applyCrop()
{
    const bool cropping = checkBoxCropSource->isChecked();
    m_CropLeft = cropping ? spinBoxCropLeft->value() : 0;
    m_CropRight = cropping ? spinBoxCropRight->value() : 0;
    m_CropTop = cropping ? spinBoxCropTop->value() : 0;
    m_CropBottom = cropping ? spinBoxCropBottom->value() : 0;
    refresfSourcePreview();
}

void PAGE_COVERING_OPTION::on_spinBoxCropLeft_valueChanged(int arg1)
{
    applyCrop();
    spinBoxCropRight->setMaximum(Covering::CropOppositeMaximum(m_ImgW, arg1));
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxCropRight_valueChanged(int arg1)
{
    applyCrop();
    spinBoxCropLeft->setMaximum(Covering::CropOppositeMaximum(m_ImgW, arg1));
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxCropTop_valueChanged(int arg1)
{
    applyCrop();
    spinBoxCropBottom->setMaximum(Covering::CropOppositeMaximum(m_ImgH, arg1));
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxCropBottom_valueChanged(int arg1)
{
    applyCrop();
    spinBoxCropTop->setMaximum(Covering::CropOppositeMaximum(m_ImgH, arg1));
    setRefreshNeeded(true);
}

// Fullscreen leaves nothing to size or place; 1:1 may be placed; a custom
// size may be sized and placed. The position boxes follow their radio button.
void PAGE_COVERING_OPTION::enableSizeControls(bool i_Sizable, bool i_Placeable)
{
    pushButtonLocker->setEnabled(i_Sizable);
    spinBoxCustomSizeWidth->setEnabled(i_Sizable);
    spinBoxCustomSizeHeight->setEnabled(i_Sizable);
    centeredRadioButton->setEnabled(i_Placeable);
    customPosRadioButton->setEnabled(i_Placeable);
    if (!i_Placeable || customPosRadioButton->isChecked())
        enablePositionBoxes(i_Placeable);
}

void PAGE_COVERING_OPTION::enablePositionBoxes(bool i_Enabled)
{
    spinBoxCustomPosWidth->setEnabled(i_Enabled);
    spinBoxCustomPosHeight->setEnabled(i_Enabled);
}

void PAGE_COVERING_OPTION::on_fullscreenRadioButton_clicked(bool checked)
{
    if (checked)
        enableSizeControls(false, false);
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_originalSizeRadioButton_clicked(bool checked)
{
    if (checked)
        enableSizeControls(false, true);
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_customSizeRadioButton_clicked(bool checked)
{
    if (checked)
        enableSizeControls(true, true);
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_centeredRadioButton_clicked(bool checked)
{
    if (checked)
        enablePositionBoxes(false);
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_customPosRadioButton_clicked(bool checked)
{
    if (checked)
        enablePositionBoxes(true);
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::applySizeMode()
{
    if (fullscreenRadioButton->isChecked())
        on_fullscreenRadioButton_clicked(true);
    else if (originalSizeRadioButton->isChecked())
        on_originalSizeRadioButton_clicked(true);
    else if (customSizeRadioButton->isChecked())
        on_customSizeRadioButton_clicked(true);
}

void PAGE_COVERING_OPTION::on_pushButtonLocker_clicked(bool checked)
{
    m_IsImgSizeLocked = checked;
    if (checked) {
        spinBoxCustomSizeHeight->setValue(
            Covering::LockedHeight(spinBoxCustomSizeWidth->value(), m_ImgW, m_ImgH));
    }
    setRefreshNeeded(true);
}

// Only the box the user types in drives the other; the box set by program
// must not set the first one back.
void PAGE_COVERING_OPTION::on_spinBoxCustomSizeWidth_valueChanged(int arg1)
{
    if (m_IsImgSizeLocked && spinBoxCustomSizeWidth->hasFocus())
        spinBoxCustomSizeHeight->setValue(Covering::LockedHeight(arg1, m_ImgW, m_ImgH));
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxCustomSizeHeight_valueChanged(int arg1)
{
    if (m_IsImgSizeLocked && spinBoxCustomSizeHeight->hasFocus())
        spinBoxCustomSizeWidth->setValue(Covering::LockedWidth(arg1, m_ImgW, m_ImgH));
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxCustomPosWidth_valueChanged(int)
{
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxCustomPosHeight_valueChanged(int)
{
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_radioButtonColor_clicked(bool checked)
{
    if (checked) {
        toolButtonColor->setEnabled(true);
        labelColor->setEnabled(true);
        m_IsTransparent = false;
    }
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_radioButtonTransparency_clicked(bool checked)
{
    if (checked) {
        toolButtonColor->setEnabled(false);
        labelColor->setEnabled(false);
        m_IsTransparent = true;
    }
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::applyBackgroundChoice()
{
    if (radioButtonColor->isChecked())
        on_radioButtonColor_clicked(true);
    else if (radioButtonTransparency->isChecked())
        on_radioButtonTransparency_clicked(true);
}

QColor PAGE_COVERING_OPTION::askBackgroundColor()
{
    return QColorDialog::getColor(Qt::white, this);
}

void PAGE_COVERING_OPTION::on_toolButtonColor_clicked()
{
    const QColor color = askBackgroundColor();
    if (color.isValid())
        setBackgroundColor(color);
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::setBackgroundColor(QColor color)
{
    if (!color.isValid())
        return;
    // The colour dialog offers no alpha; a colour text with one (it can come
    // from a configuration file) must not make the background half-transparent
    // while the swatch and the saved text show it opaque.
    color.setAlpha(255);
    m_BackgroundColor = color;
    labelColor->setStyleSheet(SwatchStyleSheet(color));
}

void PAGE_COVERING_OPTION::setRefreshNeeded(bool isRefreshNeded)
{
    if (isRefreshNeded) {
        pushButtonGenerate->setEnabled(!m_PicturePath.isEmpty());
        pushButtonSave->setEnabled(false);
    } else {
        pushButtonGenerate->setEnabled(false);
        pushButtonSave->setEnabled(!m_SourceImage.isNull() && !m_PicturePath.isEmpty());
    }
}

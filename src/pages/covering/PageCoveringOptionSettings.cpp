// The page's members in the configuration file's root object.
#include "pages/covering/PageCoveringOption.h"

#include "engine/export/FileNames.h"
#include "widgets/MessageBox.h"
#include "widgets/WholeText.h"

#include <QFile>
#include <QJsonValue>

namespace {

// Every member is a string, numbers and truth values included. Anything else
// (absent, a JSON number, an array, ...) reads as the empty string, that is 0.
QString ReadText(const QJsonObject& i_Config, const char* i_Key)
{
    return i_Config.value(QLatin1String(i_Key)).toString();
}

int ReadNumber(const QJsonObject& i_Config, const char* i_Key)
{
    return ReadText(i_Config, i_Key).toInt();
}

bool ReadTruth(const QJsonObject& i_Config, const char* i_Key)
{
    return ReadNumber(i_Config, i_Key) == 1;
}

void WriteNumber(QJsonObject& io_Config, const char* i_Key, int i_Value)
{
    io_Config.insert(QLatin1String(i_Key), QString::number(i_Value));
}

void WriteTruth(QJsonObject& io_Config, const char* i_Key, bool i_Value)
{
    io_Config.insert(QLatin1String(i_Key), i_Value ? QStringLiteral("1") : QStringLiteral("0"));
}

const char* const kCoveringHorizontalKeys[] = {
    "CoveringHorizontal1", "CoveringHorizontal2", "CoveringHorizontal3", "CoveringHorizontal4",
    "CoveringHorizontal5", "CoveringHorizontal6", "CoveringHorizontal7"};
const char* const kCoveringVerticalKeys[] = {
    "CoveringVertical1", "CoveringVertical2", "CoveringVertical3", "CoveringVertical4",
    "CoveringVertical5", "CoveringVertical6", "CoveringVertical7"};
// The shared boxes the "All" buttons use.
const char* const kCoveringHorizontalAllKey = "CoveringHorizontalAll";
const char* const kCoveringVerticalAllKey = "CoveringVerticalAll";

} // namespace

void PAGE_COVERING_OPTION::WriteConfiguration(QJsonObject& io_Config)
{
    if (!m_PicturePath.isEmpty() && QFile::exists(m_PicturePath))
        io_Config.insert(QStringLiteral("PicturePath"), m_PicturePath);
    WriteNumber(io_Config, "ScreenW", spinBoxScreenW->value());
    WriteNumber(io_Config, "ScreenH", spinBoxScreenH->value());
    WriteNumber(io_Config, "OutputW", spinBoxOutputWidth->value());
    WriteNumber(io_Config, "OutputH", spinBoxOutputHeight->value());
    WriteTruth(io_Config, "IsFullScreen", fullscreenRadioButton->isChecked());
    WriteTruth(io_Config, "IsOriginalSize", originalSizeRadioButton->isChecked());
    WriteTruth(io_Config, "IsCustomSize", customSizeRadioButton->isChecked());
    WriteTruth(io_Config, "IsCentered", centeredRadioButton->isChecked());
    WriteTruth(io_Config, "IsCustomPosition", customPosRadioButton->isChecked());
    WriteNumber(io_Config, "CustomSizeWidth", spinBoxCustomSizeWidth->value());
    WriteNumber(io_Config, "CustomSizeHeight", spinBoxCustomSizeHeight->value());
    WriteNumber(io_Config, "CustomPosWidth", spinBoxCustomPosWidth->value());
    WriteNumber(io_Config, "CustomPosHeight", spinBoxCustomPosHeight->value());
    WriteTruth(io_Config, "IsColorBackground", radioButtonColor->isChecked());
    WriteTruth(io_Config, "IsTransparentBackground", radioButtonTransparency->isChecked());
    io_Config.insert(QStringLiteral("BackgroundColor"), m_BackgroundColor.name(QColor::HexRgb));
    WriteTruth(io_Config, "IsCoveringHorizontal", pushButtonCoveringHorizontal->isChecked());
    WriteTruth(io_Config, "IsCoveringVertical", pushButtonCoveringVertical->isChecked());
    for (int seam = 0; seam < Covering::kSeamCount; ++seam)
        WriteNumber(io_Config, kCoveringHorizontalKeys[seam], m_CoveringSpinBoxesH.at(seam)->value());
    for (int seam = 0; seam < Covering::kSeamCount; ++seam)
        WriteNumber(io_Config, kCoveringVerticalKeys[seam], m_CoveringSpinBoxesV.at(seam)->value());
    WriteNumber(io_Config, kCoveringHorizontalAllKey, m_CoveringSpinBoxesH.at(Covering::kSeamCount)->value());
    WriteNumber(io_Config, kCoveringVerticalAllKey, m_CoveringSpinBoxesV.at(Covering::kSeamCount)->value());
    WriteTruth(io_Config, "IsImgSizeLocked", pushButtonLocker->isChecked());
    WriteTruth(io_Config, "IsCropped", checkBoxCropSource->isChecked());
    WriteNumber(io_Config, "CropLeft", spinBoxCropLeft->value());
    WriteNumber(io_Config, "CropRight", spinBoxCropRight->value());
    WriteNumber(io_Config, "CropTop", spinBoxCropTop->value());
    WriteNumber(io_Config, "CropBottom", spinBoxCropBottom->value());
    io_Config.insert(QStringLiteral("OutputFilePrefix"), lineEditBaseName->text());
    WriteNumber(io_Config, "PictureQuality", horizontalSliderQuality->value());
}

// Each value goes through its control, so the control's limits apply and its
// slot runs as for a change by hand.
void PAGE_COVERING_OPTION::ReadConfiguration(const QJsonObject& i_Config)
{
    spinBoxScreenW->setValue(ReadNumber(i_Config, "ScreenW"));
    spinBoxScreenH->setValue(ReadNumber(i_Config, "ScreenH"));
    spinBoxOutputWidth->setValue(ReadNumber(i_Config, "OutputW"));
    spinBoxOutputHeight->setValue(ReadNumber(i_Config, "OutputH"));

    const bool isFullScreen = ReadTruth(i_Config, "IsFullScreen");
    const bool isOriginalSize = ReadTruth(i_Config, "IsOriginalSize");
    const bool isCustomSize = ReadTruth(i_Config, "IsCustomSize");
    fullscreenRadioButton->setChecked(isFullScreen);
    originalSizeRadioButton->setChecked(isOriginalSize);
    customSizeRadioButton->setChecked(isCustomSize);
    on_fullscreenRadioButton_clicked(isFullScreen);
    on_originalSizeRadioButton_clicked(isOriginalSize);
    on_customSizeRadioButton_clicked(isCustomSize);

    const bool isCentered = ReadTruth(i_Config, "IsCentered");
    const bool isCustomPosition = ReadTruth(i_Config, "IsCustomPosition");
    centeredRadioButton->setChecked(isCentered);
    customPosRadioButton->setChecked(isCustomPosition);
    on_centeredRadioButton_clicked(isCentered);
    on_customPosRadioButton_clicked(isCustomPosition);
    // A custom position read into Fullscreen would enable position boxes
    // that Fullscreen keeps disabled; the size mode has the last word.
    applySizeMode();

    spinBoxCustomSizeWidth->setValue(ReadNumber(i_Config, "CustomSizeWidth"));
    spinBoxCustomSizeHeight->setValue(ReadNumber(i_Config, "CustomSizeHeight"));
    spinBoxCustomPosWidth->setValue(ReadNumber(i_Config, "CustomPosWidth"));
    spinBoxCustomPosHeight->setValue(ReadNumber(i_Config, "CustomPosHeight"));

    radioButtonColor->setChecked(ReadTruth(i_Config, "IsColorBackground"));
    radioButtonTransparency->setChecked(ReadTruth(i_Config, "IsTransparentBackground"));
    applyBackgroundChoice();
    setBackgroundColor(QColor(ReadText(i_Config, "BackgroundColor")));

    const bool isLocked = ReadTruth(i_Config, "IsImgSizeLocked");
    pushButtonLocker->setChecked(isLocked);
    m_IsImgSizeLocked = isLocked;

    SetWholeText(lineEditBaseName, ReadText(i_Config, "OutputFilePrefix"), kPrefixMaxLength);

    const int quality = ReadNumber(i_Config, "PictureQuality");
    horizontalSliderQuality->setValue(quality <= 49 ? 100 : quality);

    const QString picturePath = ReadText(i_Config, "PicturePath");
    if (!loadImage(picturePath)) {
        if (!picturePath.isEmpty() && !m_PictureLoadError.isEmpty())
            ShowPageMessageBox(this, QMessageBox::Information, m_PictureLoadError);
        return;
    }

    checkBoxCropSource->setChecked(ReadTruth(i_Config, "IsCropped"));
    spinBoxCropLeft->setValue(ReadNumber(i_Config, "CropLeft"));
    spinBoxCropRight->setValue(ReadNumber(i_Config, "CropRight"));
    spinBoxCropTop->setValue(ReadNumber(i_Config, "CropTop"));
    spinBoxCropBottom->setValue(ReadNumber(i_Config, "CropBottom"));
    pushButtonCoveringHorizontal->setChecked(ReadTruth(i_Config, "IsCoveringHorizontal"));
    pushButtonCoveringVertical->setChecked(ReadTruth(i_Config, "IsCoveringVertical"));
    applyAllCoveringHorizontal(pushButtonCoveringHorizontal->isChecked());
    applyAllCoveringVertical(pushButtonCoveringVertical->isChecked());
    for (int seam = 0; seam < Covering::kSeamCount; ++seam)
        m_CoveringSpinBoxesH.at(seam)->setValue(ReadNumber(i_Config, kCoveringHorizontalKeys[seam]));
    for (int seam = 0; seam < Covering::kSeamCount; ++seam)
        m_CoveringSpinBoxesV.at(seam)->setValue(ReadNumber(i_Config, kCoveringVerticalKeys[seam]));
    // Files saved before these members leave the "All" boxes as they are.
    if (i_Config.contains(QLatin1String(kCoveringHorizontalAllKey)))
        m_CoveringSpinBoxesH.at(Covering::kSeamCount)->setValue(ReadNumber(i_Config, kCoveringHorizontalAllKey));
    if (i_Config.contains(QLatin1String(kCoveringVerticalAllKey)))
        m_CoveringSpinBoxesV.at(Covering::kSeamCount)->setValue(ReadNumber(i_Config, kCoveringVerticalAllKey));
}

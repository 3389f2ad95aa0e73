// The grid of outputs: screen and output size, coverings and their read-outs.
#include "pages/covering/PageCoveringOption.h"

void PAGE_COVERING_OPTION::InitComboBoxCoveringHorizontal()
{
    m_CoveringNamesH = Covering::HorizontalSeamNames();
    comboBoxCoveringHorizontal->addItem(m_CoveringNamesH.first());
    spinBoxCoveringHorizontal1->setEnabled(false);
    spinBoxCoveringHorizontal_X->setEnabled(false);
}

void PAGE_COVERING_OPTION::InitComboBoxCoveringVertical()
{
    m_CoveringNamesV = Covering::VerticalSeamNames();
    comboBoxCoveringVertical->addItem(m_CoveringNamesV.first());
    spinBoxCoveringVertical1->setEnabled(false);
    spinBoxCoveringVertical_X->setEnabled(false);
}

void PAGE_COVERING_OPTION::InitSpinBoxCoveringInfo()
{
    m_CoveringSpinBoxesH = {spinBoxCoveringHorizontal1, spinBoxCoveringHorizontal2,
                            spinBoxCoveringHorizontal3, spinBoxCoveringHorizontal4,
                            spinBoxCoveringHorizontal5, spinBoxCoveringHorizontal6,
                            spinBoxCoveringHorizontal7, spinBoxCoveringHorizontal_X};
    m_CoveringSpinBoxesV = {spinBoxCoveringVertical1, spinBoxCoveringVertical2,
                            spinBoxCoveringVertical3, spinBoxCoveringVertical4,
                            spinBoxCoveringVertical5, spinBoxCoveringVertical6,
                            spinBoxCoveringVertical7, spinBoxCoveringVertical_X};
}

// Both directions alike: list the seams in use, keep the chosen seam where it
// still exists, and keep columns + rows within the limit.
void PAGE_COVERING_OPTION::screenCountChanged(int i_Count, QComboBox* i_Combo, QStackedWidget* i_Stack,
                                              QPushButton* i_All, const QStringList& i_Names,
                                              const QList<QSpinBox*>& i_Boxes, QSpinBox* i_Other)
{
    const int previousIndex = i_Combo->currentIndex();
    UpdateScreenSizeLabel();

    const QStringList names = Covering::SeamNamesInUse(i_Names, i_Count);
    if (i_Count == 1) {
        i_Boxes.at(0)->setEnabled(false);
        i_Boxes.at(Covering::kSeamCount)->setEnabled(false);
    } else {
        i_Boxes.at(Covering::kSeamCount)->setEnabled(true);
    }
    i_Combo->clear();
    i_Combo->insertItems(0, names);
    if (previousIndex < i_Combo->count())
        i_Combo->setCurrentIndex(previousIndex);
    if (i_All->isChecked())
        i_Stack->setCurrentIndex(Covering::kSeamCount);
    for (int seam = 0; seam < i_Count - 1 && seam < Covering::kSeamCount; ++seam)
        i_Boxes.at(seam)->setEnabled(true);

    i_Other->setMaximum(Covering::OtherSideMaximum(i_Count));
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxScreenW_valueChanged(int arg1)
{
    screenCountChanged(arg1, comboBoxCoveringHorizontal, stackedWidgetCoveringHorizontal,
                       pushButtonCoveringHorizontal, m_CoveringNamesH, m_CoveringSpinBoxesH,
                       spinBoxScreenH);
}

void PAGE_COVERING_OPTION::on_spinBoxScreenH_valueChanged(int arg1)
{
    screenCountChanged(arg1, comboBoxCoveringVertical, stackedWidgetCoveringVertical,
                       pushButtonCoveringVertical, m_CoveringNamesV, m_CoveringSpinBoxesV,
                       spinBoxScreenW);
}

void PAGE_COVERING_OPTION::on_spinBoxOutputWidth_valueChanged(int)
{
    UpdateScreenSizeLabel();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxOutputHeight_valueChanged(int)
{
    UpdateScreenSizeLabel();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::coveringChanged()
{
    UpdateCoveringSizeLabel();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxCoveringHorizontal1_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringHorizontal2_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringHorizontal3_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringHorizontal4_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringHorizontal5_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringHorizontal6_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringHorizontal7_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringHorizontal_X_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringVertical1_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringVertical2_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringVertical3_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringVertical4_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringVertical5_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringVertical6_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringVertical7_valueChanged(int) { coveringChanged(); }
void PAGE_COVERING_OPTION::on_spinBoxCoveringVertical_X_valueChanged(int) { coveringChanged(); }

void PAGE_COVERING_OPTION::applyAllCoveringHorizontal(bool i_All)
{
    m_IsAllCoveringH = i_All;
    comboBoxCoveringHorizontal->setEnabled(!i_All);
    stackedWidgetCoveringHorizontal->setCurrentIndex(
        i_All ? Covering::kSeamCount : comboBoxCoveringHorizontal->currentIndex());
}

void PAGE_COVERING_OPTION::applyAllCoveringVertical(bool i_All)
{
    m_IsAllCoveringV = i_All;
    comboBoxCoveringVertical->setEnabled(!i_All);
    stackedWidgetCoveringVertical->setCurrentIndex(
        i_All ? Covering::kSeamCount : comboBoxCoveringVertical->currentIndex());
}

void PAGE_COVERING_OPTION::on_pushButtonCoveringHorizontal_clicked(bool checked)
{
    applyAllCoveringHorizontal(checked);
    UpdateCoveringSizeLabel();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_pushButtonCoveringVertical_clicked(bool checked)
{
    applyAllCoveringVertical(checked);
    UpdateCoveringSizeLabel();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::UpdateGeneralInfo()
{
    m_ScreenW = spinBoxScreenW->value();
    m_ScreenH = spinBoxScreenH->value();
    m_ScreenPixelW = spinBoxOutputWidth->value() * m_ScreenW;
    m_ScreenPixelH = spinBoxOutputHeight->value() * m_ScreenH;
    m_OutputW = spinBoxOutputWidth->value();
    m_OutputH = spinBoxOutputHeight->value();
    m_IsFullScreen = fullscreenRadioButton->isChecked();
    m_IsOriginalSize = originalSizeRadioButton->isChecked();
    m_IsCustomSize = customSizeRadioButton->isChecked();
    m_IsCentered = centeredRadioButton->isChecked();
    m_IsCustomPosition = customPosRadioButton->isChecked();
    m_CustomSizeW = spinBoxCustomSizeWidth->value();
    m_CustomSizeH = spinBoxCustomSizeHeight->value();
    m_CustomPosX = spinBoxCustomPosWidth->value();
    m_CustomPosY = spinBoxCustomPosHeight->value();
    UpdateCoveringInfo();
}

void PAGE_COVERING_OPTION::UpdateCoveringInfo()
{
    // Runs only once the seam box lists exist (after construction's set-up).
    if (m_CoveringSpinBoxesH.size() <= Covering::kSeamCount
        || m_CoveringSpinBoxesV.size() <= Covering::kSeamCount) {
        return;
    }
    for (int seam = 0; seam < m_ScreenW - 1 && seam < Covering::kSeamCount; ++seam) {
        m_CoveringH[seam] =
            m_CoveringSpinBoxesH.at(m_IsAllCoveringH ? Covering::kSeamCount : seam)->value();
    }
    for (int seam = 0; seam < m_ScreenH - 1 && seam < Covering::kSeamCount; ++seam) {
        m_CoveringV[seam] =
            m_CoveringSpinBoxesV.at(m_IsAllCoveringV ? Covering::kSeamCount : seam)->value();
    }
    m_ScreenCovW = Covering::CoveredLength(m_ScreenW, m_OutputW, m_CoveringH);
    m_ScreenCovH = Covering::CoveredLength(m_ScreenH, m_OutputH, m_CoveringV);
    m_CoveringSumH = Covering::CoveringSums(m_CoveringH);
    m_CoveringSumV = Covering::CoveringSums(m_CoveringV);
}

void PAGE_COVERING_OPTION::UpdateScreenSizeLabel()
{
    labelScreenPixelSize->setText(QStringLiteral("%1 x %2")
                                      .arg(spinBoxScreenW->value() * spinBoxOutputWidth->value())
                                      .arg(spinBoxScreenH->value() * spinBoxOutputHeight->value()));
    UpdateCoveringSizeLabel();
}

void PAGE_COVERING_OPTION::UpdateCoveringSizeLabel()
{
    UpdateGeneralInfo();
    labelScreenCovPixelSize->setText(QStringLiteral("%1 x %2").arg(m_ScreenCovW).arg(m_ScreenCovH));
}

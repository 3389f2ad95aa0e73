// The grid of outputs: screen and output size, coverings and their read-outs.
#include "pages/covering/PageCoveringOption.h"

// Keeps the grid in m_Setup and the widgets that edit it in step. A change in a box is stored
// through a Covering setter first; the limits, seam lists and size labels are then redone from
// m_Setup, and setRefreshNeeded calls for a new Refresh. showGrid goes the other way and brings
// the widgets to what m_Setup holds. The Init methods have to fill the name and box lists before a
// column or row count changes, since screenCountChanged indexes them directly, while
// showCoveringLimits and coveringChanged return early as long as the lists are short.
void PAGE_COVERING_OPTION::InitComboBoxCoveringHorizontal()
{
    m_CoveringNamesH = Covering::HorizontalSeamNames();
    // Just the first name for now; screenCountChanged later rebuilds the combo box from the full
    // list. That list must not be empty here, because first() needs an entry.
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
    // A box's place is its seam number counted from 0, matching the indexes of
    // m_Setup.horizontal.values, and the box for "All" comes last, at Covering::kSeamCount.
    // Changing the order would store coverings at the wrong seams.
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
    // Read before clear(), which loses the selection. If index 3 was chosen and only 2 names
    // remain, 3 is not put back and the refilled combo box stays on its first name.
    const int previousIndex = i_Combo->currentIndex();
    // Reads m_Setup, so callers store the new count before they come here.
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
    // While "All" is on, its page has to stay in front whatever the rebuilt combo box now selects.
    if (i_All->isChecked())
        i_Stack->setCurrentIndex(Covering::kSeamCount);
    // A line of n outputs has n - 1 seams: a count of 4 enables places 0, 1 and 2. The second
    // bound keeps the loop off the "All" box.
    for (int seam = 0; seam < i_Count - 1 && seam < Covering::kSeamCount; ++seam)
        i_Boxes.at(seam)->setEnabled(true);

    showMaximum(i_Other, Covering::OtherSideMaximum(i_Count));
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxScreenW_valueChanged(int arg1)
{
    Covering::SetColumns(m_Setup, arg1);
    screenCountChanged(m_Setup.columns, comboBoxCoveringHorizontal, stackedWidgetCoveringHorizontal,
                       pushButtonCoveringHorizontal, m_CoveringNamesH, m_CoveringSpinBoxesH,
                       spinBoxScreenH);
}

void PAGE_COVERING_OPTION::on_spinBoxScreenH_valueChanged(int arg1)
{
    Covering::SetRows(m_Setup, arg1);
    screenCountChanged(m_Setup.rows, comboBoxCoveringVertical, stackedWidgetCoveringVertical,
                       pushButtonCoveringVertical, m_CoveringNamesV, m_CoveringSpinBoxesV,
                       spinBoxScreenW);
}

// The output sizes take a typed value once it is entered (their keyboard
// tracking is off), so that the first digit of a new width never lowers the
// coverings to its limit.
void PAGE_COVERING_OPTION::on_spinBoxOutputWidth_valueChanged(int arg1)
{
    Covering::SetOutputWidth(m_Setup, arg1);
    // Has to follow SetOutputWidth, as both limits and coverings are read back from m_Setup.
    showCoveringLimits();
    UpdateScreenSizeLabel();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_spinBoxOutputHeight_valueChanged(int arg1)
{
    Covering::SetOutputHeight(m_Setup, arg1);
    showCoveringLimits();
    UpdateScreenSizeLabel();
    setRefreshNeeded(true);
}

// Every covering box of a direction, those of seams beyond the grid and
// "All" too, goes up to less than the outputs' length.
void PAGE_COVERING_OPTION::showCoveringLimits()
{
    if (m_CoveringSpinBoxesH.size() <= Covering::kSeamCount || m_CoveringSpinBoxesV.size() <= Covering::kSeamCount)
        return;
    // Maxima before values, because a spin box cuts a value to its range: with an old maximum of
    // 99, a covering of 150 would show as 99.
    for (int seam = 0; seam <= Covering::kSeamCount; ++seam) {
        showMaximum(m_CoveringSpinBoxesH.at(seam), Covering::CoveringLimit(m_Setup.outputSize.width()));
        showMaximum(m_CoveringSpinBoxesV.at(seam), Covering::CoveringLimit(m_Setup.outputSize.height()));
    }
    for (int seam = 0; seam < Covering::kSeamCount; ++seam) {
        showValue(m_CoveringSpinBoxesH.at(seam), m_Setup.horizontal.values[seam]);
        showValue(m_CoveringSpinBoxesV.at(seam), m_Setup.vertical.values[seam]);
    }
    showValue(m_CoveringSpinBoxesH.at(Covering::kSeamCount), m_Setup.horizontal.all);
    showValue(m_CoveringSpinBoxesV.at(Covering::kSeamCount), m_Setup.vertical.all);
}

void PAGE_COVERING_OPTION::coveringChanged()
{
    // Whichever box changed, each takes its value: the "All" boxes included.
    // The box lists exist once construction has set them up.
    if (m_CoveringSpinBoxesH.size() <= Covering::kSeamCount || m_CoveringSpinBoxesV.size() <= Covering::kSeamCount)
        return;
    for (int seam = 0; seam <= Covering::kSeamCount; ++seam) {
        // A change in one box rewrites the coverings of both directions from what the boxes show,
        // so a box left with an old value would overwrite the stored one. After a size change,
        // showCoveringLimits brings the boxes back to the stored values.
        Covering::SetSeam(m_Setup.horizontal, seam, m_CoveringSpinBoxesH.at(seam)->value(),
                          m_Setup.outputSize.width());
        Covering::SetSeam(m_Setup.vertical, seam, m_CoveringSpinBoxesV.at(seam)->value(),
                          m_Setup.outputSize.height());
    }
    UpdateCoveringSizeLabel();
    setRefreshNeeded(true);
}

// The names follow Qt's on_object_signal pattern, by which slots are connected to widgets by
// object name, so a box and its slot have to be renamed together. The argument is ignored, since
// coveringChanged reads the boxes itself.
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

// Changes the widgets and not m_Setup, so showGrid can use it as well as the button. Turned off,
// the stack returns to the page of the seam chosen in the combo box, whose indexes have to match
// the pages.
void PAGE_COVERING_OPTION::applyAllCoveringHorizontal(bool i_All)
{
    comboBoxCoveringHorizontal->setEnabled(!i_All);
    stackedWidgetCoveringHorizontal->setCurrentIndex(
        i_All ? Covering::kSeamCount : comboBoxCoveringHorizontal->currentIndex());
}

void PAGE_COVERING_OPTION::applyAllCoveringVertical(bool i_All)
{
    comboBoxCoveringVertical->setEnabled(!i_All);
    stackedWidgetCoveringVertical->setCurrentIndex(
        i_All ? Covering::kSeamCount : comboBoxCoveringVertical->currentIndex());
}

void PAGE_COVERING_OPTION::on_pushButtonCoveringHorizontal_clicked(bool checked)
{
    // Only the flag is switched; the coverings of the single seams and of "All" both stay stored,
    // so switching back finds them again.
    m_Setup.horizontal.useAll = checked;
    applyAllCoveringHorizontal(checked);
    UpdateCoveringSizeLabel();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_pushButtonCoveringVertical_clicked(bool checked)
{
    m_Setup.vertical.useAll = checked;
    applyAllCoveringVertical(checked);
    UpdateCoveringSizeLabel();
    setRefreshNeeded(true);
}

// The read-outs of the grid, which follow the set-up.
void PAGE_COVERING_OPTION::UpdateGeneralInfo()
{
    UpdateScreenSizeLabel();
}

void PAGE_COVERING_OPTION::UpdateCoveringInfo()
{
    UpdateCoveringSizeLabel();
}

void PAGE_COVERING_OPTION::UpdateScreenSizeLabel()
{
    const QSize screen = Covering::ScreenSize(m_Setup);
    labelScreenPixelSize->setText(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()));
    UpdateCoveringSizeLabel();
}

void PAGE_COVERING_OPTION::UpdateCoveringSizeLabel()
{
    const QSize covered = Covering::CoveredSize(m_Setup);
    labelScreenCovPixelSize->setText(QStringLiteral("%1 x %2").arg(covered.width()).arg(covered.height()));
}

void PAGE_COVERING_OPTION::showGrid()
{
    // Compared before showValue below puts the stored counts in the boxes, after which the
    // difference could no longer be seen.
    const bool columnsChanged = spinBoxScreenW->value() != m_Setup.columns;
    const bool rowsChanged = spinBoxScreenH->value() != m_Setup.rows;
    // Limits first: a count is never cut by a limit it is about to leave.
    showMaximum(spinBoxScreenW, Covering::ColumnLimit(m_Setup));
    showMaximum(spinBoxScreenH, Covering::RowLimit(m_Setup));
    showValue(spinBoxScreenW, m_Setup.columns);
    showValue(spinBoxScreenH, m_Setup.rows);
    if (columnsChanged) {
        screenCountChanged(m_Setup.columns, comboBoxCoveringHorizontal, stackedWidgetCoveringHorizontal,
                           pushButtonCoveringHorizontal, m_CoveringNamesH, m_CoveringSpinBoxesH, spinBoxScreenH);
    }
    if (rowsChanged) {
        screenCountChanged(m_Setup.rows, comboBoxCoveringVertical, stackedWidgetCoveringVertical,
                           pushButtonCoveringVertical, m_CoveringNamesV, m_CoveringSpinBoxesV, spinBoxScreenW);
    }
    showValue(spinBoxOutputWidth, m_Setup.outputSize.width());
    showValue(spinBoxOutputHeight, m_Setup.outputSize.height());
    showCoveringLimits();
    // setChecked emits no clicked signal, so the slots of these buttons do not run and the
    // applyAll methods are called by hand. They come after screenCountChanged, which still saw the
    // old state of the buttons.
    pushButtonCoveringHorizontal->setChecked(m_Setup.horizontal.useAll);
    pushButtonCoveringVertical->setChecked(m_Setup.vertical.useAll);
    applyAllCoveringHorizontal(m_Setup.horizontal.useAll);
    applyAllCoveringVertical(m_Setup.vertical.useAll);
    UpdateScreenSizeLabel();
}

#pragma once

#include "engine/covering/PanelBezels.h"

#include <QDialog>
#include <QSize>

#include <optional>

class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;

// The panel's active area and bezels in millimetres, as its data sheet
// prints them, with the seam coverings they give for outputs of the page's
// size shown as they are typed; OK applies them. With the panels turned
// (i_Rotation, clockwise) the values are taken as the panels are mounted.
class PanelSizeDialog : public QDialog
{
    Q_OBJECT

public:
    PanelSizeDialog(const QSize& i_Output, int i_Rotation = 0, QWidget* i_Parent = nullptr);

    // The values as typed, the data sheet's.
    Covering::PanelBezels panel() const;
    // The coverings the typed panel gives, mounted; none while it gives none.
    std::optional<Covering::BezelCoverings> coverings() const;

private:
    void showResult();

    QSize m_Output;
    int m_Rotation = 0;
    QDoubleSpinBox* m_ActiveWidth = nullptr;
    QDoubleSpinBox* m_ActiveHeight = nullptr;
    QDoubleSpinBox* m_Left = nullptr;
    QDoubleSpinBox* m_Right = nullptr;
    QDoubleSpinBox* m_Top = nullptr;
    QDoubleSpinBox* m_Bottom = nullptr;
    QLabel* m_Result = nullptr;
    QDialogButtonBox* m_Buttons = nullptr;
};

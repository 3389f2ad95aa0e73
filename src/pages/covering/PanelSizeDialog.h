#pragma once

#include "engine/covering/PanelBezels.h"

#include <QDialog>
#include <QSize>

#include <optional>

class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;

// The panel's active area and bezels in millimetres, with the seam coverings
// they give for outputs of the page's size shown as they are typed; OK
// applies them.
class PanelSizeDialog : public QDialog
{
    Q_OBJECT

public:
    PanelSizeDialog(const QSize& i_Output, QWidget* i_Parent = nullptr);

    Covering::PanelBezels panel() const;
    // The coverings the typed panel gives; none while it gives none.
    std::optional<Covering::BezelCoverings> coverings() const;

private:
    void showResult();

    QSize m_Output;
    QDoubleSpinBox* m_ActiveWidth = nullptr;
    QDoubleSpinBox* m_ActiveHeight = nullptr;
    QDoubleSpinBox* m_Left = nullptr;
    QDoubleSpinBox* m_Right = nullptr;
    QDoubleSpinBox* m_Top = nullptr;
    QDoubleSpinBox* m_Bottom = nullptr;
    QLabel* m_Result = nullptr;
    QDialogButtonBox* m_Buttons = nullptr;
};

#include "pages/covering/PanelSizeDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QDoubleSpinBox* MillimetreBox(QWidget* i_Parent, const QString& i_Name)
{
    auto* box = new QDoubleSpinBox(i_Parent);
    box->setObjectName(i_Name);
    box->setDecimals(Covering::kPanelDecimals);
    box->setRange(0.0, Covering::kMaxPanelLength);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

} // namespace

PanelSizeDialog::PanelSizeDialog(const QSize& i_Output, QWidget* i_Parent)
    : QDialog(i_Parent)
    , m_Output(i_Output)
{
    setWindowTitle(tr("From panel size"));
    m_ActiveWidth = MillimetreBox(this, QStringLiteral("activeWidth"));
    m_ActiveHeight = MillimetreBox(this, QStringLiteral("activeHeight"));
    m_Left = MillimetreBox(this, QStringLiteral("bezelLeft"));
    m_Right = MillimetreBox(this, QStringLiteral("bezelRight"));
    m_Top = MillimetreBox(this, QStringLiteral("bezelTop"));
    m_Bottom = MillimetreBox(this, QStringLiteral("bezelBottom"));

    auto* form = new QFormLayout;
    form->addRow(tr("Active width:"), m_ActiveWidth);
    form->addRow(tr("Active height:"), m_ActiveHeight);
    form->addRow(tr("Left bezel:"), m_Left);
    form->addRow(tr("Right bezel:"), m_Right);
    form->addRow(tr("Top bezel:"), m_Top);
    form->addRow(tr("Bottom bezel:"), m_Bottom);

    m_Result = new QLabel(this);
    m_Result->setObjectName(QStringLiteral("result"));
    m_Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Panels of outputs of %1 x %2 pixels:").arg(i_Output.width()).arg(i_Output.height()),
                                 this));
    layout->addLayout(form);
    layout->addWidget(m_Result);
    layout->addWidget(m_Buttons);
    // The result's lines change as values are typed; the dialog follows them.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QDoubleSpinBox* box : {m_ActiveWidth, m_ActiveHeight, m_Left, m_Right, m_Top, m_Bottom})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &PanelSizeDialog::showResult);
    showResult();
}

Covering::PanelBezels PanelSizeDialog::panel() const
{
    Covering::PanelBezels panel;
    panel.activeWidth = m_ActiveWidth->value();
    panel.activeHeight = m_ActiveHeight->value();
    panel.left = m_Left->value();
    panel.right = m_Right->value();
    panel.top = m_Top->value();
    panel.bottom = m_Bottom->value();
    return panel;
}

std::optional<Covering::BezelCoverings> PanelSizeDialog::coverings() const
{
    return Covering::CoveringsForBezels(panel(), m_Output);
}

void PanelSizeDialog::showResult()
{
    const std::optional<Covering::BezelCoverings> result = coverings();
    m_Buttons->button(QDialogButtonBox::Ok)->setEnabled(result.has_value());
    if (!result) {
        m_Result->setText(tr("Give the panel's active width and height."));
        return;
    }
    m_Result->setText(tr("Every seam between columns: %1 pixels.\nEvery seam between rows: %2 pixels.")
                          .arg(result->horizontal)
                          .arg(result->vertical));
    if (layout())
        layout()->activate();
}

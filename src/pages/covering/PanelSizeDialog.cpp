/*
 * Takes a panel's active size and bezels in millimetres and shows the seam coverings they lead to
 * in pixels. The typed values live in the six boxes alone: panel() copies them out, coverings()
 * turns them to the mounted position and converts them for the output size, and showResult()
 * writes the outcome to the label and switches OK on or off. The constructor connects the boxes
 * last, once the label and buttons that showResult() needs exist.
 */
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

// What the dialog says above the values: the outputs as the wall shows
// them and, with the panels turned, where the data sheet's sides end up.
QString Introduction(const QSize& i_Output, int i_Rotation)
{
    QString mounted;
    // Turned 90 degrees clockwise, the left side goes to the top and the bottom goes to the left;
    // the other texts follow the same rule. Any other rotation returns from the default case, so
    // the text after the switch is reached only for 90, 180 and 270.
    switch (i_Rotation) {
    case 90:
        mounted = PanelSizeDialog::tr("On the wall its bottom bezel is on the left and its left bezel at the top;\n"
                                      "its active height runs across.");
        break;
    case 180:
        mounted = PanelSizeDialog::tr("On the wall its right bezel is on the left and its bottom bezel at the top.");
        break;
    case 270:
        mounted = PanelSizeDialog::tr("On the wall its top bezel is on the left and its right bezel at the top;\n"
                                      "its active height runs across.");
        break;
    default:
        return PanelSizeDialog::tr("Panels of outputs of %1 x %2 pixels:").arg(i_Output.width()).arg(i_Output.height());
    }
    // i_Output is the size on the wall, and a quarter turn swaps the file's sides: 1080 x 1920 on
    // the wall is a file of 1920 x 1080 at 90 or 270, but stays 1080 x 1920 at 180.
    const QSize file = i_Rotation == 180 ? i_Output : i_Output.transposed();
    return PanelSizeDialog::tr("Panels turned %1\u00b0 clockwise, each showing %2 x %3 pixels of the wall "
                               "(a file of %4 x %5).\n"
                               "Give the data sheet's values, as printed with the panel upright.\n%6")
        .arg(i_Rotation)
        .arg(i_Output.width())
        .arg(i_Output.height())
        .arg(file.width())
        .arg(file.height())
        .arg(mounted);
}

} // namespace

PanelSizeDialog::PanelSizeDialog(const QSize& i_Output, int i_Rotation, QWidget* i_Parent)
    : QDialog(i_Parent)
    , m_Output(i_Output)
    , m_Rotation(i_Rotation)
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
    auto* introduction = new QLabel(Introduction(i_Output, i_Rotation), this);
    introduction->setObjectName(QStringLiteral("introduction"));
    layout->addWidget(introduction);
    layout->addLayout(form);
    layout->addWidget(m_Result);
    layout->addWidget(m_Buttons);
    // The result's lines change as values are typed; the dialog follows them.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QDoubleSpinBox* box : {m_ActiveWidth, m_ActiveHeight, m_Left, m_Right, m_Top, m_Bottom})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &PanelSizeDialog::showResult);
    // No box has changed yet, so the first text and the state of OK are set here.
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
    // The turn comes before the conversion because m_Output is the size on the wall: at 90 or 270,
    // unturned values would set the millimetres of one side against the pixels of the other.
    return Covering::CoveringsForBezels(Covering::MountedPanel(panel(), m_Rotation), m_Output);
}

void PanelSizeDialog::showResult()
{
    const std::optional<Covering::BezelCoverings> result = coverings();
    // OK works only while there is a result, so coverings() holds a value when the dialog is
    // accepted with it.
    m_Buttons->button(QDialogButtonBox::Ok)->setEnabled(result.has_value());
    if (!result) {
        m_Result->setText(tr("Give the panel's active width and height."));
        return;
    }
    m_Result->setText(tr("Every seam between columns: %1 pixels.\nEvery seam between rows: %2 pixels.")
                          .arg(result->horizontal)
                          .arg(result->vertical));
    // The new text may need another size; this applies it now instead of at the next layout event.
    if (layout())
        layout()->activate();
}

#include "canvas_items/ClassNvPushOutputButton.h"

QString OutputButtonStyleSheet(const QColor& i_Color)
{
    // Written as the program always has, without a blank after "solid"; the
    // style sheet parser reads it the same either way.
    const QString name = i_Color.name(QColor::HexRgb);
    return QStringLiteral("border: 1px solid") + name + QStringLiteral(";") + QStringLiteral("color: ") + name
        + QStringLiteral(";");
}

CLASS_NV_PUSH_OUTPUT_BUTTON::CLASS_NV_PUSH_OUTPUT_BUTTON(qint32 i_ID, const QColor& i_Color, QWidget* parent)
    : QPushButton(parent)
    , m_ID(i_ID)
{
    setCheckable(true);
    setStyleSheet(OutputButtonStyleSheet(i_Color));
    update();
    connect(this, &QPushButton::clicked, this, &CLASS_NV_PUSH_OUTPUT_BUTTON::SLOT_ClickNVPushButtonOutput);
}

qint32 CLASS_NV_PUSH_OUTPUT_BUTTON::GetID() const
{
    return m_ID;
}

void CLASS_NV_PUSH_OUTPUT_BUTTON::SetID(qint32 i_ID)
{
    m_ID = i_ID;
}

void CLASS_NV_PUSH_OUTPUT_BUTTON::SLOT_ClickNVPushButtonOutput(Bool i_Checked)
{
    emit SIGNAL_NVPushButtonOutputClicked(i_Checked, static_cast<SWord>(m_ID));
}

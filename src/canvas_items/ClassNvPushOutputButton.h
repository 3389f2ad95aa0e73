#pragma once

#include "engine/shared/Types.h"

#include <QColor>
#include <QPushButton>
#include <QString>

// The style sheet that draws an output button's border and text in its colour.
QString OutputButtonStyleSheet(const QColor& i_Color);

// A checkable button standing for one output in the page's list of outputs.
class CLASS_NV_PUSH_OUTPUT_BUTTON : public QPushButton
{
    Q_OBJECT

public:
    CLASS_NV_PUSH_OUTPUT_BUTTON(qint32 i_ID, const QColor& i_Color, QWidget* parent = nullptr);

    qint32 GetID() const;
    void SetID(qint32 i_ID);

public slots:
    void SLOT_ClickNVPushButtonOutput(Bool i_Checked);

signals:
    void SIGNAL_NVPushButtonOutputClicked(Bool i_Checked, SWord i_ID);

private:
    qint32 m_ID;
};

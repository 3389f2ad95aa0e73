/*
 * Declares a form that keeps one output's numbers in its own spin boxes and combo box, with the ID
 * as the only value stored beside them. Changes leave through signals carrying that ID, which lets
 * one receiver serve many such forms.
 */
#pragma once

#include "engine/shared/Types.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QSpinBox>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

// Four spin boxes showing one output's rectangle, and the turn of its panel.
// Every value change, typed or set, goes out with the output's ID so that all
// outputs share the page's slots.
class CLASS_NV_OUTPUT_SETTINGS_WIDGET : public QWidget
{
    Q_OBJECT

public:
    // The limits come in pairs, minimum before maximum, and hold until SetRanges replaces them.
    CLASS_NV_OUTPUT_SETTINGS_WIDGET(SDWord i_ID, const QString& i_Title,
                                    int i_PosXMin, int i_PosXMax, int i_PosYMin, int i_PosYMax,
                                    int i_WidthMin, int i_WidthMax, int i_HeightMin, int i_HeightMax,
                                    const QMargins& i_Margins, QWidget* parent = nullptr);

    SDWord GetID() const;
    // Sends no signal; later signals carry the new ID.
    void SetID(SDWord i_ID);

    int GetPosX() const;
    int GetPosY() const;
    int GetWidth() const;
    int GetHeight() const;
    void SetPosX(int i_Value);
    void SetPosY(int i_Value);
    void SetWidth(int i_Value);
    void SetHeight(int i_Value);
    // Sets X, Y, width and height one after another, so a listener may see a half-changed
    // rectangle in between.
    void SetValues(int i_PosX, int i_PosY, int i_Width, int i_Height);
    // The panel's turn, clockwise in degrees: 0, 90, 180 or 270.
    void SetRotation(int i_Degrees);
    // Can change values and send their signals, since each box keeps its value within its range.
    void SetRanges(int i_PosXMin, int i_PosXMax, int i_PosYMin, int i_PosYMax,
                   int i_WidthMin, int i_WidthMax, int i_HeightMin, int i_HeightMax);

public slots:
    // These slots receive the spin boxes' changes and add the ID; calling one directly sends the
    // signal without changing a box.
    void SLOT_PosXValueChanged(SDWord i_Value);
    void SLOT_PosYValueChanged(SDWord i_Value);
    void SLOT_WidthValueChanged(SDWord i_Value);
    void SLOT_HeightValueChanged(SDWord i_Value);

signals:
    void SIGNAL_PosXValueChanged(SDWord i_ID, SDWord i_Value);
    void SIGNAL_PosYValueChanged(SDWord i_ID, SDWord i_Value);
    void SIGNAL_WidthValueChanged(SDWord i_ID, SDWord i_Value);
    void SIGNAL_HeightValueChanged(SDWord i_ID, SDWord i_Value);
    // Carries the turn in degrees, not the position in the list.
    void SIGNAL_RotationChanged(SDWord i_ID, SDWord i_Degrees);

private:
    SDWord m_ID;
    // The controls are members, not heap objects. Members are destroyed in reverse order, so the
    // controls declared below the frame must stay there: they leave it before it goes, and it
    // never tries to delete them as its children.
    QVBoxLayout m_MainLayout;
    QLabel m_TitleLabel;
    QFrame m_Frame;
    QVBoxLayout m_FrameLayout;
    QLabel m_PosXLabel;
    QSpinBox m_PosXBox;
    QHBoxLayout m_PosXRow;
    QLabel m_PosYLabel;
    QSpinBox m_PosYBox;
    QHBoxLayout m_PosYRow;
    QLabel m_WidthLabel;
    QSpinBox m_WidthBox;
    QHBoxLayout m_WidthRow;
    QLabel m_HeightLabel;
    QSpinBox m_HeightBox;
    QHBoxLayout m_HeightRow;
    QLabel m_RotationLabel;
    QComboBox m_RotationBox;
    QHBoxLayout m_RotationRow;
};

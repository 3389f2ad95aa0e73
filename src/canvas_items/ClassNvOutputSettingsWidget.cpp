/*
 * Builds a small form for one output, with spin boxes for position and size and a combo box for
 * rotation, and relays their changes as signals that carry the output's ID. The controls hold the
 * values: setters write to them, getters read them back, and no second copy is kept here. A change
 * made by typing or by a setter takes the same path, from the control's change signal through a
 * slot or lambda to the widget's own signal.
 */
#include "canvas_items/ClassNvOutputSettingsWidget.h"

CLASS_NV_OUTPUT_SETTINGS_WIDGET::CLASS_NV_OUTPUT_SETTINGS_WIDGET(
    SDWord i_ID, const QString& i_Title, int i_PosXMin, int i_PosXMax, int i_PosYMin, int i_PosYMax,
    int i_WidthMin, int i_WidthMax, int i_HeightMin, int i_HeightMax, const QMargins& i_Margins, QWidget* parent)
    : QWidget(parent)
    , m_ID(i_ID)
    , m_MainLayout(this)
    , m_TitleLabel(this)
    , m_Frame(this)
    , m_FrameLayout(&m_Frame)
{
    m_TitleLabel.setText(i_Title);

    // Holds references, so the loops below configure the member widgets themselves, not copies.
    struct Row
    {
        QLabel& label;
        QSpinBox& box;
        QHBoxLayout& layout;
        const char* text;
        const char* toolTip;
        int minimum;
        int maximum;
    };
    const Row rows[] = {
        {m_PosXLabel, m_PosXBox, m_PosXRow, "pos X:", "Screen pixels from the screen's left edge to this output",
         i_PosXMin, i_PosXMax},
        {m_PosYLabel, m_PosYBox, m_PosYRow, "pos Y:", "Screen pixels from the screen's top edge to this output",
         i_PosYMin, i_PosYMax},
        {m_WidthLabel, m_WidthBox, m_WidthRow, "width:", "Width in pixels of this output on the screen",
         i_WidthMin, i_WidthMax},
        {m_HeightLabel, m_HeightBox, m_HeightRow, "height:", "Height in pixels of this output on the screen",
         i_HeightMin, i_HeightMax},
    };
    for (const Row& row : rows) {
        row.label.setText(QString::fromLatin1(row.text));
        row.box.setToolTip(QString::fromLatin1(row.toolTip));
        // May already move a value: a minimum of 1 lifts a new box from 0 to 1. Nothing is
        // connected yet, so no signal leaves the widget.
        row.box.setRange(row.minimum, row.maximum);
        row.layout.addWidget(&row.label);
        row.layout.addWidget(&row.box);
    }
    // Adding a row to the frame's layout makes m_Frame the parent of its label and box. As these
    // are members too, they must be destroyed before the frame, hence declared after it, or the
    // frame would delete them itself.
    for (const Row& row : rows)
        m_FrameLayout.addLayout(&row.layout);
    m_RotationLabel.setText(QStringLiteral("turned:"));
    m_RotationBox.setToolTip(QStringLiteral("How this output's panel is mounted, turned clockwise: its file is "
                                            "turned back so that it shows the screen upright"));
    // The degrees are stored as item data, so the index stays internal: index 1 is reported as 90.
    for (int degrees : {0, 90, 180, 270})
        m_RotationBox.addItem(QStringLiteral("%1\u00b0").arg(degrees), degrees);
    m_RotationRow.addWidget(&m_RotationLabel);
    m_RotationRow.addWidget(&m_RotationBox);
    m_FrameLayout.addLayout(&m_RotationRow);

    m_MainLayout.addWidget(&m_TitleLabel);
    m_MainLayout.addWidget(&m_Frame);
    m_MainLayout.setContentsMargins(i_Margins);

    const auto valueChanged = qOverload<int>(&QSpinBox::valueChanged);
    connect(&m_PosXBox, valueChanged, this, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SLOT_PosXValueChanged);
    connect(&m_PosYBox, valueChanged, this, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SLOT_PosYValueChanged);
    connect(&m_WidthBox, valueChanged, this, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SLOT_WidthValueChanged);
    connect(&m_HeightBox, valueChanged, this, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SLOT_HeightValueChanged);
    // m_ID is read when the signal is sent, so a later SetID applies here too.
    connect(&m_RotationBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int i_Index) { emit SIGNAL_RotationChanged(m_ID, m_RotationBox.itemData(i_Index).toInt()); });
}

SDWord CLASS_NV_OUTPUT_SETTINGS_WIDGET::GetID() const { return m_ID; }
void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SetID(SDWord i_ID) { m_ID = i_ID; }

int CLASS_NV_OUTPUT_SETTINGS_WIDGET::GetPosX() const { return m_PosXBox.value(); }
int CLASS_NV_OUTPUT_SETTINGS_WIDGET::GetPosY() const { return m_PosYBox.value(); }
int CLASS_NV_OUTPUT_SETTINGS_WIDGET::GetWidth() const { return m_WidthBox.value(); }
int CLASS_NV_OUTPUT_SETTINGS_WIDGET::GetHeight() const { return m_HeightBox.value(); }

// The setters leave signals on, as typing does; a caller that only shows a
// rectangle blocks them.
void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SetPosX(int i_Value) { m_PosXBox.setValue(i_Value); }
void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SetPosY(int i_Value) { m_PosYBox.setValue(i_Value); }
void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SetWidth(int i_Value) { m_WidthBox.setValue(i_Value); }
void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SetHeight(int i_Value) { m_HeightBox.setValue(i_Value); }

// Each box signals separately and only if its value changes. Going from 0, 0, 100, 50 to 10, 0,
// 200, 50 sends pos X while the width still reads 100, then the width. Values are clamped to the
// current ranges, so new ranges must be set first.
void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SetValues(int i_PosX, int i_PosY, int i_Width, int i_Height)
{
    SetPosX(i_PosX);
    SetPosY(i_PosY);
    SetWidth(i_Width);
    SetHeight(i_Height);
}

void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SetRotation(int i_Degrees)
{
    // findData gives -1 for an angle not in the list, such as 45, which then shows as 0 degrees.
    const int index = m_RotationBox.findData(i_Degrees);
    m_RotationBox.setCurrentIndex(index < 0 ? 0 : index);
}

// Narrowing a range can change a value and so send its signal: a width of 800 under a new maximum
// of 640 becomes 640.
void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SetRanges(int i_PosXMin, int i_PosXMax, int i_PosYMin, int i_PosYMax,
                                                int i_WidthMin, int i_WidthMax, int i_HeightMin, int i_HeightMax)
{
    m_PosXBox.setRange(i_PosXMin, i_PosXMax);
    m_PosYBox.setRange(i_PosYMin, i_PosYMax);
    m_WidthBox.setRange(i_WidthMin, i_WidthMax);
    m_HeightBox.setRange(i_HeightMin, i_HeightMax);
}

void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SLOT_PosXValueChanged(SDWord i_Value)
{
    emit SIGNAL_PosXValueChanged(m_ID, i_Value);
}

void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SLOT_PosYValueChanged(SDWord i_Value)
{
    emit SIGNAL_PosYValueChanged(m_ID, i_Value);
}

void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SLOT_WidthValueChanged(SDWord i_Value)
{
    emit SIGNAL_WidthValueChanged(m_ID, i_Value);
}

void CLASS_NV_OUTPUT_SETTINGS_WIDGET::SLOT_HeightValueChanged(SDWord i_Value)
{
    emit SIGNAL_HeightValueChanged(m_ID, i_Value);
}

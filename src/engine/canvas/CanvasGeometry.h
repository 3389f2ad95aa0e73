#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>

// The arithmetic of the canvas outputs: where a new output goes, how the three
// edit paths (settings widget, mouse, quick buttons) keep an output inside the
// screen, and how new outputs are named and coloured. Rectangles are QRect with
// inclusive right and bottom, as the page hands them to the items.
namespace CanvasGeometry {

constexpr int kMaxOutputCount = 16;
constexpr int kMaxLabelLength = 16; // the label field's length

// Whether an output may be labelled i_Label beside outputs labelled
// i_UsedLabels, by the export's rules: the label is part of a file name, so
// it keeps to the file name part characters and the field's length, and it
// differs from every other label in more than case (on the file systems the
// program is mostly used on, their files would replace each other).
enum class LabelProblem { None, Characters, Taken };
LabelProblem CheckOutputLabel(const QString& i_Label, const QStringList& i_UsedLabels);

// Where i_UsedLabels holds the label that i_Label equals but for case; -1
// if nowhere.
int TakenLabelIndex(const QString& i_Label, const QStringList& i_UsedLabels);

// The sixteen output colours, in the order new outputs take them.
const QList<QColor>& OutputPalette();

// The first palette colour that none of i_UsedColors equals; the first palette
// colour when all are taken (never with at most sixteen outputs).
QColor FirstFreeOutputColor(const QList<QColor>& i_UsedColors);

// "Output 1", "Output 2", ... the first one not taken by i_UsedLabels (case
// does not count), or "Output label" once 1 to 9998 are all taken.
QString DefaultOutputLabel(const QStringList& i_UsedLabels);

// The default place of output i_Index: a cascade of sixteen steps centred on a
// W x H screen.
QRect CascadeOutputRect(int i_Index, int i_ScreenWidth, int i_ScreenHeight);

// i_Current made whole when it lies wholly inside the screen, otherwise the
// cascade place of output i_Index.
QRect FittedOutputRect(const QRectF& i_Current, int i_Index, int i_ScreenWidth, int i_ScreenHeight);

// One value that a settings widget must correct before the output can follow
// it. The corrected value comes back through the widget's signal, so the page
// applies one correction at a time.
struct SettingsCorrection
{
    enum Field { None, PosX, PosY, Width, Height };
    Field field = None;
    int value = 0;

    bool operator==(const SettingsCorrection& o) const { return field == o.field && value == o.value; }
};

// Position typed into a settings widget: x within [0, W - w], then y within [0, H - h].
SettingsCorrection CorrectTypedPosition(const QRect& i_Typed, int i_ScreenWidth, int i_ScreenHeight);
// Size typed into a settings widget: width within [1, W - x], then height within [1, H - y].
SettingsCorrection CorrectTypedSize(const QRect& i_Typed, int i_ScreenWidth, int i_ScreenHeight);

// The rectangle an item reports after a mouse step, made whole and held inside
// the screen: a moved body keeps its size and is pushed back in, a dragged
// grabber trims the part that left the screen.
QRect ClampMouseRect(const QRectF& i_Reported, bool i_BodyMoved, int i_ScreenWidth, int i_ScreenHeight);

// Top-left corner of a w x h output for quick position button i_ButtonId (0 to
// 8, rows top, middle, bottom; columns left, centre, right); (0, 0) for other ids.
QPoint QuickOutputPosition(int i_ButtonId, int i_Width, int i_Height, int i_ScreenWidth, int i_ScreenHeight);

// The output rectangle after quick size button i_ButtonId: 0 top-left quarter,
// 1 full height, 2 full width, 3 full screen; other ids keep i_Current.
QRect QuickOutputGeometry(int i_ButtonId, const QRect& i_Current, int i_ScreenWidth, int i_ScreenHeight);

} // namespace CanvasGeometry

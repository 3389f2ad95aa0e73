/*
 * Works out where outputs lie, how edits are held inside the screen, and which labels and colours
 * are free. Every function works from its arguments alone, and the only lasting data is the
 * constant palette. Typed values yield one correction at a time, while mouse steps are clamped
 * directly into a finished rectangle. FittedOutputRect falls back on the cascade, and
 * DefaultOutputLabel puts its candidates through the same check as other labels.
 */
#include "engine/canvas/CanvasGeometry.h"

#include "engine/export/FileNames.h"

#include <QtGlobal>

namespace CanvasGeometry {

const QList<QColor>& OutputPalette()
{
    static const QList<QColor> palette = {
        QColor("#e31f1d"), QColor("#2f4895"), QColor("#56ab36"), QColor("#cc9999"),
        QColor("#3499cd"), QColor("#faf19a"), QColor("#cb9902"), QColor("#a24b93"),
        QColor("#99cccc"), QColor("#ea663b"), QColor("#f4e500"), QColor("#e6418d"),
        QColor("#ed4544"), QColor("#4c35c0"), QColor("#5ade8b"), QColor("#8e0379"),
    };
    return palette;
}

// QColor's equality also compares the colour model, so a used colour blocks a palette entry only
// when it is held as RGB too.
QColor FirstFreeOutputColor(const QList<QColor>& i_UsedColors)
{
    for (const QColor& color : OutputPalette()) {
        if (!i_UsedColors.contains(color))
            return color;
    }
    return OutputPalette().first();
}

int TakenLabelIndex(const QString& i_Label, const QStringList& i_UsedLabels)
{
    // Folded as the export compares file names.
    const QString folded = i_Label.toCaseFolded();
    for (int i = 0; i < i_UsedLabels.size(); ++i) {
        if (i_UsedLabels.at(i).toCaseFolded() == folded)
            return i;
    }
    return -1;
}

// Length and characters are tested before the clash, so a label that fails both ways is reported
// as Characters. The length counts UTF-16 units, as QString::size() does.
LabelProblem CheckOutputLabel(const QString& i_Label, const QStringList& i_UsedLabels)
{
    if (i_Label.size() > kMaxLabelLength || !IsValidFileNamePart(i_Label))
        return LabelProblem::Characters;
    return TakenLabelIndex(i_Label, i_UsedLabels) >= 0 ? LabelProblem::Taken : LabelProblem::None;
}

// With "output 1" and "Output 3" in use this gives "Output 2", because the clash test ignores
// case. The longest candidate, "Output 9998", has 11 characters and stays within kMaxLabelLength.
QString DefaultOutputLabel(const QStringList& i_UsedLabels)
{
    for (int n = 1; n < 9999; ++n) {
        const QString candidate = QStringLiteral("Output %1").arg(n);
        if (CheckOutputLabel(candidate, i_UsedLabels) == LabelProblem::None)
            return candidate;
    }
    return QStringLiteral("Output label");
}

// The whole cascade, 15 steps plus one output, is centred, not the single output. On 1920 x 1080
// an output is 640 x 360 and both steps are 40, so index 0 starts at (340, 60) and index 15 at
// (940, 660), which leaves equal margins of 340 and 60 at the far edges.
QRect CascadeOutputRect(int i_Index, int i_ScreenWidth, int i_ScreenHeight)
{
    const int w = i_ScreenWidth / 3;
    const int h = i_ScreenHeight / 3;
    const int stepX = i_ScreenWidth / 48;
    const int stepY = i_ScreenHeight / 27;
    const int left = i_ScreenWidth / 2 + i_Index * stepX - (15 * stepX + w) / 2;
    const int top = i_ScreenHeight / 2 + i_Index * stepY - (15 * stepY + h) / 2;
    // The corner form of QRect takes inclusive corners, hence the - 1 to get a width of exactly w
    // and a height of h.
    return QRect(QPoint(left, top), QPoint(left + w - 1, top + h - 1));
}

QRect FittedOutputRect(const QRectF& i_Current, int i_Index, int i_ScreenWidth, int i_ScreenHeight)
{
    const double x = i_Current.x();
    const double y = i_Current.y();
    const double w = i_Current.width();
    const double h = i_Current.height();
    // The test uses the fractional values, before truncation. A NaN makes a comparison false and
    // so leads to the cascade place.
    if (x >= 0 && y >= 0 && x + w <= i_ScreenWidth && w <= i_ScreenWidth && y + h <= i_ScreenHeight
        && h <= i_ScreenHeight) {
        const int left = static_cast<int>(x);
        const int top = static_cast<int>(y);
        return QRect(QPoint(left, top), QPoint(left + static_cast<int>(w) - 1, top + static_cast<int>(h) - 1));
    }
    return CascadeOutputRect(i_Index, i_ScreenWidth, i_ScreenHeight);
}

// The first value out of range wins and later ones wait for the next call, so x is settled before
// y. With a width of 400 on a 1920 wide screen, a typed x of 1600 is corrected to 1520. An empty
// result, Field None, means the position can be applied.
SettingsCorrection CorrectTypedPosition(const QRect& i_Typed, int i_ScreenWidth, int i_ScreenHeight)
{
    const int x = i_Typed.x(), y = i_Typed.y(), w = i_Typed.width(), h = i_Typed.height();
    if (x < 0)
        return {SettingsCorrection::PosX, 0};
    if (x > i_ScreenWidth - w)
        return {SettingsCorrection::PosX, i_ScreenWidth - w};
    if (y < 0)
        return {SettingsCorrection::PosY, 0};
    if (y > i_ScreenHeight - h)
        return {SettingsCorrection::PosY, i_ScreenHeight - h};
    return {};
}

// The limits depend on the position, which is kept: at x = 1600 on a 1920 wide screen the width
// may be at most 320.
SettingsCorrection CorrectTypedSize(const QRect& i_Typed, int i_ScreenWidth, int i_ScreenHeight)
{
    const int x = i_Typed.x(), y = i_Typed.y(), w = i_Typed.width(), h = i_Typed.height();
    if (w < 1)
        return {SettingsCorrection::Width, 1};
    if (w > i_ScreenWidth - x)
        return {SettingsCorrection::Width, i_ScreenWidth - x};
    if (h < 1)
        return {SettingsCorrection::Height, 1};
    if (h > i_ScreenHeight - y)
        return {SettingsCorrection::Height, i_ScreenHeight - y};
    return {};
}

// The same report gives different results by edit: x = -10 with width 100 becomes x = 0, width 100
// for a moved body, but x = 0, width 90 for a dragged grabber.
QRect ClampMouseRect(const QRectF& i_Reported, bool i_BodyMoved, int i_ScreenWidth, int i_ScreenHeight)
{
    int x = static_cast<int>(i_Reported.x());
    int y = static_cast<int>(i_Reported.y());
    int w = static_cast<int>(i_Reported.width());
    int h = static_cast<int>(i_Reported.height());
    if (i_BodyMoved) {
        x = qMax(x, 0);
        y = qMax(y, 0);
        if (x + w > i_ScreenWidth)
            x = i_ScreenWidth - w;
        if (y + h > i_ScreenHeight)
            y = i_ScreenHeight - h;
    } else {
        if (x <= 0) {
            // x is zero or negative here, so adding it shortens the width by the part left of the
            // screen and the right edge stays put. It must happen before x is reset.
            w += x;
            x = 0;
        }
        if (y <= 0) {
            h += y;
            y = 0;
        }
        if (x + w > i_ScreenWidth)
            w = i_ScreenWidth - x;
        if (y + h > i_ScreenHeight)
            h = i_ScreenHeight - y;
    }
    return QRect(x, y, w, h);
}

QPoint QuickOutputPosition(int i_ButtonId, int i_Width, int i_Height, int i_ScreenWidth, int i_ScreenHeight)
{
    if (i_ButtonId < 0 || i_ButtonId > 8)
        return QPoint(0, 0);
    const int column = i_ButtonId % 3;
    const int row = i_ButtonId / 3;
    // Screen and output are halved separately in whole numbers, so odd sizes round each half down.
    // Button 5 picks column 2 and row 1, the middle of the right edge.
    const int xs[3] = {0, i_ScreenWidth / 2 - i_Width / 2, i_ScreenWidth - i_Width};
    const int ys[3] = {0, i_ScreenHeight / 2 - i_Height / 2, i_ScreenHeight - i_Height};
    return QPoint(xs[column], ys[row]);
}

QRect QuickOutputGeometry(int i_ButtonId, const QRect& i_Current, int i_ScreenWidth, int i_ScreenHeight)
{
    switch (i_ButtonId) {
    case 0:
        return QRect(0, 0, i_ScreenWidth / 2, i_ScreenHeight / 2);
    case 1:
        return QRect(i_Current.x(), 0, i_Current.width(), i_ScreenHeight);
    case 2:
        return QRect(0, i_Current.y(), i_ScreenWidth, i_Current.height());
    case 3:
        return QRect(0, 0, i_ScreenWidth, i_ScreenHeight);
    default:
        return i_Current;
    }
}

} // namespace CanvasGeometry

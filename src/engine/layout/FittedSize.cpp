#include "engine/layout/FittedSize.h"

#include <QtGlobal>

#include <limits>

namespace FittedSize {

namespace {

// i_Length * i_Numerator / i_Denominator rounded half up, held in the int range.
int Scaled(int i_Length, int i_Numerator, int i_Denominator)
{
    const qint64 twice = 2 * qint64(i_Length) * qint64(i_Numerator) + qint64(i_Denominator);
    const qint64 value = twice / (2 * qint64(i_Denominator));
    return int(qMin<qint64>(value, std::numeric_limits<int>::max()));
}

// i_Width: whether the picture's width is to meet the screen's.
QSize MeetingSide(const QSize& i_Picture, const QSize& i_Screen, bool i_Width)
{
    // A sliver of a picture keeps one pixel rather than vanishing.
    if (i_Width)
        return QSize(i_Screen.width(), qMax(1, Scaled(i_Screen.width(), i_Picture.height(), i_Picture.width())));
    return QSize(qMax(1, Scaled(i_Screen.height(), i_Picture.width(), i_Picture.height())), i_Screen.height());
}

// Whether the picture is at least as wide, for its height, as the screen.
bool WiderThanScreen(const QSize& i_Picture, const QSize& i_Screen)
{
    return qint64(i_Picture.width()) * i_Screen.height() >= qint64(i_Screen.width()) * i_Picture.height();
}

} // namespace

QSize Fit(const QSize& i_Picture, const QSize& i_Screen)
{
    if (i_Picture.isEmpty() || i_Screen.isEmpty())
        return QSize(0, 0);
    return MeetingSide(i_Picture, i_Screen, WiderThanScreen(i_Picture, i_Screen));
}

QSize Fill(const QSize& i_Picture, const QSize& i_Screen)
{
    if (i_Picture.isEmpty() || i_Screen.isEmpty())
        return QSize(0, 0);
    return MeetingSide(i_Picture, i_Screen, !WiderThanScreen(i_Picture, i_Screen));
}

} // namespace FittedSize

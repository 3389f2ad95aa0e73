#include "canvas_items/GrabberGeometry.h"

#include <algorithm>
#include <cmath>

s_GrabberRule GrabberRule(QWord i_GrabberNumber)
{
    static const s_GrabberRule rules[kGrabberCount] = {
        {+1, +1, true, true},   // top-left corner
        {0, +1, false, true},   // middle of top edge
        {-1, +1, false, true},  // top-right corner
        {-1, 0, false, false},  // middle of right edge
        {-1, -1, false, false}, // bottom-right corner
        {0, -1, true, false},   // middle of bottom edge
        {+1, -1, true, false},  // bottom-left corner
        {+1, 0, true, true},    // middle of left edge
    };
    return i_GrabberNumber < kGrabberCount ? rules[i_GrabberNumber] : s_GrabberRule();
}

double GrabberSceneSize(double i_ViewScale)
{
    if (!(i_ViewScale > 0.0)) // not a scale: as at one to one
        return kGrabberSize;
    return std::max(kGrabberSize, kGrabberViewSize / i_ViewScale);
}

QPointF GrabberPosition(QWord i_GrabberNumber, qint64 i_Width, qint64 i_Height, double i_Size)
{
    // The middles of odd sizes fall on the whole pixel before the centre.
    const double half = i_Size / 2.0;
    const double left = -half;
    const double middleX = static_cast<double>(i_Width / 2) - half;
    const double right = static_cast<double>(i_Width) - half;
    const double top = -half;
    const double middleY = static_cast<double>(i_Height / 2) - half;
    const double bottom = static_cast<double>(i_Height) - half;
    switch (i_GrabberNumber) {
    case 0: return QPointF(left, top);
    case 1: return QPointF(middleX, top);
    case 2: return QPointF(right, top);
    case 3: return QPointF(right, middleY);
    case 4: return QPointF(right, bottom);
    case 5: return QPointF(middleX, bottom);
    case 6: return QPointF(left, bottom);
    case 7: return QPointF(left, middleY);
    default: return QPointF();
    }
}

s_ResizeResult ResizeStep(QWord i_GrabberNumber, qint64 i_Width, qint64 i_Height, const QPointF& i_Position,
                          const QPointF& i_MouseDown, const QPointF& i_EventPos)
{
    const s_GrabberRule rule = GrabberRule(i_GrabberNumber);
    const qint64 dx = static_cast<qint64>(i_MouseDown.x() - i_EventPos.x());
    const qint64 dy = static_cast<qint64>(i_MouseDown.y() - i_EventPos.y());

    s_ResizeResult result;
    result.width = i_Width + dx * rule.widthFactor;
    if (result.width <= 0)
        result.width = 1;
    result.height = i_Height + dy * rule.heightFactor;
    if (result.height <= 0)
        result.height = 1;

    // Moving the position by the size change keeps the opposite edge in place
    // for the left and top handles.
    const qint64 shiftX = i_Width - result.width;
    const qint64 shiftY = i_Height - result.height;
    result.position = i_Position;
    if (rule.recomputesX)
        result.position.setX(std::trunc(i_Position.x() + static_cast<double>(shiftX)));
    if (rule.recomputesY)
        result.position.setY(std::trunc(i_Position.y() + static_cast<double>(shiftY)));
    return result;
}

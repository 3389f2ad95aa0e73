#pragma once

// The arithmetic of an output rectangle's eight resize handles, kept apart
// from the item so that every handle can be checked without a scene.

#include "engine/shared/Types.h"

#include <QPointF>

// How dragging one handle changes the rectangle. A factor of +1 means the
// handle sits on the left or top edge (dragging it away from the opposite edge
// grows the rectangle, so that edge stays), -1 the right or bottom edge, 0 an
// edge middle that leaves that dimension alone.
struct s_GrabberRule
{
    int widthFactor = 0;
    int heightFactor = 0;
    Bool recomputesX = false;
    Bool recomputesY = false;
};

inline constexpr QWord kGrabberCount = 8;
// A handle is this many screen pixels across, or kGrabberViewSize view pixels
// when the view shows the screen so small that this would be fewer.
inline constexpr double kGrabberSize = 30.0;
inline constexpr double kGrabberViewSize = 12.0;

// The handle's size in screen pixels when one screen pixel is i_ViewScale view
// pixels across.
double GrabberSceneSize(double i_ViewScale);

// Numbers run clockwise from the top-left corner (0) to the middle of the left
// edge (7); an unknown number gets a rule that changes nothing.
s_GrabberRule GrabberRule(QWord i_GrabberNumber);

// Where a handle of i_Size goes in item coordinates so that its circle is
// centred on its corner or edge middle of a rectangle of i_Width x i_Height.
QPointF GrabberPosition(QWord i_GrabberNumber, qint64 i_Width, qint64 i_Height, double i_Size = kGrabberSize);

struct s_ResizeResult
{
    qint64 width = 0;
    qint64 height = 0;
    QPointF position;
};

// One step of a handle drag: the mouse went from i_MouseDown to i_EventPos (both
// in the handle's coordinates) while the rectangle was i_Width x i_Height at
// i_Position. Distances are truncated toward zero, so a step of less than a
// pixel changes nothing in that direction; a size never falls below 1.
s_ResizeResult ResizeStep(QWord i_GrabberNumber, qint64 i_Width, qint64 i_Height, const QPointF& i_Position,
                          const QPointF& i_MouseDown, const QPointF& i_EventPos);

#pragma once

#include <QRect>
#include <QSize>

// How the main window takes its place on a screen of any size and scale:
// at the size it wants where that fits the screen's free area with room for
// a title bar, else filling that area (maximized), its pages scrolling.
struct WindowFit
{
    QSize size;
    QSize minimum;
    bool maximized = false;
};

// The title bar's height is not known before the window is shown; no
// desktop's is higher than this, in the screen's logical pixels.
constexpr int kTitleBarRoom = 40;

WindowFit FitWindow(const QSize& i_Wanted, const QSize& i_Minimum, const QRect& i_Available);

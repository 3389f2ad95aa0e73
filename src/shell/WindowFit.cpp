/*
 * Fits a window's wanted and minimum sizes to a screen's free area, less room for the title bar.
 */
#include "shell/WindowFit.h"

WindowFit FitWindow(const QSize& i_Wanted, const QSize& i_Minimum, const QRect& i_Available)
{
    WindowFit fit;
    const QSize room = i_Available.size() - QSize(0, kTitleBarRoom);
    // The floor of 1 x 1 keeps the minimum positive when the area is lower than kTitleBarRoom.
    fit.minimum = i_Minimum.boundedTo(room.expandedTo(QSize(1, 1)));
    fit.maximized = i_Wanted.width() > room.width() || i_Wanted.height() > room.height();
    fit.size = fit.maximized ? i_Available.size() : i_Wanted;
    return fit;
}

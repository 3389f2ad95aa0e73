#pragma once

#include <QSize>

// The sizes that keep a picture's shape on a screen of another shape. Each
// side that does not meet the screen's is rounded half up, as the custom
// size's lock rounds, from exact integer arithmetic.
namespace FittedSize {

// The largest size of i_Picture's aspect ratio inside i_Screen: one side
// meets the screen's, the other is at most the screen's. 0 x 0 when either
// is empty.
QSize Fit(const QSize& i_Picture, const QSize& i_Screen);

// The smallest size of i_Picture's aspect ratio covering i_Screen: one side
// meets the screen's, the other is at least the screen's. 0 x 0 when either
// is empty.
QSize Fill(const QSize& i_Picture, const QSize& i_Screen);

} // namespace FittedSize

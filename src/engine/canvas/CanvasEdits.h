#pragma once

#include "engine/canvas/CanvasGeometry.h"
#include "engine/canvas/CanvasSetup.h"
#include "engine/picture/PictureLoader.h"

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

// How the canvas page's controls change its set-up, with the limits and the
// order of checks that the page has always applied; reading a configuration
// goes through the same steps.
namespace Canvas {

// The screen made i_Screen: every output that no longer lies wholly inside
// it goes to its cascade place.
void SetScreen(Setup& io_Setup, const QSize& i_Screen);

// An output's rectangle once a value typed into one of its settings boxes
// has been checked: the position (x, then y) held inside the screen for a
// change of x or y, the size (width, then height) for a change of width or
// height, one value at a time. i_Typed is what the boxes show, each value in
// its box's range (0 to the screen's width or height).
QRect TypedOutputRect(const QRect& i_Typed, bool i_SizeChanged, const QSize& i_Screen);

// Adds an output labelled i_Label at its cascade place in the first free
// colour; it becomes the selected output and the label field offers the next
// default label. A label that Add refuses changes nothing. The caller keeps
// to CanvasGeometry::kMaxOutputCount.
CanvasGeometry::LabelProblem AddOutput(Setup& io_Setup, const QString& i_Label);
// Removes output i_Index; the first output left becomes the selected one.
void RemoveOutput(Setup& io_Setup, int i_Index);
// Output i_Index's panel turn; anything but 0, 90, 180 or 270 sets 0.
void SetOutputRotation(Setup& io_Setup, int i_Index, int i_Degrees);

// Crop sides are numbered as the boxes: 0 left, 1 top, 2 right, 3 bottom.
int CropSide(const QMargins& i_Crop, int i_Side);
// Side i_Side held so that it and the opposite side leave at least nothing
// of a picture of i_Picture (of no size when there is none).
void HoldCropSide(QMargins& io_Crop, int i_Side, const QSize& i_Picture);
// All four sides held, left, top, right, bottom.
void HoldCrop(QMargins& io_Crop, const QSize& i_Picture);
// Side i_Side set to i_Value as its box takes it: limited to 0 .. the
// picture's width or height, then, if that changed the side, held.
void SetCropSide(QMargins& io_Crop, int i_Side, int i_Value, const QSize& i_Picture);

// The custom size after its width (or height) box was set while the lock
// is on: the other side follows the picture's ratio. Without the lock, or
// without a picture to take a ratio from, the other side stays.
void SetLockedCustomWidth(Setup& io_Setup, int i_Width, const QSize& i_Picture);
void SetLockedCustomHeight(Setup& io_Setup, int i_Height, const QSize& i_Picture);
// The lock closed: the height follows the width. Opened: nothing else changes.
void SetSizeLocked(Setup& io_Setup, bool i_Locked, const QSize& i_Picture);

// The picture a load gave, as the canvas holds it (32-bit ARGB), with the
// set-up naming it and its crop held inside it; a null image, and a set-up
// naming no picture, when the load gave none.
QImage TakePicture(Setup& io_Setup, PictureLoader::Result&& io_Loaded, const QString& i_Path);

} // namespace Canvas

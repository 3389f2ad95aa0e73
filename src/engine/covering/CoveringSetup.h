#pragma once

#include "engine/covering/CoveringBlend.h"
#include "engine/covering/CoveringGeometry.h"

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>

#include <array>

namespace Covering {

// The limits of the covering page's controls. A configuration file is read
// through the same limits, so a file gives what typing its values would.
constexpr int kMaxOutputLength = 4096;
constexpr int kMaxCovering = 1000;
constexpr int kMaxCustomLength = 50000;
constexpr int kLowestQuality = 50;
constexpr int kHighestQuality = 100;

enum class SizeMode { Fullscreen, Original, Custom, Fit, Fill };
enum class PositionMode { Centered, Custom };
enum class CropSide { Left, Right, Top, Bottom };

// The covering of every seam of one direction. The seams beyond the grid
// keep their values (a file holds all seven); while the "All" button is on,
// every seam in use takes the "All" value instead of its own.
struct Seams
{
    std::array<int, kSeamCount> values{};
    int all = 0;
    bool useAll = false;

    bool operator==(const Seams& i_Other) const
    {
        return values == i_Other.values && all == i_Other.all && useAll == i_Other.useAll;
    }
    bool operator!=(const Seams& i_Other) const { return !(*this == i_Other); }
};

// Everything of the covering page that shapes the files it writes; a value
// as the page holds it, default-constructed as the page starts.
struct Setup
{
    int columns = 1;
    int rows = 1;
    QSize outputSize{1920, 1080};
    Seams horizontal;
    Seams vertical;

    bool cropping = false;
    // The crop boxes' values, kept while cropping is off; they cut only while it is on.
    QMargins crop;
    // The most each crop box takes now. A box's limit follows the last change
    // of the opposite box and is reset by a picture load, so it depends on the
    // order of the edits, as it always has; a file is read through it.
    QMargins cropLimit;

    SizeMode sizeMode = SizeMode::Fullscreen;
    PositionMode positionMode = PositionMode::Centered;
    QSize customSize{0, 0};
    QPoint customPosition{0, 0};
    bool locked = false; // the custom size keeps the picture's aspect ratio as it is typed

    QColor background = Qt::white; // always opaque
    bool transparent = false;

    // The turn of every output's panel, clockwise in degrees (0, 90, 180, 270).
    int outputRotation = 0;

    int quality = kHighestQuality;
    QString prefix;      // as typed or read, checked only when writing
    QString picturePath; // the loaded picture; empty without one

    Blend blend; // off unless a set-up turns it on

    bool operator==(const Setup& i_Other) const;
    bool operator!=(const Setup& i_Other) const { return !(*this == i_Other); }
};

// ---------------------------------------------------------------------------
// What follows from a set-up

// The covering of each seam in use (the "All" value where its button is on);
// 0 for the seams beyond i_Outputs.
SeamTable SeamCoverings(const Seams& i_Seams, int i_Outputs);
// The screen with covering.
QSize CoveredSize(const Setup& i_Setup);
// The screen without covering.
QSize ScreenSize(const Setup& i_Setup);
// Where output (i_Column, i_Row) starts on the screen with covering.
QPoint OutputOrigin(const Setup& i_Setup, int i_Column, int i_Row);

// What the crop cuts off the loaded picture: nothing while cropping is off.
QMargins AppliedCrop(const Setup& i_Setup);
// The part of the loaded picture the crop keeps, sharing its pixels; null
// when nothing is kept.
QImage WorkingPicture(const Setup& i_Setup, const QImage& i_Loaded);
// Its size, from the loaded picture's size alone; 0 x 0 when nothing is kept.
QSize WorkingSize(const Setup& i_Setup, const QSize& i_Loaded);
// The size the picture takes on the screen. 1:1 is the loaded picture's size,
// also with cropping on: a cropped picture is stretched back over the area the
// whole picture would take. Fit and Fill keep the working picture's shape
// inside, or over, the screen with covering.
QSize PlacedSize(const Setup& i_Setup, const QSize& i_Loaded);
// The pixel the outputs are filled with where the picture does not reach.
QRgb BackgroundPixel(const Setup& i_Setup);
// The prefix of the file names: the typed one, or the picture's base name.
QString FilePrefix(const Setup& i_Setup);

// ---------------------------------------------------------------------------
// Edits, each as the control it stands for takes a new value: clamped to the
// control's limits, and changing the values and limits that depend on it.
// i_Picture is the loaded picture's size (0 x 0 without one).

// The most columns (rows) the grid may have beside its rows (columns).
int ColumnLimit(const Setup& i_Setup);
int RowLimit(const Setup& i_Setup);
void SetColumns(Setup& io_Setup, int i_Columns);
void SetRows(Setup& io_Setup, int i_Rows);
// A narrower (lower) output lowers the coverings between columns (rows) to
// its new limit.
void SetOutputWidth(Setup& io_Setup, int i_Width);
void SetOutputHeight(Setup& io_Setup, int i_Height);
// The most a seam between outputs i_OutputLength pixels long covers: less
// than an output, so that each output keeps a part of the screen of its own
// and the screen with covering is never empty (a covering of an output's
// whole length or more would lay an output over its neighbour, or beyond it).
int CoveringLimit(int i_OutputLength);
// Seam i_Seam (0 to kSeamCount - 1) of i_Seams, or its "All" value for
// kSeamCount, between outputs i_OutputLength pixels long (the outputs' width
// for the seams between columns, their height for those between rows).
void SetSeam(Seams& io_Seams, int i_Seam, int i_Covering, int i_OutputLength);

// Turning cropping off sets every crop box to 0.
void SetCropping(Setup& io_Setup, bool i_Cropping, const QSize& i_Picture);
// A crop side limits the opposite side so that one pixel of the picture
// stays; a lower limit lowers the opposite value, which limits back.
void SetCrop(Setup& io_Setup, CropSide i_Side, int i_Crop, const QSize& i_Picture);
// What loading a picture of i_Picture (0 x 0 for a failed load) does to the
// crop boxes: each may take up to the picture's whole side again.
void LimitCropToPicture(Setup& io_Setup, const QSize& i_Picture);
int CropValue(const QMargins& i_Margins, CropSide i_Side);

// i_Typed: the box is being typed in by the user. Only then, and with the
// lock on, does it set the other side to keep i_Picture's aspect ratio.
void SetCustomWidth(Setup& io_Setup, int i_Width, bool i_Typed = false, const QSize& i_Picture = QSize());
void SetCustomHeight(Setup& io_Setup, int i_Height, bool i_Typed = false, const QSize& i_Picture = QSize());
void SetCustomPositionX(Setup& io_Setup, int i_X);
void SetCustomPositionY(Setup& io_Setup, int i_Y);
// The lock button: locking sets the height from the width.
void SetLocked(Setup& io_Setup, bool i_Locked, const QSize& i_Picture);

// An invalid colour changes nothing; any alpha is dropped, as the colour
// dialog offers none and the saved text holds none.
void SetBackgroundColor(Setup& io_Setup, const QColor& i_Color);
void SetQuality(Setup& io_Setup, int i_Quality);
// Anything but 0, 90, 180 or 270 sets 0.
void SetOutputRotation(Setup& io_Setup, int i_Degrees);

} // namespace Covering

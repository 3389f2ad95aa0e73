#pragma once

#include "engine/canvas/CanvasGeometry.h"

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// The canvas set-up as one value: everything the canvas page's controls hold
// that shapes its files and its saved configuration. The page shows it and
// edits it; reading, planning and exporting are functions of it.
namespace Canvas {

// The screen size boxes' range.
constexpr int kMinScreenSide = 400;
constexpr int kMaxScreenSide = 32768;
// The quality slider's range.
constexpr int kMinQuality = 50;
constexpr int kMaxQuality = 100;
// The label field's length.
constexpr int kLabelFieldLength = CanvasGeometry::kMaxLabelLength;

// The values are the ids of the page's radio buttons, as configuration files
// name them.
enum class SizeMode { Fullscreen = 0, OneToOne = 1, Custom = 2, Fit = 3, Fill = 4 };
enum class PositionMode { Centered = 0, Custom = 1 };
enum class Background { Colour = 0, Transparent = 1 };

struct Output
{
    QString label;
    QColor color; // its outline on the canvas, saved but never exported
    QRect rect;   // in screen pixels, inside the screen
    int rotation = 0; // its panel's turn, clockwise in degrees (0, 90, 180, 270)

    bool operator==(const Output& i_Other) const
    {
        return label == i_Other.label && color == i_Other.color && rect == i_Other.rect
            && rotation == i_Other.rotation;
    }
    bool operator!=(const Output& i_Other) const { return !(*this == i_Other); }
};

// Default-constructed: the page as it starts.
struct Setup
{
    QSize screen{1920, 1080};
    QVector<Output> outputs; // in list order; an output's id is its index
    int selectedOutput = -1;
    QString nextLabel = CanvasGeometry::DefaultOutputLabel({}); // the label field's text

    // The crop boxes keep their values while cropping is off; they count
    // only while it is on.
    bool cropped = false;
    QMargins crop;

    SizeMode sizeMode = SizeMode::Fullscreen;
    QSize customSize{0, 0};
    bool sizeLocked = false;
    PositionMode positionMode = PositionMode::Centered;
    QPoint customPosition{0, 0};

    Background background = Background::Colour;
    QColor backgroundColor{Qt::white}; // opaque; kept while the background is transparent

    int quality = 100;
    QString prefix;      // the prefix field's text; empty: the picture's name
    QString picturePath; // empty while no picture is loaded

    bool operator==(const Setup& i_Other) const;
    bool operator!=(const Setup& i_Other) const { return !(*this == i_Other); }
};

// The outputs' labels and colours, in list order.
QStringList OutputLabels(const Setup& i_Setup);
QList<QColor> OutputColors(const Setup& i_Setup);

} // namespace Canvas

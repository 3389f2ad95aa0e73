#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

// Rendering parts of the canvas screen without holding the whole screen image:
// each output's rectangle for the export, and a reduced preview for the view.
// A screen may be 32768 x 32768 pixels (4 GiB), more than one image can hold.
namespace CanvasRendering {

// What the screen image is made of: the background, with the picture
// stretched to pictureSize drawn over it with its top-left corner at
// picturePos, clipped to the screen.
struct ScreenLayout
{
    QSize screen;
    QSize pictureSize;
    QPoint picturePos;
    QColor background;
};

// Which source pixel a nearest-neighbour stretch of a picture to another size
// shows at each target pixel, picked with the same fixed-point steps as
// QImage::scaled with Qt::FastTransformation, so that a part rendered alone is
// what that stretch would have shown there. Unlike that stretch it also holds
// beyond 32767 pixels, where the painter draws nothing.
class NearestScaling
{
public:
    NearestScaling(const QSize& i_Source, const QSize& i_Target);

    bool IsIdentity() const { return m_Identity; }
    // The source pixel shown at target pixel (x, y), both inside their images.
    QPoint SourcePixel(int i_X, int i_Y) const;

    // The same for many pixels: the target columns and rows, each in
    // ascending order, give source columns and rows per target pixel.
    struct Axis
    {
        QVector<int> fast;   // picked with fixed-point steps
        QVector<int> floating; // picked in floating point where those steps would not do
        QVector<bool> fastOk;
    };
    Axis Columns(const QVector<int>& i_TargetColumns) const;
    Axis Rows(const QVector<int>& i_TargetRows) const;
    bool UsesFixedPoint() const { return m_FastMatrix; }

private:
    int FastColumn(int i_X) const;
    bool FastChunk(int i_X) const;
    int FastRow(int i_Y) const;
    bool FastRowOk(int i_Y) const;

    QSize m_Source;
    QSize m_Target;
    bool m_Identity = false;
    bool m_FastMatrix = false;
    double m_M11 = 1.0;
    double m_M22 = 1.0;
    double m_Dx = 0.0;
    double m_Dy = 0.0;
};

// The picture as the screen is composed from it: 32-bit ARGB, or 32-bit RGB
// as it is (read as opaque ARGB), so that the largest picture is not held
// twice.
QImage ScreenPicture(const QImage& i_Picture);

// The pixels i_Rect of the screen image, exactly as cutting them out of the
// whole composed screen image would give them (pixels outside the screen are
// transparent, as a copy beyond an image's edge gives them). i_Picture must be
// a ScreenPicture. A null image when memory for i_Rect runs out.
QImage RenderScreenRect(const QImage& i_Picture, const ScreenLayout& i_Layout, const QRect& i_Rect);

// The size of a preview of i_Screen that fits i_Available keeping the aspect
// ratio, never larger than the screen and at least one pixel each way.
QSize PreviewSize(const QSize& i_Screen, const QSize& i_Available);

// The screen reduced to i_PreviewSize by picking the screen pixel under each
// preview pixel's centre. A null image when memory runs out.
QImage RenderPreview(const QImage& i_Picture, const ScreenLayout& i_Layout, const QSize& i_PreviewSize);

} // namespace CanvasRendering

#pragma once

#include "engine/export/ExportError.h"
#include "engine/export/Manifest.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

// What an export cuts out of every frame of its source, decided once from a
// set-up (of either page) and the source's size, before any pixel is made:
// the outputs, their places, the resampling, the blend, the turn. It holds no
// pixels; any number of threads may cut any frames with it at once.
//
// Each output is cut a band of rows at a time, in the output's final
// orientation: a turned output's band is made from the matching columns of
// its unturned frame, a slice at a time, so no output is ever held whole,
// whatever it shows (the picture, a blend mask, a test pattern).
class Cut
{
public:
    enum class Content {
        Picture, // cut from each source frame
        Mask,    // a still written once for all frames (a blend mask, grey)
    };

    struct Output
    {
        QString name;     // the file's name without its suffix: "wall_0_0", "stage_left"
        QString fileName; // the still's file name, as the manifest lists it: "wall_0_0.png"
        QSize frameSize;  // as the audience sees it on the screen
        int rotation = 0; // the panel's turn, clockwise: the file is the frame turned back by it
        Content content = Content::Picture;
        int planIndex = 0; // the output of the set-up's plan it belongs to (a mask: its picture's)

        // The file's size: the frame's, its sides swapped by a quarter turn.
        QSize size() const;
        bool still() const { return content != Content::Picture; }
    };

    // A source frame made ready for cutting (cropped, in the pixel format
    // the cut reads), shared by every output's bands of that frame.
    using Frame = std::shared_ptr<const void>;

    virtual ~Cut();

    const QVector<Output>& outputs() const { return m_Outputs; }

    // The frame i_Source (of the size the cut was made for) made ready;
    // o_Error says why it could not be (Memory).
    virtual Frame prepare(const QImage& i_Source, ExportError* o_Error) const = 0;

    // Rows i_First to i_First + i_Count - 1 of output i_Output's file, cut
    // from i_Frame, as an image of i_Count rows (32 bits per pixel; 8, grey,
    // for a mask). A Memory error for i_Path where it cannot be allocated.
    ExportError renderBand(const Frame& i_Frame, int i_Output, int i_First, int i_Count, QImage* o_Band,
                           const QString& i_Path) const;

    // Where output i_Output's file is exactly a part of the loaded frame,
    // pixel for pixel (1:1, nothing blended or turned, no background
    // showing): that part, in the loaded frame's pixels, so that a video's
    // own pixels can be passed on. None otherwise. i_Opaque: whether the
    // frames are opaque, for a see-through frame laid over a colour is no
    // plain part.
    virtual std::optional<QRect> plainPart(int i_Output, bool i_Opaque) const;

protected:
    Cut() = default;
    // The pixels i_Rect (inside the frame) of output i_Output's unturned
    // frame: the same as that part of the frame made whole. Null where they
    // cannot be allocated.
    virtual QImage renderRect(const Frame& i_Frame, int i_Output, const QRect& i_Rect) const = 0;

    QVector<Output> m_Outputs;
};

// The part of an output's unturned frame of i_FrameSize that rows i_First
// to i_First + i_Count - 1 of its file turned by i_Degrees show.
QRect TurnedBandRect(const QSize& i_FrameSize, int i_Degrees, int i_First, int i_Count);

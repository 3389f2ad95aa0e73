#pragma once

#include "engine/covering/CoveringImages.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

namespace Covering {

// The working picture as it looks stretched to its placed size, without ever
// holding the stretched picture: any rectangle of it is computed on demand,
// so each output costs only its own pixels, however large the covered screen.
// The pixels are those of QImage::scaled with smooth filtering (bilinear where
// a side grows, the average of the covered pixels where it shrinks, both on
// premultiplied pixels), and exactly the working picture's own when the placed
// size is its size.
class PlacedPicture
{
public:
    PlacedPicture() = default;
    // Null when the picture is null or a placed side is 0 or less; also null
    // when a picture of an unusual format cannot be converted (no memory).
    PlacedPicture(const QImage& i_Working, const QSize& i_PlacedSize);
    // The resampling of a working picture of i_Working to i_PlacedSize
    // alone, without pixels (isNull()), for every frame of that size.
    PlacedPicture(const QSize& i_Working, const QSize& i_PlacedSize);
    // The same resampling over the pixels of i_Working, which has the size
    // the resampling was made for; null where it has not or cannot be
    // converted.
    PlacedPicture withSource(const QImage& i_Working) const;

    bool isNull() const { return m_Source.isNull(); }
    QSize size() const { return m_Size; }
    // Whether the placed pixels can be less than opaque.
    bool hasAlpha() const { return m_Source.hasAlphaChannel(); }

    // Writes the placed pixels of i_Part, which lies inside the placed
    // picture, into the 32-bit ARGB o_Target with their top-left corner at
    // i_At, replacing what was there. Reads shared data only, so several
    // threads may render (into different images) at once.
    void render(const QRect& i_Part, QImage& o_Target, const QPoint& i_At) const;

private:
    // Which source pixels make one placed pixel along one side.
    struct Axis
    {
        bool identity = true;
        bool grows = true; // bilinear: first[i] and first[i] + 1 with weight fraction[i] / 256
        QVector<int> first;
        QVector<int> fraction;
        // Shrinking: count[i] pixels from first[i], with weights from
        // weightStart[i] that add up to one (1 << 14).
        QVector<int> count;
        QVector<int> weightStart;
        QVector<quint16> weights;

        void build(int i_Source, int i_Placed);
    };

    void renderGrowing(const QRect& i_Part, QImage& o_Target, const QPoint& i_At) const;
    void renderIdentity(const QRect& i_Part, QImage& o_Target, const QPoint& i_At) const;
    void resampleRow(int i_SourceRow, int i_X1, int i_X2, quint32* o_Row, QRgb* io_Scratch) const;

    static QImage Source(const QImage& i_Working, bool i_Identity);

    QImage m_Source; // RGB32, ARGB32 or ARGB32_Premultiplied
    QSize m_Size;
    QSize m_WorkingSize;
    Axis m_X;
    Axis m_Y;
};

// One output image: the output's size filled with i_Background and the part
// of the placed picture the record names drawn over it (source-over), as if
// the placed picture were held in full. Null when the image cannot be
// allocated.
QImage RenderOutputImage(const s_imgSizePosOnScreen& i_Record, const PlacedPicture& i_Picture,
                         QRgb i_Background);

} // namespace Covering

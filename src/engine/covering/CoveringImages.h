#pragma once

#include <QImage>
#include <QRect>
#include <QVector>
#include <QtGlobal>

#include <limits>

// Where the placed picture lands on one output: the covered part of the
// output (out..., in the output's own pixels, right and bottom exclusive) and
// the part of the placed picture shown there (img..., in its pixels).
struct s_imgSizePosOnScreen
{
    qint32 outX1 = 0;
    qint32 outY1 = 0;
    qint32 outX2 = 0;
    qint32 outY2 = 0;
    qint32 imgX1 = 0;
    qint32 imgY1 = 0;
    qint32 imgX2 = 0;
    qint32 imgY2 = 0;
    qint32 outWidth = 0;
    qint32 outHeight = 0;

    bool operator==(const s_imgSizePosOnScreen& i_Other) const;
    bool operator!=(const s_imgSizePosOnScreen& i_Other) const { return !(*this == i_Other); }
};

namespace Covering {

// Tables indexed [column][row], always 8 x 8; entries outside the grid stay
// zero records and null images.
using RecordTable = QVector<QVector<s_imgSizePosOnScreen>>;
using ImageTable = QVector<QVector<QImage>>;
RecordTable ZeroRecordTable();
ImageTable NullImageTable();

// Top-left corner of a centred picture: rounds toward zero, so a difference
// of -3 gives -1.
int CenteredPosition(int i_ScreenLength, int i_PictureLength);

// Record of the output whose top-left corner is (i_OutX, i_OutY) on the
// screen, for a picture at (i_PicX, i_PicY) of i_PicW x i_PicH. An output the
// picture misses gets an empty covered part and no picture pixels.
s_imgSizePosOnScreen PlacementRecord(int i_OutX, int i_OutY, int i_OutW, int i_OutH,
                                     int i_PicX, int i_PicY, int i_PicW, int i_PicH);

// Record of that output when the picture fills the screen with covering.
s_imgSizePosOnScreen FullscreenRecord(int i_OutX, int i_OutY, int i_OutW, int i_OutH);

// No limit beyond what the machine can allocate.
constexpr qint64 kUnlimitedImageBytes = std::numeric_limits<qint64>::max();

// Bytes of a 32-bit image of that size; 0 for a side of 0 or less.
qint64 ImageBytes(int i_Width, int i_Height);

// The output's size filled with i_Background; null when it cannot be allocated.
QImage BackgroundImage(const s_imgSizePosOnScreen& i_Record, QRgb i_Background);
// The part of the placed picture the record names, and the size of the part
// of the output it covers.
QRect PicturePart(const s_imgSizePosOnScreen& i_Record);
QSize CoveredSize(const s_imgSizePosOnScreen& i_Record);

} // namespace Covering

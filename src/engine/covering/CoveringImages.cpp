/*
 * Works out which pixels of one output a placed picture covers and which picture pixels land
 * there, then turns that result into buffers and rectangles. PlacementRecord solves the horizontal
 * and vertical axes separately through PlaceOnAxis, while FullscreenRecord needs no intersection.
 * The record they return carries the output's full size as well, so BackgroundImage, PicturePart
 * and CoveredSize work from the record alone. The functions share no state.
 */
#include "engine/covering/CoveringImages.h"

#include "engine/covering/CoveringGeometry.h"


bool s_imgSizePosOnScreen::operator==(const s_imgSizePosOnScreen& i_Other) const
{
    return outX1 == i_Other.outX1 && outY1 == i_Other.outY1 && outX2 == i_Other.outX2
        && outY2 == i_Other.outY2 && imgX1 == i_Other.imgX1 && imgY1 == i_Other.imgY1
        && imgX2 == i_Other.imgX2 && imgY2 == i_Other.imgY2 && outWidth == i_Other.outWidth
        && outHeight == i_Other.outHeight;
}

namespace Covering {

namespace {

struct AxisPart
{
    int out1 = 0;
    int out2 = 0;
    int img1 = 0;
    int img2 = 0;
};

// One axis of the placement: output span [start, start + length), picture
// span [pos, pos + size). The degenerate values for a miss are kept as the
// program has always written them; they yield an empty part either way.
AxisPart PlaceOnAxis(int i_Start, int i_Length, int i_Pos, int i_Size)
{
    const int end = i_Start + i_Length;
    const int picEnd = i_Pos + i_Size;
    AxisPart part;
    // An output at 100 of length 50 and a picture at 120 of size 100 give out 20 to 50 and img 0
    // to 30: the first 20 output pixels stay background. On a miss img2 can be smaller than img1,
    // so test the resulting size with isEmpty(), not against zero.
    part.out1 = end <= i_Pos ? i_Length : (i_Start > i_Pos ? 0 : i_Pos - i_Start);
    part.out2 = i_Start >= picEnd ? 0 : (end <= picEnd ? i_Length : picEnd - i_Start);
    part.img1 = end <= i_Pos ? i_Length : (i_Start > i_Pos ? i_Start - i_Pos : 0);
    part.img2 = i_Start >= picEnd ? 0 : (end >= picEnd ? i_Size : end - i_Pos);
    return part;
}

} // namespace

RecordTable ZeroRecordTable()
{
    return RecordTable(kMaxOutputsPerSide, QVector<s_imgSizePosOnScreen>(kMaxOutputsPerSide));
}

ImageTable NullImageTable()
{
    return ImageTable(kMaxOutputsPerSide, QVector<QImage>(kMaxOutputsPerSide));
}

int CenteredPosition(int i_ScreenLength, int i_PictureLength)
{
    // A picture larger than the screen gets a negative position, for example (1000 - 1200) / 2 =
    // -100, which PlaceOnAxis handles as a start left of the screen.
    return (i_ScreenLength - i_PictureLength) / 2;
}

s_imgSizePosOnScreen PlacementRecord(int i_OutX, int i_OutY, int i_OutW, int i_OutH,
                                     int i_PicX, int i_PicY, int i_PicW, int i_PicH)
{
    const AxisPart h = PlaceOnAxis(i_OutX, i_OutW, i_PicX, i_PicW);
    const AxisPart v = PlaceOnAxis(i_OutY, i_OutH, i_PicY, i_PicH);
    s_imgSizePosOnScreen record;
    record.outX1 = h.out1;
    record.outX2 = h.out2;
    record.imgX1 = h.img1;
    record.imgX2 = h.img2;
    record.outY1 = v.out1;
    record.outY2 = v.out2;
    record.imgY1 = v.img1;
    record.imgY2 = v.img2;
    record.outWidth = i_OutW;
    record.outHeight = i_OutH;
    return record;
}

s_imgSizePosOnScreen FullscreenRecord(int i_OutX, int i_OutY, int i_OutW, int i_OutH)
{
    s_imgSizePosOnScreen record;
    // The covered part starts at the default 0, 0. The picture is as large as the screen here, so
    // screen coordinates serve as picture coordinates.
    record.outX2 = i_OutW;
    record.outY2 = i_OutH;
    record.imgX1 = i_OutX;
    record.imgY1 = i_OutY;
    record.imgX2 = i_OutX + i_OutW;
    record.imgY2 = i_OutY + i_OutH;
    record.outWidth = i_OutW;
    record.outHeight = i_OutH;
    return record;
}

qint64 ImageBytes(int i_Width, int i_Height)
{
    if (i_Width <= 0 || i_Height <= 0)
        return 0;
    // Widened before multiplying: 40000 x 40000 x 4 is 6.4 billion, more than an int holds.
    return qint64(i_Width) * qint64(i_Height) * 4;
}

QImage BackgroundImage(const s_imgSizePosOnScreen& i_Record, QRgb i_Background)
{
    QImage output(i_Record.outWidth, i_Record.outHeight, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it must be filled before anything is drawn over
    // it.
    if (!output.isNull())
        output.fill(i_Background);
    return output;
}

QRect PicturePart(const s_imgSizePosOnScreen& i_Record)
{
    // The second corner is exclusive, so the differences are the width and height as they stand.
    return QRect(i_Record.imgX1, i_Record.imgY1, i_Record.imgX2 - i_Record.imgX1,
                 i_Record.imgY2 - i_Record.imgY1);
}

QSize CoveredSize(const s_imgSizePosOnScreen& i_Record)
{
    return QSize(i_Record.outX2 - i_Record.outX1, i_Record.outY2 - i_Record.outY1);
}

} // namespace Covering

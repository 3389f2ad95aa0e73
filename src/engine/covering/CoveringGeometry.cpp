/*
 * Plain arithmetic on the grid, without state. CoveringSums prepares the table that OutputStart
 * needs, and CoveredLength gives the matching total length.
 */
#include "engine/covering/CoveringGeometry.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace Covering {

namespace {
// Room around and between the cells of the result preview.
constexpr int kPreviewBorder = 50;
constexpr int kPreviewGap = 20;
} // namespace

// 3 outputs allow min(12 - 3, 8) = 8 on the other side, 8 allow 4.
int OtherSideMaximum(int i_Count)
{
    return qMin(kMaxOutputsTogether - i_Count, kMaxOutputsPerSide);
}

QStringList HorizontalSeamNames()
{
    QStringList names;
    for (int seam = 1; seam <= kSeamCount; ++seam)
        names.append(QStringLiteral("Horizontal Covering %1  ").arg(seam));
    return names;
}

QStringList VerticalSeamNames()
{
    QStringList names;
    for (int seam = 1; seam <= kSeamCount; ++seam)
        names.append(QStringLiteral("Vertical Covering %1").arg(seam));
    return names;
}

QStringList SeamNamesInUse(const QStringList& i_AllNames, int i_Count)
{
    return i_AllNames.mid(0, qMax(1, i_Count - 1));
}

// Coverings 100, 50, 30 give 0, 100, 150, 180. The eighth covering is never read.
SeamTable CoveringSums(const SeamTable& i_Coverings)
{
    SeamTable sums{};
    for (int i = 1; i < kMaxOutputsPerSide; ++i)
        sums[i] = sums[i - 1] + i_Coverings[i - 1];
    return sums;
}

int CoveredLength(int i_Outputs, int i_OutputLength, const SeamTable& i_Coverings)
{
    int length = i_Outputs * i_OutputLength;
    for (int seam = 0; seam < i_Outputs - 1 && seam < kSeamCount; ++seam)
        length -= i_Coverings[seam];
    return length;
}

// i_Sums must come from CoveringSums. With outputs of 1920 and coverings 100 and 50, output 2
// starts at 3840 - 150 = 3690 and ends at 5610, the CoveredLength of three.
int OutputStart(int i_Index, int i_OutputLength, const SeamTable& i_Sums)
{
    return i_Index * i_OutputLength - (i_Index > 0 ? i_Sums[i_Index] : 0);
}

int CropOppositeMaximum(int i_PictureLength, int i_Crop)
{
    return qMax(0, i_PictureLength - i_Crop - 1);
}

int RoundHalfUp(double i_Value)
{
    if (!(i_Value < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    if (!(i_Value > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    const double floor = std::floor(i_Value);
    return int(floor + 0.5 > i_Value ? floor : std::ceil(i_Value));
}

int LockedHeight(int i_Width, int i_PictureW, int i_PictureH)
{
    if (i_PictureW <= 0 || i_PictureH <= 0)
        return 0;
    const double ratio = double(i_PictureW) / double(i_PictureH);
    return RoundHalfUp(i_Width / ratio);
}

int LockedWidth(int i_Height, int i_PictureW, int i_PictureH)
{
    if (i_PictureW <= 0 || i_PictureH <= 0)
        return 0;
    const double ratio = double(i_PictureW) / double(i_PictureH);
    return RoundHalfUp(i_Height * ratio);
}

// Fits the width first, then the height if the rows are too tall. Needs at least one column and
// row. Three by two outputs of 1920 x 1080 in a 1000 x 400 view: 303 x 170 needs 410, so cells
// become 293 x 165.
QSize PreviewCellSize(const QSize& i_View, int i_Columns, int i_Rows, int i_OutputW, int i_OutputH)
{
    const double ratio = double(i_OutputW) / double(i_OutputH);
    int cellW = (i_View.width() - kPreviewBorder - kPreviewGap * (i_Columns - 1)) / i_Columns;
    int cellH = int(cellW / ratio);
    if (cellH * i_Rows + kPreviewGap * (i_Rows - 1) + kPreviewBorder > i_View.height()) {
        cellH = (i_View.height() - kPreviewBorder - kPreviewGap * (i_Rows - 1)) / i_Rows;
        cellW = int(cellH * ratio);
    }
    return QSize(cellW, cellH);
}

} // namespace Covering

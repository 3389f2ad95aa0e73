#pragma once

#include <QSize>
#include <QStringList>

#include <array>

// Arithmetic of the covering grid: how many outputs the grid may have, where
// each output starts, how large the screen is once the seams overlap, and the
// small rules of the page's controls that derive one value from another.
namespace Covering {

constexpr int kMaxOutputsPerSide = 8;
constexpr int kMaxOutputsTogether = 12;
constexpr int kSeamCount = 7;

// One entry per seam (0 to 6); the eighth entry keeps the tables the size of
// the grid's largest side.
using SeamTable = std::array<int, kMaxOutputsPerSide>;

// The most outputs the other side may have while this side has i_Count.
int OtherSideMaximum(int i_Count);

// "Horizontal Covering 1  " ... (two trailing blanks) and "Vertical Covering 1" ...
QStringList HorizontalSeamNames();
QStringList VerticalSeamNames();

// The seams the combo box lists for i_Count outputs: one per seam in use, or
// the first seam alone for a single output, so the box is never empty.
QStringList SeamNamesInUse(const QStringList& i_AllNames, int i_Count);

// Entry i is the sum of the coverings of the seams before output i.
SeamTable CoveringSums(const SeamTable& i_Coverings);

// Length of the screen with covering: the outputs laid end to end, minus the
// coverings of the seams in use. Negative when the coverings exceed the outputs.
int CoveredLength(int i_Outputs, int i_OutputLength, const SeamTable& i_Coverings);

// Screen coordinate at which output i_Index starts.
int OutputStart(int i_Index, int i_OutputLength, const SeamTable& i_Sums);

// The largest crop the opposite side may take; keeps at least one pixel.
int CropOppositeMaximum(int i_PictureLength, int i_Crop);

// Nearest integer, halves rounded up; clamped to the int range.
int RoundHalfUp(double i_Value);

// The other side of the custom size under the aspect-ratio lock; 0 when no
// picture is loaded and the ratio is undefined.
int LockedHeight(int i_Width, int i_PictureW, int i_PictureH);
int LockedWidth(int i_Height, int i_PictureW, int i_PictureH);

// Size of one cell of the result preview in a view of i_View, for a grid of
// i_Columns x i_Rows outputs of i_OutputW x i_OutputH. A side of 0 or less
// means the grid does not fit.
QSize PreviewCellSize(const QSize& i_View, int i_Columns, int i_Rows, int i_OutputW, int i_OutputH);

} // namespace Covering

/*
 * Holds the rules of a covering set-up: the sizes and positions that follow from its values, and
 * the setters that keep those values within their limits. The geometry functions read the set-up
 * and compute afresh on each call, so nothing has to be refreshed after a change. The setters
 * clamp what they are given and then adjust what depends on it: an output length lowers its seams,
 * a crop moves the limit of the opposite side, and a locked custom size carries one side over to
 * the other. Writing the fields directly skips these adjustments.
 */
#include "engine/covering/CoveringSetup.h"

#include "engine/covering/CoveringExport.h"
#include "engine/layout/FittedSize.h"
#include "engine/layout/OutputRotation.h"
#include "engine/picture/PictureLoader.h"

#include <QRect>

namespace Covering {

bool Setup::operator==(const Setup& i_Other) const
{
    // A field missing from this list would let two set-ups that differ in it compare as equal, so
    // a new field belongs here too.
    return columns == i_Other.columns && rows == i_Other.rows && outputSize == i_Other.outputSize
        && horizontal == i_Other.horizontal && vertical == i_Other.vertical && cropping == i_Other.cropping
        && crop == i_Other.crop && cropLimit == i_Other.cropLimit && sizeMode == i_Other.sizeMode
        && positionMode == i_Other.positionMode && customSize == i_Other.customSize
        && customPosition == i_Other.customPosition && locked == i_Other.locked
        && background == i_Other.background && transparent == i_Other.transparent && quality == i_Other.quality
        && prefix == i_Other.prefix && picturePath == i_Other.picturePath
        && outputRotation == i_Other.outputRotation && blend == i_Other.blend;
}

SeamTable SeamCoverings(const Seams& i_Seams, int i_Outputs)
{
    SeamTable coverings{};
    // A row of n outputs has n - 1 seams: 3 outputs fill the first two entries and the rest stay
    // 0, even where i_Seams holds values for seams beyond the grid. The second test keeps a larger
    // count inside the table.
    for (int seam = 0; seam < i_Outputs - 1 && seam < kSeamCount; ++seam)
        coverings[seam] = i_Seams.useAll ? i_Seams.all : i_Seams.values[seam];
    return coverings;
}

QSize CoveredSize(const Setup& i_Setup)
{
    return QSize(CoveredLength(i_Setup.columns, i_Setup.outputSize.width(),
                               SeamCoverings(i_Setup.horizontal, i_Setup.columns)),
                 CoveredLength(i_Setup.rows, i_Setup.outputSize.height(),
                               SeamCoverings(i_Setup.vertical, i_Setup.rows)));
}

QSize ScreenSize(const Setup& i_Setup)
{
    // Seams play no part here: 3 columns of 1920 pixels are 5760 wide, whatever overlaps or gaps
    // CoveredSize takes in.
    return QSize(i_Setup.columns * i_Setup.outputSize.width(), i_Setup.rows * i_Setup.outputSize.height());
}

QPoint OutputOrigin(const Setup& i_Setup, int i_Column, int i_Row)
{
    return QPoint(OutputStart(i_Column, i_Setup.outputSize.width(),
                              CoveringSums(SeamCoverings(i_Setup.horizontal, i_Setup.columns))),
                  OutputStart(i_Row, i_Setup.outputSize.height(),
                              CoveringSums(SeamCoverings(i_Setup.vertical, i_Setup.rows))));
}

QMargins AppliedCrop(const Setup& i_Setup)
{
    // The margins count only while cropping is on, so code that needs the crop in force asks here
    // instead of reading i_Setup.crop.
    return i_Setup.cropping ? i_Setup.crop : QMargins();
}

QSize WorkingSize(const Setup& i_Setup, const QSize& i_Loaded)
{
    const QMargins crop = AppliedCrop(i_Setup);
    if (crop.isNull())
        return i_Loaded.isValid() ? i_Loaded : QSize(0, 0);
    // A picture of 100 x 80 with 10 cropped on the left and 20 on the right keeps 70 x 80. If
    // either side comes to 0 or less, nothing is kept and the result is 0 x 0, not a negative
    // size.
    const QSize kept(i_Loaded.width() - crop.left() - crop.right(), i_Loaded.height() - crop.top() - crop.bottom());
    return kept.isEmpty() ? QSize(0, 0) : kept;
}

QImage WorkingPicture(const Setup& i_Setup, const QImage& i_Loaded)
{
    const QMargins crop = AppliedCrop(i_Setup);
    if (crop.isNull())
        return i_Loaded;
    const QSize kept = WorkingSize(i_Setup, i_Loaded.size());
    // Nothing kept gives a null image, matching the 0 x 0 of WorkingSize; the part cut below thus
    // always has at least one pixel.
    if (kept.isEmpty())
        return QImage();
    return PictureLoader::CroppedPart(i_Loaded, QRect(QPoint(crop.left(), crop.top()), kept));
}

QSize PlacedSize(const Setup& i_Setup, const QSize& i_Loaded)
{
    // Original takes the loaded size without regard to the crop, while Fit and Fill start from the
    // cropped WorkingSize. Fullscreen and Custom do not look at the picture.
    switch (i_Setup.sizeMode) {
    case SizeMode::Fullscreen: return CoveredSize(i_Setup);
    case SizeMode::Original: return i_Loaded.isValid() ? i_Loaded : QSize(0, 0);
    case SizeMode::Custom: return i_Setup.customSize;
    case SizeMode::Fit: return FittedSize::Fit(WorkingSize(i_Setup, i_Loaded), CoveredSize(i_Setup));
    case SizeMode::Fill: return FittedSize::Fill(WorkingSize(i_Setup, i_Loaded), CoveredSize(i_Setup));
    }
    return QSize(0, 0);
}

QRgb BackgroundPixel(const Setup& i_Setup)
{
    // The chosen colour stays in the set-up while transparent is on and applies again once it is
    // off.
    return i_Setup.transparent ? qRgba(0, 0, 0, 0) : i_Setup.background.rgba();
}

QString FilePrefix(const Setup& i_Setup)
{
    // The picture path goes in beside the prefix, which is why a set-up read for patterns keeps
    // the path its file names.
    return ExportPrefix(i_Setup.prefix, i_Setup.picturePath);
}

// ---------------------------------------------------------------------------

int ColumnLimit(const Setup& i_Setup)
{
    return OtherSideMaximum(i_Setup.rows);
}

int RowLimit(const Setup& i_Setup)
{
    return OtherSideMaximum(i_Setup.columns);
}

// Each side's limit follows the other side's count, and a count within its
// limit leaves the other side within its own: no further clamp follows.
void SetColumns(Setup& io_Setup, int i_Columns)
{
    // The limit is taken from the rows held at this moment, so when both counts change, the order
    // of the two calls can decide the result.
    io_Setup.columns = qBound(1, i_Columns, ColumnLimit(io_Setup));
}

void SetRows(Setup& io_Setup, int i_Rows)
{
    io_Setup.rows = qBound(1, i_Rows, RowLimit(io_Setup));
}

namespace {

// Every seam of i_Seams, those beyond the grid and the "All" value too, as
// their boxes are limited.
void LimitSeams(Seams& io_Seams, int i_OutputLength)
{
    // The limit is never below 0, so gaps, being negative, pass through unchanged and just the
    // overlaps are lowered.
    const int limit = CoveringLimit(i_OutputLength);
    for (int& covering : io_Seams.values)
        covering = qMin(covering, limit);
    io_Seams.all = qMin(io_Seams.all, limit);
}

} // namespace

void SetOutputWidth(Setup& io_Setup, int i_Width)
{
    io_Setup.outputSize.setWidth(qBound(1, i_Width, kMaxOutputLength));
    // The seams are limited by the width as clamped, not as given: a width of 0 becomes 1 and
    // leaves no overlap. A later, larger width does not bring the lowered values back.
    LimitSeams(io_Setup.horizontal, io_Setup.outputSize.width());
}

void SetOutputHeight(Setup& io_Setup, int i_Height)
{
    io_Setup.outputSize.setHeight(qBound(1, i_Height, kMaxOutputLength));
    LimitSeams(io_Setup.vertical, io_Setup.outputSize.height());
}

int CoveringLimit(int i_OutputLength)
{
    // An overlap stays at least one pixel shorter than the output: a length of 100 allows 99 at
    // most, or kMaxCovering if that is less. A length of 1 allows none.
    return qBound(0, i_OutputLength - 1, kMaxCovering);
}

void SetSeam(Seams& io_Seams, int i_Seam, int i_Covering, int i_OutputLength)
{
    const int covering = qBound(-kMaxCovering, i_Covering, CoveringLimit(i_OutputLength));
    // The index just past the last seam addresses the "All" value; any other index outside the
    // table is ignored.
    if (i_Seam == kSeamCount)
        io_Seams.all = covering;
    else if (i_Seam >= 0 && i_Seam < kSeamCount)
        io_Seams.values[i_Seam] = covering;
}

// ---------------------------------------------------------------------------
// The crop boxes

namespace {

CropSide Opposite(CropSide i_Side)
{
    switch (i_Side) {
    case CropSide::Left: return CropSide::Right;
    case CropSide::Right: return CropSide::Left;
    case CropSide::Top: return CropSide::Bottom;
    case CropSide::Bottom: return CropSide::Top;
    }
    return CropSide::Left;
}

void SetCropValue(QMargins& io_Margins, CropSide i_Side, int i_Value)
{
    switch (i_Side) {
    case CropSide::Left: io_Margins.setLeft(i_Value); break;
    case CropSide::Right: io_Margins.setRight(i_Value); break;
    case CropSide::Top: io_Margins.setTop(i_Value); break;
    case CropSide::Bottom: io_Margins.setBottom(i_Value); break;
    }
}

int PictureLength(const QSize& i_Picture, CropSide i_Side)
{
    const int length = i_Side == CropSide::Left || i_Side == CropSide::Right ? i_Picture.width() : i_Picture.height();
    // An invalid QSize has sides of -1, which count as a length of 0 here.
    return qMax(0, length);
}

// Declared ahead because this and SetCropLimit call each other. A new crop sets the limit of the
// opposite side, and a limit below that side's crop lowers the crop in turn. The exchange ends as
// soon as a crop fits its new limit.
void ChangeCrop(Setup& io_Setup, CropSide i_Side, int i_Crop, const QSize& i_Picture);

// A lower limit lowers the value it no longer admits, as a box's maximum does.
void SetCropLimit(Setup& io_Setup, CropSide i_Side, int i_Limit, const QSize& i_Picture)
{
    SetCropValue(io_Setup.cropLimit, i_Side, i_Limit);
    if (CropValue(io_Setup.crop, i_Side) > i_Limit)
        ChangeCrop(io_Setup, i_Side, i_Limit, i_Picture);
}

void ChangeCrop(Setup& io_Setup, CropSide i_Side, int i_Crop, const QSize& i_Picture)
{
    // Stored without a check: SetCrop has clamped the value already, and SetCropLimit passes the
    // limit itself.
    SetCropValue(io_Setup.crop, i_Side, i_Crop);
    SetCropLimit(io_Setup, Opposite(i_Side), CropOppositeMaximum(PictureLength(i_Picture, i_Side), i_Crop),
                 i_Picture);
}

} // namespace

int CropValue(const QMargins& i_Margins, CropSide i_Side)
{
    switch (i_Side) {
    case CropSide::Left: return i_Margins.left();
    case CropSide::Right: return i_Margins.right();
    case CropSide::Top: return i_Margins.top();
    case CropSide::Bottom: return i_Margins.bottom();
    }
    return 0;
}

void SetCropping(Setup& io_Setup, bool i_Cropping, const QSize& i_Picture)
{
    if (io_Setup.cropping == i_Cropping)
        return;
    io_Setup.cropping = i_Cropping;
    if (i_Cropping)
        return;
    // Switching off sets the crops to 0 through SetCrop, not by clearing the margins, so that a
    // crop that was in use also has the limit of its opposite side worked out again. Switching on
    // changes no crop.
    for (CropSide side : {CropSide::Left, CropSide::Right, CropSide::Top, CropSide::Bottom})
        SetCrop(io_Setup, side, 0, i_Picture);
}

void SetCrop(Setup& io_Setup, CropSide i_Side, int i_Crop, const QSize& i_Picture)
{
    const int crop = qBound(0, i_Crop, CropValue(io_Setup.cropLimit, i_Side));
    // An unchanged crop returns without touching the opposite limit.
    if (crop != CropValue(io_Setup.crop, i_Side))
        ChangeCrop(io_Setup, i_Side, crop, i_Picture);
}

void LimitCropToPicture(Setup& io_Setup, const QSize& i_Picture)
{
    // The limit is set to the picture's full length along that side, and a crop above it is
    // lowered: a left crop of 500 becomes 300 for a picture 300 wide.
    for (CropSide side : {CropSide::Left, CropSide::Right, CropSide::Top, CropSide::Bottom})
        SetCropLimit(io_Setup, side, PictureLength(i_Picture, side), i_Picture);
}

// ---------------------------------------------------------------------------

void SetCustomWidth(Setup& io_Setup, int i_Width, bool i_Typed, const QSize& i_Picture)
{
    const int width = qBound(0, i_Width, kMaxCustomLength);
    // Entering the value already held does nothing, so it does not realign the height, even with
    // the lock on.
    if (width == io_Setup.customSize.width())
        return;
    io_Setup.customSize.setWidth(width);
    // The height follows a typed width only, and it is worked out from the clamped width, not from
    // the one passed in.
    if (io_Setup.locked && i_Typed)
        SetCustomHeight(io_Setup, LockedHeight(width, i_Picture.width(), i_Picture.height()));
}

void SetCustomHeight(Setup& io_Setup, int i_Height, bool i_Typed, const QSize& i_Picture)
{
    const int height = qBound(0, i_Height, kMaxCustomLength);
    if (height == io_Setup.customSize.height())
        return;
    io_Setup.customSize.setHeight(height);
    if (io_Setup.locked && i_Typed)
        SetCustomWidth(io_Setup, LockedWidth(height, i_Picture.width(), i_Picture.height()));
}

void SetCustomPositionX(Setup& io_Setup, int i_X)
{
    // Custom positions cannot be negative, so the placed picture never starts left of the screen
    // by this setter; SetCustomPositionY does the same for the top.
    io_Setup.customPosition.setX(qBound(0, i_X, kMaxCustomLength));
}

void SetCustomPositionY(Setup& io_Setup, int i_Y)
{
    io_Setup.customPosition.setY(qBound(0, i_Y, kMaxCustomLength));
}

void SetLocked(Setup& io_Setup, bool i_Locked, const QSize& i_Picture)
{
    io_Setup.locked = i_Locked;
    // Locking keeps the width and fits the height to the picture's proportions; unlocking leaves
    // both as they are.
    if (i_Locked)
        SetCustomHeight(io_Setup, LockedHeight(io_Setup.customSize.width(), i_Picture.width(), i_Picture.height()));
}

void SetBackgroundColor(Setup& io_Setup, const QColor& i_Color)
{
    // An invalid colour leaves the current background in place.
    if (!i_Color.isValid())
        return;
    QColor color = i_Color;
    // The background is kept opaque, so transparency rests with the transparent flag that
    // BackgroundPixel tests.
    color.setAlpha(255);
    io_Setup.background = color;
}

void SetQuality(Setup& io_Setup, int i_Quality)
{
    io_Setup.quality = qBound(kLowestQuality, i_Quality, kHighestQuality);
}

void SetOutputRotation(Setup& io_Setup, int i_Degrees)
{
    // MakePlan takes 0 as no turning and then leaves the rotation out of the manifest.
    io_Setup.outputRotation = OutputRotation::FromStored(i_Degrees);
}

} // namespace Covering

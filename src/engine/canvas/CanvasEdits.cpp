/*
 * Applies single edits to a canvas set-up held by the caller: screen size, output rectangles, the
 * output list, crop, locked custom size and picture. Nothing is stored here; each function changes
 * the Setup or margins passed in, or returns a corrected rectangle. Limits come from
 * CanvasGeometry and CanvasPlacement, while this code decides the order in which they are applied.
 * Crop edits all end in HoldCropSide, which holds one side against the current value of its
 * opposite, so the order of calls affects the result.
 */
#include "engine/canvas/CanvasEdits.h"

#include "engine/canvas/CanvasPlacement.h"
#include "engine/layout/OutputRotation.h"

#include <QStringList>

namespace Canvas {

namespace {

// Writes the side as given, without limits, so callers bound the value before or hold the side
// after. An unknown side number changes nothing.
void SetCropSideValue(QMargins& io_Crop, int i_Side, int i_Value)
{
    switch (i_Side) {
    case 0: io_Crop.setLeft(i_Value); break;
    case 1: io_Crop.setTop(i_Value); break;
    case 2: io_Crop.setRight(i_Value); break;
    case 3: io_Crop.setBottom(i_Value); break;
    default: break;
    }
}

// Even sides (0 left, 2 right) are measured along the width, odd ones (1 top, 3 bottom) along the
// height.
int CropExtent(int i_Side, const QSize& i_Picture)
{
    return i_Side % 2 == 0 ? i_Picture.width() : i_Picture.height();
}

} // namespace

void SetScreen(Setup& io_Setup, const QSize& i_Screen)
{
    io_Setup.screen = i_Screen;
    for (int i = 0; i < io_Setup.outputs.size(); ++i) {
        QRect& rect = io_Setup.outputs[i].rect;
        // The output's position in the list is passed along because it determines the cascade
        // place.
        rect = CanvasGeometry::FittedOutputRect(rect, i, i_Screen.width(), i_Screen.height());
    }
}

QRect TypedOutputRect(const QRect& i_Typed, bool i_SizeChanged, const QSize& i_Screen)
{
    using Correction = CanvasGeometry::SettingsCorrection;
    const int width = i_Screen.width();
    const int height = i_Screen.height();
    QRect rect = i_Typed;
    // Each correction is written back into its box, whose range holds it;
    // one that leaves the box as it was ends the checks. Two corrections
    // settle any rectangle whose boxes are in range.
    for (int step = 0; step < 8; ++step) {
        // Only the pair matching the edit is checked, so a caller with four unchecked values has
        // to run both passes, as ReadConfiguration does.
        const Correction correction = i_SizeChanged ? CanvasGeometry::CorrectTypedSize(rect, width, height)
                                                    : CanvasGeometry::CorrectTypedPosition(rect, width, height);
        switch (correction.field) {
        case Correction::None:
            return rect;
        case Correction::PosX: {
            const int x = qBound(0, correction.value, width);
            // If the bounded value equals the present one, another pass would get the same
            // correction again, so the loop stops here.
            if (x == rect.x())
                return rect;
            // moveLeft and moveTop shift the rectangle and keep its size; setLeft or setTop would
            // stretch it instead.
            rect.moveLeft(x);
            break;
        }
        case Correction::PosY: {
            const int y = qBound(0, correction.value, height);
            if (y == rect.y())
                return rect;
            rect.moveTop(y);
            break;
        }
        case Correction::Width: {
            const int w = qBound(0, correction.value, width);
            if (w == rect.width())
                return rect;
            rect.setWidth(w);
            break;
        }
        case Correction::Height: {
            const int h = qBound(0, correction.value, height);
            if (h == rect.height())
                return rect;
            rect.setHeight(h);
            break;
        }
        }
    }
    // Not reached for boxes in range; a rectangle that the checks cannot
    // settle is put inside the screen whole.
    const int w = qBound(1, rect.width(), width);
    const int h = qBound(1, rect.height(), height);
    // The size is bounded first so that width - w cannot be negative. On a screen 1920 wide, x
    // 1900 with width 100 keeps w = 100 and moves x to 1820.
    return QRect(qBound(0, rect.x(), width - w), qBound(0, rect.y(), height - h), w, h);
}

CanvasGeometry::LabelProblem AddOutput(Setup& io_Setup, const QString& i_Label)
{
    const CanvasGeometry::LabelProblem problem = CanvasGeometry::CheckOutputLabel(i_Label, OutputLabels(io_Setup));
    if (problem != CanvasGeometry::LabelProblem::None)
        return problem;
    // Taken before the append, the count is both the cascade step and the index of the new output.
    const int index = io_Setup.outputs.size();
    io_Setup.outputs.append({i_Label, CanvasGeometry::FirstFreeOutputColor(OutputColors(io_Setup)),
                             CanvasGeometry::CascadeOutputRect(index, io_Setup.screen.width(),
                                                               io_Setup.screen.height())});
    io_Setup.selectedOutput = index;
    // Worked out after the append, so that the label just used counts as taken.
    io_Setup.nextLabel = CanvasGeometry::DefaultOutputLabel(OutputLabels(io_Setup));
    return problem;
}

void RemoveOutput(Setup& io_Setup, int i_Index)
{
    if (i_Index < 0 || i_Index >= io_Setup.outputs.size())
        return;
    io_Setup.outputs.removeAt(i_Index);
    // The selection returns to the first output whichever one was removed, and is -1 when none is
    // left.
    io_Setup.selectedOutput = io_Setup.outputs.isEmpty() ? -1 : 0;
    io_Setup.nextLabel = CanvasGeometry::DefaultOutputLabel(OutputLabels(io_Setup));
}

int CropSide(const QMargins& i_Crop, int i_Side)
{
    switch (i_Side) {
    case 0: return i_Crop.left();
    case 1: return i_Crop.top();
    case 2: return i_Crop.right();
    case 3: return i_Crop.bottom();
    default: return 0;
    }
}

void HoldCropSide(QMargins& io_Crop, int i_Side, const QSize& i_Picture)
{
    // A box never goes below 0; held once, a side stays held.
    const int held = CanvasPlacement::ClampCrop(CropSide(io_Crop, i_Side), CropSide(io_Crop, (i_Side + 2) % 4),
                                                CropExtent(i_Side, i_Picture));
    SetCropSideValue(io_Crop, i_Side, qMax(0, held));
}

void HoldCrop(QMargins& io_Crop, const QSize& i_Picture)
{
    for (int side = 0; side < 4; ++side)
        HoldCropSide(io_Crop, side, i_Picture);
}

void SetCropSide(QMargins& io_Crop, int i_Side, int i_Value, const QSize& i_Picture)
{
    // An invalid QSize has sides of -1; qMax keeps the upper bound from falling below the lower
    // one. Without a picture the only value accepted is thus 0.
    const int value = qBound(0, i_Value, qMax(0, CropExtent(i_Side, i_Picture)));
    if (value == CropSide(io_Crop, i_Side))
        return;
    SetCropSideValue(io_Crop, i_Side, value);
    HoldCropSide(io_Crop, i_Side, i_Picture);
}

void SetLockedCustomWidth(Setup& io_Setup, int i_Width, const QSize& i_Picture)
{
    io_Setup.customSize.setWidth(i_Width);
    // The ratio is taken from the picture each time, not from the present custom size, so rounding
    // in earlier edits does not build up in it.
    if (io_Setup.sizeLocked)
        io_Setup.customSize.setHeight(CanvasPlacement::LockedHeight(
            i_Width, CanvasPlacement::LockRatio(i_Picture.width(), i_Picture.height()), io_Setup.customSize.height()));
}

void SetLockedCustomHeight(Setup& io_Setup, int i_Height, const QSize& i_Picture)
{
    io_Setup.customSize.setHeight(i_Height);
    if (io_Setup.sizeLocked)
        io_Setup.customSize.setWidth(CanvasPlacement::LockedWidth(
            i_Height, CanvasPlacement::LockRatio(i_Picture.width(), i_Picture.height()), io_Setup.customSize.width()));
}

void SetSizeLocked(Setup& io_Setup, bool i_Locked, const QSize& i_Picture)
{
    // The flag has to be set before the call below, which adjusts the height only while sizeLocked
    // is true.
    io_Setup.sizeLocked = i_Locked;
    if (i_Locked)
        SetLockedCustomWidth(io_Setup, io_Setup.customSize.width(), i_Picture);
}

QImage TakePicture(Setup& io_Setup, PictureLoader::Result&& io_Loaded, const QString& i_Path)
{
    // Converted in place: the cropped part and the screen picture then share
    // its pixels.
    QImage picture = std::move(io_Loaded.image);
    picture.convertTo(QImage::Format_ARGB32);
    // Checked after the conversion, so a load without an image and a conversion that failed end
    // alike. The crop is left as it was; ReadConfiguration decides whether to clear it.
    if (picture.isNull()) {
        io_Setup.picturePath.clear();
        return picture;
    }
    io_Setup.picturePath = i_Path;
    // The boxes' ranges become the picture's size, left, right, top, bottom;
    // a box whose value that lowers holds it against its opposite side at
    // once. Then all four are held.
    for (int side : {0, 2, 1, 3}) {
        const int extent = CropExtent(side, picture.size());
        // With left 500 and right 300, a picture 400 wide cuts left to 400 and holds it against
        // 300; right is within range and is not touched in this loop.
        if (CropSide(io_Setup.crop, side) > extent) {
            SetCropSideValue(io_Setup.crop, side, extent);
            HoldCropSide(io_Setup.crop, side, picture.size());
        }
    }
    HoldCrop(io_Setup.crop, picture.size());
    return picture;
}

void SetOutputRotation(Setup& io_Setup, int i_Index, int i_Degrees)
{
    // An index outside the list is ignored.
    if (i_Index >= 0 && i_Index < io_Setup.outputs.size())
        io_Setup.outputs[i_Index].rotation = OutputRotation::FromStored(i_Degrees);
}

} // namespace Canvas

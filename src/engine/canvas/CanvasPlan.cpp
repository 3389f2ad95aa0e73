/*
 * Derives everything an export needs from the set-up and the picture's size, without touching
 * pixels. The crop gives the cropped size, from which ScreenLayout places the picture on the
 * screen. PlanFiles settles the names, and ExportManifest combines names, layout and crop into one
 * entry per file. MakePlan runs these steps in turn and collects the result.
 */
#include "engine/canvas/CanvasPlan.h"

#include "engine/canvas/CanvasManifest.h"
#include "engine/canvas/CanvasPlacement.h"
#include "engine/export/FileNames.h"
#include "engine/layout/FittedSize.h"

#include <QCoreApplication>

namespace Canvas {

// Crop values are distances from the four edges: left 10 and right 20 on a 100 x 80 picture give
// the 70 x 80 part at (10, 0). They are ignored while cropping is off.
QRect CroppedRect(const Setup& i_Setup, const QSize& i_Picture)
{
    const QRect whole(QPoint(0, 0), i_Picture);
    const QMargins& crop = i_Setup.crop;
    if (!i_Setup.cropped || crop.isNull())
        return whole;
    return QRect(crop.left(), crop.top(), i_Picture.width() - crop.right() - crop.left(),
                 i_Picture.height() - crop.bottom() - crop.top())
        .intersected(whole);
}

QSize CroppedSize(const Setup& i_Setup, const QSize& i_Picture)
{
    const QRect part = CroppedRect(i_Setup, i_Picture);
    // Crops that use up one side can leave a part such as 0 x 80; each empty part is reported as 0
    // x 0.
    return part.isEmpty() ? QSize(0, 0) : part.size();
}

// i_Cropped is the size after cropping, not the loaded size. It matters only for OneToOne, Fit and
// Fill, as the other modes take their size from the set-up.
CanvasRendering::ScreenLayout ScreenLayout(const Setup& i_Setup, const QSize& i_Cropped)
{
    CanvasRendering::ScreenLayout layout;
    layout.screen = i_Setup.screen;
    switch (i_Setup.sizeMode) {
    case SizeMode::Fullscreen:
        layout.pictureSize = i_Setup.screen;
        break;
    case SizeMode::OneToOne:
        layout.pictureSize = i_Cropped;
        break;
    case SizeMode::Custom:
        layout.pictureSize = i_Setup.customSize;
        break;
    case SizeMode::Fit:
        layout.pictureSize = FittedSize::Fit(i_Cropped, i_Setup.screen);
        break;
    case SizeMode::Fill:
        layout.pictureSize = FittedSize::Fill(i_Cropped, i_Setup.screen);
        break;
    }
    // Centring uses the picture size chosen above, so the size mode must be settled first.
    layout.picturePos = i_Setup.positionMode == PositionMode::Centered
        ? CanvasPlacement::CenteredImagePos(i_Setup.screen, layout.pictureSize)
        : i_Setup.customPosition;
    layout.background =
        i_Setup.background == Background::Colour ? i_Setup.backgroundColor : QColor(Qt::transparent);
    return layout;
}

Manifest::Document ExportManifest(const Setup& i_Setup, const QSize& i_Picture,
                                  const CanvasExport::OutputFilePlan& i_Files)
{
    Manifest::Document document;
    document.mode = Manifest::Document::Mode::Canvas;
    document.screenSize = i_Setup.screen;
    document.picturePath = i_Setup.picturePath;
    document.pictureSize = i_Picture;
    const QSize cropped = CroppedSize(i_Setup, i_Picture);
    // The crop is recorded as applied, not as set. The same value goes into each picture rectangle
    // below, so the entries match the document's crop.
    document.crop = CanvasExport::AppliedCrop(i_Picture, cropped, i_Setup.crop);
    const CanvasRendering::ScreenLayout layout = ScreenLayout(i_Setup, cropped);
    const QRect placement(layout.picturePos, layout.pictureSize);
    // Set-ups that turn nothing keep the manifest they always had.
    bool turns = false;
    // One turned output is enough, even one whose file was refused. Then every entry states its
    // rotation, including those with 0.
    for (const Output& output : i_Setup.outputs)
        turns = turns || output.rotation != 0;
    for (const CanvasExport::OutputFile& file : i_Files.files) {
        if (file.output < 0 || file.output >= i_Setup.outputs.size())
            continue;
        const Output& output = i_Setup.outputs.at(file.output);
        Manifest::Entry entry;
        entry.fileName = file.fileName;
        entry.label = output.label;
        entry.screenRect = output.rect;
        entry.pictureRect =
            CanvasExport::OutputPictureRect(entry.screenRect, document.screenSize, placement, cropped, document.crop);
        if (turns)
            entry.rotation = output.rotation;
        document.files.append(entry);
    }
    return document;
}

CanvasExport::OutputFilePlan PlanFiles(const Setup& i_Setup)
{
    return CanvasExport::PlanOutputFiles(i_Setup.prefix, PictureBaseName(i_Setup.picturePath),
                                         OutputLabels(i_Setup));
}

// An empty picture size gives a plan with one refusal and no files, layout or manifest entries.
// Otherwise refused outputs do not stop the rest: the plan holds the good files and the problems
// side by side.
Plan MakePlan(const Setup& i_Setup, const QSize& i_Picture)
{
    Plan plan;
    if (i_Picture.isEmpty()) {
        plan.refusals.append(QCoreApplication::translate("PAGE_CANVAS_OPTION",
                                                         "The screen image of %1 x %2 pixels could not be "
                                                         "composed: no image was saved.")
                                 .arg(i_Setup.screen.width())
                                 .arg(i_Setup.screen.height()));
        return plan;
    }
    plan.layout = ScreenLayout(i_Setup, CroppedSize(i_Setup, i_Picture));
    const CanvasExport::OutputFilePlan files = PlanFiles(i_Setup);
    // The indexes come from labels of this same set-up, so at() stays in range.
    for (const CanvasExport::OutputFile& file : files.files)
        plan.files.append({file.output, file.fileName, i_Setup.outputs.at(file.output).rect});
    plan.refusals = files.problems;
    plan.manifest = ExportManifest(i_Setup, i_Picture, files);
    return plan;
}

} // namespace Canvas

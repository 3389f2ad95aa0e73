/*
 * Builds the export request for a covering set-up and names its files. Both ExportRequest()
 * overloads end in the one taking frames, which makes a PictureCut and returns early with refusals
 * or noImages set, or else hands cut and frames over for rendering later.
 */
#include "engine/covering/CoveringExport.h"

#include "engine/covering/CoveringCut.h"
#include "engine/covering/CoveringRendering.h"
#include "engine/export/FileNames.h"

#include <memory>

namespace Covering {

QString OutputFileName(const QString& i_Prefix, int i_Column, int i_Row)
{
    // arg() binds to the literal alone, so a "%1" inside the prefix stays as typed; "wall", 2 and
    // 0 give "wall_2_0.png".
    return i_Prefix + QStringLiteral("_%1_%2.png").arg(i_Column).arg(i_Row);
}

QString ExportPrefix(const QString& i_FieldText, const QString& i_PicturePath)
{
    return i_FieldText.isEmpty() ? PictureBaseName(i_PicturePath) : i_FieldText;
}

int JobsPerOutput(const Setup& i_Setup)
{
    // Must keep the condition by which PictureCut adds masks, or job counts and files drift apart.
    return i_Setup.blend.enabled && i_Setup.blend.masks ? 2 : 1;
}

ParallelExport::Request ExportRequest(const Setup& i_Setup, const QImage& i_Picture, const QString& i_Folder)
{
    return ExportRequest(i_Setup, std::make_shared<StillSource>(i_Picture, i_Setup.picturePath), i_Folder);
}

ParallelExport::Request ExportRequest(const Setup& i_Setup, const std::shared_ptr<const FrameSource>& i_Frames,
                                      const QString& i_Folder)
{
    ParallelExport::Request request;
    request.folder = i_Folder;
    // An empty source is not asked for its size; refusals of the plan are still reported ahead of
    // noImages.
    const QSize size = i_Frames->count() > 0 ? i_Frames->size() : QSize();
    const auto cut = std::make_shared<const PictureCut>(i_Setup, size);
    const Plan& plan = cut->plan();
    if (!plan.refusals.isEmpty()) {
        request.refusals = plan.refusals;
        return request;
    }
    if (i_Frames->count() == 0 || !cut->hasPicture()) {
        request.noImages = true;
        return request;
    }
    // A still is prepared now, so that a picture that cannot be is refused
    // before anything is written.
    if (!i_Frames->sequence()) {
        ExportError error;
        ExportError decodeError;
        // Run for its error alone; the prepared frame is dropped.
        cut->prepare(i_Frames->decode(0, &decodeError), &error);
        if (error.failed()) {
            request.refusals.append(OutOfMemoryText());
            return request;
        }
    }
    request.cut = cut;
    request.frames = i_Frames;
    request.quality = i_Setup.quality;
    request.picturePath = i_Setup.picturePath;
    request.manifest = plan.manifest;
    return request;
}

} // namespace Covering

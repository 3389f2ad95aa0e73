/*
 * Turns a set-up and its picture into a request for the parallel writer. One Rendering is built up
 * front and shared by the jobs, which call back into it when their file is due. A request carries
 * either refusals, the mark that there are no images, or the jobs with their manifest.
 */
#include "engine/covering/CoveringExport.h"

#include "engine/covering/CoveringRendering.h"
#include "engine/export/FileNames.h"
#include "engine/layout/OutputRotation.h"

#include <memory>

namespace Covering {

// The prefix is joined on after the numbers are filled in, so a "%1" within it stays as typed.
// Prefix "wall", column 2, row 0 gives "wall_2_0.png".
QString OutputFileName(const QString& i_Prefix, int i_Column, int i_Row)
{
    return i_Prefix + QStringLiteral("_%1_%2.png").arg(i_Column).arg(i_Row);
}

QString ExportPrefix(const QString& i_FieldText, const QString& i_PicturePath)
{
    return i_FieldText.isEmpty() ? PictureBaseName(i_PicturePath) : i_FieldText;
}

// Masks count only while blending is on. Jobs lie output by output, so a job's index divided by
// this number is its output's index.
int JobsPerOutput(const Setup& i_Setup)
{
    return i_Setup.blend.enabled && i_Setup.blend.masks ? 2 : 1;
}

ParallelExport::Request ExportRequest(const Setup& i_Setup, const QImage& i_Picture, const QString& i_Folder)
{
    ParallelExport::Request request;
    request.folder = i_Folder;
    // The jobs hold this pointer by value, which keeps the rendering alive after this function
    // returns.
    const auto rendering = std::make_shared<const Rendering>(i_Setup, i_Picture);
    const Plan& plan = rendering->plan();
    if (!plan.refusals.isEmpty()) {
        request.refusals = plan.refusals;
        return request;
    }
    if (!rendering->hasPicture()) {
        request.noImages = true;
        return request;
    }
    if (rendering->outOfMemory()) {
        request.refusals.append(OutOfMemoryText());
        return request;
    }
    request.jobs.reserve(plan.outputs.size());
    const bool masks = JobsPerOutput(i_Setup) == 2;
    for (int index = 0; index < plan.outputs.size(); ++index) {
        const QString& fileName = plan.outputs.at(index).fileName;
        const QSize size = plan.outputs.at(index).screenRect.size();
        // Where the rendering makes bands alone, the output is made a strip
        // at a time as it is written.
        std::function<PngEncoder::Strips()> strips;
        if (rendering->rendersBands(index)) {
            strips = [rendering, index]() -> PngEncoder::Strips {
                return [rendering, index](int i_First, int i_Count) {
                    return rendering->renderBand(index, i_First, i_Count);
                };
            };
        }
        request.jobs.append(OutputRotation::OutputJob(
            fileName, [rendering, index] { return rendering->render(index); }, size, i_Setup.quality,
            i_Setup.outputRotation, std::move(strips)));
        // The mask follows its picture's job directly, keeping the order JobsPerOutput relies on.
        if (masks)
            request.jobs.append(OutputRotation::OutputJob(
                BlendMaskFileName(fileName), [rendering, index] { return rendering->renderMask(index); }, size,
                i_Setup.quality, i_Setup.outputRotation));
    }
    request.quality = i_Setup.quality;
    request.picturePath = i_Setup.picturePath;
    request.manifest = plan.manifest;
    return request;
}

} // namespace Covering

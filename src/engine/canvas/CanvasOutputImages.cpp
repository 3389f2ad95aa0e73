/*
 * Produces output images and packs them into an export request that can be carried out later. The
 * loaded picture is cropped once into a screen picture, and each output is then rendered from that
 * and the set-up. ExportRequest takes its files, refusals and manifest from MakePlan and adds one
 * job per planned file.
 */
#include "engine/canvas/CanvasOutputImages.h"

#include "engine/canvas/CanvasPlan.h"
#include "engine/canvas/CanvasRendering.h"
#include "engine/layout/OutputRotation.h"
#include "engine/picture/PictureLoader.h"

#include <memory>

namespace Canvas {

QImage ScreenPicture(const Setup& i_Setup, const QImage& i_Picture)
{
    return CanvasRendering::ScreenPicture(
        PictureLoader::CroppedPart(i_Picture, CroppedRect(i_Setup, i_Picture.size())));
}

QImage RenderOutputImage(const Setup& i_Setup, const QImage& i_ScreenPicture, int i_Output)
{
    if (i_Output < 0 || i_Output >= i_Setup.outputs.size())
        return QImage();
    return CanvasRendering::RenderScreenRect(i_ScreenPicture, ScreenLayout(i_Setup, i_ScreenPicture.size()),
                                             i_Setup.outputs.at(i_Output).rect);
}

ParallelExport::Request ExportRequest(const Setup& i_Setup, const QImage& i_Picture, const QString& i_Folder)
{
    ParallelExport::Request request;
    request.folder = i_Folder;
    const Plan plan = MakePlan(i_Setup, i_Picture.size());
    request.refusals = plan.refusals;
    // A null picture has an empty size, so the plan already holds the refusal that explains why
    // there are no jobs.
    if (i_Picture.isNull())
        return request;
    // The workers share one copy of the set-up and of the screen picture,
    // which nothing writes to.
    struct Source
    {
        Setup setup;
        QImage screenPicture;
    };
    // The jobs outlive this call, so they hold the source by shared pointer and never refer to the
    // parameters. The crop is made here, once for all jobs.
    const auto source = std::make_shared<const Source>(Source{i_Setup, ScreenPicture(i_Setup, i_Picture)});
    for (const PlannedFile& file : plan.files) {
        const int output = file.output;
        // Each pixel is sampled alone, so a strip is that part of the image.
        auto strips = [source, output]() -> PngEncoder::Strips {
            // Rectangle and layout are worked out once per file and captured by value for its
            // strips.
            const QRect rect = source->setup.outputs.at(output).rect;
            const CanvasRendering::ScreenLayout layout = ScreenLayout(source->setup, source->screenPicture.size());
            // i_First counts from the output's own top: for an output at y = 200, first row 64 and
            // count 32 render screen rows 264 to 295.
            return [source, layout, rect](int i_First, int i_Count) {
                return CanvasRendering::RenderScreenRect(
                    source->screenPicture, layout, QRect(rect.left(), rect.top() + i_First, rect.width(), i_Count));
            };
        };
        request.jobs.append(OutputRotation::OutputJob(
            file.fileName, [source, output] { return RenderOutputImage(source->setup, source->screenPicture, output); },
            file.screenRect.size(), i_Setup.quality, i_Setup.outputs.at(output).rotation, strips));
    }
    request.quality = i_Setup.quality;
    request.picturePath = i_Setup.picturePath;
    request.manifest = plan.manifest;
    return request;
}

} // namespace Canvas

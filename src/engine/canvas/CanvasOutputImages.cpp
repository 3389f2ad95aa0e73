/*
 * Turns a canvas set-up and a loaded picture into output images, and into the request a parallel
 * export works from. The picture is cropped and brought to a 32-bit format first, and each
 * output's rectangle is then rendered from that screen picture. A single picture is wrapped as a
 * frame source, so both forms of the export build their request in one place.
 */
#include "engine/canvas/CanvasOutputImages.h"

#include "engine/canvas/CanvasCut.h"
#include "engine/canvas/CanvasPlan.h"
#include "engine/canvas/CanvasRendering.h"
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
    return ExportRequest(i_Setup, std::make_shared<StillSource>(i_Picture, i_Setup.picturePath), i_Folder);
}

ParallelExport::Request ExportRequest(const Setup& i_Setup, const std::shared_ptr<const FrameSource>& i_Frames,
                                      const QString& i_Folder)
{
    ParallelExport::Request request;
    request.folder = i_Folder;
    // A source without frames is not asked for its size; the default QSize counts as empty below.
    const QSize size = i_Frames->count() > 0 ? i_Frames->size() : QSize();
    const auto cut = std::make_shared<const PictureCut>(i_Setup, size);
    request.refusals = cut->plan().refusals;
    // The refusals are already set here, so an export without a picture still reports them.
    if (size.isEmpty())
        return request;
    request.cut = cut;
    request.frames = i_Frames;
    request.quality = i_Setup.quality;
    request.picturePath = i_Setup.picturePath;
    request.manifest = cut->plan().manifest;
    return request;
}

} // namespace Canvas

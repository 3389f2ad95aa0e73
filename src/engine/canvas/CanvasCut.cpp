/*
 * Cuts a canvas set-up's output images out of loaded frames. The constructor settles plan, crop
 * and output list for one loaded size; prepare crops a frame, and renderRect draws parts of
 * outputs from that result. plainPart instead finds outputs that are an unchanged rectangle of the
 * loaded frame.
 */
#include "engine/canvas/CanvasCut.h"

#include "engine/canvas/CanvasOutputImages.h"

namespace Canvas {

PictureCut::PictureCut(const Setup& i_Setup, const QSize& i_Loaded)
    : m_Setup(i_Setup)
    , m_Plan(MakePlan(i_Setup, i_Loaded))
    , m_Cropped(CroppedRect(i_Setup, i_Loaded))
{
    const QString suffix = QStringLiteral(".png");
    for (const PlannedFile& file : qAsConst(m_Plan.files)) {
        Output output;
        output.fileName = file.fileName;
        output.name = file.fileName.endsWith(suffix) ? file.fileName.left(file.fileName.size() - suffix.size())
                                                     : file.fileName;
        output.frameSize = file.screenRect.size();
        output.rotation = i_Setup.outputs.at(file.output).rotation;
        // Index into the set-up's outputs, through which the other methods find the screen
        // rectangle.
        output.planIndex = file.output;
        m_Outputs.append(output);
    }
}

::Cut::Frame PictureCut::prepare(const QImage& i_Loaded, ExportError* o_Error) const
{
    // Must stay a QImage, since renderRect casts the frame back to one.
    auto picture = std::make_shared<QImage>(ScreenPicture(m_Setup, i_Loaded));
    // A crop that keeps nothing shows the background alone.
    if (picture->isNull() && !CroppedSize(m_Setup, i_Loaded.size()).isEmpty())
        *o_Error = ExportError::Memory(m_Setup.picturePath);
    return picture;
}

std::optional<QRect> PictureCut::plainPart(int i_Output, bool i_Opaque) const
{
    const Output& output = m_Outputs.at(i_Output);
    const CanvasRendering::ScreenLayout& layout = m_Plan.layout;
    const QRect screen = m_Setup.outputs.at(output.planIndex).rect;
    const QRect picture(layout.picturePos, layout.pictureSize);
    // Turning, scaling, uncovered screen, or a background showing through translucent pixels would
    // make the output differ from the loaded pixels.
    if (output.rotation != 0 || (!i_Opaque && m_Setup.background != Background::Transparent)
        || layout.pictureSize != m_Cropped.size() || !picture.contains(screen)
        || !QRect(QPoint(0, 0), layout.screen).contains(screen))
        return std::nullopt;
    // From screen to loaded-frame coordinates: with crop corner (10, 20) and picture at (100, 50),
    // an output at (150, 80) starts at (60, 50).
    return screen.translated(m_Cropped.topLeft() - layout.picturePos);
}

QImage PictureCut::renderRect(const Frame& i_Frame, int i_Output, const QRect& i_Rect) const
{
    // Each pixel is sampled alone, so a part is that part of the image.
    const QImage& picture = *static_cast<const QImage*>(i_Frame.get());
    const QRect screen = m_Setup.outputs.at(m_Outputs.at(i_Output).planIndex).rect;
    return CanvasRendering::RenderScreenRect(picture, m_Plan.layout, i_Rect.translated(screen.topLeft()));
}

} // namespace Canvas

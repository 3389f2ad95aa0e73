#include "engine/covering/CoveringRendering.h"

#include "engine/export/ParallelExport.h"

namespace Covering {

Rendering::Rendering(const Setup& i_Setup, const QImage& i_Loaded)
    : m_Setup(i_Setup)
    , m_Plan(MakePlan(i_Setup, i_Loaded.size()))
    , m_Working(WorkingPicture(i_Setup, i_Loaded))
    , m_Placed(m_Working, m_Plan.placedSize)
    , m_Background(BackgroundPixel(i_Setup))
{
}

bool Rendering::outOfMemory() const
{
    // A placed side of 0 or less places nothing on purpose.
    return hasPicture() && m_Placed.isNull() && !m_Plan.placedSize.isEmpty();
}

QImage Rendering::render(int i_Index) const
{
    if (i_Index < 0 || i_Index >= m_Plan.outputs.size())
        return QImage();
    return RenderOutputImage(m_Plan.outputs.at(i_Index).placement, m_Placed, m_Background);
}

QString OutOfMemoryText()
{
    return QStringLiteral("Not enough memory for the output images. Try reducing image size, output size or "
                          "screen size!");
}

Previews RenderPreviews(const Rendering& i_Rendering, const QSize& i_Cell, ParallelExport::Progress* io_Progress)
{
    ParallelExport::Progress localProgress;
    ParallelExport::Progress& progress = io_Progress ? *io_Progress : localProgress;
    const int count = i_Rendering.count();
    Previews previews;
    previews.cells.resize(count);
    QVector<char> made(count, 0);
    QImage* cells = previews.cells.data();
    char* madeFlags = made.data();
    ParallelExport::ForEachIndex(count, progress, [&](int i_Index) {
        const QImage image = i_Rendering.render(i_Index);
        madeFlags[i_Index] = image.isNull() ? 0 : 1;
        if (!image.isNull() && !i_Cell.isEmpty())
            cells[i_Index] = image.scaled(i_Cell, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    });
    previews.cancelled = progress.cancel.load() && progress.done.load() < count;
    previews.complete = !previews.cancelled && !made.contains(0);
    return previews;
}

} // namespace Covering

#include "engine/covering/CoveringRendering.h"

#include "engine/export/ParallelExport.h"

#include <cstring>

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
    QImage image = unblended(i_Index);
    if (m_Setup.blend.enabled && !image.isNull())
        ApplyBlend(image, outputBlend(i_Index), !m_Setup.blend.masks);
    return image;
}

QImage Rendering::unblended(int i_Index) const
{
    return RenderOutputImage(m_Plan.outputs.at(i_Index).placement, m_Placed, m_Background);
}

QImage Rendering::renderMask(int i_Index) const
{
    if (i_Index < 0 || i_Index >= m_Plan.outputs.size())
        return QImage();
    return BlendMask(outputBlend(i_Index));
}

const OutputBlend& Rendering::outputBlend(int i_Index) const
{
    return m_Plan.outputs.at(i_Index).blend;
}

namespace {

// Rows i_First to i_First + i_Count - 1 of the output i_Record places, as a
// record of their own: what the picture shows there, or nothing. Undefined
// for records whose picture part is not the size of the part it covers,
// which are rendered whole instead.
s_imgSizePosOnScreen BandPlacement(const s_imgSizePosOnScreen& i_Record, int i_First, int i_Count)
{
    s_imgSizePosOnScreen band;
    band.outWidth = i_Record.outWidth;
    band.outHeight = i_Count;
    const int top = qMax(i_Record.outY1, i_First);
    const int bottom = qMin(i_Record.outY2, i_First + i_Count);
    if (top >= bottom)
        return band;
    band.outX1 = i_Record.outX1;
    band.outX2 = i_Record.outX2;
    band.outY1 = top - i_First;
    band.outY2 = bottom - i_First;
    band.imgX1 = i_Record.imgX1;
    band.imgX2 = i_Record.imgX2;
    band.imgY1 = i_Record.imgY1 + (top - i_Record.outY1);
    band.imgY2 = band.imgY1 + (bottom - top);
    return band;
}

// The output rows that the rows of an image of i_Height fitted to
// i_CellHeight with fast filtering show, found by fitting an image of row
// numbers the same way; -1 for a row the fitting leaves empty.
QVector<int> SampledRows(int i_Height, int i_CellHeight)
{
    QImage numbers(1, i_Height, QImage::Format_ARGB32);
    QVector<int> rows(i_CellHeight, -1);
    if (numbers.isNull())
        return QVector<int>();
    for (int y = 0; y < i_Height; ++y)
        numbers.setPixel(0, y, 0xff000000u | quint32(y));
    const QImage fitted = numbers.scaled(1, i_CellHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (fitted.isNull())
        return QVector<int>();
    for (int y = 0; y < i_CellHeight; ++y) {
        const QRgb pixel = fitted.pixel(0, y);
        if (qAlpha(pixel) == 255)
            rows[y] = int(pixel & 0xffffff);
    }
    return rows;
}

} // namespace

QImage Rendering::renderRows(int i_Index, const QVector<int>& i_Rows) const
{
    if (i_Index < 0 || i_Index >= m_Plan.outputs.size())
        return QImage();
    const s_imgSizePosOnScreen& record = m_Plan.outputs.at(i_Index).placement;
    QImage rows(record.outWidth, i_Rows.size(), QImage::Format_ARGB32);
    if (rows.isNull())
        return QImage();
    const bool rowWise = rendersBands(i_Index);
    const QImage whole = rowWise ? QImage() : unblended(i_Index);
    if (!rowWise && whole.isNull())
        return QImage();
    const size_t rowBytes = size_t(record.outWidth) * 4;
    for (int i = 0; i < i_Rows.size(); ++i) {
        const int row = i_Rows.at(i);
        uchar* to = rows.scanLine(i);
        if (row < 0 || row >= record.outHeight) {
            std::memset(to, 0, rowBytes);
            continue;
        }
        // A row of the output is made as that row of the whole image is,
        // so the pixels are the same.
        const QImage made = rowWise ? RenderOutputImage(BandPlacement(record, row, 1), m_Placed, m_Background) : whole;
        if (made.isNull())
            return QImage();
        std::memcpy(to, made.constScanLine(rowWise ? 0 : row), rowBytes);
    }
    // With masks the ramps too, as the player applies them.
    if (m_Setup.blend.enabled)
        ApplyBlend(rows, outputBlend(i_Index), i_Rows, true);
    return rows;
}

bool Rendering::rendersBands(int i_Index) const
{
    if (i_Index < 0 || i_Index >= m_Plan.outputs.size())
        return false;
    const s_imgSizePosOnScreen& record = m_Plan.outputs.at(i_Index).placement;
    return PicturePart(record).size() == CoveredSize(record);
}

QImage Rendering::renderBand(int i_Index, int i_First, int i_Count) const
{
    if (i_Index < 0 || i_Index >= m_Plan.outputs.size())
        return QImage();
    const s_imgSizePosOnScreen& record = m_Plan.outputs.at(i_Index).placement;
    if (i_First < 0 || i_Count <= 0 || i_First + i_Count > record.outHeight)
        return QImage();
    QImage band;
    if (rendersBands(i_Index)) {
        band = RenderOutputImage(BandPlacement(record, i_First, i_Count), m_Placed, m_Background);
    } else {
        const QImage whole = unblended(i_Index);
        if (!whole.isNull())
            band = whole.copy(0, i_First, whole.width(), i_Count);
    }
    if (band.isNull() || !m_Setup.blend.enabled)
        return band;
    QVector<int> rows(i_Count);
    for (int i = 0; i < i_Count; ++i)
        rows[i] = i_First + i;
    ApplyBlend(band, outputBlend(i_Index), rows, !m_Setup.blend.masks);
    return band;
}

QString OutOfMemoryText()
{
    return QStringLiteral("Not enough memory for the output images. Try reducing image size, output size or "
                          "screen size!");
}

Previews RenderPreviews(const Rendering& i_Rendering, const QSize& i_Cell, ProgressToken* io_Progress)
{
    ProgressToken localProgress;
    ProgressToken& progress = io_Progress ? *io_Progress : localProgress;
    const int count = i_Rendering.count();
    Previews previews;
    previews.cells.resize(count);
    if (i_Cell.isEmpty()) {
        previews.complete = true;
        return previews;
    }
    // The rows the fitting picks, then those rows fitted across: vertically
    // one to one, horizontally as the whole image would be.
    const QVector<int> rows = SampledRows(i_Rendering.setup().outputSize.height(), i_Cell.height());
    QVector<char> made(count, 0);
    QImage* cells = previews.cells.data();
    char* madeFlags = made.data();
    ParallelExport::ForEachIndex(count, progress, [&](int i_Index) {
        const QImage picked = rows.isEmpty() ? QImage() : i_Rendering.renderRows(i_Index, rows);
        if (!picked.isNull())
            cells[i_Index] = picked.scaled(i_Cell, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        madeFlags[i_Index] = cells[i_Index].isNull() ? 0 : 1;
    });
    previews.cancelled = progress.cancel.load() && progress.done.load() < count;
    previews.complete = !previews.cancelled && !made.contains(0);
    return previews;
}

} // namespace Covering

#include "engine/covering/CoveringRendering.h"

#include "engine/export/ParallelExport.h"

#include <cstring>

namespace Covering {

Rendering::Rendering(const Setup& i_Setup, const QImage& i_Loaded)
    : m_Cut(i_Setup, i_Loaded.size())
{
    if (m_Cut.hasPicture())
        m_Frame = m_Cut.prepare(i_Loaded, &m_Prepared);
}

QImage Rendering::render(int i_Index) const
{
    if (i_Index < 0 || i_Index >= count())
        return QImage();
    return renderBand(i_Index, 0, setup().outputSize.height());
}

namespace {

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
    if (i_Index < 0 || i_Index >= count() || !m_Frame)
        return QImage();
    const QSize size = setup().outputSize;
    QImage rows(size.width(), i_Rows.size(), QImage::Format_ARGB32);
    if (rows.isNull())
        return QImage();
    // A part made whole is made once; the rows are blended together.
    const bool rowWise = rendersBands(i_Index);
    const QImage whole =
        rowWise ? QImage() : m_Cut.renderPart(m_Frame, i_Index, QRect(QPoint(0, 0), size), PictureCut::PartBlend::None);
    if (!rowWise && whole.isNull())
        return QImage();
    const size_t rowBytes = size_t(size.width()) * 4;
    for (int i = 0; i < i_Rows.size(); ++i) {
        const int row = i_Rows.at(i);
        uchar* to = rows.scanLine(i);
        if (row < 0 || row >= size.height()) {
            std::memset(to, 0, rowBytes);
            continue;
        }
        // A row of the output is made as that row of the whole image is,
        // so the pixels are the same.
        const QImage made = rowWise ? m_Cut.renderPart(m_Frame, i_Index, QRect(0, row, size.width(), 1),
                                                       PictureCut::PartBlend::None)
                                    : whole;
        if (made.isNull())
            return QImage();
        std::memcpy(to, made.constScanLine(rowWise ? 0 : row), rowBytes);
    }
    // With masks the ramps too, as the player applies them.
    if (setup().blend.enabled)
        ApplyBlend(rows, plan().outputs.at(i_Index).blend, i_Rows, true);
    return rows;
}

bool Rendering::rendersBands(int i_Index) const
{
    return i_Index >= 0 && i_Index < count() && m_Cut.rendersParts(i_Index);
}

QImage Rendering::renderBand(int i_Index, int i_First, int i_Count) const
{
    if (i_Index < 0 || i_Index >= count() || !m_Frame)
        return QImage();
    const QSize size = setup().outputSize;
    if (i_First < 0 || i_Count <= 0 || i_First + i_Count > size.height())
        return QImage();
    return m_Cut.renderPart(m_Frame, i_Index, QRect(0, i_First, size.width(), i_Count),
                            setup().blend.masks ? PictureCut::PartBlend::BlackLevel : PictureCut::PartBlend::Whole);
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

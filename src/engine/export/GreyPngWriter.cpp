#include "engine/export/GreyPngWriter.h"

#include <QIODevice>
#include <QImage>

#include <png.h>

#include <csetjmp>

namespace {

// What libpng's callbacks and the rows' loop share; kept out of the frame
// that calls setjmp, whose locals a longjmp may leave undefined.
struct Writing
{
    QIODevice* device = nullptr;
    const PngEncoder::Strips* strips = nullptr;
    QSize size;
    QImage strip;
    int stripFirst = 0;
    QString problem;
};

void WriteBytes(png_structp i_Png, png_bytep i_Data, png_size_t i_Length)
{
    auto* writing = static_cast<Writing*>(png_get_io_ptr(i_Png));
    // The export's device keeps its first failure and reports it at the end.
    writing->device->write(reinterpret_cast<const char*>(i_Data), qint64(i_Length));
}

void Flush(png_structp)
{
}

void Warning(png_structp, png_const_charp)
{
}

// Row i_Y's pixels, taking the next strip where the one held ends; null,
// with the problem, where it cannot be made.
const uchar* Row(Writing& io_Writing, int i_Y)
{
    if (io_Writing.strip.isNull() || i_Y >= io_Writing.stripFirst + io_Writing.strip.height()) {
        const int count = qMin(PngEncoder::StripRows(io_Writing.size.width()), io_Writing.size.height() - i_Y);
        io_Writing.strip = QImage();
        QImage strip = (*io_Writing.strips)(i_Y, count);
        if (strip.isNull() || strip.width() != io_Writing.size.width() || strip.height() != count
            || strip.format() != QImage::Format_Grayscale8) {
            io_Writing.problem = QStringLiteral("Rows %1 to %2 of the picture of %3 x %4 could not be made.")
                                     .arg(i_Y + 1)
                                     .arg(i_Y + count)
                                     .arg(io_Writing.size.width())
                                     .arg(io_Writing.size.height());
            return nullptr;
        }
        io_Writing.strip = std::move(strip);
        io_Writing.stripFirst = i_Y;
    }
    return io_Writing.strip.constScanLine(i_Y - io_Writing.stripFirst);
}

// libpng's errors end in a longjmp back here: nothing in this frame has a
// destructor, and what changes after the setjmp lives in io_Writing.
bool Encode(Writing& io_Writing, int i_Level, int i_DotsX, int i_DotsY)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Warning);
    if (!png) {
        io_Writing.problem = QStringLiteral("Not enough memory to encode a picture of %1 x %2.")
                                 .arg(io_Writing.size.width())
                                 .arg(io_Writing.size.height());
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (io_Writing.problem.isEmpty())
            io_Writing.problem = QStringLiteral("Not enough memory to encode a picture of %1 x %2.")
                                     .arg(io_Writing.size.width())
                                     .arg(io_Writing.size.height());
        return false;
    }
#ifdef PNG_BENIGN_ERRORS_SUPPORTED
    png_set_benign_errors(png, 1);
#endif
    png_set_compression_level(png, i_Level);
    png_set_write_fn(png, &io_Writing, WriteBytes, Flush);
    png_set_IHDR(png, info, png_uint_32(io_Writing.size.width()), png_uint_32(io_Writing.size.height()), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (i_DotsX > 0 && i_DotsY > 0)
        png_set_pHYs(png, info, png_uint_32(i_DotsX), png_uint_32(i_DotsY), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_set_packing(png);
    for (int y = 0; y < io_Writing.size.height(); ++y) {
        const uchar* row = Row(io_Writing, y);
        if (!row) {
            png_destroy_write_struct(&png, &info);
            return false;
        }
        png_write_row(png, const_cast<png_bytep>(row));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

QString WriteGreyPng(const QSize& i_Size, int i_DotsPerMeterX, int i_DotsPerMeterY,
                     const PngEncoder::Strips& i_Strips, int i_Quality, QIODevice& io_Device)
{
    if (i_Size.isEmpty() || !i_Strips)
        return QStringLiteral("The picture to encode is empty.");
    Writing writing;
    writing.device = &io_Device;
    writing.strips = &i_Strips;
    writing.size = i_Size;
    Encode(writing, PngEncoder::ZlibLevel(i_Quality), i_DotsPerMeterX, i_DotsPerMeterY);
    return writing.problem;
}

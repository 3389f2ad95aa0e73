// A picture file is whatever the user (or a configuration) names: load the
// bytes through both pages' loading code, and hold the PNG decoder to Qt's
// reader on them.
#include "FuzzSupport.h"

#include "engine/picture/PictureLoader.h"
#include "engine/picture/PngDecoder.h"
#include "pages/canvas/PageCanvasOption.h"
#include "pages/covering/PageCoveringOption.h"
#include "support/ImageDifference.h"

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <vector>

#include <zlib.h>

namespace {

// The program accepts pictures of a quarter of a gigapixel; decoding one from
// a few hostile bytes would cost seconds per input, so the target holds the
// loader to a quarter of a million pixels. The size check itself is the same
// code.
constexpr qint64 kFuzzMaximumPixels = 512 * 512;

struct Pages
{
    PAGE_COVERING_OPTION covering;
    PAGE_CANVAS_OPTION canvas;

    Pages()
    {
        // Small outputs and canvas: each input's refresh is about the
        // decoded picture, not about filling megabytes of background.
        // The covering page keeps its numbers as text.
        covering.ReadConfiguration(QJsonObject{{QStringLiteral("ScreenW"), QStringLiteral("2")},
                                               {QStringLiteral("ScreenH"), QStringLiteral("2")},
                                               {QStringLiteral("OutputW"), QStringLiteral("64")},
                                               {QStringLiteral("OutputH"), QStringLiteral("48")},
                                               {QStringLiteral("IsFullScreen"), QStringLiteral("1")},
                                               {QStringLiteral("IsCentered"), QStringLiteral("1")}});
        canvas.ReadConfiguration(QJsonObject{
            {QStringLiteral("CanvasPage"),
             QJsonObject{{QStringLiteral("ScreenH"), 160}, {QStringLiteral("ScreenV"), 90},
                         {QStringLiteral("IsOriginalSize"), true}, {QStringLiteral("IsCentered"), true}}}});
    }
};

// Whether zlib refuses the stream of i_Png's pixel data. libdeflate takes a
// few things that zlib refuses and no encoder writes (length symbols 286 and
// 287, distance symbols 30 and 31): the decoder shows such a file where Qt
// refuses it.
bool ZlibRefusesPixelData(const QByteArray& i_Png)
{
    QByteArray stream;
    for (int at = 8; at + 12 <= i_Png.size();) {
        const quint32 length = qFromBigEndian<quint32>(i_Png.constData() + at);
        if (length > quint32(i_Png.size() - at - 12))
            break;
        if (i_Png.mid(at + 4, 4) == "IDAT")
            stream += i_Png.mid(at + 8, int(length));
        at += 12 + int(length);
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    std::vector<unsigned char> out(64 * 1024);
    z.next_in = reinterpret_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        result = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
    return result != Z_STREAM_END;
}

// What the PNG decoder takes, Qt's reader reads the same: pixels, format,
// colour space and metadata.
void CompareWithQt(const QString& i_Path, const QByteArray& i_Bytes)
{
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        __builtin_trap();
    PngDecoder::Options options;
    options.memoryBudget = PictureLoader::MaximumPixels() * PictureLoader::kDecodingBytesPerPixel;
    QImage decoded;
    if (PngDecoder::Decode(file, decoded, options) != PngDecoder::Outcome::Decoded)
        return;
    const QImage qt = TestSupport::ReadWithQt(i_Path);
    if (qt.isNull()) {
        if (!ZlibRefusesPixelData(i_Bytes))
            __builtin_trap();
        return;
    }
    if (!TestSupport::WhereImagesDiffer(qt, decoded).isEmpty())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzApplication();
    static const QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("picture"));
    static Pages pages;
    PAGE_COVERING_OPTION& covering = pages.covering;
    PAGE_CANVAS_OPTION& canvas = pages.canvas;
    PictureLoader::SetMaximumPixels(kFuzzMaximumPixels);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    const QByteArray bytes = FuzzBytes(data, size);
    file.write(bytes);
    file.close();
    CompareWithQt(path, bytes);

    // Both pages must agree, and what they accept must be within the limit.
    // A decoder that allocates far more than the file declared is caught by
    // the allocation limit in picture.options.
    const bool loaded = covering.loadImage(path);
    if (canvas.LoadSourceImage(path) != loaded)
        __builtin_trap();
    if (loaded) {
        const QSize size = covering.WorkingImage().size();
        if (size.isEmpty() || qint64(size.width()) * size.height() > kFuzzMaximumPixels)
            __builtin_trap();
        covering.RefreshResult();
    }
    FuzzSettle();
    return 0;
}

// A picture file is whatever the user (or a configuration) names: load the
// bytes through both pages' loading code.
#include "FuzzSupport.h"

#include "engine/picture/PictureLoader.h"
#include "pages/canvas/PageCanvasOption.h"
#include "pages/covering/PageCoveringOption.h"

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>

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
    file.write(FuzzBytes(data, size));
    file.close();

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

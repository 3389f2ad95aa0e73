/*
 * Resizes a picture onto a white screen image with libvips and cuts PNG files from it. Start comes
 * first, once per process; prepare then builds the screen and keeps it in m_Screen, and save crops
 * from it on several threads that share it for reading. A later prepare replaces the screen.
 * Errors from prepare and save go through fail into m_Error, while the two static savers report
 * just true or false.
 */
#include "VipsPeer.h"

#include <vips/vips.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Drops a reference when it goes, so every path out unrefs what it made.
struct Ref
{
    // Owns one reference. Operations write their result straight into it through &image, and null
    // means nothing was made.
    VipsImage* image = nullptr;
    ~Ref()
    {
        if (image)
            g_object_unref(image);
    }
};

} // namespace

bool VipsPeer::Start(const char* i_Program, int i_Threads)
{
    if (VIPS_INIT(i_Program) != 0)
        return false;
    // This sets the threads libvips uses inside one pipeline; the threads that save starts for its
    // outputs come on top.
    vips_concurrency_set(i_Threads);
    // Every output is cut from the screen image in memory: no cache to fill.
    vips_cache_set_max(0);
    return true;
}

namespace {

VipsForeignPngFilter FilterNamed(const char* i_Filter)
{
    const QString filter = QString::fromLatin1(i_Filter);
    // A name other than "all" or "paeth" falls through to no filter.
    return filter == QLatin1String("all") ? VIPS_FOREIGN_PNG_FILTER_ALL
        : filter == QLatin1String("paeth") ? VIPS_FOREIGN_PNG_FILTER_PAETH
                                           : VIPS_FOREIGN_PNG_FILTER_NONE;
}

} // namespace

bool VipsPeer::SaveNative(const unsigned char* i_Rgb, int i_Width, int i_Height, const QString& i_Path)
{
    // libvips reads i_Rgb in place without copying it, so the caller's buffer must stay valid
    // until the write below returns.
    Ref image{vips_image_new_from_memory(i_Rgb, size_t(i_Width) * 3 * size_t(i_Height), i_Width, i_Height, 3,
                                         VIPS_FORMAT_UCHAR)};
    return image.image && vips_image_write_to_file(image.image, i_Path.toLocal8Bit().constData(), nullptr) == 0;
}

bool VipsPeer::SavePng(const unsigned char* i_Rgb, int i_Width, int i_Height, const QString& i_Path, int i_Level,
                       const char* i_Filter)
{
    const VipsForeignPngFilter filters = FilterNamed(i_Filter);
    Ref image{vips_image_new_from_memory(i_Rgb, size_t(i_Width) * 3 * size_t(i_Height), i_Width, i_Height, 3,
                                         VIPS_FORMAT_UCHAR)};
    return image.image
        && vips_pngsave(image.image, i_Path.toLocal8Bit().constData(), "compression", i_Level, "filter",
                        filters, nullptr)
        == 0;
}

VipsPeer::~VipsPeer()
{
    if (m_Screen)
        g_object_unref(m_Screen);
}

bool VipsPeer::fail()
{
    // libvips gathers messages in one buffer for the process. Clearing it after the copy keeps
    // this error out of the next one, and the constant false lets callers write "return fail()".
    m_Error = QString::fromUtf8(vips_error_buffer());
    vips_error_clear();
    return false;
}

bool VipsPeer::prepare(const QString& i_Picture, Resize i_Resize, QSize i_Placed, QPoint i_At, QSize i_Screen)
{
    Ref picture, resized, exact, rgba, screen;
    picture.image = vips_image_new_from_file(i_Picture.toUtf8().constData(), nullptr);
    if (!picture.image)
        return fail();
    // Separate factors let the picture stretch: 3840 x 2160 placed at 7000 x 4000 gives about
    // 1.823 across and 1.852 down.
    const double hscale = double(i_Placed.width()) / vips_image_get_width(picture.image);
    const double vscale = double(i_Placed.height()) / vips_image_get_height(picture.image);
    if (vips_resize(picture.image, &resized.image, hscale, "vscale", vscale, "kernel",
                    i_Resize == Resize::Linear ? VIPS_KERNEL_LINEAR : VIPS_KERNEL_NEAREST, nullptr) != 0)
        return fail();
    // Rounding may leave a pixel more or less than asked.
    if (vips_embed(resized.image, &exact.image, 0, 0, i_Placed.width(), i_Placed.height(), "extend",
                   VIPS_EXTEND_COPY, nullptr) != 0)
        return fail();
    if (vips_image_get_bands(exact.image) == 3) {
        if (vips_bandjoin_const1(exact.image, &rgba.image, 255.0, nullptr) != 0)
            return fail();
    } else {
        rgba.image = exact.image;
        // Both exact and rgba will unref this image, so it needs a second reference.
        g_object_ref(rgba.image);
    }
    VipsArrayDouble* white = vips_array_double_newv(4, 255.0, 255.0, 255.0, 255.0);
    const int placed = vips_embed(rgba.image, &screen.image, i_At.x(), i_At.y(), i_Screen.width(),
                                  i_Screen.height(), "extend", VIPS_EXTEND_BACKGROUND, "background", white,
                                  nullptr);
    // Released before the result is checked, so the failure path doesn't leak the array.
    vips_area_unref(VIPS_AREA(white));
    if (placed != 0)
        return fail();
    // libvips works lazily: the steps above mostly just describe a pipeline. Copying to memory
    // runs it here, once, so that save's crops read finished pixels rather than resizing again for
    // each output.
    VipsImage* held = vips_image_copy_memory(screen.image);
    if (!held)
        return fail();
    // The old screen goes only once the new one exists, so a failed prepare leaves the earlier
    // screen usable.
    if (m_Screen)
        g_object_unref(m_Screen);
    m_Screen = held;
    return true;
}

bool VipsPeer::save(const QVector<Output>& i_Outputs, int i_Level, int i_Threads, const char* i_Filter)
{
    if (!m_Screen) {
        m_Error = QStringLiteral("no screen image");
        return false;
    }
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    auto worker = [&] {
        // The shared counter hands each index to one worker, whichever is free. A failed output
        // sets the flag, but the remaining ones are still tried.
        for (int index = next++; index < i_Outputs.size(); index = next++) {
            const Output& output = i_Outputs.at(index);
            Ref tile;
            if (vips_crop(m_Screen, &tile.image, output.rect.x(), output.rect.y(), output.rect.width(),
                          output.rect.height(), nullptr) != 0
                || vips_pngsave(tile.image, output.path.toUtf8().constData(), "compression", i_Level, "filter",
                                FilterNamed(i_Filter), nullptr)
                       != 0)
                failed = true;
        }
        // Threads not created by libvips must free its per-thread data themselves before they end.
        vips_thread_shutdown();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < std::max(1, i_Threads); ++t)
        threads.emplace_back(worker);
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when no worker can still be adding to the error buffer.
    return failed ? fail() : true;
}

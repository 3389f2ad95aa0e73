// PNG encoding of one 1920 x 1080 output picture, into memory, by each
// candidate: Qt's writer (what the export uses today), libpng and libspng
// driven directly, and the program's own encoder (libdeflate in a PNG
// container). Prints milliseconds per picture on one thread, pictures per
// second on one and on all threads, and the file sizes beside Qt's, for three
// kinds of content and the qualities that give zlib levels 0 to 4.
//
//   bench_encoder [--repeat N] [--explore]
//
// --explore also prints time and size of every filter and libdeflate level
// of the own encoder, and of libpng's filters, beside Qt's at each level: the
// measurement the encoder's choice of method rests on.
#include "SyntheticPictures.h"
#include "engine/export/PngEncoder.h"
#include "engine/platform/UsableProcessors.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QThread>

#ifdef SLICORA_HAVE_LIBPNG
#include <png.h>
#endif
#ifdef SLICORA_HAVE_SPNG
#include <spng.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// One candidate's encoder, owned by one thread: encodes a picture into memory
// and tells the size, or 0 when it failed; file() is the last file made.
struct Encoder
{
    // Returns the bytes of the finished PNG. Every later figure treats 0 as failure, so a
    // candidate must not return 0 for a picture it did write.
    std::function<std::size_t(const QImage&)> encode;
    // Called outside the timed part, so the copy it returns costs the candidate nothing in the
    // figures.
    std::function<QByteArray()> file;
};
struct Candidate
{
    const char* name;
    // Each call must give an encoder with buffers of its own, since AllThreadsFps runs one per
    // thread at the same time without locks.
    std::function<Encoder(int i_Quality)> make;
};

std::size_t QtWriter(const QImage& i_Image, int i_Quality, QByteArray& io_File)
{
    // Opening a QBuffer with WriteOnly does not truncate it. Without this, a picture that comes
    // out shorter than the previous one would keep the old tail, and the returned size would be
    // too large.
    io_File.clear();
    QBuffer buffer(&io_File);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(i_Quality);
    return writer.write(i_Image) ? std::size_t(io_File.size()) : 0;
}

#ifdef SLICORA_HAVE_LIBPNG
// libpng as Qt drives it (its own BGRA swap), but with the filters given and
// large IDAT chunks.
std::size_t Libpng(const QImage& i_Image, int i_Level, int i_Filters, std::vector<unsigned char>& io_File)
{
    // Clearing a vector keeps its capacity, so the first run of a buffer pays for its growth and
    // later runs mostly append into memory already there.
    io_File.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here instead of returning. Neither png nor info is
    // reassigned after this point, so both still hold their values when the jump arrives and can
    // be destroyed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    // The vector's address becomes libpng's io pointer. The callback has no captures, as a C
    // function pointer requires, and gets the vector back through png_get_io_ptr.
    png_set_write_fn(
        png, &io_File,
        [](png_structp i_Png, png_bytep i_Data, png_size_t i_Length) {
            auto* file = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(i_Png));
            file->insert(file->end(), i_Data, i_Data + i_Length);
        },
        nullptr);
    png_set_compression_level(png, i_Level);
    // A single filter flag fixes that filter for the rows. A mask of several flags makes libpng
    // try them and pick one per row, which costs more time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, i_Filters);
    // The buffer size bounds the IDAT chunks. A 1920 x 1080 picture is 1080 rows of 1 + 7680
    // bytes, 8295480 in all, so at level 0 it leaves in about 8 chunks of 1 MiB.
    png_set_compression_buffer_size(png, 1 << 20);
    png_set_IHDR(png, info, i_Image.width(), i_Image.height(), 8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0);
    // The ancillary chunk goes out with png_write_info, so it must be set before that call.
    png_set_pHYs(png, info, i_Image.dotsPerMeterX(), i_Image.dotsPerMeterY(), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // Format_ARGB32 lies in memory as B, G, R, A on a little-endian machine while PNG wants R, G,
    // B, A. libpng swaps row by row, so no converted copy of the picture is needed here.
    png_set_bgr(png);
    for (int y = 0; y < i_Image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(i_Image.constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return io_File.size();
}

// Level 0 stores the data uncompressed, so a filter would cost time without making the file
// smaller. From level 1 on, the differences to the row above usually compress better than the raw
// bytes.
int LibpngFilterFor(int i_Level)
{
    return i_Level == 0 ? PNG_FILTER_NONE : PNG_FILTER_UP;
}
#endif

#ifdef SLICORA_HAVE_SPNG
// libspng takes PNG's byte order, so the rows are converted first.
std::size_t Libspng(const QImage& i_Image, int i_Level, int i_Filters, std::vector<unsigned char>& io_Rgba,
                    std::vector<unsigned char>& io_File)
{
    const int w = i_Image.width(), h = i_Image.height();
    // The product is formed in size_t, and the buffer belongs to the caller, so repeated runs on
    // the same picture size do not allocate again. For 1920 x 1080 it is 8294400 bytes.
    io_Rgba.resize(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // Reading pixels as QRgb is valid only for a 32-bit format such as ARGB32. This conversion
        // runs inside the timed call, so it counts towards libspng's time.
        const QRgb* line = reinterpret_cast<const QRgb*>(i_Image.constScanLine(y));
        // Rows are packed without padding: at width 1920, row 1 starts at byte 7680.
        unsigned char* out = io_Rgba.data() + std::size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            out[4 * x] = qRed(line[x]);
            out[4 * x + 1] = qGreen(line[x]);
            out[4 * x + 2] = qBlue(line[x]);
            out[4 * x + 3] = qAlpha(line[x]);
        }
    }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Makes libspng collect the file in a buffer of its own, which spng_get_png_buffer hands over
    // below. It must be set before encoding starts.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, i_Level);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, i_Filters);
    // Value initialisation leaves the compression, filter and interlace methods at 0, the standard
    // methods without interlacing.
    spng_ihdr ihdr{};
    ihdr.width = w;
    ihdr.height = h;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    // The final 1 is the pHYs unit for metres, matching Qt's dots per metre.
    spng_phys phys{std::uint32_t(i_Image.dotsPerMeterX()), std::uint32_t(i_Image.dotsPerMeterY()), 1};
    spng_set_phys(ctx, &phys);
    std::size_t size = 0;
    // SPNG_FMT_PNG says the pixels already have the layout given in the header, and
    // SPNG_ENCODE_FINALIZE also writes the closing chunk. When encoding fails, size stays 0 and
    // reports it.
    if (spng_encode_image(ctx, io_Rgba.data(), io_Rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        int error = 0;
        void* png = spng_get_png_buffer(ctx, &size, &error);
        if (png)
            io_File.assign(static_cast<unsigned char*>(png), static_cast<unsigned char*>(png) + size);
        // The buffer passed to the caller on retrieval, and spng_ctx_free would not release it. A
        // null pointer is harmless here.
        std::free(png);
    }
    spng_ctx_free(ctx);
    return size;
}

int SpngFilterFor(int i_Level)
{
    return i_Level == 0 ? SPNG_DISABLE_FILTERING : SPNG_FILTER_CHOICE_UP;
}
#endif

QByteArray Bytes(const std::vector<unsigned char>& i_File)
{
    return QByteArray(reinterpret_cast<const char*>(i_File.data()), int(i_File.size()));
}

// The Qt writer must stay first: Run takes the first candidate's size and pixels as the reference
// for the others.
std::vector<Candidate> Candidates()
{
    std::vector<Candidate> all;
    all.push_back({"Qt writer (today)", [](int q) {
                       // Both lambdas hold the same shared buffer, so file() gives what the last
                       // encode() wrote, and the buffer lives as long as either of them. A new
                       // call of make starts with a new buffer.
                       auto file = std::make_shared<QByteArray>();
                       return Encoder{[=](const QImage& i) { return QtWriter(i, q, *file); },
                                      [=] { return *file; }};
                   }});
#ifdef SLICORA_HAVE_LIBPNG
    all.push_back({"libpng, none/up", [](int q) {
                       const int level = PngEncoder::ZlibLevel(q);
                       auto file = std::make_shared<std::vector<unsigned char>>();
                       return Encoder{[=](const QImage& i) { return Libpng(i, level, LibpngFilterFor(level), *file); },
                                      [=] { return Bytes(*file); }};
                   }});
#endif
#ifdef SLICORA_HAVE_SPNG
    all.push_back({"libspng, none/up", [](int q) {
                       const int level = PngEncoder::ZlibLevel(q);
                       auto rgba = std::make_shared<std::vector<unsigned char>>();
                       auto file = std::make_shared<std::vector<unsigned char>>();
                       return Encoder{
                           [=](const QImage& i) { return Libspng(i, level, SpngFilterFor(level), *rgba, *file); },
                           [=] { return Bytes(*file); }};
                   }});
#endif
    all.push_back({"PngEncoder (own)", [](int q) {
                       // The encoder object itself is the shared state here: encode() fills it,
                       // and data() and size() are read from it afterwards.
                       auto encoder = std::make_shared<PngEncoder>();
                       return Encoder{[=](const QImage& i) { return encoder->encode(i, q) ? encoder->size() : 0; },
                                      [=] {
                                          return QByteArray(reinterpret_cast<const char*>(encoder->data()),
                                                            int(encoder->size()));
                                      }};
                   }});
    // As the export writes its files: streamed, a segment at a time.
    all.push_back({"PngEncoder (own), streamed", [](int q) {
                       auto encoder = std::make_shared<PngEncoder>();
                       auto file = std::make_shared<QByteArray>();
                       // The device is rebuilt around the emptied array for each picture, so the
                       // size of the array is the size of this file alone.
                       return Encoder{[=](const QImage& i) {
                                          file->clear();
                                          QBuffer device(file.get());
                                          device.open(QIODevice::WriteOnly);
                                          return encoder->encodeTo(i, q, device) ? std::size_t(file->size()) : 0;
                                      },
                                      [=] { return *file; }};
                   }});
    return all;
}

struct Timing
{
    double ms = 0;        // median on one thread
    double fpsAll = 0;    // pictures per second on all threads together
    std::size_t size = 0;
};

// Leaves the size of the last run in o_Size. i_Repeat must be at least 1, which main ensures; with
// no times, at() would throw.
double MedianMs(const QImage& i_Frame, const std::function<std::size_t(const QImage&)>& i_Encode, int i_Repeat, std::size_t* o_Size)
{
    std::vector<double> times;
    for (int run = 0; run < i_Repeat; ++run) {
        QElapsedTimer timer;
        timer.start();
        *o_Size = i_Encode(i_Frame);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 5 runs this is index 2, the true middle; with 4 runs it is also index 2, the slower of
    // the two middle times.
    return times.at(times.size() / 2);
}

// Every thread encodes the frame i_Each times with an encoder of its own.
double AllThreadsFps(const QImage& i_Frame, const Candidate& i_Candidate, int i_Quality, int i_Threads,
                     int i_Each)
{
    // All encoders are made before the timer starts and before any thread indexes the vector, so
    // construction is not timed and the vector never grows while in use.
    std::vector<Encoder> encoders;
    for (int t = 0; t < i_Threads; ++t)
        encoders.push_back(i_Candidate.make(i_Quality));
    std::atomic<bool> failed{false};
    QElapsedTimer timer;
    // Starting and joining the threads falls within the measured time.
    timer.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < i_Threads; ++t) {
        // The index is captured by value because the loop changes t while the threads already run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < i_Each; ++i) {
                if (encoders[t].encode(i_Frame) == 0)
                    failed = true;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // For example, 8 threads with 2 pictures each in 0.1 s give 160 pictures per second. One
    // failed picture turns the whole figure into 0.
    return failed ? 0 : i_Threads * i_Each / seconds;
}

struct Frame
{
    const char* name;
    QImage image;
};

std::vector<Frame> Frames()
{
    // One output of the covering benchmark's 8 x 4 wall (column 3, row 1 of
    // the 14660 x 4020 placed picture), as the page renders it: ARGB32.
    const QImage placed = SyntheticPictures::GradientNoise(5120, 2880)
                              .scaled(14660, 4020, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::vector<Frame> frames{
        {"gradient+noise", placed.copy(5460, 980, 1920, 1080).convertToFormat(QImage::Format_ARGB32)},
        {"flat", SyntheticPictures::Flat(1920, 1080)},
        {"photo-like", SyntheticPictures::PhotoLike(1920, 1080)},
    };
    for (Frame& frame : frames) {
        frame.image.setDotsPerMeterX(3780); // 96 dpi, as the program writes
        frame.image.setDotsPerMeterY(3780);
    }
    return frames;
}

const int kQualities[] = {100, 85, 75, 60, 50}; // zlib levels 0, 1, 2, 3, 4

// Returns the exit status: 0 when every candidate's file decoded to the same pixels as Qt's,
// otherwise 1.
int Run(int i_Repeat)
{
    const int cores = UsableProcessors();
    std::printf("bench_encoder: one 1920 x 1080 ARGB32 picture into memory; %d threads; medians of %d runs\n",
                cores, i_Repeat);
    bool samePixels = true;
    for (const Frame& frame : Frames()) {
        std::printf("\n%s\n", frame.name);
        std::printf("%-26s %7s %5s %10s %10s %10s %11s %8s\n", "candidate", "quality", "level", "ms/picture",
                    "fps 1 thr", "fps all", "bytes", "vs Qt");
        for (int quality : kQualities) {
            // Zero means no reference has been taken yet for this frame and quality.
            std::size_t qtSize = 0;
            QImage qtPixels;
            for (const Candidate& candidate : Candidates()) {
                std::size_t size = 0;
                const Encoder encoder = candidate.make(quality);
                const double ms = MedianMs(frame.image, encoder.encode, i_Repeat, &size);
                // Decoding happens after the timing. Converting to one format keeps the comparison
                // about pixels, not about the format the reader chose.
                const QImage pixels = QImage::fromData(encoder.file(), "PNG")
                                          .convertToFormat(QImage::Format_ARGB32);
                if (qtSize == 0) {
                    qtSize = size;
                    qtPixels = pixels;
                }
                const bool same = size > 0 && pixels == qtPixels;
                samePixels = samePixels && same;
                // Half the repeats but at least 2 pictures per thread: 5 repeats give 2, 10 give
                // 5.
                const double fps = AllThreadsFps(frame.image, candidate, quality, cores, std::max(2, i_Repeat / 2));
                // A file of 900000 bytes beside Qt's 1000000 prints as -10.00%, so negative means
                // smaller. A time of 8 ms prints as 125 pictures per second.
                std::printf("%-26s %7d %5d %10.2f %10.1f %10.1f %11zu %+7.2f%%%s\n", candidate.name, quality,
                            PngEncoder::ZlibLevel(quality), ms, 1000.0 / ms, fps, size,
                            100.0 * (double(size) / qtSize - 1), same ? "" : "  PIXELS DIFFER");
            }
        }
        std::fflush(stdout);
    }
    std::printf("\nread-back pixels %s Qt's writer's\n", samePixels ? "equal" : "DIFFER FROM");
    return samePixels ? 0 : 1;
}

const char* FilterName(PngEncoder::Filter i_Filter)
{
    switch (i_Filter) {
    case PngEncoder::Filter::None: return "none";
    case PngEncoder::Filter::Sub: return "sub";
    case PngEncoder::Filter::Up: return "up";
    case PngEncoder::Filter::Average: return "average";
    case PngEncoder::Filter::Paeth: return "paeth";
    case PngEncoder::Filter::MinimumSum: return "min-sum";
    }
    return "?";
}

// Measures time and size only; unlike Run it does not read the files back, and its results do not
// touch the exit status.
void Explore(int i_Repeat)
{
    using Filter = PngEncoder::Filter;
    std::printf("\nexplore: time (ms, one thread) and size against Qt's writer at each zlib level\n");
    for (const Frame& frame : Frames()) {
        for (int quality : kQualities) {
            const int level = PngEncoder::ZlibLevel(quality);
            std::size_t qtSize = 0;
            QByteArray file;
            const double qtMs = MedianMs(frame.image, [&](const QImage& i) { return QtWriter(i, quality, file); },
                                         i_Repeat, &qtSize);
            std::printf("\n%s, quality %d (zlib %d): Qt %.2f ms, %zu bytes\n", frame.name, quality, level, qtMs,
                        qtSize);
#ifdef SLICORA_HAVE_LIBPNG
            // The first pair is spelled out with make_pair so the list's element type can be
            // deduced; the braced ones then convert to it.
            for (const auto& filters : {std::make_pair("none", PNG_FILTER_NONE), {"sub", PNG_FILTER_SUB},
                                        {"up", PNG_FILTER_UP}, {"paeth", PNG_FILTER_PAETH},
                                        {"all (Qt's)", PNG_ALL_FILTERS}}) {
                std::vector<unsigned char> png;
                std::size_t size = 0;
                const double ms = MedianMs(frame.image,
                                           [&](const QImage& i) { return Libpng(i, level, filters.second, png); },
                                           i_Repeat, &size);
                std::printf("  libpng  %-10s zlib %d   %8.2f ms %10zu bytes %+7.2f%%\n", filters.first, level, ms,
                            size, 100.0 * (double(size) / qtSize - 1));
            }
#endif
            // At zlib level 0 only deflate level 0 is tried, giving 6 rows, one per filter. At the
            // other levels deflate 1 to 7 run for each filter, giving 42 rows.
            const int lowest = level == 0 ? 0 : 1;
            const int highest = level == 0 ? 0 : 7;
            for (Filter filter : {Filter::None, Filter::Sub, Filter::Up, Filter::Average, Filter::Paeth,
                                  Filter::MinimumSum}) {
                for (int deflate = lowest; deflate <= highest; ++deflate) {
                    // A fresh encoder per combination keeps one combination's buffers from helping
                    // the next; the repeats within a combination share it.
                    PngEncoder encoder;
                    std::size_t size = 0;
                    const double ms = MedianMs(
                        frame.image,
                        [&](const QImage& i) {
                            return encoder.encode(i, PngEncoder::Method{deflate, filter, PngEncoder::Deflater::Libdeflate, 0}) ? encoder.size() : 0;
                        },
                        i_Repeat, &size);
                    std::printf("  own     %-10s deflate %d %8.2f ms %10zu bytes %+7.2f%%\n", FilterName(filter),
                                deflate, ms, size, 100.0 * (double(size) / qtSize - 1));
                }
            }
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // QPainter on images needs a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int at = args.indexOf(QStringLiteral("--repeat"));
    // Without the option this is 5. When the number is missing, not numeric or below 1, value()
    // and toInt() lead to 0 or less, and max raises it to 1.
    const int repeat = at >= 0 ? std::max(1, args.value(at + 1).toInt()) : 5;
    // The status is kept so that exploring afterwards does not hide a pixel difference.
    const int status = Run(repeat);
    if (args.contains(QStringLiteral("--explore")))
        Explore(repeat);
    return status;
}

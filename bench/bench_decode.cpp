// Decoding the source picture: Qt's PNG reader (as the loader drives it),
// the program's own PNG decoder, the loader both ways (loader-Qt: PNG
// pictures read by Qt's reader alone, as before the decoder) and libspng,
// on the covering benchmark's 5120 x 2880 picture saved as users' tools save
// it. Measured on one thread in this process, as whole processes that decode
// and end, and as slicora-export runs that decode the picture and export the
// 8 x 4 wall from it. The sides take turns; every figure is the median of
// its runs.
//
//   bench_decode [--repeat N] [--export PROGRAM] [--keep FOLDER] [--inflate]
//
// --inflate measures what an export could start on before the picture is
// whole, on one thread: when the decoder's rows become final (the first, a
// quarter and some rows of a filter's reach, all), and libdeflate's one-call
// inflate against zlib's inflate in pieces, with the times at which zlib's
// pieces reach a quarter, a half and all of the rows.
//
// --export names a second slicora-export (one built before the decoder, say)
// to run beside this build's on the same files.
#include "BenchRuns.h"
#include "SyntheticPictures.h"
#include "engine/picture/PictureLoader.h"
#include "engine/picture/PngDecoder.h"
#include "engine/platform/UsableProcessors.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#ifdef SLICORA_HAVE_SPNG
#include <spng.h>
#endif
#ifdef SLICORA_HAVE_VIPS
#include "VipsPeer.h"
#endif

namespace {

constexpr int kWidth = 5120;
constexpr int kHeight = 2880;

// Qt's reader with the loader's settings; the loader itself since it takes
// the decoder first.
bool DecodeWithQt(const QString& i_Path)
{
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image;
    return reader.read(&image) && !image.isNull();
}

bool DecodeWithDecoder(const QString& i_Path)
{
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    PngDecoder::Options options;
    options.memoryBudget = PictureLoader::kMaximumPixels * PictureLoader::kDecodingBytesPerPixel;
    QImage image;
    return PngDecoder::Decode(file, image, options) == PngDecoder::Outcome::Decoded;
}

#ifdef SLICORA_HAVE_SPNG
// libspng from the file into RGBA bytes (PNG's order; Qt's would need one
// more pass).
bool DecodeWithSpng(const QString& i_Path)
{
    FILE* file = std::fopen(QFile::encodeName(i_Path).constData(), "rb");
    if (!file)
        return false;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_file(ctx, file);
    size_t size = 0;
    bool ok = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    std::vector<unsigned char> pixels;
    if (ok) {
        pixels.resize(size);
        ok = spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_RGBA8, 0) == 0;
    }
    spng_ctx_free(ctx);
    std::fclose(file);
    return ok;
}
#endif

struct Side
{
    const char* name;
    std::function<bool(const QString&)> decode;
};

// The loader as both programs call it, reading PNG pictures with the
// decoder or, as before it, with Qt's reader alone.
bool LoadWith(const QString& i_Path, bool i_Decoder)
{
    PictureLoader::SetPngDecoderUsed(i_Decoder);
    const bool loaded = PictureLoader::Load(i_Path).ok();
    PictureLoader::SetPngDecoderUsed(true);
    return loaded;
}

std::vector<Side> Sides()
{
    std::vector<Side> sides{{"Qt", DecodeWithQt},
                            {"decoder", DecodeWithDecoder},
                            {"loader-Qt", [](const QString& i_Path) { return LoadWith(i_Path, false); }},
                            {"loader", [](const QString& i_Path) { return LoadWith(i_Path, true); }}};
#ifdef SLICORA_HAVE_SPNG
    sides.push_back({"libspng", DecodeWithSpng});
#endif
    return sides;
}

struct Source
{
    QString label;
    QString path;
};

// The picture as users' tools save it: Qt's writer at its default, and
// libvips at zlib levels 6 and 9 with libpng's adaptive row filters (as
// image editors write them), at 6 with none (libvips's default) and with
// Paeth's on every row (which editors choose for many rows of photographs).
std::vector<Source> Sources(const QString& i_Folder, const QImage& i_Picture)
{
    std::vector<Source> sources;
    const QString qt = i_Folder + QStringLiteral("/qt-default.png");
    if (QFile::exists(qt) || i_Picture.save(qt, "PNG"))
        sources.push_back({QStringLiteral("Qt's writer, default"), qt});
#ifdef SLICORA_HAVE_VIPS
    const QImage rgb = i_Picture.convertToFormat(QImage::Format_RGB888);
    const struct
    {
        int level;
        const char* filter;
        const char* label;
    } kinds[] = {{6, "all", "adaptive filter"},
                 {9, "all", "adaptive filter"},
                 {6, "none", "no filter (its default)"},
                 {6, "paeth", "Paeth filter"}};
    for (const auto& kind : kinds) {
        const QString path = i_Folder + QStringLiteral("/vips-%1-%2.png").arg(kind.level).arg(kind.filter);
        // Rows of RGB888 are padded to 4 bytes, which 5120 x 3 needs none of.
        if (!QFile::exists(path)
            && !VipsPeer::SavePng(rgb.constBits(), rgb.width(), rgb.height(), path, kind.level, kind.filter))
            continue;
        sources.push_back({QStringLiteral("libvips, level %1, %2").arg(kind.level).arg(kind.label), path});
    }
#endif
    return sources;
}

// Milliseconds of one call.
double Time(const std::function<bool()>& i_Work, bool& io_Ok)
{
    QElapsedTimer timer;
    timer.start();
    io_Ok = i_Work() && io_Ok;
    return timer.nsecsElapsed() / 1e6;
}

// The milliseconds of a whole process: started, run, ended.
double TimeProcess(const QString& i_Program, const QStringList& i_Arguments, bool& io_Ok)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(i_Program, i_Arguments);
    const bool finished = process.waitForFinished(-1);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    io_Ok = io_Ok && finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return elapsed;
}

// The median milliseconds of each of i_Sides sides over i_Repeat runs, the
// sides taking turns, each run starting with the next one.
std::vector<double> TakingTurns(size_t i_Sides, int i_Repeat, const std::function<double(size_t)>& i_Time)
{
    std::vector<std::vector<double>> times(i_Sides);
    for (int run = 0; run < i_Repeat; ++run) {
        for (size_t k = 0; k < i_Sides; ++k) {
            const size_t side = (k + size_t(run)) % i_Sides;
            times[side].push_back(i_Time(side));
        }
    }
    std::vector<double> medians;
    for (const auto& runs : times)
        medians.push_back(Median(runs));
    return medians;
}

void PrintRatios(const std::vector<double>& i_Medians, const std::vector<Side>& i_Sides)
{
    // Against Qt, the first side.
    for (size_t i = 0; i < i_Sides.size(); ++i)
        std::printf(" %.1f ms |", i_Medians[i]);
    for (size_t i = 1; i < i_Sides.size(); ++i)
        std::printf(" %.2f x |", i_Medians[i] > 0 ? i_Medians[0] / i_Medians[i] : 0.0);
    std::printf("\n");
}

void PrintHead(const char* i_First, const std::vector<Side>& i_Sides)
{
    std::printf("| %s |", i_First);
    for (const Side& side : i_Sides)
        std::printf(" %s |", side.name);
    for (size_t i = 1; i < i_Sides.size(); ++i)
        std::printf(" Qt / %s |", i_Sides[i].name);
    std::printf("\n|---|");
    for (size_t i = 0; i < 2 * i_Sides.size() - 1; ++i)
        std::printf("---|");
    std::printf("\n");
}

// The file's pixel data: its IDAT chunks joined, and the inflated size.
bool PixelData(const QString& i_Path, QByteArray& o_Compressed, size_t& o_Inflated, size_t& o_RowBytes, int& o_Rows)
{
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const auto big = [&](int i_At) { return quint32(data[i_At]) << 24 | data[i_At + 1] << 16 | data[i_At + 2] << 8 | data[i_At + 3]; };
    o_Compressed.clear();
    for (int at = 8; at + 12 <= bytes.size();) {
        const quint32 length = big(at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (type == "IHDR") {
            const int channels = data[at + 17] == 6 ? 4 : data[at + 17] == 2 ? 3 : data[at + 17] == 4 ? 2 : 1;
            o_RowBytes = size_t(big(at + 8)) * size_t(channels) + 1;
            o_Rows = int(big(at + 12));
        } else if (type == "IDAT") {
            o_Compressed.append(bytes.mid(at + 8, int(length)));
        }
        at += 12 + int(length);
    }
    o_Inflated = o_RowBytes * size_t(o_Rows);
    return !o_Compressed.isEmpty();
}

// Milliseconds of libdeflate's one call over the whole stream.
double InflateAtOnce(const QByteArray& i_Compressed, std::vector<uchar>& o_Out)
{
    QElapsedTimer timer;
    timer.start();
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    size_t written = 0;
    const libdeflate_result result = libdeflate_zlib_decompress(
        decompressor, i_Compressed.constData(), size_t(i_Compressed.size()), o_Out.data(), o_Out.size(), &written);
    libdeflate_free_decompressor(decompressor);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    return result == LIBDEFLATE_SUCCESS && written == o_Out.size() ? elapsed : -1;
}

// Milliseconds at which zlib's inflate, asked for i_Piece bytes at a time,
// has a quarter, a half and all of the rows.
std::array<double, 3> InflateInPieces(const QByteArray& i_Compressed, std::vector<uchar>& o_Out, size_t i_Total,
                                      size_t i_Piece, const std::atomic<bool>* i_Stop = nullptr,
                                      std::atomic<size_t>* o_Done = nullptr)
{
    std::array<double, 3> marks{-1, -1, -1};
    QElapsedTimer timer;
    timer.start();
    // Into one piece over and over where o_Out holds less than the rows.
    const bool ring = o_Out.size() < i_Total;
    const size_t total = i_Total;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return marks;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(i_Compressed.constData()));
    stream.avail_in = uInt(i_Compressed.size());
    size_t done = 0;
    int result = Z_OK;
    while (result == Z_OK && done < total && !(i_Stop && i_Stop->load())) {
        const size_t piece = std::min(ring ? o_Out.size() : i_Piece, total - done);
        stream.next_out = ring ? o_Out.data() : o_Out.data() + done;
        stream.avail_out = uInt(piece);
        result = inflate(&stream, Z_NO_FLUSH);
        done = size_t(stream.total_out);
        if (o_Done)
            o_Done->store(done);
        const double at = timer.nsecsElapsed() / 1e6;
        if (marks[0] < 0 && done * 4 >= total)
            marks[0] = at;
        if (marks[1] < 0 && done * 2 >= total)
            marks[1] = at;
    }
    inflateEnd(&stream);
    if (done == total)
        marks[2] = timer.nsecsElapsed() / 1e6;
    return marks;
}

// Milliseconds from the start of the decoder's decode to its first rows
// being final, a quarter of them, and all: what an export reading its rows
// as they come could overlap.
std::array<double, 3> DecoderRows(const QString& i_Path)
{
    std::array<double, 3> marks{-1, -1, -1};
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        return marks;
    PngDecoder::Rows rows;
    PngDecoder::Options options;
    options.memoryBudget = PictureLoader::kMaximumPixels * PictureLoader::kDecodingBytesPerPixel;
    options.rows = &rows;
    QElapsedTimer timer;
    timer.start();
    QImage image;
    std::thread decoding([&] { PngDecoder::Decode(file, image, options); });
    rows.waitFor(1);
    marks[0] = timer.nsecsElapsed() / 1e6;
    rows.waitFor(kHeight / 4 + 8);
    marks[1] = timer.nsecsElapsed() / 1e6;
    decoding.join();
    marks[2] = rows.ready() == kHeight ? timer.nsecsElapsed() / 1e6 : -1;
    return marks;
}

int RunInflate(const std::vector<Source>& i_Sources, int i_Repeat)
{
    std::printf("\nThe decoder's rows, one thread decoding (ms from its start: first rows / a quarter / all):\n\n"
                "| source | first rows | a quarter | all | overlap window |\n|---|---|---|---|---|\n");
    for (const Source& source : i_Sources) {
        std::vector<double> first, quarter, all;
        for (int run = 0; run < i_Repeat; ++run) {
            const std::array<double, 3> marks = DecoderRows(source.path);
            first.push_back(marks[0]);
            quarter.push_back(marks[1]);
            all.push_back(marks[2]);
        }
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f |\n", qPrintable(source.label), Median(first), Median(quarter),
                    Median(all), Median(all) - Median(quarter));
    }

    struct PixelStream
    {
        QString label;
        QByteArray compressed;
        size_t inflated = 0;
        size_t rowBytes = 0;
        int rows = 0;
    };
    std::vector<PixelStream> data(i_Sources.size());
    for (size_t k = 0; k < i_Sources.size(); ++k) {
        data[k].label = i_Sources[k].label;
        if (!PixelData(i_Sources[k].path, data[k].compressed, data[k].inflated, data[k].rowBytes, data[k].rows))
            return 1;
    }

    std::printf("\nInflate only, one thread (ms; zlib in pieces of 64 rows: at a quarter / half / all rows):\n\n"
                "| source | libdeflate, one call | zlib, a quarter | zlib, half | zlib, all | zlib / libdeflate |\n"
                "|---|---|---|---|---|---|\n");
    for (const PixelStream& stream : data) {
        const QByteArray& compressed = stream.compressed;
        const size_t inflated = stream.inflated, rowBytes = stream.rowBytes;
        std::vector<uchar> out(inflated);
        std::vector<double> once, quarter, half, all;
        for (int run = 0; run < i_Repeat; ++run) {
            const auto zlibRun = [&] {
                const std::array<double, 3> marks = InflateInPieces(compressed, out, out.size(), 64 * rowBytes);
                quarter.push_back(marks[0]);
                half.push_back(marks[1]);
                all.push_back(marks[2]);
            };
            if (run % 2)
                zlibRun();
            once.push_back(InflateAtOnce(compressed, out));
            if (run % 2 == 0)
                zlibRun();
        }
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.2f x |\n", qPrintable(stream.label), Median(once),
                    Median(quarter), Median(half), Median(all), Median(all) / Median(once));
    }

    // Both at once on two threads: zlib in pieces into one piece of memory
    // (its rows would be unfiltered as they come) beside libdeflate's one
    // call into the whole; zlib stops when libdeflate is done.
    std::printf("\nBoth at once, two threads (ms): zlib in pieces beside libdeflate's one call, until it returns:\n\n"
                "| source | zlib, a quarter | zlib, half | libdeflate done | zlib's rows then |\n|---|---|---|---|---|\n");
    for (const PixelStream& stream : data) {
        const QByteArray& compressed = stream.compressed;
        const size_t inflated = stream.inflated, rowBytes = stream.rowBytes;
        std::vector<uchar> out(inflated);
        std::vector<double> quarter, half, once, share;
        for (int run = 0; run < i_Repeat; ++run) {
            std::vector<uchar> piece(64 * rowBytes);
            std::atomic<bool> stop{false};
            std::atomic<size_t> done{0};
            std::array<double, 3> marks{};
            std::thread streaming([&] { marks = InflateInPieces(compressed, piece, inflated, 64 * rowBytes, &stop, &done); });
            once.push_back(InflateAtOnce(compressed, out));
            share.push_back(100.0 * double(done.load()) / double(inflated));
            stop = true;
            streaming.join();
            quarter.push_back(marks[0] < 0 ? 999 : marks[0]);
            half.push_back(marks[1] < 0 ? 999 : marks[1]);
        }
        std::printf("| %s | %.1f | %.1f | %.1f | %.0f %% |\n", qPrintable(stream.label), Median(quarter), Median(half),
                    Median(once), Median(share));
    }
    return 0;
}

// The covering benchmark's wall: 8 x 4 outputs of 1920 x 1080, covering 100
// on every seam, the picture filling the screen.
QJsonObject Wall(const QString& i_Picture)
{
    QJsonObject root{{"Version", "1.0"},          {"PicturePath", i_Picture}, {"ScreenW", "8"},
                     {"ScreenH", "4"},            {"OutputW", "1920"},        {"OutputH", "1080"},
                     {"IsFullScreen", "1"},       {"IsCentered", "1"},        {"IsColorBackground", "1"},
                     {"BackgroundColor", "#000000"}, {"PictureQuality", "100"}};
    for (int seam = 1; seam <= 7; ++seam)
        root.insert(QStringLiteral("CoveringHorizontal%1").arg(seam), QStringLiteral("100"));
    for (int seam = 1; seam <= 3; ++seam)
        root.insert(QStringLiteral("CoveringVertical%1").arg(seam), QStringLiteral("100"));
    return root;
}

int Run(const QStringList& i_Args)
{
    const int at = i_Args.indexOf(QStringLiteral("--repeat"));
    const int repeat = at >= 0 ? qMax(1, i_Args.value(at + 1).toInt()) : 5;
    const int exportAt = i_Args.indexOf(QStringLiteral("--export"));
    const QString otherExport = exportAt >= 0 ? i_Args.value(exportAt + 1) : QString();
    const int keepAt = i_Args.indexOf(QStringLiteral("--keep"));
    QTemporaryDir temporary;
    const QString folder = keepAt >= 0 ? i_Args.value(keepAt + 1) : temporary.path();
    QDir().mkpath(folder);

    std::printf("bench_decode: %d x %d picture (gradients and noise), %d usable processors, medians of %d runs\n",
                kWidth, kHeight, UsableProcessors(), repeat);
    const QImage picture = SyntheticPictures::GradientNoise(kWidth, kHeight);
    const std::vector<Source> sources = Sources(folder, picture);
    if (i_Args.contains(QStringLiteral("--inflate")))
        return RunInflate(sources, repeat);
    const std::vector<Side> sides = Sides();
    bool ok = true;

    std::printf("\nOne thread, in this process (file to pixels):\n\n");
    PrintHead("source (file size)", sides);
    for (const Source& source : sources) {
        const std::vector<double> medians = TakingTurns(
            sides.size(), repeat, [&](size_t i_Side) { return Time([&] { return sides[i_Side].decode(source.path); }, ok); });
        std::printf("| %s (%.1f MB) |", qPrintable(source.label), QFileInfo(source.path).size() / 1e6);
        PrintRatios(medians, sides);
    }

    std::printf("\nWhole processes that decode the picture and end (`bench_decode --child SIDE FILE`):\n\n");
    PrintHead("source", sides);
    for (const Source& source : sources) {
        const std::vector<double> medians = TakingTurns(sides.size(), repeat, [&](size_t i_Side) {
            return TimeProcess(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--child"), QString::fromLatin1(sides[i_Side].name), source.path}, ok);
        });
        std::printf("| %s |", qPrintable(source.label));
        PrintRatios(medians, sides);
    }

    // slicora-export as a user runs it: the set-up, the picture, the wall at
    // quality 100 into an empty folder. The BMP of the same picture decodes
    // in a few milliseconds: what the export takes beside the decode.
    const QString bmp = folder + QStringLiteral("/picture.bmp");
    if (!QFile::exists(bmp))
        picture.save(bmp, "BMP");
    std::vector<Source> exported = sources;
    exported.push_back({QStringLiteral("BMP of the same picture"), bmp});
    QStringList programs{QStringLiteral(SLICORA_EXPORT_PROGRAM)};
    if (!otherExport.isEmpty())
        programs.append(otherExport);
    std::printf("\nslicora-export, the 8 x 4 wall of 1920 x 1080 (covering 100) at quality 100 into an empty "
                "folder, whole process:\n\n| source |");
    for (const QString& program : programs)
        std::printf(" %s |", program == programs.first() ? "this build" : qPrintable(program));
    if (programs.size() > 1)
        std::printf(" other / this build |");
    std::printf("\n|---|%s\n", programs.size() > 1 ? "---|---|---|" : "---|");
    for (const Source& source : exported) {
        const QString setup = folder + QStringLiteral("/wall-%1.dat").arg(QFileInfo(source.path).baseName());
        QFile file(setup);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(Wall(source.path)).toJson()) < 0)
            return 2;
        file.close();
        const std::vector<double> medians = TakingTurns(size_t(programs.size()), repeat, [&](size_t i_Side) {
            QDir out(folder + QStringLiteral("/out"));
            out.removeRecursively();
            return TimeProcess(programs.at(int(i_Side)),
                               {QStringLiteral("--quality"), QStringLiteral("100"), setup, out.path()}, ok);
        });
        std::printf("| %s |", qPrintable(source.label));
        for (double median : medians)
            std::printf(" %.1f ms |", median);
        if (medians.size() > 1)
            std::printf(" %.2f x |", medians[0] > 0 ? medians[1] / medians[0] : 0.0);
        std::printf("\n");
    }
    QDir(folder + QStringLiteral("/out")).removeRecursively();
    if (!ok)
        std::fprintf(stderr, "bench_decode: a side failed to decode or export\n");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("--child")) {
        for (const Side& side : Sides()) {
            if (args.value(2) == QLatin1String(side.name))
                return side.decode(args.value(3)) ? 0 : 1;
        }
        return 2;
    }
#ifdef SLICORA_HAVE_VIPS
    if (!VipsPeer::Start("bench_decode", 1))
        return 2;
#endif
    return Run(args);
}

// The video engine's parts on a clip, chained as the export will chain them,
// so that the export's integration has figures to meet: one decode, the
// frame cut into a wall of equal outputs, one encoder per output, all
// encoders at work on a frame at once.
//
//   bench_video CLIP [--codec C] [--preset P] [--wall COLUMNSxROWS] [--frames N] [--threads N]
//               [--path decode|picture|rows|passthrough]...
//
//   decode       frames decoded and made constant, nothing else
//   picture      each frame also made the 8-bit picture of the still path
//   rows         each frame made the 8-bit picture the still path renders
//                from, ahead in the decoding thread, and its parts given to
//                the encoders as bands of rows
//   passthrough  each frame's parts handed on without conversion
//
// Encoders with presets (x264, x265) take veryfast unless --preset says.
// Prints per path: frames per second, cores kept busy (CPU time over wall
// time) and peak memory, with the core count.
#include "engine/picture/PictureLoader.h"
#include "engine/platform/UsableProcessors.h"
#include "engine/video/VideoEncoder.h"
#include "engine/video/VideoSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <sys/resource.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstdio>
#include <memory>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakMebibytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct Output
{
    QRect rect;
    std::unique_ptr<QFile> file;
    std::unique_ptr<VideoEncoder> encoder;
};

int run(const QString& i_Clip, VideoCodec i_Codec, int i_Columns, int i_Rows, qint64 i_Frames, const QString& i_Path,
        int i_Threads, const QString& i_Preset)
{
    VideoError error;
    const std::unique_ptr<VideoSource> source = VideoSource::Open(i_Clip, &error);
    if (!source) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    const VideoProbe& probe = source->probe();
    const QSize part(probe.size.width() / i_Columns, probe.size.height() / i_Rows);
    const int outputs = i_Columns * i_Rows;
    const int cores = UsableProcessors();
    QTemporaryDir dir;
    std::vector<Output> wall(static_cast<size_t>(outputs));
    const bool encodes = i_Path == QLatin1String("rows") || i_Path == QLatin1String("passthrough");
    if (encodes) {
        VideoEncoderSettings settings;
        settings.codec = i_Codec;
        settings.preset = VideoCodecs::Info(i_Codec).presets ? i_Preset : QString();
        settings.threads = i_Threads > 0 ? i_Threads : VideoCodecs::EncoderThreads(i_Codec, outputs, cores);
        VideoOutputFormat format;
        format.size = part;
        format.rate = probe.rate;
        if (i_Path == QLatin1String("passthrough"))
            format.sourceFormat = av_get_pix_fmt(probe.pixelFormat.toLatin1().constData());
        for (int i = 0; i < outputs; ++i) {
            Output& output = wall[size_t(i)];
            output.rect = QRect(QPoint((i % i_Columns) * part.width(), (i / i_Columns) * part.height()), part);
            const QString name = QStringLiteral("out_%1.%2").arg(i).arg(QLatin1String(VideoCodecs::Info(i_Codec).extension));
            output.file = std::make_unique<QFile>(dir.filePath(name));
            output.encoder = std::make_unique<VideoEncoder>(name);
            if (!output.file->open(QIODevice::ReadWrite) || !output.encoder->open(output.file.get(), settings, format)) {
                std::fprintf(stderr, "%s\n", qPrintable(output.encoder->error().message()));
                return 1;
            }
        }
    }
    const qint64 frames = i_Frames > 0 ? i_Frames : probe.frameCount;
    VideoFrameConverter converter(cores);
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuSeconds();
    // The rows path has its pictures made ahead, in the decoding thread.
    const bool pictures = i_Path == QLatin1String("rows");
    source->start(VideoRange{0, frames - 1}, 3, false, pictures ? cores : 0);
    VideoFrame frame;
    qint64 done = 0;
    std::atomic<bool> failed{false};
    while (source->next(&frame)) {
        if (i_Path == QLatin1String("picture")) {
            if (converter.toImage(frame).isNull())
                failed = true;
        } else if (i_Path == QLatin1String("rows")) {
            const QImage picture = frame.picture();
            QtConcurrent::blockingMap(wall, [&](Output& io_Output) {
                const QImage image = PictureLoader::CroppedPart(picture, io_Output.rect);
                for (int row = 0; row < image.height(); row += 64) {
                    const int rows = qMin(64, image.height() - row);
                    if (!io_Output.encoder->appendRows(PictureLoader::CroppedPart(image, QRect(0, row, image.width(), rows))))
                        failed = true;
                }
            });
        } else if (i_Path == QLatin1String("passthrough")) {
            QtConcurrent::blockingMap(wall, [&](Output& io_Output) {
                if (!io_Output.encoder->appendFrame(frame.cropped(io_Output.rect)))
                    failed = true;
            });
        }
        ++done;
    }
    for (Output& output : wall)
        if (output.encoder && !output.encoder->commit())
            failed = true;
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuStart;
    if (failed || source->problem() != VideoSource::Problem::None) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(source->error().message()));
        for (const Output& output : wall)
            if (output.encoder && output.encoder->error().isSet())
                std::fprintf(stderr, "%s\n", qPrintable(output.encoder->error().message()));
        return 1;
    }
    std::printf("%-11s %-5s %d outputs of %dx%d, %d threads each:  %lld frames %.1f s %.1f fps %.1f cores %ld MiB (nproc %d)\n",
                qPrintable(i_Path), encodes ? VideoCodecs::Info(i_Codec).name : "-", outputs,
                part.width(), part.height(),
                encodes ? (i_Threads > 0 ? i_Threads : VideoCodecs::EncoderThreads(i_Codec, outputs, cores)) : 0, done, seconds, done / seconds, cpu / seconds, peakMebibytes(), cores);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: bench_video CLIP [--codec C] [--preset P] [--wall COLUMNSxROWS] [--frames N] [--threads N] "
                             "[--path P]...\n");
        return 2;
    }
    const QString clip = arguments.takeFirst();
    VideoCodec codec = VideoCodec::Hap;
    int columns = 4;
    int rows = 2;
    qint64 frames = 0;
    int threads = 0;
    QString preset = QStringLiteral("veryfast");
    QStringList paths;
    while (arguments.size() >= 2) {
        const QString option = arguments.takeFirst();
        const QString value = arguments.takeFirst();
        if (option == QLatin1String("--codec") && !VideoCodecs::FromName(value, &codec)) {
            std::fprintf(stderr, "unknown codec %s\n", qPrintable(value));
            return 2;
        }
        if (option == QLatin1String("--wall")) {
            columns = value.section(QLatin1Char('x'), 0, 0).toInt();
            rows = value.section(QLatin1Char('x'), 1, 1).toInt();
        }
        if (option == QLatin1String("--frames"))
            frames = value.toLongLong();
        if (option == QLatin1String("--preset"))
            preset = value;
        if (option == QLatin1String("--threads"))
            threads = value.toInt();
        if (option == QLatin1String("--path"))
            paths.append(value);
    }
    if (paths.isEmpty())
        paths = QStringList{QStringLiteral("decode"), QStringLiteral("picture"), QStringLiteral("rows"),
                            QStringLiteral("passthrough")};
    for (const QString& path : paths)
        if (run(clip, codec, qMax(1, columns), qMax(1, rows), frames, path, threads, preset) != 0)
            return 1;
    return 0;
}

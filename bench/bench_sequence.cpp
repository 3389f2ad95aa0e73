// A sequence of numbered pictures sliced into a wall, three ways, each in a
// process of its own, the sides taking turns:
//   per-frame  slicora-export --image FRAME once per frame, one process after
//              the other, as a script would run the single-picture export;
//   vips       the libvips peer, every frame in one process: the frame resized
//              onto the screen in memory, each output cropped and saved;
//   sequence   slicora-export --sequence over all frames in one process.
// Throughput is frames per second of the whole run; peak is the largest
// resident size of a process of the side (its VmHWM, which also counts what
// the child shares of this small parent as it starts).
//
// bench_sequence [--frames N] [--repeat R] [--frames-folder DIR] [--out DIR]
//                [--disk] [--program PATH] [--per-frame-program PATH]
//                [--sides a,b,c] [--quality Q]
//
// --per-frame-program runs another build's slicora-export for the per-frame
// side (the one before a change, say) while --sequence runs this build's.
//
// The outputs of a 120-frame run at quality 100 are 32 GB: more than the
// page cache holds, so on a disk every side waits for it. By default the
// outputs go into a folder in memory (/dev/shm) and every file is removed as
// soon as it is in place, the same for every side, as if a player took the
// frames away; --disk writes them into --out and keeps them to the run's end.
#include "BenchRuns.h"
#include "SyntheticPictures.h"

#include "engine/configuration/ConfigurationFile.h"
#include "engine/covering/CoveringConfiguration.h"
#include "engine/covering/CoveringGeometry.h"
#include "engine/covering/CoveringSetup.h"
#include "engine/export/ParallelExport.h"
#include "engine/export/PngEncoder.h"
#include "engine/platform/UsableProcessors.h"

#ifdef SLICORA_HAVE_VIPS
#include "VipsPeer.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kColumns = 8;
constexpr int kRows = 4;
constexpr int kOutputW = 1920;
constexpr int kOutputH = 1080;
constexpr int kCovering = 100;
constexpr QSize kFrame(5120, 2880);

struct Options
{
    int frames = 120;
    int repeat = 1;
    int quality = 100;
    QString framesFolder = QDir::tempPath() + QStringLiteral("/slicora-bench-sequence-frames");
    QString out = QStringLiteral("/dev/shm/slicora-bench-sequence");
    bool disk = false;
    QString program = QStringLiteral(SLICORA_EXPORT_PROGRAM);
    QString perFrameProgram; // empty: program
    QStringList sides{QStringLiteral("per-frame"), QStringLiteral("vips"), QStringLiteral("sequence")};
};

QString FramePath(const QString& i_Folder, int i_Number)
{
    return QStringLiteral("%1/frame_%2.png").arg(i_Folder).arg(i_Number, 5, 10, QLatin1Char('0'));
}

// Frame n: the covering benchmark's picture moved n * 16 pixels to the left,
// so that every frame differs; written once at quality 80 and kept.
bool MakeFrames(const Options& i_Options)
{
    QDir().mkpath(i_Options.framesFolder);
    const QImage base = SyntheticPictures::GradientNoise(kFrame.width(), kFrame.height());
    ProgressToken progress;
    std::atomic<bool> failed{false};
    ParallelExport::ForEachIndex(i_Options.frames, progress, [&](int i_Index) {
        const QString path = FramePath(i_Options.framesFolder, i_Index + 1);
        if (QFileInfo(path).size() > 0)
            return;
        QImage frame(base.size(), base.format());
        const int shift = (i_Index * 16) % base.width();
        for (int y = 0; y < base.height(); ++y) {
            const uchar* from = base.constScanLine(y);
            uchar* to = frame.scanLine(y);
            const size_t tail = size_t(base.width() - shift) * 4;
            std::memcpy(to, from + size_t(shift) * 4, tail);
            std::memcpy(to + tail, from, size_t(shift) * 4);
        }
        PngEncoder encoder;
        QFile file(path + QStringLiteral(".part"));
        if (!file.open(QIODevice::WriteOnly) || !encoder.encodeTo(frame, 80, file)) {
            failed = true;
            return;
        }
        file.close();
        QFile::rename(path + QStringLiteral(".part"), path);
    });
    return !failed;
}

bool WriteConfiguration(const QString& i_Path, int i_Quality, const QString& i_Picture)
{
    return WriteCoveringWall(i_Path, kColumns, kRows, QSize(kOutputW, kOutputH), kCovering, i_Quality, i_Picture);
}

struct Child
{
    bool ok = false;
    qint64 peakKiB = 0;
};

// Runs i_Arguments (the program first) to its end, its output dropped.
Child Run(const QStringList& i_Arguments)
{
    ProgramArguments arguments(i_Arguments);
    char** argv = arguments.argv();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Child child;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
        child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        child.peakKiB = usage.ru_maxrss;
    }
    return child;
}

// Removes every PNG file in place under i_Folder while i_Running holds, as a
// player taking the frames away: only final names, never a file still being
// written under a temporary one.
void Reap(const QString& i_Folder, const std::atomic<bool>& i_Running)
{
    while (i_Running.load()) {
        QDirIterator files(i_Folder, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            QFile::remove(files.next());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct Measure
{
    double seconds = 0;
    qint64 peakKiB = 0;
    bool ok = true;
};

Measure RunSide(const QString& i_Side, const Options& i_Options, const QString& i_Config, const QString& i_Out)
{
    QDir(i_Out).removeRecursively();
    QDir().mkpath(i_Out);
    ::sync();
    std::atomic<bool> running{true};
    std::thread reaper;
    if (!i_Options.disk)
        reaper = std::thread([&] { Reap(i_Out, running); });
    Measure measure;
    QElapsedTimer timer;
    timer.start();
    if (i_Side == QLatin1String("per-frame")) {
        for (int number = 1; number <= i_Options.frames && measure.ok; ++number) {
            const QString folder = QStringLiteral("%1/%2").arg(i_Out).arg(number, 5, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            const Child child = Run({i_Options.perFrameProgram.isEmpty() ? i_Options.program : i_Options.perFrameProgram,
                                     QStringLiteral("--image"),
                                     FramePath(i_Options.framesFolder, number), i_Config, folder});
            measure.ok = child.ok;
            measure.peakKiB = std::max(measure.peakKiB, child.peakKiB);
        }
    } else if (i_Side == QLatin1String("sequence")) {
        const Child child = Run({i_Options.program, QStringLiteral("--sequence"), i_Options.framesFolder,
                                 QStringLiteral("--frames"), QStringLiteral("1-%1").arg(i_Options.frames), i_Config,
                                 i_Out});
        measure.ok = child.ok;
        measure.peakKiB = child.peakKiB;
    } else {
        const Child child = Run({QCoreApplication::applicationFilePath(), QStringLiteral("--vips-child"),
                                 QString::number(i_Options.frames), QString::number(i_Options.quality),
                                 i_Options.framesFolder, i_Out});
        measure.ok = child.ok;
        measure.peakKiB = child.peakKiB;
    }
    measure.seconds = timer.nsecsElapsed() / 1e9;
    running = false;
    if (reaper.joinable())
        reaper.join();
    QDir(i_Out).removeRecursively();
    return measure;
}

#ifdef SLICORA_HAVE_VIPS
// The libvips peer: every frame resized onto the screen, then each output
// cropped and saved into its folder, numbered as the frame.
int RunVipsChild(int i_Frames, int i_Quality, const QString& i_Frames_Folder, const QString& i_Out)
{
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    if (!VipsPeer::Start("bench_sequence", threads))
        return 2;
    Covering::SeamTable seams{};
    seams.fill(kCovering);
    const Covering::SeamTable sums = Covering::CoveringSums(seams);
    const QSize screen(Covering::CoveredLength(kColumns, kOutputW, seams), Covering::CoveredLength(kRows, kOutputH, seams));
    VipsPeer peer;
    for (int number = 1; number <= i_Frames; ++number) {
        QVector<VipsPeer::Output> outputs;
        for (int column = 0; column < kColumns; ++column) {
            for (int row = 0; row < kRows; ++row) {
                const QString name = QStringLiteral("wall_%1_%2").arg(column).arg(row);
                if (number == 1)
                    QDir().mkpath(i_Out + QLatin1Char('/') + name);
                outputs.append({QRect(Covering::OutputStart(column, kOutputW, sums),
                                      Covering::OutputStart(row, kOutputH, sums), kOutputW, kOutputH),
                                QStringLiteral("%1/%2/%2_%3.png").arg(i_Out, name).arg(number, 5, 10, QLatin1Char('0'))});
            }
        }
        if (!peer.prepare(FramePath(i_Frames_Folder, number), VipsPeer::Resize::Linear, screen, QPoint(0, 0), screen)
            || !peer.save(outputs, PngEncoder::ZlibLevel(i_Quality), threads)) {
            std::fprintf(stderr, "libvips: %s\n", qPrintable(peer.error()));
            return 3;
        }
    }
    return 0;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("--make-frames")) {
        Options options;
        options.frames = args.value(2).toInt();
        options.framesFolder = args.value(3);
        return MakeFrames(options) ? 0 : 1;
    }
    if (args.value(1) == QLatin1String("--vips-child")) {
#ifdef SLICORA_HAVE_VIPS
        return RunVipsChild(args.value(2).toInt(), args.value(3).toInt(), args.value(4), args.value(5));
#else
        return 2;
#endif
    }
    Options options;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--frames"))
            options.frames = args.value(++i).toInt();
        else if (arg == QLatin1String("--repeat"))
            options.repeat = args.value(++i).toInt();
        else if (arg == QLatin1String("--quality"))
            options.quality = args.value(++i).toInt();
        else if (arg == QLatin1String("--frames-folder"))
            options.framesFolder = args.value(++i);
        else if (arg == QLatin1String("--out"))
            options.out = args.value(++i);
        else if (arg == QLatin1String("--disk"))
            options.disk = true;
        else if (arg == QLatin1String("--program"))
            options.program = args.value(++i);
        else if (arg == QLatin1String("--per-frame-program"))
            options.perFrameProgram = args.value(++i);
        else if (arg == QLatin1String("--sides"))
            options.sides = args.value(++i).split(QLatin1Char(','));
    }
#ifndef SLICORA_HAVE_VIPS
    options.sides.removeAll(QStringLiteral("vips"));
#endif
    std::printf("%d frames of %d x %d into %d x %d outputs of %d x %d, covering %d, quality %d; %d threads; "
                "outputs %s\n",
                options.frames, kFrame.width(), kFrame.height(), kColumns, kRows, kOutputW, kOutputH, kCovering,
                options.quality, UsableProcessors(),
                options.disk ? qPrintable(options.out + QStringLiteral(" (kept)"))
                             : qPrintable(options.out + QStringLiteral(" (taken away as they come)")));
    std::fflush(stdout);
    // Made by a child: a child's peak counts what it shares of this
    // process at its start, which stays small so.
    if (!Run({QCoreApplication::applicationFilePath(), QStringLiteral("--make-frames"), QString::number(options.frames),
              options.framesFolder})
             .ok) {
        std::fprintf(stderr, "the frames could not be written into %s\n", qPrintable(options.framesFolder));
        return 1;
    }
    const QString config = options.framesFolder + QStringLiteral("/wall.dat");
    if (!WriteConfiguration(config, options.quality, FramePath(options.framesFolder, 1)))
        return 1;

    QMap<QString, QVector<Measure>> runs;
    for (int run = 0; run < options.repeat; ++run) {
        // The sides take turns, starting with another one each run.
        for (int s = 0; s < options.sides.size(); ++s) {
            const QString side = options.sides.at((s + run) % options.sides.size());
            const Measure measure = RunSide(side, options, config, options.out + QLatin1Char('/') + side);
            runs[side].append(measure);
            std::printf("run %d %-9s %8.2f s  %6.2f frames/s  peak %lld MiB%s\n", run + 1, qPrintable(side),
                        measure.seconds, options.frames / measure.seconds, measure.peakKiB / 1024,
                        measure.ok ? "" : "  FAILED");
            std::fflush(stdout);
        }
    }
    const auto median = [&](const QString& i_Side) {
        QVector<double> seconds;
        for (const Measure& measure : runs.value(i_Side))
            seconds.append(measure.seconds);
        std::sort(seconds.begin(), seconds.end());
        return seconds.isEmpty() ? 0.0 : seconds.at(seconds.size() / 2);
    };
    std::printf("\n| side | s (median of %d) | frames/s | sequence vs side |\n|---|---|---|---|\n", options.repeat);
    const double ours = median(QStringLiteral("sequence"));
    for (const QString& side : options.sides) {
        const double seconds = median(side);
        std::printf("| %s | %.2f | %.2f | %.2f x |\n", qPrintable(side), seconds, options.frames / seconds,
                    ours > 0 ? seconds / ours : 0.0);
    }
    return 0;
}

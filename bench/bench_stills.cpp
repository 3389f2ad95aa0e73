// A still picture sliced as a user runs it: `slicora-export` and the libvips
// peer each as a whole process (start, the PNG source's decode, the export,
// exit), the sides taking turns, every case several times.
//
// bench_stills [--repeat R] [--program PATH] [--work DIR] [--cases a,b,...]
//              [--cpus LIST] [--baseline PATH]
//
// --baseline runs another build's slicora-export (the one before a change)
// as a side of its own, alternating with the others.
//
// Cases (each on all CPUs this process may use, then under --cpus, 0,1 by
// default, as taskset would run it):
//   empty    8 x 4 outputs of 1920 x 1080 (covering 100) from a 5120 x 2880
//            PNG at quality 100, into a folder emptied before each run
//   over     the same over the files of the side's own previous run
//   q50      the same at quality 50 into an emptied folder; the peer with
//            each of its row filters, its faster one counting
//   large    6 x 6 outputs of 4096 x 4096 (covering 100) over old files
// The export-only figures run the same processes from a source that takes
// no decode (a BMP for slicora-export, libvips's own mapped .v file for the
// peer). The first case's limit is measured from its parts: a process that
// only starts and ends (`slicora-export --version`), one that also decodes
// the PNG as the program does, and the bottom row's share of the export.
#include "BenchRuns.h"
#include "SyntheticPictures.h"
#include "engine/covering/CoveringGeometry.h"
#include "engine/covering/CoveringSetup.h"
#include "engine/export/PngEncoder.h"
#include "engine/picture/PictureLoader.h"
#include "engine/platform/UsableProcessors.h"

#ifdef SLICORA_HAVE_VIPS
#include "VipsPeer.h"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Wall
{
    int columns = 8;
    int rows = 4;
    QSize output{1920, 1080};
    int covering = 100;
};

struct Case
{
    QString name;
    Wall wall;
    int quality = 100;
    bool over = false; // over the files of the previous run
    double target = 0; // slicora-export's speed-up over the peer asked for
};

struct Options
{
    int repeat = 5;
    QString program = QStringLiteral(SLICORA_EXPORT_PROGRAM);
    QString work = QDir::tempPath() + QStringLiteral("/slicora-bench-stills");
    QStringList cases{QStringLiteral("empty"), QStringLiteral("over"), QStringLiteral("q50"), QStringLiteral("large")};
    QString cpus = QStringLiteral("0,1");
    QString baseline; // another build's slicora-export, run as a third side
};

constexpr QSize kPicture(5120, 2880);

QString Spread(const std::vector<double>& i_Values)
{
    if (i_Values.empty())
        return QStringLiteral("-");
    const auto range = std::minmax_element(i_Values.begin(), i_Values.end());
    return QStringLiteral("%1 s (%2 - %3)")
        .arg(Median(i_Values), 0, 'f', 3)
        .arg(*range.first, 0, 'f', 3)
        .arg(*range.second, 0, 'f', 3);
}

QByteArray LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

// i_Cpus ("0,1", "2-5") as a mask; empty for none.
bool ParseCpus(const QString& i_Cpus, cpu_set_t& o_Set)
{
    CPU_ZERO(&o_Set);
    for (const QString& part : i_Cpus.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        const int first = ends.value(0).toInt();
        const int last = ends.size() > 1 ? ends.value(1).toInt() : first;
        for (int cpu = first; cpu <= last && cpu < CPU_SETSIZE; ++cpu)
            CPU_SET(cpu, &o_Set);
    }
    return CPU_COUNT(&o_Set) > 0;
}

// Runs i_Arguments (the program first) to its end, its output dropped, on
// i_Cpus where given; the seconds it took, or -1 where it failed.
double RunProcess(const QStringList& i_Arguments, const cpu_set_t* i_Cpus)
{
    ProgramArguments arguments(i_Arguments);
    char** argv = arguments.argv();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (i_Cpus && ::sched_setaffinity(0, sizeof(cpu_set_t), i_Cpus) != 0)
            ::_exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, 1);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void EmptyFolder(const QString& i_Folder)
{
    QDir(i_Folder).removeRecursively();
    QDir().mkpath(i_Folder);
}

#ifdef SLICORA_HAVE_VIPS
// The peer as a whole process: the picture resized onto the covered screen
// (linear kernel) in memory, each output cropped and saved with pngsave at the
// export's zlib level, on as many threads as the program would use.
int RunPeer(const QStringList& i_Args)
{
    // --peer PICTURE COLUMNS ROWS WIDTH HEIGHT COVERING QUALITY FILTER OUT
    const QString picture = i_Args.value(2);
    const int columns = i_Args.value(3).toInt();
    const int rows = i_Args.value(4).toInt();
    const QSize output(i_Args.value(5).toInt(), i_Args.value(6).toInt());
    Covering::SeamTable seams{};
    seams.fill(i_Args.value(7).toInt());
    const int quality = i_Args.value(8).toInt();
    const QByteArray filter = i_Args.value(9).toLatin1();
    const QString out = i_Args.value(10);
    const int threads = UsableProcessors();
    if (!VipsPeer::Start("bench_stills", threads))
        return 2;
    const Covering::SeamTable sums = Covering::CoveringSums(seams);
    const QSize screen(Covering::CoveredLength(columns, output.width(), seams),
                       Covering::CoveredLength(rows, output.height(), seams));
    QVector<VipsPeer::Output> outputs;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row)
            outputs.append({QRect(Covering::OutputStart(column, output.width(), sums),
                                  Covering::OutputStart(row, output.height(), sums), output.width(), output.height()),
                            QStringLiteral("%1/wall_%2_%3.png").arg(out).arg(column).arg(row)});
    }
    VipsPeer peer;
    if (!peer.prepare(picture, VipsPeer::Resize::Linear, screen, QPoint(0, 0), screen)
        || !peer.save(outputs, PngEncoder::ZlibLevel(quality), threads, filter.constData())) {
        std::fprintf(stderr, "libvips: %s\n", qPrintable(peer.error()));
        return 3;
    }
    return 0;
}
#endif

// A process that decodes the picture as the program does and ends.
int RunDecode(const QString& i_Picture)
{
    const PictureLoader::Result result = PictureLoader::Load(i_Picture);
    // As the program holds it to its end.
    return result.image.isNull() ? 1 : 0;
}

struct Sources
{
    QString png, bmp, native;
};

bool MakeSources(const QString& i_Folder, Sources& o_Sources)
{
    QDir().mkpath(i_Folder);
    o_Sources.png = i_Folder + QStringLiteral("/picture.png");
    o_Sources.bmp = i_Folder + QStringLiteral("/picture.bmp");
    o_Sources.native = i_Folder + QStringLiteral("/picture.v");
    if (QFileInfo::exists(o_Sources.png) && QFileInfo::exists(o_Sources.bmp)
#ifdef SLICORA_HAVE_VIPS
        && QFileInfo::exists(o_Sources.native)
#endif
    )
        return true;
    const QImage picture = SyntheticPictures::GradientNoise(kPicture.width(), kPicture.height());
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (!picture.save(o_Sources.bmp))
        return false;
#ifdef SLICORA_HAVE_VIPS
    // As image editors save: zlib level 6, libpng's adaptive row filters.
    return VipsPeer::SavePng(rgb.constBits(), rgb.width(), rgb.height(), o_Sources.png, 6, "all")
        && VipsPeer::SaveNative(rgb.constBits(), rgb.width(), rgb.height(), o_Sources.native);
#else
    return picture.save(o_Sources.png, "PNG");
#endif
}

struct Side
{
    QString name;
    std::function<QStringList(const QString& i_Out)> command;
    std::vector<double> seconds;
};

// Runs every side i_Repeat times, taking turns (the first side first in even
// rounds, last in odd ones); each side has a folder of its own.
bool Measure(std::vector<Side>& io_Sides, const QString& i_Work, bool i_Over, int i_Repeat, const cpu_set_t* i_Cpus)
{
    for (size_t s = 0; s < io_Sides.size(); ++s) {
        const QString folder = i_Work + QStringLiteral("/out-%1").arg(s);
        EmptyFolder(folder);
        if (i_Over && RunProcess(io_Sides[s].command(folder), i_Cpus) < 0)
            return false;
    }
    for (int round = 0; round < i_Repeat; ++round) {
        for (size_t turn = 0; turn < io_Sides.size(); ++turn) {
            const size_t s = round % 2 ? io_Sides.size() - 1 - turn : turn;
            const QString folder = i_Work + QStringLiteral("/out-%1").arg(s);
            if (!i_Over)
                EmptyFolder(folder);
            // Every run starts with the disk settled: none waits for another's writeback.
            ::sync();
            const double seconds = RunProcess(io_Sides[s].command(folder), i_Cpus);
            if (seconds < 0)
                return false;
            io_Sides[s].seconds.push_back(seconds);
        }
    }
    for (size_t s = 0; s < io_Sides.size(); ++s)
        QDir(i_Work + QStringLiteral("/out-%1").arg(s)).removeRecursively();
    return true;
}

QStringList PeerCommand(const QString& i_Picture, const Case& i_Case, const char* i_Filter, const QString& i_Out)
{
    return {QCoreApplication::applicationFilePath(),
            QStringLiteral("--peer"),
            i_Picture,
            QString::number(i_Case.wall.columns),
            QString::number(i_Case.wall.rows),
            QString::number(i_Case.wall.output.width()),
            QString::number(i_Case.wall.output.height()),
            QString::number(i_Case.wall.covering),
            QString::number(i_Case.quality),
            QString::fromLatin1(i_Filter),
            i_Out};
}

int Run(const QStringList& i_Args)
{
    Options options;
    for (int i = 1; i < i_Args.size(); ++i) {
        const QString& arg = i_Args.at(i);
        if (arg == QLatin1String("--repeat"))
            options.repeat = qMax(1, i_Args.value(++i).toInt());
        else if (arg == QLatin1String("--program"))
            options.program = i_Args.value(++i);
        else if (arg == QLatin1String("--work"))
            options.work = i_Args.value(++i);
        else if (arg == QLatin1String("--cases"))
            options.cases = i_Args.value(++i).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (arg == QLatin1String("--cpus"))
            options.cpus = i_Args.value(++i);
        else if (arg == QLatin1String("--baseline"))
            options.baseline = i_Args.value(++i);
    }
    const std::vector<Case> all{
        {QStringLiteral("empty"), Wall(), 100, false, 2.4},
        {QStringLiteral("over"), Wall(), 100, true, 2.0},
        {QStringLiteral("q50"), Wall(), 50, false, 2.5},
        {QStringLiteral("large"), Wall{6, 6, QSize(4096, 4096), 100}, 100, true, 2.0},
    };
    Sources sources;
    if (!MakeSources(options.work, sources)) {
        std::fprintf(stderr, "bench_stills: the source pictures could not be written into %s\n",
                     qPrintable(options.work));
        return 1;
    }
    cpu_set_t few;
    if (!ParseCpus(options.cpus, few)) {
        std::fprintf(stderr, "bench_stills: no CPUs in %s\n", qPrintable(options.cpus));
        return 1;
    }
    std::printf("bench_stills: nproc %ld, usable processors %d, load average at start %s; medians of %d runs "
                "(fastest - slowest), sides taking turns\n",
                sysconf(_SC_NPROCESSORS_ONLN), UsableProcessors(), LoadAverage().constData(), options.repeat);
    std::printf("source %d x %d PNG (libvips, zlib level 6, adaptive filters, %.1f MB); program %s%s%s\n\n",
                kPicture.width(), kPicture.height(), QFileInfo(sources.png).size() / 1e6,
                qPrintable(options.program), options.baseline.isEmpty() ? "" : ", baseline ",
                qPrintable(options.baseline));
    const QByteArray baselineColumns = options.baseline.isEmpty() ? "" : " baseline | baseline / export |";
    const QByteArray baselineRule = options.baseline.isEmpty() ? "" : "---|---|";
    std::printf("| case | CPUs | slicora-export | libvips peer | peer / export |%s target | |\n|---|---|---|---|---|%s---|---|\n",
                baselineColumns.constData(), baselineRule.constData());
    std::fflush(stdout);
    QStringList exportOnly;
    double bmpEmpty = 0;
    for (const bool pinned : {false, true}) {
        const cpu_set_t* cpus = pinned ? &few : nullptr;
        for (const Case& c : all) {
            if (!options.cases.contains(c.name))
                continue;
            const QString config = options.work + QStringLiteral("/%1.dat").arg(c.name);
            if (!WriteCoveringWall(config, c.wall.columns, c.wall.rows, c.wall.output, c.wall.covering, c.quality,
                                   sources.png))
                return 1;
            for (const bool decoded : {true, false}) {
                const QString exportSource = decoded ? sources.png : sources.bmp;
                std::vector<Side> sides{
                    {QStringLiteral("slicora-export"),
                     [&](const QString& i_Out) {
                         return QStringList{options.program, QStringLiteral("--image"), exportSource, config, i_Out};
                     },
                     {}}};
#ifdef SLICORA_HAVE_VIPS
                const QString peerSource = decoded ? sources.png : sources.native;
                for (const char* filter : c.quality == 100 ? std::vector<const char*>{"none"}
                                                           : std::vector<const char*>{"none", "all"}) {
                    sides.push_back({QStringLiteral("libvips, filter %1").arg(QLatin1String(filter)),
                                     [&, filter](const QString& i_Out) {
                                         return PeerCommand(peerSource, c, filter, i_Out);
                                     },
                                     {}});
                }
#endif
                const size_t peers = sides.size() - 1;
                if (!options.baseline.isEmpty())
                    sides.push_back({QStringLiteral("baseline"),
                                     [&](const QString& i_Out) {
                                         return QStringList{options.baseline, QStringLiteral("--image"), exportSource,
                                                            config, i_Out};
                                     },
                                     {}});
                if (!Measure(sides, options.work, c.over, options.repeat, cpus)) {
                    std::fprintf(stderr, "bench_stills: a run of %s failed\n", qPrintable(c.name));
                    return 1;
                }
                size_t best = 1;
                for (size_t s = 2; s <= peers; ++s) {
                    if (Median(sides[s].seconds) < Median(sides[best].seconds))
                        best = s;
                }
                const double mine = Median(sides[0].seconds);
                const double peer = peers > 0 ? Median(sides[best].seconds) : 0;
                const double ratio = mine > 0 ? peer / mine : 0;
                const double target = pinned ? 1.5 : c.target;
                const QString cpuText = pinned ? options.cpus : QString::number(UsableProcessors());
                QString peerText = peers > 0 ? Spread(sides[best].seconds) : QStringLiteral("-");
                if (peers > 1)
                    peerText += QStringLiteral(", %1").arg(sides[best].name.mid(9));
                QString row = QStringLiteral("| %1 | %2 | %3 | %4 | %5 x |")
                                  .arg(c.name, cpuText, Spread(sides[0].seconds), peerText)
                                  .arg(ratio, 0, 'f', 2);
                if (!options.baseline.isEmpty())
                    row += QStringLiteral(" %1 | %2 x |")
                               .arg(Spread(sides.back().seconds))
                               .arg(mine > 0 ? Median(sides.back().seconds) / mine : 0, 0, 'f', 2);
                if (decoded) {
                    std::printf("%s %.1f x | %s |\n", qPrintable(row), target, ratio >= target ? "met" : "missed");
                    std::fflush(stdout);
                } else {
                    exportOnly.append(row);
                    if (!pinned && c.name == QLatin1String("empty"))
                        bmpEmpty = mine;
                }
            }
        }
    }
    std::printf("\nExport only, whole processes from a source that takes no decode (slicora-export: the same "
                "picture as BMP; the peer: libvips's own .v file, mapped):\n\n");
    std::printf("| case | CPUs | slicora-export | libvips peer | peer / export |%s\n|---|---|---|---|---|%s\n",
                baselineColumns.constData(), baselineRule.constData());
    for (const QString& row : exportOnly)
        std::printf("%s\n", qPrintable(row));

    if (options.cases.contains(QStringLiteral("empty"))) {
        // The limit of the first case from its parts.
        std::vector<Side> parts{
            {QStringLiteral("start and exit"),
             [&](const QString&) { return QStringList{options.program, QStringLiteral("--version")}; },
             {}},
            {QStringLiteral("start, decode, exit"),
             [&](const QString&) {
                 return QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--decode"), sources.png};
             },
             {}}};
        if (!Measure(parts, options.work, false, options.repeat, nullptr))
            return 1;
        const Wall wall;
        const double startExit = Median(parts[0].seconds);
        const double decode = Median(parts[1].seconds);
        // The bottom row's outputs need the picture's last rows: their share of
        // the export (without start and exit) follows the decode.
        const double tail = qMax(0.0, bmpEmpty - startExit) / wall.rows;
        std::printf("\nLimit of `empty` on all CPUs: start and exit %s; start, decode (the program's loader) and exit "
                    "%s; the bottom row's share of the export from the BMP %.3f s; limit %.3f s\n",
                    qPrintable(Spread(parts[0].seconds)), qPrintable(Spread(parts[1].seconds)), tail, decode + tail);
    }
    std::printf("\nload average at the end %s\n", LoadAverage().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The children inherit it: Qt's warning of a missing one is not the benchmark's.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = QFile::encodeName(QDir::tempPath()) + "/slicora-bench-stills-runtime";
        ::mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QGuiApplication application(argc, argv);
    SizeGlobalThreadPool();
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("--decode"))
        return RunDecode(args.value(2));
#ifdef SLICORA_HAVE_VIPS
    if (args.value(1) == QLatin1String("--peer"))
        return RunPeer(args);
#endif
    return Run(args);
}

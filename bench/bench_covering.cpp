// Covering page: Refresh and export of a big wall, against the straightforward
// single-threaded way (scale the whole picture, cut, compose, save one file
// after the other), measured in the same run. Each side runs in a child
// process of its own, so each peak memory is its own.
//
//   bench_covering [--picture PATH] [--repeat N] [--large] [--keep DIR]
//   bench_covering --blend [--picture PATH] [--repeat N]
//   bench_covering --grown [--picture PATH] [--keep DIR]
//   bench_covering --turned [--picture PATH] [--repeat N]
//
// --blend measures only the page with edge blending off and on (black
// level 8, so every pixel is touched), on all cores, the two taking turns.
// --grown measures only the page's CPU time per output as the wall grows.
// --turned measures only the page's exports with the panels unturned and
// turned a quarter, taking turns, with the peak memory of each export alone.
//
// Where libvips was found at configure time, its peer runs beside them: one
// libvips process, the picture resized (linear) to the covered size and held
// in memory, each output cropped and saved with pngsave at the same zlib
// level, as RGBA, the outputs spread over the same number of threads.
//
// Without --picture (or where its file does not exist yet) a 5120 x 2880
// picture of gradients and noise is made.
// Each side runs N times (3 by default), the two sides taking turns so that
// other load on the machine falls on both; each step's median is shown.
// Each side exports at quality 100 twice, into a folder with no files and
// then over its own files (those of its last run, from its second run on),
// then at quality 50 over those.
// --large also runs walls of 4096 x 4096 outputs (8 x 4 and 6 x 6; several GB
// of disk for the files), the page in full and, of the baseline, only the
// placed picture it would need.
#include "SyntheticPictures.h"
#include "engine/covering/CoveringBlend.h"
#include "engine/covering/CoveringGeometry.h"
#include "engine/covering/CoveringSetup.h"
#include "engine/export/PngEncoder.h"
#include "engine/platform/UsableProcessors.h"
#include "pages/covering/PageCoveringOption.h"
#include "support/ImageDifference.h"
#ifdef SLICORA_HAVE_VIPS
#include "VipsPeer.h"
#endif

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include <sys/resource.h>

namespace {

struct Workload
{
    int columns = 8;
    int rows = 4;
    int outputW = 1920;
    int outputH = 1080;
    int covering = 100;
};

// Peak resident memory of this process, in bytes (Linux).
qint64 StatusBytes(const char* i_Key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(i_Key))
            return line.mid(int(strlen(i_Key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
qint64 PeakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// CPU time of every thread of this process so far, user and system, in seconds.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(QElapsedTimer& io_Timer)
{
    const double seconds = io_Timer.nsecsElapsed() / 1e9;
    io_Timer.restart();
    return seconds;
}

void Report(const char* i_Key, double i_Value)
{
    std::printf("%s=%.6f\n", i_Key, i_Value);
    std::fflush(stdout);
}

// Where each side first exports at quality 100 into a folder with no files
// (i_Out/new, emptied untimed), before it replaces its files in i_Out: a file
// renamed or rewritten over another is written out to disk by the file
// system as it replaces it, which bounds both sides by the disk.
QString EmptiedFolder(const QString& i_Out)
{
    const QString folder = i_Out + QStringLiteral("/new");
    QDir().mkpath(folder);
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.png")}, QDir::Files))
        dir.remove(name);
    return folder;
}

// The exports each side times, in this order.
struct ExportStep
{
    int quality;
    const char* key;
    bool intoEmptyFolder;
};
const ExportStep kExportSteps[] = {{100, "export100new", true}, {100, "export100", false}, {50, "export50", false}};

// The page, as the user drives it: load, set the wall, Refresh, export.
// Forgets the process's peak so far (Linux), so the next peak is that of
// what follows.
void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

int RunPage(const QString& i_Picture, const Workload& i_Wall, const QString& i_Out, bool i_Blend = false,
            int i_Rotation = -1)
{
    PAGE_COVERING_OPTION page;
    page.resize(1183, 830);
    page.show();
    QApplication::processEvents();
    QElapsedTimer decode;
    decode.start();
    if (!page.loadImage(i_Picture))
        return 2;
    Report("decode", Seconds(decode));
    std::printf("peakdecode=%lld\n", PeakResidentBytes());
    std::printf("rssdecode=%lld\n", StatusBytes("VmRSS:"));
    auto box = [&](const char* i_Name) { return page.findChild<QSpinBox*>(QLatin1String(i_Name)); };
    box("spinBoxScreenW")->setValue(i_Wall.columns);
    box("spinBoxScreenH")->setValue(i_Wall.rows);
    box("spinBoxOutputWidth")->setValue(i_Wall.outputW);
    box("spinBoxOutputHeight")->setValue(i_Wall.outputH);
    // The boxes hold columns and rows to 12 together: a wall they lower
    // would be measured as another one.
    if (box("spinBoxScreenW")->value() != i_Wall.columns || box("spinBoxScreenH")->value() != i_Wall.rows) {
        std::printf("failed=the page holds no %d x %d wall\n", i_Wall.columns, i_Wall.rows);
        return 5;
    }
    for (int seam = 1; seam < i_Wall.columns; ++seam)
        box(qPrintable(QStringLiteral("spinBoxCoveringHorizontal%1").arg(seam)))->setValue(i_Wall.covering);
    for (int seam = 1; seam < i_Wall.rows; ++seam)
        box(qPrintable(QStringLiteral("spinBoxCoveringVertical%1").arg(seam)))->setValue(i_Wall.covering);
    auto* quality = page.findChild<QSlider*>(QStringLiteral("horizontalSliderQuality"));
    const bool turns = i_Rotation >= 0;
    if (turns) {
        auto* rotation = page.findChild<QComboBox*>(QStringLiteral("comboBoxOutputRotation"));
        const int index = rotation->findData(i_Rotation);
        rotation->setCurrentIndex(index);
        QMetaObject::invokeMethod(&page, "on_comboBoxOutputRotation_activated", Q_ARG(int, index));
        if (page.GetSetup().outputRotation != i_Rotation)
            return 6;
    }
    if (i_Blend) {
        page.findChild<QCheckBox*>(QStringLiteral("checkBoxBlend"))->setChecked(true);
        box("spinBoxBlendBlackLevel")->setValue(8);
    }

    QElapsedTimer timer;
    timer.start();
    page.RefreshResult();
    Report("refresh", Seconds(timer));
    std::printf("peakrefresh=%lld\n", PeakResidentBytes());
    // The images are rendered again as they are written; asking for them
    // here would hold them all and count in the peak.
    if (page.PreviewItems().isEmpty())
        return 3;
    std::printf("placed=%dx%d\n", page.ImgOnScreenSize().width(), page.ImgOnScreenSize().height());
    quality->setValue(100);
    const QString empty = EmptiedFolder(i_Out);
    if (turns)
        ResetPeak();
    timer.restart();
    const bool fresh = page.ExportOutputImages(empty).succeeded();
    Report("export100new", Seconds(timer));
    if (turns) {
        std::printf("peakexport100new=%lld\n", PeakResidentBytes());
        ResetPeak();
    }
    double cpu = CpuSeconds();
    timer.restart();
    const bool best = page.ExportOutputImages(i_Out).succeeded();
    Report("export100", Seconds(timer));
    Report("cpu100", CpuSeconds() - cpu);
    std::printf("peak100=%lld\n", PeakResidentBytes());
    quality->setValue(50);
    if (turns)
        ResetPeak();
    cpu = CpuSeconds();
    timer.restart();
    const bool smallest = page.ExportOutputImages(i_Out).succeeded();
    Report("export50", Seconds(timer));
    Report("cpu50", CpuSeconds() - cpu);
    if (turns)
        std::printf("peakexport50=%lld\n", PeakResidentBytes());
    std::printf("peak=%lld\n", PeakResidentBytes());
    return fresh && best && smallest ? 0 : 4;
}

// The straightforward way, written out here: the placed picture in full.
int RunBaseline(const QString& i_Picture, const Workload& i_Wall, const QString& i_Out, bool i_PlaceOnly)
{
    const QImage picture(i_Picture);
    if (picture.isNull())
        return 2;
    Covering::SeamTable seams{};
    seams.fill(i_Wall.covering);
    const Covering::SeamTable sums = Covering::CoveringSums(seams);
    const int screenW = Covering::CoveredLength(i_Wall.columns, i_Wall.outputW, seams);
    const int screenH = Covering::CoveredLength(i_Wall.rows, i_Wall.outputH, seams);

    QElapsedTimer timer;
    timer.start();
    QVector<QImage> outputs;
    {
        const QImage placed = picture.scaled(screenW, screenH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
        if (placed.isNull()) {
            std::printf("failed=placed picture of %d x %d cannot be held\n", screenW, screenH);
            std::printf("peak=%lld\n", PeakResidentBytes());
            return 3;
        }
        if (i_PlaceOnly) {
            Report("placed", Seconds(timer));
            return 0;
        }
        for (int column = 0; column < i_Wall.columns; ++column) {
            for (int row = 0; row < i_Wall.rows; ++row) {
                const QRect rect(Covering::OutputStart(column, i_Wall.outputW, sums),
                                 Covering::OutputStart(row, i_Wall.outputH, sums), i_Wall.outputW, i_Wall.outputH);
                QImage output(i_Wall.outputW, i_Wall.outputH, QImage::Format_ARGB32);
                output.fill(Qt::white);
                QPainter painter(&output);
                painter.drawImage(0, 0, placed.copy(rect));
                painter.end();
                // The preview cell, as Refresh makes one.
                output.scaled(140, 78, Qt::IgnoreAspectRatio, Qt::FastTransformation);
                outputs.append(output);
            }
        }
    }
    Report("refresh", Seconds(timer));
    const QString empty = EmptiedFolder(i_Out);
    for (const ExportStep& step : kExportSteps) {
        const QString folder = step.intoEmptyFolder ? empty : i_Out;
        timer.restart();
        int index = 0;
        for (int column = 0; column < i_Wall.columns; ++column) {
            for (int row = 0; row < i_Wall.rows; ++row) {
                outputs.at(index++).save(QStringLiteral("%1/picture_%2_%3.png").arg(folder).arg(column).arg(row),
                                         "PNG", step.quality);
            }
        }
        Report(step.key, Seconds(timer));
    }
    std::printf("peak=%lld\n", PeakResidentBytes());
    return 0;
}

#ifdef SLICORA_HAVE_VIPS
// The libvips peer: Refresh is the screen image made and held, the exports
// the crops saved.
int RunVips(const QString& i_Picture, const Workload& i_Wall, const QString& i_Out, int i_Threads)
{
    if (!VipsPeer::Start("bench_covering", i_Threads))
        return 2;
    Covering::SeamTable seams{};
    seams.fill(i_Wall.covering);
    const Covering::SeamTable sums = Covering::CoveringSums(seams);
    const QSize screen(Covering::CoveredLength(i_Wall.columns, i_Wall.outputW, seams),
                       Covering::CoveredLength(i_Wall.rows, i_Wall.outputH, seams));
    QVector<VipsPeer::Output> outputs;
    for (int column = 0; column < i_Wall.columns; ++column) {
        for (int row = 0; row < i_Wall.rows; ++row) {
            outputs.append({QRect(Covering::OutputStart(column, i_Wall.outputW, sums),
                                  Covering::OutputStart(row, i_Wall.outputH, sums), i_Wall.outputW, i_Wall.outputH),
                            QStringLiteral("%1/picture_%2_%3.png").arg(i_Out).arg(column).arg(row)});
        }
    }
    VipsPeer peer;
    QElapsedTimer timer;
    timer.start();
    if (!peer.prepare(i_Picture, VipsPeer::Resize::Linear, screen, QPoint(0, 0), screen)) {
        std::fprintf(stderr, "libvips: %s\n", qPrintable(peer.error()));
        return 3;
    }
    Report("refresh", Seconds(timer));
    QVector<VipsPeer::Output> fresh = outputs;
    const QString empty = EmptiedFolder(i_Out);
    for (VipsPeer::Output& output : fresh)
        output.path = empty + output.path.mid(i_Out.size());
    for (const ExportStep& step : kExportSteps) {
        timer.restart();
        if (!peer.save(step.intoEmptyFolder ? fresh : outputs, PngEncoder::ZlibLevel(step.quality), i_Threads)) {
            std::fprintf(stderr, "libvips: %s\n", qPrintable(peer.error()));
            return 4;
        }
        Report(step.key, Seconds(timer));
    }
    std::printf("peak=%lld\n", PeakResidentBytes());
    return 0;
}
#endif

struct Figures
{
    QMap<QString, double> values;
    QString failure;
    bool ok = false;
    double value(const char* i_Key) const { return values.value(QLatin1String(i_Key), -1); }
};

Figures RunChild(const QString& i_Side, int i_Threads, const QString& i_Picture, const Workload& i_Wall,
                 const QString& i_Out, bool i_PlaceOnly = false)
{
    QDir().mkpath(i_Out);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), i_Side, QString::number(i_Threads), i_Picture,
                 QStringLiteral("%1x%2x%3x%4x%5").arg(i_Wall.columns).arg(i_Wall.rows).arg(i_Wall.outputW)
                     .arg(i_Wall.outputH).arg(i_Wall.covering),
                 i_Out, i_PlaceOnly ? QStringLiteral("placeonly") : QString()});
    child.waitForFinished(-1);
    Figures figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QString key = QString::fromUtf8(line.left(equals));
        if (key == QLatin1String("failed"))
            figures.failure = QString::fromUtf8(line.mid(equals + 1));
        else
            figures.values.insert(key, line.mid(equals + 1).toDouble());
    }
    figures.ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return figures;
}

// Each key's median over the runs.
Figures Median(const QVector<Figures>& i_Runs)
{
    Figures median;
    median.ok = true;
    for (const Figures& run : i_Runs)
        median.ok = median.ok && run.ok;
    for (const QString& key : i_Runs.first().values.keys()) {
        QVector<double> values;
        for (const Figures& run : i_Runs)
            values.append(run.values.value(key));
        std::sort(values.begin(), values.end());
        median.values.insert(key, values.at(values.size() / 2));
    }
    return median;
}

double LowestPsnr(const QString& i_A, const QString& i_B, const Workload& i_Wall)
{
    double lowest = std::numeric_limits<double>::infinity();
    for (int column = 0; column < i_Wall.columns; ++column) {
        for (int row = 0; row < i_Wall.rows; ++row) {
            const QString name = QStringLiteral("/picture_%1_%2.png").arg(column).arg(row);
            lowest = qMin(lowest, Covering::Psnr(QImage(i_A + name), QImage(i_B + name)));
        }
    }
    return lowest;
}

double MiB(double i_Bytes)
{
    return i_Bytes / (1024.0 * 1024.0);
}

// The bytes of the PNG files in a folder: those of the last export, quality 50.
double FolderBytes(const QString& i_Folder)
{
    double bytes = 0;
    for (const QFileInfo& file : QDir(i_Folder).entryInfoList({QStringLiteral("*.png")}, QDir::Files))
        bytes += double(file.size());
    return bytes;
}

// The page beside the baseline and, where it ran, the libvips peer; the
// ratios are the other side's time over the page's.
void CompareSides(QTextStream& io_Out, const QString& i_Title, const Figures& i_Base, const Figures& i_Page,
                  const Figures& i_Vips, double i_Budget)
{
    const bool vips = i_Vips.ok;
    io_Out << "\n" << i_Title << "\n";
    io_Out << QStringLiteral("%1 %2 %3 %4 %5 %6\n").arg(QStringLiteral("step"), -22)
                  .arg(QStringLiteral("baseline s"), 12).arg(QStringLiteral("libvips s"), 10)
                  .arg(QStringLiteral("page s"), 10).arg(QStringLiteral("vs baseline"), 12)
                  .arg(QStringLiteral("vs libvips"), 11);
    auto row = [&](const QString& i_Name, double i_B, double i_V, double i_P) {
        io_Out << QStringLiteral("%1 %2 %3 %4 %5x %6\n").arg(i_Name, -22).arg(i_B, 12, 'f', 3)
                      .arg(vips ? QString::number(i_V, 'f', 3) : QStringLiteral("-"), 10).arg(i_P, 10, 'f', 3)
                      .arg(i_B / i_P, 11, 'f', 2)
                      .arg(vips ? QString::number(i_V / i_P, 'f', 2) + QLatin1Char('x') : QStringLiteral("-"), 11);
    };
    auto value = [](const Figures& i_Side, const char* i_Key) { return i_Side.value(i_Key); };
    auto sum = [&](const Figures& i_Side, const char* i_Export) {
        return value(i_Side, "refresh") + value(i_Side, i_Export);
    };
    row(QStringLiteral("Refresh"), value(i_Base, "refresh"), value(i_Vips, "refresh"), value(i_Page, "refresh"));
    row(QStringLiteral("export 100, new files"), value(i_Base, "export100new"), value(i_Vips, "export100new"),
        value(i_Page, "export100new"));
    row(QStringLiteral("export, quality 100"), value(i_Base, "export100"), value(i_Vips, "export100"),
        value(i_Page, "export100"));
    row(QStringLiteral("export, quality 50"), value(i_Base, "export50"), value(i_Vips, "export50"),
        value(i_Page, "export50"));
    row(QStringLiteral("Refresh + export 100"), sum(i_Base, "export100"), sum(i_Vips, "export100"),
        sum(i_Page, "export100"));
    row(QStringLiteral("Refresh + export 50"), sum(i_Base, "export50"), sum(i_Vips, "export50"),
        sum(i_Page, "export50"));
    io_Out << QStringLiteral("%1 %2 %3 %4 (limit %5 MiB)\n").arg(QStringLiteral("peak memory MiB"), -22)
                  .arg(MiB(i_Base.value("peak")), 12, 'f', 0)
                  .arg(vips ? QString::number(MiB(i_Vips.value("peak")), 'f', 0) : QStringLiteral("-"), 10)
                  .arg(MiB(i_Page.value("peak")), 10, 'f', 0).arg(MiB(i_Budget), 0, 'f', 0);
    io_Out.flush();
}

// The page with blending off and on, in the same run.
int RunBlendComparison(QTextStream& io_Out, const QString& i_Picture, int i_Repeat, const QString& i_Keep)
{
    const Workload wall;
    const int cores = UsableProcessors();
    QVector<Figures> plainRuns;
    QVector<Figures> blendRuns;
    for (int run = 0; run < i_Repeat; ++run) {
        plainRuns.append(RunChild(QStringLiteral("page"), cores, i_Picture, wall, i_Keep + QStringLiteral("/plain")));
        blendRuns.append(RunChild(QStringLiteral("page-blend"), cores, i_Picture, wall, i_Keep + QStringLiteral("/blend")));
    }
    // The blend step by itself, on one thread: each output's weights made
    // and applied to an image of its size.
    Covering::Setup setup;
    setup.columns = wall.columns;
    setup.rows = wall.rows;
    setup.outputSize = QSize(wall.outputW, wall.outputH);
    setup.horizontal.values.fill(wall.covering);
    setup.vertical.values.fill(wall.covering);
    setup.blend.enabled = true;
    setup.blend.blackLevel = 8;
    QImage frame(setup.outputSize, QImage::Format_ARGB32);
    frame.fill(qRgb(100, 120, 140));
    QElapsedTimer timer;
    timer.start();
    for (int column = 0; column < wall.columns; ++column) {
        for (int row = 0; row < wall.rows; ++row) {
            QImage output = frame.copy();
            Covering::ApplyBlend(output, Covering::MakeOutputBlend(setup, column, row), true);
        }
    }
    const double step = Seconds(timer);
    const Figures plain = Median(plainRuns);
    const Figures blend = Median(blendRuns);
    if (!plain.ok || !blend.ok) {
        io_Out << "a side failed\n";
        return 1;
    }
    io_Out << QStringLiteral("\n8 x 4 of 1920 x 1080, covering 100, fullscreen, page on %1 thread(s); blending off and "
                             "on (linear, gamma 2.2, black level 8); medians of %2 runs\n")
                  .arg(cores).arg(i_Repeat);
    io_Out << QStringLiteral("%1 %2 %3 %4\n").arg(QStringLiteral("step"), -22).arg(QStringLiteral("off s"), 10)
                  .arg(QStringLiteral("on s"), 10).arg(QStringLiteral("on / off"), 10);
    for (const char* key : {"refresh", "export100", "export50"}) {
        const double off = plain.value(key);
        const double on = blend.value(key);
        io_Out << QStringLiteral("%1 %2 %3 %4\n").arg(QLatin1String(key), -22).arg(off, 10, 'f', 3).arg(on, 10, 'f', 3)
                      .arg(on / off, 10, 'f', 3);
    }
    io_Out << QStringLiteral("the blend step alone, one thread, %1 outputs (a copy of each frame included): %2 s\n")
                  .arg(wall.columns * wall.rows).arg(step, 0, 'f', 3);
    return 0;
}

// The page's exports with the panels unturned and turned a quarter, taking
// turns: times, and the peak of each export by itself.
int RunTurnedComparison(QTextStream& io_Out, const QString& i_Picture, int i_Repeat, const QString& i_Keep)
{
    const Workload wall;
    const int cores = UsableProcessors();
    QVector<Figures> plainRuns;
    QVector<Figures> turnedRuns;
    for (int run = 0; run < i_Repeat; ++run) {
        plainRuns.append(RunChild(QStringLiteral("page-turned-0"), cores, i_Picture, wall, i_Keep + QStringLiteral("/plain")));
        turnedRuns.append(
            RunChild(QStringLiteral("page-turned-90"), cores, i_Picture, wall, i_Keep + QStringLiteral("/turned")));
    }
    const Figures plain = Median(plainRuns);
    const Figures turned = Median(turnedRuns);
    if (!plain.ok || !turned.ok) {
        io_Out << "a side failed\n";
        return 1;
    }
    io_Out << QStringLiteral("\n8 x 4 of 1920 x 1080, covering 100, fullscreen, page on %1 thread(s); panels at 0 and "
                             "at 90 degrees; medians of %2 runs; peaks of each export alone (VmHWM reset before it)\n")
                  .arg(cores).arg(i_Repeat);
    io_Out << QStringLiteral("%1 %2 %3 %4\n").arg(QStringLiteral("step"), -24).arg(QStringLiteral("0 deg"), 12)
                  .arg(QStringLiteral("90 deg"), 12).arg(QStringLiteral("90 / 0"), 10);
    for (const char* key : {"export100new", "export100", "export50"}) {
        io_Out << QStringLiteral("%1 %2 %3 %4\n").arg(QString::fromLatin1(key) + QStringLiteral(" s"), -24)
                      .arg(plain.value(key), 12, 'f', 3).arg(turned.value(key), 12, 'f', 3)
                      .arg(turned.value(key) / plain.value(key), 10, 'f', 3);
    }
    for (const char* key : {"peakexport100new", "peakexport50"}) {
        io_Out << QStringLiteral("%1 %2 %3 %4\n").arg(QString::fromLatin1(key) + QStringLiteral(" MiB"), -24)
                      .arg(plain.value(key) / 1048576.0, 12, 'f', 1).arg(turned.value(key) / 1048576.0, 12, 'f', 1)
                      .arg(turned.value(key) / plain.value(key), 10, 'f', 3);
    }
    return 0;
}

// CPU time per output across wall sizes, all cores: linear in the outputs
// when it stays the same. The decode is the one step on one core.
int RunGrowth(QTextStream& io_Out, const QString& i_Picture, const QString& i_Keep, int i_Cores)
{
    io_Out << "\npage, all cores: CPU time per output as the wall grows; the run's share on one core\n";
    io_Out << QStringLiteral("%1 %2 %3 %4 %5 %6\n").arg(QStringLiteral("wall"), -8).arg(QStringLiteral("outputs"), 8)
               .arg(QStringLiteral("cpu/output 100 ms"), 18).arg(QStringLiteral("cpu/output 50 ms"), 17)
               .arg(QStringLiteral("decode s"), 9).arg(QStringLiteral("one-core share"), 15);
    for (const Workload& grown : {Workload{4, 4, 1920, 1080, 100}, Workload{8, 4, 1920, 1080, 100},
                                  Workload{6, 6, 1920, 1080, 100}}) {
        const QString folder = i_Keep + QStringLiteral("/grown");
        const Figures page = RunChild(QStringLiteral("page"), i_Cores, i_Picture, grown, folder);
        QDir(folder).removeRecursively();
        if (!page.ok) {
            io_Out << "the page failed: " << page.failure << "\n";
            return 1;
        }
        const int outputs = grown.columns * grown.rows;
        // Start-up and decode on one core against the decode, Refresh and
        // export at quality 100 together.
        const double whole = page.value("decode") + page.value("refresh") + page.value("export100");
        io_Out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(QStringLiteral("%1 x %2").arg(grown.columns).arg(grown.rows), -8).arg(outputs, 8)
                   .arg(1000.0 * page.value("cpu100") / outputs, 18, 'f', 1)
                   .arg(1000.0 * page.value("cpu50") / outputs, 17, 'f', 1)
                   .arg(page.value("decode"), 9, 'f', 3)
                   .arg(QStringLiteral("%1 %").arg(100.0 * page.value("decode") / whole, 0, 'f', 0), 15);
        io_Out.flush();
    }
    return 0;
}

int RunParent(const QStringList& i_Args)
{
    QTextStream out(stdout);
    QTemporaryDir work;
    QString picturePath = i_Args.value(i_Args.indexOf(QStringLiteral("--picture")) + 1);
    if (!i_Args.contains(QStringLiteral("--picture")))
        picturePath = work.filePath(QStringLiteral("picture.bmp"));
    // A --picture that does not exist yet is made there and kept, for runs
    // of single children.
    if (!QFileInfo::exists(picturePath))
        SyntheticPictures::GradientNoise(5120, 2880).save(picturePath, "BMP");
    const QString keep = i_Args.contains(QStringLiteral("--keep"))
        ? i_Args.value(i_Args.indexOf(QStringLiteral("--keep")) + 1)
        : work.path();
    const QImage picture(picturePath);
    if (picture.isNull()) {
        out << "cannot read the picture " << picturePath << "\n";
        return 1;
    }
    const int repeat = i_Args.contains(QStringLiteral("--repeat"))
        ? qMax(1, i_Args.value(i_Args.indexOf(QStringLiteral("--repeat")) + 1).toInt())
        : 3;
    const int cores = UsableProcessors();
    out << "cores (usable processors): " << cores << "\n";
    if (i_Args.contains(QStringLiteral("--blend")))
        return RunBlendComparison(out, picturePath, repeat, keep);
    out << "picture: " << picturePath << " " << picture.width() << " x " << picture.height() << "\n";
    if (i_Args.contains(QStringLiteral("--turned")))
        return RunTurnedComparison(out, picturePath, repeat, keep);
    if (i_Args.contains(QStringLiteral("--grown")))
        return RunGrowth(out, picturePath, keep, cores);

    const Workload wall;
    const double budget = 1.25 * (double(wall.columns) * wall.rows * wall.outputW * wall.outputH * 4.0
                                  + double(picture.width()) * picture.height() * 4.0);
    for (int threads : {cores, 1}) {
        const QString base = keep + QStringLiteral("/baseline-%1").arg(threads);
        const QString mine = keep + QStringLiteral("/page-%1").arg(threads);
        const QString peer = keep + QStringLiteral("/libvips-%1").arg(threads);
        QVector<Figures> baselineRuns;
        QVector<Figures> pageRuns;
        QVector<Figures> vipsRuns;
        for (int run = 0; run < repeat; ++run) {
            baselineRuns.append(RunChild(QStringLiteral("baseline"), 1, picturePath, wall, base));
            pageRuns.append(RunChild(QStringLiteral("page"), threads, picturePath, wall, mine));
#ifdef SLICORA_HAVE_VIPS
            vipsRuns.append(RunChild(QStringLiteral("vips"), threads, picturePath, wall, peer));
#endif
        }
        const Figures baseline = Median(baselineRuns);
        const Figures page = Median(pageRuns);
        const Figures vips = vipsRuns.isEmpty() ? Figures() : Median(vipsRuns);
        if (!vipsRuns.isEmpty() && !vips.ok)
            out << "the libvips peer failed\n";
        if (!baseline.ok || !page.ok) {
            out << "a side failed\n";
            return 1;
        }
        CompareSides(out,
                     QStringLiteral("8 x 4 of 1920 x 1080, covering 100, fullscreen; page and libvips on %1 "
                                    "thread(s), baseline on one; medians of %2 runs")
                         .arg(threads).arg(repeat),
                     baseline, page, vips, budget);
        out << QStringLiteral("lowest PSNR of the page's files against the baseline's: %1 dB\n")
                   .arg(LowestPsnr(base, mine, wall), 0, 'f', 2);
        if (vips.ok)
            out << QStringLiteral("lowest PSNR of libvips's files against the baseline's: %1 dB\n")
                       .arg(LowestPsnr(base, peer, wall), 0, 'f', 2);
        out << QStringLiteral("files of quality 50: baseline %1 MiB, libvips %2, page %3 MiB\n")
                   .arg(MiB(FolderBytes(base)), 0, 'f', 1)
                   .arg(vips.ok ? QStringLiteral("%1 MiB").arg(MiB(FolderBytes(peer)), 0, 'f', 1) : QStringLiteral("-"))
                   .arg(MiB(FolderBytes(mine)), 0, 'f', 1);
        out.flush();
    }

    if (RunGrowth(out, picturePath, keep, cores) != 0)
        return 1;

    if (i_Args.contains(QStringLiteral("--large"))) {
        // Without covering the 8 x 4 screen is largest; 6 x 6 is too large
        // to hold even with covering 100.
        for (const Workload& large : {Workload{8, 4, 4096, 4096, 0}, Workload{6, 6, 4096, 4096, 100}}) {
            const QString title = QStringLiteral("%1 x %2 of 4096 x 4096, covering %3, fullscreen, all cores")
                                      .arg(large.columns).arg(large.rows).arg(large.covering);
            const QString folder = keep + QStringLiteral("/large");
            const Figures baseline = RunChild(QStringLiteral("baseline"), 1, picturePath, large, folder, true);
            QDir(folder).removeRecursively();
            const Figures page = RunChild(QStringLiteral("page"), cores, picturePath, large, folder);
            QDir(folder).removeRecursively();
            const double outputs = double(large.columns) * large.rows * large.outputW * large.outputH * 4.0;
            out << "\n" << title << "\n";
            out << "baseline: "
                << (baseline.failure.isEmpty()
                        ? QStringLiteral("placed picture held, in %1 s").arg(baseline.value("placed"), 0, 'f', 3)
                        : baseline.failure)
                << "\n";
            // Both exports of quality 100 go into folders with no files; the
            // second runs while the first one's gigabytes are written out.
            out << QStringLiteral("page: %1; Refresh %2 s, export quality 100 %3 s (again %7 s), quality 50 %4 s, "
                                  "peak %5 MiB (output images %6 MiB)\n")
                       .arg(page.ok ? QStringLiteral("all files written") : QStringLiteral("FAILED"))
                       .arg(page.value("refresh"), 0, 'f', 3).arg(page.value("export100new"), 0, 'f', 3)
                       .arg(page.value("export50"), 0, 'f', 3).arg(MiB(page.value("peak")), 0, 'f', 0)
                       .arg(MiB(outputs), 0, 'f', 0).arg(page.value("export100"), 0, 'f', 3);
            out.flush();
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) != QLatin1String("--child"))
        return RunParent(args);

    // Arguments: --child SIDE THREADS PICTURE WALL OUT
    QThreadPool::globalInstance()->setMaxThreadCount(args.value(3).toInt());
    const QStringList sizes = args.value(5).split(QLatin1Char('x'));
    const Workload wall{sizes.value(0).toInt(), sizes.value(1).toInt(), sizes.value(2).toInt(),
                        sizes.value(3).toInt(), sizes.value(4).toInt()};
    if (args.value(2) == QLatin1String("baseline"))
        return RunBaseline(args.value(4), wall, args.value(6), args.value(7) == QLatin1String("placeonly"));
#ifdef SLICORA_HAVE_VIPS
    if (args.value(2) == QLatin1String("vips"))
        return RunVips(args.value(4), wall, args.value(6), args.value(3).toInt());
#endif
    if (args.value(2).startsWith(QLatin1String("page-turned-")))
        return RunPage(args.value(4), wall, args.value(6), false, args.value(2).mid(12).toInt());
    return RunPage(args.value(4), wall, args.value(6), args.value(2) == QLatin1String("page-blend"));
}

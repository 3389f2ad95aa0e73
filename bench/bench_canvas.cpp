// The canvas page on a 7680 x 4320 screen with 16 outputs of 1920 x 1080:
// one recomposition after a control change and one export at quality 100 and
// 50, each beside the straightforward single-threaded way of the same job
// (the whole screen image composed with QPainter, cut with copy, saved one
// file after the other), in the same run. Prints the times, their ratio and
// the peak memory of each.
//
// Where libvips was found at configure time, its peer runs the same export in
// a child process of its own (its peak memory its own): the picture resized
// (nearest neighbour) onto the white screen in memory, each output cropped
// and saved with pngsave at the same zlib level, on all threads.
//
// QT_QPA_PLATFORM=offscreen build/bench/bench_canvas

#include "engine/canvas/CanvasPlacement.h"
#include "engine/export/PngEncoder.h"
#include "engine/platform/UsableProcessors.h"
#include "engine/shared/Types.h"
#include "pages/canvas/PageCanvasOption.h"
#include "support/EngineCanvasComposition.h"
#include "support/ImageDifference.h"
#ifdef SLICORA_HAVE_VIPS
#include "VipsPeer.h"
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The page, the baseline and the libvips child all take the screen size from here, so they compose
// the same area.
constexpr int kScreenWidth = 7680;
constexpr int kScreenHeight = 4320;

// Peak resident memory since the last reset, in MiB (Linux only; 0 elsewhere).
void ResetPeakMemory()
{
    // Writing 5 sets the kernel's high-water mark back to the current resident size, not to zero.
    // Memory already held at the reset therefore still counts in the next peak.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double PeakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives the figure in kB: "VmHWM: 2048 kB" is cut to "2048 kB", then to 2048,
        // and returned as 2.0 MiB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

struct Measure
{
    double ms = 0.0;
    double peakMiB = 0.0;
};

// The median of i_Runs runs, with the peak memory over all of them.
Measure Time(int i_Runs, const std::function<void()>& i_Job)
{
    std::vector<double> times;
    // Reset once, before the loop, so the peak spans all the runs while each time belongs to a
    // single run.
    ResetPeakMemory();
    for (int i = 0; i < i_Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        i_Job();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 15 runs this picks index 7, the eighth fastest; with one run, index 0. i_Runs must be
    // at least 1, or at() throws.
    return {times.at(times.size() / 2), PeakMemoryMiB()};
}

void Report(const char* i_Job, const Measure& i_Baseline, const Measure& i_Page)
{
    // The ratio is baseline over page, so 300 ms against 100 ms prints 3.0x and a value below 1
    // means the page was slower.
    std::printf("%-34s baseline %9.1f ms  page %9.1f ms  ratio %6.1fx  peak baseline %7.0f MiB  page %7.0f MiB\n",
                i_Job, i_Baseline.ms, i_Page.ms, i_Baseline.ms / i_Page.ms, i_Baseline.peakMiB, i_Page.peakMiB);
}

// A photograph-like picture: smooth colour with a little noise.
QImage MakePicture(int i_Width, int i_Height)
{
    QImage image(i_Width, i_Height, QImage::Format_ARGB32);
    // A fixed seed gives the same picture in each run of the program, which keeps timings
    // comparable.
    QRandomGenerator random(7);
    for (int y = 0; y < i_Height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < i_Width; ++x) {
            // bounded(9) yields 0 to 8, so the noise runs from -4 to 4. Red and green need
            // clamping at the dark edge, where 0 - 4 would go negative; blue stays within 116 to
            // 140.
            const int noise = int(random.bounded(9)) - 4;
            line[x] = qRgb(qBound(0, x * 255 / i_Width + noise, 255), qBound(0, y * 255 / i_Height + noise, 255),
                           qBound(0, 128 + noise * 3, 255));
        }
    }
    return image;
}

#ifdef SLICORA_HAVE_VIPS
// The child: arguments PICTURE X FOLDER QUALITY, then x,y,w,h,name per output.
int RunVips(const QStringList& i_Args)
{
    // Exit codes 2 and 3 tell a failed start from a failed export.
    if (!VipsPeer::Start("bench_canvas", UsableProcessors()))
        return 2;
    QVector<VipsPeer::Output> outputs;
    // Index 0 is the program and 1 the --vips-child switch, so the outputs start at 6.
    for (const QString& output : i_Args.mid(6)) {
        // "3840,1080,1920,1080,A" becomes a 1920 x 1080 rectangle at 3840, 1080, saved as
        // stage_A.png.
        const QStringList parts = output.split(QLatin1Char(','));
        outputs.append({QRect(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt(),
                              parts.value(3).toInt()),
                        QStringLiteral("%1/stage_%2.png").arg(i_Args.value(4), parts.value(4))});
    }
    QElapsedTimer timer;
    // Starts after libvips is up and the arguments are parsed; the span includes opening and
    // decoding the picture.
    timer.start();
    VipsPeer peer;
    // The 7000 x 4000 size and the 160 offset repeat the values main sets on the page. Change them
    // together, or the peer does a different job.
    if (!peer.prepare(i_Args.value(2), VipsPeer::Resize::Nearest, QSize(7000, 4000),
                      QPoint(i_Args.value(3).toInt(), 160), QSize(kScreenWidth, kScreenHeight))
        || !peer.save(outputs, PngEncoder::ZlibLevel(i_Args.value(5).toInt()), UsableProcessors())) {
        std::fprintf(stderr, "libvips: %s\n", qPrintable(peer.error()));
        return 3;
    }
    // VipsExport parses these two lines by their "ms=" and "peak=" prefixes, so both ends must
    // agree on them.
    std::printf("ms=%f\npeak=%f\n", timer.nsecsElapsed() / 1e6, PeakMemoryMiB());
    return 0;
}

// The peer's export in a child process: its time and peak memory.
Measure VipsExport(const QString& i_Picture, int i_X, const QString& i_Folder, int i_Quality,
                   const QStringList& i_Outputs)
{
    QProcess child;
    // The child's error text goes straight to this process's stderr, leaving its stdout for the
    // figures.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--vips-child"), i_Picture, QString::number(i_X), i_Folder,
                            QString::number(i_Quality)}
                    + i_Outputs);
    // No time limit, as the default of 30 seconds could cut off a slow export.
    child.waitForFinished(-1);
    // A time of -1 remains when the child prints no figures, for instance after a failed start.
    Measure measure{-1, 0};
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("ms="))
            measure.ms = line.mid(3).toDouble();
        else if (line.startsWith("peak="))
            measure.peakMiB = line.mid(5).toDouble();
    }
    return measure;
}
#endif

template <class T>
T* Child(QWidget& i_Page, const char* i_Name)
{
    // Finds by object name and type and gives null for no match. The callers use the result
    // directly, so the names here must follow the page's.
    return i_Page.findChild<T*>(QLatin1String(i_Name));
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
#ifdef SLICORA_HAVE_VIPS
    // Branches off before the page and the test picture exist, so neither adds to the child's peak
    // memory.
    if (QCoreApplication::arguments().value(1) == QLatin1String("--vips-child"))
        return RunVips(QCoreApplication::arguments());
#endif
    RegisterTypeAliases();
    QTemporaryDir dir;
    const QImage picture = MakePicture(3840, 2160);
    const QString picturePath = dir.filePath(QStringLiteral("stage.png"));
    picture.save(picturePath);

    PAGE_CANVAS_OPTION page;
    page.resize(1600, 900);
    page.show();
    QApplication::processEvents();
    page.LoadSourceImage(picturePath);
    Child<QSpinBox>(page, "spinBoxScreenSizeH")->setValue(kScreenWidth);
    Child<QSpinBox>(page, "spinBoxScreenSizeV")->setValue(kScreenHeight);
    // A custom size and position, so that a position change recomposes.
    Child<QRadioButton>(page, "customSizeRadioButton")->click();
    // At x 300 or 301 and y 160 the picture ends at 7301 and 4160 at most, inside the screen, so a
    // white border remains on each side.
    Child<QSpinBox>(page, "spinBoxCustomSizeWidth")->setValue(7000);
    Child<QSpinBox>(page, "spinBoxCustomSizeHeight")->setValue(4000);
    Child<QRadioButton>(page, "customPosRadioButton")->click();
    QSpinBox* posX = Child<QSpinBox>(page, "spinBoxCustomPosX");
    Child<QSpinBox>(page, "spinBoxCustomPosY")->setValue(160);
    auto* settings = Child<QStackedWidget>(page, "stackedWidgetOutputSettings");
    // The outputs tile the screen in a 4 x 4 grid without gaps: i = 6 is column 2, row 1, placed
    // at 3840, 1080.
    for (int i = 0; i < 16; ++i) {
        Child<QPushButton>(page, "pushButtonAddOutput")->click();
        // The boxes are told apart only by their order: x, y, width, height. A spin box added or
        // moved in the output's settings would shift these indices.
        QList<QSpinBox*> boxes = settings->widget(i)->findChildren<QSpinBox*>();
        boxes.at(0)->setValue(0);
        boxes.at(1)->setValue(0);
        boxes.at(2)->setValue(1920);
        boxes.at(3)->setValue(1080);
        boxes.at(0)->setValue(1920 * (i % 4));
        boxes.at(1)->setValue(1080 * (i / 4));
    }
    // The loops below read outputs 0 to 15, so the run stops here if there are fewer.
    if (page.GetOutputCount() != 16) {
        std::fprintf(stderr, "bench_canvas: the outputs could not be added\n");
        return 1;
    }

    std::printf("bench_canvas: screen %d x %d, 16 outputs of 1920 x 1080, picture %d x %d, %d threads\n",
                kScreenWidth, kScreenHeight, picture.width(), picture.height(), UsableProcessors());

    // Recomposition after a control change.
    const QImage cropped = QImage(picturePath);
    // Alternates between 300 and 301, the same two positions the page gets below.
    int x = 300;
    const Measure composeBaseline = Time(15, [&] {
        x = x == 300 ? 301 : 300;
        const QImage screen = CanvasTest::ComposeScreenImage(cropped, QSize(kScreenWidth, kScreenHeight),
                                                                  QSize(7000, 4000), QPoint(x, 160), Qt::white);
        // Turning the image into a pixmap counts as part of the baseline, since a screen has to be
        // shown as well as composed.
        const QPixmap shown = QPixmap::fromImage(screen);
        Q_UNUSED(shown);
    });
    // The value has to differ each time, because a spin box signals nothing when set to the value
    // it already holds. Only work done inside setValue is timed.
    const Measure composePage = Time(15, [&] { posX->setValue(posX->value() == 300 ? 301 : 300); });
    Report("recomposition after a change", composeBaseline, composePage);

    // Export: the straightforward cut beside the page's own export.
    const auto baselineExport = [&](const QString& i_Folder, int i_Quality) {
        // Reads the position at the time of the call, so it matches wherever the page's
        // alternating runs left it.
        const QImage screen = CanvasTest::ComposeScreenImage(cropped, QSize(kScreenWidth, kScreenHeight),
                                                                  QSize(7000, 4000), QPoint(posX->value(), 160),
                                                                  Qt::white);
        for (int i = 0; i < 16; ++i) {
            const QImage cut = screen.copy(page.GetOutputRect(i));
            cut.save(QStringLiteral("%1/stage_%2.png").arg(i_Folder, page.GetOutputLabel(i)), "PNG", i_Quality);
        }
    };
    bool identical = true;
    // PNG is lossless: quality changes the compression effort and file size, not the pixels, so
    // the same exact comparison holds for both values.
    for (int quality : {100, 50}) {
        Child<QSlider>(page, "horizontalSliderQuality")->setValue(quality);
        // New folders for each quality, removed at the end of the pass, so neither side overwrites
        // files from the one before.
        QTemporaryDir baselineFolder, pageFolder;
        // One run each, so the median is simply that run.
        const Measure exportBaseline = Time(1, [&] { baselineExport(baselineFolder.path(), quality); });
        const Measure exportPage = Time(1, [&] { page.ExportOutputImages(pageFolder.path()); });
        Report(quality == 100 ? "export, quality 100" : "export, quality 50", exportBaseline, exportPage);
        for (int i = 0; i < 16; ++i) {
            const QString name = QStringLiteral("stage_%1.png").arg(page.GetOutputLabel(i));
            // Compares decoded pixels rather than file bytes, as two encoders may pack the same
            // image differently. A file missing on one side loads as a null image and counts as a
            // difference.
            if (QImage(QDir(baselineFolder.path()).filePath(name)) != QImage(QDir(pageFolder.path()).filePath(name)))
                identical = false;
        }
#ifdef SLICORA_HAVE_VIPS
        QStringList outputs;
        for (int i = 0; i < 16; ++i) {
            const QRect rect = page.GetOutputRect(i);
            // Builds the x,y,w,h,name form that RunVips splits at the commas.
            outputs.append(QStringLiteral("%1,%2,%3,%4,%5").arg(rect.x()).arg(rect.y()).arg(rect.width())
                               .arg(rect.height()).arg(page.GetOutputLabel(i)));
        }
        QTemporaryDir vipsFolder;
        const Measure exportVips = VipsExport(picturePath, posX->value(), vipsFolder.path(), quality, outputs);
        // Starts at infinity so the first output's figure replaces it, leaving the worst of the
        // 16.
        double lowest = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 16; ++i) {
            const QString name = QStringLiteral("stage_%1.png").arg(page.GetOutputLabel(i));
            // The peer's resize may choose other source pixels than the baseline's, so closeness
            // is reported here instead of equality, and it has no effect on the exit code.
            lowest = std::min(lowest, Covering::Psnr(QImage(QDir(baselineFolder.path()).filePath(name)),
                                                     QImage(QDir(vipsFolder.path()).filePath(name))));
        }
        std::printf("%-34s libvips %10.1f ms  page %9.1f ms  ratio %6.1fx  peak libvips %7.0f MiB"
                    "  (lowest PSNR against the baseline %.2f dB)\n",
                    quality == 100 ? "  libvips peer, quality 100" : "  libvips peer, quality 50", exportVips.ms,
                    exportPage.ms, exportVips.ms / exportPage.ms, exportVips.peakMiB, lowest);
#endif
    }
    std::printf("exported pixels %s the baseline's\n", identical ? "equal" : "DIFFER FROM");
    // The exit code follows the pixel comparison alone; a slow page still returns 0.
    return identical ? 0 : 1;
}

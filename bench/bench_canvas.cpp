// The canvas page on a 7680 x 4320 screen with 16 outputs of 1920 x 1080:
// one recomposition after a control change and one export at quality 100 and
// 50, each beside the straightforward single-threaded way of the same job
// (the whole screen image composed with QPainter, cut with copy, saved one
// file after the other), in the same run. Prints the times, their ratio and
// the peak memory of each.
//
// QT_QPA_PLATFORM=offscreen build/bench/bench_canvas

#include "engine/canvas/CanvasPlacement.h"
#include "engine/shared/Types.h"
#include "pages/canvas/PageCanvasOption.h"
#include "support/EngineCanvasComposition.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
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
#include <vector>

namespace {

constexpr int kScreenWidth = 7680;
constexpr int kScreenHeight = 4320;

// Peak resident memory since the last reset, in MiB (Linux only; 0 elsewhere).
void ResetPeakMemory()
{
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
    ResetPeakMemory();
    for (int i = 0; i < i_Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        i_Job();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), PeakMemoryMiB()};
}

void Report(const char* i_Job, const Measure& i_Baseline, const Measure& i_Page)
{
    std::printf("%-34s baseline %9.1f ms  page %9.1f ms  ratio %6.1fx  peak baseline %7.0f MiB  page %7.0f MiB\n",
                i_Job, i_Baseline.ms, i_Page.ms, i_Baseline.ms / i_Page.ms, i_Baseline.peakMiB, i_Page.peakMiB);
}

// A photograph-like picture: smooth colour with a little noise.
QImage MakePicture(int i_Width, int i_Height)
{
    QImage image(i_Width, i_Height, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < i_Height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < i_Width; ++x) {
            const int noise = int(random.bounded(9)) - 4;
            line[x] = qRgb(qBound(0, x * 255 / i_Width + noise, 255), qBound(0, y * 255 / i_Height + noise, 255),
                           qBound(0, 128 + noise * 3, 255));
        }
    }
    return image;
}

template <class T>
T* Child(QWidget& i_Page, const char* i_Name)
{
    return i_Page.findChild<T*>(QLatin1String(i_Name));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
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
    Child<QSpinBox>(page, "spinBoxCustomSizeWidth")->setValue(7000);
    Child<QSpinBox>(page, "spinBoxCustomSizeHeight")->setValue(4000);
    Child<QRadioButton>(page, "customPosRadioButton")->click();
    QSpinBox* posX = Child<QSpinBox>(page, "spinBoxCustomPosX");
    Child<QSpinBox>(page, "spinBoxCustomPosY")->setValue(160);
    auto* settings = Child<QStackedWidget>(page, "stackedWidgetOutputSettings");
    for (int i = 0; i < 16; ++i) {
        Child<QPushButton>(page, "pushButtonAddOutput")->click();
        QList<QSpinBox*> boxes = settings->widget(i)->findChildren<QSpinBox*>();
        boxes.at(0)->setValue(0);
        boxes.at(1)->setValue(0);
        boxes.at(2)->setValue(1920);
        boxes.at(3)->setValue(1080);
        boxes.at(0)->setValue(1920 * (i % 4));
        boxes.at(1)->setValue(1080 * (i / 4));
    }
    if (page.GetOutputCount() != 16) {
        std::fprintf(stderr, "bench_canvas: the outputs could not be added\n");
        return 1;
    }

    std::printf("bench_canvas: screen %d x %d, 16 outputs of 1920 x 1080, picture %d x %d, %d threads\n",
                kScreenWidth, kScreenHeight, picture.width(), picture.height(), QThread::idealThreadCount());

    // Recomposition after a control change.
    const QImage cropped = QImage(picturePath);
    int x = 300;
    const Measure composeBaseline = Time(15, [&] {
        x = x == 300 ? 301 : 300;
        const QImage screen = CanvasTest::ComposeScreenImage(cropped, QSize(kScreenWidth, kScreenHeight),
                                                                  QSize(7000, 4000), QPoint(x, 160), Qt::white);
        const QPixmap shown = QPixmap::fromImage(screen);
        Q_UNUSED(shown);
    });
    const Measure composePage = Time(15, [&] { posX->setValue(posX->value() == 300 ? 301 : 300); });
    Report("recomposition after a change", composeBaseline, composePage);

    // Export: the straightforward cut beside the page's own export.
    const auto baselineExport = [&](const QString& i_Folder, int i_Quality) {
        const QImage screen = CanvasTest::ComposeScreenImage(cropped, QSize(kScreenWidth, kScreenHeight),
                                                                  QSize(7000, 4000), QPoint(posX->value(), 160),
                                                                  Qt::white);
        for (int i = 0; i < 16; ++i) {
            const QImage cut = screen.copy(page.GetOutputRect(i));
            cut.save(QStringLiteral("%1/stage_%2.png").arg(i_Folder, page.GetOutputLabel(i)), "PNG", i_Quality);
        }
    };
    bool identical = true;
    for (int quality : {100, 50}) {
        Child<QSlider>(page, "horizontalSliderQuality")->setValue(quality);
        QTemporaryDir baselineFolder, pageFolder;
        const Measure exportBaseline = Time(1, [&] { baselineExport(baselineFolder.path(), quality); });
        const Measure exportPage = Time(1, [&] { page.ExportOutputImages(pageFolder.path()); });
        Report(quality == 100 ? "export, quality 100" : "export, quality 50", exportBaseline, exportPage);
        for (int i = 0; i < 16; ++i) {
            const QString name = QStringLiteral("stage_%1.png").arg(page.GetOutputLabel(i));
            if (QImage(QDir(baselineFolder.path()).filePath(name)) != QImage(QDir(pageFolder.path()).filePath(name)))
                identical = false;
        }
    }
    std::printf("exported pixels %s the baseline's\n", identical ? "equal" : "DIFFER FROM");
    return identical ? 0 : 1;
}

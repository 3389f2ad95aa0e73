// Takes the README's screenshots from the real window: it sets up each page
// through its controls, as a user would, and saves what the window shows.
// Run by scripts/screenshots.sh; the controls are found by their names, so a
// control added to a page shows up without a change here.
#include "engine/shared/Types.h"
#include "engine/video/VideoEncoder.h"
#include "shell/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>

class ScreenshotTour : public QObject
{
    Q_OBJECT

public:
    explicit ScreenshotTour(const QString& i_Folder) : m_Folder(i_Folder) {}

    bool run()
    {
        if (!m_Work.isValid() || !QDir().mkpath(m_Folder))
            return fail(QStringLiteral("no folder to work in"));
        // The folders the window remembers stay out of the user's settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_Work.path());
        // The export would open its folder in a file manager.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "ignoreUrl");
        const QString picture = QDir(m_Work.path()).filePath(QStringLiteral("stage.png"));
        if (!makePicture().save(picture))
            return fail(QStringLiteral("the picture could not be written"));

        MainWindow window;
        window.resize(1280, 800);
        window.show();
        settle();
        auto* covering = window.findChild<PAGE_COVERING_OPTION*>();
        auto* canvas = window.findChild<PAGE_CANVAS_OPTION*>();
        if (!covering || !canvas || !covering->OpenPicture(picture))
            return fail(QStringLiteral("the covering page did not take the picture"));

        // Three projectors side by side, each seam overlapping by 240 pixels.
        setSpin(window, "spinBoxScreenW", 3);
        setSpin(window, "spinBoxScreenH", 1);
        click(window, "pushButtonCoveringHorizontal");
        setSpin(window, "spinBoxCoveringHorizontal_X", 240);
        covering->RefreshResult();
        if (!shoot(window, QStringLiteral("covering-overlap.png")))
            return false;

        // The same wall with its seams shown.
        click(window, "checkBoxShowSeams");
        const bool seamsShot = shoot(window, QStringLiteral("covering-seams.png"));
        click(window, "checkBoxShowSeams");
        if (!seamsShot)
            return false;

        // A 2 x 2 wall of displays whose bezels hide 40 pixels at each seam.
        setSpin(window, "spinBoxScreenW", 2);
        setSpin(window, "spinBoxScreenH", 2);
        setSpin(window, "spinBoxCoveringHorizontal_X", -40);
        click(window, "pushButtonCoveringVertical");
        setSpin(window, "spinBoxCoveringVertical_X", -40);
        covering->RefreshResult();
        if (!shoot(window, QStringLiteral("covering-gap.png")))
            return false;

        // The README's first picture: a wall of eight displays, four across
        // and two down, whose bezels hide 20 pixels at each seam.
        setSpin(window, "spinBoxScreenW", 4);
        setSpin(window, "spinBoxScreenH", 2);
        setSpin(window, "spinBoxCoveringHorizontal_X", -20);
        setSpin(window, "spinBoxCoveringVertical_X", -20);
        covering->RefreshResult();
        if (!shoot(window, QStringLiteral("covering-wall.png")))
            return false;

        // The same wall with a video loaded, a frame a second in chosen with
        // the slider under the source view.
        const QString clip = QDir(m_Work.path()).filePath(QStringLiteral("opener.mp4"));
        if (!makeClip(clip))
            return fail(QStringLiteral("the clip could not be written"));
        if (!covering->OpenVideo(clip))
            return fail(QStringLiteral("the covering page did not take the video"));
        if (auto* slider = covering->findChild<QSlider*>(QStringLiteral("sliderVideoFrame")))
            slider->setValue(kClipFrames / 2);
        // The frame is decoded in a thread of its own.
        for (int wait = 0; wait < 1000 && (!covering->ShownVideo() || covering->ShownVideo()->frame != kClipFrames / 2);
             ++wait) {
            QThread::msleep(10);
            QCoreApplication::processEvents();
        }
        covering->RefreshResult();
        if (!shoot(window, QStringLiteral("covering-video.png")))
            return false;

        // The canvas page: named outputs anywhere on the screen.
        click(window, "pushButtonCanvasMode");
        setSpin(window, "spinBoxScreenSizeH", 3840);
        setSpin(window, "spinBoxScreenSizeV", 2160);
        if (!canvas->OpenPicture(picture))
            return fail(QStringLiteral("the canvas page did not take the picture"));
        const struct
        {
            const char* label;
            const char* position;
        } outputs[] = {{"Stage left", "pushButtonPosTopLeft"},
                       {"Stage right", "pushButtonPosTopRight"},
                       {"Floor", "pushButtonPosBottomCenter"}};
        for (const auto& output : outputs) {
            canvas->findChild<QLineEdit*>(QStringLiteral("lineEditOutputLabel"))->setText(QLatin1String(output.label));
            click(window, "pushButtonAddOutput");
            click(window, "pushButtonQuarterSize");
            click(window, output.position);
        }
        if (!shoot(window, QStringLiteral("canvas.png")))
            return false;

        // The status bar once the images are written.
        const QString out = QDir(m_Work.path()).filePath(QStringLiteral("show"));
        if (!QDir().mkpath(out) || !canvas->SaveOutputImages(out))
            return fail(QStringLiteral("the export failed"));
        return shoot(window, QStringLiteral("exported.png"));
    }

private Q_SLOTS:
    void ignoreUrl(const QUrl&) {}

private:
    // The pictures' background: a show's colours from corner to corner.
    static void paintSky(QPainter& io_Painter, const QRect& i_Rect)
    {
        QLinearGradient sky(i_Rect.topLeft(), i_Rect.bottomRight());
        sky.setColorAt(0, QColor(18, 52, 110));
        sky.setColorAt(0.5, QColor(120, 40, 130));
        sky.setColorAt(1, QColor(230, 120, 40));
        io_Painter.fillRect(i_Rect, sky);
    }

    static QImage makePicture()
    {
        QImage image(3840, 2160, QImage::Format_RGB32);
        QPainter painter(&image);
        paintSky(painter, image.rect());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 90), 6));
        for (int x = 0; x <= image.width(); x += 240)
            painter.drawLine(x, 0, x, image.height());
        for (int y = 0; y <= image.height(); y += 240)
            painter.drawLine(0, y, image.width(), y);
        painter.setPen(QPen(Qt::white, 24));
        painter.drawEllipse(image.rect().center(), 900, 900);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(360);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("NV Slicora"));
        return image;
    }

    static constexpr int kClipFrames = 50;

    // Two seconds of the picture's colours with a ball crossing the screen
    // and the frame's number, as a show's opener might be.
    static bool makeClip(const QString& i_Path)
    {
        QFile file(i_Path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
            return false;
        VideoEncoderSettings settings;
        settings.codec = VideoCodecs::IsAvailable(VideoCodec::H264) ? VideoCodec::H264 : VideoCodec::Ffv1;
        const QSize size(1920, 1080);
        VideoEncoder encoder(i_Path);
        if (!encoder.open(&file, settings, VideoOutputFormat::Rows(size, VideoRate{25, 1}, false)))
            return false;
        for (int frame = 0; frame < kClipFrames; ++frame) {
            QImage image(size, QImage::Format_RGB32);
            QPainter painter(&image);
            paintSky(painter, image.rect());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 200));
            const int x = 120 + frame * (image.width() - 240) / (kClipFrames - 1);
            painter.drawEllipse(QPoint(x, image.height() / 2), 110, 110);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(120);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(image.rect().adjusted(0, 0, 0, -600), Qt::AlignCenter, QStringLiteral("NV Slicora"));
            painter.drawText(image.rect().adjusted(0, 600, 0, 0), Qt::AlignCenter,
                             QStringLiteral("Frame %1").arg(frame));
            painter.end();
            if (!encoder.appendRows(image))
                return false;
        }
        return encoder.commit();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    static void setSpin(QWidget& i_Window, const char* i_Name, int i_Value)
    {
        if (auto* box = i_Window.findChild<QSpinBox*>(QLatin1String(i_Name)))
            box->setValue(i_Value);
        else
            std::fprintf(stderr, "no spin box %s\n", i_Name);
    }

    static void click(QWidget& i_Window, const char* i_Name)
    {
        if (auto* button = i_Window.findChild<QAbstractButton*>(QLatin1String(i_Name)))
            button->click();
        else
            std::fprintf(stderr, "no button %s\n", i_Name);
    }

    bool shoot(QWidget& i_Window, const QString& i_Name)
    {
        settle();
        const QString path = QDir(m_Folder).filePath(i_Name);
        if (!i_Window.grab().save(path))
            return fail(QStringLiteral("%1 could not be written").arg(path));
        QTextStream(stdout) << path << '\n';
        return true;
    }

    static bool fail(const QString& i_Why)
    {
        QTextStream(stderr) << "slicora-screenshots: " << i_Why << '\n';
        return false;
    }

    QString m_Folder;
    QTemporaryDir m_Work;
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    RegisterTypeAliases();
    // The start-up update check would reach out; a closed local port ends it at once.
    MainWindow::SetUpdateServerUrl(QStringLiteral("http://127.0.0.1:1"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: slicora-screenshots FOLDER\n");
        return 2;
    }
    ScreenshotTour tour(arguments.at(1));
    return tour.run() ? 0 : 1;
}

#include "ScreenshotTour.moc"

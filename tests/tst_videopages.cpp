// Videos through both pages of the window: loading a clip as a user does,
// the refusals, the frame chosen with the slider cut on the wall exactly as
// the still path cuts that frame, and undo.
#include "covering/CoveringFixture.h"
#include "engine/video/VideoFrame.h"
#include "engine/video/VideoSource.h"
#include "pages/canvas/PageCanvasOption.h"
#include "pages/covering/PageCoveringOption.h"
#include "shell/MainWindow.h"
#include "support/EngineVideoClips.h"
#include "support/HostilePictures.h"
#include "support/OpenGate.h"
#include "support/TestSupport.h"
#include "widgets/VideoFrameBar.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using CoveringFixture::Control;
using Clip = VideoClips::Clip;

enum class Page { Covering, Canvas };

// Both pages cut into two outputs: on the covering page two of 40 x 30
// that overlap by 8 pixels, blended, the picture filling them; on the
// canvas page two outputs of a 100 x 60 screen, one turned.
QJsonObject SetUp(const QString& i_Picture)
{
    QJsonObject covering{{"PicturePath", i_Picture},
                         {"ScreenW", "2"},
                         {"ScreenH", "1"},
                         {"OutputW", "40"},
                         {"OutputH", "30"},
                         {"IsFill", "1"},
                         {"IsCentered", "1"},
                         {"CoveringHorizontal1", "8"},
                         {"IsBlendEnabled", "1"},
                         {"IsColorBackground", "1"},
                         {"BackgroundColor", "#204060"},
                         {"OutputFilePrefix", "wall"},
                         {"PictureQuality", "100"}};
    const QJsonObject left{{"ID", 0}, {"Label", "L"}, {"PosX", 0}, {"PosY", 0}, {"Width", 60}, {"Height", 60},
                           {"Color", "#e31f1d"}};
    const QJsonObject right{{"ID", 1},  {"Label", "R"},     {"PosX", 50},   {"PosY", 10},
                            {"Width", 50}, {"Height", 40}, {"Color", "#1d4fe3"}, {"Rotation", 90}};
    const QJsonObject canvas{{"PicturePath", i_Picture},
                             {"ScreenH", 100},
                             {"ScreenV", 60},
                             {"IsFit", true},
                             {"IsCentered", true},
                             {"IsColorBackground", true},
                             {"BackgroundColor", "#204060"},
                             {"OutputFilePrefix", "wall"},
                             {"PictureQuality", 100},
                             {"OutputCount", 2},
                             {"Outputs", QJsonArray{left, right}}};
    covering.insert("CanvasPage", canvas);
    return covering;
}

Clip MakeClip(const QString& i_Codec, const QString& i_Container, const QString& i_Format, int i_Frames = 24)
{
    Clip made;
    made.codec = i_Codec;
    made.container = i_Container;
    made.pixelFormat = i_Format;
    made.size = QSize(64, 48);
    made.frames = i_Frames;
    return made;
}

// Frame i_Frame of the clip as the engine decodes it for an export.
QImage ReferenceFrame(const QString& i_Path, qint64 i_Frame)
{
    VideoError error;
    const std::unique_ptr<VideoSource> source = VideoSource::Open(i_Path, &error);
    if (!source)
        return QImage();
    source->start(VideoRange{i_Frame, i_Frame}, 1, false, 1);
    VideoFrame frame;
    if (!source->next(&frame) || frame.number() != i_Frame)
        return QImage();
    return frame.picture();
}

// The window with both pages set up on i_Earlier, a picture of 30 x 20.
struct Window
{
    QTemporaryDir dir;
    QString earlier;
    MainWindow window;
    PAGE_COVERING_OPTION* covering = window.findChild<PAGE_COVERING_OPTION*>();
    PAGE_CANVAS_OPTION* canvas = window.findChild<PAGE_CANVAS_OPTION*>();

    bool show()
    {
        earlier = TestSupport::SaveImage(dir.path(), QStringLiteral("earlier.png"),
                                         TestSupport::MakePatternImage(30, 20));
        const QString setUp = dir.filePath(QStringLiteral("setup.dat"));
        if (!HostilePictures::WriteFile(setUp, QJsonDocument(SetUp(earlier)).toJson()))
            return false;
        window.show();
        return QTest::qWaitForWindowExposed(&window) && window.LoadConfigurationFile(setUp);
    }
    QString clip(const QString& i_Name, const Clip& i_Clip)
    {
        const QString path = dir.filePath(i_Name);
        const QString problem = VideoClips::Make(path, i_Clip);
        if (!problem.isEmpty())
            qFatal("clip not made: %s", qPrintable(problem));
        return path;
    }

    QWidget* page(Page i_Page) const
    {
        return i_Page == Page::Covering ? static_cast<QWidget*>(covering) : static_cast<QWidget*>(canvas);
    }
    // On the page shown, as a user loads it.
    bool openVideo(Page i_Page, const QString& i_Path)
    {
        window.findChild<QAbstractButton*>(i_Page == Page::Covering ? QStringLiteral("pushButtonCoveringMode")
                                                                   : QStringLiteral("pushButtonCanvasMode"))
            ->click();
        return i_Page == Page::Covering ? covering->OpenVideo(i_Path) : canvas->OpenVideo(i_Path);
    }
    bool loadPicture(Page i_Page, const QString& i_Path)
    {
        return i_Page == Page::Covering ? covering->loadImage(i_Path) : canvas->LoadSourceImage(i_Path);
    }
    const PageVideo::Shown::Entry* shown(Page i_Page) const
    {
        return i_Page == Page::Covering ? covering->ShownVideo() : canvas->ShownVideo();
    }
    VideoFrameBar* bar(Page i_Page) const { return Control<VideoFrameBar>(page(i_Page), "videoFrameBar"); }
    QString sizeText(Page i_Page) const
    {
        return Control<QLabel>(page(i_Page), i_Page == Page::Covering ? "labelImageSize" : "labelImageSizeSource")
            ->text();
    }
    QImage picture(Page i_Page) const
    {
        return i_Page == Page::Covering ? covering->WorkingImage() : canvas->GetScreenImage();
    }
    EditHistory& history(Page i_Page)
    {
        return i_Page == Page::Covering ? covering->History() : canvas->History();
    }
    void undo(Page i_Page, bool i_Redo)
    {
        if (i_Page == Page::Covering)
            i_Redo ? covering->Redo() : covering->Undo();
        else
            i_Redo ? canvas->Redo() : canvas->Undo();
    }
    // The page's still export into i_Folder (a Refresh first where the page
    // needs one).
    bool exportStills(Page i_Page, const QString& i_Folder)
    {
        if (!QDir().mkpath(i_Folder))
            return false;
        if (i_Page == Page::Covering) {
            covering->RefreshResult();
            return covering->ExportOutputImages(i_Folder).succeeded();
        }
        return canvas->ExportOutputImages(i_Folder).succeeded();
    }
    // Chooses frame i_Frame with the slider's keys, as a user does, and
    // waits for the page to show it.
    bool chooseFrame(Page i_Page, qint64 i_Frame)
    {
        QSlider* slider = bar(i_Page)->slider();
        while (slider->value() < i_Frame)
            QTest::keyClick(slider, Qt::Key_Right);
        while (slider->value() > i_Frame)
            QTest::keyClick(slider, Qt::Key_Left);
        return QTest::qWaitFor([&] { return shown(i_Page) && shown(i_Page)->frame == i_Frame; }, 20000);
    }
};

// Whether the PNG files of two folders hold the same pictures under the same names.
bool SameFiles(const QString& i_Folder, const QString& i_Other, QString* o_Problem)
{
    const QStringList names = QDir(i_Folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    if (names.isEmpty() || names != QDir(i_Other).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        *o_Problem = QStringLiteral("files differ: ") + names.join(' ') + QStringLiteral(" / ")
            + QDir(i_Other).entryList(QDir::Files).join(' ');
        return false;
    }
    for (const QString& name : names) {
        const QImage a = QImage(QDir(i_Folder).filePath(name)).convertToFormat(QImage::Format_ARGB32);
        const QImage b = QImage(QDir(i_Other).filePath(name)).convertToFormat(QImage::Format_ARGB32);
        if (a.isNull() || a != b) {
            *o_Problem = name + QStringLiteral(" differs");
            return false;
        }
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Page)

class TestVideoPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::PrepareMainWindowTests();
    }

    // A clip loads on either page: its first frame is the picture, the
    // read-out tells its size, rate and frames, and the slider under the
    // source view stands at frame 0.
    void loadsAClip_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        for (Page page : {Page::Covering, Page::Canvas}) {
            const char* side = page == Page::Covering ? "covering" : "canvas";
            QTest::addRow("%s, FFV1 in Matroska", side) << page << "ffv1" << "matroska" << "bgr0" << "clip.mkv";
            QTest::addRow("%s, MJPEG in AVI", side) << page << "mjpeg" << "avi" << "yuvj420p" << "clip.avi";
            QTest::addRow("%s, H.264 in MP4", side) << page << "libx264" << "mp4" << "yuv420p" << "clip.mp4";
        }
    }
    void loadsAClip()
    {
        QFETCH(Page, page);
        QFETCH(QString, codec);
        QFETCH(QString, container);
        QFETCH(QString, format);
        QFETCH(QString, name);
        Window w;
        QVERIFY(w.show());
        const QString path = w.clip(name, MakeClip(codec, container, format));
        QVERIFY(!w.bar(page)->isVisible());
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(w.openVideo(page, path));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(w.sizeText(page), QStringLiteral("64 x 48, 25 fps, 24 frames"));
        QVERIFY(w.bar(page)->isVisible());
        QCOMPARE(w.bar(page)->slider()->maximum(), 23);
        QCOMPARE(w.bar(page)->label()->text(), QStringLiteral("00:00:00.000 (frame 0)"));
        QVERIFY(w.shown(page));
        QCOMPARE(w.shown(page)->frame, qint64(0));
        QCOMPARE(w.shown(page)->clip->path, path);
        if (page == Page::Covering) {
            QCOMPARE(w.covering->WorkingImage(), ReferenceFrame(path, 0));
            QCOMPARE(w.covering->GetSetup().picturePath, path);
        } else {
            QCOMPARE(w.canvas->GetPicturePath(), path);
            QCOMPARE(w.canvas->GetOutputCount(), 2);
        }
        QCOMPARE(w.history(page).UndoName(), QStringLiteral("Load Video"));
    }

    // A file that is not a video, a clip cut short and a clip without a
    // frame are refused in one box naming the file and why; the page keeps
    // what it had.
    void refusals_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        for (Page page : {Page::Covering, Page::Canvas}) {
            const char* side = page == Page::Covering ? "covering" : "canvas";
            QTest::addRow("%s, not a video", side)
                << page << "text"
                << "It is not a video file FFmpeg can read (Invalid data found when processing input).";
            QTest::addRow("%s, cut short", side) << page << "cut" << "The file is cut short";
            QTest::addRow("%s, zero frames", side) << page << "empty" << "Its video stream holds no frame.";
            QTest::addRow("%s, sound only", side) << page << "sound" << "It holds sound but no video stream.";
            QTest::addRow("%s, missing", side) << page << "missing" << "There is no such file.";
        }
    }
    void refusals()
    {
        QFETCH(Page, page);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Window w;
        QVERIFY(w.show());
        QString path = w.dir.filePath(kind + QStringLiteral(".mkv"));
        if (kind == QLatin1String("text")) {
            QVERIFY(HostilePictures::WriteFile(path, "Cue list for the second act, not a video.\n"));
        } else if (kind == QLatin1String("cut")) {
            w.clip(kind + QStringLiteral(".mkv"), MakeClip("ffv1", "matroska", "bgr0"));
            QFile file(path);
            QVERIFY(file.resize(file.size() * 6 / 10));
        } else if (kind == QLatin1String("empty")) {
            path = w.clip(QStringLiteral("empty.avi"), MakeClip("ffv1", "avi", "bgr0", 0));
        } else if (kind == QLatin1String("sound")) {
            Clip sound;
            sound.codec.clear();
            sound.container = QStringLiteral("wav");
            sound.audioCodec = QStringLiteral("pcm_s16le");
            path = w.clip(QStringLiteral("sound.wav"), sound);
        }
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(!w.openVideo(page, path));
        QCOMPARE(boxes.seen().size(), 1);
        const TestSupport::SeenMessageBox& box = boxes.seen().first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.text, QStringLiteral("The video could not be loaded."));
        const QString expected = QStringLiteral("The file %1 was not loaded.\n").arg(QDir::toNativeSeparators(path));
        QVERIFY2(box.informativeText.startsWith(expected + reason), qPrintable(box.informativeText));
        QCOMPARE(w.sizeText(page), QStringLiteral("30 x 20"));
        QVERIFY(!w.shown(page));
        QVERIFY(!w.bar(page)->isVisible());
        QCOMPARE(w.history(page).UndoName(), QStringLiteral("Load Configuration"));
    }

    // The slider chooses the frame shown, forward, far ahead and back; the
    // outputs the page writes of it are those of the same frame loaded as
    // a picture, pixel for pixel, and the time under the slider is that
    // frame's. Choosing frames is no step of the undo history.
    void sliderShowsTheFrameCut_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("format");
        for (Page page : {Page::Covering, Page::Canvas}) {
            const char* side = page == Page::Covering ? "covering" : "canvas";
            QTest::addRow("%s, FFV1", side) << page << "ffv1" << "matroska" << "bgr0";
            QTest::addRow("%s, H.264", side) << page << "libx264" << "mp4" << "yuv420p";
        }
    }
    void sliderShowsTheFrameCut()
    {
        QFETCH(Page, page);
        QFETCH(QString, codec);
        QFETCH(QString, container);
        QFETCH(QString, format);
        Window w;
        QVERIFY(w.show());
        const QString path = w.clip(QStringLiteral("clip.") + (container == "mp4" ? "mp4" : "mkv"),
                                    MakeClip(codec, container, format, 60));
        QVERIFY(w.openVideo(page, path));
        const int steps = w.history(page).UndoCount();
        for (qint64 frame : {3, 7, 57, 2}) {
            QVERIFY2(w.chooseFrame(page, frame), qPrintable(QString::number(frame)));
            const QImage reference = ReferenceFrame(path, frame);
            QVERIFY(!reference.isNull());
            if (page == Page::Covering)
                QCOMPARE(w.covering->WorkingImage(), reference);
            QCOMPARE(w.bar(page)->label()->text(),
                     QStringLiteral("00:00:%1 (frame %2)")
                         .arg(QString::number(frame * 0.04, 'f', 3).rightJustified(6, '0'))
                         .arg(frame));
            const QString video = w.dir.filePath(QStringLiteral("video_%1").arg(frame));
            QVERIFY(w.exportStills(page, video));

            // The same frame as a picture, through "Load image...".
            const QString still =
                TestSupport::SaveImage(w.dir.path(), QStringLiteral("frame_%1.png").arg(frame), reference);
            QVERIFY(w.loadPicture(page, still));
            const QString stills = w.dir.filePath(QStringLiteral("still_%1").arg(frame));
            QVERIFY(w.exportStills(page, stills));
            QString problem;
            QVERIFY2(SameFiles(video, stills, &problem), qPrintable(problem));
            w.undo(page, false);
            QVERIFY(w.shown(page));
            QCOMPARE(w.shown(page)->frame, frame);
        }
        QCOMPARE(w.history(page).UndoCount(), steps);
        QCOMPARE(w.history(page).RedoCount(), 1); // the last picture's load
    }

    // The covering page's preview after a Refresh is that frame's; a frame
    // chosen after it leaves it out of date, as any other change does.
    void coveringPreviewFollowsTheFrame()
    {
        Window w;
        QVERIFY(w.show());
        const QString path = w.clip(QStringLiteral("clip.mkv"), MakeClip("ffv1", "matroska", "bgr0"));
        QVERIFY(w.openVideo(Page::Covering, path));
        w.covering->RefreshResult();
        QVERIFY(!w.covering->CanRefresh());
        QVERIFY(w.covering->CanSaveImages());
        QVERIFY(w.chooseFrame(Page::Covering, 12));
        QVERIFY(w.covering->CanRefresh());
        QVERIFY(!w.covering->CanSaveImages());
        QVERIFY(Control<QLabel>(w.covering, "labelResultOutOfDate")->isVisible());
        w.covering->RefreshResult();
        QVERIFY(!Control<QLabel>(w.covering, "labelResultOutOfDate")->isVisible());
        // What the preview cut, output by output, is the frame's.
        QCOMPARE(w.covering->WorkingImage(), ReferenceFrame(path, 12));
        const Covering::ImageTable& outputs = w.covering->OutputImages();
        QVERIFY(!outputs[0][0].isNull());
        QVERIFY(!outputs[1][0].isNull());
    }

    // Many positions asked for while the first is decoded: the page ends on
    // the newest, and the window goes on while a frame is decoded (here held
    // back at the file's opening).
    void newestFrameWinsAndTheWindowGoesOn()
    {
        Window w;
        QVERIFY(w.show());
        const QString path = w.clip(QStringLiteral("clip.mkv"), MakeClip("ffv1", "matroska", "bgr0", 200));
        QVERIFY(w.openVideo(Page::Canvas, path));
        QSlider* slider = w.bar(Page::Canvas)->slider();
        {
            OpenGate gate(path);
            if (!gate.isActive())
                QSKIP("this file system holds no leases");
            slider->setValue(150);
            int ticks = 0;
            QTimer tick;
            tick.setInterval(0);
            connect(&tick, &QTimer::timeout, [&] { ++ticks; });
            tick.start();
            QTRY_VERIFY(gate.isWaitedFor());
            for (int frame = 151; frame <= 170; ++frame)
                slider->setValue(frame);
            QTRY_VERIFY(ticks > 10);
            QCOMPARE(w.shown(Page::Canvas)->frame, qint64(0));
            gate.release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(w.shown(Page::Canvas)->frame, qint64(170), 20000);
        QCOMPARE(w.bar(Page::Canvas)->label()->text(), QStringLiteral("00:00:06.800 (frame 170)"));
        QString problem;
        const QString video = w.dir.filePath(QStringLiteral("video"));
        QVERIFY(w.exportStills(Page::Canvas, video));
        QVERIFY(w.loadPicture(Page::Canvas, TestSupport::SaveImage(w.dir.path(), QStringLiteral("frame.png"),
                                                                   ReferenceFrame(path, 170))));
        const QString still = w.dir.filePath(QStringLiteral("still"));
        QVERIFY(w.exportStills(Page::Canvas, still));
        QVERIFY2(SameFiles(video, still, &problem), qPrintable(problem));
    }

    // Loading a video is one undo step, "Load Video": undone, the picture
    // before it is back without the slider; redone, the clip at the frame it
    // showed.
    void loadingIsAnUndoStep_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addRow("covering") << Page::Covering;
        QTest::addRow("canvas") << Page::Canvas;
    }
    void loadingIsAnUndoStep()
    {
        QFETCH(Page, page);
        Window w;
        QVERIFY(w.show());
        const QString path = w.clip(QStringLiteral("clip.mkv"), MakeClip("ffv1", "matroska", "bgr0"));
        const int before = w.history(page).UndoCount();
        QVERIFY(w.openVideo(page, path));
        QVERIFY(w.chooseFrame(page, 9));
        QCOMPARE(w.history(page).UndoCount(), before + 1);
        QCOMPARE(w.history(page).UndoName(), QStringLiteral("Load Video"));
        w.undo(page, false);
        QVERIFY(!w.shown(page));
        QVERIFY(!w.bar(page)->isVisible());
        QCOMPARE(w.sizeText(page), QStringLiteral("30 x 20"));
        w.undo(page, true);
        QVERIFY(w.shown(page));
        QCOMPARE(w.shown(page)->frame, qint64(9));
        QVERIFY(w.bar(page)->isVisible());
        QCOMPARE(w.bar(page)->slider()->value(), 9);
        QCOMPARE(w.sizeText(page), QStringLiteral("64 x 48, 25 fps, 24 frames"));
        // The slider still reads frames of the clip given back.
        QVERIFY(w.chooseFrame(page, 4));
        if (page == Page::Covering)
            QCOMPARE(w.covering->WorkingImage(), ReferenceFrame(path, 4));
    }

    // Cancel in the progress dialog while the clip loads leaves the page as
    // it was, silently.
    void cancelLeavesThePageAsItWas_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addRow("covering") << Page::Covering;
        QTest::addRow("canvas") << Page::Canvas;
    }
    void cancelLeavesThePageAsItWas()
    {
        QFETCH(Page, page);
        Window w;
        QVERIFY(w.show());
        const QString path = w.clip(QStringLiteral("clip.mkv"), MakeClip("ffv1", "matroska", "bgr0"));
        OpenGate gate(path);
        if (!gate.isActive())
            QSKIP("this file system holds no leases");
        bool cancelled = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (cancelled || !dialog || !dialog->isVisible() || !gate.isWaitedFor())
                return;
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            cancelled = true;
            gate.release();
        });
        poll.start();
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(!w.openVideo(page, path));
        poll.stop();
        QVERIFY(cancelled);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(w.sizeText(page), QStringLiteral("30 x 20"));
        QVERIFY(!w.shown(page));
        QCOMPARE(w.history(page).UndoName(), QStringLiteral("Load Configuration"));
    }
};

QTEST_MAIN(TestVideoPages)
#include "tst_videopages.moc"

// Videos through both pages of the window: loading a clip as a user does,
// the refusals, the frame chosen with the slider cut on the wall exactly as
// the still path cuts that frame, and undo.
#include "covering/CoveringFixture.h"
#include "engine/configuration/SourceMembers.h"
#include "engine/video/VideoFrame.h"
#include "engine/video/VideoSource.h"
#include "pages/canvas/PageCanvasOption.h"
#include "pages/covering/PageCoveringOption.h"
#include "shell/MainWindow.h"
#include "support/EngineVideoClips.h"
#include "support/ExporterProcess.h"
#include "support/HostilePictures.h"
#include "support/HeldLoadCancel.h"
#include "support/OpenGate.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"
#include "widgets/PageExport.h"
#include "widgets/VideoExportDialog.h"
#include "widgets/VideoFrameBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMap>
#include <QMenu>
#include <QSemaphore>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

using CoveringFixture::Control;
using Clip = VideoClips::Clip;

// Which page of the window a data row runs on. The helpers of Window branch on it, so one test
// body serves both pages; where the pages behave differently, the test itself compares it with
// Covering or Canvas.
enum class Page { Covering, Canvas };

// Both pages cut into two outputs: on the covering page two of 40 x 30
// that overlap by 8 pixels, blended, the picture filling them; on the
// canvas page two outputs of a 100 x 60 screen, one turned.
QJsonObject SetUp(const QString& i_Picture)
{
    // One object holds both pages: the covering page's members lie at the top level, with their
    // numbers and switches written as strings, while the canvas page's lie under "CanvasPage" as
    // real numbers and booleans. Two outputs of 40 that share 8 pixels make a wall 2 * 40 - 8 = 72
    // wide and 30 high. The prefix "wall" and the output's place give the file names the tests
    // look for, such as wall_1_0.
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
    // By these numbers the left output takes columns 0 to 59 and the right one 50 to 99, so they
    // share ten columns and together span the screen's width of 100. The labels L and R end up in
    // the file names wall_L and wall_R, which the export tests list by name.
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
    // Size and length are fixed here because the tests spell them out: "64 x 48", "24 frames", a
    // slider that ends at 23. The frame rate is left at what Clip starts with; the read-outs
    // expect 25 frames per second from it, so a clip of 24 frames lasts 0.96 s.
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
    // A range whose first and last frame are the same asks for exactly one frame. Each call opens
    // the file anew, so the reference does not depend on where the page under test stands in the
    // clip.
    source->start(VideoRange{i_Frame, i_Frame}, 1, false, 1);
    VideoFrame frame;
    // The number is checked as well as the success of the read: a seek that lands on a
    // neighbouring frame then gives a null picture rather than a wrong reference. A caller that
    // compares the result with a page's picture fails on null, since the page has one.
    if (!source->next(&frame) || frame.number() != i_Frame)
        return QImage();
    return frame.picture();
}

// The window with both pages set up on i_Earlier, a picture of 30 x 20.
struct Window
{
    // The order of the members matters. The page pointers are found in window by their
    // initialisers, so window has to be declared before them. The folder comes first and is
    // therefore destroyed last, after the window that works with files in it.
    QTemporaryDir dir;
    QString earlier;
    MainWindow window;
    PAGE_COVERING_OPTION* covering = window.findChild<PAGE_COVERING_OPTION*>();
    PAGE_CANVAS_OPTION* canvas = window.findChild<PAGE_CANVAS_OPTION*>();

    // Has to run before the other helpers. It writes the picture and a set-up naming it, then
    // loads that set-up into the window already on screen. Afterwards the newest undo step is
    // "Load Configuration" and the size read-out says "30 x 20", which the tests of refusal and
    // cancelling take as proof that nothing changed.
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
        // A helper that returns a value cannot use QVERIFY, which leaves its function with a bare
        // return. qFatal ends the whole test program instead, so no test goes on with a clip that
        // was not made.
        if (!problem.isEmpty())
            qFatal("clip not made: %s", qPrintable(problem));
        return path;
    }

    QWidget* page(Page i_Page) const
    {
        // The conditional operator needs one common type, and pointers to two sibling classes have
        // none; casting to the base class QWidget gives it one.
        return i_Page == Page::Covering ? static_cast<QWidget*>(covering) : static_cast<QWidget*>(canvas);
    }
    // On the page shown, as a user loads it.
    bool openVideo(Page i_Page, const QString& i_Path)
    {
        // The page's mode button is clicked first, because a widget on a page that is not shown
        // reports isVisible() as false, and the tests check the frame bar that way. The result is
        // false both when the clip is refused and when its loading is cancelled.
        window.findChild<QAbstractButton*>(i_Page == Page::Covering ? QStringLiteral("pushButtonCoveringMode")
                                                                   : QStringLiteral("pushButtonCanvasMode"))
            ->click();
        return i_Page == Page::Covering ? covering->OpenVideo(i_Path) : canvas->OpenVideo(i_Path);
    }
    bool loadPicture(Page i_Page, const QString& i_Path)
    {
        // Goes straight to the page without switching to it, unlike openVideo. The tests call it
        // after openVideo has already brought that page to the front.
        return i_Page == Page::Covering ? covering->loadImage(i_Path) : canvas->LoadSourceImage(i_Path);
    }
    const PageVideo::Shown::Entry* shown(Page i_Page) const
    {
        // Null while the page shows something other than a video, so a test checks it before
        // reading the frame or the clip. It is asked for anew each time instead of being kept,
        // because loading, undo and a newly decoded frame change what is shown.
        return i_Page == Page::Covering ? covering->ShownVideo() : canvas->ShownVideo();
    }
    QAction* exportVideoEntry() const { return window.findChild<QAction*>(QStringLiteral("actionExportVideo")); }
    // Looked up inside the page and not in the window, since both pages have a bar of this same
    // name.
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
        // i_Redo chooses the direction: false takes the last step back, true does it again. Each
        // page has a history of its own, so the page named here has to be the one the step was
        // made on.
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
            // The covering page exports the outputs its last refresh cut. After a new frame or
            // picture these are out of date and the page does not allow them to be saved, so the
            // refresh has to come before the export. The canvas page needs no such step.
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
        // One of the two loops runs, depending on the side i_Frame lies on: going from 57 to 2
        // presses Left 55 times. i_Frame has to lie within the slider's range, because at either
        // end of it the value stops changing and the loop would not finish.
        while (slider->value() < i_Frame)
            QTest::keyClick(slider, Qt::Key_Right);
        while (slider->value() > i_Frame)
            QTest::keyClick(slider, Qt::Key_Left);
        // The slider moves at once, but the picture follows only when the frame has been decoded,
        // so the wait is for the frame the page shows and not for the slider's value. Without it a
        // test would read the picture of the frame before. False after 20 seconds.
        return QTest::qWaitFor([&] { return shown(i_Page) && shown(i_Page)->frame == i_Frame; }, 20000);
    }
};

// Whether the PNG files of two folders hold the same pictures under the same names.
bool SameFiles(const QString& i_Folder, const QString& i_Other, QString* o_Problem)
{
    const QStringList names = QDir(i_Folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    // Two empty folders count as different, so an export that wrote nothing cannot pass for an
    // equal one. Only PNG files are compared; a manifest beside them plays no part. On a
    // difference o_Problem lists the PNG names of the first folder and the names of whatever files
    // the second holds.
    if (names.isEmpty() || names != QDir(i_Other).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        *o_Problem = QStringLiteral("files differ: ") + names.join(' ') + QStringLiteral(" / ")
            + QDir(i_Other).entryList(QDir::Files).join(' ');
        return false;
    }
    for (const QString& name : names) {
        // QImage's comparison also looks at the pixel format, and two PNG files with the same
        // visible pixels may be read in different formats. Bringing both to ARGB32 leaves just the
        // pixels to differ.
        const QImage a = QImage(QDir(i_Folder).filePath(name)).convertToFormat(QImage::Format_ARGB32);
        const QImage b = QImage(QDir(i_Other).filePath(name)).convertToFormat(QImage::Format_ARGB32);
        // Two null images compare as equal, so without the null check a pair of unreadable files
        // would pass as the same picture.
        if (a.isNull() || a != b) {
            *o_Problem = name + QStringLiteral(" differs");
            return false;
        }
    }
    return true;
}

// Every frame of the video i_Path as the still path's pictures.
QVector<QImage> DecodedFrames(const QString& i_Path)
{
    // Empty when the file does not open, and shorter than the clip when reading stops early. The
    // caller therefore checks the count before it picks frames by index.
    QVector<QImage> frames;
    VideoError error;
    const std::unique_ptr<VideoSource> source = VideoSource::Open(i_Path, &error);
    if (!source)
        return frames;
    // A default VideoRange stands for the whole clip, so the index in the returned list is the
    // frame's number, counted from 0. That lets losslessFilesAreTheStillExportOfEachFrame pick
    // frame 11 with at(11).
    source->start(VideoRange(), 2);
    VideoFrameConverter converter(1);
    VideoFrame frame;
    while (source->next(&frame))
        frames.append(converter.toImage(frame).convertToFormat(QImage::Format_ARGB32));
    return frames;
}

// Sets the export dialog's controls as a user does, then presses OK.
struct DialogChoice
{
    // One set of choices for the dialog, carried as a column of the test data. The same values are
    // later compared with the settings the page keeps, so the start values also have to be what
    // the page reports for a control left alone: crf -1, for example, for a codec without a
    // quality setting.
    QString codec;
    int crf = -1;      // chosen where not -1
    QString bitRate;   // typed where not empty
    bool constant = false;
    QString preset;    // chosen where not empty
    int gop = 0;
    int audio = 0;     // VideoAudio::Mode

    void apply(VideoExportDialog* i_Dialog) const
    {
        auto* codecs = i_Dialog->findChild<QComboBox*>(QStringLiteral("comboBoxVideoCodec"));
        // The codec is chosen first because it decides which of the other controls are enabled.
        // Items are found by their data, the codec's short name such as "h264", and not by the
        // text the user reads.
        codecs->setCurrentIndex(codecs->findData(codec));
        // The radio button is clicked before the value is set, as it decides which kind of rate
        // control counts. With crf at -1 and bitRate empty neither button is touched, as for the
        // FFV1 and PNG rows.
        if (crf >= 0) {
            i_Dialog->findChild<QRadioButton*>(QStringLiteral("radioButtonVideoCrf"))->click();
            i_Dialog->findChild<QSpinBox*>(QStringLiteral("spinBoxVideoCrf"))->setValue(crf);
        }
        if (!bitRate.isEmpty()) {
            i_Dialog->findChild<QRadioButton*>(QStringLiteral("radioButtonVideoBitRate"))->click();
            auto* rate = i_Dialog->findChild<QLineEdit*>(QStringLiteral("lineEditVideoBitRate"));
            rate->clear();
            // Typed key by key so that the field's own checking of input runs as it does for a
            // user. The field is cleared first, otherwise the keys would be added to a rate
            // already in it. The constant-rate box is set only here, since it belongs to a bit
            // rate.
            QTest::keyClicks(rate, bitRate);
            i_Dialog->findChild<QCheckBox*>(QStringLiteral("checkBoxVideoCbr"))->setChecked(constant);
        }
        auto* presets = i_Dialog->findChild<QComboBox*>(QStringLiteral("comboBoxVideoPreset"));
        if (!preset.isEmpty())
            presets->setCurrentIndex(presets->findData(preset));
        // Keyframe distance and sound are set for each codec, even where the dialog has them
        // disabled, as for PNG files: a disabled control still takes a value from code. The data
        // rows give 0 and no sound in that case.
        i_Dialog->findChild<QSpinBox*>(QStringLiteral("spinBoxVideoGop"))->setValue(gop);
        auto* audios = i_Dialog->findChild<QComboBox*>(QStringLiteral("comboBoxVideoAudio"));
        audios->setCurrentIndex(audios->findData(audio));
        // A click on OK rather than a call of accept(), so the choices pass the same gate as a
        // user's: while the dialog finds fault with them the button is disabled and the click
        // closes nothing.
        QTest::mouseClick(i_Dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
};

// Holds back the export of the covering page's third frame of an output
// until released.
class HeldVideoPage : public PAGE_COVERING_OPTION
{
public:
    using PAGE_COVERING_OPTION::PAGE_COVERING_OPTION;
    // Both members are mutable because the override that changes them is const. They are shared
    // between threads: the export waits on the semaphore while the thread with the dialogs reads
    // the counter and releases it, hence a semaphore and an atomic rather than plain values.
    mutable QSemaphore released;
    mutable std::atomic<int> started{0};

protected:
    void exportStarts(int, int) const override
    {
        // fetch_add gives the count before the addition, so the fifth call is the one that waits.
        // With two outputs the first four calls belong to frames 0 and 1, and the fifth is the
        // first of frame 2. Later calls pass, so a single release is enough.
        if (started.fetch_add(1) == 4)
            released.acquire();
    }
};

} // namespace

// Qt Test can carry a type of our own in a data column only once it is declared as a metatype. The
// macro specialises a template of Qt, which has to happen at global scope, so it stands after the
// unnamed namespace and before the class whose tests fetch these types.
Q_DECLARE_METATYPE(Page)
Q_DECLARE_METATYPE(DialogChoice)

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
        // Qt Test runs loadsAClip once for each row added here; the pairing goes by the name with
        // _data at its end. Values are streamed in the order of the columns, and QFETCH in the
        // test has to use the same names and types.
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
        // The catcher has to exist before the clip is opened, because a box would appear during
        // that call. An empty list of texts afterwards means that nothing was said.
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(w.openVideo(page, path));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(w.sizeText(page), QStringLiteral("64 x 48\n25 fps, 24 frames"));
        QVERIFY(w.bar(page)->isVisible());
        // Frames are counted from 0, so 24 frames give a slider from 0 to 23.
        QCOMPARE(w.bar(page)->slider()->maximum(), 23);
        QCOMPARE(w.bar(page)->label()->text(), QStringLiteral("00:00:00.000 (frame 0)"));
        QVERIFY(w.shown(page));
        QCOMPARE(w.shown(page)->frame, qint64(0));
        QCOMPARE(w.shown(page)->clip->path, path);
        if (page == Page::Covering) {
            // Exact equality holds for the lossy MJPEG and H.264 clips too: the reference is
            // decoded from the same file, so what is compared is one decoding with another, not
            // with the picture the clip was made from.
            QCOMPARE(w.covering->WorkingImage(), ReferenceFrame(path, 0));
            QCOMPARE(w.covering->GetSetup().picturePath, path);
        } else {
            QCOMPARE(w.canvas->GetPicturePath(), path);
            // Loading a clip replaces the source and leaves the layout alone: both outputs of the
            // set-up are still there.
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
            // Each reason is the beginning of the explanation expected, not the whole of it, since
            // the test checks with startsWith. "The file is cut short" may thus be followed by
            // details that depend on the file.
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
        // For the kind "missing" none of the branches below applies and nothing is written, so
        // this path names a file that does not exist.
        QString path = w.dir.filePath(kind + QStringLiteral(".mkv"));
        if (kind == QLatin1String("text")) {
            QVERIFY(HostilePictures::WriteFile(path, "Cue list for the second act, not a video.\n"));
        } else if (kind == QLatin1String("cut")) {
            w.clip(kind + QStringLiteral(".mkv"), MakeClip("ffv1", "matroska", "bgr0"));
            QFile file(path);
            // Keeps the first six tenths of the file. Its beginning is still that of a Matroska
            // file, so it gets past the check that turns the text file away and has to be refused
            // for its lost end instead.
            QVERIFY(file.resize(file.size() * 6 / 10));
        } else if (kind == QLatin1String("empty")) {
            path = w.clip(QStringLiteral("empty.avi"), MakeClip("ffv1", "avi", "bgr0", 0));
        } else if (kind == QLatin1String("sound")) {
            // Without a video codec the clip is made of sound alone. Like the empty clip it has
            // another ending than .mkv, so path is replaced by the one the file was really written
            // to.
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
        // From here on the page is checked against its state after show(): the earlier picture's
        // size, no clip, no slider, and no new undo step.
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
            // The two codecs differ in how a frame is reached. FFV1 is lossless, while H.264 can
            // store a frame as changes to others, so a jump has to decode from an earlier keyframe
            // and still end on the exact frame.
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
        // Taken after the clip is loaded, so that the load itself does not count. At the end of
        // the test the number has to be the same again.
        const int steps = w.history(page).UndoCount();
        // With 60 frames in the clip: 3 and 7 are short moves forward, 57 is a long one to near
        // the end, and 2 goes back almost to the start.
        for (qint64 frame : {3, 7, 57, 2}) {
            QVERIFY2(w.chooseFrame(page, frame), qPrintable(QString::number(frame)));
            const QImage reference = ReferenceFrame(path, frame);
            QVERIFY(!reference.isNull());
            if (page == Page::Covering)
                QCOMPARE(w.covering->WorkingImage(), reference);
            // At 25 frames per second a frame lasts 0.04 s. Frame 57 gives 57 * 0.04 = 2.280,
            // padded to six characters as 02.280, so the label reads "00:00:02.280 (frame 57)".
            // The fixed hours and minutes hold because the clip is shorter than a minute.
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
            // The picture's load is a step of its own. Taking it back brings the clip into the
            // page again at the frame it showed, which the next round of the loop needs, and
            // returns the undo count to where it was.
            w.undo(page, false);
            QVERIFY(w.shown(page));
            QCOMPARE(w.shown(page)->frame, frame);
        }
        // Four frames were chosen and four pictures loaded and undone, yet the count is unchanged,
        // so choosing a frame added no step. Each new load drops the redo step left by the one
        // before, which is why a single one remains.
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
        // Refreshed while the clip is at frame 0, so the preview is up to date before another
        // frame is chosen. Only from that state can the checks after chooseFrame show that the new
        // frame made it out of date.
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
        // The table is indexed by column and then by row, in the same order as the numbers in
        // wall_1_0. The set-up has two columns and one row, so these two entries are the whole
        // wall.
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
            // The gate holds back whoever opens the clip until it is released, which keeps the
            // first decoding going for as long as the test needs. It rests on file leases, which
            // not each file system has; there the test is skipped rather than failed.
            OpenGate gate(path);
            if (!gate.isActive())
                QSKIP("this file system holds no leases");
            slider->setValue(150);
            int ticks = 0;
            QTimer tick;
            // A timer with interval 0 fires whenever the event loop has nothing else to do. Its
            // count rises only while the window's thread is free, so it shows that decoding does
            // not block it.
            tick.setInterval(0);
            connect(&tick, &QTimer::timeout, [&] { ++ticks; });
            tick.start();
            // The decoder has to be waiting at the gate before more positions are asked for.
            // Otherwise the first request might not have begun, and the twenty that follow would
            // not arrive during a decoding.
            QTRY_VERIFY(gate.isWaitedFor());
            for (int frame = 151; frame <= 170; ++frame)
                slider->setValue(frame);
            QTRY_VERIFY(ticks > 10);
            // While the gate is shut no new frame can have been read, so the page still shows the
            // one it loaded with.
            QCOMPARE(w.shown(Page::Canvas)->frame, qint64(0));
            gate.release();
        }
        // The gate is gone at this point and the held decoding goes on. The page may pass through
        // earlier positions, but it has to end on 170, the last one set; at 0.04 s a frame that is
        // 6.8 s, as the label says.
        QTRY_COMPARE_WITH_TIMEOUT(w.shown(Page::Canvas)->frame, qint64(170), 20000);
        QCOMPARE(w.bar(Page::Canvas)->label()->text(), QStringLiteral("00:00:06.800 (frame 170)"));
        QString problem;
        const QString video = w.dir.filePath(QStringLiteral("video"));
        // The label alone would not show that the right picture arrived. The outputs cut from the
        // page are therefore compared with those of frame 170 decoded separately and loaded as a
        // picture.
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
        // The frame is moved away from 0 before the undo, so that the redo below can be seen to
        // bring back frame 9 and not merely load the clip from its start.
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
        QCOMPARE(w.sizeText(page), QStringLiteral("64 x 48\n25 fps, 24 frames"));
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
        // The gate is set after the clip is written and before it is opened: it has to hold back
        // the page's opening of the file, not the making of it. That leaves time for the progress
        // dialog to appear and be cancelled.
        OpenGate gate(path);
        if (!gate.isActive())
            QSKIP("this file system holds no leases");
        TestSupport::HeldLoadCancel cancel(gate);
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(!w.openVideo(page, path));
        cancel.stop();
        // openVideo gives false for a refusal as well, so this check makes sure that it was really
        // the cancel that ended the load. The empty list of boxes then shows that a cancel is not
        // reported as an error.
        QVERIFY(cancel.cancelled());
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(w.sizeText(page), QStringLiteral("30 x 20"));
        QVERIFY(!w.shown(page));
        QCOMPARE(w.history(page).UndoName(), QStringLiteral("Load Configuration"));
    }

    // "Export video..." is there where the images could be saved and they
    // are of a frame of a clip: on the covering page after a Refresh.
    void videoExportEnabled_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addRow("covering") << Page::Covering;
        QTest::addRow("canvas") << Page::Canvas;
    }
    void videoExportEnabled()
    {
        QFETCH(Page, page);
        Window w;
        QVERIFY(w.show());
        const QAction* menuEntry = w.exportVideoEntry();
        QVERIFY(menuEntry);
        // Asks the page anew at each call, so the same lambda can be used after each change. The
        // lambda below it compares the menu entry with this answer, which catches an entry that
        // was not updated when the page's state changed.
        const auto enabled = [&] {
            return page == Page::Covering ? w.covering->CanExportVideo() : w.canvas->CanExportVideo();
        };
        // The File menu's entry follows the button of the page shown.
        const auto entryFollows = [&] {
            return menuEntry->isEnabled()
                == (page == Page::Covering ? w.covering->CanExportVideo() : w.canvas->CanExportVideo());
        };
        const auto refresh = [&] {
            if (page == Page::Covering)
                w.covering->RefreshResult();
        };
        // Refreshed first, so that the covering page has images ready to save. Its export is then
        // off for one reason alone: they come from a picture and not from a clip.
        refresh();
        QVERIFY(!enabled());
        QVERIFY(entryFollows());
        QVERIFY(w.openVideo(page, w.clip(QStringLiteral("clip.mkv"), MakeClip("ffv1", "matroska", "bgr0"))));
        // The canvas page can export as soon as the clip is loaded. The covering page still holds
        // the outputs of the earlier picture and has to be refreshed first; a new frame, further
        // down, puts it back into that state.
        QCOMPARE(enabled(), page == Page::Canvas);
        QVERIFY(entryFollows());
        refresh();
        QVERIFY(enabled());
        QVERIFY(entryFollows());
        QVERIFY(w.chooseFrame(page, 5));
        QCOMPARE(enabled(), page == Page::Canvas);
        QVERIFY(entryFollows());
        refresh();
        QVERIFY(enabled());
        QVERIFY(entryFollows());
        // With a picture in the clip's place the refresh brings valid images again, but the video
        // export has to stay off on both pages.
        QVERIFY(w.loadPicture(page, w.earlier));
        refresh();
        QVERIFY(!enabled());
        QVERIFY(entryFollows());
    }

    // "Export video..." in the File menu, beside the other exports, does
    // what the page's button does: the settings asked, the folder chosen,
    // a video per output written.
    void menuEntryExportsTheClip_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QStringList>("files");
        QTest::addRow("covering") << Page::Covering << QStringList{"wall_0_0.mkv", "wall_1_0.mkv"};
        QTest::addRow("canvas") << Page::Canvas << QStringList{"wall_L.mkv", "wall_R.mkv"};
    }
    void menuEntryExportsTheClip()
    {
        QFETCH(Page, page);
        QFETCH(QStringList, files);
        Window w;
        QVERIFY(w.show());
        QAction* menuEntry = w.exportVideoEntry();
        QVERIFY(menuEntry);
        const auto* menu = w.window.findChild<QMenu*>(QStringLiteral("menuFile"));
        const QList<QAction*> entries = menu->actions();
        // The position is checked against its neighbour, not as a fixed number, so that entries
        // added elsewhere in the menu do not break the test.
        QCOMPARE(entries.indexOf(menuEntry), entries.indexOf(w.window.findChild<QAction*>("actionSaveImages")) + 1);
        QVERIFY(w.openVideo(page, w.clip(QStringLiteral("clip.mkv"), MakeClip("ffv1", "matroska", "bgr0"))));
        if (page == Page::Covering)
            w.covering->RefreshResult();
        QVERIFY(menuEntry->isEnabled());
        const QString out = w.dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        TestSupport::UrlRecorder opened({QStringLiteral("file")});
        {
            // Cancelled first: nothing asked further, nothing written.
            TestSupport::DialogDriver<VideoExportDialog> settings([](VideoExportDialog* i_Dialog) { i_Dialog->reject(); });
            TestSupport::DialogDriver<QFileDialog> folder([&](QFileDialog* i_Dialog) { TestSupport::PickFile(i_Dialog, out); });
            menuEntry->trigger();
            QCOMPARE(settings.count(), 1);
            QCOMPARE(folder.count(), 0);
        }
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList());
        {
            TestSupport::DialogDriver<VideoExportDialog> settings([](VideoExportDialog* i_Dialog) {
                auto* codecs = i_Dialog->findChild<QComboBox*>(QStringLiteral("comboBoxVideoCodec"));
                // FFV1 is chosen so that the outputs are the .mkv files named in the data rows;
                // the H.264 and HEVC outputs elsewhere in these tests end in .mp4.
                codecs->setCurrentIndex(codecs->findData(QStringLiteral("ffv1")));
                i_Dialog->accept();
            });
            TestSupport::DialogDriver<QFileDialog> folder([&](QFileDialog* i_Dialog) { TestSupport::PickFile(i_Dialog, out); });
            TestSupport::MessageBoxCatcher boxes;
            menuEntry->trigger();
            QCOMPARE(settings.count(), 1);
            QCOMPARE(folder.count(), 1);
            QCOMPARE(boxes.texts(), QStringList());
        }
        for (const QString& file : files)
            QCOMPARE(VideoClips::Read(QDir(out).filePath(file)).frameTimes.size(), 24);
    }

    // The dialog offers the codecs this FFmpeg writes, and of each only what
    // it takes; a bit rate it cannot read keeps OK disabled and says why.
    void dialogOffersWhatTheCodecTakes_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("crf");
        QTest::addColumn<bool>("bitRate");
        QTest::addColumn<bool>("preset");
        QTest::addColumn<bool>("gop");
        // The four flags say whether the dialog has the quality value, the bit rate, the preset
        // and the keyframe distance enabled for that codec. PNG files take none of them, as each
        // picture stands alone.
        QTest::addRow("H.264") << "h264" << true << true << true << true;
        QTest::addRow("HEVC") << "hevc" << true << true << true << true;
        QTest::addRow("ProRes") << "prores" << false << false << false << true;
        QTest::addRow("HAP") << "hap" << false << false << false << true;
        QTest::addRow("FFV1") << "ffv1" << false << false << false << true;
        QTest::addRow("PNG files") << "png" << false << false << false << false;
    }
    void dialogOffersWhatTheCodecTakes()
    {
        QFETCH(QString, codec);
        VideoExportDialog dialog(VideoSettings(), 1);
        auto* codecs = dialog.findChild<QComboBox*>(QStringLiteral("comboBoxVideoCodec"));
        QStringList offered;
        for (int i = 0; i < codecs->count(); ++i)
            offered.append(codecs->itemData(i).toString());
        // The list offered is compared before the codec of this row is looked for. It is thus
        // checked even in a row that is skipped because FFmpeg was built without that encoder.
        QCOMPARE(offered, VideoSettings::AvailableCodecNames());
        if (codecs->findData(codec) < 0)
            QSKIP("this FFmpeg has no such encoder");
        codecs->setCurrentIndex(codecs->findData(codec));
        // QTEST compares the value with the data column of that name, so the flags need no QFETCH
        // of their own. Only bitRate is fetched, further down, because the test branches on it.
        QTEST(dialog.findChild<QSpinBox*>(QStringLiteral("spinBoxVideoCrf"))->isEnabled(), "crf");
        QTEST(dialog.findChild<QRadioButton*>(QStringLiteral("radioButtonVideoBitRate"))->isEnabled(), "bitRate");
        QTEST(dialog.findChild<QComboBox*>(QStringLiteral("comboBoxVideoPreset"))->isEnabled(), "preset");
        QTEST(dialog.findChild<QSpinBox*>(QStringLiteral("spinBoxVideoGop"))->isEnabled(), "gop");
        QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("comboBoxVideoAudio"))->isEnabled(), codec != "png");
        QCOMPARE(dialog.problem(), QString());
        QCOMPARE(dialog.settings().codec, codec);
        QFETCH(bool, bitRate);
        // The rest types a bit rate, which makes sense only for the codecs that take one. The
        // others have been checked in full by now.
        if (!bitRate)
            return;
        // Quality and bit rate exclude each other: choosing the rate has to disable the quality
        // value, even for a codec that takes both.
        dialog.findChild<QRadioButton*>(QStringLiteral("radioButtonVideoBitRate"))->click();
        QVERIFY(!dialog.findChild<QSpinBox*>(QStringLiteral("spinBoxVideoCrf"))->isEnabled());
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("lineEditVideoBitRate")), QStringLiteral("fast"));
        QVERIFY(!dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelVideoProblem"))->text(),
                 QStringLiteral("The bit rate \"fast\" is not one NV Slicora takes: give bits per second, or a "
                                "number with k or M (25M, 8000k)."));
    }

    // What the user chooses in the dialog is what the files are written
    // with, what the page keeps, and what its saved set-up holds and loads
    // back; the status bar tells the files written.
    void exportDialogChoicesReachTheFiles_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<DialogChoice>("choice");
        QTest::addColumn<QString>("codec");      // of the files read back; empty: PNG folders
        QTest::addColumn<QVector<qint64>>("keyframes");
        QTest::addColumn<QStringList>("audio");
        // The keyframes expected follow from the distance in the choice and the 24 frames of the
        // clip: every 10 frames gives 0, 10 and 20, every 12 gives 0 and 12, every 6 gives 0, 6,
        // 12 and 18. The rows also vary what the dialog is used for: a quality value with a
        // preset, a constant bit rate, lossless, and picture files.
        DialogChoice h264{"h264", 23, QString(), false, "veryfast", 10, int(VideoAudio::Mode::First)};
        QTest::addRow("covering, H.264 at CRF 23, sound") << Page::Covering << h264 << "h264"
                                                          << QVector<qint64>{0, 10, 20} << QStringList{"aac"};
        DialogChoice hevc{"hevc", -1, "2M", true, QString(), 12, int(VideoAudio::Mode::None)};
        QTest::addRow("canvas, HEVC at 2 Mbit/s CBR") << Page::Canvas << hevc << "hevc" << QVector<qint64>{0, 12}
                                                     << QStringList();
        DialogChoice ffv1{"ffv1", -1, QString(), false, QString(), 6, int(VideoAudio::Mode::All)};
        QTest::addRow("covering, FFV1, all sound") << Page::Covering << ffv1 << "ffv1"
                                                   << QVector<qint64>{0, 6, 12, 18} << QStringList{"pcm_s16le"};
        DialogChoice png{"png", -1, QString(), false, QString(), 0, int(VideoAudio::Mode::None)};
        QTest::addRow("canvas, PNG files") << Page::Canvas << png << QString() << QVector<qint64>() << QStringList();
    }
    void exportDialogChoicesReachTheFiles()
    {
        QFETCH(Page, page);
        QFETCH(DialogChoice, choice);
        QFETCH(QString, codec);
        QFETCH(QVector<qint64>, keyframes);
        QFETCH(QStringList, audio);
        if (!VideoSettings::AvailableCodecNames().contains(choice.codec))
            QSKIP("this FFmpeg has no such encoder");
        Window w;
        QVERIFY(w.show());
        Clip made = MakeClip("ffv1", "matroska", "bgr0");
        // The clip carries sound so that the audio choice makes a difference to the files: the
        // first track comes out as AAC in the MP4 files, all tracks as PCM in the Matroska files,
        // and none leaves a file without sound.
        made.audioCodec = QStringLiteral("pcm_s16le");
        const QString clip = w.clip(QStringLiteral("clip.mkv"), made);
        QVERIFY(w.openVideo(page, clip));
        if (page == Page::Covering)
            w.covering->RefreshResult();
        const QString out = w.dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        // Has to live while the export runs, because a finished export opens the folder it wrote
        // to. The recorder keeps that address, and further down it has to be the chosen folder,
        // opened once.
        TestSupport::UrlRecorder opened({QStringLiteral("file")});
        {
            TestSupport::DialogDriver<VideoExportDialog> settings([&](VideoExportDialog* i_Dialog) { choice.apply(i_Dialog); });
            TestSupport::DialogDriver<QFileDialog> folder([&](QFileDialog* i_Dialog) { TestSupport::PickFile(i_Dialog, out); });
            TestSupport::MessageBoxCatcher boxes;
            QTest::mouseClick(Control<QPushButton>(w.page(page), "pushButtonExportVideo"), Qt::LeftButton);
            QCOMPARE(settings.count(), 1);
            QCOMPARE(folder.count(), 1);
            QCOMPARE(boxes.texts(), QStringList());
        }
        const VideoSettings kept = page == Page::Covering ? w.covering->GetVideoSettings() : w.canvas->GetVideoSettings();
        QCOMPARE(kept.codec, choice.codec);
        QCOMPARE(kept.crf, choice.crf);
        // The one row that gives a rate types "2M", which is 2,000,000 bits per second. Where none
        // was typed the page has to report 0.
        QCOMPARE(kept.bitRate, choice.bitRate.isEmpty() ? qint64(0) : qint64(2000000));
        QCOMPARE(kept.constantBitRate, choice.constant);
        QCOMPARE(kept.preset, choice.preset);
        QCOMPARE(kept.gop, choice.gop);
        QCOMPARE(int(kept.audio), choice.audio);

        const QStringList names = page == Page::Covering ? QStringList{"wall_0_0", "wall_1_0"} : QStringList{"wall_L", "wall_R"};
        for (const QString& name : names) {
            if (codec.isEmpty()) {
                // PNG files are written into a folder for each output, one file a frame, so the 24
                // frames of the clip are 24 files in each.
                QCOMPARE(QDir(QDir(out).filePath(name)).entryList(QDir::Files).size(), 24);
                continue;
            }
            const QString extension = codec == "ffv1" ? "mkv" : "mp4";
            const VideoClips::ReadBack read = VideoClips::Read(QDir(out).filePath(name + "." + extension));
            QCOMPARE(read.problem, QString());
            QCOMPARE(read.codec, codec);
            QCOMPARE(read.frameTimes.size(), 24);
            QCOMPARE(read.keyframes, keyframes);
            QCOMPARE(read.audioCodecs, audio);
        }
        QVERIFY(QFileInfo::exists(QDir(out).filePath(QStringLiteral("manifest.json"))));
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(out)});
        // For PNG files each picture counts: 2 outputs * 24 frames = 48. Otherwise there is one
        // file per output. The manifest is named separately in the text and is not part of the
        // number.
        const int files = codec.isEmpty() ? 48 : 2;
        QCOMPARE(w.window.findChild<QLabel*>(QStringLiteral("exportStatusText"))->text(),
                 QStringLiteral("%1 %2 and manifest.json written into %3.")
                     .arg(files)
                     .arg(codec.isEmpty() ? "images" : "files", QDir::toNativeSeparators(out)));

        // Saved, the set-up keeps the clip and the settings, and gives them back.
        const QString saved = w.dir.filePath(QStringLiteral("saved.dat"));
        QVERIFY(w.window.SaveConfigurationFile(saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        // Reads the saved file directly, without a window, so that a fault in saving shows here
        // and is not taken for one in loading, which comes next.
        const SourceMembers::Members members = SourceMembers::Read(
            page == Page::Covering ? SourceMembers::Page::Covering : SourceMembers::Page::Canvas, root);
        QCOMPARE(members.source.kind, PageSource::Kind::Video);
        QVERIFY(members.video == kept);
        // A second, fresh window, so that what it shows can come only from the saved file and not
        // from the state of the first one.
        MainWindow again;
        QVERIFY(again.LoadConfigurationFile(saved));
        auto* covering = again.findChild<PAGE_COVERING_OPTION*>();
        auto* canvas = again.findChild<PAGE_CANVAS_OPTION*>();
        const PageVideo::Shown::Entry* shown = page == Page::Covering ? covering->ShownVideo() : canvas->ShownVideo();
        QVERIFY(shown);
        QCOMPARE(shown->clip->path, clip);
        QVERIFY((page == Page::Covering ? covering->GetVideoSettings() : canvas->GetVideoSettings()) == kept);
        // Loading has to count as the saved state. A window that reported a change here would ask
        // to save a set-up the user never touched.
        QVERIFY(!again.isWindowModified());

        // slicora-export makes the same outputs from the saved set-up alone:
        // lossless files the same bytes, the others the same frames,
        // keyframes and sound.
        const QString batch = w.dir.filePath(QStringLiteral("batch"));
        const TestSupport::ExporterRun run =
            TestSupport::RunExporter({page == Page::Covering ? "--covering" : "--canvas", saved, batch});
        // The error output is checked before the exit code, so that a failed run shows its message
        // in the test's report and not just a number.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        for (const QString& name : names) {
            if (codec.isEmpty()) {
                const QDir frames(QDir(out).filePath(name));
                const QStringList files = frames.entryList(QDir::Files, QDir::Name);
                // The names are compared as whole sorted lists before the contents, so a frame too
                // many on either side is noticed; the loop alone would look only at the names the
                // window wrote.
                QCOMPARE(QDir(QDir(batch).filePath(name)).entryList(QDir::Files, QDir::Name), files);
                for (const QString& frame : files) {
                    QFile window(frames.filePath(frame));
                    QFile exported(QDir(QDir(batch).filePath(name)).filePath(frame));
                    QVERIFY(window.open(QIODevice::ReadOnly) && exported.open(QIODevice::ReadOnly));
                    QVERIFY2(window.readAll() == exported.readAll(), qPrintable(frame));
                }
                continue;
            }
            const QString file = name + (codec == "ffv1" ? ".mkv" : ".mp4");
            const VideoClips::ReadBack windowRead = VideoClips::Read(QDir(out).filePath(file));
            const VideoClips::ReadBack batchRead = VideoClips::Read(QDir(batch).filePath(file));
            QCOMPARE(batchRead.problem, QString());
            QCOMPARE(batchRead.codec, windowRead.codec);
            // The H.264 and HEVC files are compared by what they hold, that is codec, frame times,
            // keyframes and sound, and not byte by byte. Equality of bytes is asked of the FFV1
            // files below and of the PNG files above.
            QCOMPARE(batchRead.frameTimes, windowRead.frameTimes);
            QCOMPARE(batchRead.keyframes, windowRead.keyframes);
            QCOMPARE(batchRead.audioCodecs, windowRead.audioCodecs);
            if (codec == "ffv1") {
                QFile window(QDir(out).filePath(file));
                QFile exported(QDir(batch).filePath(file));
                QVERIFY(window.open(QIODevice::ReadOnly) && exported.open(QIODevice::ReadOnly));
                QVERIFY2(window.readAll() == exported.readAll(), qPrintable(file));
            }
        }
    }

    // Cancel while the clips are written leaves none of them at its name,
    // nor any part of them, and says so.
    void cancelLeavesNoFileAtAFinalName()
    {
        QTemporaryDir dir;
        // The page is a class of this test, so it is placed in a plain widget and not in the main
        // window. It is declared after its parent and therefore destroyed first; the other way
        // round the parent would try to delete an object on the stack.
        QWidget host;
        host.resize(1183, 830);
        HeldVideoPage page(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        Clip made = MakeClip("ffv1", "matroska", "bgr0");
        const QString clip = dir.filePath(QStringLiteral("clip.mkv"));
        QCOMPARE(VideoClips::Make(clip, made), QString());
        QVERIFY(page.OpenVideo(clip));
        // Two outputs are needed for the count in HeldVideoPage: with two calls a frame, the fifth
        // one falls in the third frame. The refresh after it cuts the two outputs, which the
        // export needs to be up to date.
        Control<QSpinBox>(&page, "spinBoxScreenW")->setValue(2);
        page.RefreshResult();
        VideoSettings settings;
        settings.codec = QStringLiteral("ffv1");
        page.SetVideoSettings(settings);
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        QString shownLabel;
        bool clicked = false;
        const auto dialog = [] { return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()); };
        TestSupport::DialogDriver<QProgressDialog> cancel(
            [&](QProgressDialog* i_Dialog) {
                // The text is kept before the click, as the dialog may be gone after it. It is
                // checked only once SaveVideo has returned, when a failure can leave the test
                // without an export still waiting.
                shownLabel = i_Dialog->labelText();
                QTest::mouseClick(i_Dialog->findChild<QPushButton*>(), Qt::LeftButton);
                clicked = true;
                // Released after the click and not before: the held output then goes on with the
                // cancel already given. The other way round the export could finish its few frames
                // first. Without the release it would wait for ever and SaveVideo would not
                // return.
                page.released.release();
            },
            [&] { return page.started.load() > 4 && dialog() && dialog()->labelText().contains(QLatin1String(" of 24")); });
        // SaveVideo runs the progress dialog itself and returns when the export has ended, so the
        // driver and the catcher both have to be in place before that call.
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(!page.SaveVideo(out));
        QVERIFY(clicked);
        QVERIFY2(shownLabel.startsWith(QStringLiteral("Exporting the video...\nFrame ")), qPrintable(shownLabel));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The export was cancelled. No file was written.")});
        // Hidden and system entries and folders are listed too, so that a partly written file
        // under a temporary or dotted name would be found.
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Each output of an FFV1 export, decoded, is frame for frame what the
    // still export of that frame writes for it.
    void losslessFilesAreTheStillExportOfEachFrame_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addRow("covering") << Page::Covering;
        QTest::addRow("canvas") << Page::Canvas;
    }
    void losslessFilesAreTheStillExportOfEachFrame()
    {
        QFETCH(Page, page);
        Window w;
        QVERIFY(w.show());
        QVERIFY(w.openVideo(page, w.clip(QStringLiteral("clip.mkv"), MakeClip("ffv1", "matroska", "bgr0"))));
        if (page == Page::Covering)
            w.covering->RefreshResult();
        VideoSettings settings;
        settings.codec = QStringLiteral("ffv1");
        const QString out = w.dir.filePath(QStringLiteral("video"));
        QVERIFY(QDir().mkpath(out));
        TestSupport::UrlRecorder opened({QStringLiteral("file")});
        if (page == Page::Covering) {
            w.covering->SetVideoSettings(settings);
            QVERIFY(w.covering->SaveVideo(out));
        } else {
            w.canvas->SetVideoSettings(settings);
            QVERIFY(w.canvas->SaveVideo(out));
        }
        // Sorted by name because of the loop below: the clips go into the map in rising order of
        // their keys, so decoded.last(), the entry with the greatest key, is the one just
        // inserted.
        const QStringList clips = QDir(out).entryList({QStringLiteral("*.mkv")}, QDir::Files, QDir::Name);
        QCOMPARE(clips.size(), 2);
        QMap<QString, QVector<QImage>> decoded;
        for (const QString& name : clips) {
            // The key is the name without its ending, such as wall_0_0. The still export uses the
            // same names with .png, which is how the two are matched further down.
            decoded.insert(QFileInfo(name).completeBaseName(), DecodedFrames(QDir(out).filePath(name)));
            QCOMPARE(decoded.last().size(), 24);
        }
        // The first frame, one from the middle and the last of the 24, so that a shift by one at
        // either end would be seen.
        for (qint64 frame : {0, 11, 23}) {
            QVERIFY(w.chooseFrame(page, frame));
            const QString stills = w.dir.filePath(QStringLiteral("still_%1").arg(frame));
            QVERIFY(w.exportStills(page, stills));
            for (auto clip = decoded.cbegin(); clip != decoded.cend(); ++clip) {
                const QImage still = QImage(QDir(stills).filePath(clip.key() + QStringLiteral(".png")))
                                         .convertToFormat(QImage::Format_ARGB32);
                // Checked separately from the comparison, so that a still that was not written is
                // reported as such and not as a difference in its pixels.
                QVERIFY2(!still.isNull(), qPrintable(clip.key()));
                QVERIFY2(clip.value().at(int(frame)) == still, qPrintable(QStringLiteral("%1, frame %2").arg(clip.key()).arg(frame)));
            }
        }
    }

    // Under the progress of a video export: the frames made, their rate and
    // the time left.
    void progressText_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        // With no time gone by there is no rate to work out, so neither rate nor time left is
        // shown.
        QTest::addRow("not begun") << 0 << 240 << qint64(0) << "Frame 0 of 240";
        // 120 frames in 2.5 s are 48 a second; the other 120 need 2.5 s, shown as 3. In the slow
        // row 10 frames in 4 s are 2.5 a second, and 7190 / 2.5 = 2876 s, which is 47 min 56 s.
        // Slow rates are shown with one decimal, 48 without.
        QTest::addRow("half-way") << 120 << 240 << qint64(2500) << "Frame 120 of 240, 48 frames per second, about 3 s left";
        QTest::addRow("slow") << 10 << 7200 << qint64(4000)
                              << "Frame 10 of 7200, 2.5 frames per second, about 47 min 56 s left";
        // At one frame a second 359999 s are left, that is 99 h 59 min 59 s. From hours on the
        // seconds are dropped and not rounded up, otherwise the text would say 100 h.
        QTest::addRow("hours") << 1 << 360000 << qint64(1000)
                               << "Frame 1 of 360000, 1.0 frames per second, about 99 h 59 min left";
        QTest::addRow("done") << 24 << 24 << qint64(500) << "Frame 24 of 24, 48 frames per second, about 0 s left";
    }
    void progressText()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(qint64, milliseconds);
        QTEST(PageExport::VideoProgressText(done, total, milliseconds), "text");
    }

    // In the window's own size, a page with a clip fits as one with a
    // picture does: its first column keeps its width, its controls their
    // height, and the frame slider and the controls under the wall stay in
    // view.
    void clipPageFitsTheWindow_data()
    {
        QTest::addColumn<Page>("page");
        QTest::newRow("covering") << Page::Covering;
        QTest::newRow("canvas") << Page::Canvas;
    }
    void clipPageFitsTheWindow()
    {
        QFETCH(Page, page);
        Window w;
        QVERIFY(w.show());
        w.window.resize(1280, 800);
        QVERIFY(w.openVideo(page, w.clip(QStringLiteral("fit.mkv"), MakeClip("ffv1", "matroska", "bgr0", 120))));
        QVERIFY(w.bar(page)->isVisible());
        // Lets the layout settle after the resize and the appearance of the slider. The positions
        // and sizes read below would otherwise be those of the layout before.
        QApplication::processEvents();
        const auto* pages = w.window.findChild<QScrollArea*>(QStringLiteral("scrollAreaPages"));
        QVERIFY(pages);
        QVERIFY2(!pages->verticalScrollBar()->isVisible(), "the page scrolls up and down");
        QVERIFY2(!pages->horizontalScrollBar()->isVisible(), "the page scrolls sideways");
        const QRect seen = pages->viewport()->rect();
        // The widget's corner is translated into the viewport's coordinates, and its whole
        // rectangle has to lie inside: a control cut off at the edge counts as out of view.
        const auto within = [&](const QWidget* i_Widget) {
            return seen.contains(QRect(i_Widget->mapTo(pages->viewport(), QPoint(0, 0)), i_Widget->size()));
        };
        QVERIFY(within(w.bar(page)->slider()));
        if (page == Page::Canvas)
            QVERIFY(within(Control<QWidget>(w.page(page), "frame")));
        // The column is as wide with the clip as with a picture, and its crop
        // boxes keep their height with either.
        const QWidget* column = Control<QWidget>(w.page(page), page == Page::Covering ? "groupBoxSourceImg" : "groupBoxSourceImg_2");
        const int withClip = column->width();
        // The first round looks at the page with the clip still loaded, the second after a picture
        // has taken its place. The width measured with the clip serves as the reference for the
        // second.
        for (bool picture : {false, true}) {
            if (picture) {
                QVERIFY(w.loadPicture(page, w.earlier));
                QApplication::processEvents();
                QCOMPARE(column->width(), withClip);
            }
            if (page != Page::Canvas)
                continue;
            for (const char* name : {"spinBoxCropLeft", "spinBoxCropRight", "spinBoxCropTop", "spinBoxCropBottom"}) {
                const auto* box = Control<QSpinBox>(w.page(page), name);
                // A box lower than its minimum size hint has its text cut off. The check is
                // repeated for a while because a nested layout may need further events before it
                // has its final height.
                QTRY_VERIFY2(box->height() >= box->minimumSizeHint().height(), name);
            }
        }
    }

    // A saved set-up whose page slices a sequence loads it back as one; a
    // video refused since it was saved is told in the video's own words.
    void savedSetUpsKeepTheirSource_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addRow("covering") << Page::Covering;
        QTest::addRow("canvas") << Page::Canvas;
    }
    void savedSetUpsKeepTheirSource()
    {
        QFETCH(Page, page);
        Window w;
        QVERIFY(w.show());
        const QString frames = w.dir.filePath(QStringLiteral("frames"));
        QVERIFY(QDir().mkpath(frames));
        for (int number : {1, 2, 3})
            TestSupport::SaveImage(frames, QStringLiteral("f_%1.png").arg(number), TestSupport::MakePatternImage(64, 48));
        // The folder is opened as a sequence of three pictures. They have the size of the test's
        // clips, so the read-out tells the sources apart by what follows: "64 x 48, 3 frames" for
        // a sequence, a line with the frame rate for a video.
        QVERIFY(page == Page::Covering ? w.covering->OpenSequence(frames) : w.canvas->OpenSequence(frames));
        const QString sequence = w.dir.filePath(QStringLiteral("sequence.dat"));
        QVERIFY(w.window.SaveConfigurationFile(sequence));
        {
            MainWindow again;
            QVERIFY(again.LoadConfigurationFile(sequence));
            QWidget* shown = page == Page::Covering ? static_cast<QWidget*>(again.findChild<PAGE_COVERING_OPTION*>())
                                                    : again.findChild<PAGE_CANVAS_OPTION*>();
            QCOMPARE(Control<QLabel>(shown, page == Page::Covering ? "labelImageSize" : "labelImageSizeSource")->text(),
                     QStringLiteral("64 x 48, 3 frames"));
            QVERIFY(!again.isWindowModified());
        }

        const QString clip = w.clip(QStringLiteral("clip.mkv"), MakeClip("ffv1", "matroska", "bgr0"));
        QVERIFY(w.openVideo(page, clip));
        const QString video = w.dir.filePath(QStringLiteral("video.dat"));
        QVERIFY(w.window.SaveConfigurationFile(video));
        QFile file(clip);
        // The clip is cut after the set-up was saved, so the file is still where the set-up says
        // but can no longer be loaded. It is closed before the new window opens it.
        QVERIFY(file.resize(file.size() * 6 / 10));
        file.close();
        MainWindow again;
        TestSupport::MessageBoxCatcher boxes;
        // The load still succeeds although the video is refused: the rest of the set-up is usable,
        // and the loss of its source is told in one box, with the same words as when the user
        // opens such a clip.
        QVERIFY(again.LoadConfigurationFile(video));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().text, QStringLiteral("The video could not be loaded."));
        QVERIFY2(boxes.seen().first().informativeText.startsWith(
                     QStringLiteral("The file %1 was not loaded.\nThe file is cut short").arg(QDir::toNativeSeparators(clip))),
                 qPrintable(boxes.seen().first().informativeText));
    }
};

// Creates the application object that widgets need and runs the test slots. The class is declared
// in a .cpp file, so the code moc generates for it has to be included at the end, after the class
// is complete.
QTEST_MAIN(TestVideoPages)
#include "tst_videopages.moc"

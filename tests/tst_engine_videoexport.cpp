// The export of a video with a page's set-up: every output the still
// export's cut of each frame (or the frame's own pixels where an output is a
// plain part of it), all outputs with the same frames, times and keyframes,
// and nothing at a final name unless every output was written whole.
#include "engine/canvas/CanvasOutputImages.h"
#include "engine/configuration/SourceMembers.h"
#include "engine/covering/CoveringExport.h"
#include "engine/export/ParallelExport.h"
#include "engine/video/VideoExport.h"
#include "engine/video/VideoFrame.h"
#include "engine/video/VideoSource.h"
#include "support/EngineVideoClips.h"
#include "support/ImageDifference.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

// Makes small clips, exports them through VideoExport and reads the files back to check pixels,
// times, keyframes, sound and messages. A PageSetup holds a covering wall or a canvas; MakeRequest
// turns it into a video request, and StillFiles puts the same set-up through the still export,
// whose pictures are the reference. The test class keeps its files in one temporary directory:
// clip() makes a source once per name and reuses it, while folder() empties an output folder at
// each call. Refusals and what was probed of the video are already in the request, so tests can
// look at them before Export runs.
Q_DECLARE_METATYPE(VideoClips::Clip)
Q_DECLARE_METATYPE(VideoRate)

namespace {

// What the page's set-up is for a test: one page or the other.
struct PageSetup
{
    // Decides which of the two set-ups below counts: StillFiles and MakeRequest both branch on it
    // and ignore the other one. A test that fills canvasSetup must set this too, or the default
    // covering is exported instead.
    bool canvas = false;
    Covering::Setup covering;
    Canvas::Setup canvasSetup;
};

// A wall of i_Columns by i_Rows outputs, each i_Output in size, with everything else left at the
// defaults of Covering::Setup. The prefix "wall" is what the tests rely on for file names, column
// first: the right output of a 2 by 1 wall is wall_1_0.
PageSetup CoveringWall(int i_Columns, int i_Rows, const QSize& i_Output)
{
    PageSetup page;
    page.covering.columns = i_Columns;
    page.covering.rows = i_Rows;
    page.covering.outputSize = i_Output;
    page.covering.prefix = QStringLiteral("wall");
    return page;
}

// The pictures a video decodes to, in one format to compare.
QVector<QImage> DecodedPictures(const QString& i_Path)
{
    QVector<QImage> pictures = VideoClips::DecodedPictures(i_Path);
    // Two QImages are equal only if their formats are, so both sides of a comparison are brought
    // to ARGB32, here and in StillFiles. That format also makes a difference in alpha count as a
    // difference.
    for (QImage& picture : pictures)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    return pictures;
}

// The files the still export writes of i_Picture with the page's set-up, by name.
QMap<QString, QImage> StillFiles(const PageSetup& i_Page, const QImage& i_Picture, const QString& i_Folder)
{
    // The folder is made if it is missing, but not emptied; callers pass it through folder()
    // first, so no still of an earlier frame is left in it.
    QDir().mkpath(i_Folder);
    const ParallelExport::Request request = i_Page.canvas
        ? Canvas::ExportRequest(i_Page.canvasSetup, i_Picture, i_Folder)
        : Covering::ExportRequest(i_Page.covering, i_Picture, i_Folder);
    const ExportReport report = ParallelExport::Export(request);
    QMap<QString, QImage> files;
    // The key is the file name without its last suffix, so wall_0_0.png becomes wall_0_0, the name
    // the video of the same output has too. The pictures are loaded here, so the folder may be
    // emptied again while the map is still in use. If the export writes nothing, the map is empty,
    // which the caller has to check.
    for (const QString& path : report.writtenFiles)
        files.insert(QFileInfo(path).completeBaseName(), QImage(path).convertToFormat(QImage::Format_ARGB32));
    return files;
}

// The video counterpart of the branch in StillFiles. Both take the same PageSetup, which is what
// makes their results comparable; a new kind of page needs a branch in both.
VideoExport::Request MakeRequest(const PageSetup& i_Page, const QString& i_Video, const VideoSettings& i_Settings,
                                 const VideoRange& i_Range, const QString& i_Folder)
{
    return i_Page.canvas ? VideoExport::CanvasRequest(i_Page.canvasSetup, i_Video, i_Settings, i_Range, i_Folder)
                         : VideoExport::CoveringRequest(i_Page.covering, i_Video, i_Settings, i_Range, i_Folder);
}

QJsonObject ReadManifest(const QString& i_Folder)
{
    QFile file(QDir(i_Folder).filePath(QStringLiteral("manifest.json")));
    // A missing manifest gives an empty object, as does one that is not valid JSON. Reading a key
    // of it then gives 0, false or an empty string rather than an error, so only a comparison with
    // some other value proves that the manifest was there.
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Everything in a folder, hidden files too.
QStringList Entries(const QString& i_Folder)
{
    // Hidden entries are listed so that a temporary file left under a dotted name fails the tests
    // that expect an empty folder. Folders are listed as well, and sorting by name gives the list
    // a fixed order to compare with.
    return QDir(i_Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

VideoSettings Codec(const QString& i_Codec)
{
    VideoSettings settings;
    settings.codec = i_Codec;
    return settings;
}

} // namespace

// The macro specialises a template of Qt's and so has to stand at global scope, after the unnamed
// namespace is closed. It must also come before the first addColumn or QFETCH of a PageSetup.
Q_DECLARE_METATYPE(PageSetup)

class TestEngineVideoExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;

    // Gives the path of a clip, making it at the first call for that name. The name alone decides:
    // a later call with the same name gets the existing file whatever its i_Clip says. Tests that
    // share a name must therefore not depend on settings in which their clips differ, such as the
    // number of frames.
    QString clip(const QString& i_Name, const VideoClips::Clip& i_Clip)
    {
        const QString path = m_Dir.filePath(i_Name);
        if (!QFileInfo::exists(path)) {
            const QString problem = VideoClips::Make(path, i_Clip);
            // A clip that could not be made is only logged here, because QVERIFY returns from the
            // function it stands in and cannot be used in one that returns a string. The test then
            // fails where it first needs the video.
            if (!problem.isEmpty())
                qWarning("%s", qPrintable(problem));
        }
        return path;
    }

    // Gives an empty folder of this name. Whatever an earlier row or frame left in it is deleted
    // first, so files found afterwards come from the current export alone. A second call with the
    // same name deletes the results of the first, so they must have been read by then.
    QString folder(const QString& i_Name)
    {
        const QString path = m_Dir.filePath(i_Name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

private slots:
    // Qt Test runs this before the other slots and runs none of them if it fails, so the rest may
    // take the temporary directory for granted.
    void initTestCase() { QVERIFY(m_Dir.isValid()); }

    // FFV1 and PNG files hold exactly what the still export writes of the
    // same frame, for cuts of every kind.
    void outputsAreTheStillExportOfEachFrame_data()
    {
        QTest::addColumn<PageSetup>("page");
        QTest::addColumn<QString>("codec");
        // How many files the manifest must mark as passedOn, the mark for an output taken from the
        // frame's own pixels and not made by the still export's cut.
        QTest::addColumn<int>("passedOn"); // outputs of FFV1 files passed on

        // The set-ups are built from copies, so the order matters: blended takes over the 12
        // pixels set on seams, masked adds masks to blended, and transparent starts from fitted. A
        // change to one of them after it was copied would not reach the copy.
        PageSetup seams = CoveringWall(2, 1, QSize(40, 48));
        seams.covering.horizontal.values[0] = 12;
        PageSetup blended = seams;
        blended.covering.blend.enabled = true;
        PageSetup turned = CoveringWall(2, 2, QSize(32, 24));
        turned.covering.outputRotation = 90;
        PageSetup fitted = CoveringWall(2, 1, QSize(48, 48));
        fitted.covering.sizeMode = Covering::SizeMode::Fit;
        fitted.covering.background = QColor(20, 200, 90);
        PageSetup filled = CoveringWall(3, 1, QSize(30, 40));
        filled.covering.sizeMode = Covering::SizeMode::Fill;
        PageSetup masked = blended;
        masked.covering.blend.masks = true;
        PageSetup transparent = fitted;
        transparent.covering.transparent = true;
        PageSetup plain = CoveringWall(2, 2, QSize(32, 24));
        PageSetup canvas;
        canvas.canvas = true;
        canvas.canvasSetup.screen = QSize(400, 300);
        canvas.canvasSetup.prefix = QStringLiteral("stage");
        canvas.canvasSetup.sizeMode = Canvas::SizeMode::Fit;
        canvas.canvasSetup.backgroundColor = QColor(200, 30, 30);
        // The two outputs split the 400 x 300 screen in half. The right one is turned by 270
        // degrees, so its file is compared with a still that went through the same turn.
        canvas.canvasSetup.outputs = {{QStringLiteral("left"), QColor(Qt::red), QRect(0, 0, 200, 300), 0},
                                      {QStringLiteral("right"), QColor(Qt::blue), QRect(200, 0, 200, 300), 270}};

        for (const QString codec : {QStringLiteral("ffv1"), QStringLiteral("png")}) {
            const bool ffv1 = codec == QLatin1String("ffv1");
            QTest::newRow(qPrintable(codec + " covering seams")) << seams << codec << 0;
            QTest::newRow(qPrintable(codec + " covering blend")) << blended << codec << 0;
            QTest::newRow(qPrintable(codec + " covering blend with masks")) << masked << codec << 0;
            QTest::newRow(qPrintable(codec + " covering fit, transparent")) << transparent << codec << 0;
            QTest::newRow(qPrintable(codec + " covering turned")) << turned << codec << 0;
            QTest::newRow(qPrintable(codec + " covering fit on a colour")) << fitted << codec << 0;
            QTest::newRow(qPrintable(codec + " covering fill")) << filled << codec << 0;
            // The only set-up here that neither overlaps, scales, turns nor shows background: four
            // outputs of 32 x 24 that are plain parts of the frame. With FFV1 all 4 are passed on;
            // the PNG row expects 0 for the same page.
            QTest::newRow(qPrintable(codec + " covering plain parts")) << plain << codec << (ffv1 ? 4 : 0);
            QTest::newRow(qPrintable(codec + " canvas fit, turned, on a colour")) << canvas << codec << 0;
        }
    }

    void outputsAreTheStillExportOfEachFrame()
    {
        QFETCH(PageSetup, page);
        QFETCH(QString, codec);
        VideoClips::Clip made;
        made.frames = 12;
        const QString video = clip(QStringLiteral("exact.mkv"), made);
        // The stills are made from the decoded clip and not from the pictures it was encoded from,
        // so both exports start from the same pixels and any loss in making the clip drops out of
        // the comparison.
        const QVector<QImage> pictures = DecodedPictures(video);
        QCOMPARE(pictures.size(), 12);

        const QString out = folder(QStringLiteral("exact"));
        const VideoExport::Request request = MakeRequest(page, video, Codec(codec), VideoRange(), out);
        // Refusals are checked before the export so that a failure shows their text at once.
        QVERIFY2(request.writes(), qPrintable(request.files.refusals.join('\n')));
        const ExportReport report = VideoExport::Export(request);
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        int passed = 0;
        for (const QJsonValue& file : ReadManifest(out).value("files").toArray())
            passed += file.toObject().value("encoding").toObject().value("passedOn").toBool() ? 1 : 0;
        // QTEST compares with the named column of the current row, so no QFETCH of passedOn is
        // needed.
        QTEST(passed, "passedOn");

        // Filled when a name is first met and kept over the loop on frames, so each clip is
        // decoded once and not once for every frame.
        QMap<QString, QVector<QImage>> decoded; // each clip's frames
        for (int k = 0; k < pictures.size(); ++k) {
            // The still export decides which names are looked for, masks included. Without the
            // check below, an export that wrote nothing would leave the inner loop with nothing to
            // compare and the test would pass.
            const QMap<QString, QImage> stills =
                StillFiles(page, pictures.at(k), folder(QStringLiteral("still")));
            QVERIFY(!stills.isEmpty());
            for (auto it = stills.begin(); it != stills.end(); ++it) {
                QImage exported;
                if (it.key().endsWith(QLatin1String("_mask"))) {
                    // A mask is a still, written once.
                    exported = QImage(QDir(out).filePath(it.key() + QStringLiteral(".png")))
                                   .convertToFormat(QImage::Format_ARGB32);
                } else if (codec == QLatin1String("png")) {
                    // Each output has a folder of its own with numbered pictures, counted from 0
                    // and padded to five digits: frame 3 of wall_0_0 is
                    // wall_0_0/wall_0_0_00003.png. The first arg fills both places of %1.
                    exported = QImage(QDir(out).filePath(
                                          QStringLiteral("%1/%1_%2.png").arg(it.key()).arg(k, 5, 10, QLatin1Char('0'))))
                                   .convertToFormat(QImage::Format_ARGB32);
                } else {
                    if (!decoded.contains(it.key()))
                        decoded.insert(it.key(), DecodedPictures(QDir(out).filePath(it.key() + QStringLiteral(".mkv"))));
                    // Checked before at(k), which must not be asked for a frame beyond the end. It
                    // also catches a clip with too many frames, which comparing frame by frame
                    // would not show.
                    QCOMPARE(decoded.value(it.key()).size(), pictures.size());
                    exported = decoded.value(it.key()).at(k);
                }
                // Exact equality is possible because FFV1 and PNG are lossless; the lossy codecs
                // are tested by distance or by format instead.
                QVERIFY2(exported == it.value(), qPrintable(QStringLiteral("%1, frame %2").arg(it.key()).arg(k)));
            }
        }
    }

    // H.264 outputs of the cut are as close to the still export as the
    // encoder's own tests find its files to their pictures: about 40 dB at
    // CRF 18 on smooth moving pictures (4:2:0 alone gives about 51 dB), the
    // last frame of a clip, which x264 codes with nothing after it to look
    // ahead to, about 2 dB less. Each frame is nearer its own still than its
    // neighbours' by far, so none is out of place.
    void h264IsCloseToTheStillExport()
    {
        VideoClips::Clip made;
        made.frames = 20;
        // The limits below are meant for smooth pictures, so this clip has a name of its own and
        // does not share exact.mkv.
        made.smooth = true;
        made.size = QSize(128, 48);
        const QString video = clip(QStringLiteral("smooth.mkv"), made);
        const QVector<QImage> pictures = DecodedPictures(video);
        PageSetup page = CoveringWall(2, 1, QSize(64, 48));
        page.covering.horizontal.values[0] = 12;
        const QString out = folder(QStringLiteral("h264"));
        const ExportReport report =
            VideoExport::Export(MakeRequest(page, video, Codec(QStringLiteral("h264")), VideoRange(), out));
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        // Indexed by frame, then by output name, so that a frame can be compared with its
        // neighbours' stills as well as its own. All of them are made before the loop, as each
        // call of folder() deletes the files of the frame before.
        QVector<QMap<QString, QImage>> stills;
        for (const QImage& picture : pictures)
            stills.append(StillFiles(page, picture, folder(QStringLiteral("still"))));
        for (const QString& name : {QStringLiteral("wall_0_0"), QStringLiteral("wall_1_0")}) {
            const QVector<QImage> frames = DecodedPictures(QDir(out).filePath(name + QStringLiteral(".mp4")));
            QCOMPARE(frames.size(), pictures.size());
            double sum = 0;
            for (int k = 0; k < frames.size(); ++k) {
                const double psnr = Covering::Psnr(frames.at(k), stills.at(k).value(name));
                sum += psnr;
                // The floor for a single frame is 37 dB, which leaves room for the weaker last
                // frame, while the mean over the clip must be above 39 dB. One bad frame fails
                // here even if the mean would hide it.
                QVERIFY2(psnr > 37.0, qPrintable(QStringLiteral("%1 frame %2: %3 dB").arg(name).arg(k).arg(psnr)));
                // Being 5 dB nearer to its own still than to either neighbour's shows that a frame
                // is neither repeated nor shifted by one. The first and last frames have only one
                // neighbour, hence the test of the range.
                for (const int other : {k - 1, k + 1})
                    if (other >= 0 && other < frames.size())
                        QVERIFY(psnr > Covering::Psnr(frames.at(k), stills.at(other).value(name)) + 5);
            }
            QVERIFY2(sum / frames.size() > 39.0, qPrintable(QStringLiteral("%1: %2 dB").arg(name).arg(sum / frames.size())));
        }
    }

    // Every output has the video's frames, times from 0 and keyframes on
    // the same frames, whatever the scene cuts would have an encoder choose.
    void outputsAreInStep_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("gop");
        // The frame numbers at which every output must have a keyframe. Numbers counts from the
        // first to the last value, both included, in the given step: 0 to 39 by 8 is 0, 8, 16, 24,
        // 32.
        QTest::addColumn<QVector<qint64>>("keyframes");
        const QVector<qint64> everyFrame = VideoClips::Numbers(0, 39);
        QTest::newRow("h264") << "h264" << 8 << VideoClips::Numbers(0, 39, 8);
        // A gop of 0 leaves the interval to the export, which takes one second: 25 frames at this
        // clip's rate, so keyframes at 0 and 25.
        QTest::newRow("h264 default, one second") << "h264" << 0 << VideoClips::Numbers(0, 39, 25);
        QTest::newRow("hevc") << "hevc" << 10 << VideoClips::Numbers(0, 39, 10);
        QTest::newRow("prores") << "prores" << 0 << everyFrame;
        QTest::newRow("hap") << "hap" << 0 << everyFrame;
        QTest::newRow("ffv1, whose slices restart at keyframes") << "ffv1" << 0 << VideoClips::Numbers(0, 39, 25);
    }

    void outputsAreInStep()
    {
        QFETCH(QString, codec);
        QFETCH(int, gop);
        QFETCH(QVector<qint64>, keyframes);
        VideoClips::Clip made;
        made.codec = QStringLiteral("libx264");
        made.container = QStringLiteral("mp4");
        made.pixelFormat = QStringLiteral("yuv420p");
        made.size = QSize(96, 64);
        made.frames = 40;
        // None of these cuts falls on a keyframe expected in the rows with an interval (multiples
        // of 8, 10 or 25). An encoder that put in a keyframe at a scene cut would thus be noticed.
        made.sceneCuts = {5, 13, 27};
        made.timecode = QStringLiteral("10:00:00:00");
        const QString video = clip(QStringLiteral("scenes.mp4"), made);
        // The video 1:1 in the middle of the canvas: two outputs plain parts
        // of it, passed on, one turned and one over its edge, cut.
        PageSetup page;
        page.canvas = true;
        page.canvasSetup.screen = QSize(400, 300);
        page.canvasSetup.sizeMode = Canvas::SizeMode::OneToOne;
        page.canvasSetup.prefix = QStringLiteral("stage");
        // The 96 x 64 video centred on 400 x 300 begins at (400 - 96) / 2 = 152 and (300 - 64) / 2
        // = 118 and ends at 248 and 182. So a is its top left corner and d its bottom right one,
        // 64 and 32 pixels in; b lies inside it too, but is turned.
        page.canvasSetup.outputs = {{QStringLiteral("a"), QColor(Qt::red), QRect(152, 118, 32, 32), 0},
                                    {QStringLiteral("b"), QColor(Qt::red), QRect(184, 118, 32, 32), 90},
                                    {QStringLiteral("c"), QColor(Qt::red), QRect(120, 150, 32, 32), 0},
                                    {QStringLiteral("d"), QColor(Qt::red), QRect(216, 150, 32, 32), 0}};
        // In the order of the outputs above. The manifest has to list its files in that order,
        // since they are matched by position further down.
        const QVector<bool> passedOn{true, false, false, true};
        VideoSettings settings = Codec(codec);
        settings.gop = gop;
        const QString out = folder(QStringLiteral("step"));
        const ExportReport report = VideoExport::Export(MakeRequest(page, video, settings, VideoRange(), out));
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        QCOMPARE(report.writtenFiles.size(), 4);
        for (const QString& path : report.writtenFiles) {
            const VideoClips::ReadBack back = VideoClips::Read(path);
            QCOMPARE(back.problem, QString());
            // Numbered from 0 without a gap. As every file is held to the same list, the outputs
            // are in step with each other and not merely equal in length.
            QCOMPARE(back.frameTimes, VideoClips::Numbers(0, 39));
            QCOMPARE(back.keyframes, keyframes);
            QCOMPARE(back.rate, VideoRate({25, 1}));
            QCOMPARE(back.timecode, made.timecode);
        }
        const QJsonObject manifest = ReadManifest(out);
        const QJsonArray files = manifest.value("files").toArray();
        QCOMPARE(files.size(), 4);
        for (int i = 0; i < files.size(); ++i) {
            const QJsonObject encoding = files.at(i).toObject().value("encoding").toObject();
            QCOMPARE(encoding.value("frameCount").toInt(), 40);
            // The manifest gives the interval that was used, not the 0 that was asked for. ProRes
            // and Hap show 25 here as well, although every one of their frames reads back as a
            // keyframe.
            QCOMPARE(encoding.value("keyframeInterval").toInt(), gop > 0 ? gop : 25);
            QCOMPARE(encoding.value("passedOn").toBool(), passedOn.at(i));
        }
        QCOMPARE(manifest.value("video").toObject().value("frameCount").toInt(), 40);
        QCOMPARE(manifest.value("video").toObject().value("codec").toString(), QStringLiteral("h264"));
        QCOMPARE(manifest.value("video").toObject().value("timecode").toString(), made.timecode);
    }

    // A range of frames or of time gives every output the same frames, not
    // only the first: each the still export of the video's frame.
    void rangesGiveEveryOutputTheSameFrames_data()
    {
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("time");
        // All three rows mean the same ten frames. The last frame of a frame range is included,
        // while the end of a time range is not: at 25 frames per second 0.2 s is frame 5 and 0.6 s
        // is frame 15, so frame 14 is the last one.
        QTest::newRow("frames 5-14") << "5-14" << QString();
        QTest::newRow("time 0.2-0.6") << QString() << "0.2-0.6";
        QTest::newRow("time 00:00.2-00:00.6") << QString() << "00:00.2-00:00.6";
    }

    void rangesGiveEveryOutputTheSameFrames()
    {
        QFETCH(QString, frames);
        QFETCH(QString, time);
        VideoClips::Clip made;
        made.frames = 24;
        made.timecode = QStringLiteral("01:00:00:00");
        const QString video = clip(QStringLiteral("range.mkv"), made);
        const QVector<QImage> pictures = DecodedPictures(video);
        VideoRange range;
        QString problem;
        // Each row fills one of the two texts, and the empty one picks the parser. Only a time
        // needs the frame rate to become frame numbers.
        QVERIFY(frames.isEmpty() ? VideoRange::ParseTime(time, {25, 1}, &range, &problem)
                                 : VideoRange::ParseFrames(frames, &range, &problem));
        PageSetup page = CoveringWall(2, 1, QSize(40, 48));
        page.covering.horizontal.values[0] = 12;
        page.covering.outputRotation = 180;
        const QString out = folder(QStringLiteral("range"));
        const ExportReport report = VideoExport::Export(MakeRequest(page, video, Codec(QStringLiteral("ffv1")), range, out));
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        for (const QString& name : {QStringLiteral("wall_0_0"), QStringLiteral("wall_1_0")}) {
            const QString path = QDir(out).filePath(name + QStringLiteral(".mkv"));
            const VideoClips::ReadBack back = VideoClips::Read(path);
            // The output's own times start again from 0, while its timecode moves on with the
            // range: five frames after 01:00:00:00 is 01:00:00:05.
            QCOMPARE(back.frameTimes, VideoClips::Numbers(0, 9));
            QCOMPARE(back.timecode, QStringLiteral("01:00:00:05"));
            const QVector<QImage> decoded = DecodedPictures(path);
            QCOMPARE(decoded.size(), 10);
            for (int k = 0; k < 10; ++k) {
                // Frame k of the output is frame 5 + k of the video. The still is made from the
                // whole clip's decoded pictures, so a range that started one frame off would not
                // match.
                const QImage still = StillFiles(page, pictures.at(5 + k), folder(QStringLiteral("still"))).value(name);
                QVERIFY2(decoded.at(k) == still, qPrintable(QStringLiteral("%1 frame %2").arg(name).arg(k)));
            }
        }
        // The manifest counts in frames of the source video, so a time range too must appear as 5
        // to 14.
        const QJsonObject numbers = ReadManifest(out).value("frames").toObject();
        QCOMPARE(numbers.value("first").toInt(), 5);
        QCOMPARE(numbers.value("last").toInt(), 14);
        QCOMPARE(numbers.value("count").toInt(), 10);
    }

    // A plain part of a 10-bit video stays 10-bit where the codec keeps
    // it, its samples those of the video (FFV1 exactly); an output that is
    // blended is made at 8 bits, and the report says which.
    void plainPartsKeepTenBits_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("pixelFormat");
        QTest::newRow("ffv1") << "ffv1" << "yuv420p10le";
        QTest::newRow("prores") << "prores" << "yuv422p10le";
        QTest::newRow("hevc Main 10") << "hevc" << "yuv420p10le";
    }

    void plainPartsKeepTenBits()
    {
        QFETCH(QString, codec);
        QFETCH(QString, pixelFormat);
        VideoClips::Clip made;
        made.pixelFormat = QStringLiteral("yuv420p10le");
        made.frames = 6;
        const QString video = clip(QStringLiteral("deep.mkv"), made);
        PageSetup page = CoveringWall(2, 2, QSize(32, 24));
        const QString out = folder(QStringLiteral("deep"));
        const VideoExport::Request request = MakeRequest(page, video, Codec(codec), VideoRange(), out);
        const ExportReport report = VideoExport::Export(request);
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        // No warning may appear here: the one about 8 bits is for outputs that had to be cut, and
        // these four are plain parts.
        QCOMPARE(report.warnings, QStringList());
        QCOMPARE(report.writtenFiles.size(), 4);
        for (const QString& path : report.writtenFiles) {
            const VideoClips::ReadBack back = VideoClips::Read(path);
            QCOMPARE(back.pixelFormat, pixelFormat);
        }
        // Only FFV1 can be compared sample by sample: the other two are lossy, and ProRes also
        // stores 4:2:2 where the video has 4:2:0.
        if (codec == QLatin1String("ffv1")) {
            // The samples of the video's frame, part by part.
            VideoError error;
            const std::unique_ptr<VideoSource> whole = VideoSource::Open(video, &error);
            QVERIFY(whole);
            // An empty range stands for the whole video, and start() comes before next(), so this
            // reads the first frame; the output's file is read in the same way below.
            whole->start(VideoRange());
            VideoFrame frame;
            QVERIFY(whole->next(&frame));
            const std::unique_ptr<VideoSource> part = VideoSource::Open(QDir(out).filePath("wall_1_1.mkv"), &error);
            QVERIFY(part);
            part->start(VideoRange());
            VideoFrame partFrame;
            QVERIFY(part->next(&partFrame));
            // wall_1_1 is the second column and the second row of 32 x 24 parts, so its part of
            // the frame begins at (32, 24).
            const VideoFrame expected = frame.cropped(QRect(32, 24, 32, 24));
            for (int plane = 0; plane < 3; ++plane) {
                // In 4:2:0 the two chroma planes have half the width and height: 16 x 12 for a
                // part of 32 x 24. A 10-bit sample takes 2 bytes, so a row is 64 bytes of luma or
                // 32 of chroma.
                const int rows = plane == 0 ? 24 : 12;
                const int bytes = (plane == 0 ? 32 : 16) * 2;
                for (int y = 0; y < rows; ++y) {
                    // Rows are found by linesize, which may be wider than the picture and may
                    // differ between the two frames. Only the bytes of the picture are compared,
                    // as the padding after them means nothing.
                    const uint8_t* a = expected.frame()->data[plane] + y * expected.frame()->linesize[plane];
                    const uint8_t* b = partFrame.frame()->data[plane] + y * partFrame.frame()->linesize[plane];
                    QVERIFY2(memcmp(a, b, size_t(bytes)) == 0, qPrintable(QStringLiteral("plane %1 row %2").arg(plane).arg(y)));
                }
            }
        }

        // The same page with overlaps and blending. In a 2 by 2 wall each output touches a seam,
        // so none is a plain part any more and the warning has to name all four.
        page.covering.horizontal.values[0] = 8;
        page.covering.blend.enabled = true;
        const QString blendedOut = folder(QStringLiteral("deep blended"));
        const ExportReport blended = VideoExport::Export(MakeRequest(page, video, Codec(codec), VideoRange(), blendedOut));
        QVERIFY2(blended.succeeded(), qPrintable(blended.problems().join('\n')));
        QCOMPARE(blended.warnings,
                 QStringList{QStringLiteral("The video has 10 bits per component, but these outputs are scaled, "
                                            "blended, turned, show the background or do not start on a chroma "
                                            "sample, so they were made at 8 bits: wall_0_0, wall_0_1, wall_1_0, "
                                            "wall_1_1.")});
        for (const QString& path : blended.writtenFiles) {
            // The format is looked up by name, and an unknown name gives a null descriptor, which
            // is checked before use. The descriptor belongs to FFmpeg's own table and is not
            // freed.
            const AVPixFmtDescriptor* descriptor =
                av_pix_fmt_desc_get(av_get_pix_fmt(VideoClips::Read(path).pixelFormat.toLatin1().constData()));
            QVERIFY(descriptor);
            // The 8-bit rows as the codec stores them (ProRes always 10 bits).
            if (codec != QLatin1String("prores"))
                QCOMPARE(int(descriptor->comp[0].depth), 8);
        }
    }

    // Where the background is transparent, the codecs that carry alpha keep
    // the cut's; the others are opaque.
    void alphaWhereTheBackgroundIsTransparent_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("pixelFormat");
        // ProRes is the row without alpha: the same page must still export, with the background
        // opaque.
        QTest::newRow("prores4444, read back at 12 bits") << "prores4444" << "yuva444p12le";
        QTest::newRow("hapalpha") << "hapalpha" << "rgba";
        QTest::newRow("prores") << "prores" << "yuv422p10le";
    }

    void alphaWhereTheBackgroundIsTransparent()
    {
        QFETCH(QString, codec);
        QFETCH(QString, pixelFormat);
        VideoClips::Clip made;
        made.frames = 4;
        // This name is shared, so the file may already be there with the 12 frames of an earlier
        // test. Nothing below depends on the length; only the formats and the first frame are
        // looked at.
        const QString video = clip(QStringLiteral("exact.mkv"), made);
        PageSetup page = CoveringWall(2, 1, QSize(48, 48));
        page.covering.sizeMode = Covering::SizeMode::Fit;
        page.covering.transparent = true;
        const QString out = folder(QStringLiteral("alpha"));
        const ExportReport report = VideoExport::Export(MakeRequest(page, video, Codec(codec), VideoRange(), out));
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        for (const QString& path : report.writtenFiles)
            QCOMPARE(VideoClips::Read(path).pixelFormat, pixelFormat);
        // The left columns show no picture: see-through where alpha is kept.
        const QImage first = DecodedPictures(report.writtenFiles.first()).first();
        // Both points are on the middle row of the 48 pixel high left output: column 10 is in the
        // background beside the fitted picture, column 30 in the picture. The check relies on the
        // left output being the first file in the report.
        QCOMPARE(qAlpha(first.pixel(10, 24)), codec == QLatin1String("prores") ? 255 : 0);
        QCOMPARE(qAlpha(first.pixel(30, 24)), 255);
    }

    // A variable rate is made constant at the nominal rate the same way for
    // every output, and the report and the manifest count what changed.
    void variableRateIsCountedInTheReport()
    {
        VideoClips::Clip made;
        made.frames = 12;
        // 25 fps slots: 0 1 2 (gap: 3 4 repeat 2) 5 6 (two on slot 7: one dropped) ...
        made.milliseconds = {0, 40, 80, 200, 240, 280, 290, 320, 360, 400, 440, 480};
        made.container = QStringLiteral("mov");
        const QString video = clip(QStringLiteral("variable.mov"), made);
        PageSetup page = CoveringWall(2, 1, QSize(32, 48));
        page.covering.outputRotation = 270;
        const QString out = folder(QStringLiteral("variable"));
        const VideoExport::Request request = MakeRequest(page, video, Codec(QStringLiteral("h264")), VideoRange(), out);
        // The variable rate must be recognised when the request is made, before any frame is
        // exported.
        QVERIFY(request.probe.variableRate);
        const ExportReport report = VideoExport::Export(request);
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        const QJsonObject source = ReadManifest(out).value("video").toObject();
        const qint64 repeated = source.value("repeatedFrames").toInt();
        const qint64 dropped = source.value("droppedFrames").toInt();
        // Lower limits, from the gap of two slots and the one doubled slot. The exact counts are
        // taken from the manifest, and the warning is then compared with those, so manifest and
        // report have to agree.
        QVERIFY(repeated >= 2);
        QVERIFY(dropped >= 1);
        QVERIFY(source.value("variableRate").toBool());
        QCOMPARE(report.warnings,
                 QStringList{QStringLiteral("The video was made constant at 25 frames per second: %1 frames were "
                                            "shown twice or more and %2 left out, the same in every output.")
                                 .arg(repeated)
                                 .arg(dropped)});
        QVector<qint64> times;
        for (const QString& path : report.writtenFiles) {
            const VideoClips::ReadBack back = VideoClips::Read(path);
            QCOMPARE(back.frameTimes.size(), request.frames);
            // The first file sets the times that the others are held to; the check after the loop
            // then ties that list to the frame count of the request.
            if (times.isEmpty())
                times = back.frameTimes;
            QCOMPARE(back.frameTimes, times);
        }
        QCOMPARE(times, VideoClips::Numbers(0, request.frames - 1));
    }

    void audioModes_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("audio");
        // The codecs of the sound streams expected inside each video; empty where there is no
        // sound or where it goes to a file of its own, which the next column names.
        QTest::addColumn<QStringList>("tracks");
        QTest::addColumn<QString>("file");
        QTest::newRow("none") << "ffv1" << "none" << QStringList() << QString();
        QTest::newRow("first, copied into Matroska") << "ffv1" << "first" << QStringList{"pcm_s16le"} << QString();
        QTest::newRow("all, copied into Matroska") << "ffv1" << "all" << QStringList{"pcm_s16le", "pcm_s16le"}
                                                   << QString();
        QTest::newRow("all, AAC in MP4") << "h264" << "all" << QStringList{"aac", "aac"} << QString();
        QTest::newRow("first, PCM in MOV") << "prores" << "first" << QStringList{"pcm_s16le"} << QString();
        QTest::newRow("file beside them") << "h264" << "file" << QStringList() << "wall.wav";
    }

    void audioModes()
    {
        QFETCH(QString, codec);
        QFETCH(QString, audio);
        QFETCH(QStringList, tracks);
        QFETCH(QString, file);
        VideoClips::Clip made;
        // 25 frames at 25 frames per second are one second, so each track should have about 48000
        // samples.
        made.frames = 25;
        made.audioCodec = QStringLiteral("pcm_s16le");
        made.audioStreams = 2;
        const QString video = clip(QStringLiteral("sound.mkv"), made);
        VideoSettings settings = Codec(codec);
        QVERIFY(VideoAudio::ModeFromName(audio, &settings.audio));
        const QString out = folder(QStringLiteral("sound"));
        const ExportReport report =
            VideoExport::Export(MakeRequest(CoveringWall(2, 1, QSize(32, 48)), video, settings, VideoRange(), out));
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        // The two videos, and the sound file as a third where there is one. It comes last in the
        // list, which the code below relies on: mid(0, 2) gives the videos and last() the sound.
        QCOMPARE(report.writtenFiles.size(), file.isEmpty() ? 2 : 3);
        for (const QString& path : report.writtenFiles.mid(0, 2)) {
            const VideoClips::ReadBack back = VideoClips::Read(path);
            QCOMPARE(back.audioCodecs, tracks);
            // Sound is coded in blocks, so its end need not fall exactly on the end of the video.
            // The 2048 samples allowed are two AAC frames of 1024, about 43 ms at 48000 per
            // second.
            for (qint64 samples : back.audioSamples)
                QVERIFY2(std::abs(samples - 48000) <= 2048, qPrintable(QString::number(samples)));
        }
        const QJsonObject manifest = ReadManifest(out);
        // The JSON array becomes a list of variants, so the expected names are turned into one as
        // well; an output without sound has to give an empty list.
        for (const QJsonValue& entry : manifest.value("files").toArray())
            QCOMPARE(entry.toObject().value("encoding").toObject().value("audio").toArray().toVariantList(),
                     QVariant(tracks).toList());
        QCOMPARE(manifest.value("audioFile").toString(), file);
        if (!file.isEmpty()) {
            QCOMPARE(report.writtenFiles.last(), QDir(out).filePath(file));
            QFile sound(report.writtenFiles.last());
            QVERIFY(sound.open(QIODevice::ReadOnly));
            // The limit is 192000 bytes. It is strict because a WAV file has a header in front of
            // its samples.
            QVERIFY(sound.size() > 48000 * 2 * 2);
        }
    }

    // An output of a size the codec does not take is refused before any
    // file is made, naming it and the codecs that take it.
    void oddSizeRefusedBeforeAnyFile()
    {
        VideoClips::Clip made;
        const QString video = clip(QStringLiteral("exact.mkv"), made);
        const QString out = folder(QStringLiteral("odd"));
        // 33 is not a multiple of 2, which h264 needs, and that is known as soon as the request is
        // made. There is one refusal for each output and a closing line.
        const VideoExport::Request request =
            MakeRequest(CoveringWall(2, 1, QSize(33, 24)), video, Codec(QStringLiteral("h264")), VideoRange(), out);
        QVERIFY(!request.writes());
        const QString takers = QStringLiteral("Codecs that take this size: prores4444, ffv1.");
        QCOMPARE(request.files.refusals,
                 QStringList({QStringLiteral("The output wall_0_0 is 33 x 24 pixels, but h264 needs a width and height "
                                             "that are multiples of 2. ")
                                  + takers,
                              QStringLiteral("The output wall_1_0 is 33 x 24 pixels, but h264 needs a width and height "
                                             "that are multiples of 2. ")
                                  + takers,
                              QStringLiteral("No video was written.")}));
        // Export may be called with a refused request: it gives the refusals back as its problems,
        // word for word, and leaves the folder empty.
        const ExportReport report = VideoExport::Export(request);
        QCOMPARE(report.problems(), request.files.refusals);
        QCOMPARE(Entries(out), QStringList());
    }

    // Faults of the video, found before the export or while it runs: a
    // clear message, and nothing at a final name nor left behind.
    void badVideos_data()
    {
        QTest::addColumn<QString>("fault");
        // The whole expected text with %1 for the path, or empty where the text cannot be known in
        // advance and only parts of it are checked.
        QTest::addColumn<QString>("message");
        QTest::newRow("not a video") << "text"
                                     << "%1: It is not a video file FFmpeg can read (Invalid data found when "
                                        "processing input).";
        QTest::newRow("zero frames") << "empty" << "%1: Its video stream holds no frame.";
        QTest::newRow("size changes mid-way")
            << "size"
            << "Frame 10 of the video %1 could not be read. Frame 10 is 40 x 30 (yuvj420p), the frames before it are "
               "32 x 24 (yuvj420p): the stream changes size mid-way. The export stopped there and kept no output, "
               "since they would not all hold the same frames.";
        QTest::newRow("cut short") << "cut" << QString();
    }

    void badVideos()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // The fault is part of the name, so the rows do not overwrite each other's files. These
        // are made directly and not through clip(), since the test damages or writes some of them
        // itself and wants a failure in making them to stop it.
        const QString path = m_Dir.filePath(QStringLiteral("bad_%1.%2").arg(fault, fault == "empty" ? "avi" : "mkv"));
        if (fault == QLatin1String("text")) {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("Running order of the show.\n");
        } else if (fault == QLatin1String("empty")) {
            VideoClips::Clip made;
            made.container = QStringLiteral("avi");
            made.frames = 0;
            QCOMPARE(VideoClips::Make(path, made), QString());
        } else if (fault == QLatin1String("size")) {
            VideoClips::Clip made;
            // In MJPEG every frame is a complete JPEG picture with its own size, so the size can
            // change at frame 10 within one stream. The frames before it can be read, so this
            // fault shows only while the export is running.
            made.codec = QStringLiteral("mjpeg");
            made.pixelFormat = QStringLiteral("yuvj420p");
            made.size = QSize(32, 24);
            made.frames = 16;
            made.changeSizeAt = 10;
            made.changedSize = QSize(40, 30);
            QCOMPARE(VideoClips::Make(path, made), QString());
        } else {
            VideoClips::Clip made;
            made.frames = 24;
            QCOMPARE(VideoClips::Make(path, made), QString());
            QFile file(path);
            // Keeps the first six tenths of the bytes: 1000 would become 600. The multiplication
            // has to come first, since 6 / 10 in integers is 0.
            QVERIFY(file.resize(file.size() * 6 / 10));
        }
        const QString out = folder(QStringLiteral("bad"));
        const VideoExport::Request request =
            MakeRequest(CoveringWall(2, 1, QSize(16, 24)), path, Codec(QStringLiteral("ffv1")), VideoRange(), out);
        // Called without looking at request.writes(), because a fault may be found when the
        // request is made or only while frames are read. Either way it has to come out in the
        // report.
        const ExportReport report = VideoExport::Export(request);
        QVERIFY(!report.succeeded());
        QCOMPARE(report.writtenFiles, QStringList());
        // Where the file breaks off depends on how the clip was packed, so the number of the frame
        // is not fixed. Only the cause and the closing sentence are checked.
        if (message.isEmpty()) {
            QCOMPARE(report.problems().size(), 1);
            QVERIFY2(report.problems().first().contains(QStringLiteral("cut short")), qPrintable(report.problems().first()));
            QVERIFY2(report.problems().first().endsWith(QStringLiteral("The export stopped there and kept no output, "
                                                                       "since they would not all hold the same frames.")),
                     qPrintable(report.problems().first()));
        } else {
            QCOMPARE(report.problems(), QStringList{message.arg(QDir::toNativeSeparators(path))});
        }
        // Also holds for the faults found mid-way, when frames have already been read: neither
        // finished files nor temporary ones may remain.
        QCOMPARE(Entries(out), QStringList());
    }

    // One output that cannot be brought into place keeps every other out
    // of place too; the report names it and why.
    void failedOutputKeepsNoOther()
    {
        VideoClips::Clip made;
        const QString video = clip(QStringLiteral("exact.mkv"), made);
        const QString out = folder(QStringLiteral("blocked"));
        // A folder with the name of the second output's file is a block that does not depend on
        // file permissions, which a test run as administrator might pass over.
        QVERIFY(QDir(out).mkdir(QStringLiteral("wall_1_0.mkv")));
        const ExportReport report =
            VideoExport::Export(MakeRequest(CoveringWall(2, 1, QSize(32, 48)), video, Codec(QStringLiteral("ffv1")), VideoRange(), out));
        QCOMPARE(report.problems(),
                 QStringList({QStringLiteral("No video of this export was kept: its outputs are kept together or not "
                                             "at all, so that they hold the same frames."),
                              QStringLiteral("These files could not be written:\n%1: a folder of this name is in the "
                                             "way")
                                  .arg(QDir(out).filePath(QStringLiteral("wall_1_0.mkv")))}));
        // Only the folder made above may be left: wall_0_0.mkv, which nothing stood in the way of,
        // must not be there either.
        QCOMPARE(Entries(out), QStringList{QStringLiteral("wall_1_0.mkv")});
    }

    // A cancel stops every output and leaves none at its name.
    void cancelLeavesNoFile()
    {
        VideoClips::Clip made;
        made.frames = 24;
        const QString video = clip(QStringLiteral("cancel.mkv"), made);
        const QString out = folder(QStringLiteral("cancel"));
        VideoExport::Request request =
            MakeRequest(CoveringWall(2, 1, QSize(32, 48)), video, Codec(QStringLiteral("h264")), VideoRange(), out);
        ProgressToken progress;
        // Atomic because the hook may be called from the threads that work on the outputs. It
        // holds progress and started by reference, so both have to live until Export returns.
        std::atomic<int> started{0};
        request.files.outputStarts = [&](int) {
            // The cancel comes from inside the export at the ninth call, so work has already
            // begun, and no timer is needed to hit that moment. If there were fewer than nine
            // calls, the export would run to its end and the check of cancelled would fail.
            if (++started == 9)
                progress.cancel = true;
        };
        const ExportReport report = VideoExport::Export(request, &progress);
        // A cancel has a flag of its own in the report besides the message, so a caller can tell
        // it from a failure without reading text.
        QVERIFY(report.cancelled);
        QCOMPARE(report.problems(), QStringList{QStringLiteral("The export was cancelled. No file was written.")});
        QCOMPARE(Entries(out), QStringList());
    }
};

// Runs with a QCoreApplication, so no display is needed; QImage works without one. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestEngineVideoExport)
#include "tst_engine_videoexport.moc"

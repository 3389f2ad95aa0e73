// Reading video: the probe, the decoded frames, the frame selection, the
// constant rate made of a variable one, the hand-on of a part without
// conversion, and the refusals, on clips made by the tests.
#include "engine/picture/PictureLoader.h"
#include "engine/platform/UsableProcessors.h"
#include "engine/video/VideoSource.h"
#include "support/EngineVideoClips.h"
#include "support/ImageDifference.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

// Qt Test keeps the values of its tables in QVariant, so both types have to be declared before a
// test can use them with addColumn() and QFETCH.
Q_DECLARE_METATYPE(VideoClips::Clip)
Q_DECLARE_METATYPE(VideoSource::Problem)

namespace {

using Clip = VideoClips::Clip;

// Sets what most tests vary and leaves the other fields at Clip's own defaults. The default 24
// frames are numbered 0 to 23, which the open-ended ranges below rely on, and last 0.96 seconds at
// 25 frames per second.
Clip clip(const QString& i_Codec, const QString& i_Container, const QString& i_Format, const QSize& i_Size,
          int i_Frames = 24, VideoRate i_Rate = {25, 1})
{
    Clip made;
    made.codec = i_Codec;
    made.container = i_Container;
    made.pixelFormat = i_Format;
    made.size = i_Size;
    made.frames = i_Frames;
    made.rate = i_Rate;
    return made;
}

// Every frame the source gives, as pictures, with their numbers.
struct Decoded
{
    // The two lists run in parallel: pictures[i] is the picture of frame numbers[i], which differs
    // from i when the range does not start at 0.
    QVector<qint64> numbers;
    QVector<QImage> pictures;
    VideoSource::Problem problem = VideoSource::Problem::None;
    QString error;
};

// Starts the source and takes frames until next() gives none. That happens at the end and at a
// fault alike, so the problem and its text are read after the loop to tell the two apart. Without
// a range the whole clip is decoded.
Decoded decodeAll(VideoSource& io_Source, const VideoRange& i_Range = VideoRange())
{
    Decoded decoded;
    VideoFrameConverter converter;
    io_Source.start(i_Range);
    VideoFrame frame;
    while (io_Source.next(&frame)) {
        decoded.numbers.append(frame.number());
        decoded.pictures.append(converter.toImage(frame));
    }
    decoded.problem = io_Source.problem();
    decoded.error = io_Source.error().reason;
    return decoded;
}

} // namespace

// Tests write a small clip, open it as a VideoSource and compare probe, frames or refusal with
// what went into the clip. VideoClips::Frame(n, size) gives the picture the clip maker drew for
// frame n, so results can be checked without stored reference files. A source gives frames only
// after start(), and one reader then calls next() until it returns false.
class TestEngineVideo : public QObject
{
    Q_OBJECT

private:
    // Shared by all the tests of the run, so clips that must not replace each other need names of
    // their own; rows of one test reuse a name and overwrite it.
    QTemporaryDir m_Dir;

    // The path is returned even when the clip could not be made. The warning gives the reason, and
    // the test fails at its check of the opened source. Tests that expect a refusal call
    // VideoClips::Make() themselves and compare its answer, since there a failed clip could pass
    // for the refusal.
    QString make(const QString& i_Name, const Clip& i_Clip)
    {
        const QString path = m_Dir.filePath(i_Name);
        const QString problem = VideoClips::Make(path, i_Clip);
        if (!problem.isEmpty())
            qWarning("clip %s: %s", qPrintable(i_Name), qPrintable(problem));
        return path;
    }

    // Null when the source is refused, with the message as a warning, so callers verify the
    // pointer before they use it.
    std::unique_ptr<VideoSource> open(const QString& i_Path)
    {
        VideoError error;
        std::unique_ptr<VideoSource> source = VideoSource::Open(i_Path, &error);
        if (!source)
            qWarning("%s", qPrintable(error.message()));
        return source;
    }

private Q_SLOTS:
    void probe_data()
    {
        QTest::addColumn<Clip>("made");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("pixelFormat");
        QTest::addColumn<int>("bitDepth");
        QTest::addColumn<QString>("matrix");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QStringList>("audio");

        QTest::newRow("FFV1 of RGB in Matroska")
            << clip("ffv1", "matroska", "bgr0", {64, 48}) << "ffv1" << "bgr0" << 8 << "unknown" << "unknown" << QStringList();
        Clip tagged = clip("ffv1", "matroska", "yuv420p10le", {64, 48});
        // The tags are given as numbers and come back from the probe as names: matrix 1 as bt709
        // and range 1 as tv.
        tagged.matrix = 1;
        tagged.range = 1;
        QTest::newRow("10-bit FFV1 tagged BT.709")
            << tagged << "ffv1" << "yuv420p10le" << 10 << "bt709" << "tv" << QStringList();
        // Nothing is tagged here, yet MJPEG reports bt470bg and full range. The odd 33 x 17 does
        // not divide evenly into 4:2:0 chroma, and the size still has to come back exactly.
        Clip odd = clip("mjpeg", "mov", "yuvj420p", {33, 17}, 24, {30000, 1001});
        odd.audioCodec = "pcm_s16le";
        QTest::newRow("MJPEG of odd size at 29.97 in MOV, with sound")
            << odd << "mjpeg" << "yuvj420p" << 8 << "bt470bg" << "pc" << QStringList{"pcm_s16le"};
        Clip h264 = clip("libx264", "mp4", "yuv420p", {64, 48}, 24, {30, 1});
        h264.audioCodec = "aac";
        QTest::newRow("H.264 in MP4 with AAC")
            << h264 << "h264" << "yuv420p" << 8 << "unknown" << "unknown" << QStringList{"aac"};
        // Each sound stream is listed on its own, even when two share a codec.
        Clip two = clip("ffv1", "matroska", "bgr0", {16, 16});
        two.audioCodec = "pcm_s16le";
        two.audioStreams = 2;
        QTest::newRow("two sound streams")
            << two << "ffv1" << "bgr0" << 8 << "unknown" << "unknown" << QStringList{"pcm_s16le", "pcm_s16le"};
    }

    void probe()
    {
        QFETCH(Clip, made);
        QFETCH(QString, codec);
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("probe.") + made.container, made));
        QVERIFY(source);
        const VideoProbe& probe = source->probe();
        QCOMPARE(probe.codec, codec);
        QCOMPARE(probe.size, made.size);
        // The rate is compared as a fraction, so 30000/1001 has to come back as such and not as a
        // rounded 29.97.
        QVERIFY2(probe.rate == made.rate, qPrintable(QStringLiteral("%1/%2").arg(probe.rate.numerator).arg(probe.rate.denominator)));
        QVERIFY(!probe.variableRate);
        QCOMPARE(probe.frameCount, qint64(made.frames));
        // The expected duration is frames over rate, for example 24 / 25 = 0.96 seconds. The
        // allowance of 0.05 is a little more than one frame at that rate, 0.04.
        QVERIFY2(std::abs(probe.duration - made.frames / made.rate.value()) < 0.05, qPrintable(QString::number(probe.duration)));
        // QTEST compares with the column of that name in the current row, which saves fetching it
        // first.
        QTEST(probe.pixelFormat, "pixelFormat");
        QTEST(probe.bitDepth, "bitDepth");
        QTEST(probe.matrix, "matrix");
        QTEST(probe.range, "range");
        QStringList audio;
        // For a clip without sound the loop does not run, and the comparison after it expects an
        // empty list.
        for (const VideoAudioStream& stream : probe.audio) {
            audio.append(stream.codec);
            QCOMPARE(stream.channels, 2);
            QCOMPARE(stream.sampleRate, 48000);
        }
        QTEST(audio, "audio");
        QVERIFY(probe.timecode.isEmpty());
    }

    void probeTimecode_data()
    {
        QTest::addColumn<QString>("container");
        QTest::newRow("MOV") << "mov";
        QTest::newRow("Matroska") << "matroska";
    }

    void probeTimecode()
    {
        QFETCH(QString, container);
        Clip made = clip("ffv1", container, "bgr0", {32, 16}, 5);
        // The timecode is expected back as the text that went in, its last field counting frames
        // and not hundredths.
        made.timecode = QStringLiteral("10:00:01:12");
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("timecode.") + container, made));
        QVERIFY(source);
        QCOMPARE(source->probe().timecode, QStringLiteral("10:00:01:12"));
    }

    // FFV1 of RGB frames is lossless: every frame comes back as it was
    // encoded, numbered in order, also at odd sizes.
    void decodesExactly_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("64 x 48") << QSize(64, 48);
        QTest::newRow("odd 33 x 17") << QSize(33, 17);
    }

    void decodesExactly()
    {
        QFETCH(QSize, size);
        Clip made = clip("ffv1", "matroska", "bgr0", size);
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("exact.mkv"), made));
        QVERIFY(source);
        const Decoded decoded = decodeAll(*source);
        QCOMPARE(decoded.error, QString());
        // Checked before the pictures, because the loop below uses the position in the list as the
        // frame number.
        QCOMPARE(decoded.numbers, VideoClips::Numbers(0, made.frames - 1));
        for (int i = 0; i < made.frames; ++i) {
            // A clip without alpha gives RGB32; keepsAlpha() has the counterpart, ARGB32.
            QCOMPARE(decoded.pictures[i].format(), QImage::Format_RGB32);
            QVERIFY2(decoded.pictures[i] == VideoClips::Frame(i, size), qPrintable(QString::number(i)));
        }
        // At a constant rate each frame has a slot of its own, so nothing is repeated or dropped.
        // makesVariableRateConstant() shows the other case.
        QCOMPARE(source->repeatedFrames(), 0);
        QCOMPARE(source->droppedFrames(), 0);
    }

    // YUV frames are turned into RGB with the stream's matrix and range, or
    // BT.709 for untagged HD and BT.601 for untagged SD. The clips are made
    // with the matrix a reader should use, so the right one gives the
    // pictures back within 4:2:0 and rounding losses, and a wrong one is
    // more than 10 dB off.
    void convertsWithTheStreamsColours_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("pixelFormat");
        QTest::addColumn<int>("matrix");
        QTest::addColumn<int>("range");
        // Matrix 2 and range 0 leave the stream untagged, so the reader has to choose by size.
        // These first two rows differ in size alone, the next two show that a tag overrules the
        // size.
        QTest::newRow("untagged SD: BT.601") << QSize(64, 48) << "yuv444p" << 2 << 0;
        QTest::newRow("untagged HD: BT.709") << QSize(1280, 720) << "yuv444p" << 2 << 0;
        QTest::newRow("SD tagged BT.709") << QSize(64, 48) << "yuv444p" << 1 << 0;
        QTest::newRow("HD tagged BT.601") << QSize(1280, 720) << "yuv444p" << 6 << 0;
        // Only the range is tagged here; the matrix is still chosen by the small size.
        QTest::newRow("full range tagged") << QSize(64, 48) << "yuv444p" << 2 << 2;
        QTest::newRow("10-bit BT.2020") << QSize(64, 48) << "yuv444p10le" << 9 << 1;
    }

    void convertsWithTheStreamsColours()
    {
        QFETCH(QSize, size);
        QFETCH(QString, pixelFormat);
        QFETCH(int, matrix);
        QFETCH(int, range);
        Clip made = clip("ffv1", "matroska", pixelFormat, size, 2);
        made.matrix = matrix;
        made.range = range;
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("colour.mkv"), made));
        QVERIFY(source);
        const Decoded decoded = decodeAll(*source);
        QCOMPARE(decoded.pictures.size(), 2);
        // The comparison is by signal-to-noise ratio and not for equality, because the way through
        // YUV rounds the values.
        const double psnr = Covering::Psnr(decoded.pictures[1], VideoClips::Frame(1, size));
        QVERIFY2(psnr > 40, qPrintable(QString::number(psnr)));
    }

    void convertsWithTheStreamsColoursOnThreads()
    {
        // The scaler's threads give the same picture as one.
        Clip made = clip("ffv1", "matroska", "yuv420p", {1280, 720}, 1);
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("threads.mkv"), made));
        QVERIFY(source);
        source->start(VideoRange());
        VideoFrame frame;
        QVERIFY(source->next(&frame));
        // The same decoded frame is converted twice, with one thread and with four, so a
        // difference could come only from how the work was split. The frame is large enough to be
        // worth splitting.
        VideoFrameConverter one(1);
        VideoFrameConverter many(4);
        QVERIFY(one.toImage(frame) == many.toImage(frame));
    }

    void keepsAlpha()
    {
        Clip made = clip("ffv1", "matroska", "bgra", {24, 8}, 2);
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("alpha.mkv"), made));
        QVERIFY(source);
        QVERIFY(source->probe().alpha);
        const Decoded decoded = decodeAll(*source);
        QCOMPARE(decoded.pictures.size(), 2);
        // The format has to carry alpha through to the picture; reporting it in the probe alone
        // would not be enough.
        QCOMPARE(decoded.pictures[0].format(), QImage::Format_ARGB32);
    }

    void selects_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("time");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::newRow("frames 5-9") << "ffv1" << "5-9" << "" << qint64(5) << qint64(9);
        QTest::newRow("frames 20- to the end") << "ffv1" << "20-" << "" << qint64(20) << qint64(23);
        QTest::newRow("one frame") << "ffv1" << "0" << "" << qint64(0) << qint64(0);
        // At 25 frames per second 0.2 seconds is frame 5 and 0.4 is frame 10. The end itself is
        // left out, so the last frame is 9.
        QTest::newRow("time 0.2-0.4") << "ffv1" << "" << "0.2-0.4" << qint64(5) << qint64(9);
        // 0.5 x 25 = 12.5 falls between two frames, and the first one not before the start is 13,
        // at 0.52 seconds.
        QTest::newRow("time 00:00.5-") << "ffv1" << "" << "00:00.5-" << qint64(13) << qint64(23);
        // H.264 with a keyframe every 12 frames: the seek lands before the
        // range, and the frames before it are decoded and left out.
        QTest::newRow("H.264 frames 14-16") << "libx264" << "14-16" << "" << qint64(14) << qint64(16);
        // Frame 12 is itself a keyframe, so here the range starts exactly where the seek can land.
        QTest::newRow("H.264 frames 12-12") << "libx264" << "12" << "" << qint64(12) << qint64(12);
    }

    void selects()
    {
        QFETCH(QString, codec);
        QFETCH(QString, frames);
        QFETCH(QString, time);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const bool h264 = codec == QLatin1String("libx264");
        const Clip made = clip(codec, h264 ? "mp4" : "matroska", h264 ? "yuv420p" : "bgr0", {64, 48});
        const std::unique_ptr<VideoSource> source = open(make(h264 ? "select.mp4" : "select.mkv", made));
        QVERIFY(source);
        VideoRange range;
        QString problem;
        // A row fills either the frames or the time. A time needs the clip's probed rate to become
        // frame numbers, so the source is opened before the range is parsed.
        if (!frames.isEmpty())
            QVERIFY2(VideoRange::ParseFrames(frames, &range, &problem), qPrintable(problem));
        else
            QVERIFY2(VideoRange::ParseTime(time, source->probe().rate, &range, &problem), qPrintable(problem));
        // Only the start is compared here, since an open range has no last frame of its own; the
        // decoded numbers below settle where it ends.
        QCOMPARE(range.first, first);
        const Decoded decoded = decodeAll(*source, range);
        QCOMPARE(decoded.error, QString());
        QCOMPARE(decoded.numbers, VideoClips::Numbers(first, last));
        for (int i = 0; i < decoded.pictures.size(); ++i) {
            const int n = int(first) + i;
            if (!h264) {
                QVERIFY(decoded.pictures[i] == VideoClips::Frame(n, made.size));
                continue;
            }
            // Lossy: the frame is nearest to its own picture.
            const double own = Covering::Psnr(decoded.pictures[i], VideoClips::Frame(n, made.size));
            // The frame has to match its own picture by 3 dB more than either neighbour's, so a
            // selection that is off by one fails although H.264 changes the pixels.
            QVERIFY2(own > Covering::Psnr(decoded.pictures[i], VideoClips::Frame(n - 1, made.size)) + 3, qPrintable(QString::number(own)));
            QVERIFY2(own > Covering::Psnr(decoded.pictures[i], VideoClips::Frame(n + 1, made.size)) + 3, qPrintable(QString::number(own)));
        }
    }

    void refusesRanges_data()
    {
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("problem");
        QTest::newRow("words") << "first-last" << ""
                               << "The frames \"first-last\" are not of the form FIRST-LAST (frame numbers from 0, "
                                  "for example 0-299), FIRST- or N.";
        QTest::newRow("backwards") << "9-5" << "" << "The frames \"9-5\" end before they start.";
        // An end without a start is refused, while a start without an end, as in "20-", is
        // allowed.
        QTest::newRow("negative") << "-5" << ""
                                  << "The frames \"-5\" are not of the form FIRST-LAST (frame numbers from 0, "
                                     "for example 0-299), FIRST- or N.";
        // A single number is a whole selection for frames but not for time, where the dash is
        // required.
        QTest::newRow("time without end mark") << "" << "12"
                                               << "The time \"12\" is not of the form START-END or START- (seconds "
                                                  "such as 12.5, or [HH:]MM:SS.fraction).";
        // Frames at this rate stand at 0, 0.04 and so on; 0.01 to 0.02 lies between the first two
        // and selects nothing.
        QTest::newRow("time between frames") << "" << "0.01-0.02" << "The time \"0.01-0.02\" holds no frame at 25 frames per second.";
    }

    void refusesRanges()
    {
        QFETCH(QString, frames);
        QFETCH(QString, time);
        VideoRange range;
        QString problem;
        if (!frames.isEmpty())
            QVERIFY(!VideoRange::ParseFrames(frames, &range, &problem));
        else
            QVERIFY(!VideoRange::ParseTime(time, {25, 1}, &range, &problem));
        QTEST(problem, "problem");
    }

    // A variable-rate clip at a nominal 25 frames per second: a gap of a
    // frame is filled by repeating the one before, and two frames on one
    // slot keep the later.
    void makesVariableRateConstant()
    {
        Clip made = clip("ffv1", "mov", "bgr0", {32, 16}, 12);
        // The slots are 40 ms apart. Nothing falls on 160 or 400, so slots 4 and 10 are empty; 240
        // and 250 both belong to slot 6. Twelve frames less one dropped and with two repeated make
        // 13, numbered 0 to 12.
        made.milliseconds = {0, 40, 80, 120, 200, 240, 250, 280, 320, 360, 440, 480};
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("vfr.mov"), made));
        QVERIFY(source);
        QVERIFY2(source->probe().rate == VideoRate({25, 1}),
                 qPrintable(QStringLiteral("%1/%2").arg(source->probe().rate.numerator).arg(source->probe().rate.denominator)));
        QVERIFY(source->probe().variableRate);
        const Decoded decoded = decodeAll(*source);
        QCOMPARE(decoded.error, QString());
        QCOMPARE(decoded.numbers, VideoClips::Numbers(0, 12));
        // Which source frame each constant-rate frame shows.
        const QVector<int> shown{0, 1, 2, 3, 3, 4, 6, 7, 8, 9, 9, 10, 11};
        for (int i = 0; i < shown.size(); ++i)
            QVERIFY2(decoded.pictures[i] == VideoClips::Frame(shown[i], made.size), qPrintable(QString::number(i)));
        QCOMPARE(source->repeatedFrames(), 2);
        QCOMPARE(source->droppedFrames(), 1);
    }

    // Pictures made ahead, in the decoding thread: the converter's, and one
    // for all the slots a repeated frame fills.
    void makesPicturesAhead()
    {
        Clip made = clip("ffv1", "mov", "bgr0", {32, 16}, 12);
        made.milliseconds = {0, 40, 80, 120, 200, 240, 250, 280, 320, 360, 440, 480};
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("ahead.mov"), made));
        QVERIFY(source);
        // The frames arrive with their pictures ready, so the loop below uses picture() and needs
        // no converter of its own. The times are those of makesVariableRateConstant(), and so is
        // the expected list.
        source->start(VideoRange(), 2, false, 2);
        const QVector<int> shown{0, 1, 2, 3, 3, 4, 6, 7, 8, 9, 9, 10, 11};
        QVector<QImage> pictures;
        VideoFrame frame;
        while (source->next(&frame))
            pictures.append(frame.picture());
        QCOMPARE(source->problem(), VideoSource::Problem::None);
        QCOMPARE(pictures.size(), shown.size());
        for (int i = 0; i < shown.size(); ++i)
            QVERIFY2(pictures[i] == VideoClips::Frame(shown[i], made.size), qPrintable(QString::number(i)));
        // Equal cache keys mean that two QImages share one set of pixels. Slots 3 and 4 both show
        // source frame 3, so it was converted once; slot 5 shows frame 4 and has a picture of its
        // own.
        QCOMPARE(pictures[4].cacheKey(), pictures[3].cacheKey());
        QVERIFY(pictures[5].cacheKey() != pictures[4].cacheKey());
    }

    // The hand-on without conversion: the part's planes point into the
    // frame's, in its own format and depth.
    void cropsWithoutCopying()
    {
        Clip made = clip("ffv1", "matroska", "yuv420p10le", {64, 48}, 1);
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("crop.mkv"), made));
        QVERIFY(source);
        source->start(VideoRange());
        VideoFrame frame;
        QVERIFY(source->next(&frame));
        const QRect rect(6, 4, 20, 10);
        QVERIFY(frame.canCrop(rect));
        const VideoFrame part = frame.cropped(rect);
        QVERIFY(!part.isNull());
        QCOMPARE(part.size(), rect.size());
        QCOMPARE(part.pixelFormat(), frame.pixelFormat());
        const AVFrame* whole = frame.frame();
        // A 10-bit sample takes two bytes. The part's brightness plane therefore begins 4 rows and
        // 6 samples of 2 bytes into the frame's, and the chroma plane, halved both ways, 2 rows
        // and 3 samples in.
        QCOMPARE(part.frame()->data[0], whole->data[0] + 4 * whole->linesize[0] + 6 * 2);
        QCOMPARE(part.frame()->data[1], whole->data[1] + 2 * whole->linesize[1] + 3 * 2);
        // The row stride stays the whole frame's, since the rows still lie that far apart in the
        // shared memory. Whoever reads the part has to step by it and not by the part's width.
        QCOMPARE(part.frame()->linesize[0], whole->linesize[0]);
        // Both frames refer to the same buffer, so no pixels were copied.
        QCOMPARE(part.frame()->buf[0]->data, whole->buf[0]->data);
        // 4:2:0 has one chroma sample for two rows and columns.
        QVERIFY(!frame.canCrop(QRect(5, 4, 20, 10)));
        // An odd top edge is refused like an odd left edge.
        QVERIFY(!frame.canCrop(QRect(6, 3, 20, 10)));
        // cropped() answers with a null frame where canCrop() says no, so a caller that skips the
        // question can still tell.
        QVERIFY(frame.cropped(QRect(5, 4, 20, 10)).isNull());
        // The edges are even, but 50 + 20 = 70 goes past the width of 64, and 40 + 10 = 50 past
        // the height of 48.
        QVERIFY(!frame.canCrop(QRect(50, 40, 20, 10)));
    }

    void cropsRgbAnywhere()
    {
        Clip made = clip("ffv1", "matroska", "bgr0", {33, 17}, 1);
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("croprgb.mkv"), made));
        QVERIFY(source);
        source->start(VideoRange());
        VideoFrame frame;
        QVERIFY(source->next(&frame));
        // Odd edges are allowed here because RGB pixels share no chroma samples with their
        // neighbours.
        const QRect rect(5, 3, 11, 7);
        const VideoFrame part = frame.cropped(rect);
        QVERIFY(!part.isNull());
        VideoFrameConverter converter;
        QVERIFY(converter.toImage(part) == VideoClips::Frame(0, made.size).copy(rect));
    }

    // Decoding runs ahead of the caller, up to the look-ahead and no more.
    void looksAheadBoundedly()
    {
        const Clip made = clip("ffv1", "matroska", "bgr0", {32, 16}, 24);
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("ahead.mkv"), made));
        QVERIFY(source);
        source->start(VideoRange(), 3);
        VideoFrame frame;
        QVERIFY(source->next(&frame));
        // The queue is filled by another thread, so the test waits for the count instead of
        // reading it once. Frame 0 has been taken by now, and the three waiting are 1 to 3.
        QTRY_COMPARE(source->queuedFrames(), 3);
        QVERIFY(source->next(&frame));
        // Taking one frame makes room for one more, so the count returns to 3, and the frame taken
        // is the next in order.
        QTRY_COMPARE(source->queuedFrames(), 3);
        QCOMPARE(frame.number(), qint64(1));
        source->stop();
        // Frames were still waiting when stop() was called; they are not given out any more.
        QVERIFY(!source->next(&frame));
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<VideoSource::Problem>("problem");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing.mkv" << VideoSource::Problem::Missing << "There is no such file.";
        QTest::newRow("folder") << "folder.mkv" << VideoSource::Problem::NotAFile
                                << "It is not a file but a folder, pipe or device.";
        QTest::newRow("text") << "text.mkv" << VideoSource::Problem::NotAVideo
                              << "It is not a video file FFmpeg can read (Invalid data found when processing input).";
        QTest::newRow("sound only") << "sound.wav" << VideoSource::Problem::NoVideoStream
                                    << "It holds sound but no video stream.";
        QTest::newRow("zero frames") << "empty.avi" << VideoSource::Problem::NoFrames << "Its video stream holds no frame.";
        QTest::newRow("unknown codec") << "unknown.avi" << VideoSource::Problem::Undecodable
                                       << "Its video is in a codec FFmpeg cannot decode (QQQQ).";
        // The limit set for this row is 1000 pixels, the 0.001 million of the message, and 64 x 48
        // is 3072.
        QTest::newRow("too large") << "large.mkv" << VideoSource::Problem::TooLarge
                                   << "Its frames are 64 x 48 pixels, more than NV Slicora can hold (at most 0.001 "
                                      "million pixels).";
    }

    void refuses()
    {
        QFETCH(QString, name);
        QFETCH(VideoSource::Problem, problem);
        const QString path = m_Dir.filePath(name);
        // Each branch makes the file its row needs. The row for the missing file matches none of
        // them, so nothing is created.
        if (name == QLatin1String("folder.mkv")) {
            QVERIFY(QDir(m_Dir.path()).mkpath(name));
        } else if (name == QLatin1String("text.mkv")) {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("These are the notes of the show, not a video.\n");
        } else if (name == QLatin1String("sound.wav")) {
            Clip made;
            // Without a video codec the clip holds sound alone.
            made.codec.clear();
            made.container = QStringLiteral("wav");
            made.audioCodec = QStringLiteral("pcm_s16le");
            QCOMPARE(VideoClips::Make(path, made), QString());
        } else if (name == QLatin1String("empty.avi")) {
            QCOMPARE(VideoClips::Make(path, clip("ffv1", "avi", "bgr0", {16, 16}, 0)), QString());
        } else if (name == QLatin1String("unknown.avi")) {
            // An FFV1 AVI whose codec tag is changed to one no decoder knows.
            QCOMPARE(VideoClips::Make(path, clip("ffv1", "avi", "bgr0", {16, 16}, 3)), QString());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            QVERIFY(bytes.contains("FFV1"));
            // Both tags are four bytes long, so the file keeps its length and the offsets in it
            // stay right. Reading had moved the position to the end, hence the seek before writing
            // back.
            bytes.replace("FFV1", "QQQQ");
            QVERIFY(file.seek(0));
            file.write(bytes);
        } else if (name == QLatin1String("large.mkv")) {
            QCOMPARE(VideoClips::Make(path, clip("ffv1", "matroska", "bgr0", {64, 48}, 2)), QString());
            PictureLoader::SetMaximumPixels(1000);
        }
        VideoError error;
        VideoSource::Problem given = VideoSource::Problem::None;
        const std::unique_ptr<VideoSource> source = VideoSource::Open(path, &error, &given);
        // The limit holds for the whole process, so it is lifted before the checks: a failing one
        // returns at once, and later tests open clips of 64 x 48 themselves.
        PictureLoader::SetMaximumPixels(0);
        QVERIFY(!source);
        QCOMPARE(given, problem);
        QTEST(error.reason, "reason");
        // The error carries the path and the reason separately, the path with the platform's
        // separators, and message() joins them with a colon.
        QCOMPARE(error.file, QDir::toNativeSeparators(path));
        QCOMPARE(error.message(), QDir::toNativeSeparators(path) + QStringLiteral(": ") + error.reason);
    }

    // Faults that show only while decoding end the frames with a reason
    // that names the frame; the frames before it are whole.
    void stopsAtFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<VideoSource::Problem>("problem");
        QTest::addColumn<QString>("reason");
        QTest::newRow("size changes") << "size" << VideoSource::Problem::SizeChanged
                                      << "Frame 10 is 40 x 30 (yuvj420p), the frames before it are 32 x 24 (yuvj420p): "
                                         "the stream changes size mid-way.";
        // The reason is left empty because the frame at which the file breaks off depends on its
        // encoded size; the test then checks the parts of the sentence instead.
        QTest::newRow("cut short") << "cut" << VideoSource::Problem::CutShort << "";
    }

    void stopsAtFaults()
    {
        QFETCH(QString, fault);
        QFETCH(VideoSource::Problem, problem);
        QFETCH(QString, reason);
        const QString path = m_Dir.filePath(fault + QStringLiteral(".mkv"));
        int whole = 0;
        if (fault == QLatin1String("size")) {
            Clip made = clip("mjpeg", "matroska", "yuvj420p", {32, 24}, 16);
            // Counting from 0, frames 0 to 9 have the first size, so 10 whole frames come before
            // the fault.
            made.changeSizeAt = 10;
            made.changedSize = QSize(40, 30);
            QCOMPARE(VideoClips::Make(path, made), QString());
            whole = 10;
        } else {
            QCOMPARE(VideoClips::Make(path, clip("ffv1", "matroska", "bgr0", {64, 48}, 24)), QString());
            QFile file(path);
            // Multiplied before dividing, since 6 / 10 alone is 0 in whole numbers. About 60
            // percent of the file is left, enough to open it, so the fault shows only while
            // decoding.
            QVERIFY(file.resize(file.size() * 6 / 10));
        }
        const std::unique_ptr<VideoSource> source = open(path);
        QVERIFY(source);
        const Decoded decoded = decodeAll(*source);
        QCOMPARE(decoded.problem, problem);
        if (!reason.isEmpty()) {
            QCOMPARE(decoded.error, reason);
            QCOMPARE(decoded.numbers.size(), whole);
        } else {
            // The frames it holds, then a sentence naming the last of them.
            QVERIFY(decoded.numbers.size() > 5 && decoded.numbers.size() < 24);
            QVERIFY2(decoded.error.contains(QStringLiteral("cut short")), qPrintable(decoded.error));
            // The frames are numbered from 0, so after 14 decoded frames the sentence has to name
            // 13.
            QVERIFY2(decoded.error.contains(QString::number(decoded.numbers.size() - 1)), qPrintable(decoded.error));
        }
        for (int i = 0; i < decoded.numbers.size(); ++i)
            QCOMPARE(decoded.numbers[i], qint64(i));
    }

    // A range past the last frame gives nothing and says so, whether the
    // demuxer seeks (Matroska) or decodes up to it.
    void refusesFramesPastTheEnd_data()
    {
        QTest::addColumn<QString>("container");
        QTest::newRow("Matroska") << "matroska";
        QTest::newRow("AVI") << "avi";
    }

    void refusesFramesPastTheEnd()
    {
        QFETCH(QString, container);
        const std::unique_ptr<VideoSource> source =
            open(make(QStringLiteral("short.") + container, clip("ffv1", container, "bgr0", {16, 16}, 24)));
        QVERIFY(source);
        // The -1 leaves the end open. The clip's 24 frames end at 23, so a start at 30 lies past
        // them.
        const Decoded decoded = decodeAll(*source, VideoRange{30, -1});
        QVERIFY(decoded.numbers.isEmpty());
        QCOMPARE(decoded.problem, VideoSource::Problem::NoFrames);
        QCOMPARE(decoded.error, QStringLiteral("It has no frame 30: its last frame is 23."));
    }

    void stopsEarly()
    {
        const Clip made = clip("ffv1", "matroska", "bgr0", {32, 16}, 24);
        const std::unique_ptr<VideoSource> source = open(make(QStringLiteral("stop.mkv"), made));
        QVERIFY(source);
        source->start(VideoRange(), 2);
        VideoFrame frame;
        QVERIFY(source->next(&frame));
        source->stop();
        QVERIFY(!source->next(&frame));
        // Stopping is the caller's choice and not a fault, so no problem is reported although most
        // of the clip was left unread.
        QCOMPARE(source->problem(), VideoSource::Problem::None);
    }

    // Very large masters decode on few threads, so that their frames stay
    // within a bound; common sizes on as many as FFmpeg chooses.
    void decoderThreadsByFrameBytes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("threads");
        // The value 0 leaves the choice to FFmpeg. A 4:2:0 frame takes 1.5 bytes a pixel, about 3
        // MB here, against about 100 MB for the 8 x 4 wall. 10-bit 4:2:2 takes 4 bytes a pixel,
        // about 265 MB, and the 16K square about 403 MB, which leaves one thread.
        QTest::newRow("HD") << QSize(1920, 1080) << "yuv420p" << 0;
        QTest::newRow("8 x 4 of HD") << QSize(15360, 4320) << "yuv420p" << 2;
        QTest::newRow("8 x 4 of HD, 10-bit 4:2:2") << QSize(15360, 4320) << "yuv422p10le" << 1;
        QTest::newRow("16K square") << QSize(16384, 16384) << "yuv420p" << 1;
    }
    void decoderThreadsByFrameBytes()
    {
        QFETCH(QSize, size);
        QFETCH(QString, format);
        QFETCH(int, threads);
        // The probe is filled in by hand with the two values the frame's bytes follow from, so no
        // clip of this size has to be made.
        VideoProbe probe;
        probe.size = size;
        probe.pixelFormat = format;
        // FFmpeg's own choice grows with the processors, so on a machine with very many of them
        // even HD frames could add up to more than the bound, and the expected 0 would not hold.
        if (threads == 0 && UsableProcessors() > 64)
            QSKIP("HD frames of this many cores' threads pass the bound");
        QCOMPARE(DecoderThreads(probe), threads);
    }
};

QTEST_GUILESS_MAIN(TestEngineVideo)
#include "tst_engine_video.moc"

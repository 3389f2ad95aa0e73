// Writing video: every codec's files read back with libavformat (frame
// count, times from 0, keyframes on the same frames in every output), the
// lossless and lossy pictures, frames handed on in their own depth, the
// refusals, the constant rate, the timecode and the audio.
#include "engine/platform/UsableProcessors.h"
#include "engine/video/VideoAudio.h"
#include "engine/video/VideoEncoder.h"
#include "engine/video/VideoSource.h"
#include "support/EngineVideoClips.h"
#include "support/ImageDifference.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

// QTest keeps each table value in a QVariant, so a type of this program used with addColumn or
// QFETCH has to be declared as a metatype first. The macro must stand outside any namespace and
// before the first such use, or the tables below do not compile.
Q_DECLARE_METATYPE(VideoCodec)
Q_DECLARE_METATYPE(VideoEncoderSettings)
Q_DECLARE_METATYPE(VideoRate)

namespace {

// Frames full of changing noise every few frames, where an encoder left to
// itself puts keyframes on the cuts.
QImage cutFrame(int i_Index, const QSize& i_Size)
{
    // The seed changes every third frame: frames 0, 1 and 2 use seed 1, frames 3, 4 and 5 use seed
    // 2. Within such a group the pictures are identical, and between groups nothing is alike, so
    // there is a hard cut at 3, 6, 9 and so on. A fixed seed also gives the same noise on each
    // run.
    QRandomGenerator random(quint32(i_Index / 3 + 1));
    QImage image(i_Size, QImage::Format_RGB32);
    // One number is drawn per pixel, row by row, so a picture depends on its seed and size alone.
    // The low 24 bits become the colour and the upper byte is set to 0xFF, as Format_RGB32
    // expects.
    for (int y = 0; y < i_Size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < i_Size.width(); ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

// Takes the plain test frame and lays an alpha ramp over it: 8 per column, 1 per row and 1 per
// frame, modulo 256. In a 32 x 16 picture the pixel (31, 15) of frame 2 gets 248 + 15 + 2 = 265,
// which wraps to 9. Alpha therefore differs between neighbours and between frames, so a shifted
// row, column or frame shows.
QImage alphaFrame(int i_Index, const QSize& i_Size)
{
    // The format must be the one that is not premultiplied. At frame 0 the pixel (0, 0) has alpha
    // 0, and a premultiplied picture would lose its colour there, which ffv1IsExact compares.
    QImage image = VideoClips::Frame(i_Index, i_Size).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < i_Size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < i_Size.width(); ++x)
            line[x] = (line[x] & 0xFFFFFFu) | quint32((x * 8 + y + i_Index) & 0xFF) << 24;
    }
    return image;
}

// Format for pictures handed over as rows, with the 25 frames per second and no alpha that most
// tests here want. The tests of alpha, rate and timecode give their own values or change the
// result.
VideoOutputFormat rowsFormat(const QSize& i_Size, VideoRate i_Rate = {25, 1}, bool i_Alpha = false)
{
    return VideoOutputFormat::Rows(i_Size, i_Rate, i_Alpha);
}

// Settings that differ from the defaults only in codec, keyframe interval and threads. An interval
// of 0 leaves the choice to the encoder, which keyframesEverySecond relies on. Two threads are set
// outright, so the count does not follow the machine the tests run on.
VideoEncoderSettings settingsOf(VideoCodec i_Codec, int i_Gop = 0)
{
    VideoEncoderSettings settings;
    settings.codec = i_Codec;
    settings.gop = i_Gop;
    settings.threads = 2;
    return settings;
}

// Gives every picture to the encoder in bands of i_BandRows rows.
bool appendPictures(VideoEncoder& io_Encoder, const QVector<QImage>& i_Pictures, int i_BandRows = 7)
{
    for (const QImage& picture : i_Pictures) {
        // Bands start anew with each picture, so no call spans two frames. With 48 rows and bands
        // of 7 there are six full bands and a last one of 6. The odd band height also makes bands
        // end between the two rows that share chroma in 4:2:0, which the encoder has to put
        // together itself.
        for (int row = 0; row < picture.height(); row += i_BandRows) {
            const int rows = qMin(i_BandRows, picture.height() - row);
            if (!io_Encoder.appendRows(picture.copy(0, row, picture.width(), rows)))
                return false;
        }
    }
    // Reached only when each band was taken. On a refusal the loop returns at once and the
    // encoder's error() still holds the reason, which the callers read.
    return true;
}

// Calls i_Make with the indexes 0 to i_Count - 1, so a picture's place in the vector is the frame
// number it was drawn for. The tests that compare decoded frames with made[i] depend on that.
QVector<QImage> pictures(int i_Count, const QSize& i_Size, QImage (*i_Make)(int, const QSize&) = VideoClips::Frame)
{
    QVector<QImage> made;
    for (int i = 0; i < i_Count; ++i)
        made.append(i_Make(i, i_Size));
    return made;
}


// A device that takes only so many bytes, then fails as a full disk does.
class FullDevice : public QBuffer
{
public:
    // i_Room is a limit on the position in the device, not on the sum of the bytes written. Going
    // back to overwrite earlier bytes stays possible after the device is full.
    explicit FullDevice(qint64 i_Room)
        : m_Room(i_Room)
    {
    }

protected:
    qint64 writeData(const char* i_Data, qint64 i_Size) override
    {
        // A write that would end beyond the room is refused whole, with nothing stored: with room
        // for 4000, a write of 100 bytes at 3950 returns -1. The error text is set first because
        // tellsWhyAWriteFailed looks for these very words in the encoder's error.
        if (pos() + i_Size > m_Room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return QBuffer::writeData(i_Data, i_Size);
    }

private:
    qint64 m_Room;
};

// A buffer in memory that claims it cannot seek, as a pipe would. QBuffer itself is a random
// access device, so the override is all that sets it apart.
class SequentialDevice : public QBuffer
{
public:
    bool isSequential() const override { return true; }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the table for
// the slot of the same name, which then runs once per row. The column names and types given to
// addColumn must match those in QFETCH and QTEST exactly, as they are looked up by name at run
// time. Most tests write a file, close it and check it by reading it back; the refusal tests look
// at the error and at the bytes in the device.
class TestEngineVideoEncoder : public QObject
{
    Q_OBJECT

private:
    // Shared by the whole test object and removed with it. Tests use the same file name again for
    // each row of their table, so files here are opened with Truncate to keep nothing of the row
    // before.
    QTemporaryDir m_Dir;

    // Writes i_Pictures as rows into i_Name; the error or an empty string.
    QString write(const QString& i_Name, const VideoEncoderSettings& i_Settings, const QVector<QImage>& i_Pictures,
                  const VideoOutputFormat& i_Format, QStringList* o_Warnings = nullptr)
    {
        // The file is declared before the encoder, so on leaving the function the encoder goes
        // first, while its device still exists. The file is then closed by its destructor, and a
        // caller can read the path as soon as write() returns.
        QFile file(m_Dir.filePath(i_Name));
        if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
            return file.errorString();
        VideoEncoder encoder(i_Name);
        // The order is fixed: open, then the rows, then commit. The chain stops at the first step
        // that fails, so the message returned belongs to that step and not to a later one.
        if (!encoder.open(&file, i_Settings, i_Format) || !appendPictures(encoder, i_Pictures) || !encoder.commit())
            return encoder.error().message();
        // A commit that succeeds does not by itself show that each picture became a frame, so the
        // count is compared too and a difference is reported as an error text.
        if (encoder.framesWritten() != i_Pictures.size())
            return QStringLiteral("wrote %1 frames").arg(encoder.framesWritten());
        if (o_Warnings)
            *o_Warnings = encoder.warnings();
        // Callers compare the result with an empty QString by QCOMPARE, so a failure prints the
        // encoder's own message in the test log.
        return QString();
    }

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codecName");
        QTest::addColumn<QString>("pixelFormat");
        // FFV1 frames between keyframes go on from the coder's state.
        QTest::addColumn<bool>("intraOnly");
        // libavformat reads MP4 and MOV with one demuxer, whose name is this whole list. The
        // column therefore tells the MOV family from Matroska, but not MP4 from MOV.
        QTest::newRow("h264") << VideoCodec::H264 << "mov,mp4,m4a,3gp,3g2,mj2" << "h264" << "yuv420p" << false;
        QTest::newRow("hevc") << VideoCodec::Hevc << "mov,mp4,m4a,3gp,3g2,mj2" << "hevc" << "yuv420p" << false;
        QTest::newRow("prores") << VideoCodec::ProRes << "mov,mp4,m4a,3gp,3g2,mj2" << "prores" << "yuv422p10le" << true;
        // FFmpeg's decoder gives ProRes 4444 at 12 bits.
        QTest::newRow("prores4444") << VideoCodec::ProRes4444 << "mov,mp4,m4a,3gp,3g2,mj2" << "prores" << "yuv444p12le" << true;
        QTest::newRow("hap") << VideoCodec::Hap << "mov,mp4,m4a,3gp,3g2,mj2" << "hap" << "rgb0" << true;
        QTest::newRow("hapq") << VideoCodec::HapQ << "mov,mp4,m4a,3gp,3g2,mj2" << "hap" << "rgb0" << true;
        QTest::newRow("hapalpha") << VideoCodec::HapAlpha << "mov,mp4,m4a,3gp,3g2,mj2" << "hap" << "rgba" << true;
        QTest::newRow("ffv1") << VideoCodec::Ffv1 << "matroska,webm" << "ffv1" << "bgr0" << false;
    }

    // Two outputs of unlike content (one cut every three frames) have the
    // same frames, times and keyframes.
    void roundTrip()
    {
        QFETCH(VideoCodec, codec);
        if (!VideoCodecs::IsAvailable(codec))
            QSKIP("This FFmpeg has not the encoder.");
        const VideoCodecInfo& info = VideoCodecs::Info(codec);
        const QSize size(64, 48);
        const int frames = 30;
        QVector<VideoClips::ReadBack> readBacks;
        // The first pass writes the plain moving frames, the second the noise with cuts. The flag
        // goes into the name as 0 or 1, so the passes leave two separate files.
        for (const bool cuts : {false, true}) {
            const QString name = QStringLiteral("round_%1.%2").arg(cuts).arg(QLatin1String(info.extension));
            const QVector<QImage> made = pictures(frames, size, cuts ? cutFrame : VideoClips::Frame);
            // An interval of 10 over 30 frames puts keyframes on 0, 10 and 20. The cuts of the
            // second pass fall on 3, 6, 9 and so on, so an encoder that set keyframes by content
            // would show extra ones and fail the comparison below.
            QCOMPARE(write(name, settingsOf(codec, 10), made, rowsFormat(size)), QString());
            const VideoClips::ReadBack back = VideoClips::Read(m_Dir.filePath(name));
            QCOMPARE(back.problem, QString());
            // QTEST compares the value with the named column of the current row, so these three
            // need no QFETCH of their own.
            QTEST(back.format, "format");
            QTEST(back.codec, "codecName");
            QTEST(back.pixelFormat, "pixelFormat");
            QCOMPARE(back.size, size);
            QVERIFY(back.rate == VideoRate({25, 1}));
            QCOMPARE(back.frameTimes, VideoClips::Numbers(0, frames - 1));
            QFETCH(bool, intraOnly);
            // Codecs whose frames all stand alone report each frame as a keyframe, whatever the
            // interval. The others must have exactly the multiples of 10.
            QCOMPARE(back.keyframes, intraOnly ? VideoClips::Numbers(0, frames - 1) : VideoClips::Numbers(0, frames - 1, 10));
            readBacks.append(back);
        }
        QCOMPARE(readBacks[0].keyframes, readBacks[1].keyframes);
        QCOMPARE(readBacks[0].frameTimes, readBacks[1].frameTimes);
    }

    // The default keyframe interval is one second of frames.
    void keyframesEverySecond()
    {
        const QSize size(32, 16);
        // No interval is given, and the rate is 15 frames per second instead of the usual 25, so a
        // default of a fixed number of frames would show. 40 frames reach to frame 39, which
        // leaves keyframes at 0, 15 and 30. The noise has cuts every three frames that must add
        // none.
        QCOMPARE(write(QStringLiteral("second.mp4"), settingsOf(VideoCodec::H264), pictures(40, size, cutFrame),
                       rowsFormat(size, {15, 1})),
                 QString());
        QCOMPARE(VideoClips::Read(m_Dir.filePath(QStringLiteral("second.mp4"))).keyframes, QVector<qint64>({0, 15, 30}));
    }

    // FFV1 keeps the rows as given, alpha too, at any size.
    void ffv1IsExact_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("RGB 64 x 48") << QSize(64, 48) << false;
        // An odd width and height would not fit a format that shares chroma between pixels. 17
        // rows also end in a short band: 7, 7 and 3.
        QTest::newRow("RGB odd 33 x 17") << QSize(33, 17) << false;
        QTest::newRow("with alpha") << QSize(20, 10) << true;
    }

    void ffv1IsExact()
    {
        QFETCH(QSize, size);
        QFETCH(bool, alpha);
        const QVector<QImage> made = pictures(6, size, alpha ? alphaFrame : VideoClips::Frame);
        // Alpha is named in two places: the settings ask for it in the file, and the format says
        // that the rows carry it. Both are set from the same column here; prores4444KeepsAlpha
        // sets them apart.
        VideoEncoderSettings settings = settingsOf(VideoCodec::Ffv1);
        settings.alpha = alpha;
        QCOMPARE(write(QStringLiteral("exact.mkv"), settings, made, rowsFormat(size, {25, 1}, alpha)), QString());
        const QVector<QImage> decoded = VideoClips::DecodedPictures(m_Dir.filePath(QStringLiteral("exact.mkv")));
        QCOMPARE(decoded.size(), made.size());
        for (int i = 0; i < made.size(); ++i)
            QVERIFY2(decoded[i] == made[i], qPrintable(QString::number(i)));
    }

    // ProRes 4444 carries alpha where it is asked for and the rows have it;
    // its alpha is coded without loss, at 10 bits in and 12 out of FFmpeg,
    // so within one level of the 8 bits given.
    void prores4444KeepsAlpha_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("pixelFormat");
        // The rows carry alpha in both cases, as the format below is made with true. Only the
        // setting differs, so the second row shows that alpha not asked for is left out instead of
        // being coded anyway.
        QTest::newRow("asked") << true << "yuva444p10le";
        QTest::newRow("not asked") << false << "yuv444p10le";
    }

    void prores4444KeepsAlpha()
    {
        QFETCH(bool, asked);
        const QSize size(32, 16);
        const QVector<QImage> made = pictures(3, size, alphaFrame);
        VideoEncoderSettings settings = settingsOf(VideoCodec::ProRes4444);
        settings.alpha = asked;
        QFile file(m_Dir.filePath(QStringLiteral("alpha.mov")));
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        VideoEncoder encoder(QStringLiteral("alpha.mov"));
        QVERIFY(encoder.open(&file, settings, rowsFormat(size, {25, 1}, true)));
        // The pixel format is settled by open() and can be read before any row is given. This is
        // the encoder's input at 10 bits, not the 12 bits the decoder gives back.
        QTEST(encoder.pixelFormat(), "pixelFormat");
        QVERIFY(appendPictures(encoder, made));
        QVERIFY(encoder.commit());
        // Closing brings the last buffered bytes to the disk. The file is opened again by name
        // just after, and would otherwise be read short.
        file.close();
        const QVector<QImage> decoded = VideoClips::DecodedPictures(file.fileName());
        QCOMPARE(decoded.size(), made.size());
        QCOMPARE(decoded[0].hasAlphaChannel(), asked);
        // Where alpha was not asked for, the condition is false at once and no pixel is compared.
        // Otherwise a given alpha of 9 may come back as 8, 9 or 10.
        for (int i = 0; asked && i < made.size(); ++i)
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    QVERIFY(std::abs(qAlpha(decoded[i].pixel(x, y)) - qAlpha(made[i].pixel(x, y))) <= 1);
    }

    // H.264 at the default quality (CRF 18, which x264 means to be hard to
    // tell from its source) of smooth moving pictures, as a camera's are:
    // about 40 dB here (40 dB is the usual mark of a copy that cannot be
    // told apart), where the pictures through 4:2:0 alone, without
    // compression, are about 51 dB; 38 dB leaves room for other builds of
    // x264. Each frame is also nearer its own picture than its neighbours'
    // by far, so none is out of place.
    void h264IsClose()
    {
        const QSize size(64, 48);
        const QVector<QImage> made = pictures(12, size, VideoClips::SmoothFrame);
        QCOMPARE(write(QStringLiteral("close.mp4"), settingsOf(VideoCodec::H264), made, rowsFormat(size)), QString());
        const QVector<QImage> decoded = VideoClips::DecodedPictures(m_Dir.filePath(QStringLiteral("close.mp4")));
        QCOMPARE(decoded.size(), made.size());
        for (int i = 0; i < made.size(); ++i) {
            const double psnr = Covering::Psnr(decoded[i], made[i]);
            QVERIFY2(psnr > 38, qPrintable(QStringLiteral("frame %1: %2 dB").arg(i).arg(psnr)));
            // The first and last frames have one neighbour, the others two. A margin of 5 dB means
            // that the mean squared error against a neighbour is more than about three times as
            // large (10 to the power 0.5 is 3.16). If the frames were shifted by one, a neighbour
            // would be the better match and this would fail.
            for (const int other : {i - 1, i + 1})
                if (other >= 0 && other < made.size())
                    QVERIFY(psnr > Covering::Psnr(decoded[i], made[other]) + 5);
        }
    }

    // A part of a 10-bit frame goes on in its own format: FFV1 keeps every
    // sample, HEVC is Main 10, ProRes 4:2:2 at 10 bits.
    void passesFramesOn_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<QString>("pixelFormat");
        QTest::addColumn<QString>("profile");
        QTest::newRow("ffv1") << VideoCodec::Ffv1 << "yuv420p10le" << "";
        QTest::newRow("hevc") << VideoCodec::Hevc << "yuv420p10le" << "Main 10";
        // The source is 4:2:0 at 10 bits throughout. FFV1 and HEVC take it as it is, while ProRes
        // needs 4:2:2, so its expected format differs from the source's but keeps the depth.
        QTest::newRow("prores") << VideoCodec::ProRes << "yuv422p10le" << "HQ";
    }

    void passesFramesOn()
    {
        QFETCH(VideoCodec, codec);
        if (!VideoCodecs::IsAvailable(codec))
            QSKIP("This FFmpeg has not the encoder.");
        VideoClips::Clip clip;
        clip.pixelFormat = QStringLiteral("yuv420p10le");
        clip.frames = 5;
        const QString sourcePath = m_Dir.filePath(QStringLiteral("deep.mkv"));
        QCOMPARE(VideoClips::Make(sourcePath, clip), QString());
        VideoError error;
        const std::unique_ptr<VideoSource> source = VideoSource::Open(sourcePath, &error);
        QVERIFY2(source, qPrintable(error.message()));
        // Position and size are even because the source halves its chroma both ways. The rectangle
        // at (16, 8) of 32 x 24 falls on the whole chroma samples from (8, 4), 16 x 12 of them.
        const QRect rect(16, 8, 32, 24);
        const QString name = QStringLiteral("part.") + QLatin1String(VideoCodecs::Info(codec).extension);
        QFile file(m_Dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        VideoEncoder encoder(name);
        source->start(VideoRange());
        // The parts are kept for the sample comparison at the end, as frame is filled anew by each
        // next().
        QVector<VideoFrame> parts;
        VideoFrame frame;
        while (source->next(&frame)) {
            parts.append(frame.cropped(rect));
            // The output format is taken from a real part, its size and pixel format included, so
            // the encoder can be opened only once the first frame has been read and cropped. Later
            // parts go into the encoder already open.
            if (parts.size() == 1) {
                const VideoOutputFormat format = VideoOutputFormat::PassedOn(parts.first(), source->probe().rate);
                QCOMPARE(format.sourceFormat, int(av_get_pix_fmt("yuv420p10le")));
                QVERIFY2(encoder.open(&file, settingsOf(codec), format), qPrintable(encoder.error().message()));
                QTEST(encoder.pixelFormat(), "pixelFormat");
            }
            QVERIFY2(encoder.appendFrame(parts.last()), qPrintable(encoder.error().message()));
        }
        QVERIFY2(encoder.commit(), qPrintable(encoder.error().message()));
        file.close();
        const VideoClips::ReadBack back = VideoClips::Read(file.fileName());
        QTEST(back.pixelFormat, "pixelFormat");
        QFETCH(QString, profile);
        if (!profile.isEmpty())
            QCOMPARE(back.profile, profile);
        QCOMPARE(back.frameTimes, VideoClips::Numbers(0, 4));
        // The sample comparison holds for FFV1 alone, as the other two codecs change samples.
        if (codec != VideoCodec::Ffv1)
            return;
        // Sample for sample.
        const std::unique_ptr<VideoSource> written = VideoSource::Open(file.fileName(), &error);
        QVERIFY(written);
        written->start(VideoRange());
        for (const VideoFrame& part : qAsConst(parts)) {
            QVERIFY(written->next(&frame));
            for (int plane = 0; plane < 3; ++plane) {
                // Plane 0 is luma, with 24 rows of 32 samples; planes 1 and 2 are chroma, with 12
                // rows of 16. A 10-bit sample takes two bytes, so a row is 64 or 32 bytes. Rows
                // are compared one at a time because linesize may include padding and need not be
                // equal in the two frames.
                const int rows = plane ? rect.height() / 2 : rect.height();
                const int bytes = (plane ? rect.width() / 2 : rect.width()) * 2;
                for (int y = 0; y < rows; ++y)
                    QVERIFY(!memcmp(frame.frame()->data[plane] + y * frame.frame()->linesize[plane],
                                    part.frame()->data[plane] + y * part.frame()->linesize[plane], size_t(bytes)));
            }
        }
    }

    // Sizes a codec cannot take are refused at open, before a byte is
    // written, naming the output and the codecs that take the size.
    void refusesSizes_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("reason");
        // The lists follow from how chroma is shared. 4:2:0 halves both directions, 4:2:2 the
        // width alone, and 4:4:4 and FFV1 nothing. So 63 x 48 leaves prores4444 and ffv1, while 64
        // x 45 below also leaves prores.
        QTest::newRow("h264 odd width")
            << VideoCodec::H264 << QSize(63, 48)
            << "The output wall_2_1.mp4 is 63 x 48 pixels, but h264 needs a width and height that are multiples of 2. "
               "Codecs that take this size: prores4444, ffv1.";
        QTest::newRow("hevc odd height")
            << VideoCodec::Hevc << QSize(64, 45)
            << "The output wall_2_1.mp4 is 64 x 45 pixels, but hevc needs a width and height that are multiples of 2. "
               "Codecs that take this size: prores, prores4444, ffv1.";
        QTest::newRow("prores odd width")
            << VideoCodec::ProRes << QSize(63, 48)
            << "The output wall_2_1.mp4 is 63 x 48 pixels, but prores needs an even width. Codecs that take this "
               "size: prores4444, ffv1.";
        // 62 is even, so the codecs that need multiples of 2 are offered, but 62 / 4 is 15.5. The
        // other HAP codecs are missing from the list for the same reason as hap.
        QTest::newRow("hap not of fours")
            << VideoCodec::Hap << QSize(62, 48)
            << "The output wall_2_1.mp4 is 62 x 48 pixels, but hap needs a width and height that are multiples of 4. "
               "Codecs that take this size: h264, hevc, prores, prores4444, ffv1.";
    }

    void refusesSizes()
    {
        QFETCH(VideoCodec, codec);
        QFETCH(QSize, size);
        QFETCH(QString, reason);
        // The check can be asked for without an encoder, and open() must give the same text word
        // for word.
        QCOMPARE(VideoCodecs::SizeProblem(codec, QStringLiteral("wall_2_1.mp4"), size), reason);
        QBuffer device;
        QVERIFY(device.open(QIODevice::ReadWrite));
        VideoEncoder encoder(QStringLiteral("wall_2_1.mp4"));
        QVERIFY(!encoder.open(&device, settingsOf(codec), rowsFormat(size)));
        QCOMPARE(encoder.error().reason, reason);
        QCOMPARE(encoder.error().file, QStringLiteral("wall_2_1.mp4"));
        QCOMPARE(device.size(), 0);
        // An encoder whose open() failed stays failed: rows are refused, and the first reason is
        // kept instead of being replaced by one about the rows.
        QVERIFY(!encoder.appendRows(VideoClips::Frame(0, size)));
        QCOMPARE(encoder.error().reason, reason);
    }

    void refusesSettings_data()
    {
        QTest::addColumn<VideoEncoderSettings>("settings");
        QTest::addColumn<QString>("reason");
        // Each row breaks one rule and leaves the rest as settingsOf made them, so the reason can
        // come from that rule alone.
        VideoEncoderSettings crf = settingsOf(VideoCodec::ProRes);
        crf.crf = 20;
        QTest::newRow("CRF for ProRes") << crf << "The codec prores takes no quality (CRF).";
        VideoEncoderSettings cbr = settingsOf(VideoCodec::H264);
        cbr.constantBitRate = true;
        QTest::newRow("CBR without a rate") << cbr << "A constant bit rate needs the bit rate to hold.";
        VideoEncoderSettings both = settingsOf(VideoCodec::H264);
        both.crf = 20;
        both.bitRate = 8000000;
        QTest::newRow("CRF and rate") << both << "A quality (CRF) and a bit rate cannot both be given.";
        VideoEncoderSettings preset = settingsOf(VideoCodec::Hevc);
        preset.preset = QStringLiteral("quick");
        QTest::newRow("unknown preset")
            << preset << "The preset quick is not one of hevc's: ultrafast, superfast, veryfast, faster, fast, medium, "
                         "slow, slower, veryslow.";
        VideoEncoderSettings hap = settingsOf(VideoCodec::Hap);
        hap.preset = QStringLiteral("fast");
        QTest::newRow("preset for HAP") << hap << "The codec hap has no presets.";
        VideoEncoderSettings rate = settingsOf(VideoCodec::Ffv1);
        rate.bitRate = 1000000;
        QTest::newRow("rate for FFV1") << rate << "The codec ffv1 takes no bit rate.";
    }

    void refusesSettings()
    {
        QFETCH(VideoEncoderSettings, settings);
        // As with sizes, the settings can be checked by themselves, and open() repeats the same
        // reason. The 64 x 48 given below suits the codecs in the table, so the size cannot be the
        // cause.
        QTEST(settings.problem(), "reason");
        QBuffer device;
        QVERIFY(device.open(QIODevice::ReadWrite));
        VideoEncoder encoder(QStringLiteral("out.mp4"));
        QVERIFY(!encoder.open(&device, settings, rowsFormat({64, 48})));
        QTEST(encoder.error().reason, "reason");
        QCOMPARE(device.size(), 0);
    }

    // A constant rate is held as a decoder's buffer of one second sees it:
    // the bits up to any frame are never more than the rate brings in by
    // then plus the buffer, and in the end no fewer than the rate less the
    // buffer. Noise that would need far more is held down to it, a still
    // picture that needs far less is filled up.
    void holdsAConstantRate_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<bool>("noise");
        QTest::newRow("h264 noise") << VideoCodec::H264 << true;
        QTest::newRow("h264 a still picture") << VideoCodec::H264 << false;
        QTest::newRow("hevc noise") << VideoCodec::Hevc << true;
        QTest::newRow("hevc a still picture") << VideoCodec::Hevc << false;
    }

    void holdsAConstantRate()
    {
        QFETCH(VideoCodec, codec);
        QFETCH(bool, noise);
        const QSize size(160, 96);
        VideoEncoderSettings settings = settingsOf(codec);
        // 400000 bits per second at 25 frames per second bring in 16000 bits, or 2000 bytes, for
        // each frame. The 75 pictures below last three seconds, long enough to go well past the
        // buffer of one second.
        settings.bitRate = 400000;
        settings.constantBitRate = true;
        // For the still case the moving frames are made first, and then each is replaced by the
        // first one, so the count stays 75.
        QVector<QImage> made = pictures(75, size, noise ? cutFrame : VideoClips::Frame);
        if (!noise)
            made.fill(made.first());
        QCOMPARE(write(QStringLiteral("cbr.mp4"), settings, made, rowsFormat(size)), QString());
        const VideoClips::ReadBack back = VideoClips::Read(m_Dir.filePath(QStringLiteral("cbr.mp4")));
        QCOMPARE(back.packetBytes.size(), made.size());
        // One second at the given rate, so the buffer in bits has the same number as the rate.
        const double buffer = double(settings.bitRate);
        qint64 bits = 0;
        for (int i = 0; i < back.packetBytes.size(); ++i) {
            bits += back.packetBytes[i] * 8;
            // Frame i is checked with its own share counted in. Frame 0 may take up to 16000 +
            // 400000 = 416000 bits, and all 75 together up to 1200000 + 400000 = 1600000.
            const double brought = double(settings.bitRate) * (i + 1) / 25.0;
            QVERIFY2(bits <= brought + buffer, qPrintable(QStringLiteral("frame %1: %2 bits").arg(i).arg(bits)));
        }
        // For three seconds the lower bound is 1200000 - 400000 = 800000 bits. A still picture
        // comes to that only if the stream is filled up.
        QVERIFY2(bits >= double(settings.bitRate) * back.seconds - buffer, qPrintable(QString::number(bits)));
    }

    void copiesTheTimecode_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::newRow("MP4") << VideoCodec::H264;
        QTest::newRow("MOV") << VideoCodec::ProRes;
        QTest::newRow("Matroska") << VideoCodec::Ffv1;
    }

    void copiesTheTimecode()
    {
        QFETCH(VideoCodec, codec);
        const QSize size(32, 16);
        VideoOutputFormat format = rowsFormat(size, {30000, 1001});
        // The semicolon marks a drop frame timecode, which goes with the rate of 30000/1001 above.
        // It has to come back as a semicolon, so the drop frame flag is checked along with the
        // digits.
        format.timecode = QStringLiteral("01:02:03;04");
        const QString name = QStringLiteral("timecode.") + QLatin1String(VideoCodecs::Info(codec).extension);
        QCOMPARE(write(name, settingsOf(codec), pictures(3, size), format), QString());
        QCOMPARE(VideoClips::Read(m_Dir.filePath(name)).timecode, QStringLiteral("01:02:03;04"));
    }

    // A rate above what players take is told when asked for, and after
    // the file is written when the file has it.
    void timecodeAfter_data()
    {
        QTest::addColumn<QString>("timecode");
        QTest::addColumn<VideoRate>("rate");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<QString>("after");
        // 100 frames at 25 per second are 4 seconds. The row after it has 0 frames and must give
        // the start back unchanged.
        QTest::newRow("25 fps") << "10:00:00:00" << VideoRate{25, 1} << qint64(100) << "10:00:04:00";
        QTest::newRow("the first frame") << "01:02:03:04" << VideoRate{30, 1} << qint64(0) << "01:02:03:04";
        // Drop frame counting leaves out the numbers 00 and 01 at the start of each minute, except
        // every tenth. The frame after 00:00:59;29 is therefore 00:01:00;02, with no picture lost.
        QTest::newRow("drop frame at 29.97") << "00:00:59;29" << VideoRate{30000, 1001} << qint64(1) << "00:01:00;02";
        // The last frame number of a second at 25 per second is 24, so one frame more carries
        // through seconds, minutes and hours and starts again at zero.
        QTest::newRow("round midnight") << "23:59:59:24" << VideoRate{25, 1} << qint64(1) << "00:00:00:00";
        QTest::newRow("not a timecode") << "noon" << VideoRate{25, 1} << qint64(1) << "";
    }

    void timecodeAfter()
    {
        QFETCH(QString, timecode);
        QFETCH(VideoRate, rate);
        QFETCH(qint64, frames);
        QTEST(VideoOutputFormat::TimecodeAfter(timecode, rate, frames), "after");
    }

    void warnsAboutPlayersLimits()
    {
        const QString warning = QStringLiteral("fast.mp4: h264 at 30.0 Mbit/s passes the 25 Mbit/s most players of h264 take.");
        // The same 30 Mbit/s is asked for twice, first as a rate that may be undershot, then as
        // one that is held.
        for (const bool constant : {false, true}) {
            VideoEncoderSettings fast = settingsOf(VideoCodec::H264);
            fast.bitRate = 30000000;
            fast.constantBitRate = constant;
            QBuffer file;
            QVERIFY(file.open(QIODevice::ReadWrite));
            VideoEncoder encoder(QStringLiteral("fast.mp4"));
            QVERIFY(encoder.open(&file, fast, rowsFormat({64, 48})));
            // Right after open() there is nothing to measure, so the warning names the rate asked
            // for, 30.0.
            QCOMPARE(encoder.warnings(), QStringList{warning});
            QVERIFY(appendPictures(encoder, pictures(50, {64, 48})));
            QVERIFY(encoder.commit());
            // These small pictures fill the rate only where it is constant.
            const QStringList warnings = encoder.warnings();
            // After commit() the list tells what the file has, in place of what was asked. The
            // warning of open() is gone where the small pictures stayed below the limit, and there
            // is still just one where the rate was held.
            QCOMPARE(warnings.size(), constant ? 1 : 0);
            // The number now comes from the finished file and is not exactly 30.0. The test
            // accepts any rate that starts with a 2 and checks the words around it.
            if (constant)
                QVERIFY2(warnings[0].startsWith(QStringLiteral("fast.mp4: h264 at 2"))
                             && warnings[0].endsWith(QStringLiteral(" Mbit/s passes the 25 Mbit/s most players of h264 take.")),
                         qPrintable(warnings[0]));
        }

        QBuffer device;
        QVERIFY(device.open(QIODevice::ReadWrite));
        VideoEncoder encoder(QStringLiteral("big.mp4"));
        // 3840 x 2160 is 240 x 135 = 32400 macroblocks, and 60 frames a second make 1944000, more
        // than level 5.1 allows. No bit rate is set, so the level is the one warning expected.
        QVERIFY(encoder.open(&device, settingsOf(VideoCodec::H264), rowsFormat({3840, 2160}, {60, 1})));
        QCOMPARE(encoder.warnings(),
                 QStringList{"big.mp4: 3840 x 2160 at 60 frames per second needs h264 level 5.2, above the level 5.1 "
                             "most players take."});
        // No rows were given, so the output is given up instead of committed.
        encoder.abort();
    }

    void levels_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("level");
        // Levels are written as ten times their number, so 40 is level 4.0. 1080 rows round up to
        // 68 macroblocks, which gives 120 x 68 = 8160 per frame and 244800 a second at 30, just
        // within level 4.0's 245760. Twice the rate needs 4.2.
        QTest::newRow("h264 1080p30") << VideoCodec::H264 << QSize(1920, 1080) << 30.0 << 40;
        QTest::newRow("h264 1080p60") << VideoCodec::H264 << QSize(1920, 1080) << 60.0 << 42;
        QTest::newRow("h264 960x1080p30") << VideoCodec::H264 << QSize(960, 1080) << 30.0 << 32;
        QTest::newRow("h264 2160p30") << VideoCodec::H264 << QSize(3840, 2160) << 30.0 << 51;
        QTest::newRow("h264 2160p60") << VideoCodec::H264 << QSize(3840, 2160) << 60.0 << 52;
        // Few pixels, but too wide for any level below 5.1.
        QTest::newRow("h264 a wide strip") << VideoCodec::H264 << QSize(8192, 256) << 30.0 << 51;
        QTest::newRow("hevc 2160p60") << VideoCodec::Hevc << QSize(3840, 2160) << 60.0 << 51;
        QTest::newRow("hevc 4320p30") << VideoCodec::Hevc << QSize(7680, 4320) << 30.0 << 60;
        QTest::newRow("prores has none") << VideoCodec::ProRes << QSize(3840, 2160) << 60.0 << 0;
    }

    // The shape counts as well as the amount. The wide strip is 512 x 16 = 8192 macroblocks, which
    // by number and rate would still fit level 4.0, yet its width of 512 lifts it to 5.1.
    void levels()
    {
        QFETCH(VideoCodec, codec);
        QFETCH(QSize, size);
        QFETCH(double, rate);
        QTEST(VideoCodecs::RequiredLevel(codec, size, rate), "level");
    }

    void encoderThreads_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("threads");
        // With a single output there is nothing to share, so the encoder gets all 15. The plain
        // rows divide cores by outputs and round to the nearest: 15 / 8 is 1.9 and gives 2, 16 / 3
        // is 5.3 and gives 5. 15 / 32 would give 0 but is held at 1.
        QTest::newRow("one output takes every core") << VideoCodec::Ffv1 << 1 << 15 << 15;
        QTest::newRow("8 outputs on 15 cores") << VideoCodec::ProRes << 8 << 15 << 2;
        // HAP gets a larger share than ProRes for the same 8 outputs and 15 cores, 6 instead of 2.
        // It does not go above the cores: the next row stays at 15.
        QTest::newRow("HAP: 8 outputs on 15 cores") << VideoCodec::Hap << 8 << 15 << 6;
        QTest::newRow("HAP: one output on 15 cores") << VideoCodec::HapQ << 1 << 15 << 15;
        QTest::newRow("3 outputs on 16 cores") << VideoCodec::ProRes << 3 << 16 << 5;
        QTest::newRow("more outputs than cores") << VideoCodec::Ffv1 << 32 << 15 << 1;
        QTest::newRow("HAP: 8 outputs on 2 cores") << VideoCodec::Hap << 8 << 2 << 1;
        // x264 and x265 also get more than the plain share, and may go above the cores: the last
        // row expects 4 threads on 2 cores.
        QTest::newRow("x264: 8 outputs on 15 cores") << VideoCodec::H264 << 8 << 15 << 4;
        QTest::newRow("x265: 32 outputs on 15 cores") << VideoCodec::Hevc << 32 << 15 << 1;
        QTest::newRow("x264: one output on 2 cores") << VideoCodec::H264 << 1 << 2 << 4;
    }

    void encoderThreads()
    {
        QFETCH(VideoCodec, codec);
        QFETCH(int, outputs);
        QFETCH(int, cores);
        QTEST(VideoCodecs::EncoderThreads(codec, outputs, cores), "threads");
        // The real machine's count cannot be known here, so the test asks only that it can serve
        // as a number of cores.
        QVERIFY(UsableProcessors() >= 1);
    }

    void offersWhatExists()
    {
        // Debian's FFmpeg has every codec; each name maps back to its codec.
        const QStringList names = VideoCodecs::AvailableNames();
        // The list is compared in order, so moving a codec in the table behind AvailableNames
        // changes this result too.
        QCOMPARE(names, QStringList({"h264", "hevc", "prores", "prores4444", "hap", "hapq", "hapalpha", "ffv1"}));
        for (const QString& name : names) {
            VideoCodec codec;
            QVERIFY(VideoCodecs::FromName(name, &codec));
            QCOMPARE(QLatin1String(VideoCodecs::Info(codec).name), name);
        }
        VideoCodec codec;
        // A name that is no video codec is refused by the return value.
        QVERIFY(!VideoCodecs::FromName(QStringLiteral("png"), &codec));
    }

    // A device that fails (a full disk) stops the output with the device's
    // words and the file's name.
    void tellsWhyAWriteFailed()
    {
        // 4000 bytes have to be enough for what open() writes, as it must succeed below, but not
        // for 20 frames.
        FullDevice device(4000);
        QVERIFY(device.open(QIODevice::ReadWrite));
        VideoEncoder encoder(QStringLiteral("full.mkv"));
        const QSize size(64, 48);
        QVERIFY(encoder.open(&device, settingsOf(VideoCodec::Ffv1), rowsFormat(size)));
        // Output may be held in buffers, so the failure can come out while rows are given or only
        // at commit(), and either is accepted. Bands of 48 rows hand over a whole picture per
        // call.
        bool failed = !appendPictures(encoder, pictures(20, size), 48) || !encoder.commit();
        QVERIFY(failed);
        QCOMPARE(encoder.error().file, QStringLiteral("full.mkv"));
        QVERIFY2(encoder.error().reason.endsWith(QStringLiteral("(No space left on device).")),
                 qPrintable(encoder.error().reason));
        // A failed output cannot be finished later, even by asking again.
        QVERIFY(!encoder.commit());
    }

    void refusesDevicesThatCannotSeek()
    {
        SequentialDevice device;
        // The device is open for writing, so of the two causes named in the message only the
        // missing seek applies.
        QVERIFY(device.open(QIODevice::WriteOnly));
        VideoEncoder encoder(QStringLiteral("pipe.mp4"));
        QVERIFY(!encoder.open(&device, settingsOf(VideoCodec::H264), rowsFormat({64, 48})));
        QCOMPARE(encoder.error().reason,
                 QStringLiteral("The file cannot be written: its device is not open for writing or cannot seek."));
    }

    void refusesUnfinishedFrames()
    {
        QBuffer device;
        QVERIFY(device.open(QIODevice::ReadWrite));
        VideoEncoder encoder(QStringLiteral("half.mkv"));
        const QSize size(16, 8);
        QVERIFY(encoder.open(&device, settingsOf(VideoCodec::Ffv1), rowsFormat(size)));
        // The first 5 of 8 rows are fine. Another 5 would end at row 10, beyond the picture, and
        // are refused whole instead of being split over two frames. The 4 in the message is the
        // number of QImage::Format_RGB32.
        QVERIFY(encoder.appendRows(VideoClips::Frame(0, size).copy(0, 0, 16, 5)));
        QVERIFY(!encoder.appendRows(VideoClips::Frame(0, size).copy(0, 0, 16, 5)));
        QCOMPARE(encoder.error().reason, QStringLiteral("Rows of 16 x 5 in format 4 do not fit frame 0 at row 5."));
        // A second encoder is needed, because the first has already failed and would answer with
        // its old error. This one stops at 5 of 8 rows and must refuse to commit instead of
        // padding the frame or dropping it.
        VideoEncoder other(QStringLiteral("other.mkv"));
        QBuffer otherDevice;
        QVERIFY(otherDevice.open(QIODevice::ReadWrite));
        QVERIFY(other.open(&otherDevice, settingsOf(VideoCodec::Ffv1), rowsFormat(size)));
        QVERIFY(other.appendRows(VideoClips::Frame(0, size).copy(0, 0, 16, 5)));
        QVERIFY(!other.commit());
        QCOMPARE(other.error().reason, QStringLiteral("Frame 0 is not whole: 5 of its 8 rows were given."));
    }

    // Audio with the video: copied where the container takes the codec,
    // else PCM in MOV and AAC in MP4; all streams or the first; or once in a
    // file of its own. Every track as long as the frames.
    void carriesAudio_data()
    {
        QTest::addColumn<QString>("sourceAudio");
        QTest::addColumn<QString>("sourceContainer");
        QTest::addColumn<int>("streams");
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("tracks");
        QTest::newRow("PCM into MP4: AAC") << "pcm_s16le" << "matroska" << 1 << VideoCodec::H264 << "first"
                                           << QStringList{"aac"};
        QTest::newRow("PCM into MOV: copied") << "pcm_s16le" << "matroska" << 1 << VideoCodec::ProRes << "first"
                                              << QStringList{"pcm_s16le"};
        QTest::newRow("AAC into MP4: copied") << "aac" << "mp4" << 1 << VideoCodec::H264 << "first" << QStringList{"aac"};
        QTest::newRow("all of two streams") << "pcm_s16le" << "matroska" << 2 << VideoCodec::Ffv1 << "all"
                                            << QStringList{"pcm_s16le", "pcm_s16le"};
        QTest::newRow("the first of two") << "pcm_s16le" << "matroska" << 2 << VideoCodec::Hap << "first"
                                          << QStringList{"pcm_s16le"};
        QTest::newRow("none") << "pcm_s16le" << "matroska" << 1 << VideoCodec::H264 << "none" << QStringList();
    }

    void carriesAudio()
    {
        QFETCH(QString, sourceAudio);
        QFETCH(QString, sourceContainer);
        QFETCH(int, streams);
        QFETCH(VideoCodec, codec);
        QFETCH(QString, mode);
        QFETCH(QStringList, tracks);
        VideoClips::Clip clip;
        clip.container = sourceContainer;
        // The source's picture codec follows its container: H.264 for MP4, FFV1 for Matroska. It
        // has no bearing on the output, as the frames are decoded and given as rows.
        clip.codec = sourceContainer == QLatin1String("mp4") ? QStringLiteral("libx264") : QStringLiteral("ffv1");
        clip.pixelFormat = sourceContainer == QLatin1String("mp4") ? QStringLiteral("yuv420p") : QStringLiteral("bgr0");
        clip.audioCodec = sourceAudio;
        clip.audioStreams = streams;
        clip.frames = 50;
        const QString sourcePath = m_Dir.filePath(QStringLiteral("sound.") + sourceContainer);
        QCOMPARE(VideoClips::Make(sourcePath, clip), QString());
        VideoError error;
        const std::unique_ptr<VideoSource> source = VideoSource::Open(sourcePath, &error);
        QVERIFY2(source, qPrintable(error.message()));
        VideoAudio::Mode audioMode;
        QVERIFY(VideoAudio::ModeFromName(mode, &audioMode));
        const VideoCodecInfo& info = VideoCodecs::Info(codec);
        const std::unique_ptr<VideoAudio> audio = VideoAudio::Create(*source, audioMode, info.container, &error);
        // Without audio to carry, Create() returns null and leaves the error empty. A null pointer
        // alone is therefore no failure, and the error has to be looked at as well.
        QCOMPARE(error.reason, QString());
        QCOMPARE(bool(audio), !tracks.isEmpty());

        const QString name = QStringLiteral("with_sound.") + QLatin1String(info.extension);
        QFile file(m_Dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        VideoEncoder encoder(name);
        // The encoder gets a plain pointer, null when no track is wanted. The audio object stays
        // with the test and is declared earlier, so it outlives the encoder. It has to be given at
        // open(), before any packet.
        QVERIFY2(encoder.open(&file, settingsOf(codec), rowsFormat(clip.size), audio.get()),
                 qPrintable(encoder.error().message()));
        source->start(VideoRange(), 2, bool(audio));
        VideoFrameConverter converter;
        VideoFrame frame;
        // Takes the sound the source has read so far, converts it and hands the packets to the
        // encoder. With i_Flush it also asks for what the converter still holds back. Without
        // audio it reports success, so the loop below is the same for each row.
        const auto passAudio = [&](bool i_Flush) {
            if (!audio)
                return true;
            QVector<VideoAudioPacket> packets;
            if (!audio->convert(source->takeAudio(), &packets) || (i_Flush && !audio->flush(&packets)))
                return false;
            for (const VideoAudioPacket& packet : qAsConst(packets))
                if (!encoder.appendAudio(packet))
                    return false;
            return true;
        };
        // Sound is passed on after each picture, so the packets of both reach the encoder side by
        // side instead of all sound at the end.
        while (source->next(&frame)) {
            QVERIFY(encoder.appendRows(converter.toImage(frame)));
            QVERIFY(passAudio(false));
        }
        // Done once, after the last frame: the source may still have sound that no frame brought
        // out, and a flush ends the conversion, so nothing can follow it.
        QVERIFY(passAudio(true));
        QVERIFY2(encoder.commit(), qPrintable(encoder.error().message()));
        file.close();
        // 50 frames at 25 per second last two seconds, which at 48000 samples per second gives the
        // 96000 expected below. The margin of 2048 is two packets of 1024.
        const VideoClips::ReadBack back = VideoClips::Read(file.fileName());
        QCOMPARE(back.audioCodecs, tracks);
        QCOMPARE(back.frameTimes.size(), 50);
        // Two seconds of sound: whole packets of 1024 samples, AAC's
        // priming besides.
        for (qint64 samples : back.audioSamples)
            QVERIFY2(std::abs(samples - 96000) <= 2048, qPrintable(QString::number(samples)));
    }

    // The sound of a range is the range's: whole packets from its first
    // frame's time to its last's end.
    void trimsAudioToTheRange()
    {
        VideoClips::Clip clip;
        clip.audioCodec = QStringLiteral("pcm_s16le");
        clip.frames = 50;
        const QString sourcePath = m_Dir.filePath(QStringLiteral("range.mkv"));
        QCOMPARE(VideoClips::Make(sourcePath, clip), QString());
        VideoError error;
        const std::unique_ptr<VideoSource> source = VideoSource::Open(sourcePath, &error);
        QVERIFY(source);
        const std::unique_ptr<VideoAudio> audio = VideoAudio::Create(*source, VideoAudio::Mode::First, "matroska", &error);
        QVERIFY(audio);
        QFile file(m_Dir.filePath(QStringLiteral("range_out.mkv")));
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        VideoEncoder encoder(QStringLiteral("range_out.mkv"));
        QVERIFY(encoder.open(&file, settingsOf(VideoCodec::Ffv1), rowsFormat(clip.size), audio.get()));
        // Both ends belong to the range: frames 20 to 44 are 25 frames, from 0.8 to 1.8 seconds of
        // the source.
        source->start(VideoRange{20, 44}, 2, true);
        VideoFrameConverter converter;
        VideoFrame frame;
        // One vector gathers the packets of the whole range, so convert() must add to it and not
        // clear it. They are given to the encoder only after the last picture, which it has to
        // accept too.
        QVector<VideoAudioPacket> packets;
        while (source->next(&frame)) {
            QVERIFY(encoder.appendRows(converter.toImage(frame)));
            QVERIFY(audio->convert(source->takeAudio(), &packets));
        }
        // Fetches the sound that was read on the way to the end, after the last frame had been
        // returned.
        QVERIFY(audio->convert(source->takeAudio(), &packets));
        for (const VideoAudioPacket& packet : qAsConst(packets))
            QVERIFY(encoder.appendAudio(packet));
        QVERIFY2(encoder.commit(), qPrintable(encoder.error().message()));
        file.close();
        const VideoClips::ReadBack back = VideoClips::Read(file.fileName());
        // The output counts from 0, although the range began at frame 20 of the source.
        QCOMPARE(back.frameTimes, VideoClips::Numbers(0, 24));
        QCOMPARE(back.audioSamples.size(), 1);
        // 25 frames at 25 per second: a second of sound.
        QVERIFY2(std::abs(back.audioSamples[0] - 48000) <= 1024, qPrintable(QString::number(back.audioSamples[0])));
    }

    void writesAudioBeside()
    {
        VideoClips::Clip clip;
        clip.audioCodec = QStringLiteral("pcm_s16le");
        clip.frames = 25;
        const QString sourcePath = m_Dir.filePath(QStringLiteral("beside.mkv"));
        QCOMPARE(VideoClips::Make(sourcePath, clip), QString());
        VideoError error;
        const std::unique_ptr<VideoSource> source = VideoSource::Open(sourcePath, &error);
        QVERIFY(source);
        // No container is named, as the sound goes into a file of its own. The audio object itself
        // says which extension that file should have.
        const std::unique_ptr<VideoAudio> audio = VideoAudio::Create(*source, VideoAudio::Mode::File, nullptr, &error);
        QVERIFY2(audio, qPrintable(error.reason));
        QCOMPARE(QByteArray(audio->fileExtension()), QByteArray("wav"));
        QFile file(m_Dir.filePath(QStringLiteral("sound.wav")));
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        VideoEncoder writer(QStringLiteral("sound.wav"));
        // Takes the place of open(): there is no picture format, no rows are given, and commit()
        // must succeed without a single frame.
        QVERIFY2(writer.openAudioFile(&file, audio.get()), qPrintable(writer.error().message()));
        source->start(VideoRange(), 2, true);
        VideoFrame frame;
        QVector<VideoAudioPacket> packets;
        // The frames are thrown away. Stepping through them is what makes the source read on and
        // collect the sound.
        while (source->next(&frame))
            QVERIFY(audio->convert(source->takeAudio(), &packets));
        QVERIFY(audio->convert(source->takeAudio(), &packets));
        for (const VideoAudioPacket& packet : qAsConst(packets))
            QVERIFY(writer.appendAudio(packet));
        QVERIFY2(writer.commit(), qPrintable(writer.error().message()));
        // One second is 48000 samples of 4 bytes, 192000 bytes in all. The size may differ by less
        // than 4196: one packet of 1024 samples, 4096 bytes, and 100 more for the header.
        file.close();
        // 48000 samples of two 16-bit channels and the header.
        QVERIFY2(std::abs(file.size() - 48000 * 4) < 1024 * 4 + 100, qPrintable(QString::number(file.size())));
    }
};

// Gives a main() with a QCoreApplication, so the tests run without a display; QImage needs none.
// The moc file is included because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestEngineVideoEncoder)
#include "tst_engine_videoencoder.moc"

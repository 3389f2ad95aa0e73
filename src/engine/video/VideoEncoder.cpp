/*
 * Encodes video frames with FFmpeg and muxes them, with optional ready-made audio packets, into a
 * seekable QIODevice. An open call checks the settings, then builds the muxer, the encoder, the
 * audio streams and the scaler in that order, as the later steps read what the earlier ones set.
 * Rows or whole frames then pass through the scaler, if there is one, to sendFrame() and drain(),
 * which hands the packets to the muxer. The first failure is kept and stops the calls that follow.
 * A file is complete only after commit() succeeds; abort() or destruction just frees the FFmpeg
 * objects.
 */
#include "engine/video/VideoEncoder.h"

#include "engine/video/FfmpegSupport.h"
#include "engine/video/VideoAudio.h"

#include <QIODevice>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/timecode.h>
#include <libswscale/swscale.h>
}

namespace {

// HEVC pictures narrower than this are encoded without CU-tree: a width of 63 turns it off, 64
// leaves it on. The bound lies above the width at which the trouble starts, for a margin.
constexpr int kNarrowestCuTreeWidth = 64;


// Output gathers in a buffer of this size before it reaches the device, so a refused write may
// show up only in a later call. That is why commit() flushes and checks again.
constexpr int kIoBufferBytes = 256 * 1024;

// FFmpeg gets a pointer to this as the opaque argument of its I/O callbacks, so it must stay at
// one address for as long as the AVIOContext lives. The device is borrowed and is not closed or
// deleted here.
struct DeviceState
{
    QIODevice* device = nullptr;
    QString problem;
};

// Write callback for the AVIOContext: gives the number of bytes taken, or a negative AVERROR code.
// The device's own error text is put aside in the state, because FFmpeg can carry back no more
// than the code.
int writeDevice(void* io_State, uint8_t* i_Data, int i_Size)
{
    auto* state = static_cast<DeviceState*>(io_State);
    const qint64 written = state->device->write(reinterpret_cast<const char*>(i_Data), i_Size);
    // A short write counts as a failure too, not just -1: the rest of the block would otherwise be
    // missing from the file.
    if (written != i_Size) {
        // The first text is kept, as later writes may fail with one that tells less about the
        // cause.
        if (state->problem.isEmpty())
            state->problem = state->device->errorString();
        return AVERROR(EIO);
    }
    return i_Size;
}

int64_t seekState(void* io_State, int64_t i_Offset, int i_Whence)
{
    return SeekDevice(static_cast<DeviceState*>(io_State)->device, i_Offset, i_Whence);
}

// What a codec's frames are stored as, for frames given in i_Input (-1:
// 8-bit RGB rows) with or without alpha: the input's own depth where the
// codec keeps it.
AVPixelFormat chooseFileFormat(VideoCodec i_Codec, int i_Input, bool i_Alpha, const AVCodec* i_Encoder)
{
    // Only HEVC looks at this: a 10-bit source stays 10-bit there, while H.264 is stored with 8
    // bits whatever comes in.
    const bool deep = i_Input >= 0 && PixelFormatDepth(i_Input) > 8;
    switch (i_Codec) {
    case VideoCodec::H264:
        return AV_PIX_FMT_YUV420P;
    case VideoCodec::Hevc:
        return deep ? AV_PIX_FMT_YUV420P10 : AV_PIX_FMT_YUV420P;
    case VideoCodec::ProRes:
        return AV_PIX_FMT_YUV422P10;
    case VideoCodec::ProRes4444:
        return i_Alpha ? AV_PIX_FMT_YUVA444P10 : AV_PIX_FMT_YUV444P10;
    case VideoCodec::Hap:
    case VideoCodec::HapQ:
    case VideoCodec::HapAlpha:
        return AV_PIX_FMT_RGBA;
    case VideoCodec::Ffv1:
        // With alpha, this is the same RGB32 that prepareScaler() assumes for rows, so they are
        // copied without conversion. Without alpha the format differs, and a scaler is made.
        if (i_Input < 0)
            return i_Alpha ? AV_PIX_FMT_RGB32 : AV_PIX_FMT_0RGB32;
        // An exact match comes first, which keeps the source's samples as they are. The list ends
        // with AV_PIX_FMT_NONE.
        for (const AVPixelFormat* format = i_Encoder->pix_fmts; format && *format != AV_PIX_FMT_NONE; ++format)
            if (*format == i_Input)
                return *format;
        // No exact match: FFmpeg picks the listed format that loses least, counting lost alpha as
        // a loss only where alpha is wanted.
        return avcodec_find_best_pix_fmt_of_list(i_Encoder->pix_fmts, AVPixelFormat(i_Input), i_Alpha, nullptr);
    }
    return AV_PIX_FMT_YUV420P;
}

} // namespace

// Gives the first conflict found as a text for the user, or an empty string if the settings can be
// used. A negative crf and a bitRate of 0 mean "not given", so the checks for codec support skip
// them.
QString VideoEncoderSettings::problem() const
{
    const VideoCodecInfo& info = VideoCodecs::Info(codec);
    const QString name = QLatin1String(info.name);
    if (crf >= 0 && !info.quality)
        return QStringLiteral("The codec %1 takes no quality (CRF).").arg(name);
    if (crf > 51)
        return QStringLiteral("The quality (CRF) %1 is not between 0 and 51.").arg(crf);
    if (bitRate < 0)
        return QStringLiteral("The bit rate %1 is negative.").arg(bitRate);
    if (bitRate > 0 && !info.bitRate)
        return QStringLiteral("The codec %1 takes no bit rate.").arg(name);
    // 9999 is refused and 10000 passes; 0 does not get here, as it stands for no bit rate at all.
    if (bitRate > 0 && bitRate < 10000)
        return QStringLiteral("The bit rate %1 bit/s is below the least of 10 kbit/s.").arg(bitRate);
    if (crf >= 0 && bitRate > 0)
        return QStringLiteral("A quality (CRF) and a bit rate cannot both be given.");
    if (constantBitRate && bitRate <= 0)
        return QStringLiteral("A constant bit rate needs the bit rate to hold.");
    // An empty preset is fine: openEncoder() then takes the codec's default.
    if (!preset.isEmpty() && !VideoCodecs::Presets(codec).contains(preset)) {
        if (!info.presets)
            return QStringLiteral("The codec %1 has no presets.").arg(name);
        return QStringLiteral("The preset %1 is not one of %2's: %3.")
            .arg(preset, name, VideoCodecs::Presets(codec).join(QStringLiteral(", ")));
    }
    if (gop < 0)
        return QStringLiteral("The keyframe interval %1 is negative.").arg(gop);
    if (threads < 1)
        return QStringLiteral("An encoder needs one thread at least.");
    return QString();
}

// Describes output that is fed through appendRows(). The source format is left untouched, since
// appendRows() works only while it is negative.
VideoOutputFormat VideoOutputFormat::Rows(const QSize& i_Size, const VideoRate& i_Rate, bool i_Alpha)
{
    VideoOutputFormat format;
    format.size = i_Size;
    format.rate = i_Rate;
    format.rowsHaveAlpha = i_Alpha;
    return format;
}

// Describes output that is fed through appendFrame(), with pixel format and colour tags taken from
// a sample frame. The frames that follow must have this same size and format, or appendFrame()
// refuses them. If the sample holds no AVFrame, the format and tags keep their defaults.
VideoOutputFormat VideoOutputFormat::PassedOn(const VideoFrame& i_Part, const VideoRate& i_Rate)
{
    VideoOutputFormat format;
    format.size = i_Part.size();
    format.rate = i_Rate;
    if (const AVFrame* frame = i_Part.frame()) {
        format.sourceFormat = frame->format;
        format.matrix = frame->colorspace;
        format.range = frame->color_range;
        format.primaries = frame->color_primaries;
        format.transfer = frame->color_trc;
    }
    return format;
}

// Moves a timecode on by a number of frames, counted at the given rate. At 25 frames per second,
// "23:59:59:24" and 1 frame give "00:00:00:00". An empty or unreadable timecode or an invalid rate
// gives an empty string.
QString VideoOutputFormat::TimecodeAfter(const QString& i_Timecode, const VideoRate& i_Rate, qint64 i_Frames)
{
    AVTimecode timecode;
    const QByteArray text = i_Timecode.toLatin1();
    if (i_Timecode.isEmpty() || !i_Rate.isValid()
        || av_timecode_init_from_string(&timecode, AVRational{i_Rate.numerator, i_Rate.denominator}, text.constData(),
                                        nullptr)
            < 0)
        return QString();
    char made[AV_TIMECODE_STR_SIZE] = {};
    // Timecodes go round after 24 hours.
    timecode.flags |= AV_TIMECODE_FLAG_24HOURSMAX;
    // FFmpeg takes the frame number as an int, so a negative count becomes 0 and a huge one
    // INT_MAX instead of wrapping in the cast.
    av_timecode_make_string(&timecode, made, int(qBound<qint64>(0, i_Frames, INT_MAX)));
    return QString::fromLatin1(made);
}

// The interval in frames: the given one, or about one second of video. 30000/1001 is 29.97 and
// rounds to 30; a rate of 0.4 would round to 0 and is raised to 1, because sendFrame() divides by
// the interval.
int VideoEncoderSettings::keyframeInterval(const VideoRate& i_Rate) const
{
    if (gop > 0)
        return gop;
    return qMax(1, int(std::lround(i_Rate.value())));
}

// The encoder's whole state. The FFmpeg objects are owned here and freed by release(), while the
// counters, warnings and error outlive that, so they can still be asked for after commit().
struct VideoEncoder::Data
{
    QString fileName;
    VideoEncoderSettings settings;
    VideoOutputFormat format;
    // Borrowed, and read only while the file is being opened, to set up the audio streams.
    const VideoAudio* audio = nullptr;
    DeviceState device;
    AVIOContext* io = nullptr;
    AVFormatContext* muxer = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    QVector<AVStream*> audioStreams;
    // The time bases the audio packets come in. They are kept apart from the streams' own, which
    // the muxer may change when it writes the header.
    QVector<AVRational> audioTimeBases;
    // Null when the input already has the file's pixel format; the append methods then skip the
    // conversion.
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr; // the frame being filled from rows or converted into
    AVPacket* packet = nullptr;
    AVPixelFormat fileFormat = AV_PIX_FMT_NONE;
    int keyframeInterval = 1;
    // Rows of the current frame given so far; 0 between frames. appendFrame() and finishVideo()
    // refuse to go on in the middle of a frame.
    int rowsDone = 0;
    // Frames the encoder has accepted. It is also the timestamp of the next frame and the number
    // that error texts use, so the first frame is frame 0.
    qint64 framesSent = 0;
    qint64 packetsWritten = 0;
    qint64 videoBytes = 0;
    bool opened = false;
    bool failed = false;
    // Set by abort() as well as by commit(): it means that nothing more may be added, not that the
    // file is good.
    bool committed = false;
    VideoError error;
    QString levelWarning;
    QString rateWarning;

    ~Data() { release(); }

    // Frees the FFmpeg objects and may run more than once, as commit() or abort() calls it before
    // the destructor does: the pointers are null afterwards and freeing null does nothing.
    void release()
    {
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        avformat_free_context(muxer);
        muxer = nullptr;
        if (io) {
            // The buffer is freed through the context, as FFmpeg may have replaced the one
            // allocated in openMuxer(), and before the context, which does not free it.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Records the first failure and returns false, so that callers can return its result directly.
    // Later failures keep the first reason, as they mostly follow from it.
    bool fail(const QString& i_Reason)
    {
        if (!failed) {
            failed = true;
            error = {fileName, i_Reason};
        }
        return false;
    }
    // Like fail(), for an FFmpeg error code that is turned into text.
    bool failFfmpeg(const QString& i_What, int i_Code)
    {
        // A write the device refused is told in the device's words.
        if (!device.problem.isEmpty())
            return fail(QStringLiteral("%1 (%2).").arg(i_What, device.problem));
        if (!failed) {
            failed = true;
            error = VideoError::fromFfmpeg(fileName, i_What, i_Code);
        }
        return false;
    }

    bool useDevice(QIODevice* io_Device);
    bool openMuxer(const char* i_Container);
    bool openEncoder();
    bool openAudio();
    bool freshFrame();
    bool prepareScaler(int i_Input);
    bool sendFrame(AVFrame* i_Frame);
    bool finishVideo();
    bool drain();
    void addWarnings(bool i_AfterCommit);
};

// Containers are written with seeks back (sizes and indexes at the start),
// so the device must seek.
bool VideoEncoder::Data::useDevice(QIODevice* io_Device)
{
    if (!io_Device || !io_Device->isWritable() || io_Device->isSequential())
        return fail(QStringLiteral("The file cannot be written: its device is not open for writing or cannot seek."));
    // Must be set before openMuxer(), whose callbacks reach the device through this state.
    device.device = io_Device;
    return true;
}

// Sets up the container and its output through the callbacks above. Nothing is written yet: that
// starts with the header, once all streams are added.
bool VideoEncoder::Data::openMuxer(const char* i_Container)
{
    int result = avformat_alloc_output_context2(&muxer, nullptr, i_Container, nullptr);
    if (result < 0)
        return failFfmpeg(QStringLiteral("This FFmpeg cannot write %1 files").arg(QLatin1String(i_Container)), result);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    // The context is made for writing, with no read callback. Its opaque pointer is the
    // DeviceState inside this Data.
    io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 1, &device, nullptr, writeDevice, seekState) : nullptr;
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!io || !frame || !packet) {
        // Without a context the buffer still belongs to this method. With one, release() frees
        // both, even if it was the frame or the packet that could not be allocated.
        if (!io)
            av_free(buffer);
        return fail(QStringLiteral("There is not enough memory for the encoder."));
    }
    io->seekable = AVIO_SEEKABLE_NORMAL;
    muxer->pb = io;
    // CUSTOM_IO tells FFmpeg that the I/O context is the caller's to free. BITEXACT keeps the
    // library's version out of the file, so that it does not change with the FFmpeg build.
    muxer->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    return true;
}

// Chooses the stored format, opens the codec and adds the video stream. It needs the muxer, whose
// flags decide where the codec headers go, and must run before prepareScaler(), which reads the
// file format and colour tags set here.
bool VideoEncoder::Data::openEncoder()
{
    const VideoCodecInfo& info = VideoCodecs::Info(settings.codec);
    const AVCodec* codec = avcodec_find_encoder_by_name(info.encoder);
    if (!codec || !VideoCodecs::IsAvailable(settings.codec))
        return fail(VideoCodecs::MissingText(settings.codec));
    const bool inputAlpha = format.sourceFormat < 0 ? format.rowsHaveAlpha : PixelFormatHasAlpha(format.sourceFormat);
    // HAP Alpha has no form without alpha. For the other codecs the setting, the codec and the
    // input must all agree, so opaque input is not stored with an alpha plane.
    const bool alpha = settings.codec == VideoCodec::HapAlpha || (settings.alpha && info.alpha && inputAlpha);
    fileFormat = chooseFileFormat(settings.codec, format.sourceFormat, alpha, codec);
    encoder = avcodec_alloc_context3(codec);
    if (!encoder)
        return fail(QStringLiteral("There is not enough memory for the encoder."));
    encoder->width = format.size.width();
    encoder->height = format.size.height();
    encoder->pix_fmt = fileFormat;
    // One tick is one frame: at 30000/1001 frames per second the time base is 1001/30000, and
    // sendFrame() can use the plain frame number as timestamp.
    encoder->time_base = AVRational{format.rate.denominator, format.rate.numerator};
    encoder->framerate = AVRational{format.rate.numerator, format.rate.denominator};
    encoder->sample_aspect_ratio = AVRational{1, 1};
    keyframeInterval = settings.keyframeInterval(format.rate);
    encoder->gop_size = keyframeInterval;
    // With the least distance equal to the greatest, the encoder has no room to place keyframes of
    // its own in between.
    encoder->keyint_min = keyframeInterval;
    encoder->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    encoder->thread_count = settings.threads;
    encoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // Containers such as MP4 keep the codec headers once in the file's header and not in the
    // packets. The flag has to be set before avcodec_open2(), which produces those headers.
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    // Colour: rows are converted with BT.709 for HD and BT.601 for SD (as
    // untagged files are read); passed-on frames keep the source's tags.
    if (PixelFormatIsRgb(fileFormat)) {
        encoder->colorspace = AVCOL_SPC_RGB;
        encoder->color_range = AVCOL_RANGE_JPEG;
        encoder->color_primaries = format.sourceFormat < 0 ? AVCOL_PRI_BT709 : AVColorPrimaries(format.primaries);
        encoder->color_trc = format.sourceFormat < 0 ? AVCOL_TRC_IEC61966_2_1 : AVColorTransferCharacteristic(format.transfer);
    } else if (format.sourceFormat < 0 || PixelFormatIsRgb(format.sourceFormat)) {
        const bool hd = VideoColour::IsHd(format.size);
        encoder->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
        encoder->color_range = AVCOL_RANGE_MPEG;
        encoder->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
        encoder->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    } else {
        encoder->colorspace = AVColorSpace(format.matrix);
        // A source that does not state its range is taken as limited range, which prepareScaler()
        // assumes for the input as well.
        encoder->color_range = AVColorRange(format.range == AVCOL_RANGE_JPEG ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG);
        encoder->color_primaries = AVColorPrimaries(format.primaries);
        encoder->color_trc = AVColorTransferCharacteristic(format.transfer);
    }

    AVDictionary* options = nullptr;
    const QString preset = settings.preset.isEmpty() ? QLatin1String(info.defaultPreset) : settings.preset;
    const int crf = settings.crf >= 0 ? settings.crf : info.defaultCrf;
    // x265 takes its buffer limits in kbit/s: 8000000 bit/s become 8000.
    const qint64 kbps = settings.bitRate / 1000;
    const QString gop = QString::number(keyframeInterval);
    switch (settings.codec) {
    case VideoCodec::H264: {
        // Keyframes only every interval, on the same frames of every output:
        // no scene-cut keyframes, closed GOPs.
        QString params = QStringLiteral("keyint=%1:min-keyint=%1:scenecut=0:open-gop=0").arg(gop);
        if (settings.constantBitRate)
            params += QStringLiteral(":nal-hrd=cbr");
        if (settings.lookAhead > 0)
            params += QStringLiteral(":rc-lookahead=%1").arg(settings.lookAhead);
        av_dict_set(&options, "preset", preset.toLatin1().constData(), 0);
        av_dict_set(&options, "x264-params", params.toLatin1().constData(), 0);
        av_dict_set(&options, "forced-idr", "1", 0);
        // CRF and a bit rate are two ways to steer the same encoder, so CRF is passed only when no
        // bit rate is set.
        if (settings.bitRate <= 0)
            av_dict_set(&options, "crf", QByteArray::number(crf).constData(), 0);
        break;
    }
    case VideoCodec::Hevc: {
        QString params = QStringLiteral("keyint=%1:min-keyint=%1:scenecut=0:open-gop=0:pools=%2:log-level=error")
                             .arg(gop)
                             .arg(settings.threads);
        // The buffer size equals the rate, so the buffer holds one second of video.
        if (settings.constantBitRate)
            params += QStringLiteral(":vbv-maxrate=%1:vbv-bufsize=%1:strict-cbr=1:hrd=1").arg(kbps);
        // libx265's CU-tree writes past its buffers on frames narrower than
        // about 50 pixels (an LED strip's output), corrupting the heap.
        if (format.size.width() < kNarrowestCuTreeWidth)
            params += QStringLiteral(":cutree=0");
        if (settings.lookAhead > 0)
            params += QStringLiteral(":rc-lookahead=%1").arg(settings.lookAhead);
        av_dict_set(&options, "preset", preset.toLatin1().constData(), 0);
        av_dict_set(&options, "x265-params", params.toLatin1().constData(), 0);
        av_dict_set(&options, "forced-idr", "1", 0);
        if (settings.bitRate <= 0)
            av_dict_set(&options, "crf", QByteArray::number(crf).constData(), 0);
        break;
    }
    case VideoCodec::ProRes:
        av_dict_set(&options, "profile", "hq", 0);
        av_dict_set(&options, "vendor", "apl0", 0);
        break;
    case VideoCodec::ProRes4444:
        av_dict_set(&options, "profile", "4444", 0);
        av_dict_set(&options, "vendor", "apl0", 0);
        break;
    case VideoCodec::Hap:
    case VideoCodec::HapQ:
    case VideoCodec::HapAlpha:
        av_dict_set(&options, "format",
                    settings.codec == VideoCodec::Hap ? "hap" : settings.codec == VideoCodec::HapQ ? "hap_q" : "hap_alpha", 0);
        av_dict_set(&options, "compressor", "snappy", 0);
        // A fixed chunk count, so that the file does not depend on the
        // machine; players decode the chunks in parallel.
        av_dict_set(&options, "chunks", "4", 0);
        break;
    case VideoCodec::Ffv1:
        av_dict_set(&options, "level", "3", 0);
        av_dict_set(&options, "slicecrc", "1", 0);
        av_dict_set(&options, "slices", "4", 0);
        break;
    }
    if (settings.bitRate > 0) {
        encoder->bit_rate = settings.bitRate;
        if (settings.constantBitRate) {
            encoder->rc_min_rate = settings.bitRate;
            encoder->rc_max_rate = settings.bitRate;
            // One second of video at the set rate. The field is an int, so larger rates are capped
            // at INT_MAX.
            encoder->rc_buffer_size = int(qMin<qint64>(settings.bitRate, INT_MAX));
        }
    }
    // FFmpeg takes the options it knows out of the dictionary and leaves the rest in it, so it has
    // to be freed whether or not the encoder opens.
    const int result = avcodec_open2(encoder, codec, &options);
    av_dict_free(&options);
    if (result < 0)
        return failFfmpeg(QStringLiteral("The %1 encoder does not start").arg(QLatin1String(info.encoder)), result);

    stream = avformat_new_stream(muxer, nullptr);
    // The parameters can be copied only from an opened encoder, as opening it fills in the codec
    // headers.
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        return fail(QStringLiteral("There is not enough memory for the file's video stream."));
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = encoder->framerate;
    stream->r_frame_rate = encoder->framerate;
    // Apple's players take HEVC in MP4 only under this tag.
    if (settings.codec == VideoCodec::Hevc)
        stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    // A timecode that FFmpeg cannot read at this rate is left out, and the file is written without
    // it.
    if (!format.timecode.isEmpty()) {
        AVTimecode timecode;
        const QByteArray text = format.timecode.toLatin1();
        if (av_timecode_init_from_string(&timecode, AVRational{format.rate.numerator, format.rate.denominator},
                                         text.constData(), muxer)
            >= 0)
            av_dict_set(&stream->metadata, "timecode", text.constData(), 0);
    }
    return true;
}

// Adds one stream per audio track, in track order, so that a packet's track number can index
// audioStreams. The packets are copied as they are, with no audio encoder involved.
bool VideoEncoder::Data::openAudio()
{
    if (!audio)
        return true;
    for (int track = 0; track < audio->trackCount(); ++track) {
        AVStream* audioStream = avformat_new_stream(muxer, nullptr);
        if (!audioStream || avcodec_parameters_copy(audioStream->codecpar, audio->trackParameters(track)) < 0)
            return fail(QStringLiteral("There is not enough memory for the file's audio stream."));
        // The tag may come from another kind of container; with 0 the muxer chooses one that fits
        // its own.
        audioStream->codecpar->codec_tag = 0;
        AVRational base{1, 1};
        audio->trackTimeBase(track, &base.num, &base.den);
        audioStream->time_base = base;
        audioStreams.append(audioStream);
        audioTimeBases.append(base);
    }
    return true;
}

// The frame to fill next: the last one again, unless the encoder still
// holds it (then a new one; copying it would be wasted).
bool VideoEncoder::Data::freshFrame()
{
    if (frame->buf[0] && av_frame_is_writable(frame))
        return true;
    // Drops this side's reference; a buffer the encoder still holds lives on until it lets go. It
    // also resets the frame's fields, so format and size are set again before the new buffer is
    // allocated.
    av_frame_unref(frame);
    frame->format = fileFormat;
    frame->width = format.size.width();
    frame->height = format.size.height();
    if (av_frame_get_buffer(frame, 0) < 0)
        return fail(QStringLiteral("There is not enough memory for frame %1.").arg(framesSent));
    return true;
}

// The scaler from what the frames come in (-1: rows in RGB32) to the file's
// format, or none where they are the same.
bool VideoEncoder::Data::prepareScaler(int i_Input)
{
    const AVPixelFormat input = i_Input < 0 ? AV_PIX_FMT_RGB32 : AVPixelFormat(i_Input);
    // The scaler stays null here, which tells the append methods to pass the pixels on unchanged.
    if (input == fileFormat)
        return true;
    scaler = sws_alloc_context();
    if (!scaler)
        return fail(QStringLiteral("There is not enough memory for the colour conversion."));
    // Source and destination have the same size: the scaler changes the pixel format and colours,
    // not the picture's dimensions.
    av_opt_set_int(scaler, "srcw", format.size.width(), 0);
    av_opt_set_int(scaler, "srch", format.size.height(), 0);
    av_opt_set_int(scaler, "src_format", input, 0);
    av_opt_set_int(scaler, "dstw", format.size.width(), 0);
    av_opt_set_int(scaler, "dsth", format.size.height(), 0);
    av_opt_set_int(scaler, "dst_format", fileFormat, 0);
    // As the frames are read (VideoFrameConverter): swscale's faster paths
    // are several levels off. HAP, whose texture blocks lose more than that,
    // takes YUV frames through the fast path, as FFmpeg itself does: the
    // careful one would cost more than the encoding.
    const bool hap = settings.codec == VideoCodec::Hap || settings.codec == VideoCodec::HapQ
        || settings.codec == VideoCodec::HapAlpha;
    const bool fast = hap && !PixelFormatIsRgb(input);
    av_opt_set_int(scaler, "sws_flags", fast ? SWS_BICUBIC : SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, 0);
    if (sws_init_context(scaler, nullptr, nullptr) < 0)
        return fail(QStringLiteral("The frames cannot be converted from %1 to %2.")
                        .arg(QLatin1String(av_get_pix_fmt_name(input)), QLatin1String(av_get_pix_fmt_name(fileFormat))));
    const bool inputRgb = PixelFormatIsRgb(input);
    const bool outputRgb = PixelFormatIsRgb(fileFormat);
    const int sourceMatrix = inputRgb ? SWS_CS_DEFAULT : VideoColour::Matrix(format.matrix, format.size);
    // RGB is full range (1). YUV is full range only if it is tagged so.
    const int sourceRange = inputRgb ? 1 : (format.range == AVCOL_RANGE_JPEG ? 1 : 0);
    const int fileMatrix = outputRgb ? SWS_CS_DEFAULT : VideoColour::Matrix(encoder->colorspace, format.size);
    const int fileRange = outputRgb ? 1 : (encoder->color_range == AVCOL_RANGE_JPEG ? 1 : 0);
    // The details can be set only on an initialised scaler. The last three values leave the
    // picture alone: no brightness change, and contrast and saturation of 1.0 in 16.16 fixed
    // point.
    sws_setColorspaceDetails(scaler, sws_getCoefficients(sourceMatrix), sourceRange, sws_getCoefficients(fileMatrix),
                             fileRange, 0, 1 << 16, 1 << 16);
    return true;
}

// Numbers a frame, gives it to the encoder and writes out the packets that are ready. It changes
// the frame's fields, so callers pass either the encoder's own frame or a clone.
bool VideoEncoder::Data::sendFrame(AVFrame* i_Frame)
{
    i_Frame->pts = framesSent;
    // Every output's keyframes on the same frames.
    const bool key = framesSent % keyframeInterval == 0;
    // With an interval of 25, frames 0, 25 and 50 are forced to be keyframes. The others are set
    // back to NONE, because a reused or decoded frame can still carry the type it had before.
    i_Frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    const int result = avcodec_send_frame(encoder, i_Frame);
    if (result < 0)
        return failFfmpeg(QStringLiteral("Frame %1 cannot be encoded").arg(framesSent), result);
    ++framesSent;
    return drain();
}

// Moves the finished packets from the encoder to the muxer. There may be none, as encoders hold
// frames back to look ahead or reorder them.
bool VideoEncoder::Data::drain()
{
    for (;;) {
        int result = avcodec_receive_packet(encoder, packet);
        // EAGAIN means that the encoder wants more frames first, EOF that it is empty after the
        // flush. Both are the normal end of the loop.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return failFfmpeg(QStringLiteral("Frame %1 cannot be encoded").arg(packetsWritten), result);
        // The muxer may have changed the stream's time base when it wrote the header. If it chose
        // 1/12800 for 25 frames per second, a timestamp of 3 becomes 1536.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The size must be read before the write, which takes over the packet's data and leaves
        // the packet blank for the next round.
        videoBytes += packet->size;
        ++packetsWritten;
        result = av_interleaved_write_frame(muxer, packet);
        if (result < 0)
            return failFfmpeg(QStringLiteral("The file cannot be written"), result);
    }
}

// The rest of the frames out of the encoder, every one of them.
bool VideoEncoder::Data::finishVideo()
{
    if (rowsDone > 0)
        return fail(QStringLiteral("Frame %1 is not whole: %2 of its %3 rows were given.")
                        .arg(framesSent)
                        .arg(rowsDone)
                        .arg(format.size.height()));
    // A null frame starts the flush: the encoder takes no more input, and drain() then gets the
    // packets it was holding back.
    const int flushed = avcodec_send_frame(encoder, nullptr);
    if (flushed < 0 && flushed != AVERROR_EOF)
        return failFfmpeg(QStringLiteral("The encoder cannot be drained"), flushed);
    if (!drain())
        return false;
    // One packet is expected per frame. A difference means that frames were dropped, which would
    // shorten the video against its audio.
    if (packetsWritten != framesSent)
        return fail(QStringLiteral("The encoder gave %1 frames for the %2 it was given.").arg(packetsWritten).arg(framesSent));
    return true;
}

// Notes where the output passes what the codec's table entry gives for most players. It is called
// after opening with the set bit rate, and after the commit with the real one; neither call makes
// the encoder fail.
void VideoEncoder::Data::addWarnings(bool i_AfterCommit)
{
    const VideoCodecInfo& info = VideoCodecs::Info(settings.codec);
    const double seconds = double(framesSent) / format.rate.value();
    // For example, 250 frames at 25 per second last 10 seconds, so 25000000 bytes of packets make
    // 20 Mbit/s. Before the commit a CRF encode has a rate of 0 and gives no warning.
    const qint64 rate = i_AfterCommit && seconds > 0 ? qint64(double(videoBytes) * 8 / seconds) : settings.bitRate;
    // The measured rate replaces the first judgement, so a warning given on opening disappears if
    // the file stayed below the limit.
    rateWarning.clear();
    if (info.playerBitRate > 0 && rate > info.playerBitRate)
        rateWarning = (QStringLiteral("%1: %2 at %3 Mbit/s passes the %4 Mbit/s most players of %2 take.")
                            .arg(fileName, QLatin1String(info.name), QString::number(double(rate) / 1e6, 'f', 1),
                                 QString::number(info.playerBitRate / 1000000)));
    // Levels are held as ten times their number, so 51 is shown as 5.1. Size and rate do not
    // change after opening, so one check is enough.
    if (!i_AfterCommit && info.playerLevel > 0) {
        const int level = VideoCodecs::RequiredLevel(settings.codec, format.size, format.rate.value());
        if (level > info.playerLevel)
            levelWarning = (QStringLiteral("%1: %2 x %3 at %4 frames per second needs %5 level %6, above the "
                                           "level %7 most players take.")
                                .arg(fileName)
                                .arg(format.size.width())
                                .arg(format.size.height())
                                .arg(QString::number(format.rate.value(), 'g', 5), QLatin1String(info.name),
                                     level > 62 ? QStringLiteral("6.2+") : QString::number(level / 10.0, 'f', 1),
                                     QString::number(info.playerLevel / 10.0, 'f', 1)));
    }
}

VideoEncoder::VideoEncoder(const QString& i_FileName)
    : d(std::make_unique<Data>())
{
    d->fileName = i_FileName;
}

// An encoder that was opened but not committed is given up: no trailer is written, and the device
// keeps whatever had reached it.
VideoEncoder::~VideoEncoder()
{
    if (d->opened && !d->committed)
        abort();
}

// Opens the encoder for a video file, with audio streams if i_Audio is given. The settings and
// size are checked before the device is touched, so a refused request writes nothing. An encoder
// serves for one file: a second call fails, and also puts an encoder that was working into the
// failed state.
bool VideoEncoder::open(QIODevice* io_Device, const VideoEncoderSettings& i_Settings, const VideoOutputFormat& i_Format,
                        const VideoAudio* i_Audio)
{
    QuietFfmpegLog();
    if (d->opened || d->failed)
        return d->fail(QStringLiteral("The encoder was opened before."));
    d->opened = true;
    d->settings = i_Settings;
    d->format = i_Format;
    d->audio = i_Audio;
    const QString settingsProblem = i_Settings.problem();
    if (!settingsProblem.isEmpty())
        return d->fail(settingsProblem);
    if (i_Format.size.isEmpty() || !i_Format.rate.isValid())
        return d->fail(QStringLiteral("The output has no size or frame rate."));
    const QString sizeProblem = VideoCodecs::SizeProblem(i_Settings.codec, d->fileName, i_Format.size);
    if (!sizeProblem.isEmpty())
        return d->fail(sizeProblem);
    if (!d->useDevice(io_Device))
        return false;

    const VideoCodecInfo& info = VideoCodecs::Info(i_Settings.codec);
    if (!d->openMuxer(info.container))
        return false;
    // The order matters: the video stream comes first in the file, the audio streams follow, and
    // the scaler needs the opened encoder's colours.
    if (!d->openEncoder() || !d->openAudio() || !d->prepareScaler(i_Format.sourceFormat))
        return false;

    AVDictionary* options = nullptr;
    // Asks the muxer for the atom that holds the colour tags, so that players need not guess the
    // matrix from the picture's size.
    if (QByteArray(info.container) == "mp4" || QByteArray(info.container) == "mov")
        av_dict_set(&options, "movflags", "+write_colr", 0);
    // The streams must all exist by now, as the header describes them. This call may also change
    // their time bases.
    const int result = avformat_write_header(d->muxer, &options);
    av_dict_free(&options);
    if (result < 0)
        return d->failFfmpeg(QStringLiteral("The file's header cannot be written"), result);
    d->addWarnings(false);
    return true;
}

// Opens a file that holds audio alone, in the container the audio names. No encoder is made, so
// appendRows() and appendFrame() refuse their input and commit() skips the video steps.
bool VideoEncoder::openAudioFile(QIODevice* io_Device, const VideoAudio* i_Audio)
{
    QuietFfmpegLog();
    if (d->opened || d->failed)
        return d->fail(QStringLiteral("The encoder was opened before."));
    d->opened = true;
    d->audio = i_Audio;
    if (!i_Audio || !i_Audio->fileContainer())
        return d->fail(QStringLiteral("There is no audio for a file of its own."));
    if (!d->useDevice(io_Device) || !d->openMuxer(i_Audio->fileContainer()) || !d->openAudio())
        return false;
    const int result = avformat_write_header(d->muxer, nullptr);
    if (result < 0)
        return d->failFfmpeg(QStringLiteral("The file's header cannot be written"), result);
    return true;
}

// Takes the next band of rows, from the top down, and sends the frame once its last row is in. A
// frame of 1080 rows can come as bands of 512, 512 and 56; a band that reaches past the frame's
// end is refused.
bool VideoEncoder::appendRows(const QImage& i_Band)
{
    if (d->failed)
        return false;
    if (!d->encoder || d->committed || d->format.sourceFormat >= 0)
        return d->fail(QStringLiteral("The encoder takes no rows now."));
    const QSize size = d->format.size;
    if (i_Band.width() != size.width() || i_Band.height() > size.height() - d->rowsDone
        || (i_Band.format() != QImage::Format_RGB32 && i_Band.format() != QImage::Format_ARGB32
            && i_Band.format() != QImage::Format_ARGB32_Premultiplied))
        return d->fail(QStringLiteral("Rows of %1 x %2 in format %3 do not fit frame %4 at row %5.")
                           .arg(i_Band.width())
                           .arg(i_Band.height())
                           .arg(int(i_Band.format()))
                           .arg(d->framesSent)
                           .arg(d->rowsDone));
    // The encoder and scaler expect straight alpha, so premultiplied colours are divided by their
    // alpha first.
    const QImage band = i_Band.format() == QImage::Format_ARGB32_Premultiplied
        ? i_Band.convertToFormat(QImage::Format_ARGB32)
        : i_Band;
    AVFrame* frame = d->frame;
    // Only the first band may ask for a frame; doing so later could exchange the buffer that
    // already holds the rows above.
    if (d->rowsDone == 0 && !d->freshFrame())
        return false;
    const uint8_t* source[4] = {band.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(band.bytesPerLine()), 0, 0, 0};
    if (d->scaler) {
        // rowsDone tells the scaler where the band lies in the picture. It keeps the rows its
        // filters need between calls, so the bands must follow each other without gaps.
        if (sws_scale(d->scaler, source, strides, d->rowsDone, band.height(), frame->data, frame->linesize) < 0)
            return d->fail(QStringLiteral("Frame %1 cannot be converted.").arg(d->framesSent));
    } else {
        // Row by row, because the image and the frame may pad their rows differently; 4 is the
        // number of bytes per RGB32 pixel.
        av_image_copy_plane(frame->data[0] + qint64(d->rowsDone) * frame->linesize[0], frame->linesize[0], source[0],
                            strides[0], size.width() * 4, band.height());
    }
    d->rowsDone += band.height();
    if (d->rowsDone < size.height())
        return true;
    d->rowsDone = 0;
    return d->sendFrame(frame);
}

// Takes a whole decoded frame, for an output described by PassedOn(). The caller's frame is not
// changed.
bool VideoEncoder::appendFrame(const VideoFrame& i_Frame)
{
    if (d->failed)
        return false;
    if (!d->encoder || d->committed || d->format.sourceFormat < 0 || d->rowsDone > 0)
        return d->fail(QStringLiteral("The encoder takes no frame now."));
    const AVFrame* given = i_Frame.frame();
    if (!given || i_Frame.size() != d->format.size || given->format != d->format.sourceFormat)
        return d->fail(QStringLiteral("Frame %1 is not of the output's size and format.").arg(d->framesSent));
    if (!d->scaler) {
        // The clone shares the pixels but has its own fields, so sendFrame() can set timestamp and
        // type without touching the caller's frame. The encoder takes a reference of its own, so
        // the clone can be freed right after.
        AVFrame* reference = av_frame_clone(given);
        if (!reference)
            return d->fail(QStringLiteral("There is not enough memory for frame %1.").arg(d->framesSent));
        const bool sent = d->sendFrame(reference);
        av_frame_free(&reference);
        return sent;
    }
    if (!d->freshFrame())
        return false;
    AVFrame* frame = d->frame;
    if (sws_scale(d->scaler, given->data, given->linesize, 0, given->height, frame->data, frame->linesize) < 0)
        return d->fail(QStringLiteral("Frame %1 cannot be converted.").arg(d->framesSent));
    return d->sendFrame(frame);
}

// Writes one audio packet unchanged except for its timestamps and stream number. The packet's
// stream is the track's number, not the file's: beside a video stream, track 0 is stream 1 of the
// file.
bool VideoEncoder::appendAudio(const VideoAudioPacket& i_Packet)
{
    if (d->failed)
        return false;
    if (!d->muxer || d->committed || i_Packet.stream < 0 || i_Packet.stream >= d->audioStreams.size()
        || !i_Packet.packet)
        return d->fail(QStringLiteral("The encoder takes no such audio packet."));
    // The muxer takes over the data of what it is given and the timestamps are rewritten, so this
    // works on a clone and leaves the caller's packet as it was.
    AVPacket* copy = av_packet_clone(i_Packet.packet.get());
    if (!copy)
        return d->fail(QStringLiteral("There is not enough memory for the audio."));
    AVStream* audioStream = d->audioStreams[i_Packet.stream];
    av_packet_rescale_ts(copy, d->audioTimeBases[i_Packet.stream], audioStream->time_base);
    copy->stream_index = audioStream->index;
    // The byte position belonged to the source file; -1 marks it as unknown in this one.
    copy->pos = -1;
    const int result = av_interleaved_write_frame(d->muxer, copy);
    av_packet_free(&copy);
    if (result < 0)
        return d->failFfmpeg(QStringLiteral("The file's audio cannot be written"), result);
    return true;
}

// Finishes the file: flushes the encoder, then writes the trailer, which needs the complete set of
// packets. If it returns false, the file must not be taken as whole, and error() tells why.
bool VideoEncoder::commit()
{
    if (d->failed)
        return false;
    if (!d->muxer || d->committed)
        return d->fail(QStringLiteral("The encoder is not open."));
    if (d->encoder && !d->finishVideo())
        return false;
    const int result = av_write_trailer(d->muxer);
    if (result < 0)
        return d->failFfmpeg(QStringLiteral("The file's index cannot be written"), result);
    // The last bytes may still be in the buffer, so the device can refuse them as late as here.
    // The I/O error and the device's text are therefore checked after the flush.
    avio_flush(d->io);
    if (d->io->error < 0)
        return d->failFfmpeg(QStringLiteral("The file cannot be written"), d->io->error);
    if (!d->device.problem.isEmpty())
        return d->fail(QStringLiteral("The file cannot be written (%1).").arg(d->device.problem));
    d->committed = true;
    if (d->encoder)
        d->addWarnings(true);
    // The counts, warnings and formats stay readable, as release() frees only the FFmpeg objects.
    d->release();
    return true;
}

void VideoEncoder::abort()
{
    // Makes later appends and commits fail, and keeps the destructor from aborting again.
    d->committed = true;
    d->release();
}

const VideoError& VideoEncoder::error() const
{
    return d->error;
}

QStringList VideoEncoder::warnings() const
{
    QStringList warnings;
    for (const QString& warning : {d->levelWarning, d->rateWarning})
        if (!warning.isEmpty())
            warnings.append(warning);
    return warnings;
}

// Counts the packets the encoder has given out, so it can lag behind the frames appended until
// commit() has drained the rest.
qint64 VideoEncoder::framesWritten() const
{
    return d->packetsWritten;
}

QString VideoEncoder::pixelFormat() const
{
    // Before a video is opened the format is NONE, which has no name, and the result is an empty
    // string.
    const char* name = av_get_pix_fmt_name(d->fileFormat);
    return name ? QString::fromLatin1(name) : QString();
}

const char* VideoEncoder::extension() const
{
    return VideoCodecs::Info(d->settings.codec).extension;
}

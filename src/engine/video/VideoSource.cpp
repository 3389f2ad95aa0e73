/*
 * Opens a video file through FFmpeg, decodes it on a thread of its own and hands out frames
 * numbered at a constant rate, with the sound packets of the same range beside them. Opening
 * already decodes the first frame, because the probe and the time origin come from it. After
 * start() the thread reads packets, places each decoded frame on a slot, holds it until the next
 * frame shows how long it lasts, and pushes it into a bounded queue that next() empties. One mutex
 * and one condition variable serve both sides: the thread waits for room, the caller for a frame,
 * the end or a stop. When next() returns false, problem() and error() tell a failure from a plain
 * end.
 */
#include "engine/video/VideoSource.h"

#include "engine/video/FfmpegSupport.h"
#include "engine/picture/PictureLoader.h"
#include "engine/platform/UsableProcessors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/timecode.h>
}

namespace {

// The size FFmpeg's reader starts with: 65536 bytes fetched from the device at a time.
constexpr int kIoBufferBytes = 64 * 1024;
// Audio packets kept from before the first frame while the file is opened;
// a file of more before its first frame is not interleaved for playing.
constexpr int kMaximumEarlyAudio = 4096;

// A video file is read through its own device alone: playlists, references
// and numbered picture files would make a demuxer open other files (or
// addresses) named inside the file, which no export may read.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    // A demuxer that asks for a second file gets this error in place of a context.
    return AVERROR(EPERM);
}

// The deleter of the shared audio packets. av_packet_free wants the address of a pointer and nulls
// it, which here touches the local copy alone.
void freePacket(AVPacket* io_Packet)
{
    av_packet_free(&io_Packet);
}

// FFmpeg's name functions return null for a value they have no name for.
QString colourName(const char* i_Name)
{
    return i_Name ? QString::fromLatin1(i_Name) : QStringLiteral("unknown");
}

QString formatName(int i_Format)
{
    const char* name = av_get_pix_fmt_name(AVPixelFormat(i_Format));
    return name ? QString::fromLatin1(name) : QStringLiteral("unknown");
}

// Gives for instance "1920 x 1080 (yuv420p)", for the message about a stream that changes mid-way.
QString sizeText(const QSize& i_Size, int i_Format)
{
    return QStringLiteral("%1 x %2 (%3)").arg(i_Size.width()).arg(i_Size.height()).arg(formatName(i_Format));
}

} // namespace

// All state of one source, kept apart so that FFmpeg's types stay out of the class's own
// functions. The fields fall into three groups: those set while opening, those shared under the
// mutex or as atomics, and those the decoding thread uses alone once start() has filled them in.
struct VideoSource::Data
{
    QString fileName;
    QFile file;
    // Reads through file, so it has to be released before file is destroyed.
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    int videoIndex = -1;
    // A position in this list is the "slot" of a sound stream. The probe's list is filled in the
    // same order, so one number serves both.
    QVector<int> audioIndices; // the file's stream of each probe.audio
    VideoProbe probe;
    AVRational timeBase{1, 1};
    // Replaced by fillProbe() once the rate is known; opening fails when it stays unknown, so the
    // 1/25 is not used for placing frames.
    AVRational frameDuration{1, 25}; // 1 / rate
    // In the video stream's time base. Slot 0 lies here, so a file whose times begin above zero
    // still starts at frame 0.
    int64_t origin = 0;              // the first frame's time
    int64_t declaredFrames = 0;      // frames the container lists
    QSize frameSize;
    int frameFormat = AV_PIX_FMT_NONE;
    // Decoded while opening; run() passes it on as the first frame unless it has jumped to a later
    // place.
    AVFrame* firstFrame = nullptr;
    // Sound packets met while looking for the first frame. They have already been read from the
    // file, so without this list their sound would be missing from an export that begins at frame
    // 0.
    QVector<AVPacket*> earlyAudio;

    // Between the decoding thread and the caller.
    std::thread reader;
    std::mutex mutex;
    // Signalled when a frame is added, when one is taken, at the end and on stop; both sides wait
    // on it, hence notify_all.
    std::condition_variable changed;
    std::deque<VideoFrame> queue;
    int capacity = 2;
    // No more frames will be queued. Those still in the queue are handed out first.
    bool ended = false;
    // Atomic because the reading loop checks it between packets without taking the mutex.
    std::atomic<bool> stopping{false};
    QVector<VideoAudioPacket> audio;
    Problem problem = Problem::None;
    VideoError error;
    std::atomic<qint64> repeated{0};
    std::atomic<qint64> dropped{0};

    // The decoding thread's own.
    VideoRange range;
    bool wantAudio = false;
    std::unique_ptr<VideoFrameConverter> converter; // where pictures are made
    bool started = false;
    VideoFrame held;
    // The slot the held frame was placed on; it can lie before the range after a jump to an
    // earlier keyframe.
    qint64 heldSlot = 0;
    qint64 heldEnd = 0; // the slot after the held frame's last
    // The first slot not yet given out. It starts at the range's first frame and only grows, so no
    // slot is given twice.
    qint64 nextSlot = 0;
    // Frames decoded since the start of the file, compared at the end with the number the
    // container lists.
    qint64 decoded = 0;
    qint64 lastSlot = -1; // the last slot a decoded frame fills
    // Decoding began in the middle of the file, so decoded says nothing about the whole file's
    // count.
    bool seeked = false;
    // The next decoded frame has to show whether the jump landed at or before the range.
    bool checkSeek = false;
    // The last slot of the range has been given. Reading may still go on for the sound.
    bool rangeDone = false;
    QVector<int64_t> audioStart; // per probe.audio, in its time base
    // The first time after the range, or AV_NOPTS_VALUE when the range runs to the end of the
    // file.
    QVector<int64_t> audioEnd;
    QVector<bool> audioDone;

    // The thread has to be joined before this runs. The format context goes before the I/O context
    // it reads through; with a custom I/O context FFmpeg leaves that one to the caller. The buffer
    // is freed through io because FFmpeg may have replaced the one first allocated.
    ~Data()
    {
        av_frame_free(&firstFrame);
        for (AVPacket* early : earlyAudio)
            av_packet_free(&early);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    void setError(Problem i_Problem, const QString& i_Reason)
    {
        problem = i_Problem;
        error = {QDir::toNativeSeparators(fileName), i_Reason};
    }
    void setFfmpegError(Problem i_Problem, const QString& i_What, int i_Code)
    {
        problem = i_Problem;
        error = VideoError::fromFfmpeg(QDir::toNativeSeparators(fileName), i_What, i_Code);
    }

    // -1 for a stream that is not one of the sound streams.
    int audioSlot(int i_FileStream) const { return audioIndices.indexOf(i_FileStream); }

    // The slot at the constant rate of a frame's time.
    qint64 slotOf(int64_t i_Time) const
    {
        // At 25 frames a second and a time base of 1/12800, time 1536 with origin 512 is 1024
        // ticks or 0.08 s, which gives slot 2. Rounding to the nearest slot absorbs the small
        // errors of coarse time bases.
        return av_rescale_q_rnd(i_Time - origin, timeBase, frameDuration,
                                AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    }

    bool openFile(int i_Threads);
    bool decodeFirstFrame();
    void fillProbe();
    void run();
    bool seekToRange();
    bool readFrames();
    bool receiveFrames();
    bool take(AVFrame* i_Frame);
    bool emitHeld(qint64 i_UpTo);
    // The held frame, whole, before the fault that ends the stream; false
    // when the range was done with it.
    bool emitHeldBeforeFault()
    {
        // A frame held for slot 4 with end 6 is given for slots 4 and 5; one without a length is
        // given for its own slot.
        if (!held.isNull())
            emitHeld(qMax(heldSlot + 1, heldEnd));
        // Cleared so that a later step cannot give the same frame again.
        held = VideoFrame();
        return !rangeDone;
    }
    bool push(const VideoFrame& i_Frame);
    void takeAudioPacket(AVPacket* i_Packet);
    void finish();
};

// Works from the outside in: the path, the device, the container, the streams, the decoder, the
// first frame. Each failing step sets problem and error and returns at once; what was allocated by
// then is released by the destructor of Data.
bool VideoSource::Data::openFile(int i_Threads)
{
    QuietFfmpegLog();
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists()) {
        setError(Problem::Missing, QStringLiteral("There is no such file."));
        return false;
    }
    if (!info.isFile()) {
        setError(Problem::NotAFile, QStringLiteral("It is not a file but a folder, pipe or device."));
        return false;
    }
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(Problem::Unreadable, QStringLiteral("It cannot be opened (%1).").arg(file.errorString()));
        return false;
    }
    // This must come from FFmpeg's allocator, since FFmpeg may free or reallocate the buffer
    // itself.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, static_cast<QIODevice*>(&file), ReadDevice, nullptr,
                                     SeekDevice)
                : nullptr;
    format = avformat_alloc_context();
    if (!io || !format) {
        // Without an I/O context nothing else owns the buffer. Where only the format context
        // failed, the buffer belongs to io and is freed with it.
        if (!io)
            av_free(buffer);
        setError(Problem::Unreadable, QStringLiteral("There is not enough memory to read it."));
        return false;
    }
    format->pb = io;
    // Set before the open, because a demuxer can ask for other files while it reads the header.
    format->io_open = refuseOpen;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const QByteArray url = fileName.toUtf8();
    int result = avformat_open_input(&format, url.constData(), nullptr, nullptr);
    if (result < 0) {
        format = nullptr; // freed by the failed open
        setFfmpegError(Problem::NotAVideo, QStringLiteral("It is not a video file FFmpeg can read"), result);
        return false;
    }

    // Sizes the container declares are checked before anything is decoded
    // (looking for the streams' details decodes a few frames).
    const qint64 maximumPixels = PictureLoader::MaximumPixels();
    const auto tooLarge = [&](int i_Width, int i_Height) {
        setError(Problem::TooLarge, QStringLiteral("Its frames are %1 x %2 pixels, more than NV Slicora can hold "
                                                   "(at most %3 million pixels).")
                                        .arg(i_Width)
                                        .arg(i_Height)
                                        .arg(maximumPixels / 1000000.0, 0, 'g', 3));
        return false;
    };
    // The product is taken in 64 bits: 65536 x 65536 would overflow an int and slip under the
    // limit. Cover pictures are checked too, as they are video streams here.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO
            && qint64(parameters->width) * qint64(parameters->height) > maximumPixels)
            return tooLarge(parameters->width, parameters->height);
    }
    // FFmpeg takes one dictionary per stream here. The limit goes to the decoders it opens for the
    // details, whose data may state another size than the container does.
    QVector<AVDictionary*> options(int(format->nb_streams), nullptr);
    for (AVDictionary*& streamOptions : options)
        av_dict_set_int(&streamOptions, "max_pixels", maximumPixels, 0);
    result = avformat_find_stream_info(format, options.data());
    // FFmpeg leaves the options it did not use in the dictionaries, and they remain the caller's
    // to free.
    for (AVDictionary*& streamOptions : options)
        av_dict_free(&streamOptions);
    if (result < 0) {
        setFfmpegError(Problem::NotAVideo, QStringLiteral("It is not a video file FFmpeg can read"), result);
        return false;
    }

    // The video: the first that is not a cover picture, the default stream
    // where there are several.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audioIndices.append(int(i));
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        // The first candidate is taken, and a default stream replaces it only if it is not a
        // default itself. With stream 0 plain and streams 2 and 3 both default, the choice goes
        // from 0 to 2 and stays there.
        if (videoIndex < 0 || ((stream->disposition & AV_DISPOSITION_DEFAULT)
                               && !(format->streams[videoIndex]->disposition & AV_DISPOSITION_DEFAULT)))
            videoIndex = int(i);
    }
    if (videoIndex < 0) {
        setError(Problem::NoVideoStream, audioIndices.isEmpty() ? QStringLiteral("It holds no video stream.")
                                                                : QStringLiteral("It holds sound but no video stream."));
        return false;
    }
    AVStream* stream = format->streams[videoIndex];
    const AVCodecParameters* parameters = stream->codecpar;
    // Checked again because looking for the details can fill in or change the size.
    if (qint64(parameters->width) * qint64(parameters->height) > maximumPixels)
        return tooLarge(parameters->width, parameters->height);
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        // A codec FFmpeg does not know is named by the file's tag for it.
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        // The tag is used only when the codec is unknown and a tag exists; otherwise FFmpeg's own
        // name for the codec is the better text.
        const QString name = parameters->codec_id != AV_CODEC_ID_NONE || !parameters->codec_tag
            ? QString::fromLatin1(avcodec_get_name(parameters->codec_id))
            : QString::fromLatin1(av_fourcc_make_string(tag, parameters->codec_tag)).trimmed();
        setError(Problem::Undecodable, QStringLiteral("Its video is in a codec FFmpeg cannot decode (%1).").arg(name));
        return false;
    }
    decoder = avcodec_alloc_context3(codec);
    packet = av_packet_alloc();
    if (!decoder || !packet || avcodec_parameters_to_context(decoder, parameters) < 0) {
        setError(Problem::Unreadable, QStringLiteral("There is not enough memory to read it."));
        return false;
    }
    // Lets the decoder interpret packet times, from which the frames' best-effort times follow.
    decoder->pkt_timebase = stream->time_base;
    // 0 leaves the number to FFmpeg, which goes by the processors; DecoderThreads() returns 0 for
    // that purpose.
    decoder->thread_count = qMax(0, i_Threads);
    decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    AVDictionary* decoderOptions = nullptr;
    av_dict_set_int(&decoderOptions, "max_pixels", maximumPixels, 0);
    result = avcodec_open2(decoder, codec, &decoderOptions);
    av_dict_free(&decoderOptions);
    if (result < 0) {
        setFfmpegError(Problem::Undecodable,
                       QStringLiteral("Its video (%1) cannot be decoded").arg(QString::fromLatin1(codec->name)),
                       result);
        return false;
    }
    timeBase = stream->time_base;
    return decodeFirstFrame();
}

// Feeds packets until the decoder gives one frame, then checks that frame and fills the probe. A
// decoder may need many packets first, so receiving is tried before each read.
bool VideoSource::Data::decodeFirstFrame()
{
    firstFrame = av_frame_alloc();
    if (!firstFrame) {
        setError(Problem::Unreadable, QStringLiteral("There is not enough memory to read it."));
        return false;
    }
    bool flushing = false;
    for (;;) {
        int result = avcodec_receive_frame(decoder, firstFrame);
        if (result >= 0)
            break;
        if (result == AVERROR_EOF) {
            setError(Problem::NoFrames, QStringLiteral("Its video stream holds no frame."));
            return false;
        }
        if (result != AVERROR(EAGAIN)) {
            setFfmpegError(Problem::Damaged, QStringLiteral("Its first frame cannot be decoded"), result);
            return false;
        }
        // The decoder has been told that no more packets come, so asking for more means there is
        // no frame.
        if (flushing) {
            setError(Problem::NoFrames, QStringLiteral("Its video stream holds no frame."));
            return false;
        }
        result = av_read_frame(format, packet);
        if (result == AVERROR_EOF) {
            // An empty packet makes the decoder give out the frames it still keeps back; a file of
            // one frame may need this.
            flushing = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        if (result < 0) {
            setFfmpegError(Problem::CutShort, QStringLiteral("It ends before its first frame"), result);
            return false;
        }
        if (packet->stream_index == videoIndex) {
            result = avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            if (result < 0 && result != AVERROR(EAGAIN)) {
                setFfmpegError(Problem::Damaged, QStringLiteral("Its first frame cannot be decoded"), result);
                return false;
            }
        } else if (audioIndices.contains(packet->stream_index) && earlyAudio.size() < kMaximumEarlyAudio) {
            earlyAudio.append(av_packet_clone(packet));
            av_packet_unref(packet);
        } else {
            av_packet_unref(packet);
        }
    }
    frameSize = QSize(firstFrame->width, firstFrame->height);
    frameFormat = firstFrame->format;
    // The decoded frame counts, not the container's word: the two can differ.
    if (qint64(frameSize.width()) * frameSize.height() > PictureLoader::MaximumPixels()) {
        setError(Problem::TooLarge, QStringLiteral("Its frames are %1 x %2 pixels, more than NV Slicora can hold.")
                                        .arg(frameSize.width())
                                        .arg(frameSize.height()));
        return false;
    }
    // Refuses an empty frame, a format FFmpeg has no description of, and hardware formats, whose
    // pixels do not lie in ordinary memory.
    if (frameSize.isEmpty() || !av_pix_fmt_desc_get(AVPixelFormat(frameFormat))
        || (av_pix_fmt_desc_get(AVPixelFormat(frameFormat))->flags & AV_PIX_FMT_FLAG_HWACCEL)) {
        setError(Problem::Undecodable, QStringLiteral("Its frames come out in a form NV Slicora cannot use."));
        return false;
    }
    const int64_t time = firstFrame->best_effort_timestamp;
    // A first frame without a time puts the origin at 0.
    origin = time == AV_NOPTS_VALUE ? 0 : time;
    fillProbe();
    // Slots are computed from the rate, so without one no frame could be placed.
    if (!probe.rate.isValid()) {
        setError(Problem::NotAVideo, QStringLiteral("It does not say at what rate its frames are played."));
        return false;
    }
    return true;
}

// Needs the first decoded frame and its checked format. Besides the probe it sets frameDuration
// and declaredFrames, which the placing of frames and the final check rely on.
void VideoSource::Data::fillProbe()
{
    const AVStream* stream = format->streams[videoIndex];
    const AVCodecParameters* parameters = stream->codecpar;
    probe.format = QString::fromLatin1(format->iformat->name);
    probe.codec = QString::fromLatin1(avcodec_get_name(parameters->codec_id));
    probe.size = frameSize;
    probe.pixelFormat = formatName(frameFormat);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(frameFormat));
    probe.bitDepth = descriptor->comp[0].depth;
    probe.alpha = descriptor->flags & AV_PIX_FMT_FLAG_ALPHA;
    // The frame's tags, or the container's where the codec says nothing.
    const auto pick = [](int i_Frame, int i_Container, int i_Unknown) {
        return i_Frame != i_Unknown ? i_Frame : i_Container;
    };
    probe.matrix = colourName(av_color_space_name(
        AVColorSpace(pick(firstFrame->colorspace, parameters->color_space, AVCOL_SPC_UNSPECIFIED))));
    probe.range = colourName(
        av_color_range_name(AVColorRange(pick(firstFrame->color_range, parameters->color_range, AVCOL_RANGE_UNSPECIFIED))));
    probe.primaries = colourName(av_color_primaries_name(
        AVColorPrimaries(pick(firstFrame->color_primaries, parameters->color_primaries, AVCOL_PRI_UNSPECIFIED))));
    probe.transfer = colourName(av_color_transfer_name(
        AVColorTransferCharacteristic(pick(firstFrame->color_trc, parameters->color_trc, AVCOL_TRC_UNSPECIFIED))));

    // FFmpeg weighs the container's rate against the codec's; the average is the fallback when it
    // has no answer.
    AVRational rate = av_guess_frame_rate(format, const_cast<AVStream*>(stream), firstFrame);
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        // Brings the rate to its lowest terms: 50000/2000 becomes 25/1, and a frame then lasts
        // 1/25 s.
        av_reduce(&rate.num, &rate.den, rate.num, rate.den, INT_MAX);
        probe.rate = {rate.num, rate.den};
        frameDuration = av_inv_q(rate);
    }
    const AVRational average = stream->avg_frame_rate;
    // An average of 24 against a rate of 25 is 4 % off and counts as variable. 30000/1001 against
    // 30 differs by 0.000999, just under the limit, and counts as constant.
    probe.variableRate = average.num > 0 && average.den > 0 && rate.num > 0
        && std::abs(av_q2d(average) / av_q2d(rate) - 1.0) > 0.001;
    // The video stream's own length comes first; the file's may be that of a longer sound stream.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        probe.duration = double(stream->duration) * av_q2d(stream->time_base);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        probe.duration = double(format->duration) / AV_TIME_BASE;
    declaredFrames = stream->nb_frames > 0 ? stream->nb_frames : 0;
    probe.frameCountDeclared = declaredFrames > 0;
    // With a variable rate the listed frames are not the slots given out, so the count comes from
    // the duration: 10 s at 25 frames a second make 250.
    if (declaredFrames > 0 && !probe.variableRate)
        probe.frameCount = declaredFrames;
    else
        probe.frameCount = qint64(std::llround(probe.duration * probe.rate.value()));

    // The timecode: the stream's, the file's, or a timecode track's.
    const AVDictionaryEntry* timecode = av_dict_get(stream->metadata, "timecode", nullptr, 0);
    if (!timecode)
        timecode = av_dict_get(format->metadata, "timecode", nullptr, 0);
    for (unsigned i = 0; !timecode && i < format->nb_streams; ++i)
        timecode = av_dict_get(format->streams[i]->metadata, "timecode", nullptr, 0);
    if (timecode)
        probe.timecode = QString::fromUtf8(timecode->value);

    // Keeps the order of audioIndices, on which the slot numbers depend.
    for (int index : qAsConst(audioIndices)) {
        const AVStream* audioStream = format->streams[index];
        VideoAudioStream audio;
        audio.index = index;
        audio.codec = QString::fromLatin1(avcodec_get_name(audioStream->codecpar->codec_id));
        audio.channels = audioStream->codecpar->ch_layout.nb_channels;
        audio.sampleRate = audioStream->codecpar->sample_rate;
        if (const AVDictionaryEntry* language = av_dict_get(audioStream->metadata, "language", nullptr, 0))
            audio.language = QString::fromUtf8(language->value);
        probe.audio.append(audio);
    }
}

// The body of the decoding thread. Each way out passes through finish(), without which next()
// would wait for ever.
void VideoSource::Data::run()
{
    nextSlot = range.first;
    if (range.first > 0 && !seekToRange()) {
        finish();
        return;
    }
    if (firstFrame) {
        AVFrame* frame = firstFrame;
        // Cleared before the frame is handed on, so that the destructor does not free it as well.
        firstFrame = nullptr;
        if (!take(frame)) {
            finish();
            return;
        }
    }
    readFrames();
    finish();
}

// Goes to the keyframe before the range instead of decoding everything
// before it. Where the demuxer lands after the range's start, decoding
// starts over from the first frame.
bool VideoSource::Data::seekToRange()
{
    // Frame 100 at 25 frames a second and a time base of 1/12800 lies 51200 ticks after the
    // origin.
    const int64_t target = origin + av_rescale_q(range.first, frameDuration, timeBase);
    if (av_seek_frame(format, videoIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        return true; // decoded from the start instead
    // The decoder still holds frames and references from the old position, which must not mix with
    // the packets read next.
    avcodec_flush_buffers(decoder);
    av_frame_free(&firstFrame);
    for (AVPacket* early : earlyAudio)
        av_packet_free(&early);
    earlyAudio.clear();
    seeked = true;
    checkSeek = true;
    return true;
}

// Reads packets in file order, sends video to the decoder and keeps the sound. False means a
// failure or a stop; true means the range or the file is done, and finish() judges whether that
// was enough.
bool VideoSource::Data::readFrames()
{
    for (;;) {
        if (stopping.load())
            return false;
        // Sound often lies later in the file than the pictures it belongs to, so reading goes on
        // until each sound stream has a packet at or past its end.
        if (rangeDone && (!wantAudio || !audioDone.contains(false)))
            return true;
        const int result = av_read_frame(format, packet);
        if (result == AVERROR_EOF) {
            if (rangeDone)
                return true;
            // Drains the frames the decoder keeps back; without this the last ones would be lost.
            avcodec_send_packet(decoder, nullptr);
            if (!receiveFrames())
                return false;
            if (held.isNull())
                return true;
            // The last frame lasts as long as it says, one frame at least.
            return emitHeld(qMax(heldSlot + 1, heldEnd));
        }
        if (result < 0) {
            // A fault behind the last frame asked for does not matter to this range, so it is not
            // reported.
            if (rangeDone || !emitHeldBeforeFault())
                return true;
            setFfmpegError(Problem::CutShort,
                           QStringLiteral("The file is cut short or damaged after frame %1").arg(nextSlot - 1), result);
            return false;
        }
        if (packet->stream_index == videoIndex && !rangeDone) {
            // A decoder that wants its frames taken first gets the packet
            // again after.
            int sent = avcodec_send_packet(decoder, packet);
            // receiveFrames() makes room by taking the waiting frames. Eight tries bound the loop
            // should the decoder go on refusing.
            for (int again = 0; sent == AVERROR(EAGAIN) && again < 8 && receiveFrames() && !rangeDone; ++again)
                sent = avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            // The loop above may have ended because receiving failed or a stop came; an error set
            // there must not be overwritten below.
            if (problem != Problem::None || stopping.load())
                return false;
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                emitHeldBeforeFault();
                setFfmpegError(Problem::Damaged, QStringLiteral("Frame %1 cannot be decoded").arg(nextSlot), sent);
                return false;
            }
            if (!receiveFrames())
                return false;
        } else if (wantAudio && audioSlot(packet->stream_index) >= 0) {
            takeAudioPacket(packet);
            av_packet_unref(packet);
        } else {
            av_packet_unref(packet);
        }
    }
}

// Takes all frames the decoder has ready. True also when there were none, as the decoder then just
// wants the next packet.
bool VideoSource::Data::receiveFrames()
{
    for (;;) {
        // A new frame for each round, because take() keeps it beyond this call.
        AVFrame* frame = av_frame_alloc();
        if (!frame) {
            setError(Problem::Damaged, QStringLiteral("There is not enough memory to decode frame %1.").arg(nextSlot));
            return false;
        }
        const int result = avcodec_receive_frame(decoder, frame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            av_frame_free(&frame);
            return true;
        }
        if (result < 0) {
            av_frame_free(&frame);
            emitHeldBeforeFault();
            setFfmpegError(Problem::Damaged, QStringLiteral("Frame %1 cannot be decoded").arg(nextSlot), result);
            return false;
        }
        if (!take(frame))
            return false;
        if (rangeDone)
            return true;
    }
}

// Places a decoded frame at the constant rate: the held frame is shown up to
// this one's slot (repeated where there is a gap), and a frame that falls
// on the held one's slot replaces it (the held one is dropped).
bool VideoSource::Data::take(AVFrame* i_Frame)
{
    const int64_t time = i_Frame->best_effort_timestamp;
    // A frame without a time follows the held one directly, or takes the next slot due when none
    // is held.
    const qint64 slot = time == AV_NOPTS_VALUE ? (held.isNull() ? nextSlot : heldSlot + 1) : slotOf(time);
    const QSize size(i_Frame->width, i_Frame->height);
    const int pixelFormat = i_Frame->format;
    if (size != frameSize || pixelFormat != frameFormat) {
        // The frames before it are whole: they are given first.
        if (!held.isNull() && !emitHeld(qMax(slot, heldSlot + 1))) {
            av_frame_free(&i_Frame);
            return false;
        }
        setError(Problem::SizeChanged, QStringLiteral("Frame %1 is %2, the frames before it are %3: the stream "
                                                      "changes size mid-way.")
                                           .arg(slot)
                                           .arg(sizeText(size, pixelFormat), sizeText(frameSize, frameFormat)));
        av_frame_free(&i_Frame);
        return false;
    }
    ++decoded;
    const int64_t duration = i_Frame->pkt_duration;
    // A frame on slot 3 that lasts two slots has end 5, so the stream reaches slot 4. Without a
    // time or a length, one slot is assumed.
    const qint64 end = time == AV_NOPTS_VALUE || duration <= 0 ? slot + 1 : slotOf(time + duration);
    VideoFrame frame(i_Frame, slot);
    lastSlot = qMax(lastSlot, qMax(slot, end - 1));
    // Checked once, on the first frame after the jump. For a range from 100, a frame on slot 96 is
    // fine, as emitHeld() skips the slots before 100; one on slot 104 means 100 to 103 were
    // missed.
    if (checkSeek) {
        checkSeek = false;
        if (slot > range.first) {
            // Landed past the start: decode from the first frame instead.
            if (av_seek_frame(format, videoIndex, origin, AVSEEK_FLAG_BACKWARD) < 0) {
                setError(Problem::Damaged, QStringLiteral("Frame %1 cannot be reached.").arg(range.first));
                return false;
            }
            avcodec_flush_buffers(decoder);
            // Decoding now covers the whole file again, so the frame count starts anew and can be
            // checked at the end.
            seeked = false;
            decoded = 0;
            return true;
        }
    }
    if (held.isNull()) {
        held = frame;
        heldSlot = slot;
        heldEnd = end;
        return true;
    }
    // With frames on slots 5 and 5, or 5 and then 4, the later one is shown on slot 5. A loss
    // before the range is not counted, since nobody would have seen that frame.
    if (slot <= heldSlot) {
        if (heldSlot >= range.first)
            dropped.fetch_add(1);
        held = frame.renumbered(heldSlot);
        heldEnd = qMax(heldEnd, end);
        return true;
    }
    // A frame held on slot 5 and a new one on slot 8 give slots 5, 6 and 7 from the held frame,
    // two of them counted as repeated.
    if (!emitHeld(slot))
        return false;
    held = frame;
    heldSlot = slot;
    heldEnd = end;
    return true;
}

// Gives the held frame for the slots before i_UpTo that are still to come.
bool VideoSource::Data::emitHeld(qint64 i_UpTo)
{
    // Begins at the later of the two, so slots already given and slots before the range are passed
    // over.
    for (qint64 slot = qMax(heldSlot, nextSlot); slot < i_UpTo; ++slot) {
        if (!range.toEnd() && slot > range.last) {
            rangeDone = true;
            return true;
        }
        if (slot >= range.first) {
            if (slot > heldSlot)
                repeated.fetch_add(1);
            // Once for all the slots it is shown in.
            if (converter && held.picture().isNull()) {
                // Stored in the held frame, so that the repeats pushed after it share one picture.
                held.setPicture(converter->toImage(held));
                if (held.picture().isNull()) {
                    setError(Problem::NoMemory,
                             QStringLiteral("There is not enough memory for the picture of frame %1.").arg(slot));
                    return false;
                }
            }
            if (!push(held.renumbered(slot)))
                return false;
        }
        nextSlot = slot + 1;
    }
    // With a range ending at 9, giving slot 9 sets nextSlot to 10 and ends the range here, without
    // waiting for another frame to be decoded.
    if (!range.toEnd() && nextSlot > range.last)
        rangeDone = true;
    return true;
}

// Blocks while the queue is full, which keeps the decoder from running ahead of the caller and
// filling the memory. False means stopped, and the frame is not queued.
bool VideoSource::Data::push(const VideoFrame& i_Frame)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return int(queue.size()) < capacity || stopping.load(); });
    if (stopping.load())
        return false;
    queue.push_back(i_Frame);
    changed.notify_all();
    return true;
}

// Keeps a copy of a packet that begins inside the range; the given packet stays the caller's.
// start() calls this before the thread exists, the decoding thread afterwards.
void VideoSource::Data::takeAudioPacket(AVPacket* i_Packet)
{
    const int slot = audioSlot(i_Packet->stream_index);
    // The decoding time stands in where a packet has no presentation time; with neither it cannot
    // be placed and is left out.
    const int64_t time = i_Packet->pts != AV_NOPTS_VALUE ? i_Packet->pts : i_Packet->dts;
    if (time == AV_NOPTS_VALUE || time < audioStart[slot])
        return;
    // The first packet at or past the end closes the stream. A range that runs to the end has no
    // such time, so its sound is read until the file ends.
    if (audioEnd[slot] != AV_NOPTS_VALUE && time >= audioEnd[slot]) {
        audioDone[slot] = true;
        return;
    }
    AVPacket* copy = av_packet_clone(i_Packet);
    if (!copy)
        return;
    // Moves the range's start to time 0: with a start of 96000, a packet at 97024 becomes 1024.
    const int64_t shift = audioStart[slot];
    if (copy->pts != AV_NOPTS_VALUE)
        copy->pts -= shift;
    if (copy->dts != AV_NOPTS_VALUE)
        copy->dts -= shift;
    // From here on the packet carries its position in probe.audio, not the file's stream number.
    copy->stream_index = slot;
    std::lock_guard<std::mutex> lock(mutex);
    audio.append({slot, std::shared_ptr<AVPacket>(copy, freePacket)});
}

void VideoSource::Data::finish()
{
    // A stream read to its end without a failure must hold every frame
    // it declares.
    if (problem == Problem::None && !stopping.load() && !rangeDone) {
        // The listed count can be checked only when the whole file was decoded; after a jump the
        // last slot reached has to do.
        const bool counted = !seeked && declaredFrames > 0;
        const bool shortOfCount = counted && decoded < declaredFrames;
        // One frame of tolerance, since the count may be rounded from the duration. With 250
        // frames expected, ending on slot 248 passes and ending on slot 247 is cut short.
        const bool shortOfDuration = !counted && probe.frameCount > 0 && lastSlot + 1 < probe.frameCount - 1;
        if (shortOfCount || shortOfDuration)
            setError(Problem::CutShort, QStringLiteral("The file is cut short: it ends after frame %1 of the %2 "
                                                       "it declares.")
                                            .arg(lastSlot)
                                            .arg(probe.frameCount));
        else if (lastSlot < range.first)
            setError(Problem::NoFrames, QStringLiteral("It has no frame %1: its last frame is %2.")
                                            .arg(range.first)
                                            .arg(lastSlot));
    }
    held = VideoFrame();
    std::lock_guard<std::mutex> lock(mutex);
    // Set after any error, so a caller that sees the end through next() finds the reason already
    // there.
    ended = true;
    changed.notify_all();
}

// 1920 x 1080 in yuv420p takes 3110400 bytes; a format without a known size is reckoned at
// 16588800 for the same picture.
qint64 DecodedFrameBytes(const VideoProbe& i_Probe)
{
    const AVPixelFormat format = av_get_pix_fmt(i_Probe.pixelFormat.toLatin1().constData());
    const int bytes = format == AV_PIX_FMT_NONE
        ? -1
        : av_image_get_buffer_size(format, i_Probe.size.width(), i_Probe.size.height(), 1);
    // A format without a size of its own counts as 16 bits for each of four components.
    return bytes > 0 ? bytes : 8 * qint64(i_Probe.size.width()) * i_Probe.size.height();
}

// The bytes the decoder's frames may take: a decoding thread holds about one
// and a half frames of its own. Frames of common sizes fit as many threads as
// there are cores; very large ones get fewer, down to one.
constexpr qint64 kDecoderBytes = qint64(384) << 20;

// The limit divided by one and a half frames. 7680 x 4320 in yuv420p10le is 99532800 bytes a
// frame, so two threads fit; 1920 x 1080 in yuv420p allows 86, which on a machine with 16
// processors gives 0, FFmpeg's own choice.
int DecoderThreads(const VideoProbe& i_Probe)
{
    const qint64 fitting = kDecoderBytes * 2 / (3 * qMax<qint64>(1, DecodedFrameBytes(i_Probe)));
    return fitting >= UsableProcessors() ? 0 : int(qMax<qint64>(1, fitting));
}

VideoSource::VideoSource()
    : d(std::make_unique<Data>())
{
}

VideoSource::~VideoSource()
{
    // Must come before the join: the thread may be waiting for room in the queue, and no one would
    // take a frame any more.
    stop();
    if (d->reader.joinable())
        d->reader.join();
}

// Returns null on failure, with the reason in those of o_Error and o_Problem that were given; on
// success both are reset. The thread is not started here.
std::unique_ptr<VideoSource> VideoSource::Open(const QString& i_FileName, VideoError* o_Error, Problem* o_Problem,
                                               int i_DecoderThreads)
{
    std::unique_ptr<VideoSource> source(new VideoSource());
    source->d->fileName = i_FileName;
    const bool opened = source->d->openFile(i_DecoderThreads);
    if (o_Problem)
        *o_Problem = source->d->problem;
    if (!opened) {
        if (o_Error)
            *o_Error = source->d->error;
        return nullptr;
    }
    if (o_Error)
        *o_Error = VideoError();
    return source;
}

const VideoProbe& VideoSource::probe() const
{
    return d->probe;
}

// The result belongs to the open file and lives no longer than this source. i_Stream counts in
// probe.audio; outside it the result is null.
const AVCodecParameters* VideoSource::audioParameters(int i_Stream) const
{
    if (i_Stream < 0 || i_Stream >= d->audioIndices.size())
        return nullptr;
    return d->format->streams[d->audioIndices[i_Stream]]->codecpar;
}

void VideoSource::audioTimeBase(int i_Stream, int* o_Numerator, int* o_Denominator) const
{
    const AVRational base = i_Stream >= 0 && i_Stream < d->audioIndices.size()
        ? d->format->streams[d->audioIndices[i_Stream]]->time_base
        : AVRational{1, 1};
    *o_Numerator = base.num;
    *o_Denominator = base.den;
}

// Works once; later calls change nothing. Everything the thread reads is set up before it is
// created, so none of it needs the lock.
void VideoSource::start(const VideoRange& i_Range, int i_LookAhead, bool i_Audio, int i_PictureThreads)
{
    if (d->started)
        return;
    d->started = true;
    if (i_PictureThreads > 0)
        d->converter = std::make_unique<VideoFrameConverter>(i_PictureThreads);
    d->range = i_Range;
    // At least one place, as a queue without room would leave push() waiting for ever.
    d->capacity = qMax(1, i_LookAhead);
    d->wantAudio = i_Audio && !d->audioIndices.isEmpty();
    // Audio of the frames taken: from the first's time to the end of the
    // last, whole packets.
    const double originSeconds = double(d->origin) * av_q2d(d->timeBase);
    for (int index : qAsConst(d->audioIndices)) {
        const AVRational base = d->format->streams[index]->time_base;
        const auto at = [&](qint64 i_Frame) {
            // Frame 50 at 25 frames a second is 2 s after the origin, which is 96000 in a time
            // base of 1/48000.
            return int64_t(std::llround((originSeconds + double(i_Frame) / d->probe.rate.value()) / av_q2d(base)));
        };
        d->audioStart.append(at(i_Range.first));
        // The end is the start of the frame after the last: for frames 50 to 74 that is frame 75,
        // or 144000 in the same time base.
        d->audioEnd.append(i_Range.toEnd() ? AV_NOPTS_VALUE : at(i_Range.last + 1));
        d->audioDone.append(false);
    }
    // These packets come from the beginning of the file and so are of use only to a range that
    // starts there.
    if (d->wantAudio && i_Range.first == 0) {
        for (AVPacket* early : qAsConst(d->earlyAudio))
            d->takeAudioPacket(early);
    }
    for (AVPacket* early : d->earlyAudio)
        av_packet_free(&early);
    d->earlyAudio.clear();
    // The thread borrows the data; the destructor joins it before the data goes.
    Data* data = d.get();
    d->reader = std::thread([data] { data->run(); });
}

// Waits for the next frame in order. False before start(), after stop(), and once the decoding has
// ended and the queue is empty.
bool VideoSource::next(VideoFrame* o_Frame)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    if (!d->started)
        return false;
    d->changed.wait(lock, [this] { return !d->queue.empty() || d->ended || d->stopping.load(); });
    if (d->queue.empty() || d->stopping.load())
        return false;
    *o_Frame = d->queue.front();
    d->queue.pop_front();
    // Wakes the decoding thread if it waits for room.
    d->changed.notify_all();
    return true;
}

// Hands over the packets gathered so far without waiting, and leaves an empty list. Some may
// arrive after the last frame, so the list has to be asked for once more when next() has returned
// false.
QVector<VideoAudioPacket> VideoSource::takeAudio()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    QVector<VideoAudioPacket> packets;
    packets.swap(d->audio);
    return packets;
}

// Drops the queued frames and wakes both sides, but does not wait for the thread; the destructor
// does. The flag is set under the lock, so a thread about to wait cannot miss the signal.
void VideoSource::stop()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->stopping.store(true);
    d->queue.clear();
    d->changed.notify_all();
}

VideoSource::Problem VideoSource::problem() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->problem;
}

const VideoError& VideoSource::error() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->error;
}

qint64 VideoSource::repeatedFrames() const
{
    return d->repeated.load();
}

// A snapshot: the decoding thread may add a frame right after.
int VideoSource::queuedFrames() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return int(d->queue.size());
}

qint64 VideoSource::droppedFrames() const
{
    return d->dropped.load();
}

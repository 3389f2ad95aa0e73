/*
 * Makes test clips with FFmpeg out of computed pictures and a 440 Hz tone, and reads video files
 * back in two ways. Make sends each ClipFrame through pictureFrame to an encoder and on to the
 * muxer, with blocks of audio written in between; a Writer holds all of that state and releases it
 * on every way out. Read only demuxes and reports what the packets and stream headers say, while
 * DecodedPictures runs the program's own VideoSource and converter. Errors travel as text: an
 * empty string from Make means that the clip was written.
 */
#include "support/EngineVideoClips.h"

#include "engine/video/VideoFrame.h"
#include "engine/video/VideoSource.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace VideoClips {

namespace {

// av_strerror fills the buffer with a generic text even for a code it does not know, so its result
// needs no check.
QString ffmpegText(int i_Code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(i_Code, text, sizeof(text));
    return QString::fromUtf8(text);
}

// Owns what Make opens, so that Make can return at any step without cleaning up. The streams
// belong to the muxer and are freed with it, which is why the destructor does not touch them.
struct Writer
{
    AVFormatContext* muxer = nullptr;
    QVector<AVCodecContext*> encoders; // video encoders, one per frame size
    AVStream* video = nullptr;
    QVector<AVStream*> audio;
    AVCodecContext* audioEncoder = nullptr;
    QString problem;

    ~Writer()
    {
        for (AVCodecContext*& encoder : encoders)
            avcodec_free_context(&encoder);
        avcodec_free_context(&audioEncoder);
        // The output file is closed before the context that points to it is freed. The muxer is
        // still null when its allocation failed, and pb is null until avio_open has succeeded.
        if (muxer && muxer->pb)
            avio_closep(&muxer->pb);
        avformat_free_context(muxer);
    }

    // Keeps the first problem and ignores later ones, which are usually its consequences. It
    // returns false in every case, so that a caller can report and leave in one statement.
    bool fail(const QString& i_What, int i_Code = 0)
    {
        if (problem.isEmpty())
            problem = i_Code ? i_What + QStringLiteral(": ") + ffmpegText(i_Code) : i_What;
        return false;
    }

    // Make calls this once for the clip's size and again where the size changes. The result stays
    // owned by encoders; null means that problem has been set.
    AVCodecContext* openVideo(const Clip& i_Clip, const QSize& i_Size)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(i_Clip.codec.toLatin1().constData());
        if (!codec) {
            fail(QStringLiteral("no encoder ") + i_Clip.codec);
            return nullptr;
        }
        AVCodecContext* encoder = avcodec_alloc_context3(codec);
        // Appended before it is configured and opened, so the destructor also frees an encoder
        // that fails to open.
        encoders.append(encoder);
        encoder->width = i_Size.width();
        encoder->height = i_Size.height();
        encoder->pix_fmt = av_get_pix_fmt(i_Clip.pixelFormat.toLatin1().constData());
        // At a constant rate one tick is one frame, so a frame's pts is simply its index: a rate
        // of 30000/1001 gives ticks of 1001/30000 s. With explicit times a tick is a millisecond.
        encoder->time_base = i_Clip.milliseconds.isEmpty() ? AVRational{i_Clip.rate.denominator, i_Clip.rate.numerator}
                                                           : AVRational{1, 1000};
        encoder->framerate = AVRational{i_Clip.rate.numerator, i_Clip.rate.denominator};
        encoder->gop_size = 12;
        encoder->colorspace = AVColorSpace(i_Clip.matrix);
        encoder->color_range = AVColorRange(i_Clip.range);
        // Some containers keep the codec's headers in the file header instead of in the packets.
        // The flag has to be set before avcodec_open2, which is when the encoder produces them.
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (i_Clip.codec == QLatin1String("libx264"))
            av_dict_set(&options, "preset", "veryfast", 0);
        if (i_Clip.codec == QLatin1String("mjpeg")) {
            // Encodes at a fixed quantiser of 2 instead of towards a bit rate; global_quality is
            // counted in lambda units, hence the factor.
            encoder->flags |= AV_CODEC_FLAG_QSCALE;
            encoder->global_quality = FF_QP2LAMBDA * 2;
        }
        const int result = avcodec_open2(encoder, codec, &options);
        // avcodec_open2 takes out the options it used and leaves the others in the dictionary, so
        // it is freed whether or not opening worked.
        av_dict_free(&options);
        if (result < 0) {
            fail(QStringLiteral("video encoder"), result);
            return nullptr;
        }
        return encoder;
    }

    // Sends one frame and writes every packet the encoder has ready, which may be none or several.
    // A null frame starts draining: the encoder then gives out all it held back and takes no more
    // frames.
    bool write(AVCodecContext* i_Encoder, AVStream* i_Stream, AVFrame* i_Frame)
    {
        int result = avcodec_send_frame(i_Encoder, i_Frame);
        // One audio encoder serves every stream; it is drained once.
        if (!i_Frame && result == AVERROR_EOF)
            return true;
        if (result < 0)
            return fail(QStringLiteral("send frame"), result);
        AVPacket* packet = av_packet_alloc();
        while ((result = avcodec_receive_packet(i_Encoder, packet)) >= 0) {
            // The encoder counts in its own ticks, but avformat_write_header may have given the
            // stream another time base. With 25 fps and a stream base of 1/12800, pts 3 becomes
            // 1536.
            av_packet_rescale_ts(packet, i_Encoder->time_base, i_Stream->time_base);
            packet->stream_index = i_Stream->index;
            // The muxer takes over the packet's reference and leaves the packet blank, so the next
            // receive can reuse it without an unref.
            result = av_interleaved_write_frame(muxer, packet);
            if (result < 0) {
                av_packet_free(&packet);
                return fail(QStringLiteral("write"), result);
            }
        }
        av_packet_free(&packet);
        // EAGAIN (the encoder wants another frame) and EOF (it is drained) are the normal ends of
        // the loop; any other code is a failure.
        return result == AVERROR(EAGAIN) || result == AVERROR_EOF || fail(QStringLiteral("receive"), result);
    }
};

// The frame in i_Format, made YUV with the matrix and range a reader is
// to use for it: the tagged ones, else BT.709 for HD and BT.601 for SD.
AVFrame* pictureFrame(const QImage& i_Picture, AVPixelFormat i_Format, int i_Matrix, int i_Range)
{
    // The caller owns the frame and must set its pts. Format and size have to be filled in before
    // av_frame_get_buffer, which works out the planes from them.
    AVFrame* frame = av_frame_alloc();
    frame->format = i_Format;
    frame->width = i_Picture.width();
    frame->height = i_Picture.height();
    av_frame_get_buffer(frame, 0);
    // Both sizes are equal, so the scaler only converts colours and subsamples chroma.
    // AV_PIX_FMT_RGB32 is a native-endian 32-bit pixel, the same layout as QImage::Format_RGB32.
    SwsContext* scaler = sws_getContext(frame->width, frame->height, AV_PIX_FMT_RGB32, frame->width, frame->height,
                                        i_Format, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                        nullptr, nullptr);
    // One side is enough: 1280 x 534 counts as HD, 720 x 576 as SD.
    const bool hd = i_Picture.width() >= 1280 || i_Picture.height() >= 720;
    const int matrix = i_Matrix == AVCOL_SPC_UNSPECIFIED ? (hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M) : i_Matrix;
    // The YUVJ formats mean full range by themselves, even when the clip leaves its range
    // untagged.
    const bool full = i_Range == AVCOL_RANGE_JPEG || i_Format == AV_PIX_FMT_YUVJ420P || i_Format == AV_PIX_FMT_YUVJ422P;
    // The source is always full-range RGB. The last three arguments are brightness, contrast and
    // saturation in 16.16 fixed point, so 0 and twice 1 << 16 leave the picture unadjusted.
    sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(matrix), full ? 1 : 0,
                             0, 1 << 16, 1 << 16);
    const uint8_t* planes[4] = {i_Picture.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(i_Picture.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, planes, strides, 0, frame->height, frame->data, frame->linesize);
    sws_freeContext(scaler);
    return frame;
}

} // namespace

// Every channel depends on the index as well as the position, so a frame that is missing, repeated
// or out of order shows up in a comparison. The pixel at the origin of frame 2 is (18, 6, 34).
// Values wrap at 256, which puts hard edges in the picture.
QImage Frame(int i_Index, const QSize& i_Size)
{
    QImage image(i_Size, QImage::Format_RGB32);
    for (int y = 0; y < i_Size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < i_Size.width(); ++x)
            line[x] = qRgb((x * 4 + i_Index * 9) & 0xFF, (y * 5 + i_Index * 3) & 0xFF,
                           (((x + y) * 2) ^ (i_Index * 17)) & 0xFF);
    }
    return image;
}

// Sine waves that shift with the index, without the jumps that wrapping gives Frame. Red and green
// stay within 28 to 228 and blue within 38 to 218, so nothing is clipped.
QImage SmoothFrame(int i_Index, const QSize& i_Size)
{
    QImage image(i_Size, QImage::Format_RGB32);
    for (int y = 0; y < i_Size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < i_Size.width(); ++x)
            line[x] = qRgb(128 + int(100 * std::sin((x + i_Index) / 9.0)), 128 + int(100 * std::cos((y - i_Index) / 7.0)),
                           128 + int(90 * std::sin((x + y + 2 * i_Index) / 11.0)));
    }
    return image;
}

// The picture Make encodes for this index, which a caller can compute again without the file. A
// negative changeSizeAt means that the size never changes.
QImage ClipFrame(const Clip& i_Clip, int i_Index)
{
    const QSize size = i_Index >= i_Clip.changeSizeAt && i_Clip.changeSizeAt >= 0 ? i_Clip.changedSize : i_Clip.size;
    QImage image = i_Clip.smooth ? SmoothFrame(i_Index, size) : Frame(i_Index, size);
    // Each cut at or before the index flips the picture between plain and inverted. With cuts at 3
    // and 6, frames 0 to 2 are plain, 3 to 5 inverted, and from 6 on plain again.
    int cuts = 0;
    for (int cut : i_Clip.sceneCuts)
        cuts += cut <= i_Index ? 1 : 0;
    if (cuts % 2 == 1)
        image.invertPixels();
    return image;
}

// A file that does not open gives a warning and an empty list. The list ends when next() first
// returns false, and no reason for that is passed on.
QVector<QImage> DecodedPictures(const QString& i_Path)
{
    QVector<QImage> decoded;
    VideoError error;
    const std::unique_ptr<VideoSource> source = VideoSource::Open(i_Path, &error);
    if (!source) {
        qWarning("%s", qPrintable(error.message()));
        return decoded;
    }
    source->start(VideoRange());
    VideoFrameConverter converter;
    VideoFrame frame;
    while (source->next(&frame))
        decoded.append(converter.toImage(frame));
    return decoded;
}

// Both ends are included if the step meets them: (0, 10, 5) gives 0, 5, 10 and (0, 9, 4) gives 0,
// 4, 8. A first above the last gives an empty list. The step must be positive, or the loop does
// not advance.
QVector<qint64> Numbers(qint64 i_First, qint64 i_Last, qint64 i_Step)
{
    QVector<qint64> numbers;
    for (qint64 n = i_First; n <= i_Last; n += i_Step)
        numbers.append(n);
    return numbers;
}

// The order is fixed by the muxer: all streams exist before the header, the header comes before
// any packet, and the trailer follows once the encoders are drained.
QString Make(const QString& i_Path, const Clip& i_Clip)
{
    Writer writer;
    const QByteArray path = i_Path.toUtf8();
    int result = avformat_alloc_output_context2(&writer.muxer, nullptr, i_Clip.container.toLatin1().constData(),
                                                path.constData());
    if (result < 0)
        return QStringLiteral("muxer: ") + ffmpegText(result);
    AVCodecContext* video = nullptr;
    if (!i_Clip.codec.isEmpty()) {
        video = writer.openVideo(i_Clip, i_Clip.size);
        if (!video)
            return writer.problem;
        writer.video = avformat_new_stream(writer.muxer, nullptr);
        // Copied only after the encoder is open, because opening it fills in the headers that the
        // container needs.
        avcodec_parameters_from_context(writer.video->codecpar, video);
        writer.video->time_base = video->time_base;
        writer.video->avg_frame_rate = video->framerate;
        if (!i_Clip.timecode.isEmpty())
            av_dict_set(&writer.video->metadata, "timecode", i_Clip.timecode.toLatin1().constData(), 0);
    }
    const int sampleRate = 48000;
    if (!i_Clip.audioCodec.isEmpty()) {
        const AVCodec* codec = avcodec_find_encoder_by_name(i_Clip.audioCodec.toLatin1().constData());
        if (!codec)
            return QStringLiteral("no audio encoder ") + i_Clip.audioCodec;
        writer.audioEncoder = avcodec_alloc_context3(codec);
        writer.audioEncoder->sample_rate = sampleRate;
        writer.audioEncoder->sample_fmt = codec->sample_fmts[0];
        av_channel_layout_default(&writer.audioEncoder->ch_layout, 2);
        writer.audioEncoder->time_base = AVRational{1, sampleRate};
        writer.audioEncoder->bit_rate = 128000;
        if (writer.muxer->oformat->flags & AVFMT_GLOBALHEADER)
            writer.audioEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        result = avcodec_open2(writer.audioEncoder, codec, nullptr);
        if (result < 0)
            return QStringLiteral("audio encoder: ") + ffmpegText(result);
        for (int i = 0; i < i_Clip.audioStreams; ++i) {
            AVStream* stream = avformat_new_stream(writer.muxer, nullptr);
            avcodec_parameters_from_context(stream->codecpar, writer.audioEncoder);
            stream->time_base = writer.audioEncoder->time_base;
            writer.audio.append(stream);
        }
    }
    result = avio_open(&writer.muxer->pb, path.constData(), AVIO_FLAG_WRITE);
    if (result < 0)
        return QStringLiteral("open: ") + ffmpegText(result);
    result = avformat_write_header(writer.muxer, nullptr);
    if (result < 0)
        return QStringLiteral("header: ") + ffmpegText(result);

    // The audio: a tone per stream, as long as the frames.
    const double seconds = i_Clip.milliseconds.isEmpty() ? i_Clip.frames / i_Clip.rate.value()
                                                         : (i_Clip.milliseconds.value(i_Clip.frames - 1) + 40) / 1000.0;
    // A frame_size of 0 means that the encoder takes blocks of any length, as PCM does; 1024
    // samples are used then.
    const int frameSamples = writer.audioEncoder && writer.audioEncoder->frame_size > 0 ? writer.audioEncoder->frame_size
                                                                                        : 1024;
    qint64 samplesDone = 0;
    const qint64 samples = qint64(seconds * sampleRate);
    // Called after each picture so that sound and picture advance together in the file. It writes
    // whole blocks until the given time is reached: at 25 fps the first picture asks for 1920
    // samples, which takes two blocks of 1024.
    const auto writeAudioUpTo = [&](double i_Seconds) {
        while (writer.audioEncoder && samplesDone < samples && samplesDone < i_Seconds * sampleRate) {
            AVFrame* frame = av_frame_alloc();
            frame->nb_samples = int(qMin<qint64>(frameSamples, samples - samplesDone));
            // An encoder with a fixed block size that cannot take a short last block gets a full
            // one, and the tone runs on a little past the end. Of 96000 samples in blocks of 1152,
            // the last 384 would be written as 1152.
            if (frame->nb_samples < frameSamples && writer.audioEncoder->frame_size > 0
                && !(writer.audioEncoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
                frame->nb_samples = frameSamples;
            frame->format = writer.audioEncoder->sample_fmt;
            frame->sample_rate = sampleRate;
            av_channel_layout_copy(&frame->ch_layout, &writer.audioEncoder->ch_layout);
            av_frame_get_buffer(frame, 0);
            // The loop fills planar float and packed 16-bit samples, so the encoder's first sample
            // format, which is the one chosen above, has to be one of these two.
            const bool planar = av_sample_fmt_is_planar(writer.audioEncoder->sample_fmt);
            for (int s = 0; s < frame->nb_samples; ++s) {
                // The phase counts from the start of the clip, not of the block, so the tone
                // continues without a click between blocks.
                const double value = 0.25 * std::sin(2 * M_PI * 440.0 * double(samplesDone + s) / sampleRate);
                for (int c = 0; c < 2; ++c) {
                    if (writer.audioEncoder->sample_fmt == AV_SAMPLE_FMT_FLTP)
                        reinterpret_cast<float*>(frame->data[c])[s] = float(value);
                    else if (!planar)
                        reinterpret_cast<int16_t*>(frame->data[0])[2 * s + c] = int16_t(value * 32767);
                }
            }
            // The audio time base is one sample, so the pts is the number of samples already sent.
            frame->pts = samplesDone;
            samplesDone += frame->nb_samples;
            // One encoder for all streams: PCM makes a packet of each frame
            // at once, so every stream gets the same packets.
            for (AVStream* stream : qAsConst(writer.audio))
                writer.write(writer.audioEncoder, stream, frame);
            av_frame_free(&frame);
        }
    };

    for (int i = 0; video && i < i_Clip.frames; ++i) {
        if (i == i_Clip.changeSizeAt) {
            // The old encoder is drained first so that its last packets come before any of the new
            // size. The stream itself keeps the parameters written in the header.
            if (!writer.write(video, writer.video, nullptr))
                return writer.problem;
            video = writer.openVideo(i_Clip, i_Clip.changedSize);
            if (!video)
                return writer.problem;
        }
        AVFrame* frame = pictureFrame(ClipFrame(i_Clip, i), video->pix_fmt, i_Clip.matrix, i_Clip.range);
        frame->pts = i_Clip.milliseconds.isEmpty() ? i : i_Clip.milliseconds[i];
        const bool written = writer.write(video, writer.video, frame);
        av_frame_free(&frame);
        if (!written)
            return writer.problem;
        writeAudioUpTo((i + 1) / i_Clip.rate.value());
    }
    // Encoders hold frames back for look-ahead and reordering; without this drain the clip could
    // lose its last pictures.
    if (video && !writer.write(video, writer.video, nullptr))
        return writer.problem;
    // A time past the end, so that only the total number of samples stops the loop. A clip without
    // video gets its whole tone here.
    writeAudioUpTo(seconds + 1);
    if (writer.audioEncoder)
        for (AVStream* stream : qAsConst(writer.audio))
            writer.write(writer.audioEncoder, stream, nullptr);
    result = av_write_trailer(writer.muxer);
    if (result < 0)
        return QStringLiteral("trailer: ") + ffmpegText(result);
    // Failed video writes have returned by now, but a failed audio write goes on unchecked and
    // leaves its text in problem, which is reported here.
    return writer.problem;
}

ReadBack Read(const QString& i_Path)
{
    ReadBack back;
    AVFormatContext* format = nullptr;
    const QByteArray path = i_Path.toUtf8();
    // On failure FFmpeg frees the context itself, so this is the one early return that closes
    // nothing.
    int result = avformat_open_input(&format, path.constData(), nullptr, nullptr);
    if (result < 0) {
        back.problem = ffmpegText(result);
        return back;
    }
    result = avformat_find_stream_info(format, nullptr);
    const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (result < 0 || videoIndex < 0) {
        back.problem = QStringLiteral("no video stream");
        avformat_close_input(&format);
        return back;
    }
    const AVStream* video = format->streams[videoIndex];
    back.format = QString::fromLatin1(format->iformat->name);
    back.codec = QString::fromLatin1(avcodec_get_name(video->codecpar->codec_id));
    back.pixelFormat = QString::fromLatin1(av_get_pix_fmt_name(AVPixelFormat(video->codecpar->format)));
    if (const char* profile = avcodec_profile_name(video->codecpar->codec_id, video->codecpar->profile))
        back.profile = QString::fromLatin1(profile);
    back.size = QSize(video->codecpar->width, video->codecpar->height);
    back.rate = {video->avg_frame_rate.num, video->avg_frame_rate.den};
    back.matrix = QString::fromLatin1(av_color_space_name(video->codecpar->color_space));
    back.colourRange = QString::fromLatin1(av_color_range_name(video->codecpar->color_range));
    // Containers keep a timecode in different places: the video stream is asked first, then every
    // stream in order, then the file as a whole.
    const AVDictionaryEntry* timecode = av_dict_get(video->metadata, "timecode", nullptr, 0);
    for (unsigned i = 0; !timecode && i < format->nb_streams; ++i)
        timecode = av_dict_get(format->streams[i]->metadata, "timecode", nullptr, 0);
    if (!timecode)
        timecode = av_dict_get(format->metadata, "timecode", nullptr, 0);
    if (timecode)
        back.timecode = QString::fromUtf8(timecode->value);
    // Position n here matches position n in the audio lists of the result. With video as stream 0
    // and audio as 1 and 2, a packet of stream 2 counts for entry 1.
    QVector<int> audioIndices;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audioIndices.append(int(i));
            back.audioCodecs.append(QString::fromLatin1(avcodec_get_name(format->streams[i]->codecpar->codec_id)));
            back.audioSamples.append(0);
            back.audioTimes.append(QVector<qint64>());
        }
    }
    const AVRational frame = av_inv_q(video->avg_frame_rate);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == videoIndex) {
            // Rounds to the nearest frame, then converts back to see whether the time was really
            // that frame's. At 25 fps in milliseconds, 80 gives frame 2 and returns to 80; 90 also
            // gives 2 but returns to 80, so -1000090 is recorded. Times that a coarse time base
            // merely rounded still pass: at 30 fps, 33 ms is frame 1.
            const qint64 number = av_rescale_q(packet->pts, video->time_base, frame);
            // Times that are not whole frames show up as a mismatch.
            if (av_rescale_q(number, frame, video->time_base) != packet->pts)
                back.frameTimes.append(-1000000 - packet->pts);
            else
                back.frameTimes.append(number);
            if (packet->flags & AV_PKT_FLAG_KEY)
                back.keyframes.append(number);
            back.videoBytes += packet->size;
            back.packetBytes.append(packet->size);
        } else {
            const int audio = audioIndices.indexOf(packet->stream_index);
            if (audio >= 0) {
                const AVStream* stream = format->streams[packet->stream_index];
                // The lower bound of 1 keeps the time base valid when the stream names no sample
                // rate.
                const AVRational sample{1, qMax(1, stream->codecpar->sample_rate)};
                back.audioSamples[audio] += av_rescale_q(packet->duration, stream->time_base, sample);
                back.audioTimes[audio].append(av_rescale_q(packet->pts, stream->time_base, sample));
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Packets come in decoding order, where a reordering codec may store frames as 0, 3, 1, 2.
    // Sorting gives the order of showing, but packetBytes keeps the file's order, so equal
    // positions in the two lists need not mean the same frame.
    std::sort(back.frameTimes.begin(), back.frameTimes.end());
    std::sort(back.keyframes.begin(), back.keyframes.end());
    // Length as counted from the packets, not as the container declares it: 50 packets at 25 fps
    // are 2 seconds.
    back.seconds = back.rate.isValid() ? back.frameTimes.size() / back.rate.value() : 0.0;
    avformat_close_input(&format);
    return back;
}

} // namespace VideoClips

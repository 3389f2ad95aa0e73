/*
 * Turns a source's audio packets into packets ready for muxing, track by track. Create() decides
 * for each chosen stream whether its packets pass through or are transcoded, and sets up the
 * codecs for the latter. convert() then hands a copied track's packets on and sends the others
 * through decoder, resampler, sample fifo and encoder. flush() comes last and empties those stages
 * in the same order. All of it works on the tracks in Data, which owns the FFmpeg objects and
 * keeps the last error.
 */
#include "engine/video/VideoAudio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// Deleter for the shared packets. av_packet_free wants the pointer's address and nulls it, which
// here touches only the parameter.
void freePacket(AVPacket* io_Packet)
{
    av_packet_free(&io_Packet);
}

// Goes by FFmpeg's codec name, so every sample size and byte order (pcm_s16le, pcm_s24be and so
// on) counts without a list. A codec without a descriptor is not PCM.
bool isPcm(AVCodecID i_Codec)
{
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(i_Codec);
    return descriptor && QByteArray(descriptor->name).startsWith("pcm_");
}

} // namespace

struct VideoAudio::Data
{
    // One output track. It holds plain pointers and has no destructor, so it can be copied into
    // the vector; the copy in the vector is the one whose objects ~Data() frees.
    struct Track
    {
        int sourceStream = -1;
        AVCodecParameters* parameters = nullptr;
        // The unit of the times in the packets handed out: the source's for a copied track, one
        // sample for a transcoded one.
        AVRational timeBase{1, 1};
        // Stays true until openTranscoder() has set up everything. The codec pointers, the
        // resampler and the fifo are null while a track is copied.
        bool copied = true;
        AVCodecContext* decoder = nullptr;
        AVCodecContext* encoder = nullptr;
        SwrContext* resampler = nullptr;
        AVAudioFifo* fifo = nullptr;
        AVRational sourceTimeBase{1, 1};
        // The time of the next frame to encode, counted in timeBase. It is unset until the first
        // packet arrives.
        int64_t nextPts = AV_NOPTS_VALUE; // in samples
    };

    QVector<Track> tracks;
    // These point to string literals, so nobody frees them; they stay null in every mode but File.
    const char* fileContainer = nullptr;
    const char* fileExtension = nullptr;
    VideoError error;

    ~Data()
    {
        // Also cleans up after a setup that stopped halfway: FFmpeg's free functions accept
        // pointers that are still null.
        for (Track& track : tracks) {
            avcodec_parameters_free(&track.parameters);
            avcodec_free_context(&track.decoder);
            avcodec_free_context(&track.encoder);
            swr_free(&track.resampler);
            if (track.fifo)
                av_audio_fifo_free(track.fifo);
        }
    }

    // Both fail functions return false, so that a caller can record the reason and leave in one
    // statement.
    bool fail(const QString& i_Reason)
    {
        error = {QString(), i_Reason};
        return false;
    }
    bool failFfmpeg(const QString& i_What, int i_Code)
    {
        error = VideoError::fromFfmpeg(QString(), i_What, i_Code);
        return false;
    }

    bool openTranscoder(Track& io_Track, const VideoSource& i_Source, int i_Stream, AVCodecID i_Target);
    bool decode(Track& io_Track, int i_Index, const AVPacket* i_Packet, QVector<VideoAudioPacket>* o_Packets);
    bool encode(Track& io_Track, int i_Index, bool i_Flush, QVector<VideoAudioPacket>* o_Packets);
    bool receive(Track& io_Track, int i_Index, QVector<VideoAudioPacket>* o_Packets);
};

// Builds the chain from the decoder to the encoder, then the parameters the muxer needs. Each
// object goes into io_Track as soon as it exists, so on failure the caller only has to drop the
// Data that holds the track.
bool VideoAudio::Data::openTranscoder(Track& io_Track, const VideoSource& i_Source, int i_Stream, AVCodecID i_Target)
{
    const AVCodecParameters* source = i_Source.audioParameters(i_Stream);
    const QString name = i_Source.probe().audio[i_Stream].codec;
    const AVCodec* decoderCodec = avcodec_find_decoder(source->codec_id);
    if (!decoderCodec)
        return fail(QStringLiteral("The audio (%1) cannot be decoded.").arg(name));
    io_Track.decoder = avcodec_alloc_context3(decoderCodec);
    if (!io_Track.decoder || avcodec_parameters_to_context(io_Track.decoder, source) < 0)
        return fail(QStringLiteral("There is not enough memory for the audio."));
    i_Source.audioTimeBase(i_Stream, &io_Track.sourceTimeBase.num, &io_Track.sourceTimeBase.den);
    // Tells the decoder the unit of the packets' times, which a bare codec context does not know.
    io_Track.decoder->pkt_timebase = io_Track.sourceTimeBase;
    int result = avcodec_open2(io_Track.decoder, decoderCodec, nullptr);
    if (result < 0)
        return failFfmpeg(QStringLiteral("The audio (%1) cannot be decoded").arg(name), result);

    const AVCodec* encoderCodec = avcodec_find_encoder(i_Target);
    if (!encoderCodec)
        return fail(QStringLiteral("This FFmpeg has no %1 encoder for the audio.")
                        .arg(QLatin1String(avcodec_get_name(i_Target))));
    AVCodecContext* encoder = avcodec_alloc_context3(encoderCodec);
    io_Track.encoder = encoder;
    if (!encoder)
        return fail(QStringLiteral("There is not enough memory for the audio."));
    // The source's rate where the encoder takes it, else 48 kHz.
    int sampleRate = source->sample_rate > 0 ? source->sample_rate : 48000;
    // The list ends with a zero. An encoder without a list names no restriction, so the source's
    // rate stays.
    if (encoderCodec->supported_samplerates) {
        bool taken = false;
        for (const int* rate = encoderCodec->supported_samplerates; *rate; ++rate)
            taken = taken || *rate == sampleRate;
        if (!taken)
            sampleRate = 48000;
    }
    encoder->sample_rate = sampleRate;
    // One tick is one sample, which lets encode() count time by adding up samples.
    encoder->time_base = AVRational{1, sampleRate};
    // A source may give only a number of channels and no layout. The default layout for that
    // number is used then, for instance stereo for two.
    if (av_channel_layout_copy(&encoder->ch_layout, &io_Track.decoder->ch_layout) < 0
        || encoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&encoder->ch_layout, qMax(1, source->ch_layout.nb_channels));
    encoder->sample_fmt = encoderCodec->sample_fmts ? encoderCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // 96 kbit/s for each channel, so stereo gets 192000 bits per second.
    if (i_Target == AV_CODEC_ID_AAC)
        encoder->bit_rate = qint64(96000) * qMax(1, encoder->ch_layout.nb_channels);
    // Puts the codec's setup data into the context instead of the packets. The parameters copied
    // from the encoder below carry it to the muxer, so they must be taken after the encoder is
    // open.
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = avcodec_open2(encoder, encoderCodec, nullptr);
    if (result < 0)
        return failFfmpeg(QStringLiteral("The audio cannot be encoded as %1").arg(QLatin1String(encoderCodec->name)),
                          result);
    result = swr_alloc_set_opts2(&io_Track.resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                                 &io_Track.decoder->ch_layout, io_Track.decoder->sample_fmt,
                                 io_Track.decoder->sample_rate, 0, nullptr);
    if (result < 0 || (result = swr_init(io_Track.resampler)) < 0)
        return failFfmpeg(QStringLiteral("The audio (%1) cannot be resampled").arg(name), result);
    // 4096 samples is only the starting size; the fifo grows when more is written.
    io_Track.fifo = av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 4096);
    io_Track.parameters = avcodec_parameters_alloc();
    if (!io_Track.fifo || !io_Track.parameters || avcodec_parameters_from_context(io_Track.parameters, encoder) < 0)
        return fail(QStringLiteral("There is not enough memory for the audio."));
    io_Track.timeBase = encoder->time_base;
    io_Track.copied = false;
    return true;
}

// Sends one packet through the decoder and the resampler into the fifo, then lets encode() take
// the whole frames from there. A null packet tells the decoder to give out the frames it still
// holds.
bool VideoAudio::Data::decode(Track& io_Track, int i_Index, const AVPacket* i_Packet,
                              QVector<VideoAudioPacket>* o_Packets)
{
    // Only the first packet sets the start; from then on encode() counts samples. A first pts of
    // 90000 in units of 1/90000 s becomes 48000 at 48 kHz, so audio that starts one second late
    // stays one second late.
    if (i_Packet && io_Track.nextPts == AV_NOPTS_VALUE)
        io_Track.nextPts = i_Packet->pts == AV_NOPTS_VALUE
            ? 0
            : av_rescale_q(i_Packet->pts, io_Track.sourceTimeBase, io_Track.timeBase);
    int result = avcodec_send_packet(io_Track.decoder, i_Packet);
    // AVERROR_EOF only says that the decoder was already told to finish, so it is no failure.
    if (result < 0 && result != AVERROR_EOF)
        return failFfmpeg(QStringLiteral("The audio cannot be decoded"), result);
    AVFrame* decoded = av_frame_alloc();
    if (!decoded)
        return fail(QStringLiteral("There is not enough memory for the audio."));
    for (;;) {
        result = avcodec_receive_frame(io_Track.decoder, decoded);
        // Either the decoder wants another packet or it is drained. Both are the normal way out of
        // the loop.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0) {
            av_frame_free(&decoded);
            return failFfmpeg(QStringLiteral("The audio cannot be decoded"), result);
        }
        // An upper bound that includes samples the resampler kept from earlier calls; swr_convert
        // returns the real number.
        const int room = swr_get_out_samples(io_Track.resampler, decoded->nb_samples);
        uint8_t** converted = nullptr;
        if (av_samples_alloc_array_and_samples(&converted, nullptr, io_Track.encoder->ch_layout.nb_channels, room,
                                               io_Track.encoder->sample_fmt, 0)
            < 0) {
            av_frame_free(&decoded);
            return fail(QStringLiteral("There is not enough memory for the audio."));
        }
        // extended_data instead of data, because planar audio with more than eight channels has
        // planes that data cannot hold.
        const int samples = swr_convert(io_Track.resampler, converted, room,
                                        const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
        if (samples > 0)
            av_audio_fifo_write(io_Track.fifo, reinterpret_cast<void**>(converted), samples);
        // The samples of all channels lie in one block that starts at converted[0], so it goes
        // first and the array of pointers after it.
        av_freep(&converted[0]);
        av_freep(&converted);
        av_frame_unref(decoded);
        if (samples < 0) {
            av_frame_free(&decoded);
            return failFfmpeg(QStringLiteral("The audio cannot be resampled"), samples);
        }
    }
    av_frame_free(&decoded);
    return encode(io_Track, i_Index, false, o_Packets);
}

// Encodes what the fifo holds in the encoder's frame size (all of it,
// the last frame shorter, when flushing).
bool VideoAudio::Data::encode(Track& io_Track, int i_Index, bool i_Flush, QVector<VideoAudioPacket>* o_Packets)
{
    AVCodecContext* encoder = io_Track.encoder;
    // PCM encoders report a frame size of 0 because they take any number of samples; 1024 then
    // keeps the packets small.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    while (av_audio_fifo_size(io_Track.fifo) >= frameSize || (i_Flush && av_audio_fifo_size(io_Track.fifo) > 0)) {
        AVFrame* frame = av_frame_alloc();
        if (!frame)
            return fail(QStringLiteral("There is not enough memory for the audio."));
        frame->nb_samples = qMin(frameSize, av_audio_fifo_size(io_Track.fifo));
        frame->format = encoder->sample_fmt;
        frame->sample_rate = encoder->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0) {
            av_frame_free(&frame);
            return fail(QStringLiteral("There is not enough memory for the audio."));
        }
        av_audio_fifo_read(io_Track.fifo, reinterpret_cast<void**>(frame->data), frame->nb_samples);
        frame->pts = io_Track.nextPts == AV_NOPTS_VALUE ? 0 : io_Track.nextPts;
        // Frames follow each other without gaps: a frame of 1024 samples at 48000 puts the next
        // one at 49024.
        io_Track.nextPts = frame->pts + frame->nb_samples;
        const int result = avcodec_send_frame(encoder, frame);
        // The encoder keeps its own reference to the samples, so the frame can go whether or not
        // sending worked.
        av_frame_free(&frame);
        if (result < 0)
            return failFfmpeg(QStringLiteral("The audio cannot be encoded"), result);
        // Collecting the packets after each frame keeps the encoder ready to accept the next one.
        if (!receive(io_Track, i_Index, o_Packets))
            return false;
    }
    return true;
}

// Takes packets until the encoder wants more input or is drained; both count as success. One frame
// may yield no packet or several.
bool VideoAudio::Data::receive(Track& io_Track, int i_Index, QVector<VideoAudioPacket>* o_Packets)
{
    for (;;) {
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            return fail(QStringLiteral("There is not enough memory for the audio."));
        const int result = avcodec_receive_packet(io_Track.encoder, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            av_packet_free(&packet);
            return true;
        }
        if (result < 0) {
            av_packet_free(&packet);
            return failFfmpeg(QStringLiteral("The audio cannot be encoded"), result);
        }
        packet->stream_index = i_Index;
        // From here on the shared pointer owns the packet, so several outputs can hold it at once.
        // Its times are in the track's timeBase.
        o_Packets->append({i_Index, std::shared_ptr<AVPacket>(packet, freePacket)});
    }
}

VideoAudio::VideoAudio()
    : d(std::make_unique<Data>())
{
}

// Defaulted here and not in the header, because the unique_ptr can only delete Data where the type
// is complete.
VideoAudio::~VideoAudio() = default;

bool VideoAudio::ModeFromName(const QString& i_Name, Mode* o_Mode)
{
    static const QVector<QPair<QString, Mode>> names{{QStringLiteral("none"), Mode::None},
                                                     {QStringLiteral("first"), Mode::First},
                                                     {QStringLiteral("all"), Mode::All},
                                                     {QStringLiteral("file"), Mode::File}};
    // The comparison is exact, including case, and o_Mode keeps its value when no name matches.
    for (const auto& name : names) {
        if (name.first == i_Name) {
            *o_Mode = name.second;
            return true;
        }
    }
    return false;
}

std::unique_ptr<VideoAudio> VideoAudio::Create(const VideoSource& i_Source, Mode i_Mode, const char* i_Container,
                                               VideoError* o_Error)
{
    *o_Error = VideoError();
    const int streams = i_Source.probe().audio.size();
    // Returning here also guarantees that stream 0 exists for the modes that take the first
    // stream.
    if (i_Mode == Mode::None || streams == 0)
        return nullptr;
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<VideoAudio> audio(new VideoAudio());
    Data& data = *audio->d;
    const int count = i_Mode == Mode::All ? streams : 1;
    const char* container = i_Container;
    if (i_Mode == Mode::File) {
        // The first stream as it is, in a file made for its codec.
        const AVCodecID codec = i_Source.audioParameters(0)->codec_id;
        const AVOutputFormat* wav = av_guess_format("wav", nullptr, nullptr);
        const AVOutputFormat* m4a = av_guess_format("ipod", nullptr, nullptr);
        // WAV does not hold every PCM variant, so the muxer is asked as well. A variant it refuses
        // goes into Matroska below, like any other codec without a case of its own.
        if (isPcm(codec) && wav && avformat_query_codec(wav, codec, FF_COMPLIANCE_NORMAL) == 1) {
            data.fileContainer = "wav";
            data.fileExtension = "wav";
        } else if ((codec == AV_CODEC_ID_AAC || codec == AV_CODEC_ID_ALAC) && m4a) {
            data.fileContainer = "ipod";
            data.fileExtension = "m4a";
        } else {
            data.fileContainer = "matroska";
            data.fileExtension = "mka";
        }
        container = data.fileContainer;
    }
    const AVOutputFormat* output = av_guess_format(container, nullptr, nullptr);
    if (!output) {
        *o_Error = {QString(), QStringLiteral("This FFmpeg cannot write %1 files.").arg(QLatin1String(container))};
        return nullptr;
    }
    const bool mov = QByteArray(container) == "mov";
    for (int stream = 0; stream < count; ++stream) {
        Data::Track track;
        track.sourceStream = stream;
        const AVCodecParameters* source = i_Source.audioParameters(stream);
        // In File mode the container was picked to suit the codec, so the stream is copied without
        // asking. Otherwise only a clear yes (1) allows copying; a no or an unknown answer leads
        // to transcoding.
        if (i_Mode == Mode::File || avformat_query_codec(output, source->codec_id, FF_COMPLIANCE_NORMAL) == 1) {
            track.parameters = avcodec_parameters_alloc();
            if (!track.parameters || avcodec_parameters_copy(track.parameters, source) < 0) {
                // The track is not in data.tracks yet, so ~Data() would not free this.
                avcodec_parameters_free(&track.parameters);
                *o_Error = {QString(), QStringLiteral("There is not enough memory for the audio.")};
                return nullptr;
            }
            i_Source.audioTimeBase(stream, &track.timeBase.num, &track.timeBase.den);
            data.tracks.append(track);
            continue;
        }
        // MOV takes PCM of any depth; MP4 players take AAC.
        const int bits = qMax(source->bits_per_raw_sample, source->bits_per_coded_sample);
        // A 24-bit source becomes 24-bit PCM in MOV, a 16-bit one stays at 16. Codecs that state
        // no depth give 0 and so also get 16 bits.
        const AVCodecID target = mov ? (bits > 16 ? AV_CODEC_ID_PCM_S24LE : AV_CODEC_ID_PCM_S16LE) : AV_CODEC_ID_AAC;
        // Added before it is opened, so that Data frees whatever openTranscoder() made if it
        // fails.
        data.tracks.append(track);
        if (!data.openTranscoder(data.tracks.last(), i_Source, stream, target)) {
            *o_Error = data.error;
            return nullptr;
        }
    }
    return audio;
}

const char* VideoAudio::fileContainer() const
{
    return d->fileContainer;
}

const char* VideoAudio::fileExtension() const
{
    return d->fileExtension;
}

int VideoAudio::trackCount() const
{
    return d->tracks.size();
}

// The parameters belong to this object and live as long as it does. For a transcoded track they
// describe the encoder's output, not the source. As with the other track queries, i_Track must be
// below trackCount().
const AVCodecParameters* VideoAudio::trackParameters(int i_Track) const
{
    return d->tracks.at(i_Track).parameters;
}

void VideoAudio::trackTimeBase(int i_Track, int* o_Numerator, int* o_Denominator) const
{
    *o_Numerator = d->tracks.at(i_Track).timeBase.num;
    *o_Denominator = d->tracks.at(i_Track).timeBase.den;
}

bool VideoAudio::transcoded(int i_Track) const
{
    return !d->tracks.at(i_Track).copied;
}

// Packets of streams that no track uses are dropped, as happens to the second stream in
// Mode::First. On failure o_Packets keeps what was added before it.
bool VideoAudio::convert(const QVector<VideoAudioPacket>& i_Packets, QVector<VideoAudioPacket>* o_Packets)
{
    for (const VideoAudioPacket& packet : i_Packets) {
        for (int index = 0; index < d->tracks.size(); ++index) {
            Data::Track& track = d->tracks[index];
            if (track.sourceStream != packet.stream)
                continue;
            if (track.copied) {
                // Shares the packet with the source's list instead of copying it. Only the stream
                // number beside it becomes the track's, so a muxer should go by that one.
                o_Packets->append({index, packet.packet});
            } else if (!d->decode(track, index, packet.packet.get(), o_Packets)) {
                return false;
            }
        }
    }
    return true;
}

// Each stage is drained before the next, since what comes out of one still has to pass through
// those behind it. Afterwards the codecs are at their end and convert() can add nothing more to a
// transcoded track.
bool VideoAudio::flush(QVector<VideoAudioPacket>* o_Packets)
{
    for (int index = 0; index < d->tracks.size(); ++index) {
        Data::Track& track = d->tracks[index];
        if (track.copied)
            continue;
        if (!d->decode(track, index, nullptr, o_Packets))
            return false;
        // What the resampler holds, then the rest of the fifo.
        const int room = swr_get_out_samples(track.resampler, 0);
        if (room > 0) {
            uint8_t** converted = nullptr;
            if (av_samples_alloc_array_and_samples(&converted, nullptr, track.encoder->ch_layout.nb_channels, room,
                                                   track.encoder->sample_fmt, 0)
                >= 0) {
                // Null input makes the resampler give out the samples it held back, which happens
                // when the rates differ.
                const int samples = swr_convert(track.resampler, converted, room, nullptr, 0);
                if (samples > 0)
                    av_audio_fifo_write(track.fifo, reinterpret_cast<void**>(converted), samples);
                av_freep(&converted[0]);
                av_freep(&converted);
            }
        }
        if (!d->encode(track, index, true, o_Packets))
            return false;
        // A null frame tells the encoder that no more follows, after which receive() gets the
        // packets it was still holding.
        const int result = avcodec_send_frame(track.encoder, nullptr);
        if (result < 0 && result != AVERROR_EOF)
            return d->failFfmpeg(QStringLiteral("The audio cannot be encoded"), result);
        if (!d->receive(track, index, o_Packets))
            return false;
    }
    return true;
}

// Holds the reason after convert() or flush() returned false; a later success does not clear it.
// Create() reports through its own parameter instead.
const VideoError& VideoAudio::error() const
{
    return d->error;
}

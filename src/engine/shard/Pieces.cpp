/*
 * Closes a task's share of a split export with checksums, checks it later, and joins the shares of
 * all tasks into the files and manifest of a single run. The tasks' manifests carry the state:
 * Seal reads one back, adds a "piece" object with the cut, the codec facts and the checksums, and
 * writes it again. CheckTask and Join load that object through ReadTask and compare it with the
 * disk through PieceProblem. Join then copies packets with Remux, commits the clips, writes the
 * joined manifest and removes the pieces last, so the pieces outlive a failure before that point.
 */
#include "engine/shard/Pieces.h"

#include "engine/export/ExportFolder.h"
#include "engine/export/Manifest.h"
#include "engine/shared/ProgressToken.h"
#include "engine/video/FfmpegSupport.h"
#include "engine/video/VideoAudio.h"
#include "engine/video/VideoCodecs.h"
#include "engine/video/VideoSettings.h"
#include "engine/video/VideoSource.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/hash.h>
#include <libavutil/pixdesc.h>
}

namespace Pieces {

namespace {

// 1 MiB, for FFmpeg's reads and writes alike; FileChecksum reads four times as much at once.
constexpr int kIoBufferBytes = 1 << 20;
// The key Seal adds to a task's manifest. A manifest without it counts as that of an unfinished
// task, and Join takes it out of the joined one.
const char* const kPiece = "piece";

// For the texts of messages; files are opened by the path with Qt's own separators.
QString Native(const QString& i_Path)
{
    return QDir::toNativeSeparators(i_Path);
}

// Kept as a fraction, such as "30000/1001", so that two rates compare exactly as text and
// ParseRational gets the same numbers back.
QString Rational(AVRational i_Value)
{
    return QStringLiteral("%1/%2").arg(i_Value.num).arg(i_Value.den);
}

// Ends the hash: the context takes no more data after this unless it is initialised again. The
// buffer holds two hex digits for each byte of the largest hash, and the closing zero.
QString HashText(AVHashContext* i_Hash)
{
    uint8_t hex[2 * AV_HASH_MAX_SIZE + 1] = {};
    av_hash_final_hex(i_Hash, hex, sizeof hex);
    return QString::fromLatin1(reinterpret_cast<const char*>(hex));
}

// A demuxer over a file the program opened.
struct Input
{
    // The I/O context keeps the address of this member, so an Input must stay where it was made;
    // Remux holds its inputs by pointer for that reason.
    QFile file;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;

    // Works after an open() that stopped at any step, since the calls accept null. The file is
    // still open here, because members are destroyed after this body.
    ~Input()
    {
        // The demuxer goes first, as it may use the I/O context until it is closed. With custom
        // I/O it leaves that context to its owner, which frees it next.
        avformat_close_input(&format);
        if (io)
            av_freep(&io->buffer);
        // The buffer was freed through io->buffer and not through the pointer first allocated,
        // because FFmpeg may replace the buffer while it probes. The context itself does not free
        // it.
        avio_context_free(&io);
    }

    // Why it could not be opened, or an empty string. i_Raw: the times as
    // stored, without the container's edit list applied (MOV's), whose
    // shift at the start would cut the last sound packet short.
    QString open(const QString& i_Path, bool i_Raw = false)
    {
        file.setFileName(i_Path);
        if (!file.open(QIODevice::ReadOnly))
            return file.errorString();
        // Belongs to the I/O context once that exists; until then it has to be freed by hand, as
        // in the branch for missing memory below.
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
        // The 0 makes the context one for reading; &file is what ReadDevice and SeekDevice get as
        // their first argument.
        io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, &file, ReadDevice, nullptr, SeekDevice) : nullptr;
        format = avformat_alloc_context();
        if (!io || !format) {
            if (!io)
                av_free(buffer);
            return QStringLiteral("not enough memory");
        }
        format->pb = io;
        // Tells FFmpeg that pb is the caller's, so that closing the demuxer does not close it as
        // well.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        AVDictionary* options = nullptr;
        if (i_Raw)
            av_dict_set(&options, "ignore_editlist", "1", 0);
        // On failure FFmpeg frees the format context and sets the pointer to null, which the
        // destructor accepts. Options the demuxer does not know stay in the dictionary, so it is
        // freed either way.
        const int opened = avformat_open_input(&format, nullptr, nullptr, &options);
        av_dict_free(&options);
        if (opened < 0)
            return QStringLiteral("not a video file FFmpeg can read");
        // Fills in codec parameters the header lacks by reading some packets. FFmpeg keeps those,
        // so the first av_read_frame afterwards still returns the first packet.
        if (avformat_find_stream_info(format, nullptr) < 0)
            return QStringLiteral("its streams cannot be read");
        return QString();
    }

    // The first video stream in the file's order, or null if there is none or nothing is open. It
    // belongs to the demuxer and ends with it.
    const AVStream* video() const
    {
        for (unsigned i = 0; format && i < format->nb_streams; ++i)
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                return format->streams[i];
        return nullptr;
    }
};

// Reports the full size whatever the device wrote, so FFmpeg does not learn of a failed write
// here. Join asks the file for its problem() after Remux, and that question must stay.
int WriteDevice(void* io_Device, uint8_t* i_Data, int i_Size)
{
    static_cast<QIODevice*>(io_Device)->write(reinterpret_cast<const char*>(i_Data), i_Size);
    return i_Size;
}

// What must be the same in every piece of a clip for a stream copy.
QJsonObject CodecFacts(const QString& i_Path, QString* o_Problem)
{
    Input input;
    *o_Problem = input.open(i_Path);
    if (!o_Problem->isEmpty())
        return QJsonObject();
    // From here on the facts are stored as text and numbers in the manifest, where Join compares
    // them as one JSON value: a difference in a single one refuses the join.
    const AVStream* video = input.video();
    if (!video) {
        *o_Problem = QStringLiteral("it holds no video");
        return QJsonObject();
    }
    const AVCodecParameters* parameters = video->codecpar;
    QJsonObject facts;
    facts.insert(QStringLiteral("codec"), QLatin1String(avcodec_get_name(parameters->codec_id)));
    // Null for a format this FFmpeg has no name for, hence the fallback below.
    const char* format = av_get_pix_fmt_name(AVPixelFormat(parameters->format));
    facts.insert(QStringLiteral("pixelFormat"), format ? QLatin1String(format) : QLatin1String("unknown"));
    facts.insert(QStringLiteral("width"), parameters->width);
    facts.insert(QStringLiteral("height"), parameters->height);
    facts.insert(QStringLiteral("rate"), Rational(video->avg_frame_rate));
    facts.insert(QStringLiteral("timeBase"), Rational(video->time_base));
    // The codec's set-up data (H.264's parameter sets, for example) is taken from the first piece
    // for the whole joined file, so pieces with other data would not decode. Its hash is enough to
    // compare; no data gives the hash of nothing, which compares as well.
    AVHashContext* hash = nullptr;
    if (av_hash_alloc(&hash, "murmur3") >= 0) {
        av_hash_init(hash);
        if (parameters->extradata_size > 0)
            av_hash_update(hash, parameters->extradata, parameters->extradata_size);
        facts.insert(QStringLiteral("extradata"), HashText(hash));
        av_hash_freep(&hash);
    }
    // The codecs of all streams in order, so that a piece lacking its sound, or with streams in
    // another order, differs from the rest.
    QJsonArray streams;
    for (unsigned i = 0; i < input.format->nb_streams; ++i)
        streams.append(QLatin1String(avcodec_get_name(input.format->streams[i]->codecpar->codec_id)));
    facts.insert(QStringLiteral("streams"), streams);
    return facts;
}

// Callers must look at o_Problem and not at the result, since a valid "{}" also gives an empty
// object. An empty or cut-off file is no JSON object and is reported as "not a manifest".
QJsonObject ReadObject(const QString& i_Path, QString* o_Problem)
{
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly)) {
        *o_Problem = file.errorString();
        return QJsonObject();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        *o_Problem = QStringLiteral("not a manifest");
        return QJsonObject();
    }
    o_Problem->clear();
    return document.object();
}

// Number 42 turns "shot.%05d.png" into "shot.00042.png". Five digits are the least: 123456 is
// written in full.
QString FrameFileName(const QString& i_Pattern, qint64 i_Number)
{
    QString name = i_Pattern;
    return name.replace(QLatin1String("%05d"), QStringLiteral("%1").arg(i_Number, 5, 10, QLatin1Char('0')));
}

// The frames of a sequence's output a task wrote, checksummed together in order.
QString SequenceChecksum(const ExportFolder& i_Folder, const QJsonObject& i_Entry, qint64 i_First, qint64 i_Last,
                         QString* o_Missing)
{
    // Hashes one line of text per frame, made of its name and its own checksum, so the images are
    // read one by one. i_First and i_Last are both included and are the numbers in the file names.
    const QString folder = i_Entry.value(QStringLiteral("folder")).toString();
    const QString pattern = i_Entry.value(QStringLiteral("name")).toString();
    AVHashContext* hash = nullptr;
    if (av_hash_alloc(&hash, "murmur3") < 0)
        return QString();
    av_hash_init(hash);
    for (qint64 number = i_First; number <= i_Last; ++number) {
        const QString name = folder + QLatin1Char('/') + FrameFileName(pattern, number);
        // A frame that is absent and one that cannot be read both end with an empty sum, and
        // o_Missing names the first such frame.
        const QString sum = i_Folder.holdsFile(name) ? FileChecksum(i_Folder.filePath(name)) : QString();
        if (sum.isEmpty()) {
            *o_Missing = name;
            av_hash_freep(&hash);
            return QString();
        }
        // The name is part of the line so that two frames swapped or renamed change the result
        // even though their contents are the same set.
        const QByteArray bytes = (name + QLatin1Char(' ') + sum + QLatin1Char('\n')).toUtf8();
        av_hash_update(hash, reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    }
    const QString text = HashText(hash);
    av_hash_freep(&hash);
    return text;
}

// The name a clip has after the join. With a suffix of ".part-120", "clip.part-120.mov" becomes
// "clip.mov": the search includes the dot that follows, 10 characters, and 9 are removed so that
// this dot stays. A name without the suffix is returned unchanged.
QString FinalName(const QString& i_Piece, qint64 i_First)
{
    QString name = i_Piece;
    const QString suffix = ShardPlan::PieceSuffix(i_First) + QLatin1Char('.');
    const int at = name.lastIndexOf(suffix);
    return at < 0 ? name : name.remove(at, suffix.size() - 1);
}

// A task's manifest as the join reads it.
struct TaskPieces
{
    // Set by ReadTask even when it fails; the fields below are whole only when it returned true.
    QString manifestName;
    QJsonObject manifest;
    // The object Seal stored under kPiece, taken out of manifest for short access.
    QJsonObject piece;
    ShardPlan::Task task;
    // Counted from the start of the exported range, not in the numbers of the frame files: the
    // piece's "rangeFirst" must be added to get those.
    ShardPlan::Frames frames;
};

// The time of each stream's first packet in i_Shown, less its time in
// i_Raw (the same file read without its edit list), in the stream's time
// base. Both are read from their start.
QString StartShifts(AVFormatContext* i_Shown, AVFormatContext* i_Raw, QVector<int64_t>* o_Shifts)
{
    // Shifts are matched by stream index, so both readings have to show the same streams.
    if (i_Shown->nb_streams != i_Raw->nb_streams)
        return QStringLiteral("its streams cannot be read");
    // Notes the first known time of each stream, reading packets until none is left to find. This
    // uses up the demuxer's position, so the caller needs another Input to copy from.
    const auto firsts = [](AVFormatContext* io_Format, QVector<int64_t>* o_Times) {
        o_Times->fill(AV_NOPTS_VALUE, int(io_Format->nb_streams));
        AVPacket* packet = av_packet_alloc();
        // Counts the streams without a time so far. One that has no packets keeps the loop going
        // to the end of the file.
        int left = o_Times->size();
        while (packet && left > 0 && av_read_frame(io_Format, packet) >= 0) {
            int64_t& time = (*o_Times)[packet->stream_index];
            // The decoding time comes first because it follows the stored order even where frames
            // are reordered; the same choice in both readings makes the difference meaningful.
            const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            if (time == AV_NOPTS_VALUE && stamp != AV_NOPTS_VALUE) {
                time = stamp;
                --left;
            }
            // The packet is used again for the next read, so its data is released each time round,
            // also when its time was not wanted.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    };
    QVector<int64_t> shown;
    QVector<int64_t> raw;
    firsts(i_Shown, &shown);
    firsts(i_Raw, &raw);
    // A stream with no time in one of the readings keeps a shift of 0. Otherwise sound that starts
    // at 0 as stored and at -1024 as shown gets -1024.
    o_Shifts->fill(0, raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        if (shown.at(i) != AV_NOPTS_VALUE && raw.at(i) != AV_NOPTS_VALUE)
            (*o_Shifts)[i] = shown.at(i) - raw.at(i);
    }
    return QString();
}

// Joins i_Pieces (paths, in order, each of i_Counts frames) into io_Device
// by stream copy, timestamps continuing from one piece to the next. An
// empty string, or why it failed.
QString Remux(const QStringList& i_Pieces, const QVector<qint64>& i_Counts, const QString& i_Name,
              AVRational i_Rate, QIODevice& io_Device)
{
    // Each piece's packets as stored, each stream shifted as its edit list
    // says: the first packet's time as shown less its time as stored.
    std::vector<std::unique_ptr<Input>> inputs;
    // One entry per piece, at the same index as in inputs; the loop returns on the first problem,
    // so the two cannot get out of step.
    std::vector<QVector<int64_t>> shifts;
    for (const QString& path : i_Pieces) {
        // Each piece is opened three times: these two are read by StartShifts and closed at the
        // end of the pass, the third stays at its start for the copy. All pieces are opened before
        // any output is written, so an unreadable one is found early.
        Input shown;
        Input raw;
        QString problem = shown.open(path);
        if (problem.isEmpty())
            problem = raw.open(path, true);
        if (problem.isEmpty())
            problem = StartShifts(shown.format, raw.format, &shifts.emplace_back());
        // Stays open until Remux returns, which means one open file for each piece during the
        // copy.
        inputs.push_back(std::make_unique<Input>());
        if (problem.isEmpty())
            problem = inputs.back()->open(path, true);
        if (!problem.isEmpty())
            return QStringLiteral("%1: %2").arg(Native(path), problem);
    }
    // The container follows from the ending of i_Name. No file of that name is opened here: the
    // bytes go to io_Device.
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, nullptr, i_Name.toUtf8().constData()) < 0 || !output)
        return QStringLiteral("this FFmpeg cannot write %1 files").arg(i_Name.section(QLatin1Char('.'), -1));
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    // The 1 makes it a context for writing. SeekDevice is needed as well, because containers such
    // as MOV go back to fill in sizes known only later.
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 1, &io_Device, nullptr, WriteDevice, SeekDevice)
                             : nullptr;
    AVPacket* packet = av_packet_alloc();
    // Holds references, so each return below frees what the pointers have by then. The output does
    // not own its I/O context, which is therefore freed separately and after it. Nothing is
    // flushed here; av_write_trailer does that on success.
    struct Free
    {
        AVFormatContext*& output;
        AVIOContext*& io;
        AVPacket*& packet;
        ~Free()
        {
            av_packet_free(&packet);
            avformat_free_context(output);
            if (io)
                av_freep(&io->buffer);
            avio_context_free(&io);
        }
    } free{output, io, packet};
    if (!io || !packet) {
        // Without a context nobody else owns the buffer.
        if (!io)
            av_free(buffer);
        return QStringLiteral("not enough memory");
    }
    io->seekable = AVIO_SEEKABLE_NORMAL;
    output->pb = io;
    // The second flag keeps the library's version and similar run-dependent data out of the file,
    // so that the same pieces give the same bytes.
    output->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;

    // The streams of the first piece, the sound's with the video's; a
    // container's own data streams (a timecode track) come from the
    // metadata copied with them.
    const AVFormatContext* first = inputs.front()->format;
    // From a stream's index in a piece to its index in the output, -1 for one left out. Video,
    // data and sound in this order give 0, -1, 1.
    QVector<int> map(int(first->nb_streams), -1);
    for (unsigned i = 0; i < first->nb_streams; ++i) {
        const AVStream* in = first->streams[i];
        const AVMediaType type = in->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVStream* out = avformat_new_stream(output, nullptr);
        if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
            return QStringLiteral("not enough memory");
        // Only a wish: avformat_write_header may choose another time base, so the packets are
        // later scaled to what the output stream then has.
        out->time_base = in->time_base;
        out->avg_frame_rate = in->avg_frame_rate;
        out->r_frame_rate = in->r_frame_rate;
        out->sample_aspect_ratio = in->sample_aspect_ratio;
        out->disposition = in->disposition;
        av_dict_copy(&out->metadata, in->metadata, 0);
        map[int(i)] = out->index;
    }
    av_dict_copy(&output->metadata, first->metadata, 0);
    // Must follow the streams and their metadata, and precede the first packet.
    if (avformat_write_header(output, nullptr) < 0)
        return QStringLiteral("the joined file's header could not be written");

    // Frames of the pieces already copied; it places the next piece in time.
    qint64 framesBefore = 0;
    // The inverse of the rate, the length of one frame in seconds: 24/1 gives 1/24.
    const AVRational frameTime{i_Rate.den, i_Rate.num};
    for (size_t p = 0; p < inputs.size(); ++p) {
        AVFormatContext* input = inputs[p]->format;
        // The map was made from the first piece and is used for all, so their streams must be
        // equal in number; Join has compared the codecs before.
        if (int(input->nb_streams) != map.size())
            return QStringLiteral("%1 holds other streams than the first piece").arg(Native(i_Pieces.at(int(p))));
        qint64 videoPackets = 0;
        for (;;) {
            const int read = av_read_frame(input, packet);
            // The end of the file is the one good way out of this loop. Other errors must not pass
            // for it, or a piece would be cut short unnoticed.
            if (read == AVERROR_EOF)
                break;
            if (read < 0)
                return QStringLiteral("%1 cannot be read to its end").arg(Native(i_Pieces.at(int(p))));
            // An index beyond the map is that of a stream that turned up while reading; it is left
            // out like the data streams.
            const int target = packet->stream_index < map.size() ? map.at(packet->stream_index) : -1;
            if (target < 0) {
                // A skipped packet has to be released by hand, whereas the writer takes over the
                // data of those it is given.
                av_packet_unref(packet);
                continue;
            }
            const AVStream* in = input->streams[packet->stream_index];
            // One packet is one frame here, which is what the check against the manifest after the
            // loop relies on.
            if (in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                ++videoPackets;
            // Worked out from the total of frames and not added up piece by piece, so rounding
            // does not grow. After 48 frames at 24 per second, sound in 1/48000 moves by 96000;
            // with a shift of -1024 that is 94976. In the first piece just the shift remains.
            const int64_t offset =
                av_rescale_q(framesBefore, frameTime, in->time_base) + shifts[p].value(packet->stream_index);
            // Both times move by the same offset, which keeps their order and distance; an unset
            // one must stay unset, as adding to its marker would make it look like a time.
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts += offset;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts += offset;
            // Scales the duration as well. It comes after the offset, which is in the piece's time
            // base.
            av_packet_rescale_ts(packet, in->time_base, output->streams[target]->time_base);
            packet->stream_index = target;
            // The byte position was that in the piece and means nothing in the new file.
            packet->pos = -1;
            // Holds packets back until the streams can be written in order of time. It takes the
            // packet's data even on failure and leaves the packet empty for the next read.
            if (av_interleaved_write_frame(output, packet) < 0)
                return QStringLiteral("a packet of %1 could not be written").arg(Native(i_Pieces.at(int(p))));
        }
        // The next piece is placed by the manifest's count, so a piece with fewer or more frames
        // would leave a gap or an overlap in the joined clip.
        if (videoPackets != i_Counts.at(int(p)))
            return QStringLiteral("%1 holds %2 frames, not the %3 of its manifest")
                .arg(Native(i_Pieces.at(int(p))))
                .arg(videoPackets)
                .arg(i_Counts.at(int(p)));
        framesBefore += i_Counts.at(int(p));
    }
    // Writes out the packets still held back, then the index, and flushes the I/O buffer; without
    // it the file is not complete.
    if (av_write_trailer(output) < 0)
        return QStringLiteral("the joined file's index could not be written");
    return QString();
}

// Reads what Rational wrote. A text without exactly one slash gives 0/1, and the denominator is
// raised to at least 1.
AVRational ParseRational(const QString& i_Text)
{
    const QStringList parts = i_Text.split(QLatin1Char('/'));
    return parts.size() == 2 ? AVRational{parts.at(0).toInt(), qMax(1, parts.at(1).toInt())} : AVRational{0, 1};
}

} // namespace

// Finds out whether the sound could be copied as it is into the codec's container. An empty string
// also stands for "not for this check to say": no sound wanted, no video codec, or a source that
// does not open.
QString SoundProblem(const QString& i_Video, const VideoSettings& i_Settings)
{
    const std::optional<VideoCodec> codec = i_Settings.videoCodec();
    if (i_Settings.audio == VideoAudio::Mode::None || !codec)
        return QString();
    VideoError error;
    const std::unique_ptr<VideoSource> source = VideoSource::Open(i_Video, &error);
    if (!source || source->probe().audio.isEmpty())
        return QString(); // the export itself says so
    const VideoCodecInfo& info = VideoCodecs::Info(*codec);
    // Set up just to ask how each track would be handled; no sound is written here.
    const std::unique_ptr<VideoAudio> audio = VideoAudio::Create(*source, i_Settings.audio, info.container, &error);
    if (!audio)
        return QString();
    for (int track = 0; track < audio->trackCount(); ++track) {
        // The first such track is enough to refuse. An encoder starts afresh in each piece, with
        // start-up samples of its own, so the seams would differ from those of one continuous run.
        if (audio->transcoded(track)) {
            return QStringLiteral("The sound of %1 (%2) would be encoded anew for the %3 files of %4, and sound "
                                  "encoded in pieces does not join into one run's: give --audio none, or a codec "
                                  "whose files take that sound as it is (ffv1's MKV takes any).")
                .arg(Native(i_Video), QString::fromLatin1(avcodec_get_name(source->audioParameters(track)->codec_id)),
                     QString::fromLatin1(info.container).toUpper(), QString::fromLatin1(info.name));
        }
    }
    return QString();
}

// An empty result means that the file could not be read. A file of no bytes has the hash of
// nothing, which is not empty.
QString FileChecksum(const QString& i_Path)
{
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    AVHashContext* hash = nullptr;
    if (av_hash_alloc(&hash, "murmur3") < 0)
        return QString();
    av_hash_init(hash);
    // Left unfilled, since just the bytes that were read are hashed.
    QByteArray buffer(kIoBufferBytes * 4, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        // Kept apart from the 0 at the end of the file: a read that fails halfway must not give a
        // checksum of the first part.
        if (read < 0) {
            av_hash_freep(&hash);
            return QString();
        }
        if (read == 0)
            break;
        av_hash_update(hash, reinterpret_cast<const uint8_t*>(buffer.constData()), int(read));
    }
    const QString text = HashText(hash);
    av_hash_freep(&hash);
    return text;
}

// Call it when the task's clips and frames are complete on disk, as they are read back here. Until
// it succeeds the manifest has no "piece" object and ReadTask turns it down, so a task that
// stopped early cannot be joined.
QString Seal(const ExportFolder& i_Folder, const Sealed& i_Task)
{
    const QString name = ShardPlan::PieceManifestName(i_Task.piece.first);
    QString problem;
    QJsonObject manifest = ReadObject(i_Folder.filePath(name), &problem);
    if (!problem.isEmpty())
        return QStringLiteral("The piece manifest %1 cannot be read back: %2.").arg(Native(i_Folder.filePath(name)), problem);
    // These are the numbers in the frame files' names. They go through QVariant because
    // QJsonValue::toInt gives no more than an int.
    const QJsonObject frames = manifest.value(QStringLiteral("frames")).toObject();
    const qint64 firstNumber = frames.value(QStringLiteral("first")).toVariant().toLongLong();
    const qint64 lastNumber = frames.value(QStringLiteral("last")).toVariant().toLongLong();
    QJsonArray outputs;
    // An entry with "encoding" is a clip, summed as one file; one with "folder" is an image
    // sequence, summed frame by frame.
    for (const QJsonValue& value : manifest.value(QStringLiteral("files")).toArray()) {
        const QJsonObject entry = value.toObject();
        QJsonObject output;
        const QString file = entry.value(QStringLiteral("name")).toString();
        if (entry.contains(QStringLiteral("encoding"))) {
            const QString path = i_Folder.filePath(file);
            output.insert(QStringLiteral("file"), file);
            // Without the task's suffix the name is the same in all tasks. Join compares it
            // between them and gives it to the joined file.
            output.insert(QStringLiteral("name"), FinalName(file, i_Task.piece.first));
            output.insert(QStringLiteral("codec"), CodecFacts(path, &problem));
            if (!problem.isEmpty())
                return QStringLiteral("The piece %1 cannot be read back: %2.").arg(Native(path), problem);
            output.insert(QStringLiteral("bytes"), QFile(path).size());
            output.insert(QStringLiteral("checksum"), FileChecksum(path));
        } else if (entry.contains(QStringLiteral("folder"))) {
            QString missing;
            const QString sum = SequenceChecksum(i_Folder, entry, firstNumber, lastNumber, &missing);
            if (sum.isEmpty())
                return QStringLiteral("The frame %1 cannot be read back.").arg(Native(i_Folder.filePath(missing)));
            output.insert(QStringLiteral("name"), file);
            // "name" and "folder" are stored under the same keys as in the manifest's own entry,
            // because PieceProblem passes this object to SequenceChecksum in place of that entry.
            output.insert(QStringLiteral("folder"), entry.value(QStringLiteral("folder")));
            output.insert(QStringLiteral("checksum"), sum);
        } else {
            continue; // a still beside the clips (a blend mask), the same in every task
        }
        outputs.append(output);
    }
    // How the export was cut. Join demands the same "tasks", "frames", "keyframeInterval" and
    // "version" of all tasks and works out the ranges again from them.
    QJsonObject piece;
    piece.insert(QStringLiteral("task"), i_Task.task.index);
    piece.insert(QStringLiteral("tasks"), i_Task.task.count);
    piece.insert(QStringLiteral("first"), i_Task.piece.first);
    piece.insert(QStringLiteral("count"), i_Task.piece.count);
    piece.insert(QStringLiteral("frames"), i_Task.frames);
    piece.insert(QStringLiteral("keyframeInterval"), i_Task.gop);
    piece.insert(QStringLiteral("rangeFirst"), i_Task.rangeFirst);
    piece.insert(QStringLiteral("version"), i_Task.version);
    piece.insert(QStringLiteral("outputs"), outputs);
    manifest.insert(QLatin1String(kPiece), piece);
    const QByteArray text = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    // Written under the same name, so the completed manifest takes the place of the one read
    // above.
    problem = i_Folder.write(name, [&text](QIODevice& io_Device) {
        io_Device.write(text);
        return QString();
    });
    return problem.isEmpty() ? QString()
                             : QStringLiteral("The piece manifest %1 could not be written: %2.")
                                   .arg(Native(i_Folder.filePath(name)), problem);
}

namespace {

// Why the pieces of i_Pieces' task are not whole, or an empty string.
QString PieceProblem(const ExportFolder& i_Folder, const TaskPieces& i_Pieces)
{
    // Stops at the first problem. The outputs are read in full, so this takes as long as reading
    // the task's data.
    const QString task = ShardPlan::TaskText(i_Pieces.task);
    const qint64 firstNumber = i_Pieces.manifest.value(QStringLiteral("frames")).toObject().value(QStringLiteral("first")).toVariant().toLongLong();
    for (const QJsonValue& value : i_Pieces.piece.value(QStringLiteral("outputs")).toArray()) {
        const QJsonObject output = value.toObject();
        const QString checksum = output.value(QStringLiteral("checksum")).toString();
        if (output.contains(QStringLiteral("folder"))) {
            QString missing;
            // The last number follows from the count: 48 frames from number 1001 on end at 1001 +
            // 48 - 1 = 1048.
            const QString sum = SequenceChecksum(i_Folder, output, firstNumber, firstNumber + i_Pieces.frames.count - 1, &missing);
            if (sum.isEmpty())
                return QStringLiteral("The frame %1 of %2 is missing or cannot be read.").arg(Native(i_Folder.filePath(missing)), task);
            if (sum != checksum)
                return QStringLiteral("The frames of %1 in %2 are damaged: their checksum differs from the one in %3.")
                    .arg(task, Native(i_Folder.filePath(output.value(QStringLiteral("folder")).toString())), i_Pieces.manifestName);
            continue;
        }
        const QString file = output.value(QStringLiteral("file")).toString();
        const QString path = Native(i_Folder.filePath(file));
        // Asked before the checksum so that a missing piece is not called damaged.
        if (!i_Folder.holdsFile(file))
            return QStringLiteral("The piece %1 of %2 is missing.").arg(path, task);
        // A file that cannot be read has an empty sum and so differs from the stored one, which
        // reports it as damaged.
        if (FileChecksum(i_Folder.filePath(file)) != checksum)
            return QStringLiteral("The piece %1 of %2 is damaged: its checksum differs from the one in %3.")
                .arg(path, task, i_Pieces.manifestName);
    }
    return QString();
}

// False for a manifest that is unreadable or was never sealed. Numbers are not checked here: an
// absent one becomes 0, and the callers compare them with the cut they expect.
bool ReadTask(const ExportFolder& i_Folder, const QString& i_Name, TaskPieces* o_Pieces)
{
    QString problem;
    o_Pieces->manifestName = i_Name;
    o_Pieces->manifest = ReadObject(i_Folder.filePath(i_Name), &problem);
    o_Pieces->piece = o_Pieces->manifest.value(QLatin1String(kPiece)).toObject();
    if (!problem.isEmpty() || o_Pieces->piece.isEmpty())
        return false;
    o_Pieces->task = {o_Pieces->piece.value(QStringLiteral("task")).toInt(), o_Pieces->piece.value(QStringLiteral("tasks")).toInt()};
    o_Pieces->frames = ShardPlan::Frames{o_Pieces->piece.value(QStringLiteral("first")).toVariant().toLongLong(),
                        o_Pieces->piece.value(QStringLiteral("count")).toVariant().toLongLong()};
    return true;
}

} // namespace

// Looks for the task's own manifest first and for a joined export second, since Join removes the
// former. o_Problem is empty exactly when the result is Whole.
Check CheckTask(const ExportFolder& i_Folder, const Sealed& i_Task, QString* o_Problem)
{
    o_Problem->clear();
    if (!i_Folder.problem().isEmpty()) {
        *o_Problem = i_Folder.problem();
        return Check::Unreadable;
    }
    // A cut into more tasks than there are stretches to share leaves some without frames; those
    // have nothing to look for, and Join passes over them too.
    if (i_Task.piece.isEmpty())
        return Check::Whole;
    const QString name = ShardPlan::PieceManifestName(i_Task.piece.first);
    TaskPieces pieces;
    if (i_Folder.holdsFile(name)) {
        if (!ReadTask(i_Folder, name, &pieces)) {
            *o_Problem = QStringLiteral("The piece manifest %1 of %2 is incomplete or damaged.")
                             .arg(Native(i_Folder.filePath(name)), ShardPlan::TaskText(i_Task.task));
            return Check::Missing;
        }
        // A manifest of the same name may stem from a run with another number of tasks or another
        // length, where its frames do not fit this task.
        if (pieces.frames.first != i_Task.piece.first || pieces.frames.count != i_Task.piece.count
            || pieces.piece.value(QStringLiteral("frames")).toVariant().toLongLong() != i_Task.frames) {
            *o_Problem = QStringLiteral("The piece manifest %1 is of another cut of the export.")
                             .arg(Native(i_Folder.filePath(name)));
            return Check::Missing;
        }
        *o_Problem = PieceProblem(i_Folder, pieces);
        return o_Problem->isEmpty() ? Check::Whole : Check::Missing;
    }
    // Joined already: the export's manifest says so and holds the task's frames.
    QString problem;
    const QJsonObject manifest = ReadObject(i_Folder.filePath(QLatin1String(Manifest::kFileName)), &problem);
    const QJsonObject frames = manifest.value(QStringLiteral("frames")).toObject();
    // The joined manifest has the export's own frame numbers. With a range from 1001, a piece of
    // 48 frames from 48 on needs 1049 to 1096 to lie within it.
    const qint64 first = i_Task.rangeFirst + i_Task.piece.first;
    if (problem.isEmpty() && manifest.contains(QStringLiteral("joined"))
        && frames.value(QStringLiteral("first")).toVariant().toLongLong() <= first
        && frames.value(QStringLiteral("last")).toVariant().toLongLong() >= first + i_Task.piece.count - 1) {
        for (const QJsonValue& value : manifest.value(QStringLiteral("files")).toArray()) {
            const QJsonObject entry = value.toObject();
            const QString file = entry.value(QStringLiteral("name")).toString();
            // The clips are looked for by name; the joined manifest is asked for no checksums.
            if (entry.contains(QStringLiteral("encoding")) && !i_Folder.holdsFile(file)) {
                *o_Problem = QStringLiteral("The joined file %1 is missing.").arg(Native(i_Folder.filePath(file)));
                return Check::Missing;
            }
        }
        return Check::Whole;
    }
    *o_Problem = QStringLiteral("The pieces of %1 (frames %2 to %3) are missing: %4 is not in %5.")
                     .arg(ShardPlan::TaskText(i_Task.task))
                     .arg(i_Task.piece.first)
                     .arg(i_Task.piece.last())
                     .arg(name, Native(i_Folder.path()));
    return Check::Missing;
}

// Checks run from cheap to costly: names and manifests, then locks, then the contents. No output
// is opened until all of them have passed.
JoinReport Join(ExportFolder& io_Folder, ProgressToken& io_Progress, std::optional<int> i_WaitSeconds)
{
    JoinReport report;
    QString problem;
    bool held = false;
    // A lock that fails without a problem text is taken as a stopped wait; folderHeld passes on
    // what lock() said of another holder.
    if (!io_Folder.lock(io_Progress, i_WaitSeconds, &problem, &held)) {
        report.folderHeld = held;
        report.refusals.append(problem.isEmpty() ? QStringLiteral("The join was stopped. Nothing was joined.") : problem);
        return report;
    }
    // Releases the folder on each return below, refusals included.
    struct Unlock
    {
        ExportFolder& folder;
        ~Unlock() { folder.unlock(); }
    } unlock{io_Folder};
    const QString folderName = Native(io_Folder.path());
    // Returns a copy of the report, so that a check can end the join with "return refuse(...)".
    const auto refuse = [&](const QString& i_Text) {
        report.refusals.append(i_Text + QStringLiteral(" Nothing was joined."));
        return report;
    };

    // The tasks' manifests, in frame order.
    static const QRegularExpression manifestPattern(QStringLiteral("^manifest\\.part-([0-9]+)\\.json$"));
    // Also fits "manifest.part-48.json", so the loop must try manifestPattern first, or manifests
    // would count as stray pieces.
    static const QRegularExpression piecePattern(QStringLiteral("^.+\\.part-([0-9]+)\\.[A-Za-z0-9]+$"));
    // Keyed by the first frame in the file name. The map sorts by it, which makes first() the
    // earliest task.
    QMap<qint64, TaskPieces> tasks;
    QStringList pieceFiles;
    QStringList damaged;
    for (const QString& name : io_Folder.names()) {
        const QRegularExpressionMatch match = manifestPattern.match(name);
        if (match.hasMatch()) {
            TaskPieces pieces;
            if (!ReadTask(io_Folder, name, &pieces))
                damaged.append(name);
            else
                tasks.insert(match.captured(1).toLongLong(), pieces);
        } else if (piecePattern.match(name).hasMatch()) {
            pieceFiles.append(name);
        }
    }
    if (tasks.isEmpty() && damaged.isEmpty())
        return refuse(QStringLiteral("The folder %1 holds no pieces to join (no manifest.part-FIRST.json).").arg(folderName));
    // With no readable manifest the cut is unknown, so the message cannot name the task as the
    // later one does.
    if (tasks.isEmpty())
        return refuse(QStringLiteral("The piece manifest %1 is incomplete or damaged: its task did not finish; run it "
                                     "again.")
                          .arg(Native(io_Folder.filePath(damaged.first()))));
    // The measure for the other tasks and the base of the joined manifest. It points into the map,
    // as ordered does later, so tasks must not change from here on.
    const TaskPieces& reference = tasks.first();
    const int count = reference.task.count;
    const qint64 frames = reference.piece.value(QStringLiteral("frames")).toVariant().toLongLong();
    const int gop = reference.piece.value(QStringLiteral("keyframeInterval")).toInt();
    const QString version = reference.piece.value(QStringLiteral("version")).toString();
    // Names a task from a first frame alone, for files whose manifest is damaged or absent. qMax
    // keeps a negative answer from giving a negative task number.
    const auto taskOfFirst = [&](qint64 i_First) {
        const int task = ShardPlan::TaskOf(i_First, frames, gop, count);
        return ShardPlan::TaskText({qMax(0, task), count});
    };
    for (const QString& name : damaged) {
        const qint64 first = manifestPattern.match(name).captured(1).toLongLong();
        return refuse(QStringLiteral("The piece manifest %1 of %2 is incomplete or damaged: that task did not finish; "
                                     "run it again.")
                          .arg(Native(io_Folder.filePath(name)), taskOfFirst(first)));
    }
    // Pieces of two cuts can lie side by side in one folder, say after a rerun with 5 tasks
    // instead of 4. Their ranges would not meet, so all have to agree before the ranges are
    // computed.
    for (const TaskPieces& pieces : tasks) {
        if (pieces.task.count != count || pieces.piece.value(QStringLiteral("frames")).toVariant().toLongLong() != frames
            || pieces.piece.value(QStringLiteral("keyframeInterval")).toInt() != gop
            || pieces.piece.value(QStringLiteral("version")).toString() != version)
            return refuse(QStringLiteral("The piece manifest %1 is of another cut of the export than %2 (its tasks, "
                                         "frames, keyframe interval or program differ).")
                              .arg(Native(io_Folder.filePath(pieces.manifestName)), reference.manifestName));
    }
    // Every task's frames once, from the task that makes them.
    QSet<qint64> expected;
    // The tasks that have frames, in frame order; the later steps go through this list.
    QVector<const TaskPieces*> ordered;
    for (int i = 0; i < count; ++i) {
        const ShardPlan::Task task{i, count};
        const ShardPlan::Frames range = ShardPlan::TaskFrames(frames, gop, task);
        if (range.isEmpty())
            continue;
        expected.insert(range.first);
        // Looked up by where the range must start, which finds a gap at the task it belongs to.
        const auto found = tasks.constFind(range.first);
        if (found == tasks.constEnd())
            return refuse(QStringLiteral("The pieces of %1 (frames %2 to %3) are missing: %4 is not in %5.")
                              .arg(ShardPlan::TaskText(task))
                              .arg(range.first)
                              .arg(range.last())
                              .arg(ShardPlan::PieceManifestName(range.first), folderName));
        // The name gave the right first frame; the contents must also claim this task and this
        // length.
        if (found->task.index != i || found->frames.count != range.count)
            return refuse(QStringLiteral("The piece manifest %1 does not hold the frames of %2 (%3 to %4).")
                              .arg(Native(io_Folder.filePath(found->manifestName)), ShardPlan::TaskText(task))
                              .arg(range.first)
                              .arg(range.last()));
        ordered.append(&*found);
    }
    // All ranges are present by now, so a manifest that starts elsewhere can only repeat frames.
    for (auto it = tasks.constBegin(); it != tasks.constEnd(); ++it) {
        if (!expected.contains(it.key()))
            return refuse(QStringLiteral("The piece manifest %1 overlaps the frames of %2: a doubled piece, or one of "
                                         "another cut; remove it.")
                              .arg(Native(io_Folder.filePath(it->manifestName)), taskOfFirst(it.key())));
    }
    // No piece file but those the manifests list.
    QSet<QString> listed;
    // A sequence has no "file" and adds an empty string, which equals no name in pieceFiles.
    for (const TaskPieces* pieces : ordered)
        for (const QJsonValue& value : pieces->piece.value(QStringLiteral("outputs")).toArray())
            listed.insert(value.toObject().value(QStringLiteral("file")).toString());
    for (const QString& name : pieceFiles) {
        if (listed.contains(name))
            continue;
        const qint64 first = piecePattern.match(name).captured(1).toLongLong();
        return refuse(QStringLiteral("The piece %1 is listed in no task's manifest: it doubles or overlaps the frames "
                                     "of %2; remove it.")
                          .arg(Native(io_Folder.filePath(name)), taskOfFirst(first)));
    }
    // No task still running, none started meanwhile.
    std::vector<std::unique_ptr<ExportFolder>> taskFolders;
    // Each task's lock is taken and kept until its pieces are removed, so what is checked below is
    // still what gets copied.
    for (const TaskPieces* pieces : ordered) {
        taskFolders.push_back(io_Folder.tagged(ShardPlan::PieceTag(pieces->frames.first)));
        ProgressToken once;
        // A wait of 0 reports a running task at once. The replace turns the first letter of the
        // task's text into a capital, as it opens the sentence.
        if (!taskFolders.back()->lock(once, 0, &problem))
            return refuse(QStringLiteral("%1 still writes its pieces in %2.")
                              .arg(ShardPlan::TaskText(pieces->task), folderName)
                              .replace(0, 1, QStringLiteral("T")));
    }
    // Same codec parameters in every task, then whole pieces.
    const QJsonArray outputs = reference.piece.value(QStringLiteral("outputs")).toArray();
    for (const TaskPieces* pieces : ordered) {
        const QJsonArray own = pieces->piece.value(QStringLiteral("outputs")).toArray();
        // Compared by position, because the copy below takes output number o of each task as parts
        // of the same clip.
        bool same = own.size() == outputs.size();
        for (int i = 0; same && i < own.size(); ++i) {
            const QJsonObject a = own.at(i).toObject();
            const QJsonObject b = outputs.at(i).toObject();
            same = a.value(QStringLiteral("name")) == b.value(QStringLiteral("name"))
                && a.value(QStringLiteral("codec")) == b.value(QStringLiteral("codec"));
        }
        if (!same)
            return refuse(QStringLiteral("The pieces of %1 (%2) were not written with the same outputs and codec "
                                         "parameters as those of %3.")
                              .arg(ShardPlan::TaskText(pieces->task), pieces->manifestName,
                                   ShardPlan::TaskText(reference.task)));
        // Reads the whole of the task's output, so it comes after the comparison that needs just
        // the manifests.
        problem = PieceProblem(io_Folder, *pieces);
        if (!problem.isEmpty())
            return refuse(problem);
    }

    // Each clip's pieces joined under a temporary name; all come into place together.
    std::vector<std::unique_ptr<ExportFolder::File>> joined;
    for (int o = 0; o < outputs.size(); ++o) {
        const QJsonObject output = outputs.at(o).toObject();
        // The frames of a sequence already bear their final names and numbers; nothing has to be
        // joined.
        if (output.contains(QStringLiteral("folder")))
            continue;
        const QString name = output.value(QStringLiteral("name")).toString();
        QStringList paths;
        QVector<qint64> counts;
        for (const TaskPieces* pieces : ordered) {
            // In the same order as counts, which Remux reads by the same index.
            paths.append(io_Folder.filePath(pieces->piece.value(QStringLiteral("outputs")).toArray().at(o).toObject().value(QStringLiteral("file")).toString()));
            counts.append(pieces->frames.count);
        }
        ExportError error;
        std::unique_ptr<ExportFolder::File> file = io_Folder.open(name, &error);
        if (!file)
            return refuse(QStringLiteral("The file %1 could not be written: %2.").arg(Native(io_Folder.filePath(name)), error.reason));
        const AVRational rate = ParseRational(output.value(QStringLiteral("codec")).toObject().value(QStringLiteral("rate")).toString());
        problem = Remux(paths, counts, name, rate, file->device());
        // Remux cannot see a failed write, such as on a full disk, because WriteDevice does not
        // report it; the file is asked here.
        if (problem.isEmpty())
            problem = file->problem();
        if (!problem.isEmpty())
            return refuse(QStringLiteral("The pieces of %1 could not be joined: %2.").arg(Native(io_Folder.filePath(name)), problem));
        joined.push_back(std::move(file));
        // Looked at between clips, so a stop takes effect once the current one is copied.
        if (io_Progress.cancel.load())
            return refuse(QStringLiteral("The join was stopped."));
    }
    // Reached when all clips are joined, so a failure in the last one leaves none of them in
    // place.
    for (std::unique_ptr<ExportFolder::File>& file : joined) {
        const ExportError error = file->commit();
        if (error.failed())
            return refuse(QStringLiteral("The file %1 could not be written: %2.").arg(Native(error.path), error.reason));
        report.writtenFiles.append(file->path());
    }

    // The manifest one run writes, from the first task's.
    QJsonObject manifest = reference.manifest;
    // The joined manifest speaks for the whole range and must not look like that of one task.
    manifest.remove(QLatin1String(kPiece));
    // Each task counted these for its own frames, so the export's figures are the sums: 2 and 3
    // repeated frames make 5.
    qint64 repeated = 0;
    qint64 dropped = 0;
    for (const TaskPieces* pieces : ordered) {
        const QJsonObject video = pieces->manifest.value(QStringLiteral("video")).toObject();
        repeated += video.value(QStringLiteral("repeatedFrames")).toVariant().toLongLong();
        dropped += video.value(QStringLiteral("droppedFrames")).toVariant().toLongLong();
    }
    if (manifest.contains(QStringLiteral("video"))) {
        QJsonObject video = manifest.value(QStringLiteral("video")).toObject();
        video.insert(QStringLiteral("repeatedFrames"), repeated);
        video.insert(QStringLiteral("droppedFrames"), dropped);
        manifest.insert(QStringLiteral("video"), video);
    }
    // The first task's manifest covers its own part; the range is widened to the whole. 96 frames
    // from 1001 on end at 1096.
    const qint64 rangeFirst = reference.piece.value(QStringLiteral("rangeFirst")).toVariant().toLongLong();
    QJsonObject frameNumbers = manifest.value(QStringLiteral("frames")).toObject();
    frameNumbers.insert(QStringLiteral("first"), rangeFirst);
    frameNumbers.insert(QStringLiteral("last"), rangeFirst + frames - 1);
    frameNumbers.insert(QStringLiteral("count"), frames);
    manifest.insert(QStringLiteral("frames"), frameNumbers);
    QJsonArray files;
    for (const QJsonValue& value : manifest.value(QStringLiteral("files")).toArray()) {
        QJsonObject entry = value.toObject();
        if (entry.contains(QStringLiteral("encoding"))) {
            // The entries are the first task's, so it is that task's suffix that has to go.
            entry.insert(QStringLiteral("name"), FinalName(entry.value(QStringLiteral("name")).toString(), reference.frames.first));
            QJsonObject encoding = entry.value(QStringLiteral("encoding")).toObject();
            encoding.insert(QStringLiteral("frameCount"), frames);
            entry.insert(QStringLiteral("encoding"), encoding);
        }
        files.append(entry);
    }
    manifest.insert(QStringLiteral("files"), files);
    // Takes both the number of tasks in the cut and the number that had frames. CheckTask looks
    // for the key "joined" once the tasks' manifests are gone.
    Manifest::MarkJoined(manifest, Manifest::Joined{count, int(ordered.size())});
    const QByteArray text = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    const QString manifestName = QLatin1String(Manifest::kFileName);
    // Written before anything is removed: if it fails, the pieces are still there for another
    // join.
    problem = io_Folder.write(manifestName, [&text](QIODevice& io_Device) {
        io_Device.write(text);
        return QString();
    });
    if (!problem.isEmpty()) {
        report.refusals.append(QStringLiteral("The manifest %1 could not be written: %2. The pieces were kept.")
                                   .arg(Native(io_Folder.filePath(manifestName)), problem));
        return report;
    }
    report.writtenFiles.append(io_Folder.filePath(manifestName));
    report.pieces = ordered.size();

    // The pieces are the joined files now; what the tasks left goes too.
    for (const TaskPieces* pieces : ordered) {
        for (const QJsonValue& value : pieces->piece.value(QStringLiteral("outputs")).toArray()) {
            const QString file = value.toObject().value(QStringLiteral("file")).toString();
            // Sequences have no "file", so their frames stay as part of the finished export.
            if (!file.isEmpty())
                io_Folder.remove(file, &problem);
        }
        // Goes after the pieces it lists, as a piece without its manifest would make a later join
        // refuse. What cannot be removed does not change the report.
        io_Folder.remove(pieces->manifestName, &problem);
    }
    for (std::unique_ptr<ExportFolder>& folder : taskFolders) {
        // Done while the task's lock is still held, so that no new run of the task can have files
        // there yet.
        folder->removeLeftovers(QString(), QString(), &problem);
        folder->unlock();
    }
    return report;
}

} // namespace Pieces

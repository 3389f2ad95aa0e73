#include "engine/video/VideoFrameSource.h"

#include <QDir>


namespace {

// The frames the export holds beside those it cuts, and those decoded
// ahead of it: bounded by their bytes, so that a very large master keeps few.
constexpr qint64 kHeldBytes = qint64(320) << 20;
constexpr qint64 kQueuedBytes = qint64(128) << 20;

} // namespace

VideoFrameSource::VideoFrameSource(std::unique_ptr<VideoSource> i_Source, const QString& i_Path,
                                   const Options& i_Options)
    : m_Source(std::move(i_Source))
    , m_Path(i_Path)
    , m_Options(i_Options)
{
    m_Probe = m_Source->probe();
    m_Size = m_Probe.size;
    VideoRange& range = m_Options.range;
    const qint64 last = range.toEnd() ? m_Probe.frameCount - 1 : qMin(range.last, m_Probe.frameCount - 1);
    m_Count = int(qBound<qint64>(0, last - range.first + 1, INT_MAX));
    range.last = range.first + qMax(1, m_Count) - 1;
}

VideoFrameSource::~VideoFrameSource() = default;

std::optional<double> VideoFrameSource::frameRate() const
{
    return m_Probe.rate.value();
}

qint64 VideoFrameSource::frameBytes() const
{
    const qint64 picture = m_Options.pictures ? 4 * qint64(m_Size.width()) * m_Size.height() : 0;
    return picture + DecodedFrameBytes(m_Probe);
}

int VideoFrameSource::framesWorthHolding() const
{
    // The decoder keeps its own threads busy ahead of the export: beside the
    // frames being cut a few are enough, fewer of very large frames.
    return int(qBound<qint64>(2, kHeldBytes / qMax<qint64>(1, frameBytes()), INT_MAX));
}

QString VideoFrameSource::stoppedText(const ExportError& i_Error) const
{
    const QString video = QDir::toNativeSeparators(i_Error.path);
    if (m_Options.framesKept)
        return QStringLiteral("Frame %1 of the video %2 could not be read. %3 The export stopped there; the frames "
                              "before it were written.")
            .arg(i_Error.frame)
            .arg(video, i_Error.reason);
    return QStringLiteral("Frame %1 of the video %2 could not be read. %3 The export stopped there and kept no "
                          "output, since they would not all hold the same frames.")
        .arg(i_Error.frame)
        .arg(video, i_Error.reason);
}

qint64 VideoFrameSource::repeatedFrames() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Source->repeatedFrames() + m_Padded;
}

qint64 VideoFrameSource::droppedFrames() const
{
    return m_Source->droppedFrames();
}

ExportError VideoFrameSource::failure(int i_Index, const QString& i_Reason) const
{
    return ExportError::Source(m_Path, number(i_Index), i_Reason);
}

QImage VideoFrameSource::decode(int i_Index, ExportError* o_Error) const
{
    return take(i_Index, true, o_Error).picture;
}

SourceFrame VideoFrameSource::decodeFrame(int i_Index, ExportError* o_Error) const
{
    return take(i_Index, m_Options.pictures, o_Error);
}

// Under the lock: the sound read up to frame i_Index, converted once; after
// the last frame, all the rest of it.
bool VideoFrameSource::takeAudio(int i_Index, bool i_Last, SourceFrame* io_Frame, ExportError* o_Error) const
{
    VideoAudio* audio = m_Options.audio.get();
    if (!audio)
        return true;
    auto packets = std::make_shared<QVector<VideoAudioPacket>>();
    bool converted = audio->convert(m_Source->takeAudio(), packets.get());
    if (converted && i_Last) {
        // The sound of the last frame ends after it: wait for the reader's end.
        VideoFrame beyond;
        while (m_Source->next(&beyond)) {
        }
        converted = audio->convert(m_Source->takeAudio(), packets.get()) && audio->flush(packets.get());
    }
    if (!converted) {
        *o_Error = failure(i_Index, QStringLiteral("Its sound cannot be converted: %1").arg(audio->error().reason));
        return false;
    }
    io_Frame->audio = packets;
    return true;
}

SourceFrame VideoFrameSource::take(int i_Index, bool i_Picture, ExportError* o_Error) const
{
    SourceFrame taken;
    std::unique_ptr<VideoFrameConverter> converter;
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Frames are taken in order; a failure ends every frame after it.
        m_Turn.wait(lock, [&] { return m_Next == i_Index || m_Failure.failed(); });
        if (m_Failure.failed()) {
            *o_Error = m_Failure;
            return SourceFrame();
        }
        if (!m_Started) {
            m_Started = true;
            const qint64 queued = kQueuedBytes / qMax<qint64>(1, DecodedFrameBytes(m_Probe));
            m_Source->start(m_Options.range, int(qBound<qint64>(1, queued, m_Options.lookAhead)),
                            bool(m_Options.audio));
        }
        VideoFrame frame;
        if (m_Source->next(&frame)) {
            m_Last = frame;
        } else if (m_Source->error().isSet() || m_Last.isNull()) {
            // A stream that ends early without a reason ends before its count.
            const VideoError& error = m_Source->error();
            m_Failure = failure(i_Index, error.isSet() ? error.reason
                                                       : QStringLiteral("The video ends before this frame."));
        } else {
            // A length taken from the duration may promise a frame more than
            // the stream holds: the last is shown once more.
            frame = m_Last.renumbered(m_Options.range.first + i_Index);
            ++m_Padded;
        }
        if (!m_Failure.failed())
            takeAudio(i_Index, i_Index + 1 == m_Count, &taken, &m_Failure);
        if (m_Failure.failed()) {
            *o_Error = m_Failure;
            m_Turn.notify_all();
            return SourceFrame();
        }
        taken.video = frame;
        ++m_Next;
        if (i_Picture) {
            if (!m_Converters.empty()) {
                converter = std::move(m_Converters.back());
                m_Converters.pop_back();
            } else {
                converter = std::make_unique<VideoFrameConverter>(1);
            }
        }
    }
    m_Turn.notify_all();
    if (!i_Picture)
        return taken;
    taken.picture = converter->toImage(taken.video);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Converters.push_back(std::move(converter));
    }
    if (taken.picture.isNull()) {
        *o_Error = ExportError::Memory(m_Path);
        return SourceFrame();
    }
    return taken;
}

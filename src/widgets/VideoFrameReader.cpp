#include "widgets/VideoFrameReader.h"

#include "engine/video/VideoFrame.h"
#include "engine/video/VideoSource.h"

#include <QDir>

namespace {

// Frames ahead decoded on from the frame before rather than seeking again: a
// seek opens the file anew and decodes from the keyframe before the frame.
constexpr qint64 kForwardFrames = 48;

} // namespace

struct VideoFrameReader::Position
{
    std::unique_ptr<VideoSource> source;
    qint64 next = -1; // the number the source gives next
    VideoFrame last;  // the frame it gave last
    VideoFrameConverter converter{1}; // as the export converts each frame
};

VideoFrameReader::VideoFrameReader(std::shared_ptr<const PageVideo::Clip> i_Clip, QObject* i_Parent)
    : QObject(i_Parent)
    , m_Clip(std::move(i_Clip))
    , m_Position(std::make_unique<Position>())
{
    m_Thread = std::thread([this] { run(); });
}

VideoFrameReader::~VideoFrameReader()
{
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
        m_Changed.notify_all();
    }
    // A source being read stops at once; one being opened ends its open.
    m_Thread.join();
}

void VideoFrameReader::request(qint64 i_Frame)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requested = qMax<qint64>(0, i_Frame);
    m_Changed.notify_all();
}

bool VideoFrameReader::busy() const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requested >= 0 || m_Decoding;
}

void VideoFrameReader::run()
{
    for (;;) {
        qint64 frame = -1;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Decoding = false;
            m_Changed.wait(lock, [this] { return m_Requested >= 0 || m_Stopping; });
            if (m_Stopping)
                break;
            frame = m_Requested;
            m_Requested = -1;
            m_Decoding = true;
        }
        VideoError error;
        const QImage picture = decode(frame, &error);
        if (picture.isNull() && !error.isSet())
            continue; // a newer request came first
        // Handed over in the receiver's thread; a reader deleted meanwhile
        // takes its queued calls with it.
        if (picture.isNull())
            QMetaObject::invokeMethod(this, [this, frame, error] { emit frameFailed(frame, error); }, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(this, [this, frame, picture] { emit frameReady(frame, picture); }, Qt::QueuedConnection);
    }
    m_Position.reset();
}

QImage VideoFrameReader::decode(qint64 i_Frame, VideoError* o_Error)
{
    Position& at = *m_Position;
    const bool onwards = at.source && at.next >= 0 && i_Frame >= at.next - 1 && i_Frame < at.next + kForwardFrames;
    if (!onwards) {
        at.source.reset();
        at.last = VideoFrame();
        at.source = VideoSource::Open(m_Clip->path, o_Error);
        if (!at.source)
            return QImage();
        at.source->start(VideoRange{i_Frame, -1}, 2);
        at.next = i_Frame;
    }
    while (at.next <= i_Frame) {
        // On the way to a frame ahead, a newer request goes first; the
        // source stays where it is for it.
        if (onwards) {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Requested >= 0 || m_Stopping)
                return QImage();
        }
        VideoFrame frame;
        if (!at.source->next(&frame)) {
            *o_Error = at.source->error();
            if (!o_Error->isSet())
                *o_Error = {QDir::toNativeSeparators(m_Clip->path), QStringLiteral("It has no frame %1.").arg(i_Frame)};
            at.source.reset();
            return QImage();
        }
        at.next = frame.number() + 1;
        at.last = frame;
    }
    if (at.last.number() != i_Frame) {
        *o_Error = {QDir::toNativeSeparators(m_Clip->path), QStringLiteral("It has no frame %1.").arg(i_Frame)};
        at.source.reset();
        return QImage();
    }
    const QImage picture = at.converter.toImage(at.last);
    if (picture.isNull())
        *o_Error = {QDir::toNativeSeparators(m_Clip->path),
                    QStringLiteral("There is not enough memory for the picture of frame %1.").arg(i_Frame)};
    return picture;
}

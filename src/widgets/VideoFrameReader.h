#pragma once

#include "engine/video/VideoError.h"
#include "widgets/PageVideo.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Decodes the frame a page's slider asks for in a thread of its own, so that
// the window stays responsive while a clip is searched: a request made while
// another is being decoded replaces any still waiting, and the newest one is
// always decoded last. Going forward a little decodes on from the frame before
// instead of seeking again.
class VideoFrameReader : public QObject
{
    Q_OBJECT

public:
    explicit VideoFrameReader(std::shared_ptr<const PageVideo::Clip> i_Clip, QObject* i_Parent = nullptr);
    ~VideoFrameReader() override;

    const PageVideo::Clip& clip() const { return *m_Clip; }
    // Asks for frame i_Frame; frameReady() or frameFailed() answers it,
    // unless a newer request comes first.
    void request(qint64 i_Frame);
    // Whether a request is waiting or being decoded.
    bool busy() const;

signals:
    // The frame's picture as the still path renders it.
    void frameReady(qint64 i_Frame, const QImage& i_Picture);
    void frameFailed(qint64 i_Frame, const VideoError& i_Error);

private:
    void run();
    QImage decode(qint64 i_Frame, VideoError* o_Error);

    const std::shared_ptr<const PageVideo::Clip> m_Clip;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    qint64 m_Requested = -1; // waiting to be decoded
    bool m_Decoding = false;
    bool m_Stopping = false;

    // The decoding thread's own: the source left where the last frame was
    // taken, to go on from.
    struct Position;
    std::unique_ptr<Position> m_Position;
    std::thread m_Thread;
};

/*
 * Ties a page's picture to the clip it is a frame of, and the slider's choices to decoded frames.
 * show() looks the current picture up and sets up the bar and one reader for its clip. A chosen
 * frame goes from the bar to the reader, comes back through offer() and leaves as frameDecoded().
 * Clips are looked up by picture, so taken() has to report each swap.
 */
#include "widgets/VideoFrames.h"

#include "widgets/SetupHistory.h"
#include "widgets/StepNames.h"
#include "widgets/VideoFrameBar.h"
#include "widgets/VideoFrameReader.h"

#include <QTimer>

namespace {

// How soon a frame decoded while the page was busy is offered again.
constexpr int kRetryMilliseconds = 50;

} // namespace

VideoFrames::VideoFrames(VideoFrameBar* i_Bar, bool& io_Busy, QObject* i_Parent)
    : QObject(i_Parent)
    , m_Bar(i_Bar)
    , m_Busy(io_Busy)
{
    connect(m_Bar, &VideoFrameBar::frameChosen, this, [this](qint64 i_Frame) {
        if (m_Reader)
            m_Reader->request(i_Frame);
    });
}

VideoFrames::~VideoFrames() = default;

void VideoFrames::add(const std::shared_ptr<const PageVideo::Clip>& i_Clip, const QImage& i_Picture)
{
    m_Shown.add(i_Clip, i_Picture);
}

bool VideoFrames::open(QWidget* i_Page, EditHistory& io_History, const QString& i_FileName,
                       const std::function<bool(const QString&, PictureLoader::Result)>& i_Take,
                       const std::function<QImage()>& i_Picture)
{
    if (m_Busy)
        return false;
    const EditHistory::Step step(io_History, StepNames::LoadVideo());
    const PageVideo::Loaded loaded = PageVideo::Open(i_Page, m_Busy, i_FileName);
    if (!loaded.ok())
        return false;
    PictureLoader::Result frame;
    frame.image = loaded.picture;
    if (!i_Take(i_FileName, std::move(frame)))
        return false;
    // The page's own picture is asked for only after i_Take, because it is the one show() looks up
    // later.
    add(loaded.clip, i_Picture());
    return true;
}

bool VideoFrames::show(const QImage& i_Picture)
{
    const PageVideo::Shown::Entry* video = find(i_Picture);
    // isHidden() is about the bar itself; isVisible() would also be false while a parent is not
    // shown.
    const bool barShown = !m_Bar->isHidden();
    m_Bar->showClip(video ? video->clip : nullptr, video ? video->frame : 0);
    // Another frame of the same clip keeps the reader, which can then decode on from its last
    // position.
    if (!video || (m_Reader && &m_Reader->clip() != video->clip.get())) {
        delete m_Reader;
        m_Reader = nullptr;
    }
    if (video && !m_Reader) {
        m_Reader = new VideoFrameReader(video->clip, this);
        connect(m_Reader, &VideoFrameReader::frameReady, this, &VideoFrames::offer);
        connect(m_Reader, &VideoFrameReader::frameFailed, this, [this](qint64 i_Frame, const VideoError& i_Error) {
            if (i_Frame == m_Bar->frame())
                m_Bar->showProblem(PageVideo::FrameProblem(i_Frame, i_Error));
        });
    }
    return barShown != !m_Bar->isHidden();
}

void VideoFrames::taken(const QImage& i_Before, const QImage& i_After, qint64 i_Frame)
{
    m_Shown.replace(i_Before, i_After, i_Frame);
}

void VideoFrames::offer(qint64 i_Frame, const QImage& i_Picture)
{
    // A retry can fire after show() has deleted the reader; its frame is dropped.
    if (!m_Reader)
        return;
    // Each retry comes back here: a page busy for 120 ms gets the frame at the third one, after
    // about 150 ms, unless the slider has moved.
    if (m_Busy) {
        // A Refresh or an export reads the picture meanwhile; the frame the
        // slider is at comes once it is over.
        QTimer::singleShot(kRetryMilliseconds, this, [this, i_Frame, i_Picture] {
            if (i_Frame == m_Bar->frame())
                offer(i_Frame, i_Picture);
        });
        return;
    }
    emit frameDecoded(i_Frame, i_Picture);
}

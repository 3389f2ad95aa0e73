#pragma once

#include "widgets/PageVideo.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

class EditHistory;
class VideoFrameBar;
class VideoFrameReader;

// The clips a page loaded and the frame slider under its view: which clip
// the page's picture is a frame of, and the frames the slider chooses,
// decoded in a thread of their own and handed to the page once it is not
// busy.
class VideoFrames : public QObject
{
    Q_OBJECT

public:
    // io_Busy: the page's flag, set while a load, a Refresh or an export
    // runs behind a progress dialog.
    VideoFrames(VideoFrameBar* i_Bar, bool& io_Busy, QObject* i_Parent);
    ~VideoFrames() override;

    // The clip i_Picture is a frame of, and that frame; null for any other
    // picture.
    const PageVideo::Shown::Entry* find(const QImage& i_Picture) const { return m_Shown.find(i_Picture); }
    // i_Picture is the first frame of i_Clip, loaded.
    void add(const std::shared_ptr<const PageVideo::Clip>& i_Clip, const QImage& i_Picture);
    // What "Load video..." does once its dialog gave i_FileName, one step
    // of io_History ("Load Video"): the clip loaded as PageVideo::Open loads
    // it, its first frame handed to i_Take as the page takes a loaded
    // picture, which says whether it took it; i_Picture then gives the
    // page's picture. Whether the page shows the clip.
    bool open(QWidget* i_Page, EditHistory& io_History, const QString& i_FileName,
              const std::function<bool(const QString&, PictureLoader::Result)>& i_Take,
              const std::function<QImage()>& i_Picture);
    // The slider, and the reader of its frames, for the clip i_Picture is a
    // frame of; none for any other picture. Whether the slider came or went.
    bool show(const QImage& i_Picture);
    // The page took frame i_Frame as i_After in place of i_Before.
    void taken(const QImage& i_Before, const QImage& i_After, qint64 i_Frame);

signals:
    // Frame i_Frame of the clip shown, to become the page's picture.
    void frameDecoded(qint64 i_Frame, const QImage& i_Picture);

private:
    void offer(qint64 i_Frame, const QImage& i_Picture);

    VideoFrameBar* m_Bar;
    bool& m_Busy;
    PageVideo::Shown m_Shown;
    VideoFrameReader* m_Reader = nullptr;
};

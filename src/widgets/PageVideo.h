#pragma once

#include "engine/configuration/SourceMembers.h"
#include "engine/picture/FrameSequence.h"
#include "engine/picture/PictureLoader.h"
#include "engine/video/VideoError.h"
#include "engine/video/VideoSource.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

class QWidget;
struct ProgressToken;

// What both pages do with a video the same way: the clip asked for, loaded
// with the same care as a picture (a reason for every refusal), its frames
// told by time and number, and which clip a page's picture is a frame of.
namespace PageVideo {

// A clip a page loaded: what its file says about itself, and its frames.
struct Clip
{
    QString path;
    VideoProbe probe;
    qint64 frameCount = 0; // numbered from 0, as the export numbers them
};

struct Loaded
{
    std::shared_ptr<const Clip> clip; // null when refused or cancelled
    QImage picture;                   // frame 0, as the still path renders it
    VideoError error;                 // why it was refused
    bool cancelled = false;

    bool ok() const { return clip != nullptr; }
};

// Opens i_FileName as a clip and makes its first frame's picture. Refused,
// with VideoSource's own sentence, where it is no video, holds no frame or
// ends before the frames it declares: its last frames are decoded as well,
// so that a clip cut short is told now and not half-way through an export.
// Any thread; stops once io_Progress's cancel flag is set.
Loaded Load(const QString& i_FileName, ProgressToken* io_Progress = nullptr);

// The endings of the names of video files: what the dialog offers, and what
// tells a missing file named on the command line for a video.
const QStringList& Suffixes();

// i_FileName loaded behind the progress dialog (io_Busy set meanwhile), as a
// picture is, and refused in the page's message box with which file and why;
// nothing while io_Busy is set already.
Loaded Open(QWidget* i_Page, bool& io_Busy, const QString& i_FileName);

// What the picture of a configuration's page loads as, by the page's source:
// a video's first frame, a sequence's first frame (the sequence as the
// configuration names it) or the picture itself, behind the progress dialog.
struct SourceRead
{
    PictureLoader::Result picture; // for the page's reading of the configuration
    std::shared_ptr<const Clip> clip;        // a video's
    std::shared_ptr<FrameSequence> sequence; // a sequence's
    // The video's or sequence's own words where it was refused, told in
    // place of a picture's.
    PictureLoader::PageError refusal;
};
SourceRead LoadSource(QWidget* i_Page, const PageSource& i_Source, const QString& i_PicturePath);

// What a configuration keeps of a page's source: a video where the page's
// picture is a frame of a clip, a sequence where it is i_Sequence's first
// frame, else the picture; and how a video is written.
SourceMembers::Members Members(bool i_Video, const FrameSequence* i_Sequence, const VideoSettings& i_Settings);

// "Export video...": asks how the outputs of i_Clip are written, starting
// from i_Settings; none when cancelled.
std::optional<VideoSettings> AskSettings(QWidget* i_Page, const VideoSettings& i_Settings, const Clip* i_Clip);

// "Load video...": asks for a clip, starting in the folder pictures were
// last taken from. Empty when cancelled.
QString AskVideo(QWidget* i_Page);

// What a page shows when i_Loaded was refused; empty when it was not.
PictureLoader::PageError LoadError(const QString& i_FileName, const Loaded& i_Loaded);

// The size read-out of a clip: "1920 x 1080", and under it "25 fps, 240 frames".
QString SizeText(const Clip& i_Clip);
// Under the slider: the frame's time from the clip's start and its number,
// "00:01:02.500 (frame 1562)".
QString FrameText(const Clip& i_Clip, qint64 i_Frame);
// Under the slider instead: why frame i_Frame cannot be shown.
QString FrameProblem(qint64 i_Frame, const VideoError& i_Error);

// The clips a page loaded, each with the picture it shows now: undo and
// redo take a page back to a picture, and so to the clip and frame it is.
class Shown
{
public:
    struct Entry
    {
        std::shared_ptr<const Clip> clip;
        qint64 picture = 0; // QImage::cacheKey() of the frame's picture
        qint64 frame = 0;
    };

    // The clip i_Picture is a frame of; null for any other picture.
    const Entry* find(const QImage& i_Picture) const;
    void add(const std::shared_ptr<const Clip>& i_Clip, const QImage& i_Picture);
    // The clip of i_Before now shows frame i_Frame as i_After.
    void replace(const QImage& i_Before, const QImage& i_After, qint64 i_Frame);

private:
    QVector<Entry> m_Entries;
};

} // namespace PageVideo

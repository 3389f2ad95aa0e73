#pragma once

#include "engine/export/ExportError.h"
#include "engine/video/VideoFrame.h"
#include "engine/video/VideoSource.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

// A frame as a source gives it to the export: the picture the cut reads,
// and for a video the decoded frame itself, which a sink may pass on in its
// own pixel format, with the sound read beside it.
struct SourceFrame
{
    QImage picture; // null for a video frame no output cuts (every one passes it on)
    VideoFrame video;
    std::shared_ptr<const QVector<VideoAudioPacket>> audio; // in file order; none for pictures
};

// The frames an export cuts, in order: a still is a source of one frame, a
// sequence of numbered pictures a source of many. decode() may be called from
// several threads at once, for different frames.
class FrameSource
{
public:
    virtual ~FrameSource() = default;

    virtual int count() const = 0;
    // Frame i_Index's own number, which its files carry (0 for a still).
    virtual int number(int i_Index) const = 0;
    // Where frame i_Index is read from, for messages and so that no file of
    // the export replaces it; empty where it is not a file.
    virtual QString path(int i_Index) const = 0;
    // What the frames are read from, as the user named it (a picture, a
    // folder, a pattern), for the manifest.
    virtual QString sourcePath() const { return count() > 0 ? path(0) : QString(); }
    // The size every frame has.
    virtual QSize size() const = 0;
    // Whether the outputs get a folder each, holding a file per frame, or a
    // file each (a still).
    virtual bool sequence() const = 0;
    // Frames per second of a moving source; none for stills and sequences
    // of pictures.
    virtual std::optional<double> frameRate() const { return std::nullopt; }
    // Frame i_Index's pixels as the picture loader gives them; null, with a
    // Source error, where it cannot be read or is not of size().
    virtual QImage decode(int i_Index, ExportError* o_Error) const = 0;
    // Frame i_Index as the export takes it; for pictures, decode()'s.
    virtual SourceFrame decodeFrame(int i_Index, ExportError* o_Error) const { return {decode(i_Index, o_Error), {}, {}}; }
    // The memory a decoded frame holds while its outputs are made.
    virtual qint64 frameBytes() const { return 4 * qint64(qMax(0, size().width())) * qMax(0, size().height()); }
    // The most frames worth holding at once, decoded and being cut; a source
    // that decodes ahead by itself needs fewer than one decoded on demand.
    virtual int framesWorthHolding() const { return INT_MAX; }
    // What the user is told when frame i_Error.frame could not be read and
    // the export stopped there.
    virtual QString stoppedText(const ExportError& i_Error) const { return i_Error.sourceText(); }
};

// A picture already loaded, as a source of one frame.
class StillSource : public FrameSource
{
public:
    StillSource(const QImage& i_Picture, const QString& i_Path)
        : m_Picture(i_Picture)
        , m_Path(i_Path)
    {
    }

    int count() const override { return 1; }
    int number(int) const override { return 0; }
    QString path(int) const override { return m_Path; }
    QSize size() const override { return m_Picture.size(); }
    bool sequence() const override { return false; }
    QImage decode(int, ExportError*) const override { return m_Picture; }

private:
    QImage m_Picture;
    QString m_Path;
};

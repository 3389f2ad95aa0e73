#pragma once

#include "engine/export/ExportError.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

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

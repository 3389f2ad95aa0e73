#pragma once

#include "engine/export/FrameSource.h"
#include "engine/picture/PictureLoader.h"

#include <QString>
#include <QVector>

#include <optional>

// A sequence of numbered pictures, each one frame: the pictures of a folder
// whose names end in a number ("shot_00001.png", "shot_00002.png", ...), or
// those a pattern names ("shots/shot_%05d.png"), in the order of their
// numbers, every one of the first frame's size. Frames are decoded when the
// export asks for them, several at once.
class FrameSequence : public FrameSource
{
public:
    struct Frame
    {
        int number = 0;
        QString path;
    };

    // The frames i_Source names, numbered i_First to i_Last when given; none,
    // with o_Problem as a whole sentence, where it names no picture, a
    // folder holds the pictures of more than one sequence, or two pictures
    // carry one number. Nothing is read yet.
    static std::optional<FrameSequence> Find(const QString& i_Source, std::optional<int> i_First,
                                             std::optional<int> i_Last, QString* o_Problem);

    // Loads the first frame, whose size every frame must have, as the
    // picture loader loads any picture (io_Progress may cancel it).
    PictureLoader::Result loadFirst(ProgressToken* io_Progress = nullptr);

    QString sourcePath() const override { return m_Source; }
    const QVector<Frame>& frames() const { return m_Frames; }

    int count() const override { return m_Frames.size(); }
    int number(int i_Index) const override { return m_Frames.at(i_Index).number; }
    QString path(int i_Index) const override { return m_Frames.at(i_Index).path; }
    QSize size() const override { return m_Size; }
    bool sequence() const override { return true; }
    QImage decode(int i_Index, ExportError* o_Error) const override;

private:
    QString m_Source;
    QVector<Frame> m_Frames;
    QSize m_Size;
    QImage m_First; // kept from loadFirst(), so the first frame is read once
};

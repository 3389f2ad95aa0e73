#pragma once

#include "engine/export/ExportFolder.h"
#include "engine/export/OutputSink.h"

#include <QString>

#include <memory>

class PngEncoder;

// Writes every frame of an output as a PNG file through the export's folder:
// a still as its own file (the name the manifest gives it), a sequence's
// frames into the output's own folder, one file per frame named with the
// source frame's number ("wall_0_0/wall_0_0_00042.png"). Each file comes
// into place as soon as it is whole, so the frames written before a failure
// or a cancel stay; commit and abort have nothing left to do.
class PngSink : public OutputSink
{
public:
    // The encoders of one export, shared by its sinks: each keeps its
    // buffers for the next file, and all go when the export ends.
    class Encoders;
    static std::shared_ptr<Encoders> MakeEncoders();

    // i_StillName: the file of a still ("wall_0_0.png"); empty for a
    // sequence, whose files go into the output's folder. i_InMemory: whether
    // a picture the program's own encoder does not write may be encoded in
    // memory before it is written (the memory budget allows it).
    PngSink(const ExportFolder& i_Folder, std::shared_ptr<Encoders> i_Encoders, int i_Quality,
            const QString& i_StillName, bool i_InMemory = true);
    ~PngSink() override;

    // The file of frame i_Number of a sequence's output i_Name.
    static QString FrameFileName(const QString& i_Name, int i_Number);

    ExportError open(const SinkFormat& i_Format) override;
    ExportError append(const OutputFrame& i_Frame, QString* o_Written) override;
    ExportError commit(QString* o_Written) override;
    void abort() override;

private:
    const ExportFolder& m_Folder;
    std::unique_ptr<ExportFolder> m_Own; // a sequence's output folder
    std::shared_ptr<Encoders> m_Encoders;
    int m_Quality;
    QString m_StillName;
    bool m_InMemory;
    SinkFormat m_Format;
};

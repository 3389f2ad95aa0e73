#pragma once

#include "engine/export/ExportFolder.h"
#include "engine/export/Manifest.h"
#include "engine/export/OutputSink.h"
#include "engine/video/VideoAudio.h"
#include "engine/video/VideoEncoder.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <mutex>
#include <optional>

// Writes one output of a video export as one file: its frames encoded as
// they come (rows cut by the still path, or a plain part of the decoded
// frame passed on in its own pixel format), the sound beside them, the
// container's index at finish(); the file comes into place at commit(),
// which the export calls only once every output has finished.
class VideoSink : public OutputSink
{
public:
    // What every sink of one export shares, and what they tell of their files.
    struct Shared
    {
        VideoEncoderSettings settings; // the encoder's threads chosen for the export
        VideoRate rate;
        QString timecode;   // of the first frame exported
        qint64 frames = 0;  // every output's
        bool alphaRows = false; // the cut's rows carry alpha the file keeps
        // Per output of the cut: the part of the decoded frame it passes on.
        QVector<std::optional<QRect>> passedOn;
        // The sound in every output's file (first or all of the streams).
        std::shared_ptr<VideoAudio> audio;
        // Or, written once by the first output's sink, the file of the sound alone.
        std::shared_ptr<VideoAudio> audioFile;
        QString audioFileName;
        int audioFileOwner = -1; // the output whose sink writes it
        // Put before each clip's extension: a piece of the export, named
        // apart from the clip it becomes ("wall_0_0.part-240.mp4").
        QString fileSuffix;

        std::mutex mutex; // for what follows, filled as the sinks finish
        QVector<std::optional<Manifest::Encoding>> encodings; // per output of the cut
        QStringList warnings;
        QString audioFileWritten;
    };

    VideoSink(const ExportFolder& i_Folder, std::shared_ptr<Shared> i_Shared, int i_Output);
    ~VideoSink() override;

    // The file of output i_Name: "wall_0_0.mp4".
    static QString FileName(const QString& i_Name, const VideoEncoderSettings& i_Settings,
                            const QString& i_Suffix = QString());

    ExportError open(const SinkFormat& i_Format) override;
    ExportError append(const OutputFrame& i_Frame, QString* o_Written) override;
    ExportError finish() override;
    ExportError commit(QString* o_Written) override;
    void abort() override;

private:
    ExportError failed(const VideoEncoder& i_Encoder, const ExportFolder::File& i_File) const;
    ExportError openEncoder(const OutputFrame& i_Frame);

    const ExportFolder& m_Folder;
    std::shared_ptr<Shared> m_Shared;
    int m_Output;
    SinkFormat m_Format;
    std::optional<QRect> m_Part;
    std::unique_ptr<ExportFolder::File> m_File;
    std::unique_ptr<VideoEncoder> m_Encoder;
    std::unique_ptr<ExportFolder::File> m_AudioFile;
    std::unique_ptr<VideoEncoder> m_AudioWriter;
};

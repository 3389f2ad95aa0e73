#pragma once

#include "cli/BatchOptions.h"
#include "cli/BatchReport.h"
#include "engine/export/ExportReport.h"
#include "engine/export/ParallelExport.h"
#include "engine/picture/PictureLoader.h"
#include "engine/shard/Pieces.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>

#include "engine/video/VideoExport.h"
#include "engine/video/VideoPicture.h"

class ExportFolder;
class FrameSequence;

namespace BatchExport {

// Slices the pictures of one run with the engine, each picture with the saved
// set-up read anew, so every picture gets exactly that set-up. What the window
// would show in a message box becomes a line on the error stream.
class BatchExporter
{
public:
    BatchExporter(std::FILE* i_Out, std::FILE* i_Err);

    // Returns the exit code.
    int run(const Options& i_Options);
    // After run: with --json, its report on the output stream.
    void finish(int i_ExitCode);

private:
    // Makes the folder, then exports the page's set-up into it.
    int exportInto(const QJsonObject& i_Root, const QString& i_Picture, const QString& i_Folder);
    int exportCovering(QJsonObject i_Root, const QString& i_Picture, const QString& i_Folder);
    int exportCanvas(QJsonObject i_Root, const QString& i_Picture, const QString& i_Folder);
    // Tells a stop signal that came while the picture loaded.
    bool stoppedWhileLoading();
    int exportPatterns(const QJsonObject& i_Root);
    // OUTDIR, made where missing and opened the first time, then held for the
    // run; null where it cannot be.
    std::shared_ptr<ExportFolder> openOutput();
    // The picture's loading for reading the set-up: a sequence's first
    // frame, a video's first.
    PictureLoader::Result loadPicture(const QString& i_Path);
    // The export of i_Video with the page's set-up and i_Stored, the page's
    // own video settings, where the options give none.
    int exportVideo(const QJsonObject& i_Root, const QString& i_Video, const VideoSettings& i_Stored);
    // Writes the request the page's set-up makes, then tells what it wrote.
    int writeRequest(ParallelExport::Request i_Request);
    // With --shard, completes the task's manifest once its files are
    // written; i_Code, or the status of the failure.
    int sealShard(int i_Code);
    int writeVideo(VideoExport::Request i_Request);
    // --join OUTDIR.
    int joinPieces();
    // What goes before a clip's extension: a task's piece suffix, or nothing.
    QString clipSuffix() const;
    // A wrong command line found once the configuration is read.
    int usageError(const QString& i_Error);
    // What the user should know that is no problem: printed as a problem is,
    // without changing the exit status.
    void warning(const QString& i_Text);
    // What writeFiles' report means for the exit status.
    int exitCode(const ExportReport& i_Report);
    // Runs i_Export with the progress line and stop signals watched, then
    // prints what it wrote and its problems.
    // i_Status, where given, is the progress line's text while it writes.
    ExportReport writeFiles(const std::function<ExportReport(ProgressToken*)>& i_Export,
                            const std::function<QString(const ProgressToken&)>& i_Status = nullptr);
    // i_Request as the options say it waits for the folder, in the folder
    // opened for it.
    // Its files are listed as they come.
    ParallelExport::Request held(ParallelExport::Request i_Request);
    void filesWritten(const QStringList& i_Images, const QString& i_Manifest);
    // One problem on the error stream: its text, then its detail, each line
    // after the first indented.
    void problem(const QString& i_Text, const QString& i_Detail = QString());
    void print(std::FILE* i_Stream, const QString& i_Text);

    std::FILE* m_Out;
    std::FILE* m_Err;
    BatchReport m_Report; // every line the run prints
    Options m_Options;
    std::shared_ptr<FrameSequence> m_Sequence; // --sequence's frames
    std::shared_ptr<ExportFolder> m_Output; // OUTDIR, opened once for the run
    std::shared_ptr<ExportFolder> m_Folder; // where the current picture's files go: OUTDIR or a folder of it
    // A video's export: the video, its first frame for the set-up, how its
    // frames are written.
    struct Video
    {
        QString path;
        VideoPicture::Loaded first;
        VideoSettings settings;
        VideoRange range;
    };
    std::optional<Video> m_Video;
    // With --shard: the task and its frames among the export's.
    std::optional<Pieces::Sealed> m_Shard;
    // With --shard: the task's share of i_Frames frames in intervals of
    // i_Gop, the first at i_RangeFirst, made m_Shard; the exit status where
    // nothing is to be written.
    std::optional<int> takeShard(qint64 i_Frames, int i_Gop, qint64 i_RangeFirst);
    // The same for a sequence's frames, io_Frames made the task's.
    std::optional<int> takeSequenceShard(const QString& i_Source, FrameSequence* io_Frames);
    QString m_Context;      // what a problem is about: the picture, or nothing
    QString m_Step;         // the progress line's "[2/5] stage.png"
    int m_Problems = 0;     // problems of the current picture
    int m_FilesWritten = 0;
    int m_FramesComplete = 0; // of the sequence
};

// The lines a wrong command line is told with, on the error stream.
QString UsageErrorText(const QString& i_Error);

// The program after the application object exists: i_Arguments as
// QCoreApplication::arguments() gives them. Returns the exit code.
int Main(const QStringList& i_Arguments);

} // namespace BatchExport

/*
 * Runs one slicora-export command from its arguments to its exit code. Main parses the line, and
 * run sends it to joining, test patterns, a video, or a loop over pictures or a frame sequence.
 * Videos, pictures and sequences meet in exportInto, which opens the folder and hands over to the
 * chosen page's method; held and writeFiles then carry the request through the export. m_Video,
 * m_Sequence and m_Shard steer these later steps, so they must be set before exportInto.
 * m_Problems, together with the export's report, decides the exit code.
 */
#include "cli/BatchExporter.h"

#include "BuildSettings.h"
#include "cli/BatchCompletion.h"
#include "cli/PictureFolders.h"
#include "engine/canvas/CanvasConfiguration.h"
#include "engine/canvas/CanvasOutputImages.h"
#include "engine/canvas/CanvasPatterns.h"
#include "engine/configuration/ConfigurationFile.h"
#include "engine/configuration/SourceMembers.h"
#include "engine/covering/CoveringConfiguration.h"
#include "engine/covering/CoveringExport.h"
#include "engine/covering/CoveringPatterns.h"
#include "engine/export/ExportFolder.h"
#include "engine/picture/FrameSequence.h"
#include "engine/picture/PictureLoader.h"
#include "engine/picture/StoppableLoad.h"
#include "engine/platform/FileNameBytes.h"
#include "engine/platform/FolderHandle.h"
#include "engine/platform/StopSignals.h"
#include "engine/shard/ShardPlan.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace BatchExport {

namespace {

const char* const kProgramName = "slicora-export";

// Just a count of 1 takes the singular, so 0 gives "0 files".
QString Counted(int i_Count, const char* i_One, const char* i_Many)
{
    return QStringLiteral("%1 %2").arg(i_Count).arg(QLatin1String(i_Count == 1 ? i_One : i_Many));
}

} // namespace

BatchExporter::BatchExporter(std::FILE* i_Out, std::FILE* i_Err)
    : m_Out(i_Out)
    , m_Err(i_Err)
    , m_Report(i_Out, i_Err)
{
}

// The stream is compared with m_Out to choose between result and error, so a stream other than
// m_Out counts as the error one. The text goes through m_Report and is not written here.
void BatchExporter::print(std::FILE* i_Stream, const QString& i_Text)
{
    if (i_Stream == m_Out)
        m_Report.result(i_Text);
    else
        m_Report.error(i_Text);
}

// The count is taken over from the report's total and not added up here, so calling this again
// cannot count a file twice.
void BatchExporter::filesWritten(const QStringList& i_Images, const QString& i_Manifest)
{
    m_Report.listFiles(i_Images, i_Manifest);
    m_FilesWritten = m_Report.filesListed();
}

void BatchExporter::finish(int i_ExitCode)
{
    m_Report.finish(i_ExitCode);
}

// Tells a problem and counts it. The count matters as much as the text: exitCode turns a run with
// a counted problem into a failure even when its files were written. Use warning() for what must
// not change the exit code.
void BatchExporter::problem(const QString& i_Text, const QString& i_Detail)
{
    ++m_Problems;
    QString text = PictureLoader::PageError{i_Text, i_Detail}.whole();
    // Further lines are indented by two spaces, so that they read as part of the same message.
    text.replace(QLatin1Char('\n'), QStringLiteral("\n  "));
    const QString context = m_Context.isEmpty() ? QString() : QDir::toNativeSeparators(m_Context) + QStringLiteral(": ");
    print(m_Err, QLatin1String(kProgramName) + QStringLiteral(": ") + context + text);
}

// The order of the cases matters: joining needs no configuration, patterns need no source, and a
// video is cut by its own method before the picture list is built. What remains, pictures or a
// sequence, goes through the loop at the end.
int BatchExporter::run(const Options& i_Options)
{
    m_Options = i_Options;
    m_Report.setJson(i_Options.json);
    m_Report.setRun(i_Options.configuration, i_Options.join.isEmpty() ? i_Options.outputFolder : i_Options.join,
                    i_Options.page == Page::Canvas ? QStringLiteral("canvas") : QStringLiteral("covering"));
    // Joining works on a folder of finished pieces, so it returns before the configuration is
    // read.
    if (!i_Options.join.isEmpty())
        return joinPieces();
    QJsonObject root;
    QString error;
    if (ConfigurationFile::ReadFile(i_Options.configuration, &root, &error) != ConfigurationFile::ReadStatus::Ok) {
        problem(error);
        return ExitConfiguration;
    }

    if (i_Options.pattern)
        return exportPatterns(root);

    // The canvas page keeps its members in an object of its own, whereas those of the covering
    // page lie at the root.
    const bool canvas = i_Options.page == Page::Canvas;
    // A page that slices a video or a sequence exports it unless the
    // command line names another source.
    const QJsonObject pageMembers = canvas ? root.value(QStringLiteral("CanvasPage")).toObject() : root;
    const SourceMembers::Members stored =
        SourceMembers::Read(canvas ? SourceMembers::Page::Canvas : SourceMembers::Page::Covering, root);
    QString video = i_Options.video.video;
    QString sequence = i_Options.sequence;
    // The stored source counts just when the command line names no source at all: a single --image
    // is enough to set aside a video the page slices.
    if (video.isEmpty() && sequence.isEmpty() && i_Options.pictures.isEmpty()) {
        if (stored.source.kind == PageSource::Kind::Video)
            video = pageMembers.value(QStringLiteral("PicturePath")).toString();
        else if (stored.source.kind == PageSource::Kind::Sequence)
            sequence = stored.source.sequence;
    }
    // Names the first video option given, so the message can point at it. The test comes after the
    // stored source was looked up, since a page that slices a video satisfies the option too.
    const QString videoOption = i_Options.video.firstGiven();
    if (video.isEmpty() && !videoOption.isEmpty())
        return usageError(QStringLiteral("%1 needs a video: give one with --video, or a configuration whose %2 page "
                                         "slices one.")
                              .arg(videoOption, canvas ? QStringLiteral("canvas") : QStringLiteral("covering")));
    if (!video.isEmpty())
        return exportVideo(root, QFileInfo(video).absoluteFilePath(), stored.video);
    // A video has already returned above, so this refuses --shard for separate pictures, which
    // have no common run of frames to divide.
    if (i_Options.shard && sequence.isEmpty())
        return usageError(QStringLiteral("--shard needs a video or a sequence: give one with --video or --sequence, "
                                         "or a configuration whose page slices one."));

    QStringList pictures;
    for (const QString& picture : i_Options.pictures)
        pictures.append(QFileInfo(picture).absoluteFilePath());
    if (!sequence.isEmpty()) {
        const QString source = QFileInfo(sequence).absoluteFilePath();
        QString problemText;
        std::optional<FrameSequence> found =
            FrameSequence::Find(source, i_Options.firstFrame, i_Options.lastFrame, &problemText);
        if (!found) {
            problem(problemText);
            return ExitPicture;
        }
        // Its first frame is read as the set-up's picture; a task's files are
        // still named after the whole sequence's.
        pictures.append(found->path(0));
        // A returned code means the run ends here: the task was checked, had no frames or failed.
        // Without one, found has been narrowed to the frames of this task, while pictures still
        // holds the first path of the whole sequence.
        if (i_Options.shard) {
            const std::optional<int> done = takeSequenceShard(source, &*found);
            if (done)
                return *done;
        }
        m_Sequence = std::make_shared<FrameSequence>(std::move(*found));
    }
    // The configuration's own picture is the last resort, used when neither the options nor the
    // page gave another source.
    if (pictures.isEmpty()) {
        const QString own = pageMembers.value(QStringLiteral("PicturePath")).toString();
        if (own.isEmpty()) {
            problem(QStringLiteral("The configuration %1 names no picture for the %2 page: give one with --image.")
                        .arg(QDir::toNativeSeparators(i_Options.configuration),
                             canvas ? QStringLiteral("canvas") : QStringLiteral("covering")));
            return ExitPicture;
        }
        pictures.append(own);
    }
    // A single picture is written straight into the output folder; several get a subfolder each,
    // at the same index as the picture.
    const QStringList subfolders = pictures.size() > 1 ? PictureFolderNames(pictures) : QStringList();

    int exitCode = ExitSuccess;
    int sliced = 0;
    // A stop signal keeps further pictures from starting; the one being exported is stopped
    // through the cancel flag that writeFiles registers.
    for (int i = 0; i < pictures.size() && StopSignals::Received() == 0; ++i) {
        m_Context = pictures.at(i);
        // Problems are counted per picture. Without the reset, one bad picture would make every
        // later one return a failure as well.
        m_Problems = 0;
        m_Step = QStringLiteral("[%1/%2] %3").arg(i + 1).arg(pictures.size()).arg(QFileInfo(pictures.at(i)).fileName());
        // A sequence is a single entry of the list, so the "[1/1]" label is replaced by its frame
        // count, and messages name the sequence instead of its first frame.
        if (m_Sequence) {
            m_Context = m_Sequence->sourcePath();
            m_Step = QStringLiteral("%1 (%2 frames)")
                         .arg(QFileInfo(m_Sequence->sourcePath()).fileName())
                         .arg(m_Sequence->count());
        }
        m_Report.progress(m_Step + QStringLiteral(": slicing..."));
        const QString folder = subfolders.isEmpty()
            ? i_Options.outputFolder
            : QDir(i_Options.outputFolder).filePath(subfolders.at(i));
        m_Report.beginSource(m_Sequence ? QStringLiteral("sequence") : QStringLiteral("picture"), m_Context, folder);
        if (m_Sequence)
            m_Report.setSourceFrames(m_Sequence->count());
        const int code = exportInto(root, pictures.at(i), folder);
        m_Report.endSource(code);
        // The first failure decides the exit code, and the loop goes on. With three pictures of
        // which the second fails, the summary says 2 of 3 and the second one's code is returned.
        if (code == ExitSuccess)
            ++sliced;
        else if (exitCode == ExitSuccess)
            exitCode = code;
    }
    m_Context.clear();
    if (m_Sequence) {
        print(m_Out, QStringLiteral("Sliced %1 of %2: %3 written into %4.")
                         .arg(m_FramesComplete)
                         .arg(Counted(m_Sequence->count(), "frame", "frames"),
                              Counted(m_FilesWritten, "file", "files"),
                              QDir::toNativeSeparators(i_Options.outputFolder)));
        return exitCode;
    }
    print(m_Out, QStringLiteral("Sliced %1 of %2: %3 written into %4.")
                     .arg(sliced)
                     .arg(Counted(pictures.size(), "picture", "pictures"),
                          Counted(m_FilesWritten, "file", "files"),
                          QDir::toNativeSeparators(i_Options.outputFolder)));
    return exitCode;
}

// Called after a configuration was read, because the picture is loaded during the reading. A stop
// is told as one problem, and the caller returns before telling the messages of the reading.
bool BatchExporter::stoppedWhileLoading()
{
    if (StopSignals::Received() == 0)
        return false;
    problem(QStringLiteral("The export was stopped while the picture loaded. No file was written."));
    return true;
}

// Sets m_Folder, which held() later puts into the request, so it must run before either page's
// method. A null m_Folder after these steps means that the folder or its subfolder could not be
// opened.
int BatchExporter::exportInto(const QJsonObject& i_Root, const QString& i_Picture, const QString& i_Folder)
{
    // OUTDIR, then the picture's folder as an entry of it, never through a
    // link put in its place.
    m_Folder = openOutput();
    // The paths are compared in cleaned form, so "out/" and "out" count as the same folder and no
    // subfolder is asked for.
    if (m_Folder && QDir::cleanPath(i_Folder) != QDir::cleanPath(m_Options.outputFolder)) {
        ExportError error;
        m_Folder = m_Folder->subfolder(QDir(m_Options.outputFolder).relativeFilePath(i_Folder), &error);
    }
    if (!m_Folder) {
        problem(QStringLiteral("The folder %1 could not be made: nothing was written.")
                    .arg(QDir::toNativeSeparators(i_Folder)));
        return ExitExportFailed;
    }
    return m_Options.page == Page::Canvas ? exportCanvas(i_Root, i_Picture, i_Folder)
                                          : exportCovering(i_Root, i_Picture, i_Folder);
}

// The root is taken by value because the picture's path is written into it; the caller's copy
// serves the next picture unchanged.
int BatchExporter::exportCovering(QJsonObject i_Root, const QString& i_Picture, const QString& i_Folder)
{
    // The picture is read with the set-up, whose limits follow it; the
    // options are then edits of the set-up, as the window's controls make them.
    i_Root.insert(QStringLiteral("PicturePath"), i_Picture);
    Covering::ReadOutcome read = Covering::ReadConfiguration(
        i_Root, Covering::Setup(), [this](const QString& i_Path) { return loadPicture(i_Path); });
    // A negative quality means that the option was not given, so the configuration's value stays.
    if (m_Options.quality >= 0)
        Covering::SetQuality(read.setup, m_Options.quality);
    if (m_Options.blend)
        read.setup.blend.enabled = *m_Options.blend;
    // Comes before warnings and messages, so that a stopped run tells just that it was stopped.
    if (stoppedWhileLoading())
        return ExitExportFailed;
    // What reading changed is told and kept in the manifest; the files are
    // still written, as the window would write them.
    for (const QString& text : read.warnings)
        problem(text);
    // Unlike the warnings, messages end this picture: all of them are told first, then nothing is
    // written.
    for (int i = 0; i < read.messages.size(); ++i)
        problem(read.messages.at(i), Covering::MessageDetail(read, i));
    if (!read.messages.isEmpty())
        return ExitPicture;

    // A video has its own kind of request, with the file part in request.files; the manifest takes
    // the same warnings either way.
    if (m_Video) {
        VideoExport::Request request = VideoExport::CoveringRequest(read.setup, m_Video->path, m_Video->settings,
                                                                    m_Video->range, i_Folder, clipSuffix());
        if (request.files.manifest)
            request.files.manifest->warnings = read.warnings;
        return writeVideo(request);
    }
    ParallelExport::Request request = m_Sequence ? Covering::ExportRequest(read.setup, m_Sequence, i_Folder)
                                                 : Covering::ExportRequest(read.setup, read.picture, i_Folder);
    request.resume = m_Options.resume;
    if (request.manifest)
        request.manifest->warnings = read.warnings;
    return writeRequest(request);
}

// Writes pictures or frames and, for a task, seals the piece afterwards. A piece with a counted
// problem is not sealed, since exitCode is then no longer ExitSuccess.
int BatchExporter::writeRequest(ParallelExport::Request i_Request)
{
    // The manifest is named after the piece's first frame, which gives tasks that write into one
    // folder different names.
    if (m_Shard)
        i_Request.manifestName = ShardPlan::PieceManifestName(m_Shard->piece.first);
    // Remembers the count before the export, so that the general "no output image" message is
    // added just when no closer reason was told during it.
    const int warned = m_Problems;
    const ExportReport report =
        writeFiles([&](ProgressToken* io_Progress) { return ParallelExport::Export(held(i_Request), io_Progress); });
    if (report.noImages && m_Problems == warned)
        problem(QStringLiteral("No output image could be made with this set-up: nothing was written."));
    const int code = exitCode(report);
    return code == ExitSuccess && report.succeeded() ? sealShard(code) : code;
}

// Must run after the files are written. Outside a task it hands the code back unchanged; a seal
// that cannot be made turns success into ExitExportFailed.
int BatchExporter::sealShard(int i_Code)
{
    if (!m_Shard || !m_Folder)
        return i_Code;
    const QString problemText = Pieces::Seal(*m_Folder, *m_Shard);
    if (problemText.isEmpty())
        return i_Code;
    problem(problemText);
    return ExitExportFailed;
}

// Works like writeRequest, but with progress counted in frames, warnings that leave the exit code
// alone, and the frame count corrected for clips.
int BatchExporter::writeVideo(VideoExport::Request i_Request)
{
    // The folder, waiting time and callback belong to the file part of the request, so just that
    // part goes through held().
    i_Request.files = held(i_Request.files);
    const std::optional<Pieces::Sealed>& shard = m_Shard;
    if (shard)
        i_Request.files.manifestName = ShardPlan::PieceManifestName(shard->piece.first);
    const int warned = m_Problems;
    const int frames = i_Request.frames;
    const ExportReport report = writeFiles(
        [&](ProgressToken* io_Progress) { return VideoExport::Export(i_Request, io_Progress); },
        [&](const ProgressToken& i_Progress) {
            return m_Report.framesText(VideoExport::FramesDone(i_Request, i_Progress), frames);
        });
    // Told through warning(), so they do not count as problems and a task with nothing but these
    // can still be sealed.
    for (const QString& text : report.warnings)
        warning(text);
    if (report.noImages && m_Problems == warned)
        problem(QStringLiteral("No output image could be made with this set-up: nothing was written."));
    // exitCode also stores m_FramesComplete, so it has to run before the correction below. If a
    // clip fails after 40 of 100 frames, the summary then says "Sliced 0 of 100"; with PNG files
    // the 40 stay counted.
    int code = exitCode(report);
    if (code == ExitSuccess && report.succeeded())
        code = sealShard(code);
    // A video's outputs are kept together or not at all.
    if (!m_Video->settings.pngFiles() && !report.succeeded())
        m_FramesComplete = 0;
    // An error of the video itself outranks the other codes, even that of a folder held by another
    // export.
    return i_Request.sourceError.isSet() ? ExitPicture : code;
}

// Loads the first frame, settles the range and the settings, narrows the range to the task if
// there is one, and then stores the job in m_Video. The options are checked after loading because
// --time needs the video's frame rate.
int BatchExporter::exportVideo(const QJsonObject& i_Root, const QString& i_Video, const VideoSettings& i_Stored)
{
    m_Context = i_Video;
    m_Report.beginSource(QStringLiteral("video"), i_Video, m_Options.outputFolder);
    const Options::Video& options = m_Options.video;
    Video job;
    job.path = i_Video;
    job.first = VideoPicture::Load(i_Video);
    if (!job.first.picture.ok()) {
        problem(job.first.error.reason);
        return ExitPicture;
    }
    const VideoProbe& probe = job.first.probe;
    QString rangeProblem;
    if (!options.time.isEmpty() && !VideoRange::ParseTime(options.time, probe.rate, &job.range, &rangeProblem))
        return usageError(QStringLiteral("--time: %1").arg(rangeProblem));
    if (!options.frames.isEmpty() && !VideoRange::ParseFrames(options.frames, &job.range, &rangeProblem))
        return usageError(QStringLiteral("--frames: %1").arg(rangeProblem));

    // The page's own settings, as the options change them: a codec named
    // here starts from its own quality, keeping the keyframes and sound.
    VideoSettings settings = i_Stored;
    // A fresh VideoSettings drops the stored quality and preset, which were chosen for another
    // codec.
    if (options.codec) {
        VideoSettings named;
        named.codec = *options.codec;
        named.gop = settings.gop;
        named.audio = settings.audio;
        settings = named;
    }
    // Quality and bit rate exclude each other, so setting one clears the other. The bit rate is
    // applied second and would win if both were set: crf ends at -1.
    if (options.crf) {
        settings.crf = *options.crf;
        settings.bitRate = 0;
        settings.constantBitRate = false;
    }
    if (options.bitRate) {
        settings.bitRate = *options.bitRate;
        settings.crf = -1;
        settings.constantBitRate = options.constantBitRate;
    }
    if (options.preset)
        settings.preset = *options.preset;
    if (options.gop)
        settings.gop = *options.gop;
    if (options.audio)
        VideoAudio::ModeFromName(*options.audio, &settings.audio);
    // Checked once all options are applied, because it is the combination that must hold. A
    // problem in settings that came wholly from the configuration is not called a usage error.
    const QString settingsProblem = settings.problem();
    if (!settingsProblem.isEmpty() && options.settingsGiven())
        return usageError(settingsProblem);
    job.settings = settings;

    // Frames are numbered from 0 and the range includes its last one. For a video of 100 frames
    // and a range of 90 to 120, last is 99 and frames is 10. A range that starts at 150 would give
    // -50, which is raised to 0.
    const qint64 last = job.range.toEnd() ? probe.frameCount - 1 : qMin(job.range.last, probe.frameCount - 1);
    qint64 frames = qMax<qint64>(0, last - job.range.first + 1);
    // The sound is checked before the task is taken, so nothing has been written when it is
    // refused. A check of existing pieces skips this.
    if (m_Options.shard && !m_Options.check) {
        const QString soundProblem = Pieces::SoundProblem(job.path, job.settings);
        if (!soundProblem.isEmpty()) {
            problem(soundProblem);
            return ExitExportFailed;
        }
    }
    if (m_Options.shard) {
        // The keyframe interval goes along because the pieces of a video are planned in whole
        // intervals, unlike those of a sequence.
        const std::optional<int> done =
            takeShard(frames, job.settings.encoderSettings().keyframeInterval(probe.rate), job.range.first);
        if (done)
            return *done;
        // The piece counts from the start of the chosen range, not of the video. With a range from
        // 100 and a piece of 25 frames starting at 50, the task cuts frames 150 to 174.
        job.range.first = m_Shard->rangeFirst + m_Shard->piece.first;
        job.range.last = job.range.first + m_Shard->piece.count - 1;
        frames = m_Shard->piece.count;
    }
    // From here on loadPicture and the page methods see a video, so path, settings and range must
    // be final.
    m_Video = job;
    m_Report.setSourceFrames(int(frames));
    m_Step = QStringLiteral("%1 (%2 frames)").arg(QFileInfo(i_Video).fileName()).arg(frames);
    m_Report.progress(m_Step + QStringLiteral(": slicing..."));
    const QString& folder = m_Options.outputFolder;
    const int code = exportInto(i_Root, i_Video, folder);
    m_Context.clear();
    print(m_Out, QStringLiteral("Sliced %1 of %2: %3 written into %4.")
                     .arg(m_FramesComplete)
                     .arg(Counted(int(frames), "frame", "frames"), Counted(m_FilesWritten, "file", "files"),
                          QDir::toNativeSeparators(folder)));
    return code;
}

// Gives a code when the run is over; otherwise replaces the frames with those of this task and
// leaves m_Shard set.
std::optional<int> BatchExporter::takeSequenceShard(const QString& i_Source, FrameSequence* io_Frames)
{
    // The tasks' frames are told by their numbers, so these must follow each other.
    const int count = io_Frames->count();
    const int first = io_Frames->number(0);
    // Ten numbers from 1 to 10 with nine files give 10 - 1 + 1 = 10, not 9, so a gap is found
    // without looking at each frame.
    if (io_Frames->number(count - 1) - first + 1 != count) {
        problem(QStringLiteral("The sequence %1 skips numbers (%2 frames numbered %3 to %4): --shard needs frames "
                               "numbered one after another.")
                    .arg(QDir::toNativeSeparators(i_Source))
                    .arg(count)
                    .arg(first)
                    .arg(io_Frames->number(count - 1)));
        return ExitPicture;
    }
    // Any frame may start a task: each is a file of its own.
    const std::optional<int> done = takeShard(count, 1, first);
    if (done)
        return done;
    QString problemText;
    // Piece positions start at 0, file numbers wherever the sequence does. With a first number of
    // 1001 and a piece of 24 frames at position 24, the task looks for numbers 1025 to 1048.
    const int taskFirst = first + int(m_Shard->piece.first);
    std::optional<FrameSequence> task =
        FrameSequence::Find(i_Source, taskFirst, taskFirst + int(m_Shard->piece.count) - 1, &problemText);
    if (!task) {
        problem(problemText);
        return ExitPicture;
    }
    *io_Frames = std::move(*task);
    return std::nullopt;
}

// Works out which frames this task cuts. An empty result means that m_Shard is set and the caller
// goes on; a code means that there is nothing left to do. It must run before the first openOutput,
// which chooses the folder's tag by m_Shard.
std::optional<int> BatchExporter::takeShard(qint64 i_Frames, int i_Gop, qint64 i_RangeFirst)
{
    Pieces::Sealed shard;
    QString problemText;
    // The environment is passed along as well as the option, so that the task can be read from
    // variables.
    if (!ShardPlan::Parse(*m_Options.shard, QProcessEnvironment::systemEnvironment(), &shard.task, &problemText))
        return usageError(problemText);
    shard.frames = i_Frames;
    shard.gop = i_Gop;
    shard.rangeFirst = i_RangeFirst;
    shard.piece = ShardPlan::TaskFrames(i_Frames, shard.gop, shard.task);
    shard.version = QLatin1String(SLICORA_VERSION_TEXT);
    const QString task = ShardPlan::TaskText(shard.task);
    // A check opens the folder directly, because openOutput would make a missing one. Whole pieces
    // give success, missing ones ExitExportFailed, and the remaining result ExitPicture, so a
    // script can tell them apart.
    if (m_Options.check) {
        const ExportFolder folder(m_Options.outputFolder);
        const Pieces::Check check = Pieces::CheckTask(folder, shard, &problemText);
        if (!problemText.isEmpty())
            problem(problemText);
        if (check == Pieces::Check::Whole)
            print(m_Out, QStringLiteral("The pieces of %1 are whole.").arg(task));
        return check == Pieces::Check::Whole ? ExitSuccess : check == Pieces::Check::Missing ? ExitExportFailed
                                                                                              : ExitPicture;
    }
    // More tasks than there are frames or intervals is no failure: the surplus tasks succeed
    // without writing, so a job array does not fail because of them.
    if (shard.piece.isEmpty()) {
        // The division rounds up, since a last, shorter interval counts too: 100 frames at 48 per
        // interval give (100 + 47) / 48 = 3.
        const QString intervals = shard.gop == 1
            ? QString()
            : QStringLiteral(" make only %1 keyframe intervals of %2 frames,").arg((i_Frames + shard.gop - 1) / shard.gop).arg(shard.gop);
        // The task's text is written for the middle of a sentence, so its first letter is raised
        // here.
        print(m_Out, QStringLiteral("%1 has no frames to cut: the export's %2 frames%3 fewer than its %4 tasks. "
                                    "Nothing was written.")
                         .arg(task.left(1).toUpper() + task.mid(1))
                         .arg(i_Frames)
                         .arg(shard.gop == 1 ? QStringLiteral(" are") : intervals)
                         .arg(shard.task.count));
        return ExitSuccess;
    }
    m_Shard = shard;
    return std::nullopt;
}

// Keeps the clips of different tasks apart by name. Without a task, or for frames that are files
// of their own, the suffix is empty.
QString BatchExporter::clipSuffix() const
{
    return m_Video && m_Shard ? ShardPlan::PieceSuffix(m_Shard->piece.first) : QString();
}

// Joins finished pieces through writeFiles, so that waiting, stopping and progress work as in an
// export. The full JoinReport is kept outside the lambda because the ExportReport has no room for
// the number of pieces.
int BatchExporter::joinPieces()
{
    m_Context = m_Options.join;
    ExportFolder folder(m_Options.join);
    if (!folder.problem().isEmpty()) {
        problem(folder.problem());
        return ExitExportFailed;
    }
    m_Step = QStringLiteral("Joining the pieces");
    Pieces::JoinReport joined;
    const ExportReport report = writeFiles([&](ProgressToken* io_Progress) {
        joined = Pieces::Join(folder, *io_Progress, m_Options.waitSeconds);
        ExportReport files;
        files.refusals = joined.refusals;
        files.writtenFiles = joined.writtenFiles;
        // After a successful join the manifest is the last file written. It moves to its own
        // field, so of 5 files 4 stay in the list, and the summary below adds the 1 again.
        if (!files.writtenFiles.isEmpty() && joined.succeeded())
            files.manifestPath = files.writtenFiles.takeLast();
        return files;
    });
    // The refusals were already told by writeFiles; what is left here is to choose the code, with
    // a held folder first.
    if (joined.folderHeld)
        return ExitFolderHeld;
    if (!joined.succeeded())
        return ExitExportFailed;
    print(m_Out, QStringLiteral("Joined the pieces of %1: %2 written into %3.")
                     .arg(Counted(joined.pieces, "task", "tasks"), Counted(report.writtenFiles.size() + 1, "file", "files"),
                          QDir::toNativeSeparators(m_Options.join)));
    return ExitSuccess;
}

// Returns the code so that callers can tell the error and leave in one statement. It does not
// touch m_Problems.
int BatchExporter::usageError(const QString& i_Error)
{
    print(m_Err, UsageErrorText(i_Error));
    return ExitUsage;
}

// Goes through problem() for the same wording and context, then puts the count back so that the
// exit code stays as it was.
void BatchExporter::warning(const QString& i_Text)
{
    const int problems = m_Problems;
    problem(i_Text);
    m_Problems = problems;
}

// Follows the order of exportCovering, but the picture's path goes into the nested page object.
// Changing the copy of that object is not enough; it must be inserted into the root again.
int BatchExporter::exportCanvas(QJsonObject i_Root, const QString& i_Picture, const QString& i_Folder)
{
    QJsonObject members = i_Root.value(QStringLiteral("CanvasPage")).toObject();
    members.insert(QStringLiteral("PicturePath"), i_Picture);
    i_Root.insert(QStringLiteral("CanvasPage"), members);

    // As the window reads it into a page that has just started; the quality
    // is then set as its slider sets it.
    Canvas::ReadOutcome read = Canvas::ReadConfiguration(
        i_Root, Canvas::Setup(), [this](const QString& i_Path) { return loadPicture(i_Path); });
    if (m_Options.quality >= 0)
        read.setup.quality = m_Options.quality;
    if (stoppedWhileLoading())
        return ExitExportFailed;
    // Outputs refused for their labels are told and left out; the others are
    // still written.
    for (const Canvas::Message& message : read.messages)
        problem(message.text, message.detail);
    // The picture's path is empty when reading did not end with a picture. The messages above were
    // told first, so the reason is already out.
    if (read.setup.picturePath.isEmpty())
        return ExitPicture;
    // Also reached when every output was refused for its label, not just when the page had none.
    if (read.setup.outputs.isEmpty()) {
        problem(QStringLiteral("The canvas page of this configuration has no outputs: nothing was written."));
        return ExitExportFailed;
    }

    // Video requests leave here, since writeVideo does their waiting, messages and exit code.
    if (m_Video)
        return writeVideo(VideoExport::CanvasRequest(read.setup, m_Video->path, m_Video->settings, m_Video->range,
                                                     i_Folder, clipSuffix()));
    ParallelExport::Request request = m_Sequence ? Canvas::ExportRequest(read.setup, m_Sequence, i_Folder)
                                                 : Canvas::ExportRequest(read.setup, read.image, i_Folder);
    request.resume = m_Options.resume;
    const ExportReport report =
        writeFiles([&](ProgressToken* io_Progress) { return ParallelExport::Export(held(request), io_Progress); });
    return exitCode(report);
}

// Writes test patterns, which need no picture, so it opens the output folder itself instead of
// going through exportInto.
int BatchExporter::exportPatterns(const QJsonObject& i_Root)
{
    const QString& folder = m_Options.outputFolder;
    m_Step = QStringLiteral("Test patterns");
    m_Report.beginSource(QStringLiteral("patterns"), QString(), folder);
    m_Folder = openOutput();
    if (!m_Folder) {
        problem(QStringLiteral("The folder %1 could not be made: nothing was written.")
                    .arg(QDir::toNativeSeparators(folder)));
        return ExitExportFailed;
    }
    ParallelExport::Request request;
    // Both pages end in the same kind of request, so that the writing below is shared. Messages do
    // not stop the patterns here; they count as problems and show in the exit code.
    if (m_Options.page == Page::Canvas) {
        Canvas::ReadOutcome read = Canvas::ReadPatternConfiguration(i_Root);
        for (const Canvas::Message& message : read.messages)
            problem(message.text);
        if (read.setup.outputs.isEmpty()) {
            problem(QStringLiteral("The canvas page of this configuration has no outputs: nothing was written."));
            return ExitExportFailed;
        }
        if (m_Options.quality >= 0)
            read.setup.quality = m_Options.quality;
        request = Canvas::PatternExportRequest(read.setup, folder);
    } else {
        Covering::ReadOutcome read = Covering::ReadPatternConfiguration(i_Root);
        for (const QString& text : read.warnings)
            problem(text);
        for (const QString& text : read.messages)
            problem(text);
        if (m_Options.quality >= 0)
            Covering::SetQuality(read.setup, m_Options.quality);
        request = Covering::PatternExportRequest(read.setup, folder);
        if (request.manifest)
            request.manifest->warnings = read.warnings;
    }
    const ExportReport report =
        writeFiles([&](ProgressToken* io_Progress) { return ParallelExport::Export(held(request), io_Progress); });
    print(m_Out, QStringLiteral("Test patterns: %1 written into %2.")
                     .arg(Counted(m_FilesWritten, "file", "files"), QDir::toNativeSeparators(folder)));
    // Does not use exitCode, as no frames are counted. Having no output or one message is enough
    // for a failure, even if some patterns were written.
    if (report.folderHeld)
        return ExitFolderHeld;
    return m_Problems > 0 || !report.succeeded() ? ExitExportFailed : ExitSuccess;
}

// Adds what each request needs from this run: how long to wait for a held folder, the folder
// already opened, and the callback that tells of written files. The callback keeps a pointer to
// this exporter, so the request must not outlive it.
ParallelExport::Request BatchExporter::held(ParallelExport::Request i_Request)
{
    i_Request.waitSeconds = m_Options.waitSeconds;
    // Passing the open folder keeps the export on the one that was opened, instead of looking its
    // path up again.
    i_Request.openedFolder = m_Folder;
    m_Report.setFileCount(ParallelExport::FileCount(i_Request));
    i_Request.fileWritten = [this](const QString& i_Path) { m_Report.fileWritten(i_Path); };
    return i_Request;
}

// Opens the output folder on the first call and keeps it for later pictures. The tag is chosen on
// that first call as well, so a task set afterwards would have no effect. Null means that the
// folder has a problem.
std::shared_ptr<ExportFolder> BatchExporter::openOutput()
{
    if (!m_Output) {
        QString ignored;
        // The error text is dropped because a folder that could not be made shows in problem()
        // below, and the callers tell it in their own words.
        FolderHandle::MakePath(m_Options.outputFolder, &ignored);
        m_Output = std::make_shared<ExportFolder>(m_Options.outputFolder);
        // A task's pieces: its own lock and temporary files.
        if (m_Shard)
            m_Output = std::shared_ptr<ExportFolder>(m_Output->tagged(ShardPlan::PieceTag(m_Shard->piece.first)));
    }
    return m_Output->problem().isEmpty() ? m_Output : nullptr;
}

// Handed to the configuration readers as their loader. For a video or a sequence the path is
// ignored: the video's first frame was loaded by exportVideo, and the sequence loads its own.
PictureLoader::Result BatchExporter::loadPicture(const QString& i_Path)
{
    if (m_Video)
        return m_Video->first.picture;
    return m_Sequence ? m_Sequence->loadFirst() : StoppableLoad::Load(i_Path);
}

// Must be called after writeFiles, which counts the report's problems. A held folder comes first,
// then a frame that could not be read, then any counted problem. It also stores the finished
// frames for the summary.
int BatchExporter::exitCode(const ExportReport& i_Report)
{
    m_FramesComplete = i_Report.framesComplete;
    if (i_Report.folderHeld)
        return ExitFolderHeld;
    if (i_Report.stoppedAtFrame >= 0)
        return ExitPicture;
    return m_Problems > 0 ? ExitExportFailed : ExitSuccess;
}

// Runs i_Export on this thread while a second one shows its progress, then ends the display and
// tells the report's problems. i_Status may be empty; the report then draws its own progress.
ExportReport BatchExporter::writeFiles(const std::function<ExportReport(ProgressToken*)>& i_Export,
                                       const std::function<QString(const ProgressToken&)>& i_Status)
{
    const QString writing = m_Step + QStringLiteral(": writing files...");
    ProgressToken progress;
    m_Report.beginWriting(m_Step, &progress);
    // The signal handling holds a pointer to a local variable, so it must be taken back before
    // this method returns.
    StopSignals::AlsoSet(&progress.cancel);
    // The export blocks this thread; another one watches it, for the
    // progress line; a stop signal sets the cancel itself.
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    std::thread watcher([&] {
        bool shownWaiting = false;
        QString shownStatus;
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for gives up the lock while it waits and returns true once finished is set. The
        // body therefore runs about every 50 milliseconds until the export ends, and an export
        // shorter than that does not enter it.
        while (!finishedChanged.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished; })) {
            // Compared with what was last shown, so that the line changes when the waiting begins
            // or ends and not on every round.
            if (progress.waiting.load() != shownWaiting) {
                shownWaiting = !shownWaiting;
                m_Report.progress(shownWaiting ? m_Step + QStringLiteral(": ") + WaitingText(progress.holder())
                                               : writing);
            }
            const QString status = i_Status && !shownWaiting ? i_Status(progress) : QString();
            if (status != shownStatus) {
                shownStatus = status;
                m_Report.progress(m_Step + QStringLiteral(": ") + status);
            }
            if (!i_Status && !shownWaiting)
                m_Report.showWriting();
        }
    });
    const ExportReport report = i_Export(&progress);
    // From here a stop signal no longer writes into progress, whose lifetime ends with this call.
    StopSignals::AlsoSet(nullptr);
    {
        // The flag is set under the lock because the watcher tests it under the same lock.
        // Otherwise the notice could fall between its test and its sleep, and the end would be
        // seen only at the next timeout.
        const std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    finishedChanged.notify_all();
    // The watcher uses progress, m_Report and other locals by reference, so it has to be gone
    // before the display is ended and these go out of scope.
    watcher.join();

    m_Report.endWriting(report);
    m_FilesWritten = m_Report.filesListed();
    // Each one raises m_Problems, which is why callers compare the count from before the export
    // and ask exitCode afterwards.
    for (const QString& text : report.problems())
        problem(text);
    return report;
}

// The program's name fills both places of %1. Both values go in through one arg() call, so a "%1"
// typed by the user and quoted in the error stays as it is.
QString UsageErrorText(const QString& i_Error)
{
    return QStringLiteral("%1: %2\nTry '%1 --help' for more information.").arg(QLatin1String(kProgramName), i_Error);
}

// Help, version and completion answer on standard output and return before signals are handled or
// an exporter is made.
int Main(const QStringList& i_Arguments)
{
    const ParsedCommandLine parsed = ParseCommandLine(i_Arguments);
    switch (parsed.action) {
    case ParsedCommandLine::Action::Help:
        std::fputs(HelpText().toLocal8Bit().constData(), stdout);
        return ExitSuccess;
    case ParsedCommandLine::Action::Version:
        std::printf("%s %s\n", kProgramName, SLICORA_VERSION_TEXT);
        return ExitSuccess;
    case ParsedCommandLine::Action::Completion:
        std::fputs(CompletionScript(parsed.shell).toLocal8Bit().constData(), stdout);
        return ExitSuccess;
    case ParsedCommandLine::Action::UsageError: {
        // A script that asked for JSON gets it even for a command line it got wrong.
        BatchReport report(stdout, stderr);
        // The options of a faulty line cannot be relied on, so the raw arguments are searched. The
        // first one is the program's own name and is skipped.
        report.setJson(i_Arguments.mid(1).contains(QStringLiteral("--json")));
        report.error(UsageErrorText(parsed.error));
        report.finish(ExitUsage);
        return ExitUsage;
    }
    case ParsedCommandLine::Action::Export:
        break;
    }
    // Made before the exporter and kept until the end, so that signals are handled for the whole
    // run.
    const StopSignals stopSignals;
    // Starts as a failure because run() may throw before giving a code; the handler below then
    // reports this value.
    int exitCode = ExitExportFailed;
    try {
        BatchExporter exporter(stdout, stderr);
        exitCode = exporter.run(parsed.options);
        exporter.finish(exitCode);
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the images' own checks: the folder and its
        // lock were given back as the exporter unwound.
        BatchReport report(stdout, stderr);
        report.setJson(parsed.options.json);
        report.error(QStringLiteral("%1: There was not enough memory to finish the export.").arg(QLatin1String(kProgramName)));
        report.finish(exitCode);
    }
    // Called when the exporter is already destroyed, so its folders are released even if the
    // process ends here and the return is not reached.
    StopSignals::EndByReceivedSignal();
    return exitCode;
}

} // namespace BatchExport

#include "cli/BatchExporter.h"

#include "BuildSettings.h"
#include "cli/PictureFolders.h"
#include "engine/canvas/CanvasConfiguration.h"
#include "engine/canvas/CanvasOutputImages.h"
#include "engine/canvas/CanvasPatterns.h"
#include "engine/configuration/ConfigurationFile.h"
#include "engine/covering/CoveringConfiguration.h"
#include "engine/covering/CoveringExport.h"
#include "engine/covering/CoveringPatterns.h"
#include "engine/export/ExportFolder.h"
#include "engine/picture/FrameSequence.h"
#include "engine/picture/PictureLoader.h"
#include "engine/picture/StoppableLoad.h"
#include "engine/platform/FolderHandle.h"
#include "engine/platform/StopSignals.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace BatchExport {

namespace {

const char* const kProgramName = "slicora-export";

QString Counted(int i_Count, const char* i_One, const char* i_Many)
{
    return QStringLiteral("%1 %2").arg(i_Count).arg(QLatin1String(i_Count == 1 ? i_One : i_Many));
}

} // namespace

BatchExporter::BatchExporter(std::FILE* i_Out, std::FILE* i_Err)
    : m_Out(i_Out)
    , m_Err(i_Err)
    , m_Progress(i_Err)
{
}

void BatchExporter::print(std::FILE* i_Stream, const QString& i_Text)
{
    m_Progress.clear();
    std::fputs(i_Text.toLocal8Bit().constData(), i_Stream);
    std::fputc('\n', i_Stream);
    std::fflush(i_Stream);
}

void BatchExporter::filesWritten(const QStringList& i_Images, const QString& i_Manifest)
{
    QStringList paths = i_Images;
    if (!i_Manifest.isEmpty())
        paths.append(i_Manifest);
    for (const QString& path : qAsConst(paths)) {
        ++m_FilesWritten;
        print(m_Out, QDir::toNativeSeparators(path));
    }
}

void BatchExporter::problem(const QString& i_Text, const QString& i_Detail)
{
    ++m_Problems;
    QString text = PictureLoader::PageError{i_Text, i_Detail}.whole();
    text.replace(QLatin1Char('\n'), QStringLiteral("\n  "));
    const QString context = m_Context.isEmpty() ? QString() : QDir::toNativeSeparators(m_Context) + QStringLiteral(": ");
    print(m_Err, QLatin1String(kProgramName) + QStringLiteral(": ") + context + text);
}

int BatchExporter::run(const Options& i_Options)
{
    m_Options = i_Options;
    QJsonObject root;
    QString error;
    if (ConfigurationFile::ReadFile(i_Options.configuration, &root, &error) != ConfigurationFile::ReadStatus::Ok) {
        problem(error);
        return ExitConfiguration;
    }

    if (i_Options.pattern)
        return exportPatterns(root);

    const bool canvas = i_Options.page == Page::Canvas;
    QStringList pictures;
    for (const QString& picture : i_Options.pictures)
        pictures.append(QFileInfo(picture).absoluteFilePath());
    if (!i_Options.sequence.isEmpty()) {
        const QString source = QFileInfo(i_Options.sequence).absoluteFilePath();
        QString problemText;
        std::optional<FrameSequence> found =
            FrameSequence::Find(source, i_Options.firstFrame, i_Options.lastFrame, &problemText);
        if (!found) {
            problem(problemText);
            return ExitPicture;
        }
        m_Sequence = std::make_shared<FrameSequence>(std::move(*found));
        // Its first frame is read as the set-up's picture.
        pictures.append(m_Sequence->path(0));
    }
    if (pictures.isEmpty()) {
        const QJsonObject pageMembers = canvas ? root.value(QStringLiteral("CanvasPage")).toObject() : root;
        const QString own = pageMembers.value(QStringLiteral("PicturePath")).toString();
        if (own.isEmpty()) {
            problem(QStringLiteral("The configuration %1 names no picture for the %2 page: give one with --image.")
                        .arg(QDir::toNativeSeparators(i_Options.configuration),
                             canvas ? QStringLiteral("canvas") : QStringLiteral("covering")));
            return ExitPicture;
        }
        pictures.append(own);
    }
    const QStringList subfolders = pictures.size() > 1 ? PictureFolderNames(pictures) : QStringList();

    int exitCode = ExitSuccess;
    int sliced = 0;
    for (int i = 0; i < pictures.size() && StopSignals::Received() == 0; ++i) {
        m_Context = pictures.at(i);
        m_Problems = 0;
        m_Step = QStringLiteral("[%1/%2] %3").arg(i + 1).arg(pictures.size()).arg(QFileInfo(pictures.at(i)).fileName());
        if (m_Sequence) {
            m_Context = m_Sequence->sourcePath();
            m_Step = QStringLiteral("%1 (%2 frames)")
                         .arg(QFileInfo(m_Sequence->sourcePath()).fileName())
                         .arg(m_Sequence->count());
        }
        m_Progress.show(m_Step + QStringLiteral(": slicing..."));
        m_Folder = openOutput();
        if (m_Folder && !subfolders.isEmpty()) {
            ExportError error;
            m_Folder = m_Folder->subfolder(subfolders.at(i), &error);
        }
        const QString folder = m_Folder ? m_Folder->path()
            : subfolders.isEmpty()      ? i_Options.outputFolder
                                        : QDir(i_Options.outputFolder).filePath(subfolders.at(i));
        int code = ExitSuccess;
        if (!m_Folder) {
            problem(QStringLiteral("The folder %1 could not be made: nothing was written.")
                        .arg(QDir::toNativeSeparators(folder)));
            code = ExitExportFailed;
        } else {
            code = canvas ? exportCanvas(root, pictures.at(i), folder)
                          : exportCovering(root, pictures.at(i), folder);
        }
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

bool BatchExporter::stoppedWhileLoading()
{
    if (StopSignals::Received() == 0)
        return false;
    problem(QStringLiteral("The export was stopped while the picture loaded. No file was written."));
    return true;
}

int BatchExporter::exportCovering(QJsonObject i_Root, const QString& i_Picture, const QString& i_Folder)
{
    // The picture is read with the set-up, whose limits follow it; the
    // options are then edits of the set-up, as the window's controls make them.
    i_Root.insert(QStringLiteral("PicturePath"), i_Picture);
    Covering::ReadOutcome read = Covering::ReadConfiguration(
        i_Root, Covering::Setup(), [this](const QString& i_Path) { return loadPicture(i_Path); });
    if (m_Options.quality >= 0)
        Covering::SetQuality(read.setup, m_Options.quality);
    if (m_Options.blend)
        read.setup.blend.enabled = *m_Options.blend;
    if (stoppedWhileLoading())
        return ExitExportFailed;
    // What reading changed is told and kept in the manifest; the files are
    // still written, as the window would write them.
    for (const QString& text : read.warnings)
        problem(text);
    for (int i = 0; i < read.messages.size(); ++i)
        problem(read.messages.at(i), Covering::MessageDetail(read, i));
    if (!read.messages.isEmpty())
        return ExitPicture;

    ParallelExport::Request request = m_Sequence ? Covering::ExportRequest(read.setup, m_Sequence, i_Folder)
                                                 : Covering::ExportRequest(read.setup, read.picture, i_Folder);
    request.resume = m_Options.resume;
    if (request.manifest)
        request.manifest->warnings = read.warnings;
    const int warned = m_Problems;
    const ExportReport report = writeFiles(request);
    if (report.noImages && m_Problems == warned)
        problem(QStringLiteral("No output image could be made with this set-up: nothing was written."));
    return exitCode(report);
}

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
    if (read.setup.picturePath.isEmpty())
        return ExitPicture;
    if (read.setup.outputs.isEmpty()) {
        problem(QStringLiteral("The canvas page of this configuration has no outputs: nothing was written."));
        return ExitExportFailed;
    }

    ParallelExport::Request request = m_Sequence ? Canvas::ExportRequest(read.setup, m_Sequence, i_Folder)
                                                 : Canvas::ExportRequest(read.setup, read.image, i_Folder);
    request.resume = m_Options.resume;
    const ExportReport report = writeFiles(request);
    return exitCode(report);
}

int BatchExporter::exportPatterns(const QJsonObject& i_Root)
{
    const QString& folder = m_Options.outputFolder;
    m_Step = QStringLiteral("Test patterns");
    m_Folder = openOutput();
    if (!m_Folder) {
        problem(QStringLiteral("The folder %1 could not be made: nothing was written.")
                    .arg(QDir::toNativeSeparators(folder)));
        return ExitExportFailed;
    }
    ParallelExport::Request request;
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
    const ExportReport report = writeFiles(request);
    print(m_Out, QStringLiteral("Test patterns: %1 written into %2.")
                     .arg(Counted(m_FilesWritten, "file", "files"), QDir::toNativeSeparators(folder)));
    if (report.folderHeld)
        return ExitFolderHeld;
    return m_Problems > 0 || !report.succeeded() ? ExitExportFailed : ExitSuccess;
}

std::shared_ptr<ExportFolder> BatchExporter::openOutput()
{
    if (!m_Output) {
        QString ignored;
        FolderHandle::MakePath(m_Options.outputFolder, &ignored);
        m_Output = std::make_shared<ExportFolder>(m_Options.outputFolder);
    }
    return m_Output->problem().isEmpty() ? m_Output : nullptr;
}

PictureLoader::Result BatchExporter::loadPicture(const QString& i_Path)
{
    return m_Sequence ? m_Sequence->loadFirst() : StoppableLoad::Load(i_Path);
}

int BatchExporter::exitCode(const ExportReport& i_Report)
{
    m_FramesComplete = i_Report.framesComplete;
    if (i_Report.folderHeld)
        return ExitFolderHeld;
    if (i_Report.stoppedAtFrame >= 0)
        return ExitPicture;
    return m_Problems > 0 ? ExitExportFailed : ExitSuccess;
}

ExportReport BatchExporter::writeFiles(ParallelExport::Request i_Request)
{
    i_Request.waitSeconds = m_Options.waitSeconds;
    i_Request.openedFolder = m_Folder;
    const QString writing = m_Step + QStringLiteral(": writing files...");
    m_Progress.show(writing);
    ProgressToken progress;
    StopSignals::AlsoSet(&progress.cancel);
    // The export blocks this thread; another one watches it, for the
    // progress line; a stop signal sets the cancel itself.
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    std::thread watcher([&] {
        bool shownWaiting = false;
        std::unique_lock<std::mutex> lock(mutex);
        while (!finishedChanged.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished; })) {
            if (progress.waiting.load() != shownWaiting) {
                shownWaiting = !shownWaiting;
                m_Progress.show(shownWaiting ? m_Step + QStringLiteral(": ") + WaitingText(progress.holder())
                                             : writing);
            }
        }
    });
    const ExportReport report = ParallelExport::Export(i_Request, &progress);
    StopSignals::AlsoSet(nullptr);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    finishedChanged.notify_all();
    watcher.join();

    filesWritten(report.writtenFiles, report.manifestPath);
    for (const QString& text : report.problems())
        problem(text);
    return report;
}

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
    case ParsedCommandLine::Action::UsageError:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgramName,
                     parsed.error.toLocal8Bit().constData(), kProgramName);
        return ExitUsage;
    case ParsedCommandLine::Action::Export:
        break;
    }
    const StopSignals stopSignals;
    BatchExporter exporter(stdout, stderr);
    const int exitCode = exporter.run(parsed.options);
    StopSignals::EndByReceivedSignal();
    return exitCode;
}

} // namespace BatchExport

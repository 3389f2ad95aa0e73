#include "engine/export/ParallelExport.h"

#include "engine/export/ExportFolder.h"
#include "engine/export/PngSink.h"
#include "engine/platform/PhysicalMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSemaphore>
#include <QThreadPool>

#include <new>

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace ParallelExport {

namespace {

// Appended: taken by a sink whose file comes into place at its commit.
enum class State { Pending, Written, Appended, Unmade, Failed, Kept };

// The longest file name, in bytes, that the common file systems take.
constexpr int kMaxFileNameBytes = 255;

// Runs i_Worker on as many threads of the global pool as it allows, at most
// i_Most (one at least), and waits for every one to return.
void RunOnPool(int i_Most, const std::function<void()>& i_Worker)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int workers = qMax(1, qMin(pool->maxThreadCount(), i_Most));
    QSemaphore finished;
    for (int i = 0; i < workers; ++i)
        pool->start([&] {
            i_Worker();
            finished.release();
        });
    finished.acquire(workers);
}

// One output as the driver writes it: from a job or from the cut.
struct Planned
{
    QString fileName; // a still's file, as the manifest lists it
    SinkFormat format;
    qint64 cost = 0; // bytes held while a frame of it is made and written
    int job = -1;    // the job that makes it, or
    int cut = -1;    // its output in the cut
};

QVector<Planned> PlanOutputs(const Request& i_Request)
{
    QVector<Planned> planned;
    for (int i = 0; i < i_Request.jobs.size(); ++i) {
        const Job& job = i_Request.jobs.at(i);
        Planned output;
        output.fileName = job.fileName;
        output.format.name = job.fileName;
        output.format.size = job.frameSize;
        output.cost = job.bytes;
        output.job = i;
        planned.append(output);
    }
    if (!i_Request.cut)
        return planned;
    const QVector<Cut::Output>& outputs = i_Request.cut->outputs();
    for (int i = 0; i < outputs.size(); ++i) {
        const Cut::Output& cut = outputs.at(i);
        Planned output;
        output.fileName = cut.fileName;
        output.format.name = cut.name;
        output.format.size = cut.size();
        output.format.pixels = cut.content == Cut::Content::Mask ? PixelFormat::Grey8 : PixelFormat::Argb32;
        output.cost = OutputBytes(cut, i_Request.quality);
        output.cut = i;
        planned.append(output);
    }
    return planned;
}

// Whether the outputs of a sequence each get a folder of files.
bool InFolders(const Request& i_Request, const Planned& i_Output)
{
    return i_Request.frames && i_Request.frames->sequence() && i_Output.cut >= 0
        && !i_Request.cut->outputs().at(i_Output.cut).still();
}

// The longest file name of frame i_Number of a sequence's output.
QStringList FileNames(const Request& i_Request, const QVector<Planned>& i_Outputs)
{
    QStringList names = i_Request.sinkFiles;
    const int last = i_Request.frames && i_Request.frames->count() > 0
        ? i_Request.frames->number(i_Request.frames->count() - 1)
        : 0;
    for (const Planned& output : i_Outputs) {
        if (InFolders(i_Request, output) && i_Request.sinks)
            continue; // their files are among the sinks'
        if (InFolders(i_Request, output))
            names << output.format.name << PngSink::FrameFileName(output.format.name, last);
        else
            names << output.fileName;
    }
    return names;
}

// Why the request cannot be written at all, before anything is: a file name
// too long for the file system, or a file in the picture's place.
QString Refusal(const Request& i_Request, const QVector<Planned>& i_Outputs, const ExportFolder& i_Folder)
{
    QStringList names = FileNames(i_Request, i_Outputs);
    names << QLatin1String(Manifest::kFileName) << QLatin1String(ExportFolder::kLockFileName);
    for (const QString& name : qAsConst(names)) {
        const int bytes = QFile::encodeName(name).size();
        if (bytes > kMaxFileNameBytes) {
            return QStringLiteral("The file name \"%1\" would be %2 bytes long, more than the %3 bytes a file name "
                                  "may have. Choose a shorter prefix or label. No image was saved.")
                .arg(name)
                .arg(bytes)
                .arg(kMaxFileNameBytes);
        }
    }
    const ExportFolder& folder = i_Folder;
    const auto refused = [&](const QString& i_Picture, const QString& i_File) {
        return QStringLiteral("The picture %1 would be replaced by the file %2 of this export. Choose another "
                              "folder or prefix. No image was saved.")
            .arg(QDir::toNativeSeparators(i_Picture), QDir::toNativeSeparators(i_File));
    };
    QStringList pictures;
    QSet<QString> listed;
    const auto addPicture = [&](const QString& i_Path) {
        if (!i_Path.isEmpty() && !listed.contains(i_Path)) {
            listed.insert(i_Path);
            pictures.append(i_Path);
        }
    };
    addPicture(i_Request.picturePath);
    for (int k = 0; i_Request.frames && k < i_Request.frames->count(); ++k)
        addPicture(i_Request.frames->path(k));
    // A sequence's frames could only be replaced by the frame files of the
    // same number, and only where they lie in an output's folder; its
    // stills and the manifest by any. A video's frames all come from one file.
    QHash<QString, QVector<int>> outputsInFolder; // a picture's folder: the outputs whose folder it is
    for (int k = 0; i_Request.frames && i_Request.frames->sequence() && !i_Request.sinks
                    && k < i_Request.frames->count();
         ++k) {
        const QString picture = i_Request.frames->path(k);
        if (picture.isEmpty())
            continue;
        const QString pictureFolder = QFileInfo(picture).absolutePath();
        auto found = outputsInFolder.find(pictureFolder);
        if (found == outputsInFolder.end()) {
            QVector<int> outputs;
            for (int o = 0; o < i_Outputs.size(); ++o) {
                if (InFolders(i_Request, i_Outputs.at(o))
                    && folder.wouldReplace(i_Outputs.at(o).format.name, pictureFolder))
                    outputs.append(o);
            }
            found = outputsInFolder.insert(pictureFolder, outputs);
        }
        for (int o : qAsConst(found.value())) {
            const QString name = i_Outputs.at(o).format.name;
            const QString file = name + QLatin1Char('/') + PngSink::FrameFileName(name, i_Request.frames->number(k));
            if (folder.wouldReplace(file, picture))
                return refused(picture, folder.filePath(file));
        }
    }
    QStringList topNames{QLatin1String(Manifest::kFileName), QLatin1String(ExportFolder::kLockFileName)};
    topNames += i_Request.sinkFiles;
    for (const Planned& output : i_Outputs) {
        if (!InFolders(i_Request, output))
            topNames.append(output.fileName);
    }
    for (const QString& picture : qAsConst(pictures)) {
        for (const QString& name : qAsConst(topNames)) {
            if (folder.wouldReplace(name, picture))
                return refused(picture, folder.filePath(name));
        }
    }
    return QString();
}

// The bytes of the source's frame that the caller holds during the export
// (the picture, a sequence's first frame).
qint64 SourceBytes(const Request& i_Request)
{
    const QSize size = i_Request.frames ? i_Request.frames->size() : QSize();
    return 4 * qint64(qMax(0, size.width())) * qMax(0, size.height());
}

// Runs one export: the frames decoded ahead on the same threads as the
// outputs are cut, every output's frames handed to its sink in order.
class Driver
{
public:
    Driver(const Request& i_Request, const ExportFolder& i_Folder, ProgressToken& io_Progress,
           const QVector<Planned>& i_Outputs)
        : m_Request(i_Request)
        , m_Folder(i_Folder)
        , m_Progress(io_Progress)
        , m_Outputs(i_Outputs)
        , m_Frames(i_Request.frames ? i_Request.frames->count() : 1)
        , m_Budget(i_Request.memoryBudget > 0 ? i_Request.memoryBudget : DefaultMemoryBudget(SourceBytes(i_Request)))
    {
        m_Sequence = i_Request.frames && i_Request.frames->sequence();
        const int outputs = m_Outputs.size();
        m_States = QVector<State>(m_Frames * outputs, State::Pending);
        m_Reasons = QVector<QString>(m_Frames * outputs);
        m_Paths = QVector<QString>(m_Frames * outputs);
        m_Slots = std::vector<Slot>(size_t(m_Frames));
        m_Tickets = QVector<int>(outputs, 0);
        m_Served = QVector<int>(outputs, 0);
        m_FrameBytes = m_Frames > 1 ? i_Request.frames->frameBytes() : 0;
        // Enough frames decoding beside the cut to keep the cores busy, as
        // many as half the budget holds.
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        const qint64 room = m_FrameBytes > 0 ? (m_Budget / 2) / m_FrameBytes : m_Frames;
        m_MostHeld = int(qBound(qint64(1), room, qint64(qMax(2, threads / 2))));
        if (i_Request.frames)
            m_MostHeld = qBound(1, i_Request.frames->framesWorthHolding(), m_MostHeld);
    }

    ExportReport run(ExportReport io_Report);
    // The file each output's sink brought into place at its commit, by the
    // output's still file name.
    const QMap<QString, QString>& committed() const { return m_Committed; }

private:
    enum class Stage { Pending, Decoding, Ready, Failed, Released };
    struct Slot
    {
        Stage stage = Stage::Pending;
        Cut::Frame prepared;
        SourceFrame source; // the decoded frame, kept while its outputs are cut
        int remaining = 0;
    };
    struct Task
    {
        enum class Kind { None, Decode, Output, Exit } kind = Kind::None;
        int frame = 0;
        int output = 0;
        qint64 cost = 0;
        int ticket = 0; // the task's place among its output's, which its sink takes in order
    };

    int at(int i_Frame, int i_Output) const { return i_Frame * m_Outputs.size() + i_Output; }
    QString filePath(int i_Frame, int i_Output) const;
    bool stillOutput(int i_Output) const { return !InFolders(m_Request, m_Outputs.at(i_Output)); }
    // Whether output i_Output is made with frame i_Frame: stills only with
    // the first.
    bool makes(int i_Frame, int i_Output) const { return i_Frame == 0 || !stillOutput(i_Output); }
    Task pick();
    void decode(int i_Frame);
    void write(int i_Frame, int i_Output, int i_Ticket);
    void finishOutput(int i_Frame, int i_Output);
    // Tells fileWritten of the files written so far whose predecessors are
    // all settled; with i_End, of every one left. Under the lock.
    void listWritten(bool i_End);
    void worker();

    const Request& m_Request;
    const ExportFolder& m_Folder;
    ProgressToken& m_Progress;
    const QVector<Planned>& m_Outputs;
    int m_Frames;
    qint64 m_Budget;
    bool m_Sequence = false;
    qint64 m_FrameBytes = 0;
    int m_MostHeld = 1;

    std::vector<std::unique_ptr<OutputSink>> m_Sinks;
    QVector<ExportError> m_SinkErrors;
    QVector<State> m_States; // [frame][output]
    QVector<QString> m_Reasons;
    QVector<QString> m_Paths;
    ExportError m_SourceError;
    QMap<QString, QString> m_Committed;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<Slot> m_Slots;
    QVector<int> m_Tickets; // per output, the tasks started
    QVector<int> m_Served;  // per output, the tasks finished
    int m_NextDecode = 0;
    int m_Held = 0;
    int m_CursorFrame = 0;
    int m_CursorOutput = 0;
    int m_Listed = 0; // the slots, in writing order, fileWritten has been told of
    int m_StopFrame = std::numeric_limits<int>::max(); // frames from here on are not started
    qint64 m_InFlight = 0;
    int m_Running = 0;
};

QString Driver::filePath(int i_Frame, int i_Output) const
{
    const Planned& output = m_Outputs.at(i_Output);
    if (stillOutput(i_Output))
        return m_Folder.filePath(output.fileName);
    return m_Folder.filePath(output.format.name + QLatin1Char('/')
                             + PngSink::FrameFileName(output.format.name, m_Request.frames->number(i_Frame)));
}

Driver::Task Driver::pick()
{
    Task task;
    if (m_Progress.cancel.load())
        return {Task::Kind::Exit};
    const int outputs = m_Outputs.size();
    // Past the files there is nothing to make: resumed ones, stills after
    // the first frame.
    while (m_CursorFrame < m_Frames && m_CursorFrame < m_StopFrame) {
        if (m_CursorOutput >= outputs) {
            ++m_CursorFrame;
            m_CursorOutput = 0;
            continue;
        }
        if (m_States.at(at(m_CursorFrame, m_CursorOutput)) == State::Pending
            && makes(m_CursorFrame, m_CursorOutput))
            break;
        ++m_CursorOutput;
    }
    const bool outputsLeft = m_CursorFrame < m_Frames && m_CursorFrame < m_StopFrame;
    if (outputsLeft) {
        Slot& slot = m_Slots[size_t(m_CursorFrame)];
        if (slot.stage == Stage::Ready) {
            const qint64 cost = m_Outputs.at(m_CursorOutput).cost;
            if (m_Running == 0 || m_InFlight + cost <= m_Budget) {
                task = {Task::Kind::Output, m_CursorFrame, m_CursorOutput, cost, m_Tickets[m_CursorOutput]++};
                ++m_CursorOutput;
                return task;
            }
        }
    }
    // The frames after the one being cut are decoded meanwhile.
    while (m_NextDecode < m_Frames && m_NextDecode < m_StopFrame && m_Held < m_MostHeld) {
        const int frame = m_NextDecode;
        Slot& slot = m_Slots[size_t(frame)];
        bool wanted = false;
        for (int o = 0; o < outputs && !wanted; ++o)
            wanted = m_States.at(at(frame, o)) == State::Pending && makes(frame, o);
        if (!wanted) {
            // Every file of the frame is in place: not even read.
            slot.stage = Stage::Released;
            ++m_NextDecode;
            continue;
        }
        if (m_Running > 0 && m_InFlight + m_FrameBytes > m_Budget)
            break;
        ++m_NextDecode;
        ++m_Held;
        slot.stage = Stage::Decoding;
        return {Task::Kind::Decode, frame, 0, m_FrameBytes};
    }
    if (!outputsLeft)
        return {Task::Kind::Exit};
    return task;
}

void Driver::decode(int i_Frame)
{
    ExportError error;
    SourceFrame source;
    Cut::Frame prepared;
    if (m_Request.frames) {
        // Memory that runs out in the toolkit's or a library's own
        // allocations is the frame's lack of memory, as a null image is.
        try {
            source = m_Request.frames->decodeFrame(i_Frame, &error);
            // A video frame comes without a picture when no output cuts it.
            const bool cut = !source.picture.isNull() || source.video.isNull();
            if (!error.failed() && m_Request.cut && cut)
                prepared = m_Request.cut->prepare(source.picture, &error);
        } catch (const std::bad_alloc&) {
            source = SourceFrame();
            prepared.reset();
            error = ExportError::Memory(QString());
        }
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    Slot& slot = m_Slots[size_t(i_Frame)];
    if (error.failed()) {
        slot.stage = Stage::Failed;
        --m_Held;
        m_InFlight -= m_FrameBytes;
        if (error.kind == ExportError::Kind::Source) {
            // The frames before it go on; none after it starts.
            if (i_Frame < m_StopFrame) {
                m_StopFrame = i_Frame;
                m_SourceError = error;
            }
        } else {
            for (int o = 0; o < m_Outputs.size(); ++o) {
                if (m_States.at(at(i_Frame, o)) == State::Pending && makes(i_Frame, o)) {
                    m_States[at(i_Frame, o)] = State::Unmade;
                    m_Paths[at(i_Frame, o)] = filePath(i_Frame, o);
                }
            }
            if (m_Sequence && i_Frame < m_StopFrame)
                m_StopFrame = i_Frame + 1;
            slot.stage = Stage::Released;
        }
        return;
    }
    slot.source = source;
    slot.prepared = prepared;
    slot.stage = Stage::Ready;
    for (int o = 0; o < m_Outputs.size(); ++o) {
        if (m_States.at(at(i_Frame, o)) == State::Pending && makes(i_Frame, o))
            ++slot.remaining;
    }
}

void Driver::write(int i_Frame, int i_Output, int i_Ticket)
{
    const Planned& planned = m_Outputs.at(i_Output);
    OutputSink& sink = *m_Sinks[size_t(i_Output)];
    const QString path = filePath(i_Frame, i_Output);
    Cut::Frame prepared;
    SourceFrame source;
    {
        // A sink takes its frames in order.
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_Served.at(i_Output) == i_Ticket; });
        prepared = m_Slots[size_t(i_Frame)].prepared;
        source = m_Slots[size_t(i_Frame)].source;
    }
    ExportError error = m_SinkErrors.at(i_Output);
    QString written;
    if (!error.failed()) {
        OutputFrame frame;
        frame.number = m_Request.frames ? m_Request.frames->number(i_Frame) : 0;
        frame.size = planned.format.size;
        frame.video = source.video;
        frame.audio = source.audio;
        if (planned.job >= 0) {
            const Job& job = m_Request.jobs.at(planned.job);
            if (job.strips) {
                const PngEncoder::Strips strips = job.strips();
                frame.size = job.frameSize;
                frame.bands = [strips, path](int i_First, int i_Count, QImage* o_Band) {
                    *o_Band = strips ? strips(i_First, i_Count) : QImage();
                    return o_Band->isNull() ? ExportError::Memory(path) : ExportError();
                };
                if (!strips)
                    error = ExportError::Memory(path);
            } else {
                frame.whole = job.image;
            }
        } else {
            const Cut& cut = *m_Request.cut;
            const int index = planned.cut;
            if (m_Request.outputStarts)
                m_Request.outputStarts(index);
            frame.bands = [&cut, prepared, index, path](int i_First, int i_Count, QImage* o_Band) {
                return cut.renderBand(prepared, index, i_First, i_Count, o_Band, path);
            };
        }
        if (!error.failed()) {
            try {
                error = sink.append(frame, &written);
            } catch (const std::bad_alloc&) {
                error = ExportError::Memory(path);
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int slot = at(i_Frame, i_Output);
    // A frame its sink took keeps no path: the sink names its file at commit.
    if (error.failed() || !written.isEmpty())
        m_Paths[slot] = written.isEmpty() ? path : written;
    switch (error.kind) {
    case ExportError::Kind::None: m_States[slot] = written.isEmpty() ? State::Appended : State::Written; break;
    case ExportError::Kind::Memory: m_States[slot] = State::Unmade; break;
    default:
        m_States[slot] = State::Failed;
        m_Reasons[slot] = error.reason;
        if (!error.path.isEmpty())
            m_Paths[slot] = error.path;
        break;
    }
    // A sequence stops at its first failure: the frames after it would
    // fail the same way, or leave holes.
    if (error.failed() && m_Sequence && i_Frame + 1 < m_StopFrame)
        m_StopFrame = i_Frame + 1;
    listWritten(false);
}

void Driver::listWritten(bool i_End)
{
    if (!m_Request.fileWritten)
        return;
    const int outputs = m_Outputs.size();
    for (; m_Listed < m_Frames * outputs; ++m_Listed) {
        const int frame = m_Listed / outputs;
        const int output = m_Listed % outputs;
        if (!makes(frame, output))
            continue;
        const State state = m_States.at(m_Listed);
        if (state == State::Pending && !i_End)
            return;
        if (state == State::Written)
            m_Request.fileWritten(m_Paths.at(m_Listed).isEmpty() ? filePath(frame, output) : m_Paths.at(m_Listed));
    }
}

void Driver::finishOutput(int i_Frame, int i_Output)
{
    // Under the lock.
    ++m_Served[i_Output];
    Slot& slot = m_Slots[size_t(i_Frame)];
    if (--slot.remaining == 0 && slot.stage == Stage::Ready) {
        slot.stage = Stage::Released;
        slot.prepared.reset();
        slot.source = SourceFrame();
        --m_Held;
        m_InFlight -= m_FrameBytes;
    }
}

void Driver::worker()
{
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [&] {
                task = pick();
                return task.kind != Task::Kind::None;
            });
            if (task.kind == Task::Kind::Exit)
                return;
            m_InFlight += task.cost;
            ++m_Running;
        }
        if (task.kind == Task::Kind::Decode) {
            decode(task.frame);
            std::lock_guard<std::mutex> lock(m_Mutex);
            --m_Running;
            // The frame's bytes stay in flight until its outputs are made.
        } else {
            write(task.frame, task.output, task.ticket);
            m_Progress.done.fetch_add(1);
            std::lock_guard<std::mutex> lock(m_Mutex);
            finishOutput(task.frame, task.output);
            m_InFlight -= task.cost;
            --m_Running;
        }
        m_Changed.notify_all();
    }
}

ExportReport Driver::run(ExportReport io_Report)
{
    ExportReport& report = io_Report;
    const int outputs = m_Outputs.size();
    // Files already whole in place are kept.
    for (int k = 0; m_Request.resume && k < m_Frames; ++k) {
        for (int o = 0; o < outputs; ++o) {
            if (!makes(k, o) || stillOutput(o))
                continue;
            const Planned& output = m_Outputs.at(o);
            if (m_Folder.holdsFile(output.format.name + QLatin1Char('/')
                                   + PngSink::FrameFileName(output.format.name, m_Request.frames->number(k)))) {
                m_States[at(k, o)] = State::Kept;
                m_Paths[at(k, o)] = filePath(k, o);
                m_Progress.done.fetch_add(1);
            }
        }
    }
    auto encoders = PngSink::MakeEncoders();
    m_SinkErrors = QVector<ExportError>(outputs);
    for (int o = 0; o < outputs; ++o) {
        const Planned& planned = m_Outputs.at(o);
        SinkFormat format = planned.format;
        if (m_Request.sinks && !stillOutput(o)) {
            if (m_Request.frames)
                format.frameRate = m_Request.frames->frameRate();
            m_Sinks.push_back(m_Request.sinks(m_Folder, planned.cut));
        } else {
            m_Sinks.push_back(std::make_unique<PngSink>(m_Folder, encoders, m_Request.quality,
                                                        stillOutput(o) ? planned.fileName : QString(),
                                                        planned.cost <= m_Budget));
        }
        m_SinkErrors[o] = m_Sinks.back()->open(format);
    }

    RunOnPool(m_Frames * outputs + m_Frames, [this] { worker(); });
    listWritten(true);

    bool failed = m_SourceError.failed();
    for (int k = 0; k < m_Frames; ++k) {
        bool complete = true;
        for (int o = 0; o < outputs; ++o)
            complete = complete && (!makes(k, o) || m_States.at(at(k, o)) == State::Written
                                    || m_States.at(at(k, o)) == State::Appended || m_States.at(at(k, o)) == State::Kept);
        report.framesComplete += complete ? 1 : 0;
        for (int o = 0; o < outputs; ++o) {
            const int slot = at(k, o);
            if (!makes(k, o))
                continue;
            if (m_States.at(slot) == State::Appended)
                continue;
            const QString path = m_Paths.at(slot).isEmpty() ? filePath(k, o) : m_Paths.at(slot);
            switch (m_States.at(slot)) {
            case State::Written: report.writtenFiles.append(path); break;
            case State::Appended: break;
            case State::Kept: report.keptFiles.append(path); break;
            case State::Unmade: report.unmadeFiles.append(path); failed = true; break;
            case State::Failed: report.failedFiles.append({path, m_Reasons.at(slot)}); failed = true; break;
            case State::Pending:
                // A sequence stopped by a failure leaves the rest unattempted, not cancelled.
                if (!(m_Sequence && k >= m_StopFrame))
                    report.skippedFiles.append(path);
                break;
            }
        }
    }
    if (m_SourceError.failed()) {
        report.refusals.append(m_Request.frames->stoppedText(m_SourceError));
        report.stoppedAtFrame = m_SourceError.frame;
    }
    // A cancel that came after the last file stopped nothing.
    report.cancelled = !report.skippedFiles.isEmpty();
    failed = failed || report.cancelled;
    // What may still fail fails before any file comes into place.
    for (int o = 0; o < outputs && !failed; ++o) {
        const ExportError error = m_Sinks[size_t(o)]->finish();
        if (error.failed()) {
            report.failedFiles.append({error.path, error.reason});
            failed = true;
        }
    }
    for (int o = 0; o < outputs; ++o) {
        OutputSink& sink = *m_Sinks[size_t(o)];
        if (failed) {
            sink.abort();
            continue;
        }
        QString written;
        const ExportError error = sink.commit(&written);
        if (error.failed()) {
            report.failedFiles.append({error.path, error.reason});
        } else if (!written.isEmpty()) {
            report.writtenFiles.append(written);
            if (m_Request.fileWritten)
                m_Request.fileWritten(written);
            m_Committed.insert(m_Outputs.at(o).fileName, QFileInfo(written).fileName());
        }
    }
    return io_Report;
}

} // namespace

qint64 JobBytes(const QSize& i_Size, int i_Quality)
{
    Q_UNUSED(i_Quality)
    const qint64 image = 4 * qint64(qMax(0, i_Size.width())) * qMax(0, i_Size.height());
    return image + qint64(PngEncoder::StreamingBytes(i_Size.width()));
}

qint64 StripJobBytes(const QSize& i_Size)
{
    const qint64 strip = 4 * qint64(qMax(0, i_Size.width()))
        * qMin(qMax(0, i_Size.height()), PngEncoder::StripRows(i_Size.width()));
    return strip + qint64(PngEncoder::StreamingBytes(i_Size.width()));
}

qint64 OutputBytes(const Cut::Output& i_Output, int i_Quality)
{
    Q_UNUSED(i_Quality)
    // Every output is made a band at a time, a turned one too.
    return StripJobBytes(i_Output.size());
}

qint64 DefaultMemoryBudget(qint64 i_SourceBytes)
{
    const qint64 room = MemoryRoomBytes();
    // Where the system does not say, as if it had 8 GiB.
    const qint64 half = room > 0 ? room / 2 : qint64(4) << 30;
    const qint64 beside = kExportMemoryCeiling - kProgramBytes - qMax(qint64(0), i_SourceBytes);
    return qMax(kLeastMemoryBudget, qMin(half, beside));
}

void ForEachIndex(int i_Count, Progress& io_Progress, const std::function<void(int)>& i_Work)
{
    ForEachIndex(i_Count, io_Progress, i_Work, nullptr, 0);
}

void ForEachIndex(int i_Count, Progress& io_Progress, const std::function<void(int)>& i_Work,
                  const std::function<qint64(int)>& i_Cost, qint64 i_Budget)
{
    std::mutex mutex;
    std::condition_variable released;
    int next = 0;
    qint64 inFlight = 0;
    int running = 0;
    auto worker = [&] {
        for (;;) {
            int index = 0;
            qint64 cost = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The next index waits for room; those after it wait behind it.
                released.wait(lock, [&] {
                    if (io_Progress.cancel.load() || next >= i_Count || !i_Cost)
                        return true;
                    return running == 0 || inFlight + i_Cost(next) <= i_Budget;
                });
                if (io_Progress.cancel.load() || next >= i_Count)
                    return;
                index = next++;
                cost = i_Cost ? i_Cost(index) : 0;
                inFlight += cost;
                ++running;
            }
            i_Work(index);
            io_Progress.done.fetch_add(1);
            {
                std::lock_guard<std::mutex> lock(mutex);
                inFlight -= cost;
                --running;
            }
            released.notify_all();
        }
    };
    RunOnPool(i_Count, worker);
}

int FileCount(const Request& i_Request)
{
    int count = i_Request.jobs.size();
    if (!i_Request.cut || (i_Request.frames && i_Request.frames->count() == 0))
        return count;
    const int frames = i_Request.frames && i_Request.frames->sequence() ? i_Request.frames->count() : 1;
    for (const Cut::Output& output : i_Request.cut->outputs())
        count += output.still() ? 1 : frames;
    return count;
}

ExportReport Export(const Request& i_Request, Progress* io_Progress)
{
    Progress localProgress;
    Progress& progress = io_Progress ? *io_Progress : localProgress;
    ExportReport report;
    report.refusals = i_Request.refusals;
    report.noImages = i_Request.noImages;
    const QVector<Planned> outputs = PlanOutputs(i_Request);
    if (outputs.isEmpty() || (i_Request.frames && i_Request.frames->count() == 0))
        return report;
    const std::shared_ptr<ExportFolder> opened =
        i_Request.openedFolder ? i_Request.openedFolder : std::make_shared<ExportFolder>(i_Request.folder);
    ExportFolder& folder = *opened;
    const QString refusal = Refusal(i_Request, outputs, folder);
    if (!refusal.isEmpty()) {
        report.refusals.append(refusal);
        return report;
    }

    QString problem;
    bool held = false;
    if (!folder.lock(progress, i_Request.waitSeconds, &problem, &held)) {
        if (!problem.isEmpty()) {
            report.refusals.append(problem);
            report.folderHeld = held;
        } else {
            report.cancelled = true;
            for (const Planned& output : outputs)
                report.skippedFiles.append(folder.filePath(output.fileName));
        }
        return report;
    }
    // A folder opened for several exports is theirs in turn.
    struct Unlock
    {
        ExportFolder& folder;
        ~Unlock() { folder.unlock(); }
    } unlock{folder};
    if (!folder.removeLeftovers(QLatin1String(Manifest::kFileName), i_Request.picturePath, &problem)) {
        report.refusals.append(problem);
        return report;
    }

    Driver driver(i_Request, folder, progress, outputs);
    report = driver.run(report);

    // An incomplete set gets no manifest: nothing should take it for a
    // finished export.
    if (report.cancelled || !i_Request.manifest || (i_Request.frames && i_Request.frames->sequence() && !report.succeeded()))
        return report;
    Manifest::Document document = *i_Request.manifest;
    if (i_Request.frames && i_Request.frames->sequence()) {
        const FrameSource& frames = *i_Request.frames;
        const Manifest::Frames numbers{frames.number(0), frames.number(frames.count() - 1), frames.count()};
        if (i_Request.sinks) {
            // One file per output, as its sink named it.
            for (Manifest::Entry& entry : document.files)
                entry.fileName = driver.committed().value(entry.fileName, entry.fileName);
            document.picturePath = frames.sourcePath();
            document.frames = numbers;
        } else {
            document = Manifest::SequenceManifest(document, numbers, frames.sourcePath());
        }
    }
    if (i_Request.completeManifest)
        i_Request.completeManifest(document);
    const QByteArray manifest = Manifest::TextForWrittenFiles(document, report.writtenFiles + report.keptFiles);
    if (manifest.isEmpty())
        return report;
    const QString name = i_Request.manifestName.isEmpty() ? QLatin1String(Manifest::kFileName) : i_Request.manifestName;
    const QString reason = folder.write(name, [&manifest](QIODevice& io_Device) {
        io_Device.write(manifest);
        return QString();
    });
    if (reason.isEmpty())
        report.manifestPath = folder.filePath(name);
    else
        report.failedFiles.append({folder.filePath(name), reason});
    return report;
}

} // namespace ParallelExport

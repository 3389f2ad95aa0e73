#include "engine/export/ParallelExport.h"

#include "engine/export/ExportFolder.h"
#include "engine/export/PngEncoder.h"
#include "engine/platform/PhysicalMemory.h"
#include "engine/platform/SameFile.h"

#include <QBuffer>
#include <QDir>
#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <QMutex>
#include <QThread>
#include <QSemaphore>
#include <QThreadPool>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace ParallelExport {

namespace {

enum class State { Pending, Written, Unmade, Failed };

// The longest file name, in bytes, that the common file systems take.
constexpr int kMaxFileNameBytes = 255;

// The same pixels stating the export's resolution, so the files are the same
// whatever screen the image was made for. An image shared with the page would
// be copied whole by a change of its resolution; a second image over the same
// pixels is relabelled instead.
QImage AtExportResolution(const QImage& i_Image)
{
    if (i_Image.dotsPerMeterX() == kDotsPerMeter && i_Image.dotsPerMeterY() == kDotsPerMeter)
        return i_Image;
    QImage image = i_Image;
    if (!image.isDetached()) {
        // Only read by the writer while i_Image keeps the pixels alive.
        image = QImage(const_cast<uchar*>(i_Image.constBits()), i_Image.width(), i_Image.height(),
                       i_Image.bytesPerLine(), i_Image.format());
        image.setColorTable(i_Image.colorTable());
        image.setColorSpace(i_Image.colorSpace());
        image.setOffset(i_Image.offset());
        for (const QString& key : i_Image.textKeys())
            image.setText(key, i_Image.text(key));
    }
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    return image;
}

// Whether the program's own encoder gives the file Qt's writer would: its
// pixel formats, with no colour space, text or offset chunk to carry.
bool OwnEncoderWrites(const QImage& i_Image)
{
    switch (i_Image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32: break;
    default: return false;
    }
    return !i_Image.colorSpace().isValid() && i_Image.textKeys().isEmpty() && i_Image.offset().isNull();
}

// The encoders of one export, one per file being written: each keeps its
// buffers for the next file, and all go when the export ends.
class Encoders
{
public:
    std::unique_ptr<PngEncoder> take()
    {
        QMutexLocker locker(&m_Mutex);
        if (m_Idle.empty())
            return std::make_unique<PngEncoder>();
        std::unique_ptr<PngEncoder> encoder = std::move(m_Idle.back());
        m_Idle.pop_back();
        return encoder;
    }
    void give(std::unique_ptr<PngEncoder> i_Encoder)
    {
        QMutexLocker locker(&m_Mutex);
        m_Idle.push_back(std::move(i_Encoder));
    }

private:
    QMutex m_Mutex;
    std::vector<std::unique_ptr<PngEncoder>> m_Idle;
};

// Outputs of this many bytes of pixels or more that the program's encoder
// cannot write are streamed into their files by Qt's writer: held in memory
// as well, each would hold its image and its file at once.
constexpr qint64 kStreamedImageBytes = qint64(32) << 20;

bool Streamed(const QSize& i_Size, int i_Quality)
{
    return PngEncoder::ZlibLevel(i_Quality) == 0
        || 4 * qint64(qMax(0, i_Size.width())) * qMax(0, i_Size.height()) >= kStreamedImageBytes;
}

// The file i_Name written by one of the export's encoders through i_Encode,
// which fills the device; its failure is the encoder's message.
QString WriteWithOwnEncoder(const ExportFolder& i_Folder, const QString& i_Name, Encoders& io_Encoders,
                            const std::function<bool(PngEncoder&, QIODevice&)>& i_Encode)
{
    std::unique_ptr<PngEncoder> encoder = io_Encoders.take();
    const QString problem = i_Folder.write(i_Name, [&](QIODevice& io_Device) {
        return i_Encode(*encoder, io_Device) ? QString() : encoder->errorString();
    });
    io_Encoders.give(std::move(encoder));
    return problem;
}

// Each file is encoded as it is written into the folder, a segment of its
// stream at a time, so only the image (or a strip of it) and a segment are
// held. Pictures the program's encoder does not write go through Qt's
// writer: into memory, then one write; or, when large or when the memory
// budget is short (i_InMemory false), streamed.
QString WritePng(const ExportFolder& i_Folder, const QString& i_Name, QImage i_Image, int i_Quality,
                 bool i_InMemory, Encoders& io_Encoders)
{
    // An image of the job's alone is relabelled in place; a shared one keeps
    // i_Image alive.
    QImage image;
    if (i_Image.isDetached()) {
        image = std::move(i_Image);
        image.setDotsPerMeterX(kDotsPerMeter);
        image.setDotsPerMeterY(kDotsPerMeter);
    } else {
        image = AtExportResolution(i_Image);
    }
    if (OwnEncoderWrites(image)) {
        return WriteWithOwnEncoder(i_Folder, i_Name, io_Encoders, [&](PngEncoder& io_Encoder, QIODevice& io_Device) {
            return io_Encoder.encodeTo(image, i_Quality, io_Device);
        });
    }
    if (!i_InMemory || Streamed(image.size(), i_Quality)) {
        return i_Folder.write(i_Name, [&](QIODevice& io_Device) {
            QImageWriter writer(&io_Device, "PNG");
            writer.setQuality(i_Quality);
            return writer.write(image) ? QString() : writer.errorString();
        });
    }
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(i_Quality);
    if (!writer.write(image))
        return writer.errorString();
    return i_Folder.write(i_Name, [&file](QIODevice& io_Device) {
        io_Device.write(file);
        return QString();
    });
}

// The same for an output made a strip at a time.
QString WriteStrips(const ExportFolder& i_Folder, const QString& i_Name, const QSize& i_Size,
                    const PngEncoder::Strips& i_Strips, int i_Quality, Encoders& io_Encoders)
{
    return WriteWithOwnEncoder(i_Folder, i_Name, io_Encoders, [&](PngEncoder& io_Encoder, QIODevice& io_Device) {
        return io_Encoder.encodeTo(i_Size, kDotsPerMeter, kDotsPerMeter, i_Strips, i_Quality, io_Device);
    });
}

// Why the request cannot be written at all, before anything is: a file name
// too long for the file system, or a file in the picture's place.
QString Refusal(const Request& i_Request)
{
    QStringList names;
    for (const Job& job : i_Request.jobs)
        names.append(job.fileName);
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
    const ExportFolder folder(i_Request.folder);
    for (const QString& name : qAsConst(names)) {
        if (!i_Request.picturePath.isEmpty() && IsSameFile(i_Request.picturePath, folder.filePath(name))) {
            return QStringLiteral("The picture %1 would be replaced by the file %2 of this export. Choose another "
                                  "folder or prefix. No image was saved.")
                .arg(QDir::toNativeSeparators(i_Request.picturePath),
                     QDir::toNativeSeparators(folder.filePath(name)));
        }
    }
    return QString();
}

} // namespace

void CallFirst(Job& io_Job, const std::function<void()>& i_First)
{
    if (io_Job.image) {
        io_Job.image = [i_First, image = std::move(io_Job.image)] {
            i_First();
            return image();
        };
    }
    if (io_Job.strips) {
        io_Job.strips = [i_First, strips = std::move(io_Job.strips)] {
            i_First();
            return strips();
        };
    }
}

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

qint64 DefaultMemoryBudget()
{
    const qint64 physical = PhysicalMemoryBytes();
    // Where the system does not say, as if it had 8 GiB.
    return physical > 0 ? physical / 2 : qint64(4) << 30;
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
    QThreadPool* pool = QThreadPool::globalInstance();
    const int workers = qMax(1, qMin(pool->maxThreadCount(), i_Count));
    QSemaphore finished;
    for (int i = 0; i < workers; ++i)
        pool->start([&] {
            worker();
            finished.release();
        });
    finished.acquire(workers);
}

ExportReport Export(const Request& i_Request, Progress* io_Progress)
{
    Progress localProgress;
    Progress& progress = io_Progress ? *io_Progress : localProgress;
    ExportReport report;
    report.refusals = i_Request.refusals;
    report.noImages = i_Request.noImages;
    if (i_Request.jobs.isEmpty())
        return report;
    const QString refusal = Refusal(i_Request);
    if (!refusal.isEmpty()) {
        report.refusals.append(refusal);
        return report;
    }

    ExportFolder folder(i_Request.folder);
    QString problem;
    if (!folder.lock(progress.cancel, progress.waiting, &problem)) {
        if (!problem.isEmpty()) {
            report.refusals.append(problem);
        } else {
            report.cancelled = true;
            for (const Job& job : i_Request.jobs)
                report.skippedFiles.append(folder.filePath(job.fileName));
        }
        return report;
    }
    if (!folder.removeLeftovers(QLatin1String(Manifest::kFileName), i_Request.picturePath, &problem)) {
        report.refusals.append(problem);
        return report;
    }

    // The files are started in job order and a cancel stops the rest at once.
    QVector<State> states(i_Request.jobs.size(), State::Pending);
    QVector<QString> reasons(i_Request.jobs.size());
    Encoders encoders;
    const qint64 budget = i_Request.memoryBudget > 0 ? i_Request.memoryBudget : DefaultMemoryBudget();
    ForEachIndex(i_Request.jobs.size(), progress, [&](int i_Index) {
        const Job& job = i_Request.jobs.at(i_Index);
        if (job.strips) {
            const PngEncoder::Strips strips = job.strips();
            if (!strips) {
                states[i_Index] = State::Unmade;
                return;
            }
            reasons[i_Index] = WriteStrips(folder, job.fileName, job.frameSize, strips, i_Request.quality, encoders);
            states[i_Index] = reasons.at(i_Index).isEmpty() ? State::Written : State::Failed;
            return;
        }
        QImage image = job.image ? job.image() : QImage();
        if (image.isNull()) {
            states[i_Index] = State::Unmade;
            return;
        }
        reasons[i_Index] = WritePng(folder, job.fileName, std::move(image), i_Request.quality, job.bytes <= budget, encoders);
        states[i_Index] = reasons.at(i_Index).isEmpty() ? State::Written : State::Failed;
    }, [&i_Request](int i_Index) { return i_Request.jobs.at(i_Index).bytes; }, budget);

    for (int i = 0; i < i_Request.jobs.size(); ++i) {
        const QString path = folder.filePath(i_Request.jobs.at(i).fileName);
        switch (states.at(i)) {
        case State::Written: report.writtenFiles.append(path); break;
        case State::Unmade: report.unmadeFiles.append(path); break;
        case State::Failed: report.failedFiles.append({path, reasons.at(i)}); break;
        case State::Pending: report.skippedFiles.append(path); break;
        }
    }
    // A cancel that came after the last file stopped nothing.
    report.cancelled = !report.skippedFiles.isEmpty();

    // An incomplete set gets no manifest: nothing should take it for a
    // finished export.
    if (report.cancelled || !i_Request.manifest)
        return report;
    const QByteArray manifest = Manifest::TextForWrittenFiles(*i_Request.manifest, report.writtenFiles);
    if (manifest.isEmpty())
        return report;
    const QString name = QLatin1String(Manifest::kFileName);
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

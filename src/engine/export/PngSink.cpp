#include "engine/export/PngSink.h"

#include "engine/export/GreyPngWriter.h"
#include "engine/export/ParallelExport.h"
#include "engine/export/PngEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QMutex>

#include <memory>
#include <vector>

namespace {

// The same pixels stating the export's resolution, so the files are the same
// whatever screen the image was made for. An image shared with the page would
// be copied whole by a change of its resolution; a second image over the same
// pixels is relabelled instead.
QImage AtExportResolution(const QImage& i_Image)
{
    if (i_Image.dotsPerMeterX() == ParallelExport::kDotsPerMeter && i_Image.dotsPerMeterY() == ParallelExport::kDotsPerMeter)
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
    image.setDotsPerMeterX(ParallelExport::kDotsPerMeter);
    image.setDotsPerMeterY(ParallelExport::kDotsPerMeter);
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

} // namespace

class PngSink::Encoders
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

namespace {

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
QString WriteWithOwnEncoder(const ExportFolder& i_Folder, const QString& i_Name, PngSink::Encoders& io_Encoders,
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
                 bool i_InMemory, PngSink::Encoders& io_Encoders)
{
    // An image of the job's alone is relabelled in place; a shared one keeps
    // i_Image alive.
    QImage image;
    if (i_Image.isDetached()) {
        image = std::move(i_Image);
        image.setDotsPerMeterX(ParallelExport::kDotsPerMeter);
        image.setDotsPerMeterY(ParallelExport::kDotsPerMeter);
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
                    const PngEncoder::Strips& i_Strips, int i_Quality, PngSink::Encoders& io_Encoders)
{
    return WriteWithOwnEncoder(i_Folder, i_Name, io_Encoders, [&](PngEncoder& io_Encoder, QIODevice& io_Device) {
        return io_Encoder.encodeTo(i_Size, ParallelExport::kDotsPerMeter, ParallelExport::kDotsPerMeter, i_Strips, i_Quality, io_Device);
    });
}

} // namespace

std::shared_ptr<PngSink::Encoders> PngSink::MakeEncoders()
{
    return std::make_shared<Encoders>();
}

PngSink::PngSink(const ExportFolder& i_Folder, std::shared_ptr<Encoders> i_Encoders, int i_Quality,
                 const QString& i_StillName, bool i_InMemory)
    : m_Folder(i_Folder)
    , m_Encoders(std::move(i_Encoders))
    , m_Quality(i_Quality)
    , m_StillName(i_StillName)
    , m_InMemory(i_InMemory)
{
}

PngSink::~PngSink() = default;

QString PngSink::FrameFileName(const QString& i_Name, int i_Number)
{
    return QStringLiteral("%1_%2.png").arg(i_Name).arg(i_Number, 5, 10, QLatin1Char('0'));
}

ExportError PngSink::open(const SinkFormat& i_Format)
{
    m_Format = i_Format;
    if (!m_StillName.isEmpty())
        return ExportError();
    ExportError error;
    m_Own = m_Folder.subfolder(i_Format.name, &error);
    return error;
}

ExportError PngSink::append(const OutputFrame& i_Frame, QString* o_Written)
{
    o_Written->clear();
    const ExportFolder& folder = m_Own ? *m_Own : m_Folder;
    const QString name = m_Own ? FrameFileName(m_Format.name, i_Frame.number) : m_StillName;
    const QString path = folder.filePath(name);
    QString problem;
    if (i_Frame.bands) {
        ExportError made;
        const PngEncoder::Strips strips = [&](int i_First, int i_Count) {
            QImage band;
            const ExportError error = i_Frame.bands(i_First, i_Count, &band);
            if (error.failed() && !made.failed())
                made = error;
            return band;
        };
        if (m_Format.pixels == PixelFormat::Grey8) {
            // A mask keeps the bytes Qt's writer gave it made whole.
            problem = folder.write(name, [&](QIODevice& io_Device) {
                return WriteGreyPng(i_Frame.size, ParallelExport::kDotsPerMeter, ParallelExport::kDotsPerMeter,
                                    strips, m_Quality, io_Device);
            });
        } else {
            problem = WriteStrips(folder, name, i_Frame.size, strips, m_Quality, *m_Encoders);
        }
        if (made.failed())
            return made;
    } else {
        QImage image = i_Frame.whole ? i_Frame.whole() : QImage();
        if (image.isNull())
            return ExportError::Memory(path);
        problem = WritePng(folder, name, std::move(image), m_Quality, m_InMemory, *m_Encoders);
    }
    if (!problem.isEmpty())
        return ExportError::Write(path, problem);
    *o_Written = path;
    return ExportError();
}

ExportError PngSink::commit(QString* o_Written)
{
    o_Written->clear();
    return ExportError();
}

void PngSink::abort()
{
}

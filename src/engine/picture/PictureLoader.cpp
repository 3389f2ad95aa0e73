#include "engine/picture/PictureLoader.h"

#include "engine/picture/DecoderMessages.h"
#include "engine/picture/PngDecoder.h"
#include "engine/shared/ProgressToken.h"
#include "engine/picture/JpegScans.h"
#include "engine/picture/PictureHeaders.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointF>
#include <QStringList>
#include <QVector>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace PictureLoader {

namespace {

qint64 s_MaximumPixels = kMaximumPixels;
std::atomic<bool> s_PngDecoderUsed{true};

// The kinds of picture whose size, and the memory decoding it takes, are
// known before decoding (from Qt's readers or from PictureHeaders). Others
// that a plugin may read (Apple icons, MNG animations, SVG drawings, ...)
// embed or describe pictures of any size that only decoding tells.
const QByteArrayList kCheckedFormats{"bmp", "gif",  "ico",  "jpeg", "pbm", "pgm", "png",
                                     "ppm", "tga", "tiff", "wbmp", "webp", "xbm", "xpm"};

qint64 decodingBudget()
{
    return s_MaximumPixels * kDecodingBytesPerPixel;
}

bool cancelled(const ProgressToken* i_Progress)
{
    return i_Progress && i_Progress->cancel.load();
}

// The picture file as the decoder reads it: each read counts towards the
// progress and fails once the load is cancelled, so that a decoder stops at
// its next read (a JPEG decoder then takes the end of its data as reached;
// JpegScans::Gate makes it read before each scan).
class LoadingFile : public QFile
{
public:
    LoadingFile(const QString& i_FileName, ProgressToken* io_Progress)
        : QFile(i_FileName)
        , m_Progress(io_Progress)
    {
    }

    void setCountsProgress(bool i_Counts) { m_CountsProgress = i_Counts; }

    bool seek(qint64 i_Offset) override
    {
        if (!QFile::seek(i_Offset))
            return false;
        m_FileOffset = i_Offset;
        return true;
    }

protected:
    qint64 readData(char* o_Data, qint64 i_MaxSize) override
    {
        if (cancelled(m_Progress)) {
            setErrorString(QStringLiteral("The load was cancelled."));
            return -1;
        }
        const qint64 read = QFile::readData(o_Data, i_MaxSize);
        if (read > 0)
            m_FileOffset += read;
        const qint64 total = size();
        if (m_Progress && m_CountsProgress && read > 0 && total > 0)
            m_Progress->done.store(int(qMin<qint64>(1000, m_FileOffset * 1000 / total)));
        return read;
    }

private:
    ProgressToken* m_Progress;
    bool m_CountsProgress = false;
    // Where the file itself is, whatever the device has buffered: a seek
    // moves it, and so does every read from it.
    qint64 m_FileOffset = 0;
};

// A device that reads as another one, with the bytes from an offset on
// replaced by others of the same length.
class ReplacedBytes : public QIODevice
{
public:
    ReplacedBytes(QIODevice& io_Device, qint64 i_Offset, const QByteArray& i_Bytes)
        : m_Device(io_Device)
        , m_Offset(i_Offset)
        , m_Bytes(i_Bytes)
    {
        // The device below buffers already.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_Device.size(); }
    bool seek(qint64 i_Offset) override { return QIODevice::seek(i_Offset) && m_Device.seek(i_Offset); }

protected:
    qint64 readData(char* o_Data, qint64 i_MaxSize) override
    {
        const qint64 at = m_Device.pos();
        const qint64 read = m_Device.read(o_Data, i_MaxSize);
        if (read <= 0) {
            setErrorString(m_Device.errorString());
            return read;
        }
        const qint64 from = qMax(at, m_Offset);
        const qint64 to = qMin(at + read, m_Offset + m_Bytes.size());
        if (from < to)
            std::memcpy(o_Data + (from - at), m_Bytes.constData() + (from - m_Offset), size_t(to - from));
        return read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_Device;
    const qint64 m_Offset;
    const QByteArray m_Bytes;
};

// A GIF is decoded onto its logical screen, whose size comes before the first
// frame's; Qt declares the frame's. A screen side of 0 is taken from the
// frame's far edge instead. A few bytes claiming a huge screen around a
// one-pixel frame (or a frame far out on an empty screen) would otherwise pass
// the size check and then allocate and clear the whole screen. Returns the
// larger of screen and frame extent on each side, or the screen alone when
// the first frame's descriptor is not within i_Head.
QSize gifDecodedSize(const QByteArray& i_Head)
{
    const int size = i_Head.size();
    const auto byte = [&i_Head](int i_At) { return int(quint8(i_Head.at(i_At))); };
    const auto word = [&byte](int i_At) { return byte(i_At) | byte(i_At + 1) << 8; };
    if (size < 13)
        return QSize();
    const QSize screen(word(6), word(8));
    int at = 13;
    if (byte(10) & 0x80)
        at += 3 * (2 << (byte(10) & 0x07)); // global colour table
    // Extensions (0x21, label, sub-blocks ended by an empty one) come before
    // the first image descriptor (0x2C).
    while (at < size && byte(at) == 0x21) {
        at += 2;
        while (at < size && byte(at) != 0)
            at += byte(at) + 1;
        at += 1;
    }
    if (at + 9 > size || byte(at) != 0x2C)
        return screen;
    const QSize frameExtent(word(at + 1) + word(at + 5), word(at + 3) + word(at + 7));
    return screen.expandedTo(frameExtent);
}

qint64 pixelsOf(const QSize& i_Size)
{
    return i_Size.isValid() ? qint64(i_Size.width()) * i_Size.height() : 0;
}

qint64 imageBytes(const QSize& i_Size, int i_BitsPerPixel)
{
    if (!i_Size.isValid())
        return 0;
    const qint64 lineBytes = (qint64(i_Size.width()) * i_BitsPerPixel + 31) / 32 * 4;
    return lineBytes * i_Size.height();
}

bool isWorkingFormat(QImage::Format i_Format)
{
    return i_Format == QImage::Format_RGB32 || i_Format == QImage::Format_ARGB32
        || i_Format == QImage::Format_ARGB32_Premultiplied;
}

// What a PNG's chunks before its pixel data say about its colours, as far
// as they stand in i_Head (normally right after the header).
struct PngHead
{
    bool profile = false; // an ICC profile (iCCP)
    bool sRgb = false;    // an sRGB chunk
    // The gamma value (gAMA) times 100000; 0 without one, or with one that
    // libpng would not take.
    quint32 gamma = 0;
    // The chromaticities (cHRM) of the white point, red, green and blue,
    // when there are some.
    bool hasChromaticities = false;
    QPointF white, red, green, blue;
    // A 16-bit RGB picture's colour key (tRNS), where it is and its colour.
    qint64 keyAt = -1;
    QByteArray keyChunk;
    QRgba64 key = QRgba64::fromRgba64(0, 0, 0, 0);
};

quint32 bigEndian32(const char* i_Bytes)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(i_Bytes));
}

quint32 pngChunkCrc(const QByteArray& i_TypeAndData)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(i_TypeAndData.constData()), uInt(i_TypeAndData.size())));
}

PngHead readPngHead(const QByteArray& i_Head)
{
    PngHead head;
    if (!i_Head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return head;
    int bitDepth = 0;
    int colourType = -1;
    bool palette = false;
    qint64 at = 8;
    while (at + 8 <= i_Head.size()) {
        const quint32 length = bigEndian32(i_Head.constData() + at);
        const QByteArray type = i_Head.mid(int(at) + 4, 4);
        if (type == "IDAT")
            break;
        if (type == "iCCP")
            head.profile = true;
        // The other chunks count only as libpng takes them: whole, with
        // their checksum right, the first of their kind and, for the
        // colours, before the palette.
        const bool whole = qint64(length) + 12 <= i_Head.size() - at;
        const QByteArray typeAndData = whole ? i_Head.mid(int(at) + 4, int(length) + 4) : QByteArray();
        const bool sound = whole && bigEndian32(i_Head.constData() + at + 8 + length) == pngChunkCrc(typeAndData);
        at += 12 + qint64(length);
        if (!sound)
            continue;
        const char* data = typeAndData.constData() + 4;
        if (type == "PLTE")
            palette = true;
        if (type == "IHDR" && length == 13) {
            bitDepth = quint8(data[8]);
            colourType = quint8(data[9]);
        } else if (type == "sRGB" && length == 1 && !palette) {
            head.sRgb = true;
        } else if (type == "gAMA" && length == 4 && head.gamma == 0 && !palette) {
            const quint32 gamma = bigEndian32(data);
            if (gamma >= 16 && gamma <= 625000000)
                head.gamma = gamma;
        } else if (type == "cHRM" && length == 32 && !head.hasChromaticities && !palette) {
            const auto point = [data](int i_Index) {
                return QPointF(bigEndian32(data + 8 * i_Index) / 100000.0, bigEndian32(data + 8 * i_Index + 4) / 100000.0);
            };
            head.hasChromaticities = true;
            head.white = point(0);
            head.red = point(1);
            head.green = point(2);
            head.blue = point(3);
        } else if (type == "tRNS" && bitDepth == 16 && colourType == 2 && length == 6 && head.keyAt < 0) {
            const auto sample = [data](int i_Index) {
                return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(data + 2 * i_Index));
            };
            head.keyAt = at - 12 - qint64(length);
            head.keyChunk = i_Head.mid(int(head.keyAt), int(length) + 12);
            head.key = QRgba64::fromRgba64(sample(0), sample(1), sample(2), 0xffff);
        }
    }
    return head;
}

// The colour key's chunk renamed to a private chunk of no meaning, which
// libpng skips. Qt takes the key of a 16-bit RGB picture for an alpha channel
// that the pixels lack and shifts every pixel after the first; without it,
// Qt decodes the colours as they are and the key is applied to them.
QByteArray hiddenKeyChunk(const QByteArray& i_Chunk)
{
    QByteArray chunk = i_Chunk;
    chunk.replace(4, 4, "trNS");
    const quint32 crc = pngChunkCrc(chunk.mid(4, chunk.size() - 8));
    qToBigEndian(crc, reinterpret_cast<uchar*>(chunk.data() + chunk.size() - 4));
    return chunk;
}

// Pixels of i_Key's colour made fully transparent, as libpng does for a key
// of 8 bits, on a 16-bit picture decoded without its key.
void applyColourKey(QImage& io_Image, QRgba64 i_Key)
{
    if (io_Image.format() != QImage::Format_RGBX64 && io_Image.format() != QImage::Format_RGBA64)
        return;
    for (int y = 0; y < io_Image.height(); ++y) {
        auto* line = reinterpret_cast<QRgba64*>(io_Image.scanLine(y));
        for (int x = 0; x < io_Image.width(); ++x) {
            if (line[x].red() == i_Key.red() && line[x].green() == i_Key.green() && line[x].blue() == i_Key.blue())
                line[x].setAlpha(0);
        }
    }
    io_Image.reinterpretAsFormat(QImage::Format_RGBA64);
}

// The colour space of a PNG that gives its colours by a gamma value alone
// (with its chromaticities, where it has them) and no ICC profile or sRGB
// chunk, as the common browsers show it; invalid when it is sRGB already.
// Encoders write a gamma of 1/2.2 for sRGB, so one within 1 % of it, on
// sRGB's primaries, leaves the pixels as they are.
QColorSpace pngGammaSpace(const PngHead& i_Head)
{
    if (i_Head.profile || i_Head.sRgb || i_Head.gamma == 0)
        return QColorSpace();
    const float gamma = float(100000.0 / i_Head.gamma);
    QColorSpace chromaticities;
    if (i_Head.hasChromaticities) {
        chromaticities = QColorSpace(i_Head.white, i_Head.red, i_Head.green, i_Head.blue,
                                     QColorSpace::TransferFunction::Gamma, gamma);
    }
    // The chromaticities of sRGB as PNG files round them.
    const auto near = [](const QPointF& i_A, double i_X, double i_Y) {
        return std::abs(i_A.x() - i_X) <= 0.001 && std::abs(i_A.y() - i_Y) <= 0.001;
    };
    const bool sRgbPrimaries = !chromaticities.isValid()
        || (near(i_Head.white, 0.3127, 0.3290) && near(i_Head.red, 0.64, 0.33) && near(i_Head.green, 0.30, 0.60)
            && near(i_Head.blue, 0.15, 0.06));
    if (sRgbPrimaries && std::abs(i_Head.gamma - 45455.0) <= 0.01 * 45455.0)
        return QColorSpace();
    if (chromaticities.isValid())
        return chromaticities;
    return QColorSpace(QColorSpace::Primaries::SRgb, gamma);
}

// A picture in a colour space of its own (an ICC profile, or a PNG's gamma
// value) is shown in its colours on the screen: converted from i_Space to
// sRGB, in place. Pictures without one are taken as sRGB already. Qt
// recognises the sRGB profiles that cameras embed (also those with curve
// tables), which leave the picture as it was.
void convertToSRgb(QImage& io_Image, const QColorSpace& i_Space)
{
    if (!i_Space.isValid() || i_Space == QColorSpace(QColorSpace::SRgb))
        return;
    io_Image.setColorSpace(i_Space);
    io_Image.convertToColorSpace(QColorSpace::SRgb);
}

// One of the formats the pages work with: deeper pictures reduced to 8 bits
// per channel, shallower ones expanded (the pages would expand them anyway).
void convertToWorkingFormat(QImage& io_Image)
{
    if (isWorkingFormat(io_Image.format()))
        return;
    io_Image.convertTo(io_Image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QString mebibytes(qint64 i_Bytes)
{
    return QString::number((i_Bytes + (qint64(1) << 20) - 1) >> 20);
}

} // namespace

qint64 MaximumPixels()
{
    return s_MaximumPixels;
}

void SetMaximumPixels(qint64 i_Pixels)
{
    s_MaximumPixels = i_Pixels > 0 && i_Pixels <= kMaximumPixels ? i_Pixels : kMaximumPixels;
}

void SetPngDecoderUsed(bool i_Used)
{
    s_PngDecoderUsed = i_Used;
}

Result Load(const QString& i_FileName, ProgressToken* io_Progress)
{
    Result result;
    DecoderMessages decoderMessages;
    const QFileInfo info(i_FileName);
    if (i_FileName.isEmpty() || !info.exists()) {
        result.problem = Problem::Missing;
        return result;
    }
    if (!info.isFile()) {
        result.problem = Problem::NotAFile;
        return result;
    }
    LoadingFile file(i_FileName, io_Progress);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = cancelled(io_Progress) ? Problem::Cancelled : Problem::Unreadable;
        if (result.problem == Problem::Unreadable)
            result.cause = file.errorString();
        return result;
    }
    const auto stop = [&result](Problem i_Problem, const QString& i_Cause = QString()) {
        result.problem = i_Problem;
        result.cause = i_Cause;
        result.image = QImage();
        return result;
    };

    const QByteArray header = file.peek(64 * 1024);
    JpegScans::Layout jpeg;
    const bool isJpeg = header.startsWith("\xFF\xD8");
    if (isJpeg) {
        jpeg = JpegScans::Walk(file, kMaximumScans);
        if (cancelled(io_Progress))
            return stop(Problem::Cancelled);
        if (jpeg.scans > kMaximumScans)
            return stop(Problem::TooManyScans);
    }
    const PictureHeaders::Facts facts = isJpeg ? PictureHeaders::Facts() : PictureHeaders::Inspect(file, header);
    if (cancelled(io_Progress))
        return stop(Problem::Cancelled);
    if (!file.seek(0))
        return stop(Problem::Unreadable);
    // Before Qt's reader reads the header, which is when libpng allocates.
    if (facts.format == "png" && !facts.whole)
        return stop(Problem::Damaged);

    const PngHead png = readPngHead(header);
    std::unique_ptr<ReplacedBytes> withoutKey;
    if (png.keyAt >= 0)
        withoutKey = std::make_unique<ReplacedBytes>(file, png.keyAt, hiddenKeyChunk(png.keyChunk));
    // The scans are counted again as the decoder reads them: the file may
    // have grown or changed since it was walked.
    std::unique_ptr<JpegScans::Gate> scanGate;
    if (isJpeg)
        scanGate = std::make_unique<JpegScans::Gate>(file, kMaximumScans);
    QIODevice* const device = withoutKey ? static_cast<QIODevice*>(withoutKey.get())
        : scanGate                       ? static_cast<QIODevice*>(scanGate.get())
                                         : &file;
    QImageReader reader(device);
    // A TGA's header has no signature, and an icon's reader takes it for one.
    if (facts.format == "tga")
        reader.setFormat(facts.format);
    else
        reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format.isEmpty()) {
        if (cancelled(io_Progress))
            return stop(Problem::Cancelled);
        return stop(Problem::NotAPicture, decoderMessages.cause());
    }
    result.format = format;
    if (!kCheckedFormats.contains(format))
        return stop(Problem::Unchecked);
    if (format == "tiff")
        decoderMessages.keepEveryLine();
    const bool inspected = format == facts.format;
    const QSize readerSize = reader.size();
    QSize stored = readerSize;
    if (format == "gif" && stored.isValid()) {
        const QSize decoded = gifDecodedSize(header);
        if (pixelsOf(decoded) > pixelsOf(stored))
            stored = decoded;
    }
    // An icon is decoded at the size of the image it embeds; a TGA's reader
    // tells no size beyond its own limit.
    if (inspected && pixelsOf(facts.size) > pixelsOf(stored))
        stored = facts.size;
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    result.declaredSize = turned ? stored.transposed() : stored;
    if (pixelsOf(stored) > s_MaximumPixels)
        return stop(Problem::TooLarge);
    // Their readers would fill in the missing pixels without a word.
    if (inspected && !facts.whole)
        return stop(Problem::Damaged);

    // What decoding holds at once: the decoded picture, and beside it the
    // largest of what the decoder keeps (a JPEG's coefficients, a TIFF's
    // strips), a turned copy and the picture in a working format. A handler
    // that could not read the header may declare any format; a GIF is
    // decoded in 32 bits whatever it declares.
    const QImage::Format decodedFormat = readerSize.isValid() ? reader.imageFormat() : QImage::Format_Invalid;
    const bool knownFormat = decodedFormat > QImage::Format_Invalid && decodedFormat < QImage::NImageFormats;
    const int formatBits = knownFormat ? int(QImage::toPixelFormat(decodedFormat).bitsPerPixel()) : 32;
    const int declaredBits = format == "gif" ? qMax(32, formatBits) : formatBits;
    const int decodedBits = qMax(declaredBits, inspected ? facts.bitsPerPixel : 0);
    const qint64 decoded = imageBytes(stored, decodedBits);
    qint64 decoder = 0;
    QString decoderCause;
    if (jpeg.progressive || jpeg.scans > 1) {
        decoder = jpeg.coefficientBytes;
        decoderCause = jpeg.progressive ? QStringLiteral("it is a progressive JPEG")
                                        : QStringLiteral("it is a JPEG of several scans");
    } else if (inspected && format == "tiff") {
        // libtiff reads a strip or tile whole, and decodes what it turns
        // into 32-bit pixels into a buffer of its own; Qt has the others
        // decoded into the picture itself.
        const bool direct = decodedFormat == QImage::Format_Mono || decodedFormat == QImage::Format_Indexed8
            || decodedFormat == QImage::Format_Grayscale8 || decodedFormat == QImage::Format_Grayscale16
            || decodedFormat == QImage::Format_RGBX64 || decodedFormat == QImage::Format_RGBA64
            || decodedFormat == QImage::Format_RGBA64_Premultiplied;
        const bool tiled = facts.tileSize.isValid();
        decoder = facts.storedStripBytes + (tiled ? facts.tileBytes : direct ? 0 : facts.decodedStripBytes);
        decoderCause = tiled ? QStringLiteral("it is stored in TIFF tiles of %1 x %2 pixels")
                                   .arg(facts.tileSize.width())
                                   .arg(facts.tileSize.height())
                             : QStringLiteral("it is stored in TIFF strips of %1 rows").arg(facts.stripRows);
    }
    const qint64 turnedCopy = turned ? decoded : 0;
    const qint64 working = !knownFormat || isWorkingFormat(decodedFormat) ? 0 : imageBytes(stored, 32);
    result.decodingBytes = decoded + qMax(decoder, qMax(turnedCopy, working));
    if (result.decodingBytes > decodingBudget()) {
        if (decodedBits > 32)
            result.memoryCause = QStringLiteral("it has 16 bits per channel");
        else if (decoder >= turnedCopy && decoder >= working)
            result.memoryCause = decoderCause;
        else if (turnedCopy >= working)
            result.memoryCause = QStringLiteral("it has to be turned upright");
        else
            result.memoryCause = QStringLiteral("it has to be expanded to 32 bits per pixel");
        return stop(Problem::TooMuchMemory);
    }
    result.decodingBytes = 0;

    QImage image;
    bool read = false;
    if (format == "png" && device == &file && s_PngDecoderUsed) {
        // The program's own decoder takes the common kinds of PNG and hands
        // the rest back untouched, with the file where Qt's reader left it.
        const qint64 position = file.pos();
        PngDecoder::Options options;
        options.memoryBudget = decodingBudget();
        if (io_Progress) {
            options.cancel = &io_Progress->cancel;
            options.progress = &io_Progress->done;
        }
        switch (PngDecoder::Decode(file, image, options)) {
        case PngDecoder::Outcome::Decoded:
            read = true;
            break;
        case PngDecoder::Outcome::Cancelled:
            return stop(Problem::Cancelled);
        case PngDecoder::Outcome::HandedBack:
            if (!file.seek(position))
                return stop(cancelled(io_Progress) ? Problem::Cancelled : Problem::Unreadable, file.errorString());
            break;
        }
    }
    file.setCountsProgress(true);
    if (!read)
        read = reader.read(&image) && !image.isNull();
    if (cancelled(io_Progress))
        return stop(Problem::Cancelled);
    if (scanGate && scanGate->tooManyScans())
        return stop(Problem::TooManyScans);
    if (!read)
        return stop(readerSize.isValid() ? Problem::Damaged : Problem::NotAPicture, decoderMessages.cause());
    // A decoder that ran out of data or met corrupt data fills in the rest
    // and says so; one that could not read a colour profile says so too,
    // and the picture is then taken as sRGB without a word.
    const QString damage = decoderMessages.damage();
    if (!damage.isEmpty())
        return stop(Problem::Damaged, damage);
    if (pixelsOf(image.size()) > s_MaximumPixels) {
        result.declaredSize = image.size();
        return stop(Problem::TooLarge);
    }
    if (isJpeg) {
        // A whole JPEG's decoder stops right after the end-of-image marker,
        // whatever follows it (phones append a video to "motion photos"). A
        // cut one runs out of data first and is filled in with grey.
        const qint64 end = scanGate->pos();
        if (end < 2 || !file.seek(end - 2) || file.read(2) != QByteArray("\xFF\xD9", 2))
            return stop(Problem::Damaged, decoderMessages.cause());
    }

    if (png.keyAt >= 0)
        applyColourKey(image, png.key);
    // Deep pictures are converted at their own depth, which keeps more of
    // their precision, then reduced; others are converted in the working
    // format, where the conversion needs no copy.
    const bool isPng = format == "png";
    const bool hasProfile = isJpeg ? jpeg.hasProfile : isPng && png.profile;
    const QColorSpace space = hasProfile ? image.colorSpace() : isPng ? pngGammaSpace(png) : QColorSpace();
    if (image.depth() > 32) {
        convertToSRgb(image, space);
        convertToWorkingFormat(image);
    } else {
        convertToWorkingFormat(image);
        convertToSRgb(image, space);
    }
    if (image.isNull()) {
        result.decodingBytes = imageBytes(result.declaredSize, 32);
        result.memoryCause = QStringLiteral("the computer has not that much free memory");
        return stop(Problem::TooMuchMemory);
    }
    result.image = image;
    return result;
}

QString RefusalReason(const Result& i_Result)
{
    switch (i_Result.problem) {
    case Problem::TooLarge:
        return QCoreApplication::translate("PictureLoader",
                                           "The picture is %1 x %2 pixels, more than NV Slicora can hold "
                                           "(at most %3 million pixels, for example %4 x %4).")
            .arg(i_Result.declaredSize.width())
            .arg(i_Result.declaredSize.height())
            .arg(s_MaximumPixels / 1000000)
            .arg(qint64(std::sqrt(double(s_MaximumPixels))));
    case Problem::TooMuchMemory:
        return QCoreApplication::translate("PictureLoader",
                                           "Decoding this picture of %1 x %2 pixels needs %3 MiB at once (%4), "
                                           "more than the %5 MiB NV Slicora allows for loading a picture.")
            .arg(i_Result.declaredSize.width())
            .arg(i_Result.declaredSize.height())
            .arg(mebibytes(i_Result.decodingBytes), i_Result.memoryCause, mebibytes(decodingBudget()));
    case Problem::TooManyScans:
        return QCoreApplication::translate("PictureLoader",
                                           "The picture is a JPEG of more than %1 scans, which no camera or "
                                           "program writes; decoding it could take minutes.")
            .arg(kMaximumScans);
    case Problem::Unchecked:
        return QCoreApplication::translate("PictureLoader",
                                           "The picture is in the %1 format, whose size NV Slicora cannot check "
                                           "before decoding it; save it as PNG, JPEG or TIFF.")
            .arg(QString::fromLatin1(i_Result.format.toUpper()));
    default:
        return QString();
    }
}

QString PageError::whole() const
{
    return detail.isEmpty() ? text : text + QLatin1Char('\n') + detail;
}

PageError PageErrorText(const QString& i_PageText, const QString& i_FileName, const Result& i_Result)
{
    const auto tr = [](const char* i_Text) { return QCoreApplication::translate("PictureLoader", i_Text); };
    const QString file = QDir::toNativeSeparators(i_FileName);
    const QString decoder = i_Result.cause.isEmpty()
        ? QString()
        : QLatin1Char(' ') + tr("The decoder reports %1.").arg(i_Result.cause);
    QString detail;
    switch (i_Result.problem) {
    case Problem::None:
    case Problem::Cancelled:
        return PageError();
    case Problem::Missing:
        detail = tr("The file %1 does not exist.").arg(file);
        break;
    case Problem::NotAFile:
        detail = QFileInfo(i_FileName).isDir()
            ? tr("%1 is a folder, not a picture file.").arg(file)
            : tr("%1 is not a regular file but a pipe, a device or a socket, which is not read.").arg(file);
        break;
    case Problem::Unreadable:
        detail = i_Result.cause.isEmpty() ? tr("The file %1 could not be opened.").arg(file)
                                          : tr("The file %1 could not be opened: %2.").arg(file, i_Result.cause);
        break;
    case Problem::NotAPicture:
        detail = QFileInfo(i_FileName).size() == 0
            ? tr("The file %1 is empty.").arg(file)
            : tr("The file %1 is not a picture that NV Slicora can read.").arg(file) + decoder;
        break;
    case Problem::Damaged:
        detail = tr("The file %1 is damaged or cut short.").arg(file) + decoder;
        break;
    case Problem::TooLarge:
    case Problem::TooMuchMemory:
    case Problem::TooManyScans:
    case Problem::Unchecked:
        detail = tr("The file %1 was not loaded.").arg(file) + QLatin1Char('\n') + RefusalReason(i_Result);
        break;
    }
    return PageError{i_PageText, detail};
}

QImage CroppedPart(const QImage& i_Picture, const QRect& i_Rect)
{
    const QRect part = i_Rect.intersected(i_Picture.rect());
    if (part == i_Picture.rect())
        return i_Picture;
    if (part.isEmpty())
        return QImage();
    if (i_Picture.depth() != 32)
        return i_Picture.copy(part);
    auto* owner = new QImage(i_Picture);
    return QImage(
        owner->constScanLine(part.top()) + part.left() * 4, part.width(), part.height(), owner->bytesPerLine(),
        owner->format(), [](void* i_Owner) { delete static_cast<QImage*>(i_Owner); }, owner);
}

} // namespace PictureLoader

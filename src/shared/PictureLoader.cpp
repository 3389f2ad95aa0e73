#include "shared/PictureLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace PictureLoader {

namespace {

qint64 s_MaximumPixels = kMaximumPixels;

bool isJpeg(const QByteArray& i_Format)
{
    return i_Format == "jpeg" || i_Format == "jpg";
}

// A whole JPEG ends with the end-of-image marker; some writers pad after it,
// so the marker is looked for near the end rather than at the last byte.
bool hasJpegEnd(QFile& io_File)
{
    const qint64 tail = qMin<qint64>(io_File.size(), 64 * 1024);
    if (!io_File.seek(io_File.size() - tail))
        return false;
    return io_File.read(tail).contains(QByteArray("\xFF\xD9", 2));
}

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

} // namespace

qint64 MaximumPixels()
{
    return s_MaximumPixels;
}

void SetMaximumPixels(qint64 i_Pixels)
{
    s_MaximumPixels = i_Pixels > 0 && i_Pixels <= kMaximumPixels ? i_Pixels : kMaximumPixels;
}

Result Load(const QString& i_FileName)
{
    Result result;
    const QFileInfo info(i_FileName);
    if (i_FileName.isEmpty() || !info.exists()) {
        result.problem = Problem::Missing;
        return result;
    }
    if (!info.isFile()) {
        result.problem = Problem::NotAFile;
        return result;
    }
    QFile file(i_FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = Problem::Unreadable;
        return result;
    }

    const QByteArray header = file.peek(64 * 1024);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format.isEmpty()) {
        result.problem = Problem::NotAPicture;
        return result;
    }
    result.declaredSize = reader.size();
    if (format == "gif" && result.declaredSize.isValid()) {
        const QSize decoded = gifDecodedSize(header);
        if (pixelsOf(decoded) > pixelsOf(result.declaredSize))
            result.declaredSize = decoded;
    }
    if (pixelsOf(result.declaredSize) > s_MaximumPixels) {
        result.problem = Problem::TooLarge;
        return result;
    }

    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        const bool recognised = result.declaredSize.isValid();
        result.problem = recognised ? Problem::Damaged : Problem::NotAPicture;
        return result;
    }
    if (qint64(image.width()) * image.height() > s_MaximumPixels) {
        result.problem = Problem::TooLarge;
        result.declaredSize = image.size();
        return result;
    }
    if (isJpeg(format) && !hasJpegEnd(file)) {
        result.problem = Problem::Damaged;
        return result;
    }
    result.image = image;
    return result;
}

QString TooLargeMessage(const Result& i_Result)
{
    if (i_Result.problem != Problem::TooLarge)
        return QString();
    return QCoreApplication::translate("PictureLoader",
                                       "The picture is %1 x %2 pixels, more than NV Slicora can hold "
                                       "(at most %3 million pixels, for example %4 x %4).")
        .arg(i_Result.declaredSize.width())
        .arg(i_Result.declaredSize.height())
        .arg(s_MaximumPixels / 1000000)
        .arg(qint64(std::sqrt(double(s_MaximumPixels))));
}

QString PageErrorText(const QString& i_PageText, const Result& i_Result)
{
    const QString reason = TooLargeMessage(i_Result);
    return reason.isEmpty() ? i_PageText : i_PageText + QLatin1Char('\n') + reason;
}

} // namespace PictureLoader

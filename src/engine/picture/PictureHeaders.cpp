#include "engine/picture/PictureHeaders.h"

#include <QRegularExpression>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace PictureHeaders {

namespace {

QByteArray readAt(QIODevice& io_File, qint64 i_Offset, qint64 i_Count)
{
    if (i_Offset < 0 || i_Count <= 0 || !io_File.seek(i_Offset))
        return QByteArray();
    return io_File.read(i_Count);
}

quint32 little16(const QByteArray& i_Bytes, int i_At)
{
    return i_At + 2 <= i_Bytes.size() ? qFromLittleEndian<quint16>(i_Bytes.constData() + i_At) : 0;
}

quint32 little32(const QByteArray& i_Bytes, int i_At)
{
    return i_At + 4 <= i_Bytes.size() ? qFromLittleEndian<quint32>(i_Bytes.constData() + i_At) : 0;
}

quint32 big32(const QByteArray& i_Bytes, int i_At)
{
    return i_At + 4 <= i_Bytes.size() ? qFromBigEndian<quint32>(i_Bytes.constData() + i_At) : 0;
}

int side(qint64 i_Length)
{
    return int(qBound<qint64>(0, i_Length, std::numeric_limits<int>::max()));
}

// The image an icon file embeds first, which is the one decoded: a PNG, or a
// bitmap whose height counts its mask too. The directory's sizes are a byte
// each and need not match.
void inspectIcon(QIODevice& io_File, const QByteArray& i_Head, Facts& io_Facts)
{
    io_Facts.format = "ico";
    const int directoryWidth = quint8(i_Head.at(6)) == 0 ? 256 : quint8(i_Head.at(6));
    const int directoryHeight = quint8(i_Head.at(7)) == 0 ? 256 : quint8(i_Head.at(7));
    const QByteArray image = readAt(io_File, little32(i_Head, 18), 32);
    qint64 width = 0;
    qint64 height = 0;
    io_Facts.bitsPerPixel = 32;
    if (image.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)) && image.mid(12, 4) == "IHDR") {
        width = big32(image, 16);
        height = big32(image, 20);
        if (image.size() > 24 && quint8(image.at(24)) == 16)
            io_Facts.bitsPerPixel = 64;
    } else if (little32(image, 0) == 12) {
        width = little16(image, 4);
        height = little16(image, 6) / 2;
    } else if (little32(image, 0) >= 40) {
        width = std::abs(qint64(qint32(little32(image, 4))));
        height = std::abs(qint64(qint32(little32(image, 8)))) / 2;
    }
    io_Facts.size = QSize(qMax(directoryWidth, side(width)), qMax(directoryHeight, side(height)));
}

// A file's bytes one at a time, from an offset on.
class Bytes
{
public:
    Bytes(QIODevice& io_File, qint64 i_Offset)
        : m_File(io_File)
        , m_Good(io_File.seek(i_Offset))
    {
    }

    // The next byte, or -1 at the end of the file.
    int next()
    {
        if (m_At == m_Buffer.size()) {
            m_Buffer = m_Good ? m_File.read(64 * 1024) : QByteArray();
            m_At = 0;
            if (m_Buffer.isEmpty()) {
                m_Good = false;
                return -1;
            }
        }
        return quint8(m_Buffer.at(m_At++));
    }
    bool skip(qint64 i_Count)
    {
        for (qint64 i = 0; i < i_Count; ++i) {
            if (next() < 0)
                return false;
        }
        return true;
    }

private:
    QIODevice& m_File;
    bool m_Good;
    QByteArray m_Buffer;
    int m_At = 0;
};

// Whether the run-length coded pixels from i_Offset on reach their end
// marker within the file; i_FourBits for RLE4.
bool runLengthReachesItsEnd(QIODevice& io_File, qint64 i_Offset, bool i_FourBits)
{
    Bytes bytes(io_File, i_Offset);
    for (;;) {
        const int count = bytes.next();
        const int value = bytes.next();
        if (value < 0)
            return false;
        if (count != 0 || value == 0)
            continue; // a run, or the end of a line
        if (value == 1)
            return true;
        int skipped = value == 2 ? 2 : i_FourBits ? (value + 1) / 2 : value;
        if (value != 2)
            skipped += skipped & 1; // absolute runs are padded to 16 bits
        if (!bytes.skip(skipped))
            return false;
    }
}

void inspectBitmap(QIODevice& io_File, const QByteArray& i_Head, Facts& io_Facts)
{
    io_Facts.format = "bmp";
    const qint64 pixelsAt = little32(i_Head, 10);
    const quint32 headerSize = little32(i_Head, 14);
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = little16(i_Head, 18);
        height = little16(i_Head, 20);
        bits = int(little16(i_Head, 24));
    } else if (headerSize >= 40) {
        width = qint32(little32(i_Head, 18));
        height = std::abs(qint64(qint32(little32(i_Head, 22))));
        bits = int(little16(i_Head, 28));
        compression = little32(i_Head, 30);
    } else {
        return;
    }
    if (width <= 0 || height <= 0 || bits <= 0)
        return;
    const qint64 lineBits = width * bits;
    switch (compression) {
    case 0: // plain
    case 3: // bit fields
    case 6: { // bit fields with alpha
        // The last line's padding to 32 bits may be missing.
        const qint64 lineBytes = (lineBits + 31) / 32 * 4;
        io_Facts.whole = pixelsAt + lineBytes * (height - 1) + (lineBits + 7) / 8 <= io_File.size();
        break;
    }
    case 1: // RLE8
    case 2: // RLE4
        io_Facts.whole = runLengthReachesItsEnd(io_File, pixelsAt, compression == 2);
        break;
    default:
        break;
    }
}

// Whether the first frame of a GIF, the one decoded, holds codes for all its
// pixels: Qt's reader leaves the rest of a frame cut short empty. Only the
// lengths of the strings its LZW codes stand for are followed, not the
// strings.
void inspectGif(QIODevice& io_File, const QByteArray& i_Head, Facts& io_Facts)
{
    io_Facts.format = "gif";
    const int screenFlags = quint8(i_Head.at(10));
    Bytes bytes(io_File, 13 + ((screenFlags & 0x80) ? 3 * (2 << (screenFlags & 0x07)) : 0));
    // Extensions (0x21, label, sub-blocks ended by an empty one) come before
    // the first image descriptor (0x2C).
    int introducer = bytes.next();
    while (introducer == 0x21) {
        bytes.next();
        for (int length = bytes.next(); length > 0; length = bytes.next()) {
            if (!bytes.skip(length))
                break;
        }
        introducer = bytes.next();
    }
    if (introducer != 0x2C)
        return;
    int descriptor[9];
    for (int& value : descriptor)
        value = bytes.next();
    const qint64 pixels = qint64(descriptor[4] | descriptor[5] << 8) * (descriptor[6] | descriptor[7] << 8);
    if (descriptor[8] < 0)
        return;
    if ((descriptor[8] & 0x80) && !bytes.skip(3 * (2 << (descriptor[8] & 0x07))))
        return;
    const int minimumCodeSize = bytes.next();
    if (minimumCodeSize < 1 || minimumCodeSize > 11)
        return;
    const int clear = 1 << minimumCodeSize;
    QVector<qint64> lengths(4096, 1);
    int codeSize = minimumCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    qint64 decoded = 0;
    quint32 bits = 0;
    int bitCount = 0;
    for (int blockLeft = bytes.next(); blockLeft > 0 && decoded < pixels;) {
        while (bitCount < codeSize && blockLeft > 0) {
            const int byte = bytes.next();
            if (byte < 0) {
                blockLeft = 0;
                break;
            }
            bits |= quint32(byte) << bitCount;
            bitCount += 8;
            if (--blockLeft == 0)
                blockLeft = bytes.next();
        }
        if (bitCount < codeSize)
            break;
        const int code = int(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == clear + 1 || (previous < 0 && code > clear) || code > next)
            break; // the end, or a code that stands for nothing
        if (previous < 0) {
            decoded += 1;
        } else {
            const qint64 length = code == next ? lengths[previous] + 1 : lengths[code];
            decoded += length;
            if (next < 4096)
                lengths[next++] = lengths[previous] + 1;
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = code;
    }
    io_Facts.whole = decoded >= pixels;
}

// Whether an X bitmap holds a value for every byte of its pixels: Qt's reader
// leaves the rest empty.
void inspectXbm(QIODevice& io_File, const QByteArray& i_Head, Facts& io_Facts)
{
    io_Facts.format = "xbm";
    const QRegularExpression width(QStringLiteral("#define\\s+\\S*_width\\s+(\\d+)"));
    const QRegularExpression height(QStringLiteral("#define\\s+\\S*_height\\s+(\\d+)"));
    const QString head = QString::fromLatin1(i_Head);
    const qint64 lineBytes = (width.match(head).captured(1).toLongLong() + 7) / 8;
    const qint64 needed = lineBytes * height.match(head).captured(1).toLongLong();
    const int open = i_Head.indexOf('{');
    if (open < 0 || needed <= 0)
        return;
    // Values of X10's bitmaps are 16 bits each.
    const int bytesPerValue = i_Head.left(open).contains("short") ? 2 : 1;
    Bytes bytes(io_File, open);
    qint64 values = 0;
    for (int previous = 0, byte = bytes.next(); byte >= 0 && values * bytesPerValue < needed;
         previous = byte, byte = bytes.next()) {
        if (previous == '0' && (byte == 'x' || byte == 'X'))
            ++values;
    }
    io_Facts.whole = values * bytesPerValue >= needed;
}

const QByteArray kTgaSignature("TRUEVISION-XFILE.\0", 18);
constexpr int kTgaFooterSize = 26;
constexpr int kTgaHeaderSize = 18;

// libpng allocates an ancillary chunk's whole length before reading it
// (a text chunk of 512 MiB in a file of 124 bytes) when Qt's reader reads the
// header: a chunk before the image data that claims more than the file holds
// means the file is damaged. The walk stops at the image data, which can be
// thousands of chunks.
void inspectPng(QIODevice& io_File, Facts& io_Facts)
{
    io_Facts.format = "png";
    const qint64 size = io_File.size();
    qint64 at = 8;
    while (at + 8 <= size) {
        if (!io_File.seek(at))
            return;
        const QByteArray head = io_File.read(8);
        if (head.size() < 8)
            return;
        const qint64 length = big32(head, 0);
        const QByteArray type = head.mid(4, 4);
        if (type == "IDAT" || type == "IEND")
            return;
        if (at + 12 + length > size) {
            io_Facts.whole = false;
            return;
        }
        at += 12 + length;
    }
}

bool isTga(QIODevice& io_File, const QByteArray& i_Head)
{
    const qint64 size = io_File.size();
    return i_Head.size() >= kTgaHeaderSize && size >= kTgaHeaderSize + kTgaFooterSize
        && readAt(io_File, size - kTgaFooterSize, kTgaFooterSize).endsWith(kTgaSignature);
}

void inspectTga(QIODevice& io_File, const QByteArray& i_Head, Facts& io_Facts)
{
    io_Facts.format = "tga";
    const int idLength = quint8(i_Head.at(0));
    const qint64 mapEntries = quint8(i_Head.at(1)) == 1 ? little16(i_Head, 5) : 0;
    const qint64 mapEntryBytes = (quint8(i_Head.at(7)) + 7) / 8;
    const qint64 width = little16(i_Head, 12);
    const qint64 height = little16(i_Head, 14);
    const qint64 pixelBytes = (quint8(i_Head.at(16)) + 7) / 8;
    io_Facts.size = QSize(int(width), int(height));
    const qint64 pixelsEnd = kTgaHeaderSize + idLength + mapEntries * mapEntryBytes + width * height * pixelBytes;
    // Qt reads uncompressed pictures only, which are this long.
    io_Facts.whole = quint8(i_Head.at(2)) != 2 || pixelsEnd <= io_File.size() - kTgaFooterSize;
}

// The first directory (page) of a TIFF, classic or big: only what the
// buffers of the decoder depend on.
class TiffDirectory
{
public:
    TiffDirectory(QIODevice& io_File, const QByteArray& i_Head)
        : m_File(io_File)
        , m_Little(i_Head.startsWith("II"))
        , m_Big(number(i_Head, 2, 2) == 43)
    {
        const qint64 offset = m_Big ? number(i_Head, 8, 8) : number(i_Head, 4, 4);
        const int countBytes = m_Big ? 8 : 2;
        const int entryBytes = m_Big ? 20 : 12;
        const qint64 count = qMin<qint64>(number(readAt(m_File, offset, countBytes), 0, countBytes), 4096);
        m_Entries = readAt(m_File, offset + countBytes, count * entryBytes);
        m_EntryBytes = entryBytes;
    }

    // The first value of i_Tag, or i_Default.
    qint64 value(int i_Tag, qint64 i_Default) const
    {
        qint64 found = i_Default;
        largest(i_Tag, 1, &found);
        return found;
    }

    // The largest of the values of i_Tag (at most as many as the file can
    // hold), or 0.
    qint64 largest(int i_Tag) const
    {
        qint64 found = 0;
        largest(i_Tag, std::numeric_limits<qint64>::max(), &found);
        return found;
    }

private:
    qint64 number(const QByteArray& i_Bytes, int i_At, int i_Size) const
    {
        if (i_At < 0 || i_At + i_Size > i_Bytes.size())
            return 0;
        const uchar* bytes = reinterpret_cast<const uchar*>(i_Bytes.constData() + i_At);
        switch (i_Size) {
        case 1: return bytes[0];
        case 2: return m_Little ? qFromLittleEndian<quint16>(bytes) : qFromBigEndian<quint16>(bytes);
        case 4: return m_Little ? qFromLittleEndian<quint32>(bytes) : qFromBigEndian<quint32>(bytes);
        case 8: {
            const quint64 value = m_Little ? qFromLittleEndian<quint64>(bytes) : qFromBigEndian<quint64>(bytes);
            return qint64(qMin<quint64>(value, quint64(std::numeric_limits<qint64>::max())));
        }
        default: return 0;
        }
    }

    void largest(int i_Tag, qint64 i_AtMost, qint64* io_Found) const
    {
        for (int at = 0; at + m_EntryBytes <= m_Entries.size(); at += m_EntryBytes) {
            if (number(m_Entries, at, 2) != i_Tag)
                continue;
            const int type = int(number(m_Entries, at + 2, 2));
            const int size = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
            if (size == 0)
                return;
            const int countBytes = m_Big ? 8 : 4;
            const qint64 inPlace = m_Big ? 8 : 4;
            const qint64 stored = number(m_Entries, at + 4, countBytes);
            const qint64 count = qMin(stored, qMin(i_AtMost, qMax<qint64>(1, m_File.size() / size)));
            // The values stand in the entry when they fit there, else where it
            // points, read a piece at a time.
            const bool inEntry = stored <= inPlace / size;
            const qint64 valuesAt = inEntry ? 0 : number(m_Entries, at + 4 + countBytes, countBytes);
            const qint64 piece = 16 * 1024;
            for (qint64 first = 0; first < count; first += piece) {
                const qint64 inPiece = qMin(piece, count - first);
                const QByteArray values = inEntry ? m_Entries.mid(at + 4 + countBytes, int(inPlace))
                                                  : readAt(m_File, valuesAt + first * size, inPiece * size);
                for (qint64 i = 0; i < inPiece && (i + 1) * size <= values.size(); ++i) {
                    const qint64 value = number(values, int(i * size), size);
                    *io_Found = first + i == 0 ? value : qMax(*io_Found, value);
                }
                if (values.size() < inPiece * size)
                    return;
            }
            return;
        }
    }

    QIODevice& m_File;
    const bool m_Little;
    const bool m_Big;
    QByteArray m_Entries;
    int m_EntryBytes = 12;
};

void inspectTiff(QIODevice& io_File, const QByteArray& i_Head, Facts& io_Facts)
{
    io_Facts.format = "tiff";
    const TiffDirectory directory(io_File, i_Head);
    const qint64 width = directory.value(256, 0);
    const qint64 height = directory.value(257, 0);
    const qint64 samples = qMax<qint64>(1, directory.value(277, 1));
    const qint64 bits = qMax<qint64>(1, directory.value(258, 1));
    const bool contiguous = directory.value(284, 1) != 2;
    const bool uncompressed = directory.value(259, 1) == 1;
    const qint64 tileWidth = directory.value(322, 0);
    const qint64 tileHeight = directory.value(323, 0);
    // What the decoder reads of a strip or tile at once is never more than
    // the file holds.
    if (tileWidth > 0 && tileHeight > 0) {
        io_Facts.tileBytes = (tileWidth * samples * bits + 7) / 8 * tileHeight;
        io_Facts.storedStripBytes = qMin(directory.largest(325), io_File.size());
        io_Facts.tileSize = QSize(side(tileWidth), side(tileHeight));
        return;
    }
    const qint64 lineBytes = (width * (contiguous ? samples : 1) * bits + 7) / 8;
    qint64 rows = qBound<qint64>(1, directory.value(278, height), qMax<qint64>(1, height));
    // libtiff reads an uncompressed picture of one strip a few rows at a time.
    if (uncompressed && contiguous && rows >= height && lineBytes > 0)
        rows = qBound<qint64>(1, 8192 / lineBytes, rows);
    io_Facts.stripRows = rows;
    io_Facts.decodedStripBytes = rows * lineBytes * (contiguous ? 1 : samples);
    io_Facts.storedStripBytes = qMin(directory.largest(279), io_File.size());
}

} // namespace

Facts Inspect(QIODevice& io_File, const QByteArray& i_Head)
{
    Facts facts;
    const quint32 first = little32(i_Head, 0);
    if (i_Head.startsWith(QByteArray("II*\0", 4)) || i_Head.startsWith(QByteArray("MM\0*", 4))
        || i_Head.startsWith(QByteArray("II+\0", 4)) || i_Head.startsWith(QByteArray("MM\0+", 4))) {
        inspectTiff(io_File, i_Head, facts);
    } else if (i_Head.startsWith("\x89PNG\r\n\x1a\n")) {
        inspectPng(io_File, facts);
    } else if (i_Head.startsWith("BM") && i_Head.size() >= 26) {
        inspectBitmap(io_File, i_Head, facts);
    } else if ((i_Head.startsWith("GIF87a") || i_Head.startsWith("GIF89a")) && i_Head.size() >= 13) {
        inspectGif(io_File, i_Head, facts);
    } else if (i_Head.startsWith("#define")) {
        inspectXbm(io_File, i_Head, facts);
    } else if (isTga(io_File, i_Head)) {
        inspectTga(io_File, i_Head, facts);
    } else if (i_Head.size() >= 22 && (first == 0x00010000 || first == 0x00020000) && little16(i_Head, 4) >= 1) {
        inspectIcon(io_File, i_Head, facts);
    }
    return facts;
}

} // namespace PictureHeaders

#include "engine/picture/PngDecoder.h"

#include "engine/platform/LargeBuffer.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QPointF>
#include <QVector>
#include <QtEndian>

#include <libdeflate.h>

#include <cstring>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#include <memory>
#include <utility>

namespace PngDecoder {

QImage Rows::picture() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Picture;
}

int Rows::waitFor(int i_Rows) const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [&] { return m_Ended || m_Ready.load(std::memory_order_acquire) >= i_Rows; });
    return m_Ready.load(std::memory_order_acquire);
}

bool Rows::ended() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Ended;
}

void Rows::publish(const QImage& i_Picture)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Picture = i_Picture;
}

void Rows::advance(int i_Ready)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ready.store(i_Ready, std::memory_order_release);
    }
    m_Changed.notify_all();
}

void Rows::end()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ended = true;
        if (m_Ready.load() == 0)
            m_Picture = QImage();
    }
    m_Changed.notify_all();
}

namespace {

// libpng's limits as Debian builds it: wider or higher pictures, and larger
// chunks other than the pixel data, are refused by it.
constexpr quint32 kLargestSide = 1000000;
constexpr quint32 kLargestChunk = 8000000;
// libpng keeps at most this many text chunks (and drops the rest); far
// fewer are taken here.
constexpr int kMostTexts = 100;

quint32 bigEndian32(const uchar* i_Bytes)
{
    return qFromBigEndian<quint32>(i_Bytes);
}

bool isLetter(uchar i_Byte)
{
    return (i_Byte >= 'A' && i_Byte <= 'Z') || (i_Byte >= 'a' && i_Byte <= 'z');
}

quint32 chunkCrc(const uchar* i_Type, const uchar* i_Data, size_t i_Length)
{
    return libdeflate_crc32(libdeflate_crc32(0, i_Type, 4), i_Data, i_Length);
}

// libpng's reading of a signed 32-bit value (0 for the one it cannot negate).
qint32 signed32(const uchar* i_Bytes)
{
    quint32 value = bigEndian32(i_Bytes);
    if ((value & 0x80000000u) == 0)
        return qint32(value);
    value = (value ^ 0xffffffffu) + 1;
    if ((value & 0x80000000u) == 0)
        return -qint32(value);
    return 0;
}

// The largest pixel data chunk libpng reads (its limit for other chunks if
// larger): the filtered rows and what zlib could add to them.
quint64 pixelDataChunkLimit(quint32 i_Width, quint32 i_Height, int i_Channels)
{
    quint64 rowFactor = quint64(i_Width) * quint64(i_Channels) + 1;
    quint64 limit = i_Height > 0xffffffffull / rowFactor ? 0x7fffffffull : quint64(i_Height) * rowFactor;
    rowFactor = qMin<quint64>(rowFactor, 32566);
    limit += 6 + 5 * (limit / rowFactor + 1);
    limit = qMin<quint64>(limit, 0x7fffffffull);
    return qMax<quint64>(limit, kLargestChunk);
}

// The sRGB chromaticities as libpng writes them with an sRGB chunk.
constexpr quint32 kSRgbChromaticities[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};

struct Header
{
    quint32 width = 0;
    quint32 height = 0;
    int colourType = 0;
    int channels = 0; // samples per pixel, each of one byte
};

// What the chunks other than the pixel data give the picture, as Qt sets it.
struct Metadata
{
    QVector<std::pair<QString, QString>> texts;
    bool hasResolution = false;
    quint32 resolutionX = 0;
    quint32 resolutionY = 0;
    bool resolutionInMetres = false;
    bool hasOffset = false;
    qint32 offsetX = 0;
    qint32 offsetY = 0;
    bool offsetInPixels = false;
    bool sRgb = false;
    quint32 gamma = 0;
    bool chromaticities = false; // sRGB's, the only ones taken
};

// A tEXt chunk as libpng and Qt read it: the keyword up to its terminating
// zero, the text up to the next zero, both Latin-1.
std::pair<QString, QString> latinText(const QByteArray& i_Data)
{
    const int keyEnd = i_Data.indexOf('\0');
    const QByteArray key = keyEnd < 0 ? i_Data : i_Data.left(keyEnd);
    const QByteArray rest = keyEnd < 0 ? QByteArray() : i_Data.mid(keyEnd + 1);
    const int textEnd = rest.indexOf('\0');
    return {QString::fromLatin1(key), QString::fromLatin1(textEnd < 0 ? rest : rest.left(textEnd))};
}

// An uncompressed iTXt chunk as libpng and Qt read it; false for one that
// libpng drops or that is compressed.
bool internationalText(const QByteArray& i_Data, std::pair<QString, QString>& o_Text)
{
    const int length = i_Data.size();
    int at = 0;
    while (at < length && i_Data.at(at) != '\0')
        ++at;
    if (at < 1 || at > 79 || at + 5 > length)
        return false;
    const QByteArray key = i_Data.left(at);
    if (i_Data.at(at + 1) != '\0')
        return false;
    at += 3; // the zero, the compression flag and method
    while (at < length && i_Data.at(at) != '\0') // language
        ++at;
    ++at;
    while (at < length && i_Data.at(at) != '\0') // translated keyword
        ++at;
    ++at;
    if (at > length)
        return false;
    QByteArray text = i_Data.mid(at);
    const int textEnd = text.indexOf('\0');
    if (textEnd >= 0)
        text.truncate(textEnd);
    // An empty text is kept as Latin-1, which gives the same empty string.
    o_Text = {QString::fromLatin1(key), QString::fromUtf8(text)};
    return true;
}

// Reads the file a chunk at a time, counting the bytes read towards the
// first part of the progress.
class ChunkReader
{
public:
    ChunkReader(QIODevice& io_File, const Options& i_Options)
        : m_File(io_File)
        , m_Options(i_Options)
        , m_Size(io_File.size())
    {
    }

    qint64 size() const { return m_Size; }
    qint64 position() const { return m_Position; }
    bool cancelled() const { return m_Options.cancel && m_Options.cancel->load(); }

    bool read(void* o_Data, qint64 i_Bytes)
    {
        auto* data = static_cast<char*>(o_Data);
        while (i_Bytes > 0) {
            if (cancelled())
                return false;
            const qint64 read = m_File.read(data, i_Bytes);
            if (read <= 0)
                return false;
            data += read;
            i_Bytes -= read;
            m_Position += read;
        }
        if (m_Options.progress && m_Size > 0)
            m_Options.progress->store(int(qMin<qint64>(m_Position, m_Size) * kReadShare / m_Size));
        return true;
    }

    // The share of the progress that reading the file takes; inflating and
    // unfiltering take the rest.
    static constexpr int kReadShare = 150;

private:
    QIODevice& m_File;
    const Options& m_Options;
    const qint64 m_Size;
    qint64 m_Position = 0;
};

#if defined(__GNUC__) && defined(__x86_64__)
#define SLICORA_PNG_SSSE3 1
// The same with SSSE3's byte shuffle, four pixels at a time; the last few
// pixels of a row (those whose 16-byte load would pass its end) are left to
// convertRow.
template<int t_PixelBytes>
__attribute__((target("ssse3"))) int convertRowShuffled(const uchar* i_Row, QRgb* o_Pixels, int i_Width)
{
    // For each output byte (blue, green, red, alpha of four pixels) the
    // input byte it takes; -1 gives 0, filled with opaque alpha after.
    const __m128i order = t_PixelBytes == 3
        ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
        : t_PixelBytes == 4 ? _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15)
        : t_PixelBytes == 1 ? _mm_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1)
                            : _mm_setr_epi8(0, 0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6, 6, 6, 7);
    const __m128i opaque = t_PixelBytes == 3 || t_PixelBytes == 1 ? _mm_set1_epi32(int(0xff000000u)) : _mm_setzero_si128();
    // Each load takes 16 bytes: stop where that would pass the row's end.
    const int spare = i_Width * t_PixelBytes - 16;
    const int loads = spare < 0 ? 0 : spare / (4 * t_PixelBytes) + 1;
    int x = 0;
    for (int i = 0; i < loads; ++i, x += 4) {
        __m128i pixels;
        if (t_PixelBytes == 1)
            pixels = _mm_cvtsi32_si128(int(qFromUnaligned<quint32>(i_Row + x)));
        else if (t_PixelBytes == 2)
            pixels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(i_Row + 2 * x));
        else
            pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_Row + size_t(x) * t_PixelBytes));
        pixels = _mm_or_si128(_mm_shuffle_epi8(pixels, order), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o_Pixels + x), pixels);
    }
    return x;
}

// Runs i_Pixel over a row of 3 or 4 bytes per pixel, a pixel at a time in
// one register (each pixel needs the one before it, so only the bytes of a
// pixel go side by side), blocks of four pixels read and written 16 bytes at
// a time; the pixels whose 16-byte load would pass the row's end are left to
// the caller. i_Pixel takes a pixel's filtered bytes and the bytes above it
// in the low bytes of two registers and gives its bytes back the same way.
// Returns how many bytes were done.
template<int t_PixelBytes, typename t_Pixel>
size_t pixelBlocks(const uchar* i_Filtered, const uchar* i_Above, uchar* o_Row, size_t i_Bytes, t_Pixel& i_Pixel)
{
    static_assert(t_PixelBytes == 3 || t_PixelBytes == 4, "whole pixels of 3 or 4 bytes");
    const auto keep = [](__m128i i_Bytes) {
        return t_PixelBytes == 3 ? _mm_and_si128(i_Bytes, _mm_cvtsi32_si128(0xffffff))
                                 : _mm_cvtsi32_si128(_mm_cvtsi128_si32(i_Bytes));
    };
    size_t i = 0;
    for (; i + 16 <= i_Bytes; i += 4 * t_PixelBytes) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_Filtered + i));
        const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_Above + i));
        __m128i out = keep(i_Pixel(in, above));
        out = _mm_or_si128(out, _mm_slli_si128(keep(i_Pixel(_mm_srli_si128(in, t_PixelBytes),
                                                            _mm_srli_si128(above, t_PixelBytes))),
                                               t_PixelBytes));
        out = _mm_or_si128(out, _mm_slli_si128(keep(i_Pixel(_mm_srli_si128(in, 2 * t_PixelBytes),
                                                            _mm_srli_si128(above, 2 * t_PixelBytes))),
                                               2 * t_PixelBytes));
        out = _mm_or_si128(out, _mm_slli_si128(keep(i_Pixel(_mm_srli_si128(in, 3 * t_PixelBytes),
                                                            _mm_srli_si128(above, 3 * t_PixelBytes))),
                                               3 * t_PixelBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o_Row + i), out);
    }
    return i;
}

// The average filter: (left + above) / 2 rounded down, which is the rounded
// up average less the bit the sum lost.
template<int t_PixelBytes>
size_t averageBlocks(const uchar* i_Filtered, const uchar* i_Above, uchar* o_Row, size_t i_Bytes)
{
    const __m128i ones = _mm_set1_epi8(1);
    __m128i left = _mm_setzero_si128();
    const auto pixel = [&](__m128i i_In, __m128i i_Above) {
        __m128i mean = _mm_avg_epu8(left, i_Above);
        mean = _mm_sub_epi8(mean, _mm_and_si128(_mm_xor_si128(left, i_Above), ones));
        left = _mm_add_epi8(i_In, mean);
        return left;
    };
    return pixelBlocks<t_PixelBytes>(i_Filtered, i_Above, o_Row, i_Bytes, pixel);
}

// The Paeth filter the same way, in 16-bit lanes: of the pixel to the left
// (a), the one above (b) and the one above that (c), the one nearest to
// a + b - c predicts the pixel, ties going to a, then b.
template<int t_PixelBytes>
size_t paethBlocks(const uchar* i_Filtered, const uchar* i_Above, uchar* o_Row, size_t i_Bytes)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i left = zero;
    __m128i aboveLeft = zero;
    const auto magnitude = [&zero](__m128i i_Value) { return _mm_max_epi16(i_Value, _mm_sub_epi16(zero, i_Value)); };
    const auto choose = [](__m128i i_Mask, __m128i i_Yes, __m128i i_No) {
        return _mm_or_si128(_mm_and_si128(i_Mask, i_Yes), _mm_andnot_si128(i_Mask, i_No));
    };
    const auto pixel = [&](__m128i i_In, __m128i i_Above) {
        const __m128i a = left;
        const __m128i b = _mm_unpacklo_epi8(i_Above, zero);
        const __m128i c = aboveLeft;
        const __m128i toA = _mm_sub_epi16(b, c); // a + b - c - a
        const __m128i toB = _mm_sub_epi16(a, c); // a + b - c - b
        const __m128i pa = magnitude(toA);
        const __m128i pb = magnitude(toB);
        const __m128i pc = magnitude(_mm_add_epi16(toA, toB));
        const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i nearest =
            choose(_mm_cmpeq_epi16(smallest, pa), a, choose(_mm_cmpeq_epi16(smallest, pb), b, c));
        // Bytes add modulo 256; the lanes' high bytes stay 0.
        left = _mm_add_epi8(_mm_unpacklo_epi8(i_In, zero), nearest);
        aboveLeft = b;
        return _mm_packus_epi16(left, zero);
    };
    return pixelBlocks<t_PixelBytes>(i_Filtered, i_Above, o_Row, i_Bytes, pixel);
}

bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// Unfilters one row of i_Bytes bytes into o_Row, from its filtered bytes
// i_Filtered (behind the filter type i_Type) and the row above, i_Above
// (all zeros for the first row).
template<int t_PixelBytes>
void unfilterRow(int i_Type, const uchar* i_Filtered, const uchar* i_Above, uchar* o_Row, size_t i_Bytes)
{
    constexpr size_t n = size_t(t_PixelBytes);
    switch (i_Type) {
    case 0:
        std::memcpy(o_Row, i_Filtered, i_Bytes);
        break;
    case 1:
        for (size_t i = 0; i < n && i < i_Bytes; ++i)
            o_Row[i] = i_Filtered[i];
        for (size_t i = n; i < i_Bytes; ++i)
            o_Row[i] = uchar(i_Filtered[i] + o_Row[i - n]);
        break;
    case 2:
        for (size_t i = 0; i < i_Bytes; ++i)
            o_Row[i] = uchar(i_Filtered[i] + i_Above[i]);
        break;
    case 3: {
        size_t done = 0;
#ifdef SLICORA_PNG_SSSE3
        if constexpr (n == 3 || n == 4)
            done = averageBlocks<t_PixelBytes>(i_Filtered, i_Above, o_Row, i_Bytes);
#endif
        for (size_t i = done; i < n && i < i_Bytes; ++i)
            o_Row[i] = uchar(i_Filtered[i] + (i_Above[i] >> 1));
        for (size_t i = qMax(done, n); i < i_Bytes; ++i)
            o_Row[i] = uchar(i_Filtered[i] + ((o_Row[i - n] + i_Above[i]) >> 1));
        break;
    }
    default: {
        size_t done = 0;
#ifdef SLICORA_PNG_SSSE3
        if constexpr (n == 3 || n == 4)
            done = paethBlocks<t_PixelBytes>(i_Filtered, i_Above, o_Row, i_Bytes);
#endif
        for (size_t i = done; i < n && i < i_Bytes; ++i)
            o_Row[i] = uchar(i_Filtered[i] + i_Above[i]);
        for (size_t i = qMax(done, n); i < i_Bytes; ++i) {
            const int a = o_Row[i - n];
            const int b = i_Above[i];
            const int c = i_Above[i - n];
            const int p = b - c;
            const int q = a - c;
            const int pa = p < 0 ? -p : p;
            const int pb = q < 0 ? -q : q;
            const int pc = p + q < 0 ? -(p + q) : p + q;
            const int predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            o_Row[i] = uchar(i_Filtered[i] + predictor);
        }
        break;
    }
    }
}

// One unfiltered row in the picture's format: RGB32 and ARGB32 as Qt's reader
// writes them (grey spread over the three colours).
template<int t_PixelBytes>
void convertRow(const uchar* i_Row, QRgb* o_Pixels, int i_Width)
{
    for (int x = 0; x < i_Width; ++x) {
        const uchar* p = i_Row + size_t(x) * t_PixelBytes;
        if (t_PixelBytes == 3)
            o_Pixels[x] = 0xff000000u | quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
        else if (t_PixelBytes == 4)
            o_Pixels[x] = quint32(p[3]) << 24 | quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
        else if (t_PixelBytes == 1)
            o_Pixels[x] = 0xff000000u | quint32(p[0]) * 0x010101u;
        else
            o_Pixels[x] = quint32(p[1]) << 24 | quint32(p[0]) * 0x010101u;
    }
}


// One unfiltered row into the picture, four pixels at a time where the
// processor can.
template<int t_PixelBytes>
void convertRowFast(const uchar* i_Row, QRgb* o_Pixels, int i_Width)
{
    int done = 0;
#ifdef SLICORA_PNG_SSSE3
    if (hasSsse3())
        done = convertRowShuffled<t_PixelBytes>(i_Row, o_Pixels, i_Width);
#endif
    convertRow<t_PixelBytes>(i_Row + size_t(done) * t_PixelBytes, o_Pixels + done, i_Width - done);
}

void freePicture(void* i_Buffer)
{
    auto* buffer = static_cast<LargeBuffer*>(i_Buffer);
    delete buffer;
}

// The picture's colour space as Qt's reader sets it: sRGB from its chunk, or
// a gamma value (on sRGB's primaries, or on its own chromaticities, which are
// sRGB's here) when there is no sRGB chunk.
QColorSpace colourSpaceOf(const Metadata& i_Metadata)
{
    if (i_Metadata.sRgb)
        return QColorSpace(QColorSpace::SRgb);
    if (i_Metadata.gamma == 0)
        return QColorSpace();
    const float fileGamma = float(.00001 * i_Metadata.gamma);
    if (!(fileGamma > 0.0f))
        return QColorSpace();
    if (i_Metadata.chromaticities) {
        const auto point = [](int i_Index) {
            return QPointF(.00001 * kSRgbChromaticities[2 * i_Index], .00001 * kSRgbChromaticities[2 * i_Index + 1]);
        };
        return QColorSpace(point(0), point(1), point(2), point(3), QColorSpace::TransferFunction::Gamma,
                           1.0f / fileGamma);
    }
    return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, 1.0f / fileGamma);
}

// The device pixel ratio that QImageReader gives a picture read from a file
// named like "name@2x.png".
qreal pixelRatioOf(QIODevice& i_File)
{
    static const bool disabled = !qEnvironmentVariableIsEmpty("QT_HIGHDPI_DISABLE_2X_IMAGE_LOADING");
    const auto* file = qobject_cast<QFile*>(&i_File);
    if (disabled || !file)
        return 0;
    const QByteArray suffix = QFileInfo(file->fileName()).baseName().right(3).toLatin1();
    if (suffix.length() == 3 && suffix[0] == '@' && suffix[1] >= '2' && suffix[1] <= '9' && suffix[2] == 'x')
        return suffix[1] - '0';
    return 0;
}

} // namespace

// The steps of one decode, so that every way out ends the rows.
class Decoding
{
public:
    Decoding(QIODevice& io_File, const Options& i_Options)
        : m_File(io_File)
        , m_Options(i_Options)
        , m_Reader(io_File, i_Options)
    {
    }
    ~Decoding()
    {
        if (m_Options.rows)
            m_Options.rows->end();
    }

    Outcome run(QImage& o_Image);

private:
    Outcome stop(Outcome i_Outcome) const
    {
        return m_Reader.cancelled() ? Outcome::Cancelled : i_Outcome;
    }
    bool readChunks();
    bool takeChunk(const uchar* i_Type, const QByteArray& i_Data);
    Outcome unfilter(const QImage& i_Picture, const uchar* i_Filtered);

    QIODevice& m_File;
    const Options& m_Options;
    ChunkReader m_Reader;
    Header m_Header;
    Metadata m_Metadata;
    bool m_HasHeader = false;
    bool m_PixelDataEnded = false; // a chunk came after the pixel data
    int m_TextChunks = 0;
    LargeBuffer m_Compressed;
    size_t m_CompressedBytes = 0;
    LargeBuffer m_Picture;
    size_t m_FilteredOffset = 0; // where the filtered rows are inflated into m_Picture
};

Outcome Decode(QIODevice& io_File, QImage& o_Image, const Options& i_Options)
{
    Decoding decoding(io_File, i_Options);
    return decoding.run(o_Image);
}

Outcome Decoding::run(QImage& o_Image)
{
    if (m_File.isSequential() || !m_File.seek(0))
        return Outcome::HandedBack;
    uchar signature[8];
    if (!m_Reader.read(signature, 8) || std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0)
        return stop(Outcome::HandedBack);
    if (!readChunks())
        return stop(Outcome::HandedBack);
    // With an sRGB chunk, libpng checks a gamma value against sRGB's and
    // may drop one or the other.
    if (m_Metadata.sRgb && m_Metadata.gamma != 0 && m_Metadata.gamma != 45455)
        return Outcome::HandedBack;

    // The whole stream in one call, straight into the end of the picture's
    // memory; then the compressed data goes.
    const size_t rowBytes = size_t(m_Header.width) * size_t(m_Header.channels);
    const size_t filteredBytes = (rowBytes + 1) * m_Header.height;
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor)
        return stop(Outcome::HandedBack);
    uchar* const filtered = m_Picture.data() + m_FilteredOffset;
    size_t consumed = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        decompressor.get(), m_Compressed.data(), m_CompressedBytes, filtered, filteredBytes, &consumed, nullptr);
    m_Compressed = LargeBuffer();
    // libpng stops at the end of the stream and only warns about what follows
    // it; whatever is not exactly the rows is left to it.
    if (result != LIBDEFLATE_SUCCESS || consumed != m_CompressedBytes)
        return stop(Outcome::HandedBack);
    // libpng refuses a row of an unknown filter type.
    for (quint32 y = 0; y < m_Header.height; ++y) {
        if (filtered[size_t(y) * (rowBytes + 1)] > 4)
            return stop(Outcome::HandedBack);
    }
    if (m_Options.progress)
        m_Options.progress->store(800);
    if (m_Reader.cancelled())
        return Outcome::Cancelled;

    const QImage::Format format =
        m_Header.colourType & 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    auto* owner = new LargeBuffer(std::move(m_Picture));
    QImage picture(owner->data(), int(m_Header.width), int(m_Header.height), int(m_Header.width) * 4, format,
                   freePicture, owner);
    if (picture.isNull()) {
        delete owner;
        return Outcome::HandedBack;
    }
    for (const auto& text : qAsConst(m_Metadata.texts))
        picture.setText(text.first, text.second);
    if (m_Metadata.hasResolution && m_Metadata.resolutionInMetres) {
        picture.setDotsPerMeterX(int(m_Metadata.resolutionX));
        picture.setDotsPerMeterY(int(m_Metadata.resolutionY));
    }
    if (m_Metadata.hasOffset && m_Metadata.offsetInPixels)
        picture.setOffset(QPoint(m_Metadata.offsetX, m_Metadata.offsetY));
    const QColorSpace space = colourSpaceOf(m_Metadata);
    if (space.isValid())
        picture.setColorSpace(space);
    const qreal ratio = pixelRatioOf(m_File);
    if (ratio > 0)
        picture.setDevicePixelRatio(ratio);
    // The metadata is set: the rows are written without a copy from here on.
    if (m_Options.rows)
        m_Options.rows->publish(picture);

    const Outcome outcome = unfilter(picture, filtered);
    if (outcome == Outcome::Decoded)
        o_Image = picture;
    return outcome;
}

bool Decoding::readChunks()
{
    const uchar idat[4] = {'I', 'D', 'A', 'T'};
    for (;;) {
        uchar head[8];
        if (!m_Reader.read(head, 8))
            return false;
        const quint32 length = bigEndian32(head);
        const uchar* type = head + 4;
        if (length > 0x7fffffffu || !isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2])
            || !isLetter(type[3]))
            return false;
        const bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
        if (isHeader == m_HasHeader)
            return false; // the header first, and only once
        if (std::memcmp(type, idat, 4) == 0) {
            if (m_PixelDataEnded)
                return false;
            if (length > pixelDataChunkLimit(m_Header.width, m_Header.height, m_Header.channels))
                return false;
            if (m_Compressed.isEmpty()) {
                // The pixel data is at most what is left of the file. With
                // the picture, it is all the decode holds.
                const qint64 left = m_Reader.size() - m_Reader.position();
                const size_t rowBytes = size_t(m_Header.width) * size_t(m_Header.channels);
                const size_t filteredBytes = (rowBytes + 1) * m_Header.height;
                const size_t pictureBytes = qMax(size_t(m_Header.width) * 4 * m_Header.height, filteredBytes);
                if (left <= 0 || qint64(pictureBytes) + left > m_Options.memoryBudget)
                    return false;
                m_Compressed = LargeBuffer(size_t(left));
                m_Picture = LargeBuffer(pictureBytes);
                if (m_Compressed.isEmpty() || m_Picture.isEmpty())
                    return false;
                m_FilteredOffset = pictureBytes - filteredBytes;
            }
            if (m_CompressedBytes + length > m_Compressed.size())
                return false;
            uchar* data = m_Compressed.data() + m_CompressedBytes;
            uchar crc[4];
            if (!m_Reader.read(data, length) || !m_Reader.read(crc, 4) || chunkCrc(type, data, length) != bigEndian32(crc))
                return false;
            m_CompressedBytes += length;
            continue;
        }
        if (!m_Compressed.isEmpty())
            m_PixelDataEnded = true;
        if (length > kLargestChunk)
            return false;
        QByteArray data(int(length), Qt::Uninitialized);
        uchar crc[4];
        if (!m_Reader.read(data.data(), length) || !m_Reader.read(crc, 4)
            || chunkCrc(type, reinterpret_cast<const uchar*>(data.constData()), length) != bigEndian32(crc))
            return false;
        if (std::memcmp(type, "IEND", 4) == 0)
            return length == 0 && m_PixelDataEnded;
        if (!takeChunk(type, data))
            return false;
    }
}

bool Decoding::takeChunk(const uchar* i_Type, const QByteArray& i_Data)
{
    const auto is = [i_Type](const char* i_Name) { return std::memcmp(i_Type, i_Name, 4) == 0; };
    const auto* data = reinterpret_cast<const uchar*>(i_Data.constData());
    const int length = i_Data.size();
    Metadata& m = m_Metadata;
    if (is("IHDR")) {
        if (length != 13)
            return false;
        Header& h = m_Header;
        h.width = bigEndian32(data);
        h.height = bigEndian32(data + 4);
        const int bitDepth = data[8];
        h.colourType = data[9];
        // Compression and filter method 0, not interlaced.
        if (h.width == 0 || h.height == 0 || h.width > kLargestSide || h.height > kLargestSide || bitDepth != 8
            || data[10] != 0 || data[11] != 0 || data[12] != 0)
            return false;
        switch (h.colourType) {
        case 0: h.channels = 1; break;
        case 2: h.channels = 3; break;
        case 4: h.channels = 2; break;
        case 6: h.channels = 4; break;
        default: return false;
        }
        m_HasHeader = true;
        return true;
    }
    // Colours, resolution and offset count before the pixel data, once each;
    // libpng ignores them elsewhere, and Qt takes the first of each.
    const bool before = m_Compressed.isEmpty();
    if (is("sRGB")) {
        // A rendering intent libpng knows.
        if (!before || m.sRgb || length != 1 || data[0] > 3)
            return false;
        m.sRgb = true;
        return true;
    }
    if (is("gAMA")) {
        if (!before || m.gamma != 0 || length != 4)
            return false;
        m.gamma = bigEndian32(data);
        return m.gamma >= 16 && m.gamma <= 625000000;
    }
    if (is("cHRM")) {
        if (!before || m.chromaticities || length != 32)
            return false;
        for (int i = 0; i < 8; ++i) {
            if (bigEndian32(data + 4 * i) != kSRgbChromaticities[i])
                return false;
        }
        m.chromaticities = true;
        return true;
    }
    if (is("pHYs")) {
        if (!before || m.hasResolution || length != 9)
            return false;
        m.hasResolution = true;
        m.resolutionX = bigEndian32(data);
        m.resolutionY = bigEndian32(data + 4);
        m.resolutionInMetres = data[8] == 1;
        return true;
    }
    if (is("oFFs")) {
        if (!before || m.hasOffset || length != 9)
            return false;
        m.hasOffset = true;
        m.offsetX = signed32(data);
        m.offsetY = signed32(data + 4);
        m.offsetInPixels = data[8] == 0;
        return true;
    }
    if (is("tEXt") || is("iTXt")) {
        if (++m_TextChunks > kMostTexts)
            return false;
        if (is("tEXt")) {
            m.texts.append(latinText(i_Data));
            return true;
        }
        std::pair<QString, QString> text;
        if (!internationalText(i_Data, text))
            return false;
        m.texts.append(text);
        return true;
    }
    // What else changes the picture: a palette, a colour key, a profile,
    // compressed text; and critical chunks that libpng does not know.
    if (is("PLTE") || is("tRNS") || is("iCCP") || is("zTXt") || is("sPLT") || !(i_Type[0] & 0x20))
        return false;
    // Other ancillary chunks (a background colour, significant bits, a time,
    // EXIF data, which Qt does not turn PNG pictures by, ...) change nothing.
    return true;
}

Outcome Decoding::unfilter(const QImage& i_Picture, const uchar* i_Filtered)
{
    const int width = int(m_Header.width);
    const int height = int(m_Header.height);
    const size_t rowBytes = size_t(width) * size_t(m_Header.channels);
    // Two rows of unfiltered bytes, this one and the one above; the pixels
    // go into the picture's memory ahead of the filtered rows still to come.
    QVector<uchar> rows(int(2 * rowBytes), 0);
    uchar* above = rows.data();
    uchar* row = rows.data() + rowBytes;
    auto* pixels = reinterpret_cast<QRgb*>(const_cast<uchar*>(i_Picture.constBits()));
    const auto step = [&](auto i_PixelBytes) {
        constexpr int n = decltype(i_PixelBytes)::value;
        // Rows are counted as ready in groups, so that a reader is woken a
        // few hundred times at most.
        const int group = qMax(1, height / 256);
        for (int y = 0; y < height; ++y) {
            const uchar* in = i_Filtered + size_t(y) * (rowBytes + 1);
            unfilterRow<n>(in[0], in + 1, above, row, rowBytes);
            convertRowFast<n>(row, pixels + size_t(y) * size_t(width), width);
            std::swap(above, row);
            if ((y + 1) % group == 0 || y + 1 == height) {
                if (m_Reader.cancelled())
                    return false;
                if (m_Options.rows)
                    m_Options.rows->advance(y + 1);
                if (m_Options.progress)
                    m_Options.progress->store(800 + int(qint64(y + 1) * 200 / height));
            }
        }
        return true;
    };
    bool whole = false;
    switch (m_Header.channels) {
    case 1: whole = step(std::integral_constant<int, 1>()); break;
    case 2: whole = step(std::integral_constant<int, 2>()); break;
    case 3: whole = step(std::integral_constant<int, 3>()); break;
    default: whole = step(std::integral_constant<int, 4>()); break;
    }
    return whole ? Outcome::Decoded : Outcome::Cancelled;
}

} // namespace PngDecoder

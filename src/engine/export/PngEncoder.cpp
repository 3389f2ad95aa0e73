#include "engine/export/PngEncoder.h"

#include <QIODevice>
#include <QImage>
#include <QRunnable>
#include <QThreadPool>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t kChunkOverhead = 12; // length, type and CRC
constexpr std::size_t kHeaderChunk = kChunkOverhead + 13;
constexpr std::size_t kResolutionChunk = kChunkOverhead + 9;
// Buffers this much larger than a picture needs are given back, so that one
// huge output does not stay held by its thread for the rest of the run.
constexpr std::size_t kKeptSlack = std::size_t(64) << 20;
// Rows shorter than this are compressed both ways where a method asks.
constexpr std::size_t kBothTried = std::size_t(64) << 10;
// zlib takes at most this much at a time (its counts are 32 bits).
constexpr std::size_t kZlibPiece = std::size_t(1) << 30;

// deflateBound() for a stream of any length: zlib's stored-block worst case,
// with room for the header and checksum.
std::size_t ZlibBound(std::size_t i_Length)
{
    return i_Length + (i_Length >> 12) + (i_Length >> 14) + (i_Length >> 25) + 13 + 6 + 64;
}

// The second byte of the header zlib writes for a window of 32 KiB at
// i_Level (its FLEVEL, made a multiple of 31 with the first).
unsigned char ZlibHeaderFlags(int i_Level)
{
    const unsigned flevel = i_Level < 2 ? 0 : i_Level < 6 ? 1 : i_Level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (flevel << 6);
    header += 31 - header % 31;
    return static_cast<unsigned char>(header & 0xff);
}

void PutUint32(unsigned char* o_Bytes, std::uint32_t i_Value)
{
    o_Bytes[0] = static_cast<unsigned char>(i_Value >> 24);
    o_Bytes[1] = static_cast<unsigned char>(i_Value >> 16);
    o_Bytes[2] = static_cast<unsigned char>(i_Value >> 8);
    o_Bytes[3] = static_cast<unsigned char>(i_Value);
}

// Writes a chunk whose data is already in place after its 8 header bytes;
// returns the end of the chunk.
unsigned char* SealChunk(unsigned char* io_Chunk, const char* i_Type, std::size_t i_Length)
{
    PutUint32(io_Chunk, static_cast<std::uint32_t>(i_Length));
    std::memcpy(io_Chunk + 4, i_Type, 4);
    PutUint32(io_Chunk + 8 + i_Length, libdeflate_crc32(0, io_Chunk + 4, i_Length + 4));
    return io_Chunk + 8 + i_Length + 4;
}

// The signature, IHDR and, where a resolution is stated, pHYs, as Qt's
// writer gives them; returns their end (at most kHeaderBytes on).
constexpr std::size_t kHeaderBytes = sizeof(kSignature) + kHeaderChunk + kResolutionChunk;
unsigned char* PutHeader(unsigned char* o_Bytes, int i_Width, int i_Height, bool i_Alpha, int i_DotsX, int i_DotsY)
{
    unsigned char* end = o_Bytes;
    std::memcpy(end, kSignature, sizeof(kSignature));
    end += sizeof(kSignature);
    PutUint32(end + 8, static_cast<std::uint32_t>(i_Width));
    PutUint32(end + 12, static_cast<std::uint32_t>(i_Height));
    end[16] = 8; // bits per sample
    end[17] = i_Alpha ? 6 : 2; // RGBA or RGB
    end[18] = 0; // deflate
    end[19] = 0; // adaptive filtering
    end[20] = 0; // not interlaced
    end = SealChunk(end, "IHDR", 13);
    if (i_DotsX > 0 || i_DotsY > 0) {
        PutUint32(end + 8, static_cast<std::uint32_t>(std::max(0, i_DotsX)));
        PutUint32(end + 12, static_cast<std::uint32_t>(std::max(0, i_DotsY)));
        end[16] = 1; // per metre
        end = SealChunk(end, "pHYs", 9);
    }
    return end;
}

// The encoder's failures of its own, in one wording each.
QString EmptyPicture()
{
    return QStringLiteral("The picture to encode is empty.");
}
QString UnknownFormat(QImage::Format i_Format)
{
    return QStringLiteral("A picture of pixel format %1 cannot be encoded: only 32-bit RGB and ARGB pictures can.")
        .arg(int(i_Format));
}
QString OutOfMemory(int i_Width, int i_Height)
{
    return QStringLiteral("Not enough memory to encode a picture of %1 x %2.").arg(i_Width).arg(i_Height);
}
QString NotCompressed(int i_Width, int i_Height)
{
    return QStringLiteral("The picture of %1 x %2 could not be compressed.").arg(i_Width).arg(i_Height);
}

// Qt's ARGB32 pixels (0xAARRGGBB words) as PNG's RGBA or RGB bytes.
void ConvertRow(const QRgb* i_Pixels, int i_Width, bool i_Alpha, unsigned char* o_Bytes)
{
    if (i_Alpha) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // In memory a word is B, G, R, A: swapping red and blue gives R, G, B, A.
        for (int x = 0; x < i_Width; ++x) {
            const std::uint32_t p = i_Pixels[x];
            const std::uint32_t rgba = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
            std::memcpy(o_Bytes + 4 * x, &rgba, 4);
        }
#else
        for (int x = 0; x < i_Width; ++x) {
            const QRgb p = i_Pixels[x];
            o_Bytes[4 * x] = qRed(p);
            o_Bytes[4 * x + 1] = qGreen(p);
            o_Bytes[4 * x + 2] = qBlue(p);
            o_Bytes[4 * x + 3] = qAlpha(p);
        }
#endif
    } else {
        for (int x = 0; x < i_Width; ++x) {
            const QRgb p = i_Pixels[x];
            o_Bytes[3 * x] = static_cast<unsigned char>(qRed(p));
            o_Bytes[3 * x + 1] = static_cast<unsigned char>(qGreen(p));
            o_Bytes[3 * x + 2] = static_cast<unsigned char>(qBlue(p));
        }
    }
}

// Without branches and in 16 bits, so that the compiler can do many bytes at
// once.
inline std::uint8_t Paeth(std::int16_t a, std::int16_t b, std::int16_t c)
{
    const std::int16_t pa = static_cast<std::int16_t>(std::abs(b - c));
    const std::int16_t pb = static_cast<std::int16_t>(std::abs(a - c));
    const std::int16_t pc = static_cast<std::int16_t>(std::abs(a + b - 2 * c));
    const std::int16_t ab = pb < pa ? b : a;
    const std::int16_t nearest = pb < pa ? pb : pa;
    return static_cast<std::uint8_t>(pc < nearest ? c : ab);
}

// One row filtered with a fixed filter; i_Above is the unfiltered row above
// (zeros for the first row). o_Row[0] takes the filter type.
void FilterRow(PngEncoder::Filter i_Filter, const unsigned char* i_Row, const unsigned char* i_Above,
               std::size_t i_Length, std::size_t i_Bpp, unsigned char* o_Row)
{
    unsigned char* out = o_Row + 1;
    switch (i_Filter) {
    case PngEncoder::Filter::None:
        o_Row[0] = 0;
        std::memcpy(out, i_Row, i_Length);
        break;
    case PngEncoder::Filter::Sub:
        o_Row[0] = 1;
        std::memcpy(out, i_Row, i_Bpp);
        for (std::size_t i = i_Bpp; i < i_Length; ++i)
            out[i] = static_cast<unsigned char>(i_Row[i] - i_Row[i - i_Bpp]);
        break;
    case PngEncoder::Filter::Up:
        o_Row[0] = 2;
        for (std::size_t i = 0; i < i_Length; ++i)
            out[i] = static_cast<unsigned char>(i_Row[i] - i_Above[i]);
        break;
    case PngEncoder::Filter::Average:
        o_Row[0] = 3;
        for (std::size_t i = 0; i < i_Bpp; ++i)
            out[i] = static_cast<unsigned char>(i_Row[i] - (i_Above[i] >> 1));
        for (std::size_t i = i_Bpp; i < i_Length; ++i)
            out[i] = static_cast<unsigned char>(i_Row[i] - ((i_Row[i - i_Bpp] + i_Above[i]) >> 1));
        break;
    case PngEncoder::Filter::Paeth:
        o_Row[0] = 4;
        for (std::size_t i = 0; i < i_Bpp; ++i)
            out[i] = static_cast<unsigned char>(i_Row[i] - i_Above[i]);
        for (std::size_t i = i_Bpp; i < i_Length; ++i)
            out[i] = static_cast<unsigned char>(
                i_Row[i] - Paeth(i_Row[i - i_Bpp], i_Above[i], i_Above[i - i_Bpp]));
        break;
    case PngEncoder::Filter::MinimumSum:
        break; // chosen per row by the caller
    }
}

// The usual heuristic: the filter whose bytes, read as signed, sum to the
// smallest magnitude. With the sign bit flipped, that magnitude is the
// distance from 128, which SSE2 sums sixteen bytes at a time.
std::size_t SignedSum(const unsigned char* i_Bytes, std::size_t i_Length)
{
    std::size_t sum = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i signBit = _mm_set1_epi8(static_cast<char>(0x80));
    __m128i sums = _mm_setzero_si128();
    for (; i + 16 <= i_Length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_Bytes + i));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_xor_si128(bytes, signBit), signBit));
    }
    sum = std::size_t(_mm_cvtsi128_si64(sums)) + std::size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    for (; i < i_Length; ++i)
        sum += std::size_t(std::abs(int(static_cast<signed char>(i_Bytes[i]))));
    return sum;
}

// Row i_Row filtered as the method says into o_Row, libpng's per-row choice
// trying each filter in io_Trials (five rows of i_Length + 1 bytes).
void FilterChosen(PngEncoder::Filter i_Filter, const unsigned char* i_Row, const unsigned char* i_Above,
                  std::size_t i_Length, std::size_t i_Bpp, unsigned char* io_Trials, unsigned char* o_Row)
{
    using Filter = PngEncoder::Filter;
    if (i_Filter != Filter::MinimumSum) {
        FilterRow(i_Filter, i_Row, i_Above, i_Length, i_Bpp, o_Row);
        return;
    }
    unsigned char* best = nullptr;
    std::size_t bestSum = 0;
    unsigned char* trial = io_Trials;
    for (Filter filter : {Filter::None, Filter::Sub, Filter::Up, Filter::Average, Filter::Paeth}) {
        FilterRow(filter, i_Row, i_Above, i_Length, i_Bpp, trial);
        const std::size_t sum = SignedSum(trial + 1, i_Length);
        if (!best || sum < bestSum) {
            best = trial;
            bestSum = sum;
        }
        trial += i_Length + 1;
    }
    std::memcpy(o_Row, best, i_Length + 1);
}

} // namespace

PngEncoder::PngEncoder(std::size_t i_MaxChunkLength, std::size_t i_Segment)
    : m_MaxChunkLength(std::clamp<std::size_t>(i_MaxChunkLength, 1, kLargestChunk))
    , m_SegmentLength(std::clamp<std::size_t>(i_Segment, 1, kSegment))
{
}

PngEncoder::~PngEncoder()
{
    for (libdeflate_compressor* compressor : m_Compressors) {
        if (compressor)
            libdeflate_free_compressor(compressor);
    }
    if (m_Zlib)
        deflateEnd(m_Zlib.get());
    if (m_Inflate)
        inflateEnd(m_Inflate.get());
}

int PngEncoder::StripRows(int i_Width)
{
    return int(std::clamp<qint64>((qint64(512) << 10) / (4 * qint64(std::max(1, i_Width))), 1, 64));
}

std::size_t PngEncoder::StreamingBytes(int i_Width)
{
    // Two unfiltered rows, five trials and the filtered row; the segment and
    // its stream; zlib's chunk where zlib compresses; libdeflate's compressors
    // (up to four where segments are sampled, 200 - 656 KiB each) and zlib's
    // for the sample.
    const std::size_t row = 4 * std::size_t(std::max(0, i_Width)) + 1;
    return 8 * row + 2 * kSegment + (std::size_t(1) << 20) + (std::size_t(3) << 20);
}

int PngEncoder::ZlibLevel(int i_Quality)
{
    return (100 - std::clamp(i_Quality, 0, 100)) * 9 / 91;
}

// Measured on 1920 x 1080 pictures of three kinds (bench_encoder --explore).
// Stored, no filter can change the size, so none is spent. Compressed, the
// per-row choice keeps every kind within Qt's size, and libdeflate's fastest
// level is faster and smaller than zlib's first three levels. At level 4
// zlib drops short matches of filtered rows; libdeflate's level 6 is the
// fastest to stay within 3 % of that on noisy pictures (level 5 gives 3.3 %
// more on photo-like ones) in about half zlib's time. From level 5 zlib
// itself, given the rows libpng would choose, writes Qt's own stream. Below
// 64 KiB of rows, where libdeflate may store what zlib compresses, both are
// tried.
PngEncoder::Method PngEncoder::MethodFor(int i_Quality)
{
    const int level = ZlibLevel(i_Quality);
    if (level == 0)
        return {0, Filter::None, Deflater::Libdeflate, 0};
    if (level <= 3)
        return {1, Filter::MinimumSum, Deflater::Libdeflate, level};
    if (level == 4)
        return {6, Filter::MinimumSum, Deflater::Libdeflate, level, true};
    return {level, Filter::MinimumSum, Deflater::Zlib, 0};
}

bool PngEncoder::fail(const QString& i_Error)
{
    m_Size = 0;
    m_Error = i_Error;
    return false;
}

unsigned char* PngEncoder::reserve(std::unique_ptr<unsigned char[]>& io_Buffer, std::size_t& io_Capacity,
                                   std::size_t i_Size)
{
    if (i_Size > io_Capacity || io_Capacity - i_Size > std::max(i_Size, kKeptSlack)) {
        io_Buffer.reset();
        io_Capacity = 0;
        // Not value-initialised: the pages are touched only as they are written.
        io_Buffer.reset(new (std::nothrow) unsigned char[i_Size]);
        if (!io_Buffer)
            return nullptr;
        io_Capacity = i_Size;
    }
    return io_Buffer.get();
}

libdeflate_compressor* PngEncoder::compressor(int i_Level)
{
    if (i_Level < 0 || i_Level > 12)
        return nullptr;
    libdeflate_compressor*& compressor = m_Compressors[i_Level];
    if (!compressor)
        compressor = libdeflate_alloc_compressor(i_Level);
    return compressor;
}

// A sample of 2 x 32 KiB (the segment's start and middle) compressed by zlib
// at Qt's level costs about a sixteenth of compressing the segment with it.
// On noisy rows, where zlib at level 4 finds few matches, libdeflate's level
// 1 or 2 is as small in a sixth to a third of level 6's time; on smooth ones
// none of them is, and level 6 stays. On the benchmark's outputs a level's
// ratio to zlib on the sample was at most 1.8 % below its ratio on the whole
// segment, well inside the 3 % a file may grow against Qt's. Rows
// compressing more than 16 to 1 are left to level 6: their samples' few
// hundred bytes tie (a flat card's were equal at level 1, which was 16 %
// larger on the whole segment).
libdeflate_compressor* PngEncoder::segmentCompressor(const Method& i_Method, const unsigned char* i_Rows,
                                                     std::size_t i_Length)
{
    if (!i_Method.sampled || !m_Sampling)
        return compressor(i_Method.level);
    constexpr std::size_t kPiece = std::size_t(32) << 10;
    const std::size_t piece = std::min(kPiece, i_Length / 2);
    if (piece == 0)
        return compressor(i_Method.level);
    const unsigned char* pieces[2] = {i_Rows, i_Rows + i_Length / 2};
    const std::size_t bound = ZlibBound(piece) + 16;
    unsigned char* out = reserve(m_Fallback, m_FallbackCapacity, bound);
    if (!out)
        return compressor(i_Method.level);
    std::size_t zlib = 0;
    for (const unsigned char* at : pieces) {
        // A whole zlib stream: its header and checksum are not the sample's.
        const std::size_t length = deflateWithZlib(i_Method.fallbackZlibLevel, at, piece, out, bound);
        if (length == 0)
            return compressor(i_Method.level);
        zlib += length - 6;
    }
    if (zlib * 16 < 2 * piece) {
        m_Sampling = false;
        return compressor(i_Method.level);
    }
    for (int level : {1, 2, 4}) {
        libdeflate_compressor* candidate = compressor(level);
        if (!candidate)
            break;
        std::size_t length = 0;
        for (const unsigned char* at : pieces) {
            const std::size_t one = libdeflate_deflate_compress(candidate, at, piece, out, bound);
            length += one > 0 ? one : bound;
        }
        if (length <= zlib)
            return candidate;
    }
    m_Sampling = false;
    return compressor(i_Method.level);
}

// As libpng sets zlib up for filtered rows, so that the same rows give the
// same stream as Qt's writer.
std::size_t PngEncoder::deflateWithZlib(int i_Level, const unsigned char* i_Rows, std::size_t i_Length,
                                        unsigned char* o_Stream, std::size_t i_Capacity)
{
    if (m_Zlib && m_ZlibLevel != i_Level) {
        deflateEnd(m_Zlib.get());
        m_Zlib.reset();
    }
    if (!m_Zlib) {
        auto stream = std::make_unique<z_stream_s>();
        // Raw, wrapped here with libdeflate's checksum as in encodeTo().
        if (deflateInit2(stream.get(), i_Level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK)
            return 0;
        m_Zlib = std::move(stream);
        m_ZlibLevel = i_Level;
    } else if (deflateReset(m_Zlib.get()) != Z_OK) {
        return 0;
    }
    z_stream_s& z = *m_Zlib;
    if (i_Capacity < 6)
        return 0;
    o_Stream[0] = 0x78;
    o_Stream[1] = ZlibHeaderFlags(i_Level);
    i_Capacity -= 4;
    std::size_t fed = 0;
    std::size_t written = 2;
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.avail_in == 0) {
            const std::size_t piece = std::min(kZlibPiece, i_Length - fed);
            z.next_in = const_cast<unsigned char*>(i_Rows + fed);
            z.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        const std::size_t room = std::min(kZlibPiece, i_Capacity - written);
        if (room == 0)
            return 0;
        z.next_out = o_Stream + written;
        z.avail_out = static_cast<uInt>(room);
        status = deflate(&z, fed == i_Length ? Z_FINISH : Z_NO_FLUSH);
        written += room - z.avail_out;
    }
    if (status != Z_STREAM_END)
        return 0;
    PutUint32(o_Stream + written, static_cast<std::uint32_t>(libdeflate_adler32(1, i_Rows, i_Length)));
    return written + 4;
}

bool PngEncoder::encode(const QImage& i_Image, int i_Quality)
{
    return encode(i_Image, MethodFor(i_Quality));
}

bool PngEncoder::encode(const QImage& i_Image, const Method& i_Method)
{
    m_Size = 0;
    m_Error.clear();
    if (i_Image.isNull())
        return fail(EmptyPicture());
    const int highest = i_Method.deflater == Deflater::Zlib ? 9 : 12;
    if (i_Method.level < 0 || i_Method.level > highest)
        return fail(QStringLiteral("Compression level %1 is outside 0 to %2.").arg(i_Method.level).arg(highest));
    if (i_Method.fallbackZlibLevel < 0 || i_Method.fallbackZlibLevel > 9)
        return fail(QStringLiteral("Compression level %1 is outside 0 to 9.").arg(i_Method.fallbackZlibLevel));
    QImage straight;
    const QImage* image = &i_Image;
    switch (i_Image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
        break;
    case QImage::Format_ARGB32_Premultiplied:
        straight = i_Image.convertToFormat(QImage::Format_ARGB32);
        if (straight.isNull())
            return fail(OutOfMemory(i_Image.width(), i_Image.height()));
        image = &straight;
        break;
    default:
        return fail(UnknownFormat(i_Image.format()));
    }

    const int width = image->width();
    const int height = image->height();
    const bool alpha = image->format() == QImage::Format_ARGB32;
    const std::size_t bpp = alpha ? 4 : 3;
    const std::size_t rowLength = bpp * std::size_t(width);
    const std::size_t filteredLength = (rowLength + 1) * std::size_t(height);
    auto outOfMemory = [&] {
        return fail(OutOfMemory(width, height));
    };

    libdeflate_compressor* deflate = compressor(i_Method.deflater == Deflater::Zlib ? 0 : i_Method.level);
    unsigned char* rows = reserve(m_Rows, m_RowsCapacity, filteredLength);
    const bool trials = i_Method.filter == Filter::MinimumSum;
    unsigned char* scratch = reserve(m_Scratch, m_ScratchCapacity, (2 + (trials ? 5 : 0)) * (rowLength + 1));
    if (!deflate || !rows || !scratch)
        return outOfMemory();

    // Every row unfiltered into the scratch (the row above stays beside it),
    // then filtered into place.
    unsigned char* current = scratch;
    unsigned char* above = scratch + rowLength + 1;
    std::memset(above, 0, rowLength);
    for (int y = 0; y < height; ++y) {
        unsigned char* out = rows + std::size_t(y) * (rowLength + 1);
        const QRgb* pixels = reinterpret_cast<const QRgb*>(image->constScanLine(y));
        if (i_Method.filter == Filter::None) {
            out[0] = 0;
            ConvertRow(pixels, width, alpha, out + 1);
            continue;
        }
        ConvertRow(pixels, width, alpha, current);
        FilterChosen(i_Method.filter, current, above, rowLength, bpp, scratch + 2 * (rowLength + 1), out);
        std::swap(current, above);
    }

    const int dotsX = image->dotsPerMeterX();
    const int dotsY = image->dotsPerMeterY();
    // The rows are all there is to compress: the converted copy may go.
    image = nullptr;
    straight = QImage();

    // Either library's stream fits in the larger of their bounds.
    const std::size_t bound = std::max<std::size_t>(libdeflate_zlib_compress_bound(deflate, filteredLength),
                                                    ZlibBound(filteredLength));
    const std::size_t chunks = bound / m_MaxChunkLength + 1;
    unsigned char* file = reserve(m_Output, m_OutputCapacity, kHeaderBytes + bound + chunks * kChunkOverhead
                                                                  + kChunkOverhead);
    if (!file)
        return outOfMemory();

    unsigned char* end = PutHeader(file, width, height, alpha, dotsX, dotsY);

    // The stream goes in one piece after the first IDAT header; if it is
    // longer than a chunk may be, the later pieces move up to make room for
    // their own headers, last first.
    unsigned char* stream = end + 8;
    std::size_t compressed = 0;
    if (i_Method.deflater == Deflater::Zlib) {
        compressed = deflateWithZlib(i_Method.level, rows, filteredLength, stream, bound);
    } else {
        compressed = libdeflate_zlib_compress(deflate, rows, filteredLength, stream, bound);
        if (compressed > 0 && i_Method.fallbackZlibLevel > 0 && filteredLength < kBothTried) {
            unsigned char* other = reserve(m_Fallback, m_FallbackCapacity, bound);
            const std::size_t otherLength
                = other ? deflateWithZlib(i_Method.fallbackZlibLevel, rows, filteredLength, other, bound) : 0;
            if (otherLength > 0 && otherLength < compressed) {
                std::memcpy(stream, other, otherLength);
                compressed = otherLength;
            }
        }
    }
    if (compressed == 0)
        return fail(NotCompressed(width, height));
    const std::size_t pieces = (compressed + m_MaxChunkLength - 1) / m_MaxChunkLength;
    const std::size_t stride = m_MaxChunkLength + kChunkOverhead;
    for (std::size_t piece = pieces - 1; piece > 0; --piece) {
        const std::size_t length = std::min(m_MaxChunkLength, compressed - piece * m_MaxChunkLength);
        std::memmove(end + piece * stride + 8, end + 8 + piece * m_MaxChunkLength, length);
    }
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::size_t length = std::min(m_MaxChunkLength, compressed - piece * m_MaxChunkLength);
        SealChunk(end + piece * stride, "IDAT", length);
    }
    end += (pieces - 1) * stride + 8 + (compressed - (pieces - 1) * m_MaxChunkLength) + 4;
    end = SealChunk(end, "IEND", 0);
    m_Size = std::size_t(end - file);
    return true;
}

bool PngEncoder::encodeTo(const QImage& i_Image, int i_Quality, QIODevice& io_Device)
{
    if (i_Image.isNull()) {
        m_Size = 0;
        return fail(EmptyPicture());
    }
    // Views of the picture's own rows: nothing is copied.
    const Strips strips = [&i_Image](int i_First, int i_Count) {
        return QImage(i_Image.constScanLine(i_First), i_Image.width(), i_Count, i_Image.bytesPerLine(),
                      i_Image.format());
    };
    return encodeTo(i_Image.size(), i_Image.dotsPerMeterX(), i_Image.dotsPerMeterY(), strips, i_Quality, io_Device);
}

namespace {

bool Encodable(QImage::Format i_Format)
{
    return i_Format == QImage::Format_ARGB32 || i_Format == QImage::Format_RGB32
        || i_Format == QImage::Format_ARGB32_Premultiplied;
}

// zlib at Qt's level and strategy, fed the filtered rows in pieces of any
// length, in IDAT chunks of at most 1 MiB: the stream of Qt's writer. zlib
// writes a raw stream and the wrapper is added here, so that the checksum is
// libdeflate's (zlib's own is a large share of a stored file's time); the
// bytes are those zlib's wrapped stream would be.
class ZlibIdat
{
public:
    static std::size_t ChunkBytes(std::size_t i_MaxChunk) { return Piece(i_MaxChunk) + kChunkOverhead; }

    // io_Chunk: ChunkBytes(i_MaxChunk) bytes.
    ZlibIdat(unsigned char* io_Chunk, std::size_t i_MaxChunk, QIODevice& io_Device)
        : m_Chunk(io_Chunk), m_Piece(Piece(i_MaxChunk)), m_Device(io_Device)
    {
    }
    ~ZlibIdat()
    {
        if (m_Started)
            deflateEnd(&m_Z);
    }
    ZlibIdat(const ZlibIdat&) = delete;
    ZlibIdat& operator=(const ZlibIdat&) = delete;

    bool start(int i_Level)
    {
        if (deflateInit2(&m_Z, i_Level, Z_DEFLATED, -15, 8, i_Level == 0 ? Z_DEFAULT_STRATEGY : Z_FILTERED) != Z_OK)
            return false;
        m_Started = true;
        m_Z.next_out = m_Chunk + 8;
        m_Z.avail_out = static_cast<uInt>(m_Piece);
        const unsigned char header[2] = {0x78, ZlibHeaderFlags(i_Level)};
        putStreamBytes(header, 2);
        return true;
    }
    // i_Last ends the stream, its checksum and the last chunk.
    bool feed(const unsigned char* i_Bytes, std::size_t i_Length, bool i_Last)
    {
        m_Adler = static_cast<std::uint32_t>(libdeflate_adler32(m_Adler, i_Bytes, i_Length));
        m_Z.next_in = const_cast<unsigned char*>(i_Bytes);
        m_Z.avail_in = static_cast<uInt>(i_Length);
        const int flush = i_Last ? Z_FINISH : Z_NO_FLUSH;
        do {
            m_Status = deflate(&m_Z, flush);
            if (m_Z.avail_out == 0)
                nextChunk();
        } while (m_Status == Z_OK && (m_Z.avail_in > 0 || flush == Z_FINISH));
        if (m_Status != Z_STREAM_END)
            return m_Status == Z_OK;
        unsigned char checksum[4];
        PutUint32(checksum, m_Adler);
        putStreamBytes(checksum, 4);
        if (m_Piece - m_Z.avail_out > 0)
            putChunk(m_Piece - m_Z.avail_out);
        return true;
    }
    bool finished() const { return m_Status == Z_STREAM_END; }

private:
    static std::size_t Piece(std::size_t i_MaxChunk) { return std::min<std::size_t>(i_MaxChunk, std::size_t(1) << 20); }
    void putChunk(std::size_t i_Length)
    {
        SealChunk(m_Chunk, "IDAT", i_Length);
        m_Device.write(reinterpret_cast<const char*>(m_Chunk), qint64(i_Length + kChunkOverhead));
    }
    void nextChunk()
    {
        putChunk(m_Piece);
        m_Z.next_out = m_Chunk + 8;
        m_Z.avail_out = static_cast<uInt>(m_Piece);
    }
    void putStreamBytes(const unsigned char* i_Bytes, std::size_t i_Length)
    {
        for (std::size_t i = 0; i < i_Length; ++i) {
            *m_Z.next_out++ = i_Bytes[i];
            if (--m_Z.avail_out == 0)
                nextChunk();
        }
    }

    unsigned char* m_Chunk;
    std::size_t m_Piece;
    QIODevice& m_Device;
    z_stream m_Z{};
    bool m_Started = false;
    int m_Status = Z_OK;
    std::uint32_t m_Adler = 1;
};

// Walks a strip source row by row, as PNG's straight RGBA or RGB bytes.
// Premultiplied strips are converted by Qt's own converter, for Qt's pixels.
class RowReader
{
public:
    RowReader(const QSize& i_Size, const PngEncoder::Strips& i_Strips)
        : m_Size(i_Size), m_Strips(i_Strips), m_StripRows(PngEncoder::StripRows(i_Size.width()))
    {
    }
    // The first strip, which says the format; false, with o_Problem, when it
    // cannot be made or encoded.
    bool start(QString* o_Problem)
    {
        return take(0, o_Problem);
    }
    bool alpha() const { return m_Format != QImage::Format_RGB32; }
    // Row i_Y's pixels (rows are read in order).
    const QRgb* row(int i_Y, QString* o_Problem)
    {
        if (i_Y >= m_First + m_Strip.height() && !take(i_Y, o_Problem))
            return nullptr;
        return reinterpret_cast<const QRgb*>(m_Strip.constScanLine(i_Y - m_First));
    }

private:
    bool take(int i_First, QString* o_Problem)
    {
        const int count = std::min(m_StripRows, m_Size.height() - i_First);
        m_Strip = QImage();
        QImage strip = m_Strips(i_First, count);
        if (strip.isNull() || strip.width() != m_Size.width() || strip.height() != count) {
            *o_Problem = QStringLiteral("Rows %1 to %2 of the picture of %3 x %4 could not be made.")
                             .arg(i_First + 1).arg(i_First + count).arg(m_Size.width()).arg(m_Size.height());
            return false;
        }
        if (!Encodable(strip.format()) || (m_Format != QImage::Format_Invalid && strip.format() != m_Format)) {
            *o_Problem = UnknownFormat(strip.format());
            return false;
        }
        m_Format = strip.format();
        if (strip.format() == QImage::Format_ARGB32_Premultiplied) {
            strip = strip.convertToFormat(QImage::Format_ARGB32);
            if (strip.isNull()) {
                *o_Problem = OutOfMemory(m_Size.width(), m_Size.height());
                return false;
            }
        }
        m_Strip = std::move(strip);
        m_First = i_First;
        return true;
    }

    QSize m_Size;
    const PngEncoder::Strips& m_Strips;
    int m_StripRows;
    QImage::Format m_Format = QImage::Format_Invalid;
    QImage m_Strip;
    int m_First = 0;
};

// Writes i_Length bytes of stream as IDAT chunks of at most i_MaxChunk.
void PutChunks(const unsigned char* i_Stream, std::size_t i_Length, std::size_t i_MaxChunk, QIODevice& io_Device)
{
    for (std::size_t at = 0; at < i_Length; at += i_MaxChunk) {
        const std::size_t length = std::min(i_MaxChunk, i_Length - at);
        unsigned char head[8];
        PutUint32(head, static_cast<std::uint32_t>(length));
        std::memcpy(head + 4, "IDAT", 4);
        unsigned char tail[4];
        PutUint32(tail, static_cast<std::uint32_t>(
                            libdeflate_crc32(libdeflate_crc32(0, head + 4, 4), i_Stream + at, length)));
        io_Device.write(reinterpret_cast<const char*>(head), 8);
        io_Device.write(reinterpret_cast<const char*>(i_Stream + at), qint64(length));
        io_Device.write(reinterpret_cast<const char*>(tail), 4);
    }
}

// Makes a segment's raw deflate stream (at i_Stream, i_Length bytes) go on
// into the next one: the bit that ends the stream is cleared in its last
// block, found by zlib's inflate stopping at every block's end (as zlib's own
// example joins streams), and an empty stored block brings the stream to a
// whole byte, where the next segment's stream starts. Inflate's output goes
// to i_Scratch (i_Room bytes, the rows it was made from). The joined length;
// 0 where the stream is not one.
std::size_t JoinSegment(unsigned char* io_Stream, std::size_t i_Length, unsigned char* i_Scratch, std::size_t i_Room,
                        z_stream_s& io_Inflate)
{
    z_stream_s& z = io_Inflate;
    z.next_in = io_Stream;
    z.avail_in = static_cast<uInt>(i_Length);
    z.avail_out = 0;
    // In bits: where the last block starts, and where it ends (0: not yet).
    std::size_t lastStart = 0;
    std::size_t end = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.avail_out == 0) {
            z.next_out = i_Scratch;
            z.avail_out = static_cast<uInt>(i_Room);
        }
        status = inflate(&z, Z_BLOCK);
        // At a block's end: 64 says it was the last.
        if (status == Z_OK && (z.data_type & 128)) {
            const std::size_t at = (i_Length - z.avail_in) * 8 - std::size_t(z.data_type & 7);
            if (z.data_type & 64)
                end = at;
            else
                lastStart = at;
        }
    }
    if (status != Z_STREAM_END || z.avail_in != 0 || end == 0)
        return 0;
    io_Stream[lastStart / 8] &= static_cast<unsigned char>(~(1u << (lastStart % 8)));
    // Three bits of zeros (not last, stored) after the end, then the empty
    // block's length and its complement from the next whole byte.
    if (end % 8 != 0)
        io_Stream[end / 8] &= static_cast<unsigned char>((1u << (end % 8)) - 1);
    const std::size_t aligned = (end + 3 + 7) / 8;
    for (std::size_t at = (end + 7) / 8; at < aligned; ++at)
        io_Stream[at] = 0;
    const unsigned char empty[4] = {0x00, 0x00, 0xff, 0xff};
    std::memcpy(io_Stream + aligned, empty, 4);
    return aligned + 4;
}

// The compressors and the inflater a thread uses for segments it takes from
// another thread's picture: libdeflate's and zlib's are not shared between
// threads.
struct ThreadDeflaters
{
    libdeflate_compressor* levels[13] = {};
    std::unique_ptr<z_stream_s> inflater;

    ~ThreadDeflaters()
    {
        for (libdeflate_compressor* compressor : levels) {
            if (compressor)
                libdeflate_free_compressor(compressor);
        }
        if (inflater)
            inflateEnd(inflater.get());
    }
    libdeflate_compressor* compressor(int i_Level)
    {
        if (i_Level < 0 || i_Level > 12)
            return nullptr;
        if (!levels[i_Level])
            levels[i_Level] = libdeflate_alloc_compressor(i_Level);
        return levels[i_Level];
    }
    z_stream_s* resetInflater()
    {
        if (!inflater) {
            auto made = std::make_unique<z_stream_s>();
            if (inflateInit2(made.get(), -15) != Z_OK)
                return nullptr;
            inflater = std::move(made);
        } else if (inflateReset(inflater.get()) != Z_OK) {
            return nullptr;
        }
        return inflater.get();
    }
};

ThreadDeflaters& OwnDeflaters()
{
    thread_local ThreadDeflaters deflaters;
    return deflaters;
}

// A full segment that is not the picture's last, compressed at its level and
// joined by whichever thread takes it first.
struct SegmentJob
{
    enum class State { Waiting, Running, Done };
    std::unique_ptr<unsigned char[]> buffer; // the rows, then the stream from room + 2 on
    std::size_t capacity = 0;
    std::size_t room = 0;
    std::size_t length = 0;
    std::size_t bound = 0;
    int level = 0;
    std::size_t stream = 0; // the joined stream's length; 0: it failed
    State state = State::Waiting;
    bool helped = false; // run by a thread other than the picture's

    void run()
    {
        ThreadDeflaters& own = OwnDeflaters();
        libdeflate_compressor* deflate = own.compressor(level);
        unsigned char* out = buffer.get() + room + 2;
        const std::size_t made = deflate ? libdeflate_deflate_compress(deflate, buffer.get(), length, out, bound) : 0;
        z_stream_s* inflater = made > 0 ? own.resetInflater() : nullptr;
        stream = inflater ? JoinSegment(out, made, buffer.get(), room, *inflater) : 0;
    }
};

// One picture's segments waiting or being compressed, in the file's order.
// Threads of the pool that are idle take them (the export's last outputs
// leave most threads so); the picture's own thread takes any left when it
// writes them, so that none waits for a thread that never comes.
struct SegmentQueue
{
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<std::shared_ptr<SegmentJob>> jobs;

    // Runs the first waiting job; false where none was waiting.
    bool runOne(bool i_Helper)
    {
        std::shared_ptr<SegmentJob> job;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const std::shared_ptr<SegmentJob>& waiting : jobs) {
                if (waiting->state == SegmentJob::State::Waiting) {
                    job = waiting;
                    job->state = SegmentJob::State::Running;
                    break;
                }
            }
        }
        if (!job)
            return false;
        job->helped = i_Helper;
        job->run();
        {
            std::lock_guard<std::mutex> lock(mutex);
            job->state = SegmentJob::State::Done;
        }
        finished.notify_all();
        return true;
    }
    // The first job, done, taken out: until it is, this thread runs those
    // waiting (the first among them where no other thread took it).
    std::shared_ptr<SegmentJob> takeFirst()
    {
        while (runOne(false)) {
            std::lock_guard<std::mutex> lock(mutex);
            if (jobs.front()->state == SegmentJob::State::Done)
                break;
        }
        std::unique_lock<std::mutex> lock(mutex);
        std::shared_ptr<SegmentJob> job = jobs.front();
        finished.wait(lock, [&] { return job->state == SegmentJob::State::Done; });
        jobs.pop_front();
        return job;
    }
    // Every job dropped, once those being run are done.
    void drop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (const std::shared_ptr<SegmentJob>& job : jobs) {
            if (job->state == SegmentJob::State::Waiting)
                job->state = SegmentJob::State::Done;
        }
        finished.wait(lock, [&] {
            return std::all_of(jobs.begin(), jobs.end(),
                               [](const std::shared_ptr<SegmentJob>& i_Job) { return i_Job->state == SegmentJob::State::Done; });
        });
        jobs.clear();
    }
};

// A pool thread's share of a picture's segments: it takes waiting ones until
// none is left.
class SegmentHelper : public QRunnable
{
public:
    explicit SegmentHelper(std::shared_ptr<SegmentQueue> i_Queue) : m_Queue(std::move(i_Queue)) {}
    void run() override
    {
        while (m_Queue->runOne(true)) {
        }
    }

private:
    std::shared_ptr<SegmentQueue> m_Queue;
};

// Segments waiting beside the one being filled while threads are idle:
// those of a whole output of 1920 x 1080, each holding its rows and stream
// (2 MiB).
constexpr int kSegmentsAhead = 7;

} // namespace

bool PngEncoder::encodeTo(const QSize& i_Size, int i_DotsPerMeterX, int i_DotsPerMeterY, const Strips& i_Strips,
                          int i_Quality, QIODevice& io_Device)
{
    m_Size = 0;
    m_Error.clear();
    m_SharedSegments = 0;
    if (i_Size.isEmpty() || !i_Strips)
        return fail(EmptyPicture());
    m_Width = i_Size.width();
    m_Height = i_Size.height();
    RowReader reader(i_Size, i_Strips);
    QString problem;
    if (!reader.start(&problem))
        return fail(problem);
    const Method method = MethodFor(i_Quality);
    const bool alpha = reader.alpha();
    const std::size_t rowLength = (alpha ? 4 : 3) * std::size_t(i_Size.width());
    const std::size_t filteredLength = (rowLength + 1) * std::size_t(i_Size.height());

    if (method.deflater == Deflater::Libdeflate && method.level > 0 && filteredLength <= m_SegmentLength) {
        // One segment: compressed as encode() would, in memory (it is small).
        QImage whole(i_Size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (whole.isNull())
            return fail(OutOfMemory(i_Size.width(), i_Size.height()));
        whole.setDotsPerMeterX(i_DotsPerMeterX);
        whole.setDotsPerMeterY(i_DotsPerMeterY);
        for (int y = 0; y < i_Size.height(); ++y) {
            const QRgb* pixels = reader.row(y, &problem);
            if (!pixels)
                return fail(problem);
            std::memcpy(whole.scanLine(y), pixels, 4 * std::size_t(i_Size.width()));
        }
        if (!encode(whole, method))
            return false;
        io_Device.write(reinterpret_cast<const char*>(data()), qint64(size()));
        m_Size = 0;
        return true;
    }

    unsigned char header[kHeaderBytes];
    const unsigned char* headerEnd = PutHeader(header, i_Size.width(), i_Size.height(), alpha, i_DotsPerMeterX,
                                               i_DotsPerMeterY);
    io_Device.write(reinterpret_cast<const char*>(header), headerEnd - header);

    // Two unfiltered rows, five trials and the filtered row.
    unsigned char* scratch = reserve(m_Scratch, m_ScratchCapacity, 8 * (rowLength + 1));
    if (!scratch)
        return fail(OutOfMemory(i_Size.width(), i_Size.height()));
    unsigned char* current = scratch;
    unsigned char* above = scratch + rowLength + 1;
    unsigned char* trials = scratch + 2 * (rowLength + 1);
    unsigned char* filtered = scratch + 7 * (rowLength + 1);
    std::memset(above, 0, rowLength);
    const Filter filter = method.level == 0 ? Filter::None : Filter::MinimumSum;
    // Each row in turn, filtered, handed to i_Take.
    auto eachRow = [&](const RowSink& i_Take) {
        for (int y = 0; y < i_Size.height(); ++y) {
            const QRgb* pixels = reader.row(y, &problem);
            if (!pixels)
                return fail(problem);
            ConvertRow(pixels, i_Size.width(), alpha, current);
            FilterChosen(filter, current, above, rowLength, alpha ? 4 : 3, trials, filtered);
            std::swap(current, above);
            if (!i_Take(filtered, rowLength + 1, y + 1 == i_Size.height()))
                return false;
        }
        return true;
    };

    bool streamed = false;
    if (method.deflater == Deflater::Libdeflate && method.level > 0) {
        libdeflate_compressor* deflate = compressor(method.level);
        // The segment's rows, then room for its stream between the zlib
        // header and checksum, with the empty block that ends a joined one.
        // Every level's bound is the same: that of blocks stored.
        const std::size_t rows = m_SegmentLength;
        unsigned char* segment = deflate ? reserve(m_Segment, m_SegmentCapacity,
                                                   rows + libdeflate_deflate_compress_bound(deflate, rows) + 16)
                                         : nullptr;
        if (!segment)
            return fail(OutOfMemory(i_Size.width(), i_Size.height()));
        m_Adler = 1;
        m_StreamStarted = false;
        m_StreamLevel = method.level;
        m_Sampling = method.sampled;
        std::size_t filled = 0;
        std::size_t taken = 0; // of all the rows
        std::unique_ptr<ZlibIdat> zlib;
        const std::size_t bound = libdeflate_deflate_compress_bound(deflate, rows);
        std::shared_ptr<SegmentQueue> queue;
        std::vector<std::unique_ptr<unsigned char[]>> spares; // buffers of segments written
        // The first waiting segment written, its buffer kept for another.
        auto writeFirst = [&] {
            const std::shared_ptr<SegmentJob> job = queue->takeFirst();
            if (job->stream == 0)
                return fail(NotCompressed(m_Width, m_Height));
            putStream(job->buffer.get() + job->room + 2, job->stream, io_Device);
            m_SharedSegments += job->helped ? 1 : 0;
            spares.push_back(std::move(job->buffer));
            return true;
        };
        auto writeAll = [&] {
            while (queue && !queue->jobs.empty()) {
                if (!writeFirst())
                    return false;
            }
            return true;
        };
        // Where a thread of the pool is idle, or segments wait already (which
        // must be written first), the full segment waits for any thread to
        // compress it, and the rows go on into another buffer.
        auto shareSegment = [&](libdeflate_compressor* i_Chosen) {
            QThreadPool* pool = QThreadPool::globalInstance();
            const bool waiting = queue && !queue->jobs.empty();
            if (!waiting && pool->activeThreadCount() >= pool->maxThreadCount())
                return false;
            const int level = int(std::find(std::begin(m_Compressors), std::end(m_Compressors), i_Chosen)
                                  - std::begin(m_Compressors));
            std::unique_ptr<unsigned char[]> next;
            if (!spares.empty()) {
                next = std::move(spares.back());
                spares.pop_back();
            } else {
                next.reset(new (std::nothrow) unsigned char[m_SegmentCapacity]);
            }
            if (level > 12 || !next)
                return false;
            if (!queue)
                queue = std::make_shared<SegmentQueue>();
            auto job = std::make_shared<SegmentJob>();
            m_Adler = static_cast<std::uint32_t>(libdeflate_adler32(m_Adler, segment, filled));
            job->buffer = std::move(m_Segment);
            job->capacity = m_SegmentCapacity;
            job->room = rows;
            job->length = filled;
            job->bound = bound;
            job->level = level;
            m_Segment = std::move(next);
            segment = m_Segment.get();
            {
                std::lock_guard<std::mutex> lock(queue->mutex);
                queue->jobs.push_back(std::move(job));
            }
            pool->tryStart(new SegmentHelper(queue));
            return true;
        };
        struct Drop
        {
            std::shared_ptr<SegmentQueue>& queue;
            ~Drop()
            {
                if (queue)
                    queue->drop();
            }
        } drop{queue};
        streamed = eachRow([&](const unsigned char* i_Row, std::size_t i_Length, bool i_Last) {
            if (zlib)
                return zlib->feed(i_Row, i_Length, i_Last) || fail(NotCompressed(m_Width, m_Height));
            for (std::size_t at = 0; at < i_Length;) {
                // A full segment is compressed once more rows follow it, so
                // that the last one ends the stream.
                if (filled == rows) {
                    libdeflate_compressor* chosen = segmentCompressor(method, segment, filled);
                    if (!chosen)
                        return fail(OutOfMemory(m_Width, m_Height));
                    if (taken != filled && shareSegment(chosen)) {
                        filled = 0;
                        // With no thread idle, those waiting are written now:
                        // no more is held than where none is shared.
                        QThreadPool* pool = QThreadPool::globalInstance();
                        const bool idle = pool->activeThreadCount() < pool->maxThreadCount();
                        while (int(queue->jobs.size()) > (idle ? kSegmentsAhead : 0)) {
                            if (!writeFirst())
                                return false;
                        }
                        continue;
                    }
                    // Segments waiting go first.
                    if (!writeAll())
                        return false;
                    const std::size_t stream = libdeflate_deflate_compress(
                        chosen, segment, filled, segment + rows + 2, bound);
                    // The first segment is compressed before anything is
                    // written: where rows compress so well that a join would
                    // be a noticeable share of the file (flat pictures), zlib
                    // at Qt's level is tried on it too, and where it does
                    // better it takes all the rows, a row at a time.
                    const int zlibLevel = PngEncoder::ZlibLevel(i_Quality);
                    auto zlibDoesBetter = [&] {
                        const std::size_t bound = ZlibBound(filled);
                        unsigned char* trial = reserve(m_Fallback, m_FallbackCapacity, bound);
                        const std::size_t length
                            = trial ? deflateWithZlib(zlibLevel, segment, filled, trial, bound) : 0;
                        return length > 0 && length < stream + 6;
                    };
                    if (taken == filled && stream > 0 && stream * 32 < filled && zlibDoesBetter()) {
                        unsigned char* chunk = reserve(m_Output, m_OutputCapacity,
                                                       ZlibIdat::ChunkBytes(m_MaxChunkLength));
                        if (chunk)
                            zlib = std::make_unique<ZlibIdat>(chunk, m_MaxChunkLength, io_Device);
                        if (!zlib || !zlib->start(zlibLevel)
                            || !zlib->feed(segment, filled, false))
                            return fail(NotCompressed(m_Width, m_Height));
                        return zlib->feed(i_Row + at, i_Length - at, i_Last)
                            || fail(NotCompressed(m_Width, m_Height));
                    }
                    if (!putSegment(segment, rows, filled, false, io_Device, chosen, stream))
                        return false;
                    filled = 0;
                }
                const std::size_t piece = std::min(i_Length - at, rows - filled);
                std::memcpy(segment + filled, i_Row + at, piece);
                filled += piece;
                taken += piece;
                at += piece;
            }
            if (!i_Last)
                return true;
            if (!writeAll())
                return false;
            libdeflate_compressor* chosen = segmentCompressor(method, segment, filled);
            return chosen ? putSegment(segment, rows, filled, true, io_Device, chosen)
                          : fail(OutOfMemory(m_Width, m_Height));
        });
    } else {
        streamed = streamWithZlib(method.level, eachRow, io_Device);
    }
    if (!streamed)
        return false;
    unsigned char last[kChunkOverhead];
    SealChunk(last, "IEND", 0);
    io_Device.write(reinterpret_cast<const char*>(last), kChunkOverhead);
    return true;
}

// A segment's rows compressed apart as raw deflate, all but the last joined
// to the next (JoinSegment).
bool PngEncoder::putSegment(unsigned char* io_Segment, std::size_t i_Room, std::size_t i_Length, bool i_Final,
                            QIODevice& io_Device, libdeflate_compressor* i_Deflate, std::size_t i_Compressed)
{
    auto failed = [this] { return fail(NotCompressed(m_Width, m_Height)); };
    const std::size_t bound = libdeflate_deflate_compress_bound(i_Deflate, i_Room);
    unsigned char* stream = io_Segment + i_Room + 2;
    std::size_t length = i_Compressed > 0 ? i_Compressed
                                          : libdeflate_deflate_compress(i_Deflate, io_Segment, i_Length, stream, bound);
    if (length == 0)
        return failed();
    m_Adler = static_cast<std::uint32_t>(libdeflate_adler32(m_Adler, io_Segment, i_Length));
    if (!i_Final) {
        if (!m_Inflate) {
            auto inflater = std::make_unique<z_stream_s>();
            if (inflateInit2(inflater.get(), -15) != Z_OK)
                return failed();
            m_Inflate = std::move(inflater);
        } else if (inflateReset(m_Inflate.get()) != Z_OK) {
            return failed();
        }
        // The rows are compressed already: their room takes what inflate makes.
        length = JoinSegment(stream, length, io_Segment, i_Room, *m_Inflate);
        if (length == 0)
            return failed();
    }
    if (i_Final) {
        PutUint32(stream + length, m_Adler);
        length += 4;
    }
    putStream(stream, length, io_Device);
    return true;
}

void PngEncoder::putStream(unsigned char* io_Stream, std::size_t i_Length, QIODevice& io_Device)
{
    // Two bytes before every segment's stream are kept for the zlib header.
    unsigned char* begin = io_Stream;
    if (!m_StreamStarted) {
        begin -= 2;
        begin[0] = 0x78;
        begin[1] = ZlibHeaderFlags(m_StreamLevel);
        m_StreamStarted = true;
    }
    PutChunks(begin, std::size_t(io_Stream + i_Length - begin), m_MaxChunkLength, io_Device);
}

bool PngEncoder::streamWithZlib(int i_Level, const EachRow& i_EachRow, QIODevice& io_Device)
{
    unsigned char* chunk = reserve(m_Output, m_OutputCapacity, ZlibIdat::ChunkBytes(m_MaxChunkLength));
    if (!chunk)
        return fail(OutOfMemory(m_Width, m_Height));
    ZlibIdat zlib(chunk, m_MaxChunkLength, io_Device);
    if (!zlib.start(i_Level))
        return fail(NotCompressed(m_Width, m_Height));
    const bool rows = i_EachRow([this, &zlib](const unsigned char* i_Row, std::size_t i_Length, bool i_Last) {
        return zlib.feed(i_Row, i_Length, i_Last) || fail(NotCompressed(m_Width, m_Height));
    });
    if (!rows)
        return false;
    if (!zlib.finished())
        return fail(NotCompressed(m_Width, m_Height));
    return true;
}

#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;
struct libdeflate_compressor;
struct z_stream_s;

// Encodes an output picture as a PNG file, in memory or streamed into a
// device as it is made, with the same pixels, colour type and resolution
// chunk as Qt's writer gives, in far less time: nothing is filtered where
// nothing is compressed, the per-row filter choice is made sixteen bytes at a
// time, and libdeflate compresses where it is both faster and no larger than
// zlib.
//
// An encoder keeps its buffers and compressors from one picture to the next;
// it is not shared between threads, so give each thread its own.
class PngEncoder
{
public:
    enum class Filter { None, Sub, Up, Average, Paeth, MinimumSum };

    enum class Deflater { Libdeflate, Zlib };

    // How one picture is compressed: by which library at which level (0
    // stores), and the filter of every row. Where the rows are small, zlib at
    // fallbackZlibLevel is tried as well and the smaller stream kept (0:
    // never).
    // With sampled, encodeTo() compresses each segment at the fastest of
    // libdeflate's levels 1, 2 and 4 whose stream of a sample of the segment
    // is no longer than zlib's at fallbackZlibLevel, and at level where none
    // is (and for the rest of the picture, as where the rows compress so well
    // that a sample cannot tell).
    struct Method
    {
        int level = 0;
        Filter filter = Filter::None;
        Deflater deflater = Deflater::Libdeflate;
        int fallbackZlibLevel = 0;
        bool sampled = false;
    };

    // The largest chunk length PNG allows.
    static constexpr std::size_t kLargestChunk = 0x7fffffff;

    // The bytes of filtered rows that encodeTo() compresses at a time with
    // libdeflate.
    static constexpr std::size_t kSegment = std::size_t(1) << 20;

    // i_MaxChunkLength bounds each IDAT chunk, for readers that want small
    // ones; i_Segment the filtered rows that encodeTo() compresses at a time
    // (a shorter segment holds less, and costs a little size at each join).
    explicit PngEncoder(std::size_t i_MaxChunkLength = kLargestChunk, std::size_t i_Segment = kSegment);
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // The zlib level that Qt's writer uses for a quality from 0 to 100.
    static int ZlibLevel(int i_Quality);
    // The method chosen for a quality, giving files no larger than Qt's writer
    // would (within a few percent) in far less time.
    static Method MethodFor(int i_Quality);

    // ARGB32 and ARGB32_Premultiplied pictures are written as RGBA with their
    // straight alpha, RGB32 as RGB, as Qt's writer does. On success the file
    // is in data() and size() until the next call; on failure size() is 0 and
    // errorString() says what was wrong.
    bool encode(const QImage& i_Image, int i_Quality);
    bool encode(const QImage& i_Image, const Method& i_Method);

    // The rows of a picture, a strip at a time: rows i_First to i_First +
    // i_Count - 1 as an image of i_Count rows, every strip of the same
    // format (those encode() takes); null when they cannot be made.
    using Strips = std::function<QImage(int i_First, int i_Count)>;

    // How many rows a strip asked for by encodeTo() has at most, for a
    // picture i_Width wide: about 512 KiB of pixels.
    static int StripRows(int i_Width);
    // The memory encodeTo() holds for a picture i_Width wide beside its
    // strips: the filtered rows of a segment, its stream and a chunk.
    static std::size_t StreamingBytes(int i_Width);

    // The same file written to i_Device as it is made, holding only a few
    // rows and a segment of the stream: stored (quality 100) and at zlib's
    // higher levels through zlib at Qt's level, a row at a time; at the
    // levels where libdeflate compresses, a segment of filtered rows at a
    // time, each segment compressed apart and joined into one stream. Rows
    // that fit in one segment are compressed as encode() does. data() stays
    // empty.
    bool encodeTo(const QImage& i_Image, int i_Quality, QIODevice& io_Device);
    // The same for a picture of i_Size made a strip at a time as it is
    // encoded, stating its resolution (0 and 0: none).
    bool encodeTo(const QSize& i_Size, int i_DotsPerMeterX, int i_DotsPerMeterY, const Strips& i_Strips, int i_Quality,
                  QIODevice& io_Device);

    // How many of the last streamed picture's segments other threads of the
    // global pool compressed: where the pool has idle threads (an export's
    // last outputs), they take the segments of a picture that is still
    // being made, and the file is the same.
    std::size_t sharedSegments() const { return m_SharedSegments; }

    const unsigned char* data() const { return m_Output.get(); }
    std::size_t size() const { return m_Size; }
    const QString& errorString() const { return m_Error; }

private:
    // Takes each filtered row in turn (its bytes, whether it is the last).
    using RowSink = std::function<bool(const unsigned char*, std::size_t, bool)>;
    using EachRow = std::function<bool(const RowSink&)>;
    bool streamWithZlib(int i_Level, const EachRow& i_EachRow, QIODevice& io_Device);
    // i_Compressed: the length of the segment's stream where it is in place
    // already (0: compress it).
    bool putSegment(unsigned char* io_Segment, std::size_t i_Room, std::size_t i_Length, bool i_Final,
                    QIODevice& io_Device, libdeflate_compressor* i_Deflate, std::size_t i_Compressed = 0);
    // Writes a segment's stream, after the zlib header where it is the first.
    void putStream(unsigned char* io_Stream, std::size_t i_Length, QIODevice& io_Device);
    libdeflate_compressor* segmentCompressor(const Method& i_Method, const unsigned char* i_Rows,
                                             std::size_t i_Length);
    bool fail(const QString& i_Error);
    unsigned char* reserve(std::unique_ptr<unsigned char[]>& io_Buffer, std::size_t& io_Capacity,
                           std::size_t i_Size);
    libdeflate_compressor* compressor(int i_Level);
    std::size_t deflateWithZlib(int i_Level, const unsigned char* i_Rows, std::size_t i_Length,
                                unsigned char* o_Stream, std::size_t i_Capacity);

    std::size_t m_MaxChunkLength;
    std::size_t m_SegmentLength;
    std::unique_ptr<unsigned char[]> m_Segment; // a segment's filtered rows, then its stream in a chunk
    std::size_t m_SegmentCapacity = 0;
    std::unique_ptr<z_stream_s> m_Inflate; // finds where a segment's last block starts
    std::uint32_t m_Adler = 1;
    bool m_StreamStarted = false;
    int m_Width = 0; // of the picture being streamed, for messages
    int m_Height = 0;
    std::unique_ptr<unsigned char[]> m_Rows; // the filtered rows, as deflate takes them
    std::size_t m_RowsCapacity = 0;
    std::unique_ptr<unsigned char[]> m_Output;
    std::size_t m_OutputCapacity = 0;
    std::size_t m_Size = 0;
    std::unique_ptr<unsigned char[]> m_Scratch; // unfiltered rows and filter trials
    std::size_t m_ScratchCapacity = 0;
    libdeflate_compressor* m_Compressors[13] = {}; // by level, made when first used
    int m_StreamLevel = 0; // named in the zlib header of the stream being written
    bool m_Sampling = false; // whether the next segment's level is chosen by a sample
    std::unique_ptr<z_stream_s> m_Zlib;
    int m_ZlibLevel = -1;
    std::unique_ptr<unsigned char[]> m_Fallback; // the other stream, where both are tried
    std::size_t m_FallbackCapacity = 0;
    std::size_t m_SharedSegments = 0;
    QString m_Error;
};

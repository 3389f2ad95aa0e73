#pragma once

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QIODevice;

// A decoder for the PNG pictures users cut most, photographs and renders of
// 8 bits per channel: the whole compressed stream is inflated with libdeflate
// in one call, straight into the picture's own memory, and then unfiltered
// row by row into the pixels Qt's reader gives for it, with the same format,
// colour space, text, resolution and offset. Everything else is handed back
// to be read by Qt: any other kind of PNG, and any file that is not exactly
// as the format and libpng want it (a checksum that does not match, a stream
// that is cut short or longer than the pixels, a chunk out of place), so that
// Qt's reader decides about it and gives its own reasons.
//
// Taken: colour types 2 (RGB), 6 (RGBA), 0 (grey) and 4 (grey and alpha) at
// 8 bits, not interlaced, without a palette, colour key (tRNS) or ICC
// profile (iCCP), with sRGB, gAMA and cHRM as far as Qt reads them the same
// way for certain, tEXt and uncompressed iTXt, pHYs and oFFs, and any
// ancillary chunk that neither libpng nor Qt reads into the picture.
namespace PngDecoder {

enum class Outcome {
    Decoded,    // the picture is read
    HandedBack, // read it with Qt; nothing is kept
    Cancelled,  // the caller asked to stop
};

// The rows of a picture being decoded, which become final top to bottom, for
// a reader in another thread that starts on the top of the picture before
// the bottom is decoded. The picture appears once its stream is inflated and
// checked; nothing can fail after that but a cancel.
class Rows
{
public:
    // The picture, of which the first ready() rows are final; null until the
    // decode gets to its rows, and for good when it never does.
    QImage picture() const;
    int ready() const { return m_Ready.load(std::memory_order_acquire); }
    // Blocks until i_Rows rows are final or the decode has ended, and returns
    // how many are.
    int waitFor(int i_Rows) const;
    // Whether the decode has ended (all rows final, handed back or cancelled).
    bool ended() const;

private:
    friend class Decoding;
    void publish(const QImage& i_Picture);
    void advance(int i_Ready);
    void end();

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    QImage m_Picture;
    std::atomic<int> m_Ready{0};
    bool m_Ended = false;
};

struct Options
{
    // Bytes the decode may hold at once: the picture and the file's
    // compressed pixel data. A picture that would need more is handed back
    // (Qt's reader holds the picture and little besides).
    qint64 memoryBudget = 0;
    // Set by the caller to stop the decode; checked between reads and rows.
    const std::atomic<bool>* cancel = nullptr;
    // Thousandths of the decode done, where given.
    std::atomic<int>* progress = nullptr;
    // The rows as they become final, where given.
    Rows* rows = nullptr;
};

// Decodes the PNG file that io_File (a device that can seek, read from its
// start) holds into o_Image, as QImageReader with its default settings reads
// it from that device, or hands it back untouched.
Outcome Decode(QIODevice& io_File, QImage& o_Image, const Options& i_Options);

} // namespace PngDecoder

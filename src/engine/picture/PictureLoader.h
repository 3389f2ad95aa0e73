#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

struct ProgressToken;

// Loading the source picture, shared by both pages. A picture path can come
// from a configuration file, so anything may stand there: only regular files
// are opened (a pipe or a device would block or never end), the size and the
// memory the file asks for are checked before anything is decoded (kinds of
// picture whose size only decoding tells are refused), and a picture cut
// short or corrupt is refused instead of being shown with a grey or black
// part.
//
// A loaded picture is what a viewer shows: turned upright as its EXIF
// orientation asks, in sRGB when it carries a colour profile or a PNG gamma
// value of its own, with the colour key of a PNG transparent, and held at
// 8 bits per channel in one of the 32-bit formats the pages work with. What
// the decoders complain about while a picture loads becomes the reason of a
// failed load and never reaches the terminal.
namespace PictureLoader {

enum class Problem {
    None,
    Missing,       // no such file
    NotAFile,      // a directory, pipe, device, ...
    Unreadable,    // cannot be opened
    NotAPicture,   // no image reader recognises it, or it could not be decoded
    TooLarge,      // declares more pixels than the program can hold
    TooMuchMemory, // decoding it would hold more memory at once than allowed
    TooManyScans,  // a JPEG of more scans than any encoder writes
    Unchecked,     // of a kind whose decoded size only decoding tells
    Damaged,       // recognised but cut short or corrupt
    Cancelled,     // the caller asked to stop
};

// Pictures up to this many pixels are placed (1 GiB at 32 bits per pixel; for
// example 16384 x 16384). Qt refuses images of 2 GiB or more.
constexpr qint64 kMaximumPixels = qint64(1) << 28;

// Decoding may hold this many bytes at once for each pixel of that limit
// (1.25 GiB): the largest picture at 32 bits with room to expand a palette or
// 1-bit picture beside it, so that the program stays within 1.5 GB while it
// loads. A decoder's own buffers count: a 16-bit picture is decoded at 64 bits
// per pixel before it is reduced, a progressive JPEG keeps every coefficient,
// and turning a picture by a quarter needs a second copy.
constexpr qint64 kDecodingBytesPerPixel = 5;

// A JPEG of more scans than this is refused before decoding, and its decoder
// is stopped before the next scan of a file that grows while it is read
// (JpegScans::Gate). Encoders write one scan per component (baseline) or a
// fixed script of about ten (progressive; libjpeg's longest, for four
// components, has 18). Every scan is a pass over the whole picture, so a few
// thousand bytes of repeated scans could otherwise keep the decoder busy for
// minutes.
constexpr int kMaximumScans = 100;

// The limit Load applies: kMaximumPixels unless lowered. The fuzz targets
// lower it, so a few bytes declaring a big picture are refused before they
// cost seconds of decoding on every input; a value outside 1 ..
// kMaximumPixels restores the default. The memory allowed for decoding
// follows it.
qint64 MaximumPixels();
void SetMaximumPixels(qint64 i_Pixels);

// Whether Load reads the PNG pictures it can with the program's own decoder
// (engine/picture/PngDecoder), the default, or all of them with Qt's reader;
// the tests and benchmarks compare both ways.
void SetPngDecoderUsed(bool i_Used);

struct Result
{
    QImage image; // RGB32, ARGB32 or ARGB32_Premultiplied
    Problem problem = Problem::None;
    QByteArray format;        // the kind of picture file, as Qt's readers name it, once recognised
    QSize declaredSize;       // what the file says, turned upright, when it says something
    qint64 decodingBytes = 0; // TooMuchMemory: what decoding would hold at once
    QString memoryCause;      // TooMuchMemory: what makes it need that much
    // Unreadable, NotAPicture, Damaged: what the system or the decoder said,
    // in its own words, when it said anything.
    QString cause;

    bool ok() const { return problem == Problem::None; }
};

// Loads i_FileName. Safe in any thread. io_Progress, when given, counts the
// file read by the decoder in thousandths and stops the load (Cancelled) once
// its cancel flag is set.
Result Load(const QString& i_FileName, ProgressToken* io_Progress = nullptr);

// A sentence for the user on why a picture is refused (too large, too much
// memory, too many scans, of a kind not checked), or an empty string for
// every other problem (the pages have their own words for those).
QString RefusalReason(const Result& i_Result);

// What a page shows when a load failed: its own sentence, and under it which
// file and why (a user would otherwise retry a file that can never load).
struct PageError
{
    QString text;
    QString detail;

    bool isEmpty() const { return text.isEmpty(); }
    // For a stream of lines: the sentence, the detail on the lines after it.
    QString whole() const;
};

// i_PageText with the detail of loading i_FileName as i_Result; empty for a
// load that succeeded or was cancelled, which needs no message.
PageError PageErrorText(const QString& i_PageText, const QString& i_FileName, const Result& i_Result);

// i_Rect of a loaded picture, sharing its pixels instead of copying them: a
// page keeps the picture and its cropped part, and a copy would hold up to a
// second picture. The part keeps the picture's pixels alive and copies them
// only if it is ever written to.
QImage CroppedPart(const QImage& i_Picture, const QRect& i_Rect);

} // namespace PictureLoader

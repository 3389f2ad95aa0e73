#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Loading the source picture, shared by both pages. A picture path can come
// from a configuration file, so anything may stand there: only regular files
// are opened (a pipe or a device would block or never end), the size the file
// declares is checked before anything is decoded, and a JPEG cut short is
// refused instead of being shown with a grey bottom.
namespace PictureLoader {

enum class Problem {
    None,
    Missing,     // no such file
    NotAFile,    // a directory, pipe, device, ...
    Unreadable,  // cannot be opened
    NotAPicture, // no image reader recognises it, or it could not be decoded
    TooLarge,    // declares more pixels than the program can hold
    Damaged,     // recognised but cut short or corrupt
};

// Pictures up to this many pixels are placed (1 GiB at 32 bits per pixel; for
// example 16384 x 16384). The pages hold the picture more than once and Qt
// refuses images of 2 GiB or more.
constexpr qint64 kMaximumPixels = qint64(1) << 28;

// The limit Load applies: kMaximumPixels unless lowered. The fuzz targets
// lower it, so a few bytes declaring a big picture are refused before they
// cost seconds of decoding on every input; a value outside 1 ..
// kMaximumPixels restores the default.
qint64 MaximumPixels();
void SetMaximumPixels(qint64 i_Pixels);

struct Result
{
    QImage image;
    Problem problem = Problem::None;
    QSize declaredSize; // what the file says, when it says something

    bool ok() const { return problem == Problem::None; }
};

Result Load(const QString& i_FileName);

// A sentence for the user about a picture that is too large, or an empty
// string for every other problem (the pages have their own words for those).
QString TooLargeMessage(const Result& i_Result);

// What a page shows when a load failed: its own sentence, followed by the
// reason when the picture is too large (a user would otherwise retry a file
// that can never load).
QString PageErrorText(const QString& i_PageText, const Result& i_Result);

} // namespace PictureLoader

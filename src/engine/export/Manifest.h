#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// manifest.json, written beside the images of an export: for every file
// written, which output it is for, where that output sits on the screen and
// which part of the loaded picture it shows, so a wall operator can check the
// cut without opening the program.
namespace Manifest {

extern const char* const kFileName; // "manifest.json"

// How a file was blended with its neighbours.
struct Blend
{
    QList<QRect> zones; // the strips of the screen where it fades, in screen pixels
    QString curve;
    std::optional<double> exponent; // of the power curve
    double gamma = 0;
    int blackLevel = 0;
    std::optional<QString> mask; // the file of its mask, when written
};

// How an output video was written.
struct Encoding
{
    QString codec;       // as the user names it: "h264", "prores", ...
    QString pixelFormat; // of the file's frames, FFmpeg's name
    QSize size;          // of the file's frames
    qint64 frameCount = 0;
    int keyframeInterval = 0; // frames from one keyframe to the next
    QStringList audio;   // the codec of each sound track, none without sound
    bool passedOn = false; // cut from the decoded frames without conversion
};

// The video an export cut its frames from.
struct Video
{
    QString codec;
    QSize size;
    int rateNumerator = 0; // frames per second as a fraction
    int rateDenominator = 1;
    qint64 frameCount = 0;  // the whole video's, at its constant rate
    QString pixelFormat;
    int bitDepth = 8;
    // Colour tags as FFmpeg names them; "unknown" where the file says nothing.
    QString matrix;
    QString range;
    QString primaries;
    QString transfer;
    QString timecode;        // of the first frame exported; empty without one
    bool variableRate = false;
    qint64 repeatedFrames = 0; // made constant: shown twice or more
    qint64 droppedFrames = 0;  // left out
};

struct Entry
{
    QString fileName;                 // without folder
    int column = -1;                  // covering outputs
    int row = -1;
    std::optional<QString> label;     // canvas outputs
    QRect screenRect;                 // the output on the screen
    std::optional<QRectF> pictureRect; // in the loaded picture's pixels; none when no picture shows
    std::optional<QString> content;    // "pattern" for a test pattern; none for the picture
    std::optional<int> rotation;      // the panel's turn, clockwise; given when a set-up turns any output
    std::optional<Blend> blend;       // blended covering outputs
    std::optional<QString> maskOf;    // a blend mask: the file it belongs to
    // A sequence's output: the folder of its frames' files, whose names
    // fileName gives with "%05d" for each frame's number.
    std::optional<QString> folder;
    std::optional<Encoding> encoding; // an output video's
};

// The frames of a sequence, by their own numbers.
struct Frames
{
    int first = 0;
    int last = 0;
    int count = 0;
};

// An export cut into tasks whose pieces were joined into its files.
struct Joined
{
    int tasks = 0;  // the export was cut into
    int pieces = 0; // the tasks that had frames to cut
};

struct Document
{
    enum class Mode { Covering, Canvas };
    Mode mode = Mode::Covering;
    QSize screenSize;
    QString picturePath;
    QSize pictureSize;   // the loaded picture, before the crop
    QMargins crop;       // pixels cut off each side of it
    QList<Entry> files;  // in writing order
    // What reading the set-up changed of it, one sentence each; written only
    // when there is one, so every other manifest stays as it was.
    QStringList warnings;
    std::optional<Frames> frames; // a sequence's; none for a still
    std::optional<Video> video;   // the source video's, for an export of one
    std::optional<QString> audioFile; // the sound written once beside the outputs
    std::optional<Joined> joined;
};

QJsonObject ToJson(const Document& i_Document);

// Marks io_Manifest, a manifest's JSON, as that of joined pieces, as
// ToJson writes it for a document with i_Joined.
void MarkJoined(QJsonObject& io_Manifest, const Joined& i_Joined);

// The part i_Shown of a picture that was cropped by i_Crop and stretched to
// i_Placed, given in the stretched picture's pixels, as a rectangle of the
// loaded picture. None when i_Shown or the picture is empty. Coordinates are
// rounded to a thousandth of a pixel: enough to check a cut, and short.
std::optional<QRectF> LoadedPictureRect(const QRect& i_Shown, const QSize& i_Placed, const QSize& i_Cropped,
                                        const QMargins& i_Crop);

// The manifest of the entries of i_Document whose files are among
// i_WrittenPaths (compared by file name), as the file's bytes; empty when no
// file was written.
// A sequence's output's files are in its folder and count by it.
QByteArray TextForWrittenFiles(Document i_Document, const QStringList& i_WrittenPaths);

// i_Still, the manifest of a still's files, as that of a sequence of
// i_Frames read from i_Source: every picture file becomes its output's
// folder of frames (its name without ".png"); masks stay one file each.
Document SequenceManifest(Document i_Still, const Frames& i_Frames, const QString& i_Source);

} // namespace Manifest

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The files given to the window on its command line, as a file manager passes
// the one double-clicked, or dropped on it: each is told apart by its content
// as a saved configuration or a picture. This is the one place that decides
// what a file given to the window is and what opens it; a kind the window
// learns to open later (a folder of frames, a video) becomes a FileKind and a
// place in Plan here, and the command line and drops open it alike.
namespace CommandLineFiles {

// How much of a file is read to tell what it is.
constexpr qint64 kHeadSize = 64 * 1024;

// Whether i_Head, the start of a file, is that of a configuration: a JSON
// object whose first member is "Version", or that holds a "CanvasPage" member.
bool IsConfigurationHead(const QByteArray& i_Head);

// By content: a configuration head, or anything but a picture in a file whose
// name ends with ".dat" (set-ups written for slicora-export by other programs
// may hold only the covering page's members, in any order). A file that
// cannot be read is taken for a configuration by that name alone, so that the
// message about it names the right thing. Anything else is taken for a picture.
bool IsConfigurationFile(const QString& i_FileName);

enum class FileKind { Configuration, Picture, Video };

// What i_FileName is: a configuration as IsConfigurationFile() tells; else a
// picture where an image reader knows its content or it is named as a
// picture is; else a video where FFmpeg
// finds a video stream in it, or sound only, or frames it cannot use (its
// load then says what is wrong), or where a file that is no media FFmpeg
// reads, or none at all, is named as a video is; else a picture (whose load
// then says what is wrong with it).
FileKind KindOf(const QString& i_FileName);

struct Plan
{
    QString configuration; // loaded first, when there is one
    // Then loaded into the page shown: a picture or a video, whichever
    // comes first.
    QString picture;
    QString video;
    QStringList notOpened; // the further configurations, pictures and videos, in order
};

// What to open of i_Files: the first configuration and the first picture or
// video, whatever their order, each as an absolute path.
Plan PlanOpening(const QStringList& i_Files);

} // namespace CommandLineFiles

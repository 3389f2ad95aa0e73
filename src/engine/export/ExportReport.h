#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What an export of either page did, in either program: the window shows its
// problems in the page's message box, slicora-export prints them.
struct ExportReport
{
    struct Failure
    {
        QString path;
        QString reason; // the system's words, such as "No space left on device"
    };

    QStringList refusals;     // whole sentences: what was not written, and why
    QStringList writtenFiles; // full paths, in writing order, the manifest not among them
    QStringList keptFiles;    // full paths already whole in place, not made again (a resumed sequence)
    QStringList unmadeFiles;  // full paths whose images could not be made for want of memory
    QList<Failure> failedFiles; // in writing order, the manifest last
    QStringList skippedFiles; // full paths not attempted because the export was cancelled
    bool cancelled = false;
    // Another export held the folder until the wait for it was stopped (its
    // refusal says who); nothing was written.
    bool folderHeld = false;
    // The number of a sequence's frame that could not be read or did not
    // fit, where the export stopped (its refusal says why); -1: none.
    int stoppedAtFrame = -1;
    int framesComplete = 0; // frames every file of which is in place, written or kept
    // The last Refresh made no complete set of output images; it has said why.
    bool noImages = false;
    QString manifestPath;     // the manifest written beside the files, if any
    // What the user should know of files that were written, one sentence
    // each: a rate or level players may not take, frames repeated to keep a
    // video's rate. They are not problems: the export still succeeded.
    QStringList warnings;

    bool succeeded() const
    {
        return refusals.isEmpty() && unmadeFiles.isEmpty() && failedFiles.isEmpty() && !cancelled && !noImages;
    }

    // The sentences the user is told, in the order above; none when all went
    // well, nor for noImages.
    QStringList problems() const;
};

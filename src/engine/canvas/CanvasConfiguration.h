#pragma once

#include "engine/canvas/CanvasSetup.h"
#include "engine/picture/PictureLoader.h"

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <functional>

// The canvas set-up in a configuration file: the members of its "CanvasPage"
// object.
namespace Canvas {

// Writes the "CanvasPage" member of io_Root. The picture is named only while
// its file exists.
void WriteConfiguration(const Setup& i_Setup, QJsonObject& io_Root);

// Loads the picture a configuration names; the window loads it behind its
// progress dialog, slicora-export directly.
using PictureLoading = std::function<PictureLoader::Result(const QString& i_Path)>;

// What the canvas tells when its picture i_Path did not load, and under it
// which file and why; empty for a cancelled load.
PictureLoader::PageError PictureLoadError(const QString& i_Path, const PictureLoader::Result& i_Loaded);

struct Message
{
    enum class Kind { Information, Warning };
    Kind kind = Kind::Information;
    QString text;
    QString detail; // shown under the text, when there is one
};

struct ReadOutcome
{
    enum class Picture {
        Kept,    // the load was cancelled: the current picture, and all the document says after it, stay
        Loaded,  // the document's picture, in image
        Dropped, // the document names none, or it did not load
    };

    Setup setup;
    Picture picture = Picture::Kept;
    QImage image; // Loaded: the picture as the canvas holds it (see TakePicture)
    // The document's background colour is not a colour; the current one stays.
    bool invalidBackgroundColor = false;
    QVector<Message> messages; // in the order they are shown
};

// Reads the "CanvasPage" member of i_Root into i_Current as the page always
// has: every value held by its control's limits in the order the page sets
// them, a screen size change moving the current outputs that no longer fit,
// a member of the wrong type read as 0, false or "". A document without a
// picture keeps the current outputs and crop; a picture that does not load
// removes the outputs and the crop; a cancelled load keeps the picture, its
// outputs and crop. Outputs whose labels Add would refuse are left out and
// told in one message.
ReadOutcome ReadConfiguration(const QJsonObject& i_Root, const Setup& i_Current, const PictureLoading& i_Load);

} // namespace Canvas

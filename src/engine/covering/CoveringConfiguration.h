#pragma once

#include "engine/covering/CoveringSetup.h"
#include "engine/picture/PictureLoader.h"

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

// The covering page's members of a configuration file: the members of the
// root object, every one a string (numbers and truth values included).
namespace Covering {

// Writes every member of i_Setup. The picture path is written only while its
// file exists, so a set-up never names a picture that has gone.
void WriteConfiguration(const Setup& i_Setup, QJsonObject& io_Root);

// Loads the picture a configuration names; the window loads behind its
// progress dialog, the batch tool directly.
using PictureLoading = std::function<PictureLoader::Result(const QString& i_Path)>;

// What a picture load does to the set-up.
enum class PictureChange {
    Kept,    // missing or cancelled: the set-up keeps its picture
    Loaded,  // the set-up now names the loaded picture
    Cleared, // it could not be loaded and the set-up names no picture
};

// The message a failed load of i_Path shows: the page's sentence, and under
// it which file and why; empty for a cancelled load, which needs none.
PictureLoader::PageError PictureLoadMessage(const QString& i_Path, const PictureLoader::Result& i_Loaded);

// What loading i_Path with the result i_Loaded does to io_Setup: its picture
// path and the crop boxes' limits.
PictureChange ApplyLoadedPicture(Setup& io_Setup, const QString& i_Path, const PictureLoader::Result& i_Loaded);

struct ReadOutcome
{
    Setup setup;
    PictureChange pictureChange = PictureChange::Kept;
    QImage picture; // the loaded picture, when pictureChange is Loaded
    // Why the picture was not loaded: Missing also when the file names none.
    // Unless None, the members that depend on the picture (crop, coverings,
    // "All") were not read.
    PictureLoader::Problem problem = PictureLoader::Problem::None;
    // What reading changed of the document that the user must be told, one
    // sentence each: the page shows them before the messages, the batch tool
    // prints them and lists them in the manifest.
    QStringList warnings;
    QStringList messages; // to show, one text each, in order
    // Under the picture's message, the last one when the picture did not
    // load: which file and why (see MessageDetail).
    QString pictureDetail;
};

// What is shown under message i_Index of i_Outcome, or an empty string.
QString MessageDetail(const ReadOutcome& i_Outcome, int i_Index);

// Reads the members of i_Root into i_Current as the page's controls take
// them, one after the other in a fixed order: each value is clamped to its
// control's limits at that moment (the grid's sides limit each other, the
// crop sides too), a radio group takes the last of its buttons read as on,
// and members a file lacks leave their values. The picture is loaded through
// i_Load after the members that do not depend on it; when it is not loaded,
// the rest is not read.
ReadOutcome ReadConfiguration(const QJsonObject& i_Root, const Setup& i_Current, const PictureLoading& i_Load);

} // namespace Covering

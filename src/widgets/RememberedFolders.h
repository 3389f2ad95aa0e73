#pragma once

#include <QString>

class QWidget;

// The folders the user last took pictures from, kept configurations in and
// exported into, kept across runs in the program's settings so that each
// dialog starts where the user last was.
namespace RememberedFolders {

// The settings the program keeps for its user.
constexpr const char* kOrganisation = "Norvane";
constexpr const char* kApplication = "Slicora";

enum class Kind { Pictures, Configurations, Exports };

// The folder last used for i_Kind while it still is a folder; i_Otherwise
// before the first use, or once that folder is gone.
QString StartFolder(Kind i_Kind, const QString& i_Otherwise = QString());
void Remember(Kind i_Kind, const QString& i_Folder);
// The folder of i_File.
void RememberFileFolder(Kind i_Kind, const QString& i_File);

// Asks for a picture to load, starting in the folder last taken from; the
// dialog offers the kinds of picture that load here. Empty when cancelled.
QString AskPictureFile(QWidget* i_Parent);

// Asks for the folder an export of i_Picture's files goes into, starting in
// the one last exported into, else beside the picture; empty when cancelled.
QString AskExportFolder(QWidget* i_Parent, const QString& i_Picture);

} // namespace RememberedFolders

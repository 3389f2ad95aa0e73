#pragma once

#include <QString>

// Whether replacing the folder entry i_Entry would replace the file i_File.
// i_File is followed through links to the file itself; i_Entry is taken as it
// stands, since a link there is replaced, not what it points to. Two names of
// one file (a hard link, another case on a file system that ignores case, a
// folder reached two ways) are the same file. False when either is missing.
bool IsSameFile(const QString& i_File, const QString& i_Entry);

#pragma once

#include <QString>

// Puts i_From in the place of i_To in one step, replacing a file of that name
// if there is one (both in the same folder). Qt's own renames refuse to
// replace, and QSaveFile also forces the data to disk, which an export of
// dozens of large pictures cannot afford file by file.
bool ReplaceFile(const QString& i_From, const QString& i_To);

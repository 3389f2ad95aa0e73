#pragma once

#include <QString>

// Puts i_From in the place of i_To in one step, replacing a file or link of
// that name if there is one (both in the same folder); a link is replaced, not
// followed. Qt's own renames refuse to replace, and QSaveFile also forces the
// data to disk, which an export of dozens of large pictures cannot afford file
// by file. On failure o_Problem, when given, says why.
bool ReplaceFile(const QString& i_From, const QString& i_To, QString* o_Problem = nullptr);

#pragma once

#include <QString>

// The characters a user may give to a part of an output file name (prefix,
// label): letters, digits, underscore, hyphen, full stop and blank.
// The same pattern drives the line edits' validators and the export's check,
// so a name that could leave the chosen folder never reaches the disk.
extern const char* const kFileNamePartPattern;

// The most characters an output filename prefix may have, as its field allows.
constexpr int kPrefixMaxLength = 32;

bool IsValidFileNamePart(const QString& i_Text);

// Why the prefix field's text i_Prefix cannot be used (characters a file name
// part may not have, or more than kPrefixMaxLength of them), as the sentence
// the export tells; empty when it can.
QString PrefixProblem(const QString& i_Prefix);

// The picture file's name without its folder and without everything from its
// first full stop on ("C:/pics/stage.final.jpg" gives "stage"), each control
// character (a newline, a tab, ...) and line or paragraph separator in it
// replaced by "_", so that an output's name stays on one line.
QString PictureBaseName(const QString& i_PicturePath);

// Whether PictureBaseName replaces i_Character.
bool IsControlInName(QChar i_Character);

#pragma once

#include <QString>

// The characters a user may give to a part of an output file name (prefix,
// label): ASCII letters, digits, underscore, hyphen, full stop and blank.
// The same pattern drives the line edits' validators and the export's check,
// so a name that could leave the chosen folder never reaches the disk.
extern const char* const kFileNamePartPattern;

bool IsValidFileNamePart(const QString& i_Text);

// The picture file's name without its folder and without everything from its
// first full stop on ("C:/pics/stage.final.jpg" gives "stage").
QString PictureBaseName(const QString& i_PicturePath);

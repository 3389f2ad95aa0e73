/*
 * Checks typed parts of file names and derives a base name from a picture's path.
 */
#include "shared/FileNames.h"

#include <QFileInfo>
#include <QRegularExpression>

const char* const kFileNamePartPattern = "^$|^[\\w\\-. ]+$";

bool IsValidFileNamePart(const QString& i_Text)
{
    // Compiled once; empty text passes through the pattern's first alternative.
    static const QRegularExpression pattern(QString::fromLatin1(kFileNamePartPattern));
    return pattern.match(i_Text).hasMatch();
}

QString PictureBaseName(const QString& i_PicturePath)
{
    return QFileInfo(i_PicturePath).baseName();
}

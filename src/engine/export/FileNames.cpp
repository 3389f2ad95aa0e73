/*
 * Checks the text a user gives for part of an output file's name, and turns a picture's path into
 * a base name that stays on one line.
 */
#include "engine/export/FileNames.h"

#include <QFileInfo>
#include <QRegularExpression>

// The first alternative accepts an empty text, so a part left blank passes.
const char* const kFileNamePartPattern = "^$|^[\\w\\-. ]+$";

bool IsValidFileNamePart(const QString& i_Text)
{
    // Compiled on the first call and kept for later ones.
    static const QRegularExpression pattern(QString::fromLatin1(kFileNamePartPattern));
    return pattern.match(i_Text).hasMatch();
}

QString PrefixProblem(const QString& i_Prefix)
{
    // Characters are judged before length, so a prefix that breaks both rules is told about its
    // characters.
    if (!IsValidFileNamePart(i_Prefix)) {
        return QStringLiteral("The output filename prefix \"%1\" may only contain letters, digits, underscores, "
                              "hyphens, full stops and blanks. No image was saved.")
            .arg(i_Prefix);
    }
    // Exactly 32 characters still pass; 33 are refused.
    if (i_Prefix.size() > kPrefixMaxLength) {
        return QStringLiteral("The output filename prefix \"%1\" has %2 characters, more than the %3 a prefix may "
                              "have. No image was saved.")
            .arg(i_Prefix)
            .arg(i_Prefix.size())
            .arg(kPrefixMaxLength);
    }
    return QString();
}

QString PictureBaseName(const QString& i_PicturePath)
{
    QString name = QFileInfo(i_PicturePath).baseName();
    for (QChar& character : name) {
        if (IsControlInName(character))
            character = QLatin1Char('_');
    }
    return name;
}

bool IsControlInName(QChar i_Character)
{
    return i_Character.category() == QChar::Other_Control || i_Character.category() == QChar::Separator_Line
        || i_Character.category() == QChar::Separator_Paragraph;
}

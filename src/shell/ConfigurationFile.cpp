/*
 * Converts a set-up between JSON text and object, and completes its file name.
 */
#include "shell/ConfigurationFile.h"

#include <QJsonDocument>

namespace ConfigurationFile {

QString WithDatExtension(const QString& i_FileName)
{
    if (i_FileName.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        return i_FileName;
    return i_FileName + QLatin1String(".dat");
}

QJsonObject ParseRoot(const QByteArray& i_Text)
{
    // Text that fails to parse gives a null document, whose object() is empty, just as for "{}".
    return QJsonDocument::fromJson(i_Text).object();
}

QByteArray Serialize(const QJsonObject& i_Root)
{
    return QJsonDocument(i_Root).toJson(QJsonDocument::Indented);
}

} // namespace ConfigurationFile

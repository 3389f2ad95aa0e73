/*
 * Converts configuration text to a JSON object and back, and settles the file name's extension.
 * ReadFile goes from opening through size and parsing to the type of the root, and the first step
 * that fails sets both the status and the message. ParseRoot only parses and gives no reason for a
 * failure.
 */
#include "engine/configuration/ConfigurationFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace ConfigurationFile {

QString WithDatExtension(const QString& i_FileName)
{
    if (i_FileName.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        return i_FileName;
    return i_FileName + QLatin1String(".dat");
}

QJsonObject ParseRoot(const QByteArray& i_Text)
{
    // Text that fails to parse gives a null document, whose object() is empty.
    return QJsonDocument::fromJson(i_Text).object();
}

QByteArray Serialize(const QJsonObject& i_Root)
{
    return QJsonDocument(i_Root).toJson(QJsonDocument::Indented);
}

// The window's words: they are shown in its message boxes.
static QString Tr(const char* i_Text)
{
    return QCoreApplication::translate("MainWindow", i_Text);
}

ReadStatus ReadFile(const QString& i_FileName, QJsonObject* o_Root, QString* o_Error)
{
    *o_Root = QJsonObject();
    o_Error->clear();
    const QString shown = QDir::toNativeSeparators(i_FileName);

    QFile file(i_FileName);
    // isFile() turns away folders and missing paths before open() is tried.
    if (!QFileInfo(i_FileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        *o_Error = Tr("The configuration file %1 could not be opened.").arg(shown);
        return ReadStatus::CannotOpen;
    }
    // Kept with its placeholder unfilled, as the size is checked both before and after reading.
    const QString tooLarge = Tr("The file %1 is too large to be a configuration file; nothing was loaded.");
    if (file.size() > kMaximumSize) {
        *o_Error = tooLarge.arg(shown);
        return ReadStatus::TooLarge;
    }
    // Read at most the limit even if the file grows meanwhile.
    const QByteArray text = file.read(kMaximumSize + 1);
    // The extra byte asked for reveals a file that grew: 16777217 bytes read is one over the
    // limit.
    if (text.size() > kMaximumSize) {
        *o_Error = tooLarge.arg(shown);
        return ReadStatus::TooLarge;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // In one pass: a file name may hold "%1" itself.
        *o_Error = Tr("The file %1 is not a configuration file: %2 at byte %3.")
                       .arg(shown, parseError.errorString(), QString::number(parseError.offset));
        return ReadStatus::NotAnObject;
    }
    // An array is a valid JSON root too, so it parses without error and is refused here.
    if (!document.isObject()) {
        *o_Error = Tr("The file %1 is not a configuration file: it does not hold a JSON object.").arg(shown);
        return ReadStatus::NotAnObject;
    }
    *o_Root = document.object();
    return ReadStatus::Ok;
}

} // namespace ConfigurationFile

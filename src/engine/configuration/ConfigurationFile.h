#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The file-level rules of a saved set-up, apart from the pages' own members.
namespace ConfigurationFile {

// A set-up is a few kilobytes; anything far larger is not one of ours and is
// refused before it is read, so a stray file cannot exhaust memory.
constexpr qint64 kMaximumSize = 16 * 1024 * 1024;

// Appends ".dat" unless the name already ends with it, in any case.
QString WithDatExtension(const QString& i_FileName);

// The root object of a document; empty when the text is not JSON or its root
// is not an object.
QJsonObject ParseRoot(const QByteArray& i_Text);

// The indented, key-ordered text written to disk.
QByteArray Serialize(const QJsonObject& i_Root);

enum class ReadStatus {
    Ok,
    CannotOpen,  // missing, not a regular file, or unreadable
    TooLarge,    // larger than kMaximumSize; left unread
    NotAnObject, // read, but not JSON or its root is not an object
};

// Reads the set-up file i_FileName. o_Root receives the root object, an empty
// one unless the status is Ok. o_Error receives a sentence for the user for
// every other status (naming the file), so the window and the batch exporter
// refuse a file with the same words.
ReadStatus ReadFile(const QString& i_FileName, QJsonObject* o_Root, QString* o_Error);

} // namespace ConfigurationFile

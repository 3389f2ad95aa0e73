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

} // namespace ConfigurationFile

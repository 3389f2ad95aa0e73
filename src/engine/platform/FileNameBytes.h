#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File names as the file system holds them: bytes, mostly but not always
// UTF-8. Qt decodes the bytes that are not UTF-8 into U+FFFD, and a name
// decoded so names no file any more. These decode every byte that is not
// part of UTF-8 into a code unit of its own (0xDC00 plus the byte, a lone
// surrogate, which no decoded text holds) and encode it back into that byte,
// so that any name the file system holds comes back to the same bytes. Every
// name given by the user (the command line) or read from a folder is
// decoded, and every one handed to the system encoded, here.
QString FileNameFromBytes(const QByteArray& i_Bytes);
QByteArray FileNameBytes(const QString& i_Name);

// The arguments of the command line, as the system gave them, decoded.
QStringList ArgumentsFromBytes(int i_Count, char** i_Arguments);

// i_Path with every character that would break a line of text or hide in it
// written as an escape, so that a path printed on a line of its own stays on
// it and says what it holds: a control character as \n, \r, \t or \xHH, a
// byte that is not UTF-8 as \xHH, a line or paragraph separator and the
// invisible format characters (direction marks and overrides, zero-width
// joiners) as \uHHHH. A path without them is returned as it is.
QString PrintableFileName(const QString& i_Path);

// Whether i_Character is one PrintableFileName() escapes.
bool IsUnprintableInName(QChar i_Character);

// i_Path made absolute against the current folder, and cleaned.
QString AbsoluteFileName(const QString& i_Path);

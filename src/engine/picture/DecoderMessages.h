#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the picture decoders complain about while a picture loads. Qt's
// plugins pass libjpeg's messages and libpng's warnings on as Qt warnings;
// libpng prints its errors itself on standard error, as Qt gives it no
// function of its own for them. While an object of this class lives, the Qt
// warnings and libpng's lines of its thread are kept instead of reaching the
// terminal: they become the reason of a load that fails, and are dropped when
// it succeeds. Everything else passes as before.
class DecoderMessages
{
public:
    DecoderMessages();
    ~DecoderMessages();
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    // What the decoders said, for the user: their errors when they named any
    // (libpng's warnings before an error are about other chunks), each once,
    // in quotes, without the library's prefix; empty when they said nothing.
    QString cause() const;

    // Keeps i_Message when the current thread has an object of this class;
    // returns whether it did.
    static bool Keep(const QString& i_Message);
    // What of i_Written, written on standard error, passes on: all of it,
    // but libpng's lines when the current thread has an object of this class.
    static QByteArray KeepWritten(const QByteArray& i_Written);

private:
    DecoderMessages* m_Outer;
    QStringList m_Messages;
    QByteArray m_Line;      // the line being written on standard error, until its end
    bool m_Passing = false; // that line is not libpng's and passes on
};

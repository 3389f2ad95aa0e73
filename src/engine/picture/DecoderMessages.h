#pragma once

#include <QString>
#include <QStringList>

// What the picture decoders complain about while a picture loads. Qt's
// plugins pass libjpeg's messages and libpng's warnings on as Qt warnings;
// libpng prints its errors itself on standard error, as Qt gives it no
// function of its own for them. While an object of this class lives, both
// are kept for its thread instead of reaching the terminal: they become the
// reason of a load that fails, and are dropped when it succeeds. Other
// threads' messages pass as before.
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

    // Keep i_Message, or i_Size bytes written on standard error, when the
    // current thread has an object of this class; return whether they did.
    static bool Keep(const QString& i_Message);
    static bool KeepWritten(const char* i_Data, qint64 i_Size);

private:
    DecoderMessages* m_Outer;
    QStringList m_Messages;
    QByteArray m_Line; // written on standard error so far, without its end
};

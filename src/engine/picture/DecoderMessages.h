#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// What the picture decoders complain about while a picture loads. Qt's
// plugins pass libjpeg's messages, libpng's warnings and their own on as Qt
// warnings; libpng and libtiff print their errors (libtiff its warnings too)
// themselves on standard error, as Qt gives them no function of their own for
// them. While an object of this class lives, the Qt warnings and the
// libraries' lines of its thread are kept instead of reaching the terminal:
// they become the reason of a load that fails, or that the decoder finished
// over missing or corrupt pixel data, and are dropped when it succeeds.
// Everything else passes as before.
class DecoderMessages
{
public:
    DecoderMessages();
    ~DecoderMessages();
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    // From now on every line this thread writes on standard error is a
    // decoder's, not only libpng's: for a decoder (libtiff) whose lines have
    // no prefix of their own.
    void keepEveryLine();

    // What the decoders said, for the user: their errors when they named any
    // (warnings before an error are about other parts of the file), else
    // what they said but notes that change nothing (about a colour profile
    // they could not read, about ancillary chunks or tags); each once, in
    // quotes, without the library's prefix; empty when they said nothing.
    QString cause() const;
    // What they said of missing or corrupt pixel data, in the same words: a
    // decoder that reports it still gives a picture, with the missing part
    // in grey or black. Empty when they said nothing of the kind.
    QString damage() const;

    // Keeps i_Message, of the logging category i_Category (nullptr or "default"
    // for none), when the current thread has an object of this class; returns
    // whether it did.
    static bool Keep(const QString& i_Message, const char* i_Category = nullptr);
    // What of i_Written, written on standard error, passes on: all of it,
    // but the decoders' lines when the current thread has an object of this
    // class.
    static QByteArray KeepWritten(const QByteArray& i_Written);

private:
    enum class Kind {
        Error,  // the decoder stops
        Damage, // pixel data missing or corrupt, filled in
        Note,   // changes nothing of the pixels
        Other,
    };
    struct Message
    {
        QString text; // without the library's prefix
        Kind kind;
    };

    void keepLine(const QByteArray& i_Line);
    // The first few of each kind are kept.
    void append(const Message& i_Message);
    QString quoted(Kind i_First, Kind i_Second) const;

    DecoderMessages* m_Outer;
    QVector<Message> m_Messages;
    QByteArray m_Line;      // the line being written on standard error, until its end
    bool m_Passing = false; // that line is not a decoder's and passes on
    bool m_EveryLine = false;
};

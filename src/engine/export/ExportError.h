#pragma once

#include <QString>

// Why one part of an export failed, from the folder writer, the encoder, a
// sink or the frames' source alike: what it was about and the system's own
// words. A default-constructed error is no error.
struct ExportError
{
    enum class Kind {
        None,
        Write,  // a file could not be written: path and reason
        Memory, // an image could not be allocated: path of the file it was for
        Source, // a source frame could not be read or does not fit: path, frame and reason
    };

    Kind kind = Kind::None;
    QString path;
    QString reason; // the system's words, such as "No space left on device"
    int frame = -1; // the source frame's number, for Source

    static ExportError Write(const QString& i_Path, const QString& i_Reason);
    static ExportError Memory(const QString& i_Path);
    static ExportError Source(const QString& i_Path, int i_Frame, const QString& i_Reason);

    bool failed() const { return kind != Kind::None; }
    // The sentence a Source error is told with.
    QString sourceText() const;
};

#include "engine/picture/DecoderMessages.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#if defined(__GLIBC__)
#include <unistd.h>
#endif

namespace {

thread_local DecoderMessages* t_Current = nullptr;
std::atomic<QtMessageHandler> s_OtherHandler{nullptr};

// A decoder can complain about every row; the first few of each kind say
// what is wrong.
constexpr int kKeptMessages = 8;
constexpr int kKeptLineBytes = 1024;

const char kLibpngPrefix[] = "libpng ";
constexpr int kLibpngPrefixSize = int(sizeof(kLibpngPrefix)) - 1;
const QLatin1String kLibpngError("libpng error: ");
const QLatin1String kLibpngWarning("libpng warning: ");

// libjpeg's warnings of pixel data it could not decode and filled in. Its
// others change no pixel: bytes after the last scan's data before the end of
// the picture (which some cameras write), a progression sequence out of
// order, an unknown JFIF revision. libjpeg tells only the first warning of a
// picture.
bool isJpegDamage(const QString& i_Text)
{
    if (i_Text.startsWith(QLatin1String("Corrupt JPEG data: ")))
        return !i_Text.contains(QLatin1String("extraneous bytes before marker 0xd9"))
            && !i_Text.contains(QLatin1String("bad ICC marker"));
    return i_Text.startsWith(QLatin1String("Premature end of JPEG file"));
}

// Qt's readers tell some of their troubles as debug messages ("QPngHandler:
// Failed to parse ICC profile"); other debug output, such as that of Qt's
// plugin loader on the first load, passes.
bool isReaderDebugMessage(const QMessageLogContext& i_Context, const QString& i_Message)
{
    static const QRegularExpression handler(QStringLiteral("^Q\\w*Handler\\b"));
    return qstrcmp(i_Context.category, "qt.gui.icc") == 0 || handler.match(i_Message).hasMatch();
}

void keepQtWarnings(QtMsgType i_Type, const QMessageLogContext& i_Context, const QString& i_Message)
{
    const bool decoders = i_Type == QtWarningMsg || i_Type == QtCriticalMsg
        || ((i_Type == QtDebugMsg || i_Type == QtInfoMsg) && isReaderDebugMessage(i_Context, i_Message));
    if (decoders && DecoderMessages::Keep(i_Message, i_Context.category))
        return;
    if (const QtMessageHandler other = s_OtherHandler.load()) {
        other(i_Type, i_Context, i_Message);
        return;
    }
    // Only in the moment before the handler it replaced is known.
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(i_Type, i_Context, i_Message)));
}

#if defined(__GLIBC__)
bool writeThrough(const char* i_Data, size_t i_Size)
{
    size_t written = 0;
    while (written < i_Size) {
        const ssize_t n = ::write(STDERR_FILENO, i_Data + written, i_Size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += size_t(n);
    }
    return true;
}

ssize_t writeStandardError(void*, const char* i_Data, size_t i_Size)
{
    const QByteArray passed = DecoderMessages::KeepWritten(QByteArray::fromRawData(i_Data, int(i_Size)));
    return writeThrough(passed.constData(), size_t(passed.size())) ? ssize_t(i_Size) : -1;
}

// libpng prints its errors with fprintf on stderr. The process's standard
// error stream is replaced (glibc lets a program set stderr) by one that
// writes to the same file descriptor at once, as the unbuffered stream before
// it did, except libpng's lines in a thread that keeps decoder messages.
// Whatever writes to the file descriptor itself is not touched.
void routeStandardError()
{
    cookie_io_functions_t functions{};
    functions.write = writeStandardError;
    FILE* stream = fopencookie(nullptr, "w", functions);
    if (!stream)
        return;
    std::setvbuf(stream, nullptr, _IONBF, 0);
    std::fflush(stderr);
    stderr = stream;
}
#endif

void install()
{
    // Once for the process, in front of whatever handler there is then.
    static std::once_flag installed;
    std::call_once(installed, [] {
#if defined(__GLIBC__)
        routeStandardError();
#endif
        s_OtherHandler.store(qInstallMessageHandler(keepQtWarnings));
    });
}

} // namespace

DecoderMessages::DecoderMessages()
    : m_Outer(t_Current)
{
    install();
    t_Current = this;
}

DecoderMessages::~DecoderMessages()
{
    t_Current = m_Outer;
#if defined(__GLIBC__)
    // The start of a line that was not a decoder's, and no line end came.
    if (!m_Line.isEmpty() && !m_EveryLine && !m_Line.startsWith(kLibpngPrefix))
        writeThrough(m_Line.constData(), size_t(m_Line.size()));
#endif
}

void DecoderMessages::keepEveryLine()
{
    m_EveryLine = true;
}

bool DecoderMessages::Keep(const QString& i_Message, const char* i_Category)
{
    DecoderMessages* current = t_Current;
    if (!current)
        return false;
    Message message{i_Message, Kind::Other};
    if (message.text.startsWith(kLibpngError)) {
        message.text.remove(0, kLibpngError.size());
        message.kind = Kind::Error;
    } else if (message.text.startsWith(kLibpngWarning)) {
        // About ancillary chunks; libpng's errors stop the picture.
        message.text.remove(0, kLibpngWarning.size());
        message.kind = Kind::Note;
    } else if (qstrcmp(i_Category, "qt.gui.icc") == 0
               || message.text.startsWith(QLatin1String("QPngHandler: Failed to parse ICC profile"))) {
        // A profile Qt cannot read is left out: the picture is taken as sRGB.
        message.kind = Kind::Note;
    } else if (isJpegDamage(message.text)) {
        message.kind = Kind::Damage;
    }
    current->append(message);
    return true;
}

void DecoderMessages::append(const Message& i_Message)
{
    const auto ofKind = std::count_if(m_Messages.cbegin(), m_Messages.cend(),
                                      [&](const Message& i_Kept) { return i_Kept.kind == i_Message.kind; });
    if (ofKind < kKeptMessages)
        m_Messages.append(i_Message);
}

void DecoderMessages::keepLine(const QByteArray& i_Line)
{
    const QString line = QString::fromLocal8Bit(i_Line);
    if (!m_EveryLine || line.startsWith(QLatin1String(kLibpngPrefix))) {
        Keep(line);
        return;
    }
    // libtiff's: "Function: text." for an error, "Function: Warning, text."
    // for a warning (an unknown tag, for instance), which changes nothing.
    QString text = line;
    const int colon = text.indexOf(QLatin1String(": "));
    if (colon > 0 && !text.left(colon).contains(QLatin1Char(' ')))
        text.remove(0, colon + 2);
    const QLatin1String warning("Warning, ");
    const bool isWarning = text.startsWith(warning);
    if (isWarning)
        text.remove(0, warning.size());
    append(Message{text, isWarning ? Kind::Note : Kind::Error});
}

QByteArray DecoderMessages::KeepWritten(const QByteArray& i_Written)
{
    DecoderMessages* current = t_Current;
    if (!current)
        return i_Written;
    // Whole lines are kept: the libraries write a message and its line end
    // apart.
    QByteArray passed;
    for (const char c : i_Written) {
        if (current->m_Passing) {
            passed.append(c);
            current->m_Passing = c != '\n';
            continue;
        }
        if (c == '\n') {
            if (current->m_EveryLine || current->m_Line.startsWith(kLibpngPrefix))
                current->keepLine(current->m_Line);
            else
                passed.append(current->m_Line + '\n');
            current->m_Line.clear();
            continue;
        }
        if (current->m_Line.size() < kKeptLineBytes)
            current->m_Line.append(c);
        if (!current->m_EveryLine && current->m_Line.size() == kLibpngPrefixSize
            && !current->m_Line.startsWith(kLibpngPrefix)) {
            passed.append(current->m_Line);
            current->m_Line.clear();
            current->m_Passing = true;
        }
    }
    return passed;
}

QString DecoderMessages::quoted(Kind i_First, Kind i_Second) const
{
    QStringList said;
    for (const Message& kept : m_Messages) {
        if (kept.kind != i_First && kept.kind != i_Second)
            continue;
        // A file's bytes can stand in a decoder's words.
        QString message = kept.text;
        for (QChar& c : message) {
            if (!c.isPrint())
                c = QLatin1Char(' ');
        }
        message = message.simplified().left(200);
        while (message.endsWith(QLatin1Char('.')))
            message.chop(1);
        const QString quoted = QLatin1Char('"') + message + QLatin1Char('"');
        if (!message.isEmpty() && !said.contains(quoted) && said.size() < 3)
            said.append(quoted);
    }
    return said.join(QStringLiteral(", "));
}

QString DecoderMessages::cause() const
{
    const bool hasErrors = std::any_of(m_Messages.cbegin(), m_Messages.cend(),
                                       [](const Message& i_Kept) { return i_Kept.kind == Kind::Error; });
    return hasErrors ? quoted(Kind::Error, Kind::Error) : quoted(Kind::Damage, Kind::Other);
}

QString DecoderMessages::damage() const
{
    return quoted(Kind::Damage, Kind::Damage);
}

#include "engine/picture/DecoderMessages.h"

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

// A decoder can complain about every row; the first few say what is wrong.
constexpr int kKeptMessages = 8;
constexpr int kKeptLineBytes = 1024;

const char kLibpngPrefix[] = "libpng ";
constexpr int kLibpngPrefixSize = int(sizeof(kLibpngPrefix)) - 1;

void keepQtWarnings(QtMsgType i_Type, const QMessageLogContext& i_Context, const QString& i_Message)
{
    if ((i_Type == QtWarningMsg || i_Type == QtCriticalMsg) && DecoderMessages::Keep(i_Message))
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
    // The start of a line that was not libpng's, and no line end came.
    if (!m_Line.isEmpty() && !m_Line.startsWith(kLibpngPrefix))
        writeThrough(m_Line.constData(), size_t(m_Line.size()));
#endif
}

bool DecoderMessages::Keep(const QString& i_Message)
{
    DecoderMessages* current = t_Current;
    if (!current)
        return false;
    if (current->m_Messages.size() < kKeptMessages)
        current->m_Messages.append(i_Message);
    return true;
}

QByteArray DecoderMessages::KeepWritten(const QByteArray& i_Written)
{
    DecoderMessages* current = t_Current;
    if (!current)
        return i_Written;
    // Whole lines are kept: libpng writes a message and its line end apart.
    QByteArray passed;
    for (const char c : i_Written) {
        if (current->m_Passing) {
            passed.append(c);
            current->m_Passing = c != '\n';
            continue;
        }
        if (c == '\n') {
            if (current->m_Line.startsWith(kLibpngPrefix))
                Keep(QString::fromLocal8Bit(current->m_Line));
            else
                passed.append(current->m_Line + '\n');
            current->m_Line.clear();
            continue;
        }
        if (current->m_Line.size() < kKeptLineBytes)
            current->m_Line.append(c);
        if (current->m_Line.size() == kLibpngPrefixSize && !current->m_Line.startsWith(kLibpngPrefix)) {
            passed.append(current->m_Line);
            current->m_Line.clear();
            current->m_Passing = true;
        }
    }
    return passed;
}

QString DecoderMessages::cause() const
{
    const QLatin1String errorPrefix("libpng error: ");
    const QLatin1String warningPrefix("libpng warning: ");
    const bool hasErrors = std::any_of(m_Messages.cbegin(), m_Messages.cend(),
                                       [&](const QString& i_Message) { return i_Message.startsWith(errorPrefix); });
    QStringList said;
    for (QString message : m_Messages) {
        if (hasErrors && !message.startsWith(errorPrefix))
            continue;
        if (message.startsWith(errorPrefix))
            message.remove(0, errorPrefix.size());
        else if (message.startsWith(warningPrefix))
            message.remove(0, warningPrefix.size());
        // A file's bytes can stand in a decoder's words.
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

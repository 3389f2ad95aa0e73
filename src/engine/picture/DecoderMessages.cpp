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
// The process's standard error stream, replaced (glibc lets a program set
// stderr) by one that writes to the same file descriptor at once, as the
// unbuffered stream before it did, except what a thread that keeps decoder
// messages writes. Writers of the file descriptor itself are not touched.
ssize_t writeStandardError(void*, const char* i_Data, size_t i_Size);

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

#if defined(__GLIBC__)
namespace {
ssize_t writeStandardError(void*, const char* i_Data, size_t i_Size)
{
    if (DecoderMessages::KeepWritten(i_Data, qint64(i_Size)))
        return ssize_t(i_Size);
    size_t written = 0;
    while (written < i_Size) {
        const ssize_t n = ::write(STDERR_FILENO, i_Data + written, i_Size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return written > 0 ? ssize_t(written) : -1;
        written += size_t(n);
    }
    return ssize_t(written);
}
} // namespace
#endif

DecoderMessages::DecoderMessages()
    : m_Outer(t_Current)
{
    install();
    t_Current = this;
}

DecoderMessages::~DecoderMessages()
{
    t_Current = m_Outer;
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

bool DecoderMessages::KeepWritten(const char* i_Data, qint64 i_Size)
{
    DecoderMessages* current = t_Current;
    if (!current)
        return false;
    // libpng writes a message and its line end apart.
    for (qint64 i = 0; i < i_Size; ++i) {
        if (i_Data[i] == '\n') {
            Keep(QString::fromLocal8Bit(current->m_Line));
            current->m_Line.clear();
        } else if (current->m_Line.size() < kKeptLineBytes) {
            current->m_Line.append(i_Data[i]);
        }
    }
    return true;
}

QString DecoderMessages::cause() const
{
    QStringList messages = m_Messages;
    if (!m_Line.isEmpty())
        messages.append(QString::fromLocal8Bit(m_Line));
    const QLatin1String errorPrefix("libpng error: ");
    const QLatin1String warningPrefix("libpng warning: ");
    const bool hasErrors = std::any_of(messages.cbegin(), messages.cend(),
                                       [&](const QString& i_Message) { return i_Message.startsWith(errorPrefix); });
    QStringList said;
    for (QString message : qAsConst(messages)) {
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

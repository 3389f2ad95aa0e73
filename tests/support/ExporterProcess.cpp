/*
 * Runs the exporter as a child process without display settings, its error stream and, on request,
 * its output attached to a pseudo-terminal. The constructor opens the terminal and keeps the
 * controlling side; setupChildProcess opens the other side by name in the child and puts it over
 * the standard streams. terminalText drains the controlling side into a buffer kept for the
 * object's life, and finish adds that text to what came through the pipes. A start method has to
 * come before signalRunning or finish.
 */
#include "support/ExporterProcess.h"

#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace TestSupport {

ExporterProcess::ExporterProcess(bool i_OnTerminal, bool i_OutputOnTerminal)
    : m_OutputOnTerminal(i_OnTerminal && i_OutputOnTerminal)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        environment.remove(QLatin1String(name));
    setProcessEnvironment(environment);
    if (!i_OnTerminal)
        return;
    m_Terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_Terminal >= 0 && grantpt(m_Terminal) == 0 && unlockpt(m_Terminal) == 0) {
        // ptsname returns a buffer that later calls reuse, hence the copy. An empty name tells
        // setupChildProcess to leave the streams alone.
        m_TerminalName = ptsname(m_Terminal);
        // With nothing waiting, a read then fails at once instead of blocking terminalText.
        fcntl(m_Terminal, F_SETFL, fcntl(m_Terminal, F_GETFL) | O_NONBLOCK);
    }
}

ExporterProcess::~ExporterProcess()
{
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished();
    }
    if (m_Terminal >= 0)
        ::close(m_Terminal);
}

void ExporterProcess::start(const QStringList& i_Arguments)
{
    QProcess::start(QStringLiteral(SLICORA_EXPORT_PROGRAM), i_Arguments);
    waitForStarted();
}

void ExporterProcess::startWrapped(const QString& i_Wrapper, const QStringList& i_WrapperArguments,
                                   const QStringList& i_Arguments)
{
    QProcess::start(i_Wrapper, i_WrapperArguments + QStringList{QStringLiteral(SLICORA_EXPORT_PROGRAM)} + i_Arguments);
    waitForStarted();
}

void ExporterProcess::setupChildProcess()
{
    // Between fork and exec: only system calls.
    if (m_TerminalName.isEmpty())
        return;
    const int terminal = ::open(m_TerminalName.constData(), O_RDWR | O_NOCTTY);
    if (terminal >= 0) {
        ::dup2(terminal, STDERR_FILENO);
        if (m_OutputOnTerminal)
            ::dup2(terminal, STDOUT_FILENO);
        ::close(terminal);
    }
}

bool ExporterProcess::signalRunning(int i_Signal)
{
    // A process id of 0 would signal the test's whole process group.
    const qint64 id = processId();
    return state() == QProcess::Running && id > 0 && ::kill(pid_t(id), i_Signal) == 0;
}

QString ExporterProcess::terminalText()
{
    char buffer[4096];
    for (;;) {
        const ssize_t count = m_Terminal >= 0 ? ::read(m_Terminal, buffer, sizeof buffer) : -1;
        if (count <= 0)
            break;
        m_TerminalBytes.append(buffer, int(count));
    }
    // Decoding starts from the first byte again, so a character split between two reads comes out
    // whole.
    return QString::fromLocal8Bit(m_TerminalBytes);
}

ExporterRun ExporterProcess::finish()
{
    ExporterRun run;
    if (!waitForFinished(120000)) {
        kill();
        waitForFinished();
        run.err = QStringLiteral("the program did not finish");
        return run;
    }
    // After a crash exit on Unix, QProcess gives the signal's number as the exit code: SIGTERM
    // sets signal to 15 and leaves exitCode at -1.
    if (exitStatus() == QProcess::NormalExit)
        run.exitCode = exitCode();
    else
        run.signal = exitCode();
    run.out = QString::fromLocal8Bit(readAllStandardOutput());
    run.err = QString::fromLocal8Bit(readAllStandardError()) + terminalText();
    return run;
}

ExporterRun RunExporter(const QStringList& i_Arguments)
{
    ExporterProcess process;
    process.start(i_Arguments);
    return process.finish();
}

} // namespace TestSupport

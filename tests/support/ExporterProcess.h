#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// What one run of slicora-export did.
struct ExporterRun
{
    int exitCode = -1; // -1 when it did not end normally
    int signal = 0;    // the signal that ended it, if one did
    QString out;
    QString err;
};

// slicora-export as a user without a desktop session starts it: no platform
// chosen, no display, no runtime folder.
class ExporterProcess : public QProcess
{
    Q_OBJECT

public:
    // With i_OnTerminal, the error stream is a terminal that the test reads
    // through terminalText(), so the progress line is drawn there; with
    // i_OutputOnTerminal too, the output stream is that terminal as well, so
    // the order of both shows.
    explicit ExporterProcess(bool i_OnTerminal = false, bool i_OutputOnTerminal = false);
    ~ExporterProcess() override;

    void start(const QStringList& i_Arguments);
    // Starts i_Wrapper with i_WrapperArguments, then the program and
    // i_Arguments, as further arguments (unshare, for instance).
    void startWrapped(const QString& i_Wrapper, const QStringList& i_WrapperArguments, const QStringList& i_Arguments);
    // Sends i_Signal to the program while it runs; false once it has ended.
    bool signalRunning(int i_Signal);
    // Everything drawn on the terminal so far, carriage returns as they came.
    QString terminalText();
    // Waits for the end and collects what it printed.
    ExporterRun finish();

protected:
    void setupChildProcess() override;

private:
    int m_Terminal = -1; // the terminal's controlling side, read by the test
    bool m_OutputOnTerminal = false;
    QByteArray m_TerminalName;
    QByteArray m_TerminalBytes;
};

// Runs slicora-export with i_Arguments to its end.
ExporterRun RunExporter(const QStringList& i_Arguments);

} // namespace TestSupport

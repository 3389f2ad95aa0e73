#pragma once

#include <QString>

#include <cstdio>

namespace BatchExport {

// One line of progress on a terminal, redrawn in place; does nothing when the
// stream is a file or a pipe, so logs hold only the real output.
class TerminalProgress
{
public:
    explicit TerminalProgress(std::FILE* i_Stream);
    ~TerminalProgress();

    void show(const QString& i_Text);
    // Removes the line, before other output is printed on the terminal.
    void clear();

private:
    std::FILE* m_Stream;
    bool m_Enabled;
    int m_Shown = 0;
    QString m_Text; // shown, while m_Shown is not 0
};

} // namespace BatchExport

#include "cli/TerminalProgress.h"

#include "engine/platform/Terminal.h"

namespace BatchExport {

TerminalProgress::TerminalProgress(std::FILE* i_Stream)
    : m_Stream(i_Stream)
    , m_Enabled(IsTerminal(i_Stream))
{
}

TerminalProgress::~TerminalProgress()
{
    clear();
}

void TerminalProgress::show(const QString& i_Text)
{
    if (!m_Enabled || (m_Shown > 0 && i_Text == m_Text))
        return;
    m_Text = i_Text;
    // Blanks over what is left of a longer line: no escape sequences, which
    // not every console understands.
    const QByteArray text = i_Text.toLocal8Bit();
    const int padding = qMax(0, m_Shown - int(text.size()));
    std::fprintf(m_Stream, "\r%s%*s", text.constData(), padding, "");
    std::fflush(m_Stream);
    m_Shown = int(text.size());
}

void TerminalProgress::clear()
{
    if (!m_Enabled || m_Shown == 0)
        return;
    std::fprintf(m_Stream, "\r%*s\r", m_Shown, "");
    std::fflush(m_Stream);
    m_Shown = 0;
}

} // namespace BatchExport

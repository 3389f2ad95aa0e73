#include "support/OpenGate.h"

#include <QFile>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

OpenGate::OpenGate(const QString& i_Path)
{
    // The kernel tells the lease holder about a waiting open with SIGIO,
    // which would end the process.
    m_PreviousHandler = std::signal(SIGIO, SIG_IGN);
    m_Descriptor = ::open(QFile::encodeName(i_Path).constData(), O_RDWR | O_CLOEXEC);
    if (m_Descriptor >= 0 && ::fcntl(m_Descriptor, F_SETLEASE, F_WRLCK) != 0) {
        ::close(m_Descriptor);
        m_Descriptor = -1;
    }
}

OpenGate::~OpenGate()
{
    release();
    std::signal(SIGIO, m_PreviousHandler);
}

bool OpenGate::isWaitedFor() const
{
    // While an open waits, the lease reads as what it is being broken to.
    return m_Descriptor >= 0 && ::fcntl(m_Descriptor, F_GETLEASE) != F_WRLCK;
}

void OpenGate::release()
{
    if (m_Descriptor < 0)
        return;
    ::fcntl(m_Descriptor, F_SETLEASE, F_UNLCK);
    ::close(m_Descriptor);
    m_Descriptor = -1;
}

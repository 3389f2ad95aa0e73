/*
 * Holds the lock from a child process whose standard input is the switch: while it stays open, cat
 * waits and flock keeps the lock. The constructor only starts the child, so a test must see
 * waitUntilLocked() return true before it counts on the lock.
 */
#include "support/LockHolder.h"

#include "engine/export/ExportFolder.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

namespace TestSupport {

LockHolder::LockHolder(const QString& i_Folder)
{
    // It says so once it holds the lock, then holds it until its input ends.
    m_Process.start(QStringLiteral("flock"),
                    {QDir(i_Folder).filePath(QLatin1String(ExportFolder::kLockFileName)), QStringLiteral("-c"),
                     QStringLiteral("echo locked; exec cat")});
}

LockHolder::~LockHolder()
{
    release();
}

bool LockHolder::waitUntilLocked()
{
    while (!m_Process.canReadLine()) {
        // Also false, without the full wait, when the child ends before it has printed a line.
        if (!m_Process.waitForReadyRead(60000))
            return false;
    }
    return m_Process.readLine() == "locked\n";
}

QString LockHolder::holderText() const
{
    const passwd* user = ::getpwuid(::getuid());
    return QStringLiteral("process %1 (flock) of user %2")
        .arg(m_Process.processId())
        .arg(user ? QString::fromLocal8Bit(user->pw_name) : QString::number(::getuid()));
}

void LockHolder::release()
{
    if (m_Process.state() == QProcess::NotRunning)
        return;
    m_Process.closeWriteChannel();
    m_Process.waitForFinished();
}

} // namespace TestSupport

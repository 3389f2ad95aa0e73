#pragma once

#include <QProcess>
#include <QString>

namespace TestSupport {

// Another process holding an export folder's lock, as a running export
// would: flock(1) on the folder's lock file, until release().
class LockHolder
{
public:
    explicit LockHolder(const QString& i_Folder);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Waits until the lock is held; false if it never was.
    bool waitUntilLocked();
    // The holder as an export waiting for it names it: "process 4242
    // (flock) of user root".
    QString holderText() const;
    void release();

private:
    QProcess m_Process;
};

} // namespace TestSupport

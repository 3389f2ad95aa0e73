#pragma once

#include <QString>

#include <memory>

class FolderHandle;

// An advisory lock held through a lock file of the program's own, so that two
// exports never write into one folder at the same time. The lock belongs to an
// open file, so the system drops it when the process ends however it ends: a
// killed export leaves no lock behind, only at most the empty file, which the
// next export takes over.
class FolderLock
{
public:
    enum class Attempt {
        Locked,      // held until unlock() or destruction
        Busy,        // another holder has it; try again later
        Unsupported, // the file system keeps no locks; nothing is held
        Foreign,     // a link, folder or other special file has the lock file's name
        Failed,      // the lock file cannot be made or opened; o_Problem says why
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Tries once, without waiting, on the file i_Name of i_Folder, which is
    // created if missing; a link, folder or other special file of that name
    // is refused, never followed. Where another holder has it (Busy),
    // o_Holder, when given, receives who that is as the system tells it
    // (HolderText), or nothing.
    Attempt tryLock(const FolderHandle& i_Folder, const QString& i_Name, QString* o_Problem,
                    QString* o_Holder = nullptr);
    // The same for the lock file i_LockFile, a path.
    Attempt tryLock(const QString& i_LockFile, QString* o_Problem);
    // Removes the lock file (still held, so no one else can be using it) and
    // releases the lock.
    void unlock();

private:
#ifdef _WIN32
    void* m_Handle = nullptr;
#else
    int m_Descriptor = -1;
    int m_Folder = -1; // the lock file's folder, held as long as the lock
#endif
    QString m_Name;
};

// Who holds the flock(2) lock of the file of i_Device and i_Inode, where
// /proc/locks says: "process 4242 (slicora-export) of user bob", the name and
// the user left out where they cannot be read; empty where nothing says.
// i_Locks: the text of /proc/locks; i_Proc: where the processes are listed.
QString HolderText(qint64 i_Device, qint64 i_Inode, const QByteArray& i_Locks,
                   const QString& i_Proc = QStringLiteral("/proc"));

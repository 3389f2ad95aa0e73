#pragma once

#include <QString>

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

    // Tries once, without waiting. i_LockFile is created if missing; a link,
    // folder or other special file of that name is refused, never followed.
    Attempt tryLock(const QString& i_LockFile, QString* o_Problem);
    // Removes the lock file (still held, so no one else can be using it) and
    // releases the lock.
    void unlock();

private:
#ifdef _WIN32
    void* m_Handle = nullptr;
#else
    int m_Descriptor = -1;
#endif
    QString m_Path;
};

#include "engine/platform/FolderLock.h"

#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

FolderLock::~FolderLock()
{
    unlock();
}

#ifdef _WIN32

FolderLock::Attempt FolderLock::tryLock(const QString& i_LockFile, QString* o_Problem)
{
    unlock();
    // A handle opened without sharing is the lock; the file goes with it.
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(i_LockFile.utf16()), GENERIC_READ | DELETE, 0, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED)
            return Attempt::Busy;
        if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(i_LockFile.utf16())) & FILE_ATTRIBUTE_DIRECTORY)
            return Attempt::Foreign;
        *o_Problem = QStringLiteral("error %1").arg(error);
        return Attempt::Failed;
    }
    m_Handle = handle;
    m_Path = i_LockFile;
    return Attempt::Locked;
}

void FolderLock::unlock()
{
    if (m_Handle)
        CloseHandle(static_cast<HANDLE>(m_Handle));
    m_Handle = nullptr;
    m_Path.clear();
}

#else

namespace {

QString ErrorText(int i_Error)
{
    return QString::fromLocal8Bit(std::strerror(i_Error));
}

bool SameInode(const struct stat& i_A, const struct stat& i_B)
{
    return i_A.st_dev == i_B.st_dev && i_A.st_ino == i_B.st_ino;
}

} // namespace

FolderLock::Attempt FolderLock::tryLock(const QString& i_LockFile, QString* o_Problem)
{
    unlock();
    const QByteArray path = QFile::encodeName(i_LockFile);
    // Each pass opens the lock file that is there now: the one another export
    // held may have been removed by it meanwhile.
    for (;;) {
        // NFS locks need a file open for writing; another user's lock file
        // in a shared folder may be readable only, which locks everywhere
        // else. Non-blocking keeps a planted pipe from stopping the export.
        const int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int descriptor = ::open(path.constData(), O_RDWR | flags, 0666);
        if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            descriptor = ::open(path.constData(), O_RDONLY | flags, 0666);
        if (descriptor < 0) {
            if (errno == ELOOP || errno == EISDIR)
                return Attempt::Foreign;
            *o_Problem = ErrorText(errno);
            return Attempt::Failed;
        }
        struct stat opened {};
        if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(descriptor);
            return Attempt::Foreign;
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor);
            if (error == EWOULDBLOCK || error == EINTR)
                return Attempt::Busy;
            // EBADF: NFS refuses a read-only file the lock.
            if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EBADF)
                return Attempt::Unsupported;
            *o_Problem = ErrorText(error);
            return Attempt::Failed;
        }
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0 || !SameInode(opened, named)) {
            ::close(descriptor);
            continue;
        }
        m_Descriptor = descriptor;
        m_Path = i_LockFile;
        return Attempt::Locked;
    }
}

void FolderLock::unlock()
{
    if (m_Descriptor < 0)
        return;
    const QByteArray path = QFile::encodeName(m_Path);
    struct stat opened {};
    struct stat named {};
    // Only the file this lock holds; the name may have been given to another.
    if (::fstat(m_Descriptor, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && SameInode(opened, named))
        ::unlink(path.constData());
    ::close(m_Descriptor);
    m_Descriptor = -1;
    m_Path.clear();
}

#endif

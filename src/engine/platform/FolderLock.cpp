#include "engine/platform/FolderLock.h"

#include "engine/platform/FileNameBytes.h"
#include "engine/platform/FolderHandle.h"

#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>
#endif

FolderLock::~FolderLock()
{
    unlock();
}

FolderLock::Attempt FolderLock::tryLock(const QString& i_LockFile, QString* o_Problem)
{
    const QFileInfo file(i_LockFile);
    const std::unique_ptr<FolderHandle> folder = FolderHandle::Open(file.path(), o_Problem);
    if (!folder)
        return Attempt::Failed;
    return tryLock(*folder, file.fileName(), o_Problem);
}

QString HolderText(qint64 i_Device, qint64 i_Inode, const QByteArray& i_Locks, const QString& i_Proc)
{
#ifdef _WIN32
    Q_UNUSED(i_Device)
    Q_UNUSED(i_Inode)
    Q_UNUSED(i_Locks)
    Q_UNUSED(i_Proc)
    return QString();
#else
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; a waiter's line
    // has "->" after its number. The device is the file system's, which a
    // stacked one (overlayfs, a btrfs subvolume) does not show to stat: the
    // inode alone then, where only one lock is on it.
    const QByteArray device = QByteArray::number(qulonglong(major(dev_t(i_Device))), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(qulonglong(minor(dev_t(i_Device))), 16).rightJustified(2, '0');
    const QByteArray inode = QByteArray::number(i_Inode);
    QByteArray exact;
    QList<QByteArray> byInode;
    for (const QByteArray& line : i_Locks.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) == "->" || fields.at(1) != "FLOCK")
            continue;
        const QList<QByteArray> file = fields.at(5).split(':');
        if (file.size() != 3 || file.at(2) != inode)
            continue;
        if (file.at(0) + ':' + file.at(1) == device)
            exact = fields.at(4);
        byInode.append(fields.at(4));
    }
    const QByteArray pid = !exact.isEmpty() ? exact : byInode.size() == 1 ? byInode.first() : QByteArray();
    bool number = false;
    const int process = pid.toInt(&number);
    // A process of another namespace is shown as 0 or not at all.
    if (!number || process <= 0)
        return QString();
    const QString folder = i_Proc + QLatin1Char('/') + QString::number(process);
    QString text = QStringLiteral("process %1").arg(process);
    QFile comm(folder + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = PrintableFileName(QString::fromUtf8(comm.readAll().trimmed()));
        if (!name.isEmpty())
            text += QStringLiteral(" (%1)").arg(name);
    }
    struct stat owner {};
    if (::stat(FileNameBytes(folder).constData(), &owner) == 0) {
        std::vector<char> buffer(16384);
        passwd entry {};
        passwd* found = nullptr;
        if (::getpwuid_r(owner.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            text += QStringLiteral(" of user %1").arg(QString::fromLocal8Bit(found->pw_name));
        else
            text += QStringLiteral(" of user %1").arg(owner.st_uid);
    }
    return text;
#endif
}

#ifdef _WIN32

FolderLock::Attempt FolderLock::tryLock(const FolderHandle& i_Folder, const QString& i_Name, QString* o_Problem,
                                        QString* o_Holder)
{
    unlock();
    if (o_Holder)
        o_Holder->clear();
    const QString path = i_Folder.path(i_Name);
    // A handle opened without sharing is the lock; the file goes with it.
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | DELETE, 0, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED)
            return Attempt::Busy;
        if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16())) & FILE_ATTRIBUTE_DIRECTORY)
            return Attempt::Foreign;
        *o_Problem = QStringLiteral("error %1").arg(error);
        return Attempt::Failed;
    }
    m_Handle = handle;
    m_Name = i_Name;
    return Attempt::Locked;
}

void FolderLock::unlock()
{
    if (m_Handle)
        CloseHandle(static_cast<HANDLE>(m_Handle));
    m_Handle = nullptr;
    m_Name.clear();
}

#else

namespace {

// Inode numbers are unique only within one device, so both values must match.
bool SameInode(const struct stat& i_A, const struct stat& i_B)
{
    return i_A.st_dev == i_B.st_dev && i_A.st_ino == i_B.st_ino;
}

} // namespace

FolderLock::Attempt FolderLock::tryLock(const FolderHandle& i_Folder, const QString& i_Name, QString* o_Problem,
                                        QString* o_Holder)
{
    unlock();
    if (o_Holder)
        o_Holder->clear();
    const QByteArray name = FileNameBytes(i_Name);
    // Each pass opens the lock file that is there now: the one another export
    // held may have been removed by it meanwhile.
    for (;;) {
        // NFS locks need a file open for writing; another user's lock file
        // in a shared folder may be readable only, which locks everywhere
        // else. Non-blocking keeps a planted pipe from stopping the export.
        int error = 0;
        int descriptor = i_Folder.openEntry(i_Name, O_RDWR | O_CREAT | O_NONBLOCK, &error);
        if (descriptor < 0 && (error == EACCES || error == EPERM || error == EROFS))
            descriptor = i_Folder.openEntry(i_Name, O_RDONLY | O_CREAT | O_NONBLOCK, &error);
        if (descriptor < 0) {
            if (error == ELOOP || error == EISDIR)
                return Attempt::Foreign;
            *o_Problem = SystemErrorText(error);
            return Attempt::Failed;
        }
        struct stat opened {};
        if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(descriptor);
            return Attempt::Foreign;
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            if ((error == EWOULDBLOCK || error == EINTR) && o_Holder) {
                QFile locks(QStringLiteral("/proc/locks"));
                if (locks.open(QIODevice::ReadOnly))
                    *o_Holder = HolderText(qint64(opened.st_dev), qint64(opened.st_ino), locks.readAll());
            }
            ::close(descriptor);
            if (error == EWOULDBLOCK || error == EINTR)
                return Attempt::Busy;
            // EBADF: NFS refuses a read-only file the lock.
            if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EBADF)
                return Attempt::Unsupported;
            *o_Problem = SystemErrorText(error);
            return Attempt::Failed;
        }
        struct stat named {};
        if (::fstatat(i_Folder.descriptor(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || !SameInode(opened, named)) {
            ::close(descriptor);
            continue;
        }
        // The folder is held with the lock: the lock file is removed from
        // the folder it was made in, whatever became of the folder's name.
        m_Folder = ::openat(i_Folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_Descriptor = descriptor;
        m_Name = i_Name;
        return Attempt::Locked;
    }
}

void FolderLock::unlock()
{
    if (m_Descriptor < 0)
        return;
    const QByteArray name = FileNameBytes(m_Name);
    struct stat opened {};
    struct stat named {};
    // Only the file this lock holds; the name may have been given to another.
    if (m_Folder >= 0 && ::fstat(m_Descriptor, &opened) == 0
        && ::fstatat(m_Folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(opened, named))
        ::unlinkat(m_Folder, name.constData(), 0);
    ::close(m_Descriptor);
    if (m_Folder >= 0)
        ::close(m_Folder);
    m_Descriptor = -1;
    m_Folder = -1;
    m_Name.clear();
}

#endif

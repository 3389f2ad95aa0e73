/*
 * Works on the entries of one folder through a handle: Open() or folder() makes it, and the other
 * methods take names relative to it. There are two implementations. The one for Windows joins
 * names to a stored absolute path; the other holds an open descriptor and passes it to the *at
 * calls, so it stays with the same folder even when that is renamed. Most failures are reported as
 * text in o_Problem, and links inside the folder are looked at as links, not followed, when
 * entries are examined or opened as folders.
 */
#include "engine/platform/FolderHandle.h"

#include "engine/platform/FileNameBytes.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// i_Error is an errno value; callers must take it before another call can change errno.
QString SystemErrorText(int i_Error)
{
    return QString::fromLocal8Bit(std::strerror(i_Error));
}

#ifdef _WIN32

// Without descriptors for folders the names are paths: a folder renamed
// away meanwhile is not followed.
FolderHandle::FolderHandle(const QString& i_Path)
    : m_Path(i_Path)
{
}

FolderHandle::~FolderHandle() = default;

bool FolderHandle::MakePath(const QString& i_Path, QString* o_Problem)
{
    // mkpath() gives no reason when it fails, so the text is chosen from what is found at the
    // path: something there reads as not a folder, nothing there as access denied.
    if (QDir().mkpath(i_Path) && QFileInfo(i_Path).isDir())
        return true;
    *o_Problem = SystemErrorText(QFileInfo(i_Path).exists() ? ENOTDIR : EACCES);
    return false;
}

std::unique_ptr<FolderHandle> FolderHandle::Open(const QString& i_Path, QString* o_Problem, bool* o_Missing)
{
    const QFileInfo info(i_Path);
    // Written on success too, so the caller can read it whatever the outcome.
    if (o_Missing)
        *o_Missing = !info.exists();
    if (!info.isDir()) {
        *o_Problem = SystemErrorText(info.exists() ? ENOTDIR : ENOENT);
        return nullptr;
    }
    // Stored absolute, so a later change of the current folder does not move the handle.
    return std::unique_ptr<FolderHandle>(new FolderHandle(info.absoluteFilePath()));
}

std::unique_ptr<FolderHandle> FolderHandle::folder(const QString& i_Name, bool i_Make, QString* o_Problem,
                                                   bool* o_InTheWay) const
{
    const QFileInfo info(m_Path + QLatin1Char('/') + i_Name);
    if (o_InTheWay)
        *o_InTheWay = false;
    // exists() looks through a link, so one with a missing target reports false; isSymLink() keeps
    // mkdir() from being tried on top of it.
    if (!info.exists() && !info.isSymLink() && i_Make && !QDir(m_Path).mkdir(i_Name)) {
        *o_Problem = SystemErrorText(EACCES);
        return nullptr;
    }
    // Asked afresh, since the first QFileInfo may still remember the state before mkdir().
    const QFileInfo made(info.filePath());
    if (made.isSymLink() || !made.isDir()) {
        if (o_InTheWay)
            *o_InTheWay = made.exists() || made.isSymLink();
        *o_Problem = SystemErrorText(made.exists() ? ENOTDIR : ENOENT);
        return nullptr;
    }
    return std::unique_ptr<FolderHandle>(new FolderHandle(made.absoluteFilePath()));
}

bool FolderHandle::createFile(const QString& i_Name, QFile& io_File, QString* o_Problem, bool* o_Taken) const
{
    io_File.setFileName(m_Path + QLatin1Char('/') + i_Name);
    // NewOnly makes the open fail when the name is already there, so an existing file is not
    // overwritten.
    const bool created = io_File.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered);
    *o_Taken = !created && (entry(i_Name).exists);
    if (!created)
        *o_Problem = io_File.errorString();
    return created;
}

int FolderHandle::openEntry(const QString& i_Name, int i_Flags, int* o_Error) const
{
    const QString path = QDir::toNativeSeparators(m_Path + QLatin1Char('/') + i_Name);
    // Binary mode keeps line ends from being translated, and the descriptor is not inherited by
    // child processes. The caller has to close it.
    const int descriptor =
        _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), i_Flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0)
        *o_Error = errno;
    return descriptor;
}

bool FolderHandle::rename(const QString& i_From, const QString& i_To, QString* o_Problem) const
{
    const QString from = QDir::toNativeSeparators(m_Path + QLatin1Char('/') + i_From);
    const QString to = QDir::toNativeSeparators(m_Path + QLatin1Char('/') + i_To);
    // An existing file at i_To is replaced, as renameat() does in the other implementation.
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    *o_Problem = QStringLiteral("error %1").arg(GetLastError());
    return false;
}

bool FolderHandle::remove(const QString& i_Name, QString* o_Problem) const
{
    QFile file(m_Path + QLatin1Char('/') + i_Name);
    if (file.remove())
        return true;
    *o_Problem = file.errorString();
    return false;
}

FolderHandle::Entry FolderHandle::entry(const QString& i_Name) const
{
    const QFileInfo info(m_Path + QLatin1Char('/') + i_Name);
    Entry entry;
    entry.link = info.isSymLink();
    // A link counts as existing even when its target is gone, matching what fstatat() reports
    // elsewhere.
    entry.exists = info.exists() || entry.link;
    entry.file = !entry.link && info.isFile();
    entry.folder = !entry.link && info.isDir();
    return entry;
}

QStringList FolderHandle::names() const
{
    return QDir(m_Path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool FolderHandle::holdsFile(const QString& i_Name, const QString& i_File) const
{
    // No inode numbers to compare; names on Windows ignore case.
    const QString file = QFileInfo(i_File).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, and two empty paths must not
    // pass as the same file.
    const QString folder = QFileInfo(m_Path).canonicalFilePath();
    if (file.isEmpty() || folder.isEmpty() || !entry(i_Name).exists)
        return false;
    return file.compare(folder + QLatin1Char('/') + i_Name, Qt::CaseInsensitive) == 0;
}

#else

// Takes over an open descriptor; the destructor closes it, so the caller must not.
FolderHandle::FolderHandle(int i_Descriptor)
    : m_Descriptor(i_Descriptor)
{
}

FolderHandle::~FolderHandle()
{
    ::close(m_Descriptor);
}

bool FolderHandle::MakePath(const QString& i_Path, QString* o_Problem)
{
    const QByteArray path = FileNameBytes(i_Path);
    // Makes one level after another: /a/b/c gives /a, /a/b and /a/b/c. Starting at 1 passes over a
    // leading slash, and running up to the size itself covers the last part, which has no slash
    // behind it.
    for (int at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path.at(at) != '/')
            continue;
        const QByteArray part = path.left(at);
        // EEXIST is also what a plain file gives. One in the middle makes the next mkdir() fail,
        // and one at the end is caught by the stat() below.
        if (::mkdir(part.constData(), 0777) == 0 || errno == EEXIST)
            continue;
        *o_Problem = SystemErrorText(errno);
        return false;
    }
    struct stat status {};
    // stat() follows links, so a link that leads to a folder is accepted as the path's end.
    if (::stat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        *o_Problem = SystemErrorText(ENOTDIR);
        return false;
    }
    return true;
}

std::unique_ptr<FolderHandle> FolderHandle::Open(const QString& i_Path, QString* o_Problem, bool* o_Missing)
{
    // A link at the end of i_Path is followed here, unlike in folder(). O_DIRECTORY makes the open
    // fail for anything that is not a folder.
    const int descriptor = ::open(FileNameBytes(i_Path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (o_Missing)
        *o_Missing = descriptor < 0 && errno == ENOENT;
    if (descriptor < 0) {
        *o_Problem = SystemErrorText(errno);
        return nullptr;
    }
    return std::unique_ptr<FolderHandle>(new FolderHandle(descriptor));
}

std::unique_ptr<FolderHandle> FolderHandle::folder(const QString& i_Name, bool i_Make, QString* o_Problem,
                                                   bool* o_InTheWay) const
{
    const QByteArray name = FileNameBytes(i_Name);
    if (o_InTheWay)
        *o_InTheWay = false;
    // A name that is already there is no failure yet; openat() below decides whether it is a
    // folder.
    if (i_Make && ::mkdirat(m_Descriptor, name.constData(), 0777) != 0 && errno != EEXIST) {
        *o_Problem = SystemErrorText(errno);
        return nullptr;
    }
    const int descriptor = ::openat(m_Descriptor, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        // Saved at once, because it is used twice and later calls may overwrite errno.
        const int error = errno;
        if (o_InTheWay)
            *o_InTheWay = error == ELOOP || error == ENOTDIR;
        *o_Problem = SystemErrorText(error);
        return nullptr;
    }
    return std::unique_ptr<FolderHandle>(new FolderHandle(descriptor));
}

bool FolderHandle::createFile(const QString& i_Name, QFile& io_File, QString* o_Problem, bool* o_Taken) const
{
    int error = 0;
    // O_CREAT with O_EXCL checks and creates in one step, so of two processes trying the same name
    // just one gets it. A link at the name counts as taken, even one that leads nowhere.
    const int descriptor = openEntry(i_Name, O_RDWR | O_CREAT | O_EXCL, &error);
    *o_Taken = descriptor < 0 && error == EEXIST;
    if (descriptor < 0) {
        *o_Problem = SystemErrorText(error);
        return false;
    }
    // On success io_File owns the descriptor and closes it. On failure it is still ours, so it is
    // closed here and the file just created is removed, or the name would stay taken by an empty
    // file.
    if (!io_File.open(descriptor, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *o_Problem = io_File.errorString();
        ::close(descriptor);
        ::unlinkat(m_Descriptor, FileNameBytes(i_Name).constData(), 0);
        return false;
    }
    return true;
}

// i_Flags carries the access mode and any creation flags; 0666 matters just when a file is
// created, and the umask narrows it. A link at i_Name makes the open fail. The caller closes the
// descriptor, and o_Error is written on failure alone.
int FolderHandle::openEntry(const QString& i_Name, int i_Flags, int* o_Error) const
{
    const int descriptor =
        ::openat(m_Descriptor, FileNameBytes(i_Name).constData(), i_Flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        *o_Error = errno;
    return descriptor;
}

bool FolderHandle::rename(const QString& i_From, const QString& i_To, QString* o_Problem) const
{
    // Both names are resolved against the same descriptor. An existing file at i_To is replaced in
    // one step, so others see either the old file or the new one.
    if (::renameat(m_Descriptor, FileNameBytes(i_From).constData(), m_Descriptor, FileNameBytes(i_To).constData())
        == 0)
        return true;
    *o_Problem = SystemErrorText(errno);
    return false;
}

bool FolderHandle::remove(const QString& i_Name, QString* o_Problem) const
{
    // Without AT_REMOVEDIR this removes files and links, the link and not its target, but no
    // folders.
    if (::unlinkat(m_Descriptor, FileNameBytes(i_Name).constData(), 0) == 0)
        return true;
    *o_Problem = SystemErrorText(errno);
    return false;
}

FolderHandle::Entry FolderHandle::entry(const QString& i_Name) const
{
    Entry entry;
    struct stat status {};
    // Describes a link itself rather than its target. Any failure, not just a missing name,
    // returns the Entry with its defaults.
    if (::fstatat(m_Descriptor, FileNameBytes(i_Name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return entry;
    entry.exists = true;
    entry.link = S_ISLNK(status.st_mode);
    entry.file = S_ISREG(status.st_mode);
    entry.folder = S_ISDIR(status.st_mode);
    // Cast in the same way as in holdsFile(), which compares these two fields.
    entry.device = qint64(status.st_dev);
    entry.inode = qint64(status.st_ino);
    return entry;
}

QStringList FolderHandle::names() const
{
    QStringList names;
    // A description of its own: a shared one would share the position read.
    const int descriptor = ::openat(m_Descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return names;
    // fdopendir() takes over the descriptor when it succeeds, and closedir() then closes it; after
    // a failure it still has to be closed here.
    DIR* folder = ::fdopendir(descriptor);
    if (!folder) {
        ::close(descriptor);
        return names;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(FileNameFromBytes(QByteArray(entry->d_name)));
    }
    ::closedir(folder);
    return names;
}

// Compares device and inode, so a hard link under another name matches too. i_File is followed
// through links but i_Name is not: a link in the folder does not match the file it points to.
bool FolderHandle::holdsFile(const QString& i_Name, const QString& i_File) const
{
    struct stat file {};
    if (i_File.isEmpty() || ::stat(FileNameBytes(i_File).constData(), &file) != 0)
        return false;
    const Entry named = entry(i_Name);
    return named.exists && named.device == qint64(file.st_dev) && named.inode == qint64(file.st_ino);
}

#endif

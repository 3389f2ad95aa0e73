/*
 * Puts files into one held folder: each is filled under a fresh temporary name and renamed over
 * its target only after everything succeeded. The handle opened in the constructor is shared with
 * the files and tagged copies made from it, so they keep working on the same opened folder. Call
 * lock() before removeLeftovers(), because the clean-up goes by name pattern and would also take
 * the temporary files of a running export. write() is open(), the writer and then commit() or
 * abort() in one call; failed writes stay in the file's device until one of these asks for them.
 */
#include "engine/export/ExportFolder.h"

#include "engine/platform/FolderHandle.h"
#include "engine/platform/FolderLock.h"
#include "engine/platform/StartWriteback.h"
#include "engine/shared/ProgressToken.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <thread>

// The dot after "slicora", here and in a task's lock name, keeps lock files out of the clean-up,
// whose pattern wants a "-" there.
const char* const ExportFolder::kLockFileName = ".slicora.lock";

namespace {

const char* const kTemporaryPrefix = ".slicora-";
const char* const kTemporarySuffix = ".tmp";

// The tag "part-240" gives ".slicora-part-240-", twelve random characters and ".tmp". Nothing here
// checks that the name is free; open() does that by creating the file. The form must stay in step
// with the pattern in IsTemporaryFileName, or leftovers would no longer be found.
QString NewTemporaryName(const QString& i_Tag)
{
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QLatin1String(kTemporaryPrefix);
    if (!i_Tag.isEmpty())
        name += i_Tag + QLatin1Char('-');
    for (int i = 0; i < 12; ++i)
        name += QLatin1Char(kCharacters[QRandomGenerator::global()->bounded(36)]);
    return name + QLatin1String(kTemporarySuffix);
}

// The program's own temporary files: ".slicora-", a task's tag and "-" where
// it has one, twelve letters or digits, ".tmp". Only i_Tag's where given.
bool IsTemporaryFileName(const QString& i_Name, const QString& i_Tag = QString())
{
    static const QRegularExpression pattern(QStringLiteral("^\\.slicora-([a-z0-9-]+-)?[a-z0-9]{12}\\.tmp$"));
    // The first group takes the whole tag with its closing "-", inner dashes included. Comparing
    // all of it keeps the tag "part-2" from claiming a file of "part-24".
    const QRegularExpressionMatch match = pattern.match(i_Name);
    return match.hasMatch() && (i_Tag.isEmpty() || match.captured(1) == i_Tag + QLatin1Char('-'));
}

// Accepts only a name that stays directly inside the folder: "a/b" and ".." are refused, and so is
// a null character, which would end the name early in a system call.
bool IsPlainName(const QString& i_Name)
{
    return !i_Name.isEmpty() && i_Name != QLatin1String(".") && i_Name != QLatin1String("..")
        && !i_Name.contains(QLatin1Char('/')) && !i_Name.contains(QDir::separator())
        && !i_Name.contains(QChar(0));
}

} // namespace

// Passes every write on to the file until one fails, then keeps that failure
// and takes the rest without writing it: an encoder that saw a failed write
// would end with a message of its own instead of the file's. Reads and seeks
// go to the file, for writers that go back to fill in what they learn last.
class ExportFolder::File::Device : public QIODevice
{
public:
    explicit Device(QFile& io_File)
        : m_File(io_File)
    {
        // Unbuffered, so that this device reads nothing ahead: its own position and that of m_File
        // have to stay the same.
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }

    const QString& problem() const { return m_Problem; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_File.size(); }
    bool seek(qint64 i_Position) override
    {
        // After a failure the position no longer matters, since nothing more is written.
        if (!m_Problem.isEmpty())
            return false;
        if (!m_File.seek(i_Position)) {
            m_Problem = m_File.errorString();
            return false;
        }
        // Moves the base class's position too; without it pos() would differ from where m_File
        // reads and writes next.
        return QIODevice::seek(i_Position);
    }

protected:
    qint64 readData(char* o_Data, qint64 i_Size) override { return m_File.read(o_Data, i_Size); }

    // A short write is continued with the rest, and a result of 0 counts as a failure, or the loop
    // would not end. If 60 of 100 bytes are written and the next call fails, the reason is kept
    // and 100 is still returned.
    qint64 writeData(const char* i_Data, qint64 i_Size) override
    {
        qint64 done = 0;
        while (m_Problem.isEmpty() && done < i_Size) {
            const qint64 written = m_File.write(i_Data + done, i_Size - done);
            if (written <= 0)
                m_Problem = m_File.errorString();
            else
                done += written;
        }
        return i_Size;
    }

private:
    QFile& m_File;
    QString m_Problem;
};

// A folder that cannot be opened still gives an object: m_Handle stays null, the methods below
// test for that, and problem() tells the reason.
ExportFolder::ExportFolder(const QString& i_Path)
    : m_Path(i_Path)
{
    QString problem;
    std::unique_ptr<FolderHandle> handle = FolderHandle::Open(i_Path, &problem, &m_Missing);
    m_Handle = std::move(handle);
    if (!m_Handle)
        m_OpenProblem = problem;
}

// Takes over a folder that is open already, for subfolder() and tagged(), so the path is not
// looked up a second time.
ExportFolder::ExportFolder(const QString& i_Path, std::shared_ptr<const FolderHandle> i_Handle)
    : m_Path(i_Path)
    , m_Handle(std::move(i_Handle))
{
}

// Defined here because FolderLock is only declared in the header, and destroying m_Lock needs the
// whole type.
ExportFolder::~ExportFolder() = default;

QString ExportFolder::filePath(const QString& i_Name) const
{
    // The root folder "/" ends with the separator already, so "/" and "a.png" give "/a.png", not
    // "//a.png".
    return m_Path.endsWith(QLatin1Char('/')) ? m_Path + i_Name : m_Path + QLatin1Char('/') + i_Name;
}

QString ExportFolder::problem() const
{
    if (m_Handle)
        return QString();
    // ENOTDIR means that a part of the path is a file, which is told as a missing folder. It is
    // recognised by its text, as no error number is kept.
    if (m_Missing || m_OpenProblem == SystemErrorText(ENOTDIR))
        return QStringLiteral("The folder %1 does not exist. No image was saved.").arg(QDir::toNativeSeparators(m_Path));
    return QStringLiteral("Nothing can be written into the folder %1: %2. No image was saved.")
        .arg(QDir::toNativeSeparators(m_Path), m_OpenProblem);
}

// Tries the lock again and again until it is settled. Cancelling is checked before each attempt
// and so wins over a lock that has just come free. Every way out clears the waiting flag.
bool ExportFolder::lock(ProgressToken& io_Progress, std::optional<int> i_WaitSeconds, QString* o_Problem,
                        bool* o_Held)
{
    o_Problem->clear();
    if (o_Held)
        *o_Held = false;
    if (!m_Handle) {
        *o_Problem = problem();
        return false;
    }
    m_Lock = std::make_unique<FolderLock>();
    // A steady clock, so that setting the system's time neither cuts the wait short nor draws it
    // out.
    const auto started = std::chrono::steady_clock::now();
    const QString folder = QDir::toNativeSeparators(m_Path);
    const QString lockName = lockFileName();
    for (;;) {
        if (io_Progress.cancel.load()) {
            io_Progress.waiting.store(false);
            return false;
        }
        QString problem;
        QString holder;
        switch (m_Lock->tryLock(*m_Handle, lockName, &problem, &holder)) {
        case FolderLock::Attempt::Locked:
        // Where locking is not supported the export goes ahead without it, so true means "go on"
        // rather than "the lock is held".
        case FolderLock::Attempt::Unsupported:
            io_Progress.waiting.store(false);
            return true;
        case FolderLock::Attempt::Foreign:
            io_Progress.waiting.store(false);
            *o_Problem = QStringLiteral("The folder %1 holds a link, folder or special file named %2, a name the "
                                        "program keeps for its own lock file while it exports. Remove it and "
                                        "export again. No image was saved.")
                             .arg(folder, lockName);
            return false;
        case FolderLock::Attempt::Failed:
            io_Progress.waiting.store(false);
            *o_Problem = QStringLiteral("Nothing can be written into the folder %1: %2. No image was saved.")
                             .arg(folder, problem);
            return false;
        case FolderLock::Attempt::Busy: {
            // Told anew on each round, since another export may have taken the lock between two
            // attempts.
            io_Progress.setHolder(holder);
            // Read once, so that the decision and the message agree. The message uses
            // *i_WaitSeconds only when not stopped, and then this branch was entered because a
            // limit is set and has passed. A limit of 0 gives up after the first busy attempt.
            const bool stopped = io_Progress.stopWaiting.load();
            const auto waited = std::chrono::steady_clock::now() - started;
            if (stopped || (i_WaitSeconds && waited >= std::chrono::seconds(*i_WaitSeconds))) {
                io_Progress.waiting.store(false);
                if (o_Held)
                    *o_Held = true;
                const QString by = holder.isEmpty() ? QString() : QStringLiteral(", ") + holder + QLatin1Char(',');
                *o_Problem = stopped
                    ? QStringLiteral("The folder %1 was held by another export%2 when the wait for it was stopped. "
                                     "No image was saved.")
                          .arg(folder, by)
                    : QStringLiteral("The folder %1 was still held by another export%2 after %3 of waiting. "
                                     "No image was saved.")
                          .arg(folder, by,
                               *i_WaitSeconds == 1 ? QStringLiteral("1 second")
                                                   : QStringLiteral("%1 seconds").arg(*i_WaitSeconds));
                return false;
            }
            // Set only after a busy attempt, so an export that gets the lock at once does not show
            // as waiting.
            io_Progress.waiting.store(true);
            // The pause bounds how late a cancel, a stop or a freed lock is noticed: about 50
            // milliseconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            break;
        }
        }
    }
}

void ExportFolder::unlock()
{
    m_Lock.reset();
}

bool ExportFolder::removeLeftovers(const QString& i_Stale, const QString& i_Keep, QString* o_Problem)
{
    o_Problem->clear();
    if (!m_Handle)
        return true;
    for (const QString& name : m_Handle->names()) {
        // With no tag, the files of every task match; with one, only the task's own. i_Keep is
        // compared as a file and not by name, so it is spared under whatever name it has here.
        if (!IsTemporaryFileName(name, m_Tag) || !m_Handle->entry(name).file || m_Handle->holdsFile(name, i_Keep))
            continue;
        // A temporary file that cannot be removed stands in for no output, so it does not stop the
        // export, unlike the old manifest below.
        QString ignored;
        m_Handle->remove(name, &ignored);
    }
    // A task's pieces leave the export's own files to the join.
    if (i_Stale.isEmpty() || !m_Tag.isEmpty())
        return true;
    const FolderHandle::Entry stale = m_Handle->entry(i_Stale);
    if (!stale.exists || stale.folder)
        return true;
    QString problem;
    if (m_Handle->remove(i_Stale, &problem))
        return true;
    *o_Problem = QStringLiteral("The manifest %1 of an earlier export could not be removed (%2). It would describe "
                                "files this export replaces, so no image was saved.")
                     .arg(QDir::toNativeSeparators(filePath(i_Stale)), problem);
    return false;
}

std::shared_ptr<const FolderHandle> ExportFolder::holderOf(const QString& i_Name, QString* o_Entry) const
{
    // For "wall_0_0/a.png" the first round opens "wall_0_0" and the second stops at "a.png", which
    // becomes the entry. An empty part, as in "a//b" or an empty name, is refused. o_Entry may be
    // left unset when null is returned, so callers test the folder first.
    const QStringList parts = i_Name.split(QLatin1Char('/'));
    std::shared_ptr<const FolderHandle> folder = m_Handle;
    for (int i = 0; folder && i < parts.size(); ++i) {
        if (!IsPlainName(parts.at(i)))
            return nullptr;
        if (i + 1 == parts.size())
            break;
        QString ignored;
        // False: a missing folder is not made, so merely asking about a file changes nothing on
        // disk.
        folder = folder->folder(parts.at(i), false, &ignored);
    }
    *o_Entry = parts.last();
    return folder;
}

bool ExportFolder::holdsFile(const QString& i_Name) const
{
    QString entry;
    const std::shared_ptr<const FolderHandle> folder = holderOf(i_Name, &entry);
    return folder && folder->entry(entry).file;
}

bool ExportFolder::wouldReplace(const QString& i_Name, const QString& i_File) const
{
    QString entry;
    const std::shared_ptr<const FolderHandle> folder = holderOf(i_Name, &entry);
    return folder && folder->holdsFile(entry, i_File);
}

// The device refers to *m_File, so m_File has to be declared before m_Device: it is then set first
// and destroyed last.
ExportFolder::File::File(std::shared_ptr<const FolderHandle> i_Folder, std::unique_ptr<QFile> i_File,
                         const QString& i_Temporary, const QString& i_Name, const QString& i_Target)
    : m_Folder(std::move(i_Folder))
    , m_File(std::move(i_File))
    , m_Device(std::make_unique<Device>(*m_File))
    , m_Temporary(i_Temporary)
    , m_Name(i_Name)
    , m_Target(i_Target)
{
}

// Does nothing after commit(), which has cleared m_Open; otherwise the unfinished file goes.
ExportFolder::File::~File()
{
    abort();
}

QIODevice& ExportFolder::File::device()
{
    return *m_Device;
}

QString ExportFolder::File::problem() const
{
    return m_Device->problem();
}

ExportError ExportFolder::File::commit()
{
    if (!m_Open)
        return ExportError::Write(m_Target, QStringLiteral("the file was closed already"));
    // Cleared first, so that the destructor does not close and remove a second time, whatever the
    // outcome below.
    m_Open = false;
    QString problem = m_Device->problem();
    m_Device->close();
    // Has to come before the close, as it works on the open file. It is skipped after a failed
    // write and where the rename will replace nothing.
    if (problem.isEmpty() && m_Folder->entry(m_Name).exists)
        StartWriteback(*m_File);
    // Buffered data may reach the file only as it closes, so a full disk can show here for the
    // first time. That is why the error is checked once more before the rename.
    m_File->close();
    if (problem.isEmpty() && m_File->error() != QFileDevice::NoError)
        problem = m_File->errorString();
    if (problem.isEmpty())
        m_Folder->rename(m_Temporary, m_Name, &problem);
    if (problem.isEmpty())
        return ExportError();
    // A failed removal is not told, as it would hide the reason the file was given up.
    QString ignored;
    m_Folder->remove(m_Temporary, &ignored);
    return ExportError::Write(m_Target, problem);
}

void ExportFolder::File::abort()
{
    if (!m_Open)
        return;
    m_Open = false;
    m_Device->close();
    // Closed before the removal, since Windows may refuse to delete a file that is open.
    m_File->close();
    QString ignored;
    m_Folder->remove(m_Temporary, &ignored);
}

std::unique_ptr<ExportFolder::File> ExportFolder::open(const QString& i_Name, ExportError* o_Error) const
{
    const QString target = filePath(i_Name);
    if (!IsPlainName(i_Name)) {
        *o_Error = ExportError::Write(target, QStringLiteral("not a file name"));
        return nullptr;
    }
    if (!m_Handle) {
        *o_Error = ExportError::Write(target, m_OpenProblem);
        return nullptr;
    }
    // The temporary name is new, so the file cannot be one planted under it:
    // creating it exclusively never opens an existing file or follows a link.
    for (int attempt = 0;; ++attempt) {
        const QString temporary = NewTemporaryName(m_Tag);
        auto file = std::make_unique<QFile>();
        QString problem;
        bool taken = false;
        if (m_Handle->createFile(temporary, *file, &problem, &taken))
            return std::unique_ptr<File>(new File(m_Handle, std::move(file), temporary, i_Name, target));
        // Only a name already in use is worth another try, with at most 17 attempts in all (0 to
        // 16). Any other failure would meet the next name as well and is returned at once.
        if (attempt >= 16 || !taken) {
            *o_Error = ExportError::Write(target, problem);
            return nullptr;
        }
    }
}

QString ExportFolder::write(const QString& i_Name, const Writer& i_Write) const
{
    ExportError error;
    const std::unique_ptr<File> file = open(i_Name, &error);
    if (!file)
        return error.reason;
    const QString problem = i_Write(file->device());
    // A writer that reports success may still have lost data, because the device accepts writes
    // after a failure; commit() finds that out and returns its reason.
    if (problem.isEmpty())
        return file->commit().reason;
    // The device's own failure comes first: it is why the writer failed.
    const QString device = file->m_Device->problem();
    file->abort();
    return device.isEmpty() ? problem : device;
}

std::unique_ptr<ExportFolder> ExportFolder::subfolder(const QString& i_Name, ExportError* o_Error) const
{
    const QString path = filePath(i_Name);
    if (!IsPlainName(i_Name)) {
        *o_Error = ExportError::Write(path, QStringLiteral("not a folder name"));
        return nullptr;
    }
    if (!m_Handle) {
        *o_Error = ExportError::Write(path, m_OpenProblem);
        return nullptr;
    }
    QString problem;
    bool inTheWay = false;
    // True asks for the folder to be made when missing; inTheWay tells an entry of another kind
    // from a failure to make it, for the message.
    std::unique_ptr<FolderHandle> handle = m_Handle->folder(i_Name, true, &problem, &inTheWay);
    if (!handle) {
        *o_Error = ExportError::Write(
            path, inTheWay ? QStringLiteral("a link or a file of this name is in the way of the output's folder")
                           : QStringLiteral("the folder could not be made: %1").arg(problem));
        return nullptr;
    }
    auto folder = std::unique_ptr<ExportFolder>(new ExportFolder(path, std::move(handle)));
    // Set before the clean-up: without the tag, one task would remove the temporary files that
    // other tasks are still writing in this folder.
    folder->m_Tag = m_Tag;
    QString ignored;
    // With no stale file named the result is true, so there is nothing to check.
    folder->removeLeftovers(QString(), QString(), &ignored);
    return folder;
}

// The copy starts without a lock, even if this folder holds one. The reason for a failed opening
// is copied too, so that problem() and lock() tell the same on the copy.
std::unique_ptr<ExportFolder> ExportFolder::tagged(const QString& i_Tag) const
{
    auto folder = std::unique_ptr<ExportFolder>(new ExportFolder(m_Path, m_Handle));
    folder->m_Tag = i_Tag;
    folder->m_OpenProblem = m_OpenProblem;
    folder->m_Missing = m_Missing;
    return folder;
}

QString ExportFolder::lockFileName() const
{
    return m_Tag.isEmpty() ? QLatin1String(kLockFileName) : QStringLiteral(".slicora.%1.lock").arg(m_Tag);
}

// Empty, too, when the folder could not be opened; problem() tells the two cases apart.
QStringList ExportFolder::names() const
{
    return m_Handle ? m_Handle->names() : QStringList();
}

bool ExportFolder::remove(const QString& i_Name, QString* o_Problem) const
{
    // When the folder is not open, that reason is told even if the name is bad as well.
    if (!m_Handle || !IsPlainName(i_Name)) {
        *o_Problem = m_Handle ? QStringLiteral("not a file name") : m_OpenProblem;
        return false;
    }
    return m_Handle->remove(i_Name, o_Problem);
}

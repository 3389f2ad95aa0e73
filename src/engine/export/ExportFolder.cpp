/*
 * Puts finished files into one folder so that a name there goes from its old content to the new in
 * one step, or stays as it was. lock() comes first: removeLeftovers() deletes every temporary file
 * it finds except the one to keep, which would include those a second export is still filling.
 * After that, write() runs once per file: it creates a randomly named file, lets the caller fill
 * it through a CheckedDevice, closes it and hands it to ReplaceFile(). write() reads only m_Path
 * and keeps the rest in local variables, so its calls share no state.
 */
#include "engine/export/ExportFolder.h"

#include "engine/platform/FolderLock.h"
#include "engine/platform/ReplaceFile.h"
#include "engine/platform/SameFile.h"
#include "engine/platform/StartWriteback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <chrono>
#include <thread>

const char* const ExportFolder::kLockFileName = ".slicora.lock";

namespace {

const char* const kTemporaryPrefix = ".slicora-";
const char* const kTemporarySuffix = ".tmp";

// The result must match the pattern in IsTemporaryFileName(), or removeLeftovers() would not
// recognise what an interrupted export left. Prefix, length, characters and suffix therefore
// change in both places together.
QString NewTemporaryName()
{
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QLatin1String(kTemporaryPrefix);
    for (int i = 0; i < 12; ++i)
        name += QLatin1Char(kCharacters[QRandomGenerator::global()->bounded(36)]);
    return name + QLatin1String(kTemporarySuffix);
}

// Passes every write on to the file until one fails, then keeps that failure
// and takes the rest without writing it: an encoder that saw a failed write
// would end with a message of its own instead of the file's.
class CheckedDevice : public QIODevice
{
public:
    explicit CheckedDevice(QFile& io_File)
        : m_File(io_File)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    const QString& problem() const { return m_Problem; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* i_Data, qint64 i_Size) override
    {
        qint64 done = 0;
        // A write may take fewer bytes than offered: of 10 bytes the first call may take 6, and
        // the next gets the remaining 4 from i_Data + 6. A result of 0 counts as a failure too,
        // since the loop would otherwise never end.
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

// The program's own temporary files: ".slicora-", twelve letters or digits,
// ".tmp".
bool IsTemporaryFileName(const QString& i_Name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.slicora-[a-z0-9]{12}\\.tmp$"));
    return pattern.match(i_Name).hasMatch();
}

bool IsPlainName(const QString& i_Name)
{
    // QDir::separator() is the backslash on Windows, so both separators are refused there. An
    // empty name, "." and ".." would stand for a folder instead of a file in it.
    return !i_Name.isEmpty() && i_Name != QLatin1String(".") && i_Name != QLatin1String("..")
        && !i_Name.contains(QLatin1Char('/')) && !i_Name.contains(QDir::separator());
}

} // namespace

ExportFolder::ExportFolder(const QString& i_Path)
    : m_Path(i_Path)
{
}

// Defined here because the header only declares FolderLock, and unique_ptr needs the complete type
// to delete it.
ExportFolder::~ExportFolder() = default;

QString ExportFolder::filePath(const QString& i_Name) const
{
    return m_Path + QLatin1Char('/') + i_Name;
}

bool ExportFolder::lock(const std::atomic<bool>& i_Cancel, std::atomic<bool>& io_Waiting, QString* o_Problem)
{
    o_Problem->clear();
    if (!QFileInfo(m_Path).isDir()) {
        *o_Problem = QStringLiteral("The folder %1 does not exist. No image was saved.")
                         .arg(QDir::toNativeSeparators(m_Path));
        return false;
    }
    m_Lock = std::make_unique<FolderLock>();
    const QString lockFile = filePath(QLatin1String(kLockFileName));
    // Tries again every 50 ms while the lock is busy, so a cancel is noticed after about that time
    // at the latest. The cancel is checked before the first attempt too, and each way out of the
    // loop clears io_Waiting, so no caller goes on showing a wait that has ended.
    for (;;) {
        if (i_Cancel.load()) {
            io_Waiting.store(false);
            return false;
        }
        QString problem;
        switch (m_Lock->tryLock(lockFile, &problem)) {
        case FolderLock::Attempt::Locked:
        // Unsupported lets the export go on just like Locked, so a true result does not by itself
        // prove that a lock is held.
        case FolderLock::Attempt::Unsupported:
            io_Waiting.store(false);
            return true;
        case FolderLock::Attempt::Foreign:
            io_Waiting.store(false);
            *o_Problem = QStringLiteral("The folder %1 holds a link, folder or special file named %2, a name the "
                                        "program keeps for its own lock file while it exports. Remove it and "
                                        "export again. No image was saved.")
                             .arg(QDir::toNativeSeparators(m_Path), QLatin1String(kLockFileName));
            return false;
        case FolderLock::Attempt::Failed:
            io_Waiting.store(false);
            *o_Problem = QStringLiteral("Nothing can be written into the folder %1: %2. No image was saved.")
                             .arg(QDir::toNativeSeparators(m_Path), problem);
            return false;
        case FolderLock::Attempt::Busy:
            io_Waiting.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            break;
        }
    }
}

bool ExportFolder::removeLeftovers(const QString& i_Stale, const QString& i_Keep, QString* o_Problem)
{
    o_Problem->clear();
    // QDir::Hidden is needed because names with a leading full stop are hidden on Unix. The
    // wildcard only narrows the list; a user's ".slicora-notes.tmp" passes it but fails the exact
    // check below. A file that cannot be removed is not reported, as new temporary names do not
    // depend on it.
    const QFileInfoList entries =
        QDir(m_Path).entryInfoList({QLatin1String(kTemporaryPrefix) + QLatin1Char('*')},
                                   QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (IsTemporaryFileName(entry.fileName()) && !entry.isSymLink() && !IsSameFile(i_Keep, entry.filePath()))
            QFile::remove(entry.filePath());
    }

    const QFileInfo stale(filePath(i_Stale));
    // exists() and isDir() follow links, so a link is asked about first: one that points nowhere
    // would otherwise pass for a missing file, and one to a folder for a folder. Either kind of
    // link goes on to be removed itself, not what it points to.
    if (!stale.isSymLink() && (!stale.exists() || stale.isDir()))
        return true;
    QFile file(stale.filePath());
    if (file.remove())
        return true;
    *o_Problem = QStringLiteral("The manifest %1 of an earlier export could not be removed (%2). It would describe "
                                "files this export replaces, so no image was saved.")
                     .arg(QDir::toNativeSeparators(stale.filePath()), file.errorString());
    return false;
}

QString ExportFolder::write(const QString& i_Name, const Writer& i_Write) const
{
    if (!IsPlainName(i_Name))
        return QStringLiteral("not a file name");
    // The temporary name is new, so the file cannot be one planted under it:
    // creating it exclusively never opens an existing file or follows a link.
    QFile file;
    // Only a name already taken, be it by a file or a dangling link, is worth another try, and 17
    // tries are the limit. Other errors, such as a folder without write permission, are returned
    // at once.
    for (int attempt = 0;; ++attempt) {
        file.setFileName(filePath(NewTemporaryName()));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        const QFileInfo taken(file.fileName());
        if (attempt >= 16 || !(taken.exists() || taken.isSymLink()))
            return file.errorString();
    }
    const QString temporary = file.fileName();
    QString problem;
    {
        CheckedDevice device(file);
        problem = i_Write(device);
        // The device's failure replaces whatever i_Write returned, because it is the cause and
        // holds the system's own words.
        if (!device.problem().isEmpty())
            problem = device.problem();
    }
    const QString target = filePath(i_Name);
    if (problem.isEmpty()) {
        // The extra step is taken only when something already stands under the target name, and it
        // comes before close() because it is given the open file.
        const QFileInfo replaced(target);
        if (replaced.exists() || replaced.isSymLink())
            StartWriteback(file);
    }
    file.close();
    // Some file systems report a failed write only on closing, so the error is looked at once more
    // before the old file is given up.
    if (problem.isEmpty() && file.error() != QFileDevice::NoError)
        problem = file.errorString();
    if (problem.isEmpty())
        ReplaceFile(temporary, target, &problem);
    // One clean-up serves every failure since the file was created, including a ReplaceFile() that
    // filled in problem. After a successful replacement problem is empty and the temporary name is
    // no longer touched.
    if (!problem.isEmpty())
        QFile::remove(temporary);
    return problem;
}

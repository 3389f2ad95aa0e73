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

QString NewTemporaryName()
{
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QLatin1String(kTemporaryPrefix);
    for (int i = 0; i < 12; ++i)
        name += QLatin1Char(kCharacters[QRandomGenerator::global()->bounded(36)]);
    return name + QLatin1String(kTemporarySuffix);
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
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }

    const QString& problem() const { return m_Problem; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_File.size(); }
    bool seek(qint64 i_Position) override
    {
        if (!m_Problem.isEmpty())
            return false;
        if (!m_File.seek(i_Position)) {
            m_Problem = m_File.errorString();
            return false;
        }
        return QIODevice::seek(i_Position);
    }

protected:
    qint64 readData(char* o_Data, qint64 i_Size) override { return m_File.read(o_Data, i_Size); }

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

namespace {

// The program's own temporary files: ".slicora-", twelve letters or digits,
// ".tmp".
bool IsTemporaryFileName(const QString& i_Name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.slicora-[a-z0-9]{12}\\.tmp$"));
    return pattern.match(i_Name).hasMatch();
}

bool IsPlainName(const QString& i_Name)
{
    return !i_Name.isEmpty() && i_Name != QLatin1String(".") && i_Name != QLatin1String("..")
        && !i_Name.contains(QLatin1Char('/')) && !i_Name.contains(QDir::separator());
}

} // namespace

ExportFolder::ExportFolder(const QString& i_Path)
    : m_Path(i_Path)
{
}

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
    for (;;) {
        if (i_Cancel.load()) {
            io_Waiting.store(false);
            return false;
        }
        QString problem;
        switch (m_Lock->tryLock(lockFile, &problem)) {
        case FolderLock::Attempt::Locked:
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
    const QFileInfoList entries =
        QDir(m_Path).entryInfoList({QLatin1String(kTemporaryPrefix) + QLatin1Char('*')},
                                   QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (IsTemporaryFileName(entry.fileName()) && !entry.isSymLink() && !IsSameFile(i_Keep, entry.filePath()))
            QFile::remove(entry.filePath());
    }

    const QFileInfo stale(filePath(i_Stale));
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

ExportFolder::File::File(std::unique_ptr<QFile> i_File, const QString& i_Target)
    : m_File(std::move(i_File))
    , m_Device(std::make_unique<Device>(*m_File))
    , m_Target(i_Target)
{
}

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
    m_Open = false;
    QString problem = m_Device->problem();
    m_Device->close();
    const QString temporary = m_File->fileName();
    if (problem.isEmpty()) {
        const QFileInfo replaced(m_Target);
        if (replaced.exists() || replaced.isSymLink())
            StartWriteback(*m_File);
    }
    m_File->close();
    if (problem.isEmpty() && m_File->error() != QFileDevice::NoError)
        problem = m_File->errorString();
    if (problem.isEmpty())
        ReplaceFile(temporary, m_Target, &problem);
    if (problem.isEmpty())
        return ExportError();
    QFile::remove(temporary);
    return ExportError::Write(m_Target, problem);
}

void ExportFolder::File::abort()
{
    if (!m_Open)
        return;
    m_Open = false;
    m_Device->close();
    m_File->close();
    QFile::remove(m_File->fileName());
}

std::unique_ptr<ExportFolder::File> ExportFolder::open(const QString& i_Name, ExportError* o_Error) const
{
    const QString target = filePath(i_Name);
    if (!IsPlainName(i_Name)) {
        *o_Error = ExportError::Write(target, QStringLiteral("not a file name"));
        return nullptr;
    }
    // The temporary name is new, so the file cannot be one planted under it:
    // creating it exclusively never opens an existing file or follows a link.
    auto file = std::make_unique<QFile>();
    for (int attempt = 0;; ++attempt) {
        file->setFileName(filePath(NewTemporaryName()));
        if (file->open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        const QFileInfo taken(file->fileName());
        if (attempt >= 16 || !(taken.exists() || taken.isSymLink())) {
            *o_Error = ExportError::Write(target, file->errorString());
            return nullptr;
        }
    }
    return std::unique_ptr<File>(new File(std::move(file), target));
}

QString ExportFolder::write(const QString& i_Name, const Writer& i_Write) const
{
    ExportError error;
    const std::unique_ptr<File> file = open(i_Name, &error);
    if (!file)
        return error.reason;
    const QString problem = i_Write(file->device());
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
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        if (!QDir(m_Path).mkdir(i_Name)) {
            *o_Error = ExportError::Write(path, QStringLiteral("the folder could not be made"));
            return nullptr;
        }
        info = QFileInfo(path);
    }
    if (info.isSymLink() || !info.isDir()) {
        *o_Error = ExportError::Write(
            path, QStringLiteral("a link or a file of this name is in the way of the output's folder"));
        return nullptr;
    }
    auto folder = std::make_unique<ExportFolder>(path);
    QString ignored;
    folder->removeLeftovers(QString(), QString(), &ignored);
    return folder;
}

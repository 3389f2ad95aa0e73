// The folder lock as file systems other than the local one need it.
#include "engine/platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The access mode of the descriptor this process holds on i_Path, or -1.
int AccessModeOf(const QString& i_Path)
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(descriptors.filePath(name)).symLinkTarget() != i_Path)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + name);
        if (!info.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("flags:"))
                return int(line.mid(6).trimmed().toLong(nullptr, 8) & O_ACCMODE);
        }
    }
    return -1;
}

} // namespace

class TestFolderLock : public QObject
{
    Q_OBJECT

private slots:
    // On NFS, Linux turns flock into a byte-range lock, which a file opened
    // only for reading cannot take ("Bad file descriptor"): the export would
    // stop in every NFS folder.
    void heldOnAFileOpenForWriting()
    {
        QTemporaryDir dir;
        const QString path = QFileInfo(dir.filePath(".slicora.lock")).absoluteFilePath();
        FolderLock lock;
        QString problem;
        QCOMPARE(lock.tryLock(path, &problem), FolderLock::Attempt::Locked);
        QCOMPARE(AccessModeOf(path), O_RDWR);
        lock.unlock();
        QVERIFY(!QFile::exists(path));
    }

    // Another user's lock file left in a shared folder is readable only: the
    // lock is still taken through a file open for reading.
    void anotherUsersLockFileStillLocks()
    {
        if (::geteuid() != 0)
            QSKIP("making another user's lock file needs root");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        const QString path = QFileInfo(dir.filePath(".slicora.lock")).absoluteFilePath();
        QFile planted(path);
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            FolderLock lock;
            QString problem;
            ::_exit(lock.tryLock(path, &problem) == FolderLock::Attempt::Locked ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_engine_folderlock.moc"

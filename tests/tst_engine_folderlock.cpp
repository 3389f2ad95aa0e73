// The folder lock as file systems other than the local one need it.
#include "engine/platform/FolderHandle.h"
#include "engine/platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

    // Who holds a lock, as /proc/locks tells it: the holder's line of the
    // lock file's device and inode (or its inode alone, where a stacked
    // file system shows another device and only one lock is on it), its
    // name and user where they can be read; nothing where the system says
    // nothing (a process of another namespace shows as 0, a waiter's line
    // is not a holder's).
    void holderNamedFromTheSystemsLocks_data()
    {
        QTest::addColumn<QByteArray>("locks");
        QTest::addColumn<bool>("named"); // the process has a name in the fixture
        QTest::addColumn<QString>("expected"); // %1: the user's name
        const QByteArray other = "1: POSIX  ADVISORY  WRITE 77 08:01:99 0 EOF\n";
        QTest::addRow("its device and inode") << other + "2: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF\n" << true
                                              << "process 4242 (slicora-export) of user %1";
        QTest::addRow("its name unreadable") << QByteArray("2: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF\n")
                                             << false << "process 4242 of user %1";
        QTest::addRow("another device, one lock") << QByteArray("3: FLOCK  ADVISORY  WRITE 4242 00:2d:1234 0 EOF\n")
                                                  << true << "process 4242 (slicora-export) of user %1";
        QTest::addRow("another device, two locks")
            << QByteArray("3: FLOCK  ADVISORY  WRITE 4242 00:2d:1234 0 EOF\n"
                          "4: FLOCK  ADVISORY  WRITE 4343 00:2e:1234 0 EOF\n")
            << true << "";
        QTest::addRow("a waiter only") << QByteArray("5: -> FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF\n") << true
                                       << "";
        QTest::addRow("a byte-range lock") << QByteArray("6: POSIX  ADVISORY  WRITE 4242 08:01:1234 0 EOF\n") << true
                                           << "";
        QTest::addRow("another namespace's") << QByteArray("7: FLOCK  ADVISORY  WRITE 0 08:01:1234 0 EOF\n") << true
                                             << "";
        QTest::addRow("nothing said") << QByteArray() << true << "";
    }

    void holderNamedFromTheSystemsLocks()
    {
        QFETCH(QByteArray, locks);
        QFETCH(bool, named);
        QFETCH(QString, expected);
        QTemporaryDir proc;
        QVERIFY(QDir(proc.path()).mkdir("4242"));
        if (named) {
            QFile comm(proc.filePath("4242/comm"));
            QVERIFY(comm.open(QIODevice::WriteOnly));
            comm.write("slicora-export\n");
        }
        const passwd* user = ::getpwuid(::getuid());
        QVERIFY(user);
        const QString text = HolderText(qint64(makedev(8, 1)), 1234, locks, proc.path());
        QCOMPARE(text, expected.isEmpty() ? QString() : expected.arg(QString::fromLocal8Bit(user->pw_name)));
    }

    // A real holder, another process's flock(1): the attempt that finds the
    // lock taken names it.
    void busyAttemptNamesTheHolder()
    {
        QTemporaryDir dir;
        QProcess holder;
        holder.start(QStringLiteral("flock"), {dir.filePath(".slicora.lock"), QStringLiteral("-c"),
                                              QStringLiteral("echo locked; exec cat")});
        QVERIFY(holder.waitForReadyRead(60000));
        QCOMPARE(holder.readLine(), QByteArray("locked\n"));
        QString problem;
        const std::unique_ptr<FolderHandle> folder = FolderHandle::Open(dir.path(), &problem);
        QVERIFY2(folder, qPrintable(problem));
        FolderLock lock;
        QString named;
        const FolderLock::Attempt attempt = lock.tryLock(*folder, QStringLiteral(".slicora.lock"), &problem, &named);
        const qint64 pid = holder.processId();
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(60000));
        QCOMPARE(attempt, FolderLock::Attempt::Busy);
        const passwd* user = ::getpwuid(::getuid());
        QVERIFY(user);
        QCOMPARE(named, QStringLiteral("process %1 (flock) of user %2")
                            .arg(pid)
                            .arg(QString::fromLocal8Bit(user->pw_name)));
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

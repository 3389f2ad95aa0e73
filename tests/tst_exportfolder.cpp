// What an export does to its folder, whatever it holds: planted links, the
// picture itself, another export's lock, leftovers of an interrupted one.
#include "engine/covering/CoveringExport.h"
#include "engine/export/ExportFolder.h"
#include "engine/export/ParallelExport.h"
#include "engine/picture/FrameSequence.h"
#include "support/LockHolder.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every entry of a folder, hidden ones too, with what it is: the bytes'
// digest of a file, the target of a link, or a folder's own entries.
QMap<QString, QString> Entries(const QString& i_Folder)
{
    // A QMap keeps its keys sorted by name, so the tests can compare keys() with a list written in
    // that order.
    QMap<QString, QString> entries;
    const QDir folder(i_Folder);
    // QDir::System brings in dangling links, pipes and other special files, which a listing
    // without it leaves out. Leaving out "." and ".." also keeps the recursion below from running
    // in circles.
    for (const QString& name :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QFileInfo info(folder.filePath(name));
        // Links come first because isDir() and isFile() follow them: a link to a folder would
        // otherwise be recorded as a folder, and a dangling one as a special file.
        if (info.isSymLink()) {
            entries.insert(name, QStringLiteral("link to ") + info.symLinkTarget());
        } else if (info.isDir()) {
            // Only the names inside a nested folder are recorded, not their bytes, so tests that
            // care about content there must look for themselves.
            entries.insert(name, QStringLiteral("folder of ") + QStringList(Entries(info.filePath()).keys()).join(','));
        } else if (!info.isFile()) {
            // Special files are sorted out before anything is opened, since opening a pipe for
            // reading waits until something writes to it.
            entries.insert(name, QStringLiteral("special file"));
        } else {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            entries.insert(name, QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()));
        }
    }
    return entries;
}

// The checks end only this helper when they fail. The failure is recorded against the running
// test, but the caller goes on to its next line.
void WriteBytes(const QString& i_Path, const QByteArray& i_Bytes)
{
    QFile file(i_Path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(i_Bytes), qint64(i_Bytes.size()));
}

// A missing or unreadable file gives the same empty result as an empty file, so callers compare
// with bytes that are not empty or parse what they get.
QByteArray ReadBytes(const QString& i_Path)
{
    QFile file(i_Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses lstat, so a link is described itself and not its target. The mask 07777 keeps the
// permission bits and drops the file type; a missing path gives -1, which matches no expected
// mode.
int Mode(const QString& i_Path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(i_Path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Two small outputs a_0.png and a_1.png with their manifest.
ParallelExport::Request TwoFiles(const QString& i_Folder, const QString& i_Picture = QString())
{
    ParallelExport::Request request;
    request.folder = i_Folder;
    request.picturePath = i_Picture;
    Manifest::Document manifest;
    manifest.picturePath = i_Picture;
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("a_%1.png").arg(i);
        // The picture is made only when the job runs. The widths differ, 8 and 9 pixels, so the
        // two files do not hold the same image.
        request.jobs.append({name, [i] { return TestSupport::MakePatternImage(8 + i, 6); }});
        Manifest::Entry entry;
        entry.fileName = name;
        manifest.files.append(entry);
    }
    request.manifest = manifest;
    return request;
}

} // namespace

// Each test sets up temporary folders, runs an export or opens an ExportFolder on them, and then
// compares the whole folder with what it should hold. Entries() gives that picture of a folder, so
// a forgotten temporary file, lock file or manifest fails a test even where the export reports
// success. Folders named victim stand for places outside the export, which must come out
// unchanged.
class TestExportFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linksAreReplacedNotFollowed_data()
    {
        QTest::addColumn<QString>("name");   // planted in the folder as a link
        QTest::addColumn<QString>("target"); // in the victim's folder; empty for a dangling link
        QTest::addRow("manifest to a file") << "manifest.json" << "victim.txt";
        QTest::addRow("manifest to a folder") << "manifest.json" << "inner";
        QTest::addRow("dangling manifest") << "manifest.json" << "";
        QTest::addRow("image to a file") << "a_0.png" << "victim.txt";
        QTest::addRow("image to a folder") << "a_1.png" << "inner";
    }

    // An export that opened the planted name for writing would write into the link's target. The
    // links must instead give way to files of the export's own, with the targets left as they
    // were.
    void linksAreReplacedNotFollowed()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QTemporaryDir out;
        QTemporaryDir victim;
        WriteBytes(victim.filePath("victim.txt"), "must stay");
        QVERIFY(QDir(victim.path()).mkdir("inner"));
        // The dangling link points below a folder that does not exist, so neither the target nor
        // its parent is there.
        const QString linkTarget = target.isEmpty() ? victim.filePath("gone/nothing") : victim.filePath(target);
        QVERIFY(QFile::link(linkTarget, out.filePath(name)));
        // Taken after the planting and before the export, so any difference later comes from the
        // export.
        const QMap<QString, QString> victimBefore = Entries(victim.path());

        const ExportReport report = ParallelExport::Export(TwoFiles(out.path()));

        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        QCOMPARE(Entries(victim.path()), victimBefore);
        // isFile() follows links and would accept a link to a file, so the link itself is ruled
        // out first.
        QVERIFY(!QFileInfo(out.filePath(name)).isSymLink());
        QVERIFY(QFileInfo(out.filePath(name)).isFile());
        QVERIFY(!QImage(out.filePath("a_0.png")).isNull());
        QVERIFY(QJsonDocument::fromJson(ReadBytes(out.filePath("manifest.json"))).isObject());
        // The exact list also shows that the lock file and the temporary files are gone.
        QCOMPARE(Entries(out.path()).keys(), (QStringList{"a_0.png", "a_1.png", "manifest.json"}));
    }

    void permissionsFollowTheUmask_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<QString>("before"); // what has the files' names before the export
        // The masks are octal, as is the text in the row names.
        for (const int mask : {022, 027, 077, 002}) {
            const QString octal = QString::number(mask, 8);
            QTest::addRow("umask %s, new files", qPrintable(octal)) << mask << "nothing";
            QTest::addRow("umask %s, over files of 0600", qPrintable(octal)) << mask << "files of 0600";
            QTest::addRow("umask %s, over links to files of 0777", qPrintable(octal)) << mask << "links";
        }
    }

    // The mode of a finished file must come from the umask alone, not from the file that had its
    // name before or from the target of a link there.
    void permissionsFollowTheUmask()
    {
        QFETCH(int, umask);
        QFETCH(QString, before);
        QTemporaryDir out;
        QTemporaryDir elsewhere;
        for (const char* name : {"a_0.png", "a_1.png", "manifest.json"}) {
            const QString path = out.filePath(QLatin1String(name));
            if (before == "files of 0600") {
                WriteBytes(path, "old");
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            } else if (before == "links") {
                const QString target = elsewhere.filePath(QLatin1String(name));
                WriteBytes(target, "target");
                // chmod sets the mode outright, since the mode of a newly made file is already cut
                // down by the umask in force.
                QVERIFY(::chmod(QFile::encodeName(target).constData(), 0777) == 0);
                QVERIFY(QFile::link(target, path));
            }
        }

        // The umask belongs to the whole process. It is changed only for the export, after the old
        // files are planted, and put back before any check can leave the test, so the later tests
        // run under the usual one.
        const mode_t previous = ::umask(mode_t(umask));
        const ExportReport report = ParallelExport::Export(TwoFiles(out.path()));
        ::umask(previous);

        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        // New files start from 0666 without execute bits: with a umask of 027 the result is 0666 &
        // ~027 = 0640, and with 077 it is 0600. Both sides are turned into octal text so that a
        // failure is readable.
        for (const char* name : {"a_0.png", "a_1.png", "manifest.json"})
            QCOMPARE(QString::number(Mode(out.filePath(QLatin1String(name))), 8), QString::number(0666 & ~umask, 8));
        // The link targets must keep their bytes, which shows that the export replaced the links
        // and did not write through them.
        if (before == "links") {
            for (const char* name : {"a_0.png", "a_1.png", "manifest.json"})
                QCOMPARE(ReadBytes(elsewhere.filePath(QLatin1String(name))), QByteArray("target"));
        }
    }

    void refusesToReplaceThePicture_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("replaced"); // the file of the folder that is the picture; empty: none
        QTest::addRow("picture is an output") << "picture at a_1.png" << "a_1.png";
        QTest::addRow("picture reached through a link") << "picture link elsewhere" << "a_0.png";
        QTest::addRow("folder reached through a link") << "folder link" << "a_1.png";
        QTest::addRow("picture is a hard link of an output") << "hard link" << "a_0.png";
        QTest::addRow("picture is named as the manifest") << "picture at manifest.json" << "manifest.json";
        QTest::addRow("picture is named as the lock file") << "picture at .slicora.lock" << ".slicora.lock";
        // The export replaces the link and not what it points to, so the picture is in no danger
        // and the export may go on.
        QTest::addRow("an output is a link to the picture, which stays") << "output link to picture" << "";
        // The name has the form of the program's own temporary files, so the clearing of leftovers
        // must spare it because it is the picture.
        QTest::addRow("picture has a temporary file's name") << "picture at .slicora-pppppppppppp.tmp" << "";
    }

    // The picture can share a file with an output without sharing its path. Each set-up builds one
    // such case, and the export must either refuse before it touches anything or leave the
    // picture's bytes alone.
    void refusesToReplaceThePicture()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, replaced);
        QTemporaryDir root;
        const QString out = root.filePath("out");
        QVERIFY(QDir(root.path()).mkpath("out"));
        QVERIFY(QDir(root.path()).mkpath("pictures"));
        const QByteArray pictureBytes = "the picture, which must stay";
        QString picture;
        QString folder = out;
        if (setUp.startsWith("picture at ")) {
            // "picture at " is 11 characters long, so mid(11) of "picture at a_1.png" gives
            // "a_1.png".
            picture = QDir(out).filePath(setUp.mid(11));
            WriteBytes(picture, pictureBytes);
        } else if (setUp == "picture link elsewhere") {
            WriteBytes(QDir(out).filePath(replaced), pictureBytes);
            // The export is given the path of the link in pictures, while the bytes are in the
            // output folder under an output's name.
            picture = root.filePath("pictures/link.png");
            QVERIFY(QFile::link(QDir(out).filePath(replaced), picture));
        } else if (setUp == "folder link") {
            picture = QDir(out).filePath(replaced);
            WriteBytes(picture, pictureBytes);
            // Here the export folder is the link and the picture's path goes through the real
            // folder, so the two paths differ as text although they lead to one file.
            folder = root.filePath("linked");
            QVERIFY(QFile::link(out, folder));
        } else if (setUp == "hard link") {
            picture = root.filePath("pictures/stage.png");
            WriteBytes(picture, pictureBytes);
            // A hard link is a second name for the same file, and neither path resolves to the
            // other. Comparing resolved paths cannot find this case; the identity of the files has
            // to be compared.
            QVERIFY(::link(QFile::encodeName(picture).constData(),
                           QFile::encodeName(QDir(out).filePath(replaced)).constData()) == 0);
        } else if (setUp == "output link to picture") {
            picture = root.filePath("pictures/stage.png");
            WriteBytes(picture, pictureBytes);
            QVERIFY(QFile::link(picture, QDir(out).filePath("a_0.png")));
        }
        const QMap<QString, QString> before = Entries(out);

        const ExportReport report = ParallelExport::Export(TwoFiles(folder, picture));

        // Holds for both outcomes, so it comes before the rows part ways.
        QCOMPARE(ReadBytes(picture), pictureBytes);
        if (replaced.isEmpty()) {
            QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
            // writtenFiles counts the images and leaves out the manifest.
            QCOMPARE(report.writtenFiles.size(), 2);
            return;
        }
        // The message names the picture and the folder as they were given, not as their links
        // resolve: for "folder link" the file is shown under linked.
        QCOMPARE(report.problems(),
                 QStringList{QStringLiteral("The picture %1 would be replaced by the file %2 of this export. Choose "
                                            "another folder or prefix. No image was saved.")
                                 .arg(picture, QDir(folder).filePath(replaced))});
        QVERIFY(report.writtenFiles.isEmpty());
        // A refusal leaves no trace: no lock file, no temporary file and no manifest, and the
        // files already there are unchanged.
        QCOMPARE(Entries(out), before);
    }

    // A leftover is a regular file named .slicora-, twelve lowercase letters or digits, then .tmp.
    // The names planted here each break one part of that form, or have it but are a link or a
    // folder.
    void removesOnlyItsOwnLeftovers()
    {
        QTemporaryDir out;
        QTemporaryDir victim;
        WriteBytes(victim.filePath("victim.txt"), "must stay");
        // What an interrupted export of the program leaves.
        for (const char* name : {".slicora-abcdefghijkl.tmp", ".slicora-0123456789ab.tmp"})
            WriteBytes(out.filePath(QLatin1String(name)), "partial");
        // Everything else stays, whatever it looks like.
        for (const char* name : {".slicora-abcdefghijkl.tmp.bak", ".slicora-ABCDEFGHIJKL.tmp", ".slicora-short.tmp",
                                 "a_0.png.Ab12Cd", "notes.txt", "slicora-abcdefghijkl.tmp"})
            WriteBytes(out.filePath(QLatin1String(name)), "someone else's");
        // The name fits but the entry is a link, so it stays, and so does the file it points to.
        QVERIFY(QFile::link(victim.filePath("victim.txt"), out.filePath(".slicora-zzzzzzzzzzzz.tmp")));
        // The name fits but the entry is a folder; it stays with what is inside it.
        QVERIFY(QDir(out.path()).mkpath(".slicora-yyyyyyyyyyyy.tmp/inside"));
        QMap<QString, QString> expected = Entries(out.path());
        expected.remove(".slicora-abcdefghijkl.tmp");
        expected.remove(".slicora-0123456789ab.tmp");

        const ExportReport report = ParallelExport::Export(TwoFiles(out.path()));

        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        QMap<QString, QString> after = Entries(out.path());
        // take() removes the export's own file from the map and returns its description, which is
        // empty if the file is missing. What remains must then equal the folder as planted, less
        // the two leftovers.
        for (const char* name : {"a_0.png", "a_1.png", "manifest.json"})
            QVERIFY(after.take(QLatin1String(name)).size() > 0);
        QCOMPARE(after, expected);
        QCOMPARE(ReadBytes(victim.filePath("victim.txt")), QByteArray("must stay"));
    }

    // No manifest describes a set whose files are being replaced: an
    // interrupted export leaves none, so the folder says it is incomplete.
    void oldManifestGoesBeforeTheFirstFile()
    {
        QTemporaryDir out;
        WriteBytes(out.filePath("manifest.json"), "{\"files\": []}");
        WriteBytes(out.filePath("a_0.png"), "old");
        ParallelExport::Request request = TwoFiles(out.path());
        // Starts as true, so the test also fails if the job never runs. It is atomic because the
        // job runs on a thread of the pool.
        std::atomic<bool> manifestSeen{true};
        ParallelExport::Progress progress;
        // Looks at the folder while the first image is being made, at which point nothing has yet
        // replaced the old a_0.png.
        request.jobs[0].image = [&] {
            manifestSeen.store(QFileInfo::exists(out.filePath("manifest.json")));
            // Stopped after this file, as by Cancel.
            progress.cancel.store(true);
            return TestSupport::MakePatternImage(8, 6);
        };
        const int previous = QThreadPool::globalInstance()->maxThreadCount();
        // With one thread the second job cannot start beside the first, so the cancel set in the
        // first job comes before it. The pool is shared by the whole process, hence the old count
        // is put back afterwards.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        const ExportReport report = ParallelExport::Export(request, &progress);
        QThreadPool::globalInstance()->setMaxThreadCount(previous);

        QVERIFY(!manifestSeen.load());
        QVERIFY(report.cancelled);
        // Cancelling does not drop the file in progress: a_0.png is finished and reported, and
        // a_1.png is not begun.
        QCOMPARE(report.writtenFiles, QStringList{out.filePath("a_0.png")});
        QCOMPARE(Entries(out.path()).keys(), QStringList{"a_0.png"});
        // The next export completes the set and describes it.
        QVERIFY(ParallelExport::Export(TwoFiles(out.path())).succeeded());
        QCOMPARE(Entries(out.path()).keys(), (QStringList{"a_0.png", "a_1.png", "manifest.json"}));
    }

    void fileNamesUpTo255Bytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        // 251 letters and the 4 bytes of ".png" make 255, the longest name allowed; the next row
        // has one byte more.
        QTest::addRow("255 bytes") << QString(251, 'n') + ".png" << false;
        QTest::addRow("256 bytes") << QString(252, 'n') + ".png" << true;
        // The limit counts bytes and not letters. This letter takes two bytes in UTF-8, so 125 of
        // them give 2 * 125 + 4 = 254. One more gives 256 and is refused, although the name has
        // only 130 characters.
        QTest::addRow("254 bytes of two-byte letters") << QString(125, QChar(0xe9)) + ".png" << false;
        QTest::addRow("256 bytes of two-byte letters") << QString(126, QChar(0xe9)) + ".png" << true;
    }

    void fileNamesUpTo255Bytes()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QTemporaryDir out;
        ParallelExport::Request request = TwoFiles(out.path());
        // Only the second job gets the long name, so a refusal must come before the first, whose
        // name is fine, is written.
        request.jobs[1].fileName = name;

        const ExportReport report = ParallelExport::Export(request);

        if (!refused) {
            QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
            QVERIFY(QFileInfo(out.filePath(name)).isFile());
            return;
        }
        // Both refused rows come to 256 bytes, so one text serves for both.
        QCOMPARE(report.problems(),
                 QStringList{QStringLiteral("The file name \"%1\" would be 256 bytes long, more than the 255 bytes a "
                                            "file name may have. Choose a shorter prefix or label. No image was saved.")
                                 .arg(name)});
        QVERIFY(Entries(out.path()).isEmpty());
    }

    void waitsForAnotherExportsLock_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addRow("until it ends") << false;
        QTest::addRow("cancelled while waiting") << true;
    }

    // The export has to wait for the lock without touching the folder, and must end properly
    // whether the lock comes free or the wait is cancelled.
    void waitsForAnotherExportsLock()
    {
        QFETCH(bool, cancel);
        QTemporaryDir out;
        TestSupport::LockHolder holder(out.path());
        // Without this the export could take the lock before the holder does and would then never
        // be seen waiting.
        QVERIFY(holder.waitUntilLocked());
        ParallelExport::Progress progress;
        const ParallelExport::Request request = TwoFiles(out.path());
        // Export does not return while it waits, so it runs on another thread and leaves this one
        // free to watch the progress and let go of the lock.
        QFuture<ExportReport> running = QtConcurrent::run([&] { return ParallelExport::Export(request, &progress); });

        QTRY_VERIFY_WITH_TIMEOUT(progress.waiting.load(), 60000);
        // The lock file is the only entry: nothing is written, removed or prepared before the lock
        // is held.
        QCOMPARE(Entries(out.path()).keys(), QStringList{".slicora.lock"});
        if (cancel)
            progress.cancel.store(true);
        else
            holder.release();
        // Blocks until the export has ended, so the checks below see the finished folder.
        const ExportReport report = running.result();

        // The flag must be lowered on both ways out, or a caller would go on showing that the
        // export waits.
        QVERIFY(!progress.waiting.load());
        if (cancel) {
            QVERIFY(report.cancelled);
            QVERIFY(report.writtenFiles.isEmpty());
            QCOMPARE(report.problems(), QStringList{"The export was cancelled. No file was written."});
            // The holder still has the lock here, so the cancelled export must not remove a file
            // that belongs to it.
            QCOMPARE(Entries(out.path()).keys(), QStringList{".slicora.lock"});
        } else {
            QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
            // The lock file goes with the export that last held it.
            QCOMPARE(Entries(out.path()).keys(), (QStringList{"a_0.png", "a_1.png", "manifest.json"}));
        }
    }

    // What a killed export leaves: the lock file, no longer locked.
    void leftLockFileIsTakenOver()
    {
        QTemporaryDir out;
        WriteBytes(out.filePath(".slicora.lock"), "");
        // The file alone does not stop an export; only a lock held on it does. So this export goes
        // ahead at once and removes the file when it ends.
        const ExportReport report = ParallelExport::Export(TwoFiles(out.path()));
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        QCOMPARE(Entries(out.path()).keys(), (QStringList{"a_0.png", "a_1.png", "manifest.json"}));
    }

    void lockFileNameTakenByAnotherKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("link to a file") << "link";
        QTest::addRow("folder") << "folder";
        QTest::addRow("pipe") << "pipe";
    }

    // The lock file's name may be taken by something that is not a regular file. The export must
    // then stop with a message, and neither follow the link, wait on the pipe nor remove what is
    // there.
    void lockFileNameTakenByAnotherKind()
    {
        QFETCH(QString, kind);
        QTemporaryDir out;
        QTemporaryDir victim;
        WriteBytes(victim.filePath("victim.txt"), "must stay");
        const QString lockFile = out.filePath(".slicora.lock");
        if (kind == "link")
            QVERIFY(QFile::link(victim.filePath("victim.txt"), lockFile));
        else if (kind == "folder")
            QVERIFY(QDir(out.path()).mkdir(".slicora.lock"));
        else
            QVERIFY(::mkfifo(QFile::encodeName(lockFile).constData(), 0600) == 0);
        const QMap<QString, QString> before = Entries(out.path());

        const ExportReport report = ParallelExport::Export(TwoFiles(out.path()));

        QCOMPARE(report.problems(),
                 QStringList{QStringLiteral("The folder %1 holds a link, folder or special file named .slicora.lock, "
                                            "a name the program keeps for its own lock file while it exports. "
                                            "Remove it and export again. No image was saved.")
                                 .arg(out.path())});
        // The planted entry is still what it was and no output has joined it; removing it is left
        // to the user.
        QCOMPARE(Entries(out.path()), before);
        QCOMPARE(ReadBytes(victim.filePath("victim.txt")), QByteArray("must stay"));
    }
    // The folder is opened once, as the export starts: swapped for a link
    // to another folder while the files are being written (the first file
    // to start swaps it, on one thread, so every file comes after), every
    // file and the manifest still go into the folder the export started in,
    // and nothing into the link's target.
    void writesStayInTheFolderItStartedIn_data()
    {
        QTest::addColumn<bool>("sequence");
        QTest::newRow("stills") << false;
        QTest::newRow("sequence") << true;
    }

    void writesStayInTheFolderItStartedIn()
    {
        QFETCH(bool, sequence);
        QTemporaryDir dir;
        QTemporaryDir victim;
        const QString out = dir.filePath("out");
        const QString moved = dir.filePath("moved");
        QVERIFY(QDir().mkpath(out));
        Covering::Setup setup;
        // Four columns and two rows give eight outputs, wall_0_0 to wall_3_1.
        setup.columns = 4;
        setup.rows = 2;
        setup.outputSize = QSize(24, 16);
        setup.prefix = QStringLiteral("wall");
        // Both kinds of export go through the same Request, so the swap and most of the checks
        // below are shared.
        ParallelExport::Request request;
        if (sequence) {
            QVERIFY(QDir().mkpath(dir.filePath("frames")));
            for (int i = 1; i <= 3; ++i) {
                QImage frame = TestSupport::MakePatternImage(60, 40);
                // One pixel in a different column makes each frame differ from the others.
                frame.setPixel(i, 20, qRgb(255, 0, 255));
                TestSupport::SaveImage(dir.filePath("frames"), QStringLiteral("shot_%1.png").arg(i), frame);
            }
            QString problem;
            std::optional<FrameSequence> found = FrameSequence::Find(dir.filePath("frames"), {}, {}, &problem);
            QVERIFY2(found, qPrintable(problem));
            auto frames = std::make_shared<FrameSequence>(std::move(*found));
            QVERIFY(frames->loadFirst().ok());
            setup.picturePath = frames->path(0);
            request = Covering::ExportRequest(setup, frames, out);
        } else {
            // The picture is saved beside the export folder and not in it, so the moved folder
            // ends up with the export's files alone.
            setup.picturePath = TestSupport::SaveImage(dir.path(), "stage.png", TestSupport::MakePatternImage(60, 40));
            request = Covering::ExportRequest(setup, QImage(setup.picturePath), out);
        }
        std::atomic<bool> swapped{false};
        request.outputStarts = [&](int) {
            // exchange returns the value from before, so only the first output to start sees false
            // and makes the swap; later calls do nothing.
            if (!swapped.exchange(true)) {
                // After these two steps the old path leads into the victim's folder, while the
                // folder the export opened is now named moved. A writer that used the path again
                // would land in the victim's folder.
                QDir().rename(out, moved);
                QFile::link(victim.path(), out);
            }
        };
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        const ExportReport report = ParallelExport::Export(request);
        QThreadPool::globalInstance()->setMaxThreadCount(threads);

        QVERIFY(swapped.load());
        // Confirms that the swap really took place; otherwise the empty victim folder would prove
        // nothing.
        QVERIFY(QFileInfo(out).isSymLink());
        QVERIFY2(Entries(victim.path()).isEmpty(), qPrintable(QStringList(Entries(victim.path()).keys()).join(", ")));
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        // A sequence writes each of its 8 outputs once per frame, 8 * 3 = 24 files, and stills
        // write 8. The manifest is not counted.
        const int files = sequence ? 8 * 3 : 8;
        QCOMPARE(report.writtenFiles.size(), files);
        QStringList expected{"manifest.json"};
        // A still is a file such as wall_3_1.png, while a sequence has a folder wall_3_1 for each
        // output, hence no extension.
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 2; ++row)
                expected << QStringLiteral("wall_%1_%2%3").arg(column).arg(row).arg(sequence ? "" : ".png");
        }
        // The keys of Entries() come sorted, so the expected names are put in the same order.
        expected.sort();
        QCOMPARE(QStringList(Entries(moved).keys()), expected);
        if (sequence) {
            QCOMPARE(QDir(moved).entryList({"wall_3_1"}, QDir::Dirs).size(), 1);
            // The frames are numbered from 1 with five digits. Looking into one of the folders
            // shows that writes one level down stay in the moved folder too.
            QCOMPARE(QDir(moved + "/wall_3_1").entryList(QDir::Files),
                     (QStringList{"wall_3_1_00001.png", "wall_3_1_00002.png", "wall_3_1_00003.png"}));
        }
    }

    // A file kept open over many writes (a clip of many frames) is read back
    // and written over where its writer goes back, and comes into place only
    // when committed; aborted, nothing of it stays.
    void openFileSeeksAndComesIntoPlaceOnCommit_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed") << true;
        QTest::newRow("aborted") << false;
    }

    void openFileSeeksAndComesIntoPlaceOnCommit()
    {
        QFETCH(bool, commit);
        QTemporaryDir out;
        WriteBytes(out.filePath("clip.mov"), "old clip");
        // Opened directly, without an export around it, so there is no lock file and no manifest
        // among the entries counted below.
        const ExportFolder folder(out.path());
        ExportError error;
        std::unique_ptr<ExportFolder::File> file = folder.open(QStringLiteral("clip.mov"), &error);
        QVERIFY(file);
        QVERIFY(!error.failed());
        QIODevice& device = file->device();
        // A sequential device cannot seek, and the steps below depend on going back.
        QVERIFY(!device.isSequential());
        // These 12 bytes are edited in place: bytes 0 to 5 are read back as "header", bytes 6 and
        // 7 change from "--" to "++", and "!" goes on the end. The result is the 13 bytes
        // "header++body!".
        QCOMPARE(device.write("header--body"), qint64(12));
        QVERIFY(device.seek(0));
        QCOMPARE(device.read(6), QByteArray("header"));
        QVERIFY(device.seek(6));
        QCOMPARE(device.write("++"), qint64(2));
        // Goes to the end first, as the last write stopped at byte 8 and the next would otherwise
        // overwrite the "b" of "body".
        QVERIFY(device.seek(device.size()));
        QCOMPARE(device.write("!"), qint64(1));
        // Until then the old file is whole and the new one has its own name.
        QCOMPARE(ReadBytes(out.filePath("clip.mov")), QByteArray("old clip"));
        // The two entries are the old clip and the new file under its temporary name.
        QCOMPARE(Entries(out.path()).size(), 2);
        if (commit) {
            // From here on the name clip.mov stands for the new bytes; the aborted row keeps the
            // old ones.
            QVERIFY(!file->commit().failed());
            QCOMPARE(ReadBytes(out.filePath("clip.mov")), QByteArray("header++body!"));
        } else {
            file->abort();
            QCOMPARE(ReadBytes(out.filePath("clip.mov")), QByteArray("old clip"));
        }
        // Gives up the file before the last look, so anything its destructor cleans up is gone as
        // well. Both rows must end with clip.mov alone.
        file.reset();
        QCOMPARE(Entries(out.path()).keys(), QStringList{QStringLiteral("clip.mov")});
    }

    // A file dropped without a commit (an export that failed elsewhere)
    // leaves nothing behind.
    void openFileDroppedLeavesNothing()
    {
        QTemporaryDir out;
        const ExportFolder folder(out.path());
        ExportError error;
        {
            // The inner block ends the file's life with neither commit() nor abort() called, so
            // the cleaning up rests on the destructor.
            std::unique_ptr<ExportFolder::File> file = folder.open(QStringLiteral("a.png"), &error);
            QVERIFY(file);
            file->device().write("partial");
        }
        QVERIFY(Entries(out.path()).isEmpty());
        // A name with a path in it would lead out of the folder. It is refused with a null result
        // and a reason, and no file is opened.
        QVERIFY(!folder.open(QStringLiteral("../a.png"), &error));
        QCOMPARE(error.kind, ExportError::Kind::Write);
        QCOMPARE(error.reason, QStringLiteral("not a file name"));
    }

    // An output's folder is made when missing and taken as it is when there,
    // with what an interrupted export left in it removed; a link or a file
    // under its name is refused, so nothing is written through it.
    void outputFoldersAreNeverLinks_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("made");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("folder") << QStringLiteral("folder") << true;
        QTest::newRow("link to a folder") << QStringLiteral("link") << false;
        QTest::newRow("file") << QStringLiteral("file") << false;
    }

    // Covers the four things that can be found under an output's name: nothing, a folder, a link
    // and a file. Only the first two give a folder to write into.
    void outputFoldersAreNeverLinks()
    {
        QFETCH(QString, planted);
        QFETCH(bool, made);
        QTemporaryDir out;
        QTemporaryDir victim;
        const QString path = out.filePath("wall_0_0");
        if (planted == "folder") {
            QVERIFY(QDir(out.path()).mkdir("wall_0_0"));
            // Has the form of the program's own temporary files, so it must go, while the finished
            // frame beside it must stay.
            WriteBytes(out.filePath("wall_0_0/.slicora-abcdefghijkl.tmp"), "left");
            WriteBytes(out.filePath("wall_0_0/wall_0_0_00001.png"), "kept");
        } else if (planted == "link") {
            QVERIFY(QFile::link(victim.path(), path));
        } else if (planted == "file") {
            WriteBytes(path, "a file");
        }
        const ExportFolder folder(out.path());
        ExportError error;
        const std::unique_ptr<ExportFolder> output = folder.subfolder(QStringLiteral("wall_0_0"), &error);
        // A null pointer is how subfolder() refuses, with the details in error.
        QCOMPARE(bool(output), made);
        if (!made) {
            // The error names the full path of the output and not just the folder it is in, so the
            // message can point at what is in the way.
            QCOMPARE(error.path, path);
            QVERIFY(!error.reason.isEmpty());
            QVERIFY(Entries(victim.path()).isEmpty());
            return;
        }
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(output->path(), path);
        const QStringList left = QDir(path).entryList(QDir::Files | QDir::Hidden);
        // QDir::Hidden matters here: the leftover's name starts with a dot, and without the flag
        // it would be missing from the list even if it were still in the folder.
        QCOMPARE(left, planted.isEmpty() ? QStringList() : QStringList{QStringLiteral("wall_0_0_00001.png")});
    }
};

// QImage works without a GUI application, so the images can be made and saved under a core
// application.
QTEST_GUILESS_MAIN(TestExportFolder)
#include "tst_exportfolder.moc"

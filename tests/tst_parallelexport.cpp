#include "shared/ParallelExport.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using ParallelExport::Job;
using ParallelExport::Outcome;

class TestParallelExport : public QObject
{
    Q_OBJECT

    static QVector<Job> jobsFor(const QTemporaryDir& dir, int count)
    {
        QVector<Job> jobs;
        for (int i = 0; i < count; ++i) {
            jobs.append({dir.filePath(QStringLiteral("out_%1.png").arg(i)),
                         [i] { return TestSupport::MakePatternImage(40 + i, 30); }});
        }
        return jobs;
    }

private Q_SLOTS:
    void writesEveryFileWithItsPixels_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addRow("one thread") << 1;
        QTest::addRow("all cores") << QThread::idealThreadCount();
    }

    void writesEveryFileWithItsPixels()
    {
        QFETCH(int, threads);
        const int previous = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        QTemporaryDir dir;
        const QVector<Job> jobs = jobsFor(dir, 12);
        const Outcome outcome = ParallelExport::WriteAll(jobs, 50);
        QThreadPool::globalInstance()->setMaxThreadCount(previous);

        QCOMPARE(outcome.written.size(), 12);
        QVERIFY(outcome.failed.isEmpty() && outcome.notAttempted.isEmpty() && !outcome.cancelled);
        for (int i = 0; i < jobs.size(); ++i) {
            QCOMPARE(outcome.written.at(i), jobs.at(i).path);
            QCOMPARE(QImage(jobs.at(i).path).convertToFormat(QImage::Format_ARGB32),
                     TestSupport::MakePatternImage(40 + i, 30));
        }
    }

    void failuresAreListedInOrderAndTheRestWritten()
    {
        QTemporaryDir dir;
        QVector<Job> jobs = jobsFor(dir, 4);
        jobs[1].image = [] { return QImage(); };
        jobs[2].path = dir.filePath(QStringLiteral("no/such/folder/out.png"));
        const Outcome outcome = ParallelExport::WriteAll(jobs, 100);
        QCOMPARE(outcome.failed, (QStringList{jobs[1].path, jobs[2].path}));
        QCOMPARE(outcome.written, (QStringList{jobs[0].path, jobs[3].path}));
    }

    void fullDiskLeavesTheOldFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out_0.png"));
        const QByteArray old = "an earlier export";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        QVector<Job> jobs{{path, [] { return TestSupport::MakePatternImage(400, 300); }}};
        Outcome outcome;
        {
            const TestSupport::FileSizeLimit fullDisk(4096);
            QVERIFY(fullDisk.isActive());
            outcome = ParallelExport::WriteAll(jobs, 100);
        }

        QCOMPARE(outcome.failed, QStringList{path});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out_0.png"});
    }

    void cancelLeavesTheRestUnattempted()
    {
        QTemporaryDir dir;
        ParallelExport::Progress progress;
        progress.cancel.store(true);
        const QVector<Job> jobs = jobsFor(dir, 5);
        const Outcome outcome = ParallelExport::WriteAll(jobs, 100, &progress);
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.written.isEmpty());
        QCOMPARE(outcome.notAttempted.size(), 5);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void progressDialogCancelStopsTheWork()
    {
        QTemporaryDir dir;
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The first image waits until the dialog is there and cancelled.
        QSemaphore released;
        std::atomic<bool> started{false};
        QVector<Job> jobs = jobsFor(dir, 3);
        jobs[0].image = [&released, &started] {
            started.store(true);
            released.acquire();
            return TestSupport::MakePatternImage(8, 8);
        };
        const int previous = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        TestSupport::DialogDriver<QProgressDialog> cancel(
            [&](QProgressDialog* dialog) {
                if (auto* button = dialog->findChild<QPushButton*>())
                    QTest::mouseClick(button, Qt::LeftButton);
                released.release();
            },
            [&] { return started.load(); });
        ParallelExport::Progress progress;
        const Outcome outcome = ParallelExport::RunWithProgressDialog(
            &window, QStringLiteral("Saving"), jobs.size(), progress,
            [&] { return ParallelExport::WriteAll(jobs, 100, &progress); });
        QThreadPool::globalInstance()->setMaxThreadCount(previous);
        QCOMPARE(cancel.count(), 1);
        QVERIFY(outcome.cancelled);
        QCOMPARE(outcome.written, QStringList{jobs[0].path});
        QCOMPARE(outcome.notAttempted, (QStringList{jobs[1].path, jobs[2].path}));
    }
};

QTEST_MAIN(TestParallelExport)
#include "tst_parallelexport.moc"

/*
 * Exports small batches of pictures into a temporary folder and checks what lands on disk against
 * the returned ExportReport. Most tests build a Request of jobs, each a file name with a function
 * that makes its image, pass it to ParallelExport::Export and then compare files, order and
 * leftovers. The image functions run on pool threads, so the tests use them as probes too: they
 * note what is already written, or block to hold the export at a known point. The size of the
 * global thread pool is shared by all tests here, so one that changes it puts it back before its
 * first check.
 */
#include "engine/export/ParallelExport.h"
#include "engine/platform/UsableProcessors.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"
#include "widgets/ProgressDialog.h"

#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QMutex>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <cerrno>
#include <cstring>

using ParallelExport::Job;
using ParallelExport::Request;

class TestParallelExport : public QObject
{
    Q_OBJECT

    static Request requestFor(const QTemporaryDir& dir, int count, int quality = 100)
    {
        // Job i makes a picture 40 + i pixels wide and 30 high. No two jobs share a size, so a
        // file that got another job's image fails the comparison of pixels.
        Request request;
        request.folder = dir.path();
        request.quality = quality;
        for (int i = 0; i < count; ++i) {
            request.jobs.append(
                {QStringLiteral("out_%1.png").arg(i), [i] { return TestSupport::MakePatternImage(40 + i, 30); }});
        }
        return request;
    }

    static QStringList allEntries(const QTemporaryDir& dir)
    {
        // Hidden and system entries are listed as well, so a temporary file whose name starts with
        // a dot counts as a leftover.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
    }

private Q_SLOTS:
    void writesEveryFileWithItsPixels_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addRow("one thread") << 1;
        QTest::addRow("all cores") << UsableProcessors();
    }

    void writesEveryFileWithItsPixels()
    {
        QFETCH(int, threads);
        // QCOMPARE and QVERIFY return from the test when they fail. The old thread count is
        // therefore restored right after the export, ahead of the checks, or one failure would
        // leave later tests with a changed pool.
        const int previous = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        QTemporaryDir dir;
        const Request request = requestFor(dir, 12, 50);
        const ExportReport report = ParallelExport::Export(request);
        QThreadPool::globalInstance()->setMaxThreadCount(previous);

        QCOMPARE(report.writtenFiles.size(), 12);
        QVERIFY(report.succeeded());
        for (int i = 0; i < request.jobs.size(); ++i) {
            // The report lists files in the order of the jobs, whichever thread finished first, so
            // index i can be used on both sides.
            QCOMPARE(report.writtenFiles.at(i), dir.filePath(request.jobs.at(i).fileName));
            // The reader picks a pixel format by the file's content. Converting to ARGB32 first
            // keeps a difference of format alone from failing the test.
            QCOMPARE(QImage(report.writtenFiles.at(i)).convertToFormat(QImage::Format_ARGB32),
                     TestSupport::MakePatternImage(40 + i, 30));
        }
        // Nothing of the writing is left beside the files.
        QCOMPARE(allEntries(dir).size(), 12);
    }

    // Whatever the image, its file reads back as the one Qt's writer makes of
    // it: pixels, pixel format, colour space, text and resolution.
    void filesReadBackAsQtsWriterWrites_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("quality");
        const QImage pattern = TestSupport::MakePatternImage(67, 41);
        QImage translucent = pattern;
        // Alpha is (x * 7 + y) % 256, so it takes in fully transparent pixels as well: 0 at (0,
        // 0), and again at (36, 4), where 252 + 4 wraps round. The colour under such pixels
        // survives in the plain ARGB row and is lost in the premultiplied one.
        for (int y = 0; y < translucent.height(); ++y)
            for (int x = 0; x < translucent.width(); ++x)
                translucent.setPixel(x, y, (translucent.pixel(x, y) & 0xffffff) | (uint((x * 7 + y) % 256) << 24));
        QImage described = pattern.convertToFormat(QImage::Format_RGB32);
        described.setColorSpace(QColorSpace::SRgb);
        described.setText(QStringLiteral("Title"), QStringLiteral("wall"));
        for (int quality : {100, 75, 50}) {
            QTest::addRow("translucent, quality %d", quality) << translucent << quality;
            QTest::addRow("premultiplied, quality %d", quality)
                << translucent.convertToFormat(QImage::Format_ARGB32_Premultiplied) << quality;
            QTest::addRow("opaque, quality %d", quality) << pattern.convertToFormat(QImage::Format_RGB32) << quality;
            QTest::addRow("colour space and text, quality %d", quality) << described << quality;
            QTest::addRow("grey, quality %d", quality) << pattern.convertToFormat(QImage::Format_Grayscale8)
                                                       << quality;
        }
    }

    void filesReadBackAsQtsWriterWrites()
    {
        QFETCH(QImage, image);
        QFETCH(int, quality);
        QTemporaryDir dir;
        Request request;
        request.folder = dir.path();
        request.quality = quality;
        request.jobs = {{QStringLiteral("out.png"), [image] { return image; }}};
        QVERIFY(ParallelExport::Export(request).succeeded());

        // The reference is made from the same image with the resolution that the exporter is
        // expected to set, then encoded by QImageWriter at the same quality. The two files may
        // differ in their bytes; only what is read back from them is compared.
        QImage labelled = image;
        labelled.setDotsPerMeterX(ParallelExport::kDotsPerMeter);
        labelled.setDotsPerMeterY(ParallelExport::kDotsPerMeter);
        QByteArray expectedFile;
        QBuffer buffer(&expectedFile);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QImageWriter writer(&buffer, "PNG");
        writer.setQuality(quality);
        QVERIFY(writer.write(labelled));
        const QImage expected = QImage::fromData(expectedFile, "PNG");
        const QImage written(dir.filePath(QStringLiteral("out.png")));
        // QImage's equality leaves out text and resolution, so these are compared on their own
        // below. The format comes first because a mismatch there explains a failure better than
        // two unequal images do.
        QCOMPARE(written.format(), expected.format());
        QCOMPARE(written, expected);
        QCOMPARE(written.colorSpace(), expected.colorSpace());
        QCOMPARE(written.textKeys(), expected.textKeys());
        QCOMPARE(written.dotsPerMeterX(), ParallelExport::kDotsPerMeter);
        QCOMPARE(written.dotsPerMeterY(), ParallelExport::kDotsPerMeter);
        QCOMPARE(allEntries(dir), QStringList{"out.png"});
    }

    // Each job starts only while the jobs still writing (their files
    // not yet in place) and itself fit in the budget; one larger than the
    // budget runs alone. Seen from each job as it starts, on eight threads.
    void memoryBudgetBoundsTheJobsInFlight_data()
    {
        QTest::addColumn<QVector<qint64>>("bytes");
        QTest::addColumn<qint64>("budget");
        // Two jobs of 600 would hold 1200 of 1000 bytes, so the second has to wait. In the next
        // row 500 + 500 is exactly 1000, which still fits: the budget is an inclusive limit.
        QTest::addRow("each over half the budget: one at a time") << QVector<qint64>(8, 600) << qint64(1000);
        QTest::addRow("half the budget each: two at a time") << QVector<qint64>(8, 500) << qint64(1000);
        // Three jobs of 300 fit together (900), a fourth would make 1200. The job of 5000 never
        // fits, so it may start only when nothing is in flight, and nothing may join it.
        QTest::addRow("one larger than the budget runs alone")
            << QVector<qint64>{300, 300, 5000, 300, 300, 300} << qint64(1000);
    }

    void memoryBudgetBoundsTheJobsInFlight()
    {
        QFETCH(QVector<qint64>, bytes);
        QFETCH(qint64, budget);
        const int previous = QThreadPool::globalInstance()->maxThreadCount();
        // Eight threads are set whatever the machine has, so that the budget and not the pool is
        // what holds jobs back.
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        QTemporaryDir dir;
        Request request;
        request.folder = dir.path();
        request.memoryBudget = budget;
        QMutex mutex;
        QVector<int> started;
        QStringList breaches;
        for (int i = 0; i < bytes.size(); ++i) {
            // Runs on a pool thread when its job starts. It refers to request, bytes, started and
            // breaches of this function, which outlive the call of Export; the mutex guards the
            // two lists that change. The lock is held until the image is made, so images are made
            // one at a time while the writing of earlier ones may still go on.
            auto image = [&, i] {
                QMutexLocker locker(&mutex);
                qint64 held = 0;
                // A started job counts as holding its bytes until its file exists under its final
                // name. Budget given back before that moment lets the next job in too early and
                // shows up here.
                for (int earlier : qAsConst(started)) {
                    if (!QFileInfo::exists(dir.filePath(request.jobs.at(earlier).fileName)))
                        held += bytes.at(earlier);
                }
                // With nothing held, a job of any size may run, which is how the one of 5000
                // passes. Otherwise the sum decides: 600 beside 600 gives 1200 > 1000 and is a
                // breach, 500 beside 500 gives 1000 and is not.
                if (held > 0 && held + bytes.at(i) > budget)
                    breaches.append(QStringLiteral("job %1 started beside %2 bytes in flight").arg(i).arg(held));
                // Added only after the sum is taken: this job's own file does not exist yet, so it
                // would count itself as held.
                started.append(i);
                return TestSupport::MakePatternImage(200 + i, 150);
            };
            request.jobs.append({QStringLiteral("out_%1.png").arg(i), image, bytes.at(i)});
        }
        const ExportReport report = ParallelExport::Export(request);
        QThreadPool::globalInstance()->setMaxThreadCount(previous);

        QVERIFY2(breaches.isEmpty(), qPrintable(breaches.join('\n')));
        QCOMPARE(report.writtenFiles.size(), bytes.size());
        QVERIFY(report.succeeded());
        // A job over the budget is written too, with its pixels.
        for (int i = 0; i < bytes.size(); ++i) {
            QCOMPARE(QImage(dir.filePath(request.jobs.at(i).fileName)).convertToFormat(QImage::Format_ARGB32),
                     TestSupport::MakePatternImage(200 + i, 150));
        }
    }

    void failuresAreListedInOrderAndTheRestWritten()
    {
        QTemporaryDir dir;
        Request request = requestFor(dir, 4);
        // A null image means that there is nothing to write. Such a job is listed under
        // unmadeFiles, apart from files whose writing failed.
        request.jobs[1].image = [] { return QImage(); };
        // A folder that already has the file's name keeps the file from coming into place, while
        // the image itself is made without trouble. The reason expected below is the system's own
        // text for that error.
        QVERIFY(QDir(dir.path()).mkdir(request.jobs[2].fileName));
        const ExportReport report = ParallelExport::Export(request);
        QCOMPARE(report.unmadeFiles, QStringList{dir.filePath(request.jobs[1].fileName)});
        QCOMPARE(TestSupport::FailedPaths(report), QStringList{dir.filePath(request.jobs[2].fileName)});
        QCOMPARE(report.failedFiles.first().reason, QStringLiteral("Is a directory"));
        QCOMPARE(report.writtenFiles,
                 (QStringList{dir.filePath(request.jobs[0].fileName), dir.filePath(request.jobs[3].fileName)}));
    }

    // Each file is told as it comes into place, in the report's order, a
    // failed one left out: on one thread each job sees every file before it
    // told already; on all cores what is told is always the report's start.
    void filesAreToldAsTheyComeInWritingOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("failures");
        QTest::addRow("one thread") << 1 << false;
        QTest::addRow("one thread, failures") << 1 << true;
        QTest::addRow("all cores") << UsableProcessors() << false;
        QTest::addRow("all cores, failures") << UsableProcessors() << true;
    }

    void filesAreToldAsTheyComeInWritingOrder()
    {
        QFETCH(int, threads);
        QFETCH(bool, failures);
        QTemporaryDir dir;
        Request request = requestFor(dir, 10);
        QMutex mutex;
        QStringList told;
        // Sized before the export, so each job fills its own entry and nothing is appended from
        // the threads.
        QVector<QStringList> toldAtStart(request.jobs.size());
        for (int i = 0; i < request.jobs.size(); ++i) {
            // The inner block drops the lock before the image is made. The images are thus made
            // side by side, and fileWritten can take the lock meanwhile.
            request.jobs[i].image = [&, i] {
                {
                    QMutexLocker locker(&mutex);
                    toldAtStart[i] = told;
                }
                return failures && i == 3 ? QImage() : TestSupport::MakePatternImage(40 + i, 30);
            };
        }
        // Together with the null image of job 3 this makes two failures of different kinds, so 8
        // of the 10 files are written. Neither of the two may be told.
        if (failures)
            QVERIFY(QDir(dir.path()).mkdir(request.jobs[6].fileName));
        request.fileWritten = [&](const QString& i_Path) {
            QMutexLocker locker(&mutex);
            told.append(i_Path);
        };
        const int previous = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        const ExportReport report = ParallelExport::Export(request);
        QThreadPool::globalInstance()->setMaxThreadCount(previous);

        QCOMPARE(report.writtenFiles.size(), failures ? 8 : 10);
        QCOMPARE(told, report.writtenFiles);
        for (int i = 0; i < request.jobs.size(); ++i) {
            const QStringList& seen = toldAtStart.at(i);
            // What a job saw at its start has to be a beginning of the final list. A file told out
            // of order, or one told and later missing from the report, breaks this on any number
            // of threads.
            QCOMPARE(seen, report.writtenFiles.mid(0, seen.size()));
            if (threads == 1) {
                // On one thread job i sees i files less the failed ones before it. With failures,
                // job 4 sees 4 - 1 = 3 files and job 7 sees 7 - 1 - 1 = 5, namely 0, 1, 2, 4 and
                // 5.
                const int before = i - (failures && i > 3 ? 1 : 0) - (failures && i > 6 ? 1 : 0);
                QCOMPARE(seen.size(), before);
            }
        }
    }

    void fullDiskLeavesTheOldFileWhole_data()
    {
        QTest::addColumn<qint64>("budget");
        QTest::addRow("encoded in memory") << qint64(0);
        // A budget of one byte is below what the job declares, which sends it the other way of
        // writing. Both ways have to give the same error and leave the same folder.
        QTest::addRow("streamed, over the budget") << qint64(1);
    }

    // The file's own error is told, not the encoder's.
    void fullDiskLeavesTheOldFileWhole()
    {
        QFETCH(qint64, budget);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out_0.png"));
        const QByteArray old = "an earlier export";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        Request request;
        request.folder = dir.path();
        request.quality = 50; // compressed: encoded in memory unless over the budget
        // The job declares its real need through JobBytes, from the same size and quality as the
        // export uses, so that the comparison with the budget is a true one.
        request.jobs = {{QStringLiteral("out_0.png"), [] { return TestSupport::MakePatternImage(400, 300); },
                         ParallelExport::JobBytes(QSize(400, 300), request.quality)}};
        request.memoryBudget = budget;
        ExportReport report;
        {
            // Writing past 4096 bytes fails with EFBIG, which stands in for a full disk. The limit
            // object lives in this block only, so it covers the export and not the checks that
            // follow.
            const TestSupport::FileSizeLimit fullDisk(4096);
            QVERIFY(fullDisk.isActive());
            report = ParallelExport::Export(request);
        }

        QCOMPARE(TestSupport::FailedPaths(report), QStringList{path});
        QCOMPARE(report.failedFiles.first().reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(report.problems(), QStringList{QStringLiteral("These files could not be written:\n%1: %2")
                                                    .arg(QDir::toNativeSeparators(path),
                                                         QString::fromLocal8Bit(std::strerror(EFBIG)))});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old content has to be there byte for byte: a failed export must neither truncate nor
        // replace the file. The listing after it shows that no partial file stays behind either.
        QCOMPARE(file.readAll(), old);
        QCOMPARE(allEntries(dir), QStringList{"out_0.png"});
    }

    void cancelLeavesTheRestUnattempted()
    {
        QTemporaryDir dir;
        ParallelExport::Progress progress;
        // Set before the export begins, so no job is started. All five are then reported as
        // skipped, neither written nor failed.
        progress.cancel.store(true);
        const ExportReport report = ParallelExport::Export(requestFor(dir, 5), &progress);
        QVERIFY(report.cancelled);
        QVERIFY(report.writtenFiles.isEmpty());
        QCOMPARE(report.skippedFiles.size(), 5);
        QVERIFY(allEntries(dir).isEmpty());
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
        Request request = requestFor(dir, 3);
        // Tells that the work has begun, then blocks until the dialog was dealt with. Without the
        // wait the export could be over before a dialog appears to be cancelled.
        request.jobs[0].image = [&released, &started] {
            started.store(true);
            released.acquire();
            return TestSupport::MakePatternImage(8, 8);
        };
        const int previous = QThreadPool::globalInstance()->maxThreadCount();
        // With a single thread, jobs 1 and 2 cannot start while job 0 is blocked, so exactly these
        // two are left when the cancel arrives.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        TestSupport::DialogDriver<QProgressDialog> cancel(
            [&](QProgressDialog* dialog) {
                if (auto* button = dialog->findChild<QPushButton*>())
                    QTest::mouseClick(button, Qt::LeftButton);
                // Released even if no button was found. Otherwise job 0 would wait for ever and
                // the test would hang instead of failing.
                released.release();
            },
            [&] { return started.load(); });
        ParallelExport::Progress progress;
        const ExportReport report = ProgressDialog::Run(
            &window, QStringLiteral("Saving"), request.jobs.size(), progress,
            [&] { return ParallelExport::Export(request, &progress); });
        QThreadPool::globalInstance()->setMaxThreadCount(previous);
        QCOMPARE(cancel.count(), 1);
        QVERIFY(report.cancelled);
        // Cancelling does not abandon a job that is already running: the first file is finished
        // and reported, and only the jobs not yet started are skipped.
        QCOMPARE(report.writtenFiles, QStringList{dir.filePath(request.jobs[0].fileName)});
        QCOMPARE(report.skippedFiles,
                 (QStringList{dir.filePath(request.jobs[1].fileName), dir.filePath(request.jobs[2].fileName)}));
    }
};

// Makes the QApplication that the dialog test needs for its widgets. The moc file is included
// below it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestParallelExport)
#include "tst_parallelexport.moc"

// The engine on its own: a program that links nothing of the window's can
// load a picture, plan and write an export.
#include "engine/export/ParallelExport.h"
#include "engine/picture/PictureLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Saves a small picture to a temporary folder, loads it back, exports one crop and compares a
// pixel of the written file.
class TestEngineLinkage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsWithoutAWindow()
    {
        QVERIFY(qobject_cast<QCoreApplication*>(QCoreApplication::instance()));
        // Tested by class name, so the check itself needs no reference to QGuiApplication.
        QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
        QTemporaryDir dir;
        QImage picture(8, 4, QImage::Format_ARGB32);
        picture.fill(qRgba(10, 20, 30, 255));
        const QString picturePath = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(picture.save(picturePath));
        const PictureLoader::Result loaded = PictureLoader::Load(picturePath);
        QVERIFY(loaded.ok());

        ParallelExport::Request request;
        request.folder = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(request.folder));
        request.picturePath = picturePath;
        // The job captures loaded by reference, so loaded must outlive the Export call. The crop
        // is the left half of the 8 x 4 picture.
        request.jobs.append({QStringLiteral("a.png"), [&] { return loaded.image.copy(0, 0, 4, 4); }});
        const ExportReport report = ParallelExport::Export(request);
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        // PNG is lossless, so the fill colour must come back exactly; (1, 1) lies inside the 4 x 4
        // crop.
        QCOMPARE(QImage(QDir(request.folder).filePath(QStringLiteral("a.png"))).pixel(1, 1), qRgba(10, 20, 30, 255));
    }
};

// Creates a plain QCoreApplication; QTEST_MAIN with Qt GUI enabled would create a QGuiApplication
// and fail the inherits check.
QTEST_GUILESS_MAIN(TestEngineLinkage)
#include "tst_engine_linkage.moc"

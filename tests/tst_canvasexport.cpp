/*
 * Checks the step from output labels to PNG files on disk. The table-driven part feeds prefixes
 * and labels to PlanOutputFiles and compares the planned names and the reported problems, touching
 * no files. The other tests carry a plan on through the Write helper, which pairs it with images
 * and runs ParallelExport, then read the files back from a temporary folder. What ties the stages
 * together is the output index: a planned file keeps the position of its label, so images are
 * looked up by that index and not by the file's place in the plan.
 */
#include "engine/canvas/CanvasExport.h"
#include "engine/export/ParallelExport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace CanvasExport;

class TestCanvasExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plan_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("files");     // "output:name"
        QTest::addColumn<QStringList>("problemsMention");

        QTest::addRow("picture name when the prefix is empty")
            << "" << QStringList{"Output 1", "Output 2"}
            << QStringList{"0:wall_Output 1.png", "1:wall_Output 2.png"} << QStringList();
        QTest::addRow("typed prefix, empty label")
            << "Stage" << QStringList{""} << QStringList{"0:Stage_.png"} << QStringList();
        QTest::addRow("allowed characters") << "a-b.c d_e" << QStringList{"L.1 - x_y"}
                                            << QStringList{"0:a-b.c d_e_L.1 - x_y.png"} << QStringList();
        // A refused label drops just its own file. "Output 2" is still planned as output 1, its
        // place in the label list, and is not renumbered to 0.
        QTest::addRow("label leading outside the folder")
            << "Stage" << QStringList{"../../evil", "Output 2"} << QStringList{"1:Stage_Output 2.png"}
            << QStringList{"\"../../evil\""};
        QTest::addRow("label with a backslash")
            << "Stage" << QStringList{"a\\b"} << QStringList() << QStringList{"\"a\\b\""};
        QTest::addRow("prefix leading outside the folder refuses everything")
            << "../up" << QStringList{"Output 1", "Output 2"} << QStringList() << QStringList{"\"../up\""};
        // The limit is 32 characters, so 33 is the shortest prefix that breaks it.
        QTest::addRow("prefix longer than its field refuses everything")
            << QString(33, QLatin1Char('p')) << QStringList{"Output 1"} << QStringList()
            << QStringList{"has 33 characters, more than the 32"};
        // Neither of the clashing outputs wins: 0 and 2 are both left out and B remains. The
        // problem text names both labels and the file name they share.
        QTest::addRow("two outputs with one label")
            << "Stage" << QStringList{"A", "B", "A"} << QStringList{"1:Stage_B.png"}
            << QStringList{"\"A\", \"A\"", "\"Stage_A.png\""};
        QTest::addRow("labels differing only in case clash")
            << "Stage" << QStringList{"Left", "left", "Right"} << QStringList{"2:Stage_Right.png"}
            << QStringList{"\"Left\", \"left\""};
    }

    void plan()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, files);
        QFETCH(QStringList, problemsMention);

        // "wall" stands for the picture name. It shows up in the planned names just for the row
        // with an empty prefix; the other rows would reveal it if it leaked in.
        const OutputFilePlan plan = PlanOutputFiles(prefix, QStringLiteral("wall"), labels);
        QStringList planned;
        for (const OutputFile& file : plan.files)
            planned.append(QStringLiteral("%1:%2").arg(file.output).arg(file.fileName));
        QCOMPARE(planned, files);
        // Compared both ways, so an unexpected problem fails a row just as a missing one does. The
        // loop below would pass by itself when nothing is to be mentioned.
        QCOMPARE(plan.problems.isEmpty(), problemsMention.isEmpty());
        const QString problems = plan.problems.join(QLatin1Char('\n'));
        for (const QString& mention : problemsMention)
            QVERIFY2(problems.contains(mention), qPrintable(problems));
    }

    void writesPixelsAndReportsFailures()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A folder where a file should go cannot be replaced by it.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Stage_B.png")));
        QImage a = TestSupport::MakePatternImage(7, 5);
        // A fully transparent pixel that still has colour. A detour through a premultiplied format
        // would turn 1, 2, 3 into zeros, and the ARGB32 comparison below would notice.
        a.setPixel(2, 2, qRgba(1, 2, 3, 0));
        const QList<QImage> images{a, TestSupport::MakePatternImage(3, 3), TestSupport::MakePatternImage(4, 2)};

        const ExportReport report = Write(dir.path(), PlanOutputFiles(QStringLiteral("Stage"), QString(), {"A", "B", "C"}),
                                          images, 50);

        // The list comparison is order-sensitive: written files must be reported in plan order,
        // and the failure of B must not stop C, which comes after it.
        QCOMPARE(report.writtenFiles,
                 QStringList({dir.filePath(QStringLiteral("Stage_A.png")), dir.filePath(QStringLiteral("Stage_C.png"))}));
        QCOMPARE(TestSupport::FailedPaths(report), QStringList{dir.filePath(QStringLiteral("Stage_B.png"))});
        QCOMPARE(QImage(dir.filePath(QStringLiteral("Stage_A.png"))).convertToFormat(QImage::Format_ARGB32), a);
        QCOMPARE(QImage(dir.filePath(QStringLiteral("Stage_C.png"))).convertToFormat(QImage::Format_ARGB32), images[2]);
        // QDir::Files leaves out the folder named Stage_B.png, so this also shows that no stray
        // visible file stays behind after the failed write.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"Stage_A.png", "Stage_C.png"}));
    }

    void replacesAnExistingFileAndQualityKeepsPixels()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The old file is 9 x 9 and the new image 6 x 4, so a file that was not replaced cannot
        // pass the comparison.
        TestSupport::SaveImage(dir.path(), QStringLiteral("S_A.png"), TestSupport::MakePatternImage(9, 9));
        const QImage image = TestSupport::MakePatternImage(6, 4).mirrored();
        const OutputFilePlan plan = PlanOutputFiles(QStringLiteral("S"), QString(), {"A"});

        QVERIFY(Write(dir.path(), plan, {image}, 100).succeeded());
        // Both writes go to the same path, so this result has to be loaded before the second write
        // replaces it.
        const QImage best = QImage(dir.filePath(QStringLiteral("S_A.png"))).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(Write(dir.path(), plan, {image}, 50).succeeded());
        const QImage fast = QImage(dir.filePath(QStringLiteral("S_A.png"))).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(best, image);
        QCOMPARE(fast, image);
    }

private:
    // Expects one image per label, not per planned file: a plan holding just "1:Stage_B.png" takes
    // i_Images.at(1). It is a plain private function and not a slot, so Qt Test does not run it as
    // a test.
    static ExportReport Write(const QString& i_Folder, const OutputFilePlan& i_Plan, const QList<QImage>& i_Images,
                              int i_Quality)
    {
        ParallelExport::Request request;
        request.folder = i_Folder;
        request.quality = i_Quality;
        for (const OutputFile& file : i_Plan.files) {
            const QImage image = i_Images.at(file.output);
            // The lambda holds its own QImage, which shares the pixel data, so the job does not
            // depend on the loop variable that ends with this pass.
            request.jobs.append({file.fileName, [image] { return image; }});
        }
        return ParallelExport::Export(request);
    }
};

QTEST_GUILESS_MAIN(TestCanvasExport)
#include "tst_canvasexport.moc"

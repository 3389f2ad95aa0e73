#include "canvaspage/PageDriver.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QSlider>

using CanvasTest::PageDriver;

namespace {

QStringList WrittenFiles(const QString& i_Folder)
{
    return QDir(i_Folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

QImage ReadBack(const QString& i_Path)
{
    return QImage(i_Path).convertToFormat(QImage::Format_ARGB32);
}

// A configuration that brings outputs whose labels the label field would
// never accept; only files whose name is refused or clashes are at stake.
QJsonObject PageWithOutputs(const QString& i_PicturePath, const QString& i_Prefix, const QStringList& i_Labels)
{
    QJsonArray outputs;
    for (int i = 0; i < i_Labels.size(); ++i)
        outputs.append(QJsonObject{{"ID", i}, {"Label", i_Labels.at(i)}, {"PosX", 10 * i}, {"PosY", 5 * i},
                                   {"Width", 50}, {"Height", 40}, {"Color", "#e31f1d"}});
    return QJsonObject{{"CanvasPage", QJsonObject{{"PicturePath", i_PicturePath},
                                                  {"ScreenH", 400},
                                                  {"ScreenV", 400},
                                                  {"IsFullScreen", true},
                                                  {"IsCentered", true},
                                                  {"IsColorBackground", true},
                                                  {"BackgroundColor", "#ffffff"},
                                                  {"PictureQuality", 100},
                                                  {"OutputFilePrefix", i_Prefix},
                                                  {"OutputCount", i_Labels.size()},
                                                  {"Outputs", outputs}}}};
}

} // namespace

class TestCanvasSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::IsolateUserSettings();
        RegisterTypeAliases();
    }

    void init() { m_Urls.urls.clear(); }

    void namesAndPixels_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QStringList>("files");
        QTest::addRow("picture name as prefix") << "" << false << 100
                                                << QStringList{"wall_Output 1.png", "wall_Output 2.png"};
        QTest::addRow("typed prefix, transparent background, quality 50")
            << "Stage" << true << 50 << QStringList{"Stage_Output 1.png", "Stage_Output 2.png"};
    }

    void namesAndPixels()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, transparent);
        QFETCH(int, quality);
        QFETCH(QStringList, files);
        PageDriver d;
        QVERIFY(d.exposed());
        QVERIFY(d.loadPicture(1000, 500, QStringLiteral("wall.v2.png")));
        d.click("originalSizeRadioButton");
        if (transparent)
            d.click("radioButtonTransparency");
        d.child<QLineEdit>("lineEditBaseName")->setText(prefix);
        d.child<QSlider>("horizontalSliderQuality")->setValue(quality);
        d.addOutputs(2);
        QTemporaryDir out;

        QVERIFY(d.page.SaveOutputImages(out.path()));
        QCOMPARE(WrittenFiles(out.path()), files);
        const QImage screen = d.page.GetScreenImage();
        for (int i = 0; i < 2; ++i) {
            const QImage written = ReadBack(QDir(out.path()).filePath(files.at(i)));
            QCOMPARE(written.size(), QSize(640, 360));
            QCOMPARE(written, screen.copy(d.page.GetOutputRect(i)));
        }
        // Output 1 at (340, 60) starts left of the picture (460, 290).
        const QImage first = ReadBack(QDir(out.path()).filePath(files.at(0)));
        QCOMPARE(qAlpha(first.pixel(0, 0)), transparent ? 0 : 255);
        QCOMPARE(first.pixel(200, 300), d.picture.pixel(340 + 200 - 460, 60 + 300 - 290));
        QCOMPARE(m_Urls.urls, QList<QUrl>{QUrl::fromLocalFile(out.path())});
    }

    void emptyLabelGivesPrefixAndSeparatorOnly()
    {
        PageDriver d;
        QVERIFY(d.start(64, 36));
        d.child<QLineEdit>("lineEditBaseName")->setText(QStringLiteral("Stage"));
        d.add(QString());
        QTemporaryDir out;
        QVERIFY(d.page.SaveOutputImages(out.path()));
        QCOMPARE(WrittenFiles(out.path()), QStringList{"Stage_.png"});
    }

    void refusedNamesAndClashes_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("mentions");
        QTest::addRow("label leading out of the folder")
            << "Stage" << QStringList{"../../escaped", "B"} << QStringList{"Stage_B.png"}
            << QStringList{"Output \"../../escaped\""};
        QTest::addRow("label with a folder separator")
            << "Stage" << QStringList{"sub/name", "B"} << QStringList{"Stage_B.png"} << QStringList{"\"sub/name\""};
        QTest::addRow("prefix leading out of the folder")
            << "../escaped" << QStringList{"A", "B"} << QStringList() << QStringList{"\"../escaped\""};
        QTest::addRow("two outputs with one label")
            << "Stage" << QStringList{"A", "B", "A"} << QStringList{"Stage_B.png"}
            << QStringList{"\"A\", \"A\"", "\"Stage_A.png\""};
    }

    void refusedNamesAndClashes()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, files);
        QFETCH(QStringList, mentions);
        PageDriver d;
        QVERIFY(d.exposed());
        QTemporaryDir root;
        const QString folder = QDir(root.path()).filePath(QStringLiteral("a/b"));
        QVERIFY(QDir().mkpath(folder));
        const QString picture = d.savePicture(QStringLiteral("wall.png"), TestSupport::MakePatternImage(40, 40));
        d.page.ReadConfiguration(PageWithOutputs(picture, prefix, labels));
        QCOMPARE(d.page.GetOutputCount(), labels.size());

        TestSupport::MessageBoxCatcher catcher;
        QVERIFY(!d.page.SaveOutputImages(folder));
        QCOMPARE(catcher.seen().size(), 1);
        QCOMPARE(catcher.seen().first().title, QStringLiteral("NV Slicora"));
        for (const QString& mention : mentions)
            QVERIFY2(catcher.texts().first().contains(mention), qPrintable(catcher.texts().first()));
        QCOMPARE(WrittenFiles(folder), files);
        // Nothing anywhere above the chosen folder.
        QStringList everything;
        for (QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            everything.append(QDir(root.path()).relativeFilePath(it.next()));
        QStringList expected;
        for (const QString& file : files)
            expected.append(QStringLiteral("a/b/") + file);
        if (!files.isEmpty())
            expected.append(QStringLiteral("a/b/manifest.json"));
        everything.sort();
        expected.sort();
        QCOMPARE(everything, expected);
        QCOMPARE(m_Urls.urls.isEmpty(), files.isEmpty());
    }

    void writeFailuresAreReported()
    {
        PageDriver d;
        QVERIFY(d.start(64, 36));
        d.child<QLineEdit>("lineEditBaseName")->setText(QStringLiteral("Stage"));
        d.addOutputs(3);
        QTemporaryDir out;
        // A folder in the way of two files: they cannot be written.
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("Stage_Output 1.png")));
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("Stage_Output 3.png")));

        TestSupport::MessageBoxCatcher catcher;
        QVERIFY(!d.page.SaveOutputImages(out.path()));
        QCOMPARE(catcher.seen().size(), 1);
        const QString text = catcher.texts().first();
        QVERIFY2(text.contains(QDir::toNativeSeparators(QDir(out.path()).filePath("Stage_Output 1.png"))),
                 qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(QDir(out.path()).filePath("Stage_Output 3.png"))),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Output 2")));
        QCOMPARE(WrittenFiles(out.path()), QStringList{"Stage_Output 2.png"});
        QCOMPARE(ReadBack(QDir(out.path()).filePath("Stage_Output 2.png")),
                 d.page.GetScreenImage().copy(d.page.GetOutputRect(1)));
        QCOMPARE(m_Urls.urls, QList<QUrl>{QUrl::fromLocalFile(out.path())});
    }

    void exportWithoutDialogs()
    {
        PageDriver d;
        QVERIFY(d.start(64, 36, 1));
        QTemporaryDir out;
        const CanvasExport::ExportReport report = d.page.ExportOutputImages(out.path());
        QVERIFY(report.problems.isEmpty());
        QCOMPARE(report.writtenPaths, QStringList{QStringLiteral("%1/wall_Output 1.png").arg(out.path())});
        QVERIFY(m_Urls.urls.isEmpty());
    }

private:
    TestSupport::UrlRecorder m_Urls{{QStringLiteral("file")}};
};

QTEST_MAIN(TestCanvasSave)
#include "tst_canvassave.moc"

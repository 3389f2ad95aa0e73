// About > User guide: the README's guide section made into a page at build
// time (src/guide), found beside the program, and shown by F1.
#include "guide/GuideDocument.h"
#include "shell/MainWindow.h"
#include "shell/UserGuide.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

namespace {

// A file that cannot be opened gives the same empty string as an empty file, so a caller has to
// check the result for emptiness, as builtGuideIsWhole() does.
QString ReadText(const QString& i_Path)
{
    QFile file(i_Path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WriteText(const QString& i_Path, const QString& i_Text)
{
    // The folder is made before open(), since opening a file for writing does not create its
    // parent folders. The && chain stops at the first step that fails, and write() reports an
    // error as -1. The file is closed when it goes out of scope, so the text is on disk before the
    // caller looks for it.
    QFile file(i_Path);
    return QDir().mkpath(QFileInfo(i_Path).absolutePath()) && file.open(QIODevice::WriteOnly)
        && file.write(i_Text.toUtf8()) >= 0;
}

// Returns what the first capture group took from each match, in text order and with duplicates
// kept. The pattern needs one group: without it, every entry would be an empty string.
QStringList Matches(const QString& i_Text, const QString& i_Pattern)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(i_Pattern).globalMatch(i_Text);
    while (it.hasNext())
        found.append(it.next().captured(1));
    return found;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot of the same name without the suffix then runs once for each row. The early
// tests feed strings to the guide functions, the middle ones check real files and folders, and the
// last two drive a whole MainWindow.
class TestUserGuide : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }
    // Runs after every test and every data row, even when a check has failed and left the test
    // early. The program folder is static state of MainWindow, so without this reset one test's
    // folder would reach the next.
    void cleanup() { MainWindow::SetProgramFolder(QString()); }

    // The section loses everything before its heading and from the next heading of the same or a
    // higher level on. What remains moves up one level: "## User guide" becomes "# User guide" and
    // "### Part" becomes "## Part".
    void section_data()
    {
        QTest::addColumn<QString>("readme");
        QTest::addColumn<QString>("section");
        QTest::addRow("between two sections") << "# Tool\nintro\n## User guide\ntext\n### Part\nmore\n## Install\nno\n"
                                              << "# User guide\ntext\n## Part\nmore";
        // With no heading after it, the section runs to the end of the text and keeps its last
        // line break; a section cut off by a following heading ends without one.
        QTest::addRow("at the end") << "# Tool\n## User guide\nlast\n" << "# User guide\nlast\n";
        // A shell comment in a code block is no heading, inside or before it.
        QTest::addRow("code blocks") << "```\n## User guide\n```\n## User guide\n```sh\n# a comment\n```\nafter\n# End\n"
                                     << "# User guide\n```sh\n# a comment\n```\nafter";
        QTest::addRow("no guide") << "# Tool\n## Install\n" << QString();
        // Line ends come out as a plain \n even when the input has \r\n.
        QTest::addRow("Windows line ends") << "## User guide\r\ntext\r\n## Install\r\n" << "# User guide\ntext";
    }

    void section()
    {
        QFETCH(QString, readme);
        QFETCH(QString, section);
        QCOMPARE(GuideDocument::Section(readme), section);
    }

    // Anchors are lower case, with spaces turned into hyphens, existing hyphens kept and other
    // punctuation dropped without a replacement.
    void anchor_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("anchor");
        QTest::addRow("plain") << "User guide" << "user-guide";
        QTest::addRow("punctuation") << "Covering page: one grid of outputs" << "covering-page-one-grid-of-outputs";
        QTest::addRow("hyphen kept") << "Saving set-ups" << "saving-set-ups";
        QTest::addRow("code and dots") << "manifest.json" << "manifestjson";
    }

    void anchor()
    {
        QFETCH(QString, heading);
        QFETCH(QString, anchor);
        QCOMPARE(GuideDocument::Anchor(heading), anchor);
    }

    // Links it can follow offline stay, others keep their words only;
    // pictures come from the page's own folder, no wider than the page.
    void page()
    {
        QTemporaryDir dir;
        // The folder has to exist first, because QImage::save() does not create it. Only the sizes
        // of the two pictures matter here: one is wider than the page allows, the other is not.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("docs/screenshots")));
        QVERIFY(QImage(1280, 800, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("docs/screenshots/wall.png"))));
        QVERIFY(QImage(400, 300, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("docs/screenshots/small.png"))));
        const QString markdown = QStringLiteral(
            "# User guide\n\nSee [the wall](#the-wall), [install](#install), [the file](docs/configuration.md) "
            "and [the site](https://example.invalid/).\n\n"
            "![A wall](docs/screenshots/wall.png)\n\n![Small](docs/screenshots/small.png)\n\n"
            "## The wall\n\nType `slicora show.dat`.\n\n```sh\nslicora-export show.dat out/\n```\n");
        const GuideDocument::Page page = GuideDocument::MakePage(markdown, dir.path());
        // The picture list keeps the paths as the Markdown has them, while the page's own src
        // attributes, checked below, start at screenshots/ without docs/.
        QCOMPARE(page.pictures, (QStringList{"docs/screenshots/wall.png", "docs/screenshots/small.png"}));
        // "#install" is dropped because this text has no such heading, though "#the-wall" has one
        // and stays.
        QCOMPARE(page.droppedLinks, (QStringList{"#install", "docs/configuration.md"}));
        QCOMPARE(Matches(page.html, QStringLiteral("href=\"([^\"]+)\"")),
                 (QStringList{"#the-wall", "https://example.invalid/"}));
        QCOMPARE(Matches(page.html, QStringLiteral("<a name=\"([^\"]+)\"")), (QStringList{"user-guide", "the-wall"}));
        QVERIFY(page.html.contains(QStringLiteral("<img src=\"screenshots/wall.png\"")));
        // 1280 x 800 is scaled by 880 / 1280 = 0.6875, which gives 880 x 550 and keeps the
        // proportions. The 400 wide picture already fits, so it gets no width attribute.
        QVERIFY(page.html.contains(QStringLiteral("width=\"880\" height=\"550\"")));
        QVERIFY(page.html.contains(QStringLiteral("<img src=\"screenshots/small.png\"")));
        QVERIFY(!page.html.contains(QStringLiteral("width=\"400\"")));
        QVERIFY(page.html.contains(QStringLiteral("<title>NV Slicora user guide</title>")));
        // Both kinds of code in a fixed-pitch font; the words of a dropped link stay.
        QCOMPARE(page.html.count(QStringLiteral("font-family:'monospace'")), 2);
        QVERIFY(page.html.contains(QStringLiteral("the file")));
    }

    // The page the build made from this README: every picture it shows is
    // beside it, every link to a heading has its heading.
    void builtGuideIsWhole()
    {
        const QString folder = QStringLiteral(SLICORA_BUILD_GUIDE_DIR);
        const QString html = ReadText(QDir(folder).filePath(QStringLiteral("index.html")));
        QVERIFY(!html.isEmpty());
        const QStringList pictures = Matches(html, QStringLiteral("<img src=\"([^\"]+)\""));
        // Without this check, a page with no pictures would pass the loop below without testing
        // anything.
        QVERIFY(!pictures.isEmpty());
        for (const QString& picture : pictures)
            QVERIFY2(!QImage(QDir(folder).filePath(picture)).isNull(), qPrintable(picture));
        const QStringList names = Matches(html, QStringLiteral("<a name=\"([^\"]+)\""));
        const QSet<QString> anchors(names.begin(), names.end());
        for (const QString& href : Matches(html, QStringLiteral("href=\"([^\"]+)\""))) {
            // An anchor name has no #, so "#the-wall" is looked up as "the-wall".
            if (href.startsWith(QLatin1Char('#')))
                QVERIFY2(anchors.contains(href.mid(1)), qPrintable(href));
            else
                QVERIFY2(href.startsWith(QLatin1String("http")) || href.startsWith(QLatin1String("mailto:")),
                         qPrintable(href));
        }
        // Every heading of the README's guide is one of the page's.
        QTextDocument shown;
        // Going through a QTextDocument removes tags and resolves entities, so headings are
        // compared with the words a reader sees.
        shown.setHtml(html);
        const QString text = shown.toPlainText();
        const QString section = GuideDocument::Section(ReadText(QStringLiteral(SLICORA_SOURCE_DIR "/README.md")));
        // (?m) lets ^ and $ match at each line, so every heading level is found, and the group
        // leaves out the # signs.
        const QStringList headings = Matches(section, QStringLiteral("(?m)^#+ (.+)$"));
        QVERIFY(headings.size() > 3);
        // Backticks are taken out of a copy of the heading, since the page shows code without
        // them.
        for (const QString& heading : headings)
            QVERIFY2(text.contains(QString(heading).remove(QLatin1Char('`'))), qPrintable(heading));
    }

    void folders_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("folders");
        QTest::addRow("installed") << "/usr/bin" << QStringList{"/usr/share/slicora/guide", "/usr/bin/guide"};
        QTest::addRow("elsewhere") << "/opt/slicora/bin"
                                   << QStringList{"/opt/slicora/share/slicora/guide", "/opt/slicora/bin/guide"};
        // The first folder is always share/slicora/guide next to the program's folder, the second
        // is guide inside it. The order matters, as FindPage() prefers the first.
        QTest::addRow("build folder") << "/src/build" << QStringList{"/src/share/slicora/guide", "/src/build/guide"};
    }

    void folders()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, folders);
        QCOMPARE(UserGuide::Folders(program), folders);
    }

    // The installed guide is taken before a build folder's; either alone is found.
    void findsTheInstalledPageFirst()
    {
        QTemporaryDir prefix;
        const QString program = prefix.filePath(QStringLiteral("bin"));
        const QString installed = prefix.filePath(QStringLiteral("share/slicora/guide/index.html"));
        const QString built = prefix.filePath(QStringLiteral("bin/guide/index.html"));
        QVERIFY(QDir().mkpath(program));
        // With neither page there, the result is an empty string. The built page is then written
        // first, so that the installed one has something to win over.
        QCOMPARE(UserGuide::FindPage(program), QString());
        QVERIFY(WriteText(built, QStringLiteral("<p>built</p>")));
        QCOMPARE(UserGuide::FindPage(program), built);
        QVERIFY(WriteText(installed, QStringLiteral("<p>installed</p>")));
        QCOMPARE(UserGuide::FindPage(program), installed);
    }

    // F1 opens the guide beside the window, with its pictures; again, the
    // same window comes up.
    void f1OpensTheGuide()
    {
        MainWindow::SetProgramFolder(QStringLiteral(SLICORA_BUILD_DIR));
        MainWindow window;
        window.show();
        QApplication::setActiveWindow(&window);
        // A key press reaches the action's shortcut only while its window is active, so the test
        // waits for that before pressing F1.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        auto* guide = window.findChild<UserGuideWindow*>();
        QVERIFY(guide);
        QVERIFY(guide->isVisible());
        QCOMPARE(guide->Browser()->source(),
                 QUrl::fromLocalFile(QStringLiteral(SLICORA_BUILD_GUIDE_DIR "/index.html")));
        QVERIFY(guide->Browser()->toPlainText().contains(QStringLiteral("User guide")));
        // value(0) gives an empty string when there is no match, which the next check reports,
        // where first() would fail on an empty list.
        const QString picture = Matches(guide->Browser()->toHtml(), QStringLiteral("<img src=\"([^\"]+)\"")).value(0);
        QVERIFY(!picture.isEmpty());
        const QVariant loaded = guide->Browser()->loadResource(QTextDocument::ImageResource, QUrl(picture));
        QVERIFY(!loaded.isNull());
        guide->close();
        // The guide pointer is used again after close(), so closing must only hide the window and
        // not delete it. A second F1 then shows that same window, and the count stays at one.
        QTest::keyClick(&window, Qt::Key_F1);
        QCOMPARE(window.findChildren<UserGuideWindow*>().size(), 1);
        QVERIFY(guide->isVisible());
        QCOMPARE(window.findChild<QAction*>(QStringLiteral("actionUserGuide"))->shortcut(), QKeySequence(Qt::Key_F1));
    }

    // Without the guide, the user is told where it was looked for.
    void missingGuideIsTold()
    {
        QTemporaryDir empty;
        MainWindow::SetProgramFolder(empty.filePath(QStringLiteral("bin")));
        MainWindow window;
        // Has to exist before trigger(), which runs the action at once and returns only when it is
        // done.
        TestSupport::MessageBoxCatcher boxes;
        window.findChild<QAction*>(QStringLiteral("actionUserGuide"))->trigger();
        QCOMPARE(boxes.seen().size(), 1);
        const QString text = boxes.texts().first();
        // The message shows paths with the platform's own separators, so the expected folders are
        // converted before the search.
        for (const QString& folder : UserGuide::Folders(empty.filePath(QStringLiteral("bin"))))
            QVERIFY2(text.contains(QDir::toNativeSeparators(folder)), qPrintable(text));
        QVERIFY(!window.findChild<UserGuideWindow*>());
    }
};

// Supplies main() with a QApplication, which the windows need. The moc include has to follow the
// class, because Q_OBJECT is used in a .cpp file here.
QTEST_MAIN(TestUserGuide)
#include "tst_userguide.moc"

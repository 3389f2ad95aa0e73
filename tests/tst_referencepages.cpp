// The reference pages under docs/ and the manual pages say the same, and every
// member, field and option the programs write or take is a row of exactly one
// reference page.
#include "cli/BatchOptions.h"
#include "engine/canvas/CanvasConfiguration.h"
#include "engine/configuration/SourceMembers.h"
#include "engine/covering/CoveringConfiguration.h"
#include "engine/export/Manifest.h"
#include "shell/MainWindow.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// The build passes the source tree's path as SLICORA_SOURCE_DIR. Documentation and manual pages
// are read from there, so the tests do not depend on the directory they are started in.
const QString kSourceDir = QStringLiteral(SLICORA_SOURCE_DIR);

// Gives a null string when the file cannot be opened, the same to callers as an empty page: it has
// no tables, so the comparison that uses it finds no rows.
QString ReadText(const QString& i_Path)
{
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// A table cell as a reader sees it: no code marks, emphasis or link targets.
QString MarkdownText(QString i_Cell)
{
    // A link keeps its text and loses its target: "[the grid](configuration.md)" becomes "the
    // grid". Manual pages have no such links, so the wording could not match otherwise.
    i_Cell.replace(QRegularExpression(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)")), QStringLiteral("\\1"));
    i_Cell.remove(QLatin1Char('`'));
    i_Cell.remove(QStringLiteral("**"));
    // ManualEntries simplifies its tags and texts in the same way, so differences in spacing never
    // count as differences in wording.
    return i_Cell.simplified();
}

// Only the outer cells are kept. In a table of three or more columns the middle ones play no part
// in the checks.
struct Row
{
    QString name;    // the first cell, as written
    QString meaning; // the last cell
};

// The rows of the first table after the heading "## i_Heading".
QVector<Row> TableAfter(const QString& i_Markdown, const QString& i_Heading)
{
    const QStringList lines = i_Markdown.split(QLatin1Char('\n'));
    // The whole line has to match, so i_Heading is given exactly as written, code marks included,
    // and a deeper heading with the same words is not taken for it.
    int line = lines.indexOf(QStringLiteral("## ") + i_Heading);
    if (line < 0)
        return {};
    // Skips the prose between the heading and its table. Meeting another heading first means the
    // section has no table, and stopping there keeps the next section's table from being taken for
    // this one's.
    while (++line < lines.size() && !lines.at(line).startsWith(QLatin1Char('|'))) {
        if (lines.at(line).startsWith(QLatin1Char('#')))
            return {};
    }
    QVector<Row> rows;
    // The header and its rule first.
    for (line += 2; line < lines.size() && lines.at(line).startsWith(QLatin1Char('|')); ++line) {
        // Splitting at a bar with a space on both sides leaves a bar inside a value, as in a|b,
        // alone. The row "| `--gop` | Frames |" gives "| `--gop`" and "Frames |", so the outer
        // bars are still on the first and last cell and are cut off below.
        QStringList cells = lines.at(line).split(QStringLiteral(" | "));
        // Without a second cell there is no meaning to pair with the name. The row is passed over,
        // but the table goes on.
        if (cells.size() < 2)
            continue;
        cells.first().remove(0, 1);
        cells.last().chop(1);
        rows.append({cells.first().trimmed(), cells.last().trimmed()});
    }
    return rows;
}

// Every table of a page, in order.
QVector<Row> AllRows(const QString& i_Markdown)
{
    QVector<Row> rows;
    const QStringList lines = i_Markdown.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // The text after "## " goes back to TableAfter, which searches from the top of the page.
        // This relies on the headings of a page being different, since the first match is the one
        // used.
        if (lines.at(i).startsWith(QStringLiteral("## ")))
            rows += TableAfter(i_Markdown, lines.at(i).mid(3));
    }
    return rows;
}

// The names a first cell gives: each in code marks, and "A1 ... A7" as A1 to A7.
QStringList NamesOf(const QString& i_Cell)
{
    QStringList names;
    // The \1 asks for the same letters at both ends, so `Row1` ... `Row4` is a range but `Row1`
    // ... `Column4` is not. For the first, the captures are Row, 1 and 4, which give Row1, Row2,
    // Row3 and Row4.
    const QRegularExpression range(QStringLiteral("`([A-Za-z]+)(\\d+)` \\.\\.\\. `\\1(\\d+)`"));
    const QRegularExpressionMatch ranged = range.match(i_Cell);
    if (ranged.hasMatch()) {
        for (int n = ranged.captured(2).toInt(); n <= ranged.captured(3).toInt(); ++n)
            names.append(ranged.captured(1) + QString::number(n));
        // A cell with a range gives the names of that range only; other names in the same cell are
        // not read.
        return names;
    }
    // The text between the marks is taken whole, so `--gop N` keeps its argument and a caller that
    // wants the bare option has to cut it. A cell without code marks gives no names.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("`([^`]+)`")).globalMatch(i_Cell);
    while (it.hasNext())
        names.append(it.next().captured(1));
    return names;
}

// The manual page as man shows it, one paragraph a line.
QString RenderedManualPage(const QString& i_Path)
{
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The C locale keeps the user's language and its typographic characters out of the text that
    // is compared.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // Far wider than the paragraphs, so man neither wraps nor hyphenates them. ManualEntries could
    // not undo a word split at a line end.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("4000"));
    // With this variable set, man keeps its bold and underline codes even when writing to a pipe,
    // and they would end up inside the tags and texts.
    environment.remove(QStringLiteral("MAN_KEEP_FORMATTING"));
    man.setProcessEnvironment(environment);
    // The -l makes man read the given file instead of looking up an installed page of that name,
    // so the page checked is the one in the source tree.
    man.start(QStringLiteral("man"), {QStringLiteral("-l"), i_Path});
    // Also false when man could not be started. After the kill, the second wait lets the process
    // end before the QProcess is destroyed.
    if (!man.waitForFinished(60000)) {
        man.kill();
        man.waitForFinished();
        return QString();
    }
    // A failed run gives a null string, which the caller reports as a page that could not be
    // rendered.
    return man.exitCode() == 0 ? QString::fromLocal8Bit(man.readAllStandardOutput()) : QString();
}

// The tagged paragraphs (.TP) of one section of a rendered page: the tag at
// the section's indent, its text at the deeper one (on the tag's own line
// when the tag is short).
QMap<QString, QString> ManualEntries(const QString& i_Rendered, const QString& i_Section)
{
    const QStringList lines = i_Rendered.split(QLatin1Char('\n'));
    // The columns man uses by default: section text starts after 7 spaces, and the text of a
    // tagged paragraph 7 further in. The parsing below rests on these two numbers alone.
    constexpr int kTagIndent = 7;
    constexpr int kTextIndent = 14;
    const auto indent = [](const QString& i_Line) {
        int spaces = 0;
        while (spaces < i_Line.size() && i_Line.at(spaces) == QLatin1Char(' '))
            ++spaces;
        return spaces;
    };
    QMap<QString, QString> entries;
    // Section headings stand at column 0 on a line of their own, so the name has to be the whole
    // line, in the capitals of the rendered page.
    int line = lines.indexOf(i_Section);
    if (line < 0)
        return entries;
    // The section runs to the next line that starts at column 0. A blank line also has indent 0,
    // so it is let through by name; otherwise the section would end at its first gap.
    for (++line; line < lines.size() && (lines.at(line).isEmpty() || indent(lines.at(line)) > 0); ++line) {
        const QString& text = lines.at(line);
        // Only a line at exactly the tag indent can open an entry. Deeper lines belong to an entry
        // and are taken by the inner loop, which moves the line index on.
        if (text.trimmed().isEmpty() || indent(text) != kTagIndent)
            continue;
        QString tag = text.trimmed();
        QString body;
        // A tag whose text starts on the next line fills its own line; a
        // short one shares it, its text at the deeper indent.
        const bool textBelow = line + 1 < lines.size() && !lines.at(line + 1).trimmed().isEmpty()
            && indent(lines.at(line + 1)) >= kTextIndent;
        // The seven columns a short tag may fill. In "       -h     Prints help." they hold "-h"
        // and five spaces and the text starts at column 14, so the line splits into tag and body.
        // A tag such as "--codec" fills all seven, leaves no gap and is not split.
        const QString head = text.mid(kTagIndent, kTextIndent - kTagIndent);
        if (!textBelow && text.size() > kTextIndent && head.endsWith(QLatin1Char(' '))
            && text.at(kTextIndent) != QLatin1Char(' ')) {
            tag = head.trimmed();
            body = text.mid(kTextIndent);
        }
        // Gathers the text lines below the tag, deeper ones included. A blank line has indent 0
        // and ends the body, so an entry's text is its first unbroken block.
        while (line + 1 < lines.size() && indent(lines.at(line + 1)) >= kTextIndent) {
            body += QLatin1Char(' ') + lines.at(++line);
        }
        // A paragraph of the section's own, not an entry.
        if (body.trimmed().isEmpty())
            continue;
        // Entries are keyed by tag, so a tag that occurs twice in a section keeps its later text.
        entries.insert(tag.simplified(), body.simplified());
    }
    return entries;
}

// Every key of the objects of i_Value, nested ones too.
void CollectKeys(const QJsonValue& i_Value, QSet<QString>& io_Keys)
{
    // Plain values match neither branch and end the recursion. Keys from different depths go into
    // one set, so a name used at two levels counts once.
    if (i_Value.isArray()) {
        for (const QJsonValue& item : i_Value.toArray())
            CollectKeys(item, io_Keys);
    } else if (i_Value.isObject()) {
        // Held in a local because toObject() returns a new object at each call, and begin() and
        // end() have to come from the same one.
        const QJsonObject object = i_Value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            io_Keys.insert(it.key());
            CollectKeys(it.value(), io_Keys);
        }
    }
}

// A QSet has no fixed order. Sorted lists compare equal for equal sets, and QCOMPARE can then
// point at the first name that differs.
QStringList Sorted(const QSet<QString>& i_Set)
{
    QStringList list(i_Set.begin(), i_Set.end());
    list.sort();
    return list;
}

// A missing page or heading gives an empty set, not an error of its own. It shows up as a mismatch
// because the callers compare with sets that are not empty.
QSet<QString> NamesInTable(const QString& i_Page, const QString& i_Heading)
{
    QSet<QString> names;
    for (const Row& row : TableAfter(ReadText(kSourceDir + QStringLiteral("/docs/") + i_Page), i_Heading)) {
        for (const QString& name : NamesOf(row.name))
            names.insert(name);
    }
    return names;
}

// The configuration documents the program writes, each feature that is saved
// only while in use turned on in one of them. A new member saved only in use:
// turn it on here too.
QVector<QJsonObject> WrittenConfigurations(const QString& i_Picture)
{
    QVector<QJsonObject> roots;
    {
        // The window as it opens gives the members written with no feature turned on by the test.
        // The block destroys it before the setups below are built.
        MainWindow window;
        QJsonObject root;
        window.WriteConfiguration(root);
        roots.append(root);
    }
    // A setup holds one size mode, so fitted and filled are two setups: members that depend on the
    // mode can then be written for both Fit and Fill.
    Covering::Setup fitted;
    fitted.picturePath = i_Picture;
    fitted.sizeMode = Covering::SizeMode::Fit;
    fitted.outputRotation = 90;
    fitted.blend.enabled = true;
    fitted.blend.curve = Covering::BlendCurve::Power;
    fitted.blend.masks = true;
    Covering::Setup filled;
    filled.sizeMode = Covering::SizeMode::Fill;

    Canvas::Setup canvasFitted;
    canvasFitted.picturePath = i_Picture;
    canvasFitted.sizeMode = Canvas::SizeMode::Fit;
    // One output is enough, since only the keys of an entry are collected. It is turned by 90
    // because Rotation is looked for by the test afterwards.
    canvasFitted.outputs.append({QStringLiteral("Left"), QColor(Qt::red), QRect(0, 0, 960, 1080), 90});
    canvasFitted.selectedOutput = 0;
    Canvas::Setup canvasFilled;
    canvasFilled.sizeMode = Canvas::SizeMode::Fill;

    // A video with every setting away from its default, and a sequence.
    SourceMembers::Members video;
    // These values are written and never encoded with, so crf and bitRate can both be given here.
    video.source.kind = PageSource::Kind::Video;
    video.video.codec = QStringLiteral("hevc");
    video.video.crf = 22;
    video.video.bitRate = 8000000;
    video.video.constantBitRate = true;
    video.video.preset = QStringLiteral("slow");
    video.video.gop = 50;
    video.video.audio = VideoAudio::Mode::All;
    SourceMembers::Members sequence;
    sequence.source.kind = PageSource::Kind::Sequence;
    sequence.source.sequence = QStringLiteral("/shows/shots");

    QJsonObject first;
    // The covering and canvas writers fill the same object, as in a saved file: the covering
    // members at the root, the canvas ones under CanvasPage.
    Covering::WriteConfiguration(fitted, first);
    Canvas::WriteConfiguration(canvasFitted, first);
    SourceMembers::Write(SourceMembers::Page::Covering, video, first);
    SourceMembers::Write(SourceMembers::Page::Canvas, video, first);
    QJsonObject second;
    // The second document takes the alternatives the first cannot hold at the same time: Fill
    // instead of Fit, and a sequence instead of a video.
    Covering::WriteConfiguration(filled, second);
    Canvas::WriteConfiguration(canvasFilled, second);
    SourceMembers::Write(SourceMembers::Page::Covering, sequence, second);
    SourceMembers::Write(SourceMembers::Page::Canvas, sequence, second);
    roots << first << second;
    return roots;
}

} // namespace

// The tests follow one pattern: collect the names the programs produce, collect the names in the
// tables under docs/, and compare the two sets. Most comparisons go both ways, so a stale row
// fails as well as a missing one; the batch options are checked from the program to the page only.
// Since an empty set could pass unnoticed, several tests first check that something was collected.
class TestReferencePages : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, and so before WrittenConfigurations opens a MainWindow.
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    // Each row pairs a section of a page under packaging/ with a table under docs/. The section is
    // spelled as man shows it, the heading as in the Markdown without its "## ".
    void manualPageMatchesReference_data()
    {
        QTest::addColumn<QString>("manualPage");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("referencePage");
        QTest::addColumn<QString>("heading");
        const QString batch = QStringLiteral("slicora-export.1");
        const QString window = QStringLiteral("slicora.1");
        QTest::newRow("slicora-export options") << batch << "OPTIONS" << "slicora-export.md" << "Options";
        QTest::newRow("slicora-export exit status") << batch << "EXIT STATUS" << "slicora-export.md" << "Exit status";
        QTest::newRow("slicora-export output") << batch << "OUTPUT" << "slicora-export.md" << "Output";
        QTest::newRow("slicora-export environment") << batch << "ENVIRONMENT" << "slicora-export.md" << "Environment";
        // The files of an export are described in output-folder.md and not on the program's own
        // page, because a name may stand in one reference page only.
        QTest::newRow("slicora-export files") << batch << "FILES" << "output-folder.md" << "Files in the folder";
        const QString farm = QStringLiteral("slicora-slurm.1");
        QTest::newRow("slicora-slurm options") << farm << "OPTIONS" << "slicora-slurm.md" << "Options";
        QTest::newRow("slicora-slurm exit status") << farm << "EXIT STATUS" << "slicora-slurm.md" << "Exit status";
        QTest::newRow("slicora-slurm environment") << farm << "ENVIRONMENT" << "slicora-slurm.md" << "Environment";
        QTest::newRow("slicora options") << window << "OPTIONS" << "slicora.md" << "Options";
        QTest::newRow("slicora exit status") << window << "EXIT STATUS" << "slicora.md" << "Exit status";
        QTest::newRow("slicora files") << window << "FILES" << "slicora.md" << "Files";
        QTest::newRow("slicora settings") << window << "SETTINGS" << "slicora.md" << "Settings";
        QTest::newRow("slicora environment") << window << "ENVIRONMENT" << "slicora.md" << "Environment";
    }

    // Each entry of the manual page's section is a row of the reference
    // page's table in the same words, and each row an entry.
    void manualPageMatchesReference()
    {
        QFETCH(QString, manualPage);
        QFETCH(QString, section);
        QFETCH(QString, referencePage);
        QFETCH(QString, heading);
        // A machine without man skips the row instead of failing it, since nothing can be said
        // about the page there.
        if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
            QSKIP("man is not installed (Debian: man-db): the manual pages cannot be read as shown");

        const QString rendered = RenderedManualPage(kSourceDir + QStringLiteral("/packaging/") + manualPage);
        QVERIFY2(!rendered.isEmpty(), qPrintable(manualPage + QStringLiteral(" could not be rendered")));
        // Rendering and parsing are checked separately, so a failure tells a page man could not
        // show from a section that is absent or has no tagged paragraphs.
        const QMap<QString, QString> entries = ManualEntries(rendered, section);
        QVERIFY2(!entries.isEmpty(), qPrintable(manualPage + QStringLiteral(" has no entries under ") + section));

        QMap<QString, QString> rows;
        for (const Row& row :
             TableAfter(ReadText(kSourceDir + QStringLiteral("/docs/") + referencePage), heading))
            rows.insert(MarkdownText(row.name), MarkdownText(row.meaning));
        // Both maps have to hold something before they are compared; two empty ones would be
        // equal.
        QVERIFY2(!rows.isEmpty(), qPrintable(referencePage + QStringLiteral(" has no table under ") + heading));

        // QMap keeps its keys sorted, so the order of entries may differ between the pages.
        // Comparing the keys first reports a missing or extra entry by name, before any wording is
        // looked at.
        QCOMPARE(rows.keys(), entries.keys());
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            // Puts the two wordings under each other with their file names, so the word that
            // differs can be found from the test log.
            const QString where = it.key() + QStringLiteral(":\n  ") + manualPage + QStringLiteral(": ") + it.value()
                + QStringLiteral("\n  ") + referencePage + QStringLiteral(": ") + rows.value(it.key());
            QVERIFY2(rows.value(it.key()) == it.value(), qPrintable(where));
        }
    }

    void configurationMembersAreDocumented()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString picture = folder.filePath(QStringLiteral("stage.png"));
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(picture));

        // One set for each level of the document, because each level has a table of its own.
        // CollectKeys would mix them, and a member listed in the wrong table would pass.
        QSet<QString> root;
        QSet<QString> canvas;
        QSet<QString> outputs;
        for (const QJsonObject& written : WrittenConfigurations(picture)) {
            for (auto it = written.begin(); it != written.end(); ++it) {
                // These two belong to the table "The file", which is compared on its own below,
                // and not to the covering members that share the root with them.
                if (it.key() != QLatin1String("CanvasPage") && it.key() != QLatin1String("Version"))
                    root.insert(it.key());
            }
            const QJsonObject page = written.value(QStringLiteral("CanvasPage")).toObject();
            // Kept in a local so that begin() and end() come from the same list; keys() builds a
            // new one at each call.
            const QStringList pageKeys = page.keys();
            canvas += QSet<QString>(pageKeys.begin(), pageKeys.end());
            for (const QJsonValue& output : page.value(QStringLiteral("Outputs")).toArray()) {
                const QStringList keys = output.toObject().keys();
                outputs += QSet<QString>(keys.begin(), keys.end());
            }
        }
        // Two members that depend on a feature being on. If the setups stop turning them on, the
        // test fails here with the member's name instead of in a long list comparison.
        QVERIFY(outputs.contains(QStringLiteral("Rotation")));
        QVERIFY(root.contains(QStringLiteral("IsBlendMaskWritten")));

        const QString page = QStringLiteral("configuration.md");
        const QSet<QString> file = NamesInTable(page, QStringLiteral("The file"));
        // The expected names are in alphabetical order because Sorted returns them that way.
        QCOMPARE(Sorted(file), QStringList({QStringLiteral("CanvasPage"), QStringLiteral("Version")}));
        QCOMPARE(Sorted(NamesInTable(page, QStringLiteral("Covering page"))), Sorted(root));
        // The code marks are part of the heading, and TableAfter compares the whole line, so a
        // change to the heading in the page has to be made here too.
        QCOMPARE(Sorted(NamesInTable(page, QStringLiteral("Canvas page (`CanvasPage`)"))), Sorted(canvas));
        QCOMPARE(Sorted(NamesInTable(page, QStringLiteral("Canvas outputs (entries of `Outputs`)"))), Sorted(outputs));
    }

    // A manifest with every optional field given. A new field: give it here.
    void manifestFieldsAreDocumented()
    {
        // The document is only turned into JSON, so entries that would not occur together in one
        // export can stand side by side, such as a pattern, a sequence and a clip.
        Manifest::Document document;
        document.screenSize = QSize(3840, 1080);
        document.picturePath = QStringLiteral("/shows/stage.png");
        document.pictureSize = QSize(4000, 1200);
        Manifest::Entry blended;
        blended.fileName = QStringLiteral("wall_0_0.png");
        blended.column = 0;
        blended.row = 0;
        blended.screenRect = QRect(0, 0, 1920, 1080);
        blended.pictureRect = QRectF(0, 0, 2000, 1200);
        blended.rotation = 90;
        // The values go to the fields by position, so a field added to the struct has to be placed
        // here in the same order. The zone is the right edge of the output: 1820 + 100 = 1920, the
        // width of screenRect.
        blended.blend = Manifest::Blend{{QRect(1820, 0, 100, 1080)}, QStringLiteral("power"), 2.0, 2.2, 8,
                                        QStringLiteral("wall_0_0_mask.png")};
        // The copy keeps the place and rotation of its output. The picture part and the blend are
        // then cleared and maskOf names the blended file, which makes the entry a mask.
        Manifest::Entry mask = blended;
        mask.fileName = QStringLiteral("wall_0_0_mask.png");
        mask.pictureRect.reset();
        mask.blend.reset();
        mask.maskOf = QStringLiteral("wall_0_0.png");
        Manifest::Entry pattern;
        pattern.fileName = QStringLiteral("wall_Left.png");
        pattern.label = QStringLiteral("Left");
        pattern.content = QStringLiteral("pattern");
        document.files = {blended, mask, pattern};
        document.warnings = QStringList{QStringLiteral("The covering grid was read as 8 x 4.")};
        Manifest::Entry sequence = blended;
        sequence.fileName = QStringLiteral("wall_0_0_%05d.png");
        sequence.folder = QStringLiteral("wall_0_0");
        // Appended after the assignment to files above, which replaces the whole list; an earlier
        // append would be lost.
        document.files.append(sequence);
        document.frames = Manifest::Frames{1, 120, 120};
        Manifest::Entry clip = blended;
        clip.fileName = QStringLiteral("wall_1_0.mp4");
        clip.encoding = Manifest::Encoding{"h264", "yuv420p", QSize(1920, 1080), 120, 30, {"aac"}, true};
        document.files.append(clip);
        Manifest::Video video;
        video.codec = QStringLiteral("prores");
        video.timecode = QStringLiteral("01:00:00:00");
        document.video = video;
        document.audioFile = QStringLiteral("wall.m4a");
        document.joined = Manifest::Joined{50, 48};

        QSet<QString> fields;
        // The keys of all levels go into one set, and the names from all tables of the page into
        // another, so this checks that a field is listed but not under which heading.
        CollectKeys(Manifest::ToJson(document), fields);
        QSet<QString> documented;
        for (const Row& row : AllRows(ReadText(kSourceDir + QStringLiteral("/docs/manifest.md")))) {
            for (const QString& name : NamesOf(row.name))
                documented.insert(name);
        }
        QCOMPARE(Sorted(documented), Sorted(fields));
    }

    void batchOptionsAreDocumented()
    {
        QSet<QString> options;
        // Takes only an option that opens an indented line, with or without a short form before
        // it: "  -h, --help" gives --help. An option mentioned in the middle of a description is
        // not counted.
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("(?m)^ +(?:-[a-z], )?(--[a-z][a-z-]*)")).globalMatch(BatchExport::HelpText());
        while (it.hasNext())
            options.insert(it.next().captured(1));
        // Guards the loop at the end, which would pass without checking anything if the pattern no
        // longer fitted the layout of the help text.
        QVERIFY(options.contains(QStringLiteral("--pattern")));
        QSet<QString> documented;
        for (const Row& row : TableAfter(ReadText(kSourceDir + QStringLiteral("/docs/slicora-export.md")),
                                         QStringLiteral("Options"))) {
            // The page writes an option with its argument, the help pattern without: `--gop N` is
            // cut at the first space to --gop.
            for (const QString& name : NamesOf(row.name))
                documented.insert(name.section(QLatin1Char(' '), 0, 0));
        }
        for (const QString& option : options)
            QVERIFY2(documented.contains(option), qPrintable(option + QStringLiteral(" is not in docs/slicora-export.md")));
    }

    // A member, field or file is a row of one reference page only: the
    // README and the other pages link to it. The two programs' pages each
    // list their own options and environment, which may share names.
    void eachNameHasOnePage()
    {
        const QStringList pages = QDir(kSourceDir + QStringLiteral("/docs")).entryList({QStringLiteral("*.md")});
        // With a wrong source path the list would be empty and no name could be repeated, so the
        // test would pass without reading a page.
        QVERIFY(pages.size() >= 5);
        const QStringList programPages = {QStringLiteral("slicora.md"), QStringLiteral("slicora-export.md"),
                                          QStringLiteral("slicora-slurm.md")};
        QMap<QString, QStringList> pagesOfName;
        for (const QString& page : pages) {
            // A set for each page, so a name that stands in two tables of one page counts as one
            // page.
            QSet<QString> names;
            for (const Row& row : AllRows(ReadText(kSourceDir + QStringLiteral("/docs/") + page))) {
                for (const QString& name : NamesOf(row.name))
                    names.insert(name);
            }
            for (const QString& name : names)
                pagesOfName[name].append(page);
        }
        QStringList repeated;
        for (auto it = pagesOfName.begin(); it != pagesOfName.end(); ++it) {
            // True when the name stands on program pages alone. `--help` in slicora.md and
            // slicora-export.md is accepted; the same name in slicora.md and configuration.md is
            // reported with both pages.
            const bool programsOnly = std::all_of(it.value().begin(), it.value().end(),
                                                  [&](const QString& i_Page) { return programPages.contains(i_Page); });
            if (it.value().size() > 1 && !programsOnly)
                repeated.append(it.key() + QStringLiteral(" (") + it.value().join(QStringLiteral(", ")) + QLatin1Char(')'));
        }
        // The names are gathered first and reported together, so one run shows all the
        // repetitions.
        QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(QStringLiteral("; "))));
    }
};

// Creates a full application object, which the MainWindow in WrittenConfigurations needs.
QTEST_MAIN(TestReferencePages)
#include "tst_referencepages.moc"

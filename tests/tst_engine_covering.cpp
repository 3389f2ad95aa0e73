// The covering mode's core without any window: reading and writing set-ups,
// the edits' rules, the plan of the files and the export.
#include "engine/configuration/ConfigurationFile.h"
#include "engine/covering/CoveringConfiguration.h"
#include "engine/covering/CoveringExport.h"
#include "engine/covering/CoveringPatterns.h"
#include "engine/covering/CoveringPlan.h"
#include "engine/covering/CoveringRendering.h"
#include "engine/covering/PlacedPicture.h"
#include "engine/export/ParallelExport.h"
#include "engine/layout/OutputRotation.h"
#include "support/EngineGoldenCases.h"
#include "support/EngineTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using Covering::CropSide;
using Covering::Setup;

// Test tables hand their cells over through QVariant, so a type used in addColumn and QFETCH has
// to be known to Qt's meta-type system. The declarations stand at global scope and ahead of the
// first table that uses them, because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Covering::Setup)
Q_DECLARE_METATYPE(QMargins)

namespace {

// Passed to ReadConfiguration as the function that loads the named picture. It suits tests that
// need nothing but the result; pictureLoads brings its own function to record the paths asked for
// and to play a cancelled load.
PictureLoader::Result LoadDirectly(const QString& i_Path)
{
    return PictureLoader::Load(i_Path);
}

// A file that cannot be opened reads as empty bytes, so a caller that looks for some text in it
// fails its check there.
QByteArray ReadAll(const QString& i_Path)
{
    QFile file(i_Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY2 returns from the function it stands in, which here is this helper: after a failed write
// the test is marked as failed, but the calling test function still runs on.
void WriteText(const QString& i_Path, const QByteArray& i_Text)
{
    // The file is closed by its destructor at the end of the helper, so the text is on disk before
    // a caller reads the path again.
    QFile file(i_Path);
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(i_Text) == i_Text.size(), qPrintable(i_Path));
}

// A set-up of i_Columns x i_Rows outputs of i_Output.
Setup Wall(int i_Columns, int i_Rows, const QSize& i_Output)
{
    // Fields other than these three keep the values a fresh Setup has, so a test sets whatever
    // else its case depends on.
    Setup setup;
    setup.columns = i_Columns;
    setup.rows = i_Rows;
    setup.outputSize = i_Output;
    return setup;
}

// The text for a failed comparison in plan(): it shows the whole placement at once, where
// comparing the two rectangles alone would not tell which corner is off.
QString Describe(const s_imgSizePosOnScreen& r)
{
    return QStringLiteral("out (%1, %2)-(%3, %4) img (%5, %6)-(%7, %8) size %9 x %10")
        .arg(r.outX1).arg(r.outY1).arg(r.outX2).arg(r.outY2)
        .arg(r.imgX1).arg(r.imgY1).arg(r.imgX2).arg(r.imgY2)
        .arg(r.outWidth).arg(r.outHeight);
}

} // namespace

class TestEngineCovering : public QObject
{
    Q_OBJECT

    QMap<QString, QJsonObject> m_RecordedStates;

private Q_SLOTS:
    // QtTest runs this once before the other slots and skips them all if it fails. The first check
    // proves that the core works without a GUI application; it asks by class name, so no GUI
    // header is needed for it.
    void initTestCase()
    {
        QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
        // The macro has to expand to a string literal, because QStringLiteral builds its string at
        // compile time. The states are read once here and then looked up by case name in
        // documents().
        m_RecordedStates = GoldenCases::RecordedStates(QStringLiteral(SLICORA_GOLDEN_DOCUMENTS));
        QVERIFY(!m_RecordedStates.isEmpty());
    }

    void documents_data()
    {
        // A row carries just the case's index, and documents() asks for the list again and takes
        // the case from it. This needs DocumentCases() to give the same cases in the same order on
        // every call.
        QTest::addColumn<int>("index");
        const QVector<GoldenCases::DocumentCase> cases = GoldenCases::DocumentCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::addRow("%s", qPrintable(cases.at(i).name)) << i;
    }

    // Every hand-written document read through the core gives the covering
    // members and the covering page's messages the window's record holds.
    void documents()
    {
        // The set-up and the messages run through both texts of a case: what "before" leaves
        // behind is the current set-up when "document" is read. An empty text is skipped, so a
        // case without a first text starts from a fresh set-up.
        QFETCH(int, index);
        const GoldenCases::DocumentCase row = GoldenCases::DocumentCases().at(index);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The files the documents may name have to exist in the folder before the first read,
        // since the picture is loaded while a document is being read.
        TestSupport::SaveImage(dir.path(), QStringLiteral("stage.v1.png"), GoldenCases::Picture(QSize(97, 61), true));
        WriteText(dir.filePath(QStringLiteral("note.txt")), "ScreenW=4\n");

        Setup setup;
        QStringList messages;
        // Holds the outcome of the last text that was not empty, and that is what the record's
        // "loaded" is compared with below.
        bool loaded = true;
        for (const QByteArray& text : {row.before, row.document}) {
            if (text.isEmpty())
                continue;
            const QString file = dir.filePath(QStringLiteral("document.dat"));
            // Both texts go through the same file name, the second replacing the first. The
            // folder's path is different on each run, so it is put in here and passes through
            // Placeheld again before the result is compared with the record.
            WriteText(file, GoldenCases::Expanded(text, dir.path()));
            QJsonObject root;
            QString error;
            // The window reads no member of a file that is not a set-up.
            loaded = ConfigurationFile::ReadFile(file, &root, &error) == ConfigurationFile::ReadStatus::Ok;
            // A file that fails to read leaves the set-up and the messages gathered so far as they
            // are, but its failure stays in "loaded".
            if (!loaded)
                continue;
            const Covering::ReadOutcome outcome = Covering::ReadConfiguration(root, setup, LoadDirectly);
            setup = outcome.setup;
            // Warnings go ahead of messages for each text. The whole list is compared with the
            // record in order, so swapping these two lines would break cases that have both.
            messages += outcome.warnings;
            messages += outcome.messages;
        }
        QJsonObject written;
        Covering::WriteConfiguration(setup, written);
        // The set-up is turned into the file's text and parsed back, so the comparison sees the
        // values as a file would hold them, and the folder's path can be replaced in plain text.
        const QJsonObject now =
            QJsonDocument::fromJson(GoldenCases::Placeheld(ConfigurationFile::Serialize(written), dir.path())).object();

        const QJsonObject recorded = m_RecordedStates.value(row.name);
        // A case without a recorded state would otherwise be compared with empty values, and the
        // failure would not say that the record itself is missing.
        QVERIFY2(!recorded.isEmpty(), qPrintable(row.name));
        QCOMPARE(loaded, recorded.value("loaded").toBool());
        QJsonObject recordedMembers = recorded.value("written").toObject();
        // These two members of the recorded file are not part of what WriteConfiguration is held
        // to, so they are taken out; left in, they would show up as differences.
        recordedMembers.remove(QStringLiteral("Version"));
        recordedMembers.remove(QStringLiteral("CanvasPage"));
        QStringList recordedMessages;
        // The record's messages are narrowed to the covering ones by how they begin, keeping their
        // order. A covering message with a new opening has to be added here, or it will count as
        // one too many on the core's side.
        for (const QJsonValue& message : recorded.value("messages").toArray()) {
            if (message.toString().startsWith(QLatin1String("Error while loading image file in Covering menu."))
                || message.toString().startsWith(QLatin1String("The configuration's covering")))
                recordedMessages.append(message.toString());
        }
        // The differences are gathered into a list first, so one failing run shows all of those
        // found in the document and not just the first.
        QStringList differences;
        GoldenCases::JsonDifferences(QStringLiteral("\"%1\"").arg(row.name), recordedMembers, now, &differences);
        QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("\n   ") + differences.join(QStringLiteral("\n   "))));
        QCOMPARE(messages, recordedMessages);
    }

    // The values are chosen to differ from a fresh set-up as far as possible, because a member
    // that is lost on the way can only be noticed if its value is not the one a fresh Setup has
    // anyway.
    void writeThenRead()
    {
        // A set-up written and read back into a fresh one is the same set-up.
        QTemporaryDir dir;
        const QString picture = TestSupport::SaveImage(dir.path(), QStringLiteral("p.png"),
                                                       TestSupport::MakePatternImage(90, 40));
        Setup setup = Wall(3, 2, QSize(64, 48));
        setup.picturePath = picture;
        // Gives the crop boxes their limits from the picture's size; SetCrop holds its values to
        // them, so this comes before the crops are set.
        Covering::LimitCropToPicture(setup, QSize(90, 40));
        // Seams count from 0 here, so 0 and 6 are the first and the seventh, and kSeamCount itself
        // stands for the "All" value. A positive value is a covering and has to stay below the
        // output's length, 64 or 48 here; a negative one is a gap.
        Covering::SetSeam(setup.horizontal, 0, 12, setup.outputSize.width());
        Covering::SetSeam(setup.horizontal, 6, -40, setup.outputSize.width());
        Covering::SetSeam(setup.vertical, Covering::kSeamCount, 7, setup.outputSize.height());
        setup.vertical.useAll = true;
        Covering::SetCropping(setup, true, QSize(90, 40));
        // Left 10 of 90 leaves the right box a limit of 90 - 10 - 1 = 79, and bottom 5 of 40
        // leaves the top one 34. The limits are part of what has to come back after reading.
        Covering::SetCrop(setup, CropSide::Left, 10, QSize(90, 40));
        Covering::SetCrop(setup, CropSide::Bottom, 5, QSize(90, 40));
        setup.sizeMode = Covering::SizeMode::Custom;
        setup.positionMode = Covering::PositionMode::Custom;
        setup.customSize = QSize(120, 50);
        setup.customPosition = QPoint(3, 9);
        setup.locked = true;
        setup.background = QColor(10, 200, 30);
        setup.transparent = true;
        setup.quality = 70;
        setup.prefix = QStringLiteral("wall");

        QJsonObject root;
        Covering::WriteConfiguration(setup, root);
        // Pins how many members the writer puts into a document. Adding or dropping one has to
        // change this number too, so it cannot happen unnoticed.
        QCOMPARE(root.size(), 43);
        // Read into a fresh Setup and not into the old one, so a value that differs from a fresh
        // set-up's can have come from the document alone.
        const Covering::ReadOutcome read = Covering::ReadConfiguration(root, Setup(), LoadDirectly);
        QVERIFY(read.messages.isEmpty());
        QCOMPARE(read.pictureChange, Covering::PictureChange::Loaded);
        QCOMPARE(read.picture.size(), QSize(90, 40));
        // The crop depends on the picture's load and on the order its boxes are set in, so it is
        // compared by itself before the whole set-up; a failure then points to it directly.
        QCOMPARE(read.setup.crop, setup.crop);
        QVERIFY(read.setup == setup);
    }

    // A covering is less than an output: a document's covering of an
    // output's length or more is read as the boxes take it and told in one
    // sentence for each direction; gaps and coverings the boxes take are
    // read without a word.
    void coveringsLessThanAnOutput_data()
    {
        QTest::addColumn<QVariantMap>("members");
        QTest::addColumn<QVector<int>>("horizontal"); // seams 1 to 7, then "All"
        QTest::addColumn<QVector<int>>("vertical");
        QTest::addColumn<QStringList>("warnings");
        // The sentence for one direction, with its words for one seam or several passed in. The
        // unit stays "pixels" even for a value of 1, as the "both directions" row shows.
        const QString between = QStringLiteral(
            "The configuration's %1 between %2 (%3) %4 more than the page can hold (less than the outputs' %5 of %6 "
            "pixels), so %7 read as %8 pixels.");
        // Numbers stand as text in these documents. Eight columns have seven seams, so each of the
        // seven horizontal boxes is in use in the first row.
        QVariantMap wall{{"ScreenW", "8"}, {"OutputW", "100"}, {"OutputH", "100"}};
        for (int seam = 1; seam <= 7; ++seam)
            wall.insert(QStringLiteral("CoveringHorizontal%1").arg(seam), "1000");
        // The limit is the output's length less one, so 1000 becomes 99 on all seven seams. Taken
        // as written, seven coverings of 1000 would leave 800 - 7000, a screen of negative width.
        QTest::addRow("8 x 1 outputs of 100 with coverings of 1000")
            << wall << QVector<int>{99, 99, 99, 99, 99, 99, 99, 0} << QVector<int>(8, 0)
            << QStringList{between.arg("coverings", "columns", "seams 1, 2, 3, 4, 5, 6 and 7, up to 1000 pixels",
                                       "are", "width", "100", "they were", "99")};
        // The boundary case: a covering equal to the output's width is already too much, since the
        // next output would start where this one does. So 100 becomes 99 and is told.
        QTest::addRow("an output's width")
            << QVariantMap{{"ScreenW", "2"}, {"OutputW", "100"}, {"CoveringHorizontal1", "100"}}
            << QVector<int>{99, 0, 0, 0, 0, 0, 0, 0} << QVector<int>(8, 0)
            << QStringList{between.arg("covering", "columns", "seam 1, 100 pixels", "is", "width", "100", "it was",
                                       "99")};
        // The sentence quotes the document's own number, 99999, and not the value it was cut to on
        // the way.
        QTest::addRow("far beyond the boxes")
            << QVariantMap{{"ScreenW", "2"}, {"OutputW", "100"}, {"CoveringHorizontal1", "99999"}}
            << QVector<int>{99, 0, 0, 0, 0, 0, 0, 0} << QVector<int>(8, 0)
            << QStringList{between.arg("covering", "columns", "seam 1, 99999 pixels", "is", "width", "100",
                                       "it was", "99")};
        // With two rows there is one seam in use, yet the fifth seam's 80 and the "All" value's 50
        // are both lowered to 49 and named. The sentence's "up to" gives the larger of the two.
        QTest::addRow("the All value and a seam beyond the grid, between rows")
            << QVariantMap{{"ScreenH", "2"}, {"OutputH", "50"}, {"CoveringVertical5", "80"},
                           {"CoveringVerticalAll", "50"}, {"IsCoveringVertical", "1"}}
            << QVector<int>(8, 0) << QVector<int>{0, 0, 0, 0, 49, 0, 0, 49}
            << QStringList{between.arg("coverings", "rows", "seams 5 and \"All\", up to 80 pixels", "are", "height",
                                       "50", "they were", "49")};
        // An output one pixel wide leaves room for no covering at all, so the limit is 0; at a
        // height of 2 it is 1. Each direction has its own sentence, columns before rows.
        QTest::addRow("both directions")
            << QVariantMap{{"ScreenW", "2"}, {"ScreenH", "2"}, {"OutputW", "1"}, {"OutputH", "2"},
                           {"CoveringHorizontal1", "1"}, {"CoveringVertical1", "2"}}
            << QVector<int>(8, 0) << QVector<int>{1, 0, 0, 0, 0, 0, 0, 0}
            << QStringList{between.arg("covering", "columns", "seam 1, 1 pixels", "is", "width", "1", "it was", "0"),
                           between.arg("covering", "rows", "seam 1, 2 pixels", "is", "height", "2", "it was", "1")};
        // 99 on outputs of 100 is the largest covering that passes unchanged. The output's length
        // limits coverings alone: a gap of -1000 is read as it is on outputs just 10 high.
        QTest::addRow("less than the outputs, and gaps")
            << QVariantMap{{"ScreenW", "2"}, {"ScreenH", "2"}, {"OutputW", "100"}, {"OutputH", "10"},
                           {"CoveringHorizontal1", "99"}, {"CoveringVertical1", "-1000"}}
            << QVector<int>{99, 0, 0, 0, 0, 0, 0, 0} << QVector<int>{-1000, 0, 0, 0, 0, 0, 0, 0} << QStringList();
        // Here the box's own maximum of 1000 is reached long before the output's limit of 4095.
        // The value is cut to 1000 without a sentence, although 5000 is also more than the
        // output's width.
        QTest::addRow("beyond the boxes' range on wide outputs, as ever")
            << QVariantMap{{"ScreenW", "2"}, {"OutputW", "4096"}, {"CoveringHorizontal1", "5000"}}
            << QVector<int>{1000, 0, 0, 0, 0, 0, 0, 0} << QVector<int>(8, 0) << QStringList();
    }
    void coveringsLessThanAnOutput()
    {
        QFETCH(QVariantMap, members);
        QFETCH(QVector<int>, horizontal);
        QFETCH(QVector<int>, vertical);
        QFETCH(QStringList, warnings);
        QTemporaryDir dir;
        QJsonObject root = QJsonObject::fromVariantMap(members);
        root.insert(QStringLiteral("PicturePath"), TestSupport::SaveImage(dir.path(), QStringLiteral("p.png"),
                                                                          TestSupport::MakePatternImage(40, 30)));
        const Covering::ReadOutcome read = Covering::ReadConfiguration(root, Setup(), LoadDirectly);
        QCOMPARE(read.warnings, warnings);
        QVERIFY(read.messages.isEmpty());
        // Lays the seams out as the table's columns do: the seven values first, then "All" as the
        // eighth.
        const auto values = [](const Covering::Seams& i_Seams) {
            QVector<int> all(i_Seams.values.cbegin(), i_Seams.values.cend());
            return all << i_Seams.all;
        };
        QCOMPARE(values(read.setup.horizontal), horizontal);
        QCOMPARE(values(read.setup.vertical), vertical);
        // The covered length is the outputs' lengths less the coverings. In the first row that is
        // 8 x 100 - 7 x 99 = 107, so even the largest coverings leave a screen of positive size.
        const QSize covered = Covering::CoveredSize(read.setup);
        QVERIFY(covered.width() > 0 && covered.height() > 0);
    }

    // A narrower output lowers the coverings of its direction, all of them.
    void narrowerOutputsLowerTheirCoverings()
    {
        Setup setup;
        // The loop runs to kSeamCount inclusive, because that index is the "All" value and has to
        // be lowered along with the seams.
        for (int seam = 0; seam <= Covering::kSeamCount; ++seam) {
            Covering::SetSeam(setup.horizontal, seam, 500 + seam, setup.outputSize.width());
            Covering::SetSeam(setup.vertical, seam, -500, setup.outputSize.height());
        }
        // A width of 300 allows 299, so the horizontal values, set from 500 upwards, all end
        // there. The vertical ones are gaps of -500 and stay, even though the outputs are now just
        // 20 high.
        Covering::SetOutputWidth(setup, 300);
        Covering::SetOutputHeight(setup, 20);
        QCOMPARE(setup.horizontal.values, (std::array<int, Covering::kSeamCount>{299, 299, 299, 299, 299, 299, 299}));
        QCOMPARE(setup.horizontal.all, 299);
        QCOMPARE(setup.vertical.values[0], -500);
        QCOMPARE(setup.vertical.all, -500);
        // Widening the output again raises the limit but does not bring back the old coverings;
        // what was lowered stays at 299.
        Covering::SetOutputWidth(setup, 4096);
        QCOMPARE(setup.horizontal.all, 299);
        // The two ends of the limit: an output of one pixel allows 0, and from some length on the
        // fixed maximum takes over from the length less one.
        QCOMPARE(Covering::CoveringLimit(1), 0);
        QCOMPARE(Covering::CoveringLimit(4096), Covering::kMaxCovering);
    }

    // A grid the page cannot hold is read as its boxes take it and told in
    // one sentence; a grid it holds is read without a word, also where the
    // current grid lowers it.
    void reducedGrid_data()
    {
        QTest::addColumn<QSize>("current"); // columns x rows before reading
        QTest::addColumn<QString>("columns"); // the document's texts; null: no member
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QSize>("read");
        QTest::addColumn<QString>("warning");
        const QString reduced = QStringLiteral(
            "The configuration's covering grid of %1 outputs is more than the page can hold (at most 8 columns, "
            "8 rows and 12 columns and rows together), so it was read as %2.");
        // Columns are settled first and rows take what is left of the 12 together. 8 x 8 over a 1
        // x 1 page gives 8 columns and then 12 - 8 = 4 rows.
        QTest::addRow("8 x 8") << QSize(1, 1) << "8" << "8" << QSize(8, 4) << reduced.arg("8 x 8", "8 x 4");
        QTest::addRow("9 x 1") << QSize(1, 1) << "9" << "1" << QSize(8, 1) << reduced.arg("9 x 1", "8 x 1");
        // Two limits meet here: 9 rows are more than 8, but with 5 columns only 7 are left, so the
        // sum decides and not the side's own maximum.
        QTest::addRow("5 x 9") << QSize(1, 1) << "5" << "9" << QSize(5, 7) << reduced.arg("5 x 9", "5 x 7");
        QTest::addRow("7 x 6") << QSize(1, 1) << "7" << "6" << QSize(7, 5) << reduced.arg("7 x 6", "7 x 5");
        // Numbers below 1 are raised to 1. The sentence is there because of the 99, and it shows
        // the document's -3 as written.
        QTest::addRow("99 x -3") << QSize(1, 1) << "99" << "-3" << QSize(8, 1) << reduced.arg("99 x -3", "8 x 1");
        // The columns are read while the page still has 6 rows, so they stop at 12 - 6 = 6; the
        // rows then stop at 6 as well. The same document gives 8 x 4 on a fresh page.
        QTest::addRow("8 x 8 into 4 x 6") << QSize(4, 6) << "8" << "8" << QSize(6, 6)
                                          << reduced.arg("8 x 8", "6 x 6");
        QTest::addRow("8 x 4") << QSize(1, 1) << "8" << "4" << QSize(8, 4) << QString();
        QTest::addRow("6 x 6") << QSize(1, 1) << "6" << "6" << QSize(6, 6) << QString();
        // The page's 6 rows cut the columns to 6 before the rows come down to 4. The document's
        // own 8 x 4 would fit a page, so the difference is not told.
        QTest::addRow("8 x 4 into 4 x 6, as ever") << QSize(4, 6) << "8" << "4" << QSize(6, 4) << QString();
        // Too small a grid is raised to 1 x 1 silently; the sentence is for grids that are too
        // large.
        QTest::addRow("0 x -5") << QSize(1, 1) << "0" << "-5" << QSize(1, 1) << QString();
        // Missing members give 1 x 1 and do not leave the current 3 x 2 standing.
        QTest::addRow("no members") << QSize(3, 2) << QString() << QString() << QSize(1, 1) << QString();
        // Added together as 32-bit integers these two would overflow, so the check of the sum has
        // to cope with the lowest value on both sides.
        QTest::addRow("lowest numbers") << QSize(1, 1) << "-2147483648" << "-2147483648" << QSize(1, 1)
                                        << QString();
    }
    void reducedGrid()
    {
        QFETCH(QSize, current);
        QFETCH(QString, columns);
        QFETCH(QString, rows);
        QFETCH(QSize, read);
        QFETCH(QString, warning);
        QJsonObject root;
        // A null text means that the member is left out of the document, which is not the same as
        // a member with an empty text.
        if (!columns.isNull())
            root.insert(QStringLiteral("ScreenW"), columns);
        if (!rows.isNull())
            root.insert(QStringLiteral("ScreenH"), rows);
        const QStringList warnings = warning.isEmpty() ? QStringList() : QStringList{warning};

        // The current grid is passed in through the set-up, as it takes part in the result: each
        // side is limited by what the other one has at that moment.
        const Covering::ReadOutcome outcome =
            Covering::ReadConfiguration(root, Wall(current.width(), current.height(), QSize(40, 30)), LoadDirectly);
        QCOMPARE(QSize(outcome.setup.columns, outcome.setup.rows), read);
        QCOMPARE(outcome.warnings, warnings);
        QVERIFY(outcome.messages.isEmpty());
        // The pattern reader takes no current set-up, so its result can be compared just for the
        // rows that start from 1 x 1.
        if (current != QSize(1, 1))
            return;
        // The test patterns read the document as a page that has just started.
        const Covering::ReadOutcome patterns = Covering::ReadPatternConfiguration(root);
        QCOMPARE(QSize(patterns.setup.columns, patterns.setup.rows), read);
        QCOMPARE(patterns.warnings, warnings);
    }

    // The picture's load: through the caller's function, and what each
    // outcome does to the set-up.
    void pictureLoads_data()
    {
        QTest::addColumn<QString>("picture"); // in the test's folder
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("path"); // the set-up's afterwards
        QTest::addColumn<QStringList>("messages");
        const QString error = QStringLiteral("Error while loading image file in Covering menu.");
        QTest::addRow("loaded") << "new.png" << false << int(Covering::PictureChange::Loaded) << "new.png"
                                << QStringList();
        // A path that leads to no file keeps the old picture and its crop, while a file that is
        // there but is no picture clears both. The message is the same, so pictureChange is what
        // tells the two apart.
        QTest::addRow("missing keeps the picture") << "gone.png" << false << int(Covering::PictureChange::Kept)
                                                   << "old.png" << QStringList{error};
        QTest::addRow("not a picture clears it") << "note.txt" << false << int(Covering::PictureChange::Cleared)
                                                 << "" << QStringList{error};
        QTest::addRow("cancelled keeps it, silently") << "new.png" << true << int(Covering::PictureChange::Kept)
                                                      << "old.png" << QStringList();
        QTest::addRow("none named keeps it, silently") << "" << false << int(Covering::PictureChange::Kept)
                                                       << "old.png" << QStringList();
    }
    // Each row starts from a set-up that already has a picture of 50 x 30 with a left crop of 40,
    // so that keeping, replacing and clearing can be told from one another afterwards.
    void pictureLoads()
    {
        QFETCH(QString, picture);
        QFETCH(bool, cancel);
        QFETCH(int, change);
        QFETCH(QString, path);
        QFETCH(QStringList, messages);
        QTemporaryDir dir;
        TestSupport::SaveImage(dir.path(), QStringLiteral("old.png"), TestSupport::MakePatternImage(50, 30));
        TestSupport::SaveImage(dir.path(), QStringLiteral("new.png"), TestSupport::MakePatternImage(20, 10));
        WriteText(dir.filePath(QStringLiteral("note.txt")), "text");
        Setup current;
        current.picturePath = dir.filePath(QStringLiteral("old.png"));
        current.cropping = true;
        // The limits are set up before the crop, as SetCrop holds its value to them. A left crop
        // of 40 then leaves the right box 50 - 40 - 1 = 9.
        Covering::LimitCropToPicture(current, QSize(50, 30));
        Covering::SetCrop(current, CropSide::Left, 40, QSize(50, 30));

        // The document's crops are far from the current ones on purpose: 500 has to be cut down,
        // and a right crop of 3 would show at once if it were taken without a new picture.
        QJsonObject root{{"PicturePath", picture.isEmpty() ? QString() : dir.filePath(picture)},
                         {"IsCropped", "1"}, {"CropLeft", "500"}, {"CropRight", "3"}, {"ScreenW", "2"}};
        // Records the paths the reader asks for. The comparison below holds it to one load with
        // the unchanged path, and to none when the document names no picture.
        QStringList asked;
        const Covering::ReadOutcome read =
            Covering::ReadConfiguration(root, current, [&](const QString& i_Path) {
                asked.append(i_Path);
                PictureLoader::Result result = PictureLoader::Load(i_Path);
                // A cancelled load is played by loading as usual and then replacing the outcome:
                // no image, and the problem that stands for a cancel.
                if (cancel) {
                    result.image = QImage();
                    result.problem = PictureLoader::Problem::Cancelled;
                }
                return result;
            });
        QCOMPARE(asked, picture.isEmpty() ? QStringList() : QStringList{dir.filePath(picture)});
        QCOMPARE(int(read.pictureChange), change);
        QCOMPARE(read.setup.picturePath, path.isEmpty() ? QString() : dir.filePath(path));
        QCOMPARE(read.messages, messages);
        // What comes before the picture is read in any case.
        QCOMPARE(read.setup.columns, 2);
        // The caller goes by pictureChange to know what to do with its own picture: replace it
        // with the one delivered, keep it, or drop it.
        switch (read.pictureChange) {
        case Covering::PictureChange::Loaded:
            // The new picture cuts the old left crop of 40 to its width of
            // 20; the file's right crop of 3 then limits the left to 16.
            QCOMPARE(read.picture.size(), QSize(20, 10));
            QCOMPARE(read.setup.crop, QMargins(16, 0, 3, 0));
            QCOMPARE(read.setup.cropLimit, QMargins(16, 10, 3, 10));
            break;
        case Covering::PictureChange::Kept:
            // No picture is delivered when the old one is kept, so a null image here does not mean
            // that the caller should clear its own.
            QVERIFY(read.picture.isNull());
            // The document's CropLeft and CropRight are not taken without a new picture: the left
            // crop stays at 40 and the right one at 0.
            QCOMPARE(read.setup.crop, current.crop);
            QCOMPARE(read.setup.cropLimit, current.cropLimit);
            break;
        case Covering::PictureChange::Cleared:
            // Without a picture there is nothing to crop, so the limits go down to 0 together with
            // the values.
            QCOMPARE(read.setup.crop, QMargins());
            QCOMPARE(read.setup.cropLimit, QMargins());
            break;
        }
    }

    // The crop boxes limit each other so that one pixel stays; a picture
    // load gives each box the whole side again.
    void cropEdits_data()
    {
        QTest::addColumn<QStringList>("edits"); // side=value, "off", "load"
        QTest::addColumn<QMargins>("crop");
        QTest::addColumn<QMargins>("limit");
        // QMargins(left, top, right, bottom); the picture is 100 x 60.
        QTest::addRow("after a load") << QStringList() << QMargins() << QMargins(100, 60, 100, 60);
        // A box's limit is the side less the opposite crop less one: left 30 leaves right 100 - 30
        // - 1 = 69. The left box keeps its full 100, since nothing was cut on the right.
        QTest::addRow("one side limits the other")
            << QStringList{"left=30"} << QMargins(30, 0, 0, 0) << QMargins(100, 60, 69, 60);
        QTest::addRow("both sides") << QStringList{"left=30", "right=50"} << QMargins(30, 0, 50, 0)
                                    << QMargins(49, 60, 69, 60);
        // Top 20 limits the bottom to 39, so 90 becomes 39; that in turn limits the top to 60 - 39
        // - 1 = 20, exactly the value it has.
        QTest::addRow("beyond the limit") << QStringList{"top=20", "bottom=90"} << QMargins(0, 20, 0, 39)
                                          << QMargins(100, 20, 100, 39);
        // Straight after a load the limit is the whole side, so 500 is cut to 100 and no pixel is
        // left. The right limit would be -1 and is held at 0.
        QTest::addRow("a whole side, straight after a load")
            << QStringList{"left=500"} << QMargins(100, 0, 0, 0) << QMargins(100, 60, 0, 60);
        // The second load opens the boxes again but leaves the left crop at 100. Right 50 then
        // lowers the left limit to 49 and the left crop with it, and this gives the right box 100
        // - 49 - 1 = 50.
        QTest::addRow("a lower limit lowers the value, which limits back")
            << QStringList{"left=500", "load", "right=50"} << QMargins(49, 0, 50, 0) << QMargins(49, 60, 50, 60);
        // A box limits its opposite when its value changes. Left goes from 30 to 0 and gives right
        // 99, bottom from 10 to 0 gives top 59. Right and top were 0 already, so left and bottom
        // keep their full 100 and 60.
        QTest::addRow("turned off: every box to 0")
            << QStringList{"left=30", "bottom=10", "off"} << QMargins() << QMargins(100, 59, 99, 60);
        QTest::addRow("a load after a crop") << QStringList{"left=30", "right=20", "load"} << QMargins(30, 0, 20, 0)
                                             << QMargins(100, 60, 100, 60);
        // -4 is raised to 0, which is the value the box had, so no limit moves and right's
        // opposite keeps 100 rather than 99.
        QTest::addRow("negative") << QStringList{"right=-4"} << QMargins() << QMargins(100, 60, 100, 60);
    }
    void cropEdits()
    {
        QFETCH(QStringList, edits);
        QFETCH(QMargins, crop);
        QFETCH(QMargins, limit);
        const QSize picture(100, 60);
        // Starts as a page does after its picture has loaded: full limits first, then cropping
        // turned on. The edits run in the order they are listed, as each one depends on the limits
        // the last one left.
        Setup setup;
        Covering::LimitCropToPicture(setup, picture);
        Covering::SetCropping(setup, true, picture);
        for (const QString& edit : edits) {
            if (edit == QLatin1String("off")) {
                Covering::SetCropping(setup, false, picture);
                continue;
            }
            if (edit == QLatin1String("load")) {
                Covering::LimitCropToPicture(setup, picture);
                continue;
            }
            const QString side = edit.section('=', 0, 0);
            const int value = edit.section('=', 1).toInt();
            // Any other name falls through to the bottom side, so a misspelt side in a row edits
            // the bottom box and shows up just as a wrong result.
            const CropSide which = side == "left" ? CropSide::Left
                : side == "right"                 ? CropSide::Right
                : side == "top"                   ? CropSide::Top
                                                  : CropSide::Bottom;
            Covering::SetCrop(setup, which, value, picture);
        }
        QCOMPARE(setup.crop, crop);
        QCOMPARE(setup.cropLimit, limit);
    }

    // A single set-up goes through the calls in order, and each expected size builds on the one
    // before, so a call cannot be moved or left out without new numbers below it.
    void lockedCustomSize()
    {
        const QSize picture(1920, 1080);
        Setup setup;
        Covering::SetCustomHeight(setup, 77);
        Covering::SetLocked(setup, true, picture);
        // The width is still 0 here, so the 77 set before is overwritten with 0.
        QCOMPARE(setup.customSize, QSize(0, 0)); // locking sets the height from the width
        Covering::SetCustomWidth(setup, 1000, true, picture);
        // 1000 x 1080 / 1920 is 562.5, which is rounded up to 563. The other way, 100 x 1920 /
        // 1080 is 177.8 and gives 178.
        QCOMPARE(setup.customSize, QSize(1000, 563));
        Covering::SetCustomHeight(setup, 100, true, picture);
        QCOMPARE(setup.customSize, QSize(178, 100));
        // Set by the program or a file, a side drives nothing.
        Covering::SetCustomWidth(setup, 500);
        // Called without the last two arguments, the setter leaves the other side alone although
        // the set-up is locked. Reading a file could not restore a stored size if one side changed
        // the other.
        QCOMPARE(setup.customSize, QSize(500, 100));
        Covering::SetCustomWidth(setup, 99999, true, picture);
        // The width is cut to its maximum of 50000 first and the height is worked out from that:
        // 50000 x 1080 / 1920 = 28125.
        QCOMPARE(setup.customSize, QSize(50000, 28125));
        Covering::SetLocked(setup, false, picture);
        // Once unlocked, the same call with the same arguments changes the width alone.
        Covering::SetCustomWidth(setup, 10, true, picture);
        QCOMPARE(setup.customSize, QSize(10, 28125));
    }

    // The plan: the covered screen, the placed picture, and where each
    // output sits and what it shows.
    void plan_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("covered");
        QTest::addColumn<QSize>("placed");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QRect>("screenRect");
        QTest::addColumn<QRect>("shown");  // of the placed picture: imgX1, imgY1, imgX2 - imgX1, imgY2 - imgY1
        QTest::addColumn<QRect>("covers"); // of the output: outX1, outY1, outX2 - outX1, outY2 - outY1

        // Three outputs of 100 less 10 and 20 cover 270, two of 50 less 5 cover 95. The output in
        // column 2, row 1 starts at 200 - 30 = 170 and 50 - 5 = 45. The picture fills the screen,
        // so it shows the same rectangle of the placed picture.
        Setup overlap = Wall(3, 2, QSize(100, 50));
        overlap.horizontal.values = {10, 20};
        overlap.vertical.values = {5};
        QTest::addRow("fullscreen, overlaps") << overlap << QSize(40, 30) << QSize(270, 95) << QSize(270, 95) << 2
                                              << 1 << QRect(170, 45, 100, 50) << QRect(170, 45, 100, 50)
                                              << QRect(0, 0, 100, 50);
        // With useAll the seams' own 10 and 20 are passed over, and two gaps of 8 make the screen
        // 316 wide, with column 1 at 108. The rows have their own switch and keep the covering of
        // 5.
        Setup all = overlap;
        all.horizontal.useAll = true;
        all.horizontal.all = -8;
        all.horizontal.values[6] = 999; // beyond the grid: no part of it
        QTest::addRow("the All value on every seam in use, gaps")
            << all << QSize(40, 30) << QSize(316, 95) << QSize(316, 95) << 1 << 0 << QRect(108, 0, 100, 50)
            << QRect(108, 0, 100, 50) << QRect(0, 0, 100, 50);
        // The picture of 97 x 61 is centred in 128 x 96 with whole-number offsets of 15 and 17.
        // The output at 64, 48 therefore shows it from 49, 31 on, and the remaining 48 x 30 pixels
        // fill its top left corner.
        Setup original = Wall(2, 2, QSize(64, 48));
        original.sizeMode = Covering::SizeMode::Original;
        QTest::addRow("1:1 centred") << original << QSize(97, 61) << QSize(128, 96) << QSize(97, 61) << 1 << 1
                                     << QRect(64, 48, 64, 48) << QRect(49, 31, 48, 30) << QRect(0, 0, 48, 30);
        // The crop takes no part in the placement: output 0 x 0 is covered from 15, 17 on by 49 x
        // 31 pixels, as it would be without a crop.
        Setup cropped = original;
        cropped.cropping = true;
        cropped.crop = QMargins(20, 0, 0, 9);
        QTest::addRow("1:1 cropped keeps the whole picture's size")
            << cropped << QSize(97, 61) << QSize(128, 96) << QSize(97, 61) << 0 << 0 << QRect(0, 0, 64, 48)
            << QRect(0, 0, 49, 31) << QRect(15, 17, 49, 31);
        // The picture begins 25 pixels into the first output, which leaves 40 - 25 = 15 columns of
        // it there. Its height of 37 is more than the output's 30, so the rest falls below the
        // screen.
        Setup custom = Wall(2, 1, QSize(40, 30));
        custom.sizeMode = Covering::SizeMode::Custom;
        custom.positionMode = Covering::PositionMode::Custom;
        custom.customSize = QSize(150, 37);
        custom.customPosition = QPoint(25, 0);
        QTest::addRow("custom size at a custom position")
            << custom << QSize(97, 61) << QSize(80, 30) << QSize(150, 37) << 0 << 0 << QRect(0, 0, 40, 30)
            << QRect(0, 0, 15, 30) << QRect(25, 0, 15, 30);
        // The picture starts at 500, far to the right of a screen 80 wide. The output from 40 to
        // 80 keeps its own 40 as imgX1, while imgX2 becomes 80 - 500 = -420, hence the width of
        // -460; of the output no column is covered.
        Setup missed = custom;
        missed.customPosition = QPoint(500, 0);
        // The degenerate values of a miss, as the program has always had them.
        QTest::addRow("an output the picture misses") << missed << QSize(97, 61) << QSize(80, 30) << QSize(150, 37)
                                                      << 1 << 0 << QRect(40, 0, 40, 30) << QRect(40, 0, -460, 30)
                                                      << QRect(40, 0, 0, 30);
    }
    void plan()
    {
        QFETCH(Setup, setup);
        QFETCH(QSize, picture);
        QFETCH(QSize, covered);
        QFETCH(QSize, placed);
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QRect, screenRect);
        QFETCH(QRect, shown);
        QFETCH(QRect, covers);
        const Covering::Plan plan = Covering::MakePlan(setup, picture);
        QCOMPARE(plan.coveredSize, covered);
        QCOMPARE(plan.placedSize, placed);
        QCOMPARE(plan.outputs.size(), setup.columns * setup.rows);
        QCOMPARE(plan.manifest.files.size(), plan.outputs.size());
        // Column by column, and the same placements in both tables.
        for (int i = 0; i < plan.outputs.size(); ++i) {
            const Covering::PlannedOutput& output = plan.outputs.at(i);
            // An output's index is column x rows + row. The manifest's list follows the same
            // order, and the lookup below relies on it as well.
            QCOMPARE(output.column, i / setup.rows);
            QCOMPARE(output.row, i % setup.rows);
            QCOMPARE(plan.placements.at(output.column).at(output.row), output.placement);
            QCOMPARE(plan.manifest.files.at(i).screenRect, output.screenRect);
        }
        // The table of placements has the size of the largest grid whatever the set-up's own is,
        // and cells beyond the grid hold a default placement.
        QCOMPARE(plan.placements.size(), 8);
        QCOMPARE(plan.placements.at(7).at(7), s_imgSizePosOnScreen());

        const Covering::PlannedOutput& output = plan.outputs.at(column * setup.rows + row);
        QCOMPARE(output.screenRect, screenRect);
        const s_imgSizePosOnScreen& r = output.placement;
        QVERIFY2(QRect(r.imgX1, r.imgY1, r.imgX2 - r.imgX1, r.imgY2 - r.imgY1) == shown, qPrintable(Describe(r)));
        QVERIFY2(QRect(r.outX1, r.outY1, r.outX2 - r.outX1, r.outY2 - r.outY1) == covers, qPrintable(Describe(r)));
        QCOMPARE(QSize(r.outWidth, r.outHeight), setup.outputSize);
    }

    // The file names and what the manifest says of the picture.
    void names()
    {
        // Without a prefix the names begin with the picture's name up to its first full stop,
        // "stage" for "stage.final.png", followed by column and row, both counted from 0.
        Setup setup = Wall(2, 3, QSize(10, 10));
        setup.picturePath = QStringLiteral("/pictures/stage.final.png");
        setup.cropping = true;
        setup.crop = QMargins(1, 2, 3, 4);
        Covering::Plan plan = Covering::MakePlan(setup, QSize(40, 30));
        QStringList names;
        for (const Covering::PlannedOutput& output : qAsConst(plan.outputs))
            names.append(output.fileName);
        QCOMPARE(names, (QStringList{"stage_0_0.png", "stage_0_1.png", "stage_0_2.png", "stage_1_0.png",
                                     "stage_1_1.png", "stage_1_2.png"}));
        QVERIFY(plan.refusals.isEmpty());
        QCOMPARE(plan.manifest.picturePath, setup.picturePath);
        QCOMPARE(plan.manifest.pictureSize, QSize(40, 30));
        QCOMPARE(plan.manifest.crop, QMargins(1, 2, 3, 4));
        QCOMPARE(plan.manifest.screenSize, QSize(20, 30));
        // Fullscreen: the cropped picture (36 x 24) over the 20 x 30 screen.
        QCOMPARE(plan.manifest.files.first().pictureRect, std::optional<QRectF>(QRectF(1, 2, 18, 8)));
        setup.cropping = false; // the boxes keep their values but cut nothing
        plan = Covering::MakePlan(setup, QSize(40, 30));
        QCOMPARE(plan.manifest.crop, QMargins());
        // Uncropped, the same output shows 40 / 2 = 20 by 30 / 3 = 10 pixels from the corner.
        QCOMPARE(plan.manifest.files.first().pictureRect, std::optional<QRectF>(QRectF(0, 0, 20, 10)));

        setup.prefix = QStringLiteral("../up");
        // A refused prefix does not stop the plan: outputs and names are still made with it, so
        // whoever writes files has to look at the refusals first.
        plan = Covering::MakePlan(setup, QSize(40, 30));
        QCOMPARE(plan.outputs.first().fileName, QStringLiteral("../up_0_0.png"));
        QCOMPARE(plan.refusals,
                 QStringList{QStringLiteral("The output filename prefix \"../up\" may only contain letters, digits, "
                                            "underscores, hyphens, full stops and blanks. No image was saved.")});
    }

    // The export writes what the rendering renders, one output at a time.
    void exportRequest()
    {
        // Rendering and export request are built separately from the same set-up and picture. The
        // request's bands and the files written from it are then held against what the rendering
        // gives.
        QTemporaryDir dir;
        QImage picture = TestSupport::MakePatternImage(90, 50);
        // A single translucent pixel among the pattern's. With the picture unscaled at 0, 0 it
        // falls into the first output alone, as the next column starts at 34 and the next row at
        // 30.
        picture.setPixel(30, 20, qRgba(10, 20, 30, 100));
        Setup setup = Wall(3, 2, QSize(40, 30));
        setup.horizontal.values = {6, -4};
        setup.picturePath = TestSupport::SaveImage(dir.path(), QStringLiteral("p.png"), picture);
        setup.prefix = QStringLiteral("wall");
        setup.quality = 60;
        setup.background = QColor(200, 10, 10);
        // Unscaled and placed at the corner, the picture has the same coordinates as the screen,
        // and the pixel checks at the end depend on this.
        setup.sizeMode = Covering::SizeMode::Original;
        setup.positionMode = Covering::PositionMode::Custom; // at 0, 0

        const Covering::Rendering rendering(setup, picture);
        QVERIFY(rendering.hasPicture() && !rendering.outOfMemory());
        const ParallelExport::Request request = Covering::ExportRequest(setup, picture, dir.path());
        // The request carries the cut, which makes the images while they are exported, and no list
        // of ready jobs.
        QVERIFY(request.cut && request.jobs.isEmpty());
        QCOMPARE(request.cut->outputs().size(), 6);
        QCOMPARE(ParallelExport::FileCount(request), 6);
        QCOMPARE(request.quality, 60);
        QCOMPARE(request.picturePath, setup.picturePath);
        QVERIFY(request.manifest.has_value());
        // Each output is made a band at a time, a turned one too (from the
        // columns of its frame); a mask whole, as it is turned last.
        for (const Cut::Output& output : request.cut->outputs()) {
            QVERIFY(!output.still());
            QCOMPARE(output.frameSize, QSize(40, 30));
            QCOMPARE(ParallelExport::OutputBytes(output, 60), ParallelExport::StripJobBytes(output.frameSize));
        }
        // The reason for working in strips: for a Full HD output they have to need less than half
        // the memory estimated for a job that holds the image whole.
        QVERIFY(ParallelExport::StripJobBytes(QSize(1920, 1080)) < ParallelExport::JobBytes(QSize(1920, 1080), 50) / 2);
        for (int degrees : {90, 180, 270}) {
        Setup turned = setup;
        turned.outputRotation = degrees;
        const ParallelExport::Request turnedRequest = Covering::ExportRequest(turned, picture, dir.path());
        ExportError error;
        // The frame prepared once from the picture serves all the bands below, so this has to come
        // before the first renderBand.
        const Cut::Frame frame = turnedRequest.cut->prepare(picture, &error);
        QVERIFY(!error.failed());
        for (int i = 0; i < turnedRequest.cut->outputs().size(); ++i) {
            const Cut::Output& output = turnedRequest.cut->outputs().at(i);
            QVERIFY(!output.still());
            // A quarter turn swaps the sides of the file, 40 x 30 becoming 30 x 40; a half turn
            // keeps them.
            const QSize size = degrees == 180 ? QSize(40, 30) : QSize(30, 40);
            QCOMPARE(output.size(), size);
            QCOMPARE(ParallelExport::OutputBytes(output, 60), ParallelExport::StripJobBytes(size));
            // The expected image is made the plain way, the whole output rendered first and then
            // turned, to compare the bands with.
            const QImage whole = OutputRotation::Turned(rendering.render(i), degrees);
            // Single rows, a height that leaves a shorter last band (30 rows are four bands of 7
            // and one of 2), and one that takes the whole image at once for either size.
            for (int height : {1, 7, 40}) {
                QImage joined(whole.size(), whole.format());
                for (int first = 0; first < whole.height(); first += height) {
                    QImage band;
                    QVERIFY(!turnedRequest.cut->renderBand(frame, i, first, qMin(height, whole.height() - first), &band,
                                                           QString()).failed());
                    // Rows are copied one by one to their place in the joined image, which needs
                    // bands of the same width and pixel format as the whole one.
                    for (int y = 0; y < band.height(); ++y)
                        std::memcpy(joined.scanLine(first + y), band.constScanLine(y), size_t(band.bytesPerLine()));
                }
                QCOMPARE(joined, whole);
            }
        }
        }
        Setup masked = setup;
        masked.blend.enabled = true;
        masked.blend.masks = true;
        const ParallelExport::Request withMasks = Covering::ExportRequest(masked, picture, dir.path());
        // With masks each of the six outputs is followed by its mask, so pictures have the even
        // indices and masks the odd ones. An index into this list is then no longer an index into
        // the plan.
        QCOMPARE(withMasks.cut->outputs().size(), 12);
        for (int i = 0; i < withMasks.cut->outputs().size(); ++i)
            QCOMPARE(withMasks.cut->outputs().at(i).content == Cut::Content::Picture, i % 2 == 0);
        // It is the first request that is exported, neither turned nor with masks, so the six
        // files correspond one to one with the plan's outputs.
        const ExportReport report = ParallelExport::Export(request);
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        QCOMPARE(report.writtenFiles.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const Covering::PlannedOutput& output = rendering.plan().outputs.at(i);
            QCOMPARE(QFileInfo(report.writtenFiles.at(i)).fileName(), output.fileName);
            // A PNG may be read back in another pixel format, and QImage compares images of
            // different formats as unequal, so it is converted first. PNG keeps the pixels
            // exactly, whatever the quality of 60 does to the file's size.
            const QImage written = QImage(report.writtenFiles.at(i)).convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(written, rendering.render(i));
            QCOMPARE(written.size(), QSize(40, 30));
        }
        // Output 1 x 0 starts 34 pixels in: 40 less the first seam's 6. The
        // picture ends at 90, the rest is background.
        QCOMPARE(rendering.plan().outputs.at(2).screenRect.topLeft(), QPoint(34, 0));
        QCOMPARE(rendering.render(2).pixel(0, 0), picture.pixel(34, 0));
        // Index 4 is column 2, row 0. It starts at 34 + 40 + 4 = 78, the second seam being a gap,
        // so the picture covers its first 12 columns and pixel 39 shows the background.
        QCOMPARE(rendering.render(4).pixel(39, 29), qRgb(200, 10, 10));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("manifest.json"))));
        QVERIFY(ReadAll(dir.filePath(QStringLiteral("manifest.json"))).contains("wall_2_1.png"));
    }

    void exportRefusals_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QMargins>("crop");
        QTest::addColumn<QStringList>("refusals");
        QTest::addColumn<bool>("noImages");
        QTest::addRow("prefix") << "a/b" << QMargins()
                                << QStringList{"The output filename prefix \"a/b\" may only contain letters, digits, "
                                               "underscores, hyphens, full stops and blanks. No image was saved."}
                                << false;
        // A left crop of 20 on a picture 20 wide leaves nothing to show. This is reported through
        // noImages and not as a refusal, so a caller has to look at both.
        QTest::addRow("crop keeps nothing") << "" << QMargins(20, 0, 0, 0) << QStringList() << true;
        // When the prefix is refused as well, the refusal alone is reported and noImages stays
        // false.
        QTest::addRow("prefix told first") << "a/b" << QMargins(20, 0, 0, 0)
                                           << QStringList{"The output filename prefix \"a/b\" may only contain "
                                                          "letters, digits, underscores, hyphens, full stops and "
                                                          "blanks. No image was saved."}
                                           << false;
    }
    void exportRefusals()
    {
        QFETCH(QString, prefix);
        QFETCH(QMargins, crop);
        QFETCH(QStringList, refusals);
        QFETCH(bool, noImages);
        QTemporaryDir dir;
        Setup setup = Wall(2, 1, QSize(8, 8));
        setup.prefix = prefix;
        setup.cropping = true;
        // The crop is set on the field itself, past SetCrop and its limits, so the request is
        // tested with exactly the values in the row.
        setup.crop = crop;
        const ParallelExport::Request request =
            Covering::ExportRequest(setup, TestSupport::MakePatternImage(20, 10), dir.path());
        QVERIFY(request.jobs.isEmpty());
        QCOMPARE(ParallelExport::FileCount(request), 0);
        QCOMPARE(request.refusals, refusals);
        QCOMPARE(request.noImages, noImages);
        const ExportReport report = ParallelExport::Export(request);
        // With noImages the report has no problems either, although nothing was written: the
        // export alone does not tell a caller about it.
        QCOMPARE(report.problems(), refusals);
        // Hidden files are listed too, so a temporary file left behind would be found, as would a
        // manifest.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A cell is made from the rows it shows alone, yet has the pixels of
    // the whole image fitted to it.
    void previews_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("translucent");
        QTest::addColumn<QSize>("cell");
        Setup wall = Wall(3, 2, QSize(64, 36));
        wall.horizontal.values = {5, -7};
        // Neither side of this cell divides the output's 64 x 36 evenly, so the choice of source
        // rows and columns has to round as the scaling of the whole image does.
        QTest::addRow("fullscreen, opaque") << wall << false << QSize(37, 21);
        Setup colour = wall;
        colour.background = QColor(30, 60, 90);
        QTest::addRow("translucent over a colour") << colour << true << QSize(37, 21);
        Setup transparent = wall;
        transparent.transparent = true;
        QTest::addRow("translucent over transparency") << transparent << true << QSize(50, 9);
        Setup original = Wall(2, 2, QSize(41, 23));
        original.sizeMode = Covering::SizeMode::Original;
        original.background = QColor(200, 0, 0);
        QTest::addRow("1:1, parts of outputs") << original << true << QSize(17, 13);
        // Cells may be larger than the outputs, so rows are repeated here and not left out.
        QTest::addRow("cells larger than the outputs") << original << false << QSize(97, 55);
        Setup odd = Wall(1, 1, QSize(7, 1000));
        odd.vertical.values = {};
        QTest::addRow("tall thin output") << odd << true << QSize(3, 333);
        Setup custom = Wall(2, 1, QSize(40, 30));
        custom.sizeMode = Covering::SizeMode::Custom;
        custom.positionMode = Covering::PositionMode::Custom;
        custom.customSize = QSize(150, 37);
        custom.customPosition = QPoint(25, 3);
        QTest::addRow("custom size, shrinking") << custom << true << QSize(11, 8);
    }
    void previews()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, translucent);
        QFETCH(QSize, cell);
        const QImage picture = GoldenCases::Picture(QSize(97, 61), translucent);
        const Covering::Rendering rendering(setup, picture);
        // No progress object is passed, so nothing can cancel this run and it has to come out
        // complete.
        const Covering::Previews previews = Covering::RenderPreviews(rendering, cell, nullptr);
        QVERIFY(previews.complete && !previews.cancelled);
        QCOMPARE(previews.cells.size(), setup.columns * setup.rows);
        for (int i = 0; i < previews.cells.size(); ++i) {
            // The reference is the whole output stretched to the cell without regard to its
            // proportions and without smoothing. A change of either in the previews has to be made
            // here too.
            const QImage whole = rendering.render(i).scaled(cell, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            QCOMPARE(previews.cells.at(i).size(), cell);
            QCOMPARE(previews.cells.at(i), whole);
        }
    }

    // An output written a strip at a time is made of bands rendered alone,
    // yet has the whole image's pixels, blended or not.
    void bands_data()
    {
        // Takes over the previews' columns and rows, so a case added there is tested here as well.
        // The cell's size is not fetched by bands(), and the rows added below leave it empty.
        previews_data();
        Setup blended = Wall(3, 2, QSize(64, 36));
        blended.horizontal.values = {12, 9};
        blended.vertical.values = {10};
        blended.blend.enabled = true;
        blended.blend.blackLevel = 9;
        QTest::addRow("blended into the files") << blended << true << QSize();
        blended.blend.masks = true;
        QTest::addRow("blended with masks") << blended << false << QSize();
    }
    void bands()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, translucent);
        const QImage picture = GoldenCases::Picture(QSize(97, 61), translucent);
        const Covering::Rendering rendering(setup, picture);
        for (int i = 0; i < rendering.count(); ++i) {
            QVERIFY(rendering.rendersBands(i));
            const QImage whole = rendering.render(i);
            // The smallest band, one that seldom divides the height evenly, and the whole image in
            // a single band.
            for (int height : {1, 7, whole.height()}) {
                QImage joined(whole.size(), whole.format());
                for (int first = 0; first < whole.height(); first += height) {
                    const int count = qMin(height, whole.height() - first);
                    const QImage band = rendering.renderBand(i, first, count);
                    // Size and format are checked before the rows are copied, because the copy
                    // takes them for granted.
                    QCOMPARE(band.size(), QSize(whole.width(), count));
                    QCOMPARE(band.format(), whole.format());
                    for (int y = 0; y < count; ++y)
                        std::memcpy(joined.scanLine(first + y), band.constScanLine(y), size_t(band.bytesPerLine()));
                }
                QCOMPARE(joined, whole);
            }
            // A band that reaches past the last row or starts above the first gives a null image;
            // it is not cut to the rows that exist.
            QVERIFY(rendering.renderBand(i, whole.height() - 1, 2).isNull());
            QVERIFY(rendering.renderBand(i, -1, 1).isNull());
        }
    }

    // Where both sides grow, the placed pixels are those of QImage's smooth
    // scaling, at any width (four columns are mixed at a time) and up to the
    // right and bottom edges.
    void growingPlacementIsSmoothScaling_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("placed");
        QTest::addColumn<bool>("translucent");
        // The widths leave different remainders after groups of four columns: 1921, 389 and 53
        // leave one, 7 leaves three and 6 leaves two. Together they exercise the columns after the
        // last full group.
        QTest::addRow("opaque, wide") << QSize(97, 61) << QSize(1921, 203) << false;
        QTest::addRow("translucent") << QSize(97, 61) << QSize(389, 150) << true;
        QTest::addRow("a little larger") << QSize(50, 40) << QSize(53, 41) << true;
        QTest::addRow("two columns") << QSize(2, 9) << QSize(7, 30) << false;
        // A picture one column wide has no neighbour on the right to mix with, so each row of the
        // result comes from that column alone.
        QTest::addRow("one column") << QSize(1, 5) << QSize(6, 11) << true;
    }
    void growingPlacementIsSmoothScaling()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, placed);
        QFETCH(bool, translucent);
        const QImage working = GoldenCases::Picture(picture, translucent);
        const Covering::PlacedPicture placement(working, placed);
        QImage rendered(placed, QImage::Format_ARGB32);
        rendered.fill(0);
        placement.render(QRect(QPoint(0, 0), placed), rendered, QPoint(0, 0));
        // The smooth scaling may hand its result back in another format, so it is brought to the
        // one rendered into before the two are compared.
        const QImage scaled = working.scaled(placed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(rendered, scaled);
        // A part of it, starting at an odd column: the same pixels.
        const QRect part(3, 1, placed.width() - 5, placed.height() - 1);
        if (part.isEmpty())
            return;
        // Not filled beforehand, so the comparison also relies on render() writing all the pixels
        // of the part it is given.
        QImage piece(part.size(), QImage::Format_ARGB32);
        placement.render(part, piece, QPoint(0, 0));
        QCOMPARE(piece, scaled.copy(part));
    }

    void previewsWithoutRoom()
    {
        const Covering::Rendering rendering(Wall(2, 2, QSize(40, 20)), TestSupport::MakePatternImage(30, 30));
        // A cell without width is no failure: the run counts as complete and the list still has
        // its entries, but they are null images. Whoever draws them has to allow for that.
        const Covering::Previews none = Covering::RenderPreviews(rendering, QSize(0, 5), nullptr);
        QVERIFY(none.complete);
        QVERIFY(none.cells.at(0).isNull());

        ParallelExport::Progress progress;
        // Set before the call, so the run finds the cancel from the start. It has to report itself
        // as cancelled and not as complete, the two flags being separate.
        progress.cancel.store(true);
        const Covering::Previews cancelled = Covering::RenderPreviews(rendering, QSize(10, 5), &progress);
        QVERIFY(cancelled.cancelled && !cancelled.complete);
    }
};

// Starts the tests with a QCoreApplication and no GUI, which is what initTestCase checks. The moc
// file is included after it because a class with Q_OBJECT that is defined in a source file needs
// its generated code in the same file.
QTEST_GUILESS_MAIN(TestEngineCovering)
#include "tst_engine_covering.moc"

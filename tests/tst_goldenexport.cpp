// The files that the window's export and slicora-export write, byte for byte,
// for a table of set-ups of both pages, held to a record kept in the source
// tree; and the state both pages take from hand-written documents, held to a
// second record. With SLICORA_GOLDEN_UPDATE=1 the test rewrites both records
// instead of comparing: only for a change of the files that is meant.
#include "engine/configuration/ConfigurationFile.h"
#include "shell/MainWindow.h"
#include "support/EngineGoldenCases.h"
#include "support/ExporterProcess.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace GoldenCases;

namespace {

// An unset or empty variable and "0" mean comparing; any other value, even "false", means
// rewriting the records.
bool Updating()
{
    const QByteArray value = qgetenv("SLICORA_GOLDEN_UPDATE");
    return !value.isEmpty() && value != "0";
}

// ---------------------------------------------------------------------------
// Set-ups exported

struct ExportCase
{
    // The name is also the first field of the record's lines, so it has to be unique, hold no tab
    // and not start with "#". Renaming a row makes its recorded lines count as those of an unknown
    // row. The table fills the members by position, so their order matters too.
    QString name;
    bool canvas = false;
    QJsonObject document; // the configuration file, $DIR standing for the folder
    QSize picture;        // $DIR/stage.v1.png, a pattern
    bool translucent = true; // with a block of every opacity; else without alpha
    int exitCode = 0;        // slicora-export's; the window reports a problem unless 0
    bool saveOff = false;    // the window's Save button is off, having nothing to export
    // The window refuses part of the set-up as it loads it, then exports the rest.
    bool refusedOnLoad = false;
};

// The covering page reads every member as text.
QJsonObject CoveringSetUp(const QMap<QString, QString>& i_Members)
{
    // Members given by the caller replace the defaults of the same name. Choices that exclude each
    // other are separate members, so a row that wants the original size sets IsFullScreen to "0"
    // as well as IsOriginalSize to "1".
    QJsonObject root{{"Version", "1.0"}, {"PicturePath", kPicture}, {"ScreenW", "1"}, {"ScreenH", "1"},
                     {"OutputW", "40"}, {"OutputH", "30"}, {"IsFullScreen", "1"}, {"IsCentered", "1"},
                     {"IsColorBackground", "1"}, {"BackgroundColor", "#204060"}, {"PictureQuality", "100"}};
    for (auto it = i_Members.cbegin(); it != i_Members.cend(); ++it)
        root.insert(it.key(), it.value());
    return root;
}

// Unlike the covering set-up, numbers and switches are real JSON values here, and i_Members go
// into the CanvasPage object, not the root. OutputCount is taken from the array, so the two agree
// unless a row overrides one of them.
QJsonObject CanvasSetUp(const QJsonArray& i_Outputs, const QJsonObject& i_Members = {})
{
    QJsonObject page{{"PicturePath", kPicture}, {"ScreenH", 480}, {"ScreenV", 400}, {"IsFullScreen", true},
                     {"IsCentered", true}, {"IsColorBackground", true}, {"BackgroundColor", "#204060"},
                     {"PictureQuality", 100}, {"OutputCount", i_Outputs.size()}, {"Outputs", i_Outputs}};
    for (auto it = i_Members.constBegin(); it != i_Members.constEnd(); ++it)
        page.insert(it.key(), it.value());
    return {{"Version", "1.0"}, {"CanvasPage", page}};
}

// The picture's place follows from halving what is left over: (480 - 97) / 2 = 191.5 and (400 -
// 61) / 2 = 169.5, both rounded down. Adding its size gives the far corner, 191 + 97 = 288 and 169
// + 61 = 230, so its last column is 287. Another screen or picture size would move it away from
// the rectangles meant to touch its edges.
QJsonArray SixteenOutputs()
{
    // On the 480 x 400 screen with the 97 x 61 picture centred 1:1, at
    // (191, 169) to (288, 230).
    return {
        CanvasOutput(0, "Top 1", {0, 0, 120, 100}), // background only
        CanvasOutput(1, "Top 2", {120, 0, 120, 100}, "#1f7ae3"),
        CanvasOutput(2, "Top 3", {240, 0, 120, 100}, "#33aa33"),
        CanvasOutput(3, "Top 4", {360, 0, 120, 100}, "#d0c020"),
        CanvasOutput(4, "Centre", {180, 160, 120, 80}, "#8040c0"),  // the whole picture and around it
        CanvasOutput(5, "Overlap", {230, 190, 60, 40}, "#c04080"), // inside Centre
        CanvasOutput(6, "Edge", {440, 370, 40, 30}, "#40c0c0"),    // on the right and bottom edges
        CanvasOutput(7, "Beyond", {460, 380, 60, 50}, "#808080"),  // past both edges
        CanvasOutput(8, "Corner", {0, 350, 50, 50}, "#e31f1d"),    // a colour used twice
        CanvasOutput(9, "Pixel", {191, 169, 1, 1}, "#ffffff"),     // the picture's first pixel
        CanvasOutput(10, "Column", {287, 0, 1, 400}, "#000000"),   // through its last column
        CanvasOutput(11, "Twin", {200, 180, 30, 20}, "#102030"),
        CanvasOutput(12, "Twin.2", {200, 180, 30, 20}, "#203040"), // the same rectangle
        CanvasOutput(13, "Side A-1", {170, 200, 40, 40}, "#304050"), // across the picture's left edge
        CanvasOutput(14, "under_score", {260, 210, 50, 30}, "#405060"), // across its bottom right corner
        CanvasOutput(15, "Last", {0, 195, 480, 10}, "#506070"),    // across the whole screen
    };
}

// The tests pass an index and build this table anew, so it has to come out the same on each call.
// Cropping shows how the pages differ: a left crop of 500 on a picture 97 wide leaves nothing, and
// the covering row expects exit code 1 and a Save button that is off. On the canvas page 90 + 90
// also exceeds 97, yet that row expects a normal export, of the background.
QVector<ExportCase> ExportCases()
{
    // Both sides are odd, so centring the picture on a screen of even size leaves half a pixel to
    // be rounded, which the recorded files pin down.
    const QSize picture(97, 61);
    return {
        {"covering 1 x 1 defaults",
         false,
         CoveringSetUp({{"OutputW", "1920"}, {"OutputH", "1080"}, {"BackgroundColor", "#ffffff"}}),
         picture, false},
        {"covering 4 x 2 cropped, typed prefix",
         false,
         CoveringSetUp({{"ScreenW", "4"}, {"ScreenH", "2"}, {"OutputW", "48"}, {"OutputH", "32"}, {"IsCropped", "1"},
                        {"CropLeft", "7"}, {"CropTop", "3"}, {"CropRight", "11"}, {"CropBottom", "5"},
                        {"OutputFilePrefix", "wall"}}),
         picture},
        {"covering 3 x 3 gaps and overlaps on different seams",
         false,
         CoveringSetUp({{"ScreenW", "3"}, {"ScreenH", "3"}, {"CoveringHorizontal1", "6"},
                        {"CoveringHorizontal2", "-4"}, {"CoveringVertical1", "-5"}, {"CoveringVertical2", "3"},
                        {"OutputFilePrefix", "Gaps 1.0"}}),
         picture},
        {"covering All buttons with seam values",
         false,
         CoveringSetUp({{"ScreenW", "3"}, {"ScreenH", "2"}, {"IsCoveringHorizontal", "1"},
                        {"IsCoveringVertical", "1"}, {"CoveringHorizontal1", "5"}, {"CoveringHorizontal2", "7"},
                        {"CoveringVertical1", "-3"}}),
         picture},
        {"covering 8 x 4 small outputs, every seam set, empty prefix",
         false,
         CoveringSetUp({{"ScreenW", "8"}, {"ScreenH", "4"}, {"OutputW", "12"}, {"OutputH", "10"},
                        {"CoveringHorizontal1", "1"}, {"CoveringHorizontal2", "-2"}, {"CoveringHorizontal3", "3"},
                        {"CoveringHorizontal4", "0"}, {"CoveringHorizontal5", "-1"}, {"CoveringHorizontal6", "2"},
                        {"CoveringHorizontal7", "4"}, {"CoveringVertical1", "2"}, {"CoveringVertical2", "-3"},
                        {"CoveringVertical3", "1"}}),
         picture},
        {"covering 1:1 centred on transparent, picture smaller than the screen",
         false,
         CoveringSetUp({{"ScreenW", "2"}, {"ScreenH", "2"}, {"OutputW", "64"}, {"OutputH", "48"},
                        {"IsFullScreen", "0"}, {"IsOriginalSize", "1"}, {"IsColorBackground", "0"},
                        {"IsTransparentBackground", "1"}, {"CoveringHorizontal1", "3"}}),
         picture},
        {"covering 1:1 at a custom position partly outside, quality 50",
         false,
         CoveringSetUp({{"ScreenW", "2"}, {"ScreenH", "2"}, {"IsFullScreen", "0"}, {"IsOriginalSize", "1"},
                        {"IsCentered", "0"}, {"IsCustomPosition", "1"}, {"CustomPosWidth", "-20"},
                        {"CustomPosHeight", "15"}, {"PictureQuality", "50"}}),
         picture},
        {"covering custom size at a custom position, locked, quality 50",
         false,
         CoveringSetUp({{"ScreenW", "2"}, {"ScreenH", "1"}, {"IsFullScreen", "0"}, {"IsCustomSize", "1"},
                        {"CustomSizeWidth", "150"}, {"CustomSizeHeight", "37"}, {"IsImgSizeLocked", "1"},
                        {"IsCentered", "0"}, {"IsCustomPosition", "1"}, {"CustomPosWidth", "25"},
                        {"CustomPosHeight", "-4"}, {"PictureQuality", "50"}}),
         picture},
        {"covering custom size centred on transparent, cropped",
         false,
         CoveringSetUp({{"ScreenW", "2"}, {"ScreenH", "2"}, {"IsFullScreen", "0"}, {"IsCustomSize", "1"},
                        {"CustomSizeWidth", "50"}, {"CustomSizeHeight", "33"}, {"IsColorBackground", "0"},
                        {"IsTransparentBackground", "1"}, {"IsCropped", "1"}, {"CropLeft", "20"},
                        {"CropBottom", "9"}, {"CoveringVertical1", "-6"}}),
         picture},
        {"covering refused prefix",
         false,
         CoveringSetUp({{"ScreenW", "2"}, {"OutputFilePrefix", "../up"}}),
         picture, true, 1},
        {"covering whole picture cropped away",
         false,
         CoveringSetUp({{"ScreenW", "2"}, {"IsCropped", "1"}, {"CropLeft", "500"}, {"CropTop", "20"}}),
         picture, true, 1, true},
        {"canvas two outputs side by side, picture name as prefix",
         true,
         CanvasSetUp({CanvasOutput(0, "Left", {0, 0, 240, 400}), CanvasOutput(1, "Right", {240, 0, 240, 400})}),
         picture, false},
        {"canvas 16 outputs outside the picture, overlapping, at the edge",
         true,
         CanvasSetUp(SixteenOutputs(), {{"IsFullScreen", false}, {"IsOriginalSize", true},
                                        {"OutputFilePrefix", "Stage"}, {"OutputIndexSelected", 4}}),
         picture},
        {"canvas cropped, custom size at a custom position on transparent",
         true,
         CanvasSetUp({CanvasOutput(0, "A", {0, 0, 100, 100}), CanvasOutput(1, "B", {100, 0, 140, 100}),
                      CanvasOutput(2, "C", {0, 100, 100, 100}), CanvasOutput(3, "D", {100, 100, 380, 300})},
                     {{"IsFullScreen", false}, {"IsCustomSize", true}, {"CustomSizeWidth", 150},
                      {"CustomSizeHeight", 90}, {"IsImgSizeLocked", true}, {"IsCentered", false},
                      {"IsCustomPosition", true}, {"CustomPosWidth", -30}, {"CustomPosHeight", 20},
                      {"IsColorBackground", false}, {"IsTransparentBackground", true}, {"IsCropped", true},
                      {"CropLeft", 3}, {"CropTop", 2}, {"CropRight", 5}, {"CropBottom", 4},
                      {"OutputFilePrefix", "crop"}}),
         picture},
        {"canvas 1:1 at a custom position partly outside, quality 50",
         true,
         CanvasSetUp({CanvasOutput(0, "Output 1", {0, 0, 100, 80}), CanvasOutput(1, "Output 2", {0, 340, 120, 60})},
                     {{"IsFullScreen", false}, {"IsOriginalSize", true}, {"IsCentered", false},
                      {"IsCustomPosition", true}, {"CustomPosWidth", -40}, {"CustomPosHeight", 370},
                      {"PictureQuality", 50}}),
         picture},
        {"canvas custom size centred, larger than the screen",
         true,
         CanvasSetUp({CanvasOutput(0, "Whole", {0, 0, 480, 400})},
                     {{"IsFullScreen", false}, {"IsCustomSize", true}, {"CustomSizeWidth", 700},
                      {"CustomSizeHeight", 150}, {"BackgroundColor", "#ff8000"}}),
         picture},
        {"canvas large screen 16384 x 8192, quality 50",
         true,
         CanvasSetUp({CanvasOutput(0, "TopLeft", {0, 0, 64, 48}), CanvasOutput(1, "BottomRight", {16320, 8144, 64, 48}),
                      CanvasOutput(2, "Middle", {8160, 4064, 96, 64}), CanvasOutput(3, "Strip", {0, 4000, 16384, 4})},
                     {{"ScreenH", 16384}, {"ScreenV", 8192}, {"PictureQuality", 50}, {"OutputFilePrefix", "big"}}),
         picture},
        {"canvas whole picture cropped away",
         true,
         CanvasSetUp({CanvasOutput(0, "Background", {100, 100, 80, 60})},
                     {{"IsCropped", true}, {"CropLeft", 90}, {"CropRight", 90}}),
         picture},
        {"canvas refused and clashing labels",
         true,
         CanvasSetUp({CanvasOutput(0, "a/b", {0, 0, 100, 100}), CanvasOutput(1, "Left", {0, 0, 240, 400}),
                      CanvasOutput(2, "left", {240, 0, 240, 400}), CanvasOutput(3, "ok", {200, 170, 60, 40})}),
         picture, true, 1, false, true},
    };
}

// A failed check in here returns from this helper alone. The test is marked as failed, but its
// caller carries on.
void WriteText(const QString& i_Path, const QByteArray& i_Text)
{
    QFile file(i_Path);
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(i_Text) == i_Text.size(), qPrintable(i_Path));
}

// ---------------------------------------------------------------------------
// The record of exported files: one line per set-up, writer and file.

struct FileDigest
{
    // A file is matched between two sets by its name, and counts as the same only when digest and
    // size agree too. For manifest.json both are taken after the folder's path has been replaced.
    QString name;
    QByteArray sha256; // in hex
    qint64 size = 0;
    bool operator==(const FileDigest& i_Other) const
    {
        return name == i_Other.name && sha256 == i_Other.sha256 && size == i_Other.size;
    }
};
using FileDigests = QVector<FileDigest>; // in file name order
using DigestTable = QMap<QString, FileDigests>; // RecordKey(row, writer) -> files

// These names are the writer field of the record as well as part of the table's keys, so changing
// one cuts it off from the lines already recorded.
const char* const kWindow = "window";
const char* const kProgram = "slicora-export";
// Stands in the file field when an export left its folder empty. It keeps "ran and wrote nothing"
// apart from "not recorded".
const char* const kNothing = "(nothing written)";
// The record's line naming how the machine that wrote it unpremultiplies.
const char* const kRounding = "unpremultiplied as";

// Qt unpremultiplies pixels with the processor's reciprocal estimate, which
// differs between makers of processors in the last bit of a few pixels, so
// the files of translucent pictures are recorded for machines that round as
// the one that wrote the record. A digest of every premultiplied pixel of a
// grey level converted tells them apart.
QByteArray UnpremultiplyRounding()
{
    // One row for each alpha and one column for each grey level, so a single conversion covers all
    // pairs.
    QImage all(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (int alpha = 0; alpha < 256; ++alpha) {
        auto* line = reinterpret_cast<quint32*>(all.scanLine(alpha));
        for (int level = 0; level < 256; ++level) {
            // A premultiplied channel may not exceed its alpha, so higher levels are capped: alpha
            // 128 with level 200 becomes 128, the pixel 0x80808080.
            const quint32 value = quint32(qMin(level, alpha));
            line[level] = (quint32(alpha) << 24) | (value << 16) | (value << 8) | value;
        }
    }
    // This conversion is the step whose rounding is being measured; it has to go through Qt, since
    // arithmetic written here would come out alike on every machine.
    const QImage straight = all.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashed line by line over the pixels' own bytes, four to a pixel, so that padding at the end
    // of a scan line could not enter the digest.
    for (int y = 0; y < straight.height(); ++y)
        hash.addData(reinterpret_cast<const char*>(straight.constScanLine(y)), straight.width() * 4);
    // Sixteen hex digits, the first eight bytes of the digest, are kept as the mark that goes into
    // the record.
    return hash.result().toHex().left(16);
}

// The tab is also the record's field separator, so a key can be written out as it stands and makes
// up the first two fields of a line.
QString RecordKey(const QString& i_Row, const QString& i_Writer)
{
    return i_Row + QLatin1Char('\t') + i_Writer;
}

// Every file in i_Folder; the manifest names the picture by its path in
// i_Dir, which is stood for by $DIR.
FileDigests FolderDigests(const QString& i_Folder, const QString& i_Dir)
{
    // Hidden entries, system entries and subfolders are listed too, so that anything unexpected an
    // export leaves behind shows up as a difference. A folder that does not exist gives an empty
    // list, the same as an export that wrote nothing.
    FileDigests digests;
    const QFileInfoList entries =
        QDir(i_Folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries) {
        QFile file(info.filePath());
        QByteArray bytes;
        // A folder, or a file that cannot be opened, keeps empty bytes and so gets the digest of
        // no data and size 0. It still appears in the list, and a folder is marked in its name.
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        // The temporary folder has a new name on each run. Left in the manifest, it would change
        // the digest, and possibly the size, every time.
        if (info.fileName() == QLatin1String("manifest.json"))
            bytes = Placeheld(bytes, i_Dir);
        FileDigest digest;
        digest.name = info.isFile() ? info.fileName() : info.fileName() + QStringLiteral(" (not a file)");
        digest.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        digest.size = bytes.size();
        digests.append(digest);
    }
    return digests;
}

// A null pointer stands for a file that one of the two sets lacks.
QString Described(const FileDigest* i_Digest)
{
    return i_Digest ? QStringLiteral("%1 (%2 bytes)").arg(QString::fromLatin1(i_Digest->sha256)).arg(i_Digest->size)
                    : QStringLiteral("no file");
}

// One line per file that differs between two sets, empty when none does.
QStringList Differences(const QString& i_Context, const QString& i_First, const FileDigests& i_A,
                        const QString& i_Second, const FileDigests& i_B)
{
    // The maps point into the caller's vectors, which stay unchanged while this function runs.
    // Nothing in the returned lines refers to them.
    QMap<QString, const FileDigest*> a;
    QMap<QString, const FileDigest*> b;
    for (const FileDigest& digest : i_A)
        a.insert(digest.name, &digest);
    for (const FileDigest& digest : i_B)
        b.insert(digest.name, &digest);
    // Names are gathered from both sets, so a file that exists on one side alone is reported as
    // well; its lookup on the other side gives null.
    QStringList names = a.keys() + b.keys();
    names.removeDuplicates();
    names.sort();
    QStringList lines;
    for (const QString& name : qAsConst(names)) {
        const FileDigest* first = a.value(name);
        const FileDigest* second = b.value(name);
        if (first && second && *first == *second)
            continue;
        // All six values go into one arg() call, which fills the places in a single pass. With
        // chained calls, a "%1" inside a file name would be taken for a place to fill.
        lines.append(QStringLiteral("%1, %2:\n      %3 %4\n      %5 %6")
                         .arg(i_Context, name, i_First, Described(first), i_Second, Described(second)));
    }
    return lines;
}

// If the record cannot be opened, the table comes back empty and o_Rounding is left as it was. A
// rewriting run can therefore start without any record, while a comparing run fails in
// recordsHoldEveryRow.
DigestTable ReadDigestRecord(const QString& i_Path, QByteArray* o_Rounding)
{
    DigestTable table;
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The rounding line has two fields and a file's line has five, so this has to be looked at
        // before short lines are dropped.
        if (fields.size() == 2 && fields.at(0) == QLatin1String(kRounding)) {
            *o_Rounding = fields.at(1).toLatin1();
            continue;
        }
        if (fields.size() < 3)
            continue;
        // Looking the key up with [] creates its entry even when no file follows. An export
        // recorded as having written nothing is thus present with an empty list, which
        // recordsHoldEveryRow relies on.
        FileDigests& digests = table[RecordKey(fields.at(0), fields.at(1))];
        if (fields.size() == 3 && fields.at(2) == QLatin1String(kNothing))
            continue;
        if (fields.size() != 5)
            continue;
        digests.append({fields.at(2), fields.at(3).toLatin1(), fields.at(4).toLongLong()});
    }
    return table;
}

// Lines follow the order of i_Rows, the window before the program, so a rewrite changes only the
// lines whose content changed. Rows of the table that i_Rows does not name are left out.
QByteArray DigestRecordText(const DigestTable& i_Table, const QStringList& i_Rows, const QByteArray& i_Rounding)
{
    QByteArray text =
        "# What the window's export and slicora-export write for each set-up of tests/tst_goldenexport.cpp:\n"
        "# set-up, writer, file, SHA-256, size; in manifest.json the test's folder reads $DIR.\n"
        "# Rewritten by SLICORA_GOLDEN_UPDATE=1 tests/tst_goldenexport, only for a change of the files\n"
        "# that is meant; see the README. The files of translucent pictures are compared only where Qt\n"
        "# unpremultiplies as on the machine that wrote this (the next line).\n";
    text += QByteArray(kRounding) + '\t' + i_Rounding + '\n';
    for (const QString& row : i_Rows) {
        for (const char* writer : {kWindow, kProgram}) {
            const QString key = RecordKey(row, QLatin1String(writer));
            // A key that was never recorded nor run gets no line at all; the line for an empty
            // export is kept for keys that are present.
            if (!i_Table.contains(key))
                continue;
            const FileDigests& digests = i_Table.value(key);
            if (digests.isEmpty())
                text += (key + QLatin1Char('\t') + QLatin1String(kNothing) + QLatin1Char('\n')).toUtf8();
            for (const FileDigest& digest : digests) {
                // The key already holds one tab, so joining four strings gives the five fields
                // that ReadDigestRecord asks for: set-up, writer, file, digest and size.
                text += (QStringList{key, digest.name, QString::fromLatin1(digest.sha256), QString::number(digest.size)}
                             .join(QLatin1Char('\t'))
                         + QLatin1Char('\n'))
                            .toUtf8();
            }
        }
    }
    return text;
}

} // namespace

// Qt Test runs initTestCase first, then the test slots in the order they are declared, and
// cleanupTestCase last. The members carry data along that path: both records are read at the
// start, each row adds what it saw, and the end writes the records if an update was asked for. The
// rows do not depend on one another, so a single one can be run alone.
class TestGoldenExport : public QObject
{
    Q_OBJECT

    DigestTable m_RecordedFiles;
    // Filled in comparing runs too, but read back only by cleanupTestCase when the records are
    // rewritten.
    DigestTable m_WrittenFiles;
    QByteArray m_Rounding;
    // Whether Qt rounds here as where the record was written.
    bool m_RoundsAsRecorded = false;
    // Both maps are keyed by the document's row name: what the record holds, and what this run has
    // seen so far.
    QMap<QString, QJsonObject> m_RecordedStates;
    QMap<QString, QJsonObject> m_States;

    // Kept in the table's order, which becomes the order of the record's lines;
    // recordsHoldEveryRow sorts its own copy.
    static QStringList ExportRows()
    {
        QStringList rows;
        for (const ExportCase& row : ExportCases())
            rows.append(row.name);
        return rows;
    }

    static QStringList DocumentRows()
    {
        QStringList rows;
        for (const DocumentCase& row : DocumentCases())
            rows.append(row.name);
        return rows;
    }

    // The window as a user has it: the file loaded with "Load
    // configuration...", the page's mode button, then "Save image(s) as
    // PNG..." once i_Folder is chosen.
    static void ExportThroughWindow(const QString& i_Config, bool i_Canvas, const QString& i_Folder,
                                    bool* o_SaveOn, bool* o_Succeeded, QStringList* o_Messages)
    {
        // After writing, the page opens the folder: here not in a file manager.
        const TestSupport::UrlRecorder folderOpened{{QStringLiteral("file")}};
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Set up before the file is loaded, because a set-up refused in part reports it while
        // loading, and those messages have to be among the ones returned.
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(window.LoadConfigurationFile(i_Config));
        auto* mode = window.findChild<QPushButton*>(i_Canvas ? "pushButtonCanvasMode" : "pushButtonCoveringMode");
        QVERIFY(mode);
        QTest::mouseClick(mode, Qt::LeftButton);
        auto* covering = window.findChild<PAGE_COVERING_OPTION*>();
        auto* canvas = window.findChild<PAGE_CANVAS_OPTION*>();
        // The two pages are different classes, so one side is cast to QWidget* to give the
        // conditional a common type. The button is then looked up inside the chosen page.
        QWidget* page = i_Canvas ? static_cast<QWidget*>(canvas) : covering;
        auto* save = page->findChild<QPushButton*>("pushButtonSave");
        QVERIFY(save);
        *o_SaveOn = save->isEnabled();
        *o_Succeeded = i_Canvas ? canvas->SaveOutputImages(i_Folder) : covering->SaveOutputImages(i_Folder);
        *o_Messages = boxes.texts();
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::PrepareMainWindowTests();
        QByteArray recordedRounding;
        m_RecordedFiles = ReadDigestRecord(QStringLiteral(SLICORA_GOLDEN_EXPORTS), &recordedRounding);
        m_Rounding = UnpremultiplyRounding();
        // A record without a rounding line leaves recordedRounding empty, which never equals the
        // sixteen digits computed here. Translucent files are then not held to it.
        m_RoundsAsRecorded = m_Rounding == recordedRounding;
        if (!Updating() && !m_RoundsAsRecorded) {
            qInfo("Qt unpremultiplies here as %s, not as %s where the record was written: the files of "
                  "translucent pictures are compared between the window and slicora-export only.",
                  m_Rounding.constData(), recordedRounding.constData());
        }
        m_RecordedStates = RecordedStates(QStringLiteral(SLICORA_GOLDEN_DOCUMENTS));
    }

    // Both records hold exactly the rows of the tables, so a row cannot
    // leave a table unnoticed.
    void recordsHoldEveryRow()
    {
        if (Updating())
            QSKIP("The records are being rewritten.");
        QStringList recordedRows;
        for (const QString& key : m_RecordedFiles.keys())
            recordedRows.append(key.section(QLatin1Char('\t'), 0, 0));
        // Each row has one key for each writer, so its name turns up twice.
        recordedRows.removeDuplicates();
        QStringList tableRows = ExportRows();
        tableRows.sort();
        // The table is in its written order and the keys in that of the map, so both lists are
        // sorted before they are compared.
        recordedRows.sort();
        QCOMPARE(recordedRows, tableRows);
        // Equal lists of names do not show that both writers were recorded, so each pair is
        // checked on its own.
        for (const QString& row : tableRows) {
            QVERIFY2(m_RecordedFiles.contains(RecordKey(row, QLatin1String(kWindow)))
                         && m_RecordedFiles.contains(RecordKey(row, QLatin1String(kProgram))),
                     qPrintable(row));
        }
        QStringList documents = DocumentRows();
        documents.sort();
        // A QMap returns its keys in ascending order, so only the table's names had to be sorted.
        QCOMPARE(m_RecordedStates.keys(), documents);
    }

    void exportedFiles_data()
    {
        // The column carries an index and not the case itself, so ExportCase needs no meta type.
        QTest::addColumn<int>("index");
        const QVector<ExportCase> cases = ExportCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::addRow("%s", qPrintable(cases.at(i).name)) << i;
    }

    // Every file, byte for byte: the window's and slicora-export's against
    // the record and against each other, as the README promises they are.
    void exportedFiles()
    {
        QFETCH(int, index);
        const ExportCase row = ExportCases().at(index);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The picture and the expanded set-up have to be on disk before the program starts, since
        // both exports read them.
        TestSupport::SaveImage(dir.path(), QStringLiteral("stage.v1.png"), Picture(row.picture, row.translucent));
        const QString config = dir.filePath(QStringLiteral("setup.dat"));
        WriteText(config, Expanded(QJsonDocument(row.document).toJson(), dir.path()));

        // The program works while the window does, each into a folder of
        // its own.
        TestSupport::ExporterProcess program;
        program.start({row.canvas ? QStringLiteral("--canvas") : QStringLiteral("--covering"), config,
                       dir.filePath(QStringLiteral("program"))});

        const QString windowFolder = dir.filePath(QStringLiteral("window"));
        // The window's folder is created here, as one picked by a user would exist already. The
        // program gets a path that the test has not created.
        QVERIFY(QDir().mkpath(windowFolder));
        bool saveOn = false;
        bool windowSucceeded = false;
        QStringList windowMessages;
        ExportThroughWindow(config, row.canvas, windowFolder, &saveOn, &windowSucceeded, &windowMessages);
        // The window's event loops may have seen the program end already.
        if (program.state() != QProcess::NotRunning)
            QVERIFY(program.waitForFinished(-1));
        QVERIFY2(program.error() != QProcess::FailedToStart, qPrintable(program.errorString()));
        // Failed checks inside ExportThroughWindow return from that function alone, leaving the
        // results at their defaults. The failure is picked up here, after the program has ended,
        // before those defaults could be compared.
        if (QTest::currentTestFailed())
            return;
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == row.exitCode,
                 qPrintable(QStringLiteral("slicora-export ended with %1:\n%2").arg(program.exitCode()).arg(errors)));
        QCOMPARE(saveOn, !row.saveOff);
        // The window succeeds in one case where the program fails: it drops refused parts on
        // loading and exports the rest. A row with exit code 1 and refusedOnLoad expects true
        // here, the row with the refused prefix false.
        QCOMPARE(windowSucceeded, row.exitCode == 0 || row.refusedOnLoad);
        // Messages are expected for each row with a non-zero exit code, except where Save is off.
        // There the window exports nothing and stays silent.
        QVERIFY2((row.exitCode == 0 || row.saveOff) == windowMessages.isEmpty(), qPrintable(windowMessages.join('\n')));
        QVERIFY2((row.exitCode == 0) == errors.isEmpty(), qPrintable(errors));

        const FileDigests window = FolderDigests(windowFolder, dir.path());
        const FileDigests batch = FolderDigests(dir.filePath(QStringLiteral("program")), dir.path());
        const QString windowKey = RecordKey(row.name, QLatin1String(kWindow));
        const QString programKey = RecordKey(row.name, QLatin1String(kProgram));
        // Stored ahead of the comparison, so a rewriting run keeps these files even when the two
        // writers disagree. A row that failed earlier stores nothing and keeps its recorded lines.
        m_WrittenFiles.insert(windowKey, window);
        m_WrittenFiles.insert(programKey, batch);

        QStringList differences;
        // Opaque pictures are held to the record on every machine, translucent ones only where the
        // rounding matches.
        if (!Updating() && (!row.translucent || m_RoundsAsRecorded)) {
            const QString context = QStringLiteral("\"%1\"").arg(row.name);
            differences += Differences(context + QStringLiteral(", window"), QStringLiteral("recorded"),
                                       m_RecordedFiles.value(windowKey), QStringLiteral("written "), window);
            differences += Differences(context + QStringLiteral(", slicora-export"), QStringLiteral("recorded"),
                                       m_RecordedFiles.value(programKey), QStringLiteral("written "), batch);
        }
        // Both writers ran on this machine, so rounding cannot set them apart. This comparison is
        // made for every row, in a rewriting run as well.
        differences += Differences(QStringLiteral("\"%1\", window against slicora-export").arg(row.name),
                                   QStringLiteral("window        "), window, QStringLiteral("slicora-export"), batch);
        QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("\n   ") + differences.join(QStringLiteral("\n   "))));
    }

    void documentsRead_data()
    {
        QTest::addColumn<int>("index");
        const QVector<DocumentCase> cases = DocumentCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::addRow("%s", qPrintable(cases.at(i).name)) << i;
    }

    // What both pages hold after reading a document, as the window saves it
    // again, and the messages shown on the way.
    void documentsRead()
    {
        QFETCH(int, index);
        const DocumentCase row = DocumentCases().at(index);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TestSupport::SaveImage(dir.path(), QStringLiteral("stage.v1.png"), Picture(QSize(97, 61), true));
        WriteText(dir.filePath(QStringLiteral("note.txt")), "ScreenW=4\n");

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TestSupport::MessageBoxCatcher boxes;
        // Some rows first load another document, to show what reading the second one leaves or
        // changes. The first has to load without a message, so that whatever the catcher holds
        // later comes from the document under test.
        if (!row.before.isEmpty()) {
            WriteText(dir.filePath(QStringLiteral("before.dat")), Expanded(row.before, dir.path()));
            QVERIFY(window.LoadConfigurationFile(dir.filePath(QStringLiteral("before.dat"))));
            QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.texts().join('\n')));
        }
        WriteText(dir.filePath(QStringLiteral("document.dat")), Expanded(row.document, dir.path()));
        // The result is not checked here but becomes part of the state, so a document that is
        // refused can be a recorded case like any other.
        const bool loaded = window.LoadConfigurationFile(dir.filePath(QStringLiteral("document.dat")));
        QJsonObject written;
        window.WriteConfiguration(written);
        QJsonArray messages;
        // Messages are searched for the folder in the platform's own notation, whereas the saved
        // configuration below is searched with forward slashes.
        for (const QString& text : boxes.texts())
            messages.append(QString::fromUtf8(Placeheld(text.toUtf8(), QDir::toNativeSeparators(dir.path()))));

        // The configuration is turned into text to replace the folder's path wherever it occurs,
        // then parsed again. The comparison is therefore between JSON values, not between layouts
        // of the text.
        QJsonObject state{{"name", row.name}, {"loaded", loaded}, {"messages", messages},
                          {"written", QJsonDocument::fromJson(
                                          Placeheld(ConfigurationFile::Serialize(written), dir.path()))
                                          .object()}};
        m_States.insert(row.name, state);
        if (Updating())
            return;
        QStringList differences;
        // A row without a recorded state is compared with an empty object, so it shows up as
        // different instead of passing.
        JsonDifferences(QStringLiteral("\"%1\"").arg(row.name), m_RecordedStates.value(row.name), state, &differences);
        QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("\n   ") + differences.join(QStringLiteral("\n   "))));
    }

    // Rewrites both records with what this run saw; rows it did not run keep
    // their recorded lines, rows no longer in a table are dropped.
    void cleanupTestCase()
    {
        if (!Updating())
            return;
        // Starts from the old record and lays this run's results over it, which lets one row be
        // rewritten by running it alone.
        DigestTable files = m_RecordedFiles;
        for (auto it = m_WrittenFiles.cbegin(); it != m_WrittenFiles.cend(); ++it)
            files.insert(it.key(), it.value());
        QFile record(QStringLiteral(SLICORA_GOLDEN_EXPORTS));
        QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
        record.write(DigestRecordText(files, ExportRows(), m_Rounding));
        record.close();

        QJsonArray rows;
        // Going by the table gives the record a steady order. A new row that was not run has no
        // state in either map and is left out.
        for (const QString& name : DocumentRows()) {
            if (m_States.contains(name))
                rows.append(m_States.value(name));
            else if (m_RecordedStates.contains(name))
                rows.append(m_RecordedStates.value(name));
        }
        const QJsonObject root{
            {"about", "What both pages hold after reading each document of tests/tst_goldenexport.cpp, as the "
                      "window saves it again, and the messages shown; $DIR is the test's folder. Rewritten by "
                      "SLICORA_GOLDEN_UPDATE=1 tests/tst_goldenexport, only for a change that is meant."},
            {"documents", rows}};
        QFile states(QStringLiteral(SLICORA_GOLDEN_DOCUMENTS));
        QVERIFY(states.open(QIODevice::WriteOnly | QIODevice::Truncate));
        states.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
        qInfo("Rewrote %s and %s", SLICORA_GOLDEN_EXPORTS, SLICORA_GOLDEN_DOCUMENTS);
    }
};

// Provides a main() with the application object that the windows need. The moc file is included
// after it because the class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(TestGoldenExport)
#include "tst_goldenexport.moc"

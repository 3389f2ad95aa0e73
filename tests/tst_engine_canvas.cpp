// The canvas set-up without any window: documents read as the page reads
// them, what an export of a set-up plans and renders, and the limits the
// page's edits go through.
#include "engine/canvas/CanvasConfiguration.h"
#include "engine/canvas/CanvasEdits.h"
#include "engine/canvas/CanvasOutputImages.h"
#include "engine/canvas/CanvasPlacement.h"
#include "engine/canvas/CanvasPlan.h"
#include "engine/configuration/ConfigurationFile.h"
#include "support/EngineCanvasComposition.h"
#include "support/EngineGoldenCases.h"
#include "support/EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

// Checks the canvas engine through its free functions, with no page or window. Configuration
// documents are read into a Canvas::Setup and written back, and the results are compared with a
// recorded JSON state that initTestCase loads once before the tests run. The edit functions are
// checked on typed values against screen and picture bounds. The last tests follow one set-up
// through MakePlan, RenderOutputImage and ExportRequest to files in a temporary folder. Most cases
// are data rows, and the metatype declarations let the rows carry set-ups, margins and enum values
// as columns.
Q_DECLARE_METATYPE(Canvas::Setup)
Q_DECLARE_METATYPE(Canvas::ReadOutcome::Picture)
Q_DECLARE_METATYPE(PictureLoader::Problem)
Q_DECLARE_METATYPE(QMargins)

namespace {

// The documents of the record after which the canvas page showed a message;
// the window shows the covering page's messages first.
const QSet<QString> kDocumentsWithCanvasMessage{QStringLiteral("canvas refused, empty and clashing labels"),
                                                QStringLiteral("canvas picture missing")};

// ReadConfiguration gets at picture files only through the callback it is handed. This one loads
// on the calling thread and returns the loader's result unchanged, so a test sees the outcome as
// soon as the read returns.
Canvas::PictureLoading LoadDirectly()
{
    return [](const QString& i_Path) { return PictureLoader::Load(i_Path); };
}

// A failing QVERIFY2 returns from this helper only, so the calling test is marked as failed but
// runs on to its next check. The file is opened without text mode, so line ends reach the disk
// exactly as given, and it is closed when it goes out of scope, before the caller reads it.
void WriteText(const QString& i_Path, const QByteArray& i_Text)
{
    QFile file(i_Path);
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(i_Text) == i_Text.size(), qPrintable(i_Path));
}

Canvas::Output Output(const QString& i_Label, const QRect& i_Rect, const QColor& i_Color = QColor("#e31f1d"))
{
    return {i_Label, i_Color, i_Rect};
}

// A set-up on a 480 x 400 screen with a picture named in i_Dir.
Canvas::Setup SmallSetup(const QVector<Canvas::Output>& i_Outputs)
{
    Canvas::Setup setup;
    setup.screen = QSize(480, 400);
    setup.outputs = i_Outputs;
    // -1 stands for no selection and goes with an empty list. Otherwise the first output is
    // selected, so the index is valid for i_Outputs from the start.
    setup.selectedOutput = i_Outputs.isEmpty() ? -1 : 0;
    // Two dots in the name matter: with an empty prefix the planned files start with "stage", the
    // part before the first dot, not "stage.final". The tests that plan or render hand over the
    // picture or its size separately, so this path serves as a name.
    setup.picturePath = QStringLiteral("/shows/stage.final.png");
    return setup;
}

} // namespace

class TestEngineCanvas : public QObject
{
    Q_OBJECT

    QMap<QString, QJsonObject> m_RecordedStates;

private Q_SLOTS:
    // Qt Test runs this once before the other tests and skips them if it fails. The records are
    // keyed by document name, so a name that appeared twice would keep only its later record.
    void initTestCase()
    {
        QFile record(QStringLiteral(SLICORA_GOLDEN_DOCUMENTS));
        QVERIFY(record.open(QIODevice::ReadOnly));
        for (const QJsonValue& row : QJsonDocument::fromJson(record.readAll()).object().value("documents").toArray())
            m_RecordedStates.insert(row.toObject().value("name").toString(), row.toObject());
        // Broken JSON or a missing "documents" member gives an empty array rather than an error,
        // and this check is what turns that into a failure.
        QVERIFY(!m_RecordedStates.isEmpty());
    }

    void documentsReadAsThePageReadsThem_data()
    {
        QTest::addColumn<int>("index");
        const QVector<GoldenCases::DocumentCase> cases = GoldenCases::DocumentCases();
        // The name goes in through "%s" because addRow takes a printf-style format, and a percent
        // sign in a name would otherwise be taken as a directive. The row holds only an index, so
        // DocumentCases() has to give the same order when the test calls it again.
        for (int i = 0; i < cases.size(); ++i)
            QTest::addRow("%s", qPrintable(cases.at(i).name)) << i;
    }

    // Each document of the window's record, read through the engine into a
    // set-up that has just started, gives the canvas page's written-back
    // members and messages of the record.
    void documentsReadAsThePageReadsThem()
    {
        QFETCH(int, index);
        const GoldenCases::DocumentCase row = GoldenCases::DocumentCases().at(index);
        const QJsonObject recorded = m_RecordedStates.value(row.name);
        // A case whose name is not in the record would otherwise be compared with empty values,
        // where a missing message or a false "loaded" could pass by accident.
        QVERIFY2(!recorded.isEmpty(), qPrintable(row.name));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(GoldenCases::Picture(QSize(97, 61), true).save(dir.filePath(QStringLiteral("stage.v1.png"))));
        WriteText(dir.filePath(QStringLiteral("note.txt")), "ScreenW=4\n");

        Canvas::Setup setup;
        QStringList messages;
        bool loaded = false;
        // Reads one document into the shared set-up, so a second call starts from what the first
        // one left. The temporary folder's path is put into the text before it is written. When
        // the file cannot be read, only loaded changes: setup and messages keep what they held,
        // which is the state compared further down.
        const auto read = [&](const QString& i_Name, const QByteArray& i_Text) {
            const QString path = dir.filePath(i_Name);
            WriteText(path, GoldenCases::Expanded(i_Text, dir.path()));
            QJsonObject root;
            QString error;
            loaded = ConfigurationFile::ReadFile(path, &root, &error) == ConfigurationFile::ReadStatus::Ok;
            if (!loaded)
                return;
            const Canvas::ReadOutcome outcome = Canvas::ReadConfiguration(root, setup, LoadDirectly());
            setup = outcome.setup;
            for (const Canvas::Message& message : outcome.messages) {
                // The temporary folder differs from run to run, so its path is swapped for the
                // placeholder used in the record. Messages show paths with native separators,
                // which is why the folder is converted first; on Windows the plain path would not
                // be found in the text.
                messages.append(QString::fromUtf8(
                    GoldenCases::Placeheld(message.text.toUtf8(), QDir::toNativeSeparators(dir.path()))));
            }
        };
        // Some cases need a set-up that an earlier document has already filled. That document must
        // give no message, because both reads append to the same list and the comparison at the
        // end is meant for the second one alone.
        if (!row.before.isEmpty()) {
            read(QStringLiteral("before.dat"), row.before);
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        }
        read(QStringLiteral("document.dat"), row.document);
        // loaded was overwritten by the second read, so this is the outcome of the case's own
        // document and not of the one before it.
        QCOMPARE(loaded, recorded.value("loaded").toBool());

        QJsonObject written;
        Canvas::WriteConfiguration(setup, written);
        // The path is replaced in the serialized text, and the text is then parsed again, so it is
        // covered wherever it occurs in a value. Here it has forward slashes, as QTemporaryDir
        // gives it, unlike in the messages.
        const QJsonObject page =
            QJsonDocument::fromJson(GoldenCases::Placeheld(ConfigurationFile::Serialize(written), dir.path()))
                .object()
                .value("CanvasPage")
                .toObject();
        QCOMPARE(page, recorded.value("written").toObject().value("CanvasPage").toObject());

        QStringList shown;
        for (const QJsonValue& message : recorded.value("messages").toArray())
            shown.append(message.toString());
        // The canvas message is the last one shown, after those of the covering page, so only the
        // tail of the record is compared. With a count of 0, mid() starts at the end and gives an
        // empty list, which means that the canvas read must have produced no message at all.
        const int canvasMessages = kDocumentsWithCanvasMessage.contains(row.name) ? 1 : 0;
        QVERIFY(shown.size() >= canvasMessages);
        QCOMPARE(messages, shown.mid(shown.size() - canvasMessages));
    }

    // Everything a set-up holds comes back from its own file.
    void writtenSetupReadsBackWhole()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("wall.png"));
        QVERIFY(TestSupport::MakePatternImage(300, 200).save(picture));
        // The values are chosen to need no correction on reading: the right output ends at 1000 +
        // 999 = 1999 of 2000 across and at 10 + 880 = 890 of 900 down, the crop leaves 260 x 140
        // of the 300 x 200 picture, and 1500 x 1000 has the picture's 3:2 ratio, so the lock
        // agrees with it. A value that had to be held would make the final comparison fail.
        Canvas::Setup setup;
        setup.screen = QSize(2000, 900);
        setup.outputs = {Output(QStringLiteral("Left"), QRect(0, 0, 1000, 900)),
                         Output(QStringLiteral("Right"), QRect(1000, 10, 999, 880), QColor("#2f4895"))};
        setup.selectedOutput = 1;
        setup.nextLabel = QStringLiteral("Output 3");
        setup.cropped = true;
        setup.crop = QMargins(10, 20, 30, 40);
        setup.sizeMode = Canvas::SizeMode::Custom;
        setup.customSize = QSize(1500, 1000);
        setup.sizeLocked = true;
        setup.positionMode = Canvas::PositionMode::Custom;
        setup.customPosition = QPoint(25, 35);
        setup.background = Canvas::Background::Transparent;
        setup.backgroundColor = QColor("#204060");
        setup.quality = 60;
        setup.prefix = QStringLiteral("Stage");
        setup.picturePath = picture;

        QJsonObject root;
        Canvas::WriteConfiguration(setup, root);
        // Reading into a default set-up means that a member which was not written, or not read,
        // shows up as a difference instead of being hidden by an old value.
        const Canvas::ReadOutcome outcome = Canvas::ReadConfiguration(root, Canvas::Setup(), LoadDirectly());
        QCOMPARE(outcome.picture, Canvas::ReadOutcome::Picture::Loaded);
        QCOMPARE(outcome.image.size(), QSize(300, 200));
        QCOMPARE(outcome.image.format(), QImage::Format_ARGB32);
        QVERIFY(outcome.messages.isEmpty());
        QVERIFY(outcome.setup == setup);
    }

    void pictureOutcome_data()
    {
        // In both path columns @PIC@ is replaced by the real file once the test has made its
        // temporary folder, which does not exist yet while the rows are built.
        QTest::addColumn<QString>("path"); // @PIC@ a picture
        QTest::addColumn<PictureLoader::Problem>("loaderGives"); // None: the loader loads the file
        QTest::addColumn<Canvas::ReadOutcome::Picture>("picture");
        QTest::addColumn<bool>("loaderCalled");
        QTest::addColumn<QString>("picturePath");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<QMargins>("crop");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("messages");
        using Picture = Canvas::ReadOutcome::Picture;
        // The set-up read into has two outputs, a crop of (5, 6, 7, 8) and
        // the picture /old.png; the document asks for a 1000 x 800 screen,
        // one output and a crop of 1 on every side.
        QTest::addRow("picture loaded: its outputs and crop")
            << "@PIC@" << PictureLoader::Problem::None << Picture::Loaded << true << "@PIC@" << 1
            << QMargins(1, 1, 1, 1) << QSize(1000, 800) << 0;
        QTest::addRow("cancelled: picture, outputs and crop stay; what came before the picture is read")
            << "@PIC@" << PictureLoader::Problem::Cancelled << Picture::Kept << true << "/old.png" << 2
            << QMargins(5, 6, 7, 8) << QSize(1000, 800) << 0;
        QTest::addRow("not a picture: outputs go, the crop is 0, told")
            << "@PIC@" << PictureLoader::Problem::NotAPicture << Picture::Dropped << true << "" << 0 << QMargins()
            << QSize(1000, 800) << 1;
        // This differs from a picture that fails to load: the old path is emptied in both cases,
        // but here the old outputs and crop survive and no message is given. The output and crop
        // in the document are not taken either, as they are when a picture loads.
        QTest::addRow("no picture named: the loader is not asked, outputs and crop stay, nothing told")
            << "" << PictureLoader::Problem::None << Picture::Dropped << false << "" << 2 << QMargins(5, 6, 7, 8)
            << QSize(1000, 800) << 0;
    }

    void pictureOutcome()
    {
        QFETCH(QString, path);
        QFETCH(PictureLoader::Problem, loaderGives);
        QFETCH(Canvas::ReadOutcome::Picture, picture);
        QFETCH(bool, loaderCalled);
        QFETCH(QString, picturePath);
        QFETCH(int, outputs);
        QFETCH(QMargins, crop);
        QFETCH(QSize, screen);
        QFETCH(int, messages);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("wall.png"));
        QVERIFY(TestSupport::MakePatternImage(100, 80).save(file));
        path.replace(QStringLiteral("@PIC@"), file);
        picturePath.replace(QStringLiteral("@PIC@"), file);

        Canvas::Setup current = SmallSetup({Output("A", QRect(0, 0, 40, 30)), Output("B", QRect(40, 0, 40, 30))});
        current.picturePath = QStringLiteral("/old.png");
        current.cropped = true;
        current.crop = QMargins(5, 6, 7, 8);
        // ScreenH is the width and ScreenV the height, as the expected 1000 x 800 shows. The
        // document's values all differ from those in current, so each compared member tells
        // whether it was taken from the document or kept.
        const QJsonObject page{{"PicturePath", path}, {"ScreenH", 1000}, {"ScreenV", 800}, {"IsCropped", true},
                               {"CropLeft", 1}, {"CropTop", 1}, {"CropRight", 1}, {"CropBottom", 1},
                               {"OutputCount", 1}, {"Outputs", QJsonArray{GoldenCases::CanvasOutput(0, "C", {1, 2, 3, 4})}}};
        QStringList asked;
        // The real loader runs on each request, and its result is then replaced by the row's
        // problem with a null image. The list of asked paths shows both that the loader was called
        // or not and that the path reached it unchanged, once at most.
        const Canvas::ReadOutcome outcome = Canvas::ReadConfiguration(
            QJsonObject{{"CanvasPage", page}}, current, [&](const QString& i_Path) {
                asked.append(i_Path);
                PictureLoader::Result result = PictureLoader::Load(i_Path);
                if (loaderGives != PictureLoader::Problem::None) {
                    result.image = QImage();
                    result.problem = loaderGives;
                }
                return result;
            });
        QCOMPARE(asked, loaderCalled ? QStringList{path} : QStringList());
        QCOMPARE(outcome.picture, picture);
        QCOMPARE(outcome.image.isNull(), picture != Canvas::ReadOutcome::Picture::Loaded);
        QCOMPARE(outcome.setup.picturePath, picturePath);
        QCOMPARE(outcome.setup.outputs.size(), outputs);
        QCOMPARE(outcome.setup.crop, crop);
        QCOMPARE(outcome.setup.screen, screen);
        QCOMPARE(outcome.messages.size(), messages);
    }

    void typedOutputRect_data()
    {
        // A position change holds only the position and a size change cuts only the size. For a
        // position the largest x is the screen width less the output's width, 1920 - 300 = 1620,
        // and never below 0. For a size the room left is measured from the position, 1920 - 1000 =
        // 920, with at least one pixel each way.
        QTest::addColumn<QRect>("typed");
        QTest::addColumn<bool>("sizeChanged");
        QTest::addColumn<QRect>("held");
        // On a 1920 x 1080 screen.
        QTest::addRow("inside stays") << QRect(10, 20, 300, 200) << false << QRect(10, 20, 300, 200);
        QTest::addRow("x past the right edge comes back by the width")
            << QRect(1800, 20, 300, 200) << false << QRect(1620, 20, 300, 200);
        QTest::addRow("x and y past their edges, both held")
            << QRect(1920, 1080, 300, 200) << false << QRect(1620, 880, 300, 200);
        // An output 1920 wide fits only at x 0, so x goes from 1000 to 0 while the width stays as
        // typed.
        QTest::addRow("a position change leaves a size that does not fit")
            << QRect(1000, 0, 1920, 100) << false << QRect(0, 0, 1920, 100);
        QTest::addRow("width past the right edge is cut to it")
            << QRect(1000, 20, 1920, 200) << true << QRect(1000, 20, 920, 200);
        QTest::addRow("no width or height gets one pixel") << QRect(10, 20, 0, 0) << true << QRect(10, 20, 1, 1);
        QTest::addRow("height past the bottom edge is cut to it")
            << QRect(10, 1000, 40, 1080) << true << QRect(10, 1000, 40, 80);
        QTest::addRow("a size change leaves the position") << QRect(1919, 0, 1, 1) << true << QRect(1919, 0, 1, 1);
    }

    void typedOutputRect()
    {
        QFETCH(QRect, typed);
        QFETCH(bool, sizeChanged);
        QFETCH(QRect, held);
        QCOMPARE(Canvas::TypedOutputRect(typed, sizeChanged, QSize(1920, 1080)), held);
    }

    void screenChangeMovesOnlyOutputsThatLeaveIt()
    {
        Canvas::Setup setup = SmallSetup({Output("Inside", QRect(0, 0, 400, 300)),
                                          Output("Right", QRect(300, 0, 180, 100)),
                                          Output("Bottom", QRect(0, 300, 100, 100))});
        // Narrowing the screen from 480 to 400 puts only "Right" outside, as it ends at 300 + 180
        // = 480. It gets the cascade rectangle for its own index, 1, not a shifted copy of its old
        // one. "Inside" ends exactly at 400 across and "Bottom" at 400 down, and touching the edge
        // still counts as being on the screen.
        Canvas::SetScreen(setup, QSize(400, 400));
        QCOMPARE(setup.screen, QSize(400, 400));
        QCOMPARE(setup.outputs.at(0).rect, QRect(0, 0, 400, 300));
        QCOMPARE(setup.outputs.at(1).rect, CanvasGeometry::CascadeOutputRect(1, 400, 400));
        QCOMPARE(setup.outputs.at(2).rect, QRect(0, 300, 100, 100));
    }

    void crop_data()
    {
        QTest::addColumn<QMargins>("before");
        // Side 0 is left, 1 top and 3 bottom, which leaves 2 for right, the order of the QMargins
        // constructor.
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("value");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QMargins>("after");
        QTest::addRow("within the picture") << QMargins() << 0 << 30 << QSize(100, 80) << QMargins(30, 0, 0, 0);
        QTest::addRow("held against the opposite side")
            << QMargins(0, 0, 70, 0) << 0 << 50 << QSize(100, 80) << QMargins(30, 0, 70, 0);
        // The typed 500 is first limited to the picture's height, 80, and then to what the top
        // crop of 10 leaves: 80 - 10 = 70.
        QTest::addRow("beyond the picture: its size, then held")
            << QMargins(0, 10, 0, 0) << 3 << 500 << QSize(100, 80) << QMargins(0, 10, 0, 70);
        QTest::addRow("below 0") << QMargins(0, 5, 0, 0) << 1 << -5 << QSize(100, 80) << QMargins();
        QTest::addRow("no picture: 0") << QMargins(0, 0, 0, 0) << 2 << 40 << QSize(0, 0) << QMargins();
        // Left and right together are 180 on a picture 100 wide, so holding the left side again
        // would bring it to 10. Setting the value it already has must leave such a crop alone.
        QTest::addRow("unchanged value is not held again")
            << QMargins(90, 0, 90, 0) << 0 << 90 << QSize(100, 80) << QMargins(90, 0, 90, 0);
    }

    void crop()
    {
        QFETCH(QMargins, before);
        QFETCH(int, side);
        QFETCH(int, value);
        QFETCH(QSize, picture);
        QFETCH(QMargins, after);
        QMargins crop = before;
        Canvas::SetCropSide(crop, side, value, picture);
        QCOMPARE(crop, after);
    }

    void takenPictureHoldsTheCrop_data()
    {
        QTest::addColumn<QMargins>("before");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QMargins>("after");
        QTest::addRow("fits") << QMargins(10, 10, 10, 10) << QSize(100, 80) << QMargins(10, 10, 10, 10);
        // Left first, against the old right; then right, against the new left.
        QTest::addRow("both sides beyond a narrower picture")
            << QMargins(150, 0, 120, 0) << QSize(100, 80) << QMargins(0, 0, 100, 0);
        // Left gives way to the old right, 100 - 60 = 40, and top to the old bottom, 80 - 50 = 30.
        // Right and bottom then fit exactly and stay.
        QTest::addRow("together more than the picture") << QMargins(60, 50, 60, 50) << QSize(100, 80)
                                                        << QMargins(40, 30, 60, 50);
    }

    void takenPictureHoldsTheCrop()
    {
        QFETCH(QMargins, before);
        QFETCH(QSize, picture);
        QFETCH(QMargins, after);
        Canvas::Setup setup;
        setup.crop = before;
        PictureLoader::Result loaded;
        // A QImage made from a size and a format has uninitialised pixels, hence the fill. It is
        // RGB32 on purpose here, so that the ARGB32 check below sees a conversion.
        loaded.image = QImage(picture, QImage::Format_RGB32);
        loaded.image.fill(Qt::red);
        const QImage held = Canvas::TakePicture(setup, std::move(loaded), QStringLiteral("/p.png"));
        QCOMPARE(held.format(), QImage::Format_ARGB32);
        QCOMPARE(setup.picturePath, QStringLiteral("/p.png"));
        QCOMPARE(setup.crop, after);
    }

    void lockKeepsThePictureRatio()
    {
        Canvas::Setup setup;
        setup.customSize = QSize(1000, 10);
        Canvas::SetSizeLocked(setup, true, QSize(1920, 1080));
        // Switching the lock on keeps the width and derives the height: 1000 x 1080 / 1920 =
        // 562.5, held as 562.
        QCOMPARE(setup.customSize, QSize(1000, 562));
        Canvas::SetLockedCustomHeight(setup, 562, QSize(1920, 1080));
        // Going back from the height gives 562 x 1920 / 1080 = 999.1, so 999 and not the 1000 it
        // started from. Each edit derives the other side anew, and rounding does not cancel out.
        QCOMPARE(setup.customSize, QSize(999, 562));
        Canvas::SetSizeLocked(setup, false, QSize(1920, 1080));
        // With the lock off, the same function sets the width alone and leaves the height at 562.
        Canvas::SetLockedCustomWidth(setup, 5, QSize(1920, 1080));
        QCOMPARE(setup.customSize, QSize(5, 562));
    }

    void addAndRemove()
    {
        Canvas::Setup setup;
        QCOMPARE(Canvas::AddOutput(setup, QStringLiteral("Output 1")), CanvasGeometry::LabelProblem::None);
        // Labels are compared without regard to case, so "output 1" collides with "Output 1". A
        // refused label must leave the set-up unchanged, which the count of 2 after four calls
        // confirms.
        QCOMPARE(Canvas::AddOutput(setup, QStringLiteral("output 1")), CanvasGeometry::LabelProblem::Taken);
        QCOMPARE(Canvas::AddOutput(setup, QStringLiteral("a/b")), CanvasGeometry::LabelProblem::Characters);
        QCOMPARE(Canvas::AddOutput(setup, QStringLiteral("Side")), CanvasGeometry::LabelProblem::None);
        QCOMPARE(setup.outputs.size(), 2);
        QCOMPARE(setup.selectedOutput, 1);
        QCOMPARE(setup.nextLabel, QStringLiteral("Output 2"));
        QCOMPARE(setup.outputs.at(1).rect, CanvasGeometry::CascadeOutputRect(1, 1920, 1080));
        QCOMPARE(setup.outputs.at(1).color, CanvasGeometry::OutputPalette().at(1));
        // Removing "Output 1" frees its label and its colour. "Side" moves to index 0 and keeps
        // the second palette colour, so the next output gets the first free colour, entry 0, where
        // a choice by the number of outputs would repeat entry 1.
        Canvas::RemoveOutput(setup, 0);
        QCOMPARE(setup.outputs.size(), 1);
        QCOMPARE(setup.selectedOutput, 0);
        QCOMPARE(setup.nextLabel, QStringLiteral("Output 1"));
        QCOMPARE(Canvas::AddOutput(setup, QStringLiteral("X")), CanvasGeometry::LabelProblem::None);
        QCOMPARE(setup.outputs.at(1).color, CanvasGeometry::OutputPalette().at(0));
    }

    void plan_data()
    {
        QTest::addColumn<Canvas::Setup>("setup");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QStringList>("files"); // "output:name"
        QTest::addColumn<QStringList>("refusalsMention");
        QTest::addColumn<QRect>("placement"); // of the cropped picture on the screen
        QTest::addColumn<QColor>("background");

        const QVector<Canvas::Output> two{Output("Left", QRect(0, 0, 240, 400)), Output("Right", QRect(240, 0, 240, 400))};
        Canvas::Setup setup = SmallSetup(two);
        QTest::addRow("picture name as prefix, full screen")
            << setup << QSize(97, 61) << QStringList{"0:stage_Left.png", "1:stage_Right.png"} << QStringList()
            << QRect(0, 0, 480, 400) << QColor(Qt::white);

        setup.prefix = QStringLiteral("Wall");
        setup.sizeMode = Canvas::SizeMode::OneToOne;
        setup.cropped = true;
        setup.crop = QMargins(7, 1, 0, 0);
        // The crop takes 7 columns and 1 row, leaving 90 x 60, centred at (480 - 90) / 2 = 195 and
        // (400 - 60) / 2 = 170.
        QTest::addRow("typed prefix, one to one of the cropped picture, centred")
            << setup << QSize(97, 61) << QStringList{"0:Wall_Left.png", "1:Wall_Right.png"} << QStringList()
            << QRect(195, 170, 90, 60) << QColor(Qt::white);

        setup.cropped = false;
        // The margins are still set, but the whole 97 x 61 counts. Its centre offsets are 191.5
        // and 169.5, and both halves round up, to 192 and 170.
        QTest::addRow("the crop counts only while cropping is on")
            << setup << QSize(97, 61) << QStringList{"0:Wall_Left.png", "1:Wall_Right.png"} << QStringList()
            << QRect(192, 170, 97, 61) << QColor(Qt::white);

        setup.sizeMode = Canvas::SizeMode::Custom;
        setup.customSize = QSize(700, 150);
        setup.positionMode = Canvas::PositionMode::Custom;
        setup.customPosition = QPoint(30, 20);
        setup.background = Canvas::Background::Transparent;
        // The picture is wider than the 480 pixel screen and still keeps its size and position:
        // the layout does not cut it to the screen.
        QTest::addRow("custom size at a custom position on transparent")
            << setup << QSize(97, 61) << QStringList{"0:Wall_Left.png", "1:Wall_Right.png"} << QStringList()
            << QRect(30, 20, 700, 150) << QColor(Qt::transparent);

        Canvas::Setup clash = SmallSetup({Output("a/b", QRect(0, 0, 10, 10)), Output("Left", QRect(0, 0, 10, 10)),
                                          Output("left", QRect(0, 0, 10, 10)), Output("ok", QRect(0, 0, 10, 10))});
        // Labels that clash are all refused, the first one too, and named together in one refusal.
        // The number before the colon is the output's index in the set-up, so "ok" stays 3
        // although it is the only file planned.
        QTest::addRow("refused and clashing labels, the rest written")
            << clash << QSize(97, 61) << QStringList{"3:stage_ok.png"}
            << QStringList{"\"a/b\"", "\"Left\", \"left\""} << QRect(0, 0, 480, 400) << QColor(Qt::white);

        // A refused prefix is part of each file name, so it stops "ok" as well, and the refusal
        // speaks of the prefix. The layout is still worked out, which is why the row expects a
        // placement.
        clash.prefix = QStringLiteral("../up");
        QTest::addRow("refused prefix: nothing") << clash << QSize(97, 61) << QStringList() << QStringList{"\"../up\""}
                                                 << QRect(0, 0, 480, 400) << QColor(Qt::white);

        QTest::addRow("no picture: nothing")
            << SmallSetup(two) << QSize(0, 0) << QStringList() << QStringList{"480 x 400"} << QRect() << QColor();
    }

    void plan()
    {
        QFETCH(Canvas::Setup, setup);
        QFETCH(QSize, picture);
        QFETCH(QStringList, files);
        QFETCH(QStringList, refusalsMention);
        QFETCH(QRect, placement);
        QFETCH(QColor, background);

        const Canvas::Plan plan = Canvas::MakePlan(setup, picture);
        QStringList planned;
        QStringList described;
        for (const Canvas::PlannedFile& file : plan.files) {
            planned.append(QStringLiteral("%1:%2").arg(file.output).arg(file.fileName));
            QCOMPARE(file.screenRect, setup.outputs.at(file.output).rect);
        }
        for (const Manifest::Entry& entry : plan.manifest.files)
            described.append(entry.fileName);
        QCOMPARE(planned, files);
        // The number of refusals is not compared, only whether there are any. The expected words
        // are then looked up in the joined text, so the exact wording may change without breaking
        // the rows.
        QCOMPARE(plan.refusals.isEmpty(), refusalsMention.isEmpty());
        for (const QString& mention : refusalsMention)
            QVERIFY2(plan.refusals.join('\n').contains(mention), qPrintable(plan.refusals.join('\n')));
        // Without a picture there is no placement to compare, and that row's last two columns are
        // only fillers.
        if (picture.isEmpty())
            return;
        QCOMPARE(QRect(plan.layout.picturePos, plan.layout.pictureSize), placement);
        QCOMPARE(plan.layout.screen, setup.screen);
        QCOMPARE(plan.layout.background, background);
        QCOMPARE(plan.manifest.mode, Manifest::Document::Mode::Canvas);
        QCOMPARE(plan.manifest.screenSize, setup.screen);
        QCOMPARE(plan.manifest.pictureSize, picture);
        QCOMPARE(plan.manifest.picturePath, setup.picturePath);
        QCOMPARE(described.size(), planned.size());
    }

    // What the manifest says each output shows of the loaded picture.
    void manifestPictureRects()
    {
        Canvas::Setup setup = SmallSetup({Output("Background", QRect(0, 0, 100, 100)),
                                          Output("Whole", QRect(180, 160, 120, 80)),
                                          Output("Half", QRect(191, 169, 49, 62))});
        setup.sizeMode = Canvas::SizeMode::OneToOne;
        setup.cropped = true;
        setup.crop = QMargins(1, 0, 0, 0);
        const Canvas::Plan plan = Canvas::MakePlan(setup, QSize(97, 61));
        QCOMPARE(plan.manifest.crop, QMargins(1, 0, 0, 0));
        QCOMPARE(plan.manifest.files.size(), 3);
        QVERIFY(!plan.manifest.files.at(0).pictureRect.has_value());
        // Picture rectangles are in coordinates of the loaded picture, before cropping, so the
        // crop of one column on the left makes x start at 1. The output covers the whole 96 x 61
        // picture on the screen, and the background around it is not counted.
        QCOMPARE(plan.manifest.files.at(1).pictureRect, std::optional<QRectF>(QRectF(1, 0, 96, 61)));
        // The 96 x 61 picture lies at (192, 170): the output's first row and
        // column show background.
        QCOMPARE(plan.manifest.files.at(2).pictureRect, std::optional<QRectF>(QRectF(1, 0, 48, 61)));
    }

    void outputImagesAreCutsOfTheWholeScreen_data()
    {
        QTest::addColumn<Canvas::Setup>("setup");
        // The outputs meet the picture differently as the layout changes. At full screen all four
        // lie within it; at custom size the picture starts at (40, 370), so "Corner" and "Across"
        // show only background and "Edge" gets picture in its last 30 rows.
        const QVector<Canvas::Output> outputs{
            Output("Corner", QRect(0, 0, 50, 50)), Output("Across", QRect(150, 150, 200, 120)),
            Output("Edge", QRect(430, 350, 50, 50)), Output("Pixel", QRect(192, 170, 1, 1))};
        Canvas::Setup setup = SmallSetup(outputs);
        QTest::addRow("full screen") << setup;
        setup.sizeMode = Canvas::SizeMode::OneToOne;
        setup.cropped = true;
        setup.crop = QMargins(3, 2, 5, 4);
        setup.background = Canvas::Background::Transparent;
        QTest::addRow("one to one, cropped, transparent") << setup;
        setup.sizeMode = Canvas::SizeMode::Custom;
        setup.customSize = QSize(700, 150);
        setup.positionMode = Canvas::PositionMode::Custom;
        setup.customPosition = QPoint(40, 370);
        QTest::addRow("custom size, partly outside") << setup;
    }

    // Each output rendered on its own is its rectangle of the screen composed
    // whole, and the export writes exactly those images.
    void outputImagesAreCutsOfTheWholeScreen()
    {
        QFETCH(Canvas::Setup, setup);
        // ARGB32 is the format in which a loaded picture is handed out by TakePicture and
        // ReadConfiguration, so the functions below get the same kind of image here.
        const QImage picture = GoldenCases::Picture(QSize(97, 61), true).convertToFormat(QImage::Format_ARGB32);
        const QImage screenPicture = Canvas::ScreenPicture(setup, picture);
        QCOMPARE(screenPicture.size(), Canvas::CroppedSize(setup, picture.size()));
        // The layout must be given the cropped size, since one to one and centring are worked out
        // from the picture that is drawn and not from the loaded one.
        const CanvasRendering::ScreenLayout layout = Canvas::ScreenLayout(setup, screenPicture.size());
        const QImage screen = CanvasTest::ComposeScreenImage(screenPicture, layout.screen, layout.pictureSize,
                                                                  layout.picturePos, layout.background);
        for (int i = 0; i < setup.outputs.size(); ++i)
            QCOMPARE(Canvas::RenderOutputImage(setup, screenPicture, i), screen.copy(setup.outputs.at(i).rect));

        QTemporaryDir dir;
        const ParallelExport::Request request = Canvas::ExportRequest(setup, picture, dir.path());
        // The canvas export goes through the cut object, which renders bands on demand, and leaves
        // the list of jobs empty.
        QVERIFY(request.cut && request.jobs.isEmpty());
        QCOMPARE(request.cut->outputs().size(), setup.outputs.size());
        QCOMPARE(request.quality, setup.quality);
        // Written a band at a time, in bands of any height: the same image.
        ExportError error;
        // The cut gets the uncropped picture, while RenderOutputImage below gets the cropped one.
        // Equal results therefore also show that the cut applies the set-up's crop itself.
        const Cut::Frame frame = request.cut->prepare(picture, &error);
        QVERIFY(!error.failed());
        for (int i = 0; i < request.cut->outputs().size(); ++i) {
            const Cut::Output& output = request.cut->outputs().at(i);
            QVERIFY(!output.still());
            const QImage whole = Canvas::RenderOutputImage(setup, screenPicture, output.planIndex);
            QCOMPARE(output.frameSize, whole.size());
            // Heights of 1 and 3 make scaling cross many band borders, where a band that was
            // scaled on its own would show seams. In an output 50 rows high, bands of 3 leave a
            // last one of 2 rows, which is what qMin is for.
            for (int height : {1, 3, whole.height()}) {
                QImage joined(whole.size(), whole.format());
                for (int first = 0; first < whole.height(); first += height) {
                    QImage strip;
                    QVERIFY(!request.cut->renderBand(frame, i, first, qMin(height, whole.height() - first), &strip,
                                                     QString()).failed());
                    QCOMPARE(strip.width(), whole.width());
                    QCOMPARE(strip.format(), whole.format());
                    // Rows are copied as raw bytes into an image that starts uninitialised. That
                    // relies on the width and format checks just above: with both equal the lines
                    // have the same length, and a wider strip would write past the end of a row.
                    for (int y = 0; y < strip.height(); ++y)
                        std::memcpy(joined.scanLine(first + y), strip.constScanLine(y), size_t(strip.bytesPerLine()));
                }
                QCOMPARE(joined, whole);
            }
        }
        const ExportReport report = ParallelExport::Export(request);
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        for (int i = 0; i < setup.outputs.size(); ++i) {
            const QImage written(dir.filePath(QStringLiteral("stage_%1.png").arg(setup.outputs.at(i).label)));
            // The PNG reader picks the format from the file, and images of different formats do
            // not compare as equal, so the written image is converted before it is compared.
            QCOMPARE(written.convertToFormat(QImage::Format_ARGB32), screen.copy(setup.outputs.at(i).rect));
        }
        QVERIFY(QFile::exists(report.manifestPath));
    }

    void exportWithoutAPictureWritesNothing()
    {
        QTemporaryDir dir;
        const Canvas::Setup setup = SmallSetup({Output("A", QRect(0, 0, 10, 10))});
        // A null image still gives a usable request: no files and no manifest, with the reason
        // carried along so that Export can report it. The folder has to stay empty, which rules
        // out a manifest written for zero files.
        const ParallelExport::Request request = Canvas::ExportRequest(setup, QImage(), dir.path());
        QVERIFY(request.jobs.isEmpty());
        QCOMPARE(ParallelExport::FileCount(request), 0);
        QVERIFY(!request.manifest.has_value());
        const ExportReport report = ParallelExport::Export(request);
        QCOMPARE(report.problems(),
                 QStringList{"The screen image of 480 x 400 pixels could not be composed: no image was saved."});
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

// Runs the tests under QCoreApplication, so no display is needed; QImage works without a GUI
// application. The moc include has to follow, because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestEngineCanvas)
#include "tst_engine_canvas.moc"

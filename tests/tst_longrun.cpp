// A technician's afternoon in a few hundred rounds: pictures loaded (and a
// broken one refused), results refreshed and exported, the set-up loaded back,
// on both pages of one window. The heap in use at the end must be what it was
// once the pages' undo histories hold all the steps they keep. tests/sanitize.sh runs this under AddressSanitizer and
// LeakSanitizer as well.
#include "pages/canvas/PageCanvasOption.h"
#include "pages/covering/PageCoveringOption.h"
#include "shell/MainWindow.h"
#include "support/HostilePictures.h"
#include "support/TestSupport.h"
#include "widgets/MessageBox.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#if defined(__SANITIZE_ADDRESS__)
#define SLICORA_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLICORA_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef SLICORA_HEAP_FROM_SANITIZER
// From the sanitizer's runtime (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

constexpr int kRounds = 300;
// Room for caches that settle after the first round (fonts, glyphs, the
// second picture's first preview), and for Qt's style-sheet caches, which keep
// about 1.3 KiB for every set of canvas output widgets that is created and
// deleted (a configuration load recreates them; without the style sheet the
// heap stays flat to a few dozen bytes a round). A leaked output image, or a
// picture, per round would exceed it several times over.
constexpr qint64 kMarginBytes = 1024 * 1024;

// Bytes of heap in use, from the allocator itself: the resident size would
// also count freed memory the allocator keeps, and the sanitizer's quarantine.
qint64 HeapInUse()
{
#ifdef SLICORA_HEAP_FROM_SANITIZER
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
#endif
}

// What the event loop does between two clicks, above all deleting the scenes
// that a refresh replaced.
void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString WriteConfiguration(const QTemporaryDir& i_Dir, const QString& i_CoveringPicture,
                           const QString& i_CanvasPicture)
{
    const QJsonObject output0{{"ID", 0}, {"Label", "left"}, {"PosX", 0}, {"PosY", 0}, {"Width", 90}, {"Height", 90}};
    const QJsonObject output1{{"ID", 1}, {"Label", "right"}, {"PosX", 70}, {"PosY", 0}, {"Width", 90}, {"Height", 90}};
    const QJsonObject canvas{{"PicturePath", i_CanvasPicture}, {"ScreenH", 160}, {"ScreenV", 90},
                             {"IsFullScreen", true}, {"IsCentered", true}, {"OutputCount", 2},
                             {"Outputs", QJsonArray{output0, output1}}, {"OutputFilePrefix", "canvas"}};
    const QJsonObject root{{"Version", "1.0"}, {"PicturePath", i_CoveringPicture},
                           {"ScreenW", "2"}, {"ScreenH", "2"}, {"OutputW", "48"}, {"OutputH", "32"},
                           {"CoveringHorizontal1", "8"}, {"IsFullScreen", "1"}, {"IsCentered", "1"},
                           {"IsColorBackground", "1"}, {"BackgroundColor", "#204060"},
                           {"OutputFilePrefix", "covering"}, {"CanvasPage", canvas}};
    const QString path = i_Dir.filePath(QStringLiteral("wall.dat"));
    HostilePictures::WriteFile(path, QJsonDocument(root).toJson());
    return path;
}

} // namespace

class TestLongRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::PrepareMainWindowTests();
        // A box would wait for a click; the messages are counted instead.
        SetPageMessageSink([this](QMessageBox::Icon, const QString& i_Text) { m_Messages.append(i_Text); });
    }

    void cleanupTestCase() { SetPageMessageSink(nullptr); }

    void heapStaysFlatOverManyRounds()
    {
        QTemporaryDir dir;
        const QString wide = TestSupport::SaveImage(dir.path(), QStringLiteral("wide.png"),
                                                    TestSupport::MakePatternImage(96, 64));
        const QString tall = TestSupport::SaveImage(dir.path(), QStringLiteral("tall.png"),
                                                    TestSupport::MakePatternImage(64, 96));
        const QString broken = dir.filePath(QStringLiteral("broken.png"));
        const QByteArray png = HostilePictures::Encoded(TestSupport::MakePatternImage(64, 48), "PNG");
        QVERIFY(HostilePictures::WriteFile(broken, png.left(png.size() / 2)));
        const QString configuration = WriteConfiguration(dir, wide, tall);
        const QString exported = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(exported));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* covering = window.findChild<PAGE_COVERING_OPTION*>();
        auto* canvas = window.findChild<PAGE_CANVAS_OPTION*>();
        QVERIFY(window.LoadConfigurationFile(configuration));
        QCOMPARE(canvas->GetOutputCount(), 2);

        qint64 afterFirstRound = 0; // once the histories are full
        int firstRound = -1;
        for (int round = 0; round < kRounds; ++round) {
            const QString& picture = round % 2 == 0 ? tall : wide;
            QVERIFY(!covering->loadImage(broken));
            QVERIFY(covering->loadImage(picture));
            covering->RefreshResult();
            const ExportReport coveringFiles = covering->ExportOutputImages(exported);
            QCOMPARE(coveringFiles.writtenFiles.size(), 4);

            QVERIFY(!canvas->LoadSourceImage(broken));
            QVERIFY(canvas->LoadSourceImage(picture));
            const ExportReport canvasFiles = canvas->ExportOutputImages(exported);
            QCOMPARE(canvasFiles.writtenFiles.size(), 2);

            QVERIFY(window.LoadConfigurationFile(configuration));
            QCOMPARE(canvas->GetOutputCount(), 2);
            Settle();
            if (firstRound < 0 && covering->History().UndoCount() == EditHistory::kMaxSteps
                && canvas->History().UndoCount() == EditHistory::kMaxSteps) {
                firstRound = round;
                afterFirstRound = HeapInUse();
            }
        }
        QVERIFY2(firstRound >= 0 && firstRound < kRounds / 2, qPrintable(QString::number(firstRound)));
        const qint64 atEnd = HeapInUse();
        QVERIFY(m_Messages.isEmpty());
        QVERIFY2(atEnd - afterFirstRound <= kMarginBytes,
                 qPrintable(QStringLiteral("heap grew by %1 bytes over %2 rounds")
                                .arg(atEnd - afterFirstRound)
                                .arg(kRounds - 1 - firstRound)));
    }

private:
    QStringList m_Messages;
};

QTEST_MAIN(TestLongRun)
#include "tst_longrun.moc"

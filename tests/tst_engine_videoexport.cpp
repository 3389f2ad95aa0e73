// The export of a video with a page's set-up: every output the still
// export's cut of each frame (or the frame's own pixels where an output is a
// plain part of it), all outputs with the same frames, times and keyframes,
// and nothing at a final name unless every output was written whole.
#include "engine/canvas/CanvasOutputImages.h"
#include "engine/configuration/SourceMembers.h"
#include "engine/covering/CoveringExport.h"
#include "engine/export/ParallelExport.h"
#include "engine/video/VideoExport.h"
#include "engine/video/VideoFrame.h"
#include "engine/video/VideoSource.h"
#include "support/EngineVideoClips.h"
#include "support/ImageDifference.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

Q_DECLARE_METATYPE(VideoClips::Clip)

namespace {

// What the page's set-up is for a test: one page or the other.
struct PageSetup
{
    bool canvas = false;
    Covering::Setup covering;
    Canvas::Setup canvasSetup;
};

PageSetup CoveringWall(int i_Columns, int i_Rows, const QSize& i_Output)
{
    PageSetup page;
    page.covering.columns = i_Columns;
    page.covering.rows = i_Rows;
    page.covering.outputSize = i_Output;
    page.covering.prefix = QStringLiteral("wall");
    return page;
}

// The pictures a video decodes to, as the export reads them.
QVector<QImage> DecodedPictures(const QString& i_Path)
{
    QVector<QImage> decoded;
    VideoError error;
    const std::unique_ptr<VideoSource> source = VideoSource::Open(i_Path, &error);
    if (!source) {
        qWarning("%s", qPrintable(error.message()));
        return decoded;
    }
    source->start(VideoRange());
    VideoFrameConverter converter;
    VideoFrame frame;
    while (source->next(&frame))
        decoded.append(converter.toImage(frame).convertToFormat(QImage::Format_ARGB32));
    return decoded;
}

// The files the still export writes of i_Picture with the page's set-up, by name.
QMap<QString, QImage> StillFiles(const PageSetup& i_Page, const QImage& i_Picture, const QString& i_Folder)
{
    QDir().mkpath(i_Folder);
    const ParallelExport::Request request = i_Page.canvas
        ? Canvas::ExportRequest(i_Page.canvasSetup, i_Picture, i_Folder)
        : Covering::ExportRequest(i_Page.covering, i_Picture, i_Folder);
    const ExportReport report = ParallelExport::Export(request);
    QMap<QString, QImage> files;
    for (const QString& path : report.writtenFiles)
        files.insert(QFileInfo(path).completeBaseName(), QImage(path).convertToFormat(QImage::Format_ARGB32));
    return files;
}

VideoExport::Request MakeRequest(const PageSetup& i_Page, const QString& i_Video, const VideoSettings& i_Settings,
                                 const VideoRange& i_Range, const QString& i_Folder)
{
    return i_Page.canvas ? VideoExport::CanvasRequest(i_Page.canvasSetup, i_Video, i_Settings, i_Range, i_Folder)
                         : VideoExport::CoveringRequest(i_Page.covering, i_Video, i_Settings, i_Range, i_Folder);
}

QJsonObject ReadManifest(const QString& i_Folder)
{
    QFile file(QDir(i_Folder).filePath(QStringLiteral("manifest.json")));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Everything in a folder, hidden files too.
QStringList Entries(const QString& i_Folder)
{
    return QDir(i_Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

VideoSettings Codec(const QString& i_Codec)
{
    VideoSettings settings;
    settings.codec = i_Codec;
    return settings;
}

} // namespace

Q_DECLARE_METATYPE(PageSetup)

class TestEngineVideoExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;

    QString clip(const QString& i_Name, const VideoClips::Clip& i_Clip)
    {
        const QString path = m_Dir.filePath(i_Name);
        if (!QFileInfo::exists(path)) {
            const QString problem = VideoClips::Make(path, i_Clip);
            if (!problem.isEmpty())
                qWarning("%s", qPrintable(problem));
        }
        return path;
    }

    QString folder(const QString& i_Name)
    {
        const QString path = m_Dir.filePath(i_Name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_Dir.isValid()); }

    // FFV1 and PNG files hold exactly what the still export writes of the
    // same frame, for cuts of every kind.
    void outputsAreTheStillExportOfEachFrame_data()
    {
        QTest::addColumn<PageSetup>("page");
        QTest::addColumn<QString>("codec");

        PageSetup seams = CoveringWall(2, 1, QSize(40, 48));
        seams.covering.horizontal.values[0] = 12;
        PageSetup blended = seams;
        blended.covering.blend.enabled = true;
        PageSetup turned = CoveringWall(2, 2, QSize(32, 24));
        turned.covering.outputRotation = 90;
        PageSetup fitted = CoveringWall(2, 1, QSize(48, 48));
        fitted.covering.sizeMode = Covering::SizeMode::Fit;
        fitted.covering.background = QColor(20, 200, 90);
        PageSetup filled = CoveringWall(3, 1, QSize(30, 40));
        filled.covering.sizeMode = Covering::SizeMode::Fill;
        PageSetup plain = CoveringWall(2, 2, QSize(32, 24));
        PageSetup canvas;
        canvas.canvas = true;
        canvas.canvasSetup.screen = QSize(400, 300);
        canvas.canvasSetup.prefix = QStringLiteral("stage");
        canvas.canvasSetup.sizeMode = Canvas::SizeMode::Fit;
        canvas.canvasSetup.backgroundColor = QColor(200, 30, 30);
        canvas.canvasSetup.outputs = {{QStringLiteral("left"), QColor(Qt::red), QRect(0, 0, 200, 300), 0},
                                      {QStringLiteral("right"), QColor(Qt::blue), QRect(200, 0, 200, 300), 270}};

        for (const QString codec : {QStringLiteral("ffv1"), QStringLiteral("png")}) {
            QTest::newRow(qPrintable(codec + " covering seams")) << seams << codec;
            QTest::newRow(qPrintable(codec + " covering blend")) << blended << codec;
            QTest::newRow(qPrintable(codec + " covering turned")) << turned << codec;
            QTest::newRow(qPrintable(codec + " covering fit on a colour")) << fitted << codec;
            QTest::newRow(qPrintable(codec + " covering fill")) << filled << codec;
            QTest::newRow(qPrintable(codec + " covering plain parts")) << plain << codec;
            QTest::newRow(qPrintable(codec + " canvas fit, turned, on a colour")) << canvas << codec;
        }
    }

    void outputsAreTheStillExportOfEachFrame()
    {
        QFETCH(PageSetup, page);
        QFETCH(QString, codec);
        VideoClips::Clip made;
        made.frames = 12;
        const QString video = clip(QStringLiteral("exact.mkv"), made);
        const QVector<QImage> pictures = DecodedPictures(video);
        QCOMPARE(pictures.size(), 12);

        const QString out = folder(QStringLiteral("exact"));
        const VideoExport::Request request = MakeRequest(page, video, Codec(codec), VideoRange(), out);
        QVERIFY2(request.writes(), qPrintable(request.files.refusals.join('\n')));
        const ExportReport report = VideoExport::Export(request);
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));

        QMap<QString, QVector<QImage>> decoded; // each clip's frames
        for (int k = 0; k < pictures.size(); ++k) {
            const QMap<QString, QImage> stills =
                StillFiles(page, pictures.at(k), folder(QStringLiteral("still")));
            QVERIFY(!stills.isEmpty());
            for (auto it = stills.begin(); it != stills.end(); ++it) {
                QImage exported;
                if (codec == QLatin1String("png")) {
                    exported = QImage(QDir(out).filePath(
                                          QStringLiteral("%1/%1_%2.png").arg(it.key()).arg(k, 5, 10, QLatin1Char('0'))))
                                   .convertToFormat(QImage::Format_ARGB32);
                } else {
                    if (!decoded.contains(it.key()))
                        decoded.insert(it.key(), DecodedPictures(QDir(out).filePath(it.key() + QStringLiteral(".mkv"))));
                    QCOMPARE(decoded.value(it.key()).size(), pictures.size());
                    exported = decoded.value(it.key()).at(k);
                }
                QVERIFY2(exported == it.value(), qPrintable(QStringLiteral("%1, frame %2").arg(it.key()).arg(k)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestEngineVideoExport)
#include "tst_engine_videoexport.moc"

// slicora-export with a video: --video and the codec's options, a
// configuration that names a video or a sequence, and what a wrong command
// line, a bad video, a full disk and a stop do.
#include "support/ConfigurationRoots.h"
#include "support/EngineVideoClips.h"
#include "support/ExporterProcess.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sched.h>

namespace {

using Run = TestSupport::ExporterRun;
using TestSupport::CanvasOutput;
using TestSupport::CanvasRoot;
using TestSupport::CoveringRoot;
using TestSupport::ExporterProcess;
using TestSupport::RunExporter;

// Hands the path back so a caller can write a configuration and name it in one expression. The
// path comes back even if the file could not be opened.
QString WriteConfiguration(const QString& i_Path, const QJsonObject& i_Root)
{
    QFile file(i_Path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(i_Root).toJson());
    return i_Path;
}

// Gives an empty object when the manifest is missing or does not parse. Lookups in it then yield 0
// or an empty string, so a caller's comparison fails with a readable message instead of crashing.
QJsonObject ReadManifest(const QString& i_Folder)
{
    QFile file(QDir(i_Folder).filePath(QStringLiteral("manifest.json")));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Every file under i_Folder, hidden ones too, by its path relative to it.
QStringList Tree(const QString& i_Folder)
{
    QStringList files;
    // Hidden files must be listed because the exporter's temporary files start with a dot: without
    // that flag, a test expecting an empty tree would pass with one left behind. Folders
    // themselves are not listed, so a missing folder and an empty one both give an empty list.
    QDirIterator it(i_Folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(i_Folder).relativeFilePath(it.next()));
    // QDirIterator promises no order, so the list is sorted to compare equal between two folders
    // or with a sorted expectation.
    files.sort();
    return files;
}

// Maps each relative path to the file's bytes, so comparing two maps with == checks names and
// contents together, wherever the two folders are.
QMap<QString, QByteArray> Contents(const QString& i_Folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : Tree(i_Folder)) {
        QFile file(QDir(i_Folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            contents.insert(name, file.readAll());
    }
    return contents;
}

// Looks in the folder itself and not below it. A folder that does not exist yet gives an empty
// list, which lets stopSignalKeepsNoVideo poll before the exporter has made its output folder.
QStringList Temporaries(const QString& i_Folder)
{
    return QDir(i_Folder).entryList({QStringLiteral(".slicora-*.tmp")}, QDir::Files | QDir::Hidden);
}

// The first processor this process may run on.
int FirstProcessor()
{
    // Processor 0 cannot be assumed: a container or a cpuset may leave it out, and taskset fails
    // when asked for a processor that is not allowed.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return 0;
    int cpu = 0;
    // The range is tested before the bit, so the set is not read past its end. If only processors
    // 2 and 3 are allowed, the loop passes 0 and 1 and stops at 2.
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
        ++cpu;
    return cpu;
}

} // namespace

// Runs the exporter as a separate process and judges it by its exit code, its two streams and the
// files it leaves. Qt Test calls initTestCase first, which makes the clip and the wall
// configuration other tests share; a slot ending in _data fills the table for the test of the same
// name, which then runs once per row. Tests that write into m_Dir use folder names of their own
// and clear them if several rows share one; the others make a temporary folder for each run.
class TestBatchVideo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    QString m_Clip;   // 64 x 48, 24 frames at 25 fps, with sound
    QString m_Config; // a 2 x 1 wall of 32 x 48 over it

    QString path(const QString& i_Name) const { return m_Dir.filePath(i_Name); }

private slots:
    void initTestCase()
    {
        // A failure here or below stops the whole class: Qt Test runs no test function after a
        // failed initTestCase.
        QVERIFY(m_Dir.isValid());
        VideoClips::Clip made;
        made.frames = 24;
        // The sound matters to later tests: the row that asks for a separate file expects a
        // wall.wav, and optionsOverTheStoredSettings expects this same codec in its .mov.
        made.audioCodec = QStringLiteral("pcm_s16le");
        m_Clip = path(QStringLiteral("show.mkv"));
        // Make returns an error text, empty on success, so comparing it with an empty string
        // prints the reason when the clip cannot be made.
        QCOMPARE(VideoClips::Make(m_Clip, made), QString());
        // The source is left empty, so the runs that use this file name their clip with --video.
        // Two outputs of 32 pixels side by side cover the clip's 64 exactly, and both sides are
        // even, which h264 requires.
        m_Config = WriteConfiguration(path(QStringLiteral("wall.dat")),
                                      CoveringRoot(QString(), {{"ScreenW", "2"}, {"ScreenH", "1"}, {"OutputW", "32"},
                                                               {"OutputH", "48"}, {"OutputFilePrefix", "wall"}}));
    }

    // Each output's video is printed as written, then the manifest and
    // the summary; nothing goes to the error stream.
    void exportsTheVideo_data()
    {
        QTest::addColumn<QStringList>("options");
        // Files are listed in the order the exporter prints them, not sorted, and without the
        // manifest.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("frames");
        QTest::newRow("h264 by default") << QStringList() << QStringList{"wall_0_0.mp4", "wall_1_0.mp4"} << 24;
        // Both ends of the range count: 12 - 3 + 1 = 10 frames.
        QTest::newRow("ffv1, frames 3-12") << QStringList{"--codec", "ffv1", "--frames", "3-12"}
                                           << QStringList{"wall_0_0.mkv", "wall_1_0.mkv"} << 10;
        // At 25 fps, 0.4 s is frame 10, and the open range runs to the last frame, 23, which
        // leaves 14.
        QTest::newRow("prores, time 0.4-") << QStringList{"--codec", "prores", "--time", "0.4-"}
                                           << QStringList{"wall_0_0.mov", "wall_1_0.mov"} << 14;
        QTest::newRow("sound in a file") << QStringList{"--audio", "file", "--gop", "5", "--crf", "30"}
                                         << QStringList{"wall_0_0.mp4", "wall_1_0.mp4", "wall.wav"} << 24;
        // Pictures keep the source's frame number, so the first is 00022 and not 00000. They are
        // printed frame by frame, both outputs of frame 22 before those of frame 23.
        QTest::newRow("png files") << QStringList{"--codec", "png", "--frames", "22-"}
                                   << QStringList{"wall_0_0/wall_0_0_00022.png", "wall_1_0/wall_1_0_00022.png",
                                                  "wall_0_0/wall_0_0_00023.png", "wall_1_0/wall_1_0_00023.png"}
                                   << 2;
    }

    void exportsTheVideo()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, files);
        QFETCH(int, frames);
        const QString out = path(QStringLiteral("out"));
        // The rows share this folder, so what the row before wrote must go or the comparison of
        // the tree would find it.
        QDir(out).removeRecursively();
        const Run run = RunExporter(QStringList{"--video", m_Clip} + options + QStringList{m_Config, out});
        // The error stream is compared before the exit code so that a failed run shows its own
        // message rather than just a number.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QStringList lines;
        for (const QString& file : files)
            if (!file.contains('/'))
                lines.append(QDir(out).filePath(file));
        if (files.first().contains('/'))
            for (const QString& file : files)
                lines.append(QDir(out).filePath(file));
        lines.append(QDir(out).filePath("manifest.json"));
        // The count is taken after the manifest's line was added, so the manifest is one of the
        // files: two videos give 3, the four pictures give 5. The first arg call fills both places
        // marked %1, as a whole range is expected to be sliced.
        lines.append(QStringLiteral("Sliced %1 of %1 frames: %2 files written into %3.")
                         .arg(frames)
                         .arg(lines.size())
                         .arg(out));
        QCOMPARE(run.out, lines.join('\n') + '\n');
        // The row's list is in printing order while Tree sorts, so the expectation is sorted too
        // once the manifest is added.
        QStringList expected = files;
        expected.append(QStringLiteral("manifest.json"));
        expected.sort();
        QCOMPARE(Tree(out), expected);
        for (const QString& file : files) {
            if (file.endsWith(".png") || file.endsWith(".wav"))
                continue;
            // Times start again at 0 whatever frame the range begins with: for frames 3-12 the
            // file must hold 0 to 9.
            QCOMPARE(VideoClips::Read(QDir(out).filePath(file)).frameTimes, VideoClips::Numbers(0, frames - 1));
        }
        const QJsonObject manifest = ReadManifest(out);
        QCOMPARE(manifest.value("picture").toObject().value("path").toString(), m_Clip);
        // The manifest keeps two counts apart: the length of the whole source, 24 in every row,
        // and the number of frames exported.
        QCOMPARE(manifest.value("video").toObject().value("frameCount").toInt(), 24);
        QCOMPARE(manifest.value("frames").toObject().value("count").toInt(), frames);
    }

    // A configuration whose page slices a video or a sequence exports it
    // as the option naming it would, with the page's own codec settings.
    void configurationNamesItsSource_data()
    {
        // The kind chooses the configuration to write; the options are what a user would type to
        // name the same source. In them %clip and %frames stand for paths filled in by the test.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("video") << "video" << QStringList{"--video", "%clip"};
        QTest::newRow("video, canvas") << "canvas video" << QStringList{"--canvas", "--video", "%clip"};
        QTest::newRow("sequence") << "sequence" << QStringList{"--sequence", "%frames"};
    }

    void configurationNamesItsSource()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, options);
        const QString frames = path(QStringLiteral("frames"));
        QDir().mkpath(frames);
        // The number is padded to five digits, giving shot_00001.png to shot_00003.png. Each
        // picture has the clip's size of 64 x 48, so the wall of two 32 x 48 outputs fits both
        // sources.
        for (int i = 1; i <= 3; ++i)
            TestSupport::SaveImage(frames, QStringLiteral("shot_%1.png").arg(i, 5, 10, QLatin1Char('0')),
                                   VideoClips::Frame(i, QSize(64, 48)));
        QJsonObject root;
        if (kind == QLatin1String("canvas video")) {
            // The two rectangles meet at x = 200, so the canvas is split into a left and a right
            // output without a gap or an overlap.
            root = CanvasRoot(m_Clip, QJsonArray{CanvasOutput(0, "left", QRect(0, 0, 200, 420)),
                                                 CanvasOutput(1, "right", QRect(200, 0, 200, 420))},
                              QJsonObject{{"SourceKind", "video"}, {"VideoCodec", "ffv1"}});
        } else {
            root = CoveringRoot(kind == QLatin1String("video") ? m_Clip : QDir(frames).filePath("shot_00001.png"),
                                {{"ScreenW", "2"}, {"ScreenH", "1"}, {"OutputW", "32"}, {"OutputH", "48"}});
            if (kind == QLatin1String("video")) {
                root.insert("SourceKind", "video");
                root.insert("VideoCodec", "ffv1");
                // An interval of 6 is stored so that the comparison also shows whether the page's
                // own value is used: the second run asks for the same 6 with --gop.
                root.insert("VideoKeyframeInterval", "6");
            } else {
                root.insert("SourceKind", "sequence");
                // A sequence is stored as its folder, while the picture given to CoveringRoot
                // above is the first file in it.
                root.insert("SequencePath", frames);
            }
        }
        const QString config = WriteConfiguration(path(QStringLiteral("source.dat")), root);
        const QString stored = path(QStringLiteral("stored"));
        const QString named = path(QStringLiteral("named"));
        QDir(stored).removeRecursively();
        QDir(named).removeRecursively();
        // The first run is told only which page to export, so source and codec must come from the
        // configuration. Options that do not start with --canvas get --covering.
        const Run own = RunExporter({options.first() == "--canvas" ? "--canvas" : "--covering", config, stored});
        QCOMPARE(own.err, QString());
        QCOMPARE(own.exitCode, 0);
        QStringList arguments;
        for (const QString& option : options)
            arguments.append(option == "%clip" ? m_Clip : option == "%frames" ? frames : option);
        // The second run spells out what the page stores. The canvas configuration holds no
        // interval, so its run is compared with --gop 25. A sequence takes no codec options here.
        if (kind != QLatin1String("sequence"))
            arguments << "--codec" << "ffv1" << "--gop" << (kind == QLatin1String("video") ? "6" : "25");
        const Run given = RunExporter(arguments + QStringList{config, named});
        QCOMPARE(given.err, QString());
        QCOMPARE(given.exitCode, 0);
        // Names are compared before contents because a mismatch here prints the names, while the
        // QVERIFY on the bytes can only say that something differs.
        QCOMPARE(Tree(stored), Tree(named));
        // Two empty folders would also be equal, so more than two files are required before the
        // comparison counts.
        QVERIFY(Tree(stored).size() > 2);
        // FFV1 and PNG files are the same frames, so the same bytes.
        QVERIFY(Contents(stored) == Contents(named));
    }

    // The command line's codec starts from its own quality; the page's
    // keyframes and sound stay unless given.
    void optionsOverTheStoredSettings()
    {
        // Each stored setting differs from what the run should end with or is looked up
        // afterwards: h264 has to give way to the command line, while the interval of 4 and the
        // first sound track have to survive it.
        QJsonObject root = CoveringRoot(m_Clip, {{"ScreenW", "2"}, {"ScreenH", "1"}, {"OutputW", "32"},
                                                 {"OutputH", "48"}, {"SourceKind", "video"}, {"VideoCodec", "h264"},
                                                 {"VideoCrf", "40"}, {"VideoKeyframeInterval", "4"},
                                                 {"VideoAudio", "first"}});
        const QString config = WriteConfiguration(path(QStringLiteral("stored.dat")), root);
        const QString out = path(QStringLiteral("over"));
        const Run run = RunExporter({"--codec", "prores", config, out});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // This configuration sets no OutputFilePrefix, so the outputs are named after the clip,
        // show.mkv, and the extension follows the codec given on the command line.
        const QString file = QDir(out).filePath("show_0_0.mov");
        const VideoClips::ReadBack back = VideoClips::Read(file);
        QCOMPARE(back.codec, QStringLiteral("prores"));
        QCOMPARE(back.audioCodecs, QStringList{"pcm_s16le"});
        const QJsonObject encoding =
            ReadManifest(out).value("files").toArray().first().toObject().value("encoding").toObject();
        // The interval is read from the manifest's entry for the first file, which records the
        // settings that file was encoded with.
        QCOMPARE(encoding.value("keyframeInterval").toInt(), 4);
    }

    // Refused before anything is read or made.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The text expected after the program's name and before the hint about --help; the test
        // adds both.
        QTest::addColumn<QString>("error");
        QTest::newRow("CRF and bit rate") << QStringList{"--video", "%clip", "--crf", "20", "--bitrate", "8M"}
                                          << "--crf and --bitrate cannot be given together.";
        QTest::newRow("CBR without a rate") << QStringList{"--video", "%clip", "--cbr"}
                                            << "--cbr needs --bitrate, the rate to hold.";
        // 52 is the first value past the range, so the row fails if the upper limit is off by one.
        QTest::newRow("CRF out of range") << QStringList{"--video", "%clip", "--crf", "52"}
                                          << "--crf takes a whole number from 0 to 51, not \"52\".";
        QTest::newRow("bit rate in words") << QStringList{"--video", "%clip", "--bitrate", "fast"}
                                           << "--bitrate takes a rate of 10 kbit/s or more, in bits per second or "
                                              "with k or M (8M, 25000k), not \"fast\".";
        QTest::newRow("no keyframes") << QStringList{"--video", "%clip", "--gop", "0"}
                                      << "--gop takes a whole number of frames from 1 to 100000, not \"0\".";
        QTest::newRow("audio unknown") << QStringList{"--video", "%clip", "--audio", "loud"}
                                       << "--audio takes none, first, all or file, not \"loud\".";
        QTest::newRow("codec unknown") << QStringList{"--video", "%clip", "--codec", "dnxhr"}
                                       << "The codec \"dnxhr\" is not one NV Slicora writes; it writes h264, hevc, "
                                          "prores, prores4444, hap, hapq, hapalpha, ffv1, png.";
        QTest::newRow("ProRes has no presets") << QStringList{"--video", "%clip", "--codec", "prores", "--preset", "slow"}
                                               << "The codec prores has no presets.";
        QTest::newRow("PNG carries no sound") << QStringList{"--video", "%clip", "--codec", "png", "--audio", "all"}
                                              << "A folder of PNG files carries no sound: the audio can only be none "
                                                 "with PNG files.";
        QTest::newRow("frames and time") << QStringList{"--video", "%clip", "--frames", "1-2", "--time", "0-1"}
                                         << "--frames and --time cannot be given together.";
        QTest::newRow("frames not frames") << QStringList{"--video", "%clip", "--frames", "one"}
                                           << "The frames \"one\" are not of the form FIRST-LAST (frame numbers from "
                                              "0, for example 0-299), FIRST- or N.";
        QTest::newRow("time not a time") << QStringList{"--video", "%clip", "--time", "soon"}
                                         << "--time: The time \"soon\" is not of the form START-END or START- "
                                            "(seconds such as 12.5, or [HH:]MM:SS.fraction).";
        // The message uses the long name although the short -i was given. The test makes no a.png,
        // so a complaint about a missing file would show that the conflict was found too late.
        QTest::newRow("video and an image") << QStringList{"--video", "%clip", "-i", "a.png"}
                                            << "--video applies to a video: it cannot be given with --image.";
        QTest::newRow("video and a sequence") << QStringList{"--video", "%clip", "--sequence", "frames"}
                                              << "--video applies to a video: it cannot be given with --sequence.";
        QTest::newRow("codec of patterns") << QStringList{"--pattern", "--codec", "hap"}
                                           << "--codec applies to a video: it cannot be given with --pattern.";
        QTest::newRow("resume of a video") << QStringList{"--video", "%clip", "--resume"}
                                           << "--resume needs --sequence: a video's outputs are written whole or "
                                              "not at all.";
        QTest::newRow("video twice") << QStringList{"--video", "%clip", "--video", "%clip"}
                                     << "--video may be given once.";
        // The configuration of this test names no source, so without --video there is nothing for
        // the codec to apply to.
        QTest::newRow("codec without a video") << QStringList{"--codec", "ffv1"}
                                               << "--codec needs a video: give one with --video, or a configuration "
                                                  "whose covering page slices one.";
        // With --canvas the message has to speak of the canvas page; the row before, without it,
        // gets the covering page.
        QTest::newRow("frames without a video") << QStringList{"--canvas", "--frames", "1-5"}
                                                << "--frames needs a video: give one with --video, or a "
                                                   "configuration whose canvas page slices one.";
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // A new folder for each row, so an existing out folder can only have been made by this
        // run.
        QTemporaryDir dir;
        const QString config = WriteConfiguration(dir.filePath("wall.dat"), CoveringRoot(QString()));
        for (QString& argument : arguments)
            argument.replace(QStringLiteral("%clip"), m_Clip);
        const Run run = RunExporter(arguments + QStringList{config, dir.filePath("out")});
        // Status 2 is kept for a wrong command line; refusals expects 4 or 1 for what is found out
        // later.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, QStringLiteral("slicora-export: %1\nTry 'slicora-export --help' for more information.\n")
                              .arg(error));
        QCOMPARE(run.out, QString());
        // Not even the folder may be made, which is stricter than refusals, where an empty one is
        // accepted.
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));
    }

    // What the video or the set-up does not allow: the status says which,
    // the message why, and no file is at a final name.
    void refusals_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<QStringList>("options");
        // 4 is expected when the video cannot be read, 1 when it can but this export of it is not
        // possible.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a video") << "notes.mkv" << QStringList() << 4
                                     << "slicora-export: %video: It is not a video file FFmpeg can read (Invalid data "
                                        "found when processing input).\n";
        QTest::newRow("no such video") << "gone.mkv" << QStringList() << 4
                                       << "slicora-export: %video: There is no such file.\n";
        // The width of 33 is odd while the height of 24 is even, so one bad side is enough. Both
        // outputs must be reported, not just the first. The test also takes --covering in the
        // options as its sign to write this size.
        QTest::newRow("odd outputs for h264") << "show.mkv" << QStringList{"--covering"} << 1
                                              << "slicora-export: %video: The output wall_0_0 is 33 x 24 pixels, but "
                                                 "h264 needs a width and height that are multiples of 2. Codecs that "
                                                 "take this size: prores4444, ffv1.\n"
                                                 "slicora-export: %video: The output wall_1_0 is 33 x 24 pixels, but "
                                                 "h264 needs a width and height that are multiples of 2. Codecs that "
                                                 "take this size: prores4444, ffv1.\n"
                                                 "slicora-export: %video: No video was written.\n";
        // The clip's last frame is 23, so a range from 30 holds none of its frames.
        QTest::newRow("range past the end") << "show.mkv" << QStringList{"--frames", "30-40"} << 1
                                            << "slicora-export: %video: The video %video has 24 frames (0 to 23): the "
                                               "range starts past its end.\n";
    }

    void refusals()
    {
        QFETCH(QString, video);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // Other names lie in this row's own folder: gone.mkv is never made, and notes.mkv gets a
        // line of text, so it exists but holds no video.
        QString clip = video == "show.mkv" ? m_Clip : dir.filePath(video);
        if (video == "notes.mkv") {
            QFile notes(clip);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("Cue 1: house lights down.\n");
        }
        const bool odd = options.contains("--covering");
        const QString config = WriteConfiguration(
            dir.filePath("wall.dat"),
            CoveringRoot(QString(), {{"ScreenW", "2"}, {"ScreenH", "1"}, {"OutputW", odd ? "33" : "32"},
                                     {"OutputH", odd ? "24" : "48"}, {"OutputFilePrefix", "wall"}}));
        const QString out = dir.filePath("out");
        const Run run = RunExporter(QStringList{"--video", clip} + options + QStringList{config, out});
        // Each %video is replaced, not just the first, since some messages name the clip more than
        // once.
        QCOMPARE(run.err, QString(error).replace(QStringLiteral("%video"), clip));
        QCOMPARE(run.exitCode, exitCode);
        // Tree lists hidden files too, so a temporary file left behind fails this as well. A
        // folder that was never made passes.
        QCOMPARE(Tree(out), QStringList());
    }

    // A real full disk (a small file system of a mount namespace of its
    // own): every output is given up, the report names each that failed
    // and why in the system's words, and no video is at its name.
    void fullDiskKeepsNoVideo()
    {
        // The same unshare options are tried on a command that does nothing. Systems may forbid
        // user namespaces to ordinary users, and then the test is skipped rather than failed.
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {"--user", "--map-root-user", "--mount", "true"});
        if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("mount namespaces are not available to this user");
        QTemporaryDir dir;
        VideoClips::Clip made;
        // Larger than the shared clip, so that its lossless outputs outgrow the 96k disk. The
        // frame count stays at the default of Clip, and the summary expected below relies on that
        // being 24.
        made.size = QSize(256, 192);
        const QString clip = dir.filePath("large.mkv");
        QCOMPARE(VideoClips::Make(clip, made), QString());
        const QString config = WriteConfiguration(
            dir.filePath("wall.dat"), CoveringRoot(QString(), {{"ScreenW", "2"}, {"ScreenH", "1"}, {"OutputW", "128"},
                                                               {"OutputH", "192"}, {"OutputFilePrefix", "wall"}}));
        const QString out = dir.filePath("small disk");
        // The folder must exist before the run because it is the mount point.
        QVERIFY(QDir().mkpath(out));
        ExporterProcess run;
        // After the script, sh takes the next argument as $0, here the output folder, and the rest
        // as "$@", the exporter's command. Passing the folder this way keeps the space in its name
        // intact. exec puts the exporter in the shell's place, so its exit code is the one seen.
        // The mount exists only in the run's namespace and goes away with it.
        run.startWrapped(QStringLiteral("unshare"),
                         {"--user", "--map-root-user", "--mount", "sh", "-c",
                          "mount -t tmpfs -o size=96k slicora \"$0\" && exec \"$@\"", out},
                         {"--video", clip, "--codec", "ffv1", config, out});
        const Run ended = run.finish();
        QCOMPARE(ended.exitCode, 1);
        const QStringList lines = ended.err.split('\n', Qt::SkipEmptyParts);
        // Two lines of heading and at least one file. Both outputs need not run out of space, so
        // the number of files is left open.
        QVERIFY2(lines.size() >= 3, qPrintable(ended.err));
        QCOMPARE(lines.at(0), QStringLiteral("slicora-export: %1: No video of this export was kept: its outputs are "
                                             "kept together or not at all, so that they hold the same frames.")
                                  .arg(clip));
        QCOMPARE(lines.at(1), QStringLiteral("slicora-export: %1: These files could not be written:").arg(clip));
        for (const QString& line : lines.mid(2, lines.size() - 2)) {
            // File lines are indented and carry no program name, unlike the two above them. The
            // .mkv ending comes from ffv1.
            QVERIFY2(line.startsWith(QStringLiteral("  ") + out + QStringLiteral("/wall_"))
                         && line.endsWith(QStringLiteral(".mkv: No space left on device")),
                     qPrintable(line));
        }
        QCOMPARE(ended.out, QStringLiteral("Sliced 0 of 24 frames: 0 files written into %1.\n").arg(out));
        QCOMPARE(Tree(out), QStringList());
    }

    // A stop signal while the outputs are encoded: every one is given up,
    // none is at its name, no temporary file is left, and the program ends
    // by the signal.
    void stopSignalKeepsNoVideo()
    {
        // The test keeps its own folder so that Temporaries and Tree see the files of this run
        // alone.
        QTemporaryDir dir;
        VideoClips::Clip made;
        made.size = QSize(320, 240);
        made.frames = 150;
        const QString clip = dir.filePath("long.mkv");
        QCOMPARE(VideoClips::Make(clip, made), QString());
        const QString config = WriteConfiguration(
            dir.filePath("wall.dat"),
            CoveringRoot(QString(), {{"ScreenW", "2"}, {"ScreenH", "1"}, {"OutputW", "160"}, {"OutputH", "240"}}));
        const QString out = dir.filePath("out");
        // On one processor and at the slowest preset the export lasts
        // seconds however loaded the machine is.
        ExporterProcess run;
        // taskset replaces itself with the exporter, so the signal sent later reaches the exporter
        // and not a wrapper.
        run.startWrapped(QStringLiteral("taskset"), {QStringLiteral("-c"), QString::number(FirstProcessor())},
                         {"--video", clip, "--codec", "hevc", "--preset", "veryslow", config, out});
        // One temporary file for each of the two outputs means that both have been started when
        // the signal is sent. Checking the state ends the wait if the exporter stops early, and
        // qWait runs the event loop, which QProcess needs to notice that.
        while (Temporaries(out).size() < 2 && run.state() == QProcess::Running)
            QTest::qWait(1);
        // Had the export finished first, the checks below would say nothing about a stop, so the
        // test fails with that reason.
        QVERIFY2(run.signalRunning(SIGTERM), "the export ended before it could be stopped");
        const Run ended = run.finish();
        // The program must end by the signal itself, not by an ordinary exit, so that a shell or
        // script that started it can tell it was stopped.
        QCOMPARE(ended.signal, int(SIGTERM));
        QCOMPARE(ended.err, QStringLiteral("slicora-export: %1: The export was cancelled. No file was written.\n").arg(clip));
        QCOMPARE(Tree(out), QStringList());
    }

    // Rates and levels past what most players take are told, and the files
    // are still written.
    void playerLimitsAreTold()
    {
        const QString out = path(QStringLiteral("limits"));
        // 30 Mbit/s is above the 25 named in the message, and --cbr asks for that rate to be held.
        const Run run = RunExporter({"--video", m_Clip, "--bitrate", "30M", "--cbr", m_Config, out});
        // Going past a player's limit is a warning, so the status stays 0 although the error
        // stream has text.
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        // One line for each output of the 2 x 1 wall, in the order wall_0_0, wall_1_0.
        QCOMPARE(lines.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString file = QDir(out).filePath(QStringLiteral("wall_%1_0.mp4").arg(i));
            // Both paths are given in one arg call, so a % sign in the first cannot be taken for
            // the place of the second. The rate between the start and the end of the line is left
            // unchecked.
            QVERIFY2(lines.at(i).startsWith(QStringLiteral("slicora-export: %1: %2: h264 at ").arg(m_Clip, file)), qPrintable(lines.at(i)));
            QVERIFY2(lines.at(i).endsWith(QStringLiteral(" Mbit/s passes the 25 Mbit/s most players of h264 take.")), qPrintable(lines.at(i)));
        }
        QVERIFY(QFileInfo::exists(QDir(out).filePath("wall_1_0.mp4")));
    }
};

// Supplies main, which runs the private slots in the order they are declared. The .moc include has
// to follow because a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestBatchVideo)
#include "tst_batchvideo.moc"

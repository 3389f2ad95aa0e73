// An export cut into tasks with slicora-export --shard and joined with
// --join: the frames each task takes, the joined files against one run's,
// and the pieces the join refuses.
#include "support/ConfigurationRoots.h"
#include "support/EngineVideoClips.h"
#include "support/ExporterProcess.h"

#include "engine/shard/ShardPlan.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestSupport::CoveringRoot;
using TestSupport::RunExporter;

// A file that is missing or is not a JSON object gives an empty object, so callers see absent
// members instead of an error.
QJsonObject ReadJson(const QString& i_Path)
{
    QFile file(i_Path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Hidden files are included so that temporary files, whose names start with a dot, show up as
// leftovers. The order by name lets two folders be compared as lists. Subfolders are not listed,
// and a folder that does not exist gives an empty list.
QStringList Files(const QString& i_Folder)
{
    return QDir(i_Folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The files of a folder but its manifest.
QStringList ClipFiles(const QString& i_Folder)
{
    QStringList files = Files(i_Folder);
    files.removeAll(QStringLiteral("manifest.json"));
    return files;
}

} // namespace

// The clip, the pictures and the configuration are made once and only read afterwards. The tests
// that export run the exporter as a process, the way a user would: exportArguments gives the
// source and codec, runTasks makes the pieces and a run with --join puts them together. They share
// one temporary folder, so each case writes to a subfolder of its own, mostly named after its data
// tag. The frame arithmetic and the parsing of --shard are tested directly on ShardPlan.
class ShardsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    // 23 frames in show.mkv. The outputs take their names from it, as in show_0_0 and show_1_0.
    QString m_Clip;
    QString m_Shots; // a folder of frames numbered 1 to 11
    // Two outputs side by side, so each task writes two pieces.
    QString m_Config;

    // Only builds the path; nothing is created by asking for it.
    QString path(const QString& i_Name) const { return m_Dir.filePath(i_Name); }

    // Gives the same arguments to the single run, the tasks and the checks, so that they differ
    // only in --shard and what goes with it. The value "sequence" is no codec: it chooses the
    // folder of pictures as the source.
    QStringList exportArguments(const QString& i_Codec) const
    {
        if (i_Codec == QLatin1String("sequence"))
            return {QStringLiteral("--sequence"), m_Shots};
        QStringList arguments{QStringLiteral("--video"), m_Clip, QStringLiteral("--codec"), i_Codec};
        // With --gop 5 the 23 frames have keyframes at 0, 5, 10, 15 and 20, and tasks are cut only
        // there. For png each frame is a file of its own, so no interval is given.
        if (i_Codec != QLatin1String("png"))
            arguments << QStringLiteral("--gop") << QStringLiteral("5");
        return arguments;
    }

    // Every task of i_Count into i_Folder, each of which must succeed.
    void runTasks(const QStringList& i_Arguments, int i_Count, const QString& i_Folder)
    {
        // The tasks run one after the other, numbered from 0. QVERIFY2 leaves only this function
        // when it fails, so a caller has to ask QTest::currentTestFailed() before it goes on to
        // the join.
        for (int i = 0; i < i_Count; ++i) {
            const auto run = RunExporter(QStringList{QStringLiteral("--shard"), QStringLiteral("%1/%2").arg(i).arg(i_Count)}
                                         + i_Arguments + QStringList{m_Config, i_Folder});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Dir.isValid());
        VideoClips::Clip clip;
        clip.size = QSize(80, 60);
        // Not a multiple of the interval of 5, so the last interval holds only the frames 20 to 22
        // and the short end is part of each test on this clip.
        clip.frames = 23;
        m_Clip = path(QStringLiteral("show.mkv"));
        // Make returns the problem as text, and an empty string when the clip was written.
        QCOMPARE(VideoClips::Make(m_Clip, clip), QString());
        m_Shots = path(QStringLiteral("shots"));
        QVERIFY(QDir().mkpath(m_Shots));
        for (int number = 1; number <= 11; ++number) {
            // The number is padded to four digits, giving shot_0001.png to shot_0011.png, so the
            // order by name is also the order by number.
            QVERIFY(VideoClips::Frame(number, QSize(80, 60))
                        .save(QDir(m_Shots).filePath(QStringLiteral("shot_%1.png").arg(number, 4, 10, QLatin1Char('0')))));
        }
        m_Config = path(QStringLiteral("wall.dat"));
        QFile file(m_Config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two outputs of 40 x 60 side by side make 80 x 60, the size of the clip and of the
        // pictures. The file is flushed when it goes out of scope at the end of this function,
        // before the first export reads it.
        file.write(QJsonDocument(CoveringRoot(QString(), {{"ScreenW", "2"}, {"ScreenH", "1"}, {"OutputW", "40"},
                                                          {"OutputH", "60"}}))
                       .toJson());
    }

    // Whole keyframe intervals are dealt out, never parts of one, because a piece has to start on
    // a keyframe. When they do not divide evenly, the first tasks take one more each.
    void taskFrames_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<int>("gop");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("expected"); // first+count of each task
        QTest::newRow("even") << qint64(100) << 25 << 4 << "0+25 25+25 50+25 75+25";
        // 100 frames in intervals of 10 are 10 intervals. Four tasks take 3, 3, 2 and 2 of them,
        // which is 30, 30, 20 and 20 frames.
        QTest::newRow("uneven intervals go to the first tasks") << qint64(100) << 10 << 4 << "0+30 30+30 60+20 80+20";
        // 23 frames make 5 intervals, the last of 3 frames. The tasks take 3 and 2 intervals: 15
        // frames, then 5 + 3 = 8.
        QTest::newRow("a short last interval") << qint64(23) << 5 << 2 << "0+15 15+8";
        // Only 5 intervals for 7 tasks, so the last two get an empty range. That is a valid
        // result, not an error.
        QTest::newRow("more tasks than intervals") << qint64(23) << 5 << 7 << "0+5 5+5 10+5 15+5 20+3 - -";
        QTest::newRow("one task") << qint64(7) << 25 << 1 << "0+7";
        QTest::newRow("every frame a keyframe") << qint64(5) << 1 << 2 << "0+3 3+2";
    }

    void taskFrames()
    {
        QFETCH(qint64, frames);
        QFETCH(int, gop);
        QFETCH(int, tasks);
        QFETCH(QString, expected);
        QStringList got;
        // The first frame that no task has taken yet. Each range that is not empty has to start
        // exactly here, which rules out gaps and overlaps.
        qint64 next = 0;
        for (int i = 0; i < tasks; ++i) {
            const ShardPlan::Frames range = ShardPlan::TaskFrames(frames, gop, {i, tasks});
            got.append(range.isEmpty() ? QStringLiteral("-") : QStringLiteral("%1+%2").arg(range.first).arg(range.count));
            // An empty range has no first or last frame to check and must not move next.
            if (range.isEmpty())
                continue;
            QCOMPARE(range.first, next); // every frame once, in order, each task starting on a keyframe
            QCOMPARE(range.first % gop, qint64(0));
            // TaskOf goes the other way, from a frame to its task. The last frame of a range is
            // the one that would fall to the next task if the two calculations disagreed by one.
            QCOMPARE(ShardPlan::TaskOf(range.last(), frames, gop, tasks), i);
            next = range.first + range.count;
        }
        // The ranges joined up without gaps, so ending at the frame count proves that the whole
        // clip was dealt out.
        QCOMPARE(next, frames);
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }

    // Covers the written form I/N and the word slurm, which takes the index and the count from the
    // environment.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("expected"); // "I/N", or the start of the problem
        QTest::newRow("I/N") << "2/4" << QStringList() << "2/4";
        QTest::newRow("slurm count") << "slurm" << QStringList{"SLURM_ARRAY_TASK_ID=3", "SLURM_ARRAY_TASK_COUNT=8"} << "3/8";
        // Without a task count the size comes from the bounds: 4 - 0 + 1 = 5 tasks, so index 1
        // becomes 1/5.
        QTest::newRow("slurm min and max") << "slurm"
                                           << QStringList{"SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_TASK_MIN=0",
                                                          "SLURM_ARRAY_TASK_MAX=4"}
                                           << "1/5";
        QTest::newRow("not an array task") << "slurm" << QStringList() << "--shard slurm: SLURM_ARRAY_TASK_ID";
        // Tasks are numbered from 0, so without a count an array that starts at 1 is refused
        // rather than shifted.
        QTest::newRow("array from 1") << "slurm"
                                      << QStringList{"SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_TASK_MIN=1",
                                                     "SLURM_ARRAY_TASK_MAX=4"}
                                      << "--shard slurm: the array's size";
        // With 4 tasks the last index is 3. The text is well formed, so the message repeats the
        // value; the negative and the worded value below fail as text and get the message on what
        // --shard takes.
        QTest::newRow("index past the count") << "4/4" << QStringList() << "--shard 4/4:";
        QTest::newRow("no tasks") << "0/0" << QStringList() << "--shard 0/0:";
        QTest::newRow("negative") << "-1/4" << QStringList() << "--shard takes";
        QTest::newRow("words") << "one/two" << QStringList() << "--shard takes";
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, environment);
        QFETCH(QString, expected);
        // Starts out empty instead of copying the system's environment, so running the tests
        // inside a Slurm job does not change the results.
        QProcessEnvironment env;
        // Cut at the first equals sign only; the rest, further equals signs included, is the
        // value.
        for (const QString& pair : environment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        ShardPlan::Task task;
        QString problem;
        const bool parsed = ShardPlan::Parse(text, env, &task, &problem);
        // A slash alone does not mark success, since the problem "--shard 4/4:" has one too. The
        // leading dashes tell the two apart.
        if (expected.contains(QLatin1Char('/')) && !expected.startsWith(QLatin1String("--"))) {
            QVERIFY2(parsed, qPrintable(problem));
            QCOMPARE(QStringLiteral("%1/%2").arg(task.index).arg(task.count), expected);
        } else {
            QVERIFY(!parsed);
            // Only the start is compared, so the rest of the message can be reworded without
            // touching the data.
            QVERIFY2(problem.startsWith(expected), qPrintable(problem));
        }
    }

    // Joined pieces hold exactly one run's frames, timestamps and keyframes,
    // and the manifest is one run's apart from the join's own facts.
    void joinedEqualsOneRun_data()
    {
        // An empty frames value exports the whole source; otherwise it is passed on with --frames.
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("frames");
        QTest::newRow("ffv1, 4 tasks") << "ffv1" << 4 << QString();
        // 23 frames at --gop 5 are 5 intervals, so 2 of the 7 tasks have nothing to cut. The join
        // still has to accept the set.
        QTest::newRow("ffv1, more tasks than keyframe intervals") << "ffv1" << 7 << QString();
        QTest::newRow("ffv1, a range") << "ffv1" << 3 << "3-19";
        QTest::newRow("hap, 2 tasks") << "hap" << 2 << QString();
        QTest::newRow("png sequence, 4 tasks") << "png" << 4 << QString();
        QTest::newRow("a sequence of pictures, 4 tasks") << "sequence" << 4 << QString();
        // There are only 11 pictures, so with 13 tasks at least two are left without a frame.
        QTest::newRow("a sequence of pictures, more tasks than frames") << "sequence" << 13 << QString();
        QTest::newRow("a sequence of pictures, a range") << "sequence" << 3 << "3-9";
    }

    void joinedEqualsOneRun()
    {
        QFETCH(QString, codec);
        QFETCH(int, tasks);
        QFETCH(QString, frames);
        // Makes a folder name from the data tag. The tags differ, so the rows keep apart in the
        // shared temporary folder.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString single = path(tag + QStringLiteral("-single"));
        const QString joined = path(tag + QStringLiteral("-joined"));
        QStringList arguments = exportArguments(codec);
        if (!frames.isEmpty())
            arguments << QStringLiteral("--frames") << frames;
        const auto one = RunExporter(arguments + QStringList{m_Config, single});
        QVERIFY2(one.exitCode == 0, qPrintable(one.err));
        runTasks(arguments, tasks, joined);
        // A failed check inside runTasks has only left runTasks. Going on would join an incomplete
        // set and hide the first error behind a second.
        if (QTest::currentTestFailed())
            return;
        const auto join = RunExporter({QStringLiteral("--join"), joined});
        QVERIFY2(join.exitCode == 0, qPrintable(join.err));
        // A clean join prints no warnings either, which the exit code alone would not show.
        QCOMPARE(join.err, QString());

        QJsonObject manifest = ReadJson(QDir(joined).filePath(QStringLiteral("manifest.json")));
        // The count is the number of tasks the export was cut into, those without frames included:
        // 7 in the row where only 5 had work.
        QVERIFY(manifest.value(QStringLiteral("joined")).toObject().value(QStringLiteral("tasks")).toInt() == tasks);
        // A single run has no such member. With it taken out, the rest of the two manifests has to
        // be equal member by member.
        manifest.remove(QStringLiteral("joined"));
        QCOMPARE(manifest, ReadJson(QDir(single).filePath(QStringLiteral("manifest.json"))));
        QCOMPARE(Files(joined), Files(single)); // no piece, piece manifest, lock or temporary file left
        // Pictures go into a folder for each output, which the list of top-level files does not
        // show. They are compared byte by byte, folder by folder.
        if (codec == QLatin1String("png") || codec == QLatin1String("sequence")) {
            const QStringList outputs = QDir(single).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            // One folder for each output of the configuration. Without this check, two exports
            // that wrote no folders would count as equal.
            QCOMPARE(outputs.size(), 2);
            QCOMPARE(QDir(joined).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), outputs);
            for (const QString& output : outputs) {
                const QStringList names = Files(QDir(single).filePath(output));
                QCOMPARE(Files(QDir(joined).filePath(output)), names);
                for (const QString& name : names) {
                    QFile a(QDir(single).filePath(output + QLatin1Char('/') + name));
                    QFile b(QDir(joined).filePath(output + QLatin1Char('/') + name));
                    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
                    // Compared with QVERIFY2 so that a failure names the file instead of printing
                    // the bytes of a picture.
                    QVERIFY2(a.readAll() == b.readAll(), qPrintable(name));
                }
            }
            return;
        }
        // The file lists were found equal above, so a name from the single run also stands for a
        // joined file.
        for (const QString& name : ClipFiles(single)) {
            const VideoClips::ReadBack a = VideoClips::Read(QDir(single).filePath(name));
            const VideoClips::ReadBack b = VideoClips::Read(QDir(joined).filePath(name));
            QCOMPARE(b.problem, QString());
            // What the files hold is compared, not their bytes: the times, keyframes and packet
            // data of the joined clip have to be those of one unbroken encode.
            QCOMPARE(b.frameTimes, a.frameTimes);
            QCOMPARE(b.keyframes, a.keyframes);
            QCOMPARE(b.packetBytes, a.packetBytes);
            QCOMPARE(b.codec, a.codec);
            QCOMPARE(b.size, a.size);
            const QVector<QImage> pictures = VideoClips::DecodedPictures(QDir(joined).filePath(name));
            // One picture for each packet time. A frame that could not be decoded where two pieces
            // meet would make the count fall short.
            QCOMPARE(pictures.size(), a.frameTimes.size());
            QVERIFY(pictures == VideoClips::DecodedPictures(QDir(single).filePath(name)));
        }
    }

    void refusedTasks_data()
    {
        QTest::addColumn<QStringList>("arguments"); // before CONFIG OUTDIR; "GAPS": a sequence that skips a number
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // GAPS and SHOTS stand for folders and are replaced by real paths in the test. This
        // refusal comes from the files found and exits with 4; the ones below come from the
        // options given and exit with 2.
        QTest::newRow("a sequence that skips numbers") << QStringList{"--sequence", "GAPS"} << 4
                                                       << "skips numbers (3 frames numbered 1 to 4)";
        QTest::newRow("with --resume") << QStringList{"--sequence", "SHOTS", "--resume"} << 2
                                       << "--shard cannot be given with --resume";
        QTest::newRow("a pattern") << QStringList{"--pattern"} << 2 << "cannot be given with --pattern or --image";
        // No source argument at all, which leaves the still picture of the configuration, and that
        // has no frames to divide.
        QTest::newRow("a still") << QStringList() << 2 << "--shard needs a video or a sequence";
    }

    // What cannot be cut into tasks is refused by each task, nothing written.
    void refusedTasks()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        const QString gaps = path(QStringLiteral("gaps"));
        // The rows share this folder, so only the first one to run fills it.
        if (!QDir(gaps).exists()) {
            QVERIFY(QDir().mkpath(gaps));
            // Number 3 is left out: 3 files numbered 1 to 4, as the expected message says.
            for (int number : {1, 2, 4})
                QVERIFY(VideoClips::Frame(number, QSize(80, 60)).save(QDir(gaps).filePath(QStringLiteral("gap_%1.png").arg(number))));
        }
        arguments.replaceInStrings(QStringLiteral("GAPS"), gaps);
        arguments.replaceInStrings(QStringLiteral("SHOTS"), m_Shots);
        const QString folder = path(QStringLiteral("refused-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        // Each task has to refuse on its own account, because on a farm neither sees the result of
        // the other.
        for (int i = 0; i < 2; ++i) {
            const auto run = RunExporter(QStringList{QStringLiteral("--shard"), QStringLiteral("%1/2").arg(i)} + arguments
                                         + QStringList{m_Config, folder});
            QCOMPARE(run.exitCode, exitCode);
            QVERIFY2(run.err.contains(said), qPrintable(run.err));
        }
        // Also holds when the folder was never created, since Files gives an empty list for it.
        QCOMPARE(Files(folder), QStringList());
    }

    void soundSurvivesTheJoin_data()
    {
        QTest::addColumn<QString>("audioCodec"); // the clip's
        QTest::addColumn<QString>("codec");      // the outputs'
        QTest::addColumn<QString>("refused");    // what a task says, or empty
        QTest::newRow("pcm copied into ffv1") << "pcm_s16le" << "ffv1" << QString();
        QTest::newRow("aac copied into hap") << "aac" << "hap" << QString();
        QTest::newRow("aac copied beside h264") << "aac" << "h264" << QString();
        // The MP4 files of h264 do not take this sound as it is, so it would have to be encoded.
        // The AAC row above is copied and passes with the same codec.
        QTest::newRow("pcm encoded as aac beside h264")
            << "pcm_s16le" << "h264" << "(pcm_s16le) would be encoded anew for the MP4 files of h264";
    }

    // The sound of 3 tasks joined is one run's: the same packets at the same
    // times. Sound that would be encoded in pieces is refused by each task.
    void soundSurvivesTheJoin()
    {
        QFETCH(QString, audioCodec);
        QFETCH(QString, codec);
        QFETCH(QString, refused);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        // Each row makes a clip of its own, because the sound codec under test is part of the
        // source file.
        VideoClips::Clip clip;
        clip.size = QSize(80, 60);
        clip.frames = 23;
        clip.audioCodec = audioCodec;
        const QString source = path(tag + QStringLiteral(".mkv"));
        QCOMPARE(VideoClips::Make(source, clip), QString());
        const QStringList arguments{QStringLiteral("--video"), source, QStringLiteral("--codec"), codec,
                                    QStringLiteral("--gop"), QStringLiteral("5"), QStringLiteral("--audio"),
                                    QStringLiteral("first")};
        const QString single = path(tag + QStringLiteral("-single"));
        const QString joined = path(tag + QStringLiteral("-joined"));
        // The refusal is expected from each of the three tasks, with --audio none named as a way
        // out, and no file may be left behind. No single run is made to compare with.
        if (!refused.isEmpty()) {
            for (int i = 0; i < 3; ++i) {
                const auto run = RunExporter(QStringList{QStringLiteral("--shard"), QStringLiteral("%1/3").arg(i)}
                                             + arguments + QStringList{m_Config, joined});
                QCOMPARE(run.exitCode, 1);
                QVERIFY2(run.err.contains(refused), qPrintable(run.err));
                QVERIFY2(run.err.contains(QStringLiteral("--audio none")), qPrintable(run.err));
            }
            QCOMPARE(Files(joined), QStringList());
            return;
        }
        const auto one = RunExporter(arguments + QStringList{m_Config, single});
        QVERIFY2(one.exitCode == 0, qPrintable(one.err));
        runTasks(arguments, 3, joined);
        // The checks in runTasks end only that function, so the failure has to be passed on here
        // before the join.
        if (QTest::currentTestFailed())
            return;
        const auto join = RunExporter({QStringLiteral("--join"), joined});
        QVERIFY2(join.exitCode == 0, qPrintable(join.err));

        for (const QString& name : ClipFiles(single)) {
            const VideoClips::ReadBack a = VideoClips::Read(QDir(single).filePath(name));
            const VideoClips::ReadBack b = VideoClips::Read(QDir(joined).filePath(name));
            QCOMPARE(b.problem, QString());
            // The single run has to have one sound track. If it had none, the comparisons below
            // would set two empty lists against each other and pass.
            QCOMPARE(a.audioCodecs.size(), 1);
            QCOMPARE(b.audioCodecs, a.audioCodecs);
            // Times and samples together show that no packet was lost, repeated or moved where the
            // pieces meet, at frames 10 and 20.
            QCOMPARE(b.audioTimes, a.audioTimes);
            QCOMPARE(b.audioSamples, a.audioSamples);
            QCOMPARE(b.frameTimes, a.frameTimes);
        }
    }

    // A piece missing, doubled or damaged is refused with its name and its
    // task, nothing at a final name and every piece kept; --check says the same.
    void joinRefuses_data()
    {
        // A command of a verb and one or two file names, separated by spaces. The second column is
        // what the join has to say, and it also names the task that the checks at the end use.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("named");
        // The number in a piece's name is its first frame. Three tasks over 5 intervals take 2, 2
        // and 1 of them: task 0 has frames 0 to 9, task 1 has 10 to 19 and task 2 has 20 to 22, so
        // the pieces are part-0, part-10 and part-20.
        QTest::newRow("piece removed") << "remove show_1_0.part-10.mkv" << "show_1_0.part-10.mkv of task 1/3 is missing";
        QTest::newRow("piece manifest removed") << "remove manifest.part-20.json"
                                                << "pieces of task 2/3 (frames 20 to 22) are missing";
        // No task starts at frame 15. The copy lies inside 10 to 19, so it is reported against
        // task 1/3.
        QTest::newRow("piece doubled") << "copy show_0_0.part-10.mkv show_0_0.part-15.mkv"
                                       << "show_0_0.part-15.mkv is listed in no task's manifest: it doubles or "
                                          "overlaps the frames of task 1/3";
        QTest::newRow("piece manifest doubled") << "copy manifest.part-10.json manifest.part-15.json"
                                                << "manifest.part-15.json overlaps the frames of task 1/3";
        QTest::newRow("piece damaged") << "damage show_0_0.part-20.mkv"
                                       << "show_0_0.part-20.mkv of task 2/3 is damaged";
        // Half of a JSON document no longer parses, so the file is there but tells nothing about
        // its pieces.
        QTest::newRow("piece manifest cut short") << "truncate manifest.part-0.json"
                                                  << "manifest.part-0.json of task 0/3 is incomplete or damaged";
    }

    void joinRefuses()
    {
        QFETCH(QString, damage);
        QFETCH(QString, named);
        // Each row damages its own set of pieces, so the sets are made anew in a folder named
        // after the row.
        const QString folder = path(QStringLiteral("refused-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QStringList arguments = exportArguments(QStringLiteral("ffv1"));
        runTasks(arguments, 3, folder);
        if (QTest::currentTestFailed())
            return;
        const QStringList words = damage.split(QLatin1Char(' '));
        const QDir dir(folder);
        const QString target = dir.filePath(words.at(1));
        if (words.at(0) == QLatin1String("remove")) {
            QVERIFY(QFile::remove(target));
        } else if (words.at(0) == QLatin1String("copy")) {
            QVERIFY(QFile::copy(target, dir.filePath(words.at(2))));
        } else {
            QFile file(target);
            // ReadWrite keeps the contents. Opening for writing alone would empty the file before
            // it could be cut or altered.
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (words.at(0) == QLatin1String("truncate")) {
                QVERIFY(file.resize(file.size() / 2));
            } else {
                QVERIFY(file.seek(file.size() / 2));
                // peek leaves the position where it is, so the write below goes over the same
                // byte. XOR with a value other than zero always changes it, and the file keeps its
                // size, so only a look at the contents can find the damage.
                const char byte = file.peek(1).at(0);
                file.write(QByteArray(1, char(byte ^ 0x5a)));
            }
        }
        // Taken after the damage and before the join. The same list afterwards shows that the
        // refused join removed no piece and added no file.
        const QStringList before = Files(folder);
        const auto join = RunExporter({QStringLiteral("--join"), folder});
        QCOMPARE(join.exitCode, 1);
        QVERIFY2(join.err.contains(named), qPrintable(join.err));
        // The message has to say that nothing was done, so a user knows the pieces are still there
        // to be completed.
        QVERIFY2(join.err.contains(QStringLiteral("Nothing was joined.")), qPrintable(join.err));
        QCOMPARE(Files(folder), before);

        // The task that makes the damaged pieces is found missing by --check; the others are whole.
        const QRegularExpressionMatch task = QRegularExpression(QStringLiteral("task (\\d)/3")).match(named);
        // The task number is read from the expected message, so a row added to the data has to
        // name its task as "task I/3".
        QVERIFY(task.hasMatch());
        if (words.at(0) == QLatin1String("copy"))
            return; // a doubled piece leaves every task's own pieces whole
        for (int i = 0; i < 3; ++i) {
            const auto check = RunExporter(QStringList{QStringLiteral("--shard"), QStringLiteral("%1/3").arg(i),
                                                       QStringLiteral("--check")}
                                           + arguments + QStringList{m_Config, folder});
            // For "task 2/3" the check of task 2 has to exit with 1 and those of tasks 0 and 1
            // with 0, so only the damaged task needs to run again.
            QCOMPARE(check.exitCode, i == task.captured(1).toInt() ? 1 : 0);
        }
    }

    // Running a task again replaces its own pieces only; the surplus task
    // says it has nothing to do; a check after the join finds the joined files.
    void taskRunAgainAndCheckAfterJoin()
    {
        const QString folder = path(QStringLiteral("again"));
        const QStringList arguments = exportArguments(QStringLiteral("ffv1"));
        // Two tasks take 15 and 8 frames, so the pieces are part-0 and part-15.
        runTasks(arguments, 2, folder);
        const QString other = QDir(folder).filePath(QStringLiteral("show_0_0.part-15.mkv"));
        // Task 0 runs again below. An unchanged time shows that the piece of task 1 was not
        // written anew, which its contents could not show, as they would be the same.
        const QDateTime otherTime = QFileInfo(other).lastModified();
        // An empty file named like a temporary one of the task that starts at frame 15, as if that
        // task were still running or had been stopped.
        QFile planted(QDir(folder).filePath(QStringLiteral(".slicora-part-15-abcdefghijkl.tmp")));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.close();
        const auto again = RunExporter(QStringList{QStringLiteral("--shard"), QStringLiteral("0/2")} + arguments
                                       + QStringList{m_Config, folder});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QCOMPARE(QFileInfo(other).lastModified(), otherTime);
        QVERIFY(planted.exists()); // another task's temporary file is left alone

        // The clip has 5 intervals, so the last of 10 tasks has no frames. It exits with 0,
        // because a job array larger than needed should not be reported as failed.
        const auto surplus = RunExporter(QStringList{QStringLiteral("--shard"), QStringLiteral("9/10")} + arguments
                                         + QStringList{m_Config, path(QStringLiteral("surplus"))});
        QCOMPARE(surplus.exitCode, 0);
        QVERIFY2(surplus.out.contains(QStringLiteral("Task 9/10 has no frames to cut")), qPrintable(surplus.out));

        const auto join = RunExporter({QStringLiteral("--join"), folder});
        QVERIFY2(join.exitCode == 0, qPrintable(join.err));
        QVERIFY(!planted.exists()); // the join clears what the tasks left
        // By now the piece of task 1 has been joined into the final files, and the check has to
        // accept those in its place.
        const auto check = RunExporter(QStringList{QStringLiteral("--shard"), QStringLiteral("1/2"),
                                                   QStringLiteral("--check")}
                                       + arguments + QStringList{m_Config, folder});
        QVERIFY2(check.exitCode == 0, qPrintable(check.err));
    }
};

// No GUI application is needed: the exports run in processes of their own, and the pictures here
// are only made, saved and compared.
QTEST_GUILESS_MAIN(ShardsTest)
#include "tst_shards.moc"

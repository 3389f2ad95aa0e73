// Files given to the window program on its command line: how each is told
// apart, and the real program opening them (with the probe plugin of
// probe/StartupProbe.cpp reporting what it then shows).
#include "engine/configuration/ConfigurationFile.h"
#include "shell/CommandLineFiles.h"
#include "support/EngineVideoClips.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one run of the program left behind, taken apart from its output by runProgram.
struct Run
{
    // Stays -1 if the program ran out of time or crashed, so a check for 0 covers these cases too.
    int exitCode = -1;
    // In the order in which they were reported, with their line breaks restored.
    QStringList messages;
    QMap<QString, QString> state; // "shown" and "<page>/<widget>"
    QString out;
    QString err;
};

// False also when fewer bytes were written than given. An existing file is replaced.
bool WriteFile(const QString& i_Path, const QByteArray& i_Bytes)
{
    QFile file(i_Path);
    return file.open(QIODevice::WriteOnly) && file.write(i_Bytes) == i_Bytes.size();
}

// The picture is encoded in memory, so that its bytes can also be written under a misleading name
// or passed on as the head of a file.
QByteArray PngBytes(int i_Width, int i_Height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TestSupport::MakePatternImage(i_Width, i_Height).save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Needed for the "kind" column of kindOf_data, whose values travel as QVariant.
Q_DECLARE_METATYPE(CommandLineFiles::FileKind)

class TestCommandLine : public QObject
{
    Q_OBJECT

private:
    // Filled once by initTestCase and then shared by all tests, which must leave the files in it
    // as they are. It is removed together with the test object.
    QTemporaryDir m_Dir;

    // Only joins the names; the file need not exist, and the rows about missing files rely on
    // that.
    QString path(const QString& i_Name) const { return m_Dir.filePath(i_Name); }

    // The program started in the test's folder, as a file manager or a shell
    // would start it, with settings of its own.
    Run runProgram(const QStringList& i_Arguments) const
    {
        // Starts from the surrounding environment, so that the program still finds its libraries,
        // and replaces just what would tie it to the user's desktop.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No display is needed with this platform, so the tests also run on a machine without one.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Settings go below the test's folder, so the user's own are neither read nor changed. The
        // runs of this test share this one folder.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(SLICORA_PROBE_PLUGINS));
        // Qt loads the plugins named here when the GUI application starts, so the program needs no
        // code of its own for the probe. The path set above tells Qt where to look.
        environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("slicorastartupprobe"));
        QProcess process;
        process.setProcessEnvironment(environment);
        // File names without a folder on the command line are looked up here, where the test files
        // are.
        process.setWorkingDirectory(m_Dir.path());
        process.start(QStringLiteral(SLICORA_PROGRAM), i_Arguments);
        Run run;
        // Also false if the program could not be started at all. The limit of two minutes keeps a
        // window left open from blocking the tests for ever.
        if (!process.waitForFinished(120000)) {
            process.kill();
            // Waits for the killed process to be gone, since a QProcess should not be destroyed
            // while its process still runs.
            process.waitForFinished();
            run.err = QStringLiteral("the program did not finish");
            return run;
        }
        // exitCode() means nothing after a crash, so -1 stands in for it.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        // The probe reports one "key=value" to a line. Lines are cut at the first "=", so a value
        // may contain more of them. A line without one, as in the help text, has index -1 and
        // becomes both key and value, which does no harm.
        for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const int equals = line.indexOf(QLatin1Char('='));
            const QString key = line.left(equals);
            const QString value = line.mid(equals + 1);
            // A message may come many times and keeps its order, so it goes into a list. Its line
            // breaks arrive as a backslash and an "n" to fit on one line. Other values keep these
            // two characters, and the expected video size is written that way.
            if (key == QLatin1String("message"))
                run.messages.append(QString(value).replace(QLatin1String("\\n"), QLatin1String("\n")));
            else
                run.state.insert(key, value);
        }
        return run;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_Dir.isValid());
        QVERIFY(QDir(m_Dir.path()).mkpath(QStringLiteral("runtime")));
        // The runtime folder has to belong to its user alone; Qt complains about one that others
        // can enter.
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The pictures differ in size, 40 x 10 and 30 x 20, so the size shown in the window tells
        // which of them was opened.
        QVERIFY(WriteFile(path(QStringLiteral("wide.png")), PngBytes(40, 10)));
        QVERIFY(WriteFile(path(QStringLiteral("tall.png")), PngBytes(30, 20)));
        // A picture under a configuration's name is still a picture.
        QVERIFY(WriteFile(path(QStringLiteral("picture.dat")), PngBytes(30, 20)));
        QVERIFY(WriteFile(path(QStringLiteral("broken.png")), "just some text, no picture\n"));
        // Under a configuration's name, anything but a picture is a
        // configuration, to be refused as one.
        QVERIFY(WriteFile(path(QStringLiteral("text.dat")), "just some text, no picture\n"));
        // Valid JSON that even contains "Version", but an array at the top where a configuration
        // has an object.
        QVERIFY(WriteFile(path(QStringLiteral("list.dat")), "[{\"Version\": \"1.0\"}]\n"));
        QVERIFY(WriteFile(path(QStringLiteral("empty.dat")), QByteArray()));

        // Three columns, unlike the single one a fresh page shows, so the column count proves that
        // the configuration was read.
        const QJsonObject setup{{"Version", "1.0"},
                                {"PicturePath", path(QStringLiteral("wide.png"))},
                                {"ScreenW", "3"},
                                {"ScreenH", "2"}};
        // As a script may write it for slicora-export: the covering page's
        // members only, "Version" among them.
        const QByteArray text = QJsonDocument(setup).toJson();
        // The same bytes under three names. QJsonObject keeps its keys sorted, so "Version" is
        // written last and the text is not known as a configuration by its head. The ".dat" files
        // count as one by name, while "script.json" does not.
        QVERIFY(WriteFile(path(QStringLiteral("show.dat")), text));
        QVERIFY(WriteFile(path(QStringLiteral("other.dat")), text));
        QVERIFY(WriteFile(path(QStringLiteral("script.json")), text));
        // As the window saves it, both pages.
        QJsonObject saved = setup;
        // "CanvasPage" sorts before the other keys here and is enough to know the file by its
        // content, whatever its ending.
        saved.insert(QStringLiteral("CanvasPage"), QJsonObject());
        QVERIFY(WriteFile(path(QStringLiteral("show.setup")), QJsonDocument(saved).toJson()));

        // Past the size a configuration may have, without writing it all.
        QVERIFY(WriteFile(path(QStringLiteral("huge.dat")), text));
        // The text at its start is a good configuration and the rest is filler, so the file can be
        // refused for its size alone.
        QVERIFY(QFile::resize(path(QStringLiteral("huge.dat")), 17 * 1024 * 1024));

        // Videos: by content whatever their names, sound only, and text
        // under a video's name.
        VideoClips::Clip clip;
        // Make returns an empty string on success and otherwise the reason, which the comparison
        // then prints.
        QCOMPARE(VideoClips::Make(path(QStringLiteral("clip.mkv")), clip), QString());
        QCOMPARE(VideoClips::Make(path(QStringLiteral("clip.bin")), clip), QString());
        VideoClips::Clip sound;
        // Without a video codec the clip has sound only.
        sound.codec.clear();
        sound.container = QStringLiteral("wav");
        sound.audioCodec = QStringLiteral("pcm_s16le");
        QCOMPARE(VideoClips::Make(path(QStringLiteral("sound.wav")), sound), QString());
        QVERIFY(WriteFile(path(QStringLiteral("notes.mp4")), "just some text, no video\n"));
    }

    void kindOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<CommandLineFiles::FileKind>("kind");
        using Kind = CommandLineFiles::FileKind;
        // "show.dat" is told by its name, since the head of its text would not do.
        QTest::addRow("configuration") << "show.dat" << Kind::Configuration;
        QTest::addRow("picture") << "tall.png" << Kind::Picture;
        QTest::addRow("picture by content") << "picture.dat" << Kind::Picture;
        // A file that cannot be read as anything keeps the kind its name suggests, so the page
        // meant for it can report the error.
        QTest::addRow("text under a picture's name") << "broken.png" << Kind::Picture;
        QTest::addRow("missing picture") << "missing.png" << Kind::Picture;
        // Picture is the kind left over when neither content nor name says anything.
        QTest::addRow("missing, no ending") << "missing" << Kind::Picture;
        QTest::addRow("video") << "clip.mkv" << Kind::Video;
        QTest::addRow("video by content") << "clip.bin" << Kind::Video;
        // Sound alone is still media to FFmpeg, so the file goes the way of a video.
        QTest::addRow("sound only") << "sound.wav" << Kind::Video;
        QTest::addRow("text under a video's name") << "notes.mp4" << Kind::Video;
        // The ending is compared without regard to case.
        QTest::addRow("missing video") << "missing.MOV" << Kind::Video;
    }

    // A picture is told first, as an image reader knows it (FFmpeg reads
    // pictures too); then what FFmpeg takes for media; then the name.
    void kindOf()
    {
        QFETCH(QString, name);
        // QTEST compares the result with the "kind" column of the current row.
        QTEST(CommandLineFiles::KindOf(path(name)), "kind");
    }

    // One picture or one video opens into the page, whichever comes first.
    void planTakesOnePictureOrVideo_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QStringList>("notOpened");
        // The configuration does not compete with the video: it is missing from the files not
        // opened. The other rows show that a picture and a video do compete for one place.
        QTest::addRow("video") << QStringList{"show.dat", "clip.mkv"} << QString() << "clip.mkv" << QStringList();
        QTest::addRow("video first") << QStringList{"clip.mkv", "tall.png", "clip.bin"} << QString() << "clip.mkv"
                                     << QStringList{"tall.png", "clip.bin"};
        QTest::addRow("picture first") << QStringList{"tall.png", "clip.mkv"} << "tall.png" << QString()
                                       << QStringList{"clip.mkv"};
    }
    void planTakesOnePictureOrVideo()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, picture);
        QFETCH(QString, video);
        QFETCH(QStringList, notOpened);
        QStringList given;
        for (const QString& name : qAsConst(files))
            given.append(path(name));
        const CommandLineFiles::Plan plan = CommandLineFiles::PlanOpening(given);
        // An empty name stays empty, because path() would turn it into the test's folder.
        QCOMPARE(plan.picture, picture.isEmpty() ? picture : path(picture));
        QCOMPARE(plan.video, video.isEmpty() ? video : path(video));
        QStringList expected;
        for (const QString& name : qAsConst(notOpened))
            expected.append(path(name));
        // The files left over are expected in the order in which they were given.
        QCOMPARE(plan.notOpened, expected);
    }

    void configurationHead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("configuration");
        // The text breaks off in the middle of an object and is still accepted, so the head is
        // judged without parsing it as whole JSON. "CanvasPage" may come after other members.
        QTest::addRow("saved by the window") << QByteArray("{\n    \"BackgroundColor\": \"#ffffff\",\n"
                                                           "    \"CanvasPage\": {\n") << true;
        QTest::addRow("version first") << QByteArray("{\"Version\":\"1.0\"}") << true;
        // White space is allowed before the brace, before the key and before the colon.
        QTest::addRow("version first, spaced") << QByteArray(" \r\n{ \t\"Version\" : 1") << true;
        QTest::addRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"Version\": \"1.0\"}") << true;
        QTest::addRow("canvas page only") << QByteArray("{\"CanvasPage\" :{}}") << true;
        // "Version" is too common a word to count anywhere, so it must be the first member, while
        // "CanvasPage" may stand further on.
        QTest::addRow("version not first") << QByteArray("{\"a\": 1, \"Version\": \"1.0\"}") << false;
        // The word has to be a key, with a colon after it; as a value it proves nothing. The next
        // row asks the same of "Version".
        QTest::addRow("canvas page as a value") << QByteArray("{\"a\": \"CanvasPage\"}") << false;
        QTest::addRow("version as a value") << QByteArray("{\"Version\"]") << false;
        QTest::addRow("other JSON") << QByteArray("{\"name\": \"a show\"}") << false;
        QTest::addRow("JSON array") << QByteArray("[{\"Version\": \"1.0\"}]") << false;
        QTest::addRow("empty") << QByteArray() << false;
        QTest::addRow("PNG") << PngBytes(4, 4) << false;
        QTest::addRow("SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>") << false;
    }

    void configurationHead()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, configuration);
        QCOMPARE(CommandLineFiles::IsConfigurationHead(head), configuration);
    }

    void planOpening_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QStringList>("notOpened");
        QTest::addRow("none") << QStringList() << QString() << QString() << QStringList();
        QTest::addRow("configuration") << QStringList{"show.dat"} << "show.dat" << QString() << QStringList();
        // Names do not mislead here: "picture.dat" is a picture by its bytes, and "show.setup" a
        // configuration by its head.
        QTest::addRow("by content") << QStringList{"picture.dat", "show.setup"} << "show.setup" << "picture.dat"
                                    << QStringList();
        QTest::addRow("picture first") << QStringList{"tall.png", "show.dat"} << "show.dat" << "tall.png"
                                       << QStringList();
        // The first file of each kind is taken. Later ones are left over, in the order given.
        QTest::addRow("several") << QStringList{"wide.png", "show.dat", "tall.png", "other.dat"} << "show.dat"
                                 << "wide.png" << QStringList{"tall.png", "other.dat"};
        // Its "Version" comes last, after "PicturePath", "ScreenH" and "ScreenW", so "script.json"
        // is not recognised and takes the place of the picture.
        QTest::addRow("covering members only") << QStringList{"script.json", "show.dat"} << "show.dat"
                                               << "script.json" << QStringList();
        // With nothing to read, the names decide. "missing.DAT" is a configuration, and of the two
        // others, both pictures, the first is taken.
        QTest::addRow("missing") << QStringList{"missing.png", "missing.DAT", "missing"} << "missing.DAT"
                                 << "missing.png" << QStringList{"missing"};
        // A folder counts as a picture like anything unknown, and is left for the page to refuse.
        QTest::addRow("a folder") << QStringList{"config"} << QString() << "config" << QStringList();
        // An empty argument is dropped before names are made absolute, or it would become the
        // folder itself.
        QTest::addRow("empty argument") << QStringList{QString(), "tall.png"} << QString() << "tall.png"
                                        << QStringList();
        QTest::addRow("text under a configuration's name")
            << QStringList{"broken.png", "text.dat"} << "text.dat" << "broken.png" << QStringList();
        QTest::addRow("JSON array under a configuration's name")
            << QStringList{"list.dat"} << "list.dat" << QString() << QStringList();
        QTest::addRow("empty under a configuration's name")
            << QStringList{"empty.dat"} << "empty.dat" << QString() << QStringList();
    }

    // Relative names are made absolute, as the dialogs give them.
    void planOpening()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, configuration);
        QFETCH(QString, picture);
        QFETCH(QStringList, notOpened);
        // The folder may already be there from a run of the program; mkpath succeeds in that case
        // too.
        QVERIFY(QDir(m_Dir.path()).mkpath(QStringLiteral("config")));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_Dir.path()));
        const CommandLineFiles::Plan plan = CommandLineFiles::PlanOpening(files);
        // The current folder belongs to the whole process, so it is put back right after the call,
        // before a failing comparison can leave the function.
        QVERIFY(QDir::setCurrent(previous));
        // Empty stands for "none" in the table and must stay empty.
        const auto absolute = [this](const QString& i_Name) { return i_Name.isEmpty() ? i_Name : path(i_Name); };
        QCOMPARE(plan.configuration, absolute(configuration));
        QCOMPARE(plan.picture, absolute(picture));
        QStringList expected;
        for (const QString& name : qAsConst(notOpened))
            expected.append(absolute(name));
        QCOMPARE(plan.notOpened, expected);
    }

    void programOpensFiles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("messages"); // $DIR stands for the test's folder
        QTest::addColumn<QString>("imageSize");
        QTest::addColumn<int>("screenColumns");

        const QString notPicture = QStringLiteral("Error while loading image file in Covering menu.");
        // "0 x 0" and one column are what the page shows when nothing was loaded. Rows for refused
        // files expect the same, which shows that a failure changes nothing.
        QTest::addRow("nothing") << QStringList() << QStringList() << "0 x 0" << 1;
        QTest::addRow("configuration") << QStringList{"show.dat"} << QStringList() << "40 x 10" << 3;
        QTest::addRow("configuration by content") << QStringList{"show.setup"} << QStringList() << "40 x 10" << 3;
        QTest::addRow("picture") << QStringList{"tall.png"} << QStringList() << "30 x 20" << 1;
        QTest::addRow("picture by content") << QStringList{"picture.dat"} << QStringList() << "30 x 20" << 1;
        // The picture comes first on the command line and still wins, so the configuration must be
        // loaded before it. The three columns show that the rest of the configuration is kept.
        QTest::addRow("picture replaces the configuration's")
            << QStringList{"tall.png", "show.dat"} << QStringList() << "30 x 20" << 3;
        // Qt takes its own options out of the arguments, so neither "-style" nor "fusion" may be
        // counted as a file.
        QTest::addRow("Qt's own arguments")
            << QStringList{"-style", "fusion", "tall.png"} << QStringList() << "30 x 20" << 1;
        QTest::addRow("bad picture") << QStringList{"broken.png"} << QStringList{notPicture} << "0 x 0" << 1;
        QTest::addRow("missing picture") << QStringList{"missing.png"} << QStringList{notPicture} << "0 x 0" << 1;
        QTest::addRow("missing configuration")
            << QStringList{"missing.dat"}
            << QStringList{"The configuration file $DIR/missing.dat could not be opened."} << "0 x 0" << 1;
        QTest::addRow("configuration too large")
            << QStringList{"huge.dat"}
            << QStringList{"The file $DIR/huge.dat is too large to be a configuration file; nothing was loaded."}
            << "0 x 0" << 1;
        // The words "Load configuration..." has for the same file.
        for (const char* name : {"text.dat", "list.dat"}) {
            // The expected text is asked of the reader itself, so the row checks that the program
            // passes on the same words without repeating them here. The text holds the real path,
            // so there is no $DIR to replace.
            QJsonObject root;
            QString refused;
            QCOMPARE(ConfigurationFile::ReadFile(path(QLatin1String(name)), &root, &refused),
                     ConfigurationFile::ReadStatus::NotAnObject);
            QVERIFY2(refused.contains(QStringLiteral("is not a configuration file")), qPrintable(refused));
            QTest::addRow("not a configuration: %s", name) << QStringList{name} << QStringList{refused} << "0 x 0" << 1;
        }
        // The label has two lines. The doubled backslash is the escaped line break, as it stands
        // in the probe's report.
        QTest::addRow("video") << QStringList{"clip.mkv"} << QStringList() << "64 x 48\\n25 fps, 24 frames" << 1;
        QTest::addRow("video replaces the configuration's picture")
            << QStringList{"clip.bin", "show.dat"} << QStringList() << "64 x 48\\n25 fps, 24 frames" << 3;
        QTest::addRow("bad video") << QStringList{"notes.mp4"} << QStringList{"The video could not be loaded."}
                                   << "0 x 0" << 1;
        // "broken.png" is left over and never tried, so its loading error must not appear beside
        // this one message.
        QTest::addRow("several")
            << QStringList{"show.dat", "tall.png", "broken.png", "other.dat"}
            << QStringList{"One configuration and one picture or video are opened at a time; these files were not "
                           "opened:\n$DIR/broken.png\n$DIR/other.dat"}
            << "30 x 20" << 3;
    }

    void programOpensFiles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, messages);
        QFETCH(QString, imageSize);
        QFETCH(int, screenColumns);

        const Run run = runProgram(arguments);
        // A file that cannot be opened is no reason to fail: the program still has to end with 0
        // in every row.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QStringList expected;
        for (const QString& message : qAsConst(messages))
            expected.append(QString(message).replace(QLatin1String("$DIR"), m_Dir.path()));
        // The whole list is compared, so a message too many fails the test as well as a missing
        // one.
        QCOMPARE(run.messages, expected);
        QCOMPARE(run.state.value(QStringLiteral("shown")), QStringLiteral("PAGE_COVERING_OPTION"));
        QCOMPARE(run.state.value(QStringLiteral("PAGE_COVERING_OPTION/labelImageSize")), imageSize);
        // The probe's values are all text, so the number is turned into text for the comparison.
        QCOMPARE(run.state.value(QStringLiteral("PAGE_COVERING_OPTION/spinBoxScreenW")),
                 QString::number(screenColumns));
    }

    // The title names the configuration opened; a picture opened after it
    // is a change not saved in it.
    void programTitle_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::addRow("nothing") << QStringList() << "NV Slicora";
        // Opening a configuration alone leaves nothing to save, so there is no star.
        QTest::addRow("configuration") << QStringList{"show.dat"} << "show.dat - NV Slicora";
        // Without a configuration the star follows the program's name, as there is no file name to
        // mark. In the next row it follows the file's name.
        QTest::addRow("picture") << QStringList{"tall.png"} << "NV Slicora*";
        QTest::addRow("configuration and picture") << QStringList{"tall.png", "show.dat"} << "show.dat* - NV Slicora";
        // A configuration that failed to open must not be named in the title, nor count as a
        // change.
        QTest::addRow("missing configuration") << QStringList{"missing.dat"} << "NV Slicora";
    }

    void programTitle()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        const Run run = runProgram(arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.state.value(QStringLiteral("title")), title);
    }

    void helpNamesTheFiles()
    {
        const Run run = runProgram({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("[FILE...]")), qPrintable(run.out));
        // Help text lines without "=" also land in the state, under their own text as key, so it
        // is the "shown" entry that is asked for and not whether the state is empty.
        QVERIFY(run.state.value(QStringLiteral("shown")).isEmpty()); // no window
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"

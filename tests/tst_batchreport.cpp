/*
 * Tests what the batch exporter says about its work: the progress text, the listing on a terminal,
 * the JSON report, the version line and the shell completions. The progress text is asked for
 * directly; the other tests start the exporter or a shell and read its output. For a run that
 * slices, the expected file names come from the manifest.json it left behind and the sizes from
 * the files on disk, so the report is held against the results. Helpers write the picture before
 * the configuration that names it, and both before the exporter starts.
 */
#include "BuildSettings.h"
#include "cli/BatchReport.h"
#include "support/ConfigurationRoots.h"
#include "support/ExporterProcess.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using BatchExport::BatchReport;
using TestSupport::ExporterProcess;
using TestSupport::ExporterRun;
using TestSupport::RunExporter;

namespace {

QString Native(const QString& i_Path)
{
    return QDir::toNativeSeparators(i_Path);
}

// Gives back i_Path so that it can go straight into an argument list, or a null string where the
// file could not be opened or written. The file is closed on return and so is complete for the
// process that reads it.
QString WriteConfiguration(const QString& i_Path, const QJsonObject& i_Root)
{
    QFile file(i_Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(i_Root).toJson()) <= 0)
        return QString();
    return i_Path;
}

// A covering set-up of 2 x 2 outputs over stage.png in i_Dir.
QString StageConfiguration(const QTemporaryDir& i_Dir)
{
    const QString picture =
        TestSupport::SaveImage(i_Dir.path(), QStringLiteral("stage.png"), TestSupport::MakePatternImage(80, 60));
    return WriteConfiguration(i_Dir.filePath(QStringLiteral("wall.dat")), TestSupport::CoveringRoot(picture));
}

// The images manifest.json in i_Folder lists, as paths, in its order.
QStringList ManifestFiles(const QString& i_Folder)
{
    // A manifest that is missing or does not parse gives an empty list, so callers compare its
    // size or contents with what they expect.
    QFile file(QDir(i_Folder).filePath(QStringLiteral("manifest.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll()).object().value("files").toArray())
        paths.append(QDir(i_Folder).filePath(entry.toObject().value("name").toString()));
    return paths;
}

QStringList Texts(const QJsonArray& i_Array)
{
    QStringList texts;
    for (const QJsonValue& value : i_Array)
        texts.append(value.toString());
    return texts;
}

// Runs i_Script in a shell i_Shell without its start-up files; its output,
// or a null string where the shell could not run it.
QString RunShell(const QString& i_Shell, const QString& i_Script)
{
    QProcess shell;
    // Each shell has its own switch for this, and a name other than zsh gets the one of bash. It
    // keeps a user's own completions out of the result.
    shell.start(i_Shell, {i_Shell == QLatin1String("zsh") ? QStringLiteral("-f") : QStringLiteral("--norc"),
                          QStringLiteral("-c"), i_Script});
    // False both for a shell that did not start and for one still running after a minute. The
    // second wait reaps the killed process before its QProcess is destroyed.
    if (!shell.waitForFinished(60000)) {
        shell.kill();
        shell.waitForFinished();
        return QString();
    }
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return QString();
    return QString::fromUtf8(shell.readAllStandardOutput());
}

} // namespace

class TestBatchReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Row values must have exactly the type of their column, hence the qint64 around plain
    // numbers.
    void filesText_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        // With no file done there is no rate to reckon with, so neither size nor time left is
        // shown, although 900 ms have passed.
        QTest::addRow("nothing done yet") << 0 << 32 << qint64(0) << qint64(900) << "0 / 32 files";
        // 1800 ms for 12 files is 150 ms a file; the 20 files left need 3000 ms, shown as 0:03.
        QTest::addRow("the rate so far") << 12 << 32 << qint64(1400000000) << qint64(1800)
                                         << "12 / 32 files, 1.4 GB written, 0:03 left";
        // One file took 1500 ms and one is left, so 1.5 s becomes 0:02.
        QTest::addRow("a part of a second left rounds up") << 1 << 2 << qint64(2500) << qint64(1500)
                                                           << "1 / 2 files, 2.5 kB written, 0:02 left";
        // 414 s a file with 9 files left is 3726 s: 1 hour, 2 minutes and 6 seconds.
        QTest::addRow("an hour and more") << 1 << 10 << qint64(999) << qint64(1000 * 414)
                                          << "1 / 10 files, 999 bytes written, 1:02:06 left";
        QTest::addRow("all done: nothing left") << 4 << 4 << qint64(5200000) << qint64(40000)
                                                << "4 / 4 files, 5.2 MB written";
    }

    void filesText()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(qint64, bytes);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, text);
        QCOMPARE(BatchReport::FilesText(done, total, bytes, elapsedMs), text);
    }

    // On a terminal each file is listed once it is in place, and the count
    // of files is drawn after it, before the next one comes.
    void filesAreListedAsTheyComeOnATerminal()
    {
        QTemporaryDir dir;
        const QString config = StageConfiguration(dir);
        const QString out = dir.filePath(QStringLiteral("out"));
        ExporterProcess process(true, true);
        process.start({config, out});
        const ExporterRun run = process.finish();
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString());

        // The terminal ends each line with a carriage return too.
        const QString shown = run.err;
        const QStringList files = ManifestFiles(out);
        QCOMPARE(files.size(), 4);
        qint64 bytes = 0;
        // Moves only forward: each search starts behind the line found before it, so a file listed
        // out of the manifest's order is not found.
        int at = 0;
        for (int i = 0; i < files.size(); ++i) {
            const QString line = Native(files.at(i)) + QStringLiteral("\r\n");
            at = shown.indexOf(line, at);
            QVERIFY2(at >= 0, qPrintable(files.at(i) + QStringLiteral(" is not listed in order in:\n") + shown));
            at += line.size();
            bytes += QFileInfo(files.at(i)).size();
            // The count may already be ahead of the file just listed: after the second file, 2 to
            // 4 are accepted. Leaving out the carriage return keeps the match within one drawing
            // of the count.
            const QRegularExpression count(QStringLiteral("\\[1/1\\] stage\\.png: [%1-4] / 4 files, [^\r]* written")
                                               .arg(i + 1));
            const QRegularExpressionMatch drawn = count.match(shown, at);
            QVERIFY2(drawn.hasMatch(), qPrintable(QStringLiteral("no count after ") + files.at(i) + ":\n" + shown));
            // Between two files the count has to begin before the next file's line. After the last
            // one its text is known exactly: the sizes summed so far, in powers of 1000 with one
            // decimal, and no time left.
            if (i + 1 < files.size())
                QVERIFY2(drawn.capturedStart() < shown.indexOf(Native(files.at(i + 1)), at), qPrintable(shown));
            else
                QCOMPARE(drawn.captured(), QStringLiteral("[1/1] stage.png: 4 / 4 files, %1 written")
                                               .arg(QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat)));
        }
        // The manifest is listed after the images and counts as a file: 4 images and 1 manifest
        // make 5.
        const QString rest = QStringLiteral("%1\r\nSliced 1 of 1 picture: 5 files written into %2.\r\n")
                                 .arg(Native(QDir(out).filePath("manifest.json")), Native(out));
        QVERIFY2(shown.indexOf(rest, at) > 0, qPrintable(shown));
    }

    // --json: one object on one line of standard output and nothing else
    // there; the problems still on standard error, and in the object.
    void jsonReport_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addRow("one picture") << "picture" << 0;
        QTest::addRow("two pictures") << "pictures" << 0;
        QTest::addRow("an output that cannot be written") << "failed" << 1;
        QTest::addRow("a sequence") << "sequence" << 0;
        QTest::addRow("a configuration that cannot be read") << "configuration" << 3;
        QTest::addRow("a wrong command line") << "usage" << 2;
    }

    void jsonReport()
    {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString config = StageConfiguration(dir);
        const QString out = dir.filePath(QStringLiteral("out"));
        QStringList arguments{"--json", config, out};
        // One folder for each source expected in the report, in its order. A single source writes
        // into out itself; two pictures get a subfolder each, named after the picture without its
        // suffix.
        QStringList folders{out};
        if (kind == "pictures") {
            const QString other =
                TestSupport::SaveImage(dir.path(), QStringLiteral("act1.png"), TestSupport::MakePatternImage(80, 60));
            arguments = QStringList{"--json", "-i", dir.filePath("stage.png"), "-i", other, config, out};
            folders = QStringList{QDir(out).filePath("stage"), QDir(out).filePath("act1")};
        } else if (kind == "failed") {
            // A folder under the name of one output blocks just that file. Unlike withdrawn
            // permissions, this also holds for a run as root. It creates out as well.
            QVERIFY(QDir().mkpath(QDir(out).filePath("stage_1_0.png")));
        } else if (kind == "sequence") {
            const QString frames = dir.filePath(QStringLiteral("frames"));
            QVERIFY(QDir().mkpath(frames));
            for (int number = 1; number <= 3; ++number)
                TestSupport::SaveImage(frames, QStringLiteral("f%1.png").arg(number), TestSupport::MakePatternImage(80, 60));
            arguments = QStringList{"--json", "--sequence", frames, config, out};
        } else if (kind == "configuration") {
            arguments = QStringList{"--json", dir.filePath("missing.dat"), out};
        } else if (kind == "usage") {
            arguments = QStringList{"--json", "--quality", "7", config, out};
        }
        const ExporterRun run = RunExporter(arguments);
        QCOMPARE(run.exitCode, exitCode);

        // One newline, and that at the end, means the object is on a single line with nothing
        // before or after it on lines of their own.
        QVERIFY2(run.out.endsWith('\n') && run.out.count('\n') == 1, qPrintable(run.out));
        QJsonParseError error;
        const QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(report.value("program").toString(), QStringLiteral("slicora-export"));
        QCOMPARE(report.value("version").toString(), QStringLiteral(SLICORA_VERSION_TEXT));
        // The fallback of -1 tells a missing key from a true 0, which would otherwise pass as
        // success.
        QCOMPARE(report.value("exitStatus").toInt(-1), exitCode);
        QVERIFY(report.value("seconds").toDouble(-1) >= 0);

        // Every problem on standard error is in the report, in its words.
        QStringList problems = Texts(report.value("problems").toArray());
        const QJsonArray sources = report.value("sources").toArray();
        for (const QJsonValue& source : sources)
            problems += Texts(source.toObject().value("problems").toArray());
        // The order counts too: first the problems of the run as a whole, then those of each
        // source in turn, one to a line. A run without problems leaves the stream empty, without
        // even a newline.
        QCOMPARE(run.err, problems.isEmpty() ? QString() : problems.join('\n') + '\n');

        // These runs stop before any picture is taken up, so there is one problem, no source and
        // no output folder, and the checks further down do not apply.
        if (kind == "configuration" || kind == "usage") {
            QCOMPARE(sources.size(), 0);
            QCOMPARE(problems.size(), 1);
            QVERIFY(problems.first().contains(kind == "usage" ? "--quality takes" : "missing.dat"));
            QVERIFY(!QFileInfo::exists(out));
            return;
        }
        QCOMPARE(report.value("configuration").toString(), Native(config));
        QCOMPARE(report.value("outputFolder").toString(), Native(out));
        QCOMPARE(report.value("page").toString(), QStringLiteral("covering"));
        QVERIFY(report.value("summary").toString().startsWith("Sliced "));
        QCOMPARE(sources.size(), folders.size());
        for (int i = 0; i < sources.size(); ++i) {
            const QJsonObject source = sources.at(i).toObject();
            QCOMPARE(source.value("kind").toString(),
                     kind == "sequence" ? QStringLiteral("sequence") : QStringLiteral("picture"));
            QCOMPARE(source.value("folder").toString(), Native(folders.at(i)));
            QCOMPARE(source.value("exitStatus").toInt(-1), exitCode);
            QVERIFY(source.value("seconds").toDouble(-1) >= 0);
            // The files as the text would list them, with their sizes.
            QStringList written;
            for (const QJsonValue& file : source.value("written").toArray()) {
                const QString path = file.toObject().value("path").toString();
                written.append(path);
                QCOMPARE(qint64(file.toObject().value("bytes").toDouble()), QFileInfo(path).size());
            }
            const QJsonArray failed = source.value("failed").toArray();
            // One of the four outputs is blocked, so the other three must still be written. The
            // checks after this branch expect a complete run and are passed over.
            if (kind == "failed") {
                QCOMPARE(written.size(), 3);
                QCOMPARE(failed.size(), 1);
                QCOMPARE(failed.first().toObject().value("path").toString(), Native(QDir(out).filePath("stage_1_0.png")));
                QCOMPARE(failed.first().toObject().value("reason").toString(), QStringLiteral("Is a directory"));
                QVERIFY(!problems.isEmpty());
                continue;
            }
            QCOMPARE(failed.size(), 0);
            QStringList expected;
            for (const QString& path : ManifestFiles(folders.at(i)))
                expected.append(kind == "sequence" ? QString() : Native(path));
            if (kind == "sequence") {
                // Four outputs for each of the three frames.
                QCOMPARE(written.size(), 4 * 3);
                QCOMPARE(source.value("frames").toObject(), (QJsonObject{{"complete", 3}, {"total", 3}}));
            } else {
                // Compares names and order with the manifest, both in native separators.
                QCOMPARE(written, expected);
            }
            QCOMPARE(source.value("manifest").toString(), Native(QDir(folders.at(i)).filePath("manifest.json")));
            // A list that is absent reads as an empty array and passes as well. The list's name
            // serves as the failure message.
            for (const char* list : {"kept", "refused", "skipped", "warnings", "problems"})
                QVERIFY2(source.value(QLatin1String(list)).toArray().isEmpty(), list);
        }
    }

    void version_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addRow("long") << "--version";
        QTest::addRow("short") << "-v";
    }

    void version()
    {
        QFETCH(QString, option);
        const ExporterRun run = RunExporter({option});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, QStringLiteral("slicora-export %1\n").arg(QStringLiteral(SLICORA_VERSION_TEXT)));
    }

    // The scripts the build writes and the package installs: each shell
    // takes its script, and it offers the options of --help and the words
    // an option takes.
    void completionInBash_data()
    {
        // The words are pasted into a bash array, so the shell splits them; the last one is the
        // word being completed.
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("offered");
        QTest::addRow("options") << "slicora-export --co" << "--covering --codec";
        QTest::addRow("a short option") << "slicora-export -v" << "-v";
        QTest::addRow("the new options") << "slicora-export --js" << "--json";
        QTest::addRow("a codec") << "slicora-export --codec h" << "h264 hevc hap hapq hapalpha";
        // The equals sign stands apart because bash by default breaks words at it, and the
        // function has to look past it for the option.
        QTest::addRow("a preset after =") << "slicora-export --preset = very" << "veryfast veryslow";
        QTest::addRow("the sound") << "slicora-export --video c.mov --audio f" << "first file";
        QTest::addRow("a number: nothing") << "slicora-export --crf 1" << "";
        QTest::addRow("the hidden option is not offered") << "slicora-export --compl" << "";
    }

    void completionInBash()
    {
        QFETCH(QString, words);
        QFETCH(QString, offered);
        const QString script = QStringLiteral(SLICORA_COMPLETION_DIR "/bash/slicora-export");
        QVERIFY(QFileInfo(script).isFile());
        // Each step runs only if the one before succeeded, so a script that registers no
        // completion, or a function that returns an error, gives a null string. COMP_CWORD is the
        // index of the last word: 2 for the three words of "slicora-export --codec h". The
        // function takes its input from these variables and leaves its offers in COMPREPLY, which
        // is printed joined by spaces.
        const QString shown = RunShell(
            QStringLiteral("bash"),
            QStringLiteral("source '%1' && complete -p slicora-export && COMP_WORDS=(%2) && "
                           "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _slicora_export && echo \"${COMPREPLY[*]}\"")
                .arg(script, words));
        // The first line is what complete -p prints, the proof that the function is registered for
        // the program.
        QCOMPARE(shown, QStringLiteral("complete -F _slicora_export slicora-export\n%1\n").arg(offered));
    }

    void completionInZsh()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("zsh")).isEmpty())
            QSKIP("zsh is not installed (Debian: zsh)");
        const QString folder = QStringLiteral(SLICORA_COMPLETION_DIR "/zsh");
        QVERIFY(QFileInfo(folder + QStringLiteral("/_slicora-export")).isFile());
        // Parsed whole, and taken by compinit for the program.
        QCOMPARE(RunShell(QStringLiteral("zsh"), QStringLiteral("zsh -n '%1/_slicora-export' && echo parsed").arg(folder)),
                 QStringLiteral("parsed\n"));
        // The folder must be in fpath before compinit runs, since compinit looks there for
        // completion files. With -u it does not stop to ask about folders of doubtful ownership,
        // and with -D it writes no dump file. The table _comps then names the function bound to
        // the program.
        QCOMPARE(RunShell(QStringLiteral("zsh"),
                          QStringLiteral("fpath=('%1' $fpath); autoload -U compinit; compinit -u -D; "
                                         "print -r -- $_comps[slicora-export]")
                              .arg(folder)),
                 QStringLiteral("_slicora-export\n"));
        QFile file(folder + QStringLiteral("/_slicora-export"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // These fragments show that -i may be repeated, that -v and --version exclude each other,
        // and that the codecs are offered as a closed list.
        for (const char* expected : {"'*'{-i,--image}'[", "'(-v --version)'{-v,--version}'[", "'--json[",
                                 ":C:(h264 hevc prores prores4444 hap hapq hapalpha ffv1 png)'"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // The same hidden option that the bash rows expect not to be offered.
        QVERIFY(!text.contains(QLatin1String("'--completion[")));
    }
};

// The test itself needs no display, as the exporter and the shells run as processes of their own.
QTEST_GUILESS_MAIN(TestBatchReport)
#include "tst_batchreport.moc"

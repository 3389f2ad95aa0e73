/*
 * Collects what an export run does and reports it in one of two forms: lines printed as things
 * happen, or a JSON object gathered in members and printed by finish(). A source is opened by
 * beginSource(), filled by the writing calls and moved into m_Sources when it closes, so its
 * details must arrive before endSource(). Within it, beginWriting() resets the counters of one
 * export, fileWritten() advances them, and endWriting() lists what was not yet told. Public calls
 * that touch this state take one recursive mutex, because several of them call each other while
 * holding it.
 */
#include "cli/BatchReport.h"

#include "BuildSettings.h"
#include "engine/platform/FileNameBytes.h"
#include "engine/shared/ProgressToken.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>

namespace BatchExport {

namespace {

QJsonArray Strings(const QStringList& i_Texts)
{
    QJsonArray array;
    for (const QString& text : i_Texts)
        array.append(text);
    return array;
}

QJsonArray Paths(const QStringList& i_Paths)
{
    QJsonArray array;
    for (const QString& path : i_Paths)
        array.append(QDir::toNativeSeparators(path));
    return array;
}

} // namespace

BatchReport::BatchReport(std::FILE* i_Out, std::FILE* i_Err)
    : m_Out(i_Out)
    , m_Err(i_Err)
    , m_Progress(i_Err)
{
    // The run's "seconds" in finish() count from construction, so they include work done before
    // the first source.
    m_RunTimer.start();
}

void BatchReport::setRun(const QString& i_Configuration, const QString& i_OutputFolder, const QString& i_Page)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Run.insert(QStringLiteral("configuration"), QDir::toNativeSeparators(QFileInfo(i_Configuration).absoluteFilePath()));
    m_Run.insert(QStringLiteral("outputFolder"), QDir::toNativeSeparators(i_OutputFolder));
    m_Run.insert(QStringLiteral("page"), i_Page);
}

// Clearing the progress line first keeps it from mixing with the text when both go to the same
// terminal. The flush makes each line appear at once, also where the stream is a pipe or a file,
// and keeps the two streams in step.
void BatchReport::printLine(std::FILE* i_Stream, const QString& i_Text)
{
    m_Progress.clear();
    std::fputs(i_Text.toLocal8Bit().constData(), i_Stream);
    std::fputc('\n', i_Stream);
    std::fflush(i_Stream);
}

void BatchReport::result(const QString& i_Text)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Kept in both modes, but only finish() with JSON reads it, joining the lines into "summary".
    m_Results.append(i_Text);
    if (!m_Json)
        printLine(m_Out, i_Text);
}

void BatchReport::error(const QString& i_Text)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Printed in JSON mode too, since standard error is not part of the object. Whether a source
    // is open at this moment decides which "problems" array gets the text.
    printLine(m_Err, i_Text);
    (m_InSource ? m_SourceProblems : m_RunProblems).append(i_Text);
}

void BatchReport::progress(const QString& i_Text)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Progress.show(i_Text);
}

void BatchReport::beginSource(const QString& i_Kind, const QString& i_Path, const QString& i_Folder)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // A source still open is closed with -1, which closeSource() turns into a null exit status:
    // its result was not given.
    if (m_InSource)
        closeSource(-1);
    m_InSource = true;
    m_Source = QJsonObject{{QStringLiteral("kind"), i_Kind},
                           {QStringLiteral("path"), i_Path.isEmpty() ? QJsonValue() : QDir::toNativeSeparators(i_Path)},
                           {QStringLiteral("folder"), QDir::toNativeSeparators(i_Folder)},
                           {QStringLiteral("manifest"), QJsonValue()}};
    // Empty arrays from the start, so the report has these members even if the source ends before
    // endWriting() fills them.
    for (const char* list : {"kept", "failed", "refused", "skipped", "warnings"})
        m_Source.insert(QLatin1String(list), QJsonArray());
    m_SourceWritten = QJsonArray();
    m_SourceProblems = QJsonArray();
    m_SourceTimer.start();
}

void BatchReport::setSourceFrames(int i_Frames)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_InSource)
        m_Source.insert(QStringLiteral("frames"),
                        QJsonObject{{QStringLiteral("complete"), 0}, {QStringLiteral("total"), i_Frames}});
}

void BatchReport::endSource(int i_ExitCode)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_InSource)
        closeSource(i_ExitCode);
}

// Expects the lock to be held and a source to be open. The written files and problems gather in
// arrays of their own and join the object only here; m_Sources takes a copy, so later changes to
// m_Source no longer reach the report.
void BatchReport::closeSource(int i_ExitCode)
{
    m_Source.insert(QStringLiteral("exitStatus"), i_ExitCode < 0 ? QJsonValue() : QJsonValue(i_ExitCode));
    m_Source.insert(QStringLiteral("seconds"), m_SourceTimer.elapsed() / 1000.0);
    m_Source.insert(QStringLiteral("written"), m_SourceWritten);
    m_Source.insert(QStringLiteral("problems"), m_SourceProblems);
    m_Sources.append(m_Source);
    m_InSource = false;
}

void BatchReport::beginWriting(const QString& i_Step, const ProgressToken* i_Progress)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Step = i_Step;
    // Only the pointer is kept, so the token must live until endWriting() drops it.
    m_Token = i_Progress;
    // Zero keeps showWriting() silent, so the line below stays until setFileCount() gives a total.
    m_Files = 0;
    m_Told = 0;
    m_Bytes = 0;
    m_WriteTimer.start();
    m_Progress.show(m_Step + QStringLiteral(": writing files..."));
}

void BatchReport::setFileCount(int i_Files)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Files = i_Files;
    // The rate counts from here: a wait for the folder is no part of it.
    m_WriteTimer.start();
}

void BatchReport::listFile(const QString& i_Path)
{
    // Counts over the whole run, unlike m_Told and m_Bytes, which beginWriting() resets.
    ++m_Listed;
    const qint64 bytes = QFileInfo(i_Path).size();
    if (m_Json) {
        // JSON numbers are doubles, which hold whole byte counts exactly up to 2^53.
        m_SourceWritten.append(QJsonObject{{QStringLiteral("path"), QDir::toNativeSeparators(i_Path)},
                                           {QStringLiteral("bytes"), double(bytes)}});
    } else {
        // One line each, whatever the name holds.
        printLine(m_Out, PrintableFileName(QDir::toNativeSeparators(i_Path)));
    }
    m_Bytes += bytes;
}

void BatchReport::fileWritten(const QString& i_Path)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    ++m_Told;
    listFile(i_Path);
    // Locks the mutex a second time on this thread; a plain mutex would deadlock here.
    showWriting();
}

QString BatchReport::filesTextNow() const
{
    // The token's count and the files told can differ at a given moment, so the larger is shown.
    // The limit below keeps it within the total: 33 done of 32 reads "32 / 32 files", with no time
    // left.
    const int done = qMax(m_Token ? m_Token->done.load() : 0, m_Told);
    return FilesText(qMin(done, m_Files), m_Files, m_Bytes, m_WriteTimer.elapsed());
}

void BatchReport::showWriting()
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Files > 0)
        m_Progress.show(m_Step + QStringLiteral(": ") + filesTextNow());
}

QString BatchReport::framesText(int i_Done, int i_Total) const
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // The rate runs from beginWriting(), or from setFileCount() if that came later.
    return QStringLiteral("frame %1 of %2").arg(i_Done).arg(i_Total)
        + TimeLeft(i_Done, i_Total, m_WriteTimer.elapsed());
}

void BatchReport::endWriting(const ExportReport& i_Report)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Token = nullptr;
    // The engine told them in this order; a file added after its export
    // (a video's sound) comes last.
    listFiles(i_Report.writtenFiles.mid(m_Told), i_Report.manifestPath);
    // Files are listed above even without an open source; only the JSON details need one.
    if (!m_InSource)
        return;
    m_Source.insert(QStringLiteral("kept"), Paths(i_Report.keptFiles));
    QJsonArray failed;
    // These entries are bare paths, so they all get the same reason; the failures below bring
    // their own.
    for (const QString& path : i_Report.unmadeFiles) {
        failed.append(QJsonObject{{QStringLiteral("path"), QDir::toNativeSeparators(path)},
                                  {QStringLiteral("reason"), QStringLiteral("There was not enough memory to make this "
                                                                            "image.")}});
    }
    for (const ExportReport::Failure& failure : i_Report.failedFiles) {
        failed.append(QJsonObject{{QStringLiteral("path"), QDir::toNativeSeparators(failure.path)},
                                  {QStringLiteral("reason"), failure.reason}});
    }
    m_Source.insert(QStringLiteral("failed"), failed);
    m_Source.insert(QStringLiteral("refused"), Strings(i_Report.refusals));
    m_Source.insert(QStringLiteral("skipped"), Paths(i_Report.skippedFiles));
    m_Source.insert(QStringLiteral("warnings"), Strings(i_Report.warnings));
    if (!i_Report.manifestPath.isEmpty())
        m_Source.insert(QStringLiteral("manifest"), QDir::toNativeSeparators(i_Report.manifestPath));
    // Present only if setSourceFrames() was called for this source. The object is a copy, so it
    // has to be inserted again after the change.
    if (m_Source.contains(QStringLiteral("frames"))) {
        QJsonObject frames = m_Source.value(QStringLiteral("frames")).toObject();
        frames.insert(QStringLiteral("complete"), i_Report.framesComplete);
        m_Source.insert(QStringLiteral("frames"), frames);
    }
}

void BatchReport::listFiles(const QStringList& i_Paths, const QString& i_Manifest)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (const QString& path : i_Paths)
        listFile(path);
    if (i_Manifest.isEmpty())
        return;
    // The manifest is listed as the files are; in the JSON it has a member of its own.
    ++m_Listed;
    if (!m_Json)
        printLine(m_Out, PrintableFileName(QDir::toNativeSeparators(i_Manifest)));
}

int BatchReport::filesListed() const
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Listed;
}

void BatchReport::finish(int i_ExitCode)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // A source left open takes the run's own status, unlike one cut short by the next
    // beginSource().
    if (m_InSource)
        closeSource(i_ExitCode);
    // Done in text mode too, so no progress line remains on the terminal at the end.
    m_Progress.clear();
    if (!m_Json)
        return;
    QJsonObject run{{QStringLiteral("program"), QStringLiteral("slicora-export")},
                    {QStringLiteral("version"), QStringLiteral(SLICORA_VERSION_TEXT)}};
    for (auto member = m_Run.constBegin(); member != m_Run.constEnd(); ++member)
        run.insert(member.key(), member.value());
    run.insert(QStringLiteral("exitStatus"), i_ExitCode);
    run.insert(QStringLiteral("seconds"), m_RunTimer.elapsed() / 1000.0);
    run.insert(QStringLiteral("sources"), m_Sources);
    run.insert(QStringLiteral("problems"), m_RunProblems);
    run.insert(QStringLiteral("summary"),
               m_Results.isEmpty() ? QJsonValue() : QJsonValue(m_Results.join(QLatin1Char('\n'))));
    // Compact form puts the whole object on one line, in UTF-8 rather than the local encoding
    // printLine() uses.
    std::fputs(QJsonDocument(run).toJson(QJsonDocument::Compact).constData(), m_Out);
    std::fputc('\n', m_Out);
    std::fflush(m_Out);
}

QString BatchReport::Duration(qint64 i_Seconds)
{
    // Negative times count as zero. 725 gives "12:05"; from 3600 on the hours come first, so 3723
    // gives "1:02:03".
    const qint64 seconds = qMax<qint64>(0, i_Seconds);
    const QLatin1Char zero('0');
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
}

QString BatchReport::TimeLeft(qint64 i_Done, qint64 i_Total, qint64 i_ElapsedMs)
{
    // Also guards the division below against zero done.
    if (i_Done <= 0 || i_Done >= i_Total || i_ElapsedMs <= 0)
        return QString();
    // Assumes the rest goes at the average rate so far. With 12 of 32 done after 1500 ms, 1500 *
    // 20 / 12 leaves 2500 ms; adding 999 before the cut to whole seconds rounds up to 3, shown as
    // ", 0:03 left". So unfinished work does not show "0:00".
    const double leftMs = double(i_ElapsedMs) * double(i_Total - i_Done) / double(i_Done);
    return QStringLiteral(", %1 left").arg(Duration(qint64((leftMs + 999.0) / 1000.0)));
}

QString BatchReport::FilesText(int i_Done, int i_Total, qint64 i_Bytes, qint64 i_ElapsedMs)
{
    QString text = QStringLiteral("%1 / %2 files").arg(i_Done).arg(i_Total);
    // SI units count in thousands, and the C locale keeps the decimal point the same on every
    // system.
    if (i_Done > 0)
        text += QStringLiteral(", %1 written").arg(QLocale::c().formattedDataSize(i_Bytes, 1, QLocale::DataSizeSIFormat));
    return text + TimeLeft(i_Done, i_Total, i_ElapsedMs);
}

} // namespace BatchExport

/*
 * Runs a page's exports and sequence loading behind a progress dialog and tells the user the
 * result. Both kinds of export go through one helper, which refuses a second run, remembers the
 * folder, runs the work and reports. Loading a sequence follows the same pattern, then offers the
 * first picture to the page. The page owns the busy flag passed in by reference; it is set only
 * while the work runs, and it must outlive the call.
 */
#include "widgets/PageExport.h"

#include "widgets/BusyInputGuard.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressDialog.h"
#include "widgets/RememberedFolders.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QUrl>

#include <cmath>
#include <functional>

namespace PageExport {

namespace {

// Free functions have no tr() of their own, so the translation context is named here.
QString Tr(const char* i_Text)
{
    return QCoreApplication::translate("PageExport", i_Text);
}

// Set for one scope.
struct BusyFlag
{
    explicit BusyFlag(bool& io_Flag)
        : flag(io_Flag)
    {
        flag = true;
    }
    // Clears the flag on every way out of the scope. It does not restore an earlier value, so
    // callers test the flag before making one of these.
    ~BusyFlag() { flag = false; }
    bool& flag;
};

// What an export's report tells the user, in the page's message box, and
// the folder opened once something was written.
void Tell(QWidget* i_Page, const ExportReport& i_Report, const QString& i_Folder)
{
    const QStringList problems = i_Report.problems();
    // Problems come first and decide the icon; warnings alone give an information box, and with
    // neither there is no box.
    if (!problems.isEmpty() || !i_Report.warnings.isEmpty())
        ShowPageMessageBox(i_Page, problems.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
                           (problems + i_Report.warnings).join(QStringLiteral("\n\n")));
    // A cancelled run opens no folder even if files were written, while a run with problems still
    // does when at least one file was.
    if (!i_Report.cancelled && !i_Report.writtenFiles.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(i_Folder));
}

// The smaller unit is cut, not rounded: 75 gives "1 min 15 s", and 3725 gives "1 h 2 min".
QString DurationText(qint64 i_Seconds)
{
    if (i_Seconds < 60)
        return Tr("%1 s").arg(i_Seconds);
    if (i_Seconds < 3600)
        return Tr("%1 min %2 s").arg(i_Seconds / 60).arg(i_Seconds % 60);
    return Tr("%1 h %2 min").arg(i_Seconds / 3600).arg(i_Seconds / 60 % 60);
}

} // namespace

QString QualityText(int i_Quality)
{
    return Tr("Picture quality: %1%").arg(i_Quality);
}

QString SizeText(const QSize& i_Size, const FrameSequence* i_Sequence)
{
    const QString size = QStringLiteral("%1 x %2").arg(i_Size.width()).arg(i_Size.height());
    if (!i_Sequence)
        return size;
    return Tr("%1, %2 frames").arg(size).arg(i_Sequence->count());
}

QString AskFolder(QWidget* i_Page, const QString& i_Picture)
{
    return RememberedFolders::AskExportFolder(i_Page, i_Picture);
}

namespace {

// i_Export run behind the progress dialog for i_Total files (at once where
// there are none to write), io_Busy set meanwhile; the report told.
std::optional<ExportReport> Written(QWidget* i_Page, bool& io_Busy, const QString& i_Folder, const QString& i_Title,
                                    int i_Total, const std::function<ExportReport(ProgressToken*)>& i_Export,
                                    const std::function<QString(const ProgressToken&)>& i_Status = {})
{
    // An empty optional means the export was refused because the page is busy; a run that failed
    // or was cancelled still returns its report.
    if (io_Busy)
        return std::nullopt;
    // Done before the work, so the folder is remembered even if the export fails or is cancelled.
    RememberedFolders::Remember(RememberedFolders::Kind::Exports, i_Folder);
    ExportReport report;
    if (i_Total == 0) {
        // The export gets a null token here and must cope with it.
        report = i_Export(nullptr);
    } else {
        const BusyFlag busy(io_Busy);
        const BusyInputGuard guard;
        ProgressToken progress;
        std::function<QString()> status;
        if (i_Status)
            status = [&] { return i_Status(progress); };
        report = ProgressDialog::Run(
            i_Page, i_Title, i_Total, progress, [&] { return i_Export(&progress); }, status);
    }
    // The flag and the input guard ended with the block above. Under the guard the user could not
    // answer this message box, as it lets only progress dialogs have input.
    Tell(i_Page, report, i_Folder);
    return report;
}

} // namespace

std::optional<ExportReport> Write(QWidget* i_Page, bool& io_Busy, const ParallelExport::Request& i_Request,
                                  const QString& i_Folder, const QString& i_Title)
{
    return Written(i_Page, io_Busy, i_Folder, i_Title, ParallelExport::FileCount(i_Request),
                   [&](ProgressToken* io_Progress) { return ParallelExport::Export(i_Request, io_Progress); });
}

std::optional<ExportReport> WriteVideo(QWidget* i_Page, bool& io_Busy, const VideoExport::Request& i_Request,
                                       const QString& i_Folder, const QString& i_Title)
{
    QElapsedTimer clock;
    clock.start();
    // A request that writes nothing counts as 0 files, so it runs at once without a dialog. The
    // dialog's total counts files, while the status text counts frames.
    return Written(
        i_Page, io_Busy, i_Folder, i_Title, i_Request.writes() ? ParallelExport::FileCount(i_Request.files) : 0,
        [&](ProgressToken* io_Progress) { return VideoExport::Export(i_Request, io_Progress); },
        [&](const ProgressToken& i_Progress) {
            return VideoProgressText(VideoExport::FramesDone(i_Request, i_Progress), i_Request.frames,
                                     clock.elapsed());
        });
}

QString VideoProgressText(int i_Done, int i_Total, qint64 i_Milliseconds)
{
    const QString frames = Tr("Frame %1 of %2").arg(i_Done).arg(i_Total);
    // Until a frame is done there is no rate to divide by, so only the count is shown.
    if (i_Done <= 0 || i_Milliseconds <= 0)
        return frames;
    const double rate = i_Done * 1000.0 / i_Milliseconds;
    // 50 of 200 frames after 10000 ms is a rate of 5, and the other 150 take 30 s: "Frame 50 of
    // 200, 5.0 frames per second, about 30 s left". Rounding up avoids "0 s" while frames remain.
    const qint64 left = qint64(std::ceil((i_Total - i_Done) / rate));
    return Tr("%1, %2 frames per second, about %3 left")
        .arg(frames, QString::number(rate, 'f', rate < 10 ? 1 : 0), DurationText(left));
}

const FrameSequence* LoadedSequence::shownWith(const QImage& i_Picture) const
{
    // The cache key changes when an image is altered, so an edited or replaced picture no longer
    // counts as the sequence's. The pointer returned stays owned by this object.
    return frames && !i_Picture.isNull() && i_Picture.cacheKey() == picture ? frames.get() : nullptr;
}

QString AskSequence(QWidget* i_Page)
{
    return QFileDialog::getExistingDirectory(i_Page, Tr("Load image sequence: the folder of its numbered pictures"),
                                             RememberedFolders::StartFolder(RememberedFolders::Kind::Pictures));
}

std::shared_ptr<FrameSequence> OpenSequence(QWidget* i_Page, bool& io_Busy, const QString& i_Source,
                                            const std::function<bool(const QString&, PictureLoader::Result)>& i_Take,
                                            const PictureLoader::PageError& i_Error)
{
    if (io_Busy)
        return nullptr;
    QString problem;
    std::optional<FrameSequence> found = FrameSequence::Find(i_Source, std::nullopt, std::nullopt, &problem);
    if (!found) {
        ShowPageMessageBox(i_Page, QMessageBox::Information, problem);
        return nullptr;
    }
    // Must come before the move below, which empties what was found.
    RememberedFolders::RememberFileFolder(RememberedFolders::Kind::Pictures, found->path(0));
    auto sequence = std::make_shared<FrameSequence>(std::move(*found));
    PictureLoader::Result loaded;
    {
        const BusyFlag busy(io_Busy);
        const BusyInputGuard guard;
        ProgressToken progress;
        // The lambda fills "loaded" by reference, so the result is there for i_Take once the
        // dialog returns.
        ProgressDialog::ShowWhile(i_Page, QCoreApplication::translate("PictureLoader", "Loading the picture..."),
                                  1000, progress, [&] { loaded = sequence->loadFirst(&progress); });
    }
    // i_Take runs after the flag and guard are released and may refuse the picture. i_Error is a
    // reference read only afterwards, so it can show what i_Take put there.
    if (i_Take(sequence->path(0), std::move(loaded)))
        return sequence;
    // A cancelled load has nothing to say.
    if (!i_Error.isEmpty())
        ShowPageMessageBox(i_Page, QMessageBox::Warning, i_Error.text, i_Error.detail);
    return nullptr;
}

} // namespace PageExport

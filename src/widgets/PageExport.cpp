#include "widgets/PageExport.h"

#include "widgets/BusyInputGuard.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressDialog.h"
#include "widgets/RememberedFolders.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace PageExport {

namespace {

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
    ~BusyFlag() { flag = false; }
    bool& flag;
};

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

std::optional<ExportReport> Write(QWidget* i_Page, bool& io_Busy, const ParallelExport::Request& i_Request,
                                  const QString& i_Folder, const QString& i_Title)
{
    if (io_Busy)
        return std::nullopt;
    RememberedFolders::Remember(RememberedFolders::Kind::Exports, i_Folder);
    ExportReport report;
    const int files = ParallelExport::FileCount(i_Request);
    if (files == 0) {
        report = ParallelExport::Export(i_Request);
    } else {
        const BusyFlag busy(io_Busy);
        const BusyInputGuard guard;
        ProgressToken progress;
        report = ProgressDialog::Run(i_Page, i_Title, files, progress,
                                     [&] { return ParallelExport::Export(i_Request, &progress); });
    }
    const QStringList problems = report.problems();
    if (!problems.isEmpty())
        ShowPageMessageBox(i_Page, QMessageBox::Warning, problems.join(QStringLiteral("\n\n")));
    if (!report.cancelled && !report.writtenFiles.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(i_Folder));
    return report;
}

const FrameSequence* LoadedSequence::shownWith(const QImage& i_Picture) const
{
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
    RememberedFolders::RememberFileFolder(RememberedFolders::Kind::Pictures, found->path(0));
    auto sequence = std::make_shared<FrameSequence>(std::move(*found));
    PictureLoader::Result loaded;
    {
        const BusyFlag busy(io_Busy);
        const BusyInputGuard guard;
        ProgressToken progress;
        ProgressDialog::ShowWhile(i_Page, QCoreApplication::translate("PictureLoader", "Loading the picture..."),
                                  1000, progress, [&] { loaded = sequence->loadFirst(&progress); });
    }
    if (i_Take(sequence->path(0), std::move(loaded)))
        return sequence;
    // A cancelled load has nothing to say.
    if (!i_Error.isEmpty())
        ShowPageMessageBox(i_Page, QMessageBox::Warning, i_Error.text, i_Error.detail);
    return nullptr;
}

} // namespace PageExport

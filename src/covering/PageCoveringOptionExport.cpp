// Writing the output images as PNG files.
#include "covering/PageCoveringOption.h"

#include "covering/CoveringExportMessages.h"
#include "covering/CoveringManifest.h"
#include "shared/FileNames.h"
#include "shared/MessageBox.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

void PAGE_COVERING_OPTION::on_horizontalSliderQuality_valueChanged(int value)
{
    labelQuality->setText(QStringLiteral("Picture quality: %1%").arg(value));
}

QString PAGE_COVERING_OPTION::askExportFolder()
{
    return QFileDialog::getExistingDirectory(
        this, tr("Select the folder where images will be saved"),
        QFileInfo(m_PicturePath).absolutePath(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks
            | QFileDialog::HideNameFilterDetails);
}

void PAGE_COVERING_OPTION::on_pushButtonSave_clicked()
{
    const QString folder = askExportFolder();
    if (folder.isEmpty())
        return;
    SaveOutputImages(folder);
}

Covering::ExportResult PAGE_COVERING_OPTION::ExportOutputImages(const QString& i_Folder) const
{
    Covering::ExportResult result;
    // The field's validator keeps folder separators out when typing; a
    // configuration file sets the text past it, so the text is checked here.
    if (!IsValidFileNamePart(lineEditBaseName->text())) {
        result.refusal = Covering::ExportResult::Refusal::InvalidPrefix;
        return result;
    }
    if (!m_OutputImagesComplete) {
        result.refusal = Covering::ExportResult::Refusal::NoImages;
        return result;
    }
    const QString prefix = Covering::ExportPrefix(lineEditBaseName->text(), m_PicturePath);
    result = Covering::WriteOutputImages(i_Folder, prefix, m_OutputImages, m_ScreenW, m_ScreenH,
                                         horizontalSliderQuality->value());
    Covering::AddManifest(i_Folder, ExportManifest(prefix), &result);
    return result;
}

bool PAGE_COVERING_OPTION::SaveOutputImages(const QString& i_Folder)
{
    const Covering::ExportResult result = ExportOutputImages(i_Folder);
    const QStringList problems = Covering::ExportProblems(result, lineEditBaseName->text());
    if (!problems.isEmpty())
        ShowPageMessageBox(this, QMessageBox::Warning, problems.join(QStringLiteral("\n\n")));
    if (!result.writtenFiles.isEmpty())
        QDesktopServices::openUrl(QUrl(QStringLiteral("file:///") + i_Folder, QUrl::TolerantMode));
    return result.succeeded();
}

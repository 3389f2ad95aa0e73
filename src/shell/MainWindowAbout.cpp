// "About NV Slicora..." and "User guide".
#include "shell/MainWindow.h"

#include "shell/About.h"
#include "shell/UserGuide.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>

namespace {

// Holds the one string that SetProgramFolder and ProgramFolder share, handed out by reference so
// the setter can assign through it.
QString& programFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void MainWindow::SetProgramFolder(const QString& i_Folder)
{
    programFolder() = i_Folder;
}

QString MainWindow::ProgramFolder()
{
    // Empty means not set, so setting an empty folder brings back the running program's own.
    return programFolder().isEmpty() ? QCoreApplication::applicationDirPath() : programFolder();
}

void MainWindow::on_actionUserGuide_triggered()
{
    // The page is looked up only until a window exists: a failed search leaves the pointer null
    // and is tried again next time, while a folder set after success changes nothing here.
    if (!m_UserGuide) {
        const QString page = UserGuide::FindPage(ProgramFolder());
        if (page.isEmpty()) {
            QStringList folders;
            for (const QString& folder : UserGuide::Folders(ProgramFolder()))
                folders.append(QDir::toNativeSeparators(folder));
            ShowConfigurationError(tr("The user guide is not installed: it was looked for in\n%1")
                                       .arg(folders.join(QLatin1Char('\n'))));
            return;
        }
        m_UserGuide = new UserGuideWindow(page, this);
        m_UserGuide->setStyleSheet(m_StyleSheet);
    }
    m_UserGuide->show();
    // show() alone would leave an already open guide behind other windows.
    m_UserGuide->raise();
    m_UserGuide->activateWindow();
}
void MainWindow::on_actionAbout_NV_Slicora_triggered()
{
    const QPixmap pixmap(QStringLiteral(":/icons/icone-about.png"));
    auto* dialog = new About(QStringLiteral("NV Slicora"), QStringLiteral(SLICORA_VERSION_TEXT), pixmap,
                             QStringLiteral("#0095ff"), QStringLiteral(":/Licenses/"), this);
    dialog->setStyleSheet(m_StyleSheet);
    // Blocks until the dialog is closed, so it can be deleted right after.
    dialog->exec();
    delete dialog;
}

// "About NV Slicora...".
#include "shell/MainWindow.h"

#include "shell/About.h"

#include "BuildSettings.h"

#include <QPixmap>

// Shows the About dialog in the window's style and waits: exec() returns once it is closed, and
// the dialog is deleted only after that.
void MainWindow::on_actionAbout_NV_Slicora_triggered()
{
    const QPixmap pixmap(QStringLiteral(":/icons/icone-about.png"));
    auto* dialog = new About(QStringLiteral("NV Slicora"), QStringLiteral(SLICORA_VERSION_TEXT), pixmap,
                             QStringLiteral("#0095ff"), QStringLiteral(":/Licenses/"), this);
    dialog->setStyleSheet(m_StyleSheet);
    dialog->exec();
    delete dialog;
}

// Opening the files given on the command line.
#include "shell/MainWindow.h"

#include "shell/CommandLineFiles.h"

#include <QDir>

// Opens what PlanOpening chose, the configuration before the picture, because loading a
// configuration reads it into both pages and could replace a picture already there. A failed load
// does not stop the picture from opening. The files left over are listed last, in a single
// message.
void MainWindow::OpenFiles(const QStringList& i_Files)
{
    const CommandLineFiles::Plan plan = CommandLineFiles::PlanOpening(i_Files);
    if (!plan.configuration.isEmpty())
        LoadConfigurationFile(plan.configuration);
    if (!plan.picture.isEmpty()) {
        if (stackedWidgetGeneral->currentWidget() == &m_CanvasPage)
            m_CanvasPage.OpenPicture(plan.picture);
        else
            m_CoveringPage.OpenPicture(plan.picture);
    }
    if (!plan.notOpened.isEmpty()) {
        QStringList shown;
        for (const QString& path : plan.notOpened)
            shown.append(QDir::toNativeSeparators(path));
        ShowConfigurationError(tr("One configuration and one picture are opened at a time; "
                                  "these files were not opened:\n%1")
                                   .arg(shown.join(QLatin1Char('\n'))));
    }
}

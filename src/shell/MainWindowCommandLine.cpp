// Opening the files given on the command line or dropped on the window.
#include "shell/MainWindow.h"

#include "shell/CommandLineFiles.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

// The local files a drag carries; none when it carries anything else too
// (a web address, text), which the window does not open.
QStringList DraggedFiles(const QMimeData* i_Data)
{
    QStringList files;
    if (!i_Data || !i_Data->hasUrls())
        return files;
    for (const QUrl& url : i_Data->urls()) {
        if (!url.isLocalFile())
            return QStringList();
        files.append(url.toLocalFile());
    }
    return files;
}

} // namespace

bool MainWindow::TakeFileDrop(QEvent* i_Event)
{
    switch (i_Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(i_Event);
        if (DraggedFiles(drag->mimeData()).isEmpty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(i_Event);
        const QStringList files = DraggedFiles(drop->mimeData());
        if (files.isEmpty())
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Once the drag has ended: the file manager that started it waits
        // for the drop to return, and opening may ask the user things.
        QTimer::singleShot(0, this, [this, files] { OpenFiles(files); });
        return true;
    }
    default:
        return false;
    }
}

void MainWindow::OpenFiles(const QStringList& i_Files)
{
    const CommandLineFiles::Plan plan = CommandLineFiles::PlanOpening(i_Files);
    if (!plan.configuration.isEmpty())
        LoadConfigurationFile(plan.configuration);
    const bool canvas = stackedWidgetGeneral->currentWidget() == &m_CanvasPage;
    if (!plan.picture.isEmpty()) {
        if (canvas)
            m_CanvasPage.OpenPicture(plan.picture);
        else
            m_CoveringPage.OpenPicture(plan.picture);
    }
    if (!plan.video.isEmpty()) {
        if (canvas)
            m_CanvasPage.OpenVideo(plan.video);
        else
            m_CoveringPage.OpenVideo(plan.video);
    }
    if (!plan.notOpened.isEmpty()) {
        QStringList shown;
        for (const QString& path : plan.notOpened)
            shown.append(QDir::toNativeSeparators(path));
        ShowConfigurationError(tr("One configuration and one picture or video are opened at a time; "
                                  "these files were not opened:\n%1")
                                   .arg(shown.join(QLatin1Char('\n'))));
    }
}

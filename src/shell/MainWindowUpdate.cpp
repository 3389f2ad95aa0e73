// Update check: start-up request, "Check for Updates..." and the reply.
#include "shell/MainWindow.h"

#include "BuildSettings.h"

#include <QNetworkReply>

namespace {
QString& updateServerUrl()
{
    static QString url = QStringLiteral(SLICORA_UPDATE_SERVER_URL);
    return url;
}
} // namespace

void MainWindow::SetUpdateServerUrl(const QString& i_Url)
{
    updateServerUrl() = i_Url;
}

QString MainWindow::UpdateServerUrl()
{
    return updateServerUrl();
}

void MainWindow::SendUpdateRequest()
{
    // Not yet built.
}

void MainWindow::on_actionCheck_for_Updates_triggered()
{
}

void MainWindow::fileIsReady(QNetworkReply* reply)
{
    if (reply)
        reply->deleteLater();
}

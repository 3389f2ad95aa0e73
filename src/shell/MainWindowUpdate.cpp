// Update check: start-up request, "Check for Updates..." and the reply.
#include "shell/MainWindow.h"

#include "shell/UpdateCheck.h"

#include "BuildSettings.h"

#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

QString& updateServerUrl()
{
    static QString url = QStringLiteral(SLICORA_UPDATE_SERVER_URL);
    return url;
}

const QString kLastVersionDisplayKey = QStringLiteral("LastVersionDisplay");

void showUpdateMessageBox(QWidget* i_Parent, const QString& i_StyleSheet, const QString& i_Text)
{
    QMessageBox box(i_Parent);
    box.setStyleSheet(i_StyleSheet);
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("NV Slicora"));
    box.setTextFormat(Qt::RichText);
    box.setText(i_Text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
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
    if (!m_Manager)
        return;
    QNetworkRequest request(UpdateDocumentUrl(UpdateServerUrl()));
    // Set explicitly so that no change of Qt's default ever makes the check
    // follow a redirection to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    m_Manager->get(request);
}

void MainWindow::on_actionCheck_for_Updates_triggered()
{
    SendUpdateRequest();
}

void MainWindow::fileIsReady(QNetworkReply* reply)
{
    if (!reply)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        m_IsFirstUpdateReplyDone = true;
        reply->deleteLater();
        return;
    }

    const UpdateDocument document = ReadUpdateDocument(reply);
    reply->deleteLater();

    const QString lastVersionDisplay = m_Settings.value(kLastVersionDisplayKey).toString();
    const UpdateReplyOutcome outcome =
        DecideUpdateReply(document, lastVersionDisplay, m_IsFirstUpdateReplyDone);

    switch (outcome.box) {
    case UpdateReplyOutcome::Box::None:
        break;
    case UpdateReplyOutcome::Box::UpToDate:
        showUpdateMessageBox(this, m_StyleSheet, UpToDateText());
        break;
    case UpdateReplyOutcome::Box::Announcement:
        showUpdateMessageBox(this, m_StyleSheet,
                             UpdateAnnouncementText(document.version, document.url));
        break;
    }
    if (outcome.storeVersion)
        m_Settings.setValue(kLastVersionDisplayKey, document.version);
    m_IsFirstUpdateReplyDone = outcome.firstReplyDone;
}

// Update check: start-up request, "Check for Updates..." and the reply.
#include "shell/MainWindow.h"

#include "shell/UpdateCheck.h"
#include "shell/UpdateCheckTransfer.h"

#include "BuildSettings.h"

#include <QFutureWatcher>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalBlocker>

namespace {

// The function-local static is built at the first call and returned by reference, so the getter
// and setter below work on one address for the whole process, not one per window.
QString& updateServerUrl()
{
    static QString url = QStringLiteral(SLICORA_UPDATE_SERVER_URL);
    return url;
}

int& updateTimeout()
{
    static int timeout = kUpdateTimeoutMs;
    return timeout;
}

const QString kLastVersionDisplayKey = QStringLiteral("LastVersionDisplay");
const QString kCheckAtStartKey = QStringLiteral("CheckForUpdatesAtStart");

// Blocks in exec() until the box is closed. The text is taken as markup, so whatever came from the
// network must be escaped before it gets here, as UpdateAnnouncementText and UpdateFailureText do.
void showUpdateMessageBox(QWidget* i_Parent, const QString& i_StyleSheet, QMessageBox::Icon i_Icon,
                          const QString& i_Text)
{
    QMessageBox box(i_Parent);
    box.setStyleSheet(i_StyleSheet);
    box.setIcon(i_Icon);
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

// Read when a request is sent: a check already in flight keeps the limit it was given.
void MainWindow::SetUpdateTimeout(int i_Milliseconds)
{
    updateTimeout() = i_Milliseconds;
}

int MainWindow::UpdateTimeout()
{
    return updateTimeout();
}

void MainWindow::SendUpdateRequest(bool i_UserAsked)
{
    if (!m_Manager)
        return;
    QNetworkRequest request(UpdateDocumentUrl(UpdateServerUrl()));
    // Set explicitly so that no change of Qt's default ever makes the check
    // follow a redirection to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // No pointer is kept: the transfer is the reply's child, and fileIsReady finds it again
    // through the reply. It carries i_UserAsked, so a start-up check and a requested one can
    // overlap without being confused.
    new UpdateCheckTransfer(m_Manager->get(request), i_UserAsked, UpdateTimeout());
}

void MainWindow::on_actionCheck_for_Updates_triggered()
{
    SendUpdateRequest(true);
}

void MainWindow::StartUpdateCheck()
{
    // With no stored setting the check is on, so a first run asks the server.
    const bool atStart = m_Settings.value(kCheckAtStartKey, true).toBool();
    {
        // Unblocked, a change made by setChecked would emit toggled, and the slot for it would
        // write the setting the user never touched.
        const QSignalBlocker blocker(actionCheckUpdatesAtStart);
        actionCheckUpdatesAtStart->setChecked(atStart);
    }
    if (atStart)
        SendUpdateRequest(false);
}

void MainWindow::on_actionCheckUpdatesAtStart_toggled(bool i_Checked)
{
    m_Settings.setValue(kCheckAtStartKey, i_Checked);
}

void MainWindow::fileIsReady(QNetworkReply* reply)
{
    if (!reply)
        return;
    // A reply without a transfer did not come from SendUpdateRequest; it is disposed of unread.
    UpdateCheckTransfer* transfer = UpdateCheckTransfer::Of(reply);
    if (!transfer) {
        reply->deleteLater();
        return;
    }
    // The reply goes once its document has been read and answered; with the
    // window, the answer is dropped.
    const bool userAsked = transfer->UserAsked();
    auto* reading = new QFutureWatcher<UpdateDocument>(reply);
    // Connected before setFuture below, so that a reading that ends at once cannot finish
    // unnoticed. The flag is captured by value, and "this" as context cuts the connection when the
    // window goes.
    connect(reading, &QFutureWatcherBase::finished, this, [this, reply, reading, userAsked] {
        // Deletion waits for the event loop, so the watcher, a child of the reply, can still hand
        // over its result on the next line.
        reply->deleteLater();
        const UpdateDocument document = reading->result();
        const QString lastVersionDisplay = m_Settings.value(kLastVersionDisplayKey).toString();
        const UpdateReplyOutcome outcome = DecideUpdateReply(document, lastVersionDisplay, userAsked);
        switch (outcome.box) {
        case UpdateReplyOutcome::Box::None:
            break;
        case UpdateReplyOutcome::Box::UpToDate:
            showUpdateMessageBox(this, m_StyleSheet, QMessageBox::Information, UpToDateText());
            break;
        case UpdateReplyOutcome::Box::Announcement:
            showUpdateMessageBox(this, m_StyleSheet, QMessageBox::Information,
                                 UpdateAnnouncementText(document.version, document.url));
            break;
        case UpdateReplyOutcome::Box::Failure:
            showUpdateMessageBox(this, m_StyleSheet, QMessageBox::Warning, UpdateFailureText(outcome.failure));
            break;
        }
        // Reached after the box is closed. With the program at "02.00.05", an offered "02.00.10"
        // is announced and stored; at the next start it is no longer newer than the stored text,
        // so no box appears and the same value is written again.
        if (outcome.storeVersion)
            m_Settings.setValue(kLastVersionDisplayKey, document.version);
    });
    reading->setFuture(transfer->Finish());
}

/*
 * Gathers the body of one reply in memory as it arrives and, once the reply has finished, has it
 * parsed on a pool thread. The header check, the size check and the deadline all end in fail(),
 * which keeps a reason, drops the body and aborts the reply. A non-empty m_Failure marks the
 * transfer as over: take() reads no more and later reasons are ignored.
 */
#include "shell/UpdateCheckTransfer.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent>

namespace {

QString tooLarge()
{
    return QStringLiteral("the reply is larger than %1 KiB").arg(kUpdateReplyLimit / 1024);
}

} // namespace

UpdateCheckTransfer::UpdateCheckTransfer(QNetworkReply* i_Reply, bool i_UserAsked, int i_TimeoutMs)
    : QObject(i_Reply)
    , m_Reply(i_Reply)
    , m_UserAsked(i_UserAsked)
    , m_TimeoutMs(i_TimeoutMs)
    , m_Body()
    , m_Failure()
    , m_Deadline()
{
    // Qt reads no further ahead than this while the body waits to be taken.
    m_Reply->setReadBufferSize(kUpdateReplyLimit + 1);
    // Refuses a reply by its announced length before the body is read. Without that header, the
    // count in take() decides.
    connect(m_Reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_Reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kUpdateReplyLimit)
            fail(tooLarge());
    });
    connect(m_Reply, &QNetworkReply::readyRead, this, &UpdateCheckTransfer::take);

    m_Deadline.setSingleShot(true);
    connect(&m_Deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("no complete reply within %1 seconds").arg(m_TimeoutMs / 1000.0));
    });
    m_Deadline.start(m_TimeoutMs);
}

UpdateCheckTransfer* UpdateCheckTransfer::Of(QNetworkReply* i_Reply)
{
    return i_Reply->findChild<UpdateCheckTransfer*>(QString(), Qt::FindDirectChildrenOnly);
}

// The order matters: the rest of the body is taken first, then the reply's own error is looked at.
// After fail() that error would only report the abort, so an earlier reason wins.
QFuture<UpdateDocument> UpdateCheckTransfer::Finish()
{
    m_Deadline.stop();
    take();
    if (m_Failure.isEmpty() && m_Reply->error() != QNetworkReply::NoError)
        m_Failure = m_Reply->errorString();
    const int status = m_Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_Failure.isEmpty() && status >= 300 && status < 400)
        m_Failure = QStringLiteral("the server answers with a redirection (%1 %2), which the check does not follow")
                        .arg(status)
                        .arg(m_Reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    // The lambda owns copies, so the worker thread never touches this object, which may be gone
    // before the parsing ends.
    return QtConcurrent::run([failure = m_Failure, body = m_Body] {
        if (failure.isEmpty())
            return ReadUpdateDocument(body);
        UpdateDocument document;
        document.failure = failure;
        return document;
    });
}

void UpdateCheckTransfer::take()
{
    if (!m_Failure.isEmpty())
        return;
    // Asks for one byte past the limit to tell full from too large: 65536 bytes pass, 65537 fail.
    // With 65000 held, at most 537 more are read.
    m_Body += m_Reply->read(kUpdateReplyLimit + 1 - m_Body.size());
    if (m_Body.size() > kUpdateReplyLimit)
        fail(tooLarge());
}

void UpdateCheckTransfer::fail(const QString& i_Reason)
{
    if (!m_Failure.isEmpty())
        return;
    m_Failure = i_Reason;
    m_Body.clear();
    m_Deadline.stop();
    // Not from inside the reply's own signal, which carries on after its slots.
    QMetaObject::invokeMethod(m_Reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

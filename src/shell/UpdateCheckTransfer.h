#pragma once

#include "shell/UpdateCheck.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;

// One update request in flight. It collects the reply's body up to
// kUpdateReplyLimit and ends the exchange, keeping the reason, when the body
// grows past that or the deadline passes first: a server that never answers,
// or answers a byte at a time, cannot hold the check open. Qt's own transfer
// timeout starts again with every byte, so it bounds neither.
class UpdateCheckTransfer : public QObject
{
    Q_OBJECT

public:
    // Becomes a child of i_Reply, so it lives as long as the reply.
    UpdateCheckTransfer(QNetworkReply* i_Reply, bool i_UserAsked, int i_TimeoutMs);

    // The transfer of a reply, or nullptr for a reply without one.
    static UpdateCheckTransfer* Of(QNetworkReply* i_Reply);

    bool UserAsked() const { return m_UserAsked; }

    // Once the reply has finished: its document, or why there is none, read
    // on a worker thread (the reader takes long over some 64 KiB of markup,
    // thousands of attributes in one tag, say).
    QFuture<UpdateDocument> Finish();

private:
    void take();
    void fail(const QString& i_Reason);

    QNetworkReply* m_Reply;
    bool m_UserAsked;
    int m_TimeoutMs;
    QByteArray m_Body;
    QString m_Failure;
    QTimer m_Deadline;
};

#pragma once

#include <QFile>
#include <QObject>
#include <QString>

// Writes trace lines to the info and error logs. It may live in a thread of its
// own: the trace functions only emit its signals, so with a queued connection
// all file work happens in the worker's thread, in arrival order.
class CLASS_WORKER : public QObject
{
    Q_OBJECT

public:
    CLASS_WORKER(const QString& i_TraceDirectory, const QString& i_InfoFileName,
                 const QString& i_ErrorFileName, QObject* parent = nullptr);
    ~CLASS_WORKER() override;

    // Replaces both file objects; the old ones are deleted later, so a line
    // being written by the worker's thread is not cut off.
    void ChangeFiles(const QString& i_InfoFileName, const QString& i_ErrorFileName);

    QString GetTraceDirectory() const { return m_TraceDirectory; }
    QString GetInfoFileName() const;
    QString GetErrorFileName() const;

signals:
    void SIGNAL_WriteTraceError(const QString& TraceMessage);
    void SIGNAL_WriteTraceInfo(const QString& TraceMessage);

public slots:
    void SLOT_WriteTraceError(const QString& TraceMessage);
    void SLOT_WriteTraceInfo(const QString& TraceMessage);

protected:
    QFile* m_InfoFile;
    QFile* m_ErrorFile;
    QString m_TraceDirectory;
};

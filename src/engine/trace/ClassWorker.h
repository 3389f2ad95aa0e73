#pragma once

#include <QFile>
#include <QMutex>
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

    // Replaces both file objects. Safe while the worker's own thread writes: a
    // line goes wholly to the old file or wholly to the new one.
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

private:
    void WriteLine(bool i_ToErrorFile, const QString& i_Line);

protected:
    // Guards the two file pointers, which the restarting thread swaps while the
    // worker's thread writes through them.
    mutable QMutex m_FilesMutex;
    QFile* m_InfoFile;
    QFile* m_ErrorFile;
    QString m_TraceDirectory;
};

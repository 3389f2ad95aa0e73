#pragma once

#include "engine/shared/Types.h"
#include "engine/trace/ClassWorker.h"

#include <QString>

// A self-contained trace for one named source: its own pair of logs with their
// own run number and links in the given directory, no hooks, no restarts.
class CLASS_WORKER_DEPORT : public CLASS_WORKER
{
    Q_OBJECT

public:
    CLASS_WORKER_DEPORT(const QString& i_Directory, const QString& i_SourceName, QObject* parent = nullptr);

    // Whether the logs could be made; fixed at construction.
    Bool IsEnabled() const { return m_Enabled; }
    QString GetSourceName() const { return m_SourceName; }

    void TraceError(const QString& i_Message, const QString& i_SourceText);
    void TraceInfo(const QString& i_Message, const QString& i_SourceText);

private:
    Bool InitFiles();

    Bool m_Enabled = false;
    QString m_SourceName;
};

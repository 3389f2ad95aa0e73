#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// Live counters of long work (an export, a Refresh, a picture's load) for a
// progress display in another thread, and the flag that asks the work to stop.
struct ProgressToken
{
    std::atomic<int> done{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> waiting{false}; // for the folder that another export holds
    // Ends a wait for the folder: the export is refused, naming the holder.
    std::atomic<bool> stopWaiting{false};

    // Who holds the folder while waiting is set, as the system tells it
    // ("process 4242 (slicora-export) of user bob"); empty where it does not.
    QString holder() const;
    void setHolder(const QString& i_Holder);

private:
    mutable std::mutex m_HolderMutex;
    QString m_Holder;
};

// What a progress display says while ProgressToken::waiting is set, naming
// the holder where one is known.
QString WaitingText(const QString& i_Holder = QString());

#pragma once

#include <QString>

#include <atomic>

// Live counters of long work (an export, a Refresh, a picture's load) for a
// progress display in another thread, and the flag that asks the work to stop.
struct ProgressToken
{
    std::atomic<int> done{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> waiting{false}; // for the folder that another export holds
};

// What a progress display says while ProgressToken::waiting is set.
QString WaitingText();

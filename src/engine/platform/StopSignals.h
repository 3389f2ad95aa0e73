#pragma once

#include <atomic>

// While an instance lives, SIGINT and SIGTERM (Ctrl+C, a service stop) ask the
// program to stop instead of ending it on the spot, so that an export can stop
// between files and leave nothing half-written; a second signal ends the
// program at once, as usual.
class StopSignals
{
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal received, or 0. Safe from any thread.
    static int Received();
    // Sets *io_Flag, from the signal's own handler, once a signal arrives
    // (at once if one has), so that work watching the flag stops without
    // waiting for a poll; nullptr stops doing so. The flag must outlive the
    // call that clears it.
    static void AlsoSet(std::atomic<bool>* io_Flag);
    // Ends the program by the signal received, so that whatever started it
    // sees it stopped by that signal. Returns only when none was received.
    static void EndByReceivedSignal();
};

/*
 * Records a stop signal in a lock-free atomic and passes it on to one registered flag. The
 * constructor installs the handler and the destructor restores the default action, but the
 * recorded signal is never reset, so Received and EndByReceivedSignal still work after the
 * instance is gone.
 */
#include "engine/platform/StopSignals.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> g_Received{0};
std::atomic<std::atomic<bool>*> g_AlsoSet{nullptr};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free, "read from a signal handler");

// Runs in signal context, so it touches nothing but lock-free atomics.
extern "C" void OnStopSignal(int i_Signal)
{
    g_Received.store(i_Signal);
    if (std::atomic<bool>* flag = g_AlsoSet.load())
        flag->store(true);
}

const int kSignals[] = {SIGINT, SIGTERM};

} // namespace

#ifdef _WIN32

StopSignals::StopSignals()
{
    // The system resets the handler before calling it, so a second signal
    // ends the program.
    for (int signal : kSignals)
        std::signal(signal, OnStopSignal);
}

StopSignals::~StopSignals()
{
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
}

#else

StopSignals::StopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Back to the default once received, so a second signal ends the program.
    action.sa_flags = SA_RESETHAND;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

#endif

void StopSignals::AlsoSet(std::atomic<bool>* io_Flag)
{
    g_AlsoSet.store(io_Flag);
    // Checked after the pointer is stored: a signal before the store is seen here, and one after
    // it finds the flag in the handler. The reverse order could miss a signal in between.
    if (io_Flag && g_Received.load() != 0)
        io_Flag->store(true);
}

int StopSignals::Received()
{
    return g_Received.load();
}

void StopSignals::EndByReceivedSignal()
{
    const int received = g_Received.load();
    if (received == 0)
        return;
    // With our handler still installed, raise would only record the signal again.
    std::signal(received, SIG_DFL);
    std::raise(received);
}

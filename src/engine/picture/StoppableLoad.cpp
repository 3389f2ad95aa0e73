/*
 * Runs PictureLoader::Load in a second thread while the caller waits for whichever comes first,
 * the finished result or the cancel flag that a signal sets. Both threads hold the same Loading;
 * its mutex guards result and finished. A finished load is joined and returned, a cancelled one is
 * detached and answered with Cancelled.
 */
#include "engine/picture/StoppableLoad.h"

#include "engine/platform/StopSignals.h"
#include "engine/shared/ProgressToken.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace StoppableLoad {

namespace {

// Shared with the loading thread, which may outlive the call.
struct Loading
{
    ProgressToken progress;
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    PictureLoader::Result result;
};

} // namespace

PictureLoader::Result Load(const QString& i_FileName)
{
    const auto loading = std::make_shared<Loading>();
    StopSignals::AlsoSet(&loading->progress.cancel);
    std::thread thread([loading, i_FileName] {
        PictureLoader::Result result = PictureLoader::Load(i_FileName, &loading->progress);
        {
            const std::lock_guard<std::mutex> lock(loading->mutex);
            loading->result = std::move(result);
            loading->finished = true;
        }
        loading->finishedChanged.notify_all();
    });
    bool finished = false;
    {
        // A signal's handler can only set the flag, which is looked at often.
        std::unique_lock<std::mutex> lock(loading->mutex);
        while (!loading->finishedChanged.wait_for(lock, std::chrono::milliseconds(20), [&] {
            return loading->finished || loading->progress.cancel.load();
        })) {
        }
        // Read under the lock, so a load that finished just as the flag was set still counts as
        // finished and gives its result.
        finished = loading->finished;
    }
    // Taken back before loading can be freed, since the flag lives inside it.
    StopSignals::AlsoSet(nullptr);
    if (!finished) {
        thread.detach();
        PictureLoader::Result stopped;
        stopped.problem = PictureLoader::Problem::Cancelled;
        return stopped;
    }
    thread.join();
    return loading->result;
}

} // namespace StoppableLoad

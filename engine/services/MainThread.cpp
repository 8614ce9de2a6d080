#include "engine/services/MainThread.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/services/Guarded.h"

namespace engine {

namespace {

struct DispatchState {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
};

// Never destroyed: a worker thread may still post while the process's statics are torn down.
DispatchState& State() {
    static DispatchState* state = new DispatchState;
    return *state;
}

// Static initialisation runs on the thread that starts the program.
std::thread::id g_mainThread = std::this_thread::get_id();
std::mutex g_mainThreadMutex;

}  // namespace

void MainThreadDispatcher::Post(std::function<void()> job) {
    if (!job) return;
    std::lock_guard lock(State().mutex);
    State().jobs.push_back(std::move(job));
}

size_t MainThreadDispatcher::RunPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(State().mutex);
        batch.swap(State().jobs);
    }
    size_t ran = 0;
    for (auto& job : batch) {
        ++ran;
        CallGuarded("MainThreadDispatcher job", job);
    }
    return ran;
}

size_t MainThreadDispatcher::PendingCount() {
    std::lock_guard lock(State().mutex);
    return State().jobs.size();
}

void MainThreadDispatcher::Clear() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(State().mutex);
        dropped.swap(State().jobs);
    }
    // Destroyed outside the lock: a job's captures may post or log when they go away.
}

bool MainThreadDispatcher::IsMainThread() {
    std::lock_guard lock(g_mainThreadMutex);
    return std::this_thread::get_id() == g_mainThread;
}

void MainThreadDispatcher::BindToCurrentThread() {
    std::lock_guard lock(g_mainThreadMutex);
    g_mainThread = std::this_thread::get_id();
}

}  // namespace engine

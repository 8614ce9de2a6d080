#pragma once
// Queue of jobs for the main thread: worker threads (HTTP, database, SDK stand-ins) post their answers
// here and the frame loop runs them at the start of each frame.

#include <cstddef>
#include <functional>

namespace engine {

class MainThreadDispatcher {
public:
    // Thread-safe; the job runs during a later RunPending on the main thread.
    static void Post(std::function<void()> job);
    // Runs the jobs queued before the call (jobs they post wait for the next call). A job that throws
    // is logged and the others still run. Returns how many jobs ran.
    static size_t RunPending();
    static size_t PendingCount();
    // Drops every queued job without running it (test fixtures between tests).
    static void Clear();

    // The main thread is the one that started the program until another binds itself.
    static bool IsMainThread();
    static void BindToCurrentThread();
};

}  // namespace engine

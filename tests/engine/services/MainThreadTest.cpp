/*
 * Checks a static job queue: Post adds work from whichever thread calls it, and RunPending runs
 * what is waiting and returns how many jobs it took. The queue outlives a test, so each test
 * starts with Clear. BindToCurrentThread decides which thread IsMainThread recognises.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/services/Log.h"
#include "engine/services/MainThread.h"

using namespace engine;

TEST(MainThreadDispatcher, RunsOnlyJobsQueuedBeforeTheCallInOrder) {
    MainThreadDispatcher::Clear();
    std::vector<int> order;
    MainThreadDispatcher::Post([&] {
        order.push_back(1);
        // This post happens while RunPending is already working, so the job waits for the next
        // call: the first call returns 2, the second 1.
        MainThreadDispatcher::Post([&] { order.push_back(3); });
    });
    MainThreadDispatcher::Post([&] { order.push_back(2); });

    EXPECT_EQ(MainThreadDispatcher::RunPending(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(MainThreadDispatcher::RunPending(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(MainThreadDispatcher::RunPending(), 0u);
}

TEST(MainThreadDispatcher, AThrowingJobIsLoggedAndTheRestStillRun) {
    MainThreadDispatcher::Clear();
    LogCapture capture;
    bool after = false;
    MainThreadDispatcher::Post([] { throw std::runtime_error("job failed"); });
    // An int does not derive from std::exception, so this job has no message to log, yet it must
    // still be caught, counted and logged.
    MainThreadDispatcher::Post([] { throw 42; });
    MainThreadDispatcher::Post([&] { after = true; });
    EXPECT_EQ(MainThreadDispatcher::RunPending(), 3u);
    EXPECT_TRUE(after);
    EXPECT_TRUE(capture.Contains(LogLevel::Exception, "job failed"));
    EXPECT_EQ(capture.Count(LogLevel::Exception), 2u);
}

TEST(MainThreadDispatcher, PostsFromWorkersRunOnTheMainThread) {
    MainThreadDispatcher::Clear();
    MainThreadDispatcher::BindToCurrentThread();
    bool workerWasMain = true;
    int ranOnMain = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            if (t == 0) workerWasMain = MainThreadDispatcher::IsMainThread();
            for (int i = 0; i < 100; ++i)
                MainThreadDispatcher::Post([&] { ranOnMain += MainThreadDispatcher::IsMainThread() ? 1 : 0; });
        });
    // Joining first makes all 4 x 100 posts visible and settles workerWasMain. ranOnMain can stay
    // a plain int because the jobs that change it run later, on this thread.
    for (auto& w : workers) w.join();
    EXPECT_FALSE(workerWasMain);
    EXPECT_EQ(MainThreadDispatcher::RunPending(), 400u);
    EXPECT_EQ(ranOnMain, 400);
}

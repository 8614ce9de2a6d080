// A library opened on first use: found, missing, or lacking a function, each said once and for good.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include "engine/services/SharedLibrary.h"

namespace engine {
namespace {

// Filled in by the two lookup functions below and shared by the tests, so a call through one is
// valid only after a successful lookup.
size_t (*g_strlen)(const char*) = nullptr;
int (*g_nothing)(void) = nullptr;

// Lookup callback handed to SharedLibrary: it resolves the pointers and returns the name of a
// function it could not find, or null when all were found.
const char* FindStrlen(void* handle) {
    const char* missing = nullptr;
    FindFunction(handle, "strlen", g_strlen, missing);
    return missing;
}
const char* FindStrlenAndNothing(void* handle) {
    const char* missing = nullptr;
    FindFunction(handle, "strlen", g_strlen, missing);
    FindFunction(handle, "farm_no_such_function", g_nothing, missing);
    return missing;
}

TEST(SharedLibraryTest, OpensOnceFromAnyThreadAndSaysWhyItCannot) {
    SharedLibrary libc("libc.so.6", FindStrlen, "a newer C library is needed");
    EXPECT_FALSE(libc.IsLoaded());
    std::vector<std::thread> threads;
    // Holds char, not bool, because std::vector<bool> packs its items into shared bytes, and
    // threads writing neighbouring items would then race.
    std::vector<char> ok(4, 0);
    for (size_t i = 0; i < ok.size(); ++i)
        threads.emplace_back([&, i] {
            std::string error;
            // Each thread has its own error string and its own slot; the library object is the one
            // thing they share.
            ok[i] = libc.Load(error);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, std::vector<char>(4, 1));
    EXPECT_TRUE(libc.IsLoaded());
    ASSERT_NE(g_strlen, nullptr);
    EXPECT_EQ(g_strlen("plop"), 4u);

    SharedLibrary missing("libfarm-not-installed.so.9", FindStrlen, "unused");
    std::string error;
    EXPECT_FALSE(missing.Load(error));
    EXPECT_NE(error.find("cannot load libfarm-not-installed.so.9"), std::string::npos) << error;
    // Cleared so that the text checked next can only come from the second call.
    error.clear();
    EXPECT_FALSE(missing.Load(error));  // the same answer the second time, without trying again
    EXPECT_NE(error.find("cannot load libfarm-not-installed.so.9"), std::string::npos) << error;
    EXPECT_FALSE(missing.IsLoaded());

    // Opening succeeds here and strlen is found, but one missing function makes the whole load
    // fail, with the name and the hint in the message.
    SharedLibrary older("libc.so.6", FindStrlenAndNothing, "a newer C library is needed");
    error.clear();
    EXPECT_FALSE(older.Load(error));
    EXPECT_EQ(error, "libc.so.6 has no farm_no_such_function (a newer C library is needed)");
}

TEST(SharedLibraryTest, FinishingBackgroundOpeningsWaitsForEachToEnd) {
    std::atomic<int> ended{0};
    std::atomic<bool> go{false};
    for (int i = 0; i < 3; ++i)
        SharedLibrary::OpenInBackground([&] {
            while (!go) std::this_thread::yield();
            ++ended;
        });
    // The openings spin until go is set, and this thread is about to block in
    // FinishBackgroundOpenings, so another one has to release them. The 20 ms delay makes it
    // likely that the wait has begun by then.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        go = true;
    });
    SharedLibrary::FinishBackgroundOpenings();
    // The jobs use ended and go by reference, so they must be over before this test returns; a
    // count of 3 shows the call waited for all of them.
    EXPECT_EQ(ended, 3);
    release.join();
    SharedLibrary::FinishBackgroundOpenings();  // none under way: returns at once
}

TEST(SharedLibraryDeathTest, ARequiredLibraryThatIsMissingEndsTheProgramSayingWhy) {
    SharedLibrary missing("libfarm-not-installed.so.9", FindStrlen, "unused");
    // EXPECT_DEATH runs the call in a child process and matches the pattern against its error
    // output, so the test program itself survives.
    EXPECT_DEATH(missing.Require(), "farm: cannot load libfarm-not-installed.so.9");
}

}  // namespace
}  // namespace engine

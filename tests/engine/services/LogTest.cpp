/*
 * Checks what the log makes of its messages on the way to two kinds of receiver: captures, which
 * keep entries in memory, and an optional file. Rich-text tags are stripped for both, while a
 * capture also keeps the raw text. The file and the minimum level are static state shared by the
 * whole process, so tests that change them put them back, and they close the file before judging
 * its final content.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>
#include <thread>

#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

TEST(Log, StripsRichTextButKeepsOrdinaryAngleBrackets) {
    // Tags match in any letter case, but only when complete: a color tag without a value or
    // without its closing bracket stays as text, and so does an unknown name such as bold.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<color=red>Error</color> in <b>save</b>", "Error in save"},
        {"<COLOR=#FF00FFAA>x</Color>", "x"},
        {"<size=20><i>big</i></size>", "big"},
        {"a < b and c > d", "a < b and c > d"},
        {"<color=>x", "<color=>x"},
        {"<color=red", "<color=red"},
        {"<3 <bold>", "<3 <bold>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Log::StripRichText(c.in), c.out) << c.in;
}

TEST(Log, CaptureRecordsLevelsStrippedAndRawText) {
    LogCapture capture;
    Log::Message("<color=green>hello</color>");
    Log::Warning("careful");
    Log::Error("broken");
    Log::Exception(std::runtime_error("boom"), "Loader");

    auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text, "hello");
    EXPECT_EQ(entries[0].raw, "<color=green>hello</color>");
    EXPECT_EQ(entries[3].level, LogLevel::Exception);
    // The context given with the exception is put before its what() text.
    EXPECT_EQ(entries[3].text, "Loader: boom");
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "care"));
    EXPECT_FALSE(capture.Contains(LogLevel::Error, "care"));
    // The tag survives only in the raw text, so Contains must search that as well as the stripped
    // one.
    EXPECT_TRUE(capture.Contains("<color=green>"));
    // The exception is a level of its own and isn't counted among the errors.
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
    capture.Clear();
    EXPECT_EQ(capture.Count(), 0u);
}

TEST(Log, NestedCapturesBothRecordAndStopWhenDestroyed) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::Message("one");
        EXPECT_EQ(inner.Count(), 1u);
    }
    Log::Message("two");
    // The outer capture saw "one" while the inner was alive and "two" after it was gone, so
    // destroying the inner one leaves the outer registered.
    EXPECT_EQ(outer.Count(), 2u);
}

TEST(Log, FileSinkHonoursMinimumLevelAndStripsTags) {
    engine::testing::TempDir dir;
    LogCapture capture;  // keeps stderr quiet
    auto file = dir.path() / "game.log";
    ASSERT_TRUE(Log::OpenFile(file));
    Log::SetMinimumLevel(LogLevel::Warning);
    Log::Message("not in the file");
    Log::Warning("<b>in the file</b>");
    // Restored at once, because the level would otherwise carry over into later tests.
    Log::SetMinimumLevel(LogLevel::Message);
    Log::CloseFile();
    Log::Error("after close");

    auto text = ReadFile(file);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("not in the file"), std::string::npos);
    EXPECT_NE(text->find("Warning in the file\n"), std::string::npos);
    EXPECT_EQ(text->find("<b>"), std::string::npos);
    EXPECT_EQ(text->find("after close"), std::string::npos);
    // Captures see entries below the minimum too.
    EXPECT_TRUE(capture.Contains("not in the file"));
}

TEST(Log, OpenFileFailureIsReported) {
    LogCapture capture;
    // The parent folders don't exist, and opening the log doesn't create them.
    EXPECT_FALSE(Log::OpenFile("/nonexistent-folder-for-farm/x/game.log"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "cannot open the log file"));
}

TEST(Log, ConcurrentWritersLoseNothing) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i) Log::Message("line");
        });
    for (auto& t : threads) t.join();
    // 4 threads x 250 messages; a lost entry would make the sum fall short. The joins come first,
    // so no writer is still running.
    EXPECT_EQ(capture.Count(LogLevel::Message), 1000u);
}

TEST(Log, FileRefusesLinksAndFifosAndTheGameGoesOn) {
    engine::testing::TempDir dir;
    LogCapture capture;
    auto target = dir.path() / "someone_elses.txt";
    ASSERT_TRUE(WriteFileAtomic(target, "theirs"));
    std::filesystem::create_symlink(target, dir.path() / "link.log");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.log").c_str(), 0600), 0);

    EXPECT_FALSE(Log::OpenFile(dir.path() / "link.log"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "is a symbolic link"));
    Log::Message("not written through the link");
    // A refused open leaves the log without that file, so the message sent afterwards can't reach
    // the link's target.
    EXPECT_EQ(ReadFile(target), "theirs");

    EXPECT_FALSE(Log::OpenFile(dir.path() / "fifo.log"));  // at once, no waiting for a reader
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "is not a regular file"));
    Log::CloseFile();
}

TEST(Log, FileKeepsOnePreviousFileUnderTheCap) {
    engine::testing::TempDir dir;
    LogCapture capture;
    auto file = dir.path() / "farm.log";
    auto previous = dir.path() / "farm.log.1";
    constexpr size_t CAP = 300;
    ASSERT_TRUE(Log::OpenFile(file, CAP));
    // Even without any prefix the 40 lines take 10 x 8 + 30 x 9 = 350 bytes, past the cap of 300,
    // so the file has to be rotated at least once.
    for (int i = 0; i < 40; ++i) Log::Message("entry " + std::to_string(i));
    Log::CloseFile();
    EXPECT_LE(std::filesystem::file_size(file), CAP);
    EXPECT_LE(std::filesystem::file_size(previous), CAP);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "farm.log.2"));
    // Rotation happens around whole entries, and the newest is found in the current file, not the
    // previous one.
    EXPECT_NE(ReadFile(file)->find("entry 39\n"), std::string::npos);

    // A file already at the cap when the game starts becomes the previous one.
    ASSERT_TRUE(WriteFileAtomic(file, std::string(CAP, 'x')));
    ASSERT_TRUE(Log::OpenFile(file, CAP));
    Log::Message("fresh");
    Log::CloseFile();
    // The full file was moved whole, replacing the previous one left by the first half of the
    // test.
    EXPECT_EQ(ReadFile(previous), std::string(CAP, 'x'));
    EXPECT_NE(ReadFile(file)->find("fresh"), std::string::npos);
    EXPECT_LT(std::filesystem::file_size(file), CAP);
}

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/services/BackgroundWriter.h"
#include "engine/services/Files.h"
#include "engine/services/MainThread.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

TEST(Files, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
    engine::testing::TempDir dir;
    auto file = dir.path() / "save.json";
    ASSERT_TRUE(WriteFileAtomic(file, "first"));
    ASSERT_TRUE(WriteFileAtomic(file, std::string("sec\0ond", 7)));
    EXPECT_EQ(ReadFile(file), std::string("sec\0ond", 7));
    int count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path())) ++count;
    EXPECT_EQ(count, 1);
}

TEST(Files, FailedAtomicWriteReportsAndKeepsTheOldFile) {
    engine::testing::TempDir dir;
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(dir.path() / "missing" / "save.json", "x", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);

    // The target is a folder: the rename fails after the temporary file was written.
    auto target = dir.path() / "taken";
    std::filesystem::create_directories(target / "inside");
    error.clear();
    EXPECT_FALSE(WriteFileAtomic(target, "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
    int count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path())) ++count;
    EXPECT_EQ(count, 1);  // no temporary file left behind
}

TEST(Files, ReadFileOfMissingFileOrFolderIsEmpty) {
    engine::testing::TempDir dir;
    EXPECT_FALSE(ReadFile(dir.path() / "nothing"));
    EXPECT_FALSE(ReadFile(dir.path()));
    ASSERT_TRUE(WriteFileAtomic(dir.path() / "empty", ""));
    EXPECT_EQ(ReadFile(dir.path() / "empty"), "");
}

// A file is read whole, sized from its length or, for a file that reports none (those of /proc), read on
// to its end.
TEST(Files, ReadFileReadsTheWholeFileWhateverLengthItReports) {
    engine::testing::TempDir dir;
    std::string big(200001, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
    ASSERT_TRUE(WriteFileAtomic(dir.path() / "big", big));
    EXPECT_EQ(ReadFile(dir.path() / "big"), big);
    std::optional<std::string> status = ReadFile("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->rfind("Name:", 0), 0u);
    EXPECT_NE(status->find("\nPid:"), std::string::npos);
}

TEST(Files, PlainFileNames) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"save.json", true},
        {"preset (2).json", true},
        {"dump_2024-01-01.txt", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a..b", false},
        {"../save.json", false},
        {"dir/save.json", false},
        {"dir\\save.json", false},
        {"/etc/passwd", false},
        {"name\n", false},
        {"na:me", false},
        {"caf\xc3\xa9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.ok) << c.name;
    EXPECT_FALSE(IsPlainFileName(std::string(256, 'a')));
    EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));
}

TEST(Files, SafeResourcePaths) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"Prefabs/Crops/Wheat", true}, {"Worlds/Island 1", true}, {"Data/CropData", true}, {"", false},
        {"/Prefabs/x", false},         {"Prefabs//x", false},     {"Prefabs/", false},     {"./x", false},
        {"Prefabs/../../etc", false},  {"Prefabs\\x", false},     {"C:/x", false},         {"x/..", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeResourcePath(c.path), c.ok) << c.path;
}

// A file the game writes is always a regular file it opened itself: links, FIFOs and folders in its place
// are refused at once (a FIFO would block start-up, a link would write into the file it points at).
TEST(Files, DataFilesAreOnlyEverRegularFiles) {
    engine::testing::TempDir dir;
    auto elsewhere = dir.path() / "elsewhere.txt";
    ASSERT_TRUE(WriteFileAtomic(elsewhere, "keep"));
    std::filesystem::create_symlink(elsewhere, dir.path() / "link");
    std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder");
    std::filesystem::create_hard_link(elsewhere, dir.path() / "hardlink");

    struct Case {
        const char* name;
        const char* error;
    } refused[] = {
        {"link", "is a symbolic link"},
        {"dangling", "is a symbolic link"},
        {"fifo", "is not a regular file"},
        {"folder", "Is a directory"},
        {"hardlink", "has other names"},
    };
    for (DataFileMode mode : {DataFileMode::Append, DataFileMode::Truncate}) {
        for (const Case& c : refused) {
            std::string error;
            EXPECT_EQ(OpenDataFile(dir.path() / c.name, mode, &error), -1) << c.name;
            EXPECT_NE(error.find(c.name), std::string::npos) << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            std::string appendError;
            EXPECT_FALSE(AppendToDataFile(dir.path() / c.name, "x", &appendError)) << c.name;
        }
    }
    EXPECT_EQ(ReadFile(elsewhere), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));
    EXPECT_FALSE(ReadFile(dir.path() / "fifo"));  // no reader blocks on it either

    // A regular file: appended to, or emptied; the descriptor blocks again.
    auto log = dir.path() / "farm.log";
    ASSERT_TRUE(AppendToDataFile(log, "one\n"));
    ASSERT_TRUE(AppendToDataFile(log, "two\n"));
    EXPECT_EQ(ReadFile(log), "one\ntwo\n");
    int fd = OpenDataFile(log, DataFileMode::Truncate);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
    EXPECT_EQ(ReadFile(log), "");
    EXPECT_EQ(OpenDataFile(log, DataFileMode::CreateNew), -1);

    // The atomic writer replaces a link at the target instead of writing through it.
    ASSERT_TRUE(WriteFileAtomic(dir.path() / "link", "new"));
    EXPECT_EQ(ReadFile(elsewhere), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "link"));
    EXPECT_EQ(ReadFile(dir.path() / "link"), "new");
}

// Files the game reads from its data folder are opened as the ones it writes, and read up to their cap on
// the open file: a file that reports size 0 (as those of /proc do) cannot make a read endless.
TEST(Files, DataFilesAreReadOnlyWhenRegularAndWithinTheirCap) {
    engine::testing::TempDir dir;
    auto save = dir.path() / "save.json";
    ASSERT_TRUE(WriteFileAtomic(save, "0123456789"));
    std::filesystem::create_symlink(save, dir.path() / "link");
    std::filesystem::create_symlink("/proc/self/maps", dir.path() / "proc");
    std::filesystem::create_hard_link(save, dir.path() / "hardlink");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);

    struct Case {
        std::filesystem::path path;
        size_t cap;
        const char* error;
    } refused[] = {
        {dir.path() / "link", 100, "is a symbolic link"},
        {dir.path() / "proc", 100, "is a symbolic link"},
        {dir.path() / "hardlink", 100, "has other names"},
        {dir.path() / "fifo", 100, "is not a regular file"},
        {dir.path() / "missing", 100, "No such file"},
        {"/proc/self/maps", 16, "larger than the 16 bytes"},
    };
    for (const Case& c : refused) {
        std::string error;
        EXPECT_FALSE(ReadDataFile(c.path, c.cap, &error)) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::filesystem::remove(dir.path() / "hardlink");
    EXPECT_EQ(ReadDataFile(save, 10), "0123456789");
    EXPECT_FALSE(ReadDataFile(save, 9));
}

// The previous file becomes the backup by a rename when the new one lands; only a regular file with one
// name within the cap is kept as a backup.
TEST(Files, ReplaceFileKeepsThePreviousFileAsTheBackup) {
    engine::testing::TempDir dir;
    auto file = dir.path() / "save.json", backup = dir.path() / "save.json.bak";
    ASSERT_TRUE(ReplaceFile(file, "one", backup, 100));
    EXPECT_FALSE(std::filesystem::exists(backup));  // nothing there before
    ASSERT_TRUE(ReplaceFile(file, "two", backup, 100));
    EXPECT_EQ(ReadFile(file), "two");
    EXPECT_EQ(ReadFile(backup), "one");
    ASSERT_TRUE(ReplaceFile(file, std::string(200, 'x'), backup, 100));
    ASSERT_TRUE(ReplaceFile(file, "three", backup, 100));
    EXPECT_EQ(ReadFile(backup), "two");  // 200 bytes are past the cap: the backup stays the last whole one
    ASSERT_EQ(::link(file.c_str(), (dir.path() / "other").c_str()), 0);
    ASSERT_TRUE(ReplaceFile(file, "four", backup, 100));
    EXPECT_EQ(ReadFile(backup), "two");  // a file with two names is no backup
    EXPECT_EQ(ReadFile(file), "four");
}

// Writes handed to the background writer land in order, the last always; a read of the file waits for
// them; a failed write reaches its handler on the main thread.
TEST(Files, BackgroundWritesLandInOrderAndReadsWaitForThem) {
    engine::testing::TempDir dir;
    auto file = dir.path() / "save.json", backup = dir.path() / "save.json.bak";
    for (int i = 0; i <= 300; ++i) BackgroundWriter::Write(file, "text " + std::to_string(i), backup, 100);
    EXPECT_EQ(ReadFile(file), "text 300");
    EXPECT_EQ(BackgroundWriter::PendingCount(), 0u);
    std::optional<std::string> kept = ReadFile(backup);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->rfind("text ", 0), 0u);
    EXPECT_NE(*kept, "text 300");

    MainThreadDispatcher::Clear();
    std::string failed;
    BackgroundWriter::Write(dir.path() / "missing" / "save.json", "x", {}, 0,
                            [&](const std::filesystem::path& path, const std::string& why) {
                                failed = path.filename().string() + ": " + why;
                            });
    BackgroundWriter::Flush();
    EXPECT_EQ(failed, "");  // told on the main thread, not on the writer's
    MainThreadDispatcher::RunPending();
    EXPECT_EQ(failed.rfind("save.json: cannot create", 0), 0u) << failed;
}

// A landed text's storage comes back for the next one, the largest kept over small files' texts.
TEST(Files, BackgroundWriterGivesBackTheStorageOfLandedTexts) {
    engine::testing::TempDir dir;
    BackgroundWriter::Flush();
    for (int i = 0; i < 8; ++i) BackgroundWriter::RecycledText();  // what earlier tests left
    std::string save(64 * 1024, 's');
    const char* storage = save.data();
    BackgroundWriter::Write(dir.path() / "save.json", std::move(save));
    for (int i = 0; i < 3; ++i) BackgroundWriter::Write(dir.path() / ("small" + std::to_string(i)), "tiny text of a file");
    BackgroundWriter::Flush();
    EXPECT_EQ(ReadFile(dir.path() / "save.json")->size(), 64u * 1024);
    std::string recycled = BackgroundWriter::RecycledText();
    EXPECT_TRUE(recycled.empty());
    EXPECT_GE(recycled.capacity(), 64u * 1024);
    EXPECT_EQ(recycled.data(), storage);
}

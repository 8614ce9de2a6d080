#include <gtest/gtest.h>

#include "engine/services/Files.h"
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

TEST(Files, PlainFileNames) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"save.json", true},      {"preset (2).json", true}, {"dump_2024-01-01.txt", true},
        {"", false},              {".", false},              {"..", false},
        {"a..b", false},          {"../save.json", false},   {"dir/save.json", false},
        {"dir\\save.json", false}, {"/etc/passwd", false},   {"name\n", false},
        {"na:me", false},         {"caf\xc3\xa9", false},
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
        {"Prefabs/Crops/Wheat", true}, {"Worlds/Island 1", true}, {"Data/CropData", true},
        {"", false},                   {"/Prefabs/x", false},     {"Prefabs//x", false},
        {"Prefabs/", false},           {"./x", false},            {"Prefabs/../../etc", false},
        {"Prefabs\\x", false},         {"C:/x", false},           {"x/..", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeResourcePath(c.path), c.ok) << c.path;
}

/*
 * Exercises a typed key-value store that lives in memory and reaches prefs.json in the persistent
 * data folder when Save is called. Load replaces the values in memory with what the file holds, so
 * the tests write, save or damage the file, load, then look at both the getters and the disk.
 * LogCapture collects the messages that explain a refusal. The store and the data path are static,
 * which is why the fixture sets them up again for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/services/PlayerPrefs.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class PlayerPrefsTest : public ::testing::Test {
protected:
    // The path is set before Load so that loading looks in this test's own folder instead of one
    // used earlier.
    void SetUp() override {
        Application::SetPersistentDataPath(_dir.path());
        PlayerPrefs::Load();
    }
    // Runs before _dir is destroyed, so the static path stops naming the folder while the folder's
    // owner still exists.
    void TearDown() override { Application::SetPersistentDataPath({}); }
    std::filesystem::path File() const { return _dir.path() / "prefs.json"; }

    engine::testing::TempDir _dir;
};

}  // namespace

TEST_F(PlayerPrefsTest, ValuesKeepTheirTypesAcrossSaveAndLoad) {
    PlayerPrefs::SetInt("Coins", -7);
    PlayerPrefs::SetFloat("Volume", 0.1f);
    // A whole number is the hard case for a float: written as a bare 2 it would come back as an
    // int. GetInt("Whole", 3) giving 3 below shows that the type survived.
    PlayerPrefs::SetFloat("Whole", 2.0f);
    PlayerPrefs::SetString("DV_Config", "{\"a\": \"\xc3\xa9\"}");
    ASSERT_TRUE(PlayerPrefs::Save());
    // Set after Save, so the Load that follows must drop it; finding it later would mean Load
    // merges instead of replacing.
    PlayerPrefs::SetInt("Unsaved", 1);
    PlayerPrefs::Load();

    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), -7);
    EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetFloat("Whole"), 2.0f);
    EXPECT_EQ(PlayerPrefs::GetString("DV_Config"), "{\"a\": \"\xc3\xa9\"}");
    EXPECT_FALSE(PlayerPrefs::HasKey("Unsaved"));
    // Another type reads as the default.
    EXPECT_EQ(PlayerPrefs::GetInt("Volume", 5), 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("Whole2", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("Whole", 3), 3);
    EXPECT_EQ(PlayerPrefs::GetString("Coins", "none"), "none");
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAllReachTheFile) {
    PlayerPrefs::SetInt("A", 1);
    PlayerPrefs::SetInt("B", 2);
    PlayerPrefs::DeleteKey("A");
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Load();
    EXPECT_FALSE(PlayerPrefs::HasKey("A"));
    EXPECT_TRUE(PlayerPrefs::HasKey("B"));
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(PlayerPrefs::Save());
    // Deleting everything leaves a file holding an empty object, so Save still writes when there
    // are no keys.
    EXPECT_EQ(nlohmann::json::parse(*ReadFile(File())), nlohmann::json::object());
}

// Each damaged file takes the first free name, so an earlier copy is never replaced.
TEST_F(PlayerPrefsTest, CorruptFileIsMovedAsideAndPrefsStartEmpty) {
    const char* asides[] = {"prefs.json.corrupt", "prefs.json.corrupt.1", "prefs.json.corrupt.2"};
    int n = 0;
    // Three kinds of damage: JSON cut short, valid JSON whose root is an array instead of an
    // object, and bytes that are not UTF-8.
    for (const char* bad : {"{\"Coins\": 5", "[1, 2]", "\xff\xfe"}) {
        ASSERT_TRUE(WriteFileAtomic(File(), bad));
        LogCapture capture;
        PlayerPrefs::Load();
        EXPECT_FALSE(PlayerPrefs::HasKey("Coins")) << bad;
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "moved aside")) << bad;
        EXPECT_EQ(ReadFile(_dir.path() / asides[n++]), bad);
        // Saving and loading again shows that a refused file does not block the store: a new
        // prefs.json takes the place of the one moved away.
        PlayerPrefs::SetInt("Coins", 9);
        EXPECT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Load();
        EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 9);
    }
}

// The preferences are read as the save is: a link is not followed and a file past the save's cap is not
// read; either is moved aside (the link itself, never what it points at).
TEST_F(PlayerPrefsTest, LinksAndOversizedFilesAreRefused) {
    auto elsewhere = _dir.path() / "elsewhere.json";
    ASSERT_TRUE(WriteFileAtomic(elsewhere, R"({"Coins": 5})"));
    std::filesystem::create_symlink(elsewhere, File());
    {
        LogCapture capture;
        PlayerPrefs::Load();
        EXPECT_FALSE(PlayerPrefs::HasKey("Coins"));
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "is a symbolic link"));
        EXPECT_TRUE(std::filesystem::is_symlink(_dir.path() / "prefs.json.corrupt"));
        // The target keeps its content, so neither the load nor the move went through the link.
        EXPECT_EQ(ReadFile(elsewhere), R"({"Coins": 5})");
    }
    // One byte over the cap. With braces at the ends and spaces between, the text is a valid empty
    // object, so its size is the sole reason to refuse it.
    std::string big(MAX_DATA_FILE_BYTES + 1, ' ');
    big.front() = '{';
    big.back() = '}';
    ASSERT_TRUE(WriteFileAtomic(File(), big));
    LogCapture capture;
    PlayerPrefs::Load();
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "larger than the 16777216 bytes"));
    // The link above already took prefs.json.corrupt, so this file gets the suffix .1. The
    // unchanged size shows it was moved whole.
    EXPECT_EQ(std::filesystem::file_size(_dir.path() / "prefs.json.corrupt.1"), big.size());
    PlayerPrefs::SetInt("Coins", 9);
    EXPECT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Load();
    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 9);
}

TEST_F(PlayerPrefsTest, UnsupportedValuesAreSkippedWithAWarning) {
    // A boolean, an array and a number above the int maximum of 2147483647 are each skipped with
    // one warning, three in all, while "ok" beside them still loads.
    ASSERT_TRUE(WriteFileAtomic(File(), R"({"ok": 3, "flag": true, "list": [1], "huge": 99999999999})"));
    LogCapture capture;
    PlayerPrefs::Load();
    EXPECT_EQ(PlayerPrefs::GetInt("ok"), 3);
    EXPECT_FALSE(PlayerPrefs::HasKey("flag"));
    EXPECT_FALSE(PlayerPrefs::HasKey("huge"));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 3u);
}

TEST_F(PlayerPrefsTest, NonFiniteFloatIsRefused) {
    LogCapture capture;
    PlayerPrefs::SetFloat("F", 1.0f);
    PlayerPrefs::SetFloat("F", std::nanf(""));
    // The refused call leaves the earlier 1.0 in place instead of clearing the key.
    EXPECT_EQ(PlayerPrefs::GetFloat("F"), 1.0f);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "non-finite"));
}

TEST_F(PlayerPrefsTest, FollowsTheDataDirectory) {
    PlayerPrefs::SetInt("Here", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    engine::testing::TempDir other;
    Application::SetPersistentDataPath(other.path());
    // No Load is called here: changing the data path alone is enough to make the store stop
    // showing the old folder's values.
    EXPECT_FALSE(PlayerPrefs::HasKey("Here"));
    PlayerPrefs::SetInt("There", 2);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(std::filesystem::exists(other.path() / "prefs.json"));
    Application::SetPersistentDataPath(_dir.path());
    // Read back from the first folder's file, which is why "Here" had to be saved before the
    // switch.
    EXPECT_EQ(PlayerPrefs::GetInt("Here"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("There"));
}

TEST_F(PlayerPrefsTest, SaveFailureIsReported) {
    PlayerPrefs::SetInt("A", 1);
    std::filesystem::create_directory(File());  // a folder where the file should go
    LogCapture capture;
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "save failed"));
    std::filesystem::remove(File());
    EXPECT_TRUE(PlayerPrefs::Save());  // still dirty, so the next save writes
    EXPECT_TRUE(std::filesystem::is_regular_file(File()));
}

// Setting what a key already holds leaves nothing to write; another value, or the same value under
// another type, does.
TEST_F(PlayerPrefsTest, OnlyAChangedValueIsWrittenAgain) {
    PlayerPrefs::SetInt("A", 1);
    PlayerPrefs::SetString("S", "x");
    ASSERT_TRUE(PlayerPrefs::Save());
    // Removing the file turns it into a probe: it reappears only if Save really writes. Save
    // returns true in both cases, so its result cannot tell them apart.
    std::filesystem::remove(File());
    PlayerPrefs::SetInt("A", 1);
    PlayerPrefs::SetString("S", "x");
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_FALSE(std::filesystem::exists(File()));
    PlayerPrefs::SetFloat("A", 1.0f);
    ASSERT_TRUE(PlayerPrefs::Save());
    ASSERT_TRUE(std::filesystem::exists(File()));
    PlayerPrefs::Load();
    EXPECT_EQ(PlayerPrefs::GetFloat("A"), 1.0f);
}

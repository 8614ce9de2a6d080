// The cloud copy across devices and launches: two game processes with data folders of their own share
// one cloud file, and a sign-in outlives the launch that made it.

#include "tests/online/CloudSession.h"

#include <sqlite3.h>

namespace farm {
namespace {

using platform::CloudDatabase;
using platform::CloudValue;
using platform::PickedAccount;
using testing::CloudSession;

// ---- Two devices ----

TEST_F(CloudSession, ASaveMadeOnOneDeviceIsTakenOnAnotherWhereTheSaveIsNew) {
    ASSERT_TRUE(OnAnotherDevice("alice", [&] {
        Save().PlayTime = 3000;
        gc->SaveGame();
        cloud->TryToSaveToCloud();
        Settle();
        EXPECT_EQ(publisher.Count("CloudSave:Save:Success"), 2);
    })) << "the first device did not upload";

    StartOnline();
    ASSERT_LT(Save().PlayTime, 100);
    SignInWithGoogle();
    PopUpInfo* loaded = TopMessage();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(log().Contains("Enforce Remote Save"));
    EXPECT_EQ(publisher.Count("CloudSave:Sync:KeepRemote"), 1);
    EXPECT_LT(SavedFile()["GameSave"]["PlayTime"].get<double>(), 100);  // nothing replaced before the message closes
    CloseTopMessage();
    nlohmann::json file = SavedFile()["GameSave"];
    EXPECT_DOUBLE_EQ(file["PlayTime"].get<double>(), 3000);
    EXPECT_TRUE(file["SynchedToCloud"].get<bool>());
    EXPECT_EQ(file["LoginUserID"].get<std::string>(), UidOf("google.com", "alice"));
    EXPECT_FALSE(GameManagerBase::IsGameInitialized());  // the game restarts
}

// The other rules, each on an account of its own: the first device plays 5,000 s and uploads; this one
// then signs in to that account with a save past the early game.
TEST_F(CloudSession, TheOtherDevicesSaveIsSettledByTheRules) {
    struct Case {
        const char* subject;
        double localPlayTime;
        bool linked;     // this save was linked to the account before
        int choice;      // in the arbitration popup: 1 keeps the local save, 0 takes the cloud's, -1 no popup
        bool keptLocal;
    };
    const Case cases[] = {
        {"longer-there", 4000, true, -1, false},  // the cloud copy has more play
        {"longer-here", 6000, true, -1, true},
        {"chose-here", 4000, false, 1, true},     // never linked: the player chooses
        {"chose-there", 4000, false, 0, false},
    };
    StartOnline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        ASSERT_TRUE(OnAnotherDevice(c.subject, [&] {
            Save().PlayTime = 5000;
            Save().HCBalance = 555;
            cloud->TryToSaveToCloud();
        }));
        Relaunch();
        signIn->LogOut();
        Settle();
        std::string uid = UidOf("google.com", c.subject);
        Save().PlayTime = c.localPlayTime;
        Save().HCBalance = 77;
        Save().SynchedToCloud = c.linked;
        Save().LoginUserID = c.linked ? std::optional<std::string>(uid) : std::nullopt;
        gc->SaveGame();
        picker.next = *PickedAccount::Parse(std::string("signed-in:") + c.subject + ":" + c.subject);
        SignInWithGoogle();
        EXPECT_EQ(cloud->OpenArbitragePopup() != nullptr, c.choice >= 0);
        if (c.choice >= 0) {
            EXPECT_EQ(cloud->OpenArbitragePopup()->RemoteSaveSummary->HCText->text(), "555");
            ChooseInArbitration(c.choice == 1);
            Settle();
        }
        if (c.keptLocal) {
            EXPECT_EQ(TopMessage(), nullptr);
            EXPECT_EQ(Save().LoginUserID, uid);
            EXPECT_EQ(CloudCopy(uid)->GameSave.HCBalance, 77);  // what the other device finds next
            EXPECT_EQ(SavedFile()["GameSave"]["HCBalance"].get<int>(), 77);
        } else {
            EXPECT_NE(CloseTopMessage(), "<none>");  // "SaveLoaded", then the restart
            nlohmann::json file = SavedFile()["GameSave"];
            EXPECT_EQ(file["HCBalance"].get<int>(), 555);
            EXPECT_EQ(file["LoginUserID"].get<std::string>(), uid);
        }
    }
}

TEST_F(CloudSession, AnotherDevicesAccountIsRefusedBySaveLinkedElsewhere) {
    ASSERT_TRUE(OnAnotherDevice("bob", [&] {
        Save().PlayTime = 5000;
        cloud->TryToSaveToCloud();
    }));
    StartOnline();
    SignInWithGoogle();  // alice links this save
    std::string alice = *Save().LoginUserID;
    signIn->LogOut();
    picker.next = *PickedAccount::Parse("signed-in:bob:bob");
    SignInWithGoogle();
    EXPECT_NE(CloseTopMessage().find("<color=blue>Alice</color>"), std::string::npos);
    EXPECT_EQ(Save().LoginUserID, alice);
    EXPECT_LT(Save().PlayTime, 100);
    EXPECT_EQ(publisher.Count("CloudSave:Load:Success"), 1);  // bob's copy was never read
}

// ---- Launches ----

TEST_F(CloudSession, ASignInIsKeptAcrossLaunchesUntilSignOut) {
    const std::filesystem::path sessionFile = dataDir() / platform::CloudServices::SESSION_FILE;
    StartOnline();
    SignInWithGoogle();
    std::string uid = *Save().LoginUserID;
    int hc = Save().HCBalance;
    // The database keeps only a digest of what the device keeps.
    std::string token = engine::ReadFile(sessionFile).value_or("");
    ASSERT_GT(token.size(), 32u);
    token.pop_back();
    for (const char* suffix : {"", "-wal"})
        EXPECT_EQ(engine::ReadFile(cloudFile.string() + suffix).value_or("").find(token), std::string::npos);
    PutInbox(uid, {{"HC", CloudValue("40")}, {"Stamp", CloudValue("while away")}});

    Relaunch();
    Settle();
    ASSERT_TRUE(services->CurrentUser());
    EXPECT_EQ(services->CurrentUser()->UserId, uid);
    EXPECT_EQ(signIn->AccountIdText(), uid);
    EXPECT_TRUE(Save().IsPlayerLoggedIn);
    EXPECT_EQ(Save().HCBalance, hc + 40);  // the inbox is read as the game starts
    EXPECT_EQ(CloudCopy(uid)->GameSave.HCBalance, hc + 40);
    EXPECT_NE(CloseTopMessage(), "<none>");
    EXPECT_EQ(picker.asked.size(), 1u);  // the player was not asked again

    // A session this device lost: the save no longer says signed in.
    std::filesystem::remove(sessionFile);
    Relaunch();
    Settle();
    EXPECT_FALSE(services->CurrentUser());
    EXPECT_FALSE(Save().IsPlayerLoggedIn);
    EXPECT_FALSE(SavedFile()["GameSave"]["IsPlayerLoggedIn"].get<bool>());
    EXPECT_EQ(signIn->AccountIdText(), "N/A");

    auto sessionsInDatabase = [&] {
        sqlite3* db = nullptr;
        int sessions = -1;
        if (sqlite3_open(cloudFile.c_str(), &db) == SQLITE_OK)
            sqlite3_exec(db, "SELECT count(*) FROM sessions", [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::atoi(values[0]);
                return 0;
            }, &sessions, nullptr);
        sqlite3_close(db);
        return sessions;
    };
    int sessions = sessionsInDatabase();
    SignInWithGoogle();
    ASSERT_TRUE(std::filesystem::exists(sessionFile));
    EXPECT_EQ(sessionsInDatabase(), sessions + 1);
    signIn->LogOut();
    Settle();
    EXPECT_FALSE(std::filesystem::exists(sessionFile));
    EXPECT_EQ(sessionsInDatabase(), sessions);
    Relaunch();
    Settle();
    EXPECT_FALSE(services->CurrentUser());
    EXPECT_EQ(Save().LoginUserID, uid);  // signing out keeps the link
}

}  // namespace
}  // namespace farm

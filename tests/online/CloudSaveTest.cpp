// Sign-in, the cloud copy of the save with its arbitration, and the gift inbox, in a farm session with the
// HUD, over the cloud stand-in's database file. Answers come from a worker thread, so the tests wait for
// the game's own signals (frames run meanwhile), never for a number of frames.

#include "tests/online/CloudSession.h"

#include <sqlite3.h>

#include <future>

namespace farm {
namespace {

using engine::GameObject;
using engine::LogLevel;
using platform::CloudDatabase;
using platform::CloudDocument;
using platform::CloudValue;
using platform::PickedAccount;
using testing::CloudSession;

// ---- Arbitration rules, without a session ----

TEST(CloudArbitration, TheFirstRuleThatAppliesDecides) {
    using Rule = CloudSaveManager::SyncRule;
    // The saves differ only in play time, HCBalance and account id. One world and two skins are
    // the same in every row, so they can't tip a verdict.
    auto save = [](double playTime, int hc, std::optional<std::string> id) {
        FarmSave s;
        s.WorldSaves.resize(1);
        s.UnlockedSkins = {"BasePlayer", "BaseWorker"};
        s.PlayTime = playTime;
        s.HCBalance = hc;
        s.LoginUserID = std::move(id);
        return s;
    };
    struct Case {
        const char* name;
        FarmSave local, remote;
        Rule rule;
    };
    // Rows in the order the rules seem to bite: a grown remote wins over an early local save
    // before any account id is compared, so it wins with no id and with the same id. An unlinked
    // local save then asks the player, even where it leads 5000 to 4000. Play times decide only
    // between saves of one account, and a tie at 4000 goes to the remote.
    const Case cases[] = {
        {"early local, grown remote", save(10, 0, std::nullopt), save(3000, 0, "u"), Rule::EnforceRemote},
        {"early local, grown remote, same account", save(10, 0, "u"), save(3000, 0, "u"), Rule::EnforceRemote},
        {"both early, local unlinked", save(10, 0, std::nullopt), save(20, 0, "u"), Rule::AskPlayer},
        {"grown local unlinked", save(5000, 0, std::nullopt), save(4000, 0, "u"), Rule::AskPlayer},
        {"local played longer", save(5000, 0, "u"), save(4000, 0, "u"), Rule::KeepLocal},
        {"equal play times", save(4000, 0, "u"), save(4000, 0, "u"), Rule::KeepRemote},
        {"remote played longer", save(4000, 0, "u"), save(4001, 0, "u"), Rule::KeepRemote},
        {"grown by currency only", save(10, 51, "u"), save(5, 0, "u"), Rule::KeepLocal},
    };
    // Arbitrate needs only the two saves, so the table runs without a session. The row's name is
    // printed on a mismatch.
    for (const Case& c : cases) EXPECT_EQ(CloudSaveManager::Arbitrate(c.local, c.remote), c.rule) << c.name;
}

TEST(CloudArbitration, SummaryRules) {
    struct Time {
        double seconds;
        const char* shown;
    };
    // Time is rounded to a whole second before it is split: 3599.4 stays in the 59th minute, while
    // 3599.5 becomes 3600 and shows "1h 0min". Minutes are then cut, not rounded. Hours do not
    // roll over into days: 90061 is 25 * 3600 + 61, so "25h 1min".
    for (const Time& t : {Time{3598.5, "0h 59min"}, Time{3599.4, "0h 59min"}, Time{3599.5, "1h 0min"},
                          Time{3600.5, "1h 0min"}, Time{0, "0h 0min"}, Time{90061, "25h 1min"}})
        EXPECT_EQ(SaveSummary::PlayTimeLabel(t.seconds), t.shown) << t.seconds;
    EXPECT_EQ(SaveSummary::WorldPercent(10, 40), 25);
    // 1 of 8 is 12.5 percent and shows as 12. The next line would be 125 percent and is capped at
    // 100.
    EXPECT_EQ(SaveSummary::WorldPercent(1, 8), 12);
    EXPECT_EQ(SaveSummary::WorldPercent(50, 40), 100);
    EXPECT_EQ(SaveSummary::WorldPercent(3, 0), 0);  // an island without parcels
    FarmSave one;
    one.UnlockedSkins = {"BasePlayer"};
    // The count shown is two below the number of unlocked skins and stops at zero: one skin gives
    // 0, not -1, and three give 1.
    EXPECT_EQ(SaveSummary::ShownSkins(one), 0);
    one.UnlockedSkins = {"a", "b", "c"};
    EXPECT_EQ(SaveSummary::ShownSkins(one), 1);
}

TEST(CloudArbitration, AnInboxAmountIsAWholeNumberInRange) {
    // An empty optional is a field the inbox does not have, handed over as a null pointer.
    // CloudValue() is a field that is there but holds nothing. Both must count as 0.
    struct Case {
        std::optional<CloudValue> value;
        int amount;
    };
    // The same amount may come as text, integer or double. Text has to be a number to its last
    // character, so "12x" is 0 and not 12, and 99999999999 does not fit an int, so it is 0 too
    // rather than a wrapped value. A negative amount passes through as -5: turning it down is left
    // to the granting step, which the gift tests below check.
    for (const Case& c : {Case{CloudValue("150"), 150}, Case{CloudValue(int64_t{150}), 150}, Case{CloudValue(150.0), 150},
                          Case{CloudValue("abc"), 0}, Case{CloudValue("-5"), -5}, Case{CloudValue("99999999999"), 0},
                          Case{CloudValue(), 0}, Case{std::nullopt, 0}, Case{CloudValue("12x"), 0}})
        EXPECT_EQ(CloudSaveManager::InboxAmount(c.value ? &*c.value : nullptr), c.amount) << (c.value ? c.value->Text() : "absent");
}

// ---- Sign-in ----

TEST_F(CloudSession, AGoogleSignInOfANewSaveLinksItAndUploadsIt) {
    StartOnline();
    ConnectSettingsSignIn();
    // The pointer is used on the next line, so a missing one has to end the test here.
    ASSERT_TRUE(PopUpSettings::SignIn);
    PopUpSettings::SignIn->LoginWithGoogle();  // the settings popup's button
    signIn->LoginWithGoogle();                 // a second tap while the first runs
    // The link is the first thing to wait for. Settle then lets the remaining work finish, so that
    // the counts below are final.
    ASSERT_TRUE(WaitFor([&] { return Save().SynchedToCloud; }));
    Settle();
    // One entry for two taps: the second call was dropped while the first was still running and
    // never reached the picker.
    EXPECT_EQ(picker.asked, std::vector<std::string>{"Google"});
    EXPECT_TRUE(Save().IsPlayerLoggedIn);
    EXPECT_EQ(Save().LoginPlatform, LoggingType::Google);
    std::string uid = UidOf("google.com", "alice");
    EXPECT_EQ(Save().LoginUserID, uid);
    EXPECT_EQ(Save().LoginDisplayName, "Alice");
    EXPECT_EQ(signIn->AccountIdText(), uid);
    // The settings popup shows the account and offers the log-out only.
    auto* settings = ui->PopUpSettings->GetComponent<PopUpSettings>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->IDText->text(), uid);
    EXPECT_TRUE(settings->LogOutButton->activeSelf());
    EXPECT_FALSE(settings->GoogleLoginButton->activeSelf());
    EXPECT_TRUE(SavedFile()["GameSave"]["IsPlayerLoggedIn"].get<bool>());
    // With no cloud copy to compare, the sync still counts as an arbitration won by the local
    // save, and it makes exactly one upload.
    EXPECT_EQ(publisher.Count("CloudSave:Sync:Arbitrage:KeepLocal"), 1);
    EXPECT_EQ(publisher.Count("CloudSave:Save:Success"), 1);
    std::optional<CloudSaveManager::Document> copy = CloudCopy(uid);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GameSave.HCBalance, Save().HCBalance);
    // The upload stamps its own time in the save. The lazy upload measures its waiting time from
    // this value.
    EXPECT_GT(Save().LastCloudSavedTime, engine::DateTime::MinValue());
    // Personal ids stay out of the log of a run without the console.
    EXPECT_FALSE(log().Contains(uid));
}

TEST_F(CloudSession, ACancelledOrFailedSignInChangesNothing) {
    StartOnline();
    platform::FileSocialSdk social;
    social.Init(nullptr);
    platform::SetSocialSdk(&social);
    // Both outcomes have to look alike to the player. "Loading..." is checked before any frame
    // runs, so the call itself must set it, and the text has to fall back to "N/A" once the
    // attempt ends.
    for (const char* outcome : {"cancelled", "failed:no network"}) {
        picker.next = *PickedAccount::Parse(outcome);
        signIn->LoginWithFacebook();
        EXPECT_EQ(signIn->AccountIdText(), "Loading...");
        ASSERT_TRUE(WaitFor([&] { return !signIn->IsLogging(); })) << outcome;
        EXPECT_EQ(signIn->AccountIdText(), "N/A");
        EXPECT_FALSE(Save().IsPlayerLoggedIn);
    }
    picker.next = *PickedAccount::Parse("failed:no network");
    signIn->LoginWithGoogle();
    ASSERT_TRUE(WaitFor([&] { return !signIn->IsLogging(); }));
    // The picker's own reason, the part after "failed:", has to reach the log.
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Got Error: InternalError no network"));
    picker.next = *PickedAccount::Parse("cancelled");
    signIn->LoginWithApple();
    ASSERT_TRUE(WaitFor([&] { return !signIn->IsLogging(); }));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "canceled"));
    EXPECT_FALSE(Save().IsPlayerLoggedIn);
    // The id is what links a save to an account, so an attempt that came to nothing must not leave
    // one behind.
    EXPECT_FALSE(Save().LoginUserID.has_value());
}

TEST_F(CloudSession, ASaveLinkedToAnotherAccountRefusesItAndSigningOutKeepsTheSave) {
    StartOnline();
    SignInWithGoogle();
    ASSERT_TRUE(Save().SynchedToCloud);
    std::string alice = *Save().LoginUserID;
    int hc = Save().HCBalance;

    // Logging out clears the signed-in flag only. The account id and platform stay, and that link
    // is what refuses Bob below. The file is read with no frame in between, so LogOut has to write
    // it before it returns.
    signIn->LogOut();
    EXPECT_FALSE(Save().IsPlayerLoggedIn);
    EXPECT_EQ(Save().LoginUserID, alice);
    EXPECT_EQ(Save().LoginPlatform, LoggingType::Google);
    EXPECT_FALSE(SavedFile()["GameSave"]["IsPlayerLoggedIn"].get<bool>());
    EXPECT_EQ(SavedFile()["GameSave"]["HCBalance"].get<int>(), hc);

    // The picker's text is outcome, subject and display name. The subject goes into the user id,
    // and the display name is what messages show.
    picker.next = *PickedAccount::Parse("signed-in:bob:Bob");
    SignInWithGoogle();
    PopUpInfo* message = TopMessage();
    ASSERT_TRUE(message);
    EXPECT_NE(message->DescriptionText->text().find("Please log in as:\n<color=blue>Alice</color>"), std::string::npos);
    // Without this check, two null pictures would compare as equal on the next line.
    ASSERT_TRUE(ui->AnimalsSprite);
    EXPECT_EQ(TopPicture(), ui->AnimalsSprite);
    EXPECT_FALSE(Save().IsPlayerLoggedIn);
    EXPECT_EQ(Save().LoginUserID, alice);
    EXPECT_FALSE(services->CurrentUser());  // the refused account is not kept signed in
    CloseTopMessage();
    // Nothing of Bob's reaches the save, not even through the console's commands.
    PutInbox(UidOf("google.com", "bob"), {{"HC", CloudValue("500")}, {"Stamp", CloudValue("B")}});
    // No user is signed in now, so both calls have to stop before they touch the 500 waiting in
    // Bob's inbox.
    cloud->CheckInbox();
    cloud->SynchFromCloud();
    Settle();
    EXPECT_EQ(Save().HCBalance, hc);
    EXPECT_EQ(Save().LoginUserID, alice);

    picker.next = *PickedAccount::Parse("signed-in:alice:Alice");
    SignInWithGoogle();
    EXPECT_TRUE(Save().IsPlayerLoggedIn);
    // Two loads for three sign-ins: Alice's first and this one. Bob was turned away before his
    // copy was read.
    EXPECT_EQ(publisher.Count("CloudSave:Load:Success"), 2);
}

// ---- Synchronisation ----

TEST_F(CloudSession, TheSameAccountKeepsTheLongerPlayedSave) {
    StartOnline();
    SignInWithGoogle();
    // The remote of 4010 leaves ten seconds of room, so the frames run while settling do not carry
    // the local 4000 past it. The case that takes the remote save comes last because closing its
    // message replaces the save file.
    struct Case {
        double local, remote;
        bool keptLocal;
    };
    // (A tie is in the rules' table: the play time grows with every frame here.)
    for (const Case& c : {Case{5000, 4000, true}, Case{4000, 4010, false}}) {
        SCOPED_TRACE(c.local);
        Save().PlayTime = c.local;
        PutCloudSave("alice", [&](FarmSave& s) {
            s.PlayTime = c.remote;
            s.HCBalance = 777;
        });
        // The sign-in has already uploaded, so the count is compared with a baseline taken for
        // each case.
        int uploads = publisher.Count("CloudSave:Save:Success");
        cloud->SynchFromCloud();
        Settle();
        if (c.keptLocal) {
            EXPECT_EQ(publisher.Count("CloudSave:Save:Success"), uploads + 1);
            // The play time runs on between setting it and uploading it, hence the tolerance of
            // 10.
            EXPECT_NEAR(CloudCopy(*Save().LoginUserID)->GameSave.PlayTime, 5000, 10);
            EXPECT_EQ(TopMessage(), nullptr);
        } else {
            EXPECT_EQ(publisher.Count("CloudSave:Sync:KeepRemote"), 1);
            // The remote save is written to disk only when the message closes, so the file must be
            // read after this call.
            CloseTopMessage();
            EXPECT_EQ(SavedFile()["GameSave"]["HCBalance"].get<int>(), 777);
        }
    }
}

TEST_F(CloudSession, TwoEarlySavesLetThePlayerChooseAndTheBackKeyChoosesNothing) {
    StartOnline();
    // The copy has to be in place before the sign-in, whose first sync then finds it. The balance
    // of 44 marks the cloud's side in the checks that follow.
    PutCloudSave("alice", [](FarmSave& s) {
        Early(s);
        s.HCBalance = 44;
    });
    SignInWithGoogle();
    PopupSaveArbitrage* popup = cloud->OpenArbitragePopup();
    ASSERT_TRUE(popup);
    EXPECT_NE(popup->MessageText->text().find("<color=red>"), std::string::npos);
    EXPECT_EQ(popup->RemoteSaveSummary->SaveTypeText->text(), "Google");
    EXPECT_EQ(popup->RemoteSaveSummary->SaveInfoText->text(), "alice");
    EXPECT_EQ(popup->RemoteSaveSummary->HCText->text(), "44");
    // Stops the test before the list is indexed up to 2.
    ASSERT_EQ(popup->LocalSaveSummary->WorldPictos.size(), 3u);
    EXPECT_TRUE(popup->LocalSaveSummary->WorldPictos[0]->PercentText->text().ends_with("%"));
    EXPECT_FALSE(popup->LocalSaveSummary->WorldPictos[0]->LockImage->gameObject()->activeSelf());
    EXPECT_TRUE(popup->LocalSaveSummary->WorldPictos[2]->LockImage->gameObject()->activeSelf());
    EXPECT_EQ(popup->LocalSaveSummary->WorldPictos[2]->PercentText->text(), "0%");

    // Closing with the back key takes neither side. The save stays unlinked, so the next sync
    // opens the popup again, which the loop below relies on.
    ui->HandleBackButton();
    Step();
    EXPECT_FALSE(popup->IsOpened());
    EXPECT_FALSE(Save().SynchedToCloud);

    // The local choice has to come first: taking the remote save replaces the file and ends the
    // session's use of its own save.
    for (bool keepLocal : {true, false}) {
        SCOPED_TRACE(keepLocal);
        cloud->SynchFromCloud();
        Settle();
        ChooseInArbitration(keepLocal);
        // An ASSERT inside a helper leaves only the helper, so the test has to look for the
        // failure and return by itself.
        if (HasFatalFailure()) return;
        EXPECT_EQ(cloud->OpenArbitragePopup(), nullptr);
        if (keepLocal) {
            Settle();
            EXPECT_TRUE(Save().SynchedToCloud);
            EXPECT_EQ(publisher.Count("CloudSave:Sync:Arbitrage:KeepLocal"), 1);
            EXPECT_NE(CloudCopy(*Save().LoginUserID)->GameSave.HCBalance, 44);
            // Now linked to the same account: the arbitration no longer asks.
            PutCloudSave("alice", [](FarmSave& s) {
                Early(s);
                s.HCBalance = 44;
                // With its account id removed, the copy no longer matches the linked save. The
                // second pass therefore opens the popup again instead of settling by play time.
                s.LoginUserID.reset();
            });
        } else {
            EXPECT_EQ(publisher.Count("CloudSave:Sync:Arbitrage:KeepRemote"), 1);
            CloseTopMessage();
            EXPECT_EQ(SavedFile()["GameSave"]["HCBalance"].get<int>(), 44);
        }
    }
}

// A cloud copy that cannot be read keeps the local save as it is.
TEST_F(CloudSession, AnUnreadableCloudCopyKeepsTheLocalSaveAndIsALoadFailure) {
    StartOnline();
    std::string uid = UidOf("google.com", "alice");
    // A real save is the starting point, so a case fails for its one defect and not for a lack of
    // content.
    std::string json = JSONUtils::ToJson(*gc->Save);
    std::string zlib = engine::ZlibCompress(json);
    // One byte past the limit once unpacked, yet tiny when compressed, as it is all spaces. The
    // size limit therefore has to hold for the unpacked data, not for the stored blob.
    std::string bomb = engine::ZlibCompress(std::string(CloudSaveManager::MAX_SAVE_BYTES + 1, ' '));
    struct Case {
        const char* name;
        CloudDocument document;
    };
    // Each row stops the load at a different point: unpacking, a stream cut in half, the size
    // limit, JSON parsing of "[1,2", the blob's type, and last a field beside a blob that is valid
    // in itself.
    const Case cases[] = {
        {"not zlib", {{"SaveBlobData", CloudValue(platform::Bytes{json})}}},
        {"truncated", {{"SaveBlobData", CloudValue(platform::Bytes{zlib.substr(0, zlib.size() / 2)})}}},
        {"past 8 MiB", {{"SaveBlobData", CloudValue(platform::Bytes{bomb})}}},
        {"not a save", {{"SaveBlobData", CloudValue(platform::Bytes{engine::ZlibCompress("[1,2")})}}},
        {"a text for the blob", {{"SaveBlobData", CloudValue(json)}}},
        {"a wrong-typed field", {{"SaveBlobData", CloudValue(platform::Bytes{zlib})}, {"PlayTime", CloudValue("long")}}},
    };
    SignInWithGoogle();  // links the save (no cloud copy yet)
    ASSERT_TRUE(Save().SynchedToCloud);
    // The save as it stands but for the play time, which grows with every frame.
    auto state = [&] {
        // Works on a copy, so that zeroing the play time leaves the running save alone.
        CloudSaveManager::Document copy = *gc->Save;
        copy.GameSave.PlayTime = 0;
        return JSONUtils::ToJson(copy);
    };
    // Taken once before the loop, so a change made by one case also shows up in all later ones.
    std::string before = state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutCloudDocument(uid, c.document);
        int failures = publisher.Count("CloudSave:Load:Fail");
        cloud->SynchFromCloud();
        Settle();
        // Exactly one failure is counted per attempt. The player sees neither a message nor the
        // arbitration popup.
        EXPECT_EQ(publisher.Count("CloudSave:Load:Fail"), failures + 1);
        EXPECT_EQ(TopMessage(), nullptr);
        EXPECT_EQ(cloud->OpenArbitragePopup(), nullptr);
        EXPECT_EQ(state(), before);
    }
    EXPECT_TRUE(log().Contains(LogLevel::Error, "The cloud save cannot be loaded"));
}

// ---- Uploads ----

TEST_F(CloudSession, AnUploadOnASlowDatabaseNeverHoldsTheFrames) {
    StartOnline();
    SignInWithGoogle();
    std::promise<void> release;
    // The hook takes its own copy of the shared future, while the promise stays with the test.
    std::shared_future<void> released = release.get_future().share();
    // Set on the worker thread and read by the test's thread, so it has to be atomic.
    std::atomic<bool> writing = false;
    services->SetHookForTests([released, &writing](const char* stage) {
        // Only this stage is held. Other stages pass straight through.
        if (std::string(stage) != "write:begun") return;
        writing = true;
        released.wait();
    });
    int done = publisher.Count("CloudSave:Save:Success");
    cloud->TryToSaveToCloud();
    // The frames may be counted only once the write is really being held. Otherwise the 30 steps
    // could run before it starts and prove nothing.
    ASSERT_TRUE(WaitFor([&] { return writing.load(); }));
    int frame = engine::Time::frameCount();
    Step(30);  // the frames go on while the database holds the write
    EXPECT_EQ(engine::Time::frameCount(), frame + 30);
    EXPECT_EQ(publisher.Count("CloudSave:Save:Success"), done);
    // The worker is blocked until this call, so without it the success awaited below would never
    // come.
    release.set_value();
    // The hook refers to a local of this test, so it is removed before later writes can call it.
    services->SetHookForTests({});
    ASSERT_TRUE(WaitFor([&] { return publisher.Count("CloudSave:Save:Success") == done + 1; }));
}

// Another process holding the database locked costs the upload only; the game plays on.
TEST_F(CloudSession, AnUploadIntoALockedDatabaseFailsAndTheNextOneGoesThrough) {
    // Assigning the new services destroys the old ones, so the global pointer has to be set again,
    // and both must happen before the session starts.
    services = std::make_unique<platform::CloudServices>(cloudFile, 50);
    platform::SetCloud(services.get());
    StartOnline();
    SignInWithGoogle();
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(cloudFile.c_str(), &locker), SQLITE_OK);
    // EXCLUSIVE takes the lock at once. A plain BEGIN would lock nothing until its first
    // statement, and the upload could slip through.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    int uploads = publisher.Count("CloudSave:Save:Success");
    cloud->TryToSaveToCloud();
    ASSERT_TRUE(WaitFor([&] { return publisher.Count("CloudSave:Save:Fail") == 1; }));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "[Cloud Save] Cloud save failed."));
    // A failed upload does not undo the link to the account.
    EXPECT_TRUE(Save().SynchedToCloud);
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    cloud->TryToSaveToCloud();
    ASSERT_TRUE(WaitFor([&] { return publisher.Count("CloudSave:Save:Success") == uploads + 1; }));
}

TEST_F(CloudSession, TheLazyUploadWaitsTenMinutesAfterTheLastOne) {
    StartOnline();
    SignInWithGoogle();
    // Puts the last upload far in the past, so that the first pause is due for one whatever the
    // sign-in uploaded.
    Save().LastCloudSavedTime = engine::DateTime::MinValue();
    int uploads = publisher.Count("CloudSave:Save:Success");
    cloud->OnApplicationPause(true);
    Settle();
    EXPECT_EQ(publisher.Count("CloudSave:Save:Success"), uploads + 1);
    // The upload just made has reset the time, so nine minutes fall short of the ten. The second
    // pause uploads nothing and logs the 9 minutes that have passed.
    AdvanceClock(engine::TimeSpan::FromMinutes(9));
    cloud->OnApplicationPause(true);
    Settle();
    EXPECT_EQ(publisher.Count("CloudSave:Save:Success"), uploads + 1);
    EXPECT_TRUE(log().Contains("[Cloud Save] Last save too recent 9"));
}

TEST_F(CloudSession, NothingRunsBeforeTheServicesOrWithoutAnAccount) {
    // The session is put together by hand here, so that OnCloudInitialized can be held back until
    // the calls before it have been checked.
    GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
    Start();
    cloud = gc->gameObject()->AddComponent<CloudSaveManager>();
    cloud->TryToSaveToCloud();
    cloud->SynchFromCloud();
    cloud->CheckInbox();
    EXPECT_FALSE(log().Contains("[Cloud Save] Try to save to cloud"));
    // From here the services are ready and only the account is missing, so the same calls now get
    // far enough to warn.
    cloud->OnCloudInitialized();
    cloud->SynchFromCloud();
    cloud->CheckInbox();
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "No Auth"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "No Auth for CheckInbox"));
}

// The goods of a purchase reach the cloud copy at once; a signed-out player is asked to sign in.
TEST_F(CloudSession, APurchaseIsUploadedAndASignedOutPlayerIsPromptedWithTheSignInPicture) {
    StartOnline();
    IAPHandler* shop = GameObject::Create("IAPHandler")->AddComponent<IAPHandler>();
    SignInWithGoogle();
    std::string uid = *Save().LoginUserID;
    int uploads = publisher.Count("CloudSave:Save:Success");
    // The test asks for no upload itself: the purchase has to trigger it.
    ASSERT_TRUE(shop->ValidatePurchase(shop->DogProduct.Name, false));
    Settle();
    EXPECT_EQ(publisher.Count("CloudSave:Save:Success"), uploads + 1);
    EXPECT_EQ(CloudCopy(uid)->GameSave.Pet2, "Dog");
    ASSERT_TRUE(shop->ValidatePurchase(shop->CatProduct.Name, true));  // a purchase restored at start-up
    Settle();
    // Still one more than before the purchases: a restored product does not cause an upload.
    EXPECT_EQ(publisher.Count("CloudSave:Save:Success"), uploads + 1);

    signIn->LogOut();
    gc->TryToPromptCloudSave();
    // A null sprite would equal the null picture of a missing message, so it is ruled out first.
    ASSERT_TRUE(ui->LogInSprite);
    EXPECT_EQ(TopPicture(), ui->LogInSprite);
    Step();  // the message binds its buttons as it starts
    CloseTopMessage();  // "Yes" opens the settings with the sign-in buttons
    ASSERT_TRUE(ui->PopUpSettings);
    EXPECT_TRUE(ui->PopUpSettings->activeSelf());
}

// ---- Gift inbox ----

TEST_F(CloudSession, AGiftIsGrantedOncePerStampWithItsMessageSavedAndUploaded) {
    StartOnline();
    SignInWithGoogle();
    std::string uid = *Save().LoginUserID;
    int hc = Save().HCBalance;
    auto check = [&] {
        cloud->CheckInbox();
        Settle();
    };
    // Stamp "A" is new, so the batch is granted. The stamp has to reach the file together with the
    // balance, or a later launch could grant the same 150 again.
    PutInbox(uid, {{"HC", CloudValue("150")}, {"Stamp", CloudValue("A")}});
    int uploads = publisher.Count("CloudSave:Save:Success");
    check();
    EXPECT_EQ(Save().HCBalance, hc + 150);
    EXPECT_EQ(Save().InboxStamp, "A");
    EXPECT_EQ(SavedFile()["GameSave"]["InboxStamp"].get<std::string>(), "A");
    EXPECT_EQ(publisher.Count("CloudSave:Save:Success"), uploads + 1);
    EXPECT_EQ(CloudCopy(uid)->GameSave.HCBalance, hc + 150);
    EXPECT_EQ(publisher.Count("Inbox:CollectHC"), 1);
    EXPECT_NE(CloseTopMessage(), "<none>");
    EXPECT_EQ(TopMessage(), nullptr);

    check();  // the same stamp again
    EXPECT_EQ(Save().HCBalance, hc + 150);
    EXPECT_EQ(TopMessage(), nullptr);

    // A batch without a stamp is filed under "Empty" and follows the same rule: it is granted
    // once, taking the total to 300, and the next check adds nothing.
    PutInbox(uid, {{"HC", CloudValue("150")}});  // no stamp: "Empty", another batch
    check();
    EXPECT_EQ(Save().HCBalance, hc + 300);
    EXPECT_EQ(Save().InboxStamp, "Empty");
    CloseTopMessage();
    check();
    EXPECT_EQ(Save().HCBalance, hc + 300);

    // The last stamp is now "Empty", yet "A" is still refused. Comparing with InboxStamp alone
    // would grant it again, so earlier stamps have to be remembered too.
    PutInbox(uid, {{"HC", CloudValue("150")}, {"Stamp", CloudValue("A")}});  // an earlier batch sent again
    check();
    EXPECT_EQ(Save().HCBalance, hc + 300);
    EXPECT_EQ(Save().InboxStamp, "Empty");

    // A batch that grants nothing does not use up its stamp: neither "B" nor "C" replaces "Empty".
    PutInbox(uid, {{"Stamp", CloudValue("B")}});  // only a stamp
    check();
    EXPECT_EQ(Save().InboxStamp, "Empty");
    PutInbox(uid, {{"HC", CloudValue("-5")}, {"Stamp", CloudValue("C")}});
    check();
    EXPECT_EQ(Save().InboxStamp, "Empty");
    EXPECT_EQ(Save().HCBalance, hc + 300);
    // One read at sign-in and seven calls of check, including those that granted nothing.
    EXPECT_EQ(publisher.Count("Inbox:Check:Success"), 8);  // the sign-in read it first
}

TEST_F(CloudSession, GiftsComeInTheirFixedOrderOneMessageAfterAnother) {
    StartOnline();
    IAPHandler* shop = GameObject::Create("IAPHandler")->AddComponent<IAPHandler>();
    SignInWithGoogle();
    std::string uid = *Save().LoginUserID;
    int hc = Save().HCBalance;
    // Written as bike, cat, then HC, but granted as HC, cat, bike. For the cat and the bike it is
    // enough that the field is present, even with an empty value. The numeric stamp 7 is stored as
    // the text "7".
    PutInbox(uid, {{"Bike", CloudValue()}, {"Cat", CloudValue(true)}, {"HC", CloudValue(int64_t{20})},
                   {"Stamp", CloudValue(int64_t{7})}});
    cloud->CheckInbox();
    Settle();
    EXPECT_EQ(Save().HCBalance, hc + 20);
    EXPECT_TRUE(Save().HasBikeIAP);
    EXPECT_EQ(Save().Pet1, "Cat");
    EXPECT_EQ(Save().InboxStamp, "7");
    std::vector<std::string> shown;
    std::vector<std::shared_ptr<engine::Sprite>> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(TopPicture());
        shown.push_back(CloseTopMessage());
    }
    ASSERT_TRUE(shop->HC2Product.Picto && shop->CatProduct.Picto && shop->BikeProduct.Picto);
    EXPECT_EQ(pictures, (std::vector<std::shared_ptr<engine::Sprite>>{shop->HC2Product.Picto, shop->CatProduct.Picto,
                                                                        shop->BikeProduct.Picto, nullptr}));
    EXPECT_NE(shown[0].find("20"), std::string::npos);
    EXPECT_EQ(shown[1], shown[2]);  // the same "you received" text for the cat and the bike
    EXPECT_NE(shown[1], "<none>");
    EXPECT_EQ(shown[3], "<none>");

    // "lots" reads as 0, so no HC is added and no message is shown for it, but the rest of the
    // batch is still granted.
    PutInbox(uid, {{"HC", CloudValue("lots")}, {"Dog", CloudValue()}, {"Stamp", CloudValue("D")}});
    cloud->CheckInbox();
    Settle();
    EXPECT_EQ(Save().HCBalance, hc + 20);
    EXPECT_EQ(Save().Pet2, "Dog");
    EXPECT_NE(CloseTopMessage(), "<none>");
    EXPECT_EQ(TopMessage(), nullptr);

    PutInbox(uid, {{"NoAds", CloudValue()}, {"Super", CloudValue()}, {"StarterPack", CloudValue()},
                   {"Stamp", CloudValue("E")}});
    cloud->CheckInbox();
    Settle();
    EXPECT_TRUE(Save().FreeRain);
    EXPECT_FALSE(Save().ShowBanner);
    EXPECT_TRUE(Save().UnlimitedPower);
    EXPECT_EQ(Save().GetGIPlacementTriggers("Field"), 1);
    EXPECT_EQ(Save().AnimalLootMultiplier, gc->StarterPackAnimalLootMultiplier);
    // The list still holds the pictures of the first batch.
    pictures.clear();
    // Runs until no message is left, so a surplus one would make the lists below differ.
    while (TopMessage()) {
        pictures.push_back(TopPicture());
        CloseTopMessage();
    }
    ASSERT_TRUE(ui->StarterPackPopupIcon);
    EXPECT_EQ(pictures, (std::vector<std::shared_ptr<engine::Sprite>>{
                            shop->FreeRainProduct.Picto, shop->UnlimitedPowerProduct.Picto, ui->StarterPackPopupIcon}));
}

TEST_F(CloudSession, AMissingInboxIsASuccessfulCheckThatGrantsNothing) {
    StartOnline();
    SignInWithGoogle();
    int hc = Save().HCBalance;
    EXPECT_EQ(publisher.Count("Inbox:Check:Success"), 1);  // read as the sign-in settled
    cloud->CheckInbox();
    Settle();
    EXPECT_EQ(publisher.Count("Inbox:Check:Success"), 2);
    EXPECT_EQ(Save().HCBalance, hc);
    // No inbox at all leaves the stamp unset, unlike an inbox without a stamp, which is recorded
    // as "Empty".
    EXPECT_FALSE(Save().InboxStamp.has_value());
    EXPECT_EQ(TopMessage(), nullptr);
}

}  // namespace
}  // namespace farm

// The farm session of the online tests: the HUD and the farm controller, with the sign-in and cloud
// managers beside it over the cloud stand-in's database file in the session's data folder. Answers come
// from a worker thread, so the tests wait for the game's own signals (frames run meanwhile), never for a
// number of frames.
#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "ui/PopUpSettings.h"
#include "online/OnlineServices.h"
#include "engine/services/Files.h"
#include "engine/services/Application.h"
#include "engine/services/Compression.h"
#include "engine/services/MainThread.h"
#include "engine/core/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "framework/PopUp.h"
#include "framework/JSONUtils.h"
#include "monetization/IAPHandler.h"
#include "online/AnalyticsManager.h"
#include "online/CloudSaveManager.h"
#include "online/PopupSaveArbitrage.h"
#include "online/SignInManager.h"
#include "platform/CloudServices.h"
#include "platform/PublisherSdk.h"
#include "platform/SocialSdk.h"
#include "tests/ui/HudFixture.h"

namespace farm::testing {

using engine::GameObject;
using engine::LogLevel;
using platform::CloudDatabase;
using platform::CloudDocument;
using platform::CloudValue;
using platform::PickedAccount;

class CloudSession : public HudSession {
protected:
    void SetUp() override {
        HudSession::SetUp();
        platform::SetPublisherSdk(&publisher);
        platform::SetAccountPicker(&picker);
        picker.next = *PickedAccount::Parse("signed-in:alice:Alice");
        cloudFile = dataDir() / "cloud.sqlite";
        services = std::make_unique<platform::CloudServices>(cloudFile);
        platform::SetCloud(services.get());
    }
    void TearDown() override {
        HudSession::TearDown();
        platform::SetCloud(nullptr);
        services.reset();
        engine::MainThreadDispatcher::Clear();  // answers of this test's requests that never ran
        platform::SetAccountPicker(nullptr);
        platform::SetPublisherSdk(nullptr);
        platform::SetSocialSdk(nullptr);
    }

    // The session with the sign-in and cloud managers beside the farm controller, the services checked.
    void StartOnline() {
        GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
        Start();
        ASSERT_TRUE(WorldController::WorldIsInitialized);
        signIn = gc->gameObject()->AddComponent<SignInManager>();
        cloud = gc->gameObject()->AddComponent<CloudSaveManager>();
        cloud->ArbitragePopup = engine::Ref<GameObject>(PopupSaveArbitrage::BuildTemplate(3));
        ASSERT_TRUE(WaitFor([&] { return cloud->IsInitialized(); }));
    }
    // A new launch of the game on this device: the scene and the services start again from its files.
    void Relaunch() {
        if (gc) gc->SaveGame();  // as the game's quit does
        engine::SceneManager::Shutdown();
        platform::SetCloud(nullptr);
        services.reset();
        engine::MainThreadDispatcher::Clear();
        services = std::make_unique<platform::CloudServices>(cloudFile);
        platform::SetCloud(services.get());
        StartOnline();
    }
    // Runs `play` in another game process, with a data folder of its own and this cloud file, signed in
    // with the Google account of `subject`; true when it ended without a failure.
    bool OnAnotherDevice(const std::string& subject, const std::function<void()>& play) {
        pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            // This process's scene and services are the parent's copies: set aside, never written.
            (void)services.release();
            std::filesystem::path dir = dataDir() / ("device-" + subject);
            std::filesystem::create_directories(dir);
            engine::Application::SetPersistentDataPath(dir);
            engine::SceneManager::Shutdown();
            engine::MainThreadDispatcher::Clear();
            services = std::make_unique<platform::CloudServices>(cloudFile);
            platform::SetCloud(services.get());
            picker.next = *PickedAccount::Parse("signed-in:" + subject + ":" + subject);
            StartOnline();
            SignInWithGoogle();
            play();
            Settle();
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Frames run until `done` holds, at most a few seconds of real time.
    bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Every request made so far has been answered, and those their answers made (an upload after a read).
    void Settle() {
        for (int round = 0; round < 3; ++round) {
            bool done = false;
            services->CheckAndFixDependencies([&](platform::DependencyStatus) { done = true; });
            ASSERT_TRUE(WaitFor([&] { return done; }));
            Step();
        }
    }
    void SignInWithGoogle() {
        signIn->LoginWithGoogle();
        ASSERT_TRUE(WaitFor([&] { return !signIn->IsLogging(); }));
        Settle();
    }
    FarmSave& Save() { return *GameController::GameSave(); }
    nlohmann::json SavedFile() {
        return nlohmann::json::parse(engine::ReadFile(engine::Application::persistentDataPath() / "save.json").value_or(""));
    }
    std::string UidOf(const std::string& provider, const std::string& subject) {
        CloudDatabase db(cloudFile.string());
        return db.Account(provider, subject, subject).value.UserId;
    }
    // The account's cloud copy made from a save that `edit` changes.
    void PutCloudSave(const std::string& subject, const std::function<void(FarmSave&)>& edit) {
        CloudSaveManager::Document remote = *gc->Save;
        std::string uid = UidOf("google.com", subject);
        remote.GameSave.LoginUserID = uid;
        remote.GameSave.LoginDisplayName = subject;
        remote.GameSave.LoginPlatform = LoggingType::Google;
        remote.GameSave.SynchedToCloud = true;
        edit(remote.GameSave);
        PutCloudDocument(uid, CloudSaveManager::MakeCloudDocument(remote));
    }
    void PutCloudDocument(const std::string& uid, const CloudDocument& document) {
        CloudDatabase db(cloudFile.string());
        ASSERT_TRUE(db.Write(uid, CloudDatabase::USERS, uid, document).IsCompleted());
    }
    std::optional<CloudSaveManager::Document> CloudCopy(const std::string& uid) {
        CloudDatabase db(cloudFile.string());
        auto read = db.Read(uid, CloudDatabase::USERS, uid);
        if (!read.IsCompleted() || !read.value) return std::nullopt;
        return CloudSaveManager::ReadCloudSave(*read.value, nullptr);
    }
    void PutInbox(const std::string& uid, CloudDocument document) {
        CloudDatabase db(cloudFile.string());
        ASSERT_TRUE(db.WriteInbox(uid, document).IsCompleted());
    }
    // The message popup on top, if any.
    PopUpInfo* TopMessage() {
        PopUpInfo* top = nullptr;
        for (PopUpInfo* popup : GameObject::FindObjectsOfType<PopUpInfo>(false))
            if (popup->IsOpened()) top = popup;
        return top;
    }
    // The picture of the message on top, if it shows one.
    std::shared_ptr<engine::Sprite> TopPicture() {
        PopUpInfo* top = TopMessage();
        engine::Image* image = top ? top->Image.get() : nullptr;
        return image && image->gameObject()->activeSelf() ? image->sprite() : nullptr;
    }
    // Presses the arbitration popup's button that keeps the local save or takes the cloud's.
    void ChooseInArbitration(bool keepLocal) {
        PopupSaveArbitrage* popup = cloud->OpenArbitragePopup();
        ASSERT_TRUE(popup);
        Step();  // the popup binds its buttons as it starts
        engine::Button* choice = nullptr;
        for (engine::Button* button : popup->GetComponentsInChildren<engine::Button>())
            if (button->gameObject()->name() == PopupSaveArbitrage::ChoiceButtonName(keepLocal)) choice = button;
        ASSERT_TRUE(choice);
        choice->Press();
        Step();
    }
    std::string CloseTopMessage() {
        PopUpInfo* top = TopMessage();
        if (!top) return "<none>";
        std::string text = top->DescriptionText ? top->DescriptionText->text() : "";
        top->AcceptButton->OnClick();
        Step(2);
        return text;
    }
    static void Early(FarmSave& s) {
        s.PlayTime = 100;
        s.HCBalance = 30;
    }

    platform::RecordingPublisherSdk publisher;
    platform::ScriptedAccountPicker picker;
    std::filesystem::path cloudFile;
    std::unique_ptr<platform::CloudServices> services;
    SignInManager* signIn = nullptr;
    CloudSaveManager* cloud = nullptr;
};

}  // namespace farm::testing

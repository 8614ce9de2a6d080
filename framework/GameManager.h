#pragma once
// The game manager over the game's save record T: the start-up (wait for the configuration, load the
// save, apply defaults and the A/B panel, initialise the game and the UI root, hide the loading screen),
// the save's load, write, reset and dump, and access to the record through GameManager<T>::GameSave().
//
// A header-only template. The configuration is reached through GameConfiguration, which the
// configuration library (config/) implements.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/console/Console.h"
#include "engine/core/Scene.h"
#include "engine/routine/Routine.h"
#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "framework/GameConfiguration.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericGameSave.h"
#include "framework/JSONUtils.h"
#include "platform/PublisherSdk.h"

namespace farm {

namespace game_manager_detail {
// Replaces the values of personal ids (account ids, display names) in a save dump.
void MaskPersonalIds(nlohmann::json& j);
// Runs one start-up step; an exception is logged and start-up goes on.
void RunStep(const char* name, const std::function<void()>& step);
// Moves a save file that cannot be read aside as "<file>.corrupt" (replacing an older one).
void SetAsideCorrupt(const std::filesystem::path& path);
}  // namespace game_manager_detail

template <class T> class GameManager : public GameManagerBase {
public:
    using Document = GenericGameSave<T>;

    inline static const std::vector<std::string> gdpr_zones = {
        "AT", "BE", "BG", "CH", "CY", "CZ", "DE", "DK", "EE", "ES", "FI", "FR", "GR", "HR", "HU",
        "IE", "IT", "LT", "LU", "LV", "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK", "UK", "GB"};

    // The save document; absent until the first load.
    std::shared_ptr<Document> Save;

    // The game record of the scene's manager; none before the first load.
    static T* GameSave() {
        GameManagerBase* manager = GameManagerBase::Instance();
        GenericSaveBase* document = manager ? manager->GetSave() : nullptr;
        return document ? dynamic_cast<T*>(document->GetSave()) : nullptr;
    }

    GenericSaveBase* GetSave() override { return Save.get(); }
    std::unique_ptr<GameSpecificSave> CreateNewGameSave() override { return std::make_unique<T>(); }

    // The save file, or a new document when there is none. A file that cannot be read is set aside and
    // the backup of the previous save is used when it reads; start-up always gets a document.
    void LoadSave() override {
        try {
            std::optional<Document> loaded = JSONUtils::LoadJson<Document>(SaveFile);
            Save = loaded ? std::make_shared<Document>(std::move(*loaded)) : NewDocument();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("JSON> The save cannot be read (") + e.what() + ")");
            RecoverFromBackup();
        }
    }

    bool SaveGame() override {
        if (!Save) return false;
        return JSONUtils::SaveJson(*Save, SaveFile, true);
    }

    void Start() override {
        engine::Application::screenNeverSleeps = true;
        engine::Application::targetFrameRate = 60;
        ShowLoadingScreen();
        engine::Routines::Start(this, WaitForConfigAndInit());
    }

    virtual void ApplyDefaultSettings() {}

    virtual void OnInitialized() {
        CompileISRegex();
        engine::Routines::Start(this, IHideLoadingScreen());
    }

    void OnDestroy() override { engine::Console::UnregisterAll(this); }

    void GDPRPopupAccepted() {
        GiveConsent();
        _isInitialized = true;
        OnInitialized();
    }
    static bool IsGDPRRegion() { return false; }

    void InitConfig() {
        GameConfiguration* config = GameConfiguration::Current();
        std::string previous = Save->ABTestPanel;
        std::string previousJoined = Save->joinedABTestPanel;
        if (config) Save->ABTestPanel = config->DecidePanel(previous);
        if (Save->ABTestPanel != previous) SaveGame();
        // This build has no editor mode: the panel is always applied.
        if (config) config->ApplyPanel(Save->ABTestPanel);
        TrackPanel();
        // The farm reads the file again before it starts; a panel joined now would be lost otherwise.
        if (Save->joinedABTestPanel != previousJoined) SaveGame();
    }

    // A request sent with the given odds, its answer ignored. Nothing in the game calls it, and neither
    // the console nor the configuration's scripts reach it.
    void HitURL(const std::string& url, float ratio = 1) {
        if (ratio > engine::Random::value()) SendAndForget(url);
    }

    // Debug commands.
    void SetPanel(const std::string& panel = GenericSaveBase::DEFAULT_PANEL) {
        if (!Save) return;
        Save->ABTestPanel = panel;
        SaveGame();
        ReloadScene();
    }
    void DumpConfig(bool allPanels = false) {
        if (GameConfiguration* config = GameConfiguration::Current()) config->DumpConfig(allPanels);
    }
    void ResetSave() {
        Save = std::make_shared<Document>();
        SaveGame();
        ReloadScene();
    }
    void DumpSave(const std::string& file = {}) {
        if (!Save) return;
        nlohmann::json j = nlohmann::json::parse(JSONUtils::ToJson(*Save));
        game_manager_detail::MaskPersonalIds(j);
        engine::Log::Message(j.dump());
        if (file.empty()) return;
        if (JSONUtils::SaveJson(*Save, file)) engine::Log::Message("Saved to " + JSONUtils::DataPath(file)->string());
    }
    void LoadSave(const std::string& file) {
        const std::filesystem::path& dir = engine::Application::persistentDataPath();
        if (file.empty()) {
            engine::Log::Warning("File must be a file name under " + dir.string());
            return;
        }
        std::optional<std::filesystem::path> path = JSONUtils::DataPath(file);
        if (!path) return;
        std::error_code ec;
        if (!std::filesystem::exists(*path, ec)) {
            engine::Log::Warning(path->string() + " does not exists.");
            return;
        }
        try {
            std::optional<Document> loaded = JSONUtils::LoadJson<Document>(file);
            if (!loaded) return;
            Save = std::make_shared<Document>(std::move(*loaded));
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("JSON> ") + e.what());
            return;
        }
        SaveGame();
        ReloadScene();
    }

protected:
    std::shared_ptr<Document> NewDocument() const {
        auto document = std::make_shared<Document>();
        document->SoundActive = SoundActiveByDefault();
        document->MusicActive = MusicActiveByDefault();
        return document;
    }

private:
    void GiveConsent() {}

    void ReloadScene() { engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name()); }

    void RecoverFromBackup() {
        std::optional<std::filesystem::path> path = JSONUtils::DataPath(SaveFile);
        if (path) game_manager_detail::SetAsideCorrupt(*path);
        std::string backup = SaveFile + ".bak";
        try {
            if (std::optional<Document> restored = JSONUtils::LoadJson<Document>(backup)) {
                Save = std::make_shared<Document>(std::move(*restored));
                engine::Log::Warning("JSON> The previous save was restored from " + backup);
                // Written back at once, so the next start finds a save even if this one stops early.
                JSONUtils::SaveJson(*Save, SaveFile);
                return;
            }
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("JSON> The backup cannot be read either (") + e.what() + ")");
        }
        engine::Log::Warning("JSON> Starting with a new save");
        Save = NewDocument();
    }

    engine::Routine WaitForConfigAndInit() {
        for (;;) {
            GameConfiguration* config = GameConfiguration::Current();
            if (!config) {
                engine::Log::Warning("CFG> No configuration manager in the scene; starting without a configuration");
                break;
            }
            if (config->IsLoaded()) break;
            co_await engine::WaitForEndOfFrame();
        }
        using game_manager_detail::RunStep;
        RunStep("LoadSave", [this] { LoadSave(); });
        if (!Save) Save = NewDocument();
        RunStep("ApplyDefaultSettings", [this] { ApplyDefaultSettings(); });
        RunStep("InitConfig", [this] { InitConfig(); });
        RunStep("OnInitialized", [this] { GDPRPopupAccepted(); });
        RunStep("RegisterCommands", [this] { RegisterDebugCommands(); });
        RunStep("IdleUI.Initialize", [this] { InitializeUIRoot(); });
    }

    // Reachable only in --console runs (the console refuses every line otherwise).
    void RegisterDebugCommands() {
        using engine::Console;
        using Self = GameManager<T>;
        Console::Register(this, "SetPanel", &Self::SetPanel).Params({"panel"}).Defaults(std::string(GenericSaveBase::DEFAULT_PANEL));
        Console::Register(this, "DumpConfig", &Self::DumpConfig).Params({"allPanels"}).Defaults(false);
        Console::Register(this, "ResetSave", &Self::ResetSave);
        Console::Register(this, "DumpSave", &Self::DumpSave).Params({"file"}).Defaults(std::string());
        Console::Register(this, "LoadSave", static_cast<void (Self::*)(const std::string&)>(&Self::LoadSave)).Params({"file"});
        Console::Register(this, "TryAskPushNotifications", &GameManagerBase::TryAskPushNotifications)
            .Params({"force"})
            .Defaults(false);
    }

    engine::Routine IHideLoadingScreen() {
        co_await engine::WaitForEndOfFrame();
        HideLoadingScreen();
        platform::PublisherSdk().TrackDesignEvent("Session:GameInitialized", 0);
    }
};

}  // namespace farm

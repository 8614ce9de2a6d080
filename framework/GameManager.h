#pragma once
// The game manager over the game's save record T: the start-up (wait for the configuration, load the
// save, apply defaults and the A/B panel, initialise the game and the UI root, hide the loading screen),
// the save's load, write, reset and dump, and access to the record through GameManager<T>::GameSave().
//
// A header-only template. The configuration is reached through GameConfiguration, which the
// configuration library (config/) implements.
//
// Sections: the save (LoadSave, SaveGame); start-up and configuration; debug commands; damaged files and
// the game's own file names; the start-up routine.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/console/Console.h"
#include "engine/core/Scene.h"
#include "engine/routine/Routine.h"
#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/Random.h"
#include "framework/GameConfiguration.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericGameSave.h"
#include "framework/JSONUtils.h"
#include "platform/AnalyticsSdk.h"
#include "platform/LocalNotifications.h"
#include "platform/PublisherSdk.h"
#include "platform/SocialSdk.h"

namespace farm {

namespace game_manager_detail {
// Replaces the values of personal ids (account ids, display names) in a save dump.
void MaskPersonalIds(nlohmann::json& j);
// Runs one start-up step; an exception is logged and start-up goes on.
void RunStep(const char* name, const std::function<void()>& step);
// How many damaged copies of one file are kept ("<file>.corrupt", "<file>.corrupt.1", ...).
constexpr int MAX_DAMAGED_COPIES = 100;
// Keeps a damaged file as the first free name of "<file>.corrupt", "<file>.corrupt.1", ...: moved there,
// or copied when `move` is false. An older copy is never replaced. False (logged) when it could not be.
bool SetAsideDamaged(const std::filesystem::path& path, bool move);
// Removes the temporary files that interrupted writes of the game left in the data directory.
void RemoveStaleTempFiles();
// Whether a plain file name is one of the files the game keeps in its data directory (the save and
// its backup and damaged copies, preferences, the configuration cache, the log, temporary files...).
bool IsOwnFileName(std::string_view name, const std::vector<std::string>& ownNames);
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

    // The save file, or a new document when there is none; start-up always gets a document. A file that
    // is refused whole is set aside and the backup of the previous save is used when it reads. A file
    // read with bad values skipped is copied aside before it is rewritten and does not become the backup.
    void LoadSave() override {
        _saveFileIsWhole = false;
        try {
            size_t badValues = 0;
            std::optional<Document> loaded = JSONUtils::LoadJson<Document>(SaveFile, &badValues);
            if (!loaded && HasBackup()) {
                // A write stopped between the backup's rename and the new file's: the backup is the save.
                engine::Log::Warning("JSON> " + SaveFile + " is missing beside its backup; the backup is used");
                RecoverFromBackup(false);
                _savedDocument = *Save;
                return;
            }
            Save = loaded ? std::make_shared<Document>(std::move(*loaded)) : NewDocument();
            if (loaded && badValues == 0) _saveFileIsWhole = true;
            if (badValues > 0) KeepDamaged(SaveFile, false);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("JSON> The save cannot be read (") + e.what() + ")");
            RecoverFromBackup();
        }
        _savedDocument = *Save;
    }

    // Back to the document as the save file holds it: what the last LoadSave read (or made), or what was
    // written since. What start-up steps changed in memory without saving is dropped; the file is not read
    // again, so a damaged one is not kept aside twice. Without an earlier LoadSave, the file is loaded.
    void RevertToSavedFile() {
        if (!_savedDocument) {
            LoadSave();
        } else {
            Save = std::make_shared<Document>(std::move(*_savedDocument));
        }
        _savedDocument.reset();
    }

    // Writes the document, the previous file kept as the backup when it was a whole document. While a
    // damaged save file could not be set aside, nothing is written over it.
    bool SaveGame() override { return WriteDocument(); }

    void Start() override {
        engine::Application::screenNeverSleeps = true;
        engine::Application::targetFrameRate = 60;
        game_manager_detail::RemoveStaleTempFiles();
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
        // The game starts from the saved document (RevertToSavedFile); a panel joined now would be lost
        // otherwise.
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
        if (game_manager_detail::IsOwnFileName(file, OwnFileNames())) {
            engine::Log::Error("DumpSave> Refused file name \"" + file + "\": it is one of the game's own files");
            return;
        }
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

    bool WriteDocument() {
        if (!Save) return false;
        if (!SetAsidePending()) {
            engine::Log::Error("JSON> " + SaveFile +
                               " is damaged and could not be kept aside; the save is not written over it");
            return false;
        }
        bool keepBackup = _saveFileIsWhole && !IsPending(SaveFile + ".bak");
        // Made into text here, written by the background writer: the frame pays only for the text.
        if (!JSONUtils::SaveJsonInBackground(*Save, SaveFile, keepBackup,
                                             [](const std::filesystem::path&, const std::string&) { SaveCannotBeWritten(); })) {
            SaveCannotBeWritten();
            return false;
        }
        _saveFileIsWhole = true;
        if (_savedDocument) _savedDocument = *Save;
        return true;
    }

    // Playing on would lose every change from now on without a word: the game says so (the log and
    // stderr) and ends through its quit path with status 1.
    static void SaveCannotBeWritten() {
        if (!engine::Application::IsQuitRequested() || engine::Application::exitStatus() != 1)
            engine::Log::Error("JSON> The save cannot be written; the game ends so that no more progress is lost");
        engine::Application::QuitWithStatus(1);
    }

    void RecoverFromBackup(bool saveFileDamaged = true) {
        if (saveFileDamaged) KeepDamaged(SaveFile, true);
        std::string backup = SaveFile + ".bak";
        try {
            size_t badValues = 0;
            if (std::optional<Document> restored = JSONUtils::LoadJson<Document>(backup, &badValues)) {
                Save = std::make_shared<Document>(std::move(*restored));
                engine::Log::Warning("JSON> The previous save was restored from " + backup);
                if (badValues > 0) KeepDamaged(backup, false);
                // Written back at once, so the next start finds a save even if this one stops early.
                WriteDocument();
                return;
            }
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("JSON> The backup cannot be read either (") + e.what() + ")");
            KeepDamaged(backup, true);
        }
        engine::Log::Warning("JSON> Starting with a new save");
        Save = NewDocument();
    }

    // Damaged files waiting to be kept aside (moved, or copied) before anything may be written over them.
    struct Damaged {
        std::string file;
        bool move;
    };
    std::vector<Damaged> _damaged;
    // Whether the file at SaveFile is a whole document (read without bad values, or written by us), so it
    // may become the backup.
    bool _saveFileIsWhole = false;
    // The document as the save file holds it, from LoadSave until RevertToSavedFile or the end of the
    // initialisation.
    std::optional<Document> _savedDocument;

    void KeepDamaged(const std::string& file, bool move) {
        _damaged.push_back({file, move});
        SetAsidePending();
    }
    bool HasBackup() const {
        std::optional<std::filesystem::path> path = JSONUtils::DataPath(SaveFile + ".bak");
        if (path) engine::BackgroundWriter::WaitFor(*path);
        std::error_code ec;
        return path && std::filesystem::exists(std::filesystem::symlink_status(*path, ec));
    }
    bool IsPending(const std::string& file) const {
        for (const Damaged& d : _damaged)
            if (d.file == file) return true;
        return false;
    }
    // Sets aside what is waiting; false while the save file itself still waits.
    bool SetAsidePending() {
        std::vector<Damaged> waiting;
        for (const Damaged& d : _damaged) {
            std::optional<std::filesystem::path> path = JSONUtils::DataPath(d.file);
            if (path && !game_manager_detail::SetAsideDamaged(*path, d.move)) waiting.push_back(d);
        }
        _damaged = std::move(waiting);
        return !IsPending(SaveFile);
    }

    std::vector<std::string> OwnFileNames() const {
        // The configuration cache is the cache name with "r" appended.
        return {SaveFile,
                ConfigCacheFile,
                ConfigCacheFile + "r",
                engine::PlayerPrefs::FILE_NAME,
                "farm.log",
                engine::DATA_LOCK_FILE,
                platform::FileLocalNotifications::FILE_NAME,
                platform::FilePublisherSdk::VARIABLES_FILE,
                platform::FilePublisherSdk::EVENTS_FILE,
                platform::FileAnalyticsSdk::EVENTS_FILE,
                platform::FileSocialSdk::EVENTS_FILE};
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
        _savedDocument.reset();  // only the initialisation goes back to it
        RunStep("RegisterCommands", [this] { RegisterDebugCommands(); });
        RunStep("IdleUI.Initialize", [this] { InitializeUIRoot(); });
    }

    // Reachable only in --console runs (the console refuses every line otherwise).
    void RegisterDebugCommands() {
        using engine::Console;
        using Self = GameManager<T>;
        Console::Register(this, "SetPanel", &Self::SetPanel)
            .Params({"panel"})
            .Defaults(std::string(GenericSaveBase::DEFAULT_PANEL));
        Console::Register(this, "DumpConfig", &Self::DumpConfig).Params({"allPanels"}).Defaults(false);
        Console::Register(this, "ResetSave", &Self::ResetSave);
        Console::Register(this, "DumpSave", &Self::DumpSave).Params({"file"}).Defaults(std::string());
        Console::Register(this, "LoadSave", static_cast<void (Self::*)(const std::string&)>(&Self::LoadSave))
            .Params({"file"});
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

// Readiness, the upload and the lazy upload, the cloud document's fields and the console commands.

#include "online/CloudSaveManager.h"

#include "engine/console/Console.h"
#include "engine/routine/Routine.h"
#include "engine/services/Compression.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "framework/ExtensionMethods.h"
#include "framework/GameManagerBase.h"
#include "framework/JSONUtils.h"
#include "online/AnalyticsManager.h"
#include "online/PopupSaveArbitrage.h"
#include "platform/CloudServices.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

namespace farm {

using engine::Console;
using engine::Log;
using platform::Bytes;
using platform::CloudDatabase;
using platform::CloudDocument;
using platform::CloudValue;

CloudSaveManager* CloudSaveManager::_instance = nullptr;

CloudSaveManager::~CloudSaveManager() {
    if (_instance == this) _instance = nullptr;
}

void CloudSaveManager::Awake() {
    _instance = this;
    // The commands are bound to this object, which is why OnDestroy unregisters them.
    Console::Register(this, "CloudSave", &CloudSaveManager::TryToSaveToCloud);
    Console::Register(this, "CloudSynch", &CloudSaveManager::SynchFromCloud);
    Console::Register(this, "CheckInbox", &CloudSaveManager::CheckInbox);
}

void CloudSaveManager::OnDestroy() {
    Console::UnregisterAll(this);
    if (_instance == this) _instance = nullptr;
}

void CloudSaveManager::OnCloudInitialized() {
    // The pointer is set before the flag because other methods test _initialized and then use
    // _cloud without a null check.
    _cloud = &platform::Cloud();
    _initialized = true;
    // The gifts sent while the game was closed: read once the island is loaded, for a player still
    // signed in from the last launch (a sign-in reads them when its synchronisation settles).
    engine::Routines::Start(this, [](CloudSaveManager* manager) -> engine::Routine {
        // The manager is a coroutine parameter, not a capture: parameters are copied into the
        // coroutine's frame, while captures would vanish with the temporary lambda at the first
        // suspension.
        co_await engine::WaitUntil([] { return WorldController::WorldIsInitialized; });
        FarmSave* save = GameController::GameSave();
        if (save && save->IsPlayerLoggedIn && manager->_cloud->CurrentUser()) manager->CheckInbox();
    }(this));
}

void CloudSaveManager::OnApplicationPause(bool paused) {
    if (paused && _initialized) TryToSaveToCloudLazy();
}

// ---- Helpers ----

void CloudSaveManager::Track(const std::string& event, float value) {
    if (AnalyticsManager* analytics = AnalyticsManager::Instance()) analytics->TrackDesignEvent(event, value);
}

void CloudSaveManager::ShowAsync(bool shown) {
    if (UIController* ui = UIController::Instance())
        if (engine::GameObject* overlay = ui->AsyncRoot.get()) overlay->SetActive(shown);
}

std::string CloudSaveManager::Shown(const std::string& personal) {
    if (Console::IsEnabled()) return personal;
    // "ab12cd" is logged as "ab***". An id of one or two characters is hidden entirely, since its
    // prefix would be the whole id.
    return personal.size() <= 2 ? std::string("***") : personal.substr(0, 2) + "***";
}

// Fills `account` only when it returns true. It works before the services are ready too, because a
// null _cloud counts as nobody signed in.
bool CloudSaveManager::SignedInAccount(platform::CloudAccount& account, const char* noAuthMessage) {
    std::optional<platform::CloudAccount> user = _cloud ? _cloud->CurrentUser() : std::nullopt;
    if (!user) {
        Log::Warning(noAuthMessage);
        return false;
    }
    FarmSave* save = GameController::GameSave();
    if (!save) return false;
    // Another account's documents never reach a save linked to someone else.
    if (save->LoginUserID && *save->LoginUserID != user->UserId) {
        Log::Warning("[Cloud Save] The save is linked to another account than " + Shown(user->UserId));
        return false;
    }
    account = *user;
    return true;
}

// ---- Upload ----

CloudDocument CloudSaveManager::MakeCloudDocument(const Document& save, size_t* jsonChars) {
    // Two sizes come out of this: `jsonChars` receives the length before compression, while the
    // "Size" field holds the number of compressed bytes.
    std::string json = JSONUtils::ToJson(save);
    if (jsonChars) *jsonChars = json.size();
    std::string compressed = engine::ZlibCompress(json);
    const FarmSave& game = save.GameSave;
    CloudDocument document;
    document["SaveBlobData"] = CloudValue(Bytes{compressed});
    document["Size"] = CloudValue(static_cast<int64_t>(compressed.size()));
    // The upload sends a request for the server's time, but ReadCloudSave accepts this field only
    // as a resolved Timestamp.
    document["Updated"] = CloudValue(platform::ServerTimestamp{});
    document["PlayTime"] = CloudValue(game.PlayTime);
    document["HC"] = CloudValue(game.HCBalance);
    // World and Skins are counts of entries: three world saves are stored as 3.
    document["World"] = CloudValue(static_cast<int64_t>(game.WorldSaves.size()));
    document["Skins"] = CloudValue(static_cast<int64_t>(game.UnlockedSkins.size()));
    return document;
}

void CloudSaveManager::TryToSaveToCloud() {
    if (!_initialized || !WorldController::WorldIsInitialized) return;
    Log::Message("[Cloud Save] Try to save to cloud");
    GameController* controller = GameController::Instance();
    std::shared_ptr<Document> save = controller ? controller->Save : nullptr;
    std::optional<platform::CloudAccount> user = _cloud->CurrentUser();
    // SynchedToCloud is set when a synchronisation settles. Waiting for it keeps an upload from
    // overwriting a cloud copy that has not yet been compared with the local save.
    if (!save || !save->GameSave.SynchedToCloud || !user) return;
    // Stricter than SignedInAccount: an empty LoginUserID never equals an account id, so an
    // unlinked save is refused here.
    if (save->GameSave.LoginUserID != user->UserId) {
        Log::Warning("[Cloud Save] Invalid user for cloud save " + Shown(user->UserId));
        return;
    }
    size_t chars = 0;
    CloudDocument document = MakeCloudDocument(*save, &chars);
    Log::Message("[Cloud Save] Json " + std::to_string(chars) + " chars");
    // MakeCloudDocument always stores Size as int64_t, so the pointer is not null. It must be read
    // before the document is moved into Set.
    int64_t compressed = *document["Size"].Get<int64_t>();
    Log::Message("[Cloud Save] JsonCompressed " + std::to_string(compressed) + " chars");
    Track("CloudSave:Size", static_cast<float>(compressed));
    // The stamp goes on the save object serialised here, whatever the game's current save is by then.
    _cloud->Set(CloudDatabase::USERS, user->UserId, std::move(document), [save](platform::CloudResult<bool> result) {
        if (result.IsCanceled()) {
            Log::Warning("[Cloud Save] Cloud save cancelled.");
            Track("CloudSave:Save:Cancel");
        } else if (result.IsFaulted()) {
            Log::Error("[Cloud Save] Cloud save failed.");
            Log::Error("[Cloud Save] " + result.error);
            Track("CloudSave:Save:Fail");
        } else {
            Log::Message("[Cloud Save] Cloud save complete.");
            // Only a success moves this time, so a failed or cancelled upload leaves the next lazy
            // attempt due. The uploaded copy was serialised earlier and still carries the previous
            // time.
            save->GameSave.LastCloudSavedTime = engine::Clock::Now();
            Track("CloudSave:Save:Success");
        }
    });
}

void CloudSaveManager::TryToSaveToCloudLazy() {
    if (!GameManagerBase::IsGameInitialized()) return;
    FarmSave* save = GameController::GameSave();
    if (!save) return;
    double minutes = (engine::Clock::Now() - save->LastCloudSavedTime).TotalMinutes();
    // The comparison is strict: 10.0 minutes is still too recent, 10.1 is not. TryToSaveToCloud
    // then applies its own checks, so a due attempt may still send nothing.
    if (minutes > LAZY_UPLOAD_MINUTES) {
        Log::Message("[Cloud Save] Try lazy save");
        TryToSaveToCloud();
    } else {
        Log::Message("[Cloud Save] Last save too recent " + std::to_string(minutes));
    }
}

}  // namespace farm

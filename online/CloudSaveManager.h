#pragma once
// The cloud copy of the save: one compressed document per signed-in account ("Users"/account id),
// uploaded when the game asks and lazily on going to the background, read back at sign-in and settled
// against the local save (kept, replaced, or the player's choice in the arbitration popup); and the gift
// inbox ("Inbox"/account id), granted once per stamp, read once the island is loaded for a player still
// signed in from the last launch and whenever a synchronisation keeps the local save. One class whose
// source is split by concern:
//   CloudSaveManager.cpp        readiness, upload, lazy upload, the document's fields, console commands
//   CloudSaveManagerSync.cpp    synchronisation, arbitration rules, keeping or replacing the local save
//   CloudSaveManagerInbox.cpp   the gift inbox
//
// Everything runs on the main thread; the services (platform/CloudServices.h) answer there. Before the
// services are available, before the island is loaded and while nobody is signed in, every operation
// returns at once and nothing is retried. The inbox and a synchronisation run only for the account the
// save is linked to (or any account while the save is not linked yet).

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "farm/GameController.h"
#include "platform/CloudDatabase.h"

namespace farm::platform {
class CloudServices;
}

namespace farm {

class PopupSaveArbitrage;

class CloudSaveManager : public engine::Component {
public:
    ENGINE_COMPONENT(CloudSaveManager)
    using Document = GameController::Document;

    static constexpr size_t MAX_SAVE_BYTES = 8 * 1024 * 1024;  // a cloud blob inflates to at most this
    static constexpr double LAZY_UPLOAD_MINUTES = 10.0;

    CloudSaveManager() = default;
    CloudSaveManager(const CloudSaveManager& other) : engine::Component(other), ArbitragePopup(other.ArbitragePopup) {}
    ~CloudSaveManager() override;

    static CloudSaveManager* Instance() { return _instance; }

    // The arbitration popup's template (a PopupSaveArbitrage); the game scene builds one.
    engine::Ref<engine::GameObject> ArbitragePopup;

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    // ---- Readiness and upload (CloudSaveManager.cpp) ----
    void OnCloudInitialized();
    bool IsInitialized() const { return _initialized; }
    void TryToSaveToCloud();
    void TryToSaveToCloudLazy();
    // The upload's seven fields for this save document (its JSON text compressed as one zlib stream).
    static platform::CloudDocument MakeCloudDocument(const Document& save, size_t* jsonChars = nullptr);

    // ---- Synchronisation (CloudSaveManagerSync.cpp) ----
    enum class SyncRule { EnforceRemote, AskPlayer, KeepLocal, KeepRemote };
    // The first rule that applies to this local and remote pair.
    static SyncRule Arbitrate(const FarmSave& local, const FarmSave& remote);
    // The save inside a cloud document: nullopt, with the reason, when a field has the wrong type, the
    // blob is not one whole zlib stream, inflates past MAX_SAVE_BYTES or is not a save document.
    static std::optional<Document> ReadCloudSave(const platform::CloudDocument& document, std::string* error);
    void SynchFromCloud();
    void KeepLocalSave();
    void OverrideLocalSave(std::shared_ptr<Document> remote);
    // The arbitration popup while it is open.
    PopupSaveArbitrage* OpenArbitragePopup() const;

    // ---- Gift inbox (CloudSaveManagerInbox.cpp) ----
    void CheckInbox();
    // The whole number of an "HC" value's text; 0 when it is none or out of the 32-bit range.
    static int InboxAmount(const platform::CloudValue* value);
    // Messages still waiting to be shown after the one on screen.
    size_t PendingInboxMessages() const { return _messages.size(); }

private:
    // The signed-in account, when the save may be read or synchronised for it.
    bool SignedInAccount(platform::CloudAccount& account, const char* noAuthMessage);
    void OnSyncRead(std::shared_ptr<Document> local, platform::CloudResult<std::optional<platform::CloudDocument>> result);
    void OnInboxRead(platform::CloudResult<std::optional<platform::CloudDocument>> result);
    void ShowNextInboxMessage();
    static void Track(const std::string& event, float value = 0);
    static void ShowAsync(bool shown);
    // A personal id as the log may show it: in full with --console, masked otherwise.
    static std::string Shown(const std::string& personal);

    static CloudSaveManager* _instance;
    platform::CloudServices* _cloud = nullptr;
    bool _initialized = false;
    engine::Ref<engine::GameObject> _popup;
    std::deque<std::function<void()>> _messages;
};

}  // namespace farm

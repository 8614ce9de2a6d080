// The synchronisation at sign-in: read the account's cloud copy, then keep the local save, take the cloud
// copy or let the player choose.

#include "engine/core/Transform.h"
#include "engine/services/Compression.h"
#include "engine/services/Log.h"
#include "framework/ExtensionMethods.h"
#include "framework/IdleUI.h"
#include "framework/JSONUtils.h"
#include "framework/LocalizationManager.h"
#include "online/CloudSaveManager.h"
#include "online/PopupSaveArbitrage.h"
#include "platform/CloudServices.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

namespace farm {

using engine::Log;
using platform::CloudDatabase;
using platform::CloudDocument;
using platform::CloudValue;

// ---- Rules ----

CloudSaveManager::SyncRule CloudSaveManager::Arbitrate(const FarmSave& local, const FarmSave& remote) {
    // A local save still in the early game gives way without a question, even if the two account
    // ids differ. When both are early, or only the remote one is, the later rules decide.
    if (local.IsEarlyGame() && !remote.IsEarlyGame()) return SyncRule::EnforceRemote;
    // Two unlinked saves have equal ids, so the second test is needed to send them to the player
    // as well.
    if (local.LoginUserID != remote.LoginUserID || !local.LoginUserID) return SyncRule::AskPlayer;
    // Within one account the longer play time wins: 500 against 400 keeps the local save, while
    // 400 against 400 falls through to the remote one.
    if (local.PlayTime > remote.PlayTime) return SyncRule::KeepLocal;
    return SyncRule::KeepRemote;
}

std::optional<CloudSaveManager::Document> CloudSaveManager::ReadCloudSave(const CloudDocument& document,
                                                                          std::string* error) {
    // Lets each refusal record its reason and return nullopt in one statement; `error` may be
    // null.
    auto fail = [error](std::string why) -> std::optional<Document> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // The fields the upload writes must have the upload's types; anything else refuses the document.
    struct Expected {
        const char* name;
        bool (*fits)(const CloudValue&);
    };
    // The lambdas capture nothing, so they convert to plain function pointers and the table can be
    // built once. PlayTime accepts either numeric type.
    static const Expected FIELDS[] = {
        {"SaveBlobData", [](const CloudValue& v) { return v.Get<platform::Bytes>() != nullptr; }},
        {"Size", [](const CloudValue& v) { return v.Get<int64_t>() != nullptr; }},
        {"Updated", [](const CloudValue& v) { return v.Get<platform::Timestamp>() != nullptr; }},
        {"PlayTime", [](const CloudValue& v) { return v.Get<double>() || v.Get<int64_t>(); }},
        {"HC", [](const CloudValue& v) { return v.Get<int64_t>() != nullptr; }},
        {"World", [](const CloudValue& v) { return v.Get<int64_t>() != nullptr; }},
        {"Skins", [](const CloudValue& v) { return v.Get<int64_t>() != nullptr; }},
    };
    for (const Expected& field : FIELDS) {
        auto it = document.find(field.name);
        // An absent field passes; only one that is present with the wrong type refuses the
        // document. The blob is the sole required field and is checked separately below.
        if (it != document.end() && !field.fits(it->second))
            return fail(std::string("the field \"") + field.name + "\" has the wrong type");
    }
    auto blob = document.find("SaveBlobData");
    if (blob == document.end()) return fail("no save data");
    std::string inflateError;
    // The loop above has proved that the blob holds Bytes, so Get cannot return null here. The
    // limit applies to the inflated text, 8,388,608 bytes, because a small blob can expand to a
    // very large one.
    std::optional<std::string> text =
        engine::ZlibInflate(blob->second.Get<platform::Bytes>()->data, MAX_SAVE_BYTES, &inflateError);
    if (!text) return fail("the save data cannot be decompressed (" + inflateError + ")");
    std::optional<Document> save = JSONUtils::FromJson<Document>(*text);
    if (!save) return fail("the save data is not a save");
    return save;
}

// ---- Synchronisation ----

void CloudSaveManager::SynchFromCloud() {
    if (!_initialized || !WorldController::WorldIsInitialized) return;
    platform::CloudAccount account;
    if (!SignedInAccount(account, "No Auth")) return;
    GameController* controller = GameController::Instance();
    if (!controller || !controller->Save) return;
    // Every early return comes before this line; from here on OnSyncRead is responsible for hiding
    // the overlay.
    ShowAsync(true);
    // The callback holds this document, so the comparison uses the save that was current when the
    // read began, even if the controller changes its Save meanwhile.
    std::shared_ptr<Document> local = controller->Save;
    engine::Ref<CloudSaveManager> self(this);
    _cloud->Get(CloudDatabase::USERS, account.UserId, [self, local](auto result) {
        if (CloudSaveManager* manager = self.get()) manager->OnSyncRead(local, std::move(result));
    });
}

void CloudSaveManager::OnSyncRead(std::shared_ptr<Document> local,
                                  platform::CloudResult<std::optional<CloudDocument>> result) {
    ShowAsync(false);
    if (result.IsCanceled()) {
        Log::Error("SynchFromCloud was canceled.");
        Track("CloudSave:Load:Cancel");
        return;
    }
    if (result.IsFaulted()) {
        Log::Error("SynchFromCloud encountered an error: " + result.error);
        Track("CloudSave:Load:Fail");
        return;
    }
    Track("CloudSave:Load:Success");
    // A new account has nothing to compare with. Keeping the local save links it to the account
    // and attempts the first upload.
    if (!result.value || !result.value->contains("SaveBlobData")) {
        Log::Message("No Save Data.");
        KeepLocalSave();
        Track("CloudSave:Sync:Arbitrage:KeepLocal");
        return;
    }
    Log::Message(platform::DocumentLogText(*result.value));
    std::string error;
    std::optional<Document> remote = ReadCloudSave(*result.value, &error);
    if (!remote) {
        // Nothing is decided on a copy that cannot be read: the local save stays as it is.
        Log::Error("[Cloud Save] The cloud save cannot be loaded: " + error);
        Track("CloudSave:Load:Fail");
        return;
    }
    // Shared ownership is needed because the popup's callback and the replacement message can use
    // the remote save long after this method returns.
    auto remoteSave = std::make_shared<Document>(std::move(*remote));
    switch (Arbitrate(local->GameSave, remoteSave->GameSave)) {
        case SyncRule::EnforceRemote:
            Log::Message("Enforce Remote Save");
            OverrideLocalSave(remoteSave);
            Track("CloudSave:Sync:KeepRemote");
            break;
        case SyncRule::AskPlayer: {
            // A popup left hidden by the back key gives way to the new one.
            if (engine::GameObject* previous = _popup.get()) engine::GameObject::Destroy(previous);
            UIController* ui = UIController::Instance();
            engine::GameObject* root = ui ? ui->PopUpRoot.get() : nullptr;
            // A missing template gives a null object, and a template without the component gives a
            // null popup. Both end in the branch below, which leaves both saves untouched.
            engine::GameObject* popupObject =
                ArbitragePopup.get() ? engine::GameObject::Instantiate(ArbitragePopup.get(), root ? root->transform() : nullptr)
                                     : nullptr;
            PopupSaveArbitrage* popup = popupObject ? popupObject->GetComponent<PopupSaveArbitrage>() : nullptr;
            if (!popup) {
                Log::Error("[Cloud Save] The arbitration popup is missing; nothing is chosen");
                if (popupObject) engine::GameObject::Destroy(popupObject);
                break;
            }
            popupObject->SetActive(true);
            _popup = engine::Ref<engine::GameObject>(popupObject);
            popup->Init(local->GameSave, remoteSave->GameSave);
            engine::Ref<CloudSaveManager> self(this);
            // Only the remote save is captured. Choosing local acts on the game's current save
            // through KeepLocalSave, so progress made while the popup was open is kept.
            popup->OnChoiceWasMade.push_back([self, remoteSave](bool keepLocal) {
                CloudSaveManager* manager = self.get();
                if (!manager) return;
                if (engine::GameObject* open = manager->_popup.get()) engine::GameObject::Destroy(open);
                // Cleared before settling, so OpenArbitragePopup already answers null while the
                // choice is carried out.
                manager->_popup = nullptr;
                if (keepLocal) {
                    manager->KeepLocalSave();
                    Track("CloudSave:Sync:Arbitrage:KeepLocal");
                } else {
                    manager->OverrideLocalSave(remoteSave);
                    Track("CloudSave:Sync:Arbitrage:KeepRemote");
                }
            });
            break;
        }
        case SyncRule::KeepLocal:
            KeepLocalSave();
            Track("CloudSave:Sync:Arbitrage:KeepLocal");
            break;
        case SyncRule::KeepRemote:
            OverrideLocalSave(remoteSave);
            Track("CloudSave:Sync:KeepRemote");
            break;
    }
    Log::Message("Sync complete.");
}

// A popup that was destroyed or never opened gives null. One that is merely hidden is still
// returned.
PopupSaveArbitrage* CloudSaveManager::OpenArbitragePopup() const {
    engine::GameObject* popup = _popup.get();
    return popup ? popup->GetComponent<PopupSaveArbitrage>() : nullptr;
}

// ---- Settling ----

void CloudSaveManager::KeepLocalSave() {
    if (!_initialized) return;
    ExtensionMethods::LogColored("KeepLocalSave", "red");
    FarmSave* save = GameController::GameSave();
    std::optional<platform::CloudAccount> user = _cloud->CurrentUser();
    if (!save || !user) return;
    // The link and the flag must be set before the two calls below: TryToSaveToCloud refuses a
    // save that is unlinked or not marked as synchronised, and CheckInbox refuses one linked to
    // another account.
    save->LoginUserID = user->UserId;
    save->LoginDisplayName = user->DisplayName;
    save->SynchedToCloud = true;
    TryToSaveToCloud();
    // Settled on this save: the account's gifts come now (a save taken from the cloud reads them when
    // the game starts again).
    CheckInbox();
}

void CloudSaveManager::OverrideLocalSave(std::shared_ptr<Document> remote) {
    if (!_initialized || !remote) return;
    ExtensionMethods::LogColored("OverrideLocalSave", "red");
    std::optional<platform::CloudAccount> user = _cloud->CurrentUser();
    if (!user) return;
    // The remote save is marked before it becomes the game's own, because its contents may name
    // another account or none. Left so, later uploads for this account would be refused.
    remote->GameSave.SynchedToCloud = true;
    remote->GameSave.LoginUserID = user->UserId;
    remote->GameSave.LoginDisplayName = user->DisplayName;
    LocalizationManager* loc = LocalizationManager::Instance();
    auto text = [loc](const char* key) { return loc ? loc->Localize(key) : std::string(key); };
    // Owns the remote save until the message is answered. The answer itself is ignored, so either
    // way of closing the message replaces the save.
    auto replace = [remote](bool) {
        // Through the game's own save path, so the write is whole and the previous file kept as backup.
        GameController* controller = GameController::Instance();
        if (!controller) return;
        // The new document is put in place before SaveGame so that it is the one written. The game
        // restarts only if that write reports success.
        controller->Save = remote;
        if (controller->SaveGame()) controller->Restart();
    };
    // With a UI the current save stays in use until the player answers the message; without one
    // the replacement happens at once.
    if (IdleUI* ui = IdleUI::Instance())
        ui->ShowMessage("", text("SaveLoaded"), text("ok"), "", nullptr, replace);
    else
        replace(true);
}

}  // namespace farm

// The gift inbox: the account's "Inbox" document, granted once per stamp in a fixed order, then saved,
// uploaded and told to the player one message after another.

#include <algorithm>
#include <charconv>
#include <limits>

#include "characters/PlayerController.h"
#include "engine/services/Log.h"
#include "framework/GameManagerBase.h"
#include "framework/LocalizationManager.h"
#include "monetization/AdsManager.h"
#include "monetization/IAPHandler.h"
#include "monetization/Offers.h"
#include "online/CloudSaveManager.h"
#include "platform/CloudServices.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

namespace farm {

using engine::Log;
using platform::CloudDatabase;
using platform::CloudDocument;
using platform::CloudValue;

int CloudSaveManager::InboxAmount(const CloudValue* value) {
    if (!value) return 0;
    std::string text = value->Text();
    int amount = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), amount);
    // The whole text must be a number: "25" gives 25, while "2.5", "25 " and "3000000000" give 0.
    // A negative such as "-5" is returned as it is and dropped by the caller's test for more than
    // zero.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return amount;
}

void CloudSaveManager::CheckInbox() {
    if (!_initialized || !WorldController::WorldIsInitialized) return;
    platform::CloudAccount account;
    if (!SignedInAccount(account, "No Auth for CheckInbox")) return;
    // Shown only after the early returns, because OnInboxRead is what hides it again.
    ShowAsync(true);
    engine::Ref<CloudSaveManager> self(this);
    // The answer may come after the component is gone, so the callback looks it up again through
    // the reference instead of using `this`.
    _cloud->Get(CloudDatabase::INBOX, account.UserId, [self](auto result) {
        if (CloudSaveManager* manager = self.get()) manager->OnInboxRead(std::move(result));
    });
}

void CloudSaveManager::OnInboxRead(platform::CloudResult<std::optional<CloudDocument>> result) {
    ShowAsync(false);
    if (result.IsCanceled()) {
        Track("Inbox:Check:Cancel");
        return;
    }
    if (result.IsFaulted()) {
        Log::Error("Inbox Check encountered an error: " + result.error);
        Track("Inbox:Check:Fail");
        return;
    }
    Track("Inbox:Check:Success");
    // An account without an inbox document is treated as one with no fields: nothing is granted,
    // but waiting messages still get their turn below.
    const CloudDocument empty;
    const CloudDocument& document = result.value ? *result.value : empty;
    auto field = [&document](const char* name) -> const CloudValue* {
        auto it = document.find(name);
        return it == document.end() ? nullptr : &it->second;
    };
    int amount = InboxAmount(field("HC"));
    // For these gifts the presence of the field is what counts; its value is not read.
    bool cat = field("Cat"), dog = field("Dog"), bike = field("Bike"), noAds = field("NoAds"),
         super = field("Super"), starterPack = field("StarterPack");
    GameController* controller = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    if (!controller || !save) return;
    if (amount > 0 || cat || dog || bike || noAds || super || starterPack) {
        const CloudValue* stampValue = field("Stamp");
        std::string stamp = stampValue ? stampValue->Text() : std::string();
        // Gifts without a stamp all share "Empty", so once one is granted, later ones are refused
        // while that stamp is remembered.
        if (stamp.empty()) stamp = "Empty";
        std::vector<std::string>& granted = save->InboxStampsGranted;
        bool grantedBefore = std::find(granted.begin(), granted.end(), stamp) != granted.end();
        // InboxStamp knows only the latest stamp and the list knows earlier ones. After A and then
        // B, a returning A differs from InboxStamp but is found in the list and refused.
        if (save->InboxStamp != stamp && !grantedBefore) {
            save->InboxStamp = stamp;
            granted.push_back(stamp);
            // New stamps are appended, so the oldest are at the front: one entry over the limit
            // erases the first.
            if (granted.size() > FarmSave::MAX_INBOX_STAMPS)
                granted.erase(granted.begin(), granted.end() - FarmSave::MAX_INBOX_STAMPS);
            LocalizationManager* loc = LocalizationManager::Instance();
            UIController* ui = UIController::Instance();
            PlayerController* player = controller->Player.get();
            // Each message is a localization key (or a text already formatted) with the picture of what was
            // given; the next shows when it closes.
            IAPHandler* shop = IAPHandler::Instance();
            // Taking a pointer to member lets each gift name its product while the check for a
            // missing shop stays in one place.
            auto picture = [shop](ProductData IAPHandler::*product) {
                return shop ? (shop->*product).Picto : std::shared_ptr<engine::Sprite>();
            };
            engine::Ref<CloudSaveManager> self(this);
            // The stored functions run after this method has returned, so they copy the message,
            // picture and reference. `this` is used only for the immediate push.
            auto queue = [this, self](std::string message, std::shared_ptr<engine::Sprite> sprite) {
                _messages.push_back([self, message, sprite] {
                    auto next = [self](bool) {
                        if (CloudSaveManager* manager = self.get()) manager->ShowNextInboxMessage();
                    };
                    UIController* hud = UIController::Instance();
                    // When the message cannot be shown, no button will ever call `next`, so it is
                    // called here to keep the queue moving.
                    if (!hud || !hud->ShowLocMessage(message, "Ok", "", sprite, next)) next(true);
                });
            };
            // Shared by NoAds and the starter pack. If both arrive together it runs twice and sets
            // the same values again. The display is refreshed after UseBanners is cleared.
            auto removeBanners = [&] {
                save->FreeRain = true;
                save->ShowBanner = false;
                AdsManager* ads = AdsManager::Instance();
                if (ads) ads->StopBanner();
                controller->UseBanners = false;
                if (ads) ads->RefreshBannerDisplay();
            };
            if (amount > 0) {
                save->AddHC(amount);
                if (ui) ui->RefreshHC();
                Track("Inbox:CollectHC", static_cast<float>(amount));
                // Without localization the bare key is queued, and the amount is not part of the
                // message.
                queue(loc ? loc->Format("YouReceivedDiamonds", {std::to_string(amount)}) : "YouReceivedDiamonds",
                      picture(&IAPHandler::HC2Product));
            }
            if (cat) {
                save->UnlockPet("Cat");
                // The cat takes the Pet1 slot and the dog Pet2, so one inbox can give both without
                // either replacing the other.
                save->Pet1 = "Cat";
                controller->SetPet("Cat");  // the cat walks at once
                queue("YouReceivedIAP", picture(&IAPHandler::CatProduct));
            }
            if (dog) {
                save->UnlockPet("Dog");
                save->Pet2 = "Dog";
                controller->SetPet("Dog");
                queue("YouReceivedIAP", picture(&IAPHandler::DogProduct));
            }
            if (bike) {
                // The save is updated even when no player object exists; the live bike state and
                // the button follow only where they are present.
                save->SetHasBike(true);
                if (player) {
                    player->SetBikeState(true);
                    player->SaveBikeState();
                }
                if (ButtonBike* button = ui && ui->BikeButton ? ui->BikeButton->GetComponent<ButtonBike>() : nullptr)
                    button->RefreshVisual();
                queue("YouReceivedIAP", picture(&IAPHandler::BikeProduct));
            }
            if (noAds) {
                removeBanners();
                queue("YouReceivedIAP", picture(&IAPHandler::FreeRainProduct));
            }
            if (super) {
                save->UnlimitedPower = true;
                save->IncreaseGIPlacementTriggers("Field");
                if (player) player->EnableSuperFarmer(true, true);
                queue("YouReceivedIAP", picture(&IAPHandler::UnlimitedPowerProduct));
            }
            // The pack's dog uses the same slot as the single Dog gift, so receiving both leaves
            // one dog but queues two messages.
            if (starterPack) {
                save->UnlockPet("Dog");
                save->Pet2 = "Dog";
                controller->SetPet("Dog");
                removeBanners();
                save->AnimalLootMultiplier = controller->StarterPackAnimalLootMultiplier;
                queue("YouReceivedIAP", ui ? ui->StarterPackPopupIcon : nullptr);
            }
            // One save after all the grants records the stamp together with its gifts. The upload
            // comes second and may be skipped by its own checks.
            controller->SaveGame();
            TryToSaveToCloud();
        }
    }
    // Also reached when nothing was granted, so messages left from an earlier check can still
    // appear.
    ShowNextInboxMessage();
}

void CloudSaveManager::ShowNextInboxMessage() {
    if (_messages.empty()) return;
    // The message leaves the queue before it runs, because showing it can call this method again
    // at once when there is no HUD. The local copy also keeps the function alive during the call.
    std::function<void()> show = std::move(_messages.front());
    _messages.pop_front();
    show();
}

}  // namespace farm

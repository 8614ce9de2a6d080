// Ad buttons, the ad popups and the stand-in's ad overlay. Sections: 1. AdButton; 2. PopUpAd;
// 3. RVLoadingButton; 4. PopupRain; 5. AdOverlay; 6. building the screens.
#include "monetization/AdPopups.h"

#include <cmath>

#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "monetization/AdsManager.h"
#include "monetization/IAPHandler.h"
#include "platform/PublisherAds.h"
#include "ui/HudArt.h"
#include "ui/UIController.h"
#include "ui/UIUtility.h"

namespace farm {

using namespace engine;

namespace {
// Tells whether the device has a network at all, not whether an ad can be had; RefreshAd asks the
// ads manager for that separately.
bool Online() {
    return Application::internetReachability() != Application::NetworkReachability::NotReachable;
}
// The level sent along with the ad events; without a save it is 0.
int LevelIdx() {
    FarmSave* save = GameController::GameSave();
    return save ? save->LevelIdx : 0;
}
// Without a localization manager the key itself is shown, so a label is never left without its
// text source.
std::string Loc(const std::string& key) {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize(key) : key;
}
// The farmer's position, where the gems of a reward land.
Vector3 FarmerAt() {
    GameController* gc = GameController::Instance();
    PlayerController* p = gc ? gc->Player.get() : nullptr;
    return p ? p->transform()->position() : Vector3::zero();
}
// Drops the rewarded-video amount at the farmer, or at the world origin when there is no farmer.
// Without a game controller nothing is dropped.
void DropRewardGems() {
    if (GameController* gc = GameController::Instance()) gc->SpawnHCDrop(gc->RVHCGainAmount, FarmerAt(), false, 1);
}
}  // namespace

// ------------------------------------------------------------------------------------------ 1. AdButton

void AdButton::Init(const std::string& label, const std::string& adId) {
    // An empty ad id makes this a plain button. RequireAd has to be set before RefreshAd, which
    // reads it to choose between the two behaviours.
    CustomButton::Init(label);
    RequireAd = !adId.empty();
    AdName = adId;
    RefreshAd();
}

void AdButton::Start() {
    // The overrides replace the colours before Refresh runs, so the first look already uses them.
    if (OverrideDefaultColor) ActiveColor = OverridenColor;
    if (OverrideDefaultUnactiveColor) UnactiveColor = OverridenUnactiveColor;
    RefreshAd();
    Refresh();
}

// Ad availability and the connection can change at any moment, so the state is polled each frame.
void AdButton::Update() { RefreshAd(); }

// A new showing: the flags first, so that the refresh's ":Proposed" counts for this showing.
void AdButton::OnEnable() {
    _proposed = false;
    _triggered = false;
    RefreshAd();
}

// The click is reported when the button goes away, so several clicks in one showing send one
// event. OnEnable clears the flag for the next showing.
void AdButton::OnDisable() {
    if (_triggered)
        if (AdsManager* ads = AdsManager::Instance())
            ads->TrackAdEvent("Rewarded:" + AdName + ":Clicked", static_cast<float>(LevelIdx()));
}

void AdButton::RefreshAd() {
    AdsManager* ads = AdsManager::Instance();
    // A button that needs no ad, or has no ads manager to ask, drops its ad icon and stays
    // clickable.
    if (!RequireAd || !ads) {
        if (AdImage) AdImage->gameObject()->SetActive(false);
        SetIsClickable(true);
        return;
    }
    if (AdImage) AdImage->gameObject()->SetActive(true);
    // Both kinds of ad need the active flag as well as a loaded ad. The rewarded kind also needs a
    // reachable network.
    bool clickable = ShowIV ? ads->IsInterstitialAdAvailable() && active
                            : ads->IsRewardedAdAvailable() && active && Online();
    SetIsClickable(clickable);
    // Sent at most once per showing, and more than a second after the last logged one. When the
    // gap holds it back, _proposed stays false, so a later frame of the same showing can still
    // send it.
    if (clickable && !_proposed && Time::time() - lastLogTime > 1) {
        _proposed = true;
        lastLogTime = Time::time();
        ads->TrackAdEvent("Rewarded:" + AdName + ":Proposed", static_cast<float>(LevelIdx()));
    }
}

void AdButton::OnClick() {
    if (!enabled()) return;
    AdsManager* ads = AdsManager::Instance();
    // The same condition as in RefreshAd: a plain button runs its action at once, with no ad in
    // between.
    if (!RequireAd || !ads) {
        CustomButton::OnClick();
        return;
    }
    // Tells listeners that an ad was asked for, before its outcome is known. The button's own
    // action waits for the answer below.
    OnAdTriggered.Invoke();
    _triggered = true;
    // The ad can outlast the button, so the callback holds a Ref and checks it instead of keeping
    // the raw pointer.
    Ref<AdButton> self(this);
    // Copied at the click, so the log line matches the kind of ad that was shown even if ShowIV
    // changes meanwhile.
    bool iv = ShowIV;
    auto done = [self, iv](bool success) {
        if (iv) Log::Message(std::string("Success : ") + (success ? "True" : "False"));
        AdButton* b = self.get();
        if (!b) return;
        // The qualified call runs the base action. A plain OnClick() would come back to this
        // override and ask for another ad.
        if (success) b->CustomButton::OnClick();
        b->RefreshAd();
    };
    if (ShowIV)
        ads->ShowInterstitial(AdName, done, true, std::nullopt);
    else
        ads->ShowRewarded(AdName, done);
    RefreshAd();
}

// ------------------------------------------------------------------------------------------- 2. PopUpAd

void PopUpAd::Awake() { _instance = this; }

// Clears the shared pointer only while it still points here, so destroying an old popup does not
// wipe out a newer one.
void PopUpAd::OnDestroy() {
    PopUp::OnDestroy();
    if (_instance == this) _instance = nullptr;
}

// Prepares one offer: the requester's message, placement and callback replace those of the offer
// before. The callback is answered once, by the ad's result or by a dismissal.
void PopUpAd::Init(bool coinVersion, const std::string& message, const std::string& placement,
                   AdCompleteCallback callback) {
    if (Picto) {
        Picto->SetSprite(coinVersion ? CoinSprite : SuperFarmerSprite);
        RectTransform::Of(Picto->transform())->SetSizeDelta(coinVersion ? Vector2(200, 200) : Vector2(300, 300));
    }
    GameController* gc = GameController::Instance();
    if (HCGainText) HCGainText->SetText("+" + std::to_string(gc ? gc->RVHCGainAmount : 0));
    if (Message) Message->SetText(message);
    _currentPlacement = placement;
    _callback = std::move(callback);
    // Cleared before the Update below, which would otherwise keep the button greyed because of an
    // earlier request.
    _requested = false;
    gameObject()->SetActive(true);
    // Run at once so that the popup appears with the right button state and not with that of its
    // last showing.
    Update();
}

void PopUpAd::Update() {
    AdsManager* ads = AdsManager::Instance();
    // Clickable while an ad is ready and none has been asked for. OnSucess relies on this flag, so
    // it is worked out anew each frame as ads load or run out.
    _isClickable = !_requested && ads && ads->IsRewardedAdAvailable();
    if (Image* image = ButtonImage.get()) {
        const std::shared_ptr<Sprite>& sprite = _isClickable ? ActiveSprite : InactiveSprite;
        // Assigned only on a change, since this runs each frame. A sprite that failed to load
        // leaves the image as it is.
        if (sprite && image->sprite() != sprite) image->SetSprite(sprite);
    }
    if (CustomButton* collect = CollectButton.get()) {
        collect->SetIsClickable(_isClickable);
        // The button's animation runs only while it can be pressed, and is switched only when that
        // state changes.
        if (engine::Animator* anim = collect->GetComponent<engine::Animator>(); anim && anim->enabled() != _isClickable)
            anim->SetEnabled(_isClickable);
    }
}

// The reward is the requester's, and only for an ad watched to its end; the gems of the offer come with
// it.
void PopUpAd::OnSucess() {
    if (!_isClickable) return;
    AdsManager* ads = AdsManager::Instance();
    if (!ads) return;
    // Both flags change before the ad is requested. An answer that arrived within the call would
    // otherwise have its reset of _requested overwritten, and the popup would stay locked.
    _requested = true;
    _isClickable = false;
    Ref<PopUpAd> self(this);
    ads->ShowRewarded(_currentPlacement, [self](bool result) {
        PopUpAd* p = self.get();
        if (!p) return;
        if (result) DropRewardGems();
        // The callback is moved out and the members are reset before it runs. It may open this
        // popup again through Init, and clearing afterwards would throw away the new offer's
        // callback.
        AdCompleteCallback callback = std::move(p->_callback);
        p->_callback = nullptr;
        p->_requested = false;
        if (callback) callback(result);
    });
}

void PopUpAd::OnDismiss() {
    if (_requested) return;  // the ad is on its way: its answer ends the offer
    AdCompleteCallback callback = std::move(_callback);
    _callback = nullptr;
    // With a requester waiting, it is told false and the popup is not closed here; that is left to
    // the callback. Without one the popup closes itself.
    if (callback)
        callback(false);
    else
        Hide();
}

void PopUpAd::Hide() {
    // An already hidden popup is left alone, so Close does not run a second time.
    if (gameObject()->activeSelf()) Close();
}

// ----------------------------------------------------------------------------------- 3. RVLoadingButton

void RVLoadingButton::Awake() {
    EventTrigger* trigger = GetComponent<EventTrigger>();
    // Uses the trigger that is there or adds one. Clearing it first leaves a single listener, so
    // one release of the pointer gives one click.
    if (!trigger) trigger = gameObject()->AddComponent<EventTrigger>();
    trigger->Clear();
    Ref<RVLoadingButton> self(this);
    trigger->AddListener(EventTriggerType::PointerUp, [self](PointerEventData&) {
        if (RVLoadingButton* b = self.get()) b->OnClick();
    });
}

// The tap does not show an ad itself. It starts a wait, and Update shows the ad as soon as one is
// ready or gives up when the time is over.
void RVLoadingButton::OnClick() {
    // Further taps during the wait are ignored, so the countdown is not restarted.
    if (_adRequested) return;
    OnButtonClickedInstant.Invoke();
    // The extra 0.99 suits the rounding down in Update: with a Duration of 5 the text starts at 5,
    // not 4, and shows 0 for the last second before the wait ends.
    _remaining = Duration + 0.99f;
    if (PlayImage) PlayImage->SetActive(false);
    if (RVLoader) RVLoader->SetActive(true);
    _adRequested = true;
    UIUtility::OnButtonClicked(ButtonImage ? ButtonImage->transform() : nullptr, true);
}

void RVLoadingButton::Update() {
    if (!_adRequested) return;
    AdsManager* ads = AdsManager::Instance();
    if (ads && ads->IsRewardedAdAvailable()) {
        Ref<RVLoadingButton> self(this);
        // Ends the wait before the ad is requested; with _adRequested still set, the next frame
        // would ask for a second ad.
        StopTimer();
        ads->ShowRewarded(Placement, [self](bool result) {
            if (RVLoadingButton* b = self.get()) b->OnButtonClicked.Invoke(result);
        });
        return;
    }
    if (RVLoaderText) RVLoaderText->SetText(std::to_string(static_cast<int>(std::floor(_remaining))));
    // Unscaled time, so the countdown goes on while the game's time is slowed or stopped.
    _remaining -= Time::unscaledDeltaTime();
    // When the time runs out the play image comes back and the button can be tapped again;
    // OnButtonClicked is not invoked, as there was no ad to report on.
    if (_remaining < 0) StopTimer();
}

void RVLoadingButton::StopTimer() {
    _adRequested = false;
    if (PlayImage) PlayImage->SetActive(true);
    if (RVLoader) RVLoader->SetActive(false);
}

// ----------------------------------------------------------------------------------------- 4. PopupRain

void PopupRain::Awake() {
    _instance = this;
    // The helper and its listeners are made once. A second pass would add the listeners again to
    // the same lists.
    if (PBHelper) return;
    PBHelper = std::make_shared<platform::ProductButton>();
    PBHelper->SetProductId(FREE_RAIN_SKU);
    Ref<PopupRain> self(this);
    // The listeners are attached here, before Open asks for the product, so the price cannot
    // arrive unheard. They hold a Ref because the helper is shared and may outlive the popup.
    PBHelper->ProductFetched.push_back([self](const platform::StoreProduct& p) {
        if (PopupRain* popup = self.get(); popup && popup->PriceText)
            popup->PriceText->SetText(TrelliskExtensionMethods::CorrectPriceString(&p));
    });
    PBHelper->PurchaseSucceeded.push_back([self](const platform::StoreProduct&) {
        if (PopupRain* popup = self.get(); popup && popup->IAPButtonRoot) popup->IAPButtonRoot->SetActive(false);
    });
}

void PopupRain::OnDestroy() {
    PopUp::OnDestroy();
    if (_instance == this) _instance = nullptr;
}

void PopupRain::Open() {
    gameObject()->SetActive(true);
    GameController* gc = GameController::Instance();
    if (PlayerController* p = gc ? gc->Player.get() : nullptr) p->ReleaseStick();
    // Taps on the main button do nothing until the delayed call below sets this again.
    _clickable = false;
    FarmSave* save = GameController::GameSave();
    // Remembered from the moment of opening, so the button does what the message promised even if
    // the free rain runs out while the popup is up.
    _free = save && save->IsFreeRainActive();
    if (Message) Message->SetText(Loc(_free ? "RainPopUpFreeMsg" : "RainPopUpMsg"));
    if (HCGainText) HCGainText->SetText("+" + std::to_string(gc ? gc->IVHCGainAmount : 0));
    // Free rain is offered for sale to players who have neither it nor the VIP subscription, and
    // only with a save and a network.
    const bool offer = save && !save->FreeRain && !save->VIPSubscription &&
                       engine::Application::internetReachability() !=
                           engine::Application::NetworkReachability::NotReachable;
    if (IAPButtonRoot) IAPButtonRoot->SetActive(offer);
    // The product is fetched until it is known; later openings keep the price already shown.
    if (offer && PBHelper && !PBHelper->Product) PBHelper->Fetch();
    // A call left from an earlier opening must go first. Reopened 0.3 s after the first time, the
    // popup would otherwise accept taps 0.2 s later instead of 0.5.
    _clickableDelay.Kill();
    // Counted in unscaled time, so a stopped game clock does not keep the button locked. The call
    // captures the raw pointer, which is why it is linked to the game object.
    _clickableDelay = Tweens::DelayedCall(0.5f, [this] { _clickable = true; }, true).SetLink(gameObject());
}

void PopupRain::OnLetsGrowButtonClicked() {
    if (!_clickable) return;
    // Locked on the first accepted tap, so a second tap while the popup closes cannot ask for
    // another interstitial.
    _clickable = false;
    AdsManager* ads = AdsManager::Instance();
    // Free rain bought from this very popup counts too: a player who just paid sees no interstitial.
    FarmSave* save = GameController::GameSave();
    // Three ways to stop the rain: at once for free rain, after the interstitial when there is an
    // ads manager, and at once when there is none.
    if (_free || (save && save->IsFreeRainActive())) {
        if (GameController* gc = GameController::Instance()) gc->StopRain();
        if (ads) ads->ResetInterstitialCoolDown(false);
    } else if (ads) {
        ads->ShowInterstitial(
            "RainIS",
            [](bool) {
                if (GameController* gc = GameController::Instance()) gc->StopRain();
            },
            false, std::nullopt);
    } else if (GameController* gc = GameController::Instance()) {
        gc->StopRain();
    }
    Close();
}

void PopupRain::OnBuyButtonClicked() {
    if (PBHelper) PBHelper->StartPurchase();
}

// ----------------------------------------------------------------------------------------- 5. AdOverlay

void AdOverlay::Update() {
    platform::PublisherAds& sdk = platform::Ads();
    // The banner gives way to any full-screen ad that is running and comes back after it.
    if (Banner) Banner->SetActive(sdk.IsBannerShown() && !sdk.Current());
    const auto& current = sdk.Current();
    // The screen appears only for an ad whose outcome is left to the person watching. This also
    // covers the null case, so the code after the early return may read current.
    bool shown = current && current->outcome == platform::AdOutcome::Person;
    if (Screen && Screen->activeSelf() != shown) Screen->SetActive(shown);
    if (!shown) return;
    bool rewarded = current->kind == platform::AdKind::RewardedVideo;
    double left = sdk.SecondsLeft();
    if (Title) Title->SetText(rewarded ? "Rewarded video" : "Advertisement");
    if (Countdown)
        Countdown->SetText(left > 0 ? (rewarded ? "Reward in " : "Ad ends in ") +
                                          std::to_string(static_cast<int>(std::ceil(left)))
                                    : (rewarded ? "Reward earned!" : ""));
    if (CloseLabel) CloseLabel->SetText(left > 0 ? (rewarded ? "Skip" : "Skip ad") : "Close");
}

// Hands the press over and hides nothing itself; Update takes the screen down once the current ad
// has changed.
void AdOverlay::OnClose() { platform::Ads().PersonClose(); }

// -------------------------------------------------------------------------------- 6. building the screens

namespace {

std::shared_ptr<Sprite> LoadSprite(const std::string& path) {
    Sprite* s = Resources::Load<Sprite>(path);
    if (!s) return nullptr;
    // The pointer shares ownership with the resource's owner while pointing at the sprite, so
    // holding the sprite keeps the resource loaded and the sprite is not deleted on its own.
    return std::shared_ptr<Sprite>(Resources::SharedOwner(path, reflect::TypeOf<Sprite>()), s);
}

// With both anchors at the same point, size is the element's own size. With anchors apart it is
// added to the stretched area, so {0, 0} fills the parent exactly.
RectTransform* Place(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos, Vector2 size) {
    RectTransform* rt = RectTransform::Of(go->transform());
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    return rt;
}

Image* Panel(const std::string& name, Transform* parent, const Color& color, const std::shared_ptr<Sprite>& sprite) {
    GameObject* go = CreateUIObject(name, parent);
    Image* img = go->AddComponent<Image>();
    if (sprite) {
        // A sliced sprite keeps its corners unscaled, so one rounded sprite serves cards and
        // buttons of any size. Without a sprite the panel is a plain coloured rectangle.
        img->SetSprite(HudArt::Sliced(sprite));
        img->SetType(Image::Type::Sliced);
    }
    img->SetColor(color);
    return img;
}

Text* Label(const std::string& name, Transform* parent, const std::string& text, int size, const Color& color) {
    GameObject* go = CreateUIObject(name, parent);
    Text* t = go->AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->SetFontStyle(FontStyle::Bold);
    t->SetAlignment(TextAnchor::MiddleCenter);
    t->SetColor(color);
    // Labels lie on top of buttons and must let the pointer through to them.
    t->raycastTarget = false;
    return t;
}

// The image and label are handed to the CustomButton so that it can restyle them. The position is
// relative to the parent's centre; a caller that wants another anchor calls Place again
// afterwards.
CustomButton* Button(const std::string& name, Transform* parent, const std::string& text, const Color& color,
                     const std::shared_ptr<Sprite>& round, Vector2 pos, Vector2 size, std::function<void()> onClick) {
    Image* bg = Panel(name, parent, color, round);
    Place(bg->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    Text* label = Label("Label", bg->transform(), text, 52, Color::white());
    Place(label->gameObject(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    CustomButton* b = bg->gameObject()->AddComponent<CustomButton>();
    b->ButtonImage = bg;
    b->LabelText = label;
    b->ButtonTextActiveColor = Color::white();
    b->ButtonTextInactiveColor = Color(0.9f, 0.9f, 0.9f, 1);
    b->OnButtonClicked.AddListener(std::move(onClick));
    return b;
}

}  // namespace

// Builds the two popups under popupRoot and the ad overlay under the canvas, and wires their
// members in code. The button callbacks capture raw pointers, which holds because each button is a
// child of the object it calls.
void BuildAdScreens(GameObject* canvas, Transform* popupRoot) {
    const std::shared_ptr<Sprite> round = LoadSprite("Sprites/UI/RoundPanel");
    const std::shared_ptr<Sprite> roundButton = LoadSprite("Sprites/UI/RoundButton");
    const Color cream(1.0f, 0.97f, 0.88f, 1), brown(0.42f, 0.27f, 0.13f, 1), green(0.32f, 0.72f, 0.24f, 1);

    // The rewarded-ad offer.
    {
        Image* dim = Panel("PopUpAd", popupRoot, Color(0, 0, 0, 0.55f), nullptr);
        Place(dim->gameObject(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
        PopUpAd* popup = dim->gameObject()->AddComponent<PopUpAd>();
        Image* card = Panel("Card", dim->transform(), cream, round);
        Place(card->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {860, 980});
        Text* title = Label("Title", card->transform(), Loc("BonusOffer"), 64, brown);
        Place(title->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -90}, {800, 100});
        GameObject* picto = CreateUIObject("Picto", card->transform());
        Place(picto, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 170}, {300, 300});
        popup->Picto = picto->AddComponent<Image>();
        popup->Picto->SetPreserveAspect(true);
        // Both pictures are loaded now; PopUpAd::Init picks one for each offer and sizes the image
        // to match.
        popup->CoinSprite = LoadSprite("Sprites/UI/Coin");
        popup->SuperFarmerSprite = LoadSprite("Sprites/UI/Bolt");
        popup->Message = Label("Message", card->transform(), "", 80, brown);
        Place(popup->Message->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {800, 110});
        popup->Message->SetSupportRichText(true);
        popup->HCGainText = Label("HCGain", card->transform(), "", 56, Color(0.2f, 0.55f, 0.85f, 1));
        Place(popup->HCGainText->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -140}, {300, 80});
        Image* gem = CreateUIObject("Gem", card->transform())->AddComponent<Image>();
        gem->SetSprite(LoadSprite("Sprites/UI/Gem"));
        gem->SetPreserveAspect(true);
        gem->raycastTarget = false;
        Place(gem->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {-70, -140}, {70, 70});
        CustomButton* collect = Button("CollectButton", card->transform(), Loc("WatchAd"), green, roundButton,
                                       {0, -270}, {560, 150}, [popup] { popup->OnSucess(); });
        popup->CollectButton = collect;
        // The popup and its button share this image: PopUpAd::Update swaps the sprite on it while
        // the button handles the clicks.
        popup->ButtonImage = collect->ButtonImage;
        // The sprites carry the lit and greyed looks; the button leaves their colours alone.
        popup->ActiveSprite = LoadSprite("Sprites/UI/RoundButtonAdActive");
        popup->InactiveSprite = LoadSprite("Sprites/UI/RoundButtonAdInactive");
        collect->ButtonImage->SetColor(Color::white());
        collect->ActiveColor = collect->UnactiveColor = Color::white();
        if (auto* idle = Resources::Load<engine::AnimatorController>("Animators/AdCollectButton")) {
            engine::Animator* anim = collect->gameObject()->AddComponent<engine::Animator>();
            // The animation keeps playing while the game's time scale is zero.
            anim->SetUpdateMode(engine::AnimatorUpdateMode::UnscaledTime);
            anim->SetRuntimeAnimatorController(std::shared_ptr<const engine::AnimatorController>(
                Resources::SharedOwner("Animators/AdCollectButton", reflect::TypeOf<engine::AnimatorController>()), idle));
        }
        CustomButton* leave = Button("LeaveItButton", card->transform(), Loc("LeaveIt"), Color(0.62f, 0.55f, 0.47f, 1),
                                     roundButton, {0, -420}, {380, 100}, [popup] { popup->OnDismiss(); });
        popup->LeaveItButton = leave;
        // Built hidden; PopUpAd::Init switches it on for an offer.
        dim->gameObject()->SetActive(false);
    }
    // The rain popup: at the top, so the rain over the fields shows below it.
    {
        // The root covers the screen but has no image, so nothing dims the view behind the card.
        GameObject* root = CreateUIObject("PopupRain", popupRoot);
        Place(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        PopupRain* popup = root->AddComponent<PopupRain>();
        Image* card = Panel("Card", root->transform(), Color(0.93f, 0.97f, 1.0f, 0.96f), round);
        Place(card->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -380}, {900, 560});
        popup->Message = Label("Message", card->transform(), "", 50, Color(0.15f, 0.3f, 0.5f, 1));
        Place(popup->Message->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -120}, {820, 160});
        popup->HCGainText = Label("HCGain", card->transform(), "", 64, Color(0.2f, 0.55f, 0.85f, 1));
        Place(popup->HCGainText->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {35, 10}, {300, 90});
        Image* gem = CreateUIObject("Gem", card->transform())->AddComponent<Image>();
        gem->SetSprite(LoadSprite("Sprites/UI/Gem"));
        gem->SetPreserveAspect(true);
        gem->raycastTarget = false;
        Place(gem->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {-70, 10}, {80, 80});
        Button("LetsGrowButton", card->transform(), Loc("LetsGrow"), green, roundButton, {0, -170}, {560, 140},
               [popup] { popup->OnLetsGrowButtonClicked(); });
        // The label stays empty until the fetched price fills it, and the button hidden until Open
        // finds that there is something to sell.
        CustomButton* buy = Button("IAPButtonRoot", card->transform(), "", Color(0.2f, 0.55f, 0.85f, 1), roundButton,
                                   {0, -340}, {600, 90}, [popup] { popup->OnBuyButtonClicked(); });
        popup->IAPButtonRoot = buy->gameObject();
        popup->PriceText = buy->LabelText;
        buy->gameObject()->SetActive(false);
        root->SetActive(false);
    }
    // The stand-in's ad, above everything (the window only: headless, no one watches).
    {
        GameObject* overlayCanvas = CreateUIObject("AdOverlay", canvas->transform());
        Place(overlayCanvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        Canvas* c = overlayCanvas->AddComponent<Canvas>();
        // Its own sorting order lifts this canvas out of the hierarchy's drawing order, so popups
        // opened later still lie beneath it.
        c->overrideSorting = true;
        c->sortingOrder = 1000;
        AdOverlay* overlay = overlayCanvas->AddComponent<AdOverlay>();
        // A child of the overlay and not the overlay itself: hiding it must leave AdOverlay
        // active, since its Update is what shows the screen again.
        Image* screen = Panel("AdScreen", overlayCanvas->transform(), Color(0.05f, 0.05f, 0.08f, 0.97f), nullptr);
        Place(screen->gameObject(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
        overlay->Screen = screen->gameObject();
        overlay->Title = Label("Title", screen->transform(), "", 56, Color(1, 1, 1, 0.8f));
        Place(overlay->Title->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -260}, {900, 90});
        Image* art = Panel("Art", screen->transform(), Color(0.98f, 0.72f, 0.2f, 1), round);
        Place(art->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80}, {900, 900});
        Text* pitch = Label("Pitch", art->transform(), "Sunny Valley Seeds\n\nGrow more,\nharvest faster!", 76,
                            Color(0.35f, 0.2f, 0.05f, 1));
        // Stretched over the art but 60 units smaller each way, which leaves a margin around the
        // text.
        Place(pitch->gameObject(), {0, 0}, {1, 1}, {0, 0}, {-60, -60});
        overlay->Countdown = Label("Countdown", screen->transform(), "", 60, Color::white());
        Place(overlay->Countdown->gameObject(), {0.5f, 0}, {0.5f, 0}, {0, 330}, {900, 90});
        CustomButton* close = Button("CloseButton", screen->transform(), "Skip", Color(0.25f, 0.25f, 0.3f, 0.95f),
                                     roundButton, {0, 0}, {280, 110}, [overlay] { overlay->OnClose(); });
        // Button anchors to the centre, so the close button is placed a second time, now in the
        // top right corner.
        Place(close->gameObject(), {1, 1}, {1, 1}, {-180, -110}, {280, 110});
        overlay->CloseButton = close->gameObject();
        overlay->CloseLabel = close->LabelText.get();
        screen->gameObject()->SetActive(false);
        Image* banner = Panel("Banner", overlayCanvas->transform(), Color(0.12f, 0.45f, 0.78f, 1), nullptr);
        // Stretched across the full width along the bottom edge. The offset of 75 is half the
        // height of 150, so with a centred pivot the banner rests on the edge.
        Place(banner->gameObject(), {0, 0}, {1, 0}, {0, 75}, {0, 150});
        Text* bannerText = Label("Text", banner->transform(), "AD  Sunny Valley Seeds - tap to see more", 40,
                                 Color::white());
        Place(bannerText->gameObject(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
        overlay->Banner = banner->gameObject();
        banner->gameObject()->SetActive(false);
    }
}

namespace {
// The strings are the names under which the fields are found by reflection, so renaming one breaks
// data stored under the old name.
const auto AD_BUTTON = reflect::Class<AdButton>("AdButton")
                           .Base<CustomButton>()
                           .Field("RequireAd", &AdButton::RequireAd)
                           .Field("ShowIV", &AdButton::ShowIV)
                           .Field("AdName", &AdButton::AdName)
                           .Field("active", &AdButton::active)
                           .Field("AdImage", &AdButton::AdImage)
                           .Field("OverrideDefaultColor", &AdButton::OverrideDefaultColor)
                           .Field("OverridenColor", &AdButton::OverridenColor)
                           .Field("OverrideDefaultUnactiveColor", &AdButton::OverrideDefaultUnactiveColor)
                           .Field("OverridenUnactiveColor", &AdButton::OverridenUnactiveColor);
// No fields are listed because BuildAdScreens sets the popup's members directly.
const auto POPUP_AD = reflect::Class<PopUpAd>("PopUpAd").Base<PopUp>();
const auto RV_LOADING_BUTTON = reflect::Class<RVLoadingButton>("RVLoadingButton")
                                   .Base<Component>()
                                   .Field("Duration", &RVLoadingButton::Duration)
                                   .Field("Placement", &RVLoadingButton::Placement);
const auto POPUP_RAIN = reflect::Class<PopupRain>("PopupRain").Base<PopUp>();
const auto AD_OVERLAY = reflect::Class<AdOverlay>("AdOverlay").Base<Component>();
}  // namespace

}  // namespace farm

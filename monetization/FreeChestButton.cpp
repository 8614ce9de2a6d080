// The shop's free chest: claimable every few hours for one to two minutes of the farm's income, with its
// countdown while it waits and its coins flying out when it is opened.

#include <cmath>
#include <cstdio>

#include "engine/math/Mathf.h"
#include "engine/reflect/Builder.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/services/Random.h"
#include "engine/time/Clock.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "monetization/OfferUi.h"
#include "monetization/Offers.h"
#include "online/AnalyticsManager.h"
#include "ui/FlySprite.h"
#include "ui/HudArt.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;
using offerui::Show;

// Puts the chest back to its closed look each time the panel is enabled. A claim leaves the opened
// chest and the bonus text showing and RefreshView touches neither, so without this reset they
// would still be there on the next visit.
void FreeChestButton::OnEnable() {
    if (ParticleSystem* p = System.get()) p->Stop(true);
    Show(ChestClosed, true);
    Show(ChestOpened, false);
    Show(BonusCoinsRoot, false);
    RefreshView();
}

void FreeChestButton::Awake() {
    if (ClaimButton)
        if (engine::Button* b = ClaimButton->GetComponent<engine::Button>()) {
            // The listener holds a Ref and tests it, so a click that arrives after this component
            // is destroyed does nothing.
            Ref<FreeChestButton> self(this);
            b->onClick.AddListener([self] {
                if (self) self->OnClick();
            });
        }
}

// Polled every frame, so the countdown moves and the button takes the timer's place once the wait
// is over, with no event needed.
void FreeChestButton::Update() { RefreshView(); }

void FreeChestButton::RefreshView() {
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    if (!gc || !save) return;
    bool claimable = gc->IsFreeChestClaimable();
    if (BG) BG->SetSprite(HudArt::Sliced(claimable ? ClaimableBGSprite : NonClaimableBGSprite));
    Show(ClaimButton, claimable);
    Show(TimerRoot, !claimable);
    if (!claimable && TimerText) {
        // Time left is the last claim plus the configured hours, minus now; it drops below zero
        // once the wait has passed, hence the clamp that follows.
        double left = (save->LastFreeChestClaim.Add(TimeSpan::FromHours(gc->HoursBetweenFreeChestClaims)) - Clock::Now())
                          .TotalSeconds();
        // Rounded up, so the last fraction of a second still reads 00:00:01. With 7384.2 seconds
        // left, s is 7385 and the text is 02:03:05.
        long long s = static_cast<long long>(std::ceil(std::max(0.0, left)));
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", (s / 3600) % 24, (s / 60) % 60, s % 60);
        TimerText->SetText(buffer);
    }
}

// Claimability is tested again here because the button only mirrors the last refresh. The reward
// does not wait for the animation: the money and the claim time are set within this call, while
// the chest and coin tweens play on afterwards.
void FreeChestButton::OnClick() {
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    if (!gc || !save || !gc->IsFreeChestClaimable()) return;
    UIController* ui = UIController::Instance();
    if (ui && ui->Pastille) ui->Pastille->SetActive(false);
    if (AnalyticsManager* a = AnalyticsManager::Instance()) a->TrackDesignEvent("FreeChest:Claimed", 0);
    if (ChestRoot) {
        Ref<FreeChestButton> self(this);
        Transform* chest = ChestRoot->transform();
        // The chest shrinks to 0.8, swaps its closed picture for the opened one at the smallest
        // point, then springs back to full size. The callback runs later, so it checks the Ref
        // before touching any member.
        DOScale(chest, 0.8f, 0.2f).SetEase(Ease::OutSine).SetLink(gameObject()).OnComplete([self, chest] {
            FreeChestButton* b = self.get();
            if (!b) return;
            if (ParticleSystem* p = b->System.get()) p->Play();
            Show(b->ChestClosed, false);
            Show(b->ChestOpened, true);
            DOScale(chest, 1.0f, 0.3f).SetEase(Ease::OutBack).SetLink(b->gameObject());
        });
    }
    if (FarmSoundManager* s = FarmSoundManager::Instance()) s->PlayOnce("OpenChest", false, 1);
    WorldController* wc = WorldController::Instance();
    HugeNumber perMinute = wc ? wc->GetUnlockedGainPerMinute() : HugeNumber();
    // The number of minutes comes from the controller's UnicornGainMinutes range, so tuning that
    // range changes the chest too. A draw of 1.5 with an income of 200 per minute gives 300.
    float minutes = Random::Range(gc->UnicornGainMinutesMin, gc->UnicornGainMinutesMax);
    HugeNumber gain = (HugeNumber(minutes) * perMinute).Rounded();
    // The flying coins are only for show; their number has no bearing on the gain, which is added
    // in one sum below.
    for (int i = 0; i < COINS; ++i) FlyUICoin(0.8f, 1, 0.3f);
    Show(BonusCoinsRoot, true);
    if (BonusCoinText) BonusCoinText->SetText(gain.ToString(1, true));
    gc->AddMoney(gain);
    // Restarts the countdown that RefreshView computes. It is set before SaveGame so that the
    // money and the new claim time go into the same save.
    save->LastFreeChestClaim = Clock::Now();
    gc->SaveGame();
}

void FreeChestButton::FlyUICoin(float scale, float duration, float delay) {
    UIController* ui = UIController::Instance();
    FlyUISprite(ui ? ui->CoinSprite : nullptr, scale, duration, delay);
}

// Spawns one copy of the prefab under this transform and flies it from a random point within 100
// units of StartPos to EndPos, then destroys it. Without a prefab nothing flies; a prefab lacking
// the FlySprite component still moves, but is never hidden or shown.
void FreeChestButton::FlyUISprite(std::shared_ptr<Sprite> sprite, float scale, float duration, float delay) {
    GameObject* prefab = FlySpritePrefab.get();
    if (!prefab) return;
    Vector2 start = StartPos + Random::insideUnitCircle() * 100;
    GameObject* coin = GameObject::Instantiate(prefab, transform());
    coin->SetActive(true);
    farm::FlySprite* fly = coin->GetComponent<farm::FlySprite>();
    if (fly) fly->Init(std::move(sprite), {start.x, start.y, 0}, {scale, scale, scale});
    RectTransform* rt = RectTransform::Of(coin->transform());
    rt->SetAnchoredPosition(start);
    // Hidden until the delay has run out; OnStart shows it, so the coin does not sit still at its
    // start point.
    if (fly) fly->Hide();
    // Different exponents for x and y bend each coin's path. At t = 0.5 with px = 2 and py = 0.5,
    // x has covered 0.25 of its way and y about 0.71; at t = 1 both are exactly at the end.
    float px = Random::Range(0.5f, 2.0f), py = Random::Range(0.5f, 2.0f);
    Vector2 end = EndPos;
    Ref<farm::FlySprite> flyRef(fly);
    Tweens::To<float>([] { return 0.0f; },
                      [rt, start, end, px, py](const float& t) {
                          rt->SetAnchoredPosition({Mathf::Lerp(start.x, end.x, std::pow(t, px)),
                                                   Mathf::Lerp(start.y, end.y, std::pow(t, py))});
                      },
                      1.0f, duration)
        .SetEase(Ease::InQuad)
        .SetDelay(delay)
        .SetLink(coin)
        .OnStart([flyRef] {
            if (flyRef) flyRef->Show();
        })
        .OnComplete([coin] { Object::Destroy(coin); });
}

namespace {
// Makes the component and its fields known to reflection by name; a field added to the class stays
// unknown to it until it gets a line here.
const auto FREE_CHEST = reflect::Class<FreeChestButton>("FreeChestButton")
                            .Base<Component>()
                            .Field("BG", &FreeChestButton::BG)
                            .Field("ClaimableBGSprite", &FreeChestButton::ClaimableBGSprite)
                            .Field("NonClaimableBGSprite", &FreeChestButton::NonClaimableBGSprite)
                            .Field("TimerRoot", &FreeChestButton::TimerRoot)
                            .Field("TimerText", &FreeChestButton::TimerText)
                            .Field("BonusCoinsRoot", &FreeChestButton::BonusCoinsRoot)
                            .Field("BonusCoinText", &FreeChestButton::BonusCoinText)
                            .Field("ChestClosed", &FreeChestButton::ChestClosed)
                            .Field("ChestOpened", &FreeChestButton::ChestOpened)
                            .Field("ChestRoot", &FreeChestButton::ChestRoot)
                            .Field("ClaimButton", &FreeChestButton::ClaimButton)
                            .Field("System", &FreeChestButton::System)
                            .Field("FlySpritePrefab", &FreeChestButton::FlySpritePrefab)
                            .Field("StartPos", &FreeChestButton::StartPos)
                            .Field("EndPos", &FreeChestButton::EndPos);
}  // namespace

}  // namespace farm

#pragma once
// The skins tab of the shop: a horizontal carousel of characters filmed by a camera of its own, one slot
// per skin, for the farmer or for one worker (the skin owner). Flung sideways it glides with friction,
// springs back past its ends and snaps to the nearest character; closing the tab dresses the owner in the
// centred skin when it is owned. A button buys a random locked skin for hard currency and plays the unlock
// scene.
//
// Sections: the carousel's rules (pure, SkinSelector.cpp top); open and close; the pointer; the frame;
// the random unlock.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class Sprite;
}

namespace farm {

class Barn;
class HumanController;
class SkinHolder;

class SkinSelector : public engine::Component, public engine::IEventHandler {
public:
    ENGINE_COMPONENT(SkinSelector)
    SkinSelector() = default;
    SkinSelector(const SkinSelector& other);
    ~SkinSelector() override;

    engine::Ref<engine::Image> UnlockButton;
    engine::Ref<engine::Text> UnlockButtonHCPriceText;
    std::shared_ptr<engine::Sprite> ActiveButtonSprite, UnactiveButtonSprite;
    engine::Ref<engine::Text> CharacterText;
    engine::Ref<engine::Text> SkinCounter;
    int UnockHCprice = 100;
    engine::Ref<engine::GameObject> SkinBooth;
    engine::Ref<engine::GameObject> VisualRoot;
    engine::Ref<engine::Image> Hotzone;
    engine::Ref<engine::Transform> SkinRoot;
    engine::Ref<engine::Camera> Camera;
    float SpaceBetweenCharacters = 1;
    engine::Ref<engine::GameObject> HolderPrefab;
    engine::Ref<engine::GameObject> PotatoShadow, LockerRoot, LockerSprite;
    // Shows what Camera films.
    engine::Ref<engine::Image> View;

    // Takes the booth it films: its "SkinRoot" child holds the slots, its camera draws into View.
    void UseBooth(engine::GameObject* booth);

    // Opens the shop on a panel for an owner; the skins panel (3) shows this carousel for the owner.
    static void OpenShop(int panel, HumanController* owner);

    // ---- The carousel's rules: x is SkinRoot's local x, S the spacing, n the slots, L = S x (n - 1) ----
    struct Glide {
        float x = 0, speed = 0;
    };
    // A speed slowed by f units a second over dt: what is left of it, 0 once used up.
    static float Friction(float speed, float f, float dt);
    // Where a drag puts the carousel: the finger's way from the press (in carousel units), rubber-banded
    // past the ends and held within the limits.
    static float DragTarget(float sliderXAtDown, float moved, float L);
    // One frame of a released carousel.
    static Glide ReleasedStep(Glide g, float S, int n, float dt);
    // The slot nearest the centre.
    static int CentredSlot(float x, float S, int n);
    // A slot at distance h from the centre: whether it holds a character, its scale and its local y and z.
    struct SlotLook {
        bool active = false;
        float scale = 0, y = 0, z = 0;
    };
    static SlotLook LookAt(float h);

    void Open(HumanController* skinOwner);
    void Close();
    void UnlockRandom();
    // Index of the first slot showing skinID, 0 when none.
    int GetCharIndex(const std::string& skinID) const;

    uint32_t HandledEvents() const override;
    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnPointerExit(engine::PointerEventData& data) override;

    void Awake() override;
    void Update() override;

    bool opened() const { return _opened; }
    bool unlocking() const { return _unlocking; }
    int selectedSkinIndex() const { return _selectedskinIndex; }
    const std::vector<engine::Ref<SkinHolder>>& holders() const { return _holders; }
    HumanController* skinOwner() const;
    // The skins the carousel offers after its first slot: every skin but the two base ones.
    static std::vector<std::string> OfferedSkins();

private:
    void BuildSlots();
    void FillSlots();
    bool PointerLocal(engine::Vector2 screen, engine::Vector2& local) const;
    // The worker's barn, found among the loaded island's barns.
    Barn* BarnOf(HumanController* worker) const;
    bool OwnerIsFarmer() const;

    std::vector<engine::Ref<SkinHolder>> _holders;
    engine::Ref<HumanController> _skinOwner;
    bool _opened = false;
    bool _unlocking = false;
    bool _mouseDown = false;
    float _xAtDown = 0, _sliderXAtDown = 0, _sliderSpeed = 0;
    int _selectedskinIndex = -666;
    int _targetSkinIndex = 0;
};

}  // namespace farm

#pragma once
// The skin unlock scene: a short staged diorama with its own camera that presents a newly bought skin.
// The farm fades away, the new character arrives while the scene's animation calls the events below by
// name, and the new-skin popup presents it; its continue button fades back to the farm. A skip button
// shows after 1.2 s and jumps to the end.

#include <functional>
#include <string>
#include <vector>

#include "characters/HumanSkin.h"
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"

namespace farm {

class HumanSkin;
class PopUpNewSkin;

class GachaRoot : public engine::Component {
public:
    ENGINE_COMPONENT(GachaRoot)
    GachaRoot() = default;
    GachaRoot(const GachaRoot& other);

    engine::Ref<engine::Transform> CharacterRoot;
    engine::Ref<engine::Animator> SceneAnim;
    engine::Ref<engine::GameObject> CameraRoot;
    engine::Ref<farm::PopUpNewSkin> PopUpNewSkin;
    engine::Ref<engine::GameObject> FXs;
    std::vector<engine::Ref<engine::GameObject>> ShotgunsConfettis;
    engine::Ref<engine::GameObject> DustSystem;
    engine::Ref<engine::Animator> CharacterAnim;
    engine::Ref<engine::Transform> CharacterStaff;
    // The full-screen image that fades the farm out and back in.
    engine::Ref<engine::Image> TransitionImage;

    // The title card, the skip button and the fade live on a canvas of their own, which stands at the
    // scene's root so that it covers the screen.
    void Awake() override;

    // Starts the scene for skin id skinIndex; callback runs once the farm is back.
    void Init(const std::string& skinIndex, std::function<void()> callback);
    void Close();
    // Only the first call of a scene does anything.
    void SkipAnimation();

    // Animation events.
    void ResetScene();
    void CharacterJumpOff();
    void SpawnDust();
    void PlayShotgunsConfettis();
    void PopFX();
    void ShowStaff();
    void ShowPopUpNewSkin();
    void BoomBoom();
    void Moooooo();
    void Beeeeee();
    void VroomVroom();
    void PlayCharacterUnlockSound();
    void PlayCharacterPlopSound();

    bool animationSkipped() const { return _animationSkipped; }
    HumanSkin* skin() const { return _skin.get(); }
    // The scene is between Init and the end of Close's fade.
    bool IsRunning() const { return _running; }

private:
    // The fade image from 0 to 1 in 0.4 s, then `atBlack`, then back to 0 in 0.4 s; unscaled time.
    void FadeThrough(std::function<void()> atBlack, std::function<void()> done);
    void SetWorldShown(bool shown);

    std::function<void()> _callback;
    bool _seePet = true;
    bool _animationSkipped = false;
    bool _running = false;
    engine::Ref<HumanSkin> _skin;
    engine::Vector3 _staffScale{1, 1, 1};
    engine::Tween _fade;
};

}  // namespace farm

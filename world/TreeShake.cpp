// A fruit tree's harvest. Sections: 1. shaking and the sway, 2. a dropped fruit's fall, 3. completion and
// stripping, 4. the instant regrowth.
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "minigames/MiniGameTree.h"
#include "ui/ToolBox.h"
#include "world/Drop.h"
#include "world/Tree.h"

namespace farm {

using namespace engine;

// ------------------------------------------------------------------------------- 1. shaking and the sway

void Tree::Shake(float move) {
    // The countdown to the next fruit runs with the swipe speed: at a move of 5 it loses 10 a
    // second, so the reset value of 4 lasts 0.4 s. A move of 0 brings no fruit closer.
    _nextFruit -= Time::deltaTime() * move * 2;
    if (_timeBetweenShakesTimer <= 0) {
        _timeBetweenShakesTimer = TIME_BETWEEN_SHAKES_SOUNDS;
        if (FarmSoundManager* sound = FarmSoundManager::Instance())
            sound->Play("TreeShake" + std::to_string(Random::Range(0, 3)), true, 0.5f, 1.0f);
    }
    // One call drops one fruit at most, however long the frame: the countdown is set to 4, not
    // raised by 4, so an overshoot is lost.
    if (_nextFruit < 0) {
        Vector3 r = Random::insideUnitSphere();
        Vector3 flat(r.x, 0, r.z);
        // A random vector that points almost straight up or down leaves nothing to normalise once
        // flattened, so the x axis stands in. Sways already running take the new direction when
        // their current 2 s end.
        shakeDirection = flat.magnitude() > 1e-5f ? flat.normalized() : Vector3(1, 0, 0);
        GameController::TriggerHaptics(HapticFeedbackType::ImpactLight);
        DropLastFruit();
        _nextFruit = 4;
        if (auto* game = dynamic_cast<MiniGameTree*>(RunningMiniGame())) game->HideTuto();
    }
    // Reached after the last fruit dropped, or when there was none. The return keeps the sway
    // below from starting on an empty tree.
    if (_fruitsActiveCount <= 0) {
        StopShake();
        ResetFruits();
        return;
    }
    if (!_isShaking) {
        _isShaking = true;
        if (Transform* crown = TreeRoot.get()) {
            // A settling tween from StopShake may still be running and would pull against the
            // sway. The fruits get -30 to the crown's 10, so they swing the opposite way.
            Tweens::Kill(crown);
            ShakeLoop(crown, 10);
        }
        for (int i = 0; i < SlotCount(); ++i)
            if (Transform* visual = VisualOf(i)) {
                Tweens::Kill(visual);
                ShakeLoop(visual, -30);
            }
    }
}

// A 2 s rotation shake along the current direction, started again with the direction of that moment
// each time it ends, until it is killed or its object goes.
void Tree::ShakeLoop(Transform* t, float force) {
    Ref<Tree> self(this);
    Ref<Transform> target(t);
    DOShakeRotation(t, 2.0f, shakeDirection * force, 11, ShakeRandomness, false)
        .SetLink(t->gameObject())
        .OnComplete([self, target, force] {
            if (self && target) self->ShakeLoop(target.get(), force);
        });
}

// Kills the shakes, which would otherwise restart themselves, then eases crown and fruits back to
// rest in 0.2 s. When no sway is running it does nothing.
void Tree::StopShake() {
    if (!_isShaking) return;
    _isShaking = false;
    if (Transform* crown = TreeRoot.get()) {
        Tweens::Kill(crown);
        DOLocalRotate(crown, Vector3::zero(), 0.2f).SetLink(crown->gameObject());
    }
    for (int i = 0; i < SlotCount(); ++i) {
        GameObject* slot = Fruits[i].get();
        Transform* visual = VisualOf(i);
        if (!slot || !visual) continue;
        Tweens::Kill(slot->transform());
        Tweens::Kill(visual);
        // Without a saved rest pose the visual stays where the shake left it.
        if (i >= static_cast<int>(_fruitSave.size())) continue;
        DOLocalRotate(visual, _fruitSave[i].Rot, 0.2f).SetLink(slot);
        DOLocalMove(visual, _fruitSave[i].Pos, 0.2f).SetLink(slot);
    }
}

// ------------------------------------------------------------------------------- 2. a dropped fruit's fall

// The fruit falls in the frame of the object two levels above the tree (the parcel): to the ground, a
// bounce of 0.4 of its height, and 2 to 5 units away, outwards or in a random direction.
void Tree::DropLastFruit() {
    if (_fruitsActiveCount <= 0 || !Data) return;
    // Slots fill from the first, so with 3 fruits shown the one to drop is slot 2. Its pose has to
    // be read before HideLastFruit lowers the count.
    Transform* fruit = VisualOf(_fruitsActiveCount - 1);
    Vector3 from = fruit ? fruit->position() : transform()->position();
    Quaternion turn = fruit ? fruit->rotation() : transform()->rotation();
    HideLastFruit();
    Drop* drop = MakeCropDrop(Data);
    if (!drop) return;
    Transform* t = drop->transform();
    // A tree with a parent but no grandparent uses the parent; a tree without a parent works in
    // world coordinates.
    Transform* frame = transform()->parent() && transform()->parent()->parent() ? transform()->parent()->parent()
                                                                                : transform()->parent();
    // A copy of the fruit's drop template lives with the island; a pooled drop stays in its pool's keeping.
    if (frame && !dynamic_cast<SpriteDrop*>(drop)) t->SetParent(frame, true);
    drop->Init(Data, false);
    t->SetPosition(from);
    t->SetRotation(turn);
    if (dynamic_cast<SpriteDrop*>(drop)) t->SetLocalScale(Vector3::one() * Data->DropSpriteScale);
    _droppedFruits.emplace_back(drop);

    Vector3 p = frame ? frame->InverseTransformPoint(from) : from;
    float d = Random::Range(2.0f, 5.0f);
    Vector3 land;
    if (RandomBounceDirection) {
        Vector2 c = Random::insideUnitCircle();
        // c can be shorter than 1, so the fruit lands between 0 and d away from the point below
        // it.
        land = Vector3(p.x + d * c.x, 0, p.z + d * c.y);
    } else {
        Vector3 out(p.x, 0, p.z);
        out = out.magnitude() > 1e-5f ? out.normalized() : Vector3(1, 0, 0);
        // Here the distance counts from the frame's origin: a fruit at (1.5, 2, 2) with d = 5
        // lands at (3, 0, 4), after a bounce 0.8 high.
        land = out * d;
    }
    auto world = [frame](const Vector3& local) { return frame ? frame->TransformPoint(local) : local; };
    Vector3 ground = world(Vector3(p.x, 0, p.z)), bounce = world(Vector3(p.x, 0.4f * p.y, p.z)), end = world(land);
    GameObject* go = drop->gameObject();
    if (ResetFruitRotWhenDrop) DORotate(t, Vector3(0, Random::Range(0.0f, 360.0f), 0), 0.4f).SetLink(go);
    // The height takes three moves of 0.2 s, with thumps at 0.2 and 0.6 s. The sideways moves
    // start at 0 and last 0.7 s, so the fruit slides on for 0.1 s after its second landing. Each
    // axis has its own tween so that they can overlap.
    Sequence fall = Tweens::NewSequence();
    fall.Append(DOMoveY(t, ground.y, 0.2f).SetEase(Ease::InQuad));
    fall.AppendCallback([] {
        if (FarmSoundManager* s = FarmSoundManager::Instance()) s->Play("GroundStomp", true, 0.7f);
        GameController::TriggerHaptics(HapticFeedbackType::SelectionChange);
    });
    fall.Append(DOMoveY(t, bounce.y, 0.2f).SetEase(Ease::OutQuad));
    fall.Append(DOMoveY(t, ground.y, 0.2f).SetEase(Ease::InQuad));
    fall.AppendCallback([] {
        if (FarmSoundManager* s = FarmSoundManager::Instance()) s->Play("GroundStomp", true, 0.4f);
    });
    fall.Insert(0, DOMoveX(t, end.x, 0.7f).SetEase(Ease::Linear));
    fall.Insert(0, DOMoveZ(t, end.z, 0.7f).SetEase(Ease::Linear));
    fall.SetDelay(Random::Range(0.0f, 0.1f));
    fall.SetLink(go);
    UpdateSave();
}

// -------------------------------------------------------------------------------- 3. completion and stripping

void Tree::StartMiniGame() {
    if (MiniGameOngoing || !MiniGame) return;
    GameObject* copy = GameObject::Instantiate(MiniGame.get());
    farm::MiniGame* game = copy->GetComponent<farm::MiniGame>();
    if (!game) {
        Destroy(copy);
        return;
    }
    // Kept before the game starts, so that RunningMiniGame can find the copy as soon as it runs.
    _miniGameInstance = Ref<GameObject>(copy);
    game->StartMiniGame(this, true);
}

farm::MiniGame* Tree::RunningMiniGame() const {
    GameObject* go = _miniGameInstance.get();
    farm::MiniGame* game = go ? go->GetComponent<farm::MiniGame>() : nullptr;
    return game && game->IsRunning() ? game : nullptr;
}

std::shared_ptr<Sprite> Tree::FruitIcon() const { return Data ? Data->Icon : nullptr; }

// The share kept is that of the whole fruits still shown: 3 of 10 slots give 0.3. The record is
// updated before SaveGame so that the save holds the new check-in.
void Tree::OnMiniGameCompleted() {
    _lastCheckinTime = DateTime::Now();
    _lastCheckinRatio = Fillratio;
    UpdateSave();
    if (GameController* gc = GameController::Instance()) gc->SaveGame();
    if (ToolBox* tools = ToolBox::Instance()) tools->HideTools();
    std::vector<Ref<Drop>> dropped;
    // The member list is emptied first, so a later completion does not collect the same drops
    // again.
    dropped.swap(_droppedFruits);
    int i = 0;
    for (Ref<Drop>& d : dropped) {
        Drop* drop = d.get();
        if (!drop) continue;
        Ref<Drop> ref = d;
        // i counts just the drops that still exist, so they are collected at 0, 0.07, 0.14 s and
        // so on without gaps.
        Tweens::DelayedCall(0.07f * static_cast<float>(i++), [ref] {
            if (ref) ref->Collect(0, 1);
        }).SetLink(drop->gameObject());
    }
}

// A tree whose section sleeps has not shown its fruit for a while: it is brought up to date first, so that
// what it has grown is what is stripped.
int Tree::DropAllFruits() {
    if (_initialized && !MiniGameOngoing) UpdateFruits(true);
    int n = 0;
    while (_fruitsActiveCount > 0) {
        HideLastFruit();
        ++n;
    }
    // With no fruit shown Fillratio is 0, so this checks in at 0; it also collects drops left from
    // earlier shaking.
    OnMiniGameCompleted();
    return n;
}

// ---------------------------------------------------------------------------------- 4. the instant regrowth

void Tree::GrowFruitAnimation() {
    IsInGrowingAnimation = true;
    Ref<Tree> self(this);
    // The value starts at the share kept at the last check-in, not at what has grown since. Each
    // step checks in again with the new share; with the ease, a start of 0.2 reaches 0.4 after 1
    // s.
    auto value = std::make_shared<float>(_lastCheckinRatio);
    Tweens::To<float>([value] { return *value; },
                      [self, value](const float& v) {
                          *value = v;
                          if (self) self->SetFruitsRatio(v);
                      },
                      1.0f, 2.0f)
        .SetEase(Ease::InQuad)
        .SetLink(gameObject())
        .OnComplete([self] {
            if (self) self->IsInGrowingAnimation = false;
        });
}

void Tree::ResetCountDown() {
    // GrownShare reads the lowest date-time as fully grown, whatever share was kept.
    _lastCheckinTime = DateTime::MinValue();
    UpdateFruits(false);
}

}  // namespace farm

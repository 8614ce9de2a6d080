// The island's docks and final section as the island itself uses them, and the small parcel
// helpers (bridge exit triggers, bending decorations).

#include "world/Producers.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/services/Log.h"
#include "world/Grower.h"
#include "world/Parcel.h"

namespace farm {

using namespace engine;

void SectionFinal::RefreshEndSection() {
    UnlockedBridges = 0;
    for (auto& p : LockedParcels)
        if (p && !p->IsLocked) ++UnlockedBridges;
}

int TriggerReceiver::AddExitHandler(ReceiverEvent handler) {
    _handlers.emplace_back(_nextId, std::move(handler));
    return _nextId++;
}

void TriggerReceiver::RemoveExitHandler(int id) {
    std::erase_if(_handlers, [id](const auto& h) { return h.first == id; });
}

void TriggerReceiver::Start() {
    if (Collider* c = GetComponent<Collider>())
        c->SetIsTrigger(true);
    else
        Log::Error("Trigger Receiver on object " + gameObject()->name() + " doesn't have a Collider. Pls fix it");
}

void TriggerReceiver::OnTriggerExit(Collider* other) {
    for (auto& [id, h] : std::vector<std::pair<int, ReceiverEvent>>(_handlers)) h(other);
}

GameObject* StuffMover::Init() {
    GameObject* deco = gameObject();
    Transform* parent = transform()->parent();
    GameObject* root = GameObject::Create(deco->name() + "_root", parent);
    root->transform()->SetPosition(transform()->position());
    GameObject* rotated = GameObject::Create(deco->name() + "_rotated_root", root->transform());
    rotated->transform()->SetLocalPosition(Vector3::zero());
    transform()->SetParent(rotated->transform(), true);
    root->transform()->SetPosition(root->transform()->position() - Vector3::up() * root->transform()->position().y);
    root->SetLayer(13);
    auto* mover = root->AddComponent<CropMover>();
    mover->VisualRoot = rotated->transform();
    mover->mult = mult;
    if (auto* capsule = GetComponent<CapsuleCollider>()) {
        auto* c = root->AddComponent<CapsuleCollider>();
        float s = transform()->localScale().x;
        c->SetDirection(capsule->direction());
        c->SetRadius(capsule->radius() * s);
        c->SetHeight(capsule->height() * s);
        c->SetCenter(Vector3::Scale(capsule->center(), transform()->localScale()));
        c->SetIsTrigger(true);
        capsule->SetEnabled(false);
    }
    return root;
}

}  // namespace farm

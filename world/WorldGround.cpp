/*
 * Answers the walking characters' questions about the ground from the loaded island's parcels.
 * Each query asks the current WorldController afresh, so a change of island shows at once.
 * ParcelAt hands out a key and a centre, and IsSideBlocked later looks up that centre to check
 * that the key still stands for a live parcel.
 */
#include "world/WorldGround.h"

#include "world/Merchand.h"
#include "world/Parcel.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

bool WorldGround::ParcelAt(float x, float z, GroundParcel& out) const {
    WorldController* wc = WorldController::Instance();
    Parcel* p = wc ? wc->GetParcelAtPosition(x, z) : nullptr;
    if (!p) return false;
    out.key = p;
    out.center = p->transform()->position();
    // Sides without an entry get 2.5, so a Padding of 1 and 2 gives 1, 2, 2.5 and 2.5.
    for (int i = 0; i < 4; ++i) out.padding[i] = i < static_cast<int>(p->Padding.size()) ? p->Padding[i] : 2.5f;
    out.locked = p->IsLocked;
    out.wooden = p->IsBridge || p->IsDock || p->IsPier || p->Fisheman;
    return true;
}

bool WorldGround::IsSideBlocked(const GroundParcel& parcel, int side, const engine::Vector3& from) const {
    auto* p = static_cast<const Parcel*>(parcel.key);
    WorldController* wc = WorldController::Instance();
    // The key is only trusted while it is still a parcel of the loaded island.
    if (!p || !wc || wc->GetParcelAtPosition(parcel.center.x, parcel.center.z) != p) return true;
    return p->IsSideBlocked(static_cast<Parcel::Neighbor>(side), from);
}

bool WorldGround::PlayerStartPos(engine::Vector3& out) const {
    WorldController* wc = WorldController::Instance();
    if (!wc || !wc->CurrentWorld()) return false;
    out = wc->CurrentWorld()->PlayerStartPos;
    return true;
}

WorldGround& WorldGround::Instance() {
    // Built on the first call and kept until the program ends, so the controller can compare its
    // address when it wakes and goes.
    static WorldGround ground;
    return ground;
}

}  // namespace farm

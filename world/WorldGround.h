#pragma once
// The parcel grid of the loaded island as the walking characters see it: the parcel under a point, its
// lock and padding, whether a side is closed, and where the farmer starts.

#include "characters/HumanGround.h"

namespace farm {

class WorldGround final : public IHumanGround {
public:
    bool ParcelAt(float x, float z, GroundParcel& out) const override;
    bool IsSideBlocked(const GroundParcel& parcel, int side, const engine::Vector3& from) const override;
    bool PlayerStartPos(engine::Vector3& out) const override;

    // The island's provider, installed while a world controller lives.
    static WorldGround& Instance();
};

}  // namespace farm

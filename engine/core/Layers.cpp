/*
 * Keeps one table of 32 layer names, built on first use, and translates between names, layer
 * numbers and bit masks.
 */
#include "engine/core/Layers.h"

#include <array>

#include "engine/services/Log.h"

namespace engine {

namespace {
std::array<std::string, 32>& Names() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n{};
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        n[8] = "Ground";
        n[9] = "MiniMap";
        n[10] = "Interaction";
        n[11] = "Animal";
        n[12] = "LockedParcel";
        n[13] = "CropMove";
        n[14] = "Character";
        n[15] = "GroundProp";
        n[16] = "MiniGame";
        n[17] = "Detection";
        return n;
    }();
    return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    auto& n = Names();
    // Unnamed slots are skipped, and the lowest number wins if two layers share a name.
    for (int i = 0; i < 32; ++i)
        if (!n[i].empty() && n[i] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return Names()[layer];
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto name : names) {
        int l = NameToLayer(name);
        // Layer n sets bit n: "Water" (4) and "UI" (5) give 16 + 32 = 48. An unknown name adds no
        // bit.
        if (l >= 0)
            mask |= 1u << l;
        else
            Log::Warning("LayerMask: no layer named \"" + std::string(name) + "\"");
    }
    return mask;
}

void LayerMask::SetLayerName(int layer, std::string name) {
    // An out-of-range number is ignored without a message.
    if (layer < 0 || layer > 31) return;
    Names()[layer] = std::move(name);
}

}  // namespace engine

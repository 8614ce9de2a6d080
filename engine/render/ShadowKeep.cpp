/*
 * Two stateless threshold tests with inclusive limits: a caster unchanged for exactly 30 frames,
 * its longest side exactly one texel, is kept.
 */
#include "engine/render/ShadowKeep.h"

#include <algorithm>

namespace engine::detail::ShadowKeep {

bool Keeps(int framesUnchanged, Vector3 worldSize, float texel) {
    return framesUnchanged >= STILL_FRAMES && std::max({worldSize.x, worldSize.y, worldSize.z}) >= texel;
}

bool Redraw(bool mapValid, bool keptChanged, bool settled, int framesSinceDrawn) {
    return !mapValid || keptChanged || (settled && framesSinceDrawn >= STILL_FRAMES);
}

}  // namespace engine::detail::ShadowKeep

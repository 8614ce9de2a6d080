// The rules for the shadow casters a camera keeps in a depth map of their own between frames (drawn again
// only when it is wrong or many casters have come to rest), apart from the GL that draws them.
#pragma once

#include "engine/math/Vector3.h"

namespace engine::detail::ShadowKeep {

// Frames a caster stays unchanged before it may join the kept map; also the fewest frames between two
// drawings of the map for casters that came to rest.
inline constexpr int STILL_FRAMES = 30;

// Whether a caster unchanged for `framesUnchanged` frames, whose world box is `worldSize`, belongs in the
// kept map whose texels are `texel` world units wide. One smaller than a texel (a field cell shrunk to a
// speck, waiting to grow in) is left to the frame's own drawing: it would most likely move soon after it
// joined, and the map would have to be drawn again.
bool Keeps(int framesUnchanged, Vector3 worldSize, float texel);

// Whether the kept map is drawn anew this frame: when it holds nothing valid, when a caster in it moved,
// changed or went (`keptChanged`; the map is wrong), or when casters came to rest that are not in it yet
// (`settled`) and the map was last drawn at least STILL_FRAMES frames ago.
bool Redraw(bool mapValid, bool keptChanged, bool settled, int framesSinceDrawn);

}  // namespace engine::detail::ShadowKeep

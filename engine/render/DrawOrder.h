// The order the window draws a camera's opaque items in: items that can share one instanced call stay
// together, and both the calls and the instances within each call go front to back, so the depth test
// turns hidden pixels away before their shading runs (a software renderer tests depth first whenever
// the shader cannot discard). A large item counts from its far side, so the sea or a ground that lies
// under everything is drawn after what stands on it.
#pragma once

#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/render/Renderer.h"

namespace engine::detail {

// Whether two items can be drawn by the same instanced call (mesh, shader, texture, shadows received).
bool SameDrawState(const DrawItem& a, const DrawItem& b);

// Distance along the view to the far side of the item's world box: its centre's depth plus the box's
// half diagonal. `view` is the camera's world-to-camera matrix (looking down -z).
float FarDepth(const DrawItem& item, const Matrix4x4& view);

// Whether the faces of the item that are turned away from the eye can be left out before they are
// rasterised: its mesh is one of the engine's closed primitives (cube, sphere, capsule) as made, whose
// turned-away faces always lie behind the ones turned towards the eye, and its model does not mirror it.
// Lighting stays two-sided for every other mesh, which may wind either way.
bool HiddenFacesCullable(const DrawItem& item);

// Sorts `items` into calls (runs of SameDrawState), the nearest call first, each call's instances nearest
// first. Items of equal depth keep their order.
void SortOpaque(std::vector<const DrawItem*>& items, const Matrix4x4& view);

}  // namespace engine::detail

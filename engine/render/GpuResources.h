// Bookkeeping between CPU-side resources (meshes, textures) and their copies on the GPU. A resource that
// goes away tells the window, which deletes the GPU copy at its next frame; with no window it is a no-op.
#pragma once

#include <cstdint>

namespace engine::gpu {

uint64_t NextResourceId();
void ReleaseMesh(uint64_t id);
void ReleaseTexture(uint64_t id);

}  // namespace engine::gpu

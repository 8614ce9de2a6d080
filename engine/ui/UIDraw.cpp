#include "engine/ui/UIDraw.h"

namespace engine::UIDraw {
void DrawFrame() {}
void DrawCanvases(ImDrawList*, float) {}
}  // namespace engine::UIDraw

// Draws Dear ImGui's draw data (the game's UI and the console) into the frame. Triangles whose every vertex
// samples the white pixel of the font atlas they are drawn with are drawn by a program that reads no
// texture (the white pixel reads as 1, so the vertex colour is the picture); the rest by the textured
// program; triangles whose every vertex is fully transparent are not drawn. Same order, blending and
// scissor as a plain renderer of the draw lists, so the same picture.
#pragma once

#include <imgui.h>

#include <atomic>
#include <vector>

namespace engine::detail {

enum class UIRunKind { Hidden, Solid, Textured };

// A stretch of a draw command's indices drawn alike: `first` and `count` in indices, whole triangles.
struct UIRun {
    UIRunKind kind = UIRunKind::Textured;
    unsigned first = 0;
    unsigned count = 0;
    bool operator==(const UIRun&) const = default;
};

// A command's `count` indices (into `vertices`) cut into runs of one kind each, in order, adjacent runs of
// one kind merged. `white` is the white pixel's texture coordinate in the command's texture, or null when
// the texture is no atlas with one (then nothing is solid). A trailing part triangle is left out.
void SplitUIRuns(const ImDrawVert* vertices, const ImDrawIdx* indices, unsigned count, const ImVec2* white,
                 std::vector<UIRun>& out);

namespace UIRenderer {

// With the window's GL context current.
bool Init();
void Shutdown();

// This frame's atlas `texture` has its white pixel at `uv` (ImGui's own atlas is known without this).
// Forgotten after each Render, so an atlas baked again is never read at a stale place.
void NoteWhitePixel(ImTextureID texture, ImVec2 uv);

// Draws into the bound framebuffer; the GL state it changes is put back.
void Render(const ImDrawData* data);

// Draws once, out of sight, into the bound framebuffer (width x height) as Render draws: shapes, and images of
// the kinds the UI gives it (colour pictures of either kind of size, the font atlas's one channel), so that a
// driver which builds its pixel code at the first draw in a given state builds it before the first frame.
// Draws nothing more once `stop` is set.
void WarmUp(int width, int height, const std::atomic<bool>& stop);

}  // namespace UIRenderer

}  // namespace engine::detail

// Drawing of every canvas through ImGui draw lists, and the fonts texts are drawn with.
#pragma once

struct ImDrawList;

namespace engine {

namespace UIDraw {
// The frame loop's Draw handler: draws every canvas in order when a window is open; otherwise nothing,
// and no ImGui call is made.
void DrawFrame();
// Draws the current render list into `list` for a screen `screenHeight` pixels high (ImGui's y goes down).
// Needs a current ImGui context whose font atlas holds the UI fonts (UIFonts::InstallInto).
void DrawCanvases(ImDrawList* list, float screenHeight);
}  // namespace UIDraw

}  // namespace engine

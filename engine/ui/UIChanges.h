// What changed in the UI since the canvases were last refreshed, so that a frame lays out and gathers
// only what something it depends on has moved. Marks made while a refresh runs are its own and ignored.
#pragma once

namespace engine {

class Graphic;

namespace UIChanges {
// A size, an anchor or pivot, the structure (objects, components, order): lay the canvases out again.
void Layout();
// A position, rotation or scale: gather the drawing list again (clips and hit order), no layout.
void Placement();
// A text or a sprite changed: lay out again only when the sizes layout reads of its object changed.
void LayoutInput(Graphic* graphic);
}  // namespace UIChanges

}  // namespace engine

// What changed in the UI since the canvases were last refreshed, so that a frame lays out and gathers
// only what something it depends on has moved. Marks made while a refresh runs are its own and ignored.
#pragma once

namespace engine {

class Component;
class Graphic;
class RectTransform;

namespace UIChanges {
// A size, an anchor or pivot, the structure (objects, components, order): lay the canvases out again.
void Layout();
// A position, rotation or scale: gather the drawing list again (clips and hit order), no layout.
void Placement();
// A text or a sprite changed: lay out again only when the sizes layout reads of its object changed.
void LayoutInput(Graphic* graphic);
// A graphic enabled or disabled: lay out again when layout sizes its object by it, otherwise only gather the
// drawing list again.
void GraphicToggled(Graphic* graphic);
// A rectangle enabled or disabled: lay out again when layout sizes it, otherwise only gather the drawing list
// again (layout keeps inactive rectangles placed); one never placed yet (`unplaced`) is placed at once.
void RectToggled(RectTransform* rect, bool unplaced);
// A canvas group enabled or disabled: gather the drawing list again (alphas, hits); layout reads no group.
void GroupToggled();
// A layout component enabled or disabled: lay out again the tree under the nearest rectangle above it whose
// own size no layout reads.
void LayoutUnder(Component* component);
}  // namespace UIChanges

}  // namespace engine

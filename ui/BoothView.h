// A booth: a small 3D scene standing far from the island, filmed by a camera of its own whose picture a UI
// image shows (the skins tab's carousel, the VIP popup's diorama).
#pragma once

namespace engine {
class Camera;
class GameObject;
class Image;
}  // namespace engine

namespace farm {

// Makes `camera` draw into a texture the size of `view`'s rectangle (512 x 512 when it has none, 16 at the
// least) and shows that texture in `view`. Nothing without either.
void FilmInto(engine::Camera* camera, engine::Image* view);

// The first camera under `booth` (itself included, inactive ones too), or none.
engine::Camera* BoothCameraOf(engine::GameObject* booth);

}  // namespace farm

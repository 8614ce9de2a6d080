// The pictures that the HUD's messages show: the farm's animals beside the account message, the starter
// pack's gift beside its inbox message and the cloud beside the sign-in prompt.
#include "engine/reflect/Type.h"
#include "engine/resources/Resources.h"
#include "engine/render/Texture.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

namespace {

std::shared_ptr<Sprite> MessagePicture(const std::string& path) {
    if (!Resources::Exists(path, reflect::TypeOf<Sprite>())) return nullptr;
    Sprite* sprite = Resources::Load<Sprite>(path);
    if (!sprite) return nullptr;
    return std::shared_ptr<Sprite>(Resources::SharedOwner(path, reflect::TypeOf<Sprite>()), sprite);
}

}  // namespace

void UIController::LoadMessagePictures() {
    if (!AnimalsSprite) AnimalsSprite = MessagePicture("Sprites/Online/Animals");
    if (!StarterPackPopupIcon) StarterPackPopupIcon = MessagePicture("Sprites/Shop/Gift");
    if (!LogInSprite) LogInSprite = MessagePicture("Sprites/Online/LogIn");
}

}  // namespace farm

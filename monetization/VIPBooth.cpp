// The VIP popup's diorama camera.

#include "engine/core/GameObject.h"
#include "engine/input/Screen.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "monetization/Offers.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

float VIPBooth::FieldOfViewFor(float screenWidth, float screenHeight, bool tablet) {
    // The negated tests also catch NaN, so an unusable screen size gives 60 instead of reaching
    // the divisions.
    if (!(screenWidth > 0) || !(screenHeight > 0)) return 60;
    const float k = tablet ? 0.75f : 0.5625f;
    // A narrower screen gets a wider angle. On a phone, 1080 by 1920 gives 60 and 1080 by 2160
    // gives 0.5625 / 0.5 * 60 = 67.5.
    return k / (screenWidth / screenHeight) * 60;
}

void VIPBooth::Awake() {
    if (!BoothCamera) BoothCamera = gameObject()->GetComponent<Camera>();
}

void VIPBooth::OnEnable() {
    UIController* ui = UIController::Instance();
    if (Camera* camera = BoothCamera.get())
        camera->fieldOfView = FieldOfViewFor(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()),
                                             ui && ui->IsTablet);
    // The shadow distance is shared by the whole renderer, so OnDisable has to put the game's
    // constant back.
    RenderSettings::shadowDistance = BOOTH_SHADOW_DISTANCE;
}

void VIPBooth::OnDisable() { RenderSettings::shadowDistance = GAME_SHADOW_DISTANCE; }

namespace {
const auto VIP_BOOTH =
    reflect::Class<VIPBooth>("VIPBooth").Base<Component>().Field("BoothCamera", &VIPBooth::BoothCamera);
}  // namespace

}  // namespace farm

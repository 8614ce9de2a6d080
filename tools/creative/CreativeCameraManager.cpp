// Sections: lifecycle, mode switch and reset, tabs, registration.
#include "engine/console/Console.h"
#include "engine/reflect/Builder.h"
#include "tools/creative/CreativeCamera.h"
#include "tools/creative/TravellingRecorder.h"

namespace CreativeCamera {

using namespace engine;

// Switches the creative filming mode on and off and ties its panel together. Awake publishes the
// manager through the static instance, hides the panel, listens to the tab bar, fills the settings
// tab and registers the console command; OnDestroy takes the command and the tab listener back.
// The switch sets the flag shared with the camera rig and shows or hides the panel, and switching
// off also resets the game's camera. The wired references have to be in place before Awake runs.
CreativeCameraManager* CreativeCameraManager::_instance = nullptr;

// ---- lifecycle ----

CreativeCameraManager::~CreativeCameraManager() {
    // A manager that has already been replaced must not clear its successor's pointer.
    if (_instance == this) _instance = nullptr;
}

void CreativeCameraManager::Awake() {
    _instance = this;
    if (CreativeRoot) CreativeRoot->gameObject()->SetActive(false);
    if (TabsManager) _tabListener = TabsManager->onTabButtonClicked.AddListener([this](Tab t) { OnTabClicked(t); });
    // Init finds this manager and its CameraSettings through Instance(), so _instance has to be
    // set by now.
    if (CreativeCameraSettings) CreativeCameraSettings->Init();
    Console::Register(this, "EnableCreativeCamera", &CreativeCameraManager::EnableCreativeCamera).Params({"on"});
}

void CreativeCameraManager::OnDestroy() {
    Console::UnregisterAll(this);
    if (TabsManager) TabsManager->onTabButtonClicked.RemoveListener(_tabListener);
    if (_instance == this) _instance = nullptr;
}

// ---- mode switch and reset ----

void CreativeCameraManager::EnableCreativeCamera(bool on) {
    IsEnabled = on;
    if (CreativeRoot) CreativeRoot->gameObject()->SetActive(on);
    if (!on) ResetCreativeCamera();
}

void CreativeCameraManager::ResetCreativeCamera() {
    if (!CreativeCameraScript || !CameraSettings) return;
    // Looked up by type name, so another controller works too if it implements ICameraTweakable; a
    // null or unrelated component fails the cast and nothing is reset.
    Component* controller = CreativeCameraScript->gameObject()->GetComponentByTypeName(CameraSettings->CameraType);
    if (auto* tweakable = dynamic_cast<ICameraTweakable*>(controller)) tweakable->ResetCamera();
}

// ---- tabs ----

void CreativeCameraManager::OnTabClicked(Tab tabClicked) {
    if (tabClicked != Tab::Main && tabClicked != Tab::Settings) return;
    bool main = tabClicked == Tab::Main;
    if (VirtualThumbstick) VirtualThumbstick->gameObject()->SetActive(main);
    if (TravellingRecorder) TravellingRecorder->gameObject()->SetActive(main);
    if (CreativeCameraSettings) CreativeCameraSettings->gameObject()->SetActive(!main);
}

// ---- registration ----

namespace {
const auto MANAGER = reflect::Class<CreativeCameraManager>("CreativeCamera.CreativeCameraManager")
                         .Base<Component>()
                         .Method("EnableCreativeCamera", &CreativeCameraManager::EnableCreativeCamera)
                         .Params({"on"})
                         .Method("ResetCreativeCamera", &CreativeCameraManager::ResetCreativeCamera);
}  // namespace

}  // namespace CreativeCamera

#include "app/farm/Game.h"

#include "app/farm/Stage.h"
#include "characters/CameraRig.h"
#include "characters/SceneLayers.h"
#include "config/ConfigManager.h"
#include "config/VantryConfigMapper.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/resources/Resources.h"
#include "farm/GameController.h"
#include "framework/AndroidTriggerHaptics.h"
#include "framework/GameManager.h"
#include "framework/IdleUI.h"
#include "framework/InternetTime.h"
#include "framework/LocalizationManager.h"
#include "framework/NotificationManager.h"
#include "monetization/AdPopups.h"
#include "monetization/AdsEventListener.h"
#include "monetization/AdsManager.h"
#include "monetization/IAPHandler.h"
#include "monetization/StoreOverlay.h"
#include "online/AnalyticsManager.h"
#include "online/OnlineServices.h"
#include "online/TrackingManager.h"
#include "tools/creative/CreativePanel.h"
#include "tools/debug/DebugTuto.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

namespace {

// The prefabs the game scene is made of, in order: the farm controller (its scene values live in its
// prefab) and the parts of the game that bring their own.
const char* const GAME_SCENE_PREFABS[] = {
    "Prefabs/GameController",
    "Prefabs/WorldController",
    "Prefabs/CameraRig",
    "Prefabs/Player",
    "Prefabs/GachaRoot",
    "Prefabs/MiniMap",
};

// Stretches a UI object over its parent.
RectTransform* Fill(GameObject* go) {
    RectTransform* rt = RectTransform::Of(go->transform());
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    return rt;
}

// The splash picture of this build: a sun over a field, drawn once.
std::shared_ptr<Sprite> MakeSplash() {
    constexpr int SIZE = 128;
    auto texture = std::make_shared<Texture2D>(SIZE, SIZE);
    texture->SetName("LoadingSplash");
    const Color sun(1.0f, 0.86f, 0.2f, 1.0f), field(0.36f, 0.62f, 0.18f, 1.0f), furrow(0.29f, 0.5f, 0.14f, 1.0f);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            float dx = x - SIZE * 0.5f, dy = y - SIZE * 0.62f;
            if (y < SIZE * 0.38f)
                texture->SetPixel(x, y, (y / 8) % 2 ? field : furrow);
            else if (dx * dx + dy * dy < SIZE * SIZE * 0.06f)
                texture->SetPixel(x, y, sun);
        }
    texture->Apply();
    return Sprite::Create(texture);
}

// The UI root with the loading screen: the background (coloured by the game manager) holding the splash
// picture and the loading text; hidden by the start-up once the game is initialised.
void BuildUIRoot() {
    GameObject* canvasObject = CreateUIObject("Canvas");
    canvasObject->AddComponent<Canvas>()->sortingOrder = 100;
    canvasObject->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
    UIController* ui = canvasObject->AddComponent<UIController>();
    // The HUD, the services and the scene's parts are made once a scene: their templates go live.
    if (GameObject* made = Resources::TakePrefab("Prefabs/HUD", canvasObject->transform())) {
        made->SetName("HUD");
        made->transform()->SetSiblingIndex(0);  // popups and the loading screen draw above it
        ui->BindHud(made);
    }

    GameObject* popups = CreateUIObject("PopUpRoot", canvasObject->transform());
    Fill(popups);
    ui->PopUpRoot = popups;
    BuildAdScreens(canvasObject, popups->transform());

    GameObject* background = CreateUIObject("LoadingBG", canvasObject->transform());
    Fill(background);
    ui->LoadingBGImage = background->AddComponent<Image>();
    GameObject* splash = CreateUIObject("LoadingSplash", background->transform());
    RectTransform::Of(splash->transform())->SetSizeDelta({240, 240});
    ui->LoadingSplashImage = splash->AddComponent<Image>();
    GameObject* text = CreateUIObject("LoadingText", background->transform());
    RectTransform* textRect = RectTransform::Of(text->transform());
    textRect->SetAnchors({0, 0}, {1, 0});
    textRect->SetAnchoredPosition({0, 120});
    textRect->SetSizeDelta({0, 80});
    Text* label = text->AddComponent<Text>();
    label->SetText("Loading...");
    label->SetFontSize(36);
    label->SetAlignment(TextAnchor::MiddleCenter);
    ui->LoadingText = label;
    background->SetActive(false);

    StoreOverlay::Install(canvasObject->transform());
    ui->PopUpInfoPrefab = Resources::Load<GameObject>("Prefabs/PopUpInfo");
    ui->PoppingTextPrefab = Resources::Load<GameObject>("Prefabs/PoppingText");
}

// The device services every scene of the game has: texts, sounds, notifications, haptics, the network
// clock and the ads facade.
void BuildServices() {
    GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
    if (GameObject* sounds = Resources::TakePrefab("Prefabs/SoundManager")) sounds->SetName("SoundManager");
    GameObject::Create("NotificationManager")->AddComponent<NotificationManager>();
    GameObject::Create("Haptics")->AddComponent<AndroidTriggerHaptics>();
    GameObject::Create("InternetTime")->AddComponent<InternetTime>();
    GameObject* ads = GameObject::Create("AdsManager");
    ads->AddComponent<AdsManager>();
    ads->AddComponent<AdsEventListener>();
    GameObject::Create("IAPHandler")->AddComponent<IAPHandler>();
    GameObject::Create("AnalyticsManager")->AddComponent<AnalyticsManager>();
    GameObject::Create("TrackingManager")->AddComponent<TrackingManager>();
}

}  // namespace

void RegisterGameScenes() {
    SceneManager::RegisterScene("Game", [](Scene&) {
        SceneLayers::Setup();
        BuildStage();
        BuildServices();
        BuildUIRoot();
        GameObject::Create("ConfigManager")->AddComponent<ConfigManager>();
        GameObject::Create("VantryConfigMapper")->AddComponent<VantryConfigMapper>();
        for (const char* path : GAME_SCENE_PREFABS) Resources::TakePrefab(path);
        if (GameController* controller = GameController::Instance()) controller->LoadingSplashImage = MakeSplash();
        if (GameController* controller = GameController::Instance()) AttachOnlineServices(controller->gameObject());
        CreativeCamera::BuildCreativePanel(CameraRig::Instance() ? CameraRig::Instance()->gameObject() : nullptr);
        BuildDebugTutoOverlay();
    });
}

}  // namespace farm

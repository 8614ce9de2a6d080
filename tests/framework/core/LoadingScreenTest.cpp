/*
 * Takes a loading screen through both of its states: the widgets are built by hand, an inactive
 * config object holds initialisation back, and frames are stepped before and after it is
 * activated. A recording publisher SDK, installed around each test, lets the last check count the
 * event that marks the end of loading.
 */
#include <gtest/gtest.h>

#include "config/ConfigManager.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/GameManager.h"
#include "framework/IdleUI.h"
#include "platform/PublisherSdk.h"
#include "tests/support/EngineFixture.h"

using namespace farm;
using engine::GameObject;

namespace {

struct EmptyRecord : GameSpecificSave {};
class LoadingGameManager : public GameManager<EmptyRecord> {
public:
    ENGINE_COMPONENT(LoadingGameManager)
};

class LoadingScreenTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        platform::SetPublisherSdk(&sdk);
    }
    void TearDown() override {
        // The fixture goes first so that whatever it tears down can still reach the SDK; the
        // global pointer is then cleared before the member it points to is destroyed.
        EngineFixture::TearDown();
        platform::SetPublisherSdk(nullptr);
    }
    platform::RecordingPublisherSdk sdk;
};

}  // namespace

TEST_F(LoadingScreenTest, UIRootsLoadingWidgetsShowUntilTheGameIsInitialised) {
    GameObject* canvas = GameObject::Create("Canvas");
    IdleUI* ui = canvas->AddComponent<IdleUI>();
    GameObject* bg = GameObject::Create("LoadingBG", canvas->transform());
    GameObject* splash = GameObject::Create("Splash", bg->transform());
    GameObject* text = GameObject::Create("LoadingText", bg->transform());
    ui->LoadingBGImage = bg->AddComponent<engine::Image>();
    ui->LoadingSplashImage = splash->AddComponent<engine::Image>();
    ui->LoadingText = text->AddComponent<engine::Text>();
    // Both objects start hidden, so finding them active after the first steps shows that they were
    // switched on.
    bg->SetActive(false);
    text->SetActive(false);

    GameObject* configObject = GameObject::Create("Config");
    configObject->AddComponent<ConfigManager>();
    configObject->SetActive(false);  // still loading
    auto* manager = GameObject::Create("Game")->AddComponent<LoadingGameManager>();
    auto splashSprite = engine::Sprite::Create(std::make_shared<engine::Texture2D>(4, 4));
    manager->LoadingSplashImage = splashSprite;
    manager->LoadingBGColor = engine::Color(0, 1, 0, 1);

    Step(2);
    EXPECT_TRUE(bg->activeSelf());
    // activeInHierarchy also needs the parent to be active, so this covers bg as well as the text.
    EXPECT_TRUE(text->activeInHierarchy());
    EXPECT_EQ(ui->LoadingBGImage->color(), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(ui->LoadingSplashImage->sprite(), splashSprite);
    EXPECT_FALSE(ui->IsInitialized());

    configObject->SetActive(true);
    Step(2);
    EXPECT_TRUE(ui->IsInitialized());
    EXPECT_FALSE(bg->activeSelf());
    EXPECT_FALSE(text->activeInHierarchy());
    EXPECT_EQ(sdk.Count("Session:GameInitialized"), 1);
}

/*
 * Exercises the UI root: device shape, the stack of open popups, the back key, message popups,
 * pooled popping texts and localized labels. The fixture builds popup and text templates in code,
 * wires them into an IdleUI on a canvas and runs one frame before a test starts. Tests then open
 * popups under popUpRoot, press the back key or click buttons, and read the children, callbacks
 * and save count that result. UIFeedback and the input state are shared beyond a single test, so
 * TearDown restores them. The last test swaps in the packaged popup template.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Texture.h"
#include "engine/services/Application.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericGameSave.h"
#include "framework/IdleUI.h"
#include "framework/LocalizationExtentions.h"
#include "framework/LocalizationManager.h"
#include "framework/PopUp.h"
#include "framework/UIFeedback.h"
#include "tests/support/EngineFixture.h"
#include "ui/CustomButton.h"
#include "ui/UIUtility.h"

namespace {

using namespace engine;
using namespace farm;

struct Record : GameSpecificSave {};

class UIManager : public GameManagerBase {
public:
    ENGINE_COMPONENT_NOCOPY(UIManager)
    GenericSaveBase* GetSave() override { return &document; }
    std::unique_ptr<GameSpecificSave> CreateNewGameSave() override { return std::make_unique<Record>(); }
    void LoadSave() override {}
    // Counts the calls and reports success, so tests can see how often the UI asked for a save
    // without anything being written.
    bool SaveGame() override {
        ++saves;
        return true;
    }
    // Opens the inherited flag to the tests, since the back key is ignored until the manager
    // counts as initialised.
    void SetInitialized() { _isInitialized = true; }
    GenericGameSave<Record> document;
    int saves = 0;
};

// Swaps the plain transform for a RectTransform before returning, so callers that parent children
// to the object or keep its transform get the final one.
GameObject* UIObject(const std::string& name, Transform* parent, Scene* scene = nullptr) {
    GameObject* go = GameObject::Create(name, parent, scene);
    go->ReplaceTransform(std::make_unique<RectTransform>());
    return go;
}

// Owns no engine objects: the pointers below refer to objects in the scenes that the engine
// fixture sets up and tears down.
class PopUpTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Screen::SetSize(1080, 1920);
        Input::Reset();
        manager = GameObject::Create("GameManager")->AddComponent<UIManager>();
        manager->SetInitialized();

        // Templates live in their own scene, apart from the canvas, so they are not among the
        // children that the tests count under popUpRoot.
        Scene* templates = &SceneManager::TemplateScene();
        // The message popup template: title, picture, text, two buttons with their labels.
        GameObject* popup = UIObject("PopUpInfo", nullptr, templates);
        info = popup->AddComponent<PopUpInfoVariant>();
        info->TitleText = UIObject("Title", popup->transform())->AddComponent<Text>();
        info->Image = UIObject("Picture", popup->transform())->AddComponent<Image>();
        info->DescriptionText = UIObject("Description", popup->transform())->AddComponent<Text>();
        GameObject* accept = UIObject("Accept", popup->transform());
        info->AcceptButton = accept->AddComponent<CustomButton>();
        info->AcceptButtonText = UIObject("Label", accept->transform())->AddComponent<Text>();
        GameObject* decline = UIObject("Decline", popup->transform());
        info->DeclineButton = decline->AddComponent<CustomButton>();
        info->DeclineButtonText = UIObject("Label", decline->transform())->AddComponent<Text>();
        // Gives the variant a picture to fall back on when a message is shown without a sprite.
        info->DefaultSprite = Sprite::Create(std::make_shared<Texture2D>(4, 4));

        // The popping text: a root whose first child is the text with its shadow.
        GameObject* popping = UIObject("PoppingText", nullptr, templates);
        // The label must be the root's first child and carry both the text and its shadow.
        GameObject* label = UIObject("Text", popping->transform());
        label->AddComponent<Text>();
        label->AddComponent<Shadow>();

        GameObject* canvas = UIObject("Canvas", nullptr);
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<CanvasScaler>();
        popUpRoot = UIObject("PopUpRoot", canvas->transform());
        GameObject* texts = UIObject("PoppingTexts", canvas->transform());
        // The fields are filled right after the component is added and before the first Step, so
        // the pool check can expect the prewarm amount of 2 from the start.
        ui = canvas->AddComponent<IdleUI>();
        ui->PopUpRoot = popUpRoot;
        ui->PopUpInfoPrefab = popup;
        ui->PoppingTextPrefab = popping;
        ui->ParentPoppingTexts = texts->transform();
        ui->PoppingTextPoolAmountPrewarmed = 2;
        Step();
    }
    void TearDown() override {
        // One test installs lambdas that capture its local variables. Putting the usual handlers
        // back keeps later feedback calls from reaching variables that are gone.
        UIFeedback::Install([](Transform* t, bool bump) { UIUtility::OnButtonClicked(t, bump); },
                            [] { UIUtility::OnPopupShow(); });
        Input::Reset();
        EngineFixture::TearDown();
    }
    // Runs a frame while the key is down, so the press is seen, and another after its release, so
    // the next call counts as a new press.
    void PressBack() {
        Input::Inject::KeyDown(KeyCode::Escape);
        Step();
        Input::Inject::KeyUp(KeyCode::Escape);
        Step();
    }
    // A plain popup under the popup root, closed until opened.
    PopUp* AddPopup(const std::string& name) {
        // Deactivated before the component is added, so the popup does not register as opened
        // until a test activates it.
        GameObject* go = UIObject(name, popUpRoot->transform());
        go->SetActive(false);
        return go->AddComponent<PopUp>();
    }
    UIManager* manager = nullptr;
    PopUpInfoVariant* info = nullptr;
    GameObject* popUpRoot = nullptr;
    IdleUI* ui = nullptr;
};

TEST_F(PopUpTest, DeviceShapes) {
    struct Case {
        int w, h;
        DeviceType type;
    };
    // The height to width ratio decides the type: 2048/1536 is 1.33 and 403/300 is 1.34, both
    // tablets; 1920/1080 is 1.78 and 2200/1080 is 2.04, still the ordinary phone; 2340/1080 is
    // 2.17, the long one.
    const Case cases[] = {{1536, 2048, DeviceType::iPad},
                          {1080, 1920, DeviceType::iPhone},
                          {1080, 2340, DeviceType::iPhoneX},
                          {300, 403, DeviceType::iPad},
                          {1080, 2200, DeviceType::iPhone}};
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        ui->CheckDevice();
        EXPECT_EQ(ui->GetDeviceType(), c.type) << c.w << "x" << c.h;
    }
    EXPECT_EQ(ui->GetComponent<CanvasScaler>()->matchWidthOrHeight, 1.0f) << "a tablet matches the height";
}

TEST_F(PopUpTest, BackKeyClosesTheLastOpenedPopupFirst) {
    PopUp* first = AddPopup("First");
    PopUp* second = AddPopup("Second");
    // The open order is Second, First, then Second again after closing. Reopening must move Second
    // to the end of the list without leaving a duplicate, hence the size of 2.
    second->gameObject()->SetActive(true);
    first->gameObject()->SetActive(true);
    second->gameObject()->SetActive(false);
    second->gameObject()->SetActive(true);  // opened last: drawn on top
    EXPECT_EQ(ui->OpenedPopUps.size(), 2u);
    EXPECT_TRUE(IdleUI::IsPointerOverUIObject());

    // One press closes one popup. The second press then reaches First, which shows that the list
    // tracks opening order.
    PressBack();
    EXPECT_FALSE(second->IsOpened());
    EXPECT_TRUE(first->IsOpened());
    PressBack();
    EXPECT_FALSE(first->IsOpened());
    EXPECT_FALSE(ui->IsPopupOpened());
}

TEST_F(PopUpTest, BackKeyIsIgnoredBeforeInitialisationAndByPopupsThatRefuse) {
    struct Stubborn : PopUp {
        // Refuses to close, so the back key must neither hide it nor go on to ask about quitting.
        ENGINE_COMPONENT(Stubborn)
        bool CanBeClosed() override { return false; }
    };
    GameObject* go = UIObject("Stubborn", popUpRoot->transform());
    go->AddComponent<Stubborn>();
    PressBack();
    EXPECT_TRUE(go->activeSelf());

    // A second manager that is not initialised makes the UI treat the game as still starting up.
    auto* late = GameObject::Create("Late")->AddComponent<UIManager>();  // not initialised
    PressBack();
    // The one child is the stubborn popup from above; a quit question would have made it two.
    EXPECT_EQ(popUpRoot->transform()->childCount(), 1) << "nothing opened before initialisation";
    Object::DestroyImmediate(late->gameObject());
}

TEST_F(PopUpTest, WithNoPopupTheBackKeyAsksToQuitAndSavesFirst) {
    PressBack();
    // Nothing is open, so the back press creates the quit question as the only child of the popup
    // root.
    ASSERT_EQ(popUpRoot->transform()->childCount(), 1);
    auto* exit = popUpRoot->transform()->GetChild(0)->gameObject()->GetComponent<PopUpInfoVariant>();
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->DescriptionText->text(), "Do you really want to quit " + Application::productName() + "?");
    EXPECT_EQ(exit->AcceptButtonText->text(), "Yes");
    EXPECT_EQ(exit->DeclineButtonText->text(), "No");
    // Passes when the picture is hidden or has a sprite; what it rules out is a visible picture
    // with nothing in it.
    EXPECT_FALSE(exit->Image->gameObject()->activeSelf() && exit->Image->sprite() == nullptr);

    exit->AcceptButton->OnClick();
    EXPECT_EQ(manager->saves, 2) << "the button's own save, then the quit's";
    EXPECT_TRUE(Application::IsQuitRequested());
    // The quit request is static state and would otherwise still be set after this test.
    Application::ClearQuitRequest();
}

TEST_F(PopUpTest, MessageAnswersOnceAndTheBackKeyDeclines) {
    int answers = 0;
    // Starts as true so that the false expected below can only have come from the callback.
    bool answer = true;
    PopUpInfo* shown = ui->ShowMessage("Title", "Text", "Ok", "", nullptr, [&](bool accepted) {
        ++answers;
        answer = accepted;
    });
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->DeclineButton->gameObject()->activeSelf()) << "no decline text, no decline button";
    EXPECT_EQ(shown->TitleText->text(), "Title");
    EXPECT_TRUE(shown->Image->gameObject()->activeSelf()) << "the variant shows its default picture";
    EXPECT_EQ(shown->Image->sprite(), info->DefaultSprite);
    // Lets the new popup live through one frame before the key is pressed.
    Step();

    // The back key counts as a decline, and by the end of the two frames in PressBack the popup
    // must be gone from the root.
    PressBack();
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answer);
    EXPECT_EQ(popUpRoot->transform()->childCount(), 0) << "the popup is destroyed after its answer";
}

TEST_F(PopUpTest, VariantGivesFeedbackAndButtonsAnswer) {
    int shows = 0, clicks = 0;
    Transform* clicked = nullptr;
    // These handlers capture locals by reference and so are valid for this test alone; TearDown
    // replaces them.
    UIFeedback::Install([&](Transform* t, bool bump) { ++clicks, clicked = t; }, [&] { ++shows; });
    int answers = 0;
    // Accepting adds 10 and declining adds 1, so the total tells which answers came through: 10 is
    // a single accept, 11 would be both buttons and 20 a double accept.
    PopUpInfo* shown =
        ui->ShowMessage("", "Rate?", "Yes", "No", nullptr, [&](bool accepted) { answers += accepted ? 10 : 1; });
    EXPECT_EQ(shows, 1);
    Step();
    shown->AcceptButton->OnClick();
    // Clicked in the same frame as the accept button, while the popup object can still be reached.
    // It must add neither an answer nor a click feedback.
    shown->DeclineButton->OnClick();
    EXPECT_EQ(answers, 10) << "the first answer only";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clicked, shown->AcceptButton->transform());
}

TEST_F(PopUpTest, PoppingTextsReturnToThePoolOnRealTimeAndRegrowWhenReused) {
    Pool<GameObject*>* pool = ui->PoppingTextPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Name(), "PoppingTexts");
    EXPECT_EQ(pool->ObjectCount(), 2);

    ui->TogglePopping(false);
    ui->PopText("+5", Vector3(10, 10, 0), Color::white(), Color::black(), false);
    EXPECT_EQ(pool->IdleCount(), 2u) << "nothing taken while popping is off";
    ui->TogglePopping(true);

    // Game time stands still from here, so a text that returns to the pool must be counting real
    // time.
    Time::SetTimeScale(0);
    ui->PopText("+5", Vector3(10, 10, 0), Color::white(), Color::black(), false);
    EXPECT_EQ(pool->IdleCount(), 1u);
    // 0.45 s is just short of the 0.5 s life, and the further 0.1 s takes the total to 0.55 s,
    // just past it.
    StepSeconds(0.45);
    EXPECT_EQ(pool->IdleCount(), 1u);
    StepSeconds(0.1);
    EXPECT_EQ(pool->IdleCount(), 2u) << "back after 0.5 s, even with the game paused";

    ui->PopText("+6", Vector3(10, 10, 0), Color::white(), Color::black(), false);
    // The pool hands out the last returned object first, so the second text is the same object as
    // the first one, the later of the two prewarmed children.
    Transform* reused = ui->ParentPoppingTexts->GetChild(1);
    EXPECT_TRUE(reused->gameObject()->activeSelf());
    // A scale left at its full size from the first use would fail here, so the growth has to
    // restart on reuse.
    EXPECT_LT(reused->localScale().x, 1.3f) << "a reused text grows again";
    // The time scale is global, so it goes back to normal before the test ends.
    Time::SetTimeScale(1);
}

TEST_F(PopUpTest, StaticLocalizationSetsItsText) {
    auto* loc = GameObject::Create("Loc")->AddComponent<LocalizationManager>();
    ASSERT_TRUE(loc->LoadLocalizationFile(R"(<resources><string name="Shop">Boutique</string>
        <string name="Greet">Hi {0}</string></resources>)"));
    GameObject* label = UIObject("Label", nullptr);
    label->AddComponent<Text>();
    // The key differs from the file's "Shop" in case, so the lookup must ignore case. It is set
    // before the frame in which the component fills in its text.
    label->AddComponent<StaticLocalization>()->Key = "SHOP";
    Step();
    EXPECT_EQ(label->GetComponent<Text>()->text(), "Boutique");
    // The listed arguments replace the numbered placeholders, so {0} becomes the first entry and
    // "Hi {0}" reads "Hi Anna".
    LocalizationExtentions::SetLocText(label->GetComponent<Text>(), "greet", {"Anna"});
    EXPECT_EQ(label->GetComponent<Text>()->text(), "Hi Anna");
}

}  // namespace

#include "engine/resources/Resources.h"
#include "framework/ResourceText.h"

namespace {

// The packaged message popup and popping text work as the UI root's templates.
TEST_F(PopUpTest, PackagedTemplatesServeTheUIRoot) {
    Resources::SetRoot(farm::ResourcesFolder());
    auto* popup = Resources::Load<GameObject>("Prefabs/PopUpInfo");
    auto* popping = Resources::Load<GameObject>("Prefabs/PoppingText");
    // On failure the last log entry is printed, which is the likeliest place to find why a
    // template did not load.
    ASSERT_TRUE(popup && popping) << (log().Entries().empty() ? std::string() : log().Entries().back().text);
    // Just the popup template is swapped. The pool was already filled from the fixture's popping
    // text, so the packaged one is instantiated directly further down.
    ui->PopUpInfoPrefab = popup;

    int answers = 0;
    // Accepting adds 1 and declining 100, so a total of 1 means one accept and no decline.
    PopUpInfo* shown = ui->ShowMessage("Welcome", "Hello", "Ok", "Later", nullptr,
                                       [&](bool accepted) { answers += accepted ? 1 : 100; });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->TitleText->text(), "Welcome");
    EXPECT_EQ(shown->DeclineButtonText->text(), "Later");
    EXPECT_TRUE(ui->IsPopupOpened());
    Step();
    shown->AcceptButton->OnClick();
    EXPECT_EQ(answers, 1);
    // The popup counts as closed once a frame has passed after the click.
    Step();
    EXPECT_FALSE(ui->IsPopupOpened());

    GameObject* text = GameObject::Instantiate(popping, ui->ParentPoppingTexts.get());
    // The argument true includes inactive objects in the search, so the check does not depend on
    // the template being active.
    EXPECT_NE(text->GetComponentInChildren<Shadow>(true), nullptr);
    // Releases the loaded templates so they do not stay cached for later tests.
    Resources::UnloadAll();
}

}  // namespace

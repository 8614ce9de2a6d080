// The game's buttons and widgets: the button's clicks, feedback and save through real pointer input on the
// HUD; its clickable look; the toggle switch; drags passed to a scroll view; and the small spinning and
// bobbing components over stepped frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/BackgroundWriter.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Prefab.h"
#include "engine/services/Application.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "platform/Vibrator.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/ui/HudFixture.h"
#include "ui/CustomButton.h"
#include "ui/FixedScrollRect.h"
#include "ui/ToggleButton.h"
#include "ui/UIRaycaster.h"
#include "ui/VisualBehaviours.h"

namespace farm {
namespace {

using namespace engine;

// ---- the button on the HUD, through the pointer ----

// A farm session whose HUD carries one more button, in the middle of the screen and above everything;
// the click feedback is counted through its selection haptic.
class ButtonOnHud : public testing::HudSession {
protected:
    // The order matters: input state and vibrator are in place before Start, and the recorded
    // calls and the save file are cleared last, so that nothing from the start-up counts in a
    // test.
    void SetUp() override {
        HudSession::SetUp();
        Input::Reset();
        EventSystem::Reset();
        // Feedback() counts calls recorded as one-shots, and Android has one-shot vibration
        // effects from API level 26 on.
        vibrator.sdkInt = 26;
        platform::SetVibrator(&vibrator);
        Start();
        GameObject* go = CreateUIObject("TestButton", ui->transform());
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rt->SetSizeDelta({300, 150});
        go->AddComponent<Image>();
        button = go->AddComponent<CustomButton>();
        buttonObject = go;
        // An icon over the button takes the hits first: presses still reach the button.
        GameObject* icon = CreateUIObject("Icon", go->transform());
        static_cast<RectTransform*>(icon->transform())->SetSizeDelta({100, 100});
        icon->AddComponent<Image>();
        button->ButtonImage = go->GetComponent<Image>();
        // The corners read next need a button that has been laid out, so a frame passes first.
        Step();
        Vector3 corners[4];
        rt->GetWorldCorners(corners);
        centre = Vector2((corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2);
        outside = Vector2(corners[2].x + 40, centre.y);
        // Vibrations from the start would otherwise spoil the exact counts the tests compare.
        vibrator.calls.clear();
        engine::BackgroundWriter::Flush();  // the start-up's saves land before the file is taken away
        // From here on the file exists again only if something saved, which is how the tests tell
        // whether a click did.
        std::filesystem::remove(SaveFile());
    }
    void TearDown() override {
        // The vibrator is a member of this fixture, so the platform must let go of the pointer
        // before the fixture is destroyed.
        platform::SetVibrator(nullptr);
        Input::Reset();
        EventSystem::Reset();
        HudSession::TearDown();
    }
    static std::filesystem::path SaveFile() { return Application::persistentDataPath() / "save.json"; }
    int Feedback() const {
        // Compares the whole recorded text, so vibrations with other numbers are not counted.
        return static_cast<int>(std::count(vibrator.calls.begin(), vibrator.calls.end(), "oneshot 13 20"));
    }
    // The move and the button going down are injected before the same Step, so the press happens
    // at the new position.
    void Press(Vector2 at) {
        Input::Inject::MouseMove(at);
        Input::Inject::MouseButton(0, true);
        Step();
    }
    void Release(Vector2 at) {
        Input::Inject::MouseMove(at);
        Input::Inject::MouseButton(0, false);
        Step();
    }

    // Returns the object and not the CustomButton, so it can still be used after that component
    // alone was destroyed.
    GameObject* CentreObject() const { return buttonObject; }

    platform::RecordingVibrator vibrator;
    CustomButton* button = nullptr;
    GameObject* buttonObject = nullptr;
    Vector2 centre, outside;
};

TEST_F(ButtonOnHud, APressGivesFeedbackAndTheReleaseClicksSavesAndGivesItAgain) {
    ASSERT_NE(ui->GetComponentInChildren<UIRaycaster>(true), nullptr) << "the HUD prefab carries the raycaster";
    int clicks = 0;
    button->OnButtonClicked.AddListener([&] { ++clicks; });

    Press(centre);
    EXPECT_EQ(Feedback(), 1) << "at the press, from the raycaster";
    EXPECT_EQ(clicks, 0);
    // Saves are written in the background. Flushing first makes the missing file mean that no save
    // was asked for, not that one is still on its way.
    engine::BackgroundWriter::Flush();
    EXPECT_FALSE(std::filesystem::exists(SaveFile()));
    Release(centre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Feedback(), 2) << "and again at the release";
    engine::BackgroundWriter::Flush();
    EXPECT_TRUE(std::filesystem::exists(SaveFile())) << "a handled click saves the game";

    // A press that began on the button clicks wherever it is let go.
    Press(centre);
    // The pointer leaves the button while held down and gets a frame there before the release, as
    // in a slow drag off the button.
    Input::Inject::MouseMove(outside);
    Step();
    Release(outside);
    EXPECT_EQ(clicks, 2);
    // The count goes from 2 to 4: one more at the press and one more at the release.
    EXPECT_EQ(Feedback(), 4);

    // A press beside the button gives nothing.
    Press(outside);
    Release(outside);
    EXPECT_EQ(Feedback(), 4);
}

// The button's own trigger stays on its object when only the button goes: a press then reaches nothing.
TEST_F(ButtonOnHud, AButtonDestroyedAloneLeavesItsTriggerHarmless) {
    int clicks = 0;
    button->OnButtonClicked.AddListener([&] { ++clicks; });
    // Destroys the component and not its object, so the EventTrigger it used stays behind and can
    // still be hit.
    Object::Destroy(button);
    Step();
    ASSERT_NE(CentreObject()->GetComponent<EventTrigger>(), nullptr);
    Press(centre);
    Release(centre);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Feedback(), 1) << "only the raycaster's, for the trigger still there";
}

TEST_F(ButtonOnHud, WithoutHandlersAClickGivesFeedbackButDoesNotSave) {
    Press(centre);
    Release(centre);
    EXPECT_EQ(Feedback(), 2);
    engine::BackgroundWriter::Flush();
    EXPECT_FALSE(std::filesystem::exists(SaveFile()));

    // Drops the release's feedback while the press keeps its own, which comes from the raycaster:
    // 2 + 1 = 3.
    button->OnClickRippleFeedback = false;
    Press(centre);
    Release(centre);
    EXPECT_EQ(Feedback(), 3) << "the press feedback only";
}

TEST_F(ButtonOnHud, AnUnclickableButtonNeitherClicksNorGivesReleaseFeedbackButAPressStillGivesIt) {
    int clicks = 0;
    button->OnButtonClicked.AddListener([&] { ++clicks; });
    // Unclickable means a disabled trigger. The raycaster looks for the component and not for its
    // enabled state, so the press is still felt.
    button->SetIsClickable(false);
    EXPECT_FALSE(button->eventTrigger()->enabled());
    Press(centre);
    Release(centre);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Feedback(), 1) << "the raycaster's press feedback: the object carries the (disabled) trigger";
    engine::BackgroundWriter::Flush();
    EXPECT_FALSE(std::filesystem::exists(SaveFile()));

    button->SetIsClickable(true);
    Press(centre);
    Release(centre);
    EXPECT_EQ(clicks, 1);
    // One from the press while unclickable, then two from the full click.
    EXPECT_EQ(Feedback(), 3);
}

TEST_F(ButtonOnHud, HapticsOffInTheSaveSilencesTheFeedback) {
    GameController::GameSave()->HapticsActive = false;
    Press(centre);
    Release(centre);
    // The list must be wholly empty, not just free of the one-shot that Feedback() counts.
    EXPECT_TRUE(vibrator.calls.empty());
}

// ---- the button's look ----

class CountingButton : public CustomButton {
public:
    ENGINE_COMPONENT(CountingButton)
    int refreshes = 0;

protected:
    // Counts and then hands on to the base, so the colours are still applied and can be checked
    // beside the count.
    void Refresh() override {
        ++refreshes;
        CustomButton::Refresh();
    }
};

class ButtonLook : public engine::testing::EngineFixture {};

TEST_F(ButtonLook, TheClickableStateRecoloursOnlyWhenItChanges) {
    GameObject* go = CreateUIObject("Button");
    Image* own = go->AddComponent<Image>();
    Shadow* bevel = go->AddComponent<Shadow>();
    Image* background = CreateUIObject("Background", go->transform())->AddComponent<Image>();
    Text* label = CreateUIObject("Label", go->transform())->AddComponent<Text>();
    Image* picto = CreateUIObject("Picto", go->transform())->AddComponent<Image>();
    // The object is off while the button is added and its fields are filled, so that it becomes
    // active with its settings already made.
    go->SetActive(false);
    auto* b = go->AddComponent<CountingButton>();
    b->ButtonImage = background;
    b->LabelText = label;
    // The null entry checks that a missing image in the list is passed over.
    b->imagesToDeActivate = {picto, nullptr};
    b->ActiveColor = Color::green();
    b->UnactiveColor = Color::red();
    b->ButtonTextActiveColor = Color::white();
    b->ButtonTextInactiveColor = Color::gray();
    b->ActiveBevelColor = Color::blue();
    b->UnactiveBevelColor = Color::black();
    go->SetActive(true);
    ASSERT_NE(b->eventTrigger(), nullptr) << "made at creation when missing";

    b->SetIsClickable(true);
    EXPECT_EQ(b->refreshes, 0) << "setting the current state does nothing";
    b->SetIsClickable(false);
    // The repeat must not refresh again: the count is 1 after both calls.
    b->SetIsClickable(false);
    EXPECT_EQ(b->refreshes, 1);
    EXPECT_EQ(background->color(), Color::red()) << "ButtonImage is the background";
    // The Image on the button's own object keeps its white because ButtonImage names another one.
    EXPECT_EQ(own->color(), Color::white());
    EXPECT_EQ(label->color(), Color::gray());
    // The images in this list follow the label's colours: gray is ButtonTextInactiveColor.
    EXPECT_EQ(picto->color(), Color::gray());
    // The Shadow was not assigned to a field; the button finds it on its own object.
    EXPECT_EQ(bevel->effectColor(), Color::black());
    EXPECT_FALSE(b->eventTrigger()->enabled());

    b->SetIsClickable(true);
    EXPECT_EQ(b->refreshes, 2);
    EXPECT_EQ(background->color(), Color::green());
    EXPECT_EQ(label->color(), Color::white());
    EXPECT_EQ(bevel->effectColor(), Color::blue());
    EXPECT_TRUE(b->eventTrigger()->enabled());

    // Without RefreshColors only the trigger follows the state.
    b->RefreshColors = false;
    b->SetIsClickable(false);
    // Still green from the previous change, although UnactiveColor is red.
    EXPECT_EQ(background->color(), Color::green());
    EXPECT_FALSE(b->eventTrigger()->enabled());
}

TEST_F(ButtonLook, TheRaycasterStopsAtTheFirstHitCarryingAButtonOrATrigger) {
    // Builds one hit with the chosen components. The trigger is added disabled, so the cases also
    // check that a disabled one stops the search.
    auto hit = [](const char* name, bool button, bool trigger) {
        GameObject* go = CreateUIObject(name);
        if (button) go->AddComponent<Button>();
        if (trigger) go->AddComponent<EventTrigger>()->SetEnabled(false);
        return RaycastResult{go};
    };
    RaycastResult label = hit("Label", false, false), plain = hit("Button", true, false),
                  game = hit("Game", false, true);
    struct Case {
        std::vector<RaycastResult> hits;
        int first;
    };
    // The answer is a position in the list: in the first case the label at 0 carries neither
    // component, so it is 1. With no match, or no hits, it is -1.
    const Case cases[] = {{{label, plain, game}, 1}, {{label, game, plain}, 1}, {{label}, -1}, {{}, -1}};
    for (const Case& c : cases) EXPECT_EQ(UIRaycaster::FirstButtonHit(c.hits), c.first);
}

// ---- widgets on a plain canvas ----

class HudWidgets : public engine::testing::UIFixture {
protected:
    // A toggle with its checkmark 60 units right of the centre, on and green.
    ToggleButton* MakeToggle(bool state) {
        GameObject* go = CreateUIObject("Toggle", root());
        auto* t = go->AddComponent<ToggleButton>();
        t->Frame = go->AddComponent<Image>();
        GameObject* mark = CreateUIObject("Checkmark", go->transform());
        t->Checkmark = static_cast<RectTransform*>(mark->transform());
        // Placed at -60 while the test expects a maxPosCheckmark of 60: the distance is taken
        // without its sign, and the checkmark then sits at +60 when on and at -60 when off.
        t->Checkmark->SetAnchoredPosition({-60, 0});
        t->Active = Color::green();
        t->Desactive = Color::gray();
        t->State = state;
        // The toggle takes its starting position and colour in this frame, so State and the two
        // colours must be set before it.
        Step();
        return t;
    }
};

TEST_F(HudWidgets, TheToggleStartsInPlaceAndTwoQuickTogglesEndOnTheOldState) {
    ToggleButton* t = MakeToggle(true);
    EXPECT_FLOAT_EQ(t->maxPosCheckmark, 60);
    EXPECT_FLOAT_EQ(t->Checkmark->anchoredPosition().x, 60) << "placed at once for the scene's state";
    EXPECT_EQ(t->Frame->color(), Color::green());

    t->Toggle();
    // Long enough for the checkmark to have left one end but not reached the other, so the next
    // Toggle interrupts a running slide.
    StepSeconds(0.1);
    EXPECT_FALSE(t->State);
    float midway = t->Checkmark->anchoredPosition().x;
    EXPECT_GT(midway, -60);
    EXPECT_LT(midway, 60);
    t->Toggle();
    EXPECT_TRUE(t->State);
    // If the first slide still ran, it would pull the checkmark towards -60 against the second.
    StepSeconds(0.3);
    EXPECT_FLOAT_EQ(t->Checkmark->anchoredPosition().x, 60) << "the first animation was killed";
    EXPECT_EQ(t->Frame->color(), Color::green());

    // The second argument chooses between a slide (false) and an immediate change (true).
    t->SetState(false, false);
    EXPECT_FALSE(t->State);
    StepSeconds(0.3);
    EXPECT_FLOAT_EQ(t->Checkmark->anchoredPosition().x, -60);
    EXPECT_EQ(t->Frame->color(), Color::gray());

    // An instant set during an animation stays where it was put.
    t->Toggle();
    StepSeconds(0.1);
    // The interrupted slide was heading for +60. It has to be stopped, or it would carry the
    // checkmark away from -60 during the next 0.3 s.
    t->SetState(false, true);
    StepSeconds(0.3);
    EXPECT_FALSE(t->State);
    EXPECT_FLOAT_EQ(t->Checkmark->anchoredPosition().x, -60);
}

TEST_F(HudWidgets, DragsOnANestedElementScrollTheViewAroundIt) {
    GameObject* view = CreateUIObject("View", root());
    Place(view, {0, 0}, {0, 0}, {0, 0}, {200, 200}, {400, 400});
    view->AddComponent<Image>();
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    // Without inertia the content stops when the drag ends, so its position can be compared with
    // the distance dragged.
    scroll->inertia = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    GameObject* c = CreateUIObject("Content", view->transform());
    // Content 1000 units high in a view of 400 leaves 600 to scroll, so the clamp does not cut the
    // 100 units dragged below.
    RectTransform* content = Place(c, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000});
    scroll->SetContent(content);
    // An element that takes drags for itself, as a nested strip does.
    GameObject* strip = CreateUIObject("Strip", c->transform());
    Place(strip, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 400});
    strip->AddComponent<Image>();
    int ownDrags = 0;
    // An EventTrigger handles the drag itself, which keeps it from reaching the ScrollRect further
    // up.
    strip->AddComponent<EventTrigger>()->AddListener(EventTriggerType::Drag, [&](PointerEventData&) { ++ownDrags; });
    auto drag = [&] {
        Press({200, 150});
        // Four moves of 12.5 pixels lead from 150 to 200, so 50 pixels upwards.
        for (int i = 1; i <= 4; ++i) MoveTo({200, 150.0f + 12.5f * i});
        Release();
    };
    Canvas::ForceUpdateCanvases();
    drag();
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0) << "the strip keeps the drag";
    // Proves that the pointer did hit the strip; a view that merely stayed still could also mean a
    // missed press.
    EXPECT_GT(ownDrags, 0);

    auto* fixed = strip->AddComponent<FixedScrollRect>();
    // MainScroll is found among the parents as the component is added, with no field set and no
    // frame in between.
    EXPECT_EQ(fixed->MainScroll.get(), scroll);
    drag();
    EXPECT_NEAR(content->anchoredPosition().y, 100, 0.5f) << "50 px up is 100 units";
    Input::Inject::MouseMove({200, 150});
    Input::Inject::Scroll({0, -1});
    Step();
    // 100.5 is the upper end of the tolerance above, so anything more must come from the wheel.
    EXPECT_GT(content->anchoredPosition().y, 100.5f) << "the wheel too";
}

// ---- the small components over stepped frames ----

// The z angle in [0, 360).
float Z(const Transform* t, bool local = true) {
    // fmod keeps the sign, so a negative remainder is raised by a full turn: -135 becomes 225.
    // With local false the world angle is read instead.
    float z = local ? t->localEulerAngles().z : t->eulerAngles().z;
    z = std::fmod(z, 360.0f);
    return z < 0 ? z + 360.0f : z;
}

TEST_F(HudWidgets, SpinnersTurnByTheirSpeedTimesTheFrameTime) {
    GameObject* a = CreateUIObject("Spinner", root());
    a->AddComponent<Spinner>()->RotationSpeed = 45;
    GameObject* b = CreateUIObject("Loading", root());
    b->AddComponent<LoadingSpinner>()->RotSpeed = 90;
    GameObject* sun = CreateUIObject("Sun", root());
    auto* japaneseSun = sun->AddComponent<JapaneseSun>();
    japaneseSun->RotatingSpeed = 300;
    GameObject* many = CreateUIObject("Many", root());
    auto* rotation = many->AddComponent<MultipleSpriteRotation>();
    rotation->Speed = 10;
    rotation->SpeedFactor = 2;
    std::vector<Transform*> rects;
    for (int i = 0; i < 3; ++i) {
        rects.push_back(CreateUIObject("R" + std::to_string(i), many->transform())->transform());
        rotation->RTs.emplace_back(static_cast<RectTransform*>(rects.back()));
    }
    Step(1, 0);  // start: the random angles
    // The zero-length frame let the components start without turning, so these are the angles the
    // rects were given.
    float start[3];
    for (int i = 0; i < 3; ++i) start[i] = Z(rects[i]);
    // The angles are random and two may agree by chance, so the check fails only if all three are
    // equal.
    EXPECT_FALSE(start[0] == start[1] && start[1] == start[2]) << "each rect starts at its own angle";

    Step(60, 0.05);  // 3 s
    struct Case {
        const char* what;
        float angle, expected;
    };
    // Adding a turn before fmod keeps the difference positive across the wrap: from 350 to 20
    // gives -330 + 360 = 30.
    auto turned = [&](int i) { return std::fmod(Z(rects[i]) - start[i] + 360.0f, 360.0f); };
    // After 3 s: 45 * 3 = 135 clockwise, which reads as 225; 90 * 3 = 270; 300 * 3 = 900, which
    // shows as 900 - 720 = 180. Each rect turns SpeedFactor times as fast as the one before, at
    // 10, 20 and 40 degrees a second, so 30, 60 and 120.
    const Case cases[] = {
        {"spinner: clockwise", Z(a->transform()), 360 - 135},
        {"loading spinner: world z", Z(b->transform(), false), 270},
        {"sun: 900 degrees, not wrapped", japaneseSun->currentRot, 900},
        {"sun's rotation", Z(sun->transform(), false), 180},
        {"rect 0", turned(0), 30},
        {"rect 1: twice as fast", turned(1), 60},
        {"rect 2: four times", turned(2), 120},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.angle, c.expected, 0.05f) << c.what;
}

TEST_F(HudWidgets, TheArrowBobsWhileEnabledAndStopsWhenDisabled) {
    GameObject* go = CreateUIObject("Arrow", root());
    auto* arrow = go->AddComponent<Arrow>();
    // Already at the top before a frame has run, because the bob begins as the component is
    // enabled.
    EXPECT_FLOAT_EQ(go->transform()->localPosition().y, 1.4f);
    StepSeconds(0.3);
    EXPECT_NEAR(go->transform()->localPosition().y, 1.0f, 0.02f) << "down in 0.3 s";
    StepSeconds(0.5);
    EXPECT_NEAR(go->transform()->localPosition().y, 1.4f, 0.02f) << "up in 0.5 s";
    // Halfway through the next 0.3 s descent; a bob that ran just once would still be at 1.4.
    StepSeconds(0.15);
    EXPECT_LT(go->transform()->localPosition().y, 1.35f) << "and again, for ever";

    go->SetActive(false);
    EXPECT_FALSE(arrow->sequence().IsActive());
    // Read after the disabling, to show that the object then rests where the bob left it.
    float y = go->transform()->localPosition().y;
    StepSeconds(1);
    EXPECT_FLOAT_EQ(go->transform()->localPosition().y, y);
    go->SetActive(true);
    EXPECT_TRUE(arrow->sequence().IsActive());
    EXPECT_FLOAT_EQ(go->transform()->localPosition().y, 1.4f) << "a new bob from the top";
    StepSeconds(0.3);
    EXPECT_NEAR(go->transform()->localPosition().y, 1.0f, 0.02f);
}

TEST_F(HudWidgets, SetAsLastSiblingRaisesItsObjectEachTimeItIsEnabled) {
    GameObject* a = CreateUIObject("A", root());
    GameObject* b = CreateUIObject("B", root());
    a->AddComponent<SetAsLastSibling>();
    // B was created later and stood at index 1; adding the component moved A past it.
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1) << "enabled as it is added";
    b->transform()->SetAsLastSibling();
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 0);
    // Turning the object off and on enables the component again, which moves A back to the end
    // without a frame passing.
    a->SetActive(false);
    a->SetActive(true);
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
}

TEST_F(HudWidgets, TheRainbowOutlineCyclesItsOwnMaterialsOutlineHue) {
    GameObject* go = GameObject::Create("Hat");
    auto* renderer = go->AddComponent<MeshRenderer>();
    auto shared = Material::Create();
    renderer->SetSharedMaterial(shared);
    auto* outline = go->AddComponent<RainbowOutline>();
    outline->MR = renderer;
    outline->Speed = 0.5f;
    // A zero-length frame lets the component take its first hue without advancing it.
    Step(1, 0);
    float h0 = outline->hue;
    EXPECT_GE(h0, 0);
    EXPECT_LT(h0, 1);
    Step(10, 0.25);  // 1.25 turns
    // 10 frames of 0.25 s at 0.5 turns a second make 1.25 turns, and the hue keeps the fraction:
    // 0.4 goes to 1.65 and so to 0.65.
    EXPECT_NEAR(outline->hue, std::fmod(h0 + 1.25f, 1.0f), 1e-4f);
    Color expected = Color::HSVToRGB(outline->hue, 1, 1);
    Color got = renderer->material()->GetColor("_OutlineColor");
    EXPECT_NEAR(got.r, expected.r, 1e-5f);
    EXPECT_NEAR(got.g, expected.g, 1e-5f);
    EXPECT_NEAR(got.b, expected.b, 1e-5f);
    // The colour went to the renderer's own copy, the one material() returns, so other objects
    // using the shared material would not change.
    EXPECT_FALSE(shared->HasProperty("_OutlineColor")) << "the shared material is left alone";
}

// Scene files carry every widget with its settings.
TEST_F(HudWidgets, PrefabFilesCarryTheWidgetsAndTheirSettings) {
    // References in the fields start with # and give a path of object names below the root, as in
    // #Ok/Label. Some name the component too (#Ok:Image); where it is left out the field's own
    // type picks it, so #Ok fills ButtonImage with the Image.
    GameObject* prefab = PrefabLoader::BuildFromText(R"({
      "name": "Panel",
      "components": [{"type": "RectTransform"}, {"type": "ScrollRect"}],
      "children": [
        {"name": "Ok", "components": [{"type": "RectTransform"}, {"type": "Image"},
          {"type": "CustomButton", "fields": {"OnClickRippleFeedback": false, "RefreshColors": false,
            "LabelText": "#Ok/Label", "imagesToDeActivate": ["#Ok:Image"], "ButtonImage": "#Ok",
            "ActiveColor": [0, 1, 0, 1], "UnactiveColor": [1, 0, 0, 1], "ButtonTextActiveColor": [1, 1, 1, 1],
            "ButtonTextInactiveColor": [0.5, 0.5, 0.5, 1], "ActiveBevelColor": [0, 0, 1, 1],
            "UnactiveBevelColor": [0, 0, 0, 1]}}],
         "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
        {"name": "Switch", "components": [{"type": "RectTransform"}, {"type": "Image"},
          {"type": "ToggleButton", "fields": {"Active": [0, 1, 0, 1], "Desactive": [1, 1, 1, 1], "Frame": "#Switch",
            "Checkmark": "#Switch/Mark", "State": true}}],
         "children": [{"name": "Mark", "components": [{"type": "RectTransform"}]}]},
        {"name": "Strip", "components": [{"type": "RectTransform"}, {"type": "FixedScrollRect"}, {"type": "UIRaycaster"},
          {"type": "Spinner", "fields": {"RotationSpeed": 90}}, {"type": "LoadingSpinner", "fields": {"RotSpeed": 4}},
          {"type": "SetAsLastSibling"}, {"type": "MultipleSpriteRotation", "fields": {"RTs": ["#Strip", "#Ok"],
            "Speed": 7, "SpeedFactor": 0.5}},
          {"type": "JapaneseSun", "fields": {"RotatingSpeed": 6, "currentRot": 10, "Image": "#Ok"}}, {"type": "Arrow"}]},
        {"name": "Hat", "components": [{"type": "MeshRenderer"},
          {"type": "RainbowOutline", "fields": {"MR": "#Hat", "Speed": 0.25, "hue": 0.5}}]}
      ]})",
                                                     "Panel.json");
    ASSERT_NE(prefab, nullptr);
    // The checks run on an instance, so they also prove that its references lead to its own
    // objects and not to the prefab's.
    GameObject* go = GameObject::Instantiate(prefab, root());
    Transform* t = go->transform();
    auto* ok = t->Find("Ok")->GetComponent<CustomButton>();
    EXPECT_FALSE(ok->OnClickRippleFeedback);
    EXPECT_EQ(ok->LabelText.get(), t->Find("Ok/Label")->GetComponent<Text>());
    EXPECT_EQ(ok->ButtonImage.get(), t->Find("Ok")->GetComponent<Image>());
    EXPECT_EQ(ok->imagesToDeActivate.size(), 1u);
    EXPECT_EQ(ok->UnactiveBevelColor, Color::black());
    // The file gives Ok no EventTrigger; the button makes one for itself.
    EXPECT_NE(ok->eventTrigger(), nullptr);
    auto* toggle = t->Find("Switch")->GetComponent<ToggleButton>();
    EXPECT_TRUE(toggle->State);
    EXPECT_EQ(toggle->Checkmark.get(), t->Find("Switch/Mark"));
    Transform* strip = t->Find("Strip");
    // The file sets no MainScroll: the component finds the ScrollRect upwards, here on the root
    // panel.
    EXPECT_EQ(strip->GetComponent<FixedScrollRect>()->MainScroll.get(), go->GetComponent<ScrollRect>());
    EXPECT_EQ(strip->GetComponent<Spinner>()->RotationSpeed, 90);
    EXPECT_EQ(strip->GetComponent<LoadingSpinner>()->RotSpeed, 4);
    EXPECT_EQ(strip->GetComponent<MultipleSpriteRotation>()->RTs.size(), 2u);
    EXPECT_EQ(strip->GetComponent<MultipleSpriteRotation>()->SpeedFactor, 0.5f);
    // No frame has been stepped since the instance was made, so the angle is still the one from
    // the file.
    EXPECT_EQ(strip->GetComponent<JapaneseSun>()->currentRot, 10);
    EXPECT_NE(strip->GetComponent<Arrow>(), nullptr);
    EXPECT_NE(strip->GetComponent<SetAsLastSibling>(), nullptr);
    EXPECT_NE(strip->GetComponent<UIRaycaster>(), nullptr);
    auto* outline = t->Find("Hat")->GetComponent<RainbowOutline>();
    EXPECT_EQ(outline->MR.get(), t->Find("Hat")->GetComponent<MeshRenderer>());
    EXPECT_EQ(outline->Speed, 0.25f);
}

}  // namespace
}  // namespace farm

// Sections: widgets, thumbstick and hold buttons, recorder, settings tab, the whole panel.
#include "tools/creative/CreativePanel.h"

#include <functional>

#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tools/creative/CreativeCamera.h"
#include "tools/creative/TravellingRecorder.h"

namespace CreativeCamera {

using namespace engine;

namespace {

// ---- widgets ----

const Color BUTTON_COLOR(0, 0, 0, 0.45f);

// A UI object placed by one anchor point (canvas units of the 1080 x 1920 reference).
RectTransform* Place(GameObject* go, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform* rt = RectTransform::Of(go->transform());
    // With both anchors on one point the size is absolute and the position is an offset from that
    // point: anchor {1, 0} with x = -330 lies 330 units left of the parent's right edge.
    rt->SetAnchors(anchor, anchor);
    rt->SetAnchoredPosition(position);
    rt->SetSizeDelta(size);
    return rt;
}

GameObject* FullScreen(const std::string& name, Transform* parent) {
    GameObject* go = CreateUIObject(name, parent);
    RectTransform* rt = RectTransform::Of(go->transform());
    // Anchored to opposite corners with no extra size, the rectangle follows its parent's size.
    // Labels use this to fill their button, and the panel's parts to fill the canvas.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    return go;
}

std::shared_ptr<Sprite> DiscSprite() {
    // Built on the first call and then shared by the stick's ring and knob. The pixels are white
    // so that each image's own colour tints them.
    static std::shared_ptr<Sprite> sprite = [] {
        constexpr int SIZE = 64;
        auto texture = std::make_shared<Texture2D>(SIZE, SIZE);
        texture->SetName("CreativeDisc");
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                float dx = x + 0.5f - SIZE / 2.0f, dy = y + 0.5f - SIZE / 2.0f;
                // The distance from the pixel's centre to the rim, positive inside, becomes the
                // alpha and gives a soft edge one pixel wide. Pixel (0, 32) lies 31.5 from the
                // centre and gets about 0.5; the corner (0, 0) comes out at -12.5 and is clamped
                // to 0.
                float edge = SIZE / 2.0f - std::sqrt(dx * dx + dy * dy);
                texture->SetPixel(x, y, Color(1, 1, 1, std::clamp(edge, 0.0f, 1.0f)));
            }
        texture->Apply();
        return Sprite::Create(texture);
    }();
    return sprite;
}

Text* Label(GameObject* parent, const std::string& text, int size = 30) {
    GameObject* go = FullScreen("Text", parent->transform());
    Text* label = go->AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetAlignment(TextAnchor::MiddleCenter);
    label->SetColor(Color::white());
    // The text covers its whole parent, so it must not catch the presses meant for the button or
    // field behind it.
    label->raycastTarget = false;
    return label;
}

// Returns the image so that callers can give it a sprite, turn off its raycasts or make it a
// button's target graphic.
Image* Panel(GameObject* go, Color color = BUTTON_COLOR) {
    Image* image = go->AddComponent<Image>();
    image->SetColor(color);
    return image;
}

Button* MakeButton(Transform* parent, const std::string& name, const std::string& text, Vector2 anchor,
                   Vector2 position, Vector2 size, std::function<void()> onClick) {
    GameObject* go = CreateUIObject(name, parent);
    Place(go, anchor, position, size);
    Button* button = go->AddComponent<Button>();
    button->SetTargetGraphic(Panel(go));
    Label(go, text);
    // An empty function adds no listener, so a button can be made without an action.
    if (onClick) button->onClick.AddListener(std::move(onClick));
    return button;
}

// A button that reports its press and its release.
void MakeHoldButton(Transform* parent, const std::string& text, Vector2 position, std::function<void(bool)> hold) {
    GameObject* go = CreateUIObject(text, parent);
    Place(go, {1, 0}, position, {200, 90});
    Panel(go);
    Label(go, text);
    // A click handler would report only the finished click, while the flight needs to know how
    // long the button is held; hence separate press and release events. Each listener keeps its
    // own copy of the callback.
    EventTrigger* trigger = go->AddComponent<EventTrigger>();
    trigger->AddListener(EventTriggerType::PointerDown, [hold](PointerEventData&) { hold(true); });
    trigger->AddListener(EventTriggerType::PointerUp, [hold](PointerEventData&) { hold(false); });
}

InputField* MakeField(Transform* parent, const std::string& name, Vector2 anchor, Vector2 position, Vector2 size,
                      InputField::ContentType type) {
    GameObject* go = CreateUIObject(name, parent);
    Place(go, anchor, position, size);
    Panel(go, Color(1, 1, 1, 0.9f));
    InputField* field = go->AddComponent<InputField>();
    Text* text = Label(go, "");
    // Label makes white text, which would hardly show on this pale panel.
    text->SetColor(Color::black());
    field->SetTextComponent(text);
    field->contentType = type;
    return field;
}

// ---- thumbstick and hold buttons ----

VirtualThumbstick* BuildThumbstick(Transform* root) {
    GameObject* go = FullScreen("VirtualThumbstick", root);
    VirtualThumbstick* stick = go->AddComponent<VirtualThumbstick>();

    GameObject* ring = CreateUIObject("StickArea", go->transform());
    Place(ring, {0, 0}, {210, 200}, {240, 240});
    Image* ringImage = Panel(ring, Color(0, 0, 0, 0.35f));
    ringImage->SetSprite(DiscSprite());
    // The ring is only a picture; the Stick component sits on the knob.
    ringImage->raycastTarget = false;
    GameObject* knob = CreateUIObject("Stick", ring->transform());
    Place(knob, {0.5f, 0.5f}, {0, 0}, {110, 110});
    Image* knobImage = Panel(knob, Color::white());
    knobImage->SetSprite(DiscSprite());
    stick->_stick = knob->AddComponent<Stick>();
    // The ring is 240 units wide, so its radius is 120 units of a 1080-unit width, and half as
    // many pixels when the window is 540 wide.
    stick->_radius = 60;  // pixels: the ring's radius in a 540-pixel-wide window

    VirtualThumbstick* s = stick;
    // Pairs a caption with the setter it drives, so that one loop can build all the hold buttons.
    // The setter receives true on press and false on release, which are the flags
    // CreativeCameraScript reads each frame.
    struct Hold {
        const char* text;
        void (VirtualThumbstick::*set)(bool);
    };
    const Hold HOLDS[] = {
        {"Yaw L", &VirtualThumbstick::LeftYawButtonDown},     {"Yaw R", &VirtualThumbstick::RightYawButtonDown},
        {"Pitch Up", &VirtualThumbstick::UpPitchButtonDown},  {"Pitch Dn", &VirtualThumbstick::DownPitchButtonDown},
        {"Forward", &VirtualThumbstick::ForwardButtonDown},   {"Backward", &VirtualThumbstick::BackwardButtonDown},
        {"Move Up", &VirtualThumbstick::MoveUpButtonDown},    {"Move Dn", &VirtualThumbstick::MoveDownButtonDown},
    };
    Ref<VirtualThumbstick> ref(s);
    for (int i = 0; i < 8; ++i) {
        // Two columns and four rows, counted from the bottom right corner, with the opposite
        // directions side by side. Index 0 lands at (-330, 370), index 1 at (-120, 370) and index
        // 7 at (-120, 70).
        Vector2 position(i % 2 == 0 ? -330.0f : -120.0f, 70.0f + (3 - i / 2) * 100.0f);
        // Copied out of the table because HOLDS is local and gone by the time a button is pressed.
        auto set = HOLDS[i].set;
        MakeHoldButton(go->transform(), HOLDS[i].text, position, [ref, set](bool down) {
            if (ref) (ref.get()->*set)(down);
        });
    }
    return stick;
}

// ---- recorder ----

TravellingRecorder* BuildRecorder(Transform* root) {
    GameObject* go = FullScreen("TravellingRecorder", root);
    TravellingRecorder* recorder = go->AddComponent<TravellingRecorder>();
    Ref<TravellingRecorder> ref(recorder);
    // Makes a click handler with the start or end choice already filled in. It captures the method
    // and the flag by value, and checks the reference at each click in case the recorder is gone.
    auto call = [ref](void (TravellingRecorder::*method)(bool), bool start) {
        return [ref, method, start] {
            if (ref) (ref.get()->*method)(start);
        };
    };
    const Vector2 BOTTOM(0.5f, 0);
    // Six items, 165 wide and 175 apart, centred on the screen: the centres run from -437.5 to
    // 437.5 and the outer edges reach 520 of the 540 units on either side. At 90 high, the row's
    // top edge is at 555, just inside the 560 units that slide away for a take.
    const float Y = 510, W = 165, STEP = 175;
    // Each later item advances x inside its own argument list, so the order of these statements is
    // the order on the screen, and an item added in between shifts those after it.
    float x = -2.5f * STEP;
    recorder->_startSetButton = MakeButton(go->transform(), "StartSet", "Start", BOTTOM, {x, Y}, {W, 90},
                                           call(&TravellingRecorder::SetPoint, true));
    // Fetches the label MakeButton created, so that SetPoint can mark the point as set. The canvas
    // is still inactive here, hence the search includes inactive objects.
    recorder->_startSetText = recorder->_startSetButton->gameObject()->GetComponentInChildren<Text>(true);
    recorder->_startGoToButton = MakeButton(go->transform(), "StartGoTo", "Go start", BOTTOM, {x += STEP, Y},
                                            {W, 90}, call(&TravellingRecorder::GoToPoint, true));
    recorder->_endSetButton = MakeButton(go->transform(), "EndSet", "End", BOTTOM, {x += STEP, Y}, {W, 90},
                                         call(&TravellingRecorder::SetPoint, false));
    recorder->_endSetText = recorder->_endSetButton->gameObject()->GetComponentInChildren<Text>(true);
    recorder->_endGoToButton = MakeButton(go->transform(), "EndGoTo", "Go end", BOTTOM, {x += STEP, Y}, {W, 90},
                                          call(&TravellingRecorder::GoToPoint, false));
    recorder->_playInputDuration = MakeField(go->transform(), "Duration", BOTTOM, {x += STEP, Y}, {W, 90},
                                             InputField::ContentType::IntegerNumber);
    // The take's length in seconds until the player types another; OnPlayButtonClicked parses this
    // text at each press.
    recorder->_playInputDuration->SetTextWithoutNotify("4");
    recorder->_playButton = MakeButton(go->transform(), "Play", "Play", BOTTOM, {x += STEP, Y}, {W, 90}, [ref] {
        if (ref) ref->OnPlayButtonClicked();
    });
    return recorder;
}

// ---- settings tab ----

CreativeCameraSettings* BuildSettings(Transform* root) {
    GameObject* go = FullScreen("CreativeCameraSettings", root);
    CreativeCameraSettings* settings = go->AddComponent<CreativeCameraSettings>();
    // Anchored to the middle of the top edge, so negative y values run down the screen.
    const Vector2 TOP(0.5f, 1);

    GameObject* ease = CreateUIObject("EasingDropDown", go->transform());
    Place(ease, TOP, {0, -230}, {600, 80});
    Panel(ease, Color(1, 1, 1, 0.9f));
    Dropdown* dropdown = ease->AddComponent<Dropdown>();
    Text* caption = Label(ease, "");
    caption->SetColor(Color::black());
    dropdown->SetCaptionText(caption);
    dropdown->itemHeight = 46;
    dropdown->itemFontSize = 24;
    settings->EasingDropDown = dropdown;

    // A pointer to member names the parameter each row fills, which lets one loop wire the four
    // fields.
    struct Row {
        CameraParameter CreativeCameraSettings::*parameter;
        const char* title;
    };
    const Row ROWS[] = {
        {&CreativeCameraSettings::ForwardBackwardSensitivity, "Forward / backward speed"},
        {&CreativeCameraSettings::UpDownSensitivity, "Up / down speed"},
        {&CreativeCameraSettings::YawSensitivity, "Yaw speed"},
        {&CreativeCameraSettings::PitchSensitivity, "Pitch speed"},
    };
    float y = -760;  // below the tutorial debug overlay, which may be shown too
    for (const Row& row : ROWS) {
        CameraParameter& p = settings->*row.parameter;
        // Only stored here; CameraParameter::Start writes it into TitleText, and the value into
        // the field, when the manager's Awake runs Init.
        p.Title = row.title;
        GameObject* title = CreateUIObject("Title", go->transform());
        Place(title, TOP, {-170, y}, {520, 80});
        Panel(title, BUTTON_COLOR)->raycastTarget = false;
        p.TitleText = Label(title, "");
        p.Field = MakeField(go->transform(), row.title, TOP, {270, y}, {300, 80},
                            InputField::ContentType::Standard);
        // The rows lie at -760, -870, -980 and -1090. The loop leaves y at -1200, which puts the
        // reset button at -1220, below the last row.
        y -= 110;
    }
    Ref<CreativeCameraSettings> ref(settings);
    MakeButton(go->transform(), "ResetCamera", "Reset camera", TOP, {0, y - 20}, {420, 90}, [ref] {
        if (ref) ref->OnResetCameraButtonClicked();
    });
    return settings;
}

}  // namespace

// ---- the whole panel ----

// The main tab's controls and the tab bar lie in the bottom 560 units, so that sliding the root down by 600
// for a take moves them all off the screen.

CreativeCameraManager* BuildCreativePanel(GameObject* cameraController) {
    GameObject* canvasObject = CreateUIObject("CreativeCamera");
    canvasObject->SetActive(false);  // wired first, woken once whole
    canvasObject->AddComponent<Canvas>()->sortingOrder = 110;  // over the HUD while filming
    canvasObject->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
    CreativeCameraManager* manager = canvasObject->AddComponent<CreativeCameraManager>();
    // Must exist before the canvas wakes: Init gives up without it, and the sensitivities would
    // stay at 0.
    manager->CameraSettings = std::make_shared<CameraSettings>();

    GameObject* root = FullScreen("CreativeRoot", canvasObject->transform());
    manager->CreativeRoot = RectTransform::Of(root->transform());

    manager->VirtualThumbstick = BuildThumbstick(root->transform());
    manager->TravellingRecorder = BuildRecorder(root->transform());
    CreativeCameraSettings* settings = BuildSettings(root->transform());
    // The panel opens on the main tab, so the settings start hidden; OnTabClicked swaps the two
    // groups from then on.
    settings->gameObject()->SetActive(false);
    manager->CreativeCameraSettings = settings;

    TabsManager* tabs = root->AddComponent<TabsManager>();
    Ref<TabsManager> tabsRef(tabs);
    const char* TAB_NAMES[] = {"Main", "Settings"};
    // The index passed to ButtonClicked is also the button's place in TabsButtons, so names,
    // buttons and indices must keep the same order. The buttons are 190 wide with centres at 140
    // and 340, which leaves a gap of 10.
    for (int i = 0; i < 2; ++i)
        tabs->TabsButtons.push_back(MakeButton(root->transform(), TAB_NAMES[i], TAB_NAMES[i], {0, 0},
                                               {i == 0 ? 140.0f : 340.0f, 415}, {190, 70}, [tabsRef, i] {
                                                   if (tabsRef) tabsRef->ButtonClicked(i);
                                               }));
    manager->TabsManager = tabs;

    // Put on the controller's own object because the script looks for its camera from there, and
    // the manager's reset looks there for the component named by CameraType.
    if (cameraController) manager->CreativeCameraScript = cameraController->AddComponent<CreativeCameraScript>();
    // Awake of the manager runs now and finds the root, the tab bar and the settings already
    // wired. Woken earlier, it would skip the parts that were still null.
    canvasObject->SetActive(true);
    return manager;
}

}  // namespace CreativeCamera

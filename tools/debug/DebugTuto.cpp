// Sections: the overlay's lines, the gizmos, the overlay's canvas and command, registration.
#include "tools/debug/DebugTuto.h"

#include "engine/console/Console.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Culture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "farm/GameController.h"
#include "framework/ExtensionMethods.h"
#include "ui/TutoArrow.h"
#include "ui/TutoManager.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {

// Stands in for a missing object, so a line still shows that there is nothing to report.
const char* const NONE = "NULL";

std::string ParcelName(const Parcel* parcel) { return parcel ? parcel->gameObject()->name() : NONE; }
std::string PositionOf(const Transform* t) { return t ? DebugTuto::PositionText(t->position()) : NONE; }
const char* YesNo(bool b) { return b ? "True" : "False"; }
// A text that is not assigned is skipped, so the other lines still get written.
void Write(const Ref<Text>& text, const std::string& line) {
    if (text) text->SetText(line);
}

}  // namespace

// ---- the overlay's lines ----

std::string DebugTuto::PositionText(const Vector3& p) {
    // The invariant culture keeps the decimal point a point; otherwise a decimal comma could be
    // confused with the commas between the coordinates.
    const CultureInfo& c = CultureInfo::Invariant();
    return "(" + FormatFixed(p.x, 1, c) + ", " + FormatFixed(p.y, 1, c) + ", " + FormatFixed(p.z, 1, c) + ")";
}

// Null while there is no game controller or it has no player; Update relies on this to stop early.
PlayerController* DebugTuto::Player() const {
    GameController* game = GameController::Instance();
    return game ? game->Player.get() : nullptr;
}

void DebugTuto::Update() {
    PlayerController* player = Player();
    // Without a player nothing is written, not even the tutorial lines, so all eight texts keep
    // what they last showed.
    if (!player) return;
    Vector3 pos = player->transform()->position();
    WorldController* world = WorldController::Instance();
    // The parcel is looked up on the ground plane by x and z; height plays no part. No world, or
    // no parcel there, shows as NULL.
    Write(PlayerParcelText, "Player Parcel: " + ParcelName(world ? world->GetParcelAtPosition(pos.x, pos.z) : nullptr));
    Write(PlayerPosText, "Player Pos: " + PositionText(pos));

    TutoManager* tuto = TutoManager::Instance();
    // The manager and its arrow may each be missing. Every arrow line below tests the pointer
    // itself and falls back to NULL.
    TutoArrow* arrow = tuto ? tuto->Arrow.get() : nullptr;
    Write(TutoParcelText, "Tuto Parcel: " + ParcelName(tuto ? tuto->TutoTargetParcel() : nullptr));
    // The std::string is needed because two C strings cannot be joined with +.
    Write(ArrowVisibleText, std::string("Tuto Arrow Visible? ") + (arrow ? YesNo(arrow->Visible()) : NONE));
    Write(TutoTargetPos, "Target Pos: " + PositionOf(arrow ? arrow->VisibilityTester.get() : nullptr));
    Write(ArrowPosText, "Tuto Arrow Pos: " + PositionOf(arrow ? arrow->VisualRoot.get() : nullptr));
    Write(ArrowRootPosText, "Tuto Ar Root Pos: " + PositionOf(arrow ? arrow->ArrowRoot.get() : nullptr));
    Write(InCooldowText, std::string("In Cooldown : ") + (arrow ? YesNo(arrow->InCoolDown()) : NONE));
}

// ---- the gizmos ----

void DebugTutoGizmos::Update() {
    // The player's circle and the target's circle are tested separately, so one is drawn even when
    // the other has nothing to mark.
    GameController* game = GameController::Instance();
    if (PlayerController* player = game ? game->Player.get() : nullptr)
        ExtensionMethods::DrawDiscXZ(player->transform()->position(), 1.2f);
    TutoManager* tuto = TutoManager::Instance();
    TutoArrow* arrow = tuto ? tuto->Arrow.get() : nullptr;
    // A non-null arrow implies a non-null manager, so tuto can be used here. Requiring a target
    // parcel keeps the circle away while the tutorial points at none, even though the tester still
    // has a position.
    if (arrow && arrow->VisibilityTester && tuto->TutoTargetParcel()) {
        Vector3 target = arrow->VisibilityTester->position();
        // Only x and z follow the target; the height is fixed at 0.05, so a raised tester still
        // gets its circle near the ground.
        ExtensionMethods::DrawDiscDashes({target.x, 0.05f, target.z}, 2.5f);
    }
}

// ---- the overlay's canvas and command ----

DebugTuto* BuildDebugTutoOverlay() {
    // The canvas object stays active and only the panel below it is switched. The command is
    // registered with the canvas object, not with the panel it hides.
    GameObject* canvasObject = CreateUIObject("DebugTutoOverlay");
    canvasObject->AddComponent<Canvas>()->sortingOrder = 95;
    canvasObject->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
    GameObject* panel = CreateUIObject("DebugTuto", canvasObject->transform());
    // Switched off before the components are added, so the overlay starts hidden and its updates
    // wait for the command.
    panel->SetActive(false);
    RectTransform* rt = RectTransform::Of(panel->transform());
    // Anchors and pivot are all the top left corner, so the position below means 20 to the right
    // and 300 down from the canvas corner.
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetPivot({0, 1});
    rt->SetAnchoredPosition({20, -300});
    // Eight lines of 44 plus a margin of 10 above and below make 372. Adding a line means changing
    // this, the array and the loop count together.
    rt->SetSizeDelta({700, 8 * 44 + 20});
    Image* background = panel->AddComponent<Image>();
    background->SetColor(Color(0, 0, 0, 0.55f));
    // The background and the texts ignore raycasts, so presses reach whatever lies under the
    // overlay.
    background->raycastTarget = false;
    DebugTuto* overlay = panel->AddComponent<DebugTuto>();
    panel->AddComponent<DebugTutoGizmos>();

    // The order here is the order on screen, from top to bottom. Each entry points at a member of
    // the overlay, which the loop fills with the text it creates.
    Ref<Text>* lines[] = {&overlay->PlayerParcelText, &overlay->PlayerPosText,  &overlay->TutoParcelText,
                          &overlay->ArrowVisibleText, &overlay->TutoTargetPos,  &overlay->ArrowPosText,
                          &overlay->ArrowRootPosText, &overlay->InCooldowText};
    for (int i = 0; i < 8; ++i) {
        GameObject* line = CreateUIObject("Line" + std::to_string(i), panel->transform());
        RectTransform* lr = RectTransform::Of(line->transform());
        // The line is stretched across the panel's width, so the -32 below is an inset: 700 - 32 =
        // 668 wide, starting at 16, which leaves 16 on either side.
        lr->SetAnchors({0, 1}, {1, 1});
        lr->SetPivot({0, 1});
        lr->SetAnchoredPosition({16, -10.0f - 44.0f * i});
        lr->SetSizeDelta({-32, 44});
        Text* text = line->AddComponent<Text>();
        text->SetFontSize(28);
        text->SetColor(Color::white());
        text->SetAlignment(TextAnchor::MiddleLeft);
        text->raycastTarget = false;
        *lines[i] = text;
    }

    // The command keeps its own Ref to the panel and tests it on each call before switching.
    Ref<GameObject> shown(panel);
    Console::Register(canvasObject, "ShowDebugTuto", [shown](bool on) {
        if (shown) shown->SetActive(on);
    }).Params({"on"});
    return overlay;
}

// ---- registration ----

namespace {
// Each text is registered under its member's name; a new line in the overlay needs an entry here
// too if the registry is to know it.
const auto DEBUG_TUTO = reflect::Class<DebugTuto>("DebugTuto")
                            .Base<Component>()
                            .Field("PlayerParcelText", &DebugTuto::PlayerParcelText)
                            .Field("PlayerPosText", &DebugTuto::PlayerPosText)
                            .Field("TutoParcelText", &DebugTuto::TutoParcelText)
                            .Field("ArrowVisibleText", &DebugTuto::ArrowVisibleText)
                            .Field("TutoTargetPos", &DebugTuto::TutoTargetPos)
                            .Field("ArrowPosText", &DebugTuto::ArrowPosText)
                            .Field("ArrowRootPosText", &DebugTuto::ArrowRootPosText)
                            .Field("InCooldowText", &DebugTuto::InCooldowText);
const auto GIZMOS = reflect::Class<DebugTutoGizmos>("DebugTutoGizmos").Base<Component>();
}  // namespace

}  // namespace farm

// The start area as the player meets it, headless in the game scene and driven by keys: a sweep along a
// field works the same strip of cells with every tool, a half-done field shows the cells left out, the tool
// buttons and the signs stand beside what they are about, and the farmer sells at the spot in front of the
// stall, in sight of the game camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>

#include "characters/FarmerHud.h"
#include "characters/HumanSkin.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "tests/support/EngineFixture.h"
#include "ui/FieldSign.h"
#include "ui/ToolBox.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Merchand.h"
#include "world/Parcel.h"
#include "world/WorldController.h"
#include "tests/support/TappingToolBar.h"

namespace farm {
namespace {

using namespace engine;

// The game scene's farm controller, island, camera and farmer; with the HUD where a test looks at it.
class FieldAndStall : public engine::testing::EngineFixture {
protected:
    virtual bool WithHud() const { return false; }
    void SetUp() override {
        EngineFixture::SetUp();
        // Fresh assets: a product kept from an earlier test would hold the plant templates of its scene.
        Resources::UnloadAll();
        const bool withHud = WithHud();
        SceneManager::RegisterScene("StartArea", [withHud](Scene&) {
            if (withHud) {
                GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
                GameObject* canvas = CreateUIObject("Canvas");
                canvas->AddComponent<Canvas>();
                canvas->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
                UIController* ui = canvas->AddComponent<UIController>();
                ui->BindHud(GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/HUD"), canvas->transform()));
            }
            for (const char* prefab :
                 {"Prefabs/GameController", "Prefabs/WorldController", "Prefabs/CameraRig", "Prefabs/Player"})
                if (GameObject* p = Resources::Load<GameObject>(prefab)) GameObject::Instantiate(p)->SetName(p->name());
        });
        if (!withHud) IFarmerHud::Install(&toolBar);
        ASSERT_TRUE(SceneManager::LoadSceneImmediate("StartArea"));
        Step(3);
        ASSERT_TRUE(GameController::IsSessionReady());
        gc = GameController::Instance();
        wc = WorldController::Instance();
        player = GameObject::FindObjectOfType<PlayerController>();
        wheat = CropData::Load("Wheat");
        ASSERT_TRUE(gc && wc && player && wheat);
    }
    void TearDown() override {
        Input::Inject::KeyUp(KeyCode::UpArrow);
        Step();
        IFarmerHud::Install(nullptr);
        EngineFixture::TearDown();
    }
    void PutFarmer(Vector3 at) {
        player->Rigidbody->SetPosition(at);
        player->transform()->SetPosition(at);
    }
    // The start's wheat fields, joined with their neighbour to the south: 55 cells.
    Field* StartField() {
        Parcel* p = wc->GetParcelAtIndex(1, -3);
        return p && p->Field ? p->Field->FindMasterFields().front() : nullptr;
    }

    test::TappingToolBar toolBar;
    GameController* gc = nullptr;
    WorldController* wc = nullptr;
    PlayerController* player = nullptr;
    CropData* wheat = nullptr;
};

class FieldAndStallWithHud : public FieldAndStall {
protected:
    bool WithHud() const override { return true; }
};

using CellSet = std::set<std::pair<int, int>>;

TEST_F(FieldAndStall, ASweepAlongAFieldWorksTheSameStripWithEveryTool) {
    Field* field = StartField();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->FieldCells.size(), 55u);
    // The strip of a walk up the middle column (x = 9): the column and one on each side, the whole length of
    // both fields and the seam between them.
    CellSet strip;
    for (int x = 8; x <= 10; ++x)
        for (int z = -23; z <= -13; ++z) strip.insert({x, z});

    for (Field::State stage : {Field::State::Seed, Field::State::Water, Field::State::Harvest}) {
        SCOPED_TRACE(static_cast<int>(stage));
        // Bring the field to the stage with every cell waiting for it.
        for (int guard = 0; field->FieldState() != stage && guard < 3; ++guard)
            field->CompleteState(field->FieldState(), false);
        StepSeconds(1);
        ASSERT_EQ(field->FieldState(), stage);
        PutFarmer({9, 0, -23.6f});
        Step(2);
        Input::Inject::KeyDown(KeyCode::UpArrow);
        for (int i = 0; i < 600 && player->transform()->position().z < -12.6f; ++i) Step();
        Input::Inject::KeyUp(KeyCode::UpArrow);
        Step(10);
        CellSet worked;
        for (FieldCell* cell : field->FieldCells)
            if (cell->CurrentState() != stage) {
                Vector3 p = cell->transform()->position();
                worked.insert({static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.z))});
            }
        CellSet extra, missing;
        std::set_difference(worked.begin(), worked.end(), strip.begin(), strip.end(), std::inserter(extra, extra.end()));
        std::set_difference(strip.begin(), strip.end(), worked.begin(), worked.end(), std::inserter(missing, missing.end()));
        EXPECT_EQ(extra, CellSet{}) << "cells worked outside the strip";
        EXPECT_EQ(missing, CellSet{}) << "cells of the strip left out";
    }
}

// A cell as the game camera shows it: the soil's colour, the screen box of its plant as a part of the screen
// box of its soil tile, and the plant's height.
struct CellLook {
    float soilLuminance = 0;
    float plantArea = 0;    // the plant's screen box over the tile's
    float plantHeight = 0;  // how high the plant stands above the tile, world units
};

Rect ScreenBox(const Camera& camera, const Bounds& b) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int corner = 0; corner < 8; ++corner) {
        Vector3 c = b.center + Vector3(corner & 1 ? b.extents.x : -b.extents.x,
                                       corner & 2 ? b.extents.y : -b.extents.y,
                                       corner & 4 ? b.extents.z : -b.extents.z);
        Vector3 s = camera.WorldToScreenPoint(c);
        x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

CellLook LookOf(const Camera& camera, FieldCell* cell) {
    CellLook look;
    MaterialPropertyBlock block;
    cell->FieldRoot->GetPropertyBlock(block);
    Color colour = block.GetColor("_Color");
    look.soilLuminance = 0.2126f * colour.r + 0.7152f * colour.g + 0.0722f * colour.b;
    Rect tile = ScreenBox(camera, cell->FieldRoot->bounds());
    bool any = false;
    Bounds plant;
    for (MeshRenderer* r : cell->PlantRoot->gameObject()->GetComponentsInChildren<MeshRenderer>()) {
        if (!r->gameObject()->activeInHierarchy()) continue;
        if (!any) plant = r->bounds(), any = true;
        plant.Encapsulate(r->bounds());
    }
    if (!any) return look;
    Rect box = ScreenBox(camera, plant);
    look.plantArea = box.width * box.height / (tile.width * tile.height);
    const Bounds soil = cell->FieldRoot->bounds();
    look.plantHeight = plant.center.y + plant.extents.y - (soil.center.y + soil.extents.y);
    return look;
}

// The start's field half done at each stage: five cells of its top row left out, the rest done. From the
// game camera, a cell left out differs from its done neighbour in shape (its plant's size on screen), and a
// watered cell in colour as well.
TEST_F(FieldAndStall, AHalfDoneFieldShowsTheCellsLeftOut) {
    Field* field = StartField();
    ASSERT_NE(field, nullptr);
    PutFarmer({3, 0, -15});  // beside the field, as a player looking for what is left
    StepSeconds(2);
    Camera* camera = gc->GameCamera ? gc->GameCamera.get() : Camera::main();
    ASSERT_NE(camera, nullptr);
    auto at = [&](int x, int z) -> FieldCell* {
        for (FieldCell* c : field->FieldCells) {
            Vector3 p = c->transform()->position();
            if (std::lround(p.x) == x && std::lround(p.z) == z) return c;
        }
        return nullptr;
    };
    struct Case {
        Field::State stage;
        const char* done;
        const char* leftOut;
        bool colourToo;
    } cases[] = {
        {Field::State::Seed, "sown", "bare", false},
        {Field::State::Water, "watered", "sown", true},
        {Field::State::Harvest, "harvested", "ripe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.done << " beside " << c.leftOut);
        for (int guard = 0; field->FieldState() != c.stage && guard < 3; ++guard)
            field->CompleteState(field->FieldState(), false);
        StepSeconds(2);
        ASSERT_EQ(field->FieldState(), c.stage);
        for (FieldCell* cell : field->FieldCells)
            if (std::lround(cell->transform()->position().z) != -13) cell->Upgrade(nullptr);
        StepSeconds(2);  // the plants have grown in
        ASSERT_EQ(field->FieldState(), c.stage);
        for (int x = 7; x <= 11; ++x) {
            FieldCell* left = at(x, -13);
            FieldCell* done = at(x, -14);
            ASSERT_TRUE(left && done);
            CellLook a = LookOf(*camera, done), b = LookOf(*camera, left);
            // In shape: the plant covers a good part more of the cell, or stands at least twice as high.
            const float covered = std::fabs(a.plantArea - b.plantArea);
            const float lower = std::min(a.plantHeight, b.plantHeight), higher = std::max(a.plantHeight, b.plantHeight);
            EXPECT_TRUE(covered >= 0.35f || (higher >= 0.4f && higher >= 2 * lower))
                << "column " << x << ": covered " << covered << ", heights " << lower << " and " << higher;
            if (c.colourToo) EXPECT_GE(std::fabs(a.soilLuminance - b.soilLuminance), 0.08f) << "column " << x;
        }
    }
}

// The screen box of the models under `root`.
Rect ScreenBoxOfRenderers(const Camera& camera, GameObject* root) {
    bool any = false;
    Rect box;
    for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>()) {
        Rect b = ScreenBox(camera, r->bounds());
        box = any ? Rect::MinMaxRect(std::min(box.xMin(), b.xMin()), std::min(box.yMin(), b.yMin()),
                                     std::max(box.xMax(), b.xMax()), std::max(box.yMax(), b.yMax()))
                  : b;
        any = true;
    }
    return box;
}

// Where a UI rect is on the screen; a world-space canvas's rect goes through the camera.
Rect ScreenBoxOfRect(RectTransform* rt, const Camera* camera) {
    Vector3 c[4];
    rt->GetWorldCorners(c);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vector3 p : c) {
        if (camera) p = camera->WorldToScreenPoint(p);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return Rect::MinMaxRect(x0, y0, x1, y1);
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

// The tool button offered at the field's edge by the merchant stands beside the farmer: over neither him, the
// stall nor the price labels of the parcels around.
TEST_F(FieldAndStallWithHud, TheToolButtonsStandBesideTheFarmerClearOfTheStallAndThePrices) {
    ToolBox* tools = ToolBox::Instance();
    ASSERT_NE(tools, nullptr);
    PutFarmer({11, 0, -15});
    StepSeconds(2);
    ASSERT_TRUE(tools->IsShowing(tools->Plain())) << "the field's tool is offered";
    Camera* camera = gc->GameCamera ? gc->GameCamera.get() : Camera::main();
    ASSERT_NE(camera, nullptr);
    const Rect button = ScreenBoxOfRect(RectTransform::Of(tools->Plain()->transform()), nullptr);
    EXPECT_FALSE(Overlap(button, ScreenBoxOfRenderers(*camera, player->SkinInstance->gameObject())))
        << "over the farmer";
    Merchand* merchant = wc->GetParcelAtIndex(2, -3)->Merchant.get();
    EXPECT_FALSE(Overlap(button, ScreenBoxOfRenderers(*camera, merchant->gameObject()))) << "over the stall";
    for (int x = 0; x <= 3; ++x)
        for (int z = -4; z <= -2; ++z) {
            Parcel* p = wc->GetParcelAtIndex(x, z);
            if (!p || !p->IsLocked || !p->AmountToUnlockText) continue;
            EXPECT_FALSE(Overlap(button, ScreenBoxOfRect(RectTransform::Of(p->AmountToUnlockText->transform()), camera)))
                << "over the price of parcel " << x << ", " << z;
        }
}

// After the tutorial, the signs of the field and the merchant stand beside what they show: the field's over
// none of its cells, the merchant's clear of the farmer coming to its spot.
TEST_F(FieldAndStallWithHud, TheSignsStandBesideTheFieldAndTheFarmer) {
    if (TutoManager* tuto = TutoManager::Instance()) Object::Destroy(tuto);
    gc->AddToInventory(wheat, 20, false);
    Field* field = StartField();
    ASSERT_NE(field, nullptr);
    PutFarmer({3, 0, -15});  // near the field, not on it
    StepSeconds(1.5);
    Camera* camera = gc->GameCamera ? gc->GameCamera.get() : Camera::main();
    ASSERT_NE(camera, nullptr);
    FieldSign* sign = field->Sign();
    ASSERT_NE(sign, nullptr);
    const Rect signBox = ScreenBoxOfRect(sign->Root.get(), nullptr);
    for (FieldCell* cell : field->FieldCells)
        EXPECT_FALSE(Overlap(signBox, ScreenBox(*camera, cell->FieldRoot->bounds())))
            << "over the cell at " << cell->transform()->position().x << ", " << cell->transform()->position().z;

    Merchand* merchant = wc->GetParcelAtIndex(2, -3)->Merchant.get();
    PutFarmer(merchant->transform()->position() + Vector3(2.4f, 0, -2.6f));  // beside the spot
    StepSeconds(1.5);
    ASSERT_TRUE(merchant->SignIsVisible());
    EXPECT_FALSE(Overlap(ScreenBoxOfRect(merchant->Sign()->Root.get(), nullptr),
                         ScreenBoxOfRenderers(*camera, player->SkinInstance->gameObject())))
        << "over the farmer";
}

// Whether the segment from `a` to `b` passes through the box.
bool SegmentCrosses(const Bounds& box, Vector3 a, Vector3 b) {
    float lo = 0, hi = 1;
    for (int axis = 0; axis < 3; ++axis) {
        float from = a[axis], step = b[axis] - a[axis];
        float min = box.center[axis] - box.extents[axis], max = box.center[axis] + box.extents[axis];
        if (std::fabs(step) < 1e-6f) {
            if (from < min || from > max) return false;
            continue;
        }
        float t0 = (min - from) / step, t1 = (max - from) / step;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0), hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    return true;
}

TEST_F(FieldAndStall, TheFarmerSellsOnTheSpotInFrontOfTheStallInSightOfTheCamera) {
    Parcel* parcel = wc->GetParcelAtIndex(2, -3);
    ASSERT_TRUE(parcel && parcel->Merchant);
    Merchand* merchant = parcel->Merchant.get();
    const Vector3 at = merchant->transform()->position();
    auto carry = [&](int n) { gc->AddToInventory(wheat, n - gc->Inventory[wheat], false); };

    // Only the spot on the camera's side sells; behind the counter and beside the stall nothing happens.
    struct Case {
        const char* where;
        Vector3 offset;
        bool sells;
    } cases[] = {
        {"on the spot in front", {0, 0, -2.1f}, true},
        {"at the front corner", {1.0f, 0, -2.6f}, true},
        {"behind the counter", {0, 0, 1.6f}, false},
        {"beside the stall, right", {2.4f, 0, -0.2f}, false},
        {"beside the stall, left", {-2.4f, 0, 0.4f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        PutFarmer({9, 0, -15});
        StepSeconds(1);
        carry(40);
        PutFarmer(at + c.offset);
        StepSeconds(0.5);
        EXPECT_EQ(gc->Inventory[wheat] < 40, c.sells);
    }

    // Walked there with the keys from the field, the farmer sells in plain sight: nothing of the stall
    // stands between the game camera and his body.
    PutFarmer({9, 0, at.z - 2.1f});
    StepSeconds(1);
    carry(200);
    Input::Inject::KeyDown(KeyCode::RightArrow);
    for (int i = 0; i < 300 && player->transform()->position().x < at.x; ++i) Step();
    Input::Inject::KeyUp(KeyCode::RightArrow);
    StepSeconds(1);  // the camera catches up
    EXPECT_LT(gc->Inventory[wheat], 200);
    Camera* camera = gc->GameCamera ? gc->GameCamera.get() : Camera::main();
    ASSERT_NE(camera, nullptr);
    const Vector3 eye = camera->transform()->position();
    const Vector3 feet = player->transform()->position();
    GameObject* model = merchant->transform()->Find("Model") ? merchant->transform()->Find("Model")->gameObject() : nullptr;
    ASSERT_NE(model, nullptr);
    for (float height : {0.3f, 0.9f, 1.5f})
        for (Renderer* r : model->GetComponentsInChildren<Renderer>())
            EXPECT_FALSE(SegmentCrosses(r->bounds(), eye, feet + Vector3(0, height, 0)))
                << r->gameObject()->name() << " hides the farmer at height " << height;
}

}  // namespace
}  // namespace farm

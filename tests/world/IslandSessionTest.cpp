// The island inside a farm session: a field's stage saved and found again at the next start (whichever
// field of a group leads), and colour presets.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/time/Clock.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "world/ColorPickerScript.h"
#include "world/Field.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

class IslandSession : public engine::testing::EngineFixture {
protected:
    void Start() {
        wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
        gc = GameObject::Create("Game")->AddComponent<GameController>();
        Step(2);
        ASSERT_TRUE(GameController::IsSessionReady());
    }
    // A new scene with the same data folder: the next start of the game.
    void Restart() {
        SceneManager::Shutdown();
        Start();
    }
    WorldController* wc = nullptr;
    GameController* gc = nullptr;
};

TEST_F(IslandSession, AFieldGroupFindsItsStageAgainWhicheverFieldLeads) {
    Start();
    Field* master = wc->GetParcelAtIndex(1, -3)->Field->FindMasterFields().front();
    wc->GrowAllFields();  // every cell one step on: the group waits for water
    ASSERT_EQ(master->FieldState(), Field::State::Water);
    ASSERT_TRUE(gc->SaveGame());
    // Both fields of the group carry the stage in the save.
    for (const FieldSave& f : GameController::GameSave()->GetWorldSave(0, false)->Fields)
        if (f.Name == "Field_1_-3" || f.Name == "Field_1_-4") {
            EXPECT_EQ(f.State, static_cast<int>(Field::State::Water)) << f.Name;
        }
    Restart();
    Field* again = wc->GetParcelAtIndex(1, -4)->Field->FindMasterFields().front();
    EXPECT_EQ(again->FieldState(), Field::State::Water);
    EXPECT_EQ(again->FieldCells.size(), 55u);
}

// Two fields bought in one frame, one on its own and one joining the start's wheat: their cells come over
// the next frames, a few a frame, and whatever asks about a field meanwhile finds all of them.
TEST_F(IslandSession, ABoughtFieldsCellsComeAFewAFrameAndAreAllThereWhenAsked) {
    Start();
    Parcel* corn = wc->GetParcelAtIndex(0, -2);
    Parcel* joining = wc->GetParcelAtIndex(1, -2);
    ASSERT_TRUE(corn && corn->IsLocked && corn->Field && joining && joining->IsLocked && joining->Field);
    Field* wheat = wc->GetParcelAtIndex(1, -3)->Field->FindMasterFields().front();
    ASSERT_EQ(wheat->FieldCells.size(), 55u);
    auto cellsOnTheIsland = [&] {
        size_t n = 0;
        for (Field* f : wc->Fields) n += f->FieldCells.size();
        return n;
    };
    corn->Unlock(false);
    joining->Unlock(false);
    size_t cells = cellsOnTheIsland();
    for (int i = 0; i < 120 && !corn->Field->HasCellsToMake(); ++i) {
        Step();
        EXPECT_LE(cellsOnTheIsland() - cells, size_t{Field::CELLS_MADE_PER_FRAME});
        cells = cellsOnTheIsland();
    }
    ASSERT_TRUE(corn->Field->HasCellsToMake());
    ASSERT_TRUE(wheat->HasCellsToMake());
    // The joining field's cells go to the group's master, which is asked first.
    EXPECT_EQ(joining->Field->FindMasterFields(), std::vector<Field*>{wheat});
    EXPECT_EQ(wheat->GetIncompleteCells(), 85);
    EXPECT_EQ(wheat->FieldCells.size(), 85u);
    EXPECT_FALSE(wheat->HasCellsToMake());
    // The corn's come by themselves, never more than the frame's share.
    cells = cellsOnTheIsland();
    for (int i = 0; i < 60 && corn->Field->HasCellsToMake(); ++i) {
        Step();
        EXPECT_LE(cellsOnTheIsland() - cells, size_t{Field::CELLS_MADE_PER_FRAME});
        cells = cellsOnTheIsland();
    }
    EXPECT_EQ(corn->Field->FieldCells.size(), 25u);
    EXPECT_EQ(corn->Field->GetIncompleteCells(), 25);
}

// The whole island bought in one frame: the parcels are set up over a few frames, and in the end every
// field stands in a group whose cells are all there.
TEST_F(IslandSession, TheWholeIslandBoughtAtOnceIsSetUpOverAFewFramesAndMissesNothing) {
    Start();
    wc->UnlockAll();
    StepSeconds(4);
    size_t cells = 0;
    for (Field* f : wc->Fields) {
        ASSERT_FALSE(f->ParentParcel()->IsLocked) << f->gameObject()->name();
        std::vector<Field*> masters = f->FindMasterFields();
        ASSERT_EQ(masters.size(), 1u) << f->gameObject()->name();
        EXPECT_FALSE(masters[0]->HasCellsToMake()) << f->gameObject()->name();
        cells += f->FieldCells.size();
    }
    // Each field's 25 and a seam row of 5 for every pair of neighbours of one crop.
    size_t seams = 0;
    for (Field* f : wc->Fields) seams += f->ConnectedFields().size();
    EXPECT_EQ(cells, 25 * wc->Fields.size() + 5 * seams / 2);
}

// The icon a bought parcel throws is made once: after it has flown to the counter, the next parcel throws
// the same one again, grown back to its size.
TEST_F(IslandSession, AParcelIconIsMadeOnceAndThrownAgainByTheNextParcel) {
    Start();
    auto icons = [] { return GameObject::FindObjectsOfType<ParcelDrop>(true); };
    std::vector<ParcelDrop*> first;
    for (auto [x, z] : {std::pair{0, -2}, std::pair{1, -2}}) {
        Parcel* p = wc->GetParcelAtIndex(x, z);
        ASSERT_TRUE(p && p->IsLocked && p->AddPointWhenUnlock && p->ParcelDropTemplate) << x;
        p->Unlock(false);
        bool thrown = false;
        for (int i = 0; i < 6 * 60; ++i) {
            Step();
            for (ParcelDrop* d : icons()) thrown = thrown || d->gameObject()->activeInHierarchy();
        }
        EXPECT_TRUE(thrown) << x;
        ASSERT_EQ(icons().size(), 1u) << x;
        ParcelDrop* icon = icons().front();
        EXPECT_FALSE(icon->gameObject()->activeSelf()) << "landed: hidden until thrown again";
        if (first.empty()) first.push_back(icon);
        EXPECT_EQ(icon, first.front());
    }
    // Thrown again at the template's own size, from where the parcel stands.
    Parcel* third = wc->GetParcelAtIndex(0, -3);
    ASSERT_TRUE(third && third->ParcelDropTemplate);
    third->SpawnParcelIcon();
    ASSERT_TRUE(first.front()->gameObject()->activeSelf());
    Step(20);
    Transform* t = first.front()->transform();
    EXPECT_EQ(t->localScale(), third->ParcelDropTemplate->transform()->localScale());
}

TEST_F(IslandSession, StandingAtALockedParcelPaysAtAGrowingPace) {
    Start();
    Parcel* locked = wc->GetParcelAtIndex(0, -2);
    ASSERT_TRUE(locked && locked->IsLocked);
    locked->UnlockPrice = HugeNumber(1e9);
    // Something of the farmer's pressed against the parcel's south edge.
    GameObject* body = GameObject::Create("Body");
    body->SetLayer(14);
    body->SetTag("Leader");
    body->transform()->SetPosition({3, 0.9f, -12.2f});
    body->AddComponent<CapsuleCollider>()->SetRadius(0.3f);
    gc->SetCurrency(1000, 0);
    Step(2);
    ASSERT_TRUE(locked->IsLockVisible());

    // The step starts at 1, is raised to the frame's floor (here a quarter of the balance per second, the
    // price's share being far larger) and grows by 3.5 after every 2 s of unbroken standing.
    std::vector<double> paid;
    for (int frame = 0; frame < 150; ++frame) {
        double before = gc->CurrencyAmount().ToLossyDouble();
        locked->Interact(nullptr);
        paid.push_back(before - gc->CurrencyAmount().ToLossyDouble());
        Step();
    }
    const double share = 1000.0 / 240;
    EXPECT_NEAR(paid[0], share, 1e-6);
    EXPECT_NEAR(paid[100], share, 1e-6);
    EXPECT_NEAR(paid[130], 3.5 * share, 1e-6);
    EXPECT_NEAR(paid[149], 3.5 * share, 1e-6);
    EXPECT_TRUE(locked->IsLocked);
    EXPECT_NEAR(locked->WalletAmount().ToLossyDouble(), 1000 - gc->CurrencyAmount().ToLossyDouble(), 1e-6);

    // A frame without a donation starts the step again from 1.
    Step();
    double before = gc->CurrencyAmount().ToLossyDouble();
    locked->Interact(nullptr);
    EXPECT_NEAR(before - gc->CurrencyAmount().ToLossyDouble(), std::max(1.0, before / 240), 0.01);
}

TEST_F(IslandSession, AnUnlockIsStoredAtOnceNotWhenItsAnimationEnds) {
    Start();
    Parcel* p = wc->GetParcelAtIndex(0, -2);
    ASSERT_TRUE(p && p->IsLocked);
    p->Unlock(false);
    EXPECT_TRUE(p->IsInUnlockAnim);
    // A save in the middle of the animation (the quit hook, say) already holds the parcel.
    ASSERT_TRUE(gc->SaveGame());
    EXPECT_TRUE(GameController::GameSave()->GetWorldSave(0, false)->IsParcelUnlocked(ParcelPosition(0, -2)));
    Restart();
    EXPECT_FALSE(wc->GetParcelAtIndex(0, -2)->IsLocked);
}

TEST_F(IslandSession, ColourPresetsApplySaveAndLoadEverySlot) {
    auto* colors = GameObject::Create("Colors")->AddComponent<ColorPickerScript>();
    auto mat = Material::Create();
    colors->Bindings = {{"Grass", mat, {"_Color", "_Edge"}}};
    // The later of two entries for one slot wins; unknown bindings, slots and bad colours are skipped or
    // transparent black.
    colors->Apply(
        R"([{"Name":"Grass","ColorIndex":0,"Color":"#00FF00FF"},null,)"
        R"({"Name":"Grass","ColorIndex":0,"Color":"#FF000080"},{"Name":"Sky","ColorIndex":0,"Color":"#FFFFFFFF"},)"
        R"({"Name":"Grass","ColorIndex":5,"Color":"#FFFFFFFF"},{"Name":"Grass","ColorIndex":1,"Color":"nope"}])");
    Color c0 = colors->GetColorByName("Grass", 0);
    EXPECT_EQ(ColorPickerSave::ToHex(c0), "#FF000080");
    EXPECT_EQ(colors->GetColorByName("Grass", 1), Color(0, 0, 0, 0));
    EXPECT_EQ(colors->GetColorByName("Grass", 2), Color::white());
    EXPECT_EQ(colors->GetColorByName("Sky", 0), Color::white());
    colors->Apply("not json");  // applies nothing
    EXPECT_EQ(ColorPickerSave::ToHex(colors->GetColorByName("Grass", 0)), "#FF000080");

    ASSERT_TRUE(colors->OnSaveClicked("Preset0"));
    std::ifstream in(dataDir() / "Preset0.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(
        text,
        R"([{"Name":"Grass","ColorIndex":0,"Color":"#FF000080"},{"Name":"Grass","ColorIndex":1,"Color":"#00000000"}])");
    mat->SetColor("_Color", Color::blue());
    ASSERT_TRUE(colors->OnLoadClicked("Preset0"));
    EXPECT_EQ(ColorPickerSave::ToHex(colors->GetColorByName("Grass", 0)), "#FF000080");
    EXPECT_FALSE(colors->OnSaveClicked("../outside"));
    EXPECT_FALSE(colors->OnLoadClicked("NoSuchPreset"));
}

}  // namespace
}  // namespace farm

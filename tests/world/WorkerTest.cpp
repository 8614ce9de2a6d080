// Barn workers: the walking rules as tables, and island 0's first barn in a farm session with its real
// workers (walking to the field and working it, carrying the purse to the barn, waiting while the barn is
// full, freeing themselves when boxed in, staying home when their field is out of reach).
#include <gtest/gtest.h>

#include <fstream>

#include "characters/HumanSkin.h"
#include "characters/PlayerController.h"
#include "characters/WorkerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/resources/Resources.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "world/Barn.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Parcel.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

TEST(WorkerRules, StickFarthestCellAndCorner) {
    // The stick points at the target for a root facing world -Z, and is zero on it.
    EXPECT_EQ(WorkerRules::StickTowards({0, 0, 0}, {3, 0, 0}), Vector2(-1, 0));
    EXPECT_EQ(WorkerRules::StickTowards({1, 0, 1}, {1, 0, 1}), Vector2(0, 0));

    const std::vector<Vector3> cells{{2, 0, 0}, {0, 0, 2}, {1, 0, 0}};
    EXPECT_EQ(WorkerRules::FarthestCell(cells, 0, 0), 0) << "a tie keeps the earlier cell";
    EXPECT_EQ(WorkerRules::FarthestCell({}, 0, 0), -1);

    using C = WorkerRules::CornerCell;
    struct Case {
        C a, b;
        Vector3 corner;
        const char* what;
    };
    // Worker at (0, 0), farthest cell at (4, 2).
    for (const Case& c : std::vector<Case>{
             {{true, true}, {true, false}, {4, 0, 0}, "the corner cell that still needs work"},
             {{true, false}, {true, true}, {0, 0, 2}, "the other one when only it needs work"},
             {{true, true}, {true, true}, {4, 0, 0}, "both alike: along the longer side first"},
             {{false, false}, {true, true}, {0, 0, 2}, "only the second corner is in the field"},
             {{false, false}, {false, false}, {4, 0, 2}, "no corner in the field: straight at the cell"},
         })
        EXPECT_EQ(WorkerRules::Corner(0, 0, 4, 0, 2, c.a, c.b), c.corner) << c.what;
}

class WorkerSession : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SetClock(DateTime(2030, 6, 1, 12, 0, 0, DateTimeKind::Utc));
        SceneManager::RegisterScene("Workers", [](Scene&) {
            for (const char* prefab : {"Prefabs/CameraRig", "Prefabs/Player", "Prefabs/WorldController", "Prefabs/GameController"})
                if (GameObject* p = Resources::Load<GameObject>(prefab)) GameObject::Instantiate(p)->SetName(p->name());
        });
    }
    // Section 0 bought, its barn's first worker hired.
    void Start(const std::string& record = R"({"ID":"Barn_0_0","WorkersUpgradesIndexes":[0,-1,-1]})") {
        std::string parcels;
        for (int x = 0; x < 3; ++x)
            for (int z = -4; z <= 0; ++z)
                parcels += std::string(parcels.empty() ? "" : ",") + "{\"x\":" + std::to_string(x) + ",\"y\":" +
                           std::to_string(z) + "}";
        std::ofstream(dataDir() / "save.json")
            << R"({"GameSave":{"TutoFinished":true,"WorldSaves":[{"UnlockedParcels":[)" + parcels + R"(],"Barns":[)" +
                   record + "]}]}}";
        ASSERT_TRUE(SceneManager::LoadSceneImmediate("Workers"));
        for (int i = 0; i < 30 && !GameController::IsSessionReady(); ++i) Step();
        ASSERT_TRUE(GameController::IsSessionReady());
        wc = WorldController::Instance();
        gc = GameController::Instance();
        barn = wc->Sections[0]->SectionBarn();
        ASSERT_TRUE(barn && barn->IsInitialized());
        worker = dynamic_cast<WorkerController*>(barn->Workers[0].get());
        ASSERT_NE(worker, nullptr);
        // The farmer stays out of the way, at the far end of the section.
        gc->Player->transform()->SetPosition(Vector3(15, 0, -21));
        wheat = CropData::Load("Wheat");
    }
    // Frames until `done` holds or `seconds` of game time have passed.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    using S = WorkerController::StateMachine;

    WorldController* wc = nullptr;
    GameController* gc = nullptr;
    Barn* barn = nullptr;
    WorkerController* worker = nullptr;
    CropData* wheat = nullptr;
};

TEST_F(WorkerSession, AHiredWorkerWalksToItsFieldWorksTheCellsAndCarriesItsPurseToTheBarn) {
    Start();
    EXPECT_EQ(worker->Crop(), wheat);
    EXPECT_TRUE(worker->gameObject()->activeInHierarchy());
    EXPECT_FALSE(barn->Workers[1]->gameObject()->activeSelf()) << "a slot not hired stays hidden";
    EXPECT_TRUE(worker->CanReachMasterField(barn));
    EXPECT_NE(worker->SkinInstance.get(), nullptr);
    EXPECT_FLOAT_EQ(worker->GetFillPerMinute(), gc->WorkerFillSpeedMin) << "level 0";

    Field* master = worker->GetMasterField(false);
    ASSERT_NE(master, nullptr);
    ASSERT_TRUE(RunUntil([&] { return worker->State == S::Cultivating; }, 20));
    // The worker seeds its field with the seed bag: the field moves on to watering.
    ASSERT_TRUE(RunUntil([&] { return master->FieldState() != Field::State::Seed; }, 90))
        << "the field is still at " << static_cast<int>(master->FieldState()) << ", worker at "
        << worker->transform()->position().x << "," << worker->transform()->position().z;

    // SetPurseCapacity only sets the speed multiplier for the frame: the purse still holds 50.
    worker->SetPurseCapacity(10);
    EXPECT_FLOAT_EQ(worker->speedMultiplier(), 10);
    // A purse of 48 receiving 5 is full: the 3 extra are not carried, and the worker leaves for the barn.
    worker->IncreasePurseQuantity(48);
    EXPECT_EQ(worker->State, S::Cultivating);
    worker->IncreasePurseQuantity(5);
    EXPECT_EQ(worker->Purse(), 50);
    EXPECT_EQ(worker->State, S::JoiningBarn);
    EXPECT_EQ(worker->FieldTool, ToolState::Null);
    if (!worker->Path().empty()) {
        Vector3 dock = barn->DockingSpot->position();
        EXPECT_EQ(worker->Path().back(), dock) << "the last waypoint is the barn's docking spot";
    }
    ASSERT_TRUE(RunUntil([&] { return worker->IsTransfering(); }, 30));
    EXPECT_EQ(barn->Stock(wheat), 50);
    EXPECT_EQ(worker->Purse(), 0);
    EXPECT_EQ(worker->State, S::JoiningBarn) << "standing while the transfer runs";
    StepSeconds(1.3);
    EXPECT_EQ(worker->State, S::Cultivating) << "back to Idle after 1.25 s, then on its way to the field again";
    EXPECT_FALSE(worker->IsTransfering());
}

TEST_F(WorkerSession, EveryBoundWorkerTakesTheSkinTheDebugCommandGivesAndItsBarnKeepsIt) {
    Start();
    gc->SetAllWorkersSkin("Cowboy");
    ASSERT_NE(worker->SkinInstance.get(), nullptr);
    EXPECT_EQ(worker->SkinInstance->ID, "Cowboy");
    EXPECT_EQ(barn->Save()->SkinIDs[0], "Cowboy");
    EXPECT_EQ(barn->Save()->SkinIDs[1], "BaseWorker") << "a worker never hired is not bound to the barn";
    EXPECT_FALSE(worker->SkinInstance->Bike && worker->SkinInstance->Bike->activeSelf()) << "workers never ride";
    gc->SetAllWorkersSkin("../Prefabs/Player");
    EXPECT_EQ(worker->SkinInstance->ID, "BaseWorker") << "an id that is no skin falls back to the base skin";
}

TEST_F(WorkerSession, WithItsBarnFullTheWorkerWaitsAtItsFieldUntilTheFarmerTakesTheStock) {
    Start();
    barn->AddToBarn(wheat, barn->Capacity());
    ASSERT_TRUE(RunUntil([&] { return worker->State == S::WaitingForInput; }, 20));
    EXPECT_TRUE(worker->IsBarnFull());
    const Vector3 at = worker->transform()->position();
    StepSeconds(20);
    EXPECT_EQ(worker->State, S::WaitingForInput) << "the anti-stuck check rests while the barn is full";
    EXPECT_EQ(worker->transform()->position(), at);

    barn->TransferToPlayer(nullptr);
    StepSeconds(1.6);
    EXPECT_FALSE(worker->IsBarnFull());
    EXPECT_NE(worker->State, S::WaitingForInput);
    EXPECT_EQ(gc->Inventory[wheat], barn->Capacity());
}

TEST_F(WorkerSession, ABoxedInWorkerIsPutBackHomeAndKeepsWhatItCarries) {
    Start();
    ASSERT_TRUE(RunUntil([&] { return worker->State == S::JoiningField; }, 5));
    worker->IncreasePurseQuantity(10);
    // Walls all round the worker: it cannot take a step.
    const Vector3 p = worker->transform()->position();
    for (auto [dx, dz, sx, sz] : std::vector<std::array<float, 4>>{
             {0.9f, 0, 0.4f, 3}, {-0.9f, 0, 0.4f, 3}, {0, 0.9f, 3, 0.4f}, {0, -0.9f, 3, 0.4f}}) {
        GameObject* wall = GameObject::Create("Wall");
        wall->transform()->SetPosition(p + Vector3(dx, 1, dz));
        wall->AddComponent<BoxCollider>()->SetSize(Vector3(sx, 2, sz));
    }
    StepSeconds(6);
    EXPECT_LT((worker->transform()->position() - p).magnitude(), 1.0f) << "boxed in";
    EXPECT_NE(worker->State, S::Idle);
    // Three checks of 3 s with at most 2 units walked: back home, and off again.
    ASSERT_TRUE(RunUntil([&] { return worker->transform()->position() == worker->BasePos(); }, 4));
    EXPECT_EQ(worker->Purse(), 10) << "the crops it carried are kept";
}

TEST_F(WorkerSession, AWorkerWhoseFieldLiesInAnotherSectionStaysHome) {
    Start();
    // Section 1's first field, out of the worker's section.
    Field* far = nullptr;
    for (auto& parcel : wc->CurrentWorld()->Parcels)
        if (parcel->Field && parcel->SectionIndex == 1) far = parcel->Field.get();
    ASSERT_NE(far, nullptr);
    far->ParentParcel()->IsLocked = false;
    far->InitCells(true);
    worker->Fields = {Ref<Field>(far)};
    worker->GetMasterField(true);
    worker->ContinueWorking();  // starts over from Idle
    const Vector3 at = worker->transform()->position();
    StepSeconds(2);
    EXPECT_NE(worker->GetMasterField(false), nullptr);
    EXPECT_EQ(worker->State, S::Idle);
    EXPECT_FALSE(worker->CanReachMasterField(barn));
    EXPECT_EQ(worker->transform()->position(), at);
}

}  // namespace
}  // namespace farm

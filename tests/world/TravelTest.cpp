// The seven islands and travel between them, headless with the real farmer: every island keeps the
// template rules and looks its own; each island's first parcel is bought by walking onto it; the flight
// from island 0 once its bridge is complete, island 1's own record, the way back by the map, and both
// islands after a restart; a change of island refused or held back while something else holds the game,
// and a save taken mid-change that loads; the final section's rules, the map's rules and the small
// behaviours of the islands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/services/Files.h"
#include "characters/AnimalController.h"
#include "characters/FarmerHud.h"
#include "characters/PlayerController.h"
#include "characters/SceneLayers.h"
#include "engine/physics/Physics.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/KeySteering.h"
#include "tests/support/TappingToolBar.h"
#include "ui/MiniMap.h"
#include "world/Barn.h"
#include "world/ColorPickerScript.h"
#include "world/Merchand.h"
#include "world/Parcel.h"
#include "characters/PetController.h"
#include "monetization/AdPopups.h"
#include "online/PopupSaveArbitrage.h"
#include "world/KaeporaGaebora.h"
#include "world/SpecialPNJ.h"
#include "world/Producers.h"
#include "world/Travel.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

// The tool bar as a player uses it, also pressing the seaplane's travel button when it is offered.
class TravelToolBar : public test::TappingToolBar {
public:
    void ProposeHydravion(Component* seaplane) override { offered = dynamic_cast<Hydravion*>(seaplane); }
    Hydravion* offered = nullptr;
};

class Travel : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SceneManager::RegisterScene("Islands", [](Scene&) {
            for (const char* prefab : {"Prefabs/CameraRig", "Prefabs/Player", "Prefabs/WorldController",
                                       "Prefabs/GameController", "Prefabs/MiniMap"})
                if (GameObject* p = Resources::Load<GameObject>(prefab)) GameObject::Instantiate(p)->SetName(p->name());
        });
        IFarmerHud::Install(&toolBar);
        StartScene();
    }
    void TearDown() override {
        steer.ReleaseKeys();
        IFarmerHud::Install(nullptr);
        Time::SetTimeScale(1);
        EngineFixture::TearDown();
    }
    void StartScene() {
        ASSERT_TRUE(SceneManager::LoadSceneImmediate("Islands"));
        Step(3);
        ASSERT_TRUE(GameController::IsSessionReady());
        gc = GameController::Instance();
        wc = WorldController::Instance();
        player = GameObject::FindObjectOfType<PlayerController>();
        ASSERT_TRUE(gc && wc && player && MiniMapController::Instance());
    }
    FarmSave& Save() { return *GameController::GameSave(); }
    // Steps until `done` holds or `seconds` of game time have passed.
    bool StepUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) Step();
        return done();
    }
    bool WalkTo(float x, float z, float near = 0.3f) {
        return steer.WalkTo(player->transform(), x, z, near, 900, [&] { Step(); });
    }
    // Holds the arrow toward the locked parcel `to` from where the farmer stands until it unlocks.
    bool PayInto(Parcel* to, KeyCode key) {
        for (int i = 0; i < 1200 && to->IsLocked; ++i) {
            steer.Hold(key, true);
            Step();
        }
        steer.ReleaseKeys();
        return !to->IsLocked;
    }
    // Island 0 with every parcel bought but the bridge's last one (and its dock), and the money for it.
    void NearlyCompleteIslandZero(const HugeNumber& money) {
        SectionFinal* fin = wc->CurrentWorld()->SectionFinalRef.get();
        Parcel* last = fin->LockedParcels.back().get();
        WorldSave* zero = Save().GetWorldSave(0, true);
        zero->UnlockedParcels.clear();
        for (Parcel* p : wc->Parcels)
            if (p != last && !p->IsDock) zero->UnlockedParcels.push_back(ParcelPosition(p->Index().x, p->Index().y));
        zero->Balance = money;
        ASSERT_TRUE(gc->SaveGame());
        StartScene();
    }

    TravelToolBar toolBar;
    test::KeySteering steer;
    GameController* gc = nullptr;
    WorldController* wc = nullptr;
    PlayerController* player = nullptr;
};

// ---- the islands ----

struct IslandFacts {
    std::set<std::pair<int, int>> cells;
    std::set<std::string> crops;
    std::string grass;
    int inflation = 1;
    HugeNumber cheapest;
};

IslandFacts FactsOf(World& w) {
    IslandFacts f;
    for (auto& p : w.Parcels) f.cells.insert({p->Index().x, p->Index().y});
    for (auto& v : w._cropDataValues) f.crops.insert(v.Name);
    size_t at = w.ColorPreset.find("\"Grass\"");
    f.grass = w.ColorPreset.substr(at, 60);
    f.inflation = w.EconomyInflation;
    bool first = true;
    for (auto& p : w.Parcels)
        if (p->IsLocked && (first || p->UnlockPrice < f.cheapest)) f.cheapest = p->UnlockPrice, first = false;
    return f;
}

TEST_F(Travel, EveryIslandKeepsTheRulesAndLooksItsOwnWithPricesGrowingFromIslandToIsland) {
    ASSERT_EQ(wc->WorldDescs.size(), size_t{WorldController::NB_ISLANDS});
    std::vector<IslandFacts> facts;
    std::set<std::string> colours;
    for (WorldDescription& d : wc->WorldDescs) {
        World* w = d.Template();
        ASSERT_NE(w, nullptr) << d.ID << ": " << d.TemplateError();
        EXPECT_NE(d.Picto, nullptr) << d.ID;
        colours.insert(ColorPickerSave::ToHex(d.WorldColor));
        ASSERT_TRUE(w->SectionFinalRef && w->SectionFinalRef->Plane) << d.ID << " has no seaplane";
        // The save pickers' share of the island bought is counted against every parcel sold there.
        int forSale = 0;
        for (auto& p : w->Parcels) forSale += p->IsLocked ? 1 : 0;
        EXPECT_EQ(d.LockedParcels, forSale) << d.ID;
        facts.push_back(FactsOf(*w));
    }
    EXPECT_EQ(colours.size(), facts.size()) << "each island has its own colour on the world buttons";
    for (size_t i = 0; i < facts.size(); ++i)
        for (size_t j = i + 1; j < facts.size(); ++j) {
            EXPECT_NE(facts[i].cells, facts[j].cells) << "islands " << i << " and " << j << " share a shape";
            EXPECT_NE(facts[i].grass, facts[j].grass) << "islands " << i << " and " << j << " share a grass";
        }
    for (size_t i = 1; i < facts.size(); ++i) {
        EXPECT_GT(facts[i].inflation, facts[i - 1].inflation) << i;
        EXPECT_GT(facts[i].cheapest * HugeNumber(facts[i].inflation),
                  facts[i - 1].cheapest * HugeNumber(facts[i - 1].inflation))
            << i;
        EXPECT_NE(facts[i].crops, facts[i - 1].crops) << i;
    }
}

// Each island loaded on its own: the farmer, given the money, walks onto the first parcel beside the
// start and pays into it until it opens.
TEST_F(Travel, EachIslandsFirstParcelIsBoughtByTheFarmerWalkingOntoIt) {
    for (int index = 0; index < WorldController::NB_ISLANDS; ++index) {
        SCOPED_TRACE("island " + std::to_string(index));
        ASSERT_TRUE(wc->LoadWorld(index));
        Step(2);
        ASSERT_EQ(wc->CurrentWorldIndex, index);
        // The first locked parcel beside a bought one, in the island's own order.
        Parcel* target = nullptr;
        Parcel* from = nullptr;
        KeyCode key = KeyCode::UpArrow;
        for (Parcel* p : wc->Parcels) {
            if (!p->IsLocked || p->SectionIndex != 0 || !p->gameObject()->activeInHierarchy()) continue;
            auto [x, z] = std::pair{p->Index().x, p->Index().y};
            const std::pair<std::pair<int, int>, KeyCode> sides[] = {
                {{x, z - 1}, KeyCode::UpArrow}, {{x - 1, z}, KeyCode::RightArrow},
                {{x, z + 1}, KeyCode::DownArrow}, {{x + 1, z}, KeyCode::LeftArrow}};
            for (auto& [cell, k] : sides) {
                Parcel* n = wc->GetParcelAtIndex(cell.first, cell.second);
                if (n && !n->IsLocked && !n->Merchant && !n->Barn) {
                    target = p, from = n, key = k;
                    break;
                }
            }
            if (target) break;
        }
        ASSERT_TRUE(target && from);
        gc->SetCurrency(1, 3);  // a thousand times more than any first parcel asks
        const HugeNumber money = gc->CurrencyAmount(), price = target->UnlockPriceWithInflation();
        player->transform()->SetPosition(from->transform()->position());
        Step();
        ASSERT_TRUE(PayInto(target, key)) << target->gameObject()->name();
        // Paid step by step: the price, to the rounding of the steps (a coin).
        EXPECT_NEAR(gc->CurrencyAmount().ToLossyDouble(), (money - price).ToLossyDouble(), 1.5);
        EXPECT_TRUE(Save().GetWorldSave(index, false)->IsParcelUnlocked(
            ParcelPosition(target->Index().x, target->Index().y)));
    }
}

// ---- the flight and the way back ----

TEST_F(Travel, TheSeaplaneFliesToIslandOneWhoseOwnRecordStartsAndTheMapBringsTheFarmerBack) {
    SectionFinal* fin = wc->CurrentWorld()->SectionFinalRef.get();
    const HugeNumber lastPrice = fin->LockedParcels.back()->UnlockPriceWithInflation();
    NearlyCompleteIslandZero(lastPrice + HugeNumber(500));
    fin = wc->CurrentWorld()->SectionFinalRef.get();
    ASSERT_EQ(fin->UnlockedParcelCount(), 6);
    EXPECT_FALSE(fin->BridgeCompleted());
    Parcel* last = fin->LockedParcels.back().get();
    Parcel* before = fin->LockedParcels[5].get();

    // The farmer pays the last bridge parcel, and the seaplane beside it offers its flight.
    player->transform()->SetPosition(before->transform()->position());
    Step();
    ASSERT_TRUE(PayInto(last, KeyCode::UpArrow));
    EXPECT_TRUE(fin->BridgeCompleted());
    EXPECT_EQ(fin->NextBridgeParcel(), nullptr);
    Vector3 end = last->transform()->position();
    ASSERT_TRUE(WalkTo(end.x + 1.5f, end.z));
    ASSERT_TRUE(StepUntil([&] { return toolBar.offered != nullptr; }, 1));
    const HugeNumber islandZeroMoney = gc->CurrencyAmount();
    const size_t islandZeroUnlocks = Save().GetWorldSave(0, false)->UnlockedParcels.size();

    toolBar.offered->Travel();
    EXPECT_TRUE(toolBar.offered->IsTraveling());
    Step();
    EXPECT_FALSE(player->VisualRoot->gameObject()->activeSelf()) << "the farmer sits in the plane";
    ASSERT_TRUE(StepUntil([&] { return wc->CurrentWorldIndex == 1 && wc->CurrentWorld(); }, 8));
    Step(2);
    // Island 1 has its own record: nothing of island 0's.
    WorldSave* one = Save().GetWorldSave(1, false);
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->UnlockedParcels.empty());
    EXPECT_EQ(gc->CurrencyAmount(), one->Balance);
    EXPECT_NEAR(player->transform()->position().x, wc->CurrentWorld()->PlayerStartPos.x, 0.5f);
    EXPECT_TRUE(player->VisualRoot->gameObject()->activeSelf());
    EXPECT_EQ(Save().GetWorldSave(0, false)->Balance, islandZeroMoney);
    // The first travel's prompt: shown until answered.
    MiniMapController* map = MiniMapController::Instance();
    ASSERT_TRUE(map->PopUpTravel->IsOpened());
    EXPECT_TRUE(map->PopUpTravel->Window->activeSelf());
    map->PopUpTravel->OnButtonClick();
    EXPECT_FALSE(map->PopUpTravel->IsOpened());

    // Back by the map's button of island 0.
    map->SetVisible(true, "Button");
    ASSERT_EQ(map->WorldButtons().size(), size_t{WorldController::NB_ISLANDS});
    EXPECT_FALSE(map->WorldButtons()[2]->IsUnlocked());
    map->WorldButtons()[2]->OnClick();  // a locked island: nothing
    ASSERT_TRUE(map->WorldButtons()[0]->IsUnlocked());
    map->WorldButtons()[0]->OnClick();
    EXPECT_FALSE(map->IsActive());
    ASSERT_TRUE(StepUntil([&] { return wc->CurrentWorldIndex == 0 && wc->CurrentWorld(); }, 2));
    Step(2);
    EXPECT_EQ(gc->CurrencyAmount(), islandZeroMoney);
    EXPECT_EQ(Save().GetWorldSave(0, false)->UnlockedParcels.size(), islandZeroUnlocks);
    EXPECT_TRUE(wc->CurrentWorld()->SectionFinalRef->BridgeCompleted());

    // After a restart both records are there: the game opens on the highest island, island 0 keeps all.
    ASSERT_TRUE(gc->SaveGame());
    StartScene();
    EXPECT_EQ(wc->CurrentWorldIndex, 1);
    ASSERT_NE(Save().GetWorldSave(1, false), nullptr);
    wc->ChangeWorld(0);
    ASSERT_TRUE(StepUntil([&] { return wc->CurrentWorldIndex == 0 && wc->CurrentWorld(); }, 1));
    EXPECT_EQ(gc->CurrencyAmount(), islandZeroMoney);
    EXPECT_TRUE(wc->CurrentWorld()->SectionFinalRef->BridgeCompleted());
}

// The island played is held once: its template goes as soon as the live island is built, and a travel
// reads the next island's file again, back to island 0 as well.
TEST_F(Travel, OnlyTheLiveIslandIsHeldAndEachChangeBuildsTheIslandFromItsFile) {
    auto islandsInTemplates = [] {
        int n = 0;
        for (GameObject* root : SceneManager::TemplateScene().GetRootGameObjects())
            if (root->GetComponent<World>()) ++n;
        return n;
    };
    EXPECT_EQ(islandsInTemplates(), 0);
    const size_t islandZeroParcels = wc->Parcels.size();
    for (int island : {1, 0}) {
        wc->ChangeWorld(island);
        ASSERT_TRUE(StepUntil([&] { return wc->CurrentWorldIndex == island && wc->CurrentWorld(); }, 2)) << island;
        EXPECT_EQ(islandsInTemplates(), 0) << island;
        EXPECT_FALSE(wc->Parcels.empty()) << island;
    }
    EXPECT_EQ(wc->Parcels.size(), islandZeroParcels);
}

TEST_F(Travel, SkippingTheFlightLandsAsTheEndOfTheFlightDoes) {
    Hydravion* plane = wc->CurrentWorld()->SectionFinalRef->Plane.get();
    ASSERT_NE(plane, nullptr);
    gc->SetPet("Cat");
    ASSERT_TRUE(gc->Pet1);
    plane->Travel();
    EXPECT_FALSE(gc->Pet1) << "no pet in the plane";
    EXPECT_TRUE(Save().SeePets) << "a save written in flight keeps the player's switch";
    Button* skip = MiniMapController::Instance()->TapToSkipButton.get();
    ASSERT_TRUE(StepUntil([&] { return skip->gameObject()->activeSelf(); }, 2)) << "the skip button shows in flight";
    skip->Press();
    // Well before the flight's 4 s: the fade, then island 1.
    ASSERT_TRUE(StepUntil([&] { return wc->CurrentWorldIndex == 1 && wc->CurrentWorld(); }, 1));
    EXPECT_FALSE(skip->gameObject()->activeSelf());
    Step(30);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(player->VisualRoot->gameObject()->activeSelf());
    // The cat is back, beside the farmer on the new island, and the player's switch was never lost.
    ASSERT_TRUE(gc->Pet1);
    EXPECT_LT(Vector3::Distance(gc->Pet1->transform()->position(), player->transform()->position()), 3);
    EXPECT_TRUE(Save().SeePets);
}

// ---- what holds a change back ----

TEST_F(Travel, AChangeIsRefusedDuringAMiniGameAndWaitsForAnAdNeverHalfDone) {
    const size_t parcels = wc->Parcels.size();
    gc->IsInMiniGame = true;
    wc->ChangeWorld(1);
    Step(3);
    EXPECT_EQ(wc->CurrentWorldIndex, 0);
    EXPECT_EQ(wc->Parcels.size(), parcels);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "mini-game"));
    gc->IsInMiniGame = false;

    // While an ad holds the game's time the change waits with the island whole, then goes through.
    Time::SetTimeScale(0);
    wc->ChangeWorld(1);
    wc->ChangeWorld(2);  // a second change meanwhile is refused
    for (int i = 0; i < 20; ++i) {
        Step();
        ASSERT_EQ(wc->CurrentWorldIndex, 0);
        ASSERT_EQ(wc->Parcels.size(), parcels);
    }
    Time::SetTimeScale(1);
    Step(2);
    EXPECT_EQ(wc->CurrentWorldIndex, 1);
    ASSERT_NE(wc->CurrentWorld(), nullptr);
    EXPECT_FALSE(wc->Parcels.empty());
    Step(10);
    EXPECT_EQ(wc->CurrentWorldIndex, 1) << "the refused change to island 2 never runs";
}

// A kill at any moment of a change leaves a save that opens on one island or the other with the
// progress of both.
TEST_F(Travel, ASaveTakenDuringAChangeLoadsOnOneIslandWithNothingLost) {
    gc->SetCurrency(12345, 0);
    Parcel* p = wc->GetParcelAtIndex(0, -2);
    ASSERT_TRUE(p && p->IsLocked);
    p->Unlock(false);
    Step(3);
    const HugeNumber money = gc->CurrencyAmount();
    auto savePath = dataDir() / "save.json";
    auto read = [&] { return engine::ReadFile(savePath).value_or(""); };
    wc->ChangeWorld(1);
    const std::string midChange = read();  // the island is gone, the next not yet there
    Step(3);
    ASSERT_EQ(wc->CurrentWorldIndex, 1);
    const std::string afterChange = (gc->SaveGame(), read());
    for (const std::string* saved : {&midChange, &afterChange}) {
        SceneManager::Shutdown();
        std::filesystem::remove(dataDir() / "save.json.bak");
        {
            std::ofstream out(savePath, std::ios::binary | std::ios::trunc);
            out << *saved;
        }
        StartScene();
        ASSERT_NE(wc->CurrentWorld(), nullptr);
        EXPECT_EQ(wc->CurrentWorldIndex, saved == &midChange ? 0 : 1);
        WorldSave* zero = Save().GetWorldSave(0, false);
        ASSERT_NE(zero, nullptr);
        EXPECT_EQ(zero->Balance, money);
        EXPECT_TRUE(zero->IsParcelUnlocked(ParcelPosition(0, -2)));
    }
}

// ---- the final section ----

TEST_F(Travel, SteppingOffABoughtBridgeIsABreakThatMayBringAPassingAnimal) {
    NearlyCompleteIslandZero(HugeNumber(100));
    SectionFinal* fin = wc->CurrentWorld()->SectionFinalRef.get();
    Vector3 first = fin->LockedParcels[0]->transform()->position();
    if (player->Rigidbody) player->Rigidbody->SetPosition(first);
    player->transform()->SetPosition(first);
    Step(5);
    // A passing animal is due: only a break of play brings it, and standing on the planks is none.
    AdvanceClock(TimeSpan::FromHours(2));
    Step(30);
    ASSERT_EQ(AnimalController::PassingByAnimalCount(), 0);
    // Off the planks onto the field beside the bridge's foot.
    Parcel* field = wc->GetParcelAtIndex(20, -1);
    ASSERT_TRUE(field && !field->IsLocked);
    Vector3 land = field->transform()->position();
    if (player->Rigidbody) player->Rigidbody->SetPosition(land);
    player->transform()->SetPosition(land);
    Step(3);
    EXPECT_EQ(AnimalController::PassingByAnimalCount(), 1);
}

// A bought bridge parcel carries a wall that only the animals meet, laid under the world controller; a
// locked one has none. The save pickers show island 0 nearly bought.
TEST_F(Travel, BoughtBridgeParcelsKeepTheAnimalsOffAndTheNearlyBoughtIslandShowsNearlyWhole) {
    NearlyCompleteIslandZero(HugeNumber(100));
    SectionFinal* fin = wc->CurrentWorld()->SectionFinalRef.get();
    auto walled = [&](Parcel* p) {
        return Physics::CheckSphere(p->transform()->position() + Vector3(0, 0.5f, 0), 0.3f,
                                    1u << SceneLayers::ANIMAL_BOUND, QueryTriggerInteraction::Ignore);
    };
    auto wallsUnderWorld = [&] {
        int n = 0;
        for (int i = 0; i < wc->transform()->childCount(); ++i)
            n += wc->transform()->GetChild(i)->gameObject()->layer() == SceneLayers::ANIMAL_BOUND ? 1 : 0;
        return n;
    };
    Parcel* last = fin->LockedParcels.back().get();
    for (auto& b : fin->LockedParcels) EXPECT_EQ(walled(b.get()), b.get() != last) << b->TrackingIndex();
    EXPECT_EQ(wallsUnderWorld(), static_cast<int>(fin->LockedParcels.size()) - 1);
    // Out on the planks, with nothing but bridge and sea within reach, no passing animal finds a place.
    const Vector3 planks = fin->LockedParcels[3]->transform()->position();
    if (player->Rigidbody) player->Rigidbody->SetPosition(planks);
    player->transform()->SetPosition(planks);
    Step(2);
    int placed = 0;
    for (int i = 0; i < 20; ++i) placed += gc->SpawnSpecialAnimal(false) ? 1 : 0;
    EXPECT_EQ(placed, 0);

    last->Unlock(false);
    StepSeconds(1.5);
    EXPECT_TRUE(walled(last));
    EXPECT_EQ(wallsUnderWorld(), static_cast<int>(fin->LockedParcels.size())) << "one wall per bridge parcel";
    // Another island loaded in place of this one takes the walls with it.
    wc->ChangeWorld(1);
    Step(2);
    ASSERT_EQ(wc->CurrentWorldIndex, 1);
    EXPECT_EQ(wallsUnderWorld(), 0);
    wc->ChangeWorld(0);
    Step(2);

    const WorldDescription& zero = wc->WorldDescs[0];
    int percent = SaveSummary::WorldPercent(Save().GetWorldSave(0, false)->UnlockedParcels.size(), zero.LockedParcels);
    EXPECT_GE(percent, 95);
    EXPECT_LE(percent, 100);
}

TEST_F(Travel, TheBridgeCountsItsLeadingBoughtParcels) {
    SectionFinal* fin = wc->CurrentWorld()->SectionFinalRef.get();
    fin->LockedParcels[0]->Unlock(false);
    fin->LockedParcels[2]->Unlock(false);
    fin->RefreshEndSection();
    EXPECT_EQ(fin->UnlockedParcelCount(), 1);
    EXPECT_EQ(fin->NextBridgeParcel(), fin->LockedParcels[1].get());
    EXPECT_NEAR(fin->_triggerZPos, fin->transform()->position().z, 0.01f);

    // The farmer on the bridge is in the final section: the map shows its arrow instead of his dot.
    StepSeconds(3);
    const Vector3 start = player->transform()->position();
    player->transform()->SetPosition(fin->LockedParcels[0]->transform()->position());
    ASSERT_TRUE(StepUntil([&] { return fin->IsInFinalSection(); }, 1));
    EXPECT_TRUE(fin->MiniMapArrow->activeSelf());
    EXPECT_FALSE(player->MiniMapDot->activeSelf());
    player->transform()->SetPosition(start);
    ASSERT_TRUE(StepUntil([&] { return !fin->IsInFinalSection(); }, 1));
    EXPECT_FALSE(fin->MiniMapArrow->activeSelf());
    EXPECT_TRUE(player->MiniMapDot->activeSelf());
}

TEST(SectionFinalOwl, TheOwlComesOncePerStayForAFarmerWhoCannotPayTheNextBridgeParcel) {
    SectionFinal::OwlCheck stuck;
    stuck.inSection = true;
    stuck.nextLocked = true;
    stuck.landBalance = 10;
    stuck.landPrice = 0;
    stuck.moneyShort = true;
    stuck.farmerZ = 5;
    stuck.triggerZ = 3;
    stuck.secondsSinceLastCall = 100;
    struct Case {
        const char* name;
        std::function<void(SectionFinal::OwlCheck&)> change;
        bool calls;
    };
    const Case cases[] = {
        {"land enough, money short", [](auto&) {}, true},
        {"enough of both", [](auto& c) { c.moneyShort = false; }, false},
        {"too little land", [](auto& c) { c.moneyShort = false, c.landPrice = 20; }, true},
        {"outside the section", [](auto& c) { c.inSection = false; }, false},
        {"already called this stay", [](auto& c) { c.alreadyCalled = true; }, false},
        {"bridge complete", [](auto& c) { c.nextLocked = false; }, false},
        {"an owl is already there", [](auto& c) { c.owlPresent = true; }, false},
        {"short of the trigger", [](auto& c) { c.farmerZ = 2; }, false},
        {"within 6 s of the last call", [](auto& c) { c.secondsSinceLastCall = 5; }, false},
    };
    for (const Case& c : cases) {
        SectionFinal::OwlCheck check = stuck;
        c.change(check);
        EXPECT_EQ(SectionFinal::ShouldCallOwl(check), c.calls) << c.name;
    }
}

TEST_F(Travel, AFarmerStuckAtTheNextBridgeParcelGetsTheOwlOncePerStay) {
    NearlyCompleteIslandZero(HugeNumber(0));
    SectionFinal* fin = wc->CurrentWorld()->SectionFinalRef.get();
    Parcel* before = fin->LockedParcels[5].get();
    Parcel* next = fin->NextBridgeParcel();
    ASSERT_TRUE(before && next);
    EXPECT_FALSE(SectionFinal::IsOwlPresent());
    player->transform()->SetPosition(before->transform()->position());
    ASSERT_TRUE(StepUntil([&] { return gc->CurrentOwl() != nullptr; }, 1)) << "the owl is called";
    EXPECT_TRUE(fin->IsInFinalSection());
    EXPECT_EQ(gc->CurrentOwl()->Parcel.get(), next);
    EXPECT_EQ(gc->CurrentOwl()->message(), "OwlMsgFinal");
    EXPECT_TRUE(SectionFinal::IsOwlPresent());
}

// ---- the map ----

TEST_F(Travel, TheMapFilesTheIslandsTilesAndOffersBoatsOnlyBetweenTwoBoughtDocks) {
    MiniMapController* map = MiniMapController::Instance();
    wc->ChangeWorld(2);  // the lagoon has a dock in its harbour and one at its bridge
    ASSERT_TRUE(StepUntil([&] { return wc->CurrentWorldIndex == 2 && wc->CurrentWorld(); }, 1));
    Step(2);
    std::vector<Parcel*> docks;
    for (Parcel* p : wc->Parcels)
        if (p->IsDock) docks.push_back(p);
    ASSERT_EQ(docks.size(), 2u);
    int tiles = 0;
    for (auto& s : map->Sections)
        for (int i = 0; i < s->transform()->childCount(); ++i)
            if (s->transform()->GetChild(i)->gameObject()->GetComponent<MiniMapCell>()) ++tiles;
    EXPECT_EQ(tiles, static_cast<int>(wc->Parcels.size()));

    auto travelButtons = [&] {
        int n = 0;
        for (auto& s : map->Sections) n += s->TravelButton->gameObject()->activeSelf() ? 1 : 0;
        return n;
    };
    docks[0]->Unlock(false);
    StepSeconds(3);  // the unlock's sequence sets the dock up
    // Walking onto a bought dock opens the map, walking off closes it.
    const Vector3 start = player->transform()->position();
    player->transform()->SetPosition(docks[0]->transform()->position());
    ASSERT_TRUE(StepUntil([&] { return map->IsActive(); }, 1)) << "the dock opens the map";
    EXPECT_EQ(travelButtons(), 0) << "one dock: nowhere to sail";
    player->transform()->SetPosition(start);
    ASSERT_TRUE(StepUntil([&] { return !map->IsActive(); }, 1)) << "leaving the dock closes it";
    docks[1]->Unlock(false);
    StepSeconds(3);
    map->SetVisible(true, "Button");
    EXPECT_EQ(travelButtons(), 2);

    // The boat trip: the farmer lands beside the other dock and the map closes.
    int to = wc->GetSectionIndexForX(docks[1]->transform()->position().x);
    gc->SetPet("Dog");
    ASSERT_TRUE(gc->Pet2);
    map->Travel(to);
    map->Travel(0);  // ignored during the trip
    ASSERT_TRUE(StepUntil([&] { return !map->IsActive() && !map->IsTravelling(); }, 2));
    Vector3 at = player->transform()->position(), dock = docks[1]->transform()->position();
    EXPECT_NEAR(at.x, dock.x - 0.8f, 0.5f);
    EXPECT_NEAR(at.z, dock.z + 3, 0.5f);
    EXPECT_LT(Vector3::Distance(gc->Pet2->transform()->position(), at), 3) << "the dog came on the boat";
}

TEST_F(Travel, TheOpenMapStopsNormalPlayAndGivesWayToTheRainAndBonusesButNotToItsPopup) {
    MiniMapController* map = MiniMapController::Instance();
    ASSERT_TRUE(GameController::IsInNormalGameplay());
    map->SetVisible(true, "Button");
    EXPECT_FALSE(GameController::IsInNormalGameplay());
    map->OnClick_Close();
    EXPECT_TRUE(GameController::IsInNormalGameplay());

    // The rain closes the map and leaves it working: it opens again afterwards.
    map->SetVisible(true, "Button");
    gc->StartRain();
    EXPECT_FALSE(map->IsActive());
    EXPECT_TRUE(map->gameObject()->activeInHierarchy());
    StepSeconds(1);
    // While the rain's popup is up the map does not open over it.
    GameObject* rainPopup = GameObject::Create("PopupRain");
    rainPopup->AddComponent<PopupRain>();
    map->SetVisible(true, "Button");
    EXPECT_FALSE(map->IsActive());
    rainPopup->SetActive(false);
    map->SetVisible(true, "Button");
    EXPECT_TRUE(map->IsActive());
    Object::Destroy(rainPopup);

    // A special character's tile shows its own picture.
    int specials = 0;
    for (Parcel* p : wc->Parcels) {
        if (!p->SpecialPNJ || !p->MiniMapCell) continue;
        MiniMapCell* cell = p->MiniMapCell->GetComponent<MiniMapCell>();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(MiniMapCell::LookOf(*p), MiniMapCell::Look::Special);
        EXPECT_EQ(cell->IconSprite->sprite(), p->SpecialPNJ->MinimapPicto);
        ++specials;
    }
    EXPECT_GT(specials, 0);
}

TEST_F(Travel, ADragOverTheOpenMapScrollsItSidewaysWithinItsBounds) {
    MiniMapController* map = MiniMapController::Instance();
    map->SetVisible(true, "Button");
    Step(2);
    Camera* cam = map->MiniMapCam.get();
    const Vector2 middle(Screen::width() * 0.5f, Screen::height() * 0.5f);
    Input::Inject::MouseMove(middle);
    Step();
    ASSERT_TRUE(map->IsPointerOverMiniMap());
    const float x0 = cam->transform()->position().x;
    Input::Inject::MouseButton(0, true);
    Step();
    Input::Inject::MouseMove({middle.x - Screen::height() * 0.1f, middle.y});
    Step();
    EXPECT_NEAR(cam->transform()->position().x, std::min(x0 + 0.1f * cam->orthographicSize * map->ScrollingSpeed,
                                                         map->Bounds.y), 0.01f);
    EXPECT_FLOAT_EQ(cam->transform()->position().y, 24);
    EXPECT_FLOAT_EQ(cam->transform()->position().z, -14);
    for (int i = 0; i < 10; ++i) {
        Input::Inject::MouseMove({middle.x - Screen::height() * 0.1f * (i % 2), middle.y});
        Step();
    }
    EXPECT_LE(cam->transform()->position().x, map->Bounds.y);
    Input::Inject::MouseButton(0, false);
    Step();
    EXPECT_FALSE(map->isOverMiniMap);
}

TEST(MiniMapRules, EventsNearestSectionsAndDragBounds) {
    EXPECT_EQ(MiniMapController::EventPrefix(0) + "Open:" + "Button", "Minimap:Open:Button");
    EXPECT_EQ(MiniMapController::EventPrefix(3) + "Open:" + "11_0", "Minimap3:Open:11_0");
    EXPECT_EQ(MiniMapController::NearestSection({9, 27, 45}, 18), 0) << "a tie goes to the first";
    EXPECT_EQ(MiniMapController::NearestSection({9, 27, 45}, 40), 2);
    EXPECT_EQ(MiniMapController::NearestSection({}, 40), -1);
    const Vector2 bounds{14, 118};
    EXPECT_FLOAT_EQ(MiniMapController::DraggedX(50, 500, 400, 1000, 30, 5, bounds), 65);
    EXPECT_FLOAT_EQ(MiniMapController::DraggedX(110, 900, 0, 1000, 30, 5, bounds), 118);
    EXPECT_FLOAT_EQ(MiniMapController::DraggedX(20, 0, 900, 1000, 30, 5, bounds), 14);
    const Color ground(0, 0, 0, 1), blink(1, 1, 1, 1);
    EXPECT_FLOAT_EQ(MiniMapCell::BlinkAt(ground, blink, 0).r, 0.5f);
    EXPECT_FLOAT_EQ(MiniMapCell::BlinkAt(ground, blink, 3.14159265f / 10).r, 1.0f);
}

// ---- small behaviours ----

TEST_F(Travel, TheBoatsSmokeStopsOnRealTimeAndTheSkyHidesWhenLookingSteeplyDown) {
    GameObject* go = GameObject::Create("Boat");
    Boat* boat = go->AddComponent<Boat>();
    GameObject* smokeObject = GameObject::Create("Smoke", go->transform());
    boat->Smoke = smokeObject->AddComponent<ParticleSystem>();
    Time::SetTimeScale(0);
    boat->PlaySmoke(0.8f);
    EXPECT_TRUE(boat->Smoke->isPlaying());
    StepSeconds(0.6);
    EXPECT_TRUE(boat->Smoke->isPlaying());
    StepSeconds(0.4);
    EXPECT_FALSE(boat->Smoke->isPlaying());
    Time::SetTimeScale(1);

    EXPECT_TRUE(Skydome::IsVisibleFor(-0.6f, -0.6f));
    EXPECT_TRUE(Skydome::IsVisibleFor(0.1f, -0.6f));
    EXPECT_FALSE(Skydome::IsVisibleFor(-0.61f, -0.6f));
}

}  // namespace
}  // namespace farm

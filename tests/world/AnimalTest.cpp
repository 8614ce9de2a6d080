// Farm animals: the readiness, drop, turn, roaming, noise and record-repair rules; and island 0's pens in
// a farm session on a settable clock (roaming inside the pens, fleeing and being caught, the loot, the
// timer, collect-all and the ready times, the sheep's fleece, the hive, passing-by animals and damaged
// saves).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "characters/AnimalController.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

const DateTime NOON(2026, 6, 1, 12, 0, 0, DateTimeKind::Local);

TEST(AnimalRules, ReadinessDropsTurnsAndNoise) {
    struct Case {
        DateTime collected;
        double after;  // seconds from noon
        float period;
        bool ready;
        double eta;  // seconds from noon
    };
    for (const Case& c : std::vector<Case>{
             {DateTime::MinValue(), 0, 60, true, 0},  // never collected
             {NOON, 30, 60, false, 60},
             {NOON, 60, 60, false, 60},  // ready only once the time has passed
             {NOON, 61, 60, true, 61},
             {NOON, 2, 0, true, 2},                      // no production time: 1 s
             {NOON.AddHours(1), 0, 60, false, 3660},     // collected "in the future"
             {DateTime::MaxValue(), 0, 60, false, -1}})  // no later date: never ready
    {
        DateTime now = NOON.AddSeconds(c.after);
        EXPECT_EQ(AnimalRules::IsReady(c.collected, now, c.period), c.ready) << c.after << " s, " << c.period;
        DateTime eta = AnimalRules::ReadyTime(c.collected, now, c.period);
        EXPECT_EQ(eta, c.eta < 0 ? DateTime::MaxValue() : NOON.AddSeconds(c.eta)) << c.after << " s";
    }

    // The first `amount` drops are plain, the ones the multiplier adds carry the bonus mark.
    for (auto [amount, multiplier, total, plain] : std::vector<std::tuple<int, int, int, int>>{
             {5, 3, 15, 5}, {4, 1, 4, 4}, {0, 3, 0, 0}, {4, 0, 0, 0}, {-2, 3, 0, 0}, {3, -1, 0, 0}}) {
        AnimalRules::LootDrops d = AnimalRules::DropsFor(amount, multiplier);
        EXPECT_EQ(d.total, total) << amount << " x " << multiplier;
        EXPECT_EQ(d.plain, plain) << amount << " x " << multiplier;
    }

    // At speed 2 the turn is at most 5.5 x 45 degrees a second; the short way round.
    EXPECT_FLOAT_EQ(AnimalRules::TurnTowards(0, 90, 0.1f, 2), 24.75f);
    EXPECT_FLOAT_EQ(AnimalRules::TurnTowards(0, 10, 0.1f, 2), 10);
    EXPECT_FLOAT_EQ(AnimalRules::TurnTowards(10, 350, 0.1f, 2), -10);
    EXPECT_FLOAT_EQ(AnimalRules::TurnTowards(0, -90, 0.1f, 10), -45);

    // Four octaves of noise in [0, 1] stay within +-0.9375.
    EXPECT_FLOAT_EQ(AnimalRules::Fbm(3, 7, [](float, float) { return 1.0f; }), 0.9375f);
    EXPECT_FLOAT_EQ(AnimalRules::Fbm(3, 7, [](float, float) { return 0.0f; }), -0.9375f);
    EXPECT_FLOAT_EQ(AnimalRules::Fbm(3, 7, [](float, float) { return 0.5f; }), 0);
    for (float t = 0; t < 50; t += 0.37f) EXPECT_LE(std::abs(BeeController::fbm(t, 12.5f)), 0.9375f) << t;
}

TEST(AnimalRules, RoamingStepsStayClearOfObstaclesAndEscapeAZoneInLongerSteps) {
    // A pen of +-2 around the origin: a step whose sphere crosses a side is lost.
    auto pen = [](const Vector3& p, float r, bool) { return std::abs(p.x) + r > 2 || std::abs(p.z) + r > 2; };
    auto noZone = [](const Vector3&, float) { return false; };
    for (int seed = 0; seed < 200; ++seed) {
        SystemRandom rand(seed);
        auto path = AnimalRules::RoamingPath(Vector3(0.5f, 0, -0.5f), {}, pen, noZone,
                                             [&] { return static_cast<float>(rand.NextDouble()); });
        ASSERT_GE(path.size(), 1u);
        EXPECT_LE(path.size(), 6u) << "two to five steps";
        EXPECT_EQ(path[0], Vector3(0.5f, 0, -0.5f));
        for (size_t i = 1; i < path.size(); ++i) {
            EXPECT_FALSE(pen(path[i], 0.75f, false)) << seed;
            EXPECT_NEAR(Vector3::Distance(path[i], path[i - 1]), 1.0f, 1e-4f) << "one step length";
            if (i >= 2) {
                Vector3 a = path[i - 1] - path[i - 2], b = path[i] - path[i - 1];
                EXPECT_LE(Vector3::Angle(a, b), 45.01f) << "the view angle";
            }
        }
    }
    // Everything blocked: the walk holds only its start.
    auto walls = [](const Vector3&, float, bool) { return true; };
    EXPECT_EQ(AnimalRules::RoamingPath(Vector3::zero(), {}, walls, noZone, [] { return 0.3f; }).size(), 1u);

    // On a zone up to x = 3: steps of 1 to 4 lengths until clear of it, at most five; in escape mode only
    // walls count, with the smaller sphere.
    auto zone = [](const Vector3& p, float r) { return p.x - r < 3; };
    std::vector<float> radii;
    auto open = [&](const Vector3&, float r, bool escape) {
        EXPECT_TRUE(escape);
        radii.push_back(r);
        return false;
    };
    float r = 0.99f;
    auto path = AnimalRules::RoamingPath(Vector3::zero(), {}, open, zone, [&] { return r; });
    ASSERT_GE(path.size(), 2u);
    EXPECT_LE(path.size(), 6u);
    for (size_t i = 1; i < path.size(); ++i) EXPECT_NEAR(Vector3::Distance(path[i], path[i - 1]), 3.97f, 1e-3f);
    for (float radius : radii) EXPECT_FLOAT_EQ(radius, 0.6f);
    auto stuck = AnimalRules::RoamingPath(Vector3::zero(), {}, open, [](const Vector3&, float) { return true; },
                                          [] { return 0.5f; });
    EXPECT_EQ(stuck.size(), 6u) << "never clear: five steps and no more";
}

TEST(AnimalRules, RecordsThatNoAnimalCanUseAreDroppedAndFutureCollectionsBroughtBack) {
    std::vector<AnimalSave> records{{"Cow_1", NOON},          {"Horse_9", NOON},  {"", NOON},
                                    {"Cow_2", NOON},          {"Cow_2", NOON.AddMinutes(5)},
                                    {"Pig_3", NOON.AddDays(400)}, {"Pig_4", DateTime::MinValue()}};
    auto messages = AnimalRules::RepairSaves(records, {"Cow_1", "Cow_2", "Pig_3", "Pig_4"}, NOON.AddMinutes(1));
    EXPECT_EQ(messages.size(), 4u);
    std::vector<std::pair<std::string, DateTime>> kept;
    for (const AnimalSave& r : records) kept.emplace_back(r.Name, r.LastCollectTime);
    EXPECT_EQ(kept, (std::vector<std::pair<std::string, DateTime>>{{"Cow_1", NOON},
                                                                  {"Cow_2", NOON},
                                                                  {"Pig_3", NOON.AddMinutes(1)},
                                                                  {"Pig_4", DateTime::MinValue()}}));
    EXPECT_TRUE(AnimalRules::RepairSaves(records, {"Cow_1", "Cow_2", "Pig_3", "Pig_4"}, NOON.AddMinutes(1)).empty());
}

// A farmer whose walking the test decides; it does nothing else.
class TestFarmer : public PlayerController {
public:
    ENGINE_COMPONENT(TestFarmer)
    void SetMoving(bool moving) { _isMoving = moving; }
    void Awake() override {}
    void Start() override {}
    void Update() override {}
    void LateUpdate() override {}
    void FixedUpdate() override {}
};

// Any other walking human.
class TestWorker : public HumanController {
public:
    ENGINE_COMPONENT(TestWorker)
    void SetMoving(bool moving) { _isMoving = moving; }
    float GetRunningSpeed() override { return 1; }
    Vector2 UpdateJoystick() override { return {}; }
    void Start() override {}
    void Update() override {}
};

// Island 0 in a farm session with its five pens bought.
class AnimalSession : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SetClock(DateTime(2030, 6, 1, 12, 0, 0, DateTimeKind::Utc));
        AnimalController::ShowAdUX = nullptr;
    }
    void TearDown() override {
        AnimalController::ShowAdUX = nullptr;
        EngineFixture::TearDown();
    }
    void Start(bool unlockPens = true) {
        wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
        gc = GameObject::Create("Game")->AddComponent<GameController>();
        Step(2);
        ASSERT_TRUE(GameController::IsSessionReady());
        if (unlockPens) {
            WorldSave* ws = GameController::GameSave()->GetWorldSave(0, true);
            for (Parcel* p : wc->Parcels)
                if (p->Animal) ws->UnlockedParcels.emplace_back(p->Index().x, p->Index().y);
            wc->LoadWorld(0);
            Step();
        }
        farmer = GameObject::Create("Farmer")->AddComponent<TestFarmer>();
        gc->Player = Ref<PlayerController>(farmer);
    }
    void Restart() {
        SceneManager::Shutdown();
        Start(false);
    }
    std::vector<AnimalController*> Animals() {
        std::vector<AnimalController*> out;
        for (Parcel* p : wc->Parcels)
            if (p->Animal) out.push_back(p->Animal.get());
        return out;
    }
    AnimalController* First(const std::string& product) {
        for (AnimalController* a : Animals())
            if (a->Loot && a->Loot->cropName == product) return a;
        return nullptr;
    }
    int Carried(const std::string& product) {
        auto it = gc->Inventory.find(CropData::Load(product));
        return it == gc->Inventory.end() ? 0 : it->second;
    }
    const AnimalSave* Record(const std::string& name) {
        for (const AnimalSave& r : GameController::GameSave()->GetWorldSave(0, false)->Animals)
            if (r.Name == name) return &r;
        return nullptr;
    }
    // The farmer walks into the animal from `distance` away.
    void WalkInto(AnimalController* a, float distance) {
        farmer->transform()->SetPosition(a->transform()->position() + Vector3(distance, 0, 0));
        farmer->SetMoving(true);
        a->Interact(farmer);
    }
    WorldController* wc = nullptr;
    GameController* gc = nullptr;
    TestFarmer* farmer = nullptr;
};

TEST_F(AnimalSession, IslandZeroPensHoldTheAnimalsOfTheIslandsProductsAndTheyRoamInsideThem) {
    Start();
    std::map<std::string, int> kinds;
    for (AnimalController* a : Animals()) {
        ASSERT_TRUE(a->Loot);
        ++kinds[a->Loot->cropName];
        EXPECT_NE(a->State, AnimalController::StateMachine::None);
        EXPECT_TRUE(a->ReadyToCollect()) << a->gameObject()->name() << ": an animal without record is ready";
        EXPECT_EQ(dynamic_cast<SheepController*>(a) != nullptr, a->Loot->cropName == "Wool");
    }
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"Egg", 1}, {"Milk", 2}, {"Truffle", 1}, {"Wool", 1}}));

    // Two minutes of roaming: every animal of an awake section walks, and never out of its pen's fences
    // (2.8 from the middle, less its own clearance).
    std::map<AnimalController*, Vector3> start;
    for (AnimalController* a : Animals()) start[a] = a->transform()->position();
    std::map<AnimalController*, float> farthest;
    for (int s = 0; s < 120; ++s) {
        StepSeconds(1);
        for (AnimalController* a : Animals()) {
            Vector3 centre = a->GetComponentInParent<Parcel>(true)->transform()->position();
            Vector3 off = a->transform()->position() - centre;
            EXPECT_LE(std::max(std::abs(off.x), std::abs(off.z)), 2.1f) << a->gameObject()->name() << " at " << off.x << ", " << off.z;
            farthest[a] = std::max(farthest[a], Vector3::Distance(start[a], a->transform()->position()));
        }
    }
    int awake = 0;
    for (AnimalController* a : Animals())
        if (a->isActiveAndEnabled()) {
            ++awake;
            EXPECT_GT(farthest[a], 0.3f) << a->gameObject()->name() << " never walked";
        }
    EXPECT_GT(awake, 0);
}

TEST_F(AnimalSession, AWalkingFarmerScaresAnAnimalAndCatchesItWhileReadyForItsLoot) {
    Start();
    AnimalController* cow = First("Milk");
    ASSERT_TRUE(cow);
    // The catch itself: a cow with its milking game would open that instead of throwing its milk.
    cow->MiniGame = nullptr;
    // Standing next to it scares nothing.
    farmer->transform()->SetPosition(cow->transform()->position() + Vector3(0.5f, 0, 0));
    farmer->SetMoving(false);
    cow->Interact(farmer);
    EXPECT_NE(cow->State, AnimalController::StateMachine::Fleeing);

    // Right after a mini-game the cow only runs; it gets away after 3 s.
    farmer->LastMiniGameCompleted = Time::time();
    WalkInto(cow, 1.0f);
    EXPECT_EQ(cow->State, AnimalController::StateMachine::Fleeing);
    Step();
    EXPECT_EQ(Carried("Milk"), 0);
    StepSeconds(3.2);
    EXPECT_EQ(cow->State, AnimalController::StateMachine::Idle);
    EXPECT_TRUE(cow->ReadyToCollect());

    // Within the catch reach (the square root of the detection radius) it is caught; just outside not.
    farmer->LastMiniGameCompleted = -1e9f;
    WalkInto(cow, 1.8f);
    Step();
    EXPECT_TRUE(cow->ReadyToCollect()) << "1.8 is beyond the reach of 1.73";
    StepSeconds(3.2);
    WalkInto(cow, 1.0f);
    Step();
    EXPECT_FALSE(cow->ReadyToCollect());
    EXPECT_EQ(Record(cow->gameObject()->name())->LastCollectTime, Clock::Now());
    EXPECT_EQ(cow->GetETA(), Clock::Now().AddSeconds(60));
    StepSeconds(3);
    int milk = Carried("Milk");
    EXPECT_GE(milk, 2);
    EXPECT_LE(milk, 4);

    // Ready again on its timer: a second after the minute the readiness is seen.
    AdvanceClock(TimeSpan::FromSeconds(59));
    StepSeconds(1.1);
    EXPECT_FALSE(cow->ReadyToCollect());
    AdvanceClock(TimeSpan::FromSeconds(2));
    StepSeconds(1.1);
    EXPECT_TRUE(cow->ReadyToCollect());
    EXPECT_EQ(cow->GetETA(), Clock::Now());
}

TEST_F(AnimalSession, CollectingAllAnimalsThrowsTheMostOfEachAndTheReadyTimeIsTheLatest) {
    Start();
    EXPECT_TRUE(gc->AreAnimalsReady());
    EXPECT_EQ(gc->GetAnimalsETA(), Clock::Now()) << "everything ready: now";
    GameController::GameSave()->AnimalLootMultiplier = 3;
    gc->CollectAllAnimals(nullptr);
    EXPECT_FALSE(gc->AreAnimalsReady());
    // Truffles take the longest, 100 s.
    EXPECT_EQ(gc->GetAnimalsETA(), Clock::Now().AddSeconds(100));
    EXPECT_FLOAT_EQ(wc->GetAnimalFulnessRatio(), 0);
    StepSeconds(4);
    std::map<std::string, int> expected{{"Milk", 2 * 4 * 3}, {"Egg", 4 * 3}, {"Wool", 4 * 3}, {"Truffle", 0}};
    expected["Truffle"] = CropData::Load("Truffle")->DropAmount.Max * 3;
    for (auto& [product, n] : expected) EXPECT_EQ(Carried(product), n) << product;

    // The collections survive a restart; eggs are ready again after 45 s, the rest later.
    AdvanceClock(TimeSpan::FromSeconds(50));
    ASSERT_TRUE(gc->SaveGame());
    Restart();
    Step(70);
    EXPECT_TRUE(First("Egg")->ReadyToCollect());
    EXPECT_FALSE(First("Milk")->ReadyToCollect());
    EXPECT_FLOAT_EQ(wc->GetAnimalFulnessRatio(), 0.2f);
    EXPECT_EQ(gc->GetAnimalsETA(), Clock::Now().AddSeconds(50));
}

TEST_F(AnimalSession, ASheepShowsItsFleeceOnlyWhileItsWoolIsReady) {
    Start();
    auto* sheep = dynamic_cast<SheepController*>(First("Wool"));
    ASSERT_TRUE(sheep);
    Step();
    ASSERT_FALSE(sheep->isActiveAndEnabled());
    EXPECT_TRUE(sheep->HasWool()) << "ready at load: the fleece from the start";
    EXPECT_TRUE(sheep->SheepWithFurr->activeSelf());
    EXPECT_FALSE(sheep->SheepWithoutFurr->activeSelf());
    gc->CollectAllAnimals(nullptr);
    Step();
    EXPECT_TRUE(sheep->HasWool()) << "its section sleeps";
    // The farmer walks over: the section wakes and the sheep is shorn on its next frame.
    farmer->transform()->SetPosition(sheep->transform()->position() + Vector3(0, 0, 20));
    Step(2);
    ASSERT_TRUE(sheep->isActiveAndEnabled());
    EXPECT_FALSE(sheep->HasWool()) << "shorn on its next frame";
    EXPECT_FALSE(sheep->SheepWithFurr->activeSelf());
    EXPECT_TRUE(sheep->SheepWithoutFurr->activeSelf());
    AdvanceClock(TimeSpan::FromSeconds(81));
    StepSeconds(1.1);
    EXPECT_TRUE(sheep->HasWool());
}

TEST_F(AnimalSession, AHiveGivesItsHoneyToTheFarmersTouchAndNeverRuns) {
    Start();
    GameObject* go = GameObject::Create("Hive");
    GameObject* honey = GameObject::Create("Honey", go->transform());
    auto* hive = go->AddComponent<Beehive>();
    hive->Loot = CropData::Load("Egg");
    hive->IsStatic = true;
    hive->Honeys = {Ref<GameObject>(honey)};
    hive->Init(true);
    Step();
    EXPECT_TRUE(honey->activeSelf());

    // A walking worker (any other human) does nothing; the farmer collects it standing still.
    auto* worker = GameObject::Create("Worker")->AddComponent<TestWorker>();
    worker->SetMoving(true);
    hive->Interact(worker);
    hive->Flee(true);
    EXPECT_TRUE(hive->ReadyToCollect());
    EXPECT_EQ(hive->State, AnimalController::StateMachine::Idle);
    farmer->SetMoving(false);
    hive->Interact(farmer);
    Step();
    EXPECT_FALSE(hive->ReadyToCollect());
    EXPECT_FALSE(honey->activeSelf());
    StepSeconds(3);
    EXPECT_GE(Carried("Egg"), 2);
}

TEST_F(AnimalSession, APassingByAnimalPaysItsBonusAfterAWatchedAdAndLeavesOnceOffScreen) {
    Start();
    struct Offer {
        std::string text, placement;
        std::function<void(bool)> done;
    } offer;
    AnimalController::ShowAdUX = [&](const std::string& text, const std::string& placement,
                                     std::function<void(bool)> done) { offer = {text, placement, std::move(done)}; };
    auto spawn = [&](double bonus) {
        GameObject* go = GameObject::Create("PassingPig");
        go->transform()->SetPosition(farmer->transform()->position() + Vector3(1, 0, 0));
        auto* pig = go->AddComponent<AnimalController>();
        pig->IsPassingByAnimal = true;
        pig->CashBonus = HugeNumber(bonus);
        return Ref<AnimalController>(pig);
    };
    const int before = AnimalController::PassingByAnimalCount();
    Ref<AnimalController> pig = spawn(800);
    Step();
    EXPECT_EQ(AnimalController::PassingByAnimalCount(), before + 1);
    EXPECT_TRUE(pig->ReadyToCollect());

    // Caught: the offer shows, no one else is caught for a bonus meanwhile; a watched ad pays it all.
    const HugeNumber money = gc->CurrencyAmount();
    WalkInto(pig.get(), 0.8f);
    Step(2);
    ASSERT_TRUE(offer.done);
    EXPECT_EQ(offer.text, "+800");
    EXPECT_EQ(offer.placement, "Pig");
    EXPECT_TRUE(AnimalController::IsCollectingPassingBy());
    EXPECT_FALSE(pig->ReadyToCollect()) << "the bonus is cleared at the catch";
    offer.done(true);
    StepSeconds(4);
    EXPECT_FALSE(AnimalController::IsCollectingPassingBy());
    EXPECT_EQ(gc->CurrencyAmount(), money + HugeNumber(800));

    // A refused offer pays nothing and leaves no second chance.
    Ref<AnimalController> second = spawn(500);
    Step();
    offer = {};
    StepSeconds(0.1);
    WalkInto(second.get(), 0.8f);
    Step(2);
    ASSERT_TRUE(offer.done);
    offer.done(false);
    StepSeconds(1);
    EXPECT_EQ(gc->CurrencyAmount(), money + HugeNumber(800));
    EXPECT_FALSE(second->ReadyToCollect());

    // Nothing sees them without a camera: both go once they have lived 5 s.
    StepSeconds(5);
    EXPECT_FALSE(pig);
    EXPECT_FALSE(second);
    EXPECT_EQ(AnimalController::PassingByAnimalCount(), before);
}

TEST_F(AnimalSession, ADamagedSaveLosesOnlyTheAnimalRecordsItCannotUse) {
    Start(false);
    WorldSave* ws = GameController::GameSave()->GetWorldSave(0, true);
    for (Parcel* p : wc->Parcels)
        if (p->Animal) ws->UnlockedParcels.emplace_back(p->Index().x, p->Index().y);
    const std::string cow = First("Milk")->gameObject()->name(), pig = First("Truffle")->gameObject()->name();
    ws->Animals = {{"Unicorn_99_99", Clock::Now()},
                   {"", DateTime::MinValue()},
                   {cow, Clock::Now().AddSeconds(-3000)},
                   {cow, Clock::Now().AddSeconds(-30)},
                   {pig, Clock::Now().AddDays(3650)}};
    ASSERT_TRUE(gc->SaveGame());
    Restart();
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Unicorn_99_99"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "repeated records"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, pig));
    std::vector<std::string> names;
    for (const AnimalSave& r : GameController::GameSave()->GetWorldSave(0, false)->Animals) names.push_back(r.Name);
    EXPECT_EQ(std::count(names.begin(), names.end(), cow), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Unicorn_99_99"), 0);
    EXPECT_EQ(names.size(), 5u) << "the cow, the pig, and a new record for each animal that had none";
    Step();
    EXPECT_FALSE(First("Milk")->ReadyToCollect()) << "the last record, 30 s of 60";
    EXPECT_EQ(First("Milk")->GetETA(), Clock::Now().AddSeconds(30));
    EXPECT_EQ(First("Truffle")->GetETA(), Clock::Now().AddSeconds(100)) << "a future collection counts as now";
}

}  // namespace
}  // namespace farm

// Island templates and the loaded island: island 0 as packaged, the rules a template keeps (a broken one
// is refused with the file, the object and the rule), grid and section lookups, the awake sections, time
// credit, field groups and paths over the loaded island.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/resources/Prefab.h"
#include "engine/resources/Resources.h"
#include "engine/time/Clock.h"
#include "farm/CropData.h"
#include "tests/support/EngineFixture.h"
#include "world/Field.h"
#include "world/Merchand.h"
#include "world/FieldCell.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/TemplateCheck.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;
using nlohmann::json;

// Parses the packaged file anew on each call, so a caller may edit its copy without touching what
// another case sees. The file's layout is also the test data: parcel names, child positions and
// component order in it are what the cases below index by.
json IslandZeroJson() {
    std::ifstream in(Resources::Root() / "Worlds" / "Island0.json");
    return json::parse(in);
}

// The first parcel object of the island's JSON for which `pick` holds, with its section.
json* FindParcel(json& island, const std::function<bool(const json&)>& pick) {
    for (json& section : island["children"]) {
        if (!section.contains("children")) continue;
        for (json& parcel : section["children"])
            if (parcel.contains("components") && pick(parcel)) return &parcel;
    }
    return nullptr;
}

class IslandTemplate : public engine::testing::EngineFixture {
protected:
    // Builds real objects from the edited JSON and runs the rule check on them, returning its
    // error text. The root must still carry its World component, since it is dereferenced at once;
    // a case may break the component's fields but not remove it. The same path goes to both calls
    // because the error is expected to begin with it.
    std::string Check(const json& island) {
        GameObject* root = PrefabLoader::Build(island, "Worlds/Broken.json");
        return CheckIslandTemplate(*root->GetComponent<World>(), "Worlds/Broken.json");
    }
};

TEST_F(IslandTemplate, IslandZeroKeepsEveryRule) {
    WorldDescription d;
    d.ID = "Island0";
    World* w = d.Template();
    // A refused template comes back null with the reason in TemplateError, so the failure prints
    // the broken rule itself.
    ASSERT_NE(w, nullptr) << d.TemplateError();
    EXPECT_GE(w->SectionsInGameplayOrder.size(), 7u);
    EXPECT_EQ(w->SectionFinalRef->LockedParcels.size(), 7u);
    EXPECT_GT(w->Parcels.size(), 100u);
    EXPECT_EQ(w->Merchants.size(), 7u) << "four of the fields' crops, two of the fruits and honey, and the fisherman";
    // Whatever the island produces, a merchant buys: the fields', the trees' and the animals' products.
    std::set<CropData*> bought;
    // Null entries are tolerated in both lists, and parcels without a crop are passed over. The
    // merchants' crops are gathered first, so one lookup per parcel settles whether its product
    // can be sold.
    for (auto& m : w->Merchants)
        if (m) bought.insert(m->Crops.begin(), m->Crops.end());
    for (auto& p : w->Parcels)
        if (CropData* crop = p ? p->GetCrop() : nullptr) EXPECT_TRUE(bought.contains(crop)) << crop->cropName << " of " << p->gameObject()->name();
}

TEST_F(IslandTemplate, BrokenTemplatesNameTheFileTheObjectAndTheRule) {
    // One broken island: the name only labels a failure, breakIt edits the JSON in place, and
    // object and rule are substrings the error must contain. A shortened object path is used where
    // the check may name either of two objects.
    struct Case {
        const char* name;
        std::function<void(json&)> breakIt;
        const char* object;
        const char* rule;
    };
    const std::vector<Case> cases = {
        {"a section without its barn",
         [](json& j) {
             json* barn = FindParcel(j, [](const json& p) { return p["name"] == "P_3_0"; });
             // The parcel stays in place with a bare Parcel component, so its cell and its entry
             // in the Parcels list remain valid and the missing barn is the rule that gets
             // reported.
             barn->erase("children");
             barn->erase("components");
             (*barn)["components"] = json::array({{{"type", "Parcel"}}});
         },
         "Island0/Orchard", "needs a barn"},
        {"a barn's short price list",
         [](json& j) {
             json* p = FindParcel(j, [](const json& p) { return p["name"] == "P_3_0"; });
             for (json& c : (*p)["children"])
                 if (c["name"] == "Visual")
                     for (json& v : c["children"])
                         if (v.value("name", "") == "Barn_3_0") v["components"][0]["fields"]["Worker2Prices"].erase(0);
         },
         "Island0/Orchard/P_3_0/Visual/Barn_3_0", "21 prices for each worker, it has 20"},
        {"a product missing from the value table",
         [](json& j) {
             auto& table = j["components"][0]["fields"]["_cropDataValues"];
             // Index 2 is the third entry of the table. The Orchard still uses the product, so its
             // lookup has nothing to find.
             table.erase(table.begin() + 2);  // Tomato
         },
         // The barn's tomato worker or the tomato field, whichever the check meets first.
         "Island0/Orchard/P_3_", "lacks Tomato"},
        {"two parcels on one cell",
         [](json& j) {
             // With cells 6 units wide, x 21 gives floor(3.5) = 3 and z -9 gives floor(-1.5) = -2.
             // Either of the two parcels may be the one met second, so the expected object stops
             // at the common prefix.
             json* p = FindParcel(j, [](const json& p) { return p["name"] == "P_4_-1"; });
             (*p)["transform"]["position"] = {21, 0, -9};  // the cell of P_3_-2
         },
         "Island0/Orchard/P_", "a second parcel on grid cell (3, -2)"},
        {"a parcel outside its section's X range",
         [](json& j) {
             // Here x 45 falls in column 7 while z -21 stays in row -4: only the X rule is broken,
             // and the parcel still belongs to Orchard in the hierarchy.
             json* p = FindParcel(j, [](const json& p) { return p["name"] == "P_5_-4"; });
             (*p)["transform"]["position"] = {45, 0, -21};
         },
         "Island0/Orchard/P_5_-4", "outside the X range of its section Orchard"},
        {"a short bridge",
         [](json& j) {
             for (json& c : j["children"])
                 if (c["name"] == "SectionFinal") {
                     auto& bridges = c["components"][0]["fields"]["LockedParcels"];
                     // Takes one reference out of the seven, leaving the parcel object itself in
                     // the island.
                     bridges.erase(bridges.begin());
                 }
         },
         "Island0/SectionFinal", "seven bridge parcels"},
        {"two producers of one name",
         [](json& j) {
             // A rename alone would leave references to the old path, and the island would fail
             // for that instead of for the doubled name. So the object, its parcel's Field
             // reference and every other reference are changed together.
             json* p = FindParcel(j, [](const json& p) { return p["name"] == "P_0_-1"; });
             (*p)["children"][0]["children"][2]["name"] = "Field_2_-1";
             (*p)["components"][0]["fields"]["Field"] = "#Meadow/P_0_-1/Visual/Field_2_-1";
             // The barn's workers name the field too.
             std::function<void(json&)> rename = [&](json& v) {
                 // Visits arrays and objects alike down to their strings and replaces only an
                 // exact match of the whole path. The lambda is held in a std::function so that it
                 // can call itself.
                 if (v.is_string() && v == "#Meadow/P_0_-1/Visual/Field_0_-1") v = "#Meadow/P_0_-1/Visual/Field_2_-1";
                 if (v.is_structured())
                     for (json& e : v) rename(e);
             };
             rename(j);
         },
         "Field_2_-1", "producer names must be unique"},
        {"a parcel left out of the list",
         [](json& j) {
             auto& parcels = j["components"][0]["fields"]["Parcels"];
             parcels.erase(std::find(parcels.begin(), parcels.end(), "#Orchard/P_5_-4"));
         },
         "Island0/Orchard/P_5_-4", "every parcel of the island must be listed in Parcels"},
    };
    // Each case starts from a fresh parse, so its edit can't add to an earlier one. Searching with
    // rfind at position 0 is a starts-with test: the file must open the message, while object and
    // rule may stand anywhere after it.
    for (const Case& c : cases) {
        json island = IslandZeroJson();
        c.breakIt(island);
        std::string error = Check(island);
        EXPECT_EQ(error.rfind("Worlds/Broken.json: ", 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find(c.object), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.rule), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(IslandTemplate, ABrokenIslandIsNeverBuiltAndIslandZeroTakesItsPlace) {
    GameObject* go = GameObject::Create("WorldController");
    auto* wc = go->AddComponent<WorldController>();
    WorldDescription broken;
    broken.ID = "NoSuchIsland";
    wc->WorldDescs.push_back(broken);
    // The result says that some island is loaded, not that the requested one is; CurrentWorldIndex
    // tells which. The single child shows that the failed attempt left no object under the
    // controller.
    EXPECT_TRUE(wc->LoadWorld(1));
    EXPECT_EQ(wc->CurrentWorldIndex, 0);
    ASSERT_NE(wc->CurrentWorld(), nullptr);
    EXPECT_EQ(wc->CurrentWorld()->gameObject()->name(), "Island0");
    EXPECT_EQ(go->transform()->childCount(), 1);
}

TEST_F(IslandTemplate, ABrokenIslandZeroStopsTheGame) {
    GameObject* go = GameObject::Create("WorldController");
    auto* wc = go->AddComponent<WorldController>();
    wc->WorldDescs[0].ID = "NoSuchIsland";
    std::string stopped;
    // The hook is static and captures a local by reference. It must be cleared before this test
    // returns, or a later template error would write to a string that no longer exists.
    WorldController::OnFatalTemplateError = [&](const std::string& e) { stopped = e; };
    EXPECT_FALSE(wc->LoadWorld(0));
    WorldController::OnFatalTemplateError = nullptr;
    EXPECT_NE(stopped.find("Worlds/NoSuchIsland"), std::string::npos) << stopped;
    EXPECT_EQ(wc->CurrentWorld(), nullptr);
    EXPECT_EQ(go->transform()->childCount(), 0);
}

// Each load builds the live island once, of the template's own objects: nothing of it stays in the
// template scene, the grid cells are read where the island now lies, and the next load reads the file
// again for a fresh island.
TEST_F(IslandTemplate, EachLoadMakesTheTemplateTheLiveIslandAndTheNextLoadBuildsAnother) {
    GameObject* go = GameObject::Create("WorldController");
    // The controller is moved before the load because the parcels are keyed by their world
    // position. The start parcel at x 3 then lies at 63, and floor(63 / 6) = 10, while z -15 still
    // gives row -3.
    go->transform()->SetPosition({60, 0, 0});  // ten grid cells east
    auto* wc = go->AddComponent<WorldController>();
    ASSERT_TRUE(wc->LoadWorld(0));
    // A Ref turns false once its object is destroyed, which is how the second load is shown to
    // have removed this island; a raw pointer couldn't tell.
    Ref<World> first = wc->CurrentWorld();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->gameObject()->scene(), &SceneManager::GetActiveScene());
    EXPECT_TRUE(first->gameObject()->activeInHierarchy());
    EXPECT_EQ(SceneManager::TemplateScene().FindByPath("Island0"), nullptr);
    // The start parcel, found ten cells east: the lookup is keyed by where each parcel now lies.
    Parcel* start = wc->GetParcelAtPosition(63, -15);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->Index(), Vector2Int(10, -3));
    EXPECT_EQ(WorldController::GetIndexComponent(start->transform()->position().x), 10);
    EXPECT_FALSE(start->IsLocked);
    EXPECT_EQ(start->gameObject()->scene(), &SceneManager::GetActiveScene());

    ASSERT_TRUE(wc->LoadWorld(0));
    EXPECT_FALSE(first);  // the first island went with the second load
    ASSERT_NE(wc->CurrentWorld(), nullptr);
    EXPECT_EQ(go->transform()->childCount(), 1);
    EXPECT_EQ(SceneManager::TemplateScene().FindByPath("Island0"), nullptr);
    EXPECT_NE(wc->GetParcelAtPosition(63, -15), nullptr);
}

class LoadedIsland : public engine::testing::EngineFixture {
protected:
    // The base fixture is set up first, since objects are created right after it. A failed
    // assertion here makes GoogleTest skip the test body, so the tests can use wc and its island
    // without checking.
    void SetUp() override {
        EngineFixture::SetUp();
        wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
        ASSERT_TRUE(wc->LoadWorld(0));
    }
    WorldController* wc = nullptr;
};

TEST_F(LoadedIsland, GridLookupsFloorNegativeCells) {
    // Cells are found by floor(x / 6), not by truncation, which would put -0.01 in cell 0 together
    // with 5.99. A border belongs to the cell on its higher side: -6.0 is still in -1, and -6.01
    // is the first in -2.
    EXPECT_EQ(WorldController::GetIndexComponent(-0.01f), -1);
    EXPECT_EQ(WorldController::GetIndexComponent(-6.0f), -1);
    EXPECT_EQ(WorldController::GetIndexComponent(-6.01f), -2);
    EXPECT_EQ(WorldController::GetIndexComponent(5.99f), 0);
    Parcel* start = wc->GetParcelAtPosition(3, -15);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->Index(), Vector2Int(0, -3));
    EXPECT_FALSE(start->IsLocked);
    EXPECT_EQ(wc->GetParcelAtIndex(0, -4), wc->GetParcelAtPosition(0.5f, -23.9f));
    EXPECT_EQ(wc->GetParcelAtPosition(-0.5f, -15), nullptr);  // cell (-1, -3): water
    EXPECT_EQ(wc->GetParcelAtIndex(0, 10000), nullptr);
}

TEST_F(LoadedIsland, SectionsByXAndTheAwakeRule) {
    // Positions beyond either end are clamped to the first or last section, so a valid index comes
    // back even far off the island. The border at 18, the start of column 3, already counts as
    // section 1.
    EXPECT_EQ(wc->GetSectionIndexForX(-100), 0);
    EXPECT_EQ(wc->GetSectionIndexForX(17.9f), 0);
    EXPECT_EQ(wc->GetSectionIndexForX(18), 1);
    EXPECT_EQ(wc->GetSectionIndexForX(10000), static_cast<int>(wc->Sections.size()) - 1);
    // A section is awake when it is the tracked one or its direct neighbour. At x 45 that is 1, 2
    // and 3; at x 63 the window moves on by one, so 1 goes to sleep and 4 wakes.
    wc->TrackSection(6 * 7.5f);  // section 2
    for (int i = 0; i < static_cast<int>(wc->Sections.size()); ++i)
        EXPECT_EQ(wc->Sections[i]->IsAwake(), i >= 1 && i <= 3) << i;
    wc->TrackSection(6 * 10.5f);  // section 3
    EXPECT_FALSE(wc->Sections[1]->IsAwake());
    EXPECT_TRUE(wc->Sections[4]->IsAwake());
}

TEST_F(LoadedIsland, NeighbouringFieldsOfOneCropShareOneMasterWithASeamRow) {
    Parcel* a = wc->GetParcelAtIndex(1, -3);
    Parcel* b = wc->GetParcelAtIndex(1, -4);
    ASSERT_TRUE(a && b && a->Field && b->Field);
    Field* fa = a->Field.get();
    Field* fb = b->Field.get();
    EXPECT_EQ(fa->FindMasterFields().size(), 1u);
    Field* master = fa->FindMasterFields()[0];
    // Two fields of 25 cells and the 5 that fill the seam between them make 55, all held by the
    // master. The other field's own list is empty, and either field may lead, so code that wants
    // the cells must ask the master.
    EXPECT_EQ(master->FieldCells.size(), 25u + 25u + 5u);
    EXPECT_TRUE((master == fa && fb->FieldCells.empty()) || (master == fb && fa->FieldCells.empty()));
    // A field of another crop next door is never linked.
    Parcel* corn = wc->GetParcelAtIndex(1, -1);
    ASSERT_TRUE(corn && corn->Field);
    for (Field* f : corn->Field->ConnectedFields()) EXPECT_EQ(f->Crop, corn->Field->Crop);
    // The cells follow the field's stage; growing all moves every cell one step.
    for (FieldCell* c : master->FieldCells) EXPECT_EQ(c->CurrentState(), Field::State::Seed);
    wc->GrowAllFields();
    EXPECT_EQ(master->FieldState(), Field::State::Water);
}

TEST_F(LoadedIsland, PathsStayInsideTheSectionAndAvoidLockedParcels) {
    Parcel* start = wc->GetParcelAtIndex(0, -3);
    Parcel* merchant = wc->GetParcelAtIndex(2, -3);
    Parcel* locked = wc->GetParcelAtIndex(0, -1);
    // The path leaves out the start and includes the target: from (0, -3) to (2, -3) it has two
    // entries. An empty path means already there, while an empty optional means the target can't
    // be reached, so callers must tell the two apart.
    auto path = start->FindPathTo(merchant);
    ASSERT_TRUE(path.has_value());
    ASSERT_EQ(path->size(), 2u);
    EXPECT_EQ(path->back(), merchant);
    EXPECT_EQ(start->FindPathTo(start), std::vector<Parcel*>{});
    EXPECT_FALSE(start->FindPathTo(locked).has_value());
    // The parcel below the barn was locked until now, and the barn can't be entered any other way.
    // Section 1 is opened too, so the refusal at the end comes from the section border and not
    // from a lock: column 3 starts at x 18, in section 1.
    wc->UnlockSections({0, 1});
    Parcel* barn = wc->GetParcelAtIndex(0, 0);
    auto toBarn = start->FindPathTo(barn);
    ASSERT_TRUE(toBarn.has_value());
    // The barn is entered only from the parcel below it.
    ASSERT_GE(toBarn->size(), 2u);
    EXPECT_EQ((*toBarn)[toBarn->size() - 2], wc->GetParcelAtIndex(0, -1));
    EXPECT_FALSE(start->FindPathTo(wc->GetParcelAtIndex(3, -1)).has_value());  // another section
}

}  // namespace
}  // namespace farm

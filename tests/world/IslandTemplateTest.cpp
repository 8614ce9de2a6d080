// Island templates: island 0 as packaged, the rules a template keeps, and the grid and section lookups.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "tests/support/EngineFixture.h"
#include "world/Field.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/TemplateCheck.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

class IslandTemplate : public engine::testing::EngineFixture {};

TEST_F(IslandTemplate, IslandZeroKeepsEveryRule) {
    WorldDescription d;
    d.ID = "Island0";
    World* w = d.Template();
    ASSERT_NE(w, nullptr) << d.TemplateError();
    EXPECT_EQ(d.TemplateError(), "");
    EXPECT_GE(w->SectionsInGameplayOrder.size(), 7u);
    EXPECT_EQ(w->SectionFinalRef->LockedParcels.size(), 7u);
    EXPECT_GT(w->Parcels.size(), 100u);
}

}  // namespace
}  // namespace farm

// Vertex painting on a small fixture mesh, and shearing a sheep on island 0 with a rubbing finger: only
// the wool takes paint, a place painted twice counts once, the win comes once enough of the fleece is
// shorn, and the wool reaches the inventory.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Layers.h"
#include "engine/input/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/time/Time.h"
#include "minigames/MiniGameSheep.h"
#include "minigames/Paintable.h"
#include "tests/minigames/MiniGameFixture.h"
#include "ui/CustomButton.h"

namespace farm {
namespace {

using namespace engine;
using testing::MiniGameSession;

// Four vertices on the x axis at 0, 0.5, 1 and 2.
class PaintableTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GameObject* go = GameObject::Create("Wool");
        auto mesh = std::make_shared<Mesh>();
        mesh->SetVertices({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {2, 0, 0}});
        go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        go->AddComponent<MeshRenderer>();
        wool = go->AddComponent<Paintable>();
        wool->Init();
        shown = go->GetComponent<MeshFilter>()->mesh();
    }
    std::vector<float> Reds() const {
        std::vector<float> out;
        for (const Color& c : wool->Colors()) out.push_back(c.r);
        return out;
    }
    Paintable* wool = nullptr;
    std::shared_ptr<Mesh> shown;
};

TEST_F(PaintableTest, TheBrushWeighsTowardsItsCentreCapsAtOneAndCountsPaintedVertices) {
    EXPECT_FLOAT_EQ(wool->Completion(), 0);
    EXPECT_EQ(Reds(), (std::vector<float>{0, 0, 0, 0}));

    // The centre gets the whole colour, a vertex at exactly the radius nothing.
    EXPECT_FLOAT_EQ(wool->Paint({0, 0, 0}, 1, Color::white(), 1), 1.75f);
    EXPECT_EQ(Reds(), (std::vector<float>{1, 0.75f, 0, 0}));
    EXPECT_FLOAT_EQ(wool->Completion(), 0.5f);
    EXPECT_EQ(shown->colors(), wool->Colors()) << "the mesh shows what is painted";
    // Painting over painted places adds only what is left below 1, then nothing.
    EXPECT_FLOAT_EQ(wool->Paint({0, 0, 0}, 1, Color::white(), 1), 0.25f);
    EXPECT_FLOAT_EQ(wool->Paint({0, 0, 0}, 1, Color::white(), 1), 0);
    EXPECT_FLOAT_EQ(wool->Paint({10, 0, 0}, 1, Color::white(), 1), 0) << "a brush that misses every vertex";
    EXPECT_FLOAT_EQ(wool->Completion(), 0.5f);

    // Removing never goes below 0; filling never above 1.
    wool->Remove(Color::white(), 3);
    EXPECT_EQ(Reds(), (std::vector<float>{0, 0, 0, 0}));
    wool->Fill(Color::white(), 1);
    EXPECT_FLOAT_EQ(wool->Completion(), 1);
    wool->Fill(Color::white(), 1);
    EXPECT_EQ(Reds(), (std::vector<float>{1, 1, 1, 1}));
    wool->RemovePaint({0, 0, 0}, 1, Color::white(), 5);
    EXPECT_EQ(Reds(), (std::vector<float>{0, 0, 1, 1}));
    wool->Init();
    EXPECT_FLOAT_EQ(wool->Completion(), 0) << "Init clears the paint";
}

TEST_F(PaintableTest, PaintTakesAWorldPointAndRemovePaintAPointOfTheMesh) {
    wool->transform()->SetPosition({5, 0, 0});
    wool->Paint({5, 0, 0}, 0.1f, Color::white(), 1);
    EXPECT_EQ(Reds(), (std::vector<float>{1, 0, 0, 0}));
    wool->RemovePaint({5, 0, 0}, 0.1f, Color::white(), 1);
    EXPECT_EQ(Reds(), (std::vector<float>{1, 0, 0, 0}));
    wool->RemovePaint({0, 0, 0}, 0.1f, Color::white(), 1);
    EXPECT_EQ(Reds(), (std::vector<float>{0, 0, 0, 0}));

    // With a look the mesh shows shorn and unshorn wool, fully shorn from a red of one half.
    wool->UseLook = true;
    wool->UnpaintedLook = Color(1, 1, 1, 1);
    wool->PaintedLook = Color(1, 0, 0, 1);
    wool->Paint({5, 0, 0}, 1, Color::white(), 0.5f);
    wool->Paint({5.5f, 0, 0}, 1, Color::white(), 0.1f);
    EXPECT_EQ(shown->colors()[0], Color(1, 0, 0, 1));
    EXPECT_NEAR(shown->colors()[1].g, 1 - (0.5f * 0.75f + 0.1f) * 2, 1e-5f);
    EXPECT_EQ(shown->colors()[3], Color(1, 1, 1, 1));
}

TEST_F(PaintableTest, SmoothFillAndRemoveTakeHalfASecondOfRealTimeEvenWhileTheGameIsPaused) {
    Time::SetTimeScale(0);
    wool->SmoothFill(Color::white());
    StepSeconds(0.2);
    float part = Reds()[0];
    EXPECT_GT(part, 0.2f);
    EXPECT_LT(part, 0.8f);
    StepSeconds(0.5);
    EXPECT_EQ(Reds(), (std::vector<float>{1, 1, 1, 1}));
    wool->SmoothRemove(Color::white());
    StepSeconds(0.7);
    EXPECT_EQ(Reds(), (std::vector<float>{0, 0, 0, 0}));
    Time::SetTimeScale(1);
}

class SheepGame : public MiniGameSession {
protected:
    void SetUp() override {
        MiniGameSession::SetUp();
        UnlockPensAndTrees();
        sheep = FirstAnimal("Wool");
        ASSERT_TRUE(sheep && sheep->HasMiniGame());
        WalkUpTo(sheep);
        sheep->StartMiniGame();
        game = GameObject::FindObjectOfType<MiniGameSheep>();
        ASSERT_TRUE(game && game->SheepWoolCutter && game->SheepWoolCutter->Wool());
        cutter = game->SheepWoolCutter.get();
        wool = cutter->Wool();
        StepSeconds(1.6);  // the camera settles
    }
    // A screen point on the wool near an unpainted vertex facing the camera; false when none is left.
    bool Target(Vector2& at) {
        Camera* camera = rig->Camera.get();
        const auto& verts = wool->Vertices();
        const auto& colors = wool->Colors();
        Transform* t = wool->transform();
        for (size_t k = 0; k < verts.size(); ++k) {
            size_t v = (k * 37 + next) % verts.size();
            if (colors[v].r >= 0.5f) continue;
            Vector3 world = t->TransformPoint(verts[v]);
            Vector3 screen = camera->WorldToScreenPoint(world);
            if (screen.z <= 0 || screen.x < 0 || screen.y < 0 || screen.x > Screen::width() || screen.y > Screen::height())
                continue;
            RaycastHit hit;
            if (!Physics::Raycast(camera->ScreenPointToRay(screen), hit, 100, LayerMask::GetMask({"MiniGame"}))) continue;
            if ((hit.point - world).magnitude() > 0.03f) continue;  // hidden behind the fleece
            at = Vector2(screen.x, screen.y);
            next = v + 1;
            return true;
        }
        return false;
    }
    AnimalController* sheep = nullptr;
    Ref<MiniGameSheep> game;
    SheepWoolCutter* cutter = nullptr;
    Paintable* wool = nullptr;
    size_t next = 0;
};

TEST_F(SheepGame, RubbingTheFleeceShearsItAndTheSheepGivesItsWoolOnceEnoughIsShorn) {
    EXPECT_FALSE(sheep->gameObject()->activeSelf());
    EXPECT_FALSE(farmer->VisualRoot->gameObject()->activeSelf());
    EXPECT_TRUE(ui->CloseMiniGameButton->gameObject()->activeInHierarchy());
    int fleeces = Carried("Wool");

    // A finger beside the sheep paints nothing.
    Press({5, 5});
    StepSeconds(0.5);
    Release();
    Step();
    EXPECT_FLOAT_EQ(wool->Completion(), 0);

    // A finger held still on the wool keeps stroking the same few places (the camera's slow circling
    // moves them a little): a place painted again and again counts once.
    Vector2 at;
    ASSERT_TRUE(Target(at));
    Press(at);
    StepSeconds(2.0);
    float still = wool->Completion();
    EXPECT_GT(still, 0);
    EXPECT_LT(still, 0.05f);
    EXPECT_FLOAT_EQ(game->Progress(), still / game->MinProgressToComplete);

    // Rubbing over the fleece: the bar fills towards the share needed and the win comes just past it.
    float shorn = 0;
    for (int frame = 0; frame < 60 * 90 && game; ++frame) {
        if (frame % 6 == 0 && Target(at)) MoveTo(at);
        shorn = cutter->Progress;
        if (game->Progress() >= 1) EXPECT_GT(shorn, 0.59f);
        Step();
    }
    Release();
    ASSERT_FALSE(game) << "still running at a shorn share of " << shorn;
    EXPECT_GT(shorn, 0.6f);
    EXPECT_LT(shorn, 0.7f);
    EXPECT_FALSE(gc->IsInMiniGame);
    EXPECT_TRUE(sheep->gameObject()->activeSelf());
    EXPECT_TRUE(farmer->VisualRoot->gameObject()->activeSelf());
    EXPECT_EQ(Events("MiniGame"),
              (std::vector<std::string>{"MiniGame:Start:SheepShearing", "MiniGame:Completed:SheepShearing"}));
    EXPECT_TRUE(StepUntil([&] { return Carried("Wool") > fleeces; }, 5)) << "the wool reaches the inventory";
}

TEST_F(SheepGame, GivingUpLeavesTheSheepItsWoolAndTheCameraLevel) {
    int fleeces = Carried("Wool");
    ui->CloseMiniGameButton->OnButtonClicked.Invoke();
    Step();
    EXPECT_FALSE(game);
    EXPECT_TRUE(sheep->gameObject()->activeSelf());
    EXPECT_NEAR(rig->xRotation->localEulerAngles().x, 50, 1e-3f);
    StepSeconds(3);
    EXPECT_EQ(Carried("Wool"), fleeces);
    EXPECT_EQ(Events("MiniGame:Closed:"), std::vector<std::string>{"MiniGame:Closed:SheepShearing"});
}

}  // namespace
}  // namespace farm

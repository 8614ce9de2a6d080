// World signs on the HUD: placement over their object through the camera (hidden behind it), the tree's
// ring, the fade-out; the start field's sign as the farmer comes and goes; the merchant's coin sign.

#include <gtest/gtest.h>

#include "characters/PlayerController.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "farm/CropData.h"
#include "tests/ui/HudFixture.h"
#include "ui/FieldSign.h"
#include "ui/TutoManager.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Merchand.h"
#include "world/Parcel.h"
#include "world/Producers.h"

namespace farm {
namespace {

using namespace engine;
using testing::HudSession;

class DestroyCounter : public Component {
public:
    ENGINE_COMPONENT(DestroyCounter)
    static inline int destroyed = 0;
    void OnDestroy() override { ++destroyed; }
};

// The HUD with a camera of the test's own, looking along +z from the origin.
class SignSession : public HudSession {
protected:
    void StartWithCamera() {
        Start();
        GameObject* go = GameObject::Create("GameCamera");
        camera = go->AddComponent<Camera>();
        gc->GameCamera = camera;
    }
    GameObject* Target(const Vector3& at) {
        GameObject* go = GameObject::Create("Target");
        go->transform()->SetPosition(at);
        return go;
    }
    FieldSign* NewSign() {
        GameObject* go = GameObject::Instantiate(ui->Sign.get(), ui->SignRoot.get());
        return go->GetComponent<FieldSign>();
    }
    bool RootShown(FieldSign* s) const { return s->Root->gameObject()->activeSelf(); }
    Vector3 OnScreen(const Vector3& world) const { return camera->WorldToScreenPoint(world); }

    Camera* camera = nullptr;
};

TEST_F(SignSession, ASignBehindTheCameraHidesItsRootAndComesBackInFront) {
    StartWithCamera();
    GameObject* target = Target({1, 0, 10});
    FieldSign* sign = NewSign();
    sign->AnimalOffset = 2;
    sign->Init(target->transform(), ui->CoinSprite);
    Step();
    ASSERT_TRUE(RootShown(sign));
    Vector3 expected = OnScreen({1, 2, 10});
    EXPECT_NEAR(sign->transform()->position().x, expected.x, 0.01f);
    EXPECT_NEAR(sign->transform()->position().y, expected.y, 0.01f);

    // The camera turns away: the sign stays but shows nothing, and shows again once the object is in front.
    target->transform()->SetPosition({1, 0, -10});
    Step();
    EXPECT_FALSE(RootShown(sign));
    target->transform()->SetPosition({-1, 0, 12});
    Step();
    EXPECT_TRUE(RootShown(sign));
    EXPECT_NEAR(sign->transform()->position().x, OnScreen({-1, 2, 12}).x, 0.01f);

    // An object that goes leaves its sign where it was set up.
    Object::Destroy(target);
    Step(2);
    ASSERT_TRUE(sign);
    EXPECT_TRUE(RootShown(sign));
    EXPECT_NEAR(sign->transform()->position().x, OnScreen({1, 2, 10}).x, 0.01f);
}

TEST_F(SignSession, OnlyATreeSignsRingFollowsItsFruit) {
    StartWithCamera();
    GameObject* treeObject = Target({0, 0, 10});
    Tree* tree = treeObject->AddComponent<Tree>();
    tree->Data = CropData::Load("Apple");
    tree->Fruits.emplace_back(GameObject::Create("Fruit"));
    tree->SetFruitsRatio(0.25f);
    FieldSign* treeSign = ui->ShowSign(tree, Target({0, 1, 10})->transform());
    FieldSign* other = NewSign();
    other->Init(Target({2, 0, 10})->transform(), ui->CoinSprite);
    ASSERT_TRUE(treeSign && tree->Data);
    EXPECT_EQ(treeSign->Icon->sprite(), tree->Data->Icon);
    for (float ratio : {0.25f, 0.8f, 0.0f, 1.0f}) {
        tree->SetFruitsRatio(ratio);  // the clock stands still: the share grown is the one checked in
        Step();
        EXPECT_FLOAT_EQ(treeSign->RingFill->fillAmount(), ratio);
        EXPECT_FLOAT_EQ(other->RingFill->fillAmount(), 0);
    }
    // The tree's sign stands over the root it was given, at the tree's height.
    EXPECT_NEAR(treeSign->transform()->position().y, OnScreen({0, 1 + treeSign->TreeYOffset, 10}).y, 0.01f);
}

TEST_F(SignSession, DestroyFadesOnceAndDestroysOnceWhenAskedAgain) {
    StartWithCamera();
    FieldSign* sign = NewSign();
    sign->Init(Target({0, 0, 10})->transform(), ui->CoinSprite);
    sign->gameObject()->AddComponent<DestroyCounter>();
    DestroyCounter::destroyed = 0;
    StepSeconds(0.4);
    ASSERT_FLOAT_EQ(sign->Group->alpha, 1);

    Ref<FieldSign> ref(sign);
    sign->Destroy();
    StepSeconds(0.15);
    float half = sign->Group->alpha;
    EXPECT_GT(half, 0);
    EXPECT_LT(half, 1);
    // Asked again (an owner asks every frame): the fade goes on and ends on time.
    sign->Destroy();
    Step();
    EXPECT_LT(sign->Group->alpha, half);
    StepSeconds(0.2);
    EXPECT_FALSE(ref);
    Step(3);
    EXPECT_EQ(DestroyCounter::destroyed, 1);
}

// The game's scene: the farmer, the camera rig, the HUD and island 0.
class FarmSignSession : public HudSession {
protected:
    void StartFarm() {
        for (const char* prefab : {"Prefabs/CameraRig", "Prefabs/Player"})
            GameObject::Instantiate(Resources::Load<GameObject>(prefab));
        Start();
        farmer = gc->Player.get();
        ASSERT_TRUE(farmer && gc->GameCamera);
        Parcel* start = wc->GetParcelAtIndex(1, -3);
        ASSERT_TRUE(start && start->Field);
        field = start->Field->FindMasterFields().front();
        // The game's view: above and behind the start field, looking down at it.
        auto* camera = GameObject::Create("GameCamera")->AddComponent<Camera>();
        camera->transform()->SetPosition(field->transform()->position() + Vector3(0, 12, -12));
        camera->transform()->SetRotation(Quaternion::Euler(45, 0, 0));
        gc->GameCamera = camera;
    }
    void Teleport(const Vector3& to) {
        farmer->transform()->SetPosition(to);
        Step();
    }
    int SignsShown() const {
        int n = 0;
        for (int i = 0; i < ui->SignRoot->childCount(); ++i)
            if (ui->SignRoot->GetChild(i)->gameObject()->GetComponent<FieldSign>()) ++n;
        return n;
    }

    PlayerController* farmer = nullptr;
    Field* field = nullptr;
};

TEST_F(FarmSignSession, AFieldShowsItsSignToANearFarmerOutsideTheTutorial) {
    StartFarm();
    Vector3 f = field->transform()->position();
    Vector3 near = f + Vector3(-6, 0, 0);
    Teleport(near);
    Step(10);
    ASSERT_TRUE(TutoManager::Instance()->IsInTutorial());
    EXPECT_EQ(field->Sign(), nullptr);
    EXPECT_EQ(SignsShown(), 0);

    // After the tutorial (its manager goes at the end of the frame).
    Object::Destroy(TutoManager::Instance());
    Step(2);
    FieldSign* sign = field->Sign();
    ASSERT_TRUE(sign);
    EXPECT_EQ(sign->Icon->sprite(), field->Crop->Icon);
    EXPECT_EQ(sign->BG->color(), sign->GreenStuffColor);
    EXPECT_TRUE(sign->Root->gameObject()->activeSelf());

    // The farmer steps onto the field, walks away, or goes so far that the field's section sleeps: each
    // time the sign is gone 0.3 s later.
    for (Vector3 to : {f, f + Vector3(8, 0, -12), f + Vector3(40, 0, 0)}) {
        Teleport(near);
        ASSERT_TRUE(field->Sign());
        Ref<FieldSign> shown(field->Sign());
        Teleport(to);
        StepSeconds(0.2);
        EXPECT_TRUE(shown) << to.x;
        StepSeconds(0.15);
        EXPECT_FALSE(shown) << to.x;
        Step(5);
        EXPECT_EQ(field->Sign(), nullptr) << to.x;
        EXPECT_EQ(SignsShown(), 0) << to.x;
        // Back near: a new sign.
        Teleport(near);
        EXPECT_TRUE(field->Sign()) << to.x;
    }
}

// A bought field near the farmer: on its own (corn), or joining the start's wheat, whose sign then moves
// to the far edge of the larger field.
TEST_F(FarmSignSession, ABoughtFieldsSignWaitsForItsCellsToLandOverTheWholeField) {
    StartFarm();
    Object::Destroy(TutoManager::Instance());
    Step(2);
    for (auto [x, z] : {std::pair{0, -2}, std::pair{1, -2}}) {
        Parcel* bought = wc->GetParcelAtIndex(x, z);
        ASSERT_TRUE(bought && bought->IsLocked && bought->Field);
        Teleport({3, 0, -15});
        Ref<FieldSign> before(field->Sign());
        ASSERT_TRUE(before);
        bought->Unlock(false);
        Field* master = nullptr;
        bool landing = false;
        for (int i = 0; i < 300 && !(master && master->Sign() && master->Sign() != before.get()); ++i) {
            Step();
            std::vector<Field*> masters = bought->Field->FindMasterFields();
            master = masters.empty() ? nullptr : masters.front();
            if (master)
                for (FieldCell* c : master->FieldCells) landing = landing || c->transform()->position().y > 0.5f;
        }
        ASSERT_TRUE(master && master->Sign()) << x;
        EXPECT_TRUE(landing) << x;
        FieldSign* sign = master->Sign();
        Step();
        // Made once the cells are on the ground, and standing over the far edge of them there.
        Vector3 edge = FieldSign::FieldSignPoint(*master);
        EXPECT_NEAR(edge.y, 0, 1e-3f) << x;
        Vector3 expected = gc->GameCamera->WorldToScreenPoint(edge + Vector3(0, sign->FieldYOffset, 0));
        EXPECT_NEAR(sign->transform()->position().y, expected.y, 0.5f) << x;
        // The start's wheat keeps its sign beside the new corn; joined, it has a new one in place of the old.
        EXPECT_EQ(static_cast<bool>(before), x == 0) << x;
        EXPECT_EQ(SignsShown(), 2) << x;
    }
}

TEST_F(FarmSignSession, TheMerchantsCoinSignFollowsItAndGoesAtOnce) {
    StartFarm();
    Merchand* merchant = wc->GetParcelAtIndex(2, -3)->Merchant.get();
    ASSERT_TRUE(merchant);
    Object::Destroy(TutoManager::Instance());
    Step(2);
    EXPECT_EQ(merchant->Sign(), nullptr);

    gc->AddToInventory(CropData::Load("Wheat"), 3, false);
    Step();
    FieldSign* sign = merchant->Sign();
    ASSERT_TRUE(sign);
    EXPECT_EQ(sign->transform()->parent(), ui->SignRoot.get());
    EXPECT_EQ(sign->BG->color(), sign->BlueStuffColor);
    EXPECT_EQ(sign->Icon->sprite(), ui->CoinSprite);
    EXPECT_FLOAT_EQ(sign->AnimalOffset, 2.4f);

    Camera* camera = gc->GameCamera.get();
    merchant->transform()->SetPosition(merchant->transform()->position() + Vector3(1, 0, 0));
    Step();
    Vector3 expected = camera->WorldToScreenPoint(merchant->transform()->position() + Vector3(0, 2.4f, 0));
    EXPECT_NEAR(sign->transform()->position().x, expected.x, 0.5f);
    EXPECT_NEAR(sign->transform()->position().y, expected.y, 0.5f);

    Ref<FieldSign> ref(sign);
    merchant->SetSignIsVisible(false);
    Step();
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace farm

/*
 * Exercises physics through the same components and static queries that game code uses. A test
 * builds objects with the Box and Sphere helpers, then either asks Physics directly or runs fixed
 * steps and reads what a Recorder wrote down. Queries must see a change at once, while trigger
 * enters, collisions and body motion need a step. Expected distances follow from sizes and
 * positions, and expected lists check the order as well as the content. Several tests change a
 * global Physics setting or the scene halfway, so later lines depend on earlier ones.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Prefab.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Writes down every trigger and collision callback it gets, with the other side's object name.
class Recorder : public Component {
public:
    ENGINE_COMPONENT(Recorder)
    std::vector<std::string> events;
    // Keeps copies, so a test can look at contacts and relative velocity after the callback has
    // returned.
    std::vector<Collision> collisions;
    void OnTriggerEnter(Collider* o) override { events.push_back("enter " + o->gameObject()->name()); }
    void OnTriggerStay(Collider* o) override { events.push_back("stay " + o->gameObject()->name()); }
    void OnTriggerExit(Collider* o) override { events.push_back("exit " + o->gameObject()->name()); }
    // Collisions use the words hit, touch and part where triggers use enter, stay and exit, so one
    // list can hold both kinds in order of arrival and Count can still tell them apart.
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("hit " + c.gameObject->name());
        collisions.push_back(c);
    }
    void OnCollisionStay(const Collision& c) override { events.push_back("touch " + c.gameObject->name()); }
    void OnCollisionExit(const Collision& c) override { events.push_back("part " + c.gameObject->name()); }

    // Matches the whole text, kind and name together: "stay Wall" does not count an "enter Wall".
    int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

// Keeps the order of its input, so comparing the result also checks how a query sorted its answer.
// The colliders must still be alive, since the name is read from their objects.
std::vector<std::string> Names(const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->gameObject()->name());
    return out;
}
std::vector<std::string> Names(const std::vector<RaycastHit>& hs) {
    std::vector<std::string> out;
    for (const RaycastHit& h : hs) out.push_back(h.collider->gameObject()->name());
    return out;
}

// These are layer numbers, not masks. A query takes a mask, so it needs 1u << GROUND, which is
// 256; passing 8 itself would select layer 3.
const int GROUND = 8;
const int DETECTION = 17;
constexpr float EPS = 1e-3f;

// The builders add no Rigidbody, so their objects are static until a test gives them one. They
// return the object so that a test can go on to add bodies, recorders or parents.
class PhysicsTest : public engine::testing::EngineFixture {
protected:
    // The size holds full edge lengths, not half ones: a default box at z = 8 has its faces at 7.5
    // and 8.5.
    GameObject* Box(const char* name, Vector3 pos, Vector3 size = Vector3::one(), int layer = 0, bool trigger = false) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->SetLayer(layer);
        auto* c = go->AddComponent<BoxCollider>();
        c->SetSize(size);
        c->SetIsTrigger(trigger);
        return go;
    }
    // With the default radius of 0.5 the sphere is as wide as the default box, so two of them
    // touch when their centres are 1 apart.
    GameObject* Sphere(const char* name, Vector3 pos, float radius = 0.5f, int layer = 0, bool trigger = false) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->SetLayer(layer);
        auto* c = go->AddComponent<SphereCollider>();
        c->SetRadius(radius);
        c->SetIsTrigger(trigger);
        return go;
    }
    // One fixed step per frame.
    void Steps(int n) { Step(n, 0.02); }
};

// ---- queries ----

// A row of colliders along +z from the origin at height 1, over a ground slab.
class QueryScene : public PhysicsTest {
protected:
    // Creation order is Ground, Far, Hidden, Trigger, Near, Capsule, which differs from the order
    // along the ray. That lets the tests tell sorting by distance from sorting by creation, so
    // keep it when adding objects here.
    void SetUp() override {
        PhysicsTest::SetUp();
        // The slab is 1 thick around y = -0.5, so its top lies at y = 0, one unit below the row.
        Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, GROUND);
        Box("Far", {0, 1, 8});                        // face at z = 7.5
        Box("Hidden", {0, 1, 3}, Vector3::one(), 2);  // "Ignore Raycast"
        Sphere("Trigger", {0, 1, 5}, 0.5f, 0, true);  // surface at z = 4.5
        Box("Near", {0, 1, 6});                       // face at z = 5.5
        GameObject* cap = GameObject::Create("Capsule");
        cap->transform()->SetPosition({3, 1, 0});
        cap->SetLayer(DETECTION);
        cap->AddComponent<CapsuleCollider>();  // radius 0.5, height 2, along Y
    }
};

TEST_F(QueryScene, RaycastsReportNearestFirstAndHonourLayersAndTriggers) {
    // Runs through the centres of the row, so each distance is the z of the front face or surface.
    Ray forward({0, 1, 0}, {0, 0, 1});
    // Hidden is missing because the default layer mask leaves out its layer. The rest come at 4.5,
    // 5.5 and 7.5.
    EXPECT_EQ(Names(Physics::RaycastAll(forward)), (std::vector<std::string>{"Trigger", "Near", "Far"}));
    EXPECT_EQ(Names(Physics::RaycastAll(forward, Physics::Infinity, Physics::DefaultRaycastLayers,
                                        QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"Near", "Far"}));
    EXPECT_EQ(Names(Physics::RaycastAll(forward, Physics::Infinity, Physics::AllLayers)),
              (std::vector<std::string>{"Hidden", "Trigger", "Near", "Far"}));
    // This global setting decides only for queries that do not say how to treat triggers; the
    // explicit Collide below still finds Trigger. It stays off for the rest of this test, which is
    // why the plain Raycast further down reports Near at 5.5 and not Trigger at 4.5.
    Physics::queriesHitTriggers = false;
    EXPECT_EQ(Names(Physics::RaycastAll(forward)), (std::vector<std::string>{"Near", "Far"}));
    EXPECT_EQ(Names(Physics::RaycastAll(forward, 10, Physics::AllLayers, QueryTriggerInteraction::Collide)),
              (std::vector<std::string>{"Hidden", "Trigger", "Near", "Far"}));
    // The ray ends 0.1 before Near's face at 5.5, and Trigger at 4.5 is left out by the setting
    // above.
    EXPECT_TRUE(Physics::RaycastAll(forward, 5.4f, Physics::DefaultRaycastLayers).empty());

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(forward, hit));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Near");
    EXPECT_NEAR(hit.distance, 5.5f, EPS);
    EXPECT_NEAR(hit.point.z, 5.5f, EPS);
    EXPECT_NEAR(hit.normal.z, -1.0f, EPS);
    // A collider without a body reports its own transform; with a body the hit carries the body's
    // transform instead.
    EXPECT_EQ(hit.transform, hit.collider->transform());

    // Straight down on the ground only, from far above: the endless ray still measures exactly.
    ASSERT_TRUE(Physics::Raycast({2, 500, 2}, Vector3::down(), hit, 1000, 1u << GROUND));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Ground");
    EXPECT_NEAR(hit.distance, 500.0f, EPS);
    EXPECT_NEAR(hit.normal.y, 1.0f, EPS);
    EXPECT_FALSE(Physics::Raycast({2, 500, 2}, Vector3::up(), hit));
    // A zero direction gives no ray to follow and counts as a miss, not an error.
    EXPECT_FALSE(Physics::Raycast({2, 500, 2}, Vector3::zero(), hit));
}

TEST_F(QueryScene, CastsIgnoreCollidersTheyStartIn) {
    RaycastHit hit;
    // From inside "Near" forwards: only "Far".
    ASSERT_TRUE(Physics::Raycast({0, 1, 6}, {0, 0, 1}, hit, Physics::Infinity, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Far");
    // A sphere touching the ground at its start moves along it and finds the box ahead, not the ground.
    ASSERT_TRUE(Physics::SphereCast({0, 0.7f, 0}, 0.8f, {0, 0, 1}, hit, Physics::Infinity,
                                    Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Near");
    // The sphere meets the face when its centre is one radius away: 5.5 - 0.8 = 4.7. Its centre
    // height of 0.7 lies within the box's 0.5 to 1.5, so it meets the flat face and the normal
    // points straight back.
    EXPECT_NEAR(hit.distance, 4.7f, 0.01f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 0.01f);
    EXPECT_NEAR(hit.point.z, 5.5f, 0.01f);
}

TEST_F(QueryScene, SphereCastAllOrdersByDistanceThenCreation) {
    // Two spheres side by side, equally far: creation order breaks the tie.
    Sphere("TieB", {-0.6f, 1, -5}, 0.25f);
    // Made second although its name sorts first, so an order by name would fail the check below.
    Sphere("TieA", {0.6f, 1, -5}, 0.25f);
    // Contact comes when the centres are 1 + 0.25 apart. With 0.6 of that sideways, sqrt(1.5625 -
    // 0.36) is about 1.10 along z, so both are hit after about 3.90.
    auto hits = Physics::SphereCastAll(Ray({0, 1, 0}, {0, 0, -1}), 1.0f, 20);
    ASSERT_EQ(Names(hits), (std::vector<std::string>{"TieB", "TieA"}));
    EXPECT_NEAR(hits[0].distance, hits[1].distance, 1e-4f);
    auto forward = Physics::SphereCastAll(Ray({0, 1, 0}, {0, 0, 1}), 0.25f, 20, Physics::DefaultRaycastLayers,
                                          QueryTriggerInteraction::Ignore);
    EXPECT_EQ(Names(forward), (std::vector<std::string>{"Near", "Far"}));
    // The distance is how far the centre travels, so the radius comes off: 5.5 - 0.25.
    EXPECT_NEAR(forward[0].distance, 5.25f, 0.01f);
}

TEST_F(QueryScene, OverlapsReturnCollidersInCreationOrder) {
    // Around "Near": the trigger, "Near", "Far" and the ground below are inside.
    auto all = Physics::OverlapSphere({0, 1, 6.5f}, 1.6f);
    // Overlaps have no distance to sort by. Near holds the centre of the sphere and still comes
    // last, because it was created last of the four.
    EXPECT_EQ(Names(all), (std::vector<std::string>{"Ground", "Far", "Trigger", "Near"}));
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 1, 6.5f}, 1.6f, Physics::AllLayers, QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"Ground", "Far", "Near"}));
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 1, 6.5f}, 1.6f, ~(1u << GROUND))),
              (std::vector<std::string>{"Far", "Trigger", "Near"}));
    // The ground is 0.2 below this centre and the underside of Near 0.3 above it, both within 0.5.
    // Far is a full unit away.
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0.2f, 6.5f}, 0.5f)), (std::vector<std::string>{"Ground", "Near"}));
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0.2f, 6.5f}, 0.5f, 1u << GROUND)), (std::vector<std::string>{"Ground"}));
    // The capsule's surface is at z = 0.5, a gap of 0.2: a radius of 0.3 bridges it and 0.1 does
    // not.
    EXPECT_EQ(Names(Physics::OverlapSphere({3, 1, 0.7f}, 0.3f)), (std::vector<std::string>{"Capsule"}));
    EXPECT_TRUE(Physics::OverlapSphere({3, 1, 0.7f}, 0.1f).empty());

    std::array<Collider*, 2> two{};
    // Four colliders match, but the buffer holds two. The result is the number written, the rest
    // are dropped, and the ones kept are the first in creation order.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 1, 6.5f}, 1.6f, two), 2);
    EXPECT_EQ(Names(std::vector<Collider*>(two.begin(), two.end())), (std::vector<std::string>{"Ground", "Far"}));

    EXPECT_TRUE(Physics::CheckSphere({3, 1, 0.7f}, 0.3f));
    EXPECT_FALSE(Physics::CheckSphere({3, 1, 0.7f}, 0.3f, ~(1u << DETECTION)));
}

TEST_F(QueryScene, OverlapBoxHonoursOrientationAndCapsuleItsSegment) {
    // A thin box beside the capsule misses it until it is turned towards it.
    Vector3 half(2.0f, 0.1f, 0.1f);
    Vector3 center(3, 1, 2.0f);
    EXPECT_TRUE(Physics::OverlapBox(center, half, Quaternion::identity(), 1u << DETECTION).empty());
    EXPECT_EQ(Names(Physics::OverlapBox(center, half, Quaternion::Euler(0, 90, 0), 1u << DETECTION)),
              (std::vector<std::string>{"Capsule"}));
    // A capsule query from (1,1,0) to (2.4,1,0) with radius 0.2 reaches the capsule at x = 2.5.
    EXPECT_TRUE(Physics::OverlapCapsule({1, 1, 0}, {2.2f, 1, 0}, 0.2f, 1u << DETECTION).empty());
    // The query above ends at 2.2 + 0.2 = 2.4, just short of 2.5; this one reaches 2.6.
    EXPECT_EQ(Names(Physics::OverlapCapsule({1, 1, 0}, {2.4f, 1, 0}, 0.2f, 1u << DETECTION)),
              (std::vector<std::string>{"Capsule"}));
}

TEST_F(QueryScene, QueriesSeeMovesDisablesAndDestructionAtOnce) {
    GameObject* nearBox = GameObject::Find("Near");
    Ray forward({0, 1, 0}, {0, 0, 1});
    RaycastHit hit;
    nearBox->transform()->SetPosition({0, 1, 2});  // no step in between
    ASSERT_TRUE(Physics::Raycast(forward, hit));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Near");
    EXPECT_NEAR(hit.distance, 1.5f, EPS);
    // The centre is an offset in the object's own space. It moves the shape from z = 2 to 3 and
    // its face to 2.5, while the transform stays where it is.
    nearBox->GetComponent<BoxCollider>()->SetCenter({0, 0, 1});
    ASSERT_TRUE(Physics::Raycast(forward, hit));
    EXPECT_NEAR(hit.distance, 2.5f, EPS);

    // Scaling the parent grows the child's shape.
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition({-6, 1, 0});
    GameObject* ball = Sphere("Ball", {-6, 1, 0}, 0.5f);
    // Without a second argument the ball keeps its world position. It then sits exactly on its
    // parent, so scaling the parent grows it without moving it.
    ball->transform()->SetParent(parent->transform());
    EXPECT_TRUE(Physics::OverlapSphere({-6, 1, 1.5f}, 0.2f).empty());
    // The radius grows from 0.5 to 1.5, which brings the surface right to the point of the query;
    // before, it was 1 away.
    parent->transform()->SetLocalScale({3, 3, 3});
    EXPECT_EQ(Names(Physics::OverlapSphere({-6, 1, 1.5f}, 0.2f)), (std::vector<std::string>{"Ball"}));
    EXPECT_NEAR(ball->GetComponent<Collider>()->bounds().extents.x, 1.5f, 0.01f);

    // The casts from here on ignore triggers, because Trigger at 4.5 would otherwise hide Far at
    // 7.5.
    nearBox->GetComponent<Collider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(forward, hit, Physics::Infinity, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Far");
    // Switched on again first, so the next miss is due to the destruction and not to the earlier
    // disabling.
    nearBox->GetComponent<Collider>()->SetEnabled(true);
    Object::DestroyImmediate(nearBox);
    ASSERT_TRUE(Physics::Raycast(forward, hit, Physics::Infinity, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Far");
    // Deactivating the object must take its collider out too. Hidden is still on the line, but the
    // default mask skips it, so nothing is left to hit.
    GameObject::Find("Far")->SetActive(false);
    EXPECT_FALSE(Physics::Raycast(forward, hit, Physics::Infinity, Physics::DefaultRaycastLayers,
                                  QueryTriggerInteraction::Ignore));
}

TEST_F(PhysicsTest, QueriesFollowMovesAnywhereAboveACollider) {
    // A sphere on a leaf below two objects without colliders; only the root and the middle move.
    GameObject* root = GameObject::Create("Root");
    GameObject* mid = GameObject::Create("Mid", root->transform());
    GameObject* leaf = Sphere("Leaf", Vector3::zero(), 0.5f);
    // Passing false keeps the local position instead of the world one, so the leaf sits exactly on
    // the middle object.
    leaf->transform()->SetParent(mid->transform(), false);
    auto at = [](Vector3 p) { return Names(Physics::OverlapSphere(p, 0.1f)); };
    const std::vector<std::string> leafOnly{"Leaf"};
    EXPECT_EQ(at(Vector3::zero()), leafOnly);

    // Two moves before a query, the second while the first is not yet read by anyone.
    root->transform()->SetPosition({10, 0, 0});
    root->transform()->SetPosition({20, 0, 0});
    // If just the first of the two moves had been noticed, the leaf would be found at x = 10 and
    // not at 20.
    EXPECT_TRUE(at(Vector3::zero()).empty());
    EXPECT_EQ(at({20, 0, 0}), leafOnly);
    mid->transform()->SetLocalPosition({0, 5, 0});
    EXPECT_EQ(at({20, 5, 0}), leafOnly);
    root->transform()->SetRotation(Quaternion::Euler(0, 0, 90));  // the middle swings round to -x
    EXPECT_EQ(at({15, 0, 0}), leafOnly);

    // Moved while out of the world: back in at the new place.
    leaf->GetComponent<Collider>()->SetEnabled(false);
    root->transform()->SetPosition({-20, 0, 0});
    leaf->GetComponent<Collider>()->SetEnabled(true);
    // The root still has its quarter turn, so the leaf lies 5 to the left of it: -20 - 5 = -25.
    EXPECT_EQ(at({-25, 0, 0}), leafOnly);
    // Moved into another parent.
    GameObject* cart = GameObject::Create("Cart");
    cart->transform()->SetPosition({0, 0, 30});
    // The local position of zero is kept, so the leaf jumps to the cart. From here the cart's
    // moves must reach it, and the next check shows that they do.
    leaf->transform()->SetParent(cart->transform(), false);
    EXPECT_EQ(at({0, 0, 30}), leafOnly);
    cart->transform()->SetPosition({0, 0, 40});
    EXPECT_EQ(at({0, 0, 40}), leafOnly);
}

TEST_F(PhysicsTest, RayHitsOnEachPrimitive) {
    Sphere("Sphere", {0, 0, 0}, 1.0f);
    // A quarter of a right angle would not do: at 45 degrees the box points an edge along z, half
    // a diagonal or sqrt(2) from its centre.
    Box("Turned", {10, 0, 0}, {2, 2, 2})->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
    GameObject* cap = GameObject::Create("Capsule");
    cap->transform()->SetPosition({20, 0, 0});
    auto* c = cap->AddComponent<CapsuleCollider>();
    // Direction 0 lays the capsule along x. The height includes both round ends, so the straight
    // segment is 3 - 2 * 0.5 = 2 long.
    c->SetDirection(0);
    c->SetHeight(3);  // segment from x = 19 to 21, radius 0.5
    struct Case {
        Vector3 origin, direction;
        const char* name;  // nullptr: no hit
        float distance;
        // Left at zero where it is not checked, as for the ray that meets the turned box right on
        // an edge, where two faces share the point.
        Vector3 normal;
    };
    // The ray comes down at x = 21.2, which is 0.2 past the end of the segment. The round end is
    // sqrt(0.25 - 0.04), about 0.458, high there, so the distance is about 4.542.
    const float capEdge = 5.0f - std::sqrt(0.25f - 0.04f);
    const Case cases[] = {
        {{0, 0, -5}, {0, 0, 1}, "Sphere", 4.0f, {0, 0, -1}},
        {{0, 0.5f, 0}, {0, 0, 1}, nullptr, 0, {}},  // starts inside
        {{10, 0, -5}, {0, 0, 1}, "Turned", 5.0f - std::sqrt(2.0f), {}},
        {{10, 5, 0.5f}, {0, -1, 0}, "Turned", 4.0f, {0, 1, 0}},
        {{20, 5, 0}, {0, -1, 0}, "Capsule", 4.5f, {0, 1, 0}},
        {{26, 0, 0}, {-1, 0, 0}, "Capsule", 4.5f, {1, 0, 0}},
        {{21.2f, 5, 0}, {0, -1, 0}, "Capsule", capEdge, {}},
        {{20, 5, 0.6f}, {0, -1, 0}, nullptr, 0, {}},
        {{20.5f, 0.2f, 0}, {0, 0, 1}, nullptr, 0, {}},  // starts inside
    };
    for (const Case& k : cases) {
        // The cases share the same check lines, so a failure needs the ray's origin to show which
        // one it was.
        SCOPED_TRACE(::testing::Message() << "ray from " << k.origin.x << "," << k.origin.y << "," << k.origin.z);
        RaycastHit hit;
        bool got = Physics::Raycast(k.origin, k.direction, hit, 50);
        ASSERT_EQ(got, k.name != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider->gameObject()->name(), k.name);
        EXPECT_NEAR(hit.distance, k.distance, EPS);
        if (k.normal.sqrMagnitude() > 0) {
            EXPECT_LT((hit.normal - k.normal).magnitude(), EPS);
        }
        // Point and distance must agree: walking that distance along the ray has to lead to the
        // reported point. This works because the directions in the table have length 1.
        EXPECT_LT((hit.point - (k.origin + k.direction * hit.distance)).magnitude(), EPS);
    }
}

TEST_F(PhysicsTest, ClosestPointPerShape) {
    auto* box = Box("Box", {0, 0, 0}, {2, 2, 2})->GetComponent<Collider>();
    box->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
    Vector3 p = box->ClosestPoint({5, 0, 0});
    EXPECT_NEAR(p.x, std::sqrt(2.0f), EPS);  // the turned box's corner points along +x
    EXPECT_NEAR(p.z, 0.0f, EPS);
    Vector3 inside(0.2f, 0.3f, 0.1f);
    // A point inside is its own closest point; it is not pushed out to the surface.
    EXPECT_LT((box->ClosestPoint(inside) - inside).magnitude(), EPS);

    GameObject* capObj = GameObject::Create("Cap");
    auto* cap = capObj->AddComponent<CapsuleCollider>();
    // Direction 2 lays the capsule along z. With its centre at z = 1 and a height of 2 it covers z
    // from 0 to 2, which gives the first answer of 2.
    cap->SetDirection(2);
    cap->SetCenter({0, 0, 1});
    p = cap->ClosestPoint({0, 0, 10});
    EXPECT_NEAR(p.z, 2.0f, EPS);
    // At z = 1.2 the point lies beside the straight part, which runs from 0.5 to 1.5, so z is kept
    // and x stops at the radius.
    p = cap->ClosestPoint({3, 0, 1.2f});
    EXPECT_NEAR(p.x, 0.5f, EPS);
    EXPECT_NEAR(p.z, 1.2f, EPS);
    // Valid directions are 0, 1 and 2, and a refused value leaves the old one in place.
    cap->SetDirection(3);  // refused
    EXPECT_EQ(cap->direction(), 2);
}

TEST_F(PhysicsTest, MeshColliderFromVerticesAndTriangles) {
    GameObject* wall = GameObject::Create("Wall");
    auto* mesh = wall->AddComponent<MeshCollider>();
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 1, -5}, {0, 0, 1}, hit));  // an empty mesh collides with nothing
    // A 4 x 2 wall in the plane z = 0.
    ASSERT_TRUE(mesh->SetMesh({{-2, 0, 0}, {2, 0, 0}, {2, 2, 0}, {-2, 2, 0}}, {0, 1, 2, 0, 2, 3}));
    ASSERT_TRUE(Physics::Raycast({0, 1, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, mesh);
    EXPECT_NEAR(hit.distance, 5.0f, EPS);
    // The centre is 0.3 in front of the wall, so a radius of 0.35 just reaches it near its upper
    // corner.
    EXPECT_EQ(Names(Physics::OverlapSphere({1.5f, 1.9f, 0.3f}, 0.35f)), (std::vector<std::string>{"Wall"}));
    EXPECT_NEAR(mesh->ClosestPoint({1, 1, 3}).z, 0.0f, EPS);

    // Bad lists are refused and the wall stays.
    EXPECT_FALSE(mesh->SetMesh({{0, 0, 0}}, {0, 0}));
    EXPECT_FALSE(mesh->SetMesh({{0, 0, 0}}, {0, 0, 1}));
    EXPECT_EQ(log().Count(LogLevel::Error), 2);
    EXPECT_TRUE(Physics::Raycast({0, 1, -5}, {0, 0, 1}, hit));

    // Convex: the hull fills the inside, so a ray starting inside no longer hits it.
    mesh->SetMesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {-1, 2, -1}, {1, 2, -1}, {1, 2, 1}, {-1, 2, 1}},
                  {0, 1, 2});
    // The list holds just one triangle of the bottom, so the hits around the middle can come only
    // from a hull around all eight vertices.
    mesh->SetConvex(true);
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 1, 0}, 0.1f)), (std::vector<std::string>{"Wall"}));
    EXPECT_NEAR(mesh->ClosestPoint({0, 1, 5}).z, 1.0f, 0.01f);
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit));
}

// ---- triggers and collisions ----

// A wall that grows and shrinks a little every frame (a scale tween): queries see each size, and a probe it
// grows into enters once, stays while they touch and exits once, through the closed form (a sphere) and
// through Bullet's contact pairs (a box).
TEST_F(PhysicsTest, ACollidersSizeFollowsItsScaleEveryFrameAndKeepsItsPairs) {
    for (bool sphereProbe : {true, false}) {
        SCOPED_TRACE(sphereProbe ? "sphere probe" : "box probe");
        GameObject* wall = Box("Wall", {0, 0, 0});
        // Both probes reach from their centre at 1.45 down to x = 1.15, so the same scales touch
        // either of them.
        GameObject* probe = sphereProbe ? Sphere("Probe", {1.45f, 0, 0}, 0.3f, 0, true)
                                        : Box("Probe", {1.45f, 0, 0}, Vector3::one() * 0.6f, 0, true);
        // The probe needs the body, because two colliders without one raise no trigger events.
        probe->AddComponent<Rigidbody>()->SetIsKinematic(true);
        auto* rec = probe->AddComponent<Recorder>();
        Steps(1);
        // Touching while the wall's half width 0.5 s passes 1.15, i.e. for scales above 2.3.
        std::vector<float> scales;
        // Runs from 1.0 up to 3.0 in steps of 0.2. The second loop starts at 9, so the largest
        // scale is used once.
        for (int i = 0; i <= 10; ++i) scales.push_back(1.0f + 0.2f * static_cast<float>(i));
        for (int i = 9; i >= 0; --i) scales.push_back(1.0f + 0.2f * static_cast<float>(i));
        int touching = 0;
        for (float k : scales) {
            wall->transform()->SetLocalScale({k, 1, 1});
            RaycastHit hit;
            // Asked before the step, so the new scale must already count. The wall's left face is
            // at -0.5 k, which leaves 5 - 0.5 k from the start.
            ASSERT_TRUE(Physics::Raycast(Ray({-5, 0, 0}, {1, 0, 0}), hit));
            EXPECT_NEAR(hit.distance, 5 - 0.5f * k, EPS) << k;
            Steps(1);
            touching += 0.5f * k > 1.15f;
        }
        EXPECT_EQ(rec->Count("enter Wall"), 1);
        // The scales 2.4, 2.6, 2.8, 3.0, 2.8, 2.6 and 2.4 touch, which makes 7 steps. The first of
        // them reports the enter, so 6 stays remain.
        EXPECT_EQ(rec->Count("stay Wall"), touching - 1);
        EXPECT_EQ(rec->Count("exit Wall"), 1);
        // Both go before the next round, or the second ray would meet the wall of the first.
        Object::DestroyImmediate(wall);
        Object::DestroyImmediate(probe);
    }
}

TEST_F(PhysicsTest, TriggerEnterStayExitAcrossFixedSteps) {
    Box("Wall", {0, 0, 0});
    GameObject* mover = Sphere("Mover", {-3, 0, 0}, 0.5f, 0, true);
    // One body in the pair is enough for both sides to get events, as the wall's own recorder
    // shows.
    mover->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* rec = mover->AddComponent<Recorder>();
    auto* wallRec = GameObject::Find("Wall")->AddComponent<Recorder>();

    // 0.4 per step: overlapping while |x| < 1, i.e. at x = -0.9, -0.5, -0.1, 0.3, 0.7.
    for (int i = 0; i < 12; ++i) {
        // Step i = 5 is the first inside, at x = -0.9, and i = 10 the first outside, at 1.1. Five
        // overlapping steps give one enter and four stays.
        mover->transform()->SetPosition({-2.9f + 0.4f * static_cast<float>(i), 0, 0});
        Steps(1);
    }
    std::vector<std::string> expected{"enter Wall", "stay Wall", "stay Wall", "stay Wall", "stay Wall", "exit Wall"};
    EXPECT_EQ(rec->events, expected);
    EXPECT_EQ(wallRec->Count("enter Mover"), 1);
    EXPECT_EQ(wallRec->Count("stay Mover"), 4);
    EXPECT_EQ(wallRec->Count("exit Mover"), 1);
    // Several frames without a fixed step add no stays.
    rec->events.clear();
    mover->transform()->SetPosition({0, 0, 0});
    Step(1, 0.02);
    // Three frames of 0.005 make 0.015 seconds, which is less than one fixed step of 0.02, so no
    // physics runs.
    Step(3, 0.005);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"enter Wall"}));
}

TEST_F(PhysicsTest, TriggerExitWhenTheOtherSideIsDisabledOrDestroyed) {
    GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4}, 0, true);
    auto* zoneRec = zone->AddComponent<Recorder>();
    GameObject* a = Sphere("A", {0, 0, 0});
    a->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* b = Sphere("B", {1, 0, 0});
    b->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Steps(1);
    EXPECT_EQ(zoneRec->Count("enter A"), 1);
    EXPECT_EQ(zoneRec->Count("enter B"), 1);

    a->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_EQ(zoneRec->Count("exit A"), 1);  // at once, with the collider still alive
    Object::Destroy(b);
    Steps(1);  // b goes at the end of this frame
    EXPECT_EQ(zoneRec->Count("exit B"), 1);
    // An exit already sent must not be repeated by later steps, whether it came from disabling or
    // from destruction.
    Steps(2);
    EXPECT_EQ(zoneRec->Count("exit A"), 1);
    EXPECT_EQ(zoneRec->Count("exit B"), 1);
    // A was disabled right after the step that reported its enter, so no step saw the pair a
    // second time.
    EXPECT_EQ(zoneRec->Count("stay A"), 0);

    // Back on: a new enter.
    a->GetComponent<Collider>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(zoneRec->Count("enter A"), 2);

    // The zone itself going away tells the one still inside.
    auto* aRec = a->AddComponent<Recorder>();
    zone->SetActive(false);
    EXPECT_EQ(aRec->Count("exit Zone"), 1);
}

// Destroys whatever enters, and turns off a second collider, from inside the callback.
class Crusher : public Component {
public:
    ENGINE_COMPONENT(Crusher)
    Ref<Collider> alsoDisable;
    int entered = 0;
    // Counting comes first because the method leaves by throwing. Each entry therefore adds one to
    // the counter and one logged exception, and the test compares both.
    void OnTriggerEnter(Collider* other) override {
        ++entered;
        if (alsoDisable) alsoDisable->SetEnabled(false);
        Object::DestroyImmediate(other->gameObject());
        throw std::runtime_error("crushed");  // a failing callback is logged, not fatal
    }
};

TEST_F(PhysicsTest, CallbacksMayDestroyAndDisableWhileEventsAreDispatched) {
    GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4}, 0, true);
    auto* crusher = zone->AddComponent<Crusher>();
    auto* rec = zone->AddComponent<Recorder>();
    std::vector<GameObject*> movers;
    for (const char* name : {"A", "B", "C"}) {
        GameObject* m = Sphere(name, {0, 0, 0});
        m->AddComponent<Rigidbody>()->SetIsKinematic(true);
        m->AddComponent<Recorder>();
        movers.push_back(m);
    }
    // C is the last of the three to arrive, so its enter is still waiting when A's callback
    // switches it off.
    crusher->alsoDisable = movers[2]->GetComponent<Collider>();
    Steps(1);
    // A enters first and is crushed, with its exit; C is switched off before its enter went out, so it
    // neither enters nor exits; B still arrives.
    EXPECT_EQ(crusher->entered, 2);
    EXPECT_EQ(rec->Count("exit A"), 1);
    EXPECT_EQ(rec->Count("enter C") + rec->Count("exit C"), 0);
    // A and B are destroyed and C is disabled. Only the zone itself is left, and ignoring triggers
    // leaves it out.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, Physics::AllLayers, QueryTriggerInteraction::Ignore).size(), 0u);
    // The second exception shows that the throw in A's callback did not stop B's from being
    // delivered.
    EXPECT_EQ(log().Count(LogLevel::Exception), 2);
    Steps(2);
    EXPECT_EQ(crusher->entered, 2);
}

TEST_F(PhysicsTest, RigidBodyAddedAndRemovedUnderExistingColliders) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* crate = Box("Crate", {0, 3, 0});
    auto* collider = crate->GetComponent<Collider>();
    Steps(10);
    // Compared exactly, because nothing may write to the position of a collider without a body.
    EXPECT_EQ(crate->transform()->position().y, 3.0f);  // static: stays in the air
    auto* rb = crate->AddComponent<Rigidbody>();
    // A body added later takes over the colliders already on its object.
    EXPECT_EQ(collider->attachedRigidbody(), rb);
    StepSeconds(1.5, 0.02);
    // At rest the centre is half the crate's height above the ground's top at y = 0.
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
    // Removing the body must leave the collider in the world as a static one. The crate then stays
    // where it is put, and the ray finds its top at 3.5, which is 10 - 3.5 = 6.5 below the start.
    Object::DestroyImmediate(rb);
    EXPECT_EQ(collider->attachedRigidbody(), nullptr);
    crate->transform()->SetPosition({0, 3, 0});
    Steps(10);
    EXPECT_EQ(crate->transform()->position().y, 3.0f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider, collider);
    EXPECT_NEAR(hit.distance, 6.5f, EPS);
}

TEST_F(PhysicsTest, SceneReloadEmptiesTheWorld) {
    SceneManager::RegisterScene("Farm", [](Scene&) {
        GameObject* zone = GameObject::Create("Zone");
        auto* c = zone->AddComponent<SphereCollider>();
        c->SetRadius(2);
        c->SetIsTrigger(true);
        zone->AddComponent<Recorder>();
        GameObject* cow = GameObject::Create("Cow");
        cow->AddComponent<Rigidbody>()->SetIsKinematic(true);
        cow->AddComponent<BoxCollider>();
        cow->AddComponent<Recorder>();
    });
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("Farm"));
    // The first step gives the enter and the second the stay that is checked below.
    Steps(2);
    EXPECT_EQ(GameObject::Find("Zone")->GetComponent<Recorder>()->Count("stay Cow"), 1);
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("Farm"));  // the old pair ends with its objects
    // No step has run since the reload, so the old colliders must already be gone; otherwise each
    // name would appear twice.
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.0f)), (std::vector<std::string>{"Zone", "Cow"}));
    Steps(1);
    // A pair remembered from the old scene would show up as a stay here. The new recorder has to
    // start with a plain enter.
    EXPECT_EQ(GameObject::Find("Zone")->GetComponent<Recorder>()->events, (std::vector<std::string>{"enter Cow"}));
}

TEST_F(PhysicsTest, TriggersNeedARigidBodyAndRespectTheLayerMatrix) {
    GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4}, 0, true);
    auto* rec = zone->AddComponent<Recorder>();
    Sphere("Static", {0, 0, 0});  // no rigid body: no trigger events, as two static colliders never meet
    GameObject* body = Sphere("Body", {1, 0, 0}, 0.5f, DETECTION);
    body->AddComponent<Rigidbody>()->SetIsKinematic(true);
    // The setting holds for both orders of the two layers, which is why the next line asks with
    // them swapped.
    Physics::IgnoreLayerCollision(0, DETECTION);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(DETECTION, 0));
    Steps(2);
    EXPECT_TRUE(rec->events.empty());
    // The body has been inside all along, but the pair was never reported, so allowing it gives an
    // enter and not a stay. Static is still silent, having no body.
    Physics::IgnoreLayerCollision(0, DETECTION, false);
    Steps(1);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"enter Body"}));
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndMovePosition) {
    GameObject* zone = Box("Zone", {0, 0, 10}, {2, 2, 2}, 0, true);
    auto* zoneRec = zone->AddComponent<Recorder>();
    GameObject* cart = GameObject::Create("Cart");
    auto* rb = cart->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    // Its collider sits on a child: the child follows the body, and the events reach the body's object.
    GameObject* hull = GameObject::Create("Hull", cart->transform());
    hull->AddComponent<BoxCollider>();
    auto* cartRec = cart->AddComponent<Recorder>();
    EXPECT_EQ(hull->GetComponent<Collider>()->attachedRigidbody(), rb);

    // The zone covers z from 9 to 11, and a hull centred on 9.5 covers 9 to 10, so the step that
    // applies this move also starts the overlap.
    rb->MovePosition({0, 0, 9.5f});
    EXPECT_EQ(cart->transform()->position(), Vector3::zero());  // applied in the next step
    Steps(1);
    EXPECT_EQ(cart->transform()->position(), Vector3(0, 0, 9.5f));
    // The event names the object that holds the collider, which is the child, although the
    // callback on the moving side arrives at the body's object.
    EXPECT_EQ(zoneRec->events, (std::vector<std::string>{"enter Hull"}));
    EXPECT_EQ(cartRec->events, (std::vector<std::string>{"enter Zone"}));

    // Setting the transform moves a kinematic body as well, and the next step picks it up.
    cart->transform()->SetPosition({0, 0, 20});
    Steps(1);
    EXPECT_EQ(cartRec->events.back(), "exit Zone");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 15}, {0, 0, 1}, hit, 10, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject(), hull);
    EXPECT_EQ(hit.rigidbody, rb);
    // The three fields name different things: the collider is on the child, while body and
    // transform belong to the cart.
    EXPECT_EQ(hit.transform, cart->transform());
}

TEST_F(PhysicsTest, DynamicBodyFallsLandsAndReportsTheCollision) {
    GameObject* ground = Box("Ground", {0, -0.5f, 0}, {20, 1, 20}, GROUND);
    auto* groundRec = ground->AddComponent<Recorder>();
    GameObject* ball = Sphere("Ball", {0, 3, 0});
    auto* rb = ball->AddComponent<Rigidbody>();
    // Keeps the ball from rolling, so its rotation can be compared exactly further down.
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto* rec = ball->AddComponent<Recorder>();

    Steps(5);
    float y = ball->transform()->position().y;
    EXPECT_LT(y, 3.0f);
    EXPECT_LT(rb->velocity().y, 0.0f);
    StepSeconds(2.0, 0.02);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(rb->velocity().magnitude(), 0.0f, 0.1f);
    // One hit for the whole landing; the steps spent resting on the ground count as touches.
    ASSERT_EQ(rec->Count("hit Ground"), 1);
    EXPECT_EQ(groundRec->Count("hit Ball"), 1);
    const Collision& c = rec->collisions.front();
    EXPECT_EQ(c.collider, ground->GetComponent<Collider>());
    // The ground has no Rigidbody, so the field is null and callers must check it before use.
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_GT(c.relativeVelocity.y, 1.0f);  // the ground comes up at the falling ball
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 0.01f);  // from the ground towards the ball
    // Contacts are seen from the receiver's side, so this collider is the ball's own.
    EXPECT_EQ(c.contacts[0].thisCollider, ball->GetComponent<Collider>());
    EXPECT_GT(rec->Count("touch Ground"), 10);
    EXPECT_EQ(ball->transform()->rotation(), Quaternion::identity());

    // Lifted by its transform: a teleport, then it leaves the ground.
    ball->transform()->SetPosition({0, 5, 0});
    Steps(1);
    EXPECT_EQ(rec->Count("part Ground"), 1);
    // One step of falling from rest is far less than 0.1, so the body must have started again from
    // the new place.
    EXPECT_GT(ball->transform()->position().y, 4.9f);

    // No gravity: it keeps the velocity it is given.
    rb->SetUseGravity(false);
    // This also replaces the downward speed left from the step above. 50 steps of 0.02 at speed 1
    // then give x = 1.
    rb->SetVelocity({1, 0, 0});
    Steps(50);
    EXPECT_NEAR(ball->transform()->position().x, 1.0f, 0.02f);
    EXPECT_NEAR(ball->transform()->position().y, rb->position().y, EPS);

    // Kinematic again: it stops where it is and no longer falls.
    rb->SetUseGravity(true);
    rb->SetIsKinematic(true);
    Vector3 held = ball->transform()->position();
    Steps(10);
    EXPECT_EQ(ball->transform()->position(), held);
    EXPECT_EQ(rb->velocity(), Vector3::zero());
}

TEST_F(PhysicsTest, DynamicBodyCollidersOnChildrenAndMovePosition) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    Box("Wall", {3, 1, 0}, {1, 2, 4});
    GameObject* farmer = GameObject::Create("Farmer");
    farmer->transform()->SetPosition({0, 0.5f, 0});
    auto* rb = farmer->AddComponent<Rigidbody>();
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    GameObject* skin = GameObject::Create("Skin", farmer->transform());
    // The farmer stands at 0.5 and the child 0.5 above that, so the capsule of height 2 covers y
    // from 0 to 2 and just stands on the ground.
    skin->transform()->SetLocalPosition({0, 0.5f, 0});
    skin->AddComponent<CapsuleCollider>()->SetRadius(0.4f);
    auto* rec = farmer->AddComponent<Recorder>();

    // Walk into the wall with physics moves (placements, as for any dynamic body): the contacts keep it
    // from passing through; centre at 2.1 when just touching.
    for (int i = 0; i < 100; ++i) {
        // Each move starts from the current position, so steps lost against the wall do not add up
        // to a target behind it. Unhindered, 100 of them would lead to x = 5.
        rb->MovePosition(farmer->transform()->position() + Vector3(0.05f, 0, 0));
        Steps(1);
    }
    EXPECT_LT(farmer->transform()->position().x, 2.5f);
    EXPECT_GT(farmer->transform()->position().x, 1.8f);
    // At least one, because being pushed out of the wall can end the contact and the next move can
    // start a new one.
    EXPECT_GE(rec->Count("hit Wall"), 1);
    RaycastHit hit;
    // Shows that the child's collider came along with the body, and that hits on it still name the
    // farmer's body.
    ASSERT_TRUE(Physics::Raycast({farmer->transform()->position().x, 1, -5}, {0, 0, 1}, hit, 20, Physics::AllLayers));
    EXPECT_EQ(hit.collider->gameObject(), skin);
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_EQ(Names(Physics::OverlapSphere(farmer->transform()->position() + Vector3(0, 1, 0), 0.1f)),
              (std::vector<std::string>{"Skin"}));
}

TEST_F(PhysicsTest, JointHoldsTheBodyAlongLockedAxes) {
    GameObject* lamp = Box("Lamp", {0, 5, 0});
    auto* rb = lamp->AddComponent<Rigidbody>();
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto* joint = lamp->AddComponent<ConfigurableJoint>();
    // The x axis is not set and is expected to be free, so the three axes show three different
    // motions.
    joint->SetYMotion(ConfigurableJointMotion::Locked);
    joint->SetZMotion(ConfigurableJointMotion::Limited);
    joint->SetLinearLimit(0.5f);
    rb->SetVelocity({1, 0, 2});
    StepSeconds(1.0, 0.02);
    Vector3 p = lamp->transform()->position();
    EXPECT_NEAR(p.y, 5.0f, 0.02f);  // held up against gravity
    EXPECT_GT(p.x, 0.8f);           // free along x
    // At a speed of 2 the lamp would be 2 away after a second; the limit of 0.5 holds it.
    EXPECT_LT(p.z, 0.55f);          // stopped at the limit along z
    EXPECT_GT(p.z, 0.4f);

    // All free: it falls. A body rebuild (a new collider) keeps the joint's anchor.
    joint->SetYMotion(ConfigurableJointMotion::Free);
    StepSeconds(0.5, 0.02);
    EXPECT_LT(lamp->transform()->position().y, 4.0f);
    joint->SetYMotion(ConfigurableJointMotion::Limited);
    joint->SetLinearLimit(2.0f);
    GameObject* shade = GameObject::Create("Shade", lamp->transform());
    shade->AddComponent<SphereCollider>();
    // Takes away the speed gained in the fall, so the lamp settles at the limit more gently.
    rb->SetVelocity(Vector3::zero());
    StepSeconds(2.0, 0.02);
    // The limit is measured from the first anchor: 5 - 2 = 3. If adding the shade had set a new
    // anchor, with the lamp already below 4, it would hang below 2.
    EXPECT_NEAR(lamp->transform()->position().y, 3.0f, 0.05f);  // hangs at the anchor's limit
}

TEST_F(PhysicsTest, CollidersAndBodiesComeFromPrefabs) {
    GameObject* prefab = PrefabLoader::BuildFromText(R"({
        "name": "Dock", "layer": "Interaction",
        "components": [
            {"type": "BoxCollider", "fields": {"size": [4, 1, 2], "center": [0, 0.5, 0], "isTrigger": true}},
            {"type": "Rigidbody", "fields": {"isKinematic": true, "constraints": "FreezeRotation"}}],
        "children": [{"name": "Post", "transform": {"position": [3, 0, 0]},
                      "components": [{"type": "CapsuleCollider", "fields": {"radius": 0.2, "direction": 2}}]}]
    })",
                                                     "Dock.json");
    ASSERT_NE(prefab, nullptr);
    EXPECT_TRUE(Physics::OverlapSphere({0, 0.5f, 0}, 0.1f).empty());  // templates are not in the world
    GameObject* dock = GameObject::Instantiate(prefab, Vector3(10, 0, 0), Quaternion::identity());
    auto* rb = dock->GetComponent<Rigidbody>();
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_EQ(rb->constraints(), RigidbodyConstraints::FreezeRotation);
    // The copy's box covers x from 8 to 12, y from 0 to 1 and z from -1 to 1. A tiny sphere near
    // its upper corner finds it only if size, centre and layer were all read from the text.
    EXPECT_EQ(Names(Physics::OverlapSphere({11.9f, 1, 0.9f}, 0.05f, 1u << LayerMask::NameToLayer("Interaction"))),
              (std::vector<std::string>{"Dock(Clone)"}));
    auto* post = dock->transform()->Find("Post")->GetComponent<CapsuleCollider>();
    EXPECT_EQ(post->direction(), 2);
    // The body is on the parent, so the child's collider has to look upwards for it, inside the
    // copy.
    EXPECT_EQ(post->attachedRigidbody(), rb);
}

TEST_F(PhysicsTest, InstantiatedCollidersAreNewColliders) {
    GameObject* original = Sphere("Coin", {0, 0, 0}, 0.5f, 0, true);
    original->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* copy = GameObject::Instantiate(original, Vector3(5, 0, 0), Quaternion::identity());
    auto* c0 = original->GetComponent<SphereCollider>();
    auto* c1 = copy->GetComponent<SphereCollider>();
    EXPECT_TRUE(c1->isTrigger());
    // The creation number is given out anew and not copied. Query results are sorted by creation,
    // so two equal numbers would leave their order open.
    EXPECT_GT(c1->creationOrder(), c0->creationOrder());
    // The copy must belong to its own body; a link to the original's would tie the two coins
    // together.
    EXPECT_EQ(c1->attachedRigidbody(), copy->GetComponent<Rigidbody>());
    EXPECT_EQ(Names(Physics::OverlapSphere({5, 0, 0}, 0.1f)), (std::vector<std::string>{"Coin(Clone)"}));
}

}  // namespace

/*
 * Checks how opaque items are ordered for drawing, when hidden faces may be culled, and when a
 * kept shadow map is reused. The ordering tests build DrawItems through one helper, sort pointers
 * to them and compare addresses, so both equal states and equal depths can be told apart. The
 * culling and shadow tests feed tables of cases to pure functions, with a label or the inputs
 * printed on failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/DrawOrder.h"
#include "engine/render/ShadowKeep.h"

namespace engine::detail {
namespace {

// Seen from the origin looking down -z (the identity view): depth is -z.
const Matrix4x4 VIEW = Matrix4x4::identity();

// The item holds a bare pointer, so the caller's shared_ptr has to outlive it. Scale is applied
// before the translation, which leaves the centre at the given position whatever the scale.
DrawItem Item(const std::shared_ptr<Mesh>& mesh, Vector3 at, Vector3 scale = Vector3::one(),
              ShaderKind shader = ShaderKind::Lit) {
    DrawItem it;
    it.mesh = mesh.get();
    it.model = Matrix4x4::Translate(at) * Matrix4x4::Scale(scale);
    it.shader = shader;
    return it;
}

TEST(DrawOrderTest, CallsAndTheirInstancesGoFrontToBackWithTheSeaLast) {
    auto cube = Mesh::Primitive(PrimitiveType::Cube), sphere = Mesh::Primitive(PrimitiveType::Sphere),
         plane = Mesh::Primitive(PrimitiveType::Plane);
    // A sea under everything: its centre is nearer than the far cube's, but it covers the whole view.
    std::vector<DrawItem> scene = {
        Item(plane, {0, -1, -10}, {20, 1, 20}), Item(cube, {0, 0, -12}), Item(sphere, {0, 0, -6}),
        Item(cube, {0, 0, -4}),  Item(cube, {1, 0, -8}, Vector3::one(), ShaderKind::VertexColor),
        Item(cube, {0, 0, -8}),
    };
    // Sorting pointers leaves the scene vector in place, so the expected order can be written as
    // addresses into it.
    std::vector<const DrawItem*> items;
    for (const DrawItem& it : scene) items.push_back(&it);
    SortOpaque(items, VIEW);

    // State outranks the depth of a single item: the lit cubes at 4, 8 and 12 stay together, so
    // the one at 12 precedes the sphere at 6. The groups follow their nearest members, 4, 6 and 8,
    // with the sea last.
    std::vector<const DrawItem*> expected = {&scene[3], &scene[5], &scene[1], &scene[2], &scene[4], &scene[0]};
    EXPECT_EQ(items, expected);
    // Each state is one run, so one instanced call each.
    int runs = 1;
    // Counts one more run at each change of state: three lit cubes, the sphere, the
    // vertex-coloured cube and the plane make 4.
    for (size_t i = 1; i < items.size(); ++i) runs += SameDrawState(*items[i - 1], *items[i]) ? 0 : 1;
    EXPECT_EQ(runs, 4);
}

TEST(DrawOrderTest, StateAndDepthDecideTheOrder) {
    auto cube = Mesh::Primitive(PrimitiveType::Cube), sphere = Mesh::Primitive(PrimitiveType::Sphere);
    Texture2D* texture = reinterpret_cast<Texture2D*>(0x10);  // compared, never read
    DrawItem a = Item(cube, {0, 0, -5}), b = Item(cube, {3, 0, -5});
    EXPECT_TRUE(SameDrawState(a, b));
    DrawItem c = a;
    c.texture = texture;
    EXPECT_FALSE(SameDrawState(a, c));
    EXPECT_FALSE(SameDrawState(a, Item(sphere, {0, 0, -5})));
    EXPECT_FALSE(SameDrawState(a, Item(cube, {0, 0, -5}, Vector3::one(), ShaderKind::Unlit)));

    // The far side of the box: the centre's depth and the half diagonal.
    EXPECT_NEAR(FarDepth(a, VIEW), 5.0f + std::sqrt(0.75f), 1e-4f);
    // Scaled by 2, the unit cube has half sides of 1, so its half diagonal is sqrt(1 + 1 + 1).
    // Unscaled it is sqrt(3 * 0.25), the sqrt(0.75) above.
    EXPECT_NEAR(FarDepth(Item(cube, {0, 0, -5}, {2, 2, 2}), VIEW), 5.0f + std::sqrt(3.0f), 1e-4f);

    // Items of equal depth keep the order they came in.
    std::vector<const DrawItem*> same = {&b, &a};
    // The two differ only in x, which changes neither state nor depth, so a sort that is not
    // stable could swap them.
    SortOpaque(same, VIEW);
    EXPECT_EQ(same[0], &b);
    EXPECT_EQ(same[1], &a);
}

TEST(DrawOrderTest, OnlyUnmirroredClosedPrimitivesHaveTheirHiddenFacesCulled) {
    // Same geometry as the shared cube but another Mesh object, so the false expected below shows
    // that matching shape is not enough.
    auto copy = std::make_shared<Mesh>(*Mesh::Primitive(PrimitiveType::Cube));  // may be changed at will
    struct Case {
        std::shared_ptr<Mesh> mesh;
        Vector3 scale;
        bool culled;
        const char* what;
    };
    // A scale of {-1, 1, 1} has determinant -1 and reverses the winding, so culling would drop the
    // visible faces. {1, 0, 1} has determinant 0 and leaves no inside to hide.
    const Case cases[] = {
        {Mesh::Primitive(PrimitiveType::Cube), {1, 2, 3}, true, "cube"},
        {Mesh::Primitive(PrimitiveType::Sphere), {1, 1, 1}, true, "sphere"},
        {Mesh::Primitive(PrimitiveType::Capsule), {2, 2, 2}, true, "capsule"},
        {Mesh::Primitive(PrimitiveType::Cube), {-1, 1, 1}, false, "mirrored cube"},
        {Mesh::Primitive(PrimitiveType::Sphere), {1, 0, 1}, false, "flattened to nothing"},
        {Mesh::Primitive(PrimitiveType::Plane), {1, 1, 1}, false, "plane: open"},
        {Mesh::Primitive(PrimitiveType::Quad), {1, 1, 1}, false, "quad: open"},
        {Mesh::Primitive(PrimitiveType::Cylinder), {1, 1, 1}, false, "cylinder"},
        {copy, {1, 1, 1}, false, "a copy of the cube"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HiddenFacesCullable(Item(c.mesh, {0, 0, -5}, c.scale)), c.culled) << c.what;
}

TEST(ShadowKeepTest, WhatIsKeptAndWhenTheKeptMapIsDrawnAgain) {
    using namespace ShadowKeep;
    struct KeepCase {
        int frames;
        Vector3 size;
        bool kept;
    };
    const float texel = 0.1f;
    // Both limits are inclusive: exactly STILL_FRAMES and a largest side of exactly one texel are
    // kept.
    const KeepCase keeps[] = {
        {STILL_FRAMES - 1, {1, 1, 1}, false},      // not still for long enough
        {STILL_FRAMES, {1, 1, 1}, true},           //
        {1000, {0.01f, 0.01f, 0.01f}, false},      // a speck waiting to grow in
        {1000, {0.01f, 0.5f, 0.01f}, true},        // its largest side counts
        {STILL_FRAMES, {0.1f, 0.1f, 0.1f}, true},  // a texel wide
    };
    for (const KeepCase& k : keeps)
        EXPECT_EQ(Keeps(k.frames, k.size, texel), k.kept) << k.frames << " " << k.size.x << " " << k.size.y;

    struct RedrawCase {
        bool valid, keptChanged, settled;
        int since;
        bool redraw;
        const char* why;
    };
    // Age alone redraws nothing, as the first case shows at 1000 frames. Only settled casters wait
    // for STILL_FRAMES; an invalid map or a changed caster redraws even at 0.
    const RedrawCase redraws[] = {
        {true, false, false, 1000, false, "nothing changed"},
        {false, false, false, 0, true, "nothing valid kept"},
        {true, true, false, 0, true, "a kept caster moved or went: at once"},
        {true, false, true, STILL_FRAMES - 1, false, "settled casters wait"},
        {true, false, true, STILL_FRAMES, true, "settled casters join"},
    };
    for (const RedrawCase& r : redraws) EXPECT_EQ(Redraw(r.valid, r.keptChanged, r.settled, r.since), r.redraw) << r.why;
}

}  // namespace
}  // namespace engine::detail

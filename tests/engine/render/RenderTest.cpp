/*
 * Exercises meshes, materials, renderers, particles, lines, sprites, textures, screenshots and
 * value tweens without opening a window. Tests that need scene objects use the engine fixture,
 * which supplies a data folder, a captured log and stepped time; the plain mesh tests do without
 * it. Results are read back from the objects on the CPU side, so sizes, bounds and pixels stand in
 * for what would be drawn. Sharing is tested by pointer equality and by changing one user, then
 * looking at the others.
 */
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTweens.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/services/Files.h"
#include "engine/time/Time.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Compares axis by axis, so a failure shows which axis is off. It does not stop the test.
void ExpectNear(Vector3 a, Vector3 b, float tol, const std::string& what = {}) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

using RenderTest = testing::EngineFixture;

TEST(MeshTest, PrimitivesHaveTheUsualSizesAndOutwardWinding) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
    };
    // Plane and Quad are flat, so one side of their size is 0: the plane lies in xz and the quad
    // in xy.
    const Case cases[] = {
        {PrimitiveType::Cube, {1, 1, 1}},    {PrimitiveType::Sphere, {1, 1, 1}},  {PrimitiveType::Cylinder, {1, 2, 1}},
        {PrimitiveType::Capsule, {1, 2, 1}}, {PrimitiveType::Plane, {10, 0, 10}}, {PrimitiveType::Quad, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        auto mesh = Mesh::Primitive(c.type);
        std::string what = mesh->name();
        EXPECT_EQ(Mesh::Primitive(c.type), mesh) << "made once and shared";
        ExpectNear(mesh->bounds().size(), c.size, 1e-3f, what);
        ExpectNear(mesh->bounds().center, Vector3::zero(), 1e-3f, what);
        // An ASSERT, because the loop below indexes the normals by vertex number and a shorter
        // list would be read past its end.
        ASSERT_EQ(mesh->normals().size(), mesh->vertices().size()) << what;
        // Every triangle winds so that its face normal points the way its authored normals do, so
        // RecalculateNormals on meshes built the same way gives outward normals.
        const auto& v = mesh->vertices();
        const auto& n = mesh->normals();
        const auto& t = mesh->triangles();
        int disagree = 0;
        for (size_t i = 0; i < t.size(); i += 3) {
            // The cross product of two edges points to the side from which the winding is seen as
            // outward; swapping two indices would flip it.
            Vector3 face = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            if (face.sqrMagnitude() < 1e-12f) continue;  // the poles' slivers
            // Summing the three vertex normals gives the average direction without dividing, since
            // only the sign matters. Zero counts as disagreement too.
            if (Vector3::Dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) <= 0) ++disagree;
        }
        EXPECT_EQ(disagree, 0) << what;
    }
}

TEST(MeshTest, RuntimeMeshKeepsItsDataAndRefusesBadTriangles) {
    Mesh m("wool");
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 2}});
    m.SetColors({Color::white(), Color::red(), Color::white(), Color::white()});
    m.SetTriangles({0, 1, 2, 0, 2, 3});
    // Taken after the valid triangles are set, so the check below shows that a refused list does
    // not count as a change.
    uint64_t v = m.version();
    EXPECT_EQ(m.vertexCount(), 4);
    EXPECT_EQ(m.colors()[1], Color::red());
    // The corner is put together from different vertices: x and y reach 1 and z reaches 2, though
    // no single vertex is at (1, 1, 2).
    ExpectNear(m.bounds().max(), {1, 1, 2}, 1e-6f);
    // Three ways to be bad: a length that is not a multiple of 3, index 4 when four vertices allow
    // only 0 to 3, and a negative index.
    for (const std::vector<int>& bad : {std::vector<int>{0, 1}, std::vector<int>{0, 1, 4}, std::vector<int>{0, -1, 2}})
        EXPECT_THROW(m.SetTriangles(bad), std::invalid_argument);
    EXPECT_EQ(m.triangles().size(), 6u) << "a refused list leaves the old one";
    EXPECT_EQ(m.version(), v);
    // A copy, since auto drops any reference. Editing it leaves the mesh alone until SetColors
    // hands it back, which is what raises the version.
    auto colors = m.colors();
    colors[1] = Color::blue();
    m.SetColors(colors);
    EXPECT_GT(m.version(), v) << "changes reach the GPU copy";
    Mesh copy(m);
    EXPECT_NE(copy.id(), m.id());
    EXPECT_EQ(copy.colors()[1], Color::blue());
}

TEST_F(RenderTest, MeshFilterGivesEachObjectItsOwnMeshOnRequest) {
    GameObject* a = CreatePrimitive(PrimitiveType::Cube, "A");
    GameObject* b = CreatePrimitive(PrimitiveType::Cube, "B");
    auto* fa = a->GetComponent<MeshFilter>();
    auto* fb = b->GetComponent<MeshFilter>();
    EXPECT_EQ(fa->sharedMesh(), fb->sharedMesh());
    // Asking for mesh() rather than sharedMesh() gives this filter a mesh of its own; later calls
    // return the same one, so edits add up.
    auto own = fa->mesh();
    EXPECT_NE(own, Mesh::Primitive(PrimitiveType::Cube));
    EXPECT_EQ(fa->mesh(), own) << "made once";
    std::vector<Color> colors(own->vertexCount(), Color::red());
    own->SetColors(colors);
    EXPECT_TRUE(Mesh::Primitive(PrimitiveType::Cube)->colors().empty()) << "the shared cube is untouched";

    // Cloned after A got its own mesh, so this catches a clone that would go on writing into A's
    // copy. The first colour stays red although the clone paints its mesh green.
    GameObject* clone = GameObject::Instantiate(a);
    auto* fc = clone->GetComponent<MeshFilter>();
    fc->mesh()->SetColors(std::vector<Color>(own->vertexCount(), Color::green()));
    EXPECT_EQ(own->colors()[0], Color::red()) << "the clone's changes stay in the clone";
    EXPECT_EQ(fb->sharedMesh(), Mesh::Primitive(PrimitiveType::Cube));
}

TEST_F(RenderTest, SharedMaterialRecoloursEveryUserAndMaterialCopiesOnce) {
    auto shared = Material::Create(ShaderKind::Lit, Color::white());
    MeshRenderer* r[3];
    // A reference to the array slot, so the assignment fills r itself.
    for (auto& x : r) {
        x = CreatePrimitive(PrimitiveType::Sphere)->GetComponent<MeshRenderer>();
        x->SetSharedMaterial(shared);
    }
    // Changed after the renderers were given the material, so they see red only if they hold the
    // material itself and not a copy.
    shared->SetColor("_Color", Color::red());
    shared->SetFloat("_ExtrusionZ", 0.005f);
    for (auto* x : r) EXPECT_EQ(x->sharedMaterial()->color(), Color::red());

    // From this call on r[0] draws with its own copy, while r[1] and r[2] keep the shared one. The
    // copy also takes over the float set above.
    const auto& own = r[0]->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(r[0]->material(), own) << "one copy per renderer";
    EXPECT_FLOAT_EQ(own->GetFloat("_ExtrusionZ"), 0.005f) << "the copy starts equal";
    own->SetColor(Color::blue());
    EXPECT_EQ(shared->color(), Color::red());
    EXPECT_EQ(r[1]->sharedMaterial()->color(), Color::red());

    EXPECT_TRUE(shared->HasProperty("_Color"));
    EXPECT_TRUE(shared->HasProperty("_ExtrusionZ"));
    EXPECT_FALSE(shared->HasProperty("_FoamLine"));
    // Reading a property that was never set is allowed: floats read 0 and colours read clear.
    // HasProperty is what tells "unset" from a stored zero.
    EXPECT_EQ(shared->GetFloat("_FoamLine"), 0.0f);
    EXPECT_EQ(shared->GetColor("_ClearColor"), Color::clear());

    // A property block overrides one renderer without a material copy.
    MaterialPropertyBlock block;
    r[2]->GetPropertyBlock(block);
    EXPECT_TRUE(block.isEmpty());
    block.SetColor("_Color", Color::green());
    r[2]->SetPropertyBlock(block);
    // Read into a second block, so the colour has to come from the renderer and not from the block
    // that was filled here.
    MaterialPropertyBlock back;
    r[2]->GetPropertyBlock(back);
    EXPECT_EQ(back.GetColor("_Color"), Color::green());
    EXPECT_EQ(r[2]->sharedMaterial(), shared);
    EXPECT_EQ(shared->color(), Color::red());
}

TEST_F(RenderTest, EnabledRenderersKeepTheirEnablingOrderThroughSwitchesAndDestruction) {
    // Joins the names in list order, so one string checks both who is enabled and in what order.
    // Each call also reads the list, which matters for the loop below.
    auto names = [] {
        std::string out;
        for (const Renderer* r : Renderer::enabledRenderers()) out += r->gameObject()->name();
        return out;
    };
    GameObject* a = CreatePrimitive(PrimitiveType::Cube, "A");
    GameObject* b = CreatePrimitive(PrimitiveType::Cube, "B");
    GameObject* c = CreatePrimitive(PrimitiveType::Cube, "C");
    EXPECT_EQ(names(), "ABC");
    b->SetActive(false);
    EXPECT_EQ(names(), "AC");
    b->SetActive(true);  // back at the end, once
    // Already enabled at this point, so this call must not add a second entry for B.
    b->GetComponent<MeshRenderer>()->SetEnabled(true);
    EXPECT_EQ(names(), "ACB");
    Object::DestroyImmediate(a);
    c->GetComponent<MeshRenderer>()->SetEnabled(false);
    EXPECT_EQ(names(), "B");
    // Switched on and off many times without the list being read, it holds each renderer once.
    for (int i = 0; i < 1000; ++i) {
        // The last pass has i = 999, which is odd, so C ends inactive. Its component is enabled
        // throughout, but an inactive object keeps it out of the list.
        c->SetActive(i % 2 == 0);
        c->GetComponent<MeshRenderer>()->SetEnabled(true);
    }
    EXPECT_EQ(names(), "B");
    c->SetActive(true);
    EXPECT_EQ(names(), "BC");
    Object::DestroyImmediate(b);
    Object::DestroyImmediate(c);
    EXPECT_EQ(names(), "");
}

TEST_F(RenderTest, RendererBoundsFollowTheTransform) {
    GameObject* go = CreatePrimitive(PrimitiveType::Cylinder);
    go->transform()->SetPosition({3, 1, 0});
    // A cylinder is 1 x 2 x 1, so this scale makes it 2 x 2 x 2 with extents of 1 on each axis.
    go->transform()->SetLocalScale({2, 1, 2});
    auto* r = go->GetComponent<MeshRenderer>();
    ExpectNear(r->bounds().center, {3, 1, 0}, 1e-4f);
    ExpectNear(r->bounds().extents, {1, 1, 1}, 1e-4f);
    go->transform()->SetEulerAngles({0, 0, 90});  // lying on its side
    ExpectNear(r->bounds().extents, {1, 1, 1}, 1e-4f);
    // The earlier box was as wide as it was high, so turning it showed nothing. Now the local
    // extents are (0.5, 3, 0.5), and 90 degrees about z moves the 3 from y to x.
    go->transform()->SetLocalScale({1, 3, 1});
    ExpectNear(r->bounds().extents, {3, 0.5f, 0.5f}, 1e-4f);
}

TEST_F(RenderTest, ParticleSystemEmitsByRateAndBurstsAndPlaysOut) {
    GameObject* go = GameObject::Create("Dust");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->SetRandomSeed(7);
    EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
    // The system began playing when it was added, so it is stopped before its settings change and
    // Play() then starts a new cycle with them.
    ps->Stop(true);
    ps->rateOverTime = 10;
    ps->bursts = {{0.5f, 5}};
    ps->startLifetime = 2;
    ps->duration = 1;
    ps->looping = false;
    ps->Play();
    // 10 * 1 + 5 = 15, and none has died yet because each lives for 2 seconds.
    StepSeconds(1.0, 0.02);
    EXPECT_EQ(ps->particleCount(), 15) << "10 per second for one second plus the burst";
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting()) << "a one-shot cycle is over";
    // The last particles are born near second 1 and die near second 3; the clock now reaches 3.1.
    StepSeconds(2.1, 0.02);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying()) << "done once the last particle dies";

    ps->looping = true;
    // Three seconds at 10 per second would give 30 even without the bursts. With a lifetime of 10
    // none dies to make room, so the count must stay at 12.
    ps->maxParticles = 12;
    ps->startLifetime = 10;
    ps->Play();
    StepSeconds(3.0, 0.02);
    EXPECT_EQ(ps->particleCount(), 12) << "capped";
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 12) << "stopping lets live particles play out";
    ps->Pause();  // not playing: no effect
    // Longer than the lifetime of 10 seconds. Had the Pause above taken hold, the twelve would
    // stand still and the count would not fall to 0.
    StepSeconds(10.1, 0.05);
    EXPECT_EQ(ps->particleCount(), 0);

    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 3) << "emit works on a stopped system";
}

TEST_F(RenderTest, ParticlesMoveOnTheScaledClockUnderGravityAndPause) {
    GameObject* go = GameObject::Create("Seeds");
    go->transform()->SetPosition({0, 5, 0});
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->Stop(true);
    // In world space the particle's position includes the object's height of 5, which the expected
    // fall below starts from.
    ps->simulationSpace = ParticleSimulationSpace::World;
    // With no start speed and no spread around the emitter, gravity is the only thing that moves
    // the particle.
    ps->startSpeed = 0;
    ps->shapeRadius = 0;
    ps->gravityModifier = 1;
    ps->startLifetime = 10;
    ps->Emit(1);
    Step(10, 0.01);
    float y = ps->particles()[0].position.y;
    EXPECT_LT(y, 5.0f);
    // Ten steps of 0.01 make 0.1 s, a fall of about 0.049, so y is near 4.951. The tolerance of
    // 0.01 leaves room for moving in steps, which does not match the exact formula.
    EXPECT_NEAR(y, 5.0f - 0.5f * 9.81f * 0.1f * 0.1f, 0.01f);
    Time::SetTimeScale(0);
    Step(10, 0.01);
    EXPECT_FLOAT_EQ(ps->particles()[0].position.y, y) << "stands still while game time stops";
    // The scale is put back before the pause test; otherwise the particle would stand still
    // because of the clock and the pause would prove nothing.
    Time::SetTimeScale(1);
    ps->Play();
    // Paused is a state of its own: neither playing nor stopped, and Play() resumes from it.
    ps->Pause();
    EXPECT_TRUE(ps->isPaused());
    EXPECT_FALSE(ps->isPlaying());
    Step(10, 0.01);
    EXPECT_FLOAT_EQ(ps->particles()[0].position.y, y);
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_GT(ps->bounds().extents.magnitude(), 0.0f);

    go->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0) << "switched off, the effect ends";
    go->SetActive(true);
    EXPECT_TRUE(ps->isPlaying()) << "switched on, it starts over";
}

TEST_F(RenderTest, LineRendererPointsAndBounds) {
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositionCount(0);
    EXPECT_EQ(line->positionCount(), 0);
    EXPECT_EQ(line->bounds().extents, Vector3::zero());
    line->SetPositionCount(3);
    line->SetPosition(0, {0, 0, 0});
    line->SetPosition(1, {2, 1, 0});
    line->SetPosition(2, {4, 0, 0});
    // With three points the valid indices are 0 to 2. A point at 100 that was taken in would be
    // far outside the others.
    line->SetPosition(3, {100, 100, 100});  // outside: ignored
    // A negative count is treated as 0 rather than refused.
    line->SetPositionCount(-1);
    EXPECT_EQ(line->positionCount(), 0);
    // Sets the count along with the points, so it works from the empty line left above.
    line->SetPositions({{0, 0, 0}, {2, 1, 0}, {4, 0, 0}});
    EXPECT_EQ(line->GetPosition(1), Vector3(2, 1, 0));
    EXPECT_EQ(line->GetPosition(9), Vector3::zero());
    line->startWidth = line->endWidth = 0.2f;
    // Half the width, 0.1, is added around the points on all three axes, z included: x runs from 0
    // - 0.1 to 4 + 0.1.
    Bounds b = line->bounds();
    ExpectNear(b.min(), {-0.1f, -0.1f, -0.1f}, 1e-5f);
    ExpectNear(b.max(), {4.1f, 1.1f, 0.1f}, 1e-5f);
}

TEST_F(RenderTest, SpriteSizeFromPixelsPerUnitAndPivot) {
    auto tex = std::make_shared<Texture2D>(200, 100);
    // 200 x 100 pixels at 100 per unit make 2 x 1 units. The pivot {0, 0} is the lower left
    // corner, so the bounds start at the object's position.
    auto sprite = Sprite::Create(tex, Rect(0, 0, 200, 100), {0, 0}, 100);
    auto* sr = GameObject::Create("Icon")->AddComponent<SpriteRenderer>();
    sr->SetSprite(sprite);
    ExpectNear(sr->bounds().min(), {0, 0, 0}, 1e-5f);
    ExpectNear(sr->bounds().max(), {2, 1, 0}, 1e-5f);
    // Texture coordinates are fractions of the whole texture: x is 50 / 200 = 0.25 and the height
    // is 50 / 100 = 0.5.
    Rect uv = Sprite::Create(tex, Rect(50, 0, 100, 50))->uvRect();
    EXPECT_FLOAT_EQ(uv.x, 0.25f);
    EXPECT_FLOAT_EQ(uv.height, 0.5f);
}

TEST_F(RenderTest, TexturePixelsAndPngLoading) {
    Texture2D t(2, 2);
    t.SetPixel(1, 0, Color::red());
    t.SetPixel(5, 5, Color::red());  // outside: ignored
    EXPECT_EQ(t.GetPixel(1, 0), Color::red());
    // Column 9 clamps to 1 and row -3 to 0, which is the red pixel. Writes outside are dropped,
    // whereas reads outside still give an answer.
    EXPECT_EQ(t.GetPixel32(9, -3), t.GetPixel32(1, 0)) << "reads clamp to the edge";
    // A new texture, and a copy of it made before anything was drawn on it, read transparent black.
    Texture2D blank(3, 2);
    Texture2D blankCopy(blank);
    EXPECT_EQ(blankCopy.pixels32(), std::vector<Color32>(6, Color32(0, 0, 0, 0)));
    EXPECT_EQ(blank.GetPixel32(2, 1), Color32(0, 0, 0, 0));

    // A PNG's first row is its top: red on top, blue below.
    const uint8_t rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    auto file = dataDir() / "two.png";
    ASSERT_TRUE(stbi_write_png(file.string().c_str(), 2, 2, 4, rgba, 8));
    auto png = Texture2D::LoadPng(file);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width(), 2);
    EXPECT_EQ(png->name(), "two");
    // Row 0 is the bottom of a texture, so the PNG's first row is found at y = 1.
    EXPECT_EQ(png->GetPixel32(0, 1), Color32(255, 0, 0, 255));
    EXPECT_EQ(png->GetPixel32(0, 0), Color32(0, 0, 255, 255));

    // Invisible pixels take the colour of their visible neighbours, so edges filter without a dark fringe.
    const uint8_t edge[] = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0};
    auto edgeFile = dataDir() / "edge.png";
    ASSERT_TRUE(stbi_write_png(edgeFile.string().c_str(), 3, 1, 4, edge, 12));
    auto bled = Texture2D::LoadPng(edgeFile);
    ASSERT_TRUE(bled);
    EXPECT_EQ(bled->GetPixel32(1, 0), Color32(255, 0, 0, 0));
    EXPECT_EQ(bled->GetPixel32(2, 0), Color32(255, 0, 0, 0));
    EXPECT_EQ(bled->GetPixel32(0, 0), Color32(255, 0, 0, 255));

    EXPECT_EQ(Texture2D::LoadPng(dataDir() / "missing.png"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "missing.png"));
    const char junk[] = "not a png";
    EXPECT_EQ(Texture2D::LoadPngFromMemory(junk, sizeof junk, "junk"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "junk"));

    // Pixels are decoded when first used: a file cut after its header loads with its size, and its pixels
    // read transparent black with the error logged then; a copy made before that decodes the same bytes.
    std::string cut = ReadFile(file)->substr(0, 33);
    auto broken = Texture2D::LoadPngFromMemory(cut.data(), cut.size(), "cut");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->width(), 2);
    // Has to come before any pixel of broken is read, since that first read is what decodes it and
    // logs the error.
    EXPECT_FALSE(log().Contains(LogLevel::Error, "cut"));
    // The texture it is copied from is a temporary that is gone after this line, so the copy must
    // keep the file's bytes alive for its own later decoding.
    Texture2D copy(*Texture2D::LoadPng(file));
    EXPECT_EQ(broken->GetPixel32(0, 1), Color32(0, 0, 0, 0));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "cut: not a readable image"));
    EXPECT_EQ(copy.GetPixel32(0, 1), Color32(255, 0, 0, 255));
    EXPECT_EQ(copy.pixels32().size(), 4u);
}

// Images decoded side by side read as those decoded one by one, however the list repeats them, holds
// nothing, a texture already drawn on, or a file whose pixels turn out unreadable.
TEST_F(RenderTest, TexturesDecodedTogetherReadAsTheyDoAlone) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        std::vector<uint8_t> rgba(size_t(5) * 3 * 4);
        // The cast wraps at 256, and i * 31 shifts each image's values, so the six differ and a
        // mix-up between them would show.
        for (size_t k = 0; k < rgba.size(); ++k) rgba[k] = static_cast<uint8_t>(k * 7 + i * 31);
        auto file = dataDir() / ("image" + std::to_string(i) + ".png");
        ASSERT_TRUE(stbi_write_png(file.string().c_str(), 5, 3, 4, rgba.data(), 5 * 4));
        files.push_back(*ReadFile(file));
    }
    std::vector<std::shared_ptr<Texture2D>> together, alone;
    for (const std::string& f : files) {
        together.push_back(Texture2D::LoadPngFromMemory(f.data(), f.size(), "together"));
        // Same bytes, separate textures: these stay out of the list below and are decoded one by
        // one when compared.
        alone.push_back(Texture2D::LoadPngFromMemory(f.data(), f.size(), "alone"));
    }
    std::string cut = files[0].substr(0, 33);
    auto broken = Texture2D::LoadPngFromMemory(cut.data(), cut.size(), "cut");
    ASSERT_TRUE(broken);
    Texture2D drawnOn(2, 2);
    drawnOn.SetPixel(0, 0, Color::red());

    std::vector<const Texture2D*> list = {nullptr, broken.get(), &drawnOn};
    // Each texture goes in twice, to show that repeats do no harm.
    for (const auto& t : together) list.insert(list.end(), {t.get(), t.get()});
    Texture2D::DecodeTogether(list);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(together[i]->pixels32(), alone[i]->pixels32()) << i;
    // Checked before any pixel of broken is read here, so the error must come from DecodeTogether
    // itself.
    EXPECT_TRUE(log().Contains(LogLevel::Error, "cut: not a readable image"));
    EXPECT_EQ(broken->GetPixel32(0, 0), Color32(0, 0, 0, 0));
    EXPECT_EQ(drawnOn.GetPixel(0, 0), Color::red());
}

// An image larger than a GPU takes is refused from its header, before its pixels are decoded (a
// 12000 x 12000 image would take more than half a gigabyte).
TEST_F(RenderTest, TexturesLargerThanTheGpuTakesAreRefusedBeforeDecoding) {
    // A single row at the full width shows that the limit itself is still accepted while keeping
    // the file small.
    constexpr int MAX = Texture2D::MAX_TEXTURE_SIZE;
    std::vector<uint8_t> row(size_t(MAX) * 4, 200);
    auto wide = dataDir() / "wide.png";
    ASSERT_TRUE(stbi_write_png(wide.string().c_str(), MAX, 1, 4, row.data(), MAX * 4));
    auto atLimit = Texture2D::LoadPng(wide);
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->width(), MAX);

    // A small image whose header claims a larger size (the header is all that is read).
    const uint8_t rgba[16] = {};
    auto small = dataDir() / "small.png";
    ASSERT_TRUE(stbi_write_png(small.string().c_str(), 2, 2, 4, rgba, 8));
    std::string bytes = *ReadFile(small);
    // Returns a copy of the small PNG with another size written into its header, highest byte
    // first: 12000 is 0x2EE0, so the bytes are 0, 0, 0x2E, 0xE0. The header's checksum is left as
    // it was.
    auto claim = [&](uint32_t w, uint32_t h) {
        std::string png = bytes;
        for (int i = 0; i < 4; ++i) {  // IHDR: width and height, big-endian, at bytes 16 and 20
            png[16 + i] = char(w >> (24 - 8 * i));
            png[20 + i] = char(h >> (24 - 8 * i));
        }
        return png;
    };
    struct Case {
        uint32_t w, h;
        const char* error;
    } cases[] = {
        {12000, 12000, "12000 x 12000 pixels is too large: a texture is at most 8192 pixels on a side"},
        {MAX + 1, 1, "8193 x 1 pixels is too large"},
        {1, MAX + 1, "1 x 8193 pixels is too large"},
    };
    for (const Case& c : cases) {
        std::string png = claim(c.w, c.h), error;
        EXPECT_EQ(Texture2D::DecodePng(png.data(), png.size(), "huge", error), nullptr);
        // Matches the start of the message only, so the last two cases can leave out the rest of
        // the sentence.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST_F(RenderTest, HeadlessScreenshotsWriteNothing) {
    auto file = dataDir() / "shot.png";
    Window::RequestScreenshot(file);
    // Gives the request frames in which it could be served; without a window nothing is drawn, so
    // no file may appear.
    Step(2);
    Window::Close();
    EXPECT_FALSE(Window::WriteScreenshot(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "no frame was drawn"));
    EXPECT_EQ(Window::TextureId(*Texture2D::whiteTexture()), nullptr);
}

TEST_F(RenderTest, DrawingValueTweens) {
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    auto mat = Material::Create(ShaderKind::Lit, Color::black());
    // Linear, so that the halfway value can be worked out: 45 at 0.5 s lies midway between a
    // starting 60 and the target 30.
    DOFieldOfView(cam, 30, 1).SetEase(Ease::Linear);
    DOColor(mat, Color::white(), 1);
    DOFloat(mat, 2.0f, "_FoamLine", 1);
    StepSeconds(0.5);
    EXPECT_NEAR(cam->fieldOfView, 45.0f, 1.5f);
    // Wide bounds, since no ease is set for this tween; they only show that the colour is on its
    // way from 0 to 1.
    EXPECT_GT(mat->color().r, 0.2f);
    EXPECT_LT(mat->color().r, 0.8f);
    // Counts the material's two tweens, colour and float. The camera's tween is not among them and
    // still reaches 30 below.
    EXPECT_EQ(KillMaterialTweens(mat.get()), 2);
    float frozen = mat->GetFloat("_FoamLine");
    StepSeconds(1);
    EXPECT_NEAR(cam->fieldOfView, 30.0f, 1e-4f);
    EXPECT_EQ(mat->GetFloat("_FoamLine"), frozen);

    // A tween whose camera is destroyed ends without touching it.
    DOOrthoSize(cam, 10, 1);
    // Destroyed right after the tween is made, so the steps that follow run it with its camera
    // gone.
    Object::Destroy(cam->gameObject());
    StepSeconds(1);
}

}  // namespace
}  // namespace engine

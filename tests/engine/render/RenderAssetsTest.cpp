/*
 * Loads textures, sprites, materials, meshes and prefabs from files written into a temporary data
 * folder and checks the objects that come out. Each test first writes its files, then asks
 * Resources for them by path without an extension, and compares results by pointer where an asset
 * must be shared. Bad files must give null and log an error that names the place of the fault.
 */
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/services/Files.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Points the resource root at the test's own data folder. The root and the loaded assets are
// shared by the whole process, so both are put back after each test.
class RenderAssetsTest : public testing::EngineFixture {
protected:
    // The base class goes first, because dataDir() is read straight after it.
    void SetUp() override {
        EngineFixture::SetUp();
        Resources::SetRoot(dataDir());
    }
    // Undone in reverse: assets and root are dropped while the base fixture is still up, so the
    // next test cannot get an asset cached under the same path.
    void TearDown() override {
        Resources::UnloadAll();
        Resources::SetRoot({});
        EngineFixture::TearDown();
    }
    // Creates missing parent folders, so tests can name paths such as "Prefabs/Barn.json"
    // directly. A failed ASSERT leaves only this helper; the calling test runs on with the failure
    // recorded.
    void Write(const std::string& rel, const std::string& text) {
        auto p = dataDir() / rel;
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(WriteFileAtomic(p, text));
    }
    // Every channel of each pixel, alpha included, is 200. The last argument is the row stride in
    // bytes, four per pixel.
    void WritePng(const std::string& rel, int w, int h) {
        auto p = dataDir() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 200);
        ASSERT_TRUE(stbi_write_png(p.string().c_str(), w, h, 4, px.data(), w * 4));
    }
};

TEST_F(RenderAssetsTest, PngTexturesAndSpritesLoadOnceAndShareTheTexture) {
    WritePng("Sprites/coin.png", 64, 32);
    auto* tex = Resources::Load<Texture2D>("Sprites/coin");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 64);
    auto* sprite = Resources::Load<Sprite>("Sprites/coin");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->name(), "coin");
    EXPECT_EQ(sprite->texture().get(), tex);
    // 64 pixels give 0.64 units, so a sprite loaded without settings uses 100 pixels per unit.
    EXPECT_FLOAT_EQ(sprite->size().x, 0.64f);
    EXPECT_EQ(Resources::Load<Sprite>("Sprites/coin"), sprite);

    Write("Sprites/broken.png", "not an image");
    EXPECT_EQ(Resources::Load<Sprite>("Sprites/broken"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "broken"));
}

TEST_F(RenderAssetsTest, PrefabsBuildRenderersCamerasAndParticlesFromData) {
    Write("Materials/Barn.json", R"({"type": "Material", "shader": "Lit", "color": [0.8, 0.2, 0.1, 1],
                                     "floats": {"_ExtrusionZ": 0.005}, "colors": {"_EmissionColor": [0.1, 0, 0, 1]}})");
    // The "@" value refers to another asset by its resource path; the material file is written
    // before the prefab is loaded so that it can be found.
    Write("Prefabs/Barn.json", R"({
      "name": "Barn",
      "components": [
        {"type": "MeshFilter", "fields": {"primitive": "Cylinder"}},
        {"type": "MeshRenderer", "fields": {"sharedMaterial": "@Materials/Barn", "castShadows": false}}
      ],
      "children": [
        {"name": "Cam", "components": [{"type": "Camera", "fields": {"fieldOfView": 40, "orthographic": true,
                                                                       "orthographicSize": 8, "clearFlags": "SolidColor"}}]},
        {"name": "Smoke", "components": [{"type": "ParticleSystem", "fields": {"rateOverTime": 4, "looping": false,
                                                                               "bursts": [{"time": 0.5, "count": 3}]}}]}
      ]})");
    GameObject* tpl = Resources::Load<GameObject>("Prefabs/Barn");
    // On failure the last log entry is shown as the likely reason; the check for an empty log
    // keeps back() from being called on nothing.
    ASSERT_NE(tpl, nullptr) << (log().Entries().empty() ? "" : log().Entries().back().text);
    // The loaded object is only a template, so the checks below are made on an instance of it.
    GameObject* barn = GameObject::Instantiate(tpl);
    auto* filter = barn->GetComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->sharedMesh(), Mesh::Primitive(PrimitiveType::Cylinder));
    auto* r = barn->GetComponent<MeshRenderer>();
    ASSERT_NE(r->sharedMaterial(), nullptr);
    // Pointer equality, not equal values: instantiating the prefab must not copy its material.
    EXPECT_EQ(r->sharedMaterial().get(), Resources::Load<Material>("Materials/Barn")) << "shared with the asset";
    EXPECT_EQ(r->sharedMaterial()->color(), Color(0.8f, 0.2f, 0.1f, 1));
    EXPECT_FLOAT_EQ(r->sharedMaterial()->GetFloat("_ExtrusionZ"), 0.005f);
    EXPECT_TRUE(r->sharedMaterial()->HasProperty("_EmissionColor"));
    EXPECT_FALSE(r->castShadows);
    auto* cam = barn->transform()->Find("Cam")->GetComponent<Camera>();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    EXPECT_TRUE(cam->orthographic);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    auto* smoke = barn->transform()->Find("Smoke")->GetComponent<ParticleSystem>();
    ASSERT_EQ(smoke->bursts.size(), 1u);
    EXPECT_EQ(smoke->bursts[0].count, 3);
    EXPECT_FALSE(smoke->looping);
    EXPECT_TRUE(smoke->isPlaying()) << "the copy in the scene plays on awake";
}

TEST_F(RenderAssetsTest, MaterialAndMeshAssetsAndTheirErrors) {
    WritePng("Textures/water.png", 4, 4);
    Write("Materials/Water.json", R"({"shader": "Unlit", "color": "#3380E6", "mainTexture": "@Textures/water",
                                      "colors": {"_ClearColor": [0.6, 0.8, 1]}})");
    auto* water = Resources::Load<Material>("Materials/Water");
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->shader(), ShaderKind::Unlit);
    // The hex colour has no alpha digits, and alpha comes out as 255.
    EXPECT_EQ(Color32(water->color()), Color32(0x33, 0x80, 0xE6, 255));
    EXPECT_EQ(water->mainTexture().get(), Resources::Load<Texture2D>("Textures/water"));
    // Only three numbers were given in the file, so the fourth, alpha, defaults to 1.
    EXPECT_EQ(water->GetColor("_ClearColor"), Color(0.6f, 0.8f, 1, 1));

    Write("Meshes/Wool.json", R"({"vertices": [[0, 0, 0], [0, 1, 0], [1, 1, 0]], "triangles": [0, 1, 2],
                                  "colors": [[1, 1, 1, 1], [1, 0, 0, 1], "#FFFFFF"]})");
    auto* wool = Resources::Load<Mesh>("Meshes/Wool");
    ASSERT_NE(wool, nullptr);
    EXPECT_EQ(wool->vertexCount(), 3);
    EXPECT_EQ(wool->colors()[1], Color::red());
    ASSERT_EQ(wool->normals().size(), 3u) << "worked out when absent";
    // The triangle lies in the plane z = 0, so its normal is along z. The sign is left open here,
    // as only the direction of the axis is checked.
    EXPECT_NEAR(std::fabs(wool->normals()[0].z), 1.0f, 1e-5f);

    struct Bad {
        const char* path;
        const char* text;
        const char* where;
    };
    // Each fault is reported by its path within the JSON. Meshes/D names vertex 1 when only vertex
    // 0 exists; E gives a vertex two numbers instead of three; F and G go wrong in the second
    // entry, hence index 1.
    const Bad bad[] = {
        {"Materials/A", R"({"shader": "Glossy"})", "/shader"},
        {"Materials/B", R"({"colour": [1, 0, 0]})", "/colour"},
        {"Materials/C", R"({"mainTexture": "@Textures/none"})", "/mainTexture"},
        {"Meshes/D", R"({"vertices": [[0, 0, 0]], "triangles": [0, 0, 1]})", "/triangles"},
        {"Meshes/E", R"({"vertices": [[0, 0]]})", "/vertices/0"},
        {"Meshes/F", R"({"vertices": [[0, 0, 0]], "uv": [[0, 0], [1, "x"]]})",
         "Meshes/F.json: /uv/1: expected a number"},
        {"Meshes/G", R"({"vertices": [[0, 0, 0]], "colors": ["#FFFFFF", "pink-ish"]})", "/colors/1: not a colour"},
        {"Materials/H", R"({"floats": {"_Gloss": "high"}})", "Materials/H.json: /floats/_Gloss: expected a number"},
    };
    for (const Bad& b : bad) {
        Write(std::string(b.path) + ".json", b.text);
        // Searching backwards from position 0 can only match at the start, so this tests for the
        // prefix. Load needs the type at compile time, and void* gives both results one type to
        // compare with null.
        bool isMesh = std::string(b.path).rfind("Meshes", 0) == 0;
        void* p = isMesh ? static_cast<void*>(Resources::Load<Mesh>(b.path))
                         : static_cast<void*>(Resources::Load<Material>(b.path));
        EXPECT_EQ(p, nullptr) << b.path;
        EXPECT_TRUE(log().Contains(LogLevel::Error, b.where)) << b.path;
    }
}

}  // namespace
}  // namespace engine

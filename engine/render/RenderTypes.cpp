// The drawing types as data, scripts and the console reach them by name (prefab components and fields,
// material and mesh assets), and the loaders of PNG textures and sprites.
#include "engine/reflect/Builder.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/reflect/Json.h"
#include "engine/reflect/JsonTape.h"
#include "engine/resources/Resources.h"
#include "engine/services/Files.h"
#include "engine/services/TextLimits.h"

#include <nlohmann/json.hpp>

namespace engine::reflect {
namespace {

// Prefab references hand over plain pointers to cached assets; every asset lives in a shared pointer.
template <class T> std::shared_ptr<T> Shared(T* p) { return p ? p->weak_from_this().lock() : nullptr; }

// The constants from here down register their types while the program's static objects are
// initialised, in the order they are written. Enums therefore come before the classes in this file
// that have fields of those types. The quoted names are what data uses, so renaming one breaks the
// files that spell it.
const auto PRIMITIVE_TYPE = Enum<PrimitiveType>("PrimitiveType")
                                .Value("Sphere", PrimitiveType::Sphere)
                                .Value("Capsule", PrimitiveType::Capsule)
                                .Value("Cylinder", PrimitiveType::Cylinder)
                                .Value("Cube", PrimitiveType::Cube)
                                .Value("Plane", PrimitiveType::Plane)
                                .Value("Quad", PrimitiveType::Quad)
                                .Scriptable();
// These are the names a material file may give as its "shader". EnumOf compares them exactly, so
// "Lit" is found and "lit" is not.
const auto SHADER_KIND = Enum<ShaderKind>("ShaderKind")
                             .Value("Lit", ShaderKind::Lit)
                             .Value("Unlit", ShaderKind::Unlit)
                             .Value("Sprite", ShaderKind::Sprite)
                             .Value("VertexColor", ShaderKind::VertexColor);
const auto CLEAR_FLAGS = Enum<CameraClearFlags>("CameraClearFlags")
                             .Value("Skybox", CameraClearFlags::Skybox)
                             .Value("SolidColor", CameraClearFlags::SolidColor)
                             .Value("Depth", CameraClearFlags::Depth)
                             .Value("Nothing", CameraClearFlags::Nothing);
const auto LIGHT_SHADOWS = Enum<LightShadows>("LightShadows")
                               .Value("None", LightShadows::None)
                               .Value("Hard", LightShadows::Hard)
                               .Value("Soft", LightShadows::Soft)
                               .Scriptable();
const auto FOG_MODE = Enum<FogMode>("FogMode")
                          .Value("Linear", FogMode::Linear)
                          .Value("Exponential", FogMode::Exponential)
                          .Value("ExponentialSquared", FogMode::ExponentialSquared);
const auto FILTER_MODE =
    Enum<FilterMode>("FilterMode").Value("Point", FilterMode::Point).Value("Bilinear", FilterMode::Bilinear);
const auto WRAP_MODE = Enum<TextureWrapMode>("TextureWrapMode")
                           .Value("Clamp", TextureWrapMode::Clamp)
                           .Value("Repeat", TextureWrapMode::Repeat);
const auto PARTICLE_SHAPE =
    Enum<ParticleShape>("ParticleShape").Value("Cone", ParticleShape::Cone).Value("Sphere", ParticleShape::Sphere);
const auto SIM_SPACE = Enum<ParticleSimulationSpace>("ParticleSimulationSpace")
                           .Value("Local", ParticleSimulationSpace::Local)
                           .Value("World", ParticleSimulationSpace::World);

// The size has no setter, so data and scripts can read it but not change it. Filter and wrap modes
// are registered as plain fields and can be written.
const auto TEXTURE = Class<Texture2D>("Texture2D")
                         .Property("name", &Texture2D::name, &Texture2D::SetName)
                         .Property("width", &Texture2D::width)
                         .Property("height", &Texture2D::height)
                         .Field("filterMode", &Texture2D::filterMode)
                         .Field("wrapMode", &Texture2D::wrapMode)
                         .Method("GetPixel", &Texture2D::GetPixel)
                         .Params({"x", "y"})
                         .Method("SetPixel", &Texture2D::SetPixel)
                         .Params({"x", "y", "color"})
                         .Method("Apply", &Texture2D::Apply);

// Apart from its name, a sprite is read-only here. The texture is handed out as a plain pointer,
// and ownership stays with the sprite's shared pointer.
const auto SPRITE = Class<Sprite>("Sprite")
                        .Property("name", &Sprite::name, &Sprite::SetName)
                        .Property("texture", [](const Sprite& s) { return s.texture().get(); })
                        .Property("rect", &Sprite::rect)
                        .Property("pivot", &Sprite::pivot)
                        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit)
                        .Property("border", &Sprite::border);

// Lambdas stand where a member pointer would not do: SetColor is called both with a colour alone
// and with a name and a colour, and the texture has to change between plain and shared pointer.
// Setting mainTexture to null passes through Shared as null and so reaches SetMainTexture as an
// empty pointer.
const auto MATERIAL =
    Class<Material>("Material")
        .Property("name", &Material::name, &Material::SetName)
        .Property("shader", &Material::shader, &Material::SetShader)
        .Property(
            "color", [](const Material& m) { return m.color(); }, [](Material& m, Color c) { m.SetColor(c); })
        .Property(
            "mainTexture", [](const Material& m) { return m.mainTexture().get(); },
            [](Material& m, Texture2D* t) { m.SetMainTexture(Shared(t)); })
        // Named parameters as maps, so a material asset can list them: "floats": {"_FoamLine": 0.4}.
        .Property(
            "floats",
            [](const Material& m) { return std::map<std::string, float>(m.floats().begin(), m.floats().end()); },
            [](Material& m, const std::map<std::string, float>& v) {
                // Entries are set one by one over what the material has, so parameters not named
                // in the map keep their values. Assigning {"_FoamLine": 0.4} leaves other floats
                // alone, and an empty map changes nothing.
                for (auto& [k, x] : v) m.SetFloat(k, x);
            })
        .Property(
            "colors",
            [](const Material& m) { return std::map<std::string, Color>(m.colors().begin(), m.colors().end()); },
            [](Material& m, const std::map<std::string, Color>& v) {
                // Merges in the same way as "floats": a colour missing from the map is not
                // removed.
                for (auto& [k, x] : v) m.SetColor(k, x);
            })
        .Method("SetFloat", [](Material& m, const std::string& n, float v) { m.SetFloat(n, v); })
        .Params({"name", "value"})
        .Method("GetFloat", [](const Material& m, const std::string& n) { return m.GetFloat(n); })
        .Params({"name"})
        .Method("SetColor", [](Material& m, const std::string& n, Color v) { m.SetColor(n, v); })
        .Params({"name", "value"})
        .Method("GetColor", [](const Material& m, const std::string& n) { return m.GetColor(n); })
        .Params({"name"})
        .Method("HasProperty", [](const Material& m, const std::string& n) { return m.HasProperty(n); })
        .Params({"name"});

// The lists are registered with getters and setters rather than as fields, so a new list passes
// through the mesh's own setter. The vertex count and bounds have no setter and can only be read.
const auto MESH = Class<Mesh>("Mesh")
                      .Property("name", &Mesh::name, &Mesh::SetName)
                      .Property("vertices", &Mesh::vertices, &Mesh::SetVertices)
                      .Property("normals", &Mesh::normals, &Mesh::SetNormals)
                      .Property("colors", &Mesh::colors, &Mesh::SetColors)
                      .Property("uv", &Mesh::uv, &Mesh::SetUVs)
                      .Property("triangles", &Mesh::triangles, &Mesh::SetTriangles)
                      .Property("vertexCount", &Mesh::vertexCount)
                      .Property("bounds", &Mesh::bounds)
                      .Method("RecalculateNormals", &Mesh::RecalculateNormals)
                      .Method("RecalculateBounds", &Mesh::RecalculateBounds);

// The view settings are plain fields, the same ones DOFieldOfView and DOOrthoSize write. The pixel
// size can only be read, and "main" is read from the type itself, without a camera at hand.
const auto CAMERA = Class<Camera>("Camera")
                        .Base<Component>()
                        .Field("fieldOfView", &Camera::fieldOfView)
                        .Field("orthographic", &Camera::orthographic)
                        .Field("orthographicSize", &Camera::orthographicSize)
                        .Field("nearClipPlane", &Camera::nearClipPlane)
                        .Field("farClipPlane", &Camera::farClipPlane)
                        .Field("cullingMask", &Camera::cullingMask)
                        .Field("depth", &Camera::depth)
                        .Field("rect", &Camera::rect)
                        .Field("backgroundColor", &Camera::backgroundColor)
                        .Field("clearFlags", &Camera::clearFlags)
                        .Property("pixelWidth", &Camera::pixelWidth)
                        .Property("pixelHeight", &Camera::pixelHeight)
                        .StaticProperty("main", &Camera::main)
                        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
                        .Params({"position"})
                        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
                        .Params({"position"})
                        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
                        .Params({"position"})
                        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
                        .Params({"position"});

// The cookie arrives as a plain pointer, and Shared finds the shared pointer that already owns it,
// so the light then helps keep the texture alive. A null pointer clears the cookie.
const auto LIGHT = Class<Light>("Light")
                       .Base<Component>()
                       .Field("color", &Light::color)
                       .Field("intensity", &Light::intensity)
                       .Field("shadows", &Light::shadows)
                       .Field("shadowStrength", &Light::shadowStrength)
                       .Property(
                           "cookie", [](const Light& l) { return l.cookie.get(); },
                           [](Light& l, Texture2D* t) { l.cookie = Shared(t); })
                       .Field("cookieSize", &Light::cookieSize);

// The render settings are global values with no object to hold them, and Class needs a type to
// register under. This empty struct is that type and carries no data.
struct RenderSettingsTag {};
// Registered under the name "RenderSettings", so data and scripts see that name and not the tag's.
// The pointers lead to the global values themselves, so a write takes effect for the whole
// program.
const auto RENDER_SETTINGS = Class<RenderSettingsTag>("RenderSettings")
                                 .Field("fog", &RenderSettings::fog)
                                 .Field("fogColor", &RenderSettings::fogColor)
                                 .Field("fogMode", &RenderSettings::fogMode)
                                 .Field("fogDensity", &RenderSettings::fogDensity)
                                 .Field("fogStartDistance", &RenderSettings::fogStartDistance)
                                 .Field("fogEndDistance", &RenderSettings::fogEndDistance)
                                 .Field("ambientLight", &RenderSettings::ambientLight)
                                 .Field("shadowDistance", &RenderSettings::shadowDistance);

// Base of the mesh, sprite, line and particle renderers registered below, which take these members
// over through Base. The getter of "material" needs the const_cast because making the renderer's
// own copy changes the renderer. NotSerialized belongs to the property just before it; without it,
// saving a renderer would read "material" and so make a copy as a side effect.
const auto RENDERER =
    Class<Renderer>("Renderer")
        .Base<Component>()
        .Field("castShadows", &Renderer::castShadows)
        .Field("receiveShadows", &Renderer::receiveShadows)
        .Field("sortingOrder", &Renderer::sortingOrder)
        .Property(
            "sharedMaterial", [](const Renderer& r) { return r.sharedMaterial().get(); },
            [](Renderer& r, Material* m) { r.SetSharedMaterial(Shared(m)); })
        // Reading it makes the renderer's own copy, as in game code.
        .Property("material", [](const Renderer& r) { return const_cast<Renderer&>(r).material().get(); })
        .NotSerialized()
        .Property("isVisible", &Renderer::isVisible)
        .Property("bounds", &Renderer::bounds);

// "primitive" is meant for writing: setting it puts the built-in mesh in as the shared mesh. Its
// getter always answers Cube, whatever mesh is set, so it is kept out of saved data, where it
// would replace the real mesh on loading. "mesh" is left out as well, since its getter calls a
// non-const function through a const_cast; "sharedMesh" is the member that is saved.
const auto MESH_FILTER =
    Class<MeshFilter>("MeshFilter")
        .Base<Component>()
        .Property(
            "sharedMesh", [](const MeshFilter& f) { return f.sharedMesh().get(); },
            [](MeshFilter& f, Mesh* m) { f.SetSharedMesh(Shared(m)); })
        // Prefabs name a built-in shape: "primitive": "Cube".
        .Property(
            "primitive", [](const MeshFilter&) { return PrimitiveType::Cube; },
            [](MeshFilter& f, PrimitiveType t) { f.SetSharedMesh(Mesh::Primitive(t)); })
        .NotSerialized()
        .Property("mesh", [](const MeshFilter& f) { return const_cast<MeshFilter&>(f).mesh().get(); })
        .NotSerialized();

// Adds no members of its own; the registration is what lets data name the type and reach the
// members of Renderer through it.
const auto MESH_RENDERER = Class<MeshRenderer>("MeshRenderer").Base<Renderer>();

// The sprite follows the same pattern as materials and textures: a plain pointer going out, and
// the owning shared pointer found again through Shared coming in. The colour is a plain field, the
// one the sprite tweens write.
const auto SPRITE_RENDERER = Class<SpriteRenderer>("SpriteRenderer")
                                 .Base<Renderer>()
                                 .Property(
                                     "sprite", [](const SpriteRenderer& s) { return s.sprite().get(); },
                                     [](SpriteRenderer& s, Sprite* p) { s.SetSprite(Shared(p)); })
                                 .Field("color", &SpriteRenderer::color)
                                 .Field("flipX", &SpriteRenderer::flipX)
                                 .Field("flipY", &SpriteRenderer::flipY)
                                 .Field("billboard", &SpriteRenderer::billboard);

// The count is left out of saved data because the saved positions already carry it. Scripts can
// still set it and then fill the points in with SetPosition.
const auto LINE_RENDERER = Class<LineRenderer>("LineRenderer")
                               .Base<Renderer>()
                               .Property("positions", &LineRenderer::positions, &LineRenderer::SetPositions)
                               .Property("positionCount", &LineRenderer::positionCount, &LineRenderer::SetPositionCount)
                               .NotSerialized()
                               .Field("startWidth", &LineRenderer::startWidth)
                               .Field("endWidth", &LineRenderer::endWidth)
                               .Field("widthMultiplier", &LineRenderer::widthMultiplier)
                               .Field("startColor", &LineRenderer::startColor)
                               .Field("endColor", &LineRenderer::endColor)
                               .Field("loop", &LineRenderer::loop)
                               .Field("useWorldSpace", &LineRenderer::useWorldSpace)
                               .Method("SetPosition", &LineRenderer::SetPosition)
                               .Params({"index", "position"})
                               .Method("GetPosition", &LineRenderer::GetPosition)
                               .Params({"index"});

// A small value of a time and a count, registered with Struct where the components use Class.
const auto BURST =
    Struct<ParticleBurst>("ParticleBurst").Field("time", &ParticleBurst::time).Field("count", &ParticleBurst::count);

// Stop is wrapped in a lambda so that it is called with no arguments, since a pointer to a member
// function does not carry default arguments. The playing state and the particle count have no
// setters; scripts change them through the methods, such as Play and Emit.
const auto PARTICLES = Class<ParticleSystem>("ParticleSystem")
                           .Base<Renderer>()
                           .Field("duration", &ParticleSystem::duration)
                           .Field("looping", &ParticleSystem::looping)
                           .Field("playOnAwake", &ParticleSystem::playOnAwake)
                           .Field("startLifetime", &ParticleSystem::startLifetime)
                           .Field("startSpeed", &ParticleSystem::startSpeed)
                           .Field("startSize", &ParticleSystem::startSize)
                           .Field("startColor", &ParticleSystem::startColor)
                           .Field("gravityModifier", &ParticleSystem::gravityModifier)
                           .Field("rateOverTime", &ParticleSystem::rateOverTime)
                           .Field("bursts", &ParticleSystem::bursts)
                           .Field("shape", &ParticleSystem::shape)
                           .Field("shapeAngle", &ParticleSystem::shapeAngle)
                           .Field("shapeRadius", &ParticleSystem::shapeRadius)
                           .Field("maxParticles", &ParticleSystem::maxParticles)
                           .Field("simulationSpace", &ParticleSystem::simulationSpace)
                           .Property("isPlaying", &ParticleSystem::isPlaying)
                           .Property("isEmitting", &ParticleSystem::isEmitting)
                           .Property("particleCount", &ParticleSystem::particleCount)
                           .Method("Play", &ParticleSystem::Play)
                           .Method("Stop", [](ParticleSystem& p) { p.Stop(); })
                           .Method("Pause", &ParticleSystem::Pause)
                           .Method("Clear", &ParticleSystem::Clear)
                           .Method("Emit", &ParticleSystem::Emit)
                           .Params({"count"});

// PNG files are textures, and sprites of the whole texture (100 pixels per unit, pivot at the centre).
std::shared_ptr<Texture2D> LoadTexture(const std::filesystem::path& file, const std::string&) {
    // Fails in two ways, both as ResourceError: the file cannot be read, or its bytes do not
    // decode, in which case the decoder's own message is passed on. The texture is named after the
    // file without its extension, so Water.png becomes "Water". The second argument, the resource
    // path, is not needed.
    auto bytes = ReadFile(file);
    if (!bytes) throw ResourceError("cannot read the file");
    std::string error;
    auto tex = Texture2D::DecodePng(bytes->data(), bytes->size(), file.stem().string(), error);
    if (!tex) throw ResourceError(error);
    return tex;
}

// Material and mesh assets are JSON files read here rather than as generic JSON assets, so that they live
// in shared pointers that renderers and filters can hold on to.
//   {"type": "Material", "name": "Water", "shader": "Lit", "color": [0.2, 0.5, 0.9, 1] or "#3380E6",
//    "mainTexture": "@Textures/Water", "floats": {"_FoamLine": 0.4}, "colors": {"_ClearColor": "#A0D0FF"}}
//   {"type": "Mesh", "vertices": [[0, 0, 0], ...], "triangles": [0, 1, 2, ...], "colors": [[1, 1, 1, 1], ...],
//    "normals": [...], "uv": [[0, 0], ...]}   (normals are worked out when absent)
// The file is read into one flat table of values; its members are read from there.
using json = engine::json::tape::Value;
using engine::json::tape::Member;

// A place in the file, made into text only for an error: a member ("/color"), or an element ("/uv/12") or
// a named value ("/floats/gloss") of one.
using Where = engine::json::Place;

// Being noreturn lets callers carry on as if the check had passed, and lets EnumOf end without a
// return value.
[[noreturn]] void Bad(const std::string& where, const std::string& what) { throw ResourceError(where + ": " + what); }
// The only step that turns a place into text, so a valid file costs no string building for its
// places.
[[noreturn]] void Bad(const Where& where, const std::string& what) { Bad(where.Pointer(), what); }

// Values read from the table hold a pointer to `tape`, and its strings point into `text` and
// `spare`. The document must therefore stay where it is and outlive every value taken from it,
// which is why ReadJson hands it out in a unique_ptr and the loaders keep it until they are done.
struct Document {
    std::string text, spare;  // the table's strings point into these
    engine::json::tape::Tape tape;
    json top() const { return json(&tape, 0); }
};

// The file's object; its "type", when given, must be `type` (and is no member).
std::unique_ptr<Document> ReadJson(const std::filesystem::path& file, const char* type) {
    auto text = ReadFile(file);
    if (!text) throw ResourceError("cannot read the file");
    // Placed on the heap before parsing, so returning it moves only the pointer. Moving the
    // strings themselves could shift the characters of a short text and leave the table pointing
    // at the old place.
    auto doc = std::make_unique<Document>();
    doc->text = std::move(*text);
    std::string error;
    // Parses the document's own copy of the text, not the local one, because the table goes on
    // pointing into what it parsed.
    if (!engine::json::tape::ParseAsDocument(doc->text, doc->tape, doc->spare, error)) throw ResourceError(error);
    json j = doc->top();
    if (!j.is_object()) Bad("/", "expected an object");
    // A missing "type" is accepted. When present it must match, since materials and meshes share
    // the .json extension: a mesh file asked for as a material stops here with an error at /type.
    if (auto t = Member(j, "type"); t && (!t->is_string() || t->text() != type))
        Bad("/type", std::string("expected \"") + type + "\"");
    return doc;
}

// Takes whole numbers too, so 1 reads as 1.0f. Text that looks like a number is refused.
float Number(const json& j, const Where& where) {
    if (!j.is_number()) Bad(where, "expected a number");
    return j.get<float>();
}

// Accepts a colour in either of two forms, a text or a list of numbers. Used for a material's own
// colour, its named colours and a mesh's vertex colours, so all three allow the same spellings.
Color ColorOf(const json& j, const Where& where) {
    Color c;
    if (j.is_string()) {
        if (!ColorUtility::TryParseHtmlString(j.get<std::string>(), c)) Bad(where, "not a colour");
        return c;
    }
    // The size is checked before any element is read, so j[0] to j[2] exist below, and j[3] is
    // read only when there are four.
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) Bad(where, "expected [r, g, b(, a)] or \"#RRGGBB\"");
    // Three numbers make an opaque colour: [0.2, 0.5, 0.9] gets alpha 1. An error in one channel
    // is reported at the colour's place, without the channel's index.
    c = Color(Number(j[0], where), Number(j[1], where), Number(j[2], where),
              j.size() == 4 ? Number(j[3], where) : 1.0f);
    return c;
}

// Reads a list of N-number lists into vectors, where V must be indexable from 0 to N - 1. An empty
// list gives an empty result.
template <class V, int N> std::vector<V> Vectors(const json& j, const Where& where) {
    if (!j.is_array()) Bad(where, "expected a list");
    std::vector<V> out;
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const json e = j[i];
        const Where at = Where::Index(where, i);
        // The length must match exactly, and the error names the element: for "uv": [[0, 0], [1]]
        // it is reported at /uv/1 as "expected 2 numbers".
        if (!e.is_array() || e.size() != N) Bad(at, "expected " + std::to_string(N) + " numbers");
        V v;
        for (int k = 0; k < N; ++k) v[k] = Number(e[k], at);
        out.push_back(v);
    }
    return out;
}

// Searches the names registered for E at the top of this file, so a value added to the enum can be
// used in data only once it is registered there.
template <class E> E EnumOf(const json& j, const Where& where) {
    if (!j.is_string()) Bad(where, "expected a name");
    for (const auto& f : TypeOf<E>()->fields())
        if (f->name == j.text()) return FromValue<E>(f->GetValue());
    Bad(where, "unknown value \"" + j.get<std::string>() + "\"");
}

// Starts from a fresh material and applies the file's members in the order they stand. Any error
// throws before the return, so a half-read material never reaches the caller.
std::shared_ptr<Material> LoadMaterial(const std::filesystem::path& file, const std::string&) {
    auto doc = ReadJson(file, "Material");
    json j = doc->top();
    auto m = Material::Create();
    // The file's name serves until a "name" member replaces it.
    m->SetName(file.stem().string());
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string_view key = it.key();
        const json v = it.value();
        // ReadJson has already checked it; without this skip it would fall through to the unknown
        // key error.
        if (key == "type") continue;
        const Where at = Where::Key(key);
        if (key == "name") {
            if (!v.is_string()) Bad(at, "expected a text");
            m->SetName(v.get<std::string>());
        } else if (key == "shader") {
            m->SetShader(EnumOf<ShaderKind>(v, at));
        } else if (key == "color") {
            m->SetColor(ColorOf(v, at));
        } else if (key == "mainTexture") {
            if (!v.is_string()) Bad(at, "expected a texture path");
            std::string path = v.get<std::string>();
            // Drops the reference mark when there is one, so "@Textures/Water" and
            // "Textures/Water" both load "Textures/Water".
            if (!path.empty() && path[0] == '@') path.erase(0, 1);
            try {
                // Asking for the Texture2D type is what makes the cast valid. The loader returns a
                // plain pointer to the cached texture, and Shared turns it into ownership, so the
                // material keeps its texture alive.
                m->SetMainTexture(Shared(static_cast<Texture2D*>(Resources::LoadOrThrow(path, TypeOf<Texture2D>()))));
            } catch (const ResourceError& e) {
                // Throws the texture's error again with /mainTexture in front, so the message
                // points at the member of the material that asked for it.
                Bad(at, e.what());
            }
        } else if (key == "floats" || key == "colors") {
            if (!v.is_object()) Bad(at, "expected an object of named values");
            for (auto e = v.begin(); e != v.end(); ++e) {
                // A string of its own, because the key comes from the table as a view and the
                // parameter's name is passed on as a string.
                const std::string name(e.key());
                const json x = e.value();
                if (key == "floats")
                    m->SetFloat(name, Number(x, Where::Key(at, name)));
                else
                    m->SetColor(name, ColorOf(x, Where::Key(at, name)));
            }
        } else {
            // A misspelt member stops the load: "colour" is reported at /colour instead of being
            // ignored and leaving the default colour.
            Bad(at, "unknown key");
        }
    }
    return m;
}

// Unlike LoadMaterial, this looks members up by name in a fixed order, so vertices are set first
// and triangles last however the file arranges them.
std::shared_ptr<Mesh> LoadMesh(const std::filesystem::path& file, const std::string&) {
    auto doc = ReadJson(file, "Mesh");
    json j = doc->top();
    auto m = std::make_shared<Mesh>(file.stem().string());
    std::vector<int> triangles;
    bool hasNormals = false;
    // A pass over the keys alone, made before any list is read, so a misspelt member fails before
    // the work on large lists begins. A new member has to be added to this condition as well as
    // read below.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::string_view key = it.key(); key != "type" && key != "name" && key != "vertices" &&
                                             key != "triangles" && key != "colors" && key != "normals" && key != "uv")
            Bad("/" + std::string(key), "unknown key");
    // A "name" that is not a text is passed over, and the mesh keeps the file's name.
    if (auto it = Member(j, "name"); it && it->is_string()) m->SetName(it->get<std::string>());
    if (auto it = Member(j, "vertices")) m->SetVertices(Vectors<Vector3, 3>(*it, Where::Key("vertices")));
    if (auto it = Member(j, "normals")) {
        m->SetNormals(Vectors<Vector3, 3>(*it, Where::Key("normals")));
        // Records that the member is there, not that it has entries: an empty "normals" list also
        // turns off the calculation at the end.
        hasNormals = true;
    }
    if (auto it = Member(j, "uv")) m->SetUVs(Vectors<Vector2, 2>(*it, Where::Key("uv")));
    // Vectors does not fit here, since an element may be a text, three numbers or four. Each goes
    // through ColorOf, with its index in the place for errors.
    if (auto it = Member(j, "colors")) {
        if (!it->is_array()) Bad("/colors", "expected a list");
        std::vector<Color> colors;
        const Where at = Where::Key("colors");
        for (size_t i = 0; i < it->size(); ++i) colors.push_back(ColorOf((*it)[i], Where::Index(at, i)));
        m->SetColors(std::move(colors));
    }
    if (auto it = Member(j, "triangles")) {
        if (!it->is_array()) Bad("/triangles", "expected a list");
        for (const json e : *it) {
            // A fraction is refused rather than cut: 1.5 would otherwise turn into index 1 and
            // draw the wrong corner. The error names the list, not the element.
            if (!e.is_number_integer()) Bad("/triangles", "expected whole numbers");
            triangles.push_back(e.get<int>());
        }
        // SetTriangles reports a list it refuses with std::invalid_argument. Turning that into a
        // ResourceError gives callers the same error type as the other faults in the file.
        try {
            m->SetTriangles(std::move(triangles));
        } catch (const std::invalid_argument& e) {
            Bad("/triangles", e.what());
        }
    }
    // Has to come after both vertices and triangles are set, as the normals are worked out from
    // the faces.
    if (!hasNormals) m->RecalculateNormals();
    return m;
}

// The lambda runs once during static initialisation, and the bool exists only to give it something
// to initialise. Two types share each extension, so the type asked for, not the extension alone,
// decides which loader runs.
const bool LOADERS = [] {
    Resources::RegisterLoader<Texture2D>({".png"}, LoadTexture);
    Resources::RegisterLoader<Sprite>({".png"}, [](const std::filesystem::path& file, const std::string& path) {
        // The sprite shares the cached texture of the same file.
        auto* tex = static_cast<Texture2D*>(Resources::LoadOrThrow(path, TypeOf<Texture2D>()));
        // The texture is loaded first, under the same path. If that throws, no sprite is made;
        // otherwise the sprite shares ownership of the texture, so a file used both ways is
        // decoded into one texture.
        auto sprite = Sprite::Create(Shared(tex));
        sprite->SetName(file.stem().string());
        return sprite;
    });
    Resources::RegisterLoader<Material>({".json"}, LoadMaterial);
    Resources::RegisterLoader<Mesh>({".json"}, LoadMesh);
    return true;
}();

}  // namespace
}  // namespace engine::reflect

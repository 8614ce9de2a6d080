#include "engine/render/SceneRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawOrder.h"
#include "engine/render/GpuResources.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShadowKeep.h"
#include "engine/render/Texture.h"
#include "engine/services/Log.h"

namespace engine {

namespace gpu {

namespace {
// A GL context exists and the caches below hold its objects. Set on the thread that opens the window while
// the scene being built may already let go of meshes and textures.
std::atomic<bool> g_live{false};
std::vector<uint64_t> g_releasedMeshes, g_releasedTextures;
}  // namespace

uint64_t NextResourceId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

void ReleaseMesh(uint64_t id) {
    if (g_live) g_releasedMeshes.push_back(id);
}

void ReleaseTexture(uint64_t id) {
    if (g_live) g_releasedTextures.push_back(id);
}

}  // namespace gpu

namespace detail {

namespace {

// Both stages are compiled with the draw's features (ProgramKey). PER_VERTEX works the sun's light out at
// the vertices: on the game's flat-faced meshes it looks the same, and the pixels are left only the shadow.
const char* MAIN_VS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec3 iEmission;
layout(location = 10) in mat3 iNormal;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vEmission;
out vec2 vUV;
out vec4 vLightPos;
#if LIT && PER_VERTEX
out vec4 vDirect;  // the light's colour times n.l, and n.l
#endif
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = iNormal * aNormal;
    vColor = aColor * iColor;
    vEmission = iEmission;
    vUV = aUV;
    vLightPos = uLightViewProj * w;
    gl_Position = uViewProj * w;
#if LIT && PER_VERTEX
    vec3 n = normalize(vNormal);
    // Two-sided: light the side that faces the viewer.
    if (dot(n, uCameraPos - vWorld) < 0.0) n = -n;
    float ndl = max(dot(n, -uLightDir), 0.0);
    vDirect = vec4(uLightColor * ndl, ndl);
#endif
}
)";

// Compiled once per set of features a draw needs (ProgramKey): a software renderer runs every branch of
// a shader for every pixel, so features a draw does not use are left out of its program, not skipped.
const char* MAIN_FS = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec3 vEmission;
in vec2 vUV;
in vec4 vLightPos;
#if LIT && PER_VERTEX
in vec4 vDirect;
#endif
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;
uniform vec3 uCameraPos;
uniform sampler2D uCookie;
uniform vec3 uLightRight;
uniform vec3 uLightUp;
uniform float uCookieSize;
uniform vec3 uFogParams;
uniform vec3 uFogColor;
out vec4 fragColor;

#if SHADOWS
float ShadowFactor(float ndl) {
    vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    // A texel of a smaller map covers more ground, so the bias grows with it (as tuned at 1024).
    float bias = max(0.0025 * (1.0 - ndl), 0.0008) * max(1.0, 1024.0 * texel.x);
#if SOFT_SHADOWS
    // Four filtered taps (each already a 2x2 comparison) give soft edges cheaply.
    float lit = texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * texel, p.z - bias))
              + texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * texel, p.z - bias))
              + texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * texel, p.z - bias))
              + texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * texel, p.z - bias));
    return mix(1.0 - uShadowStrength, 1.0, lit * 0.25);
#else
    // One filtered tap: edges a texel soft, at a quarter of the texture reads.
    return mix(1.0 - uShadowStrength, 1.0, texture(uShadowMap, vec3(p.xy, p.z - bias)));
#endif
}
#endif

void main() {
    vec4 base = vColor;
#if TEXTURED
    base *= texture(uTex, vUV);
#endif
#if CUTOUT
    if (base.a <= 0.003) discard;
#endif
    vec3 rgb = base.rgb;
#if LIT
#if PER_VERTEX
    float ndl = vDirect.w;
    vec3 lc = vDirect.rgb;
#else
    vec3 n = normalize(vNormal);
    // Two-sided: light the side that faces the viewer.
    if (dot(n, uCameraPos - vWorld) < 0.0) n = -n;
    float ndl = max(dot(n, -uLightDir), 0.0);
    vec3 lc = uLightColor * ndl;
#endif
#if SHADOWS
    float shadow = ndl > 0.0 ? ShadowFactor(ndl) : 1.0;
#else
    float shadow = 1.0;
#endif
    vec3 direct = lc * shadow;
#if COOKIE
    vec4 c = texture(uCookie, vec2(dot(vWorld, uLightRight), dot(vWorld, uLightUp)) / uCookieSize);
    direct *= c.rgb * c.a;
#endif
    rgb = base.rgb * (uAmbient + direct);
#endif
    rgb += vEmission;
#if FOG_MODE != 0
    float d = length(uCameraPos - vWorld);
#if FOG_MODE == 1
    float f = clamp((uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 0.0001), 0.0, 1.0);
#elif FOG_MODE == 2
    float f = exp(-uFogParams.z * d);
#else
    float f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
#endif
    rgb = mix(uFogColor, rgb, f);
#endif
    fragColor = vec4(rgb, base.a);
}
)";

// The finished frame drawn over the whole window by one triangle. A driver copies a framebuffer into the
// window's upside-down one with a shader of its own, which a software renderer compiles anew at every
// launch; this one it finds in its shader cache.
const char* PRESENT_VS = R"(#version 330 core
out vec2 vUV;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* PRESENT_FS = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uFrame;
out vec4 fragColor;
// Pixel for pixel: a fetch needs no filtering, which a software renderer works out for every pixel.
void main() { fragColor = texelFetch(uFrame, ivec2(gl_FragCoord.xy), 0); }
)";

const char* SHADOW_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * iModel * vec4(aPos, 1.0); }
)";

const char* SHADOW_FS = R"(#version 330 core
void main() {}
)";

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    uint64_t version = 0;
};

struct GpuTexture {
    GLuint tex = 0;
    uint64_t version = 0;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Clamp;
};

struct GpuTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

struct Uniforms {
    GLint viewProj, lightViewProj, tex, lightDir, lightColor, ambient, shadowStrength, shadowMap, cameraPos, cookie,
        lightRight, lightUp, cookieSize, fogParams, fogColor;
};

// The features of the main shader one draw uses.
struct ProgramKey {
    bool lit = false, textured = false, cutout = false, shadows = false, cookie = false, softShadows = false,
         perVertex = false;
    int fogMode = 0;  // 0 none, 1 linear, 2 exponential, 3 squared exponential
    int Packed() const {
        return (lit ? 1 : 0) | (textured ? 2 : 0) | (cutout ? 4 : 0) | (shadows ? 8 : 0) | (cookie ? 16 : 0) |
               fogMode << 5 | (softShadows ? 128 : 0) | (perVertex ? 256 : 0);
    }
};

struct Program {
    GLuint id = 0;
    Uniforms u{};
    int cameraPass = -1;  // the camera pass whose uniforms it holds
};

// What every program of one camera pass is given.
struct CameraUniforms {
    Matrix4x4 viewProj = Matrix4x4::identity();
    Vector3 cameraPos, lightDir{0, -1, 0}, lightRight, lightUp;
    Color lightColor = Color::black(), ambient = Color::black(), fogColor = Color::black();
    float shadowStrength = 0, cookieSize = 1;
    Vector3 fogParams;
    int fogMode = 0;
    bool cookie = false;
};

// One camera's shadow casters that have stood still, drawn into a depth map of their own and kept between
// frames: while the light's view holds, a frame copies it and draws only what moves on top.
struct CasterState {
    Matrix4x4 model = Matrix4x4::identity();
    const Mesh* mesh = nullptr;
    uint64_t meshVersion = 0;
    int changedFrame = 0;  // the frame it last moved or changed its mesh
    int seenFrame = 0;     // the last frame it cast a shadow
    bool still = false;    // stood still long enough to be kept, as of the frame it was last seen
    bool baked = false;    // in the still casters' map
};

struct ShadowCache {
    GLuint fbo = 0, tex = 0;
    int size = 0;  // texels per side of tex as allocated
    Matrix4x4 lightViewProj = Matrix4x4::identity();
    int lightSize = 0;        // the shadow map's size that light view was drawn at
    bool haveLight = false;   // lightViewProj holds the last frame's light view
    bool layerValid = false;  // tex holds the baked casters from that view
    int drawnFrame = 0;
    int bakedFrame = 0;  // the frame the kept map was last drawn
    std::unordered_map<uint64_t, CasterState> casters;  // by CasterKey
};

using ShadowKeep::STILL_FRAMES;

struct State {
    GLuint shadowProgram = 0;
    std::unordered_map<const Camera*, ShadowCache> shadowCaches;
    std::unordered_map<int, Program> programs;  // by ProgramKey::Packed
    GLuint current = 0;                         // the program in use
    CameraUniforms camera;
    int cameraPass = 0;
    GLint shadowLightViewProj = -1;
    GLuint instanceVbo = 0;
    std::vector<float> instanceData;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
    GLuint captureFbo = 0, captureColor = 0;  // captureColor is a texture, shown in the window by presentProgram
    GLuint presentProgram = 0, presentVao = 0;
    int width = 0, height = 0, samples = 0;
    RenderQuality quality = RenderQualityRules::FULL;
    int shadowSize = 0;  // texels per side of the shadow map as allocated
    bool baseInstance = false;
    int maxSamples = 0;  // draws can start at an instance: VAOs keep their instance attributes
    bool haveFrame = false;
    int frame = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    std::unordered_map<uint64_t, GpuTarget> targets;  // render textures
    Matrix4x4 lightViewProj = Matrix4x4::identity();
    bool shadowsOn = false;
};

State* g = nullptr;

GLuint Compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("Render: shader does not compile: ") + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(std::string("Render: shader does not link: ") + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void DeleteFrameTargets() {
    // Without multisampling the frame is its own capture, its colour a texture; with it, a renderbuffer.
    if (g->captureFbo && g->captureFbo != g->frameFbo) glDeleteFramebuffers(1, &g->captureFbo);
    if (g->captureColor) glDeleteTextures(1, &g->captureColor);
    if (g->frameFbo) glDeleteFramebuffers(1, &g->frameFbo);
    if (g->frameColor && g->frameColor != g->captureColor) glDeleteRenderbuffers(1, &g->frameColor);
    if (g->frameDepth) glDeleteRenderbuffers(1, &g->frameDepth);
    g->frameFbo = g->frameColor = g->frameDepth = g->captureFbo = g->captureColor = 0;
    g->haveFrame = false;
}

// The quality's sample count, within what the driver offers (fewer than 2 is none).
int WantedSamples() {
    int samples = std::min(g->quality.msaaSamples, g->maxSamples);
    return samples < 2 ? 0 : samples;
}

// The capture's colour: a texture, so that the frame reaches the window drawn by a shader of ours.
GLuint MakeCaptureTexture(int w, int h) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

bool MakeFrameTargets(int w, int h) {
    DeleteFrameTargets();
    g->samples = WantedSamples();
    glGenFramebuffers(1, &g->frameFbo);
    glGenRenderbuffers(1, &g->frameDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, g->frameDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, g->samples, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, g->frameFbo);
    if (g->samples == 0) {
        g->frameColor = MakeCaptureTexture(w, h);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g->frameColor, 0);
    } else {
        glGenRenderbuffers(1, &g->frameColor);
        glBindRenderbuffer(GL_RENDERBUFFER, g->frameColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, g->samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g->frameColor);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g->frameDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (g->samples == 0) {
        g->captureFbo = g->frameFbo;
        g->captureColor = g->frameColor;
    } else {
        glGenFramebuffers(1, &g->captureFbo);
        g->captureColor = MakeCaptureTexture(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, g->captureFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g->captureColor, 0);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) Log::Error("Render: the off-screen frame cannot be made");
    g->width = w;
    g->height = h;
    return ok;
}

void FreeMesh(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
}

void FreeTarget(GpuTarget& t) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    glDeleteRenderbuffers(1, &t.depth);
}

// The framebuffer of a render texture, made on first use (or again after a size change).
const GpuTarget& Target(const Texture2D& tex) {
    GpuTarget& t = g->targets[tex.id()];
    if (t.fbo && t.width == tex.width() && t.height == tex.height()) return t;
    if (t.fbo) FreeTarget(t);
    t.width = tex.width(), t.height = tex.height();
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLint f = tex.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width, t.height);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("Render: a render texture cannot be made");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return t;
}

// The shadow map's storage at the quality's size.
void AllocateShadowMap() {
    g->shadowSize = g->quality.shadowMapSize;
    glBindTexture(GL_TEXTURE_2D, g->shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, g->shadowSize, g->shadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
}

void ProcessReleases() {
    for (uint64_t id : gpu::g_releasedMeshes)
        if (auto it = g->meshes.find(id); it != g->meshes.end()) {
            FreeMesh(it->second);
            g->meshes.erase(it);
        }
    for (uint64_t id : gpu::g_releasedTextures) {
        if (auto it = g->textures.find(id); it != g->textures.end()) {
            glDeleteTextures(1, &it->second.tex);
            g->textures.erase(it);
        }
        if (auto it = g->targets.find(id); it != g->targets.end()) {
            FreeTarget(it->second);
            g->targets.erase(it);
        }
    }
    gpu::g_releasedMeshes.clear();
    gpu::g_releasedTextures.clear();
}

void BindInstances(size_t firstInstance);

const GpuMesh& Upload(const Mesh& mesh) {
    GpuMesh& m = g->meshes[mesh.id()];
    if (m.vao && m.version == mesh.version()) return m;
    bool fresh = !m.vao;
    if (fresh) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
    }
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    const auto& c = mesh.colors();
    const auto& uv = mesh.uv();
    bool hasN = n.size() == v.size(), hasC = c.size() == v.size(), hasUV = uv.size() == v.size();
    std::vector<float> data;
    data.reserve(v.size() * 12);
    for (size_t i = 0; i < v.size(); ++i) {
        Vector3 nn = hasN ? n[i] : Vector3::up();
        Color cc = hasC ? c[i] : Color::white();
        Vector2 tt = hasUV ? uv[i] : Vector2::zero();
        data.insert(data.end(), {v[i].x, v[i].y, v[i].z, nn.x, nn.y, nn.z, cc.r, cc.g, cc.b, cc.a, tt.x, tt.y});
    }
    std::vector<uint32_t> idx(mesh.triangles().begin(), mesh.triangles().end());
    // Vertices set after the triangles may be fewer than they name; such a mesh draws nothing rather
    // than let the driver read past its buffer.
    for (uint32_t i : idx)
        if (i >= v.size()) {
            Log::Warning("Render: mesh \"" + mesh.name() + "\" has triangles beyond its " + std::to_string(v.size()) +
                         " vertices; not drawn");
            idx.clear();
            break;
        }
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_DYNAMIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    const GLint sizes[] = {3, 3, 4, 2};
    size_t offset = 0;
    for (GLuint a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += sizes[a];
    }
    // The instance attributes read the one instance buffer from its start; each draw names its first
    // instance, so they are set once here rather than before every draw.
    if (fresh && g->baseInstance) BindInstances(0);
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(idx.size());
    m.version = mesh.version();
    return m;
}

GLuint Upload(const Texture2D& tex) {
    if (tex.isRenderTexture()) {
        GLuint color = Target(tex).color;
        glBindTexture(GL_TEXTURE_2D, color);
        return color;
    }
    GpuTexture& t = g->textures[tex.id()];
    bool fresh = t.tex == 0;
    if (fresh) glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    if (fresh || t.version != tex.version()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex.width(), tex.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     tex.pixels32().data());
        // Mipmaps keep icons and sprites drawn smaller than their pixels from shimmering.
        glGenerateMipmap(GL_TEXTURE_2D);
        t.version = tex.version();
    }
    if (fresh || t.filter != tex.filterMode || t.wrap != tex.wrapMode) {
        GLint f = tex.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        GLint w = tex.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        tex.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
        t.filter = tex.filterMode;
        t.wrap = tex.wrapMode;
    }
    return t.tex;
}

Matrix4x4 ViewMatrix(Vector3 from, Vector3 dir) {
    Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    return Matrix4x4::Scale({1, 1, -1}) * Matrix4x4::LookAt(from, from + dir, up).inverse();
}

bool Relevant(const Renderer* r, const Camera& cam) {
    return r->isActiveAndEnabled() && LayerMask::Contains(cam.cullingMask, r->gameObject()->layer());
}

void DrawBatched(const std::vector<const DrawItem*>& items, bool shade);

// A caster by its renderer and its place among that renderer's draws.
uint64_t CasterKey(const DrawItem& it, int ordinal) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(it.renderer)) * 131 + static_cast<uint64_t>(ordinal);
}

void FreeShadowCache(ShadowCache& c) {
    if (c.fbo) glDeleteFramebuffers(1, &c.fbo);
    if (c.tex) glDeleteTextures(1, &c.tex);
    c.fbo = c.tex = 0;
    c.size = 0;
    c.layerValid = false;
}

bool MakeShadowCacheTarget(ShadowCache& c) {
    if (c.fbo && c.size == g->shadowSize) return true;
    FreeShadowCache(c);
    c.size = g->shadowSize;
    glGenTextures(1, &c.tex);
    glBindTexture(GL_TEXTURE_2D, c.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, c.size, c.size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &c.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, c.tex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) FreeShadowCache(c);
    return ok;
}

void ClearShadowTarget(GLuint fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, g->shadowSize, g->shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
}

// Casters drawn in runs that share a mesh.
void DrawCasters(std::vector<const DrawItem*>& casters) {
    std::stable_sort(casters.begin(), casters.end(),
                     [](const DrawItem* a, const DrawItem* b) { return a->mesh < b->mesh; });
    DrawBatched(casters, false);
}

// Draws the casters into the shadow map: the still ones from the camera's kept map when the light's view
// has not changed (ShadowKeep says when the kept map is drawn again). `texel`: a texel's width in the world.
void DrawShadowMap(const Camera& cam, std::vector<const DrawItem*>& casters, float texel) {
    ShadowCache& c = g->shadowCaches[&cam];
    c.drawnFrame = g->frame;
    bool lightHeld = c.haveLight && c.lightSize == g->shadowSize && c.lightViewProj == g->lightViewProj;
    c.lightViewProj = g->lightViewProj;
    c.lightSize = g->shadowSize;
    c.haveLight = true;

    // A caster that came to rest is drawn among the moving ones until the kept map is next drawn.
    bool keptChanged = false, settled = false;
    size_t bakedSeen = 0, bakedCount = 0;
    std::vector<CasterState*> states(casters.size(), nullptr);
    for (size_t i = 0; i < casters.size(); ++i) {
        const DrawItem& it = *casters[i];
        if (!it.renderer) continue;
        int ordinal = 0;
        for (size_t j = i; j > 0 && casters[j - 1]->renderer == it.renderer; --j) ++ordinal;
        CasterState& st = c.casters[CasterKey(it, ordinal)];
        bool fresh = st.seenFrame == 0;
        if (fresh || st.mesh != it.mesh || st.meshVersion != it.mesh->version() || !(st.model == it.model)) {
            st.mesh = it.mesh;
            st.meshVersion = it.mesh->version();
            st.model = it.model;
            st.changedFrame = g->frame;
        }
        st.seenFrame = g->frame;
        bool isStill =
            ShadowKeep::Keeps(g->frame - st.changedFrame, TransformBounds(it.model, it.mesh->bounds()).size(), texel);
        if (st.baked && !isStill) keptChanged = true;
        if (!st.baked && isStill) settled = true;
        if (st.baked) ++bakedSeen;
        st.still = isStill;
        states[i] = &st;
    }
    for (const auto& [key, st] : c.casters) bakedCount += st.baked ? 1 : 0;
    if (bakedSeen != bakedCount) keptChanged = true;  // a baked caster went
    bool dirty = ShadowKeep::Redraw(c.layerValid, keptChanged, settled, g->frame - c.bakedFrame);
    std::vector<const DrawItem*> still, moving;
    for (size_t i = 0; i < casters.size(); ++i) {
        const CasterState* st = states[i];
        bool kept = st && (dirty ? st->still : st->baked);
        (kept ? still : moving).push_back(casters[i]);
    }
    if (!lightHeld || still.empty() || !MakeShadowCacheTarget(c)) {
        // The light's box moved (a step after the camera, a turning sun, a new map size): all is drawn anew.
        c.layerValid = false;
        for (auto& [key, st] : c.casters) st.baked = false;
        ClearShadowTarget(g->shadowFbo);
        DrawCasters(casters);
    } else {
        if (dirty) {
            ClearShadowTarget(c.fbo);
            DrawCasters(still);
            for (auto it = c.casters.begin(); it != c.casters.end();) {
                if (it->second.seenFrame != g->frame) {
                    it = c.casters.erase(it);
                    continue;
                }
                it->second.baked = it->second.still;
                ++it;
            }
            c.layerValid = true;
            c.bakedFrame = g->frame;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, c.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g->shadowFbo);
        glBlitFramebuffer(0, 0, c.size, c.size, 0, 0, c.size, c.size, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, g->shadowFbo);
        glViewport(0, 0, g->shadowSize, g->shadowSize);
        DrawCasters(moving);
    }
    // Casters that came and went without standing still are forgotten now and then.
    if (c.casters.size() > 2 * casters.size() + 256)
        for (auto it = c.casters.begin(); it != c.casters.end();)
            it = it->second.seenFrame != g->frame && !it->second.baked ? c.casters.erase(it) : std::next(it);
}

void ShadowPass(const Camera& cam, const Light& light) {
    float dist = RenderSettings::shadowDistance;
    g->shadowsOn = false;
    if (light.shadows == LightShadows::None || !(dist > 0.0f) || !g->shadowProgram) return;
    Vector3 dir = light.transform()->forward().normalized();
    Vector3 centre = cam.transform()->position() + cam.transform()->forward() * (dist * 0.5f);
    float radius = dist * 0.6f;
    float depth = radius * 4.0f;
    // The box moves along the light's axes in steps of a sixteenth of its width (whole texels): it holds
    // still while the camera moves a little, so the kept shadows stay usable, and the map's texels keep
    // their places on the ground, so shadow edges do not crawl as the camera follows the farmer.
    Matrix4x4 axes = ViewMatrix(Vector3::zero(), dir);
    Vector3 local = axes.MultiplyPoint3x4(centre);
    float step = radius / 8.0f;
    local = {std::round(local.x / step) * step, std::round(local.y / step) * step, std::round(local.z / step) * step};
    centre = axes.inverse().MultiplyPoint3x4(local);
    Matrix4x4 view = ViewMatrix(centre - dir * (depth * 0.5f), dir);
    g->lightViewProj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.0f, depth) * view;

    std::vector<DrawItem> items;
    for (const Renderer* r : Renderer::enabledRenderers())
        if (Relevant(r, cam) && r->castShadows && BoundsInFrustum(g->lightViewProj, r->bounds()))
            r->CollectDraws(cam, items);

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);  // without the test GL writes no depth
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glUseProgram(g->shadowProgram);
    g->current = g->shadowProgram;
    glUniformMatrix4fv(g->shadowLightViewProj, 1, GL_FALSE, g->lightViewProj.m);
    std::vector<const DrawItem*> casters;
    for (const DrawItem& it : items)
        if (it.castShadows && !it.transparent) casters.push_back(&it);
    DrawShadowMap(cam, casters, 2.0f * radius / static_cast<float>(g->shadowSize));
    g->shadowsOn = true;
}

// The main shader with the key's features, compiled on first use; null when it does not compile.
Program* ProgramFor(const ProgramKey& key) {
    auto found = g->programs.find(key.Packed());
    if (found != g->programs.end()) return found->second.id ? &found->second : nullptr;
    std::string defines = "#version 330 core\n";
    auto define = [&](const char* name, int value) {
        defines += "#define " + std::string(name) + " " + std::to_string(value) + "\n";
    };
    define("LIT", key.lit);
    define("TEXTURED", key.textured);
    define("CUTOUT", key.cutout);
    define("SHADOWS", key.shadows);
    define("COOKIE", key.cookie);
    define("FOG_MODE", key.fogMode);
    define("SOFT_SHADOWS", key.softShadows);
    define("PER_VERTEX", key.perVertex);
    std::string vs = defines + MAIN_VS, fs = defines + MAIN_FS;
    Program& p = g->programs[key.Packed()];
    p.id = Link(vs.c_str(), fs.c_str());
    if (!p.id) return nullptr;
    auto U = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.u = {U("uViewProj"),   U("uLightViewProj"),  U("uTex"),        U("uLightDir"),  U("uLightColor"),
           U("uAmbient"),    U("uShadowStrength"), U("uShadowMap"),  U("uCameraPos"), U("uCookie"),
           U("uLightRight"), U("uLightUp"),        U("uCookieSize"), U("uFogParams"), U("uFogColor")};
    return &p;
}

// Binds the key's program, giving it this camera pass's uniforms first if it has not had them.
bool UseProgram(const ProgramKey& key) {
    Program* p = ProgramFor(key);
    if (!p) return false;
    if (g->current != p->id) glUseProgram(p->id);
    g->current = p->id;
    if (p->cameraPass == g->cameraPass) return true;
    p->cameraPass = g->cameraPass;
    const CameraUniforms& c = g->camera;
    const Uniforms& u = p->u;
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, c.viewProj.m);
    glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, g->lightViewProj.m);
    glUniform3f(u.cameraPos, c.cameraPos.x, c.cameraPos.y, c.cameraPos.z);
    glUniform3f(u.lightDir, c.lightDir.x, c.lightDir.y, c.lightDir.z);
    glUniform3f(u.lightColor, c.lightColor.r, c.lightColor.g, c.lightColor.b);
    glUniform1f(u.shadowStrength, c.shadowStrength);
    glUniform3f(u.lightRight, c.lightRight.x, c.lightRight.y, c.lightRight.z);
    glUniform3f(u.lightUp, c.lightUp.x, c.lightUp.y, c.lightUp.z);
    glUniform1f(u.cookieSize, c.cookieSize);
    glUniform3f(u.ambient, c.ambient.r, c.ambient.g, c.ambient.b);
    glUniform3f(u.fogParams, c.fogParams.x, c.fogParams.y, c.fogParams.z);
    glUniform3f(u.fogColor, c.fogColor.r, c.fogColor.g, c.fogColor.b);
    glUniform1i(u.tex, 0);
    glUniform1i(u.shadowMap, 1);
    glUniform1i(u.cookie, 2);
    return true;
}

// Items that share a mesh and the per-draw state, drawn with one instanced call.
bool SameBatch(const DrawItem& a, const DrawItem& b) { return SameDrawState(a, b); }

// Per instance: model matrix, colour, emission and the normal matrix (worked out here once, not per vertex).
constexpr int INSTANCE_FLOATS = 16 + 4 + 3 + 9;

// `shade`: for the main pass; the shadow pass reads only the model matrix, so the rest is left zero.
void WriteInstance(const DrawItem& it, bool shade) {
    auto& d = g->instanceData;
    d.insert(d.end(), it.model.m, it.model.m + 16);
    if (!shade) {
        d.resize(d.size() + INSTANCE_FLOATS - 16, 0.0f);
        return;
    }
    d.insert(d.end(), {it.color.r, it.color.g, it.color.b, it.color.a, it.emission.r, it.emission.g, it.emission.b});
    Matrix4x4 n = it.model.inverse().transpose();
    for (int c = 0; c < 3; ++c) d.insert(d.end(), {n(0, c), n(1, c), n(2, c)});
}

void BindInstances(size_t firstInstance) {
    const GLsizei stride = INSTANCE_FLOATS * sizeof(float);
    size_t base = firstInstance * stride;
    glBindBuffer(GL_ARRAY_BUFFER, g->instanceVbo);
    for (GLuint c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(4 + c);
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
        glVertexAttribDivisor(4 + c, 1);
    }
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 16 * sizeof(float)));
    glVertexAttribDivisor(8, 1);
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 20 * sizeof(float)));
    glVertexAttribDivisor(9, 1);
    for (GLuint c = 0; c < 3; ++c) {
        glEnableVertexAttribArray(10 + c);
        glVertexAttribPointer(10 + c, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + (23 + c * 3) * sizeof(float)));
        glVertexAttribDivisor(10 + c, 1);
    }
}

// Whether a run's hidden faces can be culled: every instance's (DrawOrder.h).
bool CullsHiddenFaces(const std::vector<const DrawItem*>& items, size_t start, size_t end) {
    for (size_t i = start; i < end; ++i)
        if (!HiddenFacesCullable(*items[i])) return false;
    return true;
}

// Draws runs of consecutive items that can share a call; `shade` sets the main pass's per-run state.
void DrawBatched(const std::vector<const DrawItem*>& items, bool shade) {
    if (items.empty()) return;
    // Meshes first (uploads bind buffers), then all instance data in one upload.
    for (const DrawItem* it : items) Upload(*it->mesh);
    g->instanceData.clear();
    g->instanceData.reserve(items.size() * INSTANCE_FLOATS);
    for (const DrawItem* it : items) WriteInstance(*it, shade);
    glBindBuffer(GL_ARRAY_BUFFER, g->instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g->instanceData.size() * sizeof(float)),
                 g->instanceData.data(), GL_STREAM_DRAW);
    bool culling = false;
    for (size_t start = 0; start < items.size();) {
        size_t end = start + 1;
        while (end < items.size() && SameBatch(*items[start], *items[end])) ++end;
        const DrawItem& it = *items[start];
        const GpuMesh& m = g->meshes[it.mesh->id()];
        if (m.indexCount > 0) {
            if (shade) {
                ProgramKey key;
                key.lit = it.shader == ShaderKind::Lit || it.shader == ShaderKind::VertexColor;
                key.textured = it.texture != nullptr;
                // Opaque untextured draws never discard, so a software renderer can skip hidden pixels early.
                key.cutout = it.transparent || key.textured;
                key.shadows = key.lit && (it.renderer ? it.renderer->receiveShadows : true) && g->shadowsOn;
                key.cookie = key.lit && g->camera.cookie;
                key.fogMode = g->camera.fogMode;
                key.softShadows = key.shadows && g->quality.softShadows;
                key.perVertex = key.lit && g->quality.perVertexLighting;
                if (!UseProgram(key)) {
                    start = end;
                    continue;
                }
                if (it.texture) {
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, Upload(*it.texture));
                }
            }
            // Seen through the cameras' and the light's matrices, the faces of a closed primitive that
            // are turned away wind counter-clockwise: GL's front faces.
            if (bool cull = CullsHiddenFaces(items, start, end); cull != culling) {
                if (cull) {
                    glEnable(GL_CULL_FACE);
                    glCullFace(GL_FRONT);
                } else {
                    glDisable(GL_CULL_FACE);
                }
                culling = cull;
            }
            glBindVertexArray(m.vao);
            if (g->baseInstance) {
                glDrawElementsInstancedBaseInstance(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                                    static_cast<GLsizei>(end - start), static_cast<GLuint>(start));
            } else {
                BindInstances(start);
                glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                        static_cast<GLsizei>(end - start));
            }
        }
        start = end;
    }
    if (culling) glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
}

void DrawCamera(const Camera& cam, const Light* light, GLuint targetFbo) {
    Rect pr = cam.pixelRect();
    GLint x = static_cast<GLint>(std::lround(pr.x)), y = static_cast<GLint>(std::lround(pr.y));
    GLsizei w = static_cast<GLsizei>(std::lround(pr.width)), h = static_cast<GLsizei>(std::lround(pr.height));
    if (w <= 0 || h <= 0) return;

    // The shadow map first, sent to the driver at once: a software renderer fills it on its own threads
    // while this one gathers what the camera sees (the camera's first draw waits for the map).
    if (light) {
        ShadowPass(cam, *light);
        if (g->shadowsOn) glFlush();
    } else {
        g->shadowsOn = false;
    }

    std::vector<DrawItem> items;
    Matrix4x4 viewProj = cam.projectionMatrix() * cam.worldToCameraMatrix();
    for (const Renderer* r : Renderer::enabledRenderers()) {
        if (!Relevant(r, cam) || !BoundsInFrustum(viewProj, r->bounds())) continue;
        r->MarkDrawn(g->frame);
        r->CollectDraws(cam, items);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    GLbitfield clear = 0;
    if (cam.clearFlags == CameraClearFlags::Skybox || cam.clearFlags == CameraClearFlags::SolidColor) {
        Color bg = cam.backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    } else if (cam.clearFlags == CameraClearFlags::Depth) {
        clear = GL_DEPTH_BUFFER_BIT;
    }
    if (clear) glClear(clear);

    CameraUniforms& cu = g->camera;
    cu = CameraUniforms{};
    cu.viewProj = viewProj;
    cu.cameraPos = cam.transform()->position();
    if (light) {
        cu.lightDir = light->transform()->forward().normalized();
        cu.lightColor = light->color * light->intensity;
        cu.shadowStrength = Mathf::Clamp01(light->shadowStrength);
        if (const Light* projector = Light::cookieLight()) {
            // Projected along its own light's axes; it shades the main light's direct light.
            cu.cookie = true;
            cu.lightRight = projector->transform()->right();
            cu.lightUp = projector->transform()->up();
            cu.cookieSize = projector->cookieSize > 0 ? projector->cookieSize : 1.0f;
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, Upload(*projector->cookie));
        }
    }
    cu.ambient = RenderSettings::ambientLight;
    cu.fogMode = !RenderSettings::fog                              ? 0
                 : RenderSettings::fogMode == FogMode::Linear      ? 1
                 : RenderSettings::fogMode == FogMode::Exponential ? 2
                                                                   : 3;
    cu.fogParams = {RenderSettings::fogStartDistance, RenderSettings::fogEndDistance, RenderSettings::fogDensity};
    cu.fogColor = RenderSettings::fogColor;
    ++g->cameraPass;
    g->current = 0;  // ImGui and other passes change the program between frames
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g->shadowTex);
    glActiveTexture(GL_TEXTURE0);

    std::vector<const DrawItem*> opaque, blended;
    for (const DrawItem& it : items) (it.transparent ? blended : opaque).push_back(&it);
    Matrix4x4 view = cam.worldToCameraMatrix();
    auto depthOf = [&](const DrawItem* it) { return -view.MultiplyPoint3x4(it->model.GetPosition()).z; };
    std::stable_sort(blended.begin(), blended.end(), [&](const DrawItem* a, const DrawItem* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return depthOf(a) > depthOf(b);
    });

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Grouped by mesh and state so that each group is one call, the calls and their instances front to back.
    SortOpaque(opaque, view);
    DrawBatched(opaque, true);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawBatched(blended, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
}

// The first camera drawn into the frame clears its colour and depth over all of it.
bool ClearedByFirstScreenCamera(const std::vector<Camera*>& cams, int width, int height) {
    for (const Camera* cam : cams) {
        if (cam->targetTexture) continue;
        if (cam->clearFlags != CameraClearFlags::Skybox && cam->clearFlags != CameraClearFlags::SolidColor)
            return false;
        Rect pr = cam->pixelRect();
        return std::lround(pr.x) <= 0 && std::lround(pr.y) <= 0 && std::lround(pr.x + pr.width) >= width &&
               std::lround(pr.y + pr.height) >= height;
    }
    return false;
}

}  // namespace

unsigned LinkProgram(const char* vertexSource, const char* fragmentSource) {
    return Link(vertexSource, fragmentSource);
}

bool SceneRenderer::Init(const RenderQuality& quality) {
    g = new State();
    g->quality = quality;
    g->shadowProgram = Link(SHADOW_VS, SHADOW_FS);
    // The commonest program, that of a lit opaque mesh under the sun's shadow at this quality, compiled now
    // so that a driver that cannot take the shader fails here, and the first frame finds it ready.
    ProgramKey lit;
    lit.lit = true;
    lit.shadows = true;
    lit.softShadows = quality.softShadows;
    lit.perVertex = quality.perVertexLighting;
    g->presentProgram = Link(PRESENT_VS, PRESENT_FS);
    glGenVertexArrays(1, &g->presentVao);
    if (!ProgramFor(lit) || !g->shadowProgram || !g->presentProgram) {
        Shutdown();
        return false;
    }
    glGenBuffers(1, &g->instanceVbo);
    g->shadowLightViewProj = glGetUniformLocation(g->shadowProgram, "uLightViewProj");
    glGetIntegerv(GL_MAX_SAMPLES, &g->maxSamples);
    g->baseInstance = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_base_instance");

    glGenTextures(1, &g->shadowTex);
    AllocateShadowMap();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &g->shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g->shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g->shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("Render: no shadow map on this GL driver");
        glDeleteProgram(g->shadowProgram);
        g->shadowProgram = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gpu::g_live = true;
    return true;
}

void SceneRenderer::WarmUp(int width, int height, DrawOver drawOver, const std::atomic<bool>& stop) {
    if (!g) return;
    width = std::max(1, width), height = std::max(1, height);
    if (!MakeFrameTargets(width, height)) return;
    // One triangle laid out as an uploaded mesh, with one instance.
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    const float vertices[3][12] = {{0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0, 0},
                                   {0.01f, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0},
                                   {0, 0.01f, 0, 0, 1, 0, 1, 1, 1, 1, 0, 1}};
    const uint32_t indices[3] = {0, 1, 2};
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    const GLint sizes[] = {3, 3, 4, 2};
    for (GLuint a = 0, offset = 0; a < 4; offset += static_cast<GLuint>(sizes[a]), ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, 12 * sizeof(float),
                              reinterpret_cast<const void*>(offset * sizeof(float)));
    }
    DrawItem instance;
    g->instanceData.clear();
    WriteInstance(instance, true);
    glBindBuffer(GL_ARRAY_BUFFER, g->instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g->instanceData.size() * sizeof(float)),
                 g->instanceData.data(), GL_STREAM_DRAW);
    BindInstances(0);
    // Drawn as DrawBatched draws, with the hidden faces culled and not.
    auto draw = [&] {
        for (bool cull : {false, true}) {
            if (stop) break;
            if (cull) {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_FRONT);
            }
            if (g->baseInstance)
                glDrawElementsInstancedBaseInstance(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1, 0);
            else
                glDrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1);
            glDisable(GL_CULL_FACE);
        }
    };
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    if (g->shadowProgram && !stop) {
        glBindFramebuffer(GL_FRAMEBUFFER, g->shadowFbo);
        glViewport(0, 0, g->shadowSize, g->shadowSize);
        glUseProgram(g->shadowProgram);
        glUniformMatrix4fv(g->shadowLightViewProj, 1, GL_FALSE, Matrix4x4::identity().m);
        draw();
    }
    // The island's opaque meshes: lit, under the sun's shadow.
    glBindFramebuffer(GL_FRAMEBUFFER, g->frameFbo);
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g->shadowTex);
    glActiveTexture(GL_TEXTURE0);
    ProgramKey lit;
    lit.lit = true;
    lit.shadows = g->shadowProgram != 0;
    lit.softShadows = lit.shadows && g->quality.softShadows;
    lit.perVertex = g->quality.perVertexLighting;
    g->current = 0;
    if (!stop && UseProgram(lit)) draw();
    glBindVertexArray(0);
    FreeMesh(m);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    if (drawOver && !stop) drawOver(width, height, stop);
    // The frame to the window, as EndFrame shows it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    if (!stop) {
        glUseProgram(g->presentProgram);
        glBindVertexArray(g->presentVao);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g->captureColor);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindVertexArray(0);
    }
    // Nothing of it stays: the targets as they were made, the state as a frame starts from.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, g->frameFbo);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (g->shadowProgram) {
        glBindFramebuffer(GL_FRAMEBUFFER, g->shadowFbo);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    g->current = 0;
    g->instanceData.clear();
}

void SceneRenderer::Shutdown() {
    if (!g) return;
    for (auto& [id, m] : g->meshes) FreeMesh(m);
    for (auto& [id, t] : g->textures) glDeleteTextures(1, &t.tex);
    for (auto& [id, t] : g->targets) FreeTarget(t);
    for (auto& [cam, c] : g->shadowCaches) FreeShadowCache(c);
    DeleteFrameTargets();
    if (g->shadowFbo) glDeleteFramebuffers(1, &g->shadowFbo);
    if (g->shadowTex) glDeleteTextures(1, &g->shadowTex);
    if (g->instanceVbo) glDeleteBuffers(1, &g->instanceVbo);
    for (auto& [key, p] : g->programs)
        if (p.id) glDeleteProgram(p.id);
    if (g->shadowProgram) glDeleteProgram(g->shadowProgram);
    if (g->presentProgram) glDeleteProgram(g->presentProgram);
    if (g->presentVao) glDeleteVertexArrays(1, &g->presentVao);
    delete g;
    g = nullptr;
    gpu::g_live = false;
    gpu::g_releasedMeshes.clear();
    gpu::g_releasedTextures.clear();
}

void SceneRenderer::BeginFrame(int width, int height, int frame) {
    if (!g) return;
    ProcessReleases();
    width = std::max(1, width), height = std::max(1, height);
    if (width != g->width || height != g->height || !g->frameFbo || g->samples != WantedSamples())
        MakeFrameTargets(width, height);
    if (g->shadowSize != g->quality.shadowMapSize) AllocateShadowMap();
    g->frame = frame;
    glBindFramebuffer(GL_FRAMEBUFFER, g->frameFbo);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    std::vector<Camera*> cams = Camera::allCameras();
    Camera* main = Camera::main();
    Color sky = main ? main->backgroundColor : Color::black();
    glClearColor(sky.r, sky.g, sky.b, 1.0f);
    glDepthMask(GL_TRUE);
    // When the first screen camera clears the whole frame itself, clearing it here as well costs a second
    // pass over every pixel (a software renderer runs this clear on its own, as the shadow pass comes between).
    if (!ClearedByFirstScreenCamera(cams, width, height))
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const Light* light = Light::main();
    // Cameras that draw into textures go first, so the screen's cameras and the UI can show them.
    for (Camera* cam : cams)
        if (cam->targetTexture) DrawCamera(*cam, light, Target(*cam->targetTexture).fbo);
    for (Camera* cam : cams)
        if (!cam->targetTexture) DrawCamera(*cam, light, g->frameFbo);
    // The kept shadow maps of cameras that drew no shadows this frame (gone, disabled, no light).
    for (auto it = g->shadowCaches.begin(); it != g->shadowCaches.end();)
        if (it->second.drawnFrame != frame) {
            FreeShadowCache(it->second);
            it = g->shadowCaches.erase(it);
        } else {
            ++it;
        }
    glBindFramebuffer(GL_FRAMEBUFFER, g->frameFbo);
    glViewport(0, 0, width, height);
}

void SceneRenderer::EndFrame() {
    if (!g || !g->frameFbo) return;
    glDisable(GL_SCISSOR_TEST);
    if (g->captureFbo != g->frameFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g->frameFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g->captureFbo);
        glBlitFramebuffer(0, 0, g->width, g->height, 0, 0, g->width, g->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, g->width, g->height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(g->presentProgram);
    g->current = g->presentProgram;
    glBindVertexArray(g->presentVao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g->captureColor);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(GL_TEXTURE_2D, 0);  // the frame's own colour is drawn into again next frame
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g->haveFrame = true;
}

void SceneRenderer::SetQuality(const RenderQuality& quality) {
    if (g) g->quality = quality;
}

RenderQuality SceneRenderer::quality() { return g ? g->quality : RenderQuality{}; }

unsigned SceneRenderer::TextureName(const Texture2D& texture) {
    if (!g) return 0;
    GLuint name = Upload(texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

bool SceneRenderer::ReadLastFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!g || !g->haveFrame) return false;
    width = g->width, height = g->height;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g->captureFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows start at the bottom; image files start at the top.
    rgba.resize(raw.size());
    size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&raw[static_cast<size_t>(height - 1 - y) * row], row, &rgba[static_cast<size_t>(y) * row]);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window is opaque
    return true;
}

}  // namespace detail
}  // namespace engine

#include "engine/ui/UIDraw.h"

#include <imgui.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIFonts.h"

#ifdef FARM_UI_HAS_RENDER
#include <epoxy/gl.h>

#include "engine/core/Layers.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/render/UIRenderer.h"
#include "engine/render/Window.h"
#endif

namespace engine::UIDraw {

static_assert(sizeof(UIScreenVertex) == sizeof(ImDrawVert) && offsetof(ImDrawVert, uv) == offsetof(UIScreenVertex, u) &&
                  offsetof(ImDrawVert, col) == offsetof(UIScreenVertex, color),
              "the UI's screen vertices are copied into ImGui's vertex buffer as they are");

namespace {

#ifdef FARM_UI_HAS_RENDER
// The UI's own copies of textures on the GPU, for ImGui to draw with; dropped when the texture goes.
struct GpuTexture {
    std::weak_ptr<Texture2D> source;
    GLuint name = 0;
    uint64_t version = 0;
};
struct GpuState {
    std::unordered_map<uint64_t, GpuTexture> textures;
    GLuint fontTexture = 0;
    uint64_t fontGeneration = 0;
    int frame = 0;
    // The window the names belong to: a window opened anew has a new GL context without them.
    const void* window = nullptr;
    int lastDrawnFrame = -1;
    bool imagesMet = false;  // the window's first frame of UI has had its images decoded together
};
GpuState& G() {
    static GpuState g;
    return g;
}

void Upload(GLuint name, int w, int h, const void* pixels, bool linear) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

ImTextureID TextureFor(const std::shared_ptr<Texture2D>& tex) {
    // A camera's picture lives on the GPU only: the UI draws the camera's own target.
    if (tex->isRenderTexture()) return Window::TextureId(*tex);
    auto& g = G();
    GpuTexture& t = g.textures[tex->id()];
    if (!t.name) glGenTextures(1, &t.name);
    if (t.version != tex->version()) {
        // Texture pixels run from the bottom row, so v = 0 is the bottom as the UI's coordinates expect.
        Upload(t.name, tex->width(), tex->height(), tex->pixels32().data(), tex->filterMode == FilterMode::Bilinear);
        t.version = tex->version();
        t.source = tex;
    }
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.name));
}

void SweepTextures() {
    auto& g = G();
    if (++g.frame % 60 != 0) return;
    for (auto it = g.textures.begin(); it != g.textures.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.name);
            it = g.textures.erase(it);
        } else {
            ++it;
        }
    }
}

void EnsureFontTexture(ImFontAtlas* atlas) {
    auto& g = G();
    uint64_t gen = UIFonts::generation();
    if (g.fontTexture && g.fontGeneration == gen) {
        atlas->TexID = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g.fontTexture));
        return;
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    if (!UIFonts::AlphaPixels(pixels, w, h)) return;
    gen = UIFonts::generation();  // pixels released earlier are baked again
    if (!g.fontTexture) glGenTextures(1, &g.fontTexture);
    // One byte a pixel: the texture reads as white with the glyph's coverage for alpha.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, g.fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // The texture holds them now.
    UIFonts::ReleasePixels();
    g.fontGeneration = gen;
    atlas->TexID = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g.fontTexture));
}
#endif

bool g_gpu = false;  // textures can be made: a window with its GL context is open

ImU32 Pack(Color32 c, const Color& tint, float alpha) {
    auto ch = [](float v) { return static_cast<ImU32>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    return IM_COL32(ch(c.r / 255.0f * tint.r), ch(c.g / 255.0f * tint.g), ch(c.b / 255.0f * tint.b),
                    ch(c.a / 255.0f * tint.a * alpha));
}

}  // namespace

void DrawFrame() {
#ifdef FARM_UI_HAS_RENDER
    if (!Window::IsOpen() || !ImGui::GetCurrentContext()) return;
    auto& gpu = G();
    const void* window = Window::sdlWindow();
    int drawn = Window::drawnFrameCount();
    if (window != gpu.window || drawn < gpu.lastDrawnFrame) {
        // The old context took its textures with it: forget the names, do not delete them.
        gpu.textures.clear();
        gpu.fontTexture = 0;
        gpu.fontGeneration = 0;
        gpu.window = window;
        gpu.imagesMet = false;
    }
    gpu.lastDrawnFrame = drawn;
    if (!std::exchange(gpu.imagesMet, true)) {
        // The window's first images: decoded side by side rather than one after another as they upload.
        std::vector<const Texture2D*> images;
        for (const UIRenderItem& item : UI::RenderList()) {
            if (!item.alive() || item.alpha <= 0.0f || !item.graphic->isActiveAndEnabled()) continue;
            const UIMesh& mesh = item.graphic->GetMesh();
            if (!mesh.indices.empty() && mesh.texture && !mesh.texture->isRenderTexture())
                images.push_back(mesh.texture.get());
        }
        Texture2D::DecodeTogether(std::move(images));
    }
    g_gpu = true;
    DrawCanvases(ImGui::GetBackgroundDrawList(), static_cast<float>(Screen::height()));
    SweepTextures();
    g_gpu = false;
#endif
}

void DrawCanvases(ImDrawList* list, float screenHeight) {
    if (!list) return;
    ImFontAtlas* atlas = UIFonts::atlas();
#ifdef FARM_UI_HAS_RENDER
    if (g_gpu && atlas) {
        EnsureFontTexture(atlas);
        // Shapes without a texture sample the atlas's white pixel: the window draws them without reading it.
        detail::UIRenderer::NoteWhitePixel(atlas->TexID, atlas->TexUvWhitePixel);
    }
#endif
    ImTextureID fontTex = atlas ? atlas->TexID : nullptr;
    ImVec2 white = atlas ? atlas->TexUvWhitePixel : ImVec2(0, 0);
    // ImGui works in window points; the UI in drawable pixels.
    ImVec2 fbScale = ImGui::GetCurrentContext() ? ImGui::GetIO().DisplayFramebufferScale : ImVec2(1, 1);
    float sx = fbScale.x > 0 ? 1.0f / fbScale.x : 1.0f, sy = fbScale.y > 0 ? 1.0f / fbScale.y : 1.0f;

    for (const UIRenderItem& item : UI::RenderList()) {
        if (!item.alive()) continue;
        Graphic* g = item.graphic;
        if (item.alpha <= 0.0f || !g->isActiveAndEnabled()) continue;
#ifdef FARM_UI_HAS_RENDER
        // A world-space canvas is seen through its camera: what lies on a layer the camera leaves out is
        // not drawn, as for the scene's renderers.
        if (item.canvas->renderMode == RenderMode::WorldSpace)
            if (Camera* cam = item.canvas->worldCamera(); cam && !LayerMask::Contains(cam->cullingMask, g->gameObject()->layer()))
                continue;
#endif
        RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        const UIMesh& mesh = g->GetMesh();
        if (mesh.indices.empty()) continue;

        ImTextureID tex = fontTex;
        bool untextured = !mesh.fontAtlas && !mesh.texture;
#ifdef FARM_UI_HAS_RENDER
        if (mesh.texture) {
            if (g_gpu)
                tex = TextureFor(mesh.texture);
            else
                untextured = true;
        }
#else
        untextured = !mesh.fontAtlas;
#endif
        if (item.clipped) {
            const Rect& c = item.clip;
            list->PushClipRect(ImVec2(c.xMin() * sx, (screenHeight - c.yMax()) * sy),
                               ImVec2(c.xMax() * sx, (screenHeight - c.yMin()) * sy), true);
        }
        list->PushTextureID(tex);

        bool world = item.canvas->renderMode == RenderMode::WorldSpace;
        Color tint = g->tint();
        auto vtxCount = static_cast<int>(mesh.vertices.size());
        auto idxCount = static_cast<int>(mesh.indices.size());
        // Screen vertices are made again only when something they come from changed; a world-space
        // canvas is seen through a camera that may have moved, so its vertices are made every frame.
        UIDrawCache& cache = g->drawCache();
        if (world || cache.meshVersion != g->meshVersion() || cache.transformVersion != rt->version() ||
            cache.tint != tint || cache.alpha != item.alpha || cache.screenHeight != screenHeight ||
            cache.scaleX != sx || cache.scaleY != sy || cache.untextured != untextured || cache.whiteU != white.x ||
            cache.whiteV != white.y) {
            const Matrix4x4& m = rt->localToWorldMatrix();
            cache.vertices.resize(mesh.vertices.size());
            for (size_t k = 0; k < mesh.vertices.size(); ++k) {
                const UIVertex& v = mesh.vertices[k];
                Vector3 w = m.MultiplyPoint3x4(Vector3(v.position, 0.0f));
                Vector2 p = world ? item.canvas->WorldToScreen(w) : Vector2(w.x, w.y);
                ImVec2 uv = untextured ? white : ImVec2(v.uv.x, v.uv.y);
                cache.vertices[k] = {p.x * sx, (screenHeight - p.y) * sy, uv.x, uv.y, Pack(v.color, tint, item.alpha)};
            }
            cache.meshVersion = g->meshVersion();
            cache.transformVersion = rt->version();
            cache.tint = tint;
            cache.alpha = item.alpha;
            cache.screenHeight = screenHeight;
            cache.scaleX = sx;
            cache.scaleY = sy;
            cache.untextured = untextured;
            cache.whiteU = white.x;
            cache.whiteV = white.y;
        }
        list->PrimReserve(idxCount, vtxCount);
        auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
        std::memcpy(static_cast<void*>(list->_VtxWritePtr), cache.vertices.data(),
                    cache.vertices.size() * sizeof(ImDrawVert));
        list->_VtxWritePtr += vtxCount;
        list->_VtxCurrentIdx += static_cast<unsigned int>(vtxCount);
        for (uint32_t idx : mesh.indices) list->PrimWriteIdx(static_cast<ImDrawIdx>(base + idx));

        list->PopTextureID();
        if (item.clipped) list->PopClipRect();
    }
}

}  // namespace engine::UIDraw

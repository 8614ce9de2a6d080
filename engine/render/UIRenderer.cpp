// Sections: splitting a command into runs; GL objects; the frame's drawing.
#include "engine/render/UIRenderer.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

#include "engine/render/SceneRenderer.h"

namespace engine::detail {

// --- Splitting a command into runs ---------------------------------------------------------------------

void SplitUIRuns(const ImDrawVert* vertices, const ImDrawIdx* indices, unsigned count, const ImVec2* white,
                 std::vector<UIRun>& out) {
    // Emptied but with its capacity kept; Render hands in the same vector for each command, so it
    // soon stops allocating.
    out.clear();
    // Compared exactly: a shape's vertices carry the white pixel's coordinate unchanged. A near
    // miss only lands in Textured, which draws the same picture.
    auto isWhite = [&](const ImDrawVert& v) { return v.uv.x == white->x && v.uv.y == white->y; };
    // With SetDrawState's blending a zero alpha leaves the framebuffer as it was: colour gets
    // source * 0 + destination * 1.
    auto hidden = [](const ImDrawVert& v) { return (v.col & IM_COL32_A_MASK) == 0; };
    // Written as i + 3 <= count because count - 3 would wrap for an unsigned count below 3. A
    // count of 7 gives triangles at 0 and 3 and leaves out index 6.
    for (unsigned i = 0; i + 3 <= count; i += 3) {
        const ImDrawVert& a = vertices[indices[i]];
        const ImDrawVert& b = vertices[indices[i + 1]];
        const ImDrawVert& c = vertices[indices[i + 2]];
        // Hidden is tried first, so a transparent triangle on the white pixel is skipped and not
        // drawn as Solid. All three corners must agree, since a triangle fading from opaque to
        // transparent still shows. The test of `white` comes before isWhite, which reads through
        // it.
        UIRunKind kind = hidden(a) && hidden(b) && hidden(c) ? UIRunKind::Hidden
                         : white && isWhite(a) && isWhite(b) && isWhite(c) ? UIRunKind::Solid
                                                                            : UIRunKind::Textured;
        // Only neighbours merge, which keeps the drawing order. Solid, Solid, Hidden, Solid
        // becomes {Solid, 0, 6}, {Hidden, 6, 3}, {Solid, 9, 3}.
        if (!out.empty() && out.back().kind == kind)
            out.back().count += 3;
        else
            out.push_back({kind, i, 3});
    }
}

namespace {

// --- GL objects ----------------------------------------------------------------------------------------

const char* VERTEX_SOLID = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 2) in vec4 color;
uniform mat4 projection;
out vec4 vColor;
void main() {
    vColor = color;
    gl_Position = projection * vec4(position, 0.0, 1.0);
})";

const char* FRAGMENT_SOLID = R"(#version 330 core
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; })";

// The locations 0, 1 and 2 here and in the solid program must match the attribute pointers Init
// records in the one vertex array both programs use.
const char* VERTEX_TEXTURED = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
uniform mat4 projection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = uv;
    vColor = color;
    gl_Position = projection * vec4(position, 0.0, 1.0);
})";

const char* FRAGMENT_TEXTURED = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D image;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor * texture(image, vUv); })";

// A `name` of 0 means the program did not link; GL ignores a uniform set at location -1.
struct Program {
    GLuint name = 0;
    GLint projection = -1;
};

// Made by Init and freed by Shutdown. `runs` is scratch space for the command being drawn and
// holds nothing between commands.
struct State {
    Program solid, textured;
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::vector<std::pair<ImTextureID, ImVec2>> whitePixels;  // this frame's atlases
    std::vector<UIRun> runs;
};
// Set only after both programs and the buffers exist, so a non-null `g` means everything in it can
// be used.
State* g = nullptr;

// glUniform1i acts on the program in use, hence the binding around it. The sampler's unit 0 then
// stays with the program, so drawing never sets it again. The solid program has no `image`: its
// location is -1 and the call does nothing. Afterwards no program is bound, whatever was bound
// before.
Program Link(const char* vertex, const char* fragment) {
    Program p;
    p.name = LinkProgram(vertex, fragment);
    if (!p.name) return p;
    p.projection = glGetUniformLocation(p.name, "projection");
    glUseProgram(p.name);
    glUniform1i(glGetUniformLocation(p.name, "image"), 0);
    glUseProgram(0);
    return p;
}

// --- The frame's drawing -------------------------------------------------------------------------------

// What Render changes, to be put back after it.
struct SavedState {
    GLint program, vao, arrayBuffer, activeTexture, texture, viewport[4], scissorBox[4];
    GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha;
    GLboolean blend, cull, depth, stencil, scissor;

    SavedState() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // The binding read next is that of the active unit, and the UI draws from unit 0. The
        // caller's unit has to be read before this line, or it would be lost. Unit 0 stays active
        // for the drawing that follows.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEqRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEqAlpha);
        blend = glIsEnabled(GL_BLEND);
        cull = glIsEnabled(GL_CULL_FACE);
        depth = glIsEnabled(GL_DEPTH_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
    }

    ~SavedState() {
        auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        glUseProgram(static_cast<GLuint>(program));
        // The texture goes back while unit 0 is selected, and only then the caller's unit; the
        // other way round it would land on the caller's unit.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        // This also brings back the caller's index buffer, because that binding belongs to the
        // vertex array. GL_ARRAY_BUFFER does not, so it is restored by itself.
        glBindVertexArray(static_cast<GLuint>(vao));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glBlendEquationSeparate(static_cast<GLenum>(blendEqRgb), static_cast<GLenum>(blendEqAlpha));
        glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                            static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
        set(GL_BLEND, blend);
        set(GL_CULL_FACE, cull);
        set(GL_DEPTH_TEST, depth);
        set(GL_STENCIL_TEST, stencil);
        set(GL_SCISSOR_TEST, scissor);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    }
};

// The first entry for a texture wins, so one given to NoteWhitePixel goes before the one Render
// adds. The pointer leads into the vector and holds only until that grows or is cleared.
const ImVec2* WhitePixelOf(ImTextureID texture) {
    for (const auto& [tex, uv] : g->whitePixels)
        if (tex == texture) return &uv;
    return nullptr;
}

// The blending, clipping and viewport the UI is drawn with, and the projection both programs read.
void SetDrawState(int fbWidth, int fbHeight, const float (&projection)[16]) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that an opaque target stays opaque: source 0.5 over destination
    // 1 gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, fbWidth, fbHeight);
    // Uniform values belong to a program, so each needs its own copy. The textured program is left
    // bound at the end.
    for (const Program* p : {&g->solid, &g->textured}) {
        glUseProgram(p->name);
        glUniformMatrix4fv(p->projection, 1, GL_FALSE, projection);
    }
}

void SetUp(const ImDrawData* data, int fbWidth, int fbHeight) {
    // Points from the display's top-left corner to clip space, y down.
    float l = data->DisplayPos.x, r = l + data->DisplaySize.x;
    float t = data->DisplayPos.y, b = t + data->DisplaySize.y;
    // Stored by columns. For a display of 800x600 at (0, 0), the point (200, 150) gives x = 200 *
    // 2 / 800 - 1 = -0.5 and y = 150 * 2 / -600 + 1 = 0.5. The sizes must not be zero; Render
    // returns before this when they are.
    const float projection[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0,
                                  (r + l) / (l - r), (t + b) / (b - t), 0, 1};
    SetDrawState(fbWidth, fbHeight, projection);
    glBindVertexArray(g->vao);
    glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
}

}  // namespace

bool UIRenderer::Init() {
    if (g) return true;
    auto* s = new State;
    s->solid = Link(VERTEX_SOLID, FRAGMENT_SOLID);
    s->textured = Link(VERTEX_TEXTURED, FRAGMENT_TEXTURED);
    // Both links have been tried by now, so either program may exist and need deleting. `g` is
    // still null, and Init can be called again.
    if (!s->solid.name || !s->textured.name) {
        if (s->solid.name) glDeleteProgram(s->solid.name);
        if (s->textured.name) glDeleteProgram(s->textured.name);
        delete s;
        return false;
    }
    GLint previousVao = 0, previousBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGenVertexArrays(1, &s->vao);
    glGenBuffers(1, &s->vbo);
    glGenBuffers(1, &s->ibo);
    glBindVertexArray(s->vao);
    glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
    // Recorded in the vertex array bound above, so binding that array is enough for later index
    // uploads and draws.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s->ibo);
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // Each pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment. Later uploads
    // give the same buffer name new storage, so this layout never has to be set again.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, uv)));
    // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, col)));
    glBindVertexArray(static_cast<GLuint>(previousVao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    g = s;
    return true;
}

// Needs the GL context still current. With `g` null again, a second call does nothing and Init can
// start afresh.
void UIRenderer::Shutdown() {
    if (!g) return;
    glDeleteProgram(g->solid.name);
    glDeleteProgram(g->textured.name);
    glDeleteVertexArrays(1, &g->vao);
    glDeleteBuffers(1, &g->vbo);
    glDeleteBuffers(1, &g->ibo);
    delete g;
    g = nullptr;
}

void UIRenderer::NoteWhitePixel(ImTextureID texture, ImVec2 uv) {
    if (g && texture) g->whitePixels.emplace_back(texture, uv);
}

void UIRenderer::Render(const ImDrawData* data) {
    if (!g || !data) return;
    if (ImGui::GetCurrentContext()) {
        const ImFontAtlas* fonts = ImGui::GetIO().Fonts;
        if (fonts && fonts->TexID) g->whitePixels.emplace_back(fonts->TexID, fonts->TexUvWhitePixel);
    }
    int fbWidth = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    int fbHeight = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    // Nothing to draw, as with a window of no size. The noted white pixels still go, since they
    // hold for this frame only.
    if (fbWidth <= 0 || fbHeight <= 0 || data->CmdListsCount == 0) {
        g->whitePixels.clear();
        return;
    }
    // Taken before the first GL change; its destructor puts the state back when Render returns.
    SavedState saved;
    SetUp(data, fbWidth, fbHeight);
    GLuint boundProgram = 0;
    ImTextureID boundTexture = nullptr;
    // A flag of its own, because a command's texture may itself be null and would then look
    // already bound.
    bool textureBound = false;
    ImVec2 origin = data->DisplayPos, scale = data->FramebufferScale;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size) * sizeof(ImDrawVert),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size) * sizeof(ImDrawIdx),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // ImDrawCallback_ResetRenderState is a marker, not a function to call. Forgetting
                // the bound program and texture makes the next run bind its own. Other callbacks
                // leave this tracking as it is, so one that changes the program or texture must be
                // followed by the marker.
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    SetUp(data, fbWidth, fbHeight);
                    boundProgram = 0;
                    textureBound = false;
                } else {
                    cmd.UserCallback(list, &cmd);
                }
                continue;
            }
            float x0 = (cmd.ClipRect.x - origin.x) * scale.x, y0 = (cmd.ClipRect.y - origin.y) * scale.y;
            float x1 = (cmd.ClipRect.z - origin.x) * scale.x, y1 = (cmd.ClipRect.w - origin.y) * scale.y;
            if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
            // GL counts the scissor box from the bottom. With a height of 600, scale 1 and origin
            // 0, the clip rectangle (10, 20)-(110, 70) becomes x 10, y 600 - 70 = 530, size
            // 100x50.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(fbHeight - y1), static_cast<GLsizei>(x1 - x0),
                      static_cast<GLsizei>(y1 - y0));
            SplitUIRuns(list->VtxBuffer.Data + cmd.VtxOffset, list->IdxBuffer.Data + cmd.IdxOffset, cmd.ElemCount,
                        WhitePixelOf(cmd.TextureId), g->runs);
            for (const UIRun& run : g->runs) {
                if (run.kind == UIRunKind::Hidden) continue;
                GLuint program = run.kind == UIRunKind::Solid ? g->solid.name : g->textured.name;
                if (program != boundProgram) glUseProgram(boundProgram = program);
                // Solid runs leave the texture binding alone, so Textured, Solid, Textured with
                // one texture binds it once.
                if (run.kind == UIRunKind::Textured && (!textureBound || cmd.TextureId != boundTexture)) {
                    boundTexture = cmd.TextureId;
                    textureBound = true;
                    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(boundTexture)));
                }
                // The offset is in bytes: IdxOffset 30 and first 6 with 2-byte indices give 36 * 2
                // = 72. VtxOffset is added to each index by GL, which lets 16-bit indices reach
                // past the first 65536 vertices of a list.
                glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(run.count), sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                         reinterpret_cast<const void*>((cmd.IdxOffset + run.first) * sizeof(ImDrawIdx)),
                                         static_cast<GLint>(cmd.VtxOffset));
            }
        }
    }
    g->whitePixels.clear();
}

// Window's helper thread passes this to the scene renderer's WarmUp, with `stop` set when the
// drawing thread wants the context. That thread joins the helper before it draws, so the two do
// not use `g` at once.
void UIRenderer::WarmUp(int width, int height, const std::atomic<bool>& stop) {
    if (!g) return;
    SavedState saved;
    // Leaves x and y as they are, so the vertices below are already in clip space.
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    SetDrawState(width, height, projection);
    glScissor(0, 0, 1, 1);
    // A fully transparent triangle in the corner pixel.
    ImDrawVert vertices[3] = {{{-1, -1}, {0, 0}, 0}, {{-0.99f, -1}, {1, 0}, 0}, {{-1, -0.99f}, {0, 1}, 0}};
    const ImDrawIdx indices[3] = {0, 1, 2};
    glBindVertexArray(g->vao);
    glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STREAM_DRAW);
    const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // Draws directly, not through SplitUIRuns, which would class this transparent triangle as
    // Hidden and leave it out.
    auto draw = [&](GLuint program) {
        glUseProgram(program);
        glDrawElementsBaseVertex(GL_TRIANGLES, 3, indexType, nullptr, 0);
    };
    draw(g->solid.name);
    // Images as the UI uploads them: RGBA, linear, clamped, with sides of powers of two or not; the
    // font atlas one channel read as white with it for alpha.
    glActiveTexture(GL_TEXTURE0);
    // Sized for the largest upload, 4x4 RGBA with 64 bytes; the other two read only the start of
    // it.
    const uint8_t pixels[4 * 4 * 4] = {};
    const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    struct Kind {
        int side;
        bool alphaOnly;
    };
    for (Kind kind : {Kind{4, false}, Kind{3, false}, Kind{4, true}}) {
        // Looked at once per texture, so a texture already begun is still finished, and the solid
        // draw above happens regardless.
        if (stop) break;
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The default minifying filter expects mipmaps; with this single level the texture would
        // be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (kind.alphaOnly) {
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kind.side, kind.side, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kind.side, kind.side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        }
        // Back to GL's default by hand, as SavedState does not hold the unpack alignment.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        draw(g->textured.name);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &tex);
    }
}

}  // namespace engine::detail

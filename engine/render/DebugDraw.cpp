// Sections: the line store, drawing.
#include "engine/render/DebugDraw.h"

#include <imgui.h>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Window.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

// ---- the line store ----

// After the scene (-1000), before the UI (0).
constexpr int DRAW_ORDER = -10;

struct State {
    std::vector<DebugLine> lines;
    bool installed = false;
};
// Built on first use, so it is ready whichever static initialiser asks first.
State& S() {
    static State s;
    return s;
}

void Expire() {
    double now = Time::realtimeSinceStartupAsDouble();
    auto& lines = S().lines;
    // An `until` of 0 has passed at the first end of frame, while a line made at 10 s for 2 s
    // stays until 12 s.
    std::erase_if(lines, [now](const DebugLine& l) { return l.until <= now; });
}

// ---- drawing ----

ImU32 Pack(const Color& c) {
    auto ch = [](float v) { return static_cast<ImU32>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

void DrawLines() {
    // Lines that cannot be drawn are left in the store; Expire still removes them.
    if (S().lines.empty() || !Window::IsOpen() || !ImGui::GetCurrentContext()) return;
    Camera* cam = Camera::main();
    if (!cam) return;
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    ImVec2 fbScale = ImGui::GetIO().DisplayFramebufferScale;
    // Screen points are in framebuffer pixels and ImGui draws in its own units: a scale of 2
    // halves the coordinates.
    float sx = fbScale.x > 0 ? 1.0f / fbScale.x : 1.0f, sy = fbScale.y > 0 ? 1.0f / fbScale.y : 1.0f;
    float height = static_cast<float>(Screen::height());
    Vector3 eye = cam->transform()->position(), forward = cam->transform()->forward();
    float nearPlane = cam->nearClipPlane;
    for (const DebugLine& l : S().lines) {
        // Cut the part behind the near plane away before projecting.
        Vector3 a = l.start, b = l.end;
        float da = Vector3::Dot(a - eye, forward), db = Vector3::Dot(b - eye, forward);
        if (da < nearPlane && db < nearPlane) continue;
        // With da = -1, db = 3 and a near plane of 0.3, the start moves 1.3 / 4 = 0.325 of the way
        // to the end. At most one of these two cuts runs, and its divisor cannot be 0, as the ends
        // lie on different sides of the plane.
        if (da < nearPlane) a = a + (b - a) * ((nearPlane - da) / (db - da));
        if (db < nearPlane) b = b + (a - b) * ((nearPlane - db) / (da - db));
        Vector3 pa = cam->WorldToScreenPoint(a), pb = cam->WorldToScreenPoint(b);
        // ImGui's y runs down from the top, so it is flipped.
        list->AddLine(ImVec2(pa.x * sx, (height - pa.y) * sy), ImVec2(pb.x * sx, (height - pb.y) * sy),
                      Pack(l.color), 1.5f);
    }
}

void Install() {
    // Adding the handlers twice would draw every line twice.
    if (S().installed) return;
    S().installed = true;
    Engine::AddPhaseHandler(FramePhase::Draw, DrawLines, DRAW_ORDER);
    Engine::AddPhaseHandler(FramePhase::EndOfFrame, Expire, 0);
}

const int g_reset = Engine::AddReset([] { S().lines.clear(); });

}  // namespace

void Debug::DrawLine(const Vector3& start, const Vector3& end, const Color& color, float duration) {
    Install();
    double until = duration > 0 ? Time::realtimeSinceStartupAsDouble() + duration : 0;
    S().lines.push_back({start, end, color, until});
}

const std::vector<DebugLine>& Debug::Lines() { return S().lines; }

void Debug::Clear() { S().lines.clear(); }

}  // namespace engine

// Debug lines in world space, for tools and debugging: drawn over the scene and under the UI by the main
// camera, for a number of seconds of real time or for the next drawn frame. Headless they are only kept
// (tests read them); nothing is drawn.
#pragma once

#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {

struct DebugLine {
    Vector3 start, end;
    Color color;
    double until = 0;  // real time after which the line goes; 0: after the next frame
};

class Debug {
public:
    static void DrawLine(const Vector3& start, const Vector3& end, const Color& color = Color::white(),
                         float duration = 0);
    // The lines waiting to be drawn, oldest first.
    static const std::vector<DebugLine>& Lines();
    static void Clear();
};

}  // namespace engine

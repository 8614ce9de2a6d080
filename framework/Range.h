#pragma once
// An inclusive integer range set in editor data (drop amounts), with a uniform pick.

namespace farm {

struct Range {
    int Min = 0;
    int Max = 0;

    Range() = default;
    Range(int min, int max) : Min(min), Max(max) {}

    // Uniform from Min to Max, both included (Min when Max is not above it).
    int GetRandom() const;
    float GetAverage() const { return (static_cast<float>(Min) + static_cast<float>(Max)) * 0.5f; }
};

}  // namespace farm

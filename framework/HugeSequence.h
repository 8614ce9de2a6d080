#pragma once
// Number sequences over big numbers offered to game code: geometric with offsets, and quadratic.

#include "framework/HugeNumber.h"

namespace farm {

// Value at level n: start * mul^n + offset + n * add, rounded.
struct HugeSequence {
    HugeNumber CurrentValue;
    int level = 0;

    HugeSequence() = default;
    HugeSequence(HugeNumber start, HugeNumber mul, HugeNumber add, HugeNumber offset);
    void Init();
    void Next();
    void SetLevel(int lvl);

private:
    HugeNumber _state, _start, _mul, _add, _offset;
};

// Value at level n: a * n^2 + b * n + c.
struct HugeSequencePolynomial {
    HugeNumber CurrentValue;
    int level = 0;

    HugeSequencePolynomial() = default;
    HugeSequencePolynomial(HugeNumber a, HugeNumber b, HugeNumber c);
    void Init();
    void Next();
    void SetLevel(int lvl);
    // v * v is taken as a 32-bit integer, so v stays below 46,341.
    HugeNumber GetValue(int v) const;
    HugeNumber GetSum() const { return GetSum(level); }
    // The values of levels 0 to v; zero when v is negative.
    HugeNumber GetSum(int v) const;

private:
    HugeNumber _a, _b, _c;
};

}  // namespace farm

/*
 * Steps two kinds of big-number sequence level by level, where SetLevel walks forward through Next
 * and restarts from Init for a lower level, so its cost grows with the distance walked.
 */
#include "framework/HugeSequence.h"

#include <cstdint>

namespace farm {

HugeSequence::HugeSequence(HugeNumber start, HugeNumber mul, HugeNumber add, HugeNumber offset)
    : _start(start), _mul(mul), _add(add), _offset(offset) {
    Init();
}

void HugeSequence::Init() {
    level = 0;
    _state = _start;
    CurrentValue = _start + _offset;
    CurrentValue.Round();
}

void HugeSequence::Next() {
    ++level;
    // The state stays unrounded so that rounding does not pile up. From 10 with mul 1.5 and no
    // offset or add, level 2 holds 22.5 and shows 22, yet level 3 holds 33.75 and shows 34, not
    // 33.
    _state = _state * _mul;
    CurrentValue = (_state + _offset) + HugeNumber(static_cast<double>(level)) * _add;
    CurrentValue.Round();
}

void HugeSequence::SetLevel(int lvl) {
    if (lvl < level) Init();
    while (level < lvl) Next();
}

HugeSequencePolynomial::HugeSequencePolynomial(HugeNumber a, HugeNumber b, HugeNumber c) : _a(a), _b(b), _c(c) {
    Init();
}

void HugeSequencePolynomial::Init() {
    CurrentValue = _c;
    CurrentValue.Round();
    level = 0;
}

void HugeSequencePolynomial::Next() {
    ++level;
    CurrentValue = GetValue(level);
}

void HugeSequencePolynomial::SetLevel(int lvl) {
    if (lvl < level) Init();
    while (level < lvl) Next();
}

HugeNumber HugeSequencePolynomial::GetValue(int v) const {
    // Computed in 64 bits and cut to 32 as the game's sequences always were, without signed overflow.
    int32_t square = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v) * v));
    return _a * HugeNumber(static_cast<double>(square)) + _b * HugeNumber(static_cast<double>(v)) + _c;
}

HugeNumber HugeSequencePolynomial::GetSum(int v) const {
    HugeNumber sum;
    // Level 0 counts too: with a, b, c of 1, 0, 1, GetSum(2) is 1 + 2 + 5 = 8.
    for (int i = 0; i <= v; ++i) sum += GetValue(i);
    return sum;
}

}  // namespace farm

#pragma once
// The game's money type: a double mantissa times 1000 to an unsigned 64-bit power, kept normalised after
// every operation, with the display texts ("1.5k", "12.3m", "4AA") and the exact text "1.5#3".

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/services/Culture.h"

namespace farm {

class HugeNumber {
public:
    static constexpr const char* powerSymbols = "kmbtq";

    constexpr HugeNumber() = default;
    // Implicit on purpose: every integer or double that becomes money goes through it.
    HugeNumber(double value) { Set(value); }
    HugeNumber(double mantis, uint64_t exponent) { Set(mantis, exponent); }

    // A non-finite value is refused: the number becomes 0 and an error is logged.
    void Set(double value) { Set(value, 0); }
    void Set(double mantis, uint64_t exponent) {
        _mantis = mantis;
        _exponent = exponent;
        Reduce();
    }
    // Reads the exact text "mantissa#exponent" in the invariant culture; throws std::invalid_argument
    // when there is no single "#" or a part does not read as a number.
    void Set(std::string_view preciseString);
    static HugeNumber FromString(std::string_view preciseString);

    double mantis() const { return _mantis; }
    uint64_t exponent() const { return _exponent; }

    HugeNumber Add(const HugeNumber& second) const;
    HugeNumber Sub(const HugeNumber& b) const;
    HugeNumber Multiply(const HugeNumber& second) const;
    // Division by zero gives 0 with a logged error.
    HugeNumber Divivde(const HugeNumber& second) const;
    // This divided by b as a double; 0 with a logged error when b is zero.
    double Ratio(const HugeNumber& b) const;

    // One decimal above exponent 0, a whole number at exponent 0; halves go to the even neighbour.
    void Round();
    HugeNumber Rounded() const {
        HugeNumber copy = *this;
        copy.Round();
        return copy;
    }
    void RoundNoDecimal();

    // Infinite for values beyond the double range.
    double ToLossyDouble() const;
    // Rounded, clamped to the 64-bit range.
    int64_t ToLossyLong() const;

    // -1, 0 or 1; the true order, negative values included.
    int CompareTo(const HugeNumber& other) const {
        int sa = Sign(), sb = other.Sign();
        if (sa != sb) return sa < sb ? -1 : 1;
        if (_exponent != other._exponent) {
            int byExponent = _exponent < other._exponent ? -1 : 1;
            return sa < 0 ? -byExponent : byExponent;
        }
        if (_mantis == other._mantis) return 0;
        return _mantis < other._mantis ? -1 : 1;
    }
    bool operator==(const HugeNumber& o) const { return _exponent == o._exponent && _mantis == o._mantis; }
    std::strong_ordering operator<=>(const HugeNumber& o) const {
        int c = CompareTo(o);
        return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }

    // Display text in the player's culture: whole numbers below a thousand (when noDecimalunderThousand),
    // else the mantissa cut down to `decimals` decimals and the suffix.
    std::string ToString(int decimals = 1, bool noDecimalunderThousand = true) const;
    std::string ToString(int decimals, bool noDecimalunderThousand, const engine::CultureInfo& culture) const;
    // Digits grouped with "," after moving up to `powers` thousands into the mantissa: 12,345,000k.
    std::string ToLongString(int powers = 2) const;
    std::string ToLongString(int powers, const engine::CultureInfo& culture) const;
    // "", "k", "m", "b", "t", "q", then "A".."Z", "AA".."ZZ", "AAA"...
    static std::string ExponentString(uint64_t exp);
    // The exact text in the invariant culture: the mantissa's shortest round-trip form, "#", the exponent.
    std::string ToPreciseString() const;

private:
    friend struct HugeNumberReflection;
    int Sign() const { return (_mantis > 0) - (_mantis < 0); }
    void Reduce();

    double _mantis = 0;
    uint64_t _exponent = 0;
};

inline HugeNumber operator+(const HugeNumber& a, const HugeNumber& b) { return a.Add(b); }
inline HugeNumber operator-(const HugeNumber& a, const HugeNumber& b) { return a.Sub(b); }
inline HugeNumber operator*(const HugeNumber& a, const HugeNumber& b) { return a.Multiply(b); }
inline HugeNumber operator/(const HugeNumber& a, const HugeNumber& b) { return a.Divivde(b); }
inline HugeNumber& operator+=(HugeNumber& a, const HugeNumber& b) { return a = a.Add(b); }
inline HugeNumber& operator-=(HugeNumber& a, const HugeNumber& b) { return a = a.Sub(b); }
inline HugeNumber& operator*=(HugeNumber& a, const HugeNumber& b) { return a = a.Multiply(b); }
inline HugeNumber& operator/=(HugeNumber& a, const HugeNumber& b) { return a = a.Divivde(b); }

}  // namespace farm

#pragma once
// Composite formatting of texts shown to the player: "{0}", "{1:D2}", "{0:00}", "{0:N1}", "{0,-8}" and
// "{{"/"}}" for braces. Tolerant: a placeholder whose argument is missing, or that is malformed, stays
// in the text as written.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/services/Culture.h"

namespace engine {

class FormatArg {
public:
    FormatArg(std::string_view text) : _value(std::string(text)) {}
    FormatArg(const char* text) : _value(std::string(text ? text : "")) {}
    FormatArg(const std::string& text) : _value(text) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T value) : _value(int64_t(value)) {}
    template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    FormatArg(T value) : _value(double(value)), _isFloat(std::is_same_v<T, float>) {}
    FormatArg(bool value) : _value(std::string(value ? "True" : "False")) {}

    // The argument under a format specifier ("D2", "00", "N1", "F2", "G"; empty for the default form).
    std::string ToString(std::string_view spec, const CultureInfo& culture) const;

private:
    std::variant<std::string, int64_t, double> _value;
    bool _isFloat = false;  // floats print 7 significant digits by default, doubles 15
};

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args, const CultureInfo& culture);
inline std::string FormatComposite(std::string_view format, std::initializer_list<FormatArg> args,
                                   const CultureInfo& culture) {
    return FormatComposite(format, std::span<const FormatArg>(args.begin(), args.size()), culture);
}
// In the player's current culture.
inline std::string FormatComposite(std::string_view format, std::initializer_list<FormatArg> args) {
    return FormatComposite(format, args, CultureInfo::Current());
}

}  // namespace engine

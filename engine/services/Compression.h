#pragma once
// zlib streams (RFC 1950) over byte strings; inflation is capped so that a small hostile blob cannot
// expand into gigabytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// level: 0 (store) to 9 (smallest), -1 zlib's default.
std::string ZlibCompress(std::string_view data, int level = -1);

// The inflated bytes of exactly one complete zlib stream, or nullopt with the reason in *error when the
// stream is corrupt, truncated, followed by other bytes, or inflates to more than maxBytes.
std::optional<std::string> ZlibInflate(std::string_view data, size_t maxBytes, std::string* error = nullptr);

}  // namespace engine

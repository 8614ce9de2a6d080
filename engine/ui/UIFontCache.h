// The UI font atlas kept in the data folder between runs ("ui-fonts.cache"): the baked fonts' glyphs and
// metrics and the atlas's pixels, so that a start-up reads them instead of baking the fonts again. A file
// baked from other font files, sizes or ranges, by another ImGui, or cut short is not used.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

struct ImFont;
struct ImFontAtlas;

namespace engine::UIFontCache {

inline constexpr const char* FILE_NAME = "ui-fonts.cache";

// Writes the built atlas's `count` fonts (in order) and its pixels under `key`; false when it cannot.
bool Save(ImFontAtlas& atlas, ImFont* const* fonts, size_t count, const std::string& key,
          const std::filesystem::path& file);
// Fills the cleared `atlas` with the file's fonts (into `fonts`) when it was written under `key`, with the
// pixels only when `withPixels`; false (the atlas left cleared) otherwise.
bool Load(ImFontAtlas& atlas, ImFont** fonts, size_t count, const std::string& key, const std::filesystem::path& file,
          bool withPixels);

}  // namespace engine::UIFontCache

// Packaged resources by path: `Resources::Load<GameObject>("Prefabs/Barn")` reads resources/Prefabs/Barn.json
// once and caches it. Libraries add kinds of files with RegisterLoader (textures, sprites, audio clips);
// this library loads prefabs, JSON assets whose "type" names a registered type, and text assets.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect/Builder.h"

namespace engine {

class GameObject;
class Transform;

// A text file loaded as a whole (.txt, .xml, .json, .csv).
class TextAsset {
public:
    std::string name;  // the file name without extension
    std::string text;
    const std::string& bytes() const { return text; }
};

// A resource that could not be loaded; the message names the file and, for JSON, the place in it
// ("Prefabs/Barn.json: /children/2/components/0/fields/Speed: expected a number").
class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Resources {
public:
    // A resource that loads another (a nested prefab, an "@Path" reference) nests at most this deep;
    // a deeper chain is refused with an error naming the files.
    static constexpr int MAX_NESTING = 16;

    // A loader gets the file and the resource path it was asked for; it throws on bad content.
    template <class T>
    using Loader =
        std::function<std::shared_ptr<T>(const std::filesystem::path& file, const std::string& resourcePath)>;

    // The packaged resources folder: the one set here, else $FARM_RESOURCES, else "resources" next to the
    // executable.
    static void SetRoot(std::filesystem::path root);
    static std::filesystem::path Root();

    // The resource at `path` (no extension, '/'-separated, checked), loaded once and cached; null with a
    // logged error when it is missing or malformed.
    template <class T> static T* Load(std::string_view path) {
        return static_cast<T*>(Load(path, reflect::TypeOf<T>()));
    }
    static void* Load(std::string_view path, const reflect::Type* type);
    // The same, throwing ResourceError instead of logging.
    static void* LoadOrThrow(std::string_view path, const reflect::Type* type);
    // The value of an "@Resource/Path" reference to an asset of `type` (loaded if needed; engine objects by
    // handle, other assets sharing the cached copy); throws ResourceError when it cannot be loaded.
    static reflect::Value ReferenceTo(std::string_view path, const reflect::Type* type);
    // What keeps a loaded asset alive (null for prefabs, which the template scene owns, and for
    // resources not loaded yet); lets a shared-pointer field share the cached asset.
    static std::shared_ptr<void> SharedOwner(std::string_view path, const reflect::Type* type);
    // Whether a file for the path exists with one of the extensions a loader of `type` reads.
    static bool Exists(std::string_view path, const reflect::Type* type);

    template <class T> static void RegisterLoader(std::vector<std::string> extensions, Loader<T> loader) {
        RegisterLoader(reflect::TypeOf<T>(), std::move(extensions),
                       [loader = std::move(loader)](const std::filesystem::path& f, const std::string& p) {
                           return std::static_pointer_cast<void>(loader(f, p));
                       });
    }
    static void RegisterLoader(
        const reflect::Type* type, std::vector<std::string> extensions,
        std::function<std::shared_ptr<void>(const std::filesystem::path&, const std::string&)> loader);

    // Forgets the prefab cached for `path` without destroying its template, which the caller has taken
    // (GameObject::TakeFromTemplate); the next load builds it again.
    static void ForgetPrefab(std::string_view path);
    // The prefab at `path` for one use: its template itself goes live under `parent` (or at the root of the
    // active scene), woken as a copy would be, and the cache forgets it, so that the next load builds it
    // again. It keeps the template's name. Under a parent in the template scene it is copied instead. Null,
    // with a logged error, when it cannot be loaded.
    static GameObject* TakePrefab(std::string_view path, Transform* parent = nullptr);

    // Forgets every cached resource (prefab templates are destroyed).
    static void UnloadAll();
};

}  // namespace engine

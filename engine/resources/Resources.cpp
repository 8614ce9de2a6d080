/*
 * Turns a resource path and a reflected type into a loaded object and keeps it cached. LoadOrThrow
 * is the centre: it checks the path, looks in the cache, then tries each matching loader's
 * extensions under the root folder, and last a JSON asset for types that are not built in. Loaders
 * may call back into it for nested references, so the set of loads in progress sits in the shared
 * state beside the cache. Prefabs are held by handle, since the template scene owns them, and
 * other assets by shared pointer. The shared state has no lock.
 */
#include "engine/resources/Resources.h"

#include <cstdlib>
#include <map>
#include <set>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/reflect/Json.h"
#include "engine/resources/Prefab.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/services/TextLimits.h"

namespace engine {

namespace fs = std::filesystem;
using reflect::Type;
using reflect::Value;

namespace {

// The pointer from `load` must address an object of exactly `type`, because LoadOrThrow upcasts it
// from `type` to the type asked for.
struct LoaderEntry {
    const Type* type;
    std::vector<std::string> extensions;
    std::function<std::shared_ptr<void>(const fs::path&, const std::string&)> load;
};

// `ptr` answers cache hits for ordinary assets; for prefabs it can dangle once the template scene
// is cleared, so `object` is read instead.
struct CacheEntry {
    std::shared_ptr<void> owner;  // keeps assets alive
    void* ptr = nullptr;          // the asset as the requested type
    Ref<GameObject> object;       // prefabs: the template root (may be destroyed with the template scene)
    bool isObject = false;
};

struct State {
    std::optional<fs::path> root;
    std::vector<LoaderEntry> loaders;
    std::map<std::pair<std::string, const Type*>, CacheEntry> cache;
    std::set<std::pair<std::string, const Type*>> loading;  // to refuse resources that contain themselves
};

State& S() {
    static State s;
    return s;
}

// An empty FARM_RESOURCES counts as unset. When the executable's link cannot be read, the result
// is relative and so depends on the working directory.
fs::path DefaultRoot() {
    if (const char* env = std::getenv("FARM_RESOURCES"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "resources";
    return exe.parent_path() / "resources";
}

std::string Display(const std::string& resourcePath, const std::string& ext) { return resourcePath + ext; }

// "@Sprites/coin" in an asset file: another resource of the field's type.
Value AssetReference(const std::string& text, const Type* type, const std::string& pointer) {
    if (text.empty() || text[0] != '@')
        throw json::JsonError(pointer, "expected a resource reference such as \"@Sprites/coin\"");
    return Resources::ReferenceTo(std::string_view(text).substr(1), type);
}

std::shared_ptr<void> LoadPrefab(const fs::path& file, const std::string& resourcePath) {
    auto text = ReadFile(file);
    if (!text) throw ResourceError("cannot read the file");
    GameObject* root = PrefabLoader::BuildFromText(*text, resourcePath + ".json");
    return std::shared_ptr<void>(root, [](void*) {});  // owned by the template scene
}

std::shared_ptr<void> LoadText(const fs::path& file, const std::string&) {
    auto text = ReadFile(file);
    if (!text) throw ResourceError("cannot read the file");
    auto asset = std::make_shared<TextAsset>();
    asset->name = file.stem().string();
    asset->text = std::move(*text);
    return asset;
}

// A JSON asset: an object whose "type" names a registered type (the requested one when absent); the other
// keys are its members.
std::shared_ptr<void> LoadJsonAsset(const fs::path& file, const std::string& resourcePath, const Type* wanted,
                                    void** ptr) {
    auto text = ReadFile(file);
    if (!text) throw ResourceError("cannot read the file");
    if (std::string deep = JsonDepthError(*text); !deep.empty()) throw ResourceError(deep);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        throw json::JsonError("", e.what());
    }
    if (!j.is_object()) throw json::JsonError("", "expected an object");
    const Type* type = wanted;
    if (auto it = j.find("type"); it != j.end()) {
        if (!it->is_string()) throw json::JsonError("/type", "expected a type name");
        type = reflect::Registry::Instance().Find(it->get<std::string>());
        if (!type) type = reflect::Registry::Instance().FindByShortName(it->get<std::string>());
        if (!type) throw json::JsonError("/type", "unknown type \"" + it->get<std::string>() + "\"");
        if (!type->IsAssignableTo(wanted))
            throw json::JsonError("/type", type->fullName() + " is not a " + wanted->fullName());
        j.erase(it);
    }
    if (type->kind() != reflect::Kind::Class && type->kind() != reflect::Kind::Struct)
        throw json::JsonError("", type->fullName() + " cannot be an asset");
    // References inside the asset are resolved during ToValue and re-enter LoadOrThrow, so the
    // resolver has to be in place first.
    json::ScopedReferenceResolver resolver(AssetReference);
    Value v = json::ToValue(j, type, "");
    std::shared_ptr<void> owner;
    void* p = nullptr;
    // ToValue gives either a reference that already has an owner, which is shared, or a plain
    // value that would die with `v` and is copied to the heap.
    if (auto* r = v.TryGet<reflect::ObjectRef>()) {
        owner = r->owner;
        p = r->ptr;
    } else {
        p = type->ops().newCopy(v.Address());
        // The deleter works on `p` with the concrete type's destroy, while the caller gets the
        // upcast pointer, which may be a different address.
        owner = std::shared_ptr<void>(p, [destroy = type->ops().destroy](void* q) { destroy(q); });
    }
    *ptr = type->Upcast(p, wanted);
    (void)resourcePath;
    return owner;
}

bool IsBuiltinType(const Type* t) { return t == reflect::TypeOf<GameObject>() || t == reflect::TypeOf<TextAsset>(); }

void EnsureBuiltinLoaders() {
    static bool done = false;
    if (done) return;
    done = true;
    S().loaders.push_back({reflect::TypeOf<GameObject>(), {".json"}, LoadPrefab});
    // Extensions are tried in this order: with both Notes.txt and Notes.json present, a TextAsset
    // request for "Notes" reads Notes.txt.
    S().loaders.push_back({reflect::TypeOf<TextAsset>(), {".txt", ".xml", ".json", ".csv", ".bytes"}, LoadText});
}

const auto TEXT_ASSET =
    reflect::Class<TextAsset>("TextAsset").Scriptable().Field("name", &TextAsset::name).Field("text", &TextAsset::text);

}  // namespace

void Resources::SetRoot(fs::path root) { S().root = std::move(root); }

fs::path Resources::Root() { return S().root ? *S().root : DefaultRoot(); }

void Resources::RegisterLoader(const Type* type, std::vector<std::string> extensions,
                               std::function<std::shared_ptr<void>(const fs::path&, const std::string&)> loader) {
    EnsureBuiltinLoaders();
    // Later registrations come first, so a library may take over a kind.
    S().loaders.insert(S().loaders.begin(), {type, std::move(extensions), std::move(loader)});
}

// Looks for a file by the same matching LoadOrThrow uses; the content is not read, so a later load
// can still fail.
bool Resources::Exists(std::string_view path, const Type* type) {
    EnsureBuiltinLoaders();
    if (!IsSafeResourcePath(path)) return false;
    fs::path root = Root();
    std::error_code ec;
    for (const LoaderEntry& l : S().loaders)
        if (l.type == type || l.type->IsAssignableTo(type))
            for (const std::string& ext : l.extensions)
                if (fs::is_regular_file(root / (std::string(path) + ext), ec)) return true;
    if (!IsBuiltinType(type) && fs::is_regular_file(root / (std::string(path) + ".json"), ec)) return true;
    return false;
}

void* Resources::LoadOrThrow(std::string_view pathView, const Type* type) {
    EnsureBuiltinLoaders();
    std::string path(pathView);
    if (!IsSafeResourcePath(path)) throw ResourceError("\"" + path + "\" is not a valid resource path");
    State& s = S();
    // The requested type is part of the key: one path asked for as a base and as a derived type is
    // loaded twice and cached as two entries.
    auto key = std::make_pair(path, type);
    if (auto it = s.cache.find(key); it != s.cache.end()) {
        if (!it->second.isObject) return it->second.ptr;
        if (GameObject* go = it->second.object.get()) return go;
        s.cache.erase(it);  // the template scene was cleared: build again
    }
    // A hit in the cache returns before these checks, so only loads in progress count. With 16 of
    // them open, the seventeenth is refused.
    if (s.loading.count(key)) throw ResourceError(path + ": the resource refers to itself");
    if (s.loading.size() >= size_t(MAX_NESTING))
        throw ResourceError(path + ": resources nest deeper than " + std::to_string(MAX_NESTING) +
                            " (each loading the next)");
    s.loading.insert(key);
    // Removes the key on every way out, exceptions included; otherwise a failed path would be
    // reported as referring to itself on the next try.
    struct Done {
        std::pair<std::string, const Type*> key;
        ~Done() { S().loading.erase(key); }
    } done{key};

    fs::path root = Root();
    std::error_code ec;
    for (const LoaderEntry& l : s.loaders) {
        if (l.type != type && !l.type->IsAssignableTo(type)) continue;
        for (const std::string& ext : l.extensions) {
            fs::path file = root / (path + ext);
            // The first file found decides: if its loader throws, no later extension or loader is
            // tried.
            if (!fs::is_regular_file(file, ec)) continue;
            CacheEntry entry;
            try {
                entry.owner = l.load(file, path);
            } catch (const ResourceError& e) {
                // For example, a prefab error "Prefabs/Barn.json: ..." is passed on as it is,
                // while "cannot read the file" gets the path put in front.
                std::string what = e.what();
                // Prefab errors already start with the file's name.
                if (what.rfind(Display(path, ext), 0) == 0) throw;
                throw ResourceError(Display(path, ext) + ": " + what);
            } catch (const std::exception& e) {
                throw ResourceError(Display(path, ext) + ": " + e.what());
            }
            if (!entry.owner) throw ResourceError(Display(path, ext) + ": the loader gave nothing");
            entry.ptr = entry.owner.get();
            if (l.type == reflect::TypeOf<GameObject>()) {
                entry.isObject = true;
                entry.object = static_cast<GameObject*>(entry.ptr);
            } else {
                entry.ptr = l.type->Upcast(entry.ptr, type);
            }
            // Read before the entry is moved into the cache. A failed load does not get here, so
            // it is not cached and the next request tries again.
            void* result = entry.ptr;
            s.cache[key] = std::move(entry);
            return result;
        }
    }
    if (!IsBuiltinType(type)) {
        fs::path file = root / (path + ".json");
        if (fs::is_regular_file(file, ec)) {
            CacheEntry entry;
            try {
                entry.owner = LoadJsonAsset(file, path, type, &entry.ptr);
            } catch (const std::exception& e) {
                throw ResourceError(Display(path, ".json") + ": " + e.what());
            }
            void* result = entry.ptr;
            s.cache[key] = std::move(entry);
            return result;
        }
    }
    throw ResourceError(path + ": no such " + type->fullName() + " resource in " + root.string());
}

Value Resources::ReferenceTo(std::string_view path, const Type* type) {
    // Loading first fills the cache entry that SharedOwner then looks up under the same path and
    // type.
    void* p = LoadOrThrow(path, type);
    reflect::ObjectRef r;
    r.type = type;
    r.ptr = p;
    if (type->IsEngineObject())
        r.handle = type->ToObject(p)->handle();
    else
        r.owner = SharedOwner(path, type);
    return Value(std::move(r));
}

std::shared_ptr<void> Resources::SharedOwner(std::string_view path, const Type* type) {
    auto it = S().cache.find(std::make_pair(std::string(path), type));
    // Prefab entries give null because their owner has an empty deleter and would keep nothing
    // alive.
    if (it == S().cache.end() || it->second.isObject) return nullptr;
    return it->second.owner;
}

void* Resources::Load(std::string_view path, const Type* type) {
    try {
        return LoadOrThrow(path, type);
    } catch (const std::exception& e) {
        Log::Error(std::string("Resources: ") + e.what());
        return nullptr;
    }
}

void Resources::ForgetPrefab(std::string_view path) {
    // Erasing drops only the cache's record: the owner's deleter does nothing, so the template
    // survives.
    S().cache.erase(std::make_pair(std::string(path), reflect::TypeOf<GameObject>()));
}

void Resources::UnloadAll() {
    // The cache is moved out first, so code run by the destruction finds an empty cache and not
    // entries being torn down. Other assets are released when the local map goes; those still
    // shared elsewhere live on.
    auto cache = std::move(S().cache);
    S().cache.clear();
    for (auto& [key, entry] : cache)
        if (entry.isObject)
            if (GameObject* go = entry.object.get()) Object::DestroyImmediate(go);
}

}  // namespace engine

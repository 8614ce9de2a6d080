/*
 * Hands out clones of skin templates and keeps a map from skin id to the template and its live
 * count. InstantiateSkin finds or loads the template, raises the count and clones it; ReleaseSkin
 * finds the entry again through the ID the instance carries and lowers the count. Both work on the
 * one loader that Awake stores in the static pointer.
 */
#include "ui/SkinsLoader.h"

#include "characters/HumanSkin.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"
#include "engine/reflect/Builder.h"

namespace farm {

using namespace engine;

SkinsLoader* SkinsLoader::_instance = nullptr;

SkinsLoader::~SkinsLoader() {
    if (_instance == this) _instance = nullptr;
}

SkinsLoader* SkinsLoader::Instance() {
    // Relies on AddComponent running Awake before it returns, since Awake fills the pointer read
    // on the next line.
    if (!_instance) GameObject::Create("SkinsLoader")->AddComponent<SkinsLoader>();
    return _instance;
}

void SkinsLoader::Awake() { _instance = this; }

void SkinsLoader::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

bool SkinsLoader::IsKnownSkin(std::string_view id) {
    // Only letters, digits and underscores pass, so an id cannot contain a slash or a dot and lead
    // out of the "Skins/" folder.
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return Resources::Exists("Skins/" + std::string(id), reflect::TypeOf<GameObject>());
}

HumanSkin* SkinsLoader::InstantiateSkin(const std::string& id, Transform* parent) {
    auto it = _index.find(id);
    // An entry whose template reference has gone empty is loaded again, and its count restarts at
    // 0.
    if (it == _index.end() || !it->second.Skin) {
        if (!IsKnownSkin(id)) {
            Log::Warning("SkinsLoader: no skin named \"" + id + "\"");
            return nullptr;
        }
        GameObject* templ = Resources::Load<GameObject>("Skins/" + id);
        HumanSkin* skin = templ ? templ->GetComponent<HumanSkin>() : nullptr;
        if (!skin) {
            Log::Warning("SkinsLoader: \"Skins/" + id + "\" holds no skin");
            return nullptr;
        }
        it = _index.insert_or_assign(id, SkinRef{skin, 0}).first;
    }
    it->second.RefCount++;
    GameObject* copy = GameObject::Instantiate(it->second.Skin->gameObject(), parent);
    return copy->GetComponent<HumanSkin>();
}

void SkinsLoader::ReleaseSkin(HumanSkin* skin) {
    if (!skin) return;
    // The ID is copied first because the instance is given up for destruction before the map is
    // searched.
    std::string id = skin->ID;
    // Out of sight and silent at once; the object itself goes at the end of the frame.
    skin->gameObject()->SetActive(false);
    Object::Destroy(skin->gameObject());
    auto it = _index.find(id);
    if (it == _index.end()) return;
    if (it->second.RefCount < 2)
        // The template stays in the resource cache; the loader forgets it so that the next request
        // counts afresh.
        _index.erase(it);
    else
        it->second.RefCount--;
}

int SkinsLoader::RefCount(std::string_view id) const {
    auto it = _index.find(std::string(id));
    return it == _index.end() ? 0 : it->second.RefCount;
}

bool SkinsLoader::IsLoaded(std::string_view id) const { return _index.count(std::string(id)) > 0; }

namespace {
const auto SKINS_LOADER = reflect::Class<SkinsLoader>("SkinsLoader").Base<Component>();
}  // namespace

}  // namespace farm

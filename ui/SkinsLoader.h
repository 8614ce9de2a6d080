// Loads each skin template ("Skins/" + id) once, counts the live instances made from it and forgets the
// template when the last one is released. One per scene; made on first use when the scene has none.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace farm {

class HumanSkin;

class SkinsLoader : public engine::Component {
public:
    ENGINE_COMPONENT_NOCOPY(SkinsLoader)
    SkinsLoader() = default;
    ~SkinsLoader() override;

    struct SkinRef {
        engine::Ref<HumanSkin> Skin;  // the loaded template
        int RefCount = 0;
    };

    // The scene's loader, made on first use.
    static SkinsLoader* Instance();
    // The scene's loader if there is one (never makes one: for releases during teardown).
    static SkinsLoader* Existing() { return _instance; }

    // Whether id names a packaged skin: a plain name whose template exists under "Skins/".
    static bool IsKnownSkin(std::string_view id);

    // A new instance of skin id under parent; null (with a warning) for an id that names no skin.
    HumanSkin* InstantiateSkin(const std::string& id, engine::Transform* parent);
    // Destroys an instance made by InstantiateSkin and drops its reference.
    void ReleaseSkin(HumanSkin* skin);

    // Live instances of the id; 0 when it is not loaded.
    int RefCount(std::string_view id) const;
    bool IsLoaded(std::string_view id) const;

    void Awake() override;
    void OnDestroy() override;

private:
    static SkinsLoader* _instance;
    std::unordered_map<std::string, SkinRef> _index;
};

}  // namespace farm

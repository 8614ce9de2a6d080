#pragma once
// Small helpers of the offers' views: binding a child button's click, showing an object, localized texts.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Selectable.h"
#include "framework/LocalizationManager.h"

namespace farm::offerui {

// The click of the button at `path` under `owner` runs `onClick` while the owner lives.
template <class T> void BindClick(T* owner, std::string_view path, std::function<void(T*)> onClick) {
    engine::Transform* t = path.empty() ? owner->transform() : owner->transform()->Find(path);
    engine::Button* button = t ? t->gameObject()->template GetComponent<engine::Button>() : nullptr;
    if (!button) return;
    engine::Ref<T> self(owner);
    button->onClick.AddListener([self, onClick] {
        if (T* o = self.get()) onClick(o);
    });
}

inline void Show(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

inline std::string Localized(const std::string& key) {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize(key) : key;
}

// The localized text of `key` with "{0}" replaced by `arg` (the argument alone without the texts).
inline std::string Format1(const std::string& key, const std::string& arg) {
    LocalizationManager* loc = LocalizationManager::Instance();
    if (!loc) return arg;
    std::string text = loc->Localize(key);
    if (size_t at = text.find("{0}"); at != std::string::npos) return text.replace(at, 3, arg);
    return text;
}

}  // namespace farm::offerui

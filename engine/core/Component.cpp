/*
 * Answers a component's questions through the game object it is attached to, with fallbacks while
 * unattached, and turns changes of the enabled flag into scene notifications.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

Component::Component() = default;
// Members not named here take their in-class defaults, so a setting added to this class must be
// copied here too.
Component::Component(const Component& other) : Object(other), _enabled(other._enabled) {}
Component::~Component() = default;

Transform* Component::transform() const { return _gameObject ? _gameObject->transform() : nullptr; }

const std::string& Component::tag() const {
    static const std::string untagged = "Untagged";
    return _gameObject ? _gameObject->tag() : untagged;
}

bool Component::CompareTag(std::string_view t) const { return _gameObject && _gameObject->CompareTag(t); }

bool Component::isActiveAndEnabled() const { return _enabled && _gameObject && _gameObject->activeInHierarchy(); }

void Component::SetEnabled(bool value) {
    if (_enabled == value) return;
    _enabled = value;
    // The new flag is already stored; only the notification is skipped when unattached, inactive,
    // outside a scene or in a template.
    if (!_gameObject || !_gameObject->activeInHierarchy() || !_gameObject->scene() ||
        _gameObject->scene()->isTemplate())
        return;
    if (value)
        _gameObject->scene()->OnComponentEnabled(this);
    else
        _gameObject->scene()->OnComponentDisabled(this);
}

}  // namespace engine

#pragma once
// Binds the publisher's remote variables to script expressions: the configuration's scripts call Bind
// (a key and the target that receives the value, or a script text with "$val" where the value goes) and
// Apply, which reads each value from the preferences ("DV_" + the key in upper case), turns it into a
// script literal of the key's type ("B_", "F_", "I_", "S_"), writes it into the expression and runs the
// result in the global script context. The value is data: a text that does not make a literal of its
// type is skipped, and a text value's quotes, backslashes and control characters are escaped, so it can
// never become code.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "script/runtime/ScriptEvent.h"

namespace farm {

class VantryConfigMapper : public engine::Component {
public:
    ENGINE_COMPONENT(VantryConfigMapper)

    VantryConfigMapper() = default;
    VantryConfigMapper(const VantryConfigMapper& other);
    ~VantryConfigMapper() override;

    static VantryConfigMapper* Instance() { return _instance; }

    // Binds (or binds again, in its first place) a remote-variable key to an expression.
    void Bind(const std::string& key, const std::string& expression);
    // Applies every binding in order; a failing one is logged and the next goes on. Fires
    // AfterVantryApply at the end.
    void Apply();

    // The script literal of a remote-variable value for a key (typed by its upper-cased prefix), or none
    // when the value is not a literal of that type.
    static std::optional<std::string> MakeLiteral(const std::string& key, const std::string& value);

    void Awake() override { _instance = this; }

    script::ScriptEvent AfterVantryApply;

private:
    static VantryConfigMapper* _instance;
    std::vector<std::pair<std::string, std::string>> _expressions;
};

}  // namespace farm

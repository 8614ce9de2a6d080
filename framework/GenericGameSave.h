#pragma once
// The save document: the framework's keys plus the game's record T under "GameSave". A game record that
// is registered with the type registry is written and read by its registered members (the registry's
// JSON rules); an unregistered one through its own to_json/from_json.

#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/reflect/Json.h"
#include "framework/GenericSaveBase.h"
#include "framework/JSONUtils.h"

namespace farm {

template <class T> class GenericGameSave : public GenericSaveBase {
    static_assert(std::is_base_of_v<GameSpecificSave, T>, "a game record derives from GameSpecificSave");

public:
    T GameSave{};

    GameSpecificSave* GetSave() override { return &GameSave; }

    friend void to_json(nlohmann::json& j, const GenericGameSave& save) {
        j = nlohmann::json::object();
        save.WriteBase(j);
        if (const engine::reflect::Type* type = RegisteredRecord())
            j["GameSave"] = nlohmann::json::parse(engine::json::Write(type, &save.GameSave));
        else
            j["GameSave"] = save.GameSave;
    }
    friend void from_json(const nlohmann::json& j, GenericGameSave& save) {
        save.ReadBase(j);
        const engine::reflect::Type* type = RegisteredRecord();
        const nlohmann::json* record = json_read::Find(j, "GameSave");
        if (type && record && !record->is_null()) {
            // Into a copy, so that a record that fails half-way leaves nothing of itself behind.
            T read = save.GameSave;
            engine::json::ReadValue(*record, type, &read, "/GameSave");
            save.GameSave = std::move(read);
        } else if (!type) {
            json_read::Read(j, "GameSave", save.GameSave);
        }
    }

private:
    static const engine::reflect::Type* RegisteredRecord() {
        const engine::reflect::Type* type = engine::reflect::TypeOf<T>();
        return type && type->registered() ? type : nullptr;
    }
};

}  // namespace farm

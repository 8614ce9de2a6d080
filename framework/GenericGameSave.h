#pragma once
// The save document: the framework's keys plus the game's record T under "GameSave".

#include <type_traits>

#include <nlohmann/json.hpp>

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
        j["GameSave"] = save.GameSave;
    }
    friend void from_json(const nlohmann::json& j, GenericGameSave& save) {
        save.ReadBase(j);
        json_read::Read(j, "GameSave", save.GameSave);
    }
};

}  // namespace farm

#pragma once
// The save document: the framework's keys plus the game's record T under "GameSave". The document type
// registers itself with the type registry the first time one is made, as
// "GenericGameSave<record name>", once T itself is registered (framework/README.md); the registry's JSON
// rules then write and read it whole.

#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/reflect/Builder.h"
#include "framework/GenericSaveBase.h"
#include "framework/JSONUtils.h"

namespace farm {

template <class T> class GenericGameSave : public GenericSaveBase {
    static_assert(std::is_base_of_v<GameSpecificSave, T>, "a game record derives from GameSpecificSave");

public:
    T GameSave{};

    GenericGameSave() { DocumentType(); }
    GenericGameSave(const GenericGameSave&) = default;
    GenericGameSave& operator=(const GenericGameSave&) = default;
    GenericGameSave(GenericGameSave&&) = default;
    GenericGameSave& operator=(GenericGameSave&&) = default;

    GameSpecificSave* GetSave() override { return &GameSave; }

    // The registry's type of this document; not registered (so refused by JSONUtils) while T, a record with
    // members, is not.
    static const engine::reflect::Type* DocumentType() {
        static bool registered = false;
        const engine::reflect::Type* record = engine::reflect::TypeOf<T>();
        // A record that holds nothing of its own needs no registration: it is written as {}.
        if constexpr (sizeof(T) == sizeof(GameSpecificSave))
            if (!record->registered()) engine::reflect::Class<T>(std::string("EmptyGameSave.") + typeid(T).name());
        if (!registered && record->registered()) {
            registered = true;
            engine::reflect::Class<GenericGameSave>("GenericGameSave<" + record->fullName() + ">")
                .template Base<GenericSaveBase>()
                .Field("GameSave", &GenericGameSave::GameSave);
        }
        return engine::reflect::TypeOf<GenericGameSave>();
    }
};

}  // namespace farm

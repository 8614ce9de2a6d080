#pragma once
// The choice between the local save and the account's cloud copy: a message, one SaveSummary panel per
// save (title, info line, play time, hard currency, skins bought and one WorldPicto tile per island) and
// two choice buttons. The back key hides it without a choice. BuildTemplate makes the game scene's
// template in code.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "farm/FarmSave.h"
#include "framework/HugeNumber.h"
#include "framework/PopUp.h"

namespace farm {

class WorldPicto : public engine::Component {
public:
    ENGINE_COMPONENT(WorldPicto)
    engine::Ref<engine::Image> Background;
    engine::Ref<engine::Image> Picto;
    engine::Ref<engine::Image> LockImage;
    engine::Ref<engine::Text> PercentText;
    engine::Ref<engine::Text> CurrencyText;

    void Init(int index, bool unlocked, int percent, const HugeNumber& currency);
};

class SaveSummary : public engine::Component {
public:
    ENGINE_COMPONENT(SaveSummary)
    engine::Ref<engine::Text> SaveTypeText;
    engine::Ref<engine::Text> SaveInfoText;
    engine::Ref<engine::Text> PlayTimeText;
    engine::Ref<engine::Text> HCText;
    engine::Ref<engine::Text> SkinsText;
    std::vector<engine::Ref<WorldPicto>> WorldPictos;

    void Init(const std::string& saveType, const std::string& saveInfo, const FarmSave& save);

    // The rules behind the panel, for tables of cases.
    static int ShownSkins(const FarmSave& save);
    static std::string PlayTimeLabel(double seconds);
    // Unlocked parcels over the island's locked parcels, 0..100 (0 for an island without parcels).
    static int WorldPercent(size_t unlockedParcels, int lockedParcels);
};

class PopupSaveArbitrage : public PopUp {
public:
    ENGINE_COMPONENT(PopupSaveArbitrage)
    using ArbitrageEvent = std::function<void(bool keepLocal)>;

    engine::Ref<SaveSummary> LocalSaveSummary;
    engine::Ref<SaveSummary> RemoteSaveSummary;
    engine::Ref<engine::Text> MessageText;
    std::vector<ArbitrageEvent> OnChoiceWasMade;

    void Start() override;
    void Init(const FarmSave& local, const FarmSave& remote);
    void OnChooseButtonClicked(bool keepLocal);
    // The two choice buttons among the popup's children, bound when it starts.
    static const char* ChoiceButtonName(bool keepLocal) { return keepLocal ? "KeepLocal" : "KeepRemote"; }

    // An inactive template with two panels of `tiles` tiles, under no parent.
    static engine::GameObject* BuildTemplate(int tiles);
};

const char* LoggingTypeName(LoggingType type);

}  // namespace farm

// The arbitration popup, its save summaries and their island tiles, and the template the game scene uses.

#include "online/PopupSaveArbitrage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/reflect/Type.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "framework/LocalizationManager.h"
#include "platform/CloudServices.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::Text;

// The switch has no default, so a value outside the enum also ends up as "None" instead of leaving
// the function without a result.
const char* LoggingTypeName(LoggingType type) {
    switch (type) {
        case LoggingType::Facebook: return "Facebook";
        case LoggingType::Google: return "Google";
        case LoggingType::Apple: return "Apple";
        case LoggingType::None: break;
    }
    return "None";
}

namespace {

// Returns null for an index without a world or when there is no controller. The pointer leads into
// the WorldDescs vector, so use it at once and don't keep it across changes to that vector.
WorldDescription* DescriptionOf(int index) {
    WorldController* worlds = WorldController::Instance();
    if (!worlds || index < 0 || index >= static_cast<int>(worlds->WorldDescs.size())) return nullptr;
    return &worlds->WorldDescs[index];
}

// Without a localization manager the key itself is shown, so the popup can be built and read in a
// scene that has none.
std::string Localized(const char* key) {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize(key) : std::string(key);
}

// An unassigned or destroyed text is skipped, which lets a panel leave out any of its labels.
void SetText(const engine::Ref<Text>& text, std::string value) {
    if (Text* t = text.get()) t->SetText(std::move(value));
}

}  // namespace

// ---- Tile ----

void WorldPicto::Init(int index, bool unlocked, int percent, const HugeNumber& currency) {
    // May be null when the save knows more islands than the world list. The tile then hides its
    // picture and, if unlocked, gets a white background.
    const WorldDescription* description = DescriptionOf(index);
    if (GameObject* lock = LockImage.get() ? LockImage.get()->gameObject() : nullptr) lock->SetActive(!unlocked);
    if (Image* picto = Picto.get()) {
        // An island without a picture shows none (rather than a blank square).
        bool hasPicture = description && description->Picto;
        if (hasPicture) picto->SetSprite(description->Picto);
        // A locked island's picture is tinted black at 36% opacity, so only its silhouette shows
        // behind the padlock.
        picto->SetColor(unlocked ? Color::white() : Color(0, 0, 0, 0.36f));
        if (GameObject* object = picto->gameObject()) object->SetActive(hasPicture);
    }
    if (Image* background = Background.get())
        background->SetColor(unlocked ? (description ? description->WorldColor : Color::white()) : Color::grey());
    SetText(PercentText, std::to_string(percent) + "%");
    SetText(CurrencyText, currency.ToString(1, true));
}

// ---- Summary ----

int SaveSummary::ShownSkins(const FarmSave& save) {
    // Two entries of the list are not counted: 5 unlocked skins show as 3, and lists of 0, 1 or 2
    // show as 0. The cast to int comes before the subtraction because an unsigned size would wrap
    // around on a short list.
    return std::max(0, static_cast<int>(save.UnlockedSkins.size()) - 2);
}

// Gives hours and minutes, dropping the remaining seconds: 3725.4 becomes 3725 and reads "1h
// 2min". Hours are not folded into days, so 90000 reads "25h 0min". Negative, infinite and NaN
// values read "0h 0min".
std::string SaveSummary::PlayTimeLabel(double seconds) {
    // Whole seconds, halves to the even neighbour.
    double whole = std::isfinite(seconds) ? std::max(0.0, std::nearbyint(seconds)) : 0.0;
    // The cap keeps the conversion defined, as casting a double beyond the range of long long is
    // not. 9.0e15 is also below 2^53, where doubles still hold each whole number exactly.
    auto total = static_cast<long long>(std::min(whole, 9.0e15));
    return std::to_string(total / 3600) + "h " + std::to_string(total % 3600 / 60) + "min";
}

int SaveSummary::WorldPercent(size_t unlockedParcels, int lockedParcels) {
    // Covers both an island without parcels and one without a description, for which Init passes
    // 0, and keeps the division below from dividing by zero.
    if (lockedParcels <= 0) return 0;
    // The clamp holds the result at 100 when a save lists more parcels than the island has now.
    // Halves round to the even neighbour: 1 of 8 is 12.5 and shows 12, while 7 of 8 is 87.5 and
    // shows 88.
    double ratio = std::clamp(static_cast<double>(unlockedParcels) / lockedParcels, 0.0, 1.0);
    return static_cast<int>(std::nearbyint(ratio * 100));
}

// Overwrites each label and tile, so the same panel can be filled again with another save. Tiles
// and worlds are matched by position: tile i shows WorldSaves[i], and an island counts as unlocked
// simply because the save has an entry for it.
void SaveSummary::Init(const std::string& saveType, const std::string& saveInfo, const FarmSave& save) {
    SetText(SaveTypeText, saveType);
    SetText(SaveInfoText, saveInfo);
    SetText(SkinsText, std::to_string(ShownSkins(save)));
    SetText(HCText, std::to_string(save.HCBalance));
    SetText(PlayTimeText, PlayTimeLabel(save.PlayTime));
    for (size_t i = 0; i < WorldPictos.size(); ++i) {
        WorldPicto* tile = WorldPictos[i].get();
        if (!tile) continue;
        int index = static_cast<int>(i);
        if (i < save.WorldSaves.size()) {
            const WorldDescription* description = DescriptionOf(index);
            // Without a description the percentage is 0, but the tile still counts as unlocked and
            // shows the saved balance.
            int percent =
                WorldPercent(save.WorldSaves[i].UnlockedParcels.size(), description ? description->LockedParcels : 0);
            tile->Init(index, true, percent, save.WorldSaves[i].Balance);
        } else {
            tile->Init(index, false, 0, HugeNumber());
        }
    }
}

// ---- Popup ----

void PopupSaveArbitrage::Init(const FarmSave& local, const FarmSave& remote) {
    SetText(MessageText, Localized("CloudSaveMsg") + "\n<color=red>" + Localized("OtherBeLost") + "</color>");
    if (SaveSummary* panel = LocalSaveSummary.get())
        panel->Init(Localized("LocalSave"), platform::DeviceModelName(), local);
    // The cloud copy is titled with the provider it was signed in through, and its info line stays
    // empty when the save carries no display name.
    if (SaveSummary* panel = RemoteSaveSummary.get())
        panel->Init(LoggingTypeName(remote.LoginPlatform), remote.LoginDisplayName.value_or(""), remote);
}

// Handlers run in the order they were added and all get the same choice. The popup does not close
// itself here, so closing it is up to a handler.
void PopupSaveArbitrage::OnChooseButtonClicked(bool keepLocal) {
    // A copy: a handler may destroy the popup.
    std::vector<ArbitrageEvent> handlers = OnChoiceWasMade;
    for (const ArbitrageEvent& handler : handlers)
        if (handler) handler(keepLocal);
}

// Listeners are added here and not in BuildTemplate because they capture the popup they belong to,
// and ones added there would refer to the template. Buttons are recognised by object name, and any
// with another name are left alone.
void PopupSaveArbitrage::Start() {
    engine::Ref<PopupSaveArbitrage> self(this);
    for (engine::Button* button : GetComponentsInChildren<engine::Button>(true)) {
        std::string name = button->gameObject()->name();
        if (name != ChoiceButtonName(true) && name != ChoiceButtonName(false)) continue;
        bool keepLocal = name == ChoiceButtonName(true);
        // The Ref turns a click after the popup's destruction into a no-op.
        button->onClick.AddListener([self, keepLocal] {
            if (PopupSaveArbitrage* popup = self.get()) popup->OnChooseButtonClicked(keepLocal);
        });
    }
}

// ---- Template ----

namespace {

// Placement is purely by fractions of the parent, so the whole popup scales with the screen.
RectTransform* Place(GameObject* object, engine::Vector2 anchorMin, engine::Vector2 anchorMax) {
    RectTransform* rect = RectTransform::Of(object->transform());
    rect->SetAnchors(anchorMin, anchorMax);
    rect->SetAnchoredPosition({0, 0});
    rect->SetSizeDelta({0, 0});
    return rect;
}

// The label starts without text. The returned component is either stored in a field for Init to
// fill or given a fixed caption on the spot.
Text* Label(const char* name, GameObject* parent, engine::Vector2 min, engine::Vector2 max, int size,
            Color color = Color(0.29f, 0.18f, 0.09f, 1)) {
    GameObject* object = engine::CreateUIObject(name, parent->transform());
    Place(object, min, max);
    Text* text = object->AddComponent<Text>();
    text->SetFontSize(size);
    text->SetAlignment(engine::TextAnchor::MiddleCenter);
    text->SetColor(color);
    return text;
}

Image* Panel(const char* name, GameObject* parent, engine::Vector2 min, engine::Vector2 max, Color color) {
    GameObject* object = engine::CreateUIObject(name, parent->transform());
    Place(object, min, max);
    Image* image = object->AddComponent<Image>();
    image->SetColor(color);
    return image;
}

// The HUD's padlock, drawn over the picture of an island still locked.
std::shared_ptr<engine::Sprite> LockSprite() {
    const char* path = "Sprites/UI/Lock";
    // Without the sprite the result is null, and the tile keeps a plain dark panel as its lock.
    if (!engine::Resources::Exists(path, engine::reflect::TypeOf<engine::Sprite>())) return nullptr;
    engine::Sprite* sprite = engine::Resources::Load<engine::Sprite>(path);
    if (!sprite) return nullptr;
    // The aliasing constructor shares ownership with the resource's owner while pointing at the
    // sprite, so the resource stays alive as long as a tile uses it.
    return std::shared_ptr<engine::Sprite>(engine::Resources::SharedOwner(path, engine::reflect::TypeOf<engine::Sprite>()),
                                           sprite);
}

// Builds one panel between two horizontal fractions of the window and wires its labels into the
// fields that SaveSummary::Init writes. Text fills the part above 0.58 and the tiles share the
// part below 0.56.
SaveSummary* Summary(const char* name, GameObject* parent, float left, float right, int tiles) {
    const std::shared_ptr<engine::Sprite> lock = LockSprite();
    Image* frame = Panel(name, parent, {left, 0.2f}, {right, 0.72f}, Color(1.0f, 0.96f, 0.84f, 1));
    GameObject* object = frame->gameObject();
    SaveSummary* summary = object->AddComponent<SaveSummary>();
    summary->SaveTypeText = Label("Type", object, {0, 0.86f}, {1, 1}, 46);
    summary->SaveInfoText = Label("Info", object, {0, 0.78f}, {1, 0.86f}, 30);
    summary->PlayTimeText = Label("PlayTime", object, {0, 0.68f}, {1, 0.78f}, 36);
    // Captions are localized once, while the template is built. Init later rewrites the message
    // and the panel titles but not these.
    Label("GemsCaption", object, {0, 0.645f}, {0.5f, 0.69f}, 24)->SetText(Localized("Gems"));
    Label("SkinsCaption", object, {0.5f, 0.645f}, {1, 0.69f}, 24)->SetText(Localized("Skins"));
    summary->HCText = Label("HC", object, {0, 0.58f}, {0.5f, 0.645f}, 36, Color(0.1f, 0.45f, 0.75f, 1));
    summary->SkinsText = Label("Skins", object, {0.5f, 0.58f}, {1, 0.645f}, 36, Color(0.55f, 0.25f, 0.6f, 1));
    for (int i = 0; i < tiles; ++i) {
        // The tiles split a height of 0.54 evenly with gaps of 0.01. For three tiles the step is
        // 0.18: the first spans 0.56 down to 0.39 and the last 0.20 down to 0.03.
        float top = 0.56f - i * (0.54f / tiles);
        float bottom = top - 0.54f / tiles + 0.01f;
        Image* background = Panel("World", object, {0.06f, bottom}, {0.94f, top}, Color::grey());
        GameObject* tileObject = background->gameObject();
        WorldPicto* tile = tileObject->AddComponent<WorldPicto>();
        tile->Background = background;
        tile->Picto = Panel("Picto", tileObject, {0.02f, 0.1f}, {0.3f, 0.9f}, Color::white());
        // Centred on the picture: both have their middle at 0.16 across and 0.5 up, so moving one
        // means moving the other.
        tile->LockImage = Panel("Lock", tileObject, {0.09f, 0.15f}, {0.23f, 0.85f}, Color(0.25f, 0.2f, 0.15f, 1));
        if (lock) {
            tile->LockImage->SetSprite(lock);
            // White replaces the dark fill, which would otherwise tint the sprite.
            tile->LockImage->SetColor(Color::white());
            tile->LockImage->SetPreserveAspect(true);
        }
        tile->PercentText = Label("Percent", tileObject, {0.32f, 0}, {0.62f, 1}, 32, Color(0.2f, 0.12f, 0.05f, 1));
        tile->CurrencyText = Label("Money", tileObject, {0.62f, 0}, {0.98f, 1}, 32, Color(0.5f, 0.35f, 0.0f, 1));
        // The order of insertion matters, since Init uses the position in this list as the world
        // index.
        summary->WorldPictos.push_back(engine::Ref<WorldPicto>(tile));
    }
    return summary;
}

// The popup binds the button when it starts (ChoiceButtonName).
void ChoiceButton(GameObject* parent, float left, float right, const char* key, bool keepLocal) {
    // The object's name is the only link between this button and its choice. It has to come from
    // ChoiceButtonName, or Start will not bind it.
    Image* background = Panel(PopupSaveArbitrage::ChoiceButtonName(keepLocal), parent, {left, 0.06f}, {right, 0.17f},
                              Color(0.42f, 0.7f, 0.25f, 1));
    Text* label = Label("Label", background->gameObject(), {0, 0}, {1, 1}, 40, Color::white());
    label->SetText(Localized(key));
    background->gameObject()->AddComponent<engine::Button>();
}

}  // namespace

// The local save is on the left and the cloud copy on the right, each above the button that keeps
// it. The message and the summaries stay blank until Init gets the two saves.
GameObject* PopupSaveArbitrage::BuildTemplate(int tiles) {
    GameObject* root = engine::CreateUIObject("PopupSaveArbitrage");
    Place(root, {0, 0}, {1, 1});
    root->AddComponent<Image>()->SetColor(Color(0, 0, 0, 0.55f));
    Image* window = Panel("Window", root, {0.06f, 0.12f}, {0.94f, 0.88f}, Color(0.96f, 0.86f, 0.62f, 1));
    GameObject* body = window->gameObject();
    auto* popup = root->AddComponent<PopupSaveArbitrage>();
    popup->MessageText = Label("Message", body, {0.04f, 0.74f}, {0.96f, 0.97f}, 38);
    popup->LocalSaveSummary = Summary("LocalSave", body, 0.04f, 0.49f, tiles);
    popup->RemoteSaveSummary = Summary("RemoteSave", body, 0.51f, 0.96f, tiles);
    ChoiceButton(body, 0.06f, 0.47f, "LocalSave", true);
    ChoiceButton(body, 0.53f, 0.94f, "CloudSave", false);
    // The template itself must not appear on screen, so a popup made from it has to be activated
    // before the player sees it.
    root->SetActive(false);
    return root;
}

}  // namespace farm

// The world controller: loading an island, the awake sections, time credit, lookups, crop levels, gains
// and the debug commands.
//
// Sections: 1. singleton and hooks  2. loading  3. sections and time  4. lookups  5. levels and gains
//           6. debug commands

#include "world/WorldController.h"

#include "characters/AnimalController.h"
#include "engine/services/Application.h"

#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "farm/FarmSave.h"
#include "characters/PlayerController.h"
#include "farm/GameController.h"
#include "engine/time/Time.h"
#include "ui/MiniMap.h"
#include "ui/ToolBox.h"
#include "ui/UIController.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Merchand.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/Travel.h"
#include "world/WorldGround.h"

namespace farm {

using namespace engine;

// Set by the first Init that succeeds and left set through later island changes, which is why
// Update tests _curWorld beside it: _curWorld is null between two islands.
bool WorldController::WorldIsInitialized = false;
Ref<WorldController> WorldController::_instance;

// ------------------------------------------------------------------------------- 1. singleton and hooks

WorldController* WorldController::Instance() {
    // The scene is searched only while no controller is remembered, before Awake or after
    // OnDestroy. The search can come back empty, so callers test the result for null.
    if (!_instance) _instance = GameObject::FindObjectOfType<WorldController>(true);
    return _instance.get();
}

void WorldController::Awake() {
    // The controller that woke last is the current one. OnDestroy compares before it clears, so an
    // older controller destroyed later does not wipe out the newer one.
    _instance = this;
    KeepFromScripts();
    // The characters walk on this island's parcels.
    IHumanGround::SetOverride(&WorldGround::Instance());
    // LoadWorld gives up on an empty list, so a scene that names no islands still gets one entry,
    // index 0.
    if (WorldDescs.empty()) {
        WorldDescription d;
        d.ID = "Island0";
        WorldDescs.push_back(d);
    }
    // The console commands are bound to this object. OnDestroy takes them back, or the console
    // would go on holding commands for a destroyed controller.
    Console::Register(this, "GrowAllFields", &WorldController::GrowAllFields);
    Console::Register(this, "UnlockAll", &WorldController::UnlockAll);
    Console::Register(this, "UnlockSections", &WorldController::UnlockSections).Params({"sectionsIndexes"});
    Console::Register(this, "UnlockSectionsFromTo", &WorldController::UnlockSectionsFromTo).Params({"from", "to"});
    Console::Register(this, "LogResourceParcelGainPerMinute", &WorldController::LogResourceParcelGainPerMinute);
    Console::Register(this, "ChangeWorld", &WorldController::ChangeWorld).Params({"index"});
}

void WorldController::OnDestroy() {
    Console::UnregisterAll(this);
    if (_instance.get() == this) {
        _instance = nullptr;
        // The ground is reset only while it is still WorldGround; a provider that someone else
        // installed in the meantime stays in place.
        if (&IHumanGround::Current() == &WorldGround::Instance()) IHumanGround::SetOverride(nullptr);
    }
}

void WorldController::Update() {
    if (!WorldIsInitialized || !_curWorld) return;
    // A farmer set from outside wins. Otherwise the game controller's player is taken once and
    // kept, and the search is repeated each frame until there is one.
    Transform* farmer = FarmerRoot.get();
    if (!farmer) {
        if (auto* gc = GameController::Instance(); gc && gc->Player) FarmerRoot = farmer = gc->Player->transform();
    }
    if (!farmer) return;
    TrackSection(farmer->position().x);
}

void WorldController::OnApplicationPause(bool paused) {
    if (paused) {
        _pauseTime = Clock::Now();
        return;
    }
    DateTime now = Clock::Now();
    // _pauseTime rests at MaxValue, so a resume with no pause before it fails this test, as does a
    // clock that was set back during the pause.
    if (!(now > _pauseTime) || !GameManagerBase::IsGameInitialized()) return;
    // Paused at 12:00:00 and resumed at 12:05:00 gives 300 seconds, credited to the awake sections
    // only, whereas Init credits every section.
    float seconds = static_cast<float>((now - _pauseTime).TotalSeconds());
    for (WorldSection* s : Sections)
        if (s->IsAwake()) s->FastForward(seconds);
    // Back to the resting value, so a second resume without a new pause cannot credit the same
    // span twice.
    _pauseTime = DateTime::MaxValue();
}

// ------------------------------------------------------------------------------------------ 2. loading

bool WorldController::LoadWorld(int index) {
    if (WorldDescs.empty()) {
        Log::Error("WorldController: no island in the list");
        return false;
    }
    // An index out of range falls back to island 0 here, while the ChangeWorld command refuses it.
    if (index < 0 || index >= static_cast<int>(WorldDescs.size())) {
        Log::Error("WorldController: no island " + std::to_string(index) + "; loading island 0");
        index = 0;
    }
    // A broken template is never half built: fall back to island 0, and stop when that one is broken.
    if (!WorldDescs[index].Template() && index != 0) index = 0;
    if (!WorldDescs[index].Template()) {
        const std::string& error = WorldDescs[index].TemplateError();
        // The game cannot go on without an island: it quits through the normal path with status 1
        // (ending the process from here would run the program's static destructors under the scene).
        if (OnFatalTemplateError) {
            // An installed handler takes the place of both the log and the quit below. LoadWorld
            // still returns false once it comes back.
            OnFatalTemplateError(error);
        } else {
            Log::Error(error);
            Application::QuitWithStatus(1);
        }
        return false;
    }
    // Unloading waits until a usable template is certain, so a failed template check leaves the
    // present island standing.
    UnloadWorld();
    CurrentWorldIndex = index;
    // A world change starts from a fresh section under the farmer.
    _currentSectionIndex = -1;
    if (auto* save = GameController::GameSave()) save->GetWorldSave(index, true);
    // When Init fails there is no current island at all, because the old one is already gone.
    if (!Init()) return false;
    // The replayed unlocks change how many parcels grow each crop, so the next level query counts
    // again. OnWorldLoaded comes last and receives an island with its unlocks and time credit in
    // place.
    CropsLevelNeedRefresh = true;
    if (auto* gc = GameController::Instance()) gc->OnWorldLoaded(CurrentWorld());
    return true;
}

// The steps depend on each other: the island goes live, its save records are mended against the
// live objects, the saved unlocks are replayed, the parcels initialise, and only then is the time
// away credited.
bool WorldController::Init() {
    World* t = WorldDescs[CurrentWorldIndex].TakeTemplate();
    if (!t) return false;
    InitWithWorld(t);
    World* w = CurrentWorld();
    // InitWithWorld returns nothing; a template that could not be taken over shows only as a
    // missing current world.
    if (!w) return false;
    // Without a game save this stays null, and the island starts as its template has it: no
    // mending, no replayed unlocks, no time credit.
    WorldSave* save =
        GameController::GameSave() ? GameController::GameSave()->GetWorldSave(CurrentWorldIndex, true) : nullptr;
    if (save) RepairTreeSaves(*save), RepairBarnSaves(*save);
    if (save) RepairAnimalSaves(*save);
    if (save)
        for (Parcel* p : Parcels) {
            // The saved unlocks are keyed by grid cell, not by name or list position, so moving a
            // parcel in a template detaches it from its saved unlock. Parcels already open in the
            // template are left alone.
            auto idx = p->Index();
            if (p->IsLocked && save->IsParcelUnlocked(ParcelPosition(idx.x, idx.y))) p->Unlock(true);
        }
    for (Parcel* p : Parcels) p->Init(true);
    RefreshParcels();
    if (save) {
        // Last saved at 08:00 and loaded at 09:30 gives 5400 seconds for every section, awake or
        // not.
        float seconds = static_cast<float>((Clock::Now() - save->LastSavedTime).TotalSeconds());
        for (WorldSection* s : Sections) s->FastForward(seconds);
    }
    if (SectionFinal* fin = w->SectionFinalRef.get()) fin->RefreshEndSection();
    // Set last, so that during the first load Update does not track sections on a half-built
    // island.
    WorldIsInitialized = true;
    return true;
}

// The island's tree records, put in order before its trees read them (a damaged or foreign save loses only
// what cannot be matched), each change logged.
void WorldController::RepairTreeSaves(WorldSave& save) const {
    // Tree records are checked against the names of the live game objects, so renaming a tree in a
    // template cuts it off from its record.
    std::set<std::string> names;
    for (Parcel* p : Parcels)
        if (Tree* t = p->Tree.get()) names.insert(t->gameObject()->name());
    for (const std::string& m : TreeRules::RepairSaves(save.Trees, names)) Log::Warning(m);
}

// The island's barn records, likewise: levels and stocks the barns can index, one record per barn.
void WorldController::RepairBarnSaves(WorldSave& save) const {
    std::set<std::string> names;
    for (Parcel* p : Parcels)
        if (Barn* b = p->Barn.get()) names.insert(b->gameObject()->name());
    // With no game controller the limits fall back to 20 worker upgrades and 100 barn upgrades.
    GameController* gc = GameController::Instance();
    for (const std::string& m :
         BarnRules::RepairSaves(save.Barns, names, gc ? gc->WorkersNbUpgrades : 20, gc ? gc->BarnNbUpgrades : 100))
        Log::Warning(m);
}

// The same for the island's animal records.
void WorldController::RepairAnimalSaves(WorldSave& save) const {
    std::set<std::string> names;
    for (Parcel* p : Parcels)
        if (AnimalController* a = p->Animal.get()) names.insert(a->gameObject()->name());
    for (const std::string& m : AnimalRules::RepairSaves(save.Animals, names, DateTime::Now())) Log::Warning(m);
}

// The template is used once: its objects become the live island, without a copy. What a copy would
// start afresh is started afresh here: the parcels' grid cells (read on the template's place) and the
// sections' time of last wake.
void WorldController::InitWithWorld(World* island) {
    // Init finds each parcel's saved unlock through Index(), so a cell remembered from the
    // template's place could match the wrong one.
    for (auto& p : island->Parcels)
        if (p) p->ForgetIndex();
    for (auto& s : island->Sections)
        if (s) s->_lastAwakeTime = Clock::Now();
    // Leaving here keeps _curWorld null, which is how Init learns of the failure.
    if (!GameObject::TakeFromTemplate(island->gameObject(), transform())) return;
    _curWorld = island;
    World* w = island;
    // Parcels, Sections and Fields are borrowed pointers into the island, with empty slots left
    // out. They are valid only as long as the island and are cleared whenever it goes.
    Parcels.clear();
    for (auto& p : w->Parcels)
        if (p) Parcels.push_back(p.get());
    Sections.clear();
    for (auto& s : w->Sections)
        if (s) Sections.push_back(s.get());
    w->Init();
    Fields.clear();
    for (Parcel* p : Parcels) {
        p->AwakeInit();
        if (Field* f = p->Field.get()) {
            f->AwakeInit();
            Fields.push_back(f);
        }
    }
}

void WorldController::UnloadWorld() {
    // Destroyed at once, not at the end of the frame, because LoadWorld puts the next island under
    // the same transform straight away. After AsyncChangeWorld _curWorld is already null, and only
    // the clearing is left to do.
    if (GameObject* old = _curWorld ? _curWorld->gameObject() : nullptr) Object::DestroyImmediate(old);
    // The map's tiles of the island go with it.
    if (MiniMapController* map = MiniMapController::Instance()) map->ClearMap();
    _curWorld = nullptr;
    Parcels.clear();
    Sections.clear();
    Fields.clear();
    _cropsLevel.clear();
    _hasCropLevels = false;
}

int WorldController::EconomyInflation() const { return _curWorld ? _curWorld->EconomyInflation : 1; }

bool WorldController::IsLastWorld() const {
    int last = static_cast<int>(WorldDescs.size()) - 1;
    // The last island is the lower of the list's end and the authorised limit: with 7 islands
    // listed and a limit of 4, index 4 is the last.
    if (auto* gc = GameController::Instance()) last = std::min(last, gc->MaxAuthorizedLevel);
    return CurrentWorldIndex == last;
}

// -------------------------------------------------------------------------------- 3. sections and time

void WorldController::TrackSection(float x) {
    if (!_curWorld) return;
    int index = GetSectionIndexForX(x);
    // Update calls this every frame, so the sections are touched only when the farmer crosses into
    // another one.
    if (index == _currentSectionIndex) return;
    _currentSectionIndex = index;
    // With the farmer in section 3, sections 2, 3 and 4 are awake and the others sleep; in section
    // 0 only 0 and 1 are awake.
    for (int i = 0; i < static_cast<int>(Sections.size()); ++i) Sections[i]->SetIsAwake(std::abs(i - index) < 2);
}

// ------------------------------------------------------------------------------------------- 4. lookups

int WorldController::GetIndexComponent(float posComponent) {
    // Rounds down, not toward zero: with cells 6 wide, 13 gives 2 and -1 gives -1. A plain cast
    // would turn -1 into 0 and merge the cells on both sides of the origin.
    return static_cast<int>(std::floor(posComponent / GRID_SIZE));
}

Parcel* WorldController::GetParcelAtPosition(float x, float z) const {
    // During a change of island there is no current world, and the lookups answer null, or -1 for
    // a section index.
    return _curWorld ? _curWorld->GetParcelAtPosition(x, z) : nullptr;
}

Parcel* WorldController::GetParcelAtIndex(int x, int z) const {
    return _curWorld ? _curWorld->GetParcelAtIndex(x, z) : nullptr;
}

WorldSection* WorldController::GetSectionForX(float x) const {
    return _curWorld ? _curWorld->GetSectionForX(x) : nullptr;
}

int WorldController::GetSectionIndexForX(float x) const { return _curWorld ? _curWorld->GetSectionIndexForX(x) : -1; }

// ------------------------------------------------------------------------------- 5. levels and gains

void WorldController::RefreshCropLevels() {
    // A crop's level is the number of unlocked parcels that grow it: two fields and one tree
    // sharing the same CropData make level 3.
    _cropsLevel.clear();
    _fishLevel = 0;
    for (WorldSection* s : Sections)
        for (Parcel* p : s->UnlockedParcels()) {
            // A parcel counts once at most: its field comes first, then its tree, and a bridge
            // adds to the fish level only when it has neither. A field without a crop adds
            // nothing.
            CropData* crop = nullptr;
            if (Field* f = p->Field.get())
                crop = f->Crop;
            else if (Tree* t = p->Tree.get())
                crop = t->Data;
            else if (p->IsBridge)
                ++_fishLevel;
            if (crop) ++_cropsLevel[crop];
        }
    CropsLevelNeedRefresh = false;
    _hasCropLevels = true;
}

int WorldController::GetCropLevel(const CropData* data) {
    if (CropsLevelNeedRefresh || !_hasCropLevels) RefreshCropLevels();
    if (!data) return 0;
    // All fish crops share one level, the number of unlocked bridges counted, and it is not kept
    // in the map.
    if (data->CropType == CropType::Fish) return _fishLevel;
    // The cast only makes the pointer fit the map's key type. Using find instead of [] keeps a
    // query from adding zero entries that CropLevels would then hand out.
    auto it = _cropsLevel.find(const_cast<CropData*>(data));
    return it == _cropsLevel.end() ? 0 : it->second;
}

std::map<CropData*, int> WorldController::CropLevels() {
    if (CropsLevelNeedRefresh || !_hasCropLevels) RefreshCropLevels();
    // Returned as a copy, so a later recount does not change what the caller holds.
    return _cropsLevel;
}

HugeNumber WorldController::GetUnlockedGainPerMinute() {
    HugeNumber total;
    for (WorldSection* s : Sections)
        for (Parcel* p : s->UnlockedParcels())
            if (!p->IsLocked) total += p->GetAverageGainPerMinuteWithInflation();
    return total;
}

HugeNumber WorldController::GetOfflineGain() {
    // The value of goods waiting to be collected: what the barns hold, plus the fruit on trees
    // that can be shaken now, priced with the island's inflation.
    HugeNumber total;
    for (WorldSection* s : Sections)
        for (Parcel* p : s->UnlockedParcels()) {
            if (Barn* b = p->Barn.get())
                for (auto& [crop, amount] : b->PurseDico())
                    total +=
                        GameController::GetCropPriceWithInflation(crop, nullptr, CurrentWorld()) * HugeNumber(amount);
            // A tree with 6 fruits at a fill ratio of 0.5 counts as 3 fruits. The product is not
            // rounded, so part of a fruit counts too.
            if (Tree* t = p->Tree.get(); t && t->IsShakeable())
                total += GameController::GetCropPriceWithInflation(t->Data, nullptr, CurrentWorld()) *
                         HugeNumber(t->Fillratio * static_cast<float>(t->Fruits.size()));
        }
    return total;
}

float WorldController::GetBarnsFullnessRatio() {
    float sum = 0;
    int n = 0;
    for (WorldSection* s : Sections)
        if (Barn* b = s->SectionBarn()) {
            // A negative ratio leaves the barn out of the average: 0.5, -1 and 1.0 give 0.75, not
            // a figure pulled down by the middle one.
            float r = b->GetActualFullnessRatio();
            if (r >= 0) sum += r, ++n;
        }
    return n ? std::clamp(sum / n, 0.0f, 1.0f) : 0.0f;
}

float WorldController::GetTreeFulnessRatio() {
    float sum = 0;
    int n = 0;
    for (WorldSection* s : Sections)
        for (Parcel* p : s->UnlockedParcels())
            if (Tree* t = p->Tree.get()) sum += t->Fillratio, ++n;
    return n ? sum / n : 0.0f;
}

// The share of the animals on unlocked parcels that are ready.
float WorldController::GetAnimalFulnessRatio() {
    int ready = 0, n = 0;
    for (WorldSection* s : Sections)
        for (Parcel* p : s->UnlockedParcels())
            if (AnimalController* a = p->Animal.get()) ready += a->ReadyToCollect() ? 1 : 0, ++n;
    return n ? static_cast<float>(ready) / static_cast<float>(n) : 0.0f;
}

bool WorldController::CanFieldsGrow() {
    // Looks only at the section where the farmer stands. FarmerRoot may be filled by Update, so
    // the answer can be false until a farmer is known.
    Transform* farmer = FarmerRoot.get();
    if (!farmer) return false;
    WorldSection* s = GetSectionForX(farmer->position().x);
    if (!s) return false;
    for (Parcel* p : s->UnlockedParcels())
        if (Field* f = p->Field.get()) {
            // Cells still to make come in at the field's stage.
            if (f->HasCellsToMake() && f->FieldState() != Field::State::Harvest) return true;
            for (FieldCell* c : f->FieldCells)
                if (c->CurrentState() != Field::State::Harvest) return true;
        }
    return false;
}

void WorldController::RefreshParcels() {
    for (Parcel* p : Parcels) p->RefreshSouldShowParcel();
}

void WorldController::RefreshFieldSigns() {
    for (Field* f : Fields) f->HideFieldSign();
}

// ---------------------------------------------------------------------------------- 6. debug commands

void WorldController::GrowAllFields() {
    // Fields holds the fields of every parcel, so those on locked parcels are completed too.
    for (Field* f : Fields) f->CompleteState(Field::State::Water, true);
}

void WorldController::UnlockAll() {
    // Loops over a copy, so the loop stays valid even if an unlock changes Parcels. The game is
    // saved once after the last unlock, not once per parcel.
    for (Parcel* p : std::vector<Parcel*>(Parcels)) p->Unlock(false);
    if (auto* gc = GameController::Instance()) gc->SaveGame();
}

void WorldController::UnlockSections(std::vector<int> sectionsIndexes) {
    for (Parcel* p : std::vector<Parcel*>(Parcels))
        if (std::find(sectionsIndexes.begin(), sectionsIndexes.end(), p->SectionIndex) != sectionsIndexes.end())
            p->Unlock(false);
}

void WorldController::UnlockSectionsFromTo(int from, int to) {
    // Section numbers are small; a span beyond the island's own numbers has nothing more to unlock.
    int highest = 0;
    for (Parcel* p : Parcels) highest = std::max(highest, p->SectionIndex);
    // With sections up to 12, a call from -3 to 1000000 runs 0 to 12 only.
    for (int n = std::max(from, 0); n <= std::min(to, highest); ++n) UnlockSections({n});
}

std::string WorldController::LogResourceParcelGainPerMinute() {
    std::string text;
    for (Parcel* p : Parcels) {
        CropData* crop = p->GetCrop();
        // Parcels that have a crop but neither a field nor a tree are left out of the table.
        if (!crop || !(p->Field || p->Tree)) continue;
        static const char* TYPE_NAMES[] = {"Field", "Animal", "Tree", "Fish"};
        int type = static_cast<int>(crop->CropType);
        text += "\n" + crop->cropName + "\t" + (type >= 0 && type < 4 ? TYPE_NAMES[type] : "?") + "\t" +
                p->GetAverageGainPerMinute().ToString();
    }
    Log::Message(text);
    return text;
}

std::string WorldController::WhyCannotChangeWorld() const {
    if (_changingWorld) return "a change of island is under way";
    if (Hydravion::Flying()) return "the seaplane is in flight";
    if (GameController* gc = GameController::Instance(); gc && gc->IsInMiniGame) return "a mini-game is on";
    return {};
}

void WorldController::ChangeWorld(int index) {
    if (index < 0 || index >= static_cast<int>(WorldDescs.size())) {
        Log::Error("ChangeWorld: no island " + std::to_string(index));
        return;
    }
    // The first reason found is the one logged, and an empty text means the change may go ahead.
    if (std::string why = WhyCannotChangeWorld(); !why.empty()) {
        Log::Warning("ChangeWorld: refused, " + why);
        return;
    }
    Routines::Start(this, AsyncChangeWorld(index));
}

Routine WorldController::AsyncChangeWorld(int index) {
    // Stays set through both waits, so a second ChangeWorld is refused until the old island is
    // gone.
    _changingWorld = true;
    // While an ad shows (the game's time stands still) the change waits for it: the ad's reward may
    // still land on this island.
    if (Time::timeScale() <= 0) co_await WaitWhile([] { return Time::timeScale() <= 0; });
    // Fetched only after the wait, since the scene may have moved on meanwhile. The save runs
    // while the old island and its index are still current.
    GameController* gc = GameController::Instance();
    if (gc) gc->SaveGame();
    PlayerController* player = gc ? gc->Player.get() : nullptr;
    if (player) {
        player->SaveBikeState();
        player->FreezePlayer(false);
    }
    // The island goes at the end of this frame; nothing is looked up on it meanwhile.
    for (int i = 0; i < transform()->childCount(); ++i) Object::Destroy(transform()->GetChild(i)->gameObject());
    // The destruction above is only requested, so the objects last until the frame ends. Dropping
    // the pointers now makes Update and the lookups treat the island as gone already.
    _curWorld = nullptr;
    Parcels.clear();
    Sections.clear();
    Fields.clear();
    _cropsLevel.clear();
    _hasCropLevels = false;
    // The loop after this wait runs from the last child down, because destroying one at once
    // shortens the child list.
    co_await WaitForEndOfFrame();
    // Whatever of the old island the frame's end has not taken yet goes before the new one comes.
    for (int i = transform()->childCount() - 1; i >= 0; --i)
        if (GameObject* go = transform()->GetChild(i)->gameObject(); go->IsDestroyRequested()) Object::DestroyImmediate(go);
    if (UIController* ui = UIController::Instance()) {
        ui->CloseWorkerPopup();
        ui->ClearFieldsSigns();
        if (farm::ToolBox* tools = ui->ToolBox.get()) tools->HideTools();
    }
    if (MiniMapController* map = MiniMapController::Instance()) map->ClearMap();
    // Cleared before the load, so code run from OnWorldLoaded already sees the change as finished.
    _changingWorld = false;
    LoadWorld(index);
}

}  // namespace farm

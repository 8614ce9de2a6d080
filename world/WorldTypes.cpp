// The island's types as data knows them: the fields island templates, prefabs and the console set by name.

#include "engine/anim/Animator.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/physics/Collider.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/tween/Ease.h"
#include "characters/AnimalController.h"
#include "characters/CameraRig.h"
#include "world/CoinDrop.h"
#include "world/ColorPickerScript.h"
#include "world/OneShotEffect.h"
#include "world/Drop.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Grower.h"
#include "world/Merchand.h"
#include "world/MerchandBubble.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/SpecialPNJ.h"
#include "world/Travel.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;
using namespace engine::reflect;

namespace {

// Eases are written to data as names rather than numbers, so reordering the Ease values leaves
// stored data valid.
std::string EaseText(Ease e) { return std::string(EaseName(e)); }
// An unknown or misspelled name becomes OutQuad without an error. Written out again through
// EaseText, it then carries OutQuad's name.
Ease EaseOf(const std::string& s) { return ParseEase(s).value_or(Ease::OutQuad); }

// Each constant in this namespace registers its type as it is initialised when the program starts,
// and nothing here reads it afterwards. The quoted names are what templates, prefabs and the
// console use, so changing one breaks existing data even though the code still compiles.
const auto DETECTABLE = Interface<IDetectable>("IDetectable");

// Writing IsAwake by name goes through SetIsAwake, the same call TrackSection makes, so the
// console gets the full effect of a section waking or sleeping. It is live state and therefore
// marked as not serialized; the mark follows the entry it belongs to.
const auto WORLD_SECTION = Class<WorldSection>("WorldSection")
                               .Base<Component>()
                               .Field("LeftMostX", &WorldSection::LeftMostX)
                               .Field("MinSectionIndex", &WorldSection::MinSectionIndex)
                               .Field("MaxSectionIndex", &WorldSection::MaxSectionIndex)
                               .Property("IsAwake", &WorldSection::IsAwake, &WorldSection::SetIsAwake)
                               .NotSerialized();

// The island's World points to this component through its SectionFinal entry, and Init calls
// RefreshEndSection on it once the parcels have their saved unlocks and the time credit is done.
const auto SECTION_FINAL = Class<SectionFinal>("SectionFinal")
                               .Base<Component>()
                               .Field("LockedParcels", &SectionFinal::LockedParcels)
                               .Field("CameraTrigger", &SectionFinal::CameraTrigger)
                               .Field("Plane", &SectionFinal::Plane)
                               .Field("MiniMapArrow", &SectionFinal::MiniMapArrow);

// Parcels and Sections are the lists InitWithWorld copies into the controller, so a parcel missing
// from them is never unlocked, initialised or counted there. Empty slots are skipped. Data says
// SectionFinal where the member is SectionFinalRef.
const auto WORLD = Class<World>("World")
                       .Base<Component>()
                       .Field("PlayerStartPos", &World::PlayerStartPos)
                       .Field("Parcels", &World::Parcels)
                       .Field("Sections", &World::Sections)
                       .Field("SectionsInGameplayOrder", &World::SectionsInGameplayOrder)
                       .Field("Merchants", &World::Merchants)
                       .Field("FieldCellWetColor", &World::FieldCellWetColor)
                       .Field("FieldCellDryColor", &World::FieldCellDryColor)
                       .Field("_cropDataValues", &World::_cropDataValues)
                       .Field("SectionFinal", &World::SectionFinalRef)
                       .Field("ColorPreset", &World::ColorPreset)
                       .Field("WorldColor", &World::WorldColor)
                       .Field("EconomyInflation", &World::EconomyInflation);

// A plain value with no Component base, held directly in the controller's WorldDescs list. The
// empty constructor entry lets data create one without arguments before its fields are set.
const auto WORLD_DESCRIPTION = Class<WorldDescription>("WorldDescription")
                                   .Field("Picto", &WorldDescription::Picto)
                                   .Field("WorldColor", &WorldDescription::WorldColor)
                                   .Field("ID", &WorldDescription::ID)
                                   .Field("LockedParcels", &WorldDescription::LockedParcels)
                                   .Constructor<>();

// WorldDescs carries the full descriptions, while IslandIDs is a second, shorter way to set the
// same list by ID alone. CurrentWorldIndex can be reached by name but is not stored, since
// LoadWorld sets it for each island.
const auto WORLD_CONTROLLER = Class<WorldController>("WorldController")
                                  .Base<Component>()
                                  .Field("WorldDescs", &WorldController::WorldDescs)
                                  .Field("DebugMode", &WorldController::DebugMode)
                                  .Field("CurrentWorldIndex", &WorldController::CurrentWorldIndex)
                                  .NotSerialized()
                                  .Property(
                                      "IslandIDs",
                                      [](const WorldController& w) {
                                          // The IDs come out in list order, so a position here is
                                          // the same index that LoadWorld and ChangeWorld take.
                                          std::vector<std::string> ids;
                                          for (auto& d : w.WorldDescs) ids.push_back(d.ID);
                                          return ids;
                                      },
                                      [](WorldController& w, const std::vector<std::string>& ids) {
                                          // Replaces the whole list instead of adding to it, and
                                          // the new entries carry only an ID, with picto, colour
                                          // and locked parcels at their defaults. Setting Island0
                                          // and Island3 makes index 1 stand for Island3. An empty
                                          // list set before Awake is filled there with Island0.
                                          w.WorldDescs.clear();
                                          for (auto& id : ids) {
                                              WorldDescription d;
                                              d.ID = id;
                                              w.WorldDescs.push_back(d);
                                          }
                                      });

// IsLocked is the starting state from the template, and Init then opens the parcels found in the
// save. SectionIndex is the number the unlock commands compare. IsBridge also feeds the fish
// level, and Padding is read side by side in WorldGround. IsInUnlockAnim has a getter only, so it
// can be read by name but not set. Spellings such as AssetRooot and Fisheman must match the data
// as they are.
const auto PARCEL = Class<Parcel>("Parcel")
                        .Base<Component>()
                        .Field("SectionIndex", &Parcel::SectionIndex)
                        .Field("ParcelDependencies", &Parcel::ParcelDependencies)
                        .Field("IsLocked", &Parcel::IsLocked)
                        .Field("IsBridge", &Parcel::IsBridge)
                        .Field("IsDock", &Parcel::IsDock)
                        .Field("IsPNJ", &Parcel::IsPNJ)
                        .Field("IsPier", &Parcel::IsPier)
                        .Field("AddPointWhenUnlock", &Parcel::AddPointWhenUnlock)
                        .Field("ParcelDropTemplate", &Parcel::ParcelDropTemplate)
                        .Field("VisualRoot", &Parcel::VisualRoot)
                        .Field("GroundRoot", &Parcel::GroundRoot)
                        .Field("AssetRooot", &Parcel::AssetRooot)
                        .Field("LockedSprite", &Parcel::LockedSprite)
                        .Field("Bound", &Parcel::Bound)
                        .Field("Neighbors", &Parcel::Neighbors)
                        .Field("AmountToUnlockText", &Parcel::AmountToUnlockText)
                        .Field("Picto", &Parcel::Picto)
                        .Field("UnlockPrice", &Parcel::UnlockPrice)
                        .Field("LandUnlockPrice", &Parcel::LandUnlockPrice)
                        .Field("OverrideLandUnlockPrice", &Parcel::OverrideLandUnlockPrice)
                        .Field("Field", &Parcel::Field)
                        .Field("Tree", &Parcel::Tree)
                        .Field("Animal", &Parcel::Animal)
                        .Field("Barn", &Parcel::Barn)
                        .Field("Merchant", &Parcel::Merchant)
                        .Field("Dock", &Parcel::Dock)
                        .Field("SpecialPNJ", &Parcel::SpecialPNJ)
                        .Field("Fisheman", &Parcel::Fisheman)
                        .Field("MiniMapCell", &Parcel::MiniMapCell)
                        .Field("BoxCastExtend", &Parcel::BoxCastExtend)
                        .Field("Padding", &Parcel::Padding)
                        .Field("TrackingID", &Parcel::TrackingID)
                        .Field("MinimapPOI", &Parcel::MinimapPOI)
                        .Field("pathfindingWeight", &Parcel::pathfindingWeight)
                        .Property("IsInUnlockAnim", [](const Parcel& p) { return p.IsInUnlockAnim; })
                        .NotSerialized();

// No entries of its own: registering it is enough for a prefab to name the component.
const auto TRIGGER_RECEIVER = Class<TriggerReceiver>("TriggerReceiver").Base<Component>();
const auto STUFF_MOVER = Class<StuffMover>("StuffMover").Base<Component>().Field("mult", &StuffMover::mult);
// Whether an effect removes itself at the end is chosen per prefab through DestroyWhenDone, not
// fixed in the class.
const auto ONE_SHOT_EFFECT =
    Class<OneShotEffect>("OneShotEffect").Base<Component>().Field("DestroyWhenDone", &OneShotEffect::DestroyWhenDone);

// Fields on unlocked parcels that point to the same Crop object raise that crop's level together,
// because RefreshCropLevels counts by pointer. Two separate CropData objects would be counted
// apart even with equal contents.
const auto FIELD = Class<Field>("Field")
                       .Base<Component>()
                       .Field("Crop", &Field::Crop)
                       .Field("UnlockOrder", &Field::UnlockOrder)
                       .Field("FieldCellPrefab", &Field::FieldCellPrefab);

// Only the cell's set-up is open to data. Its growth stage, which CanFieldsGrow reads through
// CurrentState, is not registered here.
const auto FIELD_CELL = Class<FieldCell>("FieldCell")
                            .Base<Component>()
                            .Field("FieldRoot", &FieldCell::FieldRoot)
                            .Field("PlantRoot", &FieldCell::PlantRoot)
                            .Field("ChangeStateParticles", &FieldCell::ChangeStateParticles)
                            .Field("DryingDuration", &FieldCell::DryingDuration);

// The two eases are properties instead of fields so that data can hold them as names; both pass
// through EaseOf, and a wrong name turns into OutQuad. The growers below that use this type as
// their base take over all these entries.
const auto GROWER = Class<Grower>("Grower")
                        .Base<Component>()
                        .Field("StartScale", &Grower::StartScale)
                        .Field("MiddleScale", &Grower::MiddleScale)
                        .Field("EndScale", &Grower::EndScale)
                        .Field("Delay", &Grower::Delay)
                        .Field("StartPhaseTime", &Grower::StartPhaseTime)
                        .Property(
                            "StartPhaseEase", [](const Grower& g) { return EaseText(g.StartPhaseEase); },
                            [](Grower& g, const std::string& s) { g.StartPhaseEase = EaseOf(s); })
                        .Field("EndPhaseTime", &Grower::EndPhaseTime)
                        .Property(
                            "EndPhaseEase", [](const Grower& g) { return EaseText(g.EndPhaseEase); },
                            [](Grower& g, const std::string& s) { g.EndPhaseEase = EaseOf(s); })
                        .Field("VisualRoot", &Grower::VisualRoot)
                        .Field("FromZero", &Grower::FromZero)
                        .Field("ResetGlobalRotation", &Grower::ResetGlobalRotation)
                        .Field("ActiveOnGrown", &Grower::ActiveOnGrown)
                        .Field("DesactiveOnGrown", &Grower::DesactiveOnGrown);
// Lists only what it adds to Grower. Constants within one file are initialised from top to bottom,
// so Grower is registered before the types that name it as their base; keep that order when adding
// one.
const auto GRAPE = Class<GrapeGrower>("GrapeGrower")
                       .Base<Grower>()
                       .Field("YRotation", &GrapeGrower::YRotation)
                       .Field("MinMaxRange", &GrapeGrower::MinMaxRange);
// RandomRotMultiplier appears here and on PumpkinGrower as two separate members, since neither
// type derives from the other. A change to one entry leaves the other alone.
const auto PINEAPPLE = Class<PineappleGrower>("PineappleGrower")
                           .Base<Grower>()
                           .Field("RandomRotMultiplier", &PineappleGrower::RandomRotMultiplier);
// MinEndScale and MaxEndScale stand beside the EndScale taken over from Grower, so pumpkin data
// can hold all three.
const auto PUMPKIN = Class<PumpkinGrower>("PumpkinGrower")
                         .Base<Grower>()
                         .Field("RandomRotMultiplier", &PumpkinGrower::RandomRotMultiplier)
                         .Field("ScalePower", &PumpkinGrower::ScalePower)
                         .Field("MinEndScale", &PumpkinGrower::MinEndScale)
                         .Field("MaxEndScale", &PumpkinGrower::MaxEndScale);
// Both colours and the renderer belong to the wheat type alone; the scales, times and eases still
// come from Grower.
const auto WHEAT = Class<WheatGrower>("WheatGrower")
                       .Base<Grower>()
                       .Field("BaseColor", &WheatGrower::BaseColor)
                       .Field("GrownColor", &WheatGrower::GrownColor)
                       .Field("Renderer", &WheatGrower::Renderer);
// Based on Component, not on Grower, so it has a VisualRoot of its own and takes none of the
// growth entries.
const auto CROP_MOVER = Class<CropMover>("CropMover")
                            .Base<Component>()
                            .Field("VisualRoot", &CropMover::VisualRoot)
                            .Field("mult", &CropMover::mult);

// DropCenter is registered once here and reaches every type below that has Drop as its base, which
// is why most of those list nothing themselves.
const auto DROP = Class<Drop>("Drop").Base<Component>().Field("DropCenter", &Drop::DropCenter);
// Adds its own entries to the inherited DropCenter, so it is written out in full rather than
// through the macro below.
const auto SPRITE_DROP = Class<SpriteDrop>("SpriteDrop")
                             .Base<Drop>()
                             .Field("Sprite", &SpriteDrop::Sprite)
                             .Field("BonusPlus", &SpriteDrop::BonusPlus)
                             .Field("CameraFacing", &SpriteDrop::CameraFacing);
// Builds the constant's name and the data name from one word: AppleDrop gives REG_AppleDrop
// registered as "AppleDrop", so class and data name cannot drift apart. The closing semicolon is
// part of the macro, so the uses below have none.
#define FARM_REGISTER_DROP(Name) const auto REG_##Name = Class<Name>(#Name).Base<Drop>();
// A new drop without fields of its own needs one more line in this list; one with fields needs a
// full chain like SpriteDrop's. The macro is undefined after the last use so that it does not
// reach further down.
FARM_REGISTER_DROP(AppleDrop)
FARM_REGISTER_DROP(CornDrop)
FARM_REGISTER_DROP(EggplantDrop)
FARM_REGISTER_DROP(LemonDrop)
FARM_REGISTER_DROP(OrangeDrop)
FARM_REGISTER_DROP(PeachDrop)
FARM_REGISTER_DROP(SugarCaneDrop)
FARM_REGISTER_DROP(SunflowerDrop)
FARM_REGISTER_DROP(TomatoDrop)
FARM_REGISTER_DROP(TurnipDrop)
FARM_REGISTER_DROP(WeedDrop)
FARM_REGISTER_DROP(WheatDrop)
#undef FARM_REGISTER_DROP
const auto HC_DROP = Class<HCDrop>("HCDrop").Base<Drop>();
// In data the template is called CoinDrop, although the member is CoinDropTemplate; use the data
// name in prefabs.
const auto BONUS_DROP = Class<BonusItemDrop>("BonusItemDrop")
                            .Base<Drop>()
                            .Field("CoinDrop", &BonusItemDrop::CoinDropTemplate)
                            .Field("GainMinutes", &BonusItemDrop::GainMinutes);
// Despite the name this is based on Component, not Drop, so it registers a DropCenter of its own.
// Changes to Drop's entries do not reach it.
const auto COIN_DROP = Class<CoinDrop>("CoinDrop").Base<Component>().Field("DropCenter", &CoinDrop::DropCenter);
// Takes DropCenter from CoinDrop, and so must stay below it.
const auto PARCEL_DROP = Class<ParcelDrop>("ParcelDrop").Base<CoinDrop>();

// CoinDrop and CoinDropTemplate are two data names for one member, so data using either works. If
// both are given, the one applied later stands.
const auto MERCHAND = Class<Merchand>("Merchand")
                          .Base<Component>()
                          .Field("MerchandPos", &Merchand::MerchandPos)
                          .Field("CoinDrop", &Merchand::CoinDropTemplate)
                          .Field("CoinDropTemplate", &Merchand::CoinDropTemplate)
                          .Field("Anim", &Merchand::Anim)
                          .Field("SignPrefab", &Merchand::SignPrefab)
                          .Field("Crops", &Merchand::Crops)
                          .Field("HappyDuration", &Merchand::HappyDuration);
// Takes over all of Merchand's entries and adds none. Data has to use the name as spelled here,
// FishemanPNJ.
const auto FISHERMAN = Class<FishemanPNJ>("FishemanPNJ").Base<Merchand>();

// Registered separately from MerchandBubble, with no shared base but Component, so an entry added
// to one is not available on the other.
const auto CROP_ICON = Class<CropIcon>("CropIcon")
                           .Base<Component>()
                           .Field("BG", &CropIcon::BG)
                           .Field("Icon", &CropIcon::Icon)
                           .Field("Text", &CropIcon::Text)
                           .Field("CropLevelText", &CropIcon::CropLevelText)
                           .Field("CropLevelRoot", &CropIcon::CropLevelRoot);
// The message text and the special PNJ's message text are separate entries, each to be filled in
// the prefab. The same goes for the coin, barn, tree and resource sprites.
const auto BUBBLE = Class<MerchandBubble>("MerchandBubble")
                        .Base<Component>()
                        .Field("StringAndIconRoot", &MerchandBubble::StringAndIconRoot)
                        .Field("Icons", &MerchandBubble::Icons)
                        .Field("IconsRoot", &MerchandBubble::IconsRoot)
                        .Field("StringOnlyRoot", &MerchandBubble::StringOnlyRoot)
                        .Field("MessageText", &MerchandBubble::MessageText)
                        .Field("SpecialPNJRoot", &MerchandBubble::SpecialPNJRoot)
                        .Field("StuffRoot", &MerchandBubble::StuffRoot)
                        .Field("SpecialPNJMessageText", &MerchandBubble::SpecialPNJMessageText)
                        .Field("StuffTextPrefab", &MerchandBubble::StuffTextPrefab)
                        .Field("StuffPictoPrefab", &MerchandBubble::StuffPictoPrefab)
                        .Field("CoinSprite", &MerchandBubble::CoinSprite)
                        .Field("BarnSprite", &MerchandBubble::BarnSprite)
                        .Field("TreeSprite", &MerchandBubble::TreeSprite)
                        .Field("ResourcesSprites", &MerchandBubble::ResourcesSprites);

// The length of Fruits enters the offline gain: at a fill ratio of 0.5, going from 6 to 8 fruits
// in a prefab raises the count from 3 to 4. Data is the crop the tree adds a level to. The fill
// ratio itself is live state and is not registered.
const auto TREE = Class<Tree>("Tree")
                      .Base<Component>()
                      .Field("ShakeRandomness", &Tree::ShakeRandomness)
                      .Field("Data", &Tree::Data)
                      .Field("UnlockOrder", &Tree::UnlockOrder)
                      .Field("ResetFruitRotWhenDrop", &Tree::ResetFruitRotWhenDrop)
                      .Field("RandomBounceDirection", &Tree::RandomBounceDirection)
                      .Field("TreeSprite", &Tree::TreeSprite)
                      .Field("TreeEmptySprite", &Tree::TreeEmptySprite)
                      .Field("TreeRoot", &Tree::TreeRoot)
                      .Field("FruitRoot", &Tree::FruitRoot)
                      .Field("SignRoot", &Tree::SignRoot)
                      .Field("Fruits", &Tree::Fruits)
                      .Field("Parcel", &Tree::Parcel)
                      .Field("MiniGame", &Tree::MiniGame);
// Each of the three workers has its own price list, so a fourth would need a new member and a new
// entry. The stock that GetOfflineGain prices is not registered. Parcel points back to the parcel
// whose Barn entry points here, so a template has to set both ends.
const auto BARN = Class<Barn>("Barn")
                      .Base<Component>()
                      .Field("DockingSpot", &Barn::DockingSpot)
                      .Field("Bags", &Barn::Bags)
                      .Field("RootMesh", &Barn::RootMesh)
                      .Field("NormalBarn", &Barn::NormalBarn)
                      .Field("BigBarn", &Barn::BigBarn)
                      .Field("BarnFX", &Barn::BarnFX)
                      .Field("UIPoint", &Barn::UIPoint)
                      .Field("BarnPreset", &Barn::BarnPreset)
                      .Field("BarnPrices", &Barn::BarnPrices)
                      .Field("Worker1Prices", &Barn::Worker1Prices)
                      .Field("Worker2Prices", &Barn::Worker2Prices)
                      .Field("Worker3Prices", &Barn::Worker3Prices)
                      .Field("Workers", &Barn::Workers)
                      .Field("Parcel", &Barn::Parcel);
// Registered by name alone, with no values for a prefab to set.
const auto BARN_TUTO_PATCHER = Class<BarnTutoPatcher>("BarnTutoPatcher").Base<Component>();
// Has no entries of its own. WorldGround decides on wooden ground from the parcel's IsDock flag,
// not from its Dock reference, so a template needs the flag set as well.
const auto DOCK = Class<Dock>("Dock").Base<Component>();

// The list of preset names is the only part open to data.
const auto COLOR_PICKER = Class<ColorPickerScript>("ColorPickerScript")
                              .Base<Component>()
                              .Field("PresetNames", &ColorPickerScript::PresetNames);

}  // namespace
}  // namespace farm

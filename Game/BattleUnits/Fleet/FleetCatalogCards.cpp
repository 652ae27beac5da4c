#include "Game/BattleUnits/Fleet/FleetCatalogCards.h"

#include "Game/AppFlow/MenuTerms.h"
#include "Game/BattleUnits/Fleet/FleetBuilder.h"
#include "Game/BattleUnits/Hud/FleetCards.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Texture.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

namespace
{
namespace Names = GameNames::State::Fleet;

const char* const kWeaponKindNames[] = {"None",
                                        "LightGun",
                                        "MediumGun",
                                        "HeavyGun",
                                        "SuperHeavyGun",
                                        "DualPurposeGun",
                                        "AntiAircraftCannon",
                                        "AntiAircraftAutocannon",
                                        "SubmarineTorpedoTube",
                                        "DeckTorpedoLauncher",
                                        "DepthChargeRack",
                                        "RocketLauncher",
                                        "MineLayer",
                                        "SecondaryBattery",
                                        "CoastalMortar",
                                        "RapidFireLightGun"};
const char* const kAircraftNames[] = {"None", "Fighter", "Reconnaissance", "DiveBomber", "TorpedoBomber"};

// Indices into the stat labels of the names contract.
enum StatLabel : int32_t
{
    kDamage = 0,
    kBlast = 1,
    kRange = 2,
    kBarrels = 3,
    kShots = 4,
    kSpeed = 5,
    kHealth = 6,
    kTurning = 7,
    kMounts = 8,
};

Ref<String> CardText(std::u16string_view text)
{
    return String::FromUTF16(text);
}

Ref<String> CardNumber(int32_t value)
{
    return scriptrt::Box(value)->ToString();
}

Ref<String> CardNumber(float value)
{
    return scriptrt::Box(value)->ToString();
}

void SetCardText(const Ref<QuellinEngine::UI::Text>& text, const Ref<String>& value)
{
    if (text != nullptr)
        text->set_text(value);
}

void SetCardLock(const Ref<QuellinEngine::GameObject>& overlay, int32_t achievement)
{
    if (overlay != nullptr)
        overlay->SetActive(achievement >= 0 && !FleetCardTexts::Unlocked(achievement));
}
} // namespace

// ---- Shared pieces ----

Ref<String> FleetCardTexts::Translate(Ref<String> term)
{
    return MenuTerms::Translate(term);
}

Ref<String> FleetCardTexts::StatLine(int32_t labelIndex, Ref<String> value)
{
    return String::Concat(Translate(CardText(Names::StatLabels[labelIndex])),
                          CardText(GameNames::State::Cards::ValueSeparator), value);
}

Ref<QuellinEngine::Texture> FleetCardTexts::Picture(Ref<String> path)
{
    Ref<QuellinEngine::Object> loaded = QuellinEngine::Resources::Load(path);
    Ref<QuellinEngine::Texture> texture = scriptrt::As<QuellinEngine::Texture>(loaded);
    if (texture == nullptr)
        QuellinEngine::Debug::LogWarning(String::Concat(
            loaded == nullptr ? "No picture in the resources at "_s : "The resource is not a picture: "_s, path));
    return texture;
}

bool FleetCardTexts::Unlocked(int32_t achievement)
{
    return ShipFactory::IsUnlocked(achievement);
}

// ---- WeaponInfoCard ----

Ref<String> WeaponInfoCard::KindName(int32_t kind)
{
    return kind >= 0 && kind < int32_t(std::size(kWeaponKindNames)) ? String::FromUTF8(kWeaponKindNames[kind])
                                                                    : CardNumber(kind);
}

int32_t WeaponInfoCard::LockAchievement(int32_t kind)
{
    return kind == 3 ? 800 : kind == 15 ? 801 : -1;
}

void WeaponInfoCard::Show(Ref<WeaponData> data, int32_t index)
{
    if (selectionToggle != nullptr)
        selectionToggle->set_isOn(false);
    weaponData = data;
    cardIndex = index;
    if (data == nullptr)
        return;
    Ref<String> kindName = KindName(data->kind);
    SetCardText(nameText, FleetCardTexts::Translate(String::Concat(CardText(Names::WeaponTermPrefix), kindName)));
    SetCardText(damageText, FleetCardTexts::StatLine(kDamage, CardNumber(data->damage)));
    SetCardText(blastRadiusText, FleetCardTexts::StatLine(kBlast, CardNumber(data->blastRadius)));
    SetCardText(rangeText, FleetCardTexts::StatLine(kRange, CardNumber(data->range)));
    SetCardText(barrelsText, FleetCardTexts::StatLine(kBarrels, CardNumber(data->barrels)));
    SetCardText(shotsText, FleetCardTexts::StatLine(kShots, CardNumber(data->shotsPerTurn)));
    if (picture != nullptr)
        picture->set_texture(FleetCardTexts::Picture(String::Concat(CardText(Names::WeaponPicturePrefix), kindName)));
    SetCardLock(lockOverlay, LockAchievement(data->kind));
}

void WeaponInfoCard::OnClick()
{
    if (Ref<FleetBuilder> builder = FleetBuilder::S().instance)
        builder->AssignWeapon(cardIndex);
    else
        QuellinEngine::Debug::LogWarning("No fleet builder is open to take a weapon card"_s);
}

// ---- ShipInfoCard ----

int32_t ShipInfoCard::LockAchievement(int32_t type)
{
    return type >= 4 && type <= 6 ? 706 - type : -1;
}

void ShipInfoCard::Show(Ref<ShipData> data, int32_t index)
{
    cardIndex = index;
    if (data == nullptr)
        return;
    Ref<String> typeName = ShipTypeCard::TypeName(data->typeId);
    SetCardText(nameText, FleetCardTexts::Translate(String::Concat(CardText(Names::ShipCardTypePrefix), typeName)));
    SetCardText(costText, CardNumber(data->scoreValue));
    SetCardText(speedText, FleetCardTexts::StatLine(kSpeed, CardNumber(data->maxSpeed)));
    SetCardText(healthText, FleetCardTexts::StatLine(kHealth, CardNumber(data->maxHealth)));
    SetCardText(turningText, FleetCardTexts::StatLine(kTurning, CardNumber(data->turningArc)));
    const int32_t mounts = data->weaponTypes != nullptr ? data->weaponTypes->get_Length() : 0;
    SetCardText(mountsText, FleetCardTexts::StatLine(kMounts, CardNumber(mounts)));
    if (picture != nullptr)
        picture->set_texture(FleetCardTexts::Picture(String::Concat(CardText(Names::ShipPicturePrefix), typeName)));
    SetCardText(descriptionText,
                FleetCardTexts::Translate(String::Concat(CardText(Names::ShipDescriptionPrefix), typeName)));
    SetCardLock(lockOverlay, LockAchievement(data->typeId));
}

void ShipInfoCard::OnClick()
{
    if (Ref<FleetBuilder> builder = FleetBuilder::S().instance)
        builder->AddShip(cardIndex);
    else
        QuellinEngine::Debug::LogWarning("No fleet builder is open to take a ship card"_s);
}

// ---- AircraftInfoCard ----

int32_t AircraftInfoCard::LockAchievement(int32_t type)
{
    return type == 4 ? 802 : -1;
}

void AircraftInfoCard::Setup(Ref<AircraftData> data, int32_t index)
{
    if (selectionToggle != nullptr)
        selectionToggle->set_isOn(false);
    aircraftData = data;
    cardIndex = index;
    if (data == nullptr)
        return;
    Ref<String> name = data->kind >= 0 && data->kind < int32_t(std::size(kAircraftNames))
                           ? String::FromUTF8(kAircraftNames[data->kind])
                           : CardNumber(data->kind);
    SetCardText(nameText, FleetCardTexts::Translate(String::Concat(CardText(Names::AircraftTermPrefix), name)));
    SetCardText(damageText, FleetCardTexts::StatLine(kDamage, CardNumber(data->bombDamage)));
    SetCardLock(lockOverlay, LockAchievement(data->kind));
}

void AircraftInfoCard::OnClick()
{
    if (Ref<FleetBuilder> builder = FleetBuilder::S().instance)
        builder->AssignAircraft(cardIndex);
    else
        QuellinEngine::Debug::LogWarning("No fleet builder is open to take an aircraft card"_s);
}
} // namespace Game

SCRIPT_REFLECT(Game::WeaponInfoCard, "Game", SCRIPT_FIELD(nameText), SCRIPT_FIELD(damageText),
               SCRIPT_FIELD(blastRadiusText), SCRIPT_FIELD(rangeText), SCRIPT_FIELD(barrelsText), SCRIPT_FIELD(picture),
               SCRIPT_FIELD(shotsText), SCRIPT_FIELD(selectionToggle), SCRIPT_FIELD(lockOverlay),
               SCRIPT_FIELD(cardIndex), SCRIPT_FIELD(weaponData), SCRIPT_METHOD(Show), SCRIPT_METHOD(OnClick));
SCRIPT_REFLECT(Game::ShipInfoCard, "Game", SCRIPT_FIELD(nameText), SCRIPT_FIELD(costText), SCRIPT_FIELD(speedText),
               SCRIPT_FIELD(healthText), SCRIPT_FIELD(turningText), SCRIPT_FIELD(mountsText), SCRIPT_FIELD(picture),
               SCRIPT_FIELD(descriptionText), SCRIPT_FIELD(lockOverlay), SCRIPT_FIELD(cardIndex), SCRIPT_METHOD(Show),
               SCRIPT_METHOD(OnClick));
SCRIPT_REFLECT(Game::AircraftInfoCard, "Game", SCRIPT_FIELD(nameText), SCRIPT_FIELD(damageText),
               SCRIPT_FIELD(selectionToggle), SCRIPT_FIELD(lockOverlay), SCRIPT_FIELD(cardIndex),
               SCRIPT_FIELD(aircraftData), SCRIPT_METHOD(Setup), SCRIPT_METHOD(OnClick));

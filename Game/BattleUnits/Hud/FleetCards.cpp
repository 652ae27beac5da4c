#include "Game/BattleUnits/Hud/FleetCards.h"

#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleUnits/FleetEditing.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Foundation/IconLibrary.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Vector3;
using System::String;

namespace
{
namespace Names = GameNames::State::Cards;

const char* const kShipTypeNames[] = {"None",        "Destroyer", "Cruiser",   "Battleship",
                                      "TorpedoBoat", "Carrier",   "Submarine", "Transport"};

// Icon modes of the aircraft form that show a sprite, and which sprite of which further set.
constexpr int32_t kFleetMode = 0;
constexpr int32_t kDetailMode = 2;
constexpr int32_t kDetailSprite = 2; // third weapon-kind icon
constexpr int32_t kFleetSprite = 5;  // sixth unit-kind icon

Ref<String> Text16(std::u16string_view text)
{
    return String::FromUTF16(text);
}

Ref<String> Number(int32_t value)
{
    return scriptrt::Box(value)->ToString();
}

void SetText(const Ref<QuellinEngine::UI::Text>& text, const Ref<String>& value)
{
    if (text != nullptr)
        text->set_text(value);
}

// "<label>: <value>" with the label's term translated.
Ref<String> ValueLine(std::u16string_view labelTerm, int32_t value)
{
    return String::Concat(BattleHudController::Translate(Text16(labelTerm)), Text16(Names::ValueSeparator),
                          Number(value));
}
} // namespace

// ---- UnitIcon ----

void UnitIcon::SetupAircraft(int32_t mode, AircraftIconInfo info, int32_t iconId, bool canClick, bool onFleetBuilder)
{
    actsOnFleetBuilder = onFleetBuilder;
    id = iconId;
    clickable = canClick;
    Ref<QuellinEngine::Transform> own = get_transform();
    own->set_localPosition(Vector3{info.x, info.y, own->get_localPosition().z});
    get_gameObject()->set_name(Number(iconId));
    if ((mode == kFleetMode || mode == kDetailMode) && info.shown == 1 && clickable && iconImage != nullptr)
    {
        iconImage->set_enabled(true);
        if (frameBehaviour != nullptr)
            frameBehaviour->set_enabled(false);
        Ref<IconLibrary> icons = IconLibrary::get_Instance();
        iconImage->set_sprite(mode == kDetailMode
                                  ? IconLibrary::Pick(icons->weaponKindIcons, kDetailSprite, "weapon kind")
                                  : IconLibrary::Pick(icons->unitKindIcons, kFleetSprite, "unit kind"));
        iconImage->SnapToNativeSize();
    }
    if (displayOnly && badgeComponent != nullptr)
        badgeComponent->get_gameObject()->SetActive(false);
}

void UnitIcon::OnClick()
{
    if (displayOnly)
        return;
    if (actsOnFleetBuilder)
    {
        if (Ref<IFleetEditor> editor = FleetEditing::Editor("a fleet slot"))
            editor->SelectFleetSlot(id);
        return;
    }
    if (subject == nullptr || subject->unit == nullptr)
        return;
    const bool idleOrBuilding =
        subject->state == UnitOrderRelay::kIdle || subject->state == UnitOrderRelay::kBuildRunning;
    if (idleOrBuilding && subject->unit->shown == 1 && clickable)
        UnitSelection::Select(id);
}

// ---- ShipTypeCard ----

Ref<String> ShipTypeCard::TypeName(int32_t type)
{
    return type >= 0 && type < 8 ? String::FromUTF8(kShipTypeNames[type]) : Number(type);
}

void ShipTypeCard::Bind(Ref<ShipData> shipType, int32_t cardIndex)
{
    if (highlight != nullptr)
        highlight->set_enabled(false);
    ship = shipType;
    index = cardIndex;
    const int32_t type = ship->typeId;
    Ref<String> typeName = TypeName(type);
    SetText(titleText, BattleHudController::Translate(String::Concat(Text16(Names::ShipTypeTermPrefix), typeName)));
    SetText(healthText, ValueLine(Names::ValueLabels[0], ship->maxHealth));
    SetText(speedText, ValueLine(Names::ValueLabels[1], ship->maxSpeed));
    SetText(pointsText, String::Concat(ValueLine(Names::ValueLabels[2], ship->scoreValue), Text16(Names::ValueSuffix)));
    SetText(extraText, String::Empty());
    if (picture != nullptr)
        picture->set_texture(QuellinEngine::Resources::Load<QuellinEngine::Texture>(
            String::Concat(Text16(Names::PicturePrefix), typeName)));
    if (lockOverlay != nullptr)
        lockOverlay->SetActive(type == kLockedType && !ShipFactory::IsUnlocked(kUnlockAchievement));
}

void ShipTypeCard::OnTap()
{
    if (Ref<IFleetEditor> editor = FleetEditing::Editor("a ship type"))
        editor->AssignShipType(index);
}

// ---- ShipExtraListEntry ----

void ShipExtraListEntry::Setup(Ref<ShipExtraData> option, int32_t entryIndex)
{
    SetText(nameText, option->name);
    SetText(costText, String::Concat(Number(option->cost), Text16(Names::CaptainCostSuffix)));
    index = entryIndex;
}

void ShipExtraListEntry::OnClick()
{
    if (Ref<IFleetEditor> editor = FleetEditing::Editor("a captain"))
        editor->SelectExtra(index);
}
} // namespace Game

SCRIPT_REFLECT(Game::AircraftIconInfo, "Game", SCRIPT_FIELD(shown), SCRIPT_FIELD(x), SCRIPT_FIELD(y));
SCRIPT_REFLECT(Game::UnitIcon, "Game", SCRIPT_FIELD(iconImage), SCRIPT_FIELD(frameBehaviour),
               SCRIPT_FIELD(badgeComponent), SCRIPT_FIELD(clickable), SCRIPT_FIELD(subject), SCRIPT_FIELD(id),
               SCRIPT_FIELD(actsOnFleetBuilder), SCRIPT_FIELD(displayOnly), SCRIPT_METHOD(SetupAircraft),
               SCRIPT_METHOD(OnClick));
SCRIPT_REFLECT(Game::ShipTypeCard, "Game", SCRIPT_FIELD(titleText), SCRIPT_FIELD(healthText), SCRIPT_FIELD(speedText),
               SCRIPT_FIELD(pointsText), SCRIPT_FIELD(extraText), SCRIPT_FIELD(picture), SCRIPT_FIELD(lockOverlay),
               SCRIPT_FIELD(highlight), SCRIPT_FIELD(ship), SCRIPT_FIELD(index), SCRIPT_METHOD(Bind),
               SCRIPT_METHOD(OnTap), SCRIPT_METHOD(TypeName));
SCRIPT_REFLECT(Game::ShipExtraListEntry, "Game", SCRIPT_FIELD(nameText), SCRIPT_FIELD(costText), SCRIPT_FIELD(index),
               SCRIPT_METHOD(Setup), SCRIPT_METHOD(OnClick));

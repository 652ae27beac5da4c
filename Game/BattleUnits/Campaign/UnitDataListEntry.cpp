#include "Game/BattleUnits/Campaign/UnitDataListEntry.h"

#include <string>

#include "Game/BattleFlow/Campaign/CampaignTexts.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Records/AppBootstrap.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;
namespace Texts = CampaignTexts;

Ref<String> UnitDataListEntry::UnitKindTerm(int32_t kind)
{
    return String::FromUTF8("unit_kind_" + std::to_string(kind));
}

void UnitDataListEntry::Setup(Ref<ShipData> ship)
{
    data = ship;
    if (ship == nullptr)
        return;
    Ref<IconLibrary> icons = QuellinEngine::Object::FindObjectOfType<IconLibrary>();
    if (nameText != nullptr)
        nameText->set_text(ship->name != nullptr ? ship->name : String::Empty());
    const bool isShip = ship->kind == ShipData::kShip;
    if (classText != nullptr)
        classText->set_text(Texts::Localize(isShip ? Texts::ShipTypeTerm(ship->typeId) : UnitKindTerm(ship->kind)));
    if (typeIcon != nullptr && icons != nullptr)
        typeIcon->set_sprite(isShip ? icons->ShipTypeIcon(ship->typeId) : icons->UnitKindIcon(ship->kind));
    if (isShip && healthBar != nullptr)
        healthBar->set_fillAmount(ship->maxHealth > 0 ? float(ship->health) / float(ship->maxHealth) : 0.0f);
    if (turnFlagMark != nullptr)
        turnFlagMark->set_enabled(isShip && ship->movedThisTurn);
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (teamIcon != nullptr && icons != nullptr && state->players != nullptr && ship->owner >= 0 &&
        ship->owner < state->players->get_Count())
        teamIcon->set_sprite(icons->TeamIcon(state->players->get_Item(ship->owner)->side));
}
} // namespace Game

SCRIPT_REFLECT(Game::UnitDataListEntry, "Game", SCRIPT_FIELD(teamIcon), SCRIPT_FIELD(nameText), SCRIPT_FIELD(classText),
               SCRIPT_FIELD(healthBar), SCRIPT_FIELD(turnFlagMark), SCRIPT_FIELD(typeIcon), SCRIPT_FIELD(data),
               SCRIPT_METHOD(Setup), SCRIPT_METHOD(UnitKindTerm));

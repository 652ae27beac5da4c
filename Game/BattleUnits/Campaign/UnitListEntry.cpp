#include "Game/BattleUnits/Campaign/UnitListEntry.h"

#include <string>

#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/CampaignTexts.h"
#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;
namespace Texts = CampaignTexts;

void UnitListEntry::ctor()
{
    panelFlag = true;
}

void UnitListEntry::Setup(int32_t slot, Ref<ShipData> ship, bool selectable, bool flag)
{
    slotIndex = slot;
    panelFlag = flag;
    data = ship;
    if (selectableMark != nullptr)
        selectableMark->set_enabled(selectable);
    if (background != nullptr)
        normalColour = background->get_color();
    if (ship == nullptr)
        return;
    if (turnFlagMark != nullptr)
        turnFlagMark->set_enabled(ship->movedThisTurn);
    Ref<IconLibrary> icons = QuellinEngine::Object::FindObjectOfType<IconLibrary>();
    Ref<String> name = ship->name != nullptr ? ship->name : String::Empty();
    if (ship->kind == ShipData::kShip)
    {
        if (typeIcon != nullptr && icons != nullptr)
            typeIcon->set_sprite(icons->ShipTypeIcon(ship->typeId));
        name =
            String::Concat(name, String::FromUTF8(kTypeSeparator), Texts::Localize(Texts::ShipTypeTerm(ship->typeId)));
        if (healthBar != nullptr)
            healthBar->set_fillAmount(ship->maxHealth > 0 ? float(ship->health) / float(ship->maxHealth) : 0.0f);
    }
    else if (typeIcon != nullptr && icons != nullptr)
        typeIcon->set_sprite(icons->UnitKindIcon(ship->kind));
    if (nameText != nullptr)
        nameText->set_text(name);
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const bool known = state->players != nullptr && ship->owner >= 0 && ship->owner < state->players->get_Count();
    if (teamIcon != nullptr && icons != nullptr && known)
        teamIcon->set_sprite(icons->TeamIcon(state->players->get_Item(ship->owner)->side));
    // Fixed defences (kind 3) and the special unit (kind 5) are nobody's to command.
    const bool own = ship->owner == state->currentPlayerIndex && ship->kind != 5 && ship->kind != 3;
    if (!own && ownMark != nullptr)
        ownMark->get_gameObject()->SetActive(false);
}

void UnitListEntry::OnClick()
{
    if (Ref<CampaignMapController> map = CampaignMapController::get_Instance())
        map->ToggleShipSelection(slotIndex);
}

void UnitListEntry::OnToggle()
{
    Ref<MainSceneController> screen = MainSceneController::get_Instance();
    if (screen == nullptr)
        return;
    const bool open = screen->shipDetailsPanel != nullptr && screen->shipDetailsPanel->get_activeSelf();
    if (open && screen->shipDetailsIndex == slotIndex)
    {
        screen->ShowShipDetails(false, slotIndex, panelFlag);
        if (background != nullptr)
            background->set_color(normalColour);
        return;
    }
    if (open)
    {
        // Another row's details are up: close them and give every row its own colour back.
        screen->ShowShipDetails(false, screen->shipDetailsIndex, panelFlag);
        auto entries = QuellinEngine::Object::FindObjectsOfType<UnitListEntry>();
        for (int32_t i = 0; entries != nullptr && i < entries->get_Length(); ++i)
            if (Ref<UnitListEntry> other = (*entries)[i]; other->background != nullptr)
                other->background->set_color(other->normalColour);
    }
    screen->ShowShipDetails(true, slotIndex, panelFlag);
    if (background != nullptr)
        background->set_color(highlightColour);
}
} // namespace Game

SCRIPT_REFLECT(Game::UnitListEntry, "Game", SCRIPT_FIELD(nameText), SCRIPT_FIELD(teamIcon), SCRIPT_FIELD(typeIcon),
               SCRIPT_FIELD(healthBar), SCRIPT_FIELD(turnFlagMark), SCRIPT_FIELD(selectableMark), SCRIPT_FIELD(ownMark),
               SCRIPT_FIELD(background), SCRIPT_FIELD(highlightColour), SCRIPT_FIELD(normalColour),
               SCRIPT_FIELD(slotIndex), SCRIPT_FIELD(panelFlag), SCRIPT_FIELD(data, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD(Setup), SCRIPT_METHOD(OnClick), SCRIPT_METHOD(OnToggle));

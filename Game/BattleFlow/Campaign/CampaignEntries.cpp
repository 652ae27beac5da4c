#include "Game/BattleFlow/Campaign/CampaignEntries.h"

#include <string>

#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/CampaignTexts.h"
#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/BattleFlow/Campaign/Territory.h"
#include "Game/BattleUnits/Campaign/HighlightRenderer.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
using System::String;
namespace Texts = CampaignTexts;

Ref<String> Number(int64_t value)
{
    return String::FromUTF8(std::to_string(value));
}

template<class T>
Ref<T> Child(QuellinEngine::Component* owner, const char16_t* name)
{
    Ref<QuellinEngine::Transform> child = owner->get_transform()->Find(String::FromUTF16(name));
    return child != nullptr ? child->GetComponent<T>() : nullptr;
}

void SetText(QuellinEngine::Component* owner, const char16_t* name, Ref<String> text)
{
    if (Ref<QuellinEngine::UI::Text> label = Child<QuellinEngine::UI::Text>(owner, name))
        label->set_text(text);
}

Ref<String> TextOf(QuellinEngine::Component* owner, const char16_t* name)
{
    Ref<QuellinEngine::UI::Text> label = Child<QuellinEngine::UI::Text>(owner, name);
    return label != nullptr && label->get_text() != nullptr ? label->get_text() : String::Empty();
}

Ref<QuellinEngine::Sprite> FlagOf(int32_t faction)
{
    Ref<IconLibrary> icons = QuellinEngine::Object::FindObjectOfType<IconLibrary>();
    return icons != nullptr ? icons->TeamIcon(faction) : nullptr;
}
} // namespace

// ---- UnitInfoPanel ----

void UnitInfoPanel::Bind(Ref<Territory> target)
{
    if (target == nullptr || target->data == nullptr)
        return;
    territory = target;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    SetText(this, u"Name", Texts::Localize(target->data->TermName()));
    SetText(this, u"Id", Number(target->data->id));
    SetText(this, u"Ships", Number(target->ships != nullptr ? target->ships->get_Count() : 0));
    const int32_t owner = target->data->owner;
    const int32_t faction =
        owner >= 0 && owner < state->players->get_Count() ? state->players->get_Item(owner)->faction : 0;
    SetText(this, u"Flag", Texts::FactionName(faction));
    if (Ref<QuellinEngine::UI::Image> flag = Child<QuellinEngine::UI::Image>(this, u"Flag"))
        flag->set_sprite(FlagOf(faction));
}

Ref<String> UnitInfoPanel::GroupTitleTerm(int32_t termNumber)
{
    Ref<String> gameType = AppBootstrap::get_Instance()->GetCampaignResourceName();
    return String::Concat(gameType != nullptr ? gameType->ToLowerInvariant() : String::Empty(), "_"_s,
                          Number(termNumber));
}

void UnitInfoPanel::Bind(Ref<HighlightRenderer> target)
{
    if (target == nullptr || target->group == nullptr)
        return;
    group = target->group;
    marker = target;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const int32_t team = group->teamIndex;
    if (teamIcon != nullptr && state->players != nullptr && team >= 0 && team < state->players->get_Count())
        teamIcon->set_sprite(FlagOf(state->players->get_Item(team)->side));
    if (titleText != nullptr)
        titleText->set_text(Texts::Localize(GroupTitleTerm(group->termNumber)));
    if (numberText != nullptr)
        numberText->set_text(Number(group->shownNumber));
    const int32_t count = target->units != nullptr ? target->units->get_Count() : 0;
    if (unitCountText != nullptr)
    {
        unitCountText->set_enabled(count > 0);
        if (count > 0)
            unitCountText->set_text(Number(count));
    }
    if (unitCountMark != nullptr)
        unitCountMark->set_enabled(count > 0);
    if (flagMark != nullptr)
        flagMark->set_enabled(group->flag);
    bool special = false;
    for (int32_t i = 0; target->items != nullptr && i < target->items->get_Count() && !special; ++i)
        special = target->items->get_Item(i) != nullptr && target->items->get_Item(i)->kind == 5;
    if (specialMark != nullptr)
        specialMark->set_enabled(special);
}

void UnitInfoPanel::OnClick()
{
    if (marker == nullptr)
        return;
    if (Ref<MainSceneController> screen = MainSceneController::get_Instance())
        screen->SelectUnit(marker->get_gameObject());
}

Ref<String> UnitInfoPanel::Describe()
{
    Ref<String> flag =
        territory != nullptr && territory->data != nullptr
            ? Texts::FactionName(AppBootstrap::get_Instance()->players->get_Item(territory->data->owner)->faction)
            : String::Empty();
    return String::Concat(String::Concat(TextOf(this, u"Name"), "|"_s, flag),
                          String::Concat("|"_s, TextOf(this, u"Id"), "|"_s), TextOf(this, u"Ships"));
}

// ---- FleetRow ----

void FleetRow::Bind(Ref<ShipData> target)
{
    unit = target;
    if (target == nullptr)
        return;
    SetText(this, u"Name", target->name != nullptr ? target->name : String::Empty());
    SetText(this, u"Type", Texts::Localize(Texts::ShipTypeTerm(target->kind == ShipData::kShip ? target->typeId : 0)));
    SetText(this, u"Health", String::Concat(Number(target->health), "/"_s, Number(target->maxHealth)));
    if (Ref<QuellinEngine::UI::Image> icon = Child<QuellinEngine::UI::Image>(this, u"Icon"))
        if (Ref<IconLibrary> icons = QuellinEngine::Object::FindObjectOfType<IconLibrary>())
            icon->set_sprite(target->kind == ShipData::kShip ? icons->ShipTypeIcon(target->typeId)
                                                             : icons->UnitKindIcon(target->kind));
}

// ---- MovementEntry ----

void MovementEntry::Setup(int32_t entryIndex, Ref<ShipData> entryUnit, bool isSelectable, bool isFromSource)
{
    index = entryIndex;
    unit = entryUnit;
    selectable = isSelectable;
    fromSource = isFromSource;
    if (graphic == nullptr)
        graphic = GetComponent<QuellinEngine::UI::Graphic>();
    if (graphic != nullptr)
        initialColour = graphic->get_color();
    if (entryUnit == nullptr)
        return;
    SetText(this, u"Name", entryUnit->name != nullptr ? entryUnit->name : String::Empty());
    SetText(this, u"Type",
            Texts::Localize(Texts::ShipTypeTerm(entryUnit->kind == ShipData::kShip ? entryUnit->typeId : 0)));
}

void MovementEntry::Tap()
{
    if (selectable)
    {
        if (Ref<CampaignMapController> map = CampaignMapController::get_Instance())
            map->ToggleShipSelection(index);
    }
    else if (Ref<MainSceneController> screen = MainSceneController::get_Instance())
        screen->ShowShipDetails(true, index, fromSource);
}

void MovementEntry::ReceivePointerClick(Ref<QuellinEngine::EventSystems::PointerEventInfo>)
{
    Tap();
}
} // namespace Game

SCRIPT_REFLECT(Game::UnitInfoPanel, "Game", SCRIPT_FIELD(territory, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(titleText),
               SCRIPT_FIELD(teamIcon), SCRIPT_FIELD(numberText), SCRIPT_FIELD(unitCountText),
               SCRIPT_FIELD(unitCountMark), SCRIPT_FIELD(flagMark), SCRIPT_FIELD(specialMark),
               SCRIPT_FIELD(group, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(marker, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD_SIG(Bind, void(scriptrt::Ref<Game::Territory>)),
               SCRIPT_METHOD_SIG(Bind, void(scriptrt::Ref<Game::HighlightRenderer>)), SCRIPT_METHOD(OnClick),
               SCRIPT_METHOD(GroupTitleTerm), SCRIPT_METHOD(Describe));
SCRIPT_REFLECT(Game::FleetRow, "Game", SCRIPT_FIELD(unit, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Bind));
SCRIPT_REFLECT(Game::MovementEntry, "Game", SCRIPT_FIELD(index), SCRIPT_FIELD(unit, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(selectable), SCRIPT_FIELD(fromSource), SCRIPT_FIELD(graphic), SCRIPT_FIELD(initialColour),
               SCRIPT_METHOD(Setup), SCRIPT_METHOD(Tap),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver));

#include "Game/AppFlow/SaveSlotPanels.h"

#include <string>

#include "Game/AppFlow/LevelSetupPanel.h"
#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/DataBinding/BindingContext.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using System::String;
namespace Saves = GameNames::State::Saves;
template<class T>
using List = System::Collections::Generic::List<T>;

namespace
{
Ref<String> Text16(std::u16string_view text)
{
    return String::FromUTF16(text);
}

Ref<String> Number(int32_t value)
{
    return String::FromUTF8(std::to_string(value));
}
} // namespace

// ---- [SavedGameEntry] ----

void SavedGameEntry::Bind(Ref<SaveGameRecord> save, Ref<GameSetupModel> battle)
{
    record = save;
    setup = battle;
    if (save != nullptr)
    {
        SetFilled(!save->isEmpty);
        if (save->isEmpty)
            return;
        if (roundText != nullptr)
            roundText->set_text(String::Concat(Text16(Saves::TurnPrefix), Number(save->get_DisplayTurn())));
        if (detailText != nullptr)
            detailText->set_text(save->GetTimeSinceSaved());
        SetIcon(save->firstPlayerFaction);
        return;
    }
    if (battle == nullptr)
    {
        SetFilled(false);
        return;
    }
    SetFilled(!battle->IsFinished);
    if (battle->IsFinished)
        return;
    if (roundText != nullptr)
        roundText->set_text(String::Concat(Text16(Saves::RoundPrefix), Number(battle->get_DisplayRound())));
    if (detailText != nullptr)
        detailText->set_text(BattleDetail(battle));
    SetIcon(battle->FirstPlayerFaction);
}

Ref<String> SavedGameEntry::BattleDetail(Ref<GameSetupModel> battle)
{
    if (String::Equals(battle->SceneName, AppBootstrap::PlatformText2(false)))
        return String::Concat(Text16(Saves::CampaignDetailPrefix), battle->GetTimeSinceSaved());
    Ref<String> name;
    if (Ref<MapRow> level = OnlineFlowController::FindLevel(battle->SceneName))
        name = MenuTerms::Translate(LevelEntry::Term(level, Text16(GameNames::State::Menu::TermSeparator)));
    else
    {
        QuellinEngine::Debug::LogWarning(
            String::Concat("A resumable battle names a scene the level table does not know: "_s, battle->SceneName));
        name = battle->SceneName;
    }
    return String::Concat(name, Text16(Saves::DetailSeparator), battle->GetTimeSinceSaved());
}

void SavedGameEntry::SetFilled(bool filled)
{
    if (emptyObject != nullptr)
        emptyObject->SetActive(!filled);
    if (filledObject != nullptr)
        filledObject->SetActive(filled);
}

void SavedGameEntry::SetIcon(int32_t faction)
{
    if (icon == nullptr)
        return;
    // An image without a sprite draws as a plain white square: a faction without an icon shows none.
    Ref<QuellinEngine::Sprite> sprite;
    if (factionIcons != nullptr && faction >= 0 && faction < factionIcons->get_Length())
        sprite = (*factionIcons)[faction];
    icon->set_sprite(sprite);
    icon->set_enabled(sprite != nullptr);
}

void SavedGameEntry::Tap()
{
    Ref<OnlineFlowController> flow = OnlineFlowController::get_Instance();
    if (record != nullptr)
        flow->SelectSaveSlot(record, setup);
    else
        flow->SelectVersusSlot(setup);
}

// ---- [SaveEntryList] ----

Ref<SavedGameEntry> SaveEntryList::Add(Ref<Objects> entries, Ref<GameObject> prefab,
                                       Ref<QuellinEngine::Transform> container)
{
    Ref<GameObject> object = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(prefab, container, false));
    object->SetActive(true);
    entries->Add(object);
    return object->GetComponent<SavedGameEntry>();
}

void SaveEntryList::Clear(Ref<Objects> entries)
{
    if (entries == nullptr)
        return;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (Ref<GameObject> entry = entries->get_Item(i))
            QuellinEngine::Object::Destroy(entry);
    entries->Clear();
}

// ---- [SaveSlotListPanel] ----

void SaveSlotListPanel::ctor()
{
    screenCode = 4;
    entries = SaveEntryList::Objects::New();
}

void SaveSlotListPanel::SetVisible(bool visible, int32_t code)
{
    MenuScreenPanel::SetVisible(visible, code);
    if (!visible)
    {
        SaveEntryList::Clear(entries);
        return;
    }
    Populate();
    if (titleText != nullptr)
        titleText->set_text(
            MenuTerms::Translate(code == 5 ? MenuTerms::SlotsLoadTitle() : MenuTerms::SlotsStartTitle()));
}

void SaveSlotListPanel::Populate()
{
    entries = SaveEntryList::Objects::New();
    Ref<ISaveSlotService> slots = ServiceContainer::Resolve<ISaveSlotService>();
    Ref<IBattleSaveService> battles = ServiceContainer::Resolve<IBattleSaveService>();
    Ref<List<Ref<SaveGameRecord>>> saves = slots == nullptr ? nullptr : slots->get_Slots();
    Ref<IBattleSaveService::SlotList> campaign = battles == nullptr ? nullptr : battles->get_CampaignSlots();
    if (saves == nullptr)
    {
        QuellinEngine::Debug::LogWarning("The save-slot list has no save-slot service to show"_s);
        return;
    }
    for (int32_t i = 0; i < saves->get_Count(); ++i)
    {
        Ref<GameSetupModel> battle =
            campaign != nullptr && campaign->get_Count() > i ? campaign->get_Item(i) : Ref<GameSetupModel>();
        if (Ref<SavedGameEntry> entry = SaveEntryList::Add(entries, entryTemplate, entryContainer))
            entry->Bind(saves->get_Item(i), battle);
    }
}

void SaveSlotListPanel::Back()
{
    MenuNavigator::get_Instance()->Back();
}

// ---- [SetupListPanel] ----

void SetupListPanel::ctor()
{
    screenCode = 13;
    entries = SaveEntryList::Objects::New();
}

void SetupListPanel::SetVisible(bool visible, int32_t code)
{
    MenuScreenPanel::SetVisible(visible, code);
    Show(visible);
}

void SetupListPanel::Show(bool on)
{
    if (Ref<GameObject> target = Root())
        target->SetActive(on);
    if (!on)
    {
        SaveEntryList::Clear(entries);
        return;
    }
    entries = SaveEntryList::Objects::New();
    Ref<IBattleSaveService> battles = ServiceContainer::Resolve<IBattleSaveService>();
    if (battles == nullptr)
        QuellinEngine::Debug::LogWarning("The versus list has no battle save service to show"_s);
    else
        for (int32_t i = 0; i < battles->get_VersusSlots()->get_Count(); ++i)
            if (Ref<SavedGameEntry> entry = SaveEntryList::Add(entries, entryPrefab, entryContainer))
                entry->Bind(nullptr, battles->get_VersusSlots()->get_Item(i));
    if (titleText != nullptr)
        titleText->set_text(MenuTerms::Translate(MenuTerms::VersusSlotsTitle()));
}

void SetupListPanel::Back()
{
    MenuNavigator::get_Instance()->Back();
}

// ---- [SaveSlotMenu] ----

Ref<SaveGameRecord> SaveSlotChoice::Record()
{
    Ref<BindingContext> context = GetComponent<BindingContext>();
    return context != nullptr ? scriptrt::As<SaveGameRecord>(context->Model) : nullptr;
}

void SaveSlotChoice::Start()
{
    if (Ref<SavedGameEntry> entry = GetComponent<SavedGameEntry>())
        entry->Bind(Record(), nullptr);
}

void SaveSlotChoice::Choose()
{
    Ref<SaveSlotMenu> menu = GetComponentInParent<SaveSlotMenu>();
    if (menu == nullptr)
    {
        QuellinEngine::Debug::LogError("A save-slot entry outside a save-slot menu"_s);
        return;
    }
    menu->ChooseSlot(Record());
}

void SaveSlotMenu::set_IsLoadMode(bool value)
{
    if (isLoadMode == value)
        return;
    isLoadMode = value;
    OnPropertyChanged("IsLoadMode"_s, scriptrt::Box(value));
}

void SaveSlotMenu::set_Slots(Ref<SaveList> value)
{
    if (slots == value)
        return;
    slots = value;
    OnPropertyChanged("Slots"_s, value);
}

void SaveSlotMenu::OnShow()
{
    RefreshSlots();
}

void SaveSlotMenu::RefreshSlots()
{
    // A menu placed in a scene is not injected when it wakes before the services do: it finds
    // them when it is shown.
    if (SlotService == nullptr)
        SlotService = ServiceContainer::Resolve<ISaveSlotService>();
    if (BattleSaves == nullptr)
        BattleSaves = ServiceContainer::Resolve<IBattleSaveService>();
    set_Slots(SlotService == nullptr ? nullptr : SlotService->get_Slots());
    SetupSlots = BattleSaves == nullptr ? nullptr : BattleSaves->get_CampaignSlots();
    ChosenSlot = nullptr;
}

void SaveSlotMenu::ChooseSlot(Ref<SaveGameRecord> slot)
{
    ChosenSlot = slot;
    ChosenSetup =
        slot != nullptr && SetupSlots != nullptr && slot->slotIndex >= 0 && slot->slotIndex < SetupSlots->get_Count()
            ? SetupSlots->get_Item(slot->slotIndex)
            : nullptr;
    Close();
}
} // namespace Game

SCRIPT_REFLECT(Game::SavedGameEntry, "Game", SCRIPT_FIELD(emptyObject), SCRIPT_FIELD(filledObject),
               SCRIPT_FIELD(roundText), SCRIPT_FIELD(detailText), SCRIPT_FIELD(icon), SCRIPT_FIELD(factionIcons),
               SCRIPT_FIELD(record, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(setup, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD(Bind), SCRIPT_METHOD(Tap));
SCRIPT_REFLECT(Game::SaveEntryList, "Game");
SCRIPT_REFLECT(Game::SaveSlotListPanel, "Game", SCRIPT_FIELD(entryTemplate), SCRIPT_FIELD(entryContainer),
               SCRIPT_FIELD(titleText), SCRIPT_FIELD(entries, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Populate),
               SCRIPT_METHOD(Back));
SCRIPT_REFLECT(Game::SetupListPanel, "Game", SCRIPT_FIELD(entryPrefab), SCRIPT_FIELD(entryContainer),
               SCRIPT_FIELD(titleText), SCRIPT_FIELD(entries, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Show),
               SCRIPT_METHOD(Back));
SCRIPT_REFLECT(Game::SaveSlotChoice, "Game", SCRIPT_METHOD(Start), SCRIPT_METHOD(Choose), SCRIPT_METHOD(Record));
SCRIPT_REFLECT(Game::SaveSlotMenu, "Game", SCRIPT_FIELD(SlotService, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_FIELD(BattleSaves, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_FIELD(SetupSlots, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(ChosenSlot, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(ChosenSetup, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(isLoadMode),
               SCRIPT_PRIVATE_FIELD(slots, SCRIPT_NONSERIALIZED), SCRIPT_PROPERTY(IsLoadMode), SCRIPT_PROPERTY(Slots),
               SCRIPT_METHOD(OnShow), SCRIPT_METHOD(RefreshSlots), SCRIPT_METHOD(ChooseSlot));

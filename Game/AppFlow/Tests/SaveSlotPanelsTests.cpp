// The save-slot menus on the small menu: the versus slot a new battle takes, resuming a battle
// and continuing or starting a campaign from a slot (empty slots refused with the pop-up), the
// entries' looks, the campaign slot list with its two titles and the versus list rebuilt on every
// show, and the slot menu's choice.
#include <string>

#include <gtest/gtest.h>

#include "Game/AppFlow/LevelSetupPanel.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/SaveSlotPanels.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/DataBinding/BindingContext.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/DataBinding/ViewBindings.h"
#include "Generated/GameTables.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace MenuTest;
using Game::GameSetupModel;
using Game::SavedGameEntry;
using Game::SaveGameRecord;
using QuellinEngine::GameObject;
using System::DateTime;
using System::TimeSpan;
using SlotList = Game::IBattleSaveService::SlotList;

void ClearSaveKeys()
{
    for (const char* prefix : {"SaveSlot", "SaveSlotBackup", "CampaignBattle", "VersusBattle"})
        for (int i = 0; i < 10; ++i)
            QuellinEngine::PlayerPrefs::DeleteKey(System::String::FromUTF8(prefix + std::to_string(i)));
    QuellinEngine::PlayerPrefs::DeleteKey("SavedGames"_s);
    QuellinEngine::PlayerPrefs::DeleteKey("SaveSlotBackup"_s);
}

Ref<GameSetupModel> Battle(int32_t slot, double secondsAgo, const char* scene = "OpenSea")
{
    Ref<GameSetupModel> battle = GameSetupModel::Empty(slot);
    battle->IsFinished = false;
    battle->SavedAt = DateTime::get_UtcNow().Subtract(TimeSpan::FromSeconds(secondsAgo));
    battle->SceneName = System::String::FromUTF8(scene);
    battle->Round = 3;
    battle->FirstPlayerFaction = 1;
    return battle;
}

Ref<QuellinEngine::Sprite> MakeFlag()
{
    Ref<QuellinEngine::Texture2D> texture = QuellinEngine::Texture2D::New(8, 8);
    SpriteCreationSettings settings;
    settings.rect = Rectf(0, 0, 8, 8);
    settings.pixelsPerUnit = 100;
    settings.meshType = kSpriteMeshFullRect;
    ::Sprite* native = CreateSprite(*static_cast<::Texture2D*>(texture->GetCachedPtr()), settings, "flag");
    return scriptrt::Cast<QuellinEngine::Sprite>(
        Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(native))));
}

class SaveSlotPanelsTest : public MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        ClearSaveKeys();
        holder = GameObject::New("Saves"_s);
        slots = holder->AddComponent<Game::SaveSlotService>();
        battles = holder->AddComponent<Game::BattleSaveService>();
        prefab = GameObject::New("EntryPrefab"_s);
        Ref<SavedGameEntry> entry = prefab->AddComponent<SavedGameEntry>();
        entry->emptyObject = GameObject::New("Empty"_s);
        entry->emptyObject->get_transform()->SetParent(prefab->get_transform(), false);
        entry->filledObject = GameObject::New("Filled"_s);
        entry->filledObject->get_transform()->SetParent(prefab->get_transform(), false);
        entry->roundText = NewText("Round", entry->filledObject);
        entry->detailText = NewText("Detail", entry->filledObject);
        container = GameObject::New("Entries"_s);
    }

    void TearDown() override
    {
        for (Ref<GameObject> object : {holder, prefab, container})
            QuellinEngine::Object::DestroyImmediate(object);
        holder = prefab = container = nullptr;
        slots = nullptr;
        battles = nullptr;
        state->gameSetup = nullptr;
        state->currentSave = nullptr;
        state->resumeFromSetup = false;
        ClearSaveKeys();
        MenuScene::TearDown();
    }

    static Ref<SavedGameEntry> EntryAt(const Ref<Game::SaveEntryList::Objects>& entries, int32_t i)
    {
        return entries->get_Item(i)->GetComponent<SavedGameEntry>();
    }
    int32_t PopupCount() { return popup->entries != nullptr ? popup->entries->get_Count() : 0; }

    static inline Ref<GameObject> holder, prefab, container;
    static inline Ref<Game::SaveSlotService> slots;
    static inline Ref<Game::BattleSaveService> battles;
};

TEST_F(SaveSlotPanelsTest, ANewBattleTakesTheFirstEmptyVersusSlotElseTheOldest)
{
    struct Case
    {
        const char* name;
        double ago[3]; // seconds before now; negative: in the future; 0: finished
        int32_t chosen;
    } cases[] = {
        {"t1 < t2 < t3, none finished", {30, 20, 10}, 0},
        {"the second finished", {30, 0, 10}, 1},
        {"the oldest last", {10, 20, 30}, 2},
        {"equal times: the first of them", {10, 30, 30}, 1},
        {"none before now", {-10, -20, -30}, 0},
    };
    const DateTime now = DateTime::get_UtcNow();
    for (const Case& c : cases)
    {
        Ref<SlotList> row = SlotList::New();
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<GameSetupModel> slot = Battle(i, c.ago[i]);
            slot->SavedAt = now.Subtract(TimeSpan::FromSeconds(c.ago[i]));
            slot->IsFinished = c.ago[i] == 0;
            row->Add(slot);
        }
        EXPECT_EQ(Game::OnlineFlowController::ChooseSlot(row, now)->SlotIndex, c.chosen) << c.name;
    }
    battles->VersusSlots->set_Item(0, Battle(0, 60));
    flow->SetUpGame(1, false);
    Ref<GameSetupModel> chosen = GameSetupModel::Current();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->SlotIndex, 1);
    EXPECT_TRUE(chosen->IsFinished);
    flow->SetUpGame(2, false);
    EXPECT_EQ(state->gameSetup, nullptr);
}

TEST_F(SaveSlotPanelsTest, WithoutABattleSaveServiceABattleAgainstTheComputerIsNotSaved)
{
    QuellinEngine::Object::DestroyImmediate(battles);
    battles = nullptr;
    LogRecorder log;
    flow->SetUpGame(1, false);
    EXPECT_EQ(state->gameSetup, nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "No battle save service"), 1u);
}

TEST_F(SaveSlotPanelsTest, AVersusSlotResumesItsBattleAndAnEmptyOneIsRefused)
{
    state->gameMode = 1;
    LogRecorder log;
    flow->SelectVersusSlot(battles->VersusSlots->get_Item(2));
    Frame();
    EXPECT_EQ(PopupCount(), 1);
    EXPECT_FALSE(state->resumeFromSetup);
    Ref<GameSetupModel> battle = Battle(2, 90);
    battles->VersusSlots->set_Item(2, battle);
    flow->SelectVersusSlot(battle);
    Frame();
    EXPECT_TRUE(state->resumeFromSetup);
    EXPECT_EQ(GameSetupModel::Current(), battle);
    EXPECT_EQ(log.Count(kLogTypeLog, "[menu] load OpenSea"), 1u);
}

TEST_F(SaveSlotPanelsTest, ACampaignSlotContinuesOnTheMapOrStartsANewCampaign)
{
    state->gameMode = 0;
    navigator->ShowScreen(5, false);
    Ref<SaveGameRecord> empty = slots->slots->get_Item(0);
    flow->SelectSaveSlot(empty, battles->CampaignSlots->get_Item(0));
    EXPECT_EQ(PopupCount(), 1);
    EXPECT_EQ(state->currentSave, nullptr);

    Ref<SaveGameRecord> save = slots->slots->get_Item(1);
    save->FillFromGame();
    save->turnNumber = 4;
    LogRecorder log;
    flow->SelectSaveSlot(save, battles->CampaignSlots->get_Item(1)); // no battle in progress
    Frame();
    EXPECT_EQ(Game::SaveGameHelper::CurrentSave(), save);
    EXPECT_EQ(state->turnNumber, 4);
    EXPECT_FALSE(state->resumeFromSetup);
    EXPECT_EQ(log.Count(kLogTypeLog, "[menu] load " + Utf8(Game::AppBootstrap::GetPlatformText2())), 1u);

    navigator->ShowScreen(4, false);
    Ref<GameSetupModel> old = Battle(3, 10);
    flow->SelectSaveSlot(slots->slots->get_Item(3), old);
    Frame();
    EXPECT_TRUE(old->IsFinished);
    EXPECT_EQ(log.Count(kLogTypeLog, "[menu] load " + Utf8(state->GetCampaignResourceName())), 1u);
}

TEST_F(SaveSlotPanelsTest, EntriesShowTheirSlotOrTheEmptyLook)
{
    Ref<SavedGameEntry> entry =
        scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(prefab))->GetComponent<SavedGameEntry>();
    Ref<GameSetupModel> finished = Battle(0, 10);
    finished->IsFinished = true;
    entry->Bind(nullptr, finished);
    EXPECT_TRUE(entry->emptyObject->get_activeSelf());
    EXPECT_FALSE(entry->filledObject->get_activeSelf());

    entry->Bind(nullptr, Battle(1, 90));
    EXPECT_FALSE(entry->emptyObject->get_activeSelf());
    EXPECT_EQ(TextOf(entry->roundText), "Round 4");
    const std::string level = Utf8(
        Game::MenuTerms::Translate(Game::LevelEntry::Term(Game::OnlineFlowController::FindLevel("OpenSea"_s), "_"_s)));
    EXPECT_EQ(TextOf(entry->detailText), level + " - 2 minutes ago");

    LogRecorder log;
    entry->Bind(nullptr, Battle(1, 10, "NoSuchSea"));
    EXPECT_EQ(TextOf(entry->detailText), "NoSuchSea - just now");
    EXPECT_EQ(log.Count(kLogTypeWarning, "NoSuchSea"), 1u);

    Ref<SaveGameRecord> save = SaveGameRecord::Empty(2);
    save->isEmpty = false;
    save->turnNumber = 0;
    Ref<GameSetupModel> battle = Battle(2, 10);
    entry->Bind(save, battle);
    EXPECT_EQ(TextOf(entry->roundText), "Turn 1");
    EXPECT_EQ(entry->setup, battle); // a tap on a campaign entry passes its battle too
    QuellinEngine::Object::DestroyImmediate(entry->get_gameObject());
}

// The filled entry shows the first player's flag; a faction without one shows no icon at all
// rather than the image's bare white square.
TEST_F(SaveSlotPanelsTest, AFilledEntryShowsTheFirstPlayersFlagOrNoIcon)
{
    Ref<SavedGameEntry> entry =
        scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(prefab))->GetComponent<SavedGameEntry>();
    entry->icon = entry->filledObject->AddComponent<QuellinEngine::UI::Image>();
    entry->factionIcons = scriptrt::Array<Ref<QuellinEngine::Sprite>>::New(3);
    (*entry->factionIcons)[1] = MakeFlag();
    (*entry->factionIcons)[2] = MakeFlag();
    struct Case
    {
        int32_t faction;
        int32_t flag; // the entry of factionIcons shown; -1: no icon
    } cases[] = {{1, 1}, {2, 2}, {0, -1}, {3, -1}, {-1, -1}, {1, 1}};
    for (const Case& c : cases)
    {
        Ref<GameSetupModel> battle = Battle(1, 10);
        battle->FirstPlayerFaction = c.faction;
        entry->Bind(nullptr, battle);
        const bool shown = c.flag >= 0;
        EXPECT_EQ(entry->icon->get_enabled(), shown) << "faction " << c.faction;
        EXPECT_EQ(entry->icon->get_sprite(), shown ? (*entry->factionIcons)[c.flag] : nullptr)
            << "faction " << c.faction;
    }
    Ref<SaveGameRecord> save = SaveGameRecord::Empty(2);
    save->isEmpty = false;
    save->firstPlayerFaction = 2;
    entry->Bind(save, Battle(2, 10));
    EXPECT_TRUE(entry->icon->get_enabled());
    EXPECT_EQ(entry->icon->get_sprite(), (*entry->factionIcons)[2]);
    QuellinEngine::Object::DestroyImmediate(entry->get_gameObject());
}

TEST_F(SaveSlotPanelsTest, TheCampaignSlotListPairsSlotsWithTheirBattlesUnderTwoTitles)
{
    Ref<Game::SaveSlotListPanel> panel = GameObject::New("SlotList"_s)->AddComponent<Game::SaveSlotListPanel>();
    panel->entryTemplate = prefab;
    panel->entryContainer = container->get_transform();
    panel->titleText = NewText("Title", nullptr);
    battles->CampaignSlots->RemoveRange(3, 2); // three campaign battles for five saves
    panel->SetVisible(true, 4);
    ASSERT_EQ(panel->entries->get_Count(), 5);
    EXPECT_EQ(EntryAt(panel->entries, 2)->setup, battles->CampaignSlots->get_Item(2));
    EXPECT_EQ(EntryAt(panel->entries, 3)->setup, nullptr);
    EXPECT_EQ(EntryAt(panel->entries, 4)->setup, nullptr);
    EXPECT_EQ(TextOf(panel->titleText), Utf8(Game::MenuTerms::Translate(Game::MenuTerms::SlotsStartTitle())));
    panel->SetVisible(false, 4);
    EXPECT_EQ(panel->entries->get_Count(), 0);
    panel->SetVisible(true, 5);
    EXPECT_EQ(TextOf(panel->titleText), Utf8(Game::MenuTerms::Translate(Game::MenuTerms::SlotsLoadTitle())));
    QuellinEngine::Object::DestroyImmediate(panel->titleText->get_gameObject());
    QuellinEngine::Object::DestroyImmediate(panel->get_gameObject());
}

TEST_F(SaveSlotPanelsTest, TheVersusListIsRebuiltOnEveryShowEmptySlotsIncluded)
{
    Ref<Game::SetupListPanel> panel = GameObject::New("VersusList"_s)->AddComponent<Game::SetupListPanel>();
    panel->entryPrefab = prefab;
    panel->entryContainer = container->get_transform();
    battles->VersusSlots->set_Item(3, Battle(3, 30));
    panel->SetVisible(true, 13);
    ASSERT_EQ(panel->entries->get_Count(), 5);
    EXPECT_TRUE(EntryAt(panel->entries, 0)->emptyObject->get_activeSelf());
    EXPECT_TRUE(EntryAt(panel->entries, 3)->filledObject->get_activeSelf());
    EXPECT_EQ(EntryAt(panel->entries, 3)->record, nullptr);
    panel->SetVisible(false, 13);
    EXPECT_EQ(panel->entries->get_Count(), 0);
    Frame(); // the destroyed entries go at the end of the frame
    EXPECT_EQ(container->get_transform()->get_childCount(), 0);
    panel->SetVisible(true, 13);
    EXPECT_EQ(panel->entries->get_Count(), 5);
    QuellinEngine::Object::DestroyImmediate(panel->get_gameObject());
}

TEST_F(SaveSlotPanelsTest, TheSlotMenuRefreshesAndChoosesTheBattleOfTheSameSlot)
{
    Ref<Game::SaveSlotMenu> menu = GameObject::New("SlotMenu"_s)->AddComponent<Game::SaveSlotMenu>();
    EXPECT_EQ(menu->SlotService, Ref<Game::ISaveSlotService>(slots));
    menu->RefreshSlots();
    EXPECT_EQ(menu->get_Slots(), slots->slots);
    menu->ChooseSlot(slots->slots->get_Item(3));
    EXPECT_EQ(menu->ChosenSetup, battles->CampaignSlots->get_Item(3));
    menu->RefreshSlots();
    EXPECT_EQ(menu->ChosenSlot, nullptr);
    QuellinEngine::Object::DestroyImmediate(menu->get_gameObject());
}

// The menu's bound list: an entry per slot showing its record; a tap on one hands that record
// (and the battle of its slot) to the menu above it; an entry outside a menu chooses nothing.
TEST_F(SaveSlotPanelsTest, TheSlotMenusBoundEntriesShowTheirRecordsAndATapChoosesOne)
{
    Ref<Game::SaveGameRecord> saved = slots->slots->get_Item(3);
    saved->isEmpty = false;
    saved->turnNumber = 6;
    prefab->AddComponent<Game::BindingContext>();
    prefab->AddComponent<Game::SaveSlotChoice>();
    prefab->SetActive(false);

    Ref<GameObject> root = GameObject::New("SlotMenu"_s);
    Ref<Game::SaveSlotMenu> menu = root->AddComponent<Game::SaveSlotMenu>();
    Ref<Game::BindingContext> context = root->AddComponent<Game::BindingContext>();
    context->Mode = Game::BindingContextMode::Instance;
    context->InstanceSource = menu;
    Ref<GameObject> list = GameObject::New("Slots"_s);
    list->get_transform()->SetParent(root->get_transform(), false);
    Ref<Game::ListBinding> binding = list->AddComponent<Game::ListBinding>();
    binding->set_PropertyName("Slots"_s);
    binding->EntryPrefab = prefab;
    Frame();
    menu->RefreshSlots();
    Frame();
    ASSERT_EQ(binding->get_Entries()->get_Count(), slots->slots->get_Count());
    Ref<GameObject> entry = binding->get_Entries()->get_Item(3);
    Ref<SavedGameEntry> shown = entry->GetComponent<SavedGameEntry>();
    EXPECT_EQ(shown->record, saved);
    EXPECT_NE(shown->roundText->get_text()->ToUTF8().find("7"), std::string::npos)
        << shown->roundText->get_text()->ToUTF8();
    EXPECT_EQ(binding->get_Entries()->get_Item(0)->GetComponent<SavedGameEntry>()->record, slots->slots->get_Item(0));

    entry->GetComponent<Game::SaveSlotChoice>()->Choose();
    EXPECT_EQ(menu->ChosenSlot, saved);
    EXPECT_EQ(menu->ChosenSetup, battles->CampaignSlots->get_Item(3));

    LogRecorder log;
    Ref<GameObject> stray = QuellinEngine::Object::Instantiate(prefab);
    stray->SetActive(true);
    stray->GetComponent<Game::BindingContext>()->SetModel(Ref<System::Object>(saved));
    stray->GetComponent<Game::SaveSlotChoice>()->Choose();
    EXPECT_EQ(log.Count(kLogTypeError, "A save-slot entry outside a save-slot menu"), 1u);
    QuellinEngine::Object::DestroyImmediate(stray);
    QuellinEngine::Object::DestroyImmediate(root);
}
} // namespace

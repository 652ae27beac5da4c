// The main menu's set-up flows run through their modal menus: the new campaign's starting money by
// map and difficulty, the quick battle with the level menu's scene, the custom battle with the fleet
// menu and the enemy-fleet question both ways, two players on one device, continue on an empty
// slot, and every flow ending quietly when its menu returns without a choice.
#include <gtest/gtest.h>

#include "Game/AppFlow/ViewMenus/Tests/ViewMenuFixture.h"
#include "Game/BattleFlow/GameSetupFlows.h"
#include "Game/BattleUnits/Fleet/FleetMenuController.h"
#include "Game/DataBinding/ConfirmRequest.h"
#include "Game/DataBinding/EventAggregator.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Delegate.h"

namespace
{
using Game::PlayerRecord;
using scriptrt::Ref;
using Strings = std::vector<std::string>;

class MnMainMenuFlowsTest : public ViewMenuTest::ViewMenuScene
{
public:
    using ViewMenuScene::FramesUntil;

protected:
    void SetUp() override
    {
        ViewMenuScene::SetUp();
        questions = nullptr;
        Game::EventAggregator::Subscribe(
            Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda([](Ref<System::Object> m) {
                if (questions == nullptr)
                    questions = System::Collections::Generic::List<Ref<Game::ConfirmRequest>>::New();
                questions->Add(scriptrt::Cast<Game::ConfirmRequest>(m));
            }))),
            scriptrt::typeof<Game::ConfirmRequest>(), listener);
        savedSave = state->currentSave;
        state->fleetSizeDivisor = 8;
    }
    void TearDown() override
    {
        state->currentSave = savedSave;
        state->gameSetup = nullptr;
        savedSave = nullptr;
        questions = nullptr;
        ViewMenuScene::TearDown();
    }
    static Ref<Game::SaveGameRecord> Slot(int32_t index, bool empty)
    {
        Ref<Game::SaveGameRecord> record = Game::SaveGameRecord::New();
        record->slotIndex = index;
        record->isEmpty = empty;
        return record;
    }
    static Ref<PlayerRecord> Player(int32_t index) { return state->players->get_Item(index); }
    // The fleet menu's builder: its ships bought by catalog index, then Done.
    bool BuildFleet(std::initializer_list<int32_t> catalog)
    {
        if (!FramesUntil([] { return fleetMenu->get_IsVisible(); }))
            return false;
        Ref<Game::FleetBuilder> builder = fleetMenu->Editor->builder;
        if (builder == nullptr)
            return false;
        for (int32_t index : catalog)
            builder->AddShip(index);
        fleetMenu->DoneCommand();
        return true;
    }

public:
    // Chooses the level menu's entry of `scene` once the menu is up.
    bool ChooseLevel(const char* scene)
    {
        if (!FramesUntil([] { return levelMenu->get_IsVisible(); }))
            return false;
        for (int32_t i = 0; i < levelMenu->get_Levels()->get_Length(); ++i)
            if ((*levelMenu->get_Levels())[i]->get_SceneName()->ToUTF8() == scene)
                levelMenu->SelectLevelAt(i);
        levelMenu->Close();
        return true;
    }

protected:
    static bool HasType(const Ref<PlayerRecord>& player, int32_t type)
    {
        for (int32_t i = 0; i < player->battleShips->get_Count(); ++i)
            if (player->battleShips->get_Item(i)->typeId == type)
                return true;
        return false;
    }
    static std::string LoadedScene() { return loader->sceneName != nullptr ? loader->sceneName->ToUTF8() : "<none>"; }

    static inline Ref<System::Collections::Generic::List<Ref<Game::ConfirmRequest>>> questions;
    static inline Ref<System::Object> savedSave;
};

TEST_F(MnMainMenuFlowsTest, ANewCampaignGivesTheComputerTheMapsMoneyScaledByDifficultyOnTheFirstTwoMaps)
{
    struct Case
    {
        int32_t map, faction, difficulty;
        int32_t humanFaction, humanMoney, computerFaction, computerMoney;
    };
    const Case cases[] = {
        {1, 3, 2, 3, 2400, 1, 2400}, // 2000 x 1.2
        {0, 1, 0, 1, 200, 3, 160},   // int(200 x 0.8)
        {2, 2, 0, 2, 200, 4, 250},
        {2, 2, 2, 2, 200, 4, 250},
        {3, 2, 1, 2, 2000, 4, 2200},
        // A nation of the other map pair is the one on its side of this map's pair: no side
        // starts without money.
        {0, 2, 1, 1, 200, 3, 240}, // 200 x 1.2
        {1, 4, 0, 3, 2400, 1, 1600},
        {2, 3, 0, 4, 250, 2, 200},
        {3, 1, 2, 2, 2000, 4, 2200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("map " + std::to_string(c.map) + " faction " + std::to_string(c.faction) + " difficulty " +
                     std::to_string(c.difficulty));
        menu->ChooseCampaignMap(c.map);
        menu->ChooseFaction(c.faction);
        menu->ChooseDifficulty(c.difficulty);
        menu->set_isStartingGame(false);
        menu->Play();
        ASSERT_TRUE(slotMenu->get_IsVisible());
        EXPECT_FALSE(slotMenu->get_IsLoadMode());
        EXPECT_TRUE(menu->get_IsLoading());
        Ref<Game::SaveGameRecord> slot = Slot(2, true);
        slotMenu->ChooseSlot(slot);
        ASSERT_TRUE(FramesUntil([] { return menu->get_isStartingGame(); }));
        EXPECT_FALSE(menu->get_IsLoading());
        EXPECT_TRUE(state->currentSave.object() == slot.object());
        EXPECT_EQ(state->gameMode, 0);
        EXPECT_EQ(state->difficulty, c.difficulty);
        EXPECT_EQ((*state->matchInfo->factions)[0], c.map < 2 ? 1 : 2);
        EXPECT_EQ((*state->matchInfo->factions)[1], c.map < 2 ? 3 : 4);
        ASSERT_EQ(state->players->get_Count(), 2);
        EXPECT_EQ(Player(0)->kind, PlayerRecord::kHuman);
        EXPECT_EQ(Player(0)->faction, c.humanFaction);
        EXPECT_EQ(Player(0)->money, c.humanMoney);
        EXPECT_EQ(Player(1)->kind, PlayerRecord::kComputer);
        EXPECT_EQ(Player(1)->faction, c.computerFaction);
        EXPECT_EQ(Player(1)->money, c.computerMoney);
        EXPECT_TRUE(state->territories == nullptr);
        Frame();
        Frame();
    }
}

TEST_F(MnMainMenuFlowsTest, TheQuickBattleUsesTheViewsChoicesAndLoadsTheLevelMenusScene)
{
    menu->OpenLevelSelector();
    ASSERT_TRUE(ChooseLevel("Narrows"));
    ASSERT_TRUE(FramesUntil([] { return !menu->get_IsLoading(); }));
    ASSERT_TRUE(menu->levelSelector.object() == levelMenu.object());
    menu->ShowQuickBattle();
    menu->ChooseDifficulty(2);
    menu->ChooseFaction(2);
    menu->Play();
    EXPECT_EQ(state->gameMode, 1);
    EXPECT_EQ(state->difficulty, 2);
    ASSERT_EQ(state->players->get_Count(), 2);
    EXPECT_EQ(Player(0)->faction, 2);
    EXPECT_EQ(Player(1)->faction, 4);
    for (int32_t p = 0; p < 2; ++p)
    {
        EXPECT_EQ(Player(p)->kind, p == 0 ? PlayerRecord::kHuman : PlayerRecord::kComputer);
        EXPECT_GT(Player(p)->battleShips->get_Count(), 0);
        EXPECT_FALSE(HasType(Player(p), 7));
    }
    EXPECT_TRUE(menu->get_isStartingGame());
    Frame();
    Frame();
    EXPECT_EQ(LoadedScene(), "Narrows");
}

// Play on the quick-battle page before any level was chosen (the level menu not opened yet, or
// cancelled) used to start nothing: it opens the level menu, and the battle starts on its choice.
TEST_F(MnMainMenuFlowsTest, TheQuickBattleWithNoLevelChosenAsksForOneAndStartsOnIt)
{
    levelMenu->set_SelectedLevel(nullptr);
    menu->ShowQuickBattle();
    menu->ChooseDifficulty(1);
    menu->ChooseFaction(3);
    menu->Play();
    ASSERT_TRUE(ChooseLevel("Harbour"));
    ASSERT_TRUE(FramesUntil([] { return menu->get_isStartingGame(); }));
    EXPECT_EQ(state->gameMode, 1);
    EXPECT_EQ(state->difficulty, 1);
    ASSERT_EQ(state->players->get_Count(), 2);
    EXPECT_EQ(Player(0)->faction, 3);
    Frame();
    Frame();
    EXPECT_EQ(LoadedScene(), "Harbour");
}

TEST_F(MnMainMenuFlowsTest, TheCustomBattleBuildsTheHumanFleetAndTheEnemyFleetByHandOrAtRandom)
{
    for (bool confirmed : {false, true})
    {
        SCOPED_TRACE(confirmed ? "enemy fleet by hand" : "random enemy fleet");
        loader->sceneName = nullptr;
        questions = nullptr;
        menu->ShowCustomBattle();
        menu->ChooseDifficulty(0);
        menu->Play();
        ASSERT_TRUE(ChooseLevel("Harbour"));
        ASSERT_TRUE(BuildFleet({0, 1}));
        EXPECT_EQ(fleetMenu->get_Budget(), 400);
        ASSERT_TRUE(FramesUntil([] { return questions != nullptr; }));
        EXPECT_EQ(fleetMenu->get_EditorMode(), 0);
        ASSERT_EQ(Player(0)->battleShips->get_Count(), 2);
        EXPECT_EQ(state->players->get_Count(), 1); // the enemy comes after the answer
        Ref<Game::ConfirmRequest> ask = questions->get_Item(0);
        EXPECT_EQ(ask->Title->ToUTF8(), "viewmenu_enemy_fleet_title");
        if (confirmed)
        {
            ask->Confirm();
            ASSERT_TRUE(FramesUntil([] { return fleetMenu->get_IsVisible(); }));
            EXPECT_EQ(fleetMenu->Editor->builder->nation, 3); // the second side's faction
            ASSERT_TRUE(BuildFleet({0}));
        }
        else
        {
            ask->Cancel();
        }
        ASSERT_TRUE(FramesUntil([] { return LoadedScene() == "Harbour"; }));
        EXPECT_EQ(state->gameMode, 1);
        EXPECT_EQ(state->difficulty, 0);
        ASSERT_EQ(state->players->get_Count(), 2);
        EXPECT_EQ(Player(0)->faction, 1);
        EXPECT_EQ(Player(1)->faction, 3);
        EXPECT_EQ(Player(1)->kind, PlayerRecord::kComputer);
        if (confirmed)
            EXPECT_EQ(Player(1)->battleShips->get_Count(), 1);
        else
        {
            EXPECT_GT(Player(1)->battleShips->get_Count(), 0);
            EXPECT_FALSE(HasType(Player(1), 7));
        }
    }
}

TEST_F(MnMainMenuFlowsTest, TwoPlayersEachBuildAFleetAfterAWarningThatNamesThem)
{
    menu->ShowHotSeat();
    menu->Play();
    ASSERT_TRUE(ChooseLevel("Narrows"));
    ASSERT_TRUE(BuildFleet({0}));
    ASSERT_TRUE(FramesUntil([] { return state->players->get_Count() == 2; }));
    ASSERT_TRUE(BuildFleet({0, 1}));
    ASSERT_TRUE(FramesUntil([] { return LoadedScene() == "Narrows"; }));
    EXPECT_EQ(TakeNotices(), (Strings{"2:viewmenu_player_one_chooses", "2:viewmenu_player_two_chooses"}));
    EXPECT_EQ(questions, nullptr);
    EXPECT_EQ(state->gameMode, 2);
    EXPECT_EQ(Player(0)->kind, PlayerRecord::kHuman);
    EXPECT_EQ(Player(1)->kind, PlayerRecord::kHuman);
    EXPECT_EQ(Player(0)->label->ToUTF8(), "viewmenu_player_one");
    EXPECT_EQ(Player(1)->label->ToUTF8(), "viewmenu_player_two");
    EXPECT_EQ(Player(0)->battleShips->get_Count(), 1);
    EXPECT_EQ(Player(1)->battleShips->get_Count(), 2);
}

TEST_F(MnMainMenuFlowsTest, ContinuingAnEmptySlotWarnsAndChangesNothing)
{
    const int32_t mode = state->gameMode = 1;
    menu->Continue();
    ASSERT_TRUE(slotMenu->get_IsVisible());
    EXPECT_TRUE(slotMenu->get_IsLoadMode());
    slotMenu->ChooseSlot(Slot(1, true));
    Frame();
    Frame();
    EXPECT_EQ(TakeNotices(), Strings{"2:viewmenu_empty_slot"});
    EXPECT_EQ(state->gameMode, mode);
    EXPECT_TRUE(state->currentSave.object() == savedSave.object());
    EXPECT_FALSE(menu->get_isStartingGame());
    EXPECT_FALSE(menu->get_IsLoading());
}

TEST_F(MnMainMenuFlowsTest, ContinuingASavedCampaignAppliesItAndLoadsTheCampaignScene)
{
    for (bool finishedBattle : {false, true})
    {
        SCOPED_TRACE(finishedBattle ? "with a finished battle" : "without a battle");
        Ref<Game::SaveGameRecord> record = Slot(3, false);
        record->version = state->version;
        record->campaignMapIndex = 2;
        record->difficulty = 2;
        record->players = scriptrt::Array<Ref<PlayerRecord>>::New(2);
        (*record->players)[0] = Game::GameSetupFlows::NewPlayer(0, PlayerRecord::kHuman, 2, 0, 900);
        (*record->players)[1] = Game::GameSetupFlows::NewPlayer(1, PlayerRecord::kComputer, 4, 1, 700);
        record->allShips = scriptrt::Array<Ref<Game::ShipData>>::New(0);
        state->resumeFromSetup = true;
        const size_t before = log.Count("view continue: CampaignMap");
        menu->Continue();
        slotMenu->ChosenSlot = record;
        slotMenu->ChosenSetup = nullptr;
        if (finishedBattle)
        {
            slotMenu->ChosenSetup = Game::GameSetupModel::Empty(3);
            slotMenu->ChosenSetup->IsFinished = true;
        }
        slotMenu->Close();
        ASSERT_TRUE(FramesUntil([] { return menu->get_isStartingGame(); }));
        Frame();
        Frame();
        EXPECT_TRUE(state->currentSave.object() == record.object());
        EXPECT_EQ(state->gameMode, 0);
        EXPECT_EQ(state->difficulty, 2);
        EXPECT_EQ(state->campaignMapIndex, 2);
        EXPECT_FALSE(state->resumeFromSetup);
        EXPECT_EQ((*state->matchInfo->factions)[0], 2);
        EXPECT_EQ((*state->matchInfo->factions)[1], 4);
        EXPECT_EQ(state->matchInfo->mode, 0);
        EXPECT_EQ(Player(0)->money, 900);
        EXPECT_EQ(log.Count("view continue: CampaignMap"), before + 1);
        menu->set_isStartingGame(false);
    }
}

TEST_F(MnMainMenuFlowsTest, EveryFlowEndsQuietlyWhenItsMenuReturnsNoChoice)
{
    struct Case
    {
        const char* name;
        void (*start)(Game::MnMainMenu*);
        void (*leave)(MnMainMenuFlowsTest*);
    };
    const Case cases[] = {
        {"new campaign, no slot",
         [](Game::MnMainMenu* m) {
             m->ShowCampaign();
             m->Play();
         },
         [](MnMainMenuFlowsTest*) { slotMenu->Close(); }},
        {"continue, no slot", [](Game::MnMainMenu* m) { m->Continue(); },
         [](MnMainMenuFlowsTest*) { slotMenu->Close(); }},
        {"quick battle, level menu cancelled",
         [](Game::MnMainMenu* m) {
             levelMenu->set_SelectedLevel(nullptr);
             m->ShowQuickBattle();
             m->Play();
         },
         [](MnMainMenuFlowsTest* t) {
             t->FramesUntil([] { return levelMenu->get_IsVisible(); });
             levelMenu->ClearAndClose();
         }},
        {"custom battle, no level",
         [](Game::MnMainMenu* m) {
             m->ShowCustomBattle();
             m->Play();
         },
         [](MnMainMenuFlowsTest* t) {
             t->FramesUntil([] { return levelMenu->get_IsVisible(); });
             levelMenu->ClearAndClose();
         }},
        {"two players, no level",
         [](Game::MnMainMenu* m) {
             m->ShowHotSeat();
             m->Play();
         },
         [](MnMainMenuFlowsTest* t) {
             t->FramesUntil([] { return levelMenu->get_IsVisible(); });
             levelMenu->ClearAndClose();
         }},
        {"custom battle, fleet menu left",
         [](Game::MnMainMenu* m) {
             m->ShowCustomBattle();
             m->Play();
         },
         [](MnMainMenuFlowsTest* t) {
             t->ChooseLevel("Harbour");
             t->FramesUntil([] { return fleetMenu->get_IsVisible(); });
             fleetMenu->Close();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state->gameMode = 3;
        loader->sceneName = nullptr;
        c.start(menu.get());
        c.leave(this);
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_FALSE(menu->get_isStartingGame());
        EXPECT_FALSE(menu->get_IsLoading());
        EXPECT_EQ(LoadedScene(), "<none>");
        if (std::string(c.name) != "custom battle, fleet menu left")
        {
            EXPECT_EQ(state->gameMode, 3);
        }
        EXPECT_EQ(TakeNotices(), Strings{});
    }
}
} // namespace

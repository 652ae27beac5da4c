// The resumable battles on the small battle scene: a record captured from the running battle and
// the central state, its two rows in the player preferences (fresh, unreadable, deleted, saved
// again), its application before a resumed battle loads (fleets rebuilt on another version, a
// damaged campaign slot refused), the battle manager's save at every turn start and the emptied
// slot at game over, and the console's save report and commands.
#include <string>

#include <gtest/gtest.h>

#include "Game/BattleFlow/SaveConsoleCommands.h"
#include "Game/BattleFlow/Tests/SaveTestSupport.h"
#include "Game/Foundation/JsonHelper.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace SaveTest;
using Game::GameSetupModel;
using Game::JsonHelper;
using scriptrt::Ref;

std::string Json(const Ref<System::Object>& value)
{
    return JsonHelper::ToJson(value)->ToUTF8();
}

class GameSetupModelTest : public SaveScene
{
protected:
    void SetUp() override
    {
        SaveScene::SetUp();
        AddUnit(0, 60, "Alpha");
        AddUnit(1, 50, "Bravo");
        manager->roundNumber = 3;
        manager->currentPlayer = 1;
        (*manager->scores)[0] = 40;
        (*manager->scores)[1] = 15;
    }
};
using BattleSaveServiceTest = GameSetupModelTest;

TEST_F(GameSetupModelTest, ACapturedBattleComesBackTheSameAfterWriteReadAndWrite)
{
    Ref<GameSetupModel> record = GameSetupModel::Empty(2);
    record->CaptureFromGame();
    EXPECT_FALSE(record->IsFinished);
    EXPECT_EQ(record->Round, 3);
    EXPECT_EQ(record->get_DisplayRound(), 4);
    EXPECT_EQ(record->CurrentPlayerIndex, 1);
    EXPECT_EQ(record->FirstPlayerFaction, 1);
    EXPECT_EQ(record->GameVersion, state->version);
    ASSERT_NE(record->BattleState2, nullptr);
    EXPECT_EQ(record->BattleState2->get_Count(), 2);
    EXPECT_EQ((*record->BattleState7)[0], 40);
    const std::string first = Json(record);
    Ref<GameSetupModel> back = JsonHelper::FromJson<GameSetupModel>(System::String::FromUTF8(first));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Json(back), first);
    EXPECT_EQ(back->SlotIndex, 2);
    EXPECT_EQ(back->GetTimeSinceSaved()->ToUTF8(), "just now");
}

TEST_F(GameSetupModelTest, ApplyingRebuildsTheFleetsOnlyForAnotherVersion)
{
    FillCampaign(3, 4);
    for (const bool otherVersion : {false, true})
    {
        Ref<GameSetupModel> record = GameSetupModel::Empty(0);
        record->CaptureFromGame();
        record->Difficulty = 2;
        if (otherVersion)
            record->GameVersion = state->version - 0.1f;
        Ref<Game::ShipData> stored = (*record->Players)[0]->battleShips->get_Item(0);
        EXPECT_TRUE(record->ApplyToGame());
        EXPECT_EQ(state->difficulty, 2);
        EXPECT_EQ(state->players->get_Item(1), (*record->Players)[1]);
        EXPECT_EQ(state->matchInfo, record->MatchInfo);
        EXPECT_EQ(state->players->get_Item(0)->battleShips->get_Item(0) != stored, otherVersion);
    }
}

TEST_F(GameSetupModelTest, ACampaignRecordOutsideTheMapIsNotResumed)
{
    FillCampaign(4, 2);
    state->gameMode = 0;
    state->set_SelectedLevel((*state->territories)[3]);
    Ref<GameSetupModel> record = GameSetupModel::Empty(1);
    record->CaptureFromGame();
    EXPECT_EQ(record->SelectedTerritoryId, 3);
    state->set_SelectedLevel(nullptr);
    EXPECT_TRUE(record->ApplyToGame());
    EXPECT_EQ(state->selectedLevel, (*state->territories)[3]);
    record->SelectedTerritoryId = 9; // a damaged slot
    LogRecorder log;
    EXPECT_FALSE(record->ApplyToGame());
    EXPECT_EQ(state->selectedLevel, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "not on the campaign map"), 1u);
}

TEST_F(BattleSaveServiceTest, RowsLoadEmptyUnreadableAndStoredSlots)
{
    Ref<GameSetupModel> stored = GameSetupModel::Empty(3);
    stored->CaptureFromGame();
    Store("VersusBattle3", Json(stored));
    Store("CampaignBattle1", "{\"SlotIndex\": 1, \"Round\": ");
    LogRecorder log;
    Ref<Game::BattleSaveService> service = NewBattleSaves();
    ASSERT_EQ(service->CampaignSlots->get_Count(), 5);
    ASSERT_EQ(service->VersusSlots->get_Count(), 5);
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(service->CampaignSlots->get_Item(i)->SlotIndex, i);
        EXPECT_TRUE(service->CampaignSlots->get_Item(i)->IsFinished);
        EXPECT_EQ(service->VersusSlots->get_Item(i)->IsFinished, i != 3) << i;
    }
    EXPECT_EQ(Json(service->VersusSlots->get_Item(3)), Json(stored));
    EXPECT_EQ(log.Count("CampaignBattle1 could not be read"), 1u);
    EXPECT_EQ(log.Count("Resumable battle read for slot 3"), 1u);
}

TEST_F(BattleSaveServiceTest, DeleteThenSaveRewritesAndDeleteAllEmptiesBothRows)
{
    Ref<Game::BattleSaveService> service = NewBattleSaves();
    service->VersusSlots->get_Item(0)->CaptureFromGame();
    service->Save();
    EXPECT_TRUE(Has("VersusBattle0"));
    EXPECT_TRUE(Has("CampaignBattle4")); // empty records are written too
    service->DeleteVersusSlot(0);
    EXPECT_FALSE(Has("VersusBattle0"));
    EXPECT_FALSE(service->VersusSlots->get_Item(0)->IsFinished);
    service->Save();
    EXPECT_TRUE(Has("VersusBattle0"));
    service->DeleteAll();
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(Has("VersusBattle" + std::to_string(i)));
        EXPECT_FALSE(Has("CampaignBattle" + std::to_string(i)));
        EXPECT_TRUE(service->VersusSlots->get_Item(i)->IsFinished);
    }
    EXPECT_EQ(service->CampaignSlots->get_Count(), 5);
}

TEST_F(BattleSaveServiceTest, EveryTurnStartSavesTheCurrentBattleAndGameOverEmptiesItsSlot)
{
    Ref<Game::BattleSaveService> service = NewBattleSaves();
    manager->BeginTurn();
    EXPECT_FALSE(Has("VersusBattle1")); // no resumable battle current: nothing saved
    Ref<GameSetupModel> current = service->VersusSlots->get_Item(1);
    state->gameSetup = current;
    manager->BeginTurn();
    ASSERT_TRUE(Has("VersusBattle1"));
    Ref<GameSetupModel> saved = JsonHelper::FromJson<GameSetupModel>(System::String::FromUTF8(Stored("VersusBattle1")));
    EXPECT_EQ(saved->Round, 3);
    EXPECT_EQ(saved->CurrentPlayerIndex, 1);
    EXPECT_FALSE(saved->IsFinished);
    state->gameMode = 1;
    manager->GameOver(0, false);
    EXPECT_TRUE(current->IsFinished);
    EXPECT_FALSE(Has("VersusBattle1"));
    // Leaving the ended battle (ReturnToMenu's save) does not bring the slot back.
    Game::BattleManager::SaveBattleRecord();
    EXPECT_TRUE(current->IsFinished);
    EXPECT_FALSE(Has("VersusBattle1"));
}

TEST_F(BattleSaveServiceTest, TheConsoleReportListsEveryStoredSlotAndDeleteSavesEmptiesTheRows)
{
    Store("SaveSlot1", "{\"slotIndex\":1}");
    Store("SavedGames", "[old]");
    Store("VersusBattle4", "{\"SlotIndex\":4}");
    Ref<CommandConsole::ConsoleLogEntry> entry = Game::AppBootstrap::BuildConsoleReport();
    EXPECT_EQ(entry->type, CommandConsole::ConsoleLogEntry::kReport);
    EXPECT_EQ(entry->title->ToUTF8(), "Saves");
    EXPECT_EQ(entry->text->ToUTF8(), "Stored save slots:\n"
                                     "0: \n1: {\"slotIndex\":1}\n2: \n3: \n4: \n"
                                     "Legacy save: [old]\n"
                                     "Campaign battles:\n"
                                     "0: \n1: \n2: \n3: \n4: \n"
                                     "Battles against the computer:\n"
                                     "0: \n1: \n2: \n3: \n4: {\"SlotIndex\":4}\n");
    CommandConsole::Console::RegisterType(scriptrt::typeof<Game::SaveConsoleCommands>());
    EXPECT_NE(CommandConsole::Console::Execute("saves"_s)->ToUTF8().find("4: {\"SlotIndex\":4}"), std::string::npos);
    NewBattleSaves();
    CommandConsole::Console::Execute("deletesaves"_s);
    EXPECT_FALSE(Has("VersusBattle4"));
    CommandConsole::Console::UnregisterType(scriptrt::typeof<Game::SaveConsoleCommands>());
}
} // namespace

// The saved campaigns: the record's fill, apply with its version migrations and time texts, and
// the slot service over the player preferences: a fresh installation, unreadable slots kept in
// their backups, the legacy single-entry save converted once (and never again after the games
// were ended), moved records and deletes. Records are compared as their JSON texts.
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"

#include "Game/BattleFlow/Tests/SaveTestSupport.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/JsonHelper.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace SaveTest;
using Game::JsonHelper;
using Game::SaveGameRecord;
using scriptrt::Ref;
using System::TimeSpan;

std::string Json(const Ref<System::Object>& value)
{
    return JsonHelper::ToJson(value)->ToUTF8();
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LegacyText(int32_t count)
{
    auto records = scriptrt::Array<Ref<SaveGameRecord>>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        (*records)[i] = FilledRecord(i);
        (*records)[i]->turnNumber = 10 + i;
    }
    return Json(records);
}

using SaveGameRecordTest = SaveScene;
using SaveSlotServiceTest = SaveScene;

TEST_F(SaveGameRecordTest, TimeSinceSavedRoundsHalvesToEvenWithTheUnitsText)
{
    struct Case
    {
        double seconds;
        const char* text;
    } cases[] = {
        {30, "just now"},        {60, "a minute ago"}, {90, "2 minutes ago"}, // 1.5 minutes
        {150, "2 minutes ago"},  // 2.5 minutes: halves go to the even neighbour
        {9000, "2 hours ago"},   // 2.5 hours
        {12600, "4 hours ago"},  // 3.5 hours
        {129600, "2 days ago"},  // 36 hours
        {86400, "24 hours ago"}, // exactly one day is not more than one
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveGameRecord::TimeSinceText(TimeSpan::FromSeconds(c.seconds))->ToUTF8(), c.text) << c.seconds;
    Ref<SaveGameRecord> record = SaveGameRecord::New();
    record->savedAt = System::DateTime::get_UtcNow().Subtract(TimeSpan::FromSeconds(90));
    EXPECT_EQ(record->GetTimeSinceSaved()->ToUTF8(), "2 minutes ago");
}

TEST_F(SaveGameRecordTest, ApplyToGameMigratesOlderVersionsAndRebuildsTheirShips)
{
    struct Case
    {
        float version; // 0: the current one
        int32_t map, step;
        int32_t expectMap, expectSide, expectStep;
        bool rebuilt;
    } cases[] = {
        {1.12f, 3, 5, 0, 1, 4, true},  // before 1.13: every campaign starts on the first map
        {1.135f, 2, 0, 2, 2, 0, true}, // before 1.14: the side follows the map again
        {1.135f, 0, 1, 0, 1, 0, true},
        {0.0f, 3, 5, 3, 2, 4, false}, // the current version: the ships stay as stored
    };
    for (const Case& c : cases)
    {
        FillCampaign(4, 6);
        Ref<SaveGameRecord> record = FilledRecord(0);
        record->version = c.version == 0.0f ? state->version : c.version;
        record->campaignMapIndex = c.map;
        record->stepCounter = c.step;
        state->campaignSide = 7;
        record->ApplyToGame();
        EXPECT_EQ(state->campaignMapIndex, c.expectMap) << c.version;
        EXPECT_EQ(state->campaignSide, c.expectSide) << c.version;
        EXPECT_EQ(state->stepCounter, c.expectStep) << c.version;
        EXPECT_EQ(state->turnNumber, 7);
        EXPECT_EQ(state->currentPlayerIndex, 1);
        ASSERT_EQ(state->allShips->get_Count(), 6);
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(state->allShips->get_Item(i) != (*record->allShips)[i], c.rebuilt) << c.version << " ship " << i;
        EXPECT_EQ(state->territories, record->territories);
    }
}

TEST_F(SaveGameRecordTest, AFilledRecordComesBackTheSameAfterWriteReadAndWrite)
{
    FillCampaign(28, 120);
    Ref<Game::PlayerRecord> live = state->players->get_Item(0);
    live->powerUps->Add(live->powerUps->get_Count() == 0 ? Ref<QuellinEngine::CodeBehaviour>(manager) : nullptr);
    Ref<SaveGameRecord> record = FilledRecord(3);
    EXPECT_FALSE(record->isEmpty);
    EXPECT_EQ(record->firstPlayerFaction, 1);
    EXPECT_EQ(record->get_DisplayTurn(), 8);
    EXPECT_EQ(record->territories->get_Length(), 28);
    EXPECT_EQ(record->allShips->get_Length(), 120);
    // Held power-ups are scene objects: the record keeps the list empty, the game its own.
    EXPECT_EQ((*record->players)[0]->powerUps->get_Count(), 0);
    EXPECT_EQ(live->powerUps->get_Count(), 1);
    const std::string first = Json(record);
    Ref<SaveGameRecord> back = JsonHelper::FromJson<SaveGameRecord>(System::String::FromUTF8(first));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Json(back), first);
    EXPECT_EQ(back->savedAt, record->savedAt);
    EXPECT_EQ((*back->players)[1]->money, 2000);
    EXPECT_EQ((*back->allShips)[119]->name->ToUTF8(), "Ship 119");
}

TEST_F(SaveGameRecordTest, ANewPlayerRecordIsGreyWithItsCountersAtZero)
{
    Ref<Game::PlayerRecord> player = Game::PlayerRecord::New();
    EXPECT_EQ(player->colour, QuellinEngine::Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(player->money + player->scoutPoints + player->campaignScore + player->index, 0);
}

TEST_F(SaveSlotServiceTest, AFreshInstallationHasFiveEmptySlotsAndWritesNothing)
{
    Ref<Game::SaveSlotService> service = NewSlotService();
    ASSERT_EQ(service->slots->get_Count(), 5);
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(service->slots->get_Item(i)->isEmpty);
        EXPECT_EQ(service->slots->get_Item(i)->slotIndex, i);
        EXPECT_FALSE(Has("SaveSlot" + std::to_string(i)));
    }
    EXPECT_EQ(Game::ServiceContainer::Resolve<Game::ISaveSlotService>(), Ref<Game::ISaveSlotService>(service));
}

TEST_F(SaveSlotServiceTest, AnUnreadableSlotComesBackEmptyWithItsTextInTheBackup)
{
    FillCampaign(3, 4);
    for (int32_t i = 0; i < 5; ++i)
        Store("SaveSlot" + std::to_string(i), i == 2 ? "{\"slotIndex\": 2, \"turnNumber\": [" : Json(FilledRecord(i)));
    LogRecorder log;
    Ref<Game::SaveSlotService> service = NewSlotService();
    ASSERT_EQ(service->slots->get_Count(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(service->slots->get_Item(i)->isEmpty, i == 2) << i;
    EXPECT_EQ(service->slots->get_Item(2)->slotIndex, 2);
    EXPECT_EQ(Stored("SaveSlotBackup2"), "{\"slotIndex\": 2, \"turnNumber\": [");
    EXPECT_EQ(log.Count("Save slot 2 could not be read"), 1u);
    EXPECT_EQ(service->slots->get_Item(4)->allShips->get_Length(), 4);
}

TEST_F(SaveSlotServiceTest, ALegacySaveIsConvertedOnceAndEndedGamesDoNotComeBack)
{
    FillCampaign(3, 2);
    const std::string legacy = LegacyText(3);
    Store("SavedGames", legacy);
    Ref<Game::SaveSlotService> service = NewSlotService();
    ASSERT_EQ(service->slots->get_Count(), 5);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(service->slots->get_Item(i)->turnNumber, 10 + i);
        EXPECT_EQ(Json(service->slots->get_Item(i)), Stored("SaveSlot" + std::to_string(i)));
    }
    EXPECT_TRUE(service->slots->get_Item(3)->isEmpty);
    EXPECT_EQ(service->slots->get_Item(4)->slotIndex, 4);
    EXPECT_FALSE(Has("SaveSlot3"));
    EXPECT_FALSE(Has("SavedGames"));
    EXPECT_EQ(Stored("SaveSlotBackup"), legacy);

    service->Load(); // the per-slot entries now
    EXPECT_EQ(service->slots->get_Item(1)->turnNumber, 11);
    // Every converted game ended: the next load finds nothing to convert again.
    for (int32_t i = 0; i < 3; ++i)
        service->DeleteSlot(i);
    service->Load();
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(service->slots->get_Item(i)->isEmpty) << i;
}

TEST_F(SaveSlotServiceTest, ALegacyListOfMoreThanFiveStaysWholeForThatRunAndInTheBackup)
{
    FillCampaign(2, 2);
    const std::string legacy = LegacyText(7);
    Store("SavedGames", legacy);
    Ref<Game::SaveSlotService> service = NewSlotService();
    EXPECT_EQ(service->slots->get_Count(), 7);
    EXPECT_TRUE(Has("SaveSlot6"));
    EXPECT_EQ(Stored("SaveSlotBackup"), legacy);
    NewSlotService();
    EXPECT_EQ(slotService->slots->get_Count(), 5);
    EXPECT_EQ(slotService->slots->get_Item(4)->turnNumber, 14);
}

TEST_F(SaveSlotServiceTest, AnUnreadableLegacySaveIsKeptAndTheSlotsStartEmpty)
{
    Store("SavedGames", "[{\"slotIndex\": \"two\"");
    LogRecorder log;
    Ref<Game::SaveSlotService> service = NewSlotService();
    ASSERT_EQ(service->slots->get_Count(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(service->slots->get_Item(i)->isEmpty);
    EXPECT_EQ(Stored("SaveSlotBackup"), "[{\"slotIndex\": \"two\"");
    EXPECT_FALSE(Has("SavedGames"));
    EXPECT_EQ(log.Count(kLogTypeError, "The legacy save could not be converted"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "at character"), 1u); // the reason, on a line of its own
}

TEST_F(SaveSlotServiceTest, SavingRewritesMovedRecordsToTheirPositionsAndDeleteKeepsMemory)
{
    FillCampaign(2, 2);
    Ref<Game::SaveSlotService> service = NewSlotService();
    service->slots->set_Item(0, FilledRecord(4));
    service->SaveAll();
    EXPECT_EQ(service->slots->get_Item(0)->slotIndex, 0);
    EXPECT_NE(Stored("SaveSlot0").find("\"slotIndex\":0"), std::string::npos) << Stored("SaveSlot0");
    EXPECT_NE(Stored("SaveSlot4").find("\"isEmpty\":true"), std::string::npos) << Stored("SaveSlot4");
    service->DeleteSlot(0);
    EXPECT_FALSE(Has("SaveSlot0"));
    EXPECT_FALSE(service->slots->get_Item(0)->isEmpty);
    // Saved again, the record still in memory is written back.
    service->SaveAll();
    EXPECT_TRUE(Has("SaveSlot0"));
    EXPECT_TRUE(Game::SaveGameHelper::InvokeLoadService());
    EXPECT_FALSE(service->slots->get_Item(0)->isEmpty);
}

// A container the preferences cannot be written to (here: every rename refused): the slots stay
// in memory, the file on disk keeps the last save whole, one error names the failure, and the
// next save that can write puts everything down.
TEST_F(SaveSlotServiceTest, AFailedPreferenceSaveKeepsTheRecordsAndTheEarlierFile)
{
    FillCampaign(2, 2);
    Ref<Game::SaveSlotService> service = NewSlotService();
    service->slots->set_Item(1, FilledRecord(1));
    service->SaveAll();
    const std::string path = plat::UserDefaults::standardUserDefaults().persistentPath();
    ASSERT_FALSE(path.empty());
    const std::string before = FileText(path);
    ASSERT_NE(before.find("SaveSlot1"), std::string::npos);

    struct RestoreOperations
    {
        ~RestoreOperations() { plat::ResetFileOperations(); }
    } restore;
    plat::GetFileOperations().rename = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    LogRecorder log;
    Ref<SaveGameRecord> changed = FilledRecord(3);
    changed->turnNumber = 77;
    service->slots->set_Item(3, changed);
    service->SaveAll();
    EXPECT_EQ(log.Count(kLogTypeError, "could not be saved"), 1u) << ::testing::PrintToString(log.Messages());
    EXPECT_EQ(FileText(path), before);
    EXPECT_EQ(service->slots->get_Item(3)->turnNumber, 77);
    EXPECT_NE(Stored("SaveSlot3").find("\"turnNumber\":77"), std::string::npos);

    plat::ResetFileOperations();
    service->SaveAll();
    EXPECT_NE(FileText(path).find("SaveSlot3"), std::string::npos);
}
} // namespace

#pragma once
// The save tests' fixture: the small battle scene, every save preference cleared before and after
// each test, the central state's campaign values put back, and the two save services made on
// demand (each on its own object, registered with the service container while it lives).
#include <string>

#include "Game/BattleFlow/GameSetupModel.h"
#include "Game/BattleFlow/SaveGameRecord.h"
#include "Game/BattleFlow/Tests/BattleFixture.h"

namespace SaveTest
{
using scriptrt::Ref;

// The stored text of a preference, "" when absent.
std::string Stored(const std::string& key);
void Store(const std::string& key, const std::string& text);
bool Has(const std::string& key);
// Every key the saves use (slots, backups, legacy, both battle rows, indexes 0-9) deleted.
void ClearSaveKeys();

// Two players with fleets, a campaign of `territories` levels, `ships` ships in allShips.
void FillCampaign(int32_t territories, int32_t ships);
// A filled campaign record (from FillCampaign's state) of slot `index`.
Ref<Game::SaveGameRecord> FilledRecord(int32_t index);

class SaveScene : public BattleTest::BattleScene
{
protected:
    void SetUp() override;
    void TearDown() override;
    Ref<Game::SaveSlotService> NewSlotService();
    Ref<Game::BattleSaveService> NewBattleSaves();

    static inline Ref<Game::SaveSlotService> slotService;
    static inline Ref<Game::BattleSaveService> battleSaves;

private:
    static inline Ref<scriptrt::Array<Ref<Game::TerritoryData>>> savedLevels;
    static inline Ref<System::Collections::Generic::List<Ref<Game::ShipData>>> savedShips;
    static inline Ref<Game::MatchInfo> savedMatch;
    static inline Ref<Game::LevelRecord> savedSelected;
    int32_t savedMap = 0, savedSide = 0, savedTurn = 0, savedStep = 0, savedCurrent = 0;
};
} // namespace SaveTest

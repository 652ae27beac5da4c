#pragma once
// The resumable battles: GameSetupModel is one battle that can be taken up again after the game
// was closed: the central state it started with, the manager's round and current player and the
// nine parts of the battle snapshot. BattleSaveService keeps two rows of five, campaign battles
// and battles against the computer, each slot one JSON text in a player preference
// ("CampaignBattle0" .., "VersusBattle0" ..; prefixes from the names contract).
//
//     state->gameSetup = service->get_VersusSlots()->get_Item(0);   // the flow's choice
//     BattleManager::SaveBattleRecord();      // every turn start: CaptureFromGame, then Save
//     ... the game closes; later the menu's versus list:
//     setup->ApplyToGame();                   // players, match, level; the scene loads
//     setup->RestoreBattleState();            // the set-up, once the units stand
//     setup->RestoreBattleStateLate();        // and when they are ready
//
// An unreadable slot text never stops a load: the slot comes back empty (finished) with one log
// line. A stored record's territory ids outside the central state's list (a damaged slot) leave
// the level unset, log one error and the battle is not resumed. Main thread only.
#include <cstdint>

#include "Game/BattleFlow/BattleSnapshot.h"
#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/Records/MatchInfo.h"
#include "Game/Records/PlayerRecord.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/DateTime.h"
#include "scriptrt/String.h"

namespace Game
{
class GameSetupModel : public System::Object
{
    SCRIPT_CLASS(GameSetupModel, System::Object);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;

    int32_t SlotIndex;
    System::DateTime SavedAt; // UTC
    int32_t FirstPlayerFaction;
    int32_t Difficulty;
    int32_t Round;
    bool IsFinished;
    int32_t CurrentPlayerIndex;
    Ref<System::String> SceneName;
    float GameVersion;
    Ref<BattleManagerState> BattleState1;
    Ref<List<Ref<UnitSaveState>>> BattleState2;
    Ref<List<Ref<BattleObjectRecord>>> BattleState3;
    Ref<List<Ref<PowerUpSnapshot>>> BattleState4;
    Ref<List<Ref<CrateOwnerRecord>>> BattleState5;
    Ref<List<Ref<PlayerUnitIndexes>>> BattleState6;
    Ref<scriptrt::Array<int32_t>> BattleState7;
    Ref<List<Ref<AirUnitRecord>>> BattleState8;
    Ref<List<QuellinEngine::Vector3>> BattleState9;
    int32_t SelectedTerritoryId;
    int32_t AttackSourceId;
    Ref<Game::MatchInfo> MatchInfo;
    Ref<scriptrt::Array<Ref<PlayerRecord>>> Players;

    void ctor();

    // An empty (finished) record of slot `index`.
    static Ref<GameSetupModel> Empty(int32_t index);

    int32_t get_DisplayRound() { return Round + 1; }

    // The running battle and the central state into the record (now, not finished).
    void CaptureFromGame();
    // The record into the central state before the battle scene loads; a record of another game
    // version gets its fleets built anew from the current ship data. False (one error, the level
    // unset) when its territory ids lie outside the central state's list.
    bool ApplyToGame();
    // The first restore stage: round, current player and parts 1, 2, 5, 6, 7, 9.
    void RestoreBattleState();
    // The second stage: parts 2 (late), 3 and 8.
    void RestoreBattleStateLate();
    // How long ago the record was saved (the save slots' texts and rounding).
    Ref<System::String> GetTimeSinceSaved();
    // The snapshot's nine parts as one record.
    Ref<BattleSnapshotParts> Parts();

    // Save / Load of the registered battle save service; false (one warning) without one.
    static bool SaveAll();
    static bool LoadAll();
    // The central state's resumable battle, or none.
    static Ref<GameSetupModel> Current();
};

// What the battle, the set-up flows and the menus reach of the resumable battles, in this order.
class IBattleSaveService : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IBattleSaveService);

public:
    using SlotList = System::Collections::Generic::List<Ref<GameSetupModel>>;

    virtual Ref<SlotList> get_CampaignSlots() = 0;
    virtual Ref<SlotList> get_VersusSlots() = 0;
    virtual void Save() = 0;
    virtual void Load() = 0;
    virtual void DeleteCampaignSlot(int32_t index) = 0;
    virtual void DeleteVersusSlot(int32_t index) = 0;
    virtual void DeleteAll() = 0;
};

class BattleSaveService : public BoundBehaviour, public IBattleSaveService
{
    SCRIPT_CLASS(BattleSaveService, BoundBehaviour);

public:
    static constexpr int32_t kSlotCount = 5;

    int32_t CampaignSlotCount;
    int32_t VersusSlotCount;
    Ref<SlotList> CampaignSlots;
    Ref<SlotList> VersusSlots;

    void ctor();
    void Awake();

    Ref<SlotList> get_CampaignSlots() override { return CampaignSlots; }
    Ref<SlotList> get_VersusSlots() override { return VersusSlots; }
    // Both rows from the preferences: one record per slot, empty ones finished.
    void Load() override;
    // Every record present into its slot's entry, then one preference save.
    void Save() override;
    // Deletes the slot's entry and saves; the row in memory stays as it is.
    void DeleteCampaignSlot(int32_t index) override;
    void DeleteVersusSlot(int32_t index) override;
    // Both rows cleared, every slot entry deleted, saved, loaded again (ten empty records).
    void DeleteAll() override;

    static Ref<System::String> CampaignKey(int32_t index);
    static Ref<System::String> VersusKey(int32_t index);

private:
    static void LoadRow(Ref<SlotList> row, int32_t count, Ref<System::String> (*key)(int32_t), bool logIndexes);
    static void SaveRow(Ref<SlotList> row, Ref<System::String> (*key)(int32_t));
};
} // namespace Game

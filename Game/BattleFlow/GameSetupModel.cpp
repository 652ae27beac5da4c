#include "Game/BattleFlow/GameSetupModel.h"

#include <string>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/SaveGameRecord.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
namespace
{
using QuellinEngine::Debug;
using QuellinEngine::PlayerPrefs;
using System::String;
namespace Saves = GameNames::State::Saves;

Ref<String> Number(int64_t value)
{
    return String::FromUTF8(std::to_string(value));
}

// The position of `level` in the central state's territory list; -1 for none or one not in it.
int32_t TerritoryId(const Ref<AppBootstrap>& state, const Ref<LevelRecord>& level)
{
    if (level == nullptr || state->territories == nullptr)
        return -1;
    for (int32_t i = 0; i < state->territories->get_Length(); ++i)
        if ((*state->territories)[i] == level)
            return i;
    return -1;
}
} // namespace

// ---- [GameSetupModel] ----

void GameSetupModel::ctor()
{
    SelectedTerritoryId = -1;
    AttackSourceId = -1;
}

Ref<GameSetupModel> GameSetupModel::Empty(int32_t index)
{
    Ref<GameSetupModel> record = GameSetupModel::New();
    record->SlotIndex = index;
    record->IsFinished = true;
    return record;
}

void GameSetupModel::CaptureFromGame()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    SavedAt = System::DateTime::get_UtcNow();
    IsFinished = false;
    if (Ref<BattleManager> manager = BattleManager::Existing())
    {
        Round = manager->roundNumber;
        CurrentPlayerIndex = manager->currentPlayer;
    }
    Difficulty = state->difficulty;
    Players = SaveGameHelper::StorablePlayers(state->players);
    FirstPlayerFaction =
        Players != nullptr && Players->get_Length() > 0 && (*Players)[0] != nullptr ? (*Players)[0]->faction : 0;
    SceneName = QuellinEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
    if (state->gameMode == 0)
    {
        SelectedTerritoryId = TerritoryId(state, state->selectedLevel);
        AttackSourceId = TerritoryId(state, state->attackSource);
    }
    Ref<BattleSnapshotParts> parts = BattleSnapshot::CaptureAll();
    BattleState1 = parts->managerState;
    BattleState2 = parts->units;
    BattleState3 = parts->battleObjects;
    BattleState4 = parts->crateStates;
    BattleState5 = parts->crateOwners;
    BattleState6 = parts->heldPowerUps;
    BattleState7 = parts->scores;
    MatchInfo = state->matchInfo;
    BattleState8 = parts->airUnits;
    BattleState9 = parts->dropPositions;
    GameVersion = state->version;
}

bool GameSetupModel::ApplyToGame()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->difficulty = Difficulty;
    Ref<List<Ref<PlayerRecord>>> players = List<Ref<PlayerRecord>>::New();
    if (Players != nullptr)
        for (const Ref<PlayerRecord>& player : *Players)
            players->Add(player);
    state->players = players;
    state->matchInfo = MatchInfo;
    bool applied = true;
    if (state->gameMode == 0)
    {
        const int32_t count = state->territories == nullptr ? 0 : state->territories->get_Length();
        const bool selectedFits = SelectedTerritoryId >= 0 && SelectedTerritoryId < count;
        const bool sourceFits = AttackSourceId == -1 || (AttackSourceId >= 0 && AttackSourceId < count);
        if (selectedFits && sourceFits)
        {
            state->set_SelectedLevel((*state->territories)[SelectedTerritoryId]);
            state->attackSource = AttackSourceId == -1 ? nullptr : (*state->territories)[AttackSourceId];
        }
        else
        {
            Debug::LogError(
                String::Concat(String::Concat("Resumable battle "_s, Number(SlotIndex), ": its territories "_s),
                               String::Concat(Number(SelectedTerritoryId), " and "_s, Number(AttackSourceId)),
                               " are not on the campaign map; the battle is not resumed"_s));
            state->set_SelectedLevel(nullptr);
            applied = false;
        }
    }
    if (GameVersion == state->version)
        return applied;
    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    for (int32_t p = 0; p < players->get_Count(); ++p)
    {
        Ref<PlayerRecord> player = players->get_Item(p);
        if (player == nullptr || player->battleShips == nullptr)
            continue;
        for (int32_t j = 0; j < player->battleShips->get_Count(); ++j)
            if (Ref<ShipData> old = player->battleShips->get_Item(j))
                player->battleShips->set_Item(j, factory->RebuildShipData(old));
    }
    return applied;
}

void GameSetupModel::RestoreBattleState()
{
    if (Ref<BattleManager> manager = BattleManager::Existing())
    {
        manager->roundNumber = Round;
        manager->currentPlayer = CurrentPlayerIndex;
    }
    BattleSnapshot::RestoreManagerState(BattleState1);
    BattleSnapshot::RestoreUnits(BattleState2);
    BattleSnapshot::RestoreCrateOwners(BattleState5);
    BattleSnapshot::RestoreHeldPowerUps(BattleState6);
    BattleSnapshot::RestoreScores(BattleState7);
    BattleSnapshot::RestoreDropPositions(BattleState9);
}

void GameSetupModel::RestoreBattleStateLate()
{
    BattleSnapshot::RestoreUnitsLate(BattleState2);
    BattleSnapshot::RestoreBattleObjects(BattleState3);
    BattleSnapshot::RestoreAirUnits(BattleState8);
}

Ref<String> GameSetupModel::GetTimeSinceSaved()
{
    return SaveGameRecord::TimeSinceText(System::DateTime::get_UtcNow() - SavedAt);
}

Ref<BattleSnapshotParts> GameSetupModel::Parts()
{
    Ref<BattleSnapshotParts> parts = BattleSnapshotParts::New();
    parts->managerState = BattleState1;
    parts->units = BattleState2;
    parts->battleObjects = BattleState3;
    parts->crateStates = BattleState4;
    parts->crateOwners = BattleState5;
    parts->heldPowerUps = BattleState6;
    parts->scores = BattleState7;
    parts->airUnits = BattleState8;
    parts->dropPositions = BattleState9;
    return parts;
}

bool GameSetupModel::SaveAll()
{
    Ref<IBattleSaveService> service = ServiceContainer::Resolve<IBattleSaveService>();
    if (service == nullptr)
    {
        Debug::LogWarning("No battle save service is registered: the resumable battles are not saved"_s);
        return false;
    }
    service->Save();
    return true;
}

bool GameSetupModel::LoadAll()
{
    Ref<IBattleSaveService> service = ServiceContainer::Resolve<IBattleSaveService>();
    if (service == nullptr)
    {
        Debug::LogWarning("No battle save service is registered: the resumable battles are not loaded"_s);
        return false;
    }
    service->Load();
    return true;
}

Ref<GameSetupModel> GameSetupModel::Current()
{
    return scriptrt::Cast<GameSetupModel>(AppBootstrap::get_Instance()->gameSetup);
}

// ---- [BattleSaveService] ----

void BattleSaveService::ctor()
{
    CampaignSlotCount = kSlotCount;
    VersusSlotCount = kSlotCount;
    CampaignSlots = SlotList::New();
    VersusSlots = SlotList::New();
}

void BattleSaveService::Awake()
{
    BoundBehaviour::Awake();
    Load();
}

Ref<String> BattleSaveService::CampaignKey(int32_t index)
{
    return String::Concat(String::FromUTF16(Saves::CampaignBattlePrefix), Number(index));
}

Ref<String> BattleSaveService::VersusKey(int32_t index)
{
    return String::Concat(String::FromUTF16(Saves::VersusBattlePrefix), Number(index));
}

void BattleSaveService::LoadRow(Ref<SlotList> row, int32_t count, Ref<String> (*key)(int32_t), bool logIndexes)
{
    row->Clear();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<String> text = PlayerPrefs::GetString(key(i), String::Empty());
        if (String::IsNullOrEmpty(text))
        {
            row->Add(GameSetupModel::Empty(i));
            continue;
        }
        try
        {
            Ref<GameSetupModel> record = JsonHelper::FromJson<GameSetupModel>(text);
            if (record == nullptr)
                scriptrt::Throw(System::InvalidOperationException::New("the text holds no battle record"_s));
            row->Add(record);
            if (logIndexes)
                Debug::Log(String::Concat("Resumable battle read for slot "_s, Number(record->SlotIndex)));
        }
        catch (scriptrt::Catch<System::Exception> e)
        {
            row->Add(GameSetupModel::Empty(i));
            Debug::LogWarning(
                String::Concat("The resumable battle "_s, key(i), " could not be read: "_s, e->get_Message()));
        }
    }
}

void BattleSaveService::Load()
{
    LoadRow(CampaignSlots, CampaignSlotCount, &CampaignKey, false);
    LoadRow(VersusSlots, VersusSlotCount, &VersusKey, true);
}

void BattleSaveService::SaveRow(Ref<SlotList> row, Ref<String> (*key)(int32_t))
{
    for (int32_t i = 0; i < row->get_Count(); ++i)
        if (Ref<GameSetupModel> record = row->get_Item(i))
            PlayerPrefs::SetString(key(i), JsonHelper::ToJson(record));
}

void BattleSaveService::Save()
{
    SaveRow(CampaignSlots, &CampaignKey);
    SaveRow(VersusSlots, &VersusKey);
    PlayerPrefs::Save();
}

void BattleSaveService::DeleteCampaignSlot(int32_t index)
{
    PlayerPrefs::DeleteKey(CampaignKey(index));
    PlayerPrefs::Save();
}

void BattleSaveService::DeleteVersusSlot(int32_t index)
{
    PlayerPrefs::DeleteKey(VersusKey(index));
    PlayerPrefs::Save();
}

void BattleSaveService::DeleteAll()
{
    CampaignSlots->Clear();
    VersusSlots->Clear();
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        PlayerPrefs::DeleteKey(CampaignKey(i));
        PlayerPrefs::DeleteKey(VersusKey(i));
    }
    PlayerPrefs::Save();
    Load();
}
} // namespace Game

SCRIPT_REFLECT(Game::GameSetupModel, "Game", SCRIPT_FIELD(SlotIndex), SCRIPT_FIELD(SavedAt),
               SCRIPT_FIELD(FirstPlayerFaction), SCRIPT_FIELD(Difficulty), SCRIPT_FIELD(Round),
               SCRIPT_FIELD(IsFinished), SCRIPT_FIELD(CurrentPlayerIndex), SCRIPT_FIELD(SceneName),
               SCRIPT_FIELD(GameVersion), SCRIPT_FIELD(BattleState1), SCRIPT_FIELD(BattleState2),
               SCRIPT_FIELD(BattleState3), SCRIPT_FIELD(BattleState4), SCRIPT_FIELD(BattleState5),
               SCRIPT_FIELD(BattleState6), SCRIPT_FIELD(BattleState7), SCRIPT_FIELD(BattleState8),
               SCRIPT_FIELD(BattleState9), SCRIPT_FIELD(SelectedTerritoryId), SCRIPT_FIELD(AttackSourceId),
               SCRIPT_FIELD(MatchInfo), SCRIPT_FIELD(Players), SCRIPT_SERIALIZABLE, SCRIPT_PROPERTY(DisplayRound),
               SCRIPT_METHOD(CaptureFromGame), SCRIPT_METHOD(ApplyToGame), SCRIPT_METHOD(RestoreBattleState),
               SCRIPT_METHOD(RestoreBattleStateLate), SCRIPT_METHOD(GetTimeSinceSaved), SCRIPT_METHOD(SaveAll),
               SCRIPT_METHOD(LoadAll));
SCRIPT_REFLECT(Game::IBattleSaveService, "Game");
SCRIPT_REFLECT(Game::BattleSaveService, "Game", SCRIPT_FIELD(CampaignSlotCount), SCRIPT_FIELD(VersusSlotCount),
               SCRIPT_FIELD(CampaignSlots, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(VersusSlots, SCRIPT_NONSERIALIZED),
               SCRIPT_IMPLEMENTS(Game::IBattleSaveService), SCRIPT_METHOD(Awake), SCRIPT_METHOD(Load),
               SCRIPT_METHOD(Save), SCRIPT_METHOD(DeleteCampaignSlot), SCRIPT_METHOD(DeleteVersusSlot),
               SCRIPT_METHOD(DeleteAll));

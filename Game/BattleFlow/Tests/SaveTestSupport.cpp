#include "Game/BattleFlow/Tests/SaveTestSupport.h"

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/String.h"

namespace SaveTest
{
using Game::AppBootstrap;
using QuellinEngine::GameObject;
using QuellinEngine::PlayerPrefs;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

namespace
{
Ref<String> Key(const std::string& key)
{
    return String::FromUTF8(key);
}
} // namespace

std::string Stored(const std::string& key)
{
    return PlayerPrefs::GetString(Key(key), String::Empty())->ToUTF8();
}

void Store(const std::string& key, const std::string& text)
{
    PlayerPrefs::SetString(Key(key), String::FromUTF8(text));
}

bool Has(const std::string& key)
{
    return PlayerPrefs::HasKey(Key(key));
}

void ClearSaveKeys()
{
    for (const char* prefix : {"SaveSlot", "SaveSlotBackup", "CampaignBattle", "VersusBattle"})
    {
        for (int i = 0; i < 10; ++i)
            PlayerPrefs::DeleteKey(Key(prefix + std::to_string(i)));
    }
    PlayerPrefs::DeleteKey("SaveSlotBackup"_s);
    PlayerPrefs::DeleteKey("SavedGames"_s);
}

void FillCampaign(int32_t territories, int32_t ships)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->territories = scriptrt::Array<Ref<Game::TerritoryData>>::New(territories);
    for (int32_t i = 0; i < territories; ++i)
    {
        Ref<Game::TerritoryData> level = Game::TerritoryData::New();
        level->id = i;
        level->levelIndex = i;
        level->levelKey = String::FromUTF8("territory_" + std::to_string(i));
        level->sceneName = "OpenSea"_s;
        level->column2 = i % 2;
        level->column5 = scriptrt::Array<int32_t>::New(2);
        (*state->territories)[i] = level;
    }
    state->allShips = List<Ref<Game::ShipData>>::New();
    for (int32_t i = 0; i < ships; ++i)
    {
        Ref<Game::ShipData> ship = Game::ShipData::New();
        ship->kind = Game::ShipData::kShip;
        ship->typeId = 1 + i % 3;
        ship->unitId = i;
        ship->owner = i % 2;
        ship->name = String::FromUTF8("Ship " + std::to_string(i));
        ship->health = ship->maxHealth = 100 + i;
        state->allShips->Add(ship);
    }
    for (int32_t p = 0; p < state->players->get_Count(); ++p)
    {
        Ref<Game::PlayerRecord> player = state->players->get_Item(p);
        player->name = String::FromUTF8("Player " + std::to_string(p));
        player->money = 1000 * (p + 1);
        player->shipTypeStats = Game::PlayerRecord::NewShipTypeStats();
        player->battleShips = List<Ref<Game::ShipData>>::New();
        player->battleShips->Add(state->allShips->get_Count() > p ? state->allShips->get_Item(p) : nullptr);
    }
    state->turnNumber = 7;
    state->stepCounter = 3;
    state->campaignMapIndex = 2;
    state->campaignSide = 2;
    state->currentPlayerIndex = 1;
}

Ref<Game::SaveGameRecord> FilledRecord(int32_t index)
{
    Ref<Game::SaveGameRecord> record = Game::SaveGameRecord::New();
    record->FillFromGame();
    record->slotIndex = index;
    return record;
}

void SaveScene::SetUp()
{
    BattleScene::SetUp();
    ClearSaveKeys();
    savedLevels = state->territories;
    savedShips = state->allShips;
    savedMatch = state->matchInfo;
    savedSelected = state->selectedLevel;
    savedMap = state->campaignMapIndex;
    savedSide = state->campaignSide;
    savedTurn = state->turnNumber;
    savedStep = state->stepCounter;
    savedCurrent = state->currentPlayerIndex;
}

void SaveScene::TearDown()
{
    for (Ref<Game::BoundBehaviour> service :
         {Ref<Game::BoundBehaviour>(slotService), Ref<Game::BoundBehaviour>(battleSaves)})
        if (service != nullptr)
            QuellinEngine::Object::DestroyImmediate(service->get_gameObject());
    slotService = nullptr;
    battleSaves = nullptr;
    ClearSaveKeys();
    state->currentSave = nullptr;
    state->gameSetup = nullptr;
    state->resumeFromSetup = false;
    state->territories = savedLevels;
    state->allShips = savedShips;
    state->matchInfo = savedMatch;
    state->selectedLevel = savedSelected;
    state->campaignMapIndex = savedMap;
    state->campaignSide = savedSide;
    state->turnNumber = savedTurn;
    state->stepCounter = savedStep;
    state->currentPlayerIndex = savedCurrent;
    savedLevels = nullptr;
    savedShips = nullptr;
    savedMatch = nullptr;
    savedSelected = nullptr;
    BattleScene::TearDown();
}

Ref<Game::SaveSlotService> SaveScene::NewSlotService()
{
    if (slotService != nullptr)
        QuellinEngine::Object::DestroyImmediate(slotService->get_gameObject());
    slotService = GameObject::New("SaveSlots"_s)->AddComponent<Game::SaveSlotService>();
    return slotService;
}

Ref<Game::BattleSaveService> SaveScene::NewBattleSaves()
{
    if (battleSaves != nullptr)
        QuellinEngine::Object::DestroyImmediate(battleSaves->get_gameObject());
    battleSaves = GameObject::New("BattleSaves"_s)->AddComponent<Game::BattleSaveService>();
    return battleSaves;
}
} // namespace SaveTest

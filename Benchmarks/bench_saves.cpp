// The saves: the slot service's SaveAll of five filled campaign records (2 players, 28
// territories, 120 ships) against writing the same values with RapidJSON and storing the five
// texts with one preference save; its Load of the same five texts against RapidJSON parsing them
// into the same records by hand; and the battle manager's save of a 24-unit battle's resumable
// record against the snapshot's nine parts written by the JSON utility with the same ten
// preference writes and one save. Most of a save whose texts changed is the preference file
// written out (its XML), so every side here either changes its texts each time or none does.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/BattleSnapshot.h"
#include "Game/BattleFlow/GameSetupModel.h"
#include "Game/BattleFlow/SaveGameRecord.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/PlayerPrefs.h"

namespace
{
using Game::AppBootstrap;
using Game::PlayerRecord;
using Game::SaveGameRecord;
using Game::ShipData;
using Game::TerritoryData;
using QuellinEngine::GameObject;
using QuellinEngine::PlayerPrefs;
using scriptrt::Ref;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

constexpr int kSlots = 5;
constexpr int kTerritories = 28;
constexpr int kShips = 120;
constexpr int kUnits = 24;

struct Scene
{
    static inline Ref<Game::SaveSlotService> slots;
    static inline Ref<Game::BattleSaveService> battles;
    static inline Ref<Game::BattleManager> manager;
    static inline Ref<List<Ref<String>>> keys;
};

void FillState()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    // The territories as a campaign table gives them: three neighbours, a slot row of six per
    // difficulty, a battery on every fourth.
    state->territories = scriptrt::Array<Ref<TerritoryData>>::New(kTerritories);
    for (int32_t i = 0; i < kTerritories; ++i)
    {
        const auto n = [](int32_t id) { return std::to_string((id + kTerritories) % kTerritories); };
        const std::string slots = std::to_string(1 + i % 5) + ";2;0;3;" + std::to_string(1 + i % 3) + ";0,";
        const std::string row = std::to_string(i) + "," + std::to_string(i % 2) + "," + std::to_string(100 + 10 * i) +
                                ",2," + n(i - 1) + ";" + n(i + 1) + ";" + n(i + 7) + "," + (i % 3 == 0 ? "1," : "0,") +
                                slots + slots + slots + (i % 4 == 0 ? "3," : ",") + "Territory " + std::to_string(i) +
                                ",OpenSea,";
        Ref<TerritoryData> territory = TerritoryData::FromRow(String::FromUTF8(row));
        territory->column2 = i % 3;
        territory->side = 1;
        (*state->territories)[i] = territory;
    }
    state->allShips = List<Ref<ShipData>>::New();
    for (int32_t i = 0; i < kShips; ++i)
    {
        Ref<ShipData> ship = ShipData::New();
        ship->kind = ShipData::kShip;
        ship->typeId = 1 + i % 5;
        ship->unitId = i;
        ship->owner = i % 2;
        ship->name = String::FromUTF8("Ship " + std::to_string(i));
        ship->health = ship->maxHealth = 300 + i;
        ship->maxSpeed = ship->initialMaxSpeed = 20 + i % 7;
        state->allShips->Add(ship);
    }
    state->players = List<Ref<PlayerRecord>>::New();
    for (int32_t p = 0; p < 2; ++p)
    {
        Ref<PlayerRecord> player = PlayerRecord::New();
        player->index = p;
        player->faction = p == 0 ? 1 : 3;
        player->side = p;
        player->kind = p == 0 ? PlayerRecord::kHuman : PlayerRecord::kComputer;
        player->name = String::FromUTF8("Player " + std::to_string(p));
        player->money = 1000 * (p + 1);
        player->inBattle = true;
        player->shipTypeStats = PlayerRecord::NewShipTypeStats();
        player->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
        player->battleShips = List<Ref<ShipData>>::New();
        state->players->Add(player);
    }
}

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-saves");
        FillState();
        Ref<GameObject> holder = GameObject::New("Saves"_s);
        Scene::slots = holder->AddComponent<Game::SaveSlotService>();
        Scene::battles = holder->AddComponent<Game::BattleSaveService>();
        for (int32_t i = 0; i < kSlots; ++i)
            Scene::slots->slots->get_Item(i)->FillFromGame();
        Ref<Game::BattleManager> manager = GameObject::New("Battle"_s)->AddComponent<Game::BattleManager>();
        manager->scores = scriptrt::Array<int32_t>::New(2);
        for (int32_t i = 0; i < kUnits; ++i)
        {
            Ref<GameObject> object = GameObject::New("Unit"_s);
            Ref<Game::BattleUnit> unit = object->AddComponent<Game::BattleUnit>();
            unit->data = ShipData::New();
            unit->data->kind = ShipData::kShip;
            unit->data->unitId = i;
            unit->data->owner = i % 2;
            unit->data->health = 300 + 17 * i;
            object->get_transform()->set_position(QuellinEngine::Vector3{123.25f * i, 0, -2000.5f + 171.75f * i});
            manager->units->Add(object);
            manager->unitComponents->Add(unit);
        }
        Scene::manager = manager;
        Scene::keys = List<Ref<String>>::New();
        for (int32_t i = 0; i < kSlots; ++i)
        {
            Scene::keys->Add(Game::BattleSaveService::CampaignKey(i));
            Scene::keys->Add(Game::BattleSaveService::VersusKey(i));
        }
        AppBootstrap::get_Instance()->gameSetup = Scene::battles->VersusSlots->get_Item(0);
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void Text(Writer& w, const char* key, const Ref<String>& value)
{
    w.Key(key);
    if (value == nullptr)
        w.Null();
    else
    {
        const std::string utf8 = value->ToUTF8();
        w.String(utf8.c_str(), rapidjson::SizeType(utf8.size()));
    }
}

// A null key writes the array alone (an element of an outer array).
void IntArray(Writer& w, const char* key, const Ref<scriptrt::Array<int32_t>>& values)
{
    if (key != nullptr)
        w.Key(key);
    if (values == nullptr)
    {
        w.Null();
        return;
    }
    w.StartArray();
    for (int32_t v : *values)
        w.Int(v);
    w.EndArray();
}

void WriteShip(Writer& w, const Ref<ShipData>& s)
{
    w.StartObject();
    w.Key("kind"), w.Int(s->kind);
    w.Key("addedBySideId"), w.Int(s->addedBySideId);
    w.Key("unitId"), w.Int(s->unitId);
    w.Key("owner"), w.Int(s->owner);
    Text(w, "name", s->name);
    w.Key("maxHealth"), w.Int(s->maxHealth);
    w.Key("health"), w.Int(s->health);
    w.Key("isVisible"), w.Bool(s->isVisible);
    w.Key("scoreValue"), w.Int(s->scoreValue);
    w.Key("maxAircraftLaunches"), w.Int(s->maxAircraftLaunches);
    w.Key("revealRadius"), w.Double(s->revealRadius);
    w.Key("hasExtraData"), w.Bool(s->hasExtraData);
    w.Key("extra"), w.Null();
    w.Key("linkId"), w.Int(s->linkId);
    IntArray(w, "linkedObjectIds", s->linkedObjectIds);
    Text(w, "routeObjectName", s->routeObjectName);
    w.Key("startSlot"), w.Int(s->startSlot);
    w.Key("canDive"), w.Bool(s->canDive);
    w.Key("detectsDeep"), w.Bool(s->detectsDeep);
    IntArray(w, "weaponTypes", s->weaponTypes);
    IntArray(w, "mountClasses", s->mountClasses);
    IntArray(w, "mountAngles", s->mountAngles);
    w.Key("mountIconPositions"), w.Null();
    w.Key("aircraftIconPositions"), w.Null();
    IntArray(w, "aircraftTypes", s->aircraftTypes);
    w.Key("typeId"), w.Int(s->typeId);
    w.Key("variant"), w.Int(s->variant);
    w.Key("initialMaxSpeed"), w.Int(s->initialMaxSpeed);
    w.Key("maxSpeed"), w.Int(s->maxSpeed);
    w.Key("initialTurningArc"), w.Int(s->initialTurningArc);
    w.Key("turningArc"), w.Int(s->turningArc);
    w.Key("refitted"), w.Bool(s->refitted);
    w.Key("prefersMarkedSlot"), w.Bool(s->prefersMarkedSlot);
    w.Key("rangeGrid"), w.Bool(s->rangeGrid);
    w.Key("targetClass"), w.Int(s->targetClass);
    w.Key("location"), w.Int(s->location);
    w.Key("movedThisTurn"), w.Bool(s->movedThisTurn);
    w.EndObject();
}

void WriteRecord(Writer& w, const Ref<SaveGameRecord>& r)
{
    w.StartObject();
    w.Key("slotIndex"), w.Int(r->slotIndex);
    const std::string at = r->savedAt.ToString("O"_s)->ToUTF8();
    w.Key("savedAt"), w.String(at.c_str());
    w.Key("firstPlayerFaction"), w.Int(r->firstPlayerFaction);
    w.Key("difficulty"), w.Int(r->difficulty);
    w.Key("campaignMapIndex"), w.Int(r->campaignMapIndex);
    w.Key("turnNumber"), w.Int(r->turnNumber);
    w.Key("isEmpty"), w.Bool(r->isEmpty);
    w.Key("currentPlayerIndex"), w.Int(r->currentPlayerIndex);
    w.Key("stepCounter"), w.Int(r->stepCounter);
    w.Key("version"), w.Double(r->version);
    w.Key("players");
    w.StartArray();
    for (const Ref<PlayerRecord>& p : *r->players)
    {
        w.StartObject();
        w.Key("index"), w.Int(p->index);
        Text(w, "label", p->label);
        w.Key("slot"), w.Int(p->slot);
        Text(w, "name", p->name);
        w.Key("money"), w.Int(p->money);
        w.Key("faction"), w.Int(p->faction);
        w.Key("side"), w.Int(p->side);
        w.Key("kind"), w.Int(p->kind);
        w.Key("colour"), w.StartObject();
        w.Key("r"), w.Double(p->colour.r), w.Key("g"), w.Double(p->colour.g);
        w.Key("b"), w.Double(p->colour.b), w.Key("a"), w.Double(p->colour.a);
        w.EndObject();
        w.Key("scoutPoints"), w.Int(p->scoutPoints);
        w.Key("campaignScore"), w.Int(p->campaignScore);
        IntArray(w, "shipTypeStats", p->shipTypeStats);
        w.Key("powerUps"), w.StartArray(), w.EndArray();
        w.Key("battleShips"), w.StartArray();
        for (int32_t i = 0; i < p->battleShips->get_Count(); ++i)
            WriteShip(w, p->battleShips->get_Item(i));
        w.EndArray();
        w.Key("inBattle"), w.Bool(p->inBattle);
        w.Key("attacker"), w.Bool(p->attacker);
        w.EndObject();
    }
    w.EndArray();
    w.Key("territories");
    w.StartArray();
    for (const Ref<TerritoryData>& t : *r->territories)
    {
        w.StartObject();
        w.Key("levelIndex"), w.Int(t->levelIndex);
        w.Key("column2"), w.Int(t->column2);
        Text(w, "levelKey", t->levelKey);
        w.Key("column3"), w.Int(t->column3);
        w.Key("column4"), w.Int(t->column4);
        Text(w, "sceneName", t->sceneName);
        IntArray(w, "column5", t->column5);
        w.Key("column7"), w.Bool(t->column7);
        w.Key("powerUpKinds"), w.Null();
        w.Key("column10"), w.Int(t->column10);
        w.Key("kind3Count"), w.Int(t->kind3Count);
        w.Key("unitGrid"), w.Null();
        IntArray(w, "extraUnitKinds", t->extraUnitKinds);
        w.Key("modeGroup"), w.Int(t->modeGroup);
        w.Key("specialPlayerIndex"), w.Int(t->specialPlayerIndex);
        w.Key("id"), w.Int(t->id);
        w.Key("owner"), w.Int(t->owner);
        w.Key("income"), w.Int(t->income);
        w.Key("transportsNeeded"), w.Int(t->transportsNeeded);
        IntArray(w, "neighbours", t->neighbours);
        w.Key("hasPort"), w.Bool(t->hasPort);
        w.Key("scouted"), w.Bool(t->scouted);
        w.Key("shipSlots");
        if (t->shipSlots == nullptr)
            w.Null();
        else
        {
            w.StartArray();
            for (const Ref<scriptrt::Array<int32_t>>& slotRow : *t->shipSlots)
                IntArray(w, nullptr, slotRow);
            w.EndArray();
        }
        IntArray(w, "defenceKinds", t->defenceKinds);
        w.Key("side"), w.Int(t->side);
        w.Key("purchaseCount"), w.Int(t->purchaseCount);
        Text(w, "displayName", t->displayName);
        Text(w, "secondText", t->secondText);
        w.Key("bonusValue"), w.Int(t->bonusValue);
        w.Key("transportRequests"), w.Int(t->transportRequests);
        w.EndObject();
    }
    w.EndArray();
    w.Key("allShips");
    w.StartArray();
    for (const Ref<ShipData>& s : *r->allShips)
        WriteShip(w, s);
    w.EndArray();
    w.Key("DisplayTurn"), w.Int(r->get_DisplayTurn());
    w.EndObject();
}

void BM_SaveSlotServiceSaveAll(benchmark::State& state)
{
    EnsureScene();
    for (auto _ : state)
        Scene::slots->SaveAll();
    state.SetItemsProcessed(state.iterations() * kSlots);
}
BENCHMARK(BM_SaveSlotServiceSaveAll);

void BM_RapidJsonSaveFive(benchmark::State& state)
{
    EnsureScene();
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kSlots; ++i)
        {
            rapidjson::StringBuffer buffer;
            Writer w(buffer);
            WriteRecord(w, Scene::slots->slots->get_Item(i));
            PlayerPrefs::SetString(Game::SaveGameHelper::SlotKey(i), String::FromUTF8(buffer.GetString()));
        }
        PlayerPrefs::Save();
    }
    state.SetItemsProcessed(state.iterations() * kSlots);
}
BENCHMARK(BM_RapidJsonSaveFive);

void BM_SaveSlotServiceLoad(benchmark::State& state)
{
    EnsureScene();
    Scene::slots->SaveAll();
    for (auto _ : state)
        Scene::slots->Load();
    state.SetItemsProcessed(state.iterations() * kSlots);
}
BENCHMARK(BM_SaveSlotServiceLoad);

Ref<String> TextOf(const rapidjson::Value& v)
{
    return v.IsString() ? String::FromUTF8(std::string_view(v.GetString(), v.GetStringLength())) : nullptr;
}

Ref<ShipData> ReadShip(const rapidjson::Value& v)
{
    Ref<ShipData> s = ShipData::New();
    s->kind = v["kind"].GetInt();
    s->addedBySideId = v["addedBySideId"].GetInt();
    s->unitId = v["unitId"].GetInt();
    s->owner = v["owner"].GetInt();
    s->name = TextOf(v["name"]);
    s->maxHealth = v["maxHealth"].GetInt();
    s->health = v["health"].GetInt();
    s->isVisible = v["isVisible"].GetBool();
    s->scoreValue = v["scoreValue"].GetInt();
    s->maxAircraftLaunches = v["maxAircraftLaunches"].GetInt();
    s->revealRadius = float(v["revealRadius"].GetDouble());
    s->hasExtraData = v["hasExtraData"].GetBool();
    s->linkId = v["linkId"].GetInt();
    s->routeObjectName = TextOf(v["routeObjectName"]);
    s->startSlot = v["startSlot"].GetInt();
    s->canDive = v["canDive"].GetBool();
    s->detectsDeep = v["detectsDeep"].GetBool();
    s->typeId = v["typeId"].GetInt();
    s->variant = v["variant"].GetInt();
    s->initialMaxSpeed = v["initialMaxSpeed"].GetInt();
    s->maxSpeed = v["maxSpeed"].GetInt();
    s->initialTurningArc = v["initialTurningArc"].GetInt();
    s->turningArc = v["turningArc"].GetInt();
    s->refitted = v["refitted"].GetBool();
    s->prefersMarkedSlot = v["prefersMarkedSlot"].GetBool();
    s->rangeGrid = v["rangeGrid"].GetBool();
    s->targetClass = v["targetClass"].GetInt();
    s->location = v["location"].GetInt();
    s->movedThisTurn = v["movedThisTurn"].GetBool();
    return s;
}

Ref<scriptrt::Array<int32_t>> ReadInts(const rapidjson::Value& v)
{
    if (!v.IsArray())
        return nullptr;
    auto a = scriptrt::Array<int32_t>::New(int32_t(v.Size()));
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
        (*a)[int32_t(i)] = v[i].GetInt();
    return a;
}

void BM_RapidJsonLoadFive(benchmark::State& state)
{
    EnsureScene();
    Scene::slots->SaveAll();
    Ref<List<Ref<SaveGameRecord>>> records = List<Ref<SaveGameRecord>>::New();
    for (auto _ : state)
    {
        records->Clear();
        for (int32_t i = 0; i < kSlots; ++i)
        {
            const std::string text = PlayerPrefs::GetString(Game::SaveGameHelper::SlotKey(i))->ToUTF8();
            rapidjson::Document d;
            d.Parse(text.c_str(), text.size());
            Ref<SaveGameRecord> r = SaveGameRecord::New();
            r->slotIndex = d["slotIndex"].GetInt();
            r->savedAt = System::DateTime::Parse(TextOf(d["savedAt"]));
            r->firstPlayerFaction = d["firstPlayerFaction"].GetInt();
            r->difficulty = d["difficulty"].GetInt();
            r->campaignMapIndex = d["campaignMapIndex"].GetInt();
            r->turnNumber = d["turnNumber"].GetInt();
            r->isEmpty = d["isEmpty"].GetBool();
            r->currentPlayerIndex = d["currentPlayerIndex"].GetInt();
            r->stepCounter = d["stepCounter"].GetInt();
            r->version = float(d["version"].GetDouble());
            const rapidjson::Value& players = d["players"];
            r->players = scriptrt::Array<Ref<PlayerRecord>>::New(int32_t(players.Size()));
            for (rapidjson::SizeType p = 0; p < players.Size(); ++p)
            {
                const rapidjson::Value& v = players[p];
                Ref<PlayerRecord> player = PlayerRecord::New();
                player->index = v["index"].GetInt();
                player->label = TextOf(v["label"]);
                player->slot = v["slot"].GetInt();
                player->name = TextOf(v["name"]);
                player->money = v["money"].GetInt();
                player->faction = v["faction"].GetInt();
                player->side = v["side"].GetInt();
                player->kind = v["kind"].GetInt();
                const rapidjson::Value& c = v["colour"];
                player->colour = QuellinEngine::Color(float(c["r"].GetDouble()), float(c["g"].GetDouble()),
                                                      float(c["b"].GetDouble()), float(c["a"].GetDouble()));
                player->scoutPoints = v["scoutPoints"].GetInt();
                player->campaignScore = v["campaignScore"].GetInt();
                player->shipTypeStats = ReadInts(v["shipTypeStats"]);
                player->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
                player->battleShips = List<Ref<ShipData>>::New();
                for (const rapidjson::Value& s : v["battleShips"].GetArray())
                    player->battleShips->Add(ReadShip(s));
                player->inBattle = v["inBattle"].GetBool();
                player->attacker = v["attacker"].GetBool();
                (*r->players)[int32_t(p)] = player;
            }
            const rapidjson::Value& territories = d["territories"];
            r->territories = scriptrt::Array<Ref<TerritoryData>>::New(int32_t(territories.Size()));
            for (rapidjson::SizeType t = 0; t < territories.Size(); ++t)
            {
                const rapidjson::Value& v = territories[t];
                Ref<TerritoryData> level = TerritoryData::New();
                level->levelIndex = v["levelIndex"].GetInt();
                level->column2 = v["column2"].GetInt();
                level->levelKey = TextOf(v["levelKey"]);
                level->column3 = v["column3"].GetInt();
                level->column4 = v["column4"].GetInt();
                level->sceneName = TextOf(v["sceneName"]);
                level->column5 = ReadInts(v["column5"]);
                level->column7 = v["column7"].GetBool();
                level->column10 = v["column10"].GetInt();
                level->kind3Count = v["kind3Count"].GetInt();
                level->extraUnitKinds = ReadInts(v["extraUnitKinds"]);
                level->modeGroup = v["modeGroup"].GetInt();
                level->specialPlayerIndex = v["specialPlayerIndex"].GetInt();
                level->id = v["id"].GetInt();
                level->owner = v["owner"].GetInt();
                level->income = v["income"].GetInt();
                level->transportsNeeded = v["transportsNeeded"].GetInt();
                level->neighbours = ReadInts(v["neighbours"]);
                level->hasPort = v["hasPort"].GetBool();
                level->scouted = v["scouted"].GetBool();
                const rapidjson::Value& slots = v["shipSlots"];
                if (slots.IsArray())
                {
                    level->shipSlots = scriptrt::Array<Ref<scriptrt::Array<int32_t>>>::New(int32_t(slots.Size()));
                    for (rapidjson::SizeType d = 0; d < slots.Size(); ++d)
                        (*level->shipSlots)[int32_t(d)] = ReadInts(slots[d]);
                }
                level->defenceKinds = ReadInts(v["defenceKinds"]);
                level->side = v["side"].GetInt();
                level->purchaseCount = v["purchaseCount"].GetInt();
                level->displayName = TextOf(v["displayName"]);
                level->secondText = TextOf(v["secondText"]);
                level->bonusValue = v["bonusValue"].GetInt();
                level->transportRequests = v["transportRequests"].GetInt();
                (*r->territories)[int32_t(t)] = level;
            }
            const rapidjson::Value& ships = d["allShips"];
            r->allShips = scriptrt::Array<Ref<ShipData>>::New(int32_t(ships.Size()));
            for (rapidjson::SizeType s = 0; s < ships.Size(); ++s)
                (*r->allShips)[int32_t(s)] = ReadShip(ships[s]);
            records->Add(r);
        }
        benchmark::DoNotOptimize(records.object());
    }
    state.SetItemsProcessed(state.iterations() * kSlots);
}
BENCHMARK(BM_RapidJsonLoadFive);

void BM_SaveBattleRecord24Units(benchmark::State& state)
{
    EnsureScene();
    for (auto _ : state)
        Game::BattleManager::SaveBattleRecord();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveBattleRecord24Units);

void BM_CaptureAllTenEntries24Units(benchmark::State& state)
{
    EnsureScene();
    int32_t turn = 0;
    for (auto _ : state)
    {
        Ref<Game::BattleSnapshotParts> parts = Game::BattleSnapshot::CaptureAll();
        // A new text every time, as every turn's record is (its time changes): the preference
        // save writes the file each time on both sides.
        parts->managerState->initiativeCeiling = ++turn;
        Ref<String> text = QuellinEngine::JsonUtility::ToJson(parts);
        for (int32_t i = 0; i < Scene::keys->get_Count(); ++i)
            PlayerPrefs::SetString(Scene::keys->get_Item(i), text);
        PlayerPrefs::Save();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CaptureAllTenEntries24Units);
} // namespace

// The online menus' word filters, each against the plain work it stands for:
// - MaskedWordList.Censor (the masking of CensorService and ChatWordFilter) of a 200-character
//   chat line against a 100-word list, against the same 100 case-insensitive Regex objects
//   compiled once by hand, each replacing its matches with a mask text made beforehand.
// - MnHostMenu.ReceiveFleet of 24 ship transfer records (read whole, every ship rebuilt with the
//   ship factory, the owner's player record given the fleet), against JsonHelper.FromJson of the
//   same list plus 24 CreateShipData calls filled by hand.
// Both sides do the same work; a check before the first measurement compares their results.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/AppFlow/ViewMenus/MnHostMenu.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipTransfer.h"
#include "Game/DataBinding/MaskedWordList.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Regex.h"
#include "scriptrt/String.h"

namespace
{
using Game::MaskedWordList;
using scriptrt::Ref;
using System::String;
using System::Text::RegularExpressions::Regex;
using System::Text::RegularExpressions::RegexOptions;

void EnsureEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "QuellinEngine.UI.dll",
                                "Assembly-CSharp.dll"};
    StartBenchEngine(options);
    QuellinEngine::Debug::get_logger()->set_filterLogType(QuellinEngine::LogType::Warning);
}

// 100 made-up lower-case words of 4 to 9 letters, all different.
const std::vector<std::string>& ListedWords()
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        const char* syllables[] = {"gr", "ok", "mar", "ti", "zel", "pu", "vos", "ka", "ne", "dro"};
        for (int i = 0; i < 100; ++i)
        {
            std::string w = std::string(syllables[i % 10]) + syllables[(i / 10) % 10] + "x";
            w += std::string(size_t(i % 4), char('a' + i % 7));
            out.push_back(w);
        }
        return out;
    }();
    return words;
}

// A 200-character line of mixed-case prose holding four of the listed words.
Ref<String> ChatLine()
{
    const std::vector<std::string>& w = ListedWords();
    std::string line = "Fair winds to the " + w[3] + " fleet, we meet at the Narrows at dawn; bring the " + w[41] +
                       " and the " + w[77] + ", Captain, and keep your " + w[90] + " guns dry";
    while (line.size() < 200)
        line += " and steady";
    line.resize(200);
    return String::FromUTF8(line);
}

Ref<MaskedWordList::Words> WordArray()
{
    const std::vector<std::string>& w = ListedWords();
    Ref<MaskedWordList::Words> out = MaskedWordList::Words::New(int32_t(w.size()));
    for (size_t i = 0; i < w.size(); ++i)
        (*out)[int32_t(i)] = String::FromUTF8(w[i]);
    return out;
}

// Script arrays, not std::vectors: the collector sees only its own heap and the statics.
struct Plain
{
    Ref<MaskedWordList::Patterns> patterns;
    Ref<MaskedWordList::Words> masks;
};

Plain& PlainFilter()
{
    static Plain plain = [] {
        Plain p;
        Ref<MaskedWordList::Words> words = WordArray();
        p.patterns = MaskedWordList::Patterns::New(words->get_Length());
        p.masks = MaskedWordList::Words::New(words->get_Length());
        for (int32_t i = 0; i < words->get_Length(); ++i)
        {
            (*p.patterns)[i] = Regex::New((*words)[i], RegexOptions::IgnoreCase);
            (*p.masks)[i] = MaskedWordList::Mask((*words)[i]);
        }
        return p;
    }();
    return plain;
}

Ref<String> PlainCensor(Plain& plain, Ref<String> text)
{
    for (int32_t i = 0; i < plain.patterns->get_Length(); ++i)
        text = (*plain.patterns)[i]->Replace(text, (*plain.masks)[i]);
    return text;
}

void CheckSameResult(Ref<MaskedWordList> list, Ref<String> line)
{
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    std::string masked = list->Censor(line)->ToUTF8();
    if (masked != PlainCensor(PlainFilter(), line)->ToUTF8() || masked == line->ToUTF8())
    {
        std::fprintf(stderr, "The two censors disagree or mask nothing: %s\n", masked.c_str());
        std::abort();
    }
}

void BM_MaskedWordListCensor200Of100(benchmark::State& state)
{
    EnsureEngine();
    static Ref<MaskedWordList> list = MaskedWordList::Make(WordArray());
    Ref<String> line = ChatLine();
    CheckSameResult(list, line);
    for (auto _ : state)
        benchmark::DoNotOptimize(list->Censor(line).object());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaskedWordListCensor200Of100);

void BM_PlainRegexCensor200Of100(benchmark::State& state)
{
    EnsureEngine();
    Plain& plain = PlainFilter();
    Ref<String> line = ChatLine();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainCensor(plain, line).object());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainRegexCensor200Of100);

// ---- The fleet from the other player ----

using Ships = System::Collections::Generic::List<Ref<Game::ShipData>>;
using Records = scriptrt::Array<Ref<Game::ShipTransferRecord>>;

struct FleetScene
{
    Ref<Game::MnHostMenu> host;
    Ref<System::String> json;
    Ref<Game::PlayerRecord> guest;
};

// A host menu, two player records and the JSON of a 24-ship fleet of every ship type.
FleetScene& Fleet()
{
    static FleetScene scene = [] {
        EnsureEngine();
        FleetScene f;
        Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
        state->maxShipsPerTerritory = 24;
        state->players = System::Collections::Generic::List<Ref<Game::PlayerRecord>>::New();
        state->players->Add(Game::PlayerRecord::New());
        f.guest = Game::PlayerRecord::New();
        f.guest->index = 1;
        state->players->Add(f.guest);
        Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
        Ref<Ships> ships = Ships::New();
        for (int32_t i = 0; i < 24; ++i)
        {
            Ref<Game::ShipData> ship = factory->CreateShipData(1 + i % 7, false, 1);
            ship->name = String::FromUTF8("Ship " + std::to_string(i));
            ships->Add(ship);
        }
        Game::ShipTransfer::AssignStartSlots(ships, 24);
        f.json = Game::ShipTransfer::WriteFleet(ships, true);
        Ref<QuellinEngine::GameObject> object = QuellinEngine::GameObject::New("Host"_s);
        f.host = object->AddComponent<Game::MnHostMenu>();
        return f;
    }();
    return scene;
}

// The plain reading: one FromJson of the list, then each ship made and filled by hand.
Ref<Ships> PlainReceive(Ref<System::String> json, int32_t owner)
{
    Ref<Records> records = scriptrt::Cast<Records>(Game::JsonHelper::FromJson(json, scriptrt::typeof<Records>()));
    Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
    Ref<Ships> ships = Ships::New();
    for (const Ref<Game::ShipTransferRecord>& r : *records)
    {
        Ref<Game::ShipData> ship = factory->CreateShipData(r->typeId, false, 1);
        ship->name = r->name;
        ship->owner = owner;
        for (int32_t i = 0; i < r->weaponTypes->get_Length(); ++i)
            (*ship->weaponTypes)[i] = (*r->weaponTypes)[i];
        for (int32_t i = 0; r->aircraftTypes != nullptr && i < r->aircraftTypes->get_Length(); ++i)
            (*ship->aircraftTypes)[i] = (*r->aircraftTypes)[i];
        ship->extra->cost = r->captainLevel;
        ship->extra->name = r->captainName;
        ship->extra->items = System::Collections::Generic::List<int32_t>::New();
        for (int32_t i = 0; i < r->captainPowerUps->get_Length(); ++i)
            ship->extra->items->Add((*r->captainPowerUps)[i]);
        ship->startSlot = r->startSlot;
        ships->Add(ship);
    }
    return ships;
}

void CheckSameFleet(FleetScene& f)
{
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    f.guest->battleShips = nullptr;
    f.host->ReceiveFleet(1, f.json);
    Ref<Ships> plain = PlainReceive(f.json, 1);
    bool same = f.guest->battleShips != nullptr && f.guest->battleShips->get_Count() == 24 && plain->get_Count() == 24;
    for (int32_t i = 0; same && i < 24; ++i)
    {
        Ref<Game::ShipData> a = f.guest->battleShips->get_Item(i);
        Ref<Game::ShipData> b = plain->get_Item(i);
        same = a->typeId == b->typeId && a->startSlot == b->startSlot && String::Equals(a->name, b->name) &&
               a->owner == b->owner;
    }
    if (!same)
    {
        std::fprintf(stderr, "The host menu's fleet and the plain reading differ\n");
        std::abort();
    }
}

void BM_HostMenuReceiveFleet24(benchmark::State& state)
{
    FleetScene& f = Fleet();
    CheckSameFleet(f);
    for (auto _ : state)
    {
        f.host->ReceiveFleet(1, f.json);
        benchmark::DoNotOptimize(f.guest->battleShips.object());
    }
    state.SetItemsProcessed(state.iterations() * 24);
}
BENCHMARK(BM_HostMenuReceiveFleet24);

void BM_PlainFromJsonFleet24(benchmark::State& state)
{
    FleetScene& f = Fleet();
    for (auto _ : state)
    {
        Ref<Ships> ships = PlainReceive(f.json, 1);
        f.guest->battleShips = ships;
        benchmark::DoNotOptimize(ships.object());
    }
    state.SetItemsProcessed(state.iterations() * 24);
}
BENCHMARK(BM_PlainFromJsonFleet24);
} // namespace

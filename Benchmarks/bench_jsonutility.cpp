// JsonUtility on script objects: a fleet of about 1 MB of compact JSON (1100 ships, each with
// scalars, a name, a Vector3, a Quaternion, a Color32, a float array, a list of crew members and
// an AnimationCurve) converted with ToJson and FromJson, against RapidJSON's own DOM write and
// parse of the same text in the same run. Bytes per second are bytes of compact JSON text; the
// goal is at least 40% of RapidJSON's speed in each direction.
//
//   BM_JsonUtilityToJson      script objects -> text (the command list built for the call)
//   BM_RapidJsonWrite         a parsed RapidJSON document -> text
//   BM_JsonUtilityFromJson    text (copied, parsed in place) -> new script objects
//   BM_JsonReadTransferParse  the parse alone, the first half of FromJson
//   BM_RapidJsonParseInsitu   text (copied, parsed in place) -> RapidJSON document
//   BM_RapidJsonParse         text -> RapidJSON document

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Scripting/Serialization/JsonUtility.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "ScriptAPI/AnimationCurve.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace BenchJson
{
using scriptrt::Array;
using scriptrt::Ref;
using System::String;
using System::Collections::Generic::List;

class Sailor : public System::Object
{
    SCRIPT_CLASS(Sailor, System::Object);

public:
    int32_t id;
    float morale;
    Ref<String> role;
};

class Ship : public System::Object
{
    SCRIPT_CLASS(Ship, System::Object);

public:
    int32_t id;
    Ref<String> name;
    bool docked;
    uint16_t crewCount;
    float speed;
    QuellinEngine::Vector3 position;
    QuellinEngine::Quaternion rotation;
    QuellinEngine::Color32 colour;
    Ref<Array<float>> armour;
    Ref<List<Ref<Sailor>>> crew;
    Ref<QuellinEngine::AnimationCurve> throttle;
};

class Fleet : public System::Object
{
    SCRIPT_CLASS(Fleet, System::Object);

public:
    Ref<String> title;
    Ref<Array<Ref<Ship>>> ships;
};
} // namespace BenchJson

SCRIPT_REFLECT(BenchJson::Sailor, "BenchJson", SCRIPT_FIELD(id), SCRIPT_FIELD(morale), SCRIPT_FIELD(role),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(BenchJson::Ship, "BenchJson", SCRIPT_FIELD(id), SCRIPT_FIELD(name), SCRIPT_FIELD(docked),
               SCRIPT_FIELD(crewCount), SCRIPT_FIELD(speed), SCRIPT_FIELD(position), SCRIPT_FIELD(rotation),
               SCRIPT_FIELD(colour), SCRIPT_FIELD(armour), SCRIPT_FIELD(crew), SCRIPT_FIELD(throttle),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(BenchJson::Fleet, "BenchJson", SCRIPT_FIELD(title), SCRIPT_FIELD(ships), SCRIPT_SERIALIZABLE);

namespace
{
using namespace BenchJson;

constexpr int32_t kShips = 1100; // about 1 MB of compact text

// The player's start-up: the main thread records itself and installs the allocators (temporary
// memory is served as in the player), the runtime starts, and a scripting manager lists this
// program's image.
bool EnsureEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.memoryManager = true;
    StartBenchEngine(options);
    return true;
}

Ref<String> Text(const char* utf8)
{
    return Ref<String>(reinterpret_cast<String*>(ScriptingStringNew(utf8)));
}

Ref<Fleet> MakeFleet()
{
    Ref<Fleet> fleet = Fleet::New();
    fleet->title = Text("Northern squadron");
    fleet->ships = Array<Ref<Ship>>::New(kShips);
    for (int32_t i = 0; i < kShips; ++i)
    {
        Ref<Ship> s = Ship::New();
        const float f = static_cast<float>(i);
        s->id = i * 7919;
        s->name = Text(i % 2 ? "Frigate \"Resolute\"" : "Destroyer");
        s->docked = (i % 3) == 0;
        s->crewCount = static_cast<uint16_t>(i % 400);
        s->speed = f * 0.37f;
        s->position = {f * 1.5f, -f * 0.25f, 1000.0f / (f + 1.0f)};
        s->rotation = {0.1f, 0.2f, 0.3f, 0.927f};
        s->colour = {static_cast<uint8_t>(i), 128, 64, 255};
        s->armour = Array<float>::New(8);
        for (int k = 0; k < 8; ++k)
            (*s->armour)[k] = 1.5f + 0.1f * static_cast<float>(k);
        s->crew = List<Ref<Sailor>>::New();
        for (int k = 0; k < 2; ++k)
        {
            Ref<Sailor> sailor = Sailor::New();
            sailor->id = i * 2 + k;
            sailor->morale = 0.5f + 0.01f * static_cast<float>(k);
            sailor->role = Text(k ? "gunner" : "helm");
            s->crew->Add(sailor);
        }
        s->throttle = QuellinEngine::AnimationCurve::New();
        s->throttle->AddKey(QuellinEngine::Keyframe{0.0f, 0.0f, 0.0f, 1.0f});
        s->throttle->AddKey(QuellinEngine::Keyframe{0.5f, f * 0.01f, 1.0f, 1.0f});
        s->throttle->AddKey(QuellinEngine::Keyframe{1.0f, 1.0f, 1.0f, 0.0f});
        (*fleet->ships)[i] = s;
    }
    return fleet;
}

ScriptingObjectPtr Engine(const Ref<Fleet>& fleet)
{
    return reinterpret_cast<ScriptingObjectPtr>(fleet.get());
}

const std::string& FleetText()
{
    static const std::string text = [] {
        EngineString out;
        JsonUtility::ToJson(Engine(MakeFleet()), out, false, 0);
        return std::string(out.c_str(), out.size());
    }();
    return text;
}

// Collections and finalizers (the curves' native records) between timed runs.
void CollectGarbage(benchmark::State& state)
{
    state.PauseTiming();
    scriptrt::GCCollect();
    scriptrt::RunPendingFinalizers();
    state.ResumeTiming();
}

void BM_JsonUtilityToJson(benchmark::State& state)
{
    if (!EnsureEngine())
        return state.SkipWithError("the script runtime did not start");
    Ref<Fleet> fleet = MakeFleet();
    EngineString text;
    for (auto _ : state)
    {
        JsonUtility::ToJson(Engine(fleet), text, false, 0);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_JsonUtilityToJson)->Unit(benchmark::kMillisecond);

void BM_RapidJsonWrite(benchmark::State& state)
{
    if (!EnsureEngine())
        return state.SkipWithError("the script runtime did not start");
    const std::string& source = FleetText();
    rapidjson::Document document;
    document.Parse(source.c_str());
    size_t size = 0;
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        size = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);

void BM_JsonUtilityFromJson(benchmark::State& state)
{
    if (!EnsureEngine())
        return state.SkipWithError("the script runtime did not start");
    const std::string& source = FleetText();
    std::vector<char> buffer(source.size() + 1);
    ScriptingObjectPtr fleet = nullptr;
    int64_t runs = 0;
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), source.c_str(), source.size() + 1);
        EngineString error;
        fleet = JsonUtility::FromJsonNew(buffer.data(), Fleet::Class(), error, 0);
        benchmark::DoNotOptimize(fleet);
        if (++runs % 8 == 0)
            CollectGarbage(state);
    }
    const Ref<Fleet> read(reinterpret_cast<Fleet*>(fleet));
    if (!read || !read->ships || read->ships->get_Length() != kShips ||
        (*read->ships)[kShips - 1]->crew->get_Count() != 2)
        state.SkipWithError("the fleet did not read back");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_JsonUtilityFromJson)->Unit(benchmark::kMillisecond);

// The first half of FromJson alone: the engine's parse of the text (numbers converted exactly).
void BM_JsonReadTransferParse(benchmark::State& state)
{
    if (!EnsureEngine())
        return state.SkipWithError("the script runtime did not start");
    const std::string& source = FleetText();
    std::vector<char> buffer(source.size() + 1);
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), source.c_str(), source.size() + 1);
        EngineString error;
        JsonReadTransfer* transfer = CreateJsonReadTransfer(buffer.data(), error, 0);
        benchmark::DoNotOptimize(transfer);
        DestroyJsonReadTransfer(transfer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_JsonReadTransferParse)->Unit(benchmark::kMillisecond);

void BM_RapidJsonParseInsitu(benchmark::State& state)
{
    if (!EnsureEngine())
        return state.SkipWithError("the script runtime did not start");
    const std::string& source = FleetText();
    std::vector<char> buffer(source.size() + 1);
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), source.c_str(), source.size() + 1);
        rapidjson::Document document;
        document.ParseInsitu(buffer.data());
        benchmark::DoNotOptimize(document.MemberCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_RapidJsonParseInsitu)->Unit(benchmark::kMillisecond);

void BM_RapidJsonParse(benchmark::State& state)
{
    if (!EnsureEngine())
        return state.SkipWithError("the script runtime did not start");
    const std::string& source = FleetText();
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(source.c_str());
        benchmark::DoNotOptimize(document.MemberCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);
} // namespace

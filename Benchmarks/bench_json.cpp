// JSON transfers: a document of about 1 MB of engine values (a fleet of ships: scalars, a name,
// a vector, a quaternion, a colour, an array of floats and an animation curve each) written and
// read through JsonWriteTransfer and JsonReadTransfer, against RapidJSON's own DOM write and
// parse of the same text in the same run. Bytes per second are bytes of compact JSON text.
//
//   BM_JsonWriteTransfer      engine values -> document -> text
//   BM_RapidJsonWrite         a parsed RapidJSON document -> text
//   BM_JsonReadTransfer       text (copied, parsed in place) -> document -> engine values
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

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
constexpr size_t kShips = 1800;

// The player's start-up: the main thread records itself and installs the allocators, so the
// transfers' temporary memory is served as in the player.
struct StartUp
{
    StartUp()
    {
        Thread::SetMainThreadID();
        GetMemoryManager().InitializeThreadTempAllocator(MemoryManager::kMainThreadTempSize);
    }
};
const StartUp s_StartUp;

struct Ship
{
    DECLARE_SERIALIZE_NO_PPTR(Ship)

    int32_t id = 0;
    EngineString name;
    bool docked = false;
    uint16_t crew = 0;
    float speed = 0;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    ColorRGBA32 colour = ColorRGBA32(0, 0, 0, 255);
    dynamic_array<float> armour;
    AnimationCurve throttle;
};

template<class TransferFunction>
void Ship::Transfer(TransferFunction& transfer)
{
    TRANSFER(id);
    TRANSFER(name);
    TRANSFER(docked);
    TRANSFER(crew);
    TRANSFER(speed);
    TRANSFER(position);
    TRANSFER(rotation);
    TRANSFER(colour);
    TRANSFER(armour);
    TRANSFER(throttle);
}

struct Fleet
{
    DECLARE_SERIALIZE_NO_PPTR(Fleet)
    EngineString title;
    std::vector<Ship> ships;
};

template<class TransferFunction>
void Fleet::Transfer(TransferFunction& transfer)
{
    TRANSFER(title);
    TRANSFER(ships);
}

Fleet MakeFleet()
{
    Fleet fleet;
    fleet.title = "Northern squadron";
    fleet.ships.resize(kShips);
    for (size_t i = 0; i < kShips; ++i)
    {
        Ship& s = fleet.ships[i];
        const float f = static_cast<float>(i);
        s.id = static_cast<int32_t>(i * 7919);
        s.name = i % 2 ? "Frigate \"Resolute\"" : "Destroyer";
        s.docked = (i % 3) == 0;
        s.crew = static_cast<uint16_t>(i % 400);
        s.speed = f * 0.37f;
        s.position = Vector3f(f * 1.5f, -f * 0.25f, 1000.0f / (f + 1.0f));
        s.rotation = NormalizeSafe(Quaternionf(0.1f * f, 0.2f, 0.3f, 1.0f));
        s.colour = ColorRGBA32(static_cast<uint8_t>(i), 128, 64, 255);
        for (int k = 0; k < 8; ++k)
            s.armour.push_back(1.5f + 0.1f * static_cast<float>(k));
        s.throttle.AddKey(Keyframe(0.0f, 0.0f, 0.0f, 1.0f));
        s.throttle.AddKey(Keyframe(0.5f, f * 0.01f, 1.0f, 1.0f));
        s.throttle.AddKey(Keyframe(1.0f, 1.0f, 1.0f, 0.0f));
    }
    return fleet;
}

const std::string& FleetText()
{
    static const std::string text = [] {
        Fleet fleet = MakeFleet();
        JsonWriteTransfer transfer(0);
        JsonSerializeTraits<Fleet>::Transfer(fleet, transfer);
        std::string out;
        transfer.OutputToString(out, false);
        return out;
    }();
    return text;
}

void BM_JsonWriteTransfer(benchmark::State& state)
{
    Fleet fleet = MakeFleet();
    EngineString text;
    for (auto _ : state)
    {
        JsonWriteTransfer transfer(0);
        JsonSerializeTraits<Fleet>::Transfer(fleet, transfer);
        transfer.OutputToString(text, false);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_JsonWriteTransfer)->Unit(benchmark::kMillisecond);

void BM_RapidJsonWrite(benchmark::State& state)
{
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

void BM_JsonReadTransfer(benchmark::State& state)
{
    const std::string& source = FleetText();
    std::vector<char> buffer(source.size() + 1);
    Fleet fleet;
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), source.c_str(), source.size() + 1);
        JsonReadTransfer transfer(buffer.data(), 0, kMemDefault, true);
        JsonSerializeTraits<Fleet>::Transfer(fleet, transfer);
        benchmark::DoNotOptimize(fleet.ships.data());
    }
    if (fleet.ships.size() != kShips || fleet.ships[kShips - 1].throttle.GetKeyCount() != 3)
        state.SkipWithError("the fleet did not read back");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_JsonReadTransfer)->Unit(benchmark::kMillisecond);

void BM_RapidJsonParseInsitu(benchmark::State& state)
{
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

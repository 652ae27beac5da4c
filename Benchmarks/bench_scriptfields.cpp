// Script field serialization: 10,000 script objects of 20 mixed fields each (integers, floats,
// booleans, a 16-bit value, a double, a 64-bit value, two vectors, a quaternion, a colour, a
// string, an int array and an enumeration) written and read through their cached command lists,
// against a native class with the same fields through the binary transfers in the same run.
// Items per second are objects. BM_ScriptStringsOnly is the managed string each object's read
// makes, alone: the floor below which the script read cannot go.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace BenchFields
{
using scriptrt::Array;
using scriptrt::Ref;

enum class Stance : int32_t
{
    Idle,
    Attack,
};
SCRIPT_ENUM(Stance, "BenchFields", Idle, Attack);

class Record : public System::Object
{
    SCRIPT_CLASS(Record, System::Object);

public:
    int32_t i0, i1, i2, i3;
    float f0, f1, f2, f3;
    bool b0, b1;
    int16_t s0;
    double d0;
    int64_t l0;
    QuellinEngine::Vector3 v0, v1;
    QuellinEngine::Quaternion q0;
    QuellinEngine::Color32 c0;
    Ref<System::String> name;
    Ref<Array<int32_t>> ids;
    Stance stance;
};
} // namespace BenchFields

SCRIPT_REFLECT(BenchFields::Record, "BenchFields", SCRIPT_FIELD(i0), SCRIPT_FIELD(i1), SCRIPT_FIELD(i2),
               SCRIPT_FIELD(i3), SCRIPT_FIELD(f0), SCRIPT_FIELD(f1), SCRIPT_FIELD(f2), SCRIPT_FIELD(f3),
               SCRIPT_FIELD(b0), SCRIPT_FIELD(b1), SCRIPT_FIELD(s0), SCRIPT_FIELD(d0), SCRIPT_FIELD(l0),
               SCRIPT_FIELD(v0), SCRIPT_FIELD(v1), SCRIPT_FIELD(q0), SCRIPT_FIELD(c0), SCRIPT_FIELD(name),
               SCRIPT_FIELD(ids), SCRIPT_FIELD(stance));

namespace
{
using namespace BenchFields;
using System::String;

constexpr int32_t kObjects = 10000;

// The same twenty fields in a native class, stored in the same form.
struct NativeRecord
{
    DECLARE_SERIALIZE_NO_PPTR(NativeRecord)

    int32_t i0 = 0, i1 = 0, i2 = 0, i3 = 0;
    float f0 = 0, f1 = 0, f2 = 0, f3 = 0;
    bool b0 = false, b1 = false;
    int16_t s0 = 0;
    double d0 = 0;
    int64_t l0 = 0;
    Vector3f v0 = Vector3f(0, 0, 0), v1 = Vector3f(0, 0, 0);
    Quaternionf q0 = Quaternionf(0, 0, 0, 1);
    ColorRGBA32 c0 = ColorRGBA32(0, 0, 0, 0);
    EngineString name;
    dynamic_array<int32_t> ids;
    int32_t stance = 0;
};

template<class TransferFunction>
void NativeRecord::Transfer(TransferFunction& transfer)
{
    TRANSFER(i0);
    TRANSFER(i1);
    TRANSFER(i2);
    TRANSFER(i3);
    TRANSFER(f0);
    TRANSFER(f1);
    TRANSFER(f2);
    TRANSFER(f3);
    TRANSFER(b0);
    transfer.Align();
    TRANSFER(b1);
    transfer.Align();
    TRANSFER(s0);
    transfer.Align();
    TRANSFER(d0);
    TRANSFER(l0);
    TRANSFER(v0);
    TRANSFER(v1);
    TRANSFER(q0);
    TRANSFER(c0);
    TRANSFER(name);
    TRANSFER(ids);
    TRANSFER(stance);
}

// The scripting manager with the engine's script API and this program's image loaded, as after
// the global managers load (the field rules ask it which assemblies are scripts').
void EnsureEnvironment()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    StartBenchEngine(options);
}

Ref<Array<Ref<Record>>> MakeScriptRecords()
{
    Ref<Array<Ref<Record>>> records = Array<Ref<Record>>::New(kObjects);
    for (int32_t n = 0; n < kObjects; ++n)
    {
        Ref<Record> r = Record::New();
        r->i0 = n;
        r->i1 = n * 2;
        r->f0 = n * 0.5f;
        r->b0 = (n & 1) != 0;
        r->s0 = static_cast<int16_t>(n % 300);
        r->d0 = n * 0.25;
        r->l0 = int64_t(n) << 20;
        r->v0 = {1, 2, 3};
        r->q0 = {0, 0, 0, 1};
        r->c0 = {1, 2, 3, 4};
        r->name = n % 2 ? String::FromUTF8("Frigate") : String::FromUTF8("Destroyer");
        r->ids = Array<int32_t>::New(8);
        r->stance = Stance::Attack;
        (*records)[n] = r;
    }
    return records;
}

std::vector<NativeRecord> MakeNativeRecords()
{
    std::vector<NativeRecord> records(kObjects);
    for (int32_t n = 0; n < kObjects; ++n)
    {
        NativeRecord& r = records[n];
        r.i0 = n;
        r.i1 = n * 2;
        r.f0 = n * 0.5f;
        r.b0 = (n & 1) != 0;
        r.s0 = static_cast<int16_t>(n % 300);
        r.d0 = n * 0.25;
        r.l0 = int64_t(n) << 20;
        r.v0 = Vector3f(1, 2, 3);
        r.c0 = ColorRGBA32(1, 2, 3, 4);
        r.name = n % 2 ? "Frigate" : "Destroyer";
        r.ids.resize_initialized(8, 0);
        r.stance = 1;
    }
    return records;
}

void WriteScript(const Ref<Array<Ref<Record>>>& records, CodeScriptCache* cache, dynamic_array<uint8_t>& bytes)
{
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    for (int32_t n = 0; n < kObjects; ++n)
        TransferScriptInstance(transfer, reinterpret_cast<ScriptingObjectPtr>((*records)[n].object()), Record::Class(),
                               cache);
    transfer.CompleteWriting();
}

void WriteNative(std::vector<NativeRecord>& records, dynamic_array<uint8_t>& bytes)
{
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    for (NativeRecord& record : records)
        transfer.Transfer(record, "record");
    transfer.CompleteWriting();
}

void BM_ScriptFieldsWrite(benchmark::State& state)
{
    EnsureEnvironment();
    Ref<Array<Ref<Record>>> records = MakeScriptRecords();
    CodeScriptCache* cache = CodeScriptCache::Build(Record::Class(), nullptr, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (auto _ : state)
    {
        WriteScript(records, cache, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["bytes/object"] = static_cast<double>(bytes.size()) / kObjects;
    cache->Release();
}
BENCHMARK(BM_ScriptFieldsWrite)->Unit(benchmark::kMillisecond);

void BM_NativeFieldsWrite(benchmark::State& state)
{
    std::vector<NativeRecord> records = MakeNativeRecords();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (auto _ : state)
    {
        WriteNative(records, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["bytes/object"] = static_cast<double>(bytes.size()) / kObjects;
}
BENCHMARK(BM_NativeFieldsWrite)->Unit(benchmark::kMillisecond);

void BM_ScriptFieldsRead(benchmark::State& state)
{
    EnsureEnvironment();
    Ref<Array<Ref<Record>>> records = MakeScriptRecords();
    CodeScriptCache* cache = CodeScriptCache::Build(Record::Class(), nullptr, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteScript(records, cache, bytes);
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer<false> transfer;
        transfer.SetupRead(source, 0, bytes.size(), 0, kMemTempAlloc);
        for (int32_t n = 0; n < kObjects; ++n)
            TransferScriptInstance(transfer, reinterpret_cast<ScriptingObjectPtr>((*records)[n].object()),
                                   Record::Class(), cache);
        benchmark::DoNotOptimize(transfer.End());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    cache->Release();
}
BENCHMARK(BM_ScriptFieldsRead)->Unit(benchmark::kMillisecond);

// The part of a script read no command list can save: one new managed string per object (a read
// never reuses the old one), made from the same stored bytes and stored into the same field.
void BM_ScriptStringsOnly(benchmark::State& state)
{
    EnsureEnvironment();
    Ref<Array<Ref<Record>>> records = MakeScriptRecords();
    for (auto _ : state)
    {
        for (int32_t n = 0; n < kObjects; ++n)
        {
            const char* text = n % 2 ? "Frigate" : "Destroyer";
            (*records)[n]->name = Ref<String>(reinterpret_cast<String*>(ScriptingStringNewLength(text, n % 2 ? 7 : 9)));
        }
        benchmark::DoNotOptimize(records.object());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ScriptStringsOnly)->Unit(benchmark::kMillisecond);

void BM_NativeFieldsRead(benchmark::State& state)
{
    std::vector<NativeRecord> records = MakeNativeRecords();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteNative(records, bytes);
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer<false> transfer;
        transfer.SetupRead(source, 0, bytes.size(), 0, kMemTempAlloc);
        for (NativeRecord& record : records)
            transfer.Transfer(record, "record");
        benchmark::DoNotOptimize(transfer.End());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_NativeFieldsRead)->Unit(benchmark::kMillisecond);
} // namespace

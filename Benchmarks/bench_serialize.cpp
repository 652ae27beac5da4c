// Binary transfers: 100,000 small records (about 100 bytes each: scalars, a vector, a short
// string, an array of floats) written and read through the binary transfers over memory, against
// a memcpy of the same number of bytes in the same run. Bytes per second are the serialized bytes.

#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
constexpr size_t kRecords = 100000;

struct ShipRecord
{
    DECLARE_SERIALIZE_NO_PPTR(ShipRecord)

    int32_t id = 0;
    bool docked = false;
    int16_t crew = 0;
    float speed = 0;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    EngineString name;
    dynamic_array<float> armour;
};

template<class TransferFunction>
void ShipRecord::Transfer(TransferFunction& transfer)
{
    TRANSFER(id);
    TRANSFER(docked);
    transfer.Align();
    TRANSFER(crew);
    transfer.Align();
    TRANSFER(speed);
    TRANSFER(position);
    TRANSFER(rotation);
    TRANSFER(name);
    TRANSFER(armour);
}

std::vector<ShipRecord> MakeRecords()
{
    std::vector<ShipRecord> records(kRecords);
    for (size_t i = 0; i < kRecords; ++i)
    {
        ShipRecord& r = records[i];
        r.id = static_cast<int32_t>(i);
        r.docked = (i & 1) != 0;
        r.crew = static_cast<int16_t>(i % 300);
        r.speed = static_cast<float>(i) * 0.5f;
        r.position = Vector3f(1, 2, 3);
        r.name = i % 2 ? "Frigate" : "Destroyer";
        r.armour.resize_initialized(8, 1.5f);
    }
    return records;
}

void WriteAll(std::vector<ShipRecord>& records, dynamic_array<uint8_t>& bytes)
{
    bytes.clear(); // keeps the capacity of the previous run
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    for (ShipRecord& record : records)
        transfer.Transfer(record, "record");
    transfer.CompleteWriting();
}

void BM_BinaryWrite(benchmark::State& state)
{
    std::vector<ShipRecord> records = MakeRecords();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (auto _ : state)
    {
        WriteAll(records, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["bytes_per_record"] = static_cast<double>(bytes.size()) / kRecords;
}

void BM_BinaryRead(benchmark::State& state)
{
    std::vector<ShipRecord> records = MakeRecords();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteAll(records, bytes);
    std::vector<ShipRecord> read(kRecords);
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes);
        BinaryReadTransfer<false> transfer;
        transfer.SetupRead(source, 0, bytes.size(), 0, kMemTempAlloc);
        for (ShipRecord& record : read)
            transfer.Transfer(record, "record");
        benchmark::DoNotOptimize(transfer.End());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The reference: the same number of bytes copied with memcpy.
void BM_MemcpySameBytes(benchmark::State& state)
{
    std::vector<ShipRecord> records = MakeRecords();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteAll(records, bytes);
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_BinaryWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);
}

// The layout-tolerant read against the plain binary read: 100,000 objects stored one after the
// other (each starting on an 8-byte position), whose stored layout equals the running one, read
// back with TypeTreeReadTransfer and with BinaryReadTransfer from the same bytes. Goal: the
// type-tree read no more than 3x slower. For reference, the same read when the stored layout
// differs in its root (every field then found by name): BM_TypeTreeReadByName.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

namespace
{
constexpr size_t kObjects = 100000;

// A typical component: scalars, a flag with alignment, math types, a name and a short list.
struct Unit
{
    static const char* GetTypeString() { return "Unit"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    int32_t m_ID = 0;
    float m_Health = 0;
    bool m_Active = false;
    Vector3f m_Position = Vector3f(0, 0, 0);
    Quaternionf m_Rotation = Quaternionf(0, 0, 0, 1);
    EngineString m_Name;
    dynamic_array<int32_t> m_Waypoints;
    int32_t m_Team = 0;
    float m_Speed = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ID);
        TRANSFER(m_Health);
        TRANSFER(m_Active);
        transfer.Align();
        TRANSFER(m_Position);
        TRANSFER(m_Rotation);
        TRANSFER(m_Name);
        TRANSFER(m_Waypoints);
        TRANSFER(m_Team);
        TRANSFER(m_Speed);
    }
};

struct Stored
{
    Stored() : bytes(kMemTempAlloc)
    {
        StartBenchEngine(EngineStartupOptions::ObjectModelOnly());
        Unit unit;
        TypeTreeBuildTransfer build(tree, 0);
        build.Transfer(unit, "Base");
        // Another root version: the layout no longer matches as a whole.
        olderTree = tree;
        olderTree.GetNode(olderTree.Root()).m_Version = 2;

        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write;
        write.SetupWrite(sink, 0, kTargetPlatformInMemory);
        BlockCacheWriter& cursor = write.GetCachedWriter();
        for (size_t i = 0; i < kObjects; ++i)
        {
            unit.m_ID = static_cast<int32_t>(i);
            unit.m_Health = 100.0f - static_cast<float>(i % 100);
            unit.m_Active = (i & 1) != 0;
            unit.m_Position = Vector3f(float(i), 2.0f, -float(i));
            unit.m_Name = ("Frigate " + std::to_string(i % 1000)).c_str();
            unit.m_Waypoints.resize_initialized(4, static_cast<int32_t>(i));
            unit.m_Team = static_cast<int32_t>(i % 4);
            const size_t start = cursor.GetPosition();
            write.Transfer(unit, "Base");
            // Objects start on 8-byte positions.
            while (cursor.GetPosition() % 8 != 0)
            {
                uint8_t zero = 0;
                cursor.Write(zero);
            }
            ranges.push_back({start, cursor.GetPosition() - start});
        }
        write.CompleteWriting();
        units.resize(kObjects);
    }

    struct Range
    {
        size_t start;
        size_t size;
    };
    TypeTree tree;
    TypeTree olderTree;
    dynamic_array<uint8_t> bytes;
    std::vector<Range> ranges;
    std::vector<Unit> units;
};

Stored& GetStored()
{
    static Stored stored;
    return stored;
}

void BM_BinaryRead(benchmark::State& state)
{
    Stored& stored = GetStored();
    MemoryCacheReader source(stored.bytes);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kObjects; ++i)
        {
            BinaryReadTransfer<false> transfer;
            transfer.SetupRead(source, stored.ranges[i].start, stored.ranges[i].size, 0, kMemTempAlloc);
            transfer.Transfer(stored.units[i], "Base");
            benchmark::DoNotOptimize(transfer.End());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kObjects));
}

void BM_TypeTreeRead(benchmark::State& state)
{
    Stored& stored = GetStored();
    MemoryCacheReader source(stored.bytes);
    const TypeTreeIterator root = stored.tree.Root();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kObjects; ++i)
        {
            TypeTreeReadTransfer transfer;
            transfer.SetupRead(source, root, stored.ranges[i].start, stored.ranges[i].size, 0, kMemTempAlloc);
            transfer.Transfer(stored.units[i], "Base");
            benchmark::DoNotOptimize(transfer.End());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kObjects));
}

void BM_TypeTreeReadByName(benchmark::State& state)
{
    Stored& stored = GetStored();
    MemoryCacheReader source(stored.bytes);
    const TypeTreeIterator root = stored.olderTree.Root();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kObjects; ++i)
        {
            TypeTreeReadTransfer transfer;
            transfer.SetupRead(source, root, stored.ranges[i].start, stored.ranges[i].size, 0, kMemTempAlloc);
            transfer.Transfer(stored.units[i], "Base");
            benchmark::DoNotOptimize(transfer.End());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kObjects));
}

// One transfer set up again for every object.
void BM_TypeTreeReadReused(benchmark::State& state)
{
    Stored& stored = GetStored();
    MemoryCacheReader source(stored.bytes);
    const TypeTreeIterator root = stored.tree.Root();
    TypeTreeReadTransfer transfer;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kObjects; ++i)
        {
            transfer.SetupRead(source, root, stored.ranges[i].start, stored.ranges[i].size, 0, kMemTempAlloc);
            transfer.Transfer(stored.units[i], "Base");
            benchmark::DoNotOptimize(transfer.End());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kObjects));
}
}

BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeTreeRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeTreeReadReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeTreeReadByName)->Unit(benchmark::kMillisecond);

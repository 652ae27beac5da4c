// The graphics device's per-call cost and the texture identifier map's lookups.
//
// ClientStateCalls: one million state-setting calls (viewport, world matrix, depth state, draw,
// a quarter each) on the device-less client through GfxDevice*; EmptyVirtualCalls makes the
// same number of calls with the same arguments to empty virtual functions, the floor of any
// device interface. Goal: the client within 1.5 times the empty calls.
// TextureIdMapLookup / UnorderedMapLookup: lookups of present identifiers in random order at
// 10,000 entries. Goal: TextureIdMap within 1.2 times std::unordered_map<uint32_t, void*>.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
const int kCalls = 1000000;

// The same four calls, doing nothing. Two implementations chosen at run time, so the calls stay
// virtual as the device's are (one class alone would be devirtualized into direct calls).
class EmptyDevice
{
public:
    virtual ~EmptyDevice() = default;
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                             const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) = 0;
};

// The clobber keeps the compiler from proving the calls useless and dropping them.
template<int kVariant>
class EmptyDeviceVariant final : public EmptyDevice
{
public:
    __attribute__((noinline)) void SetViewport(const RectInt&) override { benchmark::ClobberMemory(); }
    __attribute__((noinline)) void SetWorldMatrix(const Matrix4x4f&) override { benchmark::ClobberMemory(); }
    __attribute__((noinline)) void SetDepthState(const DeviceDepthState*) override { benchmark::ClobberMemory(); }
    __attribute__((noinline)) void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int32_t, const DrawBuffersRange*,
                                               int32_t, VertexDeclaration*) override
    {
        benchmark::ClobberMemory();
    }
};

volatile int s_EmptyVariant = 0;

template<typename Device>
void RunCalls(Device* device, const DeviceDepthState* depth, const Matrix4x4f& world, const DrawBuffersRange& range,
              const VertexStreamSource& stream)
{
    for (int i = 0; i < kCalls / 4; ++i)
    {
        device->SetViewport(RectInt{0, 0, 640 + (i & 7), 480});
        device->SetWorldMatrix(world);
        device->SetDepthState(depth);
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr);
    }
}

void ClientStateCalls(benchmark::State& state)
{
    GfxDeviceClient client(false, kGfxCreateNoRealDevice, 0);
    client.AttachRealDevice(nullptr);
    GfxDevice* device = &client;
    benchmark::DoNotOptimize(device);
    const DeviceDepthState* depth = device->CreateDepthState(GfxDepthState{1, 4});
    Matrix4x4f world;
    world.SetIdentity();
    const DrawBuffersRange range = {0, 0, 36, 0, 0, 24, 1};
    const VertexStreamSource stream = {nullptr, 32};
    for (auto _ : state)
    {
        RunCalls(device, depth, world, range, stream);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void EmptyVirtualCalls(benchmark::State& state)
{
    EmptyDeviceVariant<0> first;
    EmptyDeviceVariant<1> second;
    EmptyDevice* device = s_EmptyVariant == 0 ? static_cast<EmptyDevice*>(&first) : &second;
    benchmark::DoNotOptimize(device);
    const DeviceDepthState* depth = nullptr;
    benchmark::DoNotOptimize(depth);
    Matrix4x4f world;
    world.SetIdentity();
    const DrawBuffersRange range = {0, 0, 36, 0, 0, 24, 1};
    const VertexStreamSource stream = {nullptr, 32};
    for (auto _ : state)
    {
        RunCalls(device, depth, world, range, stream);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

const int kEntries = 10000;

// Identifiers as the device hands them out (a run from 11), looked up in random order.
std::vector<uint32_t> LookupOrder()
{
    std::vector<uint32_t> keys(kEntries);
    for (int i = 0; i < kEntries; ++i)
        keys[i] = 11 + static_cast<uint32_t>(i);
    std::mt19937 random(42);
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

void TextureIdMapLookup(benchmark::State& state)
{
    TextureIdMap map;
    std::vector<uint32_t> keys = LookupOrder();
    for (uint32_t key : keys)
        map.Insert(key, reinterpret_cast<void*>(static_cast<uintptr_t>(key) * 8));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (uint32_t key : keys)
            sum += reinterpret_cast<uintptr_t>(map.Find(key)->value);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void UnorderedMapLookup(benchmark::State& state)
{
    std::unordered_map<uint32_t, void*> map;
    std::vector<uint32_t> keys = LookupOrder();
    for (uint32_t key : keys)
        map[key] = reinterpret_cast<void*>(static_cast<uintptr_t>(key) * 8);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (uint32_t key : keys)
            sum += reinterpret_cast<uintptr_t>(map.find(key)->second);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
} // namespace

BENCHMARK(ClientStateCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyVirtualCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(TextureIdMapLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnorderedMapLookup)->Unit(benchmark::kMicrosecond);

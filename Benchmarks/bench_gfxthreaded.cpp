// The threaded graphics device: what recording into the command ring costs the main thread.
//
// ThreadedClientCalls: one million state-setting and draw calls (viewport, world matrix, depth
// state, draw, a quarter each) recorded by a threaded client whose worker replays them on a
// device that does nothing, until the worker has run them all; DirectClientCalls makes the same
// calls on a client forwarding to that device. Goal: the threaded client within 2.5 times.
// StreamedUploads: 64 MiB of texture payloads in 1 MiB pieces through the ring, received by the
// worker; MemcpyUploads copies the same bytes once. Goal: within 3 times the copy.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
const int kCalls = 1000000;
const uint32_t kRingSize = 0x800000;

// A device whose operations do nothing.
class NullDevice final : public TestGfxDevice
{
public:
    void SetViewport(const RectInt&) override {}
    void SetWorldMatrix(const Matrix4x4f&) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int32_t, const DrawBuffersRange*, int32_t,
                     VertexDeclaration*) override
    {
    }
    void UploadTexture2D(TextureID, int32_t, const uint8_t* data, uint32_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t, int32_t) override
    {
        benchmark::DoNotOptimize(data);
    }
};

void RunCalls(GfxDevice& device, const DeviceDepthState* depth, const Matrix4x4f& world)
{
    const DrawBuffersRange range = {0, 0, 36, 0, 0, 24, 1};
    const VertexStreamSource stream = {nullptr, 32};
    for (int i = 0; i < kCalls / 4; ++i)
    {
        device.SetViewport(RectInt{0, 0, 640 + (i & 7), 480});
        device.SetWorldMatrix(world);
        device.SetDepthState(depth);
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr);
    }
    device.FinishCommands();
}

void ClientCalls(benchmark::State& state, bool threaded)
{
    NullDevice real;
    GfxDeviceClient client(threaded, threaded ? kGfxCreateThreaded : 0u, kRingSize);
    client.AttachRealDevice(&real);
    const DeviceDepthState* depth = client.CreateDepthState(GfxDepthState{1, 4});
    Matrix4x4f world;
    world.SetIdentity();
    for (auto _ : state)
        RunCalls(client, depth, world);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void ThreadedClientCalls(benchmark::State& state)
{
    ClientCalls(state, true);
}

void DirectClientCalls(benchmark::State& state)
{
    ClientCalls(state, false);
}

const size_t kUploadBytes = 64u << 20;
const uint32_t kPiece = 1u << 20;

void StreamedUploads(benchmark::State& state)
{
    NullDevice real;
    GfxDeviceClient client(true, kGfxCreateThreaded, kRingSize);
    client.AttachRealDevice(&real);
    std::vector<uint8_t> source(kUploadBytes, 0x5A);
    for (auto _ : state)
    {
        for (size_t offset = 0; offset < kUploadBytes; offset += kPiece)
            client.UploadTexture2D(11, 2, source.data() + offset, kPiece, 512, 512, 4, 1, 0, 0);
        client.FinishCommands();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kUploadBytes));
}

void MemcpyUploads(benchmark::State& state)
{
    std::vector<uint8_t> source(kUploadBytes, 0x5A);
    std::vector<uint8_t> target(kUploadBytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), kUploadBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kUploadBytes));
}

BENCHMARK(ThreadedClientCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DirectClientCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StreamedUploads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemcpyUploads)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();

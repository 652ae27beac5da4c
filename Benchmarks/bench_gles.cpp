// The OpenGL ES back end's GL layer on Mesa (surfaceless llvmpipe context).
//
// CachedRedundantCalls: one million redundant state calls (BindBuffer, UseProgram, Enable, a
// third each) through GlesApi's state cache; DirectCalls makes the same calls straight through
// the entry table into the driver. Goal: the cache within 0.3 times the direct calls.
// ManagedBufferFrame: per frame a 4 KiB vertex buffer acquired, filled and released through
// BufferManagerGLES and the frame advanced; CreateDeleteBufferFrame makes and deletes a buffer
// object per frame (glGenBuffers, glBufferData with the data, glDeleteBuffers). Goal: the managed
// buffer within 0.5 times the create-and-delete.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchEngine.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

namespace
{
const int kCalls = 1000000;
const int kBufferBytes = 4096;

struct GlesBench
{
    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GlesApi> api;
    uint32_t buffer = 0;
    uint32_t program = 0;
};

GlesBench& Bench()
{
    static GlesBench bench;
    if (bench.api == nullptr)
    {
        EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
        options.memoryManager = true;
        StartBenchEngine(options);
        bench.context = plat::GLContext::create(3);
        if (bench.context == nullptr || !plat::GLContext::setCurrentContext(bench.context.get()))
        {
            std::fprintf(stderr, "No surfaceless OpenGL ES context; nothing can be measured.\n");
            std::abort();
        }
        bench.api = std::make_unique<GlesApi>();
        bench.api->Init(kGlesLevelES3);
        bench.api->InitCachedState();
        bench.buffer = bench.api->CreateBuffer(kGlesBufferArray, 64, nullptr, GL_STATIC_DRAW);
        bench.program = bench.api->CreateProgram();
    }
    return bench;
}

void CachedRedundantCalls(benchmark::State& state)
{
    GlesBench& bench = Bench();
    GlesApi& api = *bench.api;
    api.BindBuffer(bench.buffer, kGlesBufferArray);
    api.UseProgram(bench.program, false);
    api.Enable(kGlesCapBlend);
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls / 3; ++i)
        {
            api.BindBuffer(bench.buffer, kGlesBufferArray);
            api.UseProgram(bench.program, false);
            api.Enable(kGlesCapBlend);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * (kCalls / 3) * 3);
}

void DirectCalls(benchmark::State& state)
{
    GlesBench& bench = Bench();
    const GlesEntryPoints& gl = bench.api->gl;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls / 3; ++i)
        {
            gl.glBindBuffer(GL_ARRAY_BUFFER, bench.buffer);
            gl.glUseProgram(bench.program);
            gl.glEnable(GL_BLEND);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * (kCalls / 3) * 3);
}

void ManagedBufferFrame(benchmark::State& state)
{
    GlesBench& bench = Bench();
    BufferManagerGLES& manager = GetBufferManagerGLES();
    std::vector<uint8_t> data(kBufferBytes, 0x5A);
    for (auto _ : state)
    {
        DataBufferGLES* buffer = manager.AcquireBuffer(kBufferBytes, kGlesUsageVertexDynamic, false);
        buffer->Upload(0, kBufferBytes, data.data());
        buffer->RecordUse();
        buffer->Release();
        manager.AdvanceFrame();
    }
    state.SetItemsProcessed(state.iterations());
    ReleaseBufferManagerGLES();
    (void)bench;
}

void CreateDeleteBufferFrame(benchmark::State& state)
{
    GlesBench& bench = Bench();
    const GlesEntryPoints& gl = bench.api->gl;
    std::vector<uint8_t> data(kBufferBytes, 0x5A);
    for (auto _ : state)
    {
        GLuint name = 0;
        gl.glGenBuffers(1, &name);
        gl.glBindBuffer(GL_ARRAY_BUFFER, name);
        gl.glBufferData(GL_ARRAY_BUFFER, kBufferBytes, data.data(), GL_DYNAMIC_DRAW);
        gl.glDeleteBuffers(1, &name);
    }
    state.SetItemsProcessed(state.iterations());
    // The cache no longer knows the array binding.
    bench.api->InitCachedState();
}
} // namespace

BENCHMARK(CachedRedundantCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(ManagedBufferFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(CreateDeleteBufferFrame)->Unit(benchmark::kMicrosecond);

// The threaded device client's resource wrappers and the Metal device's clear by drawing.
//
// ThreadedBufferLives: 10,000 vertex buffers created, filled with 4 KiB, drawn once and deleted
// through a threaded client in front of the OpenGL ES device (Mesa, surfaceless), until the
// worker has run everything; DirectBufferLives makes the same calls on the device itself.
// Goal: within 1.5 times.
// ClearsInsideAPass: 10,000 clears inside an open pass on the Metal device (the recording kit);
// QuadsThroughImmediateMode draws the same quad through the device's immediate mode with the
// clear's programs and states set directly and set back after each quad. Goal: within 1.3 times.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Kits/Metal/Metal.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"

namespace
{
const int kBuffers = 10000;
const uint32_t kBufferBytes = 4096;
const int kClears = 10000;
const int kTargetSize = 64;

const char kProgram[] = R"(#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
#version 300 es
out lowp vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.5, 0.0, 1.0); }
#endif
)";

// The OpenGL ES device on the program's context, a small back buffer and a bound program.
struct GlesBench
{
    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    CreateGpuProgramOutput output;
    GpuProgram* program = nullptr;
    VertexChannelsInfo channels = {};
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kBufferBytes);
};

GlesBench& Gles()
{
    static GlesBench* bench = nullptr;
    if (bench != nullptr)
        return *bench;
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    StartBenchEngine(options);
    bench = new GlesBench();
    bench->context = plat::GLContext::create(3);
    if (bench->context == nullptr || !plat::GLContext::setCurrentContext(bench->context.get()))
    {
        std::fprintf(stderr, "No surfaceless OpenGL ES context; nothing can be measured.\n");
        std::abort();
    }
    bench->device = std::make_unique<GfxDeviceGLES>();
    if (!bench->device->Init(kGlesLevelES3))
        std::abort();
    GfxDeviceGLES& device = *bench->device;
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    GlesApi& api = device.GetApi();
    const uint32_t color =
        api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), kTargetSize, kTargetSize);
    GlesFramebuffer framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    device.SetBackBufferWithFramebuffer(framebuffer, kTargetSize, kTargetSize);
    bench->output.shaderName = "Bench/Buffers";
    bench->program = CreateGpuProgram(GetGlesCaps().programTypes[0], kProgram, sizeof(kProgram), bench->output);
    if (bench->program == nullptr)
        std::abort();
    bench->channels.channels[0] = {0, 0, 0, 3};
    for (uint32_t i = 0; i < kBufferBytes; ++i)
        bench->bytes[i] = uint8_t(i * 7);
    return *bench;
}

// One buffer's life: created, filled, drawn (one triangle) and deleted.
void BufferLives(GfxDevice& device, const std::vector<uint8_t>& bytes, VertexDeclaration* declaration)
{
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 1};
    for (int i = 0; i < kBuffers; ++i)
    {
        GfxBuffer* buffer = device.CreateVertexBuffer();
        device.UpdateBuffer(buffer, 0, 0, kBufferBytes, bytes.data(), 0);
        const VertexStreamSource stream = {buffer, 12};
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
        device.DeleteBuffer(buffer);
    }
    device.FinishCommands();
}

void BindProgram(GfxDevice& device, GlesBench& bench)
{
    GfxShadersSetup setup = {};
    setup.stages[1] = {bench.program, bench.output.parameters, bench.program->m_Stage};
    device.SetShadersMainThread(setup, nullptr, nullptr);
}

void ThreadedBufferLives(benchmark::State& state)
{
    GlesBench& bench = Gles();
    auto client = std::make_unique<GfxDeviceClient>(true, kGfxCreateThreaded, 0x800000);
    client->AttachRealDevice(bench.device.get());
    SetGfxDevice(client.get());
    BindProgram(*client, bench);
    VertexDeclaration* declaration = client->GetVertexDeclaration(bench.channels);
    for (auto _ : state)
        BufferLives(*client, bench.bytes, declaration);
    state.SetItemsProcessed(state.iterations() * kBuffers);
    // The device and its context come back to this thread.
    SetRealGfxDevice(nullptr);
    client.reset();
    SetGfxDevice(bench.device.get());
    SetRealGfxDevice(bench.device.get());
}

void DirectBufferLives(benchmark::State& state)
{
    GlesBench& bench = Gles();
    GfxDeviceGLES& device = *bench.device;
    const GpuProgram* programs[kShaderStageCount] = {nullptr, bench.program};
    const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, bench.output.parameters};
    const uint8_t* values[kShaderStageCount] = {};
    device.SetShadersThreadable(programs, parameters, values);
    VertexDeclaration* declaration = device.GetVertexDeclaration(bench.channels);
    for (auto _ : state)
        BufferLives(device, bench.bytes, declaration);
    state.SetItemsProcessed(state.iterations() * kBuffers);
}

// ---- Metal clears --------------------------------------------------------------------------

struct MetalBench
{
    MetalBench() : kit(new mtl::Device("Bench GPU")), display(kit, kTargetSize, kTargetSize)
    {
        CreateTextureIdMap();
        device = CreateGfxDeviceMetal(display);
        mtl::SetTraceEnabled(false);
    }
    ~MetalBench()
    {
        delete device;
        DestroyTextureIdMap();
        kit->WaitIdle();
    }
    // A frame with an open pass on the back buffer.
    void OpenPass()
    {
        mtl::TextureDescriptor d;
        d.width = d.height = kTargetSize;
        d.pixelFormat = mtl::PixelFormatBGRA8Unorm;
        mtl::Texture* texture = kit->newTextureWithDescriptor(&d);
        mtl::Drawable* drawable = new mtl::Drawable(texture);
        display.SetNextDrawable(drawable);
        drawable->release();
        texture->release();
        device->BeginFrame();
        device->EnsureRenderPass();
    }
    void EndFrame()
    {
        device->EndFrame();
        device->PresentFrame();
    }
    mtl::Device* kit;
    MetalDisplay display;
    GfxDeviceMetal* device = nullptr;
};

const float kClearColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};

void ClearsInsideAPass(benchmark::State& state)
{
    MetalBench bench;
    for (auto _ : state)
    {
        bench.OpenPass();
        for (int i = 0; i < kClears; ++i)
            bench.device->Clear(kGfxClearAll, kClearColor, 1.0f, 0);
        bench.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * kClears);
}

// The same quad with the clear's programs and states set directly, and the previous (none) set
// back, drawn through immediate mode: the clear's essential work without its bookkeeping.
void QuadsThroughImmediateMode(benchmark::State& state)
{
    MetalBench bench;
    GfxDeviceMetal& device = *bench.device;
    if (!device.EnsureClearResources())
        std::abort();
    GfxBlendState blend = {};
    for (GfxBlendTargetState& target : blend.targets)
    {
        target.writeMask = 15;
        target.srcBlend = target.srcBlendAlpha = 1;
    }
    const GfxStencilState stencil = {1, 255, 255, 0, 8, 1, 0, 0, 8, 1, 0, 0};
    const DeviceBlendState* blendState = device.CreateBlendState(blend);
    const DeviceDepthState* depthState = device.CreateDepthState(GfxDepthState{1, 8});
    const DeviceStencilState* stencilState = device.CreateStencilState(stencil);
    const DeviceRasterState* rasterState = device.CreateRasterState(GfxRasterState{0, 0.0f, 0.0f});
    const GpuProgram* programs[kShaderStageCount] = {nullptr, device.GetClearProgram(1), device.GetClearProgram(2)};
    const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, device.GetClearParameters(1),
                                                                 device.GetClearParameters(2)};
    dynamic_array<uint8_t> values(kMemTempAlloc);
    device.GetClearParameters(1)->WriteAllValues(nullptr, nullptr, values, 0, nullptr, nullptr);
    const uint8_t* valueBuffers[kShaderStageCount] = {nullptr, values.data()};
    const GpuProgram* none[kShaderStageCount] = {};
    const GpuProgramParameters* noParameters[kShaderStageCount] = {};
    const uint8_t* noValues[kShaderStageCount] = {};
    VertexChannelsInfo channels = {};
    channels.channels[0] = {0, 0, 0, 3};
    channels.channels[2] = {0, 12, 2, 4};
    for (auto _ : state)
    {
        bench.OpenPass();
        for (int i = 0; i < kClears; ++i)
        {
            device.SetShadersThreadable(programs, parameters, valueBuffers);
            device.SetBlendState(blendState);
            device.SetDepthState(depthState);
            device.SetStencilState(stencilState, 0);
            device.SetRasterState(rasterState);
            device.ImmediateBegin(kPrimitiveQuads, &channels);
            device.ImmediateColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
            device.ImmediateVertex(0.0f, 0.0f, -100.0f);
            device.ImmediateVertex(0.0f, 1.0f, -100.0f);
            device.ImmediateVertex(1.0f, 1.0f, -100.0f);
            device.ImmediateVertex(1.0f, 0.0f, -100.0f);
            device.ImmediateEnd();
            device.SetShadersThreadable(none, noParameters, noValues);
            device.SetBlendState(nullptr);
            device.SetDepthState(nullptr);
            device.SetStencilState(nullptr, 0);
            device.SetRasterState(nullptr);
            device.InvalidateState();
        }
        bench.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * kClears);
}
} // namespace

BENCHMARK(ThreadedBufferLives)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DirectBufferLives)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClearsInsideAPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QuadsThroughImmediateMode)->Unit(benchmark::kMillisecond)->UseRealTime();

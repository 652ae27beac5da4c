// The OpenGL ES back end's GL layer on Mesa (surfaceless llvmpipe context).
//
// CachedRedundantCalls: one million redundant state calls (BindBuffer, UseProgram, Enable, a
// third each) through GlesApi's state cache; DirectCalls makes the same calls straight through
// the entry table into the driver. Goal: the cache within 0.3 times the direct calls.
// ManagedBufferFrame: per frame a 4 KiB vertex buffer acquired, filled and released through
// BufferManagerGLES and the frame advanced; CreateDeleteBufferFrame makes and deletes a buffer
// object per frame (glGenBuffers, glBufferData with the data, glDeleteBuffers). Goal: the managed
// buffer within 0.5 times the create-and-delete.
// DeviceCubeDraws: 10,000 draws of a 36-index cube, each with its own world matrix, through the
// device's SetWorldMatrix + DrawBuffers; DirectCubeDraws makes the same GL calls itself
// (glUniformMatrix4fv of a precomputed matrix + glDrawElements, same program and vertex array).
// Goal: within 1.5 times. DeviceTargetClear: SetRenderTargets + Clear of a cached 256x256
// render texture; DirectTargetClear: glBindFramebuffer + glClear. Goal: within 2 times. Both
// pairs finish the GL work of each iteration (glFinish) on both sides.
// DeviceUploadTexture2D: UploadTexture2D of a 1024x1024 RGBA32 texture with its 11 mip levels
// (then DeleteTexture); DirectUploadTexture2D: glGenTextures, glTexStorage2D and glTexSubImage2D
// per level, glDeleteTextures. Goal: within 1.2 times. DynamicVBOQuads: one frame of 1,000 quads
// through the device's DynamicVBO (get a chunk, fill it, release it, draw it, next frame);
// DirectQuads: glBufferSubData of the same vertices and indices into one buffer each and one
// glDrawElements. Goal: within 1.5 times. Both pairs end each iteration with glFinish.
// MappedBufferWrites: a frame of 1,000 writes of 64 KiB into dynamic vertex buffers through the
// device's BeginBufferWrite/EndBufferWrite (unsynchronised mapped ranges); BufferSubDataWrites:
// glBufferSubData of the same bytes into the same buffers. Goal: within 1.2 times.
// TargetSwitchDraws: 100,000 switches among 8 render-target setups, a cube drawn after each,
// through SetRenderTargets + DrawBuffers; BindFramebufferDraws: glBindFramebuffer of the same 8
// framebuffers (made beforehand) and the same glDrawElements. Goal: within 1.5 times. Both pairs
// end each iteration with glFinish.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

#include "BenchEngine.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Textures/TextureFormat.h"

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
const int kCubeDraws = 10000;
const int kTargetSize = 256;

const char kCubeProgram[] = R"(#ifdef VERTEX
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

// The device on the benchmark's context, a 256x256 back buffer, the cube and its program.
struct DeviceBench
{
    std::unique_ptr<GfxDeviceGLES> device;
    CreateGpuProgramOutput output;
    GpuProgram* program = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    RenderSurfaceBase* target = nullptr;
    std::vector<Matrix4x4f> worlds;
    std::vector<Matrix4x4f> mvps;
    int32_t mvpLocation = -1;
};

DeviceBench& Device()
{
    static DeviceBench* bench = nullptr;
    if (bench != nullptr)
        return *bench;
    Bench();
    bench = new DeviceBench();
    bench->device = std::make_unique<GfxDeviceGLES>();
    if (!bench->device->Init(kGlesLevelES3))
    {
        std::fprintf(stderr, "The OpenGL ES device did not start; nothing can be measured.\n");
        std::abort();
    }
    GfxDeviceGLES& device = *bench->device;
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    GlesApi& api = device.GetApi();
    const uint32_t color =
        api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), kTargetSize, kTargetSize);
    const uint32_t depth = api.CreateRenderbuffer(1, api.translate.GetDepthFormatRow(2), kTargetSize, kTargetSize);
    GlesFramebuffer framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    device.SetBackBufferWithFramebuffer(framebuffer, kTargetSize, kTargetSize);

    bench->output.shaderName = "Bench/Cube";
    bench->program = CreateGpuProgram(GetGlesCaps().programTypes[0], kCubeProgram, sizeof(kCubeProgram), bench->output);
    if (bench->program == nullptr || bench->output.parameters == nullptr)
        std::abort();
    const GpuProgram* programs[kShaderStageCount] = {nullptr, bench->program};
    const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, bench->output.parameters};
    const uint8_t* values[kShaderStageCount] = {};
    device.SetShadersThreadable(programs, parameters, values);
    bench->mvpLocation =
        api.gl.glGetUniformLocation(bench->program->AsGlslProgram()->GetGLName(), "glstate_matrix_mvp");

    const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                 {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const uint16_t faces[36] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};
    bench->vertices = device.CreateVertexBuffer();
    device.UpdateBuffer(bench->vertices, 0, 0, sizeof(corners), corners, 0);
    bench->indices = device.CreateIndexBuffer();
    device.UpdateBuffer(bench->indices, 0, 0, sizeof(faces), faces, 0);
    VertexChannelsInfo channels = {};
    channels.channels[0] = {0, 0, 0, 3};
    bench->declaration = device.GetVertexDeclaration(channels);

    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetProjectionMatrix(identity);
    for (int i = 0; i < kCubeDraws; ++i)
    {
        Matrix4x4f world;
        world.SetIdentity();
        world.Get(0, 0) = world.Get(1, 1) = world.Get(2, 2) = 0.02f;
        world.Get(0, 3) = float(i % 100) / 50.0f - 1.0f;
        world.Get(1, 3) = float(i / 100) / 50.0f - 1.0f;
        bench->worlds.push_back(world);
        Matrix4x4f mvp;
        MultiplyMatrices4x4(device.GetDeviceProjectionMatrix(), world, mvp);
        bench->mvps.push_back(mvp);
    }
    const TextureID texture = device.CreateTextureID();
    bench->target = device.CreateRenderColorSurface(texture, kTargetSize, kTargetSize, 1, 1, kTexDim2D, 0, 0);
    return *bench;
}

void DeviceCubeDraws(benchmark::State& state)
{
    DeviceBench& bench = Device();
    GfxDeviceGLES& device = *bench.device;
    const VertexStreamSource stream = {bench.vertices, 12};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 36, 0, 0, 8, 1};
    for (auto _ : state)
    {
        for (int i = 0; i < kCubeDraws; ++i)
        {
            device.SetWorldMatrix(bench.worlds[size_t(i)]);
            device.DrawBuffers(bench.indices, &stream, 1, &range, 1, bench.declaration);
        }
        device.FinishCommands();
    }
    state.SetItemsProcessed(state.iterations() * kCubeDraws);
}

void DirectCubeDraws(benchmark::State& state)
{
    DeviceBench& bench = Device();
    GfxDeviceGLES& device = *bench.device;
    auto& gl = device.GetApi().gl;
    // The device leaves the program, the attribute and the element buffer bound.
    const VertexStreamSource stream = {bench.vertices, 12};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 36, 0, 0, 8, 1};
    device.DrawBuffers(bench.indices, &stream, 1, &range, 1, bench.declaration);
    for (auto _ : state)
    {
        for (int i = 0; i < kCubeDraws; ++i)
        {
            gl.glUniformMatrix4fv(bench.mvpLocation, 1, GL_FALSE, bench.mvps[size_t(i)].m_Data);
            gl.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kCubeDraws);
}

void DeviceTargetClear(benchmark::State& state)
{
    DeviceBench& bench = Device();
    GfxDeviceGLES& device = *bench.device;
    RenderTargetSetup setup = {};
    setup.color[0] = bench.target;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (auto _ : state)
    {
        device.SetRenderTargets(setup);
        device.Clear(kGfxClearColor, color, 1.0f, 0);
        device.FinishCommands();
    }
    state.SetItemsProcessed(state.iterations());
}

void DirectTargetClear(benchmark::State& state)
{
    DeviceBench& bench = Device();
    GfxDeviceGLES& device = *bench.device;
    RenderTargetSetup setup = {};
    setup.color[0] = bench.target;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.SetRenderTargets(setup);
    auto& gl = device.GetApi().gl;
    GLint framebuffer = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    gl.glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    for (auto _ : state)
    {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}

// ---- Texture uploads and per-frame geometry ----------------------------------------------------

const int32_t kUploadSide = 1024;
const int32_t kUploadMips = 11;
const int kQuads = 1000;

const std::vector<uint8_t>& UploadLevels()
{
    static const std::vector<uint8_t> levels(
        size_t(CalculateImageMipMapSize(kUploadSide, kUploadSide, kTexFormatRGBA32, kUploadMips)), 0x7E);
    return levels;
}

void DeviceUploadTexture2D(benchmark::State& state)
{
    DeviceBench& bench = Device();
    GfxDeviceGLES& device = *bench.device;
    const std::vector<uint8_t>& levels = UploadLevels();
    const TextureID texture = device.CreateTextureID();
    for (auto _ : state)
    {
        device.UploadTexture2D(texture, kTexDim2D, levels.data(), uint32_t(levels.size()), kUploadSide, kUploadSide,
                               kTexFormatRGBA32, kUploadMips, 0, 0);
        device.DeleteTexture(texture);
        device.FinishCommands();
    }
    state.SetItemsProcessed(state.iterations());
}

void DirectUploadTexture2D(benchmark::State& state)
{
    DeviceBench& bench = Device();
    auto& gl = bench.device->GetApi().gl;
    const std::vector<uint8_t>& levels = UploadLevels();
    for (auto _ : state)
    {
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        gl.glTexStorage2D(GL_TEXTURE_2D, kUploadMips, GL_RGBA8, kUploadSide, kUploadSide);
        size_t offset = 0;
        for (int32_t level = 0; level < kUploadMips; ++level)
        {
            const int32_t side = std::max(kUploadSide >> level, 1);
            gl.glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE,
                               levels.data() + offset);
            offset += size_t(side) * size_t(side) * 4;
        }
        gl.glDeleteTextures(1, &name);
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations());
    bench.device->GetApi().InitCachedState();
}

// Quad k's corners (tiny squares over the target) and the six indices of its two triangles.
void FillQuads(float* vertices, uint16_t* indices)
{
    for (int k = 0; k < kQuads; ++k)
    {
        const float x = float(k % 40) / 20.0f - 1.0f, y = float(k / 40) / 20.0f - 1.0f, d = 0.04f;
        const float corners[12] = {x, y, 0, x, y + d, 0, x + d, y + d, 0, x + d, y, 0};
        std::memcpy(vertices + k * 12, corners, sizeof(corners));
        const uint16_t base = uint16_t(k * 4);
        const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                  base, uint16_t(base + 2), uint16_t(base + 3)};
        std::memcpy(indices + k * 6, quad, sizeof(quad));
    }
}

void DynamicVBOQuads(benchmark::State& state)
{
    DeviceBench& bench = Device();
    GfxDeviceGLES& device = *bench.device;
    device.SetWorldMatrix(bench.worlds[0]);
    DynamicVBO& vbo = *device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    for (auto _ : state)
    {
        if (!vbo.GetChunk(12, kQuads * 4, kQuads * 6, kPrimitiveTriangles, &chunk))
            std::abort();
        FillQuads(static_cast<float*>(chunk.vertexData), static_cast<uint16_t*>(chunk.indexData));
        vbo.ReleaseChunk(chunk, kQuads * 4, kQuads * 6);
        vbo.DrawChunk(chunk, 1, 1, bench.declaration);
        AdvanceDynamicVBOFrame();
        device.FinishCommands();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void DirectQuads(benchmark::State& state)
{
    DeviceBench& bench = Device();
    GfxDeviceGLES& device = *bench.device;
    auto& gl = device.GetApi().gl;
    std::vector<float> vertices(size_t(kQuads) * 12);
    std::vector<uint16_t> indices(size_t(kQuads) * 6);
    GLuint buffers[2] = {};
    gl.glGenBuffers(2, buffers);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), nullptr, GL_DYNAMIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), nullptr, GL_DYNAMIC_DRAW);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    for (auto _ : state)
    {
        FillQuads(vertices.data(), indices.data());
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size() * 4), vertices.data());
        gl.glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indices.size() * 2), indices.data());
        gl.glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    gl.glDeleteBuffers(2, buffers);
    device.GetApi().InitCachedState();
    device.InvalidateState();
}
// ---- Mapped buffer writes and render-target switches ---------------------------------------------

const int kBufferWrites = 1000;
const uint32_t kWriteBytes = 64 * 1024;
const int kTargetSwitches = 100000;
const int kSwitchTargets = 8;
const int32_t kSwitchTargetSize = 16;

std::vector<GfxBuffer*>& WriteBuffers(GfxDeviceGLES& device)
{
    static std::vector<GfxBuffer*> buffers;
    if (buffers.empty())
        for (int i = 0; i < kBufferWrites; ++i)
        {
            buffers.push_back(device.CreateVertexBuffer());
            device.UpdateBuffer(buffers.back(), 1, 0, kWriteBytes, nullptr, 0);
        }
    return buffers;
}

const std::vector<uint8_t>& WriteBytes()
{
    static const std::vector<uint8_t> bytes(kWriteBytes, 0x5A);
    return bytes;
}

void MappedBufferWrites(benchmark::State& state)
{
    DeviceBench& bench = Device();
    GfxDeviceGLES& device = *bench.device;
    std::vector<GfxBuffer*>& buffers = WriteBuffers(device);
    const std::vector<uint8_t>& bytes = WriteBytes();
    for (auto _ : state)
    {
        for (GfxBuffer* buffer : buffers)
        {
            void* memory = device.BeginBufferWrite(buffer, 0, kWriteBytes);
            if (memory == nullptr)
                std::abort();
            std::memcpy(memory, bytes.data(), kWriteBytes);
            device.EndBufferWrite(buffer, kWriteBytes);
        }
        device.FinishCommands();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBufferWrites) * kWriteBytes);
}

void BufferSubDataWrites(benchmark::State& state)
{
    DeviceBench& bench = Device();
    GfxDeviceGLES& device = *bench.device;
    std::vector<GfxBuffer*>& buffers = WriteBuffers(device);
    const std::vector<uint8_t>& bytes = WriteBytes();
    std::vector<GLuint> names;
    for (GfxBuffer* buffer : buffers)
        names.push_back(static_cast<GfxBufferGLES*>(buffer)->data->GetName());
    auto& gl = device.GetApi().gl;
    for (auto _ : state)
    {
        for (GLuint name : names)
        {
            gl.glBindBuffer(GL_ARRAY_BUFFER, name);
            gl.glBufferSubData(GL_ARRAY_BUFFER, 0, kWriteBytes, bytes.data());
        }
        gl.glFinish();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBufferWrites) * kWriteBytes);
    device.GetApi().InitCachedState();
    device.InvalidateState();
}

// The cube's program bound again (an earlier benchmark may have reset the device's state).
void BindCubeProgram(DeviceBench& bench)
{
    const GpuProgram* programs[kShaderStageCount] = {nullptr, bench.program};
    const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, bench.output.parameters};
    const uint8_t* values[kShaderStageCount] = {};
    bench.device->SetShadersThreadable(programs, parameters, values);
}

std::vector<RenderTargetSetup>& SwitchSetups(GfxDeviceGLES& device)
{
    static std::vector<RenderTargetSetup> setups;
    if (setups.empty())
        for (int i = 0; i < kSwitchTargets; ++i)
        {
            RenderTargetSetup setup = {};
            setup.color[0] = device.CreateRenderColorSurface(device.CreateTextureID(), kSwitchTargetSize,
                                                             kSwitchTargetSize, 1, 1, kTexDim2D, 0, 0);
            setup.colorCount = 1;
            setup.cubemapFace = -1;
            setup.depthSlice = -1;
            setups.push_back(setup);
        }
    return setups;
}

void TargetSwitchDraws(benchmark::State& state)
{
    DeviceBench& bench = Device();
    GfxDeviceGLES& device = *bench.device;
    const std::vector<RenderTargetSetup>& setups = SwitchSetups(device);
    const VertexStreamSource stream = {bench.vertices, 12};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 36, 0, 0, 8, 1};
    device.SetWorldMatrix(bench.worlds[0]);
    BindCubeProgram(bench);
    const uint32_t drawsBefore = uint32_t(device.GetFrameStats().GetDrawStats().calls);
    for (auto _ : state)
    {
        for (int i = 0; i < kTargetSwitches; ++i)
        {
            device.SetRenderTargets(setups[size_t(i % kSwitchTargets)]);
            device.DrawBuffers(bench.indices, &stream, 1, &range, 1, bench.declaration);
        }
        device.FinishCommands();
    }
    if (uint32_t(device.GetFrameStats().GetDrawStats().calls) == drawsBefore)
        state.SkipWithError("nothing was drawn");
    state.SetItemsProcessed(state.iterations() * kTargetSwitches);
}

void BindFramebufferDraws(benchmark::State& state)
{
    DeviceBench& bench = Device();
    GfxDeviceGLES& device = *bench.device;
    const std::vector<RenderTargetSetup>& setups = SwitchSetups(device);
    const VertexStreamSource stream = {bench.vertices, 12};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 36, 0, 0, 8, 1};
    device.SetWorldMatrix(bench.worlds[0]);
    auto& gl = device.GetApi().gl;
    // The framebuffers of the same targets, made beforehand; the device leaves the program, the
    // attribute and the element buffer bound after one draw.
    std::vector<GLuint> framebuffers(kSwitchTargets);
    gl.glGenFramebuffers(kSwitchTargets, framebuffers.data());
    for (int i = 0; i < kSwitchTargets; ++i)
    {
        uint32_t texture = 0;
        int32_t dimension = 0;
        if (!device.FindTextureName(setups[size_t(i)].color[0]->textureID, texture, dimension))
            std::abort();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[size_t(i)]);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    device.GetApi().InitCachedState();
    device.InvalidateState();
    BindCubeProgram(bench);
    device.SetRenderTargets(setups[0]);
    device.DrawBuffers(bench.indices, &stream, 1, &range, 1, bench.declaration);
    for (auto _ : state)
    {
        for (int i = 0; i < kTargetSwitches; ++i)
        {
            gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[size_t(i % kSwitchTargets)]);
            gl.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kTargetSwitches);
    gl.glDeleteFramebuffers(kSwitchTargets, framebuffers.data());
    device.GetApi().InitCachedState();
    device.InvalidateState();
}
} // namespace

BENCHMARK(CachedRedundantCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(ManagedBufferFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(CreateDeleteBufferFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(DeviceCubeDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectCubeDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceTargetClear)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectTargetClear)->Unit(benchmark::kMicrosecond);
BENCHMARK(DeviceUploadTexture2D)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectUploadTexture2D)->Unit(benchmark::kMillisecond);
BENCHMARK(DynamicVBOQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(MappedBufferWrites)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferSubDataWrites)->Unit(benchmark::kMillisecond);
BENCHMARK(TargetSwitchDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(BindFramebufferDraws)->Unit(benchmark::kMillisecond);

// The threaded client in front of the OpenGL ES device on Mesa: the render thread takes the
// device and its GL context, draws the device's table of scenes with the same pixels as the
// device drawing them directly, and replays a recorded scene with the colours of each call.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesScenes.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
using namespace glesscenes;

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.memoryManagerShutdown = false;
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

const char kColorProgram[] = R"(#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 color;
void main() { color = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
#version 300 es
in lowp vec4 color;
layout(location = 0) out lowp vec4 fragColor;
void main() { fragColor = color; }
#endif
)";

// The colour comes from a property, so a replayed list shows the values of its call.
const char kTintProgram[] = R"(#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
#version 300 es
uniform lowp vec4 _Tint;
out lowp vec4 fragColor;
void main() { fragColor = _Tint; }
#endif
)";

// The program's ES 3 context, current on the calling thread; null when Mesa refuses.
plat::GLContext* MesaContext()
{
    static std::shared_ptr<plat::GLContext> context = plat::GLContext::create(3);
    if (context == nullptr || !plat::GLContext::setCurrentContext(context.get()))
        return nullptr;
    return context.get();
}

// The device on the surfaceless Mesa context at `level`, then optionally the client in front of it
// with its render thread: what both fixtures share.
class MesaThreadedDevice : public testing::Test
{
protected:
    // Leaves `device` null (the test skipped) when Mesa or the level is missing.
    void OpenDevice(GlesContextLevel level)
    {
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
        if (MesaContext() == nullptr)
            GTEST_SKIP() << "no surfaceless Mesa context";
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(level));
        if (device->GetDeviceLevel() < level)
        {
            device.reset();
            GTEST_SKIP() << "no OpenGL ES device at the level the test needs";
        }
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
    }
    void StartClient(size_t ringBytes)
    {
        client = std::make_unique<GfxDeviceClient>(true, kGfxCreateThreaded, ringBytes);
        client->AttachRealDevice(device.get());
        SetGfxDevice(client.get());
        ASSERT_NE(client->GetWorker(), nullptr);
        ASSERT_TRUE(client->GetWorker()->HasThread());
    }
    // The client gives the device (and the context) back to this thread; the device stays the
    // test's to destroy.
    void CloseDevice(const char* what)
    {
        SetRealGfxDevice(nullptr);
        client.reset();
        EXPECT_TRUE(device->GetApi().CheckErrors(what, __FILE__, __LINE__));
    }
    void ForgetDevice()
    {
        SetGfxDevice(nullptr);
        device.reset();
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
    }
    GfxDevice& Current() { return client != nullptr ? static_cast<GfxDevice&>(*client) : *device; }

    std::unique_ptr<GfxDeviceGLES> device;
    std::unique_ptr<GfxDeviceClient> client;
};

class ThreadedGLES : public MesaThreadedDevice
{
protected:
    void SetUp() override
    {
        OpenDevice(kGlesLevelES3);
        if (device == nullptr || HasFatalFailure())
            return;
        GlesApi& api = device->GetApi();
        colorBuffer = api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), kSize, kSize);
        depthBuffer = api.CreateRenderbuffer(1, api.translate.GetDepthFormatRow(2), kSize, kSize);
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), api.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER));
        device->SetBackBufferWithFramebuffer(framebuffer, kSize, kSize);
        device->BeginFrame();
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
        device->UpdateViewProjectionMatrix();
        channels.channels[0] = {0, 0, 0, 3};
        channels.channels[2] = {0, 12, 2, 4};
        declaration = device->GetVertexDeclaration(channels);
        colorProgram = MakeProgram(kColorProgram, colorOutput);
        ASSERT_NE(nullptr, colorProgram);
    }

    void TearDown() override
    {
        if (device == nullptr)
            return;
        GfxDevice& last = Current();
        for (GpuProgram* program : {colorProgram, tintProgram})
            if (program != nullptr)
                last.DestroyGpuProgram(program);
        colorOutput.Release();
        tintOutput.Release();
        CloseDevice("threaded scenes");
        ASSERT_EQ(plat::GLContext::currentContext(), MesaContext());
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        api.DeleteRenderbuffer(depthBuffer);
        ForgetDevice();
    }

    GpuProgram* MakeProgram(const char* text, CreateGpuProgramOutput& output)
    {
        output.Release();
        output.shaderName = "Test/Threaded";
        return Current().CreateGpuProgram(GetGlesCaps().programTypes[0], text, uint32_t(std::strlen(text) + 1),
                                          &output);
    }

    // From here on the render thread owns the device.
    void StartRenderThread()
    {
        StartClient(256 * 1024);
        // Draws through the client name the client's declaration of the layout.
        declaration = client->GetVertexDeclaration(channels);
    }

    void BindColorProgram()
    {
        GfxShadersSetup setup = {};
        setup.stages[1] = {colorProgram, colorOutput.parameters, colorProgram->m_Stage};
        Current().SetShadersMainThread(setup, nullptr, nullptr);
    }

    // Every scene starts from forgotten state, the colour program and culling off.
    void ReadyToDraw(GfxDevice& target)
    {
        target.InvalidateState();
        BindColorProgramOnCurrent();
        target.SetRasterState(target.CreateRasterState({0, 0.0f, 0.0f}));
    }

    // The client binds through its recorded entry, the device through its threadable one only.
    void BindColorProgramOnCurrent()
    {
        if (client != nullptr)
        {
            BindColorProgram();
            return;
        }
        const GpuProgram* programs[kShaderStageCount] = {nullptr, colorProgram};
        const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, colorOutput.parameters};
        const uint8_t* values[kShaderStageCount] = {};
        device->SetShadersThreadable(programs, parameters, values);
    }

    std::vector<Rgba> Capture()
    {
        std::vector<Rgba> pixels(kSize * kSize);
        EXPECT_TRUE(Current().CaptureScreenshot(0, 0, kSize, kSize, &pixels[0].r));
        return pixels;
    }

    std::vector<std::vector<Rgba>> DrawAllScenes()
    {
        std::vector<std::vector<Rgba>> captures;
        GfxDevice& target = Current();
        for (const Scene& scene : Scenes())
        {
            ReadyToDraw(target);
            SceneCanvas canvas{target, declaration};
            scene.draw(canvas, target);
            captures.push_back(Capture());
        }
        return captures;
    }

    uint32_t colorBuffer = 0, depthBuffer = 0;
    GlesFramebuffer framebuffer = kGlesNullFramebuffer;
    VertexChannelsInfo channels = {};
    VertexDeclaration* declaration = nullptr;
    CreateGpuProgramOutput colorOutput, tintOutput;
    GpuProgram* colorProgram = nullptr;
    GpuProgram* tintProgram = nullptr;
};

TEST_F(ThreadedGLES, ScenesThroughTheRenderThreadCaptureAsDrawnDirectly)
{
    const std::vector<std::vector<Rgba>> direct = DrawAllScenes();
    StartRenderThread();
    EXPECT_EQ(plat::GLContext::currentContext(), nullptr); // the render thread holds it
    const std::vector<std::vector<Rgba>> threaded = DrawAllScenes();
    ASSERT_EQ(direct.size(), threaded.size());
    for (size_t i = 0; i < direct.size(); ++i)
    {
        const Scene& scene = Scenes()[i];
        SCOPED_TRACE(scene.name);
        EXPECT_EQ(0, std::memcmp(direct[i].data(), threaded[i].data(), direct[i].size() * sizeof(Rgba)));
        for (const Scene::Probe& probe : scene.probes)
            EXPECT_EQ(probe.expected, threaded[i][size_t(probe.y * kSize + probe.x)])
                << "at " << probe.x << "," << probe.y;
    }
    EXPECT_GT(client->GetWorker()->GetCommandCount(kGfxCmdDrawBuffers), 0u);
}

TEST_F(ThreadedGLES, ARecordedSceneCalledAgainDrawsTheColoursOfTheCall)
{
    StartRenderThread();
    tintProgram = MakeProgram(kTintProgram, tintOutput);
    ASSERT_NE(tintProgram, nullptr);
    // The quad's buffer lives outside the recording: the list only draws it.
    const std::vector<Vertex> quad = Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f, kBlack);
    GfxBuffer* buffer = client->CreateVertexBuffer();
    client->UpdateBuffer(buffer, 0, 0, uint32_t(quad.size() * sizeof(Vertex)), quad.data(), 0);
    const VertexStreamSource stream = {buffer, sizeof(Vertex)};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, uint32_t(quad.size()), 1};

    const FastPropertyName tint("_Tint");
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(tint, Vector4f(1, 0, 0, 1), 0);
    client->InvalidateState();
    client->SetRasterState(client->CreateRasterState({0, 0.0f, 0.0f}));
    ASSERT_TRUE(client->BeginRecording());
    GfxShadersSetup setup = {};
    setup.stages[1] = {tintProgram, tintOutput.parameters, tintProgram->m_Stage};
    client->SetShadersMainThread(setup, nullptr, &sheet);
    SceneCanvas canvas{*client, declaration};
    canvas.ClearTo(kBlue);
    client->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndRecording(&list, &sheet));
    ASSERT_NE(list, nullptr);
    std::vector<Rgba> pixels = Capture();
    EXPECT_EQ(kRed, pixels[32 * kSize + 32]);
    EXPECT_EQ(kBlue, pixels[2 * kSize + 2]);

    sheet.SetVector(tint, Vector4f(0, 1, 0, 1), 0);
    list->Call(&sheet);
    pixels = Capture();
    EXPECT_EQ(kGreen, pixels[32 * kSize + 32]);
    EXPECT_EQ(kBlue, pixels[2 * kSize + 2]);

    // Two calls in a row, each with its own sheet: the last one's colour stays.
    ShaderPropertySheet other(kMemShader);
    other.SetVector(tint, Vector4f(1, 1, 1, 1), 0);
    list->Call(&other);
    sheet.SetVector(tint, Vector4f(0, 0, 1, 1), 0);
    list->Call(&sheet);
    pixels = Capture();
    EXPECT_EQ(kBlue, pixels[32 * kSize + 32]);
    list->Release();
    client->DeleteBuffer(buffer);
}

TEST_F(ThreadedGLES, ASkinnedMeshDrawnThroughTheRenderThreadCapturesAsDrawnDirectly)
{
    // Transform-feedback skinning: the client's pose buffers stand for the device's.
    GetGlesCaps().hasGPUSkinning = true;
    struct Source
    {
        float p[3], n[3];
    };
    // Two triangles of a strip bent by two bones; the skinned positions land inside the target.
    const Source vertices[6] = {{{-0.8f, -0.8f, 0}, {0, 0, 1}}, {{-0.8f, 0.8f, 0}, {0, 0, 1}},
                                {{0.8f, 0.8f, 0}, {0, 0, 1}},   {{-0.8f, -0.8f, 0}, {0, 0, 1}},
                                {{0.8f, 0.8f, 0}, {0, 0, 1}},   {{0.8f, -0.8f, 0}, {0, 0, 1}}};
    struct Skin
    {
        float w[2];
        int32_t i[2];
    };
    const Skin skin[6] = {{{1, 0}, {0, 1}}, {{0.5f, 0.5f}, {0, 1}}, {{0, 1}, {0, 1}},
                          {{1, 0}, {0, 1}}, {{0, 1}, {0, 1}},       {{0.25f, 0.75f}, {0, 1}}};
    Matrix4x4f bones[2];
    for (Matrix4x4f& bone : bones)
        bone.SetIdentity();
    bones[0].m_Data[0] = bones[0].m_Data[5] = 0.75f;
    bones[0].m_Data[12] = 0.1f;
    bones[1].m_Data[1] = 0.3f; // a shear
    bones[1].m_Data[13] = -0.15f;
    const Rgba colors[6] = {kRed, kGreen, kBlue, kRed, kBlue, Rgba{255, 255, 255, 255}};
    // The skinned buffer holds position and normal (24 bytes a vertex); colours come from a second stream.
    VertexChannelsInfo skinnedChannels = {};
    skinnedChannels.channels[0] = {0, 0, 0, 3};
    skinnedChannels.channels[2] = {1, 0, 2, 4};

    const auto run = [&](GfxDevice& target) {
        ReadyToDraw(target);
        SceneCanvas canvas{target, declaration};
        canvas.ClearTo(kBlack);
        VertexDeclaration* skinnedDeclaration = target.GetVertexDeclaration(skinnedChannels);
        GfxBuffer* source = target.CreateVertexBuffer();
        target.UpdateBuffer(source, 0, 0, sizeof(vertices), vertices, 0);
        GfxBuffer* weights = target.CreateVertexBuffer();
        target.UpdateBuffer(weights, 0, 0, sizeof(skin), skin, 0);
        GfxBuffer* colorBuffer = target.CreateVertexBuffer();
        target.UpdateBuffer(colorBuffer, 0, 0, sizeof(colors), colors, 0);
        GpuSkinPoseBuffer* pose = target.CreateGPUSkinPoseBuffer();
        EXPECT_NE(pose, nullptr);
        target.UpdateSkinPoseBuffer(pose, bones, 2);
        GfxBuffer* destination = target.CreateVertexBuffer();
        const GpuSkinningInfo info = {sizeof(Source), weights, 6, 2, kGpuSkinPosition | kGpuSkinNormal, true};
        target.SkinOnGPU(info, destination, pose, source);
        const VertexStreamSource streams[2] = {{destination, 24}, {colorBuffer, 4}};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 6, 1};
        target.DrawBuffers(nullptr, streams, 2, &range, 1, skinnedDeclaration);
        std::vector<Rgba> pixels = Capture();
        target.DeleteGPUSkinPoseBuffer(pose);
        for (GfxBuffer* buffer : {source, weights, colorBuffer, destination})
            target.DeleteBuffer(buffer);
        return pixels;
    };
    const std::vector<Rgba> direct = run(*device);
    size_t drawn = 0;
    for (const Rgba& pixel : direct)
        drawn += pixel == kBlack ? 0 : 1;
    EXPECT_GT(drawn, size_t(kSize * kSize / 4)); // the skinned strip covers a good part
    EXPECT_LT(drawn, size_t(kSize * kSize));
    StartRenderThread();
    const std::vector<Rgba> threaded = run(*client);
    EXPECT_EQ(0, std::memcmp(direct.data(), threaded.data(), direct.size() * sizeof(Rgba)));
    client->FinishCommands();
    EXPECT_EQ(client->GetWorker()->GetCommandCount(kGfxCmdSkinOnGPU), 1u);
    EXPECT_EQ(client->GetWorker()->GetCommandCount(kGfxCmdUpdateSkinPoseBuffer), 1u);
}

TEST_F(ThreadedGLES, DynamicallyBatchedMeshesThroughTheRenderThreadCaptureAsBatchedDirectly)
{
    // Three quads of one vertex array, the last from its middle, moved and scaled by their matrices.
    std::vector<Vertex> vertices = Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f, kRed);
    for (const Vertex& v : Quad(-0.25f, -0.75f, 0.25f, 0.25f, 0.0f, kBlue))
        vertices.push_back(v);
    for (const Vertex& v : Quad(-0.3f, -0.3f, 0.3f, 0.3f, 0.0f, kGreen))
        vertices.push_back(v);
    DynamicBatchVertexData data = {reinterpret_cast<const uint8_t*>(vertices.data()), sizeof(Vertex), {}};
    data.channels = channels;
    Matrix4x4f worlds[3];
    for (Matrix4x4f& world : worlds)
        world.SetIdentity();
    worlds[0].m_Data[12] = -0.4f;
    worlds[1].m_Data[0] = 1.5f;
    worlds[1].m_Data[12] = 0.3f;
    worlds[1].m_Data[13] = 0.2f;
    worlds[2].m_Data[13] = -0.55f;
    const uint16_t first[6] = {0, 1, 2, 3, 4, 5};
    const uint16_t second[6] = {6, 7, 8, 9, 10, 11};
    const uint16_t third[6] = {12, 13, 14, 15, 16, 17};
    const auto run = [&](GfxDevice& target) {
        ReadyToDraw(target);
        SceneCanvas canvas{target, declaration};
        canvas.ClearTo(kBlack);
        const uint32_t mask = 5;
        target.BeginDynamicBatching(&mask, 5, sizeof(Vertex), 0, 18, 18, kPrimitiveTriangles);
        target.DynamicBatchMesh({worlds[0]}, data, 0, 6, first, 6, 0);
        target.DynamicBatchMesh({worlds[1]}, data, 6, 6, second, 6, 0);
        target.DynamicBatchMesh({worlds[2]}, data, 12, 6, third, 6, 0);
        target.EndDynamicBatching(0);
        return Capture();
    };
    const std::vector<Rgba> direct = run(*device);
    EXPECT_EQ(direct[32 * kSize + 12], kRed);
    // The third quad, from the middle of the array, lies alone a quarter from the bottom edge.
    EXPECT_TRUE(direct[8 * kSize + 32] == kGreen || direct[(kSize - 9) * kSize + 32] == kGreen);
    StartRenderThread();
    const std::vector<Rgba> threaded = run(*client);
    EXPECT_EQ(0, std::memcmp(direct.data(), threaded.data(), direct.size() * sizeof(Rgba)));
    EXPECT_EQ(client->GetWorker()->GetCommandCount(kGfxCmdDynamicBatchMesh), 3u);
}

// A geometry job writing quad `index` of the set's list into its part of the chunk.
void WriteQuadJob(DynamicVBOGeometryJobSet* set, uint32_t index)
{
    const auto* quads = static_cast<const std::vector<Vertex>*>(set->userData);
    if (set->entries[index].vertexData != nullptr)
        std::memcpy(set->entries[index].vertexData, quads[index].data(), quads[index].size() * sizeof(Vertex));
}
void KeepQuads(DynamicVBOGeometryJobSet*)
{
}

TEST_F(ThreadedGLES, GeometryJobsIntoTheDynamicBufferThroughTheRenderThreadCaptureAsDirectly)
{
    const std::vector<Vertex> quads[2] = {Quad(-0.9f, -0.9f, 0.1f, 0.1f, 0.0f, kRed),
                                          Quad(-0.2f, -0.4f, 0.8f, 0.7f, -0.5f, kGreen)};
    const auto run = [&](GfxDevice& target) {
        ReadyToDraw(target);
        SceneCanvas canvas{target, declaration};
        canvas.ClearTo(kBlack);
        DynamicVBOGeometryJobData entries[2] = {{nullptr, nullptr, 6, 0, sizeof(Vertex)},
                                                {nullptr, nullptr, 6, 0, sizeof(Vertex)}};
        DynamicVBOGeometryJobSet set = {entries, const_cast<std::vector<Vertex>*>(quads),
                                        target.AllocateGeometryJobHandle()};
        const uint32_t handle = set.handle;
        DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
        target.ScheduleDynamicVBOGeometryJobs(&WriteQuadJob, &KeepQuads, &set, 2, kPrimitiveTriangles, &chunk);
        EXPECT_NE(chunk.vertexData, nullptr);
        target.EndGeometryJob(handle);
        DynamicVBO* vbo = target.GetDynamicVBO();
        EXPECT_NE(vbo, nullptr);
        if (vbo != nullptr)
            vbo->DrawChunk(chunk, 5, 5, declaration);
        return Capture();
    };
    const std::vector<Rgba> direct = run(*device);
    size_t red = 0, green = 0;
    for (const Rgba& pixel : direct)
    {
        red += pixel == kRed ? 1 : 0;
        green += pixel == kGreen ? 1 : 0;
    }
    EXPECT_GT(red, 100u);
    EXPECT_GT(green, 100u);
    StartRenderThread();
    const std::vector<Rgba> threaded = run(*client);
    EXPECT_EQ(0, std::memcmp(direct.data(), threaded.data(), direct.size() * sizeof(Rgba)));
    EXPECT_EQ(client->GetWorker()->GetCommandCount(kGfxCmdDynamicVBOChunk), 1u);
}

// The GL context the next plug-in event makes current on the thread that holds the device, as a
// platform layer does before it tells the device of a context switch.
plat::GLContext* s_ContextToMakeCurrent = nullptr;
void MakeContextCurrent(int32_t)
{
    plat::GLContext::setCurrentContext(s_ContextToMakeCurrent);
}

TEST_F(ThreadedGLES, RenderTexturesAliasesAndContextSwitchesReadBackAsDrawnDirectly)
{
    // A second context of the share group; its handle is taken while it is briefly current here.
    plat::GLContext* first = MesaContext();
    std::shared_ptr<plat::GLContext> second = plat::GLContext::create(3, first);
    ASSERT_NE(second, nullptr);
    const uint64_t firstHandle = GetCurrentGLContextHandle();
    ASSERT_TRUE(plat::GLContext::setCurrentContext(second.get()));
    const uint64_t secondHandle = GetCurrentGLContextHandle();
    ASSERT_TRUE(plat::GLContext::setCurrentContext(first));

    const auto run = [&](GfxDevice& target) {
        std::vector<std::vector<Rgba>> captures;
        ReadyToDraw(target);
        SceneCanvas canvas{target, declaration};
        const TextureID texture = target.CreateTextureID(), aliasTexture = target.CreateTextureID();
        RenderSurfaceBase* color = target.CreateRenderColorSurface(texture, kSize, kSize, 1, 1, kTexDim2D, 0, 0);
        RenderSurfaceBase* depth = target.CreateRenderDepthSurface(texture, kSize, kSize, 1, kTexDim2D, 2, 0);
        EXPECT_TRUE(color != nullptr && depth != nullptr);
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        setup.cubemapFace = -1;
        target.SetRenderTargets(setup);
        canvas.ClearTo(kBlack);
        canvas.Draw(Quad(-1, -1, 0, 1, 0.0f, kRed));
        captures.push_back(Capture());
        // The alias draws into the same pixels under another texture's name.
        RenderSurfaceBase* alias = target.CreateAliasRenderSurface(aliasTexture, color);
        EXPECT_TRUE(alias != nullptr && alias->width == kSize);
        setup.color[0] = alias;
        target.SetRenderTargets(setup);
        canvas.Draw(Quad(-0.5f, -0.5f, 0.5f, 0.5f, -0.5f, kGreen));
        captures.push_back(Capture());
        // Into the second context and back: each starts on its own back buffer.
        s_ContextToMakeCurrent = second.get();
        target.IssuePluginEvent(&MakeContextCurrent, 0);
        target.SetActiveContext(reinterpret_cast<void*>(uintptr_t(secondHandle)));
        setup.color[0] = color;
        target.SetRenderTargets(setup);
        ReadyToDraw(target);
        canvas.Draw(Quad(0, 0, 1, 1, -0.8f, kBlue));
        captures.push_back(Capture());
        s_ContextToMakeCurrent = first; // not MesaContext(): that would take it on this thread
        target.IssuePluginEvent(&MakeContextCurrent, 0);
        target.SetActiveContext(reinterpret_cast<void*>(uintptr_t(firstHandle)));
        target.SetRenderTargets(setup);
        captures.push_back(Capture()); // the texture holds the second context's drawing
        RenderTargetSetup back = {};
        back.color[0] = target.GetBackBufferColorSurface();
        back.colorCount = 1;
        back.depth = target.GetBackBufferDepthSurface();
        back.cubemapFace = -1;
        target.SetRenderTargets(back);
        canvas.ClearTo(kBlue);
        captures.push_back(Capture());
        for (RenderSurfaceBase* surface : {alias, depth, color})
            target.DestroyRenderSurface(surface);
        return captures;
    };
    const std::vector<std::vector<Rgba>> direct = run(*device);
    ASSERT_EQ(direct.size(), 5u);
    EXPECT_EQ(direct[0][32 * kSize + 10], kRed);
    EXPECT_EQ(direct[1][32 * kSize + 32], kGreen);
    EXPECT_EQ(direct[3][48 * kSize + 48], kBlue);
    EXPECT_EQ(direct[3][20 * kSize + 10], kRed);
    StartRenderThread();
    const std::vector<std::vector<Rgba>> threaded = run(*client);
    ASSERT_EQ(threaded.size(), direct.size());
    for (size_t i = 0; i < direct.size(); ++i)
        EXPECT_EQ(0, std::memcmp(direct[i].data(), threaded[i].data(), direct[i].size() * sizeof(Rgba))) << i;
    client->FinishCommands();
    EXPECT_EQ(client->GetWorker()->GetCommandCount(kGfxCmdSetActiveContext), 2u);
    EXPECT_GT(client->GetWorker()->GetCommandCount(kGfxCmdAliasRenderSurface), 0u);
    // The render thread ends on the first context, which the client gives back at tear-down.
}

// The device at OpenGL ES 3.1, for compute: the same dispatches through the render thread leave
// the same bytes in the buffers as on the device directly.
class ThreadedGLESCompute : public MesaThreadedDevice
{
protected:
    void SetUp() override { OpenDevice(kGlesLevelES31); }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        CloseDevice("threaded compute");
        ForgetDevice();
    }
    void StartRenderThread() { StartClient(64 * 1024); }
};

// Each invocation scales its element by the third constant buffer's values and adds the first
// two buffers' words; a second storage buffer keeps a copy of what the first held before.
const char kScaleWithConstants[] = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std140, binding = 0) uniform First { uint add0; };
layout(std140, binding = 1) uniform Second { uint add1; };
layout(std140, binding = 2) uniform Params { uint scale; uint bias; };
layout(std430, binding = 0) buffer Values { uint values[]; };
layout(std430, binding = 1) buffer Before { uint before[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    before[i] = values[i];
    values[i] = values[i] * scale + bias + add0 + add1 + i;
}
)";

// The same calls on whichever device is current; the two buffers' bytes after every dispatch.
std::vector<uint32_t> RunComputeSequence(GfxDevice& target)
{
    std::vector<uint32_t> seen;
    ComputeProgram* program = target.CompileComputeProgram(reinterpret_cast<const uint8_t*>(kScaleWithConstants),
                                                           uint32_t(std::strlen(kScaleWithConstants) + 1));
    EXPECT_NE(program, nullptr);
    if (program == nullptr)
        return seen;
    const uint32_t sizes[3] = {16, 16, 16};
    ComputeBufferID constants[3] = {};
    target.CreateComputeConstantBuffers(3, sizes, constants);
    const ComputeBufferID values = target.CreateComputeBufferID() + 1000;
    const ComputeBufferID before = values + 1;
    target.CreateComputeBuffer(values, 64, 4, 0);
    target.CreateComputeBuffer(before, 64, 4, 0);
    std::vector<uint32_t> start(64);
    for (uint32_t i = 0; i < 64; ++i)
        start[i] = i * 3 + 1;
    target.SetComputeBufferData(values, start.data(), uint32_t(start.size() * 4));
    const ComputeBufferID storage[2] = {values, before};
    uint32_t words[12] = {5, 0, 0, 0, 11, 0, 0, 0, 2, 7, 0, 0};
    const auto dispatch = [&](uint32_t dirty) {
        target.UpdateComputeConstantBuffers(3, constants, sizes, reinterpret_cast<const uint8_t*>(words), &dirty);
        target.UpdateComputeResources(0, nullptr, 0, nullptr, 2, storage);
        target.DispatchComputeProgram(program, 64, 1, 1);
        std::vector<uint32_t> back(128);
        target.GetComputeBufferData(values, back.data(), 64 * 4);
        target.GetComputeBufferData(before, back.data() + 64, 64 * 4);
        seen.insert(seen.end(), back.begin(), back.end());
    };
    dispatch(0x7);
    // Only the scale is new; the other two buffers keep what they were given.
    words[0] = 1000;
    words[8] = 3;
    dispatch(0x4);
    target.DestroyComputeConstantBuffers(3, constants);
    target.DestroyComputeBuffer(values);
    target.DestroyComputeBuffer(before);
    target.DestroyComputeProgram(program);
    return seen;
}

TEST_F(ThreadedGLESCompute, DispatchesThroughTheRenderThreadReadBackAsOnTheDevice)
{
    const std::vector<uint32_t> direct = RunComputeSequence(*device);
    ASSERT_EQ(direct.size(), 256u);
    // The first dispatch: 4 * 2 + 7 + 5 + 11 + 0 at element 0, from 1.
    EXPECT_EQ(direct[0], 1u * 2 + 7 + 5 + 11);
    EXPECT_EQ(direct[128 + 64], direct[0]); // the second saw the first's result
    StartRenderThread();
    EXPECT_EQ(plat::GLContext::currentContext(), nullptr);
    const std::vector<uint32_t> threaded = RunComputeSequence(*client);
    EXPECT_EQ(threaded, direct);
    client->FinishCommands();
    for (uint32_t command :
         {kGfxCmdCreateComputeConstantBuffers, kGfxCmdUpdateComputeConstantBuffers, kGfxCmdUpdateComputeResources,
          kGfxCmdDestroyComputeConstantBuffers, kGfxCmdDispatchComputeProgram})
        EXPECT_GT(client->GetWorker()->GetCommandCount(command), 0u) << command;
}
} // namespace

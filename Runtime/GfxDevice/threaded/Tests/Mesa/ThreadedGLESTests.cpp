// The threaded client in front of the OpenGL ES device on Mesa: the render thread takes the
// device and its GL context, draws the device's table of scenes with the same pixels as the
// device drawing them directly, and replays a recorded scene with the colours of each call.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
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

class ThreadedGLES : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
        if (MesaContext() == nullptr)
            GTEST_SKIP() << "no surfaceless Mesa context";
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(kGlesLevelES3));
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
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
        // The client gives the device (and the context) back to this thread; the device stays
        // the test's to destroy.
        SetRealGfxDevice(nullptr);
        client.reset();
        ASSERT_EQ(plat::GLContext::currentContext(), MesaContext());
        EXPECT_TRUE(device->GetApi().CheckErrors("threaded scenes", __FILE__, __LINE__));
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        api.DeleteRenderbuffer(depthBuffer);
        SetGfxDevice(nullptr);
        device.reset();
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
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
        client = std::make_unique<GfxDeviceClient>(true, kGfxCreateThreaded, 256 * 1024);
        client->AttachRealDevice(device.get());
        SetGfxDevice(client.get());
        // Draws through the client name the client's declaration of the layout.
        declaration = client->GetVertexDeclaration(channels);
        ASSERT_NE(client->GetWorker(), nullptr);
        ASSERT_TRUE(client->GetWorker()->HasThread());
    }
    GfxDevice& Current() { return client != nullptr ? static_cast<GfxDevice&>(*client) : *device; }

    void BindColorProgram()
    {
        GfxShadersSetup setup = {};
        setup.stages[1] = {colorProgram, colorOutput.parameters, colorProgram->m_Stage};
        Current().SetShadersMainThread(setup, nullptr, nullptr);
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
            target.InvalidateState();
            if (client != nullptr)
                BindColorProgram();
            else
            {
                // The device binds through its threadable entry only.
                const GpuProgram* programs[kShaderStageCount] = {nullptr, colorProgram};
                const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, colorOutput.parameters};
                const uint8_t* values[kShaderStageCount] = {};
                device->SetShadersThreadable(programs, parameters, values);
            }
            target.SetRasterState(target.CreateRasterState({0, 0.0f, 0.0f}));
            SceneCanvas canvas{target, declaration};
            scene.draw(canvas, target);
            captures.push_back(Capture());
        }
        return captures;
    }

    std::unique_ptr<GfxDeviceGLES> device;
    std::unique_ptr<GfxDeviceClient> client;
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
} // namespace

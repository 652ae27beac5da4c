// The Metal back end as the engine starts it: the start-up's factory makes the Metal device for
// renderer code 16, behind a threaded client on a machine with two processors in an interactive
// run, and a frame drawn through the client reaches the kit as the same frame drawn directly.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/Tests/MetalDrawFixture.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// Kit objects are numbered in creation order across the process: the trace is compared with
// each unlabelled object renamed by its order of first appearance within its class.
std::vector<std::string> NormalizedTrace()
{
    static const std::regex name(R"(([A-Za-z]+)#(\d+))");
    std::map<std::string, std::string> renamed;
    std::map<std::string, int> perClass;
    std::vector<std::string> lines;
    for (const std::string& line : mtl::TraceLines())
    {
        std::string out;
        auto last = line.cbegin();
        for (auto it = std::sregex_iterator(line.begin(), line.end(), name); it != std::sregex_iterator(); ++it)
        {
            const std::string key = (*it)[0].str();
            auto found = renamed.find(key);
            if (found == renamed.end())
                found = renamed.emplace(key, (*it)[1].str() + "@" + std::to_string(perClass[(*it)[1].str()]++)).first;
            out.append(last, line.cbegin() + it->position());
            out += found->second;
            last = line.cbegin() + it->position() + it->length();
        }
        out.append(last, line.cend());
        lines.push_back(out);
    }
    return lines;
}

struct Vertex
{
    float x, y, z;
    uint8_t color[4];
};

// One frame's content, drawn on the main device (the Metal device itself, or the client).
class Frame
{
public:
    explicit Frame(GfxDevice& target) : m_Target(target)
    {
        const std::vector<uint8_t> vertexBlob = MetalProgramBlob("vert");
        const std::vector<uint8_t> fragmentBlob = MetalProgramBlob("frag");
        m_Vertex = target.CreateGpuProgram(kGpuProgramMetalVertex, vertexBlob.data(), uint32_t(vertexBlob.size()),
                                           &m_VertexOutput);
        m_Fragment = target.CreateGpuProgram(kGpuProgramMetalFragment, fragmentBlob.data(),
                                             uint32_t(fragmentBlob.size()), &m_FragmentOutput);
        if (auto* vertex = dynamic_cast<GpuProgramMetal*>(m_Vertex))
        {
            MetalDrawFixture::SetAttribute(*vertex, 0, 0);
            MetalDrawFixture::SetAttribute(*vertex, 2, 1);
        }
        MakeMetalTestLayouts(m_VertexParameters, m_FragmentParameters, true);
        // The client hands out the real device's declarations.
        m_Declaration = target.GetVertexDeclaration(MetalTestChannels());
        const Vertex quad[4] = {{-1, -1, 0, {255, 0, 0, 255}},
                                {1, -1, 0, {0, 255, 0, 255}},
                                {-1, 1, 0, {0, 0, 255, 255}},
                                {1, 1, 0, {255, 255, 255, 255}}};
        m_Vertices = target.CreateVertexBuffer();
        target.UpdateBuffer(m_Vertices, 0, 0, sizeof(quad), quad, 0);
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        m_Indices = target.CreateIndexBuffer();
        target.UpdateBuffer(m_Indices, 0, 0, sizeof(indices), indices, 0);
        m_RenderTextureID = target.CreateTextureID();
        m_RenderTexture = target.CreateRenderColorSurface(m_RenderTextureID, 32, 16, 1, 1, kTexDim2D, 0, 0);
        m_RenderDepth = target.CreateRenderDepthSurface(0, 32, 16, 1, kTexDim2D, 2, 0);
    }
    ~Frame()
    {
        m_Target.DestroyRenderSurface(m_RenderTexture);
        m_Target.DestroyRenderSurface(m_RenderDepth);
        m_Target.DeleteBuffer(m_Vertices);
        m_Target.DeleteBuffer(m_Indices);
        m_Target.DestroyGpuProgram(m_Vertex);
        m_Target.DestroyGpuProgram(m_Fragment);
    }
    bool ProgramsSupported() const
    {
        return m_Vertex != nullptr && m_Fragment != nullptr && m_Vertex->IsSupported() && m_Fragment->IsSupported();
    }

    // Clear, two draws on the back buffer, a render texture cleared and drawn into, a draw on the
    // back buffer that samples it, present.
    void Draw(GfxDeviceClient* client)
    {
        GfxDevice& device = m_Target;
        device.BeginFrame();
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
        device.SetRasterState(device.CreateRasterState({2, 0.0f, 0.0f}));
        device.SetDepthState(device.CreateDepthState({1, 4}));
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetVector(FastPropertyName("_Color"), Vector4f(1, 0.5f, 0.25f, 1), 0);
        Bind(client, sheet);
        const VertexStreamSource stream = {m_Vertices, sizeof(Vertex)};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
        device.DrawBuffers(m_Indices, &stream, 1, &range, 1, m_Declaration);

        GfxBlendState blend = {};
        for (GfxBlendTargetState& target : blend.targets)
            target = {15, 5, 10, 1, 0, 0, 0, 0};
        device.SetBlendState(device.CreateBlendState(blend));
        sheet.SetVector(FastPropertyName("_Color"), Vector4f(0, 1, 0, 0.5f), 0);
        Bind(client, sheet);
        const DrawBuffersRange strip = {kPrimitiveTriangleStrip, 0, 0, 0, 0, 4, 2};
        device.DrawBuffers(nullptr, &stream, 1, &strip, 1, m_Declaration);

        RenderTargetSetup setup = {};
        setup.color[0] = m_RenderTexture;
        setup.depth = m_RenderDepth;
        setup.colorCount = 1;
        setup.colorLoadAction[0] = setup.depthLoadAction = 1;
        setup.cubemapFace = -1;
        device.SetRenderTargetSetup(setup);
        const float blue[4] = {0, 0, 1, 1};
        device.Clear(kGfxClearAll, blue, 1.0f, 0);
        Bind(client, sheet);
        device.DrawBuffers(m_Indices, &stream, 1, &range, 1, m_Declaration);

        setup.color[0] = device.GetBackBufferColorSurface();
        setup.depth = device.GetBackBufferDepthSurface();
        setup.colorLoadAction[0] = setup.depthLoadAction = 0;
        device.SetRenderTargetSetup(setup);
        sheet.SetTextureID(FastPropertyName("_MainTex"), m_RenderTextureID, kTexDim2D, 0);
        Bind(client, sheet);
        device.DrawBuffers(m_Indices, &stream, 1, &range, 1, m_Declaration);

        device.PresentFrame();
        device.EndFrame();
        device.FinishCommands();
    }

private:
    void Bind(GfxDeviceClient* client, const ShaderPropertySheet& sheet)
    {
        if (client != nullptr)
        {
            GfxShadersSetup setup = {};
            setup.stages[1] = {m_Vertex, &m_VertexParameters, 1};
            setup.stages[2] = {m_Fragment, &m_FragmentParameters, 2};
            client->SetShadersMainThread(setup, &sheet, nullptr);
            return;
        }
        // The device binds through its threadable entry only, with the values the client makes.
        dynamic_array<uint8_t> vertexValues, fragmentValues;
        m_VertexParameters.WriteAllValues(&sheet, nullptr, vertexValues, 0, nullptr, nullptr);
        m_FragmentParameters.WriteAllValues(&sheet, nullptr, fragmentValues, 0, nullptr, nullptr);
        const GpuProgram* programs[kShaderStageCount] = {nullptr, m_Vertex, m_Fragment};
        const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, &m_VertexParameters,
                                                                     &m_FragmentParameters};
        const uint8_t* values[kShaderStageCount] = {nullptr, vertexValues.data(), fragmentValues.data()};
        static_cast<GfxThreadableDevice&>(m_Target).SetShadersThreadable(programs, parameters, values);
    }

    GfxDevice& m_Target;
    CreateGpuProgramOutput m_VertexOutput, m_FragmentOutput;
    GpuProgram* m_Vertex = nullptr;
    GpuProgram* m_Fragment = nullptr;
    GpuProgramParameters m_VertexParameters, m_FragmentParameters;
    VertexDeclaration* m_Declaration = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
    TextureID m_RenderTextureID = 0;
    RenderSurfaceBase* m_RenderTexture = nullptr;
    RenderSurfaceBase* m_RenderDepth = nullptr;
};

size_t Count(const std::vector<std::string>& lines, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : lines)
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// The machine the start-up sees: the shell chose Metal, two processors, an interactive run.
int32_t MetalApi()
{
    return 4;
}
int32_t TwoProcessors()
{
    return 2;
}
bool Interactive()
{
    return true;
}

TEST(MetalEndToEnd, AFrameThroughTheThreadedClientReachesTheKitAsDrawnDirectly)
{
    mtl::Device* kit = new mtl::Device("End-to-end GPU");
    std::vector<std::string> direct;
    {
        MetalDisplay display(kit, 64, 32);
        CreateTextureIdMap();
        GfxDeviceMetal* device = CreateGfxDeviceMetal(display);
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        {
            Frame frame(*device);
            ASSERT_TRUE(frame.ProgramsSupported());
            HandMetalDrawable(kit, display, nullptr);
            mtl::ClearTrace();
            frame.Draw(nullptr);
            direct = NormalizedTrace();
            EXPECT_EQ(display.GetPresentCount(), 1);
        }
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        delete device;
        DestroyTextureIdMap();
    }

    std::vector<std::string> threaded;
    {
        MetalDisplay display(kit, 64, 32);
        SetMetalDisplay(&display);
        GfxDeviceEnvironment environment;
        environment.renderingApi = &MetalApi;
        environment.processorCount = &TwoProcessors;
        environment.interactive = &Interactive;
        SetGfxDeviceEnvironment(environment);
        SetRequestedGfxThreadingMode(kGfxThreadingAutomatic);
        GfxDevice* main = InitializeGfxDevice(0);
        ASSERT_NE(main, nullptr);
        auto* client = dynamic_cast<GfxDeviceClient*>(main);
        ASSERT_NE(client, nullptr);
        ASSERT_NE(client->GetWorker(), nullptr);
        EXPECT_TRUE(client->GetWorker()->HasThread());
        EXPECT_EQ(GetGfxThreadingMode(), 1);
        EXPECT_NE(dynamic_cast<GfxDeviceMetal*>(GetRealGfxDevicePointer()), nullptr);
        {
            Frame frame(*client);
            ASSERT_TRUE(frame.ProgramsSupported());
            HandMetalDrawable(kit, display, nullptr);
            client->FinishCommands();
            mtl::ClearTrace();
            frame.Draw(client);
            threaded = NormalizedTrace();
            EXPECT_EQ(display.GetPresentCount(), 1);
        }
        DestroyGfxDevice();
        SetGfxDeviceEnvironment(GfxDeviceEnvironment());
        SetMetalDisplay(nullptr);
    }
    kit->WaitIdle();
    kit->release();

    EXPECT_EQ(direct, threaded);
    // The frame really drew: three passes, four draws (the last sampling the render texture) and
    // the present of the display's drawable.
    EXPECT_EQ(Count(threaded, "renderCommandEncoderWithDescriptor:"), 3u);
    EXPECT_EQ(Count(threaded, "drawIndexedPrimitives:3"), 3u);
    EXPECT_EQ(Count(threaded, "setFragmentTexture:"), 1u);
    EXPECT_EQ(Count(threaded, "setFragmentTexture:MTLTexture@3 atIndex:0"), 1u); // the render texture's
    EXPECT_EQ(Count(threaded, "drawPrimitives:4 vertexStart:0 vertexCount:4 instanceCount:2"), 1u);
    EXPECT_EQ(Count(threaded, "presentDrawable:CAMetalDrawable"), 1u);
    EXPECT_EQ(Count(threaded, " commit"), 1u);
    // The first frame draws into the whole back buffer, which had no size before its drawable.
    EXPECT_EQ(Count(threaded, "setViewport:(0,0 64x32 0-1)"), 2u);
    EXPECT_EQ(Count(threaded, "setViewport:(0,0 0x0"), 0u);
}

TEST(MetalEndToEnd, WithoutADisplayTheFactoryMakesNoMetalDevice)
{
    SetMetalDisplay(nullptr);
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererMetal, false), nullptr);
    EXPECT_EQ(CreateGfxDeviceMetalForRenderer(kGfxRendererOpenGLES3x), nullptr);
}

TEST(MetalEndToEnd, ANullDrawableRendersAndPresentsNothing)
{
    mtl::Device* kit = new mtl::Device("No drawable GPU");
    {
        MetalDisplay display(kit, 16, 16);
        CreateTextureIdMap();
        GfxDeviceMetal* device = CreateGfxDeviceMetal(display);
        ASSERT_NE(device, nullptr);
        LogRecorder log;
        display.SetNextDrawable(nullptr);
        mtl::ClearTrace();
        device->BeginFrame();
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        device->PresentFrameOnDevice();
        EXPECT_EQ(display.GetPresentCount(), 0);
        EXPECT_EQ(Count(mtl::TraceLines(), "presentDrawable:"), 0u);
        EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
        delete device;
        DestroyTextureIdMap();
    }
    kit->WaitIdle();
    kit->release();
}
} // namespace

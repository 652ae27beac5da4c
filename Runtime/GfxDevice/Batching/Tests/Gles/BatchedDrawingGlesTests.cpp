// Batched drawing on the OpenGL ES device (Mesa): the same 200 small cubes drawn one by one, as
// one dynamic run, as a static batch and as an instanced run give the same pixels. Positions are
// multiples of powers of two, so the CPU's and the GPU's transforms round alike.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Batching/RenderNodeBatches.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Shaders/GpuPrograms/InstancingLayout.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/MesaGlesDevice.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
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
out lowp vec4 fragColor;
void main() { fragColor = color; }
#endif
)";

// The same, with the object-to-world matrix of each instance from the instancing array (drawn
// with an identity world matrix, so the built-in matrix is the view-projection).
const char kInstancedProgram[] = R"(#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 quellin_ObjectToWorldArray[100];
uniform highp float quellin_BaseInstanceID;
out lowp vec4 color;
void main()
{
    color = _glesColor;
    highp mat4 world = quellin_ObjectToWorldArray[int(quellin_BaseInstanceID) + gl_InstanceID];
    gl_Position = glstate_matrix_mvp * (world * _glesVertex);
}
#endif
#ifdef FRAGMENT
#version 300 es
in lowp vec4 color;
out lowp vec4 fragColor;
void main() { fragColor = color; }
#endif
)";

constexpr int32_t kSize = 128;
constexpr uint32_t kCubes = 200;
constexpr uint32_t kChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);

Vector3f CubePosition(uint32_t i)
{
    return Vector3f(-15.0f + 1.5f * float(i % 20), -7.5f + 1.5f * float(i / 20), 0.0f);
}

void AppendCube(std::vector<Vector3f>& vertices, std::vector<ColorRGBAf>& colors, std::vector<uint32_t>& indices,
                const Vector3f& center)
{
    const uint32_t base = uint32_t(vertices.size());
    for (int i = 0; i < 8; ++i)
    {
        vertices.push_back(Vector3f(center.x + ((i & 1) ? 0.5f : -0.5f), center.y + ((i & 2) ? 0.5f : -0.5f),
                                    center.z + ((i & 4) ? 0.5f : -0.5f)));
        colors.push_back(ColorRGBAf((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.25f, (i & 4) ? 1.0f : 0.5f, 1.0f));
    }
    const uint32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    for (uint32_t f : faces)
        indices.push_back(base + f);
}

// One device, context and set of meshes for the whole suite: meshes keep per-device vertex
// formats, so a second device in the process would need them all made again.
class BatchedDrawingGles : public testing::Test
{
protected:
    void SetUp() override
    {
        if (device == nullptr)
            GTEST_SKIP() << "no surfaceless Mesa context";
    }

    static void SetUpTestSuite()
    {
        Thread::SetMainThreadID();
        if (!mesa.Open(kGlesLevelES3) || mesa.device == nullptr)
            return;
        device = mesa.device.get();
        GlesApi& api = device->GetApi();
        colorBuffer = api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), kSize, kSize);
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        device->SetBackBufferWithFramebuffer(framebuffer, kSize, kSize);
        device->BeginFrame();
        Matrix4x4f identity;
        identity.SetIdentity();
        Matrix4x4f projection;
        projection.SetScale(Vector3f(1.0f / 16.0f, 1.0f / 8.0f, 1.0f / 4.0f));
        device->SetWorldMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(projection);
        device->UpdateViewProjectionMatrix();
        device->SetRasterState(device->CreateRasterState({0, 0.0f, 0.0f}));
        colorProgram = MakeProgram(kColorProgram, colorOutput);
        instancedProgram = MakeProgram(kInstancedProgram, instancedOutput);

        // One cube mesh for the moving cubes, one combined mesh (a sub-mesh per cube, in world
        // space) for the static batch.
        std::vector<Vector3f> vertices;
        std::vector<ColorRGBAf> colors;
        std::vector<uint32_t> indices;
        AppendCube(vertices, colors, indices, Vector3f(0, 0, 0));
        cube = MakeMesh(vertices, colors, {indices});
        vertices.clear();
        colors.clear();
        std::vector<std::vector<uint32_t>> subMeshes(kCubes);
        for (uint32_t i = 0; i < kCubes; ++i)
            AppendCube(vertices, colors, subMeshes[i], CubePosition(i));
        combined = MakeMesh(vertices, colors, subMeshes);
    }

    void TearDown() override
    {
        if (device != nullptr)
            ClearQueue();
    }

    static void TearDownTestSuite()
    {
        if (device == nullptr)
            return;
        for (Mesh* mesh : {cube, combined})
            if (mesh != nullptr)
                Object::Destroy(mesh);
        cube = combined = nullptr;
        ReleaseDefaultVertexBuffers();
        for (GpuProgram* program : {colorProgram, instancedProgram})
            if (program != nullptr)
                device->DestroyGpuProgram(program);
        colorProgram = instancedProgram = nullptr;
        colorOutput.Release();
        instancedOutput.Release();
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        mesa.Close();
        device = nullptr;
        mesa.context.reset();
    }

    static GpuProgram* MakeProgram(const char* text, CreateGpuProgramOutput& output)
    {
        output.shaderName = "Test/Batches";
        GpuProgram* program =
            CreateGpuProgram(GetGlesCaps().programTypes[0], text, uint32_t(std::strlen(text) + 1), output);
        EXPECT_NE(nullptr, program);
        return program;
    }

    void UseProgram(GpuProgram* program, CreateGpuProgramOutput& output)
    {
        const GpuProgram* programs[kShaderStageCount] = {nullptr, program};
        const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, output.parameters};
        const uint8_t* values[kShaderStageCount] = {};
        device->SetShadersThreadable(programs, parameters, values);
    }

    static Mesh* MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<ColorRGBAf>& colors,
                          const std::vector<std::vector<uint32_t>>& subMeshes)
    {
        Mesh* mesh = NewMesh();
        mesh->SetVertices(vertices.data(), uint32_t(vertices.size()));
        mesh->SetColors(colors.data(), uint32_t(colors.size()));
        mesh->SetSubMeshCount(int32_t(subMeshes.size()), false);
        for (size_t s = 0; s < subMeshes.size(); ++s)
            mesh->SetIndices32(subMeshes[s].data(), uint32_t(subMeshes[s].size()), int32_t(s), kPrimitiveTriangles,
                               true);
        mesh->UploadMeshData();
        return mesh;
    }

    void ClearQueue()
    {
        for (MeshRenderingData& data : captured)
            ReleaseMeshRenderingData(data);
        captured.clear();
        for (RenderNode& node : queue.GetNodeStorage())
            node.kindData = nullptr;
        queue.SetNodeCount(0);
        queue.GetNodeStorage().clear_dealloc();
    }

    // The 200 cubes as nodes: moving cubes of the cube mesh, or statically batched sub-meshes of
    // the combined mesh.
    std::vector<RenderNodeBatchItem> BuildNodes(bool statics)
    {
        ClearQueue();
        queue.GetNodeStorage().resize_initialized(kCubes, RenderNode());
        queue.SetNodeCount(kCubes);
        captured.resize(kCubes);
        std::vector<RenderNodeBatchItem> items;
        for (uint32_t i = 0; i < kCubes; ++i)
        {
            RenderNode& node = queue.GetNode(i);
            Mesh& mesh = statics ? *combined : *cube;
            CaptureMeshRenderingData(captured[i], mesh, nullptr, 0, nullptr, nullptr);
            node.kindData = &captured[i];
            node.rendererData.m_Flags = 1;
            node.drawOne = &DrawMeshRenderNode;
            node.drawBatch = &RenderNodeBatches;
            if (statics)
            {
                node.rendererData.m_WorldMatrix.SetIdentity();
                node.rendererData.m_StaticBatchSubMeshCount = 1;
            }
            else
                node.rendererData.m_WorldMatrix.SetTranslate(CubePosition(i));
            items.push_back({i, statics ? i : 0});
        }
        return items;
    }

    // Clears, draws the run through the batch hook and reads the pixels; `calls` gets the draw
    // calls the device counted.
    std::vector<uint8_t> Render(const std::vector<RenderNodeBatchItem>& items, bool batching,
                                const InstancingLayout* instancing, int32_t& calls)
    {
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
        if (instancing != nullptr)
            UseProgram(instancedProgram, instancedOutput);
        else
            UseProgram(colorProgram, colorOutput);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity);
        const int32_t before = device->GetFrameStats().GetDrawStats().calls;
        RenderNodeBatchState state = {kChannels, batching, instancing};
        queue.GetNode(items[0].nodeIndex).drawBatch(queue, items.data(), uint32_t(items.size()), &state);
        calls = device->GetFrameStats().GetDrawStats().calls - before;
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    static size_t LitPixels(const std::vector<uint8_t>& pixels)
    {
        size_t lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
        return lit;
    }

    // The context and the device (the engine's devices given back when the suite ends).
    static MesaGlesDevice mesa;
    static GfxDeviceGLES* device;
    static uint32_t colorBuffer;
    static GlesFramebuffer framebuffer;
    static CreateGpuProgramOutput colorOutput, instancedOutput;
    static GpuProgram* colorProgram;
    static GpuProgram* instancedProgram;
    static Mesh* cube;
    static Mesh* combined;
    RenderNodeQueue queue{kMemRenderer};
    std::vector<MeshRenderingData> captured;
};

MesaGlesDevice BatchedDrawingGles::mesa;
GfxDeviceGLES* BatchedDrawingGles::device = nullptr;
uint32_t BatchedDrawingGles::colorBuffer = 0;
GlesFramebuffer BatchedDrawingGles::framebuffer = kGlesNullFramebuffer;
CreateGpuProgramOutput BatchedDrawingGles::colorOutput;
CreateGpuProgramOutput BatchedDrawingGles::instancedOutput;
GpuProgram* BatchedDrawingGles::colorProgram = nullptr;
GpuProgram* BatchedDrawingGles::instancedProgram = nullptr;
Mesh* BatchedDrawingGles::cube = nullptr;
Mesh* BatchedDrawingGles::combined = nullptr;
} // namespace

TEST_F(BatchedDrawingGles, ADynamicRunOfCubesMatchesTheirSingleDrawsWithFewerCalls)
{
    const std::vector<RenderNodeBatchItem> items = BuildNodes(false);
    int32_t singleCalls = 0, batchedCalls = 0;
    const std::vector<uint8_t> single = Render(items, false, nullptr, singleCalls);
    const std::vector<uint8_t> batched = Render(items, true, nullptr, batchedCalls);
    EXPECT_EQ(int32_t(kCubes), singleCalls);
    EXPECT_EQ(1, batchedCalls);                              // 200 x 8 vertices and 200 x 36 indices fit one chunk
    EXPECT_GT(LitPixels(single), size_t(kSize * kSize / 8)); // the cubes really are there
    EXPECT_TRUE(single == batched);
}

TEST_F(BatchedDrawingGles, AStaticBatchAndAnInstancedRunOfTheSameCubesMatch)
{
    int32_t staticCalls = 0, instancedCalls = 0, singleCalls = 0;
    const std::vector<uint8_t> statics = Render(BuildNodes(true), true, nullptr, staticCalls);
    InstancingLayout layout;
    layout.maxInstances = 100;
    layout.hasObjectToWorld = true;
    const std::vector<RenderNodeBatchItem> moving = BuildNodes(false);
    const std::vector<uint8_t> instanced = Render(moving, true, &layout, instancedCalls);
    const std::vector<uint8_t> single = Render(moving, false, nullptr, singleCalls);
    EXPECT_EQ(1, staticCalls);
    EXPECT_EQ(2, instancedCalls); // two batches of 100
    EXPECT_GT(LitPixels(statics), size_t(kSize * kSize / 8));
    EXPECT_TRUE(statics == instanced);
    EXPECT_TRUE(statics == single);
}

// The GLES device's per-frame geometry on Mesa: DynamicVBO chunks across frames, immediate mode
// and dynamic batching drawn into a 64x64 back buffer and read back.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"

namespace
{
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

constexpr int32_t kSize = 64;

struct Vertex
{
    float x, y, z;
    uint8_t rgba[4];
};

// Corners of a rectangle in the order the quad rule splits into (a, b, c) and (a, c, d).
std::vector<Vertex> Corners(float x0, float y0, float x1, float y1, const uint8_t (&c)[4])
{
    return {{x0, y0, 0, {c[0], c[1], c[2], c[3]}},
            {x0, y1, 0, {c[0], c[1], c[2], c[3]}},
            {x1, y1, 0, {c[0], c[1], c[2], c[3]}},
            {x1, y0, 0, {c[0], c[1], c[2], c[3]}}};
}

const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kGreen[4] = {0, 255, 0, 255};
const uint8_t kBlue[4] = {0, 0, 255, 255};

class GlesDynamicGeometryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlesCaps();
        if (MesaContext() == nullptr)
            GTEST_SKIP() << "no surfaceless Mesa context";
        Thread::SetMainThreadID();
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(kGlesLevelES3));
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        GlesApi& api = device->GetApi();
        colorBuffer = api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), kSize, kSize);
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        device->SetBackBufferWithFramebuffer(framebuffer, kSize, kSize);
        device->BeginFrame();
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
        device->UpdateViewProjectionMatrix();
        output.shaderName = "Test/Dynamic";
        program.reset(
            CreateGpuProgram(GetGlesCaps().programTypes[0], kColorProgram, uint32_t(sizeof(kColorProgram)), output));
        ASSERT_NE(nullptr, program);
        const GpuProgram* programs[kShaderStageCount] = {nullptr, program.get()};
        const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, output.parameters};
        const uint8_t* values[kShaderStageCount] = {};
        device->SetShadersThreadable(programs, parameters, values);
        device->SetRasterState(device->CreateRasterState({0, 0.0f, 0.0f}));
        VertexChannelsInfo channels = {};
        channels.channels[0] = {0, 0, 0, 3};
        channels.channels[2] = {0, 12, 2, 4};
        declaration = device->GetVertexDeclaration(channels);
        Clear();
    }

    void TearDown() override
    {
        if (device == nullptr)
            return;
        EXPECT_TRUE(device->GetApi().CheckErrors("dynamic geometry", __FILE__, __LINE__));
        if (program != nullptr)
            device->DestroyGpuProgram(program.release());
        output.Release();
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
        ResetGlesCaps();
    }

    void Clear()
    {
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
    }

    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    static std::vector<uint8_t> At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = &pixels[size_t(y * kSize + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static std::vector<uint8_t> Rgba(const uint8_t (&c)[4]) { return {c[0], c[1], c[2], c[3]}; }

    std::unique_ptr<GfxDeviceGLES> device;
    uint32_t colorBuffer = 0;
    GlesFramebuffer framebuffer = kGlesNullFramebuffer;
    CreateGpuProgramOutput output;
    std::unique_ptr<GpuProgram> program;
    VertexDeclaration* declaration = nullptr;
};
} // namespace

TEST_F(GlesDynamicGeometryTest, AChunkDrawnInOneFrameKeepsItsPixelsWhenTheNextFrameReusesItsMemory)
{
    // Both buffer usages: a buffer per chunk, and chunks cut out of one large buffer.
    for (const int32_t usage : {1, 2})
    {
        SCOPED_TRACE(usage);
        Clear();
        GenericDynamicVBO vbo(*device, usage, usage == 2 ? 0x100000 : 0, usage == 2 ? 0x10000 : 0);
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        uint32_t offsets[2];
        for (int frame = 0; frame < 2; ++frame)
        {
            DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
            ASSERT_TRUE(vbo.GetChunk(sizeof(Vertex), 4, 6, kPrimitiveTriangles, &chunk));
            const std::vector<Vertex> corners = frame == 0 ? Corners(-1, -1, 0, 1, kGreen) : Corners(0, -1, 1, 1, kRed);
            std::memcpy(chunk.vertexData, corners.data(), 4 * sizeof(Vertex));
            std::memcpy(chunk.indexData, quad, sizeof(quad));
            vbo.ReleaseChunk(chunk, 4, 6);
            offsets[frame] = vbo.GetChunkInfo(chunk, false)->vertexByteOffset;
            vbo.DrawChunk(chunk, 5, 5, declaration);
            // The next frame rewinds the write positions over the memory the draw reads.
            AdvanceDynamicVBOFrame();
            vbo.NewFrame(DynamicVBO::GetFrameNumber() - 1);
        }
        EXPECT_EQ(offsets[0], offsets[1]);
        const std::vector<uint8_t> pixels = Read();
        EXPECT_EQ(Rgba(kGreen), At(pixels, 10, 30));
        EXPECT_EQ(Rgba(kRed), At(pixels, 50, 30));
    }
}

TEST_F(GlesDynamicGeometryTest, ImmediateModeDrawsWhatItIsSent)
{
    device->ImmediateBegin(kPrimitiveQuads, nullptr);
    device->ImmediateColor(0, 0, 1, 1);
    device->ImmediateVertex(-1, -1, 0);
    device->ImmediateVertex(-1, 1, 0);
    device->ImmediateVertex(0, 1, 0);
    device->ImmediateVertex(0, -1, 0);
    device->ImmediateEnd();
    // A long triangle strip over the right half: it spans two chunks and leaves no gap.
    device->ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
    device->ImmediateColor(0, 1, 0, 1);
    const int32_t pairs = 500;
    for (int32_t i = 0; i < pairs; ++i)
    {
        const float y = -1.0f + 2.0f * float(i) / float(pairs - 1);
        device->ImmediateVertex(0, y, 0);
        device->ImmediateVertex(1, y, 0);
    }
    device->ImmediateEnd();
    const std::vector<uint8_t> pixels = Read();
    EXPECT_EQ(Rgba(kBlue), At(pixels, 10, 10));
    EXPECT_EQ(Rgba(kBlue), At(pixels, 30, 60));
    for (int y = 0; y < kSize; ++y)
        ASSERT_EQ(Rgba(kGreen), At(pixels, 48, y)) << "row " << y;
}

TEST_F(GlesDynamicGeometryTest, BatchedQuadsReadBackLikeTheSameQuadsDrawnOneByOne)
{
    const std::vector<Vertex> left = Corners(-0.5f, -0.5f, 0.5f, 0.5f, kRed);
    const std::vector<Vertex> right = Corners(-0.25f, -0.75f, 0.25f, 0.25f, kBlue);
    Matrix4x4f leftWorld, rightWorld;
    leftWorld.SetIdentity();
    rightWorld.SetIdentity();
    leftWorld.m_Data[12] = -0.4f;
    rightWorld.m_Data[0] = 1.5f; // scaled and moved: overlaps the first
    rightWorld.m_Data[12] = 0.3f;
    rightWorld.m_Data[13] = 0.2f;
    auto meshData = [](const std::vector<Vertex>& vertices) {
        DynamicBatchVertexData data = {reinterpret_cast<const uint8_t*>(vertices.data()), sizeof(Vertex), {}};
        data.channels.channels[0] = {0, 0, 0, 3};
        data.channels.channels[2] = {0, 12, 2, 4};
        return data;
    };
    const uint16_t corners[4] = {0, 1, 2, 3};
    const uint32_t mask = 5;
    device->BeginDynamicBatching(&mask, 5, sizeof(Vertex), 0, 8, 8, kPrimitiveQuads);
    device->DynamicBatchMesh({leftWorld}, meshData(left), 0, 4, corners, 4, 0);
    device->DynamicBatchMesh({rightWorld}, meshData(right), 0, 4, corners, 4, 0);
    device->EndDynamicBatching(0);
    const std::vector<uint8_t> batched = Read();
    EXPECT_EQ(1, device->GetFrameStats().GetDrawStats().batches);

    Clear();
    for (const auto& [vertices, world] : {std::pair(left, leftWorld), std::pair(right, rightWorld)})
    {
        device->SetWorldMatrix(world);
        GfxBuffer* buffer = device->CreateVertexBuffer();
        const Vertex triangles[6] = {vertices[0], vertices[1], vertices[2], vertices[0], vertices[2], vertices[3]};
        device->UpdateBuffer(buffer, 0, 0, sizeof(triangles), triangles, 0);
        const VertexStreamSource stream = {buffer, sizeof(Vertex)};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 6, 1};
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
        device->DeleteBuffer(buffer);
    }
    const std::vector<uint8_t> separate = Read();
    EXPECT_EQ(separate, batched);
    EXPECT_EQ(Rgba(kRed), At(batched, 12, 32));
    EXPECT_EQ(Rgba(kBlue), At(batched, 42, 20));
}

// The OpenGL ES device on Mesa: small scenes drawn into a 64x64 back buffer and read back, the
// state caches, vertex declarations, buffer and draw-range checks, render textures.

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ComputeProgramResources.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesScenes.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"
#include "Runtime/Player/ScreenCapture.h"
#include "Runtime/Textures/Codecs/PngDecoder.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"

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
layout(location = 0) out lowp vec4 fragColor;
layout(location = 1) out lowp vec4 secondColor;
void main() { fragColor = color; secondColor = color.bgra; }
#endif
)";

const char kTexturedProgram[] = R"(#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
out highp vec2 uv;
void main() { uv = _glesVertex.xy * 0.5 + 0.5; gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
#version 300 es
uniform sampler2D _MainTex;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv); }
#endif
)";

using namespace glesscenes;

class GfxDeviceGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlesCaps();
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

        VertexChannelsInfo channels = {};
        channels.channels[0] = {0, 0, 0, 3};
        channels.channels[2] = {0, 12, 2, 4};
        declaration = device->GetVertexDeclaration(channels);
        program.reset(MakeProgram(kColorProgram, colorOutput));
        ASSERT_NE(nullptr, program);
        Bind(program.get(), colorOutput);
        noCull = device->CreateRasterState({0, 0.0f, 0.0f});
        device->SetRasterState(noCull);
    }

    void TearDown() override
    {
        if (device == nullptr)
            return;
        EXPECT_TRUE(device->GetApi().CheckErrors("scene", __FILE__, __LINE__));
        for (GpuProgram* p : {program.get(), texturedProgram.get()})
            if (p != nullptr)
                device->DestroyGpuProgram(p);
        program.release();
        texturedProgram.release();
        colorOutput.Release();
        texturedOutput.Release();
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        api.DeleteRenderbuffer(depthBuffer);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
        ResetGlesCaps();
    }

public:
    GpuProgram* MakeProgram(const char* text, CreateGpuProgramOutput& output)
    {
        output.Release();
        output.shaderName = "Test/Device";
        return CreateGpuProgram(GetGlesCaps().programTypes[0], text, uint32_t(std::strlen(text) + 1), output);
    }

    void Bind(GpuProgram* bound, CreateGpuProgramOutput& output)
    {
        const GpuProgram* programs[kShaderStageCount] = {nullptr, bound};
        const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, output.parameters};
        const uint8_t* values[kShaderStageCount] = {};
        device->SetShadersThreadable(programs, parameters, values);
    }

    void Draw(const std::vector<Vertex>& vertices) { Canvas().Draw(vertices); }
    void ClearTo(Rgba c) { Canvas().ClearTo(c); }
    // One colour target without depth, or the back buffer with its depth.
    void BindColorTarget(RenderSurfaceBase* color)
    {
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device->SetRenderTargets(setup);
    }
    void BindBackBuffer()
    {
        RenderTargetSetup back = {};
        back.color[0] = device->GetBackBufferColorSurface();
        back.depth = device->GetBackBufferDepthSurface();
        back.colorCount = 1;
        back.cubemapFace = -1;
        device->SetRenderTargets(back);
    }
    SceneCanvas Canvas() { return SceneCanvas{*device, declaration}; }

    std::vector<Rgba> Read()
    {
        std::vector<Rgba> pixels(kSize * kSize);
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, &pixels[0].r));
        return pixels;
    }
    static Rgba At(const std::vector<Rgba>& pixels, int x, int y) { return pixels[size_t(y * kSize + x)]; }

    std::unique_ptr<GfxDeviceGLES> device;
    uint32_t colorBuffer = 0, depthBuffer = 0;
    GlesFramebuffer framebuffer = kGlesNullFramebuffer;
    VertexDeclaration* declaration = nullptr;
    CreateGpuProgramOutput colorOutput, texturedOutput;
    std::unique_ptr<GpuProgram> program, texturedProgram;
    const DeviceRasterState* noCull = nullptr;
};

} // namespace

TEST_F(GfxDeviceGLESTest, ScenesReadBackExactly)
{
    for (const Scene& scene : Scenes())
    {
        SCOPED_TRACE(scene.name);
        device->InvalidateState();
        Bind(program.get(), colorOutput);
        device->SetRasterState(noCull);
        SceneCanvas canvas = Canvas();
        scene.draw(canvas, *device);
        const std::vector<Rgba> pixels = Read();
        for (const Scene::Probe& probe : scene.probes)
            EXPECT_EQ(probe.expected, At(pixels, probe.x, probe.y)) << "at " << probe.x << "," << probe.y;
    }
}

TEST_F(GfxDeviceGLESTest, CreationAndLevel)
{
    EXPECT_EQ(kGfxRendererOpenGLES3x, device->GetRenderer());
    EXPECT_GE(device->GetDeviceLevel(), kGlesLevelES3);
    EXPECT_TRUE(device->IsShaderActive(1));
    EXPECT_FALSE(device->IsShaderActive(3));
}

TEST_F(GfxDeviceGLESTest, StateObjectsAreSharedByDescriptor)
{
    const GfxDepthState depth = {1, 4};
    EXPECT_EQ(device->CreateDepthState(depth), device->CreateDepthState(depth));
    EXPECT_NE(device->CreateDepthState(depth), device->CreateDepthState({0, 4}));
    const GfxRasterState raster = {2, 1.0f, 0.5f};
    EXPECT_EQ(device->CreateRasterState(raster), device->CreateRasterState(raster));
    GfxBlendState blend = {};
    blend.targets[0].writeMask = 15;
    EXPECT_EQ(device->CreateBlendState(blend), device->CreateBlendState(blend));
}

TEST_F(GfxDeviceGLESTest, GlobalDepthBiasAndForcedCullAreFoldedIn)
{
    device->SetGlobalDepthBias(1.5f, 0.25f);
    device->SetRasterState(device->CreateRasterState({2, 2.0f, 0.0f}));
    GLfloat units = 0, factor = 0;
    ::glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    ::glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    EXPECT_EQ(3.0f, units); // integer part of 1.5 + 2
    EXPECT_EQ(0.25f, factor);
    EXPECT_TRUE(::glIsEnabled(GL_POLYGON_OFFSET_FILL));

    device->SetForceCullMode(0);
    EXPECT_FALSE(::glIsEnabled(GL_CULL_FACE));
    device->SetForceCullMode(-1);
    EXPECT_TRUE(::glIsEnabled(GL_CULL_FACE));
    device->SetGlobalDepthBias(0.0f, 0.0f);
}

TEST_F(GfxDeviceGLESTest, VertexDeclarationsAreMadeOncePerLayoutAcrossThreads)
{
    const size_t before = device->GetVertexDeclarationCount();
    VertexChannelsInfo channels = {};
    channels.channels[0] = {0, 0, 0, 4};
    channels.channels[3] = {1, 0, 0, 2};
    VertexDeclaration* results[2] = {};
    std::thread first([&] { results[0] = device->GetVertexDeclaration(channels); });
    std::thread second([&] { results[1] = device->GetVertexDeclaration(channels); });
    first.join();
    second.join();
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(before + 1, device->GetVertexDeclarationCount());
}

TEST_F(GfxDeviceGLESTest, BadDrawInputIsRefusedBeforeGL)
{
    ClearTo(kBlack);
    const std::vector<Vertex> vertices = Quad(-1, -1, 1, 1, 0.0f, kRed);
    GfxBuffer* buffer = device->CreateVertexBuffer();
    device->UpdateBuffer(buffer, 0, 0, uint32_t(vertices.size() * sizeof(Vertex)), vertices.data(), 0);
    const VertexStreamSource stream = {buffer, sizeof(Vertex)};
    {
        LogRecorder log;
        const DrawBuffersRange tooMany = {kPrimitiveTriangles, 0, 0, 0, 0, 600, 1};
        device->DrawBuffers(nullptr, &stream, 1, &tooMany, 1, declaration);
        EXPECT_EQ(1u, log.Count("vertex range exceeds the vertex buffer"));
    }
    {
        LogRecorder log;
        GfxBuffer* indices = device->CreateIndexBuffer();
        const uint16_t index[3] = {0, 1, 2};
        device->UpdateBuffer(indices, 0, 0, sizeof(index), index, 0);
        const DrawBuffersRange tooMany = {kPrimitiveTriangles, 0, 6, 0, 0, 3, 1};
        device->DrawBuffers(indices, &stream, 1, &tooMany, 1, declaration);
        EXPECT_EQ(1u, log.Count("index range exceeds the index buffer"));
        device->DeleteBuffer(indices);
    }
    // Null declarations, ranges and buffers do nothing.
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 6, 1};
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr);
    device->DrawBuffers(nullptr, &stream, 1, nullptr, 1, declaration);
    device->DrawBuffers(nullptr, nullptr, 1, &range, 1, declaration);
    device->UpdateBuffer(nullptr, 0, 0, 4, nullptr, 0);
    device->DeleteBuffer(nullptr);
    device->DeleteBuffer(buffer);
    EXPECT_EQ(kBlack, At(Read(), 30, 30));
}

TEST_F(GfxDeviceGLESTest, IndexedDrawWithBufferWrites)
{
    ClearTo(kBlack);
    const std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0.0f, kGreen);
    GfxBuffer* vertices = device->CreateVertexBuffer();
    // A static buffer is not written in place where buffers can be mapped; a dynamic one is.
    EXPECT_EQ(nullptr, device->BeginBufferWrite(vertices, 0, uint32_t(4 * sizeof(Vertex))));
    device->UpdateBuffer(vertices, 1, 0, uint32_t(4 * sizeof(Vertex)), nullptr, 0);
    void* memory = device->BeginBufferWrite(vertices, 0, 0);
    ASSERT_NE(nullptr, memory);
    const Vertex corners[4] = {quad[0], quad[1], quad[2], quad[5]};
    std::memcpy(memory, corners, sizeof(corners));
    device->EndBufferWrite(vertices, sizeof(corners));
    GfxBuffer* indices = device->CreateIndexBuffer();
    const uint16_t index[6] = {0, 1, 2, 0, 2, 3};
    device->UpdateBuffer(indices, 0, 0, sizeof(index), index, 0);
    EXPECT_EQ(1u, device->GetBufferCount(kGfxBufferIndex));
    const VertexStreamSource stream = {vertices, sizeof(Vertex)};
    // The second triangle only: first index byte 6.
    const DrawBuffersRange range = {kPrimitiveTriangles, 6, 3, 0, 0, 4, 1};
    device->DrawBuffers(indices, &stream, 1, &range, 1, declaration);
    const std::vector<Rgba> pixels = Read();
    EXPECT_EQ(kGreen, At(pixels, 60, 10));
    EXPECT_EQ(kBlack, At(pixels, 3, 60));
    device->DeleteBuffer(indices);
    device->DeleteBuffer(vertices);
    EXPECT_EQ(0u, device->GetBufferCount(kGfxBufferIndex));
}

TEST_F(GfxDeviceGLESTest, WorldMatrixMovesTheDraw)
{
    ClearTo(kBlack);
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 1.0f; // move right by half the screen
    device->SetWorldMatrix(world);
    Draw(Quad(-1, -1, 0, 1, 0.0f, kRed));
    const std::vector<Rgba> pixels = Read();
    EXPECT_EQ(kBlack, At(pixels, 10, 10));
    EXPECT_EQ(kRed, At(pixels, 50, 10));
}

TEST_F(GfxDeviceGLESTest, RenderTexturesWithTwoTargetsDrawnBack)
{
    // Made while another program is bound: building it must not disturb the draws that follow.
    texturedProgram.reset(MakeProgram(kTexturedProgram, texturedOutput));
    ASSERT_NE(nullptr, texturedProgram);

    // Two colour targets: the program writes the colour and its swizzle.
    const TextureID first = device->CreateTextureID(), second = device->CreateTextureID();
    RenderSurfaceBase* a = device->CreateRenderColorSurface(first, 16, 16, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* b = device->CreateRenderColorSurface(second, 16, 16, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    RenderTargetSetup setup = {};
    setup.color[0] = a;
    setup.color[1] = b;
    setup.colorCount = 2;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    EXPECT_EQ(2, device->GetActiveRenderTargetCount());
    EXPECT_EQ(16, device->GetViewport().width);
    ClearTo(kBlack);
    Draw(Quad(-1, -1, 1, 1, 0.0f, kRed));
    Rgba pixel;
    ASSERT_TRUE(device->CaptureScreenshot(3, 3, 1, 1, &pixel.r));
    EXPECT_EQ(kRed, pixel);
    // A rectangle outside the target is refused.
    EXPECT_FALSE(device->CaptureScreenshot(10, 10, 8, 8, &pixel.r));

    // Back to the back buffer; the second target is drawn through a texture.
    BindBackBuffer();
    ClearTo(kBlack);
    Bind(texturedProgram.get(), texturedOutput);
    const GfxTextureBinding binding = {0, 0, second};
    device->SetTextures(2, 1, &binding);
    Draw(Quad(-1, -1, 1, 1, 0.0f, kBlack));
    EXPECT_EQ(kBlue, At(Read(), 20, 20)); // red.bgra

    device->DestroyRenderSurface(a);
    device->DestroyRenderSurface(b);
    EXPECT_EQ(nullptr, a);
    EXPECT_EQ(0u, device->GetLiveGLObjectCount());
}

TEST_F(GfxDeviceGLESTest, ReadbackImageIntoRgbaAndRgb)
{
    ClearTo(kBlack);
    Draw(Quad(-1, -1, 0, 1, 0.0f, kRed));
    std::vector<uint8_t> rgba(8 * 8 * 4, 7);
    ImageReference rgbaImage(8, 8, 8 * 4, kTexFormatRGBA32, rgba.data());
    ASSERT_TRUE(device->ReadbackImage(rgbaImage, 30, 0, 4, 1, 2, 3));
    const uint8_t* row = rgba.data() + 3 * 8 * 4;
    EXPECT_EQ(0, std::memcmp(row + 2 * 4, &kRed, 4));   // x 30
    EXPECT_EQ(0, std::memcmp(row + 3 * 4, &kRed, 4));   // x 31
    EXPECT_EQ(0, std::memcmp(row + 4 * 4, &kBlack, 4)); // x 32
    EXPECT_EQ(7, row[1 * 4]);                           // outside the rectangle: untouched
    EXPECT_EQ(7, row[6 * 4]);

    std::vector<uint8_t> rgb(4 * 4 * 3, 9);
    ImageReference rgbImage(4, 4, 4 * 3, kTexFormatRGB24, rgb.data());
    ASSERT_TRUE(device->ReadbackImage(rgbImage, 40, 0, 2, 2, 0, 0));
    EXPECT_EQ(0, rgb[0]);
    EXPECT_EQ(9, rgb[2 * 3]);
    // Bounds: past the target, or larger than the image: refused, nothing written.
    EXPECT_FALSE(device->ReadbackImage(rgbImage, 62, 0, 4, 1, 0, 0));
    EXPECT_FALSE(device->ReadbackImage(rgbImage, 0, 0, 5, 1, 0, 0));
    EXPECT_EQ(9, rgb[2 * 3]);
}

TEST_F(GfxDeviceGLESTest, HalfFloatTargetsReadBackTheirValues)
{
    // A half-float target can only be read as floats: a byte read failed in GL and left the
    // destination as it was while the call answered true.
    const TextureID id = device->CreateTextureID();
    const int32_t argbHalf = 2; // the render-texture format number
    RenderSurfaceBase* half = device->CreateRenderColorSurface(id, 8, 8, 1, 1, kTexDim2D, argbHalf, 0);
    ASSERT_NE(nullptr, half);
    BindColorTarget(half);
    const float color[4] = {2.0f, 0.5f, 0.0f, 1.0f};
    device->Clear(kGfxClearColor, color, 1.0f, 0);

    std::vector<float> floats(4 * 4 * 4, -1.0f);
    ImageReference floatImage(4, 4, 4 * 16, kTexFormatRGBAFloat, floats.data());
    ASSERT_TRUE(device->ReadbackImage(floatImage, 0, 0, 2, 2, 1, 1));
    const float* pixel = floats.data() + (1 * 4 + 1) * 4;
    EXPECT_FLOAT_EQ(2.0f, pixel[0]); // above one: kept in a float image
    EXPECT_FLOAT_EQ(0.5f, pixel[1]);
    EXPECT_FLOAT_EQ(0.0f, pixel[2]);
    EXPECT_FLOAT_EQ(1.0f, pixel[3]);
    EXPECT_FLOAT_EQ(-1.0f, floats[0]); // outside the rectangle: untouched

    std::vector<uint8_t> bytes(2 * 2 * 4, 7);
    ImageReference byteImage(2, 2, 2 * 4, kTexFormatRGBA32, bytes.data());
    ASSERT_TRUE(device->ReadbackImage(byteImage, 3, 3, 2, 2, 0, 0));
    EXPECT_EQ(255, bytes[0]); // clamped
    EXPECT_EQ(128, bytes[1]);
    EXPECT_EQ(0, bytes[2]);
    EXPECT_EQ(255, bytes[3]);

    Rgba captured[4];
    ASSERT_TRUE(device->CaptureScreenshot(6, 6, 2, 2, &captured[0].r));
    EXPECT_EQ(255, captured[3].r);
    EXPECT_EQ(128, captured[3].g);

    BindBackBuffer();
    device->DestroyRenderSurface(half);
}

TEST_F(GfxDeviceGLESTest, ScreenCaptureWritesThePresentedFrameAsAnRgbPng)
{
    const std::string folder = testing::TempDir() + "gles-capture-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    ClearTo(kBlue);
    Draw(Quad(-1, -1, 0, 1, 0.0f, kRed));
    const std::vector<Rgba> frame = Read();

    const std::string path = folder + "/frame.png";
    RequestScreenCapture(path, 1);
    EXPECT_TRUE(IsScreenCaptureRequested());
    CaptureScreenshotIfRequested(*device);
    EXPECT_FALSE(IsScreenCaptureRequested());
    // A second capture on the next frame waits for the first file.
    RequestScreenCapture(folder + "/second.png", 1);
    CaptureScreenshotIfRequested(*device);
    WaitForScreenshotWriter();

    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 26u);
    EXPECT_EQ(2, int(uint8_t(file[25]))); // colour type 2: RGB
    MemoryImageReader reader(file.data(), file.size());
    PngDecoder decoder;
    decoder.Open(&reader, &MemoryImageReader::Read);
    ASSERT_FALSE(decoder.HasError());
    ASSERT_EQ(uint32_t(kSize), decoder.GetWidth());
    std::vector<Rgba> decoded(kSize * kSize);
    decoder.Decode(decoded.data(), kSize * 4, true, kTexFormatRGBA32);
    EXPECT_TRUE(decoded == frame);
    EXPECT_TRUE(std::filesystem::exists(folder + "/second.png"));

    // An unwritable path: one error line, and the request is gone.
    {
        LogRecorder log;
        RequestScreenCapture(folder + "/missing/frame.png", 1);
        CaptureScreenshotIfRequested(*device);
        WaitForScreenshotWriter();
        EXPECT_EQ(1u, log.Count("Failed to store screen shot"));
    }
    EXPECT_FALSE(IsScreenCaptureRequested());
    // A super-size: the last request counts, and the image is that many times larger each way
    // (no cameras here: every sample is the frame as it stands).
    {
        LogRecorder log;
        RequestScreenCapture(folder + "/big.png", 2);
        RequestScreenCapture(folder + "/big.png", 3);
        CaptureScreenshotIfRequested(*device);
        ShutdownScreenCapture();
        EXPECT_EQ(0u, log.Count("screen shot"));
    }
    std::ifstream big(folder + "/big.png", std::ios::binary);
    const std::string bigFile((std::istreambuf_iterator<char>(big)), std::istreambuf_iterator<char>());
    MemoryImageReader bigReader(bigFile.data(), bigFile.size());
    PngDecoder bigDecoder;
    bigDecoder.Open(&bigReader, &MemoryImageReader::Read);
    ASSERT_FALSE(bigDecoder.HasError());
    EXPECT_EQ(uint32_t(kSize * 3), bigDecoder.GetWidth());
    EXPECT_EQ(uint32_t(kSize * 3), bigDecoder.GetHeight());
    std::filesystem::remove_all(folder);
}

TEST_F(GfxDeviceGLESTest, BadRenderTargetSetupsChangeNothing)
{
    RenderSurfaceBase* back = device->GetBackBufferColorSurface();
    RenderTargetSetup setup = {};
    setup.cubemapFace = -1;
    // No colour surface, or a null entry inside the count: nothing happens.
    device->SetRenderTargets(setup);
    setup.color[0] = back;
    setup.colorCount = 2;
    device->SetRenderTargets(setup);
    EXPECT_EQ(back, device->GetActiveRenderColorSurface(0));
    EXPECT_EQ(1, device->GetActiveRenderTargetCount());
    // More targets than the device renders to: one error.
    {
        LogRecorder log;
        for (int32_t i = 0; i < kMaxSupportedRenderTargets; ++i)
            setup.color[i] = back;
        setup.colorCount = kMaxSupportedRenderTargets + 1;
        device->SetRenderTargets(setup);
        EXPECT_EQ(1u, log.Count("colour targets"));
    }
    EXPECT_EQ(1, device->GetActiveRenderTargetCount());
    // A surface of no size is flagged as failed and holds no GL object; null surfaces are ignored.
    RenderSurfaceBase* empty =
        device->CreateRenderColorSurface(device->CreateTextureID(), 0, 16, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, empty);
    EXPECT_NE(0u, empty->flags & kSurfaceCreateFailed);
    device->DestroyRenderSurface(empty);
    RenderSurfaceBase* none = nullptr;
    device->DestroyRenderSurface(none);
    device->ResolveColorSurface(nullptr, back);
    device->GrabIntoRenderTexture(nullptr, 0, 0, 4, 4);
    EXPECT_EQ(0u, device->GetLiveGLObjectCount());
}

// ---- Quad blitter --------------------------------------------------------------------------------

namespace
{
// A point-sampled RGBA32 texture of the device, texel (x, y) = {x * 40, y * 60, 200 - x * 30, alpha}.
TextureID UploadPattern(GfxDeviceGLES& device, int32_t width, int32_t height, uint8_t alpha)
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            texels.insert(texels.end(), {uint8_t(x * 40), uint8_t(y * 60), uint8_t(200 - x * 30), alpha});
    const TextureID id = device.CreateTextureID();
    device.UploadTexture2D(id, kTexDim2D, texels.data(), uint32_t(texels.size()), width, height, kTexFormatRGBA32, 1, 0,
                           0);
    return id;
}

Rgba Texel(int32_t x, int32_t y, uint8_t alpha)
{
    return {uint8_t(x * 40), uint8_t(y * 60), uint8_t(200 - x * 30), alpha};
}
} // namespace

TEST_F(GfxDeviceGLESTest, QuadBlitterDrawsTheWholeTextureOverTheViewport)
{
    const TextureID texture = UploadPattern(*device, 4, 4, 128);
    GlesQuadBlitter& blitter = device->GetQuadBlitter();
    ASSERT_TRUE(blitter.Init(*device, 1, false));
    // A later Init keeps the first variant: alpha kept, no conversion.
    ASSERT_TRUE(blitter.Init(*device, 0, true));
    EXPECT_NE(nullptr, std::strstr(blitter.GetFragmentText(), "FRAG_COLOR = c;"));
    ClearTo(kBlack);
    blitter.Blit(*device, texture);
    const std::vector<Rgba> pixels = Read();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(Texel(x, y, 128), At(pixels, x * 16 + 8, y * 16 + 8)) << x << "," << y;

    // The device's own program draws as before after a blit.
    Bind(program.get(), colorOutput);
    device->SetRasterState(noCull);
    Draw(Quad(-1, -1, 1, 1, 0.0f, kGreen));
    EXPECT_EQ(kGreen, At(Read(), 5, 5));
    device->DeleteTexture(texture);
}

TEST_F(GfxDeviceGLESTest, QuadBlitterVariantsWriteAlphaAndConvertToSRGB)
{
    const TextureID texture = UploadPattern(*device, 1, 1, 128); // one texel (0, 0, 200, 128)
    struct Case
    {
        int32_t alphaMode;
        bool srgb;
        Rgba expected;
    };
    // 200/255 linear is 229 in sRGB; alpha 1 when the mode is opaque.
    const Case cases[] = {
        {0, false, {0, 0, 200, 255}},
        {1, false, {0, 0, 200, 128}},
        {0, true, {0, 0, 229, 255}},
        {1, true, {0, 0, 229, 128}},
    };
    GlesQuadBlitter& blitter = device->GetQuadBlitter();
    for (const Case& c : cases)
    {
        blitter.Release(*device);
        EXPECT_FALSE(blitter.IsBuilt());
        ASSERT_TRUE(blitter.Init(*device, c.alphaMode, c.srgb));
        ClearTo(kBlack);
        blitter.Blit(*device, texture);
        EXPECT_EQ(c.expected, At(Read(), 30, 30)) << c.alphaMode << " " << c.srgb;
    }
    device->DeleteTexture(texture);
}

TEST_F(GfxDeviceGLESTest, QuadBlitterRegionMapsTexelsAndRestoresViewportAndScissor)
{
    const TextureID texture = UploadPattern(*device, 8, 4, 255);
    GlesQuadBlitter& blitter = device->GetQuadBlitter();
    ASSERT_TRUE(blitter.Init(*device, 1, false));
    for (const bool scissor : {false, true})
    {
        SCOPED_TRACE(scissor);
        const RectInt viewport = {4, 4, 40, 40}, scissorRect = {1, 2, 30, 31};
        device->SetViewport({0, 0, kSize, kSize});
        device->DisableScissor();
        ClearTo(kBlack);
        device->SetViewport(viewport);
        if (scissor)
            device->SetScissorRect(scissorRect);
        // Texels x 2..5, y 1..2 into the 32x16 rectangle at (32, 32): 8x8 pixels per texel, and
        // the viewport's scissor does not clip it.
        blitter.BlitRegion(*device, 8, 4, texture, 2.0f, 1.0f, 4.0f, 2.0f, {32, 32, 32, 16});
        EXPECT_EQ(viewport, device->GetViewport());
        EXPECT_EQ(scissor, device->IsScissorEnabled());
        if (scissor)
        {
            EXPECT_EQ(scissorRect, device->GetScissorRect());
        }
        device->SetViewport({0, 0, kSize, kSize});
        device->DisableScissor();
        const std::vector<Rgba> pixels = Read();
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(Texel(x + 2, y + 1, 255), At(pixels, 32 + x * 8 + 4, 32 + y * 8 + 4)) << x << "," << y;
        EXPECT_EQ(kBlack, At(pixels, 31, 40));
        EXPECT_EQ(kBlack, At(pixels, 40, 48));
    }
    device->DeleteTexture(texture);
}

namespace
{
int s_TextureBinds = 0;
void GL_APIENTRY CountBindTexture(GLenum target, GLuint name)
{
    ++s_TextureBinds;
    glBindTexture(target, name);
}
} // namespace

// A device started at level 3 (OpenGL ES 3.1: compute, sampler objects for the built-in samplers).
class GfxDeviceGLES31Test : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlesCaps();
        if (MesaContext() == nullptr)
            GTEST_SKIP() << "no surfaceless Mesa context";
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(kGlesLevelES31));
        if (device->GetDeviceLevel() < kGlesLevelES31)
            GTEST_SKIP() << "no OpenGL ES 3.1";
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        EXPECT_TRUE(device->GetApi().CheckErrors("level 3", __FILE__, __LINE__));
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
        ResetGlesCaps();
    }
    std::unique_ptr<GfxDeviceGLES> device;
};

TEST_F(GfxDeviceGLES31Test, TextureUnitsShareBuiltinSamplersAndSkipRepeatedBinds)
{
    ASSERT_TRUE(GetGraphicsCaps().supportsComputeShaders);
    const TextureID texture = UploadPattern(*device, 2, 2, 255);
    uint32_t name = 0;
    int32_t dimension = 0;
    ASSERT_TRUE(device->FindTextureName(texture, name, dimension));
    auto& gl = device->GetApi().gl;
    device->BindTextureUnit(name, uint32_t(dimension), 3, 2);
    device->BindTextureUnit(name, uint32_t(dimension), 5, 2);
    EXPECT_EQ(6, device->GetTextureUnitsInUse());
    GLint samplers[2] = {};
    gl.glActiveTexture(GL_TEXTURE3);
    gl.glGetIntegerv(GL_SAMPLER_BINDING, &samplers[0]);
    gl.glActiveTexture(GL_TEXTURE5);
    gl.glGetIntegerv(GL_SAMPLER_BINDING, &samplers[1]);
    ASSERT_NE(0, samplers[0]);
    EXPECT_EQ(samplers[0], samplers[1]);
    // The sampler samples the point-filtered, repeating way.
    GLint filter = 0, wrap = 0;
    glGetSamplerParameteriv(GLuint(samplers[0]), GL_TEXTURE_MAG_FILTER, &filter);
    glGetSamplerParameteriv(GLuint(samplers[0]), GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(GL_NEAREST, filter);
    EXPECT_EQ(GL_REPEAT, wrap);
    // The same texture on the same unit again: no GL call.
    s_TextureBinds = 0;
    gl.glBindTexture = &CountBindTexture;
    device->BindTextureUnit(name, uint32_t(dimension), 5, 2);
    device->BindTextureUnit(name, uint32_t(dimension), 5, 2);
    EXPECT_EQ(0, s_TextureBinds);
    device->BindTextureUnit(0, uint32_t(dimension), 5, 2);
    device->BindTextureUnit(0, uint32_t(dimension), 5, 2);
    EXPECT_EQ(1, s_TextureBinds);
    gl.glBindTexture = &glBindTexture;
    // Selector 4: the texture's own parameters (no sampler object).
    device->BindTextureUnit(name, uint32_t(dimension), 5, 4);
    GLint none = -1;
    gl.glGetIntegerv(GL_SAMPLER_BINDING, &none);
    EXPECT_EQ(0, none);
    device->InvalidateState();
    device->DeleteTexture(texture);
}

TEST_F(GfxDeviceGLESTest, MultisampledTargetResolvedAndDrawnBackThroughTheBlitter)
{
    if (GetGlesCaps().maxSamples < 4)
        GTEST_SKIP() << "no 4x multisampling";
    RenderSurfaceBase* msaa = device->CreateRenderColorSurface(0, 16, 16, 4, 1, kTexDim2D, 0, 0);
    const TextureID resolvedID = device->CreateTextureID();
    RenderSurfaceBase* resolved = device->CreateRenderColorSurface(resolvedID, 16, 16, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, msaa);
    ASSERT_NE(nullptr, resolved);
    BindColorTarget(msaa);
    ClearTo(kBlack);
    // A triangle over the lower-left half: its diagonal edge pixels are partly covered.
    Draw({{-1, -1, 0, {255, 0, 0, 255}}, {-1, 1, 0, {255, 0, 0, 255}}, {1, -1, 0, {255, 0, 0, 255}}});
    device->ResolveColorSurface(msaa, resolved);

    BindBackBuffer();
    ClearTo(kBlue);
    ASSERT_TRUE(device->GetQuadBlitter().Init(*device, 1, false));
    device->GetQuadBlitter().Blit(*device, resolvedID);
    const std::vector<Rgba> pixels = Read();
    EXPECT_EQ(kRed, At(pixels, 4, 4));
    EXPECT_EQ(kBlack, At(pixels, 60, 60));
    // Along the diagonal the resolve averaged the samples: some texel is neither colour.
    int32_t blended = 0;
    for (int32_t i = 0; i < 16; ++i)
    {
        const Rgba p = At(pixels, i * 4 + 2, (15 - i) * 4 + 2);
        blended += p.r != 0 && p.r != 255 ? 1 : 0;
    }
    EXPECT_GT(blended, 0);
    device->DestroyRenderSurface(msaa);
    device->DestroyRenderSurface(resolved);
}

TEST_F(GfxDeviceGLESTest, MultisampledTargetsAndBackBuffersAreResolvedForCapture)
{
    if (GetGlesCaps().maxSamples < 4)
        GTEST_SKIP() << "no 4x multisampling";
    GlesApi& api = device->GetApi();
    // A back buffer the way the shell makes a multisampled main display: the device learns its
    // sample count from GL only.
    const uint32_t msaaColor = api.CreateRenderbuffer(4, api.translate.GetRenderTextureFormatRow(0, false), 16, 16);
    GlesFramebuffer msaaFramebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, msaaFramebuffer);
    api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
    RenderSurfaceBase* texture = device->CreateRenderColorSurface(0, 16, 16, 4, 1, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, texture);
    const auto drawTriangle = [&] {
        ClearTo(kBlack);
        Draw({{-1, -1, 0, {255, 0, 0, 255}}, {-1, 1, 0, {255, 0, 0, 255}}, {1, -1, 0, {255, 0, 0, 255}}});
    };
    for (const bool backBuffer : {false, true})
    {
        SCOPED_TRACE(backBuffer ? "multisampled back buffer" : "multisampled render texture");
        if (backBuffer)
        {
            device->SetBackBufferWithFramebuffer(msaaFramebuffer, 16, 16);
            BindBackBuffer();
        }
        else
        {
            BindColorTarget(texture);
        }
        drawTriangle();
        std::vector<Rgba> whole(16 * 16);
        ASSERT_TRUE(device->CaptureScreenshot(0, 0, 16, 16, &whole[0].r));
        EXPECT_EQ(kRed, whole[1 * 16 + 1]);
        EXPECT_EQ(kBlack, whole[14 * 16 + 14]);
        int32_t blended = 0;
        for (int32_t i = 0; i < 16; ++i)
        {
            const Rgba p = whole[size_t((15 - i) * 16 + i)];
            blended += p.r != 0 && p.r != 255 ? 1 : 0;
        }
        EXPECT_GT(blended, 0) << "the samples were averaged";
        // A rectangle of it lands at the start of the output.
        std::vector<Rgba> corner(4 * 4);
        ASSERT_TRUE(device->CaptureScreenshot(12, 12, 4, 4, &corner[0].r));
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(whole[size_t((12 + y) * 16 + 12 + x)], corner[size_t(y * 4 + x)]) << x << "," << y;
        EXPECT_TRUE(api.CheckErrors("capture", __FILE__, __LINE__));
    }
    device->SetBackBufferWithFramebuffer(framebuffer, kSize, kSize);
    device->DestroyRenderSurface(texture);
    api.DeleteFramebuffer(msaaFramebuffer, framebuffer);
    uint32_t color = msaaColor;
    api.DeleteRenderbuffer(color);
}

// ---- Mip, cube-map, layered and sRGB render targets -----------------------------------------------

namespace
{
RenderTargetSetup TargetOf(RenderSurfaceBase* color, int32_t mip, int32_t face, int32_t slice)
{
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.mipLevel = mip;
    setup.cubemapFace = face;
    setup.depthSlice = slice;
    return setup;
}
} // namespace

TEST_F(GfxDeviceGLESTest, TargetsAddressMipLevelsCubeFacesAndLayersApart)
{
    struct Target
    {
        const char* name;
        int32_t dimension, depth;
        uint32_t flags;
        // Two sub-targets drawn in two colours, then each read back.
        int32_t mip[2], face[2], slice[2];
        int32_t size[2];
    };
    const Target targets[] = {
        {"mip levels", kTexDim2D, 1, kSurfaceCreateMipmap, {0, 1}, {-1, -1}, {0, 0}, {16, 8}},
        {"cube faces", kTexDimCube, 1, 0, {0, 0}, {2, 3}, {0, 0}, {16, 16}},
        {"array layers", kTexDim2DArray, 3, 0, {0, 0}, {-1, -1}, {1, 2}, {16, 16}},
        {"volume slices", kTexDim3D, 4, 0, {0, 0}, {-1, -1}, {3, 0}, {16, 16}},
    };
    for (const Target& t : targets)
    {
        SCOPED_TRACE(t.name);
        RenderSurfaceBase* surface =
            device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, t.depth, t.dimension, 0, t.flags);
        ASSERT_NE(nullptr, surface);
        ASSERT_EQ(0u, surface->flags & kSurfaceCreateFailed);
        const size_t before = device->GetLiveGLObjectCount();
        const Rgba colors[2] = {kRed, kGreen};
        for (int i = 0; i < 2; ++i)
        {
            device->SetRenderTargets(TargetOf(surface, t.mip[i], t.face[i], t.slice[i]));
            EXPECT_EQ(t.size[i], device->GetViewport().width);
            ClearTo(colors[i]);
        }
        // Each sub-target has a framebuffer of its own.
        EXPECT_EQ(before + 2, device->GetLiveGLObjectCount());
        for (int i = 0; i < 2; ++i)
        {
            device->SetRenderTargets(TargetOf(surface, t.mip[i], t.face[i], t.slice[i]));
            Rgba corner = {}, far = {};
            ASSERT_TRUE(device->CaptureScreenshot(0, 0, 1, 1, &corner.r));
            ASSERT_TRUE(device->CaptureScreenshot(t.size[i] - 1, t.size[i] - 1, 1, 1, &far.r));
            EXPECT_EQ(colors[i], corner) << i;
            EXPECT_EQ(colors[i], far) << i;
        }
        device->DestroyRenderSurface(surface);
    }
    EXPECT_EQ(0u, device->GetLiveGLObjectCount());
}

TEST_F(GfxDeviceGLESTest, MipsAreRebuiltAfterRenderingWhenTheSurfaceAsksForIt)
{
    for (const bool rebuild : {false, true})
    {
        SCOPED_TRACE(rebuild);
        const uint32_t flags = kSurfaceCreateMipmap | (rebuild ? uint32_t(kSurfaceCreateAutoGenMips) : 0u);
        RenderSurfaceBase* surface =
            device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, kTexDim2D, 0, flags);
        device->SetRenderTargets(TargetOf(surface, 1, -1, 0));
        ClearTo(kBlack);
        device->SetRenderTargets(TargetOf(surface, 0, -1, 0));
        ClearTo(kBlue);
        // Leaving the level-0 target rebuilds the chain from it (when asked).
        device->SetRenderTargets(TargetOf(surface, 1, -1, 0));
        Rgba pixel = {};
        ASSERT_TRUE(device->CaptureScreenshot(3, 3, 1, 1, &pixel.r));
        EXPECT_EQ(rebuild ? kBlue : kBlack, pixel);
        device->DestroyRenderSurface(surface);
    }
}

TEST_F(GfxDeviceGLESTest, SRGBTargetsStoreEncodedColourAndWriteFollowsTheTarget)
{
    if (!GetGraphicsCaps().hasSRGBReadWrite)
        GTEST_SKIP() << "no sRGB render targets";
    RenderSurfaceBase* srgb =
        device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, kSurfaceCreateSRGB);
    RenderSurfaceBase* linear =
        device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    const Rgba half = {128, 128, 128, 255};
    auto drawInto = [&](RenderSurfaceBase* surface) {
        device->SetRenderTargets(TargetOf(surface, 0, -1, 0));
        ClearTo(kBlack);
        Draw(Quad(-1, -1, 1, 1, 0.0f, half));
        Rgba pixel = {};
        EXPECT_TRUE(device->CaptureScreenshot(4, 4, 1, 1, &pixel.r));
        return pixel;
    };
    // 128 is 0.502 linear, 0.735 once encoded.
    device->SetSRGBWrite(true);
    EXPECT_NEAR(drawInto(srgb).r, 188, 1);
    EXPECT_EQ(128, drawInto(linear).r);

    // A driver that encodes only on request: the request holds while the bound target is sRGB.
    GlesCaps& gles = GetGlesCaps();
    gles.hasFramebufferSRGBToggle = true;
    gles.srgbWriteFollowsTarget = true;
    device->InvalidateState(); // GL and the layer's cache agree on the switch
    Bind(program.get(), colorOutput);
    device->SetRasterState(noCull);
    device->SetSRGBWrite(false);
    EXPECT_NEAR(drawInto(srgb).r, 128, 0);
    device->SetSRGBWrite(true);
    EXPECT_NEAR(drawInto(srgb).r, 188, 1);
    EXPECT_TRUE(device->GetApi().IsEnabled(kGlesCapFramebufferSRGB));
    device->SetRenderTargets(TargetOf(linear, 0, -1, 0));
    EXPECT_FALSE(device->GetApi().IsEnabled(kGlesCapFramebufferSRGB));
    device->SetSRGBWrite(false);
    gles.hasFramebufferSRGBToggle = false;
    gles.srgbWriteFollowsTarget = false;
    device->DestroyRenderSurface(srgb);
    device->DestroyRenderSurface(linear);
}

// ---- Compute and memory barriers (level 3) ------------------------------------------------------

namespace
{
const char kWriteIndices[] = R"(#version 310 es
layout(local_size_x = 4) in;
layout(std430, binding = 0) buffer Out { uint values[]; };
void main() { values[gl_GlobalInvocationID.x] = values[gl_GlobalInvocationID.x] * 10u + gl_GlobalInvocationID.x; }
)";

const char kWriteImage[] = R"(#version 310 es
layout(local_size_x = 1) in;
layout(rgba8, binding = 0) writeonly uniform highp image2D target;
void main() { imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(0.0, 1.0, 0.0, 1.0)); }
)";

// Every glMemoryBarrier call's bits, in order.
std::vector<GLbitfield> s_Barriers;
void GL_APIENTRY RecordBarrier(GLbitfield bits)
{
    s_Barriers.push_back(bits);
    glMemoryBarrier(bits);
}

ComputeProgram* Compile(GfxDeviceGLES& device, const char* text)
{
    return device.CompileComputeProgram(reinterpret_cast<const uint8_t*>(text), uint32_t(std::strlen(text) + 1));
}
} // namespace

TEST_F(GfxDeviceGLES31Test, DispatchWritesAStorageBufferThatIsReadBack)
{
    ComputeProgram* program = Compile(*device, kWriteIndices);
    ASSERT_NE(nullptr, program);
    const ComputeBufferID buffer = device->CreateComputeBufferID();
    device->CreateComputeBuffer(buffer, 8, 4, 0);
    const uint32_t input[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    device->SetComputeBufferData(buffer, input, sizeof(input));
    device->UpdateComputeResources(0, nullptr, 0, nullptr, 1, &buffer);
    device->DispatchComputeProgram(program, 2, 1, 1);
    uint32_t output[8] = {};
    device->GetComputeBufferData(buffer, output, sizeof(output));
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(input[i] * 10 + i, output[i]) << i;

    // Through a random-write slot, twice more: each dispatch sees the last one's result.
    device->SetRandomWriteTargetBuffer(0, buffer);
    device->DispatchComputeProgram(program, 2, 1, 1);
    device->DispatchComputeProgram(program, 2, 1, 1);
    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasActiveRandomWriteTarget());
    device->GetComputeBufferData(buffer, output, 8);
    EXPECT_EQ((1u * 10 + 0) * 100, output[0]);
    EXPECT_EQ(((2u * 10 + 1) * 10 + 1) * 10 + 1, output[1]);
    EXPECT_NE(nullptr, device->GetNativeComputeBufferPointer(buffer));

    device->DestroyComputeBuffer(buffer);
    EXPECT_EQ(nullptr, device->GetNativeComputeBufferPointer(buffer));
    device->GetComputeBufferData(buffer, output, 8); // unknown now: ignored
    device->DestroyComputeProgram(program);
    EXPECT_EQ(nullptr, program);
}

namespace
{
// Each invocation takes the next count of an append buffer's counter and stores it in its slot.
const char kAppendCounts[] = R"(#version 310 es
layout(local_size_x = 1) in;
layout(binding = 0, offset = 0) uniform atomic_uint counter;
layout(std430, binding = 0) buffer Items { uint items[]; };
void main() { uint i = atomicCounterIncrement(counter); items[i % 8u] = i + 1u; }
)";

const char kScaleByConstants[] = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std140, binding = 2) uniform Params { uint scale; uint bias; };
layout(std430, binding = 0) buffer Out { uint values[]; };
void main() { values[0] = values[0] * scale + bias; }
)";
} // namespace

TEST_F(GfxDeviceGLES31Test, AppendCountersShareOneSlotInTurnAndAreCopiedOut)
{
    ComputeProgram* program = Compile(*device, kAppendCounts);
    ASSERT_NE(nullptr, program);
    const ComputeBufferID a = device->CreateComputeBufferID(), b = device->CreateComputeBufferID();
    const ComputeBufferID counts = device->CreateComputeBufferID();
    device->CreateComputeBuffer(a, 8, 4, 1u << 1);
    device->CreateComputeBuffer(b, 8, 4, 1u << 1);
    device->CreateComputeBuffer(counts, 4, 4, 0);
    device->SetComputeBufferCounterValue(a, 5);
    device->SetComputeBufferCounterValue(b, 100);
    const auto dispatch = [&](ComputeBufferID buffer, uint32_t groups) {
        const GfxDeviceGLES::ComputeBufferBinding write = {0, buffer, 0, 0, 0};
        device->UpdateComputeResourceBindings(0, nullptr, 0, nullptr, 1, &write);
        device->DispatchComputeProgram(program, groups, 1, 1);
    };
    const auto countsNow = [&] {
        device->CopyComputeBufferCount(a, counts, 0);
        device->CopyComputeBufferCount(b, counts, 4);
        std::vector<uint32_t> values(2);
        device->GetComputeBufferData(counts, values.data(), 8);
        return values;
    };

    // Both declare the same counter slot: the one bound last owns it, the other's value waits in
    // its own counter buffer and comes back when it is bound again.
    dispatch(a, 3);
    EXPECT_EQ(a, device->GetCounterSlotOwner(0));
    dispatch(b, 2);
    EXPECT_EQ(b, device->GetCounterSlotOwner(0));
    dispatch(a, 1);
    EXPECT_EQ(countsNow(), (std::vector<uint32_t>{9, 102}));
    uint32_t items[8] = {};
    device->GetComputeBufferData(a, items, sizeof(items));
    EXPECT_EQ(6u, items[5]) << "the first count taken was 5";
    EXPECT_EQ(9u, items[8 % 8]) << "the last, 8";

    // A new value reaches the slot the owner counts in, bound again in place.
    device->SetComputeBufferCounterValue(a, 50);
    dispatch(a, 1);
    EXPECT_EQ(countsNow(), (std::vector<uint32_t>{51, 102}));
    {
        LogRecorder log;
        device->CopyComputeBufferCount(a, counts, 14); // 4 bytes from 14 pass the end of 16
        EXPECT_EQ(1u, log.Count("CopyCount: offset 14 is beyond the destination buffer"));
    }
    EXPECT_EQ(countsNow(), (std::vector<uint32_t>{51, 102}));

    device->DestroyComputeBuffer(a);
    EXPECT_EQ(0u, device->GetCounterSlotOwner(0));
    device->CopyComputeBufferCount(a, counts, 0); // gone: ignored
    device->DestroyComputeBuffer(b);
    device->DestroyComputeBuffer(counts);
    device->DestroyComputeProgram(program);
}

// A write shorter than the buffer while a dispatch may still read it goes to fresh storage: the
// words past it keep what the dispatch left there.
TEST_F(GfxDeviceGLES31Test, AShortWriteToABufferInUseKeepsTheRestOfItsContents)
{
    ComputeProgram* program = Compile(*device, kWriteIndices);
    ASSERT_NE(nullptr, program);
    const ComputeBufferID buffer = device->CreateComputeBufferID();
    device->CreateComputeBuffer(buffer, 8, 4, 0);
    const uint32_t input[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    device->SetComputeBufferData(buffer, input, sizeof(input));
    device->UpdateComputeResources(0, nullptr, 0, nullptr, 1, &buffer);
    device->DispatchComputeProgram(program, 2, 1, 1);
    const uint32_t head[2] = {100, 200};
    device->SetComputeBufferData(buffer, head, sizeof(head));
    uint32_t output[8] = {};
    device->GetComputeBufferData(buffer, output, sizeof(output));
    EXPECT_EQ(100u, output[0]);
    EXPECT_EQ(200u, output[1]);
    for (uint32_t i = 2; i < 8; ++i)
        EXPECT_EQ(input[i] * 10 + i, output[i]) << i;
    device->DestroyComputeBuffer(buffer);
    device->DestroyComputeProgram(program);
}

TEST_F(GfxDeviceGLES31Test, ConstantBuffersTakeTheirDirtySlicesAndKeepTheLastValuesOtherwise)
{
    ComputeProgram* program = Compile(*device, kScaleByConstants);
    ASSERT_NE(nullptr, program);
    const uint32_t size = 8;
    ComputeBufferID constants = 0;
    device->CreateComputeConstantBuffers(1, &size, &constants);
    ASSERT_NE(0u, constants);
    const ComputeBufferID out = device->CreateComputeBufferID();
    device->CreateComputeBuffer(out, 1, 4, 0);
    const uint32_t start = 2;
    device->SetComputeBufferData(out, &start, 4);
    const auto run = [&] {
        device->UpdateComputeResources(0, nullptr, 0, nullptr, 1, &out);
        device->DispatchComputeProgram(program, 1, 1, 1);
        uint32_t value = 0;
        device->GetComputeBufferData(out, &value, 4);
        return value;
    };
    // The block's values sit at byte 4 of the data: scale 3, bias 7.
    uint32_t block[3] = {0xDEAD, 3, 7};
    const uint32_t offset = 4;
    const int32_t point = 2;
    device->UpdateComputeConstantBuffers(1, &constants, 1u, reinterpret_cast<const uint8_t*>(block), &size, &offset,
                                         &point);
    EXPECT_EQ(2u * 3 + 7, run());
    // Not dirty: the new data is not taken, the buffer is bound again as it was.
    block[1] = 1000;
    device->UpdateComputeConstantBuffers(1, &constants, 0u, reinterpret_cast<const uint8_t*>(block), &size, &offset,
                                         &point);
    EXPECT_EQ(13u * 3 + 7, run());
    // The engine-wide form: the data from the start, buffer i on point i. Three buffers put this
    // one on point 2; only the second and third are dirty.
    ComputeBufferID three[3] = {0, 0, constants};
    const uint32_t sizes[3] = {4, 4, 8};
    device->CreateComputeConstantBuffers(2, sizes, three);
    const uint32_t values[4] = {0, 0, 10, 1};
    const uint32_t dirty = 0b110;
    device->UpdateComputeConstantBuffers(3, three, sizes, reinterpret_cast<const uint8_t*>(values), &dirty);
    EXPECT_EQ(46u * 10 + 1, run());
    device->DestroyComputeConstantBuffers(2, three);
    device->DestroyComputeConstantBuffers(1, &constants);
    device->DestroyComputeBuffer(out);
    device->DestroyComputeProgram(program);
}

namespace
{
const char kLooseUniforms[] = R"(#version 310 es
layout(local_size_x = 1) in;
uniform vec4 v;
uniform mat3x2 m;
uniform ivec2 iv;
uniform uint u;
layout(std430, binding = 0) buffer Out { int values[]; };
void main()
{
    values[0] = int(v.x); values[1] = int(v.y); values[2] = int(v.z); values[3] = int(v.w);
    values[4] = int(m[0][0]); values[5] = int(m[0][1]); values[6] = int(m[2][1]);
    values[7] = iv.x; values[8] = iv.y; values[9] = int(u);
}
)";
} // namespace

TEST_F(GfxDeviceGLES31Test, ComputeUniformsAreSetByKindAndShapeAndCheckedAgainstTheirSize)
{
    ComputeProgram* program = Compile(*device, kLooseUniforms);
    ASSERT_NE(nullptr, program);
    const GLuint name = GfxDeviceGLES::GetComputeProgramName(program);
    const auto location = [&](const char* uniform) { return glGetUniformLocation(name, uniform); };
    const float vector[5] = {1, 2, 3, 4, 99};
    const float matrix[6] = {1, 2, 3, 4, 5, 6};
    const int32_t ints[2] = {-7, 8};
    const uint32_t unsignedValue = 42;
    {
        LogRecorder log;
        // 20 bytes for 4 floats: the fifth is dropped.
        device->SetComputeUniform(program, {0, location("v"), 1, 4, 1, 20}, vector);
        EXPECT_EQ(1u, log.Count("ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. "
                                "The excess data is being discarded."));
        device->SetComputeUniform(program, {0, location("m"), 1, 2, 3, 24}, matrix);
        device->SetComputeUniform(program, {1, location("iv"), 1, 2, 1, 8}, ints);
        device->SetComputeUniform(program, {2, location("u"), 1, 1, 1, 4}, &unsignedValue);
        // Too short: nothing is set.
        const float other[4] = {50, 50, 50, 50};
        device->SetComputeUniform(program, {0, location("v"), 1, 4, 1, 12}, other);
        EXPECT_EQ(1u, log.Count("ComputeShader: Trying to set uniform with 3 elements whereas 4 were expected. "
                                "Could not set uniform."));
    }
    const ComputeBufferID out = device->CreateComputeBufferID();
    device->CreateComputeBuffer(out, 10, 4, 0);
    device->UpdateComputeResources(0, nullptr, 0, nullptr, 1, &out);
    device->DispatchComputeProgram(program, 1, 1, 1);
    int32_t values[10] = {};
    device->GetComputeBufferData(out, values, sizeof(values));
    const int32_t expected[10] = {1, 2, 3, 4, 1, 2, 6, -7, 8, 42};
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(expected[i], values[i]) << i;
    device->DestroyComputeBuffer(out);
    device->DestroyComputeProgram(program);
}

namespace
{
// One of everything a kernel binds: loose values, a constant buffer, a sampled texture, an image
// and a storage buffer with its append counter.
const char kEveryResource[] = R"(#version 310 es
layout(local_size_x = 4, local_size_y = 2) in;
uniform vec4 tint;
uniform mat3x2 shape;
uniform int count;
uniform uint mask;
layout(std140, binding = 1) uniform Params { vec4 scale; float bias; };
uniform highp sampler2D source;
layout(rgba8, binding = 2) writeonly uniform highp image2D target;
layout(binding = 0, offset = 4) uniform atomic_uint Items_counter;
layout(std430, binding = 3) buffer Items { uint items[]; };
void main()
{
    uint i = atomicCounterIncrement(Items_counter);
    vec4 sampled = textureLod(source, vec2(0.5), 0.0);
    imageStore(target, ivec2(gl_LocalInvocationID.xy), sampled * tint);
    items[i % 8u] = uint(shape[2][1] * scale.x + bias) + uint(count) + mask;
}
)";

// The same names after an edit: the block, the image and the buffer moved, the texture is gone.
const char kEveryResourceMoved[] = R"(#version 310 es
layout(local_size_x = 8) in;
uniform vec4 tint;
layout(std140, binding = 0) uniform Other { float unused; };
layout(std140, binding = 1) uniform Params { vec4 scale; float bias; };
layout(rgba8, binding = 5) writeonly uniform highp image2D target;
layout(binding = 1, offset = 8) uniform atomic_uint Items_counter;
layout(std430, binding = 6) buffer Items { uint items[]; };
void main()
{
    uint i = atomicCounterIncrement(Items_counter);
    imageStore(target, ivec2(gl_LocalInvocationID.xy), tint * unused);
    items[i % 8u] = uint(scale.x + bias);
}
)";

struct ExpectedUniform
{
    const char* name;
    ComputeUniformParam param; // location is not compared
};

void ExpectUniforms(const std::vector<ComputeUniformInfo>& actual, std::initializer_list<ExpectedUniform> expected)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (const ExpectedUniform& want : expected)
    {
        auto found = std::find_if(actual.begin(), actual.end(),
                                  [&](const ComputeUniformInfo& entry) { return entry.name == want.name; });
        ASSERT_NE(actual.end(), found) << want.name;
        EXPECT_EQ(want.param.kind, found->param.kind) << want.name;
        EXPECT_EQ(want.param.arraySize, found->param.arraySize) << want.name;
        EXPECT_EQ(want.param.rows, found->param.rows) << want.name;
        EXPECT_EQ(want.param.columns, found->param.columns) << want.name;
        EXPECT_EQ(want.param.byteSize, found->param.byteSize) << want.name;
    }
}
} // namespace

TEST_F(GfxDeviceGLES31Test, ResolvedResourcesListWhatTheKernelBindsAndWhere)
{
    ComputeProgram* program = Compile(*device, kEveryResource);
    ASSERT_NE(nullptr, program);
    ComputeKernelResources kernel;
    std::vector<ComputeConstantBufferInfo> constantBuffers;
    std::vector<ComputeUniformInfo> uniforms;
    ComputeProgramResources resources{&kernel, &constantBuffers, &uniforms, false};
    device->ResolveComputeProgramResources(program, resources);

    EXPECT_EQ(4u, kernel.threadGroupSize[0]);
    EXPECT_EQ(2u, kernel.threadGroupSize[1]);
    EXPECT_EQ(1u, kernel.threadGroupSize[2]);
    // Kind 0 float, 1 integer, 2 unsigned; vectors are one column, matrices rows x columns.
    ExpectUniforms(uniforms, {{"tint", {0, 0, 1, 4, 1, 16}},
                              {"shape", {0, 0, 1, 2, 3, 24}},
                              {"count", {1, 0, 1, 1, 1, 4}},
                              {"mask", {2, 0, 1, 1, 1, 4}}});
    const GLuint name = GfxDeviceGLES::GetComputeProgramName(program);
    for (const ComputeUniformInfo& uniform : uniforms)
        EXPECT_EQ(glGetUniformLocation(name, uniform.name.c_str()), uniform.param.location) << uniform.name;

    ASSERT_EQ(1u, constantBuffers.size());
    EXPECT_EQ("Params", constantBuffers[0].name);
    EXPECT_EQ(32, constantBuffers[0].size);
    ExpectUniforms(constantBuffers[0].members, {{"scale", {0, 0, 1, 4, 1, 16}}, {"bias", {0, 0, 1, 1, 1, 4}}});
    for (const ComputeUniformInfo& member : constantBuffers[0].members)
        EXPECT_EQ(member.name == "scale" ? 0 : 16, member.param.location) << "byte offset of " << member.name;

    ASSERT_EQ(1u, kernel.constantBuffers.size());
    EXPECT_EQ("Params", kernel.constantBuffers[0].name);
    EXPECT_EQ(32, kernel.constantBuffers[0].size);
    GLint blockBinding = -1;
    glGetActiveUniformBlockiv(name, glGetUniformBlockIndex(name, "Params"), GL_UNIFORM_BLOCK_BINDING, &blockBinding);
    EXPECT_EQ(blockBinding, kernel.constantBuffers[0].bindPoint);
    ASSERT_EQ(1u, kernel.textures.size());
    EXPECT_EQ("source", kernel.textures[0].name);
    EXPECT_EQ(0, kernel.textures[0].bindPoint);
    EXPECT_EQ(int32_t(kTexDim2D), kernel.textures[0].dimension);
    ASSERT_EQ(1u, kernel.images.size());
    EXPECT_EQ("target", kernel.images[0].name);
    EXPECT_EQ(2, kernel.images[0].bindPoint);
    ASSERT_EQ(1u, kernel.buffers.size()) << "the gaps below binding 3 are not listed";
    EXPECT_EQ("Items", kernel.buffers[0].name);
    EXPECT_EQ(3, kernel.buffers[0].bindPoint);
    EXPECT_EQ(0, kernel.buffers[0].counterBinding);
    EXPECT_EQ(4, kernel.buffers[0].counterOffset);

    // Resolving again rebuilds the kernel's lists; the shared lists keep one entry per name.
    device->ResolveComputeProgramResources(program, resources);
    EXPECT_EQ(1u, kernel.textures.size());
    EXPECT_EQ(1u, kernel.buffers.size());
    EXPECT_EQ(1u, constantBuffers.size());
    EXPECT_EQ(2u, constantBuffers[0].members.size());
    device->DestroyComputeProgram(program);
}

TEST_F(GfxDeviceGLES31Test, ResolvedLooseUniformsSetTheProgramsValues)
{
    // The resolved descriptions are what SetComputeUniform takes: the values arrive in the shader.
    ComputeProgram* program = Compile(*device, kLooseUniforms);
    ASSERT_NE(nullptr, program);
    ComputeKernelResources kernel;
    std::vector<ComputeUniformInfo> uniforms;
    ComputeProgramResources resources{&kernel, nullptr, &uniforms, false};
    device->ResolveComputeProgramResources(program, resources);
    ASSERT_EQ(4u, uniforms.size());
    const float vector[4] = {1, 2, 3, 4};
    const float matrix[6] = {1, 2, 3, 4, 5, 6};
    const int32_t ints[2] = {-7, 8};
    const uint32_t unsignedValue = 42;
    const std::pair<const char*, const void*> values[] = {
        {"v", vector}, {"m", matrix}, {"iv", ints}, {"u", &unsignedValue}};
    {
        LogRecorder log;
        for (const ComputeUniformInfo& uniform : uniforms)
            for (const auto& value : values)
                if (uniform.name == value.first)
                    device->SetComputeUniform(program, uniform.param, value.second);
        EXPECT_EQ(0u, log.Count("ComputeShader")) << "each declared size matches its value";
    }
    ASSERT_EQ(1u, kernel.buffers.size());
    EXPECT_EQ("Out", kernel.buffers[0].name);
    const ComputeBufferID out = device->CreateComputeBufferID();
    device->CreateComputeBuffer(out, 10, 4, 0);
    const GfxDeviceGLES::ComputeBufferBinding write = {0, out, kernel.buffers[0].bindPoint, -1, -1};
    device->UpdateComputeResourceBindings(0, nullptr, 0, nullptr, 1, &write);
    device->DispatchComputeProgram(program, kernel.threadGroupSize[0], 1, 1);
    int32_t result[10] = {};
    device->GetComputeBufferData(out, result, sizeof(result));
    const int32_t expected[10] = {1, 2, 3, 4, 1, 2, 6, -7, 8, 42};
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(expected[i], result[i]) << i;
    device->DestroyComputeBuffer(out);
    device->DestroyComputeProgram(program);
}

TEST_F(GfxDeviceGLES31Test, UpdatingResolvedResourcesMovesBindPointsByNameOnly)
{
    ComputeProgram* first = Compile(*device, kEveryResource);
    ComputeProgram* moved = Compile(*device, kEveryResourceMoved);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, moved);
    ComputeKernelResources kernel;
    std::vector<ComputeConstantBufferInfo> constantBuffers;
    std::vector<ComputeUniformInfo> uniforms;
    ComputeProgramResources resources{&kernel, &constantBuffers, &uniforms, false};
    device->ResolveComputeProgramResources(first, resources);

    resources.update = true;
    device->ResolveComputeProgramResources(moved, resources);
    EXPECT_EQ(8u, kernel.threadGroupSize[0]);
    EXPECT_EQ(1u, kernel.threadGroupSize[1]);
    // The block "Other" is new to the kernel: an update does not add bindings.
    ASSERT_EQ(1u, kernel.constantBuffers.size());
    const GLuint name = GfxDeviceGLES::GetComputeProgramName(moved);
    GLint blockBinding = -1;
    glGetActiveUniformBlockiv(name, glGetUniformBlockIndex(name, "Params"), GL_UNIFORM_BLOCK_BINDING, &blockBinding);
    EXPECT_EQ(blockBinding, kernel.constantBuffers[0].bindPoint);
    EXPECT_EQ(1u, constantBuffers.size());
    EXPECT_TRUE(kernel.textures.empty()) << "the program no longer samples 'source'";
    ASSERT_EQ(1u, kernel.images.size());
    EXPECT_EQ(5, kernel.images[0].bindPoint);
    ASSERT_EQ(1u, kernel.buffers.size());
    EXPECT_EQ(6, kernel.buffers[0].bindPoint);
    EXPECT_EQ(1, kernel.buffers[0].counterBinding);
    EXPECT_EQ(8, kernel.buffers[0].counterOffset);
    // Loose uniforms keep one entry per name; the kept ones follow the new program.
    auto tint = std::find_if(uniforms.begin(), uniforms.end(), [](const auto& u) { return u.name == "tint"; });
    ASSERT_NE(uniforms.end(), tint);
    EXPECT_EQ(glGetUniformLocation(name, "tint"), tint->param.location);
    EXPECT_EQ(4u, uniforms.size());

    // No program or no kernel record: nothing changes.
    const ComputeKernelResources before = kernel;
    device->ResolveComputeProgramResources(nullptr, resources);
    ComputeProgramResources noKernel{nullptr, &constantBuffers, &uniforms, false};
    device->ResolveComputeProgramResources(first, noKernel);
    EXPECT_EQ(before.threadGroupSize[0], kernel.threadGroupSize[0]);
    EXPECT_EQ(before.buffers.size(), kernel.buffers.size());
    EXPECT_EQ(4u, uniforms.size());
    device->DestroyComputeProgram(first);
    device->DestroyComputeProgram(moved);
}

TEST_F(GfxDeviceGLES31Test, BadComputeTextAndSlotsAreRefused)
{
    EXPECT_EQ(nullptr, Compile(*device, "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { nope; }\n"));
    {
        LogRecorder log;
        device->SetRandomWriteTargetBuffer(8, 5);
        device->SetRandomWriteTargetTexture(-1, 5);
        EXPECT_EQ(2u, log.Count("Random write target index out of bounds"));
        EXPECT_FALSE(device->HasActiveRandomWriteTarget());
    }
    EXPECT_EQ(nullptr, device->CompileComputeProgram(nullptr, 0));
}

TEST_F(GfxDeviceGLES31Test, BarriersAreIssuedOnceWhenAWrittenResourceIsFirstRead)
{
    ComputeProgram* program = Compile(*device, kWriteImage);
    ASSERT_NE(nullptr, program);
    std::vector<uint8_t> black(4 * 4 * 4, 0);
    const TextureID texture = device->CreateTextureID();
    device->UploadTexture2D(texture, kTexDim2D, black.data(), uint32_t(black.size()), 4, 4, kTexFormatRGBA32, 1, 0, 0);
    s_Barriers.clear();
    device->GetApi().gl.glMemoryBarrier = &RecordBarrier;

    // The dispatch writes the texture as an image; then two draws sample it.
    device->SetRandomWriteTargetTexture(0, texture);
    device->DispatchComputeProgram(program, 4, 4, 1);
    device->ClearRandomWriteTargets();
    EXPECT_TRUE(s_Barriers.empty());
    const GfxTextureBinding binding = {0, 0, texture};
    for (int draw = 0; draw < 2; ++draw)
    {
        device->SetTextures(2, 1, &binding);
        device->BeforeDrawCall();
    }
    ASSERT_EQ(1u, s_Barriers.size());
    EXPECT_EQ(GLbitfield(GL_TEXTURE_FETCH_BARRIER_BIT), s_Barriers[0]);

    // A buffer update is in none of the masks a flush may issue: it stays pending, while each
    // flush still advances the clock and resets the allowed bits.
    const ComputeBufferID buffer = device->CreateComputeBufferID();
    device->CreateComputeBuffer(buffer, 4, 4, 0);
    const uint32_t data[4] = {1, 2, 3, 4};
    device->SetComputeBufferData(buffer, data, sizeof(data));
    EXPECT_EQ(GLbitfield(GL_BUFFER_UPDATE_BARRIER_BIT), device->GetPendingBarriers());
    const uint64_t clock = device->GetBarrierCounter();
    device->DispatchComputeProgram(program, 1, 1, 1);
    device->BeforeDrawCall();
    EXPECT_EQ(GLbitfield(GL_BUFFER_UPDATE_BARRIER_BIT), device->GetPendingBarriers());
    EXPECT_EQ(clock + 2, device->GetBarrierCounter());
    EXPECT_EQ(0x3C2Fu, device->GetAllowedBarriers());
    EXPECT_EQ(1u, s_Barriers.size());
    // Reading the buffer back issues it at once.
    uint32_t back[4] = {};
    device->GetComputeBufferData(buffer, back, sizeof(back));
    ASSERT_EQ(2u, s_Barriers.size());
    EXPECT_EQ(GLbitfield(GL_BUFFER_UPDATE_BARRIER_BIT), s_Barriers[1]);
    EXPECT_EQ(0u, device->GetPendingBarriers());
    EXPECT_EQ(3u, back[2]);

    device->GetApi().gl.glMemoryBarrier = &glMemoryBarrier;
    device->DestroyComputeBuffer(buffer);
    device->DeleteTexture(texture);
    device->DestroyComputeProgram(program);
}

// ---- Load and store actions ---------------------------------------------------------------------

namespace
{
int s_Clears = 0;
std::vector<std::vector<GLenum>> s_Invalidations;
void GL_APIENTRY CountClear(GLbitfield bits)
{
    ++s_Clears;
    glClear(bits);
}
void GL_APIENTRY RecordInvalidate(GLenum target, GLsizei count, const GLenum* attachments)
{
    s_Invalidations.emplace_back(attachments, attachments + count);
    glInvalidateFramebuffer(target, count, attachments);
}
} // namespace

TEST_F(GfxDeviceGLESTest, DiscardedContentsAreClearedOnceOnLoadAndInvalidatedOnStore)
{
    GlesApi& api = device->GetApi();
    ASSERT_TRUE(GetGlesCaps().isTileBased);
    ASSERT_TRUE(GetGlesCaps().hasInvalidateFramebuffer);
    api.gl.glClear = &CountClear;
    api.gl.glInvalidateFramebuffer = &RecordInvalidate;
    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(0, 8, 8, 1, kTexDim2D, 2, 0);
    RenderTargetSetup target = TargetOf(color, 0, -1, 0);
    target.depth = depth;
    RenderTargetSetup back = TargetOf(device->GetBackBufferColorSurface(), 0, -1, 0);
    back.depth = device->GetBackBufferDepthSurface();
    auto readTarget = [&] {
        Rgba pixel = {};
        EXPECT_TRUE(device->CaptureScreenshot(2, 2, 1, 1, &pixel.r));
        return pixel;
    };

    // Discarded while not bound: the next binding starts from a cleared target, with one clear.
    device->SetRenderTargets(target);
    ClearTo(kRed);
    device->SetRenderTargets(back);
    device->DiscardContents(color);
    device->DiscardContents(depth);
    s_Clears = 0;
    device->SetRenderTargets(target);
    EXPECT_EQ(0, s_Clears); // nothing until something draws, clears or reads
    EXPECT_EQ(kBlack, readTarget());
    EXPECT_EQ(1, s_Clears);
    // A clear of the whole target replaces the load clear.
    device->SetRenderTargets(back);
    device->DiscardContents(color);
    s_Clears = 0;
    device->SetRenderTargets(target);
    ClearTo(kGreen);
    EXPECT_EQ(1, s_Clears);
    EXPECT_EQ(kGreen, readTarget());
    // Without a discard the contents load as they are.
    device->SetRenderTargets(back);
    s_Clears = 0;
    device->SetRenderTargets(target);
    EXPECT_EQ(kGreen, readTarget());
    EXPECT_EQ(0, s_Clears);

    // Discarded while bound: the contents are invalidated when the target is left.
    s_Invalidations.clear();
    device->DiscardContents(color);
    device->DiscardContents(depth);
    device->SetRenderTargets(back);
    ASSERT_EQ(1u, s_Invalidations.size());
    EXPECT_EQ((std::vector<GLenum>{GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}),
              s_Invalidations[0]);

    // The frame's end drops the back buffer's depth, but not a render texture's.
    s_Invalidations.clear();
    device->SetRenderTargets(target);
    device->EndFrame();
    EXPECT_TRUE(s_Invalidations.empty());
    device->SetRenderTargets(back);
    device->ApplyPending(); // bound, as the frame's last draw would
    device->EndFrame();
    ASSERT_EQ(1u, s_Invalidations.size());
    EXPECT_EQ((std::vector<GLenum>{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}), s_Invalidations[0]);
    device->BeginFrame();

    // A blit into a freshly discarded target lands after its load clear, not under it.
    device->DiscardContents(color);
    device->SetRenderTargets(target);
    const TextureID texel = UploadPattern(*device, 1, 1, 255);
    ASSERT_TRUE(device->GetQuadBlitter().Init(*device, 1, false));
    device->GetQuadBlitter().Blit(*device, texel);
    EXPECT_EQ((Rgba{0, 0, 200, 255}), readTarget());
    device->DeleteTexture(texel);

    api.gl.glClear = &glClear;
    api.gl.glInvalidateFramebuffer = &glInvalidateFramebuffer;
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
}

TEST_F(GfxDeviceGLESTest, DestroyingTheActiveTargetFallsBackToTheBackBufferAndBadResolvesAreRefused)
{
    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(0, 8, 8, 1, kTexDim2D, 2, 0);
    RenderTargetSetup target = TargetOf(color, 0, -1, 0);
    target.depth = depth;
    device->SetRenderTargets(target);
    {
        LogRecorder log;
        device->DestroyRenderSurface(color);
        EXPECT_EQ(1u, log.Count("RenderTexture warning: Destroying active render texture. Switching to main context."));
    }
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetActiveRenderColorSurface(0));
    EXPECT_EQ(kSize, device->GetViewport().width);
    ClearTo(kBlue);
    Draw(Quad(-1, -1, 0, 1, 0.0f, kRed));
    EXPECT_EQ(kRed, At(Read(), 10, 10));
    EXPECT_EQ(kBlue, At(Read(), 50, 10));

    // Resolves need two colour surfaces, a multisampled source and a destination texture.
    RenderSurfaceBase* plain = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* other = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    {
        LogRecorder log;
        device->ResolveColorSurface(depth, plain);
        device->ResolveColorSurface(plain, other);
        EXPECT_EQ(1u, log.Count("RenderTexture: Resolving non-color surfaces."));
        EXPECT_EQ(1u, log.Count("RenderTexture: Resolving NULL buffers."));
    }
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetActiveRenderColorSurface(0));
    device->DestroyRenderSurface(depth);
    device->DestroyRenderSurface(plain);
    device->DestroyRenderSurface(other);
    EXPECT_EQ(0u, device->GetLiveGLObjectCount());
}

namespace
{
int s_FramebufferBinds = 0;
void GL_APIENTRY CountBindFramebuffer(GLenum target, GLuint name)
{
    ++s_FramebufferBinds;
    glBindFramebuffer(target, name);
}
} // namespace

TEST_F(GfxDeviceGLESTest, AnIdenticalTargetSetupMakesNoGLCall)
{
    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    device->SetRenderTargets(TargetOf(color, 0, -1, 0));
    ClearTo(kBlack); // binds it
    const size_t framebuffers = device->GetLiveGLObjectCount();
    GlesApi& api = device->GetApi();
    api.gl.glBindFramebuffer = &CountBindFramebuffer;
    s_FramebufferBinds = 0;
    device->SetRenderTargets(TargetOf(color, 0, -1, 0));
    ClearTo(kRed);
    EXPECT_EQ(0, s_FramebufferBinds);
    EXPECT_EQ(framebuffers, device->GetLiveGLObjectCount());
    // Back and forth: the cached framebuffers are bound again, none is made.
    RenderTargetSetup back = TargetOf(device->GetBackBufferColorSurface(), 0, -1, 0);
    back.depth = device->GetBackBufferDepthSurface();
    // A chain of switches without drawing binds nothing; the draw binds the last one.
    device->SetRenderTargets(back);
    device->SetRenderTargets(TargetOf(color, 0, -1, 0));
    device->SetRenderTargets(back);
    EXPECT_EQ(0, s_FramebufferBinds);
    ClearTo(kRed);
    device->SetRenderTargets(TargetOf(color, 0, -1, 0));
    ClearTo(kRed);
    EXPECT_EQ(framebuffers, device->GetLiveGLObjectCount());
    EXPECT_GT(s_FramebufferBinds, 0);
    api.gl.glBindFramebuffer = &glBindFramebuffer;
    device->SetRenderTargets(back);
    device->DestroyRenderSurface(color);
}

TEST_F(GfxDeviceGLESTest, ASecondContextGetsFramebuffersOfItsOwnAndDropsThemAtItsNextActivation)
{
    plat::GLContext* first = MesaContext();
    const uint64_t firstHandle = GetCurrentGLContextHandle();
    std::shared_ptr<plat::GLContext> second = plat::GLContext::create(3, first);
    ASSERT_NE(nullptr, second);
    auto activate = [&](plat::GLContext* context) {
        ASSERT_TRUE(plat::GLContext::setCurrentContext(context));
        device->SetActiveContext(reinterpret_cast<void*>(uintptr_t(GetCurrentGLContextHandle())));
    };
    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    device->SetRenderTargets(TargetOf(color, 0, -1, 0));
    ClearTo(kRed);
    device->FinishCommands();
    const size_t objects = device->GetLiveGLObjectCount();

    // The second context starts on a back buffer of its own (its default framebuffer, of a size
    // nobody told), then draws into the same (shared) texture through a framebuffer of its own.
    RenderSurfaceBase* firstBack = device->GetBackBufferColorSurface();
    activate(second.get());
    RenderSurfaceBase* secondBack = device->GetBackBufferColorSurface();
    ASSERT_NE(nullptr, secondBack);
    EXPECT_NE(firstBack, secondBack);
    EXPECT_EQ(secondBack, device->GetActiveRenderColorSurface(0));
    EXPECT_EQ(1, secondBack->backBuffer);
    EXPECT_EQ(0, secondBack->width);
    EXPECT_NE(firstBack, device->GetBackBufferDepthSurface());
    device->SetRenderTargets(TargetOf(color, 0, -1, 0));
    Rgba pixel = {};
    ASSERT_TRUE(device->CaptureScreenshot(1, 1, 1, 1, &pixel.r));
    EXPECT_EQ(kRed, pixel);
    EXPECT_EQ(objects + 1, device->GetLiveGLObjectCount());
    GLint secondFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &secondFramebuffer);
    ASSERT_NE(0, secondFramebuffer);
    ClearTo(kGreen);
    device->FinishCommands();

    // Destroyed in the first context: the second's framebuffer waits for that context.
    activate(first);
    EXPECT_EQ(firstHandle, device->GetApi().GetCurrentContextHandle());
    EXPECT_EQ(firstBack, device->GetBackBufferColorSurface());
    EXPECT_EQ(kSize, firstBack->width);
    // A context keeps the targets it asked for across activations.
    EXPECT_EQ(color, device->GetActiveRenderColorSurface(0));
    device->SetRenderTargets(TargetOf(color, 0, -1, 0));
    ASSERT_TRUE(device->CaptureScreenshot(1, 1, 1, 1, &pixel.r));
    EXPECT_EQ(kGreen, pixel);
    device->DestroyRenderSurface(color);
    EXPECT_EQ(1u, device->GetLiveGLObjectCount());
    activate(second.get());
    EXPECT_EQ(GL_FALSE, glIsFramebuffer(GLuint(secondFramebuffer)));
    EXPECT_EQ(0u, device->GetLiveGLObjectCount());
    EXPECT_TRUE(device->GetApi().CheckErrors("second context", __FILE__, __LINE__));

    // A framebuffer the shell makes in the second context becomes its back buffer, and stays
    // its own across activations of the first.
    GlesApi& api = device->GetApi();
    uint32_t secondColor = api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), 8, 8);
    GlesFramebuffer secondDisplay = api.CreateFramebuffer();
    api.BindFramebuffer(0, secondDisplay);
    api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, secondColor);
    device->SetBackBufferWithFramebuffer(secondDisplay, 8, 8);
    EXPECT_EQ(secondBack, device->GetBackBufferColorSurface());
    ClearTo(kGreen);
    activate(first);
    ClearTo(kBlue);
    EXPECT_EQ(kBlue, At(Read(), 30, 30));
    activate(second.get());
    EXPECT_EQ(secondBack, device->GetActiveRenderColorSurface(0));
    Rgba secondPixel = {};
    ASSERT_TRUE(device->CaptureScreenshot(7, 7, 1, 1, &secondPixel.r));
    EXPECT_EQ(kGreen, secondPixel);
    api.DeleteFramebuffer(secondDisplay, {0, api.GetCurrentContextHandle()});
    api.DeleteRenderbuffer(secondColor);
    EXPECT_TRUE(api.CheckErrors("second display", __FILE__, __LINE__));
    activate(first);
    EXPECT_EQ(kBlue, At(Read(), 30, 30));
}

namespace
{
// One triangle over the target from the vertex index alone, in a flat colour.
const char kNullGeometryProgram[] = R"(#ifdef VERTEX
#version 300 es
void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
#version 300 es
out lowp vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
)";

// Writes the arguments of a three-vertex draw: count, instances, first, reserved.
const char kWriteDrawArguments[] = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Arguments { uint words[]; };
void main() { words[0] = 3u; words[1] = 1u; words[2] = 0u; words[3] = 0u; }
)";
} // namespace

TEST_F(GfxDeviceGLES31Test, NullGeometryDrawsTakeTheirCountsFromIndicesOrAShaderWrittenBuffer)
{
    CreateGpuProgramOutput output;
    output.shaderName = "Test/NullGeometry";
    std::unique_ptr<GpuProgram> program(CreateGpuProgram(GetGlesCaps().programTypes[0], kNullGeometryProgram,
                                                         uint32_t(sizeof(kNullGeometryProgram)), output));
    ASSERT_NE(nullptr, program);
    const GpuProgram* programs[kShaderStageCount] = {nullptr, program.get()};
    const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, output.parameters};
    const uint8_t* values[kShaderStageCount] = {};
    RenderSurfaceBase* surface =
        device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    device->SetRenderTargets(TargetOf(surface, 0, -1, 0));
    device->SetRasterState(device->CreateRasterState({0, 0.0f, 0.0f}));
    auto clearAndRead = [&](auto draw) {
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
        device->SetShadersThreadable(programs, parameters, values);
        draw();
        Rgba pixel = {};
        EXPECT_TRUE(device->CaptureScreenshot(5, 5, 1, 1, &pixel.r));
        return pixel;
    };

    EXPECT_EQ(kRed, clearAndRead([&] { device->DrawNullGeometry(kPrimitiveTriangles, 3, 1); }));

    GfxBuffer* indices = device->CreateIndexBuffer();
    const uint16_t indexData[4] = {7, 0, 1, 2};
    device->UpdateBuffer(indices, 0, 0, sizeof(indexData), indexData, 0);
    EXPECT_EQ(kRed, clearAndRead([&] { device->DrawIndexedNullGeometry(kPrimitiveTriangles, indices, 3, 1, 1); }));
    {
        LogRecorder log;
        EXPECT_EQ(kBlack,
                  clearAndRead([&] { device->DrawIndexedNullGeometry(kPrimitiveTriangles, indices, 3, 1, 2); }));
        EXPECT_EQ(1u, log.Count("index range exceeds the index buffer"));
    }

    // Arguments written by a dispatch: the draw waits for them with one command barrier.
    ComputeProgram* writer = Compile(*device, kWriteDrawArguments);
    ASSERT_NE(nullptr, writer);
    const ComputeBufferID arguments = device->CreateComputeBufferID();
    device->CreateComputeBuffer(arguments, 4, 4, 0x100);
    device->UpdateComputeResources(0, nullptr, 0, nullptr, 1, &arguments);
    device->DispatchComputeProgram(writer, 1, 1, 1);
    s_Barriers.clear();
    device->GetApi().gl.glMemoryBarrier = &RecordBarrier;
    EXPECT_EQ(kRed, clearAndRead([&] { device->DrawNullGeometryIndirect(kPrimitiveTriangles, arguments, 0); }));
    ASSERT_EQ(1u, s_Barriers.size());
    EXPECT_NE(0u, s_Barriers[0] & GLbitfield(GL_COMMAND_BARRIER_BIT));
    device->GetApi().gl.glMemoryBarrier = &glMemoryBarrier;
    // Indexed: count, instances, first index, base vertex, reserved.
    const uint32_t indexed[5] = {3, 1, 1, 0, 0};
    const ComputeBufferID indexedArguments = device->CreateComputeBufferID();
    device->CreateComputeBuffer(indexedArguments, 5, 4, 0x100);
    device->SetComputeBufferData(indexedArguments, indexed, sizeof(indexed));
    EXPECT_EQ(kRed, clearAndRead([&] {
                  device->DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, indices, indexedArguments, 0);
              }));

    device->DestroyComputeBuffer(arguments);
    device->DestroyComputeBuffer(indexedArguments);
    device->DestroyComputeProgram(writer);
    device->DeleteBuffer(indices);
    device->DestroyGpuProgram(program.release());
    output.Release();
    device->DestroyRenderSurface(surface);
}

TEST_F(GfxDeviceGLESTest, AnAliasSharesTheStorageAndReleasingItKeepsTheTexture)
{
    const TextureID sourceID = device->CreateTextureID();
    RenderSurfaceBase* source = device->CreateRenderColorSurface(sourceID, 8, 8, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, device->FindTextureRecord(sourceID));
    const uint32_t name = device->FindTextureRecord(sourceID)->name;
    const TextureID aliasID = device->CreateTextureID();
    RenderSurfaceBase* alias = device->CreateAliasRenderSurface(aliasID, source);
    ASSERT_NE(nullptr, alias);
    ASSERT_NE(nullptr, device->FindTextureRecord(aliasID));
    EXPECT_EQ(name, device->FindTextureRecord(aliasID)->name);
    EXPECT_EQ(2, static_cast<RenderSurfaceGLES*>(source)->referenceCount->load());

    // Drawn through the alias, read through the source.
    device->SetRenderTargets(TargetOf(alias, 0, -1, 0));
    ClearTo(kGreen);
    device->SetRenderTargets(TargetOf(source, 0, -1, 0));
    Rgba pixel = {};
    ASSERT_TRUE(device->CaptureScreenshot(1, 1, 1, 1, &pixel.r));
    EXPECT_EQ(kGreen, pixel);

    // The alias goes: its identifier only; the texture still draws for the source.
    device->DestroyRenderSurface(alias);
    EXPECT_EQ(nullptr, device->FindTextureRecord(aliasID));
    ASSERT_NE(nullptr, device->FindTextureRecord(sourceID));
    EXPECT_EQ(GL_TRUE, glIsTexture(name));
    ClearTo(kRed);
    ASSERT_TRUE(device->CaptureScreenshot(1, 1, 1, 1, &pixel.r));
    EXPECT_EQ(kRed, pixel);

    // The last one goes: the texture with it; a second release logs and does nothing.
    auto* gles = static_cast<RenderSurfaceGLES*>(source);
    device->ReleaseSurfaceGLES(*gles);
    EXPECT_EQ(nullptr, gles->referenceCount);
    EXPECT_EQ(GL_FALSE, glIsTexture(name));
    {
        LogRecorder log;
        device->ReleaseSurfaceGLES(*gles);
        EXPECT_EQ(1u, log.Count("released twice"));
    }
    device->SetRenderTargets(TargetOf(device->GetBackBufferColorSurface(), 0, -1, 0));
    LogRecorder quiet; // the destroyed target's warning
    device->DestroyRenderSurface(source);
}

namespace
{
int s_Blits = 0;
int s_TextureCopies = 0;
void GL_APIENTRY CountBlitFramebuffer(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1,
                                      GLint dy1, GLbitfield mask, GLenum filter)
{
    ++s_Blits;
    glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
}
void GL_APIENTRY CountCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                        GLsizei width, GLsizei height)
{
    ++s_TextureCopies;
    glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}
} // namespace

TEST_F(GfxDeviceGLESTest, GrabbingAMultisampledTargetResolvesIt)
{
    if (!GetGraphicsCaps().hasMultiSample || GetGlesCaps().hasMSAARenderToTexture || GetGlesCaps().maxSamples < 4)
        GTEST_SKIP() << "no multisampled render targets to resolve";
    RenderSurfaceBase* source =
        device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 4, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* destination =
        device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, kTexDim2D, 0, 0);
    GlesApi& api = device->GetApi();
    api.gl.glBlitFramebuffer = &CountBlitFramebuffer;
    api.gl.glCopyTexSubImage2D = &CountCopyTexSubImage2D;
    struct Case
    {
        const char* name;
        int32_t x, y, width, height;
        int blits, copies;
    };
    const Case cases[] = {{"whole surface: one resolve", 0, 0, 16, 16, 1, 0},
                          {"a part: a resolved copy, then a texture copy", 4, 4, 8, 8, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device->SetRenderTargets(TargetOf(destination, 0, -1, 0));
        ClearTo(kBlack);
        device->SetRenderTargets(TargetOf(source, 0, -1, 0));
        ClearTo(kGreen);
        s_Blits = s_TextureCopies = 0;
        device->GrabIntoRenderTexture(destination, c.x, c.y, c.width, c.height);
        EXPECT_EQ(c.blits, s_Blits);
        EXPECT_EQ(c.copies, s_TextureCopies);
        EXPECT_TRUE(api.CheckErrors("grab", __FILE__, __LINE__));
        device->SetRenderTargets(TargetOf(destination, 0, -1, 0));
        Rgba inside = {}, outside = {};
        ASSERT_TRUE(device->CaptureScreenshot(1, 1, 1, 1, &inside.r));
        ASSERT_TRUE(device->CaptureScreenshot(12, 12, 1, 1, &outside.r));
        EXPECT_EQ(kGreen, inside);
        EXPECT_EQ(c.width == 16 ? kGreen : kBlack, outside);
    }
    api.gl.glBlitFramebuffer = &glBlitFramebuffer;
    api.gl.glCopyTexSubImage2D = &glCopyTexSubImage2D;
    device->SetRenderTargets(TargetOf(device->GetBackBufferColorSurface(), 0, -1, 0));
    device->DestroyRenderSurface(source);
    device->DestroyRenderSurface(destination);
}

TEST_F(GfxDeviceGLESTest, TwoContextsAlternatingRenderTextureDrawsCaptureWhatOneContextDoes)
{
    plat::GLContext* first = MesaContext();
    std::shared_ptr<plat::GLContext> second = plat::GLContext::create(3, first);
    ASSERT_NE(nullptr, second);
    const Rgba clears[4] = {kRed, kGreen, kBlack, kRed};
    const Rgba quads[4] = {kGreen, kRed, kRed, kGreen};
    // Frames alternate between two render textures; with two contexts the odd frames are drawn in
    // the second one. Each frame's capture is of the texture drawn in it.
    auto run = [&](bool twoContexts) {
        std::vector<std::vector<Rgba>> captures;
        RenderSurfaceBase* targets[2] = {
            device->CreateRenderColorSurface(device->CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D, 0, 0),
            device->CreateRenderColorSurface(device->CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D, 0, 0)};
        for (int frame = 0; frame < 4; ++frame)
        {
            plat::GLContext* context = twoContexts && frame % 2 == 1 ? second.get() : first;
            if (plat::GLContext::currentContext() != context)
            {
                EXPECT_TRUE(plat::GLContext::setCurrentContext(context));
                device->SetActiveContext(reinterpret_cast<void*>(uintptr_t(GetCurrentGLContextHandle())));
                Bind(program.get(), colorOutput);
                device->SetRasterState(noCull);
            }
            device->BeginFrame();
            BindColorTarget(targets[frame % 2]);
            ClearTo(clears[frame]);
            Draw(Quad(-0.5f, -0.5f, 0.5f, 0.5f + 0.1f * float(frame), 0.0f, quads[frame]));
            captures.push_back(Read());
            device->EndFrame();
        }
        EXPECT_TRUE(plat::GLContext::setCurrentContext(first));
        device->SetActiveContext(reinterpret_cast<void*>(uintptr_t(GetCurrentGLContextHandle())));
        Bind(program.get(), colorOutput);
        device->SetRasterState(noCull);
        BindBackBuffer();
        for (RenderSurfaceBase* target : targets)
            device->DestroyRenderSurface(target);
        return captures;
    };
    const std::vector<std::vector<Rgba>> one = run(false);
    const std::vector<std::vector<Rgba>> two = run(true);
    ASSERT_EQ(one.size(), two.size());
    for (size_t frame = 0; frame < one.size(); ++frame)
        EXPECT_TRUE(one[frame] == two[frame]) << "frame " << frame;
    EXPECT_EQ(quads[1], At(one[1], kSize / 2, kSize / 2));
    EXPECT_EQ(clears[1], At(one[1], 1, 1));
    EXPECT_TRUE(device->GetApi().CheckErrors("two contexts", __FILE__, __LINE__));
}

TEST_F(GfxDeviceGLESTest, DepthResolvesIntoADepthTextureByOneBlit)
{
    RenderSurfaceBase* color =
        device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, 2, 0);
    RenderSurfaceBase* resolved =
        device->CreateRenderDepthSurface(device->CreateTextureID(), 16, 16, 1, kTexDim2D, 2, 0);
    RenderTargetSetup setup = TargetOf(color, 0, -1, 0);
    setup.depth = depth;
    device->SetRenderTargets(setup);
    ClearTo(kRed);
    GlesApi& api = device->GetApi();
    api.gl.glBlitFramebuffer = &CountBlitFramebuffer;
    s_Blits = 0;
    device->ResolveDepthIntoTexture(color, resolved);
    EXPECT_EQ(1, s_Blits);
    EXPECT_TRUE(api.CheckErrors("depth resolve", __FILE__, __LINE__));
    // The targets are bound again: drawing goes on into them.
    EXPECT_EQ(color, device->GetCurrentContext().bound.color[0]);
    api.gl.glBlitFramebuffer = &glBlitFramebuffer;
    BindBackBuffer();
    for (RenderSurfaceBase* surface : {color, depth, resolved})
        device->DestroyRenderSurface(surface);
}

namespace
{
const void* s_ReadDestination = nullptr;
void GL_APIENTRY RecordReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                  void* pixels)
{
    s_ReadDestination = pixels;
    glReadPixels(x, y, width, height, format, type, pixels);
}
} // namespace

TEST_F(GfxDeviceGLESTest, ReadbackReadsStraightIntoAnImageOfTheReadsRowsAndConvertsOtherwise)
{
    ClearTo(kGreen);
    GlesApi& api = device->GetApi();
    api.gl.glReadPixels = &RecordReadPixels;
    struct Case
    {
        const char* name;
        int32_t imageWidth, format;
        bool direct;
    };
    const Case cases[] = {{"same width, 8-bit RGBA", 4, kTexFormatRGBA32, true},
                          {"wider image", 8, kTexFormatRGBA32, false},
                          {"RGB image", 4, kTexFormatRGB24, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t bytes = c.format == kTexFormatRGBA32 ? 4 : 3;
        std::vector<uint8_t> pixels(size_t(c.imageWidth) * 2 * size_t(bytes), 0);
        ImageReference image(c.imageWidth, 2, c.imageWidth * bytes, c.format, pixels.data());
        s_ReadDestination = nullptr;
        ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 4, 2, 0, 0));
        EXPECT_EQ(c.direct, s_ReadDestination == pixels.data());
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x)
            {
                const uint8_t* at = image.GetRowPtr(y) + x * bytes;
                EXPECT_EQ(kGreen.g, at[1]) << x << "," << y;
                EXPECT_EQ(kGreen.r, at[0]) << x << "," << y;
            }
    }
    // A target the driver reads best in another format (16-bit colour) is read converted, even
    // into an image of the read's rows.
    RenderSurfaceBase* rgb565 =
        device->CreateRenderColorSurface(device->CreateTextureID(), 4, 2, 1, 1, kTexDim2D, 4, 0);
    if (GetGlesCaps().hasColorReadFormatQuery && (rgb565->flags & kSurfaceCreateFailed) == 0)
    {
        device->SetRenderTargets(TargetOf(rgb565, 0, -1, 0));
        ClearTo(kGreen);
        if (api.GetInteger(GL_IMPLEMENTATION_COLOR_READ_FORMAT) != GL_RGBA)
        {
            std::vector<uint8_t> pixels(4 * 2 * 4, 0);
            ImageReference image(4, 2, 16, kTexFormatRGBA32, pixels.data());
            s_ReadDestination = nullptr;
            ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 4, 2, 0, 0));
            EXPECT_NE(pixels.data(), s_ReadDestination);
            EXPECT_EQ(kGreen.g, pixels[1]);
            EXPECT_EQ(kGreen.r, pixels[0]);
        }
        BindBackBuffer();
    }
    device->DestroyRenderSurface(rgb565);
    api.gl.glReadPixels = &glReadPixels;
}

TEST_F(GfxDeviceGLESTest, AFramebufferTakesTheDebugLabelOfItsRenderTexture)
{
    if (!GetGlesCaps().hasDebugLabel)
        GTEST_SKIP() << "no debug labels";
    RenderSurfaceBase* named =
        device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* unnamed =
        device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, kTexDim2D, 0, 0);
    device->SetRenderSurfaceName(named, "Minimap");
    GlesApi& api = device->GetApi();
    struct Case
    {
        const char* name;
        RenderSurfaceBase* surface;
        const char* label;
    };
    const Case cases[] = {{"labelled texture", named, "Minimap"}, {"no label", unnamed, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device->SetRenderTargets(TargetOf(c.surface, 0, -1, 0));
        char label[64] = {};
        int32_t length = 0;
        api.GetObjectLabel(9, device->GetCurrentContext().requestedFramebuffer.name, int32_t(sizeof(label)), &length,
                           label);
        EXPECT_STREQ(c.label, label);
    }
    BindBackBuffer();
    for (RenderSurfaceBase* surface : {named, unnamed})
        device->DestroyRenderSurface(surface);
}

// The GLES device's texture operations on Mesa: uploads of every texture kind drawn with point
// sampling and read back byte for byte, compressed blocks natively and decoded in software,
// copies, parameters, deletion and native textures.
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
constexpr int32_t kSize = 16;

// A fragment body per texture kind; the viewport is W x H pixels.
std::string ProgramText(const std::string& sampler, const std::string& body)
{
    return "#ifdef VERTEX\n#version 300 es\nin highp vec4 _glesVertex;\n"
           "void main() { gl_Position = _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\nuniform highp " +
           sampler + " _MainTex;\nout lowp vec4 fragColor;\nvoid main() { " + body + " }\n#endif\n";
}

uint8_t Channel(int32_t a, int32_t b, int32_t c)
{
    return uint8_t((a * 53 + b * 29 + c * 11 + 7) & 0xFF);
}

// The RGBA32 texel of element e, level l at (x, y).
std::vector<uint8_t> Texel(int32_t e, int32_t l, int32_t x, int32_t y)
{
    return {Channel(e, l, x), Channel(l, x, y + 3), Channel(x, y, e + 5), uint8_t(255 - Channel(y, e, l))};
}

// One element's levels, level after level.
std::vector<uint8_t> ElementData(int32_t e, int32_t width, int32_t height, int32_t mips)
{
    std::vector<uint8_t> out;
    for (int32_t l = 0; l < mips; ++l)
        for (int32_t y = 0; y < std::max(1, height >> l); ++y)
            for (int32_t x = 0; x < std::max(1, width >> l); ++x)
            {
                const std::vector<uint8_t> t = Texel(e, l, x, y);
                out.insert(out.end(), t.begin(), t.end());
            }
    return out;
}

class GlesTextureDrawTest : public testing::Test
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
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        device->SetBackBufferWithFramebuffer(framebuffer, kSize, kSize);
        device->BeginFrame();
        device->SetRasterState(device->CreateRasterState({0, 0.0f, 0.0f}));
        VertexChannelsInfo channels = {};
        channels.channels[0] = {0, 0, 0, 3};
        declaration = device->GetVertexDeclaration(channels);
        const float screen[18] = {-1, -1, 0, -1, 1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
        quad = device->CreateVertexBuffer();
        device->UpdateBuffer(quad, 0, 0, sizeof(screen), screen, 0);
    }

    void TearDown() override
    {
        if (device == nullptr)
            return;
        EXPECT_TRUE(device->GetApi().CheckErrors("textures", __FILE__, __LINE__));
        device->DeleteBuffer(quad);
        for (GpuProgram* program : programs)
            device->DestroyGpuProgram(program);
        for (CreateGpuProgramOutput& output : outputs)
            output.Release();
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
        ResetGlesCaps();
    }

    // Draws the texture over a width x height viewport with the fragment body and reads it back.
    std::vector<uint8_t> DrawAndRead(TextureID texture, const std::string& sampler, const std::string& body,
                                     int32_t width, int32_t height)
    {
        const std::string text = ProgramText(sampler, body);
        outputs.emplace_back();
        outputs.back().shaderName = "Test/Textures";
        GpuProgram* program =
            CreateGpuProgram(GetGlesCaps().programTypes[0], text.c_str(), uint32_t(text.size() + 1), outputs.back());
        EXPECT_NE(nullptr, program);
        if (program == nullptr)
            return {};
        programs.push_back(program);
        const GpuProgram* stages[kShaderStageCount] = {nullptr, program};
        const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, outputs.back().parameters};
        const uint8_t* values[kShaderStageCount] = {};
        device->SetShadersThreadable(stages, parameters, values);
        const GfxTextureBinding binding = {0, 0, texture};
        device->SetTextures(2, 1, &binding);
        device->SetViewport({0, 0, width, height});
        const float black[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
        const VertexStreamSource stream = {quad, 12};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 6, 1};
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, width, height, pixels.data()));
        return pixels;
    }

    static std::vector<uint8_t> Pixel(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y)
    {
        const uint8_t* p = pixels.data() + (size_t(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<GfxDeviceGLES> device;
    uint32_t colorBuffer = 0;
    GlesFramebuffer framebuffer = kGlesNullFramebuffer;
    VertexDeclaration* declaration = nullptr;
    GfxBuffer* quad = nullptr;
    std::vector<GpuProgram*> programs;
    std::deque<CreateGpuProgramOutput> outputs;
};
} // namespace

TEST_F(GlesTextureDrawTest, EveryTextureKindReadsBackItsTexelsExactly)
{
    // 2D with mips: level 1 (4x4) chosen by LOD.
    const TextureID flat = device->CreateTextureID();
    std::vector<uint8_t> levels = ElementData(0, 8, 8, 4);
    device->UploadTexture2D(flat, kTexDim2D, levels.data(), uint32_t(levels.size()), 8, 8, kTexFormatRGBA32, 4, 0, 0);
    std::vector<uint8_t> pixels =
        DrawAndRead(flat, "sampler2D", "fragColor = textureLod(_MainTex, gl_FragCoord.xy / 4.0, 1.0);", 4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            ASSERT_EQ(Texel(0, 1, x, y), Pixel(pixels, 4, x, y)) << "2D level 1 at " << x << "," << y;

    // Cube: 2x2 faces, each face's centre direction reads one of its four texels.
    const TextureID cube = device->CreateTextureID();
    std::vector<uint8_t> faces;
    for (int32_t face = 0; face < 6; ++face)
    {
        const std::vector<uint8_t> data = ElementData(face, 2, 2, 1);
        faces.insert(faces.end(), data.begin(), data.end());
    }
    device->UploadTextureCube(cube, faces.data(), uint32_t(faces.size()), 16, 2, kTexFormatRGBA32, 1, 0, 0);
    pixels = DrawAndRead(cube, "samplerCube",
                         "vec3 d[6] = vec3[6](vec3(1, 0.5, 0.5), vec3(-1, 0.5, 0.5), vec3(0.5, 1, 0.5), "
                         "vec3(0.5, -1, 0.5), vec3(0.5, 0.5, 1), vec3(0.5, 0.5, -1)); "
                         "fragColor = texture(_MainTex, d[int(gl_FragCoord.x)]);",
                         6, 1);
    for (int32_t face = 0; face < 6; ++face)
    {
        // The read texel of each face, from the cube map's face orientation table.
        const int32_t fx[6] = {0, 1, 1, 1, 1, 0}, fy[6] = {0, 0, 1, 0, 0, 0};
        EXPECT_EQ(Texel(face, 0, fx[face], fy[face]), Pixel(pixels, 6, face, 0)) << "face " << face;
    }

    // 3D: 2x2x2, slice 1.
    const TextureID volume = device->CreateTextureID();
    std::vector<uint8_t> slices = ElementData(0, 2, 2, 1);
    const std::vector<uint8_t> second = ElementData(1, 2, 2, 1);
    slices.insert(slices.end(), second.begin(), second.end());
    device->UploadTexture3D(volume, slices.data(), uint32_t(slices.size()), 2, 2, 2, kTexFormatRGBA32, 1, 0);
    pixels = DrawAndRead(volume, "sampler3D",
                         "fragColor = textureLod(_MainTex, vec3(gl_FragCoord.xy / 2.0, 0.75), 0.0);", 2, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(Texel(1, 0, x, y), Pixel(pixels, 2, x, y)) << "3D slice 1 at " << x << "," << y;

    // 2D array: 3 layers of 2x2, layer 2.
    const TextureID array = device->CreateTextureID();
    std::vector<uint8_t> layers;
    for (int32_t layer = 0; layer < 3; ++layer)
    {
        const std::vector<uint8_t> data = ElementData(layer, 2, 2, 1);
        layers.insert(layers.end(), data.begin(), data.end());
    }
    device->UploadTexture2DArray(array, layers.data(), uint32_t(layers.size()), 16, 2, 2, 3, kTexFormatRGBA32, 1, 0, 0);
    pixels = DrawAndRead(array, "sampler2DArray",
                         "fragColor = textureLod(_MainTex, vec3(gl_FragCoord.xy / 2.0, 2.0), 0.0);", 2, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(Texel(2, 0, x, y), Pixel(pixels, 2, x, y)) << "array layer 2 at " << x << "," << y;
}

TEST_F(GlesTextureDrawTest, CompressedBlocksOfKnownColourNativelyAndDecodedInSoftware)
{
    struct Case
    {
        const char* name;
        int32_t format;
        std::vector<uint8_t> block;
        std::vector<uint8_t> colour;
    };
    const Case cases[] = {
        // Individual mode, base colours 8/4/2 (x17), table 0, every pixel index 0 (+2).
        {"ETC2 RGB", kTexFormatETC2_RGB, {0x88, 0x44, 0x22, 0x00, 0, 0, 0, 0}, {138, 70, 36, 255}},
        // A constant-colour block: the colour as 16-bit values c x 257.
        {"ASTC 4x4",
         kTexFormatASTC_RGBA_4x4,
         {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 200, 200, 100, 100, 50, 50, 255, 255},
         {200, 100, 50, 255}},
    };
    for (const Case& c : cases)
        for (const bool native : {true, false})
        {
            SCOPED_TRACE(testing::Message() << c.name << (native ? " native" : " decoded"));
            // llvmpipe decodes both formats itself.
            const bool had = GetGraphicsCaps().supportsTextureFormat[c.format];
            ASSERT_TRUE(had);
            GetGraphicsCaps().supportsTextureFormat[c.format] = native;
            const TextureID texture = device->CreateTextureID();
            device->UploadTexture2D(texture, kTexDim2D, c.block.data(), uint32_t(c.block.size()), 4, 4, c.format, 1, 0,
                                    0);
            GetGraphicsCaps().supportsTextureFormat[c.format] = had;
            const std::vector<uint8_t> pixels = DrawAndRead(
                texture, "sampler2D", "fragColor = textureLod(_MainTex, gl_FragCoord.xy / 4.0, 0.0);", 4, 4);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    ASSERT_EQ(c.colour, Pixel(pixels, 4, x, y)) << x << "," << y;
            device->DeleteTexture(texture);
        }
}

TEST_F(GlesTextureDrawTest, CopiesBetweenFormatGroups)
{
    const std::vector<uint8_t> source = ElementData(0, 4, 4, 1);
    const std::vector<uint8_t> zeros(4 * 4 * 8, 0);
    const TextureID from = device->CreateTextureID(), to = device->CreateTextureID();
    device->UploadTexture2D(from, kTexDim2D, source.data(), uint32_t(source.size()), 4, 4, kTexFormatRGBA32, 1, 0, 0);
    device->UploadTexture2D(to, kTexDim2D, zeros.data(), 64, 4, 4, kTexFormatRGBA32, 1, 0, 0);
    // A 2x2 region from (1, 1) to (0, 2).
    device->CopyTextureRegion(from, 0, 0, 1, 1, 2, 2, to, 0, 0, 0, 2);
    const std::string fetch = "fragColor = textureLod(_MainTex, gl_FragCoord.xy / 4.0, 0.0);";
    std::vector<uint8_t> pixels = DrawAndRead(to, "sampler2D", fetch, 4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            const bool copied = x < 2 && y >= 2;
            const std::vector<uint8_t> expected = copied ? Texel(0, 0, x + 1, y - 1) : std::vector<uint8_t>(4, 0);
            EXPECT_EQ(expected, Pixel(pixels, 4, x, y)) << x << "," << y;
        }
    // Equal block sizes, other internal format (sRGB): copied.
    const TextureID srgb = device->CreateTextureID();
    device->UploadTexture2D(srgb, kTexDim2D, zeros.data(), 64, 4, 4, kTexFormatRGBA32, 1, 0, 1);
    {
        LogRecorder log;
        device->CopyTexture(from, srgb);
        EXPECT_EQ(0u, log.lines.size());
    }
    // Other block sizes: one message, nothing copied.
    const TextureID half = device->CreateTextureID();
    device->UploadTexture2D(half, kTexDim2D, zeros.data(), 128, 4, 4, kTexFormatRGBAHalf, 1, 0, 0);
    {
        LogRecorder log;
        device->CopyTexture(from, half);
        device->CopyTexture(from, 9999);
        ASSERT_EQ(2u, log.lines.size());
        EXPECT_EQ(1u, log.Count("can only copy between same texture format groups"));
        EXPECT_EQ(1u, log.Count("could not find destination GL texture object"));
    }
    pixels = DrawAndRead(half, "sampler2D", fetch, 4, 4);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), Pixel(pixels, 4, 1, 1));
}

TEST_F(GlesTextureDrawTest, ARenderTextureCopiesWhole)
{
    const TextureID target = device->CreateTextureID();
    RenderSurfaceBase* surface = device->CreateRenderColorSurface(target, 4, 4, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, surface);
    RenderTargetSetup setup = {};
    setup.color[0] = surface;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    const float red[4] = {1, 0, 0, 1};
    device->Clear(kGfxClearColor, red, 1.0f, 0);
    RenderTargetSetup back = setup;
    back.color[0] = device->GetBackBufferColorSurface();
    device->SetRenderTargets(back);

    const std::vector<uint8_t> zeros(64, 0);
    const TextureID copy = device->CreateTextureID();
    device->UploadTexture2D(copy, kTexDim2D, zeros.data(), 64, 4, 4, kTexFormatRGBA32, 1, 0, 0);
    device->CopyTexture(target, copy);
    const std::vector<uint8_t> pixels =
        DrawAndRead(copy, "sampler2D", "fragColor = textureLod(_MainTex, gl_FragCoord.xy / 4.0, 0.0);", 4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            ASSERT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Pixel(pixels, 4, x, y)) << x << "," << y;
    device->DestroyRenderSurface(surface);
}

TEST_F(GlesTextureDrawTest, DepthTexturesCompareAsTheirParametersAsk)
{
    if (!GetGlesCaps().hasShadowCompare)
        GTEST_SKIP() << "no shadow compare on this context";
    GlesApi& api = device->GetApi();
    // A shadow map (surface flag 8) compares from its creation on, a plain depth texture does not;
    // the parameters' depth-compare mode switches either (0 compare, 1 the stored depth) and 2
    // keeps what the texture does, so a command buffer that reads a shadow map's raw depth gets
    // it and the receivers drawn after it compare again in the sampler.
    for (const bool shadowMap : {true, false})
    {
        SCOPED_TRACE(shadowMap);
        const TextureID texture = device->CreateTextureID();
        RenderSurfaceBase* depth =
            device->CreateRenderDepthSurface(texture, kSize, kSize, 1, kTexDim2D, 2, shadowMap ? 0x08 : 0);
        ASSERT_NE(nullptr, depth);
        const auto compareMode = [&] {
            GLint mode = -1;
            api.BindTexture(0, uint32_t(device->GetNativeTexturePointer(texture)), kTexDim2D);
            api.gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
            return mode;
        };
        const GLint created = shadowMap ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE;
        EXPECT_EQ(created, compareMode());
        const struct
        {
            int32_t mode;
            GLint expected;
        } steps[] = {
            {2, created}, {1, GL_NONE}, {2, GL_NONE}, {0, GL_COMPARE_REF_TO_TEXTURE}, {2, GL_COMPARE_REF_TO_TEXTURE},
            {1, GL_NONE}};
        for (const auto& step : steps)
        {
            device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, 0.0f, false, 0, step.mode);
            EXPECT_EQ(step.expected, compareMode()) << "mode " << step.mode;
        }
        device->DestroyRenderSurface(depth);
    }
}

TEST_F(GlesTextureDrawTest, ParametersDeletionAndNativeTextures)
{
    GlesApi& api = device->GetApi();
    // Parameters before any upload make the GL texture; the upload finds it.
    const TextureID texture = device->CreateTextureID();
    device->SetTextureParams(texture, kTexDim2D, 2, 1, 1, 0.0f, false, 0, 2);
    const intptr_t name = device->GetNativeTexturePointer(texture);
    ASSERT_NE(0, name);
    GLint minFilter = 0;
    api.BindTexture(0, uint32_t(name), kTexDim2D);
    api.gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(GL_LINEAR, minFilter); // trilinear without mips is bilinear
    const std::vector<uint8_t> data = ElementData(0, 2, 2, 1);
    device->UploadTexture2D(texture, kTexDim2D, data.data(), uint32_t(data.size()), 2, 2, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_EQ(name, device->GetNativeTexturePointer(texture));

    // Deleting a texture bound on unit 3 clears that unit, so the name is bound for real later.
    const GfxTextureBinding onThree = {3, 0, texture};
    device->SetTextures(2, 1, &onThree);
    EXPECT_EQ(uint32_t(name), api.GetBoundTexture(3));
    device->DeleteTexture(texture);
    EXPECT_EQ(0u, api.GetBoundTexture(3));
    EXPECT_EQ(0, device->GetNativeTexturePointer(texture));
    // An identifier without a record binds nothing.
    device->SetTextures(2, 1, &onThree);
    EXPECT_EQ(0u, api.GetBoundTexture(3));

    // A native texture is the caller's: unregistering leaves it alive.
    uint32_t own = api.GenTexture();
    api.BindTexture(0, own, kTexDim2D);
    const TextureID native = device->CreateTextureID();
    device->RegisterNativeTexture(native, own, kTexDim2D);
    EXPECT_EQ(intptr_t(own), device->GetNativeTexturePointer(native));
    device->UnregisterNativeTexture(native);
    EXPECT_EQ(0, device->GetNativeTexturePointer(native));
    // Still a texture: its parameters can be read.
    GLint wrap = 0;
    api.BindTexture(0, own, kTexDim2D);
    api.gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(GL_REPEAT, wrap);
    EXPECT_TRUE(api.CheckErrors("native texture", __FILE__, __LINE__));
    api.DeleteTexture(own);

    // Mesa has no sparse textures: a 1 x 1 tile and one error, nothing else.
    LogRecorder log;
    int32_t tileWidth = 0, tileHeight = 0;
    device->CreateSparseTexture(device->CreateTextureID(), 256, 256, kTexFormatRGBA32, 1, tileWidth, tileHeight);
    EXPECT_EQ(1, tileWidth);
    EXPECT_EQ(1, tileHeight);
    EXPECT_EQ(1u, log.lines.size());

    // Refused uploads leave no texture behind.
    const TextureID refused = device->CreateTextureID();
    device->UploadTexture2D(refused, kTexDim2D, data.data(), 3, 2, 2, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_EQ(0, device->GetNativeTexturePointer(refused));
    EXPECT_EQ(2u, log.lines.size());
}

// Textures made from art the way the content builder makes them, stored and read back as the
// player loads them, uploaded to the OpenGL ES device, drawn by its quad blitter into an
// off-screen surface and read back: the PNG exactly, its ASTC twin within the codec's error.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/MesaGlesDevice.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/TextureArt.h"

namespace
{
void RegisterTextureClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
}

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.memoryManagerShutdown = false;
    options.classRegistrations = {&RegisterTextureClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

constexpr int32_t kSide = 12;    // texels: not a whole number of the larger ASTC blocks
constexpr int32_t kSurface = 48; // pixels: four per texel

// The picture, rows bottom first as textures keep them: every texel different, smooth enough
// for the block codec.
ColorRGBA32 Source(int32_t x, int32_t y)
{
    return ColorRGBA32(uint8_t(x * 20), uint8_t(255 - y * 20), uint8_t(64 + (x + y) * 6), uint8_t(255 - y * 6));
}

std::vector<uint8_t> MakePng()
{
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            const ColorRGBA32 c = Source(x, y);
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    std::vector<uint8_t> file;
    WritePNG(
        pixels.data(), kSide, kSide, kSide * 4, kTexFormatRGBA32, &file, [](void* out, const void* bytes, size_t size) {
            auto& vector = *static_cast<std::vector<uint8_t>*>(out);
            vector.insert(vector.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        });
    return file;
}

class DrawnTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!mesa.Open(kGlesLevelES3))
            GTEST_SKIP() << "no surfaceless Mesa context";
        ASSERT_NE(mesa.device, nullptr);
        device = mesa.device.get();
        surface = device->CreateRenderColorSurface(0, kSurface, kSurface, 1, 1, kTexDim2D, 0, 0);
        ASSERT_NE(nullptr, surface);
        RenderTargetSetup setup = {};
        setup.color[0] = surface;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device->SetRenderTargets(setup);
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        device->DestroyRenderSurface(surface);
        mesa.Close();
    }

    // The builder's texture for the settings, written and read back as the player reads it.
    Texture2D* BuildAndLoad(const TextureArtSettings& settings)
    {
        Texture2D* built = nullptr;
        const std::string error = MakeArtTexture(MakePng(), "art/flag.png", settings, built);
        EXPECT_EQ("", error);
        if (built == nullptr)
            return nullptr;
        const std::vector<uint8_t> stored = WriteBytes(*built);
        Object::Destroy(built);
        auto* loaded = NewObject<Texture2D>();
        EXPECT_TRUE(ReadBytes(*loaded, stored, false));
        loaded->AwakeAfterLoad(0);
        return loaded;
    }

    // Blits the texture over the surface and answers the largest channel difference from the
    // wanted picture, texel by texel at pixel centres.
    int DrawAndCompare(Texture2D& texture, const std::vector<ColorRGBA32>& wanted)
    {
        const float black[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
        GlesQuadBlitter& blitter = device->GetQuadBlitter();
        EXPECT_TRUE(blitter.Init(*device, 1, false));
        blitter.Blit(*device, texture.GetTextureID());
        std::vector<uint8_t> pixels(kSurface * kSurface * 4);
        ImageReference image(kSurface, kSurface, kSurface * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, 0, 0, kSurface, kSurface, 0, 0));
        int worst = 0;
        const int32_t step = kSurface / kSide;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
            {
                const uint8_t* got = &pixels[size_t(((y * step + step / 2) * kSurface) + x * step + step / 2) * 4];
                const ColorRGBA32 want = wanted[size_t(y * kSide + x)];
                worst = std::max({worst, std::abs(got[0] - int(want.r)), std::abs(got[1] - int(want.g)),
                                  std::abs(got[2] - int(want.b)), std::abs(got[3] - int(want.a))});
            }
        return worst;
    }

    MesaGlesDevice mesa;
    GfxDeviceGLES* device = nullptr;
    RenderSurfaceBase* surface = nullptr;
};

TEST_F(DrawnTextureTest, BuiltTexturesDrawThroughTheQuadBlitterWithTheSourcePixels)
{
    struct Case
    {
        const char* name;
        int32_t format;
        bool mipMaps;
        int worst; // the largest channel error from the source allowed
    };
    // RGBA32 is exact. The ASTC twin draws as the codec decodes it (the texture's own software
    // read, within one step of rounding), whether the device samples the blocks or the texture
    // decoded them for the upload; that is close to the source at medium quality.
    // The ASTC twin keeps its mip chain: magnified, only level 0 is sampled.
    const Case cases[] = {
        {"RGBA32", kTexFormatRGBA32, false, 0}, {"ASTC RGBA 4x4", 54, true, 16}, {"ASTC RGBA 6x6", 56, true, 32}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureArtSettings settings;
        settings.format = c.format;
        settings.mipMaps = c.mipMaps;
        settings.filter = 0;
        settings.wrap = 1;
        settings.readable = true;
        Texture2D* texture = BuildAndLoad(settings);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.format, texture->GetTextureFormat());
        EXPECT_TRUE(texture->IsUploaded());
        uint32_t name = 0;
        int32_t dimension = 0;
        EXPECT_TRUE(device->FindTextureName(texture->GetTextureID(), name, dimension));
        std::vector<ColorRGBA32> source, decoded(kSide * kSide);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                source.push_back(Source(x, y));
        ASSERT_TRUE(texture->GetPixels32(0, decoded.data(), int32_t(decoded.size())));
        EXPECT_LE(DrawAndCompare(*texture, decoded), c.worst == 0 ? 0 : 1);
        EXPECT_LE(DrawAndCompare(*texture, source), c.worst);
        Object::Destroy(texture);
    }
}

TEST_F(DrawnTextureTest, ReadPixelsCopiesTheDrawnSurfaceIntoTextures)
{
    TextureArtSettings settings;
    settings.mipMaps = false;
    settings.filter = 0;
    settings.readable = true;
    Texture2D* drawn = BuildAndLoad(settings);
    ASSERT_NE(nullptr, drawn);
    const float black[4] = {0, 0, 0, 0};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    ASSERT_TRUE(device->GetQuadBlitter().Init(*device, 1, false));
    device->GetQuadBlitter().Blit(*device, drawn->GetTextureID());

    // Each format the device converts into; one texel of the picture is four pixels wide.
    struct Case
    {
        int32_t format;
        bool alpha;
    };
    for (const Case& c : {Case{kTexFormatRGBA32, true}, Case{kTexFormatARGB32, true}, Case{kTexFormatRGB24, false}})
    {
        SCOPED_TRACE(c.format);
        Texture2D* copy = CreateTexture2D(kSurface, kSurface, c.format, false);
        ASSERT_NE(nullptr, copy);
        copy->ReadPixels(0, 0, 0, kSurface, kSurface, 0, 0, 0);
        std::vector<ColorRGBA32> pixels(kSurface * kSurface);
        ASSERT_TRUE(copy->GetPixels32(0, pixels.data(), int32_t(pixels.size())));
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
            {
                const ColorRGBA32 got = pixels[size_t((y * 4 + 2) * kSurface + x * 4 + 2)];
                ColorRGBA32 want = Source(x, y);
                if (!c.alpha)
                    want.a = 255;
                ASSERT_EQ(want, got) << x << "," << y;
            }
        Object::Destroy(copy);
    }
    // Alpha8 keeps the alpha channel alone.
    Texture2D* alpha = CreateTexture2D(kSurface, kSurface, kTexFormatAlpha8, false);
    ASSERT_NE(nullptr, alpha);
    alpha->ReadPixels(0, 0, 0, kSurface, kSurface, 0, 0, 0);
    EXPECT_EQ(Source(3, 5).a, alpha->GetTextureData()->GetData()[(5 * 4 + 2) * kSurface + 3 * 4 + 2]);
    Object::Destroy(alpha);
    Object::Destroy(drawn);
}
} // namespace

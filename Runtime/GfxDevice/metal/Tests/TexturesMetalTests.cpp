#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestFixture.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
std::string s_Console;
bool CaptureConsole(LogType, const char* format, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    s_Console += text;
    return true;
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

struct MetalTextures : MetalFixture
{
    mtl::Texture* Upload2D(int32_t format, int32_t width, int32_t height, int32_t mips,
                           const std::vector<uint8_t>& data, int32_t colorSpace = 0)
    {
        const TextureID id = device->CreateTextureID();
        device->UploadTexture2D(id, 2, data.data(), uint32_t(data.size()), width, height, format, mips, 0, colorSpace);
        last = id;
        return device->FindMetalTexture(id);
    }
    // A colour surface with known pixels: row r (from the top) of BGRA8 pixels holds (r, x, 0, 255).
    RenderSurfaceMetal* PaintedSurface(int32_t width, int32_t height, int32_t format = 0)
    {
        RenderSurfaceMetal* surface = Color(1, format, 0, 2, width, height);
        for (int32_t row = 0; row < height; ++row)
        {
            std::vector<uint8_t> pixels(size_t(width) * 4);
            for (int32_t x = 0; x < width; ++x)
            {
                pixels[size_t(x) * 4 + 0] = uint8_t(row);
                pixels[size_t(x) * 4 + 1] = uint8_t(x);
                pixels[size_t(x) * 4 + 2] = 0;
                pixels[size_t(x) * 4 + 3] = 255;
            }
            surface->texture->putBytesUntraced(pixels.data(), 0, uint32_t(row), uint32_t(width), 0, 0);
        }
        return surface;
    }
    TextureID last = 0;
};

// ---- Records ------------------------------------------------------------------------------------------

TEST(TextureRecordPoolMetal, BlocksHold255RecordsAndFreedOnesAreReused)
{
    TextureRecordPoolMetal pool;
    std::vector<TextureRecordMetal*> records;
    for (int i = 0; i < 255; ++i)
        records.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBlockCount(), 1);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    TextureRecordMetal* extra = pool.Allocate();
    EXPECT_EQ(pool.GetBlockCount(), 2);
    EXPECT_EQ(pool.GetFreeCount(), 254);

    // A record freed in the full first block is handed out again (zeroed) before the second
    // block's free ones only once the last-used block is full.
    records[17]->filter = 2;
    records[17]->texture = reinterpret_cast<mtl::Texture*>(records[3]);
    pool.Free(records[17]);
    EXPECT_EQ(pool.GetFreeCount(), 255);
    TextureRecordMetal* again = pool.Allocate(); // the second block served last and has room
    EXPECT_NE(again, records[17]);
    for (int i = 0; i < 253; ++i)
        pool.Allocate();
    TextureRecordMetal* reused = pool.Allocate();
    EXPECT_EQ(reused, records[17]);
    EXPECT_EQ(reused->texture, nullptr);
    EXPECT_EQ(reused->filter, 0);
    EXPECT_EQ(pool.GetBlockCount(), 2);

    // A pointer no block holds is ignored.
    TextureRecordMetal outside = {};
    pool.Free(&outside);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    pool.Free(extra);
    EXPECT_EQ(pool.GetFreeCount(), 1);
}

TEST_F(MetalTextures, RegisteringRetainsAndDeletingReleases)
{
    mtl::TextureDescriptor d;
    mtl::Texture* native = kit->newTextureWithDescriptor(&d);
    const TextureID id = device->CreateTextureID();
    device->RegisterNativeTexture(id, reinterpret_cast<intptr_t>(native), 2);
    EXPECT_EQ(native->retainCount(), 2);
    EXPECT_EQ(device->GetNativeTexturePointer(id), reinterpret_cast<intptr_t>(native));
    device->SetTextureName(id, "Native");
    EXPECT_EQ(native->label(), "Native");

    // Settings survive a re-registration of the identifier.
    device->SetTextureParams(id, 2, 1, 1, 0, 0.0f, true, 0, 2);
    mtl::Texture* other = kit->newTextureWithDescriptor(&d);
    device->RegisterTexture(id, other);
    EXPECT_EQ(native->retainCount(), 1);
    EXPECT_EQ(device->FindTextureRecord(id)->filter, 1);

    device->UnregisterNativeTexture(id);
    EXPECT_EQ(device->GetNativeTexturePointer(id), 0);
    EXPECT_EQ(other->retainCount(), 1);
    // Unknown identifiers change nothing.
    device->SetTextureName(id, "Gone");
    device->SetTextureParams(id, 2, 2, 0, 0, 0.0f, false, 0, 2);
    device->DeleteTexture(id);
    EXPECT_EQ(device->FindTextureRecord(id), nullptr);
    native->release();
    other->release();
}

// ---- Uploads ------------------------------------------------------------------------------------------

TEST_F(MetalTextures, RGB24BecomesRGBA8LevelByLevel)
{
    // 4x2, 3 levels: 4x2, 2x1, 1x1 of RGB.
    const std::vector<uint8_t> data = Pattern(CalculateImageMipMapSize(4, 2, kTexFormatRGB24, 3));
    mtl::Texture* texture = Upload2D(kTexFormatRGB24, 4, 2, 3, data, 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelFormat(), uint32_t(mtl::PixelFormatRGBA8Unorm_sRGB));
    EXPECT_EQ(texture->mipmapLevelCount(), 3u);
    const std::vector<std::string> writes = Lines("replaceRegion:");
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_NE(writes[0].find("(0,0,0 4x2x1) mipmapLevel:0 slice:0 bytesPerRow:16 bytesPerImage:32"), std::string::npos);
    EXPECT_NE(writes[2].find("(0,0,0 1x1x1) mipmapLevel:2 slice:0 bytesPerRow:4 bytesPerImage:4"), std::string::npos);

    size_t offset = 0;
    for (uint32_t level = 0; level < 3; ++level)
    {
        const std::vector<uint8_t>& stored = texture->levelBytes(level, 0);
        const size_t pixels = stored.size() / 4;
        for (size_t p = 0; p < pixels; ++p)
        {
            EXPECT_EQ(stored[p * 4 + 0], data[offset + p * 3 + 0]);
            EXPECT_EQ(stored[p * 4 + 1], data[offset + p * 3 + 1]);
            EXPECT_EQ(stored[p * 4 + 2], data[offset + p * 3 + 2]);
            EXPECT_EQ(stored[p * 4 + 3], 255);
        }
        offset += pixels * 3;
    }
}

TEST_F(MetalTextures, FormatsMapToTheirPixelFormats)
{
    struct Case
    {
        int32_t format;
        int32_t colorSpace;
        uint32_t pixelFormat;
    };
    const Case cases[] = {
        {kTexFormatAlpha8, 0, 1},         {kTexFormatARGB4444, 0, 42},         {kTexFormatARGB32, 1, 71},
        {kTexFormatRGBAFloat, 0, 125},    {kTexFormatRGB565, 0, 40},           {kTexFormatR16, 0, 20},
        {kTexFormatBGRA32, 1, 81},        {kTexFormatRGHalf, 0, 65},           {kTexFormatRGFloat, 0, 105},
        {kTexFormatPVRTC_RGBA2, 1, 165},  {kTexFormatEAC_RG, 0, 174},          {kTexFormatETC2_RGBA8, 1, 179},
        {kTexFormatASTC_RGB_8x8, 0, 212}, {kTexFormatASTC_RGBA_12x12, 1, 200},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> data(CalculateImageSize(16, 16, c.format), 0x40);
        mtl::Texture* texture = Upload2D(c.format, 16, 16, 1, data, c.colorSpace);
        ASSERT_NE(texture, nullptr) << c.format;
        EXPECT_EQ(texture->pixelFormat(), c.pixelFormat) << c.format;
    }
    // ARGB4444 is reordered into RGBA4444 before it is written.
    const uint8_t argb[2] = {0x34, 0x12}; // A=1 R=2 G=3 B=4
    mtl::Texture* texture = Upload2D(kTexFormatARGB4444, 1, 1, 1, std::vector<uint8_t>(argb, argb + 2));
    ASSERT_NE(texture, nullptr);
    const std::vector<uint8_t>& stored = texture->levelBytes(0, 0);
    EXPECT_EQ(stored[0] | (stored[1] << 8), 0x2341);
}

TEST_F(MetalTextures, UnsupportedETCWarnsAndBecomesRGBA8)
{
    ASSERT_FALSE(GetGraphicsCaps().supportsTextureFormat[kTexFormatETC_RGB4]);
    // One 4x4 ETC1 block in differential mode, all colours (8, 8, 8) plus table offsets.
    const std::vector<uint8_t> block = {0x42, 0x42, 0x42, 0x02, 0x00, 0x00, 0x00, 0x00};
    s_Console.clear();
    SetPrintfRedirect(&CaptureConsole);
    mtl::Texture* texture = Upload2D(kTexFormatETC_RGB4, 4, 4, 1, block);
    SetPrintfRedirect(nullptr);
    EXPECT_EQ(s_Console, "WARNING: ETC texture format is not supported, decompressing texture\n");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelFormat(), uint32_t(mtl::PixelFormatRGBA8Unorm));
    std::vector<uint8_t> expected(64);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, kTexFormatRGBA32, 4, 4, block.data(), block.size(), 4,
                                              4, expected.data()));
    EXPECT_EQ(texture->levelBytes(0, 0), expected);
    EXPECT_EQ(Lines("bytesPerRow:16 bytesPerImage:64").size(), 1u);
}

TEST_F(MetalTextures, PVRTCDropsLevelsBelowItsSmallestBlock)
{
    const uint64_t size = CalculateImageMipMapSize(512, 512, kTexFormatPVRTC_RGB4, 10);
    std::vector<uint8_t> data(size, 0x11);
    mtl::Texture* texture = Upload2D(kTexFormatPVRTC_RGB4, 512, 512, 10, data);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->mipmapLevelCount(), 7u);
    EXPECT_EQ(Lines("replaceRegion:").size(), 7u);
    // PVRTC regions carry no pitches.
    EXPECT_EQ(Lines("bytesPerRow:0 bytesPerImage:0").size(), 7u);
    EXPECT_EQ(texture->levelBytes(6, 0).size(), 32u); // 8x8 at 4 bits
    EXPECT_EQ(texture->levelBytes(6, 0)[31], 0x11);

    // On a cube the smallest usable face is 16 pixels: 6 levels, six faces each.
    mtl::ClearTrace();
    const TextureID cube = device->CreateTextureID();
    device->UploadTextureCube(cube, data.data(), uint32_t(data.size() * 6), uint32_t(0), 512, kTexFormatPVRTC_RGB4, 10,
                              0, 0);
    mtl::Texture* faces = device->FindMetalTexture(cube);
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->textureType(), uint32_t(mtl::TextureTypeCube));
    EXPECT_EQ(faces->mipmapLevelCount(), 6u);
    EXPECT_EQ(Lines("replaceRegion:").size(), 36u);
}

TEST_F(MetalTextures, CubesVolumesAndArraysWriteEverySlice)
{
    // Cube faces 1x1 RGBA32 with a 4-byte stride: face f holds value f.
    std::vector<uint8_t> faces(24);
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i] = uint8_t(i / 4);
    const TextureID cube = device->CreateTextureID();
    device->UploadTextureCube(cube, faces.data(), 24, 4, 1, kTexFormatRGBA32, 1, 0, 0);
    mtl::Texture* cubeTexture = device->FindMetalTexture(cube);
    ASSERT_NE(cubeTexture, nullptr);
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(cubeTexture->levelBytes(0, face)[0], face);

    // 3-D: 2x2x2 with 2 levels; each depth slice is written at its z.
    const std::vector<uint8_t> volume = Pattern(2 * 2 * 2 * 4 + 4);
    const TextureID volumeId = device->CreateTextureID();
    mtl::ClearTrace();
    device->UploadTexture3D(volumeId, volume.data(), uint32_t(volume.size()), 2, 2, 2, kTexFormatRGBA32, 2, 0);
    mtl::Texture* volumeTexture = device->FindMetalTexture(volumeId);
    ASSERT_NE(volumeTexture, nullptr);
    EXPECT_EQ(volumeTexture->textureType(), uint32_t(mtl::TextureType3D));
    EXPECT_EQ(Lines("replaceRegion:(0,0,1 2x2x1) mipmapLevel:0").size(), 1u);
    EXPECT_EQ(Lines("replaceRegion:(0,0,0 1x1x1) mipmapLevel:1").size(), 1u);
    EXPECT_EQ(volumeTexture->levelBytes(0, 0), std::vector<uint8_t>(volume.begin(), volume.begin() + 32));
    EXPECT_EQ(volumeTexture->levelBytes(1, 0)[0], volume[32]);

    // A 2-D array of three slices and a cube array of two cubes.
    const std::vector<uint8_t> slices = Pattern(3 * 4);
    const TextureID array = device->CreateTextureID();
    device->UploadTexture2DArray(array, slices.data(), 12, 4, 1, 1, 3, kTexFormatRGBA32, 1, 0, 0);
    mtl::Texture* arrayTexture = device->FindMetalTexture(array);
    ASSERT_NE(arrayTexture, nullptr);
    EXPECT_EQ(arrayTexture->arrayLength(), 3u);
    EXPECT_EQ(arrayTexture->levelBytes(0, 2)[0], slices[8]);

    const std::vector<uint8_t> cubes = Pattern(12 * 4);
    const TextureID cubeArray = device->CreateTextureID();
    device->UploadTextureCubeArray(cubeArray, cubes.data(), 48, 4, 1, 2, kTexFormatRGBA32, 1, 0, 0);
    mtl::Texture* cubeArrayTexture = device->FindMetalTexture(cubeArray);
    ASSERT_NE(cubeArrayTexture, nullptr);
    EXPECT_EQ(cubeArrayTexture->textureType(), uint32_t(mtl::TextureTypeCubeArray));
    EXPECT_EQ(cubeArrayTexture->arrayLength(), 2u);
    EXPECT_EQ(cubeArrayTexture->levelBytes(0, 11)[0], cubes[44]); // the last face of the second cube
}

TEST_F(MetalTextures, ReuploadingKeepsTheTextureAndReplacesItsContents)
{
    mtl::Texture* first = Upload2D(kTexFormatRGBA32, 2, 2, 1, Pattern(16, 1));
    const TextureID id = last;
    device->UploadTexture2D(id, 2, Pattern(16, 9).data(), 16, 2, 2, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_EQ(device->FindMetalTexture(id), first);
    EXPECT_EQ(first->levelBytes(0, 0), Pattern(16, 9));
    EXPECT_EQ(Lines("newTextureWithDescriptor").size(), 1u);
}

TEST_F(MetalTextures, BadUploadsDoNothing)
{
    LogRecorder log;
    const std::vector<uint8_t> data = Pattern(64);
    // Width or height 0: nothing at all, not even a message.
    EXPECT_EQ(Upload2D(kTexFormatRGBA32, 0, 4, 1, data), nullptr);
    EXPECT_EQ(Upload2D(kTexFormatRGBA32, 4, 0, 1, data), nullptr);
    EXPECT_TRUE(mtl::TraceLines().empty());
    EXPECT_TRUE(log.lines.empty());

    // Data shorter than the levels need, an unknown format, a format without a decoder.
    EXPECT_EQ(Upload2D(kTexFormatRGBA32, 8, 8, 1, data), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "needs 256"), 1u);
    EXPECT_EQ(Upload2D(kTexFormatNoStorage, 2, 2, 1, data), nullptr);
    EXPECT_EQ(Upload2D(999, 2, 2, 1, data), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "unknown texture format"), 2u);
    EXPECT_EQ(Upload2D(kTexFormatBC7, 4, 4, 1, data), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "no software decoder"), 1u);
    EXPECT_TRUE(mtl::TraceLines().empty());
    // A format Metal has no pixel format for: the device makes no texture and the identifier
    // stays unregistered.
    EXPECT_EQ(Upload2D(kTexFormatRGBFloat, 1, 1, 1, data), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "has no Metal pixel format"), 1u);
    EXPECT_EQ(device->FindTextureRecord(last), nullptr);
}

TEST_F(MetalTextures, SubUpdatesWriteLevelZeroAsGiven)
{
    mtl::Texture* texture = Upload2D(kTexFormatRGBA32, 4, 4, 3, std::vector<uint8_t>(84, 0));
    ASSERT_NE(texture, nullptr);
    mtl::ClearTrace();
    const std::vector<uint8_t> region = Pattern(2 * 2 * 4);
    // The mip-level argument does not move the write off level 0.
    device->UploadTextureSubData2D(last, region.data(), 16, 1, 1, 2, 2, 2, kTexFormatRGBA32, 0);
    EXPECT_EQ(Lines("replaceRegion:(1,2,0 2x2x1) mipmapLevel:0 withBytes bytesPerRow:8").size(), 1u);
    const std::vector<uint8_t>& stored = texture->levelBytes(0, 0);
    EXPECT_EQ(stored[(2 * 4 + 1) * 4], region[0]);
    EXPECT_EQ(stored[(3 * 4 + 2) * 4 + 3], region[15]);

    // 24-bit data reaches an RGBA8 texture converted, as the upload converted it.
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    device->UploadTextureSubData2D(last, rgb, 6, 0, 0, 0, 2, 1, kTexFormatRGB24, 0);
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 8),
              (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));

    LogRecorder log;
    mtl::ClearTrace();
    device->UploadTextureSubData2D(last, region.data(), 15, 0, 0, 0, 2, 2, kTexFormatRGBA32, 0);  // short
    device->UploadTextureSubData2D(12345, region.data(), 16, 0, 0, 0, 2, 2, kTexFormatRGBA32, 0); // unknown id
    EXPECT_TRUE(mtl::TraceLines().empty());
    EXPECT_EQ(log.Count(kLogTypeError, "needs 16"), 1u);
}

// ---- Samplers and binding --------------------------------------------------------------------------------

TEST_F(MetalTextures, EqualSettingsShareOneLabelledSampler)
{
    mtl::Texture* a = Upload2D(kTexFormatRGBA32, 1, 1, 1, Pattern(4));
    const TextureID first = last;
    Upload2D(kTexFormatRGBA32, 1, 1, 1, Pattern(4));
    const TextureID second = last;
    ASSERT_NE(a, nullptr);
    device->SetTextureParams(first, 2, 1, 0, 4, 0.5f, true, 0, 2);
    device->SetTextureParams(second, 2, 1, 0, 4, 0.0f, true, 0, 2);
    mtl::SamplerState* s1 = device->GetSamplerState(device->FindTextureRecord(first)->GetSamplerKey());
    mtl::SamplerState* s2 = device->GetSamplerState(device->FindTextureRecord(second)->GetSamplerKey());
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(device->GetSamplerCount(), 1u);
    EXPECT_EQ(s1->label(), "Sampler_flt1_wrap0");
    EXPECT_EQ(s1->values.minFilter, 1u);
    EXPECT_EQ(s1->values.mipFilter, 1u);    // nearest between levels for bilinear
    EXPECT_EQ(s1->values.sAddressMode, 2u); // repeat
    EXPECT_EQ(s1->values.maxAnisotropy, 4u);

    // The has-mipmaps bit keys another sampler with the same description.
    device->SetTextureParams(second, 2, 1, 0, 4, 0.0f, false, 0, 2);
    mtl::SamplerState* s3 = device->GetSamplerState(device->FindTextureRecord(second)->GetSamplerKey());
    EXPECT_NE(s3, s1);
    EXPECT_EQ(s3->label(), "Sampler_flt1_wrap0");

    struct Case
    {
        int32_t filter, wrap, aniso;
        uint32_t minFilter, mipFilter, address, maxAniso;
        const char* label;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 1, 0, 1, "Sampler_flt0_wrap1"},
        {2, 2, 32, 1, 2, 0, 16, "Sampler_flt2_wrap2"}, // anisotropy 32 becomes 16; wrap 2 clamps
    };
    for (const Case& c : cases)
    {
        device->SetTextureParams(first, 2, c.filter, c.wrap, c.aniso, 0.0f, true, 0, 2);
        mtl::SamplerState* s = device->GetSamplerState(device->FindTextureRecord(first)->GetSamplerKey());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->values.minFilter, c.minFilter);
        EXPECT_EQ(s->values.magFilter, c.minFilter);
        EXPECT_EQ(s->values.mipFilter, c.mipFilter);
        EXPECT_EQ(s->values.rAddressMode, c.address);
        EXPECT_EQ(s->values.tAddressMode, c.address);
        EXPECT_EQ(s->values.maxAnisotropy, c.maxAniso);
        EXPECT_EQ(s->label(), c.label);
    }
}

TEST_F(MetalTextures, SetTexturesBindsOnlyChangedSlotsUntilInvalidated)
{
    Upload2D(kTexFormatRGBA32, 1, 1, 1, Pattern(4));
    const TextureID id = last;
    const float black[4] = {0, 0, 0, 0};
    HandDrawable("Frame");
    device->BeginFrame();
    device->Clear(kGfxClearColor, black, 1.0f, 0); // opens a pass
    mtl::ClearTrace();

    const GfxTextureBinding bindings[] = {{3, 5, id}};
    device->SetTextures(2, 1, bindings);
    device->SetTextures(2, 1, bindings);
    EXPECT_EQ(Lines("setFragmentTexture:MTLTexture").size(), 1u);
    EXPECT_EQ(Lines("atIndex:3").size(), 1u);
    EXPECT_EQ(Lines("setFragmentSamplerState:MTLSamplerState\"Sampler_flt0_wrap0\" atIndex:5").size(), 1u);

    device->SetTextures(1, 1, bindings);
    EXPECT_EQ(Lines("setVertexTexture:").size(), 1u);
    EXPECT_EQ(Lines("setVertexSamplerState:").size(), 1u);

    device->InvalidateState();
    device->SetTextures(2, 1, bindings);
    EXPECT_EQ(Lines("setFragmentTexture:").size(), 2u);

    // An unknown identifier binds nothing and keeps the slot's binding.
    const GfxTextureBinding unknown[] = {{3, 5, 4242}, {40, 0, id}, {-1, 0, id}};
    device->SetTextures(2, 3, unknown);
    EXPECT_EQ(Lines("setFragmentTexture:").size(), 2u);
    // Stage 0 binds on the compute encoder, which is not open: nothing.
    device->SetTextures(0, 1, bindings);
    EXPECT_EQ(Lines("setTexture:").size(), 0u);
    device->PresentFrameOnDevice();
}

// ---- Read-back ----------------------------------------------------------------------------------------------

TEST_F(MetalTextures, ReadbackImageReadsTheBottomRowsAndFlipsThem)
{
    RenderSurfaceMetal* target = PaintedSurface(100, 80);
    device->SetRenderTargets(Setup(target, nullptr));
    const float black[4] = {0, 0, 0, 0};
    // The kit records the pass's clear without painting, so the texture keeps its rows.
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    ASSERT_TRUE(device->IsPassActive());
    mtl::ClearTrace();

    Image image(100, 50, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 100, 50, 0, 0));
    EXPECT_EQ(Lines("getBytes:bytesPerRow:400 fromRegion:(0,30 100x50)").size(), 1u);
    // The frame's commands were committed and waited for before reading.
    const std::vector<std::string> trace = mtl::TraceLines();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_NE(trace[0].find("endEncoding"), std::string::npos);
    EXPECT_NE(trace[1].find(" commit"), std::string::npos);
    // Image row 0 is the bottom row: texture row 79. Pixels are BGRA in the texture.
    for (int32_t row : {0, 49})
    {
        const uint8_t* pixel = image.GetRowPtr(row) + 7 * 4;
        EXPECT_EQ(pixel[0], 0);                 // red from the texture's third byte
        EXPECT_EQ(pixel[1], 7);                 // green: the column
        EXPECT_EQ(pixel[2], uint8_t(79 - row)); // blue: the texture row
        EXPECT_EQ(pixel[3], 255);
    }
    EXPECT_FALSE(device->IsPassActive());
    EXPECT_NE(device->GetCurrentCommandBuffer(), nullptr);
    // The next pass on the target loads what was rendered.
    mtl::ClearTrace();
    device->Clear(kGfxClearDepth, black, 1.0f, 0);
    EXPECT_EQ(Lines("load/store").size(), 1u);
    device->SetRenderTargets(Setup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    Destroy(target);
}

TEST_F(MetalTextures, CaptureScreenshotReadsTheBackBufferAsRGBA)
{
    HandDrawable("Screen");
    device->BeginFrame();
    auto* back = static_cast<RenderSurfaceMetal*>(device->GetBackBufferColorSurface());
    ASSERT_NE(back->texture, nullptr);
    const uint8_t bgra[4] = {10, 20, 30, 255};
    back->texture->putBytesUntraced(bgra, 5, 31, 1, 0, 0); // the bottom row
    std::vector<uint8_t> rgba(8 * 2 * 4, 0);
    ASSERT_TRUE(device->CaptureScreenshot(4, 0, 8, 2, rgba.data()));
    // Destination row 0 is the bottom row; column 1 is texture column 5.
    EXPECT_EQ(rgba[4 + 0], 30);
    EXPECT_EQ(rgba[4 + 1], 20);
    EXPECT_EQ(rgba[4 + 2], 10);
    EXPECT_EQ(rgba[4 + 3], 255);
    EXPECT_NE(device->GetCurrentCommandBuffer(), nullptr);

    // A region outside the target reads nothing.
    LogRecorder log;
    EXPECT_FALSE(device->CaptureScreenshot(60, 0, 8, 2, rgba.data()));
    EXPECT_EQ(log.Count(kLogTypeError, "outside"), 1u);
    device->PresentFrameOnDevice();
}

TEST_F(MetalTextures, GrabCopiesSameFormatsAndConvertsOthersThroughHalfFloats)
{
    RenderSurfaceMetal* source = PaintedSurface(16, 8, 7); // RGBA8 (render format 7)
    RenderSurfaceMetal* sameFormat = Color(1, 7, 0, 2, 4, 4);
    RenderSurfaceMetal* halfFloat = Color(1, 2, 0, 2, 4, 4); // RGBA16 float
    const float black[4] = {0, 0, 0, 0};

    // Without an open pass nothing happens.
    mtl::ClearTrace();
    device->GrabIntoRenderTexture(sameFormat, 0, 0, 4, 4);
    EXPECT_TRUE(Lines("copyFromTexture").empty());

    device->SetRenderTargets(Setup(source, nullptr));
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    mtl::ClearTrace();
    device->GrabIntoRenderTexture(sameFormat, 2, 1, 4, 4);
    EXPECT_EQ(Lines("sourceOrigin:(2,3,0) sourceSize:(4,4,1)").size(), 1u);
    EXPECT_FALSE(device->IsPassActive());
    std::vector<uint8_t> pixel(4);
    sameFormat->texture->getBytesUntraced(pixel.data(), 0, 0, 1, 0, 0);
    EXPECT_EQ(pixel[0], 3); // texture row 3 (bottom-based y 1 of a 4-high region in 8 rows)
    EXPECT_EQ(pixel[1], 2);

    device->Clear(kGfxClearColor, black, 1.0f, 0);
    mtl::ClearTrace();
    device->GrabIntoRenderTexture(halfFloat, 2, 1, 4, 4);
    EXPECT_EQ(Lines("getBytes:bytesPerRow:16 fromRegion:(2,3 4x4)").size(), 1u);
    EXPECT_EQ(Lines("replaceRegion:(0,0,0 4x4x1) mipmapLevel:0 slice:0 bytesPerRow:32 bytesPerImage:128").size(), 1u);
    std::vector<uint8_t> half(8);
    halfFloat->texture->getBytesUntraced(half.data(), 1, 0, 1, 0, 0);
    // Red 3/255 and green 3/255 (column 3) as halves; alpha 1.0 is 0x3C00.
    EXPECT_EQ(half[6] | (half[7] << 8), 0x3C00);
    EXPECT_NE(half[0] | (half[1] << 8), 0);
    EXPECT_NE(device->GetCurrentCommandBuffer(), nullptr);

    device->SetRenderTargets(Setup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    Destroy(source);
    Destroy(sameFormat);
    Destroy(halfFloat);
}

// ---- The plug-in interface ---------------------------------------------------------------------------------

TEST_F(MetalTextures, ThePluginTableAnswersTheRealDevicesObjects)
{
    // The registry exists once the static initialisers ran (start-up does it; this program runs
    // them here), and the table is published among them.
    StaticInitCleanupRegistry::ExecuteInitializations();
    const auto* published = static_cast<const MetalPluginInterface*>(
        GetPluginInterfaceRegistry()->LookupInterface(kMetalPluginInterfaceGUID));
    ASSERT_EQ(published, &GetMetalPluginInterface());
    const MetalPluginInterface& table = GetMetalPluginInterface();

    ASSERT_NE(table.MetalBundle(), nullptr);
    EXPECT_NE(table.MetalBundle()->classNamed("MTLTextureDescriptor"), nullptr);
    // No Metal device renders yet.
    EXPECT_EQ(table.MetalDevice(), nullptr);
    EXPECT_EQ(table.CurrentCommandEncoder(), nullptr);

    SetRealGfxDevice(device);
    HandDrawable("Plugin");
    device->BeginFrame();
    EXPECT_EQ(table.MetalDevice(), kit);
    EXPECT_EQ(table.CurrentCommandBuffer(), device->GetCurrentCommandBuffer());
    EXPECT_EQ(table.CurrentCommandEncoder(), nullptr); // outside a pass
    const float black[4] = {0, 0, 0, 0};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    ASSERT_NE(table.CurrentCommandEncoder(), nullptr);
    EXPECT_EQ(table.CurrentCommandEncoder(), device->GetRenderEncoder());
    table.EndCurrentCommandEncoder();
    EXPECT_FALSE(device->IsPassActive());

    RenderSurfaceMetal* color = Color(4);
    RenderSurfaceMetal* depth = Depth(1, 2);
    EXPECT_EQ(table.TextureFromRenderSurface(color), color->texture);
    EXPECT_EQ(table.ResolvedTextureFromRenderSurface(color), color->secondTexture);
    EXPECT_NE(table.ResolvedTextureFromRenderSurface(color), nullptr);
    EXPECT_EQ(table.StencilTextureFromRenderSurface(color), nullptr);
    EXPECT_EQ(table.ResolvedTextureFromRenderSurface(depth), nullptr);
    EXPECT_EQ(table.StencilTextureFromRenderSurface(depth), depth->secondTexture);
    EXPECT_EQ(table.RenderSurfaceFromHandle(nullptr), nullptr);
    SetRealGfxDevice(nullptr);
    Destroy(color);
    Destroy(depth);
    device->PresentFrameOnDevice();
}
} // namespace

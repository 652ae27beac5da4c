#include "Runtime/Textures/BuiltinTextures.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
class BuiltinTexturesTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        InitializeBuiltinShaderParamNames();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureSize = 4096;
        caps.npotSupport = 2;
    }
    void TearDown() override
    {
        DestroyBuiltinTextures();
        GetGraphicsCaps().ResetToDefaults();
        TextureDeviceTest::TearDown();
    }
    static const SharedTextureData* DataOf(const char* name)
    {
        Texture* texture = builtintex::FindBuiltinTexture(name);
        return texture != nullptr ? texture->GetTextureData() : nullptr;
    }
    static std::vector<uint8_t> BytesOf(const char* name)
    {
        const SharedTextureData* data = DataOf(name);
        if (data == nullptr)
            return {};
        const uint64_t size = CalculateImageSize(data->GetWidth(), data->GetHeight(), data->GetFormat());
        return std::vector<uint8_t>(data->GetData(), data->GetData() + size);
    }
    TextureID BoundTo(const char* property)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTextureParam(property, index));
        return device.GetBuiltinParamValues().textures[index].textureID;
    }
};

TEST_F(BuiltinTexturesTest, NamesSizesAndPixels)
{
    CreateBuiltinTextures();
    struct Case
    {
        const char* name;
        int32_t width, height, format;
        std::vector<uint8_t> firstPixel;
    };
    const Case cases[] = {
        {"QuellinNormalMap", 4, 4, kTexFormatRGBA32, {127, 127, 255, 127}},
        {"QuellinWhite", 4, 4, kTexFormatRGBA32, {255, 255, 255, 255}},
        {"QuellinBlack", 4, 4, kTexFormatRGBA32, {0, 0, 0, 0}},
        {"QuellinRed", 4, 4, kTexFormatRGBA32, {255, 0, 0, 0}},
        {"QuellinGrey", 4, 4, kTexFormatRGBA32, {127, 127, 127, 127}},
        {"QuellinGrayscaleRamp", 256, 2, kTexFormatRGBA32, {0, 0, 0, 0}},
        {"QuellinHalo", 64, 64, kTexFormatAlpha8, {0}},
        {"QuellinDefault2D", 16, 16, kTexFormatRGBA32, {128, 128, 128, 128}},
        {"QuellinBlackCube", 1, 1, kTexFormatRGBA32, {0, 0, 0, 0}},
        {"QuellinDefaultCube", 1, 1, kTexFormatRGBA32, {128, 128, 128, 128}},
        {"QuellinDitherMask2D", 4, 64, kTexFormatAlpha8, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SharedTextureData* data = DataOf(c.name);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetWidth(), c.width);
        EXPECT_EQ(data->GetHeight(), c.height);
        EXPECT_EQ(data->GetFormat(), c.format);
        EXPECT_EQ(std::vector<uint8_t>(data->GetData(), data->GetData() + c.firstPixel.size()), c.firstPixel);
    }
    EXPECT_EQ(BytesOf("QuellinGrayscaleRamp")[4 * 200], 200);
    EXPECT_EQ(BytesOf("QuellinHalo")[32 * 64 + 32], 255);
    EXPECT_TRUE(builtintex::GetBlackCubeTexture()->GetTextureData()->GetImageCount() == 6);
    EXPECT_GT(builtintex::GetWhiteTexture()->CountMipmaps(), 0);
    EXPECT_GT(static_cast<Texture2D*>(builtintex::FindBuiltinTexture("QuellinRed"))->CountMipmaps(), 1);

    // Dither levels: block L has 0..7 then 9..16 bytes set.
    const std::vector<uint8_t> mask = BytesOf("QuellinDitherMask2D");
    const int expected[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int block = 0; block < 16; ++block)
    {
        int set = 0;
        for (int j = 0; j < 16; ++j)
            set += mask[size_t(block) * 16 + j] == 255;
        EXPECT_EQ(set, expected[block]) << block;
    }

    EXPECT_EQ(BoundTo("white"), builtintex::GetWhiteTexture()->GetTextureID());
    EXPECT_EQ(BoundTo("quellin_SpecCube0"), builtintex::GetBlackCubeTextureID());
    EXPECT_EQ(builtintex::GetDefaultTexEnvForDimension(1).textureID, 0u);
    EXPECT_EQ(builtintex::GetDefaultTextureIDForDimension(1), builtintex::GetDefaultTextureIDForDimension(kTexDim2D));
    EXPECT_NE(builtintex::GetDefaultTextureIDForDimension(kTexDimCube), 0u);
}

TEST_F(BuiltinTexturesTest, CurvesAreAlphaWithoutSixteenBitSupportAndVolumesNeedTheirCapability)
{
    GetGraphicsCaps().supportsTextureFormat[kTexFormatR16] = false;
    GetGraphicsCaps().supports3DTextures = false;
    CreateBuiltinTextures();
    EXPECT_EQ(DataOf("QuellinAttenuation")->GetFormat(), kTexFormatAlpha8);
    EXPECT_EQ(DataOf("QuellinNHxRoughness")->GetFormat(), kTexFormatAlpha8);
    const std::vector<uint8_t> eight = BytesOf("QuellinAttenuation");
    EXPECT_EQ(eight[0], 255);
    EXPECT_EQ(eight[512], uint8_t(1.0f / 13.5f * 255 + 0.5f));
    EXPECT_EQ(builtintex::FindBuiltinTexture("QuellinDefault3D"), nullptr);
    EXPECT_EQ(BoundTo("_DitherMaskLOD"), 0u);
    EXPECT_EQ(builtintex::GetDefaultTextureIDForDimension(kTexDim3D), 0u);
    const std::vector<uint8_t> nhx8 = BytesOf("QuellinNHxRoughness");
    DestroyBuiltinTextures();

    GetGraphicsCaps().supportsTextureFormat[kTexFormatR16] = true;
    GetGraphicsCaps().supports3DTextures = true;
    CreateBuiltinTextures();
    EXPECT_EQ(DataOf("QuellinAttenuation")->GetFormat(), kTexFormatR16);
    const std::vector<uint8_t> sixteen = BytesOf("QuellinAttenuation");
    uint16_t half;
    std::memcpy(&half, &sixteen[1024], 2);
    EXPECT_EQ(half, uint16_t(1.0f / 13.5f * 65535 + 0.5f));
    // The 8-bit and 16-bit lookups carry the same curve.
    const std::vector<uint8_t> nhx = BytesOf("QuellinNHxRoughness");
    for (size_t pixel : {size_t(10 * 256 + 200), size_t(40 * 256 + 255), size_t(63 * 256 + 3)})
    {
        uint16_t value;
        std::memcpy(&value, &nhx[2 * pixel], 2);
        EXPECT_NEAR(value / 65535.0f, nhx8[pixel] / 255.0f, 0.5f / 255.0f + 1e-4f) << pixel;
    }
    ASSERT_NE(builtintex::FindBuiltinTexture("QuellinDefault3D"), nullptr);
    EXPECT_NE(BoundTo("_DitherMaskLOD"), 0u);
}

TEST_F(BuiltinTexturesTest, RandomRotationIsTheSameInEveryRun)
{
    CreateBuiltinTextures();
    const std::vector<uint8_t> first = BytesOf("QuellinRandomRotation");
    ASSERT_EQ(first.size(), 16u * 16 * 4);
    DestroyBuiltinTextures();
    CreateBuiltinTextures();
    EXPECT_EQ(BytesOf("QuellinRandomRotation"), first);
    // Alpha repeats red, and the pixels are not all alike.
    EXPECT_EQ(first[3], first[0]);
    EXPECT_NE(std::vector<uint8_t>(first.begin(), first.begin() + 4),
              std::vector<uint8_t>(first.end() - 4, first.end()));
}
// The engine's graphics start-up makes them, uploaded and bound, before any data loads with
// graphics; the shut-down destroys them before the remaining objects go.
TEST_F(BuiltinTexturesTest, TheGraphicsStartUpMakesThemAndTheShutDownDestroysThem)
{
    ASSERT_EQ(builtintex::GetWhiteTexture(), nullptr);
    GetGlobalCallbacks().initializedEngineGraphics.Invoke();
    Texture2D* white = builtintex::GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_TRUE(white->IsUploaded());
    EXPECT_EQ(BoundTo("white"), white->GetTextureID());
    const int32_t instanceID = white->GetInstanceID();
    GetGlobalCallbacks().beforeDestroyRemainingObjects.Invoke();
    EXPECT_EQ(builtintex::GetWhiteTexture(), nullptr);
    EXPECT_EQ(Object::IDToPointer(instanceID), nullptr);
}
} // namespace

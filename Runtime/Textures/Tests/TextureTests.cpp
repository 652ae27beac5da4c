#include "Runtime/Textures/Texture.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
bool Linear()
{
    return true;
}

class TextureTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        texture = NewObject<TestTexture>();
    }
    void TearDown() override
    {
        Object::Destroy(texture);
        GetGraphicsCaps().ResetToDefaults();
        Texture::SetAnisoFilteringMode(1);
        Texture::SetGlobalAnisoLimits(1, 16);
        TextureDeviceTest::TearDown();
    }

    TestTexture* texture = nullptr;
};

TEST_F(TextureTest, ConstructionTakesAnIdentifierAndDestructionGivesItBack)
{
    TestTexture* other = NewObject<TestTexture>();
    EXPECT_NE(texture->GetTextureID(), 0u);
    EXPECT_NE(other->GetTextureID(), texture->GetTextureID());
    EXPECT_EQ(texture->GetSettings(), GLTextureSettings());
    EXPECT_EQ(texture->GetTexelSizeX(), 1.0f);
    EXPECT_EQ(texture->CountMipmaps(), 1);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_TRUE(texture->GetClassQueryFlag());
    EXPECT_EQ(texture->GetDepthCompareMode(), 2);

    const TextureID id = other->GetTextureID();
    TextureIdRegistry::Insert(id, other);
    TextureIdRegistry::Insert(id, texture); // the first owner stays
    EXPECT_EQ(TextureIdRegistry::Find(id), other);
    Object::Destroy(other);
    EXPECT_EQ(TextureIdRegistry::Find(id), nullptr);
}

TEST_F(TextureTest, SettersApplyOnlyChangedValues)
{
    texture->SetFilterMode(kTexFilterBilinear);
    texture->SetWrapMode(kTexWrapRepeat);
    texture->SetAnisoLevel(1);
    texture->SetMipMapBias(0.0f);
    EXPECT_TRUE(device.params.empty());

    texture->SetMipCount(7);
    texture->SetFilterMode(kTexFilterTrilinear);
    texture->SetWrapMode(kTexWrapClamp);
    texture->SetMipMapBias(-0.5f);
    ASSERT_EQ(device.params.size(), 3u);
    const RecordingTextureDevice::Params& last = device.params.back();
    EXPECT_EQ(last.texture, texture->GetTextureID());
    EXPECT_EQ(last.dimension, kTexDim2D);
    EXPECT_EQ(last.filter, kTexFilterTrilinear);
    EXPECT_EQ(last.wrap, kTexWrapClamp);
    EXPECT_EQ(last.mipBias, -0.5f);
    EXPECT_TRUE(last.hasMips);
}

TEST_F(TextureTest, AnisotropyFollowsTheFilterModeAndTheProcessWideLimits)
{
    struct Case
    {
        int32_t filter, aniso, mode, userMin, userMax, expected;
    };
    const Case cases[] = {
        {kTexFilterNearest, 8, 1, 1, 16, 1}, // point filtering never filters anisotropically
        {kTexFilterBilinear, 0, 1, 1, 16, 1},  {kTexFilterBilinear, 4, 1, 1, 16, 4},
        {kTexFilterBilinear, 4, 1, 6, 16, 6},  {kTexFilterBilinear, 12, 1, 1, 8, 8},
        {kTexFilterBilinear, 1, 2, 1, 16, 9},  {kTexFilterBilinear, 12, 2, 1, 4, 12},
        {kTexFilterTrilinear, 8, 0, 1, 16, 1},
    };
    for (const Case& c : cases)
    {
        Texture::SetAnisoFilteringMode(c.mode);
        Texture::SetGlobalAnisoLimits(c.userMin, c.userMax);
        texture->GetSettings().m_FilterMode = c.filter;
        texture->GetSettings().m_Aniso = c.aniso;
        texture->ApplySettings();
        EXPECT_EQ(device.params.back().aniso, c.expected) << c.filter << " " << c.aniso << " mode " << c.mode;
    }
}

TEST_F(TextureTest, NonPowerOfTwoTexturesAreClampedOnDevicesThatCannotRepeatThem)
{
    texture->width = 100;
    GetGraphicsCaps().npotSupport = 1;
    texture->ApplySettings();
    EXPECT_EQ(device.params.back().wrap, kTexWrapClamp);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, kTexWrapRepeat);
    GetGraphicsCaps().npotSupport = 2;
    texture->ApplySettings();
    EXPECT_EQ(device.params.back().wrap, kTexWrapRepeat);
    texture->width = 64;
    GetGraphicsCaps().npotSupport = 0;
    texture->ApplySettings();
    EXPECT_EQ(device.params.back().wrap, kTexWrapRepeat);
}

TEST_F(TextureTest, ColourSpaceReachesTheDeviceOnlyInLinearProjects)
{
    texture->SetColorSpace(1);
    EXPECT_EQ(device.params.back().colorSpace, 0);
    SetActiveColorSpaceIsLinearFunction(&Linear);
    texture->ApplySettings();
    EXPECT_EQ(device.params.back().colorSpace, 1);
}

TEST_F(TextureTest, AnisotropyLimitsOutOfRangeAreReportedAndKept)
{
    LogRecorder log;
    Texture::SetGlobalAnisoLimits(0, 20);
    EXPECT_EQ(log.Count(kLogTypeError, "gUserMinAniso < 1"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "gUserMaxAniso > 16"), 1u);
    int32_t minimum, maximum;
    Texture::GetGlobalAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 20);
}

TEST_F(TextureTest, ConsistencyClampsTheModes)
{
    texture->GetSettings().m_FilterMode = 7;
    texture->GetSettings().m_WrapMode = -3;
    texture->CheckConsistency();
    EXPECT_EQ(texture->GetSettings().m_FilterMode, kTexFilterTrilinear);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, kTexWrapRepeat);
    texture->SetUsageMode(4);
    texture->ResetToDefaults();
    EXPECT_EQ(texture->GetUsageMode(), 0);
}

TEST_F(TextureTest, ShaderTextureInfoFillsASheetsTextureProperty)
{
    texture->width = 128;
    texture->height = 32;
    texture->SetTexelSize(1.0f / 128, 1.0f / 32);
    ShaderTextureInfo info;
    texture->GetShaderTextureInfo(info);
    ShaderPropertySheet sheet(kMemShader);
    const FastPropertyName name("_TestTextureInfo");
    sheet.SetTexture(name, &info);
    const int32_t index = sheet.FindProperty(name, ShaderPropertySheet::kTextureType);
    EXPECT_EQ(sheet.GetTextureRecord(index).textureID, static_cast<int32_t>(texture->GetTextureID()));
    EXPECT_EQ(sheet.GetTextureRecord(index).dimension, kTexDim2D);
    const int32_t texel = sheet.GetTextureAuxVectorIndex(index, ShaderPropertySheet::kAuxTexelSize);
    EXPECT_EQ(sheet.GetVector(texel), Vector4f(1.0f / 128, 1.0f / 32, 128, 32));
}

TEST_F(TextureTest, StoredFormKeepsTheNameThenWhatEachClassAdds)
{
    texture->SetName("Hull");
    texture->GetSettings().m_FilterMode = 2;
    texture->GetSettings().m_Aniso = 4;
    texture->GetSettings().m_MipBias = -1.5f;
    texture->GetSettings().m_WrapMode = 1;
    texture->SetStoredColorSpace(1);

    StoredBytes expected(false);
    expected.Str("Hull").I32(2).I32(4).F32(-1.5f).I32(1).I32(0).I32(1);
    const std::vector<uint8_t> bytes = WriteBytes(*texture);
    EXPECT_EQ(FirstDifference(bytes, expected.bytes), -1);

    TestTexture* read = NewObject<TestTexture>();
    StoredBytes swapped(true);
    swapped.Str("Hull").I32(2).I32(4).F32(-1.5f).I32(1).I32(0).I32(1);
    ASSERT_TRUE(ReadBytes(*read, swapped.bytes, true));
    EXPECT_EQ(read->GetSettings(), texture->GetSettings());
    EXPECT_STREQ(read->GetName(), "Hull");
    EXPECT_EQ(read->GetStoredColorSpace(), 1);
    ReadDamagedRecords(TypeOf<TestTexture>(), bytes, TreeOf(*texture));
    Object::Destroy(read);
}

TEST_F(TextureTest, UploadSkipsLevelsForTheMasterLimitButNeverBelowEightPixels)
{
    GetGraphicsCaps().maxTextureSize = 4096;
    std::vector<uint8_t> pixels(CalculateImageMipMapSize(16, 16, kTexFormatRGBA32, 5));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i);

    Texture2DUploadRecord record;
    record.texture = 99;
    record.data = pixels.data();
    record.dataSize = pixels.size();
    record.width = record.height = 16;
    record.mipCount = 5;
    record.format = kTexFormatRGBA32;
    record.masterTextureLimit = 2;
    EXPECT_TRUE(UploadTexture2DData(record));
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 8);
    EXPECT_EQ(device.uploads[0].mipCount, 4);
    EXPECT_EQ(device.uploads[0].bytes.size(), pixels.size() - 16 * 16 * 4);
    EXPECT_EQ(device.uploads[0].bytes[0], pixels[16 * 16 * 4]);

    // An 8x8 texture keeps its top level.
    record.width = record.height = 8;
    record.mipCount = 4;
    record.dataSize = CalculateImageMipMapSize(8, 8, kTexFormatRGBA32, 4);
    UploadTexture2DData(record);
    EXPECT_EQ(device.uploads[1].width, 8);
    EXPECT_EQ(device.uploads[1].mipCount, 4);
}

TEST_F(TextureTest, TexturesTooLargeForTheDeviceDropLevelsOrBecomeAPlaceholder)
{
    GetGraphicsCaps().maxTextureSize = 2048;
    std::vector<uint8_t> pixels(CalculateImageMipMapSize(4096, 4096, kTexFormatAlpha8, 2));
    Texture2DUploadRecord record;
    record.texture = 5;
    record.data = pixels.data();
    record.dataSize = CalculateImageSize(4096, 4096, kTexFormatAlpha8);
    record.width = record.height = 4096;
    record.mipCount = 1;
    record.format = kTexFormatAlpha8;
    UploadTexture2DData(record);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 1);
    EXPECT_EQ(device.uploads[0].format, kTexFormatARGB32);
    EXPECT_EQ(device.uploads[0].bytes, (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));

    // With a second level that fits, that level is the upload.
    record.mipCount = 2;
    record.dataSize = pixels.size();
    UploadTexture2DData(record);
    EXPECT_EQ(device.uploads[1].width, 2048);
    EXPECT_EQ(device.uploads[1].mipCount, 1);
    EXPECT_EQ(device.uploads[1].bytes.size(), 2048u * 2048u);

    // Data shorter than the levels it skips is not read past.
    record.masterTextureLimit = 0;
    record.dataSize = 100;
    UploadTexture2DData(record);
    EXPECT_EQ(device.uploads[2].width, 1);
}

TEST(SharedTextureData, AllocationFlagsChooseSizeAndFill)
{
    struct Case
    {
        int32_t format;
        uint32_t flags;
        size_t expectedSize;
        bool filled;
    };
    const int32_t imageSize = static_cast<int32_t>(CalculateImageMipMapSize(8, 8, kTexFormatRGBA32, 4));
    const Case cases[] = {
        {kTexFormatRGBA32, kTextureDataAllocateAndFill, size_t(imageSize) * 6 + 4, true},
        {kTexFormatRGBA32, kTextureDataAllocate, size_t(imageSize) * 6 + 4, false},
        {kTexFormatRGBA32, kTextureDataNoAllocation, 0, false},
        {kTexFormatDXT5, kTextureDataAllocateAndFill, size_t(imageSize) * 6, true}, // no slack when compressed
    };
    for (const Case& c : cases)
    {
        SharedTextureData* data = new (LabeledNew(sizeof(SharedTextureData), kMemTexture, 16, __FILE__, __LINE__))
            SharedTextureData(kMemTexture, 8, 8, c.format, imageSize, 6, 4, c.flags);
        EXPECT_EQ(data->GetDataSize(), c.expectedSize);
        if (c.filled)
        {
            size_t notFilled = 0;
            for (size_t i = 0; i < data->GetDataSize(); ++i)
                notFilled += data->GetData()[i] != 0xCD;
            EXPECT_EQ(notFilled, 0u);
        }
        if (c.expectedSize != 0)
        {
            EXPECT_EQ(data->GetLevelData(1, 0), data->GetData() + imageSize);
            const uint64_t levelOffset = CalculateImageMipMapSize(8, 8, c.format, 2);
            EXPECT_EQ(data->GetLevelData(0, 2), data->GetData() + levelOffset);
        }
        EXPECT_EQ(data->GetLevelData(6, 0), nullptr);
        EXPECT_EQ(data->GetLevelData(0, 4), nullptr);
        // A second holder keeps the block alive after the first lets go.
        data->AddRef();
        data->Release(kMemTexture);
        EXPECT_EQ(data->GetRefCount(), 1);
        data->Release(kMemTexture);
    }
}

TEST(SharedTextureData, DamagedSizesAllocateNothing)
{
    LogRecorder log;
    SharedTextureData* data = new (LabeledNew(sizeof(SharedTextureData), kMemTexture, 16, __FILE__, __LINE__))
        SharedTextureData(kMemTexture, 8, 8, kTexFormatRGBA32, 0x7FFFFFFF, 0x7FFFFFFF, 1, kTextureDataAllocateAndFill);
    EXPECT_FALSE(data->HasData());
    EXPECT_EQ(log.Count(kLogTypeError, "too large"), 1u);
    data->Release(kMemTexture);
}

TEST(TextureFormat, ImageSizes)
{
    struct Case
    {
        int32_t width, height, format;
        uint64_t size;
    };
    const Case cases[] = {
        {5, 5, kTexFormatDXT1, 32},
        {1, 1, kTexFormatDXT5, 16},
        {1, 1, kTexFormatPVRTC_RGB2, 32},
        {1, 1, kTexFormatPVRTC_RGBA4, 32},
        {2, 2, kTexFormatETC2_RGBA8, 16},
        {6, 6, kTexFormatETC_RGB4, 18},
        {17, 17, kTexFormatASTC_RGB_8x8, 144},
        {4, 4, kTexFormatDXT1Crunched, 0},
        {3, 2, kTexFormatRGB24, 18},
        {0, 8, kTexFormatRGBA32, 0},
        {-4, 8, kTexFormatRGBA32, 0},
        {4, 4, 999, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.size)
            << c.width << "x" << c.height << " format " << c.format;
    EXPECT_EQ(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 3), 84u);
    EXPECT_EQ(CalculateMipMapCount(1024, 1, 1), 11);
    EXPECT_EQ(CalculateMipMapCount(256, 64, 1), 9);
    EXPECT_EQ(CalculateMipMapCount(100, 1, 1), 7);
    EXPECT_EQ(CalculateMipMapCount(0, 0, 0), 0);
    EXPECT_FALSE(TextureFormatIsValid(28));
    EXPECT_FALSE(TextureFormatIsValid(40));
    EXPECT_TRUE(TextureFormatIsValid(61));
    EXPECT_EQ(GetTextureFormatPaddingBytes(kTexFormatRGBAFloat), 16);
    EXPECT_EQ(GetTextureFormatPaddingBytes(kTexFormatBC7), 0);
}
} // namespace

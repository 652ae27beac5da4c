#include "Runtime/Textures/Texture2D.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Textures/Codecs/Tests/CodecTestSupport.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// The bytes of a blob, then alignment.
StoredBytes& Blob(StoredBytes& record, const std::vector<uint8_t>& data)
{
    record.bytes.insert(record.bytes.end(), data.begin(), data.end());
    return record.Align();
}

class Texture2DTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        GetGraphicsCaps().npotSupport = 2;
        ClearLogOnceSet();
    }
    void TearDown() override
    {
        for (Texture2D* texture : made)
            Object::Destroy(texture);
        GetGraphicsCaps().ResetToDefaults();
        TextureDeviceTest::TearDown();
    }
    Texture2D* Make()
    {
        Texture2D* texture = NewObject<Texture2D>();
        texture->ResetToDefaults();
        made.push_back(texture);
        return texture;
    }
    Texture2D* Made(int32_t width, int32_t height, int32_t format, bool mipMaps)
    {
        Texture2D* texture = CreateTexture2D(width, height, format, mipMaps);
        if (texture != nullptr)
            made.push_back(texture);
        return texture;
    }

    std::vector<Texture2D*> made;
};

TEST_F(Texture2DTest, InitTextureChecksSizesAndPicksDeviceSizesByTheCapabilities)
{
    struct Case
    {
        int32_t npot, width, height, format;
        uint32_t flags;
        int32_t mipCount;
        bool ok;
        int32_t deviceWidth, deviceHeight, mips;
    };
    const Case cases[] = {
        {2, 16385, 4, kTexFormatRGBA32, 0, -1, false, 0, 0, 0},
        {2, -1, 4, kTexFormatRGBA32, 0, -1, false, 0, 0, 0},
        {2, 16384, 1, kTexFormatRGBA32, 0, -1, true, 16384, 1, 1},
        {2, 100, 60, kTexFormatRGBA32, kTextureCreateMipMaps, -1, true, 100, 60, 7},
        {1, 100, 60, kTexFormatRGBA32, kTextureCreateMipMaps, -1, true, 128, 64, 8},
        {1, 100, 60, kTexFormatRGBA32, 0, -1, true, 100, 60, 1},
        {0, 100, 60, kTexFormatRGBA32, 0, -1, true, 128, 64, 1},
        {2, 30, 30, kTexFormatDXT1, 0, -1, true, 32, 32, 1},
        {2, 16, 16, kTexFormatRGBA32, kTextureCreateMipMaps, 9, true, 16, 16, 1}, // more mips than the chain
        {2, 16, 16, kTexFormatRGBA32, kTextureCreateMipMaps, 3, true, 16, 16, 3},
        {2, 16, 16, 99, 0, -1, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " npot " << c.npot);
        GetGraphicsCaps().npotSupport = c.npot;
        Texture2D* texture = Make();
        LogRecorder log;
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.format, c.flags, 1, c.mipCount, 0), c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(texture->GetTextureData(), nullptr);
            continue;
        }
        EXPECT_EQ(texture->GetDeviceWidth(), c.deviceWidth);
        EXPECT_EQ(texture->GetDeviceHeight(), c.deviceHeight);
        EXPECT_EQ(texture->CountMipmaps(), c.mips);
        EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    }
    LogRecorder log;
    Make()->InitTexture(16385, 4, kTexFormatRGBA32, 0, 1, -1, 0);
    EXPECT_EQ(log.Count("Texture has out of range width / height"), 1u);
}

TEST_F(Texture2DTest, ResizeDiscardsEveryPixelAndRefusesCompressedTargets)
{
    Texture2D* texture = Made(4, 4, kTexFormatRGBA32, false);
    ASSERT_NE(texture, nullptr);
    std::vector<ColorRGBAf> red(16, ColorRGBAf(1, 0, 0, 1));
    texture->SetPixels(0, 0, 4, 4, 16, red.data(), 0, 0);
    ASSERT_TRUE(texture->Resize(8, 2, kTexFormatRGB24, false));
    const SharedTextureData* data = texture->GetTextureData();
    ASSERT_NE(data, nullptr);
    for (size_t i = 0; i < 8 * 2 * 3; ++i)
        ASSERT_EQ(data->GetData()[i], 0xCD) << i;
    LogRecorder log;
    EXPECT_FALSE(texture->Resize(8, 8, kTexFormatDXT5, false));
    EXPECT_EQ(log.Count("Can't resize to a compressed texture format"), 1u);
    EXPECT_EQ(texture->GetDataWidth(), 8);
}

TEST_F(Texture2DTest, ReadableUploadsKeepTheirCopyAndApplyWithNoLongerReadableDropsIt)
{
    Texture2D* texture = Made(8, 8, kTexFormatRGBA32, true);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].texture, texture->GetTextureID());
    EXPECT_EQ(device.uploads[0].mipCount, 4);
    EXPECT_NE(texture->GetTextureData(), nullptr);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_TRUE(texture->CanReload());

    texture->Apply(true, true);
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    EXPECT_FALSE(texture->CanReload());
    EXPECT_FALSE(texture->IsReadable());
    texture->UnloadFromGfxDevice(false);
    EXPECT_TRUE(texture->IsUploaded());
    texture->UnloadFromGfxDevice(true);
    EXPECT_FALSE(texture->IsUploaded());
}

// Records the upload flags as well.
class FlagRecordingDevice : public RecordingTextureDevice
{
public:
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, uint32_t size, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t colorSpace) override
    {
        flags.push_back(uploadFlags);
        RecordingTextureDevice::UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount,
                                                uploadFlags, colorSpace);
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }
    std::vector<uint32_t> flags;
    std::vector<TextureID> deleted;
};

class Texture2DUploadTest : public Texture2DTest
{
protected:
    void SetUp() override
    {
        Texture2DTest::SetUp();
        SetGfxDevice(&flagDevice);
        SetRealGfxDevice(&flagDevice);
    }
    FlagRecordingDevice flagDevice;
};

TEST_F(Texture2DUploadTest, UploadFlagsFollowReadability)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    texture->UploadTextureData();
    EXPECT_NE(texture->GetTextureData(), nullptr);
    texture->SetIsReadable(false);
    texture->UploadTextureData();
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    ASSERT_EQ(flagDevice.flags.size(), 2u);
    EXPECT_EQ(flagDevice.flags[0], 17u);
    EXPECT_EQ(flagDevice.flags[1], 1u);
}

TEST_F(Texture2DUploadTest, NonPowerOfTwoOnARestrictedDeviceIsPaddedOrScaled)
{
    GetGraphicsCaps().npotSupport = 1;
    for (int32_t usage : {6, 0})
    {
        SCOPED_TRACE(usage);
        flagDevice.uploads.clear();
        Texture2D* texture = Make();
        ASSERT_TRUE(texture->InitTexture(6, 3, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, 0));
        std::vector<ColorRGBAf> colors(18, ColorRGBAf(0, 1, 0, 1));
        texture->SetPixels(0, 0, 6, 3, 18, colors.data(), 0, 0);
        texture->SetUsageMode(usage);
        texture->UploadTextureData();
        if (usage == 6)
        {
            ASSERT_EQ(flagDevice.uploads.size(), 1u);
            EXPECT_EQ(flagDevice.uploads[0].width, 8);
            EXPECT_EQ(flagDevice.uploads[0].height, 4);
            EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 8);
            EXPECT_FALSE(texture->IsUnscaledUploaded());
            // Padded: the first row keeps the image, its edge pixel repeated into the padding.
            const uint8_t* row = flagDevice.uploads[0].bytes.data();
            EXPECT_EQ(row[4 * 5 + 1], 255);
            EXPECT_EQ(row[4 * 7 + 1], 255);
        }
        else
        {
            ASSERT_EQ(flagDevice.uploads.size(), 2u);
            EXPECT_EQ(flagDevice.uploads[0].texture, texture->GetTextureID());
            EXPECT_EQ(flagDevice.uploads[1].texture, texture->GetUnscaledTextureID());
            EXPECT_NE(texture->GetUnscaledTextureID(), texture->GetTextureID());
            EXPECT_EQ(flagDevice.uploads[0].width, 8);
            EXPECT_EQ(flagDevice.uploads[1].width, 8);
            EXPECT_TRUE(texture->IsUnscaledUploaded());
            float x, y;
            texture->GetUnscaledTexelSize(x, y);
            EXPECT_FLOAT_EQ(x, 1.0f / 6);
            EXPECT_EQ(flagDevice.flags.back(), 1u);
        }
    }
}

TEST_F(Texture2DUploadTest, BlockMisalignedWidthIsConvertedEvenWithFullSupport)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(30, 32, kTexFormatDXT1, 0, 1, -1, 0));
    std::memset(texture->GetTextureData()->GetData(), 0, texture->GetTextureData()->GetImageSize());
    texture->UploadTextureData();
    ASSERT_EQ(flagDevice.uploads.size(), 2u);
    // Decompressed for the main texture (RGBA32 needs no whole blocks), padded blocks beside it.
    EXPECT_EQ(flagDevice.uploads[0].width, 30);
    EXPECT_EQ(flagDevice.uploads[0].format, kTexFormatRGBA32);
    EXPECT_EQ(flagDevice.uploads[1].width, 32);
    EXPECT_EQ(flagDevice.uploads[1].format, kTexFormatDXT1);
    EXPECT_EQ(flagDevice.uploads[1].texture, texture->GetUnscaledTextureID());
}

TEST_F(Texture2DTest, StoredFormRoundTripsAndSwapsSixteenBitPixels)
{
    Texture2D* texture = Made(2, 1, kTexFormatRGB565, false);
    ASSERT_NE(texture, nullptr);
    texture->SetName("Deck");
    uint8_t* pixels = texture->GetTextureData()->GetData();
    pixels[0] = 0x12;
    pixels[1] = 0x34;
    pixels[2] = 0x56;
    pixels[3] = 0x78;
    const std::vector<uint8_t> bytes = WriteBytes(*texture);

    StoredBytes expected(false);
    expected.Str("Deck").I32(2).I32(1).I32(4).I32(kTexFormatRGB565).I32(1).Bool(true).Align();
    expected.I32(1).I32(2).I32(1).I32(1).F32(0).I32(0).I32(0).I32(1);
    Blob(expected.I32(4), {0x12, 0x34, 0x56, 0x78}).U32(0).U32(0).Str("");
    EXPECT_EQ(FirstDifference(bytes, expected.bytes), -1);

    for (bool swapped : {false, true})
    {
        Texture2D* read = Make();
        std::vector<uint8_t> input = bytes;
        if (swapped)
        {
            StoredBytes big(true);
            big.Str("Deck").I32(2).I32(1).I32(4).I32(kTexFormatRGB565).I32(1).Bool(true).Align();
            big.I32(1).I32(2).I32(1).I32(1).F32(0).I32(0).I32(0).I32(1);
            Blob(big.I32(4), {0x12, 0x34, 0x56, 0x78}).U32(0).U32(0).Str("");
            input = big.bytes;
        }
        ASSERT_TRUE(ReadBytes(*read, input, swapped));
        const uint8_t* data = read->GetTextureData()->GetData();
        const std::vector<uint8_t> want =
            swapped ? std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56} : std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78};
        EXPECT_EQ(std::vector<uint8_t>(data, data + 4), want);
        EXPECT_EQ(read->GetDataWidth(), 2);
    }
    ReadDamagedRecords(TypeOf<Texture2D>(), bytes, TreeOf(*texture));
}

TEST_F(Texture2DTest, RGBA32StaysAsStoredInTheOtherByteOrder)
{
    StoredBytes big(true);
    big.Str("").I32(1).I32(1).I32(4).I32(kTexFormatRGBA32).I32(1).Bool(true).Align();
    big.I32(1).I32(2).I32(1).I32(1).F32(0).I32(0).I32(0).I32(1);
    Blob(big.I32(4), {1, 2, 3, 4}).U32(0).U32(0).Str("");
    Texture2D* read = Make();
    ASSERT_TRUE(ReadBytes(*read, big.bytes, true));
    const uint8_t* data = read->GetTextureData()->GetData();
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(Texture2DTest, NonReadableWithoutBytesAllocatesOnlyFromBuiltinResources)
{
    StoredBytes record(false);
    record.Str("Sea").I32(4).I32(4).I32(64).I32(kTexFormatRGBA32).I32(1).Bool(false).Align();
    record.I32(1).I32(2).I32(1).I32(1).F32(0).I32(0).I32(0).I32(1);
    record.I32(0).U32(0).U32(0).Str("");
    Texture2D* plain = Make();
    const TypeTree tree = TreeOf(*plain);
    ASSERT_TRUE(ReadObjectWithTypeTree(*plain, tree, record.bytes.data(), record.bytes.size(), 0));
    ASSERT_NE(plain->GetTextureData(), nullptr);
    EXPECT_FALSE(plain->GetTextureData()->HasData());

    Texture2D* builtin = Make();
    ASSERT_TRUE(ReadObjectWithTypeTree(*builtin, tree, record.bytes.data(), record.bytes.size(), kBuiltinResourceFile));
    ASSERT_NE(builtin->GetTextureData(), nullptr);
    ASSERT_TRUE(builtin->GetTextureData()->HasData());
    EXPECT_EQ(builtin->GetTextureData()->GetData()[63], 0xCD);
}

TEST_F(Texture2DTest, AReadableRecordWithoutBytesAllocatesNothingItDoesNotHold)
{
    // 4096 x 4096 RGBA32 claimed by a record of a few dozen bytes.
    StoredBytes record(false);
    record.Str("Claimed").I32(4096).I32(4096).I32(4096 * 4096 * 4).I32(kTexFormatRGBA32).I32(1).Bool(true).Align();
    record.I32(1).I32(2).I32(1).I32(1).F32(0).I32(0).I32(0).I32(1);
    record.I32(0).U32(0).U32(0).Str("");
    Texture2D* read = Make();
    ASSERT_TRUE(ReadBytes(*read, record.bytes, false));
    ASSERT_NE(read->GetTextureData(), nullptr);
    EXPECT_FALSE(read->GetTextureData()->HasData());
    EXPECT_EQ(read->GetDataWidth(), 4096);
    LogRecorder log;
    EXPECT_EQ(read->GetPixel(0, 1, 1).r, 1.0f) << "no pixels to read: the fallback white";
}

TEST_F(Texture2DTest, DamagedStoredSizesLoadAnEmptyTextureWithOneError)
{
    struct Case
    {
        const char* what;
        int32_t width, height, imageSize, mipCount, imageCount;
        uint32_t byteCount;
    };
    const Case cases[] = {
        {"data shorter than the size needs", 4, 4, 16, 1, 1, 16},
        {"negative width", -4, 4, 64, 1, 1, 64},
        {"huge height", 4, 1 << 30, 64, 1, 1, 64},
        {"huge mip count", 4, 4, 64, 1000, 1, 64},
        {"negative image count", 4, 4, 64, 1, -1, 64},
        {"huge image count", 4, 4, 0x7FFFFFF, 1, 0x7FFFFFF, 64},
        {"byte count beyond the block", 4, 4, 64, 1, 1, 128},
        // No bytes stored (streamed, or filled later): the image size still has to hold the pixels
        // that reads of the readable texture reach.
        {"image size below the format's, nothing stored", 4, 4, 16, 1, 1, 0},
        {"image size without the mip chain, nothing stored", 4, 4, 64, 3, 1, 0},
        {"image size beyond a full mip chain, nothing stored", 4, 4, 1 << 27, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredBytes record(false);
        record.Str("Broken").I32(c.width).I32(c.height).I32(c.imageSize).I32(kTexFormatRGBA32).I32(c.mipCount);
        record.Bool(true).Align().I32(c.imageCount).I32(2).I32(1).I32(1).F32(0).I32(0).I32(0).I32(1);
        Blob(record.I32(int32_t(c.byteCount)), std::vector<uint8_t>(c.byteCount, 7)).U32(0).U32(0).Str("");
        Texture2D* read = Make();
        LogRecorder log;
        ReadBytes(*read, record.bytes, false);
        EXPECT_EQ(log.Count("Broken"), 1u);
        EXPECT_EQ(read->GetTextureData(), nullptr);
        EXPECT_EQ(read->GetDataWidth(), 0);
        read->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
        std::vector<ColorRGBAf> colors(4);
        EXPECT_FALSE(read->GetPixels(0, 0, 2, 2, 0, colors.data(), 0));
    }
}

TEST_F(Texture2DTest, PixelAccessMessages)
{
    Texture2D* texture = Made(4, 4, kTexFormatRGBA32, false);
    ASSERT_NE(texture, nullptr);
    std::vector<ColorRGBAf> colors(64);
    {
        LogRecorder log;
        EXPECT_FALSE(texture->GetPixels(-1, 10, 2, 3, 0, colors.data(), 0));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].message, "Texture rectangle is out of bounds (10 + 3 > 4)");
    }
    {
        LogRecorder log;
        std::vector<ColorRGBA32> few(15, ColorRGBA32(1, 2, 3, 4));
        const std::vector<uint8_t> before(texture->GetTextureData()->GetData(),
                                          texture->GetTextureData()->GetData() + 64);
        texture->SetAllPixels32(0, few.data(), 15);
        EXPECT_EQ(std::vector<uint8_t>(texture->GetTextureData()->GetData(), texture->GetTextureData()->GetData() + 64),
                  before);
        EXPECT_TRUE(log.lines.empty());
    }
    {
        Texture2D* bgra = Made(2, 2, kTexFormatBGRA32, false);
        LogRecorder log;
        bgra->SetPixels(0, 0, 2, 2, 4, colors.data(), 0, 0);
        EXPECT_EQ(log.Count("needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"), 1u);
        EXPECT_TRUE(bgra->GetPixels(0, 0, 2, 2, 0, colors.data(), 0));
    }
    {
        texture->Apply(false, true);
        LogRecorder log;
        EXPECT_EQ(texture->GetPixel(0, 1, 1), ColorRGBAf(1, 1, 1, 1));
        EXPECT_EQ(texture->GetPixel(0, 2, 2), ColorRGBAf(1, 1, 1, 1));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].message.find("is not readable, the texture memory can not be accessed"),
                  std::string::npos);
    }
}

TEST_F(Texture2DTest, PixelsWrittenAreReadBackAndClonesKeepTheirs)
{
    Texture2D* texture = Made(4, 2, kTexFormatRGBA32, false);
    std::vector<ColorRGBAf> colors;
    for (int i = 0; i < 8; ++i)
        colors.push_back(ColorRGBAf(i / 8.0f, 0.5f, 1.0f, 1.0f));
    texture->SetPixels(0, 0, 4, 2, 8, colors.data(), 0, 0);
    SharedTextureData* shared = texture->GetTextureData();
    shared->AddRef(); // a clone or an upload in flight holds the same images
    std::vector<ColorRGBAf> other(8, ColorRGBAf(0, 0, 0, 0));
    texture->SetPixels(0, 0, 4, 2, 8, other.data(), 0, 0);
    EXPECT_NE(texture->GetTextureData(), shared);
    EXPECT_EQ(shared->GetData()[4 * 3], uint8_t(3 / 8.0f * 255 + 0.5f));
    shared->Release(kMemTexture);

    texture->SetPixels(0, 0, 4, 2, 8, colors.data(), 0, 0);
    std::vector<ColorRGBA32> read(8);
    ASSERT_TRUE(texture->GetPixels32(0, read.data(), 8));
    EXPECT_EQ(read[5], ColorRGBA32(colors[5]));
    EXPECT_EQ(texture->GetPixel(0, 1, 1), ColorRGBA32(colors[5]).ToColorRGBAf());
}

TEST_F(Texture2DTest, GetPixels32OfACompressedLevelNeedsTheMinimumSize)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatETC_RGB4, kTextureCreateMipMaps, 1, -1, 0));
    std::memset(texture->GetTextureData()->GetData(), 0, texture->GetTextureData()->GetDataSize());
    std::vector<ColorRGBA32> colors(16);
    LogRecorder log;
    EXPECT_FALSE(texture->GetPixels32(2, colors.data(), 15));
    EXPECT_EQ(log.Count("insufficent pixel buffer size (15), must be at least 4 x 4"), 1u);
    EXPECT_TRUE(texture->GetPixels32(2, colors.data(), 16));
}

TEST_F(Texture2DTest, LoadImageTakesThePictureFormatAndSize)
{
    PngFixture png;
    png.width = 3;
    png.height = 2;
    png.colorType = 6;
    png.rows = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<uint8_t> pngBytes = EncodePng(png);

    Texture2D* texture = Made(8, 8, kTexFormatRGBA32, true);
    ASSERT_TRUE(texture->LoadImage(pngBytes.data(), pngBytes.size(), false, false));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(texture->GetDataWidth(), 3);
    EXPECT_EQ(texture->CountMipmaps(), 2);
    // The file's top row is the texture's last row.
    EXPECT_EQ(texture->GetPixel(0, 0, 1), ColorRGBAf(1, 0, 0, 1));
    std::vector<ColorRGBA32> mip(1);
    ASSERT_TRUE(texture->GetPixels32(1, mip.data(), 1));

    const std::vector<uint8_t> jpeg = EncodeJpeg(4, 4, std::vector<uint8_t>(48, 128), 90);
    ASSERT_TRUE(texture->LoadImage(jpeg.data(), jpeg.size(), true, false));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetDataWidth(), 4);
}

TEST_F(Texture2DTest, LoadImageOfOtherBytesLeavesTheFallbackAndAnswersFalse)
{
    Texture2D* texture = Made(2, 2, kTexFormatRGBA32, false);
    const uint8_t junk[5] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(texture->LoadImage(junk, sizeof(junk), false, false));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetPixel(0, 3, 0), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(texture->GetPixel(0, 0, 0), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(texture->GetPixel(0, 2, 7), ColorRGBAf(1, 0, 0, 1));
    const uint8_t brokenPng[4] = {0x89, 'P', 'N', 'G'};
    EXPECT_FALSE(texture->LoadImage(brokenPng, sizeof(brokenPng), false, false));
}

// A small file declaring a huge picture is refused before the texture is sized for it, with one
// error naming the size; the fallback picture stays.
TEST_F(Texture2DTest, LoadImageRefusesADecodedSizeBombBeforeAllocating)
{
    Texture2D* texture = Made(2, 2, kTexFormatRGBA32, false);
    const std::vector<uint8_t> bomb = WithJpegSides(EncodeProgressiveJpeg(20), 16384, 16384);
    LogRecorder log;
    EXPECT_FALSE(texture->LoadImage(bomb.data(), bomb.size(), false, false));
    EXPECT_EQ(log.Count(kLogTypeError, "The image of 16384x16384 pixels decodes to 1073741824 bytes, more than the "
                                       "limit of 536870912 bytes"),
              1u);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetDataHeight(), 8);
}

TEST_F(Texture2DTest, EncodeToPNGWritesRowsTopDown)
{
    Texture2D* texture = Made(2, 2, kTexFormatRGB24, false);
    const ColorRGBAf colors[4] = {ColorRGBAf(1, 0, 0), ColorRGBAf(0, 1, 0), ColorRGBAf(0, 0, 1), ColorRGBAf(1, 1, 1)};
    texture->SetPixels(0, 0, 2, 2, 4, colors, 0, 0);
    std::vector<uint8_t> png;
    ASSERT_TRUE(texture->EncodeToPNG(png));
    EXPECT_EQ(png[25], 2); // colour type RGB

    Texture2D* decoded = Made(1, 1, kTexFormatRGBA32, false);
    ASSERT_TRUE(decoded->LoadImage(png.data(), png.size(), false, false));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(decoded->GetPixel(0, i % 2, i / 2), colors[i]) << i;
    // The file starts with the top row (blue, white).
    png.clear();
    Texture2D* alpha = Made(1, 1, kTexFormatARGB32, false);
    ASSERT_TRUE(alpha->EncodeToPNG(png));
    EXPECT_EQ(png[25], 6);
}

TEST_F(Texture2DTest, ScriptStyleCreationRefusesBadArguments)
{
    LogRecorder log;
    EXPECT_EQ(CreateTexture2D(20000, 4, kTexFormatRGBA32, false), nullptr);
    Texture2D* texture = Made(4, 4, kTexFormatRGBA32, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetStoredColorSpace(), 1);
    EXPECT_EQ(device.uploads.size(), 1u);
}
} // namespace

namespace
{
// A device whose active render target is a 32x32 picture, pixel (x, y) = (x, y, x + y, 255) from
// the bottom left; read-backs are recorded and written as the real devices write them.
class ReadbackDevice : public RecordingTextureDevice
{
public:
    struct Read
    {
        int32_t x, y, width, height, destX, destY;
    };
    RenderSurfaceBase* GetBackBufferColorSurface() const override { return &backBuffer; }
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override
    {
        return index == 0 ? &backBuffer : nullptr;
    }
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    void SetRenderer(int32_t renderer) { m_Renderer = renderer; }
    bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                       int32_t destY) override
    {
        reads.push_back({x, y, width, height, destX, destY});
        std::vector<uint8_t> pixels;
        for (int32_t row = 0; row < height; ++row)
            for (int32_t column = 0; column < width; ++column)
                pixels.insert(pixels.end(),
                              {uint8_t(x + column), uint8_t(y + row), uint8_t(x + column + y + row), 255});
        const ImageReference read(width, height, width * 4, kTexFormatRGBA32, pixels.data());
        image.ClipImage(destX, destY, width, height).BlitImage(read, false, 0);
        return true;
    }
    std::vector<Read> reads;
    mutable RenderSurfaceBase backBuffer = {};
};

class ReadPixelsTest : public Texture2DTest
{
protected:
    void SetUp() override
    {
        Texture2DTest::SetUp();
        SetGfxDevice(&readback);
        SetRealGfxDevice(&readback);
        readback.SetInsideFrame(true);
    }
    ReadbackDevice readback;
};

ColorRGBA32 PixelOf(Texture2D& texture, int32_t x, int32_t y)
{
    std::vector<ColorRGBA32> colors(size_t(texture.GetDataWidth() * texture.GetDataHeight()));
    texture.GetPixels32(0, colors.data(), int32_t(colors.size()));
    return colors[size_t(y * texture.GetDataWidth() + x)];
}
} // namespace

TEST_F(ReadPixelsTest, RefusedRequestsNameTheFaultAndReadNothing)
{
    struct Case
    {
        const char* name;
        int32_t format;
        int32_t image, x, y, width, height, destX, destY;
        const char* message;
    };
    const Case cases[] = {
        {"destination left of the texture", kTexFormatRGBA32, 0, 0, 0, 4, 4, -1, 0,
         "Trying to read pixels out of bounds"},
        {"destination past the width", kTexFormatRGBA32, 0, 0, 0, 4, 4, 16, 0, "Trying to read pixels out of bounds"},
        {"destination past the height", kTexFormatRGBA32, 0, 0, 0, 4, 4, 0, 16, "Trying to read pixels out of bounds"},
        {"negative width", kTexFormatRGBA32, 0, 0, 0, -4, 4, 0, 0, "Negative read pixels rectangle width"},
        {"negative height", kTexFormatRGBA32, 0, 0, 0, 4, -4, 0, 0, "Negative read pixels rectangle height"},
        {"second image", kTexFormatRGBA32, 1, 0, 0, 4, 4, 0, 0,
         "ReadPixels called on undefined image 1 (valid values are 0 - 0"},
        {"format without read-back", kTexFormatRGB565, 0, 0, 0, 4, 4, 0, 0,
         "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = Made(16, 16, c.format, false);
        ASSERT_NE(texture, nullptr);
        readback.reads.clear();
        LogRecorder log;
        texture->ReadPixels(c.image, c.x, c.y, c.width, c.height, c.destX, c.destY, 0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].message, c.message);
        EXPECT_TRUE(readback.reads.empty());
    }
}

TEST_F(ReadPixelsTest, RectanglesAreClippedToTheTextureAndWrittenInPlace)
{
    struct Case
    {
        const char* name;
        int32_t x, y, width, height, destX, destY;
        ReadbackDevice::Read expected;
    };
    const Case cases[] = {
        {"inside", 2, 3, 4, 5, 1, 2, {2, 3, 4, 5, 1, 2}},
        {"negative x shortens the width", -5, 0, 20, 4, 0, 0, {0, 0, 15, 4, 0, 0}},
        {"negative y shortens the height", 0, -2, 4, 6, 0, 0, {0, 0, 4, 4, 0, 0}},
        {"cut at the texture's right and top", 0, 0, 10, 10, 10, 12, {0, 0, 6, 4, 10, 12}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = Made(16, 16, kTexFormatRGBA32, false);
        readback.reads.clear();
        texture->ReadPixels(0, c.x, c.y, c.width, c.height, c.destX, c.destY, 0);
        ASSERT_EQ(readback.reads.size(), 1u);
        const ReadbackDevice::Read& got = readback.reads[0];
        EXPECT_EQ((std::vector<int32_t>{got.x, got.y, got.width, got.height, got.destX, got.destY}),
                  (std::vector<int32_t>{c.expected.x, c.expected.y, c.expected.width, c.expected.height,
                                        c.expected.destX, c.expected.destY}));
        // The first pixel read lands at the destination corner.
        EXPECT_EQ(PixelOf(*texture, c.expected.destX, c.expected.destY),
                  ColorRGBA32(uint8_t(c.expected.x), uint8_t(c.expected.y), uint8_t(c.expected.x + c.expected.y), 255));
    }
    // Zero-sized after clipping: nothing is read.
    Texture2D* texture = Made(16, 16, kTexFormatRGBA32, false);
    readback.reads.clear();
    texture->ReadPixels(0, -8, 0, 8, 8, 0, 0, 0);
    EXPECT_TRUE(readback.reads.empty());
}

TEST_F(ReadPixelsTest, FlagsFlipTheRectangleAndRebuildTheMipChain)
{
    Texture2D* flipped = Made(4, 4, kTexFormatRGBA32, false);
    flipped->ReadPixels(0, 0, 0, 4, 2, 0, 1, kReadPixelsFlipY);
    // Rows 1 and 2 hold target rows 1 and 0; rows outside the rectangle stay as they were.
    EXPECT_EQ(PixelOf(*flipped, 3, 1), ColorRGBA32(3, 1, 4, 255));
    EXPECT_EQ(PixelOf(*flipped, 3, 2), ColorRGBA32(3, 0, 3, 255));
    const ColorRGBA32 untouched = PixelOf(*flipped, 3, 3);

    // RGB24 and ARGB32 targets get the converted pixels; with mips, level 1 follows level 0.
    for (const int32_t format : {kTexFormatRGB24, kTexFormatARGB32})
    {
        SCOPED_TRACE(format);
        Texture2D* mipped = Made(4, 4, format, true);
        mipped->ReadPixels(0, 8, 8, 4, 4, 0, 0, kReadPixelsRebuildMips);
        EXPECT_EQ(PixelOf(*mipped, 1, 2), ColorRGBA32(9, 10, 19, 255));
        std::vector<ColorRGBA32> level1(4);
        ASSERT_TRUE(mipped->GetPixels32(1, level1.data(), 4));
        // The average of target pixels x 8..9, y 8..9.
        EXPECT_NEAR(level1[0].r, 8.5, 1.0);
        EXPECT_NEAR(level1[0].g, 8.5, 1.0);
        // Without the flag the chain is left alone.
        Texture2D* kept = Made(4, 4, format, true);
        std::vector<ColorRGBA32> before(4);
        ASSERT_TRUE(kept->GetPixels32(1, before.data(), 4));
        kept->ReadPixels(0, 8, 8, 4, 4, 0, 0, 0);
        std::vector<ColorRGBA32> after(4);
        ASSERT_TRUE(kept->GetPixels32(1, after.data(), 4));
        EXPECT_EQ(std::memcmp(before.data(), after.data(), sizeof(ColorRGBA32) * 4), 0);
    }
    EXPECT_EQ(PixelOf(*flipped, 3, 3), untouched);
}

TEST_F(ReadPixelsTest, ReadingTheBackBufferOutsideAFrameWarnsButReads)
{
    readback.SetInsideFrame(false);
    Texture2D* texture = Made(4, 4, kTexFormatRGBA32, false);
    LogRecorder log;
    texture->ReadPixels(0, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(log.Count("ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
                        "frame."),
              1u);
    EXPECT_EQ(readback.reads.size(), 1u);
    // Alpha8 is read back only on the OpenGL ES and Metal renderers.
    EXPECT_TRUE(IsReadPixelsFormatSupported(kTexFormatAlpha8));
    ReadbackDevice other;
    other.SetRenderer(kGfxRendererOpenGLCore);
    SetGfxDevice(&other);
    EXPECT_FALSE(IsReadPixelsFormatSupported(kTexFormatAlpha8));
    EXPECT_TRUE(IsReadPixelsFormatSupported(kTexFormatRGBAHalf));
    SetGfxDevice(&readback);
}

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
class ShapeRecordingDevice : public RecordingTextureDevice
{
public:
    void UploadTextureCube(TextureID texture, const uint8_t*, uint32_t dataSize, uint32_t faceDataSize, int32_t size,
                           int32_t, int32_t mipCount, uint32_t, int32_t) override
    {
        cubes.push_back({texture, dataSize, faceDataSize, size, mipCount});
    }
    void UploadTextureCubeArray(TextureID texture, const uint8_t*, uint32_t dataSize, uint32_t faceSize, int32_t size,
                                int32_t count, int32_t, int32_t mipCount, uint32_t, int32_t) override
    {
        cubeArrays.push_back({texture, dataSize, faceSize, size, count});
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t*, uint32_t dataSize, uint32_t sliceSize, int32_t width,
                              int32_t, int32_t depth, int32_t, int32_t mipCount, uint32_t, int32_t) override
    {
        arrays.push_back({texture, dataSize, sliceSize, width, depth});
    }
    void UploadTexture3D(TextureID texture, const uint8_t*, uint32_t dataSize, int32_t width, int32_t, int32_t depth,
                         int32_t, int32_t mipCount, uint32_t) override
    {
        volumes.push_back({texture, dataSize, uint32_t(mipCount), width, depth});
    }
    struct Shape
    {
        TextureID texture;
        uint32_t size, part;
        int32_t side, count;
    };
    std::vector<Shape> cubes, cubeArrays, arrays, volumes;
};

class CubeArrayVolumeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureSize = 4096;
        caps.maxTextureArraySlices = 2048;
        caps.supportsCubeArrayTextures = caps.supports2DArrayTextures = caps.supports3DTextures = true;
        caps.npotSupport = 2;
    }
    void TearDown() override
    {
        for (Object* object : made)
            Object::Destroy(object);
        GetGraphicsCaps().ResetToDefaults();
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
    }
    template<class T>
    T* Make()
    {
        T* object = NewObject<T>();
        object->ResetToDefaults();
        made.push_back(object);
        return object;
    }
    CubemapArray* MakeCubeArray()
    {
        CubemapArray* array = CreateCubemapArray();
        made.push_back(array);
        return array;
    }

    ShapeRecordingDevice device;
    std::vector<Object*> made;
};

TEST_F(CubeArrayVolumeTest, CubemapFacesAreSquarePowersOfTwoAndAlwaysSix)
{
    struct Case
    {
        int32_t width, height;
        const char* error;
    };
    const Case cases[] = {{64, 32, "Cubemap faces must be square"}, {48, 48, "Texture has non-power of two size"}};
    for (const Case& c : cases)
    {
        LogRecorder log;
        EXPECT_FALSE(Make<Cubemap>()->InitTexture(c.width, c.height, kTexFormatRGBA32, 0, 6, -1, 0));
        EXPECT_EQ(log.Count(c.error), 1u);
    }
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, kTextureCreateMipMaps, 2, -1, 0));
    EXPECT_EQ(cube->GetTextureData()->GetImageCount(), 6);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    std::vector<ColorRGBAf> red(64, ColorRGBAf(1, 0, 0, 1));
    cube->SetPixels(0, 0, 8, 8, 64, red.data(), 0, 5);
    cube->Apply(true, false);
    ASSERT_EQ(device.cubes.size(), 1u);
    EXPECT_EQ(device.cubes[0].part * 6, device.cubes[0].size);
    EXPECT_EQ(device.cubes[0].side, 8);
    EXPECT_EQ(device.cubes[0].count, 4);
    EXPECT_EQ(cube->GetSettings().m_WrapMode, kTexWrapClamp);
    // Face 5's mip chain was rebuilt from its red level 0.
    ColorRGBA32 last;
    ASSERT_TRUE(cube->GetPixelsForMip(0, 0, 1, 1, 3, &last, 5));
    EXPECT_EQ(last, ColorRGBA32(255, 0, 0, 255));

    const std::vector<uint8_t> bytes = WriteBytes(*cube);
    Cubemap* read = Make<Cubemap>();
    ASSERT_TRUE(ReadBytes(*read, bytes, false));
    EXPECT_EQ(read->GetSourceTextures().size(), 6u);
    EXPECT_EQ(read->GetPixel(5, 1, 1), ColorRGBAf(1, 0, 0, 1));
    ReadDamagedRecords(TypeOf<Cubemap>(), bytes, TreeOf(*cube));
}

TEST_F(CubeArrayVolumeTest, CubemapArrayChecksInOrderAndSizesItsFaces)
{
    {
        GetGraphicsCaps().supportsCubeArrayTextures = false;
        LogRecorder log;
        EXPECT_FALSE(MakeCubeArray()->InitTexture(3, 5, 0, 999, false));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].message, "TextureCubeArray is not supported on this platform/GPU");
        GetGraphicsCaps().supportsCubeArrayTextures = true;
    }
    {
        LogRecorder log;
        EXPECT_FALSE(MakeCubeArray()->InitTexture(4, 4, 342, kTexFormatRGBA32, false));
        EXPECT_EQ(log.Count("TextureCubeArray has out of range cubemap count (got 342 max supported 341)"), 1u);
        EXPECT_TRUE(MakeCubeArray()->InitTexture(1, 1, 341, kTexFormatRGBA32, false));
    }
    CubemapArray* tiny = MakeCubeArray();
    ASSERT_TRUE(tiny->InitTexture(1, 1, 1, kTexFormatRGBA32, false));
    ASSERT_EQ(tiny->GetDataSize(), 24u);
    for (uint32_t i = 0; i < 24; ++i)
        EXPECT_EQ(tiny->GetData()[i], 0xFF);

    CubemapArray* mipped = MakeCubeArray();
    ASSERT_TRUE(mipped->InitTexture(16, 16, 2, kTexFormatRGBA32, true));
    EXPECT_EQ(mipped->CountMipmaps(), 5);
    EXPECT_EQ(mipped->GetFaceSize(), 4 * (256 + 64 + 16 + 4 + 1));
    mipped->Apply(true);
    ASSERT_EQ(device.cubeArrays.size(), 1u);
    EXPECT_EQ(device.cubeArrays[0].count, 2);
    EXPECT_EQ(device.cubeArrays[0].part, uint32_t(mipped->GetFaceSize()));
    EXPECT_TRUE(mipped->IsUploaded());
    EXPECT_NE(mipped->GetData(), nullptr);
}

TEST_F(CubeArrayVolumeTest, ArraySizesAndErrors)
{
    Texture2DArray* plain = Make<Texture2DArray>();
    ASSERT_TRUE(plain->InitTexture(4, 4, 3, kTexFormatRGBA32, false));
    EXPECT_EQ(plain->GetSliceSize(), 64);
    EXPECT_EQ(plain->GetDataSize(), 192u);
    EXPECT_EQ(plain->GetData()[191], 0xFF);
    Texture2DArray* mipped = Make<Texture2DArray>();
    ASSERT_TRUE(mipped->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    EXPECT_EQ(mipped->GetSliceSize(), 84);
    EXPECT_EQ(mipped->GetDataSize(), 252u);

    LogRecorder log;
    EXPECT_FALSE(Make<Texture2DArray>()->InitTexture(4, 4, 0, kTexFormatRGBA32, false));
    EXPECT_EQ(log.Count("Texture2DArray has out of range depth (got 0 max supported 2048)"), 1u);

    mipped->Apply(true);
    ASSERT_EQ(device.arrays.size(), 1u);
    EXPECT_EQ(device.arrays[0].part, 84u);
    const std::vector<uint8_t> bytes = WriteBytes(*mipped);
    Texture2DArray* read = Make<Texture2DArray>();
    ASSERT_TRUE(ReadBytes(*read, bytes, false));
    EXPECT_EQ(read->GetSliceSize(), 84);
    ReadDamagedRecords(TypeOf<Texture2DArray>(), bytes, TreeOf(*mipped));

    // A stored depth of 0 with no bytes: no slices, and the upload does nothing.
    StoredBytes empty(false);
    empty.Str("").I32(4).I32(4).I32(0).I32(kTexFormatRGBA32).I32(1).U32(0).I32(1).I32(1).F32(0).I32(0).I32(0);
    empty.Bool(true).Align().I32(0);
    Texture2DArray* none = Make<Texture2DArray>();
    ASSERT_TRUE(ReadBytes(*none, empty.bytes, false));
    EXPECT_EQ(none->GetSliceSize(), 0);
    none->UploadTexture();
    EXPECT_EQ(device.arrays.size(), 1u);
}

TEST_F(CubeArrayVolumeTest, VolumeSizesAndErrors)
{
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
    EXPECT_EQ(volume->CountMipmaps(), 3);
    EXPECT_EQ(volume->GetDataSize(), 292u);
    for (uint32_t i = 0; i < 296; ++i)
        ASSERT_EQ(volume->GetData()[i], 0xCD) << i;

    struct Case
    {
        int32_t width, height, depth, format;
        const char* error;
    };
    const Case cases[] = {
        {2048, 2048, 4096, kTexFormatRGBA32, "out of range width / height / depth (2048x2048x4096, max allowed 2048)"},
        {1024, 1024, 1024, kTexFormatRGBA32, "Texture3D (1024x1024x1024) is too large"},
        {4, 4, 4, kTexFormatDXT1, "Texture3D does not support compressed formats (format 10)"},
        {4, 4, 0, kTexFormatRGBA32, "out of range width / height / depth"},
        {4, 3, 4, kTexFormatRGBA32, "Texture3D has non-power of two size (4x3x4)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        LogRecorder log;
        EXPECT_FALSE(Make<Texture3D>()->InitTexture(c.width, c.height, c.depth, c.format, false));
        EXPECT_EQ(log.Count(c.error), 1u);
    }

    volume->SetIsReadable(false);
    volume->Apply(true);
    ASSERT_EQ(device.volumes.size(), 1u);
    EXPECT_EQ(device.volumes[0].size, 292u);
    EXPECT_EQ(volume->GetData(), nullptr);
    EXPECT_FALSE(volume->CanReload());
}

TEST_F(CubeArrayVolumeTest, VolumeStoredFormsOldAndNew)
{
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatAlpha8, false));
    const std::vector<uint8_t> bytes = WriteBytes(*volume);
    Texture3D* read = Make<Texture3D>();
    ASSERT_TRUE(ReadBytes(*read, bytes, false));
    EXPECT_EQ(read->GetDataSize(), 8u);
    ReadDamagedRecords(TypeOf<Texture3D>(), bytes, TreeOf(*volume));

    // Version 1 stored "m_MipMap": true means the whole chain of the volume.
    TypeTree tree = TreeOf(*volume);
    tree.GetNode(tree.Root()).m_Version = 1;
    const TypeTreeIterator mip = tree.Root().FindByPath("m_MipCount");
    ASSERT_FALSE(mip.IsNull());
    tree.SetName(mip, "m_MipMap");
    tree.SetTypeName(mip, "bool");
    tree.GetNode(mip).m_ByteSize = 1;
    StoredBytes old(false);
    old.Str("Old").I32(8).I32(8).I32(8).I32(kTexFormatAlpha8).Bool(true).Align().U32(0);
    old.I32(1).I32(1).F32(0).I32(0).Bool(true).Align().I32(0);
    Texture3D* oldVolume = Make<Texture3D>();
    ASSERT_TRUE(ReadThroughTree(*oldVolume, tree, old.bytes));
    EXPECT_EQ(oldVolume->CountMipmaps(), 4);
    EXPECT_EQ(oldVolume->GetDataWidth(), 8);

    StoredBytes damaged(false);
    damaged.Str("Fog").I32(4).I32(4).I32(4).I32(kTexFormatRGBA32).I32(1).U32(12).I32(1).I32(1).F32(0).I32(0);
    damaged.Bool(true).Align().I32(12).I32(0).I32(0).I32(0);
    Texture3D* broken = Make<Texture3D>();
    LogRecorder log;
    ReadBytes(*broken, damaged.bytes, false);
    EXPECT_EQ(log.Count("Fog"), 1u);
    EXPECT_EQ(broken->GetData(), nullptr);
}
} // namespace

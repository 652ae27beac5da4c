// The GLES texture uploads over the recording fake: the format data reaches the driver in, per
// context and capabilities; elements and storage; refused input; sparse tiles.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
class FakeUploadTest : public FakeGlesTest
{
protected:
    void SetUp() override
    {
        FakeGlesTest::SetUp();
        GetGraphicsCaps().maxTextureSize = 4096;
        for (int32_t f : {1, 3, 4, 13, 14, 17, 20})
            GetGraphicsCaps().supportsTextureFormat[f] = true;
        GetGlesCaps().isES = true;
        Reinit();
    }
    void Reinit()
    {
        api.translate.Init(GetGraphicsCaps(), GetGlesCaps(), kGlesLevelES3);
        fake.Clear();
    }
    // The data pointer of every image upload call, in order.
    std::vector<double> UploadPointers() const
    {
        std::vector<double> out;
        for (const FakeGl::Call& call : fake.calls)
            if (call.name == "glTexImage2D" || call.name == "glTexSubImage2D" || call.name == "glTexSubImage3D" ||
                call.name == "glTexImage3D" || call.name == "glCompressedTexImage2D" ||
                call.name == "glCompressedTexSubImage2D" || call.name == "glCompressedTexSubImage3D")
                out.push_back(call.args.back());
        return out;
    }
    size_t SwizzleCalls() const
    {
        size_t n = 0;
        for (const FakeGl::Call& call : fake.CallsOf("glTexParameteri"))
            n += call.args[1] == double(GL_TEXTURE_SWIZZLE_R);
        return n;
    }
    static double Address(const void* p) { return double(reinterpret_cast<uintptr_t>(p)); }
};
} // namespace

TEST_F(FakeUploadTest, TheUploadFormatFollowsTheContextAndItsCapabilities)
{
    struct Case
    {
        const char* name;
        int32_t format;
        int32_t swizzleMode;
        bool isES;
        bool bgra;
        int32_t uploadedAs;
        bool swizzled;
        bool direct;
    };
    const Case cases[] = {
        {"BGRA with swizzle", kTexFormatBGRA32, 2, true, true, kTexFormatBGRA32, true, true},
        {"BGRA without BGRA support", kTexFormatBGRA32, 0, true, false, kTexFormatRGBA32, false, false},
        {"BGR24 with swizzle", kTexFormatBGR24, 2, true, true, kTexFormatRGB24, true, false},
        {"BGR24 without swizzle", kTexFormatBGR24, 0, true, true, kTexFormatRGB24, false, false},
        {"alpha on a desktop context", kTexFormatAlpha8, 0, false, true, kTexFormatRGBA32, false, false},
        {"alpha on ES", kTexFormatAlpha8, 0, true, true, kTexFormatAlpha8, false, true},
        {"ARGB32", kTexFormatARGB32, 0, true, true, kTexFormatRGBA32, false, false},
        {"RGBA32", kTexFormatRGBA32, 0, true, true, kTexFormatRGBA32, false, true},
    };
    std::vector<uint8_t> data(64 * 4 * 2, 0x5A);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGlesCaps().textureSwizzleMode = c.swizzleMode;
        GetGlesCaps().isES = c.isES;
        GetGraphicsCaps().supportsTextureFormat[kTexFormatBGRA32] = c.bgra;
        Reinit();
        EXPECT_EQ(c.uploadedAs, ChooseUploadFormatGLES(c.format));
        TextureRecordGLES record = {7, 2};
        ASSERT_TRUE(UploadTextureImagesGLES(api, record, c.format, data.data(), data.size(), 0, 4, 4, 1, 1, 0));
        EXPECT_EQ(api.translate.GetTextureFormatRow(c.uploadedAs, false), record.formatRow);
        EXPECT_EQ(c.swizzled ? 1u : 0u, SwizzleCalls());
        const std::vector<double> pointers = UploadPointers();
        ASSERT_EQ(1u, pointers.size());
        EXPECT_EQ(c.direct, pointers[0] == Address(data.data()));
    }
}

TEST_F(FakeUploadTest, CompressedFormatsTheContextLacksAreDecodedOrRefused)
{
    // BC6H without BPTC: half floats where the device has them, else 8-bit RGBA.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatBC6H] = false;
    EXPECT_EQ(kTexFormatRGBAHalf, ChooseUploadFormatGLES(kTexFormatBC6H));
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf] = false;
    EXPECT_EQ(kTexFormatRGBA32, ChooseUploadFormatGLES(kTexFormatBC6H));
    // DXT5 without S3TC is decoded into RGBA32 pixels of a buffer of our own; a format without a
    // decoder (BC7 without BPTC and without float textures) is refused with one error rather than
    // uploading garbage.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT5] = false;
    EXPECT_EQ(kTexFormatRGBA32, ChooseUploadFormatGLES(kTexFormatDXT5));
    std::vector<uint8_t> blocks(16, 0);
    TextureRecordGLES record = {7, 2};
    ASSERT_TRUE(UploadTextureImagesGLES(api, record, kTexFormatDXT5, blocks.data(), blocks.size(), 0, 4, 4, 1, 1, 0));
    EXPECT_EQ(api.translate.GetTextureFormatRow(kTexFormatRGBA32, false), record.formatRow);
    ASSERT_EQ(1u, UploadPointers().size());
    EXPECT_NE(Address(blocks.data()), UploadPointers()[0]);
    Reinit();
    GetGraphicsCaps().supportsTextureFormat[kTexFormatBC7] = false;
    LogRecorder log;
    EXPECT_FALSE(UploadTextureImagesGLES(api, record, kTexFormatBC7, blocks.data(), blocks.size(), 0, 4, 4, 1, 1, 0));
    EXPECT_EQ(1u, log.lines.size());
    EXPECT_TRUE(UploadPointers().empty());
    // ETC2 without ETC2 support is decoded: one warning, RGBA32 pixels from a buffer of our own.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatETC2_RGB] = false;
    Reinit();
    const uint8_t etc[8] = {0x88, 0x44, 0x22, 0x00, 0, 0, 0, 0};
    ASSERT_TRUE(UploadTextureImagesGLES(api, record, kTexFormatETC2_RGB, etc, sizeof(etc), 0, 4, 4, 1, 1, 0));
    EXPECT_EQ(api.translate.GetTextureFormatRow(kTexFormatRGBA32, false), record.formatRow);
    ASSERT_EQ(1u, UploadPointers().size());
    EXPECT_NE(Address(etc), UploadPointers()[0]);
}

TEST_F(FakeUploadTest, ElementsComeFromTheirStrideAndArraysAllocateStorageFirst)
{
    // A cube of 2x2 faces with 2 levels: 16 + 4 bytes per face, faces 24 bytes apart.
    std::vector<uint8_t> data(6 * 24, 0);
    TextureRecordGLES cube = {7, 4};
    ASSERT_TRUE(UploadTextureImagesGLES(api, cube, kTexFormatRGBA32, data.data(), data.size(), 24, 2, 2, 1, 2, 0));
    EXPECT_EQ(6, cube.depth);
    const std::vector<double> pointers = UploadPointers();
    ASSERT_EQ(12u, pointers.size());
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(Address(data.data() + face * 24), pointers[size_t(face) * 2]) << face;
        EXPECT_EQ(Address(data.data() + face * 24 + 16), pointers[size_t(face) * 2 + 1]) << face;
    }
    // A 2D array of 3 layers: storage before any layer, even for a row without immutable storage.
    fake.Clear();
    TextureRecordGLES array = {8, 5};
    std::vector<uint8_t> layers(3 * 16, 0);
    ASSERT_TRUE(UploadTextureImagesGLES(api, array, kTexFormatRGBA32, layers.data(), layers.size(), 16, 2, 2, 3, 1, 0));
    const std::vector<std::string> names = fake.Names();
    const auto storage = std::find(names.begin(), names.end(), "glTexStorage3D");
    const auto firstLayer = std::find(names.begin(), names.end(), "glTexSubImage3D");
    ASSERT_NE(names.end(), storage);
    ASSERT_NE(names.end(), firstLayer);
    EXPECT_LT(storage, firstLayer);
    EXPECT_EQ(3u, UploadPointers().size());
    EXPECT_EQ(1, array.mipCount);
    EXPECT_EQ(3, array.depth);
}

TEST_F(FakeUploadTest, BadInputIsRefusedWithOneErrorAndUploadsNothing)
{
    struct Case
    {
        const char* name;
        int32_t format, width, height, mips;
        size_t dataSize;
        size_t errors;
    };
    const Case cases[] = {
        {"data one byte short of the mips", kTexFormatRGBA32, 4, 4, 3, 4 * 16 + 4 * 4 + 4 - 1, 1},
        {"width 0", kTexFormatRGBA32, 0, 4, 1, 64, 0},
        {"height 0", kTexFormatRGBA32, 4, 0, 1, 64, 0},
        {"wider than the device allows", kTexFormatRGBA32, 8192, 4, 1, 8192 * 16, 1},
        {"unknown format", 99, 4, 4, 1, 64, 1},
        {"negative format", -3, 4, 4, 1, 64, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fake.Clear();
        std::vector<uint8_t> data(c.dataSize, 1);
        TextureRecordGLES record = {7, 2};
        LogRecorder log;
        EXPECT_FALSE(UploadTextureImagesGLES(api, record, c.format, data.data(), data.size(), 0, c.width, c.height, 1,
                                             c.mips, 0));
        EXPECT_EQ(c.errors, log.lines.size());
        EXPECT_TRUE(fake.calls.empty());
    }
    // A cube whose last face runs past the block.
    std::vector<uint8_t> faces(5 * 16 + 15, 0);
    TextureRecordGLES cube = {7, 4};
    LogRecorder log;
    EXPECT_FALSE(UploadTextureImagesGLES(api, cube, kTexFormatRGBA32, faces.data(), faces.size(), 16, 2, 2, 1, 1, 0));
    EXPECT_EQ(1u, log.lines.size());
    // A region larger than its data.
    EXPECT_FALSE(UploadTextureRegionGLES(api, 7, kTexFormatRGBA32, faces.data(), 15, 0, 0, 0, 2, 2, 0));
    EXPECT_EQ(2u, log.lines.size());
    EXPECT_TRUE(UploadPointers().empty());
}

TEST_F(FakeUploadTest, SparseTilesCommitDecommitAndKeepTheMipTail)
{
    fake.extensions = {"GL_EXT_sparse_texture"};
    api.LoadEntryPoints(kGlesLevelES3);
    fake.formatValues[GLES_GL_VIRTUAL_PAGE_SIZE_X] = 64;
    fake.formatValues[GLES_GL_VIRTUAL_PAGE_SIZE_Y] = 32;
    fake.texParameters[GLES_GL_NUM_SPARSE_LEVELS] = 2;
    TextureRecordGLES record = {7, 2};
    const uint32_t row = api.translate.GetTextureFormatRow(kTexFormatRGBA32, false);
    {
        // Not a whole number of tiles: (1, 1) and no record of tiles.
        LogRecorder log;
        EXPECT_EQ(std::make_pair(1, 1), CreateSparseTextureGLES(api, record, 30, 100, 64, row, 3));
        EXPECT_EQ(nullptr, FindSparseTextureGLES(30));
        EXPECT_EQ(1u, log.lines.size());
    }
    EXPECT_EQ(std::make_pair(64, 32), CreateSparseTextureGLES(api, record, 30, 256, 128, row, 4));
    ASSERT_NE(nullptr, FindSparseTextureGLES(30));
    std::vector<uint8_t> tile(64 * 32 * 4, 0x11);
    fake.Clear();
    UploadSparseTileGLES(api, 7, 30, 1, 2, 0, tile.data(), tile.size());
    ASSERT_EQ(1u, fake.Count("glTexPageCommitmentEXT"));
    const FakeGl::Call commit = fake.CallsOf("glTexPageCommitmentEXT")[0];
    EXPECT_EQ(64.0, commit.args[2]); // x = tile x 1
    EXPECT_EQ(64.0, commit.args[3]); // y = tile y 2
    EXPECT_EQ(double(GL_TRUE), commit.args.back());
    EXPECT_EQ(1u, fake.Count("glTexSubImage2D"));
    // Null data on a paged level decommits and uploads nothing.
    fake.Clear();
    UploadSparseTileGLES(api, 7, 30, 0, 0, 1, nullptr, 0);
    ASSERT_EQ(1u, fake.Count("glTexPageCommitmentEXT"));
    EXPECT_EQ(double(GL_FALSE), fake.CallsOf("glTexPageCommitmentEXT")[0].args.back());
    EXPECT_EQ(0u, fake.Count("glTexSubImage2D"));
    // Null data in the mip tail does nothing at all.
    fake.Clear();
    UploadSparseTileGLES(api, 7, 30, 0, 0, 2, nullptr, 0);
    EXPECT_TRUE(fake.calls.empty());
    // A forgotten identifier is no sparse texture; made again it starts afresh.
    ForgetSparseTextureGLES(30);
    UploadSparseTileGLES(api, 7, 30, 0, 0, 0, tile.data(), tile.size());
    EXPECT_TRUE(fake.calls.empty());
    fake.texParameters[GLES_GL_NUM_SPARSE_LEVELS] = 1;
    EXPECT_EQ(std::make_pair(64, 32), CreateSparseTextureGLES(api, record, 30, 128, 128, row, 2));
    EXPECT_EQ(128, FindSparseTextureGLES(30)->width);
    EXPECT_EQ(1, FindSparseTextureGLES(30)->sparseLevels);
    ForgetSparseTextureGLES(30);
}

// GlesApi: texture storage, units, samplers and uploads.
#include <vector>

#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"
#include "Tests/Support/LogRecorder.h"

TEST_F(FakeGlesTest, KeptMipLevelsStopAtTheFormatsSmallestEdge)
{
    struct Case
    {
        uint32_t row;
        uint32_t dimension;
        int32_t mips;
        int32_t kept;
    };
    const Case cases[] = {
        {45, 2, 9, 5},                // 2 bpp PVRTC: 256 down to 16
        {47, 2, 9, 6},                // 4 bpp PVRTC 2D: down to 8
        {47, 4, 9, 5},                // 4 bpp PVRTC cube: down to 16
        {57, 2, 9, 7},                // ETC2: down to 4
        {3, 2, 9, 9},                 // RGBA8: every level
        {3, 2, 1, 1},  {45, 2, 3, 1}, // fewer levels than the smallest edge needs
    };
    for (const Case& c : cases)
    {
        fake.Clear();
        EXPECT_EQ(c.kept, api.TextureStorage(5, c.dimension, c.row, c.mips, 256, 256, 1)) << c.row << " " << c.mips;
        // The whole chain is allocated (max level exists); the max level hides the rest.
        const std::vector<FakeGl::Call> storage = fake.CallsOf("glTexStorage2D");
        ASSERT_EQ(1u, storage.size());
        EXPECT_EQ(double(c.mips), storage[0].args[1]);
        bool maxLevelSet = false;
        for (const FakeGl::Call& call : fake.CallsOf("glTexParameteri"))
        {
            if (call.args[1] == double(GL_TEXTURE_MAX_LEVEL))
            {
                EXPECT_EQ(double(c.kept - 1), call.args[2]);
                maxLevelSet = true;
            }
        }
        EXPECT_TRUE(maxLevelSet);
    }
}

TEST_F(FakeGlesTest, ImmutableStorageTwiceChangesNothing)
{
    StartCaching();
    api.BindTexture(0, 3, 2);
    fake.Clear();
    fake.texParameters[GL_TEXTURE_IMMUTABLE_FORMAT] = 1;
    EXPECT_EQ(7, api.TextureStorage(5, 2, 57, 9, 256, 256, 1));
    EXPECT_EQ(0u, fake.Count("glTexStorage2D"));
    EXPECT_EQ(0u, fake.Count("glTexParameteri"));
    // The unit's texture is bound again afterwards.
    EXPECT_EQ(3u, api.GetBoundTexture(0));
    EXPECT_EQ(3.0, fake.CallsOf("glBindTexture").back().args[1]);
}

TEST_F(FakeGlesTest, StorageWithoutImmutableFormatsUsesTexImageAndMips)
{
    GetGlesCaps().hasTextureStorage = false;
    api.translate.Init(GetGraphicsCaps(), GetGlesCaps(), kGlesLevelES3);
    StartCaching();
    api.TextureStorage(5, 4, 3, 4, 8, 8, 1);
    EXPECT_EQ(6u, fake.Count("glTexImage2D"));
    EXPECT_EQ(1u, fake.Count("glGenerateMipmap"));
    EXPECT_EQ(double(GL_RGBA8), fake.CallsOf("glTexImage2D")[0].args[2]);
    fake.Clear();
    api.TextureStorage(6, 2, 57, 1, 8, 8, 1);
    EXPECT_EQ(1u, fake.Count("glCompressedTexImage2D"));
    EXPECT_EQ(0u, fake.Count("glGenerateMipmap"));
}

TEST_F(FakeGlesTest, DeletingATextureBoundOnTwoUnitsUnbindsBoth)
{
    StartCaching();
    uint32_t texture = 12;
    api.BindTexture(0, texture, 2);
    api.BindTexture(3, texture, 4);
    api.BindTexture(1, 5, 2);
    fake.Clear();
    api.DeleteTexture(texture);
    EXPECT_EQ(0u, api.GetBoundTexture(0));
    EXPECT_EQ(0u, api.GetBoundTexture(3));
    EXPECT_EQ(5u, api.GetBoundTexture(1));
    EXPECT_EQ(1, api.GetActiveTextureUnit());
    const std::vector<FakeGl::Call> binds = fake.CallsOf("glBindTexture");
    ASSERT_EQ(2u, binds.size());
    EXPECT_EQ(double(GL_TEXTURE_2D), binds[0].args[0]);
    EXPECT_EQ(double(GL_TEXTURE_CUBE_MAP), binds[1].args[0]);
    EXPECT_EQ("glDeleteTextures", fake.calls.back().name);
    EXPECT_EQ(kGlesNoObject, texture);
    fake.Clear();
    api.DeleteTexture(texture);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(FakeGlesTest, AnisotropyIsCappedByTheDevice)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasAnisoFilter = true;
    caps.maxAnisoLevel = 8;
    struct Case
    {
        int32_t asked;
        int expectedCalls;
        double set;
    };
    for (const Case& c : {Case{16, 1, 8.0}, Case{4, 1, 4.0}, Case{0, 0, 0.0}})
    {
        fake.Clear();
        api.TextureSampler(2, 2, 1, c.asked, true, 2, 0.0f, 0);
        std::vector<double> set;
        for (const FakeGl::Call& call : fake.CallsOf("glTexParameteri"))
        {
            if (call.args[1] == double(GL_TEXTURE_MAX_ANISOTROPY_EXT))
                set.push_back(call.args[2]);
        }
        ASSERT_EQ(size_t(c.expectedCalls), set.size()) << c.asked;
        if (!set.empty())
        {
            EXPECT_EQ(c.set, set[0]);
        }
    }
    fake.Clear();
    uint32_t sampler = api.CreateSampler(1, 0, 16);
    bool capped = false;
    for (const FakeGl::Call& call : fake.CallsOf("glSamplerParameteri"))
        capped |= call.args[1] == double(GL_TEXTURE_MAX_ANISOTROPY_EXT) && call.args[2] == 8.0;
    EXPECT_TRUE(capped);
    api.DeleteSampler(sampler);
    EXPECT_EQ(kGlesNoObject, sampler);
}

TEST_F(FakeGlesTest, SparseSizesMustBeTileMultiples)
{
    LogRecorder log;
    fake.formatValues[GLES_GL_VIRTUAL_PAGE_SIZE_X] = 128;
    fake.formatValues[GLES_GL_VIRTUAL_PAGE_SIZE_Y] = 128;
    fake.texParameters[GLES_GL_NUM_SPARSE_LEVELS] = 3;
    GlesApi& gl = api;
    gl.gl.glTexPageCommitment =
        reinterpret_cast<PFNGLTEXPAGECOMMITMENTEXTPROC>(fake.FunctionFor("glTexPageCommitment"));
    int32_t tileWidth = 0, tileHeight = 0, levels = 0;
    EXPECT_FALSE(gl.TextureStorageSparse(2, 3, 8, 1000, 512, tileWidth, tileHeight, levels));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Sparse textures on OpenGL must be multiple of tile size. Tile size for "
                                           "this format is 128x128; trying to create texture of size 1000x512"));
    EXPECT_EQ(0u, fake.Count("glTexStorage2D"));
    EXPECT_EQ(0u, fake.Count("glTexParameteri"));

    EXPECT_TRUE(gl.TextureStorageSparse(2, 3, 8, 1024, 512, tileWidth, tileHeight, levels));
    EXPECT_EQ(3, levels);
    const std::vector<FakeGl::Call> commits = fake.CallsOf("glTexPageCommitment");
    ASSERT_EQ(1u, commits.size());
    EXPECT_EQ(3.0, commits[0].args[1]);
    EXPECT_EQ(128.0, commits[0].args[5]);
    EXPECT_EQ(64.0, commits[0].args[6]);

    fake.formatValues.clear();
    EXPECT_FALSE(gl.TextureStorageSparse(2, 3, 8, 1024, 512, tileWidth, tileHeight, levels));
}

TEST_F(FakeGlesTest, UploadsPickTheCallByRowAndDimension)
{
    StartCaching();
    std::vector<uint8_t> data(64, 1);
    api.UploadTexture(4, 2, 0, 3, 0, 4, 4, 1, 64, data.data());
    EXPECT_EQ(1u, fake.Count("glTexSubImage2D"));
    api.UploadTexture(4, 5, 2, 57, 1, 4, 4, 1, 8, data.data());
    ASSERT_EQ(1u, fake.Count("glCompressedTexSubImage3D"));
    EXPECT_EQ(2.0, fake.CallsOf("glCompressedTexSubImage3D")[0].args[4]);
    api.UploadTexture(4, 4, 3, 3, 0, 4, 4, 1, 64, data.data());
    EXPECT_EQ(double(GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3), fake.CallsOf("glTexSubImage2D")[1].args[0]);
    api.UploadTextureSubData(4, 3, 3, 0, 1, 1, 1, 2, 2, 2, 32, data.data());
    EXPECT_EQ(1u, fake.Count("glTexSubImage3D"));
    // The unit's binding (none) comes back after each upload.
    EXPECT_EQ(0u, api.GetBoundTexture(0));
}

TEST_F(MesaGlesTest, RGBAUploadReadsBackThroughAFramebuffer)
{
    GlesApi& gl = *api;
    std::vector<uint8_t> bytes(4 * 4 * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    uint32_t texture = gl.CreateTexture(2, 3, 1, 4, 4, 1);
    gl.UploadTexture(texture, 2, 0, 3, 0, 4, 4, 1, int32_t(bytes.size()), bytes.data());
    EXPECT_EQ(0u, gl.GetBoundTexture(0));

    GlesFramebuffer framebuffer = gl.CreateFramebuffer();
    gl.BindFramebuffer(1, framebuffer);
    gl.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> read(bytes.size(), 0);
    gl.gl.glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    EXPECT_EQ(bytes, read);
    gl.BindFramebuffer(1, GlesFramebuffer{0, gl.GetCurrentContextHandle()});

    // Storage of an immutable texture is not made again.
    EXPECT_EQ(1, gl.TextureStorage(texture, 2, 3, 1, 4, 4, 1));
    gl.TextureSampler(2, 1, 1, 16, false, 2, 0.0f, 0);
    gl.DeleteFramebuffer(framebuffer, kGlesNullFramebuffer);
    gl.DeleteTexture(texture);
    EXPECT_TRUE(gl.CheckErrors("texture", __FILE__, __LINE__));
}

// GlesTranslate: per-device tables built from the capabilities and the constant tables.
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"

namespace
{
struct TranslateSetup
{
    int32_t level;
    bool storage;
    bool sRGB;
    int32_t swizzle;
};

GlesTranslate Build(const TranslateSetup& setup)
{
    GraphicsCaps caps;
    GlesCaps gles = {};
    caps.hasSRGBReadWrite = setup.sRGB;
    gles.hasTextureStorage = setup.storage;
    gles.textureSwizzleMode = setup.swizzle;
    GlesTranslate translate;
    translate.Init(caps, gles, setup.level);
    return translate;
}
} // namespace

TEST(GlesTranslate, SRGBRowDependsOnLevelAndStorage)
{
    struct Case
    {
        TranslateSetup setup;
        uint32_t internal, external;
    };
    const Case cases[] = {
        {{1, false, true, 0}, GL_SRGB_ALPHA_EXT, GL_SRGB_ALPHA_EXT},
        {{1, true, true, 0}, GL_SRGB8_ALPHA8, GL_RGBA},
        {{1, false, false, 0}, GL_SRGB_ALPHA_EXT, GL_RGBA},
        {{2, false, true, 0}, GL_SRGB8_ALPHA8, GL_RGBA},
    };
    for (const Case& c : cases)
    {
        const GlesFormatRow row = Build(c.setup).GetFormatRow(4);
        EXPECT_EQ(c.internal, row.internalFormat) << c.setup.level << c.setup.storage << c.setup.sRGB;
        EXPECT_EQ(c.external, row.externalFormat) << c.setup.level << c.setup.storage << c.setup.sRGB;
    }
}

TEST(GlesTranslate, AlphaRowIsRedWithSwizzleOrAlphaWithout)
{
    const GlesFormatRow swizzled = Build({2, true, true, 2}).GetFormatRow(13);
    EXPECT_EQ(uint32_t(GL_R8), swizzled.internalFormat);
    EXPECT_EQ(uint32_t(GL_RED), swizzled.externalFormat);
    EXPECT_EQ(7u, swizzled.swizzle);
    EXPECT_EQ(uint32_t(kGlesFormatImmutable), swizzled.flags);
    const GlesFormatRow plain = Build({1, false, false, 0}).GetFormatRow(13);
    EXPECT_EQ(uint32_t(GL_ALPHA), plain.internalFormat);
    EXPECT_EQ(uint32_t(GL_ALPHA), plain.externalFormat);
    EXPECT_EQ(0u, plain.flags);
}

TEST(GlesTranslate, FormatCodesToRows)
{
    const GlesTranslate translate = Build({2, true, true, 2});
    struct Case
    {
        int32_t code;
        bool sRGB;
        uint32_t row;
    };
    const Case textures[] = {{4, true, 4},   {4, false, 3}, {12, true, 39}, {25, true, 44},
                             {48, true, 68}, {1, true, 13}, {0, false, 0},  {21, false, 0}};
    for (const Case& c : textures)
        EXPECT_EQ(c.row, translate.GetTextureFormatRow(c.code, c.sRGB)) << c.code;
    EXPECT_EQ(kGlesNoFormatRow, translate.GetRenderTextureFormatRow(21, false));
    EXPECT_EQ(kGlesNoFormatRow, translate.GetRenderTextureFormatRow(21, true));
    EXPECT_EQ(3u, translate.GetRenderTextureFormatRow(0, false));
    EXPECT_EQ(4u, translate.GetRenderTextureFormatRow(0, true));
    EXPECT_EQ(31u, translate.GetDepthFormatRow(2));
}

TEST(GlesTranslate, FindFormatRowOfNativeFormats)
{
    struct Case
    {
        uint32_t format;
        uint32_t row;
    };
    const Case cases[] = {
        {GL_RGBA8, 3},
        {GL_R8, 3},
        {GL_COMPRESSED_SRGB8_ETC2, 3},
        {GL_SRGB8_ALPHA8, 4},
        {GL_DEPTH24_STENCIL8, 31},
        {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 67},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 78},
        {GL_ETC1_RGB8_OES, 55},
        {GL_R16F, 19},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.row, GlesTranslate::FindFormatRow(c.format)) << std::hex << c.format;
}

TEST(GlesTranslate, StageLookupBothWays)
{
    for (uint32_t stage = 0; stage < 6; ++stage)
        EXPECT_EQ(stage, GlesTranslate::FindStageIndex(GlesTranslate::GetShaderStage(stage)));
    EXPECT_EQ(kGlesInvalidEnum, GlesTranslate::FindStageIndex(GL_TEXTURE_2D));
}

TEST(GlesTranslate, TargetsFollowTheCapabilities)
{
    GraphicsCaps caps;
    GlesCaps gles = {};
    caps.supports3DTextures = false;
    caps.supports2DArrayTextures = true;
    GlesTranslate translate;
    translate.Init(caps, gles, 2);
    EXPECT_EQ(uint32_t(GL_FRAMEBUFFER), translate.GetFramebufferTarget(0));
    EXPECT_EQ(uint32_t(GL_FRAMEBUFFER), translate.GetFramebufferTarget(1));
    EXPECT_EQ(kGlesInvalidEnum, translate.GetTextureTarget(3));
    EXPECT_EQ(uint32_t(GL_TEXTURE_2D_ARRAY), translate.GetTextureTarget(5));
    EXPECT_EQ(uint32_t(GL_BUFFER_OBJECT_EXT), translate.GetObjectLabelType(0));
    gles.hasReadDrawFramebuffers = true;
    gles.hasKHRDebug = true;
    translate.Init(caps, gles, 1);
    EXPECT_EQ(uint32_t(GL_READ_FRAMEBUFFER), translate.GetFramebufferTarget(1));
    EXPECT_EQ(uint32_t(GL_HALF_FLOAT_OES), translate.GetVertexType(1));
    EXPECT_EQ(uint32_t(GL_BUFFER), translate.GetObjectLabelType(0));
    EXPECT_EQ(uint32_t(GL_FRAMEBUFFER), translate.GetObjectLabelType(9));
}

TEST(GlesTranslate, ConstantTables)
{
    EXPECT_EQ(uint32_t(GL_ALWAYS), GlesTranslate::GetCompareFunction(0));
    EXPECT_EQ(uint32_t(GL_GEQUAL), GlesTranslate::GetCompareFunction(7));
    EXPECT_EQ(uint32_t(GL_ONE_MINUS_SRC_ALPHA), GlesTranslate::GetBlendFactor(10));
    EXPECT_EQ(kGlesInvalidEnum, GlesTranslate::GetBlendOperation(5));
    EXPECT_EQ(uint32_t(GL_HSL_LUMINOSITY_KHR), GlesTranslate::GetBlendOperation(35));
    EXPECT_EQ(kGlesInvalidEnum, GlesTranslate::GetTopology(2));
    EXPECT_EQ(uint32_t(GL_COLOR_ATTACHMENT7), GlesTranslate::GetReadBuffer(10));
    EXPECT_EQ(uint32_t(GL_LINEAR_MIPMAP_LINEAR), GlesTranslate::GetMinFilter(2, true));
    EXPECT_EQ(kGlesInvalidEnum, GlesTranslate::GetMinFilter(2, false));
    EXPECT_EQ(0x30u | 0x0Cu | 0x2u, GlesTranslate::GetAttribPackingBits(2, 4, 2));
    EXPECT_EQ(0x20u | 0x4u | 0x1u, GlesTranslate::GetAttribPackingBits(1, 2, 3));
    EXPECT_EQ(uint32_t(GL_STATIC_COPY), GlesTranslate::GetBufferUsageHint(3));
    EXPECT_EQ(uint32_t(GL_RED), GlesTranslate::GetSwizzle(7)[3]);
    EXPECT_EQ(4u, GlesTranslate::GetSRGBTwinRow(3));
    EXPECT_EQ(4u, GlesTranslate::GetSRGBTwinRow(4));
    EXPECT_EQ(44u, GlesTranslate::GetSRGBTwinRow(43));
    EXPECT_EQ(42u, GlesTranslate::GetSRGBTwinRow(42));
}

TEST_F(FakeGlesTest, FormatPredicatesReadTheCurrentLayersTable)
{
    EXPECT_TRUE(HasDepthAndStencil(31));
    EXPECT_FALSE(HasDepthAndStencil(30));
    EXPECT_TRUE(IsFloatFormat(19));
    EXPECT_TRUE(IsFloatFormat(25));
    EXPECT_FALSE(IsFloatFormat(3));
    EXPECT_TRUE(IsIntegerFormat(29));
    EXPECT_FALSE(IsIntegerFormat(25));
}

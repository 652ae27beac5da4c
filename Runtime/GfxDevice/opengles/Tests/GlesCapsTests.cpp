// Capability detection and format support: the rules on a scripted driver, and what Mesa's
// llvmpipe gives.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"

namespace
{
class GlesCapsFake : public FakeGlesTest
{
protected:
    void SetUp() override
    {
        FakeGlesTest::SetUp();
        ResetGlesCaps();
        fake.integers[GL_MAJOR_VERSION] = 3;
        fake.integers[GL_MINOR_VERSION] = 2;
        fake.integers[GL_MAX_SAMPLES] = 4;
        fake.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        fake.integers[GL_MAX_COLOR_ATTACHMENTS] = 4;
        fake.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 48;
    }

    // Detection at the requested level; answers the resolved level.
    int32_t Detect(int32_t requested)
    {
        api.LoadEntryPoints(requested);
        int32_t level = requested;
        InitGraphicsCapsGLES(api, GetGraphicsCaps(), level);
        return level;
    }
};
} // namespace

TEST_F(GlesCapsFake, LevelIsTheSmallerOfRequestedAndDetected)
{
    struct Case
    {
        int32_t requested;
        int major, minor;
        int32_t resolved;
    };
    const Case cases[] = {
        {2, 3, 1, 2},                // ES 3.1 driver, ES 3.0 asked
        {4, 3, 0, 2},                // ES 3.0 driver, extension pack asked
        {3, 2, 0, 1},                // an ES 2 driver
        {3, 9, 9, 3},                // an unknown version resolves to the request
        {12, 4, 1, 8},               // desktop 4.1
        {12, 3, 3, 6},               // desktop 3.3
        {12, 3, 1, 5},               // desktop 3.1
        {7, 4, 5, 7},  {3, 0, 0, 1}, // an ES 2.0 driver: its version text decides (below)
    };
    for (const Case& c : cases)
    {
        ResetGlesCaps();
        fake.integers[GL_MAJOR_VERSION] = c.major;
        fake.integers[GL_MINOR_VERSION] = c.minor;
        fake.version = c.major == 0 ? "OpenGL ES 2.0 Fake" : "OpenGL ES 3.2 Fake";
        EXPECT_EQ(c.resolved, Detect(c.requested)) << c.requested << " " << c.major << "." << c.minor;
        EXPECT_EQ(c.resolved, GetGlesCaps().level);
        EXPECT_EQ(c.resolved, GetGraphicsCaps().gles.featureLevel);
    }
}

TEST_F(GlesCapsFake, AnES2RequestNeverAsksTheVersionIntegers)
{
    EXPECT_EQ(1, Detect(kGlesLevelES2));
    EXPECT_EQ(2, GetGlesCaps().glMajorVersion);
    EXPECT_EQ(0, GetGlesCaps().glMinorVersion);
    for (const FakeGl::Call& call : fake.CallsOf("glGetIntegerv"))
    {
        EXPECT_NE(double(GL_MAJOR_VERSION), call.args[0]);
        EXPECT_NE(double(GL_MINOR_VERSION), call.args[0]);
    }
    std::vector<int32_t> types(GetGlesCaps().programTypes, GetGlesCaps().programTypes + GetGlesCaps().programTypeCount);
    EXPECT_EQ(std::vector<int32_t>{5}, types);
    EXPECT_EQ(30, GetGraphicsCaps().shaderLevel);
}

TEST_F(GlesCapsFake, LegacyES2GpuOnlyAtLevelOne)
{
    fake.renderer = "PowerVR SGX 543";
    Detect(kGlesLevelES2);
    EXPECT_TRUE(GetGlesCaps().isLegacyES2Gpu);
    ResetGlesCaps();
    Detect(kGlesLevelES3);
    EXPECT_FALSE(GetGlesCaps().isLegacyES2Gpu);
}

TEST_F(GlesCapsFake, FamilyFlagsFromTheRendererYetAlwaysPowerVRAndTileBased)
{
    fake.renderer = "Mali-T880";
    Detect(kGlesLevelES3);
    const GlesCaps& gles = GetGlesCaps();
    EXPECT_TRUE(gles.isMali);
    EXPECT_TRUE(gles.isMaliES);
    EXPECT_TRUE(gles.isPowerVR);
    EXPECT_TRUE(gles.isTileBased);
    EXPECT_FALSE(gles.isAdreno);
}

TEST_F(GlesCapsFake, ForceClampedES2KeepsTheLevelsOwnValues)
{
    ScopedCommandLine commandLine({"-force-clamped"});
    fake.extensions = {"GL_EXT_texture_filter_anisotropic",
                       "GL_OES_texture_npot",
                       "GL_EXT_multisampled_render_to_texture",
                       "GL_IMG_texture_compression_pvrtc",
                       "GL_EXT_texture_compression_s3tc",
                       "GL_AMD_compressed_ATC_texture",
                       "GL_KHR_texture_compression_astc_ldr",
                       "GL_OES_compressed_ETC1_RGB8_texture",
                       "GL_EXT_shadow_samplers",
                       "GL_OES_depth_texture",
                       "GL_APPLE_framebuffer_multisample"};
    fake.integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 16;
    Detect(kGlesLevelES2);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GlesCaps& gles = GetGlesCaps();
    EXPECT_TRUE(gles.forceClamped);
    EXPECT_EQ(1, caps.maxAnisoLevel);
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_EQ(1, caps.npotSupport);
    EXPECT_TRUE(caps.supportsImageEffects) << "restricted sizes still take screen-sized targets";
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_EQ(1, gles.maxSamples);
    for (int code : {30, 31, 32, 33, 10, 11, 12, 35, 36, 48, 59, 34})
        EXPECT_FALSE(caps.supportsTextureFormat[code]) << code;
    // Tested even when forced.
    EXPECT_TRUE(caps.hasNativeShadowMap);
    EXPECT_TRUE(caps.hasNativeDepthTexture);
    EXPECT_TRUE(gles.hasReadDrawFramebuffers);
}

TEST_F(GlesCapsFake, LimitsAreClampedToWhatTheBackEndUses)
{
    struct Case
    {
        int attribs, attachments;
        int32_t expectedAttribs, expectedTargets;
    };
    const Case cases[] = {{16, 16, 15, 8}, {8, 0, 8, 1}, {15, 4, 15, 4}};
    for (const Case& c : cases)
    {
        ResetGlesCaps();
        fake.integers[GL_MAX_VERTEX_ATTRIBS] = c.attribs;
        fake.integers[GL_MAX_COLOR_ATTACHMENTS] = c.attachments;
        Detect(kGlesLevelES3);
        EXPECT_EQ(c.expectedAttribs, GetGlesCaps().maxVertexAttribs);
        EXPECT_EQ(c.expectedTargets, GetGraphicsCaps().maxMRTs);
    }
    EXPECT_EQ(32, GetGraphicsCaps().maxTexImageUnits);
    EXPECT_EQ(32, GetGlesCaps().maxTextureUnits);
}

TEST_F(GlesCapsFake, VersionStringWords)
{
    struct Case
    {
        const char* version;
        int32_t esMajor;
        const char* library;
        const char* fixed;
    };
    const Case cases[] = {
        {"OpenGL ES 3.0 Vendor Driver 1.2", 3, "Vendor Driver 1.2", "OpenGL ES 3.0 Vendor Driver 1.2"},
        {"4.5.0 NVIDIA 390", 0, "n/a", "OpenGL 4.5.0 NVIDIA 390"},
        {"OpenGL ES", 0, "n/a", "OpenGL ES"},
        {"OpenGL  ES  2.0", 2, "n/a", "OpenGL  ES  2.0"},
    };
    for (const Case& c : cases)
    {
        ResetGlesCaps();
        fake.version = c.version;
        Detect(kGlesLevelES3);
        EXPECT_EQ(c.esMajor, GetGlesCaps().esMajorVersion) << c.version;
        EXPECT_STREQ(c.library, GetGraphicsCaps().driverName.c_str()) << c.version;
        EXPECT_STREQ(c.fixed, GetGlesCaps().fixedVersionString.c_str()) << c.version;
    }
}

TEST_F(GlesCapsFake, ZeroSamplesSwitchMultisamplingOff)
{
    fake.integers[GL_MAX_SAMPLES] = 0;
    Detect(kGlesLevelES3);
    EXPECT_FALSE(GetGraphicsCaps().hasMultiSample);
    EXPECT_FALSE(GetGlesCaps().hasMSAARenderToTexture);
    EXPECT_EQ(1, GetGlesCaps().maxSamples);
}

TEST_F(GlesCapsFake, NullDriverStringsDetectWithoutCrashing)
{
    fake.nullStrings = true;
    Detect(kGlesLevelES3);
    EXPECT_TRUE(GetGraphicsCaps().rendererName.empty());
    EXPECT_STREQ("OpenGL ", GetGlesCaps().fixedVersionString.c_str());
    EXPECT_EQ(0, GetGlesCaps().esMajorVersion);
}

TEST_F(GlesCapsFake, WithoutComputeEveryRandomWriteFlagIsClear)
{
    Detect(kGlesLevelES3);
    ASSERT_FALSE(GetGraphicsCaps().supportsComputeShaders);
    for (int code = 0; code < kRTFormatCount; ++code)
        EXPECT_FALSE(GetGraphicsCaps().supportsRandomWriteFormat[code]) << code;
    ResetGlesCaps();
    Detect(kGlesLevelES31);
    ASSERT_TRUE(GetGraphicsCaps().supportsComputeShaders);
    for (int code : {0, 2, 11, 14, 17, 19})
        EXPECT_TRUE(GetGraphicsCaps().supportsRandomWriteFormat[code]) << code;
    EXPECT_FALSE(GetGraphicsCaps().supportsRandomWriteFormat[8]);
}

TEST_F(GlesCapsFake, DesktopAmdHasNoEtc2AndEtc1OnlyByExtension)
{
    fake.renderer = "AMD Radeon Pro";
    fake.integers[GL_MAJOR_VERSION] = 4;
    fake.integers[GL_MINOR_VERSION] = 5;
    Detect(12);
    EXPECT_FALSE(GetGraphicsCaps().supportsTextureFormat[45]);
    EXPECT_FALSE(GetGraphicsCaps().supportsTextureFormat[34]);
    ResetGlesCaps();
    fake.extensions = {"GL_OES_compressed_ETC1_RGB8_texture"};
    Detect(12);
    EXPECT_TRUE(GetGraphicsCaps().supportsTextureFormat[34]);
    EXPECT_FALSE(GetGraphicsCaps().supportsTextureFormat[47]);
}

TEST_F(GlesCapsFake, ES2RenderTexturesWithoutProbesForIntegerAndRG)
{
    fake.extensions = {"GL_EXT_texture_rg"};
    api.LoadEntryPoints(kGlesLevelES2);
    int32_t level = kGlesLevelES2;
    InitGraphicsCapsGLES(api, GetGraphicsCaps(), level);
    api.translate.Init(GetGraphicsCaps(), GetGlesCaps(), level);
    InitFormatSupportGLES(api, GetGraphicsCaps());
    const bool* rt = GetGraphicsCaps().supportsRenderTextureFormat;
    EXPECT_FALSE(rt[17]);
    EXPECT_FALSE(rt[18]);
    EXPECT_FALSE(rt[19]);
    EXPECT_TRUE(rt[16]);
    EXPECT_FALSE(rt[10]);
    EXPECT_TRUE(rt[0]);

    ResetGlesCaps();
    fake.extensions.clear();
    level = kGlesLevelES2;
    InitGraphicsCapsGLES(api, GetGraphicsCaps(), level);
    InitFormatSupportGLES(api, GetGraphicsCaps());
    EXPECT_FALSE(GetGraphicsCaps().supportsRenderTextureFormat[16]);
}

TEST_F(GlesCapsFake, ES3ProbesFloatFormatsAndTheDriverDecides)
{
    Detect(kGlesLevelES3);
    api.translate.Init(GetGraphicsCaps(), GetGlesCaps(), kGlesLevelES3);
    fake.framebufferStatus = GL_FRAMEBUFFER_UNSUPPORTED;
    fake.Clear();
    InitFormatSupportGLES(api, GetGraphicsCaps());
    const bool* rt = GetGraphicsCaps().supportsRenderTextureFormat;
    for (int code : {11, 12, 14, 2, 4})
        EXPECT_FALSE(rt[code]) << code;
    // 4, 5, 6, 14, 12, 11, 15, 13, 2, 8, 17, 18, 19, 22: fourteen probes, each cleaning up.
    EXPECT_EQ(14u, fake.Count("glCheckFramebufferStatus"));
    EXPECT_EQ(14u, fake.Count("glDeleteFramebuffers"));
    EXPECT_EQ(14u, fake.Count("glDeleteTextures"));
}

TEST(GlesCapsMesa, ES3ContextOnLlvmpipe)
{
    ResetGlesCaps();
    if (MesaContext() == nullptr)
        GTEST_SKIP() << "no surfaceless Mesa context";
    GlesApi api;
    api.Init(kGlesLevelES3);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GlesCaps& gles = GetGlesCaps();
    EXPECT_EQ(kGlesLevelES3, gles.level);
    std::vector<int32_t> types(gles.programTypes, gles.programTypes + gles.programTypeCount);
    EXPECT_EQ(std::vector<int32_t>{4}, types);
    EXPECT_TRUE(caps.hasMultiSample);
    EXPECT_EQ(4, gles.maxSamples);
    EXPECT_EQ(3, gles.esMajorVersion);
    EXPECT_TRUE(caps.supportsTextureFormat[10]);  // S3TC
    EXPECT_TRUE(caps.supportsTextureFormat[45]);  // ETC2
    EXPECT_TRUE(caps.supportsTextureFormat[48]);  // ASTC
    EXPECT_FALSE(caps.supportsTextureFormat[30]); // PVRTC
    EXPECT_EQ(2, caps.npotSupport);
    EXPECT_TRUE(caps.supportsImageEffects);
    EXPECT_TRUE(gles.hasTextureStorage);
    EXPECT_TRUE(gles.hasBlitFramebuffer);
    EXPECT_STREQ("OpenGL ES 3.2 Mesa 22.3.6", caps.driverVersion.c_str());
    ResetGlesCaps();
}

TEST(GlesCapsMesa, RenderTextureFlagsAreWhatMesaReportsComplete)
{
    ResetGlesCaps();
    if (MesaContext() == nullptr)
        GTEST_SKIP() << "no surfaceless Mesa context";
    GlesApi api;
    api.Init(kGlesLevelES3);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Each probed format against a framebuffer made here with plain GL calls.
    for (int code : {2, 4, 5, 6, 8, 11, 12, 13, 14, 15, 17, 18, 19, 22})
    {
        const GlesFormatRow& row = api.translate.GetFormatRow(api.translate.GetRenderTextureFormatRow(code, false));
        GLuint texture = 0, framebuffer = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexStorage2D(GL_TEXTURE_2D, 1, row.internalFormat, 16, 16);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
        EXPECT_EQ(complete, caps.supportsRenderTextureFormat[code]) << code;
    }
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[16]);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    ResetGlesCaps();
}

// Mesa reads the version override once per process, so the ES 2 context lives in a child run
// of this program (the second test below, which does nothing unless the parent started it).
TEST(GlesCapsMesa, TrueES2ContextResolvesToLevelOne)
{
    if (MesaContext() == nullptr)
        GTEST_SKIP() << "no surfaceless Mesa context";
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    std::string filter = "--gtest_filter=GlesCapsMesaES2Child.*";
    char* argv[] = {self, filter.data(), nullptr};
    std::vector<std::string> environment = {"MESA_GLES_VERSION_OVERRIDE=2.0", "QUELLIN_GLES_ES2_CHILD=1"};
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(0, posix_spawn(&child, self, nullptr, nullptr, argv, envp.data()));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the ES 2 checks failed in the child run";
}

TEST(GlesCapsMesaES2Child, LevelOneWithoutMultisampling)
{
    if (getenv("QUELLIN_GLES_ES2_CHILD") == nullptr)
        GTEST_SKIP() << "runs only in the child started by TrueES2ContextResolvesToLevelOne";
    ResetGlesCaps();
    std::shared_ptr<plat::GLContext> es2 = plat::GLContext::create(2);
    ASSERT_NE(nullptr, es2);
    ASSERT_TRUE(plat::GLContext::setCurrentContext(es2.get()));
    {
        GlesApi api;
        api.Init(kGlesLevelES3);
        EXPECT_STREQ("OpenGL ES 2.0 Mesa 22.3.6", GetGraphicsCaps().driverVersion.c_str());
        EXPECT_EQ(kGlesLevelES2, GetGlesCaps().level);
        EXPECT_FALSE(GetGraphicsCaps().hasMultiSample);
        EXPECT_EQ(1, GetGlesCaps().maxSamples);
        EXPECT_EQ(2, GetGraphicsCaps().npotSupport);
        std::vector<int32_t> types(GetGlesCaps().programTypes,
                                   GetGlesCaps().programTypes + GetGlesCaps().programTypeCount);
        EXPECT_EQ(std::vector<int32_t>{5}, types);
        EXPECT_FALSE(GetGraphicsCaps().supportsRenderTextureFormat[17]);
        api.InitCachedState();
        EXPECT_TRUE(api.CheckErrors("ES 2 start", __FILE__, __LINE__));
    }
    plat::GLContext::setCurrentContext(nullptr);
    es2.reset();
    ResetGlesCaps();
}

// GLSL program texts: stage sections, array uniform names, stage assembly, the precision and
// Adreno insertions, and the uniform cache layout.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslSource.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

TEST(GlslSource, DefineBlocks)
{
    struct Case
    {
        const char* keyword;
        std::string source;
        std::string result;
        std::string remainder;
    };
    const std::string mixed = "A\n#ifdef VERTEX\nv\n#endif\nB\n#ifdef FRAGMENT\nf\n#endif\nC";
    const Case cases[] = {
        {"VERTEX", mixed, "\nv\n", "A\nB\n#ifdef FRAGMENT\nf\n#endif\nC"},
        {"FRAGMENT", mixed, "\nf\n", "A\n#ifdef VERTEX\nv\n#endif\nB\nC"},
        // A longer keyword is another block.
        {"VERTEX", "#ifdef VERTEXLIGHT\nx\n#endif\n", "", "#ifdef VERTEXLIGHT\nx\n#endif\n"},
        // Nested conditionals: the block ends at its own #endif.
        {"VERTEX", "#ifdef VERTEX\na\n#ifdef FOG\nb\n#endif\nc\n#endif\nd", "\na\n#ifdef FOG\nb\n#endif\nc\n", "d"},
        // Unclosed: nothing taken, the remainder keeps it.
        {"VERTEX", "x\n#ifdef VERTEX\nv\n", "", "x\n#ifdef VERTEX\nv\n"},
        {"HULL", mixed, "", mixed},
        // Two blocks of one keyword, and a block at the very end.
        {"VERTEX", "#ifdef VERTEX\n1\n#endif\nm\n#ifdef VERTEX\n2\n#endif", "\n1\n\n2\n", "m\n"},
        {"VERTEX", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        std::string remainder = "stale";
        EXPECT_EQ(c.result, ExtractDefineBlocks(c.keyword, c.source, &remainder));
        EXPECT_EQ(c.remainder, remainder);
        EXPECT_EQ(c.result, ExtractDefineBlocks(c.keyword, c.source, nullptr));
    }
}

TEST(GlslSource, ArrayUniformNames)
{
    bool zero = false;
    EXPECT_TRUE(IsArrayUniformName("ab[0]", 5, 1, &zero));
    EXPECT_TRUE(zero);
    EXPECT_FALSE(IsArrayUniformName("abcde", 5, 1, &zero));
    EXPECT_FALSE(zero);
    EXPECT_FALSE(IsArrayUniformName("[0]", 3, 1, &zero));
    EXPECT_FALSE(zero);
    EXPECT_TRUE(IsArrayUniformName("abc", 3, 3, nullptr));
}

TEST(GlslSource, StageAssemblyPutsSharedCodeInFrontAndTrims)
{
    const std::string text = "  \n#ifdef VERTEX\nvoid v();\n#endif\nshared;\n#ifdef FRAGMENT\nvoid f();\n#endif\n\t";
    const GlslStageSources stages = AssembleStageSources(text);
    EXPECT_TRUE(stages.hasSections);
    EXPECT_EQ("shared;\n\t\nvoid v();", stages.vertex);
    EXPECT_EQ("shared;\n\t\nvoid f();", stages.fragment);
    EXPECT_EQ("", stages.geometry);
    EXPECT_EQ("", stages.tessControl);
    EXPECT_EQ("", stages.tessEvaluation);

    const GlslStageSources withHull =
        AssembleStageSources("s;\n#ifdef HULL\nh();\n#endif\n#ifdef DOMAIN\nd();\n#endif\n#ifdef GEOMETRY\n#endif\n");
    EXPECT_EQ("s;\n\nh();", withHull.tessControl);
    EXPECT_EQ("s;\n\nd();", withHull.tessEvaluation);
    EXPECT_EQ("", withHull.geometry); // a section under 3 characters gets no shared code
    EXPECT_FALSE(AssembleStageSources("void main() {}").hasSections);
}

TEST(GlslSource, PrecisionGoesAfterTheDirectivesAtEsLevelsOnly)
{
    const std::string text = "#version 300 es\n#extension GL_EXT_x : enable\nout vec4 c;";
    EXPECT_EQ("#version 300 es\n#extension GL_EXT_x : enable\nprecision highp float;\nout vec4 c;",
              CompleteFragmentSource(text, kGlesLevelES3, true, false));
    EXPECT_EQ("#version 300 es\n#extension GL_EXT_x : enable\nprecision mediump float;\nout vec4 c;",
              CompleteFragmentSource(text, kGlesLevelES2, false, false));
    const std::string commented = "#version 100\n// precision mediump float\nvoid main() {}";
    EXPECT_EQ(commented, CompleteFragmentSource(commented, kGlesLevelES3, true, false));
    EXPECT_EQ(text, CompleteFragmentSource(text, kGlesLevelGL45, true, false));
    // On Adreno the define lands before the inserted precision line.
    EXPECT_EQ("#version 300 es\n#define QUELLIN_ADRENO_ES3 1\nprecision highp float;\nvoid main() {}",
              CompleteFragmentSource("#version 300 es\nvoid main() {}", kGlesLevelES3, true, true));
    std::string header, rest;
    SplitGlslHeader("\r\n  #version 100\r\nuniform x;", header, rest);
    EXPECT_EQ("\r\n  #version 100\r\n", header);
    EXPECT_EQ("uniform x;", rest);
}

TEST_F(FakeGlesTest, AdrenoRendererStringMarksBothStages)
{
    fake.renderer = "Adreno (TM) 540";
    fake.integers[GL_MAJOR_VERSION] = 3;
    api.LoadEntryPoints(kGlesLevelES3);
    int32_t level = kGlesLevelES3;
    InitGraphicsCapsGLES(api, GetGraphicsCaps(), level);
    const GlesCaps& gles = GetGlesCaps();
    ASSERT_TRUE(gles.isAdreno);
    EXPECT_EQ("#version 300 es\n#define QUELLIN_ADRENO_ES3 1\nin vec4 p;",
              InsertAdrenoDefine("#version 300 es\nin vec4 p;"));
    fake.Clear();
    CreateFragmentShaderGLES(api, "#version 300 es\nprecision mediump float;\nvoid main() {}");
    ASSERT_EQ(1u, fake.Count("glShaderSource"));
    EXPECT_EQ(1u, fake.Count("glCreateShader"));
}

TEST(GlslSource, UniformCacheLayout)
{
    GpuProgramParameters layout;
    layout.AddVectorParam("_F", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_V", 1, 3, kShaderParamFloat, 4, -1, nullptr);
    layout.AddConstantBuffer("CB", 64, 0, 0);
    layout.AddMatrixParam("_M", 0, 0, kShaderParamFloat, 4, 4, 0, nullptr);
    layout.FinishLayout();
    GlslUniformCache cache;
    LayoutUniformCache(cache, layout);
    ASSERT_EQ(3u, cache.offsets.size());
    EXPECT_EQ(0, cache.offsets[0]);
    EXPECT_EQ(1, cache.offsets[1]);
    EXPECT_EQ(13, cache.offsets[2]);
    ASSERT_EQ(29u, cache.values.size());
    for (uint32_t word : cache.values)
        EXPECT_EQ(0x7FC00000u, word);
}

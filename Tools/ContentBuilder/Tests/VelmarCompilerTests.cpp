#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Shaders/ShaderBlob.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
namespace fs = std::filesystem;

// A pass around a GLSL body; `extra` goes before the program (state lines, variant lines).
std::string Source(const std::string& name, const std::string& extra, const std::string& glsl)
{
    return "Shader \"" + name + "\" {\n" + // line 1
           "    SubShader {\n" +           // line 2
           "        Pass {\n" +            // line 3
           extra +                         // one line
           "            GLSL\n" +          // line 5
           glsl +                          // from line 6
           "ENDGLSL\n"
           "        }\n"
           "    }\n"
           "}\n";
}

const char* const kGoodGlsl = "#version 300 es\n"                        // line 6
                              "uniform highp mat4 glstate_matrix_mvp;\n" // line 7
                              "#ifdef VERTEX\n"                          // line 8
                              "in highp vec4 _glesVertex;\n"             // line 9
                              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "precision mediump float;\n"
                              "out mediump vec4 c;\n"
                              "void main() {\n"
                              "#ifdef RED\n"
                              "  c = vec4(1.0);\n"
                              "#else\n"
                              "  c = vec4(0.5);\n"
                              "#endif\n"
                              "}\n"
                              "#endif\n";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::vector<uint8_t> StoredBytesOf(const CompiledShader& compiled)
{
    Shader* shader = MakeShaderAsset(compiled);
    std::vector<uint8_t> bytes = WriteBytes(*shader);
    Object::Destroy(shader);
    return bytes;
}

TEST(VelmarCompiler, EveryContentShaderBuildsTheSameBytesTwice)
{
    std::vector<CompiledShader> first;
    std::vector<CompiledShader> second;
    ASSERT_EQ(CompileShaderFolder(QUELLIN_CONTENT_SOURCES "/shaders", first), "");
    ASSERT_EQ(CompileShaderFolder(QUELLIN_CONTENT_SOURCES "/shaders", second), "");
    ASSERT_GE(first.size(), 4u);
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(StoredBytesOf(first[i]), StoredBytesOf(second[i])) << first[i].file;
        // OpenGL ES 3, then OpenGL ES 2 (its blob may hold no variant).
        EXPECT_EQ(first[i].platform.platforms, (std::vector<uint32_t>{9, 5}));
    }
}

TEST(VelmarCompiler, VariantLinesExpandIntoDefinesAfterTheHeader)
{
    // Both keywords change the program, alone and together.
    const std::string glsl =
        ReplaceAll(kGoodGlsl, "#endif\n}\n", "#endif\n#ifdef FOG_LINEAR\n  c.a = 0.0;\n#endif\n}\n");
    CompiledShader compiled;
    ASSERT_EQ(
        CompileVelmar(Source("Test/Two", "Variants _ RED\nVariants _ FOG_LINEAR\n", glsl), "two.velmar", compiled), "");
    const SerializedPass& pass = compiled.parsed.m_SubShaders.at(0).m_Passes.at(0);
    // The four ES 3 variants, then their four ES 2 translations (same keywords, own blob).
    ASSERT_EQ(pass.programs[1].m_SubPrograms.size(), 8u);
    ASSERT_EQ(pass.programs[2].m_SubPrograms.size(), 8u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        const SerializedSubProgram& es2 = pass.programs[1].m_SubPrograms[4 + i];
        EXPECT_EQ(es2.m_GpuProgramType, 5);
        EXPECT_EQ(es2.m_BlobIndex, i);
        EXPECT_EQ(es2.keywords, pass.programs[1].m_SubPrograms[i].keywords);
    }
    EXPECT_EQ(pass.m_ProgramMask, 6u);

    std::vector<uint8_t> blob;
    const ShaderPlatformData& platform = compiled.platform;
    DecompressPlatformBlob(platform.compressedBlob, blob, platform.decompressedLengths[0],
                           platform.compressedLengths[0], platform.offsets[0]);
    ASSERT_EQ(GetBlobEntryCount(blob), 4u);
    const char* const expectedDefines[] = {"", "#define FOG_LINEAR 1\n", "#define RED 1\n",
                                           "#define FOG_LINEAR 1\n#define RED 1\n"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        ASSERT_TRUE(GetBlobEntry(blob, i, begin, end));
        std::unique_ptr<SerializedSubProgram> entry(ParseBlobEntry(begin, end));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_GpuProgramType, 4);
        EXPECT_EQ(entry->m_Channels.m_SourceMap, 1u); // _glesVertex only
        const std::string code(entry->code.begin(), entry->code.end());
        EXPECT_EQ(code.rfind(std::string("#version 300 es\n") + expectedDefines[i] + "#line 8\nuniform", 0), 0u)
            << code;
        EXPECT_EQ(entry->keywords, pass.programs[1].m_SubPrograms[i].keywords);
        EXPECT_EQ(pass.programs[1].m_SubPrograms[i].m_BlobIndex, i);
    }
}

// A combination whose extra keywords leave the preprocessed program as an earlier combination
// with a part of its keywords has it is left out (the runtime's best match takes that one); the
// same program under other keywords is kept, as is every combination where a keyword matters.
TEST(VelmarCompiler, CombinationsWhoseExtraKeywordsChangeNothingAreLeftOut)
{
    struct Case
    {
        const char* name;
        const char* lines;
        std::string glsl;
        std::vector<std::string> keptDefines;
    } cases[] = {
        {"a filter that matters only with a map",
         "Variants _ RED\nVariants _ SOFT\n",
         ReplaceAll(kGoodGlsl, "  c = vec4(1.0);\n", "  c = vec4(1.0);\n#ifdef SOFT\n  c.a = 0.5;\n#endif\n"),
         {"", "#define RED 1\n", "#define RED 1\n#define SOFT 1\n"}},
        {"two keywords with one program, neither a part of the other",
         "Variants _ RED BLUE\n",
         ReplaceAll(kGoodGlsl, "#ifdef RED\n", "#if defined(RED) || defined(BLUE)\n"),
         {"", "#define RED 1\n", "#define BLUE 1\n"}},
        {"a keyword the program never reads",
         "Variants _ RED\nVariants _ UNUSED\n",
         kGoodGlsl,
         {"", "#define RED 1\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompiledShader compiled;
        ASSERT_EQ(CompileVelmar(Source("Test/Kept", c.lines, c.glsl), "kept.velmar", compiled), "");
        const SerializedPass& pass = compiled.parsed.m_SubShaders.at(0).m_Passes.at(0);
        // Each kept ES 3 variant and its ES 2 translation.
        ASSERT_EQ(pass.programs[1].m_SubPrograms.size(), 2 * c.keptDefines.size());
        std::vector<uint8_t> blob;
        const ShaderPlatformData& platform = compiled.platform;
        DecompressPlatformBlob(platform.compressedBlob, blob, platform.decompressedLengths[0],
                               platform.compressedLengths[0], platform.offsets[0]);
        ASSERT_EQ(GetBlobEntryCount(blob), uint32_t(c.keptDefines.size()));
        for (uint32_t i = 0; i < uint32_t(c.keptDefines.size()); ++i)
        {
            const uint8_t* begin = nullptr;
            const uint8_t* end = nullptr;
            ASSERT_TRUE(GetBlobEntry(blob, i, begin, end));
            std::unique_ptr<SerializedSubProgram> entry(ParseBlobEntry(begin, end));
            ASSERT_NE(entry, nullptr);
            const std::string code(entry->code.begin(), entry->code.end());
            EXPECT_EQ(code.rfind("#version 300 es\n" + c.keptDefines[i] + "#line ", 0), 0u) << code;
            EXPECT_EQ(pass.programs[1].m_SubPrograms[i].m_BlobIndex, i);
        }
    }
}

TEST(VelmarCompiler, APassWithoutStateLinesDrawsAsAnOpaqueSurface)
{
    // Neither the depth test nor depth writes may be off unless a line says so: an opaque object
    // drawn without them is painted over by the sky drawn after it.
    struct Case
    {
        const char* lines;
        float cull, zTest, zWrite;
    };
    const Case cases[] = {
        {"            Name \"P\"\n", 2, 4, 1},
        {"            Cull Off ZWrite Off ZTest Always\n", 0, 8, 0},
    };
    for (const Case& c : cases)
    {
        CompiledShader compiled;
        ASSERT_EQ(CompileVelmar(Source("Test/State", c.lines, kGoodGlsl), "state.velmar", compiled), "");
        const SerializedShaderState& state = compiled.parsed.m_SubShaders.at(0).m_Passes.at(0).m_State;
        EXPECT_EQ(state.culling.val, c.cull) << c.lines;
        EXPECT_EQ(state.zTest.val, c.zTest) << c.lines;
        EXPECT_EQ(state.zWrite.val, c.zWrite) << c.lines;
    }
}

struct ErrorCase
{
    const char* what;
    std::string source;
    std::string expected;
};

TEST(VelmarCompiler, MistakesNameTheFileAndLine)
{
    const std::string badGlsl = ReplaceAll(kGoodGlsl, "vec4(0.5)", "vec3(0.5)");
    const std::string badInput = ReplaceAll(kGoodGlsl, "_glesVertex", "position");
    const ErrorCase cases[] = {
        {"GLSL error", Source("E", "Variants _ RED\n", badGlsl), "e.velmar:19: fragment program of variant []: "},
        {"unknown block", "Shader \"E\" {\n  Passes { }\n}\n", "e.velmar:2: unknown block 'Passes'"},
        {"unknown state", Source("E", "Blending One One\n", kGoodGlsl),
         "e.velmar:4: unknown render state or block 'Blending'"},
        {"unknown state value", Source("E", "Cull Sideways\n", kGoodGlsl), "e.velmar:4: unknown cull mode 'Sideways'"},
        {"unknown property kind", "Shader \"E\" {\n Properties {\n  _X (\"X\", Colour) = (1,1,1,1)\n }\n}\n",
         "e.velmar:3: unknown property kind 'Colour'"},
        {"unknown vertex input", Source("E", "\n", badInput),
         "e.velmar:6: variant []: vertex input 'position' is not one the device binds"},
        {"no program", "Shader \"E\" {\n SubShader {\n  Pass {\n  }\n }\n}\n",
         "e.velmar:3: the pass has no GLSL program"},
        {"unterminated program", "Shader \"E\" {\n SubShader {\n  Pass {\n   GLSL\n#version 300 es\n",
         "e.velmar:4: GLSL without ENDGLSL"},
    };
    for (const ErrorCase& c : cases)
    {
        CompiledShader compiled;
        const std::string error = CompileVelmar(c.source, "e.velmar", compiled);
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.what << ": " << error;
    }
    // The GLSL case quotes glslang's message.
    CompiledShader compiled;
    EXPECT_NE(CompileVelmar(Source("E", "Variants _ RED\n", badGlsl), "e.velmar", compiled).find("assign"),
              std::string::npos);
}

TEST(VelmarCompiler, FoldersRefuseDuplicateNamesAndMissingUsePassShaders)
{
    const fs::path folder = fs::temp_directory_path() / ("velmar-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    auto write = [&](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
    write(folder / "a.velmar", Source("Same", "\n", kGoodGlsl));
    write(folder / "sub" / "b.velmar", Source("Same", "\n", kGoodGlsl));
    std::vector<CompiledShader> shaders;
    std::string error = CompileShaderFolder(folder.string(), shaders);
    EXPECT_NE(error.find("b.velmar:1: the shader \"Same\" is also declared in"), std::string::npos) << error;

    fs::remove(folder / "sub" / "b.velmar");
    write(folder / "c.velmar", "Shader \"User\" {\n SubShader {\n  UsePass \"Nowhere/PASS\"\n }\n}\n");
    shaders.clear();
    error = CompileShaderFolder(folder.string(), shaders);
    EXPECT_NE(error.find("c.velmar:3: UsePass names the shader \"Nowhere\", which no source declares"),
              std::string::npos)
        << error;
    fs::remove_all(folder);
}
} // namespace

// The project's near-tree shader scales, bends and squashes its vertices about the tree's root,
// so they must reach it in object space: a run of trees batched into world space would draw every
// tree but the first, and its shadow, in the wrong place.
TEST(VelmarCompiler, TheTreeMeshShaderDisablesBatching)
{
    const std::filesystem::path file =
        std::filesystem::path(QUELLIN_CONTENT_SOURCES) / "shaders" / "terrain" / "TreeMesh.velmar";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good()) << file;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CompiledShader compiled;
    ASSERT_EQ(CompileVelmar(text, file.string(), compiled), "");
    ASSERT_FALSE(compiled.parsed.m_SubShaders.empty());
    for (const SerializedSubShader& sub : compiled.parsed.m_SubShaders)
    {
        // As the shader reads it when it chooses its sub-shader.
        const auto found = sub.m_Tags.tags.find(ShaderTagMap::GetOrCreate("DisableBatching"));
        ASSERT_NE(found, sub.m_Tags.tags.end());
        EXPECT_EQ(found->second, int32_t(kShaderTagTrue));
    }
}

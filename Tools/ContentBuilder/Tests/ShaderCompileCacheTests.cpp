#include "Tools/ContentBuilder/Shaders/ShaderCompileCache.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Object.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file below `folder` and its bytes, by path relative to it.
std::map<std::string, std::string> FilesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
    return files;
}

// What a compile gives that ends up in the data: the stored shader and the ES 2 notes.
struct Built
{
    std::vector<uint8_t> bytes;
    std::vector<std::string> withoutEs2;
    bool operator==(const Built& other) const { return bytes == other.bytes && withoutEs2 == other.withoutEs2; }
};

Built BuiltOf(const CompiledShader& compiled)
{
    Shader* shader = MakeShaderAsset(compiled);
    Built built{WriteBytes(*shader), compiled.withoutEs2};
    Object::Destroy(shader);
    return built;
}

// One pass, two variants: [] and [KEYWORD]. `vertex` and `fragment` are the stages' bodies.
std::string TwoVariantSource(const std::string& vertex, const std::string& fragment)
{
    return "Shader \"Test/Cached\" {\n"       // line 1
           "    SubShader {\n"                // line 2
           "        Pass {\n"                 // line 3
           "            Variants _ KEYWORD\n" // line 4
           "            GLSL\n"               // line 5
           "#version 300 es\n"                // line 6
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "#ifdef VERTEX\n" + // line 8
           vertex +
           "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nout mediump vec4 c;\n" + fragment +
           "#endif\n"
           "ENDGLSL\n"
           "        }\n"
           "    }\n"
           "}\n";
}

const char* const kVertex = "in highp vec4 _glesVertex;\n" // line 9
                            "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n";
const char* const kFragment = "void main() {\n" // line 15 after kVertex
                              "#ifdef KEYWORD\n"
                              "  c = vec4(1.0);\n"
                              "#else\n"
                              "  c = vec4(0.5);\n"
                              "#endif\n"
                              "}\n";

// A scratch folder of the test's own, removed with it.
struct ScratchFolder
{
    ScratchFolder()
        : path(fs::temp_directory_path() / ("quellin-shader-cache-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() { fs::remove_all(path); }
    const fs::path path;
};

// Compiles `source` with a cache in `cacheFolder` ("" for none): the error text, the compile in
// `built` and the cache's counts in `counts`.
std::string Compile(const std::string& source, const std::string& cacheFolder, Built& built,
                    ShaderCompileCache::Counts& counts)
{
    ShaderCompileCache cache(cacheFolder);
    CompiledShader compiled;
    const std::string error = CompileVelmar(source, "cached.velmar", compiled, &cache);
    if (error.empty())
        built = BuiltOf(compiled);
    counts = cache.GetCounts();
    return error;
}

TEST(ShaderCompileCache, TheFolderIsTheVariablesOrBesideTheProgram)
{
    struct Case
    {
        const char* variable;
        const char* program;
        const char* folder;
    } cases[] = {
        {nullptr, "/b/Tools/ContentBuilder/quellin-content", "/b/Tools/ContentBuilder/shader-cache"},
        {"", "/b/Tools/ContentBuilder/quellin-content", "/b/Tools/ContentBuilder/shader-cache"},
        {"/tmp/shaders", "/b/Tools/ContentBuilder/quellin-content", "/tmp/shaders"},
        {"off", "/b/Tools/ContentBuilder/quellin-content", ""},
        {nullptr, "", ""}, // no program path: nothing kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShaderCompileCache::FolderFor(c.variable, c.program), c.folder)
            << (c.variable ? c.variable : "(unset)") << " " << c.program;
}

// The engine's built-in shaders (hundreds of variants, ES 2 programs the translator refuses and
// one glslang refuses): without a cache, into an empty one, and out of it, the same bytes and the
// same notes; the last run asks glslang nothing.
TEST(ShaderCompileCache, BuiltinShadersBuildTheSameBytesUncachedColdAndWarm)
{
    const ScratchFolder folder;
    const std::string cacheFolder = (folder.path / "cache").string();
    std::vector<CompiledShader> runs[3];
    ShaderCompileCache::Counts counts[3];
    const std::string folders[3] = {"", cacheFolder, cacheFolder};
    for (int run = 0; run < 3; ++run)
    {
        ShaderCompileCache cache(folders[run]);
        ASSERT_EQ(CompileShaderFolder(QUELLIN_CONTENT_SOURCES "/shaders/builtin", runs[run], &cache), "") << run;
        counts[run] = cache.GetCounts();
    }
    ASSERT_GE(runs[0].size(), 4u);
    for (int run = 1; run < 3; ++run)
    {
        ASSERT_EQ(runs[run].size(), runs[0].size());
        for (size_t i = 0; i < runs[0].size(); ++i)
            EXPECT_TRUE(BuiltOf(runs[run][i]) == BuiltOf(runs[0][i])) << "run " << run << ": " << runs[0][i].file;
    }
    // Uncached: nothing kept or found. Cold: every miss stored (a request repeated within the
    // run may already find its entry). Warm: every request found.
    EXPECT_EQ(counts[0].hits + counts[0].stored, 0u);
    EXPECT_GT(counts[1].misses, 0u);
    EXPECT_EQ(counts[1].stored, counts[1].misses);
    EXPECT_EQ(counts[2].misses, 0u);
    EXPECT_EQ(counts[2].hits, counts[1].hits + counts[1].misses);
    EXPECT_EQ(FilesIn(cacheFolder).size(), counts[1].stored);
}

// An entry that does not read back whole is a miss: the compile runs glslang, gives the same
// bytes, and writes the entry again.
TEST(ShaderCompileCache, ADamagedEntryIsAMissAndIsWrittenAgain)
{
    const ScratchFolder folder;
    const std::string source = TwoVariantSource(kVertex, kFragment);
    const fs::path cacheFolder = folder.path / "cache";
    Built pristine;
    ShaderCompileCache::Counts counts;
    ASSERT_EQ(Compile(source, cacheFolder.string(), pristine, counts), "");
    const std::map<std::string, std::string> entries = FilesIn(cacheFolder);
    ASSERT_GE(entries.size(), 4u); // two variants' preprocessing and checks, and their ES 2 checks
    ASSERT_EQ(entries.size(), counts.stored);

    using Damage = std::string (*)(const std::string& entry, const std::string& another);
    struct Case
    {
        const char* what;
        Damage damage;
    } cases[] = {
        {"cut to half", [](const std::string& e, const std::string&) { return e.substr(0, e.size() / 2); }},
        {"last byte missing", [](const std::string& e, const std::string&) { return e.substr(0, e.size() - 1); }},
        {"one byte more", [](const std::string& e, const std::string&) { return e + "x"; }},
        {"empty", [](const std::string&, const std::string&) { return std::string(); }},
        {"a payload byte changed",
         [](const std::string& e, const std::string&) {
             std::string damaged = e;
             damaged[damaged.size() / 2] ^= 0x20;
             return damaged;
         }},
        {"the checksum changed",
         [](const std::string& e, const std::string&) {
             std::string damaged = e;
             damaged.back() ^= 1;
             return damaged;
         }},
        {"the magic changed",
         [](const std::string& e, const std::string&) {
             std::string damaged = e;
             damaged[0] = 'X';
             return damaged;
         }},
        {"another entry's file", [](const std::string&, const std::string& another) { return another; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (auto it = entries.begin(); it != entries.end(); ++it)
        {
            auto next = std::next(it) == entries.end() ? entries.begin() : std::next(it);
            WriteFile(cacheFolder / it->first, c.damage(it->second, next->second));
        }
        Built built;
        ASSERT_EQ(Compile(source, cacheFolder.string(), built, counts), "");
        EXPECT_TRUE(built == pristine);
        EXPECT_EQ(counts.hits, 0u);
        EXPECT_EQ(counts.stored, entries.size());
        EXPECT_TRUE(FilesIn(cacheFolder) == entries) << "not rewritten whole, or another file left";
    }
    // And then read back.
    Built built;
    ASSERT_EQ(Compile(source, cacheFolder.string(), built, counts), "");
    EXPECT_TRUE(built == pristine);
    EXPECT_EQ(counts.misses, 0u);
}

// A variant glslang refuses (or whose answer the compiler refuses) gives the same message, on
// the same line, without a cache, into one holding a good program's answers, and out of it; as
// does a variant whose ES 2 program glslang refuses.
TEST(ShaderCompileCache, AFailingVariantReportsTheSameErrorCachedAndUncached)
{
    const ScratchFolder folder;
    const std::string inputOnlyUnderKeyword =
        "#ifdef KEYWORD\nin highp vec4 position;\n#else\nin highp vec4 _glesVertex;\n#define position _glesVertex\n"
        "#endif\nvoid main() { gl_Position = glstate_matrix_mvp * position; }\n";
    struct Case
    {
        const char* what;
        std::string source;
        std::string expected; // the message's start
    } cases[] = {
        {"vertex stage refused",
         TwoVariantSource(std::string(kVertex) + "#ifdef KEYWORD\nvoid f() { undefinedCall(); }\n#endif\n", kFragment),
         "cached.velmar:12: vertex program of variant [KEYWORD]: 'undefinedCall' : no matching overloaded function"},
        {"fragment stage refused",
         TwoVariantSource(kVertex,
                          "void main() {\n#ifdef KEYWORD\n  c = vec3(1.0);\n#else\n  c = vec4(0.5);\n#endif\n}\n"),
         "cached.velmar:17: fragment program of variant [KEYWORD]: 'assign' :"},
        {"not linked",
         TwoVariantSource("in highp vec4 _glesVertex;\n#ifdef KEYWORD\nvoid notMain()\n#else\nvoid main()\n#endif\n"
                          "{ gl_Position = glstate_matrix_mvp * _glesVertex; }\n",
                          kFragment),
         "cached.velmar:6: variant [KEYWORD] does not link: "},
        {"refused by the preprocessor",
         TwoVariantSource(std::string(kVertex) + "#ifdef KEYWORD\n#error refused on purpose\n#endif\n", kFragment),
         "cached.velmar:12: vertex program of variant [KEYWORD]: '#error' : refused on purpose"},
        {"a vertex input the device does not bind", TwoVariantSource(inputOnlyUnderKeyword, kFragment),
         "cached.velmar:6: variant [KEYWORD]: vertex input 'position' is not one the device binds"},
        // Not an error: the variant has no ES 2 program. Its ES 2 vertex stage is the good one's.
        {"an ES 2 program glslang refuses",
         TwoVariantSource(kVertex, "void main() {\n#ifdef KEYWORD\n  c = vec4(float(abs(-1)));\n#else\n"
                                   "  c = vec4(0.5);\n#endif\n}\n"),
         "an unnamed pass variant [KEYWORD]: 'abs' : no matching overloaded function found"},
    };
    // The error, or the notes of a shader that builds.
    const auto report = [](const std::string& error, const Built& built) {
        std::string notes;
        for (const std::string& note : built.withoutEs2)
            notes += note + "\n";
        return error.empty() ? notes : error;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path cacheFolder = folder.path / "cache";
        fs::remove_all(cacheFolder);
        Built built;
        ShaderCompileCache::Counts counts;
        const std::string uncached = report(Compile(c.source, "", built, counts), built);
        EXPECT_EQ(uncached.rfind(c.expected, 0), 0u) << uncached;
        // The cache first holds the good program's answers, some of whose stage texts are the
        // failing one's: the failing answer must not be taken for the good one.
        Built good;
        ASSERT_EQ(Compile(TwoVariantSource(kVertex, kFragment), cacheFolder.string(), good, counts), "");
        ASSERT_TRUE(good.withoutEs2.empty());
        EXPECT_EQ(report(Compile(c.source, cacheFolder.string(), built, counts), built), uncached);
        EXPECT_GT(counts.stored, 0u);
        EXPECT_EQ(report(Compile(c.source, cacheFolder.string(), built, counts), built), uncached);
        EXPECT_EQ(counts.misses, 0u) << "the failing answer comes from the cache";
    }
}

// The builder itself: the same data folder without its cache ("off"), into an empty cache, out
// of it, and with a cache folder it cannot make (one warning, the build still done).
TEST(ShaderCompileCache, TheBuilderWritesTheSameDataOffColdWarmAndUnwritable)
{
    const ScratchFolder scratch;
    const fs::path& folder = scratch.path;
    // The smallest source folder with shaders: the settings, the lists' contract, no scene, and
    // the built-in shaders the default resources need.
    const fs::path sources = folder / "Content";
    fs::create_directories(sources);
    for (const char* part : {"engine", "contract", "lists"})
        fs::copy(fs::path(QUELLIN_CONTENT_SOURCES) / part, sources / part, fs::copy_options::recursive);
    fs::create_directories(sources / "shaders" / "builtin");
    for (const char* name : {"Internal-ErrorShader", "Internal-Clear", "Internal-Colored", "Font"})
        fs::copy(fs::path(QUELLIN_CONTENT_SOURCES) / "shaders" / "builtin" / (std::string(name) + ".velmar"),
                 sources / "shaders" / "builtin");
    std::string settings = ReadFile(sources / "engine" / "BuildSettings.json");
    const std::string scenes = "\"scenes\": [";
    const size_t list = settings.find(scenes);
    ASSERT_NE(list, std::string::npos);
    settings.erase(list + scenes.size(), settings.find(']', list) - list - scenes.size());
    WriteFile(sources / "engine" / "BuildSettings.json", settings);
    WriteFile(folder / "a-file", "not a folder");

    const fs::path cacheFolder = folder / "cache";
    struct Run
    {
        const char* what;
        std::string variable;
        size_t warnings;
    } runs[] = {
        {"off", "off", 0},
        {"cold", cacheFolder.string(), 0},
        {"warm", cacheFolder.string(), 0},
        {"unwritable", (folder / "a-file" / "cache").string(), 1},
    };
    std::map<std::string, std::string> first;
    std::map<std::string, std::string> cached;
    for (const Run& run : runs)
    {
        SCOPED_TRACE(run.what);
        const fs::path out = folder / (std::string("Data-") + run.what);
        const fs::path log = folder / "builder.log";
        const std::string command = "QUELLIN_SHADER_CACHE='" + run.variable + "' \"" QUELLIN_CONTENT_BUILDER "\" \"" +
                                    sources.string() + "\" \"" + out.string() + "\" > \"" + log.string() + "\" 2>&1";
        const int status = std::system(command.c_str());
        const std::string output = ReadFile(log);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        size_t warnings = 0;
        for (size_t at = output.find("shader cache: "); at != std::string::npos;
             at = output.find("shader cache: ", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, run.warnings) << output;
        const std::map<std::string, std::string> files = FilesIn(out);
        EXPECT_EQ(files.count("quellin default resources"), 1u);
        if (first.empty())
            first = files;
        else
        {
            EXPECT_TRUE(files == first) << "the data differs from the uncached build's";
        }
        // The cold run fills the cache; the warm one finds every answer there and adds none.
        if (run.variable == cacheFolder.string())
        {
            const std::map<std::string, std::string> entries = FilesIn(cacheFolder);
            EXPECT_GT(entries.size(), 0u);
            if (cached.empty())
                cached = entries;
            else
            {
                EXPECT_TRUE(entries == cached) << "the warm build changed the cache";
            }
        }
    }
}
} // namespace

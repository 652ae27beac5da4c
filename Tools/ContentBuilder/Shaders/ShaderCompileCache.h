#pragma once
// glslang's answers for the Velmar compiler, kept across runs. Preprocessing, compiling, linking
// and reflecting every variant of every shader is most of a content build, and its answers are
// functions of the stage texts alone: a later build of the same texts reads them back.
//
//     ShaderCompileCache& cache = ShaderCompileCache::ForProcess();
//     GlslPreprocessed texts = cache.Preprocess(vertexText, fragmentText);
//     GlslProgramCheck check = cache.CheckProgram(vertexText, fragmentText, 300);
//     if (check.stage == kGlslVertexRefused) ... check.infoLog ...
//
// Each answer is one file, named by the SHA-256 of the entry format, glslang's version, the
// request and every input text. What the compiler makes of an answer (its messages, the vertex
// inputs it accepts, the OpenGL ES 2 translation) happens outside, so changing that needs no
// invalidation; only a change of what is asked of glslang here must change the format version.
//
// The folder: QUELLIN_SHADER_CACHE names it, "off" keeps nothing; unset or empty, "shader-cache"
// beside the running program (so each build tree's builder, and its test programs, have their
// own). Any number of processes may share a folder: an entry is written to a file of its own and
// renamed into place, and an entry that does not read back whole (damaged, cut short, another
// format) is a miss and is written again. A folder that cannot be written costs speed only, with
// one warning on the standard error.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Both stage texts after glslang's preprocessor, or its refusal of either.
struct GlslPreprocessed
{
    bool accepted = false;
    std::string vertex;
    std::string fragment;
};

// Where a program's check stopped: the stages are parsed in turn, then linked.
enum GlslProgramStage : uint8_t
{
    kGlslProgramLinked,
    kGlslVertexRefused,
    kGlslFragmentRefused,
    kGlslLinkRefused,
};

struct GlslProgramCheck
{
    GlslProgramStage stage = kGlslProgramLinked;
    std::string infoLog;                 // glslang's log of the refusing step
    std::vector<std::string> pipeInputs; // linked: the reflection's vertex inputs, in its order
};

class ShaderCompileCache
{
public:
    // Entries in `folder`, made when first needed; an empty folder keeps nothing, so every request
    // runs glslang.
    explicit ShaderCompileCache(std::string folder);
    ShaderCompileCache(const ShaderCompileCache&) = delete;
    ShaderCompileCache& operator=(const ShaderCompileCache&) = delete;

    // The folder for QUELLIN_SHADER_CACHE's value (null when unset) and the running program's path.
    static std::string FolderFor(const char* variable, const std::string& programPath);
    // The cache in the folder FolderFor chooses for this process; the compiler's default.
    static ShaderCompileCache& ForProcess();

    // Both stages as GLSL ES (default version 300) through the preprocessor; the fragment stage
    // is not tried when the vertex stage is refused.
    GlslPreprocessed Preprocess(const std::string& vertex, const std::string& fragment);
    // Both stages parsed as GLSL ES of `defaultVersion` (a "#version" line overrides it), linked,
    // and the linked program's vertex inputs reflected.
    GlslProgramCheck CheckProgram(const std::string& vertex, const std::string& fragment, int defaultVersion);

    const std::string& Folder() const { return m_Folder; }

    struct Counts
    {
        uint64_t hits = 0;
        uint64_t misses = 0; // damaged entries among them
        uint64_t stored = 0;
    };
    Counts GetCounts() const;

private:
    struct Key
    {
        uint8_t bytes[32];
    };
    bool Load(const Key& key, std::string& payload);
    void Store(const Key& key, const std::string& payload);
    std::string PathOf(const Key& key) const;

    std::string m_Folder;
    std::atomic<bool> m_Unwritable{false};
    std::atomic<uint64_t> m_Hits{0};
    std::atomic<uint64_t> m_Misses{0};
    std::atomic<uint64_t> m_Stored{0};
    std::atomic<uint64_t> m_TemporaryNumber{0};
};

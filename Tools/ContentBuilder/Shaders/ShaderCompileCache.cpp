#include "Tools/ContentBuilder/Shaders/ShaderCompileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <utility>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <nettle/sha2.h>

namespace
{
// Changes whenever what is asked of glslang here, or the entries' layout, changes: every older
// entry is then a miss (it is named by another key).
constexpr uint32_t kEntryFormat = 1;
// An entry: the magic, the key, the payload's length, the payload, and the SHA-256 of all before.
constexpr char kMagic[8] = {'Q', 'S', 'H', 'C', 'A', 'C', 'H', 'E'};
constexpr size_t kHeaderSize = sizeof(kMagic) + 32 + 8;
constexpr size_t kTrailerSize = 32;
// Far above any answer (a stage text of a few hundred kilobytes): a larger file is not an entry.
constexpr uint64_t kLargestPayload = uint64_t(64) << 20;

const EShMessages kMessages = EShMsgDefault;

void InitializeGlslang()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// ---- Keys and payloads --------------------------------------------------------------------------

void PutNumber(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out += char(uint8_t(value >> (8 * i)));
}

void PutText(std::string& out, std::string_view text)
{
    PutNumber(out, text.size());
    out.append(text.data(), text.size());
}

// Reads what PutNumber and PutText wrote; any read past the end fails every later one.
class PayloadReader
{
public:
    explicit PayloadReader(const std::string& payload) : m_Payload(payload) {}

    bool Number(uint64_t& value)
    {
        if (m_Payload.size() - m_Pos < 8)
            return m_Ok = false;
        value = 0;
        for (int i = 0; i < 8; ++i)
            value |= uint64_t(uint8_t(m_Payload[m_Pos + i])) << (8 * i);
        m_Pos += 8;
        return m_Ok;
    }
    bool Text(std::string& text)
    {
        uint64_t size = 0;
        if (!Number(size) || m_Payload.size() - m_Pos < size)
            return m_Ok = false;
        text.assign(m_Payload, m_Pos, size_t(size));
        m_Pos += size_t(size);
        return m_Ok;
    }
    // True when everything read and nothing is left over.
    bool Done() const { return m_Ok && m_Pos == m_Payload.size(); }

private:
    const std::string& m_Payload;
    size_t m_Pos = 0;
    bool m_Ok = true;
};

class KeyHash
{
public:
    explicit KeyHash(const char* request)
    {
        sha256_init(&m_Context);
        Text("quellin shader compile cache");
        Number(kEntryFormat);
        // The version glslang reports of itself (its built-in limits and grammar come with it).
        const glslang::Version version = glslang::GetVersion();
        Number(uint64_t(version.major));
        Number(uint64_t(version.minor));
        Number(uint64_t(version.patch));
        Text(version.flavor != nullptr ? version.flavor : "");
        Text(request);
    }
    void Number(uint64_t value)
    {
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = uint8_t(value >> (8 * i));
        sha256_update(&m_Context, sizeof(bytes), bytes);
    }
    // Each text after its length, so no two lists of texts hash alike by their concatenation.
    void Text(std::string_view text)
    {
        Number(text.size());
        sha256_update(&m_Context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    }
    void Finish(uint8_t (&key)[SHA256_DIGEST_SIZE]) { sha256_digest(&m_Context, SHA256_DIGEST_SIZE, key); }

private:
    sha256_ctx m_Context;
};

void Digest(const std::string& data, size_t length, uint8_t* out)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, length, reinterpret_cast<const uint8_t*>(data.data()));
    sha256_digest(&context, SHA256_DIGEST_SIZE, out);
}

// ---- glslang ------------------------------------------------------------------------------------

GlslPreprocessed RunPreprocessor(const std::string& vertex, const std::string& fragment)
{
    InitializeGlslang();
    GlslPreprocessed out;
    const std::pair<const std::string*, EShLanguage> stages[] = {{&vertex, EShLangVertex},
                                                                 {&fragment, EShLangFragment}};
    std::string* results[] = {&out.vertex, &out.fragment};
    for (int i = 0; i < 2; ++i)
    {
        const char* source = stages[i].first->c_str();
        glslang::TShader shader(stages[i].second);
        shader.setStrings(&source, 1);
        glslang::TShader::ForbidIncluder includer;
        if (!shader.preprocess(GetDefaultResources(), 300, EEsProfile, false, false, kMessages, results[i], includer))
            return GlslPreprocessed();
    }
    out.accepted = true;
    return out;
}

GlslProgramCheck RunProgramCheck(const std::string& vertexText, const std::string& fragmentText, int defaultVersion)
{
    InitializeGlslang();
    GlslProgramCheck out;
    glslang::TShader vertex(EShLangVertex);
    glslang::TShader fragment(EShLangFragment);
    const char* vertexSource = vertexText.c_str();
    const char* fragmentSource = fragmentText.c_str();
    vertex.setStrings(&vertexSource, 1);
    fragment.setStrings(&fragmentSource, 1);
    for (glslang::TShader* shader : {&vertex, &fragment})
        if (!shader->parse(GetDefaultResources(), defaultVersion, EEsProfile, false, false, kMessages))
        {
            out.stage = shader == &vertex ? kGlslVertexRefused : kGlslFragmentRefused;
            out.infoLog = shader->getInfoLog();
            return out;
        }
    glslang::TProgram linked;
    linked.addShader(&vertex);
    linked.addShader(&fragment);
    if (!linked.link(kMessages))
    {
        out.stage = kGlslLinkRefused;
        out.infoLog = linked.getInfoLog();
        return out;
    }
    linked.buildReflection();
    for (int i = 0; i < linked.getNumPipeInputs(); ++i)
        out.pipeInputs.push_back(linked.getPipeInput(i).name);
    return out;
}

std::string ProgramPath()
{
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}
} // namespace

ShaderCompileCache::ShaderCompileCache(std::string folder) : m_Folder(std::move(folder))
{
}

std::string ShaderCompileCache::FolderFor(const char* variable, const std::string& programPath)
{
    if (variable != nullptr && *variable != '\0')
        return std::strcmp(variable, "off") == 0 ? std::string() : std::string(variable);
    if (programPath.empty())
        return std::string();
    return (std::filesystem::path(programPath).parent_path() / "shader-cache").string();
}

ShaderCompileCache& ShaderCompileCache::ForProcess()
{
#if defined(QUELLIN_SHADER_CACHE_OFF_BY_DEFAULT)
    // A fuzzing build runs glslang on inputs that never come again: unset means off there.
    const char* variable = std::getenv("QUELLIN_SHADER_CACHE");
    static ShaderCompileCache cache(variable != nullptr ? FolderFor(variable, ProgramPath()) : std::string());
#else
    static ShaderCompileCache cache(FolderFor(std::getenv("QUELLIN_SHADER_CACHE"), ProgramPath()));
#endif
    return cache;
}

GlslPreprocessed ShaderCompileCache::Preprocess(const std::string& vertex, const std::string& fragment)
{
    KeyHash hash("preprocess, GLSL ES 300");
    hash.Text(vertex);
    hash.Text(fragment);
    Key key;
    hash.Finish(key.bytes);

    std::string payload;
    if (Load(key, payload))
    {
        GlslPreprocessed out;
        uint64_t accepted = 0;
        PayloadReader reader(payload);
        if (reader.Number(accepted) && accepted <= 1 && reader.Text(out.vertex) && reader.Text(out.fragment) &&
            reader.Done())
        {
            out.accepted = accepted != 0;
            m_Hits.fetch_add(1, std::memory_order_relaxed);
            return out;
        }
    }
    m_Misses.fetch_add(1, std::memory_order_relaxed);
    GlslPreprocessed out = RunPreprocessor(vertex, fragment);
    if (!m_Folder.empty())
    {
        payload.clear();
        PutNumber(payload, out.accepted ? 1 : 0);
        PutText(payload, out.vertex);
        PutText(payload, out.fragment);
        Store(key, payload);
    }
    return out;
}

GlslProgramCheck ShaderCompileCache::CheckProgram(const std::string& vertex, const std::string& fragment,
                                                  int defaultVersion)
{
    KeyHash hash("parse, link and reflect, GLSL ES");
    hash.Number(uint64_t(int64_t(defaultVersion)));
    hash.Text(vertex);
    hash.Text(fragment);
    Key key;
    hash.Finish(key.bytes);

    std::string payload;
    if (Load(key, payload))
    {
        GlslProgramCheck out;
        uint64_t stage = 0;
        uint64_t count = 0;
        PayloadReader reader(payload);
        bool ok = reader.Number(stage) && stage <= kGlslLinkRefused && reader.Text(out.infoLog) &&
                  reader.Number(count) && count <= payload.size();
        for (uint64_t i = 0; ok && i < count; ++i)
            ok = reader.Text(out.pipeInputs.emplace_back());
        if (ok && reader.Done())
        {
            out.stage = GlslProgramStage(stage);
            m_Hits.fetch_add(1, std::memory_order_relaxed);
            return out;
        }
    }
    m_Misses.fetch_add(1, std::memory_order_relaxed);
    GlslProgramCheck out = RunProgramCheck(vertex, fragment, defaultVersion);
    if (!m_Folder.empty())
    {
        payload.clear();
        PutNumber(payload, out.stage);
        PutText(payload, out.infoLog);
        PutNumber(payload, out.pipeInputs.size());
        for (const std::string& name : out.pipeInputs)
            PutText(payload, name);
        Store(key, payload);
    }
    return out;
}

ShaderCompileCache::Counts ShaderCompileCache::GetCounts() const
{
    Counts counts;
    counts.hits = m_Hits.load(std::memory_order_relaxed);
    counts.misses = m_Misses.load(std::memory_order_relaxed);
    counts.stored = m_Stored.load(std::memory_order_relaxed);
    return counts;
}

// <folder>/<first two hex digits of the key>/<the other 62>: no folder holds more than a few
// hundred entries.
std::string ShaderCompileCache::PathOf(const Key& key) const
{
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    for (uint8_t byte : key.bytes)
    {
        name += kHex[byte >> 4];
        name += kHex[byte & 15];
    }
    return m_Folder + "/" + name.substr(0, 2) + "/" + name.substr(2);
}

bool ShaderCompileCache::Load(const Key& key, std::string& payload)
{
    if (m_Folder.empty())
        return false;
    const int fd = ::open(PathOf(key).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string entry;
    struct stat status;
    bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                uint64_t(status.st_size) >= kHeaderSize + kTrailerSize &&
                uint64_t(status.st_size) <= kHeaderSize + kLargestPayload + kTrailerSize;
    if (read)
    {
        entry.resize(size_t(status.st_size));
        size_t done = 0;
        while (read && done < entry.size())
        {
            const ssize_t got = ::read(fd, entry.data() + done, entry.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            read = got > 0;
            done += read ? size_t(got) : 0;
        }
    }
    ::close(fd);
    if (!read || std::memcmp(entry.data(), kMagic, sizeof(kMagic)) != 0 ||
        std::memcmp(entry.data() + sizeof(kMagic), key.bytes, 32) != 0)
        return false;
    uint64_t length = 0;
    for (int i = 0; i < 8; ++i)
        length |= uint64_t(uint8_t(entry[sizeof(kMagic) + 32 + i])) << (8 * i);
    if (length != entry.size() - kHeaderSize - kTrailerSize)
        return false;
    uint8_t digest[SHA256_DIGEST_SIZE];
    Digest(entry, entry.size() - kTrailerSize, digest);
    if (std::memcmp(digest, entry.data() + entry.size() - kTrailerSize, kTrailerSize) != 0)
        return false;
    payload.assign(entry, kHeaderSize, size_t(length));
    return true;
}

void ShaderCompileCache::Store(const Key& key, const std::string& payload)
{
    if (m_Folder.empty() || m_Unwritable.load(std::memory_order_relaxed))
        return;
    std::string entry(kMagic, sizeof(kMagic));
    entry.append(reinterpret_cast<const char*>(key.bytes), 32);
    PutNumber(entry, payload.size());
    entry += payload;
    uint8_t digest[SHA256_DIGEST_SIZE];
    Digest(entry, entry.size(), digest);
    entry.append(reinterpret_cast<const char*>(digest), sizeof(digest));

    // Written whole under a name of this process's own, then renamed over the entry's: a reader
    // sees the old file, the new one or none, never a part.
    const std::string path = PathOf(key);
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string temporary = path + "." + std::to_string(::getpid()) + "-" +
                                  std::to_string(m_TemporaryNumber.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int error = 0;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        error = errno;
    else
    {
        size_t done = 0;
        while (error == 0 && done < entry.size())
        {
            const ssize_t wrote = ::write(fd, entry.data() + done, entry.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                error = wrote < 0 ? errno : EIO;
            else
                done += size_t(wrote);
        }
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
            error = errno;
        if (error != 0)
            ::unlink(temporary.c_str());
    }
    if (error == 0)
    {
        m_Stored.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Once: every later entry would fail alike, and compiling without the cache is still right.
    if (!m_Unwritable.exchange(true))
        std::fprintf(stderr, "shader cache: cannot write in %s (%s); glslang's answers are not kept\n",
                     m_Folder.c_str(), std::strerror(error));
}

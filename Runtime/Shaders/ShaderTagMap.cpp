#include "Runtime/Shaders/ShaderTagMap.h"

#include <map>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
struct NoCaseLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return StringCompareNoCase(a.c_str(), b.c_str()) < 0;
    }
};

typedef std::map<std::string, int32_t, NoCaseLess> TagTable;

TagTable* s_Tags = nullptr;
ReadWriteSpinLock s_TagLock;

const char* const kStartTags[kShaderTagStartCount] = {
    "LIGHTMODE", "SHADOWCASTER",   "SHADOWCOLLECTOR",      "Vertex",          "VertexLM",      "VertexLMRGBM", "true",
    "QUEUE",     "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS",
};

void InitializeRuntime(void*)
{
    ShaderRuntime::Initialize();
}

void CleanupRuntime(void*)
{
    ShaderRuntime::Cleanup();
}

struct RuntimeRegistrar
{
    RuntimeRegistrar() { StaticInitCleanupRegistry::Register(&InitializeRuntime, &CleanupRuntime, 0, nullptr); }
};
RuntimeRegistrar s_RuntimeRegistrar;
} // namespace

namespace ShaderTagMap
{
int32_t GetOrCreate(const char* text)
{
    {
        ReadWriteSpinLock::ReadGuard read(s_TagLock);
        if (s_Tags == nullptr)
            return -1;
        auto found = s_Tags->find(text);
        if (found != s_Tags->end())
            return found->second;
    }
    std::string copy(text);
    ReadWriteSpinLock::WriteGuard write(s_TagLock);
    auto found = s_Tags->find(copy);
    if (found != s_Tags->end())
        return found->second;
    const int32_t id = int32_t(s_Tags->size());
    s_Tags->emplace(std::move(copy), id);
    return id;
}

std::string GetName(int32_t id)
{
    ReadWriteSpinLock::ReadGuard read(s_TagLock);
    if (s_Tags != nullptr)
    {
        for (const auto& entry : *s_Tags)
        {
            if (entry.second == id)
                return entry.first;
        }
    }
    return "<unknown tag>";
}

void RegisterStartTags()
{
    {
        ReadWriteSpinLock::WriteGuard write(s_TagLock);
        delete s_Tags;
        s_Tags = new TagTable();
    }
    for (const char* text : kStartTags)
        GetOrCreate(text);
}

void Destroy()
{
    ReadWriteSpinLock::WriteGuard write(s_TagLock);
    delete s_Tags;
    s_Tags = nullptr;
}
} // namespace ShaderTagMap

namespace ShaderRuntime
{
void Initialize()
{
    ShaderKeywordMap::RegisterBuiltinKeywords();
    ShaderTagMap::RegisterStartTags();
}

void Cleanup()
{
    ShaderKeywordMap::Destroy();
    ShaderTagMap::Destroy();
}
} // namespace ShaderRuntime

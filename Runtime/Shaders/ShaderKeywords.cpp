#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"

namespace
{
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE",
    "DYNAMICLIGHTMAP_ON",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "QUELLIN_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "QUELLIN_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
    "STEREO_INSTANCING_ON",
};

constexpr int32_t kOverflowIndex = ShaderKeywordSet::kMaxKeywords - 1;

// The names in byte order (std::string compares through char_traits<char>::compare, which orders
// bytes as unsigned), with a hash index over the same keys for lookups, which every loaded
// variant makes, and the names by index.
struct KeywordTable
{
    std::map<std::string, int32_t, std::less<>> ordered;
    std::unordered_map<std::string_view, int32_t> byName;
    std::vector<const char*> byIndex;

    size_t size() const { return byIndex.size(); }
    const int32_t* Find(std::string_view name) const
    {
        auto found = byName.find(name);
        return found == byName.end() ? nullptr : &found->second;
    }
    int32_t Add(std::string&& name)
    {
        const int32_t index = int32_t(byIndex.size());
        auto inserted = ordered.emplace(std::move(name), index).first;
        byName.emplace(std::string_view(inserted->first), index);
        byIndex.push_back(inserted->first.c_str());
        return index;
    }
};

KeywordTable* s_Keywords = nullptr;
ReadWriteSpinLock s_KeywordLock;

// Built while a hold is taken: the map's names in order.
std::string OverflowMessage(const char* name)
{
    std::string message = "Maximum number (256) of shader keywords exceeded, keyword ";
    message += name;
    message += " will be ignored.\nYou will have to delete some shaders or make them use less keywords.\nKeywords "
               "used in project now:";
    for (const auto& entry : s_Keywords->ordered)
    {
        message += ' ';
        message += entry.first;
    }
    return message;
}
} // namespace

namespace ShaderKeywordMap
{
int32_t Create(const char* name)
{
    std::string overflow;
    {
        ReadWriteSpinLock::ReadGuard read(s_KeywordLock);
        if (s_Keywords == nullptr)
            return kOverflowIndex;
        if (const int32_t* found = s_Keywords->Find(name))
            return *found;
        if (s_Keywords->size() >= size_t(ShaderKeywordSet::kMaxKeywords))
            overflow = OverflowMessage(name);
    }
    if (overflow.empty())
    {
        // The copy is made outside any hold; lookups never allocate.
        std::string copy(name);
        ReadWriteSpinLock::WriteGuard write(s_KeywordLock);
        if (const int32_t* found = s_Keywords->Find(copy))
            return *found;
        if (s_Keywords->size() < size_t(ShaderKeywordSet::kMaxKeywords))
        {
            return s_Keywords->Add(std::move(copy));
        }
        overflow = OverflowMessage(name);
    }
    LogStringOnce(overflow.c_str(), kLogModeError, 0);
    return kOverflowIndex;
}

const char* GetName(int32_t index)
{
    ReadWriteSpinLock::ReadGuard read(s_KeywordLock);
    if (s_Keywords != nullptr && index >= 0 && size_t(index) < s_Keywords->size())
        return s_Keywords->byIndex[size_t(index)];
    return "";
}

int32_t GetCount()
{
    ReadWriteSpinLock::ReadGuard read(s_KeywordLock);
    return s_Keywords == nullptr ? 0 : int32_t(s_Keywords->size());
}

void RegisterBuiltinKeywords()
{
    {
        ReadWriteSpinLock::WriteGuard write(s_KeywordLock);
        delete s_Keywords;
        s_Keywords = new KeywordTable();
    }
    for (const char* name : kBuiltinKeywords)
        Create(name);
}

void Destroy()
{
    ReadWriteSpinLock::WriteGuard write(s_KeywordLock);
    delete s_Keywords;
    s_Keywords = nullptr;
}
} // namespace ShaderKeywordMap

std::vector<std::string> KeywordSetToSortedNames(const ShaderKeywordSet& set)
{
    std::vector<std::string> names;
    names.reserve(size_t(set.Count()));
    for (int32_t index = 0; index < ShaderKeywordSet::kMaxKeywords; ++index)
    {
        if (set.IsEnabled(index))
            names.emplace_back(ShaderKeywordMap::GetName(index));
    }
    std::sort(names.begin(), names.end());
    return names;
}

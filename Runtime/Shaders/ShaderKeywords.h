#pragma once
// Shader keywords: names that select shader variants ("SHADOWS_SCREEN", "_EMISSION" ...).
// Everything that turns variants on or off works with small indices: one process-wide map gives
// each name a fixed index for this run (0..255, in order of first use), and an enabled set is a
// 256-bit ShaderKeywordSet. Files store names, never indices.
//
//     int32_t emission = ShaderKeywordMap::Create("_EMISSION");   // 18, a built-in
//     ShaderKeywordSet set;
//     set.Enable(emission);
//     std::vector<std::string> names = KeywordSetToSortedNames(set);
//
// Create and GetName may run on any thread (one read/write spin lock guards the map); sets are
// plain values owned by one object each.

#include <cstdint>
#include <string>
#include <vector>

struct ShaderKeywordSet
{
    static constexpr int kMaxKeywords = 256;
    uint64_t words[4] = {0, 0, 0, 0};

    void Enable(int32_t index) { words[(index >> 6) & 3] |= uint64_t(1) << (index & 63); }
    void Disable(int32_t index) { words[(index >> 6) & 3] &= ~(uint64_t(1) << (index & 63)); }
    bool IsEnabled(int32_t index) const { return (words[(index >> 6) & 3] >> (index & 63)) & 1; }
    void Reset() { words[0] = words[1] = words[2] = words[3] = 0; }
    void Union(const ShaderKeywordSet& other)
    {
        for (int i = 0; i < 4; ++i)
            words[i] |= other.words[i];
    }
    bool IsEmpty() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
    int Count() const
    {
        return __builtin_popcountll(words[0]) + __builtin_popcountll(words[1]) + __builtin_popcountll(words[2]) +
               __builtin_popcountll(words[3]);
    }
    bool operator==(const ShaderKeywordSet& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] &&
               words[3] == other.words[3];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }
};

// The keywords every run registers first, so their indices are constants.
enum BuiltinShaderKeyword : int32_t
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordLightmapOn = 11,
    kKeywordDirLightmapCombined = 12,
    kKeywordDirLightmapSeparate = 13,
    kKeywordDynamicLightmapOn = 14,
    kKeywordFogLinear = 15,
    kKeywordEmission = 18,
    kBuiltinShaderKeywordCount = 28,
};

namespace ShaderKeywordMap
{
// The index of `name`, adding it when new. Past 256 names a new name is not added: the call logs
// (once per distinct message) and returns 255.
int32_t Create(const char* name);
// The map's copy of the name with that index; "" when no name has it. Valid until Destroy.
const char* GetName(int32_t index);
// Names held now (at most 256).
int32_t GetCount();
// Creates the map holding the 28 built-in names in their fixed order (start-up).
void RegisterBuiltinKeywords();
// Frees the map (shut-down); Create without a map returns 255 and adds nothing.
void Destroy();
} // namespace ShaderKeywordMap

// The names of the set's keywords in ascending byte order (independent of this run's indices).
std::vector<std::string> KeywordSetToSortedNames(const ShaderKeywordSet& set);

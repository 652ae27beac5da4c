#pragma once
// The per-stage programs of a shader pass. A Velmar::Program holds the compiled variants of one
// stage (Velmar::SubProgram, one per keyword combination) and answers, for the keyword set in
// force when a pass is drawn, which variant to use:
//
//     Velmar::SubProgram* variant = program->GetSubProgram(keywords, &lastFailed, status);
//
// The best variant is the one sharing the most requested keywords while adding none (each
// keyword a candidate has that was not asked for costs 16); the first of equal scores wins.
// Answers are cached per keyword set. Variants whose GPU program the device refuses are listed
// as unsupported and skipped by later searches, so a retry finds the next best one.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GfxDevice;
class GpuProgram;

namespace Velmar
{
// common - 16 x extra: requested keywords the candidate lacks cost nothing, keywords it has
// that were not requested cost 16 each.
int32_t ScoreKeywordMatch(const ShaderKeywordSet& requested, const ShaderKeywordSet& candidate);
// Index of the best candidate not equal to an excluded set; the first of equal scores wins; -1
// when every candidate is excluded (or there are none).
int32_t FindBestKeywordMatch(const ShaderKeywordSet& requested, const ShaderKeywordSet* candidates, size_t count,
                             const ShaderKeywordSet* excluded, size_t excludedCount);
// The cache's 32-bit hash of a set (every bit of every word counts): one full 64x64->128
// multiply per word (halves folded), the four independent of each other, then one more. A lookup
// must cost about what a hash map's does; a 64-bit avalanche over 32 bytes has too long a chain of
// dependent multiplies for that.
constexpr uint64_t MultiplyFold(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return uint64_t(product >> 64) ^ uint64_t(product);
}

constexpr uint32_t HashKeywordSet(const ShaderKeywordSet& set)
{
    constexpr uint64_t kMix = 0x27D4EB2F165667C5ull;
    constexpr uint64_t k0 = 0x9E3779B185EBCA87ull, k1 = 0xC2B2AE3D27D4EB4Full, k2 = 0x165667B19E3779F9ull,
                       k3 = 0x85EBCA77C2B2AE63ull;
    const uint64_t h = 0x9747b287u ^ MultiplyFold(set.words[0] ^ k0, k0 ^ kMix) ^
                       MultiplyFold(set.words[1] ^ k1, k1 ^ kMix) ^ MultiplyFold(set.words[2] ^ k2, k2 ^ kMix) ^
                       MultiplyFold(set.words[3] ^ k3, k3 ^ kMix);
    return uint32_t(MultiplyFold(h, kMix));
}

class SubProgram : public GfxSubProgram
{
public:
    SubProgram(const char* name, int32_t programType, const void* code, size_t codeSize,
               dynamic_array<int32_t>* usedNames, const ShaderKeywordSet& keywords);
    ~SubProgram() override;
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    void EnsureGpuProgram()
    {
        if (gpuProgram == nullptr)
            CreateGpuProgram();
    }
    void CreateGpuProgram();
    // Destroys the GPU program through its device (which is going); the next device's is made
    // from the kept code on first use.
    void ReleaseGpuProgram(GfxDevice& device);

    GpuProgramParameters params;
    uint32_t sourceMap = 0;
    GpuProgram* gpuProgram = nullptr;
    // Set when the program went with its device, until the next device was asked for one.
    bool gpuProgramReleased = false;
    int32_t channelSlots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    ShaderKeywordSet keywords;
    int32_t programType;
    std::vector<uint8_t> code;
    std::string name;
    dynamic_array<int32_t>* usedNames;
};

// Open-addressing map from keyword set to the chosen variant (or none). Triangular probing over
// a power-of-two table of at least 32 buckets; the all-ones set marks an empty bucket.
class SubProgramCache
{
public:
    // The set with every keyword on marks an empty bucket.
    static constexpr ShaderKeywordSet kEmptyKey{{~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0)}};
    static constexpr uint32_t kEmptyKeyHash = HashKeywordSet(kEmptyKey);

    SubProgramCache();
    // True and the stored answer when the set was cached. The stored hash is compared first: most
    // probes end on its one word.
    bool Find(const ShaderKeywordSet& set, uint32_t hash, SubProgram*& result) const
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t index = hash & mask;
        for (size_t step = 1; step <= m_Buckets.size(); ++step)
        {
            const Bucket& bucket = m_Buckets[index];
            if (bucket.hash == hash && bucket.set == set)
            {
                result = bucket.value;
                return true;
            }
            if (bucket.hash == kEmptyKeyHash && bucket.set == kEmptyKey)
                return false;
            index = (index + step) & mask;
        }
        return false;
    }
    void Insert(const ShaderKeywordSet& set, uint32_t hash, SubProgram* value);
    void Clear();
    size_t GetSize() const { return m_Count; }
    size_t GetBucketCount() const { return m_Buckets.size(); }

private:
    struct Bucket
    {
        ShaderKeywordSet set;
        uint32_t hash;
        SubProgram* value;
    };
    void Rehash(size_t bucketCount);
    std::vector<Bucket> m_Buckets;
    size_t m_Count = 0;
};

class Program
{
public:
    enum Status
    {
        kStatusNormal = 0,
        kStatusUnsupported = 2,
    };

    Program(size_t variantCount, int32_t stage);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the program and its variants.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Keeps a variant whose GPU program is not known to be unusable; otherwise lists its set as
    // unsupported and destroys it.
    void AddSubProgram(SubProgram* subProgram);
    SubProgram* GetSubProgram(const ShaderKeywordSet& keywords, ShaderKeywordSet* lastFailed, int32_t& status)
    {
        status = kStatusNormal;
        if (gpuProgramID == -1 && m_SubPrograms.empty())
            return nullptr;
        const uint32_t hash = HashKeywordSet(keywords);
        SubProgram* result = nullptr;
        if (m_Cache.Find(keywords, hash, result))
        {
            // The GPU program went with an earlier device: the current one builds its own.
            if (result != nullptr && result->gpuProgramReleased)
                result->CreateGpuProgram();
            return result;
        }
        return ChooseAndCache(keywords, hash, lastFailed, status);
    }
    SubProgram* FindBestSubProgram(const ShaderKeywordSet& keywords);
    void AddUnsupportedKeywordSet(const ShaderKeywordSet& keywords);
    bool HasAnyVariantIn(const std::vector<ShaderKeywordSet>& sets) const;
    // Destroys every variant whose set is in the list and clears the cache.
    void RemoveVariants(const std::vector<ShaderKeywordSet>& sets);

    size_t GetSubProgramCount() const { return m_SubPrograms.size(); }
    SubProgram* GetSubProgramAt(size_t index) const { return m_SubPrograms[index]; }
    const std::vector<ShaderKeywordSet>& GetSubProgramKeywordSets() const { return m_SubProgramKeywordSets; }
    std::vector<ShaderKeywordSet> GetUnsupportedKeywordSets() const;
    const SubProgramCache& GetCache() const { return m_Cache; }
    // Whether some variant was compiled for a shadow keyword (5, 6 or 7).
    bool HasShadowVariant() const;

    int32_t gpuProgramID = -1;
    int32_t stage;
    bool variantsOffered = false;
    bool usesShadowKeywords = false;

private:
    ~Program();
    bool EnsureSupportedGpuProgram(SubProgram* subProgram);
    SubProgram* ChooseAndCache(const ShaderKeywordSet& keywords, uint32_t hash, ShaderKeywordSet* lastFailed,
                               int32_t& status);

    std::atomic<int32_t> m_RefCount{1};
    std::vector<SubProgram*> m_SubPrograms;
    std::vector<ShaderKeywordSet> m_SubProgramKeywordSets;
    SubProgramCache m_Cache;
    std::vector<ShaderKeywordSet> m_UnsupportedKeywordSets;
    mutable ReadWriteSpinLock m_Lock;
};
} // namespace Velmar

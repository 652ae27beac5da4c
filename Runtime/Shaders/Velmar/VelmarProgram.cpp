#include "Runtime/Shaders/Velmar/VelmarProgram.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"

namespace Velmar
{
namespace
{
bool IsNullRenderer()
{
    return !IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull;
}

constexpr size_t kMinBuckets = 32;

// Every live sub-program, so that their GPU programs can go with the device that made them.
std::mutex& LiveSubProgramsLock()
{
    static std::mutex lock;
    return lock;
}
std::unordered_set<SubProgram*>& LiveSubPrograms()
{
    static std::unordered_set<SubProgram*>* live = new std::unordered_set<SubProgram*>();
    return *live;
}

void ReleaseGpuProgramsOfDevice(GfxDevice& device)
{
    std::lock_guard<std::mutex> lock(LiveSubProgramsLock());
    for (SubProgram* subProgram : LiveSubPrograms())
        subProgram->ReleaseGpuProgram(device);
}

void RegisterDeviceCleanup(void*)
{
    AddGfxDeviceCleanupCallback(&ReleaseGpuProgramsOfDevice);
}
void UnregisterDeviceCleanup(void*)
{
    RemoveGfxDeviceCleanupCallback(&ReleaseGpuProgramsOfDevice);
}
StaticInitCleanupRegistrar s_DeviceCleanupRegistrar(&RegisterDeviceCleanup, &UnregisterDeviceCleanup);
} // namespace

int32_t ScoreKeywordMatch(const ShaderKeywordSet& requested, const ShaderKeywordSet& candidate)
{
    int32_t common = 0;
    int32_t extra = 0;
    for (int i = 0; i < 4; ++i)
    {
        common += __builtin_popcountll(requested.words[i] & candidate.words[i]);
        extra += __builtin_popcountll(candidate.words[i] & ~requested.words[i]);
    }
    return common - 16 * extra;
}

int32_t FindBestKeywordMatch(const ShaderKeywordSet& requested, const ShaderKeywordSet* candidates, size_t count,
                             const ShaderKeywordSet* excluded, size_t excludedCount)
{
    int32_t best = INT32_MIN;
    int32_t result = -1;
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t score = ScoreKeywordMatch(requested, candidates[i]);
        if (score <= best)
            continue;
        if (std::find(excluded, excluded + excludedCount, candidates[i]) != excluded + excludedCount)
            continue;
        result = int32_t(i);
        best = score;
    }
    return result;
}

// ---- SubProgram ---------------------------------------------------------------------------

SubProgram::SubProgram(const char* name_, int32_t programType_, const void* code_, size_t codeSize,
                       dynamic_array<int32_t>* usedNames_, const ShaderKeywordSet& keywords_)
    : keywords(keywords_), programType(programType_), name(name_ != nullptr ? name_ : ""), usedNames(usedNames_)
{
    if (code_ != nullptr && codeSize != 0)
        code.assign(static_cast<const uint8_t*>(code_), static_cast<const uint8_t*>(code_) + codeSize);
    std::lock_guard<std::mutex> lock(LiveSubProgramsLock());
    LiveSubPrograms().insert(this);
}

SubProgram::~SubProgram()
{
    {
        std::lock_guard<std::mutex> lock(LiveSubProgramsLock());
        LiveSubPrograms().erase(this);
    }
    if (gpuProgram != nullptr)
    {
        if (IsGfxDevice())
            GetGfxDevice().DestroyGpuProgram(gpuProgram);
        else
            DestroyGpuProgram(gpuProgram);
    }
}

void SubProgram::CreateGpuProgram()
{
    if (gpuProgram != nullptr || !IsGfxDevice())
        return;
    gpuProgramReleased = false;
    const std::string localName = name;
    const std::vector<uint8_t> localCode = code;
    CreateGpuProgramOutput output;
    output.shaderName = localName.c_str();
    dynamic_array<int32_t> reported;
    output.usedNames = &reported;
    GfxDevice& device = GetGfxDevice();
    GpuProgram* created = device.CreateGpuProgram(programType, localCode.data(), uint32_t(localCode.size()), &output);
    if (created != nullptr)
    {
        if (created->IsSupported())
            device.SetGpuProgramName(created, output.shaderName != nullptr ? output.shaderName : localName.c_str());
        static_assert(sizeof(created->m_BindingData) == sizeof(channelSlots), "binding data holds the channel slots");
        memcpy(created->m_BindingData, channelSlots, sizeof(channelSlots));
    }
    if (gpuProgram != nullptr)
    {
        // Another caller made the program meanwhile: keep theirs.
        device.DestroyGpuProgram(created);
        return;
    }
    gpuProgram = created;
    if (output.shaderName != nullptr)
        name = output.shaderName;
    if (usedNames != nullptr)
    {
        for (int32_t id : reported)
        {
            auto at = std::lower_bound(usedNames->begin(), usedNames->end(), id);
            if (at == usedNames->end() || *at != id)
                usedNames->insert(at, id);
        }
    }
    if (output.parameters != nullptr)
        params = *output.parameters;
    if (output.outputInteger != nullptr)
        sourceMap = uint32_t(*output.outputInteger);
    // The code and name stay: the next device builds its own program from them.
}

void SubProgram::ReleaseGpuProgram(GfxDevice& device)
{
    if (gpuProgram == nullptr)
        return;
    device.DestroyGpuProgram(gpuProgram);
    gpuProgram = nullptr;
    gpuProgramReleased = true;
}

// ---- SubProgramCache ----------------------------------------------------------------------

SubProgramCache::SubProgramCache()
{
    Clear();
}

void SubProgramCache::Clear()
{
    m_Buckets.assign(kMinBuckets, Bucket{kEmptyKey, kEmptyKeyHash, nullptr});
    m_Count = 0;
}

void SubProgramCache::Rehash(size_t bucketCount)
{
    std::vector<Bucket> old;
    old.swap(m_Buckets);
    m_Buckets.assign(bucketCount, Bucket{kEmptyKey, kEmptyKeyHash, nullptr});
    const size_t mask = bucketCount - 1;
    for (const Bucket& bucket : old)
    {
        if (bucket.set == kEmptyKey)
            continue;
        size_t index = bucket.hash & mask;
        for (size_t step = 1; !(m_Buckets[index].set == kEmptyKey); ++step)
            index = (index + step) & mask;
        m_Buckets[index] = bucket;
    }
}

void SubProgramCache::Insert(const ShaderKeywordSet& set, uint32_t hash, SubProgram* value)
{
    if (set == kEmptyKey)
        return; // the marker of empty buckets cannot be a key
    if (m_Count + 1 > m_Buckets.size() / 2)
    {
        size_t buckets = kMinBuckets;
        while (!(m_Count + 1 < buckets / 2))
            buckets *= 2;
        Rehash(buckets);
    }
    const size_t mask = m_Buckets.size() - 1;
    size_t index = hash & mask;
    for (size_t step = 1;; ++step)
    {
        Bucket& bucket = m_Buckets[index];
        if (bucket.set == set)
        {
            bucket.value = value;
            return;
        }
        if (bucket.set == kEmptyKey)
        {
            bucket = Bucket{set, hash, value};
            ++m_Count;
            return;
        }
        index = (index + step) & mask;
    }
}

// ---- Program ------------------------------------------------------------------------------

Program::Program(size_t variantCount, int32_t stage_) : stage(stage_)
{
    m_SubPrograms.reserve(variantCount);
    m_SubProgramKeywordSets.reserve(variantCount);
}

Program::~Program()
{
    // Sub-programs are destroyed here rather than through the device: their GPU programs go to
    // the device in the sub-program's own destructor.
    for (SubProgram* subProgram : m_SubPrograms)
        delete subProgram;
}

void Program::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void Program::AddSubProgram(SubProgram* subProgram)
{
    variantsOffered = true;
    if (subProgram->gpuProgram == nullptr || subProgram->gpuProgram->IsSupported() || IsNullRenderer())
    {
        m_SubPrograms.push_back(subProgram);
        m_SubProgramKeywordSets.push_back(subProgram->keywords);
        return;
    }
    {
        ReadWriteSpinLock::WriteGuard write(m_Lock);
        m_UnsupportedKeywordSets.push_back(subProgram->keywords);
    }
    delete subProgram;
}

void Program::AddUnsupportedKeywordSet(const ShaderKeywordSet& keywords)
{
    ReadWriteSpinLock::WriteGuard write(m_Lock);
    if (std::find(m_UnsupportedKeywordSets.begin(), m_UnsupportedKeywordSets.end(), keywords) ==
        m_UnsupportedKeywordSets.end())
        m_UnsupportedKeywordSets.push_back(keywords);
}

std::vector<ShaderKeywordSet> Program::GetUnsupportedKeywordSets() const
{
    ReadWriteSpinLock::ReadGuard read(m_Lock);
    return m_UnsupportedKeywordSets;
}

bool Program::HasAnyVariantIn(const std::vector<ShaderKeywordSet>& sets) const
{
    for (const ShaderKeywordSet& own : m_SubProgramKeywordSets)
        if (std::find(sets.begin(), sets.end(), own) != sets.end())
            return true;
    return false;
}

bool Program::HasShadowVariant() const
{
    for (const ShaderKeywordSet& own : m_SubProgramKeywordSets)
        if (own.IsEnabled(kKeywordShadowsDepth) || own.IsEnabled(kKeywordShadowsScreen) ||
            own.IsEnabled(kKeywordShadowsCube))
            return true;
    return false;
}

void Program::RemoveVariants(const std::vector<ShaderKeywordSet>& sets)
{
    m_Cache.Clear();
    for (const ShaderKeywordSet& set : sets)
    {
        for (size_t i = 0; i < m_SubPrograms.size();)
        {
            if (!(m_SubProgramKeywordSets[i] == set))
            {
                ++i;
                continue;
            }
            delete m_SubPrograms[i];
            m_SubPrograms[i] = m_SubPrograms.back();
            m_SubProgramKeywordSets[i] = m_SubProgramKeywordSets.back();
            m_SubPrograms.pop_back();
            m_SubProgramKeywordSets.pop_back();
        }
    }
}

SubProgram* Program::FindBestSubProgram(const ShaderKeywordSet& keywords)
{
    ReadWriteSpinLock::ReadGuard read(m_Lock);
    const int32_t index = FindBestKeywordMatch(keywords, m_SubProgramKeywordSets.data(), m_SubProgramKeywordSets.size(),
                                               m_UnsupportedKeywordSets.data(), m_UnsupportedKeywordSets.size());
    return index < 0 ? nullptr : m_SubPrograms[size_t(index)];
}

bool Program::EnsureSupportedGpuProgram(SubProgram* subProgram)
{
    subProgram->EnsureGpuProgram();
    if (IsNullRenderer())
        return true;
    return subProgram->gpuProgram != nullptr && subProgram->gpuProgram->IsSupported();
}

SubProgram* Program::ChooseAndCache(const ShaderKeywordSet& keywords, uint32_t hash, ShaderKeywordSet* lastFailed,
                                    int32_t& status)
{
    SubProgram* result = FindBestSubProgram(keywords);
    if (result != nullptr && !EnsureSupportedGpuProgram(result))
    {
        AddUnsupportedKeywordSet(keywords);
        if (lastFailed != nullptr)
        {
            AddUnsupportedKeywordSet(result->keywords);
            *lastFailed = result->keywords;
        }
        status = kStatusUnsupported;
        return result;
    }
    m_Cache.Insert(keywords, hash, result);
    return result;
}
} // namespace Velmar

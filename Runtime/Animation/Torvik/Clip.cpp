#include "Runtime/Animation/Torvik/Clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace torvik
{
void DestroyClip(Clip* clip, memory::Allocator& alloc)
{
    if (clip == nullptr)
        return;
    alloc.DeallocateIfSet(clip->m_StreamedClip.data.Get());
    alloc.DeallocateIfSet(clip->m_DenseClip.m_SampleArray.Get());
    alloc.DeallocateIfSet(clip->m_ConstantClip.data.Get());
    DestroyValueArrayConstant(clip->m_Binding.Get(), alloc);
    alloc.Deallocate(clip);
}

void DestroyClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    DestroyClip(constant->m_Clip.Get(), alloc);
    alloc.DeallocateIfSet(constant->m_ValueArrayDelta.Get());
    alloc.DeallocateIfSet(constant->m_ValueArrayReferencePose.Get());
    alloc.Deallocate(constant);
}

uint32_t GetClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataSize;
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    return GetClipCurveCount(*constant.m_Clip.Get());
}

ClipMemory* CreateClipMemory(const Clip* clip, uint32_t usedCurveCount, memory::Allocator& alloc)
{
    ClipMemory* memory = static_cast<ClipMemory*>(alloc.Allocate(sizeof(ClipMemory), 8));
    const uint32_t streamed = clip->m_StreamedClip.curveCount;
    memory->keyCache = nullptr;
    if (streamed > 0)
    {
        memory->keyCache = static_cast<ClipMemory::Segment*>(alloc.Allocate(sizeof(ClipMemory::Segment) * streamed, 4));
        std::memset(memory->keyCache, 0, sizeof(ClipMemory::Segment) * streamed);
    }
    memory->cacheCurveCount = streamed;
    memory->lastTime = -std::numeric_limits<float>::infinity();
    memory->readOffset = 0;
    const int64_t constants = int64_t(usedCurveCount) - streamed - clip->m_DenseClip.m_CurveCount;
    memory->constantCount = int32_t(std::clamp<int64_t>(constants, 0, clip->m_ConstantClip.dataSize));
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    alloc.DeallocateIfSet(memory->keyCache);
    alloc.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip* clip, memory::Allocator& alloc)
{
    ClipOutput* output = static_cast<ClipOutput*>(alloc.Allocate(sizeof(ClipOutput), 8));
    const uint32_t count = GetClipCurveCount(*clip);
    output->m_Values = nullptr;
    if (count > 0)
    {
        output->m_Values = static_cast<float*>(alloc.Allocate(sizeof(float) * count, 4));
        std::memset(output->m_Values, 0, sizeof(float) * count);
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    alloc.DeallocateIfSet(output->m_Values);
    alloc.Deallocate(output);
}

void SeekStreamedClip(const StreamedClip& clip, ClipMemory& memory, float time)
{
    if (time == memory.lastTime)
        return;
    if (time < memory.lastTime)
    {
        memory.lastTime = -std::numeric_limits<float>::infinity();
        memory.readOffset = 0;
    }
    const uint32_t* words = clip.data.Get();
    const int64_t wordCount = clip.dataSize;
    int64_t word = memory.readOffset / 4;
    // The reader never leaves the stream: a frame that would run past the end, or a negative
    // key count, ends it as if nothing followed.
    while (word + 2 <= wordCount)
    {
        float frameTime;
        int32_t keyCount;
        std::memcpy(&frameTime, words + word, 4);
        std::memcpy(&keyCount, words + word + 1, 4);
        if (!(frameTime <= time) || keyCount < 0 || word + 2 + int64_t(keyCount) * 5 > wordCount)
            break;
        const uint32_t* key = words + word + 2;
        for (int32_t k = 0; k < keyCount; ++k, key += 5)
        {
            int32_t curve;
            std::memcpy(&curve, key, 4);
            if (curve < 0 || uint32_t(curve) >= memory.cacheCurveCount)
                continue;
            ClipMemory::Segment& segment = memory.keyCache[curve];
            segment.time = frameTime;
            std::memcpy(&segment.c0, key + 1, 16);
        }
        word += 2 + int64_t(keyCount) * 5;
    }
    memory.lastTime = time;
    memory.readOffset = int32_t(word * 4);
}

void SampleStreamedClip(const StreamedClip& clip, ClipMemory& memory, float time, float* output)
{
    SeekStreamedClip(clip, memory, time);
    const ClipMemory::Segment* cache = memory.keyCache;
    for (uint32_t i = 0; i < memory.cacheCurveCount; ++i)
    {
        const ClipMemory::Segment& s = cache[i];
        const float d = time - s.time;
        output[i] = ((s.c0 * d + s.c1) * d + s.c2) * d + s.c3;
    }
}

void GetDenseClipFrames(const DenseClip& clip, float time, const float*& lower, const float*& upper, float& fraction)
{
    // The whole and fractional parts with the sign of x (as modf, without the call).
    const float x = (time - clip.m_BeginTime) * clip.m_SampleRate;
    const float whole = std::trunc(x);
    fraction = std::isinf(x) ? 0.0f : x - whole;
    if (clip.m_FrameCount <= 0 || clip.m_SampleArray.IsNull())
    {
        lower = upper = nullptr;
        return;
    }
    const int32_t last = clip.m_FrameCount - 1;
    // Rows from the floor: a time less than one row before the first still holds row 0 (both
    // rows clamp there) instead of reaching out toward row 1 with a negative fraction.
    // Out-of-range times clamp before the conversion, which would be undefined for them.
    const float row = fraction < 0.0f ? whole - 1.0f : whole;
    const float clamped = std::clamp(row, -1.0f, float(clip.m_FrameCount));
    const int32_t i = std::isnan(clamped) ? 0 : int32_t(clamped);
    const int32_t lowerRow = std::min(std::max(i, 0), last);
    const int32_t upperRow = std::min(std::max(i + 1, 0), last);
    const float* samples = clip.m_SampleArray.Get();
    lower = samples + size_t(lowerRow) * clip.m_CurveCount;
    upper = samples + size_t(upperRow) * clip.m_CurveCount;
}

void SampleDenseClip(const DenseClip& clip, float time, float* output)
{
    const float* lower;
    const float* upper;
    float f;
    GetDenseClipFrames(clip, time, lower, upper, f);
    if (lower == nullptr)
    {
        // Curves without rows have no value to hold: they read 0 rather than memory before the rows.
        std::fill(output, output + clip.m_CurveCount, 0.0f);
        return;
    }
    const float* __restrict a = lower;
    const float* __restrict b = upper;
    float* __restrict out = output;
    for (uint32_t j = 0; j < clip.m_CurveCount; ++j)
        out[j] = a[j] + f * (b[j] - a[j]);
}

void EvaluateClip(const Clip* clip, float time, ClipMemory* memory, ClipOutput* output)
{
    float* out = output->m_Values;
    if (clip->m_StreamedClip.curveCount != 0)
    {
        SampleStreamedClip(clip->m_StreamedClip, *memory, time, out);
        out += clip->m_StreamedClip.curveCount;
    }
    if (clip->m_DenseClip.m_CurveCount != 0)
    {
        SampleDenseClip(clip->m_DenseClip, time, out);
        out += clip->m_DenseClip.m_CurveCount;
    }
    if (memory->constantCount > 0)
        std::memcpy(out, clip->m_ConstantClip.data.Get(), sizeof(float) * memory->constantCount);
}
} // namespace torvik

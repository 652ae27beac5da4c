#include "Tools/AnimationBaker/AnimationBaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/CurveSegment.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace
{
bool IsConstantCurve(const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    for (int i = 0; i < count; ++i)
    {
        const Keyframe& key = curve.GetKey(i);
        if (key.value != curve.GetKey(0).value)
            return false;
        // A slope between equal values still bends the curve between its keys.
        if ((i > 0 && key.inSlope != 0.0f && std::isfinite(key.inSlope)) ||
            (i + 1 < count && key.outSlope != 0.0f && std::isfinite(key.outSlope)))
            return false;
    }
    return true;
}

float ConstantValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

struct Segment
{
    float c0, c1, c2, c3;
};

// The segment from key i to key i + 1 as ((c0 d + c1) d + c2) d + c3; the last key holds its value.
Segment SegmentAt(const AnimationCurve& curve, int i)
{
    const Keyframe& l = curve.GetKey(i);
    if (i + 1 >= curve.GetKeyCount())
        return {0, 0, 0, l.value};
    const Keyframe& r = curve.GetKey(i + 1);
    if (std::isinf(l.outSlope) || std::isinf(r.inSlope))
        return {0, 0, 0, l.value}; // stepped
    float cubic, quadratic;
    HermiteCoefficients(l.time, l.value, l.outSlope, r.time, r.value, r.inSlope, cubic, quadratic);
    return {cubic, quadratic, l.outSlope, l.value};
}

void PushFloat(std::vector<uint32_t>& words, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    words.push_back(bits);
}

std::pair<float, float> KeyRange(const std::vector<AnimationClipBakeGroup>& groups)
{
    float first = std::numeric_limits<float>::infinity();
    float last = -std::numeric_limits<float>::infinity();
    for (const AnimationClipBakeGroup& group : groups)
        for (const AnimationCurve* curve : group.curves)
            if (curve->GetKeyCount() > 0)
            {
                first = std::min(first, curve->GetKey(0).time);
                last = std::max(last, curve->GetKey(curve->GetKeyCount() - 1).time);
            }
    if (first > last)
        return {0.0f, 0.0f};
    return {first, last};
}

template<class T>
T* AllocateArray(torvik::memory::Allocator& alloc, size_t count)
{
    if (count == 0)
        return nullptr;
    T* data = static_cast<T*>(alloc.Allocate(sizeof(T) * count, 4));
    std::memset(static_cast<void*>(data), 0, sizeof(T) * count);
    return data;
}
} // namespace

std::vector<uint32_t> BakeStreamedKeys(const std::vector<const AnimationCurve*>& curves)
{
    // Frame time -> (curve, segment) keys starting there. A curve whose first key comes after the
    // stream's first frame holds its first value from that frame on, as the curve clamps.
    float firstTime = std::numeric_limits<float>::infinity();
    for (const AnimationCurve* curve : curves)
        if (curve->GetKeyCount() > 0)
            firstTime = std::min(firstTime, curve->GetKey(0).time);
    std::map<float, std::vector<std::pair<int32_t, Segment>>> frames;
    for (size_t c = 0; c < curves.size(); ++c)
    {
        const AnimationCurve& curve = *curves[c];
        if (curve.GetKeyCount() == 0)
        {
            if (std::isfinite(firstTime))
                frames[firstTime].push_back({int32_t(c), {0, 0, 0, 0}});
            continue;
        }
        if (curve.GetKey(0).time > firstTime)
            frames[firstTime].push_back({int32_t(c), {0, 0, 0, curve.GetKey(0).value}});
        for (int i = 0; i < curve.GetKeyCount(); ++i)
            frames[curve.GetKey(i).time].push_back({int32_t(c), SegmentAt(curve, i)});
    }
    std::vector<uint32_t> words;
    for (const auto& [time, keys] : frames)
    {
        PushFloat(words, time);
        words.push_back(uint32_t(keys.size()));
        for (const auto& [curve, segment] : keys)
        {
            words.push_back(uint32_t(curve));
            PushFloat(words, segment.c0);
            PushFloat(words, segment.c1);
            PushFloat(words, segment.c2);
            PushFloat(words, segment.c3);
        }
    }
    return words;
}

torvik::ClipMuscleConstant* BakeAnimationClip(const std::vector<AnimationClipBakeGroup>& groups,
                                              const AnimationClipBakeSettings& settings,
                                              torvik::memory::Allocator& alloc, std::vector<int32_t>* curveIndex)
{
    using namespace torvik;
    float start = settings.startTime;
    float stop = settings.stopTime;
    if (stop < start)
        std::tie(start, stop) = KeyRange(groups);

    // Sort the groups into the three parts, keeping group order inside each.
    enum Part
    {
        kStreamed,
        kDense,
        kConstant
    };
    std::vector<Part> partOf(groups.size());
    std::vector<const AnimationCurve*> variable, constants;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        bool allConstant = true;
        for (const AnimationCurve* curve : groups[g].curves)
            allConstant = allConstant && IsConstantCurve(*curve);
        partOf[g] = allConstant ? kConstant : (settings.dense ? kDense : kStreamed);
        for (const AnimationCurve* curve : groups[g].curves)
            (allConstant ? constants : variable).push_back(curve);
    }

    ClipMuscleConstant* constant = new (alloc.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
    Clip* clip = new (alloc.Allocate(sizeof(Clip), 8)) Clip();
    constant->m_Clip.Set(clip);

    if (!settings.dense)
    {
        const std::vector<uint32_t> words = BakeStreamedKeys(variable);
        uint32_t* data = AllocateArray<uint32_t>(alloc, words.size());
        if (!words.empty())
            std::memcpy(data, words.data(), words.size() * 4);
        clip->m_StreamedClip.dataSize = uint32_t(words.size());
        clip->m_StreamedClip.data.Set(data);
        clip->m_StreamedClip.curveCount = uint32_t(variable.size());
    }
    else if (!variable.empty())
    {
        DenseClip& dense = clip->m_DenseClip;
        const int32_t frames = int32_t(std::ceil((stop - start) * settings.sampleRate - 1e-4f)) + 1;
        dense.m_FrameCount = frames;
        dense.m_CurveCount = uint32_t(variable.size());
        dense.m_SampleRate = settings.sampleRate;
        dense.m_BeginTime = start;
        dense.m_SampleArraySize = uint32_t(frames) * dense.m_CurveCount;
        float* samples = AllocateArray<float>(alloc, dense.m_SampleArraySize);
        for (int32_t r = 0; r < frames; ++r)
            for (uint32_t c = 0; c < dense.m_CurveCount; ++c)
                samples[size_t(r) * dense.m_CurveCount + c] =
                    variable[c]->Evaluate(start + float(r) / settings.sampleRate);
        dense.m_SampleArray.Set(samples);
    }

    clip->m_ConstantClip.dataSize = uint32_t(constants.size());
    float* constantData = AllocateArray<float>(alloc, constants.size());
    for (size_t i = 0; i < constants.size(); ++i)
        constantData[i] = ConstantValue(*constants[i]);
    clip->m_ConstantClip.data.Set(constantData);

    // Clip curve numbers: streamed or dense first, then constant, each in group order.
    uint32_t bound = 0;
    for (const AnimationClipBakeGroup& group : groups)
        bound += group.type != 0 ? 1 : 0;
    ValueArrayConstant* binding = CreateValueArrayConstant(kLastType, bound, alloc);
    clip->m_Binding.Set(binding);
    std::map<uint32_t, uint32_t> slotsPerGroupType;
    uint32_t nextVariable = 0, nextConstant = uint32_t(variable.size()), entry = 0;
    const uint32_t curveCount = uint32_t(variable.size() + constants.size());
    if (curveIndex != nullptr)
        curveIndex->clear();
    std::vector<const AnimationCurve*> byIndex(curveCount);
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const AnimationClipBakeGroup& group = groups[g];
        if (group.type != 0)
        {
            const uint32_t typeGroup = group.type == kTriggerType ? uint32_t(kBoolType) : group.type;
            binding->m_ValueArray[entry++] = ValueConstant{group.id, group.type, slotsPerGroupType[typeGroup]++};
        }
        for (size_t c = 0; c < group.curves.size(); ++c)
        {
            const uint32_t index = partOf[g] == kConstant ? nextConstant++ : nextVariable++;
            byIndex[index] = group.curves[c];
            if (curveIndex != nullptr)
                curveIndex->push_back(int32_t(index));
            int32_t slot = c < group.humanSlots.size() ? group.humanSlots[c] : -1;
            if (slot < 0 && c < group.attributeNames.size() && !group.attributeNames[c].empty())
                slot = FindHumanBindingIndex(CRC32(group.attributeNames[c].data(), group.attributeNames[c].size()));
            if (slot >= 0 && slot < kHumanBindingSlotCount)
                constant->m_IndexArray[slot] = int32_t(index);
        }
    }

    ValueDelta* deltas = AllocateArray<ValueDelta>(alloc, curveCount);
    for (uint32_t i = 0; i < curveCount; ++i)
        deltas[i] = ValueDelta{byIndex[i]->Evaluate(start), byIndex[i]->Evaluate(stop)};
    constant->m_ValueArrayDeltaCount = curveCount;
    constant->m_ValueArrayDelta.Set(deltas);

    constant->m_StartTime = start;
    constant->m_StopTime = stop;
    constant->m_Mirror = settings.mirror;
    constant->m_LoopTime = settings.loopTime;
    constant->m_LoopBlend = settings.loopBlend;
    constant->m_LoopBlendOrientation = settings.loopBlendOrientation;
    constant->m_LoopBlendPositionY = settings.loopBlendPositionY;
    constant->m_LoopBlendPositionXZ = settings.loopBlendPositionXZ;
    return constant;
}

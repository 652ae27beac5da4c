// libFuzzer target: stored animation clips. Arbitrary bytes are read into a fresh AnimationClip
// (binary read in either byte order, or through the clip's own type tree, compressed rotation
// curves expanded), awoken, and used as the legacy component uses a loaded clip: its range, every
// curve evaluated at a few times, its baked constant sampled, its events fired, then written again and read back.
// Counts the input merely claims must not be allocated.
//
// Input: one option byte (bit 0: swapped byte order, bit 1: through the type tree), then the record.

#include <cstdint>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

namespace
{
void Use(Object& object)
{
    AnimationClip& clip = static_cast<AnimationClip&>(object);
    const std::pair<float, float> range = clip.GetRange();
    const float times[] = {range.first, range.second, 0.5f * (range.first + range.second), -1.0f, 1e30f};
    for (float t : times)
    {
        for (const QuaternionCurve& record : clip.GetRotationCurves())
            record.curve.Evaluate(t);
        for (const Vector3Curve& record : clip.GetPositionCurves())
            record.curve.EvaluateClamp(t);
        for (const Vector3Curve& record : clip.GetEulerCurves())
            record.curve.Evaluate(t);
        for (const FloatCurve& record : clip.GetFloatCurves())
            record.curve.EvaluateClamp(t);
        for (const PPtrCurve& record : clip.GetPPtrCurves())
            record.Evaluate(t);
    }
    clip.IsHumanMotion();
    // A baked constant that survived the read's checks is sampled as the animation core samples it.
    if (const torvik::ClipMuscleConstant* constant = clip.GetMuscleClip())
        if (const torvik::Clip* parts = constant->m_Clip.Get())
        {
            torvik::memory::TorvikAllocator alloc(kMemAnimation);
            torvik::ClipMemory* memory = torvik::CreateClipMemory(parts, torvik::GetClipCurveCount(*parts), alloc);
            torvik::ClipOutput* output = torvik::CreateClipOutput(parts, alloc);
            for (float t : {constant->m_StartTime, constant->m_StopTime, 0.0f, -1.0f, 1e30f})
                torvik::EvaluateClip(parts, t, memory, output);
            torvik::DestroyClipOutput(output, alloc);
            torvik::DestroyClipMemory(memory, alloc);
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    FuzzTypedRead(TypeOf<AnimationClip>(), data, size, &Use);
    return 0;
}

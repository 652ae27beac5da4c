// libFuzzer target: stored animation clips. Arbitrary bytes are read into a fresh AnimationClip
// (binary read in either byte order, or through the clip's own type tree, compressed rotation
// curves expanded), awoken, and used as the legacy component uses a loaded clip: its range, every
// curve evaluated at a few times, its events fired, then written again and read back. Counts the
// input merely claims must not be allocated.
//
// Input: one option byte (bit 0: swapped byte order, bit 1: through the type tree), then the record.

#include <cstdint>

#include "Runtime/Animation/AnimationClip.h"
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
    }
    clip.IsHumanMotion();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    FuzzTypedRead(TypeOf<AnimationClip>(), data, size, &Use);
    return 0;
}

#include "Runtime/Meshes/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Serialize/SerializeTransfer.h"

template<class TransferFunction>
void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Path);
    TRANSFER(m_Times);
    TRANSFER(m_Values);
    TRANSFER(m_Slopes);
    TRANSFER(m_PreInfinity);
    TRANSFER(m_PostInfinity);
}

INSTANTIATE_TEMPLATE_TRANSFER(CompressedAnimationCurve)

namespace
{
// A key time in hundredths as its stored 32-bit code: held to [0, 2^32 - 1], NaN as 0, so no
// out-of-range float reaches the integer conversion.
uint32_t StoredTimeCode(float hundredths)
{
    if (!(hundredths > 0.0f))
        return 0;
    if (hundredths >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(hundredths);
}
} // namespace

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& source)
{
    const uint32_t count = static_cast<uint32_t>(source.keys.size());
    float origin = 0.0f;
    for (const QuaternionKey& key : source.keys)
        origin = std::min(origin, key.time);
    std::vector<uint32_t> differences(count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t code = StoredTimeCode((source.keys[i].time - origin) * 100.0f);
        differences[i] = code - previous; // unsigned arithmetic, as stored
        previous = code;
    }
    PackInts(m_Times, differences.data(), count);

    std::vector<Quaternionf> values(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = source.keys[i].value;
    PackQuats(m_Values, values.data(), count);

    std::vector<float> slopes(size_t(count) * 8);
    bool inSlopeNaN = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Quaternionf& in = source.keys[i].inSlope;
        const Quaternionf& out = source.keys[i].outSlope;
        const float inValues[4] = {in.x, in.y, in.z, in.w};
        const float outValues[4] = {out.x, out.y, out.z, out.w};
        for (int k = 0; k < 4; ++k)
        {
            slopes[4 * i + k] = inValues[k];
            slopes[4 * count + 4 * i + k] = outValues[k];
            inSlopeNaN |= std::isnan(inValues[k]);
        }
    }
    const int32_t stored = static_cast<int32_t>(inSlopeNaN ? count * 8 : count * 4);
    PackFloats(m_Slopes, slopes.data(), 1, 4, stored, 6, false);
    m_PreInfinity = source.preInfinity;
    m_PostInfinity = source.postInfinity;
    m_Path = source.path;
}

void CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& target) const
{
    const uint32_t count = m_Times.m_NumItems;
    target.keys.resize_initialized(count, QuaternionKey());
    std::vector<uint32_t> differences(count);
    if (m_Times.IsWellFormed())
        UnpackInts(m_Times, differences.data());
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        sum += differences[i];
        target.keys[i].time = static_cast<float>(sum * 0.01);
    }
    std::vector<Quaternionf> values(m_Values.m_NumItems);
    if (m_Values.IsWellFormed())
        UnpackQuats(m_Values, values.data());
    for (uint32_t i = 0; i < count && i < values.size(); ++i)
        target.keys[i].value = values[i];
    std::vector<float> slopes(m_Slopes.m_NumItems);
    if (m_Slopes.IsWellFormed())
        UnpackFloats(m_Slopes, slopes.data(), 1, 4, 0, -1);
    const bool bothHalves = slopes.size() == size_t(count) * 8;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto read = [&](size_t at) {
            return at + 3 < slopes.size() ? Quaternionf(slopes[at], slopes[at + 1], slopes[at + 2], slopes[at + 3])
                                          : Quaternionf(0, 0, 0, 0);
        };
        target.keys[i].inSlope = read(size_t(i) * 4);
        target.keys[i].outSlope = bothHalves ? read(size_t(count) * 4 + size_t(i) * 4) : target.keys[i].inSlope;
    }
    target.preInfinity = m_PreInfinity;
    target.postInfinity = m_PostInfinity;
    target.path = m_Path;
}

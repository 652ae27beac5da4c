#include "Runtime/Animation/CompressedAnimationCurve.h"

#include "Runtime/Animation/AnimationClip.h"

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
    const KeyedQuaternionCurve::Keys& keys = source.curve.GetKeys();
    const uint32_t count = static_cast<uint32_t>(keys.size());
    float origin = 0.0f;
    for (const KeyedQuaternionCurve::Key& key : keys)
        origin = std::min(origin, key.time);
    std::vector<uint32_t> differences(count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t code = StoredTimeCode((keys[i].time - origin) * 100.0f);
        differences[i] = code - previous; // unsigned arithmetic, as stored
        previous = code;
    }
    PackInts(m_Times, differences.data(), count);

    std::vector<Quaternionf> values(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = keys[i].value;
    PackQuats(m_Values, values.data(), count);

    std::vector<float> slopes(size_t(count) * 8);
    bool slopesDiffer = false;
    for (uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
        {
            slopes[4 * i + k] = keys[i].inSlope[k];
            slopes[4 * count + 4 * i + k] = keys[i].outSlope[k];
            slopesDiffer |= !(keys[i].inSlope[k] == keys[i].outSlope[k]);
        }
    const int32_t stored = static_cast<int32_t>(slopesDiffer ? count * 8 : count * 4);
    PackFloats(m_Slopes, slopes.data(), 1, 4, stored, 6, false);
    m_PreInfinity = source.curve.GetPreInfinityCode();
    m_PostInfinity = source.curve.GetPostInfinityCode();
    m_Path = source.path;
}

void CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& target) const
{
    // Times of 0 bits carry no data whatever the count says: the rotations, 32 bits each, bound
    // the number of keys a stored curve can have.
    const uint32_t count = m_Values.IsWellFormed() ? std::min(m_Times.m_NumItems, m_Values.m_NumItems) : 0;
    dynamic_array<KeyedQuaternionCurve::Key> keys(count, KeyedQuaternionCurve::Key(0.0f, Quaternionf::identity()));
    // Times of 0 bits are all 0; wider ones are bounded by their data.
    std::vector<uint32_t> differences(m_Times.IsWellFormed() && m_Times.m_BitSize != 0 ? m_Times.m_NumItems : 0);
    if (!differences.empty())
        UnpackInts(m_Times, differences.data());
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        sum += i < differences.size() ? differences[i] : 0;
        keys[i].time = static_cast<float>(sum * 0.01);
    }
    std::vector<Quaternionf> values(m_Values.IsWellFormed() ? m_Values.m_NumItems : 0);
    if (!values.empty())
        UnpackQuats(m_Values, values.data());
    for (uint32_t i = 0; i < count; ++i)
        keys[i].value = values[i];
    // 4 or 8 slope items a key; more than that is a damaged curve whose slopes are left at 0 (with
    // 0 bits a count costs no data, so only the key count bounds it).
    const bool slopesFit = m_Slopes.IsWellFormed() && uint64_t(m_Slopes.m_NumItems) <= uint64_t(count) * 8;
    std::vector<float> slopes(slopesFit ? m_Slopes.m_NumItems : 0);
    if (!slopes.empty())
        UnpackFloats(m_Slopes, slopes.data(), 1, 4, 0, -1);
    const bool bothHalves = slopes.size() == size_t(count) * 8;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto read = [&](size_t at) {
            return at + 3 < slopes.size() ? Quaternionf(slopes[at], slopes[at + 1], slopes[at + 2], slopes[at + 3])
                                          : Quaternionf(0, 0, 0, 0);
        };
        keys[i].inSlope = read(size_t(i) * 4);
        keys[i].outSlope = bothHalves ? read(size_t(count) * 4 + size_t(i) * 4) : keys[i].inSlope;
    }
    target.curve.Assign(keys.begin(), keys.end());
    target.curve.SetPreInfinityCode(m_PreInfinity);
    target.curve.SetPostInfinityCode(m_PostInfinity);
    target.path = m_Path;
    target.hash = 0;
}

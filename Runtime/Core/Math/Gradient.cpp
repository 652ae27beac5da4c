#include "Runtime/Core/Math/Gradient.h"

#include <algorithm>
#include <utility>

#include "Runtime/Core/Math/MathUtility.h"

namespace
{
uint16_t TimeToKeyTime(float time)
{
    return static_cast<uint16_t>(Clamp01(time) * 65535.0f + 0.5f);
}

// Stable exchange sort of the first count key times; swapSlots(j) moves the key's other
// channels along with times[j] and times[j - 1].
template<class SwapSlots>
void SortKeyTimes(uint16_t* times, int count, SwapSlots swapSlots)
{
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && times[j] < times[j - 1]; --j)
        {
            std::swap(times[j], times[j - 1]);
            swapSlots(j);
        }
}
}

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
    m_Mode = kModeBlend;
}

void Gradient::SetColorKeys(const GradientColorKey* keys, int count)
{
    int n = std::clamp(count, 0, int(kMaxKeys));
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = ColorRGBA32::FloatToByte(keys[i].color.r);
        m_Keys[i].g = ColorRGBA32::FloatToByte(keys[i].color.g);
        m_Keys[i].b = ColorRGBA32::FloatToByte(keys[i].color.b);
        m_ColorTimes[i] = TimeToKeyTime(keys[i].time);
    }
    m_NumColorKeys = static_cast<uint8_t>(n);

    // Red, green and blue move with their times; alpha stays in its slot.
    SortKeyTimes(m_ColorTimes, n, [this](int j) {
        std::swap(m_Keys[j].r, m_Keys[j - 1].r);
        std::swap(m_Keys[j].g, m_Keys[j - 1].g);
        std::swap(m_Keys[j].b, m_Keys[j - 1].b);
    });
    PadColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    int n = std::clamp(count, 0, int(kMaxKeys));
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = ColorRGBA32::FloatToByte(keys[i].alpha);
        m_AlphaTimes[i] = TimeToKeyTime(keys[i].time);
    }
    m_NumAlphaKeys = static_cast<uint8_t>(n);

    SortKeyTimes(m_AlphaTimes, n, [this](int j) { std::swap(m_Keys[j].a, m_Keys[j - 1].a); });
    PadAlphaKeys();
}

void Gradient::EnsureMinimumKeys()
{
    // Counts come from data: more than the eight slots would read past them.
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    PadColorKeys();
    PadAlphaKeys();
}

void Gradient::PadColorKeys()
{
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
}

void Gradient::PadAlphaKeys()
{
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}

// All four bytes at key time s (time × 65535 + 0.5) over the given key times.
ColorRGBA32 Gradient::EvaluateKeys(float s, const uint16_t* times, int count) const
{
    const float first = times[0];
    const float last = times[count - 1];
    s = ClampNaNLow(s, first, last);

    if (m_Mode != kModeBlend)
    {
        int j = 0;
        while (j < count - 1 && times[j] < s)
            ++j;
        return m_Keys[j];
    }

    int j = 1;
    while (j < count - 1 && times[j] < s)
        ++j;
    const float previous = times[j - 1];
    const float span = std::max(float(times[j]) - previous, 0.00001f);
    // Stored key times need not ascend; below the previous key the weight stays 0 instead of
    // overflowing the conversion to int.
    const int w = static_cast<int>(255.0f * std::max(std::min((s - previous) / span, 1.0f), 0.0f));
    const ColorRGBA32& a = m_Keys[j - 1];
    const ColorRGBA32& b = m_Keys[j];
    ColorRGBA32 result;
    for (int c = 0; c < 4; ++c)
        result[c] = static_cast<uint8_t>(a[c] + ((w * (int(b[c]) - int(a[c])) + 128) >> 8));
    return result;
}

void Gradient::Evaluate4(const float times[4], ColorRGBA32 out[4]) const
{
    const int colorCount = std::min<int>(m_NumColorKeys, kMaxKeys);
    const int alphaCount = std::min<int>(m_NumAlphaKeys, kMaxKeys);
    for (int i = 0; i < 4; ++i)
    {
        const float s = times[i] * 65535.0f + 0.5f;
        ColorRGBA32 color =
            colorCount < 2 ? ColorRGBA32(255, 255, 255, 255) : EvaluateKeys(s, m_ColorTimes, colorCount);
        if (alphaCount >= 2)
            color.a = EvaluateKeys(s, m_AlphaTimes, alphaCount).a;
        out[i] = color;
    }
}

ColorRGBA32 Gradient::Evaluate(float time) const
{
    const float times[4] = {time, time, time, time};
    ColorRGBA32 out[4];
    Evaluate4(times, out);
    return out[0];
}

void Gradient::BuildSampledTable(GradientSampleTable& out) const
{
    const int colorCount = std::min<int>(m_NumColorKeys, kMaxKeys);
    const int alphaCount = std::min<int>(m_NumAlphaKeys, kMaxKeys);

    float times[16];
    int n = 0;
    for (int i = 0; i < colorCount; ++i)
        times[n++] = m_ColorTimes[i] / 65535.0f;
    for (int i = 0; i < alphaCount; ++i)
        times[n++] = m_AlphaTimes[i] / 65535.0f;

    // Duplicates: the later one is replaced by the last entry, which is dropped.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n;)
        {
            if (times[j] == times[i])
                times[j] = times[--n];
            else
                ++j;
        }

    if (m_Mode == kModeFixed)
        for (int i = 0; i < n; ++i)
            times[i] -= 1.0f / 65535.0f;

    if (n >= 2)
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && times[j] < times[j - 1]; --j)
                std::swap(times[j], times[j - 1]);
    if (n < 16)
        times[n++] = 1.0f;
    else
        times[15] = 1.0f;

    int padded = (n + 3) & ~3;
    for (int i = n; i < padded; ++i)
        times[i] = 1.0f;

    for (int i = 0; i < 16; ++i)
    {
        out.times[i] = i < padded ? times[i] : 0.0f;
        out.spans[i] = 0.0f;
        out.colors[i] = ColorRGBA32(0, 0, 0, 0);
    }
    for (int i = 0; i < padded; i += 4)
        Evaluate4(&out.times[i], &out.colors[i]);
    for (int i = 1; i < padded; ++i)
        out.spans[i] = 1.0f / (out.times[i] - out.times[i - 1]);
    out.count = static_cast<uint32_t>(n);
}

bool Gradient::operator==(const Gradient& o) const
{
    for (int i = 0; i < kMaxKeys; ++i)
        if (m_Keys[i] != o.m_Keys[i] || m_ColorTimes[i] != o.m_ColorTimes[i] || m_AlphaTimes[i] != o.m_AlphaTimes[i])
            return false;
    return m_NumColorKeys == o.m_NumColorKeys && m_NumAlphaKeys == o.m_NumAlphaKeys && m_Mode == o.m_Mode;
}

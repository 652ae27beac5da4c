#pragma once
// The core's fixed math. Humanoid evaluation and pose blending use these instead of the C
// library so that results are the same on every platform: a correctly rounded reciprocal square
// root, and polynomial sine, cosine and arctangent with fixed coefficients.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace torvik
{
namespace math
{
// 1 / sqrt(x) for x > 0, from the correctly rounded square root and division. A hardware
// estimate refined by Newton steps is faster, but the estimate differs between processor
// makers, and so did the last bits after refining: poses then differed from machine to machine.
inline float rsqrt(float x)
{
    return 1.0f / std::sqrt(x);
}

// The integer nearest to x for |x| < 2^23, by adding and subtracting 2^23 with the sign of x.
inline float round_nearest(float x)
{
    const float magic = x < 0.0f ? -8388608.0f : 8388608.0f;
    volatile float shifted = x + magic;
    return shifted - magic;
}

namespace detail
{
// cos(2 pi x) from a phase x in turns.
inline float cos_turns(float x)
{
    const float r = x - round_nearest(x);
    const float y = 0.25f - (r < 0.0f ? -r : r);
    const float y2 = y * y;
    return y * (6.28318501f + y2 * (-41.3416595f + y2 * (81.6018219f + y2 * (-76.5686188f + y2 * 39.657032f))));
}
} // namespace detail

inline float cos(float a)
{
    return detail::cos_turns(a * 0.159154937f);
}

inline float sin(float a)
{
    return detail::cos_turns(a * 0.159154937f - 0.25f);
}

inline float atan(float v)
{
    const float magnitude = v < 0.0f ? -v : v;
    if (magnitude > 1.0f)
        return (v < 0.0f ? -1.57079637f : 1.57079637f) - atan(1.0f / v);
    const float v2 = v * v;
    return v * (0.999999464f +
                v2 * (-0.333264589f +
                      v2 * (0.198815241f +
                            v2 * (-0.13487266f + v2 * (0.0838713571f + v2 * (-0.0370131433f + v2 * 0.0078625083f))))));
}

// Both zero gives 0; y = 0 counts as positive, so atan2(0, -1) is pi.
inline float atan2(float y, float x)
{
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    const float ratio = y / x;
    const float a = atan(ratio < 0.0f ? -ratio : ratio);
    const float angle = x < 0.0f ? 3.14159265f - a : a;
    return y < 0.0f ? -angle : angle;
}

// asin(s) as atan(s / sqrt(1 - s^2)); |s| >= 1 gives the quarter turn with the sign of s.
inline float asin(float s)
{
    const float rest = 1.0f - s * s;
    if (rest <= 0.0f)
        return s < 0.0f ? -1.57079637f : 1.57079637f;
    return atan(s * rsqrt(rest));
}
} // namespace math
} // namespace torvik

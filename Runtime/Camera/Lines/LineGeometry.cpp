#include "Runtime/Camera/Lines/LineGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Camera/Lines/LineParameters.h"
#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

struct Vec2
{
    float x, y;
};

// One build's scratch, carved from a single temporary block. The per-point passes work on one
// array per coordinate over whole groups of four (`padded` entries, the points' arrays a few more
// past the end), so that they run four points at a time; the emitting reads the paired forms.
struct Scratch
{
    float* lengths; // [0] = 0, [i] = |P[i-1] - P[i]|
    Vec2* sides;
    Vec2* joints;  // [j] belongs to point j + 1
    float* angles; // direction of sides[j], only when corners are rounded
    float *px, *py, *pz;
    float *sideX, *sideY;
    float *jointX, *jointY;
    int32_t corners;
    int32_t caps;
    uint32_t count;
    uint32_t padded;
    float total;
};

// The conditions below are quiet comparisons (no signal on NaN, the same results as the plain
// operators otherwise) so that the per-point passes compile to selects, without branches.

inline float AwayFromZeroSelect(float v)
{
    return std::isgreaterequal(std::fabs(v), 0.01f) ? v : (std::isless(v, 0.0f) ? -0.01f : 0.01f);
}

inline float ClampSelect(float v, float lo, float hi)
{
    return std::isless(v, lo) ? lo : (std::isless(hi, v) ? hi : v);
}

inline float Clamp01Select(float v)
{
    return std::isgreater(v, 0.0f) ? (std::isless(v, 1.0f) ? v : 1.0f) : 0.0f;
}

// Point j's segment length and side direction (k = max(j, 1)): Prepare's rules, for every j but
// a zero-length last segment, which takes the side before it afterwards.
inline void SideAt(Scratch& s, uint32_t j, uint32_t k)
{
    const float* px = s.px;
    const float* py = s.py;
    const float* pz = s.pz;
    const uint32_t n = s.count;
    float fx = px[k - 1] - px[k], fy = py[k - 1] - py[k], fz = pz[k - 1] - pz[k];
    const float len2 = fx * fx + fy * fy + fz * fz;
    const float length = std::sqrt(len2);
    s.lengths[j] = j == 0 ? 0.0f : length;
    const bool degenerate = std::isless(len2, 0.000001f);
    const bool hasNext = k < n - 1;
    const float gx = px[k] - px[k + 1], gy = py[k] - py[k + 1], gz = pz[k] - pz[k + 1];
    const bool useNext = degenerate && hasNext;
    const bool unit = degenerate && !hasNext && j == 0;
    fx = useNext ? gx : (unit ? 1.0f : fx);
    fy = useNext ? gy : (unit ? 0.0f : fy);
    fz = useNext ? gz : (unit ? 0.0f : fz);
    const float ex = AwayFromZeroSelect(px[j]), ey = AwayFromZeroSelect(py[j]), ez = AwayFromZeroSelect(pz[j]);
    const float x = fz * ey - fy * ez, y = fx * ez - fz * ex;
    // The side is the unit vector across; a segment pointing straight along the alignment
    // space's z axis has no side: any direction across it will do, and this keeps the vertices
    // finite.
    const float across2 = x * x + y * y;
    const bool some = std::isgreater(across2, 1e-24f);
    const float inv = 1.0f / std::sqrt(some ? across2 : 1.0f);
    s.sideX[j] = some ? x * inv : 1.0f;
    s.sideY[j] = some ? y * inv : 0.0f;
}

// Intersect, then the joint's length capped at 4, for joint j (sides j + 1 and j + 2).
inline void JointAt(Scratch& s, uint32_t j)
{
    const float ax = -s.sideX[j + 1], ay = -s.sideY[j + 1], bx = -s.sideX[j + 2], by = -s.sideY[j + 2];
    const float g = ClampSelect(ax / -ay, -100000.0f, 100000.0f);
    const float h = ClampSelect(-bx / by, -100000.0f, 100000.0f);
    const bool parallel = !std::isgreaterequal(std::fabs(g - h), 0.00001f);
    const float x = ((by - h * bx) - (ay - g * ax)) / (parallel ? 1.0f : g - h);
    const float y = (ay - g * ax) + g * x;
    const float dx = ax - bx, dy = ay - by, sx = ax + bx, sy = ay + by;
    const float wa = Clamp01Select(50.0f * (dx * dx + dy * dy)), wb = Clamp01Select(50.0f * (sx * sx + sy * sy));
    const float w = std::isless(wb, wa) ? wb : wa;
    const float ox = parallel ? ax : ax + (x - ax) * w;
    const float oy = parallel ? ay : ay + (y - ay) * w;
    const float len2 = ox * ox + oy * oy;
    const bool far = std::isgreater(len2, 16.0f);
    const float scale = 4.0f / std::sqrt(far ? len2 : 1.0f);
    s.jointX[j] = far ? ox * scale : ox;
    s.jointY[j] = far ? oy * scale : oy;
}

// atan2 within about 1e-5 radians, enough for sweeping corner vertices.
inline float FastAtan2Select(float y, float x)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = std::isless(ax, ay) ? ay : ax, lo = std::isless(ay, ax) ? ay : ax;
    const bool zero = hi == 0.0f;
    const float a = lo / (zero ? 1.0f : hi);
    const float q = a * a;
    float r = ((((-0.0117212f * q + 0.05265332f) * q - 0.11643287f) * q + 0.19354346f) * q - 0.33262347f) * q * a +
              0.99997726f * a;
    r = std::isgreater(ay, ax) ? 1.57079637f - r : r;
    r = std::isless(x, 0.0f) ? 3.14159274f - r : r;
    r = std::isless(y, 0.0f) ? -r : r;
    return zero ? 0.0f : r;
}

inline Vec2 Intersect(float ax, float ay, float bx, float by)
{
    const float g = std::clamp(ax / -ay, -100000.0f, 100000.0f);
    const float h = std::clamp(-bx / by, -100000.0f, 100000.0f);
    if (!(std::fabs(g - h) >= 0.00001f))
        return {ax, ay};
    const float x = ((by - h * bx) - (ay - g * ax)) / (g - h);
    const float y = (ay - g * ax) + g * x;
    const float dx = ax - bx, dy = ay - by, sx = ax + bx, sy = ay + by;
    const float w = std::min(Clamp01(50.0f * (dx * dx + dy * dy)), Clamp01(50.0f * (sx * sx + sy * sy)));
    return {ax + (x - ax) * w, ay + (y - ay) * w};
}

#if defined(__SSE2__)
// Four-lane forms of SideAt, JointAt, FastAtan2Select and the time divide: lane k of every vector
// operation is the scalar operation on point k (the same order of operations, the comparisons
// the same quiet-or-not tests), so both give the same bits.
inline __m128 Select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128 Negate(__m128 v)
{
    return _mm_xor_ps(v, _mm_set1_ps(-0.0f));
}

inline __m128 Abs(__m128 v)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

inline __m128 ClampFour(__m128 v, __m128 lo, __m128 hi)
{
    return Select(_mm_cmplt_ps(v, lo), lo, Select(_mm_cmplt_ps(hi, v), hi, v));
}

inline __m128 Clamp01Four(__m128 v)
{
    const __m128 one = _mm_set1_ps(1.0f);
    return Select(_mm_cmpgt_ps(v, _mm_setzero_ps()), Select(_mm_cmplt_ps(v, one), v, one), _mm_setzero_ps());
}

inline __m128 AwayFromZeroFour(__m128 v)
{
    const __m128 small = Select(_mm_cmplt_ps(v, _mm_setzero_ps()), _mm_set1_ps(-0.01f), _mm_set1_ps(0.01f));
    return Select(_mm_cmpge_ps(Abs(v), _mm_set1_ps(0.01f)), v, small);
}

// Points j .. j + 3 (j >= 4, so k = j).
void SidesFour(Scratch& s, uint32_t j)
{
    const __m128 x0 = _mm_loadu_ps(s.px + j - 1), y0 = _mm_loadu_ps(s.py + j - 1), z0 = _mm_loadu_ps(s.pz + j - 1);
    const __m128 x1 = _mm_loadu_ps(s.px + j), y1 = _mm_loadu_ps(s.py + j), z1 = _mm_loadu_ps(s.pz + j);
    const __m128 x2 = _mm_loadu_ps(s.px + j + 1), y2 = _mm_loadu_ps(s.py + j + 1), z2 = _mm_loadu_ps(s.pz + j + 1);
    __m128 fx = _mm_sub_ps(x0, x1), fy = _mm_sub_ps(y0, y1), fz = _mm_sub_ps(z0, z1);
    const __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(fx, fx), _mm_mul_ps(fy, fy)), _mm_mul_ps(fz, fz));
    _mm_storeu_ps(s.lengths + j, _mm_sqrt_ps(len2));
    const __m128 degenerate = _mm_cmplt_ps(len2, _mm_set1_ps(0.000001f));
    const __m128i index = _mm_add_epi32(_mm_set1_epi32(int32_t(j)), _mm_setr_epi32(0, 1, 2, 3));
    const __m128 hasNext = _mm_castsi128_ps(_mm_cmplt_epi32(index, _mm_set1_epi32(int32_t(s.count - 1))));
    const __m128 useNext = _mm_and_ps(degenerate, hasNext);
    fx = Select(useNext, _mm_sub_ps(x1, x2), fx);
    fy = Select(useNext, _mm_sub_ps(y1, y2), fy);
    fz = Select(useNext, _mm_sub_ps(z1, z2), fz);
    const __m128 ex = AwayFromZeroFour(x1), ey = AwayFromZeroFour(y1), ez = AwayFromZeroFour(z1);
    const __m128 x = _mm_sub_ps(_mm_mul_ps(fz, ey), _mm_mul_ps(fy, ez));
    const __m128 y = _mm_sub_ps(_mm_mul_ps(fx, ez), _mm_mul_ps(fz, ex));
    const __m128 across2 = _mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y));
    const __m128 some = _mm_cmpgt_ps(across2, _mm_set1_ps(1e-24f));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 inv = _mm_div_ps(one, _mm_sqrt_ps(Select(some, across2, one)));
    _mm_storeu_ps(s.sideX + j, Select(some, _mm_mul_ps(x, inv), one));
    _mm_storeu_ps(s.sideY + j, Select(some, _mm_mul_ps(y, inv), _mm_setzero_ps()));
}

// Joints j .. j + 3.
void JointsFour(Scratch& s, uint32_t j)
{
    const __m128 ax = Negate(_mm_loadu_ps(s.sideX + j + 1)), ay = Negate(_mm_loadu_ps(s.sideY + j + 1));
    const __m128 bx = Negate(_mm_loadu_ps(s.sideX + j + 2)), by = Negate(_mm_loadu_ps(s.sideY + j + 2));
    const __m128 lo = _mm_set1_ps(-100000.0f), hi = _mm_set1_ps(100000.0f);
    const __m128 g = ClampFour(_mm_div_ps(ax, Negate(ay)), lo, hi);
    const __m128 h = ClampFour(_mm_div_ps(Negate(bx), by), lo, hi);
    const __m128 gh = _mm_sub_ps(g, h);
    const __m128 parallel = _mm_cmpnge_ps(Abs(gh), _mm_set1_ps(0.00001f));
    const __m128 aga = _mm_sub_ps(ay, _mm_mul_ps(g, ax));
    const __m128 x =
        _mm_div_ps(_mm_sub_ps(_mm_sub_ps(by, _mm_mul_ps(h, bx)), aga), Select(parallel, _mm_set1_ps(1.0f), gh));
    const __m128 y = _mm_add_ps(aga, _mm_mul_ps(g, x));
    const __m128 dx = _mm_sub_ps(ax, bx), dy = _mm_sub_ps(ay, by), sx = _mm_add_ps(ax, bx), sy = _mm_add_ps(ay, by);
    const __m128 fifty = _mm_set1_ps(50.0f);
    const __m128 wa = Clamp01Four(_mm_mul_ps(fifty, _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy))));
    const __m128 wb = Clamp01Four(_mm_mul_ps(fifty, _mm_add_ps(_mm_mul_ps(sx, sx), _mm_mul_ps(sy, sy))));
    const __m128 w = Select(_mm_cmplt_ps(wb, wa), wb, wa);
    const __m128 ox = Select(parallel, ax, _mm_add_ps(ax, _mm_mul_ps(_mm_sub_ps(x, ax), w)));
    const __m128 oy = Select(parallel, ay, _mm_add_ps(ay, _mm_mul_ps(_mm_sub_ps(y, ay), w)));
    const __m128 len2 = _mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oy, oy));
    const __m128 far = _mm_cmpgt_ps(len2, _mm_set1_ps(16.0f));
    const __m128 scale = _mm_div_ps(_mm_set1_ps(4.0f), _mm_sqrt_ps(Select(far, len2, _mm_set1_ps(1.0f))));
    _mm_storeu_ps(s.jointX + j, Select(far, _mm_mul_ps(ox, scale), ox));
    _mm_storeu_ps(s.jointY + j, Select(far, _mm_mul_ps(oy, scale), oy));
}

// Side angles j .. j + 3.
void AnglesFour(Scratch& s, uint32_t j)
{
    const __m128 x = _mm_loadu_ps(s.sideX + j), y = _mm_loadu_ps(s.sideY + j);
    const __m128 ax = Abs(x), ay = Abs(y);
    const __m128 hi = Select(_mm_cmplt_ps(ax, ay), ay, ax), lo = Select(_mm_cmplt_ps(ay, ax), ay, ax);
    const __m128 zero = _mm_cmpeq_ps(hi, _mm_setzero_ps());
    const __m128 a = _mm_div_ps(lo, Select(zero, _mm_set1_ps(1.0f), hi));
    const __m128 q = _mm_mul_ps(a, a);
    __m128 r = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(-0.0117212f), q), _mm_set1_ps(0.05265332f));
    r = _mm_sub_ps(_mm_mul_ps(r, q), _mm_set1_ps(0.11643287f));
    r = _mm_add_ps(_mm_mul_ps(r, q), _mm_set1_ps(0.19354346f));
    r = _mm_sub_ps(_mm_mul_ps(r, q), _mm_set1_ps(0.33262347f));
    r = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(r, q), a), _mm_mul_ps(_mm_set1_ps(0.99997726f), a));
    r = Select(_mm_cmpgt_ps(ay, ax), _mm_sub_ps(_mm_set1_ps(1.57079637f), r), r);
    r = Select(_mm_cmplt_ps(x, _mm_setzero_ps()), _mm_sub_ps(_mm_set1_ps(3.14159274f), r), r);
    r = Select(_mm_cmplt_ps(y, _mm_setzero_ps()), Negate(r), r);
    _mm_storeu_ps(s.angles + j, Select(zero, _mm_setzero_ps(), r));
}
#endif

inline Vector3f PointAt(const Scratch& s, uint32_t i)
{
    return Vector3f(s.px[i], s.py[i], s.pz[i]);
}

void Prepare(Scratch& s, const Matrix4x4f& toAlignment, const Vector3f* points)
{
    const uint32_t n = s.count;
    const uint32_t padded = s.padded;
    // The same sums as Matrix4x4f::MultiplyPoint3, kept in this loop so they need no call.
    // The matrix is copied so that the stores below cannot alias it.
    float m[15];
    std::memcpy(m, toAlignment.GetPtr(), sizeof(m));
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        const Vector3f* q = points + i;
        const __m128 x = _mm_setr_ps(q[0].x, q[1].x, q[2].x, q[3].x);
        const __m128 y = _mm_setr_ps(q[0].y, q[1].y, q[2].y, q[3].y);
        const __m128 z = _mm_setr_ps(q[0].z, q[1].z, q[2].z, q[3].z);
        auto row = [&](int r) {
            return _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[r]), x), _mm_mul_ps(_mm_set1_ps(m[4 + r]), y)),
                           _mm_mul_ps(_mm_set1_ps(m[8 + r]), z)),
                _mm_set1_ps(m[12 + r]));
        };
        _mm_storeu_ps(s.px + i, row(0));
        _mm_storeu_ps(s.py + i, row(1));
        _mm_storeu_ps(s.pz + i, row(2));
    }
#endif
    for (; i < n; ++i)
    {
        const Vector3f& q = points[i];
        s.px[i] = m[0] * q.x + m[4] * q.y + m[8] * q.z + m[12];
        s.py[i] = m[1] * q.x + m[5] * q.y + m[9] * q.z + m[13];
        s.pz[i] = m[2] * q.x + m[6] * q.y + m[10] * q.z + m[14];
    }
    // Past the end the last point repeats: what is computed there is never used.
    for (uint32_t i = n; i < padded + 4; ++i)
    {
        s.px[i] = s.px[n - 1];
        s.py[i] = s.py[n - 1];
        s.pz[i] = s.pz[n - 1];
    }
    // The first group measures point 0 by the segment after it; the rest by the one before.
    for (uint32_t j = 0; j < 4; ++j)
        SideAt(s, j, std::max(j, 1u));
#if defined(__SSE2__)
    for (uint32_t j = 4; j < padded; j += 4)
        SidesFour(s, j);
#else
    for (uint32_t j = 4; j < padded; ++j)
        SideAt(s, j, j);
#endif
    {
        // A zero-length last segment keeps the side before it.
        const uint32_t j = n - 1;
        const float fx = s.px[j - 1] - s.px[j], fy = s.py[j - 1] - s.py[j], fz = s.pz[j - 1] - s.pz[j];
        if (fx * fx + fy * fy + fz * fz < 0.000001f)
        {
            s.sideX[j] = s.sideX[j - 1];
            s.sideY[j] = s.sideY[j - 1];
        }
    }
    for (uint32_t j = padded; j < padded + 4; ++j)
    {
        s.sideX[j] = s.sideX[n - 1];
        s.sideY[j] = s.sideY[n - 1];
    }
    for (uint32_t j = 0; j < n; ++j)
        s.sides[j] = {s.sideX[j], s.sideY[j]};
    if (n > 2)
    {
#if defined(__SSE2__)
        for (uint32_t j = 0; j < padded; j += 4)
            JointsFour(s, j);
#else
        for (uint32_t j = 0; j < padded; ++j)
            JointAt(s, j);
#endif
        for (uint32_t j = 0; j + 2 < n; ++j)
            s.joints[j] = {s.jointX[j], s.jointY[j]};
    }
}

struct Writer
{
    // The from-alignment matrix's first three rows, column-major, copied so that the vertex
    // stores cannot alias it and it stays in registers.
    Writer(LineVertex* destination, const Matrix4x4f& fromAlignment)
        : out(destination), color(255, 255, 255, 255), u(0.0f)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                m[4 * c + r] = fromAlignment.GetPtr()[4 * c + r];
    }

    LineVertex* out;
    float m[15];
    ColorRGBA32 color;
    float u;

    // The from-alignment matrices are affine: no divide by w.
    void Write(float x, float y, float z, float v)
    {
        *out++ = LineVertex{m[0] * x + m[4] * y + m[8] * z + m[12],
                            m[1] * x + m[5] * y + m[9] * z + m[13],
                            m[2] * x + m[6] * y + m[10] * z + m[14],
                            color,
                            u,
                            v};
    }
    // Write with the depth's products given (mz = m[8] * z, m[9] * z, m[10] * z): the sums are the
    // same, only the products shared by a whole corner are not formed again.
    void WriteWithDepth(float x, float y, const Vector3f& mz, float v)
    {
        *out++ = LineVertex{m[0] * x + m[4] * y + mz.x + m[12],
                            m[1] * x + m[5] * y + mz.y + m[13],
                            m[2] * x + m[6] * y + mz.z + m[14],
                            color,
                            u,
                            v};
    }
    // A vertex whose world position is already known (a corner's shared inner vertex).
    void WriteWorld(const Vector3f& p, float v) { *out++ = LineVertex{p.x, p.y, p.z, color, u, v}; }
    Vector3f ToWorld(float x, float y, float z) const
    {
        return Vector3f(m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                        m[2] * x + m[6] * y + m[10] * z + m[14]);
    }
};

// A gradient whose keys in use are all the same colour gives that colour at every time: blending
// equal keys adds nothing and a fixed gradient picks one of them.
bool IsConstant(const Gradient& gradient)
{
    const int used = std::max({std::min<int>(gradient.GetNumColorKeys(), Gradient::kMaxKeys),
                               std::min<int>(gradient.GetNumAlphaKeys(), Gradient::kMaxKeys), 1});
    const ColorRGBA32 first = gradient.GetKey(0);
    for (int i = 1; i < used; ++i)
    {
        const ColorRGBA32 key = gradient.GetKey(i);
        if (key.r != first.r || key.g != first.g || key.b != first.b || key.a != first.a)
            return false;
    }
    return true;
}

void EmitCap(const Scratch& s, Writer& w, uint32_t i, bool end, float h)
{
    const Vector3f p = PointAt(s, i);
    const Vec2 d = s.sides[i];
    const int32_t k = s.caps;
    const bool front = end == (p.z > 0.0f);
    const float step = (front ? kPi : -kPi) / float(k + 1);
    // The rim advances by one fixed rotation a step.
    const float c = std::cos(step), sn = std::sin(step);
    Vec2 r = d;
    for (int32_t n = 0; n <= k + 1; ++n, r = {r.x * c - r.y * sn, r.x * sn + r.y * c})
    {
        const float rx = p.x + r.x * h, ry = p.y + r.y * h;
        const float v = float(n) / float(k + 1);
        if (front)
        {
            w.Write(rx, ry, p.z, v);
            w.Write(p.x, p.y, p.z, 0.5f);
        }
        else
        {
            w.Write(p.x, p.y, p.z, 0.5f);
            w.Write(rx, ry, p.z, v);
        }
    }
}

void EmitCorner(const Scratch& s, Writer& w, uint32_t i, float h)
{
    const Vector3f p = PointAt(s, i);
    const Vec2 din = s.sides[i];
    float turn = s.angles[i + 1] - s.angles[i];
    if (turn < -kPi)
        turn += 2.0f * kPi;
    if (turn > kPi)
        turn -= 2.0f * kPi;
    float sigma = turn >= 0.0f ? -1.0f : 1.0f;
    if (p.z > 0.0f)
        sigma = -sigma;
    const Vec2 o = s.joints[i - 1];
    const float ix = p.x + sigma * o.x * h, iy = p.y + sigma * o.y * h;
    // Every pair shares the inner vertex: it is taken to world space once.
    const Vector3f inner = w.ToWorld(ix, iy, p.z);
    const int32_t c = s.corners;
    const float step = turn / float(c);
    const float radius = sigma * 2.0f * h;
    const float cs = std::cos(step), sn = std::sin(step);
    const Vector3f mz(w.m[8] * p.z, w.m[9] * p.z, w.m[10] * p.z);
    Vec2 r = din;
#if defined(__SSE2__)
    // Each vertex as one 16-byte store (position and colour) and one 8-byte store (u and v)
    // instead of six: a corner is mostly stores. Lane k of the position sums is WriteWithDepth's
    // sum for coordinate k; the fourth lane is replaced by the colour's bits.
    uint32_t colorBits;
    std::memcpy(&colorBits, &w.color, sizeof(colorBits));
    const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 colorLane = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, int32_t(colorBits)));
    const __m128 c0 = _mm_setr_ps(w.m[0], w.m[1], w.m[2], 0.0f), c1 = _mm_setr_ps(w.m[4], w.m[5], w.m[6], 0.0f);
    const __m128 c3 = _mm_setr_ps(w.m[12], w.m[13], w.m[14], 0.0f), depth = _mm_setr_ps(mz.x, mz.y, mz.z, 0.0f);
    const __m128 innerHead = _mm_or_ps(_mm_and_ps(_mm_setr_ps(inner.x, inner.y, inner.z, 0.0f), keep), colorLane);
    const bool outerFirst = radius < 0.0f;
    const __m128 outerTail = _mm_setr_ps(w.u, outerFirst ? 1.0f : 0.0f, 0.0f, 0.0f);
    const __m128 innerTail = _mm_setr_ps(w.u, outerFirst ? 0.0f : 1.0f, 0.0f, 0.0f);
    float* out = reinterpret_cast<float*>(w.out);
    for (int32_t n = 0; n <= c; ++n, r = {r.x * cs - r.y * sn, r.x * sn + r.y * cs}, out += 12)
    {
        const __m128 x = _mm_set1_ps(ix + radius * r.x), y = _mm_set1_ps(iy + radius * r.y);
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), depth), c3);
        const __m128 outerHead = _mm_or_ps(_mm_and_ps(sum, keep), colorLane);
        float* first = outerFirst ? out : out + 6;
        float* second = outerFirst ? out + 6 : out;
        _mm_storeu_ps(first, outerHead);
        _mm_storel_pi(reinterpret_cast<__m64*>(first + 4), outerTail);
        _mm_storeu_ps(second, innerHead);
        _mm_storel_pi(reinterpret_cast<__m64*>(second + 4), innerTail);
    }
    w.out += 2 * (c + 1);
#else
    if (radius < 0.0f)
        for (int32_t n = 0; n <= c; ++n, r = {r.x * cs - r.y * sn, r.x * sn + r.y * cs})
        {
            w.WriteWithDepth(ix + radius * r.x, iy + radius * r.y, mz, 1.0f);
            w.WriteWorld(inner, 0.0f);
        }
    else
        for (int32_t n = 0; n <= c; ++n, r = {r.x * cs - r.y * sn, r.x * sn + r.y * cs})
        {
            w.WriteWorld(inner, 1.0f);
            w.WriteWithDepth(ix + radius * r.x, iy + radius * r.y, mz, 0.0f);
        }
#endif
}

#if defined(__SSE2__)
// The corners of the interior points i .. i + 3 (every one of them rounded with the same count),
// written one after another: lane k of every vector is EmitCorner's scalar for point i + k, in
// the same order of operations, so the vertices are the same bits. Four corners step their
// rotations side by side instead of one waiting on its own chain. Each vertex pair (48 bytes) is
// three 16-byte stores: the pair's first head (position, colour), then u, v = 1 and the second
// head's x and y, then its z and colour with u and v = 0.
void EmitCornersFour(const Scratch& s, Writer& w, uint32_t i, const float* halfWidths, const float* us,
                     const ColorRGBA32* colors)
{
    const __m128 pi = _mm_set1_ps(kPi), twoPi = _mm_set1_ps(2.0f * kPi), zero = _mm_setzero_ps();
    const __m128 px = _mm_loadu_ps(s.px + i), py = _mm_loadu_ps(s.py + i), pz = _mm_loadu_ps(s.pz + i);
    const __m128 h = _mm_loadu_ps(halfWidths);
    __m128 turn = _mm_sub_ps(_mm_loadu_ps(s.angles + i + 1), _mm_loadu_ps(s.angles + i));
    turn = Select(_mm_cmplt_ps(turn, Negate(pi)), _mm_add_ps(turn, twoPi), turn);
    turn = Select(_mm_cmpgt_ps(turn, pi), _mm_sub_ps(turn, twoPi), turn);
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 sigma = Select(_mm_cmpge_ps(turn, zero), Negate(one), one);
    sigma = Select(_mm_cmpgt_ps(pz, zero), Negate(sigma), sigma);
    const __m128 ix = _mm_add_ps(px, _mm_mul_ps(_mm_mul_ps(sigma, _mm_loadu_ps(s.jointX + i - 1)), h));
    const __m128 iy = _mm_add_ps(py, _mm_mul_ps(_mm_mul_ps(sigma, _mm_loadu_ps(s.jointY + i - 1)), h));
    const float* m = w.m;
    const __m128 m0 = _mm_set1_ps(m[0]), m1 = _mm_set1_ps(m[1]), m2 = _mm_set1_ps(m[2]);
    const __m128 m4 = _mm_set1_ps(m[4]), m5 = _mm_set1_ps(m[5]), m6 = _mm_set1_ps(m[6]);
    const __m128 m12 = _mm_set1_ps(m[12]), m13 = _mm_set1_ps(m[13]), m14 = _mm_set1_ps(m[14]);
    const __m128 mzx = _mm_mul_ps(_mm_set1_ps(m[8]), pz), mzy = _mm_mul_ps(_mm_set1_ps(m[9]), pz),
                 mzz = _mm_mul_ps(_mm_set1_ps(m[10]), pz);
    // The shared inner vertices: ToWorld's sums.
    __m128 innerHeads[4] = {_mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, ix), _mm_mul_ps(m4, iy)), mzx), m12),
                            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m1, ix), _mm_mul_ps(m5, iy)), mzy), m13),
                            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m2, ix), _mm_mul_ps(m6, iy)), mzz), m14),
                            _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colors)))};
    const __m128 colorBits = innerHeads[3];
    _MM_TRANSPOSE4_PS(innerHeads[0], innerHeads[1], innerHeads[2], innerHeads[3]);
    const int32_t c = s.corners;
    const __m128 step = _mm_div_ps(turn, _mm_set1_ps(float(c)));
    const __m128 radius = _mm_mul_ps(_mm_mul_ps(sigma, _mm_set1_ps(2.0f)), h);
    alignas(16) float steps[4], cosines[4], sines[4];
    _mm_store_ps(steps, step);
    for (int k = 0; k < 4; ++k)
    {
        cosines[k] = std::cos(steps[k]);
        sines[k] = std::sin(steps[k]);
    }
    const __m128 cs = _mm_load_ps(cosines), sn = _mm_load_ps(sines);
    const __m128 outerFirst = _mm_cmplt_ps(radius, zero);
    alignas(16) uint32_t firstMasks[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(firstMasks), _mm_castps_si128(outerFirst));
    // Per lane: the pair's tails, its inner head, and where its vertices go.
    __m128 tailsOne[4], tailsZero[4];
    float* out[4];
    const size_t pairs = size_t(c) + 1;
    for (int k = 0; k < 4; ++k)
    {
        tailsOne[k] = _mm_setr_ps(us[k], 1.0f, 0.0f, 0.0f);
        tailsZero[k] = _mm_setr_ps(0.0f, 0.0f, us[k], 0.0f);
        out[k] = reinterpret_cast<float*>(w.out + 2 * pairs * size_t(k));
    }
    __m128 rx = _mm_loadu_ps(s.sideX + i), ry = _mm_loadu_ps(s.sideY + i);
    for (int32_t n = 0; n <= c; ++n)
    {
        const __m128 x = _mm_add_ps(ix, _mm_mul_ps(radius, rx)), y = _mm_add_ps(iy, _mm_mul_ps(radius, ry));
        __m128 heads[4] = {_mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, x), _mm_mul_ps(m4, y)), mzx), m12),
                           _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m1, x), _mm_mul_ps(m5, y)), mzy), m13),
                           _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m2, x), _mm_mul_ps(m6, y)), mzz), m14),
                           colorBits};
        _MM_TRANSPOSE4_PS(heads[0], heads[1], heads[2], heads[3]);
        for (int k = 0; k < 4; ++k)
        {
            const __m128 mask = _mm_castsi128_ps(_mm_set1_epi32(int32_t(firstMasks[k])));
            const __m128 first = Select(mask, heads[k], innerHeads[k]);
            // The other head of the pair: outer and inner swapped by the same choice.
            const __m128 second = _mm_xor_ps(_mm_xor_ps(heads[k], innerHeads[k]), first);
            _mm_storeu_ps(out[k], first);
            _mm_storeu_ps(out[k] + 4, _mm_movelh_ps(tailsOne[k], second));
            _mm_storeu_ps(out[k] + 8, _mm_movehl_ps(tailsZero[k], second));
            out[k] += 12;
        }
        const __m128 nx = _mm_sub_ps(_mm_mul_ps(rx, cs), _mm_mul_ps(ry, sn));
        ry = _mm_add_ps(_mm_mul_ps(rx, sn), _mm_mul_ps(ry, cs));
        rx = nx;
    }
    w.out += 8 * pairs;
}
#endif

void EmitPoint(const Scratch& s, Writer& w, uint32_t i, float width)
{
    const uint32_t n = s.count;
    const float h = width * 0.5f;
    const Vector3f p = PointAt(s, i);
    if (i > 0 && i < n - 1)
    {
        if (s.corners > 0)
        {
            EmitCorner(s, w, i, h);
            return;
        }
        Vec2 m = s.joints[i - 1];
        if (h > s.lengths[i + 1] && i < n - 2)
            m = {m.x + (s.joints[i].x - m.x) * 0.5f, m.y + (s.joints[i].y - m.y) * 0.5f};
        else if (i >= 2 && h > s.lengths[i])
        {
            const Vec2 before = s.joints[i - 2];
            m = {before.x + (m.x - before.x) * 0.5f, before.y + (m.y - before.y) * 0.5f};
        }
        m = {m.x * h, m.y * h};
        w.Write(p.x + m.x, p.y + m.y, p.z, 1.0f);
        w.Write(p.x - m.x, p.y - m.y, p.z, 0.0f);
        return;
    }
    if (i == 0 && s.caps > 0)
        EmitCap(s, w, 0, false, h);
    const Vec2 d = s.sides[std::min(n - 1, i + 1)];
    w.Write(p.x - d.x * h, p.y - d.y * h, p.z, 1.0f);
    w.Write(p.x + d.x * h, p.y + d.y * h, p.z, 0.0f);
    if (i == n - 1 && s.caps > 0)
        EmitCap(s, w, n - 1, true, h);
}
} // namespace

namespace LineGeometry
{
uint32_t GetVertexCount(int32_t cornerVertices, int32_t capVertices, uint32_t pointCount)
{
    if (pointCount < 2)
        return 0;
    const uint32_t c = uint32_t(std::clamp(cornerVertices, 0, kMaxLineRoundingVertices));
    const uint32_t k = uint32_t(std::clamp(capVertices, 0, kMaxLineRoundingVertices));
    uint32_t count = 2 * pointCount + 2 * c * (pointCount - 2);
    if (k > 0)
        count += 4 * k + 8;
    return count;
}

uint32_t GetVertexCount(const LineParameters& params, uint32_t pointCount)
{
    return GetVertexCount(params.numCornerVertices, params.numCapVertices, pointCount);
}

void GetAlignmentMatrices(int32_t alignment, const Matrix4x4f& worldToCamera, const Matrix4x4f& localToWorld,
                          bool localPoints, Matrix4x4f& toAlignment, Matrix4x4f& fromAlignment)
{
    if (alignment == kLineAlignmentView)
    {
        toAlignment = worldToCamera;
        Matrix4x4f::InvertAffine(worldToCamera, fromAlignment);
    }
    else
    {
        Matrix4x4f m = localToWorld;
        m[12] = localToWorld[8];
        m[13] = localToWorld[9];
        m[14] = localToWorld[10];
        fromAlignment = m;
        Matrix4x4f::InvertAffine(m, toAlignment);
    }
    if (localPoints)
        toAlignment *= localToWorld;
}

void IntersectSides(float ax, float ay, float bx, float by, float& outX, float& outY)
{
    const Vec2 o = Intersect(ax, ay, bx, by);
    outX = o.x;
    outY = o.y;
}

void Build(LineVertex* destination, const LineParameters& params, const Matrix4x4f& toAlignment,
           const Matrix4x4f& fromAlignment, const Vector3f* points, uint32_t pointCount)
{
    if (destination == nullptr || points == nullptr || pointCount < 2)
        return;
    const uint32_t n = pointCount;
    // One block: lengths, sides, joints, side angles, the point times and colours (whole
    // groups of four, which the gradient evaluates together), then the per-coordinate arrays.
    const uint32_t groups = (n + 3) / 4;
    const uint32_t padded = 4 * groups;
    const size_t bytes = sizeof(float) * padded + sizeof(Vec2) * n + sizeof(Vec2) * n + sizeof(float) * padded +
                         sizeof(float) * padded + sizeof(ColorRGBA32) * padded + sizeof(float) * (padded + 4) * 7;
    uint8_t* block = static_cast<uint8_t*>(LabeledMalloc(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    Scratch s;
    uint8_t* at = block;
    auto carve = [&](auto*& out, size_t count) {
        out = reinterpret_cast<std::remove_reference_t<decltype(out)>>(at);
        at += sizeof(*out) * count;
    };
    float* times;
    ColorRGBA32* colors;
    carve(s.px, padded + 4);
    carve(s.py, padded + 4);
    carve(s.pz, padded + 4);
    carve(s.sideX, padded + 4);
    carve(s.sideY, padded + 4);
    carve(s.jointX, padded + 4);
    carve(s.jointY, padded + 4);
    carve(s.lengths, padded);
    carve(s.angles, padded);
    carve(times, padded);
    carve(colors, padded);
    carve(s.sides, n);
    carve(s.joints, n);
    s.corners = std::clamp(params.numCornerVertices, 0, kMaxLineRoundingVertices);
    s.caps = std::clamp(params.numCapVertices, 0, kMaxLineRoundingVertices);
    s.count = n;
    s.padded = padded;
    Prepare(s, toAlignment, points);
    if (s.corners > 0)
    {
#if defined(__SSE2__)
        for (uint32_t j = 0; j < padded; j += 4)
            AnglesFour(s, j);
#else
        for (uint32_t j = 0; j < padded; ++j)
            s.angles[j] = FastAtan2Select(s.sideY[j], s.sideX[j]);
#endif
    }

    // Running distances first (the last is the total length), then the divides on their own so
    // they go four at a time.
    float distance = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        distance += s.lengths[i];
        times[i] = distance;
    }
    s.total = std::max(distance, 0.000001f);
    const float total = s.total;
    for (uint32_t i = n; i < padded; ++i)
        times[i] = 0.0f;
#if defined(__SSE2__)
    for (uint32_t i = 0; i < padded; i += 4)
        _mm_storeu_ps(times + i, ClampFour(_mm_div_ps(_mm_loadu_ps(times + i), _mm_set1_ps(total)), _mm_setzero_ps(),
                                           _mm_set1_ps(1.0f)));
#else
    for (uint32_t i = 0; i < padded; ++i)
        times[i] = ClampSelect(times[i] / total, 0.0f, 1.0f);
#endif
    for (uint32_t i = n; i < padded; ++i)
        times[i] = 1.0f;
    const Gradient& gradient = params.colorGradient;
    const bool constantColor = IsConstant(gradient);
    if (!constantColor)
        for (uint32_t g = 0; g < groups; ++g)
            gradient.Evaluate4(times + 4 * g, colors + 4 * g);

    const float uScale = params.textureMode == kLineTextureModeTile ? s.total : 1.0f;
    AnimationCurve::Cache cache;
    Writer w(destination, fromAlignment);
    if (constantColor)
        w.color = gradient.Evaluate(0.0f);
    // A one-key curve is that key's value everywhere.
    const bool constantWidth = params.widthCurve.GetKeyCount() == 1;
    const float fixedWidth = constantWidth ? params.widthCurve.GetKey(0).value * params.widthMultiplier : 0.0f;
    auto widthAt = [&](float t) {
        return constantWidth ? fixedWidth : params.widthCurve.Evaluate(t, &cache) * params.widthMultiplier;
    };
    for (uint32_t i = 0; i < n; ++i)
    {
#if defined(__SSE2__)
        // Runs of four rounded interior corners go together.
        if (s.corners > 0 && i > 0 && i + 4 < n)
        {
            alignas(16) float halfWidths[4], us[4];
            alignas(16) ColorRGBA32 laneColors[4];
            for (uint32_t k = 0; k < 4; ++k)
            {
                const float t = times[i + k];
                laneColors[k] = constantColor ? w.color : colors[i + k];
                us[k] = uScale * t;
                halfWidths[k] = widthAt(t) * 0.5f;
            }
            EmitCornersFour(s, w, i, halfWidths, us, laneColors);
            i += 3;
            continue;
        }
#endif
        const float t = times[i];
        if (!constantColor)
            w.color = colors[i];
        w.u = uScale * t;
        EmitPoint(s, w, i, widthAt(t));
    }
    LabeledFree(block, kMemTempAlloc);
}

Sides::~Sides()
{
    if (m_Block != nullptr)
        LabeledFree(m_Block, kMemTempAlloc);
}

namespace
{
enum
{
    kSidePX,
    kSidePY,
    kSidePZ,
    kSideX,
    kSideY,
    kJointX,
    kJointY,
    kSideLengths,
};
} // namespace

void Sides::Compute(const Matrix4x4f& toAlignment, const Vector3f* points, uint32_t count)
{
    m_Count = 0;
    if (points == nullptr || count < 2)
        return;
    const uint32_t padded = 4 * ((count + 3) / 4);
    // Seven per-coordinate arrays of padded + 4, the lengths, and the paired sides and joints
    // Prepare writes beside them.
    const size_t perArray = padded + 4;
    const size_t bytes = sizeof(float) * perArray * 8 + sizeof(Vec2) * count * 2;
    if (bytes > m_Bytes)
    {
        if (m_Block != nullptr)
            LabeledFree(m_Block, kMemTempAlloc);
        m_Block = LabeledMalloc(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        m_Bytes = bytes;
    }
    float* at = static_cast<float*>(m_Block);
    for (int k = 0; k < 8; ++k, at += perArray)
        m_Data[k] = at;
    Scratch s;
    s.px = m_Data[kSidePX];
    s.py = m_Data[kSidePY];
    s.pz = m_Data[kSidePZ];
    s.sideX = m_Data[kSideX];
    s.sideY = m_Data[kSideY];
    s.jointX = m_Data[kJointX];
    s.jointY = m_Data[kJointY];
    s.lengths = m_Data[kSideLengths];
    s.sides = reinterpret_cast<Vec2*>(at);
    s.joints = s.sides + count;
    s.angles = nullptr;
    s.corners = 0;
    s.caps = 0;
    s.count = count;
    s.padded = padded;
    Prepare(s, toAlignment, points);
    m_Count = count;
}

Vector3f Sides::Point(uint32_t i) const
{
    return Vector3f(m_Data[kSidePX][i], m_Data[kSidePY][i], m_Data[kSidePZ][i]);
}

float Sides::SegmentLength(uint32_t i) const
{
    return i == 0 ? 0.0f : m_Data[kSideLengths][i];
}

Vector2f Sides::Offset(uint32_t i, float h) const
{
    const uint32_t n = m_Count;
    const float* lengths = m_Data[kSideLengths];
    if (i > 0 && i < n - 1)
    {
        // EmitPoint's joint without rounded corners.
        const float* jx = m_Data[kJointX];
        const float* jy = m_Data[kJointY];
        float mx = jx[i - 1], my = jy[i - 1];
        if (h > lengths[i + 1] && i < n - 2)
        {
            mx += (jx[i] - mx) * 0.5f;
            my += (jy[i] - my) * 0.5f;
        }
        else if (i >= 2 && h > lengths[i])
        {
            mx = jx[i - 2] + (mx - jx[i - 2]) * 0.5f;
            my = jy[i - 2] + (my - jy[i - 2]) * 0.5f;
        }
        return Vector2f(mx, my);
    }
    const uint32_t k = std::min(n - 1, i + 1);
    return Vector2f(-m_Data[kSideX][k], -m_Data[kSideY][k]);
}
} // namespace LineGeometry

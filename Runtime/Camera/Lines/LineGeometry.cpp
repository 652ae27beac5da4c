#include "Runtime/Camera/Lines/LineGeometry.h"

#include <algorithm>
#include <cmath>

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

inline Vec2 Normalized2(float x, float y)
{
    const float len2 = x * x + y * y;
    // A segment pointing straight along the alignment space's z axis has no side: any direction
    // across it will do, and this keeps the vertices finite.
    if (!(len2 > 1e-24f))
        return {1.0f, 0.0f};
    const float inv = 1.0f / std::sqrt(len2);
    return {x * inv, y * inv};
}

inline float AwayFromZero(float v)
{
    if (std::fabs(v) >= 0.01f)
        return v;
    return v < 0.0f ? -0.01f : 0.01f;
}

// One build's scratch, carved from a single temporary block.
struct Scratch
{
    Vector3f* points; // in alignment space
    float* lengths;   // [0] = 0, [i] = |P[i-1] - P[i]|
    Vec2* sides;
    Vec2* joints;  // [j] belongs to point j + 1
    float* angles; // direction of sides[j], only when corners are rounded
    int32_t corners;
    int32_t caps;
    uint32_t count;
    float total;
};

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

void Prepare(Scratch& s, const Matrix4x4f& toAlignment, const Vector3f* points)
{
    const uint32_t n = s.count;
    // The same sums as Matrix4x4f::MultiplyPoint3, kept in this loop so they need no call.
    const float* m = toAlignment.GetPtr();
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector3f& q = points[i];
        s.points[i] =
            Vector3f(m[0] * q.x + m[4] * q.y + m[8] * q.z + m[12], m[1] * q.x + m[5] * q.y + m[9] * q.z + m[13],
                     m[2] * q.x + m[6] * q.y + m[10] * q.z + m[14]);
    }
    float total = 0.0f;
    for (uint32_t j = 0; j < n; ++j)
    {
        const uint32_t k = std::max(j, 1u);
        Vector3f f = s.points[k - 1] - s.points[k];
        const float len2 = f.x * f.x + f.y * f.y + f.z * f.z;
        if (j == 0)
            s.lengths[0] = 0.0f;
        else
        {
            s.lengths[j] = std::sqrt(len2);
            total += s.lengths[j];
        }
        if (len2 < 0.000001f)
        {
            if (k < n - 1)
                f = s.points[k] - s.points[k + 1];
            else if (j > 0)
            {
                s.sides[j] = s.sides[j - 1];
                continue;
            }
            else
                f = Vector3f(1.0f, 0.0f, 0.0f);
        }
        const Vector3f& p = s.points[j];
        const Vector3f e(AwayFromZero(p.x), AwayFromZero(p.y), AwayFromZero(p.z));
        s.sides[j] = Normalized2(f.z * e.y - f.y * e.z, f.x * e.z - f.z * e.x);
    }
    if (n > 2)
        for (uint32_t j = 0; j + 2 < n; ++j)
        {
            Vec2 o = Intersect(-s.sides[j + 1].x, -s.sides[j + 1].y, -s.sides[j + 2].x, -s.sides[j + 2].y);
            const float len2 = o.x * o.x + o.y * o.y;
            if (len2 > 16.0f)
            {
                const float scale = 4.0f / std::sqrt(len2);
                o = {o.x * scale, o.y * scale};
            }
            s.joints[j] = o;
        }
    s.total = std::max(total, 0.000001f);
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

// atan2 within about 1e-5 radians, enough for sweeping corner vertices.
inline float FastAtan2(float y, float x)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = std::max(ax, ay), lo = std::min(ax, ay);
    if (hi == 0.0f)
        return 0.0f;
    const float a = lo / hi;
    const float s = a * a;
    float r = ((((-0.0117212f * s + 0.05265332f) * s - 0.11643287f) * s + 0.19354346f) * s - 0.33262347f) * s * a +
              0.99997726f * a;
    if (ay > ax)
        r = 1.57079637f - r;
    if (x < 0.0f)
        r = 3.14159274f - r;
    return y < 0.0f ? -r : r;
}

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
    const Vector3f& p = s.points[i];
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
    const Vector3f& p = s.points[i];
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
}

void EmitPoint(const Scratch& s, Writer& w, uint32_t i, float width)
{
    const uint32_t n = s.count;
    const float h = width * 0.5f;
    const Vector3f& p = s.points[i];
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
    // One block: points, lengths, sides, joints, side angles, then the point times and colours
    // (rounded up to whole groups of four, which the gradient evaluates together).
    const uint32_t groups = (n + 3) / 4;
    const size_t bytes = sizeof(Vector3f) * n + sizeof(float) * n + sizeof(Vec2) * n + sizeof(Vec2) * n +
                         sizeof(float) * n + sizeof(float) * 4 * groups + sizeof(ColorRGBA32) * 4 * groups;
    uint8_t* block = static_cast<uint8_t*>(LabeledMalloc(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    Scratch s;
    s.points = reinterpret_cast<Vector3f*>(block);
    s.lengths = reinterpret_cast<float*>(s.points + n);
    s.sides = reinterpret_cast<Vec2*>(s.lengths + n);
    s.joints = s.sides + n;
    s.angles = reinterpret_cast<float*>(s.joints + n);
    float* times = s.angles + n;
    ColorRGBA32* colors = reinterpret_cast<ColorRGBA32*>(times + 4 * groups);
    s.corners = std::clamp(params.numCornerVertices, 0, kMaxLineRoundingVertices);
    s.caps = std::clamp(params.numCapVertices, 0, kMaxLineRoundingVertices);
    s.count = n;
    Prepare(s, toAlignment, points);
    if (s.corners > 0)
        for (uint32_t j = 0; j < n; ++j)
            s.angles[j] = FastAtan2(s.sides[j].y, s.sides[j].x);

    // Running distances first, then the divides on their own so they go four at a time.
    float distance = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        distance += s.lengths[i];
        times[i] = distance;
    }
    const float total = s.total;
    for (uint32_t i = 0; i < n; ++i)
        times[i] = std::clamp(times[i] / total, 0.0f, 1.0f);
    for (uint32_t i = n; i < 4 * groups; ++i)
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
    for (uint32_t i = 0; i < n; ++i)
    {
        const float t = times[i];
        if (!constantColor)
            w.color = colors[i];
        w.u = uScale * t;
        const float width = constantWidth ? fixedWidth : params.widthCurve.Evaluate(t, &cache) * params.widthMultiplier;
        EmitPoint(s, w, i, width);
    }
    LabeledFree(block, kMemTempAlloc);
}
} // namespace LineGeometry

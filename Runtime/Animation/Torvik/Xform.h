#pragma once
// The vector and transform records of the core. float3 takes 16 bytes (its fourth float means
// nothing) so that every record holding vectors is laid out for 4-wide arithmetic.

#include "Runtime/Animation/Torvik/Blob.h"
#include "Runtime/Animation/Torvik/FixedMath.h"

namespace torvik
{
struct alignas(16) float4
{
    float x, y, z, w;

    float4() : x(0), y(0), z(0), w(0) {}
    float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(z);
        TRANSFER(w);
    }
    TORVIK_BLOB_RECORD("float4")
};

struct alignas(16) float3
{
    float x, y, z, unused;

    float3() : x(0), y(0), z(0), unused(0) {}
    float3(float x_, float y_, float z_) : x(x_), y(y_), z(z_), unused(0) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(z);
    }
    TORVIK_BLOB_RECORD("float3")
};
static_assert(sizeof(float3) == 16 && sizeof(float4) == 16, "vectors are 16-byte records");

struct alignas(16) xform
{
    float3 t;
    float4 q;
    float3 s;

    xform() : t(0, 0, 0), q(0, 0, 0, 1), s(1, 1, 1) {}
    xform(const float3& t_, const float4& q_, const float3& s_) : t(t_), q(q_), s(s_) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(t);
        TRANSFER(q);
        TRANSFER(s);
    }
    TORVIK_BLOB_RECORD("xform")
};
static_assert(sizeof(xform) == 48, "xform is t, q, s");

inline float3 operator+(const float3& a, const float3& b)
{
    return float3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline float3 operator-(const float3& a, const float3& b)
{
    return float3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline float3 operator*(const float3& a, const float3& b)
{
    return float3(a.x * b.x, a.y * b.y, a.z * b.z);
}
inline float3 operator/(const float3& a, const float3& b)
{
    return float3(a.x / b.x, a.y / b.y, a.z / b.z);
}
inline float3 operator*(const float3& a, float s)
{
    return float3(a.x * s, a.y * s, a.z * s);
}
inline float3 cross(const float3& a, const float3& b)
{
    return float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float dot(const float3& a, const float3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float4 operator+(const float4& a, const float4& b)
{
    return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline float4 operator-(const float4& a, const float4& b)
{
    return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline float4 operator*(const float4& a, float s)
{
    return float4(a.x * s, a.y * s, a.z * s, a.w * s);
}
inline float dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline float4 quatIdentity()
{
    return float4(0, 0, 0, 1);
}
inline float4 quatConj(const float4& q)
{
    return float4(-q.x, -q.y, -q.z, q.w);
}
// Hamilton product a b.
inline float4 quatMul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
// Multiplies by the reciprocal square root of the squared length. A zero-length quaternion
// becomes the identity: a NaN here would spread through everything composed with it.
inline float4 normalize(const float4& q)
{
    const float lengthSquared = dot(q, q);
    if (!(lengthSquared > 0.0f))
        return quatIdentity();
    return q * math::rsqrt(lengthSquared);
}
// q v q* for a unit quaternion q.
inline float3 quatMulVec(const float4& q, const float3& v)
{
    const float3 u(q.x, q.y, q.z);
    const float3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}

// Child c under parent p, in the parent's space.
inline xform mul(const xform& p, const xform& c)
{
    return xform(p.t + quatMulVec(p.q, p.s * c.t), quatMul(p.q, c.q), p.s * c.s);
}

namespace detail
{
// A scale component of magnitude below 1e-9 divides as 1, so a flattened parent never divides by 0.
inline float3 GuardedScale(const float3& s)
{
    auto guard = [](float v) { return (v < 1e-9f && v > -1e-9f) ? 1.0f : v; };
    return float3(guard(s.x), guard(s.y), guard(s.z));
}
} // namespace detail

// The transform g relative to p: mul(p, invMul(p, g)) is g wherever p's scale has no zero.
inline xform invMul(const xform& p, const xform& g)
{
    const float3 s = detail::GuardedScale(p.s);
    const float4 pc = quatConj(p.q);
    return xform(quatMulVec(pc, g.t - p.t) / s, quatMul(pc, g.q), g.s / s);
}

inline xform inverse(const xform& x)
{
    return invMul(x, xform());
}
} // namespace torvik

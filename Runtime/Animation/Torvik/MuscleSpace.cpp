#include "Runtime/Animation/Torvik/MuscleSpace.h"

#include <cmath>

namespace torvik
{
namespace
{
const float kPi = 3.14159265f;
const float kHalfTurnClamp = 1.57079542f; // just below pi/2, so a tangent stays finite

float SignOf(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// The angle brought into [-pi, pi] as the joint expects it.
float WrapAngle(float a)
{
    const float magnitude = a < 0.0f ? -a : a;
    return SignOf(a) * (magnitude + kPi - 2.0f * kPi * std::trunc((magnitude + kPi) / (2.0f * kPi)) - kPi);
}

float HalfTangent(float angle, float sign)
{
    float h = WrapAngle(angle) * 0.5f;
    h = h < -kHalfTurnClamp ? -kHalfTurnClamp : (h > kHalfTurnClamp ? kHalfTurnClamp : h);
    const float t = math::sin(h) / math::cos(h);
    return sign < 0.0f ? -t : t;
}

float DivideByW(float v, float w)
{
    return v / ((w < 1e-6f && w > -1e-6f) ? 1e-6f : w);
}
} // namespace

float MuscleAngle(float m, float min, float max)
{
    if (m < 0.0f)
        return min < 0.0f ? -(min * m) : (min > 0.0f ? m : 0.0f);
    return max > 0.0f ? m * max : (max < 0.0f ? m : 0.0f);
}

float AngleMuscle(float a, float min, float max)
{
    if (a < 0.0f)
        return min < 0.0f ? -a / min : (min > 0.0f ? a : 0.0f);
    return max > 0.0f ? a / max : (max < 0.0f ? a : 0.0f);
}

const Axes* NodeAxes(const Skeleton* skeleton, int32_t node)
{
    const int32_t id = skeleton->m_Node[node].m_AxesId;
    if (id < 0 || uint32_t(id) >= skeleton->m_AxesCount)
        return nullptr;
    return &skeleton->m_AxesArray[uint32_t(id)];
}

float3 QuatXAxis(const float4& q)
{
    return float3(2 * (q.x * q.x + q.w * q.w) - 1, 2 * (q.x * q.y + q.z * q.w), 2 * (q.x * q.z - q.y * q.w));
}

void MusclesToRotation(const Skeleton* skeleton, SkeletonPose* pose, const float3& m, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        pose->m_X[node].q = normalize(float4(m.x, m.y, m.z, 1));
        return;
    }
    float4 j;
    if (axes->m_Type == 3)
    {
        const float sx = math::sin(m.x * 0.5f), cx = math::cos(m.x * 0.5f);
        const float sy = math::sin(m.y * 0.5f), cy = math::cos(m.y * 0.5f);
        const float sz = math::sin(m.z * 0.5f), cz = math::cos(m.z * 0.5f);
        j = float4(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                   cx * cy * cz + sx * sy * sz);
    }
    else
    {
        const Limit& l = axes->m_Limit;
        const float tx = HalfTangent(MuscleAngle(m.x, l.m_Min.x, l.m_Max.x), axes->m_Sgn.x);
        const float ty = HalfTangent(MuscleAngle(m.y, l.m_Min.y, l.m_Max.y), axes->m_Sgn.y);
        const float tz = HalfTangent(MuscleAngle(m.z, l.m_Min.z, l.m_Max.z), axes->m_Sgn.z);
        if (axes->m_Type == 1)
            j = normalize(float4(tx, ty + tx * tz, tz - tx * ty, 1));
        else if (axes->m_Type == 2)
            j = normalize(float4(tx, ty - tx * tz, tz + tx * ty, 1));
        else
            j = normalize(float4(tx, ty, tz, 1));
    }
    pose->m_X[node].q = normalize(quatMul(quatMul(axes->m_PreQ, j), quatConj(axes->m_PostQ)));
}

float3 RotationToMuscles(const Skeleton* skeleton, const SkeletonPose* pose, int32_t node)
{
    const float4& q = pose->m_X[node].q;
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return float3(DivideByW(q.x, q.w), DivideByW(q.y, q.w), DivideByW(q.z, q.w));
    const float4 u = normalize(quatMul(quatMul(quatConj(axes->m_PreQ), q), axes->m_PostQ));
    float3 angle;
    if (axes->m_Type == 3)
    {
        const float s = 2 * (u.x * u.z - u.w * u.y);
        if (s * s < 0.999995947f)
        {
            angle.x = math::atan2(2 * (u.y * u.z + u.w * u.x), u.w * u.w - u.x * u.x - u.y * u.y + u.z * u.z);
            angle.y = -math::atan(s * math::rsqrt(1.0f - s * s));
            angle.z = math::atan2(2 * (u.x * u.y + u.w * u.z), u.w * u.w + u.x * u.x - u.y * u.y - u.z * u.z);
        }
        else
        {
            angle.z = 0;
            angle.y = -math::asin(s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s));
            angle.x = math::atan2(2 * u.x * u.w, u.w * u.w - u.x * u.x);
        }
    }
    else
    {
        float tx = DivideByW(u.x, u.w), ty = DivideByW(u.y, u.w), tz = DivideByW(u.z, u.w);
        const float d = 1 + tx * tx;
        if (axes->m_Type == 1)
        {
            const float y = (ty - tx * tz) / d, z = (tz + tx * ty) / d;
            ty = y;
            tz = z;
        }
        else if (axes->m_Type == 2)
        {
            const float y = (ty + tx * tz) / d, z = (tz - tx * ty) / d;
            ty = y;
            tz = z;
        }
        if (axes->m_Sgn.x < 0)
            tx = -tx;
        if (axes->m_Sgn.y < 0)
            ty = -ty;
        if (axes->m_Sgn.z < 0)
            tz = -tz;
        angle = float3(2 * std::atan(tx), 2 * std::atan(ty), 2 * std::atan(tz));
    }
    const Limit& l = axes->m_Limit;
    return float3(AngleMuscle(angle.x, l.m_Min.x, l.m_Max.x), AngleMuscle(angle.y, l.m_Min.y, l.m_Max.y),
                  AngleMuscle(angle.z, l.m_Min.z, l.m_Max.z));
}

void KeepBoneAxis(const Skeleton* skeleton, const float4& oldRotation, float4& rotation, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const float3 a = QuatXAxis(normalize(quatMul(rotation, axes->m_PostQ)));
    const float3 b = QuatXAxis(normalize(quatMul(oldRotation, axes->m_PostQ)));
    rotation = normalize(quatMul(QuatFromTo(a, b), rotation));
}
} // namespace torvik

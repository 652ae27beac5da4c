#include "Game/BattleUnits/CurveMath.h"

#include <cmath>

#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;

namespace
{
Quaternion Negated(Quaternion q)
{
    return Quaternion(-q.x, -q.y, -q.z, -q.w);
}

Quaternion Weighted(Quaternion a, float wa, Quaternion b, float wb)
{
    return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb);
}
} // namespace

Quaternion CurveMath::Normalize(Quaternion q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length > 0.0f)
        return Quaternion(q.x / length, q.y / length, q.z / length, q.w / length);
    return Quaternion(0, 0, 0, 1);
}

Quaternion CurveMath::Log(Quaternion q)
{
    const float r = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (r < 1e-6f)
        return Quaternion(q.x, q.y, q.z, 0);
    // A rounding error can put w a hair outside [-1, 1]; acos would give NaN there.
    const float theta = std::acos(std::fmax(-1.0f, std::fmin(1.0f, q.w)));
    const float k = theta / r;
    return Quaternion(q.x * k, q.y * k, q.z * k, 0);
}

Quaternion CurveMath::Exp(Quaternion q)
{
    const float theta = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (theta < 1e-6f)
        return Quaternion(q.x, q.y, q.z, std::cos(theta));
    const float k = std::sin(theta) / theta;
    return Quaternion(q.x * k, q.y * k, q.z * k, std::cos(theta));
}

Quaternion CurveMath::LogDifference(Quaternion q, Quaternion p)
{
    return Log(Normalize(Quaternion::Inverse(q) * p));
}

Quaternion CurveMath::SquadControlPoint(Quaternion previous, Quaternion current, Quaternion next)
{
    const Quaternion a = LogDifference(current, previous);
    const Quaternion b = LogDifference(current, next);
    const Quaternion l((a.x + b.x) * -0.25f, (a.y + b.y) * -0.25f, (a.z + b.z) * -0.25f, (a.w + b.w) * -0.25f);
    return current * Exp(l);
}

Quaternion CurveMath::Slerp(Quaternion a, Quaternion b, float t)
{
    const float u = 1.0f - t;
    const float c = Quaternion::Dot(a, b);
    if (c + 1.0f > 1e-5f)
    {
        float wa, wb;
        if (1.0f - c > 1e-5f)
        {
            const float theta = std::acos(c);
            const float s = std::sin(theta);
            const float k = (s >= 0.0f ? 1.0f : -1.0f) / s;
            wa = std::sin(u * theta) * k;
            wb = std::sin(t * theta) * k;
        }
        else
        {
            wa = u;
            wb = t;
        }
        return Weighted(a, wa, b, wb);
    }
    constexpr float kPi = 3.1415927f;
    const float wa = std::sin(u * kPi * 0.5f), wb = std::sin(t * kPi * 0.5f);
    return Quaternion(a.x * wa - a.y * wb, a.y * wa + a.x * wb, a.z * wa - a.w * wb, a.w * wa + a.z * wb);
}

Quaternion CurveMath::Squad(Quaternion from, Quaternion before, Quaternion after, Quaternion to, float t)
{
    if (Quaternion::Dot(from, to) < 0.0f)
        to = Negated(to);
    if (Quaternion::Dot(from, before) < 0.0f)
        before = Negated(before);
    if (Quaternion::Dot(from, after) < 0.0f)
        after = Negated(after);
    const Quaternion s1 = SquadControlPoint(before, from, to);
    const Quaternion s2 = SquadControlPoint(from, to, after);
    return Slerp(Slerp(from, to, t), Slerp(s1, s2, t), 2.0f * t * (1.0f - t));
}

Quaternion CurveMath::Nlerp(Quaternion a, Quaternion b, float t)
{
    return Normalize(Weighted(a, 1.0f - t, b, t));
}

float CurveMath::SignedAngle(Vector3 a, Vector3 b, Vector3 n)
{
    const float angle = Vector3::Angle(a, b);
    const float side = Vector3::Dot(a, Vector3::Cross(n, (b - a).get_normalized()));
    return angle * (side >= 0.0f ? 1.0f : -1.0f);
}

float CurveMath::ClampAngle(float angle, float p, float q)
{
    if (angle < -360.0f)
        angle += 360.0f;
    if (angle > 360.0f)
        angle -= 360.0f;
    const float lo = -q, hi = -p;
    if (angle < lo)
        return lo;
    if (angle > hi)
        return hi;
    return angle;
}
} // namespace Game

SCRIPT_REFLECT(Game::CurveMath, "Game", SCRIPT_METHOD(Bezier), SCRIPT_METHOD(TcbSpline), SCRIPT_METHOD(CatmullRom),
               SCRIPT_METHOD(Bezier2), SCRIPT_METHOD(TcbSpline2), SCRIPT_METHOD(CatmullRom2),
               SCRIPT_METHOD(BezierScalar), SCRIPT_METHOD(TcbSplineScalar), SCRIPT_METHOD(CatmullRomScalar),
               SCRIPT_METHOD(SmoothStep), SCRIPT_METHOD(Squad), SCRIPT_METHOD(SquadControlPoint), SCRIPT_METHOD(Slerp),
               SCRIPT_METHOD(LogDifference), SCRIPT_METHOD(Log), SCRIPT_METHOD(Exp), SCRIPT_METHOD(Normalize),
               SCRIPT_METHOD(Conjugate), SCRIPT_METHOD(Nlerp), SCRIPT_METHOD(SignedAngle), SCRIPT_METHOD(ClampAngle));

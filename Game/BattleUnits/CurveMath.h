#pragma once
// CurveMath: spline and rotation-interpolation formulas for camera paths: cubic Bezier,
// Kochanek-Bartels (tension and bias, continuity 0) and Catmull-Rom segments in 3-D, 2-D and
// scalar form, smooth step, squad, slerp without shortest-arc flipping, quaternion log and exp,
// and two angle helpers. Pure single-precision functions; the segment parameter t is not clamped.
//
//     Vector3 p = CurveMath::CatmullRom(p0, p1, p2, p3, t);       // p1 at t = 0, p2 at t = 1
//     Quaternion r = CurveMath::Squad(from, before, after, to, t);
//     float e = CurveMath::SmoothStep(x);                           // x^2 (3 - 2x), unclamped
//
// BezierScalar weighs its parameters by position: a, then d, then b, then c.
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace Game
{
namespace CurveFormulas
{
// The shared formulas over any value with + and * float (Vector3, Vector2, float).
template<class V>
inline V Bezier(float t, V p0, V p1, V p2, V p3)
{
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

template<class V>
inline V TcbSpline(V p0, V p1, V p2, V p3, float t, float tension, float bias)
{
    const float k = (1.0f - tension) * 0.5f;
    const V t1 = ((p1 - p0) * (1.0f + bias) + (p2 - p1) * (1.0f - bias)) * k;
    const V t2 = ((p2 - p1) * (1.0f + bias) + (p3 - p2) * (1.0f - bias)) * k;
    const float t2s = t * t, t3 = t2s * t;
    return p1 * (2.0f * t3 - 3.0f * t2s + 1.0f) + t1 * (t3 - 2.0f * t2s + t) + t2 * (t3 - t2s) +
           p2 * (3.0f * t2s - 2.0f * t3);
}

template<class V>
inline V CatmullRom(V p0, V p1, V p2, V p3, float t)
{
    const V a = p0 * -0.5f + p1 * 1.5f - p2 * 1.5f + p3 * 0.5f;
    const V b = p0 - p1 * 2.5f + p2 * 2.0f - p3 * 0.5f;
    const V c = p0 * -0.5f + p2 * 0.5f;
    return a * (t * t * t) + b * (t * t) + c * t + p1;
}
} // namespace CurveFormulas

class CurveMath : public System::Object
{
    SCRIPT_CLASS(CurveMath, System::Object);

public:
    using Vector2 = QuellinEngine::Vector2;
    using Vector3 = QuellinEngine::Vector3;
    using Quaternion = QuellinEngine::Quaternion;

    static Vector3 Bezier(float t, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3)
    {
        return CurveFormulas::Bezier(t, p0, p1, p2, p3);
    }
    static Vector3 TcbSpline(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t, float tension, float bias)
    {
        return CurveFormulas::TcbSpline(p0, p1, p2, p3, t, tension, bias);
    }
    static Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t)
    {
        return CurveFormulas::CatmullRom(p0, p1, p2, p3, t);
    }
    static Vector2 Bezier2(float t, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
    {
        return CurveFormulas::Bezier(t, p0, p1, p2, p3);
    }
    static Vector2 TcbSpline2(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3, float t, float tension, float bias)
    {
        return CurveFormulas::TcbSpline(p0, p1, p2, p3, t, tension, bias);
    }
    static Vector2 CatmullRom2(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3, float t)
    {
        return CurveFormulas::CatmullRom(p0, p1, p2, p3, t);
    }
    // a is the first control value, d the second, b the third, c the fourth.
    static float BezierScalar(float a, float b, float c, float d, float t)
    {
        return CurveFormulas::Bezier(t, a, d, b, c);
    }
    static float TcbSplineScalar(float p0, float p1, float p2, float p3, float t, float tension, float bias)
    {
        return CurveFormulas::TcbSpline(p0, p1, p2, p3, t, tension, bias);
    }
    static float CatmullRomScalar(float p0, float p1, float p2, float p3, float t)
    {
        return CurveFormulas::CatmullRom(p0, p1, p2, p3, t);
    }
    static float SmoothStep(float x) { return x * x * (3.0f - 2.0f * x); }

    static Quaternion Squad(Quaternion from, Quaternion before, Quaternion after, Quaternion to, float t);
    static Quaternion SquadControlPoint(Quaternion previous, Quaternion current, Quaternion next);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion LogDifference(Quaternion q, Quaternion p);
    static Quaternion Log(Quaternion q);
    static Quaternion Exp(Quaternion q);
    static Quaternion Normalize(Quaternion q);
    static Quaternion Conjugate(Quaternion q) { return Quaternion(-q.x, -q.y, -q.z, q.w); }
    static Quaternion Nlerp(Quaternion a, Quaternion b, float t);
    static float SignedAngle(Vector3 a, Vector3 b, Vector3 n);
    static float ClampAngle(float angle, float p, float q);
};
} // namespace Game

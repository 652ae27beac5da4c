#include "Runtime/Core/Math/Quaternion.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
RotationOrder CheckedOrder(RotationOrder order)
{
    if (order >= 0 && order < kRotationOrderCount)
        return order;
    LogErrorMessage("Invalid rotation order; using the default order ZXY.");
    return kRotationOrderDefault;
}

// Axes of each order: first applied, middle, last applied.
const int kOrderAxes[kRotationOrderCount][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    float half = angle * 0.5f;
    float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // v' = v + 2w (u × v) + 2 u × (u × v), u = q.xyz
    Vector3f u(q.x, q.y, q.z);
    Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m = Matrix3x3f(1.0f - (yy + zz), xy - wz, xz + wy, xy + wz, 1.0f - (xx + zz), yz - wx, xz - wy, yz + wx,
                   1.0f - (xx + yy));
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    out.FromMatrix3x3(m);
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        int j = kNext[i];
        int k = kNext[j];
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    return Normalize(q);
}

Quaternionf MatrixToQuaternion4x4(const Matrix4x4f& m)
{
    return MatrixToQuaternion(Matrix3x3f(m));
}

Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order)
{
    Quaternionf qx = AxisAngleToQuaternion(Vector3f(1, 0, 0), angles.x);
    Quaternionf qy = AxisAngleToQuaternion(Vector3f(0, 1, 0), angles.y);
    Quaternionf qz = AxisAngleToQuaternion(Vector3f(0, 0, 1), angles.z);
    switch (CheckedOrder(order))
    {
        case kOrderXYZ: return (qz * qy) * qx;
        case kOrderXZY: return (qy * qz) * qx;
        case kOrderYZX: return (qx * qz) * qy;
        case kOrderYXZ: return (qz * qx) * qy;
        case kOrderZXY: return (qy * qx) * qz;
        case kOrderZYX: return (qx * qy) * qz;
        default: return Quaternionf::identity();
    }
}

Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    // With the rotation R = R_k · R_j · R_i (axis i applied first) and e = +1 when (i, j, k) is
    // a cyclic permutation of (x, y, z), -1 otherwise:
    //   sin(angle j) = -e · R[k][i];  angle i = atan2(e · R[k][j], R[k][k]);  angle k = atan2(e · R[j][i], R[i][i]).
    const int* axes = kOrderAxes[CheckedOrder(order)];
    const int i = axes[0], j = axes[1], k = axes[2];
    const float e = (j == (i + 1) % 3) ? 1.0f : -1.0f;

    // Half of the off-diagonal element R[r][c] and the diagonal element R[r][r] of the rotation matrix.
    auto half = [&q](int r, int c) {
        int l = 3 - r - c;
        float product = q[r] * q[c];
        float wl = q.w * q[l];
        return c == (r + 1) % 3 ? product - wl : product + wl;
    };
    auto diagonal = [&q](int r) {
        int a = (r + 1) % 3, b = (r + 2) % 3;
        return 1.0f - 2.0f * (q[a] * q[a] + q[b] * q[b]);
    };

    Vector3f result;
    float middleHalf = half(k, i);
    double sine = -double(e) * 2.0 * double(middleHalf);
    sine = std::clamp(sine, -1.0, 1.0);
    result[j] = float(std::asin(sine));

    if (std::fabs(middleHalf) >= 0.499999f)
    {
        // Gimbal lock: the first and last axes coincide; the last one takes the whole turn.
        result[i] = 0.0f;
        result[k] = std::atan2(-e * 2.0f * half(i, j), diagonal(j));
    }
    else
    {
        result[i] = std::atan2(e * 2.0f * half(k, j), diagonal(k));
        result[k] = std::atan2(e * 2.0f * half(j, i), diagonal(i));
    }
    return result;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    *out = MatrixToQuaternion(m);
    return true;
}

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    if (!(fromLength >= 0.00001f) || !(toLength >= 0.00001f))
        return Quaternionf::identity();
    return FromToRotationNormalized(from / fromLength, to / toLength);
}

Quaternionf FromToRotationNormalized(const Vector3f& from, const Vector3f& to)
{
    return MatrixToQuaternion(FromToRotationMatrix(from, to));
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float d = Dot(a, b);
    Quaternionf target = b;
    if (d < 0.0f)
    {
        target = -b;
        d = -d;
    }
    if (d < 0.95f)
    {
        float angle = std::acos(d);
        return (a * std::sin((1.0f - t) * angle) + target * std::sin(t * angle)) / std::sin(angle);
    }
    Quaternionf lerped = a + (target - a) * t;
    return lerped / Magnitude(lerped);
}

float QuaternionAngle(const Quaternionf& a, const Quaternionf& b)
{
    return 2.0f * std::acos(std::min(std::fabs(Dot(a, b)), 1.0f));
}

// ---------------------------------------------------------------------------------------------
// Approximations for the transform code
// ---------------------------------------------------------------------------------------------

namespace
{
// sin(2π·h) for h in [-0.25, 0.25].
float SinTurnsPolynomial(float h)
{
    float b = h * h;
    float b2 = b * b;
    return h * ((6.283185f - 41.34166f * b + b2 * (81.60182f - 76.56862f * b)) + 39.657032f * (b2 * b2));
}

// Round to nearest by adding and subtracting 2^23 with the value's sign.
float RoundBy2Pow23(float v)
{
    float magic = v >= 0.0f ? 8388608.0f : -8388608.0f;
    return (v + magic) - magic;
}

const float kEulerSigns[kRotationOrderCount][2][4] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};
}

void SinCosTurnsApprox(const Vector4f& turns, Vector4f& outSin, Vector4f& outCos)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        float u = turns[lane];
        float cosH = 0.25f - std::fabs(u - RoundBy2Pow23(u));
        float shifted = u - 0.25f;
        float sinH = 0.25f - std::fabs(shifted - RoundBy2Pow23(shifted));
        outCos[lane] = SinTurnsPolynomial(cosH);
        outSin[lane] = SinTurnsPolynomial(sinH);
    }
}

Quaternionf EulerDegreesToQuaternionApprox(const Vector3f& degrees, RotationOrder order)
{
    const float(&signs)[2][4] = kEulerSigns[CheckedOrder(order)];
    Vector4f halfTurns(degrees.x * 0.017453292f * 0.5f * 0.15915494f, degrees.y * 0.017453292f * 0.5f * 0.15915494f,
                       degrees.z * 0.017453292f * 0.5f * 0.15915494f, 0.0f);
    Vector4f s, c;
    SinCosTurnsApprox(halfTurns, s, c);
    const float sx = s.x, sy = s.y, sz = s.z, cx = c.x, cy = c.y, cz = c.z;
    const float p[4] = {cy * (sx * cz), cy * (sx * sz), cy * (cx * sz), cy * (cx * cz)};
    const float q[4] = {sy * (cx * sz), sy * (cx * cz), sy * (sx * cz), sy * (sx * sz)};
    Quaternionf result;
    for (int lane = 0; lane < 4; ++lane)
        result[lane] = signs[0][lane] * p[lane] + signs[1][lane] * q[lane];
    return result;
}

#pragma once
// Quaternionf: rotations as unit quaternions (x, y, z, w); identity (0, 0, 0, 1).
// The product a * b applies b first.
//
//     Quaternionf q = EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f), kRotationOrderDefault);  // radians
//     Vector3f euler = QuaternionToEuler(q, kRotationOrderDefault);
//     Vector3f v = RotateVectorByQuat(q, Vector3f(0, 0, 1));
//     Quaternionf half = Slerp(a, b, 0.5f);

#include <cmath>
#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class Matrix3x3f;
class Matrix4x4f;

// The order in which the three axis rotations are applied (serialized as a 32-bit integer).
enum RotationOrder : int32_t
{
    kOrderXYZ = 0, // X, then Y, then Z: qZ · qY · qX
    kOrderXZY = 1, // qY · qZ · qX
    kOrderYZX = 2, // qX · qZ · qY
    kOrderYXZ = 3, // qZ · qX · qY
    kOrderZXY = 4, // Z, then X, then Y: qY · qX · qZ
    kOrderZYX = 5, // qX · qY · qZ
    kRotationOrderCount = 6,
    kRotationOrderDefault = kOrderZXY, // every caller's order
};

struct Quaternionf
{
    float x, y, z, w;

    // Serialized as "Quaternionf": "x", "y", "z", "w".
    static const char* GetTypeString() { return "Quaternionf"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Quaternionf operator+(const Quaternionf& o) const { return Quaternionf(x + o.x, y + o.y, z + o.z, w + o.w); }
    Quaternionf operator-(const Quaternionf& o) const { return Quaternionf(x - o.x, y - o.y, z - o.z, w - o.w); }
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    Quaternionf operator*(float s) const { return Quaternionf(x * s, y * s, z * s, w * s); }
    Quaternionf operator/(float s) const { return Quaternionf(x / s, y / s, z / s, w / s); }
    // Hamilton product: (a * b) applies b first.
    Quaternionf operator*(const Quaternionf& b) const
    {
        return Quaternionf(w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                           w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z);
    }
    Quaternionf& operator*=(const Quaternionf& b) { return *this = *this * b; }
    bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Quaternionf& o) const { return !(*this == o); }

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
};

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float SqrMagnitude(const Quaternionf& q)
{
    return Dot(q, q);
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(SqrMagnitude(q));
}
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}
// A squared length at most 1e-30 gives the identity.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float sqrLength = SqrMagnitude(q);
    if (!(sqrLength > 1e-30f))
        return Quaternionf::identity();
    return q / std::sqrt(sqrLength);
}
// Inverse of any non-zero quaternion (the conjugate for unit ones).
inline Quaternionf Inverse(const Quaternionf& q)
{
    return Conjugate(q) / SqrMagnitude(q);
}

// Rotation by angle (radians) about a unit axis.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle);
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

// The rotation matrix; q is not normalised first.
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out);
// The (normalised) rotation of a rotation matrix.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
Quaternionf MatrixToQuaternion4x4(const Matrix4x4f& m);

// Euler angles in radians. An order outside 0-5 is logged and treated as the default order.
Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order = kRotationOrderDefault);
// The result satisfies EulerToQuaternion(result, order) == ±q; the middle angle lies in
// [-π/2, π/2], the others in [-π, π]. At gimbal lock the first-applied angle is 0.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order = kRotationOrderDefault);

// False (out unchanged) when forward is too short or parallel to up.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out);
// The identity when either vector is shorter than 1e-5.
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to);
Quaternionf FromToRotationNormalized(const Vector3f& from, const Vector3f& to);

// Spherical interpolation along the shorter arc; t is not clamped.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
// Angle between two rotations in radians.
float QuaternionAngle(const Quaternionf& a, const Quaternionf& b);

// Fast approximations used by the transform code (four lanes at a time).
// Sine and cosine of 2π·u for angles u given in turns.
void SinCosTurnsApprox(const Vector4f& turns, Vector4f& outSin, Vector4f& outCos);
// Euler angles in degrees to a quaternion, through the sine/cosine approximation; equals
// EulerToQuaternion of the same angles in radians up to the approximation.
Quaternionf EulerDegreesToQuaternionApprox(const Vector3f& degrees, RotationOrder order = kRotationOrderDefault);

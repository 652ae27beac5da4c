#pragma once
// Vector3f: three floats x, y, z; positions, directions, normals, scales.
//
//     Vector3f d = NormalizeSafe(target - origin);      // zero vector stays zero
//     Vector3f n = Cross(a, b);
//     OrthoNormalize(&forward, &up);                    // builds an orthonormal pair

#include <cmath>

struct Vector3f
{
    float x, y, z;

    // Serialized as "Vector3f": "x", "y", "z".
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    Vector3f operator+(const Vector3f& o) const { return Vector3f(x + o.x, y + o.y, z + o.z); }
    Vector3f operator-(const Vector3f& o) const { return Vector3f(x - o.x, y - o.y, z - o.z); }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    Vector3f operator*(float s) const { return Vector3f(x * s, y * s, z * s); }
    Vector3f operator/(float s) const { return Vector3f(x / s, y / s, z / s); }
    Vector3f& operator+=(const Vector3f& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3f& o) const { return !(*this == o); }

    static constexpr Vector3f zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static constexpr Vector3f one() { return Vector3f(1.0f, 1.0f, 1.0f); }
    static constexpr Vector3f xAxis() { return Vector3f(1.0f, 0.0f, 0.0f); }
    static constexpr Vector3f yAxis() { return Vector3f(0.0f, 1.0f, 0.0f); }
    static constexpr Vector3f zAxis() { return Vector3f(0.0f, 0.0f, 1.0f); }
};

inline Vector3f operator*(float s, const Vector3f& v)
{
    return v * s;
}
inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}

// Divides by the length: the caller guarantees a non-zero vector (zero gives NaN).
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}

// Unit vector, or fallback when the length is not above 0.00001.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero())
{
    float length = Magnitude(v);
    return length > 0.00001f ? v / length : fallback;
}

inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float maxSqrDistance = 0.00001f * 0.00001f)
{
    return SqrMagnitude(a - b) <= maxSqrDistance;
}

// a normalised ((1, 0, 0) when not longer than 1e-5); b made perpendicular to a and normalised,
// or any unit vector perpendicular to a when too little of b remains.
void OrthoNormalize(Vector3f* inOutA, Vector3f* inOutB);

// A unit vector perpendicular to n; for a zero n, (1, 0, 0).
Vector3f OrthoNormalVectorFast(const Vector3f& n);

// Normalises without losing precision on tiny or huge components; components not above 1e-5 in
// magnitude count as 0. A zero vector gives (0, 1, 0) with outInvLength 0.
Vector3f NormalizeRobust(const Vector3f& v, float& outInvLength);
Vector3f NormalizeRobust(const Vector3f& v);

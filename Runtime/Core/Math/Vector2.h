#pragma once
// Vector2f: two floats x, y (texture coordinates, 2D points, polygon paths).

#include <cmath>

struct Vector2f
{
    float x, y;

    // Serialized as "Vector2f": "x", "y".
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }

    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f operator+(const Vector2f& o) const { return Vector2f(x + o.x, y + o.y); }
    Vector2f operator-(const Vector2f& o) const { return Vector2f(x - o.x, y - o.y); }
    Vector2f operator-() const { return Vector2f(-x, -y); }
    Vector2f operator*(float s) const { return Vector2f(x * s, y * s); }
    Vector2f operator/(float s) const { return Vector2f(x / s, y / s); }
    Vector2f& operator+=(const Vector2f& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2f& o) const { return !(*this == o); }

    static constexpr Vector2f zero() { return Vector2f(0.0f, 0.0f); }
    static constexpr Vector2f one() { return Vector2f(1.0f, 1.0f); }
};

inline Vector2f operator*(float s, const Vector2f& v)
{
    return v * s;
}
inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
inline Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x * b.x, a.y * b.y);
}
inline Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t)
{
    return a + (b - a) * t;
}

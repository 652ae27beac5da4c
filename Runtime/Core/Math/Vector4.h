#pragma once
// Vector4f: four floats x, y, z, w (tangents, shader vectors, plane-like records).

struct Vector4f
{
    float x, y, z, w;

    // Serialized as "Vector4f": "x", "y", "z", "w".
    static const char* GetTypeString() { return "Vector4f"; }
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

    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector4f operator+(const Vector4f& o) const { return Vector4f(x + o.x, y + o.y, z + o.z, w + o.w); }
    Vector4f operator-(const Vector4f& o) const { return Vector4f(x - o.x, y - o.y, z - o.z, w - o.w); }
    Vector4f operator*(float s) const { return Vector4f(x * s, y * s, z * s, w * s); }
    bool operator==(const Vector4f& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vector4f& o) const { return !(*this == o); }

    static constexpr Vector4f zero() { return Vector4f(0.0f, 0.0f, 0.0f, 0.0f); }
};

inline float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

#pragma once
// ColorRGBAf: red, green, blue, alpha as 32-bit floats (normally 0 … 1).

struct ColorRGBAf
{
    float r, g, b, a;

    // Serialized as "ColorRGBA": "r", "g", "b", "a".
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    ColorRGBAf operator+(const ColorRGBAf& o) const { return ColorRGBAf(r + o.r, g + o.g, b + o.b, a + o.a); }
    ColorRGBAf operator-(const ColorRGBAf& o) const { return ColorRGBAf(r - o.r, g - o.g, b - o.b, a - o.a); }
    ColorRGBAf operator*(const ColorRGBAf& o) const { return ColorRGBAf(r * o.r, g * o.g, b * o.b, a * o.a); }
    ColorRGBAf operator*(float s) const { return ColorRGBAf(r * s, g * s, b * s, a * s); }
    bool operator==(const ColorRGBAf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ColorRGBAf& o) const { return !(*this == o); }
};

inline ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t)
{
    return from + (to - from) * t;
}

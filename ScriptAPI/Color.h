#pragma once
// QuellinEngine.Color: r, g, b, a as float32, laid out as the engine's ColorRGBAf. Channels are
// not clamped (high dynamic range); only the conversion to Color32 clamps.
//
//     Color tint = Color::Lerp(Color::get_red(), Color::get_yellow(), 0.25f);
//     Color lit = tint.get_linear();              // r, g, b through GammaToLinearSpace
//     if (tint == other) ...                      // within 1e-5 in length; Equals is exact
#include <cstdint>

#include "ScriptAPI/Vector4.h"
#include "scriptrt/Object.h"

namespace System
{
class Object;
class String;
} // namespace System

namespace QuellinEngine
{
struct Color
{
    SCRIPT_STRUCT(Color);
    float r, g, b, a;

    Color() = default;
    Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    Color(float red, float green, float blue) : r(red), g(green), b(blue), a(1.0f) {}

    static Color get_red() { return Color(1, 0, 0, 1); }
    static Color get_green() { return Color(0, 1, 0, 1); }
    static Color get_blue() { return Color(0, 0, 1, 1); }
    static Color get_white() { return Color(1, 1, 1, 1); }
    static Color get_black() { return Color(0, 0, 0, 1); }
    static Color get_yellow() { return Color(1, 0.921568632f, 0.0156862754f, 1); }
    static Color get_cyan() { return Color(0, 1, 1, 1); }
    static Color get_magenta() { return Color(1, 0, 1, 1); }
    static Color get_gray() { return Color(0.5f, 0.5f, 0.5f, 1); }
    static Color get_grey() { return Color(0.5f, 0.5f, 0.5f, 1); }
    static Color get_clear() { return Color(0, 0, 0, 0); }

    // Index 0-3 is r, g, b, a; any other raises IndexOutOfRangeException (a set then changes nothing).
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    // t clamped to 0 … 1, each channel a + (b - a) * t.
    static Color Lerp(Color a, Color b, float t);
    float get_grayscale() const;
    Color get_linear() const;
    Color get_gamma() const;
    float get_maxColorComponent() const;
    operator Vector4() const { return Vector4{r, g, b, a}; }

    bool Equals(scriptrt::Ref<System::Object> other) const;
    int32_t GetHashCode() const;
    scriptrt::Ref<System::String> ToString() const;

    friend Color operator+(Color x, Color y) { return Color(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
    friend Color operator-(Color x, Color y) { return Color(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
    friend Color operator*(Color x, Color y) { return Color(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
    friend Color operator*(Color x, float s) { return Color(x.r * s, x.g * s, x.b * s, x.a * s); }
    friend Color operator/(Color x, float s) { return Color(x.r / s, x.g / s, x.b / s, x.a / s); }
    // The squared four-channel distance below 9.99999944e-11.
    friend bool operator==(Color x, Color y);
    friend bool operator!=(Color x, Color y) { return !(x == y); }
};
} // namespace QuellinEngine

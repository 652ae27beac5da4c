#include "ScriptAPI/Color.h"

#include <bit>

#include "ScriptAPI/Mathf.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
namespace
{
bool SameFloat(float a, float b)
{
    return a == b || (a != a && b != b);
}

// Mathf.Clamp01: NaN stays NaN.
float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

[[noreturn]] void ThrowBadIndex()
{
    scriptrt::Throw(System::IndexOutOfRangeException::New("Invalid Color index!"_s));
}
} // namespace

float Color::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return r;
        case 1: return g;
        case 2: return b;
        case 3: return a;
    }
    ThrowBadIndex();
}

void Color::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: r = value; return;
        case 1: g = value; return;
        case 2: b = value; return;
        case 3: a = value; return;
    }
    ThrowBadIndex();
}

Color Color::Lerp(Color a, Color b, float t)
{
    t = Clamp01(t);
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

float Color::get_grayscale() const
{
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

Color Color::get_linear() const
{
    return Color(Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b), a);
}

Color Color::get_gamma() const
{
    return Color(Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g), Mathf::LinearToGammaSpace(b), a);
}

float Color::get_maxColorComponent() const
{
    return Mathf::Max(Mathf::Max(r, g), b);
}

bool Color::Equals(scriptrt::Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != Class())
        return false;
    const Color c = scriptrt::Unbox<Color>(other);
    return SameFloat(r, c.r) && SameFloat(g, c.g) && SameFloat(b, c.b) && SameFloat(a, c.a);
}

int32_t Color::GetHashCode() const
{
    return std::bit_cast<int32_t>(r) ^ (std::bit_cast<int32_t>(g) << 2) ^ (std::bit_cast<int32_t>(b) >> 2) ^
           (std::bit_cast<int32_t>(a) >> 1);
}

scriptrt::Ref<System::String> Color::ToString() const
{
    return System::String::Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})"_s, r, g, b, a);
}

bool operator==(Color x, Color y)
{
    const float dr = x.r - y.r, dg = x.g - y.g, db = x.b - y.b, da = x.a - y.a;
    return dr * dr + dg * dg + db * db + da * da < 9.99999944e-11f;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Color, "QuellinEngine", SCRIPT_FIELD(r), SCRIPT_FIELD(g), SCRIPT_FIELD(b),
               SCRIPT_FIELD(a), SCRIPT_PROPERTY(Item), SCRIPT_METHOD(Lerp), SCRIPT_METHOD(get_red),
               SCRIPT_METHOD(get_green), SCRIPT_METHOD(get_blue), SCRIPT_METHOD(get_white), SCRIPT_METHOD(get_black),
               SCRIPT_METHOD(get_yellow), SCRIPT_METHOD(get_cyan), SCRIPT_METHOD(get_magenta), SCRIPT_METHOD(get_gray),
               SCRIPT_METHOD(get_grey), SCRIPT_METHOD(get_clear), SCRIPT_METHOD(get_grayscale),
               SCRIPT_METHOD(get_linear), SCRIPT_METHOD(get_gamma), SCRIPT_METHOD(get_maxColorComponent),
               SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(ToString), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Color) == 16, "Color keeps the engine's layout");

#include "ScriptAPI/Color32.h"

#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
namespace
{
// Mathf.Clamp01: NaN stays NaN.
float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// Truncation toward zero as the script language converts; NaN gives 0 instead of a trap.
uint8_t LowByte(float value)
{
    if (!(value == value))
        return 0;
    return static_cast<uint8_t>(static_cast<int32_t>(value));
}

uint8_t ToByte(float channel)
{
    return LowByte(Clamp01(channel) * 255.0f);
}

uint8_t LerpByte(uint8_t a, uint8_t b, float t)
{
    return LowByte(static_cast<float>(a) + static_cast<float>(static_cast<int32_t>(b) - static_cast<int32_t>(a)) * t);
}
} // namespace

Color32::Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a))
{
}

Color32::operator Color() const
{
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

Color32 Color32::Lerp(Color32 a, Color32 b, float t)
{
    t = Clamp01(t);
    return Color32(LerpByte(a.r, b.r, t), LerpByte(a.g, b.g, t), LerpByte(a.b, b.b, t), LerpByte(a.a, b.a, t));
}

scriptrt::Ref<System::String> Color32::ToString() const
{
    return System::String::Format("RGBA({0}, {1}, {2}, {3})"_s, r, g, b, a);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Color32, "QuellinEngine", SCRIPT_FIELD(r), SCRIPT_FIELD(g), SCRIPT_FIELD(b),
               SCRIPT_FIELD(a), SCRIPT_METHOD(Lerp), SCRIPT_METHOD(ToString), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Color32) == 4, "Color32 keeps the engine's layout");

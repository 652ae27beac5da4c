#include "Game/DataBinding/ColourText.h"

#include "Generated/DataBindingTexts.h"
#include "scriptrt/Box.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Color32;
using System::String;

namespace
{
uint8_t HexByte(Ref<String> text, int32_t start)
{
    // Blanks around a pair are allowed; anything else that is not hexadecimal is a format error.
    return uint8_t(scriptrt::ParseUnsigned(text->Substring(start, 2)->Trim(), scriptrt::NumberStyles::HexNumber, 1));
}
} // namespace

Color ColourText::Make(float r, float g, float b, float a)
{
    return Color(r, g, b, a);
}

Ref<String> ColourText::ToText(float r, float g, float b, float a)
{
    auto values = scriptrt::Array<Ref<System::Object>>::New(4);
    (*values)[0] = scriptrt::Box(r);
    (*values)[1] = scriptrt::Box(g);
    (*values)[2] = scriptrt::Box(b);
    (*values)[3] = scriptrt::Box(a);
    return String::Format(DataBindingTexts::ColourTextFormat(), values);
}

Color ColourText::Parse(Ref<String> text)
{
    auto parts = text->Split(u',');
    auto component = [&](int32_t i) {
        return scriptrt::ParseSingle((*parts)[i],
                                     scriptrt::NumberStyles::Float | scriptrt::NumberStyles::AllowThousands);
    };
    return Color(component(0), component(1), component(2), component(3));
}

Ref<String> ColourText::ToHex(Color32 colour)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    const uint8_t bytes[3] = {colour.r, colour.g, colour.b};
    char16_t text[6];
    for (int i = 0; i < 3; ++i)
    {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    return String::FromUTF16(text, 6);
}

Color ColourText::FromHex(Ref<String> text)
{
    return Color(Color32(HexByte(text, 0), HexByte(text, 2), HexByte(text, 4), 255));
}
} // namespace Game

SCRIPT_REFLECT(Game::ColourText, "Game", SCRIPT_METHOD(Make), SCRIPT_METHOD(ToText), SCRIPT_METHOD(Parse),
               SCRIPT_METHOD(ToHex), SCRIPT_METHOD(FromHex));

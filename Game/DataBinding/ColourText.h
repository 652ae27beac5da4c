#pragma once
// ColourText: engine colours as text and back, for colours kept in settings ("r,g,b,a" with
// round-trip floats, so Parse(ToText(c)) is c) and for message texts that carry a colour as six
// hexadecimal digits ("FF8000"; alpha is dropped on the way out and 1 on the way in).
//
//     Ref<String> kept = ColourText::ToText(1, 0.5f, 0, 1);        // "1,0.5,0,1"
//     Color back = ColourText::Parse(kept);                         // fewer than four parts: IndexOutOfRangeException
//     Color orange = ColourText::FromHex("FF8000"_s);               // a bad pair: FormatException
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class ColourText : public System::Object
{
    SCRIPT_CLASS(ColourText, System::Object);

public:
    static QuellinEngine::Color Make(float r, float g, float b, float a);
    static Ref<System::String> ToText(float r, float g, float b, float a);
    static QuellinEngine::Color Parse(Ref<System::String> text);
    static Ref<System::String> ToHex(QuellinEngine::Color32 colour);
    static QuellinEngine::Color FromHex(Ref<System::String> text);
};
} // namespace Game

#pragma once
// QuellinEngine.TextMesh: a string shown as geometry beside a MeshRenderer, and
// QuellinEngine.TextAlignment, how the lines of a text block line up. Each setter rebuilds the
// mesh when the value changes:
//
//     Ref<TextMesh> label = sign->GetComponent<TextMesh>();
//     label->set_text(u"Harbour");
//     label->set_anchor(TextAnchor::MiddleCenter);    // the block centred on the object
//     label->set_characterSize(0.5f);
#include <cstdint>

#include "ScriptAPI/Component.h"
#include "ScriptAPI/TextGenerator.h"

namespace QuellinEngine
{
class Font;

enum class TextAlignment : int32_t
{
    Left = 0,
    Center = 1,
    Right = 2,
};
SCRIPT_ENUM(TextAlignment, "QuellinEngine", Left, Center, Right);

class TextMesh : public Component
{
    SCRIPT_CLASS(TextMesh, Component);

public:
    Ref<System::String> get_text();
    void set_text(Ref<System::String> value);
    Ref<Font> get_font();
    void set_font(Ref<Font> value);
    TextAlignment get_alignment();
    void set_alignment(TextAlignment value);
    void set_anchor(TextAnchor value);
    void set_characterSize(float value);
};
} // namespace QuellinEngine

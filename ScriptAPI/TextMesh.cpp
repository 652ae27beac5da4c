#include "ScriptAPI/TextMesh.h"

#include "ScriptAPI/Font.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<System::String> TextMesh::get_text()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.TextMesh::get_text()", System::String * (TextMesh*))(this));
}
void TextMesh::set_text(Ref<System::String> value)
{
    SCRIPT_ICALL("QuellinEngine.TextMesh::set_text(System.String)", void(TextMesh*, System::String*))
    (this, value.get());
}
Ref<Font> TextMesh::get_font()
{
    return Ref<Font>(SCRIPT_ICALL("QuellinEngine.TextMesh::get_font()", Font * (TextMesh*))(this));
}
void TextMesh::set_font(Ref<Font> value)
{
    SCRIPT_ICALL("QuellinEngine.TextMesh::set_font(QuellinEngine.Font)", void(TextMesh*, Font*))(this, value.get());
}
TextAlignment TextMesh::get_alignment()
{
    return SCRIPT_ICALL("QuellinEngine.TextMesh::get_alignment()", TextAlignment(TextMesh*))(this);
}
void TextMesh::set_alignment(TextAlignment value)
{
    SCRIPT_ICALL("QuellinEngine.TextMesh::set_alignment(QuellinEngine.TextAlignment)", void(TextMesh*, TextAlignment))
    (this, value);
}
void TextMesh::set_anchor(TextAnchor value)
{
    SCRIPT_ICALL("QuellinEngine.TextMesh::set_anchor(QuellinEngine.TextAnchor)", void(TextMesh*, TextAnchor))
    (this, value);
}
void TextMesh::set_characterSize(float value)
{
    SCRIPT_ICALL("QuellinEngine.TextMesh::set_characterSize(System.Single)", void(TextMesh*, float))(this, value);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::TextMesh, "QuellinEngine", SCRIPT_PROPERTY(text), SCRIPT_PROPERTY(font),
               SCRIPT_PROPERTY(alignment), SCRIPT_PROPERTY(anchor), SCRIPT_PROPERTY(characterSize));

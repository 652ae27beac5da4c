#include "ScriptAPI/Font.h"

#include "ScriptAPI/Material.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Threading.h"

namespace QuellinEngine
{
Font::Statics& Font::S()
{
    static Statics statics;
    return statics;
}

Ref<Material> Font::get_material()
{
    return Ref<Material>(SCRIPT_ICALL("QuellinEngine.Font::get_material()", Material * (Font*))(this));
}

bool Font::HasCharacter(char16_t c)
{
    return SCRIPT_ICALL("QuellinEngine.Font::HasCharacter(System.Char)", bool(Font*, char16_t))(this, c);
}

bool Font::get_dynamic()
{
    return SCRIPT_ICALL("QuellinEngine.Font::get_dynamic()", bool(Font*))(this);
}

int32_t Font::get_fontSize()
{
    return SCRIPT_ICALL("QuellinEngine.Font::get_fontSize()", int32_t(Font*))(this);
}

void Font::add_textureRebuilt(Ref<TextureRebuilt> handler)
{
    Ref<TextureRebuilt>& field = S().textureRebuilt;
    Ref<TextureRebuilt> seen = field;
    for (;;)
    {
        Ref<TextureRebuilt> combined = TextureRebuilt::Combine(seen, handler);
        Ref<TextureRebuilt> previous = System::Threading::Interlocked::CompareExchange(field, combined, seen);
        if (previous.object() == seen.object())
            return;
        seen = previous;
    }
}

void Font::remove_textureRebuilt(Ref<TextureRebuilt> handler)
{
    Ref<TextureRebuilt>& field = S().textureRebuilt;
    Ref<TextureRebuilt> seen = field;
    for (;;)
    {
        Ref<TextureRebuilt> removed = TextureRebuilt::Remove(seen, handler);
        Ref<TextureRebuilt> previous = System::Threading::Interlocked::CompareExchange(field, removed, seen);
        if (previous.object() == seen.object())
            return;
        seen = previous;
    }
}

void Font::InvokeTextureRebuilt_Internal(Ref<Font> font)
{
    Ref<TextureRebuilt> handlers = S().textureRebuilt;
    if (handlers.object() != nullptr)
        handlers->Invoke(font);
    if (font.object() != nullptr && font->m_FontTextureRebuildCallback.object() != nullptr)
        font->m_FontTextureRebuildCallback->Invoke();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Font, "QuellinEngine", SCRIPT_STATIC_FIELD(textureRebuilt),
               SCRIPT_FIELD(m_FontTextureRebuildCallback), SCRIPT_PROPERTY(material), SCRIPT_METHOD(HasCharacter),
               SCRIPT_PROPERTY(dynamic), SCRIPT_PROPERTY(fontSize), SCRIPT_METHOD(add_textureRebuilt),
               SCRIPT_METHOD(remove_textureRebuilt), SCRIPT_METHOD(InvokeTextureRebuilt_Internal));

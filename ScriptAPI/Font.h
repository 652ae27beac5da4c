#pragma once
// QuellinEngine.Font: the script face of a font asset. Its queries are native; the engine tells
// scripts by name (InvokeTextureRebuilt_Internal) after a dynamic font rebuilt its glyph texture,
// and every texture coordinate from before is then stale:
//
//     Font::add_textureRebuilt(scriptrt::Lambda([](Ref<Font> font) { RelayoutLabelsUsing(font); }));
//     if (font->get_dynamic() && font->HasCharacter(u'é')) ...
//
// Subscribing and unsubscribing are lock-free and may come from any thread.
#include <cstdint>

#include "ScriptAPI/Object.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/SystemDelegates.h"

namespace QuellinEngine
{
class Material;

enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};
SCRIPT_ENUM(FontStyle, "QuellinEngine", Normal, Bold, Italic, BoldAndItalic);

// Font.FontTextureRebuildCallback: a font's own callback, without arguments.
SCRIPT_DELEGATE(FontTextureRebuildCallback, "QuellinEngine", void());

class Font : public Object
{
    SCRIPT_CLASS(Font, Object);

public:
    using TextureRebuilt = System::Action1<Ref<Font>>;
    struct Statics
    {
        Ref<TextureRebuilt> textureRebuilt;
    };
    static Statics& S();

    Ref<Material> get_material();
    bool HasCharacter(char16_t c);
    bool get_dynamic();
    int32_t get_fontSize();

    static void add_textureRebuilt(Ref<TextureRebuilt> handler);
    static void remove_textureRebuilt(Ref<TextureRebuilt> handler);
    // The engine's call after the font's texture was rebuilt: the static event first, then the
    // font's own callback.
    static void InvokeTextureRebuilt_Internal(Ref<Font> font);

    Ref<FontTextureRebuildCallback> m_FontTextureRebuildCallback;
};
} // namespace QuellinEngine

#pragma once
// FontAtlasView: lays out a few texts (plain, bold, italic and size tags) with text generators over
// the built-in font and an optional second font, logs what each layout gave (characters, lines,
// extents), and after its camera renders draws each font's glyph texture through the font's own
// material, side by side, on an orthographic camera whose units are the screen's pixels. Render
// scenes use it to show the dynamic glyph textures the layouts filled.
//
//     Scene source: {"script": "Game.FontAtlasView", "fields": {"font": "@asset:fonts/Bold"}}
//     on a camera with "orthographic": true, "orthographic size": 120 (half the screen's height)
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Array.h"

namespace QuellinEngine
{
class Font;
class TextGenerator;
} // namespace QuellinEngine

namespace Game
{
class FontAtlasView : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FontAtlasView, QuellinEngine::CodeBehaviour);

public:
    // The second font (null: the built-in font alone).
    scriptrt::Ref<QuellinEngine::Font> font;
    // The generators, one per (font, text), made on the first update.
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<QuellinEngine::TextGenerator>>> generators;
    scriptrt::Ref<QuellinEngine::Font> builtinFont;
    bool logged;
    // The camera's orthographic size, which the atlases are sized by.
    float pixelsHalfHeight;

    void ctor();
    void Update();
    void OnPostRender();
    void OnDestroy();

private:
    void PopulateAll();
};
} // namespace Game

#include "Game/Toolkit/FontAtlasView.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/TextGenerator.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
namespace
{
using QuellinEngine::TextGenerationSettings;

const char16_t* const kTexts[] = {
    u"The fleet sails at dawn",
    u"<b>Bold</b> orders and <i>italic</i> notes",
    u"<size=40>Large</size> then <size=12>small</size> print",
    u"<b><i>Battle stations</i></b>, all hands",
};
constexpr int kTextCount = int(sizeof(kTexts) / sizeof(kTexts[0]));

TextGenerationSettings SettingsFor(scriptrt::Ref<QuellinEngine::Font> font)
{
    TextGenerationSettings s{};
    s.font = font;
    s.color = QuellinEngine::Color(1, 1, 1, 1);
    s.fontSize = 24;
    s.lineSpacing = 1.0f;
    s.richText = true;
    s.scaleFactor = 1.0f;
    s.textAnchor = QuellinEngine::TextAnchor::UpperLeft;
    s.generationExtents = QuellinEngine::Vector2(300, 200);
    s.pivot = QuellinEngine::Vector2(0.5f, 0.5f);
    return s;
}
} // namespace

void FontAtlasView::PopulateAll()
{
    if (builtinFont == nullptr)
        builtinFont = QuellinEngine::Resources::GetBuiltinResource<QuellinEngine::Font>("Arial.ttf"_s);
    scriptrt::Ref<QuellinEngine::Font> fonts[2] = {builtinFont, font};
    if (generators.object() == nullptr)
    {
        generators = scriptrt::Array<scriptrt::Ref<QuellinEngine::TextGenerator>>::New(2 * kTextCount);
        for (int i = 0; i < 2 * kTextCount; ++i)
            (*generators)[i] = QuellinEngine::TextGenerator::New();
    }
    for (int f = 0; f < 2; ++f)
    {
        if (fonts[f] == nullptr)
            continue;
        for (int t = 0; t < kTextCount; ++t)
        {
            scriptrt::Ref<QuellinEngine::TextGenerator> generator = (*generators)[f * kTextCount + t];
            const scriptrt::Ref<System::String> text = System::String::FromUTF16(kTexts[t]);
            generator->Populate(text, SettingsFor(fonts[f]));
            if (logged)
                continue;
            const QuellinEngine::Rect extents = generator->get_rectExtents();
            QuellinEngine::Debug::Log(System::String::Format(
                "FontAtlasView: {0} text {1}: {2} characters, {3} lines, {4} vertices, extents {5} x {6}"_s,
                fonts[f]->get_name(), t, generator->get_characterCount(), generator->get_lineCount(),
                generator->get_verts()->get_Count(), extents.get_width(), extents.get_height()));
        }
    }
    logged = true;
}

void FontAtlasView::ctor()
{
    pixelsHalfHeight = 120.0f;
}

void FontAtlasView::Update()
{
    // Every frame through the generators' caches: the glyphs stay used, nothing is laid out again.
    PopulateAll();
}

void FontAtlasView::OnPostRender()
{
    scriptrt::Ref<QuellinEngine::Font> fonts[2] = {builtinFont, font};
    for (int f = 0; f < 2; ++f)
    {
        if (fonts[f] == nullptr)
            continue;
        scriptrt::Ref<QuellinEngine::Material> material = fonts[f]->get_material();
        if (material == nullptr || material->get_mainTexture() == nullptr)
            continue;
        // In the camera's units: an orthographic camera of half-height `pixelsHalfHeight` makes
        // them the screen's pixels around its centre (the screen texture draw snaps to whole units).
        const float side = float(int(pixelsHalfHeight * 1.25f));
        const QuellinEngine::Rect where(f == 0 ? -side - 4.0f : 4.0f, -side / 2.0f, side, side);
        QuellinEngine::Graphics::DrawTexture(where, material->get_mainTexture(), QuellinEngine::Rect(0, 0, 1, 1), 0, 0,
                                             0, 0, QuellinEngine::Color(1, 1, 1, 1), material);
    }
}

void FontAtlasView::OnDestroy()
{
    if (generators.object() == nullptr)
        return;
    for (int i = 0; i < generators->get_Length(); ++i)
        (*generators)[i]->Dispose();
}
} // namespace Game

SCRIPT_REFLECT(Game::FontAtlasView, "Game", SCRIPT_FIELD(font), SCRIPT_FIELD(generators), SCRIPT_FIELD(builtinFont),
               SCRIPT_FIELD(logged), SCRIPT_FIELD(pixelsHalfHeight), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(OnPostRender), SCRIPT_METHOD(OnDestroy));

// UI text and images: mesh population of 100 Text labels of 24 characters, each text changed per
// iteration (the label builds its settings, lays the string out with its display generator,
// scales and snaps the vertices and appends them as quads), against TextGenerator.PopulateWithErrors
// on the same strings and settings followed by copying the vertices into a VertexHelper in a plain
// loop; and Image.BuildTiledMesh of a bordered sprite over 60 x 60 tiles, against appending the
// same 3,600 quads with VertexHelper.AppendQuad in a plain loop.
#include <cstdio>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchRects.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Bindings/Tests/TextTestFonts.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/UIVertex.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "ScriptUI/Core/VertexHelper.h"
#include "scriptrt/String.h"

namespace
{
namespace QE = QuellinEngine;
using scriptrt::Ref;

constexpr int kLabels = 100;
constexpr int kTiles = 60;

void Start()
{
    StartUIBenchEngine();
}

Ref<QE::RectTransform> NewRect(const char* name, float w, float h)
{
    Ref<QE::GameObject> object = QE::GameObject::New(System::String::FromUTF8(name));
    Ref<QE::RectTransform> rect = object->AddComponent<QE::RectTransform>();
    if (rect == nullptr)
        rect = object->GetComponent<QE::RectTransform>();
    rect->set_sizeDelta(QE::Vector2(w, h));
    return rect;
}

template<class T>
Ref<T> Wrapper(::Object* native)
{
    return scriptrt::Cast<T>(
        Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(native))));
}

struct TextScene
{
    Ref<QE::Font> font;
    Ref<scriptrt::Array<Ref<QE::UI::Text>>> labels;
    // Two strings of 24 characters per label, swapped each iteration.
    Ref<scriptrt::Array<Ref<System::String>>> strings;
};

TextScene* Texts()
{
    static TextScene* scene = []() -> TextScene* {
        Start();
        const TextTestFont made = MakeTextTestFont("Sans");
        if (made.font == nullptr)
            return nullptr;
        auto* s = new TextScene();
        s->font = Wrapper<QE::Font>(made.font);
        s->labels = scriptrt::Array<Ref<QE::UI::Text>>::New(kLabels);
        s->strings = scriptrt::Array<Ref<System::String>>::New(2 * kLabels);
        for (int i = 0; i < kLabels; ++i)
        {
            Ref<QE::UI::Text> text = NewRect("label", 400, 40)->get_gameObject()->AddComponent<QE::UI::Text>();
            text->set_font(s->font);
            text->set_fontSize(18);
            (*s->labels)[i] = text;
            for (int k = 0; k < 2; ++k)
            {
                char line[32];
                std::snprintf(line, sizeof line, "Ship %03d of the fleet %c", i, k == 0 ? 'A' : 'B');
                (*s->strings)[2 * i + k] = System::String::FromUTF8(line);
            }
        }
        return s;
    }();
    return scene;
}

void BM_TextMeshPopulation(benchmark::State& state)
{
    TextScene* scene = Texts();
    if (scene == nullptr)
    {
        state.SkipWithError("Liberation Sans is not installed");
        return;
    }
    Ref<QE::UI::VertexHelper> vh = QE::UI::VertexHelper::New();
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < kLabels; ++i)
        {
            Ref<QE::UI::Text> text = (*scene->labels)[i];
            text->set_text((*scene->strings)[2 * i + (frame & 1)]);
            text->OnPopulateMesh(vh);
        }
    }
    if (vh->get_vertexCount() == 0)
        state.SkipWithError("the labels drew nothing");
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_TextMeshPopulation)->UseRealTime();

void BM_PlainGeneratorAndCopy(benchmark::State& state)
{
    TextScene* scene = Texts();
    if (scene == nullptr)
    {
        state.SkipWithError("Liberation Sans is not installed");
        return;
    }
    Ref<QE::UI::VertexHelper> vh = QE::UI::VertexHelper::New();
    Ref<QE::TextGenerator> generator = QE::TextGenerator::New();
    Ref<scriptrt::Array<QE::UIVertex>> quad = scriptrt::Array<QE::UIVertex>::New(4);
    const QE::TextGenerationSettings settings = (*scene->labels)[0]->BuildLayoutSettings(QE::Vector2(400, 40));
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < kLabels; ++i)
        {
            generator->PopulateWithErrors((*scene->strings)[2 * i + (frame & 1)], settings, nullptr);
            Ref<System::Collections::Generic::List<QE::UIVertex>> verts = generator->get_verts();
            vh->Reset();
            for (int32_t v = 0; v + 4 <= verts->get_Count() - 4; v += 4)
            {
                for (int k = 0; k < 4; ++k)
                    (*quad)[k] = (*verts)[v + k];
                vh->AppendQuad(quad);
            }
        }
    }
    if (vh->get_vertexCount() == 0)
        state.SkipWithError("the generator drew nothing");
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_PlainGeneratorAndCopy)->UseRealTime();

// A 12-pixel sprite with 1-pixel borders (10-unit tiles) over a centre of 60 x 60 tiles.
Ref<QE::UI::Image> TiledImage()
{
    static Ref<QE::UI::Image>* image = [] {
        Start();
        Ref<QE::Texture2D> texture = QE::Texture2D::New(12, 12);
        SpriteCreationSettings settings;
        settings.rect = Rectf(0, 0, 12, 12);
        settings.meshType = kSpriteMeshFullRect;
        settings.border = Vector4f(1, 1, 1, 1);
        ::Sprite* sprite = CreateSprite(*static_cast<::Texture2D*>(texture->GetCachedPtr()), settings, "tile");
        auto* made = new Ref<QE::UI::Image>(
            NewRect("tiled", 10 * kTiles + 2, 10 * kTiles + 2)->get_gameObject()->AddComponent<QE::UI::Image>());
        (*made)->set_sprite(Wrapper<QE::Sprite>(sprite));
        (*made)->set_type(QE::UI::ImageType::Tiled);
        return made;
    }();
    return *image;
}

void BM_BuildTiledMesh(benchmark::State& state)
{
    Ref<QE::UI::Image> image = TiledImage();
    Ref<QE::UI::VertexHelper> vh = QE::UI::VertexHelper::New();
    for (auto _ : state)
        image->BuildTiledMesh(vh);
    if (vh->get_vertexCount() < 4 * kTiles * kTiles)
        state.SkipWithError("fewer tiles than asked for");
    state.SetItemsProcessed(state.iterations() * kTiles * kTiles);
}
BENCHMARK(BM_BuildTiledMesh)->UseRealTime();

void BM_PlainAppendQuads(benchmark::State& state)
{
    Ref<QE::UI::VertexHelper> vh = QE::UI::VertexHelper::New();
    Ref<scriptrt::Array<QE::UIVertex>> quad = scriptrt::Array<QE::UIVertex>::New(4);
    for (int k = 0; k < 4; ++k)
        (*quad)[k].color = QE::Color32(255, 255, 255, 255);
    for (auto _ : state)
    {
        vh->Reset();
        for (int j = 0; j < kTiles; ++j)
            for (int i = 0; i < kTiles; ++i)
            {
                const float x = float(i) * 10, y = float(j) * 10;
                (*quad)[0].position = QE::Vector3(x, y, 0);
                (*quad)[1].position = QE::Vector3(x, y + 10, 0);
                (*quad)[2].position = QE::Vector3(x + 10, y + 10, 0);
                (*quad)[3].position = QE::Vector3(x + 10, y, 0);
                (*quad)[0].uv0 = QE::Vector2(0.1f, 0.1f);
                (*quad)[1].uv0 = QE::Vector2(0.1f, 0.9f);
                (*quad)[2].uv0 = QE::Vector2(0.9f, 0.9f);
                (*quad)[3].uv0 = QE::Vector2(0.9f, 0.1f);
                vh->AppendQuad(quad);
            }
    }
    state.SetItemsProcessed(state.iterations() * kTiles * kTiles);
}
BENCHMARK(BM_PlainAppendQuads)->UseRealTime();
} // namespace

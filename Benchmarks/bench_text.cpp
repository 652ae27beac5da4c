// Text layout: TextGenerator::Populate_Internal of 10,000 characters of mixed text (two size tags,
// wrapping at 400) with every glyph already cached, against FreeType's own loop over the same
// characters (the character's glyph index, an unhinted glyph load, the slot's bearings and advance)
// writing the same four UIVertex and six indices per character with the same wrapping. Items are
// characters.
// Glyph caching: Font::CacheGlyphsForText of 300 new glyphs (100 characters at three sizes) into an
// emptied texture on the OpenGL ES device, against FreeType loading and rendering the same glyphs
// and one UploadTextureSubData2D per bitmap into a texture of that size. Items are glyphs.
// GUI texts: a GUI layer drawing 200 pixel-correct GUI texts of 20 characters into a 320 x 240
// back buffer on llvmpipe, against a plain loop making the same 200 generator-cache gets and
// drawing the same meshes with the font's material at the same view matrices. Items are texts.
// Text meshes: 200 text meshes whose text changes every round rebuilt, against the same 200 cache
// gets with Mesh::CopyTransformed and the bounds set called directly. Items are text meshes.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"
#include "Kits/SystemShell/UIKit/SystemFonts.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/GUI/GUIElement.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/UnicodeConversion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"

using namespace TextRendering;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;

namespace
{
constexpr int kCharacters = 10000;
constexpr float kWrapWidth = 400.0f;
const int32_t kCacheSizes[3] = {12, 16, 24};

struct TextBench
{
    std::vector<uint8_t> fontFile;
    Font* font = nullptr;
    Texture2D* texture = nullptr;
    BenchGlesDevice gles;
    std::string text;               // UTF-8, with the size tags
    std::vector<char16_t> units;    // the same, as laid out
    std::vector<int32_t> unitSizes; // the size in force at each unit (0 for tag units)
};

TextBench& Bench()
{
    static TextBench bench;
    if (bench.font != nullptr)
        return bench;
    // The engine's classes: text meshes and GUI texts need game objects, renderers and GUI layers.
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    StartBenchEngine(options);
    if (!bench.gles.Start())
    {
        std::fprintf(stderr, "No surfaceless OpenGL ES context; nothing can be measured.\n");
        std::abort();
    }
    const SystemFontInfo sans = FindSystemFont("Liberation Sans", false, false);
    std::ifstream in(sans.path, std::ios::binary);
    bench.fontFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bench.fontFile.empty())
    {
        std::fprintf(stderr, "Liberation Sans is not installed (scripts/install-deps); nothing can be measured.\n");
        std::abort();
    }
    bench.texture = CreateTexture2DObject(kAwakeFromLoadDefault, kMemBaseObject);
    bench.font = static_cast<Font*>(Object::Produce(TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    bench.font->ResetToDefaults();
    FontContents& c = bench.font->GetContents();
    c.m_ConvertCase = kFontConvertCaseDynamic;
    c.m_FontNames = {"Liberation Sans"};
    c.m_FontData.assign(bench.fontFile.data(), bench.fontFile.data() + bench.fontFile.size());
    float lineSpacing = 0;
    MeasureFontFile(bench.fontFile.data(), bench.fontFile.size(), 16, c.m_Ascent, c.m_Descent, lineSpacing);
    bench.font->SetFontSize(16);
    bench.font->SetLineSpacing(lineSpacing);
    bench.font->SetTexture(bench.texture->GetInstanceID());
    bench.font->AwakeAfterLoad(kAwakeFromLoadDefault);

    // Mixed text: sentences with two size tags, until 10,000 units.
    const char* const pieces[] = {"The fleet sails at dawn and ", "<size=24>every captain</size> reads the ",
                                  "<size=12>quiet orders</size> twice; ", "cruisers turn, destroyers screen. "};
    for (size_t i = 0; bench.text.size() < size_t(kCharacters); ++i)
        bench.text += pieces[i % 4];
    bench.text.resize(kCharacters);
    // Cut where no tag is open or cut in two.
    const size_t lastOpen = bench.text.rfind('<');
    if (lastOpen != std::string::npos && bench.text.find('>', lastOpen) == std::string::npos)
        bench.text.resize(lastOpen);
    if (bench.text.rfind("<size") != std::string::npos && bench.text.rfind("<size") > bench.text.rfind("</size>") + 1)
        bench.text.resize(bench.text.rfind("<size"));
    int32_t size = 16;
    for (size_t i = 0; i < bench.text.size();)
    {
        if (bench.text.compare(i, 6, "<size=") == 0)
        {
            const size_t end = bench.text.find('>', i);
            size = std::atoi(bench.text.c_str() + i + 6);
            for (; i <= end; ++i)
                bench.units.push_back(char16_t(bench.text[i])), bench.unitSizes.push_back(0);
            continue;
        }
        if (bench.text.compare(i, 7, "</size>") == 0)
        {
            for (size_t k = 0; k < 7; ++k, ++i)
                bench.units.push_back(char16_t(bench.text[i])), bench.unitSizes.push_back(0);
            size = 16;
            continue;
        }
        bench.units.push_back(char16_t(bench.text[i]));
        bench.unitSizes.push_back(size);
        ++i;
    }
    return bench;
}

TextGenerationParams LayoutParams()
{
    TextGenerationParams params;
    params.fontSize = 16;
    params.extentsWidth = kWrapWidth;
    params.extentsHeight = 100;
    params.verticalOverflow = 1; // every line is kept
    params.anchor = 0;
    return params;
}

void BM_TextGeneratorPopulate(benchmark::State& state)
{
    TextBench& bench = Bench();
    TextGenerator generator;
    uint32_t errors = 0;
    TextGenerator::Populate_Internal(generator, bench.text, bench.font, LayoutParams(), &errors); // glyphs cached
    for (auto _ : state)
    {
        TextGenerator::Populate_Internal(generator, bench.text, bench.font, LayoutParams(), &errors);
        benchmark::DoNotOptimize(generator.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(bench.units.size()));
}
BENCHMARK(BM_TextGeneratorPopulate);

void BM_FreeTypeLayoutLoop(benchmark::State& state)
{
    TextBench& bench = Bench();
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Memory_Face(library, bench.fontFile.data(), FT_Long(bench.fontFile.size()), 0, &face);
    std::vector<UIVertex> vertices(4 * bench.units.size());
    std::vector<uint16_t> indices(6 * bench.units.size());
    for (auto _ : state)
    {
        float x = 0, y = 0;
        int32_t currentSize = -1;
        for (size_t i = 0; i < bench.units.size(); ++i)
        {
            UIVertex* quad = &vertices[4 * i];
            const int32_t size = bench.unitSizes[i];
            if (size == 0)
            {
                for (int k = 0; k < 4; ++k)
                    quad[k].position = Vector3f(x, y, 0);
                continue;
            }
            if (size != currentSize)
            {
                FT_Set_Char_Size(face, 0, size * 64, 72, 72);
                currentSize = size;
            }
            const FT_UInt glyph = FT_Get_Char_Index(face, bench.units[i]);
            FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING);
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            const float advance = std::floor(float(face->glyph->advance.x) / 64.0f + 0.5f);
            if (x + advance > kWrapWidth)
            {
                x = 0;
                y -= float(size) * 1.15f;
            }
            const float left = float(m.horiBearingX) / 64.0f, top = float(m.horiBearingY) / 64.0f;
            const float right = left + float(m.width) / 64.0f, bottom = top - float(m.height) / 64.0f;
            quad[0].position = Vector3f(x + left, y + top, 0);
            quad[1].position = Vector3f(x + right, y + top, 0);
            quad[2].position = Vector3f(x + right, y + bottom, 0);
            quad[3].position = Vector3f(x + left, y + bottom, 0);
            uint16_t* tri = &indices[6 * i];
            const uint16_t base = uint16_t(4 * i);
            tri[0] = uint16_t(base + 1), tri[1] = uint16_t(base + 2), tri[2] = base;
            tri[3] = uint16_t(base + 2), tri[4] = uint16_t(base + 3), tri[5] = base;
            x += advance;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(bench.units.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLayoutLoop);

// 100 characters: the printable ASCII ones and six accented letters.
std::u16string CacheCharacters()
{
    std::u16string text;
    for (char16_t c = 0x21; c <= 0x7E; ++c)
        text.push_back(c);
    for (char16_t c : u"\u00e0\u00e9\u00ee\u00f5\u00fc\u00e7")
        if (c != 0)
            text.push_back(c);
    return text;
}

void BM_FontCacheGlyphsForText(benchmark::State& state)
{
    TextBench& bench = Bench();
    const std::u16string text = CacheCharacters();
    Font& font = *bench.font;
    // Room for all 300 from the start: growth is not what is measured.
    while (font.GetContents().m_TexWidth < 512 || font.GetContents().m_TexHeight < 512)
        font.EnlargeGlyphTexture(24);
    for (auto _ : state)
    {
        state.PauseTiming();
        font.RebuildGlyphTexture();
        state.ResumeTiming();
        for (int32_t size : kCacheSizes)
            font.CacheGlyphsForText(text.data(), int32_t(text.size()), size, 0, nullptr, 1.0f);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()) * 3);
}
BENCHMARK(BM_FontCacheGlyphsForText)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeRenderAndUpload(benchmark::State& state)
{
    TextBench& bench = Bench();
    const std::u16string text = CacheCharacters();
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Memory_Face(library, bench.fontFile.data(), FT_Long(bench.fontFile.size()), 0, &face);
    Texture2D* target = CreateTexture2DObject(kAwakeFromLoadDefault, kMemBaseObject);
    target->InitTexture(512, 512, kTexFormatAlpha8, 0, 1, 1, 0);
    target->Apply(false, true);
    GfxDevice& device = GetGfxDevice();
    for (auto _ : state)
    {
        int32_t x = 0, y = 0, rowHeight = 0;
        for (int32_t size : kCacheSizes)
        {
            FT_Set_Char_Size(face, 0, size * 64, 72, 72);
            for (char16_t c : text)
            {
                FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING);
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                const int32_t w = int32_t(bitmap.width), h = int32_t(bitmap.rows);
                if (x + w + 2 > 512)
                    x = 0, y += rowHeight + 2, rowHeight = 0;
                if (w * h != 0 && y + h <= 512)
                    device.UploadTextureSubData2D(target->GetTextureID(), bitmap.buffer, uint32_t(w * h), 0, x, y, w, h,
                                                  kTexFormatAlpha8, 0);
                x += w + 2;
                rowHeight = std::max(rowHeight, h);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()) * 3);
    Object::Destroy(target);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeRenderAndUpload)->Unit(benchmark::kMicrosecond);

// ---- Text meshes and GUI texts ----------------------------------------------------------------

constexpr int kTexts = 200;
constexpr int32_t kScreenWidth = 320, kScreenHeight = 240;

// A frame clock the benchmarks advance once a round, so the generator cache collects the entries
// of texts no longer shown the way it does in the player.
struct RoundClock : GameClock
{
    double GetFixedTime() const override { return 0; }
    double GetFrameTime() const override { return 0; }
    double GetCurTime() const override { return 0; }
    int32_t GetFrameCount() const override { return frame; }
    int32_t frame = 1;
};

struct ComponentBench
{
    RoundClock clock;
    Material* material = nullptr;
    std::vector<GUIText*> guiTexts;
    std::vector<std::u16string> guiUnits;
    std::vector<Vector2f> guiPositions; // pixels, before rounding
    std::vector<TextMesh*> textMeshes;
    std::vector<Mesh*> plainMeshes;
};

std::u16string Units(const std::string& text)
{
    std::u16string units(text.size() + 1, u'\0');
    int32_t count = 0;
    ConvertUTF8ToUTF16(text.data(), int32_t(text.size()), units.data(), &count);
    units.resize(size_t(count));
    return units;
}

// 20 characters, distinct per text and round.
std::string LabelText(int index, int round)
{
    char text[32];
    std::snprintf(text, sizeof(text), "Ship %03d round %05d", index % 1000, round % 100000);
    return text;
}

ComponentBench& Components()
{
    static ComponentBench* s_Bench = nullptr;
    if (s_Bench != nullptr)
        return *s_Bench;
    TextBench& text = Bench();
    s_Bench = new ComponentBench();
    ComponentBench& bench = *s_Bench;
    SetGameClock(&bench.clock);
    text.gles.UseOffscreenBackBuffer(kScreenWidth, kScreenHeight);

    std::ifstream file(std::string(QUELLIN_CONTENT_SOURCES) + "/shaders/builtin/Font.velmar");
    const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CompiledShader compiled;
    if (!CompileVelmar(source, "Font.velmar", compiled).empty())
    {
        std::fprintf(stderr, "The text shader does not compile; nothing can be measured.\n");
        std::abort();
    }
    Shader* built = MakeShaderAsset(compiled);
    const std::vector<uint8_t> bytes = WriteBytes(*built);
    Object::Destroy(built);
    Shader* shader = NewObject<Shader>();
    ReadBytes(*shader, bytes, false);
    shader->AfterDataRead();
    shader->AwakeAfterLoad(0);
    bench.material = Material::CreateMaterial(shader, 0);
    bench.material->SetTexture(FastPropertyName("_MainTex"), text.texture);
    text.font->SetMaterial(bench.material->GetInstanceID());
    // Every glyph the texts use, cached before anything is measured.
    const std::u16string glyphs = Units("Ship 0123456789 round");
    text.font->CacheGlyphsForText(glyphs.data(), int32_t(glyphs.size()), 0, 0, nullptr, 1.0f);

    for (int i = 0; i < kTexts; ++i)
    {
        GameObject* go = CreateGameObjectWithTransform("Label");
        const Vector3f position(0.05f + 0.3f * float(i % 3), 0.05f + 0.9f * float(i / 3) / float(kTexts / 3), 0.0f);
        static_cast<Transform*>(go->GetTransformComponent())->SetLocalPosition(position);
        auto* element = static_cast<GUIText*>(AddComponentChecked(*go, 132, nullptr, nullptr));
        element->SetFont(text.font->GetInstanceID());
        element->SetText(LabelText(i, 0).c_str());
        bench.guiTexts.push_back(element);
        bench.guiUnits.push_back(Units(LabelText(i, 0)));
        bench.guiPositions.push_back(Vector2f(position.x * kScreenWidth, position.y * kScreenHeight));

        GameObject* sign = CreateGameObjectWithTransform("Sign");
        auto* mesh = static_cast<TextMesh*>(AddComponentChecked(*sign, 102, nullptr, nullptr));
        mesh->SetFont(text.font->GetInstanceID());
        mesh->SetAnchor(4);
        mesh->SetAlignment(1);
        bench.textMeshes.push_back(mesh);
        bench.plainMeshes.push_back(NewMesh());
    }
    ApplyGUIElementChanges();
    return bench;
}

void NextRound(ComponentBench& bench)
{
    ++bench.clock.frame;
    TextMeshGeneratorCache::CollectIdle();
}

void BM_GUILayerDrawsGUITexts(benchmark::State& state)
{
    ComponentBench& bench = Components();
    TextBench& text = Bench();
    GlobalShaderState& shaderState = *GetGlobalShaderState();
    for (auto _ : state)
    {
        GUILayer::RenderGUILayer(~0u, shaderState, Rectf(0, 0, float(kScreenWidth), float(kScreenHeight)));
        text.gles.device->GetApi().gl.glFinish();
        NextRound(bench);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_GUILayerDrawsGUITexts)->Unit(benchmark::kMicrosecond);

void BM_PlainGUITextLoop(benchmark::State& state)
{
    ComponentBench& bench = Components();
    TextBench& text = Bench();
    GlobalShaderState& shaderState = *GetGlobalShaderState();
    GfxDevice& device = GetGfxDevice();
    Material& material = *bench.material;
    const MeshDrawPassState pass = {kTextVertexChannels};
    for (auto _ : state)
    {
        SavedDeviceMatrices saved(device);
        LoadPixelMatrix(Rectf(0, 0, float(kScreenWidth), float(kScreenHeight)), device, true);
        device.SetWorldMatrix(Matrix4x4f::identity);
        for (int i = 0; i < kTexts; ++i)
        {
            const std::u16string& units = bench.guiUnits[size_t(i)];
            TextMeshGenerator* entry =
                TextMeshGeneratorCache::Get(units.data(), int32_t(units.size()), text.font, 0, 0, true, true,
                                            ColorRGBA32(255, 255, 255, 255), 0, 0.0f, 4.0f, 1.0f, 1.0f, 0);
            const Rectf& bounds = entry->GetBounds();
            const Vector2f offset =
                TextMeshGeneratorCache::GetTextOffset(*entry, Rectf(0, 0, -bounds.width, 2 * bounds.height));
            const Vector2f& p = bench.guiPositions[size_t(i)];
            Matrix4x4f view, flip, shift, placed;
            view.SetTranslate(Vector3f(std::floor(p.x + 0.5f), std::floor(p.y + 0.5f), 0));
            flip.SetScale(Vector3f(1, -1, 1));
            shift.SetTranslate(Vector3f(offset.x, -offset.y, 0));
            MultiplyMatrices4x4(view, flip, placed);
            MultiplyMatrices4x4(placed, shift, view);
            device.SetViewMatrix(view);
            if (material.SetPass(0, shaderState, 0) != nullptr)
                DrawMesh(pass, *entry->GetMesh(), 0);
        }
        text.gles.device->GetApi().gl.glFinish();
        NextRound(bench);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_PlainGUITextLoop)->Unit(benchmark::kMicrosecond);

void BM_TextMeshRebuilds(benchmark::State& state)
{
    ComponentBench& bench = Components();
    int round = 1;
    std::vector<EngineString> texts(kTexts);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kTexts; ++i)
            texts[size_t(i)] = LabelText(i, round).c_str();
        state.ResumeTiming();
        for (int i = 0; i < kTexts; ++i)
            bench.textMeshes[size_t(i)]->SetText(texts[size_t(i)]);
        NextRound(bench);
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_TextMeshRebuilds)->Unit(benchmark::kMicrosecond);

void BM_PlainTextMeshLoop(benchmark::State& state)
{
    ComponentBench& bench = Components();
    TextBench& text = Bench();
    int round = 1;
    std::vector<std::u16string> texts(kTexts);
    const float c = text.font->GetContents().m_PixelScale;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kTexts; ++i)
            texts[size_t(i)] = Units(LabelText(i, round));
        state.ResumeTiming();
        for (int i = 0; i < kTexts; ++i)
        {
            const std::u16string& units = texts[size_t(i)];
            TextMeshGenerator* entry =
                TextMeshGeneratorCache::Get(units.data(), int32_t(units.size()), text.font, 4, 1, true, false,
                                            ColorRGBA32(255, 255, 255, 255), 0, 0.0f, 4.0f, 1.0f, 1.0f, 0);
            const Rectf& bounds = entry->GetBounds();
            const Vector2f offset =
                TextMeshGeneratorCache::GetTextOffset(*entry, Rectf(0, 0, -bounds.width, 2 * bounds.height));
            Matrix4x4f translation, scale, matrix;
            translation.SetTranslate(Vector3f((offset.x + bounds.width / 2) * c, offset.y * c, 0));
            scale.SetScale(Vector3f(c, -c, c));
            MultiplyMatrices4x4(translation, scale, matrix);
            Mesh& mesh = *bench.plainMeshes[size_t(i)];
            mesh.CopyTransformed(*entry->GetMesh(), matrix);
            AABB box;
            TransformAABB(entry->GetMesh()->GetBounds(), matrix, box);
            mesh.SetBounds(box);
        }
        NextRound(bench);
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_PlainTextMeshLoop)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

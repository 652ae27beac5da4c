// Text layout: TextGenerator::Populate_Internal of 10,000 characters of mixed text (two size tags,
// wrapping at 400) with every glyph already cached, against FreeType's own loop over the same
// characters (the character's glyph index, an unhinted glyph load, the slot's bearings and advance)
// writing the same four UIVertex and six indices per character with the same wrapping. Items are
// characters.
// Glyph caching: Font::CacheGlyphsForText of 300 new glyphs (100 characters at three sizes) into an
// emptied texture on the OpenGL ES device, against FreeType loading and rendering the same glyphs
// and one UploadTextureSubData2D per bitmap into a texture of that size. Items are glyphs.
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
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

using namespace TextRendering;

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
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.classRegistrations = {&RegisterClass_EditorExtension, &RegisterClass_NamedObject, &RegisterClass_Texture,
                                  &RegisterClass_Texture2D,       &RegisterClass_Mesh,        &RegisterClass_Font};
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
} // namespace

BENCHMARK_MAIN();

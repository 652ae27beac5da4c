// Fractal noise and the noise tool: the octaves and their weights, the preview's sample steps, the
// 16-bit export's bytes, and the export loaded back as a height image before a run; and the loading
// itself: files read once, wrong sizes and missing files dropped with the sources that named them.
#include <cmath>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Game/TerrainGenerator/Tests/SampleFixture.h"
#include "ScriptAPI/Mathf.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/IO.h"

namespace TerrainGeneratorTests
{
namespace
{
using QuellinEngine::Mathf;

TEST_F(TerrainGenerator, FractalNoiseAddsCentredOctavesWithGrowingDivisors)
{
    Sample s = NewSample(*this, 0);
    s.layer->noiseScale = 2;
    s.layer->randomOffset = Vector2(1, 3);
    const float x = 3, z = 4, scale = 4;
    const float sc = 2 * scale;
    const float px = sc * (1 + 0.5f + 50) + x, pz = sc * (3 + 0.25f + 50) + z;
    auto octave = [&](float t) { return (Mathf::PerlinNoise(px / (sc / t), pz / (sc / t)) - 0.5f) / t; };
    const float base = Mathf::PerlinNoise(px / sc, pz / sc);
    struct Case
    {
        float octaves, lacunarity, expected;
    };
    const Case cases[] = {
        {1, 2, base},
        {0, 2, base},
        {3, 2, base + octave(2) + octave(4)},
        {3, 3, base + octave(2) + octave(6)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(s.g->FractalNoise(x, z, 0.5f, 0.25f, scale, c.octaves, c.lacunarity), c.expected)
            << c.octaves << " " << c.lacunarity;
}

TEST_F(TerrainGenerator, AZeroNoiseScaleGivesTheUnscaledNoise)
{
    Sample s = NewSample(*this, 0);
    const float x = 3, z = 4;
    s.layer->noiseScale = 1;
    s.layer->randomOffset = Vector2(1, 3);
    const float unscaled = s.g->FractalNoise(x, z, 0, 0, 1, 3, 2);
    ASSERT_TRUE(std::isfinite(unscaled));
    // The layer's scale or the caller's at zero (or both): no division by it, the noise at scale 1.
    struct Case
    {
        float layerScale, scale;
    };
    const Case cases[] = {{2, 0}, {0, 4}, {0, 0}};
    for (const Case& c : cases)
    {
        s.layer->noiseScale = c.layerScale;
        const float n = s.g->FractalNoise(x, z, 0, 0, c.scale, 3, 2);
        EXPECT_TRUE(std::isfinite(n)) << c.layerScale << " x " << c.scale;
        EXPECT_FLOAT_EQ(n, unscaled) << c.layerScale << " x " << c.scale;
    }
}

// The preview's and export's noise at (u, v) with the tool's settings.
float ToolNoise(Ref<NoiseSettings> n, float a, float b)
{
    const float f = n->scale;
    float v = Mathf::PerlinNoise(a / f, b / f);
    float w = 2;
    for (int32_t i = 1; i < n->octaves; ++i, w *= 2)
        v += (Mathf::PerlinNoise(a / (f / w), b / (f / w)) - 0.5f) / w;
    return v;
}

TEST_F(TerrainGenerator, TheNoisePreviewSamplesEveryOrEverySecondPosition)
{
    for (int32_t samples : {8, 16})
    {
        Ref<Generator> g = NewGenerator();
        Ref<NoiseSettings> n = g->noiseTool->settings;
        n->scale = 5;
        n->octaves = 2;
        n->offset = Vector2(0.5f, -1);
        g->noiseTool->previewTexture = Texture2D::New(8, 8);
        g->RenderNoisePreview(8, samples, 0, false);
        const int32_t m = samples / 8;
        const float o = float(-(samples / 2));
        for (int32_t row : {0, 3, 7})
            for (int32_t column : {0, 5, 7})
            {
                const float a = o + float(column * m) + 5 * (0.5f + 5000);
                const float b = o + float(row * m) + 5 * (-1 + 5000);
                const Color c = g->noiseTool->previewTexture->GetPixel(column, row);
                EXPECT_NEAR(c.r, Mathf::Clamp01(ToolNoise(n, a, b)), 0.5f / 255)
                    << samples << " " << row << " " << column;
                EXPECT_EQ(c.a, 0);
            }
    }
    // With the export flag the export texture is resized to the preview's size first.
    Ref<Generator> g = NewGenerator();
    g->noiseTool->exportTexture = Texture2D::New(2, 2);
    g->RenderNoisePreview(4, 4, 0, true);
    EXPECT_EQ(g->noiseTool->exportTexture->get_width(), 4);
}

// The noise tool divides its sample positions by its scale too: at zero the preview and the export
// show the unscaled noise, and a preview of no pixels draws nothing.
TEST_F(TerrainGenerator, TheNoiseToolAtAZeroScaleShowsTheUnscaledNoise)
{
    const auto draw = [this](float scale) {
        Ref<Generator> g = NewGenerator();
        g->noiseTool->settings->scale = scale;
        g->noiseTool->settings->octaves = 3;
        g->noiseTool->settings->curve->curve = Line(0, 1);
        g->noiseTool->previewTexture = Texture2D::New(4, 4);
        g->RenderNoisePreview(4, 4, 0, false);
        g->RenderNoisePreview(0, 4, 1, true);
        return g;
    };
    Ref<Generator> unscaled = draw(1), zero = draw(0);
    for (int32_t p = 0; p < 16; ++p)
    {
        const Color c = zero->noiseTool->previewTexture->GetPixel(p % 4, p / 4);
        EXPECT_TRUE(std::isfinite(c.r)) << p;
        EXPECT_EQ(c.r, unscaled->noiseTool->previewTexture->GetPixel(p % 4, p / 4).r) << p;
    }
    ASSERT_EQ(zero->noiseTool->rawOutput->data->get_Length(), 32);
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_EQ((*zero->noiseTool->rawOutput->data)[i], (*unscaled->noiseTool->rawOutput->data)[i]) << i;

    Ref<Generator> none = NewGenerator();
    none->noiseTool->previewTexture = Texture2D::New(2, 2);
    none->noiseTool->previewTexture->SetPixel(0, 0, Color(1, 0, 0, 1));
    none->RenderNoisePreview(0, 4, 0, false);
    EXPECT_EQ(none->noiseTool->previewTexture->GetPixel(0, 0), Color(1, 0, 0, 1));
}

TEST_F(TerrainGenerator, TheNoiseExportWritesClampedSamplesInItsByteOrder)
{
    struct Case
    {
        const char* name;
        int32_t order;
        float curveValue;
        uint8_t bytes[2];
    };
    const Case cases[] = {
        {"at or above 1", 0, 1.5f, {0xFF, 0xFF}},
        {"below 0", 1, -0.5f, {0, 0}},
        {"another order", 2, 0.5f, {0, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<Generator> g = NewGenerator();
        g->noiseTool->settings->curve->curve = Line(c.curveValue, c.curveValue);
        g->noiseTool->rawOutput->byteOrder = c.order;
        g->RenderNoisePreview(0, 2, 1, true);
        Ref<Array<uint8_t>> data = g->noiseTool->rawOutput->data;
        ASSERT_EQ(data->get_Length(), 8) << c.name;
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ((*data)[i], c.bytes[i % 2]) << c.name << " byte " << i;
    }
    // Without the export flag, or in another mode, nothing is written.
    Ref<Generator> g = NewGenerator();
    g->RenderNoisePreview(0, 2, 1, false);
    g->RenderNoisePreview(0, 2, 3, true);
    EXPECT_FALSE(g->noiseTool->rawOutput->data);
}

std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            (std::string("quellin-noise-") + std::to_string(::getpid()) + "-" + name))
        .string();
}

void WriteFile(const std::string& path, Ref<Array<uint8_t>> bytes)
{
    System::IO::File::WriteAllBytes(System::String::FromUTF8(path), bytes);
}

// A heights layer whose filter reads height image `index` of the generator's list.
Ref<TerrainFilter> HeightImageFilter(Sample& s, std::initializer_list<int32_t> indices)
{
    s.filter->sourceKind = 9;
    s.filter->heightImage = HeightImageInput::New();
    s.filter->heightImage->imageIndices->Clear();
    for (int32_t i : indices)
        s.filter->heightImage->imageIndices->Add(i);
    s.filter->heightImage->fixedImage = true;
    s.filter->heightImage->rowsBottomUp = true;
    return s.filter;
}

Ref<FilePathRecord> FileRecord(const std::string& path, float side, int32_t order = 0)
{
    Ref<FilePathRecord> r = FilePathRecord::New();
    r->path = System::String::FromUTF8(path);
    r->name = System::String::FromUTF8("exported");
    r->width = side;
    r->height = side;
    r->byteOrder = order;
    return r;
}

TEST_F(TerrainGenerator, AnExportedNoiseLoadsBackAsAHeightImage)
{
    for (int32_t order : {0, 1})
    {
        Sample s = NewSample(*this, 0);
        Ref<NoiseTool> tool = s.g->noiseTool;
        tool->settings->scale = 40;
        tool->settings->curve->curve = Line(0, 1);
        tool->rawOutput->byteOrder = order;
        s.g->RenderNoisePreview(0, 257, 1, true);
        Ref<Array<uint8_t>> data = tool->rawOutput->data;
        ASSERT_EQ(data->get_Length(), 257 * 257 * 2);
        const std::string path = TempPath(order == 0 ? "low-first.raw" : "high-first.raw");
        WriteFile(path, data);
        s.g->heightImages->Add(FileRecord(path, 257, order));
        HeightImageFilter(s, {0});
        s.g->LoadHeightImages();
        std::filesystem::remove(path);
        ASSERT_EQ(s.g->heightImages->get_Count(), 1);
        EXPECT_TRUE(s.g->heightImages->get_Item(0)->loaded);
        Ref<HeightImageInput> source = s.filter->heightImage;
        for (int32_t p : {0, 1, 100, 256})
            for (int32_t q : {0, 7, 200, 256})
            {
                // Sample (p, q) of the export is pixel (x = q, z = p) of the image.
                s.g->SampleHeightImage(source, float(q), float(p));
                const float n = ToolNoise(tool->settings, float(p) + 1000000.0f, float(q) + 1000000.0f);
                const float shaped = tool->settings->curve->curve->Evaluate(n);
                const int32_t v = int32_t(Mathf::Clamp(shaped * 65535.0f, 0.0f, 65535.0f));
                EXPECT_EQ(source->result, float(v) / 65535.0f) << order << " " << p << " " << q;
            }
    }
}

TEST_F(TerrainGenerator, LoadingDropsWrongSizesAndMissingFilesWithTheirSources)
{
    const std::string shortPath = TempPath("short.raw");
    WriteFile(shortPath, Array<uint8_t>::New(132097));
    struct Case
    {
        const char* name;
        bool exists;
        bool alreadyLoaded;
    };
    for (const Case& c :
         {Case{"wrong size", true, false}, Case{"missing", false, false}, Case{"already loaded", false, true}})
    {
        Sample s = NewSample(*this, 0);
        Ref<FilePathRecord> record = FileRecord(c.exists ? shortPath : TempPath("nowhere.raw"), 257);
        if (c.alreadyLoaded)
        {
            record->loaded = true;
            record->data = Array<uint8_t>::New(4);
        }
        s.g->heightImages->Add(record);
        HeightImageFilter(s, {0})->heightImage->sizeMode = 2;
        s.group->area->placementRect = Rect(0, 0, 512, 256);
        LogRecorder log;
        s.g->LoadHeightImages();
        if (c.alreadyLoaded)
        {
            EXPECT_EQ(s.g->heightImages->get_Count(), 1) << c.name;
            EXPECT_EQ(record->data->get_Length(), 4) << c.name; // not read again
            EXPECT_EQ(s.layer->filterIndices->indices->get_Count(), 1) << c.name;
            EXPECT_EQ(s.filter->heightImage->pixelSize, Vector2(2, 1)) << c.name;
            EXPECT_EQ(log.Count(""), 0u) << c.name;
            continue;
        }
        EXPECT_EQ(s.g->heightImages->get_Count(), 0) << c.name;
        EXPECT_EQ(s.layer->filterIndices->indices->get_Count(), 0) << c.name;
        EXPECT_EQ(s.g->filters->get_Count(), 0) << c.name;
        EXPECT_EQ(log.Count(""), c.exists ? 1u : 0u) << c.name;
        if (c.exists)
        {
            EXPECT_EQ(log.Count("132098"), 1u);
            EXPECT_EQ(log.Count("257 x 257 samples;"), 1u);
        }
    }
    std::filesystem::remove(shortPath);
}

TEST_F(TerrainGenerator, LoadingSkipsUnlinkedEntriesAndKeepsSourcesWithImagesLeft)
{
    Sample s = NewSample(*this, 0);
    Ref<FilePathRecord> kept = FileRecord(TempPath("kept.raw"), 2);
    kept->loaded = true;
    s.g->heightImages->Add(kept);
    s.g->heightImages->Add(FileRecord(TempPath("gone.raw"), 2));
    HeightImageFilter(s, {-1, 0, -1, 1});
    s.g->LoadHeightImages();
    Ref<List<int32_t>> left = s.filter->heightImage->imageIndices;
    ASSERT_EQ(left->get_Count(), 1);
    EXPECT_EQ(left->get_Item(0), 0);
    EXPECT_EQ(s.g->heightImages->get_Count(), 1);
    EXPECT_EQ(s.layer->filterIndices->indices->get_Count(), 1);
}

TEST_F(TerrainGenerator, AMaskWhoseOnlyHeightImageIsMissingLeavesItsFilter)
{
    Sample s = NewSample(*this, 0);
    Ref<Generator> owner = NewGenerator();
    s.g->maskResourceOwner = owner;
    s.g->heightImages->Add(FileRecord(TempPath("mask-gone.raw"), 2));
    owner->heightImages->Add(FileRecord(TempPath("mask-gone.raw"), 2));
    Ref<TerrainMask> mask = AddMaskTo(s, 9);
    mask->heightImage = HeightImageInput::New();
    mask->heightImage->imageIndices->set_Item(0, 0);
    s.g->LoadHeightImages();
    EXPECT_EQ(s.filter->maskIndices->indices->get_Count(), 0);
    EXPECT_EQ(s.g->masks->get_Count(), 0);
    EXPECT_EQ(s.g->heightImages->get_Count(), 0);
    EXPECT_EQ(owner->heightImages->get_Count(), 0);
    EXPECT_EQ(s.layer->filterIndices->indices->get_Count(), 1);
}
} // namespace
} // namespace TerrainGeneratorTests

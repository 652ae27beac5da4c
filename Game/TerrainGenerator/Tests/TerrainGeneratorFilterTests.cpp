// Filters at one sample: what each source gives, what the stages make of it, how the blend
// changes the layer's value (heights scale every blend by strength and mask, other kinds only the
// distributed weights) and how the value is shared out among the tile's colour, splat and grass
// weights.
#include <cmath>

#include "Game/TerrainGenerator/Tests/SampleFixture.h"
#include "ScriptAPI/Mathf.h"

namespace TerrainGeneratorTests
{
namespace
{
using QuellinEngine::Mathf;
using QuellinEngine::Random;

struct SourceCase
{
    const char* name;
    int32_t kind;
    void (*setup)(Sample&);
    float expected;
};

TEST_F(TerrainGenerator, FilterSourcesGiveTheirValues)
{
    const SourceCase cases[] = {
        {"height", 0, [](Sample& s) { s.g->sampleHeight = 0.3f; }, 0.3f},
        {"steepness over 90", 1, [](Sample& s) { s.g->sampleSteepness = 45; }, 0.5f},
        {"direction, positive x", 2, [](Sample& s) { s.g->sampleNormal = Vector3(0.6f, 0.8f, 0); }, 0.6f},
        {"direction, negative x", 2, [](Sample& s) { s.g->sampleNormal = Vector3(-0.6f, 0.8f, 0); }, 0.6f},
        {"direction, positive z", 2, [](Sample& s) { s.g->sampleNormal = Vector3(0, 0.6f, 0.8f); }, 0.8f},
        {"image value", 3,
         [](Sample& s) {
             s.filter->image->textures->set_Item(0, Filled(4, 4, Color(0.4f, 0.6f, 0, 1)));
             s.g->gridX = 1;
             s.g->gridZ = 2;
         },
         0.4f},
        {"band, exclusive at its low end", 5,
         [](Sample& s) {
             s.filter->randomMin = 0.2f;
             s.filter->randomMax = 0.8f;
             s.g->sampleRandom = 0.2f;
         },
         0},
        {"band, exclusive at its high end", 5,
         [](Sample& s) {
             s.filter->randomMin = 0.2f;
             s.filter->randomMax = 0.8f;
             s.g->sampleRandom = 0.8f;
         },
         0},
        {"constant", 6, [](Sample& s) { s.filter->constant = 0.7f; }, 0.7f},
        {"current value", 7, [](Sample& s) { s.g->sampleValue = 0.4f; }, 0.4f},
        {"current value with totals", 7,
         [](Sample& s) {
             s.g->sampleValue = 0.4f;
             s.filter->useTotals = true;
             s.g->heightX = 1;
             s.g->heightZ = 2;
             s.g->heightBuffer->at(2, 1) = 0.1f;
         },
         0.5f},
        {"nothing", 8, [](Sample& s) { s.g->sampleValue = 0.4f; }, 0},
        {"beyond the kinds", 12, [](Sample& s) { s.g->sampleValue = 0.4f; }, 0},
        {"map channel over its threshold", 10,
         [](Sample& s) {
             (*s.tile->splatTotals)[1] = 0.6f;
             s.filter->mapChannel = 1;
             s.filter->constant = 0.5f;
         },
         0.6f},
        {"map channel under its threshold", 10,
         [](Sample& s) {
             (*s.tile->splatTotals)[1] = 0.6f;
             s.filter->mapChannel = 1;
             s.filter->constant = 0.7f;
         },
         0},
        {"map texture beyond the tile's", 10,
         [](Sample& s) {
             s.g->generateSplatMap = false;
             s.tile->reflectedArray = Array<Ref<System::Object>>::New(1);
             s.filter->mapTexture = 1;
             s.filter->constant = 5;
         },
         1},
        {"map texture read", 10,
         [](Sample& s) {
             s.g->generateSplatMap = false;
             s.tile->reflectedArray = Array<Ref<System::Object>>::New(2);
             (*s.tile->reflectedArray)[1] = Filled(2, 2, Color(0.2f, 0.4f, 0.6f, 0.8f));
             s.filter->mapTexture = 1;
             s.filter->mapChannel = 6; // the blue channel of the second texture
         },
         0.6f},
        {"procedural sine", -1,
         [](Sample& s) {
             s.filter->sourceFamily = 1;
             s.filter->proceduralKind = 0;
         },
         std::sin(10.0f / 20.0f)},
    };
    for (const SourceCase& c : cases)
    {
        Sample s = NewSample(*this, 0);
        s.filter->sourceKind = c.kind;
        c.setup(s);
        s.g->ApplyFilter(s.filter, 5, 10);
        EXPECT_NEAR(s.g->filterValue, c.expected, 1e-6f) << c.name;
    }
    // Sources without a value still blend: a full-strength mix replaces the value by 0.
    for (int32_t kind : {8, 12})
    {
        Sample s = NewSample(*this, 0);
        s.filter->sourceKind = kind;
        s.filter->blendMode = 2;
        s.g->sampleValue = 0.4f;
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_FLOAT_EQ(s.g->sampleValue, 0) << kind;
    }
}

TEST_F(TerrainGenerator, RandomSourcesDrawFromTheEngineSequence)
{
    Sample s = NewSample(*this, 0);
    Random::set_seed(7);
    const float first = Random::Range(0.0f, 1.0f);
    for (int32_t kind : {4, 5})
    {
        s.filter->sourceKind = kind;
        s.filter->randomMin = 0.2f;
        s.filter->randomMax = 0.8f;
        s.g->sampleRandom = 0.5f;
        Random::set_seed(7);
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_FLOAT_EQ(s.g->filterValue, first) << kind;
    }
}

TEST_F(TerrainGenerator, FilterStagesRemapOffsetAndAddNoise)
{
    const float c = 0.4f;
    struct Case
    {
        const char* name;
        int32_t preset;
        bool flag;
    };
    for (const Case& k : {Case{"offset both ways", 1, false}, Case{"offset upwards", 1, true},
                          Case{"noise around the value", 2, false}, Case{"noise upwards", 2, true}})
    {
        Sample s = NewSample(*this, 0);
        s.filter->sourceKind = 6;
        s.filter->constant = 0.5f;
        Ref<TerrainCurve> stage = TerrainCurve::WithCurve(Line(c, c));
        stage->presetKind = k.preset;
        stage->viewFlag = k.flag;
        stage->viewSize = 16;
        stage->viewSteps = 2;
        s.filter->stages->Add(stage);
        float expected;
        if (k.preset == 1)
        {
            Random::set_seed(3);
            const float u = Random::get_value();
            expected = 0.5f + u * (k.flag ? 0.0f : -c) + (1 - u) * c;
        }
        else
        {
            const float n = s.g->FractalNoise(12.5f, 7.25f, 0, 0, 16, 2, 2);
            expected = 0.5f + (k.flag ? n * c : 2 * n * c - c);
        }
        Random::set_seed(3);
        s.g->ApplyFilter(s.filter, 7.25f, 12.5f);
        EXPECT_NEAR(s.g->filterValue, expected, 1e-6f) << k.name;
        if (k.preset == 1)
        {
            EXPECT_GE(s.g->filterValue, 0.5f - (k.flag ? 0 : c)) << k.name;
            EXPECT_LE(s.g->filterValue, 0.5f + c) << k.name;
        }
    }
    // A remap stage replaces the value; a stage of another kind does nothing.
    Sample s = NewSample(*this, 0);
    s.filter->sourceKind = 6;
    s.filter->constant = 0.25f;
    s.filter->stages->Add(TerrainCurve::WithCurve(Line(0, 2)));
    Ref<TerrainCurve> idle = TerrainCurve::WithCurve(Line(5, 5));
    idle->presetKind = 7;
    s.filter->stages->Add(idle);
    s.g->ApplyFilter(s.filter, 0, 0);
    EXPECT_FLOAT_EQ(s.g->filterValue, 0.5f);
}

struct BlendCase
{
    int32_t mode;
    float constant;
    float heights; // the value a heights layer ends with
    float other;   // the value any other layer ends with
};

TEST_F(TerrainGenerator, BlendsScaleHeightsButNotTheValueOfOtherLayers)
{
    // Start value 0.5, filter strength 0.5, no masks: heights blend w = value × 0.5.
    const BlendCase cases[] = {
        {0, 0.4f, 0.7f, 0.9f},  {1, 0.4f, 0.3f, 0.1f}, {2, 0.4f, 0.45f, 0.4f}, {3, 0.4f, 0.1f, 0.2f},
        {4, 0.4f, 2.5f, 1.25f}, {4, 0, 0.5f, 0.5f},    {5, 0.4f, 0.3f, 0.1f},  {6, 0.4f, 0.7f, 0.9f},
        {7, 0.4f, 0.5f, 0.5f},  {7, 1.6f, 0.8f, 0.5f}, {8, 0.4f, 0.2f, 0.4f},  {8, 1.6f, 0.5f, 0.5f},
        {9, 0.4f, 0.5f, 0.5f},
    };
    for (const BlendCase& c : cases)
        for (int32_t kind : {0, 4})
        {
            Sample s = NewSample(*this, kind);
            s.filter->sourceKind = 6;
            s.filter->constant = c.constant;
            s.filter->strength = 0.5f;
            s.filter->blendMode = c.mode;
            s.g->sampleValue = 0.5f;
            s.g->ApplyFilter(s.filter, 0, 0);
            EXPECT_NEAR(s.g->sampleValue, kind == 0 ? c.heights : c.other, 1e-6f)
                << "mode " << c.mode << " constant " << c.constant << " kind " << kind;
            EXPECT_FLOAT_EQ(s.g->maskValue, 1);
        }
}

TEST_F(TerrainGenerator, HeightMixWithTotalsWritesTheHeightBuffer)
{
    Sample s = NewSample(*this, 0);
    s.filter->sourceKind = 6;
    s.filter->constant = 0.8f;
    s.filter->strength = 0.5f;
    s.filter->blendMode = 2;
    s.filter->useTotals = true;
    s.g->heightX = 3;
    s.g->heightZ = 1;
    s.g->heightBuffer->at(1, 3) = 0.2f;
    s.g->sampleValue = 0.1f;
    s.g->ApplyFilter(s.filter, 0, 0);
    EXPECT_FLOAT_EQ(s.g->heightBuffer->at(1, 3), 0.8f * 0.5f + (0.2f + 0.1f) * 0.5f);
    EXPECT_FLOAT_EQ(s.g->sampleValue, 0.1f);
}

TEST_F(TerrainGenerator, ACarryingFilterHandsOnItsWholeValue)
{
    Sample s = NewSample(*this, 0);
    s.g->AddFilter(1, s.layer->filterIndices);
    Ref<TerrainFilter> next = s.g->filters->get_Item(s.layer->filterIndices->indices->get_Item(1));
    next->stages->Clear();
    s.filter->sourceKind = 6;
    s.filter->constant = 0.3f;
    s.filter->carry = true;
    next->sourceKind = 6;
    next->constant = 0.1f;
    next->blendMode = 2; // mix with full strength: the value becomes the filter's own
    s.g->sampleValue = 0.2f;
    s.g->ApplyFilter(s.filter, 0, 0);
    EXPECT_FLOAT_EQ(s.g->sampleValue, 0.5f);
    EXPECT_FLOAT_EQ(s.g->filterCarry, 0.5f);
    s.g->ApplyFilter(next, 0, 0);
    EXPECT_FLOAT_EQ(s.g->filterValue, 0.6f);
    EXPECT_FLOAT_EQ(s.g->sampleValue, 0.6f);
    EXPECT_FLOAT_EQ(s.g->filterCarry, 0);
}

// A splat layer with one more entry, on `prototype`, whose curves pass the value through (a new
// output's own entries go first).
Ref<SplatOutput> OneSplatEntry(Sample& s, int32_t prototype = 1, bool first = true)
{
    Ref<SplatOutput> out = s.layer->splatOutput;
    if (first)
        out->ClearEntries();
    out->InsertEntry(out->prototypeIndices->get_Count(), prototype, 4);
    out->choice->selectionCurve = Line(0, 1);
    for (int32_t i = 0; i < out->entryCurves->get_Count(); ++i)
        out->entryCurves->get_Item(i)->curve = Line(0, 1);
    return out;
}

struct SplatCase
{
    const char* name;
    int32_t mode;
    bool spread;
    bool useTotals;
    float weights[4];
    float totals[4];
};

TEST_F(TerrainGenerator, SplatWeightsTakeTheDistributedValue)
{
    // Value 0.5, filter strength 0.5, layer strength 1, weights start at 0.2 and totals at 1.
    // Without spread the key weights are (0, 0.5, 0, 0); spread (1, 3, 0, 0) makes them
    // (0.125, 0.375, 0, 0). Contributions are keys × 0.5.
    const SplatCase cases[] = {
        {"add", 0, false, false, {0.2f, 0.45f, 0.2f, 0.2f}, {1, 1, 1, 1}},
        {"subtract", 1, false, false, {0.2f, -0.05f, 0.2f, 0.2f}, {1, 1, 1, 1}},
        {"multiply", 3, false, false, {0.2f * 0, 0.2f * 0.25f, 0, 0}, {1, 1, 1, 1}},
        {"divide skips zero keys", 4, false, false, {0.2f, 0.8f, 0.2f, 0.2f}, {1, 1, 1, 1}},
        {"difference", 5, false, false, {0.2f, 0.05f, 0.2f, 0.2f}, {1, 1, 1, 1}},
        {"average over one filter", 6, false, false, {0.2f, 0.45f, 0.2f, 0.2f}, {1, 1, 1, 1}},
        {"max sets every weight", 7, false, false, {0, 0.25f, 0, 0}, {1, 1, 1, 1}},
        {"min sets every weight", 8, false, false, {0, 0.25f, 0, 0}, {1, 1, 1, 1}},
        {"mix adds", 2, false, false, {0.2f, 0.45f, 0.2f, 0.2f}, {1, 1, 1, 1}},
        {"mix with totals scales them", 2, false, true, {0.2f, 0.45f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"spread add", 0, true, false, {0.2625f, 0.3875f, 0.2f, 0.2f}, {1, 1, 1, 1}},
    };
    for (const SplatCase& c : cases)
    {
        Sample s = NewSample(*this, 2);
        Ref<SplatOutput> out = OneSplatEntry(s);
        if (c.spread)
        {
            Ref<SplatSpread> spread = out->spreads->get_Item(0);
            spread->spread = true;
            spread->weights = List<float>::New();
            for (float w : {1.0f, 3.0f, 0.0f, 0.0f})
                spread->weights->Add(w);
            spread->weightTotal = 4;
        }
        s.filter->sourceKind = 6;
        s.filter->constant = 0.5f;
        s.filter->strength = 0.5f;
        s.filter->blendMode = c.mode;
        s.filter->useTotals = c.useTotals;
        s.g->sampleValue = c.mode == 8 ? 1.0f : 0.0f; // min needs a value above 0.25 to act
        for (int32_t i = 0; i < 4; ++i)
        {
            (*s.tile->splatWeights)[i] = 0.2f;
            (*s.tile->splatTotals)[i] = 1;
        }
        s.g->ApplyFilter(s.filter, 0, 0);
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR((*s.tile->splatWeights)[i], c.weights[i], 1e-6f) << c.name << " weight " << i;
            EXPECT_NEAR((*s.tile->splatTotals)[i], c.totals[i], 1e-6f) << c.name << " total " << i;
        }
    }
}

TEST_F(TerrainGenerator, MaxOnOtherLayersOnlyWritesWeightsWhenTheScaledValueExceeds)
{
    for (float start : {0.1f, 0.3f})
    {
        Sample s = NewSample(*this, 2);
        OneSplatEntry(s);
        s.filter->sourceKind = 6;
        s.filter->constant = 0.5f;
        s.filter->strength = 0.5f;
        s.filter->blendMode = 7;
        s.g->sampleValue = start;
        (*s.tile->splatWeights)[1] = 0.9f;
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_FLOAT_EQ(s.g->sampleValue, start);
        EXPECT_FLOAT_EQ((*s.tile->splatWeights)[1], start < 0.25f ? 0.25f : 0.9f) << start;
    }
}

TEST_F(TerrainGenerator, AColourSourceSplitsItsChannelsAmongFourSplatEntries)
{
    struct Case
    {
        int32_t mode;
        Color color;
        float weights[4];
    };
    // Entries 0 … 3 name prototypes 3, 2, 1, 0; weights start at 0.5; contributions are channel × 0.5.
    const Case cases[] = {
        {0, Color(0.2f, 0.4f, 0.6f, 0.8f), {0.9f, 0.8f, 0.7f, 0.6f}},
        {4, Color(0.4f, 0, 0.8f, 1), {1, 1.25f, 0.5f, 2.5f}}, // the zero channel leaves its weight
        {2, Color(0.2f, 0.4f, 0.6f, 0.8f), {0.9f, 0.8f, 0.7f, 0.6f}},
    };
    for (const Case& c : cases)
    {
        Sample s = NewSample(*this, 2);
        for (int32_t p : {3, 2, 1, 0})
            OneSplatEntry(s, p, p == 3);
        s.filter->sourceKind = 3;
        s.filter->image->colorMode = true;
        s.filter->image->textures->set_Item(0, Filled(2, 2, c.color));
        s.filter->strength = 0.5f;
        s.filter->blendMode = c.mode;
        s.g->sampleValue = 0;
        for (int32_t i = 0; i < 4; ++i)
            (*s.tile->splatWeights)[i] = 0.5f;
        s.g->ApplyFilter(s.filter, 0, 0);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR((*s.tile->splatWeights)[i], c.weights[i], 1e-6f) << "mode " << c.mode << " weight " << i;
    }
}

TEST_F(TerrainGenerator, ColourLayersTakeTheEntryCurvesOrTheImageColour)
{
    struct Case
    {
        const char* name;
        bool image;
        bool tint;
        int32_t mode;
        float weights[3];
        float totals[3];
    };
    // Entry curves give (0.2, 0.4, 0.6); the image is (0.8, 0.6, 0.4); the tint halves red.
    // Filter strength 0.5 and layer strength 1: contributions are colour × 0.5.
    const Case cases[] = {
        {"entry colour, add", false, false, 0, {0.2f, 0.3f, 0.4f}, {0, 0, 0}},
        {"image colour, add", true, false, 0, {0.5f, 0.4f, 0.3f}, {0, 0, 0}},
        {"tinted entry colour", false, true, 0, {0.15f, 0.3f, 0.4f}, {0, 0, 0}},
        {"entry colour, max", false, false, 7, {0.1f, 0.2f, 0.3f}, {0, 0, 0}},
        {"entry colour, mix into totals", false, false, 2, {0.1f, 0.1f, 0.1f}, {0.6f, 0.7f, 0.8f}},
    };
    for (const Case& c : cases)
    {
        Sample s = NewSample(*this, 1);
        s.layer->colorOutput->SetCount(1);
        Ref<ColorRangeSet> entry = s.layer->colorOutput->sets->get_Item(0);
        entry->choice->selectionCurve = Line(0, 1);
        entry->redCurve = Line(0.2f, 0.2f);
        entry->greenCurve = Line(0.4f, 0.4f);
        entry->blueCurve = Line(0.6f, 0.6f);
        s.g->treeTintEnabled = c.tint;
        s.g->treeTint = Color(0.5f, 1, 1, 1);
        if (c.image)
        {
            s.filter->sourceKind = 3;
            s.filter->image->textures->set_Item(0, Filled(2, 2, Color(0.8f, 0.6f, 0.4f, 1)));
        }
        else
        {
            s.filter->sourceKind = 6;
            s.filter->constant = 0.5f;
        }
        s.filter->strength = 0.5f;
        s.filter->blendMode = c.mode;
        for (int32_t i = 0; i < 3; ++i)
        {
            (*s.tile->colorWeights)[i] = 0.1f;
            (*s.tile->colorTotals)[i] = c.mode == 2 ? 1.0f : 0.0f;
        }
        s.g->ApplyFilter(s.filter, 0, 0);
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR((*s.tile->colorWeights)[i], c.weights[i], 1e-6f) << c.name << " channel " << i;
            EXPECT_NEAR((*s.tile->colorTotals)[i], c.totals[i], 1e-6f) << c.name << " total " << i;
        }
    }
}

TEST_F(TerrainGenerator, GrassWeightsTakeTheEntryAmounts)
{
    struct Case
    {
        int32_t mode;
        float weights[4];
    };
    // Entries on prototypes 2 and 0 with curves ×1 and ×0.5 of the value 0.8; mask 1, layer
    // strength 0.5: contributions 0.4 and 0.2. Weights start at 0.3.
    const Case cases[] = {
        {0, {0.5f, 0.3f, 0.7f, 0.3f}},
        {4, {1.5f, 0.3f, 0.75f, 0.3f}},
        {2, {0.3f, 0.3f, 0.3f, 0.3f}}, // mix leaves grass alone
        {8, {0.2f, 0.3f, 0.4f, 0.3f}},
    };
    for (const Case& c : cases)
    {
        Sample s = NewSample(*this, 4);
        Ref<GrassOutput> out = s.layer->grassOutput;
        out->ClearEntries();
        out->InsertEntry(0);
        out->InsertEntry(1);
        out->entries->get_Item(0)->prototypeIndex = 2;
        out->entries->get_Item(1)->prototypeIndex = 0;
        out->choice->selectionCurve = Line(0, 1);
        out->curves->get_Item(0)->curve = Line(0, 1);
        out->curves->get_Item(1)->curve = Line(0, 0.5f);
        s.layer->strength = 0.5f;
        s.filter->sourceKind = 6;
        s.filter->constant = 0.8f;
        s.filter->blendMode = c.mode;
        s.g->sampleValue = 1;
        for (int32_t i = 0; i < 4; ++i)
            (*s.tile->grassWeights)[i] = 0.3f;
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_NEAR(out->entryAmounts->get_Item(0), 0.8f, 1e-6f);
        EXPECT_NEAR(out->entryAmounts->get_Item(1), 0.4f, 1e-6f);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR((*s.tile->grassWeights)[i], c.weights[i], 1e-6f) << "mode " << c.mode << " weight " << i;
    }
}

TEST_F(TerrainGenerator, RayAndSphereSourcesTestTheLayersOfTheirMask)
{
    // A box on layer 9 whose top is at 5.5, under the ray from the sample at x = 0 (cast from
    // x + half a step) along the group's row.
    Ref<GameObject> box = GameObject::CreatePrimitive(QuellinEngine::PrimitiveType::Cube);
    objects.push_back(box);
    box->set_layer(9);
    box->get_transform()->set_position(Vector3(0.5f, 5, 10));
    struct Case
    {
        const char* name;
        int32_t mode;
        int32_t mask;
        float value;
        float strength;
    };
    const Case cases[] = {
        {"ray hit", 1, 1 << 9, 5.5f / 50, 1}, {"ray past other layers", 1, 1 << 4, 0, 0},
        {"sphere hit", 0, 1 << 9, 0, 1},      {"sphere past other layers", 0, 1 << 4, 1, 1},
        {"another mode", 2, 1 << 9, 0, 1},
    };
    for (const Case& c : cases)
    {
        Sample s = NewSample(*this, 0);
        s.tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(64, 50, 64));
        s.tile->size = Vector3(64, 50, 64);
        s.group->row = 10;
        s.filter->sourceKind = 11;
        s.filter->rayMode = c.mode;
        s.filter->rayLayerMask = c.mask;
        s.filter->rayHeight = 20;
        s.filter->rayDistance = 20;
        s.g->sampleHeight = 0;
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_NEAR(s.g->filterValue, c.value, 1e-5f) << c.name;
        EXPECT_FLOAT_EQ(s.g->filterStrength, c.strength) << c.name;
    }
}

TEST_F(TerrainGenerator, AFilterPreviewDrawsTheFilterAloneAsHeights)
{
    Sample s = NewSample(*this, 2);
    s.tile->area->area = Rect(0, 0, 256, 256);
    s.filter->sourceFamily = 1; // sin(x / 20)
    s.filter->strength = 0.5f;
    s.filter->previewTexture = Texture2D::New(128, 128);
    s.g->RenderFilterPreview(s.filter);
    EXPECT_EQ(s.g->currentLayer->kind, 0);
    for (int32_t px : {0, 5, 40, 127})
    {
        const Color c = s.filter->previewTexture->GetPixel(px, 3);
        EXPECT_NEAR(c.r, Mathf::Clamp01(std::sin(float(px * 2) / 20) * 0.5f), 1.0f / 255) << px;
        EXPECT_FLOAT_EQ(c.a, 1);
    }
}
} // namespace
} // namespace TerrainGeneratorTests

// Masks of a filter at one sample: their sources, the five ways they weaken the mask value, the
// count limit, the tree colour of image masks, the one random draw every mask makes, and the
// profile masks that smooth the filter's value along the row.
#include "Game/TerrainGenerator/Tests/SampleFixture.h"

namespace TerrainGeneratorTests
{
namespace
{
using QuellinEngine::Random;

TEST_F(TerrainGenerator, MasksStartFromOneOrFromZeroWhenInverted)
{
    struct Case
    {
        bool withMask;
        bool invert;
        float expected;
    };
    for (const Case& c : {Case{false, false, 1}, Case{false, true, 1}, Case{true, false, 1}, Case{true, true, 0.6f}})
    {
        Sample s = NewSample(*this, 0);
        s.filter->invertMasks = c.invert;
        if (c.withMask)
            AddMaskTo(s, 6, 0)->constant = 0.6f; // max
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_FLOAT_EQ(s.g->maskValue, c.expected) << c.withMask << c.invert;
    }
}

TEST_F(TerrainGenerator, MaskBlendsWeightTheirValueByStrength)
{
    struct Case
    {
        const char* name;
        int32_t blend;
        float strength;
        bool invert;
        float expected;
    };
    // The mask's value is 0.6; inverted masks start from 0, the others from 1.
    const Case cases[] = {
        {"max", 0, 1, true, 0.6f},           {"max, half", 0, 0.5f, true, 0.3f},
        {"max below", 0, 1, false, 1},       {"min", 1, 1, false, 0.6f},
        {"min, half", 1, 0.5f, false, 0.8f}, {"min above", 1, 1, true, 0},
        {"average", 2, 1, true, 0.6f},       {"average, half", 2, 0.5f, true, 0.3f},
        {"add", 3, 1, false, 1.6f},          {"add, half", 3, 0.5f, false, 1.3f},
        {"subtract", 4, 1, false, 0.4f},     {"subtract, half", 4, 0.5f, false, 0.7f},
        {"other", 5, 1, false, 1},
    };
    for (const Case& c : cases)
    {
        Sample s = NewSample(*this, 0);
        s.filter->invertMasks = c.invert;
        AddMaskTo(s, 6, c.blend, c.strength)->constant = 0.6f;
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_NEAR(s.g->maskValue, c.expected, 1e-6f) << c.name;
    }
}

TEST_F(TerrainGenerator, MaskSourcesGiveTheirValues)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        void (*setup)(Sample&, Ref<TerrainMask>);
        float expected;
    };
    const Case cases[] = {
        {"height", 0, [](Sample& s, Ref<TerrainMask>) { s.g->sampleHeight = 0.3f; }, 0.3f},
        {"steepness", 1, [](Sample& s, Ref<TerrainMask>) { s.g->sampleSteepness = 18; }, 0.2f},
        {"direction gives nothing", 2, [](Sample& s, Ref<TerrainMask>) { s.g->sampleNormal = Vector3(1, 0, 0); }, 0},
        {"image value", 3,
         [](Sample&, Ref<TerrainMask> m) { m->image->textures->set_Item(0, Filled(2, 2, Color(0.8f, 0, 0, 1))); },
         0.8f},
        {"band outside", 5,
         [](Sample& s, Ref<TerrainMask> m) {
             m->bandMin = 0.3f;
             m->bandMax = 0.6f;
             s.g->sampleRandom = 0.7f;
         },
         0},
        {"value so far gives nothing", 7, [](Sample& s, Ref<TerrainMask>) { s.g->sampleValue = 0.5f; }, 0},
        {"map texture beyond the tile's", 10,
         [](Sample& s, Ref<TerrainMask> m) {
             s.g->generateSplatMap = false;
             m->mapTexture = 0;
             m->constant = 3;
         },
         1},
        {"map channel under its threshold", 10,
         [](Sample& s, Ref<TerrainMask> m) {
             (*s.tile->splatTotals)[2] = 0.4f;
             m->mapChannel = 2;
             m->constant = 0.5f;
         },
         0},
        {"beyond the kinds", 12, [](Sample&, Ref<TerrainMask>) {}, 0},
    };
    for (const Case& c : cases)
    {
        Sample s = NewSample(*this, 0);
        s.filter->invertMasks = true;
        Ref<TerrainMask> m = AddMaskTo(s, c.kind, 3); // add onto 0: the mask value is the source's
        c.setup(s, m);
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_NEAR(s.g->maskValue, c.expected, 1e-6f) << c.name;
    }
}

TEST_F(TerrainGenerator, TheMaskBandIsInclusiveAndCounts)
{
    for (float r : {0.3f, 0.6f})
    {
        Sample s = NewSample(*this, 0);
        s.filter->invertMasks = true;
        Ref<TerrainMask> m = AddMaskTo(s, 5, 3);
        m->bandMin = 0.3f;
        m->bandMax = 0.6f;
        s.g->sampleRandom = r;
        Random::set_seed(11);
        const float drawn = Random::Range(0.0f, 1.0f);
        Random::set_seed(11);
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_FLOAT_EQ(s.g->maskValue, drawn) << r;
        EXPECT_EQ(m->bandCount, 1) << r;
    }
}

TEST_F(TerrainGenerator, ACountLimitZeroesTheMaskAfterItsPasses)
{
    Sample s = NewSample(*this, 0);
    Ref<TerrainMask> m = AddMaskTo(s, 8, 3);
    m->countLimit = 2;
    const float expected[] = {1, 1, 0, 0};
    for (int32_t pass = 0; pass < 4; ++pass)
    {
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_FLOAT_EQ(s.g->maskValue, expected[pass]) << pass;
    }
    EXPECT_EQ(m->passCount, 2);
}

TEST_F(TerrainGenerator, MaskRayMissesGiveZeroAndSphereMissesOne)
{
    for (int32_t mode : {1, 0, 3})
    {
        Sample s = NewSample(*this, 0);
        s.filter->invertMasks = true;
        Ref<TerrainMask> m = AddMaskTo(s, 11, 3);
        m->rayMode = mode;
        m->rayLayerMask = 1 << 20; // nothing lives on that layer
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_FLOAT_EQ(s.g->maskValue, mode == 0 ? 1.0f : 0.0f) << mode;
    }
}

TEST_F(TerrainGenerator, AnImageMaskOfATreeLayerColoursTheTree)
{
    for (int32_t kind : {3, 0})
    {
        Sample s = NewSample(*this, kind);
        Ref<TerrainMask> m = AddMaskTo(s, 3, 0, 0.5f);
        m->colorTrees = true;
        m->image->textures->set_Item(0, Filled(2, 2, Color(0.8f, 0.4f, 0.2f, 1)));
        m->stages->Add(TerrainCurve::WithCurve(Line(0, 2)));
        Ref<TerrainCurve> offset = TerrainCurve::WithCurve(Line(1, 1));
        offset->presetKind = 1; // not applied to the colour
        m->stages->Add(offset);
        s.g->treeColor = Color(0, 0, 0, 0.25f);
        s.g->ApplyFilter(s.filter, 0, 0);
        const Color expected = kind == 3 ? Color(0.8f, 0.4f, 0.2f, 0.25f) : Color(0, 0, 0, 0.25f);
        EXPECT_NEAR(s.g->treeColor.r, expected.r, 1e-5f) << kind;
        EXPECT_NEAR(s.g->treeColor.g, expected.g, 1e-5f) << kind;
        EXPECT_NEAR(s.g->treeColor.b, expected.b, 1e-5f) << kind;
        EXPECT_FLOAT_EQ(s.g->treeColor.a, 0.25f) << kind;
    }
}

TEST_F(TerrainGenerator, EveryMaskDrawsOneRandomNumber)
{
    Random::set_seed(21);
    float sequence[4];
    for (float& v : sequence)
        v = Random::Range(0.0f, 1.0f);
    for (int32_t count : {0, 1, 2})
    {
        Sample s = NewSample(*this, 0);
        s.filter->sourceKind = 4; // the filter's own draw comes first
        for (int32_t k = 0; k < count; ++k)
            AddMaskTo(s, 6, 3)->constant = 0; // sources that need no random number
        Random::set_seed(21);
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_FLOAT_EQ(s.g->filterValue, sequence[0]) << count;
        EXPECT_FLOAT_EQ(Random::Range(0.0f, 1.0f), sequence[1 + count]) << count;
    }
}

TEST_F(TerrainGenerator, ProfileMasksSmoothAlongTheRowFromItsSecondSample)
{
    for (int32_t mode : {2, 1})
    {
        Sample s = NewSample(*this, 0);
        s.filter->sourceKind = 6;
        s.filter->recordProfile = true;
        s.filter->rowProfile = Array<float>::New(64);
        s.filter->latestValue = Array<float>::New(1);
        Ref<TerrainMask> m = AddMaskTo(s, 6, 0);
        m->profileMode = mode;
        m->constant = 0.5f; // t = 0.5: halfway between the recorded value and this one
        s.tile->heightmapSpacing = Vector2(1, 1);
        // The first sample of the row: nothing recorded near, nothing above in this tile.
        s.filter->constant = 0.2f;
        s.g->ApplyFilter(s.filter, 0, 0);
        EXPECT_FLOAT_EQ(s.g->filterValue, 0.2f) << mode;
        EXPECT_FLOAT_EQ((*s.filter->latestValue)[0], 0.2f);
        EXPECT_FLOAT_EQ(s.filter->profileIndex, 0);
        // The second blends with the first; the term of the row above keeps the value.
        s.filter->constant = 0.6f;
        s.g->ApplyFilter(s.filter, 0, 1);
        EXPECT_NEAR(s.g->filterValue, (0.4f + 0.6f) * 0.5f, 1e-6f) << mode;
        EXPECT_FLOAT_EQ(s.g->maskValue, 1) << mode;
        // Two cells on, the recorded sample is too far to count.
        s.g->ApplyFilter(s.filter, 0, 3);
        EXPECT_FLOAT_EQ(s.g->filterValue, 0.6f) << mode;
    }
}
} // namespace
} // namespace TerrainGeneratorTests

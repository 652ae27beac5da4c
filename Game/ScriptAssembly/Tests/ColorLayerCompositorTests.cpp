// The colour-layer compositor: colour ranges, blend modes, fills from outside a range, and
// processing a tile in one call or in many resumed calls.
#include <vector>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"

namespace
{
using namespace Game::ScriptAssembly;
using ByteVector = std::vector<uint8_t>;

// A compositor over an in-memory block of w x h pixels (one tile, the block equal to it) whose
// pixels come from `fill`; the destination starts as a copy of the source.
template<class F>
Ref<ColorLayerCompositor> OverBlock(int32_t w, int32_t h, F fill)
{
    Ref<ColorLayerCompositor> c = ColorLayerCompositor::New();
    for (Ref<RawTileBlock> block : {c->source, c->destination})
    {
        block->imageWidth = float(w);
        block->imageHeight = float(h);
        block->tileWidth = float(w);
        block->tileHeight = float(h);
        block->UpdateTileCounts();
        block->SetTile(TileCoord::New());
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const Color col = fill(x, y);
            const int64_t at = (int64_t(y) * w + x) * 3;
            (*c->source->buffer)[at] = uint8_t(col.r * 255 + 0.5f);
            (*c->source->buffer)[at + 1] = uint8_t(col.g * 255 + 0.5f);
            (*c->source->buffer)[at + 2] = uint8_t(col.b * 255 + 0.5f);
        }
    c->source->CopyBytes(c->source->buffer, c->destination->buffer);
    c->running = true;
    return c;
}

Ref<GradientRecord> Layer(Color low, Color high, int32_t mode, Color colorLow, Color colorHigh)
{
    Ref<GradientRecord> layer = GradientRecord::New();
    layer->rangeLow = low;
    layer->rangeHigh = high;
    layer->blendMode = mode;
    layer->colorLow = colorLow;
    layer->colorHigh = colorHigh;
    return layer;
}

ByteVector Bytes(Ref<Array<uint8_t>> a)
{
    return std::vector<uint8_t>(a->data(), a->data() + a->get_Length());
}

TEST(ColorLayerCompositor, PlacesColoursInRanges)
{
    Ref<ColorLayerCompositor> c = ColorLayerCompositor::New();
    const Color a(0.2f, 0.4f, 0.6f, 1);
    EXPECT_FLOAT_EQ(c->RangePosition(a, a, a), 1); // equal corners: exactly that colour, t = 1
    EXPECT_FLOAT_EQ(c->RangePosition(Color(0.2f, 0.4f, 0.61f, 1), a, a), -1);
    const Color lo(0, 0, 0, 1), hi(1, 0.5f, 0.5f, 1);
    EXPECT_FLOAT_EQ(c->RangePosition(Color(0.5f, 0.25f, 0.25f, 1), hi, lo), 0.5f); // corners in any order
    EXPECT_FLOAT_EQ(c->RangePosition(Color(0.5f, 0.6f, 0.25f, 1), lo, hi), -1);
    const Color mid = c->RangeColor(0.5f, hi, lo);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.g, 0.25f);
    EXPECT_TRUE(c->InRange(lo, hi, Color(1, 0.5f, 0, 1)));
    EXPECT_FALSE(c->InRange(lo, hi, Color(1, 0.51f, 0, 1)));
    EXPECT_EQ(c->ColorDistance(Color(1, 0, 0, 1), Color(0, 0, 0.5f, 1)), 382);
}

TEST(ColorLayerCompositor, BlendsByMode)
{
    const Color src(0.4f, 0.0f, 0.8f, 1);
    const Color layerColor(0.6f, 0.6f, 0.0f, 1); // zero blue
    struct Case
    {
        int32_t mode;
        Color expected;
    };
    const Case cases[] = {
        {0, Color(1.0f, 0.6f, 0.8f, 1)},   {1, Color(0.0f, 0.0f, 0.8f, 1)},
        {2, Color(0.6f, 0.6f, 0.0f, 1)},   {3, Color(0.24f, 0.0f, 0.0f, 1)},
        {4, Color(0.667f, 0.0f, 0.8f, 1)}, // zero channel kept
        {5, Color(0.2f, 0.6f, 0.8f, 1)},   {6, Color(0.5f, 0.3f, 0.4f, 1)},
        {7, Color(0.6f, 0.6f, 0.8f, 1)}, // brighter source channel kept
        {8, Color(0.4f, 0.0f, 0.0f, 1)},   {11, src},
    };
    for (const Case& k : cases)
    {
        Ref<ColorLayerCompositor> c = OverBlock(1, 1, [&](int32_t, int32_t) { return src; });
        c->layers->Add(Layer(Color(0, 0, 0, 1), Color(1, 1, 1, 1), k.mode, layerColor, layerColor));
        c->Process(false);
        const Color out = c->GetPixel(c->destination, 0, 0);
        EXPECT_NEAR(out.r, k.expected.r, 0.01) << k.mode;
        EXPECT_NEAR(out.g, k.expected.g, 0.01) << k.mode;
        EXPECT_NEAR(out.b, k.expected.b, 0.01) << k.mode;
    }
}

TEST(ColorLayerCompositor, FinishesATileInOneUntimedCall)
{
    Ref<ColorLayerCompositor> c =
        OverBlock(40, 30, [](int32_t x, int32_t y) { return Color(x / 40.0f, y / 30.0f, 0.5f, 1); });
    c->layers->Add(Layer(Color(0, 0, 0, 1), Color(1, 1, 1, 1), 2, Color(1, 1, 1, 1), Color(1, 1, 1, 1)));
    c->Process(false);
    EXPECT_FALSE(c->running);
    for (int32_t y = 0; y < 30; y += 7)
        for (int32_t x = 0; x < 40; x += 9)
            EXPECT_EQ(c->GetPixel(c->destination, x, y), Color(1, 1, 1, 1)) << x << "," << y;
}

float s_Now = 0;
float SteppingClock()
{
    s_Now += 1.0f; // every read passes the whole budget
    return s_Now;
}

struct ClockOverride
{
    ClockOverride() : saved(ColorLayerCompositor::Clock) { ColorLayerCompositor::Clock = &SteppingClock; }
    ~ClockOverride() { ColorLayerCompositor::Clock = saved; }
    float (*saved)();
};

TEST(ColorLayerCompositor, ResumedCallsGiveTheSameBytesAsOneCall)
{
    auto picture = [](int32_t x, int32_t y) { return Color((x * 13 % 17) / 17.0f, (y * 7 % 11) / 11.0f, 0.3f, 1); };
    auto layers = [](Ref<ColorLayerCompositor> c) {
        c->layers->Add(Layer(Color(0, 0, 0, 1), Color(0.5f, 1, 1, 1), 6, Color(1, 0, 0, 1), Color(0, 0, 1, 1)));
        c->layers->Add(
            Layer(Color(0.3f, 0, 0, 1), Color(1, 1, 1, 1), 8, Color(0.2f, 0.2f, 0.2f, 1), Color(0.9f, 0.9f, 0.9f, 1)));
    };
    Ref<ColorLayerCompositor> whole = OverBlock(23, 19, picture);
    layers(whole);
    whole->Process(false);

    Ref<ColorLayerCompositor> sliced = OverBlock(23, 19, picture);
    layers(sliced);
    ClockOverride clock;
    int32_t calls = 0;
    while (sliced->running && calls < 10000)
    {
        sliced->Process(true);
        ++calls;
    }
    // One pixel per call (the clock is over the budget at every read), and a last call that finds
    // the tile done.
    EXPECT_EQ(calls, 23 * 19 + 1);
    EXPECT_EQ(Bytes(sliced->destination->buffer), Bytes(whole->destination->buffer));
}

// Land (green) with a one-pixel dark road and a small label across it: the fill paints both from
// outside.
TEST(ColorLayerCompositor, FillsThinFeaturesFromOutside)
{
    const Color land(0.3f, 0.7f, 0.3f, 1);
    const Color road(0.1f, 0.1f, 0.1f, 1);
    Ref<ColorLayerCompositor> c = OverBlock(
        32, 32, [&](int32_t x, int32_t y) { return y == 16 || (x >= 10 && x < 15 && y >= 5 && y < 8) ? road : land; });
    c->passCount = 1; // no gap probing
    c->layers->Add(Layer(Color(0, 0, 0, 1), Color(0.2f, 0.2f, 0.2f, 1), 9, Color(0, 0, 0, 1), Color(1, 1, 1, 1)));
    c->Process(false);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
        {
            const Color out = c->GetPixel(c->destination, x, y);
            ASSERT_FALSE(c->InRange(Color(0, 0, 0, 1), Color(0.2f, 0.2f, 0.2f, 1), out))
                << x << "," << y << " " << out.r << " " << out.g << " " << out.b;
            ASSERT_GT(out.g, 0.6f) << x << "," << y; // filled with the land around
        }
}

// A search around (8, 8) that finds its one outside pixel at `found`: only a find more than four
// pixels away marks the pixels around it (those at most the mark colour) black.
TEST(ColorLayerCompositor, MarksAroundFarFindsOnly)
{
    struct Case
    {
        int32_t fx, fy;
        bool marks;
    };
    for (const Case& k : {Case{8, 5, false}, Case{5, 5, true}, Case{9, 7, false}})
    {
        const Color inside(0.1f, 0.1f, 0.1f, 1);
        const Color outside(0.9f, 0.9f, 0.9f, 1);
        Ref<ColorLayerCompositor> c =
            OverBlock(17, 17, [&](int32_t x, int32_t y) { return x == k.fx && y == k.fy ? outside : inside; });
        c->passCount = 1;
        c->FillFromOutside(8, 8, true, Color(0, 0, 0, 1), Color(0.2f, 0.2f, 0.2f, 1), Color(0.5f, 0.5f, 0.5f, 1));
        EXPECT_EQ(c->spiralPosition, Vector2(float(k.fx), float(k.fy)));
        int32_t black = 0;
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 17; ++x)
                black += c->GetPixel(c->destination, x, y) == Color(0, 0, 0, 1);
        EXPECT_EQ(black, k.marks ? 8 : 0) << k.fx << "," << k.fy; // the found pixel is brighter
    }
}

TEST(ColorLayerCompositor, AFillOverABlockWhollyInRangeEnds)
{
    const Color road(0.1f, 0.1f, 0.1f, 1);
    Ref<ColorLayerCompositor> c = OverBlock(12, 9, [&](int32_t, int32_t) { return road; });
    c->layers->Add(Layer(Color(0, 0, 0, 1), Color(0.2f, 0.2f, 0.2f, 1), 9, Color(0, 0, 0, 1), Color(1, 1, 1, 1)));
    c->Process(false);
    EXPECT_FALSE(c->running);
    EXPECT_EQ(c->GetPixel(c->destination, 5, 5), c->GetPixel(c->source, 5, 5)); // the source colour stays
}

TEST(ColorLayerCompositor, ClampsAndMirrorsPositionsIntoTheBlock)
{
    Ref<ColorLayerCompositor> c = OverBlock(4, 4, [](int32_t x, int32_t y) { return Color(x / 4.0f, y / 4.0f, 0, 1); });
    EXPECT_EQ(c->GetPixel(c->source, -2, -1), c->GetPixel(c->source, 2, 1));
    EXPECT_EQ(c->GetPixel(c->source, 9, 9), c->GetPixel(c->source, 3, 3));
    c->SetPixel(c->destination, -1, 7, Color(1, 1, 1, 1));
    EXPECT_EQ(c->GetPixel(c->destination, 1, 3), Color(1, 1, 1, 1));
}
} // namespace

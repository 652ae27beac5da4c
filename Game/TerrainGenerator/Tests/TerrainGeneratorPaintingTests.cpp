// Stamp painting (blend modes, colour ranges, counts, entries without a stamp or a candidate) and
// the colour-map preview (matched and unmatched pixels, the sampling step, the index colours).
#include <cmath>

#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"
#include "ScriptAPI/Random.h"

namespace TerrainGeneratorTests
{
namespace
{
// Canvases hold bytes (a machine without a graphics device has no float textures): what a blend
// writes is clamped to 0 .. 1 and rounded to 1/255.
Ref<Texture2D> ByteTexture(int32_t w, int32_t h, Color c)
{
    Ref<Texture2D> t = Texture2D::New(w, h, QuellinEngine::TextureFormat::RGBA32, false);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            t->SetPixel(x, y, c);
    t->Apply();
    return t;
}

// A paint tool on an 8 x 8 canvas of `canvas` with one entry stamping a 4 x 4 sheet of `stamp`,
// unturned and unscaled, `count` times; with `ranged` one range that holds every colour.
Ref<PaintEntry> NewPaint(Ref<Generator> g, Color canvas, Color stamp, int32_t mode, bool ranged, int32_t count = 1)
{
    Ref<PaintTool> tool = g->paintTool;
    tool->canvas = ByteTexture(8, 8, canvas);
    tool->canvasSize = Vector2(8, 8);
    tool->entries->Clear();
    Ref<PaintEntry> e = PaintEntry::New();
    e->stamp = ByteTexture(4, 4, stamp);
    e->blendMode = mode;
    e->rotationMin = e->rotationMax = 0;
    e->count = count;
    if (ranged)
    {
        e->ranges->InsertRange(0, false);
        e->ranges->ranges->get_Item(0)->rangeStart = Color(0, 0, 0, 1);
        e->ranges->ranges->get_Item(0)->rangeEnd = Color(1, 1, 1, 1);
    }
    tool->entries->Add(e);
    return e;
}

// Paints until the tool reports every entry done, at most `limit` steps; the steps taken.
int32_t PaintAll(Ref<Generator> g, int32_t limit = 100)
{
    int32_t steps = 0;
    while (steps < limit && !g->PaintStep())
        ++steps;
    return steps;
}

struct CanvasCount
{
    int32_t unchanged = 0;
    int32_t painted = 0;
    int32_t other = 0;
};

CanvasCount Count(Ref<Texture2D> canvas, Color before, Color painted)
{
    CanvasCount n;
    auto same = [](Color a, Color b) {
        auto eq = [](float x, float y) { return std::fabs(x - std::fmin(std::fmax(y, 0.0f), 1.0f)) < 0.01f; };
        return eq(a.r, b.r) && eq(a.g, b.g) && eq(a.b, b.b) && eq(a.a, b.a);
    };
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            const Color c = canvas->GetPixel(x, y);
            if (same(c, before))
                ++n.unchanged;
            else if (same(c, painted))
                ++n.painted;
            else
                ++n.other;
        }
    return n;
}
} // namespace

using PaintTool = GeneratorFixture;
using ColorMapPreview = GeneratorFixture;

struct BlendCase
{
    int32_t mode;
    Color stamp;
    Color expected; // the painted canvas pixel over (0.5, 0.5, 0.5, 1), before the clamp
};

TEST_F(PaintTool, EachBlendModeMixesTheStampIntoTheCanvas)
{
    const Color d(0.5f, 0.5f, 0.5f, 1);
    const Color s(0.2f, 0.4f, 0.8f, 0.5f);
    const BlendCase cases[] = {
        {0, s, Color(0.7f, 0.9f, 1.3f, 1.5f)},
        {1, s, Color(0.3f, 0.1f, -0.3f, 0.5f)},
        {2, s, s},
        {3, s, Color(0.1f, 0.2f, 0.4f, 0.5f)},
        {4, s, Color(2.5f, 1.25f, 0.625f, 0.5f)},
        {5, s, Color(0.3f, 0.1f, 0.3f, 0.5f)},
        {6, s, Color(0.35f, 0.45f, 0.65f, 0.75f)},
        {7, s, s}, // brighter in blue: painted
        {9, s, s}, // an unknown mode paints the stamp
    };
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Ref<Generator> g = NewGenerator();
        QuellinEngine::Random::set_seed(3);
        NewPaint(g, d, c.stamp, c.mode, true);
        g->paintTool->clearCanvas = false;
        ASSERT_TRUE(g->PrepareCanvas());
        PaintAll(g);
        const CanvasCount n = Count(g->paintTool->canvas, d, c.expected);
        EXPECT_GT(n.painted, 0);
        EXPECT_EQ(n.other, 0);
    }
}

TEST_F(PaintTool, ModeSevenLeavesTheCanvasWhereTheStampIsDarkerInEveryChannel)
{
    Ref<Generator> g = NewGenerator();
    QuellinEngine::Random::set_seed(3);
    NewPaint(g, Color(0.5f, 0.5f, 0.5f, 1), Color(0.2f, 0.2f, 0.2f, 1), 7, true, 5);
    g->paintTool->clearCanvas = false;
    ASSERT_TRUE(g->PrepareCanvas());
    EXPECT_EQ(PaintAll(g), 5) << "five stamps, the sixth step finds the entry done";
    EXPECT_EQ(Count(g->paintTool->canvas, Color(0.5f, 0.5f, 0.5f, 1), Color(0, 0, 0, 0)).unchanged, 64);
}

TEST_F(PaintTool, ModeFourWithAZeroStampChannelDividesByZero)
{
    Ref<Generator> g = NewGenerator();
    QuellinEngine::Random::set_seed(3);
    NewPaint(g, Color(0.2f, 0.2f, 0.2f, 1), Color(0, 0.5f, 0.5f, 1), 4, true);
    g->paintTool->clearCanvas = false;
    ASSERT_TRUE(g->PrepareCanvas());
    PaintAll(g);
    // The infinite red channel is stored full; the others are 0.2 / 0.5.
    const CanvasCount n = Count(g->paintTool->canvas, Color(0.2f, 0.2f, 0.2f, 1), Color(1, 0.4f, 0.4f, 1));
    EXPECT_GT(n.painted, 0);
    EXPECT_EQ(n.other, 0);
}

TEST_F(PaintTool, AnEntryWithoutRangesPaintsNothingButRecordsItsStamps)
{
    Ref<Generator> g = NewGenerator();
    Ref<PaintEntry> e = NewPaint(g, Color(0.3f, 0.3f, 0.3f, 1), Color(1, 1, 1, 1), 2, false, 4);
    ASSERT_TRUE(g->PrepareCanvas());
    EXPECT_EQ(g->paintTool->totalCount, 4);
    EXPECT_FLOAT_EQ(e->cellWidth, 4);
    EXPECT_EQ(Count(g->paintTool->canvas, Color(0, 0, 0, 1), Color(0, 0, 0, 0)).unchanged, 64) << "cleared black";
    EXPECT_EQ(PaintAll(g), 4);
    EXPECT_EQ(e->positions->get_Count(), 4);
    EXPECT_TRUE(e->done);
    EXPECT_EQ(Count(g->paintTool->canvas, Color(0, 0, 0, 1), Color(0, 0, 0, 0)).unchanged, 64);
}

TEST_F(PaintTool, PreparingStopsAtTheFirstEntryWithoutAStamp)
{
    Ref<Generator> g = NewGenerator();
    Ref<PaintEntry> first = NewPaint(g, Color(0, 0, 0, 1), Color(1, 1, 1, 1), 2, true, 3);
    Ref<PaintEntry> second = PaintEntry::New();
    second->stamp = nullptr;
    Ref<PaintEntry> third = PaintEntry::New();
    third->stamp = Texture2D::New(4, 4);
    third->done = true;
    g->paintTool->entries->Add(second);
    g->paintTool->entries->Add(third);
    first->done = true;
    first->positions->Add(Vector2(1, 1));
    EXPECT_FALSE(g->PrepareCanvas());
    EXPECT_FALSE(first->done) << "entries before it are reset";
    EXPECT_EQ(first->positions->get_Count(), 0);
    EXPECT_TRUE(third->done) << "entries after it are not";
    EXPECT_EQ(g->paintTool->totalCount, 3);
}

TEST_F(PaintTool, AStepWithNothingLeftToPaintAnswersAtOnce)
{
    Ref<Generator> g = NewGenerator();
    Ref<PaintEntry> e = NewPaint(g, Color(0, 0, 0, 1), Color(1, 1, 1, 1), 2, true, 3);
    ASSERT_TRUE(g->PrepareCanvas());
    e->done = true;
    EXPECT_TRUE(g->PaintStep());
    EXPECT_FALSE(g->paintTool->current);
    EXPECT_EQ(e->positions->get_Count(), 0);
    e->done = false;
    e->enabled = false;
    EXPECT_TRUE(g->PaintStep()) << "a disabled entry is no candidate either";
    EXPECT_EQ(Count(g->paintTool->canvas, Color(0, 0, 0, 1), Color(0, 0, 0, 0)).unchanged, 64);
}

// A preview source: red on the left half, blue on the right.
Ref<Generator> NewPreview(GeneratorFixture& fixture, int32_t side, Vector2 size)
{
    Ref<Generator> g = fixture.NewGenerator();
    Ref<Texture2D> source = Texture2D::New(side, side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            source->SetPixel(x, y, x < side / 2 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1));
    source->Apply();
    Ref<ColorMapInput> input = g->colorMapInput;
    input->image->textures->Clear();
    input->image->textures->Add(source);
    input->size = size;
    input->ranges->InsertRange(0, false);
    input->ranges->ranges->get_Item(0)->rangeStart = Color(0.9f, 0, 0, 1);
    input->ranges->ranges->get_Item(0)->rangeEnd = Color(1, 0.1f, 0.1f, 1);
    return g;
}

TEST_F(ColorMapPreview, MatchedPixelsKeepTheirColourAndTheRestTurnsBlack)
{
    Ref<Generator> g = NewPreview(*this, 8, Vector2(8, 8));
    g->RenderColorMapPreview(0);
    Ref<Texture2D> preview = g->colorMapInput->image->textures->get_Item(1);
    ASSERT_EQ(preview->get_width(), 8);
    EXPECT_EQ(preview->GetPixel(1, 3), Color(1, 0, 0, 1));
    EXPECT_EQ(preview->GetPixel(6, 3), Color(0, 0, 0, 1));
    // Bit 1 keeps the unmatched pixels; bit 0 recolours the matched ones by their range's index.
    g->RenderColorMapPreview(2);
    EXPECT_EQ(preview->GetPixel(6, 3), Color(0, 0, 1, 1));
    g->colorMapInput->ranges->ranges->get_Item(0)->invert = true;
    g->RenderColorMapPreview(0);
    EXPECT_EQ(preview->GetPixel(1, 3), Color(0, 0, 0, 1)) << "an inverted range matches the rest";
    EXPECT_EQ(preview->GetPixel(6, 3), Color(0, 0, 1, 1));
    g->colorMapInput->ranges->choice->enabled->set_Item(0, false);
    g->RenderColorMapPreview(0);
    EXPECT_EQ(preview->GetPixel(6, 3), Color(0, 0, 0, 1)) << "a disabled range matches nothing";
}

TEST_F(ColorMapPreview, AnExactColourRangeMatchesItsStartColourOnly)
{
    Ref<Generator> g = NewPreview(*this, 8, Vector2(8, 8));
    Ref<ColoredCurve> range = g->colorMapInput->ranges->ranges->get_Item(0);
    range->rangeFlag = true;
    range->rangeStart = Color(0, 0, 1, 1);
    g->RenderColorMapPreview(1);
    Ref<Texture2D> preview = g->colorMapInput->image->textures->get_Item(1);
    EXPECT_EQ(preview->GetPixel(6, 0), Color(1, 0, 0, 1)) << "index 0's colour, red";
    EXPECT_EQ(preview->GetPixel(1, 0), Color(0, 0, 0, 1));
}

TEST_F(ColorMapPreview, TheSourceIsSampledByWholeSteps)
{
    struct Case
    {
        int32_t side;
        int32_t preview;
        int32_t step;
    };
    // 1024 pixels at 512: every second one; a source smaller than the preview: pixel 0 only.
    for (const Case& c : {Case{1024, 512, 2}, Case{4, 8, 0}})
    {
        SCOPED_TRACE(c.side);
        Ref<Generator> g = NewPreview(*this, 4, Vector2(float(c.preview), float(c.preview)));
        Ref<Texture2D> source = Texture2D::New(c.side, c.side);
        for (int32_t y = 0; y < c.side; ++y)
            for (int32_t x = 0; x < c.side; ++x)
                source->SetPixel(x, y, Color(float(x % 4) / 3.0f, float(y % 4) / 3.0f, 0.5f, 1));
        source->Apply();
        g->colorMapInput->image->textures->set_Item(0, source);
        g->RenderColorMapPreview(2);
        Ref<Texture2D> preview = g->colorMapInput->image->textures->get_Item(1);
        ASSERT_EQ(preview->get_width(), c.preview);
        ASSERT_EQ(preview->get_height(), c.preview);
        int32_t wrong = 0;
        for (int32_t y = 0; y < c.preview; ++y)
            for (int32_t x = 0; x < c.preview; ++x)
                wrong += !(preview->GetPixel(x, y) == source->GetPixel(c.step * x, c.step * y));
        EXPECT_EQ(wrong, 0);
        EXPECT_FALSE(preview->GetPixel(1, 1) == source->GetPixel(1, 1)) << "the odd pixels are not the ones read";
    }
}

TEST_F(ColorMapPreview, APreviewWithoutALiveSourceIsLeftAlone)
{
    Ref<Generator> g = NewGenerator();
    g->colorMapInput->image->textures->Clear();
    g->colorMapInput->image->textures->Add(nullptr);
    g->RenderColorMapPreview(0);
    EXPECT_EQ(g->colorMapInput->image->textures->get_Count(), 1);
}

TEST(TerrainGeneratorColors, ColorByIndexNamesEightColoursAndScalesThem)
{
    struct Case
    {
        int32_t index;
        float factor;
        Color expected;
    };
    const Case cases[] = {
        {0, 1, Color(1, 0, 0, 1)},    {1, 0.5f, Color(0, 0.5f, 0, 0.5f)},
        {2, 1, Color(0, 0, 1, 1)},    {3, 1, Color(1, 0.921568632f, 0.0156862754f, 1)},
        {4, 1, Color(1, 1, 1, 1)},    {5, 1, Color(0, 1, 1, 1)},
        {6, 2, Color(2, 0, 2, 2)},    {7, 1, Color(0.5f, 0.5f, 0.5f, 1)},
        {8, 0.5f, Color(1, 0, 0, 1)}, // any other index: red, unscaled
        {-1, 0, Color(1, 0, 0, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Generator::ColorByIndex(c.index, c.factor), c.expected) << c.index;
}
} // namespace TerrainGeneratorTests

// Image sources: where a sample falls in a texture or a raw height image, the colour ranges and
// colour keys that turn a colour into a value or splat weights, the bilinear height reads with
// their wrapping and clamping, the end of a run on a short height image, and the image each tile
// takes.
#include <cmath>

#include "Game/TerrainGenerator/Tests/SampleFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace TerrainGeneratorTests
{
namespace
{
struct MappingCase
{
    const char* name;
    void (*setup)(Sample&, Ref<ImageInput>);
    float a, b;
    float x, z;
};

TEST_F(TerrainGenerator, TexturePositionsFollowSizeModeFlipsOffsetAndScale)
{
    const MappingCase cases[] = {
        {"plain, halves to even", [](Sample&, Ref<ImageInput> i) { i->pixelSize = Vector2(2, 2); }, 5, 3, 2, 2},
        {"flipped",
         [](Sample&, Ref<ImageInput> i) {
             i->pixelSize = Vector2(2, 2);
             i->flipX = true;
             i->flipZ = true;
         },
         5, 3, 4, 6},
        {"offset", [](Sample&, Ref<ImageInput> i) { i->offset = Vector2(1, -2); }, 5, 3, 4, 5},
        {"scale", [](Sample&, Ref<ImageInput> i) { i->scale = Vector2(2, 4); }, 5, 3, 2, 1},
        {"the area's image offset", [](Sample& s, Ref<ImageInput>) { s.group->area->imageOffset = Vector2(1, 1); }, 5,
         3, 4, 2},
        {"over the tile grid",
         [](Sample& s, Ref<ImageInput> i) {
             i->sizeMode = 1;
             i->pixelSize = Vector2(2, 2);
             s.tile->gridCount = Vector2(2, 2);
             s.tile->gridX = 1;
         },
         5, 3, 6, 2},
        {"over the mesh area",
         [](Sample& s, Ref<ImageInput> i) {
             i->sizeMode = 1;
             s.g->settings->imageOverAllTiles = true;
             s.g->meshArea->area = Rect(0, 0, 100, 100);
             s.group->scanX = 25;
             s.group->row = 50;
         },
         5, 3, 2, 4},
        {"over the mesh source",
         [](Sample& s, Ref<ImageInput>) {
             s.g->settings->imageOverAllTiles = true;
             s.g->currentMeshSource = MeshSource::New();
             s.g->currentMeshSource->rect = Rect(10, 10, 50, 50);
             s.group->scanX = 35;
             s.group->row = 60;
         },
         5, 3, 4, 8},
        {"over the placement rectangle, not rounded",
         [](Sample& s, Ref<ImageInput> i) {
             i->sizeMode = 2;
             i->pixelSize = Vector2(2, 2);
             s.group->area->placementRect = Rect(2, 2, 10, 10);
         },
         5, 3, 1.5f, 0.5f},
    };
    for (const MappingCase& c : cases)
    {
        Sample s = NewSample(*this, 0);
        Ref<ImageInput> image = s.filter->image;
        image->textures->set_Item(0, Filled(8, 8, Color(0.2f, 0.4f, 0.6f, 1)));
        c.setup(s, image);
        s.g->SampleImageColor(image, c.a, c.b);
        EXPECT_FLOAT_EQ(s.g->imagePixelX, c.x) << c.name;
        EXPECT_FLOAT_EQ(s.g->imagePixelY, c.z) << c.name;
    }
}

TEST_F(TerrainGenerator, TexturesTurnAboutTheirIntegerCentre)
{
    Sample s = NewSample(*this, 0);
    Ref<ImageInput> image = s.filter->image;
    image->textures->set_Item(0, Filled(9, 9, Color(0.2f, 0.4f, 0.6f, 1)));
    image->rotated = true;
    image->rotationAngle = 90;
    s.g->SampleImageColor(image, 6, 4);
    // 9 / 2 is 4 in integers: the pivot is (4, 4), so (6, 4) turns a quarter to (4, 2).
    EXPECT_NEAR(s.g->imagePixelX, 4, 1e-4f);
    EXPECT_NEAR(s.g->imagePixelY, 2, 1e-4f);
}

TEST_F(TerrainGenerator, TextureReadsAreBlackOutsideOnlyPastTheEdge)
{
    struct Case
    {
        bool blackOutside;
        float a;
        bool black;
    };
    const Color colour(0.2f, 0.4f, 0.6f, 1);
    for (const Case& c : {Case{true, 8, false}, Case{true, 8.5f, true}, Case{true, -0.5f, true}, Case{true, 0, false},
                          Case{false, 8.5f, false}})
    {
        Sample s = NewSample(*this, 0);
        Ref<ImageInput> image = s.filter->image;
        image->textures->set_Item(0, Filled(8, 8, colour));
        image->sizeMode = 2; // unrounded positions
        image->blackOutside = c.blackOutside;
        image->tint = Color(0.5f, 1, 1, 1);
        const Color got = s.g->SampleImageColor(image, c.a, 1);
        const Color want = c.black ? Color(0, 0, 0, 1) : Color(0.1f, 0.4f, 0.6f, 1);
        EXPECT_NEAR(got.r, want.r, 1e-6f) << c.a;
        EXPECT_NEAR(got.g, want.g, 1e-6f) << c.a;
        EXPECT_FLOAT_EQ(got.a, 1) << c.a;
    }
    Sample s = NewSample(*this, 0);
    const Color missing = s.g->SampleImageColor(s.filter->image, 0, 0);
    EXPECT_EQ(missing, Color(0, 0, 0, 0));
}

struct RangeCase
{
    const char* name;
    Color start, end;
    bool exact, invert, choiceValues;
    bool hasValue;
    float value;
};

TEST_F(TerrainGenerator, ColourRangesTurnTheColourIntoAValue)
{
    const Color c(0.2f, 0.4f, 0.6f, 1);
    const Color other(0.8f, 0.8f, 0.8f, 1);
    const RangeCase cases[] = {
        {"exact", c, c, true, false, false, true, 0.7f},
        {"exact, another colour", other, other, true, false, false, false, 0},
        {"exact inverted, its own colour", c, c, true, true, false, false, 0},
        {"exact inverted, another colour", other, other, true, true, false, true, 0.7f},
        {"box, at its middle", Color(0, 0, 0, 1), Color(0.4f, 0.8f, 1.2f, 1), false, false, false, true, 0.5f},
        {"box, outside", other, Color(1, 1, 1, 1), false, false, false, false, 0},
        {"inverted box, outside", other, Color(1, 1, 1, 1), false, true, false, true, 1},
        {"box with choice values", Color(0, 0, 0, 1), Color(0.4f, 0.8f, 1.2f, 1), false, false, true, true, 30},
        {"inverted box with choice values", other, Color(1, 1, 1, 1), false, true, true, true, 30},
    };
    for (const RangeCase& k : cases)
    {
        Sample s = NewSample(*this, 4);
        Ref<GrassOutput> grass = s.layer->grassOutput;
        grass->ClearEntries();
        grass->InsertEntry(0);
        grass->InsertEntry(1);
        grass->choice->weights->set_Item(1, 30);
        Ref<ImageInput> image = s.filter->image;
        image->textures->set_Item(0, Filled(4, 4, c));
        image->useChoiceValues = k.choiceValues;
        image->colorRanges->InsertRange(0, false);
        Ref<ColoredCurve> range = image->colorRanges->ranges->get_Item(0);
        range->curve = Line(0, 1);
        range->rangeStart = k.start;
        range->rangeEnd = k.end;
        range->rangeFlag = k.exact;
        range->invert = k.invert;
        range->strength = 0.7f;
        range->insertIndex = 1;
        s.g->filterStrength = 1;
        s.g->SampleImageSource(image, 1, 1);
        EXPECT_EQ(image->hasValue, k.hasValue) << k.name;
        if (k.hasValue)
        {
            EXPECT_NEAR(image->value, k.value, 1e-6f) << k.name;
        }
        if (k.choiceValues && !k.invert)
        {
            EXPECT_NEAR(image->rangePosition, 0.5f, 1e-6f) << k.name;
            EXPECT_NEAR(s.g->filterStrength, 0.5f, 1e-6f) << k.name;
        }
    }
}

TEST_F(TerrainGenerator, AColourKeyReadsABlockClippedAtTheEdges)
{
    // Column 2 is blue (entry 1, prototype 3), the rest red (entry 0, prototype 2).
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
    struct Case
    {
        const char* name;
        float a, b;
        float keys[4];
    };
    const Case cases[] = {
        {"corner: 3 x 3 from (0, 0)", 0, 0, {0, 0, 6.0f / 9, 3.0f / 9}},
        {"edge: 3 x 3 from (0, 2)", 0, 4, {0, 0, 6.0f / 9, 3.0f / 9}},
        {"inside: 5 x 5 from (2, 2)", 4, 4, {0, 0, 20.0f / 25, 5.0f / 25}},
    };
    for (const Case& c : cases)
    {
        Sample s = NewSample(*this, 2);
        Ref<Texture2D> t = Filled(8, 8, red);
        for (int32_t z = 0; z < 8; ++z)
            t->SetPixel(2, z, blue);
        t->Apply();
        Ref<ImageInput> image = s.filter->image;
        image->textures->set_Item(0, t);
        image->colorKeyed = true;
        image->blockRadius = 2;
        image->colorRanges->InsertRange(0, false);
        image->colorRanges->InsertRange(1, false);
        image->colorRanges->ranges->get_Item(0)->rangeStart = red;
        image->colorRanges->ranges->get_Item(0)->strength = 0;
        image->colorRanges->ranges->get_Item(1)->rangeStart = blue;
        image->colorRanges->ranges->get_Item(1)->strength = 1;
        Ref<SplatOutput> out = s.layer->splatOutput;
        out->ClearEntries();
        out->InsertEntry(0, 2, 4);
        out->InsertEntry(1, 3, 4);
        s.g->gridX = c.a;
        s.g->gridZ = c.b;
        (*s.tile->splatKeyWeights)[0] = 5; // cleared first
        s.filter->sourceKind = 3;
        s.g->ApplyFilter(s.filter, 0, 0);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR((*s.tile->splatKeyWeights)[i], c.keys[i], 1e-6f) << c.name << " key " << i;
    }
}

TEST_F(TerrainGenerator, TilesTakeTheirHeightImageByGridNumber)
{
    struct Case
    {
        bool reverse, mirror;
        int32_t images[4];
    };
    for (const Case& c :
         {Case{false, false, {0, 1, 2, 3}}, Case{true, false, {3, 2, 1, 0}}, Case{false, true, {1, 0, 3, 2}}})
    {
        Sample s = NewSample(*this, 0);
        Ref<HeightImageInput> source = HeightImageInput::New();
        for (int32_t k = 1; k < 4; ++k)
            source->imageIndices->Add(-1);
        source->reverseOrder = c.reverse;
        source->mirrorRows = c.mirror;
        s.tile->gridCount = Vector2(2, 2);
        for (int32_t n = 0; n < 4; ++n)
        {
            s.tile->sequenceNumber = n;
            s.g->SelectTileImage(source);
            EXPECT_EQ(source->currentImage, c.images[n]) << c.reverse << c.mirror << " tile " << n;
        }
        // Numbers past the grid fall back to the first image, in every order.
        s.tile->sequenceNumber = 9;
        s.g->SelectTileImage(source);
        EXPECT_EQ(source->currentImage, 0) << c.reverse << c.mirror;
    }
}

TEST_F(TerrainGenerator, EachTileTakesItsImageTextureUnlessFixed)
{
    Sample s = NewSample(*this, 0);
    s.filter->sourceKind = 3;
    for (int32_t k = 0; k < 2; ++k)
        s.filter->image->textures->Add(Ref<Texture2D>());
    s.g->AddFilter(1, s.layer->filterIndices);
    Ref<TerrainFilter> fixed = s.g->filters->get_Item(s.layer->filterIndices->indices->get_Item(1));
    fixed->sourceKind = 3;
    fixed->image->fixedTexture = true;
    Ref<TerrainMask> mask = AddMaskTo(s, 3);
    mask->image->textures->Add(Ref<Texture2D>());
    for (int32_t number : {1, 7})
    {
        s.tile->sequenceNumber = number;
        s.g->SelectImagesForTile(0);
        EXPECT_EQ(s.filter->image->currentTexture, number == 1 ? 1 : 2);
        EXPECT_EQ(mask->image->currentTexture, 1);
        EXPECT_EQ(fixed->image->currentTexture, 0);
    }
}

// A 3 x 2 image whose sample (x, z) holds 1000 × (x + 1) + 100 × z, stored in `order`.
Ref<FilePathRecord> SmallHeightImage(int32_t order, int32_t bytes = 12)
{
    Ref<FilePathRecord> r = FilePathRecord::New();
    r->name = System::String::FromUTF8("small");
    r->width = 3;
    r->height = 2;
    r->byteOrder = order;
    r->loaded = true;
    r->data = Array<uint8_t>::New(bytes);
    for (int32_t z = 0; z < 2; ++z)
        for (int32_t x = 0; x < 3; ++x)
        {
            const int32_t v = 1000 * (x + 1) + 100 * z, p = 2 * x + 6 * z;
            if (p + 1 >= bytes)
                continue;
            (*r->data)[p] = uint8_t(order == 1 ? v >> 8 : v & 0xFF);
            (*r->data)[p + 1] = uint8_t(order == 1 ? v & 0xFF : v >> 8);
        }
    return r;
}

float Stored(int32_t x, int32_t z)
{
    return float(1000 * (x + 1) + 100 * z) / 65535.0f;
}

Ref<HeightImageInput> SourceOf(Ref<Generator> g, Ref<FilePathRecord> image)
{
    g->heightImages->Add(image);
    Ref<HeightImageInput> source = HeightImageInput::New();
    source->imageIndices->set_Item(0, g->heightImages->get_Count() - 1);
    source->fixedImage = true;
    source->rowsBottomUp = true; // rows in file order
    return source;
}

TEST_F(TerrainGenerator, HeightImagesReadStoredValuesAndInterpolate)
{
    struct Case
    {
        const char* name;
        float a, b;
        bool clamp;
        float expected;
    };
    const Case cases[] = {
        {"a stored sample", 1, 1, false, Stored(1, 1)},
        {"the first sample", 0, 0, false, Stored(0, 0)},
        {"between two columns", 0.5f, 1, false, (Stored(0, 1) + Stored(1, 1)) / 2},
        {"between two rows", 2, 0.5f, false, (Stored(2, 0) + Stored(2, 1)) / 2},
        {"-1 wraps to the last column", -1, 0, false, Stored(2, 0)},
        {"past the last column wraps to the first", 2.5f, 0, false, (Stored(2, 0) + Stored(0, 0)) / 2},
        {"clamped inside", 2, 1, true, Stored(2, 1)},
        {"clamped outside", -1, 0, true, 0},
        {"clamped past the last column", 2.5f, 0, true, 0},
    };
    for (int32_t order : {0, 1})
        for (const Case& c : cases)
        {
            Sample s = NewSample(*this, 0);
            Ref<HeightImageInput> source = SourceOf(s.g, SmallHeightImage(order));
            source->clampToImage = c.clamp;
            s.g->SampleHeightImage(source, c.a, c.b);
            EXPECT_NEAR(source->result, c.expected, 1e-7f) << c.name << " order " << order;
        }
    Sample s = NewSample(*this, 0);
    Ref<HeightImageInput> source = SourceOf(s.g, SmallHeightImage(1));
    source->rowsBottomUp = false; // row 0 of the image at the top
    s.g->SampleHeightImage(source, 0, 0);
    EXPECT_FLOAT_EQ(source->result, Stored(0, 1));
    Ref<HeightImageInput> other = SourceOf(s.g, SmallHeightImage(2));
    s.g->SampleHeightImage(other, 1, 1);
    EXPECT_FLOAT_EQ(other->result, 0);
}

TEST_F(TerrainGenerator, AShortHeightImageEndsTheRunWithOneLine)
{
    Sample s = NewSample(*this, 0);
    // Ten bytes: the last sample (2, 1) is cut off.
    Ref<HeightImageInput> source = SourceOf(s.g, SmallHeightImage(1, 10));
    s.g->SampleHeightImage(source, 1, 1);
    EXPECT_FLOAT_EQ(source->result, Stored(1, 1));
    s.g->generating = true;
    LogRecorder log;
    s.g->SampleHeightImage(source, 1.5f, 0.5f);
    EXPECT_EQ(log.Count(""), 1u);
    EXPECT_EQ(log.Count("small"), 1u);
    EXPECT_FALSE(s.g->generating);
    EXPECT_GE(s.group->scanX, 1e12f);
    EXPECT_LE(s.group->row, -1e11f);
}
} // namespace
} // namespace TerrainGeneratorTests

// The tiles' heights and splat maps: steepness windows at edges and across neighbours, the
// smoothing filter, the measured ranges, the seam blend between neighbouring tiles, the copied
// seam rows of splat weights, the marks a changed tile takes and splat weights normalised to 1.
#include <cmath>

#include "Game/TerrainGenerator/Tests/SampleFixture.h"
#include "ScriptAPI/SplatPrototype.h"

namespace TerrainGeneratorTests
{
namespace
{
using QuellinEngine::TerrainData;
using Heights = scriptrt::Array2<float>;

// Terrains keep heights in 16 bits and splat weights in 8.
constexpr float kHeightStep = 1.0f / 65535;
constexpr float kWeightStep = 1.0f / 255;

// A 33 × 33 terrain of 32 × 10 × 32 world units (one unit between samples) at `x`, `z`, whose
// normalised height at (column, row) is `h`.
template<class F>
Ref<TerrainTile> HeightTile(GeneratorFixture& f, Ref<Generator> g, float x, float z, F h)
{
    Ref<TerrainTile> tile = TerrainTile::New();
    tile->terrain = f.NewTerrain(Vector3(x, 0, z), Vector3(32, 10, 32), 33);
    tile->worldRect = Rect(x, z, 32, 32);
    tile->heightmapSpacing = Vector2(1, 1);
    tile->index = g->terrainTiles->get_Count();
    Ref<Heights> heights = Heights::New(33, 33);
    for (int32_t r = 0; r < 33; ++r)
        for (int32_t c = 0; c < 33; ++c)
            heights->at(r, c) = h(c, r);
    tile->terrain->get_terrainData()->SetHeights(0, 0, heights);
    g->terrainTiles->Add(tile);
    return tile;
}

float Degrees(float rise, float run)
{
    return std::atan(rise / run) * 57.29578f;
}

TEST_F(TerrainGenerator, SteepnessWindowsStayInsideOrReachIntoNeighbours)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    // Heights rise by 0.01 (0.1 world units) per column.
    Ref<TerrainTile> tile = HeightTile(*this, g, 0, 0, [](int32_t c, int32_t) { return 0.01f * float(c); });
    const float run = 3 * 32.0f / 33; // (2r + 1) × size / resolution
    struct Case
    {
        const char* name;
        float x;
        int32_t precision;
        float rise;
    };
    const Case cases[] = {
        {"inside", 10, 0, std::rint(0.2f * 101) / 101},
        {"at the low edge, pushed inside", 0, 0, std::rint(0.2f * 101) / 101},
        {"at the high edge, pushed inside", 32, 0, std::rint(0.2f * 101) / 101},
        {"whole units at precision 100", 10, 100, 0},
    };
    for (const Case& c : cases)
    {
        g->settings->steepnessPrecision = c.precision;
        EXPECT_NEAR(g->Steepness(tile, 1, c.x, 5), Degrees(c.rise, run), 1e-4f) << c.name;
    }
    g->settings->steepnessPrecision = 0;
    Ref<TerrainTile> flat = HeightTile(*this, g, 100, 0, [](int32_t, int32_t) { return 0.3f; });
    EXPECT_EQ(g->Steepness(flat, 2, 7, 9), 0);
    // With a neighbour on the low x side (10 world units high) the window reads its column 31.
    Ref<TerrainTile> left = HeightTile(*this, g, -32, 0, [](int32_t, int32_t) { return 1.0f; });
    (*tile->neighbours)[3] = left;
    EXPECT_NEAR(g->Steepness(tile, 1, 0, 5), Degrees(std::rint(9.9f * 101) / 101, run), 1e-3f);
    // A corner beyond both edges belongs to the diagonal tile; without one the rows stay inside.
    Ref<TerrainTile> below = HeightTile(*this, g, 0, -32, [](int32_t, int32_t) { return 0.0f; });
    (*tile->neighbours)[2] = below;
    const float withoutDiagonal = g->Steepness(tile, 1, 0, 0);
    EXPECT_TRUE(std::isfinite(withoutDiagonal));
    Ref<TerrainTile> diagonal = HeightTile(*this, g, -32, -32, [](int32_t, int32_t) { return 0.5f; });
    (*left->neighbours)[2] = diagonal;
    EXPECT_NEAR(g->Steepness(tile, 1, 0, 0), Degrees(std::rint(10.0f * 101) / 101, run), 1e-3f);
}

TEST_F(TerrainGenerator, SmoothingAveragesRowsThenColumnsInPlace)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    // One raised sample at (column 5, row 5).
    Ref<TerrainTile> tile =
        HeightTile(*this, g, 0, 0, [](int32_t c, int32_t r) { return c == 5 && r == 5 ? 0.8f : 0.0f; });
    tile->displayColor = Color(0.5f, 1, 0.5f, 1);
    g->SmoothTileHeights(tile, 1);
    Ref<Heights> h = tile->terrain->get_terrainData()->GetHeights(0, 0, 33, 33);
    // Rows first, rising, each update reading the one just written: column 5 becomes 0.4 at row 4,
    // 0.2 at row 5, 0.1 at row 6. Then columns, rising: row 4 becomes 0.2, 0.1, 0.05 at columns
    // 4, 5, 6, and column 3, updated before column 4 changed, stays 0.
    const float expected[][3] = {{4, 4, 0.2f}, {4, 5, 0.1f}, {4, 6, 0.05f}, {5, 5, 0.05f}, {4, 3, 0}, {3, 5, 0}};
    for (const auto& e : expected)
        EXPECT_NEAR(h->at(int32_t(e[0]), int32_t(e[1])), e[2], 2 * kHeightStep) << e[0] << ", " << e[1];
    EXPECT_EQ(tile->displayColor, Color(1, 1.5f, 1.5f, 1.5f));
    // Strength 0 keeps every height; iterations below 1 do no pass at all.
    Ref<TerrainTile> other = HeightTile(*this, g, 64, 0, [](int32_t c, int32_t) { return c % 2 ? 0.5f : 0.0f; });
    g->SmoothTileHeights(other, 0);
    EXPECT_NEAR(other->terrain->get_terrainData()->GetHeights(0, 0, 33, 33)->at(3, 3), 0.5f, kHeightStep);
    g->smoothIterations = 0;
    g->SmoothTileHeights(other, 1);
    EXPECT_NEAR(other->terrain->get_terrainData()->GetHeights(0, 0, 33, 33)->at(3, 3), 0.5f, kHeightStep);
}

TEST_F(TerrainGenerator, SmoothingWithCurvesWeighsBySteepness)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    Ref<TerrainTile> tile =
        HeightTile(*this, g, 0, 0, [](int32_t c, int32_t r) { return c == 5 && r == 5 ? 0.8f : 0.0f; });
    g->smoothUseCurves = true;
    g->smoothHeightCurve->curve = AnimationCurve::Linear(0, 1, 1, 1);
    g->smoothSteepnessCurve->curve = AnimationCurve::Linear(0, 0, 1, 0); // no weight anywhere
    g->SmoothTileHeights(tile, 1);
    EXPECT_NEAR(tile->terrain->get_terrainData()->GetHeights(0, 0, 33, 33)->at(5, 5), 0.8f, kHeightStep);
}

TEST_F(TerrainGenerator, RangesSpanAllTilesAndMeshes)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    HeightTile(*this, g, 0, 0, [](int32_t c, int32_t) { return 0.1f + 0.01f * float(c); });
    HeightTile(*this, g, 32, 0, [](int32_t, int32_t) { return 0.9f; });
    g->terrainTiles->Add(TerrainTile::New()); // no terrain: skipped
    g->MeasureTileRanges();
    EXPECT_NEAR(g->settings->minHeight, 1, 10 * kHeightStep);
    EXPECT_NEAR(g->settings->maxHeight, 9, 10 * kHeightStep);
    EXPECT_EQ(g->settings->minSteepness, 0);
    EXPECT_GT(g->settings->maxSteepness, 0);

    Ref<GameObject> cube = MeshObject(*this, BoxMesh(Vector3(1, 1, 1)));
    cube->get_transform()->set_position(Vector3(0, 100, 0)); // the mesh's own bounds count
    g->ResetMeshSources();
    g->meshSources->get_Item(0)->mesh = cube->GetComponent<QuellinEngine::MeshFilter>()->get_sharedMesh();
    g->meshSources->Add(MeshSource::New());
    g->MeasureMeshRanges();
    EXPECT_FLOAT_EQ(g->settings->minHeight, -0.5f);
    EXPECT_FLOAT_EQ(g->settings->maxHeight, 0.5f);
    EXPECT_FLOAT_EQ(g->meshHeightRange, 0.5f);
}

TEST_F(TerrainGenerator, SeamBlendsMeetAtTheMeanAcrossTheBand)
{
    struct Case
    {
        float width;
        bool blended;
        float leftColumns[4];  // columns 29 … 32 of the left tile
        float rightColumns[4]; // columns 0 … 3 of the right tile
    };
    const float mid = 0.4f, third = (0.6f - 0.4f) / 3;
    const Case cases[] = {
        {1.4f, false, {0.2f, 0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f, 0.6f}},
        {2.5f, true, {0.2f, 0.2f, 0.2f, mid}, {mid, 0.6f, 0.6f, 0.6f}},
        {4, true, {0.2f, mid - 2 * third, mid - third, mid}, {mid, mid + third, mid + 2 * third, 0.6f}},
    };
    for (const Case& c : cases)
    {
        Ref<Generator> g = NewGenerator();
        g->terrainTiles->Clear();
        Ref<TerrainTile> left = HeightTile(*this, g, 0, 0, [](int32_t, int32_t) { return 0.2f; });
        Ref<TerrainTile> right = HeightTile(*this, g, 32, 0, [](int32_t, int32_t) { return 0.6f; });
        left->displayColor = Color(0.5f, 1, 0.5f, 1);
        EXPECT_EQ(g->BlendTileSeamHeights(c.width), c.blended) << c.width;
        Ref<Heights> a = left->terrain->get_terrainData()->GetHeights(0, 0, 33, 33);
        Ref<Heights> b = right->terrain->get_terrainData()->GetHeights(0, 0, 33, 33);
        for (int32_t row : {0, 17, 32})
            for (int32_t k = 0; k < 4; ++k)
            {
                EXPECT_NEAR(a->at(row, 29 + k), c.leftColumns[k], 2 * kHeightStep) << c.width << " left " << k;
                EXPECT_NEAR(b->at(row, k), c.rightColumns[k], 2 * kHeightStep) << c.width << " right " << k;
            }
        // The left tile has no neighbour of its own: it is only marked.
        EXPECT_EQ(left->displayColor, c.blended ? Color(1, 1.5f, 1.5f, 1.5f) : Color(0.5f, 1, 0.5f, 1));
    }
}

TEST_F(TerrainGenerator, SeamBlendsRampTheUpperNeighbourToo)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    Ref<TerrainTile> lower = HeightTile(*this, g, 0, 0, [](int32_t, int32_t) { return 0.2f; });
    Ref<TerrainTile> upper = HeightTile(*this, g, 0, 32, [](int32_t, int32_t) { return 0.6f; });
    ASSERT_TRUE(g->BlendTileSeamHeights(2.5f));
    EXPECT_NEAR(lower->terrain->get_terrainData()->GetHeights(0, 0, 33, 33)->at(32, 7), 0.4f, 2 * kHeightStep);
    EXPECT_NEAR(lower->terrain->get_terrainData()->GetHeights(0, 0, 33, 33)->at(31, 7), 0.2f, 2 * kHeightStep);
    EXPECT_NEAR(upper->terrain->get_terrainData()->GetHeights(0, 0, 33, 33)->at(0, 7), 0.4f, 2 * kHeightStep);
    EXPECT_NEAR(upper->terrain->get_terrainData()->GetHeights(0, 0, 33, 33)->at(1, 7), 0.6f, 2 * kHeightStep);
}

TEST_F(TerrainGenerator, MarksRaiseATileUntilItsRedReachesOneAndAHalf)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    Ref<TerrainTile> tile = HeightTile(*this, g, 0, 0, [](int32_t, int32_t) { return 0.0f; });
    tile->displayColor = Color(0.5f, 1, 0.5f, 1);
    const Color expected[] = {Color(1, 1.5f, 1.5f, 1.5f), Color(1.5f, 2, 2.5f, 2), Color(1.5f, 2, 2.5f, 2)};
    for (const Color& c : expected)
    {
        g->BlendTileSeamHeights(2.5f);
        EXPECT_EQ(tile->displayColor, c);
    }
}

// Alphamaps of `resolution` texels over `layers` splat prototypes, each texel's weights `w`.
void SetSplats(Ref<TerrainTile> tile, int32_t resolution, int32_t layers, float w)
{
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    data->set_alphamapResolution(resolution);
    Ref<Array<Ref<QuellinEngine::SplatPrototype>>> prototypes = Array<Ref<QuellinEngine::SplatPrototype>>::New(layers);
    for (int32_t i = 0; i < layers; ++i)
    {
        (*prototypes)[i] = QuellinEngine::SplatPrototype::New();
        (*prototypes)[i]->set_texture(Texture2D::New(4, 4));
    }
    data->set_splatPrototypes(prototypes);
    Ref<scriptrt::Array3<float>> map = scriptrt::Array3<float>::New(resolution, resolution, layers);
    for (int32_t r = 0; r < resolution; ++r)
        for (int32_t c = 0; c < resolution; ++c)
            for (int32_t k = 0; k < layers; ++k)
                map->at(r, c, k) = w;
    data->SetAlphamaps(0, 0, map);
}

TEST_F(TerrainGenerator, SeamAlphamapsCopyOnlyBetweenMatchingNeighbours)
{
    struct Case
    {
        const char* name;
        int32_t resolution, layers;
        bool copied;
    };
    for (const Case& c : {Case{"matching", 16, 2, true}, Case{"another resolution", 32, 2, false},
                          Case{"another layer count", 16, 3, false}})
    {
        Ref<Generator> g = NewGenerator();
        g->terrainTiles->Clear();
        Ref<TerrainTile> tile = HeightTile(*this, g, 0, 0, [](int32_t, int32_t) { return 0.0f; });
        Ref<TerrainTile> above = HeightTile(*this, g, 0, 32, [](int32_t, int32_t) { return 0.0f; });
        Ref<TerrainTile> left = HeightTile(*this, g, -32, 0, [](int32_t, int32_t) { return 0.0f; });
        SetSplats(tile, 16, 2, 0.5f);
        SetSplats(above, c.resolution, c.layers, 0.25f);
        SetSplats(left, c.resolution, c.layers, 0.75f);
        EXPECT_EQ(g->FindTileAbove(tile), 1);
        EXPECT_EQ(g->FindTileLeft(tile), 2);
        EXPECT_EQ(g->FindTileLeft(above), -1);
        g->MatchTileSeamAlphamaps();
        Ref<scriptrt::Array3<float>> map = tile->terrain->get_terrainData()->GetAlphamaps(0, 0, 16, 16);
        EXPECT_NEAR(map->at(15, 7, 0), c.copied ? 0.25f : 0.5f, kWeightStep) << c.name; // the top row from above
        EXPECT_NEAR(map->at(15, 0, 1), c.copied ? 0.75f : 0.5f, kWeightStep) << c.name; // then the left column
        EXPECT_NEAR(map->at(7, 0, 1), c.copied ? 0.75f : 0.5f, kWeightStep) << c.name;
        EXPECT_NEAR(map->at(7, 7, 0), 0.5f, kWeightStep) << c.name;
    }
}

TEST_F(TerrainGenerator, NormalisedSplatWeightsSumToOne)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    Ref<TerrainTile> tile = HeightTile(*this, g, 0, 0, [](int32_t, int32_t) { return 0.0f; });
    SetSplats(tile, 16, 2, 0.25f);
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    Ref<scriptrt::Array3<float>> zero = scriptrt::Array3<float>::New(1, 1, 2);
    data->SetAlphamaps(3, 4, zero);
    g->NormalizeTileAlphamaps(tile);
    Ref<scriptrt::Array3<float>> map = data->GetAlphamaps(0, 0, 16, 16);
    EXPECT_NEAR(map->at(0, 0, 0), 0.5f, kWeightStep);
    EXPECT_NEAR(map->at(0, 0, 1), 0.5f, kWeightStep);
    EXPECT_NEAR(map->at(4, 3, 0), 1, kWeightStep); // nothing to share: all on the first layer
    EXPECT_NEAR(map->at(4, 3, 1), 0, kWeightStep);
}
} // namespace
} // namespace TerrainGeneratorTests

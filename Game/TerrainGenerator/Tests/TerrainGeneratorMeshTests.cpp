// Tiles converted to grid meshes, and the vertex normals of those meshes, whose edge variants take
// their ring across the seam from the neighbouring tile so that both sides agree.
#include <cmath>
#include <functional>
#include <random>

#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"
#include "ScriptAPI/MeshRenderer.h"

namespace TerrainGeneratorTests
{
namespace
{
using QuellinEngine::Mesh;

bool Alive(Ref<QuellinEngine::Object> o)
{
    return QuellinEngine::Object::op_Implicit(o);
}

std::string Text8(Text t)
{
    return t ? t->ToUTF8() : std::string();
}

TEST_F(TerrainGenerator, TilesConvertToGridMeshes)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
    tile->terrain = NewTerrain(Vector3(10, 0, 20), Vector3(128, 50, 256), 129);
    tile->terrainName = System::String::FromUTF8("Hill");
    Ref<scriptrt::Array2<float>> heights = scriptrt::Array2<float>::New(129, 129);
    heights->at(2, 1) = 0.5f;
    tile->terrain->get_terrainData()->SetHeights(0, 0, heights);
    const std::string status = Text8(g->ConvertTilesToMeshes());
    EXPECT_EQ(status, "Converted 1 tiles to meshes");
    Ref<GameObject> parent = GameObject::Find(System::String::FromUTF8(Generator::kTileMeshParentName));
    ASSERT_TRUE(Alive(parent));
    objects.push_back(parent);
    ASSERT_EQ(g->tileMeshes->get_Count(), 1);
    Ref<Mesh> mesh = g->tileMeshes->get_Item(0);
    Ref<Array<Vector3>> v = mesh->get_vertices();
    ASSERT_EQ(v->get_Length(), 16641);
    // Vertex k = row × R + column; x along columns, z along rows, heights in world units.
    EXPECT_EQ((*v)[129 * 2 + 1], Vector3(1, 25, 4));
    EXPECT_EQ((*v)[16640], Vector3(128, 0, 256));
    Ref<Array<int32_t>> triangles = mesh->get_triangles();
    ASSERT_EQ(triangles->get_Length(), 99846);
    EXPECT_EQ((*triangles)[0], 1);
    EXPECT_EQ((*triangles)[2], 129);
    EXPECT_EQ((*triangles)[5], 130);
    int32_t zeros = 0;
    for (int32_t i = 99846 - 1542; i < 99846; ++i)
        zeros += (*triangles)[i] == 0;
    EXPECT_EQ(zeros, 1542);
    EXPECT_NE((*triangles)[99846 - 1543], 0);
    Ref<Array<Vector2>> uv = mesh->get_uv();
    EXPECT_EQ((*uv)[128], Vector2(128.0f / 129, 0));
    EXPECT_EQ(g->tileMeshRecords->get_Item(0)->vertices->get_Length(), 16641);

    Ref<Transform> child = parent->get_transform()->GetChild(0);
    EXPECT_EQ(Text8(child->get_gameObject()->get_name()), "Hill");
    EXPECT_EQ(child->get_position(), Vector3(10, 0, 20));
    EXPECT_TRUE(Alive(child->get_gameObject()->GetComponent<QuellinEngine::MeshRenderer>()));
}

TEST_F(TerrainGenerator, ConversionStopsBeforeMakingAnythingOnAProblem)
{
    struct Case
    {
        const char* name;
        void (*spoil)(Ref<TerrainTile>);
        const char* text;
    };
    const Case cases[] = {
        {"no terrain", [](Ref<TerrainTile> t) { t->terrain = nullptr; }, Generator::kMeshErrorNoTerrain},
        {"no data", [](Ref<TerrainTile> t) { t->terrain->set_terrainData(nullptr); },
         Generator::kMeshErrorNoTerrainData},
        {"too fine", [](Ref<TerrainTile> t) { t->terrain->get_terrainData()->set_heightmapResolution(257); },
         Generator::kMeshErrorResolution},
        {"none active", [](Ref<TerrainTile> t) { t->active = false; }, Generator::kMeshErrorNoActiveTile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Generator> g = NewGenerator();
        g->terrainTiles->Clear();
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<TerrainTile> t = TerrainTile::New();
            t->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100), 33);
            t->active = false;
            g->terrainTiles->Add(t);
        }
        g->terrainTiles->get_Item(0)->active = true;
        c.spoil(g->terrainTiles->get_Item(c.name == std::string("none active") ? 0 : 1));
        EXPECT_EQ(Text8(g->ConvertTilesToMeshes()), c.text);
        EXPECT_FALSE(Alive(GameObject::Find(System::String::FromUTF8(Generator::kTileMeshParentName))));
    }
}

// A W × W vertex grid of one tile: spacing `step`, heights from `height(x, z)` in world units, the
// tile's own origin at (originX, originZ).
Ref<TileMeshRecord> Grid(int32_t w, float step, float originX, float originZ,
                         const std::function<float(float, float)>& height)
{
    Ref<TileMeshRecord> r = TileMeshRecord::New();
    r->vertices = Array<Vector3>::New(w * w);
    for (int32_t i = 0; i < w; ++i)
        for (int32_t j = 0; j < w; ++j)
        {
            const float x = step * float(j), z = step * float(i);
            (*r->vertices)[i * w + j] = Vector3(x, height(originX + x, originZ + z), z);
        }
    return r;
}

void ExpectNear(Vector3 a, Vector3 b, float eps, const char* what)
{
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST_F(TerrainGenerator, FlatGridsGiveUpNormalsInEveryVariant)
{
    const int32_t w = 5;
    const float step = 2;
    Ref<List<Ref<TileMeshRecord>>> records = List<Ref<TileMeshRecord>>::New();
    for (int32_t i = 0; i < 4; ++i)
        records->Add(Grid(w, step, 0, 0, [](float, float) { return 3.0f; }));
    // Tile 0 at the bottom left of a 2 × 2 grid, tile 3 at the top right.
    Ref<TerrainTile> tile = TerrainTile::New();
    tile->index = 0;
    tile->neighbourIndices->right = 1;
    tile->neighbourIndices->top = 2;
    tile->neighbourIndices->topRight = 3;
    const Vector3 size(step * (w - 1), 0, step * (w - 1));
    const Vector3 up(0, 1, 0), tangent(-1 / std::sqrt(2.0f), 0, 0);
    const Ref<TerrainMeshData> results[] = {
        Generator::VertexNormalInner(records->get_Item(0), 2 * w + 2, w, step),
        Generator::VertexNormalLeftEdge(tile, records, 2, w, step, size.x),
        Generator::VertexNormalRightEdge(tile, records, 2, w, step, size.x),
        Generator::VertexNormalBottomEdge(tile, records, 0, w, step, size),
        Generator::VertexNormalBottomEdge(tile, records, w - 1, w, step, size),
        Generator::VertexNormalTopEdge(tile, records, 0, w, step, size),
        Generator::VertexNormalTopEdge(tile, records, w - 1, w, step, size),
    };
    for (const Ref<TerrainMeshData>& r : results)
    {
        ExpectNear(r->normal, up, 1e-6f, "normal");
        ExpectNear(r->tangent, tangent, 1e-6f, "tangent");
    }
}

TEST_F(TerrainGenerator, EdgeVerticesWithoutANeighbourSumOnlyTheProductsTheyHave)
{
    const int32_t w = 4;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> rough(0, 3);
    Ref<List<Ref<TileMeshRecord>>> records = List<Ref<TileMeshRecord>>::New();
    records->Add(Grid(w, 1, 0, 0, [&](float, float) { return rough(random); }));
    records->Add(Grid(w, 1, 0, 0, [&](float, float) { return 50 + rough(random); }));
    Ref<TerrainTile> tile = TerrainTile::New();
    tile->index = 0;
    Ref<Array<Vector3>> v = records->get_Item(0)->vertices;
    auto P = [&](int32_t r, int32_t c) { return (*v)[r * w + c]; };

    // First column, row 1, no left tile: the four products with no column −1.
    const int32_t row = 1;
    const Vector3 c = P(row, 0);
    auto d = [&](int32_t dr, int32_t dc) { return P(row + dr, dc) - c; };
    Vector3 sum = Vector3::Cross(d(-1, 0), d(-1, 1)) + Vector3::Cross(d(-1, 1), d(0, 1)) +
                  Vector3::Cross(d(0, 1), d(1, 1)) + Vector3::Cross(d(1, 1), d(1, 0));
    Vector3 expected = Vector3::Normalize(sum / 4);
    expected.y = -expected.y;
    Ref<TerrainMeshData> left = Generator::VertexNormalLeftEdge(tile, records, row, w, 1, 3);
    ExpectNear(left->normal, expected, 1e-6f, "normal");
    const Vector4 t = Vector4::Normalize(Vector4(-1, P(row, 1).y - c.y, 0, -1));
    ExpectNear(left->tangent, Vector3(t.x, t.y, t.z), 1e-6f, "tangent");

    // First vertex of the last row: a top-left tile does not count while there is no left tile.
    tile->neighbourIndices->top = 1;
    const Vector3 size(3, 0, 3);
    Ref<TerrainMeshData> without = Generator::VertexNormalTopEdge(tile, records, 0, w, 1, size);
    tile->neighbourIndices->topLeft = 1;
    Ref<TerrainMeshData> with = Generator::VertexNormalTopEdge(tile, records, 0, w, 1, size);
    EXPECT_EQ(with->normal, without->normal);
    tile->neighbourIndices->left = 1;
    Ref<TerrainMeshData> linked = Generator::VertexNormalTopEdge(tile, records, 0, w, 1, size);
    EXPECT_NE(linked->normal, without->normal);
}

// The seeded smooth field the seam test and the demo scene share in spirit: a few long waves.
float SmoothHeight(float x, float z, const float (&phase)[4])
{
    return 0.5f + 0.12f * std::sin(x * 0.011f + phase[0]) * std::cos(z * 0.009f + phase[1]) +
           0.06f * std::sin((x + z) * 0.023f + phase[2]) + 0.03f * std::cos(x * 0.031f - z * 0.027f + phase[3]);
}

TEST_F(TerrainGenerator, NormalsAgreeOnBothSidesOfEverySeam)
{
    const int32_t w = 65;
    const float s = 1000;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(0, 6.2831853f);
    float phase[4];
    for (float& p : phase)
        p = angle(random);
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t column = 0; column < 2; ++column)
        {
            Ref<TerrainTile> t = TerrainTile::New();
            t->terrain = NewTerrain(Vector3(s * column, 0, s * row), Vector3(s, 200, s), w);
            Ref<scriptrt::Array2<float>> heights = scriptrt::Array2<float>::New(w, w);
            for (int32_t i = 0; i < w; ++i)
                for (int32_t j = 0; j < w; ++j)
                    heights->at(i, j) = SmoothHeight(s * column + s / (w - 1) * j, s * row + s / (w - 1) * i, phase);
            t->terrain->get_terrainData()->SetHeights(0, 0, heights);
            t->gridX = float(column);
            t->gridY = float(row);
            t->gridCount = Vector2(2, 2);
            g->terrainTiles->Add(t);
        }
    ASSERT_EQ(Text8(g->ConvertTilesToMeshes()), "Converted 4 tiles to meshes");
    objects.push_back(GameObject::Find(System::String::FromUTF8(Generator::kTileMeshParentName)));
    g->AssignTileNeighbourIndices();
    const float step = s / (w - 1);
    const Vector3 size(s, 200, s);
    auto normal = [&](int32_t k, int32_t row, int32_t column) {
        Ref<TerrainTile> t = g->terrainTiles->get_Item(k);
        Ref<TerrainMeshData> r;
        if (row == 0)
            r = Generator::VertexNormalBottomEdge(t, g->tileMeshRecords, column, w, step, size);
        else if (row == w - 1)
            r = Generator::VertexNormalTopEdge(t, g->tileMeshRecords, column, w, step, size);
        else if (column == 0)
            r = Generator::VertexNormalLeftEdge(t, g->tileMeshRecords, row, w, step, s);
        else if (column == w - 1)
            r = Generator::VertexNormalRightEdge(t, g->tileMeshRecords, row, w, step, s);
        else
            r = Generator::VertexNormalInner(g->tileMeshRecords->get_Item(k), row * w + column, w, step);
        return r->normal;
    };
    for (int32_t i = 0; i < w; ++i)
    {
        // Vertical seams: tile 0 | 1 and tile 2 | 3; horizontal seams: 0 / 2 and 1 / 3.
        ExpectNear(normal(0, i, w - 1), normal(1, i, 0), 1e-5f, "0|1");
        ExpectNear(normal(2, i, w - 1), normal(3, i, 0), 1e-5f, "2|3");
        ExpectNear(normal(0, w - 1, i), normal(2, 0, i), 1e-5f, "0/2");
        ExpectNear(normal(1, w - 1, i), normal(3, 0, i), 1e-5f, "1/3");
    }
    // The middle corner, shared by all four tiles.
    ExpectNear(normal(0, w - 1, w - 1), normal(3, 0, 0), 1e-5f, "corner");
    ExpectNear(normal(1, w - 1, 0), normal(2, 0, w - 1), 1e-5f, "corner");
    // The field is not flat: the seams carry tilted normals.
    EXPECT_LT(normal(0, 30, w - 1).y, 0.999f);
}
} // namespace
} // namespace TerrainGeneratorTests

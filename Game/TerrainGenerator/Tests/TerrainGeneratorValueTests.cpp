// The small value operations (height byte encodings, colour ranges, source-kind choices), line
// drawing, the mesh sources' rectangles, the downward surface probe and the wireframe drawing of
// meshes with its stored scale.
#include <set>
#include <utility>

#include "Game/TerrainGenerator/Tests/SampleFixture.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/Random.h"

namespace TerrainGeneratorTests
{
namespace
{
TEST_F(TerrainGenerator, HeightsEncodeIntoTwoOrThreeBytes)
{
    struct Case
    {
        float h;
        bool wide;
        int32_t top, high, low;
    };
    const Case cases[] = {
        {1.0f, false, 0, 255, 255}, {0.5f, false, 0, 127, 255}, {0, false, 0, 0, 0},
        {0.5f, true, 64, 0, 0},     {1.0f, true, 128, 0, 0},    {0.25f + 1.0f / 8388608, true, 32, 0, 1},
    };
    for (const Case& c : cases)
    {
        Ref<Generator> g = NewGenerator();
        if (c.wide)
        {
            g->EncodeHeight24(c.h);
            EXPECT_EQ(g->heightTopByte, c.top) << c.h;
        }
        else
            g->EncodeHeight16(c.h);
        EXPECT_EQ(g->heightHighByte, c.high) << c.h << c.wide;
        EXPECT_EQ(g->heightLowByte, c.low) << c.h << c.wide;
    }
}

TEST_F(TerrainGenerator, LinesSetEveryTexelFromStartToEnd)
{
    using Texels = std::set<std::pair<int32_t, int32_t>>;
    struct Case
    {
        int32_t x0, y0, x1, y1;
        Texels texels;
    };
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0, 0, 0, 0, {{0, 0}}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {1, 0, 1, 3, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
    };
    const Color ink(1, 0, 0, 1), paper(0, 0, 0, 1);
    for (const Case& c : cases)
    {
        Ref<Texture2D> t = Texture2D::New(6, 6);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x)
                t->SetPixel(x, y, paper);
        Generator::DrawLine(t, c.x0, c.y0, c.x1, c.y1, ink);
        Texels set;
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x)
                if (t->GetPixel(x, y) == ink)
                    set.insert({x, y});
        EXPECT_EQ(set, c.texels) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
    }
}

TEST_F(TerrainGenerator, ColourRangesTestAndPlaceAColour)
{
    EXPECT_TRUE(Generator::ColorInRange(Color(0.5f, 0.5f, 0.5f, 0), Color(1, 0, 0, 1), Color(0, 1, 1, 1)));
    EXPECT_FALSE(Generator::ColorInRange(Color(1.2f, 0.5f, 0.5f, 1), Color(1, 0, 0, 1), Color(0, 1, 1, 1)));
    EXPECT_TRUE(Generator::ColorInRange(Color(1, 0, 1, 1), Color(1, 0, 0, 1), Color(0, 1, 1, 1))); // ends count
    struct Case
    {
        Color x, a, b;
        float position;
    };
    const Case cases[] = {
        {Color(0.5f, 0.25f, 0.25f, 1), Color(0, 0, 0, 1), Color(1, 1, 1, 1), 1.0f / 3},
        {Color(0.5f, 0.25f, 0.25f, 1), Color(1, 1, 1, 1), Color(0, 0, 0, 1), 1.0f / 3},
        {Color(0.3f, 0.3f, 0.3f, 1), Color(0.3f, 0.3f, 0.3f, 1), Color(0.3f, 0.3f, 0.3f, 1), 1},
        {Color(0.4f, 0.3f, 0.3f, 1), Color(0.3f, 0.3f, 0.3f, 1), Color(0.3f, 0.3f, 0.3f, 1), 0},
        {Color(0.5f, 1.5f, 0.5f, 1), Color(0, 0, 0, 1), Color(1, 1, 1, 1), 0},
        {Color(0.5f, 0.5f, -0.1f, 1), Color(0, 0, 0, 1), Color(1, 1, 1, 1), 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Generator::ColorRangePosition(c.x, c.a, c.b), c.position, 1e-6f) << c.x.r << c.x.g << c.x.b;
    // One draw places all three channels at the same point between the two colours.
    QuellinEngine::Random::set_seed(4);
    const float t = QuellinEngine::Random::Range(0.0f, 1.0f);
    QuellinEngine::Random::set_seed(4);
    const Color c = Generator::RandomColorBetween(Color(0, 1, 0.5f, 0), Color(1, 0, 0.5f, 0));
    EXPECT_NEAR(c.r, t, 1e-6f);
    EXPECT_NEAR(c.g, 1 - t, 1e-6f);
    EXPECT_NEAR(c.b, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(c.a, 1);
}

TEST_F(TerrainGenerator, SourceKindsAndChoicePositionsTranslateBothWays)
{
    const int32_t kinds[] = {3, 4, 5, 6, 7, 9, 11};
    for (int32_t position = 0; position < 7; ++position)
    {
        EXPECT_EQ(Generator::ChoiceToSourceKind(position), kinds[position]);
        EXPECT_EQ(Generator::SourceKindToChoice(kinds[position]), position);
    }
    for (int32_t other : {0, 8, 12, -1})
        EXPECT_EQ(Generator::SourceKindToChoice(other), 3) << other;
    for (int32_t other : {9, 7, -1})
        EXPECT_EQ(Generator::ChoiceToSourceKind(other), 6) << other;
}

TEST_F(TerrainGenerator, TheSurfaceProbeTestsTheLayerNumberAgainstTheFilter)
{
    Ref<GameObject> box = GameObject::CreatePrimitive(QuellinEngine::PrimitiveType::Cube);
    objects.push_back(box);
    box->get_transform()->set_position(Vector3(200, 3, 200));
    struct Case
    {
        int32_t filter, layer;
        bool hit;
    };
    for (const Case& c : {Case{0, 4, true}, Case{8, 9, true}, Case{8, 4, false}, Case{8, 8, true}})
    {
        Ref<Generator> g = NewGenerator();
        box->set_layer(c.layer);
        g->layerFilter = c.filter;
        g->ResetMeshSources();
        Ref<MeshSource> source = g->meshSources->get_Item(0);
        source->transform = box->get_transform();
        g->surfaceProbe->height = -7;
        g->RaycastDown(source, 200, 200);
        EXPECT_EQ(g->surfaceProbe->hit, c.hit) << c.filter << " " << c.layer;
        EXPECT_FLOAT_EQ(g->surfaceProbe->height, c.hit ? 3.5f : -7) << c.filter << " " << c.layer;
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(g->surfaceProbe->steepness, 0);
            EXPECT_EQ(g->surfaceProbe->normal, Vector3(0, 1, 0));
        }
    }
}

TEST_F(TerrainGenerator, MeshSourcesCoverTheirMeshesBounds)
{
    Ref<Generator> g = NewGenerator();
    Ref<GameObject> a = MeshObject(*this, BoxMesh(Vector3(1, 1, 1)));
    Ref<GameObject> b = MeshObject(*this, BoxMesh(Vector3(1, 1, 1)));
    a->get_transform()->set_position(Vector3(10, 0, 20));
    b->get_transform()->set_position(Vector3(-4, 7, 30));
    g->ResetMeshSources();
    g->meshSources->Add(MeshSource::New());
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<MeshSource> s = g->meshSources->get_Item(i);
        s->gameObject = i == 0 ? a : b;
        s->mesh = s->gameObject->GetComponent<QuellinEngine::MeshFilter>()->get_sharedMesh();
    }
    EXPECT_EQ(g->MeshSourceRect(0), Rect(9.5f, 19.5f, 1, 1));
    g->UpdateMeshSourceRects();
    EXPECT_EQ(g->meshSources->get_Item(1)->rect, Rect(-4.5f, 29.5f, 1, 1));
    g->UpdateMeshArea();
    EXPECT_EQ(g->meshArea->area, Rect(-4.5f, 19.5f, 15, 11));
}

// Texels of `t` that are not `background`.
int32_t Drawn(Ref<Texture2D> t, Color background)
{
    int32_t n = 0;
    for (int32_t y = 0; y < t->get_height(); ++y)
        for (int32_t x = 0; x < t->get_width(); ++x)
        {
            Color c = t->GetPixel(x, y);
            c.a = background.a;
            n += c != background;
        }
    return n;
}

TEST_F(TerrainGenerator, WireframesDrawMeshesFromAboveAndCarryTheirScale)
{
    Ref<Generator> g = NewGenerator();
    EXPECT_EQ(g->DrawMeshWireframe(), -1);
    Ref<GameObject> root = GameObject::New(System::String::FromUTF8("Wire source"));
    objects.push_back(root);
    root->get_transform()->set_position(Vector3(100, 0, 100));
    Ref<GameObject> cube = MeshObject(*this, BoxMesh(Vector3(1, 1, 1)));
    cube->get_transform()->set_parent(root->get_transform());
    cube->get_transform()->set_localPosition(Vector3(0, 0, 0));
    cube->get_transform()->set_localScale(Vector3(20, 20, 20));
    g->wireSource = root;
    g->wireWidth = 64;
    g->wireHeight = 64;
    g->wireScale = 1.25f;
    g->wireColor = Color(0, 1, 0, 1);
    ASSERT_EQ(g->DrawMeshWireframe(), 1);
    Ref<Texture2D> t = g->wireTexture;
    ASSERT_EQ(t->get_width(), 64);
    EXPECT_EQ(t->get_wrapMode(), 1);
    // The cube's top view is a square of 25 texels a side about the centre (32, 32): its edges
    // and diagonals are drawn, the texels between them are not.
    const int32_t lo = int32_t(-10 * 1.25f + 32), hi = int32_t(10 * 1.25f + 32);
    for (int32_t k = lo; k <= hi; ++k)
    {
        EXPECT_EQ(t->GetPixel(k, lo), g->wireColor) << k;
        EXPECT_EQ(t->GetPixel(lo, k), g->wireColor) << k;
        EXPECT_EQ(t->GetPixel(hi, k), g->wireColor) << k;
    }
    EXPECT_EQ(t->GetPixel(lo + 5, lo + 1), g->wireBackground);
    EXPECT_EQ(t->GetPixel(lo - 1, 32), g->wireBackground);
    EXPECT_FLOAT_EQ(Generator::ReadFloatFromTexture(t), 1.25f);
    // A plane turned a quarter about y draws the same square; shading dims the colour.
    const int32_t cubeTexels = Drawn(t, g->wireBackground);
    QuellinEngine::Object::DestroyImmediate(cube);
    Ref<GameObject> plane = MeshObject(*this, SquareMesh(10));
    plane->get_transform()->set_parent(root->get_transform());
    plane->get_transform()->set_localPosition(Vector3(0, 0, 0));
    plane->get_transform()->set_localScale(Vector3(2, 1, 2));
    plane->get_transform()->set_rotation(QuellinEngine::Quaternion::Euler(0, 90, 0));
    g->wireShade = true;
    g->wireStoreScale = false;
    ASSERT_EQ(g->DrawMeshWireframe(), 1);
    t = g->wireTexture;
    EXPECT_GT(Drawn(t, g->wireBackground), 0);
    const Color edge = t->GetPixel(lo, 32);
    EXPECT_NEAR(edge.g, 1.0f / 3, 1.0f / 255);
    EXPECT_FLOAT_EQ(edge.r, 0);
    EXPECT_GT(cubeTexels, 4 * (hi - lo));
}
// The top view of a box (16 units, at (-6, -4) from the origin) and a square of 14 units turned
// 30 degrees about y (at (9, 9)), 1.5 texels a unit on 64 x 64 texels; the first row printed is
// texel row 63.
const char* const kWireframePicture[64] = {
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    ".........................................#......................",
    "........................................#.##....................",
    "........................................#...##..................",
    ".......................................#......##................",
    ".......................................#........##..............",
    "......................................#...........#.............",
    "......................................#............##...........",
    ".....................................#...............##.........",
    ".....................................#.................##.......",
    "....................................#....................##.....",
    "...................................#......................##....",
    "...................................#..................#####.....",
    "..................................#................###....#.....",
    "..................................#............####......#......",
    ".................................#..........###..........#......",
    ".................................#......####............#.......",
    "................................#....###................#.......",
    "................................#####..................#........",
    "...............................##......................#........",
    "................................##....................#.........",
    "..................................##.................#..........",
    "...........###########################...............#..........",
    "...........#......................##..##............#...........",
    "...........#.....................#.#....#...........#...........",
    "...........#....................#..#.....##........#............",
    "...........#...................#...#.......##......#............",
    "...........#..................#....#.........##...#.............",
    "...........#.................#.....#...........##.#.............",
    "...........#................#......#.............#..............",
    "...........#...............#.......#............................",
    "...........#..............#........#............................",
    "...........#.............#.........#............................",
    "...........#............#..........#............................",
    "...........#...........#...........#............................",
    "...........#..........#............#............................",
    "...........#.........#.............#............................",
    "...........#........#..............#............................",
    "...........#.......#...............#............................",
    "...........#......#................#............................",
    "...........#.....#.................#............................",
    "...........#....#..................#............................",
    "...........#...#...................#............................",
    "...........#..#....................#............................",
    "...........#.#.....................#............................",
    "...........##......................#............................",
    "...........#########################............................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
};

TEST_F(TerrainGenerator, AWireframeOfABoxAndATurnedSquareMatchesItsStoredPicture)
{
    Ref<Generator> g = NewGenerator();
    Ref<GameObject> root = GameObject::New(System::String::FromUTF8("Wire source"));
    objects.push_back(root);
    root->get_transform()->set_position(Vector3(100, 0, 100));
    Ref<GameObject> box = MeshObject(*this, BoxMesh(Vector3(1, 1, 1)));
    box->get_transform()->set_parent(root->get_transform());
    box->get_transform()->set_localPosition(Vector3(-6, 0, -4));
    box->get_transform()->set_localScale(Vector3(16, 16, 16));
    Ref<GameObject> square = MeshObject(*this, SquareMesh(14));
    square->get_transform()->set_parent(root->get_transform());
    square->get_transform()->set_localPosition(Vector3(9, 2, 9));
    square->get_transform()->set_rotation(QuellinEngine::Quaternion::Euler(0, 30, 0));
    g->wireSource = root;
    g->wireWidth = 64;
    g->wireHeight = 64;
    g->wireScale = 1.5f;
    g->wireColor = Color(1, 0.8f, 0.2f, 1);
    g->wireBackground = Color(0, 0, 0.4f, 1);
    ASSERT_EQ(g->DrawMeshWireframe(), 1);
    int32_t differences = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            Color want = kWireframePicture[63 - y][x] == '#' ? g->wireColor : g->wireBackground;
            Color got = g->wireTexture->GetPixel(x, y);
            want.a = got.a = 1;
            if (got != want)
                ++differences;
        }
    EXPECT_EQ(differences, 0);
    EXPECT_FLOAT_EQ(Generator::ReadFloatFromTexture(g->wireTexture), 1.5f);
    EXPECT_EQ(g->wireTexture->GetPixel(4, 0).a, 1); // only the first four texels carry the scale
}
} // namespace
} // namespace TerrainGeneratorTests

// Image mesh builders: sliced borders shrinking and meeting, tiles cut at the centre's edge, the
// vertex cap, texture-repeat tiling, and the filled meshes with their radial cuts; vertex positions
// and UVs are compared against values worked out by hand.
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ScriptUI/Core/Tests/ImageTestHelpers.h"
#include "ScriptUI/Core/VertexHelper.h"
#include "Tests/Support/LogRecorder.h"

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

struct Expected
{
    float x, y, u, v;
};

class ImageMesh : public ImageWorldTest
{
protected:
    void SetUp() override
    {
        ImageWorldTest::SetUp();
        canvas = MakeCanvas();
        vh = VertexHelper::New();
    }
    Ref<Image> MakeImage(float w, float h, const SpriteArt& art, ImageType type)
    {
        Ref<Image> image = Add<Image>("Image", canvas->get_transform(), w, h);
        image->set_sprite(MakeSprite(art));
        image->set_type(type);
        return image;
    }
    static SpriteArt Bordered(int32_t size, float border)
    {
        SpriteArt art;
        art.textureWidth = art.textureHeight = size;
        art.rect = Rect(0, 0, float(size), float(size));
        art.border = Vector4(border, border, border, border);
        return art;
    }
    void ExpectVertices(const std::vector<UIVertex>& got, size_t first, std::initializer_list<Expected> expected)
    {
        ASSERT_GE(got.size(), first + expected.size());
        size_t i = first;
        for (const Expected& e : expected)
        {
            EXPECT_FLOAT_EQ(got[i].position.x, e.x) << "vertex " << i;
            EXPECT_FLOAT_EQ(got[i].position.y, e.y) << "vertex " << i;
            EXPECT_FLOAT_EQ(got[i].uv0.x, e.u) << "vertex " << i;
            EXPECT_FLOAT_EQ(got[i].uv0.y, e.v) << "vertex " << i;
            ++i;
        }
    }

    Ref<Canvas> canvas;
    Ref<VertexHelper> vh;
};

TEST_F(ImageMesh, SlicedBordersShrinkAndMeetAndNoBorderIsSimple)
{
    // A 32-pixel sprite with 10-pixel borders in a rect 16 wide: the side borders become 8 and meet.
    Ref<Image> image = MakeImage(16, 40, Bordered(32, 10), ImageType::Sliced);
    image->OnPopulateMesh(vh);
    const std::vector<UIVertex> v = Vertices(vh);
    ASSERT_EQ(v.size(), 36u);
    EXPECT_EQ(vh->get_indexCount(), 54);
    const float in = 10.0f / 32;
    ExpectVertices(v, 0, {{-8, -20, 0, 0}, {-8, -10, 0, in}, {0, -10, in, in}, {0, -20, in, 0}});
    for (size_t i = 12; i < 24; ++i)
        EXPECT_EQ(v[i].position.x, 0) << "the middle column has no width: " << i;
    ExpectVertices(v, 32, {{0, 10, 1 - in, 1 - in}, {0, 20, 1 - in, 1}, {8, 20, 1, 1}, {8, 10, 1, 1 - in}});

    image->set_drawCenter(false);
    image->OnPopulateMesh(vh);
    EXPECT_EQ(vh->get_vertexCount(), 32) << "no centre quad";

    Ref<Image> plain = MakeImage(100, 50, SpriteArt(), ImageType::Sliced);
    plain->set_keepSpriteAspect(true); // not used by the simple fallback
    plain->OnPopulateMesh(vh);
    ExpectVertices(Vertices(vh), 0, {{-50, -25, 0, 0}, {-50, 25, 0, 1}, {50, 25, 1, 1}, {50, -25, 1, 0}});
    EXPECT_EQ(vh->get_vertexCount(), 4);
}

TEST_F(ImageMesh, TiledCentreCutsTheLastColumnWithItsUVs)
{
    // Tiles 10 wide (30-pixel sprite, 10-pixel borders) in a centre 25 wide: three columns.
    Ref<Image> image = MakeImage(45, 30, Bordered(30, 10), ImageType::Tiled);
    image->OnPopulateMesh(vh);
    const std::vector<UIVertex> v = Vertices(vh);
    ASSERT_EQ(v.size(), size_t(4 * (3 + 2 + 6 + 4)));
    const float lo = 10.0f / 30, hi = 20.0f / 30, half = lo + (hi - lo) * 0.5f;
    ExpectVertices(v, 0, {{-12.5f, -5, lo, lo}, {-12.5f, 5, lo, hi}, {-2.5f, 5, hi, hi}, {-2.5f, -5, hi, lo}});
    ExpectVertices(v, 8, {{7.5f, -5, lo, lo}, {7.5f, 5, lo, hi}, {12.5f, 5, half, hi}, {12.5f, -5, half, lo}});
    // Left side tile of the row, then the right one.
    ExpectVertices(v, 12, {{-22.5f, -5, 0, lo}, {-22.5f, 5, 0, hi}, {-12.5f, 5, lo, hi}, {-12.5f, -5, lo, lo}});
    ExpectVertices(v, 16, {{12.5f, -5, hi, lo}, {12.5f, 5, hi, hi}, {22.5f, 5, 1, hi}, {22.5f, -5, 1, lo}});
    // The last corner: top right.
    ExpectVertices(v, 56, {{12.5f, 5, hi, hi}, {12.5f, 15, hi, 1}, {22.5f, 15, 1, 1}, {22.5f, 5, 1, hi}});
}

TEST_F(ImageMesh, TiledCountsAreCappedWithOneError)
{
    struct Case
    {
        const char* name;
        float w, h;
        bool centre;
        int32_t vertices; // -1: at most the cap, more columns than rows
    };
    // 12-pixel sprites with 1-pixel borders: tiles of 10.
    const Case cases[] = {
        {"200 x 200 tiles become 125 x 125 and the borders", 2002, 2002, true, 4 * (125 * 125 + 4 * 125 + 4)},
        {"a wide grid keeps more columns than rows", 4002, 1002, true, -1},
        {"borders only", 50002, 40002, false, -1},
    };
    for (const Case& c : cases)
    {
        Ref<Image> image = MakeImage(c.w, c.h, Bordered(12, 1), ImageType::Tiled);
        image->set_drawCenter(c.centre);
        LogRecorder log;
        image->OnPopulateMesh(vh);
        EXPECT_EQ(log.Count(kLogTypeError, "Too many tiled sprite tiles on Image \"Image\""), 1u) << c.name;
        EXPECT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_LE(vh->get_vertexCount(), Image::kMaxTiledVertices) << c.name;
        if (c.vertices >= 0)
        {
            EXPECT_EQ(vh->get_vertexCount(), c.vertices) << c.name;
        }
        const std::vector<UIVertex> v = Vertices(vh);
        if (c.centre)
        {
            const float tileW = v[2].position.x - v[0].position.x, tileH = v[1].position.y - v[0].position.y;
            EXPECT_NEAR(tileW / tileH, 1.0f, 0.05f) << "tiles keep their shape: " << c.name;
        }
        else
        {
            // Left and right tiles per row, then bottom and top per column.
            int32_t rows = 0;
            while (size_t(rows * 8 + 8) <= v.size() && v[size_t(rows * 8)].position.x == -c.w / 2)
                ++rows;
            const int32_t columns = (vh->get_vertexCount() / 4 - 4 - 2 * rows) / 2;
            EXPECT_GT(columns, rows) << c.name;
        }
    }
}

TEST_F(ImageMesh, TiledEdgeCases)
{
    struct Case
    {
        const char* name;
        SpriteArt art;
        float w, h;
        int32_t vertices;
    };
    SpriteArt repeat;
    repeat.wrapMode = 0;
    SpriteArt packed = repeat;
    packed.packed = true;
    SpriteArt clamp;
    const Case cases[] = {
        {"a border covering the whole sprite: one stretched centre tile", Bordered(20, 10), 50, 50, 36},
        {"smaller than the borders: no centre tiles, corners only", Bordered(30, 10), 15, 15, 16},
        {"repeating texture without border: one quad", repeat, 40, 32, 4},
        {"packed: separate tiles", packed, 40, 32, 24},
        {"clamped texture: separate tiles", clamp, 40, 32, 24},
    };
    for (const Case& c : cases)
    {
        Ref<Image> image = MakeImage(c.w, c.h, c.art, ImageType::Tiled);
        image->OnPopulateMesh(vh);
        EXPECT_EQ(vh->get_vertexCount(), c.vertices) << c.name;
    }
    Ref<Image> whole = MakeImage(50, 50, Bordered(20, 10), ImageType::Tiled);
    whole->OnPopulateMesh(vh);
    ExpectVertices(Vertices(vh), 0, {{-15, -15, 0.5f, 0.5f}, {-15, 15, 0.5f, 0.5f}, {15, 15, 0.5f, 0.5f}});
    Ref<Image> repeating = MakeImage(40, 32, repeat, ImageType::Tiled);
    repeating->OnPopulateMesh(vh);
    ExpectVertices(Vertices(vh), 0, {{-20, -16, 0, 0}, {-20, 16, 0, 2}, {20, 16, 2.5f, 2}, {20, -16, 2.5f, 0}});
    repeating->set_drawCenter(false);
    repeating->OnPopulateMesh(vh);
    EXPECT_EQ(vh->get_vertexCount(), 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    Ref<Image> broken = MakeImage(40, 32, Bordered(30, 10), ImageType::Tiled);
    broken->get_rectTransform()->set_sizeDelta(Vector2(nan, 32));
    broken->OnPopulateMesh(vh);
    EXPECT_LE(vh->get_vertexCount(), 16) << "a NaN rect gives no centre tiles";
}

TEST_F(ImageMesh, FilledMeshes)
{
    struct Case
    {
        const char* name;
        ImageFillMethod method;
        int32_t start;
        bool clockwise;
        float amount;
        int32_t vertices;
        float minX, maxX, minY, maxY; // the bounds of what is drawn
    };
    const Case cases[] = {
        {"below 0.001 draws nothing", ImageFillMethod::Horizontal, 0, true, 0.0005f, 0, 0, 0, 0, 0},
        {"horizontal from the right at 0.25", ImageFillMethod::Horizontal, 1, true, 0.25f, 4, 25, 50, -50, 50},
        {"vertical from the bottom at 0.5", ImageFillMethod::Vertical, 0, true, 0.5f, 4, -50, 50, -50, 0},
        {"radial 360 at 0.5 from the bottom, clockwise", ImageFillMethod::Radial360, 0, true, 0.5f, 8, -50, 0, -50, 50},
        {"radial 180 at 0.5 from the bottom, clockwise", ImageFillMethod::Radial180, 0, true, 0.5f, 4, -50, 0, -50, 50},
        {"radial 90 at 0.9995 counter-clockwise from the bottom left", ImageFillMethod::Radial90, 0, false, 0.9995f, 4,
         -50, 50, -50, 50},
        {"radial 360 whole", ImageFillMethod::Radial360, 3, false, 1, 4, -50, 50, -50, 50},
    };
    for (const Case& c : cases)
    {
        Ref<Image> image = MakeImage(100, 100, SpriteArt(), ImageType::Filled);
        image->set_fillShape(c.method);
        image->set_fillStart(c.start);
        image->set_clockwiseFill(c.clockwise);
        image->set_fillAmount(c.amount);
        image->OnPopulateMesh(vh);
        const std::vector<UIVertex> v = Vertices(vh);
        ASSERT_EQ(int32_t(v.size()), c.vertices) << c.name;
        if (v.empty())
            continue;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const UIVertex& vertex : v)
        {
            minX = std::min(minX, vertex.position.x);
            maxX = std::max(maxX, vertex.position.x);
            minY = std::min(minY, vertex.position.y);
            maxY = std::max(maxY, vertex.position.y);
            // The UVs follow the positions over the full-texture sprite.
            EXPECT_FLOAT_EQ(vertex.uv0.x, (vertex.position.x + 50) / 100) << c.name;
            EXPECT_FLOAT_EQ(vertex.uv0.y, (vertex.position.y + 50) / 100) << c.name;
        }
        EXPECT_EQ(minX, c.minX) << c.name;
        EXPECT_EQ(maxX, c.maxX) << c.name;
        EXPECT_EQ(minY, c.minY) << c.name;
        EXPECT_EQ(maxY, c.maxY) << c.name;
    }
}

TEST_F(ImageMesh, FilledExactQuads)
{
    Ref<Image> image = MakeImage(100, 100, SpriteArt(), ImageType::Filled);
    image->set_fillShape(ImageFillMethod::Horizontal);
    image->set_fillStart(1);
    image->set_fillAmount(0.25f);
    image->OnPopulateMesh(vh);
    ExpectVertices(Vertices(vh), 0, {{25, -50, 0.75f, 0}, {25, 50, 0.75f, 1}, {50, 50, 1, 1}, {50, -50, 1, 0}});

    image->set_fillShape(ImageFillMethod::Radial180);
    image->set_fillAmount(0.5f);
    image->OnPopulateMesh(vh);
    ExpectVertices(Vertices(vh), 0, {{-50, -50, 0, 0}, {-50, 50, 0, 1}, {0, 50, 0.5f, 1}, {0, -50, 0.5f, 0}});

    // Radial 90 at 0.9995: whole counter-clockwise from origin 0; clockwise it is cut just short.
    image->set_fillShape(ImageFillMethod::Radial90);
    image->set_fillAmount(0.9995f);
    image->set_clockwiseFill(false);
    image->OnPopulateMesh(vh);
    ExpectVertices(Vertices(vh), 0, {{-50, -50, 0, 0}, {-50, 50, 0, 1}, {50, 50, 1, 1}, {50, -50, 1, 0}});
    image->set_clockwiseFill(true);
    image->OnPopulateMesh(vh);
    std::vector<UIVertex> cut = Vertices(vh);
    ASSERT_EQ(cut.size(), 4u);
    const float angle = 0.0005f * 1.5707964f;
    // Cut along the ray at the angle from the bottom-left corner: the right edge's bottom point rises.
    EXPECT_FLOAT_EQ(cut[3].position.x, 50);
    EXPECT_NEAR(cut[3].position.y, -50 + 100 * std::tan(angle), 1e-3f);
    EXPECT_GT(cut[3].position.y, -50);
    image->set_fillStart(1); // an odd origin turns the direction round
    image->OnPopulateMesh(vh);
    ExpectVertices(Vertices(vh), 0, {{-50, -50, 0, 0}, {-50, 50, 0, 1}, {50, 50, 1, 1}, {50, -50, 1, 0}});

    image->set_keepSpriteAspect(true);
    image->set_fillAmount(1);
    image->get_rectTransform()->set_sizeDelta(Vector2(200, 100));
    image->OnPopulateMesh(vh);
    ExpectVertices(Vertices(vh), 0, {{-50, -50, 0, 0}, {-50, 50, 0, 1}, {50, 50, 1, 1}, {50, -50, 1, 0}});
}
} // namespace
} // namespace UITests

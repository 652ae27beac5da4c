// Sprites: UVs by packing rotation, the older stored vertex layout, padding and UV rectangles,
// bounds with flips, outlines from the mesh and from the texture (extrusion, the one-pixel
// tolerance, unreadable pixels), shared geometry, creation and its refusals, and the rebuild that
// reloaded textures ask for.
#include "Runtime/Textures/Sprites/Sprite.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Textures/GlobalTextureSettings.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
class SpriteTest : public TextureDeviceTest
{
protected:
    void TearDown() override
    {
        for (Object* o : objects)
            Object::Destroy(o);
        TextureDeviceTest::TearDown();
    }
    // A readable RGBA texture; `solid` picks the opaque pixels (x, y from the bottom row).
    template<class Solid>
    Texture2D* MakeTexture(int32_t w, int32_t h, Solid solid)
    {
        Texture2D* t = CreateTexture2D(w, h, kTexFormatRGBA32, false);
        std::vector<ColorRGBA32> pixels(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                pixels[size_t(y) * size_t(w) + size_t(x)] = ColorRGBA32(255, 255, 255, solid(x, y) ? 255 : 0);
        t->SetAllPixels32(0, pixels.data(), int32_t(pixels.size()));
        t->Apply(false, false);
        objects.push_back(t);
        return t;
    }
    Texture2D* MakeOpaqueTexture(int32_t w, int32_t h)
    {
        return MakeTexture(w, h, [](int32_t, int32_t) { return true; });
    }
    Sprite* MakeSprite()
    {
        Sprite* s = NewObject<Sprite>();
        objects.push_back(s);
        return s;
    }
    Sprite* Create(Texture2D& texture, const SpriteCreationSettings& settings)
    {
        Sprite* s = CreateSprite(texture, settings, "cut");
        if (s != nullptr)
            objects.push_back(s);
        return s;
    }
    std::vector<Object*> objects;
};

void SetVertices(Sprite& sprite, const std::vector<Vector2f>& points, const std::vector<uint16_t>& indices)
{
    SpriteRenderData& rd = sprite.GetRenderData();
    rd.Unshare();
    SharedSpriteRenderData& data = rd.GetSharedData();
    data.vertices.clear();
    for (const Vector2f& p : points)
        data.vertices.push_back(SpriteVertex{Vector3f(p.x, p.y, 0), Vector2f(-1, -1)});
    data.indices.assign(indices.data(), indices.data() + indices.size());
}

Rectf OutlineBounds(const dynamic_array<dynamic_array<Vector2f>>& paths)
{
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const auto& path : paths)
        for (const Vector2f& p : path)
        {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    return Rectf(minX, minY, maxX - minX, maxY - minY);
}
} // namespace

TEST_F(SpriteTest, PackingRotationsMirrorSwapOrKeepTheUVs)
{
    // A 64 x 32 texture; the sprite's pixels at (16, 8) .. (32, 24), positions in pixels.
    Texture2D* texture = MakeOpaqueTexture(64, 32);
    struct Case
    {
        uint32_t rotation;
        Vector2f expected; // the uv of the vertex at (4, 2)
    };
    // Rotation 0 gives ((4 + 16) / 64, (2 + 8) / 32); rotation 1 mirrors u inside the rectangle's
    // u range [16, 32] / 64; 4 exchanges x and y; 7 keeps what the vertex held.
    const float u0 = 20.0f / 64, v0 = 10.0f / 32;
    for (const Case& c : {Case{0, {u0, v0}}, Case{1, {(16.0f + 32.0f) / 64 - u0, v0}},
                          Case{4, {(2.0f + 16) / 64, (4.0f + 8) / 32}}, Case{7, {-1, -1}}})
    {
        SCOPED_TRACE(c.rotation);
        Sprite* sprite = MakeSprite();
        sprite->SetRect(Rectf(16, 8, 16, 16));
        sprite->SetPivot(Vector2f(0, 0));
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture = PPtr<Texture2D>(texture->GetInstanceID());
        rd.textureRect = Rectf(16, 8, 16, 16);
        rd.uvTransform = Vector4f(1, 16, 1, 8);
        rd.settingsRaw = 1u | (c.rotation << kSpritePackingRotationShift);
        SetVertices(*sprite, {{4, 2}}, {0, 0, 0});
        sprite->AwakeAfterLoad(kAwakeFromLoadDefault);
        const Vector2f uv = rd.GetSharedData().vertices[0].uv;
        EXPECT_NEAR(c.expected.x, uv.x, 1e-6f);
        EXPECT_NEAR(c.expected.y, uv.y, 1e-6f);
        EXPECT_FALSE(rd.rebuild);
    }
}

TEST_F(SpriteTest, WithoutItsTextureTheUVsStayDueAndTheUVRectanglesAreTheWholeTexture)
{
    Sprite* sprite = MakeSprite();
    SetVertices(*sprite, {{4, 2}}, {0, 0, 0});
    sprite->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_TRUE(sprite->GetRenderData().rebuild);
    EXPECT_FLOAT_EQ(-1, sprite->GetRenderData().GetSharedData().vertices[0].uv.x);
    const Vector4f outer = sprite->GetOuterUV(), inner = sprite->GetInnerUV();
    for (const Vector4f& uv : {outer, inner})
    {
        EXPECT_EQ(0, uv.x);
        EXPECT_EQ(0, uv.y);
        EXPECT_EQ(1, uv.z);
        EXPECT_EQ(1, uv.w);
    }
}

TEST_F(SpriteTest, TheOlderVertexLayoutKeepsItsStoredUVsUntilTheSpriteAwakes)
{
    Texture2D* texture = MakeOpaqueTexture(64, 32);
    Sprite* sprite = MakeSprite();
    sprite->GetRenderData().texture = PPtr<Texture2D>(texture->GetInstanceID());
    // Vertices without a "serializedVersion" are of the first layout, which stored "uv".
    std::string text = R"({"vertices": [{"pos": {"x": 4, "y": 2, "z": 0}, "uv": {"x": 0.25, "y": 0.75}}]})";
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.textureRect = Rectf(0, 0, 64, 32);
    rd.GetSharedData().indices.resize_initialized(3, 0);
    {
        JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
        transfer.Transfer(rd.GetSharedData().vertices, "vertices");
    }
    const SpriteVertex& stored = sprite->GetRenderData().GetSharedData().vertices[0];
    EXPECT_FLOAT_EQ(0.25f, stored.uv.x);
    EXPECT_FLOAT_EQ(0.75f, stored.uv.y);
    sprite->AwakeAfterLoad(kAwakeFromLoadDefault);
    const SpriteVertex& awake = sprite->GetRenderData().GetSharedData().vertices[0];
    EXPECT_FLOAT_EQ(4.0f / 64, awake.uv.x);
    EXPECT_FLOAT_EQ(2.0f / 32, awake.uv.y);

    // The binary form stores positions only, and reads them back into a fresh sprite.
    Sprite* copy = MakeSprite();
    ASSERT_TRUE(ReadBytes(*copy, WriteBytes(*sprite), false));
    ASSERT_EQ(1u, copy->GetRenderData().GetSharedData().vertices.size());
    EXPECT_FLOAT_EQ(4, copy->GetRenderData().GetSharedData().vertices[0].pos.x);
    EXPECT_FLOAT_EQ(0, copy->GetRenderData().GetSharedData().vertices[0].uv.x);
}

TEST_F(SpriteTest, PaddingAndUVRectanglesFollowTheTextureRectangleAndBorder)
{
    Texture2D* texture = MakeOpaqueTexture(64, 32);
    Sprite* sprite = MakeSprite();
    sprite->SetRect(Rectf(8, 4, 20, 12));
    sprite->GetRenderData().texture = PPtr<Texture2D>(texture->GetInstanceID());
    sprite->GetRenderData().textureRect = Rectf(8, 4, 20, 12);
    // Unpacked and untrimmed: no padding at all.
    const Vector4f none = sprite->GetPadding();
    EXPECT_EQ(0, none.x);
    EXPECT_EQ(0, none.y);
    EXPECT_EQ(0, none.z);
    EXPECT_EQ(0, none.w);

    // Trimmed by 2 left, 1 bottom, 3 right and 4 top, with a border of 5, 6, 7, 8.
    sprite->GetRenderData().textureRect = Rectf(10, 5, 15, 7);
    sprite->GetRenderData().textureRectOffset = Vector2f(2, 1);
    sprite->SetBorder(Vector4f(5, 6, 7, 8));
    const Vector4f padding = sprite->GetPadding();
    EXPECT_FLOAT_EQ(2, padding.x);
    EXPECT_FLOAT_EQ(1, padding.y);
    EXPECT_FLOAT_EQ(3, padding.z);
    EXPECT_FLOAT_EQ(4, padding.w);
    const Vector4f outer = sprite->GetOuterUV();
    EXPECT_FLOAT_EQ(10.0f / 64, outer.x);
    EXPECT_FLOAT_EQ(5.0f / 32, outer.y);
    EXPECT_FLOAT_EQ(25.0f / 64, outer.z);
    EXPECT_FLOAT_EQ(12.0f / 32, outer.w);
    const Vector4f inner = sprite->GetInnerUV();
    EXPECT_FLOAT_EQ((10.0f + 5 - 2) / 64, inner.x);
    EXPECT_FLOAT_EQ((5.0f + 6 - 1) / 32, inner.y);
    EXPECT_FLOAT_EQ((25.0f - (7 - 3)) / 64, inner.z);
    EXPECT_FLOAT_EQ((12.0f - (8 - 4)) / 32, inner.w);
    EXPECT_FLOAT_EQ(12, sprite->GetMinSize().x);
    EXPECT_FLOAT_EQ(14, sprite->GetMinSize().y);
}

TEST_F(SpriteTest, FlipsMirrorTheBoundsAroundThePivot)
{
    Sprite* sprite = MakeSprite();
    // 40 x 20 pixels at 10 pixels per unit, pivot at the bottom-left corner: the box spans
    // x 0..4 and y 0..2 around the pivot.
    sprite->SetRect(Rectf(0, 0, 40, 20));
    sprite->SetOffset(Vector2f(-20, -10));
    sprite->SetPixelsToUnits(10);
    struct Case
    {
        bool flipX, flipY;
        float cx, cy;
    };
    for (const Case& c :
         {Case{false, false, 2, 1}, Case{true, false, -2, 1}, Case{false, true, 2, -1}, Case{true, true, -2, -1}})
    {
        const AABB box = sprite->GetBounds(Vector2f(0, 0), c.flipX, c.flipY);
        EXPECT_FLOAT_EQ(c.cx, box.GetCenter().x);
        EXPECT_FLOAT_EQ(c.cy, box.GetCenter().y);
        EXPECT_FLOAT_EQ(2, box.GetExtent().x);
        EXPECT_FLOAT_EQ(1, box.GetExtent().y);
        EXPECT_FLOAT_EQ(0.1f, box.GetExtent().z);
    }
}

TEST_F(SpriteTest, APolygonSpriteOfTwoTrianglesHasAFourPointOutline)
{
    Sprite* sprite = MakeSprite();
    sprite->SetIsPolygon(true);
    SetVertices(*sprite, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 1, 2, 2, 3, 0});
    dynamic_array<dynamic_array<Vector2f>> paths(kMemDynamicArray);
    ASSERT_TRUE(sprite->GenerateOutline(200, true, paths, 0, 0.25f));
    ASSERT_EQ(1u, paths.size());
    ASSERT_EQ(4u, paths[0].size());
    // A closed chain: the corners in the triangles' winding, starting at the first boundary edge.
    const Vector2f expected[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i].x, paths[0][i].x);
        EXPECT_EQ(expected[i].y, paths[0][i].y);
    }
}

TEST_F(SpriteTest, TracingClampsTheExtrusionAndTheOverhang)
{
    // One opaque pixel in the middle of 100 x 100: the extrusion grows it on every side.
    Texture2D* texture = MakeTexture(100, 100, [](int32_t x, int32_t y) { return x == 50 && y == 50; });
    auto traced = [&](const Rectf& rect, uint32_t extrude) {
        dynamic_array<dynamic_array<Vector2f>> paths(kMemDynamicArray);
        GenerateOutlineFromTexture(texture, rect, Vector2f(0, 0), 0, false, extrude, 0.0f, paths);
        return paths;
    };
    const Rectf whole(0, 0, 100, 100);
    const Rectf at32 = OutlineBounds(traced(whole, 32));
    const Rectf at40 = OutlineBounds(traced(whole, 40));
    EXPECT_GT(at32.width, 40.0f);
    EXPECT_EQ(at32.width, at40.width);
    EXPECT_EQ(at32.height, at40.height);
    EXPECT_EQ(OutlineBounds(traced(whole, 1)).width, OutlineBounds(traced(whole, 0)).width);
    EXPECT_LT(OutlineBounds(traced(whole, 1)).width, at32.width);

    // Half a pixel past the right edge is traced within the texture; two pixels are refused.
    EXPECT_FALSE(traced(Rectf(0.5f, 0, 100, 100), 1).empty());
    EXPECT_TRUE(traced(Rectf(2, 0, 100, 100), 1).empty());
    EXPECT_TRUE(traced(Rectf(-1, 0, 50, 50), 1).empty());
}

TEST_F(SpriteTest, UnreadablePixelsLogTheOutlineErrorAndGiveNoOutline)
{
    Texture2D* texture = MakeOpaqueTexture(16, 16);
    texture->SetIsReadable(false);
    Sprite* sprite = MakeSprite();
    sprite->SetRect(Rectf(0, 0, 16, 16));
    sprite->GetRenderData().texture = PPtr<Texture2D>(texture->GetInstanceID());
    LogRecorder log;
    dynamic_array<dynamic_array<Vector2f>> paths(kMemDynamicArray);
    EXPECT_FALSE(sprite->GenerateOutline(200, true, paths, -1, 0.25f));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Sprite outline generation failed - could not read texture pixel data. "
                                           "Did you forget to make the texture readable?"));
}

TEST_F(SpriteTest, CopiesShareGeometryUntilOneOfThemWrites)
{
    Sprite* sprite = MakeSprite();
    SetVertices(*sprite, {{0, 0}, {0, 1}, {1, 1}}, {0, 1, 2});
    SpriteRenderData copy = sprite->GetRenderData();
    EXPECT_EQ(sprite->GetRenderData().PeekSharedData(), copy.PeekSharedData());
    EXPECT_EQ(2, copy.PeekSharedData()->GetRefCount());
    copy.Unshare();
    copy.GetSharedData().vertices[0].pos.x = 9;
    EXPECT_NE(sprite->GetRenderData().PeekSharedData(), copy.PeekSharedData());
    EXPECT_EQ(0, sprite->GetRenderData().GetSharedData().vertices[0].pos.x);
    EXPECT_EQ(1, sprite->GetRenderData().PeekSharedData()->GetRefCount());

    // A copy read from the stored form has its own geometry as well.
    Sprite* read = MakeSprite();
    ASSERT_TRUE(ReadBytes(*read, WriteBytes(*sprite), false));
    read->GetRenderData().Unshare();
    read->GetRenderData().GetSharedData().vertices[1].pos.y = 7;
    EXPECT_EQ(1, sprite->GetRenderData().GetSharedData().vertices[1].pos.y);
}

TEST_F(SpriteTest, CreationMakesAQuadOrATracedMeshAroundThePivot)
{
    // The left half of a 32 x 16 texture is opaque.
    Texture2D* texture = MakeTexture(32, 16, [](int32_t x, int32_t) { return x < 16; });
    SpriteCreationSettings settings;
    settings.rect = Rectf(0, 0, 32, 16);
    settings.pivot = Vector2f(0.5f, 0);
    settings.pixelsPerUnit = 16;
    settings.meshType = kSpriteMeshFullRect;
    Sprite* quad = Create(*texture, settings);
    ASSERT_NE(nullptr, quad);
    EXPECT_STREQ("cut", quad->GetName());
    const SharedSpriteRenderData& q = quad->GetRenderData().GetSharedData();
    ASSERT_EQ(4u, q.vertices.size());
    ASSERT_EQ(6u, q.indices.size());
    float minX = 1e9f, maxX = -1e9f;
    for (const SpriteVertex& v : q.vertices)
    {
        minX = std::min(minX, v.pos.x);
        maxX = std::max(maxX, v.pos.x);
        // UVs come from the positions: the quad covers the whole texture.
        EXPECT_NEAR(v.pos.x / 2 + 0.5f, v.uv.x, 1e-6f);
        EXPECT_NEAR(v.pos.y, v.uv.y, 1e-6f);
    }
    EXPECT_FLOAT_EQ(-1, minX);
    EXPECT_FLOAT_EQ(1, maxX);
    const AABB box = quad->GetBounds(Vector2f(0, 0), false, false);
    EXPECT_FLOAT_EQ(0, box.GetCenter().x);
    EXPECT_FLOAT_EQ(0.5f, box.GetCenter().y);

    settings.meshType = kSpriteMeshTight;
    Sprite* tight = Create(*texture, settings);
    ASSERT_NE(nullptr, tight);
    const SharedSpriteRenderData& t = tight->GetRenderData().GetSharedData();
    ASSERT_FALSE(t.vertices.empty());
    EXPECT_EQ(0u, t.indices.size() % 3);
    // The traced mesh keeps to the opaque left half, grown by the extrusion and the tracer's push
    // (a pixel each), and reaches the rectangle's left edge.
    float tightMin = 1e9f, tightMax = -1e9f;
    for (const SpriteVertex& v : t.vertices)
    {
        tightMin = std::min(tightMin, v.pos.x);
        tightMax = std::max(tightMax, v.pos.x);
    }
    EXPECT_FLOAT_EQ(-1, tightMin);
    EXPECT_LE(tightMax, 2.0f / 16);
    EXPECT_GT(tightMax, -1.0f / 16);
}

TEST_F(SpriteTest, ATightMeshOfASmallDotKeepsToTheDot)
{
    // A 4 x 4 dot in the middle of the right half of 32 x 16.
    Texture2D* texture =
        MakeTexture(32, 16, [](int32_t x, int32_t y) { return x >= 22 && x < 26 && y >= 6 && y < 10; });
    SpriteCreationSettings settings;
    settings.rect = Rectf(16, 0, 16, 16);
    settings.pixelsPerUnit = 16;
    settings.meshType = kSpriteMeshTight;
    Sprite* dot = Create(*texture, settings);
    ASSERT_NE(nullptr, dot);
    const SharedSpriteRenderData& data = dot->GetRenderData().GetSharedData();
    ASSERT_FALSE(data.vertices.empty());
    for (const SpriteVertex& v : data.vertices)
    {
        EXPECT_LT(std::abs(v.pos.x), 5.0f / 16) << v.pos.x;
        EXPECT_LT(std::abs(v.pos.y), 5.0f / 16) << v.pos.y;
    }
}

TEST_F(SpriteTest, CreationRefusesRectanglesOutsideTheTextureAndBadScales)
{
    Texture2D* texture = MakeOpaqueTexture(32, 16);
    struct Case
    {
        Rectf rect;
        float pixelsPerUnit;
        const char* message;
    };
    const Case cases[] = {
        {Rectf(20, 0, 16, 16), 100, "does not lie inside the 32 x 16 texture"},
        {Rectf(-1, 0, 8, 8), 100, "does not lie inside"},
        {Rectf(0, 0, 0, 8), 100, "does not lie inside"},
        {Rectf(0, 0, 8, 8), -5, "pixels per unit must be positive (-5)"},
        {Rectf(0, 0, 8, 8), 0, "pixels per unit must be positive"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        SpriteCreationSettings settings;
        settings.rect = c.rect;
        settings.pixelsPerUnit = c.pixelsPerUnit;
        EXPECT_EQ(nullptr, Create(*texture, settings));
        EXPECT_EQ(1u, log.Count(kLogTypeError, c.message)) << c.message;
    }
}

TEST_F(SpriteTest, APackedSpriteIsAQuadOverItsPackedPixelsOrRefusedWithOneError)
{
    Texture2D* atlas = MakeOpaqueTexture(32, 16);
    // A 16 x 16 sprite whose 6 x 4 visible pixels, 3 from its left and 5 from its bottom, lie at
    // (20, 2) in the atlas; pivot at its centre, 8 pixels a unit.
    SpriteCreationSettings settings;
    settings.rect = Rectf(40, 8, 16, 16);
    settings.pixelsPerUnit = 8;
    Sprite* sprite = CreatePackedSprite(*atlas, settings, Rectf(20, 2, 6, 4), Vector2f(3, 5), "packed");
    ASSERT_NE(nullptr, sprite);
    objects.push_back(sprite);
    EXPECT_TRUE(sprite->IsPacked());
    EXPECT_FALSE(sprite->IsTightlyPacked());
    EXPECT_EQ(Vector4f(3, 5, 7, 7), sprite->GetPadding());
    const SharedSpriteRenderData& data = sprite->GetRenderData().GetSharedData();
    ASSERT_EQ(4u, data.vertices.size());
    EXPECT_EQ(6u, data.indices.size());
    for (const SpriteVertex& v : data.vertices)
    {
        // Corners of the packed pixels in the sprite's rectangle (pixels from its corner) ...
        const float x = v.pos.x * 8 + 8, y = v.pos.y * 8 + 8;
        EXPECT_TRUE(x == 3 || x == 9) << x;
        EXPECT_TRUE(y == 5 || y == 9) << y;
        // ... and their UVs the same corners of the texture rectangle in the atlas.
        EXPECT_FLOAT_EQ((x - 3 + 20) / 32, v.uv.x);
        EXPECT_FLOAT_EQ((y - 5 + 2) / 16, v.uv.y);
    }

    struct Case
    {
        Rectf textureRect;
        Vector2f offset;
        float pixelsPerUnit;
        const char* message;
    };
    const Case cases[] = {
        {Rectf(28, 2, 6, 4), Vector2f(3, 5), 8, "does not fit the 16 x 16 sprite inside the 32 x 16 atlas"},
        {Rectf(0, 0, 6, 4), Vector2f(12, 0), 8, "does not fit"},
        {Rectf(0, 0, 6, 4), Vector2f(-1, 0), 8, "does not fit"},
        {Rectf(0, 0, 6, 4), Vector2f(0, 0), 0, "pixels per unit must be positive (0)"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        settings.pixelsPerUnit = c.pixelsPerUnit;
        EXPECT_EQ(nullptr, CreatePackedSprite(*atlas, settings, c.textureRect, c.offset, "refused"));
        EXPECT_EQ(1u, log.Count(kLogTypeError, c.message)) << c.message;
    }
}

TEST_F(SpriteTest, StoredGeometryThatCannotBeDrawnIsDroppedWithOneError)
{
    struct Case
    {
        float pixelsPerUnit;
        std::vector<uint16_t> indices;
        const char* message;
    };
    const Case cases[] = {
        {100, {0, 1, 3}, "Sprite 'bad' is not drawn: an index lies past its vertices."},
        {100, {0, 1, 2, 0}, "Sprite 'bad' is not drawn: its index count is not a multiple of 3."},
        {-5, {0, 1, 2}, "Sprite 'bad' is not drawn: its pixels per unit are not positive."},
        {100, {0, 1, 2}, nullptr},
    };
    for (const Case& c : cases)
    {
        Sprite* stored = MakeSprite();
        stored->SetName("bad");
        stored->SetRect(Rectf(0, 0, 10, 10));
        stored->SetPixelsToUnits(c.pixelsPerUnit);
        SetVertices(*stored, {{0, 0}, {0, 1}, {1, 1}}, c.indices);
        Sprite* read = MakeSprite();
        ASSERT_TRUE(ReadBytes(*read, WriteBytes(*stored), false));
        LogRecorder log;
        read->AwakeAfterLoad(kAwakeFromLoadDefault);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(log.lines.empty());
            EXPECT_EQ(3u, read->GetRenderData().GetSharedData().indices.size());
            continue;
        }
        EXPECT_EQ(1u, log.Count(kLogTypeError, c.message)) << c.message;
        EXPECT_TRUE(read->GetRenderData().GetSharedData().vertices.empty());
        EXPECT_TRUE(read->GetRenderData().GetSharedData().indices.empty());
        const AABB box = read->GetBounds(Vector2f(0, 0), false, false);
        EXPECT_TRUE(std::isfinite(box.GetExtent().x));
    }
}

TEST_F(SpriteTest, ANewMasterTextureLimitMarksEverySpriteForARebuild)
{
    Texture2D* texture = MakeOpaqueTexture(16, 16);
    SpriteCreationSettings settings;
    settings.rect = Rectf(0, 0, 16, 16);
    settings.meshType = kSpriteMeshFullRect;
    Sprite* a = Create(*texture, settings);
    Sprite* b = Create(*texture, settings);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_FALSE(a->GetRenderData().rebuild);
    const int32_t before = Texture::GetMasterTextureLimit();
    SetTextureReloadListener(&MarkAllSpritesForRebuild);
    SetMasterTextureLimit(before, true); // the same value: nothing
    EXPECT_FALSE(a->GetRenderData().rebuild);
    SetMasterTextureLimit(before + 1, true);
    EXPECT_TRUE(a->GetRenderData().rebuild);
    EXPECT_TRUE(b->GetRenderData().rebuild);
    // The next UV update clears it.
    a->GetRenderData().UpdateUVs(false, a->GetPivot(), a->GetRect());
    EXPECT_FALSE(a->GetRenderData().rebuild);
    SetMasterTextureLimit(before, false);
    Texture::SetMasterTextureLimitValue(before);
    SetTextureReloadListener(nullptr);
}

TEST_F(SpriteTest, DestroyingASpriteTellsItsUsersToForgetIt)
{
    struct User
    {
        SpriteUserNode node;
        bool forgotten = false;
    };
    Sprite* sprite = NewObject<Sprite>();
    User users[2];
    for (User& u : users)
    {
        u.node.owner = &u;
        u.node.forget = [](void* owner) { static_cast<User*>(owner)->forgotten = true; };
        sprite->AddUser(u.node);
    }
    EXPECT_EQ(2u, sprite->GetUserCount());
    users[0].node.Unlink();
    EXPECT_EQ(1u, sprite->GetUserCount());
    Object::Destroy(sprite);
    EXPECT_FALSE(users[0].forgotten);
    EXPECT_TRUE(users[1].forgotten);
    EXPECT_FALSE(users[1].node.IsLinked());
}

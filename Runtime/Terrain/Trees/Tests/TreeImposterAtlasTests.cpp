#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/Trees/Tests/TreeTestSupport.h"
#include "Runtime/Terrain/Trees/TreeBillboards.h"
#include "Runtime/Terrain/Trees/TreeImposterAtlas.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
std::vector<TreeDatabase::Prototype> MeshPrototypes(const std::vector<float>& aspects)
{
    std::vector<TreeDatabase::Prototype> prototypes(aspects.size());
    for (size_t i = 0; i < aspects.size(); ++i)
    {
        prototypes[i].kind = TreeDatabase::kKindMesh;
        prototypes[i].treeAspectRatio = aspects[i];
    }
    return prototypes;
}
} // namespace

// The atlas is one row of slots, each share + 1 texel wide, in a texture of the nearer power of
// two (at most 2048): wider prototypes take 256 texels, narrower ones less.
TEST(TreeImposterAtlas, LayoutPutsOneSlotPerPrototypeInARow)
{
    const struct
    {
        std::vector<float> aspects;
        int32_t width;
        size_t probe;
        Vector4f rectangle;
    } cases[] = {
        {{1}, 256, 0, Vector4f(1.0f / 256, 0, 256.0f / 257 - 2.0f / 256, 1)},
        {{3}, 256, 0, Vector4f(1.0f / 256, 0, 256.0f / 257 - 2.0f / 256, 1)},
        // 128 + 1 texels: nearer to 128 than to 256.
        {{0.5f}, 128, 0, Vector4f(1.0f / 128, 0, 128.0f / 129 - 2.0f / 128, 1)},
        // 257 + 129 = 386: nearer 512 than 256.
        {{1, 0.5f}, 512, 1, Vector4f(256.0f / 386 + 1.0f / 512, 0, 128.0f / 386 - 2.0f / 512, 1)},
        // Ten full slots need 2570 texels: the width stays 2048 and the slots shrink.
        {std::vector<float>(10, 1.0f), 2048, 9,
         Vector4f(9 * 256.0f / 2570 + 1.0f / 2048, 0, 256.0f / 2570 - 2.0f / 2048, 1)},
        // No prototype: a texture of one texel.
        {{}, 1, 0, Vector4f()},
    };
    for (const auto& c : cases)
    {
        dynamic_array<Vector4f> rectangles(kMemTerrain);
        EXPECT_EQ(TreeImposterAtlas::ComputeLayout(MeshPrototypes(c.aspects), rectangles), c.width);
        ASSERT_EQ(rectangles.size(), c.aspects.size());
        if (c.aspects.empty())
            continue;
        const Vector4f& r = rectangles[c.probe];
        EXPECT_NEAR(r.x, c.rectangle.x, 1e-6f) << c.aspects.size();
        EXPECT_EQ(r.y, 0.0f);
        EXPECT_NEAR(r.z, c.rectangle.z, 1e-6f) << c.aspects.size();
        EXPECT_EQ(r.w, 1.0f);
    }
}

TEST(TreeImposterAtlas, AngleFactorTiltsBillboardsOnlyForSteepViews)
{
    const float k = 3.14159265f / 180.0f;
    const struct
    {
        float degrees, pitchTerm, up;
    } cases[] = {
        {90, 1, 1},
        {0, 0, 0.1f},
        {65, 1 - std::cos(65 * k), 0.5f},
        {40, 1 - std::cos(40 * k), 0.1f},
        // Looking up by 10 degrees comes as 350.
        {350, 1 - std::cos(10 * k), 0.1f},
        {-80, 1 - std::cos(80 * k), 3 * 0.64f - 2 * 0.512f},
    };
    for (const auto& c : cases)
    {
        float term = -1, up = -1;
        TreeImposterAtlas::AngleFactor(c.degrees * k, term, up);
        EXPECT_NEAR(term, c.pitchTerm, 1e-5f) << c.degrees;
        EXPECT_NEAR(up, c.up, 1e-5f) << c.degrees;
    }
}

// Turns are measured against the last drawing, so slow turns add up; a still view makes the
// mipmapped texture current after 16 updates, drawing once more.
TEST(TreeImposterAtlas, SlowTurnsAddUpAndStillViewsTakeTheMipmappedTexture)
{
    TreeTestScene s;
    const TreeDatabase& database = s.data->GetTreeDatabase();
    ASSERT_EQ(database.GetPrototypes()[0].kind, TreeDatabase::kKindMesh);
    // Without a device the textures count as made: the decisions are those of a device's.
    GfxDevice* device = &GetGfxDevice();
    SetGfxDevice(nullptr);
    struct Restore
    {
        GfxDevice* device;
        ~Restore() { SetGfxDevice(device); }
    } restore{device};
    TreeImposterAtlas atlas(database);
    ASSERT_NE(atlas.GetImposterCamera(), nullptr);
    EXPECT_TRUE(atlas.IsMipmappedCurrent());
    EXPECT_EQ(atlas.GetCurrentTexture()->GetName(), std::string("Tree Imposter Texture"));
    EXPECT_FALSE(atlas.GetImposterCamera()->GetEnabled());

    s.PlaceCamera(Vector3f(0, 10, 0), Vector3f(20, 0, 0));
    atlas.UpdateImposters(*s.camera);
    const int32_t first = atlas.GetRenderCount();
    EXPECT_GE(first, 1);
    EXPECT_NEAR(atlas.GetLastPitch(), 20 * 3.14159265f / 180, 1e-5f);
    EXPECT_FALSE(atlas.IsMipmappedCurrent());

    // 0.06 degrees: still; 0.12 in all: drawn again.
    s.PlaceCamera(Vector3f(0, 10, 0), Vector3f(20, 0.06f, 0));
    EXPECT_FALSE(atlas.UpdateImposters(*s.camera));
    EXPECT_EQ(atlas.GetRenderCount(), first);
    s.PlaceCamera(Vector3f(0, 10, 0), Vector3f(20, 0.12f, 0));
    EXPECT_FALSE(atlas.UpdateImposters(*s.camera));
    EXPECT_EQ(atlas.GetRenderCount(), first + 1);
    for (int i = 0; i < TreeImposterAtlas::kStableUpdatesForMipmaps; ++i)
        EXPECT_FALSE(atlas.UpdateImposters(*s.camera));
    EXPECT_FALSE(atlas.IsMipmappedCurrent());
    EXPECT_TRUE(atlas.UpdateImposters(*s.camera));
    EXPECT_TRUE(atlas.IsMipmappedCurrent());
    EXPECT_EQ(atlas.GetRenderCount(), first + 2);
    // A turn goes back to the plain texture.
    s.PlaceCamera(Vector3f(0, 10, 0), Vector3f(20, 5, 0));
    EXPECT_TRUE(atlas.UpdateImposters(*s.camera));
    EXPECT_FALSE(atlas.IsMipmappedCurrent());
}

TEST(TreeBillboards, SortRegionsFollowTheCameraAroundTheLeaf)
{
    const Vector3f lo(0, 0, 0), hi(10, 5, 10);
    const struct
    {
        float x, z;
        int32_t region;
    } cases[] = {
        {-1, 11, 0},
        {5, 11, 1},
        {11, 11, 2},
        {-1, 5, 3},
        {5, 5, 4},
        {11, 5, 5},
        {-1, -1, 6},
        {5, -1, 7},
        {11, -1, 8},
        // On the minimum is outside; on the maximum is inside.
        {0, 5, 3},
        {10, 10, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TreeSortDirectionIndex(Vector3f(c.x, 100, c.z), lo, hi), c.region) << c.x << ", " << c.z;
    EXPECT_EQ(kTreeSortDirections[0], Vector3f(-1, 0, 1));
    EXPECT_EQ(kTreeSortDirections[4], Vector3f(0, 0, 0));
    EXPECT_EQ(kTreeSortDirections[8], Vector3f(1, 0, -1));
}

// Quads go in ascending order along the direction; above the leaf and for equal keys the list
// order stays.
TEST(TreeBillboards, QuadOrderSortsAlongTheDirection)
{
    TreeTestScene s;
    s.SetTrees({Vector3f(0.5f, 0, 0.1f), Vector3f(0.2f, 0, 0.3f), Vector3f(0.2f, 0, 0.9f), Vector3f(0.7f, 0, 0.5f)});
    const int32_t list[4] = {0, 1, 2, 3};
    const TreeDatabase& database = s.data->GetTreeDatabase();
    const struct
    {
        int32_t direction;
        std::vector<uint32_t> order;
    } cases[] = {
        {4, {0, 1, 2, 3}}, {5, {1, 2, 0, 3}}, // +x: trees 1 and 2 tie and keep their order
        {3, {3, 0, 1, 2}},                    // -x
        {1, {0, 1, 3, 2}},                    // +z
        {6, {3, 2, 0, 1}},                    // (-1, 0, -1)
    };
    for (const auto& c : cases)
    {
        std::vector<uint32_t> order;
        TreeBillboardQuadOrder(database, list, 4, c.direction, order);
        EXPECT_EQ(order, c.order) << c.direction;
    }
}

TEST(TreeBillboards, QuadCornersCarryTheAtlasRectangleAndScaledOffsets)
{
    TreeTestScene s;
    TreeInstance tree = TreeTestScene::Tree(0.25f, 0.5f, 2, 1.5f);
    tree.position.y = 0.1f;
    tree.color = ColorRGBA32(255, 128, 64, 255);
    tree.lightmapColor = ColorRGBA32(128, 255, 255, 200);
    s.SetTrees(std::vector<TreeInstance>{tree});
    const TreeDatabase& database = s.data->GetTreeDatabase();
    const TreeDatabase::Prototype& p = database.GetPrototypes()[0];
    // The box: 4 high, its top at 4, 1.9 x its half width of 1 wide.
    ASSERT_FLOAT_EQ(p.treeHeight, 4);
    ASSERT_FLOAT_EQ(p.treeVisibleHeight, 4);
    ASSERT_FLOAT_EQ(p.treeWidth, 1.9f);
    dynamic_array<Vector4f> rectangles(kMemTerrain);
    TreeImposterAtlas::ComputeLayout(database.GetPrototypes(), rectangles);
    const Vector4f r = rectangles[0];
    for (bool linear : {false, true})
    {
        const TreeBillboardContext context{&database, &rectangles, Vector3f(1000, 100, 1000), Vector3f(10, 20, 30),
                                           linear};
        TreeBillboardVertex corners[4];
        AABB bounds;
        ASSERT_TRUE(MakeTreeBillboardQuad(context, database.GetInstances()[0], corners, &bounds));
        const struct
        {
            float u, v, x, y;
        } expected[4] = {
            {r.x, -4, -1.9f, 0},
            {r.x + r.z, -4, 1.9f, 0},
            {r.x, 4, -1.9f, 6},
            {r.x + r.z, 4, 1.9f, 6},
        };
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(corners[k].position, Vector3f(260, 30, 530));
            EXPECT_FLOAT_EQ(corners[k].uv0.x, expected[k].u) << k;
            EXPECT_FLOAT_EQ(corners[k].uv0.y, expected[k].v) << k;
            EXPECT_FLOAT_EQ(corners[k].uv1.x, expected[k].x) << k;
            EXPECT_FLOAT_EQ(corners[k].uv1.y, expected[k].y) << k;
        }
        // Colour times lightmap colour; through the sRGB curve in linear space (not the alpha).
        const ColorRGBA32 c = corners[0].color;
        if (linear)
            EXPECT_EQ(c, ColorRGBA32(55, 55, 13, 200));
        else
            EXPECT_EQ(c, ColorRGBA32(128, 128, 64, 200));
        EXPECT_EQ(bounds.GetCenter(), Vector3f(260, 30 + 1.5f * 2, 530));
        EXPECT_EQ(bounds.GetExtent(), Vector3f(1.9f, 3, 1.9f));
    }
    // 200 / 255 on the curve.
    EXPECT_EQ(TreeBillboardColor(ColorRGBA32(255, 255, 255, 255), ColorRGBA32(200, 255, 255, 255), true).r, 147);
}

#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/Support/StoredRecords.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshIntermediateRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Trees/Tests/TreeTestSupport.h"
#include "Runtime/Terrain/Trees/TreeBillboards.h"
#include "Runtime/Terrain/Trees/TreeImposterAtlas.h"
#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/RenderLoops/RenderJobState.h"
#include "Runtime/Terrain/Trees/TreeRenderer.h"

namespace
{
const dynamic_array<Light*> kNoLights(kMemTempAlloc);

// Trees along the camera's view (+z from x = 500) at the given world distances.
std::vector<TreeInstance> TreesAhead(const std::vector<float>& distances)
{
    std::vector<TreeInstance> trees;
    for (float d : distances)
        trees.push_back(TreeTestScene::Tree(0.5f, d / 1000.0f));
    return trees;
}

size_t LeafCount(const TreePartitionNode* node)
{
    if (node == nullptr)
        return 0;
    return node->IsLeaf() ? 1 : LeafCount(node->positive) + LeafCount(node->negative);
}

size_t LargestLeaf(const TreePartitionNode* node)
{
    if (node == nullptr)
        return 0;
    return node->IsLeaf() ? node->instances.size() : std::max(LargestLeaf(node->positive), LargestLeaf(node->negative));
}

// The meshes and materials drawn for the camera this frame.
std::vector<const MeshIntermediateRenderer*> Drawn(const Camera& camera)
{
    std::vector<const MeshIntermediateRenderer*> out;
    if (const IntermediateRenderers* list = FindCameraIntermediateRenderers(camera))
        for (uint32_t i = 0; i < list->GetCount(); ++i)
            out.push_back(static_cast<const MeshIntermediateRenderer*>(list->GetRenderer(i)));
    return out;
}

Vector4f VectorOf(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t index = sheet.FindProperty(FastPropertyName(name), ShaderPropertySheet::kVectorType);
    return index >= 0 ? sheet.GetVector(index) : Vector4f(-99, -99, -99, -99);
}
} // namespace

// The billboard start is the nearer of the two distances, the fade no longer than the gap to the
// tree distance and never negative.
TEST(TreeRenderer, DistancesAreClampedToTheTreeDistance)
{
    TreeTestScene s;
    s.SetTrees(TreesAhead({20, 45, 70, 90}));
    TreeRenderer trees(s.data->GetTreeDatabase(), Vector3f(0, 0, 0), Vector3f(1000, 100, 1000));
    ASSERT_TRUE(trees.HasDatabase());
    const struct
    {
        float treeDistance, billboard, fade;
        float start, fadeLength, nearLimit;
        size_t nearCount, billboards;
    } cases[] = {
        {100, 200, 10, 100, 0, 100, 4, 0}, // billboards beyond the tree distance: none
        {100, 50, 80, 50, 50, 100, 4, 0},  // the fade shortened to the gap
        {100, 50, -5, 50, 0, 50, 2, 2},    // a negative fade is none
        {60, 30, 10, 30, 10, 40, 1, 1},    // trees past 60 are not drawn at all
    };
    for (const auto& c : cases)
    {
        trees.Render(*s.camera, kNoLights, 50, 0, c.treeDistance, c.billboard, c.fade);
        EXPECT_FLOAT_EQ(trees.GetBillboardStart(), c.start) << c.treeDistance << " " << c.billboard << " " << c.fade;
        EXPECT_FLOAT_EQ(trees.GetFadeLength(), c.fadeLength) << c.fade;
        EXPECT_FLOAT_EQ(trees.GetNearLimit(), c.nearLimit) << c.fade;
        EXPECT_EQ(trees.GetNearList().size(), c.nearCount) << c.fade;
        EXPECT_EQ(trees.GetBillboardList().size(), c.billboards) << c.fade;
        ClearAllIntermediateRenderers();
    }
}

TEST(TreeRenderer, PartitionSplitsAboveFiveHundredTreesUnlessTheyShareAPlace)
{
    const struct
    {
        size_t count;
        bool spread;
        size_t leaves;
    } cases[] = {{500, true, 1}, {501, true, 2}, {2000, true, 4}, {1200, false, 1}};
    for (const auto& c : cases)
    {
        TreeTestScene s;
        std::vector<Vector3f> positions;
        for (size_t i = 0; i < c.count; ++i)
            positions.push_back(c.spread ? Vector3f(float(i % 40) / 40.0f, 0, float(i / 40) / 60.0f)
                                         : Vector3f(0.3f, 0, 0.7f));
        s.SetTrees(positions);
        TreeRenderer trees(s.data->GetTreeDatabase(), Vector3f(0, 0, 0), Vector3f(1000, 100, 1000));
        ASSERT_NE(trees.GetRoot(), nullptr);
        EXPECT_EQ(LeafCount(trees.GetRoot()), c.leaves) << c.count;
        EXPECT_LE(LargestLeaf(trees.GetRoot()), c.spread ? size_t(500) : c.count) << c.count;
        // The root covers every tree's box: the box's base sits on the ground, 4 high.
        EXPECT_FLOAT_EQ(trees.GetRoot()->boundsMin.y, 0);
        EXPECT_FLOAT_EQ(trees.GetRoot()->boundsMax.y, 4);
    }
}

// Trees nearer than the near limit are meshes (those fading cast no shadows), farther ones in
// reach billboards, farthest first; a tree of zero width or height is never drawn as a mesh.
TEST(TreeRenderer, NearTreesAreMeshesAndFadingOnesCastNoShadows)
{
    TreeTestScene s;
    std::vector<TreeInstance> list = TreesAhead({10, 35, 45, 60, 12});
    list[4].widthScale = 0;
    s.SetTrees(list);
    TreeRenderer trees(s.data->GetTreeDatabase(), Vector3f(0, 0, 0), Vector3f(1000, 100, 1000));
    trees.Render(*s.camera, kNoLights, 50, 3, 400, 30, 10);
    EXPECT_EQ(trees.GetNearList(), std::vector<int32_t>({0, 1, 4}));
    EXPECT_EQ(trees.GetBillboardList(), std::vector<int32_t>({3, 2}));
    const std::vector<TreeRenderer::NearTree>& near = trees.GetNearTrees();
    ASSERT_EQ(near.size(), 3u);
    EXPECT_EQ(near[0].fade, 1.0f);
    EXPECT_TRUE(near[0].castsShadows);
    EXPECT_GT(near[1].fade, 0.0f);
    EXPECT_LT(near[1].fade, 1.0f);
    EXPECT_FALSE(near[1].castsShadows);
    // f = (40 - 35) / 10 = 0.5 gives 0.5; the squash is fade + (1 - fade) x 0.04.
    EXPECT_FLOAT_EQ(near[1].fade, 0.5f);
    const ShaderPropertySheet& sheet = *near[1].properties;
    EXPECT_FLOAT_EQ(
        sheet.GetFloat(sheet.FindProperty(FastPropertyName("_SquashAmount"), ShaderPropertySheet::kFloatType)), 0.52f);
    EXPECT_EQ(VectorOf(sheet, "_TreeInstanceScale"), Vector4f(1, 1, 1, 1));
    // The camera looks along +z; the plane's w is half the billboard width times the up factor.
    const Vector4f squash = VectorOf(sheet, "_SquashPlaneNormal");
    EXPECT_NEAR(squash.z, 1, 1e-5f);
    EXPECT_NEAR(squash.w, 1.9f * 0.5f * 0.1f, 1e-5f);

    // Culling is handed the three near trees' nodes in near-list order, on the layer, the
    // zero-width one disabled; the fading one casts no shadow; each node carries its tree's sheet.
    std::vector<SceneRendererRecord> records;
    std::vector<AABB> bounds;
    trees.CollectSceneNodes(records, bounds);
    ASSERT_EQ(records.size(), 3u);
    ASSERT_EQ(bounds.size(), 3u);
    const int32_t order[3] = {0, 1, 4};
    for (size_t i = 0; i < 3; ++i)
    {
        auto* r = static_cast<LegacyTreeInstanceRenderer*>(records[i].renderer);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetTreeKind(), TreeIntermediateRenderer::kLegacy);
        EXPECT_EQ(r->GetTreeInstance(), order[i]);
        EXPECT_EQ(r->GetMesh(), s.mesh);
        EXPECT_EQ(r->GetMaterialInstanceID(0),
                  s.data->GetTreeDatabase().GetPrototypes()[0].materials[0]->GetInstanceID()); // its copy
        EXPECT_EQ(records[i].layer, 3u);
        EXPECT_EQ(r->GetLayer(), 3u);
        EXPECT_EQ(records[i].flags, i == 2 ? uint8_t(SceneRendererRecord::kRemovalPending) : uint8_t(0)) << i;
        EXPECT_EQ(r->GetRendererData().m_CustomProperties, near[i].properties) << i;
        // The box stands on the ground at the tree: 2 wide, 4 high times its scales.
        EXPECT_FLOAT_EQ(bounds[i].GetCenter().z, order[i] == 4 ? 12.0f : (i == 0 ? 10.0f : 35.0f)) << i;
    }
    EXPECT_EQ(records[0].renderer->GetShadowCastingMode(), 1u);
    EXPECT_TRUE(records[0].renderer->GetReceiveShadows());
    EXPECT_EQ(records[1].renderer->GetShadowCastingMode(), 0u);
    EXPECT_FALSE(records[1].renderer->GetReceiveShadows());
    // The billboards stay one-frame meshes of the camera.
    int billboards = 0;
    for (const MeshIntermediateRenderer* r : Drawn(*s.camera))
    {
        EXPECT_EQ(r->GetLayer(), 3u);
        billboards += r->GetMaterialInstanceID(0) == trees.GetBillboardMaterial()->GetInstanceID() ? 1 : 0;
    }
    EXPECT_EQ(billboards, 1);
    ASSERT_EQ(trees.GetBillboardMeshes().size(), 1u);
    EXPECT_EQ(trees.GetBillboardMeshes()[0]->GetVertexCount(), 8u);
}

// The batcher joins render nodes into one run while their property sheets' hashes agree, and
// draws the run with the first node's sheet. Each near tree's sheet is hashed as it was filled:
// trees of other scales, colours or fades never share a run (with stale hashes, all 0, the
// shadow pass drew runs of trees with one tree's scale and bend, moving their shadows).
TEST(TreeRenderer, NearTreeSheetsAreHashedSoTheirRunsSplit)
{
    TreeTestScene s;
    std::vector<TreeInstance> list = TreesAhead({10, 12, 14, 16, 35});
    list[1].widthScale = 1.3f;  // wider
    list[2].heightScale = 0.8f; // lower
    list[3].color = ColorRGBA32(200, 120, 40, 255);
    s.SetTrees(list);
    TreeRenderer trees(s.data->GetTreeDatabase(), Vector3f(0, 0, 0), Vector3f(1000, 100, 1000));
    for (int frame = 0; frame < 2; ++frame)
    {
        trees.Render(*s.camera, kNoLights, 50, 0, 400, 30, 10);
        const std::vector<TreeRenderer::NearTree>& near = trees.GetNearTrees();
        ASSERT_EQ(near.size(), 5u);
        std::set<uint32_t> hashes;
        for (const TreeRenderer::NearTree& tree : near)
        {
            const uint32_t kept = tree.properties->GetHash();
            EXPECT_NE(kept, 0u) << "tree " << tree.instance;
            EXPECT_EQ(kept, tree.properties->ComputeHash()) << "tree " << tree.instance;
            hashes.insert(kept);
        }
        EXPECT_EQ(hashes.size(), near.size()) << "frame " << frame;
        // The billboards' one sheet, filled again every render, is hashed too.
        ShaderPropertySheet& billboard = *trees.GetBillboardProperties();
        const uint32_t kept = billboard.GetHash();
        EXPECT_NE(kept, 0u);
        EXPECT_EQ(kept, billboard.ComputeHash());
        ClearAllIntermediateRenderers();
        s.PlaceCamera(Vector3f(500, 12, 1), Vector3f(5, 0, 0));
    }
}

// A sheet handed out with a render's draws is never written again: the device (its render thread
// on a threaded device) may read it after the next render has begun.
TEST(TreeRenderer, EachRenderFillsABillboardSheetOfItsOwn)
{
    TreeTestScene s;
    s.SetTrees(TreesAhead({60, 80}));
    TreeRenderer trees(s.data->GetTreeDatabase(), Vector3f(0, 0, 0), Vector3f(1000, 100, 1000));
    trees.Render(*s.camera, kNoLights, 50, 0, 400, 30, 10);
    ShaderPropertySheet* first = trees.GetBillboardProperties();
    first->AddRef(); // as the device holds it
    const Vector4f before = VectorOf(*first, "_TreeBillboardCameraPos");
    const uint32_t hash = first->GetHash();
    ClearAllIntermediateRenderers();
    s.PlaceCamera(Vector3f(500, 20, 5));
    trees.Render(*s.camera, kNoLights, 50, 0, 400, 30, 10);
    EXPECT_NE(trees.GetBillboardProperties(), first);
    EXPECT_EQ(VectorOf(*first, "_TreeBillboardCameraPos"), before);
    EXPECT_EQ(first->GetHash(), hash);
    EXPECT_EQ(VectorOf(*trees.GetBillboardProperties(), "_TreeBillboardCameraPos").y, 20.0f);
    first->Release(kMemShader);
}

TEST(TreeRenderer, TreesBehindTheCameraStayOutOfTheBillboards)
{
    TreeTestScene s;
    s.PlaceCamera(Vector3f(500, 10, 500));
    // 50 units ahead and 50 behind: only the one in view is a billboard; the other is left to the
    // near filter, which drops it.
    s.SetTrees({Vector3f(0.5f, 0, 0.55f), Vector3f(0.5f, 0, 0.45f)});
    TreeRenderer trees(s.data->GetTreeDatabase(), Vector3f(0, 0, 0), Vector3f(1000, 100, 1000));
    trees.Render(*s.camera, kNoLights, 50, 0, 400, 30, 10);
    EXPECT_EQ(trees.GetBillboardList(), std::vector<int32_t>({0}));
    EXPECT_TRUE(trees.GetNearList().empty());
}

// Leaves wholly past the near limit draw one kept mesh; changing the colour space makes them
// anew (their vertex colours depend on it); a leaf not drawn loses its mesh.
TEST(TreeRenderer, FarLeavesKeepOneMeshUntilTheColourSpaceChanges)
{
    TreeTestScene s;
    std::vector<Vector3f> positions;
    for (int i = 0; i < 600; ++i)
        positions.push_back(Vector3f(0.3f + float(i % 30) * 0.01f, 0, 0.5f + float(i / 30) * 0.01f));
    s.SetTrees(positions);
    TreeRenderer trees(s.data->GetTreeDatabase(), Vector3f(0, 0, 0), Vector3f(1000, 100, 1000));
    trees.Render(*s.camera, kNoLights, 50, 0, 2000, 30, 10);
    ASSERT_EQ(trees.GetUsedNodes().size(), 2u);
    std::set<int32_t> first, regions;
    for (const TreePartitionNode* node : trees.GetUsedNodes())
    {
        ASSERT_NE(node->mesh, nullptr);
        EXPECT_EQ(node->mesh->GetVertexCount(), node->instances.size() * 4);
        regions.insert(node->sortDirection);
        first.insert(node->mesh->GetInstanceID());
    }
    // Split on x at 445: the camera (x 500, before both in z) is beside one leaf, right of the other.
    EXPECT_EQ(regions, std::set<int32_t>({7, 8}));
    ClearAllIntermediateRenderers();
    trees.Render(*s.camera, kNoLights, 50, 0, 2000, 30, 10);
    std::set<int32_t> second;
    for (const TreePartitionNode* node : trees.GetUsedNodes())
        second.insert(node->mesh->GetInstanceID());
    EXPECT_EQ(second, first);
    // Player settings of the test's own, in the other colour space.
    PlayerSettings* previous = GetPlayerSettings();
    PlayerSettings* settings = NewObject<PlayerSettings>();
    settings->m_ActiveColorSpace = GetActiveColorSpace() == 1 ? 0 : 1;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    ClearAllIntermediateRenderers();
    trees.Render(*s.camera, kNoLights, 50, 0, 2000, 30, 10);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, previous);
    Object::Destroy(settings);
    ASSERT_EQ(trees.GetUsedNodes().size(), 2u);
    for (const TreePartitionNode* node : trees.GetUsedNodes())
    {
        ASSERT_NE(node->mesh, nullptr);
        EXPECT_EQ(first.count(node->mesh->GetInstanceID()), 0u);
    }
    // Turned away: no leaf is drawn, every mesh goes.
    s.PlaceCamera(Vector3f(500, 10, 0), Vector3f(0, 180, 0));
    ClearAllIntermediateRenderers();
    trees.Render(*s.camera, kNoLights, 50, 0, 2000, 30, 10);
    EXPECT_TRUE(trees.GetUsedNodes().empty());
    const TreePartitionNode* root = trees.GetRoot();
    EXPECT_EQ(root->positive->mesh, nullptr);
    EXPECT_EQ(root->negative->mesh, nullptr);
}

// The bend rotation: noise first, then the wind's lean about the horizontal axis across it.
TEST(TreeRenderer, BendMatrixIsTheWindLeanTimesTheNoiseRotation)
{
    const struct
    {
        Vector3f world;
        Vector4f wind;
        float fade, bend, time;
    } cases[] = {
        {Vector3f(10, 0, 20), Vector4f(0.6f, 0, 0.8f, 2), 1, 2, 3},
        {Vector3f(-4, 3, 7), Vector4f(0, 0, 0, 1.5f), 0.5f, 1, 0.25f},
        {Vector3f(1, 0, 1), Vector4f(1, 0, 0, 0), 1, 1, 0},
    };
    const float k = 0.017453292f;
    for (const auto& c : cases)
    {
        const float nx = PerlinNoiseScriptValue(c.world.x * 0.22f - c.time * 4.7f, c.world.x * 9.005f);
        const float nz = PerlinNoiseScriptValue(c.world.z * 0.22f - c.time * 4.3f, c.world.z * 9.005f);
        const float p = c.fade * c.bend, q = p * k * c.wind.w;
        const float ax = nx * 0.7f * q, az = nz * 0.5f * q;
        // Z, then X (the noise has no Y part).
        const float cz = std::cos(az), sz = std::sin(az), cx = std::cos(ax), sx = std::sin(ax);
        const float rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
        const float rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
        float noise[3][3] = {}, lean[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, expected[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int m = 0; m < 3; ++m)
                    noise[i][j] += rx[i][m] * rz[m][j];
        const float h = std::sqrt(c.wind.x * c.wind.x + c.wind.z * c.wind.z);
        if (h > 1e-5f)
        {
            // Rodrigues about (wind.z, 0, -wind.x) / h by 7 degrees x p x h.
            const float axis[3] = {c.wind.z / h, 0, -c.wind.x / h};
            const float angle = 7 * k * p * h, ca = std::cos(angle), sa = std::sin(angle);
            const float K[3][3] = {{0, -axis[2], axis[1]}, {axis[2], 0, -axis[0]}, {-axis[1], axis[0], 0}};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                {
                    float kk = 0;
                    for (int m = 0; m < 3; ++m)
                        kk += K[i][m] * K[m][j];
                    lean[i][j] = (i == j ? 1.0f : 0.0f) + sa * K[i][j] + (1 - ca) * kk;
                }
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int m = 0; m < 3; ++m)
                    expected[i][j] += lean[i][m] * noise[m][j];
        const Matrix4x4f got = TreeRenderer::ComputeBendMatrix(c.world, c.wind, c.fade, c.bend, c.time);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(got.Get(i, j), expected[i][j], 1e-5f) << i << j << " wind " << c.wind.x;
        EXPECT_EQ(got.Get(0, 3), 0.0f);
        EXPECT_EQ(got.Get(3, 3), 1.0f);
    }
}

TEST(TreeRenderer, LightProbesFollowTheRangeByInstanceIndex)
{
    TreeTestScene s;
    s.SetTrees(TreesAhead({10}));
    TreeRenderer trees(s.data->GetTreeDatabase(), Vector3f(0, 0, 0), Vector3f(1000, 100, 1000));
    const struct
    {
        int32_t base, count, instance, probe;
    } cases[] = {{-1, 0, 0, -1}, {10, 5, 3, 13}, {10, 5, 5, -1}, {0, 2, 1, 1}, {-1, 8, 2, -1}};
    for (const auto& c : cases)
    {
        trees.SetLightProbeRange(c.base, c.count);
        EXPECT_EQ(trees.GetLightProbeIndex(c.instance), c.probe) << c.base << " " << c.count << " " << c.instance;
    }
}

// The terrain makes one tree renderer per camera (bias multiplier 1) and rebuilds its partition
// when the trees change.
TEST(TreeRenderer, TerrainKeepsOnePerCameraAndReloadsWhenTreesChange)
{
    TreeTestScene s;
    s.SetTrees(TreesAhead({10, 20}));
    Terrain& terrain = s.scene.MakeTerrain("Land", s.data);
    TerrainRendererSet* set = terrain.GetRenderersForCamera(*s.camera, true);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->trees, nullptr);
    EXPECT_EQ(set->trees->GetLODBiasMultiplier(), 1.0f);
    EXPECT_EQ(set->trees->GetRoot()->instances.size(), 2u);
    s.SetTrees(TreesAhead({10, 20, 30}));
    terrain.ApplyPendingChanges();
    EXPECT_EQ(terrain.GetRendererSets()[0].trees->GetRoot()->instances.size(), 3u);
}

// The manager's cull draws the trees of terrains that draw trees, with the terrain's distances
// and layer; a terrain that draws no trees (or a tree distance of 0) leaves them out.
TEST(TreeRenderer, TheTerrainManagersCullDrawsTheTrees)
{
    TreeTestScene s;
    s.SetTrees(TreesAhead({10, 100}));
    Terrain& terrain = s.MakeTreeTerrain(400, 30, 5);
    const auto meshTrees = [&] {
        int count = 0;
        for (const TreeIntermediateRenderer* r : s.CullTrees())
            count += r->GetTreeKind() == TreeIntermediateRenderer::kLegacy ? 1 : 0;
        return count;
    };
    EXPECT_EQ(meshTrees(), 1);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    const TreeRenderer& trees = *terrain.GetRendererSets()[0].trees;
    EXPECT_EQ(trees.GetNearLimit(), 35.0f);
    EXPECT_EQ(trees.GetNearList(), std::vector<int32_t>({0}));
    EXPECT_EQ(trees.GetBillboardList(), std::vector<int32_t>({1}));
    const struct
    {
        float distance;
        bool draw;
        int meshes;
    } cases[] = {{0, true, 0}, {0.001f, true, 0}, {400, false, 0}, {400, true, 1}};
    for (const auto& c : cases)
    {
        ClearAllIntermediateRenderers();
        terrain.m_TreeDistance = c.distance;
        terrain.m_DrawTreesAndFoliage = c.draw;
        EXPECT_EQ(meshTrees(), c.meshes) << c.distance << " " << c.draw;
    }
}

// A terrain's mesh trees culled as a frame culls them: near trees in view are kept; near trees
// outside the view, trees past the near limit (billboards) and past the tree distance are not;
// a zero-scale tree never. The nodes kept are the lasting ones, the same from frame to frame.
TEST(TreeRenderer, TheTerrainsNearTreesAreCulledAgainstTheView)
{
    TreeTestScene s;
    s.PlaceCamera(Vector3f(500, 2, 500));
    std::vector<TreeInstance> list = {
        TreeTestScene::Tree(0.5f, 0.51f),         // 10 ahead
        TreeTestScene::Tree(0.5f, 0.49f),         // 10 behind: near, out of view
        TreeTestScene::Tree(0.53f, 0.5f),         // 30 to the right: out of a 60 degree view
        TreeTestScene::Tree(0.5f, 0.56f),         // 60 ahead: a billboard
        TreeTestScene::Tree(0.5f, 0.95f),         // 450 ahead: past the tree distance
        TreeTestScene::Tree(0.505f, 0.52f, 0, 1), // no width
        TreeTestScene::Tree(0.495f, 0.515f),      // 15 ahead, a little left
    };
    s.SetTrees(list);
    s.MakeTreeTerrain(400, 30, 10);
    std::vector<int32_t> kept;
    std::vector<TreeIntermediateRenderer*> first = s.CullTrees();
    for (const TreeIntermediateRenderer* r : first)
        kept.push_back(r->GetTreeInstance());
    EXPECT_EQ(kept, std::vector<int32_t>({0, 6}));
    const TreeRenderer& trees = *s.Trees();
    EXPECT_EQ(trees.GetBillboardList(), std::vector<int32_t>({3}));
    EXPECT_EQ(trees.GetLegacyNodes().renderers.size(), list.size()) << "one node a mesh tree";
    for (int frame = 0; frame < 3; ++frame)
    {
        ClearAllIntermediateRenderers();
        EXPECT_EQ(s.CullTrees(), first) << frame;
    }
    // Turned around, the tree behind is kept instead.
    s.PlaceCamera(Vector3f(500, 2, 500), Vector3f(0, 180, 0));
    kept.clear();
    for (const TreeIntermediateRenderer* r : s.CullTrees())
        kept.push_back(r->GetTreeInstance());
    EXPECT_EQ(kept, std::vector<int32_t>({1}));
    // Changed trees are laid out again: new nodes for the new trees.
    s.SetTrees(std::vector<TreeInstance>{TreeTestScene::Tree(0.5f, 0.48f)});
    kept.clear();
    for (const TreeIntermediateRenderer* r : s.CullTrees())
        kept.push_back(r->GetTreeInstance());
    EXPECT_EQ(kept, std::vector<int32_t>({0}));
    EXPECT_EQ(s.Trees()->GetLegacyNodes().renderers.size(), 1u);
}

// A near mesh tree with a probe of its own (the range the terrain's probe data give) is drawn by
// that probe: its node carries the probe index and the own-probe flag, which the render loops
// read instead of blending the probes around it; without a range it blends like any renderer.
TEST(TreeRenderer, ANearTreeWithAProbeOfItsOwnIsLitByIt)
{
    TreeTestScene s;
    s.SetTrees(TreesAhead({10, 12, 14}));
    TreeRenderer trees(s.data->GetTreeDatabase(), Vector3f(0, 0, 0), Vector3f(1000, 100, 1000));
    trees.Render(*s.camera, kNoLights, 50, 0, 400, 30, 10);
    // 30 baked probes, probe k's first coefficient k + 1 and its last -k.
    std::vector<float> coefficients(30 * SphericalHarmonicsL2::kFloatCount, 0.5f);
    for (int32_t k = 0; k < 30; ++k)
    {
        coefficients[size_t(k) * SphericalHarmonicsL2::kFloatCount] = float(k) + 1.0f;
        coefficients[size_t(k) * SphericalHarmonicsL2::kFloatCount + 26] = -float(k);
    }
    LightProbeData probes;
    probes.bakedCoefficients = coefficients.data();
    probes.probeCount = 30;
    probes.sceneHasProbes = true;
    probes.assetHasData = true;
    const struct
    {
        int32_t base, count;
        int32_t probes[3];
    } cases[] = {{-1, 0, {-1, -1, -1}}, {20, 3, {20, 21, 22}}, {4, 2, {4, 5, -1}}, {-1, 0, {-1, -1, -1}}};
    for (const auto& c : cases)
    {
        trees.SetLightProbeRange(c.base, c.count);
        for (int32_t instance = 0; instance < 3; ++instance)
        {
            SCOPED_TRACE(c.base * 100 + instance);
            const int32_t node = trees.GetInstanceNode(instance);
            ASSERT_GE(node, 0);
            auto* r = static_cast<LegacyTreeInstanceRenderer*>(trees.GetLegacyNodes().renderers[size_t(node)]);
            EXPECT_EQ(r->GetLightProbeUsage(), 1u) << "the prefab's mesh renderer blends probes";
            EXPECT_EQ(r->GetLightProbeIndex(), c.probes[instance]);
            // The node the render loops draw.
            RenderNodeQueue queue(kMemRenderer);
            PageAllocatorCursor cursor(queue.GetPageAllocator());
            queue.GetNodeStorage().resize_uninitialized(1);
            const RenderNodeRequest request = {r, 0.0f, 0, &cursor};
            ASSERT_EQ(r->AddAsRenderNode(queue, request), 0);
            const RenderNode& drawn = queue.GetNode(0);
            EXPECT_EQ(drawn.lightProbeTetrahedron, c.probes[instance]);
            EXPECT_EQ((drawn.rendererData.m_Flags & BaseRenderer::kOwnProbeDataBit) != 0, c.probes[instance] >= 0);
            // Lit by the probe: its coefficients are the node's light; without one the node
            // blends the cell around it, of which this scene has none.
            EXPECT_TRUE(IsNodeProbeLit(drawn, probes));
            SphericalHarmonicsL2 light;
            GetNodeProbeSH(probes, drawn, light);
            EXPECT_FLOAT_EQ(light.sh[0], c.probes[instance] >= 0 ? float(c.probes[instance]) + 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(light.sh[26], c.probes[instance] >= 0 ? -float(c.probes[instance]) : 0.0f);
            EXPECT_EQ(drawn.batchingFlags, 3u);
            EXPECT_EQ(drawn.materialCount, 1);
            if (drawn.cleanup != nullptr)
                drawn.cleanup(queue, 0);
        }
    }
}

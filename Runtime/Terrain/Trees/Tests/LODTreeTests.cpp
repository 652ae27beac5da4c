// Level-of-detail trees: a prefab with a LODGroup whose levels are mesh renderers and a last
// billboard level; every tree is a group of its tree renderer's own LOD data, the camera's
// selection decides what is drawn, and the wind sheets go only to the trees drawn, once a frame.
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Billboards/Billboard.h"
#include "Runtime/Camera/Billboards/BillboardAsset.h"
#include "Runtime/Camera/Billboards/BillboardRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Wind/WindZone.h"
#include "Runtime/Meshes/Renderers/LODGroup.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/Trees/Tests/TreeTestSupport.h"
#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"
#include "Runtime/Terrain/Trees/TreeRenderer.h"
#include "Runtime/Terrain/Wind/TreeWindAsset.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
const dynamic_array<Light*> kNoLights(kMemTempAlloc);

// A prefab of three levels: "High" on level 0, "Trunk" on levels 0 and 1, the billboard "Far" on
// level 2; the group is 2 units. With `wind`, "High" carries a tree wind component naming it.
struct LODPrefab
{
    LODPrefab(TreeTestScene& s, TreeWindAsset* wind = nullptr)
    {
        asset = NewObject<BillboardAsset>();
        s.scene.objects.push_back(asset->GetInstanceID());
        asset->SetSize(3, 6, 0);
        asset->SetMaterial(s.material->GetInstanceID());
        GameObject& root = s.scene.Make("LODTree", Vector3f(0, -500, 0));
        auto part = [&](const char* name, const Vector3f& offset) {
            GameObject& go = s.scene.Make(name, Vector3f(0, -500, 0) + offset);
            go.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());
            AddComponentOfClass(go, 33);
            auto* renderer = static_cast<Renderer*>(AddComponentOfClass(go, 23));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(s.material->GetInstanceID(), 0);
            go.QueryComponent<MeshFilter>()->SetSharedMesh(s.mesh->GetInstanceID());
            return renderer;
        };
        high = part("High", Vector3f(0, 0, 0));
        trunk = part("Trunk", Vector3f(0, 1, 0));
        if (wind != nullptr)
            static_cast<TreeWindComponent*>(AddComponentOfClass(high->GetGameObject(), 1181))
                ->SetWindAsset(wind->GetInstanceID());
        GameObject& far = s.scene.Make("Far", Vector3f(0, -500, 0));
        far.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());
        billboard = static_cast<BillboardRenderer*>(AddComponentOfClass(far, 227));
        billboard->SetBillboard(asset->GetInstanceID());
        group = static_cast<LODGroup*>(AddComponentOfClass(root, 205));
        dynamic_array<LODLevel> levels(kMemRenderer);
        levels.resize_initialized(3);
        levels[0].screenRelativeHeight = 0.3f;
        levels[1].screenRelativeHeight = 0.1f;
        levels[2].screenRelativeHeight = 0.001f;
        levels[0].renderers.push_back(LODRenderer{PPtr<Renderer>(high->GetInstanceID())});
        levels[0].renderers.push_back(LODRenderer{PPtr<Renderer>(trunk->GetInstanceID())});
        levels[1].renderers.push_back(LODRenderer{PPtr<Renderer>(trunk->GetInstanceID())});
        levels[2].renderers.push_back(LODRenderer{PPtr<Renderer>(billboard->GetInstanceID())});
        group->SetLODs(levels);
        group->SetSize(2);
        TreePrototype prototype;
        prototype.prefab = PPtr<GameObject>(root.GetInstanceID());
        s.data->SetTreePrototypes(&prototype, 1);
    }
    BillboardAsset* asset;
    Renderer* high;
    Renderer* trunk;
    BillboardRenderer* billboard;
    LODGroup* group;
};

TreeInstance LODTree(float x, float z, float width, float height, float rotation = 0)
{
    TreeInstance tree = TreeTestScene::Tree(x, z, width, height);
    tree.rotation = rotation;
    return tree;
}

// What culling kept of each tree instance.
struct Handed
{
    std::vector<const LODTreeInstanceRenderer*> meshes;
    std::vector<const BillboardTreeInstanceRenderer*> billboards;
};

std::map<int32_t, Handed> Kept(const std::vector<TreeIntermediateRenderer*>& kept)
{
    std::map<int32_t, Handed> out;
    for (const TreeIntermediateRenderer* tree : kept)
    {
        if (tree->GetTreeKind() == TreeIntermediateRenderer::kLOD)
            out[tree->GetTreeInstance()].meshes.push_back(static_cast<const LODTreeInstanceRenderer*>(tree));
        else if (tree->GetTreeKind() == TreeIntermediateRenderer::kBillboard)
            out[tree->GetTreeInstance()].billboards.push_back(static_cast<const BillboardTreeInstanceRenderer*>(tree));
    }
    return out;
}
} // namespace

TEST(TreeRenderer, LODTreesAreGroupsAtTheTreesWithTheirRenderersLevels)
{
    TreeTestScene s;
    LODPrefab prefab(s);
    ASSERT_EQ(s.data->GetTreeDatabase().GetPrototypes()[0].kind, TreeDatabase::kKindLODGroup);
    // Camera at (500, 0, 90) looking along +z.
    s.SetTrees({
        LODTree(0.5f, 0.100f, 1.5f, 2.0f, 0.5f), // 10 ahead, 4 units of world size: level 0
        LODTree(0.5f, 0.102f, 1.0f, 1.0f),       // 12 ahead, 2 units: level 1
        LODTree(0.5f, 0.490f, 1.0f, 1.0f, 1.0f), // 400 ahead: the billboard level
        LODTree(0.5f, 0.050f, 1.0f, 1.0f),       // behind the camera
        LODTree(0.5f, 0.110f, 0.0f, 1.0f),       // no width: never drawn
    });
    s.PlaceCamera(Vector3f(500, 0, 90));
    Terrain& terrain = s.MakeTreeTerrain(1000, 300, 10, 3);
    std::map<int32_t, Handed> handed = Kept(s.CullTrees());
    ASSERT_NE(s.Trees(), nullptr);
    const TreeRenderer& trees = *s.Trees();
    ASSERT_TRUE(trees.HasDatabase());

    // One group a tree (index 0 is none), at the tree, its size the group's times the larger of
    // width × the wider horizontal scale and height × the vertical scale.
    const LODGroupManager& lods = trees.GetLODData();
    ASSERT_EQ(lods.GetGroupCount(), 6u);
    ASSERT_EQ(trees.GetLODTrees().size(), 5u);
    const float sizes[5] = {4, 2, 2, 2, 2};
    const float z[5] = {100, 102, 490, 50, 110};
    for (size_t i = 0; i < 5; ++i)
    {
        const LODGroupRecord& record = lods.GetRecord(trees.GetLODTrees()[i].group);
        EXPECT_FLOAT_EQ(record.worldSize, sizes[i]) << i;
        EXPECT_FLOAT_EQ(record.worldReferencePoint.x, 500) << i;
        EXPECT_FLOAT_EQ(record.worldReferencePoint.z, z[i]) << i;
        EXPECT_EQ(record.levelCount, 3u);
    }
    // The prefab's distinct mesh renderers and the levels that list them.
    const LODTreePrototype& prototype = trees.GetLODPrototypes()[0];
    ASSERT_EQ(prototype.parts.size(), 2u);
    EXPECT_EQ(prototype.parts[0].levelMask, 1u);
    EXPECT_EQ(prototype.parts[1].levelMask, 3u);
    EXPECT_FLOAT_EQ(prototype.parts[1].local.GetPosition().y, 1.0f) << "the trunk's place in the prefab";
    EXPECT_EQ(prototype.billboardAsset, prefab.asset->GetInstanceID());
    EXPECT_TRUE(prototype.description.endsInBillboard);

    ASSERT_EQ(handed[0].meshes.size(), 2u) << "level 0: both renderers";
    EXPECT_TRUE(handed[0].billboards.empty());
    ASSERT_EQ(handed[1].meshes.size(), 1u) << "level 1: the trunk";
    EXPECT_FLOAT_EQ(handed[1].meshes[0]->GetRendererData().m_WorldMatrix.GetPosition().y, 1.0f);
    EXPECT_TRUE(handed[2].meshes.empty());
    ASSERT_EQ(handed[2].billboards.size(), 1u);
    EXPECT_EQ(handed.count(3), 0u) << "out of view";
    EXPECT_EQ(handed.count(4), 0u) << "no width";
    EXPECT_EQ(handed[0].meshes[0]->GetLayer(), 3u);
    // Rotated and scaled like the tree: a tree turned by 0.5 radians and 1.5 wide.
    const Matrix4x4f& m = handed[0].meshes[0]->GetRendererData().m_WorldMatrix;
    EXPECT_NEAR(m.Get(0, 0), 1.5f * std::cos(0.5f), 1e-5f);

    // The billboard node: the asset's data, width and height scaled, the tree's rotation, no wind.
    const BillboardTreeInstanceRenderer* far = handed[2].billboards[0];
    RenderNodeQueue queue(kMemRenderer);
    PageAllocatorCursor cursor(queue.GetPageAllocator());
    queue.GetNodeStorage().resize_uninitialized(1);
    const RenderNodeRequest request = {const_cast<BillboardTreeInstanceRenderer*>(far), 0.0f, 0, &cursor};
    ASSERT_EQ(const_cast<BillboardTreeInstanceRenderer*>(far)->AddAsRenderNode(queue, request), 0);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.drawOne, &Billboard::DrawNode);
    EXPECT_EQ(node.cleanup, &Billboard::ReleaseNode);
    EXPECT_EQ(node.batchingFlags, 1u);
    const auto* data = static_cast<const BillboardRenderNodeData*>(node.kindData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data, prefab.asset->GetData());
    EXPECT_FLOAT_EQ(data->params[0], 1.0f);
    EXPECT_FLOAT_EQ(data->params[1], 1.0f);
    EXPECT_FLOAT_EQ(data->params[2], 1.0f);
    EXPECT_FLOAT_EQ(data->params[3], 0.0f);
    Billboard::ReleaseNode(queue, 0);

    // Nearer, the far tree turns into meshes; past the tree distance nothing is drawn.
    s.PlaceCamera(Vector3f(500, 0, 485));
    handed = Kept(s.CullTrees());
    EXPECT_EQ(handed[2].meshes.size(), 2u);
    EXPECT_TRUE(handed[2].billboards.empty());
    s.PlaceCamera(Vector3f(500, 0, 90));
    terrain.m_TreeDistance = 100;
    terrain.m_TreeBillboardDistance = 30;
    handed = Kept(s.CullTrees());
    EXPECT_EQ(handed.count(2), 0u);
    EXPECT_EQ(handed[0].meshes.size(), 2u);

    // A reload rebuilds the groups and nodes at the next render.
    terrain.m_TreeDistance = 1000;
    terrain.m_TreeBillboardDistance = 300;
    s.SetTrees({LODTree(0.5f, 0.100f, 2.0f, 2.0f)});
    handed = Kept(s.CullTrees());
    EXPECT_EQ(s.Trees()->GetLODData().GetGroupCount(), 2u);
    EXPECT_EQ(s.Trees()->GetLODNodes().renderers.size(), 3u);
    EXPECT_EQ(handed[0].meshes.size(), 2u);
}

// Wind sheets are filled only for the trees culling kept, once a frame however often the camera
// culls; the kept trees' nodes take their sheets, the others none.
TEST(TreeRenderer, WindGoesOnlyToTheTreesCullingKeptOnceAFrame)
{
    TreeWindManager* manager = GetTreeWindManager();
    ASSERT_NE(manager, nullptr) << "the terrain module makes the manager";
    TreeTestScene s;
    GameObject& zoneObject = s.scene.Make("Wind", Vector3f(0, 0, 0));
    auto* zone = static_cast<WindZone*>(AddComponentOfClass(zoneObject, 182));
    zone->SetMode(WindZone::kDirectional);
    zone->SetMainStrength(2);
    zoneObject.Activate();
    auto* wind =
        static_cast<TreeWindAsset*>(Object::Produce(TypeOf<TreeWindAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(wind, nullptr);
    s.scene.objects.push_back(wind->GetInstanceID());
    wind->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    LODPrefab prefab(s, wind);
    // The detailed level's material drives wind: its meshes batch apart and carry the sheet.
    Shader* windShader =
        MakeShader(ShaderForm("Test/WindTree", {{"_WindQuality", kSerializedPropertyFloat, {2, 0, 0, 0}}}));
    s.shaders.push_back(windShader);
    Material* windMaterial = Material::CreateMaterial(windShader, 0);
    s.scene.objects.push_back(windMaterial->GetInstanceID());
    prefab.high->SetMaterial(windMaterial->GetInstanceID(), 0);
    prefab.trunk->SetMaterial(windMaterial->GetInstanceID(), 0);
    s.SetTrees(
        {LODTree(0.5f, 0.100f, 2.0f, 2.0f), LODTree(0.5f, 0.050f, 1.0f, 1.0f), LODTree(0.5f, 0.102f, 1.0f, 1.0f)});
    s.PlaceCamera(Vector3f(500, 0, 90));
    s.MakeTreeTerrain(1000, 300, 10, 3);
    std::map<int32_t, Handed> handed = Kept(s.CullTrees());
    ASSERT_NE(s.Trees(), nullptr);
    const TreeRenderer& trees = *s.Trees();
    ASSERT_EQ(trees.GetLODPrototypes()[0].windAsset, wind->GetInstanceID());
    ASSERT_EQ(trees.GetWindEntries().size(), 3u);

    const TreeWindEntry& seen = trees.GetWindEntries()[0];
    const TreeWindEntry& behind = trees.GetWindEntries()[1];
    EXPECT_TRUE(seen.visited);
    EXPECT_TRUE(seen.active);
    EXPECT_TRUE(trees.GetWindEntries()[2].visited);
    EXPECT_FALSE(behind.visited) << "a tree culling dropped takes no wind";
    EXPECT_EQ(behind.times.lastManagerTime, -1.0f);
    const float taken = seen.times.lastManagerTime;
    ASSERT_EQ(handed[0].meshes.size(), 2u);
    for (const LODTreeInstanceRenderer* mesh : handed[0].meshes)
    {
        EXPECT_TRUE(mesh->IsWindActive());
        EXPECT_EQ(mesh->GetRendererData().m_CustomProperties, seen.meshSheet);
    }
    // The dropped tree's nodes were never prepared: no sheet, no wind.
    const LODTreeInstance& dropped = trees.GetLODTrees()[1];
    for (uint32_t n = dropped.firstNode; n < dropped.firstNode + dropped.nodeCount; ++n)
    {
        const TreeIntermediateRenderer* node = trees.GetLODNodes().renderers[n];
        EXPECT_EQ(node->GetRendererData().m_CustomProperties, nullptr);
        if (node->GetTreeKind() == TreeIntermediateRenderer::kLOD)
        {
            EXPECT_FALSE(static_cast<const LODTreeInstanceRenderer*>(node)->IsWindActive());
        }
    }

    // A second cull in the same frame fills nothing again.
    manager->Update(manager->GetTime() + 1.0f);
    Kept(s.CullTrees());
    EXPECT_EQ(trees.GetWindEntries()[0].times.lastManagerTime, taken);
}

// A tree renderer's level-of-detail nodes are lasting: the same renderers from cull to cull
// (the camera's one-frame lists cleared between), each record naming the renderer's LOD data set,
// which culling reads at that index.
TEST(TreeRenderer, LODTreeNodesLastFromCullToCullUnderTheirOwnDataSet)
{
    TreeTestScene s;
    LODPrefab prefab(s);
    s.SetTrees({LODTree(0.5f, 0.100f, 1.5f, 2.0f), LODTree(0.5f, 0.490f, 1.0f, 1.0f)});
    s.PlaceCamera(Vector3f(500, 0, 90));
    s.MakeTreeTerrain(1000, 300, 10);
    CullResults first;
    const std::vector<TreeIntermediateRenderer*> kept = s.CullTrees(first);
    const TreeRenderer& trees = *s.Trees();
    const std::vector<TreeIntermediateRenderer*> nodes = trees.GetLODNodes().renderers;
    ASSERT_EQ(nodes.size(), 6u) << "high, trunk and the billboard for each tree";
    const uint32_t set = trees.GetLODDataSet();
    EXPECT_EQ(set, 1u);
    ASSERT_LT(set, first.parameters.lodDataSetCount);
    EXPECT_EQ(first.parameters.lodMasks[set], trees.GetCullLODMasks());
    for (const SceneRendererRecord& record : trees.GetLODNodes().records)
        EXPECT_EQ(record.lodReference & 0xFFFF, set);
    // The near tree at level 0 (high and trunk), the far one at its billboard.
    std::map<int32_t, Handed> handed = Kept(kept);
    EXPECT_EQ(handed[0].meshes.size(), 2u);
    EXPECT_TRUE(handed[0].billboards.empty());
    EXPECT_TRUE(handed[1].meshes.empty());
    EXPECT_EQ(handed[1].billboards.size(), 1u);

    for (int frame = 0; frame < 3; ++frame)
    {
        ClearAllIntermediateRenderers();
        const std::vector<TreeIntermediateRenderer*> again = s.CullTrees();
        EXPECT_EQ(s.Trees()->GetLODNodes().renderers, nodes) << frame;
        EXPECT_EQ(again, kept) << frame;
    }
}

// Tree renderers take each prefab renderer's light-probe usage; while it is on, a tree whose
// instance index lies in the renderer's probe range gets the probe base + index, others none; a
// renderer whose usage is off takes no probe whatever the range. A tree with a probe of its own is
// drawn by that probe: its node carries the probe and the own-probe flag.
TEST(TreeRenderer, LODTreeRenderersTakeTheirPrefabRenderersProbeUsageAndTheTreesProbe)
{
    TreeTestScene s;
    LODPrefab prefab(s);
    prefab.high->SetLightProbeUsage(1);
    prefab.trunk->SetLightProbeUsage(0);
    prefab.billboard->SetLightProbeUsage(1);
    s.SetTrees({
        LODTree(0.5f, 0.100f, 1.5f, 2.0f),   // level 0: high and trunk
        LODTree(0.502f, 0.101f, 1.5f, 2.0f), // level 0 too
        LODTree(0.5f, 0.490f, 1.0f, 1.0f),   // the billboard level
    });
    s.PlaceCamera(Vector3f(500, 0, 90));
    TreeRenderer trees(s.data->GetTreeDatabase(), Vector3f(0, 0, 0), Vector3f(1000, 100, 1000));
    struct Case
    {
        int32_t base, count;
        int32_t probes[3]; // of each tree's renderers that use probes
    };
    const Case cases[] = {
        {-1, 0, {-1, -1, -1}}, // no range: blended probes, none of the tree's own
        {10, 3, {10, 11, 12}},
        {10, 2, {10, 11, -1}}, // tree 2 is past the count
        {-1, 0, {-1, -1, -1}}, // and back
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.base * 100 + c.count);
        trees.SetLightProbeRange(c.base, c.count);
        for (int32_t tree = 0; tree < 3; ++tree)
        {
            const LODTreeInstance& lod = trees.GetLODTrees()[size_t(tree)];
            ASSERT_EQ(lod.nodeCount, 3u) << tree;
            for (uint32_t n = lod.firstNode; n < lod.firstNode + lod.nodeCount; ++n)
            {
                const TreeIntermediateRenderer* renderer = trees.GetLODNodes().renderers[n];
                const bool isTrunk = renderer->GetTreeKind() == TreeIntermediateRenderer::kLOD &&
                                     renderer->GetRendererData().m_WorldMatrix.GetPosition().y > 0.5f;
                EXPECT_EQ(renderer->GetLightProbeUsage(), isTrunk ? 0u : 1u) << tree;
                const int32_t expected = isTrunk ? -1 : c.probes[tree];
                EXPECT_EQ(renderer->GetLightProbeIndex(), expected) << tree << " node " << n;
                const bool own = (renderer->GetRendererData().m_Flags & BaseRenderer::kOwnProbeDataBit) != 0;
                EXPECT_EQ(own, expected >= 0) << tree << " node " << n;
                EXPECT_EQ(renderer->GetRendererData().m_TetrahedronHint, expected) << tree << " node " << n;
            }
        }
    }
}

// Two terrains' level-of-detail trees in one cull: each tree renderer has a data set of its own,
// and culling reads each node's levels in its own renderer's set (the near terrain's tree shows
// its meshes, the far one's the billboard, though both are group 1 of their sets).
TEST(TreeRenderer, EachTerrainsLODTreesAreCulledInTheirOwnDataSet)
{
    TreeTestScene s;
    LODPrefab prefab(s);
    s.SetTrees({LODTree(0.5f, 0.100f, 1.5f, 2.0f)});
    s.PlaceCamera(Vector3f(500, 0, 90));
    Terrain& nearTerrain = s.MakeTreeTerrain(5000, 300, 10);
    // The same trees on a terrain 1000 farther along the view.
    Terrain& farTerrain = s.scene.MakeTerrain("Far", s.data, Vector3f(0, 0, 1000));
    farTerrain.m_DrawHeightmap = false;
    farTerrain.m_DetailObjectDistance = 0;
    farTerrain.m_TreeDistance = 5000;
    farTerrain.m_TreeBillboardDistance = 300;
    CullResults results;
    const std::vector<TreeIntermediateRenderer*> kept = s.CullTrees(results);
    ASSERT_EQ(nearTerrain.GetRendererSets().size(), 1u);
    ASSERT_EQ(farTerrain.GetRendererSets().size(), 1u);
    const TreeRenderer& nearTrees = *nearTerrain.GetRendererSets()[0].trees;
    const TreeRenderer& farTrees = *farTerrain.GetRendererSets()[0].trees;
    EXPECT_EQ(nearTrees.GetLODDataSet(), 1u);
    EXPECT_EQ(farTrees.GetLODDataSet(), 2u);
    ASSERT_EQ(results.parameters.lodDataSetCount, 3u);
    EXPECT_EQ(results.parameters.lodMasks[1], nearTrees.GetCullLODMasks());
    EXPECT_EQ(results.parameters.lodMasks[2], farTrees.GetCullLODMasks());
    int nearMeshes = 0, nearBillboards = 0, farMeshes = 0, farBillboards = 0;
    for (const TreeIntermediateRenderer* tree : kept)
    {
        const bool isNear = tree->GetOwner() == &nearTrees;
        const bool billboard = tree->GetTreeKind() == TreeIntermediateRenderer::kBillboard;
        (isNear ? (billboard ? nearBillboards : nearMeshes) : (billboard ? farBillboards : farMeshes)) += 1;
    }
    EXPECT_EQ(nearMeshes, 2);
    EXPECT_EQ(nearBillboards, 0);
    EXPECT_EQ(farMeshes, 0);
    EXPECT_EQ(farBillboards, 1);
}

// A prefab whose renderers change after its trees were laid out (another billboard asset, another
// mesh) has its trees' nodes made again at the next render; an unchanged one keeps them.
TEST(TreeRenderer, LODTreeNodesFollowTheirPrefabsRenderers)
{
    TreeTestScene s;
    LODPrefab prefab(s);
    s.SetTrees({LODTree(0.5f, 0.100f, 1.5f, 2.0f), LODTree(0.5f, 0.490f, 1.0f, 1.0f)});
    s.PlaceCamera(Vector3f(500, 0, 90));
    s.MakeTreeTerrain(1000, 300, 10);
    std::map<int32_t, Handed> handed = Kept(s.CullTrees());
    ASSERT_EQ(handed[1].billboards.size(), 1u);
    EXPECT_EQ(handed[1].billboards[0]->GetData(), prefab.asset->GetData());
    const std::vector<TreeIntermediateRenderer*> before = s.Trees()->GetLODNodes().renderers;
    Kept(s.CullTrees());
    EXPECT_EQ(s.Trees()->GetLODNodes().renderers, before) << "nothing changed: the same nodes";

    BillboardAsset* other = NewObject<BillboardAsset>();
    s.scene.objects.push_back(other->GetInstanceID());
    other->SetSize(5, 9, 0);
    other->SetMaterial(s.material->GetInstanceID());
    prefab.billboard->SetBillboard(other->GetInstanceID());
    handed = Kept(s.CullTrees());
    ASSERT_EQ(handed[1].billboards.size(), 1u);
    EXPECT_EQ(handed[1].billboards[0]->GetData(), other->GetData());

    Mesh* bigger = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    bigger->ResetToDefaults();
    bigger->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    s.scene.objects.push_back(bigger->GetInstanceID());
    prefab.high->GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(bigger->GetInstanceID());
    handed = Kept(s.CullTrees());
    ASSERT_EQ(handed[0].meshes.size(), 2u);
    int onBigger = 0;
    for (const LODTreeInstanceRenderer* mesh : handed[0].meshes)
        onBigger += mesh->GetMesh() == bigger ? 1 : 0;
    EXPECT_EQ(onBigger, 1) << "the high part draws the new mesh, the trunk its own";
}

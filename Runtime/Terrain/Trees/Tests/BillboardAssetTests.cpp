#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Billboards/BillboardAsset.h"
#include "Runtime/Camera/Billboards/BillboardRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/LODGroup.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/Trees/Tests/TreeTestSupport.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

TEST(BillboardAsset, BoundsStandOnTheBottomAndSpanTheWidthBothWays)
{
    const struct
    {
        float width, height, bottom;
        Vector3f centre, extents;
    } cases[] = {
        {2, 6, 0, Vector3f(0, 3, 0), Vector3f(1, 3, 1)},
        {4, 2, -1, Vector3f(0, 0, 0), Vector3f(2, 1, 2)},
        {0, 0, 5, Vector3f(0, 5, 0), Vector3f(0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        BillboardAsset* asset = NewObject<BillboardAsset>();
        asset->SetSize(c.width, c.height, c.bottom);
        EXPECT_EQ(asset->GetBounds(), AABB(c.centre, c.extents)) << c.width << " " << c.height << " " << c.bottom;
        Object::Destroy(asset);
    }
}

// Edits while a render node holds the data go into a copy: the node keeps what it drew.
TEST(BillboardAsset, EditsLeaveDataHeldByNodesAlone)
{
    BillboardAsset* asset = NewObject<BillboardAsset>();
    asset->SetSize(2, 3, 0);
    BillboardData* held = asset->GetData();
    held->AddRef();
    asset->SetSize(5, 6, 1);
    EXPECT_NE(asset->GetData(), held);
    EXPECT_EQ(held->width, 2.0f);
    EXPECT_EQ(asset->GetWidth(), 5.0f);
    held->Release(held->GetLabel());
    Object::Destroy(asset);
}

// A lone billboard renderer adds one billboard node with the asset's data, its scale and yaw;
// without an asset it adds none.
TEST(BillboardRenderer, ALoneRendererDrawsOneBillboardNode)
{
    TerrainScene scene;
    BillboardAsset* asset = NewObject<BillboardAsset>();
    scene.objects.push_back(asset->GetInstanceID());
    asset->SetSize(2, 4, 0);
    asset->SetMaterial(4242);
    GameObject& go = scene.Make("Stand-in", Vector3f(3, 0, 4));
    go.QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 3, 2));
    auto* renderer = static_cast<BillboardRenderer*>(AddComponentOfClass(go, 227));
    ASSERT_NE(renderer, nullptr);
    go.Activate();
    RenderNodeQueue queue(kMemRenderer);
    PageAllocatorCursor cursor(queue.GetPageAllocator());
    queue.GetNodeStorage().resize_uninitialized(1);
    const RenderNodeRequest request = {renderer, 0.0f, 0, &cursor};
    EXPECT_EQ(renderer->AddAsRenderNode(queue, request), -1);
    renderer->SetBillboard(asset->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterialInstanceID(0), 4242) << "the asset's material when it has none of its own";
    ASSERT_EQ(renderer->AddAsRenderNode(queue, request), 0);
    RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.drawOne, &Billboard::DrawNode);
    EXPECT_EQ(node.drawBatch, &Billboard::DrawNodes);
    EXPECT_EQ(node.cleanup, &Billboard::ReleaseNode);
    EXPECT_EQ(node.batchingFlags, 1u);
    const auto* data = static_cast<const BillboardRenderNodeData*>(node.kindData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data, asset->GetData());
    EXPECT_EQ(asset->GetData()->GetRefCount(), 2);
    EXPECT_FLOAT_EQ(data->params[0], 2);
    EXPECT_FLOAT_EQ(data->params[1], 3);
    // The world box: the asset's box scaled and moved.
    EXPECT_EQ(node.rendererData.m_WorldAABB, AABB(Vector3f(3, 6, 4), Vector3f(2, 6, 2)));
    Billboard::ReleaseNode(queue, 0);
    EXPECT_EQ(asset->GetData()->GetRefCount(), 1);
}

// A tree prefab with a level-of-detail group takes a billboard renderer on its last level only.
TEST(BillboardRenderer, TreesTakeItOnTheLastLevelOnly)
{
    TreeTestScene s;
    BillboardAsset* asset = NewObject<BillboardAsset>();
    s.scene.objects.push_back(asset->GetInstanceID());
    asset->SetSize(3, 8, 0);
    for (bool last : {true, false})
    {
        GameObject& prefab = s.scene.Make("LODTree", Vector3f(0, -500, 0));
        GameObject& mesh = s.scene.Make("Mesh", Vector3f(0, -500, 0));
        mesh.QueryComponent<Transform>()->SetParent(prefab.QueryComponent<Transform>());
        AddComponentOfClass(mesh, 33);
        auto* meshRenderer = static_cast<Renderer*>(AddComponentOfClass(mesh, 23));
        meshRenderer->SetMaterialCount(1);
        meshRenderer->SetMaterial(s.material->GetInstanceID(), 0);
        static_cast<MeshFilter*>(mesh.QueryComponent<MeshFilter>())->SetSharedMesh(s.mesh->GetInstanceID());
        GameObject& far = s.scene.Make("Far", Vector3f(0, -500, 0));
        far.QueryComponent<Transform>()->SetParent(prefab.QueryComponent<Transform>());
        auto* billboard = static_cast<BillboardRenderer*>(AddComponentOfClass(far, 227));
        billboard->SetBillboard(asset->GetInstanceID());
        auto* group = static_cast<LODGroup*>(AddComponentOfClass(prefab, 205));
        ASSERT_NE(group, nullptr);
        dynamic_array<LODLevel> levels(kMemRenderer);
        levels.resize_initialized(2);
        levels[0].screenRelativeHeight = 0.5f;
        levels[1].screenRelativeHeight = 0.1f;
        levels[last ? 0 : 1].renderers.push_back(LODRenderer{PPtr<Renderer>(meshRenderer->GetInstanceID())});
        levels[last ? 1 : 0].renderers.push_back(LODRenderer{PPtr<Renderer>(billboard->GetInstanceID())});
        group->SetLODs(levels);
        TreePrototype prototype;
        prototype.prefab = PPtr<GameObject>(prefab.GetInstanceID());
        LogRecorder log;
        s.data->SetTreePrototypes(&prototype, 1);
        const TreeDatabase::Prototype& p = s.data->GetTreeDatabase().GetPrototypes()[0];
        if (last)
        {
            EXPECT_EQ(p.kind, TreeDatabase::kKindLODGroup);
            EXPECT_EQ(p.billboardRenderer, billboard->GetInstanceID());
            // The box spans the mesh (4 high) and the billboard (8 high, 3 wide).
            EXPECT_FLOAT_EQ(p.treeHeight, 8);
            EXPECT_FLOAT_EQ(p.boundsExtent.x, 1.5f);
        }
        else
        {
            EXPECT_EQ(p.kind, TreeDatabase::kKindNone);
            EXPECT_EQ(log.Count(kLogTypeWarning, "The tree LODTree couldn't be instanced because billboard can only "
                                                 "appear as the last LOD."),
                      1u);
        }
    }
}

// The mesh filter and mesh renderer: how the mesh reaches the renderer, the user link's messages,
// local bounds, render nodes (from a camera's culling, too) and the draw of a captured node.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/Renderers/Tests/MeshRendererTestSupport.h"

namespace
{
void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent)
{
    EXPECT_NEAR(center.x, box.GetCenter().x, 1e-5f);
    EXPECT_NEAR(center.y, box.GetCenter().y, 1e-5f);
    EXPECT_NEAR(center.z, box.GetCenter().z, 1e-5f);
    EXPECT_NEAR(extent.x, box.GetExtent().x, 1e-5f);
    EXPECT_NEAR(extent.y, box.GetExtent().y, 1e-5f);
    EXPECT_NEAR(extent.z, box.GetExtent().z, 1e-5f);
}

AABB LocalBounds(MeshRenderer& renderer)
{
    AABB box;
    renderer.GetLocalAABB(box);
    return box;
}

// One node built through the renderer's own add operation.
struct OneNode
{
    explicit OneNode(MeshRenderer& renderer) : queue(kMemRenderer), cursor(queue.GetPageAllocator())
    {
        queue.GetNodeStorage().resize_uninitialized(1);
        const RenderNodeRequest request = {&renderer, 0.0f, 0, &cursor};
        index = renderer.AddAsRenderNode(queue, request);
        queue.SetNodeCount(index == 0 ? 1 : 0);
    }
    RenderNodeQueue queue;
    PageAllocatorCursor cursor;
    int32_t index;
};

int32_t s_ScreenWidth = 800, s_ScreenHeight = 600;
struct ScreenHooks
{
    ScreenHooks()
    {
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = s_ScreenWidth;
            h = s_ScreenHeight;
        };
        SetCameraHooks(hooks);
    }
    ~ScreenHooks() { SetCameraHooks(CameraHooks()); }
};
} // namespace

TEST_F(MeshRendererTest, TheFilterHandsItsMeshToTheRendererAndTellsTheObject)
{
    Mesh* cube = MakeCube();
    GameObject* go = MakeObject("hull");
    auto* probe = static_cast<FilterChangeProbe*>(AddComponentOfClass(*go, 90421));
    MeshFilter* filter = AddFilter(*go);
    MeshRenderer* renderer = AddRenderer(*go);
    probe->received = 0;
    filter->SetSharedMesh(cube->GetInstanceID());
    EXPECT_EQ(cube, renderer->GetCachedMesh());
    EXPECT_EQ(cube->GetInstanceID(), renderer->GetSharedMesh());
    EXPECT_EQ(1, probe->received);

    // The same mesh again still tells the object and still refreshes the renderer: a destroyed
    // additional-stream mesh has made the renderer forget its main mesh too.
    Mesh* streams = MakeCube();
    renderer->SetAdditionalVertexStreams(streams->GetInstanceID());
    DestroyMesh(streams);
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    EXPECT_EQ(-1, OneNode(*renderer).index);
    filter->SetSharedMesh(cube->GetInstanceID());
    EXPECT_EQ(2, probe->received);
    EXPECT_EQ(cube, renderer->GetCachedMesh());
    EXPECT_EQ(nullptr, renderer->GetCachedAdditionalStreamsMesh());
}

TEST_F(MeshRendererTest, ARendererAddedAfterTheFilterDrawsTheFiltersMesh)
{
    Mesh* cube = MakeCube();
    GameObject* go = MakeObject("late");
    MeshFilter* filter = AddFilter(*go);
    filter->SetSharedMesh(cube->GetInstanceID());
    MeshRenderer* renderer = AddRenderer(*go);
    EXPECT_EQ(cube, renderer->GetCachedMesh());
    EXPECT_EQ(0, OneNode(*renderer).index);
}

TEST_F(MeshRendererTest, DestroyingTheGameObjectsFilterClearsTheRenderersMesh)
{
    Mesh* cube = MakeCube();
    GameObject* go = MakeObject("gone");
    MeshFilter* filter = AddFilter(*go);
    MeshRenderer* renderer = AddRenderer(*go);
    filter->SetSharedMesh(cube->GetInstanceID());
    filter->WillDestroyGameObject();
    EXPECT_EQ(0, renderer->GetSharedMesh());
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    EXPECT_EQ(0u, cube->GetUserCount());
}

TEST_F(MeshRendererTest, StaticBatchInfoIsClearedOnlyWhenAMeshIsReplaced)
{
    Mesh* a = MakeCube();
    Mesh* b = MakeCube();
    GameObject* go = MakeObject("batched");
    MeshRenderer* renderer = AddRenderer(*go);
    renderer->SetMaterialCount(1);

    renderer->SetStaticBatchInfo(0, 1); // no mesh before: kept
    renderer->SetSharedMesh(a->GetInstanceID());
    EXPECT_EQ(1, renderer->GetRendererData().m_StaticBatchSubMeshCount);
    EXPECT_EQ(a->GetInstanceID(), renderer->GetStaticBatchMeshID());

    renderer->SetSharedMesh(a->GetInstanceID()); // same mesh: kept
    EXPECT_EQ(1, renderer->GetRendererData().m_StaticBatchSubMeshCount);

    renderer->SetSharedMesh(b->GetInstanceID()); // a real change: cleared
    EXPECT_EQ(0, renderer->GetRendererData().m_StaticBatchSubMeshCount);
    EXPECT_EQ(0, renderer->GetStaticBatchMeshID());
    EXPECT_EQ(0u, a->GetUserCount());
    EXPECT_EQ(1u, b->GetUserCount());
}

TEST_F(MeshRendererTest, ADestroyedMeshGivesNoNodesAndAZeroBoxWhileEarlierNodesKeepTheirData)
{
    Mesh* cube = MakeCube(Vector3f(1, 2, 3));
    GameObject* go = MakeObject("doomed");
    MeshRenderer* renderer = AddRenderer(*go);
    renderer->SetSharedMesh(cube->GetInstanceID());
    ExpectBox(LocalBounds(*renderer), Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f));

    OneNode before(*renderer);
    ASSERT_EQ(0, before.index);
    const RenderNode& node = before.queue.GetNode(0);
    EXPECT_EQ(cube->GetMeshHandle(), node.meshBatchingID);
    EXPECT_EQ(&DrawMeshRenderNode, node.drawOne);
    EXPECT_EQ(&ReleaseMeshRenderNode, node.cleanup);
    EXPECT_EQ(0u, node.batchingFlags); // the single add leaves the flags the basic data wrote

    DestroyMesh(cube);
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    EXPECT_EQ(-1, OneNode(*renderer).index);
    ExpectBox(LocalBounds(*renderer), Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    // The earlier node still draws the cube's 36 indices from what it captured.
    device.draws.clear();
    DrawMeshRenderNode(before.queue, 0, nullptr, 0);
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(36u, device.draws[0].range.indexCount);
    EXPECT_NE(nullptr, device.draws[0].indexBuffer);
}

TEST_F(MeshRendererTest, MeshEditsReachTheRendererThroughItsUserLink)
{
    Mesh* cube = MakeCube();
    GameObject* go = MakeObject("edited");
    MeshRenderer* renderer = AddRenderer(*go);
    renderer->SetSharedMesh(cube->GetInstanceID());
    ExpectBox(LocalBounds(*renderer), Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    cube->SetBounds(AABB(Vector3f(0, 1, 0), Vector3f(2, 2, 2)));
    ExpectBox(LocalBounds(*renderer), Vector3f(0, 1, 0), Vector3f(2, 2, 2));
}

TEST_F(MeshRendererTest, StaticBatchRangesGiveTheUnionOfTheirSubMeshBoxes)
{
    Mesh* mesh = MakeSubMeshes({kPrimitiveTriangles, kPrimitiveTriangles, kPrimitiveTriangles});
    GameObject* go = MakeObject("parts");
    MeshRenderer* renderer = AddRenderer(*go);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    struct Case
    {
        uint16_t first, count;
        Vector3f center, extent;
    };
    // Sub-mesh s spans x 4s..4s+3, y 0..1.
    const Case cases[] = {
        {0, 0, Vector3f(5.5f, 0.5f, 0), Vector3f(5.5f, 0.5f, 0)}, // the mesh's bounds
        {1, 1, Vector3f(5.5f, 0.5f, 0), Vector3f(1.5f, 0.5f, 0)}, // one sub-mesh
        {0, 3, Vector3f(5.5f, 0.5f, 0), Vector3f(5.5f, 0.5f, 0)}, // the union of three
        {1, 2, Vector3f(7.5f, 0.5f, 0), Vector3f(3.5f, 0.5f, 0)}, // the union of two
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count);
        renderer->SetStaticBatchInfo(c.first, c.count);
        ExpectBox(LocalBounds(*renderer), c.center, c.extent);
    }
}

TEST_F(MeshRendererTest, SubMeshRangesTakeTriangleCopiesByTessellationAndClampTheIndex)
{
    Mesh* mesh = MakeSubMeshes({kPrimitiveTriangles, kPrimitiveQuads, kPrimitiveTriangleStrip});
    mesh->UploadMeshData();
    MeshRenderingData data;
    CaptureMeshRenderingData(data, *mesh, nullptr, 7, nullptr, nullptr);
    struct Case
    {
        int32_t subMesh;
        bool tessellation;
        int32_t topology;
        uint32_t indexCount;
    };
    const Case cases[] = {
        {0, false, kPrimitiveTriangles, 6},      {1, false, kPrimitiveTriangles, 6}, // quads as their triangle copy
        {1, true, kPrimitiveQuads, 4},                                               // quads for the tessellation stage
        {2, false, kPrimitiveTriangleStrip, 4},                                      // strips as they are
        {2, true, kPrimitiveTriangles, 6}, // strips as triangles for the tessellation stage
        {-1, false, kPrimitiveTriangleStrip, 4}, {9, false, kPrimitiveTriangleStrip, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sub-mesh " << c.subMesh << " tessellation " << c.tessellation);
        device.tessellation = c.tessellation;
        MeshBuffers buffers;
        SubMeshDrawRange range;
        ASSERT_TRUE(GetSubMeshDrawRange(data, 1, c.subMesh, buffers, range, 0));
        EXPECT_EQ(c.topology, range.topology);
        EXPECT_EQ(c.indexCount, range.indexCount);
        EXPECT_EQ(0, range.baseVertex);
    }
    ReleaseMeshRenderingData(data);
    EXPECT_EQ(nullptr, data.sharedMeshData);
}

TEST_F(MeshRendererTest, AMeshWithoutVerticesDrawsNothingAndCallsNoDevice)
{
    Mesh* empty = NewMesh();
    meshes.push_back(empty);
    GameObject* go = MakeObject("empty");
    MeshRenderer* renderer = AddRenderer(*go);
    renderer->SetSharedMesh(empty->GetInstanceID());
    OneNode node(*renderer);
    ASSERT_EQ(0, node.index);
    MeshBuffers buffers;
    buffers.streamCount = 3;
    EXPECT_FALSE(
        GatherMeshBuffers(*static_cast<MeshRenderingData*>(node.queue.GetNode(0).kindData), 1, buffers, 0, false));
    EXPECT_EQ(0, buffers.streamCount);
    DrawMeshRenderNode(node.queue, 0, nullptr, 0);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(MeshRendererTest, CullingACameraFlattensVisibleMeshRenderersIntoNodes)
{
    ScreenHooks screen;
    Camera* camera = nullptr;
    GameObject* eye = MakeObject("eye");
    camera = static_cast<Camera*>(AddComponentOfClass(*eye, 20));
    Mesh* cube = MakeCube();
    struct Placed
    {
        const char* name;
        Vector3f position;
        uint32_t shadows;
        bool mesh;
    };
    const Placed placed[] = {
        {"ahead", Vector3f(0, 0, 10), 1, true},
        {"non-caster", Vector3f(2, 0, 10), 0, true},
        {"behind", Vector3f(0, 0, -10), 1, true},
        {"meshless", Vector3f(-2, 0, 10), 1, false},
    };
    for (const Placed& p : placed)
    {
        GameObject* go = MakeObject(p.name, p.position);
        MeshFilter* filter = AddFilter(*go);
        MeshRenderer* renderer = AddRenderer(*go);
        renderer->SetShadowCastingMode(p.shadows);
        if (p.mesh)
            filter->SetSharedMesh(cube->GetInstanceID());
    }
    CullResults results;
    Camera::CullForRender(*camera, results, 0);
    RenderNodeQueue all(kMemRenderer), casters(kMemRenderer);
    PrepareRenderNodes(results, 0, all);
    PrepareRenderNodes(results, kRenderNodeShadowCastersOnly, casters);

    ASSERT_EQ(2u, all.GetNodeCount()); // behind the camera culled; no mesh, no node
    for (uint32_t i = 0; i < all.GetNodeCount(); ++i)
    {
        const RenderNode& node = all.GetNode(i);
        EXPECT_EQ(3u, node.batchingFlags);
        EXPECT_EQ(cube->GetMeshHandle(), node.meshBatchingID);
        ASSERT_NE(nullptr, node.kindData);
        EXPECT_EQ(node.renderer->GetRendererInstanceID(),
                  static_cast<MeshRenderingData*>(node.kindData)->rendererInstanceID);
        // The world bounds are the cube's moved to the renderer.
        EXPECT_NEAR(10.0f, node.rendererData.m_WorldAABB.GetCenter().z, 1e-5f);
    }
    ASSERT_EQ(1u, casters.GetNodeCount());
    EXPECT_STREQ("ahead", casters.GetNode(0).renderer->GetRendererName());
}

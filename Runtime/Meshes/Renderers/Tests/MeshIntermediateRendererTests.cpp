// Meshes drawn for one frame: what a new one stores, its render node, which cameras' culling sees
// it, and the per-frame clear.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/MeshIntermediateRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/Renderers/Tests/MeshRendererTestSupport.h"

namespace
{
class MeshIntermediateRendererTest : public MeshRendererTest
{
protected:
    void SetUp() override
    {
        MeshRendererTest::SetUp();
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 800;
            h = 600;
        };
        SetCameraHooks(hooks);
    }
    void TearDown() override
    {
        ClearAllIntermediateRenderers();
        SetCameraHooks(CameraHooks());
        MeshRendererTest::TearDown();
    }
    Camera* MakeCamera(const char* name, uint32_t cullingMask = ~0u)
    {
        GameObject* eye = MakeObject(name);
        auto* camera = static_cast<Camera*>(AddComponentOfClass(*eye, 20));
        camera->SetCullingMask(cullingMask);
        return camera;
    }
    // The intermediate renderers a camera's cull sees.
    static std::vector<BaseRenderer*> Seen(Camera& camera)
    {
        CullResults results;
        Camera::CullForRender(camera, results, 0);
        std::vector<BaseRenderer*> seen;
        for (int list : {kCullListSceneIntermediate, kCullListCameraIntermediate})
            for (int32_t index : results.visible[list])
                seen.push_back(results.lists[list].records[index].renderer);
        std::sort(seen.begin(), seen.end());
        return seen;
    }
    static Matrix4x4f At(const Vector3f& position)
    {
        Matrix4x4f m;
        m.SetTranslate(position);
        return m;
    }
};

struct OneNode
{
    explicit OneNode(BaseRenderer& renderer) : queue(kMemRenderer), cursor(queue.GetPageAllocator())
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

TEST_F(MeshIntermediateRendererTest, LayersAndSubMeshIndicesOutOfRangeBecomeZero)
{
    Mesh* mesh = MakeSubMeshes({0, 0});
    struct Case
    {
        int32_t layer, subMesh;
        int32_t storedLayer, storedSubMesh;
    };
    const Case cases[] = {
        {32, 1, 0, 1},
        {-1, 2, 0, 0},
        {31, -1, 31, 0},
        {5, 0, 5, 0},
    };
    for (const Case& c : cases)
    {
        MeshIntermediateRenderer* r =
            MeshIntermediateRenderer::Create(At(Vector3f(0, 0, 0)), mesh, 0, c.layer, 1, true, c.subMesh, nullptr);
        EXPECT_EQ(uint32_t(c.storedLayer), r->GetLayer()) << c.layer;
        EXPECT_EQ(1u << c.storedLayer, r->GetLayerMask()) << c.layer;
        EXPECT_EQ(c.storedSubMesh, r->GetSubMeshIndex()) << c.subMesh;
        EXPECT_EQ(c.storedSubMesh, r->GetSubsetIndex(0));
        EXPECT_EQ(uint32_t(IntermediateRenderer::kRendererType), r->GetRendererType());
        EXPECT_EQ(1u, r->GetShadowCastingMode());
        EXPECT_TRUE(r->GetReceiveShadows());
        EXPECT_EQ(0u, r->GetMotionVectorMode());
        EXPECT_TRUE(r->IsVisibleInScene());
    }
    EXPECT_EQ(4u, GetSceneIntermediateRenderers().GetCount());
}

TEST_F(MeshIntermediateRendererTest, ItsNodeCapturesTheMeshAndDrawsItsSubMesh)
{
    Mesh* mesh = MakeSubMeshes({0, 0});
    // Material 12345 resolves to nothing: the node takes the default material with queue -1.
    MeshIntermediateRenderer* r =
        MeshIntermediateRenderer::Create(At(Vector3f(0, 0, 10)), mesh, 12345, 0, 0, false, 1, nullptr);
    AABB world;
    r->GetWorldAABB(world);
    EXPECT_NEAR(10.0f, world.GetCenter().z, 1e-5f);

    OneNode node(*r);
    ASSERT_EQ(0, node.index);
    const RenderNode& n = node.queue.GetNode(0);
    EXPECT_EQ(mesh->GetMeshHandle(), n.meshBatchingID);
    EXPECT_EQ(3u, n.batchingFlags);
    ASSERT_EQ(1, n.materialCount);
    EXPECT_EQ(nullptr, n.materials[0].materialData);
    EXPECT_EQ(-1, n.materials[0].customRenderQueue);
    // The render loops draw slot 0 as the renderer's sub-mesh.
    EXPECT_EQ(1u, n.rendererData.m_StaticBatchFirstSubMesh);
    EXPECT_EQ(0u, n.rendererData.m_StaticBatchSubMeshCount);
    ASSERT_NE(nullptr, n.kindData);
    n.drawOne(node.queue, 0, nullptr, int32_t(n.rendererData.m_StaticBatchFirstSubMesh));
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(mesh->GetSubMeshDrawParameters(1, false).firstByte, device.draws[0].range.firstIndexByte);
}

TEST_F(MeshIntermediateRendererTest, ADestroyedMeshAddsNoNodeAndNoMeshDrawsNothing)
{
    Mesh* mesh = MakeCube();
    MeshIntermediateRenderer* r =
        MeshIntermediateRenderer::Create(At(Vector3f(0, 0, 10)), mesh, 0, 0, 0, false, 0, nullptr);
    DestroyMesh(mesh);
    EXPECT_EQ(nullptr, r->GetMesh());
    EXPECT_EQ(-1, OneNode(*r).index);
    MeshIntermediateRenderer* none =
        MeshIntermediateRenderer::Create(At(Vector3f(0, 0, 10)), nullptr, 0, 0, 0, false, 3, nullptr);
    EXPECT_EQ(0, none->GetSubMeshIndex());
    EXPECT_EQ(-1, OneNode(*none).index);
}

TEST_F(MeshIntermediateRendererTest, OneMadeForACameraIsSeenOnlyThereAndAllAreGoneAfterTheFrame)
{
    Mesh* mesh = MakeCube();
    Camera* a = MakeCamera("a");
    Camera* b = MakeCamera("b");
    Camera* masked = MakeCamera("masked", ~(1u << 4));
    MeshIntermediateRenderer* forA =
        MeshIntermediateRenderer::Create(At(Vector3f(0, 0, 10)), mesh, 0, 0, 0, false, 0, a);
    MeshIntermediateRenderer* forAll =
        MeshIntermediateRenderer::Create(At(Vector3f(0, 0, 10)), mesh, 0, 4, 0, false, 0, nullptr);
    MeshIntermediateRenderer* behind =
        MeshIntermediateRenderer::Create(At(Vector3f(0, 0, -10)), mesh, 0, 4, 0, false, 0, nullptr);
    (void)behind;

    std::vector<BaseRenderer*> both = {forA, forAll};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, Seen(*a));
    EXPECT_EQ(std::vector<BaseRenderer*>{forAll}, Seen(*b));
    EXPECT_TRUE(Seen(*masked).empty());

    // The culled renderers become nodes like any other.
    CullResults results;
    Camera::CullForRender(*a, results, 0);
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodes(results, 0, queue);
    EXPECT_EQ(2u, queue.GetNodeCount());

    ClearAllIntermediateRenderers();
    EXPECT_TRUE(Seen(*a).empty());
    EXPECT_TRUE(Seen(*b).empty());
    EXPECT_EQ(0u, GetSceneIntermediateRenderers().GetCount());
}

TEST_F(MeshIntermediateRendererTest, ADrawAddedWhileACullIsInUseLeavesItsListsAlone)
{
    Mesh* mesh = MakeCube();
    Camera* a = MakeCamera("a");
    MeshIntermediateRenderer* first =
        MeshIntermediateRenderer::Create(At(Vector3f(0, 0, 10)), mesh, 0, 0, 0, false, 0, nullptr);
    CullResults results;
    Camera::CullForRender(*a, results, 0);
    // Many more, as a script drawing in OnPreRender would: the scene's list grows and moves.
    for (int i = 0; i < 200; ++i)
        MeshIntermediateRenderer::Create(At(Vector3f(0, 0, 10)), mesh, 0, 0, 0, false, 0, nullptr);
    ASSERT_EQ(1u, results.visible[kCullListSceneIntermediate].size());
    EXPECT_EQ(first, results.lists[kCullListSceneIntermediate].records[0].renderer);
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodes(results, 0, queue);
    EXPECT_EQ(1u, queue.GetNodeCount());
}
} // namespace

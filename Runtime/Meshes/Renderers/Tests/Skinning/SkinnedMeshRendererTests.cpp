// The skinned mesh renderer: defaults and stored form, bounds from bones and from the mesh, blend
// shape weights, the skinning record it prepares (bones, shapes, GPU or CPU), the vertices the CPU
// job writes, its render nodes, and bad bone lists and meshes.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Meshes/Renderers/Tests/Skinning/SkinningTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
void ExpectNear(const Vector3f& expected, const Vector3f& actual, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

struct OneNode
{
    explicit OneNode(SkinnedMeshRenderer& renderer) : queue(kMemRenderer), cursor(queue.GetPageAllocator())
    {
        queue.GetNodeStorage().resize_uninitialized(1);
        const RenderNodeRequest request = {&renderer, 0.0f, 0, &cursor};
        index = renderer.AddAsRenderNode(queue, request);
        queue.SetNodeCount(index == 0 ? 1 : 0);
    }
    ~OneNode()
    {
        if (index == 0 && queue.GetNode(0).cleanup != nullptr)
            queue.GetNode(0).cleanup(queue, 0);
    }
    RenderNodeQueue queue;
    PageAllocatorCursor cursor;
    int32_t index;
};

// A prepared record, freed at the end of the scope.
struct Prepared
{
    Prepared(SkinnedMeshRenderer& renderer, bool gpu) : info(SkinnedMeshRenderer::PrepareSkinning(renderer, gpu)) {}
    ~Prepared() { SkinMeshInfo::Free(info); }
    SkinMeshInfo* info;
};
} // namespace

TEST_F(SkinningTest, ANewRendererHasTheDefaultsAndRegistersAsClass137OfType2)
{
    GameObject* go = MakeObject("Skin");
    SkinnedMeshRenderer* renderer = AddSkinned(*go);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(137, TypeManager::Get().ClassNameToClassID("SkinnedMeshRenderer"));
    EXPECT_EQ(2u, renderer->GetRendererType());
    EXPECT_EQ(0, renderer->GetQuality());
    EXPECT_FALSE(renderer->GetUpdateWhenOffscreen());
    EXPECT_TRUE(renderer->GetSkinnedMotionVectors());
    EXPECT_TRUE(renderer->IsAABBDirty());
    EXPECT_EQ(Vector3f(0, 0, 0), renderer->GetStoredAABB().GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), renderer->GetStoredAABB().GetExtent());
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    // Without a mesh it contributes no node.
    OneNode node(*renderer);
    EXPECT_EQ(-1, node.index);
    // The player loop's skinning phase is the class's.
    EXPECT_EQ(&SkinnedMeshRenderer::SkinningPhase, PlayerLoopCallbacks[74]);
}

TEST_F(SkinningTest, OffscreenBoundsTakeTemporaryMemoryFrom32BonesAndTheStackBelow)
{
    for (int32_t bones : {31, 40})
    {
        SCOPED_TRACE(bones);
        Mesh* mesh = MakeArm(bones);
        GameObject* root = MakeObject("Root");
        std::vector<int32_t> ids;
        for (int32_t b = 0; b < bones; ++b)
            ids.push_back(MakeObject("Bone", Vector3f(b == 0 ? 0.0f : 2.0f, 0, 0), root)
                              ->GetTransformComponent()
                              ->GetInstanceID());
        SkinnedMeshRenderer* renderer = AddSkinned(*root);
        renderer->SetMesh(mesh->GetInstanceID());
        renderer->SetBones(ids.data(), ids.size());
        renderer->SetUpdateWhenOffscreen(true);
        const uint64_t before = BoneMatrixScratch::GetTemporaryAllocationCount();
        AABB world;
        renderer->GetWorldAABB(world);
        EXPECT_EQ(bones >= 32 ? 1u : 0u, BoneMatrixScratch::GetTemporaryAllocationCount() - before);
        // The union of both bones' vertices: x from 0 to 3.
        ExpectNear(Vector3f(1.5f, 0, 0), world.GetCenter(), "center");
        ExpectNear(Vector3f(1.5f, 0, 0), world.GetExtent(), "extent");
    }
}

TEST_F(SkinningTest, AnUnskinnedMeshUnderAScaledRootUsesTheFullMatrixAndTheMeshBounds)
{
    Mesh* quad = MakeShapeQuad(0);
    GameObject* go = MakeObject("Scaled", Vector3f(5, 0, 0));
    static_cast<Transform*>(go->GetTransformComponent())->SetLocalScale(Vector3f(2, 2, 2));
    SkinnedMeshRenderer* renderer = AddSkinned(*go);
    renderer->SetMesh(quad->GetInstanceID());
    AABB local, world;
    renderer->GetLocalAABB(local);
    renderer->GetWorldAABB(world);
    const RendererData& data = renderer->GetRendererData();
    EXPECT_EQ(static_cast<Transform*>(go->GetTransformComponent())->GetLocalToWorldMatrix().GetPtr()[0],
              data.m_WorldMatrix.GetPtr()[0]);
    EXPECT_FLOAT_EQ(2.0f, data.m_WorldMatrix.Get(0, 0));
    EXPECT_FLOAT_EQ(5.0f, data.m_WorldMatrix.Get(0, 3));
    EXPECT_NE(0, data.m_TransformType & 1);
    ExpectNear(quad->GetBounds().GetCenter(), local.GetCenter(), "local center");
    ExpectNear(quad->GetBounds().GetExtent(), local.GetExtent(), "local extent");
    ExpectNear(Vector3f(6, 1, 0), world.GetCenter(), "world center");
    ExpectNear(Vector3f(1, 1, 0), world.GetExtent(), "world extent");
    EXPECT_FALSE(renderer->IsAABBDirty());

    // A skinned mesh under the same scale keeps an unscaled world matrix; the local bounds carry it.
    Transform* bones[2];
    SkinnedMeshRenderer* arm = MakeArmRenderer(MakeArm(), bones);
    static_cast<Transform*>(arm->GetGameObjectPtr()->GetTransformComponent())->SetLocalScale(Vector3f(2, 2, 2));
    arm->GetWorldAABB(world);
    arm->GetLocalAABB(local);
    EXPECT_FLOAT_EQ(1.0f, arm->GetRendererData().m_WorldMatrix.Get(0, 0));
    ExpectNear(Vector3f(3, 0, 0), world.GetCenter(), "arm world center");
    ExpectNear(Vector3f(3, 0, 0), world.GetExtent(), "arm world extent");
    ExpectNear(world.GetExtent(), local.GetExtent(), "arm local extent");
}

TEST_F(SkinningTest, BlendShapeWeightsPastTheChannelsAreRefusedWithIndexAndSize)
{
    SkinnedMeshRenderer* renderer = AddSkinned(*MakeObject("Face"));
    renderer->SetMesh(MakeShapeQuad(3)->GetInstanceID());
    EXPECT_EQ(3, renderer->GetBlendShapeChannelCount());
    LogRecorder log;
    renderer->SetBlendShapeWeight(5, 20.0f);
    renderer->SetBlendShapeWeight(-1, 20.0f);
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Array index (5) is out of bounds (size=3)"));
    EXPECT_EQ(2u, log.lines.size());
    EXPECT_TRUE(renderer->GetBlendShapeWeights().empty());
    // A weight in range grows the list to the channel count.
    renderer->SetBlendShapeWeight(1, 40.0f);
    EXPECT_EQ(3u, renderer->GetBlendShapeWeights().size());
    EXPECT_EQ(40.0f, renderer->GetBlendShapeWeight(1));
    EXPECT_EQ(0.0f, renderer->GetBlendShapeWeight(0));
    EXPECT_EQ(0.0f, renderer->GetBlendShapeWeight(7));
}

TEST_F(SkinningTest, SkinnedBuffersTradePlacesOnlyWithSkinnedMotionVectors)
{
    for (bool motionVectors : {false, true})
    {
        SCOPED_TRACE(motionVectors);
        SkinnedMeshRenderer* renderer = MakeArmRenderer(MakeArm());
        renderer->SetSkinnedMotionVectors(motionVectors);
        {
            OneNode node(*renderer);
            ASSERT_EQ(0, node.index);
            EXPECT_EQ(motionVectors, (node.queue.GetNode(0).rendererData.m_Flags & (1u << 9)) != 0);
        }
        SharedGfxBuffer* first = renderer->GetCurrentSkinnedBuffer();
        ASSERT_NE(nullptr, first);
        for (int frame = 0; frame < 3; ++frame)
        {
            renderer->StorePreviousWorldMatrix();
            ASSERT_TRUE(SkinnedMeshRenderer::SkinOnDemand(*renderer));
            renderer->EndPendingSkinJob();
        }
        if (!motionVectors)
        {
            EXPECT_EQ(first, renderer->GetCurrentSkinnedBuffer());
            EXPECT_EQ(nullptr, renderer->GetPreviousSkinnedBuffer());
        }
        else
        {
            EXPECT_NE(nullptr, renderer->GetPreviousSkinnedBuffer());
            EXPECT_NE(renderer->GetCurrentSkinnedBuffer(), renderer->GetPreviousSkinnedBuffer());
        }
    }
}

TEST_F(SkinningTest, ADestroyedMeshLeavesNoMeshNoChannelsAndNoNodes)
{
    Mesh* quad = MakeShapeQuad(2);
    SkinnedMeshRenderer* renderer = AddSkinned(*MakeObject("Face"));
    renderer->SetMesh(quad->GetInstanceID());
    {
        OneNode node(*renderer);
        EXPECT_EQ(0, node.index);
    }
    DestroyMesh(quad);
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    EXPECT_EQ(0, renderer->GetBlendShapeChannelCount());
    OneNode node(*renderer);
    EXPECT_EQ(-1, node.index);
    EXPECT_EQ(nullptr, SkinnedMeshRenderer::PrepareSkinning(*renderer, false));
}

TEST_F(SkinningTest, OnlyWeightsAboveTheThresholdUpToTheLastOneAreActive)
{
    SkinnedMeshRenderer* renderer = AddSkinned(*MakeObject("Face"));
    renderer->SetMesh(MakeShapeQuad(3)->GetInstanceID());
    struct Case
    {
        float weights[3];
        int32_t active;
    };
    for (const Case& c : {Case{{0.5f, 0, 0}, 1}, Case{{0, 0, 0}, 0}, Case{{0, 0.00005f, 30}, 3}, Case{{20, 1, 0}, 2}})
    {
        for (int i = 0; i < 3; ++i)
            renderer->SetBlendShapeWeight(i, c.weights[i]);
        Prepared prepared(*renderer, false);
        ASSERT_NE(nullptr, prepared.info);
        EXPECT_EQ(c.active, prepared.info->blendShapeCount) << c.weights[0] << " " << c.weights[1];
        EXPECT_EQ(0, prepared.info->boneCount);
        if (c.active > 0)
        {
            EXPECT_EQ(c.weights[0], prepared.info->blendShapeWeights[0]);
        }
    }
}

TEST_F(SkinningTest, BoneIndicesPastTheBindPosesAreRefused)
{
    Mesh* mesh = MakeArm(6);
    BoneInfluence weights[4] = {};
    for (int v = 0; v < 4; ++v)
    {
        weights[v].weight[0] = 1.0f;
        weights[v].boneIndex[0] = v == 3 ? 7 : 0;
    }
    mesh->SetBoneWeights(weights, 4);
    SkinnedMeshRenderer* renderer = MakeArmRenderer(mesh);
    LogRecorder log;
    EXPECT_EQ(nullptr, SkinnedMeshRenderer::PrepareSkinning(*renderer, false));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Bone influences do not match bones."));
    OneNode node(*renderer);
    EXPECT_EQ(-1, node.index);
}

TEST_F(SkinningTest, WithoutBonesTheBindPosesMustMatchTheBoneNameHashes)
{
    Mesh* mesh = MakeArm(4);
    const uint32_t hashes[3] = {1, 2, 3};
    mesh->SetBoneNameHashes(hashes, 3);
    SkinnedMeshRenderer* renderer = AddSkinned(*MakeObject("Unbound"));
    renderer->SetMesh(mesh->GetInstanceID());
    LogRecorder log;
    Prepared prepared(*renderer, false);
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Bones do not match bindpose."));
    // Not bound: the mesh is drawn as it is, without bones.
    ASSERT_NE(nullptr, prepared.info);
    EXPECT_EQ(0, prepared.info->boneCount);
}

TEST_F(SkinningTest, BlendShapesWithoutBonesDeformTheMesh)
{
    SkinnedMeshRenderer* renderer = AddSkinned(*MakeObject("Face"));
    renderer->SetMesh(MakeShapeQuad(2)->GetInstanceID());
    renderer->SetBlendShapeWeight(1, 50.0f);
    const std::vector<Vector3f> positions = SkinnedPositions(*renderer);
    ASSERT_EQ(4u, positions.size());
    ExpectNear(Vector3f(0, 0, 0), positions[0], "untouched");
    ExpectNear(Vector3f(1, 0, 0.5f), positions[1], "half of channel 1");
    ExpectNear(Vector3f(1, 1, 0), positions[3], "untouched");
}

TEST_F(SkinningTest, BonesMoveTheirVerticesInTheRootsSpace)
{
    Transform* bones[2];
    Mesh* mesh = MakeArm();
    SkinnedMeshRenderer* renderer = MakeArmRenderer(mesh, bones);
    static_cast<Transform*>(renderer->GetGameObjectPtr()->GetTransformComponent())->SetPosition(Vector3f(10, 0, 0));
    renderer->SetRootBone(bones[0]->GetInstanceID());
    // The elbow bends 90 degrees about z: the forearm points up.
    bones[1]->SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    const std::vector<Vector3f> positions = SkinnedPositions(*renderer);
    ASSERT_EQ(4u, positions.size());
    ExpectNear(Vector3f(0, 0, 0), positions[0], "shoulder");
    ExpectNear(Vector3f(1, 0, 0), positions[1], "upper arm");
    ExpectNear(Vector3f(2, 0, 0), positions[2], "elbow");
    ExpectNear(Vector3f(2, 1, 0), positions[3], "hand");
    // The mesh was given its bones after its vertices: it moved to the skinned layout, uvs apart.
    EXPECT_EQ(24u, mesh->GetVertexData().GetStream(0).stride);

    // The node draws the skinned buffer in place of stream 0, at the root's place.
    OneNode node(*renderer);
    ASSERT_EQ(0, node.index);
    const auto* data = static_cast<const MeshRenderingData*>(node.queue.GetNode(0).kindData);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(renderer->GetCurrentSkinnedBuffer(), data->stream0Replacement);
    EXPECT_FLOAT_EQ(10.0f, node.queue.GetNode(0).rendererData.m_WorldMatrix.Get(0, 3));
}

TEST_F(SkinningTest, TheFramesPassSkinsTheVisibleRenderersOnly)
{
    Transform* bones[2];
    SkinnedMeshRenderer* seen = MakeArmRenderer(MakeArm(), bones);
    SkinnedMeshRenderer* hidden = MakeArmRenderer(MakeArm());
    Renderer::UpdatePendingRenderers(true);
    EXPECT_EQ(0u, SkinnedMeshRenderer::GetVisibleSkinCount());
    seen->RendererBecameVisible();
    EXPECT_TRUE(seen->IsInVisibleSkinList());
    EXPECT_TRUE(seen->IsSkinNeeded());
    EXPECT_FALSE(hidden->IsInVisibleSkinList());
    bones[1]->SetLocalPosition(Vector3f(2, 3, 0));
    SkinnedMeshRenderer::UpdateAllSkinning();
    EXPECT_FALSE(seen->IsSkinNeeded());
    EXPECT_NE(nullptr, seen->GetCurrentSkinnedBuffer());
    EXPECT_EQ(nullptr, hidden->GetCurrentSkinnedBuffer());
    seen->EndPendingSkinJob();
    const std::vector<uint8_t>& bytes = SkinningDevice::Bytes(seen->GetCurrentSkinnedBuffer()->GetBuffer());
    ASSERT_GE(bytes.size(), 4u * 24u);
    Vector3f hand;
    std::memcpy(&hand, bytes.data() + 3 * 24, sizeof(hand));
    ExpectNear(Vector3f(3, 3, 0), hand, "hand");

    // Disabled, the renderer leaves the list (and its visibility).
    seen->SetEnabled(false);
    EXPECT_FALSE(seen->IsInVisibleSkinList());
    EXPECT_EQ(0u, SkinnedMeshRenderer::GetVisibleSkinCount());
}

TEST_F(SkinningTest, GpuSkinningOnlyWithoutActiveShapesAndWhenTheSettingsAllowIt)
{
    device.gpuSkinning = true;
    Mesh* mesh = MakeArm();
    BlendShapeData shapes;
    BlendShapeVertex delta = {};
    delta.vertex = Vector3f(0, 0, 1);
    shapes.vertices.push_back(delta);
    MeshBlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
    mesh->SetBlendShapeData(shapes);
    SkinnedMeshRenderer* renderer = MakeArmRenderer(mesh);
    renderer->AwakeAfterLoad(0); // makes the pose buffer now the device has them
    ASSERT_NE(nullptr, renderer->GetGPUPoseBuffer());
    struct Case
    {
        bool setting;
        bool allowed;
        float weight;
        bool gpu;
    };
    for (const Case& c : {Case{true, true, 0, true}, Case{true, true, 50, false}, Case{false, true, 0, false},
                          Case{true, false, 0, false}})
    {
        SetGpuSkinning(c.setting);
        renderer->SetBlendShapeWeight(0, c.weight);
        Prepared prepared(*renderer, c.allowed);
        ASSERT_NE(nullptr, prepared.info);
        EXPECT_EQ(c.gpu, prepared.info->gpuSkinning) << c.setting << c.allowed << c.weight;
        EXPECT_EQ(c.weight > 0 ? 1 : 0, prepared.info->blendShapeCount);
        EXPECT_EQ(2, prepared.info->boneCount);
    }
    // The frame's pass hands the GPU record to the device as the frame's last pass.
    SetGpuSkinning(true);
    renderer->SetBlendShapeWeight(0, 0);
    renderer->RendererBecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinning();
    ASSERT_EQ(1u, device.gpuPasses.size());
    EXPECT_TRUE(device.gpuPasses[0].lastThisFrame);
    EXPECT_EQ(4u, device.gpuPasses[0].vertexCount);
    EXPECT_EQ(kGpuSkinPosition | kGpuSkinNormal, device.gpuPasses[0].channelFlags);
    EXPECT_EQ(24u, device.gpuPasses[0].sourceStride);
    EXPECT_NE(nullptr, device.gpuSources[0]);
    EXPECT_EQ(2u, static_cast<FakePoseBuffer*>(renderer->GetGPUPoseBuffer())->bones);
}

TEST_F(SkinningTest, MissingOrDestroyedBonesAreReportedOnceAndNotDrawn)
{
    struct Case
    {
        const char* name;
        int mode; // 0 null bone, 1 destroyed bone, 2 short list
    };
    for (const Case& c : {Case{"null", 0}, Case{"destroyed", 1}, Case{"short", 2}})
    {
        SCOPED_TRACE(c.name);
        Transform* bones[2];
        SkinnedMeshRenderer* renderer = MakeArmRenderer(MakeArm(), bones);
        // Drawn once while the bones were whole: what that skinning wrote is not drawn after.
        {
            OneNode node(*renderer);
            EXPECT_EQ(0, node.index);
        }
        if (c.mode == 0)
            renderer->SetBones({bones[0]->GetInstanceID(), 0});
        else if (c.mode == 1)
            DestroyObjectChecked(bones[1]->GetGameObjectPtr(), true);
        else
            renderer->SetBones({bones[0]->GetInstanceID()});
        LogRecorder log;
        for (int frame = 0; frame < 3; ++frame)
        {
            renderer->RendererBecameVisible();
            SkinnedMeshRenderer::UpdateAllSkinning();
            OneNode node(*renderer);
            EXPECT_EQ(-1, node.index);
        }
        EXPECT_EQ(1u, log.Count(kLogTypeError, "Bones do not match bindpose."));
        // Bounds computed afresh from the bad list fall back to the zero box and stay dirty.
        renderer->SetMesh(renderer->GetMeshID());
        AABB world;
        renderer->GetWorldAABB(world);
        EXPECT_TRUE(renderer->IsAABBDirty());
        EXPECT_EQ(Vector3f(0, 0, 0), renderer->GetStoredAABB().GetExtent());
        renderer->RendererBecameInvisible();
    }
}

TEST_F(SkinningTest, ARootBoneRefreshesTheBoundsEveryFrameAsItsBonesMove)
{
    Transform* bones[2];
    SkinnedMeshRenderer* renderer = MakeArmRenderer(MakeArm(), bones);
    renderer->SetRootBone(bones[0]->GetInstanceID());
    Renderer::UpdatePendingRenderers(true);
    ASSERT_NE(-1, renderer->GetSceneHandle());
    AABB world;
    renderer->GetWorldAABB(world);
    ExpectNear(Vector3f(1.5f, 0, 0), world.GetCenter(), "before");
    // The shoulder moves; the renderer's own transform does not, and hears nothing.
    bones[0]->SetPosition(Vector3f(0, 5, 0));
    for (int frame = 0; frame < 2; ++frame)
    {
        Renderer::UpdatePendingRenderers(false);
        Renderer::UpdatePendingRenderers(true);
    }
    EXPECT_TRUE(renderer->IsInUpdateList());
    const AABB& recorded = GetRendererScene().GetBounds(renderer->GetSceneHandle());
    ExpectNear(Vector3f(1.5f, 5, 0), recorded.GetCenter(), "after");
}

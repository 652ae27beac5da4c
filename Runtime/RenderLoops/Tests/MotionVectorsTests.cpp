// The motion-vector loop's pieces without a device: which objects get a draw, in which order, how
// the draws split into chunks and which per-draw values they carry.
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/RenderLoops/MotionVectors.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace
{
TEST(MotionVectors, OnlyACameraAskingForDepthAndMotionGetsThem)
{
    struct Case
    {
        uint32_t mode;
        bool drawn;
    };
    const Case cases[] = {
        {0, false},
        {Camera::kMotionVectors, false}, // motion vectors are read back from the depth texture
        {Camera::kDepthTexture, false},
        {Camera::kDepthTexture | Camera::kMotionVectors, true},
        {Camera::kDepthTexture | Camera::kDepthNormalsTexture | Camera::kMotionVectors, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.drawn, CameraWantsMotionVectors(c.mode)) << "mode " << c.mode;
}

TEST(MotionVectors, ChunksSplitTheRecordsOverTheWorkers)
{
    struct Case
    {
        uint32_t records;
        int32_t workers;
        std::vector<uint32_t> sizes;
    };
    const Case cases[] = {
        {1000, 3, {334, 334, 332}},
        {100, 3, {100}}, // chunks hold at least 128 records
        {300, 0, {300}}, // no workers: one chunk
        {0, 4, {0}},     // always one chunk, even an empty one
        {257, 2, {129, 128}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<MotionVectorChunkRange> chunks(kMemTempAlloc);
        ComputeMotionVectorChunks(c.records, c.workers, chunks);
        std::vector<uint32_t> sizes;
        uint32_t next = 0;
        for (const MotionVectorChunkRange& chunk : chunks)
        {
            EXPECT_EQ(next, chunk.begin) << c.records << " records: chunks follow each other";
            sizes.push_back(chunk.end - chunk.begin);
            next = chunk.end;
        }
        EXPECT_EQ(c.sizes, sizes) << c.records << " records on " << c.workers << " workers";
    }
}

TEST(MotionVectors, AShaderDrawsItsOwnMotionWithItsFirstMotionVectorPass)
{
    Velmar::Shader shader;
    auto* sub = new Velmar::SubShader();
    for (const int32_t mode : {Velmar::kLightModeForwardBase, Velmar::kLightModeShadowCaster,
                               Velmar::kLightModeMotionVectors, Velmar::kLightModeMotionVectors})
    {
        auto* pass = new Velmar::Pass(Velmar::kPassNormal);
        pass->lightMode = mode;
        sub->AddPass(pass);
    }
    shader.subShaders.push_back(sub);
    shader.activeSubShader = 0;
    EXPECT_EQ(2, FindMotionVectorPass(&shader));
    sub->passes[2]->lightMode = Velmar::kLightModeAlways;
    EXPECT_EQ(3, FindMotionVectorPass(&shader));
    sub->passes[3]->lightMode = Velmar::kLightModeAlways;
    EXPECT_EQ(-1, FindMotionVectorPass(&shader));
    EXPECT_EQ(-1, FindMotionVectorPass(nullptr));
}

// Nodes with their motion-vector mode, last-position bit and whether they moved since last frame.
class MotionVectorRecords : public testing::Test
{
protected:
    struct NodeSetup
    {
        uint32_t mode;
        bool lastPositions;
        bool moved;
    };
    void Build(const std::vector<NodeSetup>& setups)
    {
        queue.GetNodeStorage().resize_initialized(setups.size(), RenderNode());
        for (size_t i = 0; i < setups.size(); ++i)
        {
            RenderNode& node = queue.GetNode(uint32_t(i));
            node.rendererData.m_WorldMatrix.SetTranslate(Vector3f(float(i), 0, 0));
            node.rendererData.m_PreviousWorldMatrix = node.rendererData.m_WorldMatrix;
            if (setups[i].moved)
                node.rendererData.m_PreviousWorldMatrix.SetTranslate(Vector3f(float(i), 0.001f, 0));
            else // below the tolerance: still
                node.rendererData.m_PreviousWorldMatrix.Get(1, 3) += 0.000005f;
            node.rendererData.m_Flags =
                (setups[i].mode << BaseRenderer::kMotionVectorShift) | (setups[i].lastPositions ? 1u << 9 : 0u);
            RenderObjectData object = {};
            object.nodeIndex = uint32_t(i);
            object.queue = 2000;
            loop->renderObjects.push_back(object);
        }
        queue.SetNodeCount(uint32_t(setups.size()));
        context->nodeQueue = &queue;
        previousVP.SetTranslate(Vector3f(0, 0, 1));
        nonJitteredVP.SetTranslate(Vector3f(0, 0, 2));
        BuildMotionVectorRecords(*loop, queue, fallback, previousVP, nonJitteredVP);
    }
    std::vector<uint32_t> DrawnNodes() const
    {
        std::vector<uint32_t> nodes;
        for (const MotionVectorRecord& record : loop->records)
            nodes.push_back(loop->renderObjects[record.objectIndex].nodeIndex);
        return nodes;
    }
    void SetUp() override
    {
        context =
            new (LabeledNew(sizeof(RenderLoopContext), kMemTempJobAlloc, 16, __FILE__, __LINE__)) RenderLoopContext();
        loop = new (LabeledNew(sizeof(MotionVectorRenderLoop), kMemTempJobAlloc, 16, __FILE__, __LINE__))
            MotionVectorRenderLoop(*context, nullptr);
        // The records only carry the fallback's pointers.
        fallback.materialData = reinterpret_cast<const SharedMaterialData*>(&fallbackStandIn);
        fallback.pass = reinterpret_cast<Velmar::Pass*>(&fallbackStandIn);
        fallback.passIndex = 0;
    }
    void TearDown() override
    {
        loop->Release(kMemTempJobAlloc);
        context->Release(kMemTempJobAlloc);
        queue.SetNodeCount(0);
    }

    RenderNodeQueue queue{kMemTempAlloc};
    RenderLoopContext* context = nullptr;
    MotionVectorRenderLoop* loop = nullptr;
    MotionVectorPassSource fallback;
    int fallbackStandIn = 0;
    Matrix4x4f previousVP, nonJitteredVP;
};

TEST_F(MotionVectorRecords, StillObjectsAreSkippedUnlessTheyAskForNoMotionOrCarryLastPositions)
{
    Build({
        {kMotionVectorsCameraOnly, false, true},     // 0: camera motion only, even when moving
        {kMotionVectorsPerObject, false, true},      // 1: moved
        {kMotionVectorsPerObject, false, false},     // 2: still: the camera pass covers it
        {kMotionVectorsForceNoMotion, false, false}, // 3: drawn (with zero motion) although still
        {kMotionVectorsPerObject, true, false},      // 4: skinned with last positions: always drawn
        {kMotionVectorsCameraOnly, true, true},      // 5: mode 0 wins over everything
    });
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 4}), DrawnNodes());
    ASSERT_FALSE(loop->records.empty());
    const MotionVectorRecord& moved = loop->records[0];
    EXPECT_EQ(fallback.pass, moved.pass) << "a shader without its own motion pass draws the loop's";
    EXPECT_EQ(fallback.materialData, moved.materialData);
    EXPECT_FLOAT_EQ(0.001f, moved.previousWorld.Get(1, 3));
    EXPECT_FLOAT_EQ(1.0f, moved.previousViewProjection.Get(2, 3));
    EXPECT_FLOAT_EQ(2.0f, moved.nonJitteredViewProjection.Get(2, 3));
}

TEST_F(MotionVectorRecords, DrawValuesFollowTheNodesMode)
{
    Build({{kMotionVectorsPerObject, false, true}, {kMotionVectorsForceNoMotion, true, false}});
    ASSERT_EQ(2u, loop->records.size());
    const FastPropertyName force("_ForceNoMotion"), last("_HasLastPositionData"), bias("_MotionVectorDepthBias"),
        previousM("_PreviousM");
    struct Expected
    {
        float force, last;
    };
    const Expected expected[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    for (size_t r = 0; r < 2; ++r)
    {
        ShaderPropertySheet sheet(kMemTempAlloc);
        const MotionVectorRecord& record = loop->records[r];
        SetMotionVectorDrawProperties(record, queue.GetNode(loop->renderObjects[record.objectIndex].nodeIndex), sheet);
        EXPECT_EQ(expected[r].force, sheet.GetFloat(sheet.FindProperty(force, ShaderPropertySheet::kFloatType)));
        EXPECT_EQ(expected[r].last, sheet.GetFloat(sheet.FindProperty(last, ShaderPropertySheet::kFloatType)));
        EXPECT_EQ(-0.001f, sheet.GetFloat(sheet.FindProperty(bias, ShaderPropertySheet::kFloatType)));
        const Matrix4x4f& stored = sheet.GetMatrix(sheet.FindProperty(previousM, ShaderPropertySheet::kMatrixType));
        EXPECT_EQ(record.previousWorld.Get(1, 3), stored.Get(1, 3));
    }
}

TEST_F(MotionVectorRecords, SortedBySortingKeyQueueThenMeshKeyDescending)
{
    Build({{1, false, true}, {1, false, true}, {1, false, true}, {1, false, true}});
    // Node 3 sorts first by its sorting layer; node 2 by its queue; nodes 0 and 1 by mesh key.
    for (uint32_t i = 0; i < 4; ++i)
        queue.GetNode(i).rendererData.m_SortingKey = i == 3 ? 0u : 5u;
    loop->renderObjects[2].queue = 1000;
    loop->renderObjects[0].meshKey = 1;
    loop->renderObjects[1].meshKey = 7;
    SortMotionVectorRecordsJob(loop);
    EXPECT_EQ((std::vector<uint32_t>{3, 2, 1, 0}), DrawnNodes());
}
} // namespace

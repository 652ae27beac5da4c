// Direct mesh drawing and the dynamic-geometry node callbacks, on a device that records draws.
#include <gtest/gtest.h>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/Renderers/MeshDrawing.h"
#include "Runtime/Meshes/Renderers/Tests/MeshRendererTestSupport.h"

namespace
{
const MeshDrawPassState kPositions = {1u << kShaderChannelVertex};
}

TEST_F(MeshRendererTest, DrawMeshWithoutIndicesCallsNoDevice)
{
    Mesh* mesh = NewMesh();
    meshes.push_back(mesh);
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(points, 3);
    DrawMesh(kPositions, *mesh, 0);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(MeshRendererTest, DrawMeshClampsTheSubMeshAndDrawsAllForMinusOne)
{
    Mesh* mesh = MakeSubMeshes({kPrimitiveTriangles, kPrimitiveQuads, kPrimitiveTriangles});
    DrawMesh(kPositions, *mesh, 7);
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, device.draws[0].range.firstIndexByte);

    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f before;
    before.SetTranslate(Vector3f(-5, 0, 0));
    device.SetWorldMatrix(before);
    device.draws.clear();
    DrawMeshWithMatrix(kPositions, *mesh, moved, -1);
    ASSERT_EQ(3u, device.draws.size());
    EXPECT_EQ(kPrimitiveTriangles, device.draws[1].range.topology); // the quads' triangle copy
    EXPECT_EQ(6u, device.draws[1].range.indexCount);
    EXPECT_FLOAT_EQ(-5.0f, device.GetWorldMatrix().Get(0, 3)); // restored

    device.draws.clear();
    DrawMeshNow(kPositions, *mesh, Vector3f(0, 0, 0), Quaternionf::identity(), 1);
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(mesh->GetSubMesh(1).trianglesFirstByte, device.draws[0].range.firstIndexByte);
}

TEST_F(MeshRendererTest, ADynamicGeometryBatchDrawsEveryRangeFromTheFirstNodesChunk)
{
    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodeStorage().resize_initialized(3, RenderNode());
    queue.SetNodeCount(3);
    DynamicGeometryNodeData data[3] = {
        {{nullptr, nullptr, 11}, 0, 4}, {{nullptr, nullptr, 12}, 96, 6}, {{nullptr, nullptr, 13}, 240, 2}};
    for (uint32_t i = 0; i < 3; ++i)
        queue.GetNode(i).kindData = &data[i];
    const uint32_t order[3] = {1, 0, 2};
    DrawDynamicGeometryRenderNodesBatched(queue, order, 3, nullptr);
    ASSERT_NE(nullptr, device.vbo);
    ASSERT_EQ(1u, device.vbo->draws.size());
    const RecordingDynamicVBO::Draw& draw = device.vbo->draws[0];
    EXPECT_EQ(12u, draw.chunk);
    ASSERT_EQ(3u, draw.ranges.size());
    const uint32_t firstBytes[3] = {96, 0, 240};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(24u, draw.ranges[i].vertexStride);
        EXPECT_EQ(firstBytes[i], draw.ranges[i].firstVertexByte);
    }
    DrawDynamicGeometryRenderNodesBatched(queue, order, 0, nullptr);
    DrawDynamicGeometryRenderNode(queue, 2, nullptr, 0);
    ASSERT_EQ(2u, device.vbo->draws.size());
    EXPECT_EQ(13u, device.vbo->draws[1].chunk);
    EXPECT_EQ(2u, device.vbo->draws[1].ranges[0].vertexCount);
    for (RenderNode& node : queue.GetNodeStorage())
        node.kindData = nullptr;
    queue.SetNodeCount(0);
}

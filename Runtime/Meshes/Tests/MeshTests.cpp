#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
std::vector<Vector3f> Grid(uint32_t count)
{
    std::vector<Vector3f> points(count);
    for (uint32_t i = 0; i < count; ++i)
        points[i] = Vector3f(float(i % 4), float(i / 4), float(i % 3));
    return points;
}

uint32_t Bit(int channel)
{
    return 1u << channel;
}
} // namespace

// ---- Data model ------------------------------------------------------------------------------

TEST_F(MeshTest, NewMeshIsReadableDirtyWithOneEmptySubMesh)
{
    Mesh* mesh = Make();
    EXPECT_TRUE(mesh->GetIsReadable());
    EXPECT_EQ(mesh->GetStateFlags() & 3, 3);
    EXPECT_EQ(mesh->GetBounds(), AABB::zero());
    EXPECT_EQ(mesh->GetMeshHandle(), 0u);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 0u);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    mesh->AwakeAfterLoad(4);
    EXPECT_NE(mesh->GetMeshHandle(), 0u);
}

TEST_F(MeshTest, SubMeshRangeAndPrimitiveCounts)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(10);
    ASSERT_TRUE(mesh->SetVertices(points.data(), 10));
    const uint32_t triangle[3] = {5, 9, 7};
    ASSERT_TRUE(mesh->SetIndices32(triangle, 3, 0, kPrimitiveTriangles, true));
    EXPECT_EQ(mesh->GetSubMesh(0).firstVertex, 5u);
    EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 5u);

    struct Case
    {
        int32_t topology;
        uint32_t indices;
        uint32_t primitives;
    };
    const Case cases[] = {{kPrimitiveQuads, 8, 4},  {kPrimitiveTriangleStrip, 5, 3},
                          {kPrimitiveLines, 6, 3},  {kPrimitiveLineStrip, 4, 3},
                          {kPrimitivePoints, 3, 3}, {kPrimitiveTriangleStrip, 1, 0}};
    for (const Case& c : cases)
    {
        std::vector<uint32_t> indices(c.indices, 1);
        ASSERT_TRUE(mesh->SetIndices32(indices.data(), c.indices, 0, c.topology, false));
        EXPECT_EQ(mesh->GetPrimitiveCount(), c.primitives) << "topology " << c.topology;
    }
}

TEST_F(MeshTest, SkinFormsAndBoneValidation)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(2);
    mesh->SetVertices(points.data(), 2);
    BoneInfluence skin[2] = {{{0.6f, 0.2f, 0.2f, 0.0f}, {1, 0, 2, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    mesh->SetBoneWeights(skin, 2);
    const TwoBoneInfluence* two = static_cast<const TwoBoneInfluence*>(mesh->GetSkinData(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight0, 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight1, 0.25f);
    EXPECT_EQ(static_cast<const int32_t*>(mesh->GetSkinData(1))[0], 1);
    EXPECT_EQ(mesh->GetSkinData(3), nullptr);
    EXPECT_TRUE(mesh->ValidateBoneIndices(3));
    EXPECT_FALSE(mesh->ValidateBoneIndices(2));

    skin[1].boneIndex[2] = -1;
    mesh->SetBoneWeights(skin, 2);
    Matrix4x4f identity;
    identity.SetIdentity();
    const Matrix4x4f poses[3] = {identity, identity, identity};
    mesh->SetBindPose(poses, 3);
    EXPECT_FALSE(mesh->ValidateBoneIndices(100));
    EXPECT_FALSE(mesh->ValidateBoneIndices(100)) << "the negative index is remembered";
    LogRecorder log;
    EXPECT_TRUE(mesh->GetCachedBonesAABB().empty());
    EXPECT_EQ(log.Count(kLogTypeError, "Bone influences index is not within the number of bones."), 1u);
}

TEST_F(MeshTest, BonesBoundsCoverTheVerticesEachBoneMoves)
{
    Mesh* mesh = Make();
    const Vector3f points[2] = {Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
    mesh->SetVertices(points, 2);
    const BoneInfluence skin[2] = {{{1, 0, 0, 0}, {0, 1, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}};
    mesh->SetBoneWeights(skin, 2);
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetTranslate(Vector3f(10, 0, 0));
    mesh->SetBindPose(poses, 2);
    const dynamic_array<MinMaxAABB>& boxes = mesh->GetCachedBonesAABB();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].m_Min, Vector3f(0, 0, 0));
    EXPECT_EQ(boxes[0].m_Max, Vector3f(1, 2, 0));
    EXPECT_EQ(boxes[1].m_Min, Vector3f(10, 2, 0));
    EXPECT_EQ(boxes[1].m_Max, Vector3f(10, 2, 0));
}

// ---- Whole-mesh operations -----------------------------------------------------------------------

TEST_F(MeshTest, ClearKeepsOrDropsTheLayoutButKeepsBindPosesAndBounds)
{
    for (bool keep : {true, false})
    {
        Mesh* mesh = Make();
        const std::vector<Vector3f> points = Grid(3);
        mesh->SetVertices(points.data(), 3);
        mesh->SetNormals(points.data(), 3);
        const uint32_t tri[3] = {0, 1, 2};
        mesh->SetIndices32(tri, 3, 0, kPrimitiveTriangles, true);
        Matrix4x4f pose;
        pose.SetIdentity();
        mesh->SetBindPose(&pose, 1);
        const AABB bounds = mesh->GetBounds();
        mesh->Clear(keep);
        EXPECT_EQ(mesh->GetVertexCount(), 0u);
        EXPECT_EQ(mesh->GetVertexData().HasChannel(kShaderChannelNormal), keep);
        EXPECT_EQ(mesh->GetVertexData().HasChannel(kShaderChannelVertex), keep);
        EXPECT_EQ(mesh->GetTotalIndexCount(), 0u);
        EXPECT_EQ(mesh->GetSubMeshCount(), 1);
        EXPECT_EQ(mesh->GetBindPose().size(), 1u);
        EXPECT_EQ(mesh->GetBounds(), bounds);
    }
}

TEST_F(MeshTest, EditsCopyDataSharedWithAnotherHolder)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(3);
    mesh->SetVertices(points.data(), 3);
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    const Vector3f moved[3] = {Vector3f(9, 9, 9), Vector3f(), Vector3f()};
    mesh->SetVertices(moved, 3);
    EXPECT_NE(&mesh->GetSharedMeshData(), held);
    float first[3];
    std::memcpy(first, held->m_VertexData.GetChannelIterator(kShaderChannelVertex, 0).pointer, 12);
    EXPECT_EQ(first[0], 0.0f) << "a holder never sees the change";
    held->Release(kMemVertexData);
}

TEST_F(MeshTest, InstantiatedMeshIsACopyNamedInstanceOnce)
{
    Mesh* mesh = Make();
    mesh->SetName("Hull");
    const std::vector<Vector3f> points = Grid(4);
    mesh->SetVertices(points.data(), 4);
    Mesh* owner = Make();
    LogRecorder log; // edit mode: the copy is made with a warning about leaking
    Mesh* copy = Mesh::GetInstantiatedMesh(mesh, *owner);
    made.push_back(copy);
    ASSERT_NE(copy, mesh);
    EXPECT_STREQ(copy->GetName(), "Hull Instance");
    EXPECT_EQ(copy->GetVertexCount(), 4u);
    EXPECT_EQ(Mesh::GetInstantiatedMesh(copy, *owner), copy);
}

TEST_F(MeshTest, CopyTransformedMovesPositionsAndRotatesNormals)
{
    Mesh* source = Make();
    const Vector3f points[1] = {Vector3f(1, 0, 0)};
    const Vector3f normals[1] = {Vector3f(0, 0, 2)};
    source->SetVertices(points, 1);
    source->SetNormals(normals, 1);
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 2, 2));
    m.SetPosition(Vector3f(0, 5, 0));
    Mesh* copy = Make();
    copy->CopyTransformed(*source, m);
    Vector3f p, n;
    copy->GetVerticesAsFloat3(&p);
    std::memcpy(&n, copy->GetVertexData().GetChannelIterator(kShaderChannelNormal, 0).pointer, 12);
    EXPECT_EQ(p, Vector3f(2, 5, 0));
    EXPECT_EQ(n, Vector3f(0, 0, 1));
    EXPECT_EQ(copy->GetBounds(), source->GetBounds()) << "bounds are copied, not transformed";
}

// ---- Upload ---------------------------------------------------------------------------------------

TEST_F(MeshTest, TwoStreamsUploadTwoBuffersAndLosingOneDeletesIt)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(4);
    mesh->SetVertices(points.data(), 4);
    const BoneInfluence skin[4] = {};
    mesh->SetBoneWeights(skin, 4); // skinned: stream 0 positions, stream 1 the rest
    const float uv[8] = {};
    mesh->SetUVs(0, uv, 2, 4);
    ASSERT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).stream, 1);
    mesh->UploadMeshData();
    const SharedMeshRenderingData& rendering = mesh->GetRenderingData();
    ASSERT_NE(rendering.m_VertexStreams[0].buffer, nullptr);
    ASSERT_NE(rendering.m_VertexStreams[1].buffer, nullptr);
    EXPECT_EQ(rendering.m_VertexStreams[0].stride, 12u);
    EXPECT_EQ(rendering.m_VertexStreams[1].stride, 8u);
    EXPECT_EQ(BufferBytes(rendering.m_VertexStreams[0].buffer).size(), 48u);
    const size_t live = device.LiveBuffers();
    mesh->SetUVs(0, nullptr, 2, 0);
    mesh->UploadMeshData();
    EXPECT_EQ(mesh->GetRenderingData().m_VertexStreams[1].buffer, nullptr);
    EXPECT_EQ(device.LiveBuffers(), live - 1);
    EXPECT_EQ(mesh->GetStateFlags() & 3, 0);
}

TEST_F(MeshTest, StripUploadAppendsItsTriangleList)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(6);
    mesh->SetVertices(points.data(), 6);
    const uint32_t strip[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(mesh->SetIndices32(strip, 6, 0, kPrimitiveTriangleStrip, true));
    mesh->UploadMeshData();
    const std::vector<uint8_t>& bytes = BufferBytes(mesh->GetRenderingData().m_IndexBuffer);
    ASSERT_EQ(bytes.size(), (6u + 12u) * 2);
    std::vector<uint16_t> indices(18);
    std::memcpy(indices.data(), bytes.data(), bytes.size());
    EXPECT_EQ(mesh->GetSubMesh(0).trianglesFirstByte, 12u);
    EXPECT_EQ(mesh->GetSubMesh(0).trianglesIndexCount, 12u);
    EXPECT_EQ((std::vector<uint16_t>(indices.begin() + 6, indices.end())),
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}));
    const SubMeshDrawParameters strip2 = mesh->GetSubMeshDrawParameters(0, true);
    EXPECT_EQ(strip2.topology, kPrimitiveTriangles);
    EXPECT_EQ(strip2.firstByte, 12u);
}

TEST_F(MeshTest, MeshBuffersAddDefaultStreamsAndSkipReuploadOfDroppedData)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(3);
    mesh->SetVertices(points.data(), 3);
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, Bit(kShaderChannelVertex) | Bit(kShaderChannelNormal), nullptr, false));
    EXPECT_EQ(buffers.indexBuffer, nullptr) << "no indices, no index buffer; the streams still draw";
    ASSERT_EQ(buffers.streamCount, 2);
    EXPECT_EQ(buffers.streams[1].stride, 8u);
    const std::vector<uint8_t>& defaults = BufferBytes(buffers.streams[1].buffer);
    ASSERT_GE(defaults.size(), 24u);
    EXPECT_EQ((std::vector<uint8_t>(defaults.begin(), defaults.begin() + 8)),
              (std::vector<uint8_t>{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}));
    EXPECT_EQ(mesh->GetGPUSkinBuffer(3), nullptr);

    Mesh* dropped = Make();
    dropped->SetVertices(points.data(), 3);
    const uint32_t tri[3] = {0, 1, 2};
    dropped->SetIndices32(tri, 3, 0, kPrimitiveTriangles, true);
    dropped->SetIsReadable(false);
    dropped->AwakeAfterLoad(0);
    EXPECT_EQ(dropped->GetVertexData().GetData(), nullptr);
    EXPECT_EQ(dropped->GetVertexCount(), 3u) << "the layout still describes the device's buffers";
    ASSERT_TRUE(dropped->GetMeshBuffers(buffers, 1, nullptr, false)) << "and it still draws";
    EXPECT_NE(buffers.indexBuffer, nullptr);
    EXPECT_EQ(dropped->GetTotalIndexCount(), 0u);
    EXPECT_NE(dropped->GetRenderingData().m_IndexBuffer, nullptr) << "GPU buffers stay";
    const int updates = device.updates;
    dropped->SetChannelsDirty(1, true);
    dropped->GetMeshBuffers(buffers, 1, nullptr, false);
    EXPECT_EQ(device.updates, updates) << "dropped CPU data is never uploaded again";
}

// ---- Editing ----------------------------------------------------------------------------------------

TEST_F(MeshTest, VertexCountLimitsAndReferencedVertices)
{
    Mesh* mesh = Make();
    LogRecorder log;
    std::vector<Vector3f> many(65536);
    EXPECT_FALSE(mesh->SetVertices(many.data(), 65536));
    EXPECT_EQ(log.Count(kLogTypeError, "Mesh.vertices is too large"), 1u);
    EXPECT_TRUE(mesh->SetVertices(many.data(), 65535));
    const std::vector<Vector3f> points = Grid(4);
    mesh->SetVertices(points.data(), 4);
    const uint32_t tri[3] = {1, 2, 3};
    mesh->SetIndices32(tri, 3, 0, kPrimitiveTriangles, true);
    EXPECT_FALSE(mesh->SetVertices(points.data(), 3));
    EXPECT_EQ(log.Count(kLogTypeError, "Mesh.vertices is too small"), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
}

TEST_F(MeshTest, BoundsKeptForTheSameCountAndRecalculatedOtherwise)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(4);
    mesh->SetVertices(points.data(), 4);
    const AABB first = mesh->GetBounds();
    EXPECT_EQ(first.GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(first.GetMax(), Vector3f(3, 0, 2));
    std::vector<Vector3f> far = points;
    far[0] = Vector3f(100, 100, 100);
    mesh->SetVertices(far.data(), 4);
    EXPECT_EQ(mesh->GetBounds(), first);
    far.push_back(Vector3f(0, 0, 0));
    mesh->SetVertices(far.data(), 5);
    EXPECT_EQ(mesh->GetBounds().GetMax(), Vector3f(100, 100, 100));
}

TEST_F(MeshTest, GrowingGivesWhiteColoursAndZeroNormals)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(6);
    mesh->SetVertices(points.data(), 4);
    const ColorRGBA32 colors[4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    const Vector3f normals[4] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    mesh->SetColors32(colors, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetVertices(points.data(), 6);
    ColorRGBA32 read[6];
    mesh->GetColors32(read);
    EXPECT_EQ(read[3].r, 1);
    EXPECT_EQ(read[4].r, 255);
    EXPECT_EQ(read[5].a, 255);
    float n[3];
    std::memcpy(n, mesh->GetVertexData().GetChannelIterator(kShaderChannelNormal, 5).pointer, 12);
    EXPECT_EQ(n[1], 0.0f);
}

TEST_F(MeshTest, SetIndicesChecksTopologyCountsAndRanges)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(4);
    mesh->SetVertices(points.data(), 4);
    LogRecorder log;
    const uint32_t quad[4] = {0, 1, 2, 3};
    EXPECT_FALSE(mesh->SetIndices32(quad, 4, 0, kPrimitiveTriangles, true));
    EXPECT_EQ(log.Count("must be a multiple of 3"), 1u);
    EXPECT_TRUE(mesh->SetIndices32(quad, 4, 0, kPrimitiveQuads, true));
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(0, triangles);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    const uint32_t outside[3] = {0, 1, 4};
    EXPECT_FALSE(mesh->SetIndices32(outside, 3, 0, kPrimitiveTriangles, true));
    EXPECT_EQ(log.Count("Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"), 1u);
    EXPECT_FALSE(mesh->SetIndices32(quad, 3, 1, kPrimitiveTriangles, true));
    EXPECT_EQ(log.Count("Failed setting triangles. Submesh index is out of bounds."), 1u);
    EXPECT_FALSE(mesh->SetIndices32(nullptr, 3, 0, kPrimitiveTriangles, true));
    EXPECT_EQ(log.Count("failed setting triangles. triangles is NULL"), 1u);
    mesh->GetIndices(0, triangles);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2, 3})) << "refusals change nothing";
}

TEST_F(MeshTest, SubMeshesFollowOneAnotherAndCutsDropTheTail)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(6);
    mesh->SetVertices(points.data(), 6);
    mesh->SetSubMeshCount(3, false);
    const uint32_t a[3] = {0, 1, 2}, b[6] = {1, 2, 3, 3, 4, 5}, c[3] = {5, 4, 3};
    mesh->SetIndices32(a, 3, 0, kPrimitiveTriangles, true);
    mesh->SetIndices32(b, 6, 1, kPrimitiveTriangles, true);
    mesh->SetIndices32(c, 3, 2, kPrimitiveTriangles, true);
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 18u);
    mesh->SetIndices32(b, 3, 0, kPrimitiveTriangles, true); // sub-mesh 0 keeps its size
    mesh->SetIndices32(a, 3, 1, kPrimitiveTriangles, true); // sub-mesh 1 shrinks
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 12u);
    std::vector<uint32_t> indices;
    mesh->GetIndices(2, indices);
    EXPECT_EQ(indices, (std::vector<uint32_t>{5, 4, 3}));
    mesh->SetSubMeshCount(1, false);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 3u);
}

TEST_F(MeshTest, TrianglesOfStripsSkipDegenerates)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(4);
    mesh->SetVertices(points.data(), 4);
    const uint32_t strip[5] = {0, 1, 2, 2, 3};
    mesh->SetIndices32(strip, 5, 0, kPrimitiveTriangleStrip, true);
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(0, triangles);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(MeshTest, RecalculateNormalsSkipsPointsWithTheirMessage)
{
    Mesh* mesh = Make();
    const Vector3f points[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(5, 5, 5)};
    mesh->SetVertices(points, 4);
    mesh->SetSubMeshCount(2, false);
    const uint32_t tri[3] = {0, 1, 2}, point[1] = {3};
    mesh->SetIndices32(tri, 3, 0, kPrimitiveTriangles, true);
    mesh->SetIndices32(point, 1, 1, kPrimitivePoints, true);
    LogRecorder log;
    mesh->RecalculateNormals();
    EXPECT_EQ(log.Count(kLogTypeError, "Failed getting triangles. Submesh topology is lines or points."), 1u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        Vector3f n;
        std::memcpy(&n, mesh->GetVertexData().GetChannelIterator(kShaderChannelNormal, i).pointer, 12);
        EXPECT_EQ(n, i < 3 ? Vector3f(0, 0, 1) : Vector3f(0, 0, 0)) << "vertex " << i;
    }
}

TEST_F(MeshTest, ChannelSettersCheckCountsAndScriptIndicesNarrow)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(3);
    mesh->SetVertices(points.data(), 3);
    LogRecorder log;
    mesh->SetNormals(points.data(), 2);
    EXPECT_EQ(log.Count("Mesh.normals is out of bounds."), 1u);
    const float uv[15] = {};
    mesh->SetUVs(1, uv, 5, 3);
    EXPECT_EQ(log.lines.size(), 1u) << "five components are ignored silently";
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kShaderChannelTexCoord1));
    mesh->SetUVs(1, uv, 3, 3);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension, 3);

    const int32_t wide[3] = {2, 1, 0};
    mesh->SetSubMeshCount(3, false);
    ASSERT_TRUE(mesh->SetTrianglesFromScript(-1, kPrimitiveTriangles, wide, 3, true));
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    const int32_t tooWide[3] = {0, 1, 65536 + 1};
    EXPECT_FALSE(mesh->SetTrianglesFromScript(0, kPrimitiveTriangles, tooWide, 3, true))
        << "32-bit indices are range-checked before they are narrowed";

    std::vector<uint8_t> bytes;
    uint32_t elementSize = 0;
    EXPECT_FALSE(mesh->GetChannelForScript(kShaderChannelTexCoord0, 0, 1, bytes, elementSize));
    ASSERT_TRUE(mesh->GetChannelForScript(kShaderChannelVertex, 0, 3, bytes, elementSize));
    EXPECT_EQ(elementSize, 12u);
    EXPECT_EQ(bytes.size(), 36u);
}

TEST_F(MeshTest, MarkDynamicOnceMarksEverythingDirty)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> points = Grid(3);
    mesh->SetVertices(points.data(), 3);
    mesh->UploadMeshData();
    mesh->MarkDynamic();
    EXPECT_EQ(mesh->GetStateFlags() & 7, 7);
    mesh->UploadMeshData();
    mesh->MarkDynamic();
    EXPECT_EQ(mesh->GetStateFlags() & 7, 4);
}

TEST_F(MeshTest, UsersHearChangesBoundsAndDeletion)
{
    Mesh* mesh = Make();
    MeshUserProbe* user =
        static_cast<MeshUserProbe*>(Object::Produce(TypeOf<MeshUserProbe>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->AddUser(user);
    const std::vector<Vector3f> points = Grid(3);
    mesh->SetVertices(points.data(), 3);
    EXPECT_EQ(user->received, (std::vector<std::string>{"OnDidModifyMesh", "OnDidModifyMeshBounds"}));
    user->received.clear();
    mesh->SetBounds(AABB::zero());
    EXPECT_EQ(user->received, (std::vector<std::string>{"OnDidModifyMeshBounds"}));
    user->received.clear();
    made.erase(std::find(made.begin(), made.end(), mesh));
    Object::Destroy(mesh);
    EXPECT_EQ(user->received, (std::vector<std::string>{"OnDidModifyMeshDelete"}));
    Object::Destroy(user);
}

TEST_F(MeshTest, SetIndicesGivesTheRangeAndBoundsTheSubMeshRecalculationsGive)
{
    // The range and bounds SetIndices takes while it checks and copies, against the sub-mesh's
    // recalculation from the stored indices afterwards; and the index bytes against the input,
    // with the other sub-meshes' indices kept around a sub-mesh that grows or shrinks.
    const std::vector<Vector3f> grid = Grid(12);
    const std::vector<uint32_t> lists[] = {{5, 1, 9, 9, 2, 11}, {0, 1, 2}, {7, 7, 7, 3, 10, 4}, {}};
    const struct
    {
        const char* what;
        bool sixteen;
        bool calculateBounds;
        bool positions;
        int32_t subMesh;
        size_t list;
    } cases[] = {
        {"32-bit input, first sub-mesh grows", false, true, true, 0, 0},
        {"16-bit input, middle sub-mesh grows", true, true, true, 1, 2},
        {"32-bit input, last sub-mesh shrinks", false, true, true, 2, 1},
        {"an empty list", false, true, true, 1, 3},
        {"bounds kept", true, false, true, 1, 0},
        {"no positions to measure", false, true, false, 0, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh* mesh = Make();
        ASSERT_TRUE(mesh->SetVertices(grid.data(), uint32_t(grid.size())));
        if (!c.positions)
            mesh->SetChannelFormat(kShaderChannelVertex, kChannelFormatFloat16, 4);
        mesh->SetSubMeshCount(3, false);
        for (int32_t s = 0; s < 3; ++s)
        {
            const uint32_t start[3] = {s * 3u, s * 3u + 1, s * 3u + 2};
            ASSERT_TRUE(mesh->SetIndices32(start, 3, s, kPrimitiveTriangles, true));
        }
        const std::vector<uint32_t>& list = lists[c.list];
        const std::vector<uint16_t> narrow(list.begin(), list.end());
        ASSERT_TRUE(c.sixteen ? mesh->SetIndices16(narrow.data(), uint32_t(narrow.size()), c.subMesh,
                                                   kPrimitiveTriangles, c.calculateBounds)
                              : mesh->SetIndices32(list.data(), uint32_t(list.size()), c.subMesh, kPrimitiveTriangles,
                                                   c.calculateBounds));
        const SubMesh set = mesh->GetSubMesh(c.subMesh);
        EXPECT_EQ(set.indexCount, list.size());
        if (!list.empty())
        {
            EXPECT_EQ(std::memcmp(mesh->GetSubMeshIndexData(c.subMesh), narrow.data(), narrow.size() * 2), 0);
        }
        for (int32_t s = 0; s < 3; ++s)
            if (s != c.subMesh)
            {
                ASSERT_NE(mesh->GetSubMeshIndexData(s), nullptr);
                EXPECT_EQ(mesh->GetSubMeshIndexData(s)[0], uint16_t(s * 3)) << s;
            }
        const AABB before = set.localAABB;
        mesh->RecalculateSubMeshVertexRange(c.subMesh);
        if (c.calculateBounds)
            mesh->RecalculateSubMeshBounds(c.subMesh);
        const SubMesh recalculated = mesh->GetSubMesh(c.subMesh);
        EXPECT_EQ(set.firstVertex, recalculated.firstVertex);
        EXPECT_EQ(set.vertexCount, recalculated.vertexCount);
        EXPECT_EQ(std::memcmp(&before, &recalculated.localAABB, sizeof(AABB)), 0);
        if (!c.calculateBounds)
        {
            EXPECT_FALSE(before == AABB::zero()); // the bounds of the indices it replaced
        }
    }
}

#include "Runtime/Meshes/MeshSkinning.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/SharedMeshData.h"

namespace
{
// One 40-byte vertex: position, normal, tangent.
struct Vertex
{
    float p[3];
    float n[3];
    float t[4];
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// A record over `vertices` with the given bones (influences per vertex, 4-bone form).
SkinMeshInfo* Record(std::vector<Vertex>& source, std::vector<Vertex>& destination,
                     const std::vector<Matrix4x4f>& bones, const std::vector<BoneInfluence>& influences,
                     int32_t blendShapes)
{
    SkinMeshInfo* info = SkinMeshInfo::Allocate(static_cast<int32_t>(bones.size()), blendShapes, false);
    info->owned = false;
    info->bonesPerVertex = 4;
    info->boneInfluences = influences.data();
    if (!bones.empty())
        std::memcpy(info->boneMatrices, bones.data(), bones.size() * sizeof(Matrix4x4f));
    info->source = source.data();
    info->destination = destination.data();
    info->sourceStride = info->destinationStride = sizeof(Vertex);
    info->normalOffset = 12;
    info->tangentOffset = 24;
    info->skinNormals = 1;
    info->skinTangents = 1;
    info->vertexCount = static_cast<int32_t>(source.size());
    return info;
}

// A blend shape set with one channel; frames {full weight, position delta of vertex 0, normals?}.
BlendShapeData Shapes(const std::vector<std::pair<float, float>>& frames, bool normals)
{
    BlendShapeData data;
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = static_cast<int32_t>(frames.size());
    data.channels.push_back(channel);
    for (const auto& frame : frames)
    {
        MeshBlendShape shape;
        shape.firstVertex = static_cast<uint32_t>(data.vertices.size());
        shape.vertexCount = 1;
        shape.hasNormals = normals;
        data.shapes.push_back(shape);
        data.fullWeights.push_back(frame.first);
        data.vertices.push_back({Vector3f(frame.second, 0, 0), Vector3f(0, frame.second, 0), Vector3f(), 0});
    }
    return data;
}
} // namespace

TEST(BlendShapes, ChannelWeightsSelectAndBlendFrames)
{
    struct Case
    {
        std::vector<std::pair<float, float>> frames;
        float weight;
        float expected; // x of vertex 0 after the shapes
    };
    const Case cases[] = {
        {{{100, 8}}, 50, 4},            // half of a single frame
        {{{100, 8}}, 250, 8},           // clamped to the full delta
        {{{50, 8}, {100, 16}}, 25, 4},  // frame 0 with 0.5
        {{{50, 8}, {100, 16}}, 50, 8},  // frame 0 fully
        {{{50, 8}, {100, 16}}, 75, 12}, // both with 0.5
        {{{50, 8}, {100, 16}}, 100, 16},
        {{{50, 8}, {100, 16}}, 150, 16}, // past the last frame: that frame fully
        {{{100, 8}}, 0.00005f, 0},       // too small to count
    };
    for (const Case& c : cases)
    {
        std::vector<Vertex> source(2, Vertex{{1, 0, 0}, {0, 0, 1}, {1, 0, 0, 1}}), destination(2);
        const BlendShapeData data = Shapes(c.frames, true);
        SkinMeshInfo* info = Record(source, destination, {}, {}, 1);
        info->blendShapes = &data;
        info->blendShapeWeights[0] = c.weight;
        DeformSkinnedMesh(*info);
        EXPECT_FLOAT_EQ(destination[0].p[0], 1 + c.expected) << "weight " << c.weight;
        EXPECT_FLOAT_EQ(destination[1].p[0], 1) << "vertices a frame does not list stay";
        SkinMeshInfo::Free(info);
    }
}

TEST(BlendShapes, FramesWithoutNormalsLeaveNormals)
{
    for (bool normals : {true, false})
    {
        std::vector<Vertex> source(1, Vertex{{0, 0, 0}, {0, 0, 1}, {1, 0, 0, 1}}), destination(1);
        const BlendShapeData data = Shapes({{100, 2}}, normals);
        SkinMeshInfo* info = Record(source, destination, {}, {}, 1);
        info->blendShapes = &data;
        info->blendShapeWeights[0] = 100;
        DeformSkinnedMesh(*info);
        EXPECT_FLOAT_EQ(destination[0].n[1], normals ? 2.0f : 0.0f);
        SkinMeshInfo::Free(info);
    }
}

TEST(BlendShapes, FourVertexFormAddsOnlyListedVertices)
{
    const BlendShapeData data = Shapes({{100, 3}}, true);
    std::vector<Vertex> none;
    SkinMeshInfo* info = Record(none, none, {}, {}, 1);
    info->blendShapes = &data;
    info->blendShapeWeights[0] = 100;
    const uint32_t indices[4] = {5, 0, 7, 0};
    float positions[12] = {}, normals[12] = {};
    ApplyBlendShapesToFourVertices(*info, indices, positions, normals);
    EXPECT_EQ(positions[0], 0.0f);
    EXPECT_EQ(positions[1], 3.0f);
    EXPECT_EQ(positions[3], 3.0f);
    EXPECT_EQ(normals[4 + 1], 3.0f);
    SkinMeshInfo::Free(info);
}

TEST(Skinning, OneAndTwoInfluencesBlendBoneMatrices)
{
    for (bool generic : {false, true})
    {
        std::vector<Vertex> source(2, Vertex{{0, 0, 0}, {0, 0, 1}, {1, 0, 0, -1}}), destination(2);
        source[0].p[0] = 3;
        const std::vector<Matrix4x4f> bones = {Matrix4x4f().SetIdentity(), Translation(2, 0, 0), Translation(0, 2, 0)};
        const std::vector<BoneInfluence> influences = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                                       {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}};
        SkinMeshInfo* info = Record(source, destination, bones, influences, 0);
        if (generic)
            SkinMeshGeneric(*info);
        else
            DeformSkinnedMesh(*info);
        EXPECT_FLOAT_EQ(destination[0].p[0], 3);
        EXPECT_EQ(destination[0].n[2], 1.0f);
        EXPECT_FLOAT_EQ(destination[1].p[0], 1);
        EXPECT_FLOAT_EQ(destination[1].p[1], 1);
        EXPECT_EQ(destination[1].n[2], 1.0f) << "normals take no translation";
        EXPECT_EQ(destination[1].t[3], -1.0f) << "tangent w passes through";
        SkinMeshInfo::Free(info);
    }
}

TEST(Skinning, TangentsWithoutNormalsSkinPositionsOnly)
{
    std::vector<Vertex> source(1, Vertex{{1, 1, 1}, {0, 0, 1}, {1, 0, 0, 1}}), destination(1);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    const std::vector<BoneInfluence> influences = {{{1, 0, 0, 0}, {0, 0, 0, 0}}};
    SkinMeshInfo* info = Record(source, destination, {scale}, influences, 0);
    info->skinNormals = 0;
    EXPECT_FALSE(SkinMeshOptimized(*info));
    DeformSkinnedMesh(*info);
    EXPECT_EQ(destination[0].p[0], 2.0f);
    EXPECT_EQ(destination[0].t[0], 0.0f) << "the tangent is not written";
    SkinMeshInfo::Free(info);
}

TEST(Skinning, WithoutBonesOrShapesAMatrixScalesWithoutTranslating)
{
    std::vector<Vertex> source(1, Vertex{{1, 2, 3}, {0, 0, 1}, {1, 0, 0, 1}}), destination(1);
    SkinMeshInfo* info = SkinMeshInfo::Allocate(0, 0, true);
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 2, 2));
    m.SetPosition(Vector3f(5, 0, 0));
    *info->boneMatrices = m;
    info->source = source.data();
    info->destination = destination.data();
    info->sourceStride = info->destinationStride = sizeof(Vertex);
    info->vertexCount = 1;
    SkinMeshJob(info); // owned: the job frees it
    EXPECT_EQ(destination[0].p[0], 2.0f);
    EXPECT_EQ(destination[0].p[2], 6.0f);
    EXPECT_EQ(destination[0].n[2], 1.0f);
}

TEST(Skinning, RecalculateNormalsOfOneTriangle)
{
    const float positions[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 7, 7, 7};
    const uint32_t indices[3] = {0, 1, 2};
    float normals[12];
    std::memset(normals, 0xFF, sizeof(normals));
    RecalculateNormalsStrided(positions, 12, indices, 4, 1, normals, 12);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(Vector3f(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]), Vector3f(0, 0, 1));
    EXPECT_EQ(Vector3f(normals[9], normals[10], normals[11]), Vector3f(0, 0, 0));
}

// A stored mesh's channels may sit at any byte offset: positions and normals interleaved at odd
// offsets (no float alignment) come out as in the aligned case, and the bytes around them stay.
TEST(Skinning, RecalculateNormalsAtUnalignedOffsets)
{
    const float corners[3][3] = {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    for (uint32_t offset : {1u, 2u, 3u})
    {
        const uint32_t stride = 27; // odd, so every vertex after the first shifts alignment too
        std::vector<uint8_t> bytes(size_t(stride) * 3 + offset, 0xAB);
        for (uint32_t v = 0; v < 3; ++v)
            std::memcpy(&bytes[offset + size_t(v) * stride], corners[v], 12);
        const uint32_t indices[3] = {0, 1, 2};
        RecalculateNormalsStrided(&bytes[offset], stride, indices, 3, 1, &bytes[offset + 12], stride);
        for (uint32_t v = 0; v < 3; ++v)
        {
            float n[3];
            std::memcpy(n, &bytes[offset + size_t(v) * stride + 12], 12);
            EXPECT_EQ(Vector3f(n[0], n[1], n[2]), Vector3f(1, 0, 0)) << offset << " " << v;
            EXPECT_EQ(bytes[offset + size_t(v) * stride + 24], 0xAB) << offset << " " << v;
        }
        EXPECT_EQ(bytes[offset - 1], 0xAB);
    }
}

TEST(Skinning, StridedSpriteVerticesGetDefaultNormalAndTangent)
{
    const float source[5] = {1, 2, 3, 0.25f, 0.75f};
    float out[13];
    Matrix4x4f identity;
    identity.SetIdentity();
    TransformVerticesStrided(out, identity, 20, source, 0xFF00FF00u, true, true);
    EXPECT_EQ(Vector3f(out[0], out[1], out[2]), Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(out[3], out[4], out[5]), Vector3f(0, 0, -1));
    uint32_t color;
    std::memcpy(&color, &out[6], 4);
    EXPECT_EQ(color, 0xFF00FF00u);
    EXPECT_EQ(out[7], 0.25f);
    EXPECT_EQ(Vector4f(out[9], out[10], out[11], out[12]), Vector4f(1, 0, 0, -1));
}

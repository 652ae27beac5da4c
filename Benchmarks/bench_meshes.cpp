// CPU skinning: 10,000 vertices (position, normal, tangent) with four influences each through
// SkinMeshOptimized, against a plain loop computing the same weighted matrix sums and transforms.
// Items are vertices.
// Compressed meshes: unpacking a 20,000-vertex mesh (positions, normals, tangents, one uv set,
// 60,000 indices) compressed at the medium setting, against memcpy of its plain vertex and index
// data. Items are vertices.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshSkinning.h"

namespace
{
constexpr int kSkinVertices = 10000;
constexpr int kBones = 32;
constexpr uint32_t kMeshVertices = 20000;

struct SkinFixture
{
    std::vector<float> source, destination;
    std::vector<BoneInfluence> influences;
    std::vector<Matrix4x4f> bones;

    SkinFixture()
        : source(kSkinVertices * 10), destination(kSkinVertices * 10 + 4), influences(kSkinVertices), bones(kBones)
    {
        for (int i = 0; i < kSkinVertices; ++i)
        {
            float* v = &source[i * 10];
            const float x = float(i % 97) * 0.1f, y = float(i % 89) * 0.1f;
            const float values[10] = {x, y, 1.0f, 0, 0, 1, 1, 0, 0, 1};
            std::memcpy(v, values, sizeof(values));
            influences[i] = {{0.4f, 0.3f, 0.2f, 0.1f},
                             {i % kBones, (i + 5) % kBones, (i + 11) % kBones, (i + 17) % kBones}};
        }
        for (int b = 0; b < kBones; ++b)
        {
            bones[b].SetTRS(Vector3f(float(b), 0, 1), Quaternionf(0, 0.3826834f, 0, 0.9238795f), Vector3f(1, 1, 1));
        }
    }
};

SkinFixture& Skin()
{
    static SkinFixture fixture;
    return fixture;
}

void BM_SkinMeshOptimized(benchmark::State& state)
{
    SkinFixture& f = Skin();
    SkinMeshInfo* info = SkinMeshInfo::Allocate(kBones, 0, false);
    info->owned = false;
    info->bonesPerVertex = 4;
    info->boneInfluences = f.influences.data();
    std::memcpy(info->boneMatrices, f.bones.data(), sizeof(Matrix4x4f) * kBones);
    info->source = f.source.data();
    info->destination = f.destination.data();
    info->sourceStride = info->destinationStride = 40;
    info->normalOffset = 12;
    info->tangentOffset = 24;
    info->skinNormals = info->skinTangents = 1;
    info->vertexCount = kSkinVertices;
    for (auto _ : state)
    {
        SkinMeshOptimized(*info);
        benchmark::DoNotOptimize(f.destination.data());
        benchmark::ClobberMemory();
    }
    SkinMeshInfo::Free(info);
    state.SetItemsProcessed(state.iterations() * kSkinVertices);
}
BENCHMARK(BM_SkinMeshOptimized);

// The same sums written as a plain loop: blend the four matrices, transform the three attributes.
void BM_PlainLoopSkinning(benchmark::State& state)
{
    SkinFixture& f = Skin();
    for (auto _ : state)
    {
        for (int i = 0; i < kSkinVertices; ++i)
        {
            const BoneInfluence& b = f.influences[i];
            float m[16];
            for (int e = 0; e < 16; ++e)
                m[e] = b.weight[0] * f.bones[b.boneIndex[0]][e] + b.weight[1] * f.bones[b.boneIndex[1]][e] +
                       b.weight[2] * f.bones[b.boneIndex[2]][e] + b.weight[3] * f.bones[b.boneIndex[3]][e];
            const float* in = &f.source[i * 10];
            float* out = &f.destination[i * 10];
            for (int r = 0; r < 3; ++r)
            {
                out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
                out[3 + r] = m[r] * in[3] + m[4 + r] * in[4] + m[8 + r] * in[5];
                out[6 + r] = m[r] * in[6] + m[4 + r] * in[7] + m[8 + r] * in[8];
            }
            out[9] = in[9];
        }
        benchmark::DoNotOptimize(f.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSkinVertices);
}
BENCHMARK(BM_PlainLoopSkinning);

struct CompressedFixture
{
    Mesh* source = nullptr;
    Mesh* target = nullptr;
    CompressedMesh packed;
};

CompressedFixture& Compressed()
{
    static CompressedFixture fixture = [] {
        StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_NamedObject, &RegisterClass_Mesh});
        CompressedFixture f;
        f.source = NewMesh();
        f.target = NewMesh();
        std::vector<Vector3f> points(kMeshVertices), normals(kMeshVertices);
        std::vector<Vector4f> tangents(kMeshVertices);
        std::vector<float> uv(kMeshVertices * 2);
        for (uint32_t i = 0; i < kMeshVertices; ++i)
        {
            const float a = float(i) * 0.01f;
            points[i] = Vector3f(float(i % 200), float(i / 200), std::sin(a));
            normals[i] = Vector3f(0, std::sin(a), std::cos(a));
            tangents[i] = Vector4f(std::cos(a), 0, std::sin(a), (i & 1) ? 1.0f : -1.0f);
            uv[2 * i] = float(i % 200) / 200.0f;
            uv[2 * i + 1] = float(i / 200) / 100.0f;
        }
        f.source->SetVertices(points.data(), kMeshVertices);
        f.source->SetNormals(normals.data(), kMeshVertices);
        f.source->SetTangents(tangents.data(), kMeshVertices);
        f.source->SetUVs(0, uv.data(), 2, kMeshVertices);
        std::vector<uint32_t> indices(kMeshVertices * 3);
        for (uint32_t i = 0; i < indices.size(); ++i)
            indices[i] = (i * 7919u) % kMeshVertices;
        f.source->SetIndices32(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, false);
        f.packed.Compress(*f.source, 2);
        return f;
    }();
    return fixture;
}

void BM_DecompressMesh(benchmark::State& state)
{
    CompressedFixture& f = Compressed();
    for (auto _ : state)
    {
        f.packed.Decompress(*f.target);
        benchmark::DoNotOptimize(f.target->GetVertexData().GetData());
    }
    state.SetItemsProcessed(state.iterations() * kMeshVertices);
}
BENCHMARK(BM_DecompressMesh);

void BM_MemcpyPlainMesh(benchmark::State& state)
{
    CompressedFixture& f = Compressed();
    const VertexData& v = f.source->GetVertexData();
    const SharedMeshData& shared = f.source->GetSharedMeshData();
    std::vector<uint8_t> vertices(v.GetDataSize()), indices(shared.m_IndexBuffer.size());
    for (auto _ : state)
    {
        std::memcpy(vertices.data(), v.GetData(), v.GetDataSize());
        std::memcpy(indices.data(), shared.m_IndexBuffer.data(), indices.size());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshVertices);
}
BENCHMARK(BM_MemcpyPlainMesh);
} // namespace

BENCHMARK_MAIN();

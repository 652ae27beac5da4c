// Merging static scenery: MeshMerger::Merge of 130 meshes of 500 vertices (65,000 vertices, the
// most that 16-bit indices allow at this size; positions, normals, tangents, uv and colours, 960
// triangle indices each, each piece under its own matrix), against copying the same arrays into
// one set of std::vectors with the same transforms applied in a plain loop; and against that plain
// loop writing into script arrays handed to a new Mesh in the merge's order and way, in one call
// (the mesh's own cost of taking six channels, which the merge cannot avoid). A mesh lives until
// it is destroyed: both loops that make one destroy it, as the vector loop frees its vectors, so
// no run measures the memory of all the meshes made before it.

#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/Cameras/Effects/MeshMerger.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Quaternion.h"

namespace
{
using Game::MeshInstance;
using Game::MeshMerger;
using QuellinEngine::Color;
using QuellinEngine::Matrix4x4;
using QuellinEngine::Mesh;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using scriptrt::Array;
using scriptrt::Ref;

constexpr int kMeshes = 130;
constexpr int kVertices = 500;
constexpr int kIndices = 960;

struct Scene
{
    static inline Ref<Array<MeshInstance>> pieces;
};

void EnsurePieces()
{
    static const bool made = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        Scene::pieces = Array<MeshInstance>::New(kMeshes);
        for (int m = 0; m < kMeshes; ++m)
        {
            auto positions = Array<Vector3>::New(kVertices);
            auto normals = Array<Vector3>::New(kVertices);
            auto tangents = Array<Vector4>::New(kVertices);
            auto uv = Array<Vector2>::New(kVertices);
            auto colors = Array<Color>::New(kVertices);
            for (int v = 0; v < kVertices; ++v)
            {
                const float a = float(v) * 0.1f;
                (*positions)[v] = Vector3{std::cos(a), float(v % 25) * 0.04f, std::sin(a)};
                (*normals)[v] = Vector3{std::cos(a), 0, std::sin(a)};
                (*tangents)[v] = Vector4{-std::sin(a), 0, std::cos(a), 1};
                (*uv)[v] = Vector2{float(v % 25) / 25.0f, float(v / 25) / 20.0f};
                (*colors)[v] = Color(1, 1, 1, 1);
            }
            auto indices = Array<int32_t>::New(kIndices);
            for (int i = 0; i < kIndices; ++i)
                (*indices)[i] = (i * 7 + i / 3) % kVertices;
            Ref<Mesh> mesh = Mesh::New();
            mesh->set_vertices(positions);
            mesh->set_normals(normals);
            mesh->set_tangents(tangents);
            mesh->set_uv(uv);
            mesh->set_colors(colors);
            mesh->set_triangles(indices);
            const Matrix4x4 matrix = Matrix4x4::TRS(Vector3{float(m % 13) * 3, 0, float(m / 13) * 3},
                                                    Quaternion::Euler(Vector3{0, float(m) * 11, 0}),
                                                    Vector3{1, 1.0f + float(m % 3) * 0.5f, 1});
            (*Scene::pieces)[m] = MeshInstance{mesh, 0, matrix};
        }
        return true;
    }();
    (void)made;
}

void BM_MergeOf130MeshesOf500Vertices(benchmark::State& state)
{
    EnsurePieces();
    for (auto _ : state)
    {
        Ref<Mesh> merged = MeshMerger::Merge(Scene::pieces, true);
        benchmark::DoNotOptimize(merged.object());
        QuellinEngine::Object::DestroyImmediate(merged);
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}
BENCHMARK(BM_MergeOf130MeshesOf500Vertices)->Unit(benchmark::kMillisecond);

void BM_PlainCopyWithTheSameTransforms(benchmark::State& state)
{
    EnsurePieces();
    // The source arrays read once, as a caller holding them would have them.
    std::vector<std::vector<Vector3>> positions, normals;
    std::vector<std::vector<Vector4>> tangents;
    std::vector<std::vector<Vector2>> uvs;
    std::vector<std::vector<Color>> colours;
    std::vector<std::vector<int32_t>> lists;
    for (const MeshInstance& piece : *Scene::pieces)
    {
        auto p = piece.mesh->get_vertices();
        auto n = piece.mesh->get_normals();
        auto t = piece.mesh->get_tangents();
        auto u = piece.mesh->get_uv();
        auto c = piece.mesh->get_colors();
        auto l = piece.mesh->GetTriangles(0);
        positions.emplace_back(p->begin(), p->end());
        normals.emplace_back(n->begin(), n->end());
        tangents.emplace_back(t->begin(), t->end());
        uvs.emplace_back(u->begin(), u->end());
        colours.emplace_back(c->begin(), c->end());
        lists.emplace_back(l->begin(), l->end());
    }
    for (auto _ : state)
    {
        std::vector<Vector3> outPositions(kMeshes * kVertices), outNormals(kMeshes * kVertices);
        std::vector<Vector4> outTangents(kMeshes * kVertices);
        std::vector<Vector2> outUv(kMeshes * kVertices);
        std::vector<Color> outColours(kMeshes * kVertices);
        std::vector<int32_t> outIndices(kMeshes * kIndices);
        for (int m = 0; m < kMeshes; ++m)
        {
            const Matrix4x4& matrix = (*Scene::pieces)[m].matrix;
            const Matrix4x4 normalMatrix = Matrix4x4::Transpose(Matrix4x4::Inverse(matrix));
            const int base = m * kVertices;
            for (int v = 0; v < kVertices; ++v)
            {
                outPositions[base + v] = matrix.MultiplyPoint(positions[m][v]);
                outNormals[base + v] = normalMatrix.MultiplyVector(normals[m][v]).get_normalized();
                const Vector4 t = tangents[m][v];
                const Vector3 d = normalMatrix.MultiplyVector(Vector3{t.x, t.y, t.z}).get_normalized();
                outTangents[base + v] = Vector4{d.x, d.y, d.z, t.w};
                outUv[base + v] = uvs[m][v];
                outColours[base + v] = colours[m][v];
            }
            for (int i = 0; i < kIndices; ++i)
                outIndices[m * kIndices + i] = base + lists[m][i];
        }
        benchmark::DoNotOptimize(outPositions.data());
        benchmark::DoNotOptimize(outIndices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}
BENCHMARK(BM_PlainCopyWithTheSameTransforms)->Unit(benchmark::kMillisecond);

void BM_PlainCopyIntoANewMesh(benchmark::State& state)
{
    EnsurePieces();
    for (auto _ : state)
    {
        const int64_t total = int64_t(kMeshes) * kVertices;
        auto outPositions = Array<Vector3>::New(total);
        auto outNormals = Array<Vector3>::New(total);
        auto outTangents = Array<Vector4>::New(total);
        auto outUv = Array<Vector2>::New(total);
        auto outUv2 = Array<Vector2>::New(total);
        auto outColours = Array<Color>::New(total);
        auto outIndices = Array<int32_t>::New(int64_t(kMeshes) * kIndices);
        for (int m = 0; m < kMeshes; ++m)
        {
            const MeshInstance& piece = (*Scene::pieces)[m];
            const Matrix4x4 normalMatrix = Matrix4x4::Transpose(Matrix4x4::Inverse(piece.matrix));
            auto p = piece.mesh->get_vertices();
            auto n = piece.mesh->get_normals();
            auto t = piece.mesh->get_tangents();
            auto u = piece.mesh->get_uv();
            auto c = piece.mesh->get_colors();
            auto l = piece.mesh->GetTriangles(0);
            const int base = m * kVertices;
            for (int v = 0; v < kVertices; ++v)
            {
                (*outPositions)[base + v] = piece.matrix.MultiplyPoint((*p)[v]);
                (*outNormals)[base + v] = normalMatrix.MultiplyVector((*n)[v]).get_normalized();
                const Vector4 tv = (*t)[v];
                const Vector3 d = normalMatrix.MultiplyVector(Vector3{tv.x, tv.y, tv.z}).get_normalized();
                (*outTangents)[base + v] = Vector4{d.x, d.y, d.z, tv.w};
                (*outUv)[base + v] = (*u)[v];
                (*outColours)[base + v] = (*c)[v];
            }
            for (int i = 0; i < kIndices; ++i)
                (*outIndices)[m * kIndices + i] = base + (*l)[i];
        }
        Ref<Mesh> mesh = Mesh::New();
        mesh->SetVertexChannels(outPositions, outNormals, outColours, outUv, outUv2, outTangents);
        mesh->set_triangles(outIndices);
        benchmark::DoNotOptimize(mesh.object());
        QuellinEngine::Object::DestroyImmediate(mesh);
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}
BENCHMARK(BM_PlainCopyIntoANewMesh)->Unit(benchmark::kMillisecond);
} // namespace

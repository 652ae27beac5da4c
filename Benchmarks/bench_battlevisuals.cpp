// Battle visuals: one dent of a 1,500-vertex hull through HullDeformer::DeformMesh, against a plain
// loop over the same vertex array with the same noise generator, then the same vertex write,
// normals and bounds.

#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleUnits/HullDeformer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using QuellinEngine::GameObject;
using QuellinEngine::Mesh;
using QuellinEngine::Vector3;
using scriptrt::Ref;
using Vertices = scriptrt::Array<Vector3>;

constexpr int kColumns = 30, kRows = 50; // 1,500 vertices, 0.2 apart

struct Scene
{
    static inline VirtualFrameWorld* world = nullptr;
    static inline Ref<Game::HullDeformer> deformer;
    static inline Ref<Mesh> engineMesh, plainMesh;
    static inline Ref<Vertices> rest;
};

Ref<Mesh> Hull()
{
    Ref<Mesh> mesh = Mesh::New();
    Ref<Vertices> v = Vertices::New(kColumns * kRows);
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kColumns; ++j)
            (*v)[i * kColumns + j] =
                Vector3{(j - kColumns / 2) * 0.2f, 0.05f * std::sin(float(i)), (i - kRows / 2) * 0.2f};
    Ref<scriptrt::Array<int32_t>> t = scriptrt::Array<int32_t>::New((kRows - 1) * (kColumns - 1) * 6);
    int64_t k = 0;
    for (int i = 0; i + 1 < kRows; ++i)
        for (int j = 0; j + 1 < kColumns; ++j)
        {
            const int a = i * kColumns + j, b = a + 1, c = a + kColumns, d = c + 1;
            for (int idx : {a, b, c, b, d, c})
                (*t)[k++] = idx;
        }
    mesh->set_vertices(v);
    mesh->set_triangles(t);
    return mesh;
}

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-battlevisuals");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        Ref<GameObject> hull = GameObject::New("Hull"_s);
        Ref<QuellinEngine::MeshFilter> filter = hull->AddComponent<QuellinEngine::MeshFilter>();
        filter->set_sharedMesh(Hull());
        Scene::deformer = hull->AddComponent<Game::HullDeformer>();
        Scene::deformer->deformMeshes->Add(filter);
        Scene::world->Frame(1.0 / 60.0); // Start: the rest snapshot
        Scene::engineMesh = filter->get_mesh();
        Scene::rest = (*Scene::deformer->deformRest)[0]->vertices;
        Scene::plainMesh = Hull();
        return true;
    }();
    (void)started;
}

// The same generator as the deformer's: xorshift, a uniform height and angle on the sphere.
struct PlainNoise
{
    uint32_t state = 1u * 2654435761u + 0x9E3779B9u;
    float Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state >> 8) * (1.0f / 16777216.0f);
    }
    Vector3 Point()
    {
        const float z = 2.0f * Next() - 1.0f;
        const float angle = 6.28318531f * Next();
        const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
        return Vector3{r * std::cos(angle), r * std::sin(angle), z};
    }
};

void BM_HullDeformerDeformMesh1500(benchmark::State& state)
{
    EnsureScene();
    Ref<QuellinEngine::Transform> space = Scene::deformer->get_transform();
    for (auto _ : state)
        Scene::deformer->DeformMesh(Scene::engineMesh, Scene::rest, space, Vector3{0.1f, 0, 0.3f}, Vector3{4, 4, 4});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HullDeformerDeformMesh1500);

void BM_PlainDentLoop1500(benchmark::State& state)
{
    EnsureScene();
    PlainNoise noise;
    const Vector3 p{0.1f, 0, 0.3f}, f{4, 4, 4};
    const float radius = 1.0f, noiseLength = 0.1f, limit = 0.5f;
    const Vector3* rest = Scene::rest->data();
    for (auto _ : state)
    {
        Ref<Vertices> vertices = Scene::plainMesh->get_vertices();
        Vector3* v = vertices->data();
        for (int64_t k = 0, n = vertices->get_Length(); k < n; ++k)
        {
            const float dist2 = (p - v[k]).get_sqrMagnitude();
            if (dist2 >= radius * radius)
                continue;
            v[k] = v[k] + f * ((radius - std::sqrt(dist2)) / radius) + noise.Point() * noiseLength;
            const Vector3 offset = v[k] - rest[k];
            if (offset.get_sqrMagnitude() > limit * limit)
                v[k] = rest[k] + offset.get_normalized() * limit;
        }
        Scene::plainMesh->set_vertices(vertices);
        Scene::plainMesh->RecalculateNormals();
        Scene::plainMesh->RecalculateBounds();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainDentLoop1500);
} // namespace

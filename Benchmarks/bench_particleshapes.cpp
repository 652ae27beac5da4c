// Emitter shapes: ShapeModule::Start for 10,000 particles on a cone with random direction 0.5 and
// on a sphere, against a plain loop making the same draws with std::sin, std::cos, std::sqrt and
// std::cbrt; and triangle placement for 10,000 particles on a mesh of 2,000 triangles, against a
// plain loop with the same draws and the same linear scan over the sorted areas.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
const size_t kParticles = 10000;
const float kPi = 3.1415927f;

// The initial module's leavings: at the origin, along +z at speed 1 (reset every iteration).
void Reset(ParticleSystemParticles& p)
{
    for (int c = 0; c < 3; ++c)
    {
        std::fill(p.position[c].begin(), p.position[c].end(), 0.0f);
        std::fill(p.velocity[c].begin(), p.velocity[c].end(), c == 2 ? 1.0f : 0.0f);
    }
}

// The plain loops' arrays and generator (seeded as the module is).
struct Arrays
{
    std::vector<float> position[3], velocity[3];
    std::vector<ColorRGBA32> color;
    Xorshift128x4 random;
    Arrays()
    {
        SeedRandom4(random, 7);
        for (int c = 0; c < 3; ++c)
        {
            position[c].assign(kParticles, 0.0f);
            velocity[c].assign(kParticles, c == 2 ? 1.0f : 0.0f);
        }
        color.assign(kParticles, ColorRGBA32(255, 255, 255, 255));
    }
    void Reset()
    {
        for (int c = 0; c < 3; ++c)
        {
            std::fill(position[c].begin(), position[c].end(), 0.0f);
            std::fill(velocity[c].begin(), velocity[c].end(), c == 2 ? 1.0f : 0.0f);
        }
    }
    // The common step without blends: the offset added, the speed kept along the unit direction.
    void Apply(size_t i, float px, float py, float pz, float dx, float dy, float dz)
    {
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 > 1e-5f)
        {
            const float inv = 1.0f / std::sqrt(d2);
            dx *= inv, dy *= inv, dz *= inv;
        }
        else
            dx = 1.0f, dy = dz = 0.0f;
        position[0][i] += px, position[1][i] += py, position[2][i] += pz;
        const float vx = velocity[0][i], vy = velocity[1][i], vz = velocity[2][i];
        const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        velocity[0][i] = dx * speed, velocity[1][i] = dy * speed, velocity[2][i] = dz * speed;
    }
};

void RunShape(benchmark::State& state, int type)
{
    ShapeModule shape;
    shape.type = type;
    shape.randomDirectionAmount = type == kShapeCone ? 0.5f : 0.0f;
    shape.ResetSeed(7);
    ParticleSystemParticles p;
    p.ResizeArrays(kParticles);
    ParticleSystemRuntimeState runtime;
    runtime.emitterScale = Vector3f(1, 1, 1);
    for (auto _ : state)
    {
        Reset(p);
        shape.Start(runtime, p, Matrix4x4f::identity, 0, true);
        benchmark::DoNotOptimize(p.velocity[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void ShapeStartCone(benchmark::State& state)
{
    RunShape(state, kShapeCone);
}

void ShapeStartSphere(benchmark::State& state)
{
    RunShape(state, kShapeSphere);
}

// The cone's four draws a group (position, then the direction's lean to a random disc point).
void PlainConeReference(benchmark::State& state)
{
    Arrays a;
    Xorshift128x4& random = a.random;
    const float theta = 25.0f / 360.0f * 2.0f * kPi, k = 0.5f;
    const float sinTheta = std::sin(theta), cosTheta = std::cos(theta);
    for (auto _ : state)
    {
        a.Reset();
        for (size_t group = 0; group < kParticles; group += 4)
        {
            const float4 u1 = Random01(random.Get4()), u2 = Random01(random.Get4());
            const float4 u3 = Random01(random.Get4()), u4 = Random01(random.Get4());
            for (size_t lane = 0; lane < 4; ++lane)
            {
                const float phi = 2.0f * kPi * (1.0f - u1[lane]);
                const float rho = std::sqrt(0.005f * u2[lane] + (1.0f - u2[lane]));
                float x = rho * std::cos(phi), y = rho * std::sin(phi);
                const float px = x, py = y;
                const float phi2 = 2.0f * kPi * (1.0f - u3[lane]);
                const float rho2 = std::sqrt(0.005f * u4[lane] + (1.0f - u4[lane]));
                x += k * (rho2 * std::cos(phi2) - x);
                y += k * (rho2 * std::sin(phi2) - y);
                a.Apply(group + lane, px, py, 0.0f, sinTheta * x, sinTheta * y, cosTheta);
            }
        }
        benchmark::DoNotOptimize(a.velocity[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void PlainSphereReference(benchmark::State& state)
{
    Arrays a;
    Xorshift128x4& random = a.random;
    for (auto _ : state)
    {
        a.Reset();
        for (size_t group = 0; group < kParticles; group += 4)
        {
            const float4 u1 = Random01(random.Get4()), u2 = Random01(random.Get4()), u3 = Random01(random.Get4());
            for (size_t lane = 0; lane < 4; ++lane)
            {
                const float z = 1.0f - 2.0f * u1[lane], s = std::sqrt(1.0f - z * z);
                const float phi = 2.0f * kPi * (1.0f - u2[lane]);
                const float rho = std::cbrt(0.005f * u3[lane] + (1.0f - u3[lane]));
                const float px = rho * s * std::cos(phi), py = rho * s * std::sin(phi), pz = rho * z;
                a.Apply(group + lane, px, py, pz, px, py, pz);
            }
        }
        benchmark::DoNotOptimize(a.velocity[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// ---- Triangle placement ---------------------------------------------------------------------

// A 41 x 26 grid of heights: 1,000 quads, 2,000 triangles of many areas.
Mesh* MakeTerrainMesh()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
    const int w = 41, h = 26;
    std::vector<Vector3f> positions, normals;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            positions.push_back(
                Vector3f(float(x), std::sin(float(x * 7 + y * 3)) * 2.0f, float(y) * (1.0f + x * 0.05f)));
            normals.push_back(Normalize(Vector3f(std::sin(float(x)), 1.0f, std::cos(float(y)))));
        }
    std::vector<uint32_t> indices;
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x)
        {
            const uint32_t v = uint32_t(y * w + x);
            const uint32_t quad[6] = {v, v + 1, v + uint32_t(w), v + 1, v + uint32_t(w) + 1, v + uint32_t(w)};
            indices.insert(indices.end(), quad, quad + 6);
        }
    Mesh* mesh = NewMesh();
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetIndices32(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, true);
    return mesh;
}

void TrianglePlacement(benchmark::State& state)
{
    Mesh* mesh = MakeTerrainMesh();
    ShapeModule shape;
    shape.type = kShapeMesh;
    shape.placementMode = kMeshPlacementTriangle;
    shape.mesh.SetInstanceID(mesh->GetInstanceID());
    shape.InitSeed(nullptr, 7);
    if (shape.GetTriangles().size() != 2000)
        state.SkipWithError("the mesh has not 2,000 triangles");
    ParticleSystemParticles p;
    p.ResizeArrays(kParticles);
    std::fill(p.color.begin(), p.color.end(), ColorRGBA32(255, 255, 255, 255));
    ParticleSystemRuntimeState runtime;
    runtime.emitterScale = Vector3f(1, 1, 1);
    shape.ResolveMeshSource(Matrix4x4f::identity);
    for (auto _ : state)
    {
        Reset(p);
        shape.Start(runtime, p, Matrix4x4f::identity, 0, true);
        benchmark::DoNotOptimize(p.velocity[0].data());
    }
    shape.Clear();
    state.SetItemsProcessed(state.iterations() * kParticles);
    DestroyObjectChecked(mesh, true);
}

// The same records sorted by area, the same pick draw and scan (all four lanes at once), the two
// corner-weight draws, the blended corners, the colour multiply and the common step.
void PlainTriangleReference(benchmark::State& state)
{
    Mesh* mesh = MakeTerrainMesh();
    ShapeModule cache;
    cache.type = kShapeMesh;
    cache.mesh.SetInstanceID(mesh->GetInstanceID());
    cache.InitSeed(nullptr, 7);
    const std::vector<ShapeTriangle> triangles(cache.GetTriangles().begin(), cache.GetTriangles().end());
    const float total = cache.GetTotalTriangleArea();
    std::vector<Vector3f> positions(mesh->GetVertexCount()), normals(mesh->GetVertexCount());
    mesh->GetVerticesAsFloat3(positions.data());
    const ChannelIterator n = mesh->GetVertexData().GetChannelIterator(kShaderChannelNormal, 0);
    for (size_t v = 0; v < normals.size(); ++v)
        std::memcpy(&normals[v], n.pointer + v * n.stride, sizeof(Vector3f));
    Arrays a;
    Xorshift128x4& random = a.random;
    for (auto _ : state)
    {
        a.Reset();
        for (size_t group = 0; group < kParticles; group += 4)
        {
            const float4 u = Random01(random.Get4());
            uint32_t record[4] = {uint32_t(triangles.size() - 1), uint32_t(triangles.size() - 1),
                                  uint32_t(triangles.size() - 1), uint32_t(triangles.size() - 1)};
            bool found[4] = {false, false, false, false};
            int open = 4;
            float sum = 0.0f;
            for (uint32_t t = 0; t < triangles.size() && open > 0; ++t)
            {
                sum += triangles[t].area;
                for (int k = 0; k < 4; ++k)
                    if (!found[k] && sum >= total * (1.0f - u[k]))
                        found[k] = true, record[k] = t, --open;
            }
            const float4 wa = Random01(random.Get4()), wb = Random01(random.Get4());
            for (size_t lane = 0; lane < 4; ++lane)
            {
                float x = wa[lane], y = wb[lane];
                if (x + y > 1.0f)
                    x = 1.0f - x, y = 1.0f - y;
                const float w[3] = {x, y, 1.0f - x - y};
                const ShapeTriangle& t = triangles[record[lane]];
                Vector3f p(0, 0, 0), d(0, 0, 0);
                for (int c = 0; c < 3; ++c)
                {
                    p += positions[t.index[c]] * w[c];
                    d += normals[t.index[c]] * w[c];
                }
                a.Apply(group + lane, p.x, p.y, p.z, d.x, d.y, d.z);
                a.color[group + lane] = MultiplyColor32(a.color[group + lane], t.color);
            }
        }
        benchmark::DoNotOptimize(a.velocity[0].data());
        benchmark::DoNotOptimize(a.color.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    DestroyObjectChecked(mesh, true);
}

BENCHMARK(ShapeStartCone);
BENCHMARK(PlainConeReference);
BENCHMARK(ShapeStartSphere);
BENCHMARK(PlainSphereReference);
BENCHMARK(TrianglePlacement);
BENCHMARK(PlainTriangleReference);
} // namespace

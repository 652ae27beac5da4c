// Terrain details: DetailDatabase::CreatePatchMesh of a 16 x 16-sample patch with two grass layers
// at density 1, against a plain loop that places the same objects (the same generator, heights
// and normals) into std::vectors and fills one new mesh through its editing calls. And
// ComputeWindForceAt at 10,000 points with 8 wind zones, against a plain loop over an array of
// the zones' fields.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Wind/WindZone.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainNoise.h"
#include "Runtime/Terrain/Wind/TreeWind.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
constexpr int32_t kSamples = 16;
const Vector3f kSize(64, 20, 64);

TerrainData& Details()
{
    static TerrainData* data = nullptr;
    if (data != nullptr)
        return *data;
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
    data = TerrainData::CreateForScript();
    data->GetHeightmap().SetResolution(65);
    data->GetHeightmap().SetSize(kSize);
    TerrainNoise noise;
    noise.seed = 3;
    noise.octaves = 3;
    noise.frequency = 0.05f;
    FillHeightsFromNoise(data->GetHeightmap(), noise, Vector3f(0, 0, 0));
    Texture2D* texture = CreateTexture2D(8, 8, kTexFormatRGBA32, false);
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetDetailResolution(1, kSamples);
    DetailPrototype grass[2];
    for (DetailPrototype& p : grass)
    {
        p.prototypeTexture = PPtr<Texture2D>(texture->GetInstanceID());
        p.renderMode = 2;
    }
    details.SetDetailPrototypes(grass, 2);
    std::vector<int32_t> counts(kSamples * kSamples, 2);
    details.SetDetailLayer(0, 0, kSamples, kSamples, 0, counts.data());
    details.SetDetailLayer(0, 0, kSamples, kSamples, 1, counts.data());
    return *data;
}

void BM_DetailPatchMesh(benchmark::State& state)
{
    DetailDatabase& details = Details().GetDetailDatabase();
    int64_t vertices = 0;
    for (auto _ : state)
    {
        Mesh* mesh = details.CreatePatchMesh(0, 0, 2, kSize, 1.0f);
        vertices = mesh != nullptr ? mesh->GetVertexCount() : 0;
        Object::Destroy(mesh);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_DetailPatchMesh);

// The same objects placed by hand: per sample the same seed, dither and count, positions from the
// same heights, colours from the same noise, rotated quads into vectors, then one mesh.
void BM_PlainDetailPlacement(benchmark::State& state)
{
    TerrainData& data = Details();
    const DetailDatabase& details = data.GetDetailDatabase();
    const Heightmap& map = data.GetHeightmap();
    int64_t vertices = 0;
    for (auto _ : state)
    {
        std::vector<Vector3f> positions, normals;
        std::vector<ColorRGBA32> colours;
        std::vector<float> uv0, uv1;
        std::vector<uint16_t> indices;
        DetailRandom random;
        for (int32_t layer = 0; layer < 2; ++layer)
        {
            const DetailPrototype& p = details.m_DetailPrototypes[size_t(layer)];
            for (int32_t z = 0; z < kSamples; ++z)
                for (int32_t x = 0; x < kSamples; ++x)
                {
                    random.Seed(uint32_t(layer * kSamples * kSamples + z * kSamples + x));
                    const int32_t k = int32_t(std::trunc((float(GetDetailDither(x, z)) - 0.5f) / 64.0f + 2.0f));
                    for (int32_t o = 0; o < k; ++o)
                    {
                        const float u = (float(x) + random.NextFloat()) / kSamples;
                        const float v = (float(z) + random.NextFloat()) / kSamples;
                        const Vector3f at(u * kSize.x, map.GetInterpolatedHeight(u, v), v * kSize.z);
                        const float t =
                            (Mathf::PerlinNoise(p.noiseSpread * at.x, p.noiseSpread * at.z) + 0.69f) / 1.483f;
                        const Vector3f n = map.GetInterpolatedNormal(u, v);
                        const float r = random.NextFloat() * 3.14159265f;
                        const float c = std::cos(2 * r), s = std::sin(2 * r);
                        const float w = p.minWidth + (p.maxWidth - p.minWidth) * t;
                        const float h = p.minHeight + (p.maxHeight - p.minHeight) * t;
                        const uint16_t base = uint16_t(positions.size());
                        for (size_t j = 0; j < p.vertices.size(); ++j)
                        {
                            const Vector3f l = p.vertices[j];
                            positions.push_back(Vector3f(at.x + l.x * w * c, at.y + l.y * h, at.z - l.x * w * s));
                            normals.push_back(n);
                            colours.push_back(ColorRGBA32(uint8_t(t * 255), 200, 40, 255));
                            uv0.push_back(p.uvs[j].x);
                            uv0.push_back(p.uvs[j].y);
                            uv1.push_back(u);
                            uv1.push_back(v);
                        }
                        for (uint16_t index : p.triangles)
                            indices.push_back(uint16_t(base + index));
                    }
                }
        }
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        mesh->SetNormals(normals.data(), uint32_t(normals.size()));
        mesh->SetColors32(colours.data(), uint32_t(colours.size()));
        mesh->SetUVs(0, uv0.data(), 2, uint32_t(positions.size()));
        mesh->SetUVs(1, uv1.data(), 2, uint32_t(positions.size()));
        mesh->SetIndices16(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, true);
        vertices = mesh->GetVertexCount();
        Object::Destroy(mesh);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_PlainDetailPlacement);

constexpr int32_t kPoints = 10000;
constexpr int32_t kZones = 8;

std::vector<Vector3f>& WindPoints()
{
    static std::vector<Vector3f> points;
    if (!points.empty())
        return points;
    Details(); // the engine
    for (int32_t i = 0; i < kZones; ++i)
    {
        GameObject* go = CreateGameObjectWithTransform("Wind");
        go->QueryComponent<Transform>()->SetPosition(Vector3f(float(i) * 30, 0, float(i % 3) * 40));
        WindZone* zone = static_cast<WindZone*>(AddComponentOfClass(*go, 182));
        zone->SetMode(i % 2 == 0 ? WindZone::kSpherical : WindZone::kDirectional);
        zone->SetRadius(60);
        go->Activate();
    }
    for (int32_t i = 0; i < kPoints; ++i)
        points.push_back(Vector3f(float(i % 100) * 2.5f, float(i % 7), float(i / 100) * 2.5f));
    return points;
}

void BM_ComputeWindForceAt(benchmark::State& state)
{
    const std::vector<Vector3f>& points = WindPoints();
    for (auto _ : state)
    {
        Vector4f sum(0, 0, 0, 0);
        for (const Vector3f& p : points)
        {
            const Vector4f f = ComputeWindForceAt(p, 2.0f);
            sum = Vector4f(sum.x + f.x, sum.y + f.y, sum.z + f.z, sum.w + f.w);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ComputeWindForceAt);

// The zones' fields copied into a flat array once; the same force per point.
void BM_PlainWindForce(benchmark::State& state)
{
    const std::vector<Vector3f>& points = WindPoints();
    struct Zone
    {
        int32_t mode;
        Vector3f position, forward;
        float radius, main, turbulence, magnitude, frequency;
    };
    std::vector<Zone> zones;
    BehaviourList& list = GetWindSources();
    for (BehaviourListNode* n = list.first(); n != list.end(); n = n->next())
    {
        const WindZone& z = *static_cast<WindZone*>(n->GetData());
        const Transform* t = z.GetGameObject().QueryComponent<Transform>();
        zones.push_back({z.GetMode(), t->GetPosition(), t->TransformDirection(Vector3f(0, 0, 1)), z.GetRadius(),
                         z.GetMainStrength(), z.GetTurbulence(), z.GetPulseMagnitude(), z.GetPulseFrequency()});
    }
    for (auto _ : state)
    {
        const float time = float(GetGameClock().GetCurTime());
        Vector4f sum(0, 0, 0, 0);
        for (const Vector3f& p : points)
            for (const Zone& z : zones)
            {
                const float angle = p.x * 0.1f + p.z * 0.1f + time * 3.14159265f * z.frequency;
                float pulse =
                    z.magnitude * (std::cos(angle) + std::cos(angle * 0.375f) + std::cos(angle * 0.05f)) * 0.333f + 1;
                Vector3f d = z.forward;
                if (z.mode == WindZone::kSpherical)
                {
                    const Vector3f r = p - z.position;
                    const float f = 1 - (r.x * r.x + r.y * r.y + r.z * r.z) / (z.radius * z.radius);
                    if (f <= 0)
                        continue;
                    const Vector3f a(p.x - z.position.x, p.y + 1.0f - z.position.y, p.z - z.position.z);
                    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
                    d = l > 0 ? Vector3f(a.x / l, a.y / l, a.z / l) : Vector3f(0, 0, 0);
                    pulse *= f;
                }
                sum = Vector4f(sum.x + d.x * pulse * z.main, sum.y + d.y * pulse * z.main, sum.z + d.z * pulse * z.main,
                               sum.w + pulse * z.turbulence);
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainWindForce);
} // namespace

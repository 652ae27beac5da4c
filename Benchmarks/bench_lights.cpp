// Light culling and per-object light selection against plain loops over the same data.
//
//   CullLights256          light culling of 256 point and spot lights around one camera (gather,
//                          sphere tests, screen rectangles, ordered active lights)
//   CullLights256MovingCamera
//                          the same with the camera moving a little every cull, so that no light
//                          keeps its screen rectangles from the cull before (no goal: it shows
//                          what a moving view costs beside a still one)
//   PlainSpheres256        a loop testing the same spheres against the same six planes
//   PlainLightRecords256   a loop reading each light's own record, as the cull must, testing its
//                          sphere against the same six planes, projecting the visible ones' screen
//                          rectangles and ordering them by distance
//   ForwardObjects1000     SetupForwardObjectLights for 1,000 objects of 8 ranked lights, four of
//                          which fold into SH through AddLightToSH
//   PlainSH1000            a loop folding the same 8 lights of each object into SH coefficients
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"

namespace
{
void StartEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.engineClasses = true;
    options.messageHandler = true;
    StartBenchEngine(options);
}

// 256 lights (every fourth a spot) spread over a 600 x 600 world around a camera at the origin
// looking along +z, as the lamps of a harbour or a fleet lie around the view: about a fifth of
// them reach into the view. The lights live for the whole program.
struct LightField
{
    LightField()
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> spread(-300, 300);
        std::uniform_real_distribution<float> range(2, 20);
        for (int i = 0; i < 256; ++i)
        {
            GameObject* go = CreateGameObjectWithTransform("Light");
            Transform* t = static_cast<Transform*>(go->GetTransformComponent());
            t->SetPosition(Vector3f(spread(random), spread(random) * 0.05f, spread(random)));
            Light* light = static_cast<Light*>(AddComponentOfClass(*go, 108));
            light->SetLightType(i % 4 == 0 ? kLightSpot : kLightPoint);
            light->SetRange(range(random));
            lights.push_back(light);
            const Vector3f p = light->GetLightData().GetWorldPosition();
            const float radius = light->GetLightType() == kLightSpot
                                     ? light->GetRange() * light->GetLightData().invCosHalfSpotAngle
                                     : light->GetRange();
            spheres.push_back(Vector4f(p.x, p.y, p.z, radius));
        }
        parameters = View(Vector3f(0, 0, 0));
        movedParameters = View(Vector3f(0.01f, 0, 0));
    }
    // The camera at `position` looking along +z.
    static LightCullingParameters View(const Vector3f& position)
    {
        LightCullingParameters p;
        Matrix4x4f projection, view, viewProjection;
        projection.SetPerspective(60, 16.0f / 9.0f, 0.3f, 1000);
        view.SetScale(Vector3f(1, 1, -1));
        view.Translate(-position);
        MultiplyMatrices4x4(projection, view, viewProjection);
        ExtractProjectionPlanes(viewProjection, p.cullingPlanes);
        p.cullingPlaneCount = 6;
        p.worldToClip[0] = p.worldToClip[1] = viewProjection;
        p.position = position;
        p.forward = Vector3f(0, 0, 1);
        p.nearDistance = p.nearClip = 0.3f;
        p.farClip = 1000;
        p.shadowDistance = 150;
        return p;
    }
    std::vector<Light*> lights;
    std::vector<Vector4f> spheres;
    LightCullingParameters parameters;
    LightCullingParameters movedParameters;
};

LightField& Field()
{
    static LightField field;
    return field;
}

void CullLights256(benchmark::State& state)
{
    StartEngine();
    LightField& field = Field();
    ActiveLights active;
    dynamic_array<ShadowedLight> shadowed(kMemTempJobAlloc);
    for (auto _ : state)
    {
        CullLights(field.parameters, active, shadowed, false);
        benchmark::DoNotOptimize(active.lights.data());
    }
    state.SetItemsProcessed(state.iterations() * 256);
    state.counters["active"] = double(active.size());
}
BENCHMARK(CullLights256);

void CullLights256MovingCamera(benchmark::State& state)
{
    StartEngine();
    LightField& field = Field();
    ActiveLights active;
    dynamic_array<ShadowedLight> shadowed(kMemTempJobAlloc);
    const LightCullingParameters* views[2] = {&field.parameters, &field.movedParameters};
    size_t frame = 0;
    for (auto _ : state)
    {
        CullLights(*views[frame++ & 1], active, shadowed, false);
        benchmark::DoNotOptimize(active.lights.data());
    }
    state.SetItemsProcessed(state.iterations() * 256);
    state.counters["active"] = double(active.size());
}
BENCHMARK(CullLights256MovingCamera);

void PlainSpheres256(benchmark::State& state)
{
    StartEngine();
    LightField& field = Field();
    std::vector<int32_t> visible(256);
    for (auto _ : state)
    {
        size_t count = 0;
        for (int32_t i = 0; i < 256; ++i)
        {
            const Vector4f& s = field.spheres[i];
            bool inside = true;
            for (int p = 0; p < 6 && inside; ++p)
                inside = field.parameters.cullingPlanes[p].GetDistanceToPoint(Vector3f(s.x, s.y, s.z)) > -s.w;
            if (inside)
                visible[count++] = i;
        }
        benchmark::DoNotOptimize(visible.data());
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(PlainSpheres256);

// What the cull must read, in a plain loop: each light's own record, reached through the light
// as the light manager lists them (type, mask, intensity, range, spot angle, world position), its
// sphere tested against the six planes, and the visible ones kept with their position and radius.
void PlainLightRecords256(benchmark::State& state)
{
    StartEngine();
    LightField& field = Field();
    struct Kept
    {
        Vector3f centre;
        float radius;
        int32_t index;
        float minX, minY, maxX, maxY;
    };
    std::vector<Kept> visible(256);
    const uint32_t mask = field.parameters.cullingMask;
    for (auto _ : state)
    {
        size_t count = 0;
        for (int32_t i = 0; i < 256; ++i)
        {
            const SharedLightData& d = *field.lights[i]->GetSharedLightData();
            if ((d.m_CullingMask & mask) == 0 || d.m_Intensity < 0.001f || d.m_Range < 0.001f ||
                (d.m_Type == kLightSpot && d.m_SpotAngle < 0.001f))
                continue;
            const Vector3f p = d.GetWorldPosition();
            const float radius = d.m_Type == kLightSpot ? d.m_Range * d.invCosHalfSpotAngle : d.m_Range;
            bool inside = true;
            for (int plane = 0; plane < 6 && inside; ++plane)
                inside = field.parameters.cullingPlanes[plane].GetDistanceToPoint(p) > -radius;
            if (inside)
                visible[count++] = Kept{p, radius, i, 0, 0, 0, 0};
        }
        // The screen rectangle of each visible light (its box's corners projected), then the lights
        // in order of distance from the camera.
        for (size_t k = 0; k < count; ++k)
        {
            Kept& light = visible[k];
            light.minX = light.minY = 1;
            light.maxX = light.maxY = -1;
            for (int corner = 0; corner < 8; ++corner)
            {
                const Vector3f c(light.centre.x + ((corner & 1) ? light.radius : -light.radius),
                                 light.centre.y + ((corner & 2) ? light.radius : -light.radius),
                                 light.centre.z + ((corner & 4) ? light.radius : -light.radius));
                Vector3f projected;
                if (!field.parameters.worldToClip[0].PerspectiveMultiplyPoint3(c, projected))
                {
                    light.minX = light.minY = -1;
                    light.maxX = light.maxY = 1;
                    break;
                }
                light.minX = std::min(light.minX, projected.x);
                light.minY = std::min(light.minY, projected.y);
                light.maxX = std::max(light.maxX, projected.x);
                light.maxY = std::max(light.maxY, projected.y);
            }
        }
        const Vector3f eye = field.parameters.position;
        std::sort(
            visible.begin(), visible.begin() + static_cast<std::ptrdiff_t>(count),
            [&](const Kept& a, const Kept& b) { return SqrMagnitude(a.centre - eye) < SqrMagnitude(b.centre - eye); });
        benchmark::DoNotOptimize(visible.data());
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(PlainLightRecords256);

// 1,000 objects, each with the same 8 point lights ranked by distance.
struct ObjectField
{
    ObjectField()
    {
        LightField& field = Field();
        for (int i = 0; i < 8; ++i)
        {
            ActiveLight& r = active.Add();
            std::memset(static_cast<void*>(&r), 0, sizeof(r));
            SharedLightData* light = field.lights[i * 4 + 1]->GetSharedLightData();
            light->AddRef();
            r.light = light;
            r.lightType = light->m_Type;
            r.cullingMask = ~0u;
            r.visible = true;
            r.fade = 1;
        }
        std::mt19937 random(3);
        std::uniform_real_distribution<float> spread(-100, 100);
        for (int i = 0; i < 1000; ++i)
        {
            ForwardObjectInfo object;
            object.worldBounds = AABB(Vector3f(spread(random), 0, spread(random) + 120), Vector3f(1, 1, 1));
            objects.push_back(object);
        }
        for (int i = 0; i < 8; ++i)
            ranked[i] = RankedLight{uint32_t(i), float(8 - i)};
        settings.flags = kForwardLightsNoAdditionalPixel;
        settings.pixelLightCount = 0;
        settings.ambientSH.SetZero();
    }
    ActiveLights active;
    std::vector<ForwardObjectInfo> objects;
    RankedLight ranked[8];
    ForwardLightsSettings settings;
};

void ForwardObjects1000(benchmark::State& state)
{
    StartEngine();
    ObjectField field;
    dynamic_array<uint8_t> buffer(kMemTempJobAlloc);
    for (auto _ : state)
    {
        buffer.clear();
        for (const ForwardObjectInfo& object : field.objects)
            SetupForwardObjectLights(buffer, field.ranked, 8, field.active, object, false, field.settings);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ForwardObjects1000);

void PlainSH1000(benchmark::State& state)
{
    StartEngine();
    ObjectField field;
    std::vector<SphericalHarmonicsL2> out(1000);
    for (auto _ : state)
    {
        for (size_t o = 0; o < field.objects.size(); ++o)
        {
            SphericalHarmonicsL2& sh = out[o];
            sh.SetZero();
            for (const ActiveLight& light : field.active.lights)
            {
                const Vector3f v = light.light->GetWorldPosition() - field.objects[o].worldBounds.m_Center;
                const float d2 = SqrMagnitude(v);
                const float range2 = light.light->m_Range * light.light->m_Range;
                const float attenuation = 1.0f / (1.0f + 25.0f * d2 / range2);
                sh.AddDirectionalLight(v / std::sqrt(d2), light.light->finalColor * attenuation);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(PlainSH1000);
} // namespace

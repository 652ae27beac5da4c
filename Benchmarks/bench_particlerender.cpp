// Particle geometry: 10,000 view-aligned billboards with their own rotations, coloured and sized
// over their lifetime, written in the default 36-byte layout through ParticleSystemGeometryJob::Run,
// against a plain loop doing the same lookups, rotations and writes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
const uint32_t kParticles = 10000;

struct BillboardScene
{
    BillboardScene()
    {
        particles.ResizeArrays(kParticles);
        for (uint32_t i = 0; i < kParticles; ++i)
        {
            const float f = float(i);
            particles.position[0][i] = std::sin(f * 0.37f) * 10.0f;
            particles.position[1][i] = std::cos(f * 0.21f) * 10.0f;
            particles.position[2][i] = 20.0f + std::sin(f * 0.13f) * 5.0f;
            for (int k = 0; k < 3; ++k)
            {
                particles.velocity[k][i] = 0.0f;
                particles.animatedVelocity[k][i] = 0.0f;
            }
            particles.size[0][i] = 0.5f + 0.5f * float(i % 7) / 7.0f;
            particles.rotation[2][i] = f * 0.01f;
            particles.color[i] = ColorRGBA32(255, 255, 255, 255);
            particles.randomSeed[i] = i * 2654435761u;
            particles.lifePercent[i] = float(i % 100);
            particles.lifetimeReciprocal[i] = 1.0f;
        }
        particles.PadToMultipleOf4();
        color.enabled = true;
        color.gradient.minMaxState = kMinMaxGradientGradient;
        Gradient& g = color.gradient.maxGradient;
        g.SetNumColorKeys(2);
        g.SetNumAlphaKeys(2);
        g.GetKeyForEdit(0) = ColorRGBA32(255, 255, 0, 255);
        g.GetKeyForEdit(1) = ColorRGBA32(255, 0, 0, 0);
        g.SetColorTime(0, 0);
        g.SetColorTime(1, 65535);
        g.SetAlphaTime(0, 0);
        g.SetAlphaTime(1, 65535);
        size.enabled = true;
        size.curve.maxCurve.SetLinearRamp();
        size.curve.Rebuild();
        group.particles = &particles;
        group.color = &color;
        group.size = &size;
        group.initial = &initial;
        group.rotation = &rotation;
        group.uv = &uv;
        // A camera at the origin looking along +z.
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(2, 2) = -1.0f;
        job.viewMatrix = view;
        Matrix4x4f::InvertAffine(view, job.cameraToWorld);
        job.simulationToWorld.SetIdentity();
        job.simulationToView = view;
        for (int c = 0; c < 4; ++c)
            job.viewDepthRow[c] = view.Get(2, c);
        job.emitterRotation.SetIdentity();
        job.emitterScale = Vector3f(1, 1, 1);
        job.orthoMaxSize = -1.0f;
        job.flags = 1u | (1u << ParticleSystemGeometryJob::kTilesYShift);
        job.rendererData.renderMode = ParticleSystemRenderer::kRenderBillboard;
        job.rendererData.normalDirection = 1.0f;
        job.rendererData.vertexStreamMask = kParticleStreamDefaultMask;
        vertices.resize(size_t(kParticles) * 4 * 36);
    }

    ParticleSystemParticles particles;
    ColorModule color;
    SizeModule size;
    InitialModule initial;
    RotationModule rotation;
    UVModule uv;
    ParticleRenderGroup group;
    ParticleSystemGeometryJob job;
    std::vector<uint8_t> vertices;
};

void BillboardGeometryJob(benchmark::State& state)
{
    BillboardScene scene;
    for (auto _ : state)
    {
        // The preparation's copy of the record and its storage reference; the job drops it.
        ParticleSystemGeometryJob job = scene.job;
        job.group = scene.group;
        scene.particles.refCount.fetch_add(1);
        DynamicVBOGeometryJobData entry = {scene.vertices.data(), nullptr, kParticles * 4, 0, 36};
        ParticleGeometryJobList list = {&job, 1};
        DynamicVBOGeometryJobSet set = {&entry, &list, 0};
        ParticleSystemGeometryJob::Run(&set, 0);
        benchmark::DoNotOptimize(scene.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// The same work by hand: a colour and a size lookup a particle from tables over the age, the
// rotated corners, their normals and 36-byte vertices.
void PlainBillboardReference(benchmark::State& state)
{
    BillboardScene scene;
    const ParticleSystemParticles& p = scene.particles;
    ColorRGBA32 colors[101];
    float sizes[101];
    for (int a = 0; a <= 100; ++a)
    {
        colors[a] = scene.color.gradient.maxGradient.Evaluate(float(a) * 0.01f);
        sizes[a] = scene.size.curve.Evaluate(float(a) * 0.01f, 0.0f);
    }
    const float bend = 0.70710677f;
    for (auto _ : state)
    {
        uint8_t* out = scene.vertices.data();
        for (uint32_t i = 0; i < kParticles; ++i)
        {
            const int age = int(p.lifePercent[i]);
            ColorRGBA32 c = p.color[i];
            const ColorRGBA32 g = colors[age];
            c.r = uint8_t(c.r * g.r / 255);
            c.g = uint8_t(c.g * g.g / 255);
            c.b = uint8_t(c.b * g.b / 255);
            c.a = uint8_t(c.a * g.a / 255);
            const float h = 0.5f * p.size[0][i] * sizes[age];
            const float r = p.rotation[2][i];
            const float cs = std::cos(r), sn = std::sin(r);
            const float rx = cs * h, ry = sn * h;  // right axis (1, 0, 0) rotated
            const float ux = -sn * h, uy = cs * h; // up axis (0, 1, 0) rotated
            const float px = p.position[0][i], py = p.position[1][i], pz = p.position[2][i];
            const float ox[4] = {-rx + ux, rx + ux, rx - ux, -rx - ux};
            const float oy[4] = {-ry + uy, ry + uy, ry - uy, -ry - uy};
            const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            const float inv = 1.0f / std::sqrt(ox[0] * ox[0] + oy[0] * oy[0]);
            for (int j = 0; j < 4; ++j)
            {
                const float v[8] = {px + ox[j], py + oy[j], pz, ox[j] * inv * bend, oy[j] * inv * bend, -bend, 0, 0};
                std::memcpy(out, v, 24);
                std::memcpy(out + 24, &c, 4);
                std::memcpy(out + 28, uv[j], 8);
                out += 36;
            }
        }
        benchmark::DoNotOptimize(scene.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
} // namespace

BENCHMARK(BillboardGeometryJob);
BENCHMARK(PlainBillboardReference);

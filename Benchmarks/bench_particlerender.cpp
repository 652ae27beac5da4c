// Particle geometry: 10,000 view-aligned billboards with their own rotations, coloured and sized
// over their lifetime, written in the default 36-byte layout through ParticleSystemGeometryJob::Run,
// against a plain loop doing the same lookups, rotations and writes. And a frame of 20 systems of
// 500 particles at 320 x 240 on the OpenGL ES device (Mesa, surfaceless) through the forward loop,
// against the same quads written into one chunk by a plain loop and drawn with one DrawChunk.
// Mesh particles: 2,000 particles as copies of a 24-vertex mesh with normals and colours through
// the mesh path, against a plain loop transforming the same vertices by the same per-particle
// matrices. Trails: 1,000 particles with 20 points each through the trail job, against a plain
// loop taking the same points through the line builder's steps with the same widths and colours.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchContentSources.h"
#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/BuiltinTextures.h"

#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ParticleModules/Tests/GradientTestHelpers.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/ParticleModules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleMeshGeometry.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleTrailGeometryJob.h"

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
        SetTwoKeyGradient(color.gradient.maxGradient, ColorRGBA32(255, 255, 0, 255), ColorRGBA32(255, 0, 0, 0));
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
// ---- One frame of 20 systems ----------------------------------------------------------------------

namespace fs = std::filesystem;
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int kSystems = 20;
constexpr uint32_t kSystemParticles = 500;

// 20 additive particle systems of 500 particles each in a block before the camera, built by the
// content builder and loaded as the player loads them; the particles are placed by hand and never
// move (nothing updates them), so every frame draws the same quads.
struct ParticleFrameScene
{
    bool Start()
    {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        StartBenchEngine(options);
        if (!gles.Start())
            return false;
        gles.UseOffscreenBackBuffer(kWidth, kHeight);
        CreateBuiltinTextures();
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = kWidth;
            h = kHeight;
        };
        SetCameraHooks(hooks);
        const fs::path folder = fs::temp_directory_path() / ("quellin-bench-particles-" + std::to_string(getpid()));
        fs::remove_all(folder);
        const fs::path content = folder / "Content";
        CopyBenchEngineContent(content);
        WriteText(content / "engine" / "BuildSettings.json",
                  R"({"scenes": ["Assets/Scenes/Boot.quellin"], "usesOnMouseEvents": false, "m_Version": "5.5.0p2",
                      "m_GraphicsAPIs": [11, 8]})");
        WriteText(
            content / "materials" / "BenchParticles.json",
            R"({"m_Shader": "@asset:shaders/Particles-Additive", "m_SavedProperties": {"m_Colors": {"_TintColor": [0.2, 0.2, 0.2, 1]}}})");
        std::ostringstream scene;
        scene
            << R"({"objects": [{"name": "Eye", "position": [0, 0, -12], "components": [{"class": "Camera", "m_ClearFlags": 2}]})";
        for (int i = 0; i < kSystems; ++i)
            scene
                << R"(, {"name": "P)" << i << R"(", "position": [)" << (i % 5) * 2 - 4 << "," << (i / 5) * 2 - 3
                << R"(, 0], "components": [{"class": "ParticleSystemRenderer", "m_Materials": ["@asset:materials/BenchParticles"]},
 {"class": "ParticleSystem", "moveWithTransform": 1, "autoRandomSeed": false, "randomSeed": )"
                << i + 1
                << R"(, "playOnAwake": false, "InitialModule": {"startLifetime": {"scalar": 100000}, "startSpeed": {"scalar": 0},
 "startSize": {"scalar": 0.3}, "maxNumParticles": 1000}, "ShapeModule": {"enabled": false},
 "EmissionModule": {"rateOverTime": {"scalar": 0}}}]})";
        scene << "]}";
        WriteText(content / "scenes" / "Boot.json", scene.str());
        if (!BuildAndLoadBenchScene(content, folder / "Data", "bench_particlerender"))
            return false;
        fs::remove_all(folder);
        dynamic_array<Object*> systems(kMemTempAlloc);
        FindObjectsOfType(TypeOf<ParticleSystem>(), systems, true);
        for (Object* object : systems)
        {
            auto* ps = static_cast<ParticleSystem*>(object);
            ps->Play(false);
            ps->EmitParticles(kSystemParticles, 0, 0.0f, 0.0f, 0.0f);
            ParticleSystemParticles& p = ps->GetParticles();
            Vector3f origin = ps->GetGameObject().QueryComponent<Transform>()->GetPosition();
            for (uint32_t k = 0; k < uint32_t(p.GetParticleCount()); ++k)
            {
                p.position[0][k] = origin.x + float(k % 25) * 0.07f - 0.85f;
                p.position[1][k] = origin.y + float(k / 25) * 0.07f - 0.7f;
                p.position[2][k] = origin.z;
                positions.push_back(Vector3f(p.position[0][k], p.position[1][k], p.position[2][k]));
                colors.push_back(p.color[k]);
            }
            p.PadToMultipleOf4();
            ps->UpdateBounds();
            ParticleSystemRenderer* renderer = FindParticleSystemRenderer(ps->GetGameObject());
            if (renderer != nullptr)
                renderers.push_back(renderer);
            if (renderer != nullptr && material == nullptr)
                material = dynamic_cast<Material*>(Object::IDToPointer(renderer->GetMaterialInstanceID(0)));
        }
        if (positions.size() != size_t(kSystems) * kSystemParticles || material == nullptr)
            std::fprintf(stderr, "bench_particlerender: the scene holds %zu particles\n", positions.size());
        return positions.size() == size_t(kSystems) * kSystemParticles && material != nullptr;
    }
    void Finish() { gles.device->GetApi().gl.glFinish(); }

    BenchGlesDevice gles;
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    std::vector<ParticleSystemRenderer*> renderers;
    Material* material = nullptr;
};

void ParticleFrame20Systems(benchmark::State& state)
{
    ParticleFrameScene* scene = StartBenchSceneOnce<ParticleFrameScene>();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    for (auto _ : state)
    {
        RenderFrame(false);
        scene->gles.device->EndFrame();
        scene->Finish();
    }
    // The frame drew what it was asked to: every renderer was prepared with its particles.
    for (ParticleSystemRenderer* renderer : scene->renderers)
        if (renderer->GetPreparedParticleCount() != kSystemParticles)
            state.SkipWithError("a particle renderer was not prepared");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSystems * kSystemParticles);
}
BENCHMARK(ParticleFrame20Systems)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same quads (camera-facing, size 0.3, the stored colours, the default layout) written into
// one chunk with the shared quad indices and drawn with one DrawChunk and the same material.
void PlainParticleDrawReference(benchmark::State& state)
{
    ParticleFrameScene* scene = StartBenchSceneOnce<ParticleFrameScene>();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    GfxDevice& device = *scene->gles.device;
    const float clear[4] = {0, 0, 0, 1};
    const uint32_t quads = uint32_t(scene->positions.size());
    VertexChannelsInfo layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[1] = {0, 12, 0, 3};
    layout.channels[2] = {0, 24, 2, 4};
    layout.channels[3] = {0, 28, 0, 2};
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
    const float h = 0.15f;
    const float corner[4][2] = {{-h, h}, {h, h}, {h, -h}, {-h, -h}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (auto _ : state)
    {
        AdvanceDynamicVBOFrame();
        device.BeginFrame();
        device.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        DynamicVBO& vbo = *device.GetDynamicVBO();
        DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
        if (vbo.GetChunk(36, quads * 4, quads * 6, kPrimitiveTriangles, &chunk))
        {
            uint8_t* out = static_cast<uint8_t*>(chunk.vertexData);
            for (uint32_t q = 0; q < quads; ++q)
            {
                const Vector3f& p = scene->positions[q];
                for (int j = 0; j < 4; ++j)
                {
                    const float v[6] = {p.x + corner[j][0], p.y + corner[j][1], p.z, 0, 0, -1};
                    std::memcpy(out, v, sizeof(v));
                    std::memcpy(out + 24, &scene->colors[q], 4);
                    std::memcpy(out + 28, uv[j], 8);
                    out += 36;
                }
            }
            ParticleSystemGeometryJob::WriteQuadIndices(static_cast<uint16_t*>(chunk.indexData), quads * 6);
            vbo.ReleaseChunk(chunk, quads * 4, quads * 6);
            device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
            const Velmar::SubProgram* program = scene->material->SetPass(0, *GetGlobalShaderState(), 0);
            const uint32_t wanted = program != nullptr ? 0x0Fu : 0u;
            vbo.DrawChunk(chunk, wanted, format->GetAvailableChannels(), format->GetVertexFormat(wanted, nullptr));
        }
        device.EndFrame();
        scene->Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * quads);
}
BENCHMARK(PlainParticleDrawReference)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

namespace
{
// ---- Mesh particles ------------------------------------------------------------------------------

const uint32_t kMeshParticles = 2000;
const uint32_t kMeshVertices = 24;
const uint32_t kMeshStride = 28; // position, normal, colour

struct MeshParticleScene
{
    MeshParticleScene()
    {
        // A cube of 24 vertices (four a face) with face normals and colours, 36 indices.
        data = new (LabeledNew(sizeof(SharedMeshData), kMemVertexData, 16, __FILE__, __LINE__))
            SharedMeshData(kMemVertexData);
        const uint32_t channels =
            (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor);
        data->m_VertexData.Resize(kMeshVertices, channels, 0, kVertexStreamsDefault, kDefaultChannelFormats);
        ChannelIterator p = data->m_VertexData.GetChannelIterator(kShaderChannelVertex, 0);
        ChannelIterator n = data->m_VertexData.GetChannelIterator(kShaderChannelNormal, 0);
        ChannelIterator c = data->m_VertexData.GetChannelIterator(kShaderChannelColor, 0);
        for (uint32_t v = 0; v < kMeshVertices; ++v)
        {
            const int face = int(v / 4), corner = int(v % 4);
            const float axis = face % 2 == 0 ? -0.5f : 0.5f;
            Vector3f position(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, axis);
            Vector3f normal(0, 0, axis * 2.0f);
            if (face >= 2 && face < 4)
            {
                position = Vector3f(axis, position.x, position.y);
                normal = Vector3f(axis * 2.0f, 0, 0);
            }
            else if (face >= 4)
            {
                position = Vector3f(position.x, axis, position.y);
                normal = Vector3f(0, axis * 2.0f, 0);
            }
            positions[v] = position;
            normals[v] = normal;
            colors[v] = ColorRGBA32(uint8_t(40 * face), uint8_t(255 - 40 * face), 128, 255);
            std::memcpy(p.pointer + v * p.stride, &position, 12);
            std::memcpy(n.pointer + v * n.stride, &normal, 12);
            std::memcpy(c.pointer + v * c.stride, &colors[v], 4);
        }
        for (uint32_t f = 0; f < 6; ++f)
        {
            const uint16_t b = uint16_t(4 * f);
            const uint16_t quad[6] = {
                b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)};
            std::memcpy(indices + 6 * f, quad, sizeof(quad));
        }
        particles.ResizeArrays(kMeshParticles);
        particles.AddAxisOfRotation();
        for (uint32_t i = 0; i < kMeshParticles; ++i)
        {
            const float f = float(i);
            particles.position[0][i] = std::sin(f * 0.37f) * 10.0f;
            particles.position[1][i] = std::cos(f * 0.21f) * 10.0f;
            particles.position[2][i] = 20.0f + std::sin(f * 0.13f) * 5.0f;
            for (int k = 0; k < 3; ++k)
                particles.velocity[k][i] = particles.animatedVelocity[k][i] = 0.0f;
            particles.axisOfRotation[0][i] = 0.0f;
            particles.axisOfRotation[1][i] = 1.0f;
            particles.axisOfRotation[2][i] = 0.0f;
            particles.size[0][i] = 0.5f + 0.5f * float(i % 7) / 7.0f;
            particles.rotation[2][i] = f * 0.01f;
            particles.color[i] = ColorRGBA32(255, 200, uint8_t(i), 255);
            particles.randomSeed[i] = i * 2654435761u;
            particles.lifePercent[i] = float(i % 100);
            particles.lifetimeReciprocal[i] = 1.0f;
        }
        particles.PadToMultipleOf4();
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        job.simulationToWorld.SetIdentity();
        job.viewMatrix.SetIdentity();
        job.cameraToWorld.SetIdentity();
        job.simulationToView.SetIdentity();
        job.emitterRotation.SetIdentity();
        job.emitterScale = Vector3f(1, 1, 1);
        job.flags = 1u | (1u << ParticleSystemGeometryJob::kTilesYShift) | ParticleSystemGeometryJob::kLocalSpaceBit;
        job.rendererData.renderMode = ParticleSystemRenderer::kRenderMesh;
        job.rendererData.vertexStreamMask = kParticleStreamPosition | kParticleStreamNormal | kParticleStreamColor;
        job.meshVertexStride = kMeshStride;
        job.meshCount = 1;
        MeshParticleRanges& ranges = job.meshRanges;
        ranges.meshCount = 1;
        ranges.rangeCount = 1;
        ranges.maxMeshVertexCount = kMeshVertices;
        ranges.rangeFirstParticle[0] = kMeshParticles;
        ranges.rangeVertexEnd[0] = kMeshParticles * kMeshVertices;
        ranges.rangeIndexEnd[0] = kMeshParticles * 36;
        ranges.meshes[0] = {36, indices, data};
        vertices.resize(size_t(kMeshParticles) * kMeshVertices * kMeshStride);
        indexOut.resize(size_t(kMeshParticles) * 36);
    }
    ~MeshParticleScene() { data->Release(kMemVertexData); }

    SharedMeshData* data;
    Vector3f positions[kMeshVertices];
    Vector3f normals[kMeshVertices];
    ColorRGBA32 colors[kMeshVertices];
    uint16_t indices[36];
    ParticleSystemParticles particles;
    ParticleSystemGeometryJob job;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indexOut;
};

void MeshParticleJob(benchmark::State& state)
{
    MeshParticleScene scene;
    for (auto _ : state)
    {
        ParticleRenderValues values;
        values.Allocate(scene.particles, nullptr, 0);
        ParticleSystemGeometryJob::Prepare(scene.job.group, values, scene.particles, scene.job, scene.job.rendererData);
        GenerateMeshParticles(scene.vertices.data(), kMeshParticles * kMeshVertices, scene.indexOut.data(),
                              kMeshParticles * 36, scene.job, scene.particles, values);
        values.Free();
        benchmark::DoNotOptimize(scene.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kMeshParticles);
}

// The same matrices (translation, a turn about the particle's axis, the size) applied to the same
// vertices, normals turned, colours multiplied, the same indices, in the same layout.
void PlainMeshParticleReference(benchmark::State& state)
{
    MeshParticleScene scene;
    const ParticleSystemParticles& p = scene.particles;
    for (auto _ : state)
    {
        uint8_t* out = scene.vertices.data();
        uint16_t* idx = scene.indexOut.data();
        for (uint32_t i = 0; i < kMeshParticles; ++i)
        {
            const float half = 0.5f * p.rotation[2][i];
            const Quaternionf q(0.0f, std::sin(half), 0.0f, std::cos(half));
            Matrix4x4f m;
            m.SetTR(Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]), q);
            const Matrix4x4f r = m;
            const float s = p.size[0][i];
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 3; ++row)
                    m.Get(row, col) *= s;
            const ColorRGBA32 pc = p.color[i];
            for (uint32_t v = 0; v < kMeshVertices; ++v)
            {
                const Vector3f position = m.MultiplyPoint3(scene.positions[v]);
                const Vector3f normal = r.MultiplyVector3(scene.normals[v]);
                const ColorRGBA32 mc = scene.colors[v];
                const ColorRGBA32 c(uint8_t((pc.r * (mc.r + 1)) >> 8), uint8_t((pc.g * (mc.g + 1)) >> 8),
                                    uint8_t((pc.b * (mc.b + 1)) >> 8), uint8_t((pc.a * (mc.a + 1)) >> 8));
                std::memcpy(out, &position, 12);
                std::memcpy(out + 12, &normal, 12);
                std::memcpy(out + 24, &c, 4);
                out += kMeshStride;
            }
            const uint16_t base = uint16_t(i * kMeshVertices);
            for (int k = 0; k < 36; ++k)
                *idx++ = uint16_t(scene.indices[k] + base);
        }
        benchmark::DoNotOptimize(scene.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kMeshParticles);
}

// ---- Trails --------------------------------------------------------------------------------------

const uint32_t kTrailParticles = 1000;
const uint32_t kTrailPoints = 20;

struct TrailScene
{
    TrailScene()
    {
        particles.Reserve(kTrailParticles);
        particles.ResizeArrays(kTrailParticles);
        particles.AddTrails();
        ResizeTrailBuffers(particles.trailData, kTrailParticles, 32);
        ParticleTrailData& t = particles.trailData;
        for (uint32_t i = 0; i < kTrailParticles; ++i)
        {
            const float f = float(i);
            const Vector3f head(std::sin(f * 0.37f) * 10.0f, std::cos(f * 0.21f) * 10.0f, 20.0f);
            for (int k = 0; k < 3; ++k)
            {
                particles.position[k][i] = (&head.x)[k];
                particles.velocity[k][i] = particles.animatedVelocity[k][i] = 0.0f;
            }
            particles.size[0][i] = 0.2f;
            particles.rotation[2][i] = 0.0f;
            particles.color[i] = ColorRGBA32(255, 200, uint8_t(i), 255);
            particles.randomSeed[i] = i * 2654435761u;
            particles.lifePercent[i] = float(i % 100);
            particles.lifetimeReciprocal[i] = 1.0f;
            t.trailOldest[i] = 0;
            t.trailNewest[i] = kTrailPoints - 1;
            t.trailPointCount[i] = kTrailPoints;
            for (uint32_t k = 0; k < kTrailPoints; ++k)
            {
                // Oldest first: a curve behind the head.
                const float back = float(kTrailPoints - k) * 0.1f;
                t.trailHistory[i * t.trailHistoryLength + k] = {head.x - back, head.y + std::sin(back) * 0.3f,
                                                                head.z + back * 0.5f, 0.0f};
            }
        }
        trails.enabled = true;
        trails.inheritParticleColor = false;
        trails.colorOverTrail.minMaxState = kMinMaxGradientGradient;
        SetTwoKeyGradient(trails.colorOverTrail.maxGradient, ColorRGBA32(255, 255, 255, 255),
                          ColorRGBA32(255, 128, 0, 0));
        trails.UpdateVertexCount(particles);
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        job.group.particles = &particles;
        job.group.trail = &trails;
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(2, 2) = -1.0f;
        job.trailViewMatrix = view;
        Matrix4x4f::InvertAffine(view, job.cameraToWorld);
        job.simulationToWorld.SetIdentity();
        job.emitterScale = Vector3f(1, 1, 1);
        job.sizeAffectsWidth = true;
        out.resize(size_t(trails.trailVertexCount));
    }

    ParticleSystemParticles particles;
    TrailModule trails;
    ParticleTrailGeometryJob job;
    std::vector<LineVertex> out;
};

void TrailGeometryJob(benchmark::State& state)
{
    TrailScene scene;
    for (auto _ : state)
    {
        ParticleTrailGeometryJob::WriteTrails(scene.job, scene.out.data(), scene.out.size());
        benchmark::DoNotOptimize(scene.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kTrailParticles);
}

// The same points (head, then newest first) through the line builder's steps, the same widths
// (the size, constant along the trail) and the colours of the same gradient, written alike.
void PlainTrailReference(benchmark::State& state)
{
    TrailScene scene;
    const ParticleSystemParticles& p = scene.particles;
    const ParticleTrailData& t = p.trailData;
    const Gradient& gradient = scene.trails.colorOverTrail.maxGradient;
    LineGeometry::Sides sides;
    std::vector<Vector3f> points(kTrailPoints + 1);
    for (auto _ : state)
    {
        LineVertex* out = scene.out.data();
        for (uint32_t i = 0; i < kTrailParticles; ++i)
        {
            points[0] = Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
            for (uint32_t k = 0; k < kTrailPoints; ++k)
            {
                const ParticleTrailPoint& q = t.trailHistory[i * t.trailHistoryLength + (kTrailPoints - 1 - k)];
                points[k + 1] = Vector3f(q.x, q.y, q.z);
            }
            sides.Compute(scene.job.trailViewMatrix, points.data(), kTrailPoints + 1);
            float total = 0.0f;
            for (uint32_t j = 1; j <= kTrailPoints; ++j)
                total += sides.SegmentLength(j);
            const float h = 0.5f * p.size[0][i];
            LineVertex* first = out++;
            float distance = 0.0f;
            for (uint32_t j = 0; j <= kTrailPoints; ++j)
            {
                distance += sides.SegmentLength(j);
                const float along = distance / total;
                const ColorRGBA32 color = gradient.Evaluate(along);
                const Vector3f q = sides.Point(j);
                const Vector2f o = sides.Offset(j, h);
                const Vector3f a = scene.job.cameraToWorld.MultiplyPoint3(Vector3f(q.x + o.x * h, q.y + o.y * h, q.z));
                const Vector3f b = scene.job.cameraToWorld.MultiplyPoint3(Vector3f(q.x - o.x * h, q.y - o.y * h, q.z));
                *out++ = LineVertex{a.x, a.y, a.z, color, along, 1.0f};
                *out++ = LineVertex{b.x, b.y, b.z, color, along, 0.0f};
            }
            *first = first[1];
            *out = out[-1];
            ++out;
        }
        benchmark::DoNotOptimize(scene.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kTrailParticles);
}
} // namespace

BENCHMARK(BillboardGeometryJob);
BENCHMARK(PlainBillboardReference);
BENCHMARK(MeshParticleJob);
BENCHMARK(PlainMeshParticleReference);
BENCHMARK(TrailGeometryJob);
BENCHMARK(PlainTrailReference);

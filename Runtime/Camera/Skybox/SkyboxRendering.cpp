// Skybox drawing: the sky cube and sphere, the matrices that keep the sky behind everything, the
// sun values the sky shader sees, and the per-pass draws.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace
{
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// Channel formats of the vertex declarations: float and four normalised bytes.
constexpr uint8_t kFormatFloat = 0;
constexpr uint8_t kFormatUNorm8 = 2;
constexpr int kChannelPosition = 0;
constexpr int kChannelColor = 2;
constexpr int kChannelTexCoord0 = 3;

Vector3f Midpoint(const Vector3f& a, const Vector3f& b)
{
    return Normalize(Vector3f(0.5f * a.x + 0.5f * b.x, 0.5f * a.y + 0.5f * b.y, 0.5f * a.z + 0.5f * b.z));
}

struct Triangle
{
    Vector3f c[3];
};

void UniformRound(std::vector<Triangle>& triangles)
{
    std::vector<Triangle> out;
    out.reserve(triangles.size() * 4);
    for (const Triangle& t : triangles)
    {
        const Vector3f &a = t.c[0], &b = t.c[1], &c = t.c[2];
        const Vector3f ab = Midpoint(a, b), ac = Midpoint(a, c), bc = Midpoint(b, c);
        out.push_back({{a, ab, ac}});
        out.push_back({{ab, b, bc}});
        out.push_back({{bc, ac, ab}});
        out.push_back({{c, ac, bc}});
    }
    triangles.swap(out);
}

float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Splits the triangles lying wholly within |y| <= threshold: the apex keeps a small triangle and
// the band towards the base becomes two, so the sky gets finer near the horizon.
void HorizonRound(std::vector<Triangle>& triangles, float threshold)
{
    std::vector<Triangle> out;
    out.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles)
    {
        const float y0 = t.c[0].y, y1 = t.c[1].y, y2 = t.c[2].y;
        if (std::fabs(y0) > threshold || std::fabs(y1) > threshold || std::fabs(y2) > threshold)
        {
            out.push_back(t);
            continue;
        }
        const float d01 = std::fabs(y1 - y0), d12 = std::fabs(y1 - y2), d20 = std::fabs(y2 - y0);
        Vector3f q, r, s;
        if (d01 < d12 && d01 < d20)
        {
            q = t.c[0];
            r = t.c[1];
            s = t.c[2];
        }
        else if (d01 > d12 && d12 < d20)
        {
            q = t.c[1];
            r = t.c[2];
            s = t.c[0];
        }
        else
        {
            q = t.c[2];
            r = t.c[0];
            s = t.c[1];
        }
        const Vector3f m = Midpoint(s, q), n = Midpoint(s, r);
        out.push_back({{s, m, n}});
        if (SquaredDistance(n, q) > SquaredDistance(m, r))
        {
            out.push_back({{m, q, r}});
            out.push_back({{n, m, r}});
        }
        else
        {
            out.push_back({{n, m, q}});
            out.push_back({{n, q, r}});
        }
    }
    triangles.swap(out);
}

// The device buffers of the two meshes, per device.
struct SkyMeshes
{
    GfxDevice* device = nullptr;
    GfxBuffer* cube = nullptr;
    GfxBuffer* sphere = nullptr;
    uint32_t sphereVertexCount = 0;
};
std::vector<SkyMeshes> s_Meshes;

SkyMeshes& MeshesFor(GfxDevice& device)
{
    for (SkyMeshes& entry : s_Meshes)
        if (entry.device == &device)
            return entry;
    s_Meshes.push_back(SkyMeshes());
    s_Meshes.back().device = &device;
    return s_Meshes.back();
}

GfxBuffer* CubeBuffer(GfxDevice& device)
{
    SkyMeshes& meshes = MeshesFor(device);
    if (meshes.cube == nullptr)
    {
        SkyCubeVertex vertices[kSkyCubeVertexCount];
        BuildSkyCubeVertices(vertices);
        meshes.cube = device.CreateVertexBuffer();
        if (meshes.cube != nullptr)
            device.UpdateBuffer(meshes.cube, 0, 0, sizeof(vertices), vertices, 0);
    }
    return meshes.cube;
}

GfxBuffer* SphereBuffer(GfxDevice& device, uint32_t& vertexCount)
{
    SkyMeshes& meshes = MeshesFor(device);
    if (meshes.sphere == nullptr)
    {
        // The buffer first: a device without buffers (no graphics) asks again every frame, and
        // subdividing the sphere each time for nothing cost more than the rest of a menu frame.
        meshes.sphere = device.CreateVertexBuffer();
        if (meshes.sphere != nullptr)
        {
            const std::vector<SkySphereVertex> vertices = BuildSkySphereVertices();
            device.UpdateBuffer(meshes.sphere, 0, 0, uint32_t(vertices.size() * sizeof(SkySphereVertex)),
                                vertices.data(), 0);
            meshes.sphereVertexCount = uint32_t(vertices.size());
        }
    }
    vertexCount = meshes.sphereVertexCount;
    return meshes.sphere;
}

void DrawVertices(GfxDevice& device, GfxBuffer* buffer, uint32_t stride, int texCoordDimension, uint32_t first,
                  uint32_t count)
{
    if (buffer == nullptr || count == 0)
        return;
    VertexChannelsInfo channels = {};
    channels.channels[kChannelPosition] = {0, 0, kFormatFloat, 3};
    channels.channels[kChannelColor] = {0, 12, kFormatUNorm8, 4};
    channels.channels[kChannelTexCoord0] = {0, 16, kFormatFloat, uint8_t(texCoordDimension)};
    const VertexStreamSource stream = {buffer, stride};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, first, count, 1};
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, device.GetVertexDeclaration(channels));
}

// The sun as the sky shader sees it, the vertex lights cleared and a black ambient probe.
void SetSkyLighting(GfxDevice& device)
{
    RenderSettings* settings = GetRenderSettings();
    Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
    Vector4f direction(0, 0, -1, 0);
    Vector4f color(0, 0, 0, 0);
    if (sun != nullptr)
    {
        const SharedLightData& data = sun->GetLightData();
        const Vector3f d = data.localToWorld.MultiplyVector3(Vector3f(0, 0, -1));
        direction = Vector4f(d.x, d.y, d.z, 0);
        // No reflection-probe faces are ever rendered here, so the sun keeps its colour.
        color = Vector4f(data.finalColor.r, data.finalColor.g, data.finalColor.b, data.finalColor.a);
    }
    SetBuiltinVector(device, "_WorldSpaceLightPos0", direction);
    SetBuiltinVector(device, "_LightColor0", color);
    if (GlobalShaderState* state = GetGlobalShaderState())
        SetVertexLitLightConstants(0, nullptr, state->keywords, device);
    // An all-zero probe: every spherical-harmonics vector is zero.
    for (const char* name : {"quellin_SHAr", "quellin_SHAg", "quellin_SHAb", "quellin_SHBr", "quellin_SHBg",
                             "quellin_SHBb", "quellin_SHC"})
        SetBuiltinVector(device, name, Vector4f(0, 0, 0, 0));
}
} // namespace

// ---- Meshes -------------------------------------------------------------------------------------

void BuildSkyCubeVertices(SkyCubeVertex out[kSkyCubeVertexCount])
{
    // Corners A, B, C, D of each face; triangles (A, B, C) and (A, C, D).
    static const float kFaces[6][4][3] = {
        {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     // +Z
        {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}, // -Z
        {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     // +X
        {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}}, // -X
        {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     // +Y
        {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}, // -Y
    };
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 6; ++i)
        {
            const int corner = kOrder[i];
            const float* p = kFaces[face][corner];
            out[face * 6 + i] = {p[0], p[1], p[2], kOpaqueWhite, kUV[corner][0], kUV[corner][1]};
        }
}

std::vector<SkySphereVertex> BuildSkySphereVertices()
{
    const Vector3f px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    std::vector<Triangle> triangles = {
        {{py, nz, px}}, {{py, px, pz}}, {{py, pz, nx}}, {{py, nx, nz}},
        {{ny, px, nz}}, {{ny, pz, px}}, {{ny, nx, pz}}, {{ny, nz, nx}},
    };
    for (int round = 0; round < 3; ++round)
        UniformRound(triangles);
    HorizonRound(triangles, 0.5f);
    HorizonRound(triangles, 0.25f);
    std::vector<SkySphereVertex> vertices;
    vertices.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles)
        for (const Vector3f& p : t.c)
            vertices.push_back({p.x, p.y, p.z, kOpaqueWhite, p.x, p.y, p.z});
    return vertices;
}

void ReleaseSkyboxMeshes()
{
    for (SkyMeshes& entry : s_Meshes)
    {
        if (entry.cube != nullptr)
            entry.device->DeleteBuffer(entry.cube);
        if (entry.sphere != nullptr)
            entry.device->DeleteBuffer(entry.sphere);
    }
    s_Meshes.clear();
}

// ---- Drawing ------------------------------------------------------------------------------------

SkyboxMatrices CalculateSkyboxMatrices(Camera& camera, bool stereo)
{
    SkyboxMatrices out;
    const Vector3f position = camera.GetPosition();
    const float farPlane = camera.GetFar();
    const float scale = stereo ? farPlane * 0.99f * 0.57735026f : farPlane * 10.0f;
    out.world.SetScale(Vector3f(scale, scale, scale));
    out.world.Get(0, 3) = position.x;
    out.world.Get(1, 3) = position.y;
    out.world.Get(2, 3) = position.z;
    out.setProjection = !stereo;
    out.nearPlane = camera.GetNear() * 0.01f;
    out.projection.SetIdentity();
    if (!stereo && !camera.GetOrthographic())
    {
        // Depth ends just inside the far plane whatever the distance, so the sky is behind all.
        out.projection = camera.GetNonJitteredProjectionMatrix(out.nearPlane);
        out.projection.Get(2, 2) = -0.99999899f;
        out.projection.Get(3, 2) = -1.0f;
        out.projection.Get(2, 3) = -1.999999f * out.nearPlane;
    }
    return out;
}

bool SubShaderHasLitPasses(const Velmar::SubShader& subShader)
{
    for (const Velmar::Pass* pass : subShader.passes)
        if (pass != nullptr && pass->lightMode != Velmar::kLightModeAlways)
            return true;
    return false;
}

std::vector<SkyboxDraw> ChooseSkyboxDraws(const Velmar::SubShader& subShader)
{
    std::vector<SkyboxDraw> draws;
    const int32_t count = int32_t(subShader.passes.size());
    if (count == 6 && !SubShaderHasLitPasses(subShader))
    {
        for (int32_t k = 0; k < 6; ++k)
            draws.push_back({k, true});
        return draws;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const Velmar::Pass* pass = subShader.passes[size_t(i)];
        if (pass == nullptr || pass->type != Velmar::kPassNormal)
            continue;
        if (pass->lightMode == Velmar::kLightModeAlways || pass->lightMode == Velmar::kLightModeVertex ||
            pass->lightMode == Velmar::kLightModeForwardBase)
            draws.push_back({i, false});
    }
    return draws;
}

namespace
{
// The sky material's active sub-shader when it can be drawn now, else null.
Velmar::SubShader* DrawableSkySubShader(Material* material)
{
    if (material == nullptr || !IsGfxDevice() || GetGlobalShaderState() == nullptr)
        return nullptr;
    Shader* shader = material->GetShader();
    Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->activeSubShader < 0 ||
        size_t(runtime->activeSubShader) >= runtime->subShaders.size())
        return nullptr;
    return &runtime->GetActiveSubShader();
}
} // namespace

void RenderSkybox(Material* material, Camera& camera)
{
    if (DrawableSkySubShader(material) == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved(device);
    // No VR device exists in this engine: the stereo case never arises.
    const SkyboxMatrices matrices = CalculateSkyboxMatrices(camera, camera.GetStereoEnabled());
    if (matrices.setProjection)
    {
        device.SetProjectionMatrix(matrices.projection);
        device.UpdateViewProjectionMatrix();
    }
    device.SetWorldMatrix(matrices.world);
    SetSkyLighting(device);
    DrawSkyboxForCapture(material, -1);
}

void DrawSkyboxForCapture(Material* material, int32_t facePass)
{
    Velmar::SubShader* drawable = DrawableSkySubShader(material);
    if (drawable == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    GlobalShaderState* state = GetGlobalShaderState();
    Shader* shader = material->GetShader();
    Velmar::SubShader& subShader = *drawable;
    for (const SkyboxDraw& draw : ChooseSkyboxDraws(subShader))
    {
        if (draw.cubeFace && facePass >= 0 && draw.pass != facePass)
            continue;
        if (material->ApplyPass(*subShader.passes[size_t(draw.pass)], *state, shader) == nullptr)
            continue;
        if (draw.cubeFace)
            DrawVertices(device, CubeBuffer(device), sizeof(SkyCubeVertex), 2, uint32_t(draw.pass) * 6, 6);
        else
        {
            uint32_t vertexCount = 0;
            GfxBuffer* sphere = SphereBuffer(device, vertexCount);
            DrawVertices(device, sphere, sizeof(SkySphereVertex), 3, 0, vertexCount);
        }
    }
}

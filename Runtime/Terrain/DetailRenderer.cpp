#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshIntermediateRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/TerrainData.h"

const char* const DetailRenderer::kShaderNames[kModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
    "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass",
};

const char* const DetailRenderer::kMissingShadersText =
    "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics "
    "settings.";

namespace
{
struct DetailNames
{
    FastPropertyName mainTex = FastPropertyName("_MainTex");
    FastPropertyName cutoff = FastPropertyName("_Cutoff");
    FastPropertyName maxDistanceSqr = FastPropertyName("_maxDistanceSqr");
    FastPropertyName cameraPosition = FastPropertyName("_CameraPosition");
    FastPropertyName waveAndDistance = FastPropertyName("_WaveAndDistance");
    FastPropertyName wavingTint = FastPropertyName("_WavingTint");
    FastPropertyName cameraRight = FastPropertyName("_CameraRight");
    FastPropertyName cameraUp = FastPropertyName("_CameraUp");
};

const DetailNames& Names()
{
    static const DetailNames* s_Names = new DetailNames();
    return *s_Names;
}

Shader* FindShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// Rounds towards minus infinity the way the patch arithmetic does (single precision).
int32_t RoundDown(float v)
{
    return v >= 0.0f ? int32_t(v) : int32_t(v + -0.99999994f);
}

Vector3f NormaliseOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length <= 0.00001f ? Vector3f(0, 0, 0) : Vector3f(v.x / length, v.y / length, v.z / length);
}

float SquaredDistance(const Vector3f& p, const AABB& box)
{
    const Vector3f lo = box.GetMin(), hi = box.GetMax();
    const float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
    const float dy = std::max({lo.y - p.y, 0.0f, p.y - hi.y});
    const float dz = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
    return dx * dx + dy * dy + dz * dz;
}
} // namespace

DetailRenderer::DetailRenderer(int32_t terrainData, const Vector3f& terrainPosition)
    : m_TerrainData(terrainData), m_TerrainPosition(terrainPosition)
{
    bool fellBack = false;
    for (int32_t mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = FindShader(kShaderNames[mode]);
        if (shader == nullptr)
        {
            shader = FindShader("Diffuse");
            fellBack = true;
        }
        m_Materials[mode] = shader != nullptr ? Material::CreateMaterial(shader, 61) : nullptr;
        if (m_Materials[mode] != nullptr)
            m_Materials[mode]->SetFloat(Names().cutoff, 0.375f);
    }
    if (fellBack)
    {
        static bool s_Reported = false;
        if (!s_Reported)
            LogMessage(kMissingShadersText, 0, __FILE__, __LINE__, kLogModeError, 0);
        s_Reported = true;
    }
}

DetailRenderer::~DetailRenderer()
{
    Cleanup();
}

TerrainData* DetailRenderer::GetData() const
{
    Object* object = Object::IDToPointer(m_TerrainData);
    return object != nullptr && object->IsDerivedFrom<TerrainData>() ? static_cast<TerrainData*>(object) : nullptr;
}

void DetailRenderer::Erase(std::map<int32_t, Patch>& cache, std::map<int32_t, Patch>::iterator it)
{
    if (it->second.mesh != nullptr)
        DestroyObjectChecked(it->second.mesh, true);
    cache.erase(it);
}

void DetailRenderer::ClearPatches()
{
    for (std::map<int32_t, Patch>& cache : m_Patches)
        while (!cache.empty())
            Erase(cache, cache.begin());
}

void DetailRenderer::RemoveDirtyPatches()
{
    TerrainData* data = GetData();
    if (data == nullptr)
        return;
    const DetailDatabase& details = data->GetDetailDatabase();
    for (std::map<int32_t, Patch>& cache : m_Patches)
        for (auto it = cache.begin(); it != cache.end();)
        {
            auto next = std::next(it);
            const size_t key = size_t(it->first);
            if (key < details.m_Patches.size() && details.m_Patches[key].dirty)
                Erase(cache, it);
            it = next;
        }
}

void DetailRenderer::Cleanup()
{
    for (Material*& material : m_Materials)
    {
        if (material != nullptr)
            DestroyObjectChecked(material, true);
        material = nullptr;
    }
    ClearPatches();
    for (ShaderPropertySheet*& sheet : m_Properties)
    {
        if (sheet != nullptr)
            sheet->Release(kMemShader);
        sheet = nullptr;
    }
}

bool DetailRenderer::DrawsBillboards() const
{
    const Material* material = m_Materials[0];
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    return shader != nullptr && shader->IsSupported();
}

void DetailRenderer::Render(Camera& camera, int32_t layer, bool evict, float detailDistance, float density)
{
    density = std::clamp(density, 0.0f, 1.0f);
    TerrainData* data = GetData();
    DetailDatabase* details = data != nullptr ? &data->GetDetailDatabase() : nullptr;
    if (IsWorldPlaying() && details != nullptr)
        m_WindTime += GetGameClock().GetDeltaTime() * details->m_WavingGrassStrength * 0.05f;
    ++m_Frames;
    if (data == nullptr)
        return;
    const Heightmap& map = data->GetHeightmap();
    m_TerrainSize = Vector3f(map.GetScale().x * float(map.GetWidth() - 1), map.GetScale().y,
                             map.GetScale().z * float(map.GetHeight() - 1));
    const int32_t P = details->m_PatchCount;
    if (P <= 0 || details->m_Patches.size() != size_t(P) * size_t(P))
        return;
    if (details->m_PrototypesDirty)
        details->RefreshPrototypes();
    for (Material* material : m_Materials)
        if (material != nullptr && material->HasProperty(Names().mainTex))
            material->SetTexture(Names().mainTex, details->GetAtlasTexture());

    const float R = detailDistance;
    const Vector3f c = camera.GetPosition() - m_TerrainPosition;
    const int32_t cx = RoundDown(float(P) * c.x / m_TerrainSize.x + 0.5f);
    const int32_t cz = RoundDown(float(P) * c.z / m_TerrainSize.z + 0.5f);
    const int32_t rx = int32_t(std::ceil(float(P) * R / m_TerrainSize.x)) + 1;
    const int32_t rz = int32_t(std::ceil(float(P) * R / m_TerrainSize.z)) + 1;
    const int32_t x0 = std::clamp(cx - rx, 0, P - 1), x1 = std::clamp(cx + rx, 0, P - 1);
    const int32_t z0 = std::clamp(cz - rz, 0, P - 1), z1 = std::clamp(cz + rz, 0, P - 1);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);

    const bool modes[kModeCount] = {DrawsBillboards(), true, true};
    const int32_t frame = m_Frames;
    for (int32_t mode = 0; mode < kModeCount; ++mode)
        for (auto& [cell, patch] : m_Patches[mode])
            patch.visible = false;
    const int32_t fromX = evict ? x0 : 0, toX = evict ? x1 : P - 1;
    const int32_t fromZ = evict ? z0 : 0, toZ = evict ? z1 : P - 1;
    for (int32_t z = fromZ; z <= toZ; ++z)
        for (int32_t x = fromX; x <= toX; ++x)
        {
            const DetailPatch& stored = details->m_Patches[size_t(x) + size_t(z) * size_t(P)];
            if (stored.numberOfObjects.empty())
                continue;
            for (int32_t mode = 0; mode < kModeCount; ++mode)
            {
                if (!modes[mode])
                    continue;
                Patch& patch = m_Patches[mode][x + z * P];
                if (!patch.initialised)
                {
                    patch.initialised = true;
                    patch.x = x;
                    patch.z = z;
                    patch.mesh = details->CreatePatchMesh(x, z, mode, m_TerrainSize, density);
                    patch.empty = patch.mesh == nullptr;
                }
                patch.lastUsedFrame = frame;
                if (patch.mesh == nullptr || x < x0 || x > x1 || z < z0 || z > z1)
                    continue;
                const AABB& local = patch.mesh->GetBounds();
                if (SquaredDistance(c, local) > R * R)
                    continue;
                const AABB world(local.GetCenter() + m_TerrainPosition, local.GetExtent());
                patch.visible = IntersectAABBFrustum(world, planes);
            }
        }

    // Camera vectors: up is the world up seen without its part along the view axis.
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    Vector3f upInCamera = worldToCamera.MultiplyVector3(Vector3f(0, 1, 0));
    upInCamera.z = 0;
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f up = NormaliseOrZero(cameraToWorld.MultiplyVector3(upInCamera));
    const Vector3f backward = cameraToWorld.MultiplyVector3(Vector3f(0, 0, 1));
    const Vector3f right =
        NormaliseOrZero(Vector3f(backward.y * up.z - backward.z * up.y, backward.z * up.x - backward.x * up.z,
                                 backward.x * up.y - backward.y * up.x));
    ColorRGBAf tint = details->m_WavingGrassTint;
    if (GetActiveColorSpace() == 1)
        tint = ColorRGBAf(GammaToLinearSpace(tint.r), GammaToLinearSpace(tint.g), GammaToLinearSpace(tint.b), tint.a);
    Matrix4x4f matrix;
    matrix.SetTranslate(m_TerrainPosition);
    const DetailNames& names = Names();
    for (int32_t mode = 0; mode < kModeCount; ++mode)
    {
        if (m_Properties[mode] != nullptr)
            m_Properties[mode]->Release(kMemShader);
        ShaderPropertySheet* sheet = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
            ShaderPropertySheet(kMemShader);
        m_Properties[mode] = sheet;
        sheet->SetFloat(names.maxDistanceSqr, 0, R * R);
        sheet->SetVector(names.cameraPosition, Vector4f(c.x, c.y, c.z, 1.0f / (R * R)), 0);
        sheet->SetVector(names.waveAndDistance,
                         Vector4f(m_WindTime, details->m_WavingGrassSpeed * 0.4f,
                                  mode == 1 ? 0.0f : details->m_WavingGrassAmount * 6.0f, R * R),
                         0);
        sheet->SetVector(names.wavingTint, Vector4f(tint.r, tint.g, tint.b, tint.a), 0);
        sheet->SetVector(names.cameraRight, Vector4f(right.x, right.y, right.z, 0), 0);
        sheet->SetVector(names.cameraUp, Vector4f(up.x, up.y, up.z, 0), 0);
        // The batcher and the draw-key sort tell property sheets apart by their hash, which the
        // setters leave stale: unhashed, every mode's sheet (and every terrain's) would look alike.
        sheet->ComputeHash();
        const int32_t material = m_Materials[mode] != nullptr ? m_Materials[mode]->GetInstanceID() : 0;
        for (auto& [cell, patch] : m_Patches[mode])
        {
            if (!patch.visible || patch.lastUsedFrame != frame)
                continue;
            MeshIntermediateRenderer* renderer =
                MeshIntermediateRenderer::Create(matrix, patch.mesh, material, layer, 0, true, 0, &camera);
            if (renderer == nullptr)
                continue;
            renderer->SetPropertySheet(sheet);
            renderer->SetLightmapIndexChecked(m_LightmapIndex == 0xFFFF ? -1 : m_LightmapIndex, 0);
            renderer->SetLightmapIndexChecked(m_LightmapIndexDynamic == 0xFFFF ? -1 : m_LightmapIndexDynamic, 1);
            renderer->SetLightmapScaleOffset(m_LightmapST, 0);
            renderer->SetLightmapScaleOffset(m_LightmapSTDynamic, 1);
        }
    }

    if (evict)
        for (std::map<int32_t, Patch>& cache : m_Patches)
            for (auto it = cache.begin(); it != cache.end();)
            {
                auto next = std::next(it);
                if (it->second.lastUsedFrame < frame)
                    Erase(cache, it);
                it = next;
            }
}

#include "Runtime/GI/EnlightenMetaPass.h"

#include <vector>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshDrawing.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace
{
// Built-in vector numbers of the two lightmap scale-offsets.
constexpr int kBuiltinLightmapST = 61;
constexpr int kBuiltinDynamicLightmapST = 62;

struct MetaPassNames
{
    FastPropertyName vertexControl;
    FastPropertyName fragmentControl;
    FastPropertyName oneOverOutputBoost;
    FastPropertyName maxOutputValue;
    FastPropertyName useLinearSpace;
};
MetaPassNames s_Names;

void InitializeMetaPassNames(void*)
{
    s_Names.vertexControl.Init("quellin_MetaVertexControl");
    s_Names.fragmentControl.Init("quellin_MetaFragmentControl");
    s_Names.oneOverOutputBoost.Init("quellin_OneOverOutputBoost");
    s_Names.maxOutputValue.Init("quellin_MaxOutputValue");
    s_Names.useLinearSpace.Init("quellin_UseLinearSpace");
}
void CleanupMetaPassNames(void*)
{
    s_Names = MetaPassNames();
}
StaticInitCleanupRegistrar s_MetaPassNamesRegistrar(InitializeMetaPassNames, CleanupMetaPassNames, 0, nullptr);

const MetaPassNames& Names()
{
    // Also usable before the registry ran (tests that call in directly).
    if (!s_Names.useLinearSpace.IsValid())
        InitializeMetaPassNames(nullptr);
    return s_Names;
}

struct MetaDrawEntry
{
    Material* material;
    int32_t subMesh;
};
} // namespace

Vector4f ComputeMetaVertexControl(uint32_t flags)
{
    return (flags & kMetaUseFirstLightmapUVs) != 0 ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0);
}

Vector4f ComputeMetaFragmentControl(uint32_t flags, int32_t mode)
{
    const float albedo = ((flags & kMetaOutputAlbedo) != 0 || mode == kMetaModeAll) ? 1.0f : 0.0f;
    const float emission = (flags & (kMetaOutputRealtimeEmission | kMetaOutputBakedEmission)) != 0 ? 1.0f : 0.0f;
    return Vector4f(albedo, emission, 0, 0);
}

bool MetaPassAdmitsMaterial(uint32_t flags, int32_t mode, uint32_t lightmapFlags)
{
    if (mode != kMetaModeEmissionOnly)
        return true;
    return ((flags & kMetaOutputRealtimeEmission) != 0 && IsRealtimeEmissive(lightmapFlags)) ||
           ((flags & kMetaOutputBakedEmission) != 0 && IsBakedEmissive(lightmapFlags));
}

int32_t FindMetaPass(Material* material)
{
    if (material == nullptr)
        return -1;
    Shader* shader = material->GetShader();
    Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return -1;
    const Velmar::SubShader& subShader = runtime->GetActiveSubShader();
    for (size_t i = subShader.passes.size(); i-- > 0;)
        if (subShader.passes[i] != nullptr && subShader.passes[i]->lightMode == Velmar::kLightModeMeta)
            return int32_t(i);
    return -1;
}

void SetMetaPassConstants(uint32_t flags, int32_t mode, float albedoBoost)
{
    GlobalShaderState* state = GetGlobalShaderState();
    if (state == nullptr)
        return;
    const MetaPassNames& names = Names();
    ShaderPropertySheet& sheet = state->properties;
    sheet.SetVector(names.vertexControl, ComputeMetaVertexControl(flags), 0);
    sheet.SetVector(names.fragmentControl, ComputeMetaFragmentControl(flags, mode), 0);
    sheet.SetFloat(names.oneOverOutputBoost, 0, 1.0f / albedoBoost);
    sheet.SetFloat(names.maxOutputValue, 0, 0.97f);
    sheet.SetFloat(names.useLinearSpace, 0, GetActiveColorSpace() == 1 ? 1.0f : 0.0f);
}

void RenderMetaPass(uint32_t flags, const MetaRenderRequest* requests, int32_t count, int32_t mode)
{
    Material* defaultMaterial = Material::GetDefault();
    const int32_t defaultMetaPass = FindMetaPass(defaultMaterial);
    const LightmapSettings* lightmaps = GetLightmapSettings();
    SetMetaPassConstants(flags, mode, lightmaps != nullptr ? lightmaps->GetGISettings().m_AlbedoBoost : 1.0f);
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    GlobalShaderState* globals = GetGlobalShaderState();
    if (globals == nullptr)
        return;

    std::vector<MetaDrawEntry> entries;
    static const RTTI* const s_Terrain = TypeManager::Get().ClassIDToRTTI(218);
    for (int32_t r = 0; r < count; ++r)
    {
        const MetaRenderRequest& request = requests[r];
        entries.clear();
        Object* object = Object::IDToPointer(request.object);
        ITerrainManager* terrains = GetTerrainManagerInterface();
        if (object != nullptr && s_Terrain != nullptr && terrains != nullptr && object->IsDerivedFrom(s_Terrain))
        {
            // A terrain draws its base map flat over the quad, its texture placed by the request's
            // scale and offset, which are put back afterwards. (The terrain is a component
            // through Behaviour alone: its object is the terrain.)
            Terrain& terrain = *reinterpret_cast<Terrain*>(object);
            Material* material = terrains->GetBasemapMaterial(terrain);
            Mesh* quad = terrains->GetQuadMesh(terrain);
            const int32_t pass = FindMetaPass(material);
            if (material == nullptr || quad == nullptr || pass < 0 ||
                !MetaPassAdmitsMaterial(flags, mode, material->GetLightmapFlags()))
                continue;
            const FastPropertyName texture(terrains->GetBasemapTextureProperty());
            material->SetTextureScaleAndOffset(texture, request.terrainTextureScale, request.terrainTextureOffset);
            Vector4f* builtins = device.GetBuiltinParamValues().vectors;
            builtins[kBuiltinLightmapST] = request.lightmapST;
            builtins[kBuiltinDynamicLightmapST] = request.lightmapST;
            if (material->SetPass(pass, *globals, material->GetShader()->GetActiveSubShaderIndex()) != nullptr)
            {
                MeshDrawPassState passState = {quad->GetAvailableChannels()};
                MeshBuffers buffers;
                quad->GetMeshBuffers(buffers, passState.channels, nullptr, false);
                if (buffers.indexBuffer != nullptr)
                    DrawMeshWithBuffers(buffers, *quad, passState, 0);
            }
            material->SetTextureScaleAndOffset(texture, Vector2f(1, 1), Vector2f(0, 0));
            continue;
        }
        // Every other object that is not a mesh renderer is skipped.
        if (object == nullptr || !object->IsDerivedFrom<MeshRenderer>())
            continue;
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(object);
        Object* meshObject = Object::IDToPointer(renderer.GetSharedMesh());
        if (meshObject == nullptr || !meshObject->IsDerivedFrom<Mesh>())
            continue;
        Mesh& mesh = *static_cast<Mesh*>(meshObject);
        Object* streamsObject = Object::IDToPointer(renderer.GetAdditionalVertexStreams());
        Mesh* additionalStreams = streamsObject != nullptr && streamsObject->IsDerivedFrom<Mesh>()
                                      ? static_cast<Mesh*>(streamsObject)
                                      : nullptr;
        for (int32_t slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            Object* m = Object::IDToPointer(renderer.GetMaterialInstanceID(slot));
            Material* material = m != nullptr && m->IsDerivedFrom<Material>() ? static_cast<Material*>(m) : nullptr;
            entries.push_back({material, renderer.GetSubsetIndex(slot)});
        }
        if (entries.empty())
            continue;
        const ShaderPropertySheet* customProperties = renderer.GetRendererData().m_CustomProperties;

        Vector4f* builtins = device.GetBuiltinParamValues().vectors;
        builtins[kBuiltinLightmapST] = request.lightmapST;
        builtins[kBuiltinDynamicLightmapST] = request.lightmapST;
        for (const MetaDrawEntry& entry : entries)
        {
            Material* material = entry.material;
            int32_t pass = FindMetaPass(material);
            if (pass < 0)
            {
                material = defaultMaterial;
                pass = defaultMetaPass;
            }
            if (material == nullptr || pass < 0)
            {
                PrintConsole("GI: material '%s' does not have Meta pass, and could not find default material. Object "
                             "'%s' will not be affecting GI.\n",
                             material != nullptr ? material->GetName() : "N/A", renderer.GetName());
                continue;
            }
            if (!MetaPassAdmitsMaterial(flags, mode, material->GetLightmapFlags()))
                continue;
            if (material->SetPass(pass, *globals, material->GetShader()->GetActiveSubShaderIndex()) == nullptr)
                continue;
            if (customProperties != nullptr)
                device.SetShaderPropertiesShared(*customProperties);
            MeshDrawPassState passState = {mesh.GetAvailableChannels()};
            MeshBuffers buffers;
            mesh.GetMeshBuffers(buffers, passState.channels, additionalStreams, false);
            if (buffers.indexBuffer != nullptr)
                DrawMeshWithBuffers(buffers, mesh, passState, entry.subMesh);
        }
    }
}

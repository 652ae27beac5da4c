// GI albedo and emission input: rendering a system's albedo and emission with the meta pass into
// the kit's buffers, the cheap emissive-colour change without rendering, and the albedo update
// command that hands the buffers to the kit.
#include <cstring>
#include <vector>

#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/GI/EnlightenAlbedoRendering.h"
#include "Runtime/GI/EnlightenCommands.h"
#include "Runtime/GI/EnlightenLightInputs.h"
#include "Runtime/GI/EnlightenMetaPass.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"

namespace
{
bool HasMaterialBuffers(const RadiosityData& data)
{
    return data.albedoTextureData != nullptr && data.emissiveTextureData != nullptr && data.emissiveBuffer != nullptr &&
           data.albedoBuffer != nullptr && data.materialWorkspace != nullptr && data.clusterAlbedo != nullptr;
}

bool EnsureMaterialBuffers(RadiosityData& data)
{
    if (!HasMaterialBuffers(data))
        data.CreateMaterialBuffers();
    return HasMaterialBuffers(data);
}

GILabelMap LabelsOf(const RadiosityData& data)
{
    GILabelMap labels;
    if (data.labelImage != nullptr)
    {
        labels.labels = data.labelImage->data;
        labels.width = data.labelImage->width;
        labels.height = data.labelImage->height;
    }
    return labels;
}
} // namespace

void BuildSystemMetaRecords(const EnlightenSceneMapping& mapping, const Hash128& systemGuid,
                            std::vector<MetaRenderRequest>& out)
{
    out.clear();
    const int32_t systemIndex = mapping.FindSystemIndexByInputHash(systemGuid);
    if (systemIndex < 0)
        return;
    const EnlightenSystemInformation& system = mapping.m_Systems[size_t(systemIndex)];
    for (uint32_t i = 0; i < system.rendererSize; ++i)
    {
        const size_t index = size_t(system.rendererIndex) + i;
        if (index >= mapping.m_Renderers.size())
            break;
        const EnlightenRendererInformation& renderer = mapping.m_Renderers[index];
        Vector4f st = renderer.dynamicLightmapSTInSystem;
        Vector4f chunk;
        if (mapping.GetTerrainChunkLightmapST(renderer.renderer.GetInstanceID(), systemGuid, chunk))
            st = Vector4f(st.x * chunk.x, st.y * chunk.y, st.z + st.x * chunk.z, st.w + st.y * chunk.w);
        out.push_back({renderer.renderer.GetInstanceID(), st, Vector2f(1, 1), Vector2f(0, 0)});
    }
}

bool EnlightenRuntimeManager::RenderSystemAlbedo(const Hash128& systemGuid)
{
    auto key = m_SystemDataKeys.find(systemGuid);
    RadiosityData* data = key != m_SystemDataKeys.end() ? m_DataStore.FindSystem(key->second) : nullptr;
    if (data == nullptr || !EnsureMaterialBuffers(*data))
        return false;
    int32_t w = 0, h = 0;
    if (!Enlighten::GetTextureSize(data->radSystemCore, Enlighten::kTextureAlbedo, w, h) || w <= 0 || h <= 0)
        return false;
    std::vector<uint8_t> buffer(size_t(w) * size_t(h) * 4);

    std::vector<MetaRenderRequest> records;
    if (LightmapSettings* settings = GetLightmapSettings())
        BuildSystemMetaRecords(settings->GetEnlightenSceneMapping(), systemGuid, records);
    const GILabelMap labels = LabelsOf(*data);
    if (!RenderAlbedo(2 * w, 2 * h, records.data(), records.size(), buffer.data(), 1, 1, kMetaOutputAlbedo, labels))
        return false;
    std::memcpy(data->albedoTextureData, buffer.data(), buffer.size());
    if (!RenderEmission(2 * w, 2 * h, records.data(), records.size(), buffer.data(), 1, 1, kMetaOutputRealtimeEmission,
                        labels))
        return false;
    std::memcpy(data->emissiveTextureData, buffer.data(), buffer.size());

    if (!Enlighten::InitialiseAlbedoBufferFromTexture(data->inputWorkspace, data->clusterAlbedo,
                                                      data->materialWorkspace, data->albedoTextureData, w, h, 4 * w,
                                                      data->albedoBuffer))
        return false;
    return Enlighten::InitialiseEmissiveBufferFromTexture(data->inputWorkspace, data->clusterAlbedo,
                                                          data->materialWorkspace, data->emissiveTextureData, w, h,
                                                          4 * w, 97.0f, data->emissiveBuffer);
}

bool EnlightenRuntimeManager::IssueAlbedoUpdate(const Hash128& systemGuid)
{
    auto key = m_SystemDataKeys.find(systemGuid);
    RadiosityData* data = key != m_SystemDataKeys.end() ? m_DataStore.FindSystem(key->second) : nullptr;
    if (data == nullptr || m_UpdateManager == nullptr)
        return false;
    if (data->albedoBuffer == nullptr || data->emissiveBuffer == nullptr || data->materialWorkspace == nullptr)
        data->CreateMaterialBuffers();
    if (data->albedoBuffer == nullptr || data->emissiveBuffer == nullptr || data->materialWorkspace == nullptr ||
        data->clusterAlbedo == nullptr)
        return false;
    Enlighten::UpdateAlbedoBuffer(data->clusterAlbedo, data->materialWorkspace, data->albedoBuffer);
    Enlighten::UpdateEmissiveBuffer(data->clusterAlbedo, data->materialWorkspace, data->emissiveBuffer);
    Enlighten::SystemAlbedoData albedo;
    albedo.m_AlbedoBuffer = data->albedoBuffer;
    albedo.m_EmissiveBuffer = data->emissiveBuffer;
    EnqueueSetParameter<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(
        *m_UpdateManager, ToGeoGuid(systemGuid), &Enlighten::BaseSystem::SetAlbedoData, albedo);
    ++m_Counts.albedoUpdates;
    return true;
}

bool EnlightenRuntimeManager::UpdateRendererEmissiveColor(int32_t rendererInstanceID, const ColorRGBAf& colour)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenRendererInformation* renderer = mapping.FindRendererInfo(rendererInstanceID);
    if (renderer == nullptr || renderer->systemId < 0 || size_t(renderer->systemId) >= mapping.m_Systems.size())
        return false;
    const EnlightenSystemInformation& system = mapping.m_Systems[size_t(renderer->systemId)];
    RadiosityData* data = m_DataStore.FindSystem(system.radiositySystemHash);
    if (data == nullptr || !SetRendererEmissiveColor(renderer->instanceHash, *data, colour))
        return false;
    m_PendingAlbedoUpdates.push_back(system.inputSystemHash);
    return true;
}

bool EnlightenRuntimeManager::SetRendererEmissiveColor(const Hash128& materialGuid, RadiosityData& data,
                                                       const ColorRGBAf& colour)
{
    if (data.materialWorkspace == nullptr || data.emissiveBuffer == nullptr || data.emissiveTextureData == nullptr)
        data.CreateMaterialBuffers();
    if (data.materialWorkspace == nullptr || data.emissiveBuffer == nullptr || data.emissiveTextureData == nullptr ||
        data.clusterAlbedo == nullptr)
        return false;
    const float linear[4] = {LineariseColourChannel(colour.r), LineariseColourChannel(colour.g),
                             LineariseColourChannel(colour.b), colour.a};
    const uint32_t size = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data.clusterAlbedo);
    void* lookup = Geo::AlignedMalloc(size, 16, "MaterialGuidsLookupWorkspace");
    if (lookup == nullptr)
        return false;
    const Geo::GeoGuid any = Geo::GeoGuid::Invalid(); // all ones: every instance and sub-mesh
    const Geo::GeoGuid material = ToGeoGuid(materialGuid);
    const bool ok = Enlighten::InitialiseMaterialEmissiveAsDynamic(data.clusterAlbedo, data.materialWorkspace, lookup,
                                                                   material, any, any) &&
                    Enlighten::SetMaterialEmissiveColour(data.clusterAlbedo, data.materialWorkspace, lookup, material,
                                                         any, any, linear);
    Geo::AlignedFree(lookup);
    if (!ok)
        return false;
    int32_t w = 0, h = 0;
    if (!Enlighten::GetTextureSize(data.radSystemCore, Enlighten::kTextureAlbedo, w, h))
        return false;
    return Enlighten::InitialiseEmissiveBufferFromTexture(data.inputWorkspace, data.clusterAlbedo,
                                                          data.materialWorkspace, data.emissiveTextureData, w, h, 4 * w,
                                                          97.0f, data.emissiveBuffer);
}

#include "Runtime/GI/Tests/GITestScene.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataStore.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/GIData/GIDataWriter.h"

Hash128 Key(uint64_t a, uint64_t b)
{
    Hash128 h;
    h.u64[0] = a;
    h.u64[1] = b;
    return h;
}

// ==== Files ======================================================================================

GIDataFolder::GIDataFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quellin-gi-XXXXXX").string();
    path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

GIDataFolder::~GIDataFolder()
{
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}

void GIDataFolder::WriteFile(const Hash128& key, const char* kind, const void* data, size_t size)
{
    WriteGIFile(path, key, kind, data, size);
}

void GIDataFolder::WriteSystem(const Hash128& key, const Hash128& systemGuid, int32_t width, int32_t height,
                               const std::vector<std::string>& skip, const float normal[3], uint32_t rgb)
{
    GISystemFiles system;
    system.key = key;
    system.guid = systemGuid;
    system.width = width;
    system.height = height;
    if (normal != nullptr)
        system.normal = Vector3f(normal[0], normal[1], normal[2]);
    system.rgb = rgb;
    system.skip = skip;
    WriteGISystemFiles(path, system);
}

void GIDataFolder::WriteProbeSet(const Hash128& key, const Hash128& probeSetGuid, int32_t probeCount)
{
    GIProbeSetFiles set;
    set.key = key;
    set.guid = probeSetGuid;
    set.positions.assign(size_t(std::max(0, probeCount)), Vector3f(0, 1, 0));
    WriteGIProbeSetFiles(path, set);
}

// ==== Scene ======================================================================================

GITestScene::GITestScene() : lightmaps(NewObject<LightmapSettings>()), render(NewObject<RenderSettings>())
{
    lightmaps->ResetToDefaults();
    render->ResetToDefaults();
    previousLightmaps = GetGlobalManager(ManagerContext::kLightmapSettings);
    previousRender = GetGlobalManager(ManagerContext::kRenderSettings);
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, lightmaps);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, render);
}

GITestScene::~GITestScene()
{
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, previousLightmaps);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, previousRender);
    DestroyObjectChecked(lightmaps, true);
    DestroyObjectChecked(render, true);
    if (probes != nullptr)
        DestroyObjectChecked(probes, true);
}

void GITestScene::AddAtlas(int32_t size, const Hash128& atlasHash, int32_t firstSystem)
{
    EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
    const int32_t first = firstSystem >= 0 ? firstSystem : int32_t(mapping.m_Systems.size());
    mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{size, atlasHash, first});
}

void GITestScene::AddSystem(const Hash128& inputSystemHash, const Hash128& radiositySystemHash, int32_t atlasIndex,
                            int32_t offsetX, int32_t offsetY)
{
    EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
    EnlightenSystemInformation system = {};
    system.rendererIndex = uint32_t(mapping.m_Renderers.size());
    system.rendererSize = 0;
    system.atlasIndex = atlasIndex;
    system.atlasOffsetX = offsetX;
    system.atlasOffsetY = offsetY;
    system.inputSystemHash = inputSystemHash;
    system.radiositySystemHash = radiositySystemHash;
    mapping.m_Systems.push_back(system);
    mapping.BuildRendererIndex();
}

void GITestScene::RemoveSystem(const Hash128& radiositySystemHash)
{
    EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
    for (size_t i = 0; i < mapping.m_Systems.size(); ++i)
        if (mapping.m_Systems[i].radiositySystemHash == radiositySystemHash)
        {
            mapping.m_Systems.erase(mapping.m_Systems.begin() + i);
            return;
        }
}

void GITestScene::AddProbeSet(const Hash128& hash)
{
    lightmaps->GetEnlightenSceneMapping().m_Probesets.push_back(hash);
}

void GITestScene::SetLightProbes(int32_t count, const Hash128& probeSet)
{
    if (probes == nullptr)
        probes = NewObject<LightProbes>();
    dynamic_array<Vector3f> positions(size_t(count), Vector3f(0, 0, 0));
    dynamic_array<SphericalHarmonicsL2> coefficients(size_t(count), SphericalHarmonicsL2{});
    dynamic_array<Tetrahedron> cells;
    dynamic_array<Vector3f> rays(size_t(count), Vector3f(0, 1, 0));
    probes->SetData(positions, coefficients, cells, rays);
    dynamic_array<ProbeSetEntry> sets;
    if (count > 0)
        sets.push_back(ProbeSetEntry{probeSet, {0, count}});
    probes->SetProbeSets(sets);
    lightmaps->SetLightProbes(probes);
}

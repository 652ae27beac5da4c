#include "Runtime/GI/Tests/GITestScene.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/Geo.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataStore.h"
#include "Tests/Support/StoredRecords.h"

Hash128 Key(uint64_t a, uint64_t b)
{
    Hash128 h;
    h.u64[0] = a;
    h.u64[1] = b;
    return h;
}

namespace
{
Geo::GeoGuid Guid(const Hash128& h)
{
    return Geo::GeoGuid{h.u64[0], h.u64[1]};
}
} // namespace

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
    const std::filesystem::path file =
        std::filesystem::path(path) / GetGIFileName(key, GetGIFileExtension(kind).c_str());
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

namespace
{
template<class Write>
void WriteThrough(GIDataFolder& folder, const Hash128& key, const char* kind, Write write)
{
    Geo::MemoryStream stream;
    write(stream);
    folder.WriteFile(key, kind, stream.GetData(), stream.GetSize());
}

bool Skipped(const std::vector<std::string>& skip, const char* kind)
{
    return std::find(skip.begin(), skip.end(), kind) != skip.end();
}
} // namespace

void GIDataFolder::WriteSystem(const Hash128& key, const Hash128& systemGuid, int32_t width, int32_t height,
                               const std::vector<std::string>& skip, const float normal[3], uint32_t rgb)
{
    const Geo::GeoGuid guid = Guid(systemGuid);
    // One cluster covering the system.
    Enlighten::InputCluster cluster = {{0, 0, 0}, {0, 1, 0}, 1.0f, 0};
    if (!Skipped(skip, "iws"))
    {
        Enlighten::InputWorkspace* workspace = Enlighten::BuildInputWorkspace(guid, &cluster, 1);
        WriteThrough(*this, key, "iws", [&](Geo::IGeoStream& s) { Enlighten::WriteInputWorkspace(s, *workspace); });
        Enlighten::FreeInputWorkspace(workspace);
    }
    if (!Skipped(skip, "vis"))
    {
        const uint8_t bytes[4] = {1, 2, 3, 4};
        Enlighten::PrecomputedVisibilityData* visibility = Enlighten::BuildVisibilityData(bytes, 4);
        WriteThrough(*this, key, "vis", [&](Geo::IGeoStream& s) { Enlighten::WriteVisibilityData(s, *visibility); });
        Enlighten::FreeVisibilityData(visibility);
    }
    if (!Skipped(skip, "rsc"))
    {
        std::vector<Enlighten::OutputTexel> texels(size_t(width) * size_t(height));
        for (size_t i = 0; i < texels.size(); ++i)
        {
            texels[i] = {{float(i % size_t(width)), 0, float(i / size_t(width))}, {0, 1, 0}};
            if (normal != nullptr)
                std::copy(normal, normal + 3, texels[i].m_Normal);
        }
        Enlighten::RadSystemCore* core = Enlighten::BuildRadSystemCore(guid, width, height, 1, texels.data());
        WriteThrough(*this, key, "rsc", [&](Geo::IGeoStream& s) { Enlighten::WriteRadSystemCore(s, *core); });
        Enlighten::FreeRadSystemCore(core);
    }
    int32_t albedoWidth = std::max(1, width / 2), albedoHeight = std::max(1, height / 2);
    if (!Skipped(skip, "caw"))
    {
        std::vector<int32_t> clusters(size_t(albedoWidth) * size_t(albedoHeight), 0);
        const Geo::GeoGuid material = Guid(Key(0xA1BED0));
        Enlighten::ClusterAlbedoWorkspaceMaterialData* data = Enlighten::BuildClusterAlbedoWorkspaceMaterialData(
            guid, albedoWidth, albedoHeight, clusters.data(), &material, 1);
        WriteThrough(*this, key, "caw",
                     [&](Geo::IGeoStream& s) { Enlighten::WriteClusterAlbedoWorkspaceMaterialData(s, *data); });
        Enlighten::FreeClusterAlbedoWorkspaceMaterialData(data);
    }
    if (!Skipped(skip, "rgb"))
    {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create(width, height);
        uint8_t* p = texture->GetData();
        for (int32_t i = 0; i < width * height; ++i)
        {
            p[i * 4 + 0] = uint8_t(rgb >> 16);
            p[i * 4 + 1] = uint8_t(rgb >> 8);
            p[i * 4 + 2] = uint8_t(rgb);
            p[i * 4 + 3] = 0xFF;
        }
        WriteThrough(*this, key, "rgb", [&](Geo::IGeoStream& s) { Geo::WriteRGBXTexture(s, *texture); });
        texture->Release();
    }
    if (!Skipped(skip, "ecm"))
    {
        // The label map at the render size of the albedo (twice the albedo texture): one chart.
        std::vector<int32_t> words = {2 * albedoWidth, 2 * albedoHeight};
        words.resize(2 + size_t(4 * albedoWidth * albedoHeight), 1);
        WriteFile(key, "ecm", words.data(), words.size() * 4);
    }
}

void GIDataFolder::WriteProbeSet(const Hash128& key, const Hash128& probeSetGuid, int32_t probeCount)
{
    Enlighten::RadProbeSetCore* core = Enlighten::BuildRadProbeSetCore(Guid(probeSetGuid), probeCount);
    WriteThrough(*this, key, "rpc", [&](Geo::IGeoStream& s) { Enlighten::WriteRadProbeSetCore(s, *core); });
    Enlighten::FreeRadProbeSetCore(core);
    std::vector<ProbePosition> positions(size_t(probeCount), ProbePosition{0, 1, 0, 0});
    WriteThrough(*this, key, "pos",
                 [&](Geo::IGeoStream& s) { WriteProbeSetPositions(s, positions.data(), uint32_t(positions.size())); });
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

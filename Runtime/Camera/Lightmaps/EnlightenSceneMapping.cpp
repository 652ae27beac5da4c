#include "Runtime/Camera/Lightmaps/EnlightenSceneMapping.h"

#include <algorithm>
#include <cmath>

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemRenderer)
    , m_Systems(kMemRenderer)
    , m_Probesets(kMemRenderer)
    , m_SystemRanges(kMemRenderer)
    , m_SystemAtlases(kMemRenderer)
    , m_TerrainChunks(kMemRenderer)
    , m_RendererIndex(kMemRenderer)
{
}

void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SystemRanges.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_RendererIndex.clear();
}

void EnlightenSceneMapping::BuildRendererIndex()
{
    m_RendererIndex.clear();
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndex.push_back(RendererIndexEntry{m_Renderers[i].renderer.GetInstanceID(), int32_t(i)});
    std::stable_sort(
        m_RendererIndex.begin(), m_RendererIndex.end(),
        [](const RendererIndexEntry& a, const RendererIndexEntry& b) { return a.instanceID < b.instanceID; });
    auto end = std::unique(
        m_RendererIndex.begin(), m_RendererIndex.end(),
        [](const RendererIndexEntry& a, const RendererIndexEntry& b) { return a.instanceID == b.instanceID; });
    m_RendererIndex.resize_uninitialized(size_t(end - m_RendererIndex.begin()));
}

void EnlightenSceneMapping::SetSingleSceneRange(int32_t sceneHandle)
{
    m_SystemRanges.clear();
    if (!m_Systems.empty())
        m_SystemRanges.push_back(SceneIndexRange{Hash128(), sceneHandle, 0, int32_t(m_Systems.size())});
}

int32_t EnlightenSceneMapping::FindSceneRange(int32_t sceneHandle) const
{
    for (size_t i = 0; i < m_SystemRanges.size(); ++i)
        if (m_SystemRanges[i].sceneHandle == sceneHandle)
            return int32_t(i);
    return -1;
}

void EnlightenSceneMapping::AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& other)
{
    const uint32_t a = uint32_t(m_Renderers.size());
    const int32_t b = int32_t(m_Systems.size());
    const int32_t c = int32_t(m_SystemAtlases.size());
    m_SystemRanges.push_back(SceneIndexRange{Hash128(), sceneHandle, b, int32_t(other.m_Systems.size())});
    for (EnlightenRendererInformation r : other.m_Renderers)
    {
        r.systemId += b;
        m_Renderers.push_back(r);
    }
    for (EnlightenSystemInformation s : other.m_Systems)
    {
        s.rendererIndex += a;
        s.atlasIndex += c;
        m_Systems.push_back(s);
    }
    for (EnlightenSystemAtlasInformation atlas : other.m_SystemAtlases)
    {
        atlas.firstSystemId += b;
        m_SystemAtlases.push_back(atlas);
    }
    for (EnlightenTerrainChunksInformation t : other.m_TerrainChunks)
    {
        t.firstSystemId += b;
        m_TerrainChunks.push_back(t);
    }
    BuildRendererIndex();
}

int64_t EnlightenSceneMapping::RemoveScene(int32_t rangeIndex)
{
    if (rangeIndex < 0 || size_t(rangeIndex) >= m_SystemRanges.size())
        return -1;
    const SceneIndexRange range = m_SystemRanges[rangeIndex];
    const int32_t s = range.first;
    const int32_t k = range.count;
    const bool wasLast = size_t(rangeIndex) == m_SystemRanges.size() - 1;
    // Every run is checked against the arrays: a mapping read from a file may not hold together.
    if (s < 0 || k < 0 || size_t(s) + size_t(k) > m_Systems.size())
    {
        m_SystemRanges.erase(m_SystemRanges.begin() + rangeIndex);
        return -1;
    }
    uint32_t rFirst = 0, rEnd = 0;
    int32_t g = 0, f = 0;
    if (k > 0)
    {
        rFirst = m_Systems[s].rendererIndex;
        rEnd = m_Systems[s + k - 1].rendererIndex + m_Systems[s + k - 1].rendererSize;
        g = m_Systems[s].atlasIndex;
        f = g;
        for (int32_t i = s; i < s + k; ++i)
        {
            g = std::min(g, m_Systems[i].atlasIndex);
            f = std::max(f, m_Systems[i].atlasIndex);
        }
        f += 1;
    }
    rEnd = std::min<uint32_t>(rEnd, uint32_t(m_Renderers.size()));
    rFirst = std::min(rFirst, rEnd);
    g = std::clamp<int32_t>(g, 0, int32_t(m_SystemAtlases.size()));
    f = std::clamp<int32_t>(f, g, int32_t(m_SystemAtlases.size()));
    const uint32_t h = rEnd - rFirst;

    m_Renderers.erase(m_Renderers.begin() + rFirst, m_Renderers.begin() + rEnd);
    m_Systems.erase(m_Systems.begin() + s, m_Systems.begin() + s + k);
    m_SystemRanges.erase(m_SystemRanges.begin() + rangeIndex);
    for (size_t i = size_t(rangeIndex); i < m_SystemRanges.size(); ++i)
        m_SystemRanges[i].first -= k;
    m_SystemAtlases.erase(m_SystemAtlases.begin() + g, m_SystemAtlases.begin() + f);

    for (size_t i = rFirst; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= k;
    for (size_t i = size_t(s); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= h;
        m_Systems[i].atlasIndex -= (f - g);
    }
    for (size_t i = size_t(g); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= k;
    size_t kept = 0;
    for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
    {
        EnlightenTerrainChunksInformation t = m_TerrainChunks[i];
        if (t.firstSystemId >= s && t.firstSystemId < s + k)
            continue;
        if (t.firstSystemId >= s + k)
            t.firstSystemId -= k;
        m_TerrainChunks[kept++] = t;
    }
    m_TerrainChunks.resize_uninitialized(kept);
    BuildRendererIndex();
    return wasLast ? -1 : MakeIndexShift(uint32_t(f), g - f);
}

const EnlightenRendererInformation* EnlightenSceneMapping::FindRendererInfo(int32_t rendererInstanceID) const
{
    auto it = std::lower_bound(m_RendererIndex.begin(), m_RendererIndex.end(), rendererInstanceID,
                               [](const RendererIndexEntry& entry, int32_t id) { return entry.instanceID < id; });
    if (it == m_RendererIndex.end() || it->instanceID != rendererInstanceID)
        return nullptr;
    return &m_Renderers[it->index];
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInfoOfSystem(int32_t systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    const uint32_t index = m_Systems[systemIndex].rendererIndex;
    return index < m_Renderers.size() ? &m_Renderers[index] : nullptr;
}

int32_t EnlightenSceneMapping::GetRendererCountOfSystem(int32_t systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return 0;
    return int32_t(m_Systems[systemIndex].rendererSize);
}

Hash128 EnlightenSceneMapping::GetRendererInstanceHash(int32_t rendererInstanceID) const
{
    const EnlightenRendererInformation* info = FindRendererInfo(rendererInstanceID);
    return info != nullptr ? info->instanceHash : Hash128();
}

Hash128 EnlightenSceneMapping::GetInstanceHashForTerrainOrRenderer(int32_t instanceID) const
{
    for (const EnlightenTerrainChunksInformation& t : m_TerrainChunks)
        if (const EnlightenRendererInformation* first = GetRendererInfoOfSystem(t.firstSystemId))
            if (first->renderer.GetInstanceID() == instanceID)
                return first->instanceHash;
    return GetRendererInstanceHash(instanceID);
}

Hash128 EnlightenSceneMapping::GetInputSystemHashOfRenderer(int32_t rendererInstanceID) const
{
    const EnlightenRendererInformation* info = FindRendererInfo(rendererInstanceID);
    if (info == nullptr || info->systemId < 0 || size_t(info->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[info->systemId].inputSystemHash;
}

void EnlightenSceneMapping::CollectRadiositySystemHashes(dynamic_array<Hash128>& out) const
{
    out.clear();
    for (const EnlightenSystemInformation& system : m_Systems)
        out.push_back(system.radiositySystemHash);
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystemByInputHash(const Hash128& hash) const
{
    const int32_t index = FindSystemIndexByInputHash(hash);
    return index >= 0 ? &m_Systems[index] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlasByInputHash(const Hash128& hash) const
{
    return GetSystemAtlas(FindSystemByInputHash(hash));
}

bool EnlightenSceneMapping::FindTerrainChunks(int32_t terrainInstanceID, int32_t& outFirstSystem, int32_t& outChunksX,
                                              int32_t& outChunksY) const
{
    for (const EnlightenTerrainChunksInformation& t : m_TerrainChunks)
        if (const EnlightenRendererInformation* first = GetRendererInfoOfSystem(t.firstSystemId))
            if (first->renderer.GetInstanceID() == terrainInstanceID)
            {
                outFirstSystem = t.firstSystemId;
                outChunksX = t.numChunksInX;
                outChunksY = t.numChunksInY;
                return true;
            }
    outFirstSystem = -1;
    outChunksX = outChunksY = 0;
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& outChunksX,
                                                  int32_t& outChunksY) const
{
    for (const EnlightenTerrainChunksInformation& t : m_TerrainChunks)
        if (t.firstSystemId >= 0 && size_t(t.firstSystemId) < m_Systems.size() &&
            m_Systems[t.firstSystemId].inputSystemHash == inputSystemHash)
        {
            outChunksX = t.numChunksInX;
            outChunksY = t.numChunksInY;
            return true;
        }
    outChunksX = outChunksY = 0;
    return false;
}

Vector4f EnlightenSceneMapping::ComputeRendererDynamicLightmapST(const Vector4f* region,
                                                                 const EnlightenRendererInformation& renderer)
{
    const Vector4f& st = renderer.dynamicLightmapSTInSystem;
    if (region == nullptr || region->x == 0.0f || region->y == 0.0f)
        return st;
    const float sx = region->x, sy = region->y, ox = region->z, oy = region->w;
    return Vector4f(st.x / sx, st.y / sy, st.z - ox / sx * st.x, st.w - oy / sy * st.y);
}

int32_t EnlightenSceneMapping::FindSystemIndexByInputHash(const Hash128& hash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == hash)
            return int32_t(i);
    return -1;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(
    const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[system->atlasIndex];
}

bool EnlightenSceneMapping::GetTerrainChunkLightmapST(int32_t terrainInstanceID, const Hash128& inputSystemHash,
                                                      Vector4f& out) const
{
    for (const EnlightenTerrainChunksInformation& t : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetRendererInfoOfSystem(t.firstSystemId);
        if (first == nullptr || first->renderer.GetInstanceID() != terrainInstanceID || t.numChunksInX <= 0 ||
            t.numChunksInY <= 0)
            continue;
        const int32_t total = t.numChunksInX * t.numChunksInY;
        for (int32_t j = 0; j < total; ++j)
        {
            const int64_t system = int64_t(t.firstSystemId) + j;
            if (system < 0 || size_t(system) >= m_Systems.size())
                break;
            if (m_Systems[size_t(system)].inputSystemHash == inputSystemHash)
            {
                out = Vector4f(1.0f / t.numChunksInX, 1.0f / t.numChunksInY, float(j % t.numChunksInX) / t.numChunksInX,
                               float(j / t.numChunksInX) / t.numChunksInY);
                return true;
            }
        }
    }
    return false;
}

void ComputeTriangleBarycentricCoordinates(const float A[3], const float B[3], const float C[3], const float P[3],
                                           float outWeights[3])
{
    const float e1[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const float e2[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
    const float nx = e1[1] * e2[2] - e1[2] * e2[1];
    const float ny = e1[2] * e2[0] - e1[0] * e2[2];
    const float nz = e1[0] * e2[1] - e1[1] * e2[0];
    int u, v;
    if (std::fabs(nx) >= std::fabs(ny) && std::fabs(nx) >= std::fabs(nz))
        u = 1, v = 2;
    else if (std::fabs(ny) >= std::fabs(nx) && std::fabs(ny) >= std::fabs(nz))
        u = 0, v = 2;
    else
        u = 0, v = 1;
    const float a1 = A[u], a2 = A[v], b1 = B[u], b2 = B[v], c1 = C[u], c2 = C[v], p1 = P[u], p2 = P[v];
    const float d = (b1 - a1) * (c2 - a2) - (b2 - a2) * (c1 - a1);
    const float r = 1.0f / d;
    const float wa = ((p1 - b1) * (b2 - c2) - (p2 - b2) * (b1 - c1)) * r;
    const float wb = ((p1 - c1) * (c2 - a2) - (c1 - a1) * (p2 - c2)) * r;
    outWeights[0] = wa;
    outWeights[1] = wb;
    outWeights[2] = (1.0f - wa) - wb;
}

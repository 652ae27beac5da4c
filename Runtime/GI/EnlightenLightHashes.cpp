#include "Runtime/GI/EnlightenLightHashes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Strings/SpookyHash.h"
#include "Runtime/GI/EnlightenLightInputs.h"
#include "Runtime/Shaders/Material.h"

void ChainHash(Hash128& hash, const void* data, size_t length)
{
    SpookyHash::Hash128(data, length, &hash.u64[0], &hash.u64[1]);
}

// ==== GILightSet =================================================================================

void GILightSet::Add(const GILightEntry& entry)
{
    m_Entries.push_back(entry);
    m_NeedsSort = true;
    m_HashStale = true;
}

void GILightSet::Clear()
{
    m_Entries.clear();
    m_NeedsSort = true;
    m_HashStale = true;
}

void GILightSet::SortIfNeeded()
{
    if (!m_NeedsSort)
        return;
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const GILightEntry& a, const GILightEntry& b) { return a.hash < b.hash; });
    m_NeedsSort = false;
}

const dynamic_array<GILightEntry>& GILightSet::GetSorted()
{
    SortIfNeeded();
    return m_Entries;
}

const Hash128& GILightSet::GetContentHash()
{
    if (m_HashStale)
    {
        SortIfNeeded();
        Hash128 hash;
        for (const GILightEntry& entry : m_Entries)
            ChainHashValue(hash, entry.hash);
        m_ContentHash = hash;
        m_HashStale = false;
    }
    return m_ContentHash;
}

void GILightSet::Remove(const Hash128* hashes, size_t count)
{
    if (count == 0)
        return;
    SortIfNeeded();
    // Small removals keep their index list on the stack.
    constexpr size_t kStackBytes = 2000;
    int32_t stackIndices[kStackBytes / sizeof(int32_t)];
    std::vector<int32_t> heapIndices;
    int32_t* indices = stackIndices;
    if (count * sizeof(int32_t) >= kStackBytes)
    {
        heapIndices.resize(count);
        indices = heapIndices.data();
    }
    size_t found = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const GILightEntry* it =
            std::lower_bound(m_Entries.begin(), m_Entries.end(), hashes[i],
                             [](const GILightEntry& e, const Hash128& key) { return e.hash < key; });
        if (it != m_Entries.end() && it->hash == hashes[i])
            indices[found++] = int32_t(it - m_Entries.begin());
    }
    std::sort(indices, indices + found);
    found = size_t(std::unique(indices, indices + found) - indices);
    for (size_t i = found; i-- > 0;)
    {
        m_Entries[size_t(indices[i])] = m_Entries[m_Entries.size() - 1];
        m_Entries.resize_uninitialized(m_Entries.size() - 1);
    }
    m_NeedsSort = true;
    m_HashStale = true;
}

size_t GILightSet::Difference(GILightSet& live, GILightSet& wanted, dynamic_array<GILightEntry>& added,
                              dynamic_array<GILightEntry>& removed)
{
    if (live.GetContentHash() == wanted.GetContentHash())
        return 0;
    const dynamic_array<GILightEntry>& a = live.GetSorted();
    const dynamic_array<GILightEntry>& b = wanted.GetSorted();
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size())
    {
        if (j == b.size() || (i < a.size() && a[i].hash < b[j].hash))
            removed.push_back(a[i++]);
        else if (i == a.size() || b[j].hash < a[i].hash)
            added.push_back(b[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
    return added.size() + removed.size();
}

// ==== Light collection and hashes ================================================================

bool IsRealtimeGILight(const Light& light, uint32_t mask)
{
    if (light.IsPersistent() || !light.GetEnabled())
        return false;
    const GameObject* go = light.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return false;
    const uint32_t mode = light.GetLightType() == 3 ? 2u : uint32_t(light.GetLightmapping());
    return (mode & ~mask) == 0;
}

void CollectRealtimeLights(uint32_t mask, dynamic_array<Light*>& out)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return;
    Light* const* lights = manager->GetLights();
    const int32_t count = manager->GetLightCount();
    for (int32_t i = 0; i < count; ++i)
        if (IsRealtimeGILight(*lights[i], mask))
            out.push_back(lights[i]);
}

Hash128 ComputeMatrixHash(const Matrix4x4f& matrix)
{
    int32_t values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = int32_t(matrix.m_Data[i] * 1000.0f + 0.5f);
    Hash128 hash;
    ChainHash(hash, values, sizeof(values));
    return hash;
}

Hash128 ComputeLightHash(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    Hash128 hash;
    ChainHashValue(hash, data.m_Type);
    Matrix4x4f matrix = data.localToWorld;
    if (data.m_Type == 1)
    {
        // A directional light's position does not change its lighting.
        matrix.Get(0, 3) = 0.0f;
        matrix.Get(1, 3) = 0.0f;
        matrix.Get(2, 3) = 0.0f;
        matrix.Get(3, 3) = 1.0f;
    }
    ChainHashValue(hash, ComputeMatrixHash(matrix));
    const float range = data.m_Type == 3 ? data.areaLightRange : data.m_Range;
    ChainHashValue(hash, range);
    ChainHashValue(hash, data.m_SpotAngle);
    ChainHashValue(hash, data.m_Color);
    ChainHashValue(hash, data.m_Intensity);
    const float bounce = light.GetBounceIntensity();
    ChainHashValue(hash, bounce);
    ChainHashValue(hash, data.m_Shadows.m_Type);
    const int32_t zero4 = 0;
    const int64_t zero8 = 0;
    ChainHashValue(hash, zero4);
    ChainHashValue(hash, zero4);
    ChainHashValue(hash, zero8);
    return hash;
}

void BuildLightFalloffTable(float table[kLightFalloffTableSize])
{
    static const float kDistances[13] = {0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f,
                                         0.2857143f,  0.25f,       0.21821789f, 0.18898223f, 0.1611646f,
                                         0.13363062f, 0.10482848f, 0.071428575f};
    table[0] = 0.0f;
    table[1] = 0.0f;
    for (int i = 0; i < 13; ++i)
        table[2 + i] = LightAttenuateNormalized(kDistances[i] * kDistances[i]);
}

// ==== Environment ================================================================================

Hash128 ComputeMaterialHash(Material* material)
{
    Hash128 result;
    if (material == nullptr)
        return result;
    const QuellinPropertySheet& saved = material->GetSavedProperties();
    std::vector<Hash128> entries;
    entries.reserve(saved.m_TexEnvs.size() + saved.m_Floats.size() + saved.m_Colors.size());
    auto nameHash = [](FastPropertyName name) {
        Hash128 h;
        const char* text = name.GetName();
        ChainHash(h, text, std::strlen(text));
        return h;
    };
    for (const auto& [name, texEnv] : saved.m_TexEnvs)
    {
        // The texture itself is left out: a swapped texture with the same placement is no change.
        Hash128 h = nameHash(name);
        const float placement[4] = {texEnv.m_Scale.x, texEnv.m_Scale.y, texEnv.m_Offset.x, texEnv.m_Offset.y};
        ChainHash(h, placement, sizeof(placement));
        entries.push_back(h);
    }
    for (const auto& [name, value] : saved.m_Floats)
    {
        Hash128 h = nameHash(name);
        ChainHashValue(h, value);
        entries.push_back(h);
    }
    for (const auto& [name, value] : saved.m_Colors)
    {
        Hash128 h = nameHash(name);
        ChainHashValue(h, value);
        entries.push_back(h);
    }
    std::sort(entries.begin(), entries.end());
    if (!entries.empty())
        ChainHash(result, entries.data(), entries.size() * sizeof(Hash128));
    const int32_t flags = int32_t(material->GetLightmapFlags());
    ChainHashValue(result, flags);
    const std::string& keywords = material->GetShaderKeywordString();
    ChainHash(result, keywords.data(), keywords.size());
    return result;
}

Vector3f GetGISunDirection(const RenderSettings& settings)
{
    if (Light* sun = settings.GetSun())
        if (GameObject* go = sun->GetGameObjectPtr())
            if (Transform* transform = go->QueryComponent<Transform>())
            {
                const Vector4f forward = ComputeLightDirection(1, transform->GetRotation());
                return Vector3f(-forward.x, -forward.y, -forward.z);
            }
    return Vector3f(0.0f, 0.0f, -1.0f);
}

namespace
{
Hash128 LinearColourHash(const ColorRGBAf& c)
{
    const float linear[4] = {LineariseColourChannel(c.r), LineariseColourChannel(c.g), LineariseColourChannel(c.b),
                             c.a};
    Hash128 h;
    ChainHash(h, linear, sizeof(linear));
    return h;
}

void ChainLinearColour(Hash128& hash, const ColorRGBAf& c)
{
    const float linear[4] = {LineariseColourChannel(c.r), LineariseColourChannel(c.g), LineariseColourChannel(c.b),
                             c.a};
    ChainHash(hash, linear, sizeof(linear));
}
} // namespace

Hash128 ComputeEnvironmentHash(const RenderSettings* settings, const GISettings* gi)
{
    Hash128 hash;
    if (settings == nullptr || gi == nullptr || !gi->IsRealtimeGIActive())
        return hash;
    const int32_t mode = settings->GetAmbientMode();
    Material* skybox = settings->GetSkyboxMaterial();
    if (mode == 0 && skybox != nullptr)
    {
        hash = ComputeMaterialHash(skybox);
        const Vector3f sun = GetGISunDirection(*settings);
        const int32_t sunValues[3] = {int32_t(sun.x * 1000.0f + 0.5f), int32_t(sun.y * 1000.0f + 0.5f),
                                      int32_t(sun.z * 1000.0f + 0.5f)};
        Hash128 sunHash;
        ChainHash(sunHash, sunValues, sizeof(sunValues));
        ChainHashValue(hash, sunHash);
        const float intensity = settings->GetAmbientIntensity();
        ChainHashValue(hash, intensity);
    }
    else if (mode == 1)
    {
        ChainLinearColour(hash, settings->GetAmbientSkyColor());
        ChainLinearColour(hash, settings->GetAmbientEquatorColor());
        ChainLinearColour(hash, settings->GetAmbientGroundColor());
    }
    else
    {
        const ColorRGBAf& sky = settings->GetAmbientSkyColor();
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
            hash = LinearColourHash(sky);
    }
    // Mode and a constant always go in, so an enabled black environment still differs from none.
    ChainHashValue(hash, mode);
    const int32_t kEnvironmentSalt = 0x0C02D526;
    ChainHashValue(hash, kEnvironmentSalt);
    return hash;
}

#include "Runtime/Camera/Shadows/LightShadowCache.h"

#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
void ReleaseEntry(CachedShadowMap& entry)
{
    if (entry.map != nullptr)
        GetRenderTextureTempManager().ReleaseTemporary(entry.map);
    entry.map = nullptr;
    if (entry.light != nullptr)
        entry.light->Release(entry.light->GetMemoryLabel());
    entry.light = nullptr;
}
} // namespace

LightShadowCache::LightShadowCache() : m_Entries(kMemRenderer)
{
}

LightShadowCache::~LightShadowCache()
{
    Clear();
}

void LightShadowCache::Clear()
{
    for (CachedShadowMap& entry : m_Entries)
        ReleaseEntry(entry);
    m_Entries.clear();
}

const CachedShadowMap* LightShadowCache::Find(const SharedLightData* light) const
{
    for (const CachedShadowMap& entry : m_Entries)
        if (entry.light == light)
            return &entry;
    return nullptr;
}

CachedShadowMap& LightShadowCache::Insert(SharedLightData* light, RenderTexture* map)
{
    for (CachedShadowMap& entry : m_Entries)
        if (entry.light == light)
        {
            if (entry.map != nullptr && entry.map != map)
                GetRenderTextureTempManager().ReleaseTemporary(entry.map);
            entry.map = map;
            return entry;
        }
    CachedShadowMap& entry = m_Entries.emplace_back();
    entry.light = light;
    light->AddRef();
    entry.map = map;
    return entry;
}

#pragma once
// The shadow maps one camera drew during its render, by light, with the values their receivers
// read: a later pass of the same render (the forward leftovers of a deferred camera, a second
// list) reuses a light's map instead of drawing it again. The cache owns its maps; Clear (at the
// camera's CleanupAfterRender) hands them back to the temporary pool, so no map survives the
// render.
//
//     if (const CachedShadowMap* found = camera.GetLightShadowCache().Find(light))
//         use(found->map);
//     else
//         camera.GetLightShadowCache().Insert(light, map).fade = ...;
//
// Main thread.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class RenderTexture;
class SharedLightData;

struct CachedShadowMap
{
    SharedLightData* light = nullptr; // one reference of the cache's
    RenderTexture* map = nullptr;     // the map, or the screen-space mask collected from it
    int32_t width = 0;
    int32_t height = 0;
    int32_t cascadeCount = 0;
    Matrix4x4f worldToShadow[4];
    Vector4f splitSpheres[4];
    Vector4f cascadeScales;
    Vector4f fade;
    Vector4f bias;
    Vector4f nearFar;
    Vector4f splitsFar;
    Vector4f cascadeLayout;
    bool screenSpace = false;
    Vector4f maskRect;
};

class LightShadowCache
{
public:
    LightShadowCache();
    ~LightShadowCache();
    LightShadowCache(const LightShadowCache&) = delete;
    LightShadowCache& operator=(const LightShadowCache&) = delete;

    // Hands every map back to the temporary pool and drops the lights' references.
    void Clear();
    const CachedShadowMap* Find(const SharedLightData* light) const;
    // Takes the map (a light already cached gives its map back to the pool first) and returns the
    // entry for its values.
    CachedShadowMap& Insert(SharedLightData* light, RenderTexture* map);
    int32_t GetCount() const { return int32_t(m_Entries.size()); }

private:
    dynamic_array<CachedShadowMap> m_Entries;
};

#pragma once
// RendererScene: the flat arrays culling reads, one record, one world box and one visibility byte
// per handle. Static renderers (those the occlusion data names) take handles 0..static count - 1;
// dynamic ones follow. While a rendering section is open (SetRendering) nothing may be added and
// removals are queued until ApplyPendingRemovals.
//
//     int32_t handle = GetRendererScene().AddRenderer(renderer);   // -1 while rendering
//     GetRendererScene().MarkDirty(handle);                         // bounds refresh pending
//     GetRendererScene().RemoveRenderer(handle);
//
// Main thread only; culling jobs read the arrays while a rendering section is open.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"

class BaseRenderer;

struct SceneRendererRecord
{
    enum
    {
        kWantsWillRender = 1,
        kBoundsDirty = 2,
        kRemovalPending = 4,
    };
    BaseRenderer* renderer; // null for an empty static slot
    uint32_t layer;
    int32_t staticIndex; // -1 for dynamic renderers
    // bits 0-15 LOD data set, 16-31 LOD group index (0 none), 32-63 LOD mask
    uint64_t lodReference;
    uint8_t flags;
};

class RendererScene
{
public:
    enum
    {
        kVisibleNow = 1,
        kVisibleBefore = 2,
        kNotified = 4,
    };

    RendererScene();
    ~RendererScene();

    int32_t AddRenderer(BaseRenderer* renderer);
    BaseRenderer* RemoveRenderer(int32_t handle);
    void SetRendering(bool rendering) { m_RenderingDepth += rendering ? 1 : -1; }
    bool IsRendering() const { return m_RenderingDepth != 0; }
    void ApplyPendingRemovals();
    void MarkDirty(int32_t handle);
    void UpdateDirtyBounds();
    // The static part (the renderers occlusion data names) is rebuilt before the next camera
    // renders once this is raised; scene loads raise it.
    void SetStaticSetupPending() { m_StaticSetupPending = true; }
    bool IsStaticSetupPending() const { return m_StaticSetupPending; }
    // Clears the flag and rebuilds the static part: the dirty bounds refreshed, the old static
    // part forgotten (every record dynamic, empty static slots dropped, moved renderers told their
    // handles). No occlusion data exists to build a new one from, so every renderer stays dynamic.
    // Refused (the flag kept) while a rendering section is open: handles may not move then.
    bool UpdateStaticRenderers();
    // After a culling pass: visible static indices and visible dynamic indices (relative to the
    // static count).
    void MarkVisible(const int32_t* staticVisible, uint32_t staticCount, const int32_t* dynamicVisible,
                     uint32_t dynamicCount);
    // Once per frame from the render slot.
    void NotifyBecameInvisible();
    void StorePreviousWorldMatrices();

    uint32_t GetRendererCount() const { return static_cast<uint32_t>(m_Records.size()); }
    uint32_t GetStaticCount() const { return m_StaticCount; }
    uint32_t GetDynamicCount() const { return GetRendererCount() - m_StaticCount; }
    const SceneRendererRecord* GetRecords() const { return m_Records.data(); }
    SceneRendererRecord& GetRecord(int32_t handle) { return m_Records[handle]; }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    AABB& GetBounds(int32_t handle) { return m_Bounds[handle]; }
    uint8_t GetVisibility(int32_t handle) const { return m_Visibility[handle]; }
    uint32_t GetPendingRemovalCount() const { return static_cast<uint32_t>(m_PendingRemovals.size()); }

private:
    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<SceneRendererRecord> m_Records;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<int32_t> m_DirtyHandles;
    int32_t m_RenderingDepth = 0;
    uint32_t m_StaticCount = 0;
    bool m_StaticSetupPending = false;
};

RendererScene& GetRendererScene();

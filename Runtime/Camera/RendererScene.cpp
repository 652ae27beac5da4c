#include "Runtime/Camera/RendererScene.h"

#include <algorithm>
#include <string>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Logging/LogAssert.h"

RendererScene::RendererScene()
    : m_PendingRemovals(kMemRenderer)
    , m_Records(kMemRenderer)
    , m_Bounds(kMemRenderer)
    , m_Visibility(kMemRenderer)
    , m_DirtyHandles(kMemRenderer)
{
}

RendererScene::~RendererScene()
{
}

RendererScene& GetRendererScene()
{
    static RendererScene s_Scene;
    return s_Scene;
}

int32_t RendererScene::AddRenderer(BaseRenderer* renderer)
{
    if (m_RenderingDepth != 0)
    {
        const char* name = renderer != nullptr ? renderer->GetRendererName() : "<null>";
        const std::string text = std::string("Enabling or adding a Renderer during rendering; this is not allowed. "
                                             "Renderer '") +
                                 name + "' will not be added.";
        LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError,
                   renderer != nullptr ? renderer->GetRendererInstanceID() : 0);
        return -1;
    }
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    // A newly added renderer reports no motion.
    renderer->StorePreviousWorldMatrix();
    const int32_t handle = static_cast<int32_t>(m_Records.size());
    m_Records.push_back(SceneRendererRecord{renderer, renderer->GetLayer(), -1, 0, 0});
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return handle;
}

BaseRenderer* RendererScene::RemoveRenderer(int32_t handle)
{
    if (handle < 0 || handle >= static_cast<int32_t>(m_Records.size()))
    {
        LogMessage("Invalid SceneHandle", 0, "", __LINE__, kLogModeError, 0);
        return nullptr;
    }
    SceneRendererRecord& record = m_Records[handle];
    BaseRenderer* renderer = record.renderer;
    if (m_RenderingDepth != 0)
    {
        m_PendingRemovals.push_back(handle);
        record.flags |= SceneRendererRecord::kRemovalPending;
        return renderer;
    }
    if (handle < static_cast<int32_t>(m_StaticCount))
    {
        // The slot stays so that static indices keep matching the occlusion data.
        m_Visibility[handle] = 0;
        record.renderer = nullptr;
        record.flags &= ~SceneRendererRecord::kBoundsDirty;
        return renderer;
    }
    const int32_t last = static_cast<int32_t>(m_Records.size()) - 1;
    if (handle != last && m_Records[last].renderer != nullptr)
    {
        m_Records[handle] = m_Records[last];
        m_Bounds[handle] = m_Bounds[last];
        m_Visibility[handle] = m_Visibility[last];
        if ((m_Records[handle].flags & SceneRendererRecord::kBoundsDirty) != 0)
            m_DirtyHandles.push_back(handle);
        m_Records[handle].renderer->SetSceneHandle(handle);
    }
    m_Records.resize_uninitialized(last);
    m_Bounds.resize_uninitialized(last);
    m_Visibility.resize_uninitialized(last);
    return renderer;
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty())
        return;
    dynamic_array<int32_t> pending(kMemRenderer);
    pending.swap(m_PendingRemovals);
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    for (size_t i = pending.size(); i-- > 0;)
    {
        const int32_t handle = pending[i];
        if (handle < static_cast<int32_t>(m_Records.size()))
        {
            m_Records[handle].flags &= ~SceneRendererRecord::kRemovalPending;
            RemoveRenderer(handle);
        }
    }
}

void RendererScene::MarkDirty(int32_t handle)
{
    SceneRendererRecord& record = m_Records[handle];
    if ((record.flags & SceneRendererRecord::kBoundsDirty) != 0)
        return;
    m_DirtyHandles.push_back(handle);
    record.flags |= SceneRendererRecord::kBoundsDirty;
}

void RendererScene::UpdateDirtyBounds()
{
    for (int32_t handle : m_DirtyHandles)
    {
        if (handle >= static_cast<int32_t>(m_Records.size()))
            continue;
        SceneRendererRecord& record = m_Records[handle];
        if ((record.flags & SceneRendererRecord::kBoundsDirty) == 0)
            continue;
        if (record.renderer != nullptr)
            record.renderer->GetWorldAABB(m_Bounds[handle]);
        record.flags &= ~SceneRendererRecord::kBoundsDirty;
    }
    m_DirtyHandles.clear();
}

bool RendererScene::UpdateStaticRenderers()
{
    if (m_RenderingDepth != 0)
        return false;
    m_StaticSetupPending = false;
    // Removals queued by the last render name handles that are about to move.
    ApplyPendingRemovals();
    UpdateDirtyBounds();
    // Forget the old static part. Empty static slots (renderers removed since) go; the records
    // after them close up in order, each moved renderer told its new handle.
    size_t kept = 0;
    for (size_t handle = 0; handle < m_Records.size(); ++handle)
    {
        SceneRendererRecord& record = m_Records[handle];
        if (record.renderer == nullptr)
            continue;
        record.staticIndex = -1;
        if (kept != handle)
        {
            m_Records[kept] = record;
            m_Bounds[kept] = m_Bounds[handle];
            m_Visibility[kept] = m_Visibility[handle];
            m_Records[kept].renderer->SetSceneHandle(static_cast<int32_t>(kept));
        }
        ++kept;
    }
    m_Records.resize_uninitialized(kept);
    m_Bounds.resize_uninitialized(kept);
    m_Visibility.resize_uninitialized(kept);
    m_StaticCount = 0;
    // A new static part would come from the loaded scenes' occlusion data (their renderers moved
    // to the first handles in its order); this engine loads none, so the part stays empty.
    return true;
}

void RendererScene::MarkVisible(const int32_t* staticVisible, uint32_t staticCount, const int32_t* dynamicVisible,
                                uint32_t dynamicCount)
{
    for (uint32_t i = 0; i < staticCount; ++i)
        m_Visibility[staticVisible[i]] |= kVisibleNow;
    for (uint32_t i = 0; i < dynamicCount; ++i)
        m_Visibility[m_StaticCount + dynamicVisible[i]] |= kVisibleNow;
    // Notifications may not add renderers; removals they cause are queued.
    SetRendering(true);
    for (size_t handle = 0; handle < m_Visibility.size(); ++handle)
        if (m_Visibility[handle] == kVisibleNow && m_Records[handle].renderer != nullptr)
        {
            m_Records[handle].renderer->RendererBecameVisible();
            m_Visibility[handle] |= kNotified;
        }
    SetRendering(false);
}

void RendererScene::NotifyBecameInvisible()
{
    for (size_t handle = 0; handle < m_Visibility.size(); ++handle)
        if (m_Visibility[handle] == kVisibleBefore && m_Records[handle].renderer != nullptr)
            m_Records[handle].renderer->RendererBecameInvisible();
    for (uint8_t& byte : m_Visibility)
        byte = static_cast<uint8_t>((byte & kVisibleNow) << 1);
}

void RendererScene::StorePreviousWorldMatrices()
{
    for (SceneRendererRecord& record : m_Records)
        if (record.renderer != nullptr)
            record.renderer->StorePreviousWorldMatrix();
}

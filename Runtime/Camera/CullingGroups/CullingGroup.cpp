#include "Runtime/Camera/CullingGroups/CullingGroup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/CullingGroups/CullingGroupManager.h"

namespace
{
CullingGroupEventSender s_EventSender = nullptr;

void ReleaseHandle(ScriptingGCHandle& handle)
{
    if (handle == kScriptingNoGCHandle)
        return;
    if (const ScriptingObjectBridge* bridge = GetScriptingObjectBridge())
        bridge->gcHandleFree(handle);
    handle = kScriptingNoGCHandle;
}
} // namespace

void SetCullingGroupEventSender(CullingGroupEventSender sender)
{
    s_EventSender = sender;
}

CullingGroupEventSender GetCullingGroupEventSender()
{
    return s_EventSender;
}

CullingGroup::CullingGroup()
    : m_CurrentStates(kMemCulling), m_PreviousStates(kMemCulling), m_SquaredThresholds(kMemCulling)
{
}

CullingGroup::~CullingGroup()
{
    Destroy();
}

void CullingGroup::Destroy()
{
    SetEnabled(false);
    ReleasePin();
    ReleaseHandle(m_ScriptingObject);
    m_SquaredThresholds.clear_dealloc();
    m_CurrentStates.clear_dealloc();
    m_PreviousStates.clear_dealloc();
    m_Spheres = nullptr;
    m_SphereCount = 0;
    m_SphereCapacity = 0;
}

void CullingGroup::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled())
        return;
    if (enabled)
        RegisterCullingGroup(*this);
    else
        UnregisterCullingGroup(*this);
}

void CullingGroup::ReleasePin()
{
    ReleaseHandle(m_SpherePin);
}

void CullingGroup::SetBoundingSpheres(const CullingGroupSphere* spheres, int32_t count, ScriptingGCHandle pin)
{
    if (pin != m_SpherePin)
        ReleasePin();
    m_SpherePin = pin;
    if (spheres == nullptr || count < 0)
        count = 0;
    m_Spheres = count > 0 ? spheres : nullptr;
    m_SphereCapacity = uint32_t(count);
    m_SphereCount = uint32_t(count);
    m_CurrentStates.resize_initialized(m_SphereCapacity, 0);
    m_PreviousStates.resize_initialized(m_SphereCapacity, 0);
}

void CullingGroup::SetBoundingSphereCount(int32_t count)
{
    m_SphereCount = uint32_t(std::clamp<int64_t>(count, 0, m_SphereCapacity));
}

void CullingGroup::SetBoundingDistances(const float* distances, int32_t count)
{
    if (distances == nullptr || count < 0)
        count = 0;
    count = std::min(count, kMaxDistanceThresholds);
    m_SquaredThresholds.resize_uninitialized(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        // NaN fails the comparison and becomes 0 too.
        const float d = distances[i] > 0.0f ? distances[i] : 0.0f;
        m_SquaredThresholds[size_t(i)] = d * d;
    }
}

void CullingGroup::SetDistanceReferenceTransform(Transform* transform)
{
    m_ReferenceTransform = PPtr<Transform>(transform);
}

Vector3f CullingGroup::GetDistanceReferencePosition() const
{
    if (Transform* transform = m_ReferenceTransform)
        return transform->GetPosition();
    return m_ReferencePoint;
}

void CullingGroup::SetScriptingObjectHandle(ScriptingGCHandle handle)
{
    if (handle != m_ScriptingObject)
        ReleaseHandle(m_ScriptingObject);
    m_ScriptingObject = handle;
}

void CullingGroup::ReportChanges(bool visibleOnly)
{
    dynamic_array<CullingGroupStateChange> events(kMemTempAlloc);
    for (uint32_t i = 0; i < m_SphereCount; ++i)
    {
        const uint8_t current = m_CurrentStates[i];
        const uint8_t previous = m_PreviousStates[i];
        if (current == previous || (visibleOnly && (current & kCullingGroupVisibleBit) == 0))
            continue;
        CullingGroupStateChange change;
        change.index = int32_t(i);
        change.previousState = previous;
        change.currentState = current;
        events.push_back(change);
        m_PreviousStates[i] = current;
    }
    SendEvents(events.data(), int32_t(events.size()));
}

void CullingGroup::ReportVisibleChanges()
{
    ReportChanges(true);
}

void CullingGroup::ReportAllChanges()
{
    ReportChanges(false);
}

void CullingGroup::SendEvents(const CullingGroupStateChange* events, int32_t count)
{
    if (s_EventSender != nullptr)
        s_EventSender(*this, events, count);
}

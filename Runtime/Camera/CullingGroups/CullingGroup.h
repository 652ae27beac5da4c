#pragma once
// CullingGroup: a set of bounding spheres that script code watches. Each camera cull refreshes
// one state byte per sphere (bit 7: visible to the group's target camera; bits 0-6: the distance
// band it lies in) and the group then reports every byte that changed since the last report to
// its script object, in two batches: first the spheres that are visible now, then the rest.
//
//     CullingGroup* group = new CullingGroup();
//     group->SetBoundingSpheres(spheres, count);        // the caller's array, read on every cull
//     group->SetTargetCamera(camera.GetInstanceID());
//     group->SetBoundingDistances(distances, 2);        // bands 0, 1 and 2 (beyond both)
//     group->SetEnabled(true);                          // joins the registry the culling walks
//     ...
//     delete group;                                     // leaves the registry, releases handles
//
// The events reach script code through the sender the engine start-up installs
// (SetCullingGroupEventSender); without one they are built and dropped. Main thread only; the
// culling jobs write the current states between scheduling and reporting.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptingObjectBridge.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

class Transform;

// Centre and radius: the four floats the culling jobs read.
struct CullingGroupSphere
{
    Vector3f position;
    float radius;
};
static_assert(sizeof(CullingGroupSphere) == 16, "the jobs read spheres as four floats");

// One record of an event batch, as script code reads it (8 bytes; the last two are not written).
struct CullingGroupStateChange
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t reserved[2];
};
static_assert(sizeof(CullingGroupStateChange) == 8, "script code reads 8-byte records");

enum : uint8_t
{
    kCullingGroupVisibleBit = 0x80,
    kCullingGroupBandMask = 0x7F,
};

class CullingGroup
{
public:
    // A band index must fit the seven low bits of a state byte.
    static constexpr int32_t kMaxDistanceThresholds = 127;

    CullingGroup();
    // Destroy, then the memory goes.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // Unregisters the group, releases both handles and frees the owned arrays. Running it again
    // finds nothing left to free.
    void Destroy();

    // Registers the group (appended to the registry) or removes it; nothing when it is already so.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_RegistryIndex >= 0; }
    int32_t GetRegistryIndex() const { return m_RegistryIndex; }
    void SetRegistryIndex(int32_t index) { m_RegistryIndex = index; }

    // The camera (instance identifier) whose culling tests visibility and reports; 0 for none.
    void SetTargetCamera(int32_t cameraInstanceID) { m_TargetCameraID = cameraInstanceID; }
    int32_t GetTargetCamera() const { return m_TargetCameraID; }

    // The spheres are the caller's and are read on every cull until replaced; `pin` (released
    // with the group or the next array) keeps a managed array in place. All `count` spheres are
    // watched; the state arrays are resized to it, new entries starting at 0 (invisible, band 0).
    // A negative count or a null array with a count counts as none.
    void SetBoundingSpheres(const CullingGroupSphere* spheres, int32_t count,
                            ScriptingGCHandle pin = kScriptingNoGCHandle);
    // Watches the first `count` spheres of the array (clamped to 0 .. the array's count).
    void SetBoundingSphereCount(int32_t count);
    const CullingGroupSphere* GetBoundingSpheres() const { return m_Spheres; }
    uint32_t GetSphereCount() const { return m_SphereCount; }

    // Distance thresholds in ascending order; a sphere's band is how many of them it lies beyond.
    // Stored squared, as the jobs compare squared distances; negative or NaN ones count as 0.
    // At most kMaxDistanceThresholds are kept.
    void SetBoundingDistances(const float* distances, int32_t count);
    const dynamic_array<float>& GetSquaredThresholds() const { return m_SquaredThresholds; }
    // Where distances are measured from: the transform's position while it resolves, else the point.
    void SetDistanceReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    void SetDistanceReferenceTransform(Transform* transform);
    Vector3f GetDistanceReferencePosition() const;
    // Whether spheres at or beyond the last band may still count as visible (default true). When
    // false, culling clears their visible bit.
    void SetVisibleBeyondLastBand(bool visible) { m_VisibleBeyondLastBand = visible; }
    bool GetVisibleBeyondLastBand() const { return m_VisibleBeyondLastBand; }

    // The script object that receives the events (released with the group); none by default.
    void SetScriptingObjectHandle(ScriptingGCHandle handle);
    ScriptingGCHandle GetScriptingObjectHandle() const { return m_ScriptingObject; }

    uint8_t* GetCurrentStates() { return m_CurrentStates.data(); }
    uint8_t GetCurrentState(uint32_t index) const { return m_CurrentStates[index]; }
    uint8_t GetPreviousState(uint32_t index) const { return m_PreviousStates[index]; }
    // Tests and callers that move spheres by hand set a state directly.
    void SetCurrentState(uint32_t index, uint8_t state) { m_CurrentStates[index] = state; }

    // The two reports after a cull of the target camera, in this order; each sends one batch,
    // possibly empty.
    void ReportVisibleChanges();
    void ReportAllChanges();
    void ReportStateChanges()
    {
        ReportVisibleChanges();
        ReportAllChanges();
    }
    void SendEvents(const CullingGroupStateChange* events, int32_t count);

private:
    void ReportChanges(bool visibleOnly);
    void ReleasePin();

    ScriptingGCHandle m_ScriptingObject = kScriptingNoGCHandle;
    int32_t m_RegistryIndex = -1;
    int32_t m_TargetCameraID = 0;
    const CullingGroupSphere* m_Spheres = nullptr;
    uint32_t m_SphereCount = 0;
    uint32_t m_SphereCapacity = 0;
    dynamic_array<uint8_t> m_CurrentStates;
    dynamic_array<uint8_t> m_PreviousStates;
    ScriptingGCHandle m_SpherePin = kScriptingNoGCHandle;
    dynamic_array<float> m_SquaredThresholds;
    Vector3f m_ReferencePoint = Vector3f(0, 0, 0);
    PPtr<Transform> m_ReferenceTransform;
    bool m_VisibleBeyondLastBand = true;
};

// Delivers one batch to the group's script object (the engine start-up installs the one that
// calls "SendEvents" of QuellinEngine.CullingGroup by name). Null drops the events.
typedef void (*CullingGroupEventSender)(CullingGroup& group, const CullingGroupStateChange* events, int32_t count);
void SetCullingGroupEventSender(CullingGroupEventSender sender);
CullingGroupEventSender GetCullingGroupEventSender();

#pragma once
// QuellinEngine.CullingGroup: the script face of a native culling group. While a camera is
// culled, the engine calls SendEvents by name with the group's changed spheres, and the group
// hands each record to its state callback. Native code creates groups and sets the native
// pointer; this class offers only their disposal.
//
//     group->SetStateCallback(scriptrt::Lambda([](CullingGroupStateEvent e) { ... }));
//     ...
//     group->Dispose();            // frees the native group; a second call frees nothing
//
// A group that reaches its finaliser undisposed logs an error there and is freed.
#include <cstdint>

#include "scriptrt/Delegate.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// One sphere's change: bit 7 of a state is "visible", bits 0-6 the distance band.
struct CullingGroupStateEvent
{
    SCRIPT_STRUCT(CullingGroupStateEvent);
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t reserved[2]; // never written
};

// CullingGroup.SphereStateCallback: one event, no result.
SCRIPT_DELEGATE(SphereStateCallback, "QuellinEngine", void(CullingGroupStateEvent));

class CullingGroup : public System::Object
{
    SCRIPT_CLASS(CullingGroup, System::Object);

public:
    using StateChanged = QuellinEngine::SphereStateCallback;

    // Frees the native group and clears m_Ptr.
    void Dispose();
    // Calls FinalizerFailure when the group was not disposed, then the base finaliser in every case.
    void Finalize() override;

    // Called by the native culling code by name with a temporary array of `count` 8-byte
    // records. A null group raises NullReferenceException; without a callback or with a count
    // of 0 or less nothing is called.
    static void SendEvents(Ref<CullingGroup> group, intptr_t events, int32_t count);

    // Not script members (the script API has no way to create a group or subscribe): what the
    // native code that creates groups, and the tests, read and set.
    void* GetNativePtr() const { return m_Ptr; }
    void SetStateCallback(Ref<SphereStateCallback> callback) { m_StateCallback = callback; }

private:
    void FinalizerFailure();

    // The native group (zero once disposed); set by native code.
    void* m_Ptr;
    // Who hears of changes; null when nobody listens.
    Ref<SphereStateCallback> m_StateCallback;
};
} // namespace QuellinEngine

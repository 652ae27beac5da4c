#pragma once
// Native half of QuellinEngine.CullingGroup: the two internal calls that free a group (Dispose and
// the finaliser's FinalizerFailure), the event sender the engine start-up installs, and the one
// way a native group gets its script object. The script API offers no member that creates a
// group; native code makes one and attaches it:
//
//     CullingGroup* group = new CullingGroup();
//     ScriptingObjectPtr object = ScriptingObjectNewOfClass(cullingGroupClass);
//     AttachCullingGroupToScript(object, group);   // m_Ptr = group; the group hears through object
//
// The group keeps only a weak handle on its object, so an object nobody disposes still reaches
// its finaliser. Main thread only.

#include <cstdint>

#include "Runtime/Scripting/ScriptingApi.h"

class CullingGroup;
struct CullingGroupStateChange;

// Stores the group in the object's native-pointer field and makes the object the group's event
// receiver. A null object or group does nothing.
void AttachCullingGroupToScript(ScriptingObjectPtr object, CullingGroup* group);
// Calls the static "SendEvents" (group object, events, count) of QuellinEngine.CullingGroup; a
// thrown exception is logged and goes no further. Nothing without the runtime, the method or a
// live script object.
void SendCullingGroupEventsToScript(CullingGroup& group, const CullingGroupStateChange* events, int32_t count);

#include "Runtime/Bindings/CullingGroupBindings.h"

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/CullingGroups/CullingGroup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "scriptrt/GC.h"

namespace
{
// Frees the group once: the field is cleared first, so a second Dispose (or the finaliser after
// a Dispose) finds nothing.
void DisposeGroup(ScriptingObjectPtr self)
{
    CullingGroup* group = static_cast<CullingGroup*>(ScriptingObjectGetRecordPtr(self));
    if (group == nullptr)
        return;
    ScriptingObjectSetRecordPtr(self, nullptr);
    delete group;
}

void CullingGroup_Dispose(ScriptingObjectPtr self)
{
    DisposeGroup(self);
}

void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    LogErrorMessage("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This "
                    "will likely result in a crash.");
    DisposeGroup(self);
}
} // namespace

void AttachCullingGroupToScript(ScriptingObjectPtr object, CullingGroup* group)
{
    if (object == nullptr || group == nullptr)
        return;
    ScriptingObjectSetRecordPtr(object, group);
    // Weak: a strong handle from the group would keep the object, and so the group, alive forever.
    group->SetScriptingObjectHandle(scriptrt::GCHandleNewWeak(reinterpret_cast<System::Object*>(object)));
}

void SendCullingGroupEventsToScript(CullingGroup& group, const CullingGroupStateChange* events, int32_t count)
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method = GetCommonScriptingClasses().cullingGroup_SendEvents;
    ScriptingObjectPtr object = ScriptingGCHandleGetTarget(group.GetScriptingObjectHandle());
    if (method == nullptr || object == nullptr)
        return;
    ScriptingCall call(method);
    call.Arguments().AddObject(object);
    call.Arguments().AddIntPtr(const_cast<CullingGroupStateChange*>(events));
    call.Arguments().AddInt(count);
    ScriptingExceptionPtr exception = nullptr; // logged by the call
    call.Invoke(&exception, false);
}

void RegisterCullingGroupInternalCalls()
{
    RegisterInternalCall("QuellinEngine.CullingGroup::Dispose", &CullingGroup_Dispose);
    RegisterInternalCall("QuellinEngine.CullingGroup::FinalizerFailure", &CullingGroup_FinalizerFailure);
}

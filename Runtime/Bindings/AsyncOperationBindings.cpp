// Internal calls of QuellinEngine.AsyncOperation over the handle's counted native operation.
#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    AsyncOperation& operation = GetRecordOrRaise<AsyncOperation>(self);
    // Cleared first, so the handle never reaches a released operation again.
    ScriptingObjectSetRecordPtr(self, nullptr);
    operation.Release();
}

bool AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    return GetRecordOrRaise<AsyncOperation>(self).IsDone();
}

float AsyncOperation_get_progress(ScriptingObjectPtr self)
{
    return GetRecordOrRaise<AsyncOperation>(self).GetProgress();
}

int32_t AsyncOperation_get_priority(ScriptingObjectPtr self)
{
    return GetRecordOrRaise<AsyncOperation>(self).GetPriority();
}

void AsyncOperation_set_priority(ScriptingObjectPtr self, int32_t priority)
{
    AsyncOperation& operation = GetRecordOrRaise<AsyncOperation>(self);
    if (priority < 0)
    {
        LogErrorMessage("Priority can't be set to negative value");
        priority = 0;
    }
    operation.SetPriority(priority);
}

bool AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self)
{
    return GetRecordOrRaise<AsyncOperation>(self).GetAllowSceneActivation();
}

void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, bool allow)
{
    GetRecordOrRaise<AsyncOperation>(self).SetAllowSceneActivation(allow);
}
} // namespace

void RegisterAsyncOperationInternalCalls()
{
    RegisterInternalCall("QuellinEngine.AsyncOperation::InternalDestroy", &AsyncOperation_InternalDestroy);
    RegisterInternalCall("QuellinEngine.AsyncOperation::get_isDone", &AsyncOperation_get_isDone);
    RegisterInternalCall("QuellinEngine.AsyncOperation::get_progress", &AsyncOperation_get_progress);
    RegisterInternalCall("QuellinEngine.AsyncOperation::get_priority", &AsyncOperation_get_priority);
    RegisterInternalCall("QuellinEngine.AsyncOperation::set_priority", &AsyncOperation_set_priority);
    RegisterInternalCall("QuellinEngine.AsyncOperation::get_allowSceneActivation",
                         &AsyncOperation_get_allowSceneActivation);
    RegisterInternalCall("QuellinEngine.AsyncOperation::set_allowSceneActivation",
                         &AsyncOperation_set_allowSceneActivation);
}

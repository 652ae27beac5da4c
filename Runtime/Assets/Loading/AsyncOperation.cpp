#include "Runtime/Assets/Loading/AsyncOperation.h"

#include "Runtime/BaseClasses/Object.h"

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(AsyncOperation* operation, CompletionCallback* callback, Object* owner,
                                           void* userData, CompletionCleanup* cleanup)
{
    if (operation == nullptr)
        return;
    operation->m_Callback = callback;
    operation->m_Cleanup = cleanup;
    operation->m_UserData = userData;
    operation->m_OwnerInstanceID = owner != nullptr ? owner->GetInstanceID() : 0;
}

void AsyncOperation::InvokeCompletionCallback(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    CompletionCallback* callback = operation->m_Callback;
    CompletionCleanup* cleanup = operation->m_Cleanup;
    void* userData = operation->m_UserData;
    const int32_t ownerID = operation->m_OwnerInstanceID;
    // Cleared first: a callback that queues again or releases the operation finds nothing to repeat.
    operation->m_Callback = nullptr;
    operation->m_Cleanup = nullptr;
    operation->m_UserData = nullptr;
    operation->m_OwnerInstanceID = 0;
    if (callback != nullptr)
    {
        // The owner (a behaviour running a coroutine, say) may have been destroyed meanwhile.
        Object* owner = ownerID != 0 ? Object::IDToPointer(ownerID) : nullptr;
        if (ownerID == 0 || owner != nullptr)
            callback(owner, userData);
    }
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CancelCompletionCallback(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    CompletionCleanup* cleanup = operation->m_Cleanup;
    void* userData = operation->m_UserData;
    operation->m_Callback = nullptr;
    operation->m_Cleanup = nullptr;
    operation->m_UserData = nullptr;
    operation->m_OwnerInstanceID = 0;
    if (cleanup != nullptr)
        cleanup(userData);
}

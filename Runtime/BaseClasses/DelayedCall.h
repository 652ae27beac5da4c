#pragma once
// DelayedCall: one callback for an object, kept by an asynchronous operation and run at most
// once when the operation completes (Invoke) or dropped with only its clean-up (Cleanup).
//
//     DelayedCall done(&OnLoaded, target, request, &ReleaseRequest);
//     ...
//     done.Invoke();      // OnLoaded(target, request) if target still exists, then the clean-up

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/PPtr.h"

class DelayedCall
{
public:
    DelayedCall() = default;
    DelayedCall(DelayedCallManager::DelayedCallFunction* callback, Object* object, void* userData,
                DelayedCallManager::CleanupFunction* cleanup);

    // Resolves the object (loading it if needed) and calls the callback when it exists; the
    // clean-up runs in either case. Later calls do nothing.
    void Invoke();
    // Runs only the clean-up, unless the record already ran.
    void Cleanup();

    bool IsPending() const { return m_Callback != nullptr; }

private:
    DelayedCallManager::DelayedCallFunction* m_Callback = nullptr;
    DelayedCallManager::CleanupFunction* m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    PPtr<Object> m_Object;
};

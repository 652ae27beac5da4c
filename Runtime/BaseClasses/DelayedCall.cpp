#include "Runtime/BaseClasses/DelayedCall.h"

DelayedCall::DelayedCall(DelayedCallManager::DelayedCallFunction* callback, Object* object, void* userData,
                         DelayedCallManager::CleanupFunction* cleanup)
    : m_Callback(callback), m_Cleanup(cleanup), m_UserData(userData), m_Object(object)
{
}

void DelayedCall::Invoke()
{
    if (m_Callback == nullptr)
        return;
    // Cleared first so that a callback which re-enters cannot run the record twice.
    DelayedCallManager::DelayedCallFunction* callback = m_Callback;
    m_Callback = nullptr;
    if (Object* object = m_Object.Resolve())
        callback(object, m_UserData);
    if (m_Cleanup != nullptr)
        m_Cleanup(m_UserData);
}

void DelayedCall::Cleanup()
{
    if (m_Callback == nullptr)
        return;
    m_Callback = nullptr;
    if (m_Cleanup != nullptr)
        m_Cleanup(m_UserData);
}

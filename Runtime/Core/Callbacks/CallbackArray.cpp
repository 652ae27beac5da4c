#include "Runtime/Core/Callbacks/CallbackArray.h"

#include "Runtime/Core/Logging/LogAssert.h"

void CallbackArrayBase::Clear()
{
    for (uint32_t i = 0; i < m_Count; ++i)
        m_Entries[i] = Entry();
    m_Count = 0;
}

bool CallbackArrayBase::RegisterEntry(GenericFunction function, void* userData, bool hasUserData)
{
    if (m_Count >= kMaxCallback)
    {
        LogMessage("Callback registration failed. Increase kMaxCallback.", 0, "", 0, kLogModeError, 0);
        return false;
    }
    // A null entry would crash the next Invoke.
    if (function == nullptr)
    {
        LogMessage("Callback registration failed. The callback function is null.", 0, "", 0, kLogModeError, 0);
        return false;
    }
    Entry& entry = m_Entries[m_Count];
    entry.function = function;
    entry.userData = hasUserData ? userData : nullptr;
    entry.hasUserData = hasUserData ? 1 : 0;
    ++m_Count;
    return true;
}

void CallbackArrayBase::UnregisterEntry(GenericFunction function, void* userData)
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.function != function || (entry.hasUserData && entry.userData != userData))
            continue;
        for (uint32_t j = i + 1; j < m_Count; ++j)
            m_Entries[j - 1] = m_Entries[j];
        --m_Count;
        m_Entries[m_Count] = Entry();
        return;
    }
}

bool CallbackArrayBase::ContainsEntry(GenericFunction function, void* userData) const
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.function == function && (!entry.hasUserData || entry.userData == userData))
            return true;
    }
    return false;
}

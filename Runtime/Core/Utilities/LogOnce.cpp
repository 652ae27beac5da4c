#include "Runtime/Core/Utilities/LogOnce.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/LabeledString.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <set>
#include <string_view>

namespace
{
struct LogOnceKey
{
    LabeledString message;
    int32_t mode;
    int32_t instanceID;
};

// By instance identifier, then mode, then text (byte-wise, a prefix first).
struct LogOnceKeyLess
{
    bool operator()(const LogOnceKey& a, const LogOnceKey& b) const
    {
        if (a.instanceID != b.instanceID)
            return a.instanceID < b.instanceID;
        if (a.mode != b.mode)
            return a.mode < b.mode;
        return std::string_view(a.message.data(), a.message.size()) <
               std::string_view(b.message.data(), b.message.size());
    }
};

typedef std::set<LogOnceKey, LogOnceKeyLess> LogOnceSet;

StaticObjectHolder<LogOnceSet> s_LogMessages(kMemUtility, "LogMessages", "", 1, 0);

// Logging may come from any thread.
Mutex& GetLogOnceMutex()
{
    static Mutex s_Mutex;
    return s_Mutex;
}
}

void LogStringOnce(const char* message, uint32_t mode, int32_t instanceID)
{
    if (!message)
        message = "";
    {
        MutexLockGuard guard(GetLogOnceMutex());
        if (LogOnceSet* set = s_LogMessages.Get())
        {
            LogOnceKey key{LabeledString(message, kMemUtility), static_cast<int32_t>(mode), instanceID};
            if (!set->insert(std::move(key)).second)
                return;
        }
    }
    LogMessage(message, 0, "", 0, mode, instanceID);
}

void ClearLogOnceSet()
{
    MutexLockGuard guard(GetLogOnceMutex());
    if (LogOnceSet* set = s_LogMessages.Get())
        set->clear();
}

StaticInitCleanupRegistry::Entry& GetLogOnceSetEntry()
{
    return s_LogMessages;
}

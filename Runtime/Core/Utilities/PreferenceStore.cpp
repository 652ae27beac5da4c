#include "Runtime/Core/Utilities/PreferenceStore.h"

#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstring>
#include <map>
#include <string>

namespace
{
class MemoryPreferenceStore : public IPreferenceStore
{
public:
    EngineString GetString(const char* key, const char* defaultValue) override
    {
        MutexLockGuard guard(m_Mutex);
        auto found = m_Values.find(key ? key : "");
        return found != m_Values.end() ? EngineString(found->second) : EngineString(defaultValue ? defaultValue : "");
    }

    void SetString(const char* key, const char* value) override
    {
        MutexLockGuard guard(m_Mutex);
        m_Values[key ? key : ""] = value ? value : "";
    }

private:
    Mutex m_Mutex;
    std::map<std::string, std::string> m_Values;
};

MemoryPreferenceStore& GetMemoryStore()
{
    static MemoryPreferenceStore s_Store;
    return s_Store;
}

std::atomic<IPreferenceStore*> s_Store{nullptr};
}

void SetPreferenceStore(IPreferenceStore* store)
{
    s_Store.store(store, std::memory_order_release);
}

IPreferenceStore& GetPreferenceStore()
{
    IPreferenceStore* store = s_Store.load(std::memory_order_acquire);
    return store ? *store : GetMemoryStore();
}

bool GetPreferenceBool(const char* key, bool defaultValue)
{
    const EngineString value = GetPreferenceStore().GetString(key, "");
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetPreferenceBool(const char* key, bool value)
{
    GetPreferenceStore().SetString(key, value ? "yes" : "no");
}

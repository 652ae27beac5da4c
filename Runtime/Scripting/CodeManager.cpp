#include "Runtime/Scripting/CodeManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogEntry.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(CodeManager, 116, "")

template<class TransferFunction>
void CodeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Reference remapping visits the script references only.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Scripts, "m_Scripts");
    }
    else
    {
        transfer.Transfer(m_Scripts, "m_Scripts");
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    }
}

void CodeManager::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    // The global-manager loader stores a manager in its slot only after its load and awake, but
    // every class lookup below goes through the scripting manager's slot: a manager loaded into
    // an empty slot takes it now, or it would resolve nothing of its own assemblies.
    if (!IsManagerPresent(ManagerContext::kCodeManager))
        SetManagerPtrInContext(ManagerContext::kCodeManager, this);
    LoadAssemblies();

    ScriptingCall catcher = ScriptingCall::ScriptingCallByNames("QuellinEngine.dll", "QuellinEngine",
                                                                "UnhandledExceptionHandler", "RegisterUECatcher");
    if (catcher.GetMethod() != nullptr)
    {
        ScriptingExceptionPtr exception = nullptr;
        catcher.Invoke(&exception, false);
    }

    // Builders first, so the common record is built against the loaded assemblies.
    InvokeScriptingCacheCallbacks();
    GetCommonScriptingClasses();
    FillCoreClasses();
    RebuildNativeTypeTables();
    SetStackTraceProvider(&LogEntryStackTraceHandler);
}

CodeManager::~CodeManager()
{
    // Scripts and behaviours may still hold caches: only the manager's own references go.
    std::map<ScriptingClassPtr, CodeScriptCache*> caches;
    {
        MutexLockGuard guard(m_ScriptCacheLock);
        caches.swap(m_ScriptCaches);
    }
    for (auto& entry : caches)
        entry.second->Release();
}

void CodeManager::AddScript(int32_t instanceID)
{
    if (instanceID != 0)
        m_Scripts.insert(PPtr<CodeScript>(instanceID));
}

CodeScriptCache* CodeManager::FindScriptCache(ScriptingClassPtr klass)
{
    MutexLockGuard guard(m_ScriptCacheLock);
    auto found = m_ScriptCaches.find(klass);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

CodeScriptCache* CodeManager::RetainScriptCache(ScriptingClassPtr klass, int32_t executionOrder)
{
    MutexLockGuard guard(m_ScriptCacheLock);
    auto found = m_ScriptCaches.find(klass);
    if (found == m_ScriptCaches.end() || found->second == nullptr)
        return nullptr;
    CodeScriptCache* cache = found->second;
    if (executionOrder != 0)
        cache->SetExecutionOrder(executionOrder);
    cache->AddReference();
    return cache;
}

CodeScriptCache* CodeManager::AdoptScriptCache(CodeScriptCache* built)
{
    if (built == nullptr || built->GetClassKey() == nullptr)
        return built;
    CodeScriptCache* registered = nullptr;
    {
        MutexLockGuard guard(m_ScriptCacheLock);
        CodeScriptCache*& entry = m_ScriptCaches[built->GetClassKey()];
        if (entry == nullptr)
        {
            entry = built;
            built->AddReference(); // the manager's own
            return built;
        }
        registered = entry;
        registered->AddReference();
    }
    built->Release();
    return registered;
}

void CodeManager::RegisterScriptCache(CodeScriptCache* cache)
{
    if (cache == nullptr || cache->GetClassKey() == nullptr)
        return;
    MutexLockGuard guard(m_ScriptCacheLock);
    CodeScriptCache*& entry = m_ScriptCaches[cache->GetClassKey()];
    if (entry != nullptr)
        return;
    entry = cache;
    cache->AddReference(); // the manager's own
}

void CodeManager::ReleaseScriptCacheIfUnused(ScriptingClassPtr klass, const CodeScriptCache* cache)
{
    CodeScriptCache* unused = nullptr;
    {
        MutexLockGuard guard(m_ScriptCacheLock);
        auto found = m_ScriptCaches.find(klass);
        if (found == m_ScriptCaches.end() || found->second != cache || found->second->GetRefCount() != 1)
            return;
        unused = found->second;
        m_ScriptCaches.erase(found);
    }
    unused->Release();
}

size_t CodeManager::GetScriptCacheCount()
{
    MutexLockGuard guard(m_ScriptCacheLock);
    return m_ScriptCaches.size();
}

CodeManager* GetCodeManager()
{
    Object* manager = GetGlobalManager(ManagerContext::kCodeManager);
    return manager != nullptr && manager->IsDerivedFrom<CodeManager>() ? static_cast<CodeManager*>(manager) : nullptr;
}

IMPLEMENT_OBJECT_SERIALIZE(CodeManager)

#pragma once
// CodeManager: the scripting manager as the global manager of slot 5 (class 116). Its data
// names the scripts of the build and the script assemblies; after load it opens the assemblies,
// registers the engine's exception catcher, fills the common scripting classes and the core
// classes, builds the native-type tables and installs the script stack-trace provider.
//
// It also keeps one CodeScriptCache per script class in use (holding one reference to each) and
// the sorted list of the scripts registered with it:
//
//     CodeManager* manager = GetCodeManager();
//     if (CodeScriptCache* cache = manager->FindScriptCache(klass)) ...   // no reference taken
//     manager->AddScript(script->GetInstanceID());

#include <cstdint>
#include <map>
#include <set>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Scripting/ScriptingManager.h"

class CodeScript;
class CodeScriptCache;

// Orders script references by instance identifier.
struct ScriptReferenceLess
{
    bool operator()(const PPtr<CodeScript>& a, const PPtr<CodeScript>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};
typedef std::set<PPtr<CodeScript>, ScriptReferenceLess> ScriptReferenceSet;

class CodeManager : public ScriptingManager
{
    QUELLIN_OBJECT_CLASS(CodeManager, GlobalGameManager)
    // Version 2: "m_Scripts" (set of "PPtr<CodeScript>"), then "m_AssemblyNames" (vector of string).
    DECLARE_OBJECT_SERIALIZE()
public:
    CodeManager(MemLabelIdentifier label, ObjectCreationMode mode) : ScriptingManager(label, mode) {}
    ~CodeManager() override;

    void AwakeAfterLoad(int32_t mode) override;

    // The scripts, sorted by instance identifier, without duplicates.
    const ScriptReferenceSet& GetScripts() const { return m_Scripts; }
    void AddScript(int32_t instanceID);

    // ---- Script caches (thread-safe) ----
    // The class's cache, or null; no reference is taken.
    CodeScriptCache* FindScriptCache(ScriptingClassPtr klass);
    // The class's cache with a new reference for the caller (execution order replaced when not 0);
    // null when the class has none.
    CodeScriptCache* RetainScriptCache(ScriptingClassPtr klass, int32_t executionOrder);
    // Registers a freshly built cache (the caller keeps its reference; the manager takes its own).
    // When another cache of the class was registered meanwhile, the built one is released and
    // the registered one returned with a reference for the caller.
    CodeScriptCache* AdoptScriptCache(CodeScriptCache* built);
    // Registers the cache under its class when the class has no cache yet (takes a reference).
    void RegisterScriptCache(CodeScriptCache* cache);
    // When the class's entry is this cache and only the manager's reference is left, the entry is
    // removed and that reference released (which frees the cache). The cache is not touched unless
    // it is the entry, so a cache another thread has freed meanwhile is safe to name.
    void ReleaseScriptCacheIfUnused(ScriptingClassPtr klass, const CodeScriptCache* cache);
    size_t GetScriptCacheCount();

private:
    ScriptReferenceSet m_Scripts;
    std::map<ScriptingClassPtr, CodeScriptCache*> m_ScriptCaches;
    Mutex m_ScriptCacheLock;
};

// The manager of global manager slot 5 when it is a CodeManager, else null.
CodeManager* GetCodeManager();

void RegisterClass_CodeManager();

#pragma once
// CodeScriptCache: what the engine resolves once per script class and shares between every
// script asset and script behaviour of that class: the script type (behaviour, scriptable object
// or why the class cannot be used), the engine callbacks and messages the class implements, its
// execution order and, once an instance's fields are transferred, its field command lists.
//
//     CodeScriptCache* cache = GetOrBuildScriptCache(klass, 0, script);   // holds one reference
//     if (IsValidScriptType(cache->GetScriptType()))
//         if (ScriptingMethodPtr update = cache->GetMethod(kSlotUpdate).method) ...
//     cache->Release();
//
// The scripting manager (CodeManager) keeps the caches by class and holds one reference of its
// own to each; releasing the last outside reference removes the manager's entry and frees the
// cache. Reference counts are atomic; builds run on the main thread or a loading thread.
//
// Method table: slots 0-28 are the fixed callbacks of ScriptCallbackMethodTable.h; slot 29 + k is
// the engine message numbered k by the message handler. An empty entry has a null method.
//
// Field command lists: the field-serialization module builds a ScriptCommandListCache on the
// first field transfer of an instance of the class and publishes it with one compare-and-swap:
//
//     ScriptCommandListCache* lists = cache->GetCommandListCache();
//     if (lists == nullptr)
//     {
//         ScriptCommandListCache* built = BuildLists(...);      // no lock held
//         if (!cache->PublishCommandListCache(built))           // another thread was first
//             DestroyLists(built);
//         lists = cache->GetCommandListCache();
//     }
//
// That module also installs the destroyer (SetCommandListCacheDestroyer) that the final release
// calls on a published pointer.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Scripting/ScriptCallbackMethodTable.h"
#include "Runtime/Scripting/ScriptingApi.h"

class CodeScript;
class Object;
struct ScriptCommandListCache;

// What a script class can be used as; negative values say why it cannot.
enum ScriptType : int32_t
{
    kScriptTypeBehaviour = 0,             // derives from QuellinEngine.CodeBehaviour
    kScriptTypeScriptableObject = 1,      // derives from QuellinEngine.ScriptableObject
    kScriptTypeOtherScriptableObject = 2, // treated like 1 by the life cycle
    kScriptTypeNotInitialized = -1,
    kScriptTypeNotDerived = -2,    // derives from neither base
    kScriptTypeClassNotFound = -3, // a script names a class that does not exist
    kScriptTypeAbstract = -4,
    kScriptTypeInterface = -5,
    kScriptTypeGeneric = -6, // a generic definition or a constructed generic class
    kScriptTypeMissing = -7, // no class at all (missing script)
};

inline bool IsValidScriptType(int32_t type)
{
    return type >= kScriptTypeBehaviour && type <= kScriptTypeOtherScriptableObject;
}

// One method-table entry: the method (null when empty) and its flag.
struct ScriptMethodEntry
{
    enum : uint8_t
    {
        kReturnsEnumerator = 1, // the method is a coroutine (returns System.Collections.IEnumerator)
    };
    ScriptingMethodPtr method = nullptr;
    uint8_t flag = 0;

    bool IsEmpty() const { return method == nullptr; }
};

class CodeScriptCache
{
public:
    static constexpr int32_t kFirstMessageSlot = kScriptCallbackSlotCount; // 29

    // A new cache (reference count 1, not registered with the manager). `context` is the object
    // errors about the class's methods are logged against (may be null). Execution order 0 asks
    // the class's [DefaultExecutionOrder].
    static CodeScriptCache* Build(ScriptingClassPtr klass, Object* context, int32_t executionOrder);
    // A cache without class of type -3, for a script whose class name names no class.
    static CodeScriptCache* BuildClassNotFound(int32_t executionOrder);

    // +1, then registration with the scripting manager when the class has no cache there yet.
    void Retain();
    // -1; frees the cache at 0, and lets the manager drop its entry once only its own reference
    // is left.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    ScriptingClassPtr GetClass() const { return m_Class; }
    ScriptingClassPtr GetClassKey() const { return m_ClassKey; }
    int32_t GetScriptType() const { return m_ScriptType; }
    bool IsStateMachineBehaviour() const { return m_IsStateMachineBehaviour != 0; }
    bool IsSharedBetweenAnimators() const { return m_IsSharedBetweenAnimators != 0; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder.load(std::memory_order_relaxed); }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder.store(order, std::memory_order_relaxed); }

    // Empty for a slot outside the table (the table is empty for unusable classes).
    const ScriptMethodEntry& GetMethod(int32_t slot) const;
    const dynamic_array<ScriptMethodEntry>& GetMethods() const { return m_Methods; }
    // The entry of the engine message with that message identifier.
    const ScriptMethodEntry& GetMessageMethod(int32_t messageID) const
    {
        return GetMethod(kFirstMessageSlot + messageID);
    }

    ScriptCommandListCache* GetCommandListCache() const { return m_CommandListCache.load(std::memory_order_acquire); }
    // True when `lists` became the cache's; false when one was published before (keep that one).
    bool PublishCommandListCache(ScriptCommandListCache* lists);
    static void SetCommandListCacheDestroyer(void (*destroyer)(ScriptCommandListCache* lists));

    // The global method cache (ScriptMethodCache): a method of the class or a base by name.
    static ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name);
    // The first identifier that resolves (loading when needed) to a script whose class name is
    // `className`; unresolved identifiers are skipped; null when none.
    static CodeScript* FindByClassName(const int32_t* instanceIDs, size_t count, const char* className);

private:
    friend class CodeManager;
    CodeScriptCache(ScriptingClassPtr klass, int32_t executionOrder);
    void AddReference() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    ~CodeScriptCache();
    void Initialize(Object* context);
    void ResolveMethods(Object* context);

    std::atomic<int32_t> m_RefCount;
    ScriptingClassPtr m_Class;
    dynamic_array<ScriptMethodEntry> m_Methods;
    int32_t m_ScriptType;
    ScriptingClassPtr m_ClassKey; // the manager's key
    uint8_t m_IsStateMachineBehaviour;
    uint8_t m_IsSharedBetweenAnimators;
    std::atomic<int32_t> m_ExecutionOrder;
    std::atomic<ScriptCommandListCache*> m_CommandListCache;
};

// The manager's cache of the class, with a new reference (its execution order replaced when the
// given one is not 0); else a new cache, registered with the manager. A null class gives a new
// cache of type -7 every time.
CodeScriptCache* GetOrBuildScriptCache(ScriptingClassPtr klass, int32_t executionOrder, Object* context);

// The first identifier that resolves (loading when needed) to a script whose cached class is
// `klass`; unresolved identifiers are skipped; null when none.
CodeScript* FindObjectWithScriptClass(const int32_t* instanceIDs, size_t count, ScriptingClassPtr klass);

// Why a class of that script type cannot be used ("The class named 'Hull' is abstract. ...");
// an empty class name reads "Unknown"; empty for valid types.
EngineString GetScriptTypeErrorMessage(int32_t scriptType, const char* className);

// Receives every instance method carrying [QuellinEngine.RPC] when a cache is built (the legacy
// network view registers its remote calls). One hook; null removes it.
typedef void (*ScriptingCallbackHook)(const char* methodName, const ScriptMethodEntry& method);
void SetScriptingCallbackHook(ScriptingCallbackHook hook);

// Script-field reading's object lookup. Without transfer flag 0x800000: the script object of the
// identifier (loading when needed). With it (reads of the persistent manager): 0 gives null, an
// object of the identifier map gives its wrapper, else the object is had through the persistent
// manager's locked load; null when none.
ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID, uint32_t transferFlags);

// The script behaviour class tells which cache a behaviour holds (null: none); the awake order
// of behaviours after loading asks it. Null removes it.
typedef CodeScriptCache* (*BehaviourScriptCacheGetter)(Object* behaviour);
void SetBehaviourScriptCacheGetter(BehaviourScriptCacheGetter getter);
CodeScriptCache* GetBehaviourScriptCache(Object* behaviour);

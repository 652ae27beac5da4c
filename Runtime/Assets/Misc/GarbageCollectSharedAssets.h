#pragma once
// Unused-asset collection: a mark-and-sweep pass over every registered object that deletes what
// nothing alive refers to. Roots are the scenes' components, the global managers, objects with
// hide flag 32 (kept whatever refers to them), what the collection-roots callbacks mark and,
// when asked, every engine object that script code can still reach. Deletion goes through the
// batch-deletion thread (BatchDelete.h), so destructors run off the main thread.
//
//     CollectUnusedAssets(true);          // main thread; prints what it unloaded and the timings
//
//     void MarkMine(GenericSlowGarbageCollector& collector) { collector.MarkInstanceID(s_KeptID); }
//     GetGlobalCallbacks().collectUnusedAssetRoots.Register(&MarkMine);
//
// The script side is reached through UnusedAssetScriptingHooks, which the engine start-up installs
// when the script runtime runs; without them script references are not followed. While script
// references are followed the script runtime's other threads are stopped, from before the
// collection-roots callbacks run until marking ends: the callbacks must not run script code or
// allocate managed memory. Main thread only.

#include <cstdint>

#include "Runtime/Serialize/GenerateIDFunctor.h"

class Object;
struct UnusedAssetCollection;

// Hands the collector a batch of native objects that script code reaches. Pointers that are not
// registered engine objects are ignored.
typedef void UnusedAssetReport(Object* const* natives, uint32_t count, void* userData);

struct UnusedAssetScriptingHooks
{
    // Starts the script runtime's reachability pass over managed engine objects, with room for
    // `capacity` results per batch; null when no pass can run (nothing is then followed).
    void* (*begin)(uint32_t capacity, UnusedAssetReport* report, void* userData);
    // A script behaviour's managed instance and what it keeps, as a further root. Returns the
    // instance identifier of the behaviour's script object (0: none).
    int32_t (*walkBehaviour)(void* pass, Object* behaviour);
    void (*fromStatics)(void* pass);
    void (*end)(void* pass);
    // The behaviour's script unload callbacks (disable, destroy), before it is deleted.
    void (*runUnloadCallbacks)(Object* behaviour);
};
// Null removes them. The table must outlive its installation.
void SetUnusedAssetScriptingHooks(const UnusedAssetScriptingHooks* hooks);
const UnusedAssetScriptingHooks* GetUnusedAssetScriptingHooks();

// What a collection pass marks with: each reference handed to it (by the reference-visiting
// transfer or by a collection-roots callback) is marked and later visited.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(UnusedAssetCollection& collection);
    ~GenericSlowGarbageCollector() override;

    // Marks the identifier and answers it unchanged.
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override;
    // Unknown identifiers, 0 and objects already decided are ignored.
    void MarkInstanceID(int32_t instanceID);

    UnusedAssetCollection& GetCollection() { return m_Collection; }

private:
    UnusedAssetCollection& m_Collection;
};

// The whole pass (followScriptReferences: also keep what script code reaches).
void CollectUnusedAssets(bool followScriptReferences);

// Marks every listed scene's four per-scene managers; registered on the collection-roots
// callbacks by the engine start-up.
void MarkSceneManagersForCollection(GenericSlowGarbageCollector& collector);

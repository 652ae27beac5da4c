#pragma once
// Command lists of script classes: which fields of a script class are stored, turned into one
// flat list of commands per transfer kind, built once per class and kept beside the class's
// script cache.
//
//     // Inside a script behaviour's transfer, after its native fields:
//     TransferScriptInstance(transfer, instance, klass, scriptCache);   // scriptCache may be null
//
//     // A module with transfers of its own adds lists under its keys to every cache built later:
//     RegisterScriptCommandListBuilder(&BuildMyLists);
//
// A cache is built at the first transfer of an instance of its class, without a lock, and
// published with one compare-and-swap of the script cache's pointer; a thread that loses frees
// its own build. It lives as long as the script cache and is never rebuilt.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"

class CodeScriptCache;
class BinaryWriteTransfer;
template<bool kSwap>
class BinaryReadTransfer;
class TypeTreeBuildTransfer;
class TypeTreeReadTransfer;
class ReferenceRemapTransfer;

// The commands of one class for one key, and whether this list (or the list it was built
// beside) already reported the serialization depth limit.
struct ScriptFieldCommandList
{
    dynamic_array<ScriptFieldCommand> commands{kMemDynamicArray};
    uint8_t depthWarningReported = 0;
};

// Every list of one script class.
struct ScriptCommandListCache
{
    static constexpr uint32_t kSlotCount = 9;
    struct Slot
    {
        ScriptTransferKey key;
        ScriptFieldCommandList list;
    };
    uint32_t count = 0;
    Slot slots[kSlotCount];
};

// ---- Entries, one per transfer kind ----
// Runs the kind's list over `instance` (a managed object of `klass`). `scriptCache` null: the
// list is built for this call only.
void TransferScriptInstance(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache);
void TransferScriptInstance(BinaryReadTransfer<false>& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache);
void TransferScriptInstance(BinaryReadTransfer<true>& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache);
void TransferScriptInstance(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache);
void TransferScriptInstance(TypeTreeReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache);
void TransferScriptInstance(ReferenceRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            CodeScriptCache* scriptCache);

// ---- Caches ----
// The list for `key`, building and publishing the class's cache when it has none yet; null when
// `scriptCache` is null or no slot has the key. `depthWarningReported` is the depth-warning byte
// handed to a build.
const ScriptFieldCommandList* GetScriptCommandList(CodeScriptCache* scriptCache, ScriptTransferKey key,
                                                   uint8_t depthWarningReported);
// A new cache holding the built-in lists (binary read, binary write, type-tree build, reference
// remap, type-tree read) and those of every registered extra builder.
ScriptCommandListCache* BuildScriptCommandLists(ScriptingClassPtr klass, uint8_t depthWarningReported);
// The list of the first slot whose key matches both bytes; null when none.
const ScriptFieldCommandList* FindScriptCommandList(const ScriptCommandListCache* cache, ScriptTransferKey key);
void DestroyScriptCommandListCache(ScriptCommandListCache* cache);
// Builds the list of `key` for `klass` into a fresh list (kinds 1-3 and 5-7).
void BuildScriptCommandList(ScriptingClassPtr klass, ScriptTransferKey key, ScriptFieldCommandList& list);
// Appends a slot to a cache being built; false (nothing added) when the cache is full.
bool AddScriptCommandListSlot(ScriptCommandListCache& cache, ScriptTransferKey key, ScriptFieldCommandList&& list);

// Installs DestroyScriptCommandListCache as the script caches' destroyer of their lists (done by
// the first build; exposed for start-up code that wants it early).
void InstallScriptCommandListCacheDestroyer();

// ---- Extra builders ----
// Called with (script class, cache being built, depth-warning byte); appends its own slots. A
// cache has room for 9 slots: the built-in lists take 5, so extra builders add at most 4 in all.
typedef void (*ScriptCommandListBuilder)(ScriptingClassPtr klass, ScriptCommandListCache& cache,
                                         uint8_t depthWarningReported);
// True when the builder was added (false: already registered).
bool RegisterScriptCommandListBuilder(ScriptCommandListBuilder builder);
// True when it was registered.
bool UnregisterScriptCommandListBuilder(ScriptCommandListBuilder builder);

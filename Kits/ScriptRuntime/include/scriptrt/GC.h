#pragma once
// The collector (Boehm GC). This is the only header that includes <gc/gc.h>; thread
// registration is explicit (GC_NO_THREAD_REDIRECTS), never a side effect of includes.
//
//   uint32_t h = scriptrt::GCHandleNew(obj);       // strong, pinned; 0xFFFFFFFF for a null object
//   System::Object* o = scriptrt::GCHandleGetTarget(h);
//   scriptrt::GCHandleFree(h);                      // 0xFFFFFFFF is ignored
//   scriptrt::vector<Ref<Unit>> units;              // a container the collector scans
//   scriptrt::GCCollect(); scriptrt::RunPendingFinalizers();   // main thread
//
// Managed references must never live in std:: containers, std::function or malloc memory: the
// collector does not see them. Use these containers, managed objects, statics or the stack.
// SCRIPTRT_GC_STRESS=N in the environment collects every N allocations (finds missing roots).
#ifndef GC_THREADS
#define GC_THREADS
#endif
#ifndef GC_NO_THREAD_REDIRECTS
#define GC_NO_THREAD_REDIRECTS
#endif
#include <gc/gc.h>
#include <gc/gc_allocator.h>

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

namespace System
{
class Object;
}

namespace scriptrt
{

constexpr uint32_t kNoGCHandle = 0xFFFFFFFFu;

// Containers whose storage the collector scans (uncollectable, freed by the container).
template<class T>
using vector = std::vector<T, traceable_allocator<T>>;
template<class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
using unordered_map = std::unordered_map<K, V, Hash, Eq, traceable_allocator<std::pair<const K, V>>>;
template<class K, class V, class Less = std::less<K>>
using map = std::map<K, V, Less, traceable_allocator<std::pair<const K, V>>>;

// ---- Handles ----
uint32_t GCHandleNew(System::Object* object); // strong and pinned
uint32_t GCHandleNewWeak(System::Object* object, bool trackResurrection = false);
void GCHandleFree(uint32_t handle);
System::Object* GCHandleGetTarget(uint32_t handle);
// The targets of `count` handles, each handle then freed, under one lock: for queues that hand
// many held objects over at once. A kNoGCHandle entry gives null; an unknown one gives null and
// logs as GCHandleFree does. The caller keeps the targets where the collector sees them.
void GCHandleTakeTargets(const uint32_t* handles, size_t count, System::Object** outTargets);
bool GCHandleIsWeak(uint32_t handle);
uint32_t GCHandleCount(); // live handles (tests, leaks)

// ---- Collection and finalisers ----
void GCCollect(); // a full collection
int64_t GCCollectionCount();
size_t GCHeapSize();
// Runs the finalisers of objects found unreachable (main thread, once per frame and after a
// collection). Returns how many ran. After Shutdown they are dropped instead.
int RunPendingFinalizers();
bool HasPendingFinalizers();
// The stress interval (0: off); set from SCRIPTRT_GC_STRESS at start-up.
void SetGCStressInterval(uint32_t everyAllocations);
uint32_t GCStressInterval();

// ---- Start-up settings ----
// Read from the environment by Initialize. Each is a whole decimal number; unset or empty keeps
// the default, any other text outside the range logs one warning and keeps the default.
//   SCRIPTRT_GC_INITIAL_HEAP_MB  0 to 1048576, default 48: heap reserved at start (0: the collector's own)
//   SCRIPTRT_GC_STRESS           0 to 4294967295, default 0: collect every N allocations (0: off)
struct GCEnvironmentSettings
{
    size_t initialHeapMB = 48;
    uint32_t stressInterval = 0;
};
GCEnvironmentSettings ReadGCEnvironmentSettings();

// ---- Raw allocation ----
void* AllocScanned(size_t bytes);       // cleared, scanned
void* AllocAtomic(size_t bytes);        // not cleared, not scanned (strings, pointer-free arrays)
void* AllocUncollectable(size_t bytes); // cleared, scanned, a root until FreeUncollectable
void FreeUncollectable(void* memory);

} // namespace scriptrt

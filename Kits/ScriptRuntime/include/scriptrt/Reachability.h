#pragma once
// The reachability walk: which managed objects of a class can script code still reach from given
// roots and from the program's statics. The engine's unused-asset pass asks it which engine
// objects scripts keep alive.
//
//   ReachabilityWalk* walk = ReachabilityBegin(QuellinEngine::Object::Class(), 4096, &Found, state,
//                                              &BeforeStop, &AfterStart);      // the world stops
//   ReachabilityFromRoot(walk, behaviourInstance);   // what one object keeps (reported in batches)
//   ReachabilityFromStatics(walk);                   // what the statics keep
//   ReachabilityEnd(walk);                           // the world starts again
//
// The walk is conservative, over the collector's heap: every word of a scanned object that points
// into a collected object makes that object reachable. Pointer-free objects (strings, plain arrays)
// are not scanned. Memory the runtime keeps for native code (GC handles, the intern table, other
// uncollectable blocks) is never followed: an object held only by a handle is not reachable.
// Statics are the writable data segments of the main program. Being conservative, a walk can keep
// an object alive that nothing really refers to, never the reverse.
//
// Between Begin and End every other attached thread is stopped: the caller must not allocate
// managed memory, take a lock another attached thread may hold, or call back into the runtime
// beyond these functions. Each object is reported at most once per walk. One walk at a time, on
// the main thread; the walk's memory is kept for the next one.

#include <cstdint>

namespace System
{
class Object;
}

namespace scriptrt
{
struct ClassInfo;
struct ReachabilityWalk;

// A batch of found objects (at most the capacity given to Begin).
using ReachabilityReport = void (*)(System::Object* const* objects, uint32_t count, void* userData);
// Called once before the world stops and once after it starts again.
using ReachabilityWorldCallback = void (*)();

// Null (with an error line) for a null filter or report, a capacity of 0, or while another walk
// runs. The callbacks may be null.
ReachabilityWalk* ReachabilityBegin(const ClassInfo* filter, uint32_t capacity, ReachabilityReport report,
                                    void* userData, ReachabilityWorldCallback onWorldStop,
                                    ReachabilityWorldCallback onWorldStart);
// A null walk or root does nothing; a root that is not a collected object is ignored.
void ReachabilityFromRoot(ReachabilityWalk* walk, System::Object* root);
void ReachabilityFromStatics(ReachabilityWalk* walk);
// Ends the walk (the world starts again). A null walk does nothing.
void ReachabilityEnd(ReachabilityWalk* walk);

} // namespace scriptrt

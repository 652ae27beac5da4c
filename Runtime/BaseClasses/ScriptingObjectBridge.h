#pragma once
// ScriptingObjectBridge: the three calls through which a native object keeps its managed
// counterpart alive and detaches from it. The scripting runtime installs them at start-up;
// until then no script object can be cached on a native object.
//
//     static const ScriptingObjectBridge bridge = {&ScriptingGCHandleNew, &ScriptingGCHandleFree,
//                                                  &ScriptingObjectSetCachedPtr};
//     SetScriptingObjectBridge(&bridge);

#include <cstdint>

class Object;

typedef struct ScriptingObject* ScriptingObjectPtr; // a managed object, opaque to native code
// A 32-bit GC handle of the script runtime. The runtime never gives out 0, so a native object
// keeps 0 while unbound; the runtime's own "no handle" (a failed creation) is kScriptingNoGCHandle.
typedef uint32_t ScriptingGCHandle;
constexpr ScriptingGCHandle kScriptingNoGCHandle = 0xFFFFFFFFu;

struct ScriptingObjectBridge
{
    ScriptingGCHandle (*gcHandleNew)(ScriptingObjectPtr object); // strong, pinned; kScriptingNoGCHandle on failure
    void (*gcHandleFree)(ScriptingGCHandle handle);
    void (*setCachedPtr)(ScriptingObjectPtr object, Object* native); // null detaches
};

// Installs the bridge (null removes it). The table must outlive its installation.
void SetScriptingObjectBridge(const ScriptingObjectBridge* bridge);
const ScriptingObjectBridge* GetScriptingObjectBridge();

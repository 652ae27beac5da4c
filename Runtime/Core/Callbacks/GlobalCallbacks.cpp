#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

#include <cstddef>

// Every member is one array of the same size, so a member's position follows from its offset.
static_assert(sizeof(CallbackArray<int>) == sizeof(CallbackArrayBase), "callback arrays carry no extra state");
static_assert(offsetof(GlobalCallbacks, rendererTypeVisible) == 36 * sizeof(CallbackArrayBase), "members 36-45");
static_assert(offsetof(GlobalCallbacks, logMessage) == 46 * sizeof(CallbackArrayBase), "log callbacks are member 46");
static_assert(offsetof(GlobalCallbacks, gfxDeviceEvent) == 50 * sizeof(CallbackArrayBase), "member 50");
static_assert(offsetof(GlobalCallbacks, shadowCasters) == 51 * sizeof(CallbackArrayBase), "member 51");
static_assert(offsetof(GlobalCallbacks, rendererTypeShadowCasters) == 52 * sizeof(CallbackArrayBase), "members 52-61");
static_assert(sizeof(GlobalCallbacks) == 62 * sizeof(CallbackArrayBase), "62 members");

namespace
{
// Constant-initialised: empty before any static constructor can log or register.
constinit GlobalCallbacks s_GlobalCallbacks;
}

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}

#pragma once
// The graphics device's two module callback lists. Modules register work that depends on device
// resources (the text module: its generator cache's flush on the first list, the rebuild of every
// font texture on the second); a device that loses or re-creates its resources runs them, first
// list then second. No device of this engine runs them yet.
//
//     GetGfxDeviceCallbacks().second.Register(&RebuildAllFontTextures);
//
// Main thread only.

#include "Runtime/Core/Callbacks/CallbackArray.h"

struct GfxDeviceCallbacks
{
    constexpr GfxDeviceCallbacks() = default;

    CallbackArray<> first;
    CallbackArray<> second;
};

// Empty at start-up (static initialisation).
GfxDeviceCallbacks& GetGfxDeviceCallbacks();

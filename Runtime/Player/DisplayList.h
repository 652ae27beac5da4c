#pragma once
// The engine's list of displays as the shell last published it: the platform screen handles,
// the main display first. Publishing also rebuilds the script API's display list
// ("Display.RecreateDisplayList") when the script runtime has the class; its displays-updated
// event fires at the player loop's next deferred-event step.
//
//     SetDisplayList(handles, 2);
//     GetDisplayCount();           // 2
//     GetDisplayHandle(1);         // the external screen's handle
//
// Main thread only.

#include <cstdint>

void SetDisplayList(const void* const* handles, int32_t count);
int32_t GetDisplayCount();
// Null for an index past the list.
const void* GetDisplayHandle(int32_t index);
// The index of a handle in the list, -1 when it is not there.
int32_t GetDisplayIndex(const void* handle);

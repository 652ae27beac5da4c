#pragma once
// The asynchronous resource load behind scripts' Resources.LoadAsync: the matching resource
// entries and everything they depend on are read on the preload thread; the script side fetches
// the result with a synchronous load once the operation is done.
//
//     LoadResourceOperation* load = Resources::LoadAsync("ships/hull");   // '/' separators
//     ... // frames pass: progress 0 -> 0.9 while reading, 1.0 when reading ends
//     load->Release();
//
// A path that matches nothing gives an operation that is already done (progress 1.0) and never
// queued; an empty path loads every resource entry. Main thread only.

#include "Runtime/Assets/Loading/LoadOperation.h"

namespace Resources
{
// The caller holds the returned reference.
LoadResourceOperation* LoadAsync(const char* path);
} // namespace Resources

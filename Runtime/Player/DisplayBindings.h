#pragma once
// The internal calls of QuellinEngine.Display: the size queries reach the shell's displays (which
// make a display's surface at its first query), and the relative mouse position, which this
// platform answers as (0, 0) on display 0. The engine start-up registers them; the native entry
// points install the shell's size queries (programs without a shell answer 0 x 0).
//
//     SetDisplaySizeQueries(&ShellDisplaySystemSize, &ShellDisplayRenderingSize);
//     RegisterDisplayInternalCalls();

#include <cstdint>

typedef void DisplaySizeQuery(const void* screenHandle, int32_t* width, int32_t* height);
void SetDisplaySizeQueries(DisplaySizeQuery* system, DisplaySizeQuery* rendering);
void RegisterDisplayInternalCalls();

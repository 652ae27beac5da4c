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

// What the engine keeps of each display (at most 8): its handle as published and the sizes the
// shell last answered.
struct DisplayRenderingRecord
{
    const void* handle = nullptr;
    int32_t renderingWidth = 0;
    int32_t renderingHeight = 0;
    int32_t systemWidth = 0;
    int32_t systemHeight = 0;
};
constexpr int32_t kMaxDisplayRecords = 8;
// The record of display `index` with its rendering (and system) size refreshed from the shell;
// null for an index above 7, negative or not below the published display count. The record
// stays valid until the next query of the same index.
const DisplayRenderingRecord* GetDisplayRenderingSize(int32_t index);

#pragma once
// Native half of QuellinEngine.ComputeBuffer: the record a script buffer's native-pointer field
// holds while the device's buffer lives, and the checked way other internal calls (command
// buffers, materials, global shader values, indirect draws) take a script buffer as an argument.
// Main thread only.
//
//     const ComputeBufferRecord& args = RequiredComputeBuffer(buffer, "bufferWithArgs");
//     commands->DrawProceduralIndirect(matrix, materialID, pass, topology, args.id, offset);

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Scripting/ScriptingApi.h"

struct ComputeBufferRecord
{
    ComputeBufferID id = 0;
    int32_t count = 0;
    int32_t stride = 0;
    int32_t type = 0; // ComputeBufferType bits: 2 append, 4 counter, 256 indirect arguments
    int64_t GetSizeInBytes() const { return int64_t(count) * stride; }
};

// The record of a live script buffer; null for a null or released one.
ComputeBufferRecord* GetComputeBufferRecord(ScriptingObjectPtr buffer);
// The record of a live buffer argument: a null argument raises ArgumentNullException(name), a
// released one ArgumentException.
const ComputeBufferRecord& RequiredComputeBuffer(ScriptingObjectPtr buffer, const char* name);
// The device handle of an optional buffer argument: 0 for null (no buffer), a released buffer
// raises ArgumentException.
ComputeBufferID OptionalComputeBufferID(ScriptingObjectPtr buffer, const char* name);
// Refuses an indirect-argument offset that is negative, not on a 32-bit word or leaves less
// than the four words of one draw in the buffer (ArgumentException naming `member`).
void CheckIndirectArguments(const ComputeBufferRecord& arguments, int32_t offset, const char* member);

#pragma once
// QuellinEngine.ComputeBuffer: a block of GPU memory of `count` elements of `stride` bytes that
// shaders read and write (storage buffers), and that indirect draws take their counts from. The
// script object owns the device's buffer from construction until Release (or Dispose, or its
// finaliser); commands recorded with the buffer before it was released draw or read nothing.
//
//     Ref<ComputeBuffer> args = ComputeBuffer::New(1, 16, ComputeBufferType::IndirectArguments);
//     auto counts = scriptrt::Array<uint32_t>::New(4);   // vertices, instances, first vertex, first instance
//     (*counts)[0] = 3; (*counts)[1] = 1;
//     args->SetData(counts);
//     commands->DrawProceduralIndirect(Matrix4x4::get_identity(), material, 0, MeshTopology::Triangles, args);
//     ...
//     args->Release();
//
// Data moves in whole elements: SetData and GetData take arrays of plain values (numbers,
// vectors, structs without references), their indices count array elements, and the bytes they
// cover must start and end on the buffer's element boundaries. A device without compute buffers
// (OpenGL ES below 3.1) refuses the constructor with NotSupportedException; members of a released
// buffer raise NullReferenceException.
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// What the buffer is for; Append and Counter buffers carry a hidden counter.
enum class ComputeBufferType : int32_t
{
    Default = 0,
    Raw = 1,
    Append = 2,
    Counter = 4,
    IndirectArguments = 256,
    GPUMemory = 512,
};
SCRIPT_ENUM(ComputeBufferType, "QuellinEngine", Default, Raw, Append, Counter, IndirectArguments, GPUMemory);

class ComputeBuffer : public System::Object, public System::IDisposable
{
    SCRIPT_CLASS(ComputeBuffer, System::Object);

public:
    // `count` elements above 0 of `stride` bytes: a multiple of 4 from 4 to 2048. Other sizes
    // raise ArgumentException.
    void ctor(int32_t count, int32_t stride);
    void ctor(int32_t count, int32_t stride, ComputeBufferType type);
    // Frees the device's buffer; a second call does nothing.
    void Release();
    void Dispose() override { Release(); }
    void Finalize() override;
    // False once released.
    bool IsValid();

    int32_t get_count();
    int32_t get_stride();

    // The whole array, from the buffer's start.
    void SetData(Ref<System::Array> data);
    // `count` elements of `data` from `managedBufferStartIndex` to the buffer from element
    // `computeBufferStartIndex` (both in elements of the array).
    void SetData(Ref<System::Array> data, int32_t managedBufferStartIndex, int32_t computeBufferStartIndex,
                 int32_t count);
    // As many bytes as the array holds, from the buffer's start.
    void GetData(Ref<System::Array> data);
    void GetData(Ref<System::Array> data, int32_t managedBufferStartIndex, int32_t computeBufferStartIndex,
                 int32_t count);

    // The hidden counter of an Append or Counter buffer.
    void SetCounterValue(uint32_t counterValue);
    // Writes the counter of `src` (an Append or Counter buffer) as one 32-bit value into `dst` at
    // byte `dstOffsetBytes`.
    static void CopyCount(Ref<ComputeBuffer> src, Ref<ComputeBuffer> dst, int32_t dstOffsetBytes);
    // The device's own object (the GL buffer's name on OpenGL ES); 0 without one.
    intptr_t GetNativeBufferPtr();

private:
    // Checks the range and hands it to the device as a byte range of the array's elements.
    void CopyData(Ref<System::Array> data, int32_t managedBufferStartIndex, int32_t computeBufferStartIndex,
                  int32_t count, bool toBuffer, const char* member);
    void InitBuffer(int32_t count, int32_t stride, int32_t type);
    void DestroyBuffer();
    void InternalSetData(Ref<System::Array> data, int32_t managedBufferStartIndex, int32_t computeBufferStartIndex,
                         int32_t count, int32_t elementSize);
    void InternalGetData(Ref<System::Array> data, int32_t managedBufferStartIndex, int32_t computeBufferStartIndex,
                         int32_t count, int32_t elementSize);

    // The native record (the device's buffer and its size); null once released.
    void* m_Ptr;
};
} // namespace QuellinEngine

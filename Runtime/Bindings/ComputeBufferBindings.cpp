// Internal calls of QuellinEngine.ComputeBuffer over the graphics device's compute buffers. The
// device moves whole buffers only (its data calls have no offset), so a range that is not the
// whole buffer is read, patched and written back: nothing outside the range changes.
#include "Runtime/Bindings/ComputeBufferBindings.h"

#include <cstring>
#include <vector>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Scripting/ScriptRecordField.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"

namespace
{
// The script class implements IDisposable: its record field is found by name.
ScriptRecordField s_Record("m_Ptr");

void SetRecord(ScriptingObjectPtr buffer, ComputeBufferRecord* record)
{
    s_Record.Set(buffer, record);
}

// The device flags the buffer types carry (the same bits as the script's ComputeBufferType).
constexpr int32_t kTypeCounterBits = 2 | 4;

ComputeBufferRecord& Self(ScriptingObjectPtr self)
{
    ComputeBufferRecord* record = GetComputeBufferRecord(self);
    if (record == nullptr)
        RaiseNullReferenceException("The compute buffer has been released");
    return *record;
}

void ComputeBuffer_InitBuffer(ScriptingObjectPtr self, int32_t count, int32_t stride, int32_t type)
{
    if (self == nullptr)
        RaiseNullReferenceNoMessage(nullptr);
    // No device, or one without storage buffers: no record, and the constructor refuses.
    if (GetComputeBufferRecord(self) != nullptr || !IsGfxDevice() || !GetGraphicsCaps().supportsComputeShaders)
        return;
    GfxDevice& device = GetGfxDevice();
    auto* record = new ComputeBufferRecord;
    record->id = device.CreateComputeBufferID();
    record->count = count;
    record->stride = stride;
    record->type = type;
    device.CreateComputeBuffer(record->id, uint32_t(count), uint32_t(stride), uint32_t(type));
    SetRecord(self, record);
}

void ComputeBuffer_DestroyBuffer(ScriptingObjectPtr self)
{
    ComputeBufferRecord* record = GetComputeBufferRecord(self);
    if (record == nullptr)
        return;
    SetRecord(self, nullptr);
    if (IsGfxDevice())
    {
        GetGfxDevice().DestroyComputeBuffer(record->id);
        GetGfxDevice().FreeComputeBufferID(record->id);
    }
    delete record;
}

int32_t ComputeBuffer_get_count(ScriptingObjectPtr self)
{
    return Self(self).count;
}

int32_t ComputeBuffer_get_stride(ScriptingObjectPtr self)
{
    return Self(self).stride;
}

// A byte range of the buffer: inside it and on its element boundaries, else ArgumentException.
void CheckRange(const ComputeBufferRecord& buffer, int64_t offset, int64_t size, const char* member)
{
    const int64_t total = buffer.GetSizeInBytes();
    if (offset + size > total)
        RaiseArgumentException("ComputeBuffer.%s: %lld bytes at byte %lld do not fit in a buffer of %lld bytes", member,
                               static_cast<long long>(size), static_cast<long long>(offset),
                               static_cast<long long>(total));
    if (offset % buffer.stride != 0 || size % buffer.stride != 0)
        RaiseArgumentException("ComputeBuffer.%s: %lld bytes at byte %lld are not whole elements of %d bytes", member,
                               static_cast<long long>(size), static_cast<long long>(offset), int(buffer.stride));
}

void ComputeBuffer_InternalSetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t managedStart,
                                   int32_t bufferStart, int32_t count, int32_t elementSize)
{
    const ComputeBufferRecord& buffer = Self(self);
    if (data == nullptr)
        RaiseArgumentNullException("data");
    const int64_t offset = int64_t(bufferStart) * elementSize;
    const int64_t size = int64_t(count) * elementSize;
    CheckRange(buffer, offset, size, "SetData");
    if (size == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const auto* source =
        static_cast<const uint8_t*>(ScriptingArrayElementPtr(data, managedStart, uint32_t(elementSize)));
    const int64_t total = buffer.GetSizeInBytes();
    if (offset == 0 && size == total)
    {
        device.SetComputeBufferData(buffer.id, source, uint32_t(size));
        return;
    }
    std::vector<uint8_t> whole(static_cast<size_t>(total));
    device.GetComputeBufferData(buffer.id, whole.data(), uint32_t(total));
    std::memcpy(whole.data() + offset, source, static_cast<size_t>(size));
    device.SetComputeBufferData(buffer.id, whole.data(), uint32_t(total));
}

void ComputeBuffer_InternalGetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t managedStart,
                                   int32_t bufferStart, int32_t count, int32_t elementSize)
{
    const ComputeBufferRecord& buffer = Self(self);
    if (data == nullptr)
        RaiseArgumentNullException("data");
    const int64_t offset = int64_t(bufferStart) * elementSize;
    const int64_t size = int64_t(count) * elementSize;
    CheckRange(buffer, offset, size, "GetData");
    if (size == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    auto* destination = static_cast<uint8_t*>(ScriptingArrayElementPtr(data, managedStart, uint32_t(elementSize)));
    const int64_t total = buffer.GetSizeInBytes();
    if (offset == 0 && size == total)
    {
        device.GetComputeBufferData(buffer.id, destination, uint32_t(size));
        return;
    }
    std::vector<uint8_t> whole(static_cast<size_t>(total));
    device.GetComputeBufferData(buffer.id, whole.data(), uint32_t(total));
    std::memcpy(destination, whole.data() + offset, static_cast<size_t>(size));
}

void ComputeBuffer_SetCounterValue(ScriptingObjectPtr self, uint32_t value)
{
    const ComputeBufferRecord& buffer = Self(self);
    if ((buffer.type & kTypeCounterBits) == 0)
        RaiseInvalidOperationException("ComputeBuffer.SetCounterValue: the buffer has no counter (it is no Append or "
                                       "Counter buffer)");
    if (IsGfxDevice())
        GetGfxDevice().SetComputeBufferCounterValue(buffer.id, value);
}

void ComputeBuffer_CopyCount(ScriptingObjectPtr source, ScriptingObjectPtr destination, int32_t offset)
{
    const ComputeBufferRecord& from = RequiredComputeBuffer(source, "src");
    const ComputeBufferRecord& to = RequiredComputeBuffer(destination, "dst");
    if ((from.type & kTypeCounterBits) == 0)
        RaiseArgumentException("ComputeBuffer.CopyCount: the source buffer has no counter (it is no Append or Counter "
                               "buffer)");
    if (offset < 0 || offset % 4 != 0 || int64_t(offset) + 4 > to.GetSizeInBytes())
        RaiseArgumentException("ComputeBuffer.CopyCount: byte %d is no 32-bit word of a buffer of %lld bytes",
                               int(offset), static_cast<long long>(to.GetSizeInBytes()));
    if (IsGfxDevice())
        GetGfxDevice().CopyComputeBufferCount(from.id, to.id, uint32_t(offset));
}

intptr_t ComputeBuffer_GetNativeBufferPtr(ScriptingObjectPtr self)
{
    const ComputeBufferRecord& buffer = Self(self);
    return IsGfxDevice() ? reinterpret_cast<intptr_t>(GetGfxDevice().GetNativeComputeBufferPointer(buffer.id)) : 0;
}
} // namespace

ComputeBufferRecord* GetComputeBufferRecord(ScriptingObjectPtr buffer)
{
    return static_cast<ComputeBufferRecord*>(s_Record.Get(buffer));
}

const ComputeBufferRecord& RequiredComputeBuffer(ScriptingObjectPtr buffer, const char* name)
{
    if (buffer == nullptr)
        RaiseArgumentNullException(name);
    const ComputeBufferRecord* record = GetComputeBufferRecord(buffer);
    if (record == nullptr)
        RaiseArgumentException("The compute buffer %s has been released", name);
    return *record;
}

ComputeBufferID OptionalComputeBufferID(ScriptingObjectPtr buffer, const char* name)
{
    return buffer == nullptr ? 0 : RequiredComputeBuffer(buffer, name).id;
}

void CheckIndirectArguments(const ComputeBufferRecord& arguments, int32_t offset, const char* member)
{
    if (offset < 0 || offset % 4 != 0 || int64_t(offset) + 16 > arguments.GetSizeInBytes())
        RaiseArgumentException("%s: the arguments at byte %d need four 32-bit words on a word boundary inside the "
                               "buffer of %lld bytes",
                               member, int(offset), static_cast<long long>(arguments.GetSizeInBytes()));
}

void RegisterComputeBufferInternalCalls()
{
    RegisterInternalCall("QuellinEngine.ComputeBuffer::InitBuffer", &ComputeBuffer_InitBuffer);
    RegisterInternalCall("QuellinEngine.ComputeBuffer::DestroyBuffer", &ComputeBuffer_DestroyBuffer);
    RegisterInternalCall("QuellinEngine.ComputeBuffer::get_count", &ComputeBuffer_get_count);
    RegisterInternalCall("QuellinEngine.ComputeBuffer::get_stride", &ComputeBuffer_get_stride);
    RegisterInternalCall("QuellinEngine.ComputeBuffer::InternalSetData", &ComputeBuffer_InternalSetData);
    RegisterInternalCall("QuellinEngine.ComputeBuffer::InternalGetData", &ComputeBuffer_InternalGetData);
    RegisterInternalCall("QuellinEngine.ComputeBuffer::SetCounterValue", &ComputeBuffer_SetCounterValue);
    RegisterInternalCall("QuellinEngine.ComputeBuffer::CopyCount", &ComputeBuffer_CopyCount);
    RegisterInternalCall("QuellinEngine.ComputeBuffer::GetNativeBufferPtr", &ComputeBuffer_GetNativeBufferPtr);
}

#include "ScriptAPI/ComputeBuffer.h"

#include <string>

#include "ScriptAPI/BaseFinalizer.h"
#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Failures.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void ComputeBuffer::ctor(int32_t count, int32_t stride)
{
    ctor(count, stride, ComputeBufferType::Default);
}

void ComputeBuffer::ctor(int32_t count, int32_t stride, ComputeBufferType type)
{
    scriptrt::RunBaseConstructors<ComputeBuffer>(this);
    if (count <= 0)
        scriptrt::RaiseArgument(("A compute buffer needs at least one element, not " + std::to_string(count)).c_str(),
                                "count");
    if (stride <= 0 || stride > 2048 || stride % 4 != 0)
        scriptrt::RaiseArgument(
            ("A compute buffer's stride is a multiple of 4 from 4 to 2048 bytes, not " + std::to_string(stride))
                .c_str(),
            "stride");
    if (int64_t(count) * stride > int64_t(INT32_MAX))
        scriptrt::RaiseArgument(("A compute buffer holds at most 2 GB, not " + std::to_string(count) + " x " +
                                 std::to_string(stride) + " bytes")
                                    .c_str(),
                                "count");
    InitBuffer(count, stride, int32_t(type));
    if (m_Ptr == nullptr)
        scriptrt::RaiseException("System", "NotSupportedException",
                                 "ComputeBuffer: this graphics device has no compute buffers");
}

void ComputeBuffer::Release()
{
    DestroyBuffer();
}

void ComputeBuffer::Finalize()
{
    BaseFinalizer base{this};
    DestroyBuffer();
}

bool ComputeBuffer::IsValid()
{
    return m_Ptr != nullptr;
}

void ComputeBuffer::InitBuffer(int32_t count, int32_t stride, int32_t type)
{
    SCRIPT_ICALL("QuellinEngine.ComputeBuffer::InitBuffer(System.Int32,System.Int32,QuellinEngine.ComputeBufferType)",
                 void(ComputeBuffer*, int32_t, int32_t, int32_t))
    (this, count, stride, type);
}

void ComputeBuffer::DestroyBuffer()
{
    SCRIPT_ICALL("QuellinEngine.ComputeBuffer::DestroyBuffer()", void(ComputeBuffer*))(this);
}

int32_t ComputeBuffer::get_count()
{
    return SCRIPT_ICALL("QuellinEngine.ComputeBuffer::get_count()", int32_t(ComputeBuffer*))(this);
}

int32_t ComputeBuffer::get_stride()
{
    return SCRIPT_ICALL("QuellinEngine.ComputeBuffer::get_stride()", int32_t(ComputeBuffer*))(this);
}

void ComputeBuffer::SetData(Ref<System::Array> data)
{
    if (data == nullptr)
        scriptrt::RaiseArgumentNull("data");
    CopyData(data, 0, 0, data->get_Length(), true, "SetData");
}

void ComputeBuffer::SetData(Ref<System::Array> data, int32_t managedBufferStartIndex, int32_t computeBufferStartIndex,
                            int32_t count)
{
    CopyData(data, managedBufferStartIndex, computeBufferStartIndex, count, true, "SetData");
}

void ComputeBuffer::GetData(Ref<System::Array> data)
{
    if (data == nullptr)
        scriptrt::RaiseArgumentNull("data");
    CopyData(data, 0, 0, data->get_Length(), false, "GetData");
}

void ComputeBuffer::GetData(Ref<System::Array> data, int32_t managedBufferStartIndex, int32_t computeBufferStartIndex,
                            int32_t count)
{
    CopyData(data, managedBufferStartIndex, computeBufferStartIndex, count, false, "GetData");
}

void ComputeBuffer::CopyData(Ref<System::Array> data, int32_t managedBufferStartIndex, int32_t computeBufferStartIndex,
                             int32_t count, bool toBuffer, const char* member)
{
    if (data == nullptr)
        scriptrt::RaiseArgumentNull("data");
    const scriptrt::ClassInfo* element = data->ElementClass();
    // The device copies bytes: elements that hold references would be torn apart.
    if (element == nullptr || !element->IsValueType() || !element->pointerFree)
        scriptrt::RaiseArgument((std::string("ComputeBuffer.") + member +
                                 " takes arrays of plain values (numbers, vectors, structs without references)")
                                    .c_str(),
                                "data");
    if (managedBufferStartIndex < 0 || computeBufferStartIndex < 0 || count < 0 ||
        int64_t(managedBufferStartIndex) + count > data->get_LongLength())
        scriptrt::RaiseArgumentOutOfRange("count",
                                          (std::string("ComputeBuffer.") + member + ": " + std::to_string(count) +
                                           " elements from index " + std::to_string(managedBufferStartIndex) +
                                           " (buffer index " + std::to_string(computeBufferStartIndex) +
                                           ") are outside an array of " + std::to_string(data->get_LongLength()))
                                              .c_str());
    const int32_t elementSize = int32_t(data->ElementSize());
    if (toBuffer)
        InternalSetData(data, managedBufferStartIndex, computeBufferStartIndex, count, elementSize);
    else
        InternalGetData(data, managedBufferStartIndex, computeBufferStartIndex, count, elementSize);
}

void ComputeBuffer::InternalSetData(Ref<System::Array> data, int32_t managedBufferStartIndex,
                                    int32_t computeBufferStartIndex, int32_t count, int32_t elementSize)
{
    SCRIPT_ICALL("QuellinEngine.ComputeBuffer::InternalSetData(System.Array,System.Int32,System.Int32,System.Int32,"
                 "System.Int32)",
                 void(ComputeBuffer*, System::Array*, int32_t, int32_t, int32_t, int32_t))
    (this, data.get(), managedBufferStartIndex, computeBufferStartIndex, count, elementSize);
}

void ComputeBuffer::InternalGetData(Ref<System::Array> data, int32_t managedBufferStartIndex,
                                    int32_t computeBufferStartIndex, int32_t count, int32_t elementSize)
{
    SCRIPT_ICALL("QuellinEngine.ComputeBuffer::InternalGetData(System.Array,System.Int32,System.Int32,System.Int32,"
                 "System.Int32)",
                 void(ComputeBuffer*, System::Array*, int32_t, int32_t, int32_t, int32_t))
    (this, data.get(), managedBufferStartIndex, computeBufferStartIndex, count, elementSize);
}

void ComputeBuffer::SetCounterValue(uint32_t counterValue)
{
    SCRIPT_ICALL("QuellinEngine.ComputeBuffer::SetCounterValue(System.UInt32)", void(ComputeBuffer*, uint32_t))
    (this, counterValue);
}

void ComputeBuffer::CopyCount(Ref<ComputeBuffer> src, Ref<ComputeBuffer> dst, int32_t dstOffsetBytes)
{
    SCRIPT_ICALL("QuellinEngine.ComputeBuffer::CopyCount(QuellinEngine.ComputeBuffer,QuellinEngine.ComputeBuffer,"
                 "System.Int32)",
                 void(ComputeBuffer*, ComputeBuffer*, int32_t))
    (src.get(), dst.get(), dstOffsetBytes);
}

intptr_t ComputeBuffer::GetNativeBufferPtr()
{
    return SCRIPT_ICALL("QuellinEngine.ComputeBuffer::GetNativeBufferPtr()", intptr_t(ComputeBuffer*))(this);
}
} // namespace QuellinEngine

// Overloaded members are reached by their C++ calls only.
SCRIPT_REFLECT(QuellinEngine::ComputeBuffer, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr),
               SCRIPT_IMPLEMENTS(System::IDisposable), SCRIPT_METHOD_SIG(ctor, void(int32_t, int32_t)),
               SCRIPT_METHOD_SIG(ctor, void(int32_t, int32_t, QuellinEngine::ComputeBufferType)),
               SCRIPT_METHOD(Release), SCRIPT_METHOD(Dispose), SCRIPT_METHOD(IsValid), SCRIPT_PROPERTY(count),
               SCRIPT_PROPERTY(stride), SCRIPT_METHOD(SetCounterValue), SCRIPT_METHOD(CopyCount),
               SCRIPT_METHOD(GetNativeBufferPtr), SCRIPT_FINALIZER());

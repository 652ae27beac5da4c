// Arrays of rank 1 to 3: allocation, copying and clearing.
#include <cstring>
#include <memory>

#include "CorlibReflect.h"
#include "Internal.h"
#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/Log.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/SystemBasics.h"

SCRIPTRT_REFLECT_CORE(System::Array, "System", SCRIPT_PRIVATE_FIELD(bounds_), SCRIPT_PRIVATE_FIELD(length_),
                      SCRIPT_PROPERTY(Length), SCRIPT_PROPERTY(LongLength), SCRIPT_PROPERTY(Rank),
                      SCRIPT_METHOD(GetLength), SCRIPT_METHOD(Copy), SCRIPT_METHOD(Clear), SCRIPT_METHOD(Clone),
                      SCRIPT_METHOD(SetValue), SCRIPTRT_STATIC_AS("Copy", &scriptrt::ArrayCopyFromStart),
                      SCRIPTRT_STATIC_AS("CreateInstance", &scriptrt::ArrayCreateInstance),
                      SCRIPTRT_STATIC_AS("CreateInstance", &scriptrt::ArrayCreateInstanceRanks));

namespace scriptrt
{

namespace
{
// Set around one allocation by NewArrayUncleared: the elements of a pointer-free array stay as
// the collector hands them out.
thread_local bool t_leaveElements = false;
} // namespace

System::Object* NewArrayOfClass(const ClassInfo* arrayClass, const int64_t* lengths)
{
    if (!arrayClass || !arrayClass->IsArray())
        return nullptr;
    const int rank = arrayClass->rank;
    int64_t total = 1;
    for (int i = 0; i < rank; ++i)
    {
        if (lengths[i] < 0)
            RaiseOverflow("Arithmetic operation resulted in an overflow.");
        if (lengths[i] && total > INT32_MAX / lengths[i])
            RaiseOutOfMemory();
        total *= lengths[i];
    }
    const uint64_t elementBytes = uint64_t(total) * arrayClass->elementClass->elementSize;
    if (elementBytes > (uint64_t(1) << 40))
        RaiseOutOfMemory();
    const size_t dataEnd = (32 + size_t(elementBytes) + 7) & ~size_t(7);
    const size_t size = dataEnd + (rank > 1 ? sizeof(ArrayBounds) * size_t(rank) : 0);
    const bool atomic = arrayClass->pointerFree;
    void* memory = internal::AllocChecked(arrayClass, size, atomic);
    if (!memory)
        return nullptr;
    if (atomic)
        memset(memory, 0, t_leaveElements ? 32 : size); // atomic memory is not cleared by the collector
    auto* a = Access::Construct<System::Array>(memory);
    Access::SetClass(a, arrayClass);
    a->length_ = total;
    if (rank > 1)
    {
        auto* bounds = reinterpret_cast<ArrayBounds*>(static_cast<char*>(memory) + dataEnd);
        for (int i = 0; i < rank; ++i)
            bounds[i] = {lengths[i], 0};
        a->bounds_ = bounds;
    }
    return a;
}

System::Object* internal::NewArrayUncleared(const ClassInfo* elementClass, int64_t length)
{
    const ClassInfo* arrayClass = ArrayClassGet(elementClass, 1);
    struct Scope
    {
        explicit Scope(bool on) { t_leaveElements = on; }
        ~Scope() { t_leaveElements = false; }
    } scope(arrayClass && arrayClass->pointerFree);
    return NewArrayOfClass(arrayClass, &length);
}

System::Object* NewValueArrayUncleared(const ClassInfo* elementClass, int64_t length)
{
    return internal::NewArrayUncleared(elementClass, length);
}

System::Object* NewArray(const ClassInfo* elementClass, int64_t length)
{
    return NewArrayOfClass(ArrayClassGet(elementClass, 1), &length);
}
System::Object* NewArray2(const ClassInfo* elementClass, int64_t n0, int64_t n1)
{
    const int64_t lengths[] = {n0, n1};
    return NewArrayOfClass(ArrayClassGet(elementClass, 2), lengths);
}
System::Object* NewArray3(const ClassInfo* elementClass, int64_t n0, int64_t n1, int64_t n2)
{
    const int64_t lengths[] = {n0, n1, n2};
    return NewArrayOfClass(ArrayClassGet(elementClass, 3), lengths);
}

} // namespace scriptrt

namespace System
{

using scriptrt::Ref;

int32_t Array::get_Rank() const
{
    return GetClassInfo()->rank;
}
const scriptrt::ClassInfo* Array::ElementClass() const
{
    return GetClassInfo()->elementClass;
}
uint32_t Array::ElementSize() const
{
    return GetClassInfo()->elementClass->elementSize;
}

int32_t Array::GetLength(int32_t dimension) const
{
    if (dimension < 0 || dimension >= get_Rank())
        scriptrt::RaiseIndexOutOfRange();
    return int32_t(bounds_ ? Bounds()[dimension].length : length_);
}

void Array::Copy(Ref<Array> source, int64_t sourceIndex, Ref<Array> destination, int64_t destinationIndex,
                 int64_t length)
{
    if (!source.object())
        scriptrt::RaiseArgumentNull("sourceArray");
    if (!destination.object())
        scriptrt::RaiseArgumentNull("destinationArray");
    if (source->get_Rank() != destination->get_Rank())
        scriptrt::RaiseArgument("Arrays must be of same size.");
    if (length < 0)
        scriptrt::RaiseArgumentOutOfRange("length");
    if (sourceIndex < 0 || sourceIndex > source->length_ - length)
        scriptrt::RaiseArgument("Source array was not long enough.", "sourceIndex");
    if (destinationIndex < 0 || destinationIndex > destination->length_ - length)
        scriptrt::RaiseArgument("Destination array was not long enough.", "destinationIndex");
    const scriptrt::ClassInfo* se = source->ElementClass();
    const scriptrt::ClassInfo* de = destination->ElementClass();
    if (se != de)
    {
        // References copy into arrays of a base class; values need the same class.
        if (se->IsValueType() || de->IsValueType() || !scriptrt::IsSubclassOf(se, de))
            scriptrt::RaiseArgument("Array types do not match.");
    }
    memmove(destination->ElementAddress(destinationIndex), source->ElementAddress(sourceIndex),
            size_t(length) * se->elementSize);
}

void Array::Clear(Ref<Array> array, int64_t index, int64_t length)
{
    if (!array.object())
        scriptrt::RaiseArgumentNull("array");
    if (index < 0 || length < 0 || index > array->length_ - length)
        scriptrt::RaiseIndexOutOfRange();
    memset(array->ElementAddress(index), 0, size_t(length) * array->ElementSize());
}

Ref<Object> Array::Clone()
{
    const int rank = get_Rank();
    int64_t lengths[3] = {length_, 0, 0};
    for (int i = 0; i < rank && bounds_; ++i)
        lengths[i] = Bounds()[i].length;
    Ref<Array> copy(static_cast<Array*>(scriptrt::NewArrayOfClass(GetClassInfo(), lengths)));
    if (copy.object() && length_)
        memcpy(copy->ElementAddress(0), ElementAddress(0), size_t(length_) * ElementSize());
    return Ref<Object>(copy.object());
}

void Array::SetValue(Ref<Object> value, int32_t index)
{
    if (get_Rank() != 1)
        scriptrt::RaiseArgument("Only single dimension arrays are supported here.");
    if (index < 0 || index >= length_)
        scriptrt::RaiseIndexOutOfRange();
    const scriptrt::ClassInfo* element = ElementClass();
    void* slot = ElementAddress(index);
    Object* o = value.object();
    if (!o)
    {
        memset(slot, 0, ElementSize());
        return;
    }
    if (!element->IsValueType())
    {
        if (!scriptrt::IsInstanceOf(o, element))
            scriptrt::RaiseInvalidCast(o, element);
        *static_cast<Object**>(slot) = o;
        return;
    }
    // Unboxed into a temporary first, so a failed conversion leaves the element as it was.
    alignas(16) unsigned char buffer[256];
    std::unique_ptr<unsigned char[]> large;
    unsigned char* out = buffer;
    if (element->valueSize > sizeof(buffer))
    {
        large.reset(new unsigned char[element->valueSize]);
        out = large.get();
    }
    if (!scriptrt::UnboxWidening(o, element, out))
    {
        if (o->GetClassInfo()->kind == scriptrt::ClassKind::Primitive &&
            element->kind == scriptrt::ClassKind::Primitive)
            scriptrt::RaiseArgument("Cannot widen from source type to target type either because the source type is "
                                    "a not a primitive type or the conversion cannot be accomplished.");
        scriptrt::RaiseInvalidCast(o, element);
    }
    memcpy(slot, out, ElementSize());
}

} // namespace System

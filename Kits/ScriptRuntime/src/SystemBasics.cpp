// EventArgs, GC, Random (the class library's generator, number for number), Buffer, the attribute
// usage attribute, IEquatable`1, and the static members of Object and IntPtr.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/SystemBasics.h"

#include <time.h>

#include <cstring>
#include <limits>

#include "CorlibReflect.h"
#include "Internal.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Failures.h"

using scriptrt::Ref;

SCRIPTRT_REFLECT_CORLIB(System::EventArgs, "System", SCRIPT_CTOR());
SCRIPTRT_REFLECT_CORLIB(System::GC, "System", SCRIPT_METHOD(SuppressFinalize));
SCRIPTRT_REFLECT_CORLIB(System::Random, "System", SCRIPT_PRIVATE_FIELD(SeedArray), SCRIPT_PRIVATE_FIELD(inext),
                        SCRIPT_PRIVATE_FIELD(inextp), SCRIPTRT_CTOR_SIG(void()), SCRIPTRT_CTOR_SIG(void(int32_t)),
                        SCRIPT_METHOD_SIG(Next, int32_t()), SCRIPT_METHOD_SIG(Next, int32_t(int32_t)),
                        SCRIPT_METHOD_SIG(Next, int32_t(int32_t, int32_t)), SCRIPT_METHOD(NextDouble),
                        SCRIPT_METHOD(NextBytes));
SCRIPTRT_REFLECT_CORLIB(System::Buffer, "System", SCRIPT_METHOD(BlockCopy));
SCRIPTRT_REFLECT_CORLIB(System::AttributeUsageAttribute, "System", SCRIPT_PRIVATE_FIELD(m_attributeTarget),
                        SCRIPT_PRIVATE_FIELD(m_allowMultiple), SCRIPT_PRIVATE_FIELD(m_inherited), SCRIPT_METHOD(ctor),
                        SCRIPT_PROPERTY(ValidOn), SCRIPT_PROPERTY(AllowMultiple), SCRIPT_PROPERTY(Inherited));

namespace scriptrt
{

namespace
{

constinit ClassInfo g_iEquatableDefinition{};
Registrar g_iEquatableRegistrar(
    &g_iEquatableDefinition,
    +[](ClassBuilder& b) {
        g_iEquatableDefinition.genericDefinition = true;
        b.Begin({"IEquatable`1", "System", "mscorlib.dll", ClassKind::Interface, 8, 8, true, false, nullptr, nullptr});
    },
    "mscorlib.dll");

} // namespace

const ClassInfo* IEquatableDefinitionClass()
{
    return &g_iEquatableDefinition;
}

bool ObjectEqualsStatic(Ref<System::Object> a, Ref<System::Object> b)
{
    if (a.object() == b.object())
        return true;
    if (!a || !b)
        return false;
    return a->Equals(b);
}

bool ObjectReferenceEquals(Ref<System::Object> a, Ref<System::Object> b)
{
    return a.object() == b.object();
}

Ref<System::Array> ArrayCreateInstanceRanks(Ref<System::Type> elementType, Ref<Array<int32_t>> lengths)
{
    if (!elementType)
        RaiseArgumentNull("elementType");
    if (!lengths)
        RaiseArgumentNull("lengths");
    const int32_t rank = lengths->get_Length();
    if (rank == 0)
        RaiseArgument("Must provide at least one rank.");
    if (rank > 3)
        RaiseNotSupported("Arrays of more than three dimensions are not supported.");
    const ClassInfo* element = elementType->Info();
    if (element == Core().voidClass || element->genericDefinition)
        RaiseNotSupported("Arrays of System.Void or of an open generic type cannot be created.");
    int64_t wide[3] = {0, 0, 0};
    for (int32_t i = 0; i < rank; ++i)
    {
        if (lengths->data()[i] < 0)
            RaiseArgumentOutOfRange("lengths", "Non-negative number required.");
        wide[i] = lengths->data()[i];
    }
    System::Object* made = NewArrayOfClass(ArrayClassGet(element, rank), wide);
    if (!made)
        RaiseOutOfMemory();
    return Ref<System::Array>(static_cast<System::Array*>(made));
}

Ref<System::Array> ArrayCreateInstance(Ref<System::Type> elementType, int32_t length)
{
    if (!elementType)
        RaiseArgumentNull("elementType");
    if (length < 0)
        RaiseArgumentOutOfRange("length", "Non-negative number required.");
    auto lengths = Array<int32_t>::New(1);
    lengths->data()[0] = length;
    return ArrayCreateInstanceRanks(elementType, lengths);
}

void ArrayCopyFromStart(Ref<System::Array> source, Ref<System::Array> destination, int32_t length)
{
    System::Array::Copy(source, 0, destination, 0, length);
}

namespace
{
bool IntPtrEquality(void* a, void* b)
{
    return a == b;
}
bool IntPtrInequality(void* a, void* b)
{
    return a != b;
}
void* g_intPtrZero = nullptr;
} // namespace

void AddIntPtrMembers(ClassBuilder& b)
{
    b.AddField(
        "Zero", uint16_t(kFieldPublic | kFieldStatic | kFieldInitOnly), 0, sizeof(void*), &TypeOf<void*>,
        +[]() -> void* { return &g_intPtrZero; }, nullptr, 0);
    detail::Add<System::Object>(b, SCRIPTRT_STATIC_AS("op_Equality", &IntPtrEquality));
    detail::Add<System::Object>(b, SCRIPTRT_STATIC_AS("op_Inequality", &IntPtrInequality));
}

} // namespace scriptrt

namespace System
{

void GC::SuppressFinalize(Ref<Object> obj)
{
    if (!obj)
        scriptrt::RaiseArgumentNull("obj");
    scriptrt::SuppressFinalizer(obj.object());
}

// ---- Random ----------------------------------------------------------------------------------

namespace
{
constexpr int32_t kMBig = std::numeric_limits<int32_t>::max();
// The generator's arithmetic wraps, as the class library's unchecked integers do: a negative seed
// state can take a difference past the int range.
int32_t WrappingSub(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}
constexpr int32_t kMSeed = 161803398;
} // namespace

void Random::ctor()
{
    // Environment.TickCount: milliseconds since an arbitrary start, wrapping.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    ctor(int32_t(uint32_t(int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000)));
}

void Random::ctor(int32_t seed)
{
    SeedArray = scriptrt::Array<int32_t>::New(56);
    if (!SeedArray)
        scriptrt::RaiseOutOfMemory();
    int32_t* a = SeedArray->data();
    const int32_t subtraction = seed == std::numeric_limits<int32_t>::min() ? kMBig : (seed < 0 ? -seed : seed);
    int32_t mj = kMSeed - subtraction;
    a[55] = mj;
    int32_t mk = 1;
    for (int32_t i = 1; i < 55; ++i)
    {
        const int32_t ii = (21 * i) % 55;
        a[ii] = mk;
        mk = WrappingSub(mj, mk);
        if (mk < 0)
            mk += kMBig;
        mj = a[ii];
    }
    for (int32_t k = 1; k < 5; ++k)
    {
        for (int32_t i = 1; i < 56; ++i)
        {
            a[i] = WrappingSub(a[i], a[1 + (i + 30) % 55]);
            if (a[i] < 0)
                a[i] += kMBig;
        }
    }
    inext = 0;
    inextp = 21;
}

int32_t Random::InternalSample()
{
    if (!SeedArray)
        ctor(); // made without a constructor: seed as the parameterless one does
    int32_t* a = SeedArray->data();
    int32_t next = inext + 1 >= 56 ? 1 : inext + 1;
    int32_t nextp = inextp + 1 >= 56 ? 1 : inextp + 1;
    int32_t value = WrappingSub(a[next], a[nextp]);
    if (value == kMBig)
        --value;
    if (value < 0)
        value += kMBig;
    a[next] = value;
    inext = next;
    inextp = nextp;
    return value;
}

double Random::Sample()
{
    return InternalSample() * (1.0 / kMBig);
}

double Random::LargeRangeSample()
{
    int32_t result = InternalSample();
    if (InternalSample() % 2 == 0)
        result = -result;
    double d = result;
    d += kMBig - 1;
    d /= 2.0 * uint32_t(kMBig) - 1;
    return d;
}

int32_t Random::Next()
{
    return InternalSample();
}

int32_t Random::Next(int32_t maxValue)
{
    if (maxValue < 0)
        scriptrt::RaiseArgumentOutOfRange("maxValue", "'maxValue' must be greater than zero.");
    return int32_t(Sample() * maxValue);
}

int32_t Random::Next(int32_t minValue, int32_t maxValue)
{
    if (minValue > maxValue)
        scriptrt::RaiseArgumentOutOfRange("minValue", "'minValue' cannot be greater than maxValue.");
    const int64_t range = int64_t(maxValue) - minValue;
    if (range <= kMBig)
        return int32_t(Sample() * double(range)) + minValue;
    return int32_t(int64_t(LargeRangeSample() * double(range)) + minValue);
}

double Random::NextDouble()
{
    return Sample();
}

void Random::NextBytes(Ref<scriptrt::Array<uint8_t>> buffer)
{
    if (!buffer)
        scriptrt::RaiseArgumentNull("buffer");
    for (int32_t i = 0; i < buffer->get_Length(); ++i)
        buffer->data()[i] = uint8_t(InternalSample() % 256);
}

// ---- Buffer ----------------------------------------------------------------------------------

namespace
{
// Bytes of an array of primitives; -1 for any other array.
int64_t PrimitiveBytes(const Ref<Array>& a)
{
    const scriptrt::ClassInfo* e = a->ElementClass();
    if (!e || e->kind != scriptrt::ClassKind::Primitive)
        return -1;
    return a->get_LongLength() * int64_t(a->ElementSize());
}
} // namespace

void Buffer::BlockCopy(Ref<Array> src, int32_t srcOffset, Ref<Array> dst, int32_t dstOffset, int32_t count)
{
    if (!src)
        scriptrt::RaiseArgumentNull("src");
    if (!dst)
        scriptrt::RaiseArgumentNull("dst");
    const int64_t srcBytes = PrimitiveBytes(src);
    if (srcBytes < 0)
        scriptrt::RaiseArgument("Object must be an array of primitives.", "src");
    const int64_t dstBytes = PrimitiveBytes(dst);
    if (dstBytes < 0)
        scriptrt::RaiseArgument("Object must be an array of primitives.", "dst");
    if (srcOffset < 0)
        scriptrt::RaiseArgumentOutOfRange("srcOffset", "Non-negative number required.");
    if (dstOffset < 0)
        scriptrt::RaiseArgumentOutOfRange("dstOffset", "Non-negative number required.");
    if (count < 0)
        scriptrt::RaiseArgumentOutOfRange("count", "Non-negative number required.");
    if (srcBytes - srcOffset < count || dstBytes - dstOffset < count)
        scriptrt::RaiseArgument("Offset and length were out of bounds for the array or count is greater than the "
                                "number of elements from index to the end of the source collection.");
    std::memmove(static_cast<char*>(dst->ElementAddress(0)) + dstOffset,
                 static_cast<char*>(src->ElementAddress(0)) + srcOffset, size_t(count));
}

} // namespace System

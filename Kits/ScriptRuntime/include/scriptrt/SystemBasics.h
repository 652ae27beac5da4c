#pragma once
// Small classes of the core library: EventArgs, GC, Random, Buffer, AttributeTargets with
// AttributeUsageAttribute, and the open IEquatable`1.
//
//   auto r = System::Random::New(42);            // the class library's sequence for a seed
//   int32_t roll = r->Next(1, 7);
//   System::Buffer::BlockCopy(src, 0, dst, 4, 8); // bytes of primitive arrays, overlap allowed
//   System::GC::SuppressFinalize(self);          // after a Dispose that did the finaliser's work
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace scriptrt
{
const ClassInfo* IEquatableDefinitionClass();
// Takes the object's finaliser off the collector's list (Finalize will not run for it).
void SuppressFinalizer(System::Object* object);

// Object.Equals(a, b) (same object, or both set and a.Equals(b)) and Object.ReferenceEquals.
bool ObjectEqualsStatic(Ref<System::Object> a, Ref<System::Object> b);
bool ObjectReferenceEquals(Ref<System::Object> a, Ref<System::Object> b);
// Array.CreateInstance of rank 1 and of rank lengths->Length (1 to 3 here), and Array.Copy from
// index 0 of both arrays.
Ref<System::Array> ArrayCreateInstance(Ref<System::Type> elementType, int32_t length);
Ref<System::Array> ArrayCreateInstanceRanks(Ref<System::Type> elementType, Ref<Array<int32_t>> lengths);
void ArrayCopyFromStart(Ref<System::Array> source, Ref<System::Array> destination, int32_t length);

// IntPtr's Zero and its equality operators, on the primitive's record.
class ClassBuilder;
void AddIntPtrMembers(ClassBuilder& b);
} // namespace scriptrt

namespace System
{

class EventArgs : public Object
{ // "System.EventArgs"
    SCRIPT_CLASS(EventArgs, Object);

public:
    void ctor() {}
};

class GC : public Object
{ // "System.GC"
    SCRIPT_CLASS(GC, Object);

public:
    // A null object raises ArgumentNullException.
    static void SuppressFinalize(scriptrt::Ref<Object> obj);
};

// The class library's subtractive generator: the same seed gives the same numbers as there.
class Random : public Object
{ // "System.Random"
    SCRIPT_CLASS(Random, Object);

public:
    void ctor();                                      // seeded from the tick count, as the class library does
    void ctor(int32_t seed);                          // any seed, Int32.MinValue included
    int32_t Next();                                   // 0 <= n < Int32.MaxValue
    int32_t Next(int32_t maxValue);                   // negative raises ArgumentOutOfRangeException
    int32_t Next(int32_t minValue, int32_t maxValue); // min > max raises ArgumentOutOfRangeException
    double NextDouble();
    void NextBytes(scriptrt::Ref<scriptrt::Array<uint8_t>> buffer);

private:
    double Sample();
    int32_t InternalSample();
    double LargeRangeSample();
    scriptrt::Ref<scriptrt::Array<int32_t>> SeedArray;
    int32_t inext;
    int32_t inextp;
};

class Buffer : public Object
{ // "System.Buffer"
    SCRIPT_CLASS(Buffer, Object);

public:
    // Copies bytes between arrays of primitives (as if by memmove). Null arrays raise
    // ArgumentNullException, other element types ArgumentException, negative offsets or counts
    // ArgumentOutOfRangeException, ranges past an end ArgumentException.
    static void BlockCopy(scriptrt::Ref<Array> src, int32_t srcOffset, scriptrt::Ref<Array> dst, int32_t dstOffset,
                          int32_t count);
};

enum class AttributeTargets : int32_t
{
    Assembly = 1,
    Module = 2,
    Class = 4,
    Struct = 8,
    Enum = 16,
    Constructor = 32,
    Method = 64,
    Property = 128,
    Field = 256,
    Event = 512,
    Interface = 1024,
    Parameter = 2048,
    Delegate = 4096,
    ReturnValue = 8192,
    GenericParameter = 16384,
    All = 32767,
};
SCRIPT_ENUM(AttributeTargets, "System", Assembly, Module, Class, Struct, Enum, Constructor, Method, Property, Field,
            Event, Interface, Parameter, Delegate, ReturnValue, GenericParameter, All);

class AttributeUsageAttribute : public Attribute
{ // "System.AttributeUsageAttribute"
    SCRIPT_CLASS(AttributeUsageAttribute, Attribute);

public:
    void ctor(AttributeTargets validOn)
    {
        m_attributeTarget = validOn;
        m_inherited = true;
    }
    AttributeTargets get_ValidOn() { return m_attributeTarget; }
    bool get_AllowMultiple() { return m_allowMultiple; }
    void set_AllowMultiple(bool value) { m_allowMultiple = value; }
    bool get_Inherited() { return m_inherited; }
    void set_Inherited(bool value) { m_inherited = value; }

private:
    AttributeTargets m_attributeTarget;
    bool m_allowMultiple;
    bool m_inherited;
};

} // namespace System

#pragma pop_macro("SCRIPTRT_IMAGE")

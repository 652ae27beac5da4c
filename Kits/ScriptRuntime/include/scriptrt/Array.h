#pragma once
// Arrays: a 32-byte header (header, bounds pointer, 64-bit length), then the elements packed at
// the element size: element i of an array of element size s lies at 32 + i * s. Ranks 2 and 3 are
// row-major with lower bounds 0.
//
//   Ref<Array<float>> a = Array<float>::New(16);          // System.Single[]
//   a[3] = 1.5f;  for (float v : *a) ...                  // operator[] checks the index
//   Ref<Array2<int32_t>> g = Array2<int32_t>::New(4, 5);  // System.Int32[,]
//   g->at(1, 2) = 7;
#include <cstdint>

#include "scriptrt/Failures.h"
#include "scriptrt/Object.h"
#include "scriptrt/TypeOf.h"

namespace scriptrt
{

struct ArrayBounds
{
    int64_t length;
    int64_t lowerBound;
};

// Any array of any rank and element class.
System::Object* NewArray(const ClassInfo* elementClass, int64_t length);
System::Object* NewArray2(const ClassInfo* elementClass, int64_t length0, int64_t length1);
System::Object* NewArray3(const ClassInfo* elementClass, int64_t length0, int64_t length1, int64_t length2);
System::Object* NewArrayOfClass(const ClassInfo* arrayClass, const int64_t* lengths);
// A one-dimensional array whose elements are left as the collector hands them out (stale bytes),
// for a caller that writes every element before any script or collection can see the array.
// Only an element class of a value type holding no references (numbers, vectors, colours) gets
// such memory, decided by the element class itself; any other comes cleared as from NewArray.
System::Object* NewValueArrayUncleared(const ClassInfo* elementClass, int64_t length);

} // namespace scriptrt

namespace System
{

class Array : public Object
{ // "System.Array"
    SCRIPT_CLASS(Array, Object);

public:
    int32_t get_Length() const { return int32_t(length_); }
    int64_t get_LongLength() const { return length_; }
    int32_t get_Rank() const;
    int32_t GetLength(int32_t dimension) const;
    const scriptrt::ClassInfo* ElementClass() const;
    uint32_t ElementSize() const;
    void* ElementAddress(int64_t index) { return reinterpret_cast<char*>(this) + 32 + index * ElementSize(); }
    static void Copy(scriptrt::Ref<Array> source, int64_t sourceIndex, scriptrt::Ref<Array> destination,
                     int64_t destinationIndex, int64_t length);
    static void Clear(scriptrt::Ref<Array> array, int64_t index, int64_t length);
    // A shallow copy: same class and lengths, the elements copied as they stand (references are
    // shared, not cloned).
    scriptrt::Ref<Object> Clone();
    // Stores `value` at `index` of a one-dimensional array: null clears the element; a value type
    // unboxes, widening between primitives; a reference must be of the element class.
    void SetValue(scriptrt::Ref<Object> value, int32_t index);

protected:
    friend System::Object* scriptrt::NewArrayOfClass(const scriptrt::ClassInfo*, const int64_t*);
    scriptrt::ArrayBounds* Bounds() const { return static_cast<scriptrt::ArrayBounds*>(bounds_); }
    void* bounds_;   // ArrayBounds[rank], null for rank 1
    int64_t length_; // all elements
};
static_assert(sizeof(Array) == 32);

} // namespace System

namespace scriptrt
{

template<class T>
class Array : public System::Array
{
public:
    static Ref<Array> New(int64_t length) { return Ref<Array>(static_cast<Array*>(NewArray(ClassOf<T>(), length))); }
    static const ClassInfo* Class() { return ArrayClassGet(ClassOf<T>(), 1); }

    T* data() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + 32); }
    T* begin() { return data(); }
    T* end() { return data() + length_; }
    T& operator[](int64_t i)
    {
        if (uint64_t(i) >= uint64_t(length_))
            RaiseIndexOutOfRange();
        return data()[i];
    }
};

template<class T>
class Array2 : public System::Array
{
public:
    static Ref<Array2> New(int64_t n0, int64_t n1)
    {
        return Ref<Array2>(static_cast<Array2*>(NewArray2(ClassOf<T>(), n0, n1)));
    }
    static const ClassInfo* Class() { return ArrayClassGet(ClassOf<T>(), 2); }
    T* data() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + 32); }
    T& at(int64_t i, int64_t j)
    {
        if (uint64_t(i) >= uint64_t(Bounds()[0].length) || uint64_t(j) >= uint64_t(Bounds()[1].length))
            RaiseIndexOutOfRange();
        return data()[i * Bounds()[1].length + j];
    }
};

template<class T>
class Array3 : public System::Array
{
public:
    static Ref<Array3> New(int64_t n0, int64_t n1, int64_t n2)
    {
        return Ref<Array3>(static_cast<Array3*>(NewArray3(ClassOf<T>(), n0, n1, n2)));
    }
    static const ClassInfo* Class() { return ArrayClassGet(ClassOf<T>(), 3); }
    T* data() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + 32); }
    T& at(int64_t i, int64_t j, int64_t k)
    {
        if (uint64_t(i) >= uint64_t(Bounds()[0].length) || uint64_t(j) >= uint64_t(Bounds()[1].length) ||
            uint64_t(k) >= uint64_t(Bounds()[2].length))
            RaiseIndexOutOfRange();
        return data()[(i * Bounds()[1].length + j) * Bounds()[2].length + k];
    }
};

} // namespace scriptrt

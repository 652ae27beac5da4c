#pragma once
// SerializeTraits<T>: what every transfer kind needs to know about a field's type: its type name,
// whether it is a basic value, whether its memory bytes equal its serialized bytes, the fewest
// bytes one value takes in binary form (to bound array counts of untrusted data), and how to
// transfer it. Containers know how to resize for reading.
//
//     SerializeTraits<float>::GetTypeString()                   // "float"
//     SerializeTraits<std::vector<int>>::GetTypeString()        // "vector"
//     SerializeTraits<Vector3f>::Transfer(value, transfer)      // value.Transfer(transfer)
//
// Included by the transfer kinds; class headers do not need it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/TransferBase.h"

// ---- Classes with their own Transfer (the primary template) -----------------------------------

template<class T, class Enable = void>
struct SerializeTraits
{
    typedef T value_type;
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return T::MightContainPPtr(); }
    static constexpr bool AllowTransferOptimization() { return T::AllowTransferOptimization(); }
    static constexpr size_t MinimumSerializedSize()
    {
        if constexpr (requires { T::MinimumSerializedSize(); })
            return T::MinimumSerializedSize();
        else
            return AllowTransferOptimization() ? sizeof(T) : 1;
    }

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// ---- Basic values --------------------------------------------------------------------------------

template<class T>
struct SerializeTraitsForBasicType
{
    typedef T value_type;
    static constexpr bool IsBasicType() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumSerializedSize() { return sizeof(T); }

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define DEFINE_BASIC_SERIALIZE_TRAITS_(type, name)                   \
    template<>                                                       \
    struct SerializeTraits<type> : SerializeTraitsForBasicType<type> \
    {                                                                \
        static const char* GetTypeString() { return name; }          \
    };

DEFINE_BASIC_SERIALIZE_TRAITS_(bool, "bool")
DEFINE_BASIC_SERIALIZE_TRAITS_(char, "char")
DEFINE_BASIC_SERIALIZE_TRAITS_(signed char, "SInt8")
DEFINE_BASIC_SERIALIZE_TRAITS_(unsigned char, "UInt8")
DEFINE_BASIC_SERIALIZE_TRAITS_(short, "SInt16")
DEFINE_BASIC_SERIALIZE_TRAITS_(unsigned short, "UInt16")
DEFINE_BASIC_SERIALIZE_TRAITS_(int, "int")
DEFINE_BASIC_SERIALIZE_TRAITS_(unsigned int, "unsigned int")
DEFINE_BASIC_SERIALIZE_TRAITS_(long, "SInt64")
DEFINE_BASIC_SERIALIZE_TRAITS_(unsigned long, "UInt64")
DEFINE_BASIC_SERIALIZE_TRAITS_(long long, "SInt64")
DEFINE_BASIC_SERIALIZE_TRAITS_(unsigned long long, "UInt64")
DEFINE_BASIC_SERIALIZE_TRAITS_(float, "float")
DEFINE_BASIC_SERIALIZE_TRAITS_(double, "double")

#undef DEFINE_BASIC_SERIALIZE_TRAITS_

// Enumerations are stored as their underlying integer.
template<class T>
struct SerializeTraits<T, std::enable_if_t<std::is_enum_v<T>>>
{
    typedef std::underlying_type_t<T> Underlying;
    typedef T value_type;
    static const char* GetTypeString() { return SerializeTraits<Underlying>::GetTypeString(); }
    static constexpr bool IsBasicType() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumSerializedSize() { return sizeof(T); }

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(reinterpret_cast<Underlying&>(data));
    }
};

// ---- Compound forms --------------------------------------------------------------------------

template<class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    typedef std::pair<First, Second> value_type;
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<First>::MightContainPPtr() || SerializeTraits<Second>::MightContainPPtr();
    }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize()
    {
        return SerializeTraits<First>::MinimumSerializedSize() + SerializeTraits<Second>::MinimumSerializedSize();
    }

    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Resizable containers: the element type, resizing for a read, and whether elements are contiguous.
template<class Container>
struct SerializeContainerTraits;

template<class T, class Allocator>
struct SerializeContainerTraits<std::vector<T, Allocator>>
{
    typedef T value_type;
    static constexpr bool kContiguous = !std::is_same_v<T, bool>;
    static void ResizeForRead(std::vector<T, Allocator>& data, size_t count, MemLabelIdentifier) { data.resize(count); }
};

template<class T, size_t Align>
struct SerializeContainerTraits<dynamic_array<T, Align>>
{
    typedef T value_type;
    static constexpr bool kContiguous = true;
    static void ResizeForRead(dynamic_array<T, Align>& data, size_t count, MemLabelIdentifier label)
    {
        if (data.capacity() == 0)
            data.set_memory_label(label);
        // Elements read as one block need no construction: the read fills (or zeroes) every byte.
        if constexpr (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                      SerializeTraits<T>::AllowTransferOptimization())
            data.resize_uninitialized(count);
        else
            data.resize_initialized(count, T());
    }
};

template<class T, class Compare, class Allocator>
struct SerializeContainerTraits<std::set<T, Compare, Allocator>>
{
    typedef T value_type;
    static constexpr bool kContiguous = false;
};

template<>
struct SerializeContainerTraits<std::string>
{
    typedef char value_type;
    static constexpr bool kContiguous = true;
    static void ResizeForRead(std::string& data, size_t count, MemLabelIdentifier) { data.resize(count); }
};

template<>
struct SerializeContainerTraits<EngineString>
{
    typedef char value_type;
    static constexpr bool kContiguous = true;
    static void ResizeForRead(EngineString& data, size_t count, MemLabelIdentifier) { data.resize(count); }
    // A string that holds no block and is read no longer than its inline room takes its
    // characters straight from the stored bytes: no resize call, no zero-fill before the copy.
    static bool CanAssignStored(const EngineString& data, size_t count)
    {
        return !data.is_long() && count <= EngineString::kInlineCapacity;
    }
    static void AssignStored(EngineString& data, const uint8_t* bytes, size_t count)
    {
        data.Init(reinterpret_cast<const char*>(bytes), count);
    }
};

// Arrays: "vector" (and "set"): an int32 count, then the elements.
template<class Container, const char* (*TypeName)()>
struct SerializeTraitsForArray
{
    typedef Container value_type;
    typedef typename SerializeContainerTraits<Container>::value_type element_type;
    static const char* GetTypeString() { return TypeName(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<element_type>::MightContainPPtr(); }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 4; }

    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

namespace serialize_detail
{
inline const char* VectorTypeName()
{
    return "vector";
}
inline const char* SetTypeName()
{
    return "set";
}
inline const char* MapTypeName()
{
    return "map";
}
}

template<class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>>
    : SerializeTraitsForArray<std::vector<T, Allocator>, &serialize_detail::VectorTypeName>
{
};

template<class T, size_t Align>
struct SerializeTraits<dynamic_array<T, Align>>
    : SerializeTraitsForArray<dynamic_array<T, Align>, &serialize_detail::VectorTypeName>
{
};

template<class T, class Compare, class Allocator>
struct SerializeTraits<std::set<T, Compare, Allocator>>
    : SerializeTraitsForArray<std::set<T, Compare, Allocator>, &serialize_detail::SetTypeName>
{
};

// Strings: "string", an array of "char" (its "Array" node carries kHideInEditorMask), then alignment.
template<class String>
struct SerializeTraitsForString
{
    typedef String value_type;
    static const char* GetTypeString() { return "string"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 4; }

    template<class TransferFunction>
    static void Transfer(String& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHideInEditorMask);
        transfer.Align();
    }
};

template<>
struct SerializeTraits<std::string> : SerializeTraitsForString<std::string>
{
};

template<>
struct SerializeTraits<EngineString> : SerializeTraitsForString<EngineString>
{
};

// Maps: "map", an array of "pair" elements ("first", "second").
template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
{
    typedef std::map<Key, Value, Compare, Allocator> value_type;
    typedef std::pair<Key, Value> element_type;
    static const char* GetTypeString() { return "map"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<element_type>::MightContainPPtr(); }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 4; }

    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

// Multimaps: stored as maps; a read inserts every entry after the ones with an equal key, so
// equal keys keep the order of the stream.
template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
{
    typedef std::multimap<Key, Value, Compare, Allocator> value_type;
    typedef std::pair<Key, Value> element_type;
    static const char* GetTypeString() { return "map"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<element_type>::MightContainPPtr(); }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 4; }

    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

// ---- Byte order ------------------------------------------------------------------------------

template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "only scalars are byte-swapped");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t v;
        std::memcpy(&v, &value, 2);
        v = __builtin_bswap16(v);
        std::memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t v;
        std::memcpy(&v, &value, 4);
        v = __builtin_bswap32(v);
        std::memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t v;
        std::memcpy(&v, &value, 8);
        v = __builtin_bswap64(v);
        std::memcpy(&value, &v, 8);
    }
}

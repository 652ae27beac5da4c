#pragma once
// JsonSerializeTraits<T>: the JSON form of a compound type, used by JsonWriteTransfer and
// JsonReadTransfer. By default a type's JSON form is its own Transfer function: one member per
// transferred field, under the field's serialized name. The specializations below give the JSON
// forms that differ from a type's stored form:
//
//     ColorRGBA32     {"r": 255, "g": 128, "b": 0, "a": 255}            (stored: one packed "rgba")
//     AnimationCurve  {"serializedVersion": "2", "m_Curve": [...], "m_PreInfinity": 2,
//                      "m_PostInfinity": 2, "m_RotationOrder": 4}       (null "m_Curve" empties the keys)
//     PPtr<T>         {"m_FileID": instance id, "m_PathID": 0}          (a missing "m_FileID" keeps the reference;
//                                                                        Runtime/BaseClasses/PPtrJsonTraits.h)
//     GUIStyle        the stored members, "m_Font" and the states' "m_Background" as {"instanceID": id}
//                     (JsonGUIStyleTraits.h)
//
// A type with its own JSON form specializes JsonSerializeTraits in a header that this one includes,
// so every translation unit that instantiates a JSON transfer sees the same form.
//
// Also classifies field types for the transfers: scalars, strings and arrays are written directly;
// everything else is a JSON object filled through JsonSerializeTraits<T>::Transfer.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace json_detail
{
template<class T>
struct IsArrayContainer : std::false_type
{
    typedef void element_type;
};
template<class T, class Allocator>
struct IsArrayContainer<std::vector<T, Allocator>> : std::bool_constant<!std::is_same_v<T, bool>>
{
    typedef T element_type;
};
template<class T, size_t Align>
struct IsArrayContainer<dynamic_array<T, Align>> : std::true_type
{
    typedef T element_type;
};

template<class T>
inline constexpr bool kIsScalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;
template<class T>
inline constexpr bool kIsString = std::is_same_v<T, std::string> || std::is_base_of_v<EngineStringTag, T>;
template<class T>
inline constexpr bool kIsArray = IsArrayContainer<T>::value;
template<class T>
inline constexpr bool kIsStdVector = false;
template<class T, class Allocator>
inline constexpr bool kIsStdVector<std::vector<T, Allocator>> = true;

// Maps and sets have no JSON form: a type whose Transfer holds one cannot go through JSON.
template<class T>
inline constexpr bool kIsUnsupportedContainer = false;
template<class K, class V, class C, class A>
inline constexpr bool kIsUnsupportedContainer<std::map<K, V, C, A>> = true;
template<class T, class C, class A>
inline constexpr bool kIsUnsupportedContainer<std::set<T, C, A>> = true;
} // namespace json_detail

// ---- Default: the type's own Transfer -----------------------------------------------------------

template<class T, class Enable = void>
struct JsonSerializeTraits
{
    // The type name the reader keeps while it reads the value (old field names are keyed by it).
    static const char* GetTypeString() { return SerializeTraits<T>::GetTypeString(); }

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        SerializeTraits<T>::Transfer(data, transfer);
    }
};

// ---- Types whose JSON form lives with their records --------------------------------------------

// GUI styles and their states (Runtime/Scripting/Serialization/JsonGUIStyleTraits.h): font and
// background textures in the instance-ID form. Declared here so that a transfer of a style without that header fails to
// compile instead of silently taking the stored form.
class GUIStyle;
struct GUIStyleState;
template<>
struct JsonSerializeTraits<GUIStyle>;
template<>
struct JsonSerializeTraits<GUIStyleState>;

// Object references (Runtime/BaseClasses/PPtrJsonTraits.h, with the object model): declared here
// for the same reason.
template<class T>
class PPtr;
template<class T>
class DirectPPtr;
template<class T>
struct JsonInstanceIDReference;
template<class T>
struct JsonSerializeTraits<PPtr<T>>;
template<class T>
struct JsonSerializeTraits<DirectPPtr<T>>;
template<class T>
struct JsonSerializeTraits<JsonInstanceIDReference<T>>;

// ---- 32-bit colour: four byte members ------------------------------------------------------------

template<>
struct JsonSerializeTraits<ColorRGBA32>
{
    static const char* GetTypeString() { return "ColorRGBA"; }

    template<class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};

// ---- Animation curve: version 2, the keys, the wrap modes --------------------------------------

template<>
struct JsonSerializeTraits<AnimationCurve>
{
    static const char* GetTypeString() { return "AnimationCurve"; }

    template<class TransferFunction>
    static void Transfer(AnimationCurve& curve, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(curve.GetKeysForEdit(), "m_Curve");
        int32_t preInfinity = curve.GetPreInfinityCode();
        int32_t postInfinity = curve.GetPostInfinityCode();
        int32_t rotationOrder = curve.GetRotationOrder();
        transfer.Transfer(preInfinity, "m_PreInfinity");
        transfer.Transfer(postInfinity, "m_PostInfinity");
        transfer.Transfer(rotationOrder, "m_RotationOrder");
        if constexpr (TransferFunction::IsReading())
        {
            curve.SetPreInfinityCode(preInfinity);
            curve.SetPostInfinityCode(postInfinity);
            curve.SetRotationOrder(rotationOrder);
            // The keys may have changed even when no other member was present.
            curve.InvalidateCache();
        }
    }
};

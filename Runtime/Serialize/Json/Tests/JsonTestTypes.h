#pragma once
// Shared helpers of the JSON transfer tests: plain serializable structures and one-call
// conversions of a value to text and back.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "Runtime/Serialize/SerializeUtility.h"

// The nested class of the documented example: one float.
struct JsonTestInner
{
    DECLARE_SERIALIZE_NO_PPTR(JsonTestInner)
    float ratio = 0.1f;
};

template<class TransferFunction>
void JsonTestInner::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ratio, "ratio");
}

// The documented example: an int, a float, a string, an int array, a bool and a nested class.
struct JsonTestExample
{
    DECLARE_SERIALIZE_NO_PPTR(JsonTestExample)
    int32_t count = 3;
    float speed = 0.5f;
    EngineString title = "a\"b";
    dynamic_array<int32_t> ids{1, 2};
    bool on = true;
    JsonTestInner inner;
};

template<class TransferFunction>
void JsonTestExample::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(count, "count");
    transfer.Transfer(speed, "speed");
    transfer.Transfer(title, "title");
    transfer.Transfer(ids, "ids");
    transfer.Transfer(on, "on");
    transfer.Transfer(inner, "inner");
}

// The value's fields written into the root object, as the JSON utility writes a script object.
template<class T>
std::string WriteJson(T& value, bool pretty = false, uint32_t options = 0)
{
    JsonWriteTransfer transfer(options);
    JsonSerializeTraits<T>::Transfer(value, transfer);
    std::string text;
    transfer.OutputToString(text, pretty);
    return text;
}

// One value written as the member "v" of the root.
template<class T>
std::string WriteJsonMember(T& value, TransferMetaFlags metaFlags = 0, uint32_t options = 0)
{
    JsonWriteTransfer transfer(options);
    transfer.Transfer(value, "v", metaFlags);
    std::string text;
    transfer.OutputToString(text, false);
    return text;
}

// The value's fields read from the root object of the text.
template<class T>
void ReadJson(const std::string& text, T& value, uint32_t options = 0)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    JsonReadTransfer transfer(buffer.data(), options, kMemDefault, true);
    JsonSerializeTraits<T>::Transfer(value, transfer);
}

// The member "v" of {"v": valueText} read into value (which keeps its content when nothing is read).
template<class T>
T ReadJsonMember(const std::string& valueText, T value, TransferMetaFlags metaFlags = 0, bool* wasRead = nullptr)
{
    std::string text = "{\"v\":" + valueText + "}";
    JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
    transfer.Transfer(value, "v", metaFlags);
    if (wasRead)
        *wasRead = transfer.MemberWasRead();
    return value;
}

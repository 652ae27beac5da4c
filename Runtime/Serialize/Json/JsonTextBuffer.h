#pragma once
// JsonTextBuffer: JSON text written from a document, in one growing buffer of temporary memory.
// WriteJsonText is the one writer of the JSON transfers: RapidJSON's Writer (compact) or
// PrettyWriter (four blanks per level, "name": value, empty containers kept as {} and []),
// with two rules of its own for doubles:
//   - negative zero is written as 0.0;
//   - NaN, +infinity and -infinity, which JSON numbers cannot hold, are written as the strings
//     "NaN", "Infinity" and "-Infinity" (JsonReadTransfer reads these back into floats and doubles).
//
//     JsonTextBuffer text;
//     WriteJsonText(document, true, text);
//     output.assign(text.GetString(), text.GetSize());

#include <cstddef>

#include <rapidjson/stringbuffer.h>

#include "Runtime/Serialize/Json/JsonTempAllocator.h"

class JsonTextBuffer
{
public:
    typedef rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, JsonTempAllocator> Buffer;

    // capacity: bytes reserved up front (the buffer grows by half its size when full).
    explicit JsonTextBuffer(size_t capacity = 4096) : m_Buffer(&m_Allocator, capacity) {}

    // NUL-terminated.
    const char* GetString() const { return m_Buffer.GetString(); }
    size_t GetSize() const { return m_Buffer.GetSize(); }
    Buffer& GetBuffer() { return m_Buffer; }

private:
    JsonTempAllocator m_Allocator;
    Buffer m_Buffer;
};

void WriteJsonText(const JsonValue& root, bool pretty, JsonTextBuffer& output);

#pragma once
// StreamedResource: a byte range of a resource file, as serialized objects refer to the data
// the asynchronous reader streams in ("m_Source", "m_Offset", "m_Size").

#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"

struct StreamedResource
{
    EngineString m_Source; // path of the resource file
    uint64_t m_Offset = 0; // byte offset in that file
    uint64_t m_Size = 0;   // byte count

    bool operator==(const StreamedResource& other) const
    {
        return m_Offset == other.m_Offset && m_Size == other.m_Size && m_Source == other.m_Source;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }
};

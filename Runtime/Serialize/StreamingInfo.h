#pragma once
// StreamingInfo: bytes stored outside the object, in another file ("offset", "size", "path").
//
//     StreamingInfo info;                        // what a texture keeps for its pixel data
//     transfer.TransferStreamingInfo(info, "m_StreamData");

#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/SerializeUtility.h"

struct StreamingInfo
{
    DECLARE_SERIALIZE_NO_PPTR(StreamingInfo)

    uint32_t offset = 0;
    uint32_t size = 0;
    EngineString path;

    bool operator==(const StreamingInfo& o) const { return offset == o.offset && size == o.size && path == o.path; }
};

template<class TransferFunction>
void StreamingInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(offset, "offset");
    transfer.Transfer(size, "size");
    transfer.Transfer(path, "path");
}

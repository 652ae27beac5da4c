#include "Runtime/Networking/NetworkViewID.h"

#include <cstdio>

std::string NetworkViewID::GetString(const NetworkViewID& id)
{
    char text[128];
    if (id.type == kScene)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id.id, id.levelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", id.id);
    return text;
}

void WriteCompressedViewID(const NetworkViewID& viewID, netkit::BitStream& stream)
{
    const bool allocated = viewID.type != NetworkViewID::kScene;
    if (!allocated)
    {
        if (viewID.id < 1024 && viewID.levelPrefix <= 15)
        {
            stream.WriteBits(0, 2);
            stream.WriteBits(viewID.levelPrefix, 4);
            stream.WriteBits(viewID.id, 10);
            return;
        }
        if (viewID.id <= 16383 && viewID.levelPrefix <= 32767)
        {
            stream.WriteBits(0x4, 3); // 1, 0, 0
            stream.WriteBits(viewID.levelPrefix, 15);
            stream.WriteBits(viewID.id, 14);
            return;
        }
        stream.WriteBits(0x6, 3); // 1, 1, scene
        return;
    }
    if (viewID.id <= 16383)
    {
        stream.WriteBits(0x1, 2); // 0, 1
        stream.WriteBits(viewID.id, 14);
        return;
    }
    if (viewID.id <= 536870911u)
    {
        stream.WriteBits(0x5, 3); // 1, 0, 1
        stream.WriteBits(viewID.id, 29);
        return;
    }
    stream.WriteBits(0x7, 3); // 1, 1, allocated
}

bool ReadCompressedViewID(NetworkViewID& viewID, netkit::BitStream& stream)
{
    viewID = NetworkViewID();
    if (stream.BitsLeft() < 16)
        return false;
    bool wide = false, type = false;
    stream.ReadBit(wide);
    if (!wide)
    {
        stream.ReadBit(type);
        uint64_t value = 0;
        if (type)
        {
            stream.ReadBits(value, 14);
            viewID.id = static_cast<uint32_t>(value);
            viewID.type = NetworkViewID::kAllocated;
        }
        else
        {
            stream.ReadBits(value, 4);
            viewID.levelPrefix = static_cast<uint32_t>(value);
            stream.ReadBits(value, 10);
            viewID.id = static_cast<uint32_t>(value);
            viewID.type = NetworkViewID::kScene;
        }
        return true;
    }
    bool reserved = false;
    stream.ReadBit(reserved);
    if (stream.BitsLeft() < (reserved ? 62u : 30u))
        return false;
    stream.ReadBit(type);
    if (reserved)
    {
        viewID.type = type ? NetworkViewID::kAllocated : NetworkViewID::kScene;
        return true;
    }
    uint64_t value = 0;
    if (type)
    {
        stream.ReadBits(value, 29);
        viewID.id = static_cast<uint32_t>(value);
        viewID.type = NetworkViewID::kAllocated;
    }
    else
    {
        stream.ReadBits(value, 15);
        viewID.levelPrefix = static_cast<uint32_t>(value);
        stream.ReadBits(value, 14);
        viewID.id = static_cast<uint32_t>(value);
        viewID.type = NetworkViewID::kScene;
    }
    return true;
}

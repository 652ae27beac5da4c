#pragma once
// The identity of a network view on every peer: level prefix, identifier and type (1 a scene
// identifier, 0 one handed out at run time in batches), and its compressed wire form.

#include "Kits/NetworkingKit/BitStream.h"

#include <cstdint>
#include <string>

struct NetworkViewID
{
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = 0;

    enum Type : uint32_t
    {
        kAllocated = 0,
        kScene = 1,
    };

    bool operator==(const NetworkViewID& other) const
    {
        return levelPrefix == other.levelPrefix && id == other.id && type == other.type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }
    bool IsUnassigned() const { return levelPrefix == 0 && id == 0 && type == 0; }

    static NetworkViewID Unassigned() { return NetworkViewID(); }
    static NetworkViewID Scene(uint32_t id, uint32_t levelPrefix = 0) { return {levelPrefix, id, kScene}; }
    static NetworkViewID Allocated(uint32_t id) { return {0, id, kAllocated}; }

    // "SceneID: %u Level Prefix: %u" for a scene identifier, else "AllocatedID: %u".
    static std::string GetString(const NetworkViewID& id);
    std::string ToString() const { return GetString(*this); }

    // Stored as "NetworkViewID": "m_ID" and "m_Type"; the level prefix is never stored.
    static const char* GetTypeString() { return "NetworkViewID"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(type, "m_Type");
    }
};

// The compressed form: 16 bits for scene identifiers below 1024 with a level prefix up to 15 and
// allocated ones up to 16383, 32 bits up to 16383 / prefix 32767 (scene) and 2^29 - 1
// (allocated). An identifier beyond those is written as the reserved 64-bit form's three prefix
// bits, which every reader takes for the zero identifier of that type; the stream stays readable.
void WriteCompressedViewID(const NetworkViewID& viewID, netkit::BitStream& stream);
bool ReadCompressedViewID(NetworkViewID& viewID, netkit::BitStream& stream);

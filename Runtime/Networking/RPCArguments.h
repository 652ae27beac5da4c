#pragma once
// The arguments of a call by name, as the receiving scripts decode them parameter by parameter:
// every value in its own form on the kit bit stream (a bool one bit, a byte 8 bits, an int or a
// player 32 bits, a float exact, a text 16-bit count and bytes, a view identifier compressed, a
// vector or rotation as its floats). An array travels as an int count, then each element in its
// element's own form; a reader checks the count against the bits left before it allocates.
//
//     netkit::BitStream args;
//     RPCArgumentWriter(args).Add(int32_t(3)).AddArray(std::vector<Vector3f>{a, b});
//     view.RPC("Salvo", kRPCOthers, 0, args);

#include "Kits/NetworkingKit/BitStream.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Networking/NetworkViewID.h"

#include <cstdint>
#include <string>
#include <vector>

// The kinds of value a call's parameter may have.
enum class RPCValueKind
{
    kBool,
    kByte,
    kInt,
    kFloat,
    kString,
    kPlayer,
    kViewID,
    kVector3,
    kQuaternion,
};

// The fewest bits one value of the kind takes on the wire.
unsigned RPCValueMinimumBits(RPCValueKind kind);

// Reads an array's count: false (nothing allocated yet) when the count is missing, negative, or
// more elements than the bits left could hold at their smallest.
bool ReadRPCArrayCount(netkit::BitStream& stream, RPCValueKind element, int32_t& count);

class RPCArgumentWriter
{
public:
    explicit RPCArgumentWriter(netkit::BitStream& stream) : m_Stream(stream) {}

    RPCArgumentWriter& Add(bool value);
    RPCArgumentWriter& Add(uint8_t value);
    RPCArgumentWriter& Add(int32_t value);
    RPCArgumentWriter& Add(float value);
    RPCArgumentWriter& Add(const std::string& value);
    RPCArgumentWriter& Add(const char* value) { return Add(std::string(value)); }
    RPCArgumentWriter& Add(const NetworkViewID& value);
    RPCArgumentWriter& Add(const Vector3f& value);
    RPCArgumentWriter& Add(const Quaternionf& value);
    // A player travels as its index.
    RPCArgumentWriter& AddPlayer(int32_t index) { return Add(index); }

    template<class T>
    RPCArgumentWriter& AddArray(const std::vector<T>& values)
    {
        m_Stream.Write(static_cast<int32_t>(values.size()));
        for (const T& value : values)
            Add(value);
        return *this;
    }
    RPCArgumentWriter& AddArray(const std::vector<bool>& values);
    RPCArgumentWriter& AddPlayerArray(const std::vector<int32_t>& indices) { return AddArray(indices); }

private:
    netkit::BitStream& m_Stream;
};

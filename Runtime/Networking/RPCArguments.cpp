#include "Runtime/Networking/RPCArguments.h"

#include "Kits/NetworkingKit/TextCompressor.h"
#include "Runtime/Networking/StatePacker.h"

unsigned RPCValueMinimumBits(RPCValueKind kind)
{
    switch (kind)
    {
        case RPCValueKind::kBool: return 1;
        case RPCValueKind::kByte: return 8;
        case RPCValueKind::kInt:
        case RPCValueKind::kFloat:
        case RPCValueKind::kPlayer: return 32;
        // The empty text: its count alone.
        case RPCValueKind::kString: return 16;
        // The shortest compressed forms: two prefix bits and 14 bits of number.
        case RPCValueKind::kViewID: return 16;
        case RPCValueKind::kVector3: return 96;
        case RPCValueKind::kQuaternion: return 128;
    }
    return 1;
}

bool ReadRPCArrayCount(netkit::BitStream& stream, RPCValueKind element, int32_t& count)
{
    count = 0;
    int32_t read = 0;
    if (!stream.Read(read) || read < 0)
        return false;
    if (static_cast<uint64_t>(read) * RPCValueMinimumBits(element) > stream.BitsLeft())
        return false;
    count = read;
    return true;
}

RPCArgumentWriter& RPCArgumentWriter::Add(bool value)
{
    m_Stream.WriteBit(value);
    return *this;
}

RPCArgumentWriter& RPCArgumentWriter::Add(uint8_t value)
{
    m_Stream.Write(value);
    return *this;
}

RPCArgumentWriter& RPCArgumentWriter::Add(int32_t value)
{
    m_Stream.Write(value);
    return *this;
}

RPCArgumentWriter& RPCArgumentWriter::Add(float value)
{
    m_Stream.Write(value);
    return *this;
}

RPCArgumentWriter& RPCArgumentWriter::Add(const std::string& value)
{
    netkit::TextCompressor::EncodeString(value, StatePacker::kTextLimit, m_Stream);
    return *this;
}

RPCArgumentWriter& RPCArgumentWriter::Add(const NetworkViewID& value)
{
    WriteCompressedViewID(value, m_Stream);
    return *this;
}

RPCArgumentWriter& RPCArgumentWriter::Add(const Vector3f& value)
{
    m_Stream.Write(value.x);
    m_Stream.Write(value.y);
    m_Stream.Write(value.z);
    return *this;
}

RPCArgumentWriter& RPCArgumentWriter::Add(const Quaternionf& value)
{
    m_Stream.Write(value.x);
    m_Stream.Write(value.y);
    m_Stream.Write(value.z);
    m_Stream.Write(value.w);
    return *this;
}

RPCArgumentWriter& RPCArgumentWriter::AddArray(const std::vector<bool>& values)
{
    m_Stream.Write(static_cast<int32_t>(values.size()));
    for (bool value : values)
        m_Stream.WriteBit(value);
    return *this;
}

#include "Runtime/Networking/StatePacker.h"

#include "Kits/NetworkingKit/TextCompressor.h"

#include <cmath>
#include <cstring>

StatePacker::StatePacker(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                         int previousSize, bool reading)
    : m_Stream(stream)
    , m_Previous(previousState)
    , m_PreviousSize(previousState == nullptr ? 0 : previousSize)
    , m_NewState(newState)
    , m_Reading(reading)
{
    if (m_PreviousSize < 0)
        m_PreviousSize = 0;
    // A new state is mostly as long as the previous one.
    if (m_NewState != nullptr && m_NewState->capacity() < m_NewState->size() + static_cast<size_t>(m_PreviousSize))
        m_NewState->reserve(m_NewState->size() + static_cast<size_t>(m_PreviousSize));
}

template<typename T>
T StatePacker::ReadPrevious()
{
    T value{};
    // Past the end a previous value reads as zero; the position moves on all the same.
    if (m_Previous != nullptr && m_PreviousPosition + static_cast<int64_t>(sizeof(T)) <= m_PreviousSize)
        std::memcpy(&value, m_Previous + m_PreviousPosition, sizeof(T));
    m_PreviousPosition += static_cast<int64_t>(sizeof(T));
    return value;
}

template<>
NetworkViewID StatePacker::ReadPrevious<NetworkViewID>()
{
    NetworkViewID id;
    id.levelPrefix = ReadPrevious<uint32_t>();
    id.id = ReadPrevious<uint32_t>();
    id.type = ReadPrevious<uint32_t>();
    return id;
}

template<typename T>
void StatePacker::Append(const T& value)
{
    if (m_NewState == nullptr)
        return;
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    m_NewState->insert(m_NewState->end(), bytes, bytes + sizeof(T));
}

template<>
void StatePacker::Append<NetworkViewID>(const NetworkViewID& id)
{
    Append(id.levelPrefix);
    Append(id.id);
    Append(id.type);
}

std::string StatePacker::ReadPreviousText()
{
    if (m_Previous == nullptr || m_PreviousPosition + 4 > m_PreviousSize)
        return std::string();
    uint32_t length = 0;
    std::memcpy(&length, m_Previous + m_PreviousPosition, 4);
    const int64_t start = m_PreviousPosition + 4;
    // Cut or not, the text is skipped as a whole; cut, it reads as empty.
    m_PreviousPosition = start + length;
    if (static_cast<int64_t>(length) > m_PreviousSize - start)
        return std::string();
    return std::string(reinterpret_cast<const char*>(m_Previous) + start, length);
}

void StatePacker::AppendText(const std::string& text)
{
    if (m_NewState == nullptr)
        return;
    Append(static_cast<uint32_t>(text.size()));
    m_NewState->insert(m_NewState->end(), text.begin(), text.end());
}

template<typename T, typename Equal, typename Write, typename Read>
void StatePacker::SerializeValue(T& value, Equal equal, Write write, Read read, bool failClearsOk)
{
    const bool delta = m_NewState != nullptr;
    if (!m_Reading)
    {
        if (!delta)
        {
            write(value);
            m_Changed = true;
            return;
        }
        const T previous = ReadPrevious<T>();
        if (equal(value, previous))
        {
            m_Stream.WriteBit(false);
            Append(previous);
            return;
        }
        m_Stream.WriteBit(true);
        write(value);
        Append(value);
        m_Changed = true;
        return;
    }
    if (!delta)
    {
        if (!read(value) && failClearsOk)
            m_Ok = false;
        return;
    }
    const T previous = ReadPrevious<T>();
    bool bit = false;
    if (!m_Stream.ReadBit(bit))
    {
        if (failClearsOk)
            m_Ok = false;
        value = previous;
    }
    else if (bit)
    {
        T read_value = value;
        if (read(read_value))
            value = read_value;
        else
        {
            if (failClearsOk)
                m_Ok = false;
            value = previous;
        }
    }
    else
        value = previous;
    Append(value);
}

void StatePacker::Serialize(bool& value)
{
    const bool delta = m_NewState != nullptr;
    if (!m_Reading)
    {
        // Always one bit, never behind a change bit.
        m_Stream.WriteBit(value);
        if (delta)
        {
            const uint8_t previous = ReadPrevious<uint8_t>();
            if ((previous != 0) != value)
                m_Changed = true;
            Append(static_cast<uint8_t>(value ? 1 : 0));
        }
        else
            m_Changed = true;
        return;
    }
    if (delta)
        ReadPrevious<uint8_t>();
    bool bit = false;
    if (m_Stream.ReadBit(bit))
        value = bit;
    else
        m_Ok = false;
    if (delta)
        Append(static_cast<uint8_t>(value ? 1 : 0));
}

void StatePacker::Serialize(char& value)
{
    SerializeValue(
        value, [](char a, char b) { return a == b; }, [this](char v) { m_Stream.Write(static_cast<uint8_t>(v)); },
        [this](char& v) {
            uint8_t raw = 0;
            if (!m_Stream.Read(raw))
                return false;
            v = static_cast<char>(raw);
            return true;
        },
        true);
}

void StatePacker::Serialize(short& value)
{
    SerializeValue(
        value, [](short a, short b) { return a == b; }, [this](short v) { m_Stream.Write(static_cast<int16_t>(v)); },
        [this](short& v) {
            int16_t raw = 0;
            if (!m_Stream.Read(raw))
                return false;
            v = raw;
            return true;
        },
        true);
}

void StatePacker::Serialize(int& value)
{
    SerializeValue(
        value, [](int a, int b) { return a == b; }, [this](int v) { m_Stream.Write(static_cast<int32_t>(v)); },
        [this](int& v) {
            int32_t raw = 0;
            if (!m_Stream.Read(raw))
                return false;
            v = raw;
            return true;
        },
        true);
}

void StatePacker::Serialize(float& value, float maxDelta)
{
    SerializeValue(
        value, [maxDelta](float a, float b) { return std::fabs(a - b) <= maxDelta; },
        [this](float v) { m_Stream.Write(v); }, [this](float& v) { return m_Stream.Read(v); }, true);
}

void StatePacker::Serialize(Vector3f& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

void StatePacker::Serialize(Quaternionf& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

void StatePacker::Serialize(NetworkViewID& value)
{
    SerializeValue(
        value, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; },
        [this](const NetworkViewID& v) { WriteCompressedViewID(v, m_Stream); },
        [this](NetworkViewID& v) {
            // A failed read yields the all-zero identifier.
            if (ReadCompressedViewID(v, m_Stream))
                return true;
            v = NetworkViewID();
            return false;
        },
        true);
    if (m_Reading && !m_Ok && m_NewState == nullptr)
        value = NetworkViewID();
}

void StatePacker::Serialize(std::string& value)
{
    const bool delta = m_NewState != nullptr;
    if (!m_Reading)
    {
        if (!delta)
        {
            netkit::TextCompressor::EncodeString(value, kTextLimit, m_Stream);
            m_Changed = true;
            return;
        }
        const std::string previous = ReadPreviousText();
        if (previous == value)
        {
            m_Stream.WriteBit(false);
            AppendText(previous);
            return;
        }
        m_Stream.WriteBit(true);
        netkit::TextCompressor::EncodeString(value, kTextLimit, m_Stream);
        AppendText(value);
        m_Changed = true;
        return;
    }
    if (!delta)
    {
        // A failed text read yields empty text and leaves `ok` alone.
        if (!netkit::TextCompressor::DecodeString(value, kTextLimit, m_Stream))
            value.clear();
        return;
    }
    const std::string previous = ReadPreviousText();
    bool bit = false;
    if (!m_Stream.ReadBit(bit) || !bit)
        value = previous;
    else
    {
        std::string read;
        value = netkit::TextCompressor::DecodeString(read, kTextLimit, m_Stream) ? read : previous;
    }
    AppendText(value);
}

void StatePacker::Serialize(uint8_t* bytes, int length)
{
    if (length <= 0 || bytes == nullptr)
        return;
    if (!m_Reading)
    {
        m_Stream.WriteBytes(bytes, static_cast<size_t>(length));
        m_Changed = true;
        return;
    }
    if (!m_Stream.ReadBytes(bytes, static_cast<size_t>(length)))
        m_Ok = false;
}

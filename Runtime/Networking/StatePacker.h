#pragma once
// Writes or reads the values of one state on a kit bit stream. With a previous state (delta
// mode: a new-state vector is given) every value travels behind a change bit and only changed
// values are written; the previous and new states are plain records of the values in host
// byte order (bool and char 1 byte, short 2, int and float 4, view identifier 12, text as a
// 32-bit length and its bytes). Reads never fail hard: `IsOk` tells whether the stream ran out.

#include "Kits/NetworkingKit/BitStream.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Networking/NetworkViewID.h"

#include <cstdint>
#include <string>
#include <vector>

class StatePacker
{
public:
    static constexpr unsigned kTextLimit = 4096;

    // `newState` null: no previous state is in use. `previousState` may be null with size 0.
    StatePacker(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                int previousSize, bool reading);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    netkit::BitStream& Stream() { return m_Stream; }

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(short& value);
    void Serialize(int& value);
    void Serialize(float& value, float maxDelta = -1.0f);
    void Serialize(Vector3f& value, float maxDelta = -1.0f);
    void Serialize(Quaternionf& value, float maxDelta = -1.0f);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // Raw bytes of a known length, only without a previous state (call arguments).
    void Serialize(uint8_t* bytes, int length);

private:
    template<typename T>
    T ReadPrevious();
    template<typename T>
    void Append(const T& value);
    template<typename T, typename Equal, typename Write, typename Read>
    void SerializeValue(T& value, Equal equal, Write write, Read read, bool failClearsOk);
    std::string ReadPreviousText();
    void AppendText(const std::string& text);

    netkit::BitStream& m_Stream;
    // 64 bits: a previous text may claim a length that skips far past the record.
    int64_t m_PreviousPosition = 0;
    const uint8_t* m_Previous = nullptr;
    int m_PreviousSize = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    bool m_Changed = false;
    bool m_Reading = false;
    bool m_Ok = true;
};

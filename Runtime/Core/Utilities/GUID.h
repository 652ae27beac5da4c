#pragma once
// GUID: 128 bits as four 32-bit words. Text form: 32 lower-case hexadecimal digits, eight
// per word with the least significant nibble first (the words 0x12345678, 0, 0, 0 read
// "87654321" followed by 24 zeros).
//
//     GUID id;
//     GenerateGUID(id);
//     EngineString text = GUIDToString(id);
//     GUID back;
//     if (StringToGUID(text.c_str(), back) && back == id) ...

#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"

struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    bool operator==(const GUID&) const = default;
};

// A GUID as stored data holds it: the type "GUID" with its four words "data[0]" to "data[3]".
struct SerializedGUID : GUID
{
    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// A new random (version 4) UUID's 16 bytes. False, with an all-zero GUID, only when the
// system has no random source.
bool GenerateGUID(GUID& out);

EngineString GUIDToString(const GUID& guid);
// Writes the 32 digits and a terminating zero.
void GUIDToString(const GUID& guid, char (&out)[33]);
// The inverse of GUIDToString; either case. Anything but exactly 32 hexadecimal digits
// gives false and an all-zero GUID.
bool StringToGUID(const char* text, GUID& out);

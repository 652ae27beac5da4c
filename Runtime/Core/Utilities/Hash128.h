#pragma once
// Hash128: a 128-bit hash value (script property hashes, build and bundle layout hashes), held as
// two 64-bit words. Stored as the 16 fields "bytes[0]" ... "bytes[15]" of type "UInt8", lowest
// address first and without alignment, so the stored form is the same in either byte order.
//
//     Hash128 hash;                                   // all zero
//     SpookyHash::Hash128(data, size, &hash.u64[0], &hash.u64[1]);
//     transfer.Transfer(hash, "m_PropertiesHash");

#include <cstdint>

struct Hash128
{
    uint64_t u64[2] = {0, 0};

    bool IsValid() const { return (u64[0] | u64[1]) != 0; }
    bool operator==(const Hash128&) const = default;
    bool operator<(const Hash128& other) const
    {
        return u64[0] != other.u64[0] ? u64[0] < other.u64[0] : u64[1] < other.u64[1];
    }

    static const char* GetTypeString() { return "Hash128"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {
            "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
            "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        unsigned char* bytes = reinterpret_cast<unsigned char*>(u64);
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

#pragma once
// StoredBytes: an object's stored bytes laid out by hand, for fixtures, seeds and benchmarks that
// need records the engine's writers would not make (older layouts, the other byte order, damage).
// Scalars go in the chosen byte order; strings as length, bytes and padding; alignment counts from
// the first byte.
//
//     StoredBytes record(true);                        // big-endian
//     record.I32(2).Str("Assets/A.quellin").Bool(true).Align().Ref(0, 7);
//     writer.AddRawObject(1, 150, record.bytes.data(), record.bytes.size());

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/TypeTree.h"

class StoredBytes
{
public:
    explicit StoredBytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    StoredBytes& I32(int32_t value) { return Raw(&value, 4); }
    StoredBytes& U32(uint32_t value) { return Raw(&value, 4); }
    StoredBytes& I64(int64_t value) { return Raw(&value, 8); }
    StoredBytes& F32(float value) { return Raw(&value, 4); }
    StoredBytes& U8(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    StoredBytes& Bool(bool value) { return U8(value ? 1 : 0); }
    // One scalar of `size` bytes (at most 8) in the chosen byte order.
    StoredBytes& Raw(const void* value, size_t size);
    StoredBytes& Align();
    // Length, bytes, then alignment.
    StoredBytes& Str(const std::string& text);
    // (file id, path id); null is (0, 0).
    StoredBytes& Ref(int32_t fileID = 0, int64_t pathID = 0) { return I32(fileID).I64(pathID); }

    bool IsBigEndian() const { return m_BigEndian; }

    std::vector<uint8_t> bytes;

private:
    bool m_BigEndian;
};

// Reverses every scalar of data laid out by `node`, as a machine of the other byte order would
// have written it (counts are read before they are reversed). Returns the end position.
size_t SwapByTree(const TypeTreeIterator& node, uint8_t* data, size_t position, size_t size);
// The bytes of one object written in this machine's order, turned into the other.
void SwapToBigEndian(const TypeTree& tree, dynamic_array<uint8_t>& bytes);

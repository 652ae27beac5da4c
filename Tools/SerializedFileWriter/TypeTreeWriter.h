#pragma once
// TypeTreeWriter: writes a TypeTree in the stored forms TypeTree::Read accepts, in either byte
// order: the blob form (format versions 10 and 12 onwards) and the recursive legacy form (every
// other version; 2 and 3 have their own node layouts). Tests and tools only, never the player.
//
//     dynamic_array<uint8_t> bytes(kMemTempAlloc);
//     TypeTreeWriter::Write(tree, bytes, 17, swap);        // appends the blob form
//     const uint8_t* cursor = bytes.data();
//     copy.Read(cursor, bytes.data() + bytes.size(), 17, swap);
//
// Stored form change log:
//   blob (10, 12+): int32 node count, int32 string-buffer size, 24-byte nodes, the strings.
//   legacy 3:       type name, field name, byte size, is array, version, child count; no index
//                   and no meta flags.
//   legacy 2:       as the later legacy form, with 4 unused bytes before the index.
//   legacy (other): type name, field name, byte size, index, is array, version, meta flags,
//                   child count, then the children.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class TypeTree;
class TypeTreeIterator;

class TypeTreeWriter
{
public:
    // Appends the tree in the form of `formatVersion`; `swap` writes the other byte order.
    // False (nothing appended) for a tree without nodes in a legacy form, which needs a root.
    static bool Write(const TypeTree& tree, dynamic_array<uint8_t>& out, int formatVersion, bool swap);
    static void WriteBlob(const TypeTree& tree, dynamic_array<uint8_t>& out, bool swap);
    static bool WriteLegacy(const TypeTree& tree, dynamic_array<uint8_t>& out, int formatVersion, bool swap);

private:
    static void WriteNodeLegacy(const TypeTreeIterator& node, dynamic_array<uint8_t>& out, int formatVersion,
                                bool swap);
};

// Appends a node under `parent` (which must be the last open node: trees grow depth first), for
// stored layouts no running class writes (older versions, fields since removed, hostile shapes).
TypeTreeIterator AddStoredNode(TypeTree& tree, const TypeTreeIterator& parent, const char* name, const char* type,
                               int32_t byteSize, uint32_t metaFlags = 0, bool isArray = false);

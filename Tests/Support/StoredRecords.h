#pragma once
// Stored records in tests: bytes laid out by hand (StoredBytes) in either byte order, and one
// object run through each transfer kind in memory, so a test can compare what a class writes
// with what it should write and read records of the other byte order or another layout.
//
//     StoredBytes g(true);                             // big-endian
//     g.I32(2).Str("Assets/A.quellin").Bool(true).Align();
//     EXPECT_EQ(FirstDifference(WriteBytes(*settings), g.bytes), -1);
//     ReadBytes(*copy, g.bytes, true);                 // the swapped binary read

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SerializedFileWriter/StoredBytes.h"

// A fresh object of the class, made by its factory.
template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The binary write (references as instance identifiers).
std::vector<uint8_t> WriteBytes(Object& object);
// A binary read of the whole buffer; false when the data ran out or was left unread.
bool ReadBytes(Object& object, const std::vector<uint8_t>& bytes, bool swapped);
// The object's running type tree.
TypeTree TreeOf(Object& object);
// A read through a stored tree; false when the data ran out.
bool ReadThroughTree(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes, bool swapped = false);
// The reference-remapping pass with write-back and no remapper.
void RemapReferences(Object& object);

// Index of the first differing byte (or of the end of the shorter), -1 when equal: a mismatch in
// a long record is reported where it starts.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Reads every truncation of a record's bytes, and the record with each byte flipped, into fresh
// objects of the class: binary reads in both byte orders, and the type-tree read of the
// truncations. Flipped bytes must be read or refused without harm. The counts say how many
// truncated reads ran and were refused (a binary read refuses every one; a type-tree
// read accepts a record that lacks only its final padding). Console output is silenced meanwhile.
struct DamagedReads
{
    size_t binaryReads = 0;
    size_t binaryRefused = 0;
    size_t treeReads = 0;
    size_t treeRefused = 0;
};
DamagedReads ReadDamagedRecords(const RTTI* type, const std::vector<uint8_t>& bytes, const TypeTree& tree);

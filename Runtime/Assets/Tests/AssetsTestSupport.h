#pragma once
// What the asset-module tests share: the engine started with the build's classes, the persistent
// manager and files (no script runtime, no player preferences); stand-ins for the texture and
// sprite classes the settings reference; hand-assembled byte records in either byte order; and
// the object transfers to and from memory in every kind.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/TypeTree.h"

// Registered as "Texture2D" (class 28): what a cursor or a splash image references.
class TestTexture2D : public NamedObject
{
    QUELLIN_OBJECT_CLASS(TestTexture2D, NamedObject)
public:
    TestTexture2D(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// Bytes of a stored record laid out by hand: scalars in the chosen byte order, strings as length,
// bytes and padding, alignment counted from the first byte.
class GoldenBytes
{
public:
    explicit GoldenBytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    GoldenBytes& I32(int32_t value) { return Scalar(&value, 4); }
    GoldenBytes& U32(uint32_t value) { return Scalar(&value, 4); }
    GoldenBytes& I64(int64_t value) { return Scalar(&value, 8); }
    GoldenBytes& F32(float value) { return Scalar(&value, 4); }
    GoldenBytes& U8(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    GoldenBytes& Bool(bool value) { return U8(value ? 1 : 0); }
    GoldenBytes& Align();
    // Length, bytes, then alignment.
    GoldenBytes& Str(const std::string& text);
    // (file id, path id); null is (0, 0).
    GoldenBytes& Ref(int32_t fileID = 0, int64_t pathID = 0) { return I32(fileID).I64(pathID); }

    std::vector<uint8_t> bytes;

private:
    GoldenBytes& Scalar(const void* value, size_t size);
    bool m_BigEndian;
};

// The transfer kinds a test can run an object through.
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

template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

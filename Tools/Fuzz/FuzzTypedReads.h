#pragma once
// The typed reads the object-class fuzz targets share: arbitrary bytes read into a fresh object of
// one class as loading reads a stored one (the binary read in either byte order, or through the
// class's own type tree), checked and awoken as loading does, used by the target, then written
// again and read back. A damaged record must load as something the class can live with (or be
// refused with an error), never touch memory outside the input or the object's own blocks, nor
// allocate what the input merely claims.
//
//     StartTypedReads();                                         // once per process
//     FuzzTypedRead(TypeOf<Texture2D>(), data, size, [](Object& o) { ... });
//     FuzzTypedReadOfKind(kinds, 2, data, size);                 // kinds[data[0] % 2]
//
// Input: one option byte (bit 0: swapped byte order, bit 1: through the type tree), then the record.

#include <cstddef>
#include <cstdint>

class Object;
struct RTTI;

// The engine as the player starts it without a script runtime or graphics device, log output
// silenced. Runs once.
void StartTypedReads();
// `use` runs on the awoken object, and on the copy read back from what it writes (may be null).
void FuzzTypedRead(const RTTI* type, const uint8_t* data, size_t size, void (*use)(Object& object));

// One of several classes, chosen by the input's first byte (modulo the count), then the typed read
// of the rest.
struct FuzzTypedKind
{
    const RTTI* type;
    void (*use)(Object& object);
};
void FuzzTypedReadOfKind(const FuzzTypedKind* kinds, size_t count, const uint8_t* data, size_t size);

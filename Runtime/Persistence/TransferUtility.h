#pragma once
// Writing one object into a memory buffer and reading it back, through the binary transfers.
//
//     dynamic_array<uint8_t> bytes(kMemTempAlloc);
//     WriteObjectToMemory(source, bytes, 0);        // flags 0: references carry instance ids
//     ReadObjectFromMemory(copy, bytes, 0);         // copy's fields now equal source's

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;

// Empties and frees the buffer, then writes the object's fields into it. Logs "Error while writing
// serialized data." and returns false when the sink fails or its size disagrees with the bytes written.
bool WriteObjectToMemory(Object& object, dynamic_array<uint8_t>& buffer, uint32_t flags);
// Reads the object's fields from the whole buffer. Logs "Error while reading serialized data." and
// returns false when the read ends past the buffer; false too when the data was out of bounds.
bool ReadObjectFromMemory(Object& object, const dynamic_array<uint8_t>& buffer, uint32_t flags);

#pragma once
// The GPU program blob of a shader: one compressed entry per shader compiler platform in the
// stored Shader; the running renderer's entry is decompressed into the Shader's blob buffer.
// The decompressed blob is a table of entries, one per program variant:
//
//     word N | N x {offset, length} | entries ...            (32-bit little-endian words)
//
// and an entry is: marker 0x0C044BEA, program type, four unread words, keyword names, program
// code, vertex channel mask and bindings, parameter groups (group 0 the variant's own values,
// later groups constant buffers), resource bindings. Every read is bounded by the entry.
//
//     std::unique_ptr<SerializedSubProgram> variant(ParseBlobEntry(begin, end));
//
// BlobEntryWriter lays out entries (the content builder and tests).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Shaders/SerializedShader.h"

constexpr uint32_t kBlobEntryMarker = 0x0C044BEAu;

// Shader compiler platform of a renderer code (19 for renderers without one).
uint32_t GetShaderCompilerPlatform(int32_t renderer);
// Position of the renderer's platform in `platforms`; 0 on the null renderer or when it is
// absent (the latter logged as an error).
uint32_t FindPlatformBlobIndex(const std::vector<uint32_t>& platforms, int32_t renderer);
// Decodes one entry of `compressed` into `buffer`. Nothing happens for empty lengths or a range
// outside `compressed`. A decode that fails, or a claimed length beyond what LZ4 can produce
// from the input, leaves `buffer` empty so the shader reports its binary data missing.
void DecompressPlatformBlob(const std::vector<uint8_t>& compressed, std::vector<uint8_t>& buffer,
                            uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset);

// Entry table access: false when the blob has no such entry or its range lies outside the blob.
uint32_t GetBlobEntryCount(const std::vector<uint8_t>& blob);
bool GetBlobEntry(const std::vector<uint8_t>& blob, uint32_t index, const uint8_t*& begin, const uint8_t*& end);

int32_t PeekBlobEntryProgramType(const uint8_t* begin, const uint8_t* end);
bool ReadBlobString(const uint8_t*& cursor, const uint8_t* end, std::string& out);
// A new record (caller owns it) or null when the entry is invalid or truncated.
SerializedSubProgram* ParseBlobEntry(const uint8_t* begin, const uint8_t* end);

class BlobEntryWriter
{
public:
    struct Param
    {
        std::string name;
        uint32_t type, rows, columns, isMatrix, arraySize, index;
    };
    struct Group
    {
        std::string name;
        uint32_t size;
        std::vector<Param> params;
    };
    struct Binding
    {
        std::string name;
        uint32_t kind, index, extra;
    };

    uint32_t programType = 0;
    std::vector<std::string> keywords;
    std::string code;
    uint32_t sourceMask = 0;
    std::vector<std::pair<int32_t, int32_t>> channels;
    std::vector<Group> groups;
    std::vector<Binding> bindings;

    std::vector<uint8_t> Write() const;
};

// The table of entries followed by the entries themselves.
std::vector<uint8_t> AssembleBlob(const std::vector<std::vector<uint8_t>>& entries);

#pragma once
// Triangle lists to and from triangle strips.
//
//     dynamic_array<uint32_t> strip;
//     if (Stripify(indices, indexCount, strip)) ...        // one strip, joined by degenerates
//     dynamic_array<uint16_t> triangles;
//     DestripifyToArray(strip16, count, triangles);         // appends 3 per real triangle
//
// Strips keep each triangle's winding: triangle t of a strip is (s[t], s[t+1], s[t+2]) at even
// t and (s[t+1], s[t], s[t+2]) at odd t; positions with a repeated index are degenerate.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

// An append-only list of 32-bit values in chained blocks (4096 bytes, then doubling): stored
// values never move.
class BlockList
{
public:
    explicit BlockList(MemLabelIdentifier label = kMemDefault) : m_Label(label) {}
    ~BlockList() { Clear(); }
    BlockList(const BlockList&) = delete;
    BlockList& operator=(const BlockList&) = delete;

    void Append(uint32_t value);
    size_t Size() const { return m_Count; }
    // Every value, in order, copied into out (which is emptied first).
    void Collect(dynamic_array<uint32_t>& out) const;
    void Clear();

private:
    struct Block
    {
        Block* next;
        size_t capacity; // values
        size_t used;
        uint32_t* Values() { return reinterpret_cast<uint32_t*>(this + 1); }
        const uint32_t* Values() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    };
    MemLabelIdentifier m_Label;
    Block* m_First = nullptr;
    Block* m_Last = nullptr;
    size_t m_Count = 0;
};

// Per triangle: vertices A, B, C in winding order and the neighbour across A-B, A-C and B-C
// (bits 0-29 the triangle, bits 30-31 the shared edge's slot in it; kNoNeighbour on a border).
struct TriangleAdjacency
{
    enum : uint32_t
    {
        kNoNeighbour = 0xFFFFFFFFu
    };
    uint32_t vertices[3];
    uint32_t links[3];
};

struct StripResult
{
    int stripCount = 0;
    dynamic_array<uint32_t> lengths;  // vertices per strip
    dynamic_array<uint32_t> vertices; // all strips back to back
};

class Stripifier
{
public:
    Stripifier();
    ~Stripifier();

    // Builds the adjacency table from triangleCount triangles of 16-bit or 32-bit indices (give
    // one). False for an edge shared by more than two triangles or a link that cannot be placed.
    bool Init(int triangleCount, const uint16_t* indices16, const uint32_t* indices32);
    // Greedy strips from the least-connected triangles, joined into one strip in result.
    bool Compute(StripResult& result);

private:
    int BuildBestStrip(uint32_t start);
    int Track(uint32_t triangle, uint32_t oldest, uint32_t middle, bool forward, uint32_t* outVertices,
              uint32_t* outTriangles);
    void ConnectAllStrips(StripResult& result);

    dynamic_array<TriangleAdjacency> m_Triangles;
    dynamic_array<uint8_t> m_Done;
    BlockList m_StripLengths;
    BlockList m_StripVertices;
    dynamic_array<uint32_t> m_Candidate[2]; // vertex buffers: best so far, working
    dynamic_array<uint32_t> m_CandidateTriangles[2];
};

// False (out empty) for an index count of 0 or a mesh that cannot be stripped; true with an empty
// strip when there is no whole triangle.
bool Stripify(const uint32_t* indices, int indexCount, dynamic_array<uint32_t>& out);
int CountTrianglesInStrip(const uint16_t* strip, int indexCount);
// out needs 3 × CountTrianglesInStrip entries.
void Destripify(const uint16_t* strip, int indexCount, uint16_t* out);
void Destripify(const uint16_t* strip, int indexCount, uint32_t* out);
// Appends the triangles after the array's previous contents.
void DestripifyToArray(const uint16_t* strip, int indexCount, dynamic_array<uint16_t>& out);
void DestripifyToArray(const uint16_t* strip, int indexCount, dynamic_array<uint32_t>& out);

#pragma once
// Vertex welding: merges vertices whose positions are exactly equal (0 and -0 alike, a NaN never)
// and rewrites a 16-bit index list to the merged vertices. The first occurrence of each distinct
// vertex keeps its relative order; the remap gets each input vertex's new index.
//
//     dynamic_array<Vector3f> positions = ...;    // A, B, A, C
//     dynamic_array<uint16_t> indices = ...;      // 0 1 2  2 1 3
//     dynamic_array<uint16_t> remap;
//     WeldVertices(positions, indices, remap);    // A, B, C; indices 0 1 0  0 1 2; remap 0 1 0 2
//
// Meshes of more than 65536 vertices cannot be described by 16-bit remap entries: they are left
// as they are (false, remap empty). Any thread; no shared state.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

// One record of eight 32-bit words per vertex: four floats compared within 1e-6, four raw words
// compared exactly.
struct WeldAttributes
{
    float values[4];
    uint32_t words[4];
};

// True when at least one vertex was merged.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldAttributes>& attributes,
                  dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);

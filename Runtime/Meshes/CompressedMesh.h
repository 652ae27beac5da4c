#pragma once
// CompressedMesh: a mesh's index buffer, vertices and bone weights quantised into bit vectors:
// positions, texture coordinates and colours over their ranges, normals and tangents as x, y plus
// sign bits, bone weights as fractions of 31 with only as many influences as they need.
//
//     CompressedMesh packed;
//     packed.Compress(mesh, 2);                 // medium: 16-bit positions, 10-bit uvs ...
//     if (!packed.Decompress(other))            // "Corrupt compressed mesh": other unchanged
//         ...
//
// Setting rows (positions, normals and tangents, uvs, colours): 1 = 20, 8, 16, 8; 2 = 16, 8, 10, 6;
// 3 = 10, 6, 8, 4. The uv width grows or shrinks by ceil(log2(range)).

#include <cstdint>

#include "Runtime/Meshes/PackedBitVector.h"

class Mesh;

struct MeshCompressionBits
{
    int32_t vertices;
    int32_t normals;
    int32_t uvs;
    int32_t colors;
};
// The row of a setting 1-3 (other settings clamp into that range).
MeshCompressionBits GetMeshCompressionBits(int32_t setting);

class CompressedMesh
{
public:
    DECLARE_SERIALIZE_NO_PPTR(CompressedMesh)

    void Compress(const Mesh& mesh, int32_t setting);
    // Checks the stored vectors against each other (and against the limits unpacking relies on:
    // widths of at most 32 bits, data long enough, weight and bone-index streams that fit the
    // vertices); false logs nothing.
    bool IsValid() const;
    // False, with "Corrupt compressed mesh" logged and the mesh unchanged, when IsValid fails.
    bool Decompress(Mesh& mesh) const;
    bool IsEmpty() const { return m_Vertices.m_NumItems == 0 && m_Triangles.m_NumItems == 0; }

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;
};

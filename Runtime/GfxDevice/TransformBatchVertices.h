#pragma once
// Strided vertex transformation for dynamic batching: one mesh's vertices are written into a
// batch in world space while they are copied. Per vertex, in this order:
//   position  matrix x (x, y, z, 1)                      3 floats
//   normal    normal matrix x normal (not renormalised)   3 floats, or the fill normal (flag 1)
//   colour    255, 255, 255, 255 (flag 2)                 4 bytes
//   uv        (0, 0) (flag 4)                              2 floats
//   block     copy-size bytes from the copy source, unchanged
//   tangent   3x3 x tangent.xyz, w copied                 4 floats, or the fill tangent (flag 8)
//
//     uint8_t* out = batchVertices;
//     TransformBatchVerticesStrided(out, world, count, meshVertices, 12, -1, 32, meshVertices + 24,
//                                   MakeBatchCopyWord(8, 32), 0);
//
// Common layouts (no flags, a block under 24 bytes read with the source's stride) run one of 18
// fixed kernels; everything else the generic loops. Both give the same bytes.

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"

enum : uint32_t
{
    kBatchFillNormal = 1,
    kBatchFillColor = 2,
    kBatchFillTexCoord = 4,
    kBatchFillTangent = 8,
    kBatchInverseTransposeNormals = 0x10,
};

// The copy word: bytes copied per vertex (a multiple of 4) in the high half, the copy source's
// stride in the low half.
inline uint64_t MakeBatchCopyWord(uint32_t copyBytes, uint32_t copyStride)
{
    return (uint64_t(copyBytes) << 32) | copyStride;
}

// matrix: column-major, translation in the fourth column. normalOffset / tangentOffset: byte
// offsets inside a source vertex, negative when the source lacks the channel. copySource: null
// for no block. destination is advanced past the written vertices.
void TransformBatchVerticesStrided(uint8_t*& destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                   const uint8_t* source, int32_t normalOffset, int32_t tangentOffset,
                                   uint32_t sourceStride, const uint8_t* copySource, uint64_t copyWord, uint32_t flags);

// The kernel TransformBatchVerticesStrided runs for one layout (the arguments it takes, the same
// flags), for callers that transform many meshes of that layout: calling it with those arguments
// is calling TransformBatchVerticesStrided.
typedef void (*BatchVertexKernel)(uint8_t*& destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                  const uint8_t* source, int32_t normalOffset, int32_t tangentOffset,
                                  uint32_t sourceStride, const uint8_t* copySource, uint64_t copyWord, uint32_t flags);
BatchVertexKernel SelectBatchVertexKernel(bool hasNormal, bool hasTangent, bool hasCopy, uint64_t copyWord,
                                          uint32_t sourceStride, uint32_t flags);

// The generic loops alone (what the fixed kernels must agree with).
void TransformBatchVerticesStridedGeneric(uint8_t*& destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                          const uint8_t* source, int32_t normalOffset, int32_t tangentOffset,
                                          uint32_t sourceStride, const uint8_t* copySource, uint64_t copyWord,
                                          uint32_t flags);

// out[i] = in[i] + offset for i < count, wrapping at 16 bits; the two must not overlap.
void RebaseBatchIndices(uint16_t* out, const uint16_t* in, uint32_t count, uint16_t offset);

// Bytes one vertex takes in the batch for the given channels and flags.
uint32_t BatchVertexSize(bool hasNormal, bool hasTangent, uint32_t copyBytes, uint32_t flags);

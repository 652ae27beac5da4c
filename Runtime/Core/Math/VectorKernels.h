#pragma once
// Leaf kernels for 4×4 matrices and vertex streams: no allocation, no locking, no reporting.
// Every value written is defined down to the rounding: where a step is "fused" it is one
// std::fma (one rounding for a·b + c); everything else is a separately rounded multiply or add.
// Callers choose the kernel and guarantee its preconditions (record layouts, bone indices).
//
//     MultiplyMatrices4x4Neon(&a, &b, &out);                     // out may be a or b
//     TransformVertexStreamFunc f = GetTransformVertexStreamKernel(1, 8);   // position+normal, 8 extra bytes
//     f(src, src + n * stride, extraSrc, &matrix, dst, stride, nullptr);
//     GetSkinVerticesKernel(4, true, false)(bones, src, src + n * 24, influences, dst);
//
// Records are float32, unaligned access is fine. Matrices are column-major (col j = floats 4j..4j+3).
// Loops run while source < source end; a zero stride or an empty range writes nothing.

#include <cstddef>
#include <cstdint>

class Matrix4x4f;

// destination = source (64 bytes; the two may overlap).
void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// destination = transpose of source (may be the same matrix).
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// out = a × b: column j = col0(a)·b[4j], then fused + col1(a)·b[4j+1], + col2(a)·b[4j+2], + col3(a)·b[4j+3].
// out may be a or b.
void MultiplyMatrices4x4Neon(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] × b[i] for i < count.
void MultiplyMatrixArrays4x4Neon(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = (m × a[i]) × b[i] for i < count; out may be the a array or the b array.
void MultiplyMatrixTriplesNeon(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                               size_t count);

// Vertex stream transform for batching. Vertex i is read at source + i·stride (position, then
// the normal right after it), extra bytes at extraSource + i·stride and the tangent at
// tangentSource + i·stride. The destination is packed: position (12), normal (12), extra bytes,
// tangent (16). Positions get the translation; normals and tangent xyz do not (tangent w copied).
typedef void (*TransformVertexStreamFunc)(const void* source, const void* sourceEnd, const void* extraSource,
                                          const Matrix4x4f* matrix, void* destination, size_t stride,
                                          const void* tangentSource);

// Index 6·attributeSet + extraBytes/4: attribute set 0 position, 1 position and normal, 2 position,
// normal and tangent; extra bytes 0, 4, 8, 12, 16 or 20.
extern const TransformVertexStreamFunc TransformVertexStreamKernels[18];

// Null for layouts the table does not cover (other extra sizes or attribute sets).
TransformVertexStreamFunc GetTransformVertexStreamKernel(int attributeSet, int extraBytes);

// Sprite vertices: 20-byte source records {position, texture coordinate}. Destination records:
// variant 0: position, colour, uv (24 bytes); variant 1: position, normal, colour, uv (36);
// variant 2: position, normal, colour, uv, tangent (52). normal = -(column 2), tangent = (column 0, -1).
typedef void (*TransformSpriteVerticesFunc)(const void* source, const void* sourceEnd, const Matrix4x4f* matrix,
                                            void* destination, uint32_t color);
extern const TransformSpriteVerticesFunc TransformSpriteVerticesKernels[3];

// Skinning of packed records (the same layout in and out): position (12), position and normal
// (24), or position, normal and tangent (40). Influence records: 1 bone {int32 index};
// 2 bones {float weight[2]; int32 index[2]}; 4 bones {float weight[4]; int32 index[4]}.
// Weights are used as given; indices must address boneMatrices.
typedef void (*SkinVerticesFunc)(const Matrix4x4f* boneMatrices, const void* source, const void* sourceEnd,
                                 const void* influences, void* destination);

// [bones 1, 2, 4][attribute set 0 position, 1 position and normal, 2 position, normal and tangent]
extern const SkinVerticesFunc SkinVerticesKernels[3][3];

// Null for bone counts other than 1, 2, 4 and for tangents without normals.
SkinVerticesFunc GetSkinVerticesKernel(int bonesPerVertex, bool hasNormal, bool hasTangent);

// Tests only: true runs every kernel through the portable scalar path even where the processor
// has FMA instructions (both paths give the same bits).
void SetVectorKernelsScalarOnlyForTesting(bool scalarOnly);

#pragma once
// The arithmetic of dynamic batching and geometry jobs that needs no device: re-basing a mesh's
// indices into a batch, counting primitives for the statistics, and laying out the jobs that
// share one chunk of the dynamic vertex buffer. Touches nothing but its arguments, so batch jobs
// call it from job threads.
//
//     uint16_t* out = chunkIndices;
//     out += AppendBatchIndices(out, meshIndices, 6, firstVertex, verticesSoFar, false);
//
//     uint32_t stride, vertices, indices;
//     LayoutDynamicVBOGeometryJobs(jobs, 3, vertexOffsets, indexOffsets, stride, vertices, indices);

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Writes src[i] - firstVertex + baseVertex for each index; strips after the first (baseVertex not
// 0) start with two joining indices (the index just before dst, then the first new one), and an
// odd strip repeats its last index so the next keeps its winding. Returns the number written.
uint32_t AppendBatchIndices(uint16_t* dst, const uint16_t* src, uint32_t count, uint32_t firstVertex,
                            uint32_t baseVertex, bool isStrip);

// Primitives drawn by indexCount indices of a topology (0 for an unknown one).
int32_t PrimitiveCountForIndices(int32_t topology, int32_t indexCount);

// The chunk shared by count jobs: its stride is the least common multiple of the job strides
// (0 contributes nothing); each job starts at the end so far rounded up to its own stride. Gives
// each job's vertex byte offset and first index, and the chunk's vertex and index counts.
void LayoutDynamicVBOGeometryJobs(const DynamicVBOGeometryJobData* jobs, uint32_t count, uint32_t* outVertexByteOffsets,
                                  uint32_t* outFirstIndices, uint32_t& outChunkStride, uint32_t& outVertexCount,
                                  uint32_t& outIndexCount);

#pragma once
// CPU skinning: blend shapes are added first, then every vertex's position, normal and tangent are
// transformed by the blend of up to four bone matrices. The per-frame skinning fills a
// SkinMeshInfo and runs DeformSkinnedMesh as a job (SkinMeshJob) or directly.
//
//     SkinMeshInfo* info = SkinMeshInfo::Allocate(boneCount, 0, false);   // zeroed, owned
//     info->bonesPerVertex = 4;  info->boneInfluences = mesh.GetSkinData(4);
//     info->source = positions;  info->sourceStride = 40;  ...  info->vertexCount = n;
//     std::memcpy(info->boneMatrices, bones, boneCount * sizeof(Matrix4x4f));
//     SkinMeshJob(info);                                                  // frees an owned record
//
// Positions are 3 floats at offset 0 of a vertex, normals 3 floats, tangents 4 floats.

#include <cstdint>

#include "Runtime/Core/Jobs/JobFence.h"

class BlendShapeData;
class Matrix4x4f;
class SharedMeshData;

struct SkinMeshInfo
{
    void* outputOverride;   // replaces destination when the job runs
    int32_t bonesPerVertex; // 1, 2 or 4
    const void* boneInfluences;
    int32_t boneCount; // 0: no bone skinning
    const void* source;
    void* destination;
    int32_t sourceStride;
    int32_t destinationStride;
    int32_t normalOffset;
    int32_t tangentOffset;
    uint8_t skinNormals;
    uint8_t skinTangents;
    int32_t vertexCount;
    Matrix4x4f* boneMatrices; // boneCount matrices in the same block
    float* blendShapeWeights; // in the same block
    int32_t blendShapeCount;  // 0: no blend shapes
    const BlendShapeData* blendShapes;
    JobFence fence;
    bool owned;
    SharedMeshData* sharedMeshData; // a counted reference, released by Free
    bool gpuSkinning;
    void* gpuSkinBuffer;

    static SkinMeshInfo* Allocate(int32_t boneCount, int32_t blendShapeCount, bool needsMatrix);
    static void Free(SkinMeshInfo* info);
};

void SkinMeshJob(SkinMeshInfo* info);
void DeformSkinnedMesh(SkinMeshInfo& info);
// The core's kernels; false when they decline (tangents without normals).
bool SkinMeshOptimized(SkinMeshInfo& info);
// The portable kernels.
void SkinMeshGeneric(SkinMeshInfo& info);

// Area-weighted, normalised vertex normals of an indexed triangle list; isolated vertices get 0.
// Positions and normals are three floats at any byte offset (no alignment needed).
void RecalculateNormalsStrided(const void* vertices, uint32_t vertexStride, const uint32_t* indices,
                               uint32_t vertexCount, uint32_t triangleCount, void* normals, uint32_t normalStride);
// Packed 20-byte sprite vertices {position, uv} to batched vertices of 24, 36 or 52 bytes.
void TransformVerticesStrided(void* output, const Matrix4x4f& matrix, uint32_t sourceBytes, const void* source,
                              uint32_t color, bool withNormal, bool withTangent);

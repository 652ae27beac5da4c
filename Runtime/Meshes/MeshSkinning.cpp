#include "Runtime/Meshes/MeshSkinning.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/VectorKernels.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/SharedMeshData.h"

SkinMeshInfo* SkinMeshInfo::Allocate(int32_t boneCount, int32_t blendShapeCount, bool needsMatrix)
{
    const int32_t matrices = (boneCount == 0 && needsMatrix) ? 1 : boneCount;
    const size_t recordSize = (sizeof(SkinMeshInfo) + 63) & ~size_t(63);
    const size_t size = recordSize + size_t(matrices) * 64 + size_t(blendShapeCount) * 4;
    uint8_t* block = static_cast<uint8_t*>(LabeledMalloc(size, 64, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, recordSize);
    SkinMeshInfo* info = reinterpret_cast<SkinMeshInfo*>(block);
    info->owned = true;
    info->boneCount = boneCount;
    info->blendShapeCount = blendShapeCount;
    if (matrices > 0)
        info->boneMatrices = reinterpret_cast<Matrix4x4f*>(block + recordSize);
    if (blendShapeCount != 0)
        info->blendShapeWeights = reinterpret_cast<float*>(block + recordSize + size_t(matrices) * 64);
    return info;
}

void SkinMeshInfo::Free(SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    if (info->fence.HasGroup())
        WaitForJobFence(info->fence);
    if (info->sharedMeshData != nullptr)
        info->sharedMeshData->Release(kMemVertexData);
    LabeledFree(info, kMemTempJobAlloc);
}

void SkinMeshJob(SkinMeshInfo* info)
{
    if (info->outputOverride != nullptr)
        info->destination = info->outputOverride;
    DeformSkinnedMesh(*info);
    if (info->owned)
        SkinMeshInfo::Free(info);
}

void DeformSkinnedMesh(SkinMeshInfo& info)
{
    if (info.fence.HasGroup())
        WaitForJobFence(info.fence);
    if (info.destination == nullptr)
        return;
    const size_t sourceBytes = size_t(info.vertexCount) * info.sourceStride;
    if (info.blendShapeCount == 0 && info.boneCount == 0)
    {
        std::memcpy(info.destination, info.source, sourceBytes);
        if (info.boneMatrices != nullptr)
        {
            // Scale and rotation only: the matrix's translation is not applied.
            const Matrix4x4f& m = info.boneMatrices[0];
            const uint8_t* src = static_cast<const uint8_t*>(info.source);
            uint8_t* dst = static_cast<uint8_t*>(info.destination);
            for (int32_t v = 0; v < info.vertexCount; ++v)
            {
                float p[3], r[3];
                std::memcpy(p, src + size_t(v) * info.sourceStride, 12);
                for (int row = 0; row < 3; ++row)
                    r[row] = m.Get(row, 0) * p[0] + m.Get(row, 1) * p[1] + m.Get(row, 2) * p[2];
                std::memcpy(dst + size_t(v) * info.destinationStride, r, 12);
            }
        }
        return;
    }
    uint8_t* blended = nullptr;
    const void* savedSource = info.source;
    if (info.blendShapeCount != 0 && info.blendShapes != nullptr)
    {
        blended = static_cast<uint8_t*>(LabeledMalloc(sourceBytes + 16, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
        if (blended == nullptr)
            return;
        ApplyBlendShapes(info, blended);
        if (info.boneCount == 0)
        {
            std::memcpy(info.destination, blended, sourceBytes);
            LabeledFree(blended, kMemTempAlloc);
            return;
        }
        info.source = blended;
    }
    if (info.boneCount != 0 && !SkinMeshOptimized(info))
        SkinMeshGeneric(info);
    info.source = savedSource;
    if (blended != nullptr)
        LabeledFree(blended, kMemTempAlloc);
}

bool SkinMeshOptimized(SkinMeshInfo& info)
{
    if (info.skinTangents && !info.skinNormals)
        return false;
    SkinVerticesFunc kernel = GetSkinVerticesKernel(info.bonesPerVertex, info.skinNormals != 0, info.skinTangents != 0);
    if (kernel == nullptr)
        return true; // other bone counts write nothing
    const uint8_t* source = static_cast<const uint8_t*>(info.source);
    kernel(info.boneMatrices, source, source + size_t(info.vertexCount) * info.sourceStride, info.boneInfluences,
           info.destination);
    return true;
}

namespace
{
void BlendMatrix(const SkinMeshInfo& info, int32_t v, float out[16])
{
    std::memset(out, 0, 64);
    auto add = [&](int32_t bone, float weight) {
        const float* m = info.boneMatrices[bone].GetPtr();
        for (int i = 0; i < 16; ++i)
            out[i] += weight * m[i];
    };
    switch (info.bonesPerVertex)
    {
        case 1: add(static_cast<const int32_t*>(info.boneInfluences)[v], 1.0f); break;
        case 2:
        {
            const TwoBoneInfluence& b = static_cast<const TwoBoneInfluence*>(info.boneInfluences)[v];
            add(b.boneIndex0, b.weight0);
            add(b.boneIndex1, b.weight1);
            break;
        }
        case 4:
        {
            const BoneInfluence& b = static_cast<const BoneInfluence*>(info.boneInfluences)[v];
            for (int k = 0; k < 4; ++k)
                add(b.boneIndex[k], b.weight[k]);
            break;
        }
    }
}

// Three transformed floats and, as the fourth, the source float that follows the attribute.
void TransformAttribute(const float m[16], const float* in, float* out, bool point)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + (point ? m[12 + row] : 0.0f);
    out[3] = in[3];
}
} // namespace

void SkinMeshGeneric(SkinMeshInfo& info)
{
    if (info.bonesPerVertex != 1 && info.bonesPerVertex != 2 && info.bonesPerVertex != 4)
        return;
    const bool normals = info.skinNormals != 0;
    const bool tangents = normals && info.skinTangents != 0;
    const uint8_t* source = static_cast<const uint8_t*>(info.source);
    uint8_t* destination = static_cast<uint8_t*>(info.destination);
    // Attributes move as 16 bytes; the last vertex goes through local copies so nothing is read or
    // written past either stride.
    uint8_t localSource[256 + 16];
    uint8_t localResult[256 + 16];
    for (int32_t v = 0; v < info.vertexCount; ++v)
    {
        const bool last = v + 1 == info.vertexCount;
        const uint8_t* in = source + size_t(v) * info.sourceStride;
        uint8_t* out = destination + size_t(v) * info.destinationStride;
        if (last)
        {
            std::memset(localSource, 0, sizeof(localSource));
            std::memcpy(localSource, in, std::min<size_t>(info.sourceStride, 256));
            std::memcpy(localResult, out, std::min<size_t>(info.destinationStride, 256));
            in = localSource;
            out = localResult;
        }
        float m[16];
        BlendMatrix(info, v, m);
        float a[4], r[4];
        std::memcpy(a, in, 16);
        TransformAttribute(m, a, r, true);
        std::memcpy(out, r, 16);
        if (normals)
        {
            std::memcpy(a, in + info.normalOffset, 16);
            TransformAttribute(m, a, r, false);
            std::memcpy(out + info.normalOffset, r, 16);
        }
        if (tangents)
        {
            std::memcpy(a, in + info.tangentOffset, 16);
            TransformAttribute(m, a, r, false);
            std::memcpy(out + info.tangentOffset, r, 16);
        }
        if (last)
            std::memcpy(destination + size_t(v) * info.destinationStride, localResult,
                        std::min<size_t>(info.destinationStride, 256));
    }
}

void RecalculateNormalsStrided(const void* vertices, uint32_t vertexStride, const uint32_t* indices,
                               uint32_t vertexCount, uint32_t triangleCount, void* normals, uint32_t normalStride)
{
    // Channels of a stored mesh may sit at any byte offset, so every float moves through memcpy.
    auto position = [&](uint32_t i) {
        float p[3];
        std::memcpy(p, static_cast<const uint8_t*>(vertices) + size_t(i) * vertexStride, sizeof(p));
        return Vector3f(p[0], p[1], p[2]);
    };
    auto normalAt = [&](uint32_t i) { return static_cast<uint8_t*>(normals) + size_t(i) * normalStride; };
    auto readNormal = [&](uint32_t i) {
        float n[3];
        std::memcpy(n, normalAt(i), sizeof(n));
        return Vector3f(n[0], n[1], n[2]);
    };
    auto writeNormal = [&](uint32_t i, const Vector3f& value) {
        const float n[3] = {value.x, value.y, value.z};
        std::memcpy(normalAt(i), n, sizeof(n));
    };
    for (uint32_t i = 0; i < vertexCount; ++i)
        std::memset(normalAt(i), 0, 12);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t i0 = indices[t * 3], i1 = indices[t * 3 + 1], i2 = indices[t * 3 + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        const Vector3f p0 = position(i0);
        const Vector3f face = Cross(position(i1) - p0, position(i2) - p0);
        for (uint32_t i : {i0, i1, i2})
            writeNormal(i, readNormal(i) + face);
    }
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f n = readNormal(i);
        const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
        if (squared > 0.0f)
            writeNormal(i, n * (1.0f / std::sqrt(squared)));
    }
}

void TransformVerticesStrided(void* output, const Matrix4x4f& matrix, uint32_t sourceBytes, const void* source,
                              uint32_t color, bool withNormal, bool withTangent)
{
    const int variant = withNormal ? (withTangent ? 2 : 1) : 0;
    const uint8_t* begin = static_cast<const uint8_t*>(source);
    TransformSpriteVerticesKernels[variant](begin, begin + sourceBytes, &matrix, output, color);
}

#include "Runtime/Meshes/BlendShapes.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Serialize/SerializeTransfer.h"

// ---- Records and their stored form ------------------------------------------------------------

template<class TransferFunction>
void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    TRANSFER(vertex);
    TRANSFER(normal);
    TRANSFER(tangent);
    TRANSFER(index);
}

template<class TransferFunction>
void MeshBlendShape::Transfer(TransferFunction& transfer)
{
    TRANSFER(firstVertex);
    TRANSFER(vertexCount);
    TRANSFER(hasNormals);
    TRANSFER(hasTangents);
    transfer.Align();
}

template<class TransferFunction>
void MeshBlendShapeChannel::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        EngineString text(name.c_str());
        transfer.Transfer(text, "name", kHideInEditorMask);
        if constexpr (TransferFunction::IsReading())
            name.Assign(text.c_str(), kMemGeometry);
        TRANSFER(nameHash);
        TRANSFER(frameIndex);
        TRANSFER(frameCount);
    }
}

template<class TransferFunction>
void BlendShapeData::Transfer(TransferFunction& transfer)
{
    TRANSFER(vertices);
    TRANSFER(shapes);
    TRANSFER(channels);
    TRANSFER(fullWeights);
}

INSTANTIATE_TEMPLATE_TRANSFER(BlendShapeVertex)
INSTANTIATE_TEMPLATE_TRANSFER(MeshBlendShape)
INSTANTIATE_TEMPLATE_TRANSFER(MeshBlendShapeChannel)
INSTANTIATE_TEMPLATE_TRANSFER(BlendShapeData)

BlendShapeData::BlendShapeData()
    : vertices(kMemDynamicArray), shapes(kMemDynamicArray), channels(kMemGeometry), fullWeights(kMemDynamicArray)
{
}

void BlendShapeData::Clear()
{
    vertices.clear_dealloc();
    shapes.clear_dealloc();
    channels.clear_dealloc();
    fullWeights.clear_dealloc();
}

bool BlendShapeData::IsConsistent(uint32_t vertexCount) const
{
    if (fullWeights.size() != shapes.size())
        return false;
    for (const MeshBlendShapeChannel& channel : channels)
        if (channel.frameIndex < 0 || channel.frameCount < 1 ||
            uint64_t(channel.frameIndex) + uint64_t(channel.frameCount) > shapes.size())
            return false;
    for (const MeshBlendShape& shape : shapes)
        if (uint64_t(shape.firstVertex) + shape.vertexCount > vertices.size())
            return false;
    for (const BlendShapeVertex& v : vertices)
        if (v.index >= vertexCount)
            return false;
    return true;
}

// ---- Weighting ---------------------------------------------------------------------------------

namespace
{
void AddScaled(uint8_t* p, const Vector3f& delta, float weight)
{
    float v[3];
    std::memcpy(v, p, 12);
    v[0] += weight * delta.x;
    v[1] += weight * delta.y;
    v[2] += weight * delta.z;
    std::memcpy(p, v, 12);
}

// Calls apply(frameIndex, weight) for the frames a channel weight selects.
template<class Apply>
void WeightChannel(const BlendShapeData& data, int32_t channelIndex, float w, Apply apply)
{
    if (!(w > 0.0001f))
        return;
    const MeshBlendShapeChannel& channel = data.channels[channelIndex];
    const float* f = data.fullWeights.data() + channel.frameIndex;
    const int32_t k = channel.frameCount;
    if (k < 1)
        return;
    if (w < f[0] || k == 1)
    {
        apply(channel.frameIndex, w / f[0]);
        return;
    }
    int32_t lower = 0;
    while (lower + 1 < k && f[lower + 1] < w)
        ++lower;
    if (lower + 1 == k)
    {
        // Past the last frame's full weight: that frame at full strength, as a single frame clamps.
        apply(channel.frameIndex + lower, 1.0f);
        return;
    }
    const int32_t upper = lower + 1;
    const float a = (w - f[lower]) / (f[upper] - f[lower]);
    apply(channel.frameIndex + lower, 1.0f - a);
    apply(channel.frameIndex + upper, a);
}
} // namespace

void ApplyBlendShapeFrame(const MeshBlendShape& frame, const BlendShapeData& data, const SkinMeshInfo& info,
                          uint8_t* destination, float weight)
{
    if (!(weight > 0.0001f))
        return;
    weight = std::min(weight, 1.0f);
    const bool normalsAndTangents = info.skinNormals && info.skinTangents && frame.hasNormals && frame.hasTangents;
    const bool normals = info.skinNormals && frame.hasNormals;
    for (uint32_t i = 0; i < frame.vertexCount; ++i)
    {
        const BlendShapeVertex& v = data.vertices[frame.firstVertex + i];
        uint8_t* vertex = destination + size_t(info.sourceStride) * v.index;
        AddScaled(vertex, v.vertex, weight);
        if (normalsAndTangents)
        {
            AddScaled(vertex + info.normalOffset, v.normal, weight);
            AddScaled(vertex + info.tangentOffset, v.tangent, weight);
        }
        else if (normals)
            AddScaled(vertex + info.normalOffset, v.normal, weight);
    }
}

void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* destination)
{
    std::memcpy(destination, info.source, size_t(info.vertexCount) * info.sourceStride);
    const BlendShapeData& data = *info.blendShapes;
    const int32_t count = std::min<int32_t>(info.blendShapeCount, static_cast<int32_t>(data.channels.size()));
    for (int32_t c = 0; c < count; ++c)
        WeightChannel(data, c, info.blendShapeWeights[c], [&](int32_t frame, float weight) {
            ApplyBlendShapeFrame(data.shapes[frame], data, info, destination, weight);
        });
}

void ApplyBlendShapesToFourVertices(const SkinMeshInfo& info, const uint32_t indices[4], float positions[12],
                                    float normals[12])
{
    const BlendShapeData& data = *info.blendShapes;
    const int32_t count = std::min<int32_t>(info.blendShapeCount, static_cast<int32_t>(data.channels.size()));
    for (int32_t c = 0; c < count; ++c)
        WeightChannel(data, c, info.blendShapeWeights[c], [&](int32_t frameIndex, float weight) {
            if (!(weight > 0.0001f))
                return;
            weight = std::min(weight, 1.0f);
            const MeshBlendShape& frame = data.shapes[frameIndex];
            const BlendShapeVertex* first = data.vertices.data() + frame.firstVertex;
            const BlendShapeVertex* last = first + frame.vertexCount;
            for (int k = 0; k < 4; ++k)
            {
                const BlendShapeVertex* found = std::lower_bound(
                    first, last, indices[k], [](const BlendShapeVertex& v, uint32_t index) { return v.index < index; });
                if (found == last || found->index != indices[k])
                    continue;
                positions[k] += weight * found->vertex.x;
                positions[4 + k] += weight * found->vertex.y;
                positions[8 + k] += weight * found->vertex.z;
                if (info.skinNormals && frame.hasNormals && normals != nullptr)
                {
                    normals[k] += weight * found->normal.x;
                    normals[4 + k] += weight * found->normal.y;
                    normals[8 + k] += weight * found->normal.z;
                }
            }
        });
}

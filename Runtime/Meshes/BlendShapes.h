#pragma once
// Blend shapes (morph targets): sparse per-vertex deltas of positions, normals and tangents,
// grouped into frames and channels. A channel's frames are consecutive and their full weights
// increase; inside one frame the vertices are sorted by index without repeats.
//
//     // Channel "Smile" with one frame at full weight 100; a renderer weight of 50 adds half.
//     ApplyBlendShapes(info, destination);    // copies the source, then adds weighted frames
//
// The skinning record (SkinMeshInfo, MeshSkinning.h) names the source, the destination layout,
// the active channels' weights and the mesh's BlendShapeData.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/SharedConstString.h"
#include "Runtime/Serialize/SerializeUtility.h"

struct SkinMeshInfo;

struct BlendShapeVertex
{
    DECLARE_SERIALIZE_NO_PPTR(BlendShapeVertex)
    Vector3f vertex;  // position delta
    Vector3f normal;  // normal delta
    Vector3f tangent; // delta of the tangent's xyz
    uint32_t index;   // vertex index
};

// One frame.
struct MeshBlendShape
{
    DECLARE_SERIALIZE_NO_PPTR(MeshBlendShape)
    uint32_t firstVertex = 0; // into BlendShapeData::vertices
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

struct MeshBlendShapeChannel
{
    DECLARE_SERIALIZE_NO_PPTR(MeshBlendShapeChannel)
    SharedConstString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0; // first frame in shapes and fullWeights
    int32_t frameCount = 0;
};

class BlendShapeData
{
public:
    DECLARE_SERIALIZE_NO_PPTR(BlendShapeData)

    BlendShapeData();
    void Clear();
    // Frames and vertices are consistent: channel frame ranges inside the frames, frame vertex
    // ranges inside the vertices; with vertexCount given, every index below it.
    bool IsConsistent(uint32_t vertexCount) const;

    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    dynamic_array<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;
};

// Adds one frame's deltas to the vertices at destination (stride and attribute offsets from the
// record); weights at or below 0.0001 do nothing, above 1 clamp to 1.
void ApplyBlendShapeFrame(const MeshBlendShape& frame, const BlendShapeData& data, const SkinMeshInfo& info,
                          uint8_t* destination, float weight);
// Copies vertexCount x stride bytes from the source, then adds channels 0 .. n-1 in order.
void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* destination);
// The same weighting for four chosen vertices held as structure-of-arrays accumulators
// (x of the four, then y, then z).
void ApplyBlendShapesToFourVertices(const SkinMeshInfo& info, const uint32_t indices[4], float positions[12],
                                    float normals[12]);

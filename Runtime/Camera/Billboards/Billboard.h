#pragma once
// Billboards: flat stand-ins for distant objects, a small polygon placed at an instance position
// and turned and textured by the vertex shader. This is the engine side: the per-camera shader
// values and keyword billboard shaders read, and the render-node draw functions that expand
// billboard instances into streamed geometry (one at a time, or runs of instances sharing one
// BillboardData, filled by geometry jobs). The renderers that add billboard nodes attach a
// BillboardRenderNodeData and install these callbacks.
//
//     Billboard::SetupCameraValues(keywords, device.GetBuiltinParamValues(), faceCameraPosition,
//                                  worldToCamera, cameraPosition);
//     node.kindData = nodeData; node.drawOne = &Billboard::DrawNode;
//     node.drawBatch = &Billboard::DrawNodes; node.cleanup = &Billboard::ReleaseNode;
//
// Main thread, except the geometry jobs.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

class RenderNodeQueue;
class ShaderPropertySheet;
struct BuiltinShaderParamValues;
struct ShaderKeywordSet;

class BillboardData : public ThreadSharedObject
{
public:
    explicit BillboardData(MemLabelIdentifier label)
        : imageTexCoords(label), vertices(label), indices(label), m_Label(label)
    {
    }
    static BillboardData* Create(MemLabelIdentifier label);
    MemLabelIdentifier GetLabel() const { return m_Label; }

    float width = 1.0f;
    float height = 1.0f;
    float bottom = 0.0f;
    dynamic_array<Vector4f> imageTexCoords; // one rectangle per image
    dynamic_array<Vector2f> vertices;       // the polygon
    dynamic_array<uint16_t> indices;        // its triangles

private:
    ~BillboardData() override = default;
    MemLabelIdentifier m_Label;
};

struct BillboardRenderNodeData
{
    BillboardData* data; // one reference held
    float params[4];     // nothing is drawn unless the first two are above 0
};

struct BillboardInstance
{
    BillboardData* data;
    float x, y, z;
    float params[4];
};

// 36 bytes: instance position, polygon vertex, instance parameters.
struct BillboardVertex
{
    float x, y, z;
    float u, v;
    float params[4];
};
static_assert(sizeof(BillboardVertex) == 36, "billboard vertices are 36 bytes");

namespace Billboard
{
void Initialize();
void Cleanup();

void SetupCameraValues(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                       const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);
void SetDataProperties(ShaderPropertySheet& sheet, const BillboardData& data);

// The runs a batch draws: instances sharing one BillboardData, at most 65535 ÷ vertex count a
// run. Reorders `instances` so that each run is contiguous; writes each run's length (skipped
// instances, with a non-positive first or second parameter, are left out). Returns the count.
uint32_t PlanRuns(BillboardInstance* instances, uint32_t count, dynamic_array<uint32_t>& runLengths);
// Writes the indices and vertices of instances [first, end) with indices based at baseVertex.
void FillGeometry(BillboardVertex* vertices, uint16_t* indices, const BillboardData& data,
                  const BillboardInstance* instances, uint32_t first, uint32_t end, uint32_t baseVertex);

void DrawNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* drawState, int32_t subMesh);
void DrawNodes(const RenderNodeQueue& queue, const void* items, uint32_t count, void* drawState);
void ReleaseNode(RenderNodeQueue& queue, uint32_t nodeIndex);

// Draw calls made by DrawNodes since start-up (tests read it).
uint32_t GetBatchDrawCount();

} // namespace Billboard

// Remembers the billboard keyword and camera values; when Set was called, puts them back at the
// end of the scope (shadow passes draw billboards as seen from a light).
class BillboardCameraValuesScope
{
public:
    BillboardCameraValuesScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values);
    ~BillboardCameraValuesScope();
    BillboardCameraValuesScope(const BillboardCameraValuesScope&) = delete;
    BillboardCameraValuesScope& operator=(const BillboardCameraValuesScope&) = delete;
    void Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);
    // Set for a view matrix whose camera sits where the matrix's inverse puts its origin.
    void SetView(bool faceCameraPosition, const Matrix4x4f& worldToView);

private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderParamValues& m_Values;
    bool m_Keyword;
    Vector4f m_Saved[3];
    bool m_Changed = false;
};

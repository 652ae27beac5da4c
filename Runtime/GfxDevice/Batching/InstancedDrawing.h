#pragma once
// Instanced draw submission: turns an instancing layout into instanced draw calls on the main
// device. DrawInstancedNodes packs the per-instance data of up to max-instances render nodes into
// the arrays of one property sheet and issues one draw per group of nodes sharing mesh and
// sub-mesh; DrawMeshInstancedFromBlock draws one mesh N times with the per-instance values of a
// property block, in batches of at most max-instances. Both set "quellin_BaseInstanceID" so the
// shader indexes its arrays with the instance number plus the draw's first instance.
//
//     RenderNodeBatchItem items[2] = {{0, 0}, {1, 0}};
//     DrawInstancedNodes(layout, queue, items, 2, passChannels);
//
// Main thread only.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class InstancingLayout;
class RenderNodeQueue;
class ShaderPropertySheet;
struct RenderNodeBatchItem;

// A mesh's buffers as one instanced draw reads them.
struct InstancedMeshDrawData
{
    GfxBuffer* indexBuffer;
    const VertexStreamSource* streams;
    int32_t streamCount;
    VertexDeclaration* declaration;
};

void DrawInstancedNodes(const InstancingLayout& layout, const RenderNodeQueue& queue, const RenderNodeBatchItem* items,
                        uint32_t count, uint32_t channels);

void DrawMeshInstancedFromBlock(const InstancingLayout& layout, const ShaderPropertySheet& block,
                                const InstancedMeshDrawData& mesh, const DrawBuffersRange& rangeTemplate,
                                uint32_t channels);

// A new sheet (one reference) with one array of `instances` elements per per-instance property
// of the layout, then the LOD fade, object-to-world and world-to-object arrays it asks for.
ShaderPropertySheet* CreateInstanceSheet(const InstancingLayout& layout, uint32_t instances);

// Writes the instances of one run of items (whose renderer sheets share a layout) at positions
// first .. first + count - 1 of every array of the instance sheet.
void FillInstanceRun(const InstancingLayout& layout, ShaderPropertySheet& sheet, uint32_t first,
                     const RenderNodeBatchItem* items, uint32_t count, const RenderNodeQueue& queue);

// The value the LOD fade array holds for a node's fade value.
float InstanceLODFadeValue(float fade);

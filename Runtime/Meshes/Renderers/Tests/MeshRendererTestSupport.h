#pragma once
// What the mesh-renderer tests share: the engine with its classes, a component that records the
// filter's "OnMeshFilterChanged", a device that records draws (and can claim a tessellation
// stage), an 800 x 600 screen for cameras, and game objects with a filter and a renderer.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"

class FilterChangeProbe : public Component
{
    QUELLIN_OBJECT_CLASS(FilterChangeProbe, Component)
public:
    FilterChangeProbe(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
    static void InitializeClass();
    int received = 0;
};

// Keeps the chunk and the ranges of every draw; hands out no memory.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    struct Draw
    {
        uint32_t chunk;
        std::vector<DynamicVBODrawRange> ranges;
    };
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t, uint32_t, VertexDeclaration*,
                   const DynamicVBODrawRange* ranges, uint32_t rangeCount) override
    {
        draws.push_back({handle.handle, std::vector<DynamicVBODrawRange>(ranges, ranges + rangeCount)});
    }
    std::vector<Draw> draws;

protected:
    void* GetVertexMemory(uint32_t, const DynamicVBOChunkHandle&) override { return nullptr; }
    void* GetIndexMemory(uint32_t, const DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t, VertexDeclaration*,
                           const DrawBuffersRange*, uint32_t, uint32_t) override
    {
    }
    void ReleaseChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
};

class DrawRecordingDevice : public TestGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override
    {
        vbo = std::make_unique<RecordingDynamicVBO>();
        return vbo.get();
    }
    std::unique_ptr<RecordingDynamicVBO> vbo;
    struct Draw
    {
        GfxBuffer* indexBuffer;
        int32_t streamCount;
        DrawBuffersRange range;
    };
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource*, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration*) override
    {
        for (int32_t i = 0; i < rangeCount; ++i)
            draws.push_back({indexBuffer, streamCount, ranges[i]});
    }
    bool IsShaderActive(int32_t stage) const override { return tessellation && (stage == 4 || stage == 5); }
    std::vector<Draw> draws;
    bool tessellation = false;
};

class MeshRendererTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A unit cube (one sub-mesh of triangles) centred at `center`.
    Mesh* MakeCube(const Vector3f& center = Vector3f(0, 0, 0), float half = 0.5f);
    // Vertices 0..11 along x; sub-mesh i of `topologies[i]` over four vertices starting at 4 i.
    Mesh* MakeSubMeshes(const std::vector<int32_t>& topologies);
    GameObject* MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0));
    MeshFilter* AddFilter(GameObject& go);
    MeshRenderer* AddRenderer(GameObject& go);
    void DestroyMesh(Mesh* mesh);

    // The engine's devices, given back at the tear-down.
    SavedGfxDevices savedDevices;
    DrawRecordingDevice device;
    std::vector<Mesh*> meshes;
    std::vector<GameObject*> objects;
};

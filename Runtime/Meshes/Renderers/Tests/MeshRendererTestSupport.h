#pragma once
// What the mesh-renderer tests share: the engine with its classes, a component that records the
// filter's "OnMeshFilterChanged", a device that records draws (and can claim a tessellation
// stage), an 800 x 600 screen for cameras, and game objects with a filter and a renderer.

#include <vector>

#include <gtest/gtest.h>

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

class DrawRecordingDevice : public TestGfxDevice
{
public:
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

    DrawRecordingDevice device;
    std::vector<Mesh*> meshes;
    std::vector<GameObject*> objects;
};

#pragma once
// What the mesh tests share: the object model with the mesh class, and a recording device that
// keeps the bytes of every buffer upload and the layout of every vertex declaration asked for.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"

class RecordingMeshDevice : public TestGfxDevice
{
public:
    struct Declaration
    {
        VertexChannelsInfo layout;
    };
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        declarations.push_back({channels});
        return reinterpret_cast<VertexDeclaration*>(declarations.size());
    }
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, uint32_t size, const void* data,
                      uint32_t flags) override
    {
        TestGfxDevice::UpdateBuffer(buffer, usage, mode, size, data, flags);
        ++updates;
    }
    size_t LiveBuffers() const;

    std::vector<Declaration> declarations;
    int updates = 0;
};

// A component that records the mesh messages it receives, as renderers will.
class MeshUserProbe : public Component
{
    QUELLIN_OBJECT_CLASS(MeshUserProbe, Component)
public:
    MeshUserProbe(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
    static void InitializeClass();
    std::vector<std::string> received;
};

// Installs a recording device as the main and real device; destroys the meshes a test made.
class MeshTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    Mesh* Make();

    RecordingMeshDevice device;
    std::vector<Mesh*> made;
};

// Bytes of a buffer the device holds.
const std::vector<uint8_t>& BufferBytes(GfxBuffer* buffer);

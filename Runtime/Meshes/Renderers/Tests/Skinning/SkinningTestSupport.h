#pragma once
// What the skinned-renderer tests share: the engine with its classes, a recording device that
// keeps written buffer bytes (and, when asked, fakes transform-feedback skinning), player settings
// with GPU skinning switchable, and builders of skinned meshes and bone chains.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

struct FakePoseBuffer : GpuSkinPoseBuffer
{
    uint32_t GetBoneCount() const override { return bones; }
    uint32_t bones = 0;
};

class SkinningDevice : public TestGfxDevice
{
public:
    // Allocation without contents (a skinned renderer's output) keeps zeroed bytes.
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, uint32_t size, const void* data,
                      uint32_t flags) override
    {
        auto* test = static_cast<TestGfxBuffer*>(buffer);
        if (data == nullptr)
            test->bytes.assign(size, 0);
        else
            test->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        test->SetBufferSize(size);
        usages.push_back(usage);
    }
    GpuSkinPoseBuffer* CreateGPUSkinPoseBuffer() override { return gpuSkinning ? new FakePoseBuffer() : nullptr; }
    void DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* pose) override { delete pose; }
    void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* pose, const Matrix4x4f*, uint32_t count) override
    {
        static_cast<FakePoseBuffer*>(pose)->bones = count;
    }
    void SkinOnGPU(const GpuSkinningInfo& info, GfxBuffer*, GpuSkinPoseBuffer*, GfxBuffer* source) override
    {
        gpuPasses.push_back(info);
        gpuSources.push_back(source);
    }
    static const std::vector<uint8_t>& Bytes(GfxBuffer* buffer) { return static_cast<TestGfxBuffer*>(buffer)->bytes; }

    bool gpuSkinning = false;
    std::vector<GpuSkinningInfo> gpuPasses;
    std::vector<GfxBuffer*> gpuSources;
    std::vector<int32_t> usages;
};

class SkinningTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject* MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0),
                           GameObject* parent = nullptr);
    SkinnedMeshRenderer* AddSkinned(GameObject& go);
    // Four vertices along x (0, 1, 2, 3) with normals +y, two bones at x = 0 and x = 2; vertices 0
    // and 1 follow bone 0, 2 and 3 bone 1. `bones` bind poses (the rest unused).
    Mesh* MakeArm(int32_t bindPoses = 2);
    // A quad without bones; `channels` blend-shape channels, channel c moving vertex c by +1 in z
    // at full weight 100.
    Mesh* MakeShapeQuad(int32_t channels);
    // The arm's renderer on a root object with two bone objects under it.
    SkinnedMeshRenderer* MakeArmRenderer(Mesh* mesh, Transform** bones = nullptr);
    // Skins at once and waits for the job: the current buffer's vertices as float triples.
    std::vector<Vector3f> SkinnedPositions(SkinnedMeshRenderer& renderer);
    // GPU skinning switched in the player settings.
    void SetGpuSkinning(bool on);
    void DestroyMesh(Mesh* mesh);

    // The engine's devices, given back at the tear-down.
    SavedGfxDevices savedDevices;
    SkinningDevice device;
    std::vector<Mesh*> meshes;
    std::vector<GameObject*> objects;
    PlayerSettings* settings = nullptr;
    Object* savedSettings = nullptr;
};

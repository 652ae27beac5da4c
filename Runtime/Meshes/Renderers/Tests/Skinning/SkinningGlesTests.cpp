// Skinning on the OpenGL ES device (Mesa, surfaceless): the same renderer skinned by the CPU job
// and by transform feedback writes the same vertices.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Meshes/Renderers/Tests/Skinning/SkinningTestSupport.h"

namespace
{
class GlesSkinningTest : public SkinningTest
{
protected:
    void SetUp() override
    {
        SkinningTest::SetUp();
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
        context = plat::GLContext::create(3);
        if (context == nullptr || !plat::GLContext::setCurrentContext(context.get()))
            GTEST_SKIP() << "no surfaceless Mesa context";
        gles = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(gles->Init(kGlesLevelES3));
        GetGlesCaps().hasGPUSkinning = true;
        SetGfxDevice(gles.get());
        SetRealGfxDevice(gles.get());
        // Transform-feedback passes draw, and draws need a complete framebuffer.
        GlesApi& api = gles->GetApi();
        color = api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), 4, 4);
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        gles->SetBackBufferWithFramebuffer(framebuffer, 4, 4);
    }
    void TearDown() override
    {
        if (gles != nullptr)
        {
            // The objects (and their buffers) go while the device that made them is current.
            for (GameObject* go : objects)
                DestroyObjectChecked(go, true);
            objects.clear();
            Renderer::UpdatePendingRenderers(true);
            for (Mesh* mesh : meshes)
                Object::Destroy(mesh);
            meshes.clear();
            gles->EndAllGeometryJobs();
            GlesApi& api = gles->GetApi();
            api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
            api.DeleteRenderbuffer(color);
            ReleaseDefaultVertexBuffers();
        }
        SkinningTest::TearDown();
        gles.reset();
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
    }

    // The renderer's skinned vertices as floats, read back from the device.
    std::vector<float> ReadBack(SkinnedMeshRenderer& renderer, uint32_t bytes)
    {
        std::vector<float> out;
        auto* buffer = static_cast<GfxBufferGLES*>(renderer.GetCurrentSkinnedBuffer()->GetBuffer());
        if (buffer == nullptr || buffer->data == nullptr || uint32_t(buffer->data->GetSize()) < bytes)
            return out;
        const void* mapped = buffer->data->Map(0, int32_t(bytes), GL_MAP_READ_BIT);
        if (mapped == nullptr)
            return out;
        out.resize(bytes / 4);
        std::memcpy(out.data(), mapped, bytes);
        buffer->data->Unmap();
        return out;
    }

    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GfxDeviceGLES> gles;
    uint32_t color = 0;
    GlesFramebuffer framebuffer = {};
};
} // namespace

TEST_F(GlesSkinningTest, CpuAndTransformFeedbackSkinningWriteTheSameVertices)
{
    // Twelve vertices with positions, normals and tangents, four weighted bones each.
    Mesh* mesh = NewMesh();
    meshes.push_back(mesh);
    const int kVertices = 12;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<BoneInfluence> weights(kVertices);
    for (int v = 0; v < kVertices; ++v)
    {
        const float a = 0.5f * float(v);
        positions.push_back(Vector3f(float(v) * 0.3f, std::sin(a), std::cos(a) * 0.5f));
        normals.push_back(Vector3f(std::cos(a), 0.0f, std::sin(a)));
        tangents.push_back(Vector4f(-std::sin(a), 0.0f, std::cos(a), v % 2 ? 1.0f : -1.0f));
        const float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        for (int k = 0; k < 4; ++k)
        {
            weights[size_t(v)].weight[k] = w[k];
            weights[size_t(v)].boneIndex[k] = (v + k) % 3;
        }
    }
    mesh->SetBoneWeights(weights.data(), weights.size());
    mesh->SetVertices(positions.data(), kVertices);
    mesh->SetNormals(normals.data(), kVertices);
    mesh->SetTangents(tangents.data(), kVertices);
    std::vector<uint32_t> triangles;
    for (uint32_t v = 0; v + 2 < uint32_t(kVertices); ++v)
        triangles.insert(triangles.end(), {v, v + 1, v + 2});
    mesh->SetIndices32(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, true);
    Matrix4x4f poses[3];
    for (int b = 0; b < 3; ++b)
    {
        poses[b].SetIdentity();
        poses[b].Get(0, 3) = -1.0f * float(b);
    }
    mesh->SetBindPose(poses, 3);

    GameObject* root = MakeObject("Root", Vector3f(1, 2, 3));
    std::vector<int32_t> ids;
    GameObject* parent = root;
    for (int b = 0; b < 3; ++b)
    {
        GameObject* bone = MakeObject("Bone", Vector3f(0, 0, 0), parent);
        auto* t = static_cast<Transform*>(bone->GetTransformComponent());
        t->SetLocalPosition(Vector3f(b == 0 ? 0.0f : 1.0f, 0.2f * float(b), 0));
        t->SetLocalEulerAngles(Vector3f(10.0f * float(b), 25.0f * float(b + 1), -15.0f));
        t->SetLocalScale(Vector3f(1.0f + 0.1f * float(b), 1.0f, 1.0f - 0.05f * float(b)));
        ids.push_back(t->GetInstanceID());
        parent = bone;
    }
    SkinnedMeshRenderer* renderer = AddSkinned(*root);
    renderer->AwakeAfterLoad(0); // the pose buffer of the device that skins on the GPU
    ASSERT_NE(nullptr, renderer->GetGPUPoseBuffer());
    renderer->SetMesh(mesh->GetInstanceID());
    renderer->SetBones(ids.data(), ids.size());
    renderer->SetQuality(4);
    const uint32_t stride = 40;
    const uint32_t bytes = stride * kVertices;

    SetGpuSkinning(false);
    ASSERT_TRUE(SkinnedMeshRenderer::SkinOnDemand(*renderer));
    renderer->EndPendingSkinJob();
    EXPECT_EQ(stride, mesh->GetVertexData().GetStream(0).stride);
    const std::vector<float> cpu = ReadBack(*renderer, bytes);
    ASSERT_EQ(bytes / 4, cpu.size());

    SetGpuSkinning(true);
    SkinMeshInfo* probe = SkinnedMeshRenderer::PrepareSkinning(*renderer, true);
    ASSERT_NE(nullptr, probe);
    EXPECT_TRUE(probe->gpuSkinning);
    SkinMeshInfo::Free(probe);
    ASSERT_TRUE(SkinnedMeshRenderer::SkinOnDemand(*renderer));
    EXPECT_TRUE(gles->GetApi().CheckErrors("skinned", __FILE__, __LINE__));
    const std::vector<float> gpu = ReadBack(*renderer, bytes);
    ASSERT_EQ(cpu.size(), gpu.size());

    float moved = 0;
    for (int v = 0; v < kVertices; ++v)
    {
        for (int c = 0; c < 10; ++c)
            EXPECT_NEAR(cpu[size_t(v * 10 + c)], gpu[size_t(v * 10 + c)], 1e-4f) << "vertex " << v << " value " << c;
        moved += std::fabs(cpu[size_t(v * 10)] - positions[size_t(v)].x);
    }
    // The bones really moved the vertices.
    EXPECT_GT(moved, 0.1f);
}

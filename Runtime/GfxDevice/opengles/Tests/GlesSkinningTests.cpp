// Transform-feedback skinning: method choice and capacities, program texts and captured
// varyings, passes batched in one rasteriser-discard section (on the recording fake), and every
// bone-transfer method on Mesa against the CPU result.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

namespace
{
Matrix4x4f Bone(float angle, float scale, float tx, float ty, float tz)
{
    Matrix4x4f m;
    m.SetIdentity();
    const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    m.m_Data[0] = c;
    m.m_Data[1] = s;
    m.m_Data[4] = -s;
    m.m_Data[5] = c;
    m.m_Data[10] = scale;
    m.m_Data[12] = tx;
    m.m_Data[13] = ty;
    m.m_Data[14] = tz;
    return m;
}

class FakeSkinningTest : public FakeGlesTest
{
protected:
    void SetUp() override
    {
        FakeGlesTest::SetUp();
        GetGlesCaps().maxVertexUniformComponents = 1024;
        GetGlesCaps().hasUniformBuffer = true;
        GetGlesCaps().maxUniformBlockSize = 16384;
        GetGraphicsCaps().maxTextureSize = 4096;
        fake.shaderValues[GL_COMPILE_STATUS] = 1;
        fake.programValues[GL_LINK_STATUS] = 1;
    }
};
} // namespace

TEST_F(FakeSkinningTest, CapacitiesAndTheMethodTheyTake)
{
    // 1024 vertex uniform components: (256 - 10) / 3 = 82 bones of uniforms.
    EXPECT_EQ(TFMethod::kUniform, ChooseTFMethod(80)->GetKind());
    EXPECT_EQ(TFMethod::kUniformBuffer, ChooseTFMethod(88)->GetKind());
    GetGlesCaps().hasUniformBuffer = false;
    EXPECT_EQ(TFMethod::kTexture, ChooseTFMethod(88)->GetKind());
    GetGlesCaps().hasUniformBuffer = true;

    std::vector<Matrix4x4f> bones(16, Bone(0.1f, 1.0f, 1, 2, 3));
    TransformFeedbackSkinPoseBuffer pose;
    UpdateTransformFeedbackPose(api, pose, bones.data(), 9);
    EXPECT_EQ(16u, pose.GetBoneCount());
    const TFMethod* method = pose.method.get();
    const uint64_t key = TransformFeedbackProgramKey(2, 1, pose.capacity, method->GetKind());
    UpdateTransformFeedbackPose(api, pose, bones.data(), 16);
    EXPECT_EQ(16u, pose.GetBoneCount());
    EXPECT_EQ(method, pose.method.get());
    EXPECT_EQ(key, TransformFeedbackProgramKey(2, 1, pose.capacity, pose.method->GetKind()));
    // A capacity beyond the uniforms moves to the uniform block.
    bones.resize(100, Bone(0, 1, 0, 0, 0));
    UpdateTransformFeedbackPose(api, pose, bones.data(), 100);
    EXPECT_EQ(104u, pose.capacity);
    EXPECT_EQ(TFMethod::kUniformBuffer, pose.method->GetKind());
    pose.method->Release(api);
    pose.method.reset();
}

TEST_F(FakeSkinningTest, ProgramTextsCaptureTheRequestedChannels)
{
    EXPECT_EQ((std::vector<std::string>{"out_pos"}), [] {
        std::vector<std::string> names;
        for (const char* name : TransformFeedbackVaryings(kGpuSkinPosition))
            names.push_back(name);
        return names;
    }());
    EXPECT_EQ(3u, TransformFeedbackVaryings(kGpuSkinPosition | kGpuSkinNormal | kGpuSkinTangent).size());
    const std::string twoBones = TransformFeedbackVertexShaderText(kGlesLevelES3, 16, 2, kGpuSkinPosition, 0);
    EXPECT_EQ(0u, twoBones.find("#version 300 es\n\nconst int max_bone_count = 16;\nconst highp float"));
    EXPECT_NE(std::string::npos, twoBones.find("layout(location=1) in ivec2 in_boneIndices;\n"));
    EXPECT_NE(std::string::npos, twoBones.find("layout(location=2) in vec2  in_boneWeights;\n"));
    EXPECT_EQ(std::string::npos, twoBones.find("out_normal"));
    const std::string texture =
        TransformFeedbackVertexShaderText(kGlesLevelGL45, 8, 4, kGpuSkinPosition | kGpuSkinTangent, 2);
    EXPECT_EQ(0u, texture.find("#version 150\n\n#extension GL_ARB_explicit_attrib_location : enable\n"));
    EXPECT_NE(std::string::npos, texture.find("uniform sampler2D bones;\n"));
    EXPECT_NE(std::string::npos, texture.find("in_boneIndices.w) * in_boneWeights[3] ;\n"));
    EXPECT_NE(std::string::npos, texture.find("layout(location=3) in vec4 in_tangent;\n"));
    EXPECT_EQ(0u,
              TransformFeedbackFragmentShaderText(kGlesLevelES3).find("#version 300 es\n\nprecision lowp float;\n"));
}

TEST_F(FakeSkinningTest, PassesOfOneFrameShareOneRasteriserDiscardSection)
{
    StartCaching();
    VertexBufferGLES source(kGfxBufferVertex, kGlesUsageVertexStatic), skin(kGfxBufferVertex, kGlesUsageVertexStatic),
        destination(kGfxBufferVertex, kGlesUsageVertexStatic);
    source.data = GetBufferManagerGLES().AcquireBuffer(48, kGlesUsageVertexStatic, false);
    skin.data = GetBufferManagerGLES().AcquireBuffer(64, kGlesUsageVertexStatic, false);
    TransformFeedbackSkinPoseBuffer pose;
    const Matrix4x4f bones[2] = {Bone(0, 1, 0, 0, 0), Bone(1, 2, 3, 4, 5)};
    UpdateTransformFeedbackPose(api, pose, bones, 2);
    TransformFeedbackSkinning skinning;
    const TransformFeedbackSkinning::Job job = {&source, 12, &skin, &pose, &destination, 4, 2, kGpuSkinPosition};
    fake.Clear();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(skinning.Queue(api, job));
    // One program for the three passes; its varyings are the position alone.
    EXPECT_EQ(1u, skinning.GetProgramCount());
    ASSERT_EQ(1u, fake.Count("glTransformFeedbackVaryings"));
    EXPECT_EQ(1.0, fake.CallsOf("glTransformFeedbackVaryings")[0].args[1]);
    int ensured = 0;
    skinning.Run(api, [&](GfxBufferGLES& buffer, uint32_t bytes) {
        ++ensured;
        EXPECT_EQ(48u, bytes);
        if (buffer.data == nullptr)
            buffer.data = GetBufferManagerGLES().AcquireBuffer(int32_t(bytes), kGlesUsageVertexGpuWritten, false);
    });
    EXPECT_EQ(3, ensured);
    EXPECT_EQ(3u, fake.Count("glBeginTransformFeedback"));
    size_t discardOn = 0, discardOff = 0;
    for (const FakeGl::Call& call : fake.calls)
    {
        discardOn += call.name == "glEnable" && call.args[0] == double(GL_RASTERIZER_DISCARD);
        discardOff += call.name == "glDisable" && call.args[0] == double(GL_RASTERIZER_DISCARD);
    }
    EXPECT_EQ(1u, discardOn);
    EXPECT_EQ(1u, discardOff);
    EXPECT_EQ(1u, skinning.GetDiscardSections());
    EXPECT_EQ(0u, skinning.GetQueuedCount());
    // Nothing queued: nothing runs.
    skinning.Run(api, [](GfxBufferGLES&, uint32_t) {});
    EXPECT_EQ(1u, skinning.GetDiscardSections());
    skinning.Clear(api);
    // The buffers hand their data buffers back when they go.
}

TEST_F(MesaGlesTest, EverySkinningMethodMatchesTheCpuResult)
{
    auto device = std::make_unique<GfxDeviceGLES>();
    ASSERT_TRUE(device->Init(kGlesLevelES3));
    // Draws, even without rasterisation, need a complete framebuffer.
    GlesApi& gl = device->GetApi();
    uint32_t color = gl.CreateRenderbuffer(1, gl.translate.GetRenderTextureFormatRow(0, false), 4, 4);
    GlesFramebuffer framebuffer = gl.CreateFramebuffer();
    gl.BindFramebuffer(0, framebuffer);
    gl.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    device->SetBackBufferWithFramebuffer(framebuffer, 4, 4);
    GlesCaps& gles = GetGlesCaps();
    EXPECT_EQ(nullptr, device->CreateGPUSkinPoseBuffer()); // off unless a caller turns it on
    gles.hasGPUSkinning = true;
    const GlesCaps saved = gles;

    // Four vertices: position, normal, tangent; two bones each.
    struct Source
    {
        float p[3], n[3], t[4];
    };
    const Source vertices[4] = {{{1, 0, 0}, {0, 1, 0}, {1, 0, 0, 1}},
                                {{0, 2, 1}, {0, 0, 1}, {0, 1, 0, -1}},
                                {{-1, 1, 3}, {1, 0, 0}, {0, 0, 1, 1}},
                                {{2, -3, 0.5f}, {0.6f, 0.8f, 0}, {0.8f, -0.6f, 0, 1}}};
    struct Skin
    {
        float w[2];
        int32_t i[2];
    };
    const Skin skin[4] = {{{1, 0}, {0, 1}}, {{0.25f, 0.75f}, {1, 2}}, {{0.5f, 0.5f}, {2, 0}}, {{0.9f, 0.1f}, {1, 1}}};
    const Matrix4x4f bones[3] = {Bone(0.3f, 1.0f, 1, 2, 3), Bone(-1.2f, 0.5f, -2, 0, 1), Bone(2.0f, 1.5f, 0, -1, 4)};
    const uint32_t flags = kGpuSkinPosition | kGpuSkinNormal | kGpuSkinTangent;

    GfxBuffer* source = device->CreateVertexBuffer();
    device->UpdateBuffer(source, 0, 0, sizeof(vertices), vertices, 0);
    GfxBuffer* weights = device->CreateVertexBuffer();
    device->UpdateBuffer(weights, 0, 0, sizeof(skin), skin, 0);

    struct Method
    {
        const char* name;
        int32_t vertexUniformComponents;
        bool uniformBuffer;
        int32_t kind;
    };
    const Method methods[] = {{"uniforms", saved.maxVertexUniformComponents, saved.hasUniformBuffer, 0},
                              {"uniform block", 64, true, 1},
                              {"texture", 64, false, 2}};
    for (const Method& m : methods)
    {
        SCOPED_TRACE(m.name);
        gles.maxVertexUniformComponents = m.vertexUniformComponents;
        gles.hasUniformBuffer = m.uniformBuffer;
        GpuSkinPoseBuffer* pose = device->CreateGPUSkinPoseBuffer();
        ASSERT_NE(nullptr, pose);
        device->UpdateSkinPoseBuffer(pose, bones, 3);
        EXPECT_EQ(m.kind, static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->method->GetKind());
        gles.maxVertexUniformComponents = saved.maxVertexUniformComponents;
        gles.hasUniformBuffer = saved.hasUniformBuffer;
        GfxBuffer* destination = device->CreateVertexBuffer();
        const GpuSkinningInfo info = {sizeof(Source), weights, 4, 2, flags, true};
        device->SkinOnGPU(info, destination, pose, source);
        EXPECT_TRUE(device->GetApi().CheckErrors("skinned", __FILE__, __LINE__));
        auto* written = static_cast<GfxBufferGLES*>(destination);
        ASSERT_NE(nullptr, written->data);
        const float* out = static_cast<const float*>(written->data->Map(0, 4 * 40, GL_MAP_READ_BIT));
        ASSERT_NE(nullptr, out);
        for (int v = 0; v < 4; ++v)
        {
            // The blended matrix, then position, normal and tangent as the program computes them.
            float b[16] = {};
            for (int k = 0; k < 2; ++k)
                if (k == 0 || skin[v].w[k] > 0.0f)
                    for (int e = 0; e < 16; ++e)
                        b[e] += bones[skin[v].i[k]].m_Data[e] * skin[v].w[k];
            const float* p = vertices[v].p;
            const float* n = vertices[v].n;
            const float* t = vertices[v].t;
            const float expected[10] = {
                b[0] * p[0] + b[4] * p[1] + b[8] * p[2] + b[12],  b[1] * p[0] + b[5] * p[1] + b[9] * p[2] + b[13],
                b[2] * p[0] + b[6] * p[1] + b[10] * p[2] + b[14], b[0] * n[0] + b[4] * n[1] + b[8] * n[2],
                b[1] * n[0] + b[5] * n[1] + b[9] * n[2],          b[2] * n[0] + b[6] * n[1] + b[10] * n[2],
                b[0] * t[0] + b[4] * t[1] + b[8] * t[2],          b[1] * t[0] + b[5] * t[1] + b[9] * t[2],
                b[2] * t[0] + b[6] * t[1] + b[10] * t[2],         t[3]};
            for (int c = 0; c < 10; ++c)
                EXPECT_NEAR(expected[c], out[v * 10 + c], 1e-5f) << "vertex " << v << " value " << c;
        }
        written->data->Unmap();
        device->DeleteBuffer(destination);
        device->DeleteGPUSkinPoseBuffer(pose);
    }
    EXPECT_EQ(3u, device->GetSkinning().GetProgramCount());
    EXPECT_TRUE(device->GetApi().CheckErrors("skinning", __FILE__, __LINE__));
    device->DeleteBuffer(source);
    device->DeleteBuffer(weights);
    gl.DeleteFramebuffer(framebuffer, {0, gl.GetCurrentContextHandle()});
    gl.DeleteRenderbuffer(color);
    device.reset();
}

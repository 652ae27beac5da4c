// Rendering command buffers on the OpenGL ES device (Mesa, surfaceless): target resolution and
// restoration, temporaries, blits, the end of a walk at a bad opcode, and mesh draws per pass.
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/ImageFilters/Tests/BlitDeviceTest.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
using namespace blittests;

class CommandBuffers : public BlitDeviceTest
{
protected:
    void TearDown() override
    {
        for (RenderingCommandBuffer* buffer : buffers)
            buffer->Release(kMemRenderer);
        BlitDeviceTest::TearDown();
    }
    RenderingCommandBuffer* Buffer(const char* name)
    {
        buffers.push_back(RenderingCommandBuffer::Create(name));
        return buffers.back();
    }
    // Prepare and execute, as a camera event does, then give the temporaries back.
    void Run(RenderingCommandBuffer* buffer, Camera* camera = nullptr)
    {
        buffer->Prepare(camera);
        buffer->Execute(*GetGlobalShaderState());
        buffer->Reset();
    }
    std::vector<RenderingCommandBuffer*> buffers;
};

TEST_F(CommandBuffers, TargetsSetByABufferAreRestoredAfterItsLastCommand)
{
    RenderTexture* a = Target();
    RenderTexture* b = Target();
    Fill(a, kBlack, kBlack);
    Fill(b, kBlack, kBlack);
    RenderTexture::SetActive(a, 0, -1, 0, 0);
    RenderingCommandBuffer* buffer = Buffer("Paint B");
    buffer->SetRenderTarget(RenderTargetIdentifier::Texture(b->GetInstanceID()));
    buffer->ClearTarget(1, Vector4f(1, 0, 0, 1), 1.0f, 0);
    Run(buffer);
    EXPECT_EQ(RenderTexture::GetActive(0), a);
    EXPECT_EQ(At(Read(b), 4, 4)[0], 255);
    EXPECT_EQ(At(Read(a), 4, 4)[0], 0);

    // One that sets no target draws where the active target is and leaves it there.
    RenderTexture::SetActive(b, 0, -1, 0, 0);
    RenderingCommandBuffer* clearOnly = Buffer("Clear");
    clearOnly->ClearTarget(1, Vector4f(0, 1, 0, 1), 1.0f, 0);
    Run(clearOnly);
    EXPECT_EQ(RenderTexture::GetActive(0), b);
    EXPECT_EQ(At(Read(b), 4, 4)[1], 255);
}

TEST_F(CommandBuffers, AMissingTemporaryIsReportedOnceAndLeavesTheTarget)
{
    LogRecorder log;
    RenderTexture* a = Target();
    Fill(a, kGreen, kGreen);
    RenderTexture::SetActive(a, 0, -1, 0, 0);
    RenderingCommandBuffer* buffer = Buffer("Missing");
    buffer->SetRenderTarget(RenderTargetIdentifier::Temporary(FastPropertyName("_NeverAcquired")));
    buffer->ClearTarget(1, Vector4f(1, 0, 0, 1), 1.0f, 0);
    Run(buffer);
    Run(buffer);
    EXPECT_EQ(log.Count(kLogTypeError, "CommandBuffer: temporary render texture _NeverAcquired not found while "
                                       "executing Missing (SetRenderTarget)"),
              1u);
    // The clear went to the target that stayed active.
    EXPECT_EQ(RenderTexture::GetActive(0), a);
    EXPECT_EQ(At(Read(a), 4, 4)[0], 255);
    // A built-in target other than the camera's that the camera lacks is an error too.
    RenderingCommandBuffer* builtin = Buffer("Builtin");
    builtin->SetRenderTarget(RenderTargetIdentifier::BuiltinTarget(3));
    Run(builtin);
    EXPECT_EQ(log.Count(kLogTypeError, "CommandBuffer: built-in render texture type 3 not found while executing "
                                       "Builtin (SetRenderTarget)"),
              1u);
}

TEST_F(CommandBuffers, TheCameraTargetOfACameraWithoutOneIsTheBackBuffer)
{
    LogRecorder log;
    RenderTexture* a = Target();
    RenderTexture::SetActive(a, 0, -1, 0, 0);
    RenderingCommandBuffer* buffer = Buffer("To screen");
    buffer->SetRenderTarget(RenderTargetIdentifier::CameraTarget());
    buffer->ClearTarget(1, Vector4f(0, 0, 1, 1), 1.0f, 0);
    Run(buffer);
    EXPECT_EQ(log.Count(kLogTypeError, ""), log.Count(kLogTypeError, "could not be loaded"));
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
    EXPECT_EQ(At(pixels, 4, 4)[2], 255);
}

TEST_F(CommandBuffers, TemporariesCarryBlitsAndGoBackToThePool)
{
    RenderTexture* a = Target();
    RenderTexture* b = Target();
    Fill(a, kRed, kGreen);
    Fill(b, kBlack, kBlack);
    const FastPropertyName tmp("_CopyTemp");
    RenderingCommandBuffer* buffer = Buffer("Through a temporary");
    buffer->AcquireTemporaryTexture(tmp, kSize, kSize, 0, 0, 0, 0, 1);
    buffer->Blit(RenderTargetIdentifier::Texture(a->GetInstanceID()), RenderTargetIdentifier::Temporary(tmp), 0, -1);
    buffer->Blit(RenderTargetIdentifier::Temporary(tmp), RenderTargetIdentifier::Texture(b->GetInstanceID()), 0, -1);
    buffer->ReleaseTemporaryTexture(tmp);
    const int32_t taken = GetRenderTextureTempManager().GetTakenCount();
    buffer->Prepare(nullptr);
    EXPECT_EQ(GetRenderTextureTempManager().GetTakenCount(), taken + 1);
    buffer->Execute(*GetGlobalShaderState());
    buffer->Reset();
    EXPECT_EQ(GetRenderTextureTempManager().GetTakenCount(), taken);
    const std::vector<uint8_t> pixels = Read(b);
    EXPECT_EQ(At(pixels, 3, 2)[0], 255);
    EXPECT_EQ(At(pixels, 3, kSize - 2)[1], 255);
    // A copy has the stream and none of the temporaries.
    RenderingCommandBuffer* copy = RenderingCommandBuffer::CreateCopy(*buffer);
    buffers.push_back(copy);
    EXPECT_EQ(copy->GetSizeInBytes(), buffer->GetSizeInBytes());
}

TEST_F(CommandBuffers, AnInvalidOpcodeEndsTheWalk)
{
    LogRecorder log;
    RenderTexture* a = Target();
    RenderTexture::SetActive(a, 0, -1, 0, 0);
    RenderingCommandBuffer* buffer = Buffer("Broken");
    buffer->ClearTarget(1, Vector4f(1, 0, 0, 1), 1.0f, 0);
    buffer->AppendOpcode(25);
    buffer->ClearTarget(1, Vector4f(0, 1, 0, 1), 1.0f, 0);
    Run(buffer);
    Run(buffer);
    EXPECT_EQ(log.Count(kLogTypeError, "Unknown RenderingCommandBuffer command: 25 (previous command: 8) in Broken"),
              1u);
    EXPECT_EQ(At(Read(a), 4, 4)[0], 255);
    EXPECT_EQ(At(Read(a), 4, 4)[1], 0);
}

TEST_F(CommandBuffers, DrawMeshDrawsEveryPassOrReportsABadOne)
{
    Shader* shader = LoadShader(kTwoPasses, "two.velmar");
    owned.push_back(shader);
    Material* material = Material::CreateMaterial(shader, 0);
    owned.insert(owned.begin(), material);
    Mesh* quad = NewObject<Mesh>();
    owned.insert(owned.begin(), quad);
    // A quad over the 0..1 square the orthographic projection below shows.
    const Vector3f corners[4] = {{0, 0, 0.5f}, {0, 1, 0.5f}, {1, 1, 0.5f}, {1, 0, 0.5f}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    quad->SetVertices(corners, 4);
    quad->SetIndices32(indices, 6, 0, 0, true);
    RenderTexture* a = Target();
    struct Case
    {
        int32_t pass;
        int expected;
        size_t errors;
    };
    const Case cases[] = {{-1, 128, 0}, {1, 64, 0}, {3, 0, 1}};
    for (const Case& c : cases)
    {
        LogRecorder log;
        Fill(a, kBlack, kBlack);
        RenderTexture::SetActive(a, 0, -1, 0, 0);
        Matrix4x4f ortho;
        ortho.SetOrtho(0, 1, 0, 1, -1, 100);
        device->SetProjectionMatrix(ortho);
        device->SetViewMatrix(Matrix4x4f::identity);
        RenderingCommandBuffer* buffer = Buffer("Quad");
        buffer->DrawMesh(quad->GetInstanceID(), Matrix4x4f::identity, material->GetInstanceID(), 0, c.pass);
        Run(buffer);
        EXPECT_NEAR(At(Read(a), 8, 8)[0], c.expected, 3) << c.pass;
        Run(buffer); // the pass message once per text
        EXPECT_EQ(log.Count(kLogTypeError, "RenderingCommandBuffer: invalid pass index 3 in DrawMesh"), c.errors);
    }
    // A missing mesh or material draws nothing and says nothing.
    LogRecorder log;
    RenderingCommandBuffer* missing = Buffer("Missing mesh");
    missing->DrawMesh(0, Matrix4x4f::identity, material->GetInstanceID(), 0, -1);
    missing->DrawMesh(quad->GetInstanceID(), Matrix4x4f::identity, 0, 0, -1);
    Run(missing);
    EXPECT_EQ(log.Count(kLogTypeError, "RenderingCommandBuffer"), 0u);
}

TEST_F(CommandBuffers, EventsHoldReferencesInOrder)
{
    RenderingCommandBufferEvents events(kCameraEventCount);
    RenderingCommandBuffer* first = Buffer("First");
    RenderingCommandBuffer* second = Buffer("Second");
    events.Add(kCameraEventAfterForwardOpaque, first);
    events.Add(kCameraEventAfterForwardOpaque, second);
    events.Add(kCameraEventCount, first); // no such event
    EXPECT_EQ(first->GetRefCount(), 2);
    ASSERT_EQ(events.GetBuffers(kCameraEventAfterForwardOpaque).size(), 2u);
    EXPECT_EQ(events.GetBuffers(kCameraEventAfterForwardOpaque)[0], first);
    events.Remove(kCameraEventAfterForwardOpaque, first);
    EXPECT_EQ(first->GetRefCount(), 1);
    events.ClearAll();
    EXPECT_EQ(second->GetRefCount(), 1);
}
} // namespace

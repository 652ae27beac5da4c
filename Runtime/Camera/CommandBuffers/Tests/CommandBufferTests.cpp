// Rendering command buffers on the OpenGL ES device (Mesa, surfaceless): target resolution and
// restoration, temporaries, blits, the end of a walk at a bad opcode, and mesh draws per pass.
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/ImageFilters/Tests/BlitDeviceTest.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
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

namespace
{
using namespace blittests;

// Renderer draws: the renderer becomes a node of the queue the event is prepared with, and its
// node draws the sub-mesh with each pass the command names.
class CommandBufferRendererDraws : public CommandBuffers
{
protected:
    void SetUp() override
    {
        CommandBuffers::SetUp();
        if (device == nullptr)
            return; // skipped: no context to draw on
        Shader* shader = LoadShader(kTwoPasses, "two.velmar");
        owned.push_back(shader);
        material = Material::CreateMaterial(shader, 0);
        owned.insert(owned.begin(), material);
        quad = NewObject<Mesh>();
        owned.insert(owned.begin(), quad);
        const Vector3f corners[4] = {{0, 0, 0.5f}, {0, 1, 0.5f}, {1, 1, 0.5f}, {1, 0, 0.5f}};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        quad->SetVertices(corners, 4);
        quad->SetIndices32(indices, 6, 0, 0, true);
        renderer = MakeRenderer("Quad", Vector3f(0, 0, 0), 0);
        renderer->nodeMesh = quad;
        target = Target();
    }
    void TearDown() override
    {
        if (renderer != nullptr)
            DestroyObject(renderer->GetGameObjectPtr());
        CommandBuffers::TearDown();
    }
    void Aim()
    {
        Fill(target, kBlack, kBlack);
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        Matrix4x4f ortho;
        ortho.SetOrtho(0, 1, 0, 1, -1, 100);
        device->SetProjectionMatrix(ortho);
        device->SetViewMatrix(Matrix4x4f::identity);
    }
    Material* material = nullptr;
    Mesh* quad = nullptr;
    TestRenderer* renderer = nullptr;
    RenderTexture* target = nullptr;
};

TEST_F(CommandBufferRendererDraws, EveryPassOrOneOrABadOneReportedOnce)
{
    struct Case
    {
        int32_t pass;
        int expected;
        size_t errors;
    };
    // -1 records 0xFFFF: both additive quarter-grey passes.
    for (const Case& c : {Case{-1, 128, 0}, Case{1, 64, 0}, Case{3, 0, 1}})
    {
        SCOPED_TRACE(testing::Message() << "pass " << c.pass);
        LogRecorder log;
        Aim();
        RenderingCommandBuffer* buffer = Buffer("Renderer");
        buffer->DrawRenderer(renderer->GetInstanceID(), material->GetInstanceID(), 0, c.pass);
        EXPECT_EQ(1u, buffer->GetNodeCommandCount());
        Run(buffer);
        EXPECT_NEAR(At(Read(target), 8, 8)[0], c.expected, 3);
        Run(buffer);
        EXPECT_EQ(log.Count(kLogTypeError, "RenderingCommandBuffer: invalid pass index 3 in DrawRenderer"), c.errors);
    }
}

TEST_F(CommandBufferRendererDraws, TheRecordedCommandHoldsRendererMaterialAndBothIndices)
{
    RenderingCommandBuffer* buffer = Buffer("Bytes");
    buffer->DrawRenderer(41, 42, 2, -1);
    buffer->DrawRenderer(41, 42, 1, 3);
    // Opcode 0, then its parameters on the next 8-byte boundary.
    ASSERT_GE(buffer->GetSizeInBytes(), 24u);
    EXPECT_EQ(2u, buffer->GetNodeCommandCount());
    RenderingCommandBuffer* copy = RenderingCommandBuffer::CreateCopy(*buffer);
    EXPECT_EQ(2u, copy->GetNodeCommandCount());
    EXPECT_EQ(buffer->GetSizeInBytes(), copy->GetSizeInBytes());
    copy->Release(kMemRenderer);
    buffer->Clear();
    EXPECT_EQ(0u, buffer->GetNodeCommandCount());
}

// The slots follow the queue's nodes; a renderer or material that is gone leaves its slot empty
// (no clean-up, no materials) and the command draws nothing.
TEST_F(CommandBufferRendererDraws, NodeSlotsAreReservedAfterTheQueuesNodesAndEmptyForMissingObjects)
{
    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodeStorage().resize_initialized(5, RenderNode());
    queue.SetNodeCount(5);
    RenderingCommandBufferEvents events(kCameraEventCount);
    RenderingCommandBuffer* buffer = Buffer("Slots");
    buffer->DrawRenderer(0, material->GetInstanceID(), 0, -1);
    buffer->DrawRenderer(renderer->GetInstanceID(), 0, 0, -1);
    buffer->DrawRenderer(renderer->GetInstanceID(), material->GetInstanceID(), 0, -1);
    events.Add(kCameraEventAfterForwardOpaque, buffer);
    Aim();
    PrepareRenderEventCommandBuffers(events, kCameraEventAfterForwardOpaque, nullptr, &queue);
    // The camera's own walks still see its five nodes only.
    EXPECT_EQ(5u, queue.GetNodeCount());
    ASSERT_EQ(8u, queue.GetUsedNodeCount());
    for (uint32_t slot : {5u, 6u})
    {
        EXPECT_EQ(nullptr, queue.GetNode(slot).cleanup);
        EXPECT_EQ(nullptr, queue.GetNode(slot).materials);
        EXPECT_EQ(0, queue.GetNode(slot).materialCount);
    }
    EXPECT_EQ(renderer->GetInstanceID(), queue.GetNode(7).instanceID);
    EXPECT_EQ(1, renderer->nodesAdded);
    EXPECT_NE(nullptr, queue.GetNode(7).drawOne);
    EXPECT_FLOAT_EQ(1.0f, queue.GetNode(7).rendererData.m_WorldMatrix.Get(0, 0));
    ExecuteRenderEventCommandBuffers(events, kCameraEventAfterForwardOpaque, *GetGlobalShaderState());
    EXPECT_NEAR(At(Read(target), 8, 8)[0], 128, 3);
    ResetRenderEventCommandBuffers(events);
    events.ClearAll();

    // A destroyed renderer draws nothing and says nothing.
    LogRecorder log;
    RenderingCommandBuffer* gone = Buffer("Gone");
    gone->DrawRenderer(renderer->GetInstanceID(), material->GetInstanceID(), 0, -1);
    DestroyObject(renderer->GetGameObjectPtr());
    renderer = nullptr;
    Aim();
    Run(gone);
    EXPECT_EQ(0, At(Read(target), 8, 8)[0]);
    EXPECT_EQ(0u, log.Count(kLogTypeError, ""));
}
} // namespace

namespace
{
// What a camera's render loop saw of its render-node queue around an event's renderer draws.
struct QueueWatch
{
    static inline uint32_t before = 0, after = 0, counted = 0;
    static inline const RenderNode* storageBefore = nullptr;
    static inline const RenderNode* storageAfter = nullptr;
    static void Loop(Camera& camera, CullResults& results)
    {
        RenderNodeQueue& queue = results.GetOrCreateRenderNodes();
        before = queue.GetNodeCount();
        storageBefore = queue.GetNodeStorage().data();
        RunCameraEvent(camera, kCameraEventAfterForwardOpaque);
        counted = queue.GetNodeCount();
        after = queue.GetUsedNodeCount();
        storageAfter = queue.GetNodeStorage().data();
    }
};

// In a camera's render the renderer draws take slots after the camera's own nodes, in room the
// queue kept when it was built: the nodes the render's jobs read never move.
TEST_F(CommandBufferRendererDraws, ACamerasRenderGivesItsQueuesReservedSlotsToTheEvent)
{
    Camera* camera = nullptr;
    GameObject* eye = MakeCameraObject("Eye", &camera, 0);
    owned.insert(owned.begin(), eye);
    RenderingCommandBuffer* buffer = Buffer("In the render");
    buffer->DrawRenderer(renderer->GetInstanceID(), material->GetInstanceID(), 0, -1);
    buffer->DrawRenderer(renderer->GetInstanceID(), material->GetInstanceID(), 0, 1);
    GetOrCreateCameraEvents(*camera).Add(kCameraEventAfterForwardOpaque, buffer);
    RenderLoopHooks loop;
    loop.runRenderLoop = &QueueWatch::Loop;
    SetRenderLoopHooks(loop);
    GetRenderManagerPtr()->SetCurrentCamera(camera);
    Camera::StandaloneRender(*camera, 0);
    SetRenderLoopHooks(RenderLoopHooks());
    EXPECT_EQ(QueueWatch::before + 2, QueueWatch::after);
    EXPECT_EQ(QueueWatch::before, QueueWatch::counted);
    EXPECT_EQ(QueueWatch::storageBefore, QueueWatch::storageAfter);
    // The camera sees the renderer itself too: its own node, then one per draw.
    EXPECT_EQ(1u, QueueWatch::before);
    EXPECT_EQ(3, renderer->nodesAdded);
    ForgetCameraEvents(*camera);
}
} // namespace

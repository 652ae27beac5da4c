#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"

namespace
{
class HeadlessClient : public testing::Test
{
protected:
    HeadlessClient() : client(false, kGfxCreateNoRealDevice, 0x800000) { client.AttachRealDevice(nullptr); }
    GfxDeviceClient client;
};

TEST_F(HeadlessClient, StateObjectsAreCreatedOncePerDescriptor)
{
    const GfxDepthState a = {1, 4};
    const GfxDepthState same = {1, 4};
    const GfxDepthState other = {1, 3};
    const DeviceDepthState* first = client.CreateDepthState(a);
    EXPECT_EQ(client.CreateDepthState(same), first);
    EXPECT_NE(client.CreateDepthState(other), first);
    EXPECT_EQ(client.GetStateRecordCount(), 2u);
    GfxRasterState raster = {2, 0.0f, 1.0f};
    const DeviceRasterState* r = client.CreateRasterState(raster);
    raster.slopeScaledDepthBias = 2.0f;
    EXPECT_NE(client.CreateRasterState(raster), r);
    client.SetDepthState(first);
    client.SetDepthState(nullptr);
}

TEST_F(HeadlessClient, ClientCopiesOfState)
{
    client.SetViewport({1, 2, 640, 480});
    EXPECT_EQ(client.GetViewport(), (RectInt{1, 2, 640, 480}));
    EXPECT_FALSE(client.IsScissorEnabled());
    client.SetScissorRect({0, 0, 10, 10});
    EXPECT_TRUE(client.IsScissorEnabled());
    EXPECT_EQ(client.GetScissorRect(), (RectInt{0, 0, 10, 10}));
    client.DisableScissor();
    EXPECT_FALSE(client.IsScissorEnabled());
    client.SetWireframe(true);
    client.SetSRGBWrite(true);
    EXPECT_TRUE(client.GetWireframe());
    EXPECT_TRUE(client.GetSRGBWrite());
    client.SetStencilRefMask(0x30);
    EXPECT_EQ(client.GetStencilRefMask(), 0x30u);
    client.SetGlobalDepthBias(1.5f, 2.5f);
    EXPECT_EQ(client.GetGlobalDepthBias(), 1.5f);
    client.SetForceCullMode(2);
    client.InvalidateState();
    EXPECT_EQ(client.GetForceCullMode(), -1);
    EXPECT_EQ(client.GetTransformDirtyFlags() & 7u, 7u);
}

TEST_F(HeadlessClient, FencesFramesAndDeviceLoss)
{
    EXPECT_EQ(client.InsertCPUFence(), 0);
    EXPECT_EQ(client.GetNextCPUFence(), 0);
    client.WaitOnCPUFence(12345); // returns at once
    EXPECT_FALSE(client.IsInsideFrame());
    client.EndFrame(); // without BeginFrame: nothing
    EXPECT_FALSE(client.IsInsideFrame());
    client.BeginFrame();
    EXPECT_TRUE(client.IsInsideFrame());
    client.EndFrame();
    EXPECT_FALSE(client.IsInsideFrame());
    client.PresentFrame();
    EXPECT_TRUE(client.IsValidState());
    EXPECT_TRUE(client.HandleInvalidState());
    EXPECT_EQ(client.GetFramePresentMode(), 1);
    EXPECT_EQ(client.GetDeviceLevel(), 0);
}

TEST_F(HeadlessClient, SurfacesAndRenderTargets)
{
    RenderSurfaceBase* color = client.CreateRenderColorSurface(30, 256, 128, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = client.CreateRenderDepthSurface(30, 256, 128, 1, kTexDim2D, 1, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->flags & kSurfaceCreateFailed, 0u);
    EXPECT_EQ(client.GetRealRenderSurface(color), nullptr);
    EXPECT_EQ(client.GetActiveRenderSurfaceWidth(), 0);

    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    setup.mipLevel = 2;
    setup.cubemapFace = 3;
    client.SetRenderTargetSetup(setup);
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), depth);
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(client.GetActiveRenderSurfaceWidth(), 256);
    EXPECT_EQ(client.GetActiveRenderSurfaceHeight(), 128);
    EXPECT_EQ(client.GetActiveMipLevel(), 2);
    EXPECT_EQ(client.GetActiveCubemapFace(), 3);
    EXPECT_EQ(client.GetActiveRenderColorSurface(8), nullptr);
    EXPECT_EQ(client.GetActiveRenderColorSurface(-1), nullptr);

    client.DestroyRenderSurface(color);
    client.DestroyRenderSurface(depth);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), nullptr); // no dangling active target

    RenderSurfaceBase* backBuffer = client.GetBackBufferColorSurface();
    ASSERT_NE(backBuffer, nullptr);
    EXPECT_EQ(backBuffer->backBuffer, 1);
    EXPECT_EQ(backBuffer->dim, kTexDim2D);
    client.DestroyRenderSurface(backBuffer);
    EXPECT_EQ(backBuffer, client.GetBackBufferColorSurface());
}

// Without a real device the client is the last owner of a sub-program handed to it: it runs the
// sub-program's own destructor through the device-side base.
TEST_F(HeadlessClient, DestroySubProgramRunsItsDestructor)
{
    struct Counted : GfxSubProgram
    {
        int* destroyed;
        explicit Counted(int* counter) : destroyed(counter) {}
        ~Counted() override { ++*destroyed; }
    };
    int destroyed = 0;
    client.DestroySubProgram(new Counted(&destroyed));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(HeadlessClient, BadInputIsIgnored)
{
    RenderSurfaceBase* none = nullptr;
    client.DestroyRenderSurface(none);
    client.ResolveColorSurface(nullptr, nullptr);
    client.DiscardContents(nullptr);
    client.GrabIntoRenderTexture(nullptr, 0, 0, 1, 1);
    client.SetRenderSurfaceFlags(nullptr, 1, 0);
    client.UpdateBuffer(nullptr, 0, 0, 16, nullptr, 0);
    EXPECT_EQ(client.BeginBufferWrite(nullptr, 0, 16), nullptr);
    client.EndBufferWrite(nullptr, 16);
    client.DeleteBuffer(nullptr);
    client.DrawBuffers(nullptr, nullptr, 2, nullptr, 3, nullptr);
    client.DestroyGpuProgram(nullptr);
    client.DestroySubProgram(nullptr);
    client.SetTextures(-1, 1, nullptr);
    client.SetTextures(6, 0, nullptr);
    EXPECT_FALSE(client.IsShaderActive(-1));
    EXPECT_FALSE(client.IsShaderActive(6));
    client.SetRandomWriteTargetTexture(8, 1);
    client.SetRandomWriteTargetBuffer(-1, 1);
    EXPECT_FALSE(client.HasActiveRandomWriteTarget());
    EXPECT_EQ(client.GetNativeTexturePointer(12345), 0);
    EXPECT_EQ(client.GetNativeVertexBufferPointer(nullptr), nullptr);
    EXPECT_EQ(client.GetNativeComputeBufferPointer(0), nullptr);
    client.DeleteTexture(999);
    client.UploadTexture2D(999, kTexDim2D, nullptr, 0, 4, 4, 4, 1, 0, 0);
    EXPECT_FALSE(client.CaptureScreenshot(0, 0, 4, 4, nullptr));
    EXPECT_EQ(client.CreateVertexBuffer(), nullptr);
    EXPECT_EQ(client.GetDefaultVertexStream(0, 10), nullptr);
    EXPECT_EQ(client.CreateGpuProgram(0, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(client.GetVertexDeclaration(VertexChannelsInfo{}), nullptr);
    EXPECT_EQ(client.GetDynamicVBO(), nullptr);
    client.EndGeometryJob(0x01000005); // never handed out
    client.ScheduleGeometryJobs(nullptr, nullptr, 3);
    GeometryJobData output = {&output, &output, 4, 4};
    GeometryJobInstruction job = {client.AllocateGeometryJobHandle(), &output, nullptr, 0, 4, nullptr, 0, 4};
    client.ScheduleGeometryJobs([](GeometryJobData*) { FAIL() << "no device: the job does not run"; }, &job, 1);
    EXPECT_EQ(output.vertexData, nullptr); // the job's memory reads as absent
    EXPECT_EQ(output.indexSize, 0u);
    client.EndGeometryJob(job.handle);
    GfxShadersSetup shaders = {};
    client.SetShadersMainThread(shaders, nullptr, nullptr);
    client.SetStencilState(nullptr, 1);
    client.SetBlendState(nullptr);
}

TEST_F(HeadlessClient, ShaderStagesFromTheBoundPrograms)
{
    GfxShadersSetup shaders = {};
    GpuProgram* program = reinterpret_cast<GpuProgram*>(&shaders);
    shaders.stages[0] = {program, nullptr, 0};
    shaders.stages[1] = {program, nullptr, 6}; // serves stages 1 and 2
    shaders.stages[4] = {program, nullptr, 3}; // compiled for another stage
    client.SetShadersMainThread(shaders, nullptr, nullptr);
    EXPECT_TRUE(client.IsShaderActive(0));
    EXPECT_TRUE(client.IsShaderActive(1));
    EXPECT_TRUE(client.IsShaderActive(2));
    EXPECT_FALSE(client.IsShaderActive(3));
    EXPECT_FALSE(client.IsShaderActive(4));
}

TEST(GfxDeviceClientWithDevice, ForwardsToTheRealDevice)
{
    auto* real = new (LabeledNew(sizeof(TestGfxDevice), kMemGfxDevice, 16, "", 0)) TestGfxDevice(kGfxRendererMetal);
    real->SetMaxBufferedFrames(3);
    SetRealGfxDevice(real);
    {
        GfxDeviceClient client(false, 0, 0);
        client.AttachRealDevice(real);
        EXPECT_EQ(client.GetRenderer(), kGfxRendererMetal);
        EXPECT_EQ(client.GetMaxBufferedFrames(), 3);

        client.SetViewport({0, 0, 32, 16});
        EXPECT_EQ(real->viewport, (RectInt{0, 0, 32, 16}));
        const GfxDepthState desc = {0, 2};
        const DeviceDepthState* record = client.CreateDepthState(desc);
        client.CreateDepthState(desc);
        EXPECT_EQ(std::count(real->calls.begin(), real->calls.end(), "CreateDepthState"), 1);
        client.SetDepthState(record);
        ASSERT_NE(real->lastDepthState, nullptr);
        EXPECT_NE(real->lastDepthState, record); // the real state, not the client's record
        EXPECT_EQ(real->lastDepthState->sourceState.depthFunc, 2);

        // Geometry-job handles come from the client; the slots live on the real device.
        GfxBuffer* vb = client.CreateVertexBuffer();
        GeometryJobData output = {};
        const uint32_t handle = client.AllocateGeometryJobHandle();
        GeometryJobInstruction job = {handle, &output, vb, 0, 16, nullptr, 0, 0};
        client.ScheduleGeometryJobs([](GeometryJobData*) {}, &job, 1);
        EXPECT_NE(output.vertexData, nullptr);
        client.EndGeometryJob(handle);
        client.EndGeometryJob(handle);
        EXPECT_EQ(real->endBufferWrites, 1);
        client.DeleteBuffer(vb);
    }
    // The client took the registered real device with it.
    EXPECT_EQ(GetRealGfxDevicePointer(), nullptr);
}
TEST(GfxDeviceClientWithDevice, DeviceLossEndsTheFrameAndBeginsAgainOnRecovery)
{
    for (bool recovers : {true, false})
    {
        TestGfxDevice real;
        GfxDeviceClient client(false, 0, 0);
        client.AttachRealDevice(&real);
        client.BeginFrame();
        real.calls.clear();
        real.valid = false;
        real.recovers = recovers;
        EXPECT_EQ(client.HandleInvalidState(), recovers);
        const std::vector<std::string> expected =
            recovers ? std::vector<std::string>{"EndFrame", "HandleInvalidState", "BeginFrame"}
                     : std::vector<std::string>{"EndFrame", "HandleInvalidState"};
        EXPECT_EQ(real.calls, expected);
        EXPECT_EQ(client.IsInsideFrame(), recovers);
        client.AttachRealDevice(nullptr); // the test owns the device
    }
}

TEST(GfxDeviceClientWithDevice, CopyStateFromTakesTransformsAndClearsTargets)
{
    TestGfxDevice other;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    other.SetViewMatrix(view);
    other.SetGlobalDepthBias(0.5f, 1.5f);
    other.SetStereoEyeIndex(1);
    other.SetInvertProjectionMatrix(true);

    GfxDeviceClient client(false, kGfxCreateNoRealDevice, 0);
    client.AttachRealDevice(nullptr);
    RenderSurfaceBase* color = client.CreateRenderColorSurface(40, 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = 1;
    client.SetRenderTargetSetup(setup);

    client.CopyStateFrom(other);
    EXPECT_TRUE(client.GetViewMatrix().CompareApproximately(view, 0.0f));
    EXPECT_EQ(client.GetGlobalSlopeDepthBias(), 1.5f);
    EXPECT_EQ(client.GetStereoEyeIndex(), 1);
    EXPECT_TRUE(client.IsInverted());
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 0);
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), nullptr);
    client.CopyStateFrom(client); // itself: nothing
    client.DestroyRenderSurface(color);
}
} // namespace

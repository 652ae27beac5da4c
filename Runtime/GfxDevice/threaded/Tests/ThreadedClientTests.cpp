// The threaded device client against the recording device: every operation that travels through
// the command ring reaches the device in order with equal arguments and payloads, as the same
// calls made on a direct client do; fences, presents, thread ownership, buffer writes, render
// targets, back-pressure and shut-down.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
const uint32_t kSmallRing = 64 * 1024;

// A client over its own recording device; threaded or direct.
struct ClientOverRecorder
{
    explicit ClientOverRecorder(bool threaded, uint32_t ringSize = kSmallRing)
        : device(std::make_unique<RecordingGfxDevice>())
        , client(std::make_unique<GfxDeviceClient>(threaded, threaded ? kGfxCreateThreaded : 0u, ringSize))
    {
        client->AttachRealDevice(device.get());
    }
    ~ClientOverRecorder() { client.reset(); }

    // Everything before has reached the device.
    std::vector<std::string> Sync()
    {
        client->FinishCommands();
        return device->record;
    }
    GfxDeviceWorker& Worker() { return *client->GetWorker(); }

    std::unique_ptr<RecordingGfxDevice> device;
    std::unique_ptr<GfxDeviceClient> client;
};

// The objects a call needs, made through the client under test.
struct Objects
{
    explicit Objects(GfxDeviceClient& client)
    {
        color = client.CreateRenderColorSurface(21, 256, 256, 1, 1, kTexDim2D, 0, 0);
        color2 = client.CreateRenderColorSurface(22, 256, 256, 1, 1, kTexDim2D, 0, 0);
        depth = client.CreateRenderDepthSurface(23, 256, 256, 1, kTexDim2D, 0, 0);
        bigDepth = client.CreateRenderDepthSurface(24, 512, 512, 1, kTexDim2D, 0, 0);
        vertices = client.CreateVertexBuffer();
        indices = client.CreateIndexBuffer();
        deleted = client.CreateIndexBuffer();
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        matrix.SetIdentity();
        matrix.m_Data[3] = 2.5f;
        matrix.m_Data[12] = -1.0f;
    }
    void Release(GfxDeviceClient& client)
    {
        for (RenderSurfaceBase** surface : {&color, &color2, &depth, &bigDepth})
            client.DestroyRenderSurface(*surface);
        for (GfxBuffer* buffer : {vertices, indices, deleted})
            if (buffer != nullptr)
                client.DeleteBuffer(buffer);
    }
    RenderSurfaceBase* color;
    RenderSurfaceBase* color2;
    RenderSurfaceBase* depth;
    RenderSurfaceBase* bigDepth;
    GfxBuffer* vertices;
    GfxBuffer* indices;
    GfxBuffer* deleted; // the buffer the delete call deletes, so that later calls draw live ones
    std::vector<uint8_t> bytes = std::vector<uint8_t>(48 * 1024);
    Matrix4x4f matrix;
};

struct DeviceCall
{
    const char* name;
    std::function<void(GfxDeviceClient&, Objects&)> call;
};

GpuProgram* FakeProgram(uintptr_t n)
{
    return reinterpret_cast<GpuProgram*>(n * 64);
}

const std::vector<DeviceCall>& DeviceCalls()
{
    static const std::vector<DeviceCall> calls = {
        {"InvalidateState", [](GfxDeviceClient& d, Objects&) { d.InvalidateState(); }},
        {"SetMaxBufferedFrames", [](GfxDeviceClient& d, Objects&) { d.SetMaxBufferedFrames(3); }},
        {"Clear",
         [](GfxDeviceClient& d, Objects&) {
             const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
             d.Clear(7, color, 0.5f, 9);
             d.Clear(1, nullptr, 1.0f, 0);
         }},
        {"SetUserBackfaceMode", [](GfxDeviceClient& d, Objects&) { d.SetUserBackfaceMode(true); }},
        {"SetForceCullMode", [](GfxDeviceClient& d, Objects&) { d.SetForceCullMode(2); }},
        {"SetInvertProjectionMatrix", [](GfxDeviceClient& d, Objects&) { d.SetInvertProjectionMatrix(true); }},
        {"BlendBarrier", [](GfxDeviceClient& d, Objects&) { d.BlendBarrier(); }},
        {"DepthState",
         [](GfxDeviceClient& d, Objects&) {
             const DeviceDepthState* state = d.CreateDepthState(GfxDepthState{1, 4});
             d.SetDepthState(state);
             d.SetDepthState(d.CreateDepthState(GfxDepthState{1, 4})); // the same record, created once
         }},
        {"BlendState",
         [](GfxDeviceClient& d, Objects&) {
             GfxBlendState blend = {};
             blend.targets[0].writeMask = 15;
             d.SetBlendState(d.CreateBlendState(blend));
         }},
        {"StencilState",
         [](GfxDeviceClient& d, Objects&) {
             GfxStencilState stencil = {};
             stencil.stencilEnable = 1;
             d.SetStencilState(d.CreateStencilState(stencil), 5);
         }},
        {"RasterState",
         [](GfxDeviceClient& d, Objects&) {
             d.SetRasterState(d.CreateRasterState(GfxRasterState{2, 0.5f, 1.0f}));
         }},
        {"SetSRGBWrite", [](GfxDeviceClient& d, Objects&) { d.SetSRGBWrite(true); }},
        {"Matrices",
         [](GfxDeviceClient& d, Objects& o) {
             d.SetWorldMatrix(o.matrix);
             d.SetViewMatrix(o.matrix);
             d.SetProjectionMatrix(o.matrix);
             d.UpdateViewProjectionMatrix();
         }},
        {"SetOddNegativeScale",
         [](GfxDeviceClient& d, Objects&) {
             d.SetOddNegativeScale(true);
             d.SetOddNegativeScale(false);
         }},
        {"Viewport and scissor",
         [](GfxDeviceClient& d, Objects&) {
             d.SetViewport({1, 2, 300, 200});
             d.SetScissorRect({4, 5, 6, 7});
             d.DisableScissor();
         }},
        {"SetTextures",
         [](GfxDeviceClient& d, Objects&) {
             const GfxTextureBinding bindings[2] = {{0, 1, 31}, {3, -1, 32}};
             d.SetTextures(1, 2, bindings);
             d.SetTextures(0, 0, nullptr);
         }},
        {"SetTextureParams",
         [](GfxDeviceClient& d, Objects&) { d.SetTextureParams(33, kTexDim2D, 2, 1, 4, -0.5f, true, 1, 1); }},
        {"SetShadersMainThread",
         [](GfxDeviceClient& d, Objects&) {
             GfxShadersSetup setup = {};
             // A layout of one vector: its value block travels with the binding.
             static GpuProgramParameters* const layout = [] {
                 auto* made = new GpuProgramParameters();
                 made->AddVectorParam("_Tint", 0, 0, kShaderParamFloat, 4, -1, nullptr);
                 made->FinishLayout();
                 return made;
             }();
             setup.stages[0] = {FakeProgram(1), layout, 0};
             setup.stages[1] = {FakeProgram(3), nullptr, 6};
             d.SetShadersMainThread(setup, nullptr, nullptr);
         }},
        {"DestroySubProgram", [](GfxDeviceClient& d, Objects&) { d.DestroySubProgram(new GfxSubProgram()); }},
        {"UpdateConstantBuffer",
         [](GfxDeviceClient& d, Objects& o) {
             d.UpdateConstantBuffer(3, 20, o.bytes.data());
             d.UpdateConstantBuffer(4, 8, nullptr);
         }},
        {"AddSetPassCallStat", [](GfxDeviceClient& d, Objects&) { d.AddSetPassCallStat(); }},
        {"UpdateBuffer",
         [](GfxDeviceClient& d, Objects& o) {
             d.UpdateBuffer(o.vertices, 0, 1, 256, o.bytes.data(), 0);
             d.UpdateBuffer(o.indices, 1, 0, 64, o.bytes.data() + 5, 1); // by pointer: the caller keeps it
             d.UpdateBuffer(o.indices, 1, 0, 32, nullptr, 0);
         }},
        {"BufferWrite",
         [](GfxDeviceClient& d, Objects& o) {
             d.UpdateBuffer(o.vertices, 0, 1, 128, o.bytes.data(), 0);
             auto* target = static_cast<uint8_t*>(d.BeginBufferWrite(o.vertices, 16, 32));
             ASSERT_NE(target, nullptr);
             for (int i = 0; i < 32; ++i)
                 target[i] = static_cast<uint8_t>(200 + i);
             d.EndBufferWrite(o.vertices, 32);
         }},
        {"DeleteBuffer",
         [](GfxDeviceClient& d, Objects& o) {
             d.DeleteBuffer(o.deleted);
             o.deleted = nullptr;
         }},
        {"DrawBuffers",
         [](GfxDeviceClient& d, Objects& o) {
             const VertexStreamSource streams[2] = {{o.vertices, 16}, {nullptr, 4}};
             const DrawBuffersRange ranges[2] = {{0, 0, 6, 0, 0, 4, 1}, {1, 12, 3, 2, 4, 3, 2}};
             d.DrawBuffers(o.indices, streams, 2, ranges, 2, nullptr);
         }},
        {"Surfaces",
         [](GfxDeviceClient& d, Objects& o) {
             d.ResolveColorSurface(o.color, o.color2);
             d.DiscardContents(o.color);
             d.SetRenderSurfaceFlags(o.color, 4, ~0u);
             d.GenerateMips(o.color2);
             d.GrabIntoRenderTexture(o.color, 1, 2, 3, 4);
         }},
        {"SetRenderTargets",
         [](GfxDeviceClient& d, Objects& o) {
             RenderTargetSetup setup = {};
             setup.color[0] = o.color;
             setup.color[1] = o.color2;
             setup.colorCount = 2;
             setup.depth = o.depth;
             setup.mipLevel = 1;
             d.SetRenderTargetSetup(setup);
             setup.color[0] = nullptr; // the back buffer stands in
             setup.colorCount = 1;
             setup.depth = nullptr;
             d.SetRenderTargetSetup(setup);
         }},
        {"Uploads",
         [](GfxDeviceClient& d, Objects& o) {
             const uint8_t* b = o.bytes.data();
             d.UploadTexture2D(40, kTexDim2D, b, 1024, 16, 16, 4, 1, 0, 1);
             d.UploadTexture2D(41, kTexDim2D, b + 1, 64, 4, 4, 4, 1, 1, 0); // by pointer
             d.UploadTextureSubData2D(42, b + 2, 77, 0, 1, 2, 3, 4, 5, 1);
             d.UploadTextureCube(43, b + 3, 600, 100, 8, 4, 2, 0, 1);
             d.UploadTexture3D(44, b + 4, 512, 8, 8, 2, 4, 1, 0);
             d.UploadTexture2DArray(45, b + 5, 300, 100, 4, 4, 3, 4, 1, 0, 0);
             d.UploadTextureCubeArray(46, b + 6, 1200, 100, 4, 2, 4, 1, 0, 1);
         }},
        {"Streamed upload",
         [](GfxDeviceClient& d, Objects& o) {
             // Larger than half the ring: it travels in chunks.
             d.UploadTexture2D(47, kTexDim2D, o.bytes.data(), 40000, 100, 100, 4, 1, 0, 0);
             d.UploadTextureSubData2D(48, o.bytes.data(), kSmallRing / 2, 0, 0, 0, 8, 8, 4, 0);
             d.UploadTextureSubData2D(49, o.bytes.data(), kSmallRing / 2 + 1, 0, 0, 0, 8, 8, 4, 0);
         }},
        {"Texture copies",
         [](GfxDeviceClient& d, Objects&) {
             d.DeleteTexture(50);
             d.CopyTexture(51, 52);
             d.CopyTextureElement(53, 1, 2, 54, 3, 4);
             d.CopyTextureRegion(55, 1, 2, 3, 4, 5, 6, 56, 7, 8, 9, 10);
         }},
        {"Frames",
         [](GfxDeviceClient& d, Objects&) {
             d.BeginFrame();
             d.EndFrame();
             d.PresentFrame();
             d.BeginFrame();
             d.EndFrame();
             d.PresentFrameOnDevice();
             d.FlushCommands();
         }},
        {"Immediate mode",
         [](GfxDeviceClient& d, Objects&) {
             VertexChannelsInfo channels = {};
             channels.channels[0] = {0, 0, 1, 3};
             d.ImmediateBegin(0, &channels);
             d.ImmediateVertex(1, 2, 3);
             d.ImmediateNormal(4, 5, 6);
             d.ImmediateColor(0.1f, 0.2f, 0.3f, 0.4f);
             d.ImmediateTexCoordAll(7, 8, 9);
             d.ImmediateTexCoord(2, 10, 11, 12);
             d.ImmediateEnd();
             d.ImmediateBegin(1, nullptr);
             d.ImmediateEnd();
         }},
        {"Statistics",
         [](GfxDeviceClient& d, Objects&) {
             d.ResetFrameStats();
             d.BeginFrameStats();
             d.EndFrameStats();
             d.SaveStats();
             d.RestoreStats();
         }},
        {"Raster modifiers",
         [](GfxDeviceClient& d, Objects&) {
             d.SetGlobalDepthBias(1.5f, 2.5f);
             d.SetWireframe(true);
         }},
        {"Misc",
         [](GfxDeviceClient& d, Objects&) {
             d.DynamicVBONewFrame(5);
             d.DrawNullGeometry(3, 12, 2);
             d.SetStereoTarget(1);
             d.SetSinglePassStereo(1);
             d.SetActiveDisplay(2);
         }},
        {"Names",
         [](GfxDeviceClient& d, Objects& o) {
             d.SetTextureName(60, "albedo");
             d.SetTextureName(61, "");
             d.SetRenderSurfaceName(o.color, "target");
             d.SetBufferName(o.vertices, "hull vertices");
             d.SetGpuProgramName(FakeProgram(2), "water");
         }},
        {"Calls that take the device",
         [](GfxDeviceClient& d, Objects&) {
             d.SetComputeBufferCounterValue(7, 8);
             uint8_t pixel[4] = {};
             EXPECT_TRUE(d.CaptureScreenshot(0, 0, 1, 1, pixel));
             EXPECT_EQ(pixel[0], 42);
             d.CreateVertexBuffer();
         }},
    };
    return calls;
}

std::vector<std::string> RunCalls(bool threaded, const std::vector<const DeviceCall*>& calls)
{
    ClientOverRecorder pair(threaded);
    Objects objects(*pair.client);
    pair.Sync();
    pair.device->record.clear();
    for (const DeviceCall* call : calls)
        call->call(*pair.client, objects);
    std::vector<std::string> record = pair.Sync();
    objects.Release(*pair.client);
    return record;
}

TEST(ThreadedClientRoundTrip, EachOperationArrivesAsWhenCalledDirectly)
{
    for (const DeviceCall& call : DeviceCalls())
    {
        SCOPED_TRACE(call.name);
        const std::vector<std::string> direct = RunCalls(false, {&call});
        const std::vector<std::string> threaded = RunCalls(true, {&call});
        EXPECT_GT(direct.size(), 1u); // something beyond the closing FinishCommands
        EXPECT_EQ(threaded, direct);
    }
}

TEST(ThreadedClientRoundTrip, AllOperationsInOneStreamKeepTheirOrder)
{
    std::vector<const DeviceCall*> all;
    for (const DeviceCall& call : DeviceCalls())
        all.push_back(&call);
    const std::vector<std::string> direct = RunCalls(false, all);
    EXPECT_EQ(RunCalls(true, all), direct);
}

TEST(ThreadedClientRoundTrip, ThreadedClientRecordsAndItsWorkerRunsOnItsOwnThread)
{
    ClientOverRecorder pair(true);
    ASSERT_NE(pair.client->GetWorker(), nullptr);
    EXPECT_TRUE(pair.client->IsRecordingIntoStream());
    EXPECT_TRUE(pair.Worker().HasThread());
    pair.client->SetViewport({0, 0, 10, 10});
    pair.Sync();
    EXPECT_EQ(pair.Worker().GetCommandCount(kGfxCmdSetViewport), 1u);
    // The getters answer from the client's copies.
    EXPECT_EQ(pair.client->GetViewport(), (RectInt{0, 0, 10, 10}));
}

TEST(ThreadedClientRoundTrip, ClientsWithoutAReaderForwardDirectly)
{
    // No real device, or not the main device: nobody would read a ring.
    for (uint32_t flags :
         {kGfxCreateThreaded | kGfxCreateNotMainDevice, kGfxCreateThreaded | kGfxCreateDontStartThread})
    {
        RecordingGfxDevice device;
        GfxDeviceClient client(true, flags, kSmallRing);
        client.AttachRealDevice(&device);
        EXPECT_EQ(client.GetWorker(), nullptr);
        client.SetViewport({1, 1, 2, 2});
        EXPECT_EQ(device.record.back(), "SetViewport 1 1 2 2");
        EXPECT_EQ(client.InsertCPUFence(), 0);
    }
}

// ---- Fences, presents, ownership ------------------------------------------------------------

TEST(ThreadedClient, FencesCountFromOneAndNeverWaitForAPassedFence)
{
    ClientOverRecorder pair(true);
    pair.client->SetLastCPUFence(-1);
    EXPECT_EQ(pair.client->GetNextCPUFence(), 1);
    EXPECT_EQ(pair.client->InsertCPUFence(), 1);
    EXPECT_EQ(pair.client->GetNextCPUFence(), 2);
    pair.client->WaitOnCPUFence(1);
    EXPECT_EQ(pair.Worker().GetPassedFence(), 1u);
    pair.client->WaitOnCPUFence(1); // passed: returns at once

    LogRecorder log;
    pair.client->WaitOnCPUFence(2); // never inserted
    EXPECT_EQ(log.Count(kLogTypeError, "CPU fence is invalid or very old!"), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ThreadedClient, WorkerFenceNumbersSkipZero)
{
    ClientOverRecorder pair(true);
    pair.Sync();
    pair.Worker().SetPassedFence(4294967295u);
    pair.client->SetLastCPUFence(-1);
    EXPECT_EQ(pair.client->InsertCPUFence(), 1);
    pair.client->WaitOnCPUFence(1);
    EXPECT_EQ(pair.Worker().GetPassedFence(), 1u);
}

TEST(ThreadedClient, OnePresentOfLookAhead)
{
    ClientOverRecorder pair(true);
    pair.client->PresentFrame(); // signals
    pair.client->PresentFrame(); // a present is outstanding: does not
    pair.Sync();
    EXPECT_EQ(pair.Worker().GetCommandCount(kGfxCmdPresentFrame), 2u);
    EXPECT_EQ(pair.Worker().GetPresentSignalCount(), 1u);
    pair.client->BeginFrame(); // takes the one signal
    pair.client->EndFrame();
    pair.client->BeginFrame(); // nothing outstanding: no wait
    pair.client->EndFrame();
    pair.client->PresentFrame();
    pair.Sync();
    EXPECT_EQ(pair.Worker().GetPresentSignalCount(), 2u);
}

TEST(ThreadedClient, EndFrameWithoutBeginFrameSendsNothing)
{
    ClientOverRecorder pair(true);
    pair.client->EndFrame();
    pair.Sync();
    EXPECT_EQ(pair.Worker().GetCommandCount(kGfxCmdEndFrame), 0u);
}

TEST(ThreadedClient, NestedOwnershipChangesHandsOnce)
{
    ClientOverRecorder pair(true);
    pair.client->AcquireThreadOwnership();
    pair.client->AcquireThreadOwnership();
    EXPECT_FALSE(pair.client->IsRecordingIntoStream());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    pair.client->SetViewport({3, 3, 3, 3}); // straight to the device
    EXPECT_EQ(pair.device->record.back(), "SetViewport 3 3 3 3");
    pair.client->ReleaseThreadOwnership();
    EXPECT_FALSE(pair.client->IsRecordingIntoStream());
    pair.client->ReleaseThreadOwnership();
    EXPECT_TRUE(pair.client->IsRecordingIntoStream());
    pair.Sync();
    EXPECT_EQ(pair.Worker().GetCommandCount(kGfxCmdAcquireThreadOwnership), 1u);
    EXPECT_EQ(pair.Worker().GetCommandCount(kGfxCmdReleaseThreadOwnership), 1u);
}

// Program creation: made where the device is, without taking the device from the render thread.
struct ProgramDevice : RecordingGfxDevice
{
    GpuProgram* CreateGpuProgram(int32_t type, const void* source, uint32_t size, void* output) override
    {
        const char* text = static_cast<const char*>(source);
        Rec("CreateGpuProgram", type, std::string(text, text + size), output == &marker ? "marker" : "other");
        onMainThread.push_back(Thread::CurrentThreadIsMainThread());
        return &made;
    }
    // Runs on the render thread: a creation from there goes straight to this device.
    void SetWireframe(bool enable) override
    {
        RecordingGfxDevice::SetWireframe(enable);
        if (client != nullptr)
            fromRenderThread = client->CreateGpuProgram(7, "rt", 2, nullptr);
    }
    GpuProgram made;
    int marker = 0;
    std::vector<bool> onMainThread;
    GfxDeviceClient* client = nullptr;
    GpuProgram* fromRenderThread = nullptr;
};

TEST(ThreadedClient, ProgramsAreMadeOnTheRenderThreadThroughRequests)
{
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread());
    ProgramDevice device;
    GfxDeviceClient client(true, kGfxCreateThreaded, kSmallRing);
    client.AttachRealDevice(&device);
    EXPECT_EQ(client.CreateGpuProgram(3, "source", 6, &device.marker), &device.made);
    // While a display list is recorded too; the creation is not part of the list.
    ASSERT_TRUE(client.BeginRecording());
    client.SetViewport({0, 0, 8, 8});
    EXPECT_EQ(client.CreateGpuProgram(4, "more", 4, nullptr), &device.made);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    list->Call(nullptr);
    client.FinishCommands();
    list->Release();

    // The device's own thread calls it directly (a request would wait for itself).
    device.client = &client;
    client.SetWireframe(true);
    client.FinishCommands();
    EXPECT_EQ(device.fromRenderThread, &device.made);

    std::vector<std::string> creations;
    for (const std::string& line : device.record)
        if (line.rfind("CreateGpuProgram", 0) == 0 || line.rfind("SetViewport", 0) == 0)
            creations.push_back(line);
    EXPECT_EQ(creations,
              (std::vector<std::string>{"CreateGpuProgram 3 source marker", "CreateGpuProgram 4 more other",
                                        "SetViewport 0 0 8 8", "SetViewport 0 0 8 8", "CreateGpuProgram 7 rt other"}));
    EXPECT_EQ(device.onMainThread, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(client.GetWorker()->GetCommandCount(kGfxCmdProgramRequests), 2u);
    EXPECT_EQ(client.GetWorker()->GetCommandCount(kGfxCmdAcquireThreadOwnership), 0u);

    // Without a render thread the device is called at once, and a recording still gives a list.
    ProgramDevice directDevice;
    GfxDeviceClient direct(false, 0u, 0);
    direct.AttachRealDevice(&directDevice);
    ASSERT_TRUE(direct.BeginRecording());
    EXPECT_EQ(direct.CreateGpuProgram(5, "now", 3, nullptr), &directDevice.made);
    EXPECT_EQ(directDevice.onMainThread, std::vector<bool>{true});
    ASSERT_TRUE(direct.EndRecording(&list, nullptr));
    EXPECT_NE(list, nullptr);
    list->Release();
}

TEST(ThreadedClient, MisuseLogsOneLineAndGoesOn)
{
    ClientOverRecorder pair(true);
    {
        LogRecorder log;
        pair.client->ReleaseThreadOwnership(); // without an acquire
        EXPECT_EQ(log.Count(kLogTypeError, "ReleaseThreadOwnership"), 1u);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    EXPECT_TRUE(pair.client->IsRecordingIntoStream());
    pair.client->SetViewport({1, 2, 3, 4});
    EXPECT_EQ(pair.Sync().back(), "FinishCommands");

    // A fence of a client that is gone means nothing to the next one.
    const int32_t fence = pair.client->InsertCPUFence();
    pair.client.reset();
    ClientOverRecorder next(true);
    LogRecorder log;
    next.client->WaitOnCPUFence(fence);
    EXPECT_EQ(log.Count(kLogTypeError, "CPU fence is invalid or very old!"), 1u);
}

TEST(ThreadedClient, StatisticsArriveWithTheNextSynchronisation)
{
    ClientOverRecorder pair(true);
    pair.client->AddSetPassCallStat();
    pair.client->AddSetPassCallStat();
    pair.client->SynchronizeStats(); // the worker copies in stream order
    pair.Sync();
    pair.client->GetFrameStats().GetDrawStats().setPassCalls = 0;
    pair.client->SynchronizeStats(); // the client takes the worker's copy
    EXPECT_EQ(pair.client->GetFrameStats().GetDrawStats().setPassCalls, 2);
}

// ---- Resources ------------------------------------------------------------------------------

TEST(ThreadedClient, WholeBufferWriteStagesItsSizeAndAnEmptyEndSendsNothing)
{
    ClientOverRecorder pair(true);
    GfxBuffer* buffer = pair.client->CreateVertexBuffer();
    std::vector<uint8_t> data(1024, 9);
    pair.client->UpdateBuffer(buffer, 0, 1, 1024, data.data(), 0);
    auto* staging = static_cast<uint8_t*>(pair.client->BeginBufferWrite(buffer, 0, 0));
    ASSERT_NE(staging, nullptr);
    std::memset(staging, 1, 1024); // the whole 1024 bytes are the caller's
    pair.client->EndBufferWrite(buffer, 0);
    pair.Sync();
    EXPECT_EQ(pair.Worker().GetCommandCount(kGfxCmdEndBufferWrite), 0u);
    EXPECT_EQ(static_cast<TestGfxBuffer*>(RealBuffer(buffer))->bytes, data);

    staging = static_cast<uint8_t*>(pair.client->BeginBufferWrite(buffer, 0, 0));
    std::memset(staging, 2, 1024);
    pair.client->EndBufferWrite(buffer, 1024);
    pair.Sync();
    EXPECT_EQ(pair.Worker().GetCommandCount(kGfxCmdEndBufferWrite), 1u);
    EXPECT_EQ(static_cast<TestGfxBuffer*>(RealBuffer(buffer))->bytes, std::vector<uint8_t>(1024, 2));
}

TEST(ThreadedClient, MismatchedTargetSizesLogOnceAndStillBind)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        ClientOverRecorder pair(threaded);
        Objects o(*pair.client);
        RenderTargetSetup setup = {};
        setup.colorCount = 1;
        setup.color[0] = pair.client->GetBackBufferColorSurface();
        setup.depth = o.bigDepth;
        LogRecorder log;
        pair.client->SetRenderTargetSetup(setup); // a back buffer is never compared
        setup.color[0] = o.color;
        pair.client->SetRenderTargetSetup(setup);
        const std::vector<std::string> record = pair.Sync();
        EXPECT_EQ(log.Count(kLogTypeError, "Dimensions of color surface does not match dimensions of depth surface"),
                  1u);
        EXPECT_EQ(log.lines.size(), 1u);
        ASSERT_GE(record.size(), 2u);
        EXPECT_EQ(record[record.size() - 2], "SetRenderTargets 1 surface(21,256x256); surface(24,512x512) 0 0");
        EXPECT_EQ(pair.client->GetActiveRenderColorSurface(0), o.color);
        pair.client->SetRenderTargetSetup(RenderTargetSetup{});
        o.Release(*pair.client);
    }
}

TEST(ThreadedClient, ByPointerUploadsHandTheCallersMemoryOver)
{
    ClientOverRecorder pair(true);
    std::vector<uint8_t> data(256, 5);
    pair.client->UploadTexture2D(70, kTexDim2D, data.data(), 256, 8, 8, 4, 1, 1, 0);
    pair.Sync();
    EXPECT_EQ(pair.device->lastUploadData, data.data());
    pair.client->UploadTexture2D(71, kTexDim2D, data.data(), 256, 8, 8, 4, 1, 0, 0);
    pair.Sync();
    EXPECT_NE(pair.device->lastUploadData, data.data());
}

// ---- Back-pressure and shut-down -------------------------------------------------------------

TEST(ThreadedClient, AFullRingMakesTheWriterWaitAndEveryCommandArrives)
{
    ClientOverRecorder pair(true, kSmallRing);
    const int32_t kCommands = 100000;
    for (int32_t i = 0; i < kCommands; ++i)
        pair.client->DrawNullGeometry(0, i, 1);
    const std::vector<std::string> record = pair.Sync();
    ASSERT_EQ(record.size(), static_cast<size_t>(kCommands) + 1);
    EXPECT_EQ(record[0], "DrawNullGeometry 0 0 1");
    EXPECT_EQ(record[kCommands - 1], "DrawNullGeometry 0 99999 1");
    EXPECT_EQ(pair.Worker().GetCommandCount(kGfxCmdDrawNullGeometry), static_cast<uint64_t>(kCommands));
}

TEST(ThreadedClient, PerDrawCommandsArriveWholeAtEveryOffsetAroundTheRingsEnd)
{
    // The per-draw commands are laid out in one step when they fit before the end of the known
    // room, and field by field otherwise. Draws of 1 to 3 streams and ranges shift every lap, so
    // over many laps each command starts at every 4-byte offset near the wrap; the direct client
    // gives the reference.
    const auto calls = [](GfxDevice& d, const DeviceDepthState* depth) {
        const VertexStreamSource streams[3] = {{nullptr, 16}, {nullptr, 20}, {nullptr, 24}};
        DrawBuffersRange ranges[3] = {{0, 0, 6, 0, 0, 4, 1}, {1, 12, 3, 2, 4, 3, 2}, {3, 8, 2, 1, 0, 2, 1}};
        Matrix4x4f world;
        for (int32_t i = 0; i < 6000; ++i)
        {
            d.SetViewport({i, 1, 2, 3});
            for (int32_t k = 0; k < 16; ++k)
                world.m_Data[k] = float(i * 16 + k);
            d.SetWorldMatrix(world);
            d.SetDepthState(depth);
            ranges[0].firstVertex = uint32_t(i);
            d.DrawBuffers(nullptr, streams, 1 + i % 3, ranges, 1 + (i / 3) % 3, nullptr);
        }
    };
    std::vector<std::string> records[2];
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        ClientOverRecorder pair(threaded != 0);
        const DeviceDepthState* depth = pair.client->CreateDepthState(GfxDepthState{1, 4});
        calls(*pair.client, depth);
        records[threaded] = pair.Sync();
    }
    ASSERT_EQ(records[1].size(), records[0].size());
    for (size_t i = 0; i < records[0].size(); ++i)
        ASSERT_EQ(records[1][i], records[0][i]) << "record " << i;
}

TEST(ThreadedClient, DrawsOfAnyStreamAndRangeCountArriveWholeFromTheRingAndFromACalledList)
{
    // The worker decodes runs of per-draw commands whose bytes are all known in place, and leaves
    // them for the general path at a command of another kind or one not wholly published yet.
    // Draws of 0 to 6 streams (more than the general path copies onto the stack) and 0 to 5
    // ranges, every kind of per-draw state and now and then another command, played from a small
    // ring and, recorded, from a list called through it (where every byte is known at once); the
    // same calls on a direct client give the reference.
    const auto calls = [](GfxDevice& d, int32_t count) {
        GfxBlendState blendDescription = {};
        blendDescription.targets[0].writeMask = 15;
        const DeviceBlendState* blend = d.CreateBlendState(blendDescription);
        const DeviceRasterState* raster = d.CreateRasterState(GfxRasterState{2, 0.5f, 1.0f});
        const DeviceDepthState* depth = d.CreateDepthState(GfxDepthState{1, 4});
        VertexStreamSource streams[6];
        DrawBuffersRange ranges[5];
        for (int32_t k = 0; k < 6; ++k)
            streams[k] = {nullptr, uint32_t(8 + 4 * k)};
        for (int32_t k = 0; k < 5; ++k)
            ranges[k] = {k, uint32_t(4 * k), uint32_t(3 + k), uint32_t(k), uint32_t(2 * k), uint32_t(6 + k), 1};
        Matrix4x4f world;
        for (int32_t i = 0; i < count; ++i)
        {
            if (i % 3 == 0)
                d.SetViewport({i, 2, 3, 4});
            if (i % 4 == 1)
            {
                for (int32_t k = 0; k < 16; ++k)
                    world.m_Data[k] = float(i + k);
                d.SetWorldMatrix(world);
            }
            if (i % 5 == 2)
                d.SetBlendState(blend);
            if (i % 6 == 3)
                d.SetRasterState(raster);
            if (i % 7 == 4)
                d.SetDepthState(depth);
            if (i % 11 == 5)
                d.SetForceCullMode(i % 3);
            ranges[0].firstVertex = uint32_t(i);
            d.DrawBuffers(nullptr, streams, i % 7, ranges, (i / 7) % 6, nullptr);
        }
    };
    const int32_t kDraws = 3000;
    ClientOverRecorder reference(false);
    calls(*reference.client, kDraws);
    const std::vector<std::string> fromRingExpected = reference.Sync();
    reference.device->record.clear();
    calls(*reference.client, 200);
    const std::vector<std::string> fromListExpected = reference.Sync();

    ClientOverRecorder pair(true);
    calls(*pair.client, kDraws);
    const std::vector<std::string> fromRing = pair.Sync();
    ASSERT_EQ(fromRing.size(), fromRingExpected.size());
    for (size_t i = 0; i < fromRing.size(); ++i)
        ASSERT_EQ(fromRing[i], fromRingExpected[i]) << "record " << i;

    pair.device->record.clear();
    ASSERT_TRUE(pair.client->BeginRecording());
    calls(*pair.client, 200);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(pair.client->EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    for (int32_t run = 0; run < 2; ++run) // the recording's own run, then a call through the ring
    {
        const std::vector<std::string> fromList = pair.Sync();
        ASSERT_EQ(fromList.size(), fromListExpected.size()) << "run " << run;
        for (size_t i = 0; i < fromList.size(); ++i)
            ASSERT_EQ(fromList[i], fromListExpected[i]) << "run " << run << ", record " << i;
        pair.device->record.clear();
        list->Call(nullptr);
    }
    pair.Sync();
    list->Release();
}

TEST(ThreadedClient, DestroyingWithAFullRingStopsTheWorker)
{
    // Repeated: a deadlock between the quit and a full ring would hang one of the runs.
    for (int run = 0; run < 40; ++run)
    {
        ClientOverRecorder pair(true, kSmallRing);
        for (int32_t i = 0; i < 5000; ++i)
            pair.client->SetViewport({i, 0, 1, 1});
        pair.client.reset();
        EXPECT_EQ(pair.device->record.back(), "SetViewport 4999 0 1 1");
    }
}

TEST(ThreadedClient, DeviceCreationMakesAThreadedClientAndDestructionJoinsIt)
{
    static RecordingGfxDevice* s_Device = nullptr;
    GfxDeviceHooks saved = GetGfxDeviceHooks();
    InstallGfxDeviceClientHooks(true);
    GetGfxDeviceHooks().createRealDevice = [](int32_t, bool) -> GfxDevice* {
        void* memory = LabeledNew(sizeof(RecordingGfxDevice), kMemGfxDevice, 16, __FILE__, __LINE__);
        s_Device = new (memory) RecordingGfxDevice();
        return s_Device;
    };
    GfxDeviceEnvironment environment;
    environment.renderingApi = [] { return 4; }; // a renderer that runs through a client
    environment.processorCount = [] { return 2; };
    environment.interactive = [] { return true; };
    SetGfxDeviceEnvironment(environment);
    const int32_t savedMode = GetRequestedGfxThreadingMode();
    SetRequestedGfxThreadingMode(kGfxThreadingThreaded);

    for (int run = 0; run < 5; ++run)
    {
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(device, nullptr);
        auto* client = dynamic_cast<GfxDeviceClient*>(device);
        ASSERT_NE(client, nullptr);
        ASSERT_NE(client->GetWorker(), nullptr);
        EXPECT_EQ(GetGfxThreadingMode(), 1);
        for (int32_t i = 0; i < 20000; ++i)
            device->DrawNullGeometry(0, i, 1);
        DestroyGfxDevice(); // the worker reads the quit, is joined, and the real device goes
        EXPECT_EQ(GetRealGfxDevicePointer(), nullptr);
        EXPECT_EQ(GetGfxThreadingMode(), 0);
    }

    SetRequestedGfxThreadingMode(savedMode);
    SetGfxDeviceEnvironment(GfxDeviceEnvironment());
    GetGfxDeviceHooks() = saved;
}
} // namespace

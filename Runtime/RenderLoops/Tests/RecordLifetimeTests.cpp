// The records of the render loops' device commands and the shared scene they read, on the direct
// device and on the threaded client: the culling results' reference may go first, the scene then
// lives on in the loop record until the device ran every command that reads it; each chunk drops
// its context reference once when its command ran, and each record goes exactly once, after the
// device (on the threaded client, the render thread) reached its release.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/RenderLoops/DeferredShadingRenderLoop.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/GlobalShaderState.h"

namespace
{
// A recording device whose null-geometry draws wait until the test opens the gate: the render
// thread is held before the releases queued behind such a draw.
class GatedDevice : public RecordingGfxDevice
{
public:
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override
    {
        RecordingGfxDevice::DrawNullGeometry(topology, vertexCount, instanceCount);
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Open; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Open = false;
};

// The client is the main device for the test's duration (the loops release through it).
class MainDeviceScope
{
public:
    explicit MainDeviceScope(GfxDevice* device) : m_Previous(GetGfxDevicePointer()) { SetGfxDevice(device); }
    ~MainDeviceScope() { SetGfxDevice(m_Previous); }

private:
    GfxDevice* m_Previous;
};

// What the commands saw of the scene while they ran.
struct CommandsSeen
{
    int32_t runs = 0;
    int32_t withScene = 0;
};
CommandsSeen s_Seen;

void ObserveScene(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    const auto& loop = *static_cast<const DeferredRenderLoop*>(arg);
    ++s_Seen.runs;
    if (scratch->device != nullptr && loop.scene != nullptr && loop.scene->GetRefCount() >= 1 &&
        loop.scene->renderNodes.GetNodeCount() == 0)
        ++s_Seen.withScene;
}

class RenderLoopRecords : public testing::TestWithParam<bool>
{
};

TEST_P(RenderLoopRecords, TheSceneOutlivesTheResultsUntilTheCommandsThatReadItRanAndEachRecordGoesOnce)
{
    const bool threaded = GetParam();
    auto device = std::make_unique<GatedDevice>();
    if (!threaded)
        device->Open();
    auto client = std::make_unique<GfxDeviceClient>(threaded, threaded ? kGfxCreateThreaded : 0u, 64 * 1024);
    client->AttachRealDevice(device.get());
    ASSERT_EQ(threaded, client->GetWorker() != nullptr);
    {
        MainDeviceScope main(client.get());
        const int32_t records = GfxDeviceAsyncCommand::GetLiveRecordCount();
        const int32_t scenes = SharedRendererScene::GetLiveCount();
        RenderLoopContext* context = NewRenderLoopRecord<RenderLoopContext>();
        DeferredRenderLoop* loop = nullptr;
        {
            CullResults results;
            SharedRendererScene& scene = results.GetOrCreateSharedScene();
            context->scene = &scene; // lent for the record's own reference
            loop = NewRenderLoopRecord<DeferredRenderLoop>(*context);
            context->scene = nullptr;
        }
        EXPECT_EQ(scenes + 1, SharedRendererScene::GetLiveCount()) << "the loop record holds it";

        // Three G-buffer chunks and the light pass's record, whose pass state comes later.
        GlobalShaderState state;
        std::vector<DeferredRenderLoopScratch*> chunks;
        for (uint32_t i = 0; i < 3; ++i)
            chunks.push_back(NewRenderLoopRecord<DeferredRenderLoopScratch>(state, *context, i * 10, i * 10 + 10));
        chunks.push_back(NewRenderLoopRecord<DeferredRenderLoopScratch>(*context, 0u, 30u));
        chunks.back()->TakePassState(state);
        EXPECT_EQ(records + 5, GfxDeviceAsyncCommand::GetLiveRecordCount());
        EXPECT_EQ(6, context->GetRefCount()) << "ours, the loop's, one per chunk";

        s_Seen = CommandsSeen();
        client->ExecuteAsync(int32_t(chunks.size()), &ObserveScene,
                             reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(chunks.data()), loop, JobFence());
        EXPECT_EQ(4, s_Seen.runs);
        EXPECT_EQ(4, s_Seen.withScene) << "every command read the scene the results had let go";
        EXPECT_EQ(2, context->GetRefCount()) << "each command dropped its chunk's reference once";

        if (threaded)
            client->DrawNullGeometry(0, 3, 1); // the render thread waits at the gate
        for (DeferredRenderLoopScratch* chunk : chunks)
            ReleaseAfterDeviceCommands(chunk);
        ReleaseAfterDeviceCommands(loop);
        ReleaseAfterDeviceCommands(context);
        if (threaded)
        {
            EXPECT_EQ(scenes + 1, SharedRendererScene::GetLiveCount()) << "the render thread is not past the draw";
            EXPECT_EQ(records + 5, GfxDeviceAsyncCommand::GetLiveRecordCount());
            device->Open();
            client->FinishCommands();
        }
        EXPECT_EQ(scenes, SharedRendererScene::GetLiveCount());
        EXPECT_EQ(records, GfxDeviceAsyncCommand::GetLiveRecordCount()) << "every record went, once";
    }
    client.reset();
}

// A forward loop record and its chunks the same way, the records released through the client
// inside a display list: they stay with the list, which replays, and go with it.
TEST_P(RenderLoopRecords, RecordsReleasedInADisplayListGoWithTheList)
{
    const bool threaded = GetParam();
    auto device = std::make_unique<GatedDevice>();
    device->Open();
    auto client = std::make_unique<GfxDeviceClient>(threaded, threaded ? kGfxCreateThreaded : 0u, 64 * 1024);
    client->AttachRealDevice(device.get());
    {
        MainDeviceScope main(client.get());
        const int32_t records = GfxDeviceAsyncCommand::GetLiveRecordCount();
        const int32_t scenes = SharedRendererScene::GetLiveCount();
        RenderLoopContext* context = NewRenderLoopRecord<RenderLoopContext>();
        ForwardShaderRenderLoop* loop = nullptr;
        {
            CullResults results;
            context->scene = &results.GetOrCreateSharedScene();
            loop = NewRenderLoopRecord<ForwardShaderRenderLoop>(*context);
            context->scene = nullptr;
        }
        GlobalShaderState state;
        GfxDeviceAsyncCommand::ArgScratch* chunks[2] = {
            NewRenderLoopRecord<ForwardShaderRenderLoopScratch>(state, *context, 0u, 5u),
            NewRenderLoopRecord<ForwardShaderRenderLoopScratch>(state, *context, 5u, 9u)};
        ASSERT_TRUE(client->BeginRecording());
        client->ExecuteAsync(
            2,
            [](GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg*) {
                auto& chunk = *static_cast<ForwardShaderRenderLoopScratch*>(scratch);
                scratch->device->DrawNullGeometry(0, int32_t(chunk.end - chunk.begin), 1);
            },
            chunks, loop, JobFence());
        for (GfxDeviceAsyncCommand::ArgScratch* chunk : chunks)
            ReleaseAfterDeviceCommands(chunk);
        ReleaseAfterDeviceCommands(loop);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(client->EndRecording(&list, nullptr)) << "the releases keep the list replayable";
        list->Call(nullptr);
        client->FinishCommands();
        const std::vector<std::string> draws = {"DrawNullGeometry 0 5 1", "DrawNullGeometry 0 4 1"};
        std::vector<std::string> twice = draws;
        twice.insert(twice.end(), draws.begin(), draws.end());
        std::vector<std::string> drawn;
        for (const std::string& line : device->record)
            if (line.rfind("DrawNullGeometry", 0) == 0)
                drawn.push_back(line);
        EXPECT_EQ(twice, drawn) << "recorded once, drawn by the recording's run and by the call";
        EXPECT_EQ(scenes + 1, SharedRendererScene::GetLiveCount()) << "the list keeps the loop, which keeps it";
        EXPECT_EQ(records + 3, GfxDeviceAsyncCommand::GetLiveRecordCount());
        list->Release();
        client->FinishCommands();
        EXPECT_EQ(scenes, SharedRendererScene::GetLiveCount());
        EXPECT_EQ(records, GfxDeviceAsyncCommand::GetLiveRecordCount());
        EXPECT_EQ(1, context->GetRefCount());
        ReleaseAfterDeviceCommands(context);
        client->FinishCommands();
    }
    client.reset();
}

INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, RenderLoopRecords, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "Direct"; });
} // namespace

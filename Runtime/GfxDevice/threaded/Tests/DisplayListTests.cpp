// Display lists recorded by the device client: run once when the recording ends, played again on
// each call (through the ring for a threaded client, on the calling thread otherwise), refused
// when they hold calls that cannot be replayed, nested, and called after their device is gone.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
struct Recorder
{
    explicit Recorder(bool threaded)
        : device(std::make_unique<RecordingGfxDevice>())
        , client(std::make_unique<GfxDeviceClient>(threaded, threaded ? kGfxCreateThreaded : 0u, 64 * 1024))
    {
        client->AttachRealDevice(device.get());
    }
    ~Recorder() { client.reset(); }
    std::vector<std::string> Take()
    {
        client->FinishCommands();
        std::vector<std::string> record = device->record;
        record.pop_back(); // the FinishCommands
        device->record.clear();
        return record;
    }
    std::unique_ptr<RecordingGfxDevice> device;
    std::unique_ptr<GfxDeviceClient> client;
};

const std::vector<std::string> kScene = {"SetViewport 0 0 64 32", "Clear 1 16#1768495365 1.000000 0",
                                         "DrawNullGeometry 0 3 1"};

void RecordScene(GfxDeviceClient& client)
{
    client.SetViewport({0, 0, 64, 32});
    client.Clear(1, nullptr, 1.0f, 0);
    client.DrawNullGeometry(0, 3, 1);
}

class DisplayLists : public testing::TestWithParam<bool>
{
};

TEST_P(DisplayLists, RunOnceWhenRecordedAndAgainOnEachCall)
{
    Recorder r(GetParam());
    ASSERT_TRUE(r.client->BeginRecording());
    EXPECT_FALSE(r.client->BeginRecording()); // one level
    RecordScene(*r.client);
    EXPECT_TRUE(r.device->record.empty()); // nothing runs while recording
    ThreadedDisplayList* list = nullptr;
    EXPECT_TRUE(r.client->EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(r.Take(), kScene);

    list->Call(nullptr);
    list->Call(nullptr);
    std::vector<std::string> twice = kScene;
    twice.insert(twice.end(), kScene.begin(), kScene.end());
    EXPECT_EQ(r.Take(), twice);
    EXPECT_EQ(list->GetRefCount(), 1); // each call's reference went with its end
    list->Release();
}

TEST_P(DisplayLists, ARecordingWithAnUploadRunsOnceAndGivesNoList)
{
    Recorder r(GetParam());
    r.client->BeginRecording();
    r.client->SetViewport({1, 1, 1, 1});
    const uint8_t pixels[16] = {};
    r.client->UploadTexture2D(5, kTexDim2D, pixels, 16, 2, 2, 4, 1, 0, 0);
    ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(1);
    EXPECT_FALSE(r.client->EndRecording(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    const std::vector<std::string> record = r.Take();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0], "SetViewport 1 1 1 1");
    EXPECT_EQ(record[1].rfind("UploadTexture2D 5", 0), 0u);
    EXPECT_FALSE(r.client->IsRecordingDisplayList());
}

TEST_P(DisplayLists, ListsCallListsAndBindTheirShaderStages)
{
    Recorder r(GetParam());
    r.client->BeginRecording();
    RecordScene(*r.client);
    GfxShadersSetup setup = {};
    setup.stages[1] = {reinterpret_cast<GpuProgram*>(64), nullptr, 1};
    r.client->SetShadersMainThread(setup, nullptr, nullptr);
    r.client->SetStencilRefMask(0x20);
    ThreadedDisplayList* inner = nullptr;
    ASSERT_TRUE(r.client->EndRecording(&inner, nullptr));
    EXPECT_TRUE(r.client->IsShaderActive(1)); // the list's stages, taken when it ran
    EXPECT_EQ(r.client->GetStencilRefMask(), 0x20u);
    r.Take();

    r.client->BeginRecording();
    r.client->SetWireframe(true);
    inner->Call(nullptr);
    ThreadedDisplayList* outer = nullptr;
    ASSERT_TRUE(r.client->EndRecording(&outer, nullptr));
    EXPECT_EQ(outer->nesting, 2);
    r.Take();

    outer->Call(nullptr);
    const std::vector<std::string> record = r.Take();
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[0], "SetWireframe true");
    EXPECT_EQ(std::vector<std::string>(record.begin() + 1, record.begin() + 4), kScene);
    EXPECT_EQ(record[4].rfind("SetShadersThreadable 0/0/-;64/0/-;", 0), 0u);
    outer->Release();
    inner->Release();
}

TEST_P(DisplayLists, NestingDeeperThanFourIsRefusedWhenRecorded)
{
    Recorder r(GetParam());
    std::vector<ThreadedDisplayList*> lists;
    r.client->BeginRecording();
    r.client->DrawNullGeometry(0, 1, 1);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(r.client->EndRecording(&list, nullptr));
    lists.push_back(list);
    for (int level = 2; level <= 4; ++level)
    {
        r.client->BeginRecording();
        lists.back()->Call(nullptr);
        ASSERT_TRUE(r.client->EndRecording(&list, nullptr));
        EXPECT_EQ(list->nesting, level);
        lists.push_back(list);
    }
    LogRecorder log;
    r.client->BeginRecording();
    lists.back()->Call(nullptr); // a fifth level
    EXPECT_FALSE(r.client->EndRecording(&list, nullptr));
    EXPECT_EQ(log.Count(kLogTypeError, "nest at most 4 deep"), 1u);
    r.Take();
    lists.back()->Call(nullptr); // four deep still plays
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"DrawNullGeometry 0 1 1"}));
    for (ThreadedDisplayList* each : lists)
        each->Release();
}

TEST_P(DisplayLists, CallingAListAfterItsDeviceIsGoneLogsOnce)
{
    ThreadedDisplayList* list = nullptr;
    {
        Recorder r(GetParam());
        r.client->BeginRecording();
        RecordScene(*r.client);
        ASSERT_TRUE(r.client->EndRecording(&list, nullptr));
    }
    LogRecorder log;
    list->Call(nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "display list was called after its device was destroyed"), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
    list->Release();
}

INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, DisplayLists, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "Direct"; });
} // namespace

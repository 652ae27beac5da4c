// Display lists recorded by the device client: run once when the recording ends, played again on
// each call (through the ring for a threaded client, on the calling thread otherwise), refused
// when they hold calls that cannot be replayed, nested, and called after their device is gone;
// the program values each call brings from its sheet and the device's built-in values.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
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

TEST_P(DisplayLists, PerDrawCommandsReplayWholeAtEveryOffsetOfTheGrowingList)
{
    // The per-draw commands are laid out in one step where the list's buffer already has room,
    // and field by field where it grows. Draws of 1 to 3 streams and ranges, and the odd 4-byte
    // shift, put them at every offset, across growth; calling the same on a client that records
    // nothing gives the reference.
    const auto calls = [](GfxDevice& d, const DeviceDepthState* depth) {
        const VertexStreamSource streams[3] = {{nullptr, 16}, {nullptr, 20}, {nullptr, 24}};
        DrawBuffersRange ranges[3] = {{0, 0, 6, 0, 0, 4, 1}, {1, 12, 3, 2, 4, 3, 2}, {3, 8, 2, 1, 0, 2, 1}};
        Matrix4x4f world;
        for (int32_t i = 0; i < 400; ++i)
        {
            d.SetViewport({i, 1, 2, 3});
            for (int32_t k = 0; k < 16; ++k)
                world.m_Data[k] = float(i * 16 + k);
            d.SetWorldMatrix(world);
            if (i % 5 == 0)
                d.SetForceCullMode(i % 3);
            d.SetDepthState(depth);
            ranges[0].firstVertex = uint32_t(i);
            d.DrawBuffers(nullptr, streams, 1 + i % 3, ranges, 1 + (i / 3) % 3, nullptr);
        }
    };
    Recorder reference(false);
    const DeviceDepthState* referenceDepth = reference.client->CreateDepthState(GfxDepthState{1, 4});
    reference.Take();
    calls(*reference.client, referenceDepth);
    const std::vector<std::string> expected = reference.Take();

    Recorder r(GetParam());
    const DeviceDepthState* depth = r.client->CreateDepthState(GfxDepthState{1, 4});
    r.Take();
    ASSERT_TRUE(r.client->BeginRecording());
    calls(*r.client, depth);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(r.client->EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    for (int run = 0; run < 2; ++run) // the recording's own run, then a call
    {
        const std::vector<std::string> record = r.Take();
        ASSERT_EQ(record.size(), expected.size()) << "run " << run;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(record[i], expected[i]) << "run " << run << ", record " << i;
        list->Call(nullptr);
    }
    r.Take();
    list->Release();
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

// A shared record that counts its destruction, allocated with the label its release uses.
class CountedRecord : public ThreadSharedObject
{
public:
    explicit CountedRecord(int* destroyed) : m_Destroyed(destroyed) {}
    static CountedRecord* Make(int* destroyed, MemLabelIdentifier label)
    {
        return new (LabeledNew(sizeof(CountedRecord), label, 16, __FILE__, __LINE__)) CountedRecord(destroyed);
    }

protected:
    ~CountedRecord() override { ++*m_Destroyed; }

private:
    int* m_Destroyed;
};

// What a release in a recording would otherwise do: run once per call of the list (a second
// release of a freed record) or, as before, make the list unreplayable.
TEST_P(DisplayLists, WhatARecordingReleasesStaysWithTheListUntilItIsFreed)
{
    Recorder r(GetParam());
    int destroyed[3] = {0, 0, 0};
    ASSERT_TRUE(r.client->BeginRecording());
    RecordScene(*r.client);
    r.client->ReleaseThreadSharedObject(CountedRecord::Make(&destroyed[0], kMemTempJobAlloc));
    r.client->ReleaseSharedMeshData(CountedRecord::Make(&destroyed[1], kMemVertexData));
    r.client->ReleaseSharedTextureData(CountedRecord::Make(&destroyed[2], kMemTexture));
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(r.client->EndRecording(&list, nullptr)) << "releases leave the list replayable";
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(r.Take(), kScene);
    list->Call(nullptr);
    list->Call(nullptr);
    std::vector<std::string> twice = kScene;
    twice.insert(twice.end(), kScene.begin(), kScene.end());
    EXPECT_EQ(r.Take(), twice);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(destroyed[i], 0) << "kept by the list, release " << i;
    list->Release();
    r.client->FinishCommands();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(destroyed[i], 1) << "once, with the list, release " << i;
}

TEST_P(DisplayLists, AnUnreplayableRecordingStillReleasesOnceAfterItsOneRun)
{
    Recorder r(GetParam());
    int destroyed = 0;
    r.client->BeginRecording();
    r.client->ReleaseThreadSharedObject(CountedRecord::Make(&destroyed, kMemTempJobAlloc));
    const uint8_t pixels[16] = {};
    r.client->UploadTexture2D(5, kTexDim2D, pixels, 16, 2, 2, 4, 1, 0, 0);
    ThreadedDisplayList* list = nullptr;
    EXPECT_FALSE(r.client->EndRecording(&list, nullptr));
    r.Take();
    EXPECT_EQ(destroyed, 1);

    // A recording dropped with its client releases what it kept, once.
    int dropped = 0;
    {
        Recorder other(GetParam());
        other.client->BeginRecording();
        other.client->ReleaseThreadSharedObject(CountedRecord::Make(&dropped, kMemTempJobAlloc));
    }
    EXPECT_EQ(dropped, 1);
}

// Asynchronous commands inside a recording run with the client as their device: what they draw
// is recorded and drawn again by every call; their records stay with the list.
struct DrawingScratch : GfxDeviceAsyncCommand::ArgScratch
{
    explicit DrawingScratch(int32_t vertices_) : vertices(vertices_) {}
    void Release() override { ++commandReleases; }
    int32_t vertices;
    int32_t commandReleases = 0;
    GfxDevice* ranOn = nullptr;

protected:
    ~DrawingScratch() override = default;
};

TEST_P(DisplayLists, AsynchronousCommandsAreRecordedAndTheirRecordsKept)
{
    Recorder r(GetParam());
    const int32_t recordsBefore = GfxDeviceAsyncCommand::GetLiveRecordCount();
    GfxDeviceAsyncCommand::ArgScratch* scratches[2];
    for (int32_t i = 0; i < 2; ++i)
        scratches[i] =
            new (LabeledNew(sizeof(DrawingScratch), kMemTempJobAlloc, 16, __FILE__, __LINE__)) DrawingScratch(3 + i);
    ASSERT_TRUE(r.client->BeginRecording());
    r.client->ExecuteAsync(
        2,
        [](GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg*) {
            auto& drawing = *static_cast<DrawingScratch*>(scratch);
            drawing.ranOn = scratch->device;
            scratch->device->DrawNullGeometry(0, drawing.vertices, 1);
        },
        scratches, nullptr, JobFence());
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(static_cast<DrawingScratch*>(scratches[i])->ranOn, r.client.get()) << i;
        EXPECT_EQ(static_cast<DrawingScratch*>(scratches[i])->commandReleases, 1) << i;
        r.client->ReleaseThreadSharedObject(scratches[i]);
    }
    EXPECT_TRUE(r.device->record.empty()) << "drawn into the list, not on the device";
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(r.client->EndRecording(&list, nullptr));
    const std::vector<std::string> draws = {"DrawNullGeometry 0 3 1", "DrawNullGeometry 0 4 1"};
    EXPECT_EQ(r.Take(), draws);
    list->Call(nullptr);
    EXPECT_EQ(r.Take(), draws);
    EXPECT_EQ(GfxDeviceAsyncCommand::GetLiveRecordCount(), recordsBefore + 2);
    list->Release();
    r.client->FinishCommands();
    EXPECT_EQ(GfxDeviceAsyncCommand::GetLiveRecordCount(), recordsBefore);
}

// Program values: what the device received for each binding, by property name (the layout says
// each value's size).
struct ValueDevice : RecordingGfxDevice
{
    typedef std::map<std::string, std::vector<float>> Values;
    std::vector<Values> bindings;
    void SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* values) override
    {
        RecordingGfxDevice::SetShadersThreadable(programs, parameters, values);
        Values seen;
        if (parameters[1] != nullptr && values[1] != nullptr)
        {
            const uint8_t* at = values[1];
            for (const GpuProgramParameters::ValueParameter& param : parameters[1]->GetValueParams())
            {
                uint32_t header = 0;
                std::memcpy(&header, at, 4);
                at += 4;
                const size_t floats = (header >> 16) * (param.IsMatrix() ? 16 : param.columns);
                std::vector<float> value(floats);
                std::memcpy(value.data(), at, floats * 4);
                at += floats * 4;
                seen[FastPropertyName::GetName(param.name.index)] = value;
            }
            // The value block's end, then the texture bindings and the buffer handles.
            const auto word = [&at] {
                uint32_t w = 0;
                std::memcpy(&w, at, 4);
                at += 4;
                return w;
            };
            word();
            const uint32_t textures = word();
            for (uint32_t t = 0; t < textures; ++t)
            {
                const uint32_t unit = word(), sampler = word(), texture = word();
                seen["texture " + std::to_string(unit)] = {float(sampler), float(texture)};
            }
            for (uint32_t position = word(); position != kBufferBlockEnd; position = word())
                seen["buffer " + std::to_string(position)] = {float(word())};
        }
        bindings.push_back(seen);
    }
};

class DisplayListValues : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        client = std::make_unique<GfxDeviceClient>(GetParam(), GetParam() ? kGfxCreateThreaded : 0u, 64 * 1024);
        client->AttachRealDevice(&device);
        SetGfxDevice(client.get());
        // Three floats over a one-float property, a matrix no sheet holds, a built-in vector read
        // as a float, a value from the material sheet (not patched).
        layout.AddVectorParam("_Spread", 0, 3, kShaderParamFloat, 1, -1, nullptr);
        layout.AddMatrixParam("_Absent", 0, 0, kShaderParamFloat, 4, 4, -1, nullptr);
        layout.AddVectorParam("_ProjectionParams", 0, 0, kShaderParamFloat, 1, -1, nullptr);
        layout.AddVectorParam("_Fixed", 0, 0, kShaderParamFloat, 4, -1, nullptr);
        layout.FinishLayout();
        material.SetVector(FastPropertyName("_Fixed"), Vector4f(1, 2, 3, 4), 0);
        setup.stages[1] = {reinterpret_cast<GpuProgram*>(64), &layout, 1};
    }
    void TearDown() override
    {
        client.reset();
        SetGfxDevice(nullptr);
    }
    std::vector<ValueDevice::Values> Take()
    {
        client->FinishCommands();
        std::vector<ValueDevice::Values> taken;
        taken.swap(device.bindings);
        return taken;
    }
    void SetBuiltinX(float x)
    {
        client->GetBuiltinParamValues().vectors[kShaderVecProjectionParams] = Vector4f(x, 8, 9, 10);
    }
    ThreadedDisplayList* Record(const ShaderPropertySheet& sheet)
    {
        client->BeginRecording();
        client->SetShadersMainThread(setup, &material, &sheet);
        ThreadedDisplayList* list = nullptr;
        EXPECT_TRUE(client->EndRecording(&list, &sheet));
        return list;
    }
    static std::vector<float> Identity()
    {
        std::vector<float> m(16, 0.0f);
        m[0] = m[5] = m[10] = m[15] = 1.0f;
        return m;
    }

    ValueDevice device;
    std::unique_ptr<GfxDeviceClient> client;
    GpuProgramParameters layout;
    ShaderPropertySheet material{kMemShader};
    GfxShadersSetup setup = {};
};

TEST_P(DisplayListValues, EachCallTakesTheSheetAndBuiltinsOfItsTime)
{
    ShaderPropertySheet first(kMemShader), second(kMemShader);
    first.SetFloat(FastPropertyName("_Spread"), 0, 2.5f);
    second.SetFloat(FastPropertyName("_Spread"), 0, -4.0f);
    SetBuiltinX(7.0f);
    ThreadedDisplayList* list = Record(first);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->data.GetFloatTotal(), 4u); // 3 + the built-in; the material's value is baked
    EXPECT_EQ(list->data.GetMatrixTotal(), 1u);
    EXPECT_TRUE(list->data.GetPatches().vectors.empty());
    std::vector<ValueDevice::Values> seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["_Spread"], (std::vector<float>{2.5f, 0.0f, 0.0f}));
    EXPECT_EQ(seen[0]["_Absent"], Identity());
    EXPECT_EQ(seen[0]["_ProjectionParams"], std::vector<float>{7.0f});
    EXPECT_EQ(seen[0]["_Fixed"], (std::vector<float>{1, 2, 3, 4}));

    // Two calls, each with its own values; the values of the first are not overwritten by the
    // second before the first has run.
    SetBuiltinX(11.0f);
    list->Call(&second);
    SetBuiltinX(12.0f);
    list->Call(&first);
    seen = Take();
    EXPECT_EQ(list->GetRefCount(), 1); // each call's reference went with its end
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["_Spread"], (std::vector<float>{-4.0f, 0.0f, 0.0f}));
    EXPECT_EQ(seen[0]["_ProjectionParams"], std::vector<float>{11.0f});
    EXPECT_EQ(seen[1]["_Spread"], (std::vector<float>{2.5f, 0.0f, 0.0f}));
    EXPECT_EQ(seen[1]["_ProjectionParams"], std::vector<float>{12.0f});
    EXPECT_EQ(seen[1]["_Fixed"], (std::vector<float>{1, 2, 3, 4}));

    // A sheet without the property, and none at all: zeros and identity.
    ShaderPropertySheet empty(kMemShader);
    list->Call(&empty);
    list->Call(nullptr);
    seen = Take();
    ASSERT_EQ(seen.size(), 2u);
    for (ValueDevice::Values& values : seen)
    {
        EXPECT_EQ(values["_Spread"], (std::vector<float>{0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(values["_Absent"], Identity());
    }
    list->Release();
}

TEST_P(DisplayListValues, TexturesAndBuffersAreFoundByNameInEachCallsSheet)
{
    GpuProgramParameters bindings;
    bindings.AddTextureParam("_Tex", 2, 5, kTexDimParamAny, nullptr);
    bindings.AddBufferParam("_Data", 0, nullptr);
    bindings.FinishLayout();
    setup.stages[1].parameters = &bindings;
    ShaderPropertySheet first(kMemShader), second(kMemShader), empty(kMemShader);
    first.SetTextureID(FastPropertyName("_Tex"), 40, kTexDim2D, 0);
    first.SetBuffer(FastPropertyName("_Data"), 0x1234, 0);
    // Another layout: a float first, so the properties lie at other offsets.
    second.SetFloat(FastPropertyName("_Spread"), 0, 1.0f);
    second.SetBuffer(FastPropertyName("_Data"), 0x5678, 0);
    second.SetTextureID(FastPropertyName("_Tex"), 41, kTexDim2D, 0);
    ThreadedDisplayList* list = Record(first);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->data.GetPatches().textures.size(), 1u);
    EXPECT_EQ(list->data.GetPatches().buffers.size(), 1u);
    list->Call(&second);
    list->Call(&empty); // none: an empty binding and handle 0
    const std::vector<ValueDevice::Values> seen = Take();
    ASSERT_EQ(seen.size(), 3u);
    const std::vector<std::pair<float, float>> textures = {{5, 40}, {5, 41}, {0, 0}};
    const std::vector<float> handles = {0x1234, 0x5678, 0};
    for (size_t i = 0; i < seen.size(); ++i)
    {
        SCOPED_TRACE(i);
        ValueDevice::Values values = seen[i];
        if (i < 2)
            EXPECT_EQ(values["texture 2"], (std::vector<float>{textures[i].first, textures[i].second}));
        else
            EXPECT_EQ(values["texture 0"], (std::vector<float>{0, 0}));
        EXPECT_EQ(values["buffer 0"], std::vector<float>{handles[i]});
    }
    list->Release();
}

TEST_P(DisplayListValues, ACallRecordedInAnotherListTakesTheOuterCallsValues)
{
    ShaderPropertySheet first(kMemShader), second(kMemShader);
    first.SetFloat(FastPropertyName("_Spread"), 0, 1.0f);
    second.SetFloat(FastPropertyName("_Spread"), 0, 3.0f);
    ThreadedDisplayList* inner = Record(first);
    client->BeginRecording();
    inner->Call(&first);
    ThreadedDisplayList* outer = nullptr;
    ASSERT_TRUE(client->EndRecording(&outer, &first));
    EXPECT_EQ(outer->data.GetFloatTotal(), inner->data.GetFloatTotal());
    Take();
    outer->Call(&second);
    std::vector<ValueDevice::Values> seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["_Spread"], (std::vector<float>{3.0f, 0.0f, 0.0f}));
    outer->Release();
    inner->Release();
}

TEST_P(DisplayListValues, AListHeldAsTheDevicesDisplayListPlaysAndTheNextRecordingStartsWithoutPatches)
{
    ShaderPropertySheet first(kMemShader), second(kMemShader);
    first.SetFloat(FastPropertyName("_Spread"), 0, 1.0f);
    second.SetFloat(FastPropertyName("_Spread"), 0, 6.0f);
    ThreadedDisplayList* recorded = Record(first);
    ASSERT_NE(recorded, nullptr);
    // The list keeps its own copy of the recording's bytes and patches.
    EXPECT_EQ(recorded->data.GetBytes()[recorded->data.GetSize() - 4], uint8_t(kGfxCmdEndDisplayList & 0xFF));
    EXPECT_EQ(recorded->data.GetFloatTotal(), 4u);
    // A recording without shaders collects no patches: the last one's were not carried over.
    client->BeginRecording();
    client->SetViewport({0, 0, 8, 8});
    ThreadedDisplayList* plain = nullptr;
    ASSERT_TRUE(client->EndRecording(&plain, nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->data.GetFloatTotal(), 0u);
    EXPECT_TRUE(plain->data.GetPatches().matrices.empty());
    Take();
    GfxDisplayList* held = recorded;
    held->Call(&second);
    std::vector<ValueDevice::Values> seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["_Spread"], (std::vector<float>{6.0f, 0.0f, 0.0f}));
    held->Release();
    plain->Release();
}

TEST(DisplayListPatchValues, AListWithoutPatchesWritesNothingAfterItsPointer)
{
    RecordingGfxDevice device;
    GfxDeviceClient client(false, 0u, 0);
    client.AttachRealDevice(&device);
    client.BeginRecording();
    RecordScene(client);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    CommandStreamBuffer stream(CommandStreamBuffer::kModeGrowable, 0);
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(FastPropertyName("_Spread"), 0, 1.0f);
    list->data.WritePatchValues(stream, &sheet, nullptr);
    EXPECT_EQ(stream.GetBufferSize(), 0u);
    list->Release();
}

INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, DisplayListValues, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "Direct"; });

INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, DisplayLists, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "Direct"; });
} // namespace

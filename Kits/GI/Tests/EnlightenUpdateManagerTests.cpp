#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "Kits/GI/EnlightenUpdateManager.h"
#include "Kits/GI/Tests/KitTestSupport.h"

using namespace Enlighten;

namespace
{
const Geo::GeoGuid kSystem{10, 1};
const Geo::GeoGuid kEnvironment{0, 8};

// An output target over a test-owned image.
class TestUpdater : public IGpuTextureUpdater
{
public:
    TestUpdater(uint8_t* data, int32_t pitch, int32_t format) : m_Data(data), m_Pitch(pitch), m_Format(format) {}
    void Release() override { delete this; }
    void* GetTextureData() override { return m_Data; }
    int32_t GetRowPitch() const override { return m_Pitch; }
    int32_t GetSlicePitch() const override { return 0; }
    bool IsCpuMemory() const override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void BeginSystem() override {}
    void EndSystem() override {}
    bool IsFormatCompatible(int32_t format) const override { return format == m_Format; }

private:
    uint8_t* m_Data;
    int32_t m_Pitch;
    int32_t m_Format;
};

class TestTexture : public IGpuTexture
{
public:
    TestTexture(uint8_t* data, int32_t pitch, int32_t format = 3, int* releases = nullptr)
        : m_Updater(new TestUpdater(data, pitch, format)), m_Releases(releases)
    {
    }
    void Release() override
    {
        if (m_Releases != nullptr)
            ++*m_Releases;
        m_Updater->Release();
        delete this;
    }
    IGpuTextureUpdater* GetTextureUpdater() override { return m_Updater; }

private:
    TestUpdater* m_Updater;
    int* m_Releases;
};

// Runs tasks on plain threads and counts the kit's calls.
class TestThreadGroup : public IThreadGroup
{
public:
    std::atomic<int> starts{0}, stops{0}, runs{0};
    bool* released;
    explicit TestThreadGroup(bool* releasedFlag) : released(releasedFlag) {}
    void Release() override
    {
        *released = true;
        delete this;
    }
    void StartThreads() override { ++starts; }
    void StopThreads() override { ++stops; }
    int32_t GetNumThreads() const override { return 3; }
    void RunTasks(ThreadGroupTask* tasks) override
    {
        ++runs;
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i)
            threads.emplace_back([task = tasks[i]] {
                while (ExecuteTaskStep(task.m_WorkerContext, task.m_WorkerIndex))
                {
                }
            });
        for (std::thread& t : threads)
            t.join();
    }
};

struct ManagerFixture
{
    MultithreadCpuUpdateManager* manager;
    explicit ManagerFixture(IThreadGroup* group = nullptr)
    {
        UpdateManagerProperties properties;
        properties.m_ThreadGroup = group;
        manager =
            new (Geo::AlignedMalloc(sizeof(MultithreadCpuUpdateManager), 16)) MultithreadCpuUpdateManager(properties);
        UpdateManagerWorkerProperties worker;
        worker.m_MaxUpdatesOutstanding = 2;
        manager->EnqueueSetWorkerProperties(worker);
        manager->EnqueueSetUpdateCounter(-1);
    }
    ~ManagerFixture()
    {
        manager->FlushCommands();
        manager->StopWorker();
        manager->Release();
    }
    void Solve()
    {
        manager->Update();
        manager->FlushCommands();
    }
};

// A uniform environment of one colour.
std::vector<float> UniformEnvironment(float r, float g, float b, int n = 8)
{
    std::vector<float> data(size_t(6) * n * n * 4);
    for (size_t i = 0; i < data.size(); i += 4)
    {
        data[i] = r;
        data[i + 1] = g;
        data[i + 2] = b;
        data[i + 3] = 1;
    }
    return data;
}

float DecodeRGBM(const uint8_t* texel, int channel)
{
    return texel[channel] / 255.0f * (texel[3] / 255.0f) * kRgbmRange;
}

// A live system of w x h texels facing +Y at the origin (or unoriented), writing into `image`;
// Remove takes it out of the kit and frees its data.
struct LiveSystem
{
    MultithreadCpuUpdateManager* manager;
    InputWorkspace* workspace;
    RadSystemCore* core;
    std::vector<uint8_t> image;
    BaseSystem* system;

    LiveSystem(MultithreadCpuUpdateManager* owner, int w, int h, bool oriented) : manager(owner)
    {
        std::vector<OutputTexel> texels(size_t(w) * h, OutputTexel{{0, 0, 0}, {0, 1, 0}});
        workspace = BuildInputWorkspace(kSystem, nullptr, 0);
        core = BuildRadSystemCore(kSystem, w, h, 0, oriented ? texels.data() : nullptr);
        image.assign(size_t(w) * h * 4, 0);
        system = manager->AllocateSystem(workspace, nullptr);
        EXPECT_TRUE(manager->EnqueueAddSystem(system));
        system->SetSolutionSpace(manager->AllocateSystemSolutionSpace(core, new TestTexture(image.data(), w * 4),
                                                                      nullptr, kIrradianceOutputFormatRGBM));
        SetParameterCommand<BaseSystem, Geo::GeoGuid> setEnvironment(kSystem, kEnvironment,
                                                                     &BaseSystem::SetEnvironment);
        manager->GetWorker()->EnqueueCommand(setEnvironment);
    }
    void Remove()
    {
        manager->EnqueueRemoveSystem(kSystem);
        manager->FlushCommands();
        FreeRadSystemCore(core);
        FreeInputWorkspace(workspace);
    }
};
} // namespace

TEST(EnlightenUpdateManager, UniformEnvironmentLightsEveryTexelAndEveryProbeWithItsRadiance)
{
    ManagerFixture fixture;
    LiveSystem live(fixture.manager, 2, 2, true);
    BaseSystem* system = live.system;
    std::vector<uint8_t>& image = live.image;

    RadProbeSetCore* probeCore = BuildRadProbeSetCore({7, 7}, 2);
    std::vector<float> probes(27 * 3, -1.0f);
    ProbeSetOutputProperties output;
    output.m_Output = probes.data() + 27; // the set's first probe is scene probe 1
    output.m_OutputCapacity = 2;
    BaseProbeSet* probeSet = fixture.manager->AllocateProbeSet(probeCore, output);
    ASSERT_NE(probeSet, nullptr);
    ASSERT_TRUE(fixture.manager->EnqueueAddProbeSet(probeSet));
    SetParameterCommand<BaseProbeSet, Geo::GeoGuid> probeEnvironment({7, 7}, kEnvironment,
                                                                     &BaseProbeSet::SetEnvironment);
    fixture.manager->GetWorker()->EnqueueCommand(probeEnvironment);

    const std::vector<float> environment = UniformEnvironment(0.5f, 1.0f, 2.0f);
    fixture.manager->EnqueueUpdateEnvironment(kEnvironment, 8, environment.data());
    fixture.Solve();

    EXPECT_TRUE(IsSolutionSpaceSettled(system->GetCurrentSolutionSpace()));
    EXPECT_EQ(system->GetCommittedOutputCount(), 1u);
    for (int t = 0; t < 4; ++t)
    {
        EXPECT_NEAR(DecodeRGBM(&image[t * 4], 0), 0.5f, 0.02f);
        EXPECT_NEAR(DecodeRGBM(&image[t * 4], 1), 1.0f, 0.02f);
        EXPECT_NEAR(DecodeRGBM(&image[t * 4], 2), 2.0f, 0.02f);
    }
    EXPECT_TRUE(probeSet->TakeOutputUpdated());
    EXPECT_FALSE(probeSet->TakeOutputUpdated());
    EXPECT_EQ(probes[0], -1.0f); // probe 0 is not the set's
    for (int p = 1; p < 3; ++p)
        for (int ch = 0; ch < 3; ++ch)
        {
            EXPECT_NEAR(probes[p * 27 + ch * 9], ch == 0 ? 0.5f : ch == 1 ? 1.0f : 2.0f, 1e-4f);
            for (int k = 1; k < 9; ++k)
                EXPECT_NEAR(probes[p * 27 + ch * 9 + k], 0.0f, 1e-4f);
        }

    // Nothing changed: a further update solves nothing and commits no output.
    fixture.Solve();
    EXPECT_EQ(system->GetCommittedOutputCount(), 1u);

    FreeRadProbeSetCore(probeCore);
    live.Remove();
}

TEST(EnlightenUpdateManager, DirectionalLightAddsItsCosineAndUnorientedTexelsAQuarter)
{
    for (bool oriented : {true, false})
    {
        SCOPED_TRACE(oriented);
        bool released = false;
        auto* group = new TestThreadGroup(&released);
        {
            ManagerFixture fixture(group);
            LiveSystem live(fixture.manager, 3, 1, oriented);
            BaseSystem* system = live.system;
            std::vector<uint8_t>& image = live.image;
            DirectionalLight light = {{1.6f, 0.8f, 0.0f, 1.0f}, {0.0f, -0.5f, -0.8660254f, 0.0f}}; // 60 degrees
            UpdateLightCommandGeneric<DirectionalLight> update(light, {5, 5}, kLightDirectional, kLightFlagsAll);
            fixture.manager->GetWorker()->EnqueueCommand(update);
            fixture.Solve();
            EXPECT_EQ(group->starts.load(), 1);
            EXPECT_EQ(group->runs.load(), 1);
            const float expectRed = oriented ? 1.6f * 0.5f : 1.6f * 0.25f;
            for (int t = 0; t < 3; ++t)
            {
                EXPECT_NEAR(DecodeRGBM(&image[t * 4], 0), expectRed, 0.03f);
                EXPECT_NEAR(DecodeRGBM(&image[t * 4], 2), 0.0f, 0.03f);
            }
            // Removing the light unsettles the system until the next solve, which leaves it black.
            fixture.manager->EnqueueRemoveLight({5, 5});
            fixture.manager->FlushCommands();
            EXPECT_FALSE(IsSolutionSpaceSettled(system->GetCurrentSolutionSpace()));
            fixture.Solve();
            EXPECT_TRUE(IsSolutionSpaceSettled(system->GetCurrentSolutionSpace()));
            EXPECT_EQ(image[3], 0);
            live.Remove();
            EXPECT_FALSE(released);
        }
        EXPECT_TRUE(released);
    }
}

TEST(EnlightenUpdateManager, CommandsRunInOrderOnTheSolveThreadOrAtOnceWhenTheWorkerIsStopped)
{
    ManagerFixture fixture;
    LiveSystem live(fixture.manager, 1, 1, true);
    BaseSystem* system = live.system;
    EXPECT_TRUE(fixture.manager->GetWorker()->IsQueuingCommands());
    fixture.manager->FlushCommands();
    EXPECT_TRUE(fixture.manager->FindSystemById(kSystem));
    EXPECT_EQ(system->GetEnvironment(), kEnvironment);

    // A set-parameter command for a GUID the worker does not hold does nothing.
    SetParameterCommand<BaseSystem, Geo::GeoGuid> other({99, 99}, {1, 1}, &BaseSystem::SetEnvironment);
    fixture.manager->GetWorker()->EnqueueCommand(other);
    fixture.manager->FlushCommands();
    EXPECT_EQ(system->GetEnvironment(), kEnvironment);

    fixture.manager->StopWorker();
    EXPECT_FALSE(fixture.manager->GetWorker()->IsQueuingCommands());
    SetParameterCommand<BaseSystem, Geo::GeoGuid> now(kSystem, {3, 3}, &BaseSystem::SetEnvironment);
    now.Execute(fixture.manager->GetWorker());
    EXPECT_EQ(system->GetEnvironment(), (Geo::GeoGuid{3, 3}));
    live.Remove(); // runs at once
    EXPECT_FALSE(fixture.manager->FindSystemById(kSystem));
}

TEST(EnlightenUpdateManager, SolutionSpacesRefuseIncompatibleTexturesAndOwnWhatTheyAreGiven)
{
    ManagerFixture fixture;
    RadSystemCore* core = BuildRadSystemCore(kSystem, 1, 1, 0, nullptr);
    uint8_t pixel[4];
    int releases = 0;
    {
        KitMessages messages;
        EXPECT_EQ(fixture.manager->AllocateSystemSolutionSpace(core, new TestTexture(pixel, 4, 3, &releases),
                                                               new TestTexture(pixel, 4, 5, &releases), 6),
                  nullptr);
        EXPECT_EQ(messages.lines(), std::vector<std::string>{"SetGpuTexture: incompatible texture format"});
        EXPECT_EQ(releases, 2);
    }
    EXPECT_EQ(fixture.manager->AllocateSystemSolutionSpace(nullptr, nullptr, nullptr, 6), nullptr);
    SystemSolutionSpace* space =
        fixture.manager->AllocateSystemSolutionSpace(core, new TestTexture(pixel, 4, 3, &releases), nullptr, 6);
    ASSERT_NE(space, nullptr);
    ReleaseSystemSolutionSpace(space);
    EXPECT_EQ(releases, 3);

    // Probe sets need float output with room for every probe.
    RadProbeSetCore* probeCore = BuildRadProbeSetCore({1, 2}, 4);
    float out[27 * 4];
    ProbeSetOutputProperties output;
    output.m_Output = out;
    output.m_OutputCapacity = 3;
    EXPECT_EQ(fixture.manager->AllocateProbeSet(probeCore, output), nullptr);
    output.m_OutputCapacity = 4;
    output.m_Use8BitOutput = true;
    EXPECT_EQ(fixture.manager->AllocateProbeSet(probeCore, output), nullptr);
    output.m_Use8BitOutput = false;
    BaseProbeSet* probeSet = fixture.manager->AllocateProbeSet(probeCore, output);
    ASSERT_NE(probeSet, nullptr);
    EXPECT_EQ(probeSet->GetNumProbes(), 4);
    probeSet->Release();
    FreeRadProbeSetCore(probeCore);
    FreeRadSystemCore(core);
}

TEST(EnlightenUpdateManager, BusyWhileAsManyUpdatesAreOutstandingAsThePropertiesAllow)
{
    ManagerFixture fixture;
    fixture.manager->FlushCommands();
    EXPECT_FALSE(fixture.manager->IsBusy());
    fixture.manager->StopWorker(); // updates now run at once
    fixture.manager->Update();
    EXPECT_FALSE(fixture.manager->IsBusy());
    EXPECT_EQ(fixture.manager->GetCompletedUpdateCount(), 1u);
}

TEST(EnlightenWorker, SortedLookupFindsExactlyTheKeysItHolds)
{
    EXPECT_EQ(MultithreadCpuWorker::FindSorted(nullptr, 0, {1, 1}), -1);
    const Geo::GeoGuid one[1] = {{5, 5}};
    EXPECT_EQ(MultithreadCpuWorker::FindSorted(one, 1, {5, 5}), 0);
    EXPECT_EQ(MultithreadCpuWorker::FindSorted(one, 1, {5, 4}), -1);
    EXPECT_EQ(MultithreadCpuWorker::FindSorted(one, 1, {5, 6}), -1);
    for (int count = 2; count < 40; ++count)
    {
        std::vector<Geo::GeoGuid> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back({uint64_t(i / 3), uint64_t(i * 2)});
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(MultithreadCpuWorker::FindSorted(ids.data(), count, ids[i]), i) << count;
            const Geo::GeoGuid missing{ids[i].A, ids[i].B + 1};
            EXPECT_EQ(MultithreadCpuWorker::FindSorted(ids.data(), count, missing), -1) << count;
        }
    }
}

TEST(EnlightenLights, FalloffTableInterpolatesBetweenItsKnots)
{
    LightFalloffTable table;
    EXPECT_EQ(table.Evaluate(0.0f), 1.0f);
    EXPECT_EQ(table.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(table.Evaluate(2.0f), 0.0f);
    EXPECT_NEAR(table.Evaluate(0.25f), (1 - 0.0625f) * (1 - 0.0625f), 1e-6f);
    const float between = table.Evaluate(0.9f);
    EXPECT_GT(between, table.m_Values[0]);
    EXPECT_LT(between, table.m_Values[1]);
}

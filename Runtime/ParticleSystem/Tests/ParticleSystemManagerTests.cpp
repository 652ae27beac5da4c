#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

namespace
{
// The bytes of every particle array of a system, in index order.
std::vector<uint8_t> StorageBytes(ParticleSystem& ps)
{
    std::vector<uint8_t> bytes;
    ps.GetParticles().ForEachArray([&](auto& array) {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(array.data());
        bytes.insert(bytes.end(), data, data + array.size() * sizeof(array[0]));
    });
    return bytes;
}

// Eight systems of different seeds (two collide, so both job groups run) over 60 frames.
std::vector<std::vector<uint8_t>> RunFrames(int workers)
{
    JobQueue* engineQueue = GetJobQueue();
    if (engineQueue != nullptr)
        DestroyJobQueue();
    if (workers > 0)
        CreateJobQueue("Particle Test Jobs", "Particle Test Worker", workers);
    std::vector<ParticleSystem*> systems;
    for (uint32_t i = 0; i < 8; ++i)
    {
        ParticleSystem* ps = CreateTestSystem("Job", 100u + i);
        ps->GetEmissionModule().rateOverTime.SetConstantScalar(40.0f + 10.0f * i);
        ps->GetInitialModule().gravityModifier.SetConstantScalar(0.5f);
        ps->GetCollisionModule().enabled = i < 2;
        ps->Play(true);
        systems.push_back(ps);
    }
    ParticleTestClock::deltaTime = 1.0f / 60.0f;
    SetWorldPlayingThisFrame(true);
    ParticleSystemManager& manager = GetParticleSystemManager();
    for (int frame = 0; frame < 60; ++frame)
    {
        manager.BeginFrameUpdate();
        manager.EndFrameUpdate();
    }
    ParticleTestClock::deltaTime = 0.0f;
    std::vector<std::vector<uint8_t>> result;
    for (ParticleSystem* ps : systems)
    {
        result.push_back(StorageBytes(*ps));
        DestroyTestSystem(ps);
    }
    if (workers > 0)
        DestroyJobQueue();
    if (engineQueue != nullptr)
        CreateJobQueue("Quellin Job System", "Worker Thread", -1);
    return result;
}

TEST(ParticleSystemManager, JobsGiveTheSameParticlesWithAnyWorkerCount)
{
    const std::vector<std::vector<uint8_t>> alone = RunFrames(0);
    ASSERT_EQ(alone.size(), 8u);
    for (const std::vector<uint8_t>& bytes : alone)
        EXPECT_GT(bytes.size(), 1000u);
    for (int workers : {1, 4})
    {
        const std::vector<std::vector<uint8_t>> threaded = RunFrames(workers);
        for (size_t i = 0; i < alone.size(); ++i)
            EXPECT_TRUE(threaded[i] == alone[i]) << workers << " workers, system " << i;
    }
}

TEST(ParticleSystemManager, ZeroDeltaUpdatesAndFinishesNothing)
{
    ParticleSystem* ps = CreateTestSystem("Paused time", 4u);
    ps->Play(true);
    ParticleTestClock::deltaTime = 0.0f;
    SetWorldPlayingThisFrame(true);
    GetParticleSystemManager().BeginFrameUpdate();
    EXPECT_FALSE(GetParticleSystemManager().jobsPending);
    GetParticleSystemManager().EndFrameUpdate();
    EXPECT_EQ(ps->GetParticleCount(), 0u);
    EXPECT_EQ(ps->GetState().time, 0.0f);
    DestroyTestSystem(ps);
}

TEST(ParticleSystemManager, InactiveSystemsLeaveTheList)
{
    ParticleSystem* a = CreateTestSystem("A", 1u);
    ParticleSystem* b = CreateTestSystem("B", 2u);
    a->Play(true);
    b->Play(true);
    ASSERT_EQ(a->GetManagerIndex(), 0);
    ASSERT_EQ(b->GetManagerIndex(), 1);
    a->GetGameObject().Deactivate(0); // the system leaves at once
    EXPECT_EQ(a->GetManagerIndex(), -1);
    EXPECT_EQ(b->GetManagerIndex(), 0); // the last took its place
    DestroyTestSystem(a);
    DestroyTestSystem(b);
    EXPECT_TRUE(GetParticleSystemManager().systems.empty());
}

TEST(ParticlesModule, InstallsItsFramePhasesAndInterface)
{
    EXPECT_NE(PlayerLoopCallbacks[kParticleLoopBeginSlot], nullptr);
    EXPECT_NE(PlayerLoopCallbacks[kParticleLoopEndSlot], nullptr);
    EXPECT_EQ(PlayerLoopCallbacks[kParticleLoopUnusedSlot], nullptr);
    IParticleSystem* module = GetParticlesModuleInterface();
    ASSERT_NE(module, nullptr);
    module->SyncJobs();
    EXPECT_FALSE(GetParticleSystemManager().jobsPending);
}

// A camera that renders between the frame's particle phases prepares the renderers while the
// update jobs run: the module's pre-render step finishes them, so the systems' bounds are this
// frame's, and leaves the end of the frame nothing to finish.
TEST(ParticlesModule, ThePreRenderStepFinishesTheFramesPendingUpdate)
{
    ParticleSystem* ps = CreateTestSystem("Rendered mid-frame", 9u);
    ps->GetEmissionModule().rateOverTime.SetConstantScalar(200.0f);
    ps->Play(true);
    ParticleTestClock::deltaTime = 1.0f / 30.0f;
    SetWorldPlayingThisFrame(true);
    ParticleSystemManager& manager = GetParticleSystemManager();
    manager.BeginFrameUpdate();
    ASSERT_TRUE(manager.jobsPending);
    IParticleSystem* module = GetParticlesModuleInterface();
    ASSERT_NE(module, nullptr);
    module->PreRender();
    EXPECT_FALSE(manager.jobsPending);
    EXPECT_GT(ps->GetParticleCount(), 0u) << "the frame's update ran";
    // Nothing pending: the step again, and the end of the frame, change nothing.
    const std::vector<uint8_t> after = StorageBytes(*ps);
    module->PreRender();
    manager.EndFrameUpdate();
    EXPECT_TRUE(StorageBytes(*ps) == after);
    ParticleTestClock::deltaTime = 0.0f;
    DestroyTestSystem(ps);
}
} // namespace

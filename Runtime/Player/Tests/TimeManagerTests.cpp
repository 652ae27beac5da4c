#include "Runtime/Player/TimeManager.h"

#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Persistence/SerializedObjectRead.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
const char kScaleError[] = "Time.timeScale is out of range. Needs to be between 0 and 100.";

struct EdgeCase
{
    const char* title;
    std::function<void(TimeRig&)> check;
};

const EdgeCase kEdgeCases[] = {
    {"a 2 s stall is capped at the maximum allowed timestep; the unscaled delta is real",
     [](TimeRig& rig) {
         rig.Prime();
         rig.Frame(1.0 / 60.0);
         rig.Frame(2.0);
         EXPECT_EQ(rig.time->GetDeltaTime(), 0.33333334f);
         EXPECT_NEAR(rig.time->GetUnscaledDeltaTime(), 2.0, 1e-9);
     }},
    {"scale 0.5 at 60 frames per second: half deltas, a fixed step every 2.4 frames",
     [](TimeRig& rig) {
         rig.time->SetTimeScale(0.5f);
         rig.Prime();
         int steps = 0;
         for (int frame = 0; frame < 120; ++frame)
         {
             steps += rig.Frame(1.0 / 60.0);
             EXPECT_NEAR(rig.time->GetDeltaTime(), 1.0 / 120.0, 1e-6);
         }
         EXPECT_NEAR(120.0 / steps, 2.4, 0.05);
     }},
    {"scale 0 stops time but not the frame count; scale 1 resumes without a jump",
     [](TimeRig& rig) {
         rig.Prime();
         rig.Frame(1.0 / 60.0);
         const double stopped = rig.time->GetCurTime();
         rig.time->SetTimeScale(0.0f);
         for (int frame = 0; frame < 30; ++frame)
         {
             const int32_t count = rig.time->GetFrameCount();
             EXPECT_EQ(rig.Frame(1.0 / 60.0), 0);
             EXPECT_EQ(rig.time->GetDeltaTime(), 0.0f);
             EXPECT_EQ(rig.time->GetInvDeltaTime(), 1.0f);
             EXPECT_EQ(rig.time->GetFrameCount(), count + 1);
         }
         EXPECT_EQ(rig.time->GetCurTime(), stopped);
         EXPECT_NEAR(rig.time->GetUnscaledTime(), 31.0 / 60.0, 1e-9);
         rig.time->SetTimeScale(1.0f);
         rig.Frame(1.0 / 60.0);
         EXPECT_NEAR(rig.time->GetCurTime() - stopped, 1.0 / 60.0, 1e-9);
     }},
    {"time scale: 0 and 100 are accepted, 100.01, -0.01 and NaN refused with one error each",
     [](TimeRig& rig) {
         LogRecorder log;
         rig.time->SetTimeScale(100.0f);
         EXPECT_EQ(rig.time->GetTimeScale(), 100.0f);
         for (float bad : {100.01f, -0.01f, std::numeric_limits<float>::quiet_NaN()})
         {
             rig.time->SetTimeScale(bad);
             EXPECT_EQ(rig.time->GetTimeScale(), 100.0f) << bad;
         }
         EXPECT_EQ(log.Count(kLogTypeError, kScaleError), 3u);
         EXPECT_EQ(log.lines.size(), 3u);
         rig.time->SetTimeScale(0.0f);
         EXPECT_EQ(rig.time->GetTimeScale(), 0.0f);
     }},
    {"fixed delta: clamped to [0.0001, 10], raises the maximum timestep, NaN keeps the old value",
     [](TimeRig& rig) {
         TimeManager& time = *rig.time;
         time.SetFixedDeltaTime(0.0f);
         EXPECT_EQ(time.GetFixedDeltaTime(), 0.0001f);
         time.SetFixedDeltaTime(20.0f);
         EXPECT_EQ(time.GetFixedDeltaTime(), 10.0f);
         EXPECT_EQ(time.GetMaximumDeltaTime(), 10.0f);
         time.ResetToDefaults();
         time.SetFixedDeltaTime(0.5f);
         EXPECT_EQ(time.GetMaximumDeltaTime(), 0.5f);
         EXPECT_EQ(time.GetFixedDeltaTime(), 0.5f);
         time.SetFixedDeltaTime(std::numeric_limits<float>::quiet_NaN());
         EXPECT_EQ(time.GetFixedDeltaTime(), 0.5f);
     }},
    {"updates closer than 0.00001 s advance by 0.00001 times the scale",
     [](TimeRig& rig) {
         for (float scale : {1.0f, 2.0f})
         {
             rig.time->SetTimeScale(scale);
             rig.Prime();
             const double before = rig.time->GetFrameTime();
             rig.Frame(0.000004);
             EXPECT_EQ(rig.time->GetFrameTime(), before + static_cast<double>(scale * 0.00001f)) << scale;
             rig.time->ResetTime(true);
         }
     }},
    {"after a level load the next update keeps the time, the one after adds 0.02 times the scale",
     [](TimeRig& rig) {
         for (float scale : {1.0f, 0.5f})
         {
             rig.time->SetTimeScale(scale);
             rig.Prime();
             rig.Frame(0.1);
             const double loaded = rig.time->GetFrameTime();
             rig.time->SyncToLevelLoad();
             EXPECT_EQ(rig.time->GetTimeSinceLevelLoad(), 0.0);
             rig.Frame(3.0); // the load took long
             EXPECT_EQ(rig.time->GetFrameTime(), loaded) << scale;
             rig.Frame(0.5);
             EXPECT_EQ(rig.time->GetFrameTime(), loaded + static_cast<double>(scale * 0.02f)) << scale;
             rig.time->ResetTime(true);
         }
     }},
    {"a pause change makes the next advancing update take the nominal step",
     [](TimeRig& rig) {
         rig.Prime();
         rig.Frame(0.1);
         const double before = rig.time->GetFrameTime();
         rig.time->NotifyPauseChanged(true);
         rig.Frame(0.25);
         EXPECT_EQ(rig.time->GetFrameTime(), before + static_cast<double>(0.02f));
         rig.Frame(0.25);
         EXPECT_NEAR(rig.time->GetFrameTime() - before, 0.02 + 0.25, 1e-6);
     }},
    {"after a reset the first fixed step runs at once at 0, the next waits for 0.02",
     [](TimeRig& rig) {
         TimeManager& time = *rig.time;
         time.SetTimeScale(0.5f);
         time.Update(); // kept time
         EXPECT_TRUE(time.StepFixedTime());
         EXPECT_EQ(time.GetFixedTime(), 0.0);
         EXPECT_EQ(time.GetCurTime(), 0.0);
         EXPECT_TRUE(time.IsUsingFixedTimeStep());
         EXPECT_FALSE(time.StepFixedTime());
         EXPECT_FALSE(time.IsUsingFixedTimeStep());
         time.Update(); // nominal step: 0.01
         EXPECT_FALSE(time.StepFixedTime());
         rig.Advance(0.015);
         time.Update(); // 0.0175
         EXPECT_FALSE(time.StepFixedTime());
         rig.Advance(0.01);
         time.Update(); // 0.0225
         EXPECT_TRUE(time.StepFixedTime());
         EXPECT_EQ(time.GetCurTime(), static_cast<double>(0.02f));
         EXPECT_FALSE(time.StepFixedTime());
         EXPECT_EQ(time.GetCurTime(), time.GetFrameTime());
     }},
};

TEST(TimeManager, EdgeCasesOnTheVirtualClock)
{
    for (const EdgeCase& c : kEdgeCases)
    {
        SCOPED_TRACE(c.title);
        TimeRig rig;
        c.check(rig);
    }
}

TEST(TimeManager, FixedStepsOverUnevenFrames)
{
    TimeRig rig;
    rig.time->SetFixedDeltaTime(0.125f);
    rig.Prime(); // frame time = clock + 0.02; fixed steps at 0, 0.125, 0.25, ...
    // Frame lengths in 1/64 s. With t the clock after the frame, the fixed steps so far are
    // floor((t + 0.02) / 0.125): 3 -> 0, 8 -> 1, 16 -> 2, 17 -> 2, 17 -> 2, 33 -> 4, 35 -> 4,
    // 48 -> 6, 55 -> 7, 64 -> 8, 80 -> 10, 91 -> 11 (a zero-length frame adds only 0.00001).
    const int lengths[] = {3, 5, 8, 1, 0, 16, 2, 13, 7, 9, 16, 11};
    const std::vector<int> expected = {0, 1, 1, 0, 0, 2, 0, 2, 1, 1, 2, 1};
    std::vector<int> steps;
    for (int length : lengths)
        steps.push_back(rig.Frame(length / 64.0));
    EXPECT_EQ(steps, expected);
}

TEST(TimeManager, MonotonicSecondsStartAtZeroAndFollowTheClock)
{
    plat::Clock clock(plat::Clock::Kind::Virtual);
    clock.advanceTo(plat::Clock::secondsToTicks(5.0));
    SetMonotonicClock(&clock);
    EXPECT_EQ(GetMonotonicSeconds(), 0.0);
    clock.advanceBy(plat::Clock::secondsToTicks(1.0 / 60.0));
    EXPECT_EQ(GetMonotonicSeconds(), 1.0 / 60.0);
    SetMonotonicClock(nullptr);
    EXPECT_EQ(GetMonotonicSeconds(), 0.0); // a new clock, a new base
}

TEST(TimeManager, RealtimeReadsTheClockLive)
{
    TimeRig rig;
    rig.Prime();
    rig.Advance(1.5);
    EXPECT_EQ(rig.time->GetRealtime(), 1.5);
    EXPECT_EQ(rig.time->GetUnscaledTime(), 0.0); // cached at the last update
}

// ---- Stored form -------------------------------------------------------------------------------

TimeManager* NewTimeManager()
{
    return static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Reads the file's one object into a fresh manager, then runs what loading runs after the read.
TimeManager* ReadBack(const dynamic_array<uint8_t>& bytes, int64_t pathID)
{
    MemoryCacheReader reader(bytes.data(), bytes.size());
    SerializedFile* file = SerializedFile::Create();
    EXPECT_EQ(file->Open(reader, nullptr, 0, 0, -1), 0);
    TimeManager* copy = NewTimeManager();
    bool withTree = false;
    EXPECT_TRUE(ReadSerializedObject(*file, pathID, 1, true, nullptr, &withTree, *copy));
    file->Release();
    copy->CheckConsistency();
    copy->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    return copy;
}

uint32_t Swapped(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return __builtin_bswap32(bits);
}

// A file holding the four settings as given (no checks on the way in).
TimeManager* ReadSettings(float fixed, float maximum, float scale, float particle, bool bigEndian)
{
    SerializedFileWriter::Settings settings;
    settings.bigEndian = bigEndian;
    SerializedFileWriter writer(settings);
    uint32_t words[4];
    const float values[4] = {fixed, maximum, scale, particle};
    for (int i = 0; i < 4; ++i)
    {
        if (bigEndian)
            words[i] = Swapped(values[i]);
        else
            std::memcpy(&words[i], &values[i], 4);
    }
    const int64_t pathID = writer.AddRawObject(0, 5, words, sizeof(words));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
    return ReadBack(bytes, pathID);
}

TEST(TimeManager, SettingsRoundTripInEveryStoredForm)
{
    TimeManager* source = NewTimeManager();
    source->SetFixedDeltaTime(0.05f);
    source->SetMaximumDeltaTime(0.5f);
    source->SetTimeScale(2.0f);
    source->SetMaximumParticleDeltaTime(0.07f);
    for (bool typeTrees : {false, true})
    {
        SerializedFileWriter::Settings settings;
        settings.typeTrees = typeTrees;
        SerializedFileWriter writer(settings);
        const int64_t pathID = writer.AddObject(*source);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(bytes));
        TimeManager* copy = ReadBack(bytes, pathID);
        EXPECT_EQ(copy->GetFixedDeltaTime(), 0.05f) << typeTrees;
        EXPECT_EQ(copy->GetMaximumDeltaTime(), 0.5f) << typeTrees;
        EXPECT_EQ(copy->GetTimeScale(), 2.0f) << typeTrees;
        EXPECT_EQ(copy->GetMaximumParticleDeltaTime(), 0.07f) << typeTrees;
        EXPECT_EQ(copy->GetActiveTime().deltaTime, copy->GetActiveTime().deltaTime);
        Object::Destroy(copy);
    }
    // Swapped byte order, from bytes laid out by hand in the stored field order.
    TimeManager* swapped = ReadSettings(0.05f, 0.5f, 2.0f, 0.07f, true);
    EXPECT_EQ(swapped->GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(swapped->GetMaximumDeltaTime(), 0.5f);
    EXPECT_EQ(swapped->GetTimeScale(), 2.0f);
    EXPECT_EQ(swapped->GetMaximumParticleDeltaTime(), 0.07f);
    Object::Destroy(swapped);
    Object::Destroy(source);
}

TEST(TimeManager, DefaultsAndConsistency)
{
    TimeManager* time = NewTimeManager();
    time->SetFixedDeltaTime(1.0f);
    time->SetTimeScale(3.0f);
    time->ResetToDefaults();
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetTimeScale(), 1.0f);
    EXPECT_EQ(time->GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_EQ(time->GetMaximumParticleDeltaTime(), 0.03f);
    Object::Destroy(time);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* title;
        float in[4]; // fixed, maximum, scale, particle as stored
        float out[4];
    };
    const Case cases[] = {
        {"maximums below the fixed delta are raised to it", {0.1f, 0.05f, 1.0f, 0.02f}, {0.1f, 0.1f, 1.0f, 0.1f}},
        {"fixed delta clamped", {20.0f, 0.5f, 1.0f, 0.03f}, {10.0f, 10.0f, 1.0f, 10.0f}},
        {"tiny fixed delta", {0.0f, 0.5f, 1.0f, 0.03f}, {0.0001f, 0.5f, 1.0f, 0.03f}},
        {"NaN and infinite timesteps go back to the defaults",
         {nan, inf, 1.0f, nan},
         {0.02f, 0.33333334f, 1.0f, 0.03f}},
        {"negative timesteps go back to the defaults", {-1.0f, -1.0f, 1.0f, -1.0f}, {0.02f, 0.33333334f, 1.0f, 0.03f}},
        {"a NaN scale becomes 1", {0.02f, 0.33333334f, nan, 0.03f}, {0.02f, 0.33333334f, 1.0f, 0.03f}},
        {"a scale out of range becomes 1", {0.02f, 0.33333334f, 100.5f, 0.03f}, {0.02f, 0.33333334f, 1.0f, 0.03f}},
        {"a negative scale becomes 1", {0.02f, 0.33333334f, -2.0f, 0.03f}, {0.02f, 0.33333334f, 1.0f, 0.03f}},
    };
    for (const Case& c : cases)
    {
        TimeManager* read = ReadSettings(c.in[0], c.in[1], c.in[2], c.in[3], false);
        EXPECT_EQ(read->GetFixedDeltaTime(), c.out[0]) << c.title;
        EXPECT_EQ(read->GetMaximumDeltaTime(), c.out[1]) << c.title;
        EXPECT_EQ(read->GetTimeScale(), c.out[2]) << c.title;
        EXPECT_EQ(read->GetMaximumParticleDeltaTime(), c.out[3]) << c.title;
        EXPECT_EQ(read->GetActiveTime().inverseDeltaTime, read->GetActiveTime().inverseDeltaTime) << c.title;
        Object::Destroy(read);
    }
}

TEST(TimeManager, AFileWithANaNScaleRunsBoundedFrames)
{
    TimeManager* read = ReadSettings(0.02f, 0.33333334f, std::numeric_limits<float>::quiet_NaN(), 0.03f, false);
    plat::Clock clock(plat::Clock::Kind::Virtual);
    SetMonotonicClock(&clock);
    read->ResetTime(true);
    read->Update();
    read->Update();
    while (read->StepFixedTime()) // the step a reset grants at once
    {
    }
    for (int frame = 0; frame < 5; ++frame)
    {
        clock.advanceBy(plat::Clock::secondsToTicks(2.0));
        read->Update();
        int steps = 0;
        while (read->StepFixedTime() && steps < 1000)
            ++steps;
        EXPECT_GE(steps, 16);
        EXPECT_LE(steps, 17);
    }
    SetMonotonicClock(nullptr);
    Object::Destroy(read);
}
} // namespace

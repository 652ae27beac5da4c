// Script filters over a running audio manager, with a script side the test stands in for (the
// hooks table Runtime/Bindings fills in the engine): blocks handed to the filter-read call on the
// mixer thread and copied back, a disabled owner's bypass, a throwing call's block left as it
// came, the array sized anew after a DSP buffer change and reused while blocks are steady, the
// thread attachment, and a filter destroyed while its block runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/ScriptAudioBuffers.h"
#include "Runtime/Audio/Tests/LockstepAudioWorld.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/WavCheck/WavCheck.h"

namespace
{
constexpr int kRate = 22050;

// The script side: arrays are plain vectors, the filter-read call adds a 440 Hz sine to every
// channel (as Game.ToneFilter does), or throws (answers false after scribbling on the array).
struct FakeScripts
{
    std::mutex lock;
    std::map<uint32_t, std::vector<float>> arrays;
    uint32_t nextPin = 1;
    std::atomic<int> calls{0};
    std::atomic<int> throwsLeft{0};
    std::atomic<int> attaches{0};
    std::atomic<int> detaches{0};
    std::atomic<uint32_t> lastLength{0};
    std::atomic<bool> inside{false};
    std::atomic<int> holdMilliseconds{0};
    double phase = 0;
};
FakeScripts* s_Scripts = nullptr;

AudioScriptingHooks FakeHooks()
{
    AudioScriptingHooks hooks;
    hooks.newFloatArray = [](uint32_t length, float** data) -> uint32_t {
        std::lock_guard<std::mutex> guard(s_Scripts->lock);
        const uint32_t pin = s_Scripts->nextPin++;
        std::vector<float>& array = s_Scripts->arrays[pin];
        array.assign(length, 0.0f);
        *data = array.data();
        return pin;
    };
    hooks.freeFloatArray = [](uint32_t pin) {
        std::lock_guard<std::mutex> guard(s_Scripts->lock);
        s_Scripts->arrays.erase(pin);
    };
    hooks.currentDomain = []() -> void* { return s_Scripts; };
    hooks.attachThread = [](void* domain) {
        EXPECT_EQ(domain, s_Scripts);
        ++s_Scripts->attaches;
        return true;
    };
    hooks.detachThread = [] { ++s_Scripts->detaches; };
    hooks.hasFilterRead = [](Behaviour*) { return true; };
    hooks.callFilterRead = [](Behaviour*, uint32_t pin, int32_t channels) {
        FakeScripts& scripts = *s_Scripts;
        scripts.inside = true;
        ++scripts.calls;
        if (scripts.holdMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(scripts.holdMilliseconds.load()));
        std::vector<float>* array = nullptr;
        {
            std::lock_guard<std::mutex> guard(scripts.lock);
            array = &scripts.arrays.at(pin);
        }
        scripts.lastLength = static_cast<uint32_t>(array->size());
        if (scripts.throwsLeft > 0)
        {
            --scripts.throwsLeft;
            std::fill(array->begin(), array->end(), 0.9f);
            scripts.inside = false;
            return false;
        }
        for (size_t frame = 0; frame < array->size() / channels; ++frame)
        {
            const float v = 0.25f * static_cast<float>(std::sin(scripts.phase));
            scripts.phase += 2 * M_PI * 440.0 / kRate;
            for (int c = 0; c < channels; ++c)
                (*array)[frame * channels + c] += v;
        }
        scripts.inside = false;
        return true;
    };
    return hooks;
}

// The fake script side installed first, then the running manager; the filter's owner is any
// behaviour (only its enabled switch is read by the audio side).
class ScriptsInstalled
{
public:
    ScriptsInstalled()
    {
        s_Scripts = &scripts;
        hooks = FakeHooks();
        SetAudioScriptingHooks(&hooks);
    }
    ~ScriptsInstalled()
    {
        SetAudioScriptingHooks(nullptr);
        s_Scripts = nullptr;
    }
    FakeScripts scripts;
    AudioScriptingHooks hooks;
};

class FilterScriptsWorld : public ScriptsInstalled, public LockstepAudioWorld
{
public:
    explicit FilterScriptsWorld(const std::string& wav, int32_t dspBufferSize = 1024)
        : LockstepAudioWorld(wav, dspBufferSize), owner(NewObject<AudioDistortionFilter>())
    {
    }
    ~FilterScriptsWorld() { Close(); }
    void Close()
    {
        LockstepAudioWorld::Close();
        if (owner != nullptr)
            DestroyObjectChecked(owner, true);
        owner = nullptr;
    }
    Behaviour* owner;
};
} // namespace

TEST(AudioCustomFilter, BlocksRunThroughTheScriptOnTheMixerThread)
{
    const std::string wav = AudioTestPath("audiocustomfilter_blocks.wav");
    IAudio* audio = GetAudioModuleInterface();
    ASSERT_NE(audio, nullptr);
    uint32_t arraysAfterFirstBlock = 0;
    {
        FilterScriptsWorld world(wav);
        ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
        LogRecorder log;
        world.owner->SetEnabled(true);
        // The object has no game object, so the module refuses it; the test makes it directly.
        EXPECT_EQ(audio->CreateAudioCustomFilter(world.owner), nullptr);
        AudioCustomFilter* filter = new AudioCustomFilter(world.owner);
        audiokit::DSP* unit = static_cast<audiokit::DSP*>(audio->GetOrCreateCustomFilterDSP(filter));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(audio->GetCustomFilterDSP(filter), unit);
        bool bypass = false;
        unit->getBypass(&bypass);
        EXPECT_TRUE(bypass) << "a new unit waits for its behaviour's enable";
        ASSERT_EQ(world.manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(unit, nullptr), audiokit::kOK);

        struct Phase
        {
            const char* what;
            bool enabled;
            double seconds;
        };
        // 0-0.5 s processed; 0.5-1 s the behaviour disabled (bypassed); 1-1.5 s enabled again.
        const Phase phases[] = {{"enabled", true, 0.5}, {"disabled", false, 0.5}, {"enabled again", true, 0.5}};
        for (const Phase& phase : phases)
        {
            world.owner->SetEnabled(phase.enabled);
            audio->SetDSPBypass(unit, !phase.enabled);
            const int before = world.scripts.calls;
            world.Run(phase.seconds);
            if (phase.enabled)
                EXPECT_GT(world.scripts.calls, before) << phase.what;
            else
                EXPECT_EQ(world.scripts.calls, before) << phase.what;
            if (arraysAfterFirstBlock == 0)
                arraysAfterFirstBlock = world.manager->GetScriptAudioBuffers().GetArraysMade();
        }
        EXPECT_EQ(world.scripts.lastLength, 1024u * 2);
        // Steady blocks reuse the array: none was made after the first block.
        EXPECT_EQ(world.manager->GetScriptAudioBuffers().GetArraysMade(), arraysAfterFirstBlock);
        EXPECT_GT(world.scripts.attaches, 0);
        EXPECT_EQ(world.scripts.attaches, world.scripts.detaches);

        // 1.5-2 s: one throwing call, its block passes unchanged (silence), the next is processed.
        world.scripts.throwsLeft = 1;
        world.Run(0.5);
        EXPECT_EQ(world.scripts.throwsLeft, 0);
        audio->DestroyAudioCustomFilter(filter);
        audio->DestroyAudioCustomFilter(nullptr);
        world.Close();
        EXPECT_EQ(log.lines.size(), 0u) << log.Messages()[0];
    }
    wavcheck::Audio mix;
    std::string why;
    ASSERT_EQ(wavcheck::ReadWav(wav, mix, why), wavcheck::ReadStatus::Ok) << why;
    EXPECT_NEAR(wavcheck::DominantFrequency(mix, -1, 0.1, 0.3), 440, 10);
    EXPECT_GT(wavcheck::RmsDb(mix, -1, 0.1, 0.3), -20);
    EXPECT_LT(wavcheck::RmsDb(mix, -1, 0.6, 0.3), -80) << "the disabled behaviour's blocks are untouched";
    EXPECT_NEAR(wavcheck::DominantFrequency(mix, -1, 1.1, 0.3), 440, 10);
    // The thrown block holds neither the script's scribble nor a tone: the mix stays below it.
    EXPECT_EQ(wavcheck::FirstFrameAbove(mix, 0.8f), -1);
    EXPECT_GT(wavcheck::RmsDb(mix, -1, 1.7, 0.25), -20);
}

TEST(AudioCustomFilter, ANewDSPBufferSizeGivesTheFirstBlockANewArray)
{
    const std::string wav = AudioTestPath("audiocustomfilter_resize.wav");
    FilterScriptsWorld world(wav, 1024);
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    world.owner->SetEnabled(true);
    AudioCustomFilter filter(world.owner);
    ASSERT_NE(filter.GetDSP(), nullptr);
    filter.GetDSP()->setBypass(false);
    world.manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(filter.GetDSP(), nullptr);
    world.Run(0.2);
    EXPECT_EQ(world.scripts.lastLength, 2048u);

    // The reset releases the unit and keeps its bypass state for the unit made next.
    world.settings.dspBufferSize = 512;
    world.manager->SetSettings(world.settings);
    world.manager->AwakeAfterLoad(kAwakeFromLoadDefault);
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(filter.GetExistingDSP(), nullptr);
    audiokit::DSP* unit = filter.GetDSP();
    ASSERT_NE(unit, nullptr);
    bool bypass = true;
    unit->getBypass(&bypass);
    EXPECT_FALSE(bypass) << "the saved state came back";
    world.manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(unit, nullptr);
    const int before = world.scripts.calls;
    world.Run(0.2);
    EXPECT_GT(world.scripts.calls, before);
    EXPECT_EQ(world.scripts.lastLength, 1024u);
    EXPECT_EQ(world.manager->GetScriptAudioBuffers().GetCachedArray().length, 1024u);
}

TEST(AudioCustomFilter, DestroyingTheFilterWhileItsBlockRunsWaitsForTheBlock)
{
    const std::string wav = AudioTestPath("audiocustomfilter_destroy.wav");
    FilterScriptsWorld world(wav);
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    IAudio* audio = GetAudioModuleInterface();
    world.owner->SetEnabled(true);
    AudioCustomFilter* filter = new AudioCustomFilter(world.owner);
    audiokit::DSP* unit = filter->GetDSP();
    unit->setBypass(false);
    world.manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(unit, nullptr);
    world.scripts.holdMilliseconds = 30;
    // The frames run on a helper thread so the block can be running while this thread destroys.
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        while (!stop)
            world.Frame(1.0 / 60, false);
    });
    for (int i = 0; i < 2000 && !world.scripts.inside; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(world.scripts.inside);
    audio->DestroyAudioCustomFilter(filter);
    EXPECT_FALSE(world.scripts.inside) << "the release waited for the running block";
    const int calls = world.scripts.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    frames.join();
    EXPECT_EQ(world.scripts.calls, calls) << "no block reached the destroyed filter";
}

TEST(ScriptAudioBuffers, ASceneUnloadGivesAFreshArrayOfTheKitsBlockSize)
{
    FilterScriptsWorld world(AudioTestPath("scriptaudiobuffers_unload.wav"), 512);
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    ScriptAudioBuffers& buffers = world.manager->GetScriptAudioBuffers();
    const uint32_t made = buffers.GetArraysMade();
    const uint32_t pin = buffers.GetCachedArray().pin;
    // 512 frames of the kit's widest side: up to 8 input channels.
    EXPECT_EQ(buffers.GetCachedArray().length, 512u * 8);
    GetGlobalCallbacks().didUnloadScene.Invoke();
    EXPECT_EQ(buffers.GetArraysMade(), made + 1);
    EXPECT_NE(buffers.GetCachedArray().pin, pin) << "a new array for the current script domain";
    EXPECT_EQ(world.scripts.arrays.count(pin), 0u) << "the old one was let go";
    // A block of another size seeds the new array with what the old one held.
    std::lock_guard<std::recursive_mutex> guard(buffers.GetFilterMutex());
    buffers.GetCachedArray().data[0] = 0.5f;
    const ScriptAudioBuffers::Array resized = buffers.GetFilterReadArray(16);
    EXPECT_EQ(resized.length, 16u);
    EXPECT_FLOAT_EQ(resized.data[0], 0.5f);
    EXPECT_EQ(buffers.GetFilterReadArray(16).pin, resized.pin) << "the same size again reuses it";
}

// The audio manager: its stored settings, their clamps and old layouts, the kit's start-up on each
// output kind, the group tree and the master DSP, the DSP clock across a pause in lockstep, device
// changes and the configuration-change guard, and the module interface over it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

void RegisterAudioTestClasses(); // AudioBehaviourTests.cpp

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.classRegistrations = {&RegisterAudioTestClasses};
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

constexpr int64_t kTicksPerSecond = 705600000;

// The kit's output for one test, paced by a clock the test advances; put back to null after it.
class KitOutput
{
public:
    explicit KitOutput(audiokit::OutputKind kind, const std::string& wav = std::string())
    {
        audiokit::OutputConfig config;
        config.kind = kind;
        config.wavPath = wav.empty() ? std::string() : testing::TempDir() + "audiomanager_" + wav;
        config.pacing = audiokit::Pacing::Lockstep;
        config.clockTicks = [this] { return m_Ticks.load(); };
        config.ticksPerSecond = kTicksPerSecond;
        audiokit::SetOutputConfig(config);
    }
    ~KitOutput() { audiokit::SetOutputConfig(audiokit::OutputConfig()); }
    void Advance(double seconds) { m_Ticks += static_cast<int64_t>(std::llround(seconds * kTicksPerSecond)); }

private:
    std::atomic<int64_t> m_Ticks{0};
};

// A manager in the table's audio slot for the test's lifetime, started from the given settings.
class ManagerScope
{
public:
    explicit ManagerScope(const AudioManager::Settings& settings, bool start = true)
        : manager(NewObject<AudioManager>())
    {
        manager->ResetToDefaults();
        manager->SetSettings(settings);
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        if (start)
            manager->AwakeAfterLoad(kAwakeFromLoadDefault);
    }
    ~ManagerScope()
    {
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroyObjectChecked(manager, true);
    }
    AudioManager* manager;
};

std::vector<uint8_t> DefaultSettingsBytes()
{
    StoredBytes g(false);
    g.F32(1).F32(1).F32(1);   // volume, roll-off scale, Doppler factor
    g.I32(2).I32(0).I32(0);   // speaker mode, sample rate, DSP buffer size
    g.I32(512).I32(32);       // virtual and real voices
    g.Str("").Align();        // spatializer plug-in
    g.Bool(false).Bool(true); // disable audio, virtualize effects
    g.Align();
    return g.bytes;
}

std::string GroupName(audiokit::ChannelGroup* group)
{
    char name[64] = {};
    if (group == nullptr || group->getName(name, sizeof name) != audiokit::kOK)
        return "<none>";
    return name;
}

std::string ParentName(audiokit::ChannelGroup* group)
{
    audiokit::ChannelGroup* parent = nullptr;
    if (group == nullptr || group->getParentGroup(&parent) != audiokit::kOK)
        return "<none>";
    return GroupName(parent);
}
} // namespace

TEST(AudioManager, StoredBytesOfTheDefaultsReadBack)
{
    ManagerScope scope(AudioManager::Settings(), false);
    EXPECT_EQ(FirstDifference(WriteBytes(*scope.manager), DefaultSettingsBytes()), -1);

    StoredBytes g(false);
    g.F32(0.5f).F32(2).F32(3).I32(5).I32(22050).I32(512).I32(100).I32(8).Str("Spatial").Align();
    g.Bool(true).Bool(false).Align();
    ManagerScope read(AudioManager::Settings(), false);
    ASSERT_TRUE(ReadBytes(*read.manager, g.bytes, false));
    const AudioManager::Settings s = read.manager->GetSettings();
    EXPECT_FLOAT_EQ(s.volume, 0.5f);
    EXPECT_FLOAT_EQ(s.rolloffScale, 2);
    EXPECT_FLOAT_EQ(s.dopplerFactor, 3);
    EXPECT_EQ(s.speakerMode, 5);
    EXPECT_EQ(s.sampleRate, 22050);
    EXPECT_EQ(s.dspBufferSize, 512);
    EXPECT_EQ(s.virtualVoiceCount, 100);
    EXPECT_EQ(s.realVoiceCount, 8);
    EXPECT_EQ(s.spatializerPlugin, "Spatial");
    EXPECT_TRUE(s.disableAudio);
    EXPECT_FALSE(s.virtualizeEffects);
    EXPECT_TRUE(read.manager->HasSpatializerPluginName());
}

TEST(AudioManager, ConsistencyCheckClampsEverySetting)
{
    struct Case
    {
        const char* what;
        void (*set)(AudioManager::Settings&);
        void (*check)(const AudioManager::Settings&);
    };
    const Case cases[] = {
        {"volume above one", [](AudioManager::Settings& s) { s.volume = 1.5f; },
         [](const AudioManager::Settings& s) { EXPECT_FLOAT_EQ(s.volume, 1); }},
        {"volume below zero", [](AudioManager::Settings& s) { s.volume = -1; },
         [](const AudioManager::Settings& s) { EXPECT_FLOAT_EQ(s.volume, 0); }},
        {"volume NaN", [](AudioManager::Settings& s) { s.volume = std::nanf(""); },
         [](const AudioManager::Settings& s) { EXPECT_FLOAT_EQ(s.volume, 0); }},
        {"roll-off and Doppler above ten", [](AudioManager::Settings& s) { s.rolloffScale = s.dopplerFactor = 11; },
         [](const AudioManager::Settings& s) {
             EXPECT_FLOAT_EQ(s.rolloffScale, 10);
             EXPECT_FLOAT_EQ(s.dopplerFactor, 10);
         }},
        {"speaker mode 0 and 8", [](AudioManager::Settings& s) { s.speakerMode = 0; },
         [](const AudioManager::Settings& s) { EXPECT_EQ(s.speakerMode, 1); }},
        {"speaker mode 8", [](AudioManager::Settings& s) { s.speakerMode = 8; },
         [](const AudioManager::Settings& s) { EXPECT_EQ(s.speakerMode, 7); }},
        {"rate and buffer out of range",
         [](AudioManager::Settings& s) {
             s.sampleRate = 200000;
             s.dspBufferSize = -4;
         },
         [](const AudioManager::Settings& s) {
             EXPECT_EQ(s.sampleRate, 96000);
             EXPECT_EQ(s.dspBufferSize, 0);
         }},
        {"voices out of range",
         [](AudioManager::Settings& s) {
             s.virtualVoiceCount = 0;
             s.realVoiceCount = 1000;
         },
         [](const AudioManager::Settings& s) {
             EXPECT_EQ(s.virtualVoiceCount, 1);
             EXPECT_EQ(s.realVoiceCount, 255);
         }},
        {"voices above and below",
         [](AudioManager::Settings& s) {
             s.virtualVoiceCount = 5000;
             s.realVoiceCount = -3;
         },
         [](const AudioManager::Settings& s) {
             EXPECT_EQ(s.virtualVoiceCount, 4095);
             EXPECT_EQ(s.realVoiceCount, 1);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioManager::Settings settings;
        c.set(settings);
        ManagerScope scope(settings, false);
        scope.manager->CheckConsistency();
        c.check(scope.manager->GetSettings());
    }
}

TEST(AudioManager, FieldsAbsentFromAnOldTypeTreeKeepTheirValues)
{
    ManagerScope source(AudioManager::Settings(), false);
    TypeTree tree = TreeOf(*source.manager);
    // Renamed in the stored tree: the read finds no stored value for these fields.
    for (const char* field : {"m_SampleRate", "m_DisableAudio", "Doppler Factor"})
    {
        const TypeTreeIterator node = tree.Root().FindByPath(field);
        ASSERT_FALSE(node.IsNull()) << field;
        tree.SetName(node, (std::string(field) + "_Old").c_str());
    }
    StoredBytes g(false);
    g.F32(0.25f).F32(4).F32(9).I32(3).I32(11025).I32(256).I32(64).I32(16).Str("").Align();
    g.Bool(true).Bool(false).Align();

    AudioManager::Settings kept;
    kept.sampleRate = 48000;
    kept.dopplerFactor = 0.5f;
    ManagerScope read(kept, false);
    ASSERT_TRUE(ReadThroughTree(*read.manager, tree, g.bytes));
    const AudioManager::Settings s = read.manager->GetSettings();
    EXPECT_FLOAT_EQ(s.volume, 0.25f);
    EXPECT_FLOAT_EQ(s.rolloffScale, 4);
    EXPECT_FLOAT_EQ(s.dopplerFactor, 0.5f);
    EXPECT_EQ(s.speakerMode, 3);
    EXPECT_EQ(s.sampleRate, 48000);
    EXPECT_EQ(s.dspBufferSize, 256);
    EXPECT_FALSE(s.disableAudio);
    EXPECT_FALSE(s.virtualizeEffects);
}

TEST(AudioManager, DisabledAudioMakesNoSystemAndEveryOperationIsInert)
{
    KitOutput output(audiokit::OutputKind::Null);
    AudioManager::Settings settings;
    settings.disableAudio = true;
    LogRecorder log;
    ManagerScope scope(settings);
    AudioManager& manager = *scope.manager;
    EXPECT_EQ(manager.GetFMODSystem(), nullptr);
    EXPECT_EQ(manager.GetChannelGroup_FX_UseVolume(), nullptr);
    EXPECT_EQ(manager.GetDSPTime(), 0.0);
    EXPECT_EQ(manager.GetCurrentDSPClock(), 0u);
    manager.SetPlayerPause(true);
    manager.Update();
    manager.SetPlayerPause(false);
    EXPECT_EQ(manager.GetPausedDSPTotal(), 0u);

    IAudio* audio = GetAudioModuleInterface();
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->IsAudioDisabled());
    EXPECT_FALSE(audio->SetOutputDevice(nullptr));
    EXPECT_EQ(audio->GetNumOutputDrivers(), 0);
    audio->DestroyAudioCustomFilter(nullptr);
    EXPECT_EQ(log.lines.size(), 0u) << log.Messages()[0];
}

TEST(AudioManager, StartsOnEachOutputWithItsGroupTreeAndMasterDSP)
{
    struct Case
    {
        const char* what;
        audiokit::OutputKind kind;
        audiokit::OutputType expectedOutput;
        int drivers;
    };
    const Case cases[] = {
        {"no driver: the no-sound output", audiokit::OutputKind::Null, audiokit::kOutputNoSound, 0},
        // With a driver the configured device stays: nothing selects another output.
        {"the WAV driver", audiokit::OutputKind::Wav, audiokit::kOutputAutoDetect, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KitOutput output(c.kind, "groups.wav");
        LogRecorder log;
        AudioManager::Settings settings;
        settings.sampleRate = 22050;
        settings.volume = 0.5f;
        ManagerScope scope(settings);
        AudioManager& manager = *scope.manager;
        ASSERT_NE(manager.GetFMODSystem(), nullptr);
        EXPECT_EQ(log.lines.size(), 0u);
        audiokit::OutputType type = audiokit::kOutputUnknown;
        manager.GetFMODSystem()->getOutput(&type);
        EXPECT_EQ(type, c.expectedOutput);
        EXPECT_EQ(manager.GetNumOutputDrivers(), c.drivers);
        EXPECT_FALSE(GetAudioModuleInterface()->IsAudioDisabled());

        EXPECT_EQ(GroupName(manager.GetChannelGroup_FX_IgnoreVolume()), "FX_IgnoreVol");
        EXPECT_EQ(GroupName(manager.GetChannelGroup_FX_UseVolume()), "FX_UseVol");
        EXPECT_EQ(GroupName(manager.GetChannelGroup_NoFX_IgnoreVolume()), "NoFX_IgnoreVol");
        EXPECT_EQ(GroupName(manager.GetChannelGroup_NoFX_UseVolume()), "NoFX_UseVol");
        const std::string master = GroupName(manager.GetChannelGroup_FMODMaster());
        EXPECT_EQ(ParentName(manager.GetChannelGroup_FX_IgnoreVolume()), master);
        EXPECT_EQ(ParentName(manager.GetChannelGroup_FX_UseVolume()), "FX_IgnoreVol");
        EXPECT_EQ(ParentName(manager.GetChannelGroup_NoFX_IgnoreVolume()), master);
        EXPECT_EQ(ParentName(manager.GetChannelGroup_NoFX_UseVolume()), "NoFX_IgnoreVol");
        float volume = 0;
        manager.GetChannelGroup_FX_UseVolume()->getVolume(&volume);
        EXPECT_FLOAT_EQ(volume, 0.5f);
        manager.GetChannelGroup_NoFX_UseVolume()->getVolume(&volume);
        EXPECT_FLOAT_EQ(volume, 0.5f);
        manager.GetChannelGroup_FX_IgnoreVolume()->getVolume(&volume);
        EXPECT_FLOAT_EQ(volume, 1.0f);

        audiokit::DSP* head = nullptr;
        ASSERT_EQ(manager.GetChannelGroup_FMODMaster()->getDSPHead(&head), audiokit::kOK);
        char name[32] = {};
        head->getInfo(name, nullptr, nullptr, nullptr, nullptr);
        EXPECT_STREQ(name, "MasterDSP");
        EXPECT_EQ(head, manager.GetMasterDSP());
        int rate = 0;
        manager.GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(rate, 22050);
        EXPECT_EQ(GetDSPClockContext().sampleRate, 22050);
    }
}

// A window's output with no device to play on: the game goes on silent on the no-sound output,
// and the log says so in one line, not again when the output restarts. A chosen null output
// (headless) stays quiet: the table above shows it logs nothing.
TEST(AudioManager, AMissingDeviceIsLoggedOnceAndTheGameGoesOnSilent)
{
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string kept = before != nullptr ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1); // SDL's audio cannot start: no device at all
    {
        KitOutput output(audiokit::OutputKind::Sdl);
        LogRecorder log;
        ManagerScope scope{AudioManager::Settings()};
        AudioManager& manager = *scope.manager;
        ASSERT_NE(manager.GetFMODSystem(), nullptr);
        audiokit::OutputType type = audiokit::kOutputUnknown;
        manager.GetFMODSystem()->getOutput(&type);
        EXPECT_EQ(type, audiokit::kOutputNoSound);
        AudioManager::Settings settings = manager.GetSettings();
        settings.sampleRate = 32000; // restarts the output
        manager.SetSettings(settings);
        manager.AwakeAfterLoad(kAwakeFromLoadDefault);
        EXPECT_EQ(manager.GetAppliedConfiguration().sampleRate, 32000);
        EXPECT_EQ(log.Count(kLogTypeWarning, "No audio output device was found: the game plays without sound."), 1u);
        EXPECT_EQ(log.lines.size(), 1u) << (log.lines.empty() ? "" : log.Messages().back());
    }
    if (before != nullptr)
        setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioManager, EachFailingStartStepLogsItsTextAndLeavesAudioOff)
{
    struct Case
    {
        const char* call;
        audiokit::Result result;
        int times; // failures answered, below 0 every call
        audiokit::OutputKind kind;
        const char* logged; // the line the failure leaves
        LogType type;
        bool audioOn;       // a running system afterwards
        bool disablesAudio; // "m_DisableAudio" set by the failure
    };
    using audiokit::OutputKind;
    const char* const kInit = "FMOD failed to initialize ... ";
    const char* const kCaps = "FMOD failed to get driver capabilities ... ";
    const char* const kGroups = "FMOD failed to setup channel groups ... ";
    const Case cases[] = {
        {"System_Create", audiokit::kErrMemory, -1, OutputKind::Wav, kInit, kLogTypeError, false, false},
        {"Debug_GetLevel", audiokit::kErrUnsupported, -1, OutputKind::Wav, "does not support debug output",
         kLogTypeError, true, false},
        {"System::setStreamBufferSize", audiokit::kErrInvalidParam, -1, OutputKind::Wav, kInit, kLogTypeError, false,
         false},
        {"System::setCallback", audiokit::kErrInvalidParam, -1, OutputKind::Wav,
         "FMOD failed to setup system callbacks ... ", kLogTypeError, false, false},
        // Without a driver count the kit runs on the no-sound output.
        {"System::getNumDrivers", audiokit::kErrInternal, -1, OutputKind::Wav,
         "FMOD failed to get number of drivers ... ", kLogTypeError, true, false},
        {"System::setOutput", audiokit::kErrInternal, -1, OutputKind::Null,
         "FMOD failed to initialize nosound device ... ", kLogTypeError, false, true},
        {"System::getDriverCaps", audiokit::kErrInternal, -1, OutputKind::Wav, kCaps, kLogTypeError, true, false},
        {"System::setSpeakerMode", audiokit::kErrInvalidParam, 1, OutputKind::Wav, "Falling back to stereo.",
         kLogTypeWarning, true, false},
        {"System::setSpeakerMode", audiokit::kErrInvalidParam, -1, OutputKind::Wav,
         "FMOD failed to set speaker mode ... ", kLogTypeError, false, true},
        {"System::getDSPBufferSize", audiokit::kErrInternal, -1, OutputKind::Wav,
         "FMOD failed to get number of DSP buffers", kLogTypeError, false, true},
        {"System::setDSPBufferSize", audiokit::kErrInvalidParam, -1, OutputKind::Wav,
         "FMOD failed to set DSP Buffer size ... ", kLogTypeError, false, true},
        {"System::getSoftwareFormat", audiokit::kErrInternal, -1, OutputKind::Wav, kCaps, kLogTypeError, false, true},
        {"System::setSoftwareFormat", audiokit::kErrInternal, -1, OutputKind::Wav, kCaps, kLogTypeError, false, true},
        {"System::setSoftwareChannels", audiokit::kErrInvalidParam, -1, OutputKind::Wav,
         "FMOD failed to set software channel count ... ", kLogTypeError, false, true},
        // One failed init falls back to the no-sound output; two leave audio off.
        {"System::init", audiokit::kErrOutputInit, 1, OutputKind::Wav, "attempting to initialize the null output.",
         kLogTypeError, true, false},
        {"System::init", audiokit::kErrOutputInit, -1, OutputKind::Wav, kInit, kLogTypeError, false, true},
        {"System::getMasterChannelGroup", audiokit::kErrInternal, -1, OutputKind::Wav, kGroups, kLogTypeError, false,
         false},
        {"System::createChannelGroup", audiokit::kErrMemory, -1, OutputKind::Wav, kGroups, kLogTypeError, false, false},
        {"ChannelGroup::addGroup", audiokit::kErrInternal, -1, OutputKind::Wav, kGroups, kLogTypeError, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.call) + " x" + std::to_string(c.times));
        KitOutput output(c.kind, "failures.wav");
        audiokit::SetInjectedFailure(c.call, c.result, 0, c.times);
        LogRecorder log;
        {
            ManagerScope scope(AudioManager::Settings{});
            AudioManager& manager = *scope.manager;
            EXPECT_EQ(log.Count(c.type, c.logged), 1u) << (log.lines.empty() ? "" : log.Messages()[0]);
            EXPECT_EQ(manager.GetFMODSystem() != nullptr, c.audioOn);
            EXPECT_EQ(manager.IsAudioDisabled(), c.disablesAudio);
            if (c.audioOn)
            {
                EXPECT_NE(manager.GetChannelGroup_FX_UseVolume(), nullptr);
                EXPECT_NE(manager.GetMasterDSP(), nullptr);
            }
            else
            {
                EXPECT_EQ(manager.GetChannelGroup_FX_UseVolume(), nullptr);
                EXPECT_EQ(manager.GetSoundManager(), nullptr);
                EXPECT_EQ(manager.GetDSPTime(), 0.0);
                manager.Update();
            }
        }
        audiokit::ClearInjectedFailures();
    }
}

TEST(AudioManager, KitMemoryTypesMapOntoTheEngineLabels)
{
    const std::pair<uint32_t, MemLabelIdentifier> table[] = {
        {1, kMemFMODStream}, {2, kMemFMODStream}, {3, kMemFMOD},         {4, kMemFMODSample}, {5, kMemFMOD},
        {6, kMemFMOD},       {7, kMemFMOD},       {8, kMemFMODExtraDSP}, {0, kMemFMOD},       {9, kMemFMOD}};
    for (const auto& [type, label] : table)
        EXPECT_EQ(AudioKitMemoryLabel(type), label) << type;
    EXPECT_EQ(static_cast<int>(kMemFMOD), 30);
    EXPECT_EQ(static_cast<int>(kMemFMODStream), 31);
    EXPECT_EQ(static_cast<int>(kMemFMODSample), 32);
    EXPECT_EQ(static_cast<int>(kMemFMODExtraDSP), 33);

    // A running kit allocates through the hooks: its own count follows what it holds.
    KitOutput output(audiokit::OutputKind::Null);
    ManagerScope scope(AudioManager::Settings{});
    ASSERT_NE(scope.manager->GetFMODSystem(), nullptr);
    int current = 0, peak = 0;
    ASSERT_EQ(audiokit::Memory_GetStats(&current, &peak), audiokit::kOK);
    EXPECT_GT(current, 0);
    EXPECT_GE(peak, current);
}

TEST(AudioManager, SpeakerModeRateAndBufferAsTheKitIsGivenThem)
{
    KitOutput output(audiokit::OutputKind::Wav, "speakers.wav");
    {
        AudioManager::Settings settings;
        settings.speakerMode = 5;
        ManagerScope scope(settings);
        ASSERT_NE(scope.manager->GetFMODSystem(), nullptr);
        // The stereo driver lowers the kit's mode; the project's value stays.
        EXPECT_EQ(scope.manager->GetKitSpeakerMode(), 2);
        EXPECT_EQ(scope.manager->GetAppliedConfiguration().speakerMode, 5);
        EXPECT_EQ(scope.manager->GetSpeakerMode(), 5);
    }
    // Rate and buffer 0 keep the kit's own; a second start remembers the first default length.
    audiokit::System* probe = nullptr;
    ASSERT_EQ(audiokit::System_Create(&probe), audiokit::kOK);
    int kitRate = 0;
    unsigned kitLength = 0;
    int kitCount = 0;
    probe->getSoftwareFormat(&kitRate, nullptr, nullptr, nullptr, nullptr, nullptr);
    probe->getDSPBufferSize(&kitLength, &kitCount);
    probe->release();
    ManagerScope scope{AudioManager::Settings()};
    ASSERT_NE(scope.manager->GetFMODSystem(), nullptr);
    int rate = 0;
    unsigned length = 0;
    int count = 0;
    scope.manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    scope.manager->GetFMODSystem()->getDSPBufferSize(&length, &count);
    EXPECT_EQ(rate, kitRate);
    EXPECT_EQ(length, kitLength);
    scope.manager->ResetAudioSystem();
    scope.manager->GetFMODSystem()->getDSPBufferSize(&length, &count);
    EXPECT_EQ(length, kitLength);
}

TEST(AudioManager, DSPTimeFollowsTheClockAndStopsDuringAPause)
{
    KitOutput output(audiokit::OutputKind::Null);
    AudioManager::Settings settings;
    settings.sampleRate = 48000;
    settings.dspBufferSize = 480; // 100 blocks a second: the pause spans whole blocks
    ManagerScope scope(settings);
    AudioManager& manager = *scope.manager;
    ASSERT_NE(manager.GetFMODSystem(), nullptr);
    auto frames = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 50)); ++i)
        {
            output.Advance(1.0 / 50);
            manager.Update();
        }
    };
    frames(1.0);
    EXPECT_NEAR(manager.GetDSPTime(), 1.0, 480.0 / 48000);
    // The master DSP counted every mixed block.
    EXPECT_EQ(GetDSPClockContext().dspClock.load(), manager.GetCurrentDSPClock());
    EXPECT_EQ(GetDSPClockContext().hostFlags & 1u, 1u);

    GetAudioModuleInterface()->SetPause(true);
    const double atPause = manager.GetDSPTime();
    frames(2.0);
    EXPECT_EQ(manager.GetDSPTime(), atPause);
    GetAudioModuleInterface()->SetPause(false);
    EXPECT_EQ(manager.GetPausedDSPTotal(), 96000u);
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), atPause);
    frames(0.5);
    EXPECT_NEAR(manager.GetDSPTime(), atPause + 0.5, 480.0 / 48000);

    // Both flags: the pause lasts until the second one clears.
    manager.SetListenerPause(true);
    manager.SetPlayerPause(true);
    frames(1.0);
    manager.SetPlayerPause(false);
    EXPECT_TRUE(manager.ShouldSourceBePaused());
    frames(1.0);
    manager.SetListenerPause(false);
    EXPECT_EQ(manager.GetPausedDSPTotal(), 96000u + 96000u);
}

namespace
{
int s_HandlerCalls = 0;
std::vector<bool> s_DeviceFlags;
void ChangeConfigurationFromTheHandler(bool deviceWasChanged)
{
    ++s_HandlerCalls;
    s_DeviceFlags.push_back(deviceWasChanged);
    GetAudioManager().ResetAudioSystem();
}
void RecordHandler(bool deviceWasChanged)
{
    ++s_HandlerCalls;
    s_DeviceFlags.push_back(deviceWasChanged);
}

// The script side's table for one test.
class HooksScope
{
public:
    explicit HooksScope(void (*invoke)(bool))
    {
        m_Hooks.invokeConfigurationChanged = invoke;
        SetAudioScriptingHooks(&m_Hooks);
    }
    ~HooksScope() { SetAudioScriptingHooks(nullptr); }

private:
    AudioScriptingHooks m_Hooks;
};
} // namespace

TEST(AudioManager, AHandlerThatChangesTheConfigurationIsCalledAtMostTwice)
{
    KitOutput output(audiokit::OutputKind::Null);
    ManagerScope scope{AudioManager::Settings()};
    ASSERT_NE(scope.manager->GetFMODSystem(), nullptr);
    s_HandlerCalls = 0;
    s_DeviceFlags.clear();
    HooksScope hooks(&ChangeConfigurationFromTheHandler);
    LogRecorder log;
    scope.manager->ResetAudioSystem();
    EXPECT_EQ(s_HandlerCalls, 2);
    EXPECT_EQ(log.Count(kLogTypeError, "OnAudioConfigurationChanged is being called recursively"), 1u);
    EXPECT_EQ(scope.manager->GetConfigurationCallbackDepth(), 0);
    EXPECT_NE(scope.manager->GetFMODSystem(), nullptr);
}

TEST(AudioManager, DeviceListChangeTellsScriptsOnceAtTheNextUpdate)
{
    KitOutput output(audiokit::OutputKind::Wav, "devices.wav");
    ManagerScope scope{AudioManager::Settings()};
    AudioManager& manager = *scope.manager;
    ASSERT_NE(manager.GetFMODSystem(), nullptr);
    s_HandlerCalls = 0;
    s_DeviceFlags.clear();
    HooksScope hooks(&RecordHandler);
    int globalCalls = 0;
    static int* s_Global = nullptr;
    s_Global = &globalCalls;
    auto global = [] { ++*s_Global; };
    GetGlobalCallbacks().audioConfigurationChanged.Register(global);

    EXPECT_EQ(AudioManager::DeviceCallback(manager.GetFMODSystem(), audiokit::kSystemCallbackDeviceListChanged, nullptr,
                                           nullptr),
              0);
    EXPECT_EQ(s_HandlerCalls, 0);
    output.Advance(0.02);
    manager.Update();
    output.Advance(0.02);
    manager.Update();
    EXPECT_EQ(s_HandlerCalls, 1);
    EXPECT_EQ(s_DeviceFlags, std::vector<bool>{true});
    EXPECT_EQ(globalCalls, 1);

    // A refused graph connection answers invalid parameter; other types are ignored.
    int datum = 0;
    EXPECT_EQ(AudioManager::DeviceCallback(manager.GetFMODSystem(), audiokit::kSystemCallbackBadDSPConnection, nullptr,
                                           &datum),
              audiokit::kErrInvalidParam);
    EXPECT_EQ(AudioManager::DeviceCallback(manager.GetFMODSystem(), audiokit::kSystemCallbackBadDSPConnection, nullptr,
                                           nullptr),
              0);
    // An unknown device GUID is not selected.
    uint8_t unknown[16];
    std::memset(unknown, 0x5a, sizeof unknown);
    EXPECT_FALSE(GetAudioModuleInterface()->SetOutputDevice(unknown));
    EXPECT_TRUE(GetAudioModuleInterface()->SetOutputDevice(nullptr));

    GetGlobalCallbacks().audioConfigurationChanged.Unregister(global);
}

TEST(AudioManager, ChangingOnlyVirtualizeEffectsKeepsTheKitRunning)
{
    KitOutput output(audiokit::OutputKind::Null);
    ManagerScope scope{AudioManager::Settings()};
    AudioManager& manager = *scope.manager;
    ASSERT_NE(manager.GetFMODSystem(), nullptr);
    output.Advance(0.5);
    manager.Update();
    const uint64_t clock = manager.GetCurrentDSPClock();
    ASSERT_GT(clock, 0u);
    AudioManager::Settings settings = manager.GetSettings();
    settings.virtualizeEffects = false;
    manager.SetSettings(settings);
    manager.AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(manager.GetCurrentDSPClock(), clock);
    EXPECT_FALSE(manager.GetAppliedConfiguration().virtualizeEffects);
    // A new rate resets the kit: its clock starts again.
    settings.sampleRate = 32000;
    manager.SetSettings(settings);
    manager.AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_LT(manager.GetCurrentDSPClock(), clock);
    EXPECT_EQ(manager.GetAppliedConfiguration().sampleRate, 32000);
}

TEST(AudioManager, SmoothingCoefficientFollowsItsClosedForm)
{
    struct Case
    {
        float a, b;
    };
    EXPECT_EQ(CalculateSmoothingCoefficient(0.3f, 0), 1.0f);
    EXPECT_EQ(CalculateSmoothingCoefficient(0.3f, -2), 1.0f);
    for (const Case c : {Case{0.5f, 1}, Case{0.5f, 2}, Case{0.1f, 10}, Case{0.9f, 0.5f}, Case{0.01f, 100}})
        EXPECT_NEAR(CalculateSmoothingCoefficient(c.a, c.b), 1 - std::pow(1 - c.a, 1 / c.b), 0.01) << c.a << " " << c.b;
}

TEST(AudioModule, HooksRunThroughTheLoopPositions)
{
    ASSERT_NE(GetAudioModuleInterface(), nullptr);
    EXPECT_NE(PlayerLoopCallbacks[kPlayerLoopAudioFixedUpdate], nullptr);
    EXPECT_NE(PlayerLoopCallbacks[kPlayerLoopAudioUpdate], nullptr);
    EXPECT_NE(PlayerLoopCallbacks[kPlayerLoopAudioPostRender], nullptr);

    KitOutput output(audiokit::OutputKind::Null);
    ManagerScope scope{AudioManager::Settings()};
    output.Advance(0.25);
    // The update hook runs whether or not the world plays; it mixes what the clock passed.
    SetWorldPlayingThisFrame(false);
    PlayerLoopCallbacks[kPlayerLoopAudioUpdate]();
    const uint64_t clock = scope.manager->GetCurrentDSPClock();
    EXPECT_GT(clock, 0u);
    PlayerLoopCallbacks[kPlayerLoopAudioFixedUpdate]();
    // Without a valid device the render-side hook does nothing.
    PlayerLoopCallbacks[kPlayerLoopAudioPostRender]();
    SetWorldPlayingThisFrame(true);
    EXPECT_EQ(scope.manager->GetCurrentDSPClock(), clock);
}

TEST(AudioManager, SessionCategoryFollowsThePlayerSettings)
{
    struct Case
    {
        const char* what;
        bool recording, muteOthers;
        int32_t category;
        uint8_t mixWithOthers;
    };
    const Case cases[] = {
        {"recording wins", true, true, 4, 0},
        {"mute other sources", false, true, 2, 0},
        {"ambient, mixing", false, false, 1, 1},
    };
    PlayerSettings* player = NewObject<PlayerSettings>();
    player->ResetToDefaults();
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, player);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        player->m_PrepareIOSForRecording = c.recording;
        player->m_MuteOtherAudioSources = c.muteOthers;
        KitOutput output(audiokit::OutputKind::Null);
        ManagerScope scope{AudioManager::Settings()};
        ASSERT_NE(scope.manager->GetFMODSystem(), nullptr);
        void* data = nullptr;
        ASSERT_EQ(scope.manager->GetFMODSystem()->getExtraDriverData(&data), audiokit::kOK);
        ASSERT_NE(data, nullptr);
        int32_t category = 0;
        uint8_t flags[2] = {9, 9};
        std::memcpy(&category, data, sizeof category);
        std::memcpy(flags, static_cast<const uint8_t*>(data) + sizeof category, sizeof flags);
        EXPECT_EQ(category, c.category);
        EXPECT_EQ(flags[0], 0);
        EXPECT_EQ(flags[1], c.mixWithOthers);
    }
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    DestroyObjectChecked(player, true);
}

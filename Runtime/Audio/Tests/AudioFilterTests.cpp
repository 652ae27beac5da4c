// The built-in filters and the reverb over a running audio manager: their defaults, clamps and
// the kit parameters each writes, the low-pass cutoff mapping, the reverb presets, the units'
// life across enable, disable and a kit reset, and what the filters do to tones in a lockstep WAV.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/Tests/LockstepAudioWorld.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/WavCheck/WavCheck.h"

namespace
{
constexpr int kRate = 22050;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using FilterWorld = LockstepAudioWorld;

// A filter component on its own active game object.
template<class T>
T* AddFilter(bool enabled = true)
{
    GameObject* go = CreateGameObjectWithTransform("Filter");
    T* filter = NewObject<T>();
    filter->ResetToDefaults();
    filter->SetEnabled(enabled);
    go->AddComponentInternal(filter);
    return filter;
}

void DestroyFilter(AudioFilter* filter)
{
    DestroyGameObjectHierarchy(filter->GetGameObject());
}

float KitParameter(audiokit::DSP* unit, int index)
{
    float value = kNaN;
    EXPECT_EQ(unit->getParameter(index, &value, nullptr, 0), audiokit::kOK) << index;
    return value;
}

bool Bypassed(audiokit::DSP* unit)
{
    bool bypass = false;
    EXPECT_EQ(unit->getBypass(&bypass), audiokit::kOK);
    return bypass;
}

// A sine of the given frequency from a kit unit played on a channel, replacing its input.
struct Tone
{
    double hz;
    double phase = 0;
    float amplitude = 0.25f;
};

audiokit::Result ToneRead(audiokit::DSPState* state, float*, float* out, unsigned length, int, int channels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    Tone& tone = *static_cast<Tone*>(data);
    for (unsigned i = 0; i < length; ++i)
    {
        const float v = tone.amplitude * static_cast<float>(std::sin(tone.phase));
        tone.phase += 2 * M_PI * tone.hz / kRate;
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = v;
    }
    return audiokit::kOK;
}

// A short burst: the tone for `seconds`, then silence.
struct Burst
{
    Tone tone;
    uint64_t framesLeft;
};

audiokit::Result BurstRead(audiokit::DSPState* state, float*, float* out, unsigned length, int, int channels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    Burst& burst = *static_cast<Burst*>(data);
    for (unsigned i = 0; i < length; ++i)
    {
        float v = 0;
        if (burst.framesLeft > 0)
        {
            v = burst.tone.amplitude * static_cast<float>(std::sin(burst.tone.phase));
            burst.tone.phase += 2 * M_PI * burst.tone.hz / kRate;
            --burst.framesLeft;
        }
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = v;
    }
    return audiokit::kOK;
}

audiokit::Channel* PlayUnit(AudioManager& manager, audiokit::DSPReadCallback read, void* data,
                            audiokit::ChannelGroup* group, audiokit::DSP** unit)
{
    audiokit::DSPDescription description = {};
    description.read = read;
    description.userdata = data;
    EXPECT_EQ(manager.GetFMODSystem()->createDSP(&description, unit), audiokit::kOK);
    audiokit::Channel* channel = nullptr;
    EXPECT_EQ(manager.GetFMODSystem()->playDSP(audiokit::kChannelFree, *unit, true, &channel), audiokit::kOK);
    channel->setChannelGroup(group);
    channel->setPaused(false);
    return channel;
}

} // namespace

TEST(AudioFilter, EachClassResetsClampsAndWritesItsKitParameters)
{
    FilterWorld world;
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    LogRecorder log;
    struct Case
    {
        const char* what;
        AudioFilter* (*make)();
        int kitType;
        std::vector<float> defaults; // the stored fields in transfer order after Reset
        std::vector<float> (*fields)(AudioFilter&);
        void (*spoil)(AudioFilter&); // out-of-range values
        std::vector<float> clamped;
        std::vector<std::pair<int, float>> written; // kit parameters after an update
        std::vector<int> untouched;                 // kit parameters never written
    };
    const Case cases[] = {
        {"chorus",
         [] { return static_cast<AudioFilter*>(AddFilter<AudioChorusFilter>()); },
         audiokit::kDSPTypeChorus,
         {0.5f, 0.5f, 0.5f, 0.5f, 40, 0.8f, 0.03f},
         [](AudioFilter& f) {
             auto& c = static_cast<AudioChorusFilter&>(f);
             return std::vector<float>{c.m_DryMix, c.m_WetMix1, c.m_WetMix2, c.m_WetMix3,
                                       c.m_Delay,  c.m_Rate,    c.m_Depth};
         },
         [](AudioFilter& f) {
             auto& c = static_cast<AudioChorusFilter&>(f);
             c.m_DryMix = -1;
             c.m_WetMix1 = 2;
             c.m_WetMix2 = kNaN;
             c.m_WetMix3 = 0.25f;
             c.m_Delay = 0;
             c.m_Rate = 50;
             c.m_Depth = std::numeric_limits<float>::infinity();
         },
         {0, 1, 0, 0.25f, 0.1f, 20, 1},
         {{0, 0}, {1, 1}, {2, 0}, {3, 0.25f}, {4, 0.1f}, {5, 20}, {6, 1}},
         {7}},
        {"distortion",
         [] { return static_cast<AudioFilter*>(AddFilter<AudioDistortionFilter>()); },
         audiokit::kDSPTypeDistortion,
         {0.5f},
         [](AudioFilter& f) { return std::vector<float>{static_cast<AudioDistortionFilter&>(f).m_DistortionLevel}; },
         [](AudioFilter& f) { static_cast<AudioDistortionFilter&>(f).m_DistortionLevel = 3; },
         {1},
         {{0, 1}},
         {}},
        {"echo",
         [] { return static_cast<AudioFilter*>(AddFilter<AudioEchoFilter>()); },
         audiokit::kDSPTypeEcho,
         {500, 0.5f, 1, 1},
         [](AudioFilter& f) {
             auto& e = static_cast<AudioEchoFilter&>(f);
             return std::vector<float>{static_cast<float>(e.m_Delay), e.m_DecayRatio, e.m_WetMix, e.m_DryMix};
         },
         [](AudioFilter& f) {
             auto& e = static_cast<AudioEchoFilter&>(f);
             e.m_Delay = 20000;
             e.m_DecayRatio = kNaN;
             e.m_WetMix = 0.5f;
             e.m_DryMix = -2;
         },
         {5000, 0, 0.5f, 0},
         {{0, 5000}, {1, 0}, {4, 0.5f}, {3, 0}},
         {2}},
        {"high-pass",
         [] { return static_cast<AudioFilter*>(AddFilter<AudioHighPassFilter>()); },
         audiokit::kDSPTypeHighPass,
         {5000, 1},
         [](AudioFilter& f) {
             auto& h = static_cast<AudioHighPassFilter&>(f);
             return std::vector<float>{h.m_CutoffFrequency, h.m_HighpassResonanceQ};
         },
         [](AudioFilter& f) {
             auto& h = static_cast<AudioHighPassFilter&>(f);
             h.m_CutoffFrequency = 1;
             h.m_HighpassResonanceQ = 11;
         },
         {10, 10},
         {{0, 10}, {1, 10}},
         {}},
        // The low-pass writes only its resonance; the owner writes the cutoff.
        {"low-pass",
         [] { return static_cast<AudioFilter*>(AddFilter<AudioLowPassFilter>()); },
         audiokit::kDSPTypeLowPass,
         {1},
         [](AudioFilter& f) { return std::vector<float>{static_cast<AudioLowPassFilter&>(f).m_LowpassResonanceQ}; },
         [](AudioFilter& f) { static_cast<AudioLowPassFilter&>(f).m_LowpassResonanceQ = kNaN; },
         {1},
         {{1, 1}},
         {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioFilter* filter = c.make();
        EXPECT_EQ(filter->GetKitDSPType(), c.kitType);
        EXPECT_EQ(c.fields(*filter), c.defaults);
        audiokit::DSP* unit = filter->GetDSP();
        ASSERT_NE(unit, nullptr) << "an enabled filter on an active object has its unit";
        audiokit::DSPType type = audiokit::kDSPTypeUnknown;
        unit->getType(&type);
        EXPECT_EQ(type, c.kitType);
        EXPECT_FALSE(Bypassed(unit));
        std::vector<float> kitDefaults;
        for (int index : c.untouched)
            kitDefaults.push_back(KitParameter(unit, index));
        c.spoil(*filter);
        filter->CheckConsistency();
        EXPECT_EQ(c.fields(*filter), c.clamped);
        filter->Update();
        for (const auto& [index, value] : c.written)
            EXPECT_FLOAT_EQ(KitParameter(unit, index), value) << "parameter " << index;
        for (size_t i = 0; i < c.untouched.size(); ++i)
            EXPECT_FLOAT_EQ(KitParameter(unit, c.untouched[i]), kitDefaults[i]) << "parameter " << c.untouched[i];
        filter->ResetToDefaults();
        EXPECT_EQ(c.fields(*filter), c.defaults);
        DestroyFilter(filter);
    }
    EXPECT_EQ(log.lines.size(), 0u) << log.Messages()[0];
}

TEST(AudioLowPassFilter, CutoffFrequencyBecomesTheCurvesSingleKey)
{
    struct Case
    {
        float hz;
        float key;
        float ownerCutoff;
    };
    const Case cases[] = {{22000, 1, 22000}, {5, 0, 10}, {11005, 0.5f, 11005}, {50000, 1, 22000}, {kNaN, 0, 10}};
    AudioLowPassFilter* filter = NewObject<AudioLowPassFilter>();
    filter->ResetToDefaults();
    ASSERT_EQ(filter->GetCustomLowpassLevelCurve().GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(filter->GetCustomLowpassLevelCurve().GetKey(0).value, AudioLowPassFilter::kDefaultCurveValue);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hz);
        filter->SetCutoffFrequency(c.hz);
        const AnimationCurve& curve = filter->GetCustomLowpassLevelCurve();
        ASSERT_EQ(curve.GetKeyCount(), 1);
        EXPECT_FLOAT_EQ(curve.GetKey(0).time, 0);
        EXPECT_NEAR(curve.GetKey(0).value, c.key, 1e-6);
        EXPECT_NEAR(AudioLowPassFilter::CutoffFromCurveValue(curve.GetKey(0).value), c.ownerCutoff, 0.01);
    }
    EXPECT_FLOAT_EQ(AudioLowPassFilter::CutoffFromCurveValue(-0.5f), 10);
    EXPECT_FLOAT_EQ(AudioLowPassFilter::CutoffFromCurveValue(3), 22000);

    // A curve read empty (or with nothing but invalid keys) gets the default key.
    filter->GetCustomLowpassLevelCurve().EraseKeys(0, 1);
    filter->CheckConsistency();
    ASSERT_EQ(filter->GetCustomLowpassLevelCurve().GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(filter->GetCustomLowpassLevelCurve().GetKey(0).value, AudioLowPassFilter::kDefaultCurveValue);
    filter->GetCustomLowpassLevelCurve().GetKeysForEdit()[0].time = kNaN;
    filter->CheckConsistency();
    ASSERT_EQ(filter->GetCustomLowpassLevelCurve().GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(filter->GetCustomLowpassLevelCurve().GetKey(0).time, 0);
    DestroyObjectChecked(filter, true);
}

TEST(AudioReverbFilter, PresetsOverwriteTheRoomAndUserSettingsPassClamped)
{
    FilterWorld world;
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    AudioReverbFilter* reverb = AddFilter<AudioReverbFilter>();
    audiokit::DSP* unit = reverb->GetDSP();
    ASSERT_NE(unit, nullptr);
    audiokit::DSPType type = audiokit::kDSPTypeUnknown;
    unit->getType(&type);
    EXPECT_EQ(type, audiokit::kDSPTypeSFXReverb);
    EXPECT_EQ(reverb->m_ReverbPreset, 27);

    // Generic: the record's values whatever the user had; the dry level is the user's.
    reverb->m_DryLevel = -300;
    reverb->m_Room = -5;
    reverb->m_DecayTime = 7;
    reverb->m_ReverbPreset = AudioReverbFilter::kPresetGeneric;
    reverb->Update();
    const std::vector<float> generic = {reverb->m_Room,         reverb->m_RoomHF,           reverb->m_DecayTime,
                                        reverb->m_DecayHFRatio, reverb->m_ReflectionsLevel, reverb->m_ReverbLevel,
                                        reverb->m_ReverbDelay,  reverb->m_Diffusion,        reverb->m_Density};
    EXPECT_EQ(generic, (std::vector<float>{-1000, -100, 1.49f, 0.83f, -2602, 200, 0.011f, 100, 100}));
    EXPECT_FLOAT_EQ(reverb->m_DryLevel, -300);
    EXPECT_FLOAT_EQ(KitParameter(unit, audiokit::kReverbDryLevel), -300);
    EXPECT_FLOAT_EQ(KitParameter(unit, audiokit::kReverbRoom), -1000);
    EXPECT_FLOAT_EQ(KitParameter(unit, audiokit::kReverbDecayTime), 1.49f);

    // Off: the room is silenced, the dry level still sent.
    reverb->m_ReverbPreset = AudioReverbFilter::kPresetOff;
    reverb->Update();
    EXPECT_FLOAT_EQ(KitParameter(unit, audiokit::kReverbRoom), -10000);
    EXPECT_FLOAT_EQ(KitParameter(unit, audiokit::kReverbRoomHF), -10000);
    EXPECT_FLOAT_EQ(KitParameter(unit, audiokit::kReverbDryLevel), -300);

    // User settings (27, and a negative index) reach the kit as they are after the check.
    for (int preset : {27, 40, -1})
    {
        SCOPED_TRACE(preset);
        reverb->ResetToDefaults();
        reverb->m_ReverbPreset = preset;
        reverb->m_Room = -2500;
        reverb->m_DecayTime = 50;     // above 20
        reverb->m_ReverbDelay = 0.5f; // above 0.1
        reverb->m_HFReference = 5;    // below 20
        reverb->m_RoomRolloff = 3;    // stored, clamped, never sent
        reverb->m_ReflectionsDelay = 0.2f;
        reverb->CheckConsistency();
        EXPECT_FLOAT_EQ(reverb->m_ReverbDelay, 0.1f);
        EXPECT_FLOAT_EQ(reverb->m_RoomRolloff, 0);
        reverb->Update();
        const std::pair<int, float> sent[] = {{audiokit::kReverbDryLevel, 0},
                                              {audiokit::kReverbRoom, -2500},
                                              {audiokit::kReverbDecayTime, 20},
                                              {audiokit::kReverbReverbDelay, 0.1f},
                                              {audiokit::kReverbHFReference, 20},
                                              {audiokit::kReverbReflectionsDelay, 0.2f},
                                              {audiokit::kReverbReflectionsLevel, -10000},
                                              {audiokit::kReverbLFReference, 250}};
        for (const auto& [index, value] : sent)
            EXPECT_FLOAT_EQ(KitParameter(unit, index), value) << "parameter " << index;
    }
    // A fresh reverb's rolloff is 10, outside its range: the check stores 0.
    reverb->ResetToDefaults();
    EXPECT_FLOAT_EQ(reverb->m_RoomRolloff, 10);
    DestroyFilter(reverb);
}

TEST(AudioFilter, UnitsFollowEnableAndSurviveAKitResetWithTheirBypass)
{
    FilterWorld world;
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    AudioEchoFilter* echo = AddFilter<AudioEchoFilter>(false);
    EXPECT_EQ(echo->GetDSP(), nullptr) << "a disabled filter makes no unit of its own";
    // An owner asks for it: it exists, bypassed.
    audiokit::DSP* unit = echo->GetOrCreateDSP();
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(Bypassed(unit));
    echo->m_Delay = 250;
    echo->SetEnabled(true);
    EXPECT_FALSE(Bypassed(unit));
    EXPECT_FLOAT_EQ(KitParameter(unit, 0), 250) << "enabling pushes the settings";
    echo->SetEnabled(false);
    EXPECT_TRUE(Bypassed(unit));

    AudioHighPassFilter* highPass = AddFilter<AudioHighPassFilter>(true);
    ASSERT_NE(highPass->GetDSP(), nullptr);
    world.manager->ResetAudioSystem();
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(echo->GetDSP(), nullptr) << "the close released the units";
    EXPECT_EQ(highPass->GetDSP(), nullptr);
    ASSERT_NE(echo->GetOrCreateDSP(), nullptr);
    EXPECT_TRUE(Bypassed(echo->GetDSP()));
    ASSERT_NE(highPass->GetOrCreateDSP(), nullptr);
    EXPECT_FALSE(Bypassed(highPass->GetDSP()));
    DestroyFilter(echo);
    DestroyFilter(highPass);

    // Without a kit system no unit exists and every write is skipped.
    world.Close();
    AudioChorusFilter* chorus = AddFilter<AudioChorusFilter>(true);
    EXPECT_EQ(chorus->GetOrCreateDSP(), nullptr);
    chorus->Update();
    DestroyFilter(chorus);
}

TEST(AudioFilter, LowPassTakesAHighToneDownAndEchoRepeatsAtItsDelay)
{
    const std::string wav = AudioTestPath("audiofilter_lowpass_echo.wav");
    {
        FilterWorld world(wav);
        ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
        audiokit::ChannelGroup* group = world.manager->GetChannelGroup_FX_UseVolume();
        // 0-1 s: a 5 kHz tone through a bypassed low-pass; 1-2 s: the low-pass at 500 Hz.
        AudioLowPassFilter* lowPass = AddFilter<AudioLowPassFilter>(false);
        ASSERT_EQ(group->addDSP(lowPass->GetOrCreateDSP(), nullptr), audiokit::kOK);
        lowPass->SetCutoffFrequency(500);
        lowPass->SetCutoffParameter(
            AudioLowPassFilter::CutoffFromCurveValue(lowPass->GetCustomLowpassLevelCurve().GetKey(0).value));
        Tone tone{5000};
        audiokit::DSP* toneUnit = nullptr;
        audiokit::Channel* channel = PlayUnit(*world.manager, &ToneRead, &tone, group, &toneUnit);
        world.Run(1.0);
        lowPass->SetEnabled(true);
        world.Run(1.0);
        channel->stop();
        world.Frame();
        DestroyFilter(lowPass);
        toneUnit->release();

        // 2.5 s on: a 50 ms burst of 800 Hz into an echo of 300 ms.
        world.Run(0.5 - 1.0 / 60);
        AudioEchoFilter* echo = AddFilter<AudioEchoFilter>(true);
        echo->m_Delay = 300;
        echo->m_DecayRatio = 0.5f;
        echo->Update();
        ASSERT_EQ(group->addDSP(echo->GetDSP(), nullptr), audiokit::kOK);
        Burst burst{{800}, static_cast<uint64_t>(0.05 * kRate)};
        audiokit::DSP* burstUnit = nullptr;
        channel = PlayUnit(*world.manager, &BurstRead, &burst, group, &burstUnit);
        world.Run(1.5);
        channel->stop();
        world.Frame();
        DestroyFilter(echo);
        burstUnit->release();
        world.Close();
    }
    const wavcheck::Audio audio = ReadMix(wav);
    const double open = wavcheck::RmsDb(audio, -1, 0.2, 0.6);
    const double filtered = wavcheck::RmsDb(audio, -1, 1.2, 0.6);
    EXPECT_GT(open, -20);
    EXPECT_GE(open - filtered, 20) << open << " dB open, " << filtered << " dB through the low-pass";

    const std::vector<double> onsets = wavcheck::Onsets(audio, -40, 0.1);
    std::vector<double> burstOnsets;
    for (double t : onsets)
        if (t > 2.4)
            burstOnsets.push_back(t);
    ASSERT_GE(burstOnsets.size(), 3u);
    EXPECT_NEAR(burstOnsets[1] - burstOnsets[0], 0.3, 0.01);
    EXPECT_NEAR(burstOnsets[2] - burstOnsets[1], 0.3, 0.01);
    // The first repeat comes at the wet level, each further one at the decay ratio (-6 dB) of the
    // one before.
    const double dry = wavcheck::RmsDb(audio, -1, burstOnsets[0] + 0.005, 0.04);
    const double first = wavcheck::RmsDb(audio, -1, burstOnsets[1] + 0.005, 0.04);
    const double second = wavcheck::RmsDb(audio, -1, burstOnsets[2] + 0.005, 0.04);
    EXPECT_NEAR(dry - first, 0.0, 1.5);
    EXPECT_NEAR(first - second, 6.0, 1.5);
}

TEST(AudioReverbFilter, TheHangarsTailOutlastsTheRooms)
{
    double tails[2] = {}; // seconds after the burst until the mix falls below -60 dB
    const int presets[2] = {AudioReverbFilter::kPresetRoom, AudioReverbFilter::kPresetHangar};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(presets[i]);
        const std::string wav = AudioTestPath("audiofilter_reverb_" + std::to_string(presets[i]) + ".wav");
        {
            FilterWorld world(wav);
            ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
            audiokit::ChannelGroup* group = world.manager->GetChannelGroup_FX_UseVolume();
            AudioReverbFilter* reverb = AddFilter<AudioReverbFilter>(true);
            reverb->m_ReverbPreset = presets[i];
            reverb->Update();
            ASSERT_EQ(group->addDSP(reverb->GetDSP(), nullptr), audiokit::kOK);
            Burst burst{{600, 0, 0.5f}, static_cast<uint64_t>(0.1 * kRate)};
            audiokit::DSP* unit = nullptr;
            audiokit::Channel* channel = PlayUnit(*world.manager, &BurstRead, &burst, group, &unit);
            world.Run(6.0);
            channel->stop();
            world.Frame();
            DestroyFilter(reverb);
            unit->release();
            world.Close();
        }
        const wavcheck::Audio audio = ReadMix(wav);
        double t = 0.1;
        while (t < 5.9 && wavcheck::RmsDb(audio, -1, t, 0.05) > -60)
            t += 0.05;
        tails[i] = t - 0.1;
    }
    // Room decays in 0.4 s, the hangar in 10 s: the hangar still rings when the room is quiet.
    EXPECT_LT(tails[0], 1.0) << "room";
    EXPECT_GT(tails[1], tails[0] + 1.5) << "hangar";
}

TEST(AudioFilter, DamagedStoredFiltersReadAsErrorsOrClampedValues)
{
    // Each class's stored record, then the record cut short, and every float of it made NaN.
    struct Case
    {
        const char* what;
        AudioFilter* (*make)();
        size_t integerWordsAtEnd; // the reverb's preset index: any value is a valid index
    };
    const Case cases[] = {
        {"chorus", [] { return static_cast<AudioFilter*>(NewObject<AudioChorusFilter>()); }, 0},
        {"distortion", [] { return static_cast<AudioFilter*>(NewObject<AudioDistortionFilter>()); }, 0},
        {"echo", [] { return static_cast<AudioFilter*>(NewObject<AudioEchoFilter>()); }, 0},
        {"high-pass", [] { return static_cast<AudioFilter*>(NewObject<AudioHighPassFilter>()); }, 0},
        {"low-pass", [] { return static_cast<AudioFilter*>(NewObject<AudioLowPassFilter>()); }, 0},
        {"reverb", [] { return static_cast<AudioFilter*>(NewObject<AudioReverbFilter>()); }, 1},
    };
    // The component's game-object reference (12 bytes) and the enabled byte with its padding.
    constexpr size_t kFieldsStart = 16;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioFilter* stored = c.make();
        stored->ResetToDefaults();
        const std::vector<uint8_t> bytes = WriteBytes(*stored);
        ASSERT_GT(bytes.size(), 8u);

        AudioFilter* cut = c.make();
        EXPECT_FALSE(ReadBytes(*cut, std::vector<uint8_t>(bytes.begin(), bytes.end() - 3), false));

        // Every 4-byte word of the filter's own fields becomes a NaN.
        std::vector<uint8_t> poisoned = bytes;
        const uint32_t nan = 0x7FC00000u;
        for (size_t at = kFieldsStart; at + 4 <= poisoned.size(); at += 4)
            std::memcpy(&poisoned[at], &nan, 4);
        AudioFilter* read = c.make();
        if (ReadBytes(*read, poisoned, false))
        {
            read->CheckConsistency();
            const std::vector<uint8_t> checked = WriteBytes(*read);
            for (size_t at = kFieldsStart; at + 4 + 4 * c.integerWordsAtEnd <= checked.size(); at += 4)
            {
                uint32_t word = 0;
                std::memcpy(&word, &checked[at], 4);
                if ((word & 0x7F800000u) == 0x7F800000u)
                    ADD_FAILURE() << "the float at byte " << at << " is still not finite";
            }
        }
        for (AudioFilter* filter : {stored, cut, read})
            DestroyObjectChecked(filter, true);
    }
}

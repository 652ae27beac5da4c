// Audio sources and listeners over a running audio manager in lockstep: the distance, reverb and
// Doppler arithmetic, the settings' clamps and refusals, stored data of older versions, playback
// (main channel, one-shots, scheduled starts moved by a pause) and what the mix sounds like in
// the WAV: panning, roll-off, the Doppler shift, overlapping one-shots and exact onsets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/LockstepAudioWorld.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/GfxDevice/NativePluginList.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/WavCheck/WavCheck.h"

// A script behaviour as the audio side sees one: a behaviour whose filter the scripting hooks make.
class FilterScript : public Behaviour
{
    QUELLIN_OBJECT_CLASS(FilterScript, Behaviour)
public:
    FilterScript(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
IMPLEMENT_OBJECT_CLASS(FilterScript, 990811, "")

namespace
{
constexpr int kRate = 22050;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The frame step the listener and the sources measure velocity with.
class FrameClock final : public GameClock
{
public:
    double GetFixedTime() const override { return 0; }
    double GetFrameTime() const override { return 0; }
    double GetCurTime() const override { return 0; }
    int32_t GetFrameCount() const override { return 0; }
    float GetDeltaTime() const override { return delta; }
    float delta = 1.0f / 60;
};

StreamedResource ToneResource(const std::string& name, double seconds, double hz)
{
    const std::string path = AudioTestPath("audiosource_" + name);
    const std::string bytes = ToneWavBytes(seconds, hz, kRate);
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    StreamedResource resource;
    resource.m_Source = path.c_str();
    resource.m_Size = bytes.size();
    return resource;
}

// A decoded, preloaded mono tone clip (its sound is made at once).
AudioClip* ToneClip(const std::string& name, double seconds, double hz, int32_t compression = 0,
                    int32_t loadType = SampleClip::kClipLoadDecoded)
{
    AudioClip* clip = NewObject<AudioClip>();
    clip->m_Frequency = kRate;
    clip->m_Channels = 1;
    clip->m_BitsPerSample = 16;
    clip->m_Length = static_cast<float>(seconds);
    clip->m_LoadType = loadType;
    clip->m_CompressionFormat = compression;
    static_cast<StreamedResource&>(clip->m_Resource) = ToneResource(name, seconds, hz);
    clip->AwakeAfterLoad(kAwakeFromLoadDefault);
    return clip;
}

Transform& TransformOf(Component& component)
{
    return *static_cast<Transform*>(component.GetGameObject().GetTransformComponent());
}

class SourceWorld : public LockstepAudioWorld
{
public:
    explicit SourceWorld(const std::string& wav = std::string()) : LockstepAudioWorld(wav, 0, kRate)
    {
        SetGameClock(&clock);
    }
    ~SourceWorld()
    {
        for (GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        Close();
        SetGameClock(nullptr);
    }
    AudioListener* AddListener(const Vector3f& at = Vector3f(0, 0, 0))
    {
        GameObject* go = CreateGameObjectWithTransform("Ears");
        static_cast<Transform*>(go->GetTransformComponent())->SetPosition(at);
        objects.push_back(go);
        AudioListener* listener = NewObject<AudioListener>();
        go->AddComponentInternal(listener);
        return listener;
    }
    AudioSource* AddSource(AudioClip* clip, const Vector3f& at = Vector3f(0, 0, 0), const char* name = "Speaker")
    {
        GameObject* go = CreateGameObjectWithTransform(name);
        static_cast<Transform*>(go->GetTransformComponent())->SetPosition(at);
        objects.push_back(go);
        AudioSource* source = NewObject<AudioSource>();
        source->SetClip(clip);
        go->AddComponentInternal(source);
        return source;
    }
    FrameClock clock;
    std::vector<GameObject*> objects;
};

} // namespace

TEST(AudioSource, DistanceGainReverbSendAndDopplerArithmetic)
{
    SourceWorld world;
    AudioSource* source = world.AddSource(nullptr);
    struct GainCase
    {
        const char* what;
        int32_t mode;
        float min, max, distance, gain;
    };
    const GainCase gains[] = {
        {"logarithmic at 250", AudioSource::kRolloffLogarithmic, 1, 500, 250, 0.004f},
        {"logarithmic inside the minimum", AudioSource::kRolloffLogarithmic, 1, 500, 0.5f, 1.0f},
        {"linear at 250 of 500", AudioSource::kRolloffLinear, 1, 500, 250, 250.0f / 499.0f},
        {"linear beyond the maximum", AudioSource::kRolloffLinear, 1, 500, 800, 0.0f},
        {"custom: the default ramp at half the maximum", AudioSource::kRolloffCustom, 1, 100, 50, 0.5f},
    };
    for (const GainCase& c : gains)
    {
        SCOPED_TRACE(c.what);
        source->m_RolloffMode = c.mode;
        source->SetMinDistance(c.min);
        source->SetMaxDistance(c.max);
        EXPECT_NEAR(CalculateRolloffGain(*source, c.distance), c.gain, 1e-4f);
    }
    // The roll-off scale stretches the logarithmic distance beyond the minimum.
    AudioManager::Settings settings = world.manager->GetSettings();
    settings.rolloffScale = 2.0f;
    world.manager->SetSettings(settings);
    source->m_RolloffMode = AudioSource::kRolloffLogarithmic;
    source->SetMaxDistance(500);
    EXPECT_NEAR(CalculateRolloffGain(*source, 11), 1.0f / 21, 1e-5f);

    const std::pair<float, int> rooms[] = {{1.0625f, 625},  {0.5f, -602}, {1.5f, 1000},  {0.0f, -10000},
                                           {-1.0f, -10000}, {1.0f, 0},    {kNaN, -10000}};
    for (const auto& [mix, room] : rooms)
        EXPECT_EQ(AudioSource::ReverbRoomFromMix(mix), room) << mix;

    EXPECT_NEAR(AudioSource::DopplerFactor(1, 1, 1, 34), 0.9f, 1e-6f);  // away
    EXPECT_NEAR(AudioSource::DopplerFactor(1, 1, 1, -34), 1.1f, 1e-6f); // towards
    EXPECT_NEAR(AudioSource::DopplerFactor(0.5f, 1, 1, 34), 0.95f, 1e-6f);
    EXPECT_NEAR(AudioSource::DopplerFactor(1, 1, 5, 1000), 0.000001f, 1e-9f); // never negative
}

TEST(AudioSource, SettingsClampAndRefuseWhatCannotPlay)
{
    SourceWorld world;
    AudioClip* pcm = ToneClip("pcm.wav", 0.2, 440);
    AudioClip* compressed = ToneClip("compressed.wav", 0.2, 440, 2, SampleClip::kClipLoadCompressed);
    AudioSource* source = world.AddSource(pcm);
    LogRecorder log;

    source->SetVolume(1.5f);
    EXPECT_EQ(source->GetVolume(), 1.0f);
    source->SetVolume(kNaN);
    EXPECT_EQ(source->GetVolume(), 1.0f);
    source->SetPriority(300);
    EXPECT_EQ(source->GetPriority(), 256);
    source->SetDopplerLevel(9);
    EXPECT_EQ(source->GetDopplerLevel(), 5.0f);
    source->SetMinDistance(-3);
    EXPECT_EQ(source->GetMinDistance(), 0.0f);
    source->SetMinDistance(10);
    source->SetMaxDistance(4);
    EXPECT_EQ(source->GetMaxDistance(), 10.0f);
    source->SetSpatialBlend(2);
    EXPECT_EQ(source->GetSpatialBlend(), 1.0f);

    struct PitchCase
    {
        const char* what;
        AudioClip* clip;
        float pitch;
        float kept;
        const char* warning;
    };
    const PitchCase pitches[] = {
        {"infinite", pcm, kInf, 1.0f, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {"NaN", pcm, kNaN, 1.0f, "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"},
        {"negative on a compressed clip", compressed, -1.0f, 1.0f,
         "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored!"},
        {"negative on PCM", pcm, -1.0f, -1.0f, nullptr},
    };
    for (const PitchCase& c : pitches)
    {
        SCOPED_TRACE(c.what);
        source->SetClip(c.clip);
        source->SetPitch(1.0f);
        log.Clear();
        source->SetPitch(c.pitch);
        EXPECT_EQ(source->GetPitch(), c.kept);
        EXPECT_EQ(log.Count(kLogTypeWarning, c.warning != nullptr ? c.warning : "pitch"), c.warning ? 1u : 0u);
    }

    // Stored distances: the maximum ends strictly beyond the minimum, however large the minimum
    // (a millionth added to 100 rounds away and left both equal).
    const struct
    {
        float min, max;
    } distances[] = {{0.5f, 0.1f}, {100.0f, 50.0f}, {100.0f, kNaN}, {1.0e6f, 1.0e6f}, {3.0e38f, 1.0f}, {kInf, 0.0f}};
    for (const auto& d : distances)
    {
        SCOPED_TRACE(testing::Message() << d.min << " " << d.max);
        source->SetMinDistance(d.min);
        source->SetMaxDistance(d.max);
        source->CheckConsistency();
        EXPECT_GT(source->GetMaxDistance(), source->GetMinDistance());
        EXPECT_TRUE(std::isfinite(source->GetMaxDistance()));
    }

    // A reset source plays 2D; a constructed one fully 3D. Stored values out of range are clamped.
    AudioSource* fresh = NewObject<AudioSource>();
    EXPECT_EQ(fresh->GetSpatialBlend(), 1.0f);
    fresh->ResetToDefaults();
    EXPECT_EQ(fresh->GetSpatialBlend(), 0.0f);
    EXPECT_EQ(fresh->GetCustomCurve(AudioSource::kRolloffCurve).GetKeyCount(), 2);
    DestroyObjectChecked(fresh, true);

    world.objects.clear();
    DestroyGameObjectHierarchy(source->GetGameObject());
    DestroyObjectChecked(pcm, true);
    DestroyObjectChecked(compressed, true);
}

TEST(AudioSource, PlayStopPauseAndOneShotsKeepTheirLists)
{
    SourceWorld world;
    AudioClip* clip = ToneClip("lists.wav", 2.0, 440);
    AudioSource* source = world.AddSource(clip);
    LogRecorder log;

    source->Play();
    EXPECT_TRUE(source->IsPlaying()) << "waiting in the scheduled list counts as playing";
    EXPECT_EQ(world.manager->GetScheduledSourceCount(), 1u);
    world.Frame();
    EXPECT_EQ(world.manager->GetScheduledSourceCount(), 0u);
    EXPECT_EQ(world.manager->GetPlayingSourceCount(), 1u);
    EXPECT_TRUE(source->IsPlaying());
    world.Run(0.25);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    const uint32_t pausedAt = source->GetTimeSamples();
    EXPECT_GT(pausedAt, 0u);
    world.Run(0.2);
    source->Play(); // resumes where it was
    EXPECT_EQ(source->GetTimeSamples(), pausedAt);
    world.Frame();
    EXPECT_TRUE(source->IsPlaying());

    // One-shots never loop, survive Play, and Stop ends them all although each leaves the list.
    source->SetLoop(true);
    for (int i = 0; i < 3; ++i)
        source->PlayOneShot(*clip, 0.5f);
    EXPECT_EQ(source->GetOneShotCount(), 3u);
    source->Play();
    world.Frame();
    EXPECT_EQ(source->GetOneShotCount(), 3u);
    source->Stop(true);
    world.Frame();
    EXPECT_EQ(source->GetOneShotCount(), 0u);
    EXPECT_FALSE(source->GetMainChannel().IsValid());
    EXPECT_FALSE(source->IsPlaying());

    // A disabled source plays nothing.
    source->SetEnabled(false);
    log.Clear();
    source->PlayOneShot(*clip, 1.0f);
    source->Play();
    EXPECT_EQ(log.Count(kLogTypeWarning, "Can not play a disabled audio source"), 2u);
    EXPECT_EQ(source->GetOneShotCount(), 0u);
    EXPECT_EQ(source->GetDryGroup(), nullptr) << "disabling released the groups";

    // Without a clip: a built-in filter first is refused by name; nothing at all is silent.
    source->SetEnabled(true);
    source->SetClip(nullptr);
    log.Clear();
    source->Play();
    EXPECT_EQ(log.lines.size(), 0u);
    AudioLowPassFilter* lowPass = NewObject<AudioLowPassFilter>();
    lowPass->ResetToDefaults();
    source->GetGameObject().AddComponentInternal(lowPass);
    source->Play();
    EXPECT_EQ(log.Count(kLogTypeWarning, "Only custom filters can be played. Please add a custom filter or an "
                                         "audioclip to the audiosource (Speaker)."),
              1u);

    // time reads the start sample over the clip's rate while nothing plays.
    source->SetClip(clip);
    source->SetTimeSamples(11025);
    EXPECT_FLOAT_EQ(source->GetTime(), 0.5f);
    world.objects.clear();
    DestroyGameObjectHierarchy(source->GetGameObject());
    DestroyObjectChecked(clip, true);
}

TEST(AudioListener, TracksPositionVelocityAndAxes)
{
    SourceWorld world;
    AudioListener* listener = world.AddListener(Vector3f(1, 2, 3));
    EXPECT_EQ(world.manager->GetListener(), listener);
    world.Frame();
    EXPECT_EQ(listener->GetVelocity(), Vector3f(0, 0, 0)) << "a listener that did not move";
    TransformOf(*listener).SetPosition(Vector3f(1, 2, 4));
    world.Frame();
    EXPECT_NEAR(listener->GetVelocity().z, 60.0f, 1e-3f);
    audiokit::Vector pos{}, vel{}, forward{}, up{};
    ASSERT_EQ(world.manager->GetFMODSystem()->get3DListenerAttributes(0, &pos, &vel, &forward, &up), audiokit::kOK);
    EXPECT_EQ(pos.z, 4.0f);
    EXPECT_NEAR(forward.z, 1.0f, 1e-6f);
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
    // Scaled to zero along z: a zero forward vector, no division by zero.
    TransformOf(*listener).SetLocalScale(Vector3f(1, 1, 0));
    world.Frame();
    world.manager->GetFMODSystem()->get3DListenerAttributes(0, &pos, &vel, &forward, &up);
    EXPECT_EQ(forward.x, 0.0f);
    EXPECT_EQ(forward.z, 0.0f);
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);

    // The most recently enabled listener is the one sources hear with.
    AudioListener* second = world.AddListener();
    EXPECT_EQ(world.manager->GetListener(), second);
    second->SetEnabled(false);
    EXPECT_EQ(world.manager->GetListener(), listener);

    // A low-pass filter beside the listener takes its cutoff from the curve's first key.
    AudioLowPassFilter* lowPass = NewObject<AudioLowPassFilter>();
    lowPass->ResetToDefaults();
    listener->GetGameObject().AddComponentInternal(lowPass);
    for (const auto& [key, hz] : {std::pair<float, float>{0.5f, 11005}, {-1.0f, 10}, {3.0f, 22000}})
    {
        Keyframe k(0, key);
        lowPass->GetCustomLowpassLevelCurve().Assign(&k, &k + 1);
        world.Frame();
        float value = 0;
        ASSERT_EQ(lowPass->GetDSP()->getParameter(0, &value, nullptr, 0), audiokit::kOK);
        EXPECT_NEAR(value, hz, 0.01f) << key;
    }
}

TEST(AudioSource, OldDataIsRescaledAndPlays2D)
{
    SourceWorld world;
    AudioSource* source = world.AddSource(nullptr);
    // A version-2 source with max distance 100 and a roll-off key at 50 reads it at 0.5.
    source->SetMaxDistance(100);
    AnimationCurve& curve = source->GetCustomCurve(AudioSource::kRolloffCurve);
    Keyframe keys[] = {Keyframe(0, 1), Keyframe(50, 0.25f)};
    curve.Assign(keys, keys + 2);
    curve.ScaleTime(1.0f / source->GetMaxDistance());
    EXPECT_FLOAT_EQ(curve.GetKey(1).time, 0.5f);

    // A low-pass curve stored over distance ends at max distance 500 read as 50 / 500.
    AudioLowPassFilter* lowPass = NewObject<AudioLowPassFilter>();
    lowPass->ResetToDefaults();
    Keyframe lp[] = {Keyframe(0, 1), Keyframe(50, 0)};
    lowPass->GetCustomLowpassLevelCurve().Assign(lp, lp + 2);
    source->GetGameObject().AddComponentInternal(lowPass);
    source->SetMaxDistance(500);
    lowPass->ConvertCurveToDistanceFraction(500);
    EXPECT_FLOAT_EQ(lowPass->GetCustomLowpassLevelCurve().GetKey(1).time, 50.0f) << "current data is left alone";

    // The legacy roll-off of version 1 data is built over distance and rescaled to 0..1.
    source->SetVolume(1.0f);
    source->BuildLegacyRolloffCurve(1.0f, 0.0f, 1.0f);
    const AnimationCurve& legacy = source->GetCustomCurve(AudioSource::kRolloffCurve);
    EXPECT_EQ(legacy.GetKey(legacy.GetKeyCount() - 1).time, 500.0f);
    EXPECT_NEAR(legacy.GetKey(0).value, 1.0f, 1e-6f);
}

TEST(AudioSource, PanRolloffAndDopplerAreHeard)
{
    const std::string wav = AudioTestPath("audiosource_heard.wav");
    uint64_t scheduledOnset = 0;
    {
        SourceWorld world(wav);
        world.AddListener();
        AudioClip* low = ToneClip("heard_440.wav", 0.5, 440);
        AudioClip* high = ToneClip("heard_880.wav", 0.5, 880);
        // 0-0.5 s: 440 Hz left (2D); 0.5-1 s: 880 Hz right.
        AudioSource* left = world.AddSource(low);
        left->SetSpatialBlend(0);
        left->m_Pan2D = -1;
        left->Play();
        world.Run(0.5);
        AudioSource* right = world.AddSource(high);
        right->SetSpatialBlend(0);
        right->m_Pan2D = 1;
        right->Play();
        world.Run(0.5);

        // 1-2 s: a 3D source 1 unit away, then (2-3 s) 10 units away: 20 dB down.
        AudioClip* hum = ToneClip("heard_hum.wav", 4.0, 330);
        AudioSource* near = world.AddSource(hum, Vector3f(0, 0, 1));
        near->SetLoop(true);
        near->Play();
        world.Run(1.0);
        TransformOf(*near).SetPosition(Vector3f(0, 0, 10));
        world.Run(1.0);
        near->Stop(true);

        // 3-4.5 s: a source 2 units ahead going away at 34 units/s: 0.9 of its pitch.
        AudioSource* mover = world.AddSource(low, Vector3f(0, 0, 2));
        AudioClip* long440 = ToneClip("heard_long.wav", 2.0, 440);
        mover->SetClip(long440);
        mover->m_RolloffMode = AudioSource::kRolloffLinear;
        mover->SetMinDistance(0);
        mover->SetMaxDistance(1000);
        mover->Play();
        for (int i = 0; i < 90; ++i)
        {
            TransformOf(*mover).SetPosition(Vector3f(0, 0, 2 + 34.0f * (i + 1) / 60));
            world.Frame();
        }
        mover->Stop(true);

        // 5 s + a pause of 0.5 s: a start at DSP time 5.5 moves by the pause.
        AudioSource* scheduled = world.AddSource(low);
        scheduled->SetSpatialBlend(0);
        scheduled->Play(5.5);
        world.Frame();
        world.manager->SetPlayerPause(true);
        world.Run(0.5);
        world.manager->SetPlayerPause(false);
        scheduledOnset = static_cast<uint64_t>(5.5 * kRate) + world.manager->GetPausedDSPTotal();
        world.Run(1.5);
        world.Close();
    }
    const wavcheck::Audio audio = ReadMix(wav);
    EXPECT_GE(wavcheck::BalanceDb(audio, 0.1, 0.3), 12.0);
    EXPECT_LE(wavcheck::BalanceDb(audio, 0.6, 0.3), -12.0);
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, 0, 0.1, 0.3), 440, 3);
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, 1, 0.6, 0.3), 880, 5);

    const double at1 = wavcheck::RmsDb(audio, -1, 1.2, 0.6);
    const double at10 = wavcheck::RmsDb(audio, -1, 2.2, 0.6);
    EXPECT_NEAR(at1 - at10, 20.0, 1.0);

    EXPECT_NEAR(wavcheck::DominantFrequency(audio, -1, 3.3, 1.0), 0.9 * 440, 0.005 * 396);

    // The tone's first sample is sin 0 = 0: the first sound is the sample after the onset.
    EXPECT_EQ(wavcheck::FirstFrameAbove(audio, 0.0f, static_cast<long long>(4.6 * kRate)),
              static_cast<long long>(scheduledOnset) + 1);
}

// The lockstep mixer mixes only the whole blocks the clock has passed, so it is up to a block
// behind the frame: a sound played (or resumed) in a frame still starts at that frame's sample.
TEST(AudioSource, APlayedSoundStartsAtTheSampleOfTheFrameItWasPlayedIn)
{
    enum class Action
    {
        Play,
        PlayOneShot,
        ResumeAfterPause,
    };
    struct Case
    {
        const char* name;
        Action action;
        int frame; // the frame whose scripts play the sound (or resume it)
    };
    const Case cases[] = {
        {"Play", Action::Play, 7},
        {"PlayOneShot", Action::PlayOneShot, 11},
        {"Play after Pause resumes", Action::ResumeAfterPause, 17},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string wav = AudioTestPath("audiosource_onset.wav");
        long long onset = 0, quietFrom = 0;
        {
            SourceWorld world(wav);
            world.AddListener();
            AudioClip* clip = ToneClip("onset_440.wav", 1.0, 440);
            // Given its clip after it woke, so that it does not play on waking.
            AudioSource* source = world.AddSource(nullptr);
            if (row.action != Action::PlayOneShot)
                source->SetClip(clip);
            source->SetSpatialBlend(0);
            for (int frame = 1; frame <= row.frame + 20; ++frame)
            {
                world.BeginFrame();
                if (row.action == Action::ResumeAfterPause && frame == 2)
                    source->Play();
                if (row.action == Action::ResumeAfterPause && frame == 5)
                {
                    source->Pause();
                    quietFrom = world.ClockSample(kRate) + 1;
                }
                if (frame == row.frame)
                {
                    onset = world.ClockSample(kRate);
                    if (row.action == Action::PlayOneShot)
                        source->PlayOneShot(*clip, 1.0f);
                    else
                        source->Play();
                }
                world.EndFrame();
            }
            world.Close();
        }
        const wavcheck::Audio audio = ReadMix(wav);
        ASSERT_GT(onset, 2048) << "the play comes after the mixer's first block";
        if (row.action == Action::ResumeAfterPause)
        {
            // Quiet from the pause to the resume (the tone goes on mid-wave, so it is heard at once).
            EXPECT_EQ(wavcheck::FirstFrameAbove(audio, 0.0f, quietFrom), onset);
        }
        else
        {
            // The tone's first sample is sin 0 = 0: the first sound is the sample after the onset.
            EXPECT_EQ(wavcheck::FirstFrameAbove(audio, 0.0f), onset + 1);
        }
    }
}

// Stop and Pause in a frame's scripts silence the source from that frame's sample on, exact to
// the sample, though the mixer has yet to mix the block that sample lies in; Play after Pause or
// Stop sounds again from its own frame's sample. A filter on the source (a memoryless one, so that
// nothing of it rings on) changes none of that: the source sounds through it up to the sample.
TEST(AudioSource, AStoppedOrPausedSoundFallsSilentAtTheSampleOfTheFrameItWasCalledIn)
{
    for (const bool filtered : {false, true})
    {
        SCOPED_TRACE(filtered ? "through a filter" : "no filter");
        enum class Action
        {
            Stop,
            StopOneShot,
            Pause,
            PauseThenPlay,
            StopThenPlay,
        };
        struct Case
        {
            const char* name;
            Action action;
        };
        const Case cases[] = {
            {"Stop", Action::Stop},
            {"Stop of a one-shot", Action::StopOneShot},
            {"Pause", Action::Pause},
            {"Pause, then Play in the next frame", Action::PauseThenPlay},
            {"Stop, then Play in the next frame", Action::StopThenPlay},
        };
        constexpr int kPlayFrame = 3, kSilenceFrame = 10, kFrames = 30;
        for (const Case& row : cases)
        {
            SCOPED_TRACE(row.name);
            const std::string wav = AudioTestPath("audiosource_silence.wav");
            long long silentFrom = 0, resumedAt = -1;
            {
                SourceWorld world(wav);
                world.AddListener();
                AudioClip* clip = ToneClip("silence_440.wav", 1.0, 440);
                AudioSource* source = world.AddSource(nullptr);
                if (filtered)
                {
                    AudioDistortionFilter* distortion = NewObject<AudioDistortionFilter>();
                    distortion->ResetToDefaults();
                    source->GetGameObject().AddComponentInternal(distortion);
                }
                if (row.action != Action::StopOneShot)
                    source->SetClip(clip);
                source->SetSpatialBlend(0);
                for (int frame = 1; frame <= kFrames; ++frame)
                {
                    world.BeginFrame();
                    if (frame == kPlayFrame)
                    {
                        if (row.action == Action::StopOneShot)
                            source->PlayOneShot(*clip, 1.0f);
                        else
                            source->Play();
                    }
                    if (frame == kSilenceFrame)
                    {
                        silentFrom = world.ClockSample(kRate);
                        if (row.action == Action::Stop || row.action == Action::StopOneShot ||
                            row.action == Action::StopThenPlay)
                            source->Stop(true);
                        else
                            source->Pause();
                    }
                    if (frame == kSilenceFrame + 1 &&
                        (row.action == Action::PauseThenPlay || row.action == Action::StopThenPlay))
                    {
                        resumedAt = world.ClockSample(kRate);
                        source->Play();
                    }
                    world.EndFrame();
                }
                world.Close();
            }
            const wavcheck::Audio audio = ReadMix(wav);
            ASSERT_GT(audio.frames(), static_cast<size_t>(silentFrom));
            // Sounding up to the sample before (every sample of the last frame, where the tone is
            // not at a zero crossing), silent from it: to the resume, or to the end.
            long long quiet = 0;
            for (long long f = silentFrom - kRate / 60; f < silentFrom; ++f)
                quiet += std::fabs(audio.samples[0][static_cast<size_t>(f)]) < 1e-4f ? 1 : 0;
            EXPECT_LE(quiet, 2) << "samples of the last frame before the silence that are silent";
            EXPECT_GT(std::fabs(audio.samples[0][static_cast<size_t>(silentFrom - 1)]), 0.0f);
            // A Play after a Stop starts the tone again at sin 0 = 0: it is heard a sample later.
            const long long heardAgain = row.action == Action::StopThenPlay ? resumedAt + 1 : resumedAt;
            EXPECT_EQ(wavcheck::FirstFrameAbove(audio, 0.0f, silentFrom), heardAgain);
        }
    }
}

TEST(AudioSource, OneShotsOverlapAndStopTogether)
{
    const std::string wav = AudioTestPath("audiosource_oneshots.wav");
    {
        SourceWorld world(wav);
        world.AddListener();
        AudioClip* a = ToneClip("shot_a.wav", 1.0, 300);
        AudioClip* b = ToneClip("shot_b.wav", 1.0, 470);
        AudioClip* c = ToneClip("shot_c.wav", 1.0, 710);
        AudioSource* source = world.AddSource(nullptr);
        source->SetSpatialBlend(0);
        source->PlayOneShot(*a, 1.0f);
        world.Run(0.1);
        source->PlayOneShot(*b, 1.0f);
        world.Run(0.1);
        source->PlayOneShot(*c, 1.0f);
        world.Run(0.3);
        source->Stop(true);
        world.Run(0.5);
        world.Close();
    }
    const wavcheck::Audio audio = ReadMix(wav);
    const double one = wavcheck::RmsDb(audio, -1, 0.02, 0.06);
    const double three = wavcheck::RmsDb(audio, -1, 0.25, 0.2);
    EXPECT_NEAR(three - one, 10 * std::log10(3.0), 1.0) << "three uncorrelated tones sum in power";
    EXPECT_LT(wavcheck::RmsDb(audio, -1, 0.6, 0.3), -90.0) << "Stop ended all three";
}

namespace
{
// The script side: every FilterScript reads audio; its filter writes a 440 Hz sine over the block.
std::vector<AudioCustomFilter*> s_MadeFilters;
double s_Phase = 0;

AudioScriptingHooks GeneratorHooks()
{
    AudioScriptingHooks hooks;
    hooks.hasFilterRead = [](Behaviour* owner) { return dynamic_cast<FilterScript*>(owner) != nullptr; };
    hooks.ensureFilter = [](Behaviour* owner) {
        if (dynamic_cast<FilterScript*>(owner) != nullptr)
            s_MadeFilters.push_back(new AudioCustomFilter(owner));
    };
    static std::vector<float> s_Array;
    hooks.newFloatArray = [](uint32_t length, float** data) -> uint32_t {
        s_Array.assign(length, 0.0f);
        *data = s_Array.data();
        return 1;
    };
    hooks.freeFloatArray = [](uint32_t) {};
    hooks.callFilterRead = [](Behaviour*, uint32_t, int32_t channels) {
        for (size_t frame = 0; frame < s_Array.size() / channels; ++frame)
        {
            const float v = 0.25f * static_cast<float>(std::sin(s_Phase));
            s_Phase += 2 * M_PI * 440.0 / kRate;
            for (int c = 0; c < channels; ++c)
                s_Array[frame * channels + c] = v;
        }
        return true;
    };
    return hooks;
}
} // namespace

TEST(AudioSource, WithoutAClipItPlaysItsScriptFilterUntilTheFilterGoes)
{
    RegisterClass_FilterScript();
    const AudioScriptingHooks hooks = GeneratorHooks();
    SetAudioScriptingHooks(&hooks);
    const std::string wav = AudioTestPath("audiosource_generator.wav");
    {
        SourceWorld world(wav);
        world.AddListener();
        AudioSource* source = world.AddSource(nullptr);
        source->SetSpatialBlend(0);
        FilterScript* script = NewObject<FilterScript>();
        source->GetGameObject().AddComponentInternal(script);
        script->SetEnabled(true);
        source->Play();
        ASSERT_EQ(s_MadeFilters.size(), 1u);
        EXPECT_EQ(s_MadeFilters[0]->GetPlayingSource(), source);
        ASSERT_EQ(s_MadeFilters[0]->GetDSP()->setBypass(false), audiokit::kOK);
        world.Run(0.5);
        EXPECT_TRUE(source->IsPlaying());
        // The behaviour's filter goes (its behaviour destroyed): the source stops.
        delete s_MadeFilters[0];
        s_MadeFilters.clear();
        EXPECT_FALSE(source->GetMainChannel().IsValid());
        EXPECT_FALSE(source->IsPlaying());
        world.Run(0.5);
        world.Close();
    }
    SetAudioScriptingHooks(nullptr);
    const wavcheck::Audio audio = ReadMix(wav);
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, -1, 0.1, 0.3), 440, 3);
    EXPECT_LT(wavcheck::RmsDb(audio, -1, 0.6, 0.3), -90.0);
}

namespace
{
float s_PluginGain = 0.25f;
int32_t SpaceAttenuation(void*, float, float, float* out)
{
    *out = s_PluginGain;
    return 0;
}
int32_t SpaceCreate(QuellinAudioEffectState* state)
{
    if (state->spatializerdata != nullptr)
        state->spatializerdata->distanceattenuationcallback = reinterpret_cast<void*>(&SpaceAttenuation);
    return 0;
}
int32_t SpaceProcess(QuellinAudioEffectState*, float* in, float* out, uint32_t length, int32_t channels, int32_t)
{
    std::memcpy(out, in, sizeof(float) * length * channels);
    return 0;
}
QuellinAudioEffectDefinition SpaceDefinition()
{
    QuellinAudioEffectDefinition d = {};
    d.structsize = sizeof d;
    d.paramstructsize = sizeof(QuellinAudioParameterDefinition);
    std::strncpy(d.name, "Space", sizeof d.name - 1);
    d.flags = 2; // a spatializer
    d.create = &SpaceCreate;
    d.process = &SpaceProcess;
    return d;
}
QuellinAudioEffectDefinition s_Space = SpaceDefinition();
void* s_SpaceList[1] = {&s_Space};
int32_t SpacePlugin(void*** out)
{
    *out = s_SpaceList;
    return 1;
}
} // namespace

TEST(AudioSource, SpatializerSitsBeforeOrAfterTheFiltersAndAttenuates)
{
    SourceWorld world;
    world.AddListener();
    NativePluginRecord record = {};
    record.audioEffectDefinitions = &SpacePlugin;
    AddNativePlugin(record);
    AudioManager::Settings settings = world.manager->GetSettings();
    settings.spatializerPlugin = "Space";
    world.manager->SetSettings(settings);
    AudioClip* clip = ToneClip("space.wav", 1.0, 440);
    AudioSource* source = world.AddSource(clip, Vector3f(0, 0, 10));
    AudioLowPassFilter* lowPass = NewObject<AudioLowPassFilter>();
    lowPass->ResetToDefaults();
    source->GetGameObject().AddComponentInternal(lowPass);
    source->SetSpatialize(true);
    source->Play();
    world.Frame();
    ASSERT_NE(source->GetSpatializerDSP(), nullptr);
    struct Case
    {
        const char* what;
        bool postEffects;
        bool bypass;
        bool inDry;
    };
    const Case cases[] = {{"before the filters", false, false, true},
                          {"after the filters", true, false, false},
                          {"bypassed effects: before", true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        source->m_SpatializePostEffects = c.postEffects;
        source->m_BypassEffects = c.bypass;
        source->ApplyChannelProperties();
        audiokit::DSP* head = nullptr;
        (c.inDry ? source->GetDryGroup() : source->GetWetGroup())->getDSPHead(&head);
        EXPECT_EQ(head, source->GetSpatializerDSP());
    }
    // The plug-in's distance attenuation replaces the roll-off; the kit's callback answers 1.
    EXPECT_FLOAT_EQ(source->CalculateGain(), 0.25f);
    EXPECT_FLOAT_EQ(AudioSource::RolloffCallback(source->GetMainChannel()->GetFMODChannel(), 10), 1.0f);

    // A named plug-in that is missing: the warning, and the source plays unspatialized.
    LogRecorder log;
    settings.spatializerPlugin = "Missing";
    world.manager->SetSettings(settings);
    source->SetSpatialize(false);
    source->SetSpatialize(true);
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Audio source failed to initialize audio spatializer. An audio spatializer is "
                                         "specified in the audio project settings, but the associated plugin was not "
                                         "found or initialized properly."),
              1u);
    source->Stop(true);
    ClearNativePlugins();
}

TEST(AudioSource, StoredDataOfVersion2IsRescaledWhenRead)
{
    SourceWorld world;
    AudioSource* stored = world.AddSource(nullptr);
    stored->SetMaxDistance(100);
    Keyframe keys[] = {Keyframe(0, 1), Keyframe(50, 0.25f)};
    stored->GetCustomCurve(AudioSource::kRolloffCurve).Assign(keys, keys + 2);
    stored->GetCustomCurve(AudioSource::kPanLevelCurve).Assign(keys, keys + 2);
    stored->GetCustomCurve(AudioSource::kReverbZoneMixCurve).Assign(keys, keys + 2);
    TypeTree tree = TreeOf(*stored);
    const std::vector<uint8_t> bytes = WriteBytes(*stored);
    struct Case
    {
        int16_t version;
        float rolloffKeyTime;
        bool upgraded;
    };
    for (const Case& c : {Case{4, 50.0f, false}, Case{3, 50.0f, true}, Case{2, 0.5f, true}})
    {
        SCOPED_TRACE(c.version);
        tree.GetNode(tree.Root()).m_Version = c.version;
        AudioSource* read = NewObject<AudioSource>();
        ASSERT_TRUE(ReadThroughTree(*read, tree, bytes));
        EXPECT_FLOAT_EQ(read->GetCustomCurve(AudioSource::kRolloffCurve).GetKey(1).time, c.rolloffKeyTime);
        EXPECT_FLOAT_EQ(read->GetCustomCurve(AudioSource::kPanLevelCurve).GetKey(1).time, c.rolloffKeyTime);
        EXPECT_FLOAT_EQ(read->GetCustomCurve(AudioSource::kReverbZoneMixCurve).GetKey(1).time, 50.0f)
            << "the reverb-zone mix is not rescaled";
        EXPECT_EQ(read->WasUpgraded(), c.upgraded);
        DestroyObjectChecked(read, true);
    }

    // A low-pass curve of version 2 ends at 50 over distance; beside a source with max distance
    // 500 it is read at 50 / 500 = 0.1.
    AudioLowPassFilter* lowPass = NewObject<AudioLowPassFilter>();
    lowPass->ResetToDefaults();
    Keyframe lp[] = {Keyframe(0, 1), Keyframe(50, 0)};
    lowPass->GetCustomLowpassLevelCurve().Assign(lp, lp + 2);
    TypeTree lowPassTree = TreeOf(*lowPass);
    lowPassTree.GetNode(lowPassTree.Root()).m_Version = 2;
    const std::vector<uint8_t> lowPassBytes = WriteBytes(*lowPass);
    AudioLowPassFilter* old = NewObject<AudioLowPassFilter>();
    ASSERT_TRUE(ReadThroughTree(*old, lowPassTree, lowPassBytes));
    EXPECT_TRUE(old->NeedsCurveConversion());
    AudioClip* clip = ToneClip("lowpass_v2.wav", 0.5, 440);
    AudioSource* source = world.AddSource(clip, Vector3f(0, 0, 25));
    source->SetMaxDistance(500);
    source->GetGameObject().AddComponentInternal(old);
    source->Play();
    world.Frame(); // the first 3D update converts the curve
    EXPECT_FALSE(old->NeedsCurveConversion());
    EXPECT_FLOAT_EQ(old->GetCustomLowpassLevelCurve().GetKey(1).time, 0.1f);
    old->ConvertCurveToDistanceFraction(source->GetMaxDistance());
    EXPECT_FLOAT_EQ(old->GetCustomLowpassLevelCurve().GetKey(1).time, 0.1f) << "converted once";
    DestroyObjectChecked(lowPass, true);
}

TEST(AudioSource, AKitResetReleasesItsKitObjectsAndPlayMakesThemAgain)
{
    SourceWorld world;
    AudioListener* listener = world.AddListener();
    AudioClip* clip = ToneClip("reset.wav", 1.0, 440);
    AudioSource* source = world.AddSource(clip);
    AudioLowPassFilter* lowPass = NewObject<AudioLowPassFilter>();
    lowPass->ResetToDefaults();
    source->GetGameObject().AddComponentInternal(lowPass);
    source->SetLoop(true);
    source->Play();
    world.Frame();
    ASSERT_TRUE(source->IsPlaying());
    ASSERT_NE(source->GetDryGroup(), nullptr);
    audiokit::DSP* before = nullptr;
    source->GetWetGroup()->getDSPHead(&before);
    EXPECT_EQ(before, lowPass->GetDSP());

    // Channels ending while the kit closes make no units on the closing system: nothing is
    // left to fail afterwards.
    LogRecorder log;
    world.manager->ResetAudioSystem();
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    EXPECT_FALSE(source->IsPlaying()) << "the close stopped it";
    EXPECT_FALSE(source->GetMainChannel().IsValid());
    EXPECT_EQ(world.manager->GetListener(), listener) << "listeners stay linked";

    source->Play();
    world.Frame();
    EXPECT_TRUE(source->IsPlaying());
    ASSERT_NE(source->GetDryGroup(), nullptr);
    audiokit::DSP* head = nullptr;
    source->GetWetGroup()->getDSPHead(&head);
    EXPECT_EQ(head, lowPass->GetDSP()) << "the filter's new unit is in the new chain";
    source->Stop(true);
    EXPECT_EQ(log.Count("Error executing"), 0u);
    DestroyObjectChecked(clip, true);
}

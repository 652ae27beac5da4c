// The kit end to end: generated tones through channels, groups and effects, mixed in lockstep
// into WAV files and measured with the WAV checker.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include <pthread.h>
#include <unistd.h>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"
#include "Kits/AudioKit/SampleBank.h"
#include "Tools/WavCheck/WavCheck.h"

using namespace audiokit;

namespace
{
constexpr int kRate = 22050;
constexpr int64_t kTicks = 705600000;

// Named by process: test programs of other checkouts on the same machine write the same files.
std::string Temp(const std::string& name)
{
    return testing::TempDir() + "audiokit_" + std::to_string(getpid()) + "_" + name;
}

// Compares a mix with the one a test expects, sample by sample: `expected` is asked once per frame,
// in order, with the first channel's sample, and answers the value every one of the first
// `channels` channels must hold within `tolerance`, or nothing when any value is right there.
// Fails naming the first wrong sample and how many are wrong.
void ExpectSamples(const wavcheck::Audio& audio, size_t channels, float tolerance,
                   const std::function<std::optional<float>(long long frame, float got)>& expected)
{
    long long wrong = 0, firstWrong = -1;
    for (long long f = 0; f < static_cast<long long>(audio.frames()); ++f)
    {
        const std::optional<float> want = expected(f, audio.samples[0][static_cast<size_t>(f)]);
        if (!want)
            continue;
        for (size_t ch = 0; ch < channels; ++ch)
            if (std::fabs(audio.samples[ch][static_cast<size_t>(f)] - *want) > tolerance)
            {
                ++wrong;
                if (firstWrong < 0)
                    firstWrong = f;
            }
    }
    EXPECT_EQ(wrong, 0) << "first at sample " << firstWrong;
}

// A system mixing in lockstep into a float WAV (or another output), driven by a clock the test
// advances.
class KitRun
{
public:
    explicit KitRun(const std::string& wav, int softwareChannels = 32, int maxChannels = 64,
                    OutputKind kind = OutputKind::Wav)
        : m_Path(Temp(wav))
    {
        OutputConfig config;
        config.kind = kind;
        config.wavPath = m_Path;
        config.wavFloat = true;
        config.pacing = Pacing::Lockstep;
        config.clockTicks = [this] { return m_Clock.load(); };
        config.ticksPerSecond = kTicks;
        SetOutputConfig(config);
        EXPECT_EQ(System_Create(&system), kOK);
        EXPECT_EQ(system->setSoftwareChannels(softwareChannels), kOK);
        EXPECT_EQ(system->init(maxChannels, kInitNormal, nullptr), kOK);
        EXPECT_EQ(system->getMasterChannelGroup(&master), kOK);
    }
    ~KitRun()
    {
        if (system)
            system->release();
        SetOutputConfig(OutputConfig());
        std::remove(m_Path.c_str());
    }
    // Frame-paced updates: 60 a second.
    void play(double seconds)
    {
        int frames = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i)
        {
            m_Clock += kTicks / 60;
            ASSERT_EQ(system->update(), kOK);
        }
    }
    wavcheck::Audio finish()
    {
        system->release();
        system = nullptr;
        wavcheck::Audio audio;
        std::string why;
        EXPECT_EQ(wavcheck::ReadWav(m_Path, audio, why), wavcheck::ReadStatus::Ok) << why;
        return audio;
    }
    const std::string& path() const { return m_Path; }
    // The clock alone moves on (no update).
    void advance(int64_t ticks) { m_Clock += ticks; }

    System* system = nullptr;
    ChannelGroup* master = nullptr;

private:
    std::string m_Path;
    std::atomic<int64_t> m_Clock{0};
};

// Mono 16-bit samples as an in-memory sound.
Sound* RawSound(System* system, const std::vector<int16_t>& pcm, unsigned mode, int rate = kRate)
{
    CreateSoundExInfo ex{};
    ex.cbsize = sizeof ex;
    ex.length = static_cast<unsigned>(pcm.size() * 2);
    ex.numchannels = 1;
    ex.defaultfrequency = rate;
    ex.format = kFormatPCM16;
    Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(pcm.data()),
                                  mode | kModeOpenMemory | kModeOpenRaw | kModeCreateSample, &ex, &sound),
              kOK);
    return sound;
}

// A mono 16-bit tone as an in-memory sound.
Sound* Tone(System* system, double hz, double seconds, float amplitude = 0.5f, unsigned mode = kModeLoopNormal,
            int rate = kRate)
{
    std::vector<int16_t> pcm(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lrint(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate)));
    return RawSound(system, pcm, mode, rate);
}

// Sample i of a sawtooth of 1000 steps, never 0: a sample-exact test reads where it stands.
std::vector<int16_t> Sawtooth(int length)
{
    std::vector<int16_t> pcm(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        pcm[static_cast<size_t>(i)] = static_cast<int16_t>(16 + (i % 1000) * 16);
    return pcm;
}

// The gain of a mono channel panned to the middle.
const float kCentreGain = std::cos(0.78539816f);

// The first sample of a frame at 60 frames a second.
long long FrameSample(int frame)
{
    return static_cast<long long>(frame) * kRate / 60;
}

Channel* Play(System* system, Sound* sound)
{
    Channel* channel = nullptr;
    EXPECT_EQ(system->playSound(kChannelFree, sound, true, &channel), kOK);
    return channel;
}
} // namespace

// ---------------------------------------------------------------------------------------------
TEST(AudioKitSystem, LockstepSecondsGiveExactFramesAndTheSameBytesTwice)
{
    std::string bytes[2];
    for (int run = 0; run < 2; ++run)
    {
        KitRun kit("lockstep.wav");
        Channel* c = Play(kit.system, Tone(kit.system, 440, 1.0));
        c->setPaused(false);
        kit.play(2.0);
        wavcheck::Audio audio = kit.finish();
        EXPECT_EQ(audio.frames(), static_cast<size_t>(2 * kRate));
        EXPECT_NEAR(wavcheck::DominantFrequency(audio, 0, 0.5, 1.0), 440, 1.0);
        std::ifstream in(kit.path(), std::ios::binary);
        bytes[run].assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(bytes[0], bytes[1]);
}

// In lockstep an update returns once the clock's whole blocks are mixed, every unit's callback
// run on each. The null device's blocks, which nobody hears, are mixed by the updating thread
// itself; a heard device's stay on the mixer thread, where a script filter's block expects to be.
TEST(AudioKitSystem, ALockstepUpdateMixesTheClocksBlocksOnTheNullDevicesOwnThread)
{
    struct Counter
    {
        std::atomic<int> blocks{0};
        std::atomic<int> elsewhere{0}; // blocks read on a thread other than the test's
        std::thread::id updater;
    };
    const struct
    {
        const char* what;
        OutputKind kind;
        bool onUpdater;
    } cases[] = {{"the null device", OutputKind::Null, true}, {"a WAV file", OutputKind::Wav, false}};
    for (const auto& c : cases)
    {
        KitRun kit("mixing-thread.wav", 32, 64, c.kind);
        Counter counter;
        counter.updater = std::this_thread::get_id();
        DSPDescription desc{};
        std::snprintf(desc.name, sizeof desc.name, "counter");
        desc.userdata = &counter;
        desc.read = [](DSPState* state, float* in, float* out, unsigned length, int, int channels) {
            void* data = nullptr;
            state->instance->getUserData(&data);
            Counter* counted = static_cast<Counter*>(data);
            ++counted->blocks;
            if (std::this_thread::get_id() != counted->updater)
                ++counted->elsewhere;
            std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned>(channels));
            return kOK;
        };
        DSP* unit = nullptr;
        ASSERT_EQ(kit.system->createDSP(&desc, &unit), kOK);
        ASSERT_EQ(kit.master->addDSP(unit, nullptr), kOK);
        kit.play(1.0);
        // 22,050 frames passed: 21 whole blocks of 1,024, each mixed once by the time update returns.
        EXPECT_EQ(counter.blocks.load(), 21) << c.what;
        EXPECT_EQ(counter.elsewhere.load(), c.onUpdater ? 0 : 21) << c.what;
    }
}

TEST(AudioKitSystem, SettingsClampAndReadBack)
{
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    struct Case
    {
        int rate;
        Result result;
    } rates[] = {{8000, kOK}, {96000, kOK}, {7999, kErrInvalidParam}, {96001, kErrInvalidParam}, {22050, kOK}};
    for (const Case& c : rates)
        EXPECT_EQ(system->setSoftwareFormat(c.rate, kFormatPCMFloat, 0, 8, kResampleLinear), c.result) << c.rate;
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 22050);
    unsigned length = 0;
    int count = 0;
    system->getDSPBufferSize(&length, &count);
    EXPECT_EQ(length, 1024u);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(system->set3DSettings(NAN, 1, 1), kErrInvalidFloat);
    EXPECT_EQ(system->set3DSettings(1, INFINITY, 1), kErrInvalidFloat);
    unsigned level = 1;
    EXPECT_EQ(Debug_GetLevel(&level), kOK);
    EXPECT_EQ(std::string(ErrorString(36)), "An invalid object handle was used.");
    EXPECT_EQ(std::string(ErrorString(96)), "Unknown error.");
    system->release();
}

// ---------------------------------------------------------------------------------------------
TEST(AudioKitChannel, StartDelayBeginsAtThatSample)
{
    KitRun kit("delay.wav");
    Channel* c = Play(kit.system, Tone(kit.system, 1000, 1.0, 0.5f, kModeLoopNormal));
    const unsigned start = 5000;
    ASSERT_EQ(c->setDelay(kDelayDSPClockStart, 0, start), kOK);
    ASSERT_EQ(c->setDelay(kDelayDSPClockEnd, 0, 15000), kOK);
    c->setPaused(false);
    kit.play(1.0);
    wavcheck::Audio audio = kit.finish();
    // The tone's first sample is 0; its second is the first audible one.
    long long first = wavcheck::FirstFrameAbove(audio, 0.01f);
    EXPECT_GE(first, start);
    EXPECT_LE(first, start + 2);
    EXPECT_LT(wavcheck::RmsDb(audio, 0, 16000.0 / kRate, 0.2), -90);
    EXPECT_GT(wavcheck::RmsDb(audio, 0, 6000.0 / kRate, 0.2), -15);
}

// In lockstep the mixer runs up to a block behind the clock; a channel played, or resumed, in a
// frame still starts at that frame's sample, not at the first sample of the block being mixed.
TEST(AudioKitChannel, InLockstepAChannelStartsAtTheFrameItWasPlayedOrResumedIn)
{
    struct Case
    {
        const char* name;
        int playFrame;   // the frame (of 60 a second) whose update precedes the play
        int resumeFrame; // -1: played unpaused; else played paused and resumed after this frame
        unsigned delay;  // a start delay set at the play (0: none)
    };
    const Case cases[] = {
        {"played unpaused", 7, -1, 0},
        {"played paused, resumed later", 3, 11, 0},
        {"a start delay already passed", 9, -1, 100},
        {"a start delay after the frame", 9, -1, 5000},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        KitRun kit("lockstep-onset.wav");
        Sound* tone = Tone(kit.system, 1000, 1.0, 0.5f, kModeLoopNormal);
        kit.play(row.playFrame / 60.0);
        Channel* c = nullptr;
        ASSERT_EQ(kit.system->playSound(kChannelFree, tone, row.resumeFrame >= 0, &c), kOK);
        if (row.delay)
        {
            ASSERT_EQ(c->setDelay(kDelayDSPClockStart, 0, row.delay), kOK);
        }
        int startFrame = row.playFrame;
        if (row.resumeFrame >= 0)
        {
            kit.play((row.resumeFrame - row.playFrame) / 60.0);
            ASSERT_EQ(c->setPaused(false), kOK);
            startFrame = row.resumeFrame;
        }
        kit.play(0.5);
        wavcheck::Audio audio = kit.finish();
        // The frame's sample: 367.5 samples a frame at this rate.
        const long long frameSample = static_cast<long long>(startFrame * static_cast<long long>(kRate) / 60);
        const long long expected = std::max<long long>(frameSample, row.delay);
        // The tone's first sample is 0; its second is the first audible one.
        long long first = wavcheck::FirstFrameAbove(audio, 0.01f);
        EXPECT_GE(first, expected);
        EXPECT_LE(first, expected + 2);
    }
}

// A pause or a stop in a frame acts at that frame's sample, though the mixer is up to a block
// behind the clock: the channel sounds up to it and is silent from it, a resume goes on from where
// the pause held it. The sound is a sawtooth (a new value every sample), so a mix that moves by a
// sample, or repeats or skips one, differs from the expected one.
TEST(AudioKitChannel, InLockstepPauseAndStopActAtTheSampleOfTheFrameTheyWereCalledIn)
{
    enum class Op
    {
        Play,
        Pause,
        Resume,
        Stop,
        GroupPause,
        GroupResume,
        GroupStop,
    };
    struct Step
    {
        int frame; // after this frame's update (60 a second)
        Op op;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"pause", {{2, Op::Play}, {7, Op::Pause}}},
        {"stop", {{2, Op::Play}, {7, Op::Stop}}},
        {"pause then resume within one block", {{2, Op::Play}, {7, Op::Pause}, {8, Op::Resume}}},
        {"resume then pause again within one block", {{2, Op::Play}, {4, Op::Pause}, {7, Op::Resume}, {8, Op::Pause}}},
        {"stop of a paused channel", {{2, Op::Play}, {7, Op::Pause}, {12, Op::Stop}}},
        {"stop in the block it was played in", {{7, Op::Play}, {8, Op::Stop}}},
        {"a group's stop", {{2, Op::Play}, {7, Op::GroupStop}}},
        {"a group's pause and resume within one block", {{2, Op::Play}, {7, Op::GroupPause}, {8, Op::GroupResume}}},
        {"a group paused while the channel is",
         {{2, Op::Play}, {4, Op::Pause}, {7, Op::GroupPause}, {8, Op::Resume}, {13, Op::GroupResume}}},
    };
    constexpr int kFrames = 30;
    constexpr int kLength = kRate * 2;
    const std::vector<int16_t> pcm = Sawtooth(kLength);
    const float gain = kCentreGain;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        KitRun kit("lockstep-pause-stop.wav");
        Sound* saw = RawSound(kit.system, pcm, kModeLoopOff);
        ASSERT_NE(saw, nullptr);
        ChannelGroup* group = nullptr;
        ASSERT_EQ(kit.system->createChannelGroup("steps", &group), kOK);
        Channel* channel = nullptr;
        int ends = 0;
        int frame = 0;
        for (const Step& step : row.steps)
        {
            kit.play((step.frame - frame) / 60.0);
            frame = step.frame;
            // The mixer is behind: the frame's sample lies inside a block still to mix.
            ASSERT_NE(FrameSample(frame) % 1024, 0);
            switch (step.op)
            {
                case Op::Play:
                    ASSERT_EQ(kit.system->playSound(kChannelFree, saw, true, &channel), kOK);
                    ASSERT_EQ(channel->setChannelGroup(group), kOK);
                    ASSERT_EQ(channel->setUserData(&ends), kOK);
                    ASSERT_EQ(channel->setCallback([](Channel* ch, ChannelCallbackType type, void*, void*) {
                        void* data = nullptr;
                        ch->getUserData(&data);
                        if (type == kChannelCallbackEnd)
                            ++*static_cast<int*>(data);
                        return kOK;
                    }),
                              kOK);
                    ASSERT_EQ(channel->setPaused(false), kOK);
                    break;
                case Op::Pause: ASSERT_EQ(channel->setPaused(true), kOK); break;
                case Op::Resume: ASSERT_EQ(channel->setPaused(false), kOK); break;
                case Op::Stop: ASSERT_EQ(channel->stop(), kOK); break;
                case Op::GroupPause: ASSERT_EQ(group->setPaused(true), kOK); break;
                case Op::GroupResume: ASSERT_EQ(group->setPaused(false), kOK); break;
                case Op::GroupStop: ASSERT_EQ(group->stop(), kOK); break;
            }
            if (step.op == Op::Stop || step.op == Op::GroupStop)
            {
                // Stopped at once for the caller, though its last samples are still to mix.
                bool playing = true;
                EXPECT_EQ(channel->isPlaying(&playing), kOK);
                EXPECT_FALSE(playing);
                int count = -1;
                EXPECT_EQ(kit.system->getChannelsPlaying(&count), kOK);
                EXPECT_EQ(count, 0);
                EXPECT_EQ(group->getNumChannels(&count), kOK);
                EXPECT_EQ(count, 0);
            }
        }
        kit.play((kFrames - frame) / 60.0);
        bool stopped = false;
        for (const Step& step : row.steps)
            stopped = stopped || step.op == Op::Stop || step.op == Op::GroupStop;
        if (stopped)
        {
            bool playing = true;
            EXPECT_EQ(channel->isPlaying(&playing), kErrInvalidHandle);
            EXPECT_EQ(ends, 1);
        }
        wavcheck::Audio audio = kit.finish();
        ASSERT_EQ(audio.frames(), static_cast<size_t>(FrameSample(kFrames)));
        // The mix expected sample by sample: the sawtooth where the channel sounds, held where
        // it or its group is paused, silence before the play and after the stop.
        bool playing = false, paused = false, groupPaused = false;
        size_t next = 0;
        long long position = 0;
        ExpectSamples(audio, 2, 1e-6f, [&](long long f, float) -> std::optional<float> {
            for (; next < row.steps.size() && FrameSample(row.steps[next].frame) <= f; ++next)
                switch (row.steps[next].op)
                {
                    case Op::Play: playing = true; break;
                    case Op::Pause: paused = true; break;
                    case Op::Resume: paused = false; break;
                    case Op::Stop:
                    case Op::GroupStop: playing = false; break;
                    case Op::GroupPause: groupPaused = true; break;
                    case Op::GroupResume: groupPaused = false; break;
                }
            if (playing && !paused && !groupPaused)
                return pcm[static_cast<size_t>(position++)] / 32768.0f * gain;
            return 0.0f;
        });
    }
}

// Many pauses and resumes while the mixer stands (the clock moves on with no update in between)
// are each heard where they were called: none of them merges with another however many there are.
TEST(AudioKitChannel, InLockstepEveryPauseToggleWhileTheMixerStandsIsKept)
{
    struct Case
    {
        const char* name;
        bool group; // toggled on the channel's group rather than on the channel
    };
    const Case cases[] = {{"the channel", false}, {"its group", true}};
    constexpr int kToggles = 24, kEvery = 150; // samples between toggles
    constexpr long long kFirstToggle = 3000;
    const std::vector<int16_t> pcm = Sawtooth(kRate);
    const float gain = kCentreGain;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        KitRun kit("lockstep-toggles.wav");
        Sound* saw = RawSound(kit.system, pcm, kModeLoopOff);
        ASSERT_NE(saw, nullptr);
        ChannelGroup* group = nullptr;
        ASSERT_EQ(kit.system->createChannelGroup("toggled", &group), kOK);
        Channel* c = nullptr;
        ASSERT_EQ(kit.system->playSound(kChannelFree, saw, false, &c), kOK);
        ASSERT_EQ(c->setChannelGroup(group), kOK);
        // The clock stands on sample 0 here; it moves on sample by sample, the mixer not at all.
        constexpr int64_t kTicksPerSample = kTicks / kRate;
        kit.advance(kFirstToggle * kTicksPerSample);
        for (int i = 0; i < kToggles; ++i)
        {
            const bool pause = i % 2 == 0;
            if (row.group)
            {
                ASSERT_EQ(group->setPaused(pause), kOK);
            }
            else
            {
                ASSERT_EQ(c->setPaused(pause), kOK);
            }
            kit.advance(kEvery * kTicksPerSample);
        }
        kit.play(0.3);
        wavcheck::Audio audio = kit.finish();
        // Sounding before the first toggle and between each resume and the next pause.
        long long position = 0;
        ExpectSamples(audio, 2, 1e-6f, [&](long long f, float) -> std::optional<float> {
            const long long toggle = f < kFirstToggle ? -1 : (f - kFirstToggle) / kEvery;
            const bool paused = toggle >= 0 && toggle < kToggles && toggle % 2 == 0;
            if (paused || position >= static_cast<long long>(pcm.size()))
                return 0.0f;
            return pcm[static_cast<size_t>(position++)] / 32768.0f * gain;
        });
    }
}

// A stopped channel's last samples, still to mix after the stop, neither hold up the sound that
// takes its slot in the same frame nor outlive the release of its sound.
TEST(AudioKitChannel, InLockstepAStoppedChannelsLastSamplesEndCleanly)
{
    constexpr int kLength = kRate;
    const std::vector<int16_t> pcm = Sawtooth(kLength);
    const float gain = kCentreGain;
    struct Case
    {
        const char* name;
        bool replaySlot;   // a new play in the channel's slot stops it
        bool releaseSound; // the sound is released right after the stop
    };
    const Case cases[] = {
        {"its slot played again in the frame", true, false},
        {"its sound released in the frame", false, true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        KitRun kit("lockstep-tail.wav");
        Sound* saw = RawSound(kit.system, pcm, kModeLoopOff);
        ASSERT_NE(saw, nullptr);
        kit.play(2 / 60.0);
        Channel* first = nullptr;
        ASSERT_EQ(kit.system->playSound(0, saw, false, &first), kOK);
        kit.play(5 / 60.0);
        Channel* second = nullptr;
        if (row.replaySlot)
        {
            ASSERT_EQ(kit.system->playSound(0, saw, false, &second), kOK);
        }
        else
        {
            ASSERT_EQ(first->stop(), kOK);
        }
        if (row.releaseSound)
        {
            ASSERT_EQ(saw->release(), kOK);
        }
        int playing = -1;
        ASSERT_EQ(kit.system->getChannelsPlaying(&playing), kOK);
        EXPECT_EQ(playing, row.replaySlot ? 1 : 0);
        kit.play(0.3);
        bool isPlaying = false;
        EXPECT_EQ(first->isPlaying(&isPlaying), kErrInvalidHandle);
        wavcheck::Audio audio = kit.finish();
        const long long played = FrameSample(2), stopped = FrameSample(7);
        ExpectSamples(audio, 1, 1e-6f, [&](long long f, float got) -> std::optional<float> {
            // Released with its sound, the channel may fall silent from the block still to mix.
            if (row.releaseSound && f >= stopped - 1024 && f < stopped && got == 0.0f)
                return std::nullopt;
            if (f >= played && f < stopped)
                return pcm[static_cast<size_t>(f - played)] / 32768.0f * gain;
            if (row.replaySlot && f >= stopped && f - stopped < kLength)
                return pcm[static_cast<size_t>(f - stopped)] / 32768.0f * gain;
            return 0.0f;
        });
    }
}

// A unit taken out of the chain a stopped channel's last samples pass through (a filter removed
// with its source's stop) never lets them through unprocessed: here the unit mutes, so nothing
// of the channel may be heard at all.
TEST(AudioKitChannel, InLockstepAStoppedChannelsLastSamplesAreNeverHeardPastARemovedUnit)
{
    KitRun kit("lockstep-tail-unit.wav");
    Sound* tone = Tone(kit.system, 1000, 1.0, 0.5f, kModeLoopNormal);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kit.system->createChannelGroup("filtered", &group), kOK);
    DSPDescription mute{};
    mute.read = [](DSPState*, float*, float* out, unsigned length, int, int channels) {
        std::fill(out, out + static_cast<size_t>(length) * static_cast<size_t>(channels), 0.0f);
        return kOK;
    };
    DSP* unit = nullptr;
    ASSERT_EQ(kit.system->createDSP(&mute, &unit), kOK);
    ASSERT_EQ(group->addDSP(unit, nullptr), kOK);
    kit.play(2 / 60.0);
    Channel* c = Play(kit.system, tone);
    ASSERT_EQ(c->setChannelGroup(group), kOK);
    ASSERT_EQ(c->setPaused(false), kOK);
    kit.play(5 / 60.0);
    ASSERT_EQ(c->stop(), kOK);
    ASSERT_EQ(unit->remove(), kOK);
    kit.play(0.2);
    wavcheck::Audio audio = kit.finish();
    EXPECT_EQ(wavcheck::FirstFrameAbove(audio, 0.0f), -1);
}

// The mixer plays on to the frame of a pause, so the position a caller reads or sets is the one
// at the clock's frame: read after a pause it stays while paused, set in a frame it is heard from
// that frame's sample.
TEST(AudioKitChannel, InLockstepThePositionIsReadAndSetAtTheClocksFrame)
{
    constexpr int kLength = kRate;
    const std::vector<int16_t> pcm = Sawtooth(kLength);
    const float gain = kCentreGain;
    KitRun kit("lockstep-position.wav");
    Sound* saw = RawSound(kit.system, pcm, kModeLoopOff);
    ASSERT_NE(saw, nullptr);
    kit.play(2 / 60.0);
    Channel* c = nullptr;
    ASSERT_EQ(kit.system->playSound(kChannelFree, saw, false, &c), kOK);
    kit.play(5 / 60.0);
    unsigned position = 0;
    ASSERT_EQ(c->getPosition(&position, kTimeUnitPCM), kOK);
    EXPECT_EQ(position, static_cast<unsigned>(FrameSample(7) - FrameSample(2)));
    ASSERT_EQ(c->setPaused(true), kOK);
    kit.play(5 / 60.0);
    ASSERT_EQ(c->getPosition(&position, kTimeUnitPCM), kOK);
    EXPECT_EQ(position, static_cast<unsigned>(FrameSample(7) - FrameSample(2))) << "held while paused";
    ASSERT_EQ(c->setPosition(100, kTimeUnitPCM), kOK);
    ASSERT_EQ(c->getPosition(&position, kTimeUnitPCM), kOK);
    EXPECT_EQ(position, 100u);
    ASSERT_EQ(c->setPaused(false), kOK);
    kit.play(8 / 60.0);
    ASSERT_EQ(c->setPosition(5000, kTimeUnitPCM), kOK);
    ASSERT_EQ(c->getPosition(&position, kTimeUnitPCM), kOK);
    EXPECT_EQ(position, 5000u);
    kit.play(5 / 60.0);
    wavcheck::Audio audio = kit.finish();
    // Expected: from the play to the pause at frame 7, from 100 at the resume at frame 12, from
    // 5000 at frame 20, to the end of the run at frame 25.
    ExpectSamples(audio, 1, 1e-6f, [&](long long f, float) -> std::optional<float> {
        long long at = -1;
        if (f >= FrameSample(2) && f < FrameSample(7))
            at = f - FrameSample(2);
        else if (f >= FrameSample(12) && f < FrameSample(20))
            at = 100 + f - FrameSample(12);
        else if (f >= FrameSample(20))
            at = 5000 + f - FrameSample(20);
        return at < 0 ? 0.0f : pcm[static_cast<size_t>(at)] / 32768.0f * gain;
    });
}

TEST(AudioKitChannel, FrequencyPanAndVolumeShapeTheMix)
{
    KitRun kit("shape.wav");
    Channel* c = Play(kit.system, Tone(kit.system, 500, 1.0));
    c->setPaused(false);
    kit.play(0.5);
    c->setFrequency(2 * kRate);
    kit.play(0.5);
    c->setPan(-1);
    kit.play(0.5);
    wavcheck::Audio audio = kit.finish();
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, -1, 0.1, 0.35), 500, 2);
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, -1, 0.6, 0.35), 1000, 3);
    EXPECT_GT(wavcheck::BalanceDb(audio, 1.1, 0.35), 40);
}

// Eight full-scale splashes landing on one frame sum to several times full scale; the master
// sum stays below it, with no sample clipped, and a quiet tone under them comes back to its own
// level once they have passed.
TEST(AudioKitSystem, MasterSumOfEightFullScaleSourcesNeverClips)
{
    KitRun kit("limit.wav");
    Channel* bed = Play(kit.system, Tone(kit.system, 300, 2.0, 0.25f));
    bed->setPaused(false);
    kit.play(0.5);
    Sound* splash = Tone(kit.system, 150, 0.5, 1.0f, kModeLoopOff);
    for (int i = 0; i < 8; ++i)
        Play(kit.system, splash)->setPaused(false);
    kit.play(1.5);
    wavcheck::Audio audio = kit.finish();
    float peak = 0;
    long long clipped = 0;
    for (const std::vector<float>& channel : audio.samples)
        for (float v : channel)
        {
            peak = std::max(peak, std::fabs(v));
            clipped += std::fabs(v) >= 1.0f ? 1 : 0;
        }
    EXPECT_EQ(clipped, 0) << "peak " << peak;
    EXPECT_LT(peak, 1.0f);
    // Still loud while they sound, and the bed unchanged before and after them.
    EXPECT_GT(wavcheck::RmsDb(audio, 0, 0.55, 0.4), -6.0);
    const double before = wavcheck::RmsDb(audio, 0, 0.1, 0.35);
    EXPECT_NEAR(wavcheck::RmsDb(audio, 0, 1.5, 0.4), before, 0.05);
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, 0, 1.5, 0.4), 300, 2);
}

TEST(AudioKitChannel, SettersClampAndRefuseNonFiniteValues)
{
    KitRun kit("setters.wav");
    Channel* c = Play(kit.system, Tone(kit.system, 500, 0.5));
    struct Case
    {
        const char* name;
        Result (Channel::*set)(float);
        Result (Channel::*get)(float*);
        float in, expected;
        Result result;
    } cases[] = {
        {"volume", &Channel::setVolume, &Channel::getVolume, 2.0f, 1.0f, kOK},
        {"volume", &Channel::setVolume, &Channel::getVolume, -1.0f, 0.0f, kOK},
        {"pan", &Channel::setPan, &Channel::getPan, -3.0f, -1.0f, kOK},
        {"pan level", &Channel::set3DPanLevel, &Channel::get3DPanLevel, 4.0f, 1.0f, kOK},
        {"spread", &Channel::set3DSpread, &Channel::get3DSpread, 720.0f, 360.0f, kOK},
        {"doppler", &Channel::set3DDopplerLevel, &Channel::get3DDopplerLevel, 9.0f, 5.0f, kOK},
        {"frequency", &Channel::setFrequency, &Channel::getFrequency, 44100.0f, 44100.0f, kOK},
        {"nan volume", &Channel::setVolume, &Channel::getVolume, NAN, 0.0f, kErrInvalidFloat},
        {"inf pan", &Channel::setPan, &Channel::getPan, INFINITY, -1.0f, kErrInvalidFloat},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ((c->*k.set)(k.in), k.result) << k.name;
        float v = -99;
        (c->*k.get)(&v);
        EXPECT_EQ(v, k.expected) << k.name;
    }
    int priority = 0;
    c->setPriority(999);
    c->getPriority(&priority);
    EXPECT_EQ(priority, 256);
}

TEST(AudioKitChannel, EndedAndReleasedObjectsAnswerInvalidHandle)
{
    KitRun kit("released.wav");
    Sound* sound = Tone(kit.system, 300, 0.1, 0.5f, kModeLoopOff);
    Channel* c = Play(kit.system, sound);
    int ends = 0;
    c->setUserData(&ends);
    c->setCallback([](Channel* ch, ChannelCallbackType type, void*, void*) {
        void* data = nullptr;
        ch->getUserData(&data);
        if (type == kChannelCallbackEnd)
            ++*static_cast<int*>(data);
        return kOK;
    });
    c->setPaused(false);
    kit.play(0.5);
    EXPECT_EQ(ends, 1); // delivered inside update
    DSP* dsp = nullptr;
    kit.system->createDSPByType(kDSPTypeEcho, &dsp);
    ChannelGroup* group = nullptr;
    kit.system->createChannelGroup("g", &group);
    ASSERT_EQ(dsp->release(), kOK);
    ASSERT_EQ(group->release(), kOK);
    ASSERT_EQ(sound->release(), kOK);
    bool playing = true;
    float v = 0;
    unsigned length = 0;
    Result results[] = {c->isPlaying(&playing), c->setVolume(0.5f),
                        dsp->setBypass(true),   dsp->getParameter(0, &v, nullptr, 0),
                        group->setVolume(0.5f), sound->getLength(&length, kTimeUnitPCM),
                        dsp->release()};
    for (Result r : results)
        EXPECT_EQ(r, kErrInvalidHandle);
}

TEST(AudioKitChannel, ThreeDSourceAtTheRightIsLouderRight)
{
    KitRun kit("3d.wav");
    Sound* sound = Tone(kit.system, 600, 1.0, 0.5f, kModeLoopNormal | kMode3D);
    Channel* c = Play(kit.system, sound);
    Vector pos{5, 0, 0}, vel{0, 0, 0};
    ASSERT_EQ(c->set3DAttributes(&pos, &vel), kOK);
    Vector bad{NAN, 0, 0};
    EXPECT_EQ(c->set3DAttributes(&bad, nullptr), kErrInvalidFloat);
    c->setPaused(false);
    kit.play(0.5);
    wavcheck::Audio audio = kit.finish();
    EXPECT_LT(wavcheck::BalanceDb(audio, 0.2, 0.25), -20);
}

// A directional source is at full volume within half its inside angle of the way to the listener,
// at its outside volume past half its outside angle and in between linear in the angle; the
// defaults leave it as loud every way.
TEST(AudioKitChannel, ConeMakesADirectionalSourceQuieterBehindIt)
{
    struct Case
    {
        const char* name;
        float degrees; // between the cone's orientation and the way to the listener
        bool cone;     // inside 90, outside 180, outside volume 0.25; else the defaults
        float gain;    // expected, against the same source facing the listener
    };
    const Case cases[] = {
        {"facing the listener", 0, true, 1},
        {"inside the inner cone", 40, true, 1},
        {"half way between the cones", 67.5f, true, 0.625f},
        {"on the outer cone", 90, true, 0.25f},
        {"behind", 180, true, 0.25f},
        {"behind, no cone", 180, false, 1},
    };
    auto level = [](float degrees, bool cone) {
        KitRun kit("cone.wav");
        Channel* c = Play(kit.system, Tone(kit.system, 600, 1.0, 0.5f, kModeLoopNormal | kMode3D));
        // The listener at the origin facing +z, the source ahead of it.
        Vector pos{0, 0, 2};
        EXPECT_EQ(c->set3DAttributes(&pos, nullptr), kOK);
        const float radians = degrees * 3.14159265f / 180.0f;
        Vector facing{std::sin(radians), 0, -std::cos(radians)};
        EXPECT_EQ(c->set3DConeOrientation(&facing), kOK);
        if (cone)
        {
            EXPECT_EQ(c->set3DConeSettings(90, 180, 0.25f), kOK);
        }
        c->setPaused(false);
        kit.play(0.5);
        wavcheck::Audio audio = kit.finish();
        return wavcheck::RmsDb(audio, -1, 0.2, 0.25);
    };
    const double reference = level(0, false);
    for (const Case& row : cases)
        EXPECT_NEAR(level(row.degrees, row.cone) - reference, 20 * std::log10(row.gain), 0.05) << row.name;

    KitRun kit("cone-settings.wav");
    Channel* c = Play(kit.system, Tone(kit.system, 600, 0.1, 0.5f, kModeLoopOff | kMode3D));
    float inside = 0, outside = 0, volume = 0;
    ASSERT_EQ(c->get3DConeSettings(&inside, &outside, &volume), kOK);
    EXPECT_EQ(inside, 360);
    EXPECT_EQ(outside, 360);
    EXPECT_EQ(volume, 1);
    EXPECT_EQ(c->set3DConeSettings(120, 90, 0.5f), kErrInvalidParam) << "outside narrower than inside";
    EXPECT_EQ(c->set3DConeSettings(-1, 90, 0.5f), kErrInvalidParam);
    EXPECT_EQ(c->set3DConeSettings(90, 400, 0.5f), kErrInvalidParam);
    EXPECT_EQ(c->set3DConeSettings(90, 180, NAN), kErrInvalidFloat);
    EXPECT_EQ(c->set3DConeSettings(30, 60, 2.0f), kOK);
    ASSERT_EQ(c->get3DConeSettings(&inside, &outside, &volume), kOK);
    EXPECT_EQ(inside, 30);
    EXPECT_EQ(outside, 60);
    EXPECT_EQ(volume, 1) << "the outside volume clamps to 1";
}

TEST(AudioKitChannel, RolloffCallbackSetsTheGain)
{
    KitRun kit("rolloff.wav");
    kit.system->set3DRolloffCallback([](Channel*, float) { return 0.1f; });
    Channel* c = Play(kit.system, Tone(kit.system, 600, 1.0, 0.5f, kModeLoopNormal | kMode3D));
    Vector pos{0, 0, 3};
    c->set3DAttributes(&pos, nullptr);
    c->setPaused(false);
    kit.play(0.5);
    wavcheck::Audio audio = kit.finish();
    // 0.5 amplitude, centre pan (cos 45 degrees), then -20 dB.
    double expected = 20 * std::log10(0.5 * 0.70710678 / std::sqrt(2.0)) - 20;
    EXPECT_NEAR(wavcheck::RmsDb(audio, 0, 0.2, 0.25), expected, 0.5);
}

TEST(AudioKitChannel, DopplerShiftsByTheExpectedRatio)
{
    struct Case
    {
        float scale;
        double ratio;
    } cases[] = {{1.0f, 340.0 / (340.0 + 34.0)}, {0.0f, 1.0}};
    for (const Case& k : cases)
    {
        KitRun kit("doppler.wav");
        kit.system->set3DSettings(k.scale, 1, 1);
        Channel* c = Play(kit.system, Tone(kit.system, 1000, 1.0, 0.5f, kModeLoopNormal | kMode3D));
        Vector pos{0, 0, 1}, vel{0, 0, 34}; // moving away at a tenth of the speed of sound
        c->set3DAttributes(&pos, &vel);
        c->setPaused(false);
        kit.play(1.0);
        wavcheck::Audio audio = kit.finish();
        EXPECT_NEAR(wavcheck::DominantFrequency(audio, -1, 0.2, 0.7), 1000 * k.ratio, 3) << k.scale;
    }
}

// ---------------------------------------------------------------------------------------------
namespace
{
struct Probe
{
    std::atomic<int> calls{0};
    float firstLeft = 0;
};

Result ProbeRead(DSPState* state, float* in, float* out, unsigned length, int, int outchannels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    auto* probe = static_cast<Probe*>(data);
    if (probe->calls++ == 0)
        probe->firstLeft = in[0];
    for (unsigned i = 0; i < length * static_cast<unsigned>(outchannels); ++i)
        out[i] = in[i];
    return kOK;
}

DSP* ProbeUnit(System* system, Probe* probe)
{
    DSPDescription desc{};
    std::snprintf(desc.name, sizeof desc.name, "probe");
    desc.read = ProbeRead;
    desc.userdata = probe;
    DSP* dsp = nullptr;
    EXPECT_EQ(system->createDSP(&desc, &dsp), kOK);
    return dsp;
}

// A constant source: a unit whose read callback writes `level`.
DSP* Constant(System* system, float* level)
{
    DSPDescription desc{};
    desc.userdata = level;
    desc.read = [](DSPState* state, float*, float* out, unsigned length, int, int ch) {
        void* data = nullptr;
        state->instance->getUserData(&data);
        for (unsigned i = 0; i < length * static_cast<unsigned>(ch); ++i)
            out[i] = *static_cast<float*>(data);
        return kOK;
    };
    DSP* dsp = nullptr;
    EXPECT_EQ(system->createDSP(&desc, &dsp), kOK);
    return dsp;
}
} // namespace

TEST(AudioKitDSP, HeadUnitGetsItsGroupsSumAndMixScales)
{
    KitRun kit("graph.wav");
    ChannelGroup* group = nullptr;
    kit.system->createChannelGroup("sum", &group);
    float a = 0.1f, b = 0.2f;
    Channel* ca = nullptr;
    Channel* cb = nullptr;
    kit.system->playDSP(kChannelFree, Constant(kit.system, &a), false, &ca);
    kit.system->playDSP(kChannelFree, Constant(kit.system, &b), false, &cb);
    ca->setChannelGroup(group);
    cb->setChannelGroup(group);
    Probe probe;
    DSPConnection* connection = nullptr;
    ASSERT_EQ(group->addDSP(ProbeUnit(kit.system, &probe), &connection), kOK);
    DSP* head = nullptr;
    group->getDSPHead(&head);
    char name[32] = {};
    head->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "probe");
    kit.play(0.2);
    EXPECT_GT(probe.calls.load(), 0);
    // Stereo units at the centre: each side carries the level (balance law at full level).
    EXPECT_NEAR(probe.firstLeft, 0.3f, 1e-4);
    DSPConnection* into = nullptr;
    head->getOutput(0, nullptr, &into);
    into->setMix(0.5f);
    kit.play(0.2);
    wavcheck::Audio audio = kit.finish();
    EXPECT_NEAR(audio.samples[0][static_cast<size_t>(0.1 * kRate)], 0.3f, 1e-4);
    EXPECT_NEAR(audio.samples[0][static_cast<size_t>(0.35 * kRate)], 0.15f, 1e-4);
}

TEST(AudioKitDSP, BypassPassesAndInactiveSilencesWithoutPullingInputs)
{
    KitRun kit("bypass.wav");
    float level = 0.25f;
    Channel* c = nullptr;
    kit.system->playDSP(kChannelFree, Constant(kit.system, &level), false, &c);
    DSP* distortion = nullptr;
    kit.system->createDSPByType(kDSPTypeDistortion, &distortion);
    distortion->setParameter(0, 0.9f);
    kit.master->addDSP(distortion, nullptr);
    Probe probe;
    DSP* below = ProbeUnit(kit.system, &probe);
    // probe sits under the distortion: master fader <- probe <- ... distortion is the head.
    ChannelGroup* sub = nullptr;
    kit.system->createChannelGroup("sub", &sub);
    c->setChannelGroup(sub);
    sub->addDSP(below, nullptr);
    kit.play(0.1);
    distortion->setBypass(true);
    kit.play(0.1);
    DSP* subHead = nullptr;
    sub->getDSPHead(&subHead);
    subHead->setActive(false);
    // Switched off in a frame, it is heard up to that frame's sample; the mixer, a block behind,
    // has mixed the block that sample lies in three frames on.
    kit.play(3 / 60.0);
    int before = probe.calls.load();
    kit.play(0.1);
    EXPECT_EQ(probe.calls.load(), before); // an inactive unit pulls nothing
    wavcheck::Audio audio = kit.finish();
    float distorted = audio.samples[0][static_cast<size_t>(0.05 * kRate)];
    EXPECT_GT(distorted, 0.5f);
    EXPECT_NEAR(audio.samples[0][static_cast<size_t>(0.15 * kRate)], 0.25f, 1e-4);
    const size_t switchedOff = static_cast<size_t>(0.2 * kRate);
    EXPECT_NEAR(audio.samples[0][switchedOff - 1], 0.25f, 1e-4);
    EXPECT_EQ(audio.samples[0][switchedOff], 0.0f);
    EXPECT_EQ(audio.samples[0][static_cast<size_t>(0.27 * kRate)], 0.0f);
}

// A unit taken out of its chain, switched off or on in a frame acts at that frame's sample,
// though the mixer has yet to mix the block it lies in: before it the sound passes through the
// unit as it was, from it as it is now.
TEST(AudioKitDSP, InLockstepAUnitRemovedOrSwitchedInAFrameActsAtItsSample)
{
    enum class Op
    {
        Remove,
        StopRemoveAndPutBack, // as a source's filters are with a stop and a play
        SwitchOff,
        SwitchOn, // switched off from the start
    };
    struct Case
    {
        const char* name;
        Op op;
        float before, after; // the level heard before the frame and from it
    };
    const Case cases[] = {
        {"removed", Op::Remove, 0.125f, 0.25f},
        {"its channel stopped, removed and put back", Op::StopRemoveAndPutBack, 0.125f, 0.0f},
        {"switched off", Op::SwitchOff, 0.125f, 0.0f},
        {"switched on", Op::SwitchOn, 0.0f, 0.125f},
    };
    constexpr int kFrame = 7;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        KitRun kit("lockstep-unit.wav");
        float level = 0.25f;
        Channel* c = nullptr;
        ASSERT_EQ(kit.system->playDSP(kChannelFree, Constant(kit.system, &level), false, &c), kOK);
        DSPDescription halve{};
        halve.read = [](DSPState*, float* in, float* out, unsigned length, int, int channels) {
            for (unsigned i = 0; i < length * static_cast<unsigned>(channels); ++i)
                out[i] = in[i] * 0.5f;
            return kOK;
        };
        DSP* unit = nullptr;
        ASSERT_EQ(kit.system->createDSP(&halve, &unit), kOK);
        ASSERT_EQ(kit.master->addDSP(unit, nullptr), kOK);
        if (row.op == Op::SwitchOn)
        {
            ASSERT_EQ(unit->setActive(false), kOK);
        }
        kit.play(kFrame / 60.0);
        ASSERT_NE(FrameSample(kFrame) % 1024, 0) << "the frame lies inside a block still to mix";
        switch (row.op)
        {
            case Op::Remove: ASSERT_EQ(unit->remove(), kOK); break;
            case Op::StopRemoveAndPutBack:
                ASSERT_EQ(c->stop(), kOK);
                ASSERT_EQ(unit->remove(), kOK);
                ASSERT_EQ(kit.master->addDSP(unit, nullptr), kOK);
                break;
            case Op::SwitchOff: ASSERT_EQ(unit->setActive(false), kOK); break;
            case Op::SwitchOn: ASSERT_EQ(unit->setActive(true), kOK); break;
        }
        if (row.op == Op::Remove)
        {
            // Out of the chain for the caller at once.
            DSP* head = nullptr;
            ASSERT_EQ(kit.master->getDSPHead(&head), kOK);
            EXPECT_NE(head, unit);
            int count = -1;
            EXPECT_EQ(unit->getNumInputs(&count), kOK);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(unit->getNumOutputs(&count), kOK);
            EXPECT_EQ(count, 0);
        }
        kit.play(0.2);
        wavcheck::Audio audio = kit.finish();
        ExpectSamples(audio, 2, 1e-6f, [&](long long f, float) -> std::optional<float> {
            return f < FrameSample(kFrame) ? row.before : row.after;
        });
    }

    // A group released in the frame a unit of its chain was taken out in: its channel plays on in
    // the group's parent, and nothing reads the group's memory.
    KitRun kit("lockstep-unit-release.wav");
    float level = 0.25f;
    Channel* c = nullptr;
    ASSERT_EQ(kit.system->playDSP(kChannelFree, Constant(kit.system, &level), false, &c), kOK);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kit.system->createChannelGroup("released", &group), kOK);
    ASSERT_EQ(c->setChannelGroup(group), kOK);
    DSP* unit = nullptr;
    ASSERT_EQ(kit.system->createDSPByType(kDSPTypeDistortion, &unit), kOK);
    ASSERT_EQ(group->addDSP(unit, nullptr), kOK);
    kit.play(kFrame / 60.0);
    ASSERT_EQ(unit->remove(), kOK);
    ASSERT_EQ(group->release(), kOK);
    kit.play(0.2);
    wavcheck::Audio audio = kit.finish();
    ASSERT_EQ(audio.frames(), static_cast<size_t>(FrameSample(kFrame) + FrameSample(12)));
    EXPECT_NEAR(audio.samples[0][audio.frames() - 1], 0.25f, 1e-6f);
}

TEST(AudioKitDSP, RerouteWalkFindsAndMovesTheGlobalReverb)
{
    KitRun kit("reroute.wav");
    DSP* masterDsp = nullptr;
    Probe probe;
    masterDsp = ProbeUnit(kit.system, &probe);
    kit.master->addDSP(masterDsp, nullptr);
    const char* names[] = {"FX_IgnoreVol", "FX_UseVol", "NoFX_IgnoreVol", "NoFX_UseVol"};
    ChannelGroup* g[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(kit.system->createChannelGroup(names[i], &g[i]), kOK);
    kit.master->addGroup(g[0]);
    g[0]->addGroup(g[1]);
    kit.master->addGroup(g[2]);
    g[2]->addGroup(g[3]);
    DSP *head = nullptr, *parent = nullptr, *target = nullptr;
    kit.master->getDSPHead(&head);
    ASSERT_EQ(head->getOutput(0, &parent, nullptr), kOK);
    head->getInput(0, &target, nullptr);
    target->getInput(0, &target, nullptr);
    int inputs = 0;
    parent->getNumInputs(&inputs);
    int moved = 0;
    for (int n = 0; n < inputs; ++n)
    {
        DSP* unit = nullptr;
        parent->getInput(n, &unit, nullptr);
        char name[32] = {};
        unit->getInfo(name, nullptr, nullptr, nullptr, nullptr);
        if (std::string(name) == "SFX Reverb")
        {
            ASSERT_EQ(unit->disconnectAll(false, true), kOK);
            ASSERT_EQ(target->addInput(unit, nullptr), kOK);
            ++moved;
            break;
        }
    }
    EXPECT_EQ(moved, 1);
    // FX_IgnoreVol's fader now pulls the reverb.
    DSP* fxHead = nullptr;
    g[0]->getDSPHead(&fxHead);
    EXPECT_EQ(fxHead, target);
    int fxInputs = 0;
    target->getNumInputs(&fxInputs);
    DSP* last = nullptr;
    target->getInput(fxInputs - 1, &last, nullptr);
    char lastName[32] = {};
    last->getInfo(lastName, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(lastName, "SFX Reverb");
    // A loop is refused.
    EXPECT_EQ(last->addInput(kit.master == nullptr ? nullptr : head, nullptr), kErrDSPConnection);
}

// ---------------------------------------------------------------------------------------------
TEST(AudioKitSystem, FullSystemVirtualisesTheLeastImportantAndStealsOrRefuses)
{
    KitRun kit("voices.wav", 32, 40);
    Sound* sound = Tone(kit.system, 200, 0.5);
    std::vector<Channel*> channels;
    static int changes;
    changes = 0;
    for (int i = 0; i < 40; ++i)
    {
        Channel* c = Play(kit.system, sound);
        c->setCallback([](Channel*, ChannelCallbackType type, void*, void*) {
            if (type == kChannelCallbackVirtualVoice)
                ++changes;
            return kOK;
        });
        // The last eight are the most important.
        c->setPriority(i >= 32 ? 10 : 128);
        c->setVolume(0.02f);
        c->setPaused(false);
        channels.push_back(c);
    }
    kit.play(0.1);
    int virtuals = 0;
    for (int i = 0; i < 40; ++i)
    {
        bool v = false;
        channels[static_cast<size_t>(i)]->isVirtual(&v);
        virtuals += v;
        if (i >= 32)
        {
            EXPECT_FALSE(v) << i;
        }
    }
    EXPECT_EQ(virtuals, 8);
    EXPECT_EQ(changes, 16); // eight became real, eight virtual
    struct Case
    {
        int priority;
        Result result;
    } cases[] = {{200, kErrTooManyChannels}, {0, kOK}};
    for (const Case& k : cases)
    {
        sound->setDefaults(kRate, 1, 0, k.priority);
        Channel* c = nullptr;
        EXPECT_EQ(kit.system->playSound(kChannelFree, sound, true, &c), k.result) << k.priority;
    }
}

// ---------------------------------------------------------------------------------------------
namespace
{
std::vector<float> WriteWithSndfile(const std::string& path, int format, int frames)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = 0.4f * std::sin(2 * static_cast<float>(M_PI) * 330 * i / kRate);
    if (f)
    {
        sf_writef_float(f, samples.data(), frames);
        sf_close(f);
    }
    // What libsndfile itself reads back.
    SF_INFO back{};
    SNDFILE* r = sf_open(path.c_str(), SFM_READ, &back);
    std::vector<float> read;
    if (r)
    {
        std::vector<float> chunk(4096);
        sf_count_t n;
        while ((n = sf_readf_float(r, chunk.data(), 4096)) > 0)
            read.insert(read.end(), chunk.begin(), chunk.begin() + n);
        sf_close(r);
    }
    return read;
}
} // namespace

TEST(AudioKitSound, FilesDecodeAsLibsndfileReadsThem)
{
    struct Case
    {
        const char* name;
        int format;
        SoundType type;
    } cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSoundTypeWAV},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kSoundTypeFLAC},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, kSoundTypeOggVorbis},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kSoundTypeMPEG},
    };
    for (const Case& k : cases)
    {
        KitRun kit(std::string("files-") + k.name + ".wav");
        std::string path = Temp(k.name);
        std::vector<float> expected = WriteWithSndfile(path, k.format, kRate / 2);
        ASSERT_FALSE(expected.empty()) << k.name;
        Sound* sound = nullptr;
        ASSERT_EQ(kit.system->createSound(path.c_str(), kModeCreateSample | kModeLoopOff, nullptr, &sound), kOK)
            << k.name;
        SoundType type;
        int channels = 0;
        sound->getFormat(&type, nullptr, &channels, nullptr);
        EXPECT_EQ(type, k.type) << k.name;
        unsigned length = 0;
        sound->getLength(&length, kTimeUnitPCM);
        EXPECT_EQ(length, expected.size()) << k.name;
        // Played at its own rate the mix is the decoded samples at the centre's gain, frame for frame.
        Channel* c = Play(kit.system, sound);
        c->setPaused(false);
        kit.play(0.6);
        wavcheck::Audio audio = kit.finish();
        ASSERT_GE(audio.frames(), expected.size());
        float worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::fabs(audio.samples[0][i] - expected[i] * 0.70710678f));
        EXPECT_LT(worst, 1e-5f) << k.name;
    }
}

TEST(AudioKitSound, BankWithThreeSubSoundsAndAWindowInALargerFile)
{
    KitRun kit("bank.wav");
    std::vector<int16_t> a(1000, 1000), b(2000), c(3000, -2000);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    SampleBank::Writer writer;
    writer.addPCM16("a", 1, kRate, a.data(), a.size());
    writer.addAdpcm("b", 1, kRate, b.data(), b.size(), 100, 1999);
    writer.addPCM16("c", 1, 44100, c.data(), c.size());
    std::vector<uint8_t> bank = writer.bytes();
    // The bank sits 777 bytes into a larger file.
    std::string path = Temp("container.bin");
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(777, 'x');
        out.write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
        out << std::string(300, 'y');
    }
    CreateSoundExInfo ex{};
    ex.cbsize = sizeof ex;
    ex.fileoffset = 777;
    ex.length = static_cast<unsigned>(bank.size());
    ex.suggestedsoundtype = kSoundTypeSampleBank;
    Sound* sound = nullptr;
    ASSERT_EQ(kit.system->createSound(path.c_str(), kModeCreateSample, &ex, &sound), kOK);
    int subs = 0;
    sound->getNumSubSounds(&subs);
    ASSERT_EQ(subs, 3);
    unsigned lengths[3] = {1000, 2000, 3000};
    float rates[3] = {kRate, kRate, 44100};
    for (int i = 0; i < 3; ++i)
    {
        Sound* sub = nullptr;
        ASSERT_EQ(sound->getSubSound(i, &sub), kOK);
        unsigned length = 0;
        float rate = 0;
        sub->getLength(&length, kTimeUnitPCM);
        sub->getDefaults(&rate, nullptr, nullptr, nullptr);
        EXPECT_EQ(length, lengths[i]);
        EXPECT_EQ(rate, rates[i]);
    }
    Sound* adpcm = nullptr;
    sound->getSubSound(1, &adpcm);
    unsigned loopStart = 0, loopEnd = 0;
    adpcm->getLoopPoints(&loopStart, kTimeUnitPCM, &loopEnd, kTimeUnitPCM);
    EXPECT_EQ(loopStart, 100u);
    EXPECT_EQ(loopEnd, 1999u);
}

TEST(AudioKitSound, DamagedFilesAnswerFormatOrFileErrors)
{
    KitRun kit("damaged.wav");
    std::string good = Temp("good.wav");
    WriteWithSndfile(good, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4000);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> pcm(500, 7);
    SampleBank::Writer writer;
    writer.addPCM16("x", 1, kRate, pcm.data(), pcm.size());
    std::vector<uint8_t> bank = writer.bytes();
    std::string hugeCount(reinterpret_cast<const char*>(bank.data()), bank.size());
    hugeCount[8] = '\xff', hugeCount[9] = '\xff', hugeCount[10] = '\xff';
    std::string badOffset = std::string(reinterpret_cast<const char*>(bank.data()), bank.size());
    badOffset[16 + 56 + 4] = '\x7f';
    std::string badChannels = std::string(reinterpret_cast<const char*>(bank.data()), bank.size());
    badChannels[16 + 28] = '\x40';
    struct Case
    {
        const char* name;
        std::string data;
        Result result;
    } cases[] = {
        {"text", "not audio at all, just words", kErrFormat}, {"header only", bytes.substr(0, 20), kErrFormat},
        {"bank with a huge count", hugeCount, kErrFormat},    {"bank data beyond the file", badOffset, kErrFormat},
        {"bank with 64 channels", badChannels, kErrFormat},
    };
    for (const Case& k : cases)
    {
        CreateSoundExInfo ex{};
        ex.cbsize = sizeof ex;
        ex.length = static_cast<unsigned>(k.data.size());
        Sound* sound = nullptr;
        EXPECT_EQ(kit.system->createSound(k.data.data(), kModeOpenMemory | kModeCreateSample, &ex, &sound), k.result)
            << k.name;
    }
    Sound* missing = nullptr;
    EXPECT_EQ(kit.system->createSound(Temp("missing.ogg").c_str(), kModeCreateSample, nullptr, &missing),
              kErrFileNotFound);
    CreateSoundExInfo tracker{};
    tracker.cbsize = sizeof tracker;
    tracker.suggestedsoundtype = kSoundTypeXM;
    EXPECT_EQ(kit.system->createSound(good.c_str(), kModeCreateSample, &tracker, &missing), kErrFormat);
}

TEST(AudioKitSound, NonBlockingOpenEndsReadyOrInError)
{
    KitRun kit("nonblocking.wav");
    std::string good = Temp("nb.flac");
    WriteWithSndfile(good, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000);
    struct Case
    {
        std::string path;
        OpenState end;
    } cases[] = {{good, kOpenStateReady}, {Temp("nb-missing.flac"), kOpenStateError}};
    for (const Case& k : cases)
    {
        Sound* sound = nullptr;
        ASSERT_EQ(kit.system->createSound(k.path.c_str(), kModeCreateSample | kModeNonBlocking, nullptr, &sound), kOK);
        OpenState state = kOpenStateLoading;
        for (int i = 0; i < 2000 && state == kOpenStateLoading; ++i)
        {
            sound->getOpenState(&state, nullptr, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(state, k.end) << k.path;
    }
}

TEST(AudioKitSound, LongOggStreamPlaysInBoundedMemory)
{
    std::string path = Temp("long.ogg");
    {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<float> chunk(kRate);
        for (int s = 0; s < 600; ++s)
        {
            for (int i = 0; i < kRate; ++i)
                chunk[static_cast<size_t>(i)] = 0.3f * std::sin(2 * static_cast<float>(M_PI) * 250 * i / kRate);
            sf_writef_float(f, chunk.data(), kRate);
        }
        sf_close(f);
    }
    KitRun kit("stream.wav");
    int before = 0;
    Memory_GetStats(&before, nullptr);
    Sound* stream = nullptr;
    ASSERT_EQ(kit.system->createStream(path.c_str(), kModeLoopOff, nullptr, &stream), kOK);
    unsigned length = 0;
    stream->getLength(&length, kTimeUnitPCM);
    EXPECT_EQ(length, 600u * kRate);
    Channel* c = Play(kit.system, stream);
    c->setPaused(false);
    for (int i = 0; i < 20; ++i)
    {
        kit.play(0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the stream thread's turn
    }
    int during = 0;
    Memory_GetStats(&during, nullptr);
    EXPECT_LT(during - before, 4 << 20); // ten minutes decoded would be 53 MB
    wavcheck::Audio audio = kit.finish();
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, -1, 0.3, 0.5), 250, 2);
}

// ---------------------------------------------------------------------------------------------
TEST(AudioKitDSP, LowAndHighPassShapeTheSpectrum)
{
    struct Case
    {
        DSPType type;
        double hz;
        double minDb, maxDb;
    } cases[] = {
        {kDSPTypeLowPass, 8000, -200, -20},
        {kDSPTypeLowPass, 100, -1, 1},
        {kDSPTypeHighPass, 100, -200, -20},
        {kDSPTypeHighPass, 8000, -1, 1},
    };
    for (const Case& k : cases)
    {
        KitRun kit("filter.wav");
        DSP* filter = nullptr;
        kit.system->createDSPByType(k.type, &filter);
        filter->setParameter(0, 1000);
        kit.master->addDSP(filter, nullptr);
        Channel* c = Play(kit.system, Tone(kit.system, k.hz, 1.0));
        c->setPaused(false);
        kit.play(1.0);
        wavcheck::Audio audio = kit.finish();
        double reference = 20 * std::log10(0.5 * 0.70710678 / std::sqrt(2.0));
        double db = wavcheck::RmsDb(audio, 0, 0.3, 0.6) - reference;
        EXPECT_GE(db, k.minDb) << k.type << " " << k.hz;
        EXPECT_LE(db, k.maxDb) << k.type << " " << k.hz;
    }
}

TEST(AudioKitDSP, EchoRepeatsAtItsDelayAndDecay)
{
    KitRun kit("echo.wav");
    DSP* echo = nullptr;
    kit.system->createDSPByType(kDSPTypeEcho, &echo);
    echo->setParameter(0, 200);
    echo->setParameter(1, 0.5f);
    kit.master->addDSP(echo, nullptr);
    Channel* c = Play(kit.system, Tone(kit.system, 800, 0.05, 0.5f, kModeLoopOff));
    c->setPaused(false);
    kit.play(1.0);
    wavcheck::Audio audio = kit.finish();
    std::vector<double> onsets = wavcheck::Onsets(audio, -50, 0.05);
    ASSERT_GE(onsets.size(), 3u);
    EXPECT_NEAR(onsets[1] - onsets[0], 0.2, 0.003);
    EXPECT_NEAR(onsets[2] - onsets[1], 0.2, 0.003);
    // The first repeat at the wet level, each further one the decay ratio quieter.
    double dry = wavcheck::RmsDb(audio, 0, onsets[0], 0.04), first = wavcheck::RmsDb(audio, 0, onsets[1], 0.04),
           second = wavcheck::RmsDb(audio, 0, onsets[2], 0.04);
    EXPECT_NEAR(dry - first, 0, 0.5);
    EXPECT_NEAR(first - second, 20 * std::log10(2.0), 0.5);
}

TEST(AudioKitDSP, ReverbTailFallsSixtyDecibelsInItsDecayTime)
{
    struct Case
    {
        float decay;
        float density; // percent: how far apart the tail's echoes are does not change its decay
    };
    for (const Case& row : {Case{0.5f, 100}, Case{1.0f, 100}, Case{2.5f, 100}, Case{1.0f, 0}})
    {
        SCOPED_TRACE(row.density);
        const float decay = row.decay;
        KitRun kit("reverb.wav");
        DSP* reverb = nullptr;
        kit.system->createDSPByType(kDSPTypeSFXReverb, &reverb);
        reverb->setParameter(kReverbDryLevel, -10000);
        reverb->setParameter(kReverbRoom, 0);
        reverb->setParameter(kReverbRoomHF, 0);
        reverb->setParameter(kReverbDecayTime, decay);
        reverb->setParameter(kReverbDecayHFRatio, 1);
        reverb->setParameter(kReverbReverbLevel, 0);
        reverb->setParameter(kReverbReverbDelay, 0);
        reverb->setParameter(kReverbDensity, row.density);
        kit.master->addDSP(reverb, nullptr);
        Channel* c = Play(kit.system, Tone(kit.system, 700, 0.1, 0.5f, kModeLoopOff));
        c->setPaused(false);
        kit.play(decay * 1.5 + 0.3);
        wavcheck::Audio audio = kit.finish();
        double early = wavcheck::RmsDb(audio, -1, 0.15, 0.05);
        // Where the tail has fallen 60 dB from its level just after the burst.
        double t = 0.15;
        while (t < decay * 1.5 + 0.2 && wavcheck::RmsDb(audio, -1, t, 0.05) > early - 60)
            t += 0.01;
        EXPECT_NEAR(t - 0.15, decay, decay * 0.25) << decay;
    }
}

// The density spaces the tail's echoes: an impulse through the reverb with no diffusion and no
// damping comes back as single-sample echoes, about half as many at 0% as at 100%.
TEST(AudioKitDSP, ReverbDensitySpacesTheTailsEchoes)
{
    auto echoes = [](float density) {
        KitRun kit("reverb-density.wav");
        DSP* reverb = nullptr;
        kit.system->createDSPByType(kDSPTypeSFXReverb, &reverb);
        reverb->setParameter(kReverbDryLevel, -10000);
        reverb->setParameter(kReverbRoom, 0);
        reverb->setParameter(kReverbDecayTime, 2);
        reverb->setParameter(kReverbDecayHFRatio, 1);
        reverb->setParameter(kReverbReverbDelay, 0);
        reverb->setParameter(kReverbDiffusion, 0);
        reverb->setParameter(kReverbDensity, density);
        kit.master->addDSP(reverb, nullptr);
        std::vector<int16_t> impulse(100, 0);
        impulse[1] = 16000;
        Channel* c = Play(kit.system, RawSound(kit.system, impulse, kModeLoopOff));
        c->setPaused(false);
        kit.play(0.3);
        wavcheck::Audio audio = kit.finish();
        int count = 0;
        for (size_t f = 0; f < static_cast<size_t>(kRate / 5) && f < audio.frames(); ++f)
            count += std::fabs(audio.samples[0][f]) > 1e-6f ? 1 : 0;
        return count;
    };
    const int dense = echoes(100), half = echoes(50), sparse = echoes(0);
    EXPECT_GT(dense, 30);
    EXPECT_LT(half, dense);
    EXPECT_LT(sparse, half);
    EXPECT_NEAR(static_cast<double>(dense) / sparse, 2.0, 0.4);
}

// RoomHF and DecayHFRatio act at the HF reference and RoomLF below the LF reference: a tone's tail
// is quieter when the reference moves so that the tone lies in the attenuated part, and about
// the same when it lies outside it either way.
TEST(AudioKitDSP, ReverbReferenceFrequenciesPlaceItsHighAndLowCuts)
{
    struct Case
    {
        const char* name;
        SFXReverbParam reference;
        float cutting, sparing; // the reference that puts the tone in the cut part, and one that does not
        double hz;
        float roomHF, roomLF, hfRatio;
        double minDb, maxDb; // the sparing tail's level over the cutting one's
    };
    const Case cases[] = {
        {"RoomHF above the HF reference", kReverbHFReference, 1000, 9000, 3000, -1200, 0, 1, 6, 30},
        {"RoomHF spares what lies below either", kReverbHFReference, 1000, 9000, 150, -1200, 0, 1, -0.5, 3},
        {"DecayHFRatio above the HF reference", kReverbHFReference, 1000, 9000, 3000, 0, 0, 0.25f, 6, 60},
        {"RoomLF below the LF reference", kReverbLFReference, 1000, 20, 150, 0, -1200, 1, 6, 30},
        {"RoomLF spares what lies above either", kReverbLFReference, 1000, 20, 5000, 0, -1200, 1, -0.5, 3},
    };
    auto tail = [](const Case& row, float reference) {
        KitRun kit("reverb-reference.wav");
        DSP* reverb = nullptr;
        kit.system->createDSPByType(kDSPTypeSFXReverb, &reverb);
        reverb->setParameter(kReverbDryLevel, -10000);
        reverb->setParameter(kReverbRoom, 0);
        reverb->setParameter(kReverbRoomHF, row.roomHF);
        reverb->setParameter(kReverbRoomLF, row.roomLF);
        reverb->setParameter(kReverbDecayTime, 1);
        reverb->setParameter(kReverbDecayHFRatio, row.hfRatio);
        reverb->setParameter(kReverbReverbDelay, 0);
        reverb->setParameter(row.reference, reference);
        kit.master->addDSP(reverb, nullptr);
        Channel* c = Play(kit.system, Tone(kit.system, row.hz, 0.1, 0.5f, kModeLoopOff));
        c->setPaused(false);
        kit.play(0.7);
        wavcheck::Audio audio = kit.finish();
        return wavcheck::RmsDb(audio, -1, 0.3, 0.3);
    };
    for (const Case& row : cases)
    {
        const double cut = tail(row, row.cutting), spared = tail(row, row.sparing);
        EXPECT_GE(spared - cut, row.minDb) << row.name << ": " << spared << " dB over " << cut << " dB";
        EXPECT_LE(spared - cut, row.maxDb) << row.name << ": " << spared << " dB over " << cut << " dB";
    }
}

// ---------------------------------------------------------------------------------------------
TEST(AudioKitChannel, PauseDelayHoldsTheChannelAtItsSample)
{
    KitRun kit("pausedelay.wav");
    Channel* c = Play(kit.system, Tone(kit.system, 1000, 1.0));
    ASSERT_EQ(c->setDelay(kDelayDSPClockPause, 0, 3000), kOK);
    c->setPaused(false);
    kit.play(0.5);
    bool paused = false;
    c->getPaused(&paused);
    EXPECT_TRUE(paused);
    unsigned position = 0;
    c->getPosition(&position, kTimeUnitPCM);
    EXPECT_EQ(position, 3000u);
    wavcheck::Audio audio = kit.finish();
    EXPECT_EQ(wavcheck::FirstFrameAbove(audio, 0.0f, 3001), -1);
    EXPECT_GT(wavcheck::RmsDb(audio, 0, 0.02, 0.1), -15);
}

TEST(AudioKitChannel, ReverbSendFeedsTheGlobalReverb)
{
    struct Case
    {
        int room;
        bool tail;
    } cases[] = {{0, true}, {-10000, false}};
    for (const Case& k : cases)
    {
        KitRun kit("send.wav");
        ReverbProperties hall{};
        kit.system->getReverbProperties(&hall);
        hall.Room = 0;
        hall.RoomHF = 0;
        hall.DecayTime = 1.5f;
        hall.DecayHFRatio = 1;
        hall.ReverbLevel = 0;
        ASSERT_EQ(kit.system->setReverbProperties(&hall), kOK);
        Channel* c = Play(kit.system, Tone(kit.system, 700, 0.1, 0.5f, kModeLoopOff));
        ReverbChannelProperties send{0, k.room, 0, nullptr};
        ASSERT_EQ(c->setReverbProperties(&send), kOK);
        c->setPaused(false);
        kit.play(0.6);
        wavcheck::Audio audio = kit.finish();
        double tail = wavcheck::RmsDb(audio, -1, 0.3, 0.2);
        if (k.tail)
            EXPECT_GT(tail, -50) << k.room;
        else
            EXPECT_LT(tail, -120) << k.room;
    }
}

TEST(AudioKitSystem, DriversCapsAndExtraDriverData)
{
    OutputConfig config;
    config.kind = OutputKind::Wav;
    config.wavPath = Temp("drivers.wav");
    SetOutputConfig(config);
    System* system = nullptr;
    System_Create(&system);
    int drivers = 0;
    system->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 1);
    char name[64] = {};
    GUID a{}, b{};
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof name, &a), kOK);
    EXPECT_NE(std::string(name).find("WAV"), std::string::npos);
    system->getDriverInfo(0, nullptr, 0, &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_NE(a.Data1 | a.Data2, 0u);
    EXPECT_EQ(system->getDriverInfo(1, name, sizeof name, nullptr), kErrInvalidParam);
    unsigned caps = 0;
    SpeakerMode mode = kSpeakerModeRaw;
    ASSERT_EQ(system->getDriverCaps(0, &caps, nullptr, &mode), kOK);
    EXPECT_EQ(mode, kSpeakerModeStereo);
    int session[2] = {4, 1};
    ASSERT_EQ(system->init(16, kInitNormal, session), kOK);
    void* extra = nullptr;
    system->getExtraDriverData(&extra);
    EXPECT_EQ(extra, session);
    system->release();
    SetOutputConfig(OutputConfig());
    System* silent = nullptr;
    System_Create(&silent);
    silent->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 0); // the null output: the host picks the no-sound output
    EXPECT_EQ(silent->setOutput(kOutputNoSound), kOK);
    EXPECT_EQ(silent->init(16, kInitNormal, nullptr), kOK);
    silent->release();
}

TEST(AudioKitSystem, DeviceListChangeReachesTheSystemCallback)
{
    KitRun kit("devices.wav");
    static int changes;
    changes = 0;
    kit.system->setCallback([](System*, SystemCallbackType type, void*, void*) {
        if (type == kSystemCallbackDeviceListChanged)
            ++changes;
        return kOK;
    });
    kit.play(1.0);
    EXPECT_EQ(changes, 0);
    OutputConfig moved = GetOutputConfig();
    moved.wavPath = Temp("devices-elsewhere.wav");
    SetOutputConfig(moved);
    kit.play(1.0);
    EXPECT_EQ(changes, 1);
}

TEST(AudioKitSystem, MemoryHooksCarryTheKitsAllocations)
{
    static std::atomic<int> sampleBlocks, normalBlocks;
    sampleBlocks = normalBlocks = 0;
    ASSERT_EQ(Memory_Initialize(
                  nullptr, 0,
                  [](unsigned size, MemoryType type) {
                      (type == kMemorySampleData ? sampleBlocks : normalBlocks)++;
                      return std::malloc(size);
                  },
                  nullptr, [](void* p, MemoryType) { std::free(p); }),
              kOK);
    {
        KitRun kit("hooks.wav");
        Tone(kit.system, 100, 0.1);
        EXPECT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr), kErrInitialized);
        kit.finish();
    }
    EXPECT_GT(sampleBlocks.load(), 0);
    EXPECT_GT(normalBlocks.load(), 0);
    EXPECT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr), kOK);
}

TEST(AudioKitSystem, OpenStreamAddsAClientsPcmToTheMix)
{
    KitRun kit("client.wav");
    OutputDevice* device = OutputDevice::Current();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->OpenStream(3, 44100), nullptr);
    OutputStream* stream = device->OpenStream(1, 44100);
    ASSERT_NE(stream, nullptr);
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.25f * std::sin(2 * static_cast<float>(M_PI) * 880 * i / 44100);
    EXPECT_EQ(stream->write(tone.data(), 44100), 44100);
    kit.play(1.0);
    EXPECT_LT(stream->queued(), 4410); // what the last part block of the second will take
    wavcheck::Audio audio = kit.finish();
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, 0, 0.2, 0.6), 880, 2);
    EXPECT_NEAR(wavcheck::RmsDb(audio, 1, 0.2, 0.6), 20 * std::log10(0.25 / std::sqrt(2.0)), 0.3);
}

TEST(AudioKitSystem, MixToClockMixesWhatTheClockPassedWithoutAnUpdate)
{
    KitRun kit("mix-to-clock.wav");
    OutputDevice* device = OutputDevice::Current();
    ASSERT_NE(device, nullptr);
    OutputStream* stream = device->OpenStream(1, kRate);
    ASSERT_NE(stream, nullptr);
    std::vector<float> tone(kRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.25f * std::sin(2 * static_cast<float>(M_PI) * 440 * i / kRate);
    EXPECT_EQ(stream->write(tone.data(), kRate), kRate);
    // Half a second passes with no update, as over a paused engine: the device mixes it when asked.
    kit.advance(kTicks / 2);
    const uint64_t before = device->FramesMixed();
    device->MixToClock();
    const uint64_t mixed = device->FramesMixed() - before;
    EXPECT_GT(mixed, uint64_t(kRate) / 2 - 1024) << "the whole blocks of half a second";
    EXPECT_LE(mixed, uint64_t(kRate) / 2);
    EXPECT_LT(stream->queued(), kRate / 2 + 1024);
    wavcheck::Audio audio = kit.finish();
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, 0, 0.1, 0.4), 440, 2);
}

TEST(AudioKitSystem, SdlDiskOutputWritesTheSameSamplesAsTheWavFile)
{
    std::string raw = Temp("sdl-disk.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    std::vector<float> reference;
    for (int run = 0; run < 2; ++run)
    {
        KitRun kit("sdl-reference.wav");
        if (run == 1)
        {
            kit.system->release();
            OutputConfig config = GetOutputConfig();
            config.kind = OutputKind::Sdl;
            SetOutputConfig(config);
            System_Create(&kit.system);
            int drivers = 0;
            kit.system->getNumDrivers(&drivers);
            EXPECT_GE(drivers, 1);
            ASSERT_EQ(kit.system->init(64, kInitNormal, nullptr), kOK);
        }
        Channel* c = Play(kit.system, Tone(kit.system, 523, 1.0));
        c->setPaused(false);
        kit.play(0.5);
        if (run == 0)
        {
            wavcheck::Audio audio = kit.finish();
            for (size_t i = 0; i < audio.frames(); ++i)
                reference.push_back(audio.samples[0][i]), reference.push_back(audio.samples[1][i]);
        }
        else
        {
            kit.system->release();
            kit.system = nullptr;
        }
    }
    unsetenv("SDL_AUDIODRIVER");
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> written;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v))
        written.push_back(v);
    in.close();
    std::remove(raw.c_str());
    // The device plays silence while it opens, and again whenever its queue runs dry (a loaded
    // machine can starve it for a moment); the mix itself arrives whole and in order.
    auto sounding = [](const std::vector<float>& v) {
        std::vector<float> kept;
        std::copy_if(v.begin(), v.end(), std::back_inserter(kept), [](float x) { return x != 0.0f; });
        return kept;
    };
    const std::vector<float> expected = sounding(reference);
    const std::vector<float> heard = sounding(written);
    ASSERT_GT(expected.size(), reference.size() / 2);
    ASSERT_EQ(heard.size(), expected.size());
    EXPECT_TRUE(heard == expected);
}

// ---------------------------------------------------------------------------------------------
namespace
{
struct HookCounts
{
    std::atomic<int> opens{0}, reads{0}, closes{0};
} s_Hooks;

Result HookOpen(const char* name, int, unsigned* size, void** handle, void**)
{
    FILE* f = std::fopen(name, "rb");
    if (!f)
        return kErrFileNotFound;
    ++s_Hooks.opens;
    std::fseek(f, 0, SEEK_END);
    *size = static_cast<unsigned>(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    *handle = f;
    return kOK;
}
Result HookClose(void* handle, void*)
{
    ++s_Hooks.closes;
    std::fclose(static_cast<FILE*>(handle));
    return kOK;
}
Result HookRead(void* handle, void* buffer, unsigned size, unsigned* got, void*)
{
    ++s_Hooks.reads;
    *got = static_cast<unsigned>(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    return *got < size ? kErrFileEOF : kOK;
}
Result HookSeek(void* handle, unsigned pos, void*)
{
    return std::fseek(static_cast<FILE*>(handle), pos, SEEK_SET) == 0 ? kOK : kErrFileCouldNotSeek;
}
} // namespace

TEST(AudioKitSound, FilesAreReadThroughTheSystemsFileHooks)
{
    KitRun kit("filehooks.wav");
    EXPECT_EQ(kit.system->setFileSystem(HookOpen, nullptr, HookRead, HookSeek, nullptr, nullptr, -1), kErrInvalidParam);
    ASSERT_EQ(kit.system->setFileSystem(HookOpen, HookClose, HookRead, HookSeek, nullptr, nullptr, -1), kOK);
    std::string path = Temp("hooked.flac");
    std::vector<float> expected = WriteWithSndfile(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 5000);
    s_Hooks.opens = s_Hooks.reads = s_Hooks.closes = 0;
    Sound* sound = nullptr;
    ASSERT_EQ(kit.system->createSound(path.c_str(), kModeCreateSample, nullptr, &sound), kOK);
    EXPECT_EQ(s_Hooks.opens.load(), 1);
    EXPECT_GT(s_Hooks.reads.load(), 0);
    EXPECT_EQ(s_Hooks.closes.load(), 1); // a decoded sample keeps no file open
    unsigned length = 0;
    sound->getLength(&length, kTimeUnitPCM);
    EXPECT_EQ(length, expected.size());
    Sound* missing = nullptr;
    EXPECT_EQ(kit.system->createSound(Temp("no-such.flac").c_str(), kModeCreateSample, nullptr, &missing),
              kErrFileNotFound);
}

TEST(AudioKitSystem, WavWindowKeepsItsSpanAndTheHeaderFollowsTheRun)
{
    std::string path;
    {
        KitRun kit("window.wav");
        // Reopen with a window: from 0.5 s, 0.25 s long.
        kit.system->release();
        OutputConfig config = GetOutputConfig();
        config.windowFrom = 0.5;
        config.windowSeconds = 0.25;
        SetOutputConfig(config);
        System_Create(&kit.system);
        ASSERT_EQ(kit.system->init(64, kInitNormal, nullptr), kOK);
        Channel* c = Play(kit.system, Tone(kit.system, 400, 0.1, 0.5f, kModeLoopOff));
        c->setDelay(kDelayDSPClockStart, 0, static_cast<unsigned>(0.6 * kRate));
        c->setPaused(false);
        kit.play(1.0);
        wavcheck::Audio audio = kit.finish();
        EXPECT_EQ(audio.frames(), static_cast<size_t>(std::llround(0.25 * kRate)));
        long long first = wavcheck::FirstFrameAbove(audio, 0.01f);
        EXPECT_NEAR(static_cast<double>(first), 0.1 * kRate, 2);
    }
    {
        KitRun kit("growing.wav");
        Channel* c = Play(kit.system, Tone(kit.system, 400, 0.5));
        c->setPaused(false);
        kit.play(1.5);
        // While the run goes on the file already reads as a WAV of its first second.
        wavcheck::Audio partial;
        std::string why;
        ASSERT_EQ(wavcheck::ReadWav(kit.path(), partial, why), wavcheck::ReadStatus::Ok) << why;
        EXPECT_GE(partial.frames(), static_cast<size_t>(kRate));
        EXPECT_LT(partial.frames(), static_cast<size_t>(1.5 * kRate));
        EXPECT_EQ(kit.finish().frames(), static_cast<size_t>(1.5 * kRate));
    }
}

TEST(AudioKitSound, BankEntriesOfEveryFormatPlay)
{
    KitRun kit("bankplay.wav");
    std::string oggPath = Temp("entry.ogg"), flacPath = Temp("entry.flac");
    std::vector<float> ogg = WriteWithSndfile(oggPath, SF_FORMAT_OGG | SF_FORMAT_VORBIS, kRate / 2);
    std::vector<float> flac = WriteWithSndfile(flacPath, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kRate / 2);
    auto bytesOf = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::vector<int16_t> pcm(kRate / 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lrint(0.4 * 32767 * std::sin(2 * M_PI * 330 * i / kRate)));
    SampleBank::Writer writer;
    writer.addPCM16("pcm", 1, kRate, pcm.data(), pcm.size());
    writer.addAdpcm("adpcm", 1, kRate, pcm.data(), pcm.size());
    writer.addEncoded("ogg", SampleBank::kOgg, 1, kRate, ogg.size(), bytesOf(oggPath));
    writer.addEncoded("flac", SampleBank::kFLAC, 1, kRate, flac.size(), bytesOf(flacPath));
    std::string bankPath = Temp("every.bank");
    ASSERT_TRUE(writer.write(bankPath));
    Sound* bank = nullptr;
    ASSERT_EQ(kit.system->createSound(bankPath.c_str(), kModeCreateSample, nullptr, &bank), kOK);
    int subs = 0;
    bank->getNumSubSounds(&subs);
    ASSERT_EQ(subs, 4);
    Channel* channel = nullptr;
    EXPECT_EQ(kit.system->playSound(kChannelFree, bank, false, &channel), kErrSubsounds);
    for (int i = 0; i < 4; ++i)
    {
        Sound* sub = nullptr;
        bank->getSubSound(i, &sub);
        char name[16] = {};
        sub->getName(name, sizeof name);
        Channel* c = Play(kit.system, sub);
        c->setDelay(kDelayDSPClockStart, 0, static_cast<unsigned>(i * kRate / 2));
        c->setPaused(false);
    }
    kit.play(2.0);
    wavcheck::Audio audio = kit.finish();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(wavcheck::DominantFrequency(audio, 0, i * 0.5 + 0.05, 0.4), 330, 2) << i;
        EXPECT_NEAR(wavcheck::RmsDb(audio, 0, i * 0.5 + 0.05, 0.4), 20 * std::log10(0.4 * 0.70710678 / std::sqrt(2.0)),
                    0.7)
            << i;
    }
}

TEST(AudioKitDSP, PlayedUnitHearsItsPosition)
{
    KitRun kit("setposition.wav");
    static unsigned heard;
    heard = 0;
    DSPDescription desc{};
    desc.read = [](DSPState*, float*, float* out, unsigned length, int, int ch) {
        std::fill(out, out + length * static_cast<unsigned>(ch), 0.0f);
        return kOK;
    };
    desc.setposition = [](DSPState*, unsigned pos) {
        heard = pos;
        return kOK;
    };
    DSP* dsp = nullptr;
    ASSERT_EQ(kit.system->createDSP(&desc, &dsp), kOK);
    Channel* c = nullptr;
    ASSERT_EQ(kit.system->playDSP(kChannelFree, dsp, true, &c), kOK);
    ASSERT_EQ(c->setPosition(1500, kTimeUnitMS), kOK);
    EXPECT_EQ(heard, static_cast<unsigned>(1.5 * kRate));
}

namespace
{
// A download-like source: the "name" given to createSound is this object.
struct ByteStream
{
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};
} // namespace

TEST(AudioKitSound, OwnHooksReceiveTheNameAsGiven)
{
    KitRun kit("ownhooks.wav");
    std::string path = Temp("own.wav");
    std::vector<float> expected = WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3000);
    ByteStream stream;
    {
        std::ifstream in(path, std::ios::binary);
        stream.bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    CreateSoundExInfo ex{};
    ex.cbsize = sizeof ex;
    ex.suggestedsoundtype = kSoundTypeWAV;
    ex.useropen = [](const char* name, int, unsigned* size, void** handle, void**) {
        auto* s = reinterpret_cast<ByteStream*>(const_cast<char*>(name));
        *size = static_cast<unsigned>(s->bytes.size());
        *handle = s;
        return kOK;
    };
    ex.userclose = [](void*, void*) { return kOK; };
    ex.userread = [](void* handle, void* buffer, unsigned size, unsigned* got, void*) {
        auto* s = static_cast<ByteStream*>(handle);
        size_t n = std::min<size_t>(size, s->bytes.size() - s->pos);
        std::memcpy(buffer, s->bytes.data() + s->pos, n);
        s->pos += n;
        *got = static_cast<unsigned>(n);
        return n < size ? kErrFileEOF : kOK;
    };
    ex.userseek = [](void* handle, unsigned pos, void*) {
        auto* s = static_cast<ByteStream*>(handle);
        if (pos > s->bytes.size())
            return kErrFileCouldNotSeek;
        s->pos = pos;
        return kOK;
    };
    Sound* sound = nullptr;
    ASSERT_EQ(kit.system->createSound(reinterpret_cast<const char*>(&stream), kModeCreateSample | 0x8051, &ex, &sound),
              kOK);
    unsigned length = 0;
    sound->getLength(&length, kTimeUnitPCM);
    EXPECT_EQ(length, expected.size());
}

// Reads of a streamed file, slowed on the kit's stream thread when asked: a loaded machine.
struct SlowStream
{
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    bool slowStreamThread = false;
};

// A stream has one reader: stopped (or simply played again) in a frame the mixer has not reached,
// the old channel sounds on up to that frame's sample and the new play reads the stream from its
// start from that sample, so nothing of it is cut, heard twice or skipped.
TEST(AudioKitSound, InLockstepAStreamStoppedAndPlayedAgainInAFrameRestartsFromItsStart)
{
    struct Case
    {
        const char* name;
        bool stop; // stopped before the new play; else the new play takes over
    };
    const Case cases[] = {{"stopped, then played", true}, {"played again while it plays", false}};
    const std::string path = Temp("lockstep-replay.wav");
    const std::vector<float> stream = WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate);
    const float gain = kCentreGain;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        KitRun kit("lockstep-replay-mix.wav");
        Sound* sound = nullptr;
        ASSERT_EQ(kit.system->createSound(path.c_str(), kModeCreateStream | kModeLoopOff, nullptr, &sound), kOK);
        kit.play(2 / 60.0);
        Channel* first = nullptr;
        ASSERT_EQ(kit.system->playSound(kChannelFree, sound, false, &first), kOK);
        kit.play(5 / 60.0);
        if (row.stop)
        {
            ASSERT_EQ(first->stop(), kOK);
        }
        Channel* second = nullptr;
        ASSERT_EQ(kit.system->playSound(kChannelFree, sound, false, &second), kOK);
        bool playing = true;
        EXPECT_EQ(first->isPlaying(&playing), kOK);
        EXPECT_FALSE(playing);
        unsigned position = 1;
        ASSERT_EQ(second->getPosition(&position, kTimeUnitPCM), kOK);
        EXPECT_EQ(position, 0u);
        kit.play(0.3);
        wavcheck::Audio audio = kit.finish();
        const long long played = FrameSample(2), replayed = FrameSample(7);
        ASSERT_NE(replayed % 1024, 0) << "the replay lies inside a block still to mix";
        ExpectSamples(audio, 1, 1e-4f, [&](long long f, float) -> std::optional<float> {
            if (f >= replayed)
                return stream[static_cast<size_t>(f - replayed)] * gain;
            if (f >= played)
                return stream[static_cast<size_t>(f - played)] * gain;
            return 0.0f;
        });
    }
    std::remove(path.c_str());
}

TEST(AudioKitSound, ALockstepMixOfAStreamIsTheSameWhenTheStreamThreadFallsBehind)
{
    std::string path = Temp("lockstep-stream.wav");
    WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3 * kRate);
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::remove(path.c_str());
    auto mix = [&](bool slow) {
        KitRun kit(slow ? "lockstep-slow.wav" : "lockstep-fast.wav");
        SlowStream stream{bytes, 0, slow};
        CreateSoundExInfo ex{};
        ex.cbsize = sizeof ex;
        ex.suggestedsoundtype = kSoundTypeWAV;
        ex.useropen = [](const char* name, int, unsigned* size, void** handle, void**) {
            auto* s = reinterpret_cast<SlowStream*>(const_cast<char*>(name));
            *size = static_cast<unsigned>(s->bytes.size());
            *handle = s;
            return kOK;
        };
        ex.userclose = [](void*, void*) { return kOK; };
        ex.userread = [](void* handle, void* buffer, unsigned size, unsigned* got, void*) {
            auto* s = static_cast<SlowStream*>(handle);
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            if (s->slowStreamThread && std::strcmp(name, "AudioStream") == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            size_t n = std::min<size_t>(size, s->bytes.size() - s->pos);
            std::memcpy(buffer, s->bytes.data() + s->pos, n);
            s->pos += n;
            *got = static_cast<unsigned>(n);
            return n < size ? kErrFileEOF : kOK;
        };
        ex.userseek = [](void* handle, unsigned pos, void*) {
            auto* s = static_cast<SlowStream*>(handle);
            if (pos > s->bytes.size())
                return kErrFileCouldNotSeek;
            s->pos = pos;
            return kOK;
        };
        Sound* sound = nullptr;
        EXPECT_EQ(
            kit.system->createSound(reinterpret_cast<const char*>(&stream), kModeCreateStream | 0x8051, &ex, &sound),
            kOK);
        if (sound == nullptr)
            return std::vector<std::vector<float>>();
        Play(kit.system, sound)->setPaused(false);
        kit.play(2.0); // no pause between updates: the stream thread gets no turn of its own
        return kit.finish().samples;
    };
    const std::vector<std::vector<float>> fast = mix(false), slow = mix(true);
    ASSERT_FALSE(fast.empty() || fast[0].empty());
    EXPECT_EQ(fast, slow) << "the mix depended on the stream thread's speed";
}

TEST(AudioKitSound, CompressedSamplesDecodeAsTheyPlayOnEachChannel)
{
    KitRun kit("compressed.wav");
    std::string path = Temp("compressed.ogg");
    std::vector<float> decoded = WriteWithSndfile(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 4 * kRate);
    int before = 0;
    Memory_GetStats(&before, nullptr);
    Sound* sound = nullptr;
    ASSERT_EQ(kit.system->createSound(path.c_str(), kModeCreateCompressedSample | kModeLoopNormal, nullptr, &sound),
              kOK);
    int after = 0;
    Memory_GetStats(&after, nullptr);
    EXPECT_LT(after - before, static_cast<int>(decoded.size() * sizeof(float) / 4)); // not decoded up front
    unsigned length = 0;
    sound->getLength(&length, kTimeUnitPCM);
    EXPECT_EQ(length, decoded.size());
    // Two channels on the one sound, each at its own place.
    Channel* a = Play(kit.system, sound);
    Channel* b = Play(kit.system, sound);
    ASSERT_EQ(b->setPosition(2 * kRate, kTimeUnitPCM), kOK);
    a->setPan(-1);
    b->setPan(1);
    a->setPaused(false);
    b->setPaused(false);
    kit.play(0.5);
    unsigned pa = 0, pb = 0;
    a->getPosition(&pa, kTimeUnitPCM);
    b->getPosition(&pb, kTimeUnitPCM);
    EXPECT_NEAR(static_cast<double>(pb) - pa, 2.0 * kRate, 1100);
    wavcheck::Audio audio = kit.finish();
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR(wavcheck::DominantFrequency(audio, ch, 0.1, 0.3), 330, 2) << ch;
        EXPECT_NEAR(wavcheck::RmsDb(audio, ch, 0.1, 0.3), 20 * std::log10(0.4 / std::sqrt(2.0)), 0.5) << ch;
    }
}

TEST(AudioKitSystem, EndedChannelsDoNotGrowMemoryOverALongRun)
{
    KitRun kit("longrun.wav");
    Sound* blip = Tone(kit.system, 900, 0.05, 0.3f, kModeLoopOff);
    int atWarm = 0;
    for (int i = 0; i < 300; ++i)
    {
        Channel* c = Play(kit.system, blip);
        c->setPaused(false);
        kit.play(0.1);
        if (i == 150)
            Memory_GetStats(&atWarm, nullptr);
    }
    int atEnd = 0;
    Memory_GetStats(&atEnd, nullptr);
    // Fifteen more seconds of plays and ends reuse what the first fifteen made.
    EXPECT_LT(atEnd - atWarm, 64 << 10);
    wavcheck::Audio audio = kit.finish();
    EXPECT_EQ(wavcheck::Onsets(audio, -40, 0.03).size(), 300u);
}

TEST(AudioKitSystem, RealPacingFollowsATimerAndUpdatesFromCallbacksAreRefused)
{
    SetOutputConfig(OutputConfig()); // null output, real pacing
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(kOutputNoSound);
    ASSERT_EQ(system->init(16, kInitNormal, nullptr), kOK);
    static std::atomic<int> refused;
    refused = 0;
    DSPDescription desc{};
    desc.read = [](DSPState* state, float* in, float* out, unsigned length, int, int ch) {
        System* owner = nullptr;
        state->instance->getSystemObject(&owner);
        if (owner->update() == kErrUpdate)
            ++refused;
        std::copy(in, in + length * static_cast<unsigned>(ch), out);
        return kOK;
    };
    DSP* dsp = nullptr;
    system->createDSP(&desc, &dsp);
    ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    master->addDSP(dsp, nullptr);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    unsigned hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Paced: some blocks, never more than the time allows (plus the two it keeps ahead).
    EXPECT_GT(lo, 0u);
    EXPECT_LE(lo, static_cast<unsigned>((elapsed + 0.2) * kRate) + 2048);
    EXPECT_GT(refused.load(), 0);
    system->release();
}

TEST(AudioKitChannel, PingPongLoopsTurnAtBothEnds)
{
    KitRun kit("bidi.wav");
    std::vector<int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(16000 * i / ramp.size());
    CreateSoundExInfo ex{};
    ex.cbsize = sizeof ex;
    ex.length = static_cast<unsigned>(ramp.size() * 2);
    ex.numchannels = 1;
    ex.defaultfrequency = kRate;
    ex.format = kFormatPCM16;
    Sound* sound = nullptr;
    ASSERT_EQ(kit.system->createSound(reinterpret_cast<const char*>(ramp.data()),
                                      kModeOpenMemory | kModeOpenRaw | kModeCreateSample | kModeLoopBidi, &ex, &sound),
              kOK);
    Channel* c = Play(kit.system, sound);
    c->setPaused(false);
    kit.play(0.2);
    wavcheck::Audio audio = kit.finish();
    const std::vector<float>& l = audio.samples[0];
    EXPECT_LT(l[500], l[900]);   // up
    EXPECT_GT(l[1100], l[1500]); // down from the end
    EXPECT_LT(l[2100], l[2500]); // up again from the start
    EXPECT_NEAR(l[1998], l[0], 0.01f);
}

TEST(AudioKitDSP, BuiltInTypesTheirParametersAndClamps)
{
    KitRun kit("types.wav");
    struct Case
    {
        DSPType type;
        const char* name;
        int parameters;
    } cases[] = {
        {kDSPTypeLowPass, "Lowpass", 2},       {kDSPTypeHighPass, "Highpass", 2}, {kDSPTypeEcho, "Echo", 5},
        {kDSPTypeDistortion, "Distortion", 1}, {kDSPTypeChorus, "Chorus", 8},     {kDSPTypeSFXReverb, "SFX Reverb", 14},
    };
    for (const Case& k : cases)
    {
        DSP* dsp = nullptr;
        ASSERT_EQ(kit.system->createDSPByType(k.type, &dsp), kOK) << k.name;
        char name[32] = {};
        dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
        EXPECT_STREQ(name, k.name);
        int n = 0;
        dsp->getNumParameters(&n);
        EXPECT_EQ(n, k.parameters) << k.name;
        float min = 0, max = 0, v = 0;
        dsp->getParameterInfo(0, nullptr, nullptr, nullptr, 0, &min, &max);
        EXPECT_EQ(dsp->setParameter(0, max * 10 + 1), kOK);
        dsp->getParameter(0, &v, nullptr, 0);
        EXPECT_EQ(v, max) << k.name;
        EXPECT_EQ(dsp->setParameter(0, NAN), kErrInvalidFloat) << k.name;
        dsp->getParameter(0, &v, nullptr, 0);
        EXPECT_EQ(v, max) << k.name; // refused values change nothing
        EXPECT_EQ(dsp->setParameter(n, 1), kErrInvalidParam) << k.name;
    }
    DSP* none = nullptr;
    EXPECT_EQ(kit.system->createDSPByType(kDSPTypePitchShift, &none), kErrUnsupported);
    // The chorus adds its delayed taps: a tone through it is changed, not silenced.
    DSP* chorus = nullptr;
    kit.system->createDSPByType(kDSPTypeChorus, &chorus);
    kit.master->addDSP(chorus, nullptr);
    Channel* c = Play(kit.system, Tone(kit.system, 500, 1.0));
    c->setPaused(false);
    kit.play(0.5);
    wavcheck::Audio audio = kit.finish();
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, 0, 0.1, 0.35), 500, 3);
    EXPECT_GT(wavcheck::RmsDb(audio, 0, 0.1, 0.35), -20);
}

TEST(AudioKitSystem, CloseAndInitAgainRebuildsTheGraph)
{
    KitRun kit("reinit.wav");
    Sound* before = Tone(kit.system, 300, 0.2);
    ChannelGroup* group = nullptr;
    kit.system->createChannelGroup("before", &group);
    ASSERT_EQ(kit.system->close(), kOK);
    bool playing = true;
    unsigned length = 0;
    EXPECT_EQ(before->getLength(&length, kTimeUnitPCM), kErrInvalidHandle); // closing releases what it made
    EXPECT_EQ(group->setVolume(0.5f), kErrInvalidHandle);
    ASSERT_EQ(kit.system->init(64, kInitNormal, nullptr), kOK);
    ChannelGroup* master = nullptr;
    ASSERT_EQ(kit.system->getMasterChannelGroup(&master), kOK);
    Channel* c = Play(kit.system, Tone(kit.system, 600, 1.0));
    c->setPaused(false);
    kit.play(0.5);
    c->isPlaying(&playing);
    EXPECT_TRUE(playing);
    wavcheck::Audio audio = kit.finish();
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, 0, 0.1, 0.3), 600, 2);
}

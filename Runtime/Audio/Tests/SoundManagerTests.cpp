// The sound layer over a running audio manager: handles to kit sounds made from WAV files the
// tests write, their load states while the kit opens them, sharing, disposal, channels queued on a
// loading sound with their buffered parameters, streams with an instance per channel, the end
// callback and the main-thread check.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"
#include "Kits/AudioKit/SampleBank.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Tests/LockstepAudioWorld.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/WavCheck/WavCheck.h"

namespace
{
constexpr int kRate = 22050;

// A mono 16-bit tone as a WAV file.
std::string WriteTone(const std::string& name, double seconds, double hz = 440.0)
{
    const std::string path = AudioTestPath("soundmanager_" + name);
    const std::string bytes = ToneWavBytes(seconds, hz, kRate);
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

StreamedResource ResourceOf(const std::string& path)
{
    StreamedResource resource;
    resource.m_Source = path.c_str();
    FILE* file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    resource.m_Size = static_cast<uint64_t>(std::ftell(file));
    std::fclose(file);
    return resource;
}

// A running audio manager in lockstep, with the wait for a handle's sound to open.
class SoundWorld : public LockstepAudioWorld
{
public:
    explicit SoundWorld(const std::string& wav = std::string()) : LockstepAudioWorld(wav, 0, kRate) {}
    // Frames until the handle's sound has left the loading states (bounded).
    void UntilOpened(const SoundHandle& handle)
    {
        for (int i = 0; i < 500 && (handle->GetLoadState() == SoundHandle::kLoadStateLoadingContainer ||
                                    handle->GetLoadState() == SoundHandle::kLoadStateLoadingSubSound);
             ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame();
        }
    }
};

constexpr uint32_t kSample = audiokit::kModeSoftware | audiokit::kModeCreateSample | audiokit::kModeLoopOff;

// An owner that records what it is told.
class RecordingOwner : public SoundChannelOwner
{
public:
    void RemoveChannel(const SoundChannel&) override { ++removed; }
    void UpdateEffectActivity(bool) override { ++activity; }
    int removed = 0;
    int activity = 0;
};
} // namespace

TEST(SoundManager, HandlesToOneResourceAreSharedOnlyWhenTheFirstIsShareable)
{
    SoundWorld world;
    ASSERT_NE(world.manager->GetSoundManager(), nullptr);
    const StreamedResource resource = ResourceOf(WriteTone("share.wav", 0.5));
    struct Case
    {
        const char* what;
        uint32_t flags;
        bool forceNew;
        bool same;
    };
    const Case cases[] = {
        {"not shareable", 0, false, false},
        {"shareable", SoundHandle::kFlagShareable, false, true},
        {"shareable but forced new", SoundHandle::kFlagShareable, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SoundHandle first = world.sounds().GetHandle(resource, -1, kSample, c.flags, nullptr, false);
        ASSERT_FALSE(first.IsNull());
        // A blocking open is loaded at once.
        EXPECT_EQ(first->GetLoadState(), SoundHandle::kLoadStateLoaded);
        EXPECT_EQ(first->GetLengthPCM(), static_cast<unsigned>(kRate / 2));
        EXPECT_FLOAT_EQ(first->GetFrequency(), kRate);
        EXPECT_NEAR(first->GetLengthMS(), 500, 1);
        SoundHandle second = world.sounds().GetHandle(resource, -1, kSample, c.flags, nullptr, c.forceNew);
        EXPECT_EQ(first.GetInstance() == second.GetInstance(), c.same);
        first.Release();
        second.Release();
        // Without handles the loaded sounds are disposed and destroyed by the next update.
        world.Frame();
        EXPECT_EQ(world.sounds().GetLoadedCount(), 0u);
        EXPECT_EQ(world.sounds().GetDisposedCount(), 0u);
    }
}

TEST(SoundManager, NullAndFailedHandlesReportNothingAndPlayNothing)
{
    SoundWorld world;
    SoundHandle none;
    EXPECT_EQ(none->GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_EQ(none->GetLengthPCM(), 0u);
    EXPECT_EQ(none->GetLengthMS(), 0.0f);
    EXPECT_EQ(none->GetFrequency(), 0.0f);
    EXPECT_FALSE(none.CreateChannel(true).IsValid());

    LogRecorder log;
    StreamedResource missing;
    missing.m_Source = AudioTestPath("soundmanager_missing.wav").c_str();
    missing.m_Size = 100;
    SoundHandle failed = world.sounds().GetHandle(missing, -1, kSample, 0, nullptr, false);
    EXPECT_TRUE(failed.IsNull());
    EXPECT_EQ(log.Count(kLogTypeError, "Error: Cannot create FMOD::Sound instance for resource"), 1u);

    // A non-blocking open of a damaged file ends in the failed state and is disposed.
    const std::string damaged = AudioTestPath("soundmanager_damaged.wav");
    FILE* file = std::fopen(damaged.c_str(), "wb");
    std::fputs("RIFF not really a wave file at all", file);
    std::fclose(file);
    log.Clear();
    SoundHandle broken =
        world.sounds().GetHandle(ResourceOf(damaged), -1, kSample | audiokit::kModeNonBlocking, 0, nullptr, false);
    if (!broken.IsNull())
    {
        world.UntilOpened(broken);
        EXPECT_TRUE(broken.IsNull()); // disposed: the handle reads as null
        EXPECT_FALSE(broken.CreateChannel(true).IsValid());
    }
    world.sounds().FlushDisposedSounds();
    EXPECT_EQ(world.sounds().GetDisposedCount(), 0u);
}

TEST(SoundManager, ChannelsQueuedWhileLoadingStartWithTheirBufferedParameters)
{
    SoundWorld world;
    const StreamedResource resource = ResourceOf(WriteTone("queued.wav", 1.0));
    SoundHandle sound = world.sounds().GetHandle(resource, -1, kSample | audiokit::kModeNonBlocking, 0, nullptr, false);
    ASSERT_FALSE(sound.IsNull());
    ASSERT_EQ(sound->GetLoadState(), SoundHandle::kLoadStateLoadingContainer);
    EXPECT_EQ(world.sounds().GetLoadingCount(), 1u);

    SoundChannel channel = sound.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_TRUE(channel->IsQueued());
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);
    channel->SetVolume(0.25f);
    channel->SetPitch(2.0f);
    EXPECT_EQ(channel->setPriority(7), 0);
    EXPECT_EQ(channel->setMute(true), 0);
    EXPECT_EQ(channel->SetLoop(true), 0);
    EXPECT_EQ(channel->setDelay(audiokit::kDelayDSPClockStart, 0, 4410), 0);
    EXPECT_EQ(channel->SetPositionPCM(100), 0);
    EXPECT_EQ(channel->SetPositionPCM(300), 0);
    EXPECT_EQ(channel->setChannelGroup(world.manager->GetChannelGroup_FX_UseVolume()), 0);
    // Answers from the buffer while queued.
    bool playing = true, isVirtual = false;
    unsigned position = 0;
    EXPECT_EQ(channel->isPlaying(&playing), 0);
    EXPECT_FALSE(playing);
    EXPECT_EQ(channel->isVirtual(&isVirtual), 0);
    EXPECT_TRUE(isVirtual);
    EXPECT_EQ(channel->GetPositionPCM(&position), 0);
    EXPECT_EQ(position, 300u);

    world.UntilOpened(sound);
    ASSERT_EQ(sound->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(world.sounds().GetLoadedCount(), 1u);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_FALSE(channel->IsQueued());
    audiokit::Channel* kit = channel->GetFMODChannel();
    ASSERT_NE(kit, nullptr);
    float volume = 0, frequency = 0;
    int priority = 0;
    bool mute = false, paused = false;
    unsigned mode = 0, high = 1, low = 0;
    kit->getVolume(&volume);
    kit->getFrequency(&frequency);
    kit->getPriority(&priority);
    kit->getMute(&mute);
    kit->getPaused(&paused);
    kit->getMode(&mode);
    kit->getDelay(audiokit::kDelayDSPClockStart, &high, &low);
    kit->getPosition(&position, audiokit::kTimeUnitPCM);
    EXPECT_FLOAT_EQ(volume, 0.25f);
    EXPECT_FLOAT_EQ(frequency, 2.0f * channel->GetBaseFrequency());
    EXPECT_EQ(priority, 7);
    EXPECT_TRUE(mute);
    EXPECT_TRUE(paused);
    EXPECT_NE(mode & audiokit::kModeLoopNormal, 0u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 4410u);
    EXPECT_EQ(position, 300u); // the last position set while queued
    audiokit::ChannelGroup* group = nullptr;
    kit->getChannelGroup(&group);
    EXPECT_EQ(group, world.manager->GetChannelGroup_FX_UseVolume());
    EXPECT_EQ(channel->GetParameterBuffer().marks, 0);
    EXPECT_EQ(channel->GetParameterBuffer().marks3D, 0);
    // getDelay answers what was last set, live or not.
    EXPECT_EQ(channel->setDelay(audiokit::kDelayDSPClockStart, 0, 8820), 0);
    EXPECT_EQ(channel->getDelay(audiokit::kDelayDSPClockStart, &high, &low), 0);
    EXPECT_EQ(low, 8820u);
}

TEST(SoundManager, AStoppedQueuedChannelNeverPlaysAndItsSoundIsDisposed)
{
    SoundWorld world;
    const StreamedResource resource = ResourceOf(WriteTone("stopped.wav", 0.5));
    SoundHandle sound = world.sounds().GetHandle(resource, -1, kSample | audiokit::kModeNonBlocking, 0, nullptr, false);
    ASSERT_FALSE(sound.IsNull());
    SoundChannel channel = sound.CreateChannel(true);
    RecordingOwner owner;
    channel->SetOwner(&owner);
    channel->Stop();
    EXPECT_EQ(owner.removed, 1);
    EXPECT_TRUE(channel->WasStoppedBeforeStart());
    world.UntilOpened(sound);
    // Every waiting channel had been stopped: the sound went to the disposed list and is gone.
    EXPECT_TRUE(sound.IsNull());
    EXPECT_FALSE(channel.IsValid());
    EXPECT_EQ(world.sounds().GetLoadedCount(), 0u);
    world.Frame();
    EXPECT_EQ(world.sounds().GetDisposedCount(), 0u);
    EXPECT_EQ(world.sounds().GetChannelCount(), 0u);
}

TEST(SoundManager, EachFurtherChannelOfAStreamGetsAnInstanceOfItsOwn)
{
    SoundWorld world;
    const StreamedResource resource = ResourceOf(WriteTone("stream.wav", 1.0));
    const uint32_t stream = audiokit::kModeSoftware | audiokit::kModeCreateStream;
    SoundHandle sound =
        world.sounds().GetHandle(resource, -1, stream, SoundHandle::kFlagSeparateInstancePerChannel, nullptr, false);
    ASSERT_FALSE(sound.IsNull());
    SoundHandle::Instance* first = sound.GetInstance();
    SoundChannel a = sound.CreateChannel(true);
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(sound.GetInstance(), first);
    SoundChannel b = sound.CreateChannel(true);
    ASSERT_TRUE(b.IsValid());
    // The caller's handle now names the new instance, which sits in the first one's ring.
    EXPECT_NE(sound.GetInstance(), first);
    EXPECT_EQ(first->GetNextInRing(), sound.GetInstance());
    EXPECT_EQ(sound.GetInstance()->GetNextInRing(), first);
    EXPECT_EQ(first->GetChannelCount(), 1u);
    EXPECT_EQ(sound.GetInstance()->GetChannelCount(), 1u);
}

TEST(SoundChannelInstance, TheEndCallbackDeletesTheChannelAndItsHandlesTurnNull)
{
    SoundWorld world;
    const StreamedResource resource = ResourceOf(WriteTone("end.wav", 0.1));
    SoundHandle sound = world.sounds().GetHandle(resource, -1, kSample, 0, nullptr, false);
    SoundChannel channel = sound.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    SoundChannel copy = channel;
    RecordingOwner owner;
    channel->SetOwner(&owner);
    channel->SetPaused(false);
    for (int i = 0; i < 30 && channel.IsValid(); ++i)
        world.Frame();
    EXPECT_FALSE(channel.IsValid());
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ(owner.removed, 1);
    EXPECT_GE(owner.activity, 1);
    EXPECT_EQ(world.sounds().GetChannelCount(), 0u);
    EXPECT_EQ(sound.GetInstance()->GetChannelCount(), 0u);

    // Stop on a live channel ends it through the same callback.
    SoundChannel stopped = sound.CreateChannel(true);
    ASSERT_TRUE(stopped.IsValid());
    stopped->Stop();
    world.Frame();
    EXPECT_FALSE(stopped.IsValid());
}

TEST(SoundChannelInstance, TheCallbackIgnoresUserDataOfAnotherType)
{
    SoundWorld world;
    const StreamedResource resource = ResourceOf(WriteTone("foreign.wav", 0.5));
    SoundHandle sound = world.sounds().GetHandle(resource, -1, kSample, 0, nullptr, false);
    audiokit::Channel* kit = nullptr;
    ASSERT_EQ(
        world.manager->GetFMODSystem()->playSound(audiokit::kChannelFree, sound.GetInstance()->GetSound(), true, &kit),
        audiokit::kOK);
    // A sound's record where a channel's is expected: the tag tells them apart.
    SoundUserDataGeneric foreign = SoundUserDataGeneric::Make(sound.GetInstance());
    kit->setUserData(&foreign);
    EXPECT_EQ(SoundChannelInstance::FMODChannelCallback(kit, audiokit::kChannelCallbackEnd, nullptr, nullptr), 0);
    void* data = nullptr;
    kit->getUserData(&data);
    EXPECT_EQ(data, &foreign);
    EXPECT_NE(SoundUserDataGeneric::TagOf<SoundChannelInstance>(),
              SoundUserDataGeneric::TagOf<SoundHandle::Instance>());
    // The standard CRC-32 of "123456789".
    EXPECT_EQ(SoundUserDataGeneric::Crc32("123456789"), 0xCBF43926u);
    kit->stop();
}

TEST(SoundChannelInstanceDeathTest, AnotherThreadStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([] {
                SoundChannel none;
                (void)none.operator->();
            });
            other.join();
        },
        "Function SoundChannelInstance \\*SoundChannel::operator->\\(\\) const may only be called from main thread!");
}

namespace
{
AudioClip* MakeClip(const StreamedResource& resource, int32_t loadType, bool preload, float seconds)
{
    AudioClip* clip = NewObject<AudioClip>();
    clip->m_Frequency = kRate;
    clip->m_Channels = 1;
    clip->m_BitsPerSample = 16;
    clip->m_Length = seconds;
    clip->m_LoadType = loadType;
    clip->m_PreloadAudioData = preload;
    static_cast<StreamedResource&>(clip->m_Resource) = resource;
    return clip;
}
} // namespace

TEST(AudioClip, StoredBytesInTransferOrder)
{
    AudioClip* clip = NewObject<AudioClip>();
    clip->SetName("gun");
    clip->m_LoadType = SampleClip::kClipLoadCompressed;
    clip->m_Channels = 1;
    clip->m_Frequency = kRate;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 3.0f;
    clip->m_IsTrackerFormat = false;
    clip->m_SubsoundIndex = 2;
    clip->m_PreloadAudioData = true;
    clip->m_LoadInBackground = true;
    clip->m_Legacy3D = false;
    clip->m_Resource.m_Source = "sharedassets0.resource";
    clip->m_Resource.m_Offset = 128;
    clip->m_Resource.m_Size = 4096;
    clip->m_CompressionFormat = 7;
    StoredBytes g(false);
    g.Str("gun").Align();
    g.I32(1).I32(1).I32(kRate).I32(16).F32(3.0f).Bool(false).Align();
    g.I32(2).Bool(true).Bool(true).Bool(false).Align();
    g.Str("sharedassets0.resource").Align().I64(128).I64(4096);
    g.I32(7).Align();
    EXPECT_EQ(FirstDifference(WriteBytes(*clip), g.bytes), -1);
    AudioClip* read = NewObject<AudioClip>();
    ASSERT_TRUE(ReadBytes(*read, g.bytes, false));
    EXPECT_EQ(read->GetSamples(), 66150u);
    EXPECT_EQ(read->GetResource(), clip->GetResource());
    EXPECT_EQ(read->GetCompressionFormat(), 7);
    DestroyObjectChecked(clip, true);
    DestroyObjectChecked(read, true);
}

TEST(AudioClip, KitModesFollowLoadTypeFormatAndChannels)
{
    struct Case
    {
        const char* what;
        int32_t loadType, compression, channels;
        float length;
        bool tracker, background;
        uint32_t mode, flags;
    };
    const Case cases[] = {
        {"decoded", 0, 0, 1, 2, false, false, 0x52 | 0x100, 0},
        {"compressed", 1, 0, 1, 2, false, false, 0x52 | 0x200, 0},
        {"streamed", 2, 0, 2, 2, false, false, 0x52 | 0x80, 2},
        {"short stream kept compressed", 2, 0, 2, 0.4f, false, false, 0x52 | 0x200, 0},
        {"hardware formats", 0, 5, 1, 2, false, false, 0x32 | 0x100, 0},
        {"multichannel compressed streams", 1, 7, 6, 2, false, false, 0x52 | 0x80, 2},
        {"multichannel PCM stays compressed", 1, 0, 6, 2, false, false, 0x52 | 0x200, 0},
        {"in the background", 0, 0, 1, 2, false, true, 0x52 | 0x100 | 0x10000, 0},
        {"tracker", 1, 0, 2, 2, true, false, 0x52 | 0x200 | 0x4000, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioClip* clip = MakeClip(StreamedResource(), c.loadType, true, c.length);
        clip->m_CompressionFormat = c.compression;
        clip->m_Channels = c.channels;
        clip->m_IsTrackerFormat = c.tracker;
        clip->m_LoadInBackground = c.background;
        EXPECT_EQ(clip->CalculateFMODMode(), c.mode);
        EXPECT_EQ(clip->GetSoundFlags(), c.flags);
        DestroyObjectChecked(clip, true);
    }
    struct Url
    {
        const char* url;
        int32_t type;
        bool supported;
    };
    for (const Url& u : {Url{"http://h/a.wav", 20, true}, Url{"http://h/a.OGG", 14, false}, Url{"x.mp3", 13, true},
                         Url{"x.mp2", 13, true}, Url{"x.it", 10, true}, Url{"x.xm", 21, true}, Url{"x.s3m", 17, true},
                         Url{"x.mod", 12, true}, Url{"http://h/noextension", 0, false}})
    {
        const std::string text = u.url;
        const size_t dot = text.rfind('.');
        EXPECT_EQ(dot == std::string::npos ? 0 : AudioClip::AudioTypeFromURL(text.c_str() + dot + 1), u.type) << u.url;
        EXPECT_EQ(AudioClip::IsSupportedURL(u.url), u.supported) << u.url;
        EXPECT_EQ(GetAudioModuleInterface()->IsFormatSupportedByPlatform(u.url), u.supported) << u.url;
    }
}

TEST(AudioClip, PreloadedClipLoadsAndPlaysOnTheDSPClock)
{
    SoundWorld world;
    const StreamedResource resource = ResourceOf(WriteTone("clip.wav", 3.0));
    AudioClip* clip = MakeClip(resource, SampleClip::kClipLoadDecoded, true, 3.0f);
    clip->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(clip->GetSoundHandle()->GetLengthPCM(), 66150u);
    EXPECT_EQ(clip->GetSamples(), 66150u);
    const uint64_t start = world.manager->GetCurrentDSPClock() + 11025;
    SoundChannel channel = clip->CreateChannel(true, start);
    ASSERT_TRUE(channel.IsValid());
    unsigned high = 1, low = 0;
    channel->GetFMODChannel()->getDelay(audiokit::kDelayDSPClockStart, &high, &low);
    EXPECT_EQ((uint64_t(high) << 32) | low, start);
    // Two clips of one resource share the loaded sound only through the clip's own handle.
    EXPECT_FALSE(world.sounds().IsModifiedClip(clip));
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_FALSE(channel.IsValid()); // unloading stopped it
    world.Frame();
    // Unloaded against its preload setting: the end of play mode puts the sound back.
    EXPECT_TRUE(world.sounds().IsModifiedClip(clip));
    world.sounds().OnExitPlayMode();
    EXPECT_FALSE(world.sounds().IsModifiedClip(clip));
    EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateLoaded);
    DestroyObjectChecked(clip, true);
}

TEST(AudioClip, ReadingPreparesTheSoundOnTheReadingThreadAndTheLoadIntegratesIt)
{
    SoundWorld world;
    struct Case
    {
        const char* what;
        int32_t loadType;
        bool preload;
        bool prepared; // a sound when the load's after-load call comes
    };
    const Case cases[] = {{"preloaded, decoded", SampleClip::kClipLoadDecoded, true, true},
                          {"preloaded, compressed", SampleClip::kClipLoadCompressed, true, true},
                          {"streamed: on first play", SampleClip::kClipLoadStreamed, true, false},
                          {"not preloaded: on first play", SampleClip::kClipLoadDecoded, false, false}};
    const StreamedResource resource = ResourceOf(WriteTone("prepared.wav", 0.5));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioClip* clip = MakeClip(resource, c.loadType, c.preload, 0.5f);
        // The loader calls this right after the clip's data is read, on its reading thread.
        std::thread reader([clip] { clip->AfterDataRead(); });
        reader.join();
        EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateNone) << "nothing is integrated yet";
        clip->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
        world.UntilOpened(clip->GetSoundHandle());
        EXPECT_EQ(clip->GetSoundLoadState(), c.prepared ? SoundHandle::kLoadStateLoaded : SoundHandle::kLoadStateNone);
        EXPECT_EQ(clip->LoadAudioData(), true);
        world.UntilOpened(clip->GetSoundHandle());
        EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateLoaded);
        EXPECT_TRUE(clip->CreateChannel(true, 0).IsValid());
        DestroyObjectChecked(clip, true);
    }
}

TEST(AudioClip, ClipsOfADataFileArePreparedOnTheLoadingThreadAndIntegratedByTheLoad)
{
    SoundWorld world;
    // A sample bank of three tones, and a data file of three clips over its entries.
    audiokit::SampleBank::Writer bank;
    const double tones[] = {330, 660, 990};
    for (int i = 0; i < 3; ++i)
    {
        std::vector<int16_t> pcm(kRate / 2);
        for (size_t f = 0; f < pcm.size(); ++f)
            pcm[f] = static_cast<int16_t>(std::lrint(8000 * std::sin(2 * M_PI * tones[i] * f / kRate)));
        bank.addPCM16("tone" + std::to_string(i), 1, kRate, pcm.data(), pcm.size());
    }
    const std::string bankPath = AudioTestPath("soundmanager_clips.bank");
    ASSERT_TRUE(bank.write(bankPath));
    const int32_t loadTypes[] = {SampleClip::kClipLoadDecoded, SampleClip::kClipLoadCompressed,
                                 SampleClip::kClipLoadStreamed};
    SerializedFileWriter writer;
    for (int i = 0; i < 3; ++i)
    {
        AudioClip* stored = MakeClip(ResourceOf(bankPath), loadTypes[i], true, 0.5f);
        stored->m_SubsoundIndex = i;
        writer.AddObject(*stored, i + 1);
        DestroyObjectChecked(stored, true);
    }
    const std::string dataPath = AudioTestPath("soundmanager_clips.assets");
    ASSERT_TRUE(writer.WriteToFile(dataPath.c_str()));

    auto* persistent = dynamic_cast<PathNamePersistentManager*>(GetPersistentManagerPtr());
    ASSERT_NE(persistent, nullptr);
    int32_t ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] = persistent->InstanceIDForPathAndLocalID(dataPath.c_str(), i + 1);
    std::thread loader([&] { persistent->LoadObjectsThreaded(ids, 3); });
    loader.join();
    persistent->IntegrateAllQueued();

    AudioClip* clips[3];
    for (int i = 0; i < 3; ++i)
    {
        clips[i] = dynamic_cast<AudioClip*>(Object::IDToPointer(ids[i]));
        ASSERT_NE(clips[i], nullptr) << i;
        world.UntilOpened(clips[i]->GetSoundHandle());
    }
    // The decoded and the compressed clip came with their sounds; the streamed one waits for play.
    EXPECT_EQ(clips[0]->GetSoundLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(clips[1]->GetSoundLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(clips[2]->GetSoundLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_EQ(clips[0]->GetSoundHandle()->GetLengthPCM(), static_cast<unsigned>(kRate / 2));
    EXPECT_TRUE(clips[2]->LoadAudioData());
    world.UntilOpened(clips[2]->GetSoundHandle());
    EXPECT_EQ(clips[2]->GetSoundLoadState(), SoundHandle::kLoadStateLoaded);
    for (AudioClip* clip : clips)
    {
        EXPECT_TRUE(clip->CreateChannel(true, 0).IsValid());
        DestroyObjectChecked(clip, true);
    }
}

TEST(AudioClip, AKitResetTakesTheSoundAndTheNextPlayMakesItAgain)
{
    SoundWorld world;
    AudioClip* clip = MakeClip(ResourceOf(WriteTone("reset.wav", 0.5)), SampleClip::kClipLoadDecoded, true, 0.5f);
    clip->AwakeAfterLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateLoaded);
    SoundChannel before = clip->CreateChannel(true, 0);
    ASSERT_TRUE(before.IsValid());
    world.manager->ResetAudioSystem();
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    EXPECT_FALSE(before.IsValid()) << "the close stopped the channel";
    EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateNone);
    SoundChannel after = clip->CreateChannel(true, 0);
    EXPECT_TRUE(after.IsValid());
    EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateLoaded);
    after = SoundChannel();
    before = SoundChannel();
    DestroyObjectChecked(clip, true);
}

TEST(AudioClip, NonPreloadedClipsLoadOnRequestAndAreUnloadedAtTheEndOfPlayMode)
{
    SoundWorld world;
    const StreamedResource resource = ResourceOf(WriteTone("lazy.wav", 1.0));
    AudioClip* clip = MakeClip(resource, SampleClip::kClipLoadCompressed, false, 1.0f);
    clip->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_TRUE(world.sounds().IsModifiedClip(clip));
    world.sounds().OnExitPlayMode();
    EXPECT_FALSE(world.sounds().IsModifiedClip(clip));
    EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateNone);

    // Prepared on the loading thread, integrated by the threaded awake.
    AudioClip* preloaded = MakeClip(resource, SampleClip::kClipLoadDecoded, true, 1.0f);
    std::thread loader([&] { preloaded->AwakeOnLoadingThread(); });
    loader.join();
    EXPECT_EQ(preloaded->GetSoundLoadState(), SoundHandle::kLoadStateNone);
    preloaded->AwakeAfterLoad(2);
    EXPECT_EQ(preloaded->GetSoundLoadState(), SoundHandle::kLoadStateLoaded);
    DestroyObjectChecked(clip, true);
    DestroyObjectChecked(preloaded, true);
}

TEST(AudioClip, DisabledAudioAndDamagedValuesGiveNoSound)
{
    {
        // No audio manager at all: the stored facts, no sound, no channel.
        const StreamedResource resource = ResourceOf(WriteTone("off.wav", 0.5));
        AudioClip* clip = MakeClip(resource, SampleClip::kClipLoadDecoded, true, 3.0f);
        clip->AwakeAfterLoad(kAwakeFromLoadDefault);
        EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateNone);
        EXPECT_EQ(clip->GetSamples(), 66150u);
        EXPECT_EQ(clip->GetFrequency(), static_cast<uint32_t>(kRate));
        EXPECT_FALSE(clip->CreateChannel(true, 0).IsValid());
        EXPECT_TRUE(clip->LoadAudioData());
        EXPECT_TRUE(clip->UnloadAudioData());
        DestroyObjectChecked(clip, true);
    }
    SoundWorld world;
    struct Case
    {
        const char* what;
        void (*damage)(AudioClip&);
    };
    const Case cases[] = {
        {"window past 4 GiB", [](AudioClip& c) { c.m_Resource.m_Offset = 0xFFFFFFF0u, c.m_Resource.m_Size = 64; }},
        {"negative channels", [](AudioClip& c) { c.m_Channels = -2; }},
        {"absurd rate", [](AudioClip& c) { c.m_Frequency = 10000000; }},
        {"NaN length", [](AudioClip& c) { c.m_Length = std::nanf(""); }},
    };
    const StreamedResource resource = ResourceOf(WriteTone("damaged.wav", 0.5));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioClip* clip = MakeClip(resource, SampleClip::kClipLoadDecoded, true, 0.5f);
        c.damage(*clip);
        LogRecorder log;
        clip->AwakeAfterLoad(kAwakeFromLoadDefault);
        EXPECT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateNone);
        EXPECT_EQ(log.Count(kLogTypeError, "holds values out of range"), 1u);
        EXPECT_FALSE(clip->CreateChannel(true, 0).IsValid());
        DestroyObjectChecked(clip, true);
    }
}

TEST(AudioClip, ThreeClipsStartOnTheDSPClockWithTheirTones)
{
    const std::string wav = AudioTestPath("soundmanager_three_clips.wav");
    SoundWorld world(wav);
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    struct Shot
    {
        double hz;
        double start;
    };
    const Shot shots[] = {{330, 0.5}, {660, 1.5}, {990, 2.5}};
    std::vector<AudioClip*> clips;
    std::vector<SoundChannel> channels;
    const uint64_t base = world.manager->GetCurrentDSPClock();
    for (const Shot& shot : shots)
    {
        const std::string name = "shot" + std::to_string(static_cast<int>(shot.hz)) + ".wav";
        AudioClip* clip = MakeClip(ResourceOf(WriteTone(name, 0.4, shot.hz)), SampleClip::kClipLoadDecoded, true, 0.4f);
        clip->AwakeAfterLoad(kAwakeFromLoadDefault);
        SoundChannel channel = clip->CreateChannel(true, base + static_cast<uint64_t>(shot.start * kRate));
        ASSERT_TRUE(channel.IsValid());
        channel->setChannelGroup(world.manager->GetChannelGroup_FX_UseVolume());
        channel->set3DPanLevel(0);
        // Clips are made looping; a one-shot plays once, as a source's non-looping play does.
        channel->SetLoop(false);
        channel->SetPaused(false);
        clips.push_back(clip);
        channels.push_back(channel);
    }
    for (int frame = 0; frame < 60 * 4; ++frame)
        world.Frame();
    channels.clear();
    for (AudioClip* clip : clips)
        DestroyObjectChecked(clip, true);
    world.Close();

    wavcheck::Audio audio;
    std::string why;
    ASSERT_EQ(wavcheck::ReadWav(wav, audio, why), wavcheck::ReadStatus::Ok) << why;
    EXPECT_EQ(audio.rate, kRate);
    const std::vector<double> onsets = wavcheck::Onsets(audio);
    ASSERT_EQ(onsets.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(onsets[i], shots[i].start, 0.006) << i;
        EXPECT_NEAR(wavcheck::DominantFrequency(audio, -1, shots[i].start + 0.05, 0.3), shots[i].hz, 10) << i;
        EXPECT_LT(wavcheck::RmsDb(audio, -1, shots[i].start - 0.3, 0.25), -80) << i;
    }
}

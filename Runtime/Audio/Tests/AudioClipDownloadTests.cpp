// Clips fed by a download: a loopback server sends a WAV file the test writes, the audio module
// makes the clip from the WWW download (whole or streamed) and it plays into a lockstep WAV mix;
// an Ogg URL fails with the streaming message, a URL without extension with the type message, and
// a whole-file download asked for before it finished makes its sound at its first play.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"
#include "Runtime/Assets/WebRequest/WWW.h"
#include "Runtime/Assets/WebRequest/WWWAudio.h"
#include "Runtime/Assets/WebRequest/WebRequestShellLink.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Tests/LockstepAudioWorld.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/WavCheck/WavCheck.h"

namespace
{
constexpr int kRate = 22050;

class AudioClipDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetWebRequestShellLink(QUELLIN_WEB_REQUEST_SHELL_LINK);
        server.setRoute("/tone.wav", 200, {{"Content-Type", "audio/wav"}}, ToneWavBytes(1.0, 550, kRate));
        server.setRoute("/tone", 200, {{"Content-Type", "audio/wav"}}, ToneWavBytes(1.0, 550, kRate));
        server.setRoute("/tone.ogg", 200, {{"Content-Type", "audio/ogg"}}, "OggS");
    }
    void TearDown() override
    {
        Close();
        SetWebRequestShellLink(WebRequestShellLink());
    }
    void Start(const std::string& wav)
    {
        world = std::make_unique<LockstepAudioWorld>(wav);
        manager = world->manager;
        ASSERT_NE(manager->GetFMODSystem(), nullptr);
    }
    void Close()
    {
        world.reset();
        manager = nullptr;
    }
    void Frames(double seconds) { world->Run(seconds); }
    // What WWW.GetAudioClip does with the download.
    AudioClip* ClipOf(WWW* www, bool streamed)
    {
        IAudio* audio = GetAudioModuleInterface();
        EXPECT_NE(audio, nullptr);
        const std::string url = www->GetUrl();
        return static_cast<AudioClip*>(
            audio->CreateAudioClipFromWWW(new WWWAudio(www), url.c_str(), streamed, false, 0));
    }

    LoopbackHttpServer server;
    std::unique_ptr<LockstepAudioWorld> world;
    AudioManager* manager = nullptr;
};
} // namespace

TEST_F(AudioClipDownload, ADownloadedWavPlaysWholeOrStreamed)
{
    for (bool streamed : {false, true})
    {
        SCOPED_TRACE(streamed ? "streamed" : "whole file");
        const std::string wav =
            AudioTestPath(std::string("audioclipdownload_") + (streamed ? "streamed" : "whole") + ".wav");
        Start(wav);
        LogRecorder log;
        WWW* www = WWW::Create(server.url("/tone.wav").c_str(), nullptr, -1, HeaderMap(), false, Hash128(), 0);
        www->BlockUntilDone();
        AudioClip* clip = ClipOf(www, streamed);
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->IsDownloadClip());
        EXPECT_EQ(clip->GetDownloadAudioType(), audiokit::kSoundTypeWAV);
        EXPECT_EQ(www->GetRefCount(), 2) << "the clip's stream holds the download";
        www->SetAudioClip(clip);
        for (int i = 0; i < 200 && clip->GetSoundLoadState() != SoundHandle::kLoadStateLoaded; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frames(1.0 / 60);
        }
        ASSERT_EQ(clip->GetSoundLoadState(), SoundHandle::kLoadStateLoaded);
        EXPECT_EQ(clip->GetSamples(), static_cast<uint32_t>(kRate));
        EXPECT_EQ(clip->GetFrequency(), static_cast<uint32_t>(kRate));
        EXPECT_NEAR(clip->GetLength(), 1.0f, 0.001f);
        SoundChannel channel = clip->CreateChannel(true, 0);
        ASSERT_TRUE(channel.IsValid());
        channel->setChannelGroup(manager->GetChannelGroup_FX_UseVolume());
        channel->set3DPanLevel(0);
        channel->SetLoop(false);
        channel->SetPaused(false);
        const double startedAt = manager->GetDSPTime();
        // A stream decodes ahead on the kit's stream thread: frames leave it real time to do so.
        for (int frame = 0; frame < 90; ++frame)
        {
            if (streamed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frames(1.0 / 60);
        }
        channel = SoundChannel();
        DestroyObjectChecked(clip, true);
        EXPECT_EQ(www->GetRefCount(), 1) << "destroying the clip let go of the download";
        EXPECT_EQ(www->GetAudioClip(), nullptr);
        www->Release();
        Close();
        EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << log.Messages()[0];

        wavcheck::Audio mix;
        std::string why;
        ASSERT_EQ(wavcheck::ReadWav(wav, mix, why), wavcheck::ReadStatus::Ok) << why;
        // The tone, from where it starts (a stream may begin a block or two late).
        const long long first = wavcheck::FirstFrameAbove(mix, 0.05f, static_cast<long long>(startedAt * mix.rate));
        ASSERT_GE(first, 0) << "the clip was never heard";
        const double heard = static_cast<double>(first) / mix.rate;
        EXPECT_LT(heard - startedAt, 0.25);
        EXPECT_NEAR(wavcheck::DominantFrequency(mix, -1, heard + 0.05, 0.5), 550, 10);
        EXPECT_GT(wavcheck::RmsDb(mix, -1, heard + 0.05, 0.5), -40);
    }
}

TEST_F(AudioClipDownload, AClipAskedForEarlyMakesItsSoundAtFirstPlay)
{
    Start(AudioTestPath("audioclipdownload_early.wav"));
    // /slow never finishes: the whole-file clip waits for it and has no sound yet.
    WWW* slow = WWW::Create(server.url("/slow").c_str(), nullptr, -1, HeaderMap(), false, Hash128(), 0);
    AudioClip* waiting = static_cast<AudioClip*>(
        GetAudioModuleInterface()->CreateAudioClipFromWWW(new WWWAudio(slow), "http://host/slow.wav", false, false, 0));
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->GetSoundLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_FALSE(waiting->CreateChannel(true, 0).IsValid());
    DestroyObjectChecked(waiting, true);
    WWW::ReleaseAsync(slow, true);

    // A finished download asked for before it finished plays at its first play.
    WWW* www = WWW::Create(server.url("/tone.wav").c_str(), nullptr, -1, HeaderMap(), false, Hash128(), 0);
    AudioClip* clip = ClipOf(www, false);
    ASSERT_NE(clip, nullptr);
    www->BlockUntilDone();
    SoundChannel channel = clip->CreateChannel(true, 0);
    for (int i = 0; i < 200 && !channel.IsValid(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Frames(1.0 / 60);
        channel = clip->CreateChannel(true, 0);
    }
    EXPECT_TRUE(channel.IsValid());
    channel = SoundChannel();
    DestroyObjectChecked(clip, true);
    www->Release();
}

TEST_F(AudioClipDownload, UnplayableURLsGiveNoClipAndTheirMessage)
{
    Start(AudioTestPath("audioclipdownload_refused.wav"));
    struct Case
    {
        const char* path;
        bool streamed;
        int32_t audioType;
        const char* message;
    };
    const Case cases[] = {
        {"/tone.ogg", false, 0, "Streaming of 'ogg' on this platform is not supported"},
        {"/tone.ogg", true, 0, "Streaming of 'ogg' on this platform is not supported"},
        {"/tone", false, 0, "Unable to determine the audio type from the URL"},
        {"/tone.wav", true, audiokit::kSoundTypeXM, "Tracker files (XM/IT/MOD/S3M) cannot be streamed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        LogRecorder log;
        WWW* www = WWW::Create(server.url(c.path).c_str(), nullptr, -1, HeaderMap(), false, Hash128(), 0);
        www->BlockUntilDone();
        const std::string url = www->GetUrl();
        void* clip = GetAudioModuleInterface()->CreateAudioClipFromWWW(new WWWAudio(www), url.c_str(), c.streamed,
                                                                       false, c.audioType);
        EXPECT_EQ(clip, nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, c.message), 1u) << (log.lines.empty() ? "" : log.Messages()[0]);
        EXPECT_EQ(www->GetRefCount(), 1) << "the refused stream was deleted";
        www->Release();
    }
    // The module's own question before a download is asked for its clip.
    EXPECT_TRUE(GetAudioModuleInterface()->IsFormatSupportedByPlatform("http://host/a.WAV"));
    EXPECT_FALSE(GetAudioModuleInterface()->IsFormatSupportedByPlatform("http://host/a.ogg"));
    EXPECT_FALSE(GetAudioModuleInterface()->IsFormatSupportedByPlatform("http://host/a"));
}

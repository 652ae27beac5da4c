#pragma once
// A frame world with a running audio manager in lockstep (its output the no-sound one), for the
// tests of interface sounds: Step runs a player-loop frame and the audio manager's frame together,
// and Tone makes a short decoded clip that really plays for its length.
#include <memory>
#include <string>
#include <vector>

#include "Game/DataBinding/Audio2D.h"
#include "Game/DataBinding/EventAggregator.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Tests/LockstepAudioWorld.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace DataBindingSound
{
class SoundWorld : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        audio = std::make_unique<LockstepAudioWorld>();
        Game::Audio2D::get_Pool()->Clear();
    }
    void TearDown() override
    {
        FrameWorld::TearDown();
        Game::Audio2D::get_Pool()->Clear();
        Game::EventAggregator::ClearSubscriptions();
        Game::EventAggregator::ClearRetained();
        for (::AudioClip* clip : clips)
            Object::Destroy(clip);
        clips.clear();
        audio.reset();
        for (int channel = 0; channel < 4; ++channel)
            Game::AudioRegulator::SetChannelVolume(channel, channel < 2 ? 0.5f : 1.0f);
    }
    // `frames` frames of `seconds` each, for the player loop and the audio manager.
    void Step(double seconds = 0.02, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            Frame(seconds);
            audio->Frame(seconds);
        }
    }
    // A decoded mono tone of `seconds`.
    scriptrt::Ref<QuellinEngine::AudioClip> Tone(const std::string& name, double seconds)
    {
        const std::string path = AudioTestPath("databinding_" + name + ".wav");
        const std::string bytes = ToneWavBytes(seconds, 440);
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        ::AudioClip* clip = NewObject<::AudioClip>();
        clip->SetName(name.c_str());
        clip->m_Frequency = 22050;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = static_cast<float>(seconds);
        clip->m_LoadType = SampleClip::kClipLoadDecoded;
        StreamedResource resource;
        resource.m_Source = path.c_str();
        resource.m_Size = bytes.size();
        static_cast<StreamedResource&>(clip->m_Resource) = resource;
        clip->AwakeAfterLoad(kAwakeFromLoadDefault);
        clips.push_back(clip);
        return scriptrt::Ref<QuellinEngine::AudioClip>(
            reinterpret_cast<QuellinEngine::AudioClip*>(GetOrCreateScriptingWrapper(clip)));
    }
    // The pooled sources playing `clip` now.
    static int Playing(const scriptrt::Ref<QuellinEngine::AudioClip>& clip)
    {
        int playing = 0;
        for (const auto& source : *Game::Audio2D::get_Pool())
            if (source != nullptr && QuellinEngine::Object::op_Implicit(source) && source->get_isPlaying() &&
                source->get_clip().object() == clip.object())
                ++playing;
        return playing;
    }

    std::unique_ptr<LockstepAudioWorld> audio;
    std::vector<::AudioClip*> clips;
};
} // namespace DataBindingSound

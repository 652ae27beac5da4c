// Interface sounds on a running audio manager: the listener's pool (overlapping plays, reuse, the
// objects it makes), the channel volumes, the play requests, a pooled source destroyed by a scene
// load, the sound that plays itself after its delay, and the regulators and their configuration.
#include <gtest/gtest.h>

#include "Game/DataBinding/Tests/SoundWorld.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Delegate.h"

namespace
{
using DataBindingSound::SoundWorld;
using Game::Audio2D;
using Game::Audio2DSource;
using Game::AudioRegulator;
using Game::AudioRegulatorConfig;
using Game::EventAggregator;
using Game::PlaySoundRequest;
using QuellinEngine::AudioClip;
using QuellinEngine::AudioSource;
using QuellinEngine::GameObject;
using scriptrt::Ref;

class Audio2DTest : public SoundWorld
{
protected:
    static Ref<Audio2D> AddListener()
    {
        Ref<GameObject> holder = GameObject::New("Listener"_s);
        return holder->AddComponent<Audio2D>();
    }
    static inline Ref<AudioClip> click;
    void TearDown() override
    {
        click = nullptr;
        SoundWorld::TearDown();
    }
};

TEST_F(Audio2DTest, OverlappingPlaysTakeTwoSourcesAndAFinishedOneIsReused)
{
    Ref<Audio2D> listener = AddListener();
    click = Tone("click", 0.2);
    Audio2D::PlayUiSound(click, 0.8f);
    Step();
    Audio2D::PlayUiSound(click, 0.5f, 1.5f);
    Step();
    ASSERT_EQ(Audio2D::get_Pool()->get_Count(), 2);
    Ref<AudioSource> first = Audio2D::get_Pool()->get_Item(0);
    Ref<AudioSource> second = Audio2D::get_Pool()->get_Item(1);
    EXPECT_EQ(Playing(click), 2);
    // The interface channel is at 1.0: the volume as asked; each on its own object under the listener.
    EXPECT_FLOAT_EQ(first->get_volume(), 0.8f);
    EXPECT_FLOAT_EQ(second->get_volume(), 0.5f);
    EXPECT_FLOAT_EQ(second->get_pitch(), 1.5f);
    for (const Ref<AudioSource>& source : {first, second})
    {
        EXPECT_EQ(source->get_transform()->get_parent().object(), listener->get_transform().object());
        EXPECT_EQ(source->get_gameObject()->get_name()->ToUTF8(), "Audio2D Source");
    }

    Step(0.02, 25); // both clips end
    EXPECT_EQ(Playing(click), 0);
    Ref<AudioSource> third = Audio2D::Play(click, 3, 0.5f, 1);
    EXPECT_EQ(third.object(), first.object());
    EXPECT_EQ(Audio2D::get_Pool()->get_Count(), 2);
    EXPECT_FLOAT_EQ(third->get_volume(), 0.5f); // channel 3 at 1.0
    EXPECT_FLOAT_EQ(third->get_pitch(), 1.0f);
}

TEST_F(Audio2DTest, ChannelsZeroToTwoAreTheirOwnAndEveryOtherNumberIsChannelThree)
{
    AudioRegulator::SetChannelVolume(3, 0.25f);
    struct Case
    {
        int32_t channel;
        float volume;
    };
    const Case cases[] = {{0, 0.5f}, {1, 0.5f}, {2, 1.0f}, {3, 0.25f}, {7, 0.25f}, {-1, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channel);
        EXPECT_FLOAT_EQ(AudioRegulator::ChannelVolume(c.channel), c.volume);
    }
    // A play multiplies its volume by its channel's.
    AddListener();
    click = Tone("channel", 0.2);
    EXPECT_FLOAT_EQ(Audio2D::Play(click, 1, 0.8f, 1)->get_volume(), 0.4f);
    EXPECT_FLOAT_EQ(Audio2D::Play(click, 9, 0.8f, 1)->get_volume(), 0.2f);
}

TEST_F(Audio2DTest, ARequestPlaysAtItsOwnVolumeAndGetsItsSource)
{
    AddListener();
    click = Tone("request", 0.2);
    struct Case
    {
        bool immediately;
        bool loop;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}})
    {
        SCOPED_TRACE(c.immediately);
        Ref<PlaySoundRequest> request = PlaySoundRequest::New();
        request->Clip = click;
        request->Volume = 0.3f; // the sender applied the channel
        request->Pitch = 0.9f;
        request->Loop = c.loop;
        request->PlayImmediately = c.immediately;
        EventAggregator::Publish(request);
        ASSERT_NE(request->Source, nullptr);
        Step();
        EXPECT_FLOAT_EQ(request->Source->get_volume(), 0.3f);
        EXPECT_FLOAT_EQ(request->Source->get_pitch(), 0.9f);
        EXPECT_EQ(request->Source->get_loop(), c.loop);
        EXPECT_EQ(request->Source->get_isPlaying(), c.immediately);
    }
}

// Sources made without a listener live at the scene root; a scene load destroys them. A destroyed
// pooled source is dropped and another taken, so no later sound is lost; the next listener clears
// what is left of them from the pool, so its sources are its own.
TEST_F(Audio2DTest, SourcesAScenesLoadDestroyedAreDroppedAndSilenceNoLaterSound)
{
    click = Tone("rootless", 0.2);
    Ref<AudioSource> rootless = Audio2D::Play(click, 2, 1, 1);
    ASSERT_NE(rootless, nullptr);
    EXPECT_EQ(rootless->get_transform()->get_parent(), nullptr);
    FoundationTest::ReplaceScene();
    Ref<AudioSource> after = Audio2D::Play(click, 2, 1, 1);
    ASSERT_NE(after, nullptr) << "a destroyed pooled source must not end the search";
    EXPECT_TRUE(QuellinEngine::Object::op_Implicit(after));
    EXPECT_TRUE(after->get_isPlaying());
    EXPECT_EQ(Audio2D::get_Pool()->get_Count(), 1) << "the destroyed source left the pool";
    EXPECT_EQ(Audio2D::get_Pool()->get_Item(0).object(), after.object());
    // A request gets a source too.
    Ref<PlaySoundRequest> unheard = PlaySoundRequest::New();
    unheard->Clip = click;
    EventAggregator::Publish(unheard);
    EXPECT_EQ(unheard->Source, nullptr) << "no listener: nobody answers";
    Audio2D::Play(click, 2, 1, 1);
    ASSERT_EQ(Audio2D::get_Pool()->get_Count(), 2);

    FoundationTest::ReplaceScene(); // both rootless sources go
    Ref<Audio2D> listener = AddListener();
    EXPECT_EQ(Audio2D::get_Pool()->get_Count(), 0);
    Ref<AudioSource> heard = Audio2D::Play(click, 2, 1, 1);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->get_transform()->get_parent().object(), listener->get_transform().object());
    Ref<PlaySoundRequest> request = PlaySoundRequest::New();
    request->Clip = click;
    EventAggregator::Publish(request);
    EXPECT_NE(request->Source, nullptr);
    // A source destroyed under the listener is dropped at the next play as well.
    QuellinEngine::Object::DestroyImmediate(heard->get_gameObject());
    Ref<PlaySoundRequest> next = PlaySoundRequest::New();
    next->Clip = click;
    next->PlayImmediately = true;
    EventAggregator::Publish(next);
    ASSERT_NE(next->Source, nullptr) << "a destroyed source under the listener silenced the request";
    EXPECT_TRUE(next->Source->get_isPlaying());

    // The listener's end empties the pool and the next sources are made at the root again.
    QuellinEngine::Object::DestroyImmediate(listener->get_gameObject());
    EXPECT_EQ(Audio2D::get_Pool()->get_Count(), 0);
    EXPECT_EQ(Audio2D::get_Parent(), nullptr);
}

class Audio2DSourceTest : public Audio2DTest
{
};

TEST_F(Audio2DSourceTest, ItPublishesItsRequestAfterItsDelayAtItsChannelsVolume)
{
    AddListener();
    click = Tone("delayed", 0.3);
    struct Case
    {
        const char* name;
        int32_t delay;    // whole seconds, the enabled start
        float playAfter;  // < 0: the enabled start; else Play(playAfter)
        double waitFirst; // seconds in which nothing may be requested
    };
    const Case cases[] = {
        {"at once", 0, -1, 0},
        {"two seconds", 2, -1, 1.9},
        {"half a second", 0, 0.5f, 0.4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<GameObject> holder = GameObject::New("Sound"_s);
        holder->SetActive(false);
        Ref<Audio2DSource> sound = holder->AddComponent<Audio2DSource>();
        sound->Clip = click;
        sound->Volume = 0.5f;
        sound->Channel = 0; // 0.5 by default
        sound->Delay = c.delay;
        sound->PlayOnEnable = c.playAfter < 0;
        holder->SetActive(true);
        if (c.playAfter >= 0)
            sound->Play(c.playAfter);
        EXPECT_TRUE(sound->get_IsPlaying());
        if (c.waitFirst > 0)
        {
            Step(0.05, int(c.waitFirst / 0.05 + 0.5));
            EXPECT_EQ(Playing(click), 0);
            EXPECT_EQ(sound->get_Source(), nullptr);
        }
        Step(0.05, 4);
        ASSERT_NE(sound->get_Source(), nullptr);
        EXPECT_EQ(Playing(click), 1);
        EXPECT_FLOAT_EQ(sound->get_Request()->Volume, 0.25f);
        EXPECT_FLOAT_EQ(sound->get_Source()->get_volume(), 0.25f);
        Step(0.05, 8); // the clip ends; the routine lets the source go
        EXPECT_FALSE(sound->get_IsPlaying());
        EXPECT_EQ(sound->get_Source(), nullptr);
        QuellinEngine::Object::DestroyImmediate(holder);
    }
}

TEST_F(Audio2DSourceTest, WithoutAListenerNobodyAnswersAndTheRoutineEndsAtOnce)
{
    click = Tone("unheard", 0.3);
    Ref<GameObject> holder = GameObject::New("Sound"_s);
    holder->SetActive(false);
    Ref<Audio2DSource> sound = holder->AddComponent<Audio2DSource>();
    sound->Clip = click;
    holder->SetActive(true);
    Step();
    EXPECT_EQ(sound->get_Request()->Source, nullptr);
    EXPECT_FALSE(sound->get_IsPlaying());
    EXPECT_EQ(Audio2D::get_Pool()->get_Count(), 0);
}

class AudioRegulatorTest : public SoundWorld
{
};

TEST_F(AudioRegulatorTest, ARegulatorAppliesItsChannelWhenItWakesAndTheConfigOnlyChangesLaterSounds)
{
    Ref<GameObject> config = GameObject::New("Config"_s);
    config->SetActive(false);
    Ref<AudioRegulatorConfig> settings = config->AddComponent<AudioRegulatorConfig>();
    settings->channel0 = 0.2f;
    settings->channel1 = 0.4f;
    settings->channel2 = 0.6f;

    Ref<GameObject> holder = GameObject::New("Engine"_s);
    holder->SetActive(false);
    Ref<AudioSource> source = holder->AddComponent<AudioSource>();
    source->set_volume(0.8f);
    Ref<AudioRegulator> regulator = holder->AddComponent<AudioRegulator>();
    regulator->Channel = 1;
    holder->SetActive(true);
    EXPECT_FLOAT_EQ(regulator->get_BaseVolume(), 0.8f);
    EXPECT_FLOAT_EQ(source->get_volume(), 0.4f); // 0.8 x 0.5

    config->SetActive(true);
    const float expected[] = {0.2f, 0.4f, 0.6f, 1.0f};
    for (int32_t channel = 0; channel < 4; ++channel)
        EXPECT_FLOAT_EQ(AudioRegulator::ChannelVolume(channel), expected[channel]);
    EXPECT_FLOAT_EQ(source->get_volume(), 0.4f) << "nothing raises the change";
    regulator->set_BaseVolume(0.5f);
    EXPECT_FLOAT_EQ(source->get_volume(), 0.4f) << "a new base waits for Apply";
    AudioRegulator::RaiseVolumesChanged();
    EXPECT_FLOAT_EQ(source->get_volume(), 0.2f); // 0.5 x 0.4

    QuellinEngine::Object::DestroyImmediate(holder);
    AudioRegulator::RaiseVolumesChanged(); // the destroyed regulator is no longer told
}
} // namespace

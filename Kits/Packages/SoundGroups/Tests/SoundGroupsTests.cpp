// The sound-group package as the game calls it: groups by name on the hub's pooled voices (voice
// limits, stops, unknown names, calls without a hub), variations drawn from the hub's own seeded
// generator and never from the engine's, and the music player's playlists (cross-fade gains,
// empty and unknown playlists, the master volume on the music voices only). What is heard (3D
// sides, fades, the cross-fade's level) is checked by the audio scenes SoundGroups and
// MusicCrossFade.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Reflect.h"

namespace
{
using namespace SoundGroups;
using QuellinEngine::AudioSource;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;
using System::String;

const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());

// A clip object of the engine, as scripts hold one (no samples: these tests count voices).
Ref<QuellinEngine::AudioClip> NewClip(const char* name)
{
    auto* clip =
        static_cast<::AudioClip*>(Object::Produce(TypeOf<::AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    return Ref<QuellinEngine::AudioClip>(
        reinterpret_cast<QuellinEngine::AudioClip*>(GetOrCreateScriptingWrapper(clip)));
}

Ref<SoundGroup> NewGroup(const char* name, int32_t limit, int32_t variations, bool spatial = false)
{
    Ref<SoundGroup> group = SoundGroup::New();
    group->name = String::FromUTF8(name);
    group->voiceLimit = limit;
    group->spatial = spatial;
    group->variations = scriptrt::Array<Ref<SoundVariation>>::New(variations);
    for (int32_t i = 0; i < variations; ++i)
    {
        Ref<SoundVariation> v = SoundVariation::New();
        v->clip = NewClip((std::string(name) + std::to_string(i)).c_str());
        v->pitchMin = 0.5f;
        v->pitchMax = 1.5f;
        (*group->variations)[i] = v;
    }
    return group;
}

class SoundGroupsTest : public testing::Test
{
protected:
    void SetUp() override { world.Start(false); }
    void TearDown() override
    {
        hub = nullptr;
        DestroySceneObjects();
        GetRuntimeSceneManager()->ActivateFirstScene();
        world.Stop();
    }

    // A hub with `groups`, its generator seeded with `seed` (a list on the stack, where the
    // collector looks, unlike a vector's heap storage).
    static Ref<SoundGroupHub> MakeHub(std::initializer_list<Ref<SoundGroup>> groups, int32_t seed = 1)
    {
        Ref<GameObject> object = GameObject::New("Sound"_s);
        Ref<SoundGroupHub> made = object->AddComponent<SoundGroupHub>();
        made->seed = seed;
        made->groups = scriptrt::Array<Ref<SoundGroup>>::New(static_cast<int32_t>(groups.size()));
        int32_t i = 0;
        for (const Ref<SoundGroup>& group : groups)
            (*made->groups)[i++] = group;
        return made;
    }

    VirtualFrameWorld world;
    static inline Ref<SoundGroupHub> hub; // static, so the collector sees it
};

TEST_F(SoundGroupsTest, AGroupPlaysOnPooledVoicesUpToItsLimitAndStops)
{
    hub = MakeHub({NewGroup("Salvo", 2, 1, true), NewGroup("Click", 0, 1)});
    ASSERT_EQ(SoundGroupHub::Instance(), hub);
    const struct
    {
        const char* what;
        const char* group;
        int plays;
        int sounding;
    } cases[] = {
        {"under the limit every play sounds", "Salvo", 1, 1},
        {"at the limit the oldest makes room", "Salvo", 3, 2},
        {"no limit", "Click", 5, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SoundGroupHub::Stop(String::FromUTF8(c.group));
        EXPECT_EQ(SoundGroupHub::PlayingCount(String::FromUTF8(c.group)), 0);
        Ref<SoundVoice> first, last;
        for (int i = 0; i < c.plays; ++i)
        {
            last = hub->StartVoice(String::FromUTF8(c.group), 1.0f, true, Vector3{10, 0, 0});
            ASSERT_NE(last, nullptr);
            if (i == 0)
                first = last;
        }
        EXPECT_EQ(SoundGroupHub::PlayingCount(String::FromUTF8(c.group)), c.sounding);
        if (c.plays > c.sounding && c.sounding > 0)
        {
            EXPECT_EQ(first.object(), last.object()) << "the oldest voice is the one that made room";
        }
    }
    // Voices are reused: stopping and playing again makes no new ones.
    const int32_t children = hub->get_transform()->get_childCount();
    SoundGroupHub::Stop("Click"_s);
    for (int i = 0; i < 5; ++i)
        SoundGroupHub::Play("Click"_s, 1.0f);
    EXPECT_EQ(hub->get_transform()->get_childCount(), children);
}

TEST_F(SoundGroupsTest, UnknownGroupsWarnOnceAndCallsWithoutAHubDoNothing)
{
    LogRecorder log;
    SoundGroupHub::Play("Nowhere"_s, 1.0f); // no hub yet
    SoundGroupHub::FadeOut("Nowhere"_s, 1.0f);
    EXPECT_EQ(log.lines.size(), 0u);
    hub = MakeHub({NewGroup("Splash", 4, 1)});
    for (int i = 0; i < 3; ++i)
    {
        SoundGroupHub::Play("Nowhere"_s, 1.0f);
        SoundGroupHub::PlayAt("Nowhere"_s, 1.0f, Vector3{});
    }
    SoundGroupHub::Play("Elsewhere"_s, 1.0f);
    SoundGroupHub::Play(nullptr, 1.0f);
    ASSERT_EQ(log.lines.size(), 3u) << "one warning per unknown name";
    EXPECT_NE(log.lines[0].message.find("\"Nowhere\""), std::string::npos) << log.lines[0].message;
    EXPECT_NE(log.lines[1].message.find("\"Elsewhere\""), std::string::npos) << log.lines[1].message;
    EXPECT_EQ(SoundGroupHub::PlayingCount("Nowhere"_s), 0);
    EXPECT_FALSE(SoundGroupHub::HasGroup("Nowhere"_s));
    EXPECT_TRUE(SoundGroupHub::HasGroup("Splash"_s));
}

TEST_F(SoundGroupsTest, TheSameSeedGivesTheSameVariationsAndTheEngineGeneratorIsLeftAlone)
{
    auto picks = [](int32_t seed) {
        hub = MakeHub({NewGroup("Hit", 0, 4)}, seed);
        std::vector<std::pair<std::string, float>> out;
        for (int i = 0; i < 12; ++i)
        {
            Ref<SoundVoice> v = hub->StartVoice("Hit"_s, 1.0f, false, Vector3{});
            out.emplace_back(v->source->get_clip()->get_name()->ToUTF8(), v->source->get_pitch());
        }
        QuellinEngine::Object::DestroyImmediate(hub->get_gameObject());
        return out;
    };
    QuellinEngine::Random::set_seed(42);
    const float untouched = QuellinEngine::Random::get_value();
    QuellinEngine::Random::set_seed(42);
    const auto a = picks(5);
    EXPECT_EQ(QuellinEngine::Random::get_value(), untouched) << "playing sounds drew from the engine's generator";
    const auto b = picks(5);
    const auto c = picks(6);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The variations and pitches spread over what the group offers.
    std::vector<std::string> clips;
    for (const auto& [clip, pitch] : a)
    {
        clips.push_back(clip);
        EXPECT_GE(pitch, 0.5f);
        EXPECT_LE(pitch, 1.5f);
    }
    std::sort(clips.begin(), clips.end());
    EXPECT_GE(std::unique(clips.begin(), clips.end()) - clips.begin(), 3);
}

TEST_F(SoundGroupsTest, TheCrossFadeKeepsItsPowerAndEndsOnTheIncomingVoice)
{
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f, 1.99f, 2.0f, 3.0f})
    {
        float out = 0, in = 0;
        MusicPlayer::CrossFadeGains(t, 2.0f, out, in);
        EXPECT_NEAR(out * out + in * in, 1.0f, 1e-5f) << t;
        if (t >= 2.0f)
        {
            EXPECT_NEAR(out, 0.0f, 1e-6f);
            EXPECT_NEAR(in, 1.0f, 1e-6f);
        }
    }
    float out = 0, in = 0;
    MusicPlayer::CrossFadeGains(0, 0, out, in);
    EXPECT_NEAR(in, 1.0f, 1e-6f) << "no fade time: straight to the incoming clip";
}

TEST_F(SoundGroupsTest, PlaylistsSwitchByNameAcceptEmptyOnesAndTheMasterVolumeIsTheMusicsOnly)
{
    Ref<GameObject> object = GameObject::New("Music"_s);
    object->SetActive(false);
    Ref<MusicPlayer> player = object->AddComponent<MusicPlayer>();
    auto list = [](const char* name, int32_t clips) {
        Ref<Playlist> p = Playlist::New();
        p->name = String::FromUTF8(name);
        p->clips = scriptrt::Array<Ref<QuellinEngine::AudioClip>>::New(clips);
        for (int32_t i = 0; i < clips; ++i)
            (*p->clips)[i] = NewClip(name);
        return p;
    };
    player->playlists = scriptrt::Array<Ref<Playlist>>::New(2);
    (*player->playlists)[0] = list("Menu", 1);
    (*player->playlists)[1] = list("Empty", 0);
    player->startPlaylist = "Menu"_s;
    EXPECT_EQ(MusicPlayer::PlayerCount(), 0);
    object->SetActive(true);
    EXPECT_EQ(MusicPlayer::PlayerCount(), 1);
    world.Frame();
    EXPECT_EQ(MusicPlayer::CurrentPlaylist()->ToUTF8(), "Menu");

    LogRecorder log;
    MusicPlayer::SwitchPlaylist("Empty"_s);
    EXPECT_EQ(MusicPlayer::CurrentPlaylist()->ToUTF8(), "Empty");
    MusicPlayer::SwitchPlaylist("Nowhere"_s);
    EXPECT_EQ(MusicPlayer::CurrentPlaylist()->ToUTF8(), "Empty") << "an unknown playlist changes nothing";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].message.find("\"Nowhere\""), std::string::npos);
    world.Run(0.2);

    // The master volume: the music voices follow it, a group's voice keeps its own volume.
    hub = MakeHub({NewGroup("Click", 0, 1)});
    Ref<SoundVoice> click = hub->StartVoice("Click"_s, 0.8f, false, Vector3{});
    MusicPlayer::SwitchPlaylist("Menu"_s);
    MusicPlayer::SetMasterVolume(0.5f);
    world.Frame();
    EXPECT_FLOAT_EQ(MusicPlayer::GetMasterVolume(), 0.5f);
    auto sources = object->GetComponentsInChildren<AudioSource>();
    float loudest = 0;
    for (const Ref<AudioSource>& s : *sources)
        loudest = std::max(loudest, s->get_volume());
    EXPECT_LE(loudest, 0.5f + 1e-6f);
    EXPECT_FLOAT_EQ(click->source->get_volume(), 0.8f);

    QuellinEngine::Object::DestroyImmediate(object);
    EXPECT_EQ(MusicPlayer::PlayerCount(), 0);
    EXPECT_EQ(MusicPlayer::Instance(), nullptr);
    MusicPlayer::SwitchPlaylist("Menu"_s); // no player: nothing happens
}
} // namespace

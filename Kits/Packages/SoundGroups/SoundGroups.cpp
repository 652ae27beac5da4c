#include "Kits/Packages/SoundGroups/SoundGroups.h"

#include <cmath>
#include <cstdio>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace SoundGroups
{
using QuellinEngine::AudioClip;
using QuellinEngine::AudioSource;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using System::String;
using VoiceList = System::Collections::Generic::List<Ref<SoundVoice>>;
using NameList = System::Collections::Generic::List<Ref<String>>;

namespace
{
bool Empty(const Ref<String>& text)
{
    return text == nullptr || text->get_Length() == 0;
}

// A source of the pool: a copy of the template under the hub, or a plain source without one.
Ref<AudioSource> NewSource(const Ref<GameObject>& templateObject, const Ref<QuellinEngine::Transform>& parent,
                           bool spatial)
{
    Ref<GameObject> object;
    Ref<AudioSource> source;
    if (templateObject != nullptr)
    {
        object = QuellinEngine::Object::Instantiate<GameObject>(templateObject, parent, false);
        object->SetActive(true);
        source = object->GetComponent<AudioSource>();
    }
    if (source == nullptr)
    {
        if (object == nullptr)
        {
            object = GameObject::New(spatial ? "Voice3D"_s : "Voice2D"_s);
            object->get_transform()->SetParent(parent, false);
        }
        source = object->AddComponent<AudioSource>();
        source->set_spatialBlend(spatial ? 1.0f : 0.0f);
    }
    source->set_playOnAwake(false);
    return source;
}
} // namespace

// ---- Records ----

void SoundVariation::ctor()
{
    volume = 1;
    pitchMin = 1;
    pitchMax = 1;
}

void SoundGroup::ctor()
{
    voiceLimit = 4;
}

// ---- The hub ----

void SoundGroupHub::ctor()
{
    seed = 1;
    voices = VoiceList::New();
    warned = NameList::New();
}

void SoundGroupHub::Awake()
{
    if (S().instance != nullptr && S().instance.object() != this)
    {
        // The boot scene loaded again: the hub of the first load keeps playing.
        QuellinEngine::Object::Destroy(get_gameObject());
        return;
    }
    m_Primary = true;
    S().instance = Ref<SoundGroupHub>(this);
    if (get_transform()->get_parent() == nullptr)
        QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
}

void SoundGroupHub::OnDestroy()
{
    if (m_Primary && S().instance.object() == this)
        S().instance = nullptr;
}

double SoundGroupHub::Draw()
{
    // xorshift32: the hub's own sequence, apart from the engine's generator, seeded at the first
    // draw (a hub made in code gets its seed after its Awake).
    if (m_State == 0)
        m_State = seed != 0 ? static_cast<uint32_t>(seed) : 0x9e3779b9u;
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    return static_cast<double>(m_State) / 4294967296.0;
}

Ref<SoundGroup> SoundGroupHub::Find(Ref<String> group)
{
    if (groups != nullptr && !Empty(group))
        for (int32_t i = 0; i < groups->get_Length(); ++i)
        {
            Ref<SoundGroup> g = (*groups)[i];
            if (g != nullptr && String::Equals(g->name, group))
                return g;
        }
    return nullptr;
}

void SoundGroupHub::LogCall(const char* action, const Ref<String>& group)
{
    if (!S().logCalls)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "[sound] %.3f %s ", QuellinEngine::Time::get_realtimeSinceStartup(), action);
    QuellinEngine::Debug::Log(String::Concat(String::FromUTF8(text), group != nullptr ? group : ""_s));
}

void SoundGroupHub::Release(const Ref<SoundVoice>& voice)
{
    voice->group = nullptr;
    voice->fadeSeconds = 0;
    if (voice->source != nullptr)
        voice->source->Stop();
}

Ref<SoundVoice> SoundGroupHub::TakeVoice(const Ref<SoundGroup>& group)
{
    // At the limit the oldest voice of the group makes room.
    if (group->voiceLimit > 0)
    {
        int32_t sounding = 0;
        Ref<SoundVoice> oldest;
        for (int32_t i = 0; i < voices->get_Count(); ++i)
        {
            Ref<SoundVoice> v = voices->get_Item(i);
            if (v->group.object() != group.object())
                continue;
            ++sounding;
            if (oldest == nullptr || v->serial < oldest->serial)
                oldest = v;
        }
        if (sounding >= group->voiceLimit && oldest != nullptr)
            Release(oldest);
    }
    return nullptr;
}

Ref<SoundVoice> SoundGroupHub::StartVoice(Ref<String> name, float volume, bool placed, Vector3 position)
{
    Ref<SoundGroup> group = Find(name);
    if (group == nullptr)
    {
        const Ref<String> shown = name != nullptr ? name : ""_s;
        for (int32_t i = 0; i < warned->get_Count(); ++i)
            if (String::Equals(warned->get_Item(i), shown))
                return nullptr;
        warned->Add(shown);
        QuellinEngine::Debug::LogWarning(
            String::Concat("Sound group \""_s, shown, "\" is not one of the hub's groups; it plays nothing"_s));
        return nullptr;
    }
    if (group->variations == nullptr || group->variations->get_Length() == 0)
        return nullptr;
    // Two draws a play, whatever the group, so one play never shifts another's variations.
    const double pick = Draw(), pitchDraw = Draw();
    const int32_t count = group->variations->get_Length();
    Ref<SoundVariation> variation = (*group->variations)[std::min(count - 1, static_cast<int32_t>(pick * count))];
    if (variation == nullptr || variation->clip == nullptr)
        return nullptr;
    TakeVoice(group);
    const bool spatial = group->spatial && placed;
    Ref<SoundVoice> voice;
    for (int32_t i = 0; i < voices->get_Count() && voice == nullptr; ++i)
    {
        Ref<SoundVoice> v = voices->get_Item(i);
        if (v->group == nullptr && v->spatial == spatial && v->source != nullptr)
            voice = v;
    }
    if (voice == nullptr)
    {
        voice = SoundVoice::New();
        voice->spatial = spatial;
        voice->source = NewSource(spatial ? voice3D : voice2D, get_transform(), spatial);
        voices->Add(voice);
    }
    voice->group = group;
    voice->serial = ++m_Serial;
    voice->volume = std::max(0.0f, variation->volume * volume);
    voice->fadeSeconds = 0;
    voice->fadeElapsed = 0;
    Ref<AudioSource> source = voice->source;
    if (spatial)
        source->get_transform()->set_position(position);
    source->set_clip(variation->clip);
    source->set_volume(voice->volume);
    const float low = std::min(variation->pitchMin, variation->pitchMax);
    const float high = std::max(variation->pitchMin, variation->pitchMax);
    source->set_pitch(static_cast<float>(low + (high - low) * pitchDraw));
    source->set_loop(group->loop);
    source->set_outputAudioMixerGroup(group->output);
    source->Play();
    return voice;
}

void SoundGroupHub::StopGroup(Ref<String> name, float fadeSeconds)
{
    Ref<SoundGroup> group = Find(name);
    if (group == nullptr)
        return;
    for (int32_t i = 0; i < voices->get_Count(); ++i)
    {
        Ref<SoundVoice> v = voices->get_Item(i);
        if (v->group.object() != group.object())
            continue;
        if (fadeSeconds <= 0)
            Release(v);
        else if (v->fadeSeconds <= 0)
        {
            v->fadeSeconds = fadeSeconds;
            v->fadeElapsed = 0;
        }
    }
}

void SoundGroupHub::Update()
{
    if (!m_Primary)
        return;
    const float dt = QuellinEngine::Time::get_unscaledDeltaTime();
    for (int32_t i = 0; i < voices->get_Count(); ++i)
    {
        Ref<SoundVoice> v = voices->get_Item(i);
        if (v->group == nullptr)
            continue;
        if (v->source == nullptr)
        {
            // Destroyed with its object (the hub's children go only with the hub): forget it.
            voices->RemoveAt(i--);
            continue;
        }
        if (v->fadeSeconds > 0)
        {
            v->fadeElapsed += dt;
            const float left = 1.0f - v->fadeElapsed / v->fadeSeconds;
            if (left <= 0)
            {
                Release(v);
                continue;
            }
            v->source->set_volume(v->volume * left);
        }
        if (!v->source->get_isPlaying())
            Release(v);
    }
}

void SoundGroupHub::Play(Ref<String> group, float volume)
{
    LogCall("play", group);
    if (Ref<SoundGroupHub> hub = S().instance)
        hub->StartVoice(group, volume, false, Vector3{});
}

void SoundGroupHub::PlayAt(Ref<String> group, float volume, Vector3 position)
{
    LogCall("play", group);
    if (Ref<SoundGroupHub> hub = S().instance)
        hub->StartVoice(group, volume, true, position);
}

void SoundGroupHub::Stop(Ref<String> group)
{
    LogCall("stop", group);
    if (Ref<SoundGroupHub> hub = S().instance)
        hub->StopGroup(group, 0);
}

void SoundGroupHub::FadeOut(Ref<String> group, float seconds)
{
    LogCall("fade", group);
    if (Ref<SoundGroupHub> hub = S().instance)
        hub->StopGroup(group, seconds);
}

int32_t SoundGroupHub::PlayingCount(Ref<String> name)
{
    Ref<SoundGroupHub> hub = S().instance;
    Ref<SoundGroup> group = hub != nullptr ? hub->Find(name) : nullptr;
    int32_t count = 0;
    if (group != nullptr)
        for (int32_t i = 0; i < hub->voices->get_Count(); ++i)
            if (hub->voices->get_Item(i)->group.object() == group.object())
                ++count;
    return count;
}

bool SoundGroupHub::HasGroup(Ref<String> group)
{
    Ref<SoundGroupHub> hub = S().instance;
    return hub != nullptr && hub->Find(group) != nullptr;
}

// ---- The music ----

void MusicPlayer::ctor()
{
    crossFadeSeconds = 2;
    masterVolume = 1;
    fadeElapsed = -1;
}

void MusicPlayer::Awake()
{
    ++S().count;
    m_Primary = true;
    if (S().instance == nullptr)
        S().instance = Ref<MusicPlayer>(this);
    voices = scriptrt::Array<Ref<AudioSource>>::New(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<GameObject> object = GameObject::New(i == 0 ? "MusicA"_s : "MusicB"_s);
        object->get_transform()->SetParent(get_transform(), false);
        Ref<AudioSource> source = object->AddComponent<AudioSource>();
        source->set_playOnAwake(false);
        source->set_spatialBlend(0);
        source->set_outputAudioMixerGroup(output);
        (*voices)[i] = source;
    }
    if (get_transform()->get_parent() == nullptr)
        QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
}

void MusicPlayer::Start()
{
    if (!Empty(startPlaylist) && current == nullptr)
        Switch(startPlaylist);
}

void MusicPlayer::OnDestroy()
{
    if (!m_Primary)
        return;
    --S().count;
    if (S().instance.object() == this)
        S().instance = nullptr;
}

void MusicPlayer::CrossFadeGains(float elapsed, float seconds, float& outgoing, float& incoming)
{
    const float t = seconds <= 0 ? 1.0f : std::clamp(elapsed / seconds, 0.0f, 1.0f);
    outgoing = std::cos(t * static_cast<float>(M_PI) * 0.5f);
    incoming = std::sin(t * static_cast<float>(M_PI) * 0.5f);
}

void MusicPlayer::StartClip(int32_t voice, Ref<AudioClip> clip, bool loopIt)
{
    Ref<AudioSource> source = (*voices)[voice];
    source->Stop();
    source->set_clip(clip);
    source->set_loop(loopIt);
    source->set_time(0);
    if (clip != nullptr)
        source->Play();
}

void MusicPlayer::Switch(Ref<String> name)
{
    Ref<Playlist> found;
    if (playlists != nullptr && !Empty(name))
        for (int32_t i = 0; i < playlists->get_Length() && found == nullptr; ++i)
            if ((*playlists)[i] != nullptr && String::Equals((*playlists)[i]->name, name))
                found = (*playlists)[i];
    if (found == nullptr)
    {
        QuellinEngine::Debug::LogWarning(
            String::Concat("Music player: no playlist \""_s, name != nullptr ? name : ""_s, "\""_s));
        return;
    }
    if (found.object() == current.object())
        return;
    SoundGroupHub::LogCall("playlist", name);
    // A switch during a cross-fade drops the outgoing voice: the incoming one goes out now.
    if (fadeElapsed >= 0)
    {
        (*voices)[active]->Stop();
        active = 1 - active;
    }
    current = found;
    clipIndex = 0;
    const int32_t incoming = 1 - active;
    const int32_t clipCount = found->clips != nullptr ? found->clips->get_Length() : 0;
    StartClip(incoming, clipCount > 0 ? (*found->clips)[0] : nullptr, clipCount == 1);
    if ((*voices)[active]->get_isPlaying() && crossFadeSeconds > 0)
        fadeElapsed = 0;
    else
    {
        (*voices)[active]->Stop();
        active = incoming;
        fadeElapsed = -1;
    }
    ApplyVolumes();
}

void MusicPlayer::ApplyVolumes()
{
    const float master = std::max(0.0f, masterVolume);
    if (fadeElapsed < 0)
    {
        (*voices)[active]->set_volume(master);
        (*voices)[1 - active]->set_volume(0); // idle until the next switch
        return;
    }
    float outgoing = 0, incoming = 0;
    CrossFadeGains(fadeElapsed, crossFadeSeconds, outgoing, incoming);
    (*voices)[active]->set_volume(master * outgoing);
    (*voices)[1 - active]->set_volume(master * incoming);
}

void MusicPlayer::Update()
{
    if (voices == nullptr)
        return;
    if (fadeElapsed >= 0)
    {
        fadeElapsed += QuellinEngine::Time::get_unscaledDeltaTime();
        if (fadeElapsed >= crossFadeSeconds)
        {
            (*voices)[active]->Stop();
            active = 1 - active;
            fadeElapsed = -1;
        }
    }
    // The next clip of a playlist of several once the playing one ended.
    const int32_t clipCount = current != nullptr && current->clips != nullptr ? current->clips->get_Length() : 0;
    if (fadeElapsed < 0 && clipCount > 1 && !(*voices)[active]->get_isPlaying())
    {
        clipIndex = (clipIndex + 1) % clipCount;
        StartClip(active, (*current->clips)[clipIndex], false);
    }
    ApplyVolumes();
}

void MusicPlayer::SwitchPlaylist(Ref<String> playlist)
{
    if (Ref<MusicPlayer> player = S().instance)
        player->Switch(playlist);
}

void MusicPlayer::SetMasterVolume(float volume)
{
    if (Ref<MusicPlayer> player = S().instance)
    {
        player->masterVolume = std::clamp(volume, 0.0f, 1.0f);
        player->ApplyVolumes();
    }
}

float MusicPlayer::GetMasterVolume()
{
    Ref<MusicPlayer> player = S().instance;
    return player != nullptr ? player->masterVolume : 0.0f;
}

Ref<String> MusicPlayer::CurrentPlaylist()
{
    Ref<MusicPlayer> player = S().instance;
    return player != nullptr && player->current != nullptr ? player->current->name : nullptr;
}

// ---- Behaviours that play ----

void PlayGroupOnEnable::ctor()
{
    volume = 1;
}

void PlayGroupOnEnable::OnEnable()
{
    if (!Empty(group))
        SoundGroupHub::PlayAt(group, volume, get_transform()->get_position());
}

void SoundGroupCue::ctor()
{
    volume = 1;
}

void SoundGroupCue::Update()
{
    if (m_Done || QuellinEngine::Time::get_timeSinceLevelLoad() < at)
        return;
    m_Done = true;
    const std::string what = action != nullptr ? action->ToUTF8() : std::string();
    if (what == "play")
        SoundGroupHub::Play(group, volume);
    else if (what == "playAt")
        SoundGroupHub::PlayAt(group, volume, get_transform()->get_position());
    else if (what == "stop")
        SoundGroupHub::Stop(group);
    else if (what == "fade")
        SoundGroupHub::FadeOut(group, seconds);
    else if (what == "playlist")
        MusicPlayer::SwitchPlaylist(group);
    else if (what == "musicVolume")
        MusicPlayer::SetMasterVolume(volume);
    else
        QuellinEngine::Debug::LogWarning(
            String::Concat("Sound cue: \""_s, action != nullptr ? action : ""_s,
                           "\" is not play, playAt, stop, fade, playlist or musicVolume"_s));
}
} // namespace SoundGroups

SCRIPT_REFLECT(SoundGroups::SoundVariation, "SoundGroups", SCRIPT_FIELD(clip), SCRIPT_FIELD(volume),
               SCRIPT_FIELD(pitchMin), SCRIPT_FIELD(pitchMax), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(SoundGroups::SoundGroup, "SoundGroups", SCRIPT_FIELD(name), SCRIPT_FIELD(variations),
               SCRIPT_FIELD(spatial), SCRIPT_FIELD(loop), SCRIPT_FIELD(voiceLimit), SCRIPT_FIELD(output),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(SoundGroups::SoundVoice, "SoundGroups", SCRIPT_FIELD(source), SCRIPT_FIELD(group), SCRIPT_FIELD(serial),
               SCRIPT_FIELD(volume), SCRIPT_FIELD(fadeSeconds), SCRIPT_FIELD(fadeElapsed), SCRIPT_FIELD(spatial));
SCRIPT_REFLECT(SoundGroups::SoundGroupHub, "SoundGroups", SCRIPT_FIELD(groups), SCRIPT_FIELD(voice2D),
               SCRIPT_FIELD(voice3D), SCRIPT_FIELD(seed), SCRIPT_PRIVATE_FIELD(voices), SCRIPT_PRIVATE_FIELD(warned),
               SCRIPT_PRIVATE_FIELD(m_State), SCRIPT_PRIVATE_FIELD(m_Serial), SCRIPT_PRIVATE_FIELD(m_Primary),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Update), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(Play),
               SCRIPT_METHOD(PlayAt), SCRIPT_METHOD(Stop), SCRIPT_METHOD(FadeOut));
SCRIPT_REFLECT(SoundGroups::Playlist, "SoundGroups", SCRIPT_FIELD(name), SCRIPT_FIELD(clips), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(SoundGroups::MusicPlayer, "SoundGroups", SCRIPT_FIELD(playlists), SCRIPT_FIELD(startPlaylist),
               SCRIPT_FIELD(crossFadeSeconds), SCRIPT_FIELD(masterVolume), SCRIPT_FIELD(output),
               SCRIPT_PRIVATE_FIELD(current), SCRIPT_PRIVATE_FIELD(clipIndex), SCRIPT_PRIVATE_FIELD(voices),
               SCRIPT_PRIVATE_FIELD(active), SCRIPT_PRIVATE_FIELD(fadeElapsed), SCRIPT_PRIVATE_FIELD(m_Primary),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(OnDestroy),
               SCRIPT_METHOD(SwitchPlaylist));
SCRIPT_REFLECT(SoundGroups::PlayGroupOnEnable, "SoundGroups", SCRIPT_FIELD(group), SCRIPT_FIELD(volume),
               SCRIPT_METHOD(OnEnable));
SCRIPT_REFLECT(SoundGroups::SoundGroupCue, "SoundGroups", SCRIPT_FIELD(at), SCRIPT_FIELD(action), SCRIPT_FIELD(group),
               SCRIPT_FIELD(volume), SCRIPT_FIELD(seconds), SCRIPT_PRIVATE_FIELD(m_Done), SCRIPT_METHOD(Update));

#include "Game/DataBinding/Audio2D.h"

#include "Game/DataBinding/EventAggregator.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::AudioClip;
using QuellinEngine::AudioSource;
using QuellinEngine::GameObject;

namespace
{
bool Alive(const Ref<QuellinEngine::Object>& object)
{
    return object != nullptr && QuellinEngine::Object::op_Implicit(object);
}
} // namespace

// ---- Audio2D ----

Ref<Audio2D::Pool> Audio2D::get_Pool()
{
    Ref<Pool>& pool = S().pool;
    if (pool == nullptr)
        pool = Pool::New();
    return pool;
}

Ref<AudioSource> Audio2D::GetFreeSource()
{
    Ref<Pool> pool = get_Pool();
    for (int32_t i = 0; i < pool->get_Count();)
    {
        Ref<AudioSource> source = pool->get_Item(i);
        // A source destroyed with its object (a scene load, a parent's end) is dropped, and the
        // search goes on: it must not silence the sounds after it.
        if (!Alive(source))
        {
            pool->RemoveAt(i);
            continue;
        }
        if (!source->get_isPlaying())
            return source;
        ++i;
    }
    Ref<GameObject> holder = GameObject::New(DataBindingTexts::Audio2DSourceName());
    Ref<QuellinEngine::Transform> transform = holder->get_transform();
    if (Alive(S().parent))
        transform->SetParent(S().parent, false);
    transform->set_localPosition(QuellinEngine::Vector3{0, 0, 0});
    transform->set_localRotation(QuellinEngine::Quaternion::get_identity());
    Ref<AudioSource> source = holder->AddComponent<AudioSource>();
    source->set_playOnAwake(false);
    pool->Add(source);
    return source;
}

void Audio2D::RemoveDestroyedSources()
{
    Ref<Pool> pool = get_Pool();
    for (int32_t i = pool->get_Count() - 1; i >= 0; --i)
        if (!Alive(pool->get_Item(i)))
            pool->RemoveAt(i);
}

Ref<AudioSource> Audio2D::Play(Ref<AudioClip> clip, int32_t channel, float volume, float pitch)
{
    Ref<AudioSource> source = GetFreeSource();
    if (source == nullptr)
        return nullptr;
    source->set_clip(clip);
    source->set_pitch(pitch);
    source->set_loop(false);
    source->set_volume(AudioRegulator::ChannelVolume(channel) * volume);
    source->Play();
    return source;
}

void Audio2D::Awake()
{
    // Sources made at the scene root before this listener lived may have gone with a scene load:
    // the listener's pool starts without them.
    RemoveDestroyedSources();
    S().parent = get_transform();
    EventAggregator::SubscribeAll(Ref<System::Object>(this));
}

void Audio2D::OnDestroy()
{
    if (S().parent.object() == get_transform().object())
        S().parent = nullptr;
    EventAggregator::UnsubscribeAll(Ref<System::Object>(this));
    get_Pool()->Clear();
}

void Audio2D::OnPlaySoundRequest(Ref<PlaySoundRequest> request)
{
    if (request == nullptr)
        return;
    Ref<AudioSource> source = GetFreeSource();
    if (source == nullptr)
        return;
    source->set_pitch(request->Pitch);
    source->set_loop(request->Loop);
    source->set_volume(request->Volume);
    source->set_clip(request->Clip);
    request->Source = source;
    if (request->PlayImmediately)
        source->Play();
}

// ---- Audio2DSource ----

void Audio2DSource::ctor()
{
    Volume = 1;
    Pitch = 1;
    Channel = 2;
    PlayOnEnable = true;
    request = PlaySoundRequest::New();
}

void Audio2DSource::OnEnable()
{
    if (PlayOnEnable)
        Play();
}

Ref<System::Collections::IEnumerator> Audio2DSource::PlayRoutine(float delay)
{
    if (Alive(source))
        source->Stop();
    isPlaying = true;
    if (delay > 0)
        co_yield QuellinEngine::WaitForSeconds::New(delay);
    if (request == nullptr)
        request = PlaySoundRequest::New();
    request->Loop = Loop;
    request->PlayImmediately = true;
    request->Pitch = Pitch;
    request->Volume = Volume * AudioRegulator::ChannelVolume(Channel);
    request->Clip = Clip;
    request->Source = nullptr;
    EventAggregator::Publish(request);
    source = request->Source;
    while (Alive(source) && source->get_isPlaying())
        co_yield nullptr;
    source = nullptr;
    isPlaying = false;
}

// ---- AudioRegulator ----

float AudioRegulator::ChannelVolume(int32_t channel)
{
    return S().volumes[channel >= 0 && channel <= 2 ? channel : 3];
}

void AudioRegulator::SetChannelVolume(int32_t channel, float volume)
{
    S().volumes[channel >= 0 && channel <= 2 ? channel : 3] = volume;
}

void AudioRegulator::add_VolumesChanged(Ref<System::Action> handler)
{
    S().volumesChanged = System::Action::Combine(S().volumesChanged, handler);
}

void AudioRegulator::remove_VolumesChanged(Ref<System::Action> handler)
{
    S().volumesChanged = System::Action::Remove(S().volumesChanged, handler);
}

void AudioRegulator::RaiseVolumesChanged()
{
    Ref<System::Action> handlers = S().volumesChanged;
    if (handlers != nullptr)
        handlers->Invoke();
}

void AudioRegulator::Apply()
{
    if (Alive(source))
        source->set_volume(baseVolume * ChannelVolume(Channel));
}

bool AudioRegulator::get_isPlaying()
{
    return Alive(source) && source->get_isPlaying();
}

bool AudioRegulator::get_loop()
{
    return Alive(source) && source->get_loop();
}

void AudioRegulator::set_loop(bool value)
{
    if (Alive(source))
        source->set_loop(value);
}

Ref<AudioClip> AudioRegulator::get_clip()
{
    return Alive(source) ? source->get_clip() : nullptr;
}

void AudioRegulator::set_clip(Ref<AudioClip> value)
{
    if (Alive(source))
        source->set_clip(value);
}

void AudioRegulator::Play()
{
    if (Alive(source))
        source->Play();
}

void AudioRegulator::Awake()
{
    source = GetComponent<AudioSource>();
    baseVolume = Alive(source) ? source->get_volume() : 1.0f;
    Apply();
    applyHandler = scriptrt::Bind<&AudioRegulator::Apply>(Ref<AudioRegulator>(this));
    add_VolumesChanged(applyHandler);
}

void AudioRegulator::OnDestroy()
{
    if (applyHandler != nullptr)
        remove_VolumesChanged(applyHandler);
    applyHandler = nullptr;
}

// ---- AudioRegulatorConfig ----

void AudioRegulatorConfig::Awake()
{
    AudioRegulator::SetChannelVolume(0, channel0);
    AudioRegulator::SetChannelVolume(1, channel1);
    AudioRegulator::SetChannelVolume(2, channel2);
}
} // namespace Game

SCRIPT_REFLECT(Game::PlaySoundRequest, "Game", SCRIPT_METHOD(ctor), SCRIPT_FIELD(Clip), SCRIPT_FIELD(Volume),
               SCRIPT_FIELD(Pitch), SCRIPT_FIELD(Loop), SCRIPT_FIELD(PlayImmediately), SCRIPT_FIELD(Source));
SCRIPT_REFLECT(Game::Audio2D, "Game", SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Audio/Audio2dListener"_s),
               SCRIPT_STATIC_FIELD(pool), SCRIPT_STATIC_FIELD(parent), SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnDestroy),
               SCRIPT_METHOD(OnPlaySoundRequest, SCRIPT_ATTR(Game::HandlerAttribute)), SCRIPT_PROPERTY(Parent),
               SCRIPT_METHOD(GetFreeSource), SCRIPT_METHOD(RemoveDestroyedSources),
               SCRIPT_METHOD_SIG(PlayUiSound, void(scriptrt::Ref<QuellinEngine::AudioClip>, float)),
               SCRIPT_METHOD_SIG(PlaySound, void(scriptrt::Ref<QuellinEngine::AudioClip>, float)), SCRIPT_METHOD(Play));
SCRIPT_REFLECT(Game::Audio2DSource, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Audio/Audio2DSource"_s), SCRIPT_METHOD(ctor),
               SCRIPT_FIELD(Clip), SCRIPT_FIELD(Volume), SCRIPT_FIELD(Pitch), SCRIPT_FIELD(Loop), SCRIPT_FIELD(Delay),
               SCRIPT_FIELD(Channel), SCRIPT_FIELD(PlayOnEnable), SCRIPT_PRIVATE_FIELD(isPlaying),
               SCRIPT_PRIVATE_FIELD(source), SCRIPT_PRIVATE_FIELD(request), SCRIPT_PROPERTY(IsPlaying),
               SCRIPT_PROPERTY(Source), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD_SIG(Play, void()),
               SCRIPT_METHOD_SIG(Play, void(float)));
SCRIPT_REFLECT(Game::AudioRegulator, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Audio/AudioRegulator"_s),
               SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::AudioSource>()),
               SCRIPT_FIELD(Channel), SCRIPT_PRIVATE_FIELD(baseVolume), SCRIPT_PRIVATE_FIELD(source),
               SCRIPT_PRIVATE_FIELD(applyHandler), SCRIPT_PROPERTY(BaseVolume), SCRIPT_METHOD(Apply),
               SCRIPT_METHOD(ChannelVolume), SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnDestroy), SCRIPT_PROPERTY(isPlaying),
               SCRIPT_PROPERTY(loop), SCRIPT_PROPERTY(clip), SCRIPT_METHOD_SIG(Play, void()));
SCRIPT_REFLECT(Game::AudioRegulatorConfig, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Audio/AudioRegulatorConfig"_s),
               SCRIPT_METHOD(ctor), SCRIPT_FIELD(channel0), SCRIPT_FIELD(channel1), SCRIPT_FIELD(channel2),
               SCRIPT_METHOD(Awake));

#include "Runtime/Audio/AudioCustomFilter.h"

#include <cstring>
#include <mutex>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/ScriptAudioBuffers.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
AudioCustomFilter* s_LiveFilters = nullptr; // main thread only

audiokit::System* KitSystem()
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr ? audio->GetFMODSystem() : nullptr;
}

// Undoes the mixer thread's attachment when the callback ends, however it ends.
class AttachScope
{
public:
    AttachScope(const AudioScriptingHooks* hooks, void* domain) : m_Hooks(hooks)
    {
        if (hooks != nullptr && hooks->attachThread != nullptr && domain != nullptr &&
            !Thread::CurrentThreadIsMainThread())
            m_Attached = hooks->attachThread(domain);
    }
    ~AttachScope()
    {
        if (m_Attached && m_Hooks->detachThread != nullptr)
            m_Hooks->detachThread();
    }
    AttachScope(const AttachScope&) = delete;
    AttachScope& operator=(const AttachScope&) = delete;

private:
    const AudioScriptingHooks* m_Hooks;
    bool m_Attached = false;
};
} // namespace

AudioCustomFilter::AudioCustomFilter(Behaviour* owner) : m_Owner(owner)
{
    m_NextLive = s_LiveFilters;
    if (s_LiveFilters != nullptr)
        s_LiveFilters->m_PreviousLive = this;
    s_LiveFilters = this;
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    ReleaseDSP();
    if (m_PreviousLive != nullptr)
        m_PreviousLive->m_NextLive = m_NextLive;
    else
        s_LiveFilters = m_NextLive;
    if (m_NextLive != nullptr)
        m_NextLive->m_PreviousLive = m_PreviousLive;
}

void AudioCustomFilter::CreateDSP()
{
    audiokit::System* system = KitSystem();
    if (system == nullptr)
        return;
    if (m_DSP == nullptr)
    {
        audiokit::DSPDescription description;
        std::memset(&description, 0, sizeof description);
        description.read = [](audiokit::DSPState* state, float* in, float* out, unsigned length, int inchannels,
                              int outchannels) {
            return static_cast<audiokit::Result>(ReadCallback(state, in, out, length, inchannels, outchannels));
        };
        description.userdata = this;
        if (AUDIO_KIT_CALL(system->createDSP(&description, &m_DSP)) != 0)
            m_DSP = nullptr;
        else
        {
            // A unit made again after a kit reset takes the state its predecessor had.
            AUDIO_KIT_CALL(m_DSP->setBypass(m_HasSavedBypass != 0 ? m_SavedBypassState != 0 : true));
            m_HasSavedBypass = 0;
        }
    }
    const AudioScriptingHooks* hooks = GetAudioScriptingHooks();
    m_ScriptDomain = hooks != nullptr && hooks->currentDomain != nullptr ? hooks->currentDomain() : nullptr;
}

audiokit::DSP* AudioCustomFilter::GetDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

void AudioCustomFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    // The source that plays through the unit stops first. The unit forgets this filter before
    // it goes: a block that starts now passes its samples through.
    if (AudioBehaviour* source = m_PlayingSource)
    {
        m_PlayingSource = nullptr;
        source->PlayingFilterReleased();
    }
    m_Listener = nullptr;
    AUDIO_KIT_CALL(m_DSP->setUserData(nullptr));
    AUDIO_KIT_CALL(m_DSP->release());
    m_DSP = nullptr;
}

int AudioCustomFilter::ReadCallback(audiokit::DSPState* state, float* inbuffer, float* outbuffer, unsigned length,
                                    int inchannels, int)
{
    // The kit hands an output block it has not filled: a block the script does not process is
    // the input, unchanged.
    const uint32_t n = length * static_cast<uint32_t>(inchannels > 0 ? inchannels : 0);
    if (outbuffer != inbuffer && n != 0)
        std::memcpy(outbuffer, inbuffer, sizeof(float) * n);
    void* userData = nullptr;
    if (state == nullptr || state->instance == nullptr || state->instance->getUserData(&userData) != audiokit::kOK)
        return audiokit::kOK;
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    if (filter == nullptr || filter->m_Owner == nullptr || !filter->m_Owner->GetEnabled())
        return audiokit::kOK;
    AudioManager* audio = GetAudioManagerPtr();
    const AudioScriptingHooks* hooks = GetAudioScriptingHooks();
    if (audio == nullptr || hooks == nullptr || hooks->callFilterRead == nullptr)
        return audiokit::kOK;

    filter->m_InCallback = 1;
    {
        AttachScope attach(hooks, filter->m_ScriptDomain);
        ScriptAudioBuffers& buffers = audio->GetScriptAudioBuffers();
        std::lock_guard<std::recursive_mutex> guard(buffers.GetFilterMutex());
        ScriptAudioBuffers::Array array = buffers.GetFilterReadArray(n);
        if (array.pin != 0 && n != 0)
        {
            std::memcpy(array.data, inbuffer, sizeof(float) * n);
            if (hooks->callFilterRead(filter->m_Owner, array.pin, inchannels))
                std::memcpy(outbuffer, array.data, sizeof(float) * n);
        }
    }
    filter->m_InCallback = 0;
    return audiokit::kOK;
}

AudioCustomFilter* AudioCustomFilter::ForOwner(Behaviour* owner, bool create)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        for (AudioCustomFilter* filter = s_LiveFilters; filter != nullptr; filter = filter->m_NextLive)
            if (filter->m_Owner == owner)
                return filter;
        const AudioScriptingHooks* hooks = GetAudioScriptingHooks();
        if (!create || pass > 0 || hooks == nullptr || hooks->ensureFilter == nullptr)
            return nullptr;
        // The behaviour makes and keeps its filter when its script reads audio.
        hooks->ensureFilter(owner);
    }
    return nullptr;
}

AudioCustomFilter* AudioCustomFilter::FromDSPUserData(void* userData)
{
    for (AudioCustomFilter* filter = s_LiveFilters; filter != nullptr; filter = filter->m_NextLive)
        if (filter == userData)
            return filter;
    return nullptr;
}

void AudioCustomFilter::SaveBypassAndReleaseAll()
{
    for (AudioCustomFilter* filter = s_LiveFilters; filter != nullptr; filter = filter->m_NextLive)
    {
        if (filter->m_DSP == nullptr)
            continue;
        bool bypass = true;
        if (AUDIO_KIT_CALL(filter->m_DSP->getBypass(&bypass)) == 0)
        {
            filter->m_SavedBypassState = bypass ? 1 : 0;
            filter->m_HasSavedBypass = 1;
        }
        filter->ReleaseDSP();
    }
}

void AudioCustomFilter::RestoreBypassAll()
{
    for (AudioCustomFilter* filter = s_LiveFilters; filter != nullptr; filter = filter->m_NextLive)
    {
        if (filter->m_DSP == nullptr)
            continue;
        void* userData = nullptr;
        if (AUDIO_KIT_CALL(filter->m_DSP->getUserData(&userData)) == 0 && userData == filter)
            AUDIO_KIT_CALL(filter->m_DSP->setBypass(filter->m_SavedBypassState != 0));
        else
            AUDIO_KIT_CALL(filter->m_DSP->setBypass(filter->m_Owner == nullptr || !filter->m_Owner->GetEnabled()));
        filter->m_HasSavedBypass = 0;
    }
}

void ForEachFilterUnit(GameObject& gameObject, bool createScript,
                       const std::function<void(audiokit::DSP* unit, AudioCustomFilter* script)>& visit)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (AudioFilter* filter = dynamic_cast<AudioFilter*>(&component))
        {
            if (audiokit::DSP* unit = filter->GetOrCreateDSP())
                visit(unit, nullptr);
            continue;
        }
        Behaviour* behaviour = dynamic_cast<Behaviour*>(&component);
        if (behaviour == nullptr || dynamic_cast<AudioBehaviour*>(behaviour) != nullptr)
            continue;
        AudioCustomFilter* custom = AudioCustomFilter::ForOwner(behaviour, createScript);
        if (custom == nullptr)
            continue;
        if (audiokit::DSP* unit = createScript ? custom->GetDSP() : custom->GetExistingDSP())
            visit(unit, custom);
    }
}

void ReleaseFilterUnits(GameObject& gameObject)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (AudioFilter* filter = dynamic_cast<AudioFilter*>(&component))
            filter->ReleaseDSP();
        else if (Behaviour* behaviour = dynamic_cast<Behaviour*>(&component))
            if (AudioCustomFilter* custom = AudioCustomFilter::ForOwner(behaviour, false))
                custom->ReleaseDSP();
    }
}

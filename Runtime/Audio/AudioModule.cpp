#include "Runtime/Audio/AudioModule.h"

#include <new>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Interfaces/IWWWStream.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void AudioModule::SetListenerPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerPause(pause);
}

void AudioModule::SetPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPlayerPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        manager->Update();
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->Update();
    }
}

void* AudioModule::CreateAudioClipFromWWW(IWWWStream* stream, const char* url, bool streamed, bool compressed,
                                          int32_t audioType)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemAudio, kCreateObjectDefault));
    clip->ResetToDefaults();
    if (!clip->InitFromDownload(stream, url, streamed, compressed, audioType))
    {
        delete stream;
        DestroyObjectChecked(clip, true);
        return nullptr;
    }
    return clip;
}

void* AudioModule::GetOrCreateCustomFilterDSP(void* filter)
{
    return filter != nullptr ? static_cast<AudioCustomFilter*>(filter)->GetDSP() : nullptr;
}

void* AudioModule::CreateAudioCustomFilter(void* behaviour)
{
    Behaviour* owner = static_cast<Behaviour*>(behaviour);
    if (owner == nullptr)
        return nullptr;
    const AudioScriptingHooks* hooks = GetAudioScriptingHooks();
    if (hooks == nullptr || hooks->hasFilterRead == nullptr || !hooks->hasFilterRead(owner))
        return nullptr;
    GameObject* gameObject = owner->GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return nullptr;
    void* memory = LabeledNew(sizeof(AudioCustomFilter), kMemAudio, alignof(AudioCustomFilter), __FILE__, __LINE__);
    return new (memory) AudioCustomFilter(owner);
}

void AudioModule::DestroyAudioCustomFilter(void* filter)
{
    if (filter == nullptr)
        return;
    AudioCustomFilter* custom = static_cast<AudioCustomFilter*>(filter);
    custom->~AudioCustomFilter();
    LabeledDelete(custom, kMemAudio);
}

void* AudioModule::GetCustomFilterDSP(void* filter)
{
    return filter != nullptr ? static_cast<AudioCustomFilter*>(filter)->GetExistingDSP() : nullptr;
}

void AudioModule::SetDSPBypass(void* dsp, bool bypass)
{
    if (dsp != nullptr)
        AUDIO_KIT_CALL(static_cast<audiokit::DSP*>(dsp)->setBypass(bypass));
}

void AudioModule::AwakeFromLoadAudioManager(int32_t mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AwakeAfterLoad(mode);
}

bool AudioModule::SetOutputDevice(const void* guid)
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->SetOutputDeviceByGUID(guid);
}

void AudioModule::SetRequestedOutputDevice(const void* guid)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetRequestedDeviceGUID(guid);
}

int32_t AudioModule::GetNumOutputDrivers()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetNumOutputDrivers() : 0;
}

bool AudioModule::IsFormatSupportedByPlatform(const char* url)
{
    return AudioClip::IsSupportedURL(url);
}

bool AudioModule::IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}

namespace
{
void AudioFixedUpdateHook()
{
    if (!IsWorldPlayingThisFrame())
        return;
    if (IAudio* audio = GetAudioModuleInterface())
        audio->FixedUpdate();
}

void AudioUpdateHook()
{
    if (IAudio* audio = GetAudioModuleInterface())
        audio->Update();
}

void AudioPostRenderHook()
{
    if (!IsPlayerRendering() || !IsGfxDevice() || !GetGfxDevice().IsValidState())
        return;
    if (IAudio* audio = GetAudioModuleInterface())
        audio->PostRenderUpdate();
}

void CreateAudioModule()
{
    void* memory = LabeledNew(sizeof(AudioModule), kMemAudio, 16, __FILE__, __LINE__);
    SetAudioModuleInterface(new (memory) AudioModule());
    PlayerLoopCallbacks[kPlayerLoopAudioFixedUpdate] = &AudioFixedUpdateHook;
    PlayerLoopCallbacks[kPlayerLoopAudioUpdate] = &AudioUpdateHook;
    PlayerLoopCallbacks[kPlayerLoopAudioPostRender] = &AudioPostRenderHook;
}

void DestroyAudioModule()
{
    PlayerLoopCallbacks[kPlayerLoopAudioFixedUpdate] = nullptr;
    PlayerLoopCallbacks[kPlayerLoopAudioUpdate] = nullptr;
    PlayerLoopCallbacks[kPlayerLoopAudioPostRender] = nullptr;
    IAudio* module = GetAudioModuleInterface();
    SetAudioModuleInterface(nullptr);
    if (module != nullptr)
    {
        module->~IAudio();
        LabeledDelete(module, kMemAudio);
    }
}
} // namespace

void RegisterAudioModule()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&CreateAudioModule);
    modules.m_CleanupHooks.Register(&DestroyAudioModule);
}

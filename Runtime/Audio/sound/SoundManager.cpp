#include "Runtime/Audio/sound/SoundManager.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
void DestroyInstance(SoundHandle::Instance* instance)
{
    instance->~Instance();
    LabeledDelete(instance, kMemAudio);
}

} // namespace

SoundManager* GetSoundManager()
{
    SoundCheckMainThread("SoundManager *GetSoundManager()");
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr ? audio->GetSoundManager() : nullptr;
}

SoundManager::SoundManager(audiokit::System* system) : m_System(system)
{
    GetGlobalCallbacks().exitPlayMode.Register(&SoundManager::OnExitPlayModeStatic);
}

SoundManager::~SoundManager()
{
    SoundCheckMainThread("SoundManager::~SoundManager()");
    GetGlobalCallbacks().exitPlayMode.Unregister(&SoundManager::OnExitPlayModeStatic);
    // The kit's non-blocking opens always end, ready or in error.
    while (!m_Loading.Empty())
    {
        Update();
        if (m_System != nullptr)
            AUDIO_KIT_CALL(m_System->update());
    }
    while (!m_Loaded.Empty())
        m_Loaded.First()->owner->DisposeInto(*this);
    FlushDisposedSounds();
    // What is left no kit update will end: channels that never started.
    while (!m_Channels.Empty())
    {
        SoundChannelInstance* channel = m_Channels.First()->owner;
        channel->m_RegistryLink.Unlink();
    }
}

int SoundManager::CreateInstance(const char* nameOrData, const StreamedResource& resource, uint32_t mode,
                                 audiokit::CreateSoundExInfo* exinfo, SampleClip* clip, SoundHandle::Instance** out)
{
    if (out == nullptr)
        return audiokit::kErrInvalidParam;
    *out = nullptr;
    audiokit::CreateSoundExInfo defaults;
    std::memset(&defaults, 0, sizeof defaults);
    const bool own = exinfo == nullptr;
    if (own)
    {
        defaults.cbsize = sizeof defaults;
        defaults.length = static_cast<unsigned>(resource.m_Size);
        defaults.fileoffset = static_cast<unsigned>(resource.m_Offset);
        if ((mode & audiokit::kModeNonBlocking) == 0)
            defaults.suggestedsoundtype = audiokit::kSoundTypeSampleBank;
        exinfo = &defaults;
    }
    const bool nonBlocking = (mode & audiokit::kModeNonBlocking) != 0;
    void* memory =
        LabeledNew(sizeof(SoundHandle::Instance), kMemAudio, alignof(SoundHandle::Instance), __FILE__, __LINE__);
    SoundHandle::Instance* instance = new (memory) SoundHandle::Instance(
        mode, clip, nonBlocking ? SoundHandle::kLoadStateLoadingContainer : SoundHandle::kLoadStateLoadingSubSound);
    exinfo->userdata = &instance->m_UserData;
    AudioManager* audio = GetAudioManagerPtr();
    audiokit::System* system = audio != nullptr ? audio->GetFMODSystem() : nullptr;
    audiokit::Sound* sound = nullptr;
    int result =
        system != nullptr ? system->createSound(nameOrData, mode, exinfo, &sound) : audiokit::kErrUninitialized;
    if (result == audiokit::kErrFormat && own && defaults.suggestedsoundtype != audiokit::kSoundTypeUnknown)
    {
        defaults.suggestedsoundtype = audiokit::kSoundTypeUnknown;
        result = system->createSound(nameOrData, mode, exinfo, &sound);
    }
    if (result != audiokit::kOK)
    {
        DestroyInstance(instance);
        LogErrorMessage(FormatString("Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                                     resource.m_Source.c_str(), AudioKitErrorText(result).c_str()));
        return result;
    }
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    *out = instance;
    return audiokit::kOK;
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                             uint32_t flags, int subSoundIndex, SoundHandle::LoadState state)
{
    SoundCheckMainThread("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const "
                         "StreamedResource &, UInt32, int, SoundHandle::LoadState)");
    instance->m_SubSoundIndex = subSoundIndex;
    if ((state == SoundHandle::kLoadStateLoadingContainer || state == SoundHandle::kLoadStateLoadingSubSound) &&
        (instance->m_Mode & audiokit::kModeNonBlocking) == 0)
    {
        // A blocking open is done: take the sub-sound, or the sound itself, at once.
        if (audiokit::Sound* sub = instance->FindSubSound(instance->m_FSB))
            instance->m_Sound = sub;
        else
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandle::kLoadStateLoaded;
    }
    instance->m_Flags = flags;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    if (instance->m_Sound != nullptr)
        AUDIO_KIT_CALL(instance->m_Sound->setUserData(&instance->m_UserData));
    if (state == SoundHandle::kLoadStateLoaded)
        m_Loaded.PushBack(instance->m_ManagerLink);
    else
        m_Loading.PushBack(instance->m_ManagerLink);
    return SoundHandle(instance);
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, uint32_t mode, uint32_t flags,
                                    SampleClip* clip, bool forceNew)
{
    SoundCheckMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, "
                         "SampleClip *, bool)");
    if (!forceNew)
        for (SoundListNode<SoundHandle::Instance>* n = m_Loaded.First(); n != m_Loaded.End(); n = n->next)
        {
            SoundHandle::Instance* instance = n->owner;
            if (instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex &&
                instance->m_Mode == mode && (instance->m_Flags & SoundHandle::kFlagShareable) != 0)
                return SoundHandle(instance);
        }
    SoundHandle::Instance* instance = nullptr;
    if (CreateInstance(resource.m_Source.c_str(), resource, mode, nullptr, clip, &instance) != audiokit::kOK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadStateLoadingContainer);
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip)
{
    SoundCheckMainThread("SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance *, UInt32, "
                         "SampleClip *)");
    if (instance == nullptr)
        return SoundHandle();
    audiokit::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    for (SoundListNode<SoundHandle::Instance>* n = m_Loaded.First(); n != m_Loaded.End(); n = n->next)
        if (n->owner != instance && (n->owner->m_Sound == sound || n->owner->m_FSB == sound))
        {
            // The kit sound is the loaded instance's: free the wrapper without releasing it.
            instance->m_FSB = nullptr;
            instance->m_Sound = nullptr;
            DestroyInstance(instance);
            return SoundHandle(n->owner);
        }
    instance->m_Clip = clip;
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoadingContainer);
}

void SoundManager::UpdateChannels()
{
    SoundCheckMainThread("void SoundManager::UpdateChannels()");
    for (SoundListNode<SoundChannelInstance>* n = m_Channels.First(); n != m_Channels.End();)
    {
        SoundChannelInstance* channel = n->owner;
        n = n->next;
        channel->Update();
    }
}

void SoundManager::Update()
{
    SoundCheckMainThread("void SoundManager::Update()");
    UpdateChannels();
    Statistics statistics;
    for (SoundListNode<SoundHandle::Instance>* n = m_Loading.First(); n != m_Loading.End();)
    {
        SoundHandle::Instance* instance = n->owner;
        n = n->next;
        ++statistics.loadingVisited;
        ++instance->m_UpdateCount;
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            const bool hadQueue = !instance->m_QueuedChannels.Empty();
            bool allStopped = true;
            for (SoundListNode<SoundChannelInstance>* q = instance->m_QueuedChannels.First();
                 q != instance->m_QueuedChannels.End();)
            {
                SoundChannelInstance* channel = q->owner;
                q = q->next;
                if (channel->m_StoppedBeforeStart)
                {
                    channel->m_QueueLink.Unlink();
                    continue;
                }
                allStopped = false;
                int result = 0;
                if (instance->StartChannel(*channel, &result))
                    channel->m_QueueLink.Unlink();
            }
            if (hadQueue && allStopped)
                instance->DisposeInto(*this);
            else
                m_Loaded.PushBack(instance->m_ManagerLink);
        }
        else if (instance->m_LoadState == SoundHandle::kLoadStateFailed)
            instance->DisposeInto(*this);
    }
    // Queued channels of loaded sounds that the kit refused before are tried again.
    for (SoundListNode<SoundHandle::Instance>* n = m_Loaded.First(); n != m_Loaded.End(); n = n->next)
    {
        SoundHandle::Instance* instance = n->owner;
        for (SoundListNode<SoundChannelInstance>* q = instance->m_QueuedChannels.First();
             q != instance->m_QueuedChannels.End();)
        {
            SoundChannelInstance* channel = q->owner;
            q = q->next;
            int result = 0;
            if (channel->m_StoppedBeforeStart || instance->StartChannel(*channel, &result))
                channel->m_QueueLink.Unlink();
        }
    }
    for (SoundListNode<SoundHandle::Instance>* n = m_Disposed.First(); n != m_Disposed.End();)
    {
        SoundHandle::Instance* instance = n->owner;
        n = n->next;
        ++statistics.disposedVisited;
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded ||
            instance->m_LoadState == SoundHandle::kLoadStateFailed)
            DestroyInstance(instance);
        else
        {
            ++statistics.disposedStillLoading;
            instance->UpdateLoadState();
        }
    }
    statistics.loadedCount = static_cast<uint32_t>(m_Loaded.Size());
    m_Statistics = statistics;
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    SoundCheckMainThread("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    if (instance == nullptr || instance->m_Disposed)
        return;
    m_Disposed.PushBack(instance->m_ManagerLink);
    instance->m_Disposed = true;
}

void SoundManager::FlushDisposedSounds()
{
    SoundCheckMainThread("void SoundManager::FlushDisposedSounds()");
    if (m_Disposed.Empty())
        return;
    for (;;)
    {
        Update();
        if (m_System != nullptr)
            AUDIO_KIT_CALL(m_System->update());
        if (m_Disposed.Empty())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SoundManager::UnloadResource(const StreamedResource& resource)
{
    SoundCheckMainThread("void SoundManager::UnloadClip(SampleClip *)");
    while (!m_Loading.Empty())
        m_Loading.First()->owner->DisposeInto(*this);
    for (SoundListNode<SoundHandle::Instance>* n = m_Loaded.First(); n != m_Loaded.End();)
    {
        SoundHandle::Instance* instance = n->owner;
        n = n->next;
        if (instance->m_Resource == resource)
            instance->DisposeInto(*this);
    }
    FlushDisposedSounds();
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    SoundCheckMainThread("void SoundManager::UnloadClip(SampleClip *)");
    if (clip == nullptr)
        return;
    UnloadResource(clip->GetResource());
    clip->m_ModifiedLink.Unlink();
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    SoundCheckMainThread("void SoundManager::RegisterModifiedClip(SampleClip *)");
    if (clip != nullptr)
        m_ModifiedClips.PushBack(clip->m_ModifiedLink);
}

bool SoundManager::IsModifiedClip(const SampleClip* clip) const
{
    return clip != nullptr && m_ModifiedClips.Contains(clip->m_ModifiedLink);
}

void SoundManager::OnExitPlayModeStatic()
{
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}

void SoundManager::OnExitPlayMode()
{
    SoundCheckMainThread("void SoundManager::OnExitPlayMode()");
    while (!m_ModifiedClips.Empty())
    {
        SampleClip* clip = m_ModifiedClips.First()->owner;
        if (clip->GetPreloadAudioData())
        {
            clip->m_ModifiedLink.Unlink();
            if (clip->IsPersistent())
                if (auto* persistent = dynamic_cast<PathNamePersistentManager*>(GetPersistentManagerPtr()))
                    persistent->ReloadFromDisk(*clip);
            if (AudioClip* audio = dynamic_cast<AudioClip*>(clip))
                audio->Reload();
        }
        else if (AudioClip* audio = dynamic_cast<AudioClip*>(clip))
            audio->UnloadAudioData();
        else
            clip->m_ModifiedLink.Unlink();
    }
}

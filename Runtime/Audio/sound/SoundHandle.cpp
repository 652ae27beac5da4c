#include "Runtime/Audio/sound/SoundHandle.h"

#include <new>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"

template<class T>
SoundSharedBlock<T>* SoundSharedBlock<T>::New(T* target)
{
    void* memory = LabeledNew(sizeof(SoundSharedBlock), kMemAudio, alignof(SoundSharedBlock), __FILE__, __LINE__);
    return new (memory) SoundSharedBlock(target);
}

template<class T>
void SoundSharedBlock<T>::Drop()
{
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        this->~SoundSharedBlock();
        LabeledDelete(this, kMemAudio);
    }
}

template struct SoundSharedBlock<SoundHandle::Instance>;
template struct SoundSharedBlock<SoundChannelInstance>;

// ---- SoundHandle ------------------------------------------------------------------------------

SoundHandle::SoundHandle(Instance* instance)
{
    if (instance != nullptr && instance->m_Block != nullptr)
    {
        m_Block = instance->m_Block;
        m_Block->Retain();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Block(other.m_Block)
{
    if (m_Block != nullptr)
        m_Block->Retain();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    SoundCheckMainThread("void SoundHandle::operator=(const SoundHandle &)");
    if (m_Block == other.m_Block)
        return *this;
    SoundSharedBlock<Instance>* old = m_Block;
    m_Block = other.m_Block;
    if (m_Block != nullptr)
        m_Block->Retain();
    if (old != nullptr)
    {
        Instance* target = old->target;
        old->Drop();
        if (target != nullptr)
            target->ReleaseIfNotReferenced();
    }
    return *this;
}

SoundHandle::~SoundHandle()
{
    if (m_Block == nullptr)
        return;
    Instance* target = m_Block->target;
    m_Block->Drop();
    m_Block = nullptr;
    if (target != nullptr)
        target->ReleaseIfNotReferenced();
}

SoundHandle::Instance* SoundHandle::GetInstance() const
{
    return m_Block != nullptr ? m_Block->target : nullptr;
}

const SoundHandleAPI* SoundHandle::operator->() const
{
    SoundCheckMainThread("SoundHandleAPI *SoundHandle::operator->() const");
    static thread_local SoundHandleAPI api;
    api.m_Instance = GetInstance();
    return &api;
}

void SoundHandle::Release()
{
    *this = SoundHandle();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    SoundCheckMainThread("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kLoadStateFailed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

// ---- SoundHandleAPI ---------------------------------------------------------------------------

SoundHandle::LoadState SoundHandleAPI::GetLoadState() const
{
    return m_Instance != nullptr ? m_Instance->m_LoadState : SoundHandle::kLoadStateNone;
}

unsigned int SoundHandleAPI::GetLengthPCM() const
{
    SoundHandle::Instance* instance = m_Instance;
    unsigned int length = 0;
    if (instance != nullptr && instance->m_LoadState == SoundHandle::kLoadStateLoaded && instance->m_Sound != nullptr)
        AUDIO_KIT_CALL(instance->m_Sound->getLength(&length, audiokit::kTimeUnitPCM));
    return length;
}

float SoundHandleAPI::GetLengthMS() const
{
    SoundHandle::Instance* instance = m_Instance;
    unsigned int length = 0;
    if (instance != nullptr && instance->m_LoadState == SoundHandle::kLoadStateLoaded && instance->m_Sound != nullptr)
        AUDIO_KIT_CALL(instance->m_Sound->getLength(&length, audiokit::kTimeUnitMS));
    return static_cast<float>(length);
}

float SoundHandleAPI::GetFrequency() const
{
    SoundHandle::Instance* instance = m_Instance;
    float frequency = 0;
    if (instance != nullptr && instance->m_LoadState == SoundHandle::kLoadStateLoaded && instance->m_Sound != nullptr)
        AUDIO_KIT_CALL(instance->m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
    return frequency;
}

// ---- SoundHandle::Instance -------------------------------------------------------------------

SoundHandle::Instance::Instance(uint32_t mode, SampleClip* clip, LoadState state)
    : m_UserData(SoundUserDataGeneric::Make(this))
    , m_LoadState(state)
    , m_Mode(mode)
    , m_Clip(clip)
    , m_Block(SoundSharedBlock<Instance>::New(this))
{
}

SoundHandle::Instance::~Instance()
{
    while (!m_Channels.Empty())
    {
        SoundChannelInstance* channel = m_Channels.First()->owner;
        if (channel->m_StoppedBeforeStart)
        {
            channel->~SoundChannelInstance();
            LabeledDelete(channel, kMemAudio);
        }
        else
        {
            // A queued channel becomes stopped-before-start and is deleted by the next round; a
            // live one ends through the kit's callback, which finds it through its user data.
            channel->Stop();
            if (!channel->m_StoppedBeforeStart)
                channel->m_SoundLink.Unlink();
        }
    }
    CutBlockLoose();
    LeaveRing();
    if (m_FSB != nullptr)
        AUDIO_KIT_CALL(m_FSB->release());
    else if (m_Sound != nullptr)
        AUDIO_KIT_CALL(m_Sound->release());
    m_ManagerLink.Unlink();
}

void SoundHandle::Instance::CutBlockLoose()
{
    if (m_Block == nullptr)
        return;
    m_Block->target = nullptr;
    SoundSharedBlock<Instance>* block = m_Block;
    m_Block = nullptr;
    block->Drop();
}

void SoundHandle::Instance::LeaveRing()
{
    m_RingPrev->m_RingNext = m_RingNext;
    m_RingNext->m_RingPrev = m_RingPrev;
    m_RingNext = m_RingPrev = this;
}

audiokit::Sound* SoundHandle::Instance::FindSubSound(audiokit::Sound* sound) const
{
    if (sound == nullptr)
        return nullptr;
    int numSubSounds = 0;
    AUDIO_KIT_CALL(sound->getNumSubSounds(&numSubSounds));
    if (numSubSounds <= 0)
        return nullptr;
    audiokit::Sound* subSound = nullptr;
    if (sound->getSubSound(m_SubSoundIndex < 0 ? 0 : m_SubSoundIndex, &subSound) != audiokit::kOK)
        return nullptr;
    return subSound;
}

void SoundHandle::Instance::UpdateLoadState()
{
    SoundCheckMainThread("void SoundHandle::Instance::UpdateLoadState()");
    audiokit::OpenState state = audiokit::kOpenStateLoading;
    if (m_LoadState == kLoadStateLoadingSubSound)
    {
        if (m_Sound == nullptr || m_Sound->getOpenState(&state, nullptr, nullptr, nullptr) != audiokit::kOK)
            return;
        if (state == audiokit::kOpenStateReady)
        {
            AUDIO_KIT_CALL(m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoadStateLoaded;
        }
        else if (state == audiokit::kOpenStateError)
            m_LoadState = kLoadStateFailed;
    }
    else if (m_LoadState == kLoadStateLoadingContainer)
    {
        if (m_FSB == nullptr || m_FSB->getOpenState(&state, nullptr, nullptr, nullptr) != audiokit::kOK)
            return;
        if (state == audiokit::kOpenStateReady)
        {
            if (audiokit::Sound* sub = FindSubSound(m_FSB))
            {
                m_Sound = sub;
                m_LoadState = kLoadStateLoadingSubSound;
            }
            else
            {
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = kLoadStateLoaded;
            }
        }
        else if (state == audiokit::kOpenStateError)
            m_LoadState = kLoadStateFailed;
    }
}

bool SoundHandle::Instance::StartChannel(SoundChannelInstance& channel, int* outResult)
{
    audiokit::Channel* kitChannel = nullptr;
    AudioManager* audio = GetAudioManagerPtr();
    audiokit::System* system = audio != nullptr ? audio->GetFMODSystem() : nullptr;
    const int result = system != nullptr ? system->playSound(audiokit::kChannelFree, m_Sound, true, &kitChannel)
                                         : audiokit::kErrUninitialized;
    *outResult = result;
    if (result == audiokit::kOK && kitChannel != nullptr)
    {
        channel.SetFMODChannel(kitChannel);
        return true;
    }
    if (result == audiokit::kErrTooManyChannels)
        LogWarningMessage("Ran out of virtual channels. Sound will not be played.");
    else if (result == audiokit::kErrNotReady)
        LogWarningMessage(FormatString("Streaming system overload -- deferring playback. FMOD Error: %s",
                                       AudioKitErrorText(result).c_str()));
    else
        LogErrorMessage(FormatString("Sound could not be played. FMOD Error: %s", AudioKitErrorText(result).c_str()));
    return false;
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    SoundCheckMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        LogErrorMessage("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    if ((m_Flags & kFlagSeparateInstancePerChannel) != 0 && !m_Channels.Empty() && manager != nullptr)
    {
        SoundHandle separate = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_Clip, true);
        Instance* other = separate.GetInstance();
        if (other == nullptr)
            return SoundChannel();
        // Join this instance's ring right after it.
        other->LeaveRing();
        other->m_RingNext = m_RingNext;
        other->m_RingPrev = this;
        m_RingNext->m_RingPrev = other;
        m_RingNext = other;
        if (other->m_LoadState == kLoadStateFailed)
        {
            other->Dispose();
            return SoundChannel();
        }
        handle = separate;
        if (other->m_LoadState == kLoadStateLoaded)
            return other->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        other->m_QueuedChannels.PushBack(channel->m_QueueLink);
        other->m_Channels.PushBack(channel->m_SoundLink);
        return channel;
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    if (m_LoadState == kLoadStateLoaded)
    {
        int result = 0;
        if (StartChannel(*channel.GetInstance(), &result))
        {
            m_Channels.PushBack(channel->m_SoundLink);
            return channel;
        }
        if (result != audiokit::kErrNotReady)
        {
            SoundChannelInstance* failed = channel.GetInstance();
            channel.Release();
            failed->~SoundChannelInstance();
            LabeledDelete(failed, kMemAudio);
            return SoundChannel();
        }
    }
    m_QueuedChannels.PushBack(channel->m_QueueLink);
    m_Channels.PushBack(channel->m_SoundLink);
    return channel;
}

void SoundHandle::Instance::Dispose()
{
    SoundCheckMainThread("void SoundHandle::Instance::Dispose()");
    if (SoundManager* manager = GetSoundManager())
        DisposeInto(*manager);
}

void SoundHandle::Instance::DisposeInto(SoundManager& manager)
{
    if (m_Disposed)
        return;
    SoundHandle self(this);
    for (SoundListNode<SoundChannelInstance>* n = m_Channels.First(); n != m_Channels.End();)
    {
        SoundChannelInstance* channel = n->owner;
        n = n->next;
        channel->Stop();
    }
    CutBlockLoose();
    LeaveRing();
    manager.DisposeSound(this);
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    if (m_Block == nullptr || m_Block->references.load() != 1)
        return;
    if (m_LoadState != kLoadStateLoaded && m_LoadState != kLoadStateFailed)
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

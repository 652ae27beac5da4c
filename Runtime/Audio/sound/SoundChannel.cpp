#include "Runtime/Audio/sound/SoundChannel.h"

#include <algorithm>
#include <new>

#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

// ---- SoundChannel ---------------------------------------------------------------------------

SoundChannel::SoundChannel(SoundChannelInstance* instance)
{
    if (instance != nullptr && instance->m_Block != nullptr)
    {
        m_Block = instance->m_Block;
        m_Block->Retain();
    }
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Block(other.m_Block)
{
    if (m_Block != nullptr)
        m_Block->Retain();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    if (m_Block == other.m_Block)
        return *this;
    if (other.m_Block != nullptr)
        other.m_Block->Retain();
    if (m_Block != nullptr)
        m_Block->Drop();
    m_Block = other.m_Block;
    return *this;
}

SoundChannel::~SoundChannel()
{
    if (m_Block != nullptr)
        m_Block->Drop();
}

void SoundChannel::Release()
{
    *this = SoundChannel();
}

SoundChannelInstance* SoundChannel::GetInstance() const
{
    return m_Block != nullptr ? m_Block->target : nullptr;
}

SoundChannelInstance* SoundChannel::operator->() const
{
    SoundCheckMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    return GetInstance();
}

SoundChannel SoundChannel::Create(SoundHandle sound, bool paused)
{
    SoundCheckMainThread("static SoundChannel SoundChannel::Create(SoundHandle, bool)");
    void* memory =
        LabeledNew(sizeof(SoundChannelInstance), kMemAudio, alignof(SoundChannelInstance), __FILE__, __LINE__);
    return SoundChannel(new (memory) SoundChannelInstance(sound, paused));
}

// ---- Construction -------------------------------------------------------------------------

SoundChannelInstance::SoundChannelInstance(SoundHandle sound, bool paused)
    : m_UserData(SoundUserDataGeneric::Make(this))
    , m_Sound(sound)
    , m_Paused(paused)
    , m_Block(SoundSharedBlock<SoundChannelInstance>::New(this))
{
    SoundCheckMainThread("SoundChannelInstance::SoundChannelInstance(SoundHandle, bool)");
    if (SoundManager* manager = GetSoundManager())
        manager->m_Channels.PushBack(m_RegistryLink);
}

SoundChannelInstance::~SoundChannelInstance()
{
    SoundCheckMainThread("virtual SoundChannelInstance::~SoundChannelInstance()");
    if (m_Owner != nullptr)
    {
        SoundChannelOwner* owner = m_Owner;
        m_Owner = nullptr;
        owner->RemoveChannel(SoundChannel(this));
    }
    m_SoundLink.Unlink();
    m_QueueLink.Unlink();
    m_RegistryLink.Unlink();
    if (m_Block != nullptr)
    {
        m_Block->target = nullptr;
        SoundSharedBlock<SoundChannelInstance>* block = m_Block;
        m_Block = nullptr;
        block->Drop();
    }
    m_Sound.Release();
}

void SoundChannelInstance::SetFMODChannel(audiokit::Channel* fmodchannel)
{
    SoundCheckMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    m_FMODChannel = fmodchannel;
    if (fmodchannel == nullptr)
        return;
    AUDIO_KIT_CALL(fmodchannel->setUserData(&m_UserData));
    AUDIO_KIT_CALL(fmodchannel->setCallback(FMODChannelCallback));
    AUDIO_KIT_CALL(fmodchannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    SoundCheckMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_FMODChannel == nullptr)
        return;
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    if (m_Owner != nullptr)
        m_Owner->UpdateEffectActivity(false);
}

void SoundChannelInstance::ParameterBuffer::Apply(audiokit::Channel* channel)
{
    if ((marks & kBuffered) == 0)
        return;
    marks &= ~kBuffered;
    if (marks & kMute)
        AUDIO_KIT_CALL(channel->setMute(mute));
    if (marks & kLoop)
        channel->setMode(loop ? audiokit::kModeLoopNormal : audiokit::kModeLoopOff);
    if (marks & kPositionPCM)
        AUDIO_KIT_CALL(channel->setPosition(positionPCM, audiokit::kTimeUnitPCM));
    if (marks3D & k3DChannelGroup)
        AUDIO_KIT_CALL(channel->setChannelGroup(channelGroup));
    if (marks & kPriority)
        AUDIO_KIT_CALL(channel->setPriority(priority));
    if (marks & kReverb)
        AUDIO_KIT_CALL(channel->setReverbProperties(&reverb));
    for (int type : {audiokit::kDelayDSPClockStart, audiokit::kDelayDSPClockEnd, audiokit::kDelayDSPClockPause})
        if (marks & (kDelayHighFirst << type))
        {
            AUDIO_KIT_CALL(channel->setDelay(static_cast<audiokit::DelayType>(type), delayHigh[type], delayLow[type]));
            marks &= ~((kDelayHighFirst << type) | (kDelayLowFirst << type));
        }
    if (marks & kPan)
        AUDIO_KIT_CALL(channel->setPan(pan));
    if (marks3D & k3DPosition)
    {
        AUDIO_KIT_CALL(channel->set3DAttributes(&position, &velocity));
        marks3D &= ~k3DVelocity;
    }
    if (marks3D & k3DConeOrientation)
        AUDIO_KIT_CALL(channel->set3DConeOrientation(&coneOrientation));
    if (marks3D & k3DDopplerLevel)
        AUDIO_KIT_CALL(channel->set3DDopplerLevel(dopplerLevel));
    if (marks3D & k3DMinDistance)
    {
        AUDIO_KIT_CALL(channel->set3DMinMaxDistance(minDistance, maxDistance));
        marks3D &= ~k3DMaxDistance;
    }
    if (marks3D & k3DPanLevel)
        AUDIO_KIT_CALL(channel->set3DPanLevel(panLevel));
    if (marks3D & k3DSpread)
        AUDIO_KIT_CALL(channel->set3DSpread(spread));
    marks3D &= ~(k3DPosition | k3DConeOrientation | k3DDopplerLevel | k3DMinDistance | k3DPanLevel | k3DSpread |
                 k3DChannelGroup);
    marks &= ~(kMute | kLoop | kPositionPCM | kPriority | kReverb | kPan);
}

// ---- Buffered setters -----------------------------------------------------------------------

void SoundChannelInstance::Mark3D(uint16_t bit)
{
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.marks3D |= bit;
        m_Buffer.marks |= ParameterBuffer::kBuffered;
    }
    else
        m_Buffer.marks3D &= ~bit;
}

void SoundChannelInstance::Mark(uint16_t bit)
{
    if (m_FMODChannel == nullptr)
        m_Buffer.marks |= bit | ParameterBuffer::kBuffered;
    else
        m_Buffer.marks &= ~bit;
}

int SoundChannelInstance::isPlaying(bool* playing)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return audiokit::kOK;
    }
    return AUDIO_KIT_CALL(m_FMODChannel->isPlaying(playing));
}

int SoundChannelInstance::set3DAttributes(const audiokit::Vector* pos, const audiokit::Vector* vel)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    if (pos != nullptr)
    {
        m_Buffer.position = *pos;
        Mark3D(ParameterBuffer::k3DPosition);
    }
    if (vel != nullptr)
    {
        m_Buffer.velocity = *vel;
        Mark3D(ParameterBuffer::k3DVelocity);
    }
    return m_FMODChannel != nullptr ? AUDIO_KIT_CALL(m_FMODChannel->set3DAttributes(pos, vel)) : audiokit::kOK;
}

int SoundChannelInstance::set3DConeOrientation(audiokit::Vector* orientation)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR *)");
    if (orientation != nullptr)
    {
        m_Buffer.coneOrientation = *orientation;
        Mark3D(ParameterBuffer::k3DConeOrientation);
    }
    return m_FMODChannel != nullptr ? AUDIO_KIT_CALL(m_FMODChannel->set3DConeOrientation(orientation)) : audiokit::kOK;
}

int SoundChannelInstance::get3DConeOrientation(audiokit::Vector* orientation)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::get3DConeOrientation(FMOD_VECTOR *)");
    *orientation = m_Buffer.coneOrientation;
    return m_FMODChannel != nullptr ? AUDIO_KIT_CALL(m_FMODChannel->get3DConeOrientation(orientation)) : audiokit::kOK;
}

int SoundChannelInstance::set3DDopplerLevel(float dopplerlevel)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float)");
    m_Buffer.dopplerLevel = dopplerlevel;
    Mark3D(ParameterBuffer::k3DDopplerLevel);
    return m_FMODChannel != nullptr ? AUDIO_KIT_CALL(m_FMODChannel->set3DDopplerLevel(dopplerlevel)) : audiokit::kOK;
}

int SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Buffer.minDistance = minDistance;
    m_Buffer.maxDistance = maxDistance;
    Mark3D(ParameterBuffer::k3DMinDistance | ParameterBuffer::k3DMaxDistance);
    if (m_FMODChannel == nullptr)
        return audiokit::kOK;
    const float minDist = std::max(0.0f, minDistance);
    const float maxDist = std::max(minDist, maxDistance);
    return AUDIO_KIT_CALL(m_FMODChannel->set3DMinMaxDistance(minDist, maxDist));
}

int SoundChannelInstance::set3DPanLevel(float level)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    m_Buffer.panLevel = level;
    Mark3D(ParameterBuffer::k3DPanLevel);
    if (m_FMODChannel == nullptr)
        return audiokit::kOK;
    const float panlevel = std::clamp(level, 0.0f, 1.0f);
    return AUDIO_KIT_CALL(m_FMODChannel->set3DPanLevel(panlevel));
}

int SoundChannelInstance::set3DSpread(float angle)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = angle;
    Mark3D(ParameterBuffer::k3DSpread);
    if (m_FMODChannel == nullptr)
        return audiokit::kOK;
    const float spread = std::clamp(angle, 0.0f, 360.0f);
    return AUDIO_KIT_CALL(m_FMODChannel->set3DSpread(spread));
}

int SoundChannelInstance::setChannelGroup(audiokit::ChannelGroup* group)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    m_Buffer.channelGroup = group;
    Mark3D(ParameterBuffer::k3DChannelGroup);
    return m_FMODChannel != nullptr ? AUDIO_KIT_CALL(m_FMODChannel->setChannelGroup(group)) : audiokit::kOK;
}

int SoundChannelInstance::setDelay(audiokit::DelayType delaytype, unsigned int delayhi, unsigned int delaylo)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    if (delaytype < 0 || delaytype >= audiokit::kDelayTypeCount)
        return audiokit::kErrInvalidParam;
    m_Buffer.delayHigh[delaytype] = delayhi;
    m_Buffer.delayLow[delaytype] = delaylo;
    Mark(static_cast<uint16_t>((ParameterBuffer::kDelayHighFirst | ParameterBuffer::kDelayLowFirst) << delaytype));
    return m_FMODChannel != nullptr ? AUDIO_KIT_CALL(m_FMODChannel->setDelay(delaytype, delayhi, delaylo))
                                    : audiokit::kOK;
}

int SoundChannelInstance::getDelay(audiokit::DelayType delaytype, unsigned int* high, unsigned int* low)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    if (delaytype < 0 || delaytype >= audiokit::kDelayTypeCount)
        return audiokit::kErrInvalidParam;
    *high = m_Buffer.delayHigh[delaytype];
    *low = m_Buffer.delayLow[delaytype];
    return audiokit::kOK;
}

int SoundChannelInstance::setMute(bool mute)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    Mark(ParameterBuffer::kMute);
    return m_FMODChannel != nullptr ? AUDIO_KIT_CALL(m_FMODChannel->setMute(mute)) : audiokit::kOK;
}

int SoundChannelInstance::setPan(float pan)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::setPan(float)");
    m_Buffer.pan = pan;
    Mark(ParameterBuffer::kPan);
    return m_FMODChannel != nullptr ? AUDIO_KIT_CALL(m_FMODChannel->setPan(pan)) : audiokit::kOK;
}

int SoundChannelInstance::setPriority(int priority)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    Mark(ParameterBuffer::kPriority);
    return m_FMODChannel != nullptr ? AUDIO_KIT_CALL(m_FMODChannel->setPriority(priority)) : audiokit::kOK;
}

int SoundChannelInstance::setReverbProperties(const audiokit::ReverbChannelProperties* reverbproperties)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::setReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (reverbproperties != nullptr)
    {
        m_Buffer.reverb = *reverbproperties;
        Mark(ParameterBuffer::kReverb);
    }
    return m_FMODChannel != nullptr ? AUDIO_KIT_CALL(m_FMODChannel->setReverbProperties(reverbproperties))
                                    : audiokit::kOK;
}

int SoundChannelInstance::getReverbProperties(audiokit::ReverbChannelProperties* reverbproperties)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    *reverbproperties = m_Buffer.reverb;
    return m_FMODChannel != nullptr ? AUDIO_KIT_CALL(m_FMODChannel->getReverbProperties(reverbproperties))
                                    : audiokit::kOK;
}

int SoundChannelInstance::isVirtual(bool* isVirtual)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return audiokit::kOK;
    }
    return AUDIO_KIT_CALL(m_FMODChannel->isVirtual(isVirtual));
}

int SoundChannelInstance::GetPositionPCM(unsigned int* position_pcm)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::GetPositionPCM(unsigned int *)");
    if (m_FMODChannel == nullptr)
    {
        *position_pcm = m_Buffer.positionPCM;
        return audiokit::kOK;
    }
    return AUDIO_KIT_CALL(m_FMODChannel->getPosition(position_pcm, audiokit::kTimeUnitPCM));
}

int SoundChannelInstance::GetPositionMS(unsigned int* position_ms)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::GetPositionMS(unsigned int *)");
    if (m_FMODChannel == nullptr)
    {
        *position_ms = 0;
        return audiokit::kOK;
    }
    return AUDIO_KIT_CALL(m_FMODChannel->getPosition(position_ms, audiokit::kTimeUnitMS));
}

int SoundChannelInstance::SetPositionPCM(unsigned int position)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Buffer.positionPCM = position;
    Mark(ParameterBuffer::kPositionPCM);
    if (m_FMODChannel == nullptr)
        return audiokit::kOK;
    const int result = m_FMODChannel->setPosition(position, audiokit::kTimeUnitPCM);
    if (result == audiokit::kErrNotReady)
        // A stream not ready yet: Update tries again every frame.
        m_Buffer.marks |= ParameterBuffer::kPositionPCM | ParameterBuffer::kBuffered;
    else
        AUDIO_KIT_CALL(result);
    return result;
}

int SoundChannelInstance::SetLoop(bool loop)
{
    SoundCheckMainThread("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    Mark(ParameterBuffer::kLoop);
    return m_FMODChannel != nullptr
               ? AUDIO_KIT_CALL(m_FMODChannel->setMode(loop ? audiokit::kModeLoopNormal : audiokit::kModeLoopOff))
               : audiokit::kOK;
}

void SoundChannelInstance::UpdateVolume()
{
    SoundCheckMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_FMODChannel == nullptr)
        return;
    const float mixVolume = m_OneShot ? m_Volume * m_VolumeScale : m_Volume;
    AUDIO_KIT_CALL(m_FMODChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    SoundCheckMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_FMODChannel == nullptr)
        return;
    AUDIO_KIT_CALL(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    SoundCheckMainThread("void SoundChannelInstance::UpdatePauseState()");
    if (m_FMODChannel == nullptr)
        return;
    const bool paused = m_Paused;
    AUDIO_KIT_CALL(m_FMODChannel->setPaused(paused));
}

void SoundChannelInstance::Update()
{
    SoundCheckMainThread("void SoundChannelInstance::Update()");
    if (m_FMODChannel == nullptr)
        return;
    if ((m_Buffer.marks & ParameterBuffer::kPositionPCM) != 0 &&
        m_FMODChannel->setPosition(m_Buffer.positionPCM, audiokit::kTimeUnitPCM) == audiokit::kOK)
        m_Buffer.marks &= ~ParameterBuffer::kPositionPCM;
}

void SoundChannelInstance::Stop()
{
    SoundCheckMainThread("void SoundChannelInstance::Stop()");
    if (m_QueueLink.IsLinked())
    {
        if (m_Owner != nullptr)
        {
            SoundChannelOwner* owner = m_Owner;
            m_Owner = nullptr;
            owner->RemoveChannel(SoundChannel(this));
        }
        m_StoppedBeforeStart = true;
        return;
    }
    if (m_FMODChannel != nullptr)
        AUDIO_KIT_CALL(m_FMODChannel->stop());
}

audiokit::Result SoundChannelInstance::FMODChannelCallback(audiokit::Channel* fmodchannel,
                                                           audiokit::ChannelCallbackType type, void*, void*)
{
    SoundCheckMainThread("static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, "
                         "FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    void* userData = nullptr;
    if (fmodchannel == nullptr || AUDIO_KIT_CALL(fmodchannel->getUserData((void**)&userData)) != audiokit::kOK)
        return audiokit::kOK;
    SoundChannelInstance* channel = SoundUserDataGeneric::Get<SoundChannelInstance>(userData);
    if (channel == nullptr)
        return audiokit::kOK;
    if (type == audiokit::kChannelCallbackVirtualVoice)
    {
        if (channel->m_Owner != nullptr)
            channel->m_Owner->UpdateEffectActivity(false);
        return audiokit::kOK;
    }
    if (type != audiokit::kChannelCallbackEnd)
        return audiokit::kOK;
    if (channel->m_Owner != nullptr)
        channel->m_Owner->UpdateEffectActivity(false);
    AUDIO_KIT_CALL(fmodchannel->setUserData(NULL));
    // Streamed clips give their sound back once it ended; that comes with the clips.
    channel->~SoundChannelInstance();
    LabeledDelete(channel, kMemAudio);
    return audiokit::kOK;
}

#pragma once
// SoundChannel: the handle owners keep of one playing kit channel, and SoundChannelInstance, the
// wrapper behind it. A wrapper exists before its kit channel does (queued on a loading sound);
// whatever is set on it meanwhile waits in its parameter buffer and reaches the kit, in a fixed
// order, when the kit channel is handed over. The kit's end callback deletes the wrapper; every
// handle then reads as null.
//
//     SoundChannel channel = sound.CreateChannel(true);   // paused
//     channel->setChannelGroup(audio->GetChannelGroup_FX_UseVolume());
//     channel->SetVolume(0.5f);
//     channel->SetPaused(false);
//     ...
//     if (channel.IsValid()) channel->Stop();             // ended and deleted by the kit's callback
//
// Main thread only: every operation checks and stops the program on another thread.

#include <cstdint>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/sound/SoundHandle.h"

class SoundChannelInstance;

// Who plays a channel (an audio source): told when the channel leaves it and when its audibility
// changed.
class SoundChannelOwner
{
public:
    virtual void RemoveChannel(const SoundChannel& channel) = 0;
    virtual void UpdateEffectActivity(bool force) = 0;

protected:
    ~SoundChannelOwner() = default;
};

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    static SoundChannel Create(SoundHandle sound, bool paused);

    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    void Release();

private:
    SoundSharedBlock<SoundChannelInstance>* m_Block = nullptr;
};

class SoundChannelInstance
{
public:
    static constexpr const char* kUserDataText =
        "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";

    // Values set while there is no kit channel, applied when one arrives.
    struct ParameterBuffer
    {
        audiokit::Vector position{};
        audiokit::Vector velocity{};
        audiokit::Vector coneOrientation{};
        float dopplerLevel = 0;
        float minDistance = 0, maxDistance = 0;
        float panLevel = 0;
        float spread = 0;
        audiokit::ChannelGroup* channelGroup = nullptr;
        uint32_t delayHigh[audiokit::kDelayTypeCount] = {};
        uint32_t delayLow[audiokit::kDelayTypeCount] = {};
        float pan = 0;
        uint32_t positionPCM = 0;
        int32_t priority = 0;
        audiokit::ReverbChannelProperties reverb{};
        bool mute = false;
        bool loop = false;
        enum : uint16_t
        {
            k3DPosition = 1 << 0,
            k3DVelocity = 1 << 1,
            k3DConeOrientation = 1 << 2,
            k3DDopplerLevel = 1 << 3,
            k3DMinDistance = 1 << 4,
            k3DMaxDistance = 1 << 5,
            k3DPanLevel = 1 << 6,
            k3DSpread = 1 << 7,
            k3DChannelGroup = 1 << 8,
        };
        enum : uint16_t
        {
            kDelayHighFirst = 1 << 0, // one bit per delay type
            kDelayLowFirst = 1 << 4,
            kPan = 1 << 8,
            kPositionPCM = 1 << 9,
            kPriority = 1 << 10,
            kReverb = 1 << 11,
            kMute = 1 << 12,
            kLoop = 1 << 13,
            kBuffered = 1 << 15,
        };
        uint16_t marks3D = 0;
        uint16_t marks = 0;

        void Apply(audiokit::Channel* channel);
    };

    SoundChannelInstance(SoundHandle sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    void SetFMODChannel(audiokit::Channel* channel);
    audiokit::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();
    void Update();
    void Stop();
    static audiokit::Result FMODChannelCallback(audiokit::Channel* channel, audiokit::ChannelCallbackType type,
                                                void* commanddata1, void* commanddata2);

    int isPlaying(bool* playing);
    int set3DAttributes(const audiokit::Vector* pos, const audiokit::Vector* vel);
    int set3DConeOrientation(audiokit::Vector* orientation);
    int get3DConeOrientation(audiokit::Vector* orientation);
    int set3DDopplerLevel(float level);
    int set3DMinMaxDistance(float minDistance, float maxDistance);
    int set3DPanLevel(float level);
    int set3DSpread(float spread);
    int setChannelGroup(audiokit::ChannelGroup* group);
    int setDelay(audiokit::DelayType type, unsigned int high, unsigned int low);
    int getDelay(audiokit::DelayType type, unsigned int* high, unsigned int* low);
    int setMute(bool mute);
    int setPan(float pan);
    int setPriority(int priority);
    int setReverbProperties(const audiokit::ReverbChannelProperties* properties);
    int getReverbProperties(audiokit::ReverbChannelProperties* properties);
    int isVirtual(bool* isVirtual);
    int GetPositionPCM(unsigned int* position);
    int GetPositionMS(unsigned int* position);
    int SetPositionPCM(unsigned int position);
    int SetLoop(bool loop);

    // Owners write these and call the matching update.
    void SetVolume(float volume)
    {
        m_Volume = volume;
        UpdateVolume();
    }
    void SetVolumeScale(float scale)
    {
        m_VolumeScale = scale;
        UpdateVolume();
    }
    void SetPitch(float pitch)
    {
        m_Pitch = pitch;
        UpdatePitch();
    }
    void SetDopplerPitch(float pitch)
    {
        m_DopplerPitch = pitch;
        UpdatePitch();
    }
    void SetPaused(bool paused)
    {
        m_Paused = paused;
        UpdatePauseState();
    }
    void SetOneShot(bool oneShot) { m_OneShot = oneShot; }
    void SetOwner(SoundChannelOwner* owner) { m_Owner = owner; }
    SoundChannelOwner* GetOwner() const { return m_Owner; }
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();

    bool IsPaused() const { return m_Paused; }
    bool WasStoppedBeforeStart() const { return m_StoppedBeforeStart; }
    bool IsQueued() const { return m_QueueLink.IsLinked(); }
    float GetBaseFrequency() const { return m_BaseFrequency; }
    const ParameterBuffer& GetParameterBuffer() const { return m_Buffer; }
    const SoundHandle& GetSound() const { return m_Sound; }
    SoundChannel GetHandle() { return SoundChannel(this); }

private:
    friend class SoundChannel;
    friend class SoundHandle::Instance;
    friend class SoundManager;

    void Mark3D(uint16_t bit);
    void Mark(uint16_t bit);

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    audiokit::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Sound;
    SoundListNode<SoundChannelInstance> m_SoundLink{this};
    SoundListNode<SoundChannelInstance> m_QueueLink{this};
    SoundListNode<SoundChannelInstance> m_RegistryLink{this};
    float m_Volume = 1.0f;
    float m_VolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused = false;
    bool m_StoppedBeforeStart = false;
    SoundChannelOwner* m_Owner = nullptr;
    bool m_OneShot = false;
    SoundSharedBlock<SoundChannelInstance>* m_Block = nullptr;
};

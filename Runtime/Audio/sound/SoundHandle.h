#pragma once
// SoundHandle: a reference-counted handle of one kit sound the sound manager owns. Each handle
// points at the sound's shared block; when the sound is disposed the block's target is cleared,
// so a handle can outlive its sound and then reads as null (load state 0, lengths 0).
//
//     SoundHandle sound = GetSoundManager()->GetHandle(resource, -1, mode, 0, nullptr, false);
//     if (sound->GetLoadState() == SoundHandle::kLoadStateLoaded)
//         unsigned samples = sound->GetLengthPCM();
//     SoundChannel channel = sound.CreateChannel(true);     // paused; queued while the sound loads
//
// Main thread only (each operation checks), except the reference count, which is atomic.

#include <atomic>
#include <cstdint>

#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Core/Files/StreamedResource.h"

namespace audiokit
{
class Sound;
struct CreateSoundExInfo;
} // namespace audiokit
class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundManager;

// The block every handle of one target points at: a count and the target, cleared when the
// target goes. The last reference frees the block (audio memory label).
template<class T>
struct SoundSharedBlock
{
    explicit SoundSharedBlock(T* target_) : target(target_) {}
    std::atomic<int32_t> references{1};
    T* target;

    void Retain() { references.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; frees the block with the last.
    void Drop();
    static SoundSharedBlock* New(T* target);
};

class SoundHandleAPI;

class SoundHandle
{
public:
    class Instance;
    enum LoadState : int32_t
    {
        kLoadStateNone = 0,
        kLoadStateLoadingContainer = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };
    // Flag bits of an instance.
    enum : uint32_t
    {
        kFlagShareable = 1,                  // a loaded instance may be handed out again for the same resource
        kFlagSeparateInstancePerChannel = 2, // streams: every further channel needs its own instance
    };

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    // Null when the sound is gone.
    Instance* GetInstance() const;
    bool IsNull() const { return GetInstance() == nullptr; }
    const SoundHandleAPI* operator->() const;
    void Release();
    // A null channel for a null or failed sound.
    SoundChannel CreateChannel(bool paused);

private:
    SoundSharedBlock<Instance>* m_Block = nullptr;
};

// What a handle's arrow gives: the sound's facts, 0 for a null handle or a sound not loaded.
class SoundHandleAPI
{
public:
    SoundHandle::LoadState GetLoadState() const;
    unsigned int GetLengthPCM() const;
    float GetLengthMS() const;
    float GetFrequency() const;

private:
    friend class SoundHandle;
    SoundHandle::Instance* m_Instance = nullptr;
};

class SoundHandle::Instance
{
public:
    static constexpr const char* kUserDataText =
        "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";

    Instance(uint32_t mode, SampleClip* clip, LoadState state);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    // Stops every channel, turns every handle null and hands the instance to the disposed list.
    void Dispose();
    // The same into the given manager's disposed list.
    void DisposeInto(SoundManager& manager);
    // Disposes a loaded or failed instance that only its own reference keeps.
    void ReleaseIfNotReferenced();

    LoadState GetLoadState() const { return m_LoadState; }
    audiokit::Sound* GetSound() const { return m_Sound; }
    audiokit::Sound* GetContainer() const { return m_FSB; }
    uint32_t GetMode() const { return m_Mode; }
    uint32_t GetFlags() const { return m_Flags; }
    int32_t GetSubSoundIndex() const { return m_SubSoundIndex; }
    const StreamedResource& GetResource() const { return m_Resource; }
    SampleClip* GetClip() const { return m_Clip; }
    bool IsDisposed() const { return m_Disposed; }
    int32_t GetUpdateCount() const { return m_UpdateCount; }
    size_t GetChannelCount() const { return m_Channels.Size(); }
    size_t GetQueuedChannelCount() const { return m_QueuedChannels.Size(); }
    Instance* GetNextInRing() const { return m_RingNext; }
    int32_t GetReferenceCount() const { return m_Block != nullptr ? m_Block->references.load() : 0; }

private:
    friend class SoundManager;
    friend class SoundHandle;
    friend class SoundHandleAPI;
    friend class SoundChannelInstance;

    // The sub-sound of the container at the stored index, or null.
    audiokit::Sound* FindSubSound(audiokit::Sound* container) const;
    // Plays m_Sound paused on a free kit channel for `channel`; false (logged) when the kit refused.
    bool StartChannel(SoundChannelInstance& channel, int* result);
    void LeaveRing();
    void CutBlockLoose();

    SoundListNode<Instance> m_ManagerLink{this};
    SoundUserDataGeneric m_UserData;
    int32_t m_SubSoundIndex = -1;
    SoundList<SoundChannelInstance> m_Channels;
    audiokit::Sound* m_FSB = nullptr;
    audiokit::Sound* m_Sound = nullptr;
    LoadState m_LoadState = kLoadStateNone;
    uint32_t m_Mode = 0;
    SampleClip* m_Clip = nullptr;
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    SoundList<SoundChannelInstance> m_QueuedChannels;
    Instance* m_RingNext = this;
    Instance* m_RingPrev = this;
    int32_t m_UpdateCount = 0;
    bool m_Disposed = false;
    SoundSharedBlock<Instance>* m_Block = nullptr;
};

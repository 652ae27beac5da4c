#pragma once
// SoundManager: owns every kit sound the engine makes for clips and hands them out as handles. It
// creates sounds from a streamed resource (path, offset, size) or ready-made extended info,
// follows each through its load states while the kit opens it, starts channels queued on a sound
// once it has loaded, and destroys disposed sounds only when the kit has finished opening them.
// The audio manager owns the one manager: it creates it after every successful kit start,
// updates it every frame and destroys it whenever it closes the kit.
//
//     SoundManager* sounds = GetSoundManager();                 // null while audio is off
//     SoundHandle sound = sounds->GetHandle(resource, -1, mode, SoundHandle::kFlagShareable, clip, false);
//     sounds->Update();                                         // once a frame
//
// Main thread only (each operation checks), except CreateInstance, which the loading thread also
// runs for instances no list holds yet.

#include <cstdint>

#include "Runtime/Audio/sound/SoundHandle.h"

namespace audiokit
{
class System;
}

class SoundManager
{
public:
    // The kit system whose sounds this manager owns (it outlives the manager).
    explicit SoundManager(audiokit::System* system);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, uint32_t mode, uint32_t flags,
                          SampleClip* clip, bool forceNew);
    // Wraps an instance whose kit sound was made elsewhere; null for a null instance or one
    // without a sound.
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    // Creates a kit sound and an instance for it (no list holds it yet). `exinfo` null builds the
    // default one from the resource. Answers the kit's result; *out is null on failure.
    static int CreateInstance(const char* nameOrData, const StreamedResource& resource, uint32_t mode,
                              audiokit::CreateSoundExInfo* exinfo, SampleClip* clip, SoundHandle::Instance** out);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                   int subSoundIndex, SoundHandle::LoadState state);

    void Update();
    void UpdateChannels();
    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();
    // Disposes every loading instance and every loaded one of the resource, then flushes.
    void UnloadResource(const StreamedResource& resource);
    // The same for the clip's resource; the clip leaves the modified-clip list.
    void UnloadClip(SampleClip* clip);
    // Clips loaded or unloaded against their preload setting, put back at the end of play mode.
    void RegisterModifiedClip(SampleClip* clip);
    bool IsModifiedClip(const SampleClip* clip) const;
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();

    struct Statistics
    {
        uint32_t loadingVisited = 0;
        uint32_t loadedCount = 0;
        uint32_t disposedVisited = 0;
        uint32_t disposedStillLoading = 0;
    };
    const Statistics& GetStatistics() const { return m_Statistics; }
    size_t GetLoadingCount() const { return m_Loading.Size(); }
    size_t GetLoadedCount() const { return m_Loaded.Size(); }
    size_t GetDisposedCount() const { return m_Disposed.Size(); }
    size_t GetChannelCount() const { return m_Channels.Size(); }

private:
    friend class SoundChannelInstance;
    friend class SoundHandle::Instance;

    audiokit::System* m_System;
    SoundList<SoundChannelInstance> m_Channels;
    SoundList<SoundHandle::Instance> m_Loading;
    SoundList<SoundHandle::Instance> m_Loaded;
    SoundList<SoundHandle::Instance> m_Disposed;
    Statistics m_Statistics;
    SoundList<SampleClip> m_ModifiedClips;
};

// The audio manager's sound manager; null while audio is off.
SoundManager* GetSoundManager();

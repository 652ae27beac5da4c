#pragma once
// SampleClip and AudioClip: the asset that holds a piece of sound. A clip keeps its format facts
// (channels, frequency, bits, length), how it loads (decoded, kept compressed or streamed) and
// where its encoded samples lie (a streamed resource: a path in the build's data with an offset
// and a size). Playing it asks the sound manager for a handle to a kit sound made from that
// resource and creates channels on it.
//
//     AudioClip* clip = ...;                                    // read from data
//     clip->LoadAudioData();                                   // streamed and non-preloaded clips
//     SoundChannel channel = clip->CreateChannel(true, 0);     // paused, no scheduled start
//     channel->setChannelGroup(GetAudioManager().GetChannelGroup_FX_UseVolume());
//     channel->SetPaused(false);
//
// With audio disabled every operation that would touch the kit answers its neutral result and
// the getters answer from the stored values. Main thread only.

#include <cstdint>

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Files/StreamedResource.h"
#include "Runtime/Serialize/SerializeUtility.h"

class IWWWStream;

// The stored form of a clip's resource ("m_Source", "m_Offset", "m_Size").
struct ClipResource : StreamedResource
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(ClipResource, "StreamedResource")
};

template<class TransferFunction>
void ClipResource::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Source, "m_Source");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

class SampleClip : public NamedObject
{
    QUELLIN_OBJECT_CLASS(SampleClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum LoadType : int32_t
    {
        kClipLoadDecoded = 0,
        kClipLoadCompressed = 1,
        kClipLoadStreamed = 2,
    };

    SampleClip(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SampleClip() override;
    void CleanupBeforeDestroy() override;

    // The load state of the clip's sound (0 with audio disabled).
    virtual SoundHandle::LoadState GetSoundLoadState() const;

    int32_t GetCompressionFormat() const { return m_CompressionFormat; }
    const StreamedResource& GetResource() const { return m_Resource; }
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    int32_t GetLoadType() const { return m_LoadType; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }

    // The stored facts, as tools and tests fill them.
    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0;
    int32_t m_LoadType = kClipLoadDecoded;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    ClipResource m_Resource;
    int32_t m_CompressionFormat = 0;

protected:
    friend class SoundManager;
    SoundHandle m_Sound;
    SoundListNode<SampleClip> m_ModifiedLink{this};
};

class AudioClip : public SampleClip
{
    QUELLIN_OBJECT_CLASS(AudioClip, SampleClip)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioClip(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioClip() override;
    void CleanupBeforeDestroy() override;
    // Flag 2 of the mode: integrate a sound prepared while loading; otherwise preloaded,
    // non-streamed clips load their sound now.
    void AwakeAfterLoad(int32_t mode) override;
    // The loading thread's part: prepares the sound of a preloaded, non-streamed clip.
    void AwakeOnLoadingThread();
    // Right after the clip's data is read (on the reading thread): AwakeOnLoadingThread.
    void AfterDataRead() override;

    bool LoadAudioData();
    bool UnloadAudioData();
    // Re-makes the clip's sound; true when it now has one.
    bool Reload();
    // A paused channel, delayed to the DSP-clock start when startTime is not 0.
    SoundChannel CreateChannel(bool paused, uint64_t startTime);
    void ReleaseSoundIfSame(const SoundHandle& sound);
    // The kit closes: the sound and a sound prepared while loading go (the clip keeps its place
    // in nothing the closing sound manager holds).
    void ReleaseSoundForKitClose();

    uint32_t GetSamples() const;
    uint32_t GetFrequency() const;
    float GetLength() const;

    // A clip fed by a download (a script asked a WWW for its clip): the audio type is the given
    // one, else the URL's extension's. False, with the reason logged, for an unknown type, a
    // streamed tracker file or Ogg Vorbis; the caller then destroys the clip and the stream.
    // On success the clip owns the stream and makes its sound now (streamed, or the download is
    // complete) or at its first play.
    bool InitFromDownload(IWWWStream* stream, const char* url, bool streamed, bool compressed, int32_t audioType);
    bool IsDownloadClip() const { return m_Legacy != nullptr && m_Legacy->stream != nullptr; }
    int32_t GetDownloadAudioType() const { return m_Legacy != nullptr ? m_Legacy->audioType : 0; }

    // The kit mode and the sound flags the clip's sound is made with.
    uint32_t CalculateFMODMode() const;
    uint32_t GetSoundFlags() const;

    // The kit's sound type for a lower-cased extension ("wav" 20, "ogg" 14, ...), 0 unknown.
    static int32_t AudioTypeFromURL(const char* extension);
    // The URL's extension names a type other than 0 and 14.
    static bool IsSupportedURL(const char* url);

private:
    // What a download clip carries besides the stored facts.
    struct LegacyData
    {
        int32_t audioType = 0;
        int32_t sampleFormat = 0;
        IWWWStream* stream = nullptr; // owned
        bool externalSource = false;
        bool streamDownload = false;
        bool compressedDownload = false;
    };
    void RequestSoundFromResource();
    // The clip's sound: from the download for a download clip, else from the resource.
    void RequestSound();
    void DeleteDownloadStream();
    void FreePreparedInstance();
    LegacyData* m_Legacy = nullptr;
    SoundHandle::Instance* m_PreparedInstance = nullptr;
};

template<class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}

void RegisterClass_SampleClip();
void RegisterClass_AudioClip();

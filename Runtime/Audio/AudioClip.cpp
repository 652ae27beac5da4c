#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Interfaces/IWWWStream.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(SampleClip, 271, "")
IMPLEMENT_OBJECT_SERIALIZE(SampleClip)
IMPLEMENT_OBJECT_CLASS(AudioClip, 83, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

namespace
{
bool AudioDisabled()
{
    const AudioManager* audio = GetAudioManagerPtr();
    return audio == nullptr || audio->IsAudioDisabled() || audio->GetFMODSystem() == nullptr;
}

// Stored values are outside data: a clip that cannot be played as stored gets no sound.
bool PlayableAsStored(const SampleClip& clip)
{
    return clip.m_Channels >= 0 && clip.m_Channels <= 8 && clip.m_Frequency >= 0 && clip.m_Frequency <= 192000 &&
           std::isfinite(clip.m_Length) && clip.m_Length >= 0 && clip.GetResource().m_Offset <= 0xFFFFFFFFu &&
           clip.GetResource().m_Size <= 0xFFFFFFFFu - clip.GetResource().m_Offset;
}
} // namespace

// ---- SampleClip ----------------------------------------------------------------------------

SampleClip::SampleClip(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

SampleClip::~SampleClip()
{
}

void SampleClip::CleanupBeforeDestroy()
{
    m_ModifiedLink.Unlink();
    Super::CleanupBeforeDestroy();
}

SoundHandle::LoadState SampleClip::GetSoundLoadState() const
{
    if (AudioDisabled())
        return SoundHandle::kLoadStateNone;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance != nullptr ? instance->GetLoadState() : SoundHandle::kLoadStateNone;
}

// ---- AudioClip -----------------------------------------------------------------------------

AudioClip::AudioClip(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

AudioClip::~AudioClip()
{
    DeleteDownloadStream();
    if (m_Legacy != nullptr)
    {
        m_Legacy->~LegacyData();
        LabeledDelete(m_Legacy, kMemAudio);
    }
}

void AudioClip::DeleteDownloadStream()
{
    if (m_Legacy == nullptr || m_Legacy->stream == nullptr)
        return;
    IWWWStream* stream = m_Legacy->stream;
    m_Legacy->stream = nullptr;
    delete stream;
}

bool AudioClip::InitFromDownload(IWWWStream* stream, const char* url, bool streamed, bool compressed, int32_t audioType)
{
    if (m_Legacy == nullptr)
        m_Legacy =
            new (LabeledNew(sizeof(LegacyData), kMemAudio, alignof(LegacyData), __FILE__, __LINE__)) LegacyData();
    if (stream == nullptr)
        return false;
    const std::string text = url != nullptr ? url : "";
    const size_t dot = text.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const int32_t type = audioType != 0 ? audioType : AudioTypeFromURL(extension.c_str());
    m_Legacy->audioType = type;
    if (type == audiokit::kSoundTypeUnknown)
    {
        LogErrorMessage(FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.",
                                     text.c_str()));
        return false;
    }
    const bool tracker = type == audiokit::kSoundTypeIT || type == audiokit::kSoundTypeMOD ||
                         type == audiokit::kSoundTypeS3M || type == audiokit::kSoundTypeXM;
    if (streamed && tracker)
    {
        LogErrorMessage("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                        "before they can play.");
        return false;
    }
    if (type == audiokit::kSoundTypeOggVorbis)
    {
        LogErrorMessage(FormatString("Streaming of '%s' on this platform is not supported", extension.c_str()));
        return false;
    }
    m_Legacy->stream = stream;
    m_Legacy->externalSource = true;
    m_Legacy->streamDownload = streamed;
    m_Legacy->compressedDownload = compressed;
    Reload();
    return true;
}

void AudioClip::RequestSound()
{
    if (m_Legacy == nullptr || !m_Legacy->externalSource || m_Legacy->stream == nullptr)
    {
        RequestSoundFromResource();
        return;
    }
    if (AudioDisabled())
        return;
    // A whole-file download makes its sound once it is complete (asked again at first play).
    if (!m_Legacy->streamDownload && !m_Legacy->stream->IsDone())
        return;
    AudioManager* audio = GetAudioManagerPtr();
    SoundManager* sounds = GetSoundManager();
    if (audio == nullptr || sounds == nullptr)
        return;
    AudioManager::DownloadSoundSettings settings;
    settings.audioType = m_Legacy->audioType;
    settings.streamed = m_Legacy->streamDownload;
    settings.compressed = m_Legacy->compressedDownload;
    settings.channels = m_Channels;
    settings.frequency = m_Frequency;
    settings.sampleFormat = m_Legacy->sampleFormat;
    SoundHandle::Instance* instance = audio->CreateDownloadSound(m_Legacy->stream, settings, this);
    if (instance == nullptr)
        return;
    m_Sound = sounds->GetHandleFromFMODSound(instance, 0, this);
}

void AudioClip::CleanupBeforeDestroy()
{
    m_Sound.Release();
    if (!AudioDisabled() && m_Resource.m_Source.size() != 0)
        if (SoundManager* sounds = GetSoundManager())
            sounds->UnloadClip(this);
    FreePreparedInstance();
    DeleteDownloadStream();
    Super::CleanupBeforeDestroy();
}

uint32_t AudioClip::CalculateFMODMode() const
{
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    uint32_t mode = hardware ? 0x32u : 0x52u;
    if (m_IsTrackerFormat)
    {
        mode |= audiokit::kModeAccurateTime;
        if (m_LoadInBackground)
            LogErrorMessage("At present background loading of tracked music files is not supported and will therefore "
                            "block the system. Consider changing the load type of the AudioClip such that it is "
                            "loaded when the scene is initialized.");
    }
    else if (m_LoadInBackground)
        mode |= audiokit::kModeNonBlocking;
    int32_t loadType = m_LoadType;
    if (m_Channels < 3)
    {
        if (loadType == kClipLoadStreamed && m_Length < 0.5f)
            loadType = kClipLoadCompressed;
    }
    else if (loadType == kClipLoadCompressed && m_CompressionFormat != 0)
        loadType = kClipLoadStreamed;
    if (loadType == kClipLoadStreamed)
        mode |= audiokit::kModeCreateStream;
    else if (loadType == kClipLoadCompressed)
        mode |= audiokit::kModeCreateCompressedSample;
    else if (loadType == kClipLoadDecoded)
        mode |= audiokit::kModeCreateSample;
    return mode;
}

uint32_t AudioClip::GetSoundFlags() const
{
    if ((CalculateFMODMode() & audiokit::kModeCreateStream) != 0 ||
        (m_IsTrackerFormat && m_LoadType == kClipLoadCompressed))
        return SoundHandle::kFlagSeparateInstancePerChannel;
    return 0;
}

void AudioClip::RequestSoundFromResource()
{
    if (AudioDisabled() || m_Resource.m_Source.size() == 0)
        return;
    SoundManager* sounds = GetSoundManager();
    if (sounds == nullptr)
        return;
    if (!PlayableAsStored(*this))
    {
        LogErrorMessage(std::string("The audio clip \"") + GetName() +
                        "\" holds values out of range; it is not played.");
        m_Sound.Release();
        return;
    }
    m_Sound = sounds->GetHandle(m_Resource, m_SubsoundIndex, CalculateFMODMode(), GetSoundFlags(), this, false);
}

bool AudioClip::Reload()
{
    if (AudioDisabled())
        return false;
    m_Sound.Release();
    if (m_Resource.m_Source.size() != 0)
        if (SoundManager* sounds = GetSoundManager())
            sounds->UnloadResource(m_Resource);
    RequestSound();
    return !m_Sound.IsNull();
}

void AudioClip::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & 2) != 0)
    {
        if (m_PreparedInstance == nullptr)
            return;
        SoundHandle::Instance* prepared = m_PreparedInstance;
        m_PreparedInstance = nullptr;
        if (SoundManager* sounds = AudioDisabled() ? nullptr : GetSoundManager())
            m_Sound = sounds->IntegrateFMODSound(prepared, m_Resource, GetSoundFlags(), m_SubsoundIndex,
                                                 SoundHandle::kLoadStateLoadingContainer);
        else
        {
            prepared->~Instance();
            LabeledDelete(prepared, kMemAudio);
        }
        return;
    }
    if (m_PreloadAudioData && m_LoadType != kClipLoadStreamed)
        Reload();
}

void AudioClip::FreePreparedInstance()
{
    if (m_PreparedInstance == nullptr)
        return;
    m_PreparedInstance->~Instance();
    LabeledDelete(m_PreparedInstance, kMemAudio);
    m_PreparedInstance = nullptr;
}

void AudioClip::ReleaseSoundForKitClose()
{
    m_Sound.Release();
    m_ModifiedLink.Unlink();
    FreePreparedInstance();
}

void AudioClip::AfterDataRead()
{
    Super::AfterDataRead();
    AwakeOnLoadingThread();
}

void AudioClip::AwakeOnLoadingThread()
{
    if (AudioDisabled() || !m_PreloadAudioData || m_LoadType == kClipLoadStreamed || m_Resource.m_Source.size() == 0 ||
        m_PreparedInstance != nullptr || !PlayableAsStored(*this))
        return;
    SoundManager::CreateInstance(m_Resource.m_Source.c_str(), m_Resource, CalculateFMODMode(), nullptr, this,
                                 &m_PreparedInstance);
}

bool AudioClip::LoadAudioData()
{
    RequestSound();
    if (!m_PreloadAudioData && !AudioDisabled())
        if (SoundManager* sounds = GetSoundManager())
            sounds->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (AudioDisabled())
        return true;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    if (instance != nullptr && instance->GetLoadState() != SoundHandle::kLoadStateLoaded &&
        instance->GetLoadState() != SoundHandle::kLoadStateFailed)
        LogWarningMessage("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a "
                          "lot, some scripts may be doing too many dynamic load/unload operations which will "
                          "negatively affect performance.");
    m_Sound.Release();
    if (SoundManager* sounds = GetSoundManager())
    {
        sounds->UnloadClip(this);
        if (m_PreloadAudioData)
            sounds->RegisterModifiedClip(this);
    }
    return true;
}

SoundChannel AudioClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (AudioDisabled())
        return SoundChannel();
    if (m_Sound.IsNull())
        RequestSound();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (channel.IsValid() && startTime != 0)
        AUDIO_KIT_CALL(channel->setDelay(audiokit::kDelayDSPClockStart, static_cast<uint32_t>(startTime >> 32),
                                         static_cast<uint32_t>(startTime & 0xFFFFFFFFu)));
    return channel;
}

void AudioClip::ReleaseSoundIfSame(const SoundHandle& sound)
{
    if (m_Sound.GetInstance() != nullptr && m_Sound.GetInstance() == sound.GetInstance())
        m_Sound.Release();
}

uint32_t AudioClip::GetSamples() const
{
    if (IsDownloadClip())
        return m_Sound.IsNull() ? 0u : m_Sound->GetLengthPCM();
    const double samples = static_cast<double>(m_Length) * m_Frequency;
    return samples > 0 && samples < 4294967296.0 ? static_cast<uint32_t>(samples) : 0u;
}

uint32_t AudioClip::GetFrequency() const
{
    if (IsDownloadClip())
        return m_Sound.IsNull() ? 0u : static_cast<uint32_t>(std::max(0.0f, m_Sound->GetFrequency()));
    return static_cast<uint32_t>(std::max(0, m_Frequency));
}

float AudioClip::GetLength() const
{
    if (IsDownloadClip())
        return m_Sound.IsNull() ? 0.0f : m_Sound->GetLengthMS() / 1000.0f;
    return m_Length;
}

int32_t AudioClip::AudioTypeFromURL(const char* extension)
{
    std::string ext = extension != nullptr ? extension : "";
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "ogg")
        return audiokit::kSoundTypeOggVorbis;
    if (ext == "mp2" || ext == "mp3")
        return audiokit::kSoundTypeMPEG;
    if (ext == "wav")
        return audiokit::kSoundTypeWAV;
    if (ext == "it")
        return audiokit::kSoundTypeIT;
    if (ext == "xm")
        return audiokit::kSoundTypeXM;
    if (ext == "s3m")
        return audiokit::kSoundTypeS3M;
    if (ext == "mod")
        return audiokit::kSoundTypeMOD;
    return audiokit::kSoundTypeUnknown;
}

bool AudioClip::IsSupportedURL(const char* url)
{
    const std::string text = url != nullptr ? url : "";
    const size_t dot = text.rfind('.');
    const int32_t type = dot == std::string::npos ? 0 : AudioTypeFromURL(text.c_str() + dot + 1);
    return type != audiokit::kSoundTypeUnknown && type != audiokit::kSoundTypeOggVorbis;
}

#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptAudioBuffers.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Interfaces/IWWWStream.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(AudioManager, 11, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

namespace
{
DSPClockContext s_DSPClockContext;
const AudioScriptingHooks* s_ScriptingHooks = nullptr;

constexpr char kInitFailed[] = "FMOD failed to initialize ... ";
constexpr char kGroupsFailed[] = "FMOD failed to setup channel groups ... ";
constexpr char kCapsFailed[] = "FMOD failed to get driver capabilities ... ";

// ---- Memory hooks: the kit's allocations under the kit's labels -------------------------------
MemLabelIdentifier LabelForKitMemory(audiokit::MemoryType type)
{
    return AudioKitMemoryLabel(type);
}

void* KitAlloc(unsigned size, audiokit::MemoryType type)
{
    return LabeledMalloc(size, 16, LabelForKitMemory(type), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void* KitRealloc(void* ptr, unsigned size, audiokit::MemoryType type)
{
    return LabeledRealloc(ptr, size, 16, LabelForKitMemory(type), kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                          __LINE__);
}

void KitFree(void* ptr, audiokit::MemoryType type)
{
    LabeledFree(ptr, LabelForKitMemory(type));
}

// ---- File hooks: sounds opened by path go through the engine's file system --------------------
audiokit::Result FileOpen(const char* name, int, unsigned* filesize, void** handle, void**)
{
    void* memory = LabeledNew(sizeof(FileAccessor), kMemAudio, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return audiokit::kErrMemory;
    FileAccessor* file = new (memory) FileAccessor();
    const std::string path = ResolvePath(name != nullptr ? name : "");
    if (!file->Open(path.c_str(), FileOpenMode::Read))
    {
        file->~FileAccessor();
        LabeledDelete(file, kMemAudio);
        return audiokit::kErrFileNotFound;
    }
    if (filesize != nullptr)
        *filesize = static_cast<unsigned>(std::min<uint64_t>(file->Size(), 0xFFFFFFFFu));
    *handle = file;
    return audiokit::kOK;
}

audiokit::Result FileClose(void* handle, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return audiokit::kErrFileBad;
    const bool closed = file->Close();
    file->~FileAccessor();
    LabeledDelete(file, kMemAudio);
    return closed ? audiokit::kOK : audiokit::kErrFileBad;
}

audiokit::Result FileRead(void* handle, void* buffer, unsigned sizebytes, unsigned* bytesread, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return audiokit::kErrInvalidAddress;
    uint64_t read = 0;
    if (!file->Read(sizebytes, buffer, &read))
        return audiokit::kErrFileBad;
    if (bytesread != nullptr)
        *bytesread = static_cast<unsigned>(read);
    return read < sizebytes ? audiokit::kErrFileEOF : audiokit::kOK;
}

audiokit::Result FileSeek(void* handle, unsigned pos, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return audiokit::kErrInvalidAddress;
    return file->Seek(pos, SeekOrigin::Begin) ? audiokit::kOK : audiokit::kErrFileBad;
}

// ---- Download file hooks: sounds read from a download as it arrives ---------------------------
// The stream itself is passed as the "file name"; each hook holds the download's lock.
struct DownloadCursor
{
    IWWWStream* stream;
    uint64_t position;
    uint64_t size;
};

class StreamLock
{
public:
    explicit StreamLock(IWWWStream* stream) : m_Stream(stream) { m_Stream->LockPartialData(); }
    ~StreamLock() { m_Stream->UnlockPartialData(); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    IWWWStream* m_Stream;
};

audiokit::Result DownloadOpen(const char* name, int, unsigned* filesize, void** handle, void**)
{
    IWWWStream* stream = reinterpret_cast<IWWWStream*>(const_cast<char*>(name));
    if (stream == nullptr)
        return audiokit::kErrInvalidParam;
    StreamLock lock(stream);
    if (stream->GetPartialSize() == 0)
        return audiokit::kErrNotReady;
    // The announced length; the data so far when the server announced none.
    const uint64_t expected = stream->GetExpectedLength();
    const uint64_t size = expected != 0 ? expected : stream->GetPartialSize();
    void* memory = LabeledNew(sizeof(DownloadCursor), kMemAudio, alignof(DownloadCursor), __FILE__, __LINE__);
    if (memory == nullptr)
        return audiokit::kErrMemory;
    *handle = new (memory) DownloadCursor{stream, 0, size};
    if (filesize != nullptr)
        *filesize = static_cast<unsigned>(std::min<uint64_t>(size, 0xFFFFFFFFu));
    return audiokit::kOK;
}

audiokit::Result DownloadClose(void* handle, void*)
{
    if (handle == nullptr)
        return audiokit::kErrInvalidParam;
    LabeledDelete(handle, kMemAudio);
    return audiokit::kOK;
}

audiokit::Result DownloadRead(void* handle, void* buffer, unsigned sizebytes, unsigned* bytesread, void*)
{
    DownloadCursor* cursor = static_cast<DownloadCursor*>(handle);
    if (cursor == nullptr)
        return audiokit::kErrInvalidParam;
    StreamLock lock(cursor->stream);
    const uint64_t available = cursor->stream->GetPartialSize();
    if (bytesread != nullptr)
        *bytesread = 0;
    if (cursor->position > available)
        return audiokit::kErrNotReady;
    const uint64_t count = std::min<uint64_t>(available - cursor->position, sizebytes);
    if (count != 0)
        std::memcpy(buffer, cursor->stream->GetPartialData() + cursor->position, count);
    cursor->position += count;
    if (bytesread != nullptr)
        *bytesread = static_cast<unsigned>(count);
    return count < sizebytes ? audiokit::kErrFileEOF : audiokit::kOK;
}

audiokit::Result DownloadSeek(void* handle, unsigned pos, void*)
{
    DownloadCursor* cursor = static_cast<DownloadCursor*>(handle);
    if (cursor == nullptr)
        return audiokit::kErrInvalidParam;
    StreamLock lock(cursor->stream);
    if (pos > cursor->stream->GetPartialSize() || pos > cursor->size)
        return audiokit::kErrFileCouldNotSeek;
    cursor->position = pos;
    return audiokit::kOK;
}

// ---- "MasterDSP": advances the DSP clock on the mixer thread ----------------------------------
int32_t MasterDSPProcess(QuellinAudioEffectState* state, float* inbuffer, float* outbuffer, uint32_t length,
                         int32_t inchannels, int32_t)
{
    if (DSPClockContext* context = static_cast<DSPClockContext*>(state->effectdata))
        context->dspClock.fetch_add(length, std::memory_order_relaxed);
    std::memcpy(outbuffer, inbuffer, sizeof(float) * length * static_cast<size_t>(inchannels));
    return 0;
}

template<class Visit>
void ForEachLiveClip(Visit visit)
{
    dynamic_array<Object*> clips(kMemTempAlloc);
    FindObjectsOfType(TypeOf<AudioClip>(), clips, false);
    for (Object* clip : clips)
        visit(*static_cast<AudioClip*>(clip));
}

template<class T, class Visit>
void ForEachLive(Visit visit)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(TypeOf<T>(), objects, false);
    for (Object* object : objects)
        if (static_cast<T*>(object)->GetGameObjectPtr() != nullptr)
            visit(*static_cast<T*>(object));
}

bool IsZeroGUID(const void* guid)
{
    static const uint8_t kZero[16] = {};
    return guid == nullptr || std::memcmp(guid, kZero, 16) == 0;
}
} // namespace

MemLabelIdentifier AudioKitMemoryLabel(uint32_t kitMemoryType)
{
    switch (kitMemoryType)
    {
        case audiokit::kMemoryNormal:
        case audiokit::kMemoryStreamFile: return kMemFMODStream;
        case audiokit::kMemoryStreamDecode:
        case audiokit::kMemoryDSPBuffer:
        case audiokit::kMemoryPlugin:
        case audiokit::kMemoryScratch: return kMemFMOD;
        case audiokit::kMemorySampleData: return kMemFMODSample;
        case audiokit::kMemoryPersistent: return kMemFMODExtraDSP;
        default: return kMemFMOD;
    }
}

DSPClockContext& GetDSPClockContext()
{
    return s_DSPClockContext;
}

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetGlobalManager(ManagerContext::kAudioManager));
}

AudioManager& GetAudioManager()
{
    return *GetAudioManagerPtr();
}

// ---- Construction and settings ---------------------------------------------------------------------

AudioManager::AudioManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    // Once for the process: the callback works on whichever manager is in the table.
    static bool s_Registered = false;
    if (!s_Registered && mode != kCreateObjectFromNonMainThread)
        s_Registered = GetGlobalCallbacks().didUnloadScene.Register(&AudioManager::RecreateFilterArray);
}

void AudioManager::RecreateFilterArray()
{
    AudioManager* audio = GetAudioManagerPtr();
    if (audio != nullptr && audio->m_FMODSystem != nullptr)
        audio->GetScriptAudioBuffers().Allocate(audio->m_FMODSystem);
}

SoundHandle::Instance* AudioManager::CreateDownloadSound(IWWWStream* stream, const DownloadSoundSettings& settings,
                                                         SampleClip* clip)
{
    if (m_FMODSystem == nullptr || stream == nullptr)
        return nullptr;
    audiokit::CreateSoundExInfo exinfo;
    std::memset(&exinfo, 0, sizeof exinfo);
    exinfo.cbsize = sizeof exinfo;
    exinfo.format = static_cast<audiokit::SoundFormat>(settings.sampleFormat);
    exinfo.decodebuffersize = 0x4000;
    exinfo.suggestedsoundtype = static_cast<audiokit::SoundType>(settings.audioType);
    exinfo.numchannels = settings.channels;
    exinfo.defaultfrequency = settings.frequency;
    exinfo.useropen = &DownloadOpen;
    exinfo.userclose = &DownloadClose;
    exinfo.userread = &DownloadRead;
    exinfo.userseek = &DownloadSeek;
    uint32_t mode = settings.audioType == audiokit::kSoundTypeMPEG ? 0x8051u : 0x2000051u;
    mode |= settings.streamed     ? audiokit::kModeCreateStream
            : settings.compressed ? audiokit::kModeCreateCompressedSample
                                  : audiokit::kModeCreateSample;
    if (settings.audioType == audiokit::kSoundTypeRaw)
        mode |= audiokit::kModeOpenRaw;
    StreamedResource resource;
    resource.m_Source = "(download)";
    SoundHandle::Instance* instance = nullptr;
    const int result =
        SoundManager::CreateInstance(reinterpret_cast<const char*>(stream), resource, mode, &exinfo, clip, &instance);
    if (result != audiokit::kOK)
    {
        m_LastErrorText = AudioKitErrorText(result);
        m_LastErrorCode = result;
        return nullptr;
    }
    return instance;
}

ScriptAudioBuffers& AudioManager::GetScriptAudioBuffers()
{
    if (ScriptAudioBuffers* buffers = m_ScriptAudioBuffers.load(std::memory_order_acquire))
        return *buffers;
    static std::mutex s_CreationLock;
    std::lock_guard<std::mutex> guard(s_CreationLock);
    if (ScriptAudioBuffers* buffers = m_ScriptAudioBuffers.load(std::memory_order_acquire))
        return *buffers;
    void* memory = LabeledNew(sizeof(ScriptAudioBuffers), kMemAudio, alignof(ScriptAudioBuffers), __FILE__, __LINE__);
    ScriptAudioBuffers* buffers = new (memory) ScriptAudioBuffers();
    if (m_FMODSystem != nullptr && !m_DisableAudio)
        buffers->Allocate(m_FMODSystem);
    m_ScriptAudioBuffers.store(buffers, std::memory_order_release);
    return *buffers;
}

AudioManager::~AudioManager()
{
}

void SetAudioScriptingHooks(const AudioScriptingHooks* hooks)
{
    s_ScriptingHooks = hooks;
}

const AudioScriptingHooks* GetAudioScriptingHooks()
{
    return s_ScriptingHooks;
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = std::clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = std::clamp(m_DopplerFactor, 0.0f, 10.0f);
    m_SpeakerMode = std::clamp(m_SpeakerMode, 1, 7);
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, 255);
    // A stored NaN passes every comparison: it becomes the lower bound.
    for (float* value : {&m_Volume, &m_RolloffScale, &m_DopplerFactor})
        if (std::isnan(*value))
            *value = 0.0f;
}

void AudioManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    SetSettings(Settings());
    std::memset(m_RequestedDeviceGUID, 0, sizeof m_RequestedDeviceGUID);
    std::memset(m_CurrentDeviceGUID, 0, sizeof m_CurrentDeviceGUID);
}

AudioManager::Settings AudioManager::GetSettings() const
{
    Settings s;
    s.volume = m_Volume;
    s.rolloffScale = m_RolloffScale;
    s.dopplerFactor = m_DopplerFactor;
    s.speakerMode = m_SpeakerMode;
    s.sampleRate = m_SampleRate;
    s.dspBufferSize = m_DSPBufferSize;
    s.virtualVoiceCount = m_VirtualVoiceCount;
    s.realVoiceCount = m_RealVoiceCount;
    s.spatializerPlugin = m_SpatializerPlugin.c_str();
    s.disableAudio = m_DisableAudio;
    s.virtualizeEffects = m_VirtualizeEffects;
    return s;
}

void AudioManager::SetSettings(const Settings& s)
{
    m_Volume = s.volume;
    m_RolloffScale = s.rolloffScale;
    m_DopplerFactor = s.dopplerFactor;
    m_SpeakerMode = s.speakerMode;
    m_SampleRate = s.sampleRate;
    m_DSPBufferSize = s.dspBufferSize;
    m_VirtualVoiceCount = s.virtualVoiceCount;
    m_RealVoiceCount = s.realVoiceCount;
    m_SpatializerPlugin = s.spatializerPlugin.c_str();
    m_DisableAudio = s.disableAudio;
    m_VirtualizeEffects = s.virtualizeEffects;
}

void AudioManager::SetVolume(float volume)
{
    m_Volume = std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, 1.0f);
    ApplyVolume();
}

void AudioManager::ApplyVolume()
{
    m_AppliedVolume = m_Volume;
    if (m_FMODSystem == nullptr)
        return;
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        AUDIO_KIT_CALL(m_ChannelGroup_FX_UseVolume->setVolume(m_AppliedVolume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        AUDIO_KIT_CALL(m_ChannelGroup_NoFX_UseVolume->setVolume(m_AppliedVolume));
}

bool AudioManager::CheckKitResult(int result, const char* prefix)
{
    if (result == 0)
        return true;
    m_LastErrorText = AudioKitErrorText(result);
    m_LastErrorCode = result;
    LogErrorMessage(std::string(prefix) + m_LastErrorText);
    return false;
}

// ---- Applying settings ----------------------------------------------------------------------------

void AudioManager::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_IsListenerPaused = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    CheckConsistency();
    const bool sameOutput = m_SpeakerMode == m_Applied.speakerMode && m_SampleRate == m_Applied.sampleRate &&
                            m_DSPBufferSize == m_Applied.dspBufferSize &&
                            m_VirtualVoiceCount == m_Applied.virtualVoiceCount &&
                            m_RealVoiceCount == m_Applied.realVoiceCount;
    if (sameOutput)
    {
        // The playing sources re-evaluate their effects; the kit keeps running.
        if (m_VirtualizeEffects != m_Applied.virtualizeEffects)
        {
            for (SoundListNode<AudioBehaviour>* n = m_Sources.First(); n != m_Sources.End();)
            {
                AudioBehaviour* source = n->owner;
                n = n->next;
                if (auto* playing = dynamic_cast<AudioSource*>(source))
                    playing->UpdateEffectActivity(true);
            }
            m_Applied.virtualizeEffects = m_VirtualizeEffects;
        }
    }
    else
    {
        ResetAudioSystem();
        if (m_FMODSystem == nullptr)
            return;
    }
    ApplyVolume();
    AUDIO_KIT_CALL(m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale));
}

// ---- Kit start-up -------------------------------------------------------------------------------

bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;

    unsigned debugLevel = 0;
    const unsigned wanted = audiokit::kDebugDisplayTimestamps | audiokit::kDebugDisplayThread;
    const audiokit::Result debugResult = audiokit::Debug_GetLevel(&debugLevel);
    if (debugResult == audiokit::kOK && debugLevel != wanted)
        AUDIO_KIT_CALL(audiokit::Debug_SetLevel(wanted));
    else if (debugResult == audiokit::kErrUnsupported)
        LogErrorMessage("This version of FMOD does not support debug output. Please rebuild Quellin with the Debug "
                        "(-D postfixed) version of the FMOD libraries, or turn off the FMOD logging switches.");

    if (m_FMODSystem == nullptr)
    {
        AUDIO_KIT_CALL(audiokit::Memory_Initialize(nullptr, 0, &KitAlloc, &KitRealloc, &KitFree, audiokit::kMemoryAll));
        if (!CheckKitResult(audiokit::System_Create(&m_FMODSystem), kInitFailed))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        AUDIO_KIT_CALL(m_FMODSystem->setFileSystem(&FileOpen, &FileClose, &FileRead, &FileSeek, nullptr, nullptr, -1));
    }

    unsigned version = 0;
    AUDIO_KIT_CALL(m_FMODSystem->getVersion(&version));
    bool ok = CheckKitResult(m_FMODSystem->setStreamBufferSize(64000, audiokit::kTimeUnitRawBytes), kInitFailed);
    ok = ok && CheckKitResult(m_FMODSystem->setCallback(reinterpret_cast<audiokit::SystemCallback>(&DeviceCallback)),
                              "FMOD failed to setup system callbacks ... ");
    ok = ok && CheckKitResult(m_FMODSystem->set3DRolloffCallback(&AudioSource::RolloffCallback),
                              "FMOD failed to setup channel callbacks ... ");
    if (!ok)
        return ReleaseHalfMadeSystem();

    if (!InitOutput())
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
        m_DisableAudio = true;
        return false;
    }

    if (!CheckKitResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), kGroupsFailed))
        return ReleaseHalfMadeSystem();

    DSPClockContext& context = GetDSPClockContext();
    int rate = 0;
    AUDIO_KIT_CALL(m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    context.sampleRate = rate;
    unsigned bufferLength = 0;
    int bufferCount = 0;
    AUDIO_KIT_CALL(m_FMODSystem->getDSPBufferSize(&bufferLength, &bufferCount));
    context.dspBufferLength = bufferLength;
    context.dspClock.store(GetCurrentDSPClock());

    // The master DSP is an effect like a plug-in's: its instance holds the definition's wrapper.
    QuellinAudioEffectDefinition master = {};
    master.structsize = sizeof(QuellinAudioEffectDefinition);
    master.paramstructsize = sizeof(QuellinAudioParameterDefinition);
    std::strncpy(master.name, "MasterDSP", sizeof master.name - 1);
    master.process = &MasterDSPProcess;
    void* wrapperMemory = LabeledNew(sizeof(AudioEffectDefinitionWrapper), kMemAudio,
                                     alignof(AudioEffectDefinitionWrapper), __FILE__, __LINE__);
    AudioEffectDefinitionWrapper* wrapper = new (wrapperMemory) AudioEffectDefinitionWrapper(master);
    m_MasterDSP = InstantiateAudioEffect(*wrapper, m_FMODSystem, &context, nullptr, nullptr);
    wrapper->Release();
    if (m_MasterDSP != nullptr)
        AUDIO_KIT_CALL(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, nullptr));

    struct Group
    {
        const char* name;
        audiokit::ChannelGroup** group;
    };
    const Group groups[] = {{"FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume},
                            {"FX_UseVol", &m_ChannelGroup_FX_UseVolume},
                            {"NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume},
                            {"NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume}};
    for (const Group& group : groups)
        if (!CheckKitResult(m_FMODSystem->createChannelGroup(group.name, group.group), kGroupsFailed))
            return ReleaseHalfMadeSystem();
    if (!CheckKitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kGroupsFailed) ||
        !CheckKitResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kGroupsFailed) ||
        !CheckKitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kGroupsFailed) ||
        !CheckKitResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), kGroupsFailed))
        return ReleaseHalfMadeSystem();

    RerouteReverbs();

    m_Applied.speakerMode = m_SpeakerMode;
    m_Applied.sampleRate = m_SampleRate;
    m_Applied.dspBufferSize = m_DSPBufferSize;
    m_Applied.virtualVoiceCount = m_VirtualVoiceCount;
    m_Applied.realVoiceCount = m_RealVoiceCount;
    m_Applied.virtualizeEffects = m_VirtualizeEffects;
    void* memory = LabeledNew(sizeof(SoundManager), kMemAudio, alignof(SoundManager), __FILE__, __LINE__);
    m_SoundManager = new (memory) SoundManager(m_FMODSystem);
    return true;
}

// A start step failed after the system was made: the half-made system goes, so that nothing
// looks like running audio (a later settings change tries again from scratch).
bool AudioManager::ReleaseHalfMadeSystem()
{
    CloseFMOD();
    AUDIO_KIT_CALL(m_FMODSystem->release());
    m_FMODSystem = nullptr;
    return false;
}

bool AudioManager::InitOutput()
{
    CheckConsistency();
    int numDrivers = 0;
    if (!CheckKitResult(m_FMODSystem->getNumDrivers(&numDrivers), "FMOD failed to get number of drivers ... "))
        numDrivers = 0;
    if (numDrivers == 0 && !m_DisableAudio && audiokit::GetOutputConfig().kind != audiokit::OutputKind::Null &&
        !m_NoDeviceReported)
    {
        // The output was meant to be heard but there is nothing to play it on: say so once, or
        // the game is silent with nothing in the log to tell why.
        m_NoDeviceReported = true;
        LogWarningMessage("No audio output device was found: the game plays without sound.");
    }
    if (numDrivers == 0 || m_DisableAudio)
    {
        if (!CheckKitResult(m_FMODSystem->setOutput(audiokit::kOutputNoSound),
                            "FMOD failed to initialize nosound device ... "))
            return false;
    }

    int driver = 0;
    AUDIO_KIT_CALL(m_FMODSystem->getDriver(&driver));
    audiokit::SpeakerMode driverMode = audiokit::kSpeakerModeStereo;
    unsigned caps = 0;
    if (numDrivers > 0 && CheckKitResult(m_FMODSystem->getDriverCaps(driver, &caps, nullptr, &driverMode), kCapsFailed))
    {
        m_DriverCaps = caps;
        m_DriverSpeakerMode = driverMode;
    }
    else
    {
        m_DriverCaps = 0;
        m_DriverSpeakerMode = audiokit::kSpeakerModeStereo;
    }

    m_Applied.speakerMode = m_SpeakerMode;
    int kitSpeakerMode = m_SpeakerMode;
    if (m_DriverSpeakerMode < m_SpeakerMode && m_SpeakerMode != kSpeakerModeNeverLowered)
        kitSpeakerMode = m_DriverSpeakerMode;

    const PlayerSettings* player = GetPlayerSettings();
    const bool recording = player != nullptr && player->m_PrepareIOSForRecording;
    const bool muteOthers = player != nullptr && player->m_MuteOtherAudioSources;
    m_SessionData.category = recording ? 4 : muteOthers ? 2 : 1;
    m_SessionData.flags[0] = 0;
    m_SessionData.flags[1] = muteOthers ? 0 : 1;

    if (m_FMODSystem->setSpeakerMode(static_cast<audiokit::SpeakerMode>(kitSpeakerMode)) != audiokit::kOK)
    {
        LogWarningMessage("FMOD could not set speaker mode to the one specified in the project settings. Falling back "
                          "to stereo.");
        if (!CheckKitResult(m_FMODSystem->setSpeakerMode(audiokit::kSpeakerModeStereo),
                            "FMOD failed to set speaker mode ... "))
            return false;
    }

    unsigned bufferLength = 0;
    int bufferCount = 0;
    if (!CheckKitResult(m_FMODSystem->getDSPBufferSize(&bufferLength, &bufferCount),
                        "FMOD failed to get number of DSP buffers"))
        return false;
    if (m_DefaultDSPBufferLength == 0)
        m_DefaultDSPBufferLength = static_cast<int32_t>(bufferLength);
    const unsigned wantedLength =
        static_cast<unsigned>(m_DSPBufferSize != 0 ? m_DSPBufferSize : m_DefaultDSPBufferLength);
    if (!CheckKitResult(m_FMODSystem->setDSPBufferSize(wantedLength, bufferCount),
                        "FMOD failed to set DSP Buffer size ... "))
        return false;

    int rate = 0;
    audiokit::SoundFormat format = audiokit::kFormatPCMFloat;
    audiokit::ResampleMethod resample = audiokit::kResampleLinear;
    if (!CheckKitResult(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resample, nullptr),
                        kCapsFailed))
        return false;
    const int wantedRate = m_SampleRate != 0 ? m_SampleRate : rate;
    audiokit::Result formatResult = m_FMODSystem->setSoftwareFormat(wantedRate, format, 0, 8, resample);
    if (formatResult == audiokit::kErrInvalidParam)
        formatResult = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resample);
    if (!CheckKitResult(formatResult, kCapsFailed))
        return false;

    if (!CheckKitResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount),
                        "FMOD failed to set software channel count ... "))
        return false;

    if (m_FMODSystem->init(m_VirtualVoiceCount, audiokit::kInitNormal, &m_SessionData) != audiokit::kOK)
    {
        LogErrorMessage("FMOD failed to initialize the output device, attempting to initialize the null output.");
        AUDIO_KIT_CALL(m_FMODSystem->setOutput(audiokit::kOutputNoSound));
        if (!CheckKitResult(m_FMODSystem->init(m_VirtualVoiceCount, audiokit::kInitNormal, &m_SessionData),
                            kInitFailed))
            return false;
    }
    return true;
}

int32_t AudioManager::GetKitSpeakerMode() const
{
    audiokit::SpeakerMode mode = audiokit::kSpeakerModeRaw;
    if (m_FMODSystem != nullptr)
        AUDIO_KIT_CALL(m_FMODSystem->getSpeakerMode(&mode));
    return mode;
}

void AudioManager::RerouteReverbs()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    AUDIO_KIT_CALL(m_FMODSystem->update());
    audiokit::DSP* dspMaster = nullptr;
    audiokit::DSP* dspMasterParent = nullptr;
    audiokit::DSP* dspTarget = nullptr;
    AUDIO_KIT_CALL(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    if (dspMaster == nullptr)
        return;
    AUDIO_KIT_CALL(dspMaster->getOutput(0, &dspMasterParent, nullptr));
    AUDIO_KIT_CALL(dspMaster->getInput(0, &dspTarget, nullptr));
    if (dspTarget != nullptr)
        AUDIO_KIT_CALL(dspTarget->getInput(0, &dspTarget, nullptr));
    if (dspMasterParent == nullptr)
        return;
    int numInputs = 0;
    AUDIO_KIT_CALL(dspMasterParent->getNumInputs(&numInputs));
    for (int n = 0; n < numInputs; ++n)
    {
        audiokit::DSP* dspToBeRerouted = nullptr;
        AUDIO_KIT_CALL(dspMasterParent->getInput(n, &dspToBeRerouted, nullptr));
        if (dspToBeRerouted == nullptr)
            continue;
        char namebuf[32] = {};
        AUDIO_KIT_CALL(dspToBeRerouted->getInfo(namebuf, nullptr, nullptr, nullptr, nullptr));
        if (std::strcmp(namebuf, "SFX Reverb") != 0)
            continue;
        AUDIO_KIT_CALL(dspToBeRerouted->disconnectAll(false, true));
        if (dspTarget != nullptr)
            AUDIO_KIT_CALL(dspTarget->addInput(dspToBeRerouted, nullptr));
        // The inputs moved down by one.
        --n;
        --numInputs;
    }
}

// ---- Shut-down ----------------------------------------------------------------------------------

void AudioManager::ReleaseGroups()
{
    for (audiokit::ChannelGroup** group : {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                           &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume})
    {
        if (*group != nullptr)
            AUDIO_KIT_CALL((*group)->release());
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        AUDIO_KIT_CALL(m_MasterDSP->release());
    m_MasterDSP = nullptr;
    m_ChannelGroup_FMODMaster = nullptr;
}

void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // Script filters keep their bypass state across the close; every filter unit goes with the
    // kit and is made again on demand.
    AudioCustomFilter::SaveBypassAndReleaseAll();
    // Sources let go of their channels, groups and chains; listeners of their chains.
    ForEachLive<AudioSource>([](AudioSource& source) { source.Cleanup(); });
    ForEachLive<AudioListener>([](AudioListener& listener) { listener.ReleaseFilterDSPs(); });
    // Mixers keep their constants and build a new runtime on demand.
    ForEachMixer([](AudioMixer& mixer) { mixer.ReleaseRuntime(); });
    AudioFilter::ReleaseAllDSPs();
    ReleaseGroups();
    // Every clip's sound goes with the kit: a clip makes a new one on demand.
    ForEachLiveClip([](AudioClip& clip) { clip.ReleaseSoundForKitClose(); });
    if (m_SoundManager != nullptr)
    {
        m_SoundManager->~SoundManager();
        LabeledDelete(m_SoundManager, kMemAudio);
        m_SoundManager = nullptr;
    }
    AUDIO_KIT_CALL(m_FMODSystem->close());
}

void AudioManager::CleanupBeforeDestroy()
{
    for (SoundList<AudioBehaviour>* list : {&m_ScheduledSources, &m_Sources, &m_Listeners})
        while (!list->Empty())
            list->First()->Unlink();
    // Mixers let go of their runtimes while the kit is still there.
    ForEachMixer([](AudioMixer& mixer) { mixer.ReleaseRuntime(); });
    while (!m_Mixers.Empty())
        m_Mixers.First()->Unlink();
    if (m_FMODSystem != nullptr)
    {
        CloseFMOD();
        AUDIO_KIT_CALL(m_FMODSystem->release());
        m_FMODSystem = nullptr;
    }
    if (ScriptAudioBuffers* buffers = m_ScriptAudioBuffers.exchange(nullptr))
    {
        buffers->~ScriptAudioBuffers();
        LabeledDelete(buffers, kMemAudio);
    }
    ReleaseEffectRegistry();
    Super::CleanupBeforeDestroy();
}

void AudioManager::ResetAudioSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD();
    if (m_FMODSystem != nullptr)
        ApplyVolume();
    // Clips stored in files are read again (their preloaded sounds come back with the read).
    if (m_FMODSystem != nullptr)
        if (auto* persistent = dynamic_cast<PathNamePersistentManager*>(GetPersistentManagerPtr()))
            ForEachLiveClip([persistent](AudioClip& clip) {
                if (clip.IsPersistent())
                    persistent->ReloadFromDisk(clip);
            });
    if (m_FMODSystem != nullptr)
    {
        ForEachLive<AudioSource>([](AudioSource& source) { source.AwakeAfterLoad(kAwakeFromLoadDefault); });
        for (SoundListNode<AudioBehaviour>* n = m_Listeners.First(); n != m_Listeners.End(); n = n->next)
            if (auto* listener = dynamic_cast<AudioListener*>(n->owner))
                listener->ApplyFilters();
    }
    AudioCustomFilter::RestoreBypassAll();
    m_ConfigurationChanged = true;
    HandleConfigurationChange();
}

// ---- Clock and pause ------------------------------------------------------------------------------

uint64_t AudioManager::GetCurrentDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned hi = 0, lo = 0;
    AUDIO_KIT_CALL(m_FMODSystem->getDSPClock(&hi, &lo));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

double AudioManager::GetDSPTime() const
{
    if (m_FMODSystem == nullptr)
        return 0.0;
    int rate = GetDSPClockContext().sampleRate;
    if (rate <= 0)
        return 0.0;
    const uint64_t clock =
        (m_IsPaused || m_IsListenerPaused) && m_PauseStartDSPClock != 0 ? m_PauseStartDSPClock : GetCurrentDSPClock();
    return static_cast<double>(clock - m_PausedDSPTotal) / rate;
}

void AudioManager::SetListenerPause(bool pause)
{
    if (m_IsListenerPaused == pause)
        return;
    m_IsListenerPaused = pause;
    UpdatePauseState();
}

void AudioManager::SetPlayerPause(bool pause)
{
    if (m_IsPaused == pause)
        return;
    m_IsPaused = pause;
    UpdatePauseState();
}

void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    const bool paused = m_IsPaused || m_IsListenerPaused;
    if (paused && m_PauseStartDSPClock == 0)
        m_PauseStartDSPClock = std::max<uint64_t>(GetCurrentDSPClock(), 1);
    else if (!paused && m_PauseStartDSPClock != 0)
    {
        m_PausedDSPTotal += GetCurrentDSPClock() - std::min(m_PauseStartDSPClock, GetCurrentDSPClock());
        m_PauseStartDSPClock = 0;
    }
    for (SoundListNode<AudioBehaviour>* n = m_Sources.First(); n != m_Sources.End();)
    {
        AudioBehaviour* source = n->owner;
        n = n->next;
        source->UpdatePauseState();
    }
}

// ---- The walked lists ----------------------------------------------------------------------------

void AudioManager::AddAudioSource(AudioBehaviour* source)
{
    m_Sources.PushBack(source->m_PlayingNode);
}

void AudioManager::RemoveAudioSource(AudioBehaviour* source)
{
    source->m_ScheduledNode.Unlink();
    source->m_PlayingNode.Unlink();
}

void AudioManager::ScheduleSource(AudioBehaviour* source, double start)
{
    source->m_RequestedStart = start;
    m_ScheduledSources.PushBack(source->m_ScheduledNode);
}

void AudioManager::UnScheduleSource(AudioBehaviour* source)
{
    source->m_ScheduledNode.Unlink();
}

void AudioManager::AddListener(AudioBehaviour* listener)
{
    m_Listeners.PushBack(listener->m_ListenerNode);
}

void AudioManager::RemoveListener(AudioBehaviour* listener)
{
    listener->m_ListenerNode.Unlink();
}

AudioBehaviour* AudioManager::GetListener()
{
    return m_Listeners.Empty() ? nullptr : m_Listeners.End()->prev->owner;
}

void AudioManager::StartScheduledSources()
{
    const uint64_t now = GetCurrentDSPClock();
    for (SoundListNode<AudioBehaviour>* n = m_ScheduledSources.First(); n != m_ScheduledSources.End();)
    {
        AudioBehaviour* source = n->owner;
        n = n->next;
        const double t = source->m_RequestedStart;
        if (t != 0.0)
        {
            int rate = 0;
            AUDIO_KIT_CALL(m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
            // Absolute DSP time excludes paused time; a negative time counts from now.
            // Starts beyond the clock's range (or no number at all) wait at its end.
            const double samples = std::fabs(t) * rate;
            const uint64_t offset =
                samples < 9.0e18 ? static_cast<uint64_t>(samples) : uint64_t(9000000000000000000ull);
            const uint64_t start = t > 0 ? offset + m_PausedDSPTotal : offset + now;
            source->ApplyScheduledStart(start);
            source->m_HasScheduledStart = true;
        }
        AddAudioSource(source);
        source->UpdateAllChannels3D();
        source->UpdatePauseState();
    }
    while (!m_ScheduledSources.Empty())
        m_ScheduledSources.First()->Unlink();
}

// ---- Per frame ---------------------------------------------------------------------------------

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    // Mixers move their snapshots with the scaled frame time, or the unscaled one when asked.
    const GameClock& clock = GetGameClock();
    ForEachMixer([&clock](AudioMixer& mixer) {
        mixer.Update(mixer.m_UpdateMode == 0 ? clock.GetDeltaTime() : clock.GetUnscaledDeltaTime());
    });
    StartScheduledSources();
    // The next node is taken first: a visited node may leave its list.
    for (SoundList<AudioBehaviour>* list : {&m_Listeners, &m_Sources})
        for (SoundListNode<AudioBehaviour>* n = list->First(); n != list->End();)
        {
            AudioBehaviour* member = n->owner;
            n = n->next;
            member->Update();
        }
    DSPClockContext& context = GetDSPClockContext();
    int rate = 0;
    AUDIO_KIT_CALL(m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    context.sampleRate = rate;
    context.hostFlags = (context.hostFlags & ~2u) | 1u | (GetPlayerPauseState() != 0 ? 2u : 0u);
    AUDIO_KIT_CALL(m_FMODSystem->update());
    if (m_ResetRequested.exchange(false))
        ResetAudioSystem();
    HandleConfigurationChange();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    // Listeners and sources driven by rigid bodies compute their velocity here.
    for (SoundList<AudioBehaviour>* list : {&m_Listeners, &m_Sources})
        for (SoundListNode<AudioBehaviour>* n = list->First(); n != list->End();)
        {
            AudioBehaviour* member = n->owner;
            n = n->next;
            member->FixedUpdate();
        }
}

// ---- Devices ------------------------------------------------------------------------------------

int AudioManager::GetNumOutputDrivers() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    int count = 0;
    if (AUDIO_KIT_CALL(m_FMODSystem->getNumDrivers(&count)) != audiokit::kOK)
        return 0;
    return count;
}

void AudioManager::SetRequestedDeviceGUID(const void* guid)
{
    if (guid == nullptr)
        std::memset(m_RequestedDeviceGUID, 0, sizeof m_RequestedDeviceGUID);
    else
        std::memcpy(m_RequestedDeviceGUID, guid, sizeof m_RequestedDeviceGUID);
}

bool AudioManager::SetOutputDeviceByGUID(const void* guid)
{
    if (m_FMODSystem == nullptr)
        return false;
    if (IsZeroGUID(guid))
    {
        std::memset(m_CurrentDeviceGUID, 0, sizeof m_CurrentDeviceGUID);
        return AUDIO_KIT_CALL(m_FMODSystem->setDriver(0)) == audiokit::kOK;
    }
    int count = 0, current = 0;
    AUDIO_KIT_CALL(m_FMODSystem->getNumDrivers(&count));
    AUDIO_KIT_CALL(m_FMODSystem->getDriver(&current));
    char name[64] = {};
    audiokit::GUID driverGUID = {};
    if (m_FMODSystem->getDriverInfo(current, name, sizeof name, &driverGUID) == audiokit::kOK &&
        std::memcmp(&driverGUID, guid, 16) == 0)
        return true;
    for (int index = 0; index < count; ++index)
    {
        if (m_FMODSystem->getDriverInfo(index, name, sizeof name, &driverGUID) != audiokit::kOK ||
            std::memcmp(&driverGUID, guid, 16) != 0)
            continue;
        const audiokit::Result result = m_FMODSystem->setDriver(index);
        if (result == audiokit::kOK)
        {
            m_ConfigurationChanged = true;
            m_DeviceWasChanged = true;
            std::memcpy(m_CurrentDeviceGUID, guid, sizeof m_CurrentDeviceGUID);
            return true;
        }
        if (result == audiokit::kErrOutputInit)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

int AudioManager::DeviceCallback(audiokit::System* system, int type, void*, void* commanddata2)
{
    if (type == audiokit::kSystemCallbackBadDSPConnection)
        return commanddata2 != nullptr ? audiokit::kErrInvalidParam : audiokit::kOK;
    if (type != audiokit::kSystemCallbackDeviceListChanged)
        return audiokit::kOK;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->m_FMODSystem != system)
        return audiokit::kOK;
    int count = 0;
    if (system->getNumDrivers(&count) != audiokit::kOK || count < 1)
        return audiokit::kOK;
    if (manager->SetOutputDeviceByGUID(manager->m_CurrentDeviceGUID))
    {
        manager->m_ConfigurationChanged = true;
        manager->m_DeviceWasChanged = true;
    }
    else
    {
        LogWarningMessage(FormatString("Default audio device was changed, but the audio system failed to initialize it "
                                       "(%s). Attempting to reset sound system.",
                                       "the device could not be selected"));
        manager->m_ResetRequested = true;
    }
    return audiokit::kOK;
}

void AudioManager::HandleConfigurationChange()
{
    if (!m_ConfigurationChanged.exchange(false))
        return;
    const bool deviceWasChanged = m_DeviceWasChanged.exchange(false);
    const int32_t depth = m_ConfigurationCallbackDepth++;
    if (depth < 2)
    {
        GetGlobalCallbacks().audioConfigurationChanged.Invoke();
        if (s_ScriptingHooks != nullptr && s_ScriptingHooks->invokeConfigurationChanged != nullptr)
            s_ScriptingHooks->invokeConfigurationChanged(deviceWasChanged);
    }
    else
        LogErrorMessage("It appears that OnAudioConfigurationChanged is being called recursively and therefore the "
                        "calls have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                        "AudioSettings.SetConfiguration in response to device changes.");
    --m_ConfigurationCallbackDepth;
}

// ---- Smoothing ------------------------------------------------------------------------------------

namespace
{
float FastLog2(float x)
{
    int e = 0;
    const float f = std::frexp(x, &e); // x = f * 2^e, f in [0.5, 1)
    const float m = 2.0f * f - 1.0f;   // x = 2^(e-1) * (1 + m)
    return static_cast<float>(e - 1) + m * 1.4379071f + m * m * (m * 0.19438113f - 0.6322882f);
}

float FastExp2(float y)
{
    const float k = std::floor(y);
    const float f = y - k;
    return (1.0f + 0.6822701f * f + 0.31772992f * f * f) * std::ldexp(1.0f, static_cast<int>(k));
}
} // namespace

void AudioManager::AddMixer(AudioMixer& mixer)
{
    m_Mixers.PushBack(mixer.GetMixerListNode());
}

AudioSource* AudioManager::AsAudioSource(AudioBehaviour* behaviour)
{
    return dynamic_cast<AudioSource*>(behaviour);
}

float AudioFastExp2(float y)
{
    return FastExp2(y);
}

float CalculateSmoothingCoefficient(float a, float b)
{
    if (b <= 0.0f)
        return 1.0f;
    const float base = 1.0f - a;
    if (base <= 0.0f)
        return 1.0f;
    const float y = std::max(-127.0f, FastLog2(base) * (1.0f / b));
    return 1.0f - FastExp2(y);
}
